/*
 * Edits a file export profile in a pane: data format, image format, redaction, the documents to
 * export, and a layout that is a nested dialog of its own. OnInitDialog fills the lists, loads the
 * profile and then nests the layout dialog; SetLayout replaces it when another layout is chosen.
 * m_target holds the kind of layout on show, while m_file is the profile itself. Most choices
 * reach m_file when DoDataExchange saves, but the image, redaction and format settings dialogs
 * write to it when they end with OK.
 */
#include "Dialogs/Export/FileExportPane.h"

#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "ExportTarget.h"
#include "FileNameTemplate.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QVBoxLayout>

using namespace FormsController;
using namespace ExportSettings;

namespace FileExportPaneTools {

// A missing control, or one that is not a combo box, is an internal error here, so callers use the
// result without a null test. Enable, in contrast, skips a control the template does not have.
QComboBox* PaneCombo(Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

void FillPaneCombo(Wex::CDialog& dialog, Wex::UINT id, const std::vector<std::pair<QString, int>>& items) {
  QComboBox* combo = PaneCombo(dialog, id);
  combo->clear();
  // The value travels as item data because a row's position says nothing reliable: the layout
  // list, for one, has its one-file row only in some cases.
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
  // The row number is the item data, so what the list returns can go straight into
  // GetImageFormatRow.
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
                {Wex::MapControl(Wex::CBN_SELCHANGE, CFileExportOptionsDialog::IDC_LAYOUT,
                                 &CFileExportOptionsDialog::OnLayoutChanged),
                 Wex::MapControl(Wex::CBN_SELCHANGE, CFileExportOptionsDialog::IDC_DATA_FORMAT,
                                 &CFileExportOptionsDialog::RefreshFormatInformation),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_CORRECT_DOCUMENTS,
                                 &CFileExportOptionsDialog::OnDocumentsClicked),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_ERRONEOUS_DOCUMENTS,
                                 &CFileExportOptionsDialog::OnDocumentsClicked),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_IMAGE_OPTIONS,
                                 &CFileExportOptionsDialog::OnImageOptions),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_REDACTION,
                                 &CFileExportOptionsDialog::OnRedaction),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportOptionsDialog::IDC_FORMAT_SETTINGS,
                                 &CFileExportOptionsDialog::OnFormatSettings)})

CFileExportOptionsDialog::CFileExportOptionsDialog(IFileExportOptions* options, const CExportPaneContext& context)
    : CFileExportOptionsDialog("IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_FILE", options, context, false) {}

// With images set, the pane has no data format part. Each use of the IDC_DATA_FORMAT list is
// therefore behind a test of m_imagePane, as PaneCombo would raise an internal error for a missing
// list.
CFileExportOptionsDialog::CFileExportOptionsDialog(const Qel::CUnicodeString& templateKey, IFileExportOptions* options,
                                                   const CExportPaneContext& context, bool images)
    : CExportOptionsPane(templateKey, options, context), m_file(options), m_imagePane(images) {}

CFileExportOptionsDialog::~CFileExportOptionsDialog() = default;

bool CFileExportOptionsDialog::OnInitDialog() {
  // A copy of the layout that wrote the settings (as the image pane has folded them): the options keep theirs
  // until the layout saves.
  m_target = GetOrDeriveExportTarget(*m_file);
  if (!m_imagePane) {
    FillPaneCombo(*this, IDC_DATA_FORMAT, {{"TXT", DFF_Txt}, {"CSV", DFF_Csv}, {"DBF", DFF_Dbf}, {"XML", DFF_Xml}});
    // Unrecognised documents have no fields to choose a format for: their data file is kept as it is.
    if (GetMode() == ESM_UnrecognizedDocuments) {
      Enable(*this, IDC_DATA_FORMAT, false);
      Enable(*this, IDC_FORMAT_SETTINGS, false);
    }
  }
  // Page images alone are not offered the one-file layout: it adds every document to the end of one file. Settings
  // that were written with it (a quick export's) still show it, so that opening them changes nothing.
  std::vector<std::pair<QString, int>> layouts;
  if (!m_imagePane || m_target->Kind == ETK_OneFile)
    layouts.push_back({Qel::GetMessageText("MSG_SH_EXPORT_TO_ONE_FILE").Q(), ETK_OneFile});
  layouts.push_back({Qel::GetMessageText("MSG_SH_EXPORT_TO_SEPRATE_FILES").Q(), ETK_SeparateFiles});
  layouts.push_back({Qel::GetMessageText("MSG_SH_RECREATE_HOTFOLDER_STRUCTURE").Q(), ETK_HotFolder});
  layouts.push_back({Qel::GetMessageText("MSG_SH_EXPORT_USING_TEMPLATE_FILE_NAME").Q(), ETK_Template});
  FillPaneCombo(*this, IDC_LAYOUT, layouts);
  ExportSettings::ShowLayoutChoice(PaneCombo(*this, IDC_LAYOUT), m_target->Kind);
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
  // The lists have to be filled before this: loading selects a row with findData, and an empty
  // list would show no selection.
  const bool loaded = CExportOptionsPane::OnInitDialog();
  // After the format list is loaded, so that the layout is told the format chosen.
  SetLayout(m_target->Kind, false);
  return loaded;
}

