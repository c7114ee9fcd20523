// The Export page of a definition's properties over a real project file and the real sheet: rename collisions, one
// question for several deletions, the question when no profile counts as critical, an unchanged Apply that replaces
// nothing, several definitions that get nothing written or asked, and a read-only page that refuses changes.

#include "AppTestSupport.h"
#include "Dialogs/DefinitionPages/ExportPage.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportSummaryPanes.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "QelMessage.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Each test fills one or two definitions with profiles, opens the properties sheet over them, and
// edits the page's working list before comparing it with what the definition stores. Store puts
// the profiles in and empties the undo stack; Show opens the sheet and hands back its Export page;
// the two Names overloads read the stored list and the working list. Message boxes go to a
// scripted handler, so an answer has to be pushed before the action that asks for it. The
// questions add up over a whole test, so a later check also counts the earlier ones.
Qel::CPtr<IExportOptions> ExportPageProfile(const QString& name, bool critical, int documents = 0) {
  auto options = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
  options->SetName(name);
  options->SetCritical(critical);
  // Zero leaves a critical profile counting as one. With 1 it takes erroneous documents only, and
  // Apply still asks although the profile is critical.
  options->SetAllowedDocuments(documents);
  return Qel::CPtr<IExportOptions>(options.Get());
}

// Builds a new project with two definitions for each test. The sheet stays open until the next
// Show or TearDown, so a page pointer is good only until then.
class DefinitionExportPage : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    // Registration comes first: the project below is created by class name, and Show looks for the
    // Export page among the registered ones.
    RegisterEngineClasses();
    RegisterExportClasses();
    RegisterSettingsPages();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Exports", 0);
    invoice = project->GetDocumentDefinitions()->AddNew("Invoice");
    letter = project->GetDocumentDefinitions()->AddNew("Letter");
    // Gives a definition a section only if it came without one, so both have at least one node
    // whatever AddNew creates.
    for (IDocumentTemplate* d : {invoice.Get(), letter.Get()})
      if (d->GetTemplateNodes()->GetCount() == 0) d->GetTemplateNodes()->CreateNode(TNT_Section);
    host.resize(700, 500);
  }
  void TearDown() override {
    // The sheet was opened over the definitions and given an undo stack of one of them, so it goes
    // first, then the definitions, then the project they belong to.
    sheet.reset();
    invoice = letter = nullptr;
    if (project->IsOpen()) project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  // Inserting at -1 appends, so profiles keep the order of the braces, and the tests rely on that
  // order for row numbers. Clearing the undo stack afterwards makes a later CanUndo speak only of
  // what Apply wrote.
  void Store(IDocumentTemplate* d, std::initializer_list<Qel::CPtr<IExportOptions>> profiles) {
    for (const auto& p : profiles) d->GetExportProfiles()->Insert(-1, p.Get());
    d->GetUndoStack()->Clear();
  }
  // Returns null after recording a failure if the sheet has no Export page. The checks here are
  // EXPECT and ADD_FAILURE because the fatal ASSERT forms cannot be used in a function that
  // returns a value; callers assert on the pointer where they need to stop.
  CDocumentTemplateExportPage* Show(std::initializer_list<Qel::IObject*> selected, bool readOnly = false) {
    Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
    for (Qel::IObject* object : selected) objects.Add(Qel::CPtr<Qel::IObject>(object));
    // The new sheet is constructed before the assignment destroys the previous one. Invoice's undo
    // stack is passed even when Letter is selected too.
    sheet = std::make_unique<CSettingsDialog>(objects, readOnly, invoice->GetUndoStack().Get());
    EXPECT_TRUE(sheet->Create(&host));
    // The page is found by its type, so the test does not depend on its position among the tabs.
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<CDocumentTemplateExportPage*>(sheet->GetSettingsPage(i))) {
        sheet->SetActivePage(i);
        return page;
      }
    ADD_FAILURE() << "no export page";
    return nullptr;
  }
  // Reads what the definition stores, which stays as it was until Apply succeeds.
  static QStringList Names(IDocumentTemplate* d) {
    QStringList names;
    for (int i = 0; i < d->GetExportProfiles()->GetCount(); ++i)
      names << d->GetExportProfiles()->GetAt(i)->GetName().Q();
    return names;
  }
  // Reads the page's working list, where renames and deletions show at once.
  static QStringList Names(const ExportSettings::CExportProfileArray& profiles) {
    QStringList names;
    for (const auto& p : profiles) names << p->GetName().Q();
    return names;
  }
  // Nothing here clears the records, so this lists the questions asked since the test began,
  // oldest first.
  QStringList Asked() const {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }

  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> invoice, letter;
  std::unique_ptr<CSettingsDialog> sheet;
  QWidget host;
  Qel::CScriptedMessageHandler boxes;
  // Declared after boxes because it takes its address: members are built in order and destroyed in
  // reverse, so the handler outlives the switcher.
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(DefinitionExportPage, RenamesNumberACollisionAndThreeDeletionsAskOnceAndApplyWritesBoth) {
  Store(invoice.Get(), {ExportPageProfile("Ledger", true), ExportPageProfile("A", false), ExportPageProfile("B", false),
                        ExportPageProfile("C", false), ExportPageProfile("Copy", false)});
  CDocumentTemplateExportPage* page = Show({invoice.Get()});
  ASSERT_TRUE(page);
  CExportOptionsListCtrl& list = page->GetList();
  ASSERT_EQ(list.GetItemCount(), 5);
  // Copy becomes "Ledger 2", since row 0 already has the plain name. Row 3 then finds both taken
  // and becomes "Ledger 3", so numbers follow the order of renaming and not of the rows.
  list.RenameProfile(4, "Ledger");
  list.RenameProfile(3, "Ledger");
  // A name of blanks only is not taken, and the row stays B.
  list.RenameProfile(2, "   ");
  EXPECT_EQ(Names(page->GetProfiles()), (QStringList{"Ledger", "A", "B", "Ledger 3", "Ledger 2"}));

  list.ClearSelection();
  // Selects A, B and "Ledger 3". Once they are gone "Ledger 2" keeps its number; the rest are not
  // renumbered.
  for (int row : {1, 2, 3}) list.SetItemState(row, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  boxes.PushAnswer(Qel::IDYES);
  page->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CDocumentTemplateExportPage::IDC_DELETE, Wex::BN_CLICKED), 0);
  EXPECT_EQ(Asked(), QStringList{Qel::GetMessageText("MSG_SH_DELETING_EXPORT_SETTINGS_PROMPT").Q()});
  EXPECT_EQ(Names(page->GetProfiles()), (QStringList{"Ledger", "Ledger 2"}));
  EXPECT_EQ(Names(invoice.Get()), (QStringList{"Ledger", "A", "B", "C", "Copy"})) << "nothing before Apply";
  EXPECT_TRUE(page->Apply());
  EXPECT_EQ(Names(invoice.Get()), (QStringList{"Ledger", "Ledger 2"}));
  // The one record is the deletion question from before, so Apply itself added none.
  EXPECT_EQ(Asked().size(), 1) << "Ledger is critical: no question";
}

