// Copy, cut and paste in the batch explorer over a real project file with two batches and the real clipboard,
// and the regrouping commands (merge, split, assemble) run through the real engine.

#include "AppTestSupport.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "FrameBase/BatchPartDataSource.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Services/ListColumns.h"
#include "Views/ObjectItem.h"
#include "FrameBase/ExplorerFrameEvents.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Services/ShellSettings.h"
#include "Project/BatchProcess.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexFrame.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

using CClipObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

// One explorer frame over one batch, in a window of its own.
struct CClipFrame {
  std::unique_ptr<Wex::CFrameWindow> host;
  // A raw pointer because SetDeleteOnDestroy(true) makes the frame free itself when its window is
  // destroyed. Deleting it here as well would free it twice, and after DestroyWindow the pointer
  // must not be used.
  CBatchExplorerFrame* frame = nullptr;

  explicit CClipFrame(IBatch* batch) {
    host = std::make_unique<Wex::CFrameWindow>();
    host->Create(nullptr, Qel::CRect(0, 0, 900, 600), {}, Wex::WS_VISIBLE);
    frame = new CBatchExplorerFrame(batch, false);
    frame->SetDeleteOnDestroy(true);
    // Googletest's fatal ASSERT macros can't be used in a constructor, so a failure is recorded
    // with ADD_FAILURE and the set-up carries on.
    if (!frame->CreateWorkAreaWindow(host.get())) ADD_FAILURE() << "no frame window";
    frame->MoveWindow(0, 0, 900, 600);
    host->GetSafeHwnd()->show();
    // Lets Qt deliver the pending show and layout events, so a test starts with a window that is
    // already up.
    QCoreApplication::processEvents();
  }
  // The frame goes before the host that contains it. The events left over from both are then
  // handled here rather than in the middle of the next test.
  ~CClipFrame() {
    frame->DestroyWindow();
    host->DestroyWindow();
    QCoreApplication::processEvents();
  }
  // Replaces the grid's selection with the rows of the given objects, and an empty list leaves
  // nothing selected. The rows are looked up before the old selection is cleared, so an object
  // without a row records a failure and leaves the selection as it was. The ASSERTs return from
  // this helper only: the calling test runs on.
  void Select(const CClipObjects& objects) {
    CBatchSuperGridView* grid = frame->GetGridView();
    ASSERT_TRUE(grid);
    Qel::CArray<CTreeItem*> items;
    for (const auto& object : objects) {
      CObjectItem* item =
          CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), object.Get(), true);
      ASSERT_TRUE(item);
      items.Add(item);
    }
    grid->ClearSelection();
    if (!items.IsEmpty()) grid->SelectItems(items);
    // Done for an empty selection too, so the grid is the frame's active view whenever a command
    // follows.
    frame->SetActiveView(grid->GetSafeHwnd());
  }
  // Puts the question a menu would ask, by running the frame's update handler for the command. The
  // command itself is not run.
  bool Enabled(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(frame);
    return ui.IsEnabled();
  }
  // Sent, not posted, so the handler has finished on return and a test can check the batch on its
  // next line. The enabled state isn't looked at here; tests that care call Enabled first.
  void Command(Wex::UINT id) { frame->SendMessage(Wex::WM_COMMAND, id); }
};

// Brings documents and pages to their common interface, so one braced list can mix both kinds for
// Select.
template <class T>
Qel::CPtr<Qel::IObject> ClipObject(const Qel::CPtr<T>& object) {
  return Qel::CPtr<Qel::IObject>(object.Get());
}

