/*
 * Lets the user decide where exported files go and what they are called, with one child dialog per
 * layout: one file, separate files, hot folder, or names built from a template. A common base
 * class supplies browsing and path checks. Each DoDataExchange has three passes: loading fills the
 * controls from the export options or from defaults, validating reports bad text, and saving
 * writes folder, naming, grouping and existing-file action along with the layout kind. The fixed
 * layouts dictate grouping and action, while the template layout offers a choice and edits a
 * private copy of the naming options until it is saved.
 */
#include "Dialogs/Export/FileLayouts.h"

#include "Views/NestedDialog.h"

#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "FileNameTemplate.h"
#include "Services/ApplicationServices.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalBlocker>

using namespace FormsController;

namespace {

QString LayoutTag(const char* key) { return Qel::GetMessageText(key).Q(); }
// The tag ends in the backslash that separates folders in a stored template, so a name can be
// appended directly. Code that looks for the batch folder or removes it must use this same string,
// separator included.
QString BatchFolderTag() { return LayoutTag("MSG_EN_DEFAULT_BATCH_TITLE") + QLatin1Char('\\'); }

// The folder part of a typed path without its trailing "/" ("/" itself stays).
QString FolderOf(const QString& path) {
  QString folder = Qel::FileSystem::GetDrivePath(path).Q();
  // The length test keeps the root folder: "/out/" becomes "/out", but "/" is not cut down to an
  // empty string, which would mean no folder at all.
  if (folder.size() > 1 && folder.endsWith(QLatin1Char('/'))) folder.chop(1);
  return folder;
}

// Joins without doubling the separator: "/out" and "data" give "/out/data", "/" and "data" give
// "/data". With an empty folder the name comes back alone, so a relative name does not turn into
// one under the root.
QString JoinFolder(const QString& folder, const QString& name) {
  if (folder.isEmpty()) return name;
  return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Image-file options group the pages of documents named alike; the layouts decide it along with the grouping.
void SetImageGrouping(IFileExportOptions& options, bool grouping) {
  // Options that export data are left alone, so the grouping the caller has just set stands. For
  // image-only options the file grouping is overwritten with 2 whatever it was, which is why
  // callers set their own grouping before this call and not after it.
  if (options.ExportsData()) return;
  options.GetImageOptions()->SetFileGrouping(grouping);
  options.SetFileGrouping(2);
}

}  // namespace

namespace ExportSettings {

// Selects the row whose item data is the kind, and widens the popup to the longest entry so that
// long names are not cut. A kind that is not in the list leaves the box with no selection, as
// findData then gives -1.
void ShowLayoutChoice(QComboBox* layouts, int kind) {
  const QFontMetrics metrics(layouts->font());
  int widest = 0;
  for (int i = 0; i < layouts->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(layouts->itemText(i)));
  layouts->view()->setMinimumWidth(widest + 7);
  // The blocker must exist before the index is set: otherwise the box would signal this change to
  // its listeners as if the choice had just been made there.
  const QSignalBlocker quiet(layouts);
  layouts->setCurrentIndex(layouts->findData(kind));
}

// True just for a move from one of the three fixed kinds to the template kind. Staying on the
// template layout, leaving it, or coming from some other kind gives false.
bool IsSwitchToTemplateLayout(int oldKind, int newKind) {
  return (oldKind == ETK_OneFile || oldKind == ETK_SeparateFiles || oldKind == ETK_HotFolder) &&
         newKind == ETK_Template;
}

// This is the text for the error message, not the check itself. CheckPathText refuses "/" in a
// quick export on its own, so the two conditions have to stay in step.
QString ForbiddenFileNameCharacters(bool quickExport) {
  QString list = QStringLiteral(": * ? \" < > |");
  if (quickExport) list += QStringLiteral(" /");
  return list;
}

QString DefaultLayoutFolder(const IFileExportOptions& options) {
  const QString name = LayoutTag(options.ExportsData() ? "MSG_SH_EXPORT_DEFAULT_FOLDER_NAME"
                                                       : "MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME");
  // A server project's settings are the workers' and every station's as much as this user's: the folder proposed is
  // a relative one, which lies in the documents folder of whoever exports, never this user's own home.
  if (IMainFrameAccess* frame = GetMainFrameAccess(); frame && frame->GetTaskManager()) return name;
  // Without a task manager the proposal is an absolute path: a documents folder
  // "/home/u/Documents" and the name "Export" give "/home/u/Documents/Export".
  const QString documents = Qel::FileSystem::GetSpecialFolder(Qel::FileSystem::SF_Documents).Q();
  return QDir::cleanPath(documents + QLatin1Char('/') + name);
}

// The proposed file name, without a folder. Besides starting a new layout, it stands in for a
// blank stored name when the one-file and separate-files dialogs load.
QString DefaultLayoutPrefix(const IFileExportOptions& options) {
  return LayoutTag(options.ExportsData() ? "MSG_SH_EXPORT_DEFAULT_NAME_PREFIX"
                                         : "MSG_SH_EXPORT_IMAGES_DEFAULT_NAME_PREFIX");
}

CFileLayoutDialog::CFileLayoutDialog(const Qel::CUnicodeString& templateKey, IFileExportOptions* options,
                                     bool useDefaults, int mode)
    : Wex::CDialog(templateKey), m_options(options), m_useDefaults(useDefaults), m_mode(mode) {
  // The other methods use m_options without testing it, so a null pointer is stopped here.
  if (!options) Qel::GenerateInternalError();
}

Wex::HWND CFileLayoutDialog::CreateChild(Wex::HWND parent) { return CreateChildDialog(*this, parent); }

// Picks a folder into the given edit box. The box changes only when the dialog is accepted with a
// selection, and the options are not touched until the saving pass.
void CFileLayoutDialog::BrowseFolder(Wex::UINT editId) {
  QString start = GetDlgItemText(editId).Q().trimmed();
  // A folder that cannot be reached is dropped as the starting point, so the dialog opens at its
  // default place.
  if (!start.isEmpty() && !Qel::FileSystem::AccessDir(start)) start.clear();
  QFileDialog dialog(GetSafeHwnd(), QString(), start);
  dialog.setFileMode(QFileDialog::Directory);
  dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
  Wex::SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  SetDlgItemText(editId, QDir::cleanPath(dialog.selectedFiles().front()));
}

// Picks a file into the given edit box, starting from the path typed there. If the typed folder
// cannot be reached, the whole text is dropped, so neither folder nor name is preselected. A bare
// name has no folder to test and is kept.
void CFileLayoutDialog::BrowseFile(Wex::UINT editId, bool rebuildName) {
  QString text = GetDlgItemText(editId).Q().trimmed();
  const QString folder = FolderOf(text);
  if (!folder.isEmpty() && !Qel::FileSystem::AccessDir(folder)) text.clear();
  QFileDialog dialog(GetSafeHwnd(), QString(), FolderOf(text));
  // The file may be new: the export makes it.
  dialog.setFileMode(QFileDialog::AnyFile);
  // No overwrite question is asked here, since choosing a name writes nothing. What happens to a
  // file already there is decided by the layout's existing-file action.
  dialog.setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
  // The filter needs an extension: "Text" and "csv" give "Text (*.csv)". Both values go in through
  // one arg call, so a "%2" inside the description is not replaced.
  if (!m_extension.isEmpty()) dialog.setNameFilter(QStringLiteral("%1 (*.%2)").arg(m_formatName, m_extension));
  if (!text.isEmpty()) dialog.selectFile(Qel::FileSystem::GetNameExt(text).Q());
  Wex::SizeFileDialog(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
  const QString chosen = QDir::cleanPath(dialog.selectedFiles().front());
  SetDlgItemText(editId, rebuildName ? JoinFolder(FolderOf(chosen), Qel::FileSystem::GetNameExt(chosen).Q()) : chosen);
}

// The validating pass for boxes that hold a file name with or without a folder. Blank text fails,
// and so does a path whose name part is blank, because the saving pass stores that part as the
// naming template.
void CFileLayoutDialog::CheckPathText(Wex::CDataExchange& dx, Wex::UINT editId) {
  const QString text = GetDlgItemText(editId).Q().trimmed();
  if (text.isEmpty() || Qel::FileSystem::GetNameExt(text).Q().trimmed().isEmpty())
    dx.Fail(editId, Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY"));
  // In a quick export the box holds a bare name and the folder comes from elsewhere, so a "/" is
  // refused there although it is fine in a full path.
  if (!Qel::FileSystem::CheckName(text) || (QuickExport() && text.contains(QLatin1Char('/'))))
    dx.Fail(editId, Qel::CMessage("MSG_SH_FILE_PREFIX_INVALID", ForbiddenFileNameCharacters(QuickExport())));
}

// Unlike a file name, a folder may be empty. The text is checked untrimmed, which is also how the
// hot-folder and template dialogs save it.
void CFileLayoutDialog::CheckFolderText(Wex::CDataExchange& dx, Wex::UINT editId) {
  const QString text = GetDlgItemText(editId).Q();
  if (!text.isEmpty() && !Qel::FileSystem::CheckName(text))
    dx.Fail(editId, Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_INVALID"));
}

}  // namespace ExportSettings

using namespace ExportSettings;

// ---- one file

WEX_MESSAGE_MAP(CDataExportToOneFileDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CDataExportToOneFileDialog::IDC_BROWSE,
                                 &CDataExportToOneFileDialog::OnBrowse)})

CDataExportToOneFileDialog::CDataExportToOneFileDialog(IFileExportOptions* options, bool useDefaults, int mode)
    : CFileLayoutDialog("IDD_SH_DATA_EXPORT_TO_ONE_FILE_SETTINGS_DIALOG", options, useDefaults, mode) {}

// Both values feed the name filter in BrowseFile; an empty extension means no filter.
void CDataExportToOneFileDialog::SetFileFormat(const QString& description, const QString& extension) {
  m_formatName = description;
  m_extension = extension;
}

bool CDataExportToOneFileDialog::OnInitDialog() {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PATH))) edit->setMaxLength(200);
  // A quick export edits just the name, so there is no folder to browse for.
  if (QuickExport())
    if (Wex::HWND browse = GetDlgItem(IDC_BROWSE)) browse->hide();
  return Wex::CDialog::OnInitDialog();
}

