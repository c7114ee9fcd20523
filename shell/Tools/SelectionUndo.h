#pragma once
// Undo groups, and undo steps that bring back the selection of a top-level window.

#include "EngineUndo.h"
#include "Shared/ObjectSelector.h"

#include <QPointer>
#include <QWidget>

// Keeps one compound step open on an undo stack while it lives.
class CUndoGroup {
public:
  explicit CUndoGroup(FormsController::IUndoStack* stack);
  explicit CUndoGroup(Qel::IObject* object);
  ~CUndoGroup();
  CUndoGroup(const CUndoGroup&) = delete;
  CUndoGroup& operator=(const CUndoGroup&) = delete;

private:
  Qel::CPtr<FormsController::IUndoStack> m_stack;
};

class CSelectionUndoEvent : public FormsController::IUndoEvent {
public:
  using CSelection = Qel::CArray<Qel::CPtr<Qel::IObject>>;
  CSelectionUndoEvent(FormsController::IUndoStack* stack, QWidget* window, const CSelection& selection,
                      bool restoreOnExecute);
  CSelectionUndoEvent(FormsController::IUndoStack* stack, QWidget* window, Qel::IObject* object, bool restoreOnExecute);

  void Execute() override;
  bool Merge(FormsController::IUndoEvent* next, bool flag, Qel::CPtr<FormsController::IUndoEvent>& result) override;
  bool OnlyShows() const override { return true; }

  QWidget* Window() const { return m_window; }
  const CSelection& Selection() const { return m_selection; }
  bool RestoresOnExecute() const { return m_restoreOnExecute; }
  // Shows the selection in the window when it still exists and holds selections.
  static void ApplySelection(QWidget* window, const CSelection& selection);

private:
  Qel::CPtr<FormsController::IUndoStack> m_stack;
  QPointer<QWidget> m_window;
  CSelection m_selection;
  bool m_restoreOnExecute;
};

// Brackets an edit with two selection events: undone, the selection of before comes back; redone, the one of after.
class CSelectionUndoStep {
public:
  CSelectionUndoStep(FormsController::IUndoStack* stack, QWidget* window,
                     const CSelectionUndoEvent::CSelection& selection);
  CSelectionUndoStep(Qel::IObject* editedObject, QWidget* window, Qel::IObject* selected);
  ~CSelectionUndoStep();
  CSelectionUndoStep(const CSelectionUndoStep&) = delete;
  CSelectionUndoStep& operator=(const CSelectionUndoStep&) = delete;

  void Commit(const CSelectionUndoEvent::CSelection& selection, bool apply);
  void Commit(Qel::IObject* selected, bool apply);
  void CommitKeepSelection(bool apply);

private:
  void Open(const CSelectionUndoEvent::CSelection& selection, QWidget* window);

  Qel::CPtr<FormsController::IUndoStack> m_stack;
  Qel::CPtr<CSelectionUndoEvent> m_opening;
};