// Gives each test a new project with two empty batches, Monday and Tuesday, and an empty
// clipboard. Two frames opened over the batches share the clipboard, which is how the tests move
// things between them.
class BatchClipboard : public testing::Test {
protected:
  void SetUp() override {
    // Has to come before CreateObject below, which finds the project class by its name.
    RegisterEngineClasses();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    // With these on, the log of a finished run would stay open waiting for a click and hold up the
    // test.
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    settings->m_projectExplorerFrame.ShowListView = true;
    settings->m_batchExplorerLayout.Empty();
    // Keeps background work from changing the batches between a command and its checks. The
    // setting isn't a member of the fixture, so TearDown has to turn it on again.
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Post", 0);
    monday = workspace->GetBatches()->AddNew("Monday");
    tuesday = workspace->GetBatches()->AddNew("Tuesday");
    // The clipboard is shared by the whole process, so what an earlier test left there could
    // otherwise enable Paste or be pasted here.
    QGuiApplication::clipboard()->clear();
  }
  void TearDown() override {
    QGuiApplication::clipboard()->clear();
    // The batches belong to the project, so these references are let go before it is closed.
    monday = tuesday = nullptr;
    if (workspace->IsOpen()) workspace->CloseProject();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  }
  QString Image(const QString& name, QColor colour = Qt::white) {
    // Every call makes a wider image: 200 x 150 for the first, 210 x 150 for the second, and so
    // on. A page can therefore be recognised by its image size alone.
    QImage image(200 + 10 * serial++, 150, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = folder + "/" + name;
    image.save(path);
    return path;
  }
  // A document per entry with that many pages, named after the batch's letter and its number.
  void AddDocuments(IBatch* batch, std::initializer_list<int> pageCounts) {
    for (int pages : pageCounts) {
      // The name is built before Image raises serial, so number and width go together: p0.png is
      // 200 wide, p1.png 210. For {2, 1} the first document gets p0 and p1, the second p2.
      Qel::CArray<Qel::CUnicodeString> first{Image(QStringLiteral("p%1.png").arg(serial))};
      batch->AddImageFiles(first, nullptr, nullptr, nullptr, 0);
      // With no target document given, AddImageFiles has made a new one at the end of the batch.
      // It is fetched here so that the remaining pages can be added to it.
      const Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(batch->GetDocuments()->GetCount() - 1);
      for (int p = 1; p < pages; ++p) {
        Qel::CArray<Qel::CUnicodeString> more{Image(QStringLiteral("p%1.png").arg(serial))};
        batch->AddImageFiles(more, nullptr, nullptr, document.Get(), 0);
      }
    }
  }
  // The index is the position at the time of the call. Pastes, merges and deletions shift it, so
  // tests that must follow one document across a command keep its pointer or its id.
  static Qel::CPtr<IDocument> Doc(IBatch* batch, int i) { return batch->GetDocuments()->GetAt(i); }
  static Qel::CPtr<IPage> Page(IBatch* batch, int d, int p) { return Doc(batch, d)->GetPages()->GetAt(p); }
  // The ids in page order. A moved page keeps its id, so comparing these lists shows both that the
  // very same pages arrived and in which order.
  static std::vector<int64_t> PageIds(IDocument* document) {
    std::vector<int64_t> ids;
    for (int i = 0; i < document->GetPages()->GetCount(); ++i) ids.push_back(document->GetPages()->GetAt(i)->GetId());
    return ids;
  }

  // Googletest builds a new fixture object for each test, so each gets a directory of its own and
  // a serial starting from 0.
  QString folder = QvTest::NewTempDir();
  int serial = 0;
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> monday, tuesday;
  // Collects the messages raised while a test runs. Tests read its records to check which message
  // came, or that none did.
  QvTest::CScriptedMessages messages;
};

// ---- cut pages

TEST_F(BatchClipboard, CutPagesPastedOnAPageFollowItInWalkOrder) {
  AddDocuments(monday.Get(), {4, 3});
  CClipFrame view(monday.Get());
  const Qel::CPtr<IDocument> a = Doc(monday.Get(), 0), b = Doc(monday.Get(), 1);
  // Noted before the cut, because the paste takes these pages out of B.
  const std::vector<int64_t> cut = PageIds(b.Get());
  // Cutting pages marks them: they stay where they are until the paste.
  view.Select(
      {ClipObject(b->GetPages()->GetAt(0)), ClipObject(b->GetPages()->GetAt(1)), ClipObject(b->GetPages()->GetAt(2))});
  view.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  EXPECT_EQ(b->GetPages()->GetCount(), 3);
  for (int64_t id : cut) EXPECT_TRUE(view.frame->IsMarked(id));
  // Cut pages are still pasted as pages: the documents' format is not on the clipboard.
  view.Select({ClipObject(a->GetPages()->GetAt(2))});
  ASSERT_TRUE(view.Enabled(CBatchExplorerFrame::ID_EDIT_PASTE));
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  const std::vector<int64_t> ids = PageIds(a.Get());
  ASSERT_EQ(ids.size(), 7u);
  // The target is A's third page, index 2, so the three cut pages land at 3 to 5 and A's old last
  // page moves to 6. The size check above keeps these iterators within the vector.
  EXPECT_EQ(std::vector<int64_t>(ids.begin() + 3, ids.begin() + 6), cut);
  EXPECT_FALSE(view.frame->HasCutPages());
  // The pointer held in b still answers for the document after its pages have left it.
  EXPECT_EQ(b->GetPages()->GetCount(), 0);
}

TEST_F(BatchClipboard, CutPagesPastedOnADocumentHoldingSomeOfThemGoToItsStart) {
  AddDocuments(monday.Get(), {3, 2});
  CClipFrame view(monday.Get());
  const Qel::CPtr<IDocument> a = Doc(monday.Get(), 0), b = Doc(monday.Get(), 1);
  const std::vector<int64_t> before = PageIds(a.Get()), fromB = PageIds(b.Get());
  // The last page of A and the pages of B, cut together.
  view.Select(
      {ClipObject(a->GetPages()->GetAt(2)), ClipObject(b->GetPages()->GetAt(0)), ClipObject(b->GetPages()->GetAt(1))});
  view.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  view.Select({ClipObject(a)});
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  // A held a0 a1 a2 and B held b0 b1. The cut a2 b0 b1 goes to the front in that order, and the
  // pages of A that weren't cut follow, giving a2 b0 b1 a0 a1.
  EXPECT_EQ(PageIds(a.Get()), (std::vector<int64_t>{before[2], fromB[0], fromB[1], before[0], before[1]}));
}

TEST_F(BatchClipboard, CutPagesPastedWithNothingSelectedMakeANewDocumentAtTheEnd) {
  AddDocuments(monday.Get(), {2, 2});
  CClipFrame view(monday.Get());
  // The second page of the first document and the first page of the second: the new document must
  // hold them in this order.
  const std::vector<int64_t> pages{Page(monday.Get(), 0, 1)->GetId(), Page(monday.Get(), 1, 0)->GetId()};
  view.Select({ClipObject(Page(monday.Get(), 0, 1)), ClipObject(Page(monday.Get(), 1, 0))});
  view.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  view.Select({});
  ASSERT_TRUE(view.Enabled(CBatchExplorerFrame::ID_EDIT_PASTE));
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  // Each source document had two pages and gave up one, so both remain and the new document is the
  // third, at index 2.
  ASSERT_EQ(monday->GetDocuments()->GetCount(), 3);
  EXPECT_EQ(PageIds(Doc(monday.Get(), 2).Get()), pages);
}

TEST_F(BatchClipboard, AGridSortedOtherwiseRefusesThePasteAndKeepsTheMarks) {
  AddDocuments(monday.Get(), {2, 2});
  CClipFrame view(monday.Get());
  const int64_t cut = Page(monday.Get(), 1, 0)->GetId();
  view.Select({ClipObject(Page(monday.Get(), 1, 0))});
  view.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  // The loop below repeats SortByColumn until the grid is sorted by this column in descending
  // order, whatever its order was at the start.
  CListColumns& table = view.frame->GetGridView()->GetColumns();
  const int number = table.FindPredefinedColumn(1);
  // The loop needs a real column to arrive at, so the test ends here if none was found.
  ASSERT_GE(number, 0);
  while (table.GetSortColumn() != number || table.IsAscending()) table.SortByColumn(number);
  view.Select({ClipObject(Doc(monday.Get(), 0))});
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), Qel::GetMessageText("MSG_SH_CANT_DROP_TO_SORTED_LIST").Q());
  EXPECT_EQ(Doc(monday.Get(), 0)->GetPages()->GetCount(), 2);
  // A refused paste uses nothing up: the page is still marked and stays in its document.
  EXPECT_TRUE(view.frame->IsMarked(cut));
}

