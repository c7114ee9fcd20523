// The project explorer over a real project file: its grid of batches, the update rules of its commands as the
// window library asks for them, new batches, priorities, and images brought in from files, the clipboard and
// SANE's test scanner, in the foreground and as a background task.

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineSync.h"
#include "QelMessage.h"
#include "AppTestSupport.h"
#include "Explorer/Base/BatchExportTask.h"
#include "ScanningProfiles.h"
#include "Explorer/Items/BatchItems.h"
#include "Frame/MainFrame.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Items/SuperGridView.h"
#include "Services/ShellSettings.h"
#include "ScanDialogTestSupport.h"
#include "TestSupport.h"
#include "Dialogs/Export/FileExistsDialog.h"
#include "ExportRunTestSupport.h"

#include "QelSetup.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QScopeGuard>
#include <QFile>
#include <QDeadlineTimer>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

class CScriptedDialogs : public IProjectExplorerDialogs {
public:
  QStringList ChooseImageFiles(Wex::HWND, Qel::CPtr<IImageGroupingOptions>&,
                               Qel::CPtr<IImageLoadingOptions>&) override {
    ++fileDialogs;
    return files;
  }
  int ChooseScanner(Wex::HWND, const QStringList& sources) override {
    offeredScanners = sources;
    return scanner;
  }
  bool ChooseBatchType(Wex::HWND, IBatchTypes*, int64_t& type) override {
    ++typeDialogs;
    type = chosenType;
    return typeAnswer;
  }
  Qel::CPtr<IImagesImportProfile> ChooseImportProfile(
      Wex::HWND, const std::vector<Qel::CPtr<IImagesImportProfile>>& profiles) override {
    offeredProfiles.clear();
    for (const auto& profile : profiles) offeredProfiles << profile->GetName().Q();
    for (const auto& profile : profiles)
      if (profile->GetName().Q() == profileName) return profile;
    return nullptr;
  }
  QString profileName;
  QStringList offeredProfiles;
  QStringList files;
  QStringList offeredScanners;
  int scanner = 0;
  int fileDialogs = 0, typeDialogs = 0;
  int64_t chosenType = 0;
  bool typeAnswer = true;
};

class ProjectExplorer : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    m_previous = SetProjectExplorerDialogs(&dialogs);
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_folder = QvTest::NewTempDir();
    m_project->CreateProject(m_folder, "P", 0);
    settings.m_batchesColumns->Load();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
  }
  void TearDown() override {
    if (m_frame) m_frame->DestroyWindow();
    SetProjectExplorerDialogs(m_previous);
    // A test that watches a background task on a short poll must not leave it to the tests after it.
    CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL);
    QApplication::clipboard()->clear();
    m_project->CloseProject();
  }
  CProjectExplorerFrame& Open(bool test = false) {
    m_frame = new CProjectExplorerFrame(m_project.Get(), test);
    EXPECT_TRUE(m_frame->CreateAndArrange(&m_host));
    m_host.resize(800, 400);
    return *m_frame;
  }
  Qel::CPtr<IBatch> Add(const QString& name, int documents = 0) {
    Qel::CPtr<IBatch> batch = m_project->GetBatches()->AddNew(name);
    for (int i = 0; i < documents; ++i) batch->GetDocuments()->AddNew(QString("D%1").arg(i));
    return batch;
  }
  void Select(const Qel::CArray<Qel::CPtr<IBatch>>& batches) { m_frame->SelectBatches(batches); }
  // The state a menu would show, asked through the frame's routing.
  Wex::CCmdUI Update(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(m_frame, true);
    return ui;
  }
  bool Run(Wex::UINT id) { return m_frame->OnCmdMsg(id, Wex::CN_COMMAND, nullptr); }
  QString Image(const QString& name, QColor colour = Qt::white) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(colour);
    const QString path = QDir(m_folder).filePath(name);
    EXPECT_TRUE(image.save(path));
    return path;
  }
  static QStringList DocumentPageCounts(IBatch* batch) {
    QStringList counts;
    Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
    for (int i = 0; i < documents->GetCount(); ++i) counts << QString::number(documents->GetAt(i)->GetPageCount());
    return counts;
  }

  CScriptedDialogs dialogs;
  QvTest::CScriptedMessages messages;
  CShellSettings settings;
  Qel::CPtr<IProject> m_project;
  QString m_folder;
  QWidget m_host;
  CProjectExplorerFrame* m_frame = nullptr;
  IProjectExplorerDialogs* m_previous = nullptr;
};

}  // namespace

