// The export profiles of a definition in their own sheet, over a real project file and the real sheet, page, list
// and dialogs: naming rules of renames, deleting several, the question when no profile is critical, what OK and
// Apply write and how that is undone, adding through the wizard and changing through the settings dialog, and the
// definition editor's command that opens it.

#include "Dialogs/Export/DocumentTemplateExportDialog.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportWizard.h"
#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Common/ValuePickers.h"
#include "Dialogs/Common/SelectRegionDialog.h"
#include "ExportTarget.h"
#include "QelSetup.h"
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
#include <QAbstractButton>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QSettings>
#include <QTableWidget>
#include <QTreeWidget>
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

// Starts from the defaults of the image-file or data-file type and then sets the name, the
// critical flag and the allowed documents, so whatever else a test sees, such as the enabled flag,
// is the type's own default. The export classes are registered here too, so the helper does not
// depend on a project having been built first.
Qel::CPtr<IExportOptions> ExpDlgProfile(const QString& name, bool critical, int documents = 0, bool images = false) {
  RegisterExportClasses();
  auto options =
      ExportSettings::CreateDefaultExportOptions(images ? ExportSettings::ET_ImageFile : ExportSettings::ET_DataFile);
  options->SetName(name);
  options->SetCritical(critical);
  options->SetAllowedDocuments(documents);
  return Qel::CPtr<IExportOptions>(options.Get());
}

// Reads the names from the definition itself, so it shows only what has been written there.
// ExpDlgArrayNames reads the sheet's working list instead; comparing the two tells a pending edit
// from a stored one.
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

// A project in a new temporary folder with one definition, "Invoice", and its teardown. Declare it
// before any sheet or editor of the same test: locals are destroyed in reverse order, so the sheet
// goes while the project is still open.
struct CExpDlgProject {
  CExpDlgProject() {
    RegisterEngineClasses();
    RegisterExportClasses();
    // The workspace is created by its registered class name, so both registrations have to come
    // before this line.
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Exports", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Adds a section only where the new definition came without one, so there is at least one
    // section and no second one is added beside an existing one.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section);
  }
  // The order matters: editors over the definition are closed first, pending events run while the
  // project is still open, the fixture's own reference to the definition is dropped, and only then
  // is the project closed.
  ~CExpDlgProject() {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    definition = nullptr;
    project->CloseProject();
  }
  // Appends the profiles in the order given, so a test's row numbers are the positions in its
  // list. The undo stack is cleared afterwards; otherwise the insertions would be undoable too and
  // the checks that one Undo empties the stack would fail.
  void Store(const std::vector<Qel::CPtr<IExportOptions>>& profiles) {
    for (const auto& p : profiles) definition->GetExportProfiles()->Insert(-1, p.Get());
    definition->GetUndoStack()->Clear();
  }
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
};

class DocumentTemplateExportDialog : public ::testing::Test {
protected:
  // The fresh settings come first, so that the shell settings object is created over them and not
  // over the user's own. It is created only when no instance exists; m_shellSettings stays null
  // otherwise, and TearDown then destroys nothing it did not make.
  void SetUp() override {
    AppTest::UseFreshSettings();
    if (!CShellSettings::Instance()) m_shellSettings = std::make_unique<CShellSettings>();
  }
  // Releases the shell settings while the test's settings file is still the current one, and only
  // then lets go of that file.
  void TearDown() override {
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }
  // The sheet open without a modal loop, its page shown.
  std::unique_ptr<CDocumentTemplateExportDialog> OpenSheet(CExpDlgProject& p) {
    // The sheet gets the definition together with that definition's own undo stack, which is why
    // the tests can check its writes through GetUndoStack. The checks are EXPECT and not ASSERT
    // because a fatal gtest assertion cannot be used in a function that returns a value.
    auto sheet =
        std::make_unique<CDocumentTemplateExportDialog>(p.definition.Get(), p.definition->GetUndoStack().Get());
    EXPECT_TRUE(sheet->Create(nullptr));
    EXPECT_TRUE(sheet->GetPage().IsWindow());
    return sheet;
  }
  // Sends the command a button click would send. SendMessage returns after the handler has run, so
  // a test can check the result on the next line, and an answer to any question must have been
  // pushed before the call.
  void Press(CDocumentTemplateExportDialog& sheet, Wex::UINT id) {
    sheet.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), 0);
  }
  // The texts of all message boxes recorded since the last boxes.Clear(), in order. A test that
  // checks a second step clears the records first, or the earlier question is counted again.
  QStringList Asked() {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }
  std::unique_ptr<CShellSettings> m_shellSettings;
  // The handler is declared before the switcher that points to it: members are built in this order
  // and destroyed in reverse, so the switcher is gone before the handler it refers to.
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

// Answers the next modal window of type T with the action, once; the loop that waits for it is the dialog's own.
template <class T>
class CExpDlgModalAnswer {
public:
  // Must exist before the call that opens the dialog, because that call blocks until the dialog
  // closes. The dialog's own event loop fires the timer every 5 ms, and the tick looks up the
  // current modal window. A window of another type is left alone and the timer goes on looking.
  explicit CExpDlgModalAnswer(std::function<void(T&)> action) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
      auto* dialog = dynamic_cast<T*>(Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      if (!dialog || m_shown) return;
      // Counted before the action runs: the action may open a loop of its own, in which the timer
      // fires again, and the count then stops a second answer to the same dialog.
      ++m_shown;
      action(*dialog);
    });
    m_timer.start(5);
  }
  // Zero after the blocking call means that no dialog of this type came up, which a test can
  // expect as well as one.
  int Shown() const { return m_shown; }

private:
  QTimer m_timer;
  int m_shown = 0;
};

}  // namespace

