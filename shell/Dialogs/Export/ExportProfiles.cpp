#include "Dialogs/Export/ExportProfiles.h"

#include "Dialogs/Export/DataFormatOptions.h"

#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Export/WebServiceOptions.h"
#include "ExportTarget.h"
#include "ExportOptions.h"
#include "FileNameTemplate.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QVBoxLayout>

using namespace FormsController;

namespace ExportSettings {

Qel::CUnicodeString GetExportDestinationTypeName(int type) {
  static const char* const keys[] = {"MSG_SH_EXPORT_DESTINATION_TYPE_FILE", "MSG_SH_EXPORT_DESTINATION_TYPE_DATABASE",
                                     "MSG_SH_EXPORT_DESTINATION_TYPE_SCRIPT",
                                     "MSG_SH_EXPORT_DESTINATION_TYPE_SHAREPOINT",
                                     "MSG_SH_EXPORT_DESTINATION_TYPE_IMAGE_FILE"};
  if (type < 0 || type >= int(std::size(keys))) Qel::GenerateInternalError();
  return Qel::GetMessageText(keys[type]);
}

Qel::CUnicodeString GetExportTypeCaption(int type) {
  switch (type) {
  case ET_DataFile:
    return Qel::GetMessageText("MSG_SH_EXPORT_TYPE_CAPTION_FILE");
  case ET_ImageFile:
    return Qel::GetMessageText("MSG_SH_EXPORT_TYPE_CAPTION_IMAGE_FILE");
  default:
    // Only the file types are offered; the others are named by their list word.
    return GetExportDestinationTypeName(type);
  }
}

Qel::CUnicodeString GetExportProfileDisplayName(const IExportOptions& options) {
  const Qel::CUnicodeString name = options.GetName();
  return name.IsEmpty() ? Qel::GetMessageText("MSG_SH_PRIMARY_EXPORT_PROFILE_NAME") : name;
}

bool IsCountedCritical(const IExportOptions& options) {
  return options.IsCritical() && options.IsEnabled() && options.GetDocumentFilter() != 1;
}

bool HasCriticalExportProfile(const CExportProfileArray& profiles) {
  return std::any_of(profiles.begin(), profiles.end(), [](const auto& p) { return IsCountedCritical(*p); });
}

int FindExportProfileByName(const CExportProfileArray& profiles, const Qel::CUnicodeString& name) {
  for (size_t i = 0; i < profiles.size(); ++i)
    if (GetExportProfileDisplayName(*profiles[i]).Q() == name.Q()) return int(i);
  return -1;
}

bool IsExportProfileNameUsed(const CExportProfileArray& profiles, const Qel::CUnicodeString& name) {
  return FindExportProfileByName(profiles, name) >= 0;
}

Qel::CUnicodeString MakeUniqueExportProfileName(int type, const CExportProfileArray& profiles) {
  const QString caption = GetExportTypeCaption(type).Q();
  QString name = caption;
  for (int counter = 2; IsExportProfileNameUsed(profiles, name); ++counter)
    name = caption + QLatin1Char(' ') + QString::number(counter);
  return name;
}

Qel::CUnicodeString RenamedExportProfileName(const CExportProfileArray& profiles, int index,
                                             const Qel::CUnicodeString& typed) {
  if (index < 0 || index >= int(profiles.size())) Qel::GenerateInternalError();
  const QString trimmed = typed.Q().trimmed();
  if (trimmed.isEmpty()) return {};
  auto usedByAnother = [&](const QString& name) {
    for (size_t i = 0; i < profiles.size(); ++i)
      if (int(i) != index && GetExportProfileDisplayName(*profiles[i]).Q() == name) return true;
    return false;
  };
  QString candidate = trimmed;
  for (int counter = 2; usedByAnother(candidate); ++counter)
    candidate = typed.Q() + QLatin1Char(' ') + QString::number(counter);
  return candidate;
}

}  // namespace ExportSettings

using namespace ExportSettings;