TEST_F(ProjectExplorer, TheGridListsTheFramesBatchesAndThePanesNameThemAndCountThem) {
  Add("Alpha");
  Add("Beta");
  m_project->GetTestBatches()->AddNew("Trial");
  CProjectExplorerFrame& frame = Open();
  ASSERT_NE(frame.GetGrid(), nullptr);
  EXPECT_EQ(frame.GetGrid()->GetItemCount(), 2);
  EXPECT_EQ(Update(CProjectExplorerFrame::ID_PANE_BATCH_COUNT).GetText().Q(), "Batches: 2");
  EXPECT_EQ(Update(CProjectExplorerFrame::ID_PANE_WHICH_BATCHES).GetText().Q(), "Batches");
  // The grid follows the engine's collection without the frame's help.
  Add("Gamma");
  EXPECT_EQ(frame.GetGrid()->GetItemCount(), 3);
  m_frame->DestroyWindow();

  CProjectExplorerFrame& tests = Open(true);
  EXPECT_EQ(tests.GetGrid()->GetItemCount(), 1);
  EXPECT_EQ(Update(CProjectExplorerFrame::ID_PANE_WHICH_BATCHES).GetText().Q(), "Test batches");
  EXPECT_EQ(Update(CProjectExplorerFrame::ID_PANE_BATCH_COUNT).GetText().Q(), "Batches: 1");
  // Only the grid is ever a view of this frame, also when a stored layout names another one.
  EXPECT_FALSE(tests.CanShowView(1));
  EXPECT_EQ(tests.CreateView(1), nullptr);
}

TEST_F(ProjectExplorer, AStoredLayoutThatCannotBeReadOrNamesOtherViewsStillShowsTheGrid) {
  Add("A");
  for (const char* stored : {"garbage;;", "1;4;1;1;1;1;2;", ""}) {
    SCOPED_TRACE(stored);
    Qel::CSetup<Qel::CUnicodeString>("Shell\\Frames", "ProjectExplorerFrameLayoutString2", Qel::CUnicodeString())
        .Set(QString(stored));
    Open();
    ASSERT_NE(m_frame->GetGrid(), nullptr);
    EXPECT_EQ(m_frame->GetGrid()->GetItemCount(), 1);
    m_frame->DestroyWindow();
    m_frame = nullptr;
  }
}

TEST_F(ProjectExplorer, WhileABatchNameIsEditedPasteGoesIntoTheName) {
  auto batch = Add("Name");
  Open();
  Select({batch});
  ASSERT_NE(m_frame->GetGrid()->EditLabel(0), nullptr);
  auto* edit = qobject_cast<QLineEdit*>(m_frame->GetGrid()->GetEditControl());
  ASSERT_NE(edit, nullptr);
  edit->selectAll();
  const QString file = Image("p.png");
  auto* data = new QMimeData;
  data->setText(QStringLiteral("Pasted"));
  data->setUrls({QUrl::fromLocalFile(file)});
  QApplication::clipboard()->setMimeData(data);
  EXPECT_TRUE(Update(0xE125).IsEnabled());
  ASSERT_TRUE(Run(0xE125));
  EXPECT_EQ(edit->text(), "Pasted");
  EXPECT_EQ(batch->GetDocumentCount(), 0) << "no file was added to the batch";
  m_frame->GetGrid()->CancelEditLabel();
}

TEST_F(ProjectExplorer, UpdateRulesFollowTheSelection) {
  auto empty = Add("Empty");
  auto full = Add("Full", 2);
  auto other = Add("Other", 1);
  Open();
  struct {
    Qel::CArray<Qel::CPtr<IBatch>> selection;
    bool processing, acquisition, priority;
  } cases[] = {
      {{}, false, true, false},           {{full}, true, true, true},          {{empty}, false, true, true},
      {{full, other}, true, false, true}, {{full, empty}, false, false, true},
  };
  for (const auto& c : cases) {
    Select(c.selection);
    SCOPED_TRACE(c.selection.GetSize());
    for (Wex::UINT id : {40039u, 40159u, 40080u, 40158u, 40057u, 40484u})
      EXPECT_EQ(Update(id).IsEnabled(), c.processing) << id;
    for (Wex::UINT id : {40030u, 40222u}) EXPECT_EQ(Update(id).IsEnabled(), c.acquisition) << id;
    for (Wex::UINT id = 41124; id <= 41128; ++id) EXPECT_EQ(Update(id).IsEnabled(), c.priority) << id;
    EXPECT_EQ(Update(40129).IsEnabled(), !c.selection.IsEmpty());
    EXPECT_EQ(Update(40962).IsEnabled(), c.priority) << "batch type as priority";
    EXPECT_EQ(Update(40967).IsEnabled(), c.selection.GetSize() == 1) << "integrity of one batch";
  }
  // Commands whose dialogs the program does not have yet are never offered; a project of this computer sends
  // nothing to a processing stage; without any import profile there is no recent one.
  Select({full});
  for (Wex::UINT id : {40103u, 40212u}) EXPECT_TRUE(Update(id).IsEnabled()) << id;
  for (Wex::UINT id : {40737u, 41123u, 40848u}) EXPECT_FALSE(Update(id).IsEnabled()) << id;
  EXPECT_TRUE(Update(40045).IsEnabled());
  Select({full, other});
  EXPECT_FALSE(Update(40045).IsEnabled());
}

TEST_F(ProjectExplorer, PrioritiesAreSetOnEverySelectedBatchAndMarkedOnlyWhenAllShareThem) {
  auto a = Add("A"), b = Add("B"), c = Add("C");
  a->SetPriority(1);
  b->SetPriority(3);
  Open();
  Select({a, b});
  for (Wex::UINT id = 41124; id <= 41128; ++id) EXPECT_FALSE(Update(id).GetRadio()) << id;
  ASSERT_TRUE(Run(41128));
  EXPECT_EQ(a->GetPriority(), 4);
  EXPECT_EQ(b->GetPriority(), 4);
  EXPECT_NE(c->GetPriority(), 4);
  EXPECT_TRUE(Update(41128).GetRadio());
  EXPECT_FALSE(Update(41126).GetRadio());
  EXPECT_EQ(CProjectExplorerFrame::PriorityOfCommand(41124), 0);
}

