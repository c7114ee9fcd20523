// The export profiles of a definition in their own sheet, over a real project file and the real sheet, page, list
// and dialogs: naming rules of renames, deleting several, the question when no profile is critical, what OK and
// Apply write and how that is undone, adding through the wizard and changing through the settings dialog, and the
// definition editor's command that opens it.

#include "Dialogs/DocumentTemplateExportDialog.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineScripts.h"
#include "ExportOptions.h"
#include "Services/ShellSettings.h"
#include "QelMessage.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "WexApp.h"
#include "AppTestSupport.h"
#include "TemplateEditorTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace TemplateEditorTest;
using ExportSettings::CExportProfileArray;

namespace {

// The name goes in as given, even empty, which the renaming cases use for the unnamed profile. A
// documents value of 1 limits the profile to erroneous documents.
Qel::CPtr<IExportOptions> ExpDlgProfile(const QString& name, bool critical, int documents = 0, bool images = false) {
  RegisterExportClasses();
  auto options = ExportSettings::CreateDefaultExportOptions(images ? ExportSettings::ET_ImageFile
                                                                   : ExportSettings::ET_DataFile);
  options->SetName(name);
  options->SetCritical(critical);
  options->SetAllowedDocuments(documents);
  return Qel::CPtr<IExportOptions>(options.Get());
}

// Reads the definition itself, that is, what has been written. Next to ExpDlgArrayNames, which is
// given the page's working profiles, it shows whether a change is still pending.
QStringList ExpDlgStoredNames(IDocumentTemplate* definition) {
  QStringList names;
  Qel::CPtr<IExportProfiles> profiles = definition->GetExportProfiles();
  for (int i = 0; i < profiles->GetCount(); ++i) names << profiles->GetAt(i)->GetName().Q();
  return names;
}

QStringList ExpDlgArrayNames(const CExportProfileArray& profiles) {
  QStringList names;
  for (const auto& p : profiles) names << p->GetName().Q();
  return names;
}

// A project in a new folder with one definition, which has at least one section. Tests declare it
// before the sheet, so the sheet is destroyed while the project is still open.
struct CExpDlgProject {
  CExpDlgProject() {
    RegisterEngineClasses();
    RegisterExportClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Exports", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section);
  }
  ~CExpDlgProject() {
    // Editors go first, while their definition is still open, and the event loop then runs for
    // whatever their closing has posted. The reference to the definition is dropped before the
    // project closes.
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    definition = nullptr;
    project->CloseProject();
  }
  void Store(const std::vector<Qel::CPtr<IExportOptions>>& profiles) {
    for (const auto& p : profiles) definition->GetExportProfiles()->Insert(-1, p.Get());
    // The insertions may have left undo steps; without this the tests that check CanUndo could
    // count them as the sheet's.
    definition->GetUndoStack()->Clear();
  }
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
};

class DocumentTemplateExportDialog : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    // When another instance is already there none is made, m_shellSettings stays null and TearDown
    // leaves that instance alone.
    if (!CShellSettings::Instance()) m_shellSettings = std::make_unique<CShellSettings>();
  }
  void TearDown() override {
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }
  // The sheet open without a modal loop, its page shown.
  std::unique_ptr<CDocumentTemplateExportDialog> OpenSheet(CExpDlgProject& p) {
    auto sheet = std::make_unique<CDocumentTemplateExportDialog>(p.definition.Get(), p.definition->GetUndoStack().Get());
    // EXPECT and not ASSERT, because a fatal assertion cannot stand in a function that returns a
    // value.
    EXPECT_TRUE(sheet->Create(nullptr));
    EXPECT_TRUE(sheet->GetPage().IsWindow());
    return sheet;
  }
  // SendMessage returns after the command has been handled, so a test can check the outcome on the
  // next line. Answers to questions the button raises must therefore be pushed before the call.
  void Press(CDocumentTemplateExportDialog& sheet, Wex::UINT id) {
    sheet.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), 0);
  }
  QStringList Asked() {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }
  std::unique_ptr<CShellSettings> m_shellSettings;
  Qel::CScriptedMessageHandler boxes;
  // Declared after boxes because it holds its address: members are built in order and destroyed in
  // reverse, so the handler outlives the switch to it.
  Qel::CMessageHandlerSwitcher use{&boxes};
};

