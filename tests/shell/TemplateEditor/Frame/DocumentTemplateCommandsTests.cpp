// The definition editor's own commands on real project files, through the real editor window: which commands are
// offered while editing and while a test batch is shown, trying the definition on a test batch and coming back,
// the tools rebar (standard bar, section switcher, leave-test bar) with its stored band positions, help and
// feedback, and importing a section of another definition.

#include "Dialogs/Common/ChooseTestBatchDialog.h"
#include "Dialogs/Common/SelectSectionDialogs.h"
#include "EngineDefinitionFiles.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "Dialogs/SettingsPages/RulePages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/DataTypePage/TextFieldDataTypePage.h"
#include "Dialogs/SettingsPages/BlockGeneralPages.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "Languages/AnchorTextRecognitionPage.h"
#include "TemplateEditor/Frame/TemplateBoxFrame.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "BoxViews/Common/BaseBox.h"
#include <QCheckBox>
#include <QLineEdit>
#include <QTest>
#include "Explorer/Items/ExplorerView.h"
#include "Views/ObjectItem.h"
#include "TemplateEditorTestSupport.h"
#include "TestSupport.h"
#include "AppTestSupport.h"
#include "WexHtmlHelp.h"
#include "WexMenu.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QTreeWidget>
#include <QUrlQuery>
#include <gtest/gtest.h>
#include <functional>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace TemplateEditorTest;

