#include "Dialogs/Export/ImageFilePane.h"

#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "ExportTarget.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QComboBox>
#include <QSignalBlocker>

using namespace FormsController;

WEX_MESSAGE_MAP(CImageFileExportOptionsDialog, CFileExportOptionsDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CImageFileExportOptionsDialog::IDC_REDACTED_FIELDS,
                                 &CImageFileExportOptionsDialog::OnRedactedFields)})

CImageFileExportOptionsDialog::CImageFileExportOptionsDialog(IFileExportOptions* options,
                                                             const CExportPaneContext& context)
    : CFileExportOptionsDialog("IDD_SH_DOCUMENT_TEMPLATE_EXPORT_TO_IMAGE_FILE", options, context, true) {
  if (options->ExportsData()) Qel::GenerateInternalError();
}

bool CImageFileExportOptionsDialog::OnInitDialog() {
  // Settings written with the image options naming the files are shown at the file level, where this pane edits
  // them.
  if (GetFileOptions().GetImageOptions()->GetFolder().IsEmpty() == false ||
      !GetFileOptions().GetImageOptions()->GetFileNaming()->GetTemplate().IsEmpty())
    if (const Qel::CPtr<IExportProperties> bag = GetFileOptions().GetProperties();
        !bag || !bag->GetProperty("ExportTargetProperty"))
      ExportSettings::FoldImageSettingsIntoFileOptions(GetFileOptions());
  // Fields to black out are chosen from the profile's definition: without one there is nothing to choose.
  if (!GetDefinition())
    for (Wex::UINT id : {IDC_REDACT, IDC_REDACTED_FIELDS})
      if (Wex::HWND control = GetDlgItem(id)) control->hide();
  return CFileExportOptionsDialog::OnInitDialog();
}

void CImageFileExportOptionsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  // The hidden box keeps its loaded state without a definition, so saving leaves the stored list as it was.
  bool redact = !GetFileOptions().GetRedactedFields().IsEmpty();
  dx.Check(IDC_REDACT, redact);
  CFileExportOptionsDialog::DoDataExchange(dx);
  if (!dx.IsSaving()) return;
  if (!redact) GetFileOptions().SetRedactedFields({});
  // The image files take the name template the pane edits.
  const Qel::CPtr<IFileNamingOptions> imageNaming = GetFileOptions().GetImageOptions()->GetFileNaming();
  ExportSettings::ResetFileNamingOptions(*imageNaming, false);
  imageNaming->SetTemplate(GetFileOptions().GetFileNaming()->GetTemplate());
  SetExportTargetProperty(GetFileOptions(), *GetOrDeriveExportTarget(GetFileOptions()));
}

void CImageFileExportOptionsDialog::DoUpdateUI() {
  CFileExportOptionsDialog::DoUpdateUI();
  if (Wex::HWND button = GetDlgItem(IDC_REDACTED_FIELDS))
    button->setEnabled(GetDefinition() && IsDlgButtonChecked(IDC_REDACT));
  if (Wex::HWND box = GetDlgItem(IDC_REDACT)) box->setEnabled(GetDefinition() != nullptr);
}

bool CImageFileExportOptionsDialog::NeedsMultiPageFormat() const {
  // The one-file layout adds every document's pages to the end of its file, as the template's "add to the end" does.
  if (dynamic_cast<const CDataExportToOneFileDialog*>(GetLayoutDialog())) return true;
  const auto* named = dynamic_cast<const CDataExportUsingTemplateDialog*>(GetLayoutDialog());
  return named && named->GetSelectedExistingFileAction() == EFA_Append;
}

void CImageFileExportOptionsDialog::RefreshFormatList() {
  auto* formats = qobject_cast<QComboBox*>(GetDlgItem(IDC_IMAGE_FORMAT));
  if (!formats) Qel::GenerateInternalError();
  const int remembered = formats->currentIndex() >= 0 ? formats->currentData().toInt() : -1;
  const bool multiPageOnly = NeedsMultiPageFormat();
  const QSignalBlocker quiet(formats);
  formats->clear();
  for (int row = 0; row < ExportSettings::IFR_Count; ++row)
    if (const ExportSettings::CImageFormatRow& format = ExportSettings::GetImageFormatRow(row);
        !multiPageOnly || format.multiPage)
      formats->addItem(Qel::GetMessageText(format.caption).Q(), row);
  formats->setCurrentIndex(std::max(0, formats->findData(remembered)));
}

void CImageFileExportOptionsDialog::OnRedactedFields() {
  if (!GetDefinition()) Qel::GenerateInternalError();
  Qel::CArray<Qel::CPtr<IPersistentReference>> fields = GetFileOptions().GetRedactedFields();
  CSelectFieldToRedactionDialog dialog(GetSafeHwnd(), GetDefinition(), fields);
  if (dialog.DoModal() != 1) return;
  GetFileOptions().SetRedactedFields(fields);
  CheckDlgButton(IDC_REDACT, fields.IsEmpty() ? 0 : 1);
}
