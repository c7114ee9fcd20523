// The explorer view inside a real explorer frame over a real project: the selection the frame collects, one kind
// per selection, select all, the context menu, opening, collapsing, deleting with the frame's listeners asked
// first, and what it accepts in a drop. Beside it a second view of the frame that can hold objects.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineUndo.h"
#include "Explorer/Items/ExplorerView.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/PresentationManager.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/MainFrameBars.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "SelectorWindowTestSupport.h"
#include "TestSupport.h"

#include "ResourceLibrary.h"
#include "WexMenu.h"

#include <QAbstractScrollArea>
#include <QCoreApplication>
#include <QMenu>
#include <QMimeData>
#include <QStringList>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace Wex;

namespace {

// Another view of the frame: it logs what it is told to show and refuses to let go of the objects it holds.
class CHoldingView : public CWindow, public IExplorerFrameEvents {
public:
  // The frame keeps only a plain pointer to this view. The view is created with new and deletes
  // itself when its window is destroyed.
  CHoldingView() { SetDeleteOnDestroy(true); }
  void OnShowObject(Qel::IObject* object) override {
    // The object is logged before the callback runs, so the log is complete even if the callback
    // rebuilds other views.
    shown.push_back(object);
    if (onShow) onShow();
  }
  // The answer is only ever turned to false, never back to true, so a refusal already given by
  // another listener stands. Objects are compared by identity.
  void OnCanReleaseObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool* answer) override {
    // Counts objects, not calls: one question about two batches adds 2.
    asked += objects.GetSize();
    if (onAsk) onAsk();
    for (const auto& object : objects)
      for (const auto& held : holds)
        if (object.Get() == held.Get()) *answer = false;
  }
  std::vector<Qel::IObject*> shown;
  std::function<void()> onShow;
  std::function<void()> onAsk;
  Qel::CArray<Qel::CPtr<Qel::IObject>> holds;
  int asked = 0;
};

class CTestExplorerFrame : public CExplorerFrame {
public:
  // The ids 1 and 2 set in the layout are the ones CreateView tells apart: 1 is the explorer view,
  // the other one the holding view.
  CTestExplorerFrame(Qel::IObject* root, bool showRoot) : CExplorerFrame(root), m_showRoot(showRoot) {
    m_layout.SetViews({1, 2}, 1, 1, 2);
  }
  ~CTestExplorerFrame() override {
    if (holder) Unadvise(holder);
  }
  HWND CreateView(int viewId) override {
    if (viewId == 1) {
      view = new CExplorerView(GetRootObject().Get(), m_showRoot);
      view->SetDeleteOnDestroy(true);
      return view->Create(GetSafeHwnd(), Qel::CRect(0, 0, 200, 300), {}, WS_CHILD | WS_VISIBLE, 0, 1);
    }
    holder = new CHoldingView;
    // Advising makes the holding view a listener of the frame; without it the view would be told
    // of no shown object and asked about no deletion.
    Advise(holder, 0);
    return holder->Create(GetSafeHwnd(), Qel::CRect(), {}, WS_CHILD | WS_VISIBLE, 0, UINT(viewId));
  }
  bool CanShowView(int) override { return true; }
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }
  // Null until a test assigns a stack, so the frame can also be tried without undo.
  IUndoStack* GetUndoStack() override { return undo.Get(); }

  CExplorerView* view = nullptr;
  CHoldingView* holder = nullptr;
  Qel::CPtr<IUndoStack> undo;

private:
  CViewLayoutNode m_layout;
  bool m_showRoot;
};

// A change a view notes on the frame's undo stack while it is asked; undoing and redoing it changes nothing.
class CNoteEvent : public IUndoEvent {
public:
  explicit CNoteEvent(IUndoStack* stack) : m_stack(stack) {}
  // Executing puts a fresh note on the same stack, so undoing leaves something to redo and redoing
  // leaves something to undo.
  void Execute() override { m_stack->AddEvent(Qel::CPtr<IUndoEvent>(new CNoteEvent(m_stack)).Get()); }
  // Refusing to merge keeps each note an event of its own.
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  // This is not a counted reference: the stack holds the event, and an event counting the stack in
  // turn would keep both alive. The stack must outlive its notes.
  IUndoStack* m_stack;
};

