#include "Dialogs/Export/ExportWizard.h"

#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/DatabaseExportPane.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Export/ScriptExportPane.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexCommonDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <map>

using namespace FormsController;
using namespace ExportSettings;

namespace ExportSettings {

namespace {

std::map<int, TExportWizardPagesFactory>& PageFactories() {
  static std::map<int, TExportWizardPagesFactory> factories;
  return factories;
}

CExportSettingsWizard* WizardOf(const Wex::CPropertyPage& page) {
  return dynamic_cast<CExportSettingsWizard*>(page.GetParentSheet());
}

}  // namespace

CExportWizardPage::CExportWizardPage(const Qel::CUnicodeString& templateKey, const char* headerTitleKey)
    : Wex::CPropertyPage(templateKey),
      m_templateKey(templateKey),
      m_headerTitle(Qel::GetMessageText(headerTitleKey)),
      m_tabTitle(Qel::GetMessageText("MSG_SH_EXPORT_WIZARD")) {}

bool CExportWizardPage::OnSetActive() {
  SetWizardButtons(*this, PSWIZB_BACK | PSWIZB_NEXT);
  if (CExportSettingsWizard* wizard = WizardOf(*this)) wizard->ShowHeader(*this);
  return Wex::CPropertyPage::OnSetActive();
}

Qel::CPtr<IExportOptions> GetWizardExportOptions(const Wex::CPropertyPage& page) {
  CExportSettingsWizard* wizard = WizardOf(page);
  if (!wizard) Qel::GenerateInternalError();
  return wizard->GetOptions();
}

void SetWizardButtons(const Wex::CPropertyPage& page, int buttons) {
  if (CExportSettingsWizard* wizard = WizardOf(page)) wizard->SetWizardButtons(buttons);
}

void RegisterExportWizardPages(int exportType, TExportWizardPagesFactory factory) {
  PageFactories()[exportType] = std::move(factory);
}

bool HasExportWizardPages(int exportType) {
  const auto it = PageFactories().find(exportType);
  return it != PageFactories().end() && it->second;
}

}  // namespace ExportSettings

namespace {

void KeepOneOfTwoChecked(Wex::CDialog& dialog, Wex::UINT clicked, Wex::UINT other) {
  if (dialog.IsDlgButtonChecked(clicked) != 1 && dialog.IsDlgButtonChecked(other) != 1) dialog.CheckDlgButton(other, 1);
}

QComboBox* Combo(Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

QString BrowseFolder(Wex::CDialog& owner, const QString& start) {
  QFileDialog dialog(owner.GetSafeHwnd(), Qel::GetMessageText("MSG_SH_EXPORT_WIZARD").Q(), start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  Wex::SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return QDir::cleanPath(dialog.selectedFiles().front());
}

// The folder check of the export panes: not empty, of characters a name may hold; a database export's images
// folder is a whole path (a file export's may be one beside the project).
void ValidateFolder(Wex::CDataExchange& dx, Wex::UINT id, const QString& folder, bool absolute = false) {
  if (folder.isEmpty()) dx.Fail(id, Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_EMPTY"));
  if ((absolute && !QDir::isAbsolutePath(folder)) || !Qel::FileSystem::CheckName(Qel::CUnicodeString(folder)))
    dx.Fail(id, Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_INVALID"));
}

void ChooseRedactedFields(Wex::CDialog& owner, IDocumentTemplate* definition, IExportOptions& options) {
  if (!definition) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = options.GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(owner.GetSafeHwnd(), definition, fields);
  if (dialog.DoModal() == Qel::IDOK) options.SetRedactedFields(fields);
}

Qel::CPtr<IScriptExportOptions> CreateScriptExportOptions() {
  const auto options = Qel::CreateObject<IScriptExportOptions>("Pellomar7Controller.ScriptExportOptions");
  options->SetScriptLanguage(
      Qel::CSetup<Qel::CUnicodeString>("Shell\\Script", "LastScriptLanguage", Qel::CUnicodeString("JScript")).Get());
  return options;
}

// ---- general page

}  // namespace

class CExportSettingsGeneralPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TYPE = 2230, IDC_CRITICAL = 2126, IDC_IMAGES = 1460, IDC_CORRECT = 2214, IDC_ERRONEOUS = 2215 };
  explicit CExportSettingsGeneralPage(CExportSettingsWizard& wizard)
      : CExportWizardPage("IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "MSG_SH_EXPORT_WIZARD_GENERAL_PAGE_TITLE"),
        m_wizard(wizard) {}

  bool OnInitDialog() override {
    QComboBox* combo = Combo(*this, IDC_TYPE);
    std::vector<int> types{ET_DataFile, ET_ImageFile, ET_Database};
    if (m_wizard.GetDefinition()) {
      if (HasExportWizardPages(ET_WebService)) types.push_back(ET_WebService);
      types.push_back(ET_Script);
    }
    for (int type : types) combo->addItem(GetExportTypeCaption(type).Q(), type);
    return CExportWizardPage::OnInitDialog();
  }
  bool OnSetActive() override {
    const bool active = CExportWizardPage::OnSetActive();
    SetWizardButtons(*this, PSWIZB_NEXT);
    return active;
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    IExportOptions& options = *m_wizard.GetOptions();
    if (dx.IsLoading()) {
      QComboBox* combo = Combo(*this, IDC_TYPE);
      combo->setCurrentIndex(combo->findData(m_wizard.GetExportType()));
      CheckDlgButton(IDC_CRITICAL, options.IsCritical() ? 1 : 0);
      if (auto* file = dynamic_cast<IFileExportOptions*>(&options)) CheckDlgButton(IDC_IMAGES, file->ExportsImages());
      if (auto* database = dynamic_cast<IDatabaseExportOptions*>(&options))
        CheckDlgButton(IDC_IMAGES, database->ExportsImages());
      const int allowed = options.GetAllowedDocuments();
      CheckDlgButton(IDC_CORRECT, allowed == 0 || allowed == 2 ? 1 : 0);
      CheckDlgButton(IDC_ERRONEOUS, allowed == 1 || allowed == 2 ? 1 : 0);
      OnTypeChanged();
    } else if (dx.IsSaving()) {
      const int type = Combo(*this, IDC_TYPE)->currentData().toInt();
      m_wizard.SetExportType(type);
      IExportOptions& current = *m_wizard.GetOptions();
      current.SetCritical(IsDlgButtonChecked(IDC_CRITICAL) == 1);
      const bool images = IsDlgButtonChecked(IDC_IMAGES) == 1;
      if (type == ET_DataFile) Qel::CheckedCast<IFileExportOptions>(m_wizard.GetOptions())->SetExportsImages(images);
      if (type == ET_Database) Qel::CheckedCast<IDatabaseExportOptions>(m_wizard.GetOptions())->SetExportsImages(images);
      const bool correct = IsDlgButtonChecked(IDC_CORRECT) == 1, erroneous = IsDlgButtonChecked(IDC_ERRONEOUS) == 1;
      current.SetAllowedDocuments(correct && erroneous ? 2 : correct ? 0 : 1);
      // The image pages follow what was just written.
      m_wizard.SetExportType(type);
    }
  }
  void DoUpdateUI() override {
    const int type = Combo(*this, IDC_TYPE)->currentData().toInt();
    if (Wex::HWND images = GetDlgItem(IDC_IMAGES)) images->setEnabled(type == ET_DataFile || type == ET_Database);
  }
  void OnTypeChanged() {
    const int type = Combo(*this, IDC_TYPE)->currentData().toInt();
    if (type == ET_Script || type == ET_WebService || type == ET_ImageFile) CheckDlgButton(IDC_IMAGES, 1);
    DoUpdateUI();
  }
  void OnCorrect() { KeepOneOfTwoChecked(*this, IDC_CORRECT, IDC_ERRONEOUS); }
  void OnErroneous() { KeepOneOfTwoChecked(*this, IDC_ERRONEOUS, IDC_CORRECT); }

private:
  CExportSettingsWizard& m_wizard;
};

WEX_MESSAGE_MAP(CExportSettingsGeneralPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CExportSettingsGeneralPage::IDC_TYPE,
                                 &CExportSettingsGeneralPage::OnTypeChanged),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsGeneralPage::IDC_CORRECT,
                                 &CExportSettingsGeneralPage::OnCorrect),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsGeneralPage::IDC_ERRONEOUS,
                                 &CExportSettingsGeneralPage::OnErroneous)})