// Null until SetLayout has nested the first dialog, so callers test the result.
ExportSettings::CFileLayoutDialog* CFileExportOptionsDialog::GetLayoutDialog() const {
  return HasNestedDialog(LayoutPlaceholderId())
             ? dynamic_cast<ExportSettings::CFileLayoutDialog*>(GetNestedDialog(LayoutPlaceholderId()))
             : nullptr;
}

// Replaces the nested layout dialog. With useDefaults false the outgoing dialog is validated and
// saved first, so that the new one can start from what was entered; if that fails, the result is
// false and the old dialog stays. With useDefaults true its entries are dropped unsaved. On the
// first call, from OnInitDialog, there is no outgoing dialog to save.
bool CFileExportOptionsDialog::SetLayout(int kind, bool useDefaults) {
  if (!useDefaults)
    if (ExportSettings::CFileLayoutDialog* present = GetLayoutDialog())
      if (!present->ValidateData() || !present->SaveData()) return false;
  std::unique_ptr<ExportSettings::CFileLayoutDialog> created;
  switch (kind) {
  case ETK_OneFile:
    created = std::make_unique<CDataExportToOneFileDialog>(m_file.Get(), useDefaults, GetMode());
    break;
  case ETK_SeparateFiles:
    created = std::make_unique<CDataExportAsSeparateFilesDialog>(m_file.Get(), useDefaults, GetMode());
    break;
  case ETK_HotFolder:
    created = std::make_unique<CDataExportRecreateHotFolderDialog>(m_file.Get(), useDefaults, GetMode());
    break;
  case ETK_Template: {
    auto named = std::make_unique<CDataExportUsingTemplateDialog>(m_file.Get(), m_target.Get(), useDefaults, GetMode(),
                                                                  GetDefinition());
    // The listener captures this, which holds because the pane owns the nested dialog that calls
    // it.
    named->SetExistingFileActionListener([this] { RefreshFormatList(); });
    created = std::move(named);
    break;
  }
  default:
    Qel::GenerateInternalError();
  }
  Wex::HWND placeholder = GetDlgItem(LayoutPlaceholderId());
  if (!placeholder) Qel::GenerateInternalError();
  created->CreateChild(placeholder);
  // The widget is fetched after CreateChild has made it and before std::move empties the pointer.
  QWidget* widget = created->GetSafeHwnd();
  SetNestedDialog(std::move(created), LayoutPlaceholderId());
  // The layout's dialog fills the placeholder and follows its size.
  if (!placeholder->layout()) {
    auto* box = new QVBoxLayout(placeholder);
    box->setContentsMargins(0, 0, 0, 0);
  }
  placeholder->layout()->addWidget(widget);
  widget->show();
  // The kind changes only once the new dialog is in place. After a refused switch it still names
  // the layout on show, and ChangeLayout relies on that to put the list right.
  m_target->Kind = kind;
  RefreshFormatList();
  RefreshFormatInformation();
  return true;
}

// Tells the layout dialog the name and extension of the data format. The format comes from the
// list, not from m_file, which learns of it only on saving: with CSV picked in a TXT profile, the
// layout already shows CSV. The hot folder and template layouts take no such information, so for
// them both casts give null.
void CFileExportOptionsDialog::RefreshFormatInformation() {
  if (m_imagePane) return;
  QComboBox* formats = PaneCombo(*this, IDC_DATA_FORMAT);
  if (formats->currentIndex() < 0) return;
  const int format = formats->currentData().toInt();
  const QString name = GetDataFileFormatName(format).Q();
  const QString extension = m_file->GetFileExtension(format).Q();
  if (auto* one = dynamic_cast<CDataExportToOneFileDialog*>(GetLayoutDialog())) one->SetFileFormat(name, extension);
  if (auto* separate = dynamic_cast<CDataExportAsSeparateFilesDialog*>(GetLayoutDialog()))
    separate->SetFileFormat(name, extension);
}