class ExplorerView : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_batches = m_project->GetBatches();
    // The order matters to tests that use row numbers. Without the root row A, B and C are rows 0,
    // 1 and 2; with it they are rows 1, 2 and 3.
    for (const char* name : {"A", "B", "C"}) m_batches->AddNew(name);
  }
  void TearDown() override {
    // The windows go first, since their views show the batches; then the collection is released,
    // and only then is the project closed. A test that never called Open has no window to destroy.
    if (m_top.IsWindow()) m_top.DestroyWindow();
    m_batches = nullptr;
    m_project->CloseProject();
  }
  // The project's batches in a frame of the top-level window; the root row is shown when asked.
  CTestExplorerFrame* Open(bool showRoot) {
    m_top.Create(nullptr, Qel::CRect(0, 0, 500, 400));
    auto* frame = new CTestExplorerFrame(m_batches.Get(), showRoot);
    // The frame deletes itself with its window, which goes when m_top is destroyed. The returned
    // pointer is therefore good until TearDown and must not be deleted by a test.
    frame->SetDeleteOnDestroy(true);
    // An EXPECT is used because an ASSERT can only stand in a function that returns void.
    EXPECT_TRUE(frame->CreateAndArrange(m_top.GetSafeHwnd()));
    return frame;
  }
  // Gives null for a name that no batch has, for example after the batch was deleted.
  Qel::CPtr<IBatch> Batch(const QString& name) {
    for (int i = 0; i < m_batches->GetCount(); ++i)
      if (m_batches->GetAt(i)->GetName().Q() == name) return m_batches->GetAt(i);
    return nullptr;
  }
  // Looks the object up by identity among the rows as they are now, so the number holds only until
  // rows are added, removed or rebuilt. The result is -1 when no row shows the object.
  static int RowOf(CExplorerView* view, Qel::IObject* object) {
    for (int r = 0; r < view->GetItemCount(); ++r)
      if (CObjectItem::FromTreeItem(view->GetRowItem(r))->GetObject() == object) return r;
    return -1;
  }
  // Selects a row as a Ctrl-click adds it: the row passes the view's checks or is refused.
  static void AddToSelection(CExplorerView* view, int row) { view->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED); }
  static QStringList SelectedNames(CExplorerView* view) {
    Qel::CArray<CTreeItem*> items;
    view->GetSelectedItems(items, false);
    QStringList names;
    for (CTreeItem* item : items) names << item->GetItemText().Q();
    return names;
  }
  // Only the command's update is run, not the command itself, so asking does not carry out what is
  // asked about.
  static bool IsEnabled(CCmdTarget* target, UINT id) {
    CCmdUI ui(id);
    ui.DoUpdate(target, true);
    return ui.IsEnabled();
  }
  QStringList BatchNames() {
    QStringList names;
    for (int i = 0; i < m_batches->GetCount(); ++i) names << m_batches->GetAt(i)->GetName().Q();
    return names;
  }

  CShellSettings m_settings;
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IProjectBatches> m_batches;
  CCountingSelectorWindow m_top;
};

}  // namespace