// Each case: the names there are, the row renamed, what is typed, and the names afterwards.
TEST_F(DocumentTemplateExportDialog, RenamesTrimAndNumberANameAnotherProfileBears) {
  // The number added starts at 2 and goes on until the name is free: with "Ledger" and "Ledger 2"
  // present, "Ledger" typed on row 2 becomes "Ledger 3". The row's own name does not count as
  // taken, and a profile without a name counts as bearing the primary name.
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
      {"the unnamed one bears the primary name",
       {"", "Archive"},
       1,
       Qel::GetMessageText("MSG_SH_PRIMARY_EXPORT_PROFILE_NAME").Q(),
       {"", Qel::GetMessageText("MSG_SH_PRIMARY_EXPORT_PROFILE_NAME").Q() + " 2"}},
      {"its own name stays its own", {"Ledger", "Archive"}, 1, "Archive", {"Ledger", "Archive"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new project for each case, so that names left by one case cannot collide with those of the
    // next.
    CExpDlgProject p;
    std::vector<Qel::CPtr<IExportOptions>> stored;
    for (const QString& name : c.before) stored.push_back(ExpDlgProfile(name, true));
    p.Store(stored);
    auto sheet = OpenSheet(p);
    CDocumentTemplateExportSettingsPage& page = sheet->GetPage();
    // Calls the list's rename directly, with the text as typed; trimming and numbering happen
    // behind this call.
    page.GetList().RenameProfile(c.row, c.typed);
    // The page's profiles and the text shown in the row are checked separately, since a rename has
    // to change both and they could drift apart.
    EXPECT_EQ(ExpDlgArrayNames(page.GetProfiles()), c.after);
    EXPECT_EQ(page.GetList().GetItemText(c.row, 0).Q(), c.after[c.row]);
    // Closes the window without OK, so the renamed profiles are not written to the definition.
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
  // The pane's geometry is relative to its parent, so the placeholder's corner is mapped to the
  // page before the two are compared. The size check keeps two empty rectangles from passing as
  // covered.
  auto covered = [&] {
    QWidget* pane = page.GetNestedDialog(CDocumentTemplateExportSettingsPage::IDC_PLACEHOLDER)->GetSafeHwnd();
    const QRect where(placeholder->mapTo(page.GetSafeHwnd(), QPoint(0, 0)), placeholder->size());
    return pane->geometry() == where && where.height() > 0 && where.width() > 0;
  };
  QWidget* window = sheet->GetSafeHwnd();
  // Qt lays a window out when it is shown and its events are handled, so positions are compared
  // only after showing it and processing the events.
  window->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(covered());
  const QRect before = placeholder->geometry();
  window->resize(window->width() + 120, window->height() + 90);
  QCoreApplication::processEvents();
  // The placeholder must really have moved or grown; if it had kept its old place, the second
  // check of the pane would pass without showing that the pane follows.
  EXPECT_NE(placeholder->geometry(), before) << "the page's layout gives the placeholder the room";
  EXPECT_TRUE(covered());
  sheet->DestroyWindow();
}

TEST_F(DocumentTemplateExportDialog, DeletingThreeSelectedProfilesAsksOnceAndTheFlagsFollowClicksAndKeys) {
  CExpDlgProject p;
  // Only "A" is critical, and five rows leave room to delete several that are not neighbours.
  p.Store({ExpDlgProfile("A", true), ExpDlgProfile("B", false), ExpDlgProfile("C", false), ExpDlgProfile("D", false),
           ExpDlgProfile("E", false)});
  auto sheet = OpenSheet(p);
  CDocumentTemplateExportSettingsPage& page = sheet->GetPage();
  CExportOptionsListCtrl& list = page.GetList();
  // Fatal, because the rows up to 4 are used by number below.
  ASSERT_EQ(list.GetItemCount(), 5);

  // A click in the enabled box of row 1 switches it off; Space on two rows does nothing.
  const Qel::CRect box = list.GetFlagBoxRect(1, CExportOptionsListCtrl::kEnabledColumn);
  // The click goes to the middle of the box as the list itself reports it, so the test does not
  // depend on column widths or row heights.
  list.SendMessage(Wex::WM_LBUTTONDOWN, 0, Wex::MAKELPARAM(box.CenterPoint().x, box.CenterPoint().y));
  EXPECT_FALSE(page.GetProfiles()[1]->IsEnabled());
  EXPECT_TRUE(page.IsModified());
  // Starts from no selection, so that exactly rows 3 and 4 are selected when Space is pressed,
  // whatever the click before has selected.
  list.ClearSelection();
  list.SetItemState(3, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  list.SetItemState(4, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  list.SendMessage(Wex::WM_KEYDOWN, Wex::VK_SPACE, 0);
  EXPECT_TRUE(page.GetProfiles()[3]->IsEnabled());
  EXPECT_FALSE(page.GetProfiles()[3]->IsCritical());

  // Adds row 1 to rows 3 and 4, still selected from the step before. The three rows are not
  // adjacent: B, D and E go, and A and C stay. Deleting by row number without allowing for the
  // shift after each removal would take the wrong ones.
  list.SetItemState(1, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  boxes.PushAnswer(Qel::IDYES);
  // The question comes up inside this call and takes the answer pushed before it. One record
  // afterwards shows that it was asked for the whole selection and not once for each row.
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
  // The 1 limits "Errors" to erroneous documents, so although its critical flag is set it does not
  // count as a critical profile for the question on OK.
  p.Store({ExpDlgProfile("Errors", true, 1), ExpDlgProfile("Archive", false)});
  auto sheet = OpenSheet(p);
  // A change is needed for the question to come: on profiles left as they were, OK asks nothing
  // even without a critical one. The new name also shows below whether anything was written.
  sheet->GetPage().GetList().RenameProfile(1, "Books");
  boxes.PushAnswer(Qel::IDCANCEL);
  Press(*sheet, Qel::IDOK);
  EXPECT_EQ(Asked(), QStringList{Qel::GetMessageText("MSG_SH_TEMPLATE_HAS_NO_CRITICAL_EXPORT_PROFILE").Q()});
  EXPECT_TRUE(sheet->IsWindow());
  // The rename is still only in the sheet; the definition keeps "Archive" after the refused OK.
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Errors", "Archive"}));

  // Drops the first question from the records, so that the count below is of the second OK alone.
  boxes.Clear();
  boxes.PushAnswer(Qel::IDOK);
  Press(*sheet, Qel::IDOK);
  EXPECT_EQ(Asked().size(), 1);
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Errors", "Books"}));
  // A closed sheet may have lost its window or merely hidden it; both pass, and only a visible
  // window fails.
  EXPECT_FALSE(sheet->IsWindow() && sheet->GetSafeHwnd()->isVisible());
}

// The sample's definition has one profile, not critical: OK on its settings as they were asks nothing and closes.
TEST_F(DocumentTemplateExportDialog, OkOnUnchangedProfilesWithoutACriticalOneAsksNothing) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("Invoices to CSV", false)});
  auto sheet = OpenSheet(p);
  Press(*sheet, Qel::IDOK);
  EXPECT_TRUE(Asked().isEmpty());
  EXPECT_FALSE(sheet->IsWindow() && sheet->GetSafeHwnd()->isVisible());
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Invoices to CSV"}));
}

TEST_F(DocumentTemplateExportDialog, ApplyThenCancelKeepsOneUndoStepAndOkAfterApplyReplacesNothing) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("Ledger", true), ExpDlgProfile("Archive", false)});
  Qel::CPtr<IUndoStack> undo = p.definition->GetUndoStack();
  {
    auto sheet = OpenSheet(p);
    CDocumentTemplateExportSettingsPage& page = sheet->GetPage();
    // Makes "Archive" critical as well. "Ledger" is critical already, so Apply has no reason to
    // ask and no answer is pushed here.
    page.GetList().ToggleFlag(1, CExportOptionsListCtrl::kCriticalColumn);
    // A setting of the definition and not of a profile. It is changed together with a profile so
    // that the Undo below can show that both belong to one step.
    page.CheckDlgButton(CDocumentTemplateExportSettingsPage::IDC_EXPORT_FLAG, 1);
    Press(*sheet, Wex::ID_APPLY_NOW);
    EXPECT_TRUE(p.definition->GetExportProfiles()->GetAt(1)->IsCritical());
    EXPECT_TRUE(p.definition->GetExportFlag());
    EXPECT_FALSE(page.IsModified());
    // Cancel after Apply drops only what changed since; what Apply wrote stays, and so does its
    // undo step.
    Press(*sheet, Qel::IDCANCEL);
  }
  EXPECT_TRUE(p.definition->GetExportProfiles()->GetAt(1)->IsCritical());
  ASSERT_TRUE(undo->CanUndo());
  // One Undo takes back the profile's flag and the definition's export flag together, and the
  // stack is then empty. Two separate steps would leave CanUndo true.
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo());
  EXPECT_FALSE(p.definition->GetExportProfiles()->GetAt(1)->IsCritical());
  EXPECT_FALSE(p.definition->GetExportFlag());
  undo->Redo();
  EXPECT_TRUE(p.definition->GetExportProfiles()->GetAt(1)->IsCritical());
  EXPECT_TRUE(p.definition->GetExportFlag());

  // Apply, then OK with nothing changed since: the second write finds every profile equal and adds no step.
  undo->Clear();
  {
    // Apply writes the new name as one step, and the OK after it has nothing left to write. The
    // single Undo below therefore returns to "Ledger" and leaves the stack empty.
    auto sheet = OpenSheet(p);
    sheet->GetPage().GetList().RenameProfile(0, "Books");
    Press(*sheet, Wex::ID_APPLY_NOW);
    Press(*sheet, Qel::IDOK);
  }
  EXPECT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Books", "Archive"}));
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
  // Exactly row 0 is selected, so the new profile is expected at row 1, between "Ledger" and
  // "Archive", and not at the end of the list.
  page.GetList().ClearSelection();
  page.GetList().SelectRow(0);

  QString offeredName;
  CExpDlgModalAnswer<CExportSettingsWizard> wizard([&](CExportSettingsWizard& w) {
    Wex::CPropertyPage* general = w.GetPage(0);
    auto* type = qobject_cast<QComboBox*>(general->GetDlgItem(2230));
    type->setCurrentIndex(type->findData(int(ExportSettings::ET_ImageFile)));
    // Sets the type in the combo box and then sends the page the selection message, as a user's
    // choice would, so that the page takes up the new type before Next is pressed.
    general->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(2230, Wex::CBN_SELCHANGE), Wex::LPARAM(type));
    // Through the image-file pages to the name page.
    for (int guard = 0; guard < 5 && !(w.GetWizardButtons() & ExportSettings::PSWIZB_FINISH); ++guard)
      w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    // The proposed name is read before Finish, because the wizard and its pages may be gone once
    // the action returns.
    offeredName = w.GetActivePage()->GetDlgItem(1189)->property("text").toString();
    w.PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
  });
  // Returns only when the wizard has closed, so the count, the name and the list can be checked
  // right after it.
  page.OnAdd();
  EXPECT_EQ(wizard.Shown(), 1);
  EXPECT_EQ(offeredName, Qel::GetMessageText("MSG_SH_EXPORT_TYPE_CAPTION_IMAGE_FILE").Q());
  ASSERT_EQ(ExpDlgArrayNames(page.GetProfiles()), (QStringList{"Ledger", offeredName, "Archive"}));
  // The added row becomes the selection, and OnEdit below relies on that: it changes the selected
  // profile.
  EXPECT_EQ(page.GetList().GetSelectedRows(), std::vector<int>{1});
  EXPECT_EQ(ExportSettings::GetExportTypeIndex(*page.GetProfiles()[1]), ExportSettings::ET_ImageFile);
  EXPECT_TRUE(page.GetProfiles()[1]->IsCritical());

  CExpDlgModalAnswer<CExportSettingsDialog> settings([&](CExportSettingsDialog& d) {
    // A new profile files each document separately; its folder is typed in front of the name.
    ASSERT_TRUE(d.GetLayoutDialog());
    ASSERT_EQ(d.GetLayoutDialog()->GetKind(), ETK_SeparateFiles);
    // The typed path holds the folder and the start of the file name in one: "/srv/scans/Scan" is
    // stored with the folder "/srv/scans", as checked below, and "Scan" is left for the name.
    d.GetLayoutDialog()->SetDlgItemText(CDataExportAsSeparateFilesDialog::IDC_PATH, "/srv/scans/Scan");
    d.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  });
  page.OnEdit();
  EXPECT_EQ(settings.Shown(), 1);
  Press(*sheet, Qel::IDOK);
  ASSERT_EQ(ExpDlgStoredNames(p.definition.Get()), (QStringList{"Ledger", offeredName, "Archive"}));
  Qel::CPtr<IExportOptions> stored = p.definition->GetExportProfiles()->GetAt(1);
  EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(stored)->GetFolder().Q(), "/srv/scans");
  // The settings dialog edited the profile's options, but the critical flag and the image export
  // it got from the wizard must still be there after the write.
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
    // Switches the row off in the sheet's working list. The row starts enabled, so the definition
    // should show it disabled after OK and enabled again after the editor's Undo.
    list.ToggleFlag(0, CExportOptionsListCtrl::kEnabledColumn);
    // The only critical profile is off now: the question is answered OK.
    sheet.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  });
  boxes.PushAnswer(Qel::IDOK);
  // Blocks while the sheet is open: the answer object acts inside this call, and the question
  // raised by its OK takes the answer pushed on the line above.
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_EXPORT_SETTINGS, 0);
  EXPECT_EQ(answer.Shown(), 1);
  EXPECT_EQ(rows, QStringList{"Ledger"});
  EXPECT_FALSE(p.definition->GetExportProfiles()->GetAt(0)->IsEnabled());
  // The editor counts the write as an unsaved change, and takes it back on Undo.
  EXPECT_TRUE(editor->IsTemplateModified());
  // Undone through the editor's own command and not through the stack directly, which shows that
  // the sheet wrote to the stack the editor uses.
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
  EXPECT_TRUE(p.definition->GetExportProfiles()->GetAt(0)->IsEnabled());
}