// Answers the next modal window of type T with the action, once; the loop that waits for it is the dialog's own.
template <class T>
class CExpDlgModalAnswer {
public:
  // Has to be built before the call that opens the dialog, since that call does not return until
  // the dialog closes. The timer ticks inside the dialog's loop and runs the action from there.
  explicit CExpDlgModalAnswer(std::function<void(T&)> action) {
    // m_timer is the sender, so the connection ends with this object and the captured this is not
    // used after it.
    QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
      auto* dialog = dynamic_cast<T*>(Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      if (!dialog || m_shown) return;
      // Counted before the action, so later ticks return above even while the dialog is still
      // open.
      ++m_shown;
      action(*dialog);
    });
    m_timer.start(5);
  }
  // Either 0 or 1; a test also uses 0 to show that no such dialog came up.
  int Shown() const { return m_shown; }

private:
  QTimer m_timer;
  int m_shown = 0;
};

}  // namespace

// Each case: the names there are, the row renamed, what is typed, and the names afterwards.
TEST_F(DocumentTemplateExportDialog, RenamesTrimAndNumberANameAnotherProfileBears) {
  // The number starts at 2 and rises until the name is free: with "Ledger" and "Ledger 2" taken,
  // typing "Ledger" gives "Ledger 3". An empty stored name counts as the primary name, so typing
  // that one adds " 2" though no profile stores it.
  const struct {
    const char* name;
    QStringList before;
    int row;
    QString typed;
    QStringList after;
  } cases[] = {
      {"a free name, trimmed", {"Ledger", "Archive"}, 1, "  Books ", {"Ledger", "Books"}},
      {"another's name gets 2", {"Ledger", "Archive", "Copy"}, 1, "Ledger", {"Ledger", "Ledger 2", "Copy"}},
      {"and the third gets 3", {"Ledger", "Ledger 2", "Copy"}, 2, "Ledger", {"Ledger", "Ledger 2", "Ledger 3"}},
      {"blanks only change nothing", {"Ledger", "Archive"}, 1, "   ", {"Ledger", "Archive"}},
      {"the unnamed one bears the primary name", {"", "Archive"}, 1,
       Qel::GetMessageText("MSG_SH_PRIMARY_EXPORT_PROFILE_NAME").Q(),
       {"", Qel::GetMessageText("MSG_SH_PRIMARY_EXPORT_PROFILE_NAME").Q() + " 2"}},
      {"its own name stays its own", {"Ledger", "Archive"}, 1, "Archive", {"Ledger", "Archive"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CExpDlgProject p;
    std::vector<Qel::CPtr<IExportOptions>> stored;
    for (const QString& name : c.before) stored.push_back(ExpDlgProfile(name, true));
    p.Store(stored);
    auto sheet = OpenSheet(p);
    CDocumentTemplateExportSettingsPage& page = sheet->GetPage();
    page.GetList().RenameProfile(c.row, c.typed);
    EXPECT_EQ(ExpDlgArrayNames(page.GetProfiles()), c.after);
    EXPECT_EQ(page.GetList().GetItemText(c.row, 0).Q(), c.after[c.row]);
    sheet->DestroyWindow();
  }
}

// The settings pane stands where its placeholder is in the page as laid out, when the sheet is shown and after it is
// resized: the placeholder is not the page's first control, and the page is laid out after its panes are placed.
TEST_F(DocumentTemplateExportDialog, TheSettingsPaneCoversItsPlaceholderAsThePageIsLaidOutAndResized) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("A", true)});
  auto sheet = OpenSheet(p);
  CDocumentTemplateExportSettingsPage& page = sheet->GetPage();
  QWidget* placeholder = page.GetDlgItem(CDocumentTemplateExportSettingsPage::IDC_PLACEHOLDER);
  ASSERT_TRUE(placeholder);
  auto covered = [&] {
    QWidget* pane = page.GetNestedDialog(CDocumentTemplateExportSettingsPage::IDC_PLACEHOLDER)->GetSafeHwnd();
    // The placeholder is mapped to the page because the pane's geometry() is relative to its
    // parent. Two empty rectangles would also be equal, hence the test for a size above zero.
    const QRect where(placeholder->mapTo(page.GetSafeHwnd(), QPoint(0, 0)), placeholder->size());
    return pane->geometry() == where && where.height() > 0 && where.width() > 0;
  };
  QWidget* window = sheet->GetSafeHwnd();
  window->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(covered());
  const QRect before = placeholder->geometry();
  window->resize(window->width() + 120, window->height() + 90);
  QCoreApplication::processEvents();
  // Without this the second check would prove little: a placeholder that had not moved would still
  // be covered by a pane that was never placed again.
  EXPECT_NE(placeholder->geometry(), before) << "the page's layout gives the placeholder the room";
  EXPECT_TRUE(covered());
  sheet->DestroyWindow();
}