TEST_F(ExplorerView, TheFrameCollectsTheSelectionFirstAndTheRootObjectLast) {
  CTestExplorerFrame* frame = Open(false);
  CExplorerView* view = frame->view;
  ASSERT_TRUE(view);
  EXPECT_EQ(view->GetExplorerFrame(), frame);
  ASSERT_EQ(view->GetItemCount(), 3);
  frame->SetActiveView(view->GetSafeHwnd());
  view->ClearSelection();
  CObjectGroups groups;
  frame->GetSelectedObjects(groups);
  // With nothing selected there is one group, and it holds just the root object.
  ASSERT_EQ(groups.size(), 1u);
  ASSERT_EQ(groups[0]->GetSize(), 1);
  EXPECT_EQ((*groups[0])[0].Get(), static_cast<Qel::IObject*>(m_batches.Get()));
  // C is selected before A on purpose, so that the row order expected below differs from the order
  // of selecting.
  AddToSelection(view, RowOf(view, Batch("C").Get()));
  AddToSelection(view, RowOf(view, Batch("A").Get()));
  // Emptied so that the count of two groups belongs to the second call alone.
  groups.clear();
  frame->GetSelectedObjects(groups);
  ASSERT_EQ(groups.size(), 2u);
  ASSERT_EQ(groups[0]->GetSize(), 2);
  // In row order, whatever the order of selecting.
  EXPECT_EQ((*groups[0])[0].Get(), static_cast<Qel::IObject*>(Batch("A").Get()));
  EXPECT_EQ((*groups[0])[1].Get(), static_cast<Qel::IObject*>(Batch("C").Get()));
  ASSERT_EQ(groups[1]->GetSize(), 1);
  EXPECT_EQ((*groups[1])[0].Get(), static_cast<Qel::IObject*>(m_batches.Get()));
}

TEST_F(ExplorerView, ASelectionHoldsOneKindAndSelectAllTakesOnlyThatKind) {
  CTestExplorerFrame* frame = Open(true);
  CExplorerView* view = frame->view;
  ASSERT_EQ(view->GetItemCount(), 4);  // the collection's row, then the batches
  // The rows paint, the collection's own included.
  frame->GetSafeHwnd()->setGeometry(0, 0, 300, 200);
  m_top.GetSafeHwnd()->show();
  EXPECT_NO_THROW(view->GetSafeHwnd()->grab());
  view->ClearSelection();
  // Without a selection the kind is that of the root object.
  EXPECT_EQ(view->GetCurrentKind(), OIK_Batches);
  EXPECT_TRUE(IsEnabled(view, ID_EDIT_SELECT_ALL));
  AddToSelection(view, 0);
  EXPECT_EQ(view->GetCurrentKind(), OIK_Batches);
  // A batch is of another kind than the selected collection: it is unselected again.
  AddToSelection(view, 2);
  EXPECT_EQ(SelectedNames(view), QStringList{Qel::GetMessageText("MSG_SH_BATCHES").Q()});
  // The collection is the only row of its kind and is already selected, so select all has nothing
  // to add.
  EXPECT_FALSE(IsEnabled(view, ID_EDIT_SELECT_ALL));
  view->ClearSelection();
  // Row 2 is batch B, because the collection takes row 0 and A row 1.
  AddToSelection(view, 2);
  EXPECT_EQ(view->GetCurrentKind(), OIK_Batch);
  // Rows of the selection's kind are still unselected: select all is offered, and takes the batches only.
  EXPECT_TRUE(IsEnabled(view, ID_EDIT_SELECT_ALL));
  const int reports = m_top.reports;
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_SELECT_ALL, CN_COMMAND, nullptr));
  EXPECT_EQ(SelectedNames(view), (QStringList{"A", "B", "C"}));
  // The mark goes to row 0, the collection's row, although that row is not part of the selection.
  EXPECT_EQ(view->GetSelectionMark(), 0);
  EXPECT_EQ(m_top.reports, reports + 1);  // one report for the whole command
  // All three batches are selected now, and the unselected collection does not count because it is
  // of another kind.
  EXPECT_FALSE(IsEnabled(view, ID_EDIT_SELECT_ALL));
  EXPECT_EQ(view->GetCurrentKind(), OIK_Batch);
}

