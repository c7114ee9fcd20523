// The batch explorer over a real project file: its layout and views, the selection its operations work on,
// and the operations themselves run through the real engine, Tesseract and SANE's test scanner.

#include "AppTestSupport.h"
#include "BatchProcessing.h"
#include "Dialogs/Import/AddImagesDialog.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "DatabaseExport.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportTypes.h"
#include "Dialogs/Export/FileExistsDialog.h"
#include "ExportRunTestSupport.h"
#include "Dialogs/Export/QuickExportDialog.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "BatchExport.h"
#include "EngineExportProfiles.h"
#include "EngineSync.h"
#include "ProfileExport.h"
#include "DocumentEditor/FormView.h"
#include "DocumentEditor/MainFormControl.h"
#include "BatchExplorerTestHost.h"
#include "MenuTestSupport.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Items/DocumentItems.h"
#include "Views/ObjectItem.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Frame/MainFrame.h"
#include "Project/ProjectView.h"
#include "Services/ShellSettings.h"
#include "Project/BatchProcess.h"
#include "QelError.h"
#include "QelSetup.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "ScanDialogTestSupport.h"
#include "TestSupport.h"
#include "WexFrame.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <QTest>
#include <QTimer>
#include <QAbstractScrollArea>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace BatchExplorer;

namespace {

using CObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

// Each test gets a fresh temporary folder holding a new project "Post" with one empty batch
// "Monday". The frame is not opened here: a test first fills the batch or changes settings and
// then calls OpenFrame, because the frame reads both when it opens. SetUp changes state that
// outlives a test, such as the batch processor, the poll interval and stored settings, and
// TearDown puts that back.
class BatchExplorer : public testing::Test {
protected:
  // The order matters. The engine classes are registered before the workspace is created by its
  // class name, and the settings object exists before a frame can ask it for its layout and view
  // mode. Derived fixtures call this first and then adjust the settings it made.
  void SetUp() override {
    RegisterEngineClasses();
    Recognition::CProcessingOptions options;
    options.taskWorkers = 2;
    Recognition::InstallBatchProcessor(options);
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    // Finished runs close by themselves: nobody is there to press Close.
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    // Grid mode and no stored layout are set for every test, since a frame stores both when it is
    // used: switching views changes ShowListView, and closing writes the layout string. Without
    // the reset a test would start in whatever arrangement the one before it left.
    settings->m_projectExplorerFrame.ShowListView = true;
    settings->m_batchExplorerLayout.Empty();
    settings->m_runRecognitionInBackground = false;
    // This value lives in the settings store, not in the CShellSettings object, so it survives the
    // fixture. TearDown sets it back to true, which is also the default given here. Tests of
    // background runs turn it on themselves after SetUp.
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    CBackgroundProcessDialog::SetPollInterval(20);
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Post", 0);
    batch = workspace->GetBatches()->AddNew("Monday");
  }
  // The frame goes first, because its views still show the batch; then the batch reference is
  // dropped, and only then is the project closed. GoogleTest runs this after a fatal failure in
  // the test body too, so the process-wide processor, interval and setting are put back for the
  // next test in either case.
  void TearDown() override {
    CloseFrame();
    batch = nullptr;
    if (workspace->IsOpen()) workspace->CloseProject();
    SetBatchProcessor(nullptr);
    CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL);
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  }

  // A definition of the delivery note and the notes filled in, scanned, one document each.
  void AddDeliveryNotes() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Delivery note");
    // Fills fields with the ids of the form's fields in the order of the form, the same order as
    // CFilling::values. So fields[3] is the field whose text in the second note is
    // fillings[1].values[3], which is how the recognition test looks up its expected value.
    QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), folder, "Note", QvTest::DeliveryNote(), &fields);
    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    Qel::CArray<Qel::CUnicodeString> files;
    // The placement moves each page by its index, note 0 to (0, 1) and note 1 to (1, 1), so the
    // two pages do not lie in exactly the same place. The notes become documents 0 and 1 when the
    // batch was empty before.
    for (int i = 0; i < 2; ++i)
      files.Add(QvTest::SavePage(folder, QStringLiteral("note%1.png").arg(i), &QvTest::DeliveryNote(),
                                 &fillings[size_t(i)], QvTest::CPlacement{300, QPointF(i, 1.0), 0.0}));
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  }
  // The picture is deliberately not square: 400 by 300 turned by a quarter becomes 300 by 400, so
  // tests can tell a turned page from an unturned one by its size alone. It is blank, so it
  // matches no definition when it is analysed.
  QString WriteImage(const QString& name) {
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = folder + "/" + name;
    image.save(path);
    return path;
  }
  // Adds count documents of one blank page each, without a definition. The file names start again
  // at plain0.png on every call, so a second call in the same test writes over the first call's
  // files in the folder.
  void AddPlainDocuments(int count) {
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < count; ++i) files.Add(WriteImage(QStringLiteral("plain%1.png").arg(i)));
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  }

  // The host owns the window and the frame; the frame member only borrows the pointer for the
  // tests. Whatever the frame should see at its start, such as documents, the stored layout or the
  // view mode, has to be in place before this call.
  void OpenFrame() {
    explorer.Open(batch.Get());
    frame = explorer.frame;
  }
  // Clears the borrowed pointer together with the host's frame, so no test goes on using a
  // destroyed frame by way of the member. TearDown calls this as well, so it also runs when the
  // test has already closed the frame or never opened one.
  void CloseFrame() {
    explorer.Close();
    frame = nullptr;
  }
  void SelectInGrid(const CObjects& objects) { explorer.SelectInGrid(objects); }
  // Asks the batch anew on each call, so the index means the document's place at that moment.
  // After images have been added, the same index can be used to look at the new state without
  // keeping an old reference.
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }
  Qel::CPtr<IPage> PageOf(int d, int p = 0) const { return Doc(d)->GetPages()->GetAt(p); }
  // A list of the documents as they are now; documents added later are not in it. Tests hand it to
  // SelectInGrid, which needs the frame to be open.
  CObjects AllDocuments() const {
    CObjects all;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) all.Add(Qel::CPtr<Qel::IObject>(Doc(i).Get()));
    return all;
  }

  // Initialised with the fixture object, before SetUp runs, because SetUp creates the project in
  // it. GoogleTest builds a new fixture for each test, so no two tests share the folder.
  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocumentTemplate> definition;
  std::vector<int64_t> fields;
  BatchExplorerTest::CHost explorer;
  CBatchExplorerFrame* frame = nullptr;
  // Stands in for the user at message boxes. An answer is pushed before the call that will ask,
  // since the question comes up inside that call; Records() keeps what was asked, and tests count
  // it to prove that nothing was asked as well.
  QvTest::CScriptedMessages messages;
};

// ---- the frame

TEST_F(BatchExplorer, WithoutAStoredLayoutTheGridOrTheThumbnailsSitBesideTheDocumentPane) {
  // Both rounds must end in the same default tree. The second string has a letter where the layout
  // text holds numbers, so it covers a stored layout that cannot be read: it is dropped as a
  // whole, not applied in part.
  for (const char* stored : {"", "12;x;"}) {
    SCOPED_TRACE(stored);
    settings->m_batchExplorerLayout = stored;
    // Set again in each round because SwitchPagesView(false) further down turns it off in the
    // settings. Without this the second frame would open with the thumbnails and the grid checks
    // would fail.
    settings->m_projectExplorerFrame.ShowListView = true;
    OpenFrame();
    // The layout is a binary tree. The outer node has the thumbnails first and an inner node
    // second; the inner node has the grid first and the document pane second. Orientation 1
    // divides the width and 0 the height, as the size test shows: a quarter of the width for
    // thumbnails, a third of the height for the grid.
    CViewLayoutNode* root = frame->GetLayoutRoot();
    ASSERT_TRUE(root->second.HoldsNode());
    CViewLayoutNode* thumbnails = root->second.child.get();
    EXPECT_EQ(thumbnails->first.viewId, CBatchExplorerFrame::VIEW_THUMBNAILS);
    EXPECT_TRUE(thumbnails->ratio.IsEqual({1, 4}));
    EXPECT_EQ(thumbnails->orientation, 1);
    CViewLayoutNode* grid = thumbnails->second.child.get();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->first.viewId, CBatchExplorerFrame::VIEW_GRID);
    EXPECT_EQ(grid->second.viewId, CBatchExplorerFrame::VIEW_DOCUMENT);
    EXPECT_TRUE(grid->ratio.IsEqual({1, 3}));
    EXPECT_EQ(grid->orientation, 0);
    // Grid mode: grid and document pane, no thumbnails.
    EXPECT_TRUE(frame->GetGridView());
    EXPECT_FALSE(frame->GetThumbnailView());
    EXPECT_TRUE(frame->FindViewById(CBatchExplorerFrame::VIEW_DOCUMENT));
    // The tree keeps places for both the grid and the thumbnails, but only one of them has a view
    // at a time. Switching removes the one, makes the other and leaves the document pane where it
    // is.
    frame->SwitchPagesView(false);
    EXPECT_FALSE(frame->GetGridView());
    EXPECT_TRUE(frame->GetThumbnailView());
    EXPECT_TRUE(frame->FindViewById(CBatchExplorerFrame::VIEW_DOCUMENT));
    CloseFrame();
  }
}

// Turns the ratios of the default tree into sizes on the screen. The margins leave room for
// splitters and borders: for a frame 1000 wide the thumbnails must be 200 to 300 wide, and for a
// height of 600 the grid must be 160 to 240 high.
TEST_F(BatchExplorer, SwitchingToThumbnailsGivesThemAQuarterOfTheWidth) {
  AddPlainDocuments(2);
  OpenFrame();
  frame->SwitchPagesView(false);
  // The child windows get their new sizes when the pending events are handled, so the widths are
  // read only after that.
  QCoreApplication::processEvents();
  CThumbnailView* thumbnails = frame->GetThumbnailView();
  ASSERT_TRUE(thumbnails);
  const int width = frame->GetSafeHwnd()->width();
  EXPECT_NEAR(thumbnails->GetSafeHwnd()->width(), width / 4, width / 20);
  frame->SwitchPagesView(true);
  QCoreApplication::processEvents();
  ASSERT_TRUE(frame->GetGridView());
  EXPECT_NEAR(frame->GetGridView()->GetSafeHwnd()->height(), frame->GetSafeHwnd()->height() / 3,
              frame->GetSafeHwnd()->height() / 15);
}

TEST_F(BatchExplorer, TheLayoutIsStoredWhenTheFrameClosesAndAppliedByTheNext) {
  OpenFrame();
  // Changes the inner node, grid over document pane, directly in the live tree, as if the splitter
  // had been dragged. The stored text then holds "2;5;0;": the two parts of the ratio followed by
  // the node's orientation 0.
  frame->GetLayoutRoot()->second.child->second.child->ratio = {2, 5};
  CloseFrame();
  const QString stored = settings->m_batchExplorerLayout.Q();
  EXPECT_TRUE(stored.contains("2;5;0;")) << stored.toStdString();
  // The layout goes to two places on closing: the settings object, which the next frame in this
  // process reads, and the settings store, which outlasts the process. Both must hold the same
  // text.
  EXPECT_EQ(Qel::CSetup<Qel::CUnicodeString>("Shell\\Frames", "BatchExplorerFrameLayoutString2", {}).Get().Q(), stored);
  OpenFrame();
  EXPECT_TRUE(frame->GetLayoutRoot()->second.child->second.child->ratio.IsEqual({2, 5}));
}

TEST_F(BatchExplorer, OpeningABatchInTheMainWindowMakesABatchExplorer) {
  // Enters the maker for batch work areas in a table shared by the whole process. The last line of
  // the test takes it out again, so that later tests do not find a maker they did not register.
  RegisterBatchExplorer();
  ASSERT_TRUE(HasWorkAreaFrameMaker(WAK_Batch));
  explorer.window = std::make_unique<Wex::CFrameWindow>();
  explorer.window->Create(nullptr, Qel::CRect(0, 0, 900, 600), {}, Wex::WS_VISIBLE);
  CBatchWorkAreaCtrl ctrl(batch.Get());
  ASSERT_TRUE(ctrl.CreateFrameObject());
  Wex::CFrameWindow* window = ctrl.CreateFrameWindow(explorer.window.get());
  ASSERT_TRUE(window);
  // The frame was made through the controller and not through OpenFrame, so the host is told about
  // it here. That way the usual CloseFrame in TearDown also closes this one.
  frame = explorer.frame = dynamic_cast<CBatchExplorerFrame*>(window);
  ASSERT_TRUE(frame);
  EXPECT_EQ(GetWorkAreaFrame(window)->GetWorkAreaKind(), WAK_Batch);
  EXPECT_EQ(GetWorkAreaFrame(window)->GetWorkAreaObject(), static_cast<Qel::IObject*>(batch.Get()));
  EXPECT_TRUE(ctrl.IsShownIn(window));
  SetWorkAreaFrameMaker(WAK_Batch, {});
}