// The box shows folder and name as one path, which loading joins and saving splits again. In a
// quick export it shows the name alone.
void CDataExportToOneFileDialog::DoDataExchange(Wex::CDataExchange& dx) {
  const QString prefix = DefaultLayoutPrefix(*m_options);
  if (dx.IsLoading()) {
    QString shown;
    if (!QuickExport()) {
      // A stored empty name (the export then names the file after the definition) shows the default name, which
      // the check passes.
      QString naming = m_options->GetFileNaming()->GetTemplate().Q();
      if (naming.trimmed().isEmpty()) naming = prefix;
      shown = m_useDefaults ? JoinFolder(DefaultLayoutFolder(*m_options), prefix)
                            : JoinFolder(m_options->GetFolder().Q(), naming);
    } else if (m_useDefaults) {
      shown = prefix;
    } else {
      const QString path = m_options->GetFilePath().Q();
      // A file path already set in the options wins over the naming template. Saving makes the
      // same choice, so the name goes back to the place it was read from.
      shown = path.isEmpty() ? m_options->GetFileNaming()->GetTemplate().Q() : Qel::FileSystem::GetNameExt(path).Q();
    }
    SetDlgItemText(IDC_PATH, shown);
    return;
  }
  if (dx.IsValidating()) return CheckPathText(dx, IDC_PATH);
  const QString text = GetDlgItemText(IDC_PATH).Q().trimmed();
  const Qel::CPtr<IFileNamingOptions> naming = m_options->GetFileNaming();
  // The naming object is changed in place and not handed back to the options, so this relies on
  // GetFileNaming giving the object the options hold. The reset comes before SetTemplate so that
  // the typed name is written last.
  ResetFileNamingOptions(*naming, true);
  if (!QuickExport()) {
    // "/out/data" is stored as folder "/out" and template "data".
    m_options->SetFolder(FolderOf(text));
    naming->SetTemplate(Qel::FileSystem::GetNameExt(text));
  } else if (m_options->GetFilePath().IsEmpty()) {
    naming->SetTemplate(text);
  } else {
    // Only the name changes and the folder of the path is kept: "/out/old.xml" with "new.xml"
    // typed becomes "/out/new.xml".
    m_options->SetFilePath(JoinFolder(FolderOf(m_options->GetFilePath().Q()), text));
  }
  // These values belong to the layout and are written on each save, so whatever another layout
  // left behind does not survive the switch.
  m_options->SetFileGrouping(2);
  m_options->SetSubfolderPerBatch(0);
  m_options->SetExistingFileAction(EFA_Append);
  SetExportTargetKind(*m_options, ETK_OneFile);
}