TEST_F(ExplorerView, SelectionChangesAndTheFocusAreReportedToTheTopLevelWindow) {
  CTestExplorerFrame* frame = Open(false);
  CExplorerView* view = frame->view;
  view->ClearSelection();
  int reports = m_top.reports;
  AddToSelection(view, 1);
  EXPECT_EQ(m_top.reports, reports + 1);
  // A state of 0 under the selected mask unselects the row. That is a second change, so the count
  // stands two above its start.
  view->SetItemState(1, 0, LVIS_SELECTED);
  EXPECT_EQ(m_top.reports, reports + 2);
  // A change of focus alone is no change of the selection.
  view->SetItemState(2, LVIS_FOCUSED, LVIS_FOCUSED);
  EXPECT_EQ(m_top.reports, reports + 2);
  reports = m_top.reports;
  // Getting the focus is reported even though the selection stays as it was, unlike the move of
  // the focused row above.
  view->SendMessage(WM_SETFOCUS);
  EXPECT_EQ(m_top.reports, reports + 1);
}

TEST_F(ExplorerView, TheContextMenuIsTheRootsTheMarkedRowsOrTheirParents) {
  struct CStation : CStationState {
  } station;
  CTestExplorerFrame* frame = Open(false);
  CExplorerView* view = frame->view;
  // A missing menu gives an empty list, just as an empty menu would. The last check of this test
  // therefore makes sure that the lists compared were not empty.
  const auto texts = [](const std::unique_ptr<CMenu>& menu) {
    QStringList texts;
    if (menu) {
      for (QAction* action : menu->GetSubMenu(0)->actions()) texts << action->text();
    }
    return texts;
  };
  // The expected texts come from the menu resource itself, with the hidden commands removed. A
  // reworded menu needs no change here, but without the removal the lists would differ wherever a
  // command is hidden.
  const auto resourceTexts = [&](const char* key) {
    CMenu menu;
    menu.LoadItems(Res::GetResourceLibrary().LoadMenu(key).items);
    RemoveHiddenMenuCommands(menu);
    QStringList texts;
    for (QAction* action : menu.GetSubMenu(0)->actions()) texts << action->text();
    return texts;
  };
  view->ClearSelection();
  EXPECT_EQ(texts(view->GetContextMenu()), resourceTexts("IDR_PM_BATCHES_LOCAL"));
  AddToSelection(view, 1);
  // For a single batch the menu is that of the marked row, so the mark is set along with the
  // selection.
  view->SetSelectionMark(1);
  EXPECT_EQ(texts(view->GetContextMenu()), resourceTexts("IDR_PM_BATCH_LOCAL"));
  // With several batches the collection is asked, and it names the batch menu while batches are selected.
  AddToSelection(view, 2);
  EXPECT_EQ(texts(view->GetContextMenu()), resourceTexts("IDR_PM_BATCH_LOCAL"));
  EXPECT_FALSE(texts(view->GetContextMenu()).isEmpty());
}

TEST_F(ExplorerView, OpeningLetsEveryViewShowTheObjectAndFindsTheItemAgain) {
  CTestExplorerFrame* frame = Open(false);
  CExplorerView* view = frame->view;
  CHoldingView* holder = frame->holder;
  ASSERT_TRUE(holder);
  view->ClearSelection();
  AddToSelection(view, RowOf(view, Batch("B").Get()));
  AddToSelection(view, RowOf(view, Batch("C").Get()));
  // Open works on one item: it is off with B and C selected and comes on once C is unselected.
  EXPECT_FALSE(IsEnabled(view, CExplorerView::ID_OPEN_SELECTION));
  view->SetItemState(RowOf(view, Batch("C").Get()), 0, LVIS_SELECTED);
  view->SetSelectionMark(RowOf(view, Batch("B").Get()));
  EXPECT_TRUE(IsEnabled(view, CExplorerView::ID_OPEN_SELECTION));
  // A listener that rebuilds the view's items while the object is shown: the item opened is found anew.
  holder->onShow = [view] { view->ResetRootItem(); };
  // The callback runs in the middle of this command and replaces the view's items. An item pointer
  // taken before the object was shown must not be used after it.
  EXPECT_TRUE(view->OnCmdMsg(CExplorerView::ID_OPEN_SELECTION, CN_COMMAND, nullptr));
  ASSERT_EQ(holder->shown.size(), 1u);
  EXPECT_EQ(holder->shown[0], static_cast<Qel::IObject*>(Batch("B").Get()));
  // Showing an object through the frame selects its item alone.
  holder->onShow = nullptr;
  frame->ShowObject(Batch("C").Get());
  EXPECT_EQ(SelectedNames(view), QStringList{"C"});
  // Opening an item of another view is an internal error.
  CBatchItem stranger(Batch("A").Get());
  // The stranger is of the right class and stands for a batch this view shows too, yet it is
  // refused: what counts is that the item belongs to this view.
  EXPECT_THROW(view->OpenItem(&stranger), Qel::CInternalError);
}