TEST_F(DocumentTemplateExportDialog, DeletingThreeSelectedProfilesAsksOnceAndTheFlagsFollowClicksAndKeys) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("A", true), ExpDlgProfile("B", false), ExpDlgProfile("C", false), ExpDlgProfile("D", false),
           ExpDlgProfile("E", false)});
  auto sheet = OpenSheet(p);
  CDocumentTemplateExportSettingsPage& page = sheet->GetPage();
  CExportOptionsListCtrl& list = page.GetList();
  ASSERT_EQ(list.GetItemCount(), 5);

  // A click in the enabled box of row 1 switches it off; Space on two rows does nothing.
  const Qel::CRect box = list.GetFlagBoxRect(1, CExportOptionsListCtrl::kEnabledColumn);
  list.SendMessage(Wex::WM_LBUTTONDOWN, 0, Wex::MAKELPARAM(box.CenterPoint().x, box.CenterPoint().y));
  EXPECT_FALSE(page.GetProfiles()[1]->IsEnabled());
  EXPECT_TRUE(page.IsModified());
  // The click may have changed the selection, so it is cleared to leave exactly rows 3 and 4 for
  // Space.
  list.ClearSelection();
  list.SetItemState(3, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  list.SetItemState(4, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  list.SendMessage(Wex::WM_KEYDOWN, Wex::VK_SPACE, 0);
  EXPECT_TRUE(page.GetProfiles()[3]->IsEnabled());
  EXPECT_FALSE(page.GetProfiles()[3]->IsCritical());

  // Joins rows 3 and 4 in the selection, which makes B, D and E the three to delete.
  list.SetItemState(1, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  // Pushed before the key, because the question comes up and is answered inside SendMessage. A
  // single answer serves all three profiles.
  boxes.PushAnswer(Qel::IDYES);
  list.SendMessage(Wex::WM_KEYDOWN, Wex::VK_DELETE, 0);
  EXPECT_EQ(Asked(), QStringList{Qel::GetMessageText("MSG_SH_DELETING_EXPORT_SETTINGS_PROMPT").Q()});
  EXPECT_EQ(ExpDlgArrayNames(page.GetProfiles()), (QStringList{"A", "C"}));
  EXPECT_EQ(list.GetItemCount(), 2);
  // Nothing reaches the definition before OK or Apply.
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"A", "B", "C", "D", "E"}));
  sheet->DestroyWindow();
}

// The only critical profile exports erroneous documents only: OK asks; Cancel keeps the sheet open and writes
// nothing, OK on the question writes and closes.
TEST_F(DocumentTemplateExportDialog, OkWithoutACountingCriticalProfileAsksFirst) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("Errors", true, 1), ExpDlgProfile("Archive", false)});
  auto sheet = OpenSheet(p);
  // Gives OK something to write, so the stored names tell whether it wrote.
  sheet->GetPage().GetList().RenameProfile(1, "Books");
  boxes.PushAnswer(Qel::IDCANCEL);
  Press(*sheet, Qel::IDOK);
  EXPECT_EQ(Asked(), QStringList{Qel::GetMessageText("MSG_SH_TEMPLATE_HAS_NO_CRITICAL_EXPORT_PROFILE").Q()});
  EXPECT_TRUE(sheet->IsWindow());
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Errors", "Archive"}));

  boxes.Clear();
  boxes.PushAnswer(Qel::IDOK);
  Press(*sheet, Qel::IDOK);
  EXPECT_EQ(Asked().size(), 1);
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Errors", "Books"}));
  // The sheet may end up destroyed or merely hidden; either passes. The window is asked for its
  // visibility when it still exists.
  EXPECT_FALSE(sheet->IsWindow() && sheet->GetSafeHwnd()->isVisible());
}