TEST_F(BatchClipboard, CutPagesDeletedSinceAreReportedLostAndTheirMarksDropped) {
  AddDocuments(monday.Get(), {1, 2});
  CClipFrame view(monday.Get());
  view.Select({ClipObject(Page(monday.Get(), 1, 1))});
  view.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  // Deletes through the engine and not through a command of the frame, so the frame still has its
  // mark when the paste begins. The cut page goes with its document.
  monday->GetDocuments()->DeleteDocuments({Doc(monday.Get(), 1)});
  view.Select({ClipObject(Doc(monday.Get(), 0))});
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), Qel::GetMessageText("MSG_SH_LOST_CUTTED_PAGES").Q());
  EXPECT_FALSE(view.frame->HasCutPages());
  EXPECT_EQ(Doc(monday.Get(), 0)->GetPages()->GetCount(), 1);
}

TEST_F(BatchClipboard, CutMarksGoWhenTheClipboardGoesToSomeoneElse) {
  AddDocuments(monday.Get(), {2, 1});
  CClipFrame view(monday.Get());
  // Another program takes the clipboard.
  view.Select({ClipObject(Page(monday.Get(), 0, 1))});
  view.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  ASSERT_TRUE(view.frame->HasCutPages());
  QGuiApplication::clipboard()->setText("something else");
  // Checked straight after setText with no events processed in between, so the marks must go as
  // soon as the clipboard changes hands.
  EXPECT_FALSE(view.frame->HasCutPages());
  // Copying documents in the same frame takes it too.
  view.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  ASSERT_TRUE(view.frame->HasCutPages());
  view.Select({ClipObject(Doc(monday.Get(), 1))});
  view.Command(CBatchExplorerFrame::ID_EDIT_COPY);
  EXPECT_FALSE(view.frame->HasCutPages());
}