TEST_F(ExplorerView, ADoubleClickOnARowOrEnterOpensIt) {
  CTestExplorerFrame* frame = Open(false);
  CExplorerView* view = frame->view;
  frame->GetSafeHwnd()->setGeometry(0, 0, 500, 400);
  m_top.GetSafeHwnd()->show();
  // The window needs its real size and its pending events handled before cell positions are read,
  // or the clicks below could miss the row.
  QCoreApplication::processEvents();
  QWidget* rows = static_cast<QAbstractScrollArea*>(view->GetSafeHwnd())->viewport();
  const int row = RowOf(view, Batch("B").Get());
  const Qel::CRect cell = view->GetCellRect(row);
  // The cell is given in the view's coordinates, but the mouse events go to the viewport, so the
  // point is mapped. It lies two indents right of the cell's left edge and halfway down: a cell
  // from 20 to 40 gives 30.
  const QPoint label = rows->mapFrom(view->GetSafeHwnd(),
                                     QPoint(cell.left + 2 * CMultiSelTreeView::kIndent, (cell.top + cell.bottom) / 2));
  QTest::mouseClick(rows, Qt::LeftButton, {}, label);
  QTest::mouseDClick(rows, Qt::LeftButton, {}, label);
  // The single click before the double click opened nothing, or there would be two entries here.
  ASSERT_EQ(frame->holder->shown.size(), 1u);
  EXPECT_EQ(frame->holder->shown[0], static_cast<Qel::IObject*>(Batch("B").Get()));
  // Below the rows nothing is activated.
  QTest::mouseDClick(rows, Qt::LeftButton, {}, QPoint(label.x(), rows->height() - 2));
  // The count is unchanged by a double click two pixels above the viewport's lower edge.
  EXPECT_EQ(frame->holder->shown.size(), 1u);
  view->ClearSelection();
  view->SelectItems({view->GetRowItem(RowOf(view, Batch("C").Get()))});
  QTest::keyClick(view->GetSafeHwnd(), Qt::Key_Return);
  ASSERT_EQ(frame->holder->shown.size(), 2u);
  EXPECT_EQ(frame->holder->shown[1], static_cast<Qel::IObject*>(Batch("C").Get()));
}

TEST_F(ExplorerView, CollapsingTheSelectionNeverCollapsesTheRoot) {
  CTestExplorerFrame* frame = Open(true);
  CExplorerView* view = frame->view;
  view->ClearSelection();
  EXPECT_FALSE(IsEnabled(view, CExplorerView::ID_COLLAPSE_SELECTION));
  view->SelectItems({view->GetRootItem()});
  EXPECT_TRUE(IsEnabled(view, CExplorerView::ID_COLLAPSE_SELECTION));
  // The command is offered and reports itself handled, yet the root stays open: the collection and
  // its three batches still make four rows.
  EXPECT_TRUE(view->OnCmdMsg(CExplorerView::ID_COLLAPSE_SELECTION, CN_COMMAND, nullptr));
  EXPECT_FALSE(view->GetRootItem()->IsCollapsed());
  EXPECT_EQ(view->GetItemCount(), 4);
}