TEST_F(ProjectExplorer, NewBatchesTakeTheCollectionsPrefixWithTheFirstFreeNumberAndAreSelected) {
  Open();
  ASSERT_TRUE(Run(40038));
  ASSERT_TRUE(Run(40038));
  Qel::CPtr<IProjectBatches> batches = m_project->GetBatches();
  ASSERT_EQ(batches->GetCount(), 2);
  EXPECT_EQ(batches->GetAt(0)->GetName().Q(), "Batch 1");
  EXPECT_EQ(batches->GetAt(1)->GetName().Q(), "Batch 2");
  EXPECT_EQ(dialogs.typeDialogs, 0) << "without batch types nothing is asked";
  CObjectGroups groups;
  m_frame->GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IBatch>> selected;
  GetBatchesFromSelection(groups, selected);
  ASSERT_EQ(selected.GetSize(), 1u);
  EXPECT_EQ(selected[0]->GetName().Q(), "Batch 2");
  // Normal, as a hot folder's new batches are.
  for (int i = 0; i < batches->GetCount(); ++i) EXPECT_EQ(batches->GetAt(i)->GetPriority(), 2) << i;
  m_frame->DestroyWindow();

  // With batch types the user chooses one; cancelling makes no batch.
  const int64_t invoices = m_project->GetBatchTypes()->AddNew("Invoices")->GetId();
  Open(true);
  dialogs.typeAnswer = false;
  ASSERT_TRUE(Run(40038));
  EXPECT_EQ(m_project->GetTestBatches()->GetCount(), 0);
  dialogs.typeAnswer = true;
  dialogs.chosenType = invoices;
  ASSERT_TRUE(Run(40038));
  ASSERT_EQ(m_project->GetTestBatches()->GetCount(), 1);
  EXPECT_EQ(m_project->GetTestBatches()->GetAt(0)->GetName().Q(), "Test batch 1");
  EXPECT_EQ(m_project->GetTestBatches()->GetAt(0)->GetBatchType(), invoices);
}

TEST_F(ProjectExplorer, AFirstBatchIsMadeOnlyInAnEmptyCollectionWithNothingSelected) {
  Open();
  Qel::CArray<Qel::CPtr<IBatchItem>> items;
  ASSERT_NE(m_frame->EnsureTargetBatch(items), nullptr);
  ASSERT_EQ(items.GetSize(), 1u);
  EXPECT_EQ(items[0]->GetName().Q(), "Batch 1");
  EXPECT_EQ(m_project->GetBatches()->GetAt(0)->GetPriority(), 2);
  Qel::CArray<Qel::CPtr<IBatchItem>> none;
  EXPECT_EQ(m_frame->EnsureTargetBatch(none), nullptr);
  EXPECT_TRUE(none.IsEmpty());
  EXPECT_EQ(m_project->GetBatches()->GetCount(), 1);
}