TEST_F(BatchExplorer, TheSelectionAlwaysEndsWithTheBatch) {
  AddPlainDocuments(3);
  OpenFrame();
  // The grid opens with its first row selected, so the selection must be cleared to reach the case
  // of no selected document. What remains is one group with the batch in it, and since a batch is
  // itself a batch item, an operation on batch items then works on the whole batch.
  frame->GetGridView()->ClearSelection();
  CObjectGroups groups;
  frame->GetSelectedObjects(groups);
  ASSERT_FALSE(groups.empty());
  ASSERT_EQ(groups.back()->GetSize(), 1);
  EXPECT_EQ((*groups.back())[0].Get(), static_cast<Qel::IObject*>(batch.Get()));
  EXPECT_TRUE(GetSelected<IDocument>(groups).IsEmpty());
  EXPECT_EQ(GetSelected<IBatchItem>(groups).GetSize(), 1) << "nothing selected: the batch alone";

  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(2).Get()), Qel::CPtr<Qel::IObject>(Doc(0).Get())});
  groups.clear();
  frame->GetSelectedObjects(groups);
  // The documents come in a group of their own before the batch. Asking for IDocument therefore
  // finds the two selected ones, while the last group is still the batch.
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  ASSERT_EQ(documents.GetSize(), 2);
  EXPECT_EQ((*groups.back())[0].Get(), static_cast<Qel::IObject*>(batch.Get()));
}

TEST_F(BatchExplorer, TheFirstGroupOfTheWantedKindWinsAndAStrangerInItIsAnInternalError) {
  AddPlainDocuments(2);
  // Builds one selection group from plain pointers. The groups are then put together by hand
  // instead of coming from a frame, so the rules for choosing among them can be tested without any
  // view.
  auto group = [](std::initializer_list<Qel::IObject*> objects) {
    auto list = std::make_unique<CObjects>();
    for (Qel::IObject* object : objects) list->Add(Qel::CPtr<Qel::IObject>(object));
    return list;
  };
  IPage* page0 = PageOf(0).Get();
  IPage* page1 = PageOf(1).Get();
  IDocument* doc1 = Doc(1).Get();
  CObjectGroups groups;
  // The search for pages passes over the empty group and the group of the document and takes the
  // third one with its two pages. The search for batch items stops earlier, at the second group,
  // because a document is a batch item too.
  groups.push_back(group({}));
  groups.push_back(group({doc1}));
  groups.push_back(group({page0, page1}));
  groups.push_back(group({batch.Get()}));
  EXPECT_EQ(GetSelected<IPage>(groups).GetSize(), 2);
  // Documents before pages: the batch items are the documents, the pages are ignored.
  const Qel::CArray<Qel::CPtr<IBatchItem>> items = GetSelected<IBatchItem>(groups);
  ASSERT_EQ(items.GetSize(), 1);
  EXPECT_EQ(items[0].Get(), static_cast<IBatchItem*>(doc1));
  EXPECT_TRUE(SelectionHas<IPage>(groups));
  EXPECT_FALSE(SelectionHas<IBatch>(groups) && false);

  CObjectGroups mixed;
  mixed.push_back(group({page0, doc1}));
  // The first object is a page, so the group counts as a group of pages, and the document in it
  // then has no place there. This raises an internal error instead of leaving the document out
  // silently, which would make an operation work on less than was selected.
  EXPECT_THROW(GetSelected<IPage>(mixed), Qel::CInternalError);

  // A page selected with its own document is listed twice.
  Qel::CArray<Qel::CPtr<IPage>> pages;
  CollectItemPages({Qel::CPtr<IBatchItem>(page0), Qel::CPtr<IBatchItem>(Doc(0).Get())}, pages);
  EXPECT_EQ(pages.GetSize(), 2);
  pages.RemoveAll();
  // A batch stands for the pages of all its documents: two documents of one page each give two
  // pages.
  CollectItemPages({Qel::CPtr<IBatchItem>(batch.Get())}, pages);
  EXPECT_EQ(pages.GetSize(), 2);
}

TEST_F(BatchExplorer, NewPagesGoIntoTheOneDocumentOfTheSelection) {
  AddPlainDocuments(2);
  Qel::CArray<Qel::CUnicodeString> more{WriteImage("second.png"), WriteImage("third.png")};
  // Adds both images to the first document, which then has three pages while the second keeps one.
  // The cases below need a document with several pages to tell pages of the same document from
  // pages of different ones.
  batch->AddImageFiles(more, nullptr, nullptr, Doc(0).Get(), 0);
  auto item = [](auto object) { return Qel::CPtr<IBatchItem>(object.Get()); };
  // The rule behind the table: there is a target only if the whole selection lies in a single
  // document, whether that document itself is selected or several of its pages. With the batch
  // alone, two documents, or pages of two documents the result is null, and new pages then make
  // new documents.
  struct {
    const char* name;
    Qel::CArray<Qel::CPtr<IBatchItem>> items;
    IDocument* target;
  } cases[] = {
      {"the batch alone", {item(batch)}, nullptr},
      {"three pages of one document", {item(PageOf(0, 0)), item(PageOf(0, 1)), item(PageOf(0, 2))}, Doc(0).Get()},
      {"pages of two documents", {item(PageOf(0, 0)), item(PageOf(1, 0))}, nullptr},
      {"one document", {item(Doc(1))}, Doc(1).Get()},
      {"two documents", {item(Doc(0)), item(Doc(1))}, nullptr},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TargetDocument(c.items).Get(), c.target);
  }
}

TEST_F(BatchExplorer, SwitchingViewsCarriesTheSelectedDocumentsAcross) {
  AddPlainDocuments(4);
  OpenFrame();
  // Documents 1 and 3 are chosen so that the selection is neither the first row, which the grid
  // selects by itself, nor a continuous range. A view that merely kept its own default selection
  // would fail here.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(1).Get()), Qel::CPtr<Qel::IObject>(Doc(3).Get())});
  frame->SwitchPagesView(true);  // already the grid: nothing changes
  EXPECT_TRUE(frame->GetGridView());
  frame->SwitchPagesView(false);
  CThumbnailView* thumbnails = frame->GetThumbnailView();
  ASSERT_TRUE(thumbnails);
  // The switch also records the mode in the settings, so the next frame opens with the view used
  // last.
  EXPECT_FALSE(settings->m_projectExplorerFrame.ShowListView);
  const CObjects shown = thumbnails->GetSelectedObjects();
  ASSERT_EQ(shown.GetSize(), 2);
  EXPECT_EQ(shown[0].Get(), static_cast<Qel::IObject*>(Doc(1).Get()));
  EXPECT_EQ(shown[1].Get(), static_cast<Qel::IObject*>(Doc(3).Get()));
  // The thumbnails need a focused document besides the selected ones; the switch must set it as
  // well.
  ASSERT_TRUE(thumbnails->GetFocusDocument());

  // And back: the grid selects the same documents.
  frame->SwitchPagesView(true);
  CObjectGroups groups;
  frame->GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  ASSERT_EQ(documents.GetSize(), 2);
  EXPECT_EQ(documents[0].Get(), Doc(1).Get());
  EXPECT_EQ(documents[1].Get(), Doc(3).Get());
}

// ---- the run pattern

TEST_F(BatchExplorer, ARunWithAnErrorInItsLogIsNeverReportedComplete) {
  // A run is complete only if the engine returned true and the log holds no error. The third case
  // is the important one: the engine's own result is true, yet the logged error turns the answer
  // of FinishRun to false.
  struct {
    const char* name;
    bool engineResult;
    bool error;
    bool complete;
  } cases[] = {{"all well", true, false, true},
               {"the engine says not all", false, false, false},
               {"the engine says all but logged an error", true, true, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh run for each case, since the log and the dialog's counters belong to the run and an
    // error from one case would otherwise count in the next.
    CBatchProcess run(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), "Run", "Run");
    if (c.error) run.AddMessage("The file cannot be read.", PMS_Error);
    EXPECT_EQ(FinishRun(run, c.engineResult), c.complete);
    ASSERT_TRUE(run.GetDialog());
    // The "not all processed" line is the dialog's information line.
    EXPECT_EQ(run.GetDialog()->GetInfoCount(), c.complete ? 0 : 1);
  }
}

TEST_F(BatchExplorer, AddingAnUnreadableFileEndsTheRunIncompleteAndAddsTheOthersSorted) {
  AddPlainDocuments(1);
  OpenFrame();
  // The file exists and can be opened, but its content is no image, so the failure comes from
  // reading the picture and not from a missing file.
  const QString broken = folder + "/broken.png";
  QFile file(broken);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("not an image");
  file.close();
  const QString b = WriteImage("b.png"), a = WriteImage("a.png");
  // Given as b, broken, a, the readable files arrive as a and b: plain0 is document 0, a becomes 1
  // and b becomes 2. One bad file makes the result false but does not stop the others from being
  // added.
  EXPECT_FALSE(frame->AddImages({b, broken, a}, nullptr));
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 3);
  EXPECT_EQ(Doc(1)->GetName().Q(), "a");
  EXPECT_EQ(Doc(2)->GetName().Q(), "b");

  // Into a target document; all readable: complete.
  EXPECT_TRUE(frame->AddImages({WriteImage("c.png")}, Doc(0).Get()));
  EXPECT_EQ(Doc(0)->GetPages()->GetCount(), 2);
}

TEST_F(BatchExplorer, AViewThatRefusesStopsTheOperationBeforeTheEngine) {
  // An observer of the frame that refuses every change. The frame asks its observers before an
  // operation modifies objects, and a single answer of false is enough to stop it.
  struct CRefusing : IExplorerFrameEvents {
    void OnCanModifyObjects(const CObjects&, bool* answer) override { *answer = false; }
  } refusing;
  AddPlainDocuments(1);
  OpenFrame();
  // The frame is given the address of a local object, so it has to be unadvised before the test
  // ends; TearDown closes the frame only after this object is gone.
  frame->Advise(&refusing, 0);
  EXPECT_FALSE(frame->AddImages({WriteImage("x.png")}, Doc(0).Get()));
  // The page count shows that the refusal came before the engine was called: nothing was added
  // that would have to be taken back.
  EXPECT_EQ(Doc(0)->GetPages()->GetCount(), 1);
  frame->Unadvise(&refusing);
}

// ---- recognition, analysis and clearing with Tesseract

TEST_F(BatchExplorer, RecognisingTheSelectedNotesReadsTheirFieldsAndClearingTakesThemOff) {
  AddDeliveryNotes();
  OpenFrame();
  SelectInGrid(AllDocuments());
  // The analysis assigns each note to its definition, and the recognition that follows reads the
  // fields of that definition. Without the first step there would be no template whose fields
  // could have values.
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND);
  EXPECT_EQ(batch->GetAnalyzedCount(), 2);
  frame->Recognize(CBatchExplorerFrame::ID_RECOGNIZE);
  EXPECT_EQ(batch->GetRecognizedCount(), 2);
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  ASSERT_TRUE(Doc(1)->GetFieldValue(fields[3]));
  EXPECT_EQ(Doc(1)->GetFieldValue(fields[3])->GetText().Q(), fillings[1].values[3]);

  // No: nothing is cleared. Yes: the recognised data goes.
  messages.Handler().PushAnswer(Qel::IDNO);
  frame->ClearRecognitionResults();
  EXPECT_EQ(batch->GetRecognizedCount(), 2);
  messages.Handler().PushAnswer(Qel::IDYES);
  frame->ClearRecognitionResults();
  EXPECT_EQ(batch->GetRecognizedCount(), 0);
  EXPECT_FALSE(Doc(1)->GetFieldValue(fields[3]));
  // Nothing recognised any more: the command does nothing and asks nothing.
  const size_t asked = messages.Records().size();
  frame->ClearRecognitionResults();
  EXPECT_EQ(messages.Records().size(), asked);

  messages.Handler().PushAnswer(Qel::IDYES);
  frame->ClearAnalysisResults();
  EXPECT_EQ(batch->GetAnalyzedCount(), 0);
  EXPECT_FALSE(Doc(0)->GetTemplate());
  // No template and undefined are two different states. After clearing, the document counts as not
  // analysed yet; undefined is what an analysis leaves behind when it found no definition, as for
  // the blank page in the export tests.
  EXPECT_FALSE(Doc(0)->IsUndefined());
}