// ---- separate files

WEX_MESSAGE_MAP(CDataExportAsSeparateFilesDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CDataExportAsSeparateFilesDialog::IDC_BROWSE,
                                 &CDataExportAsSeparateFilesDialog::OnBrowse)})

CDataExportAsSeparateFilesDialog::CDataExportAsSeparateFilesDialog(IFileExportOptions* options, bool useDefaults,
                                                                   int mode)
    : CFileLayoutDialog("IDD_SH_DATA_EXPORT_TO_SEPARATE_FILES_SETTINGS_DIALOG", options, useDefaults, mode) {}

void CDataExportAsSeparateFilesDialog::SetFileFormat(const QString& description, const QString& extension) {
  m_formatName = description;
  m_extension = extension;
}

bool CDataExportAsSeparateFilesDialog::OnInitDialog() {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PATH))) edit->setMaxLength(200);
  if (QuickExport())
    if (Wex::HWND browse = GetDlgItem(IDC_BROWSE)) browse->hide();
  return Wex::CDialog::OnInitDialog();
}

// The batch folder is held twice, as the subfolder flag and as a leading tag in the naming
// template. Loading turns the flag into the check box and takes the tag out of the name; saving
// writes both again from the box.
void CDataExportAsSeparateFilesDialog::DoDataExchange(Wex::CDataExchange& dx) {
  const QString batchFolder = BatchFolderTag();
  if (dx.IsLoading()) {
    // Starting from defaults leaves the box clear, even if the options still carry the flag from
    // an earlier layout.
    const bool subfolder = !m_useDefaults && m_options->GetSubfolderPerBatch() == 1;
    CheckDlgButton(IDC_BATCH_SUBFOLDER, subfolder ? 1 : 0);
    QString shown;
    if (m_useDefaults) {
      const QString prefix = DefaultLayoutPrefix(*m_options);
      shown = QuickExport() ? prefix : JoinFolder(DefaultLayoutFolder(*m_options), prefix);
    } else {
      // The batch folder is the box's: it is not shown in the name, wherever the stored template had it.
      QString naming = m_options->GetFileNaming()->GetTemplate().Q();
      // Every occurrence of the tag goes, wherever it stands. If nothing but blanks is left, the
      // default prefix is shown, so the box does not load with a name that the check would refuse.
      naming.remove(batchFolder);
      if (naming.trimmed().isEmpty()) naming = DefaultLayoutPrefix(*m_options);
      shown = QuickExport() ? naming : JoinFolder(m_options->GetFolder().Q(), naming);
    }
    SetDlgItemText(IDC_PATH, shown);
    return;
  }
  if (dx.IsValidating()) return CheckPathText(dx, IDC_PATH);
  const QString text = GetDlgItemText(IDC_PATH).Q().trimmed();
  const bool subfolder = IsDlgButtonChecked(IDC_BATCH_SUBFOLDER);
  const Qel::CPtr<IFileNamingOptions> naming = m_options->GetFileNaming();
  ResetFileNamingOptions(*naming, true);
  m_options->SetSubfolderPerBatch(subfolder ? 1 : 0);
  QString name = text;
  if (!QuickExport()) {
    m_options->SetFolder(FolderOf(text));
    name = Qel::FileSystem::GetNameExt(text).Q();
  }
  // With the box ticked, "data" is stored as the batch tag, a backslash and "data"; with it clear,
  // as "data" alone. The tag was removed on loading, so repeated saves do not pile it up.
  naming->SetTemplate((subfolder ? batchFolder : QString()) + name);
  m_options->SetFileGrouping(1);
  // Must follow SetFileGrouping(1). A data export keeps the 1, while image-only options end up
  // with file grouping 2 and the image options' own grouping turned off.
  SetImageGrouping(*m_options, false);
  m_options->SetExistingFileAction(EFA_AddSuffix);
  SetExportTargetKind(*m_options, ETK_SeparateFiles);
}

