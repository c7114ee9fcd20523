// The project explorer's batch commands as the running program offers them: batch type, integrity errors, a new
// definition, batches another station made, and what adding images says and does afterwards. Each is driven
// through the real main window, its routing and its own dialogs.

#include "BatchTypes/BatchTypesListDlg.h"
#include "AppTestSupport.h"
#include "Dialogs/Project/DocumentTemplateWizard.h"
#include "WizardAnswer.h"
#include "EngineResults.h"
#include "MenuTestSupport.h"
#include "Verification/VerificationDialog.h"
#include "Dialogs/Import/AddImagesDialog.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "EngineDefinitionFiles.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineSync.h"
#include "ExportLedger.h"
#include "ExportOptions.h"
#include "ExportRunTestSupport.h"
#include "Explorer/Items/BatchItems.h"
#include "Services/ListItem.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Explorer/Items/SuperGridView.h"
#include "Views/ObjectItem.h"
#include "Frame/MainFrame.h"
#include "FrameBase/MainFrameBars.h"
#include "Frame/MainFrameCommandIds.h"
#include "QelMessage.h"

#include <QComboBox>
#include "QelSetup.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TestSupport.h"
#include "Unsup/FileList.h"
#include "WexApp.h"

#include <QApplication>
#include <QFileDialog>
#include <QGuiApplication>
#include <QWindow>
#include <QImage>
#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QInputDialog>
#include <QMenuBar>
#include <QStyle>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QPointer>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace QV_FILE_NS {

using namespace FormsController;
using AppTest::CStart;
using AppTest::RunApp;

namespace {

// View ▸ Work Batches.
constexpr Wex::UINT kExplorerWorkBatchList = 40764;
// Project ▸ Close Project.
constexpr Wex::UINT kExplorerCloseProject = 40017;

QString ExplorerStatusText(CMainFrame& frame) {
  CMainFrameStatusBar& bar = frame.GetStatusBarPane();
  return bar.GetPaneText(bar.CommandToIndex(CMainFrameStatusBar::ID_MESSAGE_PANE)).Q();
}

void ForgetExplorerRecentProjects() {
  CFileList& list = GetLumoApp().GetRecentFiles();
  while (list.CountUsedEntries() > 0) list.RemoveFile(0);
  list.Save();
}

CProjectExplorerFrame* ShownExplorer(CMainFrame& frame) {
  return dynamic_cast<CProjectExplorerFrame*>(frame.GetWorkAreaWindow());
}

bool CommandEnabled(CMainFrame& frame, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(&frame, true);
  return ui.IsEnabled();
}

// Answers the program's batch-type chooser (the project's own type first, then the project's types).
class CBatchTypeAnswer {
public:
  explicit CBatchTypeAnswer(QString answer, bool accept = true) : m_answer(std::move(answer)), m_accept(accept) {
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      auto* dialog = qobject_cast<BatchTypes::CSelectBatchTypeDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++shown;
      offered = dialog->Combo()->currentText();
      items.clear();
      for (int i = 0; i < dialog->Combo()->count(); ++i) items << dialog->Combo()->itemText(i);
      dialog->Combo()->setCurrentIndex(dialog->Combo()->findText(m_answer));
      m_accept ? dialog->accept() : dialog->reject();
    });
    m_timer.start(5);
  }
  int shown = 0;
  QString offered;
  QStringList items;

private:
  QString m_answer;
  bool m_accept;
  QTimer m_timer;
};

// Picks files in the program's own Add Images dialog.
class CAddImagesAnswer {
public:
  explicit CAddImagesAnswer(const QString& file) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, file] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++shown;
      dialog->setDirectory(QFileInfo(file).absolutePath());
      dialog->selectFile(QFileInfo(file).fileName());
      // As the Open button does: the file dialog takes the selection in its own accept.
      static_cast<QDialog*>(dialog)->accept();
    });
    m_timer.start(5);
  }
  int shown = 0;

private:
  QTimer m_timer;
};

QString WhitePage(const QString& folder, const QString& name) {
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(Qt::white);
  const QString path = QDir(folder).filePath(name);
  page.save(path);
  return path;
}

// A batch of as many documents of the definition, named after it and numbered.
Qel::CPtr<IBatch> BatchOfDefinedDocuments(IProject* workspace, IDocumentTemplate* definition, const QString& name,
                                          int documents) {
  Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew(name);
  for (int i = 0; i < documents; ++i)
    batch->GetDocuments()->AddNew(QStringLiteral("%1 %2").arg(name).arg(i + 1))->SetTemplate(definition, 0, 0);
  return batch;
}

// The batches' own settings: a data file named after each batch in the folder (made; empty when it cannot be).
// Defined, not recognised, the documents count as erroneous: the user's standing answer exports them.
QString ExportEachBatchToADataFileIn(IProject* workspace, const QString& out) {
  RegisterExportClasses();
  GetLumoApp().GetShellSettings()->m_dialogFlags.ShowErroneousDocumentExportDialog = false;
  GetLumoApp().GetShellSettings()->m_skipErroneousDocumentsExport = false;
  if (!QDir().mkpath(out)) return {};
  const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
  options->SetFileFormat(DFF_Csv);
  options->SetFolder(out);
  options->SetSubfolderPerBatch(0);
  options->SetAllowedDocuments(2);
  options->GetFileNaming()->SetTemplate(Qel::GetMessageText("MSG_EN_DEFAULT_BATCH_TITLE"));
  const Qel::CPtr<IBatchType> own = workspace->GetProjectProperties()->GetDefaultBatchType();
  CSyncWriter writer(own.Get());
  own->SetExportOptions(options.Get());
  writer.CommitWrite();
  return out;
}

}  // namespace