namespace {

// A project file with definitions of the given section counts (D0, D1, …; sections S0, S1, …) and test batches.
struct CEdCmdProject {
  CEdCmdProject(const std::vector<int>& sectionCounts, int testBatches) {
    RegisterEngineClasses();
    Image::RegisterImageClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Commands", 0);
    for (size_t d = 0; d < sectionCounts.size(); ++d) {
      Qel::CPtr<IDocumentTemplate> definition =
          project->GetDocumentDefinitions()->AddNew(Qel::CUnicodeString(QString("D%1").arg(d)));
      const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
      while (sections->GetCount() > 0) sections->DeleteNodes({sections->GetAt(0)});
      for (int s = 0; s < sectionCounts[d]; ++s) sections->CreateNode(TNT_Section, QString("S%1").arg(s));
      definition->GetUndoStack()->Clear();
      definitions.push_back(definition);
    }
    for (int b = 0; b < testBatches; ++b) project->GetTestBatches()->AddNew(QString("Test %1").arg(b));
  }
  ~CEdCmdProject() {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    definitions.clear();
    project->CloseProject();
  }
  Qel::CPtr<IProject> project;
  std::vector<Qel::CPtr<IDocumentTemplate>> definitions;
};

class DocumentTemplateCommands : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    if (!CShellSettings::Instance()) {
      m_shellSettings = std::make_unique<CShellSettings>();
      // The test batch's grid reads its columns as the program has them loaded.
      m_shellSettings->m_batchColumns->Load();
    }
  }
  void TearDown() override {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }
  // Runs the command while the test batch chooser is answered by `answer` (which may leave it open: it is then
  // cancelled); answers how many choosers came up.
  int RunWithChooser(CDocumentTemplateFrame* editor, Wex::UINT command,
                     const std::function<void(CChooseTestBatchDialog*)>& answer) {
    int shown = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<CChooseTestBatchDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++shown;
      answer(dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    timer.start(5);
    editor->SendMessage(Wex::WM_COMMAND, command, 0);
    timer.stop();
    editor->OnIdleUpdate();
    return shown;
  }
  static void ChooseRow(CChooseTestBatchDialog* dialog, int row) {
    dialog->SetCurrentRow(row);
    dialog->accept();
  }
  std::unique_ptr<CShellSettings> m_shellSettings;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(DocumentTemplateCommands, EditingCommandsAreOfferedOnlyWhileNoTestBatchIsShown) {
  CEdCmdProject p({2}, 2);
  IDocumentTemplate* definition = p.definitions[0].Get();
  CDocumentTemplateFrame* editor = OpenEditor(definition);
  ASSERT_TRUE(editor && editor->GetExplorerFrame());
  // A change, so that save and undo have something to do.
  definition->SetName("Changed");
  ASSERT_TRUE(editor->IsTemplateModified());

  struct CRow {
    Wex::UINT id;
    bool editing;
    bool testing;
  };
  const CRow rows[] = {
      {CDocumentTemplateFrame::ID_SAVE, true, true},
      {CDocumentTemplateFrame::ID_PROPERTIES, true, false},
      {CDocumentTemplateFrame::ID_NEW_SECTION, true, false},
      {CDocumentTemplateFrame::ID_UNDO, true, false},
      {CDocumentTemplateFrame::ID_TEST_BATCH, true, true},
      {CDocumentTemplateFrame::ID_CLOSE_TEST_BATCH, false, true},
      {CDocumentTemplateFrame::ID_LEAVE_TEST, false, true},
      {CDocumentTemplateFrame::ID_TOGGLE_STANDARD_BAR, true, true},
      {CDocumentTemplateFrame::ID_TOGGLE_SECTIONS_BAR, true, false},
      {CDocumentTemplateFrame::ID_TOGGLE_STATUS_BAR, true, true},
  };
  for (const CRow& row : rows) EXPECT_EQ(CommandEnabled(editor, row.id), row.editing) << "editing, command " << row.id;

  // The definition's save question comes before the test batch: No takes the change back and the test goes on.
  boxes.PushAnswer(Qel::IDNO);
  EXPECT_EQ(RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH, [](auto* d) { ChooseRow(d, 0); }), 1);
  ASSERT_TRUE(editor->GetTestBatchFrame());
  EXPECT_EQ(definition->GetName().Q(), "D0") << "No took the change back";
  definition->SetName("Changed in the test");
  for (const CRow& row : rows) EXPECT_EQ(CommandEnabled(editor, row.id), row.testing) << "testing, command " << row.id;
  for (const auto& box : boxes.Records())
    EXPECT_EQ(box.text, Qel::CMessage("MSG_SH_SAVE_DOCUMENT_TEMPLATE", "Changed")) << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateCommands, ATestBatchTakesTheWorkAreaAndClosingTheWindowOnlyEndsTheTest) {
  CEdCmdProject p({2, 1}, 2);
  IDocumentTemplate* definition = p.definitions[0].Get();
  CDocumentTemplateFrame* editor = OpenEditor(definition);
  ASSERT_TRUE(editor);
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  ASSERT_TRUE(explorer);
  CDocumentTemplateToolsRebar& rebar = editor->GetToolsRebar();
  EXPECT_TRUE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS)) << "two sections";
  EXPECT_FALSE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_LEAVE_TEST));
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("Ctrl+S")), 1);
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("F4")), 0);

  EXPECT_EQ(RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH, [](auto* d) { ChooseRow(d, 1); }), 1);
  CBatchExplorerFrame* test = editor->GetTestBatchFrame();
  ASSERT_TRUE(test);
  EXPECT_EQ(test->GetBatch(), p.project->GetTestBatches()->GetAt(1).Get());
  EXPECT_TRUE(test->IsTestBatchFrame());
  EXPECT_EQ(editor->GetWorkAreaWindow(), test);
  EXPECT_EQ(editor->GetExplorerFrame(), explorer) << "the explorer stays, hidden";
  EXPECT_FALSE(explorer->IsWindowVisible());
  EXPECT_FALSE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS));
  EXPECT_TRUE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_LEAVE_TEST));
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("Ctrl+S")), 0) << "the navigation keys replace the editing ones";
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("F4")), 1);
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("Ctrl+PgDown")), 1);

  // The chooser offers the batch chosen last; choosing the shown batch again changes nothing.
  int offered = -1;
  EXPECT_EQ(RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH,
                           [&](auto* d) {
                             offered = d->GetList()->indexOfTopLevelItem(d->GetList()->currentItem());
                             d->accept();
                           }),
            1);
  EXPECT_EQ(offered, 1);
  EXPECT_EQ(editor->GetTestBatchFrame(), test);
  // Another batch replaces the window.
  RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH, [](auto* d) { ChooseRow(d, 0); });
  ASSERT_TRUE(editor->GetTestBatchFrame());
  EXPECT_EQ(editor->GetTestBatchFrame()->GetBatch(), p.project->GetTestBatches()->GetAt(0).Get());
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("F4")), 1) << "the test keys are installed once";

  // Closing the window ends the test only.
  editor->SendCloseMessage();
  QCoreApplication::processEvents();
  editor->OnIdleUpdate();
  ASSERT_EQ(CDocumentTemplateEditors::Instance().GetEditor(), editor);
  EXPECT_TRUE(editor->IsWindow());
  EXPECT_FALSE(editor->GetTestBatchFrame());
  EXPECT_EQ(editor->GetWorkAreaWindow(), explorer);
  EXPECT_TRUE(explorer->IsWindowVisible());
  EXPECT_TRUE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS));
  EXPECT_FALSE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_LEAVE_TEST));
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("Ctrl+S")), 1);
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("F4")), 0);

  // Leave Test does the same; switching to another definition lets a test batch go without asking.
  RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH, [](auto* d) { ChooseRow(d, 0); });
  ASSERT_TRUE(editor->GetTestBatchFrame());
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_LEAVE_TEST, 0);
  EXPECT_FALSE(editor->GetTestBatchFrame());
  RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH, [](auto* d) { ChooseRow(d, 0); });
  ASSERT_TRUE(editor->GetTestBatchFrame());
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(p.definitions[1].Get());
  EXPECT_EQ(editor->GetDocumentTemplate(), p.definitions[1].Get());
  EXPECT_FALSE(editor->GetTestBatchFrame());
  ASSERT_TRUE(editor->GetExplorerFrame());
  EXPECT_EQ(editor->GetWorkAreaWindow(), editor->GetExplorerFrame());
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateCommands, ADisabledDefinitionIsNotTriedOnATestBatch) {
  CEdCmdProject p({1}, 1);
  IDocumentTemplate* definition = p.definitions[0].Get();
  CDocumentTemplateFrame* editor = OpenEditor(definition);
  ASSERT_TRUE(editor);

  // Disabled before: told so, and no chooser.
  definition->SetDisabled(true);
  definition->GetUndoStack()->MarkSaved();
  boxes.PushAnswer(Qel::IDOK);
  EXPECT_EQ(RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH, [](auto* d) { ChooseRow(d, 0); }), 0);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_IS_DISABLED"));
  EXPECT_FALSE(editor->GetTestBatchFrame());

  // Enabled with a change: Yes saves it, and the check (a section without pages) has it stored disabled, so the
  // test batch is refused after all.
  definition->SetDisabled(false);
  definition->GetUndoStack()->MarkSaved();
  definition->SetName("Edited");
  boxes.Clear();
  boxes.PushAnswer(Qel::IDYES);
  boxes.PushAnswer(Qel::IDYES);
  boxes.PushAnswer(Qel::IDOK);
  EXPECT_EQ(RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH, [](auto* d) { ChooseRow(d, 0); }), 1);
  ASSERT_EQ(boxes.Records().size(), 3u);
  EXPECT_EQ(boxes.Records()[1].text, Qel::GetMessageText("MSG_SH_SAVE_INVALID_DOCUMENT_TEMPLATE"));
  EXPECT_EQ(boxes.Records()[2].text, Qel::GetMessageText("MSG_SH_CANT_OPEN_TEST_BATCH_FOR_DISABLED_TEMPLATE"));
  EXPECT_TRUE(definition->IsDisabled());
  EXPECT_FALSE(editor->IsTemplateModified());
  EXPECT_FALSE(editor->GetTestBatchFrame());
}

TEST_F(DocumentTemplateCommands, TheTestBatchChooserReadsItsStoredChoiceAsAHintOnly) {
  CEdCmdProject p({1}, 3);
  IDocumentTemplate* definition = p.definitions[0].Get();
  const Qel::CUnicodeString section = CChooseTestBatchDialog::SettingsSection(p.project.Get());
  const Qel::CUnicodeString name = CChooseTestBatchDialog::SettingsName(definition->GetIdentity());
  EXPECT_FALSE(section.Q().contains('/')) << section.Q().toStdString();
  EXPECT_EQ(CChooseTestBatchDialog::SettingsName("a/b\\c").Q().size(), 40) << "a key part that is no plain name";
  // The batch chosen last is kept by its id; an id no test batch has offers the first.
  const qint64 third = p.project->GetTestBatches()->GetAt(2)->GetId();
  struct CCase {
    qint64 stored;
    int offered;
  };
  for (const CCase& c : {CCase{third, 2}, CCase{third + 1000, 0}, CCase{-4, 0}, CCase{99999, 0}}) {
    Qel::CSetup<qint64>(section, name, -1).Set(c.stored);
    CChooseTestBatchDialog dialog(p.project.Get(), definition->GetIdentity(), nullptr);
    EXPECT_EQ(dialog.GetList()->topLevelItemCount(), 3);
    EXPECT_EQ(dialog.GetList()->indexOfTopLevelItem(dialog.GetList()->currentItem()), c.offered)
        << "stored " << c.stored;
    EXPECT_TRUE(dialog.GetOkButton()->isEnabled());
  }
  // A batch that went while the dialog was open is not handed out.
  CChooseTestBatchDialog dialog(p.project.Get(), definition->GetIdentity(), nullptr);
  dialog.SetCurrentRow(2);
  p.project->GetTestBatches()->DeleteBatch(p.project->GetTestBatches()->GetAt(2).Get());
  boxes.PushAnswer(Qel::IDOK);
  dialog.accept();
  EXPECT_FALSE(dialog.GetBatch());
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage("MSG_SH_TEST_BATCH_DELETED", "Test 2"));
  // No test batches: nothing to choose.
  CEdCmdProject empty({1}, 0);
  CChooseTestBatchDialog none(empty.project.Get(), empty.definitions[0]->GetIdentity(), nullptr);
  EXPECT_FALSE(none.GetOkButton()->isEnabled());
}