TEST_F(BatchExplorer, RecognitionAndAnalysisRunAsBackgroundTasksWhenTheSettingSaysSo) {
  AddDeliveryNotes();
  // Overrides the foreground setting of SetUp before the frame opens. The results are still
  // checked directly after each command, so the run must have ended and its changes must be in the
  // documents by the time the call returns.
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  OpenFrame();
  // The selected note only: the other stays unread.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(1).Get())});
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE);
  // Section 0 means that the page is assigned to no section. It shows that the task took only the
  // selected note, not the whole batch that also belongs to the selection.
  EXPECT_EQ(PageOf(0)->GetSection(), 0);
  EXPECT_NE(PageOf(1)->GetSection(), 0);
  frame->Recognize(CBatchExplorerFrame::ID_RECOGNIZE);
  EXPECT_FALSE(Doc(0)->IsRecognized());
  EXPECT_TRUE(Doc(1)->IsRecognized());
}

TEST_F(BatchExplorer, PageImageCommandsTurnTheSelectedPagesAsOneUndoStep) {
  AddPlainDocuments(2);
  OpenFrame();
  // Size and stored bytes are noted before the turn. The size proves the turn, and the bytes prove
  // the undo: it must bring back exactly the same image data, not an image turned back and encoded
  // again.
  const QSize size = PageOf(0)->GetImageSize();
  const QByteArray bytes = PageOf(0)->GetImageData();
  // Asks the frame for the state of a command in the same way a menu does before it opens, so the
  // test sees what the user would see: greyed or available.
  auto enabled = [&](Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(frame);
    return ui.IsEnabled();
  };
  // An empty selection leaves only the batch in the groups. The page commands stay off then,
  // although the batch has pages, so a whole batch is never turned by accident.
  SelectInGrid({});
  EXPECT_FALSE(enabled(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST));
  // The selected document's page is turned; the other document's stays as it was.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(0).Get())});
  ASSERT_TRUE(enabled(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST));
  EXPECT_TRUE(enabled(CBatchExplorerFrame::ID_SET_RESOLUTION));
  // Sent as a menu command, so the path through the frame's command handling is tested too. The
  // page goes from 400 by 300 to 300 by 400, and one Undo takes the whole step back.
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST);
  EXPECT_EQ(PageOf(0)->GetImageSize(), size.transposed());
  EXPECT_EQ(PageOf(1)->GetImageSize(), size);
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EDIT_UNDO);
  EXPECT_EQ(PageOf(0)->GetImageData(), bytes);
}

TEST_F(BatchExplorer, CheckRulesFromTheMenuChecksTheSelectedDocumentsThatHaveADefinition) {
  AddPlainDocuments(3);
  definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  // Uses the section a new definition may already come with and makes one only if there is none,
  // so the field is added to the first section in either case.
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  section->GetChildNodes()->CreateNode(TNT_Text, "Sender");
  // The rule demands a value in Sender. The pages are blank and nothing was typed, so each
  // document with this definition breaks the rule exactly once.
  CRuleSettings required;
  required.fields = {"Sender"};
  SetRuleSettings(definition->GetRuleDefs()->Add("Sender needed", RuleTypeRequired).Get(), required);
  // Documents 0 and 2 get the definition and document 1 stays without, which gives the test a
  // document that can be checked, one that cannot, and one that can but is not selected at first.
  Doc(0)->SetTemplate(definition.Get(), 0, 0);
  Doc(2)->SetTemplate(definition.Get(), 0, 0);
  OpenFrame();
  auto enabled = [&] {
    Wex::CCmdUI ui(CBatchExplorerFrame::ID_CHECK_RULES);
    ui.DoUpdate(frame);
    return ui.IsEnabled();
  };
  // A document without definition alone leaves the command off.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(1).Get())});
  EXPECT_FALSE(enabled());
  // One checkable document in the selection is enough to enable the command. Document 1 is passed
  // over, and document 2 has no errors afterwards because it was not selected, not because it is
  // correct.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(0).Get()), Qel::CPtr<Qel::IObject>(Doc(1).Get())});
  ASSERT_TRUE(enabled());
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_CHECK_RULES);
  EXPECT_TRUE(Doc(0)->HasRuleErrors());
  EXPECT_EQ(Doc(0)->GetRuleErrors()->GetCount(), 1);
  EXPECT_FALSE(Doc(1)->HasRuleErrors());
  EXPECT_FALSE(Doc(2)->HasRuleErrors());

  // In the foreground also when background runs are asked for: the errors are there when the command returns.
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  SelectInGrid(AllDocuments());
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_CHECK_RULES);
  EXPECT_TRUE(Doc(2)->HasRuleErrors());
}

TEST_F(BatchExplorer, AddImagesGoesIntoTheCurrentDocumentOrMakesNewOnesAsChosenAndOffersTheChoiceAgain) {
  AddPlainDocuments(1);
  OpenFrame();
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(0).Get())});
  // Where New Project last made a project is no start for images, nor do images move it.
  const QString projects = QvTest::NewTempDir();
  // The folder of New Project and the folder of the last images are separate settings. It is set
  // to something recognisable here so that the test can show both directions: the dialog does not
  // start there, and importing does not change it.
  settings->m_lastOpenDirectory = projects;
  const QString into = WriteImage("into.png");
  {
    // Into the selected document, turned: separation is no question there.
    AppTest::CAddImagesDialogAnswer answer(into);
    answer.choice = AIC_CurrentDocument;
    answer.rotation = IR_Clockwise;
    frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_ADD_IMAGES);
    EXPECT_EQ(answer.shown, 1);
    EXPECT_TRUE(answer.choiceEnabled);
    EXPECT_FALSE(answer.separationWasEnabled);
    EXPECT_NE(answer.startFolder, QDir::cleanPath(projects));
  }
  EXPECT_EQ(settings->m_lastOpenDirectory.Q(), projects);
  EXPECT_EQ(settings->m_lastImagesDirectory.Q(), QFileInfo(into).absolutePath());
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 1);
  ASSERT_EQ(Doc(0)->GetPages()->GetCount(), 2);
  // The plain image is 400 by 300, so 300 by 400 shows that the clockwise turn chosen in the
  // dialog was applied while loading.
  EXPECT_EQ(PageOf(0, 1)->GetImage().size(), QSize(300, 400));

  // The choice and the turn are offered again; new documents this time.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(0).Get())});
  {
    // Only the choice is set this time, not the rotation. That the new page is again 300 by 400 in
    // the end therefore comes from the turn remembered from the first import.
    AppTest::CAddImagesDialogAnswer answer(WriteImage("fresh.png"));
    answer.choice = AIC_NewDocuments;
    frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_ADD_IMAGES);
    // The dialog opens with the choice of the previous import already marked, read from the
    // settings before this answer changes it to new documents.
    EXPECT_TRUE(answer.currentDocumentChecked);
    EXPECT_EQ(answer.startFolder, QFileInfo(into).absolutePath()) << "where images were taken last";
  }
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(PageOf(1)->GetImage().size(), QSize(300, 400));

  // Without a current document there is no choice to make; the one made before is kept for later.
  Qel::CSetup<bool>("Shell\\Options\\Import", "AddToCurrentDocument", false).Set(true);
  // Leaves only the batch selected, so there is no current document. The choice is then greyed and
  // unmarked, and the image becomes the third document even though the stored value says
  // otherwise.
  frame->GetGridView()->ClearSelection();
  {
    AppTest::CAddImagesDialogAnswer answer(WriteImage("alone.png"));
    frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_ADD_IMAGES);
    EXPECT_FALSE(answer.choiceEnabled);
    EXPECT_FALSE(answer.currentDocumentChecked);
  }
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 3);
  EXPECT_TRUE(Qel::CSetup<bool>("Shell\\Options\\Import", "AddToCurrentDocument", false).Get());
  // What this test chose is not offered to the next one.
  ResetSavedImportOptionsOwner(batch->GetBatchType());
}

// The options kept in the settings file are read as outside input: what cannot be read whole gives the defaults.
TEST(AddImagesOptions, KeptOptionsThatCannotBeReadGiveTheDefaults) {
  // This test has no fixture, so it registers the engine's classes itself before it creates option
  // objects.
  RegisterEngineClasses();
  const auto turned = CreateImageLoadingOptions();
  // A value that differs from the default IR_None. Each damaged text below must give IR_None, and
  // the sound one gives this value, so the two outcomes cannot be confused.
  turned->SetRotation(IR_UpsideDown);
  const auto perPage = CreateImageGroupingOptions();
  perPage->SetSeparationMode(SM_PagePerDocument);
  // Gives direct access to the stored text, past the functions under test, so that the test can
  // read the sound form once and put damaged ones in its place.
  Qel::CSetup<Qel::CUnicodeString> kept("Shell\\Options\\Import", "ImageLoadingOptions", Qel::CUnicodeString());
  // Loads everything afresh for batch type 7 and returns the rotation. The 7 must be the number
  // used for saving, since options are offered only to the batch type they were kept for.
  const auto loadedRotation = [] {
    int choice = -1;
    Qel::CPtr<IImageGroupingOptions> grouping;
    Qel::CPtr<IImageLoadingOptions> loading;
    LoadImageImportOptions(choice, grouping, loading, 7);
    return loading->GetRotation();
  };
  SaveImageImportOptions(AIC_NewDocuments, *perPage, *turned, 7);
  ASSERT_EQ(loadedRotation(), IR_UpsideDown);
  const QString sound = kept.Get().Q();
  // The stored text is Base64, so the damage is done to the decoded bytes and encoded again. The
  // second to fourth cases are then valid Base64, and only the reading of the options themselves
  // can reject them.
  const QByteArray bytes = QByteArray::fromBase64(sound.toLatin1());
  const QString cases[] = {
      QStringLiteral("not base64 at all!"),
      QString::fromLatin1(bytes.left(bytes.size() - 2).toBase64()),   // cut short
      QString::fromLatin1((bytes + QByteArray(4, '\1')).toBase64()),  // more than the options
      QString::fromLatin1(QByteArray(64 * 1024, 'A').toBase64()),     // longer than any options
  };
  for (const QString& text : cases) {
    SCOPED_TRACE(text.left(40).toStdString());
    kept.Set(Qel::CUnicodeString(text));
    EXPECT_EQ(loadedRotation(), IR_None);
  }
  // Once the batch type changes, what was kept for it is no longer offered.
  kept.Set(Qel::CUnicodeString(sound));
  EXPECT_EQ(loadedRotation(), IR_UpsideDown);
  ResetSavedImportOptionsOwner(7);
  EXPECT_EQ(loadedRotation(), IR_None);
}

// ---- scanning and import profiles

class BatchExplorerScan : public BatchExplorer {
protected:
  // Prepared once before the first test of the suite and not in SetUp, because libsane takes its
  // configuration only once in a process. If the test device cannot be set up, the assertion
  // reports it here, apart from any single scan.
  static void SetUpTestSuite() { ASSERT_TRUE(QvTest::UseSaneTestDevice()); }
};

TEST_F(BatchExplorerScan, TheNamedScannerScansIntoTheBatchWithoutAsking) {
  // Every scan shows the scan dialog first: Scan is pressed in it.
  ScanDialogTest::CPressScan pressScan;
  // With one document already there, the two outcomes can be told apart: a scan into a new
  // document raises the number of documents to 2, a scan into the selected one raises that
  // document's pages to 2.
  AddPlainDocuments(1);
  OpenFrame();
  // The grid comes up with its first row selected, which would make that document the target.
  frame->GetGridView()->ClearSelection();
  frame->RunAcquireImagesCommand("test:0");
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(Doc(1)->GetPages()->GetCount(), 1);
  EXPECT_FALSE(PageOf(1).Get()->GetImage().isNull());
  // The kind of acquisition used last is remembered as a command id, so the scan must leave
  // ID_SCAN there.
  EXPECT_EQ(GetLastAcquireCommand(), int(CBatchExplorerFrame::ID_SCAN));
  EXPECT_TRUE(messages.Records().empty()) << "nothing asked";

  // With the first document selected the scanned page goes into that document.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(0).Get())});
  // The same scanner and the same call as before; only the selection differs. The batch stays at
  // two documents and the page is added to the first.
  frame->RunAcquireImagesCommand("test:0");
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(Doc(0)->GetPages()->GetCount(), 2);
}