// Switches to another layout on the user's choice. A switch that IsSwitchToTemplateLayout accepts
// keeps the entries and needs no question; any other starts from defaults, so the user must
// confirm first. The result is true if the layout was already the chosen one or the switch went
// through.
bool CFileExportOptionsDialog::ChangeLayout(int kind) {
  const int old = m_target->Kind;
  if (kind == old) return true;
  const bool toTemplate = ExportSettings::IsSwitchToTemplateLayout(old, kind);
  bool changed = false;
  if (toTemplate || Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TARGET_CHANGE_TYPE_CONFIRM"),
                                     Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) == Qel::IDOK)
    changed = SetLayout(kind, !toTemplate);
  QComboBox* layouts = PaneCombo(*this, IDC_LAYOUT);
  // The list already shows the new pick, so after a refusal it has to go back to the kind still in
  // m_target. Blocking its signals keeps this from counting as another choice by the user.
  const QSignalBlocker quiet(layouts);
  layouts->setCurrentIndex(layouts->findData(m_target->Kind));
  RefreshFormatList();
  return changed;
}

void CFileExportOptionsDialog::OnLayoutChanged() {
  QComboBox* layouts = PaneCombo(*this, IDC_LAYOUT);
  if (layouts->currentIndex() >= 0) ChangeLayout(layouts->currentData().toInt());
}

// The nested layout is checked first, and a failure there ends the validation before the pane's
// own checks.
bool CFileExportOptionsDialog::ValidateData() {
  if (ExportSettings::CFileLayoutDialog* layout = GetLayoutDialog())
    if (!layout->ValidateData()) return false;
  return CExportOptionsPane::ValidateData();
}

void CFileExportOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  // Folder, file names and what happens to a file already there are the layout's (its child dialog, saved first).
  int format = m_file->GetFileFormat();
  const Qel::CPtr<IImageSavingOptions> imageOptions = m_file->GetImageOptions();
  // PDF and PDF/A share one format and differ by a flag, so both values are needed to find the
  // row. The result serves loading only; on saving, ApplyImageFormatRow reads the list itself.
  int imageFormat = FindImageFormatRow(imageOptions->GetFormat(), imageOptions->IsPdfA());
  bool images = m_file->ExportsImages() || GetMode() == ESM_UnrecognizedDocuments;
  if (!m_imagePane && GetMode() != ESM_UnrecognizedDocuments) ExchangePaneCombo(dx, IDC_DATA_FORMAT, format);
  ExchangePaneCombo(dx, IDC_IMAGE_FORMAT, imageFormat);
  if (!m_imagePane) dx.Check(IDC_EXPORT_IMAGES, images);
  if (dx.IsSaving()) {
    // Another format starts from its own encoding, and the mapping of the old one goes.
    if (!m_imagePane && format != m_file->GetFileFormat()) {
      // The format is set first, so that the defaults are those of the new one. Doing this without
      // the test for a change would wipe the encoding and mapping from OnFormatSettings on every
      // save.
      m_file->SetFileFormat(format);
      ApplyDataFileFormatDefaults(*m_file);
    }
    ApplyImageFormatRow();
    // An image-file profile always writes images; a data-file profile writes them as asked.
    m_file->SetExportsImages(m_imagePane || images || GetMode() == ESM_UnrecognizedDocuments);
  }
  if (ExchangesDocuments()) ExchangeExportedDocuments(dx, IDC_CORRECT_DOCUMENTS, IDC_ERRONEOUS_DOCUMENTS, *m_file);
}