// A stored list the engine refuses: the command reports it and opens no sheet over it.
TEST_F(DocumentTemplateExportDialog, TheEditorsCommandReportsADamagedListInsteadOfOpening) {
  CExpDlgProject p;
  p.Store({ExpDlgProfile("Ledger", true)});
  const QString path = p.project->GetPath().Q();
  // The reference goes and the project is closed before its file is changed from outside, so the
  // open project neither holds the file nor keeps the old list in memory.
  p.definition = nullptr;
  p.project->CloseProject();
  {
    // The connection and the query live in an inner block because Qt wants every object using a
    // connection gone before removeDatabase is called with its name.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "expdlg-damage");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    // The statement has no condition and so changes every definition; this project has only one.
    ASSERT_TRUE(q.exec("UPDATE qv_definitions SET export_profiles = 'AAAA'"));
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase("expdlg-damage");
  p.project->OpenProject(path);
  p.definition = p.project->GetDocumentDefinitions()->GetAt(0);
  CDocumentTemplateFrame* editor = OpenEditor(p.definition.Get());
  ASSERT_TRUE(editor);
  // Here only as a safety net: should the sheet open after all, it is cancelled at once, so the
  // test fails on the count below instead of waiting for ever.
  CExpDlgModalAnswer<CDocumentTemplateExportDialog> sheet([](CDocumentTemplateExportDialog& s) { s.OnCancel(); });
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_EXPORT_SETTINGS, 0);
  EXPECT_EQ(sheet.Shown(), 0);
  ASSERT_EQ(Asked().size(), 1);
  EXPECT_TRUE(Asked()[0].contains("damaged")) << Asked()[0].toStdString();
}

// ---- The export settings a user sets beyond folder and name: the image format dialog over real image-saving
// options (its lists by format and colour, what it saves, the resolution range), the chooser of redacted fields over
// a real definition, the export settings dialog's template check and its buttons, and the defaults of each export
// type kept in the user's settings file.

using namespace ExportSettings;

