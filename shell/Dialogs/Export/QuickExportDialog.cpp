/*
 * Runs the dialog that picks the folder, file type and name of a quick export, editing a duplicate
 * of the caller's options. The constructor settles the list rows and the starting folder,
 * OnInitDialog fills the controls, and DoDataExchange loads, validates or saves the name and type.
 * The folder stays in its edit control, read through FolderTyped, until SaveName writes it to the
 * options. OnOK confirms a missing folder before validating, because validation accepts such a
 * folder only once it has been agreed to. OnSettings first stores the current choices, so that the
 * full settings dialog starts from them.
 */
#include "Dialogs/Export/QuickExportDialog.h"

#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "ExportTarget.h"
#include "FileNameTemplate.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

using namespace FormsController;
using namespace ExportSettings;

namespace QuickExportTools {

// Callers use the result without a null check, so a missing control or one of another class is an
// internal error here.
QComboBox* TypeList(const Wex::CDialog& dialog) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(CFileExportDestinationDialog::IDC_FILE_TYPE));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

// The data formats offered for new choices; a stored legacy spreadsheet format is shown (the run refuses it) but
// not offered otherwise.
std::vector<int> DataRows(int stored) {
  std::vector<int> rows{DFF_Xml, DFF_Csv, DFF_Txt, DFF_Dbf};
  if (stored == DFF_Xls) rows.insert(rows.begin(), DFF_Xls);
  return rows;
}

// The index tag without its closing bracket, so that index tags with field names match too.
QString IndexTagStart() {
  QString tag = Qel::GetMessageText("MSG_EN_DEFAULT_INDEX_VALUE").Q();
  tag.chop(1);
  return tag;
}

// One bracket of either kind is enough, so a half-typed tag is also treated as a template and not
// as the name of a file on disk.
bool HasTag(const QString& name) { return name.contains(QLatin1Char('<')) || name.contains(QLatin1Char('>')); }

}  // namespace QuickExportTools

using namespace QuickExportTools;

WEX_MESSAGE_MAP(CFileExportDestinationDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CFileExportDestinationDialog::IDC_SETTINGS,
                                 &CFileExportDestinationDialog::OnSettings),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExportDestinationDialog::IDC_BROWSE,
                                 &CFileExportDestinationDialog::OnBrowse)})

CFileExportDestinationDialog::CFileExportDestinationDialog(Wex::HWND parent, IFileExportOptions* options,
                                                           const QString& projectFolder,
                                                           IDocumentTemplatesDB* definitions, bool images)
    : Wex::CDialog("IDD_SH_EXPORT_FILE_DESTINATION"),
      m_parent(parent),
      m_projectFolder(projectFolder),
      m_definitions(definitions),
      m_images(images) {
  if (!options) Qel::GenerateInternalError();
  // Everything below changes this duplicate, so cancelling leaves the caller's options as they
  // were.
  m_options = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*options));
  m_options->SetExportsData(!images);
  if (images) m_options->SetExportsImages(true);
  // Image settings written by the image options' naming are shown where this dialog edits them.
  const Qel::CPtr<IExportProperties> bag = m_options->GetProperties();
  // Folding is done only while no export target is stored and the image options hold a folder or a
  // name template of their own; with a stored target the file options are taken as they stand.
  if (images && !(bag && bag->GetProperty("ExportTargetProperty")) &&
      (!m_options->GetImageOptions()->GetFolder().IsEmpty() ||
       !m_options->GetImageOptions()->GetFileNaming()->GetTemplate().IsEmpty()))
    FoldImageSettingsIntoFileOptions(*m_options);
  if (images) {
    // In image mode a row is an index into the image format table, in data mode it is the file
    // format value itself. RowOf, SaveName and ApplyChosenFileType all depend on this difference.
    for (int row = 0; row < IFR_Count; ++row) m_rows.push_back(row);
  } else {
    m_rows = DataRows(m_options->GetFileFormat());
  }
  // The folder the dialog opens in: the options' one (beside the project when relative), else the project's.
  QString folder = m_options->GetFolder().Q();
  // The image folder is taken relative to the export folder: "Out" and "Scans" give "Out/Scans",
  // while an absolute image folder replaces the first part.
  if (images && !m_options->GetImageOptions()->GetFolder().IsEmpty())
    folder = QDir(folder).filePath(m_options->GetImageOptions()->GetFolder().Q());
  // With the project in "D:/P", "Out/Scans" becomes "D:/P/Out/Scans". Without a project folder the
  // path stays relative, and validation refuses it until the user enters an absolute one.
  if (QDir::isRelativePath(folder) && !m_projectFolder.isEmpty()) folder = QDir(m_projectFolder).filePath(folder);
  // A folder that is not there is shown all the same: the user sees where the export goes before being asked to
  // have it made.
  m_initialFolder = QDir::cleanPath(folder);
  if (folder.isEmpty() && !m_projectFolder.isEmpty()) m_initialFolder = QDir::cleanPath(m_projectFolder);
}

