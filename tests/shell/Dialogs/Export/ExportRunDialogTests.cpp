// The export settings dialog in its four modes with the type band and its panes, saving its settings into a
// definition, and the quick export's destination dialog, through their real windows over a real project.

#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportPanes.h"
#include "Dialogs/Export/DatabaseExportPane.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportTypes.h"
#include "Dialogs/Export/FileExportPane.h"
#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFilePane.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Export/QuickExportDialog.h"
#include "EngineDefinitionList.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineSync.h"
#include "ExportOptions.h"
#include "QelMessage.h"
#include "Services/ShellSettings.h"
#include "AppTestSupport.h"
#include "DialogComboTest.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace ExportSettings;

namespace {

void Press(Wex::CDialog& dialog, Wex::UINT id) {
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), 0);
}

using ComboTest::Choose;
using ComboTest::ComboData;

bool Shown(const Wex::CDialog& dialog, Wex::UINT id) {
  Wex::HWND control = dialog.GetDlgItem(id);
  return control && control->isVisibleTo(dialog.GetSafeHwnd());
}

// The shown top-level window of the template, if any.
// The edit of the shown file layout that holds its folder or path (every layout has one).
Wex::UINT LayoutPathId(const ExportSettings::CFileLayoutDialog& layout) {
  return layout.GetKind() == ETK_OneFile || layout.GetKind() == ETK_SeparateFiles
             ? Wex::UINT(CDataExportToOneFileDialog::IDC_PATH)
             : Wex::UINT(CDataExportUsingTemplateDialog::IDC_FOLDER);
}

QWidget* ShownWindow(const QString& templateKey) {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == templateKey && top->isVisible()) return top;
  return nullptr;
}

// Answers the next modal dialog of the template with OK once it is shown.
void AnswerModal(const QString& templateKey) {
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, templateKey] {
    QWidget* modal = ShownWindow(templateKey);
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    if (auto* dialog = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(modal))) Press(*dialog, Qel::IDOK);
  });
  timer->start(5);
}

class ExportRunDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterExportClasses();
    settings = std::make_unique<CShellSettings>();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    folder = QvTest::NewTempDir();
    project->CreateProject(folder, "Settings", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
  }
  void TearDown() override {
    project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  QStringList Told() const {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }
  QStringList ProfileNames() const {
    QStringList names;
    const Qel::CPtr<IExportProfiles> profiles = definition->GetExportProfiles();
    for (int i = 0; i < profiles->GetCount(); ++i) names << profiles->GetAt(i)->GetName().Q();
    return names;
  }
  bool CheckedOut() const {
    const Qel::CPtr<IDocumentTemplatesDB> definitions = project->GetDocumentDefinitions();
    for (int i = 0; i < definitions->GetCount(); ++i)
      if (definitions->GetAt(i)->GetId() == definition->GetId()) return definitions->IsCheckedOut(i);
    return false;
  }

  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> project;
  QString folder;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

// What each mode shows: the band and its types, the caption, the pane, and the boxes of the documents exported.
TEST_F(ExportRunDialogs, EachModeShowsItsTypesCaptionAndPane) {
  const QString unrecognised = Qel::GetMessageText("MSG_SH_UNRECOGNIZED_DOCUMENTS_EXPORT").Q();
  struct CCase {
    int mode;
    int type;
    bool band;
    std::vector<int> bandTypes;
    QString caption;
    bool documentBoxes;
  } cases[] = {
      {ESM_DefinitionProfile,
       ET_DataFile,
       false,
       {},
       Qel::CMessage("MSG_SH_EXPORT_SETTINGS_CAPTION", Qel::GetMessageText("MSG_SH_PRIMARY_EXPORT_PROFILE_NAME"),
                     GetExportDestinationTypeName(ET_DataFile))
           .Q(),
       true},
      {ESM_TypeSettings,
       ET_DataFile,
       true,
       {ET_ImageFile, ET_DataFile, ET_Database},
       Qel::GetMessageText("DLG_SH_EXPORT_SETTINGS_DIALOG_TITLE").Q(),
       true},
      {ESM_BatchExport, ET_ImageFile, false, {}, GetExportTypeCaption(ET_ImageFile).Q(), false},
      {ESM_UnrecognizedDocuments,
       ET_ImageFile,
       false,
       {},
       Qel::CMessage("MSG_SH_EXPORT_SETTINGS_CAPTION", unrecognised, GetExportDestinationTypeName(ET_ImageFile)).Q(),
       false},
      {ESM_UnrecognizedDocuments,
       ET_DataFile,
       false,
       {},
       Qel::CMessage("MSG_SH_EXPORT_SETTINGS_CAPTION", unrecognised, GetExportDestinationTypeName(ET_DataFile)).Q(),
       false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " type " << c.type);
    const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(c.type);
    CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, nullptr, c.mode);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.GetShownType(), c.type);
    EXPECT_EQ(dialog.GetSafeHwnd()->windowTitle(), c.caption);
    EXPECT_EQ(dialog.GetTypeBand() != nullptr, c.band);
    if (c.band) {
      EXPECT_EQ(ComboData(*dialog.GetTypeBand(), CSelectExportTypeNestedDialog::IDC_TYPE), c.bandTypes);
    }
    EXPECT_EQ(dynamic_cast<CImageFileExportOptionsDialog*>(dialog.GetPane()) != nullptr, c.type == ET_ImageFile);
    EXPECT_EQ(Shown(dialog, CExportSettingsDialog::IDC_CORRECT_DOCUMENTS), c.documentBoxes);
    EXPECT_EQ(Shown(dialog, CExportSettingsDialog::IDC_ERRONEOUS_DOCUMENTS), c.documentBoxes);
    EXPECT_FALSE(Shown(dialog, CExportSettingsDialog::IDC_SAVE_AS_DEFINITION_SETTINGS)) << "no definitions given";
    if (c.mode == ESM_UnrecognizedDocuments && c.type == ET_DataFile) {
      // Unrecognised documents always take their page images; the format is not theirs to choose.
      EXPECT_TRUE(dialog.IsDlgButtonChecked(CExportSettingsDialog::IDC_EXPORT_IMAGES));
      dialog.UpdateControls();
      EXPECT_FALSE(dialog.GetDlgItem(CExportSettingsDialog::IDC_EXPORT_IMAGES)->isEnabled());
      EXPECT_FALSE(dialog.GetDlgItem(CExportSettingsDialog::IDC_DATA_FORMAT)->isEnabled());
      options->SetExportsImages(false);
    }
    // A batch export's pane says nothing about which documents go: OK keeps what the options held.
    options->SetAllowedDocuments(1);
    CExportSettingsDialog again(nullptr, options.Get(), nullptr, nullptr, c.mode);
    ASSERT_TRUE(again.Create(nullptr));
    Press(again, Qel::IDOK);
    ASSERT_TRUE(again.GetOptions());
    EXPECT_EQ(again.GetOptions()->GetAllowedDocuments(), 1);
    if (c.mode == ESM_UnrecognizedDocuments) {
      EXPECT_TRUE(Qel::CheckedCast<IFileExportOptions>(again.GetOptions())->ExportsImages());
    }
  }
  // Which types each mode may show.
  for (int type : {ET_DataFile, ET_Database, ET_Script, ET_WebService, ET_ImageFile}) {
    EXPECT_TRUE(IsExportTypeShownInMode(type, ESM_DefinitionProfile));
    EXPECT_EQ(IsExportTypeShownInMode(type, ESM_TypeSettings), type != ET_Script && type != ET_WebService) << type;
    EXPECT_EQ(IsExportTypeShownInMode(type, ESM_BatchExport), type != ET_Script) << type;
    EXPECT_EQ(IsExportTypeShownInMode(type, ESM_UnrecognizedDocuments), type == ET_DataFile || type == ET_ImageFile)
        << type;
  }
}