namespace {

// The shown texts in list order. A missing control, or one that is not a combo box, gives an empty
// list, so a comparison with expected texts fails instead of crashing.
QStringList ExpImgComboTexts(Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  QStringList texts;
  for (int i = 0; combo && i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

QStringList ExpImgTexts(std::initializer_list<const char*> keys) {
  QStringList texts;
  for (const char* key : keys) texts << Qel::GetMessageText(key).Q();
  return texts;
}

// Chooses by the item's data and not by its position, because the colour and quality lists change
// with the format and the same value can stand in different rows. setCurrentIndex alone does not
// emit activated, which Qt keeps for a user's choice.
void ExpImgChooseCombo(Wex::CDialog& dialog, Wex::UINT id, int value) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  ASSERT_TRUE(combo);
  const int index = combo->findData(value);
  ASSERT_GE(index, 0) << "value " << value;
  combo->setCurrentIndex(index);
  // As a user's choice: the list tells the dialog.
  emit combo->activated(index);
}

// Fresh settings and registered classes for tests that need no sheet. The path of the settings
// file is kept because one test checks who may read that file.
class ExportImageOptions : public ::testing::Test {
protected:
  void SetUp() override {
    settingsFile = AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterExportClasses();
  }
  void TearDown() override { Qel::SetUserSettingsFile({}); }
  QStringList Told() {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }
  QString settingsFile;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(ExportImageOptions, EachFormatAndColourOffersItsListsAndSavesItsCodes) {
  struct CCase {
    int row;
    int colour;
    int quality;  // chosen; -1: the list is empty
    QStringList qualities;
    QStringList colours;
    int compression;
    int savedQuality;
    int grouping;
  };
  const QStringList all = ExpImgTexts({"MSG_SH_EXPORT_IMAGE_QUALITY_BEST", "MSG_SH_EXPORT_IMAGE_QUALITY_HIGH",
                                       "MSG_SH_EXPORT_IMAGE_QUALITY_NORMAL", "MSG_SH_EXPORT_IMAGE_QUALITY_LOW"});
  // The lists are cut from the full ones, so their order is checked as well: the lossy formats
  // offer high, normal and low without best, and black-and-white TIF or PDF offers best alone.
  const QStringList lossy = all.mid(1);
  const QStringList best = all.mid(0, 1);
  const QStringList threeColours =
      ExpImgTexts({"MSG_SH_EXPORT_IMAGE_COLOR_TYPE_COLOR", "MSG_SH_EXPORT_IMAGE_COLOR_TYPE_GRAY",
                   "MSG_SH_EXPORT_IMAGE_COLOR_TYPE_BW"});
  const QStringList noBw = threeColours.mid(0, 2);
  const QStringList noColour = threeColours.mid(1);
  // In the saved quality, -1 means that the dialog leaves the stored value alone. For example,
  // grey TIF at 90 saves 90 with compression 2, while colour TIF at 100 is saved as lossless and
  // keeps the old quality.
  const CCase cases[] = {
      {IFR_Tif, ECM_Gray, 90, all, threeColours, 2, 90, EPG_FilePerDocument},
      {IFR_Tif, ECM_Color, 100, all, threeColours, ExportTiffLossless, -1, EPG_FilePerDocument},
      {IFR_Tif, ECM_BlackWhite, 100, best, threeColours, ExportTiffBlackWhite, -1, EPG_FilePerDocument},
      {IFR_Jpg, ECM_Color, 30, lossy, noBw, 2, 30, EPG_FilePerPage},
      {IFR_J2k, ECM_Gray, 60, lossy, noBw, 2, 60, EPG_FilePerPage},
      {IFR_Pdf, ECM_Gray, 90, lossy, threeColours, 2, 90, EPG_FilePerDocument},
      {IFR_Pdf, ECM_BlackWhite, 100, best, threeColours, 2, 100, EPG_FilePerDocument},
      {IFR_PdfA, ECM_Color, 60, lossy, threeColours, 2, 60, EPG_FilePerDocument},
      {IFR_Bmp, ECM_Color, -1, {}, threeColours, 5, 0, EPG_FilePerPage},
      {IFR_Pcx, ECM_BlackWhite, -1, {}, noColour, 3, 0, EPG_FilePerPage},
      {IFR_Png, ECM_Gray, -1, {}, threeColours, 4, 0, EPG_FilePerPage},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.row * 10 + c.colour);
    const Qel::CPtr<IImageSavingOptions> options = CreateFileExportOptions()->GetImageOptions();
    // 77 is none of the values the quality list offers, so finding it after OK proves that the
    // dialog did not write the quality.
    options->SetQuality(77);
    CExportImageFormatOptionsDialog dialog(nullptr, options.Get(), 0, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(ExpImgComboTexts(dialog, CExportImageFormatOptionsDialog::IDC_FORMAT).size(), IFR_Count);
    // The order of the choices is needed: the format decides which colours are listed, and format
    // and colour together decide the qualities. Each list is checked after the choice it depends
    // on and before the next choice is made.
    ExpImgChooseCombo(dialog, CExportImageFormatOptionsDialog::IDC_FORMAT, c.row);
    EXPECT_EQ(ExpImgComboTexts(dialog, CExportImageFormatOptionsDialog::IDC_COLOUR), c.colours);
    ExpImgChooseCombo(dialog, CExportImageFormatOptionsDialog::IDC_COLOUR, c.colour);
    EXPECT_EQ(ExpImgComboTexts(dialog, CExportImageFormatOptionsDialog::IDC_QUALITY), c.qualities);
    if (c.quality >= 0) ExpImgChooseCombo(dialog, CExportImageFormatOptionsDialog::IDC_QUALITY, c.quality);
    dialog.UpdateControls();
    // A format without qualities, such as BMP, leaves the list empty and the control must then be
    // disabled; the case marks this with a chosen quality of -1.
    EXPECT_EQ(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_QUALITY)->isEnabled(), c.quality >= 0);
    dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
    EXPECT_EQ(options->GetFormat(), GetImageFormatRow(c.row).format);
    EXPECT_EQ(options->GetCompression(), c.compression);
    // TIF kept lossless or black-and-white leaves the quality as it was.
    EXPECT_EQ(options->GetQuality(), c.savedQuality >= 0 ? c.savedQuality : 77);
    EXPECT_EQ(options->GetColourMode(), c.colour);
    EXPECT_EQ(options->GetPageGrouping(), c.grouping);
    // Plain and archival PDF are two rows over one stored format, so the format alone cannot tell
    // them apart and the separate flag has to be checked.
    if (c.row == IFR_Pdf || c.row == IFR_PdfA) {
      EXPECT_EQ(options->IsPdfA(), c.row == IFR_PdfA);
    }
    // An archival PDF always carries its text.
    if (c.row == IFR_PdfA) {
      EXPECT_TRUE(options->IsSearchablePdf());
    }
  }
}

TEST_F(ExportImageOptions, StoredOptionsLoadAsTheirRowAndCancelOrABadResolutionWritesNothing) {
  const Qel::CPtr<IImageSavingOptions> options = CreateFileExportOptions()->GetImageOptions();
  options->SetFormat(EIF_Pdf);
  options->SetPdfA(true);
  // 75 lies between the listed values 60 and 90, which tests how the dialog shows a quality that
  // is not in its list.
  options->SetQuality(75);
  options->SetColourMode(ECM_Gray);
  options->SetSearchArea(ESA_FormsOnly);
  const QByteArray before = [&] {
    const auto copy = Qel::CheckedCast<IImageSavingOptions>(Qel::DuplicateObject(*options));
    return QByteArray::number(Qel::IsEqualBySerialization(*copy, *options));
  }();
  // A separate copy taken before any dialog opens. Comparing serialized forms covers every stored
  // setting at once, so a stray write to any of them shows up.
  const auto snapshot = Qel::CheckedCast<IImageSavingOptions>(Qel::DuplicateObject(*options));
  {
    CExportImageFormatOptionsDialog dialog(nullptr, options.Get(), 0, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.UpdateControls();
    auto* format = qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_FORMAT));
    EXPECT_EQ(format->currentData().toInt(), int(IFR_PdfA));
    // A quality of 75 is shown as normal; the archival row's text box is set and cannot be cleared.
    auto* quality = qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_QUALITY));
    EXPECT_EQ(quality->currentData().toInt(), 60);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(CExportImageFormatOptionsDialog::IDC_SEARCHABLE));
    EXPECT_FALSE(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_SEARCHABLE)->isEnabled());
    // No resolution of its own: the box is clear and 300 is offered.
    EXPECT_FALSE(dialog.IsDlgButtonChecked(CExportImageFormatOptionsDialog::IDC_FIXED_RESOLUTION));
    EXPECT_EQ(
        qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_RESOLUTION))->currentText(),
        "300");
    EXPECT_EQ(dialog.GetDlgItemText(CExportImageFormatOptionsDialog::IDC_LANGUAGES_TEXT).Q(),
              Qel::GetMessageText("MSG_SH_TEMPLATE_DEFAULT_LANGUAGE").Q());

    // Each resolution typed, and whether OK takes it.
    dialog.CheckDlgButton(CExportImageFormatOptionsDialog::IDC_FIXED_RESOLUTION, 1);
    auto* resolution = qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_RESOLUTION));
    // 71 and 1201 lie just outside the range of 72 to 1200; the other two are no numbers at all.
    // All four must give the same message, with both limits in it.
    for (const auto& [typed, taken] :
         std::vector<std::pair<QString, bool>>{{"71", false}, {"1201", false}, {"dpi", false}, {"", false}}) {
      SCOPED_TRACE(typed.toStdString());
      boxes.Clear();
      resolution->setCurrentText(typed);
      EXPECT_FALSE(dialog.ValidateData());
      ASSERT_EQ(Told().size(), 1);
      EXPECT_EQ(Told()[0], Qel::CMessage("ERR_EN_RESOLUTION_OUT_OF_THE_RANGE", Qel::CUnicodeString("72"),
                                         Qel::CUnicodeString("1200"))
                               .Q());
    }
    EXPECT_TRUE(Qel::IsEqualBySerialization(*snapshot, *options)) << "a refused value wrote something";
    dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDCANCEL, Wex::BN_CLICKED), 0);
    EXPECT_TRUE(Qel::IsEqualBySerialization(*snapshot, *options)) << "Cancel wrote something";
  }
  // Both ends of the range are accepted. The options are the same object as above, so the archival
  // flag and the search area must also survive two confirmed dialogs that changed only the
  // resolution.
  for (const int dpi : {72, 1200}) {
    CExportImageFormatOptionsDialog dialog(nullptr, options.Get(), 0, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.CheckDlgButton(CExportImageFormatOptionsDialog::IDC_FIXED_RESOLUTION, 1);
    qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_RESOLUTION))
        ->setCurrentText(QString::number(dpi));
    dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
    EXPECT_EQ(options->GetResolution(), dpi);
    EXPECT_TRUE(options->IsPdfA());
    EXPECT_EQ(options->GetSearchArea(), ESA_FormsOnly);
  }
}

TEST_F(ExportImageOptions, SearchablePdfLanguagesAreShownByNameAndChosenInTheRegionChooser) {
  const Qel::CPtr<IImageSavingOptions> options = CreateFileExportOptions()->GetImageOptions();
  options->SetFormat(EIF_Pdf);
  options->SetSearchablePdf(true);
  // Two names the program knows and one it does not; the last must be gone after the chooser has
  // been confirmed.
  options->SetRecognitionLanguages({"English", "GermanStandard", "Klingon"});
  CExportImageFormatOptionsDialog dialog(nullptr, options.Get(), 0, false);
  ASSERT_TRUE(dialog.Create(nullptr));
  dialog.UpdateControls();
  EXPECT_TRUE(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_LANGUAGES)->isEnabled());
  const QString shown = dialog.GetDlgItemText(CExportImageFormatOptionsDialog::IDC_LANGUAGES_TEXT).Q();
  EXPECT_TRUE(shown.startsWith(Qel::GetMessageText("MSG_SH_LANUAGE_ENGLISH").Q() + ", ")) << shown.toStdString();
  EXPECT_TRUE(shown.contains(Linvo::Languages::GetDisplayName(Linvo::Languages::GetId("GermanStandard")).Q()));
  // The chooser confirmed as it opens: the languages the program knows, by id; a name it does not know is gone.
  int opened = 0;
  QTimer answer;
  // The region chooser is a Qt dialog and not one of the Wex windows, so it is found through
  // QApplication and the other answer helper cannot be used for it.
  QObject::connect(&answer, &QTimer::timeout, [&] {
    if (auto* chooser = qobject_cast<CSelectRegionDialog*>(QApplication::activeModalWidget())) {
      ++opened;
      chooser->accept();
    }
  });
  answer.start(5);
  dialog.OnLanguages();
  // Stopped as soon as the chooser has closed, so the timer cannot accept another one later in the
  // test.
  answer.stop();
  EXPECT_EQ(opened, 1);
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  QStringList saved;
  for (const auto& name : options->GetRecognitionLanguages()) saved << name.Q();
  // The order differs from the stored one, where English came first: the list is written anew from
  // the chooser and not just filtered.
  EXPECT_EQ(saved, (QStringList{"GermanStandard", "English"}));
}