namespace {

// ---- name page

class CExportSettingsSelectNamePage : public CExportWizardPage {
public:
  enum : Wex::UINT { IDC_NAME = 1189 };
  explicit CExportSettingsSelectNamePage(const CExportProfileArray& profiles)
      : CExportWizardPage("IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE", "MSG_SH_EXPORT_WIZARD_SELECT_NAME_PAGE_TITLE"),
        m_profiles(profiles) {}
  bool OnInitDialog() override {
    for (Wex::UINT id : {2247u, 2248u})
      if (Wex::HWND w = GetDlgItem(id)) w->hide();
    return CExportWizardPage::OnInitDialog();
  }
  bool OnSetActive() override {
    const bool active = CExportWizardPage::OnSetActive();
    SetWizardButtons(*this, PSWIZB_BACK | PSWIZB_FINISH);
    return active;
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    const Qel::CPtr<IExportOptions> options = GetWizardExportOptions(*this);
    Qel::CUnicodeString name = options->GetName();
    dx.NotEmptyText(IDC_NAME, name);
    // The name as typed, trimmed, against every profile's (an unnamed one's is the primary profile's name).
    if (dx.IsValidating() && IsExportProfileNameUsed(m_profiles, Qel::CUnicodeString(GetDlgItemText(IDC_NAME).Q().trimmed())))
      dx.Fail(IDC_NAME, Qel::GetMessageText("MSG_SH_EXPORT_PROFILE_NAME_ALREADY_EXIST"));
    if (dx.IsSaving()) options->SetName(Qel::CUnicodeString(name.Q().trimmed()));
  }

private:
  const CExportProfileArray& m_profiles;
};

// ---- data file: destination and format

class CExportDestinationPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_FOLDER = 1500, IDC_BROWSE = 1501, IDC_FILE_NAME = 1502, IDC_EXISTING = 1504 };
  CExportDestinationPage(IFileExportOptions* options, bool images)
      : CExportWizardPage("IDD_SH_EXPORT_DESTINATION", "MSG_SH_FILE_EXPORT_WIZARD_DESTINATION_TITLE"),
        m_options(options),
        m_images(images) {}
  bool OnInitDialog() override {
    QComboBox* existing = Combo(*this, IDC_EXISTING);
    existing->addItem(Qel::GetMessageText("MSG_SH_EXPORT_EXISTING_FILE_ADD_SUFFIX").Q(), int(EFA_AddSuffix));
    existing->addItem(Qel::GetMessageText("MSG_SH_EXPORT_EXISTING_FILE_REWRITE").Q(), int(EFA_Rewrite));
    if (!m_images) existing->addItem(Qel::GetMessageText("MSG_SH_EXPORT_EXISTING_FILE_APPEND").Q(), int(EFA_Append));
    return CExportWizardPage::OnInitDialog();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    // An image-file profile names its files at the file level, as the settings dialog keeps them.
    const Qel::CPtr<IFileNamingOptions> naming = m_options->GetFileNaming();
    if (dx.IsLoading()) {
      SetDlgItemText(IDC_FOLDER, m_options->GetFolder().Q());
      SetDlgItemText(IDC_FILE_NAME, naming->GetTemplate().Q());
      QComboBox* existing = Combo(*this, IDC_EXISTING);
      existing->setCurrentIndex(std::max(0, existing->findData(m_options->GetExistingFileAction())));
    } else if (dx.IsValidating()) {
      ValidateFolder(dx, IDC_FOLDER, GetDlgItemText(IDC_FOLDER).Q().trimmed());
      const auto check = naming;  // the template's own check names what is wrong
      const Qel::CUnicodeString typed = GetDlgItemText(IDC_FILE_NAME);
      const Qel::CPtr<IFileNamingOptions> probe = Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*check));
      probe->SetTemplate(typed);
      if (!typed.IsEmpty() && !probe->IsTemplateValid())
        dx.Fail(IDC_FILE_NAME, Qel::GetMessageText("MSG_EXP_NAME_TEMPLATE_INVALID"));
    } else if (dx.IsSaving()) {
      m_options->SetFolder(Qel::CUnicodeString(GetDlgItemText(IDC_FOLDER).Q().trimmed()));
      naming->SetTemplate(GetDlgItemText(IDC_FILE_NAME));
      m_options->SetExistingFileAction(Combo(*this, IDC_EXISTING)->currentData().toInt());
    }
  }
  void OnBrowse() {
    const QString folder = BrowseFolder(*this, GetDlgItemText(IDC_FOLDER).Q());
    if (!folder.isEmpty()) SetDlgItemText(IDC_FOLDER, folder);
  }