// Mode 1: another type in the band, once confirmed, shows that type's pane over fresh options, which OK returns;
// Cancel of the question keeps the type and what its pane holds; the caller's options never change.
TEST_F(ExportRunDialogs, TheBandsTypeChangeShowsFreshOptionsOfTheTypeAndCancelKeepsThePane) {
  const Qel::CPtr<IFileExportOptions> images = CreateDefaultExportOptions(ET_ImageFile);
  images->SetFolder("/srv/pages");
  CExportSettingsDialog dialog(nullptr, images.Get(), nullptr, nullptr, ESM_TypeSettings);
  ASSERT_TRUE(dialog.Create(nullptr));
  CSelectExportTypeNestedDialog& band = *dialog.GetTypeBand();
  ASSERT_TRUE(dialog.GetLayoutDialog());
  dialog.GetLayoutDialog()->SetDlgItemText(LayoutPathId(*dialog.GetLayoutDialog()), "/srv/typed");
  boxes.PushAnswer(Qel::IDCANCEL);
  Choose(band, CSelectExportTypeNestedDialog::IDC_TYPE, ET_DataFile);
  EXPECT_EQ(band.GetType(), ET_ImageFile);
  EXPECT_EQ(qobject_cast<QComboBox*>(band.GetDlgItem(CSelectExportTypeNestedDialog::IDC_TYPE))->currentData().toInt(),
            int(ET_ImageFile));
  EXPECT_EQ(dialog.GetShownType(), ET_ImageFile);
  EXPECT_EQ(dialog.GetLayoutDialog()->GetDlgItemText(LayoutPathId(*dialog.GetLayoutDialog())).Q(), "/srv/typed")
      << "the pane keeps its entries";

  boxes.PushAnswer(Qel::IDOK);
  Choose(band, CSelectExportTypeNestedDialog::IDC_TYPE, ET_DataFile);
  EXPECT_EQ(dialog.GetShownType(), ET_DataFile);
  ASSERT_TRUE(dynamic_cast<CFileExportOptionsDialog*>(dialog.GetPane()));
  EXPECT_FALSE(dynamic_cast<CImageFileExportOptionsDialog*>(dialog.GetPane()));
  // The fresh options' own layout and path, nothing of what the old pane held.
  ASSERT_TRUE(dialog.GetLayoutDialog());
  const QString freshPath = dialog.GetLayoutDialog()->GetDlgItemText(LayoutPathId(*dialog.GetLayoutDialog())).Q();
  EXPECT_FALSE(freshPath.isEmpty());
  EXPECT_FALSE(freshPath.contains("/srv/typed")) << freshPath.toStdString();
  Press(dialog, Qel::IDOK);
  ASSERT_EQ(GetExportTypeIndex(*dialog.GetOptions()), ET_DataFile);
  EXPECT_EQ(images->GetFolder().Q(), "/srv/pages");
  EXPECT_FALSE(images->ExportsData());

  // A type whose pane this station has not: the pane says so, and OK returns that type's options untouched.
  if (!HasExportOptionsPane(ET_Database)) {
    CExportSettingsDialog other(nullptr, images.Get(), nullptr, nullptr, ESM_TypeSettings);
    ASSERT_TRUE(other.Create(nullptr));
    boxes.PushAnswer(Qel::IDOK);
    Choose(*other.GetTypeBand(), CSelectExportTypeNestedDialog::IDC_TYPE, ET_Database);
    EXPECT_EQ(other.GetShownType(), ET_Database);
    EXPECT_FALSE(other.GetDlgItemText(1001).IsEmpty());
    Press(other, Qel::IDOK);
    EXPECT_EQ(other.GetOptions()->GetKind(), EK_Database);
  }
  // With the program's export types registered (as at start-up), the band's database shows the database pane.
  RegisterExportTypes();
  CExportSettingsDialog database(nullptr, images.Get(), nullptr, nullptr, ESM_TypeSettings);
  ASSERT_TRUE(database.Create(nullptr));
  boxes.PushAnswer(Qel::IDOK);
  Choose(*database.GetTypeBand(), CSelectExportTypeNestedDialog::IDC_TYPE, ET_Database);
  EXPECT_EQ(database.GetShownType(), ET_Database);
  auto* hosted = dynamic_cast<CHostedExportPane*>(database.GetPane());
  ASSERT_TRUE(hosted);
  EXPECT_TRUE(dynamic_cast<CDatabaseExportOptionsDialog*>(hosted->GetHostedDialog()));
}