namespace {

QComboBox* ExportCombo(Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

void FillExportCombo(Wex::CDialog& dialog, Wex::UINT id, const std::vector<std::pair<QString, int>>& items) {
  QComboBox* combo = ExportCombo(dialog, id);
  combo->clear();
  for (const auto& [text, value] : items) combo->addItem(text, value);
}

// A combo box's item data through the exchange; a value the list does not hold selects nothing and, saving,
// keeps the value.
void ExchangeComboData(Wex::CDataExchange& dx, Wex::UINT id, int& value) {
  QComboBox* combo = ExportCombo(*dx.GetDialog(), id);
  if (dx.IsLoading()) {
    combo->setCurrentIndex(combo->findData(value));
  } else if (dx.IsSaving() && combo->currentIndex() >= 0) {
    value = combo->currentData().toInt();
  }
}

// Which documents a profile exports, as two check boxes of which one at least stays checked.
void ExchangeDocuments(Wex::CDataExchange& dx, Wex::UINT correctId, Wex::UINT erroneousId, IExportOptions& options) {
  const int allowed = options.GetDocumentFilter();
  bool correct = allowed == 0 || allowed == 2, erroneous = allowed == 1 || allowed == 2;
  dx.Check(correctId, correct);
  dx.Check(erroneousId, erroneous);
  if (dx.IsSaving()) options.SetAllowedDocuments(correct && erroneous ? 2 : correct ? 0 : 1);
}

void KeepOneChecked(Wex::CDialog& dialog, Wex::UINT clicked, Wex::UINT other) {
  if (!dialog.IsDlgButtonChecked(clicked) && !dialog.IsDlgButtonChecked(other)) dialog.CheckDlgButton(other, 1);
}

// The rows of the image format table; PDF and PDF/A are two rows of one format code.
std::vector<std::pair<QString, int>> ImageFormatItems() {
  std::vector<std::pair<QString, int>> items;
  for (int row = 0; row < IFR_Count; ++row) items.push_back({Qel::GetMessageText(GetImageFormatRow(row).caption).Q(), row});
  return items;
}

}  // namespace

// ---- CExportSettingsDialog

WEX_MESSAGE_MAP(CExportSettingsDialog, CContainerDialog,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CExportSettingsDialog::IDC_LAYOUT,
                                 &CExportSettingsDialog::OnLayoutChanged),
                 Wex::MapControl(Wex::CBN_SELCHANGE, CExportSettingsDialog::IDC_DATA_FORMAT,
                                 &CExportSettingsDialog::RefreshFormatInformation),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsDialog::IDC_CORRECT_DOCUMENTS,
                                 &CExportSettingsDialog::OnDocumentsClicked),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsDialog::IDC_ERRONEOUS_DOCUMENTS,
                                 &CExportSettingsDialog::OnDocumentsClicked),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsDialog::IDC_IMAGE_OPTIONS,
                                 &CExportSettingsDialog::OnImageOptions),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsDialog::IDC_REDACTION,
                                 &CExportSettingsDialog::OnRedaction),
                 Wex::MapControl(Wex::BN_CLICKED, CExportSettingsDialog::IDC_FORMAT_SETTINGS,
                                 &CExportSettingsDialog::OnFormatSettings)})

CExportSettingsDialog::CExportSettingsDialog(Wex::HWND parent, IExportOptions* options, IScriptUnit* scriptUnit,
                                             IDocumentTemplate* definition, int mode)
    : CContainerDialog("IDD_SH_EXPORT_SETTINGS_DIALOG"), m_parent(parent), m_definition(definition), m_mode(mode) {
  if (mode != 0) Qel::GenerateInternalError();
  m_options = options ? Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*options))
                      : Qel::CPtr<IExportOptions>(CreateDefaultExportOptions(ET_DataFile).Get());
  // Script profiles are not edited here: the unit goes back as it came.
  m_scriptUnit = scriptUnit;
  m_type = GetExportTypeIndex(*m_options);
  // Only file profiles have settings this dialog edits.
  m_file = Qel::CPtr<IFileExportOptions>(dynamic_cast<IFileExportOptions*>(m_options.Get()));
  if (!m_file) Qel::GenerateInternalError();
  // A copy of the layout that wrote the settings: the options keep theirs until OK.
  m_target = GetOrDeriveExportTarget(*m_file);
}

CExportSettingsDialog::~CExportSettingsDialog() = default;

