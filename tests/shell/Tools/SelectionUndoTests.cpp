// Undo groups and selection undo steps over the engine's undo stack.

#include "EngineObjects.h"
#include "Tools/SelectionUndo.h"
#include "WexWindow.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A top-level window object holding a selection, as the program's frames are.
class CSelectorWindow : public Wex::CWindow, public IObjectSelector {
public:
  CSelectorWindow() { Create(nullptr, Qel::CRect(0, 0, 100, 100)); }
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) override { selections.push_back(objects); }
  void OnSelectionChanged() override {}
  void LockSelectionNotify(bool) override {}
  std::vector<Qel::CArray<Qel::CPtr<Qel::IObject>>> selections;
};

// An engine object with an undo stack (or without one).
class CEditable : public IUndoable {
public:
  explicit CEditable(Qel::CPtr<IUndoStack> stack) : m_stack(std::move(stack)) {}
  Qel::CPtr<IUndoStack> GetUndoStack() override { return m_stack; }

private:
  Qel::CPtr<IUndoStack> m_stack;
};

// A value whose changes are undone and redone through the stack.
class CValueEvent : public IUndoEvent {
public:
  CValueEvent(IUndoStack* stack, int* value, int old) : m_stack(stack), m_value(value), m_old(old) {}
  void Execute() override {
    m_stack->AddEvent(Qel::CPtr<IUndoEvent>(new CValueEvent(m_stack.Get(), m_value, *m_value)).Get());
    *m_value = m_old;
  }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<IUndoStack> m_stack;
  int* m_value;
  int m_old;
};

void SetValue(IUndoStack* stack, int* value, int v) {
  stack->AddEvent(Qel::CPtr<IUndoEvent>(new CValueEvent(stack, value, *value)).Get());
  *value = v;
}

Qel::CPtr<IUndoStack> NewStack() {
  RegisterEngineClasses();
  return Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
}

Qel::CPtr<Qel::IObject> Obj() { return Qel::CPtr<Qel::IObject>(new CEditable(nullptr)); }

}  // namespace

TEST(SelectionUndo, UndoRestoresTheSelectionBeforeAndRedoTheOneAfter) {
  Qel::CPtr<IUndoStack> stack = NewStack();
  CSelectorWindow window;
  const Qel::CPtr<Qel::IObject> before = Obj(), after = Obj();
  int value = 1;
  {
    CSelectionUndoStep step(stack.Get(), window, {before});
    SetValue(stack.Get(), &value, 2);
    step.Commit(after.Get(), true);
    step.Commit(before.Get(), true);  // a second commit changes nothing
  }
  ASSERT_EQ(window.selections.size(), 1u);  // the apply flag showed "after" at once
  EXPECT_EQ(window.selections[0][0], after);
  stack->Undo();
  EXPECT_EQ(value, 1);
  ASSERT_EQ(window.selections.size(), 2u);
  EXPECT_EQ(window.selections[1][0], before);
  stack->Redo();
  EXPECT_EQ(value, 2);
  ASSERT_EQ(window.selections.size(), 3u);
  EXPECT_EQ(window.selections[2][0], after);
  EXPECT_FALSE(stack->CanRedo());
  EXPECT_TRUE(stack->CanUndo());
  stack->Undo();
  EXPECT_FALSE(stack->CanUndo());  // one step: the group was closed once
}

TEST(SelectionUndo, AnUncommittedStepClosesWithAnEmptySelection) {
  Qel::CPtr<IUndoStack> stack = NewStack();
  CSelectorWindow window;
  int value = 1;
  Qel::CPtr<Qel::IObject> object = Obj();
  {
    CSelectionUndoStep step(stack.Get(), window, {object});
    SetValue(stack.Get(), &value, 5);
  }
  EXPECT_TRUE(window.selections.empty());
  stack->Undo();
  stack->Redo();
  ASSERT_EQ(window.selections.size(), 2u);
  EXPECT_EQ(window.selections[0][0], object);
  EXPECT_TRUE(window.selections[1].IsEmpty());
}

TEST(SelectionUndo, AStepWithoutEditsLeavesNoUndoStep) {
  Qel::CPtr<IUndoStack> stack = NewStack();
  CSelectorWindow window;
  CSelectionUndoStep(stack.Get(), window, CSelectionUndoEvent::CSelection()).CommitKeepSelection(false);
  EXPECT_FALSE(stack->CanUndo());
}

TEST(SelectionUndo, ADestroyedWindowOrOneWithoutSelectionsIsSkipped) {
  Qel::CPtr<IUndoStack> stack = NewStack();
  int value = 0;
  auto window = std::make_unique<CSelectorWindow>();
  QWidget plain;
  {
    CSelectionUndoStep step(stack.Get(), *window, {Obj()});
    SetValue(stack.Get(), &value, 1);
    step.CommitKeepSelection(false);
  }
  {
    CSelectionUndoStep step(stack.Get(), &plain, {Obj()});
    SetValue(stack.Get(), &value, 2);
  }
  window.reset();
  stack->Undo();
  stack->Undo();
  EXPECT_EQ(value, 0);
}

TEST(SelectionUndo, UndoGroupOverObjects) {
  Qel::CPtr<IUndoStack> stack = NewStack();
  int value = 0;
  {
    CUndoGroup group(Qel::CPtr<Qel::IObject>(new CEditable(stack)).Get());
    SetValue(stack.Get(), &value, 1);
    SetValue(stack.Get(), &value, 2);
  }
  stack->Undo();
  EXPECT_EQ(value, 0);
  EXPECT_FALSE(stack->CanUndo());
  {
    CUndoGroup none(Qel::CPtr<Qel::IObject>(new CEditable(nullptr)).Get());  // does nothing
  }
  Qel::CPtr<Qel::IObject> notUndoable(new CSelectionUndoEvent(stack.Get(), nullptr, nullptr, true));
  EXPECT_THROW(CUndoGroup{notUndoable.Get()}, Qel::CInternalError);
  EXPECT_THROW(CSelectionUndoStep(notUndoable.Get(), nullptr, nullptr), Qel::CInternalError);
  Qel::CPtr<Qel::IObject> withoutStack(new CEditable(nullptr));
  EXPECT_THROW(CSelectionUndoStep(withoutStack.Get(), nullptr, nullptr), Qel::CInternalError);
}

TEST(SelectionUndo, MergeOnlyDropsAnOpeningFollowedByAClosing) {
  Qel::CPtr<IUndoStack> stack = NewStack();
  Qel::CPtr<CSelectionUndoEvent> open(new CSelectionUndoEvent(stack.Get(), nullptr, nullptr, true));
  Qel::CPtr<CSelectionUndoEvent> close(new CSelectionUndoEvent(stack.Get(), nullptr, nullptr, false));
  Qel::CPtr<IUndoEvent> result(close.Get());
  EXPECT_FALSE(open->Merge(close.Get(), false, result));
  EXPECT_EQ(result.Get(), static_cast<IUndoEvent*>(close.Get()));
  EXPECT_FALSE(close->Merge(open.Get(), true, result));
  EXPECT_FALSE(open->Merge(open.Get(), true, result));
  EXPECT_TRUE(open->Merge(close.Get(), true, result));
  EXPECT_TRUE(result.IsNull());
}

}  // namespace QV_FILE_NS
