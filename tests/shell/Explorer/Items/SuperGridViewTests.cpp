// The super grid over a real project's batches and documents, in a real report list: sorting by header clicks
// with children under their parents, sorted inserts, the header's column commands and the cells' texts.

#include "EngineObjects.h"
#include "Explorer/Base/CollectionNotifyProcessor.h"
#include "FrameBase/ImageListHolder.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Explorer/Items/SuperGridView.h"
#include "Dialogs/Common/ColumnsSettingsDialog.h"
#include "Explorer/Base/ExplorerFrame.h"

#include "TestSupport.h"

#include "WexMenu.h"

#include <QAction>
#include <QApplication>
#include <QFontMetrics>
#include <QHeaderView>
#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QMenu>
#include <QUrl>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace Wex;

namespace {

// Runs the super grid on a real project in a temporary folder and compares the rows it shows with
// expected lists. The fixture builds the project, the column table and a frame whose view 2 is the
// grid; a test then calls ShowBatches, which installs a root row whose children are read from the
// engine. Row classes answer for names, counts and notes, and collection processors tie the rows
// to later additions. Rows share one state object by raw pointer, so it must outlive the window.
enum { kName = 0, kDocuments = 2, kNotes = 9 };

class CGridColumns : public CListColumns {
public:
  void CreatePredefinedColumns() override {
    // The ids 0, 2 and 9 differ from the positions 0, 1 and 2. GetColumnText receives the id,
    // while the tests address columns by position, so mixing up the two would show the wrong
    // cells.
    for (auto [id, caption, kind] : {std::tuple{kName, "Name", CK_Text}, std::tuple{kDocuments, "Documents", CK_Number},
                                     std::tuple{kNotes, "Notes", CK_Text}}) {
      auto column = std::make_unique<CListColumn>();
      column->caption = caption;
      column->predefinedId = id;
      column->predefined = true;
      column->kind = kind;
      column->width = 100;
      AddPredefinedColumn(std::move(column));
    }
  }
  Qel::CUnicodeString GetSettingsKey() const override { return "Shell\\GridTest"; }
};

// What the rows show besides the engine's own values.
struct TGridState {
  // One table serves the root, batch and document rows through GetColumns, so a change of order,
  // width, visibility or sorting made in it holds for the whole grid.
  CGridColumns columns;
  // Keyed by batch name, not by row, so a note can be set before its row exists.
  std::map<QString, QString> notes;
  // Names of batches whose rows report their object as gone, although the engine still has the
  // batch. A change here shows in the order at the next sort.
  std::set<QString> deleted;
};

class CDocumentRow : public CObjectItem, public CListItem {
public:
  CDocumentRow(IDocument* document, TGridState* state) : CObjectItem(document), m_document(document), m_state(state) {}
  Qel::CUnicodeString GetItemText() override { return m_document->GetName(); }
  TObjectItemKind GetKind() override { return OIK_Document; }
  const char* GetContextMenuName() override { return nullptr; }
  // A document is a leaf of this tree, so being asked for a child row counts as an internal error.
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject*) override { Qel::GenerateInternalError(); }
  CListColumns& GetColumns() override { return m_state->columns; }
  Qel::CUnicodeString GetColumnText(int id) override {
    if (id == kName) return m_document->GetName();
    if (id == kDocuments) return Qel::CUnicodeString(QString::number(m_document->GetPageCount()));
    return {};
  }

private:
  Qel::CPtr<IDocument> m_document;
  TGridState* m_state;
};

