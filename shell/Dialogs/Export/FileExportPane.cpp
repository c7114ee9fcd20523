#include "Dialogs/Export/FileExportPane.h"

#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "ExportTarget.h"
#include "FileNameTemplate.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>

using namespace FormsController;
using namespace ExportSettings;

namespace FileExportPaneTools {

QComboBox* PaneCombo(Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

void FillPaneCombo(Wex::CDialog& dialog, Wex::UINT id, const std::vector<std::pair<QString, int>>& items) {
  QComboBox* combo = PaneCombo(dialog, id);
  combo->clear();
  for (const auto& [text, value] : items) combo->addItem(text, value);
}

// A combo box's item data through the exchange; a value the list does not hold selects nothing and, saving,
// keeps the value.
void ExchangePaneCombo(Wex::CDataExchange& dx, Wex::UINT id, int& value) {
  QComboBox* combo = PaneCombo(*dx.GetDialog(), id);
  if (dx.IsLoading()) {
    combo->setCurrentIndex(combo->findData(value));
  } else if (dx.IsSaving() && combo->currentIndex() >= 0) {
    value = combo->currentData().toInt();
  }
}

std::vector<std::pair<QString, int>> ImageFormatRows() {
  std::vector<std::pair<QString, int>> items;
  for (int row = 0; row < IFR_Count; ++row)
    items.push_back({Qel::GetMessageText(GetImageFormatRow(row).caption).Q(), row});
  return items;
}

void Enable(Wex::CDialog& dialog, Wex::UINT id, bool enabled) {
  if (Wex::HWND control = dialog.GetDlgItem(id)) control->setEnabled(enabled);
}

}  // namespace FileExportPaneTools

using namespace FileExportPaneTools;

WEX_MESSAGE_MAP(CFileExportOptionsDialog, CExportOptionsPane,
                {Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_BROWSE,
                                 &CFileExportOptionsDialog::OnBrowse),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_CORRECT_DOCUMENTS,
                                 &CFileExportOptionsDialog::OnDocumentsClicked),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_ERRONEOUS_DOCUMENTS,
                                 &CFileExportOptionsDialog::OnDocumentsClicked),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_IMAGE_OPTIONS,
                                 &CFileExportOptionsDialog::OnImageOptions),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_REDACTION,
                                 &CFileExportOptionsDialog::OnRedaction),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_NAMING,
                                 &CFileExportOptionsDialog::OnNaming),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_FORMAT_SETTINGS,
                                 &CFileExportOptionsDialog::OnFormatSettings)})

CFileExportOptionsDialog::CFileExportOptionsDialog(IFileExportOptions* options, const CExportPaneContext& context)
    : CFileExportOptionsDialog("IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE", options, context, false) {}

CFileExportOptionsDialog::CFileExportOptionsDialog(const Qel::CUnicodeString& templateKey, IFileExportOptions* options,
                                                   const CExportPaneContext& context, bool images)
    : CExportOptionsPane(templateKey, options, context), m_file(options), m_imagePane(images) {}

CFileExportOptionsDialog::~CFileExportOptionsDialog() = default;

bool CFileExportOptionsDialog::OnInitDialog() {
  if (!m_imagePane) {
    FillPaneCombo(*this, IDC_DATA_FORMAT, {{"TXT", DFF_Txt}, {"CSV", DFF_Csv}, {"DBF", DFF_Dbf}, {"XML", DFF_Xml}});
    // Unrecognised documents have no fields to choose a format for: their data file is kept as it is.
    if (GetMode() == ESM_UnrecognizedDocuments) {
      Enable(*this, IDC_DATA_FORMAT, false);
      Enable(*this, IDC_FORMAT_SETTINGS, false);
    }
  }
  FillPaneCombo(*this, IDC_EXISTING_FILE,
                {{Qel::GetMessageText("MSG_SH_EXPORT_EXISTING_FILE_REWRITE").Q(), EFA_Rewrite},
                 {Qel::GetMessageText("MSG_SH_EXPORT_EXISTING_FILE_APPEND").Q(), EFA_Append},
                 {Qel::GetMessageText("MSG_SH_EXPORT_EXISTING_FILE_ADD_SUFFIX").Q(), EFA_AddSuffix}});
  FillPaneCombo(*this, IDC_IMAGE_FORMAT, ImageFormatRows());
  // In a batch export and for unrecognised documents the pane does not say which documents go.
  if (!ExchangesDocuments())
    for (Wex::UINT id : {IDC_CORRECT_DOCUMENTS, IDC_ERRONEOUS_DOCUMENTS})
      if (Wex::HWND box = GetDlgItem(id)) box->hide();
  if (GetMode() == ESM_UnrecognizedDocuments) {
    // Unrecognised documents always take their page images.
    CheckDlgButton(IDC_EXPORT_IMAGES, 1);
  }
  ShowRedaction();
  return CExportOptionsPane::OnInitDialog();
}

void CFileExportOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  Qel::CUnicodeString folder = m_file->GetFolder(), naming = m_file->GetFileNaming()->GetTemplate();
  dx.Text(IDC_FOLDER, folder);
  dx.Text(IDC_FILE_NAME, naming);
  // The exchange reads texts only when it saves: the check reads what is typed. An empty template names the files
  // after the definition.
  if (dx.IsValidating()) naming = GetDlgItemText(IDC_FILE_NAME);
  std::vector<Qel::CPtr<IDocumentTemplate>> definitions;
  if (GetDefinition()) definitions.push_back(Qel::CPtr<IDocumentTemplate>(GetDefinition()));
  if (dx.IsValidating() && !naming.Q().trimmed().isEmpty()) {
    // The template is checked as it is typed, its index fields against the definition's.
    const Export::CFileNameProblem problem =
        Export::CheckFileNameTemplate(naming.Q(), true, false, Export::CollectIndexFields(definitions));
    if (!problem.IsEmpty()) dx.Fail(IDC_FILE_NAME, problem.Text());
  }
  int format = m_file->GetFileFormat(), existing = m_file->GetExistingFileAction();
  const Qel::CPtr<IImageSavingOptions> imageOptions = m_file->GetImageOptions();
  int imageFormat = FindImageFormatRow(imageOptions->GetFormat(), imageOptions->IsPdfA());
  bool images = m_file->ExportsImages() || GetMode() == ESM_UnrecognizedDocuments;
  if (!m_imagePane && GetMode() != ESM_UnrecognizedDocuments) ExchangePaneCombo(dx, IDC_DATA_FORMAT, format);
  ExchangePaneCombo(dx, IDC_EXISTING_FILE, existing);
  ExchangePaneCombo(dx, IDC_IMAGE_FORMAT, imageFormat);
  if (!m_imagePane) dx.Check(IDC_EXPORT_IMAGES, images);
  if (dx.IsSaving()) {
    m_file->SetFolder(folder);
    m_file->GetFileNaming()->SetTemplate(naming);
    // The fields the typed index tags name, as the naming dialog's advanced view keeps them.
    m_file->GetFileNaming()->SetIndexFields(
        Export::CollectTemplateIndexFields(naming.Q(), Export::CollectIndexFields(definitions)));
    // Another format starts from its own encoding, and the mapping of the old one goes.
    if (!m_imagePane && format != m_file->GetFileFormat()) {
      m_file->SetFileFormat(format);
      ApplyDataFileFormatDefaults(*m_file);
    }
    m_file->SetExistingFileAction(existing);
    ApplyImageFormatRow();
    // An image-file profile always writes images; a data-file profile writes them as asked.
    m_file->SetExportsImages(m_imagePane || images || GetMode() == ESM_UnrecognizedDocuments);
  }
  if (ExchangesDocuments()) ExchangeExportedDocuments(dx, IDC_CORRECT_DOCUMENTS, IDC_ERRONEOUS_DOCUMENTS, *m_file);
}

void CFileExportOptionsDialog::DoUpdateUI() {
  const bool data = !m_imagePane;
  if (data) Enable(*this, IDC_EXPORT_IMAGES, GetMode() != ESM_UnrecognizedDocuments);
  const bool images = !data || IsDlgButtonChecked(IDC_EXPORT_IMAGES);
  for (Wex::UINT id : {IDC_IMAGE_FORMAT, IDC_IMAGE_OPTIONS}) Enable(*this, id, images);
  // Fields are chosen from the profile's definition.
  Enable(*this, IDC_REDACTION, images && GetDefinition());
}

void CFileExportOptionsDialog::ApplyImageFormatRow() {
  QComboBox* combo = PaneCombo(*this, IDC_IMAGE_FORMAT);
  if (combo->currentIndex() < 0) return;
  const CImageFormatRow& row = GetImageFormatRow(combo->currentData().toInt());
  const Qel::CPtr<IImageSavingOptions> images = m_file->GetImageOptions();
  // Choosing the same format again keeps what the image options set for it.
  if (row.format != images->GetFormat()) {
    images->SetFormat(row.format);
    images->SetCompression(row.compression);
    images->SetPageGrouping(row.multiPage ? EPG_FilePerDocument : EPG_FilePerPage);
    images->SetColourMode(ECM_Gray);
  }
  if (images->GetFormat() == EIF_Pdf) images->SetPdfA(combo->currentData().toInt() == IFR_PdfA);
}