TEST_F(ExportImageOptions, MultiPageOnlyListsTifAndPdfAndUnrecognisedDocumentsOfferTheWholePage) {
  const Qel::CPtr<IImageSavingOptions> options = CreateFileExportOptions()->GetImageOptions();
  options->SetFormat(EIF_Jpg);
  // With this grouping only formats that hold several pages in one file can be used, so JPEG,
  // though stored, is not on offer.
  options->SetPageGrouping(EPG_Database);
  const QStringList multiPage = ExpImgTexts(
      {"MSG_SH_EXPORT_IMAGE_FORMAT_TIF", "MSG_SH_EXPORT_IMAGE_FORMAT_PDF", "MSG_SH_EXPORT_IMAGE_FORMAT_PDFA"});
  {
    CExportImageFormatOptionsDialog dialog(nullptr, options.Get(), 0, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(ExpImgComboTexts(dialog, CExportImageFormatOptionsDialog::IDC_FORMAT), multiPage);
    // A stored JPEG shows as TIFF.
    EXPECT_EQ(dialog.GetDlgItem(CExportImageFormatOptionsDialog::IDC_FORMAT)->property("currentText").toString(),
              multiPage[0]);
    EXPECT_EQ(ExpImgComboTexts(dialog, CExportImageFormatOptionsDialog::IDC_AREA).size(), 3);
  }
  options->SetPageGrouping(EPG_FilePerPage);
  options->SetFormat(EIF_Pdf);
  options->SetSearchArea(ESA_AnnexesOnly);
  // The stored grouping is now one file per page, and still only the multi-page formats are
  // listed: here the limit comes from the arguments given to the dialog and not from the grouping.
  // The stored search area is not on offer either.
  CExportImageFormatOptionsDialog dialog(nullptr, options.Get(), 3, true);
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(ExpImgComboTexts(dialog, CExportImageFormatOptionsDialog::IDC_FORMAT), multiPage);
  EXPECT_EQ(ExpImgComboTexts(dialog, CExportImageFormatOptionsDialog::IDC_AREA),
            ExpImgTexts({"MSG_SH_SEARCH_PDF_EVERYWHERE"}));
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  // The only area offered is the one saved.
  EXPECT_EQ(options->GetSearchArea(), ESA_Everywhere);
}

TEST_F(ExportImageOptions, TheRedactionChooserListsResolvingFieldsAndStoresTheListOnOkOnly) {
  const Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Redaction", 0);
  {
    const auto definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    const auto section = definition->GetTemplateNodes()->CreateNode(TNT_Section, "Front");
    const auto total = section->GetChildNodes()->CreateNode(TNT_Number, "Total");
    const auto iban = section->GetChildNodes()->CreateNode(TNT_Text, "IBAN");
    const auto gone = section->GetChildNodes()->CreateNode(TNT_Text, "Gone");
    auto reference = [](const Qel::CPtr<ITemplateNode>& node) {
      return Qel::QueryInterface<IPersistentObject>(node)->GetReference();
    };
    // The reference to "Gone" is taken while the field exists and the field is deleted afterwards,
    // which leaves an entry in the list that resolves to nothing.
    Qel::CArray<Qel::CPtr<IPersistentReference>> fields{reference(iban), reference(gone)};
    definition->GetTemplateNodes()->DeleteNodes({gone});
    const auto stored = fields;
    {
      CSelectFieldToRedactionDialog dialog(nullptr, definition.Get(), fields);
      ASSERT_TRUE(dialog.Create(nullptr));
      auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CSelectFieldToRedactionDialog::IDC_LIST));
      auto* tree = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CSelectFieldToRedactionDialog::IDC_TREE));
      ASSERT_TRUE(list && tree);
      // The field deleted since is not listed.
      ASSERT_EQ(list->count(), 1);
      EXPECT_EQ(list->item(0)->text(), "IBAN");
      // A section is no field: Add does nothing for it, and a field already listed is not listed twice.
      tree->setCurrentItem(tree->topLevelItem(0));
      dialog.UpdateControls();
      EXPECT_FALSE(dialog.GetDlgItem(CSelectFieldToRedactionDialog::IDC_ADD)->isEnabled());
      dialog.OnAdd();
      tree->setCurrentItem(tree->topLevelItem(0)->child(1));
      dialog.OnAdd();
      EXPECT_EQ(list->count(), 1);
      tree->setCurrentItem(tree->topLevelItem(0)->child(0));
      dialog.OnAdd();
      EXPECT_EQ(list->count(), 2);
      dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDCANCEL, Wex::BN_CLICKED), 0);
    }
    // The array still has both entries, including the one that no longer resolves: the dialog's
    // list was shorter, but Cancel must not write it back.
    EXPECT_EQ(fields.GetSize(), stored.GetSize()) << "Cancel changed the caller's fields";
    {
      CSelectFieldToRedactionDialog dialog(nullptr, definition.Get(), fields);
      ASSERT_TRUE(dialog.Create(nullptr));
      // The list starts with the resolving "IBAN", and adding all appends only "Total".
      dialog.OnAddAll();
      dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
    }
    ASSERT_EQ(fields.GetSize(), 2);
    // The count is 2 before and after OK, so only the names show that the deleted field was
    // dropped and "Total" took its place.
    QStringList names;
    for (const auto& field : fields)
      names << Qel::QueryInterface<ITemplateNode>(field->ResolveIn(definition.Get()))->GetName().Q();
    EXPECT_EQ(names, (QStringList{"IBAN", "Total"}));
  }
  project->CloseProject();
}

TEST_F(ExportImageOptions, TheSettingsDialogRefusesATemplateLeavingItsFolderAndKeepsImageOptionsAndRedaction) {
  const Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Settings", 0);
  {
    const auto definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    const auto section = definition->GetTemplateNodes()->CreateNode(TNT_Section, "Front");
    const auto iban = section->GetChildNodes()->CreateNode(TNT_Text, "IBAN");
    const Qel::CPtr<IFileExportOptions> profile = CreateDefaultExportOptions(ET_DataFile);
    profile->SetExportsImages(true);
    // Nothing below touches the redacted fields; they are set so that the last check can show that
    // the dialog carries them through OK.
    profile->SetRedactedFields({Qel::QueryInterface<IPersistentObject>(iban)->GetReference()});
    CExportSettingsDialog dialog(nullptr, profile.Get(), nullptr, definition.Get(), 0);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.GetDlgItemText(CExportSettingsDialog::IDC_REDACTION_TEXT).Q(),
              Qel::GetMessageText("MSG_SH_REDACT_SENSITIVE_DATA").Q());
    struct CCase {
      const char* typed;
      const char* key;
      const char* parameter;
    };
    // Names from a template: the layout that checks what is typed.
    ASSERT_TRUE(dialog.ChangeLayout(ETK_Template));
    Wex::CDialog* layout = dialog.GetLayoutDialog();
    // Three ways to be refused: a path that climbs out of the export folder, an index tag for a
    // field the definition does not have, and a tag that is never closed. Only the second message
    // takes a parameter, the name of the field.
    for (const CCase& c : {CCase{"..\\..\\x", "MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER", nullptr},
                           CCase{"<Index:Missing>", "MSG_SH_UNKNOWN_INDEX_FIELD", "Missing"},
                           CCase{"<Batch", "MSG_SH_MISSING_RIGHT_BROKEN_BRACKET", nullptr}}) {
      SCOPED_TRACE(c.typed);
      boxes.Clear();
      layout->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, c.typed);
      EXPECT_FALSE(dialog.ValidateData());
      ASSERT_EQ(Told().size(), 1);
      EXPECT_EQ(Told()[0], c.parameter ? Qel::CMessage(c.key, Qel::CUnicodeString(c.parameter)).Q()
                                       : Qel::GetMessageText(c.key).Q());
    }
    // A field of the definition names the files; "/" typed between levels is stored as every reader knows it.
    layout->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "<Batch>/<Index:IBAN>");
    // Choosing the archival row must be saved as two settings, the PDF format and the archival
    // flag; both are checked below.
    auto* format = qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportSettingsDialog::IDC_IMAGE_FORMAT));
    format->setCurrentIndex(format->findData(int(IFR_PdfA)));
    dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
    // The result is read from the dialog's own options and not from the profile it was opened
    // with.
    const auto saved = Qel::CheckedCast<IFileExportOptions>(dialog.GetOptions());
    EXPECT_EQ(saved->GetFileNaming()->GetTemplate().Q(), "<Batch>\\<Index:IBAN>");
    EXPECT_EQ(saved->GetImageOptions()->GetFormat(), EIF_Pdf);
    EXPECT_TRUE(saved->GetImageOptions()->IsPdfA());
    EXPECT_EQ(saved->GetRedactedFields().GetSize(), 1);
  }
  project->CloseProject();
}