class CBatchRow : public CObjectItem, public CListItem {
public:
  // The processor is built from m_documents, so that member has to stay declared before
  // m_processor: members are initialised in declaration order, whatever the order of this list.
  CBatchRow(IBatch* batch, TGridState* state)
      : CObjectItem(batch),
        m_batch(batch),
        m_state(state),
        m_documents(batch->GetDocuments()),
        m_processor(new CCollectionNotifyProcessor<IDocument>(m_documents.Get(), this)) {}
  // The processor was given a pointer to this row, so it is released before the child rows go.
  // Both steps run here because in a base class destructor virtual calls would no longer reach
  // this class's overrides.
  ~CBatchRow() override {
    m_processor = nullptr;
    Collapse();
  }
  Qel::CUnicodeString GetItemText() override { return m_batch->GetName(); }
  TObjectItemKind GetKind() override { return OIK_Batch; }
  const char* GetContextMenuName() override { return nullptr; }
  // Asks the engine instead of counting child rows, so a batch that was never expanded answers
  // correctly: "a" with two documents says yes, "b" with none says no.
  bool HasChildren() override { return m_batch->GetDocuments()->GetCount() > 0; }
  bool IsObjectDeleted() override { return m_state->deleted.count(m_batch->GetName().Q()) > 0; }
  // Adds the documents in the collection's order, for "a" first "z" and then "y". That the grid
  // shows "y" above "z" is therefore the work of its sorting.
  void PopulateChildren() override {
    Qel::CPtr<IBatchDocuments> documents = m_batch->GetDocuments();
    for (int i = 0; i < documents->GetCount(); ++i) AddChild(CreateChildItem(documents->GetAt(i).Get()));
  }
  // The object must be an IDocument: the cast gives null for anything else, and the new row uses
  // its document without a check.
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override {
    return std::make_unique<CDocumentRow>(dynamic_cast<IDocument*>(object), m_state);
  }
  CListColumns& GetColumns() override { return m_state->columns; }
  Qel::CUnicodeString GetColumnText(int id) override {
    // Counts a read of any column, for batch rows only. The counter is static and runs on from
    // test to test, so a test that uses it has to reset it first.
    ++reads;
    if (id == kName) return m_batch->GetName();
    if (id == kDocuments) return Qel::CUnicodeString(QString::number(m_batch->GetDocuments()->GetCount()));
    // The lookup with [] adds an empty note for a batch that has none, so such a batch shows an
    // empty cell.
    if (id == kNotes) return Qel::CUnicodeString(m_state->notes[m_batch->GetName().Q()]);
    return {};
  }
  static inline int reads = 0;

private:
  Qel::CPtr<IBatch> m_batch;
  TGridState* m_state;
  Qel::CPtr<IBatchDocuments> m_documents;
  Qel::CPtr<CCollectionNotifyProcessor<IDocument>> m_processor;
};

class CBatchesRow : public CObjectItem, public CListItem {
public:
  CBatchesRow(IProjectBatches* batches, TGridState* state)
      : CObjectItem(batches),
        m_batches(batches),
        m_state(state),
        m_processor(new CCollectionNotifyProcessor<IBatch>(batches, this)) {}
  // Same order as in CBatchRow: first the processor that points here, then the batch rows, while
  // this object is still complete.
  ~CBatchesRow() override {
    m_processor = nullptr;
    Collapse();
  }
  Qel::CUnicodeString GetItemText() override { return "Batches"; }
  TObjectItemKind GetKind() override { return OIK_Batches; }
  const char* GetContextMenuName() override { return nullptr; }
  void PopulateChildren() override {
    for (int i = 0; i < m_batches->GetCount(); ++i) AddChild(CreateChildItem(m_batches->GetAt(i).Get()));
  }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override {
    return std::make_unique<CBatchRow>(dynamic_cast<IBatch*>(object), m_state);
  }
  CListColumns& GetColumns() override { return m_state->columns; }
  Qel::CUnicodeString GetColumnText(int) override { return GetItemText(); }

private:
  // Not counted as a reference. The fixture's own pointer keeps the collection alive until the
  // window and its rows have been destroyed.
  IProjectBatches* m_batches;
  TGridState* m_state;
  Qel::CPtr<CCollectionNotifyProcessor<IBatch>> m_processor;
};

// A grid of the test's own rows over the project's batches.
class CTestGrid : public CSuperGridView {
public:
  CTestGrid(IProjectBatches* batches, TGridState* state)
      : CSuperGridView(batches), m_batches(batches), m_state(state) {}
  // Each call builds a fresh root, so batches and notes set up before it are picked up without any
  // notification.
  void ResetRootItem() override { InstallRootRow(std::make_unique<CBatchesRow>(m_batches, m_state)); }

private:
  IProjectBatches* m_batches;
  TGridState* m_state;
};