// Keeps the sample line in step with the box and the path. For "/out/data" and a batch title "B"
// it shows "/out/B/data", with "/" where the stored template has a backslash.
void CDataExportAsSeparateFilesDialog::DoUpdateUI() {
  Wex::HWND sample = GetDlgItem(IDC_SAMPLE);
  if (!sample) return;
  const bool subfolder = IsDlgButtonChecked(IDC_BATCH_SUBFOLDER);
  sample->setVisible(subfolder);
  if (!subfolder) return;
  const QString text = GetDlgItemText(IDC_PATH).Q().trimmed();
  const QString shown = JoinFolder(FolderOf(text), LayoutTag("MSG_EN_DEFAULT_BATCH_TITLE") + QLatin1Char('/') +
                                                       Qel::FileSystem::GetNameExt(text).Q());
  const QString sampleText = Qel::CMessage("MSG_SH_SAMPLE", shown).Q();
  // The label is set only when its text differs, so an update that changes nothing leaves the
  // control alone.
  if (GetDlgItemText(IDC_SAMPLE).Q() != sampleText) SetDlgItemText(IDC_SAMPLE, sampleText);
}

// ---- hot folder

WEX_MESSAGE_MAP(CDataExportRecreateHotFolderDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CDataExportRecreateHotFolderDialog::IDC_BROWSE,
                                 &CDataExportRecreateHotFolderDialog::OnBrowse)})