TEST_F(ExportImageOptions, EachTypeKeepsItsOwnDefaultsWithoutMappingsInAPrivateFile) {
  struct CCase {
    int type;
    const char* section;
    int kind;
  };
  for (const CCase& c :
       {CCase{ET_DataFile, "FileExportOptions", EK_File}, CCase{ET_Database, "DatabaseExportOptions", EK_Database},
        CCase{ET_WebService, "sharePointExportOptions", EK_WebService},
        CCase{ET_ImageFile, "ImageFileExportOptions", EK_File}}) {
    SCOPED_TRACE(c.section);
    EXPECT_STREQ(GetExportSettingsSection(c.type), c.section);
    const Qel::CPtr<IExportOptions> fresh = CreateDefaultExportOptionsOfType(c.type);
    EXPECT_EQ(fresh->GetKind(), c.kind);
    EXPECT_EQ(GetExportTypeIndex(*fresh), c.type);
    // The query gives null for any other kind of options, so this check applies to the database
    // case and the one below to the web-service case only.
    if (auto database = Qel::QueryInterface<IDatabaseExportOptions>(fresh)) {
      EXPECT_FALSE(database->ExportsImages());
      EXPECT_EQ(database->GetImageOptions()->GetPageGrouping(), EPG_Database);
    }
    if (auto service = Qel::QueryInterface<ISharePointExportOptions>(fresh)) {
      EXPECT_EQ(service->GetFileNaming()->GetTemplate(), Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE"));
    }
    // Confirmed options with a mapping are kept without it; the caller's keep theirs.
    fresh->SetName(c.section);
    fresh->GetFieldMappings()->AddNew()->SetTarget("COLUMN");
    // The 7 is the batch type remembered as the owner of the defaults. Every pass saves with the
    // same number, so 7 is the owner when the loop ends.
    SaveExportOptionsAsDefault(*fresh, 7);
    EXPECT_EQ(fresh->GetFieldMappings()->GetCount(), 1);
    const Qel::CPtr<IExportOptions> read = ReadDefaultExportOptionsOfType(c.type);
    EXPECT_EQ(read->GetName().Q(), c.section);
    EXPECT_EQ(read->GetFieldMappings()->GetCount(), 0);
  }
  // Data-file and image-file defaults are the same kind of object and never mix.
  EXPECT_EQ(ReadDefaultExportOptions(ET_DataFile)->GetName().Q(), "FileExportOptions");
  EXPECT_EQ(ReadDefaultExportOptions(ET_ImageFile)->GetName().Q(), "ImageFileExportOptions");
  EXPECT_TRUE(ReadDefaultExportOptions(ET_ImageFile)->ExportsImages());
  EXPECT_FALSE(ReadDefaultExportOptions(ET_ImageFile)->ExportsData());
  // Only its owner reads the file the settings are in.
  const QFileDevice::Permissions permissions = QFile::permissions(settingsFile);
  EXPECT_TRUE(permissions & QFileDevice::ReadOwner);
  EXPECT_FALSE(permissions &
               (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther | QFileDevice::WriteOther));

  // The options an export starts from: the remembered batch type's are the user's defaults, another's are its own
  // when of the type, else fresh ones; forgetting another batch type keeps the remembered one.
  const Qel::CPtr<IExportOptions> own = CreateDefaultExportOptionsOfType(ET_DataFile);
  own->SetName("Batch type's own");
  // Three outcomes: batch type 7 is the remembered owner and gets the user's defaults, named after
  // their section; 8 is not and gets its own options; 8 asked for image files has only data-file
  // options, so it gets fresh ones with an empty name.
  EXPECT_EQ(GetExportOptionsOfType(7, own.Get(), ET_DataFile)->GetName().Q(), "FileExportOptions");
  EXPECT_EQ(GetExportOptionsOfType(8, own.Get(), ET_DataFile)->GetName().Q(), "Batch type's own");
  EXPECT_TRUE(GetExportOptionsOfType(8, own.Get(), ET_ImageFile)->GetName().IsEmpty());
  ForgetDefaultExportOptionsOwner(8);
  EXPECT_EQ(GetDefaultExportOptionsOwner(), 7);
  // Forgetting the remembered owner resets it to -1. Batch type 7 is then treated like any other,
  // so the same call that gave the user's defaults above now gives its own options.
  ForgetDefaultExportOptionsOwner(7);
  EXPECT_EQ(GetDefaultExportOptionsOwner(), -1);
  EXPECT_EQ(GetExportOptionsOfType(7, own.Get(), ET_DataFile)->GetName().Q(), "Batch type's own");
}

TEST_F(ExportImageOptions, AnUnreadableStoredDefaultIsReportedAndFreshDefaultsAreUsed) {
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
  options->SetFolder("/srv/confirmed");
  options->SetName("Confirmed");
  // Saves valid settings first: the broken values below are cut from these real bytes, and the
  // name and folder set above would give away any part of them that was used.
  SaveExportOptionsAsDefault(*options);
  Qel::CRegistryKey key;
  ASSERT_TRUE(key.Open(Qel::STT_User, Qel::GetUserRegistrySection() + "\\Shell\\Options\\Export\\"));
  QByteArray bytes;
  ASSERT_TRUE(key.QueryBinaryValue("FileExportOptions", bytes));
  // Cut off half way, with the name already read: nothing of it may be used.
  for (const QByteArray& broken :
       {bytes.left(bytes.size() / 2), bytes.left(bytes.size() - 3), QByteArray("not an archive at all")}) {
    // Each broken value is read with a clean record, so that exactly one report is expected for
    // each.
    boxes.Clear();
    key.SetBinaryValue("FileExportOptions", broken);
    const Qel::CPtr<IFileExportOptions> read = ReadDefaultExportOptions(ET_DataFile);
    EXPECT_EQ(Told().size(), 1u);
    EXPECT_TRUE(read->GetName().IsEmpty());
    EXPECT_EQ(read->GetFolder(), Qel::GetMessageText("MSG_SH_EXPORT_DEFAULT_FOLDER_NAME"));
  }
  // Image-file settings stored under the data-file name are not taken for data-file defaults.
  boxes.Clear();
  // This time the stored bytes are whole but hold the other type of settings. Image-file defaults
  // export no data, so ExportsData being true shows that fresh data-file defaults were returned,
  // again with one report.
  const Qel::CPtr<IFileExportOptions> images = CreateDefaultExportOptions(ET_ImageFile);
  SaveExportOptionsAsDefault(*images);
  Qel::CRegistryKey again;
  ASSERT_TRUE(again.Open(Qel::STT_User, Qel::GetUserRegistrySection() + "\\Shell\\Options\\Export\\"));
  QByteArray imageBytes;
  ASSERT_TRUE(again.QueryBinaryValue("ImageFileExportOptions", imageBytes));
  again.SetBinaryValue("FileExportOptions", imageBytes);
  EXPECT_TRUE(ReadDefaultExportOptions(ET_DataFile)->ExportsData());
  EXPECT_EQ(Told().size(), 1u);
}

// ---- The file naming dialog over real naming options and a real definition: what the simple view writes for each
// choice and what it refuses, switching views (what is kept, what is asked, what fails), tags added and deleted at
// the caret through the real add-tag dialog, a stored bare index tag shown as its field, and the export settings
// dialog's Naming button that opens it.

namespace {

// Adds a project whose definition has a text field and a number field to the fixture above, so its
// settings file and message records are used here as well.
class FileNamingOptions : public ExportImageOptions {
protected:
  void SetUp() override {
    ExportImageOptions::SetUp();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Naming", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    const auto section = definition->GetTemplateNodes()->CreateNode(TNT_Section, "Front");
    iban = section->GetChildNodes()->CreateNode(TNT_Text, "IBAN");
    total = section->GetChildNodes()->CreateNode(TNT_Number, "Total");
  }
  // The fields and the definition are released before the project is closed, and the base class
  // drops the settings file last.
  void TearDown() override {
    iban = total = nullptr;
    definition = nullptr;
    project->CloseProject();
    ExportImageOptions::TearDown();
  }
  // Makes naming options from a template text and the fields its index tags stand for. The fields
  // are held as persistent references, so a test can delete a field afterwards and see what
  // becomes of its tag.
  Qel::CPtr<IFileNamingOptions> Naming(const QString& text, std::vector<Qel::CPtr<ITemplateNode>> fields = {}) {
    auto naming = CreateDefaultExportOptions(ET_DataFile)->GetFileNaming();
    naming->SetTemplate(text);
    Qel::CArray<Qel::CPtr<IPersistentReference>> references;
    for (const auto& f : fields) references.Add(Qel::QueryInterface<IPersistentObject>(f)->GetReference());
    naming->SetIndexFields(references);
    return naming;
  }
  // Gives the data and the image files the same starting view. The dialog is told which of the two
  // it edits, so a test can change one view and check that the other stayed.
  Qel::CPtr<CExportTarget> Target(int view) {
    auto target = CreateExportTarget();
    target->DataNamingView = target->ImageNamingView = view;
    return target;
  }
  static void Press(Wex::CDialog& dialog, Wex::UINT id) {
    dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), 0);
  }
  // Turns the stored references back into field names by resolving each in the definition; use it
  // only where all the fields still exist.
  QStringList FieldNames(IFileNamingOptions& naming) {
    QStringList names;
    for (const auto& r : naming.GetIndexFields())
      names << Qel::QueryInterface<ITemplateNode>(r->ResolveIn(definition.Get()))->GetName().Q();
    return names;
  }
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> iban, total;
};