CFileExportDestinationDialog::~CFileExportDestinationDialog() = default;

bool CFileExportDestinationDialog::OnInitDialog() {
  SetWindowText(
      Qel::GetMessageText(m_images ? "MSG_SH_EXPORT_TYPE_CAPTION_IMAGE_FILE" : "MSG_SH_EXPORT_TYPE_CAPTION_FILE"));
  SetDlgItemText(IDC_FOLDER_LABEL, Qel::GetMessageText("MSG_SH_EXPORT_DESTINATION"));
  SetDlgItemText(IDC_TYPE_LABEL, Qel::GetMessageText("MSG_SH_EXPORT_TYPE"));
  SetDlgItemText(IDC_NAME_LABEL, Qel::GetMessageText("MSG_SH_EXPORT_PREFIX"));
  SetDlgItemText(Qel::IDOK, Qel::GetMessageText("MSG_SH_EXPORT_BEGIN"));
  QComboBox* list = TypeList(*this);
  list->clear();
  // Each item carries its row as item data, and later code reads that data instead of the list
  // position. The list must be filled before a load, which selects the type by searching for this
  // data.
  for (int row : m_rows) {
    if (m_images) {
      const CImageFormatRow& format = GetImageFormatRow(row);
      list->addItem(Qel::GetMessageText(format.caption).Q() + QStringLiteral(" (*.") +
                        m_options->GetImageOptions()->GetFileExtension(format.format).Q() + QLatin1Char(')'),
                    row);
    } else {
      list->addItem(GetDataFileFormatName(row).Q() + QStringLiteral(" (*.") + m_options->GetFileExtension(row).Q() +
                        QLatin1Char(')'),
                    row);
    }
  }
  // The folder is set here because the loading branch of DoDataExchange doesn't touch it; a reload
  // therefore keeps what the user typed.
  SetDlgItemText(IDC_FOLDER, QDir::toNativeSeparators(m_initialFolder));
  return Wex::CDialog::OnInitDialog();
}

int CFileExportDestinationDialog::RowOf() const {
  if (m_images) {
    const Qel::CPtr<IImageSavingOptions> images = m_options->GetImageOptions();
    return FindImageFormatRow(images->GetFormat(), images->IsPdfA());
  }
  return m_options->GetFileFormat();
}

// Brings the typed text to one form, with forward slashes and no trailing one, so that it can be
// compared with m_folderToBeMade. Empty input stays empty.
QString CFileExportDestinationDialog::FolderTyped() const {
  return QDir::cleanPath(QDir::fromNativeSeparators(GetDlgItemText(IDC_FOLDER).Q().trimmed()));
}

void CFileExportDestinationDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    // The first source that isn't empty wins: the naming template, then the file name of the
    // stored path, then for images the same two from the image options.
    QString name = m_options->GetFileNaming()->GetTemplate().Q();
    if (name.isEmpty()) name = QFileInfo(m_options->GetFilePath().Q()).fileName();
    if (name.isEmpty() && m_images) name = m_options->GetImageOptions()->GetFileNaming()->GetTemplate().Q();
    if (name.isEmpty() && m_images) name = QFileInfo(m_options->GetImageOptions()->GetFilePath().Q()).fileName();
    // No template names each file after its definition: the name says so with the definition's tag.
    if (name.isEmpty()) name = Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE").Q();
    // Folders in the name are shown as this system writes them; SaveName stores them as stored templates are.
    SetDlgItemText(IDC_FILE_NAME, Export::ShownFileNameTemplate(name));
    TypeList(*this)->setCurrentIndex(TypeList(*this)->findData(RowOf()));
    return;
  }
  if (dx.IsValidating()) {
    const QString problem = NameProblem(false);
    if (!problem.isEmpty()) dx.Fail(IDC_FILE_NAME, problem);
    const QString folder = FolderTyped();
    // The agreement holds for exactly the folder that was confirmed; typing another missing folder
    // afterwards makes validation fail again.
    const bool toBeMade = !m_folderToBeMade.isEmpty() && folder == m_folderToBeMade;
    if (folder.isEmpty() || QDir::isRelativePath(folder) || (!QFileInfo(folder).isDir() && !toBeMade))
      dx.Fail(IDC_FOLDER, Qel::CError("MSG_SH_EXPORT_FOLDER_NOT_THERE", {folder}).GetMessageText());
    return;
  }
  // SaveName takes the extension from the selected row and not from the stored format, so it works
  // before the new type is applied.
  SaveName();
  ApplyChosenFileType();
}