TEST_F(DocumentTemplateExportDialog, ApplyThenCancelKeepsOneUndoStepAndOkAfterApplyReplacesNothing) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("Ledger", true), ExpDlgProfile("Archive", false)});
  Qel::CPtr<IUndoStack> undo = p.definition->GetUndoStack();
  {
    auto sheet = OpenSheet(p);
    CDocumentTemplateExportSettingsPage& page = sheet->GetPage();
    // Archive goes from not critical to critical. Together with the export flag on the next line
    // this makes two changes of different kinds that one Undo has to take back.
    page.GetList().ToggleFlag(1, CExportOptionsListCtrl::kCriticalColumn);
    page.CheckDlgButton(CDocumentTemplateExportSettingsPage::IDC_EXPORT_FLAG, 1);
    Press(*sheet, Wex::ID_APPLY_NOW);
    EXPECT_TRUE(p.definition->GetExportProfiles()->GetAt(1)->IsCritical());
    EXPECT_TRUE(p.definition->GetExportFlag());
    EXPECT_FALSE(page.IsModified());
    // Cancel after Apply does not take back what was written, as the next checks show.
    Press(*sheet, Qel::IDCANCEL);
  }
  EXPECT_TRUE(p.definition->GetExportProfiles()->GetAt(1)->IsCritical());
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  // A second step left here would mean that the profiles and the export flag had been written
  // separately.
  EXPECT_FALSE(undo->CanUndo());
  EXPECT_FALSE(p.definition->GetExportProfiles()->GetAt(1)->IsCritical());
  EXPECT_FALSE(p.definition->GetExportFlag());
  undo->Redo();
  EXPECT_TRUE(p.definition->GetExportProfiles()->GetAt(1)->IsCritical());
  EXPECT_TRUE(p.definition->GetExportFlag());

  // Apply, then OK with nothing changed since: the second write finds every profile equal and adds no step.
  undo->Clear();
  {
    auto sheet = OpenSheet(p);
    sheet->GetPage().GetList().RenameProfile(0, "Books");
    Press(*sheet, Wex::ID_APPLY_NOW);
    Press(*sheet, Qel::IDOK);
  }
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Books", "Archive"}));
  // Were OK to add a step of its own, this Undo would take back that one and leave CanUndo true.
  undo->Undo();
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Ledger", "Archive"}));
  EXPECT_FALSE(undo->CanUndo());
}

// A profile added with the wizard after the selected one, changed with the settings dialog (name and flags
// stay), and written with OK.
TEST_F(DocumentTemplateExportDialog, TheWizardAddsAfterTheSelectionAndTheSettingsDialogChangesTheProfile) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("Ledger", true), ExpDlgProfile("Archive", false)});
  auto sheet = OpenSheet(p);
  CDocumentTemplateExportSettingsPage& page = sheet->GetPage();
  page.GetList().ClearSelection();
  // The wizard inserts behind the selected row, so with row 0 of two selected the new profile
  // lands at 1 and not at the end.
  page.GetList().SelectRow(0);

  QString offeredName;
  CExpDlgModalAnswer<CExportSettingsWizard> wizard([&](CExportSettingsWizard& w) {
    auto* type = qobject_cast<QComboBox*>(w.GetDlgItem(CExportSettingsWizard::IDC_TYPE));
    type->setCurrentIndex(type->findData(int(ExportSettings::ET_ImageFile)));
    // The change message is sent by hand after the index is set; the wizard then offers the
    // caption of the new type as the name.
    w.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CExportSettingsWizard::IDC_TYPE, Wex::CBN_SELCHANGE),
                  Wex::LPARAM(type));
    offeredName = w.GetDlgItem(CExportSettingsWizard::IDC_NAME)->property("text").toString();
    w.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CExportSettingsWizard::IDC_FINISH, Wex::BN_CLICKED), 0);
  });
  page.OnAdd();
  EXPECT_EQ(wizard.Shown(), 1);
  EXPECT_EQ(offeredName, Qel::GetMessageText("MSG_SH_EXPORT_TYPE_CAPTION_IMAGE_FILE").Q());
  ASSERT_EQ(ExpDlgArrayNames(page.GetProfiles()), (QStringList{"Ledger", offeredName, "Archive"}));
  // The new row is the selected one, and that is what OnEdit below works on.
  EXPECT_EQ(page.GetList().GetSelectedRows(), std::vector<int>{1});
  EXPECT_EQ(ExportSettings::GetExportTypeIndex(*page.GetProfiles()[1]), ExportSettings::ET_ImageFile);
  EXPECT_TRUE(page.GetProfiles()[1]->IsCritical());

  // Changes the folder alone, so the name, critical flag and type found afterwards must have come
  // through the dialog unchanged.
  CExpDlgModalAnswer<CExportSettingsDialog> settings([&](CExportSettingsDialog& d) {
    d.SetDlgItemText(CExportSettingsDialog::IDC_FOLDER, "/srv/scans");
    d.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  });
  page.OnEdit();
  EXPECT_EQ(settings.Shown(), 1);
  Press(*sheet, Qel::IDOK);
  ASSERT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Ledger", offeredName, "Archive"}));
  Qel::CPtr<IExportOptions> stored = p.definition->GetExportProfiles()->GetAt(1);
  EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(stored)->GetFolder().Q(), "/srv/scans");
  EXPECT_TRUE(stored->IsCritical());
  EXPECT_TRUE(Qel::CheckedCast<IFileExportOptions>(stored)->ExportsImages());
}