TEST_F(ProjectExplorer, AddedImageFilesBecomeDocumentsInNameOrderInTheForegroundAndInTheBackground) {
  dialogs.files = {Image("c.png"), Image("a.png"), Image("b.png")};
  Open();
  // An empty project gets its first batch, and the images go there.
  ASSERT_TRUE(Run(40030));
  ASSERT_EQ(m_project->GetBatches()->GetCount(), 1);
  Qel::CPtr<IBatch> first = m_project->GetBatches()->GetAt(0);
  QStringList names;
  for (int i = 0; i < first->GetDocumentCount(); ++i) names << first->GetDocuments()->GetAt(i)->GetName().Q();
  EXPECT_EQ(names.size(), 3);
  EXPECT_TRUE(names[0].contains("a") && names[1].contains("b") && names[2].contains("c"))
      << names.join(",").toStdString();
  EXPECT_EQ(Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGOpen", 0).Get(), 40030);

  // With batches in the project and none selected the user is told to pick one; nothing is asked.
  Add("Second");
  Select({});
  messages.Handler().PushAnswer(Qel::IDOK);
  const int asked = dialogs.fileDialogs;
  try {
    Run(40030);
  } catch (const Qel::CException& error) {
    EXPECT_EQ(error.GetMessageText().Q(), Qel::CMessage("ERR_SH_IMPORT_CURRENT_BATCH_MUST_BE_SPECIFIED").Q());
  }
  EXPECT_EQ(dialogs.fileDialogs, asked);

  // The same as a background task watched by its progress dialog.
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  CBackgroundProcessDialog::SetPollInterval(20);
  Qel::CPtr<IBatch> second = m_project->GetBatches()->GetAt(1);
  Select({second});
  dialogs.files = {Image("e.png"), Image("d.png")};
  ASSERT_TRUE(Run(40030));
  EXPECT_EQ(second->GetDocumentCount(), 2);
  EXPECT_EQ(first->GetDocumentCount(), 3);
}

TEST_F(ProjectExplorer, PasteTakesTheExistingRegularFilesOfTheClipboardIntoTheOneSelectedBatch) {
  auto target = Add("Target");
  auto other = Add("Other");
  Open();
  auto* data = new QMimeData;
  const QString missing = QDir(m_folder).filePath("gone.png");
  data->setUrls({QUrl::fromLocalFile(Image("z.png")), QUrl::fromLocalFile(m_folder), QUrl::fromLocalFile(missing),
                 QUrl::fromLocalFile(Image("y.png")), QUrl("https://example.org/x.png")});
  QApplication::clipboard()->setMimeData(data);
  const QStringList files = CProjectExplorerFrame::GetClipboardImageFiles();
  ASSERT_EQ(files.size(), 2);
  EXPECT_TRUE(files[0].endsWith("y.png"));
  EXPECT_TRUE(files[1].endsWith("z.png"));

  Select({target, other});
  EXPECT_FALSE(Update(0xE125).IsEnabled());
  Select({target});
  EXPECT_TRUE(Update(0xE125).IsEnabled());
  ASSERT_TRUE(Run(0xE125));
  EXPECT_EQ(target->GetDocumentCount(), 2);
  EXPECT_EQ(other->GetDocumentCount(), 0);

  QApplication::clipboard()->clear();
  EXPECT_FALSE(Update(0xE125).IsEnabled());
}

TEST_F(ProjectExplorer, PastedDocumentsOfAnotherBatchAreCopiedAndThoseOfTheTargetOrAnotherProjectAreNot) {
  auto source = Add("Source", 2);
  auto target = Add("Target", 1);
  Open();
  auto copyToClipboard = [](const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
    CPersistentObjectDataSource data;
    for (const auto& document : documents) data.AddObject(document->GetReference().Get());
    data.SetClipboardFlag(true);
    data.DelayRenderData(data.GetClipboardFormat());
    data.SetClipboard();
  };
  Select({target});
  copyToClipboard({source->GetDocuments()->GetAt(0), source->GetDocuments()->GetAt(1)});
  EXPECT_TRUE(Update(0xE125).IsEnabled());
  ASSERT_TRUE(Run(0xE125));
  EXPECT_EQ(target->GetDocumentCount(), 3);
  EXPECT_EQ(source->GetDocumentCount(), 2) << "a paste copies";

  // The target's own documents are not pasted into it again.
  copyToClipboard({target->GetDocuments()->GetAt(0)});
  ASSERT_TRUE(Run(0xE125));
  EXPECT_EQ(target->GetDocumentCount(), 3);

  // Documents of another project are not this project's to copy.
  Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  other->CreateProject(QvTest::NewTempDir(), "Other", 0);
  Qel::CPtr<IBatch> foreign = other->GetBatches()->AddNew("Foreign");
  foreign->GetDocuments()->AddNew("F");
  copyToClipboard({foreign->GetDocuments()->GetAt(0)});
  other->CloseProject();
  ASSERT_TRUE(Run(0xE125));
  EXPECT_EQ(target->GetDocumentCount(), 3);
}

TEST_F(ProjectExplorer, ADocumentDeletedSinceItWasCopiedPastesNothingNotTheDocumentMadeAfterIt) {
  auto source = Add("Source", 2);
  auto target = Add("Target", 1);
  Open();
  Qel::CPtr<IDocument> copied = source->GetDocuments()->GetAt(1);
  {
    CPersistentObjectDataSource data;
    data.AddObject(copied->GetReference().Get());
    data.SetClipboardFlag(true);
    data.DelayRenderData(data.GetClipboardFormat());
    data.SetClipboard();
  }
  const int64_t gone = copied->GetId();
  source->GetDocuments()->DeleteDocuments({copied});
  copied.Release();
  // Made after the deletion, the newest document of the project: it must not answer for the deleted one.
  Qel::CPtr<IDocument> later = source->GetDocuments()->AddNew("Later");
  EXPECT_NE(later->GetId(), gone);
  Select({target});
  Run(0xE125);
  EXPECT_EQ(target->GetDocumentCount(), 1);
  EXPECT_EQ(target->GetDocuments()->GetAt(0)->GetName().Q(), "D0");
}

TEST_F(ProjectExplorer, ScanningWithTheTestDeviceFillsTheSelectedBatch) {
  // Every scan shows the scan dialog first: Scan is pressed in it.
  ScanDialogTest::CPressScan pressScan;
  ASSERT_TRUE(QvTest::UseSaneTestDevice());
  auto batch = Add("Scans");
  Add("Else");
  Open();
  Select({batch});
  dialogs.scanner = 0;
  ASSERT_TRUE(Run(40222));
  ASSERT_FALSE(dialogs.offeredScanners.isEmpty());
  EXPECT_TRUE(dialogs.offeredScanners[0].startsWith("test")) << dialogs.offeredScanners.join(",").toStdString();
  EXPECT_GE(batch->GetDocumentCount(), 1);
  EXPECT_EQ(Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGOpen", 0).Get(), 40222);

  // Cancelling the scanner choice adds nothing.
  const int before = batch->GetDocumentCount();
  dialogs.scanner = -1;
  ASSERT_TRUE(Run(40222));
  EXPECT_EQ(batch->GetDocumentCount(), before);
}

TEST(ProjectExplorerAutomation, AScanAskedForFromOutsideUsesTheNamedScannerWithoutAsking) {
  // Every scan shows the scan dialog first: Scan is pressed in it.
  ScanDialogTest::CPressScan pressScan;
  ASSERT_TRUE(QvTest::UseSaneTestDevice());
  AppTest::UseFreshSettings();
  CScriptedDialogs dialogs;
  dialogs.scanner = -1;
  IProjectExplorerDialogs* previous = SetProjectExplorerDialogs(&dialogs);
  const QString folder = QvTest::NewTempDir();
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    frame->CreateNewProject(folder, "Scans");
    auto* explorer = dynamic_cast<CProjectExplorerFrame*>(frame->GetWorkAreaWindow());
    ASSERT_TRUE(explorer);
    EXPECT_TRUE(frame->ScanWithScanner("test:0"));
    // The empty collection got its first batch, and the scanner's pages went there.
    Qel::CPtr<IProjectBatches> batches = explorer->GetBatches();
    ASSERT_EQ(batches->GetCount(), 1);
    EXPECT_GE(batches->GetAt(0)->GetDocumentCount(), 1);
    EXPECT_TRUE(dialogs.offeredScanners.isEmpty()) << "the scanner was not asked for";
  }));
  SetProjectExplorerDialogs(previous);
  Qel::SetUserSettingsFile({});
}