// An explorer frame whose one view is the grid.
class CGridFrame : public CExplorerFrame {
public:
  CGridFrame(IProjectBatches* batches, TGridState* state)
      : CExplorerFrame(batches), m_batches(batches), m_state(state) {
    // The frame deletes itself when its window is destroyed, which is why the fixture keeps a
    // plain pointer and never deletes it.
    SetDeleteOnDestroy(true);
    m_layout.SetViews({1, 4}, 1, 1, 2);
  }
  // Only view 2 exists here; other ids get no window. The grid is kept in a member so that the
  // fixture can reach it, and it too is deleted with its window.
  HWND CreateView(int viewId) override {
    if (viewId != 2) return nullptr;
    grid = new CTestGrid(m_batches, m_state);
    grid->SetDeleteOnDestroy(true);
    return grid->Create(GetSafeHwnd(), Qel::CRect(0, 0, 400, 300), {}, WS_CHILD | WS_VISIBLE, 0, 2);
  }
  bool CanShowView(int viewId) override { return viewId == 2; }
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }

  CTestGrid* grid = nullptr;

private:
  IProjectBatches* m_batches;
  TGridState* m_state;
  CViewLayoutNode m_layout;
};

class SuperGrid : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_batches = m_project->GetBatches();
    // "a" has two documents, "b" none, "c" one.
    for (const char* name : {"b", "a", "c"}) m_batches->AddNew(name);
    Batch("a")->GetDocuments()->AddNew("z");
    Batch("a")->GetDocuments()->AddNew("y");
    Batch("c")->GetDocuments()->AddNew("x");
    // The table has to be filled before the frame creates the grid and before ShowBatches, since
    // this class is the one that supplies the records.
    state.columns.CreatePredefinedColumns();
    host.resize(400, 300);
    frame = new CGridFrame(m_batches.Get(), &state);
    // A failure here ends SetUp and skips the test body, but TearDown still runs, hence its check
    // of the frame pointer.
    ASSERT_TRUE(frame->CreateAndArrange(&host));
    frame->GetSafeHwnd()->setGeometry(0, 0, 400, 300);
    host.show();
    view = frame->grid;
    ASSERT_NE(view, nullptr);
  }
  // The order matters: destroying the window removes the rows, which hold pointers into the
  // project and the state; then the collection is released, and only then is the project closed.
  void TearDown() override {
    if (frame) frame->DestroyWindow();
    m_batches = nullptr;
    m_project->CloseProject();
  }
  void ShowBatches() { view->ResetRootItem(); }
  // Returns null for an unknown name, and the callers use the result unchecked, so they must name
  // a batch that exists.
  Qel::CPtr<IBatch> Batch(const char* name) {
    for (int i = 0; i < m_batches->GetCount(); ++i)
      if (m_batches->GetAt(i)->GetName().Q() == name) return m_batches->GetAt(i);
    return nullptr;
  }
  // Lists the rows from top to bottom without their depth. An expanded "a" reads as "a", "y", "z",
  // so parent and child are told apart by position alone.
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < view->GetItemCount(); ++r) rows << view->GetRowItem(r)->GetItemText().Q();
    return rows;
  }
  // Finds only rows that are currently shown: a document of a collapsed batch gives null. When a
  // batch and a document share a name, the upper row wins.
  CTreeItem* RowNamed(const QString& name) {
    for (int r = 0; r < view->GetItemCount(); ++r)
      if (view->GetRowItem(r)->GetText().Q() == name) return view->GetRowItem(r);
    return nullptr;
  }
  QHeaderView* Header() { return view->GetHeaderCtrl(); }
  QStringList HeaderCaptions() {
    QStringList captions;
    for (int n = 0; n < view->GetColumnCount(); ++n) captions << view->GetColumnText(n).Q();
    return captions;
  }
  // Clicks 10 pixels inside the section's left edge, clear of the divider, where a press would
  // start a resize. The event goes to the viewport, as that is the part of a header that receives
  // the mouse.
  void ClickHeader(int column) {
    const QPoint at(Header()->sectionViewportPosition(column) + 10, Header()->height() / 2);
    QTest::mouseClick(Header()->viewport(), Qt::LeftButton, {}, at);
  }
  // The column the header marks as sorted and its direction.
  std::pair<int, bool> SortMark() {
    for (int n = 0; n < view->GetColumnCount(); ++n) {
      const int format = view->GetColumnFormat(n);
      if (format & (HDF_SORTUP | HDF_SORTDOWN)) return {n, (format & HDF_SORTUP) != 0};
    }
    // No column is marked. The index -1 makes a comparison with any real column fail.
    return {-1, false};
  }

  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IProjectBatches> m_batches;
  TGridState state;
  QWidget host;
  // Neither pointer owns its window: the frame goes in TearDown and takes the grid with it.
  CGridFrame* frame = nullptr;
  CTestGrid* view = nullptr;
};

}  // namespace