// Save as definition settings: refused while the user keeps the definition checked in; then checked out, named
// uniquely among its profiles, critical as answered, file grouping 0 stored as 2, the dialog's own options kept.
TEST_F(ExportRunDialogs, SaveAsDefinitionSettingsNamesUniquelyAndIsRefusedWithoutCheckOut) {
  const QString base = GetExportDestinationTypeName(ET_DataFile).Q();
  for (const QString& name : {base, base + " 2"}) {
    const Qel::CPtr<IFileExportOptions> profile = CreateDefaultExportOptions(ET_DataFile);
    profile->SetName(name);
    definition->GetExportProfiles()->Insert(-1, profile.Get());
  }
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
  options->SetFileGrouping(0);
  // A batch's export: the folder is the destination's, the layouts edit the name only.
  options->SetFolder("/srv/saved");
  CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, nullptr, ESM_BatchExport,
                               project->GetDocumentDefinitions().Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  ASSERT_TRUE(dialog.GetDlgItem(CExportSettingsDialog::IDC_SAVE_AS_DEFINITION_SETTINGS));
  ASSERT_TRUE(dialog.ChangeLayout(ETK_Template) || dialog.GetLayoutDialog()->GetKind() == ETK_Template);
  dialog.GetLayoutDialog()->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "<Batch>_saved");

  // No to the check-out: nothing changes, the refusal is said.
  ASSERT_FALSE(CheckedOut());
  boxes.PushAnswer(Qel::IDNO);
  AnswerModal("IDD_SH_SELECT_DOCUMENT_TEMPLATE");
  Press(dialog, CExportSettingsDialog::IDC_SAVE_AS_DEFINITION_SETTINGS);
  EXPECT_EQ(ProfileNames(), (QStringList{base, base + " 2"}));
  EXPECT_FALSE(CheckedOut());
  ASSERT_EQ(Told().size(), 2) << Told().join(" | ").toStdString();
  EXPECT_EQ(Told()[1], Qel::GetMessageText("ERR_CANT_MODIFY_UNCHECKOUTED_TEMPL").Q());

  // Yes, and critical.
  boxes.PushAnswer(Qel::IDYES);
  boxes.PushAnswer(Qel::IDYES);
  AnswerModal("IDD_SH_SELECT_DOCUMENT_TEMPLATE");
  Press(dialog, CExportSettingsDialog::IDC_SAVE_AS_DEFINITION_SETTINGS);
  EXPECT_TRUE(CheckedOut());
  ASSERT_EQ(ProfileNames(), (QStringList{base, base + " 2", base + " 3"}));
  const auto saved = Qel::CheckedCast<IFileExportOptions>(definition->GetExportProfiles()->GetAt(2));
  EXPECT_TRUE(saved->IsCritical());
  EXPECT_EQ(saved->GetFolder().Q(), "/srv/saved");
  EXPECT_EQ(saved->GetFileNaming()->GetTemplate().Q(), "<Batch>_saved")
      << "what the pane held when the button was pressed";
  // The file layout says what a file holds: the copy never keeps the quick export's grouping 0.
  EXPECT_NE(saved->GetFileGrouping(), 0);
  EXPECT_EQ(Told().last(), Qel::GetMessageText("MSH_SH_EXPORT_SETTING_APPLIED_NEED_CHECKIN").Q());
  Press(dialog, Qel::IDOK);
  EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(dialog.GetOptions())->GetFileGrouping(), saved->GetFileGrouping());

  // Checked out already: no question about it, "applied"; not critical when answered No.
  boxes.PushAnswer(Qel::IDNO);
  CExportSettingsDialog second(nullptr, options.Get(), nullptr, nullptr, ESM_BatchExport,
                               project->GetDocumentDefinitions().Get());
  ASSERT_TRUE(second.Create(nullptr));
  AnswerModal("IDD_SH_SELECT_DOCUMENT_TEMPLATE");
  Press(second, CExportSettingsDialog::IDC_SAVE_AS_DEFINITION_SETTINGS);
  ASSERT_EQ(ProfileNames().size(), 4);
  EXPECT_EQ(ProfileNames()[3], base + " 4");
  EXPECT_FALSE(definition->GetExportProfiles()->GetAt(3)->IsCritical());
  EXPECT_EQ(Told().last(), Qel::GetMessageText("MSH_SH_EXPORT_SETTING_APPLIED").Q());
}

TEST(ExportRunNames, TheDestinationNameIsTheTypesWordThenNumberedExactly) {
  RegisterExportClasses();
  CExportProfileArray profiles;
  const QString base = GetExportDestinationTypeName(ET_Database).Q();
  EXPECT_EQ(MakeUniqueDestinationProfileName(profiles, ET_Database).Q(), base);
  for (const QString& name : {base, base + " 2", base.toUpper() + " 3"}) {
    profiles.push_back(CreateDefaultExportOptionsOfType(ET_Database));
    profiles.back()->SetName(name);
  }
  EXPECT_EQ(MakeUniqueDestinationProfileName(profiles, ET_Database).Q(), base + " 3") << "compared exactly";
}