void CFileExportOptionsDialog::OnImageOptions() {
  ApplyImageFormatRow();
  const Qel::CPtr<IImageSavingOptions> images = m_file->GetImageOptions();
  CExportImageFormatOptionsDialog dialog(GetSafeHwnd(), images.Get(), GetMode(), false);
  if (dialog.DoModal() != 1) return;
  QComboBox* combo = PaneCombo(*this, IDC_IMAGE_FORMAT);
  combo->setCurrentIndex(combo->findData(FindImageFormatRow(images->GetFormat(), images->IsPdfA())));
}

void CFileExportOptionsDialog::OnRedaction() {
  if (!GetDefinition()) return;
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = m_file->GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(GetSafeHwnd(), GetDefinition(), fields);
  if (dialog.DoModal() != 1) return;
  m_file->SetRedactedFields(fields);
  ShowRedaction();
}

void CFileExportOptionsDialog::OnNaming() {
  const Qel::CPtr<IFileNamingOptions> typed =
      Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*m_file->GetFileNaming()));
  typed->SetTemplate(GetDlgItemText(IDC_FILE_NAME));
  const Qel::CPtr<CExportTarget> target = GetOrDeriveExportTarget(*m_file);
  // Names of an image-file profile's files hold no subfolders.
  CFileNamingOptionsDialog dialog(GetSafeHwnd(), typed.Get(), !m_imagePane, *target, GetDefinition(), false);
  if (dialog.DoModal() != Qel::IDOK) return;
  m_file->SetFileNaming(dialog.GetNaming());
  // The names come from a template now, whatever layout wrote the settings before.
  const Qel::CPtr<CExportTarget> kept = CreateExportTarget();
  kept->Kind = ETK_Template;
  kept->DataNamingView = dialog.GetTarget().DataNamingView;
  kept->ImageNamingView = dialog.GetTarget().ImageNamingView;
  SetExportTargetProperty(*m_file, *kept);
  SetDlgItemText(IDC_FILE_NAME, dialog.GetNaming()->GetTemplate());
}

void CFileExportOptionsDialog::OnFormatSettings() {
  if (m_imagePane) return;
  // The dialog works on a copy in the format chosen in the list; Cancel leaves the profile as it was.
  const auto copy = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*m_file));
  const int chosen = PaneCombo(*this, IDC_DATA_FORMAT)->currentData().toInt();
  if (PaneCombo(*this, IDC_DATA_FORMAT)->currentIndex() >= 0 && chosen != copy->GetFileFormat()) {
    copy->SetFileFormat(chosen);
    ApplyDataFileFormatDefaults(*copy);
  }
  copy->SetExportsImages(IsDlgButtonChecked(IDC_EXPORT_IMAGES));
  CExportDataFormatOptions dialog(GetSafeHwnd(), copy.Get(), GetDefinition());
  if (dialog.DoModal() != Qel::IDOK) return;
  Qel::CopyObject(*m_file, *copy);
  QComboBox* combo = PaneCombo(*this, IDC_DATA_FORMAT);
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(combo->findData(m_file->GetFileFormat()));
}

void CFileExportOptionsDialog::ShowRedaction() {
  if (GetDlgItem(IDC_REDACTION_TEXT))
    SetDlgItemText(IDC_REDACTION_TEXT, Qel::GetMessageText(m_file->GetRedactedFields().IsEmpty()
                                                               ? "MSG_SH_DONT_REDACT_SENSITIVE_DATA"
                                                               : "MSG_SH_REDACT_SENSITIVE_DATA"));
}

void CFileExportOptionsDialog::OnBrowse() {
  QFileDialog dialog(GetSafeHwnd(), Qel::GetMessageText("MSG_SH_EXPORT_CHOOSE_FOLDER").Q());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  Wex::SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SetDlgItemText(IDC_FOLDER, QDir::cleanPath(dialog.selectedFiles().front()));
}

void CFileExportOptionsDialog::OnDocumentsClicked() {
  KeepOneDocumentKindChecked(*this, IDC_CORRECT_DOCUMENTS, IDC_ERRONEOUS_DOCUMENTS);
  KeepOneDocumentKindChecked(*this, IDC_ERRONEOUS_DOCUMENTS, IDC_CORRECT_DOCUMENTS);
}