namespace {
// The recent-profile list as stored.
QStringList RecentProfiles() {
  QStringList names;
  for (const auto& name : Qel::CSetupArray<Qel::CUnicodeString>("Shell\\Import", "RecentImportProfileList").Get())
    names << name.Q();
  return names;
}
void SetRecentProfiles(const QStringList& names) {
  Qel::CArray<Qel::CUnicodeString> stored;
  for (const QString& name : names) stored.Add(Qel::CUnicodeString(name));
  Qel::CSetupArray<Qel::CUnicodeString>("Shell\\Import", "RecentImportProfileList").Set(stored);
}
int OpenButtonCommand() { return Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGOpen", 0).Get(); }
}  // namespace

TEST_F(ProjectExplorer, ImportWithAProfileTakesItsFolderAndKeepsTheRecentListMostRecentFirst) {
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  CBackgroundProcessDialog::SetPollInterval(20);
  const QString inbox = QvTest::NewTempDir();
  auto profile = m_project->GetProjectProperties()->GetHotFolderProfiles()->AddProfile("Mail room", inbox);
  profile->SetSettleTime(Qel::CTimeSpan(10));
  auto drop = [&](const QString& name) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    ASSERT_TRUE(image.save(QDir(inbox).filePath(name)));
  };
  auto target = Add("Target");
  Add("Other");
  SetRecentProfiles({});
  Open();
  Select({target});
  EXPECT_TRUE(Update(40045).IsEnabled());
  EXPECT_FALSE(Update(40737).IsEnabled()) << "no recent profile yet";

  struct Case {
    const char* what;
    QStringList before, after;
  };
  const Case cases[] = {
      {"a first profile", {}, {"Mail room"}},
      {"a sixth profile drops the oldest", {"A", "B", "C", "D", "E"}, {"Mail room", "A", "B", "C", "D"}},
      {"a profile further down comes to the front", {"A", "B", "Mail room"}, {"Mail room", "A", "B"}},
      {"the first profile leaves the list as it is", {"Mail room", "Mail room", "B"}, {"Mail room", "Mail room", "B"}},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetRecentProfiles(c.before);
    drop(QStringLiteral("%1.png").arg(expected));
    dialogs.profileName = "Mail room";
    ASSERT_TRUE(Run(40045));
    EXPECT_TRUE(dialogs.offeredProfiles.contains("Mail room"));
    EXPECT_EQ(RecentProfiles(), c.after);
    EXPECT_EQ(OpenButtonCommand(), 40737);
    EXPECT_EQ(target->GetDocumentCount(), ++expected) << "the folder's file went into the selected batch";
  }

  // A recent entry runs the profile of that name; one that is gone is named to the user and stays listed.
  SetRecentProfiles({"Gone", "Mail room"});
  EXPECT_TRUE(Update(40738).IsEnabled());
  EXPECT_FALSE(Update(40739).IsEnabled()) << "beyond the list";
  drop("last.png");
  ASSERT_TRUE(Run(40738));
  EXPECT_EQ(target->GetDocumentCount(), expected + 1);
  EXPECT_EQ(RecentProfiles(), (QStringList{"Mail room", "Gone"}));
  messages.Handler().PushAnswer(Qel::IDOK);
  ASSERT_TRUE(Run(40738));
  ASSERT_FALSE(messages.Records().empty());
  EXPECT_EQ(messages.Records().back().text.Q(), Qel::CMessage("MSG_SH_PROFILE_IS_ABSENT", "Gone").Q());
  EXPECT_EQ(OpenButtonCommand(), 40030);
  EXPECT_EQ(RecentProfiles(), (QStringList{"Mail room", "Gone"}));