private:
  Qel::CPtr<IFileExportOptions> m_options;
  bool m_images;
};

WEX_MESSAGE_MAP(CExportDestinationPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CExportDestinationPage::IDC_BROWSE, &CExportDestinationPage::OnBrowse)})

class CExportFileFormatPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_FORMAT = 1455, IDC_SETTINGS = 2219 };
  CExportFileFormatPage(IFileExportOptions* options, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_EXPORT_FILE_FORMAT", "MSG_SH_FILE_EXPORT_WIZARD_FORMAT_TITLE"),
        m_options(options),
        m_definition(definition) {}
  bool OnInitDialog() override {
    QComboBox* combo = Combo(*this, IDC_FORMAT);
    for (int format : {DFF_Txt, DFF_Csv, DFF_Dbf, DFF_Xml}) combo->addItem(GetDataFileFormatName(format).Q(), format);
    return CExportWizardPage::OnInitDialog();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    QComboBox* combo = Combo(*this, IDC_FORMAT);
    if (dx.IsLoading()) combo->setCurrentIndex(combo->findData(m_options->GetFileFormat()));
    if (dx.IsSaving()) ApplyFormat();
  }
  void ApplyFormat() {
    const int format = Combo(*this, IDC_FORMAT)->currentData().toInt();
    if (format == m_options->GetFileFormat()) return;
    m_options->SetFileFormat(format);
    ApplyDataFileFormatDefaults(*m_options);
  }
  // Encoding, separator, XML flags and the field mapping, on a copy the page takes back on OK.
  void OnSettings() {
    ApplyFormat();
    const auto copy = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*m_options));
    CExportDataFormatOptions dialog(GetSafeHwnd(), copy.Get(), m_definition);
    if (dialog.DoModal() != Qel::IDOK) return;
    Qel::CopyObject(*m_options, *copy);
    QComboBox* combo = Combo(*this, IDC_FORMAT);
    combo->setCurrentIndex(combo->findData(m_options->GetFileFormat()));
  }

private:
  Qel::CPtr<IFileExportOptions> m_options;
  IDocumentTemplate* m_definition;
};

WEX_MESSAGE_MAP(CExportFileFormatPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CExportFileFormatPage::IDC_SETTINGS, &CExportFileFormatPage::OnSettings)})

// ---- image pages