TEST_F(DocumentTemplateCommands, TheSectionSwitcherFollowsTheSectionsAndShowsTheChosenOne) {
  CEdCmdProject p({1}, 0);
  IDocumentTemplate* definition = p.definitions[0].Get();
  CDocumentTemplateFrame* editor = OpenEditor(definition);
  ASSERT_TRUE(editor && editor->GetExplorerFrame());
  CDocumentTemplateToolsRebar& rebar = editor->GetToolsRebar();
  CSectionSwitcherToolBar& switcher = rebar.GetSectionSwitcher();
  EXPECT_FALSE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS)) << "one section";
  EXPECT_EQ(switcher.GetSectionList().GetCount(), 1);

  // A second section (named as the first, but for case) shows the band; deleting it hides it again.
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  const Qel::CPtr<ITemplateNode> second = sections->CreateNode(TNT_Section, "Back");
  second->SetName("s0");
  editor->OnIdleUpdate();
  EXPECT_TRUE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS));
  ASSERT_EQ(switcher.GetSectionList().GetCount(), 2);

  // Choosing the entry shows that section; the list follows a section shown elsewhere by identity, not by name.
  auto* combo = qobject_cast<QComboBox*>(switcher.GetSectionList().GetSafeHwnd());
  ASSERT_TRUE(combo);
  combo->setCurrentIndex(1);
  emit combo->activated(1);
  EXPECT_EQ(editor->GetShownSection(), dynamic_cast<ISectionTemplate*>(second.Get()));
  editor->ShowSection(dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get()));
  EXPECT_EQ(editor->GetShownSection(), dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get()));
  editor->OnIdleUpdate();
  EXPECT_EQ(combo->currentIndex(), 0) << "S0 and s0 differ only in case";
  editor->ShowSection(dynamic_cast<ISectionTemplate*>(second.Get()));
  editor->OnIdleUpdate();
  EXPECT_EQ(combo->currentIndex(), 1);
  // A rename is read again when the section is next shown.
  sections->GetAt(0)->SetName("Front");
  editor->ShowSection(dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get()));
  editor->OnIdleUpdate();
  EXPECT_EQ(combo->currentText(), "Front");

  sections->DeleteNodes({second});
  editor->OnIdleUpdate();
  EXPECT_FALSE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS));
  EXPECT_EQ(switcher.GetSectionList().GetCount(), 1);
  boxes.PushAnswer(Qel::IDNO);
}

TEST_F(DocumentTemplateCommands, BandPositionsAreRestoredAsStoredAndKeptWhenTheEditorGoes) {
  CEdCmdProject p({2}, 0);
  CReBarBandPositions& stored = CShellSettings::Get().m_documentTemplateFrame.MainToolbarPositions;
  // The leave-test band first with a line break; a record of no band still applies to its place; band 1's
  // visibility is not taken from the record; records beyond the bands change nothing.
  stored = {
      {2, 120, false, true}, {7, 90, false, false}, {1, 0, false, true}, {0, 55, true, false}, {9, 10, true, true}};
  CDocumentTemplateFrame* editor = OpenEditor(p.definitions[0].Get());
  ASSERT_TRUE(editor);
  CDocumentTemplateToolsRebar& rebar = editor->GetToolsRebar();
  ASSERT_EQ(rebar.GetBandCount(), 3);
  EXPECT_EQ(rebar.GetBandInfo(0).id, 2u);
  EXPECT_TRUE(rebar.GetBandInfo(0).style & Wex::RBBS_BREAK);
  EXPECT_EQ(rebar.GetBandInfo(0).cx, 120);
  // Position 1 holds what was there (band 0 or 1); the record's width and flags went to it.
  EXPECT_EQ(rebar.GetBandInfo(1).cx, 90);
  EXPECT_FALSE(rebar.GetBandInfo(1).style & Wex::RBBS_BREAK);
  EXPECT_TRUE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS)) << "two sections";
  EXPECT_FALSE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_LEAVE_TEST)) << "not testing";

  // The standard band through its command, then the editor goes: what is saved is what the bar shows, a band of
  // width 0 with its rectangle's width + 1.
  const bool standardShown = rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_STANDARD);
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_TOGGLE_STANDARD_BAR, 0);
  EXPECT_NE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_STANDARD), standardShown);
  Wex::CCmdUI check(CDocumentTemplateFrame::ID_TOGGLE_STANDARD_BAR);
  check.DoUpdate(editor, true);
  EXPECT_EQ(check.GetCheck(), standardShown ? 0 : 1);
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_TOGGLE_STANDARD_BAR, 0);
  // The section switcher the same way, and back.
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_TOGGLE_SECTIONS_BAR, 0);
  EXPECT_FALSE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS));
  Wex::CCmdUI sectionsCheck(CDocumentTemplateFrame::ID_TOGGLE_SECTIONS_BAR);
  sectionsCheck.DoUpdate(editor, true);
  EXPECT_EQ(sectionsCheck.GetCheck(), 0);
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_TOGGLE_SECTIONS_BAR, 0);
  EXPECT_TRUE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_SECTIONS));
  const int sectionsIndex = rebar.IDToIndex(CDocumentTemplateToolsRebar::BAND_SECTIONS);
  Wex::CReBarBandInfo info = rebar.GetBandInfo(sectionsIndex);
  info.cx = 0;
  rebar.SetBandInfo(sectionsIndex, info);
  editor->GetSafeHwnd()->resize(1200, 700);
  QCoreApplication::processEvents();
  const int expectedWidth = rebar.GetBandRect(sectionsIndex).Width() + 1;
  ASSERT_TRUE(CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true));
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0], (CReBarBandPosition{2, 120, false, true}));
  EXPECT_EQ(stored[sectionsIndex].id, 1);
  EXPECT_EQ(stored[sectionsIndex].width, expectedWidth);
  EXPECT_GT(expectedWidth, 1);
}