TEST(ProjectExplorerCommands, BatchTypeAndIntegrityErrorsAreOfferedForTheSelectedBatches) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Types", [&](CLumoApp& app, CMainFrame& frame, const QString& folder) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    const int64_t invoices = workspace->GetBatchTypes()->AddNew("Invoices")->GetId();
    const int64_t letters = workspace->GetBatchTypes()->AddNew("Letters")->GetId();
    Qel::CPtr<IBatch> broken = workspace->GetBatches()->AddNew("Broken");
    broken->SetBatchType(letters);
    broken->GetDocuments()->AddNew("Lost");
    Qel::CPtr<IBatch> whole = workspace->GetBatches()->AddNew("Whole");
    whole->AddImageFiles({WhitePage(folder, "a.png")}, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(ShownExplorer(frame), nullptr);
    CProjectExplorerFrame& explorer = *ShownExplorer(frame);
    QvTest::CScriptedMessages messages;

    // Nothing selected: neither command.
    explorer.SelectBatches({});
    EXPECT_FALSE(CommandEnabled(frame, CProjectExplorerFrame::ID_CHANGE_BATCH_TYPE));
    EXPECT_FALSE(CommandEnabled(frame, CProjectExplorerFrame::ID_SHOW_BATCH_ERRORS));

    // Two batches get the one type chosen; the dialog starts on the first batch's type.
    explorer.SelectBatches({broken, whole});
    ASSERT_TRUE(CommandEnabled(frame, CProjectExplorerFrame::ID_CHANGE_BATCH_TYPE));
    EXPECT_FALSE(CommandEnabled(frame, CProjectExplorerFrame::ID_SHOW_BATCH_ERRORS)) << "one batch at a time";
    {
      CBatchTypeAnswer answer("Invoices", false);
      frame.OnCmdMsg(CProjectExplorerFrame::ID_CHANGE_BATCH_TYPE, Wex::CN_COMMAND, nullptr);
      EXPECT_EQ(answer.shown, 1);
      EXPECT_EQ(answer.offered, "Letters");
      EXPECT_EQ(answer.items,
                QStringList({Qel::GetMessageText("MSG_SH_DEFAULT_BATCH_TYPE_NAME").Q(), "Invoices", "Letters"}));
      EXPECT_EQ(broken->GetBatchType(), letters) << "cancelled";
    }
    {
      CBatchTypeAnswer answer("Invoices");
      frame.OnCmdMsg(CProjectExplorerFrame::ID_CHANGE_BATCH_TYPE, Wex::CN_COMMAND, nullptr);
      EXPECT_EQ(answer.shown, 1);
    }
    EXPECT_EQ(broken->GetBatchType(), invoices);
    EXPECT_EQ(whole->GetBatchType(), invoices);

    // The integrity report names what is wrong, or says that nothing is.
    explorer.SelectBatches({broken});
    ASSERT_TRUE(CommandEnabled(frame, CProjectExplorerFrame::ID_SHOW_BATCH_ERRORS));
    frame.OnCmdMsg(CProjectExplorerFrame::ID_SHOW_BATCH_ERRORS, Wex::CN_COMMAND, nullptr);
    explorer.SelectBatches({whole});
    frame.OnCmdMsg(CProjectExplorerFrame::ID_SHOW_BATCH_ERRORS, Wex::CN_COMMAND, nullptr);
    ASSERT_EQ(messages.Records().size(), 2u);
    EXPECT_EQ(messages.Records()[0].text.Q(),
              Qel::CError("ERR_EN_BATCH_DOCUMENT_WITHOUT_PAGES", {"Lost"}).GetMessageText().Q());
    EXPECT_EQ(messages.Records()[1].text.Q(), Qel::CMessage("MSG_SH_NO_ERRORS_IN_BATCH").Q());
  }));
}

TEST(ProjectExplorerCommands, NewDocumentDefinitionOpensTheDefinitionWizardWhoseButtonsCarryWordsOnly) {
  // What the wizard makes is shown by the wizard's own tests; here: the command reaches it, Cancel makes nothing.
  EXPECT_TRUE(AppTest::RunWithNewProject("Definitions", [&](CLumoApp& app, CMainFrame& frame, const QString& folder) {
    // The wizard looks for scanners as it starts; SANE reads its configuration folder only once a process.
    EXPECT_TRUE(QvTest::UseSaneTestDevice());
    Qel::CPtr<IDocumentTemplatesDB> definitions = GetCurrentProject()->GetWorkspace()->GetDocumentDefinitions();
    ASSERT_TRUE(CommandEnabled(frame, CProjectExplorerFrame::ID_NEW_DOCUMENT_TEMPLATE));
    QStringList buttonImages;
    QvTest::CWizardAnswer<CDocumentTemplateWizard> cancel([&](CDocumentTemplateWizard& wizard) {
      for (QAbstractButton* button : wizard.findChildren<QAbstractButton*>())
        if (button->isVisible() && !button->icon().isNull()) buttonImages << button->text();
      wizard.reject();
    });
    frame.OnCmdMsg(CProjectExplorerFrame::ID_NEW_DOCUMENT_TEMPLATE, Wex::CN_COMMAND, nullptr);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(definitions->GetCount(), 0);
    EXPECT_EQ(buttonImages, QStringList()) << "the wizard's buttons carry their words only";
    // Offscreen Qt puts no images on dialog buttons anyway; under X without a desktop theme it would.
    EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons), 0);
    EXPECT_TRUE(QApplication::style()->inherits("QProxyStyle")) << "the program's own style answers it";
  }));
}