// The image-file pane: PDF then PDF/A changes only the flag; another format takes the row's compression,
// grouping and grey; the redaction box is hidden without a definition and then keeps the stored fields.
TEST_F(ExportRunDialogs, TheImagePaneFlipsOnlyThePdfAFlagAndKeepsRedactionWithoutADefinition) {
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_ImageFile);
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
  const Qel::CPtr<ITemplateNode> field = head->GetChildNodes()->CreateNode(TNT_Text, "Secret");
  options->SetRedactedFields({Qel::QueryInterface<IPersistentObject>(field)->GetReference()});
  {
    CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, nullptr, ESM_BatchExport);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_FALSE(Shown(dialog, CImageFileExportOptionsDialog::IDC_REDACT));
    EXPECT_FALSE(Shown(dialog, CImageFileExportOptionsDialog::IDC_REDACTED_FIELDS));
    Choose(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT, IFR_Pdf);
    Press(dialog, Qel::IDOK);
    const auto result = Qel::CheckedCast<IFileExportOptions>(dialog.GetOptions());
    const Qel::CPtr<IImageSavingOptions> images = result->GetImageOptions();
    EXPECT_EQ(images->GetFormat(), EIF_Pdf);
    EXPECT_FALSE(images->IsPdfA());
    EXPECT_EQ(images->GetCompression(), GetImageFormatRow(IFR_Pdf).compression);
    EXPECT_EQ(images->GetColourMode(), ECM_Gray);
    EXPECT_EQ(result->GetRedactedFields().GetSize(), 1u) << "the hidden box keeps the stored fields";
    EXPECT_FALSE(result->ExportsData());
    // PDF/A after PDF: only the flag.
    images->SetCompression(3);
    images->SetColourMode(ECM_Color);
    CExportSettingsDialog again(nullptr, result.Get(), nullptr, nullptr, ESM_BatchExport);
    ASSERT_TRUE(again.Create(nullptr));
    Choose(again, CExportSettingsDialog::IDC_IMAGE_FORMAT, IFR_PdfA);
    Press(again, Qel::IDOK);
    const Qel::CPtr<IImageSavingOptions> pdfA =
        Qel::CheckedCast<IFileExportOptions>(again.GetOptions())->GetImageOptions();
    EXPECT_EQ(pdfA->GetFormat(), EIF_Pdf);
    EXPECT_TRUE(pdfA->IsPdfA());
    EXPECT_EQ(pdfA->GetCompression(), 3);
    EXPECT_EQ(pdfA->GetColourMode(), ECM_Color);
  }
  // With the definition, clearing the box clears the fields.
  CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, definition.Get(), ESM_DefinitionProfile);
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_TRUE(Shown(dialog, CImageFileExportOptionsDialog::IDC_REDACT));
  EXPECT_TRUE(dialog.IsDlgButtonChecked(CImageFileExportOptionsDialog::IDC_REDACT));
  dialog.CheckDlgButton(CImageFileExportOptionsDialog::IDC_REDACT, 0);
  Press(dialog, Qel::IDOK);
  EXPECT_TRUE(dialog.GetOptions()->GetRedactedFields().IsEmpty());
}

// The template layout's action "add to the end" on the image pane: the format list holds only TIF, PDF and PDF/A
// while it is chosen, filled again at once when the action changes (the row chosen before kept, else the first);
// the image options dialog offers the same rows; the options keep the action, and a dialog opened on them again
// shows the short list.
TEST_F(ExportRunDialogs, AddingToTheEndOfAFileOffersOnlyMultiPageFormatsAndTheListFollowsTheAction) {
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_ImageFile);
  options->GetImageOptions()->SetFormat(EIF_Jpg);
  const std::vector<int> all{IFR_Tif, IFR_Jpg, IFR_Pdf, IFR_PdfA, IFR_Bmp, IFR_J2k, IFR_Pcx, IFR_Png};
  const std::vector<int> multiPage{IFR_Tif, IFR_Pdf, IFR_PdfA};
  const auto chosen = [](const Wex::CDialog& dialog) {
    auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportSettingsDialog::IDC_IMAGE_FORMAT));
    return combo && combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
  };
  CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, nullptr, ESM_TypeSettings);
  ASSERT_TRUE(dialog.Create(nullptr));
  auto* pane = dynamic_cast<CImageFileExportOptionsDialog*>(dialog.GetPane());
  ASSERT_TRUE(pane);
  if (!dialog.GetLayoutDialog() || dialog.GetLayoutDialog()->GetKind() != ETK_Template)
    Choose(dialog, CExportSettingsDialog::IDC_LAYOUT, ETK_Template);
  auto* named = dynamic_cast<CDataExportUsingTemplateDialog*>(dialog.GetLayoutDialog());
  ASSERT_TRUE(named);
  EXPECT_EQ(ComboData(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE),
            (std::vector<int>{EFA_Append, EFA_AddSuffix, EFA_Rewrite}));
  EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), all);
  EXPECT_EQ(chosen(dialog), IFR_Jpg);
  EXPECT_FALSE(pane->NeedsMultiPageFormat());

  Choose(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE, EFA_Append);
  EXPECT_TRUE(pane->NeedsMultiPageFormat());
  EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), multiPage);
  EXPECT_EQ(chosen(dialog), IFR_Tif) << "JPG is gone: the first row";
  Choose(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT, IFR_PdfA);
  Choose(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE, EFA_AddSuffix);
  EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), all);
  EXPECT_EQ(chosen(dialog), IFR_PdfA);
  Choose(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE, EFA_Append);
  EXPECT_EQ(ComboData(dialog, CExportSettingsDialog::IDC_IMAGE_FORMAT), multiPage);
  EXPECT_EQ(chosen(dialog), IFR_PdfA);

  // The image options dialog lists the same rows.
  std::vector<int> offered;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, &offered] {
    QWidget* modal = ShownWindow("IDD_SH_EXPORT_IMAGE_FORMAT_OPTIONS");
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    auto* options = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(modal));
    if (!options) return;
    offered = ComboData(*options, CExportImageFormatOptionsDialog::IDC_FORMAT);
    Press(*options, Qel::IDCANCEL);
  });
  timer->start(5);
  Press(dialog, CFileExportOptionsDialog::IDC_IMAGE_OPTIONS);
  EXPECT_EQ(offered, multiPage);

  // One file of that name for all documents.
  named->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "letters");
  Press(dialog, Qel::IDOK);
  EXPECT_EQ(Told(), QStringList{});
  const auto result = Qel::CheckedCast<IFileExportOptions>(dialog.GetOptions());
  EXPECT_EQ(result->GetExistingFileAction(), EFA_Append);
  EXPECT_EQ(result->GetImageOptions()->GetFormat(), EIF_Pdf);
  EXPECT_TRUE(result->GetImageOptions()->IsPdfA());
  EXPECT_EQ(result->GetImageOptions()->GetPageGrouping(), EPG_FilePerDocument);
  EXPECT_TRUE(result->GetImageOptions()->GetFileGrouping()) << "documents of one name share the file";

  CExportSettingsDialog again(nullptr, result.Get(), nullptr, nullptr, ESM_TypeSettings);
  ASSERT_TRUE(again.Create(nullptr));
  auto* reopened = dynamic_cast<CDataExportUsingTemplateDialog*>(again.GetLayoutDialog());
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetSelectedExistingFileAction(), EFA_Append);
  EXPECT_EQ(ComboData(again, CExportSettingsDialog::IDC_IMAGE_FORMAT), multiPage);
  EXPECT_EQ(chosen(again), IFR_PdfA);
}