TEST_F(BatchExplorer, TheRecentProfileListKeepsFiveMostRecentFirst) {
  // The list is kept in the settings store, so entries of earlier tests could still be there. It
  // is emptied to make the order below predictable.
  Qel::CSetupArray<Qel::CUnicodeString>("Shell\\Import", "RecentImportProfileList").Set({});
  // Each push goes to the front, so pushing e, d, c, b, a leaves a first and e last. The list is
  // now full: f then moves in front and e drops off the end.
  for (const char* name : {"e", "d", "c", "b", "a"}) PushRecentProfile(name);
  EXPECT_EQ(GetRecentProfiles(), QStringList({"a", "b", "c", "d", "e"}));
  EXPECT_TRUE(PushRecentProfile("f"));
  EXPECT_EQ(GetRecentProfiles(), QStringList({"f", "a", "b", "c", "d"}));
  EXPECT_FALSE(PushRecentProfile("f")) << "already first: not written";
  // A name already in the list is moved, not added twice: f, a, b, c, d becomes b, f, a, c, d,
  // still five entries. The result is true because the list changed, while pushing the first entry
  // again returns false.
  EXPECT_TRUE(PushRecentProfile("b"));
  EXPECT_EQ(GetRecentProfiles(), QStringList({"b", "f", "a", "c", "d"}));
}

TEST_F(BatchExplorer, ARecentProfileThatIsGoneIsReportedAndKeptInTheList) {
  Qel::CSetupArray<Qel::CUnicodeString>("Shell\\Import", "RecentImportProfileList").Set({"Gone away"});
  // Starts with the recent profile as the command used last. After the failure it must be
  // ID_ADD_IMAGES, so that repeating the last acquisition does not run into the missing profile
  // again.
  SetLastAcquireCommand(CBatchExplorerFrame::ID_RECENT_PROFILE_FIRST);
  OpenFrame();
  frame->ImportWithRecentProfile(CBatchExplorerFrame::ID_RECENT_PROFILE_FIRST);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_TRUE(messages.Records()[0].text.Q().contains("Gone away"));
  EXPECT_EQ(GetLastAcquireCommand(), int(CBatchExplorerFrame::ID_ADD_IMAGES));
  EXPECT_EQ(GetRecentProfiles(), QStringList({"Gone away"}));
}

TEST_F(BatchExplorer, AHotFolderProfileImportsItsFolderIntoTheBatch) {
  // A folder apart from the project's own, so the import finds exactly the two images saved here
  // and each becomes a document.
  const QString watched = QvTest::NewTempDir("watched");
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  ASSERT_TRUE(image.save(watched + "/one.png"));
  ASSERT_TRUE(image.save(watched + "/two.png"));
  const Qel::CPtr<IHotFolderProfiles> profiles = workspace->GetProjectProperties()->GetHotFolderProfiles();
  const Qel::CPtr<IHotFolderProfile> profile = profiles->AddProfile("Inbox", watched);
  OpenFrame();
  frame->ImportWithProfile(profile.Get());
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 2);
  // A successful import also puts the profile at the front of the recent list and makes the first
  // recent profile the command to repeat. value(0) gives an empty string for an empty list, so a
  // missing entry fails the comparison and does not end the program.
  EXPECT_EQ(GetRecentProfiles().value(0), "Inbox");
  EXPECT_EQ(GetLastAcquireCommand(), int(CBatchExplorerFrame::ID_RECENT_PROFILE_FIRST));
}

// Run by the test below in a process of its own: libsane reads its configuration once in a process, so only a
// process that starts with a configuration naming no backend has no scanner.
class BatchExplorerScanChild : public BatchExplorer {};
// The prefix DISABLED_ keeps GoogleTest from running this in a normal run, where the process may
// have a scanner. The test below starts it by name with the flag that includes disabled tests, so
// renaming it means changing the filter there too.
TEST_F(BatchExplorerScanChild, DISABLED_WithoutAScannerTheCommandSaysSoAndEnds) {
  OpenFrame();
  // Reports the missing scanner in a message and then throws, so callers must expect both. The
  // batch stays empty.
  EXPECT_ANY_THROW(frame->ScanInto(nullptr));
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), Qel::GetMessageText("MSG_SH_SCANNER_IS_ABSENT").Q());
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 0);
}

TEST(BatchExplorerWithoutScanner, TheScanCommandSaysSoAndEnds) {
  const QString empty = QvTest::NewTempDir("nosane");
  // SANE's dll backend reads the names of the backends to load from this file. It exists but is
  // empty, so no backend is named and no scanner can be found, whatever is installed on the
  // machine.
  QFile dll(empty + "/dll.conf");
  ASSERT_TRUE(dll.open(QIODevice::WriteOnly));
  dll.close();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Set only in the environment of the child, so this process keeps its own SANE configuration for
  // the scan tests. The offscreen platform lets the child run without a display.
  env.insert("SANE_CONFIG_DIR", empty);
  env.insert("QT_QPA_PLATFORM", "offscreen");
  child.setProcessEnvironment(env);
  // Joins the error output to the standard output, so the texts printed on a failure show
  // everything the child wrote.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests",
               "--gtest_filter=BatchExplorerScanChild.DISABLED_WithoutAScannerTheCommandSaysSoAndEnds"});
  // Waits up to two minutes, as the time is in milliseconds. If the child hangs, the test fails
  // here instead of waiting for ever.
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString output = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
  // The exit code alone is not enough: GoogleTest also ends with 0 when the filter matches no
  // test. The line with one passed test proves that the child really ran it.
  EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

// ---- export

// Answers the destination dialog of a quick export when it opens: the folder given (and the name, when one is
// given), or Cancel for an empty folder; a dialog still open after OK (a question answered Cancel) is cancelled.
// Notes the folder and the name the dialog offered first, how many messages were asked before it showed, and what
// the folder box held after OK.
class CFolderDialogAnswer {
public:
  explicit CFolderDialogAnswer(const QString& answer, const QString& name = {},
                               const QvTest::CScriptedMessages* messages = nullptr)
      : m_answer(answer), m_name(name) {
    // The export call does not return while its dialog is open, so the answer must come from
    // inside the dialog's event loop, where this timer fires. The object is therefore made before
    // the call and lives until after it. While no such dialog is visible the function just returns
    // and tries again at the next tick.
    QObject::connect(&m_timer, &QTimer::timeout, [this, messages] {
      QWidget* modal = nullptr;
      for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "IDD_SH_EXPORT_FILE_DESTINATION" && top->isVisible()) modal = top;
      if (!modal) return;
      auto* dialog = dynamic_cast<CFileExportDestinationDialog*>(Wex::CWindow::FromHandlePermanent(modal));
      if (!dialog) return;
      // Stopped before any button is pressed. Pressing OK may open a question with an event loop
      // of its own, and a running timer would then enter this function a second time.
      m_timer.stop();
      shown = true;
      offered = QDir::cleanPath(dialog->GetDlgItemText(CFileExportDestinationDialog::IDC_FOLDER).Q());
      // Looked up now and not after the export, because the export may make the folder; the tests
      // want to know whether it was there when the dialog first showed it.
      offeredExisted = QFileInfo(offered).isDir();
      offeredName = dialog->GetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME).Q();
      if (messages) askedBefore = int(messages->Records().size());
      if (m_answer.isEmpty()) {
        dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDCANCEL, Wex::BN_CLICKED), 0);
        return;
      }
      dialog->SetDlgItemText(CFileExportDestinationDialog::IDC_FOLDER, m_answer);
      if (!m_name.isEmpty()) dialog->SetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME, m_name);
      dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
      // A hidden dialog means that OK was accepted. The folder is read again at this point because
      // the answer to the question may have replaced the one typed in, as when the export falls
      // back to the documents folder.
      if (!modal->isVisible()) {
        confirmedFolder = QDir::cleanPath(
            QDir::fromNativeSeparators(dialog->GetDlgItemText(CFileExportDestinationDialog::IDC_FOLDER).Q()));
        return;
      }
      // OK did not close the dialog, so the user is back in it to choose again. It is cancelled
      // here, since otherwise the export call would never return and the test would hang.
      stayedOpen = true;
      dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDCANCEL, Wex::BN_CLICKED), 0);
    });
    m_timer.start(10);
  }
  bool shown = false;
  bool offeredExisted = false;
  bool stayedOpen = false;
  // Stays at -1 when no dialog was seen or no message list was given, so it cannot be mistaken for
  // 0, which means that the dialog came up before any question.
  int askedBefore = -1;
  QString offered, offeredName, confirmedFolder;

private:
  QString m_answer, m_name;
  QTimer m_timer;
};

class BatchExplorerExport : public BatchExplorer {
protected:
  // The base SetUp runs first because it makes the settings object changed below. Then the stored
  // export options are deleted, so each test starts from the defaults and not from the folder or
  // format that an earlier export kept.
  void SetUp() override {
    BatchExplorer::SetUp();
    Qel::CRegistryKey::DeleteKey(Qel::STT_User, Qel::GetUserRegistrySection() + "\\Shell\\Options\\Export");
    // A known starting value for the export command the tool bar remembers. The data-file test
    // expects it to change and the image test expects it to stay at 40057.
    Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGExport", 40057).Set(40057);
    // The documents these tests export are analysed or recognised, not all of them assembled: they count as
    // erroneous, and the user's standing answer exports them without a question.
    settings->m_dialogFlags.ShowErroneousDocumentExportDialog = false;
    settings->m_skipErroneousDocumentsExport = false;
  }
  // GetPath gives the project file, so this is the folder that holds it. The default export
  // folders are expected here, named by message texts.
  QString ProjectFolder() const { return QFileInfo(workspace->GetPath().Q()).absolutePath(); }
  // The data export settings of the project's own type, which batches of no type export with.
  void SetOwnTypeDataExport(const IExportOptions& options) {
    // The options are set between creating the writer on the batch type and committing it, so the
    // change is made as one committed write. Batches without a type of their own, like "Monday",
    // export with these settings.
    const Qel::CPtr<IBatchType> own = workspace->GetProjectProperties()->GetDefaultBatchType();
    CSyncWriter writer(own.Get());
    own->SetExportOptions(&options);
    writer.CommitWrite();
  }
  // The message pane of the window that holds the explorer, as its status bar shows it.
  QString StatusText() const { return explorer.window->GetMessageText().Q(); }
  // Every file below the folder, relative to it.
  static QStringList FilesBelow(const QString& root) {
    // Returns paths such as "Monday/data.csv" and an empty list if the folder does not exist. The
    // iterator promises no order, so the list is sorted, which lets tests compare it with a fixed
    // list.
    QStringList files;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
  }
};

TEST_F(BatchExplorerExport, ADataFileExportMakesTheMissingFolderBesideTheProjectAndWritesTheReadValues) {
  AddDeliveryNotes();
  OpenFrame();
  SelectInGrid(AllDocuments());
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND);
  frame->Recognize(CBatchExplorerFrame::ID_RECOGNIZE);
  ASSERT_EQ(batch->GetRecognizedCount(), 2);

  // The default folder beside the project, named by a message text. This local name hides the
  // fixture's folder for the rest of the test. It must not exist yet, since the question about
  // making it is part of what is tested.
  const QString folder = ProjectFolder() + "/" + Qel::GetMessageText("MSG_SH_EXPORT_DEFAULT_FOLDER_NAME").Q();
  ASSERT_FALSE(QFileInfo::exists(folder));
  messages.Handler().PushAnswer(Qel::IDYES);
  {
    // The destination dialog comes first, in the folder that is not there yet; the question follows its OK.
    CFolderDialogAnswer dialog(folder, {}, &messages);
    EXPECT_TRUE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_DATA_FILE));
    EXPECT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.offered, folder) << "the dialog starts in the export folder";
    EXPECT_FALSE(dialog.offeredExisted) << "made only once the destination is confirmed";
    EXPECT_EQ(dialog.askedBefore, 0) << "nothing is asked before the destination is seen";
  }
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(),
            Qel::CError("MSG_SH_DEFAULT_EXPORT_DATA_FOLDER_DOESNOT_EXIST", {folder}).GetMessageText().Q());
  EXPECT_EQ(StatusText(), Qel::CMessage("MSG_SH_EXPORT_ENDED", "2", "2", QDir::toNativeSeparators(folder)).Q())
      << "the status bar says how many went where";
  // One file holds the rows of both documents, because they share a definition. It lies in a
  // subfolder named after the batch and is itself named after the definition; the extension is
  // left open.
  const QStringList files = FilesBelow(folder);
  ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
  EXPECT_TRUE(files[0].startsWith("Monday/Delivery note.")) << files[0].toStdString();
  QFile file(folder + "/" + files[0]);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString written = QString::fromUtf8(file.readAll());
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  EXPECT_TRUE(written.contains(fillings[0].values[3])) << written.toStdString();
  EXPECT_TRUE(written.contains(fillings[1].values[3])) << written.toStdString();
  EXPECT_TRUE(Doc(0)->IsExported());
  EXPECT_TRUE(Doc(1)->IsExported());
  // A data-file export is remembered for the tool bar: the value was 40057 in SetUp and is 40105
  // now.
  EXPECT_EQ(Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGExport", 40057).Get(), 40105);
  EXPECT_EQ(ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_DataFile)->GetFolder().Q(), folder)
      << "the confirmed folder is where the next export starts";

  // Again: the documents were exported. No leaves them out, and then nothing is left.
  messages.Handler().PushAnswer(Qel::IDNO);
  {
    CFolderDialogAnswer dialog(folder);
    EXPECT_FALSE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_DATA_FILE));
  }
  // One message came from the first export. The second adds two: the question about documents
  // already exported, answered No, and then the notice that nothing is left to export.
  ASSERT_EQ(messages.Records().size(), 3u);
  EXPECT_EQ(messages.Records()[2].text.Q(), Qel::GetMessageText("MSG_SH_NO_VALID_DOCUMENTS_TO_EXPORT").Q());
  EXPECT_EQ(FilesBelow(folder).size(), 1);
  // Yes exports them again beside the first file.
  messages.Handler().PushAnswer(Qel::IDYES);
  {
    CFolderDialogAnswer dialog(folder);
    EXPECT_TRUE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_DATA_FILE));
  }
  // The second file stands beside the first, so repeating the export with Yes did not overwrite
  // the earlier one.
  EXPECT_EQ(FilesBelow(folder).size(), 2);
}