TEST(ProjectExplorerCommands, BatchesAnotherWriterMadeOrRemovedShowWhenTheListIsOpenedAgain) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Shared", [&](CLumoApp& app, CMainFrame& frame, const QString& folder) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    Qel::CPtr<IBatch> kept = workspace->GetBatches()->AddNew("Kept");
    Qel::CPtr<IBatch> gone = workspace->GetBatches()->AddNew("Gone");

    // A second writer on the same project file adds a batch and removes one.
    {
      Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
      other->OpenProject(workspace->GetPath());
      other->GetBatches()->AddNew("Theirs");
      other->GetBatches()->DeleteBatch(other->GetBatches()->FindBatchById(gone->GetId()).Get());
      other->CloseProject();
    }
    // The engine names new batches after the store, not after what this station knew.
    frame.OnCmdMsg(ID_TEST_BATCH_LIST, Wex::CN_COMMAND, nullptr);
    frame.OnCmdMsg(kExplorerWorkBatchList, Wex::CN_COMMAND, nullptr);
    ASSERT_NE(ShownExplorer(frame), nullptr);
    CProjectExplorerFrame& explorer = *ShownExplorer(frame);
    ASSERT_FALSE(explorer.ShowsTestBatches());
    CSuperGridView* grid = explorer.GetGrid();
    ASSERT_NE(grid, nullptr);
    QStringList rows;
    for (int r = 0; r < grid->GetItemCount(); ++r)
      if (auto* row = dynamic_cast<CBatchItem*>(grid->GetRowItem(r))) rows << row->GetBatch()->GetName().Q();
    EXPECT_EQ(rows, QStringList({"Kept", "Theirs"}));
    EXPECT_TRUE(gone->IsDeleted());
    EXPECT_FALSE(kept->IsDeleted());
  }));
}

TEST(ProjectExplorerCommands, AddImagesSaysWhatItAddedAndRecognisesTheNewDocumentsWhenThereIsADefinition) {
  CBackgroundProcessDialog::SetPollInterval(20);
  const auto restore =
      qScopeGuard([] { CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL); });
  EXPECT_TRUE(AppTest::RunWithNewProject("Adding", [&](CLumoApp& app, CMainFrame& frame, const QString& folder) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
    ASSERT_NE(ShownExplorer(frame), nullptr);
    CProjectExplorerFrame& explorer = *ShownExplorer(frame);
    explorer.SelectBatches({batch});
    {
      // Without a definition nothing could be read: the pages come in and are left alone.
      CAddImagesAnswer answer(WhitePage(folder, "first.png"));
      frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
      EXPECT_EQ(answer.shown, 1);
    }
    ASSERT_EQ(batch->GetDocumentCount(), 1);
    EXPECT_EQ(ExplorerStatusText(frame), Qel::CMessage("MSG_SH_ADDING_IMAGES_ENDED", Qel::CUnicodeString("1"),
                                                       Qel::CUnicodeString("1"), Qel::CUnicodeString("Monday"))
                                             .Q());
    EXPECT_EQ(batch->GetAnalyzedCount(), 0);

    // With a definition in the project the new document is recognised (which analyses it first); the one added
    // before stays as it was.
    workspace->GetDocumentDefinitions()->AddNew("Invoice");
    explorer.SelectBatches({batch});
    {
      CAddImagesAnswer answer(WhitePage(folder, "second.png"));
      frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
    }
    ASSERT_EQ(batch->GetDocumentCount(), 2);
    EXPECT_FALSE(batch->GetDocuments()->GetAt(0)->IsUndefined());
    EXPECT_TRUE(batch->GetDocuments()->GetAt(1)->IsUndefined()) << "analysed, matching no definition";
    EXPECT_EQ(batch->GetAnalyzedCount(), 1);
    // The last run says how far it got.
    EXPECT_EQ(ExplorerStatusText(frame),
              Qel::CMessage("MSG_SH_RECOGNITION_ENDED", Qel::CUnicodeString("0"), Qel::CUnicodeString("1")).Q());

    // The option off, nothing follows the adding.
    GetLumoApp().GetShellSettings()->m_recognizeAfterAdding = false;
    {
      CAddImagesAnswer answer(WhitePage(folder, "third.png"));
      frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
    }
    ASSERT_EQ(batch->GetDocumentCount(), 3);
    EXPECT_EQ(batch->GetAnalyzedCount(), 1);
    ForgetExplorerRecentProjects();
  }));
  Qel::SetUserSettingsFile({});
}