CDataExportRecreateHotFolderDialog::CDataExportRecreateHotFolderDialog(IFileExportOptions* options, bool useDefaults,
                                                                       int mode)
    : CFileLayoutDialog("IDD_SH_DATA_EXPORT_AS_HOTFOLDER_SETTINGS_DIALOG", options, useDefaults, mode) {}

bool CDataExportRecreateHotFolderDialog::OnInitDialog() {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER))) {
    edit->setMaxLength(200);
    // The saving pass does not write the folder in a quick export, so the box is there to be read
    // and not edited.
    edit->setReadOnly(QuickExport());
  }
  if (QuickExport())
    if (Wex::HWND browse = GetDlgItem(IDC_BROWSE)) browse->hide();
  return Wex::CDialog::OnInitDialog();
}

// This layout asks for a folder and nothing else; the file names come from a fixed template. An
// empty folder passes the check.
void CDataExportRecreateHotFolderDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    QString shown;
    if (!QuickExport())
      shown = m_useDefaults ? DefaultLayoutFolder(*m_options) : m_options->GetFolder().Q();
    else
      shown = m_options->GetFilePath().IsEmpty() ? m_options->GetFolder().Q() : FolderOf(m_options->GetFilePath().Q());
    SetDlgItemText(IDC_FOLDER, shown);
    return;
  }
  if (dx.IsValidating()) return CheckFolderText(dx, IDC_FOLDER);
  if (!QuickExport()) m_options->SetFolder(GetDlgItemText(IDC_FOLDER));
  m_options->SetFileGrouping(2);
  m_options->SetSubfolderPerBatch(0);
  m_options->SetExistingFileAction(EFA_Rewrite);
  // Comes after the file grouping, which it sets again to 2 for image-only options while turning
  // on grouping in the image options.
  SetImageGrouping(*m_options, true);
  const Qel::CPtr<IFileNamingOptions> naming = m_options->GetFileNaming();
  ResetFileNamingOptions(*naming, true);
  // The reset has to come first, then the template is built from two tags with a backslash between
  // them, so the first tag names a folder and the second the file in it.
  naming->SetTemplate(LayoutTag("MSG_EN_DEFAULT_IMPORT_SUBFOLDER_VALUE") + QLatin1Char('\\') +
                      LayoutTag("MSG_EN_DEFAULT_SOURCEFILE_VALUE"));
  SetExportTargetKind(*m_options, ETK_HotFolder);
}

// ---- named by template

WEX_MESSAGE_MAP(CDataExportUsingTemplateDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CDataExportUsingTemplateDialog::IDC_BROWSE,
                                 &CDataExportUsingTemplateDialog::OnBrowse),
                 Wex::MapControl(Wex::BN_CLICKED, CDataExportUsingTemplateDialog::IDC_OPTIONS,
                                 &CDataExportUsingTemplateDialog::EditFileNamingOptions),
                 Wex::MapControl(Wex::CBN_SELCHANGE, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE,
                                 &CDataExportUsingTemplateDialog::OnExistingFileActionChanged)})