TEST_F(SuperGrid, HeaderClicksToggleTheDirectionAndChildrenStayUnderTheirParents) {
  ShowBatches();
  EXPECT_EQ(view->GetColumnCount(), 3);
  EXPECT_EQ(Header()->isVisible(), true);
  // Without a stored sort column the first record sorts, ascending.
  EXPECT_EQ(SortMark(), std::make_pair(0, true));
  EXPECT_EQ(Rows(), QStringList({"a", "b", "c"}));
  view->ExpandItem(RowNamed("a"));
  view->ExpandItem(RowNamed("c"));
  EXPECT_EQ(Rows(), QStringList({"a", "y", "z", "b", "c", "x"}));
  view->SelectItems({RowNamed("y")});
  ClickHeader(0);
  EXPECT_EQ(SortMark(), std::make_pair(0, false));
  // The direction turns around among siblings only: "c", "b", "a" at the top level and "z", "y"
  // below "a", while each parent stays above its children. Reversing the whole list would put "x"
  // above "c".
  EXPECT_EQ(Rows(), QStringList({"c", "x", "b", "a", "z", "y"}));
  ClickHeader(0);
  EXPECT_EQ(SortMark(), std::make_pair(0, true));
  EXPECT_EQ(Rows(), QStringList({"a", "y", "z", "b", "c", "x"}));
  // By the number of documents: "b" (0), "c" (1), "a" (2); the documents' page counts are all 0, so they keep
  // their order.
  ClickHeader(1);
  EXPECT_EQ(SortMark(), std::make_pair(1, true));
  EXPECT_EQ(Rows(), QStringList({"b", "c", "x", "a", "y", "z"}));
  // The selection moved with its row.
  Qel::CArray<CTreeItem*> selected;
  view->GetSelectedItems(selected, false);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0]->GetText().Q(), "y");
  // In the new order "b", "c", "x", "a", "y", "z" the selected "y" is at row 4, counted from 0.
  EXPECT_EQ(view->GetSelectionMark(), 4);
}

TEST_F(SuperGrid, EachRowsValueIsReadOncePerSort) {
  for (int i = 0; i < 20; ++i) m_batches->AddNew(Qel::CUnicodeString(QString("n%1").arg(i)));
  ShowBatches();
  // Reset after the grid is built, so that only the reads caused by the click are counted.
  CBatchRow::reads = 0;
  ClickHeader(0);
  // Three batches from the fixture and 20 new ones make 23 reads. Fetching the text inside the
  // comparison would take at least two reads for each of 22 or more comparisons.
  EXPECT_EQ(CBatchRow::reads, m_batches->GetCount());
}

TEST_F(SuperGrid, ANewRowLandsAtItsSortedPlaceAfterRowsThatCompareEqual) {
  ShowBatches();
  ClickHeader(1);
  EXPECT_EQ(Rows(), QStringList({"b", "c", "a"}));
  m_batches->AddNew("d");
  EXPECT_EQ(Rows(), QStringList({"b", "d", "c", "a"}));
  // "d" (0 documents) compares equal to "b" and goes after it; a second one goes after both.
  m_batches->AddNew("0");
  // By name "0" would come first, so its place after "d" shows that the name does not break a tie
  // in the number of documents.
  EXPECT_EQ(Rows(), QStringList({"b", "d", "0", "c", "a"}));
  // A document of a collapsed batch gets no row.
  Batch("a")->GetDocuments()->AddNew("w");
  // The five rows are the batches. The new document raises the count of "a" from 2 to 3, which
  // leaves it last in the order.
  EXPECT_EQ(view->GetItemCount(), 5);
}

TEST_F(SuperGrid, ANewChildOfAnExpandedRowLandsAmongItsSiblingsOnly) {
  ShowBatches();
  view->ExpandItem(RowNamed("a"));
  view->ExpandItem(RowNamed("c"));
  Batch("a")->GetDocuments()->AddNew("m");
  EXPECT_EQ(Rows(), QStringList({"a", "m", "y", "z", "b", "c", "x"}));
  Batch("a")->GetDocuments()->AddNew("zz");
  // In one flat alphabetical list "zz" would follow "x" at the very end; it stays above "b"
  // because it is compared with the documents of "a" alone.
  EXPECT_EQ(Rows(), QStringList({"a", "m", "y", "z", "zz", "b", "c", "x"}));
  ClickHeader(0);
  Batch("c")->GetDocuments()->AddNew("a");
  // "a" appears twice: first as the new document, last among the children of "c" in descending
  // order, and then as the batch itself.
  EXPECT_EQ(Rows(), QStringList({"c", "x", "a", "b", "a", "zz", "z", "y", "m"}));
}