// The only critical profile exports erroneous documents only: Apply asks, Cancel writes nothing, OK writes.
TEST_F(DefinitionExportPage, WithoutACountingCriticalProfileApplyAsksFirst) {
  Store(invoice.Get(), {ExportPageProfile("Errors", true, 1), ExportPageProfile("Archive", false)});
  CDocumentTemplateExportPage* page = Show({invoice.Get()});
  // The rename makes the working list differ from the stored one; without a difference Apply would
  // have nothing to ask about.
  page->GetList().RenameProfile(1, "Books");
  boxes.PushAnswer(Qel::IDCANCEL);
  EXPECT_FALSE(page->Apply());
  EXPECT_EQ(Asked(), QStringList{Qel::GetMessageText("MSG_SH_TEMPLATE_HAS_NO_CRITICAL_EXPORT_PROFILE").Q()});
  EXPECT_EQ(Names(invoice.Get()), (QStringList{"Errors", "Archive"}));
  boxes.PushAnswer(Qel::IDOK);
  // The refused rename is still in the page, so a second Apply with another answer is enough to
  // write it.
  EXPECT_TRUE(page->Apply());
  EXPECT_EQ(Names(invoice.Get()), (QStringList{"Errors", "Books"}));
}

// Profiles none of which is critical (as the sample's) saved as they were ask nothing: the user changed nothing to
// confirm. A change asks.
TEST_F(DefinitionExportPage, ProfilesWithoutACriticalOneSavedUnchangedAskNothing) {
  Store(invoice.Get(), {ExportPageProfile("Invoices to CSV", false)});
  CDocumentTemplateExportPage* page = Show({invoice.Get()});
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->Apply());
  EXPECT_TRUE(Asked().isEmpty());
  page->GetList().RenameProfile(0, "Books");
  boxes.PushAnswer(Qel::IDOK);
  EXPECT_TRUE(page->Apply());
  // Exactly one question in the whole test shows that it came from the second Apply.
  EXPECT_EQ(Asked(), QStringList{Qel::GetMessageText("MSG_SH_TEMPLATE_HAS_NO_CRITICAL_EXPORT_PROFILE").Q()});
  EXPECT_EQ(Names(invoice.Get()), (QStringList{"Books"}));
}