// ---- copied pages

TEST_F(BatchClipboard, CopiedPagesAreReadOnlyCopiesOfTheirImagesOutsideTheProject) {
  AddDocuments(monday.Get(), {2});
  CClipFrame view(monday.Get());
  const Qel::CPtr<IPage> first = Page(monday.Get(), 0, 0), second = Page(monday.Get(), 0, 1);
  // Every command starts out unmarked: nothing was cut in the new frame.
  EXPECT_FALSE(view.frame->HasCutPages());
  view.Select({ClipObject(first), ClipObject(second)});
  view.Command(CBatchExplorerFrame::ID_EDIT_COPY);
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_TRUE(data && data->hasUrls());
  const QList<QUrl> urls = data->urls();
  ASSERT_EQ(urls.size(), 2);
  // The canonical path resolves symbolic links, which temporary directories often contain. Without
  // it, a file inside the project could look as if it lay elsewhere.
  const QString project = QFileInfo(folder).canonicalFilePath();
  // In the order of the rows, each the image of its page.
  const Qel::CPtr<IPage> order[] = {first, second};
  for (int i = 0; i < 2; ++i) {
    const QFileInfo file(urls[i].toLocalFile());
    EXPECT_TRUE(file.isFile());
    EXPECT_EQ(file.permissions() & (QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther), 0);
    // The added slash limits the match to the folder's contents: with a project in /tmp/a, a file
    // in /tmp/ab doesn't count as inside.
    EXPECT_FALSE(file.canonicalFilePath().startsWith(project + "/"));
    // The two images are 200 and 210 wide, so a swapped order would show here.
    EXPECT_EQ(QImage(file.filePath()).size(), order[i]->GetImageSize());
  }
  // Pasted into the other batch they make new documents there; the pages stay where they were.
  CClipFrame other(tuesday.Get());
  ASSERT_TRUE(other.Enabled(CBatchExplorerFrame::ID_EDIT_PASTE));
  other.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  // Two files on the clipboard become two documents of one page, although both pages came from a
  // single document.
  EXPECT_EQ(tuesday->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(Doc(monday.Get(), 0)->GetPages()->GetCount(), 2);
}

// ---- documents

TEST_F(BatchClipboard, DocumentsCopiedOrCutArePastedIntoAnotherBatch) {
  AddDocuments(monday.Get(), {1, 2, 1});
  CClipFrame source(monday.Get()), target(tuesday.Get());
  // Copy: the other batch gets copies, the originals stay.
  source.Select({ClipObject(Doc(monday.Get(), 1)), ClipObject(Doc(monday.Get(), 2))});
  source.Command(CBatchExplorerFrame::ID_EDIT_COPY);
  target.Select({});
  ASSERT_TRUE(target.Enabled(CBatchExplorerFrame::ID_EDIT_PASTE));
  target.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  ASSERT_EQ(tuesday->GetDocuments()->GetCount(), 2);
  // The two-page document stood before the one-page one in the source, so finding it first shows
  // that the order was kept.
  EXPECT_EQ(Doc(tuesday.Get(), 0)->GetPages()->GetCount(), 2);
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 3);
  // Cut: the copies are made, then the originals go.
  const int64_t kept = Doc(monday.Get(), 0)->GetId();
  source.Select({ClipObject(Doc(monday.Get(), 1)), ClipObject(Doc(monday.Get(), 2))});
  source.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  // Cutting documents is no cut of pages: HasCutPages speaks for marked pages alone.
  EXPECT_FALSE(source.frame->HasCutPages());
  target.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  // Two copies from the first paste and two from this one. Monday had three documents, loses the
  // two that were cut and keeps the first.
  EXPECT_EQ(tuesday->GetDocuments()->GetCount(), 4);
  ASSERT_EQ(monday->GetDocuments()->GetCount(), 1);
  EXPECT_EQ(Doc(monday.Get(), 0)->GetId(), kept);
  // The same clipboard again names documents that are gone: nothing more happens.
  target.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  EXPECT_EQ(tuesday->GetDocuments()->GetCount(), 4);
}