  // A profile that makes its own batches needs none selected.
  profile->SetCreateNewBatch(true);
  Select({});
  drop("own.png");
  const int batches = m_project->GetBatches()->GetCount();
  ASSERT_TRUE(Run(40045));
  ASSERT_EQ(m_project->GetBatches()->GetCount(), batches + 1);
  EXPECT_EQ(m_project->GetBatches()->GetAt(batches)->GetDocumentCount(), 1);
  // With nothing in its folder, it leaves no empty batch behind; nor with its folder gone (refused, as before).
  ASSERT_TRUE(Run(40045));
  EXPECT_EQ(m_project->GetBatches()->GetCount(), batches + 1);
  profile->SetFolder(QDir(inbox).filePath("gone"));
  try {
    Run(40045);
  } catch (const Qel::CException& e) {
    EXPECT_TRUE(e.GetMessageText().Q().contains("gone")) << e.GetMessageText().Q().toStdString();
  }
  EXPECT_EQ(m_project->GetBatches()->GetCount(), batches + 1);
}

namespace {
// A definition of one text field; the batch's documents are bound to it and hold a value each.
int64_t DefineNames(IProject* project, const Qel::CArray<Qel::CPtr<IBatch>>& batches) {
  Qel::CPtr<IDocumentTemplate> definition = project->GetDocumentDefinitions()->AddNew("Names");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> section = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
  const int64_t field = section->GetChildNodes()->CreateNode(TNT_Text, "Name")->GetId();
  for (const auto& batch : batches)
    for (int i = 0; i < batch->GetDocumentCount(); ++i) {
      Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(i);
      document->SetTemplate(definition.Get(), 0, 0);
      document->SetFieldValue(field, QStringLiteral("%1 %2").arg(batch->GetName().Q()).arg(i + 1), FVT_Text, true, {});
    }
  return field;
}
QString ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
}  // namespace

// The batches' own settings: their type's data-file settings, a file named after each batch beside the project.
void SetOwnTypeExport(IProject& project, const QString& folder, int existingFileAction = EFA_Rewrite) {
  RegisterExportClasses();
  // Defined, not recognised, the documents count as erroneous: the user's standing answer exports them.
  GetShellSettings().m_dialogFlags.ShowErroneousDocumentExportDialog = false;
  GetShellSettings().m_skipErroneousDocumentsExport = false;
  const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
  options->SetFileFormat(DFF_Csv);
  options->SetFolder(folder);
  options->SetSubfolderPerBatch(0);
  options->SetAllowedDocuments(2);
  options->GetFileNaming()->SetTemplate(Qel::GetMessageText("MSG_EN_DEFAULT_BATCH_TITLE"));
  options->SetExistingFileAction(existingFileAction);
  const Qel::CPtr<IBatchType> own = project.GetProjectProperties()->GetDefaultBatchType();
  CSyncWriter writer(own.Get());
  own->SetExportOptions(options.Get());
  writer.CommitWrite();
}

TEST_F(ProjectExplorer, ExportOfWholeBatchesRunsAsABackgroundTaskWithItsProgressDialog) {
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  CBackgroundProcessDialog::SetPollInterval(20);
  auto a = Add("Alpha", 2), b = Add("Beta", 1);
  DefineNames(m_project.Get(), {a, b});
  SetOwnTypeExport(*m_project, "Export");
  Open();
  Select({a, b});
  ASSERT_TRUE(Run(40057));
  const QString folder = QDir(m_folder).filePath("P/Export");
  EXPECT_TRUE(ReadAll(QDir(folder).filePath("Alpha.csv")).contains("Alpha 2"));
  EXPECT_TRUE(ReadAll(QDir(folder).filePath("Beta.csv")).contains("Beta 1"));
  EXPECT_EQ(a->GetExportedCount(), 2);
  EXPECT_EQ(b->GetExportedCount(), 1);
}

// Export Batch runs each batch's own settings, not a file of its own making: a definition's profile writes where it
// says, and a batch exported before is exported again only when the user says so.
TEST_F(ProjectExplorer, ExportBatchRunsTheDefinitionsProfilesAndAsksBeforeItRepeats) {
  auto a = Add("Alpha", 2);
  DefineNames(m_project.Get(), {a});
  RegisterExportClasses();
  // Defined, not recognised, the documents count as erroneous: the user's standing answer exports them.
  settings.m_dialogFlags.ShowErroneousDocumentExportDialog = false;
  settings.m_skipErroneousDocumentsExport = false;
  const QString out = QvTest::NewTempDir();
  const Qel::CPtr<IFileExportOptions> profile = CreateFileExportOptions();
  profile->SetName("Ledger");
  profile->SetFileFormat(DFF_Csv);
  profile->SetFolder(out);
  profile->SetSubfolderPerBatch(0);
  profile->SetAllowedDocuments(2);
  profile->SetExistingFileAction(EFA_Append);
  profile->GetFileNaming()->SetTemplate("ledger");
  m_project->GetDocumentDefinitions()->GetAt(0)->GetExportProfiles()->Insert(-1, profile.Get());
  const auto rows = [&] {
    QFile file(out + "/ledger.csv");
    return file.open(QIODevice::ReadOnly)
               ? int(QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts).size()) - 1
               : -1;
  };
  Open();
  Select({a});
  ASSERT_TRUE(Run(40057));
  EXPECT_EQ(rows(), 2);
  EXPECT_FALSE(QDir(m_folder).exists("P/Export")) << "no file of the command's own making";
  EXPECT_EQ(a->GetExportedCount(), 2);
  // Again: asked first; No leaves the file as it was.
  messages.Handler().PushAnswer(Qel::IDNO);
  Run(40057);
  EXPECT_EQ(rows(), 2);
  EXPECT_GE(messages.Records().size(), 1u);
}