TEST_F(SuperGrid, RowsWhoseObjectIsGoneGoLastInEitherDirection) {
  m_batches->AddNew("d");
  ShowBatches();
  state.deleted = {"b"};
  ClickHeader(0);  // descending
  // Turning the ascending order around as a whole would bring "b" to the top, so a gone row has to
  // be placed apart from the direction.
  EXPECT_EQ(Rows(), QStringList({"d", "c", "a", "b"}));
  ClickHeader(0);
  EXPECT_EQ(Rows(), QStringList({"a", "c", "d", "b"}));
  m_batches->AddNew("e");
  // The sorted insert keeps the same rule: "e" goes after "d" by name, but still before the gone
  // "b".
  EXPECT_EQ(Rows(), QStringList({"a", "c", "d", "e", "b"}));
}

TEST_F(SuperGrid, WithNothingSelectedTheSelectionIsTheRoot) {
  ShowBatches();
  view->ClearSelection();
  Qel::CArray<CTreeItem*> items;
  view->GetSelectedItems(items, true);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0], view->GetRootItem());
  // The frame hears of the root once, as the last group; a selection comes before it.
  auto groupsOf = [this] {
    CObjectGroups groups;
    // The message is handled before SendMessage returns, so passing the address of a local list is
    // sound.
    view->SendMessage(RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, LPARAM(&groups));
    std::vector<std::vector<Qel::IObject*>> objects;
    for (const auto& group : groups) {
      objects.emplace_back();
      // Plain pointers are enough, as the test compares identity while the project keeps the
      // objects alive.
      for (const auto& object : *group) objects.back().push_back(object.Get());
    }
    return objects;
  };
  EXPECT_EQ(groupsOf(), (std::vector<std::vector<Qel::IObject*>>{{m_batches.Get()}}));
  view->SelectItems({RowNamed("c")});
  EXPECT_EQ(groupsOf(), (std::vector<std::vector<Qel::IObject*>>{{Batch("c").Get()}, {m_batches.Get()}}));
}

TEST_F(SuperGrid, TheHeaderMenuShowsEveryRecordAndNeverHidesTheTreeColumn) {
  ShowBatches();
  QStringList shown;
  std::vector<std::pair<bool, bool>> states;  // checked, enabled
  QString choose;
  // Stands in for the user at the popup: it notes the entries as they are before any command runs
  // and returns the one to pick, or null for none. So states[1] still says checked after the pick
  // that hides "Documents".
  const TPopupMenuDriver previous = SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    shown.clear();
    states.clear();
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
      shown << action->text();
      states.push_back({action->isChecked(), action->isEnabled()});
      if (action->text() == choose) chosen = action;
    }
    return chosen;
  });
  auto openMenu = [&](const QString& pick) {
    choose = pick;
    // The context menu message carries screen coordinates. A point over the header asks for the
    // column menu instead of a row's menu.
    const QPoint at = Header()->mapToGlobal(QPoint(20, Header()->height() / 2));
    view->SendMessage(WM_CONTEXTMENU, WPARAM(view->GetSafeHwnd()), MAKELPARAM(unsigned(at.x()), unsigned(at.y())));
  };
  openMenu("Documents");
  const QString customize = Qel::GetMessageText("MSG_SH_MENU_ITEM_CUSTOMIZE").Q();
  EXPECT_EQ(shown, QStringList({"Name", "Documents", "Notes", "", customize}));
  // "Name" holds the tree, so its entry is checked but disabled; the empty text in the list above
  // is the separator.
  EXPECT_EQ(states[0], std::make_pair(true, false));
  EXPECT_EQ(states[1], std::make_pair(true, true));
  EXPECT_EQ(HeaderCaptions(), QStringList({"Name", "Notes"}));
  // A hidden record stays in the menu, unchecked, and shows again when chosen.
  openMenu("Documents");
  EXPECT_EQ(states[1], std::make_pair(false, true));
  EXPECT_EQ(HeaderCaptions(), QStringList({"Name", "Documents", "Notes"}));
  // The tree column's command changes nothing even when it arrives.
  view->SendMessage(WM_COMMAND, CSuperGridView::kFirstColumnCommand, 0);
  EXPECT_EQ(HeaderCaptions(), QStringList({"Name", "Documents", "Notes"}));
  // The driver refers to locals of this test, so leaving it installed would let a later popup use
  // variables that no longer exist.
  SetPopupMenuDriver(previous);
}