// The template layout's own default for image files puts each batch in a folder of its own: it is accepted as it
// stands, and its Options... (which names image files as it names data files) keeps it too.
TEST_F(ExportRunDialogs, TheTemplateLayoutsDefaultWithItsBatchFolderIsAcceptedForImageFiles) {
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_ImageFile);
  CExportSettingsDialog dialog(nullptr, options.Get(), nullptr, nullptr, ESM_TypeSettings);
  ASSERT_TRUE(dialog.Create(nullptr));
  if (!dialog.GetLayoutDialog() || dialog.GetLayoutDialog()->GetKind() != ETK_Template)
    Choose(dialog, CExportSettingsDialog::IDC_LAYOUT, ETK_Template);
  auto* named = dynamic_cast<CDataExportUsingTemplateDialog*>(dialog.GetLayoutDialog());
  ASSERT_TRUE(named);
  const QString shown = named->GetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE).Q();
  ASSERT_TRUE(shown.contains('/') && !shown.contains('\\')) << shown.toStdString();
  named->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_FOLDER, folder);

  bool viewed = false;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [timer, &viewed] {
    QWidget* modal = ShownWindow("IDD_SH_FILE_NAMING_OPTIONS_DIALOG");
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    auto* naming = dynamic_cast<CFileNamingOptionsDialog*>(Wex::CWindow::FromHandlePermanent(modal));
    if (!naming) return;
    viewed = naming->GetView() != nullptr;
    Press(*naming, Qel::IDOK);
  });
  timer->start(5);
  Press(*named, CDataExportUsingTemplateDialog::IDC_OPTIONS);
  EXPECT_EQ(Told(), QStringList{}) << "the naming dialog took the default";
  EXPECT_TRUE(viewed);
  EXPECT_EQ(named->GetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE).Q(), shown);

  Press(dialog, Qel::IDOK);
  EXPECT_EQ(Told(), QStringList{});
  const auto result = Qel::CheckedCast<IFileExportOptions>(dialog.GetOptions());
  // Stored with the separator every reader of the settings knows.
  EXPECT_EQ(result->GetFileNaming()->GetTemplate().Q(), Export::StoredFileNameTemplate(shown));
}