using Simple = ExportSettings::CSimpleFileNamingOptionsDialog;
using Advanced = ExportSettings::CAdvancedFileNamingOptionsDialog;

QLineEdit* NamingEdit(Wex::CDialog& dialog, Wex::UINT id) { return qobject_cast<QLineEdit*>(dialog.GetDlgItem(id)); }

}  // namespace

TEST_F(FileNamingOptions, TheSimpleViewWritesEachChoiceAndRefusesWhatNamesNoFile) {
  // A case lists the controls in the order they are clicked, with a box before the radios it
  // enables. Either the expected template or the message key is null, and that decides which half
  // of the loop body applies.
  struct CCase {
    bool forData;
    std::vector<Wex::UINT> checked;
    const char* prefix;
    bool withFields;
    const char* expected;  // the template; nullptr: refused
    const char* message;   // the refusal's message key
  };
  const QString index = "<Index:IBAN>";
  const std::vector<CCase> cases = {
      {true, {Simple::IDC_SOURCE_FILE}, "", false, "<Source file>", nullptr},
      {true,
       {Simple::IDC_SUBFOLDER, Simple::IDC_IMPORT_SUBFOLDER, Simple::IDC_SOURCE_FILE},
       "",
       false,
       "<Import subfolder>\\<Source file>",
       nullptr},
      {true,
       {Simple::IDC_SUBFOLDER, Simple::IDC_BATCH_SUBFOLDER, Simple::IDC_DEFINITION},
       "",
       false,
       "<Batch>\\<Definition>",
       nullptr},
      {true, {Simple::IDC_PREFIX, Simple::IDC_BARCODE}, "Scan_", false, "Scan_<Barcode>", nullptr},
      {true, {Simple::IDC_PREFIX, Simple::IDC_INDEX}, "", true, "@INDEX", nullptr},
      // A "\" in the prefix is taken, also for image files.
      {false, {Simple::IDC_PREFIX}, "out\\a", false, "out\\a", nullptr},
      {true, {Simple::IDC_PREFIX}, "  ", false, nullptr, "MSG_SH_FILE_PREFIX_EMPTY"},
      {true, {Simple::IDC_PREFIX}, "a*b", false, nullptr, "MSG_SH_FILE_PREFIX_INVALID"},
      {true, {Simple::IDC_PREFIX}, "..\\..\\x", false, nullptr, "MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER"},
      // Index fields asked for but none chosen, whichever name is chosen.
      {true, {Simple::IDC_INDEX, Simple::IDC_SOURCE_FILE}, "", false, nullptr, "MSG_SH_INDEX_FIELD_EMPTY"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.expected ? c.expected : c.message));
    boxes.Clear();
    // A text that no case expects, so any write to the caller's object would be seen, after a
    // refusal as well as after OK.
    const auto naming = Naming("stale");
    CFileNamingOptionsDialog dialog(nullptr, naming.Get(), c.forData, *Target(ENV_Simple), definition.Get(), false);
    ASSERT_TRUE(dialog.Create(nullptr));
    auto* view = dynamic_cast<Simple*>(dialog.GetView());
    ASSERT_TRUE(view);
    // Clicked as a user does: a radio unchecks the others of its group, a box enables what depends on it.
    for (Wex::UINT id : c.checked) {
      // Updated before every click because a control can depend on the one just clicked: the
      // import-subfolder radio, for example, is enabled only once the subfolder box is on.
      view->UpdateControls();
      auto* button = qobject_cast<QAbstractButton*>(view->GetDlgItem(id));
      ASSERT_TRUE(button && button->isEnabled()) << id;
      button->click();
    }
    view->SetDlgItemText(Simple::IDC_PREFIX_TEXT, c.prefix);
    if (c.withFields) view->SetIndexFields({iban});
    Press(dialog, Qel::IDOK);
    if (!c.expected) {
      EXPECT_TRUE(dialog.IsWindow()) << "a refused view closed the dialog";
      ASSERT_EQ(Told().size(), 1);
      // Only the message text before its first % sign is compared, since a placeholder there is
      // filled with a value that the case does not state.
      EXPECT_TRUE(Told()[0].startsWith(Qel::GetMessageText(c.message).Q().section('%', 0, 0)))
          << Told()[0].toStdString();
      EXPECT_EQ(naming->GetTemplate().Q(), "stale") << "the caller's naming changed";
      Press(dialog, Qel::IDCANCEL);
      continue;
    }
    EXPECT_TRUE(Told().isEmpty()) << Told().join("|").toStdString();
    // The "@INDEX" mark stands for the index tag with its field, so an empty prefix with one field
    // chosen gives "<Index:IBAN>" alone.
    const QString expected = QString(c.expected).replace("@INDEX", index);
    EXPECT_EQ(dialog.GetNaming()->GetTemplate().Q(), expected);
    EXPECT_EQ(FieldNames(*dialog.GetNaming()), c.withFields ? QStringList{"IBAN"} : QStringList{});
    EXPECT_EQ(naming->GetTemplate().Q(), "stale") << "the dialog works on a copy";
  }
}