TEST_F(DocumentTemplateExportDialog, TheEditorsCommandOpensTheSheetOverItsDefinition) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("Ledger", true)});
  CDocumentTemplateFrame* editor = OpenEditor(p.definition.Get());
  ASSERT_TRUE(editor);
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_EXPORT_SETTINGS));

  QStringList rows;
  CExpDlgModalAnswer<CDocumentTemplateExportDialog> answer([&](CDocumentTemplateExportDialog& sheet) {
    CExportOptionsListCtrl& list = sheet.GetPage().GetList();
    for (int r = 0; r < list.GetItemCount(); ++r) rows << list.GetItemText(r, 0).Q();
    list.ToggleFlag(0, CExportOptionsListCtrl::kEnabledColumn);
    // The only critical profile is off now: the question is answered OK.
    sheet.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  });
  // Two things wait before the command is sent: the object that answers the sheet, and this answer
  // for the question that OK raises inside it. The command returns when both are over.
  boxes.PushAnswer(Qel::IDOK);
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_EXPORT_SETTINGS, 0);
  EXPECT_EQ(answer.Shown(), 1);
  EXPECT_EQ(rows, QStringList{"Ledger"});
  EXPECT_FALSE(p.definition->GetExportProfiles()->GetAt(0)->IsEnabled());
  // The editor counts the write as an unsaved change, and takes it back on Undo.
  EXPECT_TRUE(editor->IsTemplateModified());
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
  EXPECT_TRUE(p.definition->GetExportProfiles()->GetAt(0)->IsEnabled());
}

// A stored list the engine refuses: the command reports it and opens no sheet over it.
TEST_F(DocumentTemplateExportDialog, TheEditorsCommandReportsADamagedListInsteadOfOpening) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("Ledger", true)});
  // The path is taken while the project is open, since it is needed to edit the file and to open
  // it again.
  const QString path = p.project->GetPath().Q();
  p.definition = nullptr;
  p.project->CloseProject();
  {
    // The block ends the life of db and q before removeDatabase, which Qt wants called when
    // nothing uses the connection any more. finish() and close() end the statement and let the
    // file go before the project opens it again.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "expdlg-damage");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("UPDATE qv_definitions SET export_profiles = 'AAAA'"));
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase("expdlg-damage");
  p.project->OpenProject(path);
  p.definition = p.project->GetDocumentDefinitions()->GetAt(0);
  CDocumentTemplateFrame* editor = OpenEditor(p.definition.Get());
  ASSERT_TRUE(editor);
  // Should the sheet open after all, it is cancelled, so the test fails on the count instead of
  // waiting in a modal loop.
  CExpDlgModalAnswer<CDocumentTemplateExportDialog> sheet([](CDocumentTemplateExportDialog& s) { s.OnCancel(); });
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_EXPORT_SETTINGS, 0);
  EXPECT_EQ(sheet.Shown(), 0);
  ASSERT_EQ(Asked().size(), 1);
  EXPECT_TRUE(Asked()[0].contains("damaged")) << Asked()[0].toStdString();
}

}  // namespace QV_FILE_NS