bool CExportSettingsDialog::OnInitDialog() {
  SetWindowText(Qel::CMessage("MSG_SH_EXPORT_SETTINGS_CAPTION", GetExportProfileDisplayName(*m_options),
                              GetExportDestinationTypeName(m_type)));
  FillExportCombo(*this, IDC_DATA_FORMAT, {{"TXT", DFF_Txt}, {"CSV", DFF_Csv}, {"DBF", DFF_Dbf}, {"XML", DFF_Xml}});
  FillExportCombo(*this, IDC_LAYOUT,
                  {{Qel::GetMessageText("MSG_SH_EXPORT_TO_ONE_FILE").Q(), ETK_OneFile},
                   {Qel::GetMessageText("MSG_SH_EXPORT_TO_SEPRATE_FILES").Q(), ETK_SeparateFiles},
                   {Qel::GetMessageText("MSG_SH_RECREATE_HOTFOLDER_STRUCTURE").Q(), ETK_HotFolder},
                   {Qel::GetMessageText("MSG_SH_EXPORT_USING_TEMPLATE_FILE_NAME").Q(), ETK_Template}});
  {
    QComboBox* layouts = ExportCombo(*this, IDC_LAYOUT);
    const QFontMetrics metrics(layouts->font());
    int widest = 0;
    for (int i = 0; i < layouts->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(layouts->itemText(i)));
    layouts->view()->setMinimumWidth(widest + 7);
    const QSignalBlocker quiet(layouts);
    layouts->setCurrentIndex(layouts->findData(m_target->Kind));
  }
  FillExportCombo(*this, IDC_IMAGE_FORMAT, ImageFormatItems());
  ShowRedaction();
  const bool loaded = CContainerDialog::OnInitDialog();
  // After the format list is loaded, so that the layout is told the format chosen.
  SetLayout(m_target->Kind, false);
  return loaded;
}

ExportSettings::CFileLayoutDialog* CExportSettingsDialog::GetLayoutDialog() const {
  return HasNestedDialog(IDC_LAYOUT_PLACEHOLDER)
             ? dynamic_cast<ExportSettings::CFileLayoutDialog*>(GetNestedDialog(IDC_LAYOUT_PLACEHOLDER))
             : nullptr;
}

bool CExportSettingsDialog::SetLayout(int kind, bool useDefaults) {
  if (!useDefaults)
    if (ExportSettings::CFileLayoutDialog* present = GetLayoutDialog())
      if (!present->ValidateData() || !present->SaveData()) return false;
  std::unique_ptr<ExportSettings::CFileLayoutDialog> created;
  switch (kind) {
  case ETK_OneFile:
    created = std::make_unique<CDataExportToOneFileDialog>(m_file.Get(), useDefaults, m_mode);
    break;
  case ETK_SeparateFiles:
    created = std::make_unique<CDataExportAsSeparateFilesDialog>(m_file.Get(), useDefaults, m_mode);
    break;
  case ETK_HotFolder:
    created = std::make_unique<CDataExportRecreateHotFolderDialog>(m_file.Get(), useDefaults, m_mode);
    break;
  case ETK_Template:
    created = std::make_unique<CDataExportUsingTemplateDialog>(m_file.Get(), m_target.Get(), useDefaults, m_mode,
                                                               m_definition.Get());
    break;
  default:
    Qel::GenerateInternalError();
  }
  Wex::HWND placeholder = GetDlgItem(IDC_LAYOUT_PLACEHOLDER);
  if (!placeholder) Qel::GenerateInternalError();
  created->CreateChild(placeholder);
  QWidget* widget = created->GetSafeHwnd();
  SetNestedDialog(std::move(created), IDC_LAYOUT_PLACEHOLDER);
  // The layout's dialog fills the placeholder and follows its size.
  if (!placeholder->layout()) {
    auto* box = new QVBoxLayout(placeholder);
    box->setContentsMargins(0, 0, 0, 0);
  }
  placeholder->layout()->addWidget(widget);
  widget->show();
  m_target->Kind = kind;
  RefreshFormatInformation();
  return true;
}

void CExportSettingsDialog::RefreshFormatInformation() {
  QComboBox* formats = ExportCombo(*this, IDC_DATA_FORMAT);
  if (formats->currentIndex() < 0) return;
  const int format = formats->currentData().toInt();
  const QString name = GetDataFileFormatName(format).Q();
  const QString extension = m_file->GetFileExtension(format).Q();
  if (auto* one = dynamic_cast<CDataExportToOneFileDialog*>(GetLayoutDialog())) one->SetFileFormat(name, extension);
  if (auto* separate = dynamic_cast<CDataExportAsSeparateFilesDialog*>(GetLayoutDialog()))
    separate->SetFileFormat(name, extension);
}