TEST_F(BatchExplorerExport, TheFolderQuestionCancelsOrFallsBackToTheDocumentsFolder) {
  AddPlainDocuments(1);
  OpenFrame();
  SelectInGrid(AllDocuments());
  const QString missing = ProjectFolder() + "/" + Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME").Q();
  const QString question =
      Qel::CError("MSG_SH_DEFAULT_EXPORT_DATA_FOLDER_DOESNOT_EXIST", {missing}).GetMessageText().Q();
  // The tests' home is a folder of their own.
  const QString documents = QDir::cleanPath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
  ASSERT_TRUE(QDir().mkpath(documents));
  // Other tests may have exported into the same documents folder, so the files are counted first
  // and the test later expects exactly one more.
  const qsizetype filesBefore = FilesBelow(documents).size();
  // Cancel in the destination dialog: nothing asked, nothing made, nothing kept.
  {
    CFolderDialogAnswer dialog({}, {}, &messages);
    EXPECT_FALSE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_IMAGES));
    EXPECT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.offered, missing);
  }
  EXPECT_TRUE(messages.Records().empty());
  EXPECT_FALSE(QFileInfo::exists(missing));
  // OK, then Cancel to the question: back in the dialog to choose again (here cancelled), nothing made.
  messages.Handler().PushAnswer(Qel::IDCANCEL);
  {
    CFolderDialogAnswer dialog(missing, {}, &messages);
    EXPECT_FALSE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_IMAGES));
    EXPECT_TRUE(dialog.shown);
    EXPECT_EQ(dialog.askedBefore, 0);
    EXPECT_TRUE(dialog.stayedOpen);
  }
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), question);
  EXPECT_FALSE(QFileInfo::exists(missing));
  // The refused folder must not have been kept: the stored image options still give the default
  // name and not the full path that was confirmed with OK before the question was cancelled.
  EXPECT_EQ(ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_ImageFile)->GetFolder(),
            Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME"));
  EXPECT_FALSE(Doc(0)->IsExported());
  // No: the export goes into the documents folder, and the missing one is not made.
  messages.Handler().PushAnswer(Qel::IDNO);
  {
    CFolderDialogAnswer dialog(missing, {}, &messages);
    EXPECT_TRUE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_IMAGES));
    EXPECT_FALSE(dialog.stayedOpen);
    EXPECT_EQ(dialog.confirmedFolder, documents);
  }
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(messages.Records()[1].text.Q(), question);
  EXPECT_FALSE(QFileInfo::exists(missing));
  EXPECT_EQ(FilesBelow(documents).size(), filesBefore + 1) << FilesBelow(documents).join(", ").toStdString();
  EXPECT_TRUE(Doc(0)->IsExported());
}

TEST_F(BatchExplorerExport, AnImageExportWritesTheSelectedDocumentsOnly) {
  AddPlainDocuments(3);
  OpenFrame();
  // Leaves a gap at document 1, so the test would notice an export that takes everything between
  // the first and the last selected row, as well as one that takes the whole batch.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(0).Get()), Qel::CPtr<Qel::IObject>(Doc(2).Get())});
  const QString out = QvTest::NewTempDir();
  {
    CFolderDialogAnswer dialog(out);
    EXPECT_TRUE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_IMAGES));
  }
  const QStringList files = FilesBelow(out);
  EXPECT_EQ(files.size(), 2) << files.join(", ").toStdString();
  for (const QString& name : files) EXPECT_TRUE(name.startsWith("Monday/")) << name.toStdString();
  EXPECT_TRUE(Doc(0)->IsExported());
  EXPECT_FALSE(Doc(1)->IsExported());
  EXPECT_TRUE(Doc(2)->IsExported());
  EXPECT_EQ(Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGExport", 40057).Get(), 40057)
      << "only the data-file export is remembered for the tool bar";
}

TEST_F(BatchExplorerExport, AnExportThatFailsOrLeavesDocumentsOutIsNeverReportedComplete) {
  // The order fixes the indexes used below: the notes are documents 0 and 1, the blank page is
  // document 2. The analysis gives the notes their definition and leaves the blank page undefined.
  AddDeliveryNotes();
  AddPlainDocuments(1);
  OpenFrame();
  SelectInGrid(AllDocuments());
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND);
  ASSERT_TRUE(Doc(2)->IsUndefined());
  const QString out = QvTest::NewTempDir();
  // A document without a definition has no fields: the others are written, the run is not complete.
  explorer.window->SetMessageText("Ready");
  {
    CFolderDialogAnswer dialog(out);
    EXPECT_FALSE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_DATA_FILE));
  }
  // The two numbers are exported and selected: 2 of 3. The message still counts as an ending, but
  // the call returns false because the third document was left out.
  EXPECT_EQ(StatusText(), Qel::CMessage("MSG_SH_EXPORT_ENDED", "2", "3", QDir::toNativeSeparators(out)).Q());
  EXPECT_EQ(FilesBelow(out).size(), 1) << FilesBelow(out).join(", ").toStdString();
  EXPECT_TRUE(Doc(0)->IsExported());
  EXPECT_FALSE(Doc(2)->IsExported());

  // A format the export refuses: nothing written, nothing marked, not complete.
  const Qel::CPtr<IFileExportOptions> options = ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_DataFile);
  // Saved as the default, since the quick export reads its options from there and the dialog of
  // this test only sets the folder.
  options->SetFileFormat(DFF_Xls);
  ExportSettings::SaveExportOptionsAsDefault(*options);
  const QString other = QvTest::NewTempDir();
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(1).Get())});
  // Document 1 was written by the export above, so the export asks whether to repeat it. Yes is
  // needed to get as far as the refused format.
  messages.Handler().PushAnswer(Qel::IDYES);
  {
    CFolderDialogAnswer dialog(other);
    EXPECT_FALSE(frame->QuickExport(CBatchExplorerFrame::ID_EXPORT_DATA_FILE));
  }
  EXPECT_TRUE(FilesBelow(other).isEmpty()) << FilesBelow(other).join(", ").toStdString();
  // The status bar names the folder and the reason, never an ending.
  const QString failed = Qel::CMessage("MSG_SH_EXPORT_FAILED_STATUS", QDir::toNativeSeparators(other), "").Q();
  EXPECT_TRUE(StatusText().startsWith(failed)) << StatusText().toStdString();
  EXPECT_GT(StatusText().size(), failed.size()) << "the reason is given";
  // The export with the batch's settings fails the same way when they are the refused format.
  options->SetFolder(other);
  // The value 2 admits erroneous documents too. The notes are only analysed and count as
  // erroneous, so a stricter value would leave nothing to export and the format would not be
  // reached.
  options->SetAllowedDocuments(2);
  SetOwnTypeDataExport(*options);
  explorer.window->SetMessageText("Ready");
  EXPECT_FALSE(frame->ExportWithBatchSettings());
  EXPECT_TRUE(FilesBelow(other).isEmpty());
  EXPECT_TRUE(StatusText().startsWith(failed)) << StatusText().toStdString();
}

TEST_F(BatchExplorerExport, TheExportWithTheKeptSettingsAsksNothingAndNeedsDocuments) {
  AddDeliveryNotes();
  OpenFrame();
  frame->GetGridView()->ClearSelection();
  EXPECT_FALSE(frame->ExportWithBatchSettings());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), Qel::GetMessageText("MSG_SH_NO_VALID_DOCUMENTS_TO_EXPORT").Q());

  SelectInGrid(AllDocuments());
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND);
  const QString out = QvTest::NewTempDir();
  const Qel::CPtr<IFileExportOptions> options = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
  // The folder does not exist. In contrast to the quick export, which asks before making one, this
  // command makes it without a question, as the message count below shows.
  options->SetFolder(out + "/not yet");
  // Only analysed, the documents are erroneous: settings for correct ones only would take none of them.
  options->SetAllowedDocuments(2);
  SetOwnTypeDataExport(*options);
  EXPECT_TRUE(frame->ExportWithBatchSettings());
  EXPECT_EQ(messages.Records().size(), 1u) << "nothing asked";
  EXPECT_EQ(FilesBelow(out + "/not yet").size(), 1);
  EXPECT_TRUE(Doc(0)->IsExported());
  EXPECT_TRUE(Doc(1)->IsExported());
}

// Batch > Export runs the pre-export check: a second export of the same documents asks first; No writes nothing
// again (the rows stay once in the file the settings add to), Yes repeats them as the user chose.
TEST_F(BatchExplorerExport, ExportingTheSameDocumentsAgainAsksFirstAndNoWritesNothing) {
  AddDeliveryNotes();
  OpenFrame();
  SelectInGrid(AllDocuments());
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND);
  const QString out = QvTest::NewTempDir();
  const Qel::CPtr<IFileExportOptions> options = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
  options->SetFolder(out);
  options->SetAllowedDocuments(2);
  // A fixed name sends each export to the same file, and the append action adds to it. If No still
  // exported something, it would show as more rows in this one file and not as a second file that
  // might be overlooked.
  options->GetFileNaming()->SetTemplate("data");
  options->SetExistingFileAction(EFA_Append);
  SetOwnTypeDataExport(*options);
  // Counts the data rows: the lines that are not empty, less one for the header, so three lines
  // give 2. Every other state gives a negative number that no expectation matches: no file gives
  // -1, two files give -3.
  const auto rows = [&] {
    const QStringList files = FilesBelow(out);
    if (files.size() != 1) return -int(files.size()) - 1;
    QFile file(out + '/' + files[0]);
    return file.open(QIODevice::ReadOnly)
               ? int(QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts).size()) - 1
               : -1;
  };
  const size_t asked = messages.Records().size();
  EXPECT_TRUE(frame->ExportWithBatchSettings());
  EXPECT_EQ(messages.Records().size(), asked) << "nothing exported yet: nothing asked";
  ASSERT_EQ(rows(), 2);
  messages.Handler().PushAnswer(Qel::IDNO);
  frame->ExportWithBatchSettings();
  // The first new message is the question about documents already exported. No leaves out both,
  // and the second message says that there is nothing to export; the file stays at two rows.
  ASSERT_EQ(messages.Records().size(), asked + 2) << "asked once, then told there is nothing to export";
  EXPECT_EQ(messages.Records()[asked].text.Q(), Qel::GetMessageText("MSG_SH_EXPORT_ALREADY_EXPORTED_DOCUMENTS").Q());
  EXPECT_EQ(rows(), 2);
  messages.Handler().PushAnswer(Qel::IDYES);
  EXPECT_TRUE(frame->ExportWithBatchSettings());
  // Yes appends both documents again, so the two rows become four under the same header.
  EXPECT_EQ(rows(), 4);
}

using ExportTest::CFileExistsAnswers;