TEST(ProjectExplorerCommands, BatchRowsShowTheNotesAndTheConfidenceOfTheirDocuments) {
  AppTest::UseFreshSettings();
  const QString folder = QvTest::NewTempDir();
  CStart start;
  start.commandLine = "/Station:Admin";
  EXPECT_TRUE(RunApp(start, [&](CLumoApp& app) {
    ASSERT_TRUE(QvTest::WaitUntil([&] { return !app.IsSplashShown(); }, 10000));
    CMainFrame& frame = GetMainFrame();
    frame.CreateNewProject(folder, "Rows");
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
    batch->GetDocuments()->AddNew("a");
    batch->GetDocuments()->AddNew("b");
    batch->GetDocuments()->AddNew("c");
    // What recognition and the runs leave, written as they store it.
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "explorer-rows");
      db.setDatabaseName(workspace->GetPath().Q());
      ASSERT_TRUE(db.open());
      QSqlQuery query(db);
      ASSERT_TRUE(query.exec("UPDATE qv_documents SET recognized_chars = 600, verify_chars = 6 WHERE name = 'a'"));
      ASSERT_TRUE(query.exec("UPDATE qv_documents SET recognized_chars = 400, verify_chars = 4 WHERE name = 'b'"));
      ASSERT_TRUE(query.exec("UPDATE qv_documents SET process_notes = 'no definition\tmatched' WHERE name = 'b'"));
      query.finish();
      db.close();
    }
    QSqlDatabase::removeDatabase("explorer-rows");
    frame.OnCmdMsg(ID_TEST_BATCH_LIST, Wex::CN_COMMAND, nullptr);
    frame.OnCmdMsg(kExplorerWorkBatchList, Wex::CN_COMMAND, nullptr);
    ASSERT_NE(ShownExplorer(frame), nullptr);
    CSuperGridView* grid = ShownExplorer(frame)->GetGrid();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->GetItemCount(), 1);
    auto* row = dynamic_cast<CBatchListItem*>(grid->GetRowItem(0));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->GetColumnText(9).Q(), "b: no definition matched");
    EXPECT_EQ(row->GetColumnText(12).Q(),
              FormatCharacterLevel(Qel::GetMessageText("MSG_SH_CONFIDENCE_LEVEL"), 990, 1000).Q());
  }));
}

TEST(ProjectExplorerCommands, AddImagesTurnsThePagesAsChosenAndOffersTheChoiceAgainForTheSameBatchType) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Turning", [&](CLumoApp& app, CMainFrame& frame, const QString& folder) {
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    const Qel::CPtr<IBatchType> claims = workspace->GetBatchTypes()->AddNew("Claims");
    Qel::CPtr<IBatch> monday = workspace->GetBatches()->AddNew("Monday");
    Qel::CPtr<IBatch> tuesday = workspace->GetBatches()->AddNew("Tuesday");
    tuesday->SetBatchType(claims->GetId());
    ASSERT_NE(ShownExplorer(frame), nullptr);
    CProjectExplorerFrame& explorer = *ShownExplorer(frame);
    const auto pageSize = [](IBatch& batch, int document) {
      return batch.GetDocuments()->GetAt(document)->GetPages()->GetAt(0)->GetImage().size();
    };

    // Turned clockwise in the preprocessing dialog: the 400 × 300 page comes in upright.
    explorer.SelectBatches({monday});
    {
      AppTest::CAddImagesDialogAnswer answer(WhitePage(folder, "first.png"));
      answer.rotation = IR_Clockwise;
      frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
      EXPECT_EQ(answer.shown, 1);
      EXPECT_FALSE(answer.choiceEnabled) << "a whole batch has no current document";
      EXPECT_FALSE(answer.rotateWasChecked);
      EXPECT_TRUE(answer.separationWasEnabled);
    }
    ASSERT_EQ(monday->GetDocumentCount(), 1);
    EXPECT_EQ(pageSize(*monday, 0), QSize(300, 400));

    // The same batch type again: the dialog offers the turn chosen, and without opening it the pages are turned.
    {
      AppTest::CAddImagesDialogAnswer answer(WhitePage(folder, "second.png"));
      answer.rotation = IR_Clockwise;
      frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
      EXPECT_TRUE(answer.rotateWasChecked);
    }
    {
      AppTest::CAddImagesDialogAnswer answer(WhitePage(folder, "third.png"));
      frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
    }
    ASSERT_EQ(monday->GetDocumentCount(), 3);
    EXPECT_EQ(pageSize(*monday, 1), QSize(300, 400));
    EXPECT_EQ(pageSize(*monday, 2), QSize(300, 400)) << "turned as chosen the time before";

    // Another batch type starts from its own options: nothing turned.
    explorer.SelectBatches({tuesday});
    {
      AppTest::CAddImagesDialogAnswer answer(WhitePage(folder, "fourth.png"));
      answer.rotation = 0;
      frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
      EXPECT_FALSE(answer.rotateWasChecked);
    }
    ASSERT_EQ(tuesday->GetDocumentCount(), 1);
    EXPECT_EQ(pageSize(*tuesday, 0), QSize(400, 300));

    // Cancelling the dialog adds nothing.
    explorer.SelectBatches({monday});
    {
      QTimer cancel;
      QObject::connect(&cancel, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) dialog->reject();
      });
      cancel.start(5);
      frame.OnCmdMsg(CProjectExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
    }
    EXPECT_EQ(monday->GetDocumentCount(), 3);
    ResetSavedImportOptionsOwner(claims->GetId());
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  }));
}