TEST_F(SuperGrid, TheHeaderMenuOffersAtMostTwentyRecords) {
  for (int i = 0; i < 22; ++i) {
    auto column = std::make_unique<CListColumn>();
    column->caption = Qel::CUnicodeString(QString("c%1").arg(i));
    column->predefinedId = 100 + i;
    column->predefined = true;
    // Hidden records count towards the menu as well, so these 22 and the fixture's three make 25
    // candidates for 20 places.
    column->visible = false;
    column->width = 50;
    state.columns.AddPredefinedColumn(std::move(column));
  }
  ShowBatches();
  QMenu* menu = view->GetHeaderMenu()->GetQMenu();
  // The records, a separator and the column settings.
  ASSERT_EQ(menu->actions().size(), 22);
  // The three fixed records take entries 0 to 2, so entry 19 is "c16" (3 + 16) and "c17" to "c21"
  // are left out.
  EXPECT_EQ(menu->actions()[19]->text(), "c16");
  EXPECT_TRUE(menu->actions()[20]->isSeparator());
  EXPECT_EQ(GetActionCommand(menu->actions()[21]), CSuperGridView::kCustomizeColumnsCommand);
}

TEST_F(SuperGrid, TheColumnSettingsFromTheHeaderChangeTheTableOnlyWithOK) {
  ShowBatches();
  int opened = 0;
  const TPopupMenuDriver previous = SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
    for (QAction* action : menu->actions())
      if (GetActionCommand(action) == CSuperGridView::kCustomizeColumnsCommand) return action;
    return nullptr;
  });
  // Hides "Documents" in the dialog, then ends it with the button.
  auto runDialog = [&](int button) {
    // Queued before the menu is opened, because the dialog runs its own event loop inside the
    // SendMessage below and the timer fires there. The button is copied, the rest is taken by
    // reference.
    QTimer::singleShot(0, [&, button] {
      CColumnsSettingsDialog* dialog = nullptr;
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<CColumnsSettingsDialog*>(CWindow::FromHandlePermanent(w)); d && w->isVisible())
          dialog = d;
      // Without this check a dialog that failed to open would lead to a null pointer; the failure
      // is recorded and the counter stays as it was.
      if (!dialog) {
        ADD_FAILURE() << "the column settings did not open";
        return;
      }
      ++opened;
      CColumnsSettingsListControl& list = dialog->GetList();
      // Item 1 is "Documents", the second record. It must be selected first, since the hide button
      // acts on the selection.
      list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      dialog->SendMessage(WM_COMMAND, MAKEWPARAM(CColumnsSettingsDialog::IDC_HIDE, BN_CLICKED),
                          LPARAM(dialog->GetDlgItem(CColumnsSettingsDialog::IDC_HIDE)));
      dialog->SendMessage(WM_COMMAND, MAKEWPARAM(UINT(button), BN_CLICKED), LPARAM(dialog->GetDlgItem(UINT(button))));
    });
    const QPoint at = Header()->mapToGlobal(QPoint(20, Header()->height() / 2));
    view->SendMessage(WM_CONTEXTMENU, WPARAM(view->GetSafeHwnd()), MAKELPARAM(unsigned(at.x()), unsigned(at.y())));
  };
  runDialog(Qel::IDCANCEL);
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(HeaderCaptions(), QStringList({"Name", "Documents", "Notes"}));
  // Hide was pressed before Cancel, so the record staying visible shows that the dialog's changes
  // wait for OK.
  EXPECT_TRUE(state.columns.GetColumn(1)->visible);
  runDialog(Qel::IDOK);
  EXPECT_EQ(opened, 2);
  EXPECT_FALSE(state.columns.GetColumn(1)->visible);
  EXPECT_EQ(HeaderCaptions(), QStringList({"Name", "Notes"}));
  SetPopupMenuDriver(previous);
}