TEST_F(ExplorerView, DeletingIsRefusedAsAWholeWhenAListenerHoldsOneObject) {
  QvTest::CScriptedMessages messages;
  CTestExplorerFrame* frame = Open(false);
  CExplorerView* view = frame->view;
  view->ClearSelection();
  AddToSelection(view, RowOf(view, Batch("A").Get()));
  AddToSelection(view, RowOf(view, Batch("C").Get()));
  EXPECT_TRUE(IsEnabled(view, ID_EDIT_CLEAR));
  // Only C is held, so a refusal for one of the two selected batches has to save A as well.
  frame->holder->holds = {Qel::CPtr<Qel::IObject>(Batch("C").Get())};
  // Each deletion asks for confirmation again, so one answer is pushed before each command.
  messages.Handler().PushAnswer(Qel::IDYES);
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_CLEAR, CN_COMMAND, nullptr));
  EXPECT_EQ(BatchNames(), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(frame->holder->asked, 2);  // A was let go, C was not: nothing is deleted
  // Let go, both go, inside one undo step of the frame that brings the selection back.
  frame->holder->holds.RemoveAll();
  // The first deletion ran without a stack. It is set only now, so that the steps counted below
  // come from the second deletion alone.
  frame->undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
  // The note is added while the listeners are asked, before anything is deleted. If the undo step
  // were opened later, the note would become a step of its own.
  frame->holder->onAsk = [frame] {
    frame->undo->AddEvent(Qel::CPtr<IUndoEvent>(new CNoteEvent(frame->undo.Get())).Get());
  };
  messages.Handler().PushAnswer(Qel::IDYES);
  EXPECT_TRUE(view->OnCmdMsg(ID_EDIT_CLEAR, CN_COMMAND, nullptr));
  EXPECT_EQ(BatchNames(), QStringList{"B"});
  EXPECT_EQ(view->GetItemCount(), 1);
  ASSERT_TRUE(frame->undo->CanUndo());
  // Emptied so that only the selection reported by the undo is counted.
  m_top.selections.clear();
  frame->undo->Undo();
  ASSERT_EQ(m_top.selections.size(), 1u);
  EXPECT_EQ(m_top.selections[0].GetSize(), 2);
  // One Undo used up the whole stack, which shows that the note and the deletion of both batches
  // were a single step.
  EXPECT_FALSE(frame->undo->CanUndo());
  // The collection itself is never deleted.
  view->ClearSelection();
  EXPECT_FALSE(IsEnabled(view, ID_EDIT_CLEAR));
}