TEST_F(BatchClipboard, CopyAndCutIntoTheSameBatch) {
  AddDocuments(monday.Get(), {1, 1});
  CClipFrame view(monday.Get());
  view.Select({ClipObject(Doc(monday.Get(), 0))});
  view.Command(CBatchExplorerFrame::ID_EDIT_COPY);
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 3);
  // A cut pasted into its own batch leaves the copy in place of the original.
  const int64_t original = Doc(monday.Get(), 0)->GetId();
  view.Select({ClipObject(Doc(monday.Get(), 0))});
  view.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  // One copy added and one original removed leaves the count at 3. The count alone would look the
  // same had nothing happened, so the ids are compared as well.
  ASSERT_EQ(monday->GetDocuments()->GetCount(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_NE(Doc(monday.Get(), i)->GetId(), original);
}

// A paste is one step to undo, whatever it took: the copies of cut documents and the deletion of their originals,
// cut pages and the new document they went into. Undone once, the batches are as before the paste (each document
// once, where it was); redone, as after it.
TEST_F(BatchClipboard, APasteIsUndoneAndRedoneAsOneStep) {
  AddDocuments(monday.Get(), {1, 2});
  AddDocuments(tuesday.Get(), {1});
  CClipFrame source(monday.Get()), target(tuesday.Get());
  // The document ids in batch order, so comparing two lists finds a missing, added or moved
  // document.
  const auto ids = [](IBatch* batch) {
    std::vector<int64_t> list;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) list.push_back(Doc(batch, i)->GetId());
    return list;
  };
  // The page ids of each document in turn. They show pages that ended up in the wrong document or
  // order, which the document ids alone would miss.
  const auto pages = [&](IBatch* batch) {
    std::vector<std::vector<int64_t>> list;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) list.push_back(PageIds(Doc(batch, i).Get()));
    return list;
  };
  struct CCase {
    const char* what;
    CClipFrame* from;
    CClipFrame* to;
    bool pages;
  };
  const CCase cases[] = {{"a document cut and pasted into its own batch", &source, &source, false},
                         {"a document cut and pasted into another batch", &source, &target, false},
                         {"pages cut and pasted as a new document", &source, &source, true}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<int64_t> mondayBefore = ids(monday.Get()), tuesdayBefore = ids(tuesday.Get());
    const auto mondayPages = pages(monday.Get());
    if (c.pages)
      c.from->Select({ClipObject(Page(monday.Get(), 1, 0)), ClipObject(Page(monday.Get(), 1, 1))});
    else
      c.from->Select({ClipObject(Doc(monday.Get(), 1))});
    c.from->Command(CBatchExplorerFrame::ID_EDIT_CUT);
    // With nothing selected the paste has no target document or page, so cut pages go into a new
    // document.
    c.to->Select({});
    c.to->Command(CBatchExplorerFrame::ID_EDIT_PASTE);
    const std::vector<int64_t> mondayAfter = ids(monday.Get()), tuesdayAfter = ids(tuesday.Get());
    // Makes sure the paste changed something; otherwise the undo checks below would pass without
    // an undo having done anything.
    ASSERT_NE(std::make_pair(mondayAfter, tuesdayAfter), std::make_pair(mondayBefore, tuesdayBefore)) << "pasted";
    ASSERT_TRUE(c.to->Enabled(CBatchExplorerFrame::ID_EDIT_UNDO));
    // The undo is given in the frame that pasted. In the second case that is Tuesday's, yet it
    // must also bring back the document deleted from Monday.
    c.to->Command(CBatchExplorerFrame::ID_EDIT_UNDO);
    EXPECT_EQ(ids(monday.Get()), mondayBefore) << "one undo takes the whole paste back";
    EXPECT_EQ(ids(tuesday.Get()), tuesdayBefore);
    EXPECT_EQ(pages(monday.Get()), mondayPages);
    ASSERT_TRUE(c.to->Enabled(CBatchExplorerFrame::ID_EDIT_REDO));
    c.to->Command(CBatchExplorerFrame::ID_EDIT_REDO);
    // Here only the number of documents is compared, so a redo may give its copies new ids.
    EXPECT_EQ(ids(monday.Get()).size(), mondayAfter.size()) << "one redo does it again";
    EXPECT_EQ(ids(tuesday.Get()).size(), tuesdayAfter.size());
    // Back to the start for the next case.
    c.to->Command(CBatchExplorerFrame::ID_EDIT_UNDO);
    // Fatal, because the next case picks Monday's second document by position and would start from
    // the wrong state.
    ASSERT_EQ(ids(monday.Get()), mondayBefore);
    ASSERT_EQ(ids(tuesday.Get()), tuesdayBefore);
  }
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(BatchClipboard, ACutWhoseCopyIsCancelledOrVetoedLosesNothing) {
  AddDocuments(monday.Get(), {1, 1});
  CClipFrame source(monday.Get()), target(tuesday.Get());
  source.Select({ClipObject(Doc(monday.Get(), 0)), ClipObject(Doc(monday.Get(), 1))});
  source.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  // Cancel pressed in the copy's progress as soon as it shows (and again to close it once it says it stopped).
  QTimer cancel;
  // An interval of 0 fires each time Qt's event loop gets a turn. The paste doesn't return until
  // its run is over, so only a timer running inside it can press Cancel.
  cancel.setInterval(0);
  QObject::connect(&cancel, &QTimer::timeout, [] {
    // The timer can fire before the run or its dialog exists, so each is checked before the
    // message is sent.
    if (CBatchProcess* run = CBatchProcess::GetCurrent(); run && run->GetDialog() && run->GetDialog()->IsWindow())
      run->GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  });
  cancel.start();
  target.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  // Left running, the timer would cancel the later pastes too.
  cancel.stop();
  EXPECT_EQ(tuesday->GetDocuments()->GetCount(), 0);
  // The originals of a cut go only after their copies are made, so a cancelled copy leaves both in
  // Monday.
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 2);
  struct CVeto : IExplorerFrameEvents {
    void OnCanReleaseObjects(const CClipObjects&, bool* answer) override { *answer = false; }
  } listener;
  target.frame->Advise(&listener, 0);
  // A listener that holds on to the documents stops the paste before anything is copied.
  target.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  EXPECT_EQ(tuesday->GetDocuments()->GetCount(), 0);
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 2);
  // Needed for the next paste to go through, and also because the listener is a local declared
  // after the frame: it is destroyed first, and the frame would be left with a dangling pointer.
  target.frame->Unadvise(&listener);
  // Without either, the same clipboard moves them.
  target.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  EXPECT_EQ(tuesday->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 0);
}