// Fault of an export run in the background (the default), which never asked about a file that is there and kept
// both silently: the question comes over the task's window as in the foreground, its answer is what happens, an
// answer made to hold for the run is not asked again, and closing the question cancels the run with nothing
// written.
TEST_F(ProjectExplorer, AnExportInTheBackgroundAsksAboutAFileThereAsOneInTheForegroundDoes) {
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  CBackgroundProcessDialog::SetPollInterval(20);
  const auto restore =
      qScopeGuard([] { CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL); });
  auto alpha = Add("Alpha", 2), beta = Add("Beta", 1), gamma = Add("Gamma", 1), delta = Add("Delta", 1);
  DefineNames(m_project.Get(), {alpha, beta, gamma, delta});
  const QString out = QvTest::NewTempDir();
  SetOwnTypeExport(*m_project, out, EFA_Ask);
  for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"}) {
    QFile there(QStringLiteral("%1/%2.csv").arg(out, name));
    ASSERT_TRUE(there.open(QIODevice::WriteOnly));
    there.write("kept by hand\r\n");
  }
  const auto asked = [&](const char* name) {
    return Qel::CMessage("MSG_SH_EXPORT_FILE_EXISTS",
                         QDir::toNativeSeparators(QStringLiteral("%1/%2.csv").arg(out, name)))
        .Q();
  };
  Open();
  {
    // Keep both: the rows go beside the file under a numbered name.
    ExportTest::CFileExistsAnswers answers({CFileExistsDialog::IDC_ANSWER_2});
    ExportTest::CFinishedRunCloser closer;
    Select({alpha});
    Run(40057);
    EXPECT_EQ(answers.asked, QStringList{asked("Alpha")});
  }
  EXPECT_EQ(ReadAll(out + "/Alpha.csv"), "kept by hand\r\n");
  EXPECT_TRUE(ReadAll(out + "/Alpha (2).csv").contains("Alpha 2"));
  EXPECT_EQ(alpha->GetExportedCount(), 2);
  {
    // Closing the question cancels the run: nothing is written, nothing marked.
    ExportTest::CFileExistsAnswers answers({0});
    ExportTest::CFinishedRunCloser closer;
    Select({beta});
    Run(40057);
    EXPECT_EQ(answers.asked, QStringList{asked("Beta")});
  }
  EXPECT_EQ(ReadAll(out + "/Beta.csv"), "kept by hand\r\n");
  EXPECT_FALSE(QFileInfo::exists(out + "/Beta (2).csv"));
  EXPECT_EQ(beta->GetExportedCount(), 0);
  {
    // Skip, for the rest of the run: asked once for both batches, both files left as they were and unmarked.
    ExportTest::CFileExistsAnswers answers({CFileExistsDialog::IDC_ANSWER_1}, true);
    ExportTest::CFinishedRunCloser closer;
    Select({gamma, delta});
    Run(40057);
    EXPECT_EQ(answers.asked.size(), 1) << answers.asked.join('\n').toStdString();
  }
  EXPECT_EQ(ReadAll(out + "/Gamma.csv"), "kept by hand\r\n");
  EXPECT_EQ(ReadAll(out + "/Delta.csv"), "kept by hand\r\n");
  EXPECT_EQ(gamma->GetExportedCount() + delta->GetExportedCount(), 0);
}

namespace {
// Runs the program's events until the task has ended (QTRY would leave a gtest body silently).
bool WaitForEnd(IBackgroundTask* task) {
  QDeadlineTimer deadline(10000);
  while (task->GetState() < BTS_Done && !deadline.hasExpired()) QTest::qWait(10);
  return task->GetState() >= BTS_Done;
}
}  // namespace

TEST_F(ProjectExplorer, ABatchTheExportTaskCannotExportIsItsErrorAndTheOthersAreExported) {
  auto a = Add("Alpha", 1), b = Add("Beta", 1), c = Add("Gamma", 1);
  DefineNames(m_project.Get(), {a, b, c});
  const QString folder = QvTest::NewTempDir();
  SetOwnTypeExport(*m_project, folder);
  const auto documentsOf = [](const Qel::CPtr<IBatch>& batch) {
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    for (int i = 0; i < batch->GetDocumentCount(); ++i) documents.Add(batch->GetDocuments()->GetAt(i));
    return std::make_pair(batch, documents);
  };
  Qel::CPtr<IBackgroundTask> task = StartBatchSettingsExportTask({documentsOf(a), documentsOf(b), documentsOf(c)});
  // Beta goes while the task waits for its turn.
  m_project->GetBatches()->DeleteBatch(b.Get());
  ASSERT_TRUE(WaitForEnd(task.Get()));
  EXPECT_EQ(task->GetState(), int(BTS_EndedNotAll));
  EXPECT_EQ(task->GetDoneCount(), 2) << "the documents of the batches exported or tried; the deleted one had none left";
  EXPECT_EQ(task->GetLeftCount(), 0);
  EXPECT_EQ(task->GetProgress(), 100);
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  ASSERT_EQ(messages.GetSize(), 1u);
  EXPECT_EQ(messages[0]->GetType(), int(BTM_Error));
  EXPECT_EQ(messages[0]->GetError().Key(), Qel::CUnicodeString("MSG_SH_EXPORT_BATCH_FAILED"));
  EXPECT_EQ(a->GetExportedCount(), 1);
  EXPECT_EQ(c->GetExportedCount(), 1);
  EXPECT_EQ(QDir(folder).entryList({"*.csv"}, QDir::Files), (QStringList{"Alpha.csv", "Gamma.csv"}));

  // Cancelled before it began: nothing is written.
  const QString other = QvTest::NewTempDir();
  SetOwnTypeExport(*m_project, other);
  Qel::CPtr<IBackgroundTask> cancelled = StartBatchSettingsExportTask({documentsOf(a)});
  cancelled->Cancel();
  ASSERT_TRUE(WaitForEnd(cancelled.Get()));
  EXPECT_EQ(cancelled->GetState(), int(BTS_Cancelled));
  EXPECT_TRUE(QDir(other).entryList({"*.csv"}, QDir::Files).isEmpty());
}