// A name such as ".csv" counts as empty, since it has an extension but nothing before it.
// OnSettings lets an empty name pass; validation on OK doesn't.
QString CFileExportDestinationDialog::NameProblem(bool allowEmpty) const {
  const QString name = GetDlgItemText(IDC_FILE_NAME).Q().trimmed();
  if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
    return allowEmpty ? QString() : Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY").Q();
  // The same check as every template: known tags, no character a name cannot hold, every file inside the folder.
  return Export::CheckFileNameTemplate(Export::StoredFileNameTemplate(name), true, false, {}).Text();
}

bool CFileExportDestinationDialog::NamesExistingFile(QString* path) const {
  const QString name = GetDlgItemText(IDC_FILE_NAME).Q().trimmed();
  if (name.isEmpty() || HasTag(name)) return false;
  // The path is handed back even when no file is there, so callers must look at the result before
  // using it.
  const QString full = QDir(FolderTyped()).filePath(name);
  if (path) *path = full;
  return QFileInfo(full).isFile();
}

void CFileExportDestinationDialog::SaveName() {
  QString name = GetDlgItemText(IDC_FILE_NAME).Q().trimmed();
  QString existing;
  // This is asked before the extension is cut off, because the file on disk is found only under
  // the full typed name.
  const bool chosenFile = NamesExistingFile(&existing);
  // The export adds the format's extension itself.
  const int row = TypeList(*this)->currentData().toInt();
  const QString extension =
      QLatin1Char('.') + (m_images ? m_options->GetImageOptions()->GetFileExtension(GetImageFormatRow(row).format)
                                   : m_options->GetFileExtension(row))
                             .Q();
  // With the csv row chosen, "Report.CSV" is stored as "Report", so the export doesn't add a
  // second extension. A name with tags is left as typed.
  if (!HasTag(name) && name.endsWith(extension, Qt::CaseInsensitive)) name.chop(extension.size());
  const Qel::CPtr<IFileNamingOptions> naming = m_options->GetFileNaming();
  ResetFileNamingOptions(*naming, false);
  // Index fields are kept only while the name names them.
  if (!name.contains(IndexTagStart())) naming->SetIndexFields({});
  const QString stored = Export::StoredFileNameTemplate(name);
  naming->SetTemplate(stored);
  // Without a chosen file the path is cleared, otherwise an earlier file would stay in the options
  // beside the new template.
  m_options->SetFilePath(chosenFile ? existing : QString());
  // A file chosen is that file: no subfolder of the batch in front of it.
  if (chosenFile) m_options->SetSubfolderPerBatch(0);
  // In image mode the image options get the same template and path, so both sets of naming options
  // agree.
  if (m_images) {
    const Qel::CPtr<IImageSavingOptions> images = m_options->GetImageOptions();
    ResetFileNamingOptions(*images->GetFileNaming(), false);
    images->GetFileNaming()->SetTemplate(stored);
    images->SetFilePath(chosenFile ? existing : QString());
  }
  m_options->SetFolder(FolderTyped());
  // Settings written by a layout that is no template are derived again from what the dialog set.
  const Qel::CPtr<IExportProperties> bag = m_options->GetProperties();
  // This comes last because the target is derived from the options, which must already hold the
  // new name, path and folder. A target of the template kind is left alone.
  if (const Qel::CPtr<Qel::IObject> stored = bag ? bag->GetProperty("ExportTargetProperty") : Qel::CPtr<Qel::IObject>())
    if (auto* target = dynamic_cast<CExportTarget*>(stored.Get()); target && target->Kind != ETK_Template)
      SetExportTargetProperty(*m_options, *DeriveExportTarget(*m_options));
}