TEST(ProjectExplorerCommands, ImportDocumentDefinitionTakesTheDefinitionOfTheChosenFileAndSaysSo) {
  // A definition file made by another project.
  RegisterEngineClasses();
  const QString files = QvTest::NewTempDir();
  const QString file = QDir(files).filePath("Receipt.qvdot");
  {
    Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    other->CreateProject(QvTest::NewTempDir(), "Other", 0);
    const Qel::CPtr<IDocumentTemplate> receipt = other->GetDocumentDefinitions()->AddNew("Receipt");
    const Qel::CPtr<ITemplateNodes> sections = receipt->GetTemplateNodes();
    (sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section, "Receipt"))
        ->GetChildNodes()
        ->CreateNode(TNT_Text, "Total");
    ExportDefinitionToFile(*other->GetDocumentDefinitions(), receipt.Get(), file);
    other->CloseProject();
  }
  EXPECT_TRUE(AppTest::RunWithNewProject("Definitions", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    ASSERT_NE(ShownExplorer(frame), nullptr);
    EXPECT_TRUE(CommandEnabled(frame, CProjectExplorerFrame::ID_IMPORT_DOCUMENT_TEMPLATE));
    QString caption;
    QStringList types;
    const auto answerWith = [&](const QString& chosen, bool accept) {
      auto* timer = new QTimer;
      QObject::connect(timer, &QTimer::timeout, [&, timer, chosen, accept] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        timer->stop();
        caption = dialog->windowTitle();
        types = dialog->nameFilters();
        dialog->setDirectory(QFileInfo(chosen).absolutePath());
        dialog->selectFile(QFileInfo(chosen).fileName());
        accept ? static_cast<QDialog*>(dialog)->accept() : dialog->reject();
      });
      timer->start(5);
      return std::unique_ptr<QTimer>(timer);
    };
    {
      const auto answer = answerWith(file, false);
      frame.OnCmdMsg(CProjectExplorerFrame::ID_IMPORT_DOCUMENT_TEMPLATE, Wex::CN_COMMAND, nullptr);
    }
    EXPECT_EQ(workspace->GetDocumentDefinitions()->GetCount(), 0) << "cancelled";
    EXPECT_EQ(caption, Qel::CMessage("MSG_SH_IMPORT_DOCUMENT_TEMPLATE_CAPTION").Q());
    EXPECT_EQ(types, QStringList{Qel::CMessage("MSG_SH_IMPORT_DOCUMENT_TEMPLATE_QV_FILTER").Q() + " (*.qvdot)"});
    {
      const auto answer = answerWith(file, true);
      frame.OnCmdMsg(CProjectExplorerFrame::ID_IMPORT_DOCUMENT_TEMPLATE, Wex::CN_COMMAND, nullptr);
    }
    ASSERT_EQ(workspace->GetDocumentDefinitions()->GetCount(), 1);
    const Qel::CPtr<IDocumentTemplate> imported = workspace->GetDocumentDefinitions()->GetAt(0);
    EXPECT_EQ(imported->GetName().Q(), "Receipt");
    ASSERT_EQ(imported->GetTemplateNodes()->GetCount(), 1);
    EXPECT_TRUE(imported->GetTemplateNodes()->GetAt(0)->GetChildNodes()->FindByName("Total"));
    EXPECT_EQ(ExplorerStatusText(frame), Qel::CMessage("MSG_SH_DEFINITIONS_IMPORTED", Qel::CUnicodeString("1"),
                                                       Qel::CUnicodeString("Receipt.qvdot"))
                                             .Q());
    // The same file again: the project has a definition of its name, and the user is asked first. No keeps both,
    // the imported one under a name of its own; the one there stays as it was.
    const int version = imported->GetVersion();
    QvTest::CScriptedMessages messages;
    messages.Handler().PushAnswer(Qel::IDNO);
    {
      const auto answer = answerWith(file, true);
      frame.OnCmdMsg(CProjectExplorerFrame::ID_IMPORT_DOCUMENT_TEMPLATE, Wex::CN_COMMAND, nullptr);
    }
    ASSERT_EQ(messages.Records().size(), 1u);
    EXPECT_EQ(
        messages.Records()[0].text.Q(),
        Qel::CMessage("MSG_SH_IMPORT_DEFINITION_NAMES_TAKEN", QString("Receipt.qvdot"), QString("\"Receipt\"")).Q());
    ASSERT_EQ(workspace->GetDocumentDefinitions()->GetCount(), 2);
    EXPECT_EQ(workspace->GetDocumentDefinitions()->GetAt(0).Get(), imported.Get());
    EXPECT_EQ(imported->GetVersion(), version) << "not replaced";
    EXPECT_EQ(workspace->GetDocumentDefinitions()->GetAt(1)->GetName().Q(), "Receipt (2)");
    // Cancel imports nothing and tells of no import.
    messages.Handler().PushAnswer(Qel::IDCANCEL);
    {
      const auto answer = answerWith(file, true);
      frame.OnCmdMsg(CProjectExplorerFrame::ID_IMPORT_DOCUMENT_TEMPLATE, Wex::CN_COMMAND, nullptr);
    }
    EXPECT_EQ(messages.Records().size(), 2u);
    EXPECT_EQ(workspace->GetDocumentDefinitions()->GetCount(), 2);
    EXPECT_EQ(imported->GetVersion(), version);
  }));
}

// With "AllowImportPmprojFiles" on, Import Document Definition also offers this program's project files and takes
// their definitions.
TEST(ProjectExplorerCommands, ImportDocumentDefinitionTakesAProjectFilesDefinitionsWhenTheSettingAllowsIt) {
  RegisterEngineClasses();
  QString file;
  {
    Qel::CPtr<IProject> other = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    other->CreateProject(QvTest::NewTempDir(), "Other", 0);
    other->GetDocumentDefinitions()->AddNew("Invoice");
    file = other->GetPath().Q();
    other->CloseProject();
  }
  EXPECT_TRUE(AppTest::RunWithNewProject("Definitions", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    Qel::CSetup<bool>("Shell\\TemplatesImport", "AllowImportPmprojFiles", false).Set(true);
    QStringList types;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer.stop();
      types = dialog->nameFilters();
      if (types.size() == 2) dialog->selectNameFilter(types[1]);
      dialog->setDirectory(QFileInfo(file).absolutePath());
      dialog->selectFile(QFileInfo(file).fileName());
      static_cast<QDialog*>(dialog)->accept();
    });
    timer.start(5);
    frame.OnCmdMsg(CProjectExplorerFrame::ID_IMPORT_DOCUMENT_TEMPLATE, Wex::CN_COMMAND, nullptr);
    EXPECT_EQ(types, (QStringList{Qel::CMessage("MSG_SH_IMPORT_DOCUMENT_TEMPLATE_QV_FILTER").Q() + " (*.qvdot)",
                                  Qel::CMessage("MSG_SH_IMPORT_DOCUMENT_TEMPLATE_FILTER").Q() + " (*.qvproj)"}));
    ASSERT_EQ(workspace->GetDocumentDefinitions()->GetCount(), 1);
    EXPECT_EQ(workspace->GetDocumentDefinitions()->GetAt(0)->GetName().Q(), "Invoice");
  }));
}