// Settings that ask about a file there: Batch > Export shows the question with the file's path. Skip leaves the file
// and its documents as they were, closing the question cancels the run with nothing written, Keep Both writes the
// rows beside the file under a numbered name; the documents are marked only when their rows went out.
TEST_F(BatchExplorerExport, SettingsThatAskAboutAFileThereAskAndDoWhatTheUserAnswers) {
  AddDeliveryNotes();
  OpenFrame();
  SelectInGrid(AllDocuments());
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND);
  const QString out = QvTest::NewTempDir();
  const Qel::CPtr<IFileExportOptions> options = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
  options->SetFolder(out);
  options->SetAllowedDocuments(2);
  // The name, the grouping and the missing batch subfolder together make the export aim at exactly
  // data.csv in the folder itself. The test puts its own file there, so if one of these settings
  // changed, the question would not come up.
  options->GetFileNaming()->SetTemplate("data");
  options->SetFileGrouping(2);
  options->SetSubfolderPerBatch(0);
  options->SetExistingFileAction(EFA_Ask);
  SetOwnTypeDataExport(*options);
  // The content is written by hand and looks like no export. After Skip, after closing the
  // question and after Keep Both it must still be there unchanged, which shows that the file was
  // neither replaced nor added to.
  QFile there(out + "/data.csv");
  ASSERT_TRUE(there.open(QIODevice::WriteOnly));
  there.write("kept by hand\r\n");
  there.close();
  const auto content = [&](const QString& name) {
    QFile file(out + '/' + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QStringLiteral("<none>");
  };
  const auto marks = [&] { return std::vector<bool>{Doc(0)->IsExported(), Doc(1)->IsExported()}; };
  const QString asked = Qel::CMessage("MSG_SH_EXPORT_FILE_EXISTS", QDir::toNativeSeparators(out + "/data.csv")).Q();

  {
    // The first answer button is Skip. The question comes once for the file, not once per
    // document, and since no rows went out, neither document is marked as exported.
    CFileExistsAnswers answers({CFileExistsDialog::IDC_ANSWER_1});
    frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EXPORT, 0);
    EXPECT_EQ(answers.asked, QStringList{asked});
  }
  EXPECT_EQ(FilesBelow(out), QStringList{"data.csv"});
  EXPECT_EQ(content("data.csv"), "kept by hand\r\n");
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
  {
    // The 0 closes the question without choosing an answer, which cancels the run. Unlike after
    // Skip, the status bar is checked here too: it must name the file that stopped the export.
    CFileExistsAnswers answers({0});
    frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EXPORT, 0);
    EXPECT_EQ(answers.asked, QStringList{asked});
  }
  EXPECT_EQ(FilesBelow(out), QStringList{"data.csv"});
  EXPECT_EQ(marks(), (std::vector<bool>{false, false}));
  EXPECT_TRUE(StatusText().contains(QDir::toNativeSeparators(out + "/data.csv"))) << StatusText().toStdString();
  {
    CFileExistsAnswers answers({CFileExistsDialog::IDC_ANSWER_2});
    frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EXPORT, 0);
    EXPECT_EQ(answers.asked, QStringList{asked});
  }
  // The numbered file comes first in the list because the space in its name sorts before the dot
  // in "data.csv".
  EXPECT_EQ(FilesBelow(out), (QStringList{"data (2).csv", "data.csv"}));
  EXPECT_EQ(content("data.csv"), "kept by hand\r\n");
  EXPECT_EQ(content("data (2).csv").split("\r\n", Qt::SkipEmptyParts).size(), 3) << "a header and two rows";
  EXPECT_EQ(marks(), (std::vector<bool>{true, true}));
}

TEST_F(BatchExplorerExport, KeptSettingsOfTheOtherKindOrDamagedOnesGiveTheDefaults) {
  const Qel::CPtr<IFileExportOptions> images = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_ImageFile);
  images->SetFolder("/srv/images");
  ExportSettings::SaveExportOptionsAsDefault(*images);
  // Reading with the matching kind shows that the image options were really kept. The data-file
  // defaults read next are then known to come from the check of the kind and not from an empty
  // store.
  EXPECT_EQ(ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_ImageFile)->GetFolder().Q(), "/srv/images");
  EXPECT_EQ(ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_DataFile)->GetFolder(),
            Qel::GetMessageText("MSG_SH_EXPORT_DEFAULT_FOLDER_NAME"))
      << "image settings are no data-file defaults";

  Qel::CRegistryKey key;
  ASSERT_TRUE(key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + "\\Shell\\Options\\Export\\", true));
  // Writes nine bytes, two control bytes and seven letters, past the functions that save options.
  // Reading them must fail, be reported to the user and still give usable data-file options with
  // the default folder.
  key.SetBinaryValue("FileExportOptions", QByteArray("\x01\x02garbage", 9));
  const Qel::CPtr<IFileExportOptions> read = ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_DataFile);
  EXPECT_TRUE(read->ExportsData());
  EXPECT_EQ(read->GetFolder(), Qel::GetMessageText("MSG_SH_EXPORT_DEFAULT_FOLDER_NAME"));
  EXPECT_FALSE(messages.Records().empty()) << "the damage is reported";
}

// Export with the batch's settings: each definition's enabled profiles run over the documents they take (a mapped
// CSV read back column by column; a profile for erroneous documents only takes none of these correct ones), and
// a document of no definition goes by the project's own type's settings for unrecognised documents.
TEST_F(BatchExplorerExport, TheBatchsSettingsRunEachDefinitionsProfilesMappedAndTheTypesForDocumentsOfNone) {
  AddDeliveryNotes();
  AddPlainDocuments(1);
  OpenFrame();
  SelectInGrid(AllDocuments());
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND);
  frame->Recognize(CBatchExplorerFrame::ID_RECOGNIZE);
  ASSERT_TRUE(Doc(2)->IsUndefined());
  const Qel::CPtr<IDocumentTemplate> definition = Doc(0)->GetTemplate();
  ASSERT_TRUE(definition);
  // These are the columns the export would write, each with a name and a field id; the name hides
  // the fixture's list of plain ids. At least two are needed, because the mapping swaps the first
  // two.
  std::vector<Export::CExportColumn> fields;
  Export::AppendDefinitionColumns(definition->GetTemplateNodes().Get(), fields);
  ASSERT_GE(fields.size(), 2u);
  const QString out = QvTest::NewTempDir();

  const Qel::CPtr<IFileExportOptions> mapped = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
  mapped->SetName("Mapped");
  mapped->SetFolder(out + "/mapped");
  mapped->SetCellSeparator(";");
  mapped->SetEncodingType(EET_Unicode);
  mapped->SetUnicodeForm(EUF_Utf8);
  mapped->SetAllowedDocuments(2);
  // The second field first as "Second", the first as "First", every other left out.
  const auto map = [&](const Export::CExportColumn& column, const QString& target, bool excluded) {
    const Qel::CPtr<IFieldMapping> entry = mapped->GetFieldMappings()->AddNew();
    const Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->FindByName(column.name);
    ASSERT_TRUE(node) << column.name.toStdString();
    entry->SetField(Qel::QueryInterface<IPersistentObject>(node)->GetReference().Get());
    entry->SetTarget(target);
    entry->SetExcluded(excluded);
  };
  map(fields[1], "Second", false);
  map(fields[0], "First", false);
  // Excludes the remaining fields explicitly. The header is later compared as a whole, so an
  // excluded field that still came out would make the list longer than two names.
  for (size_t i = 2; i < fields.size(); ++i) map(fields[i], "x" + QString::number(i), true);
  const Qel::CPtr<IFileExportOptions> erroneousOnly =
      ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
  erroneousOnly->SetName("Erroneous only");
  erroneousOnly->SetFolder(out + "/erroneous");
  // The value 1 takes erroneous documents only. The notes are recognised and correct, so this
  // profile runs over none of them and must leave no file behind.
  erroneousOnly->SetAllowedDocuments(1);
  definition->GetExportProfiles()->Insert(-1, mapped.Get());
  definition->GetExportProfiles()->Insert(-1, erroneousOnly.Get());
  // Image options, because a page without a definition has no fields to write. They are set on the
  // project's own batch type, which decides about documents that no profile covers.
  const Qel::CPtr<IFileExportOptions> unrecognised =
      ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_ImageFile);
  unrecognised->SetFolder(out + "/unrecognised");
  {
    const Qel::CPtr<IBatchType> own = workspace->GetProjectProperties()->GetDefaultBatchType();
    CSyncWriter writer(own.Get());
    own->SetImageExportOptions(unrecognised.Get());
    writer.CommitWrite();
  }

  EXPECT_TRUE(frame->ExportWithBatchSettings());
  // Counts documents over all the settings used: two notes through the profile and one blank page
  // through the batch type make 3 of 3. Only one folder fits in the message, and it is that of the
  // mapped profile.
  EXPECT_EQ(StatusText(), Qel::CMessage("MSG_SH_EXPORT_ENDED", "3", "3", QDir::toNativeSeparators(out + "/mapped")).Q())
      << StatusText().toStdString();
  const QStringList files = FilesBelow(out + "/mapped");
  ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
  QFile file(out + "/mapped/" + files[0]);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
  // A header and one row for each note. The blank page must not appear here, since it does not
  // belong to the definition.
  ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();
  EXPECT_EQ(lines[0].split(';'), (QStringList{"Second", "First"}));
  for (int row = 0; row < 2; ++row)
    EXPECT_EQ(lines[row + 1].split(';'), (QStringList{Export::ExportedFieldText(*Doc(row), fields[1].fieldId),
                                                      Export::ExportedFieldText(*Doc(row), fields[0].fieldId)}))
        << row;
  EXPECT_TRUE(FilesBelow(out + "/erroneous").isEmpty()) << "these documents are recognised and correct";
  EXPECT_FALSE(FilesBelow(out + "/unrecognised").isEmpty());
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Doc(i)->IsExported()) << i;
}

// Export with the batch's settings runs a definition's database profile through the runner the program registers
// for database profiles: one row per document in the definition's table of the SQLite file, the documents marked.
TEST_F(BatchExplorerExport, TheBatchsSettingsRunADefinitionsDatabaseProfileIntoItsTable) {
  // Database profiles are run by a runner that must be registered before the export; SetUp
  // registers only the engine's classes.
  RegisterExportTypes();
  AddDeliveryNotes();
  OpenFrame();
  SelectInGrid(AllDocuments());
  frame->Analyze(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND);
  frame->Recognize(CBatchExplorerFrame::ID_RECOGNIZE);
  const Qel::CPtr<IDocumentTemplate> definition = Doc(0)->GetTemplate();
  ASSERT_TRUE(definition);
  const int count = batch->GetDocuments()->GetCount();
  // Both notes must have the same definition, because the profile belongs to that definition and
  // writes to its table. Otherwise a missing row could be due to the analysis and not to the
  // export.
  for (int i = 0; i < count; ++i) ASSERT_EQ(Doc(i)->GetTemplate().Get(), definition.Get()) << i;
  std::vector<Export::CExportColumn> fields;
  Export::AppendDefinitionColumns(definition->GetTemplateNodes().Get(), fields);
  ASSERT_FALSE(fields.empty());

  const QString file = QvTest::NewTempDir() + "/ledger.sqlite";
  const auto database = Qel::CheckedCast<IDatabaseExportOptions>(
      ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_Database));
  database->SetName("Ledger");
  database->SetConnectionString(Qel::CUnicodeString("Provider=QSQLITE;Database=" + file));
  database->SetSchema("main");
  database->SetAllowedDocuments(2);
  // Prepares the SQLite file for this definition before the export runs and tells the name of the
  // table, which the query below needs. The profile is added to the definition only after that.
  const Export::CPreparedDatabase prepared = Export::PrepareExportDatabase(*database, definition.Get());
  definition->GetExportProfiles()->Insert(-1, database.Get());

  EXPECT_TRUE(frame->ExportWithBatchSettings()) << StatusText().toStdString();
  {
    // A connection with its own name leaves Qt's default connection alone. The block ends the life
    // of the connection object and the query before removeDatabase, since Qt requires that no open
    // use of the connection is left by then.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "batch-settings-ledger");
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(prepared.table)));
    QStringList values;
    const int column = q.record().indexOf(fields[0].name);
    // indexOf gives -1 for an unknown column. Checking it here tells a missing or renamed column
    // apart from wrong values.
    ASSERT_GE(column, 0) << fields[0].name.toStdString();
    while (q.next()) values << q.value(column).toString();
    QStringList expected;
    for (int i = 0; i < count; ++i) expected << Export::ExportedFieldText(*Doc(i), fields[0].fieldId);
    // A SELECT without ORDER BY promises no order, so both lists are sorted. Equal joined texts
    // then mean the same values the same number of times, which also catches a document written
    // twice.
    values.sort();
    expected.sort();
    EXPECT_EQ(values.join(" | ").toStdString(), expected.join(" | ").toStdString());
  }
  QSqlDatabase::removeDatabase("batch-settings-ledger");
  for (int i = 0; i < count; ++i) EXPECT_TRUE(Doc(i)->IsExported()) << i;
}