// The quick export's destination: a name with a tag is a template even when a file of that name exists; an
// existing file chosen with rewrite asks first (No keeps the dialog open) and is then that very file; PDF then
// PDF/A flips only the flag; an empty name is refused.
TEST_F(ExportRunDialogs, TheQuickExportTakesTemplatesAndExistingFilesAndFlipsOnlyThePdfAFlag) {
  const QString out = QvTest::NewTempDir();
  for (const char* name : {"<Batch>", "report.csv"}) {
    QFile file(out + "/" + name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  const Qel::CPtr<IFileExportOptions> data = CreateDefaultExportOptions(ET_DataFile);
  data->SetFileFormat(DFF_Csv);
  ApplyDataFileFormatDefaults(*data);
  data->SetExistingFileAction(EFA_Rewrite);
  {
    CFileExportDestinationDialog dialog(nullptr, data.Get(), folder, nullptr, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.GetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME),
              Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE"))
        << "no template: the files are named after their definition";
    EXPECT_EQ(ComboData(dialog, CFileExportDestinationDialog::IDC_FILE_TYPE),
              (std::vector<int>{DFF_Xml, DFF_Csv, DFF_Txt, DFF_Dbf}));
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FOLDER, out);
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME, "<Batch>");
    Press(dialog, Qel::IDOK);
    EXPECT_TRUE(boxes.Records().empty()) << "a template asks nothing";
    EXPECT_EQ(dialog.GetOptions()->GetFileNaming()->GetTemplate().Q(), "<Batch>");
    EXPECT_TRUE(dialog.GetOptions()->GetFilePath().IsEmpty());
    EXPECT_EQ(dialog.GetOptions()->GetFolder().Q(), out);
  }
  {
    // Folders in the name: shown with "/" as typed here, stored with the stored separator.
    const Qel::CPtr<IFileExportOptions> nested = CreateDefaultExportOptions(ET_DataFile);
    nested->GetFileNaming()->SetTemplate("<Batch>\\Data");
    CFileExportDestinationDialog dialog(nullptr, nested.Get(), folder, nullptr, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(dialog.GetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME).Q(), "<Batch>/Data");
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FOLDER, out);
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME, "<Batch>/<Definition>");
    Press(dialog, Qel::IDOK);
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_EQ(dialog.GetOptions()->GetFileNaming()->GetTemplate().Q(), "<Batch>\\<Definition>");
  }
  {
    CFileExportDestinationDialog dialog(nullptr, data.Get(), folder, nullptr, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FOLDER, out);
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME, "report.csv");
    boxes.PushAnswer(Qel::IDNO);
    Press(dialog, Qel::IDOK);
    ASSERT_EQ(boxes.Records().size(), 1u);
    EXPECT_TRUE(boxes.Records()[0].text.Q().contains("report.csv"));
    EXPECT_TRUE(dialog.IsWindow()) << "No keeps the dialog open";
    boxes.PushAnswer(Qel::IDYES);
    Press(dialog, Qel::IDOK);
    EXPECT_FALSE(dialog.IsWindow());
    const Qel::CPtr<IFileExportOptions> chosen = dialog.GetOptions();
    EXPECT_EQ(chosen->GetFilePath().Q(), out + "/report.csv");
    EXPECT_EQ(chosen->GetFileNaming()->GetTemplate().Q(), "report") << "the export adds the extension";
    EXPECT_EQ(chosen->GetSubfolderPerBatch(), 0) << "that very file, no batch folder in front of it";
  }
  {
    // Another data format starts from its own encoding.
    CFileExportDestinationDialog dialog(nullptr, data.Get(), folder, nullptr, false);
    ASSERT_TRUE(dialog.Create(nullptr));
    Choose(dialog, CFileExportDestinationDialog::IDC_FILE_TYPE, DFF_Xml);
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME, "  ");
    Press(dialog, Qel::IDOK);
    EXPECT_TRUE(dialog.IsWindow());
    EXPECT_EQ(boxes.Records().back().text, Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY"));
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME, "<Batch>\\..\\x");
    Press(dialog, Qel::IDOK);
    EXPECT_TRUE(dialog.IsWindow()) << "every file stays inside the folder";
    dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME, "out");
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(dialog.GetOptions()->GetFileFormat(), DFF_Xml);
    EXPECT_EQ(dialog.GetOptions()->GetEncodingType(), EET_Unicode);
  }
  // Image files: PDF, then PDF/A on the result, changes only the flag.
  const Qel::CPtr<IFileExportOptions> images = CreateDefaultExportOptions(ET_ImageFile);
  CFileExportDestinationDialog pdf(nullptr, images.Get(), folder, nullptr, true);
  ASSERT_TRUE(pdf.Create(nullptr));
  EXPECT_EQ(ComboData(pdf, CFileExportDestinationDialog::IDC_FILE_TYPE).size(), size_t(IFR_Count));
  Choose(pdf, CFileExportDestinationDialog::IDC_FILE_TYPE, IFR_Pdf);
  Press(pdf, Qel::IDOK);
  const Qel::CPtr<IImageSavingOptions> first = pdf.GetOptions()->GetImageOptions();
  EXPECT_EQ(first->GetFormat(), EIF_Pdf);
  EXPECT_FALSE(first->IsPdfA());
  first->SetCompression(3);
  first->SetColourMode(ECM_Color);
  CFileExportDestinationDialog pdfA(nullptr, pdf.GetOptions().Get(), folder, nullptr, true);
  ASSERT_TRUE(pdfA.Create(nullptr));
  Choose(pdfA, CFileExportDestinationDialog::IDC_FILE_TYPE, IFR_PdfA);
  Press(pdfA, Qel::IDOK);
  const Qel::CPtr<IImageSavingOptions> second = pdfA.GetOptions()->GetImageOptions();
  EXPECT_EQ(second->GetFormat(), EIF_Pdf);
  EXPECT_TRUE(second->IsPdfA());
  EXPECT_EQ(second->GetCompression(), 3);
  EXPECT_EQ(second->GetColourMode(), ECM_Color);
  EXPECT_TRUE(pdfA.GetOptions()->ExportsImages());
  EXPECT_FALSE(pdfA.GetOptions()->ExportsData());
}