// A batch Claims with one recognised claim whose amount "12O" was read unsure of its last character.
struct CClaimToVerify {
  Qel::CPtr<IBatch> claims;
  Qel::CPtr<IDocument> claim;
  int64_t amount = 0;
};
CClaimToVerify AddClaimToVerify(IProject* workspace) {
  const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  const Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  const Qel::CPtr<ITemplateNode> section = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section);
  CClaimToVerify made;
  made.amount = section->GetChildNodes()->CreateNode(TNT_Text, "Amount")->GetId();
  made.claims = workspace->GetBatches()->AddNew("Claims");
  made.claim = made.claims->GetDocuments()->AddNew("Claim 1");
  made.claim->SetTemplate(definition.Get(), 0, 0);
  Qel::CArray<int> confidence;
  for (int c : {95, 90, 20}) confidence.Add(c);
  made.claim->SetFieldValue(made.amount, "12O", FVT_Text, true, confidence);
  MarkDocumentsRecognized({made.claim});
  return made;
}

TEST(ProjectExplorerCommands, VerifyFromTheBatchMenuVerifiesTheSelectedBatchesByKeyboard) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Verify", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    const CClaimToVerify made = AddClaimToVerify(GetCurrentProject()->GetWorkspace());
    const Qel::CPtr<IBatch> claims = made.claims;
    const Qel::CPtr<IDocument> claim = made.claim;
    const int64_t amount = made.amount;
    Qel::CPtr<IBatch> empty = GetCurrentProject()->GetWorkspace()->GetBatches()->AddNew("Empty");
    ASSERT_NE(ShownExplorer(frame), nullptr);
    CProjectExplorerFrame& explorer = *ShownExplorer(frame);
    Wex::CMenuBar& menu = frame.GetMenuReBar().GetCurrentMenu();

    // A batch without documents has nothing to verify; nor has no batch.
    explorer.SelectBatches({});
    EXPECT_FALSE(MenuTest::ChooseFromMenuBar(menu, CProjectExplorerFrame::ID_VERIFY_BATCHES));
    explorer.SelectBatches({empty});
    EXPECT_FALSE(MenuTest::ChooseFromMenuBar(menu, CProjectExplorerFrame::ID_VERIFY_BATCHES));

    // The verification window comes up over the batch; the unsure O becomes a zero and the rest is confirmed.
    explorer.SelectBatches({claims});
    bool shown = false, closed = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CVerificationDialog*>(
          Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      ASSERT_NE(dialog, nullptr) << "the verification window is the modal window";
      shown = true;
      QPointer<QWidget> window = dialog->GetSafeHwnd();
      QApplication::setActiveWindow(window);
      const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && window->isAncestorOf(focus)) << "the keyboard is in the verification window";
        QTest::keyClick(focus, k, modifiers);
      };
      if (dialog->GetMode() == 1) {
        key(Qt::Key_0);
      } else {
        key(Qt::Key_Right);
        key(Qt::Key_Right);
        key(Qt::Key_0);
      }
      for (int pressed = 0; window && dialog->GetSession()->GetCurrentGroup() && pressed < 20; ++pressed) {
        key(Qt::Key_Return, dialog->GetMode() == 1 ? Qt::ControlModifier : Qt::NoModifier);
        QCoreApplication::processEvents();
      }
      QCoreApplication::processEvents();
      closed = !window || !dialog->IsWindow();
    });
    QvTest::CScriptedMessages messages;
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CProjectExplorerFrame::ID_VERIFY_BATCHES));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(closed);
    EXPECT_EQ(claim->GetFieldValue(amount)->GetText().Q(), QStringLiteral("120"));
    EXPECT_TRUE(claim->IsVerified());
  }));
}

// The verification window belongs to the main window it disables: a window manager keeps a window that is modal for
// its owner above that owner and gives it the keyboard. A window of its own opened behind the owner left a main window
// that took no input and nothing in front of it to answer (run under a window manager with QT_QPA_PLATFORM=xcb, the
// same test shows the real stacking).
TEST(ProjectExplorerCommands, TheVerificationWindowIsModalOverTheMainWindowAndActive) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Verify", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    const CClaimToVerify made = AddClaimToVerify(GetCurrentProject()->GetWorkspace());
    const Qel::CPtr<IBatch> claims = made.claims;
    ASSERT_NE(ShownExplorer(frame), nullptr);
    ShownExplorer(frame)->SelectBatches({claims});
    QWidget* main = frame.GetSafeHwnd();
    bool seen = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CVerificationDialog*>(
          Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      ASSERT_NE(dialog, nullptr) << "the verification window is the modal window";
      QWidget* window = dialog->GetSafeHwnd();
      seen = true;
      EXPECT_TRUE(window->isWindow());
      EXPECT_TRUE(window->isVisible());
      EXPECT_EQ(window->parentWidget() ? window->parentWidget()->window() : nullptr, main);
      ASSERT_TRUE(window->windowHandle());
      EXPECT_EQ(window->windowHandle()->transientParent(), main->windowHandle()) << "owned by the main window";
      EXPECT_NE(window->windowModality(), Qt::NonModal) << "marked modal, so that it is kept over its owner";
      EXPECT_FALSE(main->isEnabled());
      // Not QWindow::isActive: it counts a window whose owner has the keyboard as active.
      EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == window->windowHandle(); }))
          << "the verification window has the keyboard, not the main window it disables";
      EXPECT_EQ(QApplication::activeWindow(), window);
      QWidget* focus = QApplication::focusWidget();
      EXPECT_TRUE(focus && window->isAncestorOf(focus)) << "the first key goes to the verification window";
      dialog->SendMessage(Wex::WM_COMMAND, CVerificationDialog::ID_CLOSE, 0);
    });
    QvTest::CScriptedMessages messages;
    ASSERT_TRUE(
        MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), CProjectExplorerFrame::ID_VERIFY_BATCHES));
    EXPECT_TRUE(seen);
    EXPECT_TRUE(main->isEnabled());
  }));
}