class CImageExportPageForDataExport : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_IN_EXPORT_FOLDER = 1626,
    IDC_IN_FOLDER = 1615,
    IDC_FOLDER = 1617,
    IDC_BROWSE = 1451,
    IDC_DEFAULT_NAMES = 2345,
    IDC_TEMPLATE_NAMES = 2346,
    IDC_TEMPLATE = 2351,
    IDC_REDACT = 2222,
    IDC_REDACT_FIELDS = 2223,
  };
  CImageExportPageForDataExport(IImageSavingOptions* images, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_DATA_EXPORT_IMAGES_FILE", "MSG_SH_IMAGES_EXPORT_WIZARD_TITLE"),
        m_images(images),
        m_definition(definition) {}
  bool OnInitDialog() override {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER))) edit->setMaxLength(200);
    return CExportWizardPage::OnInitDialog();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    const Qel::CPtr<IExportOptions> options = GetWizardExportOptions(*this);
    if (dx.IsLoading()) {
      const bool own = !m_images->GetFolder().IsEmpty();
      CheckDlgButton(IDC_IN_FOLDER, own ? 1 : 0);
      CheckDlgButton(IDC_IN_EXPORT_FOLDER, own ? 0 : 1);
      SetDlgItemText(IDC_FOLDER, m_images->GetFolder().Q());
      const QString naming = m_images->GetFileNaming()->GetTemplate().Q();
      CheckDlgButton(IDC_TEMPLATE_NAMES, naming.isEmpty() ? 0 : 1);
      CheckDlgButton(IDC_DEFAULT_NAMES, naming.isEmpty() ? 1 : 0);
      SetDlgItemText(IDC_TEMPLATE, naming);
      CheckDlgButton(IDC_REDACT, options->GetRedactedFields().IsEmpty() ? 0 : 1);
    } else if (dx.IsValidating()) {
      if (IsDlgButtonChecked(IDC_IN_FOLDER) == 1) ValidateFolder(dx, IDC_FOLDER, GetDlgItemText(IDC_FOLDER).Q().trimmed());
    } else if (dx.IsSaving()) {
      m_images->SetFolder(IsDlgButtonChecked(IDC_IN_FOLDER) == 1 ? Qel::CUnicodeString(GetDlgItemText(IDC_FOLDER).Q().trimmed())
                                                                 : Qel::CUnicodeString());
      m_images->GetFileNaming()->SetTemplate(IsDlgButtonChecked(IDC_TEMPLATE_NAMES) == 1 ? GetDlgItemText(IDC_TEMPLATE)
                                                                                         : Qel::CUnicodeString());
      if (IsDlgButtonChecked(IDC_REDACT) != 1) options->SetRedactedFields({});
    }
  }
  void DoUpdateUI() override {
    const bool folder = IsDlgButtonChecked(IDC_IN_FOLDER) == 1;
    for (Wex::UINT id : {IDC_FOLDER, IDC_BROWSE})
      if (Wex::HWND w = GetDlgItem(id)) w->setEnabled(folder);
    if (Wex::HWND w = GetDlgItem(IDC_TEMPLATE)) w->setEnabled(IsDlgButtonChecked(IDC_TEMPLATE_NAMES) == 1);
    if (Wex::HWND w = GetDlgItem(IDC_REDACT)) w->setEnabled(m_definition != nullptr);
    if (Wex::HWND w = GetDlgItem(IDC_REDACT_FIELDS)) w->setEnabled(m_definition && IsDlgButtonChecked(IDC_REDACT) == 1);
  }
  void OnBrowse() {
    const QString folder = BrowseFolder(*this, GetDlgItemText(IDC_FOLDER).Q());
    if (!folder.isEmpty()) SetDlgItemText(IDC_FOLDER, folder);
  }
  void OnRedactFields() { ChooseRedactedFields(*this, m_definition, *GetWizardExportOptions(*this)); }

private:
  IImageSavingOptions* m_images;
  IDocumentTemplate* m_definition;
};

WEX_MESSAGE_MAP(CImageExportPageForDataExport, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CImageExportPageForDataExport::IDC_BROWSE,
                                 &CImageExportPageForDataExport::OnBrowse),
                 Wex::MapControl(Wex::BN_CLICKED, CImageExportPageForDataExport::IDC_REDACT_FIELDS,
                                 &CImageExportPageForDataExport::OnRedactFields)})

class CImageExportPageForImageExport : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_FOLDER = 1617, IDC_BROWSE = 1451, IDC_TEMPLATE = 2351, IDC_REDACT = 2222, IDC_REDACT_FIELDS = 2223 };
  CImageExportPageForImageExport(IFileExportOptions* options, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_IMAGES_EXPORT_IMAGES_FILE", "MSG_SH_IMAGES_EXPORT_WIZARD_TITLE"),
        m_options(options),
        m_definition(definition) {
    if (!options) Qel::GenerateInternalError();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    if (dx.IsLoading()) {
      SetDlgItemText(IDC_FOLDER, m_options->GetFolder().Q());
      SetDlgItemText(IDC_TEMPLATE, m_options->GetFileNaming()->GetTemplate().Q());
      CheckDlgButton(IDC_REDACT, m_options->GetRedactedFields().IsEmpty() ? 0 : 1);
    } else if (dx.IsValidating()) {
      ValidateFolder(dx, IDC_FOLDER, GetDlgItemText(IDC_FOLDER).Q().trimmed());
    } else if (dx.IsSaving()) {
      m_options->SetFolder(Qel::CUnicodeString(GetDlgItemText(IDC_FOLDER).Q().trimmed()));
      m_options->GetFileNaming()->SetTemplate(GetDlgItemText(IDC_TEMPLATE));
      if (IsDlgButtonChecked(IDC_REDACT) != 1) m_options->SetRedactedFields({});
    }
  }
  void DoUpdateUI() override {
    if (Wex::HWND w = GetDlgItem(IDC_REDACT)) w->setEnabled(m_definition != nullptr);
    if (Wex::HWND w = GetDlgItem(IDC_REDACT_FIELDS)) w->setEnabled(m_definition && IsDlgButtonChecked(IDC_REDACT) == 1);
  }
  void OnBrowse() {
    const QString folder = BrowseFolder(*this, GetDlgItemText(IDC_FOLDER).Q());
    if (!folder.isEmpty()) SetDlgItemText(IDC_FOLDER, folder);
  }
  void OnRedactFields() { ChooseRedactedFields(*this, m_definition, *m_options); }

private:
  IFileExportOptions* m_options;
  IDocumentTemplate* m_definition;
};