void CFileExportOptionsDialog::DoUpdateUI() {
  const bool data = !m_imagePane;
  if (data) Enable(*this, IDC_EXPORT_IMAGES, GetMode() != ESM_UnrecognizedDocuments);
  // In a data pane with the image box cleared, the image format, image options and redaction are
  // all disabled. With the box ticked but no definition, only redaction stays disabled.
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
    // A new format also resets compression, page grouping and colour, so choices made in
    // OnImageOptions for the old one are lost.
    images->SetFormat(row.format);
    images->SetCompression(row.compression);
    images->SetPageGrouping(row.multiPage ? EPG_FilePerDocument : EPG_FilePerPage);
    images->SetColourMode(ECM_Gray);
  }
  // This stands outside the test above because going from PDF to PDF/A leaves the format equal.
  // The reset is then skipped, compression and grouping stay, and only the flag changes.
  if (images->GetFormat() == EIF_Pdf) images->SetPdfA(combo->currentData().toInt() == IFR_PdfA);
}

void CFileExportOptionsDialog::OnImageOptions() {
  // The row picked in the list goes into the options first, so that the dialog opens on the format
  // the user sees.
  ApplyImageFormatRow();
  const Qel::CPtr<IImageSavingOptions> images = m_file->GetImageOptions();
  CExportImageFormatOptionsDialog dialog(GetSafeHwnd(), images.Get(), GetMode(), NeedsMultiPageFormat());
  if (dialog.DoModal() != 1) return;
  QComboBox* combo = PaneCombo(*this, IDC_IMAGE_FORMAT);
  // The dialog may have changed the format or the PDF/A flag. If the list kept its old row, the
  // next ApplyImageFormatRow would write that row back over the change.
  combo->setCurrentIndex(combo->findData(FindImageFormatRow(images->GetFormat(), images->IsPdfA())));
}

void CFileExportOptionsDialog::OnRedaction() {
  if (!GetDefinition()) return;
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = m_file->GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(GetSafeHwnd(), GetDefinition(), fields);
  if (dialog.DoModal() != 1) return;
  // The profile gets the selection only here, after the dialog has ended with 1; ShowRedaction
  // then brings the text in line.
  m_file->SetRedactedFields(fields);
  ShowRedaction();
}

void CFileExportOptionsDialog::OnFormatSettings() {
  if (m_imagePane) return;
  // The dialog works on a copy in the format chosen in the list; Cancel leaves the profile as it was.
  const auto copy = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*m_file));
  const int chosen = PaneCombo(*this, IDC_DATA_FORMAT)->currentData().toInt();
  // With nothing selected, currentData converts to 0, and the index test keeps that from being
  // taken for a format. With CSV picked in a TXT profile, the copy turns to CSV with its defaults
  // before the dialog opens.
  if (PaneCombo(*this, IDC_DATA_FORMAT)->currentIndex() >= 0 && chosen != copy->GetFileFormat()) {
    copy->SetFileFormat(chosen);
    ApplyDataFileFormatDefaults(*copy);
  }
  // The box may differ from the profile until the pane saves, so the dialog is given its present
  // state.
  copy->SetExportsImages(IsDlgButtonChecked(IDC_EXPORT_IMAGES));
  CExportDataFormatOptions dialog(GetSafeHwnd(), copy.Get(), GetDefinition());
  if (dialog.DoModal() != Qel::IDOK) return;
  // The contents are copied into the existing object instead of pointing m_file at the copy,
  // because the nested layout dialog was given a plain pointer to that object.
  Qel::CopyObject(*m_file, *copy);
  QComboBox* combo = PaneCombo(*this, IDC_DATA_FORMAT);
  // With the list's signals blocked, the layout is told of the format by the direct call below.
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(combo->findData(m_file->GetFileFormat()));
  RefreshFormatInformation();
}

void CFileExportOptionsDialog::ShowRedaction() {
  // A template without this text control is left alone.
  if (GetDlgItem(IDC_REDACTION_TEXT))
    SetDlgItemText(IDC_REDACTION_TEXT,
                   Qel::GetMessageText(m_file->GetRedactedFields().IsEmpty() ? "MSG_SH_DONT_REDACT_SENSITIVE_DATA"
                                                                             : "MSG_SH_REDACT_SENSITIVE_DATA"));
}

// One handler serves both boxes and is not told which was clicked, so the rule is applied in both
// directions.
void CFileExportOptionsDialog::OnDocumentsClicked() {
  KeepOneDocumentKindChecked(*this, IDC_CORRECT_DOCUMENTS, IDC_ERRONEOUS_DOCUMENTS);
  KeepOneDocumentKindChecked(*this, IDC_ERRONEOUS_DOCUMENTS, IDC_CORRECT_DOCUMENTS);
}