TEST_F(BatchClipboard, DocumentsFromAnotherProjectAreIgnored) {
  AddDocuments(monday.Get(), {1});
  const QString otherFolder = QvTest::NewTempDir();
  Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  other->CreateProject(otherFolder, "Elsewhere", 0);
  const Qel::CPtr<IBatch> foreign = other->GetBatches()->AddNew("Foreign");
  Qel::CArray<Qel::CUnicodeString> files{Image("foreign.png")};
  foreign->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  {
    // This frame lives just for the block, so its window is gone before the paste into the other
    // project.
    CClipFrame elsewhere(foreign.Get());
    elsewhere.Select({ClipObject(foreign->GetDocuments()->GetAt(0))});
    elsewhere.Command(CBatchExplorerFrame::ID_EDIT_CUT);
  }
  CClipFrame view(monday.Get());
  view.Select({});
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 1);
  // The cut deletes nothing in the foreign batch either, since nothing was copied from it.
  EXPECT_EQ(foreign->GetDocuments()->GetCount(), 1);
  EXPECT_TRUE(messages.Records().empty());
  // TearDown closes just the fixture's own project.
  other->CloseProject();
}

TEST_F(BatchClipboard, MalformedDocumentDataFromAnotherProgramIsNoPaste) {
  AddDocuments(monday.Get(), {1});
  CClipFrame view(monday.Get());
  auto* mime = new QMimeData;
  // The format name is taken from the data source class itself, so the bytes arrive under the very
  // format that Paste looks for. The clipboard takes ownership of the mime object in setMimeData.
  mime->setData(Wex::GetClipboardFormatMimeType(CPersistentObjectDataSource().GetClipboardFormat()),
                QByteArray("\x7f\xff\xff\xff garbage", 13));
  QGuiApplication::clipboard()->setMimeData(mime);
  view.Select({});
  // Paste is offered because the format is present. That the content can't be read comes out when
  // the command runs, and the batch must then stay as it is.
  ASSERT_TRUE(view.Enabled(CBatchExplorerFrame::ID_EDIT_PASTE));
  view.Command(CBatchExplorerFrame::ID_EDIT_PASTE);
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 1);
}