WEX_MESSAGE_MAP(CImageExportPageForImageExport, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CImageExportPageForImageExport::IDC_BROWSE,
                                 &CImageExportPageForImageExport::OnBrowse),
                 Wex::MapControl(Wex::BN_CLICKED, CImageExportPageForImageExport::IDC_REDACT_FIELDS,
                                 &CImageExportPageForImageExport::OnRedactFields)})

class CImageFormatExportPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_FORMAT = 1618, IDC_OPTIONS = 2218 };
  CImageFormatExportPage(IImageSavingOptions* images, bool multiPageOnly)
      : CExportWizardPage("IDD_SH_EXPORT_IMAGES_FILE_FORMAT", "MSG_SH_IMAGES_EXPORT_WIZARD_FORMAT_TITLE"),
        m_images(images),
        m_multiPageOnly(multiPageOnly) {}
  bool OnSetActive() override {
    // The rows follow the images' place: stored in a database, only formats of several pages.
    QComboBox* combo = Combo(*this, IDC_FORMAT);
    const bool multi = m_multiPageOnly || m_images->GetPageGrouping() == EPG_Database;
    combo->clear();
    for (int row = 0; row < IFR_Count; ++row)
      if (!multi || GetImageFormatRow(row).multiPage)
        combo->addItem(Qel::GetMessageText(GetImageFormatRow(row).caption).Q(), row);
    const int stored = combo->findData(FindImageFormatRow(m_images->GetFormat(), m_images->IsPdfA()));
    combo->setCurrentIndex(std::max(0, stored));
    if (stored < 0) ApplyRow();
    return CExportWizardPage::OnSetActive();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    if (dx.IsSaving()) ApplyRow();
  }
  void ApplyRow() {
    QComboBox* combo = Combo(*this, IDC_FORMAT);
    if (combo->currentIndex() < 0) return;
    const CImageFormatRow& row = GetImageFormatRow(combo->currentData().toInt());
    if (m_images->GetFormat() != row.format || m_images->IsPdfA() != (combo->currentData().toInt() == IFR_PdfA)) {
      m_images->SetFormat(row.format);
      m_images->SetCompression(row.compression);
    }
    if (row.format == EIF_Pdf) m_images->SetPdfA(combo->currentData().toInt() == IFR_PdfA);
  }
  void OnFormatChanged() { ApplyRow(); }
  // Quality, colour, resolution and a searchable PDF's text, in the image format dialog over the same options.
  void OnOptions() {
    ApplyRow();
    CExportImageFormatOptionsDialog dialog(GetSafeHwnd(), m_images, 0,
                                           m_multiPageOnly || m_images->GetPageGrouping() == EPG_Database);
    if (dialog.DoModal() != Qel::IDOK) return;
    QComboBox* combo = Combo(*this, IDC_FORMAT);
    combo->setCurrentIndex(combo->findData(FindImageFormatRow(m_images->GetFormat(), m_images->IsPdfA())));
  }

private:
  IImageSavingOptions* m_images;
  bool m_multiPageOnly;
};

WEX_MESSAGE_MAP(CImageFormatExportPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CImageFormatExportPage::IDC_FORMAT,
                                 &CImageFormatExportPage::OnFormatChanged),
                 Wex::MapControl(Wex::BN_CLICKED, CImageFormatExportPage::IDC_OPTIONS, &CImageFormatExportPage::OnOptions)})

// ---- database pages

class CExportDBConnectionPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CExportDBConnectionPage(IDatabaseExportOptions* options, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_EXPORT_DB_CONNECTION", "MSG_SH_DB_EXPORT_WIZARD_CONNECTION_PAGE_TITLE"),
        m_part(*this, options, definition) {}
  bool OnInitDialog() override {
    m_part.Init();
    return CExportWizardPage::OnInitDialog();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override { m_part.Exchange(dx); }
  void DoUpdateUI() override { m_part.UpdateUI(); }
  CDatabaseConnectionPart& Part() { return m_part; }

private:
  void OnBuild() { m_part.OnBuild(); }
  void OnRefresh() { m_part.OnRefresh(); }
  void OnTest() { m_part.OnTest(); }
  void OnMapping() { m_part.OnMapping(); }
  void OnPrepare() { m_part.OnPrepare(); }
  CDatabaseConnectionPart m_part;
};

WEX_MESSAGE_MAP(CExportDBConnectionPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_BUILD, &CExportDBConnectionPage::OnBuild),
                 Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_REFRESH, &CExportDBConnectionPage::OnRefresh),
                 Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_TEST, &CExportDBConnectionPage::OnTest),
                 Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_MAPPING, &CExportDBConnectionPage::OnMapping),
                 Wex::MapControl(Wex::BN_CLICKED, CDatabaseConnectionPart::IDC_PREPARE, &CExportDBConnectionPage::OnPrepare)})

class CImageDatabaseExportPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_TO_FOLDER = 1615,
    IDC_TO_DATABASE = 1626,
    IDC_FOLDER = 1617,
    IDC_BROWSE = 1451,
    IDC_GROUPING = 1464,
    IDC_REDACT = 2222,
    IDC_REDACT_FIELDS = 2223,
  };
  CImageDatabaseExportPage(IImageSavingOptions* images, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_DATABASE_EXPORT_IMAGES_FILE", "MSG_SH_IMAGES_EXPORT_WIZARD_TITLE"),
        m_images(images),
        m_definition(definition) {}
  bool WizardExportsImages() const {
    return Qel::CheckedCast<IDatabaseExportOptions>(GetWizardExportOptions(*this))->ExportsImages();
  }
  bool OnInitDialog() override {
    if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER))) edit->setMaxLength(200);
    return CExportWizardPage::OnInitDialog();
  }
  bool OnSetActive() override {
    const bool images = WizardExportsImages();
    for (Wex::UINT id : {IDC_GROUPING, IDC_REDACT, IDC_REDACT_FIELDS})
      if (Wex::HWND w = GetDlgItem(id)) w->setVisible(images);
    return CExportWizardPage::OnSetActive();
  }
  void DoDataExchange(Wex::CDataExchange& dx) override {
    const Qel::CPtr<IExportOptions> options = GetWizardExportOptions(*this);
    if (dx.IsLoading()) {
      const bool toFolder = m_images->GetPageGrouping() != EPG_Database;
      CheckDlgButton(IDC_TO_FOLDER, toFolder ? 1 : 0);
      CheckDlgButton(IDC_TO_DATABASE, toFolder ? 0 : 1);
      SetDlgItemText(IDC_FOLDER, toFolder ? m_images->GetFolder().Q()
                                          : Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME").Q());
      if (WizardExportsImages()) {
        CheckDlgButton(IDC_GROUPING, m_images->GetFileGrouping() ? 1 : 0);
        CheckDlgButton(IDC_REDACT, options->GetRedactedFields().IsEmpty() ? 0 : 1);
      }
    } else if (dx.IsValidating()) {
      // The folder is checked as the pane checks it, so that no profile leaves the wizard with one it refuses.
      if (WizardExportsImages() && IsDlgButtonChecked(IDC_TO_FOLDER) == 1)
        ValidateFolder(dx, IDC_FOLDER, GetDlgItemText(IDC_FOLDER).Q(), true);
    } else if (dx.IsSaving()) {
      const bool toFolder = IsDlgButtonChecked(IDC_TO_FOLDER) == 1;
      m_images->SetFolder(toFolder ? GetDlgItemText(IDC_FOLDER) : Qel::CUnicodeString());
      if (WizardExportsImages()) {
        m_images->SetFileGrouping(IsDlgButtonChecked(IDC_GROUPING) == 1);
        if (IsDlgButtonChecked(IDC_REDACT) != 1) options->SetRedactedFields({});
      }
      m_images->SetPageGrouping(!toFolder                                      ? EPG_Database
                                : IsMultiPageImageFormat(m_images->GetFormat()) ? EPG_FilePerDocument
                                                                                : EPG_FilePerPage);
    }
  }
  void DoUpdateUI() override {
    const bool toFolder = IsDlgButtonChecked(IDC_TO_FOLDER) == 1;
    for (Wex::UINT id : {IDC_FOLDER, IDC_BROWSE})
      if (Wex::HWND w = GetDlgItem(id)) w->setEnabled(toFolder);
    if (Wex::HWND w = GetDlgItem(IDC_GROUPING)) w->setEnabled(toFolder);
    if (Wex::HWND w = GetDlgItem(IDC_REDACT)) w->setEnabled(m_definition != nullptr);
    if (Wex::HWND w = GetDlgItem(IDC_REDACT_FIELDS)) w->setEnabled(m_definition && IsDlgButtonChecked(IDC_REDACT) == 1);
  }
  void OnBrowse() {
    const QString folder = BrowseFolder(*this, GetDlgItemText(IDC_FOLDER).Q());
    if (!folder.isEmpty()) SetDlgItemText(IDC_FOLDER, folder);
  }
  void OnRedactFields() { ChooseRedactedFields(*this, m_definition, *GetWizardExportOptions(*this)); }

private:
  IImageSavingOptions* m_images;
  IDocumentTemplate* m_definition;
};

WEX_MESSAGE_MAP(CImageDatabaseExportPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CImageDatabaseExportPage::IDC_BROWSE, &CImageDatabaseExportPage::OnBrowse),
                 Wex::MapControl(Wex::BN_CLICKED, CImageDatabaseExportPage::IDC_REDACT_FIELDS,
                                 &CImageDatabaseExportPage::OnRedactFields)})

// ---- script page

class CExportScriptPage : public CExportWizardPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CExportScriptPage(IScriptExportOptions* options, IScriptUnit* unit, IDocumentTemplate* definition)
      : CExportWizardPage("IDD_SH_EXPORT_SCRIPT", "MSG_SH_SCRIPT_EXPORT_WIZARD_PAGE_TITLE"),
        m_part(*this, options, unit, definition) {}
  void DoDataExchange(Wex::CDataExchange& dx) override { m_part.Exchange(dx); }
  CScriptExportPart& Part() { return m_part; }

private:
  void OnLanguage() { m_part.OnLanguageChanged(); }
  void OnEdit() { m_part.OnEdit(); }
  CScriptExportPart m_part;
};

