/*
 * Keeps undo and redo as two lists of steps, each a group of events under a serial number. Events
 * gather in an open group that becomes an undo step when the outermost group ends. Executing a
 * step runs its events last to first and collects the events recorded meanwhile as the step for
 * the other list. Whether there are unsaved changes follows from comparing serials.
 */
#pragma once
// The engine's undo stack ("Quorvant9Controller.UndoStack").

#include "EngineUndo.h"

#include <vector>

namespace FormsController {

class CUndoStack : public IUndoStack {
public:
  CUndoStack() = default;
  ~CUndoStack() override = default;
  Qel::CUnicodeString GetClassName() const override { return "Quorvant9Controller.UndoStack"; }

  bool IsRecording() const override { return m_executing == 0; }
  bool IsExecuting() const override { return m_executing > 0; }
  void BeginGroup() override;
  void EndGroup() override;
  void AddEvent(IUndoEvent* event) override;
  bool CanUndo() const override { return !m_undo.empty() && m_groupDepth == 0 && m_executing == 0; }
  bool CanRedo() const override { return !m_redo.empty() && m_groupDepth == 0 && m_executing == 0; }
  Qel::CUnicodeString GetUndoName() const override { return CanUndo() ? NameOf(m_undo.back()) : Qel::CUnicodeString(); }
  Qel::CUnicodeString GetRedoName() const override { return CanRedo() ? NameOf(m_redo.back()) : Qel::CUnicodeString(); }
  void Undo() override;
  void Redo() override;
  void Clear() override;
  bool IsModified() const override;
  void MarkSaved() override;

private:
  using CGroup = std::vector<Qel::CPtr<IUndoEvent>>;
  struct CStep {
    CGroup events;
    // Stays with the step when it moves between the lists, so undoing back to the saved state
    // compares equal again.
    long serial = 0;
  };
  void Execute(std::vector<CStep>& from, std::vector<CStep>& to);
  static Qel::CUnicodeString NameOf(const CStep& step);
  long CurrentSerial() const { return m_undo.empty() ? 0 : m_undo.back().serial; }

  std::vector<CStep> m_undo;
  std::vector<CStep> m_redo;
  CGroup m_open;  // the group being recorded
  int m_groupDepth = 0;
  int m_executing = 0;
  CGroup* m_collecting = nullptr;  // while executing: the events for the opposite direction
  long m_nextSerial = 1;
  // Clear sets -1 when changes were unsaved: 0 means an empty undo list and steps count from 1, so
  // -1 matches neither.
  long m_savedSerial = 0;
};

}  // namespace FormsController