CDataExportUsingTemplateDialog::CDataExportUsingTemplateDialog(IFileExportOptions* options, CExportTarget* target,
                                                               bool useDefaults, int mode,
                                                               IDocumentTemplate* definition)
    : CFileLayoutDialog("IDD_SH_DATA_EXPORT_TO_NAMED_FILE_SETTINGS_DIALOG", options, useDefaults, mode),
      m_target(target),
      m_definition(definition) {
  // The target is used later without a null test, both when saving and when the naming dialog is
  // opened.
  if (!target) Qel::GenerateInternalError();
}

// The action is read from the item's data and not from its position. A missing list or an empty
// selection counts as adding a suffix.
int CDataExportUsingTemplateDialog::GetSelectedExistingFileAction() const {
  auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_EXISTING_FILE));
  return list && list->currentIndex() >= 0 ? list->currentData().toInt() : EFA_AddSuffix;
}

bool CDataExportUsingTemplateDialog::OnInitDialog() {
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FOLDER))) {
    edit->setMaxLength(200);
    edit->setReadOnly(QuickExport());
  }
  if (auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_EXISTING_FILE))) {
    // Clearing first keeps entries from being doubled. Each entry carries its action value as
    // data, so the optional last one does not affect how the others are found.
    list->clear();
    // Rows of data are added to a data file; page images to a multi-page image file (TIFF or PDF).
    list->addItem(Qel::GetMessageText("MSG_SH_ADD_TO_END").Q(), int(EFA_Append));
    list->addItem(Qel::GetMessageText("MSG_SH_ADD_SUFFIX").Q(), int(EFA_AddSuffix));
    list->addItem(Qel::GetMessageText("MSG_SH_REWRITE_FILE").Q(), int(EFA_Rewrite));
    // A data export asks about each file there when it runs; image files alone have no rows to leave out.
    if (m_options->ExportsData())
      list->addItem(Qel::GetMessageText("MSG_SH_ASK_ABOUT_EXISTING_FILE").Q(), int(EFA_Ask));
    const QFontMetrics metrics(list->font());
    int widest = 0;
    for (int i = 0; i < list->count(); ++i) widest = std::max(widest, metrics.horizontalAdvance(list->itemText(i)));
    list->view()->setMinimumWidth(widest + 7);
  }
  if (QuickExport())
    if (Wex::HWND browse = GetDlgItem(IDC_BROWSE)) {
      browse->setEnabled(false);
      browse->hide();
    }
  return Wex::CDialog::OnInitDialog();
}