WEX_MESSAGE_MAP(CExportScriptPage, Wex::CPropertyPage,
                {Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_JSCRIPT, &CExportScriptPage::OnLanguage),
                 Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_VBSCRIPT, &CExportScriptPage::OnLanguage),
                 Wex::MapControl(Wex::BN_CLICKED, CScriptExportPart::IDC_EDIT, &CExportScriptPage::OnEdit)})

}  // namespace

// ---- the wizard

CExportSettingsWizard::CExportSettingsWizard(const CExportProfileArray& profiles, IDocumentTemplate* definition,
                                             IScriptUnit* scriptUnit, IExportOptions* copyFrom)
    : Wex::CPropertySheet(Qel::GetMessageText("MSG_SH_EXPORT_WIZARD"), true),
      m_profiles(profiles),
      m_definition(definition),
      m_scriptUnit(scriptUnit) {
  m_general = std::make_unique<CExportSettingsGeneralPage>(*this);
  AddPage(m_general.get());
  int type = copyFrom ? GetExportTypeIndex(*copyFrom) : ET_DataFile;
  // A copy of a kind whose pages this station lacks, or of a script without its definition, starts afresh.
  const bool copyable = copyFrom && (type != ET_WebService || HasExportWizardPages(type)) &&
                        (type != ET_Script || definition);
  if (copyable) {
    m_options = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*copyFrom));
    // The copy starts without the file layout the original's settings dialog kept.
    m_options->GetProperties()->SetProperty("ExportTargetProperty", nullptr);
    m_options->SetName(MakeUniqueExportProfileName(type, m_profiles));
    m_type = type;
  } else {
    type = ET_DataFile;
  }
  SetExportType(type);
}

CExportSettingsWizard::~CExportSettingsWizard() {
  while (GetPageCount() > 0) RemovePage(GetPageCount() - 1);
}

void CExportSettingsWizard::SetExportType(int type) {
  if (type < ET_DataFile || type > ET_ImageFile) Qel::GenerateInternalError();
  const bool changed = !m_options || type != m_type;
  // Every page after the general page leaves the sheet; those that stay come back in order below.
  while (GetPageCount() > 1) RemovePage(GetPageCount() - 1);
  if (changed) {
    m_typePages.clear();
    m_imagesPage.reset();
    m_formatPage.reset();
    m_namePage.reset();
    m_options = type == ET_Script ? Qel::CPtr<IExportOptions>(CreateScriptExportOptions().Get())
                                  : CreateDefaultExportOptionsOfType(type);
    m_options->SetName(MakeUniqueExportProfileName(type, m_profiles));
    m_options->SetCritical(true);
    m_options->SetEnabled(true);
  }
  m_type = type;
  IDocumentTemplate* definition = m_definition.Get();
  if (m_typePages.empty()) {
    switch (type) {
    case ET_DataFile: {
      const auto file = Qel::CheckedCast<IFileExportOptions>(m_options);
      m_typePages.push_back(std::make_unique<CExportDestinationPage>(file.Get(), false));
      m_typePages.push_back(std::make_unique<CExportFileFormatPage>(file.Get(), definition));
      break;
    }
    case ET_Database: {
      const auto database = Qel::CheckedCast<IDatabaseExportOptions>(m_options);
      m_typePages.push_back(std::make_unique<CExportDBConnectionPage>(database.Get(), definition));
      m_typePages.push_back(std::make_unique<CImageDatabaseExportPage>(database->GetImageOptions().Get(), definition));
      break;
    }
    case ET_Script:
      m_typePages.push_back(std::make_unique<CExportScriptPage>(
          Qel::CheckedCast<IScriptExportOptions>(m_options).Get(), m_scriptUnit.Get(), definition));
      break;
    case ET_WebService: {
      const auto it = PageFactories().find(type);
      if (it == PageFactories().end() || !it->second) Qel::GenerateInternalError();
      for (auto& page : it->second(*m_options, definition)) m_typePages.push_back(std::move(page));
      break;
    }
    case ET_ImageFile:
      m_typePages.push_back(std::make_unique<CImageExportPageForImageExport>(
          Qel::CheckedCast<IFileExportOptions>(m_options).Get(), definition));
      break;
    }
  }
  // The image pages while the options export images.
  Qel::CPtr<IImageSavingOptions> images;
  bool dataImages = false;
  if (auto* file = dynamic_cast<IFileExportOptions*>(m_options.Get())) {
    if (type == ET_ImageFile || file->ExportsImages()) images = file->GetImageOptions();
    dataImages = type == ET_DataFile && file->ExportsImages();
  } else if (auto* database = dynamic_cast<IDatabaseExportOptions*>(m_options.Get())) {
    if (database->ExportsImages()) images = database->GetImageOptions();
  } else if (auto* web = dynamic_cast<ISharePointExportOptions*>(m_options.Get())) {
    images = web->GetImageOptions();
  }
  if (!dataImages) m_imagesPage.reset();
  else if (!m_imagesPage) m_imagesPage = std::make_unique<CImageExportPageForDataExport>(images.Get(), definition);
  if (!images) m_formatPage.reset();
  else if (!m_formatPage) m_formatPage = std::make_unique<CImageFormatExportPage>(images.Get(), type == ET_WebService);
  if (!m_namePage) m_namePage = std::make_unique<CExportSettingsSelectNamePage>(m_profiles);
  AddTypePages();
}