// The check's key is the editor's own, and its menu item says so.
TEST_F(DocumentTemplateCommands, CheckDefinitionShowsItsKeyInTheMenu) {
  CEdCmdProject p({1}, 1);
  CDocumentTemplateFrame* editor = OpenEditor(p.definitions[0].Get());
  ASSERT_TRUE(editor);
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("F7")), 1);
  QStringList texts;
  for (QAction* action : editor->GetSafeHwnd()->findChildren<QAction*>()) {
    if (Wex::GetActionCommand(action) != CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE) continue;
    for (QObject* holder : action->associatedObjects())
      if (qobject_cast<QMenu*>(holder)) texts << action->text();
  }
  ASSERT_FALSE(texts.isEmpty()) << "no menu item of the check";
  for (const QString& text : texts) EXPECT_TRUE(text.endsWith("\tF7")) << text.toStdString();
  // Every key the editor's menu shows is the key of its command, in editing and in testing; each mode greys the
  // commands of the other (Save, Close Test Batch), whose keys it does not hold.
  EXPECT_EQ(AppTest::MenuKeyMismatches(editor->GetMenuBar().GetQMenuBar(), *editor, {}, true).join('\n').toStdString(),
            "");
  EXPECT_EQ(RunWithChooser(editor, CDocumentTemplateFrame::ID_TEST_BATCH, [](auto* d) { ChooseRow(d, 0); }), 1);
  ASSERT_TRUE(editor->GetTestBatchFrame());
  EXPECT_EQ(AppTest::MenuKeyMismatches(editor->GetMenuBar().GetQMenuBar(), *editor, {}, true).join('\n').toStdString(),
            "");
}