// Settings... of the quick export opens the whole settings in the batch-export mode over the same options; what
// they return is what the destination dialog then shows and exports with.
TEST_F(ExportRunDialogs, TheQuickExportsSettingsOpenTheBatchExportModeOverTheSameOptions) {
  const Qel::CPtr<IFileExportOptions> data = CreateDefaultExportOptions(ET_DataFile);
  CFileExportDestinationDialog dialog(nullptr, data.Get(), folder, project->GetDocumentDefinitions().Get(), false);
  ASSERT_TRUE(dialog.Create(nullptr));
  Choose(dialog, CFileExportDestinationDialog::IDC_FILE_TYPE, DFF_Txt);
  dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME, "");
  int mode = -1;
  QString offeredName;
  bool saveButton = false;
  auto* timer = new QTimer;
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    QWidget* modal = ShownWindow("IDD_SH_EXPORT_SETTINGS_DIALOG");
    if (!modal) return;
    timer->stop();
    timer->deleteLater();
    auto* settings = dynamic_cast<CExportSettingsDialog*>(Wex::CWindow::FromHandlePermanent(modal));
    ASSERT_TRUE(settings);
    mode = settings->GetMode();
    saveButton = settings->GetDlgItem(CExportSettingsDialog::IDC_SAVE_AS_DEFINITION_SETTINGS) != nullptr;
    ASSERT_TRUE(settings->GetLayoutDialog());
    offeredName = settings->GetLayoutDialog()->GetDlgItemText(LayoutPathId(*settings->GetLayoutDialog())).Q();
    Choose(*settings, CExportSettingsDialog::IDC_DATA_FORMAT, DFF_Dbf);
    // A name from a template is the template layout's.
    if (settings->GetLayoutDialog()->GetKind() != ETK_Template) {
      ASSERT_TRUE(settings->ChangeLayout(ETK_Template));
    }
    settings->GetLayoutDialog()->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "<Batch>_data");
    Press(*settings, Qel::IDOK);
  });
  timer->start(5);
  Press(dialog, CFileExportDestinationDialog::IDC_SETTINGS);
  EXPECT_EQ(mode, int(ESM_BatchExport));
  EXPECT_TRUE(saveButton);
  EXPECT_FALSE(offeredName.isEmpty()) << "an empty stored name shows the layout's default name";
  EXPECT_EQ(dialog.GetDlgItemText(CFileExportDestinationDialog::IDC_FILE_NAME).Q(), "<Batch>_data");
  EXPECT_EQ(
      qobject_cast<QComboBox*>(dialog.GetDlgItem(CFileExportDestinationDialog::IDC_FILE_TYPE))->currentData().toInt(),
      int(DFF_Dbf));
  dialog.SetDlgItemText(CFileExportDestinationDialog::IDC_FOLDER, folder);
  Press(dialog, Qel::IDOK);
  EXPECT_EQ(dialog.GetOptions()->GetFileFormat(), DFF_Dbf);
  EXPECT_EQ(dialog.GetOptions()->GetEncodingType(), EET_Oem);
  EXPECT_EQ(data->GetFileFormat(), DFF_Csv) << "the caller's options change only when it takes the result";
}

}  // namespace QV_FILE_NS