void CExportSettingsWizard::AddTypePages() {
  for (const auto& page : m_typePages) AddPage(page.get());
  if (m_imagesPage) AddPage(m_imagesPage.get());
  if (m_formatPage) AddPage(m_formatPage.get());
  AddPage(m_namePage.get());
}

QStringList CExportSettingsWizard::GetPageTemplates() const {
  QStringList templates;
  for (int i = 0; i < GetPageCount(); ++i)
    if (auto* page = dynamic_cast<CExportWizardPage*>(GetPage(i))) templates << page->GetTemplateKey().Q();
  return templates;
}

QWidget* CExportSettingsWizard::CreateDialogWidget(QWidget* parent) {
  QWidget* dialog = Wex::CPropertySheet::CreateDialogWidget(parent);
  auto* main = qobject_cast<QVBoxLayout*>(dialog->layout());
  if (!main) Qel::GenerateInternalError();
  m_header = new QLabel(dialog);
  QFont bold = m_header->font();
  bold.setBold(true);
  m_header->setFont(bold);
  main->insertWidget(0, m_header);
  QHBoxLayout* row = nullptr;
  for (int i = 0; i < main->count(); ++i)
    if (auto* layout = qobject_cast<QHBoxLayout*>(main->itemAt(i)->layout())) row = layout;
  if (!row) Qel::GenerateInternalError();
  // The sheet's OK gives way to the wizard's own buttons, before Cancel.
  QPushButton* cancel = nullptr;
  for (auto* button : dialog->findChildren<QPushButton*>()) {
    const int id = button->property("ctrlId").toInt();
    if (id == Qel::IDOK) {
      button->hide();
      button->setDefault(false);
    }
    if (id == Qel::IDCANCEL) cancel = button;
  }
  const int at = cancel ? row->indexOf(cancel) : row->count();
  const auto add = [&](Wex::UINT id, const char* key, int position, void (CExportSettingsWizard::*handler)()) {
    auto* button = new QPushButton(Qel::GetMessageText(key).Q(), dialog);
    button->setProperty("ctrlId", id);
    row->insertWidget(position, button);
    QObject::connect(button, &QPushButton::clicked, dialog, [this, handler] { (this->*handler)(); });
    return button;
  };
  m_back = add(ID_WIZBACK, "MSG_SH_WIZARD_BACK", at, &CExportSettingsWizard::OnBack);
  m_next = add(ID_WIZNEXT, "MSG_SH_WIZARD_NEXT", at + 1, &CExportSettingsWizard::OnNext);
  m_finish = add(ID_WIZFINISH, "MSG_SH_WIZARD_FINISH", at + 2, &CExportSettingsWizard::OnFinish);
  m_next->setDefault(true);
  return dialog;
}

bool CExportSettingsWizard::OnInitDialog() {
  const bool result = Wex::CPropertySheet::OnInitDialog();
  SetWizardButtons(m_buttons);
  return result;
}

void CExportSettingsWizard::ShowHeader(const CExportWizardPage& page) {
  if (m_header) m_header->setText(page.GetHeaderTitle().Q());
}

QString CExportSettingsWizard::GetHeaderText() const { return m_header ? m_header->text() : QString(); }

void CExportSettingsWizard::SetWizardButtons(int buttons) {
  m_buttons = buttons;
  if (m_back) m_back->setEnabled(buttons & PSWIZB_BACK);
  if (m_next) {
    // Finish takes Next's place on the last page.
    m_next->setVisible(!(buttons & PSWIZB_FINISH));
    m_next->setEnabled(buttons & PSWIZB_NEXT);
    m_next->setDefault(!(buttons & PSWIZB_FINISH));
  }
  if (m_finish) {
    m_finish->setVisible(buttons & PSWIZB_FINISH);
    m_finish->setDefault(buttons & PSWIZB_FINISH);
  }
}

void CExportSettingsWizard::PressWizardButton(Wex::UINT id) {
  switch (id) {
  case ID_WIZBACK:
    if (m_buttons & PSWIZB_BACK) OnBack();
    return;
  case ID_WIZNEXT:
    if (m_buttons & PSWIZB_NEXT) OnNext();
    return;
  case ID_WIZFINISH:
    if (m_buttons & PSWIZB_FINISH) OnFinish();
    return;
  default:
    Qel::GenerateInternalError();
  }
}

void CExportSettingsWizard::OnBack() {
  if (GetActiveIndex() > 0) SetActivePage(GetActiveIndex() - 1);
}

void CExportSettingsWizard::OnNext() {
  // Leaving the general page rebuilds the pages after it; it stays first, so the next page is the one after it.
  if (GetActiveIndex() >= 0 && GetActiveIndex() + 1 < GetPageCount()) SetActivePage(GetActiveIndex() + 1);
}

void CExportSettingsWizard::OnFinish() {
  Wex::CPropertyPage* current = GetActivePage();
  if (!current || !current->OnKillActive()) return;
  if (m_type == ET_Script)
    if (const auto script = Qel::QueryInterface<IScriptExportOptions>(m_options))
      Qel::CSetup<Qel::CUnicodeString>("Shell\\Script", "LastScriptLanguage", Qel::CUnicodeString("JScript"))
          .Set(script->GetScriptLanguage());
  CloseDialog(WizardFinish);
}

void CExportSettingsWizard::OnOK() {
  if (m_buttons & PSWIZB_FINISH)
    OnFinish();
  else if (m_buttons & PSWIZB_NEXT)
    OnNext();
}