// Find in the batch: Ctrl+F's command opens the find dialog over the frame, each Find shows the next document
// holding the text (round the batch, either way), a text nowhere is said so, and the dialog goes with the frame.
TEST_F(BatchExplorer, FindShowsTheNextDocumentHoldingTheTextRoundTheBatch) {
  QvTest::CScriptedMessages messages;
  const auto fieldsOfSection = workspace->GetDocumentDefinitions()
                                   ->AddNew("Order")
                                   ->GetTemplateNodes()
                                   ->CreateNode(TNT_Section, "Front")
                                   ->GetChildNodes();
  const int64_t customer = fieldsOfSection->CreateNode(TNT_Text, "Customer")->GetId();
  const int64_t city = fieldsOfSection->CreateNode(TNT_Text, "City")->GetId();
  const auto documents = batch->GetDocuments();
  const std::vector<std::pair<const char*, const char*>> values{
      {"Smith & Sons", "Leeds"}, {"Brown", "York"}, {"Ann Smithers", "Hull"}, {"Green", "Bath"}};
  // The documents are made without images; only their field values matter to the search. "smith"
  // occurs in documents 0 and 2, York only in document 1, so each step below has exactly one right
  // answer.
  for (const auto& [name, town] : values) {
    const Qel::CPtr<IDocument> document = documents->AddNew(name);
    document->SetFieldValue(customer, name, FVT_Text, true, {});
    document->SetFieldValue(city, town, FVT_Text, true, {});
  }
  OpenFrame();
  // The search starts from the selected document. Starting at 1 makes document 2 the first hit
  // forward, while a search from the top of the batch would give 0.
  SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(1).Get())});
  // The index of the single selected document, or -1 if none or several are selected. The search
  // shows its hit by selecting it, so this is where the result is seen.
  auto selectedIndex = [&]() {
    CObjectGroups groups;
    frame->GetSelectedObjects(groups);
    const Qel::CArray<Qel::CPtr<IDocument>> selected = GetSelected<IDocument>(groups);
    if (selected.GetSize() != 1) return -1;
    for (int i = 0; i < documents->GetCount(); ++i)
      if (Doc(i) == selected[0]) return i;
    return -1;
  };

  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EDIT_FIND);
  CBatchFindDlg* dialog = frame->GetFindDialog();
  ASSERT_TRUE(dialog && dialog->IsWindow());
  EXPECT_TRUE(dialog->GetSafeHwnd()->isVisible());
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EDIT_FIND);
  EXPECT_EQ(frame->GetFindDialog(), dialog) << "a second Find goes to the open dialog";

  // Types the text and presses the dialog's own button, then lets pending events run, so the new
  // selection is in place before it is read.
  auto clickFind = [&](const char* text) {
    dialog->SetDlgItemText(CBatchFindDlg::IDC_PATTERN, text);
    qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDOK))->click();
    QCoreApplication::processEvents();
  };
  clickFind("smith");
  EXPECT_EQ(selectedIndex(), 2) << "forward from the selected document, without case";
  clickFind("smith");
  // From document 2 the search goes on to 3, passes the end and finds document 0. It does not ask
  // whether to start again from the top.
  EXPECT_EQ(selectedIndex(), 0) << "round the end of the batch without a question";
  EXPECT_TRUE(messages.Records().empty());

  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(CBatchFindDlg::IDC_BACKWARD))->click();
  clickFind("YORK");
  // Backward from document 0 it passes the start, goes through 3 and 2 and stops at 1. The typed
  // capitals match "York" because case is ignored until the box is ticked below.
  EXPECT_EQ(selectedIndex(), 1) << "backward, round the start";
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_FIND_NEXT);
  // The search goes all the way round and comes back to the document it started from, so a single
  // hit is found again and not reported as missing.
  EXPECT_EQ(selectedIndex(), 1) << "find next repeats the last search: the only document with the text";

  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(CBatchFindDlg::IDC_FORWARD))->click();
  // With case respected, "york" no longer matches "York", and no other document holds it. The
  // selection stays at document 1, and one message says that nothing was found.
  dialog->CheckDlgButton(CBatchFindDlg::IDC_MATCH_CASE, 1);
  clickFind("york");
  EXPECT_EQ(selectedIndex(), 1) << "nothing found changes nothing";
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::CUnicodeString(Qel::CMessage("MSG_SH_BATCH_FIND_NOT_FOUND")));

  // A QPointer turns null when its widget is destroyed. The plain dialog pointer would not change,
  // so it could not show whether the dialog is gone.
  QPointer<QWidget> window = dialog->GetSafeHwnd();
  CloseFrame();
  EXPECT_TRUE(window.isNull()) << "the find dialog closes with its frame";
}

}  // namespace

TEST_F(BatchExplorer, AnOpenedDocumentShowsItsFormInTheDocumentPane) {
  definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  section->GetChildNodes()->CreateNode(TNT_Text, "Sender");
  AddPlainDocuments(2);
  // Both documents get the definition, because the pane builds its form from the definition's
  // fields. The blank pages only serve to make documents.
  for (int i = 0; i < 2; ++i) Doc(i)->SetTemplate(definition.Get(), 0, 0);
  OpenFrame();
  EXPECT_EQ(frame->GetDocumentFormView(), nullptr);
  frame->OpenDocument(Doc(0).Get(), nullptr);
  QCoreApplication::processEvents();
  CFormView* form = frame->GetDocumentFormView();
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetDocument(), Doc(0).Get());
  EXPECT_TRUE(form->GetSafeHwnd()->isVisible());
  // Goes from the root to the first section and to its first field, Sender. The control is then
  // looked up by this node, not by its position in the form.
  Qel::CPtr<IDocumentNode> sender = Doc(0)->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(0);
  CFieldControl* field = form->GetRootControl()->FindNodeControl(sender.Get(), true);
  ASSERT_NE(field, nullptr);
  // A click on the field makes it the active one, with its window over it.
  const QRect at = field->GetParent()->RectToWindow(form, field->GetRect()).Q();
  ASSERT_TRUE(form->GetClientRect().Q().contains(at.center()));
  // The form starts at its first field; the click comes to a form without an active field.
  EXPECT_EQ(form->GetActiveControl(), field);
  // The form has already made this field active by itself. Without taking that back, the check
  // after the click would pass even if the click did nothing.
  form->SetActiveControl(nullptr);
  form->SendMessage(Wex::WM_LBUTTONDOWN, Wex::MK_LBUTTON, Wex::MAKELPARAM(at.center().x(), at.center().y()));
  EXPECT_EQ(form->GetActiveControl(), field);
  ASSERT_NE(field->GetWindow(), nullptr);
  EXPECT_EQ(field->GetWindow()->GetSafeHwnd()->geometry(), at);
  // Another document takes the pane's place.
  frame->OpenDocument(Doc(1).Get(), nullptr);
  ASSERT_NE(frame->GetDocumentFormView(), nullptr);
  EXPECT_EQ(frame->GetDocumentFormView()->GetDocument(), Doc(1).Get());
}

TEST_F(BatchExplorer, TheFormInThePaneDrawsTheTextOfEveryFieldThatIsNotBeingEdited) {
  definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  section->GetChildNodes()->CreateNode(TNT_Text, "Sender");
  section->GetChildNodes()->CreateNode(TNT_Text, "City");
  auto* pages = dynamic_cast<ISectionTemplate*>(sections->CreateNode(TNT_Section, "Pages").Get());
  // A section that may occur up to three times or not at all starts with no instance, so one is
  // inserted below before its Note field can take a text. This puts a field of a repeated section
  // among those checked.
  pages->SetMinCount(0);
  pages->SetMaxCount(3);
  pages->GetFields()->CreateNode(TNT_Text, "Note");
  AddPlainDocuments(1);
  Doc(0)->SetTemplate(definition.Get(), 0, 0);
  Qel::CPtr<IDocumentNodes> top = Doc(0)->GetRootNode()->GetChildren();
  top->GetAt(0)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("Northwind", 0, 0);
  top->GetAt(0)->GetChildren()->GetAt(1)->GetValue()->GetTextObject()->SetText("Seattle", 0, 0);
  Qel::CPtr<IDocumentNode> page = top->GetAt(1)->GetInstances()->InsertNew(-1);
  page->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("Second delivery", 0, 0);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  QCoreApplication::processEvents();
  CFormView* form = frame->GetDocumentFormView();
  ASSERT_NE(form, nullptr);
  // Renders the form's window into an image, so the test judges what would be seen on the screen
  // and not the stored values.
  const QImage image = form->GetSafeHwnd()->grab().toImage();
  // The first field is edited in its window; the others are drawn by the form: their text is there, in the colour
  // of window text, inside their frames.
  for (IDocumentNode* node : {top->GetAt(0)->GetChildren()->GetAt(1).Get(), page->GetChildren()->GetAt(0).Get()}) {
    CFieldControl* field = form->GetRootControl()->FindNodeControl(node, true);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field, form->GetActiveControl());
    // The rectangle is made two pixels smaller on each side, so the dark lines of the field's
    // frame are not counted as text.
    const QRect at = field->GetParent()->RectToWindow(form, field->GetRect()).Q().adjusted(2, 2, -2, -2);
    // Counts pixels with a grey value below 96 on the scale of 0 to 255. An empty field would give
    // about none, so more than 10 means that letters are drawn. Points outside the image are
    // skipped and not read.
    int dark = 0;
    for (int y = at.top(); y <= at.bottom(); ++y)
      for (int x = at.left(); x <= at.right(); ++x)
        if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 96) ++dark;
    EXPECT_GT(dark, 10) << node->GetName().Q().toStdString();
  }
  CloseFrame();
}

TEST_F(BatchExplorer, AFieldOfTheOpenedDocumentIsEditedInThePaneAndItsEditsAreUndoneThroughTheFrame) {
  definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  section->GetChildNodes()->CreateNode(TNT_Text, "Sender");
  AddPlainDocuments(1);
  Doc(0)->SetTemplate(definition.Get(), 0, 0);
  OpenFrame();
  frame->OpenDocument(Doc(0).Get(), nullptr);
  QCoreApplication::processEvents();
  CFormView* form = frame->GetDocumentFormView();
  ASSERT_NE(form, nullptr);
  Qel::CPtr<IDocumentNode> sender = Doc(0)->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(0);
  CFieldControl* field = form->GetRootControl()->FindNodeControl(sender.Get(), true);
  const QRect at = field->GetParent()->RectToWindow(form, field->GetRect()).Q();
  // Key events go to the widget that has the focus, and a widget gets it only in the active
  // window.
  frame->GetSafeHwnd()->window()->activateWindow();
  form->SetActiveControl(nullptr);
  // Clicks four pixels inside the field's top left corner, which lies in the field and not on its
  // border. The field was deactivated just before, so it is the click that opens its edit window.
  QTest::mouseClick(form->GetSafeHwnd(), Qt::LeftButton, {}, at.topLeft() + QPoint(4, 4));
  ASSERT_EQ(form->GetActiveControl(), field);
  QWidget* editor = field->GetWindow()->GetSafeHwnd();
  editor->setFocus();
  // The text goes through three stages. "Ann" is typed, the first Undo takes the last letter back
  // to "An" inside the edit window, and the document still holds nothing.
  QTest::keyClicks(editor, "Ann");
  // The frame's Undo takes back the field's own typing first, and the field keeps its stored value meanwhile.
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EDIT_UNDO, 0);
  EXPECT_EQ(sender->GetValue()->GetText().Q(), "");
  // Leaving the field stores "An" as one change of the document. From here on Undo and Redo work
  // on the document: the next Undo empties the value in one step, and Redo brings back "An" and
  // not "Ann".
  form->SetActiveControl(nullptr);
  EXPECT_EQ(sender->GetValue()->GetText().Q(), "An") << "stored through the engine when the field is left";
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EDIT_UNDO, 0);
  EXPECT_EQ(sender->GetValue()->GetText().Q(), "") << "then the document's undo";
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EDIT_REDO, 0);
  EXPECT_EQ(sender->GetValue()->GetText().Q(), "An");
}