TEST_F(FileNamingOptions, SwitchingViewsKeepsWhatTheSimpleViewWroteAsksBeforeLosingTheAdvancedTemplate) {
  const auto naming = Naming("Scan_<Barcode>");
  CFileNamingOptionsDialog dialog(nullptr, naming.Get(), true, *Target(ENV_Simple), definition.Get(), false);
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* simple = dynamic_cast<Simple*>(dialog.GetView());
  ASSERT_TRUE(simple);
  // Loaded as stored: prefix with barcode.
  EXPECT_TRUE(simple->IsDlgButtonChecked(Simple::IDC_PREFIX));
  EXPECT_TRUE(simple->IsDlgButtonChecked(Simple::IDC_BARCODE));
  EXPECT_EQ(simple->GetDlgItemText(Simple::IDC_PREFIX_TEXT).Q(), "Scan_");
  // An empty prefix without barcode or fields cannot be carried over: the simple view stays.
  simple->SetDlgItemText(Simple::IDC_PREFIX_TEXT, "");
  simple->CheckDlgButton(Simple::IDC_BARCODE, 0);
  EXPECT_FALSE(dialog.SwitchView(ENV_Advanced));
  EXPECT_EQ(dialog.GetView(), simple);
  EXPECT_EQ(dialog.GetTarget().DataNamingView, ENV_Simple);
  ASSERT_EQ(Told().size(), 1);
  EXPECT_EQ(Told()[0], Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY").Q());
  // Switched through the view list as a user does: the advanced view shows what the simple view wrote.
  simple->SetDlgItemText(Simple::IDC_PREFIX_TEXT, "Doc_");
  simple->CheckDlgButton(Simple::IDC_BARCODE, 1);
  // Goes through the view list this time, so the list's own handler is tested and not only
  // SwitchView. The view is fetched again afterwards, because a successful switch puts another one
  // in its place.
  ExpImgChooseCombo(dialog, CFileNamingOptionsDialog::IDC_VIEW, ENV_Advanced);
  auto* advanced = dynamic_cast<Advanced*>(dialog.GetView());
  ASSERT_TRUE(advanced);
  EXPECT_EQ(advanced->GetDlgItemText(Advanced::IDC_TEMPLATE).Q(), "Doc_<Barcode>");
  EXPECT_EQ(dialog.GetTarget().DataNamingView, ENV_Advanced);
  // Back to simple: asked; Cancel keeps the advanced view and its edit.
  advanced->SetDlgItemText(Advanced::IDC_TEMPLATE, "<Batch>\\<Time>");
  boxes.Clear();
  boxes.PushAnswer(Qel::IDCANCEL);
  ExpImgChooseCombo(dialog, CFileNamingOptionsDialog::IDC_VIEW, ENV_Simple);
  ASSERT_EQ(Told().size(), 1);
  EXPECT_EQ(Told()[0], Qel::GetMessageText("MSG_SH_VIEW_CHANGE_TYPE_CONFIRM").Q());
  EXPECT_EQ(dialog.GetView(), advanced);
  // The list had already moved to the simple view when the question came, so a refused switch has
  // to set it back to the view that is still shown.
  EXPECT_EQ(qobject_cast<QComboBox*>(dialog.GetDlgItem(CFileNamingOptionsDialog::IDC_VIEW))->currentData().toInt(),
            int(ENV_Advanced));
  // OK: the simple view starts from its defaults (source file, import subfolder), not from the advanced template.
  boxes.Clear();
  boxes.PushAnswer(Qel::IDOK);
  ExpImgChooseCombo(dialog, CFileNamingOptionsDialog::IDC_VIEW, ENV_Simple);
  simple = dynamic_cast<Simple*>(dialog.GetView());
  ASSERT_TRUE(simple);
  EXPECT_TRUE(simple->IsDlgButtonChecked(Simple::IDC_SOURCE_FILE));
  EXPECT_TRUE(simple->IsDlgButtonChecked(Simple::IDC_IMPORT_SUBFOLDER));
  EXPECT_FALSE(simple->IsDlgButtonChecked(Simple::IDC_SUBFOLDER));
  Press(dialog, Qel::IDOK);
  // The import-subfolder radio is set by default, but the subfolder box it depends on is off, so
  // the template is the source file alone.
  EXPECT_EQ(dialog.GetNaming()->GetTemplate().Q(), "<Source file>");
  EXPECT_EQ(dialog.GetTarget().DataNamingView, ENV_Simple);
  EXPECT_EQ(dialog.GetTarget().ImageNamingView, ENV_Simple) << "the image view was not the one shown";
}

TEST_F(FileNamingOptions, TagsAreAddedAfterTheTokenAtTheCaretAndDeletedWhole) {
  const auto naming = Naming("A<Batch>B\\C.txt");
  CFileNamingOptionsDialog dialog(nullptr, naming.Get(), true, *Target(ENV_Advanced), definition.Get(), false);
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* view = dynamic_cast<Advanced*>(dialog.GetView());
  ASSERT_TRUE(view);
  QLineEdit* edit = NamingEdit(*view, Advanced::IDC_TEMPLATE);
  ASSERT_TRUE(edit);
  // Each case: the text, the caret, the radio of the real add-tag dialog; the text and caret after.
  struct CCase {
    const char* text;
    int caret;
    Wex::UINT radio;
    const char* after;
    int caretAfter;
  };
  using Add = ExportSettings::CAddFileNamingTagDialog;
  // In "A<Batch>B" the tag takes up positions 1 to 8. A caret at 3 is moved to its end, and the
  // six characters of "<Time>" then leave it at 14. For the registration parameter the caret ends
  // at 26, one before the closing bracket, where its name is to be typed.
  for (const CCase& c : {CCase{"A<Batch>B", 3, Add::IDC_TIME, "A<Batch><Time>B", 14},        // inside a tag
                         CCase{"A<Batch>B", 8, Add::IDC_PROJECT, "A<Batch><Project>B", 17},  // just after it
                         // Folders are separated as they are written here.
                         CCase{"AB", 1, Add::IDC_IMPORT_SUBFOLDER, "A<Import subfolder>/B", 20},
                         CCase{"AB", 2, Add::IDC_REGISTRATION_PARAMETER, "AB<Registration parameter:>", 26},
                         CCase{"AB", 0, Add::IDC_SUBFOLDER_SEPARATOR, "/AB", 1}}) {
    SCOPED_TRACE(c.after);
    edit->setText(c.text);
    edit->setCursorPosition(c.caret);
    CExpDlgModalAnswer<Add> answer([&](Add& add) {
      // The project radio is cleared first, so that the radio of the case is the only one set when
      // OK reads them.
      add.CheckDlgButton(Add::IDC_PROJECT, 0);
      add.CheckDlgButton(c.radio, 1);
      Press(add, Qel::IDOK);
    });
    view->OnAddTag();
    EXPECT_EQ(answer.Shown(), 1);
    EXPECT_EQ(edit->text(), c.after);
    EXPECT_EQ(edit->cursorPosition(), c.caretAfter);
  }
  // Delete: the whole tag the caret stands in or just after, a "\" just before the caret, nothing elsewhere.
  struct CDelete {
    const char* text;
    int caret;
    const char* after;
    bool enabled;
  };
  // At 4 the caret is inside the tag and at 8 just after it; both delete all of it. At 1 it stands
  // just before the tag and at 9 after the "B", where there is nothing to delete. Either kind of
  // slash before the caret goes too.
  for (const CDelete& d : {CDelete{"A<Batch>B", 4, "AB", true}, CDelete{"A<Batch>B", 8, "AB", true},
                           CDelete{"x\\y", 2, "xy", true}, CDelete{"x/y", 2, "xy", true},
                           CDelete{"A<Batch>B", 9, "A<Batch>B", false}, CDelete{"A<Batch>B", 1, "A<Batch>B", false}}) {
    SCOPED_TRACE(d.after);
    edit->setText(d.text);
    edit->setCursorPosition(d.caret);
    view->UpdateControls();
    EXPECT_EQ(view->GetDlgItem(Advanced::IDC_DELETE_TAG)->isEnabled(), d.enabled);
    // The command is sent even when the button is disabled, so the handler itself must leave the
    // text alone in those cases.
    Press(*view, Advanced::IDC_DELETE_TAG);
    EXPECT_EQ(edit->text(), d.after);
  }
  // A typed index tag keeps its field.
  edit->setText("N<Index:IBAN>");
  Press(dialog, Qel::IDOK);
  EXPECT_EQ(FieldNames(*dialog.GetNaming()), QStringList{"IBAN"});
}

TEST_F(FileNamingOptions, AStoredBareIndexTagShowsItsFieldOrGoesWithIt) {
  {
    // A bare tag names no field; which one it means comes from the stored list of fields, here
    // IBAN.
    const auto naming = Naming("N<Index>", {iban});
    CFileNamingOptionsDialog dialog(nullptr, naming.Get(), true, *Target(ENV_Advanced), definition.Get(), false);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.GetView()->GetDlgItemText(Advanced::IDC_TEMPLATE).Q(), "N<Index:IBAN>");
  }
  const auto naming = Naming("N<Index>", {total});
  // The field is deleted after the naming refers to it, so the tag has nothing to show any more
  // and is left out, which leaves "N".
  definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->DeleteNodes({total});
  CFileNamingOptionsDialog dialog(nullptr, naming.Get(), true, *Target(ENV_Advanced), definition.Get(), false);
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(dialog.GetView()->GetDlgItemText(Advanced::IDC_TEMPLATE).Q(), "N");
}

TEST_F(FileNamingOptions, TheSettingsDialogsNamingButtonOpensTheTypedNameAndKeepsTheChosenView) {
  const Qel::CPtr<IFileExportOptions> profile = CreateDefaultExportOptions(ET_DataFile);
  CExportSettingsDialog settings(nullptr, profile.Get(), nullptr, definition.Get(), 0);
  ASSERT_TRUE(settings.Create(nullptr));
  // The template layout's Options button opens the naming dialog.
  ASSERT_TRUE(settings.ChangeLayout(ETK_Template));
  Wex::CDialog* layout = settings.GetLayoutDialog();
  layout->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "<Batch>\\Scan_");
  QString shown;
  CExpDlgModalAnswer<CFileNamingOptionsDialog> answer([&](CFileNamingOptionsDialog& naming) {
    // The typed name opens in the simple view, which can show it.
    auto* simple = dynamic_cast<Simple*>(naming.GetView());
    // Should another view open, the dialog is cancelled so that the blocking call returns; the
    // text read stays empty and the test fails on it below.
    if (!simple) return naming.OnCancel();
    shown = simple->GetDlgItemText(Simple::IDC_PREFIX_TEXT).Q();
    simple->CheckDlgButton(Simple::IDC_INDEX, 1);
    // The field is set directly, without the chooser. With the index box on, it is appended to the
    // prefix, so "Scan_" becomes "Scan_<Index:IBAN>", while the batch folder is kept from the
    // typed template.
    simple->SetIndexFields({iban});
    Press(naming, Qel::IDOK);
  });
  // The button belongs to the layout inside the settings dialog, so the command is sent there. The
  // call returns when the naming dialog has closed.
  Press(*layout, CDataExportUsingTemplateDialog::IDC_OPTIONS);
  ASSERT_EQ(answer.Shown(), 1);
  EXPECT_EQ(shown, "Scan_");
  // The edit field shows the separator as "/", while the saved template below has "\", the form in
  // which it is stored.
  EXPECT_EQ(layout->GetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE).Q(), "<Batch>/Scan_<Index:IBAN>");
  Press(settings, Qel::IDOK);
  const auto saved = Qel::CheckedCast<IFileExportOptions>(settings.GetOptions());
  EXPECT_EQ(saved->GetFileNaming()->GetTemplate().Q(), "<Batch>\\Scan_<Index:IBAN>");
  EXPECT_EQ(FieldNames(*saved->GetFileNaming()), QStringList{"IBAN"});
  // The kind of layout and the chosen view are kept with the saved options themselves, so they can
  // be read back from there without the dialog.
  const auto target = GetExportTargetProperty(*saved);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->Kind, ETK_Template);
  EXPECT_EQ(target->DataNamingView, ENV_Simple);
  EXPECT_EQ(profile->GetFileNaming()->GetTemplate().Q(), "") << "the caller's profile changed";
}

}  // namespace QV_FILE_NS