// Loading builds m_naming, the private copy that the box and the naming dialog work on. The
// options see its contents only in the saving pass, so dropping the dialog leaves their naming as
// it was.
void CDataExportUsingTemplateDialog::DoDataExchange(Wex::CDataExchange& dx) {
  auto* list = qobject_cast<QComboBox*>(GetDlgItem(IDC_EXISTING_FILE));
  if (!list) Qel::GenerateInternalError();
  if (dx.IsLoading()) {
    SetDlgItemText(IDC_FOLDER, m_useDefaults ? DefaultLayoutFolder(*m_options) : m_options->GetFolder().Q());
    if (m_useDefaults) {
      // Defaults start from a new naming object, not the stored one, with the default prefix
      // inside a batch folder as its template.
      m_naming = CreateFileNamingOptions();
      ResetFileNamingOptions(*m_naming, false);
      m_naming->SetTemplate(BatchFolderTag() + DefaultLayoutPrefix(*m_options));
    } else {
      m_naming = Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*m_options->GetFileNaming()));
    }
    // The batch folder the separate-files layout kept in its own box is a part of the template here.
    if (m_options->GetSubfolderPerBatch() == 1 && !m_naming->GetTemplate().Q().contains(BatchFolderTag()))
      m_naming->SetTemplate(BatchFolderTag() + m_naming->GetTemplate().Q());
    // The box holds the shown form of the template. Text read back from it goes through
    // StoredFileNameTemplate before it is checked or kept.
    SetDlgItemText(IDC_TEMPLATE, ShownFileNameTemplate(m_naming->GetTemplate().Q()));
    int index = list->findData(m_useDefaults ? int(EFA_Rewrite) : m_options->GetExistingFileAction());
    // The stored action may have no entry, for example asking about existing files when the
    // options export images alone. Adding a suffix is selected then.
    if (index < 0) index = list->findData(int(EFA_AddSuffix));
    list->setCurrentIndex(index);
    // Remembers what the list shows, the fallback above included, so saving can tell whether the
    // user changed it. With defaults, -1 makes the first save count as a change and write the
    // grouping.
    m_loadedAction = m_useDefaults ? -1 : GetSelectedExistingFileAction();
    return;
  }
  const QString typed = StoredFileNameTemplate(GetDlgItemText(IDC_TEMPLATE).Q());
  std::vector<Qel::CPtr<IDocumentTemplate>> definitions;
  // Without a definition the list stays empty, so no index fields are known to the check or to the
  // saved naming.
  if (m_definition) definitions.push_back(m_definition);
  if (dx.IsValidating()) {
    CheckFolderText(dx, IDC_FOLDER);
    if (typed.trimmed().isEmpty()) dx.Fail(IDC_TEMPLATE, Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY"));
    // Index tags name fields of the definition. Subfolders are allowed for image files too: the layout's own
    // default puts each batch in a folder, and the image export makes the folders a name holds.
    const Export::CFileNameProblem problem =
        Export::CheckFileNameTemplate(typed, true, false, Export::CollectIndexFields(definitions));
    if (!problem.IsEmpty()) dx.Fail(IDC_TEMPLATE, problem.Text());
    return;
  }
  const int action = GetSelectedExistingFileAction();
  m_options->SetFolder(GetDlgItemText(IDC_FOLDER));
  // The batch folder is now part of the template text. If the flag stayed at 1, the next load
  // would put the tag back into a template from which the user had removed it.
  m_options->SetSubfolderPerBatch(0);
  m_options->SetExistingFileAction(action);
  // Another action chosen here brings its grouping (numbered files are one a document); the one the options came
  // with keeps theirs.
  const bool actionKept = action == m_loadedAction;
  // If the dialog loaded with appending, saving it unchanged leaves the grouping alone; changing
  // to a suffix writes 1, and changing to rewriting writes 2.
  if (!actionKept) m_options->SetFileGrouping(action == EFA_AddSuffix ? 1 : 2);
  m_naming->SetTemplate(typed);
  // Records those of the definition's index fields that the typed template uses, so it has to be
  // repeated whenever the template changes.
  m_naming->SetIndexFields(Export::CollectTemplateIndexFields(typed, Export::CollectIndexFields(definitions)));
  // The options get a duplicate, so further edits to m_naming while the dialog stays open do not
  // reach them before the next save.
  m_options->SetFileNaming(Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*m_naming)));
  if (!actionKept) SetImageGrouping(*m_options, action != EFA_AddSuffix);
  // The whole target is written here, not just its kind as in the fixed layouts, because the
  // naming dialog may have changed other parts of it.
  m_target->Kind = ETK_Template;
  SetExportTargetProperty(*m_options, *m_target);
}

// Opens the naming dialog on the private copy. The loading pass must have run first, since it
// creates m_naming.
void CDataExportUsingTemplateDialog::EditFileNamingOptions() {
  if (!m_naming) Qel::GenerateInternalError();
  // Text typed in the box is not in m_naming yet, so it is brought over first; otherwise the
  // naming dialog would open on an older template. After a cancel the box still shows the typed
  // text.
  m_naming->SetTemplate(StoredFileNameTemplate(GetDlgItemText(IDC_TEMPLATE).Q()));
  // As names of data files, with their subfolders: the layout names image files the same way.
  CFileNamingOptionsDialog dialog(GetSafeHwnd(), m_naming.Get(), true, *m_target, m_definition.Get(), false);
  if (dialog.DoModal() != Qel::IDOK) return;
  // Copies into the existing target instead of replacing it, because the pane holds the same
  // object and has to see the change.
  Qel::CopyObject(*m_target, dialog.GetTarget());
  m_naming = Qel::CheckedCast<IFileNamingOptions>(Qel::DuplicateObject(*dialog.GetNaming()));
  SetDlgItemText(IDC_TEMPLATE, ShownFileNameTemplate(m_naming->GetTemplate().Q()));
}