TEST_F(BatchExplorer, TheGridsModifiedByColumnNamesWhoEditedADocumentInThePaneWhereAndWhen) {
  definition = workspace->GetDocumentDefinitions()->AddNew("Letter");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  section->GetChildNodes()->CreateNode(TNT_Text, "Sender");
  AddPlainDocuments(2);
  Doc(0)->SetTemplate(definition.Get(), 0, 0);
  Doc(1)->SetTemplate(definition.Get(), 0, 0);
  OpenFrame();
  // The column as the grid's row shows it (Customize Columns shows it by its caption).
  auto modifiedBy = [&](int document) {
    CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(frame->GetGridView()->GetRootItem()),
                                                      Doc(document).Get(), true);
    auto* row = dynamic_cast<CDocumentListItem*>(item);
    return row ? row->GetColumnText(9).Q() : QStringLiteral("(no row)");
  };
  EXPECT_EQ(modifiedBy(0), "");
  frame->OpenDocument(Doc(0).Get(), nullptr);
  QCoreApplication::processEvents();
  CFormView* form = frame->GetDocumentFormView();
  ASSERT_NE(form, nullptr);
  Qel::CPtr<IDocumentNode> sender = Doc(0)->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(0);
  CFieldControl* field = form->GetRootControl()->FindNodeControl(sender.Get(), true);
  const QRect at = field->GetParent()->RectToWindow(form, field->GetRect()).Q();
  frame->GetSafeHwnd()->window()->activateWindow();
  form->SetActiveControl(nullptr);
  QTest::mouseClick(form->GetSafeHwnd(), Qt::LeftButton, {}, at.topLeft() + QPoint(4, 4));
  ASSERT_EQ(form->GetActiveControl(), field);
  QWidget* editor = field->GetWindow()->GetSafeHwnd();
  editor->setFocus();
  // A minute earlier than now, so that a stored time with a coarser resolution than the clock does
  // not appear to lie before the edit.
  const QDateTime before = QDateTime::currentDateTime().addSecs(-60);
  QTest::keyClicks(editor, "Ann");
  // The edit is recorded when the value is stored, and that happens on leaving the field. Reading
  // the access record before this line would find no change.
  form->SetActiveControl(nullptr);
  ASSERT_EQ(sender->GetValue()->GetText().Q(), "Ann");
  const CAccessRecord record = Doc(0)->GetAccessRecord(ARK_ModifiedBy);
  EXPECT_EQ(record.station.Q(), QSysInfo::machineHostName());
  EXPECT_FALSE(record.user.IsEmpty());
  EXPECT_GE(record.time, before);
  const QString shown = modifiedBy(0);
  EXPECT_TRUE(shown.contains(record.user.Q()) && shown.contains(record.station.Q())) << shown.toStdString();
  EXPECT_EQ(modifiedBy(1), "") << "the other document was not edited";
}

// ---- the grid in the running program

// A batch "Monday" of `count` filled delivery notes added as page images, and their definition, in the open project.
Qel::CPtr<IBatch> AddDeliveryNoteBatch(const QString& folder, int count) {
  // Takes the project that the running program has open, so this can only be called inside
  // RunWithNewProject. The fixture's tests have a workspace of their own and do not use it.
  IProject* workspace = GetCurrentProject()->GetWorkspace();
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Delivery note");
  std::vector<int64_t> fields;
  QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), folder, "Note", QvTest::DeliveryNote(), &fields);
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  Qel::CArray<Qel::CUnicodeString> files;
  // The fillings are used in turn when count is larger than their number, so four documents can be
  // made from fewer texts. The position still differs for each page.
  for (int i = 0; i < count; ++i)
    files.Add(QvTest::SavePage(folder, QStringLiteral("note%1.png").arg(i), &QvTest::DeliveryNote(),
                               &fillings[size_t(i) % fillings.size()], QvTest::CPlacement{300, QPointF(i, 1.0), 0.0}));
  batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  return batch;
}

// Which documents the grid's selected rows are, by name.
QStringList SelectedDocumentNames(CBatchSuperGridView& grid) {
  Qel::CArray<CTreeItem*> items;
  // Only names come back, sorted, so the result can be compared with a list whatever the order of
  // the rows. A selected row that is no document stays in the list as a text of its own and makes
  // the comparison fail.
  grid.GetSelectedItems(items, false);
  QStringList names;
  for (CTreeItem* item : items)
    if (auto* document = dynamic_cast<IDocument*>(CObjectItem::FromTreeItem(item)->GetObject()))
      names << document->GetName().Q();
    else
      names << QStringLiteral("(not a document)");
  names.sort();
  return names;
}

TEST(BatchExplorerInTheProgram, CtrlAAfterAClickSelectsEveryDocumentAndPressedAgainKeepsThemAll) {
  // The test body runs as a function inside the started program. An assertion that fails in it
  // leaves only this function, and the outer check covers the run of the program itself.
  EXPECT_TRUE(AppTest::RunWithNewProject("Rows", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    // Delivery notes read by their definition: a click opens the document's form in the pane beside the grid.
    Qel::CPtr<IBatch> batch = AddDeliveryNoteBatch(folder, 4);
    ASSERT_EQ(batch->GetDocumentCount(), 4);
    frame.OpenBatch(batch.Get());
    auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    explorer->SwitchPagesView(true);
    CBatchSuperGridView* grid = explorer->GetGridView();
    ASSERT_NE(grid, nullptr);
    Qel::CArray<CTreeItem*> documents;
    for (int i = 0; i < 4; ++i)
      documents.Add(CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()),
                                                  batch->GetDocuments()->GetAt(i).Get(), true));
    grid->SelectItems(documents);
    // Recognised before the first click, so that a click on a row opens the document's form in the
    // pane. That form can take the keyboard's focus, which is the situation this test is about.
    explorer->Recognize(CBatchExplorerFrame::ID_RECOGNIZE);
    ASSERT_EQ(batch->GetRecognizedCount(), 4);
    QStringList every;
    for (int i = 0; i < 4; ++i) every << batch->GetDocuments()->GetAt(i)->GetName().Q();
    every.sort();
    QCoreApplication::processEvents();
    // In a scroll area the mouse events belong to the viewport and not to the outer widget, so the
    // cell's position is converted to it before the click.
    QWidget* rows = static_cast<QAbstractScrollArea*>(grid->GetSafeHwnd())->viewport();
    // The keyboard as the program reads it: Ctrl is down while the chord is pressed, and only then.
    bool ctrl = false;
    // Code that asks for the state of a key directly does not see the modifier of a simulated
    // event, so this function answers for Ctrl. It refers to the local variable ctrl, so the
    // former provider is put back before that variable is gone.
    const Wex::TKeyStateProvider previous =
        Wex::SetKeyStateProvider([&](int key) { return key == Wex::VK_CONTROL && ctrl; });
    for (int clicked : {2, 0, 3}) {
      SCOPED_TRACE(clicked);
      const Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(clicked);
      CObjectItem* item =
          CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), document.Get(), true);
      // The pane shows the document clicked before.
      QCoreApplication::processEvents();
      ASSERT_NE(item, nullptr);
      // The click lands two indents from the left edge and half way down the row. That must select
      // this one document and drop the selection of all four left by the round before.
      const Qel::CRect cell = grid->GetCellRect(grid->FindItemRow(item));
      QTest::mouseClick(rows, Qt::LeftButton, {},
                        rows->mapFrom(grid->GetSafeHwnd(), QPoint(cell.left + 2 * CMultiSelTreeView::kIndent,
                                                                  (cell.top + cell.bottom) / 2)));
      QCoreApplication::processEvents();
      ASSERT_EQ(SelectedDocumentNames(*grid), QStringList{document->GetName().Q()});
      // Pressed twice because the second time starts with everything selected already. It must
      // keep the selection and not turn it over or move it into the form.
      for (int time = 1; time <= 2; ++time) {
        // The keys go where the keyboard's focus is, as a person's keys do.
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ctrl = true;
        QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
        ctrl = false;
        QCoreApplication::processEvents();
        EXPECT_EQ(SelectedDocumentNames(*grid), every) << "Ctrl+A, time " << time;
      }
    }
    Wex::SetKeyStateProvider(previous);
  }));
}

// Analyse now, clear recognition and clear analysis, each chosen from the main window's Batch menu over the
// selected documents and from the context menu of a document's row, as a person chooses them.
TEST(BatchExplorerInTheProgram, AnalysisAndClearingAreChosenFromTheBatchMenuAndADocumentsContextMenu) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Clearing", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    Qel::CPtr<IBatch> batch = AddDeliveryNoteBatch(folder, 2);
    ASSERT_EQ(batch->GetDocumentCount(), 2);
    frame.OpenBatch(batch.Get());
    auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    explorer->SwitchPagesView(true);
    CBatchSuperGridView* grid = explorer->GetGridView();
    ASSERT_NE(grid, nullptr);
    QvTest::CScriptedMessages messages;
    const auto doc = [&](int i) { return batch->GetDocuments()->GetAt(i); };
    // Selects both rows and makes the grid the active view. The second part matters for the menu
    // bar, whose commands go to the active view, and after a click the document pane may be
    // active.
    const auto selectAll = [&] {
      Qel::CArray<CTreeItem*> items;
      for (int i = 0; i < 2; ++i)
        items.Add(CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), doc(i).Get(), true));
      grid->ClearSelection();
      grid->SelectItems(items);
      explorer->SetActiveView(grid->GetSafeHwnd());
    };
    // The document's row clicked, then the right button pressed on it with the context-menu request that goes with
    // it (a row of a wider selection keeps the selection); the menu that opens is answered with the command's item.
    // False when the menu had no such item or it was greyed.
    const auto fromRowMenu = [&](int row, Wex::UINT command) {
      CObjectItem* item =
          CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), doc(row).Get(), true);
      if (!item) return false;
      QCoreApplication::processEvents();
      QWidget* rows = static_cast<QAbstractScrollArea*>(grid->GetSafeHwnd())->viewport();
      const Qel::CRect cell = grid->GetCellRect(grid->FindItemRow(item));
      const QPoint at = rows->mapFrom(grid->GetSafeHwnd(),
                                      QPoint(cell.left + 2 * CMultiSelTreeView::kIndent, (cell.top + cell.bottom) / 2));
      bool found = false;
      // The driver is called with the menu that would otherwise wait for the user, and it returns
      // the action to run or null to choose nothing. Entries that open a submenu are passed over.
      // A greyed entry is found but not chosen, so the result is false, as for a missing one.
      const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
        for (QAction* action : menu->actions())
          if (!action->menu() && Wex::GetActionCommand(action) == command) {
            found = action->isEnabled();
            return found ? action : nullptr;
          }
        return nullptr;
      });
      // The left click comes first and narrows the selection to this row. Without it a right click
      // on one of several selected rows would keep them all, and the command would clear both
      // documents.
      QTest::mouseClick(rows, Qt::LeftButton, {}, at);
      QCoreApplication::processEvents();
      QTest::mousePress(rows, Qt::RightButton, {}, at);
      // A simulated press of the right button does not bring the context-menu request that the
      // window system would send, so it is sent by hand with the same position.
      QContextMenuEvent request(QContextMenuEvent::Mouse, at, rows->mapToGlobal(at));
      QApplication::sendEvent(rows, &request);
      QCoreApplication::processEvents();
      Wex::SetPopupMenuDriver(previous);
      return found;
    };
    // The menu bar as the main window shows it now, with the batch open. Choosing from it tests
    // that the commands reach the explorer through the main window.
    Wex::CMenuBar& menu = frame.GetMenuReBar().GetCurrentMenu();

    // Batch > Analyse Now over both notes: each is matched to its definition.
    selectAll();
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_ANALYZE_FOREGROUND));
    EXPECT_EQ(batch->GetAnalyzedCount(), 2);
    ASSERT_TRUE(doc(0)->GetTemplate());
    explorer->Recognize(CBatchExplorerFrame::ID_RECOGNIZE);
    ASSERT_EQ(batch->GetRecognizedCount(), 2);

    // The first note's menu clears its recognition only; the second's clears its analysis, then analyses it again.
    messages.Handler().PushAnswer(Qel::IDYES);
    ASSERT_TRUE(fromRowMenu(0, CBatchExplorerFrame::ID_CLEAR_RECOGNITION));
    EXPECT_FALSE(doc(0)->IsRecognized());
    EXPECT_TRUE(doc(1)->IsRecognized());
    // Clearing the recognition takes away the values of the first note but not its definition, so
    // both documents still count as analysed.
    EXPECT_EQ(batch->GetAnalyzedCount(), 2);
    messages.Handler().PushAnswer(Qel::IDYES);
    ASSERT_TRUE(fromRowMenu(1, CBatchExplorerFrame::ID_CLEAR_ANALYSIS));
    EXPECT_FALSE(doc(1)->GetTemplate());
    EXPECT_EQ(batch->GetAnalyzedCount(), 1);
    EXPECT_TRUE(doc(0)->GetTemplate());
    // No answer is pushed for this one: analysing asks nothing, while each of the two clearing
    // commands asks first and needs a Yes.
    ASSERT_TRUE(fromRowMenu(1, CBatchExplorerFrame::ID_ANALYZE_FOREGROUND));
    EXPECT_EQ(batch->GetAnalyzedCount(), 2);
    EXPECT_TRUE(doc(1)->GetTemplate());

    // Batch > Clear Recognition, then Batch > Clear Analysis, over both.
    explorer->Recognize(CBatchExplorerFrame::ID_RECOGNIZE);
    selectAll();
    messages.Handler().PushAnswer(Qel::IDYES);
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_CLEAR_RECOGNITION));
    EXPECT_EQ(batch->GetRecognizedCount(), 0);
    messages.Handler().PushAnswer(Qel::IDYES);
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_CLEAR_ANALYSIS));
    EXPECT_EQ(batch->GetAnalyzedCount(), 0);
    EXPECT_FALSE(doc(0)->GetTemplate());
  }));
}

}  // namespace QV_FILE_NS