// An export over whole batches let run on in the background (Return, its progress window's OK, while the task waits
// for a folder another export holds) says what it did once it has ended, not when it is let go: meanwhile the status
// line says it goes on; at its end, how many documents went out of how many, and where. A project closed before the
// end stops it: nothing more is said or exported.
TEST(ProjectExplorerCommands, AnExportLetRunOnSaysWhatItDidWhenItHasEndedAndNothingOnceTheProjectClosed) {
  CBackgroundProcessDialog::SetPollInterval(20);
  const auto restore =
      qScopeGuard([] { CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL); });
  EXPECT_TRUE(AppTest::RunWithNewProject("LetRunOn", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Names");
    const auto add = [&](const QString& name, int documents) {
      return BatchOfDefinedDocuments(workspace, definition.Get(), name, documents);
    };
    const Qel::CPtr<IBatch> alpha = add("Alpha", 2), beta = add("Beta", 1), gamma = add("Gamma", 1),
                            delta = add("Delta", 1);
    const QString out = ExportEachBatchToADataFileIn(workspace, QDir(folder).filePath("out"));
    ASSERT_FALSE(out.isEmpty());
    ASSERT_NE(ShownExplorer(frame), nullptr);
    const QString started = Qel::CMessage("MSG_SH_EXPORT_STARTED").Q();
    // Exports the batches, holding the folder until the task waits for it, and lets the task run on then.
    const auto exportLettingRunOn = [&](const Qel::CArray<Qel::CPtr<IBatch>>& batches) {
      ShownExplorer(frame)->SelectBatches(batches);
      std::optional<Export::CExportFolderLock> held(std::in_place, out);
      ASSERT_TRUE(held->IsHeld());
      ExportTest::CLetRunOnWhenItWaits letRunOn([&] { held.reset(); });
      ASSERT_TRUE(frame.OnCmdMsg(CProjectExplorerFrame::ID_EXPORT, Wex::CN_COMMAND, nullptr));
      ASSERT_TRUE(letRunOn.pressed);
      EXPECT_TRUE(letRunOn.windowGone) << "Return lets the task run on and closes its window";
    };

    exportLettingRunOn({alpha, beta});
    // The first batch went out while its window was let go; the second's turn is to come.
    EXPECT_EQ(alpha->GetExportedCount(), 2);
    EXPECT_EQ(beta->GetExportedCount(), 0);
    EXPECT_EQ(ExplorerStatusText(frame), started) << "nothing is said of an end that has not come";
    ASSERT_TRUE(QvTest::WaitUntil([&] { return ExplorerStatusText(frame) != started; }, 60000))
        << "the end is said when it comes";
    EXPECT_EQ(ExplorerStatusText(frame),
              Qel::CMessage("MSG_SH_EXPORT_ENDED", "3", "3", QDir::toNativeSeparators(out)).Q());
    EXPECT_EQ(beta->GetExportedCount(), 1);
    EXPECT_EQ(QDir(out).entryList({"*.csv"}, QDir::Files), (QStringList{"Alpha.csv", "Beta.csv"}));

    // Let run on, and the project closed before the second batch's turn: the task stops, says nothing and exports
    // nothing more.
    exportLettingRunOn({gamma, delta});
    EXPECT_EQ(gamma->GetExportedCount(), 1);
    ASSERT_TRUE(frame.CloseProject());
    // The turn the task had asked for comes and finds it stopped.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    // The closed project's "goes on" is gone, and no end of the run is said.
    EXPECT_NE(ExplorerStatusText(frame), started);
    EXPECT_FALSE(ExplorerStatusText(frame).contains(QDir::toNativeSeparators(out)))
        << ExplorerStatusText(frame).toStdString();
    EXPECT_EQ(QDir(out).entryList({"*.csv"}, QDir::Files), (QStringList{"Alpha.csv", "Beta.csv", "Gamma.csv"}));
    ForgetExplorerRecentProjects();
  }));
}