// The project closing stops an export task before its next batch: the task shows as cancelled and reports no more,
// and nothing is exported after the close.
TEST_F(ProjectExplorer, ClosingTheProjectStopsTheExportTaskBeforeItsNextBatch) {
  auto a = Add("Alpha", 1), b = Add("Beta", 1);
  DefineNames(m_project.Get(), {a, b});
  const QString folder = QvTest::NewTempDir();
  SetOwnTypeExport(*m_project, folder);
  std::vector<std::pair<Qel::CPtr<IBatch>, Qel::CArray<Qel::CPtr<IDocument>>>> work;
  for (const Qel::CPtr<IBatch>& batch : {a, b}) work.emplace_back(batch, Qel::CArray<Qel::CPtr<IDocument>>{});
  for (auto& [batch, documents] : work) documents.Add(batch->GetDocuments()->GetAt(0));
  const Qel::CUnicodeString path = m_project->GetPath();
  int heard = 0;
  Qel::CPtr<IBackgroundTask> task =
      StartBatchSettingsExportTask(work, [&heard](IBatch&, const Export::CExportRunOutcome&) { ++heard; });
  work.clear();
  a = b = nullptr;
  m_project->CloseProject();
  EXPECT_FALSE(task->IsValid());
  EXPECT_EQ(task->GetState(), int(BTS_Cancelled));
  // The turn the task had asked for comes and finds it stopped.
  QTest::qWait(0);
  QCoreApplication::processEvents();
  EXPECT_EQ(task->GetState(), int(BTS_Cancelled));
  EXPECT_EQ(heard, 0);
  EXPECT_TRUE(QDir(folder).entryList({"*.csv"}, QDir::Files).isEmpty());
  m_project->OpenProject(path);
}

TEST_F(ProjectExplorer, ImportWithAScanningProfileScansIntoTheOneSelectedBatch) {
  ASSERT_TRUE(QvTest::UseSaneTestDevice());
  RegisterScanningProfileClasses();
  const auto store = Qel::CreateObject<IScanningProfiles>("Pellomar7Controller.ScanningProfiles");
  const auto profile = store->AddProfile("Desk scanner", "test:0", ScanManager::SST_Sane);
  auto batch = Add("Scans");
  Add("Else");
  SetRecentProfiles({});
  Open();
  Select({batch});
  dialogs.profileName = "Desk scanner";
  ASSERT_TRUE(Run(40045));
  EXPECT_GE(batch->GetDocumentCount(), 1);
  EXPECT_EQ(RecentProfiles(), (QStringList{"Desk scanner"}));

  // With batches in the project a scanning profile needs the one batch its pages go to.
  Select({});
  const int before = batch->GetDocumentCount();
  messages.Handler().PushAnswer(Qel::IDOK);
  try {
    Run(40045);
  } catch (const Qel::CException& error) {
    EXPECT_EQ(error.GetMessageText().Q(), Qel::CMessage("ERR_SH_IMPORT_CURRENT_BATCH_MUST_BE_SPECIFIED").Q());
  }
  EXPECT_EQ(batch->GetDocumentCount(), before);
  store->DeleteProfile(profile);
}

TEST(ProjectExplorerAutomation, AScanAskedForFromOutsideGoesIntoTheShownBatch) {
  // Every scan shows the scan dialog first: Scan is pressed in it.
  ScanDialogTest::CPressScan pressScan;
  ASSERT_TRUE(QvTest::UseSaneTestDevice());
  AppTest::UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  AppTest::CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(AppTest::RunApp(start, [&](CLumoApp& app) {
    CMainFrame* frame = app.GetMainFrame();
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    frame->CreateNewProject(folder, "Scans");
    const Qel::CPtr<IBatch> batch = GetCurrentProject()->GetWorkspace()->GetBatches()->AddNew("Tuesday");
    frame->OpenBatch(batch.Get());
    auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame->GetWorkAreaWindow());
    ASSERT_TRUE(explorer);
    // Two test devices: only the name given keeps the choice from being asked.
    EXPECT_TRUE(frame->ScanWithScanner("test:1"));
    EXPECT_EQ(batch->GetDocumentCount(), 1);
    EXPECT_TRUE(explorer->GetPendingScannerName().IsEmpty()) << "the name holds for that one scan";
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