TEST_F(DocumentTemplateCommands, HelpOpensTheEditorsTopicAndFeedbackItsTaggedAddress) {
  CEdCmdProject p({1}, 0);
  CDocumentTemplateFrame* editor = OpenEditor(p.definitions[0].Get());
  ASSERT_TRUE(editor);
  const QString folder = QvTest::NewTempDir();
  ASSERT_TRUE(QDir(folder).mkpath("Help/Templates"));
  {
    QFile page(folder + "/Help/Templates/Templates_main.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<html></html>");
  }
  Wex::CHtmlHelp help;
  help.SetHelpFile(Qel::CUnicodeString(folder + "/Help.chm"));
  QList<QUrl> opened;
  const Wex::CHtmlHelp::TLauncher previous = Wex::CHtmlHelp::SetLauncher([&](const QUrl& url) {
    opened.append(url);
    return true;
  });
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_HELP));
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_FEEDBACK));
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_HELP, 0);
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_FEEDBACK, 0);
  // An address that is no web page is not handed on, and the user is told why nothing opened.
  Qel::CSetup<Qel::CUnicodeString>("Shell\\Options", "FeedbackUrl", "").Set("file:///etc/passwd?%1%2%3%4%5");
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_FEEDBACK, 0);
  Wex::CHtmlHelp::SetLauncher(previous);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_TRUE(boxes.Records()[0].text.Q().contains("file:///etc/passwd")) << boxes.Records()[0].text.Q().toStdString();
  boxes.Clear();
  ASSERT_EQ(opened.size(), 2);
  EXPECT_TRUE(opened[0].toLocalFile().endsWith("Help/Templates/Templates_main.html"))
      << opened[0].toString().toStdString();
  EXPECT_TRUE(opened[1].scheme() == "https" || opened[1].scheme() == "http");
  EXPECT_TRUE(QUrl::fromPercentEncoding(opened[1].toEncoded()).contains("QV template editor"))
      << opened[1].toString().toStdString();
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateCommands, TheTreeOpensAFieldsRulePageAndUndoWaitsUntilTheSheetCloses) {
  RegisterSettingsPages();
  CEdCmdProject p({1}, 0);
  IDocumentTemplate* definition = p.definitions[0].Get();
  const Qel::CPtr<ITemplateNode> field =
      definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Amount");
  definition->GetUndoStack()->Clear();
  CDocumentTemplateFrame* editor = OpenEditor(definition);
  ASSERT_TRUE(editor && editor->GetExplorerFrame());
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  CExplorerView* tree = explorer->GetFieldsTreeView();
  ASSERT_TRUE(tree);
  CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(tree->GetRootItem()), field.Get(), true);
  ASSERT_TRUE(item);
  definition->SetName("Renamed");
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));

  // Properties of the tree's selection: the sheet beside the explorer holds the field's rules page.
  Qel::CArray<CTreeItem*> selection;
  selection.Add(item);
  tree->SelectItems(selection);
  explorer->SetActiveView(tree->GetSafeHwnd());
  EXPECT_TRUE(CommandEnabled(editor, CExplorerFrame::ID_PROPERTIES));
  editor->SendMessage(Wex::WM_COMMAND, CExplorerFrame::ID_PROPERTIES, 0);
  ASSERT_TRUE(explorer->IsPropertiesDialogVisible());
  CSettingsDialog* sheet = explorer->GetPropertiesDialog();
  bool rulesPage = false;
  for (int i = 0; i < sheet->GetPageCount(); ++i)
    rulesPage = rulesPage || dynamic_cast<CTemplateNodeRulePage*>(sheet->GetSettingsPage(i)) != nullptr;
  EXPECT_TRUE(rulesPage);
  EXPECT_FALSE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO)) << "the sheet works on the same stack";
  ASSERT_TRUE(explorer->ClosePropertiesDialog());
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
  EXPECT_EQ(definition->GetName().Q(), "D0");
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_REDO));
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateCommands, TheTreeOpensATextFieldsDataTypePageWhoseApplyMakesItANumber) {
  RegisterSettingsPages();
  CEdCmdProject p({1}, 0);
  IDocumentTemplate* definition = p.definitions[0].Get();
  const Qel::CPtr<ITemplateNode> field =
      definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Amount");
  CDocumentTemplateFrame* editor = OpenEditor(definition);
  ASSERT_TRUE(editor && editor->GetExplorerFrame());
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  CExplorerView* tree = explorer->GetFieldsTreeView();
  ASSERT_TRUE(tree);
  CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(tree->GetRootItem()), field.Get(), true);
  ASSERT_TRUE(item);
  Qel::CArray<CTreeItem*> selection;
  selection.Add(item);
  tree->SelectItems(selection);
  explorer->SetActiveView(tree->GetSafeHwnd());
  editor->SendMessage(Wex::WM_COMMAND, CExplorerFrame::ID_PROPERTIES, 0);
  ASSERT_TRUE(explorer->IsPropertiesDialogVisible());
  CSettingsDialog* sheet = explorer->GetPropertiesDialog();
  CTextFieldDataTypePage* page = nullptr;
  for (int i = 0; i < sheet->GetPageCount() && !page; ++i)
    if ((page = dynamic_cast<CTextFieldDataTypePage*>(sheet->GetSettingsPage(i)))) {
      ASSERT_TRUE(sheet->SetActivePage(i));
    }
  ASSERT_TRUE(page) << "Properties of a text field shows its Data Type page";
  auto* kinds = qobject_cast<QListWidget*>(page->GetDlgItem(CTextFieldDataTypePage::IDC_CONTENT_KIND));
  ASSERT_TRUE(kinds);
  for (int i = 0; i < kinds->count(); ++i)
    if (kinds->item(i)->data(Qt::UserRole).toLongLong() == CTextFieldDataTypePage::TCK_Number) kinds->setCurrentRow(i);
  EXPECT_TRUE(sheet->GetSafeHwnd()->grab().save(QvTest::ScreensDir() + "/DataTypePageNumber.png"));
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(field->GetDataTypeParams()->GetDataType(), FVT_Number);
  ASSERT_TRUE(explorer->ClosePropertiesDialog());
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// The sheet beside the explorer follows the tree's selection on the program's idle pass, before the user edits it:
// a page still showing the field selected before would take the next edit for that field.
TEST_F(DocumentTemplateCommands, ThePropertiesSheetFollowsTheTreesSelectionOnTheProgramsIdlePass) {
  RegisterSettingsPages();
  CEdCmdProject p({1}, 0);
  IDocumentTemplate* definition = p.definitions[0].Get();
  const Qel::CPtr<ITemplateNodes> fields = definition->GetTemplateNodes()->GetAt(0)->GetChildNodes();
  const Qel::CPtr<ITemplateNode> amount = fields->CreateNode(TNT_Text, "Amount");
  const Qel::CPtr<ITemplateNode> total = fields->CreateNode(TNT_Text, "Total");
  CDocumentTemplateFrame* editor = OpenEditor(definition);
  ASSERT_TRUE(editor && editor->GetExplorerFrame());
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  CExplorerView* tree = explorer->GetFieldsTreeView();
  ASSERT_TRUE(tree);
  auto select = [&](ITemplateNode* field) {
    CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(tree->GetRootItem()), field, true);
    ASSERT_TRUE(item);
    Qel::CArray<CTreeItem*> selection;
    selection.Add(item);
    tree->SelectItems(selection);
  };
  auto shown = [&] {
    QStringList names;
    CSettingsPage* page = explorer->GetPropertiesDialog()->GetActiveSettingsPage();
    if (!page) return names;
    CSettingsObjects objects;
    page->GetObjects(objects);
    for (const Qel::CPtr<Qel::IObject>& object : objects)
      if (auto* node = dynamic_cast<ITemplateNode*>(object.Get())) names << node->GetName().Q();
    return names;
  };
  select(amount.Get());
  explorer->SetActiveView(tree->GetSafeHwnd());
  editor->SendMessage(Wex::WM_COMMAND, CExplorerFrame::ID_PROPERTIES, 0);
  ASSERT_TRUE(explorer->IsPropertiesDialogVisible());
  EXPECT_EQ(shown().join(", ").toStdString(), "Amount");
  select(total.Get());
  Wex::RunIdleUpdate();
  EXPECT_EQ(shown().join(", ").toStdString(), "Total");
  ASSERT_TRUE(explorer->ClosePropertiesDialog());
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// The page layout pane's context menu on a block without field offers Properties and opens the block's pages in
// the sheet beside the explorer; the sheet then follows the pane's selection, and the tree's again once the user
// works there. Before, the command read only the tree's or pages tab's selection: it was greyed for such a block.
TEST_F(DocumentTemplateCommands, ABlocksContextMenuInThePageLayoutOpensItsPropertiesAndTheSheetFollowsThePane) {
  RegisterSettingsPages();
  RegisterAnchorTextRecognitionPage();
  CEdCmdProject p({1}, 0);
  IDocumentTemplate* definition = p.definitions[0].Get();
  auto* section = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get());
  ASSERT_TRUE(section);
  QImage white(1200, 900, QImage::Format_RGB32);
  white.fill(Qt::white);
  const QString imagePath = QDir(QvTest::NewTempDir()).filePath("page.png");
  ASSERT_TRUE(white.save(imagePath));
  const Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(imagePath)->GetBlocks();
  const Qel::CPtr<ITemplateBlock> text =
      BlockCreation(blocks.Get())->CreateBlock(TBT_StaticText, {Qel::CRect(100, 100, 500, 200)});
  const Qel::CPtr<ITemplateBlock> barcode =
      BlockCreation(blocks.Get())->CreateBlock(TBT_AnchorBarcode, {Qel::CRect(100, 400, 700, 520)});
  const Qel::CPtr<ITemplateNode> amount =
      blocks->CreateField(TNT_Text, {Qel::CRect(100, 700, 600, 780)}, "Amount")->GetField();
  definition->GetUndoStack()->Clear();

  CDocumentTemplateFrame* editor = OpenEditor(definition);
  ASSERT_TRUE(editor && editor->GetExplorerFrame());
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  QWidget* window = editor->GetSafeHwnd()->window();
  window->resize(1400, 900);
  window->show();
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  explorer->ShowSection(section);
  CTemplateBoxView* view =
      explorer->GetTemplateBoxFrame() ? explorer->GetTemplateBoxFrame()->GetTemplateView() : nullptr;
  ASSERT_TRUE(view);
  // Blocks without field are shown, and taken by the pointer, in the anchor mode of the pane.
  view->SendMessage(Wex::WM_COMMAND, CTemplateBoxView::ID_ANCHOR_MODE, 0);
  QCoreApplication::processEvents();

  // The user works in the tree first: the field is selected there.
  CExplorerView* tree = explorer->GetFieldsTreeView();
  CObjectItem* item = CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(tree->GetRootItem()), amount.Get(), true);
  ASSERT_TRUE(item);
  Qel::CArray<CTreeItem*> selection;
  selection.Add(item);
  tree->SelectItems(selection);
  tree->GetSafeHwnd()->setFocus();
  QCoreApplication::processEvents();

  // A right click on the block, then Properties from its menu, as a person does it.
  const auto fromBlockMenu = [&](ITemplateBlock* block) {
    CBox* box = view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block));
    if (!box) return false;
    Qel::CRect rect;
    box->GetRect(rect);
    const QPoint at = view->ContentToClient(rect).Q().center();
    bool offered = false, enabled = false;
    const Wex::TPopupMenuDriver previous = Wex::SetPopupMenuDriver([&](QMenu* menu) -> QAction* {
      QList<QMenu*> menus{menu};
      while (!menus.isEmpty())
        for (QAction* action : menus.takeFirst()->actions()) {
          if (action->menu())
            menus << action->menu();
          else if (Wex::GetActionCommand(action) == CExplorerFrame::ID_PROPERTIES) {
            offered = true;
            enabled = action->isEnabled();
            return enabled ? action : nullptr;
          }
        }
      return nullptr;
    });
    QWidget* widget = view->GetSafeHwnd();
    QTest::mousePress(widget, Qt::RightButton, {}, at);
    QTest::mouseRelease(widget, Qt::RightButton, {}, at);
    QContextMenuEvent request(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &request);
    QCoreApplication::processEvents();
    Wex::SetPopupMenuDriver(previous);
    EXPECT_TRUE(offered) << "Properties is on the block's menu";
    return enabled && explorer->IsPropertiesDialogVisible();
  };
  const auto shownPages = [&] {
    QStringList kinds;
    CSettingsDialog* sheet = explorer->GetPropertiesDialog();
    for (int i = 0; sheet && i < sheet->GetPageCount(); ++i) {
      CSettingsPage* page = sheet->GetSettingsPage(i);
      if (auto* general = dynamic_cast<CFreeBlockGeneralPage*>(page))
        kinds << QString("general %1").arg(general->GetBlockType());
      else if (dynamic_cast<CTemplateAnchorTextBlockRecognitionPage*>(page))
        kinds << "anchor text recognition";
    }
    return kinds.join(", ");
  };

  ASSERT_TRUE(fromBlockMenu(text.Get()));
  EXPECT_EQ(shownPages().toStdString(),
            QString("general %1, anchor text recognition").arg(int(TBT_StaticText)).toStdString());
  CSettingsDialog* sheet = explorer->GetPropertiesDialog();
  auto* general = dynamic_cast<CFreeBlockGeneralPage*>(sheet->GetSettingsPage(0));
  ASSERT_TRUE(general);
  ASSERT_TRUE(sheet->SetActivePage(0));
  qobject_cast<QCheckBox*>(general->GetDlgItem(CFreeBlockGeneralPage::IDC_TEXT_CHECK))->click();
  qobject_cast<QLineEdit*>(general->GetDlgItem(CFreeBlockGeneralPage::IDC_TEXT))->setText("ORDER FORM");
  EXPECT_TRUE(general->IsModified());
  EXPECT_TRUE(sheet->GetDlgItem(Wex::ID_APPLY_NOW)->isEnabled()) << "an edit offers Apply";
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetFreeBlockSettings(text.Get())->GetText().Q(), "ORDER FORM");
  EXPECT_TRUE(GetFreeBlockSettings(text.Get())->GetTextCheck());

  // The other kind of block from its menu: the open sheet shows it.
  ASSERT_TRUE(fromBlockMenu(barcode.Get()));
  EXPECT_EQ(shownPages().toStdString(), QString("general %1").arg(int(TBT_AnchorBarcode)).toStdString());
  {
    // The sheet built again for the other block offers Apply for an edit too, and the edit is written.
    CSettingsDialog* again = explorer->GetPropertiesDialog();
    auto* page = dynamic_cast<CFreeBlockGeneralPage*>(again->GetActiveSettingsPage());
    ASSERT_TRUE(page);
    EXPECT_FALSE(again->GetDlgItem(Wex::ID_APPLY_NOW)->isEnabled());
    auto* value = qobject_cast<QLineEdit*>(page->GetDlgItem(CFreeBlockGeneralPage::IDC_TEXT));
    qobject_cast<QCheckBox*>(page->GetDlgItem(CFreeBlockGeneralPage::IDC_TEXT_CHECK))->click();
    EXPECT_TRUE(again->GetDlgItem(Wex::ID_APPLY_NOW)->isEnabled()) << "a box ticked offers Apply";
    value->setFocus();
    QTest::keyClicks(value, "P7");
    EXPECT_TRUE(again->GetDlgItem(Wex::ID_APPLY_NOW)->isEnabled()) << "an edit offers Apply";
    ASSERT_TRUE(again->ApplyChanges());
    EXPECT_EQ(GetFreeBlockSettings(barcode.Get())->GetBarcodeValue().Q(), "P7");
    definition->GetUndoStack()->Undo();
  }

  // The sheet follows a selection made in the pane, and the tree's once the user is back there.
  view->SelectOnly(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(text.Get())));
  Wex::RunIdleUpdate();
  EXPECT_TRUE(shownPages().startsWith(QString("general %1").arg(int(TBT_StaticText)))) << shownPages().toStdString();
  // The sheet may have taken the activation: a click in the tree brings the editor back first.
  window->activateWindow();
  QApplication::setActiveWindow(window);
  ASSERT_TRUE(QTest::qWaitForWindowActive(window));
  tree->GetSafeHwnd()->setFocus();
  QCoreApplication::processEvents();
  tree->SelectItems(selection);
  editor->SendMessage(Wex::WM_COMMAND, CExplorerFrame::ID_PROPERTIES, 0);
  Wex::RunIdleUpdate();
  EXPECT_EQ(shownPages().toStdString(), "") << "the field's pages, no block page";
  CSettingsPage* active = explorer->GetPropertiesDialog()->GetActiveSettingsPage();
  ASSERT_TRUE(active);
  CSettingsObjects objects;
  active->GetObjects(objects);
  ASSERT_EQ(objects.GetSize(), 1);
  EXPECT_EQ(objects[0].Get(), static_cast<Qel::IObject*>(amount.Get()));
  ASSERT_TRUE(explorer->ClosePropertiesDialog());

  // One Apply, one undo step, through the editor's Undo.
  ASSERT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
  EXPECT_EQ(GetFreeBlockSettings(text.Get())->GetText().Q(), "");
  EXPECT_FALSE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// ---- importing a section of another definition of the project: the chooser's choice is copied with its fields,