void CFileExportDestinationDialog::ApplyChosenFileType() {
  QComboBox* list = TypeList(*this);
  if (list->currentIndex() < 0) return;
  const int row = list->currentData().toInt();
  if (!m_images) {
    // Defaults are applied only when the format really changes, so choices made in the settings
    // dialog survive when the same type is saved again.
    if (row != m_options->GetFileFormat()) {
      m_options->SetFileFormat(row);
      ApplyDataFileFormatDefaults(*m_options);
    }
    return;
  }
  const CImageFormatRow& format = GetImageFormatRow(row);
  const Qel::CPtr<IImageSavingOptions> images = m_options->GetImageOptions();
  // PDF and PDF/A share one format, so switching between them skips this block and keeps
  // compression, grouping and colour.
  if (format.format != images->GetFormat()) {
    images->SetFormat(format.format);
    images->SetCompression(format.compression);
    images->SetPageGrouping(format.multiPage ? EPG_FilePerDocument : EPG_FilePerPage);
    images->SetColourMode(ECM_Gray);
  }
  // The format is read again because it may just have been set above. For other formats the PDF/A
  // flag keeps its value.
  if (images->GetFormat() == EIF_Pdf) images->SetPdfA(row == IFR_PdfA);
}

bool CFileExportDestinationDialog::ConfirmFolder() {
  const QString folder = FolderTyped();
  // Empty and relative folders pass without a question because validation refuses them with its
  // own message. So does a path that names a file: it exists, but it is no directory.
  if (folder.isEmpty() || QDir::isRelativePath(folder) || QFileInfo::exists(folder) || folder == m_folderToBeMade)
    return true;
  const int answer = Qel::MessageBoxW(
      Qel::CError("MSG_SH_DEFAULT_EXPORT_DATA_FOLDER_DOESNOT_EXIST", {QDir::toNativeSeparators(folder)})
          .GetMessageText(),
      Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd());
  if (answer == Qel::IDYES) {
    m_folderToBeMade = folder;
    return true;
  }
  // The documents folder goes into the edit control, where validation and SaveName will read it;
  // if it is missing too, it is marked to be made without a second question. When no documents
  // folder was set, No acts like Cancel.
  if (answer == Qel::IDNO && !m_documentsFolder.isEmpty()) {
    SetDlgItemText(IDC_FOLDER, QDir::toNativeSeparators(m_documentsFolder));
    if (!QFileInfo(m_documentsFolder).isDir()) m_folderToBeMade = m_documentsFolder;
    return true;
  }
  if (Wex::HWND edit = GetDlgItem(IDC_FOLDER)) edit->setFocus();
  return false;
}

void CFileExportDestinationDialog::OnOK() {
  if (!ConfirmFolder() || !ValidateData()) return;
  // A file of that name is replaced only when the user says so.
  QString existing;
  // The question comes before SaveData, so declining returns to the open dialog with nothing saved
  // by this attempt. Other actions for existing files need no question here.
  if (NamesExistingFile(&existing) && m_options->GetExistingFileAction() == EFA_Rewrite &&
      Qel::MessageBoxW(Qel::CMessage("MSG_SH_REPLACE_EXISTING_FILE", QDir::toNativeSeparators(existing)),
                       Qel::MB_YESNO | Qel::MB_ICONWARNING, {}, GetSafeHwnd()) != Qel::IDYES)
    return;
  if (!SaveData()) return;
  CloseDialog(Qel::IDOK);
}

void CFileExportDestinationDialog::OnSettings() {
  ApplyChosenFileType();
  if (const QString problem = NameProblem(true); !problem.isEmpty()) {
    Qel::MessageBoxW(problem, Qel::MB_OK | Qel::MB_ICONWARNING, {}, GetSafeHwnd());
    return;
  }
  // The name and folder go into the working copy before the settings open, and they stay there
  // even if the settings are cancelled.
  SaveName();
  CExportSettingsDialog settings(GetSafeHwnd(), m_options.Get(), nullptr, nullptr, ESM_BatchExport,
                                 m_definitions.Get());
  if (settings.DoModal() != Qel::IDOK) return;
  // The same object stays in use: the settings are copied into it.
  Qel::CopyObject(*m_options, *settings.GetOptions());
  // Loading refreshes the name and the type only, so the folder is set separately below, with a
  // relative one resolved against the project folder as in the constructor.
  LoadData();
  SetDlgItemText(IDC_FOLDER, QDir::toNativeSeparators(
                                 QDir::isRelativePath(m_options->GetFolder().Q()) && !m_projectFolder.isEmpty()
                                     ? QDir::cleanPath(QDir(m_projectFolder).filePath(m_options->GetFolder().Q()))
                                     : m_options->GetFolder().Q()));
}

void CFileExportDestinationDialog::OnBrowse() {
  QFileDialog dialog(GetSafeHwnd(), Qel::GetMessageText("MSG_SH_EXPORT_CHOOSE_FOLDER").Q(), FolderTyped());
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  Wex::SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  // Only the edit control changes; the options receive the folder when SaveName runs.
  SetDlgItemText(IDC_FOLDER, QDir::toNativeSeparators(QDir::cleanPath(dialog.selectedFiles().front())));
}