TEST_F(ExplorerView, DropsOfferOnlyReadableReferences) {
  CTestExplorerFrame* frame = Open(false);
  CExplorerView* view = frame->view;
  std::unique_ptr<CBaseDataSource> drag = view->CreateDataSource();
  auto* objects = dynamic_cast<CPersistentObjectDataSource*>(drag.get());
  ASSERT_TRUE(objects);
  // The new source holds nothing yet; the reference is added by hand, so the payload does not
  // depend on a selection.
  EXPECT_FALSE(objects->HasData());
  EXPECT_FALSE(objects->GetClipboardFlag());
  objects->AddObject(Batch("B")->GetReference().Get());
  QByteArray data;
  // The rendered bytes are the good payload, and both broken cases are made from them.
  ASSERT_TRUE(objects->OnRenderData(objects->GetClipboardFormat(), data));
  const QString mime = GetClipboardFormatMimeType(objects->GetClipboardFormat());
  // The second case lacks the last three bytes. The third replaces the first four bytes with 0xff,
  // which read as a signed 32-bit count is -1, and keeps the rest from byte 4 on.
  struct {
    const char* name;
    QByteArray payload;
    bool accepted;
  } const cases[] = {
      {"references", data, true},
      {"cut short", data.left(data.size() - 3), false},
      {"negative count", QByteArray("\xff\xff\xff\xff", 4) + data.mid(4), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QMimeData offered;
    offered.setData(mime, c.payload);
    COleDataObject object(&offered);
    std::unique_ptr<CBaseDataSource> source = view->CanAcceptDrop(&object);
    // Unreadable bytes are answered with null, not with an exception, so a drop over the view is
    // simply refused.
    EXPECT_EQ(source != nullptr, c.accepted);
    if (source) {
      EXPECT_TRUE(source->HasData());
    }
  }
  QMimeData text;
  text.setText("B");
  COleDataObject plain(&text);
  // The text is a batch's name, but a drop is judged by its format, and plain text does not carry
  // the reference format.
  EXPECT_EQ(view->CanAcceptDrop(&plain), nullptr);
}

TEST_F(ExplorerView, AViewOutsideAnExplorerFrameIsAnInternalError) {
  CWindow parent;
  parent.Create(nullptr, Qel::CRect(0, 0, 100, 100));
  CExplorerView view(m_batches.Get(), false);
  // The parent is a plain window with no explorer frame above it, and the view finds that out
  // while it is being created, not when it is first used.
  EXPECT_THROW(view.Create(parent.GetSafeHwnd(), Qel::CRect(0, 0, 100, 100), {}, WS_CHILD), Qel::CInternalError);
  parent.DestroyWindow();
}

TEST(PresentationManager, ObjectsBecomeTheirItemsOrRows) {
  RegisterEngineClasses();
  CShellSettings settings;
  auto project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "P", 0);
  {
    // This inner block ends before CloseProject, so the batches, items and definitions held in it
    // are released while the project is still open.
    Qel::CPtr<IProjectBatches> batches = project->GetBatches();
    Qel::CPtr<IBatch> batch = batches->AddNew("A");
    // A null item counts as kind 0, so a missing item fails the comparison instead of crashing the
    // test.
    const auto kind = [](const std::unique_ptr<CTreeItem>& item) {
      return item ? int(CObjectItem::FromTreeItem(item.get())->GetKind()) : 0;
    };
    EXPECT_EQ(kind(CPresentationManager::CreateItem(batches.Get(), false)), OIK_Batches);
    EXPECT_EQ(kind(CPresentationManager::CreateItem(batch.Get(), false)), OIK_Batch);
    // The second argument chooses between a list row (true) and a tree item (false) for the same
    // object.
    const auto row = CPresentationManager::CreateItem(batches.Get(), true);
    EXPECT_TRUE(dynamic_cast<CBatchesListItem*>(row.get()));
    EXPECT_TRUE(dynamic_cast<CBatchListItem*>(CPresentationManager::CreateItem(batch.Get(), true).get()));
    EXPECT_FALSE(dynamic_cast<CListItem*>(CPresentationManager::CreateItem(batch.Get(), false).get()));
    // An object that no item shows gives an empty view.
    EXPECT_EQ(CPresentationManager::CreateItem(project.Get(), false), nullptr);
    EXPECT_EQ(CPresentationManager::CreateItem(project.Get(), true), nullptr);
    // A definition has no list row; its tree of nodes and its sections are shown as a tree only.
    Qel::CPtr<IDocumentTemplate> definition = project->GetDocumentDefinitions()->AddNew("D");
    Qel::CPtr<ITemplateNode> section = definition->GetTemplateNodes()->CreateNode(TNT_Section, "S");
    EXPECT_EQ(CPresentationManager::CreateItem(definition.Get(), true), nullptr);
    // Asking for a list of these is an error and throws, whereas the definition itself just gives
    // null.
    EXPECT_THROW(CPresentationManager::CreateItem(definition->GetTemplateNodes().Get(), true), Qel::CInternalError);
    EXPECT_THROW(CPresentationManager::CreateItem(section.Get(), true), Qel::CInternalError);
  }
  project->CloseProject();
}

}  // namespace QV_FILE_NS