// page templates, blocks and rules as one undo step; a section removed before OK is reported and nothing changes.
namespace {

QString ImpSecPageImage() {
  const QString path = QvTest::NewTempDir() + "/page.png";
  QImage image(120, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.save(path);
  return path;
}

// "Source" with section "Main" (a page with field A and a group G holding N, a rule on the section naming both) and
// "Target" with section "Main" and a field A of its own, so that the copy's names are taken.
struct CImpSecProject {
  explicit CImpSecProject(bool withSource = true) {
    RegisterEngineClasses();
    Image::RegisterImageClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Import", 0);
    target = MakeDefinition("Target");
    if (withSource) {
      source = MakeDefinition("Source");
      const Qel::CPtr<ISectionTemplate> section = Section(source.Get(), 0);
      Qel::CPtr<ITemplateNode> group = section->GetChildren()->CreateNode(TNT_Group, "G");
      group->GetChildNodes()->CreateNode(TNT_Number, "N");
      CRuleSettings settings;
      settings.fields = QStringList({"a", "N"});
      SetRuleSettings(section->GetRuleDefs()->Add("R", RuleTypeRequired).Get(), settings);
      source->GetUndoStack()->Clear();
    }
    Section(target.Get(), 0)
        ->GetPageTemplates()
        ->GetAt(0)
        ->GetBlocks()
        ->CreateField(TNT_Text, {Qel::CRect(20, 20, 40, 30)}, "B");
    target->GetUndoStack()->Clear();
  }
  ~CImpSecProject() {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    source = nullptr;
    target = nullptr;
    project->CloseProject();
  }
  Qel::CPtr<IDocumentTemplate> MakeDefinition(const QString& name) {
    Qel::CPtr<IDocumentTemplate> definition = project->GetDocumentDefinitions()->AddNew(Qel::CUnicodeString(name));
    if (definition->GetTemplateNodes()->GetCount() == 0)
      definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main");
    const Qel::CPtr<ISectionTemplate> section = Section(definition.Get(), 0);
    section->SetName("Main");
    section->GetPageTemplates()
        ->AddNew(ImpSecPageImage())
        ->GetBlocks()
        ->CreateField(TNT_Text, {Qel::CRect(1, 1, 9, 9)}, "A");
    return definition;
  }
  static Qel::CPtr<ISectionTemplate> Section(IDocumentTemplate* definition, int index) {
    const Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->GetAt(index);
    return Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(node.Get()));
  }
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> source, target;
};

class DocumentTemplateSectionImport : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    if (!CShellSettings::Instance()) m_shellSettings = std::make_unique<CShellSettings>();
  }
  void TearDown() override {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }
  // Runs the import with the chooser answered by `answer`; answers how many choosers came up.
  int RunImport(CDocumentTemplateFrame* editor, const std::function<void(CImportSectionDlg*)>& answer) {
    int shown = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<CImportSectionDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      ++shown;
      answer(dialog);
      if (dialog->isVisible()) dialog->reject();
    });
    timer.start(5);
    editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_IMPORT_SECTION, 0);
    timer.stop();
    editor->OnIdleUpdate();
    return shown;
  }
  // Chooses the first section of the only definition listed.
  static void ChooseFirst(CImportSectionDlg* dialog) {
    QTreeWidget* tree = dialog->GetTree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    EXPECT_EQ(tree->topLevelItem(0)->text(0), "Source");
    tree->setCurrentItem(tree->topLevelItem(0)->child(0));
  }
  // Presses the picker's file button and answers the file dialog with the file.
  static void ImpSecChooseFile(CImportSectionDlg* dialog, const QString& file) {
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
      auto* files = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!files) return;
      files->setDirectory(QFileInfo(file).absolutePath());
      files->selectFile(QFileInfo(file).fileName());
      static_cast<QDialog*>(files)->accept();
    });
    answer.start(5);
    dialog->GetFileButton()->click();
    answer.stop();
  }
  std::unique_ptr<CShellSettings> m_shellSettings;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(DocumentTemplateSectionImport, IsOfferedEvenToTheOnlyDefinitionForFilesHaveSectionsToo) {
  CImpSecProject alone(false);
  CDocumentTemplateFrame* editor = OpenEditor(alone.target.Get());
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_IMPORT_SECTION));
  int listed = -1;
  ASSERT_EQ(RunImport(editor,
                      [&](CImportSectionDlg* dialog) {
                        listed = dialog->GetTree()->topLevelItemCount();
                        EXPECT_FALSE(dialog->GetOkButton()->isEnabled());
                        EXPECT_TRUE(dialog->GetFileButton()->isEnabled());
                      }),
            1);
  EXPECT_EQ(listed, 0);
}