// ---- merge, split, assemble

TEST_F(BatchClipboard, MergeNeedsTwoDocumentsAndPutsThePagesIntoTheFirst) {
  AddDocuments(monday.Get(), {2, 1, 1});
  CClipFrame view(monday.Get());
  const std::vector<int64_t> a = PageIds(Doc(monday.Get(), 0).Get()), c = PageIds(Doc(monday.Get(), 2).Get());
  view.Select({ClipObject(Doc(monday.Get(), 0))});
  EXPECT_FALSE(view.Enabled(CBatchExplorerFrame::ID_MERGE_DOCUMENTS));
  // The later document is named first on purpose: the pages must still go into the one that stands
  // first in the batch.
  view.Select({ClipObject(Doc(monday.Get(), 2)), ClipObject(Doc(monday.Get(), 0))});
  ASSERT_TRUE(view.Enabled(CBatchExplorerFrame::ID_MERGE_DOCUMENTS));
  view.Command(CBatchExplorerFrame::ID_MERGE_DOCUMENTS);
  ASSERT_EQ(monday->GetDocuments()->GetCount(), 2);
  // The first document keeps its two pages in front and gets the third document's page behind
  // them. The middle one wasn't selected and stays, so two of the three documents remain.
  EXPECT_EQ(PageIds(Doc(monday.Get(), 0).Get()), (std::vector<int64_t>{a[0], a[1], c[0]}));
}