// Three sheets in turn: one definition unchanged, two definitions together, and one definition
// read-only. No message box may appear in any of them, so no answers are pushed.
TEST_F(DefinitionExportPage, AnUnchangedApplyReplacesNothingAndSeveralDefinitionsGetNothing) {
  Store(invoice.Get(), {ExportPageProfile("Ledger", true), ExportPageProfile("Archive", false)});
  Store(letter.Get(), {ExportPageProfile("Letters", false)});
  {
    CDocumentTemplateExportPage* page = Show({invoice.Get()});
    EXPECT_TRUE(page->Apply());
    EXPECT_FALSE(invoice->GetUndoStack()->CanUndo()) << "every profile compared equal: nothing was written";
    EXPECT_TRUE(Asked().isEmpty());
  }
  {
    CDocumentTemplateExportPage* page = Show({invoice.Get(), letter.Get()});
    // The two definitions hold three profiles between them, yet the list shows none.
    EXPECT_EQ(page->GetList().GetItemCount(), 0);
    page->UpdateControls();
    EXPECT_FALSE(page->GetDlgItem(CDocumentTemplateExportPage::IDC_ADD)->isEnabled());
    // With an empty list and Add disabled there is nothing to edit, so the page is marked by hand
    // to make the sheet apply a page that claims a change.
    page->SetModified(true);
    ASSERT_TRUE(sheet->ApplyChanges());
    EXPECT_TRUE(Asked().isEmpty()) << "Letter has no critical profile, and still nothing is asked";
    EXPECT_EQ(Names(invoice.Get()), (QStringList{"Ledger", "Archive"}));
    EXPECT_EQ(Names(letter.Get()), QStringList{"Letters"});
  }
  {
    CDocumentTemplateExportPage* page = Show({invoice.Get()}, true);
    CExportOptionsListCtrl& list = page->GetList();
    // Archive is in row 1 and not critical, so a toggle that got through would show as critical
    // below.
    list.ToggleFlag(1, CExportOptionsListCtrl::kCriticalColumn);
    list.RenameProfile(1, "Books");
    // The row is selected so that the deletion has a target and is refused for being read-only,
    // not for lack of a selection.
    list.SelectRow(1);
    list.DeleteSelectedProfiles();
    EXPECT_EQ(Names(page->GetProfiles()), (QStringList{"Ledger", "Archive"}));
    EXPECT_FALSE(page->GetProfiles()[1]->IsCritical());
    EXPECT_FALSE(page->IsModified());
    EXPECT_TRUE(Asked().isEmpty());
  }
}