TEST_F(DocumentTemplateSectionImport, TakesASectionFromAnotherProjectFileOrADefinitionFileChosenInThePicker) {
  // "Source" of another project, as its project file and exported to a definition file.
  const QString folder = QvTest::NewTempDir();
  QString projectFile;
  const QString definitionFile = QDir(folder).filePath("Source.qvdot");
  QString sourceImage;
  {
    CImpSecProject other;
    sourceImage =
        QString(CImpSecProject::Section(other.source.Get(), 0)->GetPageTemplates()->GetAt(0)->GetImageData().toHex());
    ExportDefinitionToFile(*other.project->GetDocumentDefinitions(), other.source.Get(), definitionFile);
    projectFile = other.project->GetPath().Q();
  }
  for (const QString& file : {projectFile, definitionFile}) {
    SCOPED_TRACE(file.toStdString());
    CImpSecProject p(false);
    CDocumentTemplateFrame* editor = OpenEditor(p.target.Get());
    ASSERT_NE(editor, nullptr);
    QStringList listed;
    QString caption;
    ASSERT_EQ(RunImport(editor,
                        [&](CImportSectionDlg* dialog) {
                          ImpSecChooseFile(dialog, file);
                          caption = dialog->windowTitle();
                          QTreeWidget* tree = dialog->GetTree();
                          for (int i = 0; i < tree->topLevelItemCount(); ++i) listed << tree->topLevelItem(i)->text(0);
                          const QList<QTreeWidgetItem*> source = tree->findItems("Source", Qt::MatchExactly);
                          ASSERT_EQ(source.size(), 1);
                          tree->setCurrentItem(source[0]->child(0));
                          dialog->accept();
                        }),
              1);
    for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
    // The whole other project is offered; the definition file holds the one definition.
    EXPECT_EQ(listed, file == projectFile ? QStringList({"Source", "Target"}) : QStringList({"Source"}));
    EXPECT_EQ(caption,
              Qel::CMessage("MSG_SH_IMPORT_SECTION_FILE_CAPTION", Qel::CUnicodeString(QFileInfo(file).fileName())).Q());
    ASSERT_EQ(p.target->GetTemplateNodes()->GetCount(), 2);
    const Qel::CPtr<ISectionTemplate> copy = CImpSecProject::Section(p.target.Get(), 1);
    EXPECT_EQ(copy->GetName().Q(), "Main1");
    const Qel::CPtr<ITemplateNodes> fields = copy->GetFields();
    ASSERT_EQ(fields->GetCount(), 2);
    EXPECT_EQ(fields->GetAt(0)->GetName().Q(), "A1");
    EXPECT_EQ(GetRuleSettings(copy->GetRuleDefs()->GetAt(0).Get()).fields, QStringList({"A1", "N"}));
    // The page shows the file's image, now stored in this project.
    ASSERT_EQ(copy->GetPageTemplates()->GetCount(), 1);
    EXPECT_EQ(QString(copy->GetPageTemplates()->GetAt(0)->GetImageData().toHex()), sourceImage);
    // One step of the editor's undo takes it all back.
    ASSERT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
    editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
    EXPECT_EQ(p.target->GetTemplateNodes()->GetCount(), 1);
  }
}