TEST_F(BatchClipboard, SplitLeavesBarePagesAndSplitsTheOthers) {
  AddDocuments(monday.Get(), {1, 2});
  CClipFrame view(monday.Get());
  // A bare page alone: nothing to split.
  view.Select({ClipObject(Doc(monday.Get(), 0))});
  EXPECT_FALSE(view.Enabled(CBatchExplorerFrame::ID_SPLIT_DOCUMENTS));
  // With the two-page document, only that one is split, and a refusing view stops it.
  struct CRefuse : IExplorerFrameEvents {
    // Holds the objects of the latest question, so the test can see which documents the command
    // meant to change.
    CClipObjects asked;
    bool refuse = true;
    void OnCanModifyObjects(const CClipObjects& objects, bool* answer) override {
      asked = objects;
      if (refuse) *answer = false;
    }
  } listener;
  view.frame->Advise(&listener, 0);
  view.Select({ClipObject(Doc(monday.Get(), 0)), ClipObject(Doc(monday.Get(), 1))});
  ASSERT_TRUE(view.Enabled(CBatchExplorerFrame::ID_SPLIT_DOCUMENTS));
  view.Command(CBatchExplorerFrame::ID_SPLIT_DOCUMENTS);
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 2);
  // Two documents were selected but one is asked about: the bare page is left out before the
  // listeners are consulted. The fatal check also guards the index below.
  ASSERT_EQ(listener.asked.GetSize(), 1);
  EXPECT_EQ(listener.asked[0].Get(), static_cast<Qel::IObject*>(Doc(monday.Get(), 1).Get()));
  listener.refuse = false;
  view.Command(CBatchExplorerFrame::ID_SPLIT_DOCUMENTS);
  // The refused command left the selection in place, so it can simply be sent again. The two-page
  // document becomes two, which with the bare page makes three.
  EXPECT_EQ(monday->GetDocuments()->GetCount(), 3);
  // The listener is destroyed before the frame, so it has to be taken off first.
  view.frame->Unadvise(&listener);
}

TEST_F(BatchClipboard, AssembleRunsOverTheSelectedDocuments) {
  AddDocuments(monday.Get(), {1, 1});
  CClipFrame view(monday.Get());
  view.Select({});
  EXPECT_FALSE(view.Enabled(CBatchExplorerFrame::ID_ASSEMBLE_DOCUMENTS));
  view.Select({ClipObject(Doc(monday.Get(), 0)), ClipObject(Doc(monday.Get(), 1))});
  ASSERT_TRUE(view.Enabled(CBatchExplorerFrame::ID_ASSEMBLE_DOCUMENTS));
  // Pages that match no definition are grouped into one document; no page is lost.
  EXPECT_TRUE(view.frame->AssembleDocuments());
  int pages = 0;
  for (int i = 0; i < monday->GetDocuments()->GetCount(); ++i) pages += Doc(monday.Get(), i)->GetPages()->GetCount();
  // The pages are added up over all documents, so the check holds however they were grouped.
  EXPECT_EQ(pages, 2);
}

}  // namespace

}  // namespace QV_FILE_NS