// Selecting a profile shows its kind's summary beside the list: a database profile its connection (any password
// masked), schema, images and documents; a script profile its language; a file profile stays summarised as before.
TEST_F(DefinitionExportPage, EachKindOfProfileIsSummarisedBesideTheList) {
  const auto database = Qel::CheckedCast<IDatabaseExportOptions>(
      ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_Database));
  database->SetName("Ledger");
  database->SetConnectionString("Provider=QPSQL;Host=db;Database=books;User ID=clerk;Password=secret");
  database->SetSchema("sales");
  database->SetExportsImages(true);
  database->GetImageOptions()->SetFormat(EIF_Tif);
  database->GetImageOptions()->SetFolder("/srv/images");
  database->GetImageOptions()->SetPageGrouping(EPG_FilePerDocument);
  // The template has no extension; the summary adds the one of the image format, giving
  // "<Batch>_<Barcode>.tif".
  database->GetImageOptions()->GetFileNaming()->SetTemplate("<Batch>_<Barcode>");
  database->SetAllowedDocuments(2);
  // Duplicated after the fields are set, so the copy still has the image folder and file naming.
  // The summary has to leave them out because of the page grouping, not because they are missing.
  const auto inTable = Qel::CheckedCast<IDatabaseExportOptions>(Qel::DuplicateObject(*database));
  inTable->SetName("Archive");
  inTable->SetSchema("");
  inTable->GetImageOptions()->SetPageGrouping(EPG_Database);
  inTable->SetAllowedDocuments(0);
  const auto script = Qel::CreateObject<IScriptExportOptions>("Pellomar7Controller.ScriptExportOptions");
  script->SetName("Script");
  script->SetScriptLanguage("");
  script->SetAllowedDocuments(1);
  // Copied from the first database profile, so schema and image options are still set and the
  // images switch alone decides which lines disappear.
  const auto noImages = Qel::CheckedCast<IDatabaseExportOptions>(Qel::DuplicateObject(*database));
  noImages->SetName("Rows");
  noImages->SetExportsImages(false);
  // A data file in a subfolder per batch: the summary writes the separator as this system does.
  const Qel::CPtr<IExportOptions> file = ExportPageProfile("File", true);
  Qel::CheckedCast<IFileExportOptions>(file)->GetFileNaming()->SetTemplate("<Batch>\\<Document>");
  // This order fixes the rows selected below: 0 File, 1 Ledger, 2 Archive, 3 Script, 4 Rows.
  Store(invoice.Get(), {file, Qel::CPtr<IExportOptions>(database.Get()), Qel::CPtr<IExportOptions>(inTable.Get()),
                        Qel::CPtr<IExportOptions>(script.Get()), Qel::CPtr<IExportOptions>(noImages.Get())});
  CDocumentTemplateExportPage* page = Show({invoice.Get()});
  ASSERT_TRUE(page);
  // The visible lines of the pane shown after a click on the row, top to bottom.
  const auto select = [&](int row) {
    page->GetList().ClearSelection();
    page->GetList().SelectRow(row);
    // Fetched after the selection, because the kind of profile decides which dialog sits in the
    // placeholder.
    CNestedDialog* pane = page->GetNestedDialog(CDocumentTemplateExportPage::IDC_PLACEHOLDER);
    QStringList lines;
    // Hidden lines are skipped, so an index into the result counts visible lines, not control ids.
    // The test asks isVisibleTo the pane because the host window is not shown, and plain isVisible
    // would be false for them all. A null pane gives an empty list.
    for (Wex::UINT id = 1001; pane && id <= 1006; ++id)
      if (Wex::HWND line = pane->GetDlgItem(id); line && line->isVisibleTo(pane->GetSafeHwnd()))
        lines << pane->GetDlgItemText(id).Q();
    return std::make_pair(pane, lines);
  };
  const QString tif = ExportSettings::GetImageFormatCaption(EIF_Tif, false).Q();
  auto [pane, lines] = select(1);
  EXPECT_TRUE(dynamic_cast<CDocumentTemplateExportToDBDialog*>(pane));
  // Connection, schema, images, folder, file name and documents: all six must be there before they
  // are indexed.
  ASSERT_EQ(lines.size(), 6) << lines.join('|').toStdString();
  EXPECT_TRUE(lines[0].contains("books")) << lines[0].toStdString();
  EXPECT_FALSE(lines[0].contains("secret")) << lines[0].toStdString();
  // The connection line was checked by its contents above, so mid(1) drops it and the other five
  // are compared whole.
  EXPECT_EQ(lines.mid(1), (QStringList{Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SCHEMA", "sales").Q(),
                                       Qel::CMessage("MSG_SH_EXPORT_SUMMARY_IMAGES", tif).Q(),
                                       Qel::CMessage("MSG_SH_EXPORT_SUMMARY_IMAGE_FOLDER", "/srv/images").Q(),
                                       Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FILE_NAME", "<Batch>_<Barcode>.tif").Q(),
                                       ExportSettings::ExportSummaryDocumentsText(2).Q()}));
  // Images in the table and no schema: no schema line, no folder or names, and an unknown documents value reads as
  // correct documents only.
  std::tie(pane, lines) = select(2);
  EXPECT_EQ(lines.mid(1), (QStringList{Qel::CMessage("MSG_SH_EXPORT_SUMMARY_IMAGES", tif).Q(),
                                       Qel::GetMessageText("MSG_SH_SAVE_IMAGES_INTO_DATABASE").Q(),
                                       ExportSettings::ExportSummaryDocumentsText(0).Q()}));
  EXPECT_EQ(ExportSettings::ExportSummaryDocumentsText(7).Q(), ExportSettings::ExportSummaryDocumentsText(0).Q());
  // Without images: the connection, the schema and the documents.
  std::tie(pane, lines) = select(4);
  EXPECT_EQ(lines.mid(1), (QStringList{Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SCHEMA", "sales").Q(),
                                       ExportSettings::ExportSummaryDocumentsText(2).Q()}));
  std::tie(pane, lines) = select(3);
  EXPECT_TRUE(dynamic_cast<CDocumentTemplateExportToScriptDialog*>(pane));
  // A script profile has no connection line, so the whole list is compared.
  EXPECT_EQ(lines, (QStringList{Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SCRIPT_LANGUAGE", "JScript").Q(),
                                ExportSettings::ExportSummaryDocumentsText(1).Q()}));
  std::tie(pane, lines) = select(0);
  EXPECT_TRUE(dynamic_cast<CDocumentTemplateExportToFileDialog*>(pane));
  ASSERT_GE(lines.size(), 2);
  EXPECT_EQ(lines[1], Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FILE_NAME", "<Batch>/<Document>").Q());
  // With no row selected the placeholder changes to the dialog for an empty selection, so it is
  // fetched again instead of using the last pane.
  page->GetList().ClearSelection();
  EXPECT_TRUE(
      dynamic_cast<CNoSelectionExportDialog*>(page->GetNestedDialog(CDocumentTemplateExportPage::IDC_PLACEHOLDER)));
}

}  // namespace QV_FILE_NS
