/*
 * Brackets edits on an undo stack so that undo and redo also bring back the selection.
 * CSelectionUndoStep begins a group and adds an opening event with the old selection; the edit
 * follows, and Commit adds a closing event with the new selection and ends the group. When
 * executed, an event adds its mirror with the restore flag reversed, so the opening event restores
 * on undo and the closing one on redo. CUndoGroup gives the grouping alone.
 */
#include "Tools/SelectionUndo.h"

#include "WexWindow.h"

using FormsController::IUndoable;
using FormsController::IUndoEvent;
using FormsController::IUndoStack;

namespace {
Qel::CPtr<IUndoStack> StackOf(Qel::IObject* object) {
  auto* undoable = dynamic_cast<IUndoable*>(object);
  // Reached for a null object too, since the cast of null gives null.
  if (!undoable) Qel::GenerateInternalError("Tools\\SelectionUndo.h", __LINE__);
  return undoable->GetUndoStack();
}
CSelectionUndoEvent::CSelection SelectionOf(Qel::IObject* object) {
  CSelectionUndoEvent::CSelection selection;
  if (object) selection.Add(Qel::CPtr<Qel::IObject>(object));
  return selection;
}
}  // namespace

CUndoGroup::CUndoGroup(IUndoStack* stack) : m_stack(stack) {
  // A null stack is accepted here and makes the group do nothing at both ends; CSelectionUndoStep
  // treats it as an error.
  if (m_stack) m_stack->BeginGroup();
}

CUndoGroup::CUndoGroup(Qel::IObject* object) : m_stack(StackOf(object)) {
  if (m_stack) m_stack->BeginGroup();
}

CUndoGroup::~CUndoGroup() {
  if (m_stack) m_stack->EndGroup();
}

CSelectionUndoEvent::CSelectionUndoEvent(IUndoStack* stack, QWidget* window, const CSelection& selection,
                                         bool restoreOnExecute)
    : m_stack(stack), m_window(window), m_selection(selection), m_restoreOnExecute(restoreOnExecute) {}

CSelectionUndoEvent::CSelectionUndoEvent(IUndoStack* stack, QWidget* window, Qel::IObject* object,
                                         bool restoreOnExecute)
    : CSelectionUndoEvent(stack, window, SelectionOf(object), restoreOnExecute) {}

void CSelectionUndoEvent::ApplySelection(QWidget* window, const CSelection& selection) {
  // Selectors are window objects attached to the handle, never the widget itself.
  if (!window) return;
  if (auto* selector = dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(window)))
    selector->SelectObjects(selection);
}

void CSelectionUndoEvent::Execute() {
  // The mirror goes to the opposite direction of whatever the stack is executing.
  m_stack->AddEvent(
      Qel::CPtr<IUndoEvent>(new CSelectionUndoEvent(m_stack.Get(), m_window, m_selection, !m_restoreOnExecute)).Get());
  // The window is held by a QPointer, which turns null when the widget is destroyed;
  // ApplySelection then does nothing.
  if (m_restoreOnExecute) ApplySelection(m_window, m_selection);
}

bool CSelectionUndoEvent::Merge(IUndoEvent* next, bool flag, Qel::CPtr<IUndoEvent>& result) {
  auto* other = dynamic_cast<CSelectionUndoEvent*>(next);
  // Matches an opening event followed by a closing one, with no edit between them. The merge
  // succeeds with an empty result; the two selections are not compared.
  if (!other || !flag || !m_restoreOnExecute || other->m_restoreOnExecute) return false;
  result.Release();
  return true;
}

CSelectionUndoStep::CSelectionUndoStep(IUndoStack* stack, QWidget* window,
                                       const CSelectionUndoEvent::CSelection& selection)
    : m_stack(stack) {
  if (!m_stack) Qel::GenerateInternalError("Tools\\SelectionUndo.h", __LINE__);
  Open(selection, window);
}

CSelectionUndoStep::CSelectionUndoStep(Qel::IObject* editedObject, QWidget* window, Qel::IObject* selected)
    : m_stack(StackOf(editedObject)) {
  if (!m_stack) Qel::GenerateInternalError("Tools\\SelectionUndo.h", __LINE__);
  Open(SelectionOf(selected), window);
}

void CSelectionUndoStep::Open(const CSelectionUndoEvent::CSelection& selection, QWidget* window) {
  m_stack->BeginGroup();
  Qel::CPtr<CSelectionUndoEvent> opening(new CSelectionUndoEvent(m_stack.Get(), window, selection, true));
  // Kept so that Commit can take the window, and CommitKeepSelection the old selection, from it.
  m_opening = opening;
  m_stack->AddEvent(opening.Get());
}

CSelectionUndoStep::~CSelectionUndoStep() {
  if (m_stack) {
    try {
      // A step left uncommitted closes with an empty selection, so that the group is still ended.
      // The exception is caught because one leaving a destructor would end the program.
      Commit(nullptr, false);
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
  }
}

void CSelectionUndoStep::Commit(const CSelectionUndoEvent::CSelection& selection, bool apply) {
  // The first Commit empties m_stack, so a second one, or the destructor after it, does nothing.
  if (!m_stack) return;
  if (m_stack->IsRecording()) {
    Qel::CPtr<CSelectionUndoEvent> closing(
        new CSelectionUndoEvent(m_stack.Get(), m_opening->Window(), selection, false));
    if (apply) CSelectionUndoEvent::ApplySelection(m_opening->Window(), selection);
    m_stack->AddEvent(closing.Get());
  }
  Qel::CPtr<IUndoStack> stack;
  // The member is emptied before EndGroup, so if that throws, the destructor does not end the
  // group twice. The local pointer keeps the stack alive for the call.
  stack.Swap(m_stack);
  m_opening.Release();
  stack->EndGroup();
}

void CSelectionUndoStep::Commit(Qel::IObject* selected, bool apply) { Commit(SelectionOf(selected), apply); }

void CSelectionUndoStep::CommitKeepSelection(bool apply) {
  if (!m_stack) return;
  // A copy, because Commit releases m_opening while it still holds a reference to its argument.
  const CSelectionUndoEvent::CSelection selection = m_opening->Selection();
  Commit(selection, apply);
}