TEST_F(SuperGrid, DraggingAHeaderItemMovesItsRecordAndTheSortColumnFollows) {
  ShowBatches();
  ClickHeader(1);  // sorted by documents
  // Moves the section from place 1 to place 2, as a drag would. The record moves in the table, and
  // the sort column, kept as a position, goes from 1 to 2 with it.
  Header()->moveSection(1, 2);
  EXPECT_EQ(HeaderCaptions(), QStringList({"Name", "Notes", "Documents"}));
  EXPECT_EQ(state.columns.GetColumn(2)->caption.Q(), "Documents");
  EXPECT_EQ(state.columns.GetSortColumn(), 2);
  EXPECT_EQ(SortMark(), std::make_pair(2, true));
  // The header shows the table's order again, so the next drag starts from it.
  for (int v = 0; v < Header()->count(); ++v) EXPECT_EQ(Header()->logicalIndex(v), v);
  Header()->moveSection(0, 2);
  EXPECT_EQ(HeaderCaptions(), QStringList({"Notes", "Documents", "Name"}));
  EXPECT_EQ(view->GetTreeColumn(), 2);
  // Moving "Name" from 0 to 2 shifts the other two left, so the sorted "Documents" goes from 2 to
  // 1.
  EXPECT_EQ(state.columns.GetSortColumn(), 1);
}

TEST_F(SuperGrid, ADividerDoubleClickFitsTheColumnToItsWidestCell) {
  state.notes = {{"a", "short"}, {"b", "a considerably longer note"}};
  ShowBatches();
  const QFontMetrics metrics(view->GetSafeHwnd()->font());
  // Aims one pixel left of the column's right edge, where the header takes the double click as
  // meant for the divider.
  QTest::mouseDClick(
      Header()->viewport(), Qt::LeftButton, {},
      QPoint(Header()->sectionViewportPosition(2) + view->GetColumnWidth(2) - 1, Header()->height() / 2));
  EXPECT_EQ(view->GetColumnWidth(2), metrics.horizontalAdvance("a considerably longer note") + 4);
  EXPECT_EQ(state.columns.GetColumn(2)->width, view->GetColumnWidth(2));
  // Empty cells: never narrower than an icon and its margins.
  state.notes.clear();
  view->FitColumnWidth(2);
  EXPECT_EQ(state.columns.GetColumn(2)->width, GetSmallBitmapSize().cx + 4);
  // A resize by the user goes into the record.
  Header()->resizeSection(1, 77);
  EXPECT_EQ(state.columns.GetColumn(1)->width, 77);
}

TEST_F(SuperGrid, ACellShowsLineBreaksAsSpacesAndAClippedTextAsATip) {
  state.notes = {{"a", "one\r\ntwo\tthree"}, {"b", "fits"}};
  ShowBatches();
  auto* a = dynamic_cast<CListItem*>(RowNamed("a"));
  // Carriage return and line feed each become a space, which gives two after "one"; the tab gives
  // one.
  EXPECT_EQ(CSuperGridView::GetCellText(*a, *state.columns.GetColumn(2)).Q(), "one  two three");
  view->SetColumnWidth(2, 30);
  // Points 5 pixels into the notes cell at half its height and returns whether a tip is due,
  // filling in its text. A tip is expected at 30 pixels' width, where the text is clipped, and
  // none at 200, where "fits" has room.
  auto tipAt = [&](const QString& name, Qel::CUnicodeString& text) {
    const int row = view->FindItemRow(RowNamed(name));
    Qel::CRect cell;
    view->GetSubItemRect(row, 2, LVIR_BOUNDS, &cell);
    TRowHitInfo hit = view->HitTestPoint(Qel::CPoint(cell.left + 5, (cell.top + cell.bottom) / 2));
    EXPECT_EQ(hit.subItem, 2);
    Qel::CRect rect;
    return view->GetLabelTipInfo(hit, text, rect);
  };
  Qel::CUnicodeString text;
  EXPECT_TRUE(tipAt("a", text));
  EXPECT_EQ(text.Q(), "one  two three");
  view->SetColumnWidth(2, 200);
  EXPECT_FALSE(tipAt("b", text));
  // The grid paints its rows with the cells in place.
  QImage image(view->GetSafeHwnd()->size(), QImage::Format_ARGB32);
  view->GetSafeHwnd()->render(&image);
  EXPECT_GT(view->GetLastPaintedRowCount(), 0);
}

