#pragma once
// Undo: events that the engine and the program put on an undo stack, grouped into compound steps.

#include "QelContainers.h"
#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

class IUndoStack;

// One recorded change. Execute reverts it; while executing, the event adds to the stack whatever will revert
// the reversal (it is recorded for the opposite direction).
class IUndoEvent : public virtual Qel::IObject {
public:
  virtual void Execute() = 0;
  // Offered the event added right after this one: true means both are replaced by result (none for nothing).
  virtual bool Merge(IUndoEvent* next, bool flag, Qel::CPtr<IUndoEvent>& result) = 0;
  // True for an event that only shows something again (a selection) and changes nothing the project keeps.
  virtual bool OnlyShows() const { return false; }
  // What the step that holds the event does, as Edit ▸ Undo and Redo name it; empty: the event names nothing.
  virtual Qel::CUnicodeString GetName() const { return {}; }
};

class IUndoStack : public virtual Qel::IObject {
public:
  // False while the stack itself undoes or redoes: changes made then are not new user steps.
  virtual bool IsRecording() const = 0;
  virtual bool IsExecuting() const = 0;
  // Groups nest; everything added until the outermost EndGroup undoes and redoes as one step.
  virtual void BeginGroup() = 0;
  virtual void EndGroup() = 0;
  virtual void AddEvent(IUndoEvent* event) = 0;
  virtual bool CanUndo() const = 0;
  virtual bool CanRedo() const = 0;
  // The name of the step Undo or Redo would take (the first of its events that has one); empty when there is none
  // or its events name nothing.
  virtual Qel::CUnicodeString GetUndoName() const = 0;
  virtual Qel::CUnicodeString GetRedoName() const = 0;
  virtual void Undo() = 0;
  virtual void Redo() = 0;
  virtual void Clear() = 0;
  // Whether the steps differ from the state marked saved.
  virtual bool IsModified() const = 0;
  virtual void MarkSaved() = 0;
};

// An object whose changes are recorded on an undo stack; the stack may be empty.
class IUndoable : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<IUndoStack> GetUndoStack() = 0;
};

}  // namespace FormsController