bool CExportSettingsDialog::ChangeLayout(int kind) {
  const int old = m_target->Kind;
  if (kind == old) return true;
  const bool toTemplate = ExportSettings::IsSwitchToTemplateLayout(old, kind);
  bool changed = false;
  if (toTemplate ||
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TARGET_CHANGE_TYPE_CONFIRM"), Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION,
                       {}, GetSafeHwnd()) == Qel::IDOK)
    changed = SetLayout(kind, !toTemplate);
  QComboBox* layouts = ExportCombo(*this, IDC_LAYOUT);
  const QSignalBlocker quiet(layouts);
  layouts->setCurrentIndex(layouts->findData(m_target->Kind));
  return changed;
}

void CExportSettingsDialog::OnLayoutChanged() {
  QComboBox* layouts = ExportCombo(*this, IDC_LAYOUT);
  if (layouts->currentIndex() >= 0) ChangeLayout(layouts->currentData().toInt());
}

bool CExportSettingsDialog::ValidateData() {
  if (ExportSettings::CFileLayoutDialog* layout = GetLayoutDialog())
    if (!layout->ValidateData()) return false;
  return CContainerDialog::ValidateData();
}

void CExportSettingsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  // Folder, file names and what happens to a file already there are the layout's (its child dialog, saved first).
  int format = m_file->GetFileFormat();
  const Qel::CPtr<IImageSavingOptions> imageOptions = m_file->GetImageOptions();
  int imageFormat = FindImageFormatRow(imageOptions->GetFormat(), imageOptions->IsPdfA());
  bool images = m_file->ExportsImages();
  ExchangeComboData(dx, IDC_DATA_FORMAT, format);
  ExchangeComboData(dx, IDC_IMAGE_FORMAT, imageFormat);
  dx.Check(IDC_EXPORT_IMAGES, images);
  if (dx.IsSaving()) {
    // Another format starts from its own encoding, and the mapping of the old one goes.
    if (format != m_file->GetFileFormat()) {
      m_file->SetFileFormat(format);
      ApplyDataFileFormatDefaults(*m_file);
    }
    imageOptions->SetFormat(GetImageFormatRow(imageFormat).format);
    if (imageOptions->GetFormat() == EIF_Pdf) imageOptions->SetPdfA(imageFormat == IFR_PdfA);
    // An image-file profile always writes images; a data-file profile writes them as asked.
    m_file->SetExportsImages(m_type == ET_ImageFile || images);
  }
  ExchangeDocuments(dx, IDC_CORRECT_DOCUMENTS, IDC_ERRONEOUS_DOCUMENTS, *m_options);
}

void CExportSettingsDialog::DoUpdateUI() {
  const bool data = m_type == ET_DataFile;
  for (Wex::UINT id : {IDC_DATA_FORMAT, IDC_FORMAT_SETTINGS, IDC_EXPORT_IMAGES})
    if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(data);
  const bool images = !data || IsDlgButtonChecked(IDC_EXPORT_IMAGES);
  for (Wex::UINT id : {IDC_IMAGE_FORMAT, IDC_IMAGE_OPTIONS})
    if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(images);
  // Fields are chosen from the profile's definition.
  if (Wex::HWND control = GetDlgItem(IDC_REDACTION)) control->setEnabled(images && bool(m_definition));
}

void CExportSettingsDialog::ApplyImageFormatRow() {
  const int row = ExportCombo(*this, IDC_IMAGE_FORMAT)->currentData().toInt();
  const Qel::CPtr<IImageSavingOptions> images = m_file->GetImageOptions();
  images->SetFormat(GetImageFormatRow(row).format);
  if (images->GetFormat() == EIF_Pdf) images->SetPdfA(row == IFR_PdfA);
}

void CExportSettingsDialog::OnImageOptions() {
  ApplyImageFormatRow();
  const Qel::CPtr<IImageSavingOptions> images = m_file->GetImageOptions();
  CExportImageFormatOptionsDialog dialog(GetSafeHwnd(), images.Get(), 0, false);
  if (dialog.DoModal() != 1) return;
  QComboBox* combo = ExportCombo(*this, IDC_IMAGE_FORMAT);
  combo->setCurrentIndex(combo->findData(FindImageFormatRow(images->GetFormat(), images->IsPdfA())));
}