TEST_F(DocumentTemplateSectionImport, AFileThatIsNoProjectIsReportedAndThePickerKeepsItsList) {
  CImpSecProject p;
  const QString text = QDir(QvTest::NewTempDir()).filePath("notes.qvproj");
  {
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("section Main\n");
  }
  CDocumentTemplateFrame* editor = OpenEditor(p.target.Get());
  ASSERT_NE(editor, nullptr);
  boxes.PushAnswer(Qel::IDOK);
  ASSERT_EQ(RunImport(editor,
                      [&](CImportSectionDlg* dialog) {
                        EXPECT_FALSE(dialog->ShowSourceFile(text));
                        EXPECT_EQ(dialog->GetSourceFile(), nullptr);
                        // Still this project's definitions, and OK takes from them.
                        ChooseFirst(dialog);
                        dialog->reject();
                      }),
            1);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage("ERR_EN_NOT_A_PROJECT_FILE", Qel::CUnicodeString(text)));
  EXPECT_EQ(p.target->GetTemplateNodes()->GetCount(), 1);
  EXPECT_FALSE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
}

TEST_F(DocumentTemplateSectionImport, CopiesTheChosenSectionWithItsContentAsOneUndoStep) {
  CImpSecProject p;
  CDocumentTemplateFrame* editor = OpenEditor(p.target.Get());
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(RunImport(editor,
                      [](CImportSectionDlg* dialog) {
                        ChooseFirst(dialog);
                        dialog->accept();
                      }),
            1);
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();

  ASSERT_EQ(p.target->GetTemplateNodes()->GetCount(), 2);
  const Qel::CPtr<ISectionTemplate> copy = CImpSecProject::Section(p.target.Get(), 1);
  // Taken names get a number; the group keeps its field.
  EXPECT_EQ(copy->GetName().Q(), "Main1");
  const Qel::CPtr<ITemplateNodes> fields = copy->GetFields();
  ASSERT_EQ(fields->GetCount(), 2);
  EXPECT_EQ(fields->GetAt(0)->GetName().Q(), "A1");
  EXPECT_EQ(fields->GetAt(1)->GetName().Q(), "G");
  ASSERT_EQ(fields->GetAt(1)->GetChildNodes()->GetCount(), 1);
  EXPECT_EQ(fields->GetAt(1)->GetChildNodes()->GetAt(0)->GetName().Q(), "N");
  // The page shows the same image, and its block is bound to the copied field.
  ASSERT_EQ(copy->GetPageTemplates()->GetCount(), 1);
  const Qel::CPtr<IPageTemplate> page = copy->GetPageTemplates()->GetAt(0);
  const Qel::CPtr<IPageTemplate> original = CImpSecProject::Section(p.source.Get(), 0)->GetPageTemplates()->GetAt(0);
  EXPECT_EQ(page->GetImageSize(), original->GetImageSize());
  EXPECT_EQ(page->GetImageFormat(), original->GetImageFormat());
  EXPECT_FALSE(page->GetImageHolder(IHK_Primary).isNull());
  ASSERT_EQ(page->GetBlocks()->GetCount(), 1);
  EXPECT_EQ(page->GetBlocks()->GetAt(0)->GetTemplateNode().Get(), fields->GetAt(0).Get());
  ASSERT_EQ(copy->GetRuleDefs()->GetCount(), 1);
  EXPECT_EQ(copy->GetRuleDefs()->GetAt(0)->GetName().Q(), "R");
  // It names the copy of its field, not the edited definition's own field of that name.
  EXPECT_EQ(GetRuleSettings(copy->GetRuleDefs()->GetAt(0).Get()).fields, QStringList({"A1", "N"}));
  // The source is untouched.
  EXPECT_EQ(p.source->GetTemplateNodes()->GetCount(), 1);
  EXPECT_EQ(CImpSecProject::Section(p.source.Get(), 0)->GetFields()->GetCount(), 2);

  // One undo takes all of it away again.
  ASSERT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
  editor->OnIdleUpdate();
  EXPECT_EQ(p.target->GetTemplateNodes()->GetCount(), 1);
  EXPECT_EQ(CImpSecProject::Section(p.target.Get(), 0)->GetFields()->GetCount(), 2);
  EXPECT_FALSE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
}

TEST_F(DocumentTemplateSectionImport, ASectionRemovedBeforeOkIsReportedAndNothingChanges) {
  CImpSecProject p;
  CDocumentTemplateFrame* editor = OpenEditor(p.target.Get());
  ASSERT_NE(editor, nullptr);
  boxes.PushAnswer(Qel::IDOK);
  ASSERT_EQ(RunImport(editor,
                      [&](CImportSectionDlg* dialog) {
                        ChooseFirst(dialog);
                        // Another section first, so the source keeps one after the removal.
                        p.source->GetTemplateNodes()->CreateNode(TNT_Section, "Other");
                        p.source->GetTemplateNodes()->DeleteNodes({p.source->GetTemplateNodes()->GetAt(0)});
                        dialog->accept();
                      }),
            1);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage("MSG_EN_OBJECT_DELETED", Qel::CUnicodeString("Main")));
  EXPECT_EQ(p.target->GetTemplateNodes()->GetCount(), 1);
  EXPECT_FALSE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
}

}  // namespace QV_FILE_NS