// An export let run on (Return in its window) while its batch waits for a folder another export holds: the main window
// is the person's at once, not only once the wait has ended. Meanwhile the person works there (clicks another batch's
// row) or closes the project from the menu bar; the status line says at once that the export goes on. The export still
// waits its turn, then goes on and says its real end; a
// project closed meanwhile stops it: nothing more is written or said. The folder is held by another process, as
// another station's or a worker's export into it holds it.
TEST(ProjectExplorerCommands, AnExportLetRunOnWhileItWaitsForAHeldFolderLeavesTheMainWindowUsable) {
  CBackgroundProcessDialog::SetPollInterval(20);
  const auto restore =
      qScopeGuard([] { CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL); });
  EXPECT_TRUE(AppTest::RunWithNewProject("LetRunOnUsable", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Names");
    const auto add = [&](const QString& name, int documents) {
      return BatchOfDefinedDocuments(workspace, definition.Get(), name, documents);
    };
    const Qel::CPtr<IBatch> idle = add("Idle", 1);
    const QString out = ExportEachBatchToADataFileIn(workspace, QDir(folder).filePath("out"));
    ASSERT_FALSE(out.isEmpty());
    const QString started = Qel::CMessage("MSG_SH_EXPORT_STARTED").Q();
    enum TMeanwhile { WorksOn, ClosesTheProject };
    struct Case {
      const char* name;
      TMeanwhile meanwhile;
      const char* first;
      const char* second;
    };
    // The close comes last: the project goes with it.
    for (const Case& c : {Case{"works on in the main window", WorksOn, "Alpha", "Beta"},
                          Case{"closes the project", ClosesTheProject, "Gamma", "Delta"}}) {
      SCOPED_TRACE(c.name);
      const Qel::CPtr<IBatch> first = add(c.first, 2), second = add(c.second, 1);
      CProjectExplorerFrame* explorer = ShownExplorer(frame);
      ASSERT_NE(explorer, nullptr);
      explorer->SelectBatches({first, second});
      QProcess holder;
      holder.start("flock", {"--exclusive", out, "sh", "-c", "echo held; exec cat"});
      ASSERT_TRUE(holder.waitForReadyRead(20000)) << holder.errorString().toStdString();
      ASSERT_EQ(holder.readLine().trimmed(), "held");
      bool usable = false, waited = false, saidGoesOn = false, clicked = false, closed = false;
      ExportTest::CLetRunOnWhenItWaits letRunOn([&] {
        // The task's window is gone; its batch still waits for the folder.
        usable = frame.GetSafeHwnd()->isEnabled() && !Wex::CModalState::GetCurrentModalWindow() &&
                 !QApplication::activeModalWidget();
        saidGoesOn = ExplorerStatusText(frame) == started;
        waited =
            first->GetExportedCount() == 0 && !QFileInfo::exists(QDir(out).filePath(c.first + QStringLiteral(".csv")));
        if (c.meanwhile == WorksOn) {
          // A click on another batch's row, as a person's: the person's work meanwhile reaches the explorer.
          CSuperGridView* grid = explorer->GetGrid();
          CObjectItem* item =
              CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), idle.Get(), false);
          if (item) {
            QWidget* rows = static_cast<QAbstractScrollArea*>(grid->GetSafeHwnd())->viewport();
            const Qel::CRect cell = grid->GetCellRect(grid->FindItemRow(item));
            QTest::mouseClick(rows, Qt::LeftButton, {},
                              rows->mapFrom(grid->GetSafeHwnd(), QPoint(cell.left + 2 * CMultiSelTreeView::kIndent,
                                                                        (cell.top + cell.bottom) / 2)));
            Qel::CArray<CTreeItem*> selected;
            grid->GetSelectedItems(selected, false);
            clicked = selected.GetSize() == 1 && CObjectItem::FromTreeItem(selected[0])->GetObject() == idle.Get();
          }
        } else if (frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar()->isEnabled()) {
          // Project ▸ Close Project, from the menu bar a person can reach.
          closed = MenuTest::ChooseFromMenuBar(frame.GetMenuReBar().GetCurrentMenu(), kExplorerCloseProject) &&
                   !GetCurrentProject();
        }
        // The other export is done with the folder.
        holder.closeWriteChannel();
      });
      ASSERT_TRUE(frame.OnCmdMsg(CProjectExplorerFrame::ID_EXPORT, Wex::CN_COMMAND, nullptr));
      ASSERT_TRUE(letRunOn.pressed);
      EXPECT_TRUE(letRunOn.windowGone) << "Return lets the task run on and closes its window";
      EXPECT_TRUE(usable) << "the main window stayed disabled while the export waited for the folder";
      EXPECT_TRUE(waited) << "the export did not wait for the folder another export held";
      EXPECT_TRUE(saidGoesOn) << "the status line did not say at once that the export goes on";
      // Its end may have been heard meanwhile already.
      ASSERT_TRUE(holder.state() == QProcess::NotRunning || holder.waitForFinished(20000));
      if (c.meanwhile == WorksOn) {
        EXPECT_TRUE(clicked) << "the click on another batch's row did not reach the main window";
        ASSERT_TRUE(QvTest::WaitUntil([&] { return ExplorerStatusText(frame) != started; }, 60000))
            << "the end is said when it comes";
        EXPECT_EQ(ExplorerStatusText(frame),
                  Qel::CMessage("MSG_SH_EXPORT_ENDED", "3", "3", QDir::toNativeSeparators(out)).Q());
        EXPECT_EQ(first->GetExportedCount(), 2);
        EXPECT_EQ(second->GetExportedCount(), 1);
        EXPECT_EQ(QDir(out).entryList({"*.csv"}, QDir::Files), (QStringList{"Alpha.csv", "Beta.csv"}));
      } else {
        ASSERT_TRUE(closed) << "Project > Close Project could not be chosen while the export waited";
        EXPECT_EQ(ShownExplorer(frame), nullptr);
        // The turn the task had asked for comes and finds it stopped.
        QTest::qWait(0);
        QCoreApplication::processEvents();
        EXPECT_FALSE(ExplorerStatusText(frame).contains(QDir::toNativeSeparators(out)))
            << ExplorerStatusText(frame).toStdString();
        EXPECT_EQ(QDir(out).entryList({"*.csv"}, QDir::Files), (QStringList{"Alpha.csv", "Beta.csv"}));
      }
    }
    ForgetExplorerRecentProjects();
  }));
}

}  // namespace QV_FILE_NS