void CExportSettingsDialog::OnRedaction() {
  if (!m_definition) return;
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = m_options->GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(GetSafeHwnd(), m_definition.Get(), fields);
  if (dialog.DoModal() != 1) return;
  m_options->SetRedactedFields(fields);
  ShowRedaction();
}

void CExportSettingsDialog::OnFormatSettings() {
  // The dialog works on a copy in the format chosen in the list; Cancel leaves the profile as it was.
  const auto copy = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*m_file));
  const int chosen = ExportCombo(*this, IDC_DATA_FORMAT)->currentData().toInt();
  if (ExportCombo(*this, IDC_DATA_FORMAT)->currentIndex() >= 0 && chosen != copy->GetFileFormat()) {
    copy->SetFileFormat(chosen);
    ApplyDataFileFormatDefaults(*copy);
  }
  CExportDataFormatOptions dialog(GetSafeHwnd(), copy.Get(), m_definition.Get());
  if (dialog.DoModal() != Qel::IDOK) return;
  Qel::CopyObject(*m_file, *copy);
  QComboBox* combo = ExportCombo(*this, IDC_DATA_FORMAT);
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(combo->findData(m_file->GetFileFormat()));
  RefreshFormatInformation();
}

void CExportSettingsDialog::ShowRedaction() {
  SetDlgItemText(IDC_REDACTION_TEXT, Qel::GetMessageText(m_options->GetRedactedFields().IsEmpty()
                                                             ? "MSG_SH_DONT_REDACT_SENSITIVE_DATA"
                                                             : "MSG_SH_REDACT_SENSITIVE_DATA"));
}

void CExportSettingsDialog::OnDocumentsClicked() {
  KeepOneChecked(*this, IDC_CORRECT_DOCUMENTS, IDC_ERRONEOUS_DOCUMENTS);
  KeepOneChecked(*this, IDC_ERRONEOUS_DOCUMENTS, IDC_CORRECT_DOCUMENTS);
}

// ---- summaries

CDocumentTemplateExportToFileDialog::CDocumentTemplateExportToFileDialog(IFileExportOptions* options)
    : CNestedDialog("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT_TO_FILE"), m_options(options) {
  if (!options) Qel::GenerateInternalError();
}

bool CDocumentTemplateExportToFileDialog::OnInitDialog() {
  const Qel::CUnicodeString naming = m_options->GetFileNaming()->GetTemplate();
  SetDlgItemText(1001, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FOLDER", m_options->GetFolder()));
  SetDlgItemText(1002, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FILE_NAME",
                                     naming.IsEmpty() ? Qel::GetMessageText("MSG_SH_EXPORT_SUMMARY_DEFAULT_NAME")
                                                      : naming));
  const bool data = m_options->ExportsData();
  Qel::CUnicodeString format = m_options->GetFileExtension(m_options->GetFileFormat()).Q().toUpper();
  if (Wex::HWND line = GetDlgItem(1003)) line->setVisible(data);
  SetDlgItemText(1003, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_FORMAT", format));
  Qel::CUnicodeString images = Qel::GetMessageText("MSG_SH_EXPORT_SUMMARY_NONE");
  if (m_options->ExportsImages())
    images = GetImageFormatCaption(m_options->GetImageOptions()->GetFormat(), m_options->GetImageOptions()->IsPdfA());
  SetDlgItemText(1004, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_IMAGES", images));
  static const char* const documents[] = {"MSG_SH_EXPORT_DOCUMENTS_CORRECT", "MSG_SH_EXPORT_DOCUMENTS_ERRONEOUS",
                                          "MSG_SH_EXPORT_DOCUMENTS_ALL"};
  const int filter = std::clamp(m_options->GetDocumentFilter(), 0, 2);
  SetDlgItemText(1005, Qel::CMessage("MSG_SH_EXPORT_SUMMARY_DOCUMENTS", Qel::GetMessageText(documents[filter])));
  SetDlgItemText(1006, Qel::GetMessageText(m_options->GetRedactedFields().IsEmpty() ? "MSG_SH_DONT_REDACT_SENSITIVE_DATA"
                                                                                     : "MSG_SH_REDACT_SENSITIVE_DATA"));
  return CNestedDialog::OnInitDialog();
}
