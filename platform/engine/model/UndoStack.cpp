#include "UndoStack.h"

#include <QScopeGuard>

namespace FormsController {

void CUndoStack::BeginGroup() {
  if (m_executing > 0) Qel::GenerateInternalError();
  ++m_groupDepth;
}

void CUndoStack::EndGroup() {
  if (m_groupDepth == 0) Qel::GenerateInternalError();
  if (--m_groupDepth > 0) return;
  if (m_open.empty()) return;  // nothing happened: no step
  m_undo.push_back({std::move(m_open), m_nextSerial++});
  m_open.clear();
  m_redo.clear();
}

void CUndoStack::AddEvent(IUndoEvent* event) {
  if (!event) Qel::GenerateInternalError();
  Qel::CPtr<IUndoEvent> added(event);
  if (m_collecting) {
    m_collecting->push_back(added);
    return;
  }
  if (!m_open.empty()) {
    Qel::CPtr<IUndoEvent> merged;
    if (m_open.back()->Merge(added.Get(), true, merged)) {
      m_open.pop_back();
      if (merged) m_open.push_back(merged);
      return;
    }
  }
  m_open.push_back(added);
  if (m_groupDepth == 0) {
    // An event outside any group is a step of its own.
    m_undo.push_back({std::move(m_open), m_nextSerial++});
    m_open.clear();
    m_redo.clear();
  }
}

void CUndoStack::Execute(std::vector<CStep>& from, std::vector<CStep>& to) {
  if (m_groupDepth > 0 || m_executing > 0 || from.empty()) Qel::GenerateInternalError();
  CStep step = std::move(from.back());
  from.pop_back();
  CGroup opposite;
  ++m_executing;
  m_collecting = &opposite;
  bool changed = false;
  try {
    // Left before the handler below runs, which sees the stack as no longer executing.
    const auto executed = qScopeGuard([this] {
      m_collecting = nullptr;
      --m_executing;
    });
    for (auto it = step.events.rbegin(); it != step.events.rend(); ++it) {
      (*it)->Execute();
      if (!(*it)->OnlyShows()) changed = true;
    }
  } catch (...) {
    // On failure alone. Refused before anything of it changed the project (each event is one transaction: another
    // station or program holds what the first one that changes something names): the step stays, to be tried again
    // once that is let go.
    if (!changed) {
      from.push_back(std::move(step));
      throw;
    }
    // A half-executed step can be neither undone nor redone any more.
    Clear();
    throw;
  }
  if (!opposite.empty()) to.push_back({std::move(opposite), step.serial});
}

void CUndoStack::Undo() {
  // The redo step keeps the serial of the state it leads back to.
  const long serial = m_undo.empty() ? 0 : m_undo.back().serial;
  Execute(m_undo, m_redo);
  if (!m_redo.empty()) m_redo.back().serial = serial;
}

void CUndoStack::Redo() { Execute(m_redo, m_undo); }

void CUndoStack::Clear() {
  const bool modified = IsModified();
  if (m_groupDepth > 0 && m_executing == 0) m_open.clear();
  m_undo.clear();
  m_redo.clear();
  // Without steps the saved state can no longer be reached by undo or redo.
  m_savedSerial = modified ? -1 : 0;
}

Qel::CUnicodeString CUndoStack::NameOf(const CStep& step) {
  for (const Qel::CPtr<IUndoEvent>& event : step.events)
    if (const Qel::CUnicodeString name = event->GetName(); !name.IsEmpty()) return name;
  return {};
}

bool CUndoStack::IsModified() const { return CurrentSerial() != m_savedSerial; }

void CUndoStack::MarkSaved() { m_savedSerial = CurrentSerial(); }

}  // namespace FormsController