TEST_F(SuperGrid, ItTakesDroppedReferencesOrFilesAndRefusesUnreadableReferences) {
  ShowBatches();
  CPersistentObjectDataSource drag;
  drag.AddObject(Batch("c")->GetReference().Get());
  QByteArray rendered;
  ASSERT_TRUE(drag.OnRenderData(drag.GetClipboardFormat(), rendered));
  const QString format = GetClipboardFormatMimeType(drag.GetClipboardFormat());
  QMimeData references;
  references.setData(format, rendered);
  COleDataObject referencesObject(&references);
  std::unique_ptr<CBaseDataSource> source = view->CanAcceptDrop(&referencesObject);
  auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source.get());
  ASSERT_NE(objects, nullptr);
  ASSERT_EQ(objects->GetReferences().GetSize(), 1);
  EXPECT_EQ(objects->GetReferences()[0]->Resolve(m_project.Get()).Get(), static_cast<Qel::IObject*>(Batch("c").Get()));
  // The reference format wins over files in the same drop, and unreadable references refuse the drop.
  QMimeData broken;
  // Replaces the last byte and keeps the length, so the format is still offered but its data can't
  // be read. The folder added next would be a file drop, yet the result has to be null.
  broken.setData(format, rendered.left(rendered.size() - 1) + char(2));
  broken.setUrls({QUrl::fromLocalFile(QvTest::NewTempDir())});
  COleDataObject brokenObject(&broken);
  EXPECT_EQ(view->CanAcceptDrop(&brokenObject), nullptr);
  const QDir dir(QvTest::NewTempDir());
  for (const char* name : {"b.png", "a.png"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(dir.mkdir("folder"));
  QMimeData files;
  files.setUrls({QUrl::fromLocalFile(dir.filePath("b.png")), QUrl::fromLocalFile(dir.filePath("folder")),
                 QUrl::fromLocalFile(dir.filePath("a.png"))});
  COleDataObject filesObject(&files);
  source = view->CanAcceptDrop(&filesObject);
  auto* dropped = dynamic_cast<CFileDataSource*>(source.get());
  ASSERT_NE(dropped, nullptr);
  Qel::CArray<Qel::CUnicodeString> names;
  dropped->GetFileNames(names);
  ASSERT_EQ(names.GetSize(), 2);
  // The folder is left out and the files keep the order of the drop, "b.png" before "a.png",
  // without being sorted.
  EXPECT_EQ(names[0].Q(), dir.filePath("b.png"));
  EXPECT_EQ(names[1].Q(), dir.filePath("a.png"));
  QMimeData text;
  text.setText("no drop");
  COleDataObject textObject(&text);
  EXPECT_EQ(view->CanAcceptDrop(&textObject), nullptr);
}

TEST_F(SuperGrid, TheCellsOfASelectedRowStayReadableWhileTheGridHasTheFocus) {
  state.notes = {{"a", "WWWWWWWW"}};
  ShowBatches();
  const int row = view->FindItemRow(RowNamed("a"));
  view->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  view->GetSafeHwnd()->activateWindow();
  view->GetSafeHwnd()->setFocus();
  // A window gets the focus some time after it is asked for, and the selection's look depends on
  // it, so the test waits before it paints.
  ASSERT_TRUE(QvTest::WaitUntil([&] { return view->GetSafeHwnd()->hasFocus(); }, 2000));
  Qel::CRect cell;
  view->GetSubItemRect(row, 2, LVIR_BOUNDS, &cell);
  cell.right = cell.left + view->GetColumnWidth(2);
  QImage image(view->GetSafeHwnd()->size(), QImage::Format_ARGB32);
  view->GetSafeHwnd()->render(&image);
  // Text drawn in the selected colour must not sit on the window colour: the cell's ground is the highlight.
  const QColor ground = QColor(image.pixel(cell.right - 3, (cell.top + cell.bottom) / 2));
  EXPECT_EQ(ground, QApplication::palette().color(QPalette::Highlight));
  std::set<QRgb> colours;
  for (int x = cell.left; x < cell.right; ++x)
    for (int y = cell.top; y < cell.bottom; ++y) colours.insert(image.pixel(x, y));
  // One ground colour and a single other one would not pass; the shades along the edges of drawn
  // letters bring the count above two.
  EXPECT_GT(colours.size(), 2u) << "the cell's text is drawn";
}

}  // namespace QV_FILE_NS
