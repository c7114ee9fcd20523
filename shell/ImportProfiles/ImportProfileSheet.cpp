/*
 * Property pages for one import profile, either scanning or hot folder, and the tabbed dialog that
 * hosts them. The sheet works on a duplicate of the profile: its pages load from that copy, and on
 * OK they are all validated before the first of them saves. Which pages are built depends on the
 * kind of the copy. The profile passed in is not written here by the sheet; ApplyEditedProfile
 * copies an edited profile back over it and carries the folder-watch setting to the new name. The
 * general page supplies the typed folder to the post-processing page, because the copy does not
 * hold it until saving.
 */
#include "ImportProfiles/ImportProfileSheet.h"
#include "EngineHotFolder.h"

#include "Dialogs/Import/ImportOptionControls.h"
#include "Dialogs/Common/RegistrationParamsCtrl.h"
#include "ImportProfiles/BatchCreationDialogs.h"
#include "ImportProfiles/ImportProfileStore.h"
#include "Services/ObjectTexts.h"
#include "Tools/BrowseForFolderDialog.h"

#include "EngineSync.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexHtmlHelp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>
#include <climits>
#include <iterator>

using namespace FormsController;

namespace ImportProfiles {

namespace {

// Save turns the period into milliseconds: 2147483 s gives 2147483000, which still fits below the
// 32-bit limit 2147483647, while one second more gives 2147484000 and does not.
constexpr int MaxPeriodSeconds = 2147483;

// A static inside the function is built at the first call, so an editor can be installed at any
// point of start-up. There is one editor for the whole process, and it is empty until one is set.
TScannerSettingsEditor& InstalledScannerSettingsEditor() {
  static TScannerSettingsEditor editor;
  return editor;
}

// The folder dialog, started at the typed folder (at the nearest folder of it that exists).
QString BrowseFolder(QWidget* parent, const QString& typed, const char* promptKey) {
  return CBrowseForFolderDialog::Browse(parent, Qel::CMessage(promptKey).Q(), typed);
}

// Push buttons in a QDialog are auto-default unless told otherwise. With that left on, Enter in a
// line edit could press one of these buttons instead of OK.
QPushButton* MakeButton(const char* key, const char* name, QWidget* parent) {
  auto* button = new QPushButton(Qel::CMessage(key).Q(), parent);
  button->setObjectName(name);
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Replaces the editor for the whole process; an empty function takes it away. A scanner page that
// is already open reads it again at its next UpdateControls, so its settings button may lag behind
// until then.
void SetScannerSettingsEditor(TScannerSettingsEditor editor) { InstalledScannerSettingsEditor() = std::move(editor); }
// Returns a reference to the shared function, so a later SetScannerSettingsEditor shows through
// it. It has to be tested before it is called, since it may be empty.
const TScannerSettingsEditor& GetScannerSettingsEditor() { return InstalledScannerSettingsEditor(); }

CProfilePage::CProfilePage(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {}

// Shows the message first and moves the focus after it, so that the user returns to the field at
// fault with its text selected for retyping. The control may be null, and then only the message
// appears.
bool CProfilePage::Refuse(QWidget* control, const QString& text) {
  Qel::MessageBoxW(Qel::CUnicodeString(text), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
  if (control) {
    control->setFocus();
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  }
  // The constant result lets a Validate write "return Refuse(...)" and report the failure in one
  // statement.
  return false;
}

// Returns the key of a message, or an empty string when the path is acceptable. Strict is the rule
// for the watched folder: an FTP address, or an absolute path to a directory that exists now.
// Without strict only empty text and control characters are refused, so a relative "done" or a
// folder still to be created passes. Trimming comes first: a tab at the end is dropped, while one
// inside the name (0x09, below 0x20) is refused.
QString CheckFolderPath(const QString& text, bool strict) {
  const QString path = text.trimmed();
  if (path.isEmpty()) return QStringLiteral("MSG_SH_DIRECTORY_NAME_EMPTY");
  if (strict && IsFtpAddress(path)) return {};
  // A name the file system cannot hold: a zero character, or control characters that no folder name carries.
  for (const QChar c : path)
    if (c.unicode() < 0x20) return QStringLiteral("MSG_SH_DIRECTORY_NAME_INVALID");
  if (!strict) return {};
  if (!QDir::isAbsolutePath(path)) return QStringLiteral("MSG_SH_DIRECTORY_NAME_CANT_BE_RELATIVE");
  if (!QFileInfo(path).isDir()) return QStringLiteral("MSG_SH_DIRECTORY_NAME_DOESNOT_EXISTS");
  return {};
}

// ---------------------------------------------------------------------------------------------- general

CProfileGeneralPage::CProfileGeneralPage(IImagesImportProfile* profile, IScanningProfiles* scanning,
                                         IHotFolderProfiles* hotFolders, QWidget* parent)
    : CProfilePage(Qel::CMessage("MSG_SH_IMPORT_PROFILE_GENERAL_PAGE").Q(), parent),
      m_profile(profile),
      m_scanning(scanning),
      m_hotFolders(hotFolders) {
  // The kind of the profile decides which controls are built, so a null profile has to stop here,
  // before the first call on it.
  if (!m_profile) Qel::GenerateInternalError();
  setObjectName(m_profile->GetKind() == IPK_Scanning ? "PROP_IMPORT_PROFILE_SCANNER_GENERAL_PAGE"
                                                     : "PROP_IMPORT_PROFILE_HF_GENERAL_PAGE");
  auto* columns = new QHBoxLayout(this);
  m_icon = new QLabel(this);
  m_icon->setObjectName("profileIcon");
  m_icon->setFixedSize(32, 32);
  m_icon->setPixmap(Res::GetResourceLibrary()
                        .LoadIcon(m_profile->GetKind() == IPK_Scanning ? "IDI_PM_PROPERTY_SCANNER_PROFILE"
                                                                       : "IDI_PM_PROPERTY_HOT_FOLDER_PROFILE")
                        .pixmap(32, 32));
  columns->addWidget(m_icon, 0, Qt::AlignTop);
  auto* form = new QFormLayout;
  columns->addLayout(form, 1);
  m_name = new QLineEdit(this);
  m_name->setObjectName("profileName");
  m_comment = new QLineEdit(this);
  m_comment->setObjectName("profileComment");
  form->addRow(Qel::CMessage("MSG_SH_IMPORT_PROFILE_NAME_LABEL").Q(), m_name);
  form->addRow(Qel::CMessage("MSG_SH_IMPORT_PROFILE_COMMENT_LABEL").Q(), m_comment);
  if (m_profile->GetKind() == IPK_Scanning) {
    // Only one side of this branch runs: a scanning page gets m_source, a hot-folder page gets
    // m_folder and m_ftp. The other methods test these pointers instead of asking for the kind
    // again.
    m_source = new QLabel(this);
    m_source->setObjectName("scanSource");
    form->addRow(Qel::CMessage("MSG_SH_IMPORT_PROFILE_SCANNER_LABEL").Q(), m_source);
  } else {
    auto* row = new QHBoxLayout;
    m_folder = new QLineEdit(this);
    m_folder->setObjectName("watchedFolder");
    auto* browse = MakeButton("MSG_SH_BROWSE_BUTTON", "browseWatchedFolder", this);
    m_ftp = MakeButton("MSG_SH_FTP_SETTINGS_BUTTON", "ftpSettings", this);
    row->addWidget(m_folder, 1);
    row->addWidget(browse);
    row->addWidget(m_ftp);
    // A row of several widgets gets no buddy from the form: without one the label would show its '&'.
    auto* folderLabel = new QLabel(Qel::CMessage("MSG_SH_IMPORT_PROFILE_FOLDER_LABEL").Q(), this);
    folderLabel->setBuddy(m_folder);
    form->addRow(folderLabel, row);
    connect(browse, &QPushButton::clicked, this, [this] {
      const QString chosen = BrowseFolder(this, m_folder->text(), "MSG_SH_BROWSE_FOR_HOT_FOLDER_PROMPT");
      if (!chosen.isEmpty()) m_folder->setText(chosen);
    });
    connect(m_ftp, &QPushButton::clicked, this, &CProfileGeneralPage::EditFtpLogin);
    // Keeps the login button in step with the typing. Load sets the button itself as well, because
    // setText emits no textChanged when the text stays the same, as with an empty folder in a new
    // field.
    connect(m_folder, &QLineEdit::textChanged, this,
            [this] { m_ftp->setEnabled(IsFtpAddress(m_folder->text().trimmed())); });
  }
  // Comes last because Load writes into the controls created above.
  Load();
}

// Fills the controls from the profile. For a hot folder the password lookup gets the address as
// stored, before SplitFtpCredentials works on it. A password found in the address itself then
// replaces the one looked up, and the field shows the folder text as it is after the split.
void CProfileGeneralPage::Load() {
  m_name->setText(m_profile->GetName().Q());
  m_comment->setText(m_profile->GetComment().Q());
  if (m_source) m_source->setText(m_profile->GetSourceName().Q());
  if (m_folder) {
    QString folder = m_profile->GetSourceName().Q();
    // The password is the keyring's (an address of an older project may still hold one).
    if (m_ftpPassword.isEmpty()) m_ftpPassword = ReadFtpPassword(folder);
    QString kept;
    SplitFtpCredentials(folder, &m_ftpUser, &kept);
    if (!kept.isEmpty()) m_ftpPassword = kept;
    // The plain-FTP setting is asked for with a hot-folder interface, while the page holds the
    // general one, hence the cast.
    if (auto* hotFolder = dynamic_cast<IHotFolderProfile*>(m_profile.Get()))
      m_ftpPlain = IsHotFolderPlainFtp(*hotFolder);
    m_folder->setText(folder);
    m_ftp->setEnabled(IsFtpAddress(folder));
  }
}

QString CProfileGeneralPage::FolderText() const { return m_folder ? m_folder->text().trimmed() : QString(); }

// The dialog gets pointers to the three members and writes them on OK only, so the result of exec
// is not needed. The values reach the profile in Save, together with the folder.
void CProfileGeneralPage::EditFtpLogin() {
  CFtpSettingDialog dialog(this, &m_ftpUser, &m_ftpPassword, &m_ftpPlain);
  dialog.exec();
}

// Checks the trimmed name, the same text that Save stores, and then the folder by the strict rule.
// It stops at the first problem, so one press of OK brings at most one message from this page.
bool CProfileGeneralPage::Validate() {
  const QString name = m_name->text().trimmed();
  if (!IsProfileNameAcceptable(name, m_profile->GetName().Q(), m_scanning, m_hotFolders))
    return Refuse(m_name, Qel::CMessage("MSG_SH_PROFILE_NAME_IS_BAD").Q());
  if (m_folder) {
    const QString key = CheckFolderPath(m_folder->text(), true);
    if (!key.isEmpty()) return Refuse(m_folder, Qel::CMessage(key, m_folder->text().trimmed()).Q());
  }
  return true;
}

// The old name is read before SetName because RenameRecentProfile needs both. An unchanged name
// skips the two calls. Name and folder are stored trimmed, the comment exactly as typed.
void CProfileGeneralPage::Save() {
  const QString name = m_name->text().trimmed();
  const QString old = m_profile->GetName().Q();
  if (name != old) {
    m_profile->SetName(Qel::CUnicodeString(name));
    RenameRecentProfile(old, name);
  }
  if (m_folder) {
    auto* hotFolder = dynamic_cast<IHotFolderProfile*>(m_profile.Get());
    if (!hotFolder) Qel::GenerateInternalError();
    // The profile receives what StoreFtpLogin returns, not the text of the field: user name and
    // password were taken apart from the address in Load and are handed over together with it
    // again here.
    hotFolder->SetFolder(Qel::CUnicodeString(StoreFtpLogin(FolderText(), m_ftpUser, m_ftpPassword)));
    SetHotFolderPlainFtp(*hotFolder, m_ftpPlain);
  }
  m_profile->SetComment(Qel::CUnicodeString(m_comment->text()));
}

// ---------------------------------------------------------------------------------------------- scanner options

CScanningOptionsPage::CScanningOptionsPage(QWidget* parent)
    : CProfilePage(Qel::CMessage("MSG_SH_IMPORT_PROFILE_SCANNER_PAGE").Q(), parent) {
  setObjectName("PROP_IMPORT_PROFILE_SCANNER_OPTIONS_PAGE");
  auto* layout = new QVBoxLayout(this);
  auto* form = new QFormLayout;
  m_style = new QComboBox(this);
  m_style->setObjectName("settingsDialogStyle");
  form->addRow(Qel::CMessage("MSG_SH_IMPORT_PROFILE_SETTINGS_STYLE").Q(), m_style);
  layout->addLayout(form);
  m_flag = new QCheckBox(Qel::CMessage("MSG_SH_IMPORT_PROFILE_SHOW_SETTINGS_DIALOG").Q(), this);
  m_flag->setObjectName("settingsDialogFlag");
  layout->addWidget(m_flag);
  m_secondOn = new QRadioButton(Qel::CMessage("MSG_SH_IMPORT_PROFILE_SECOND_OPTION_ON").Q(), this);
  m_secondOff = new QRadioButton(Qel::CMessage("MSG_SH_IMPORT_PROFILE_SECOND_OPTION_OFF").Q(), this);
  m_secondOn->setObjectName("secondOptionOn");
  m_secondOff->setObjectName("secondOptionOff");
  layout->addWidget(m_secondOn);
  layout->addWidget(m_secondOff);
  m_settings = MakeButton("MSG_SH_IMPORT_PROFILE_SCANNER_SETTINGS_BUTTON", "scannerSettings", this);
  layout->addWidget(m_settings, 0, Qt::AlignLeft);
  layout->addStretch(1);
  connect(m_style, &QComboBox::currentIndexChanged, this, &CScanningOptionsPage::UpdateControls);
  connect(m_settings, &QPushButton::clicked, this, &CScanningOptionsPage::EditScannerSettings);
}

// A null profile detaches the page: the controls keep what they show and Save does nothing. The
// flag has to be set before Load, because Load ends in UpdateControls, which reads it.
void CScanningOptionsPage::SetProfile(IScanningProfile* profile) {
  m_profile = Qel::CPtr<IScanningProfile>(profile);
  // SANE sources have no settings dialog of their own that the program could keep.
  m_sourceSettingsEditable = false;
  if (m_profile) Load();
}

void CScanningOptionsPage::Load() {
  if (!m_profile) return;
  // Clearing the list and adding the first item both change the current index. With signals on,
  // each change would run UpdateControls on a half-filled list; the call at the end of Load does
  // that work once, with everything in place.
  m_style->blockSignals(true);
  m_style->clear();
  if (m_profile->IsSettingsDialogStyleSupported(SDS_Program))
    m_style->addItem(Qel::CMessage("MSG_SH_IMPORT_WIZ_SCANNER_SETTINGS_DIALOG_QVS_STYLE").Q(), SDS_Program);
  if (m_profile->IsSettingsDialogStyleSupported(SDS_Source))
    m_style->addItem(Qel::CMessage("MSG_SH_IMPORT_WIZ_SCANNER_SETTINGS_DIALOG_SYSTEM_STYLE").Q(), SDS_Source);
  // A stored style the source does not offer (any more) shows as the first it offers.
  m_style->setCurrentIndex(std::max(0, m_style->findData(m_profile->GetSettingsDialogStyle())));
  m_style->blockSignals(false);
  m_flag->setChecked(m_profile->GetSettingsDialogFlag());
  (m_profile->GetSecondOptionFlag() ? m_secondOn : m_secondOff)->setChecked(true);
  UpdateControls();
}

// Decides what may be changed for the chosen style. With SDS_Program the check box is free, and
// the button needs an installed editor as well: without one the box works and the button is grey.
// With SDS_Source both depend on m_sourceSettingsEditable. A source that offers no style has both
// of them disabled, and the list too.
void CScanningOptionsPage::UpdateControls() {
  m_style->setEnabled(m_style->count() > 0);
  const bool editable =
      m_style->count() > 0 && (m_style->currentData().toInt() == SDS_Program || m_sourceSettingsEditable);
  m_flag->setEnabled(editable);
  // A locked box is also ticked, so Save stores true for such a style. The tick stays when the
  // user goes back to a style that can be edited.
  if (!editable) m_flag->setChecked(true);
  const bool canEdit = m_style->currentData().toInt() == SDS_Source || bool(GetScannerSettingsEditor());
  m_settings->setEnabled(editable && canEdit);
}

// Without a profile there is nothing to write. With an empty style list the current index is -1,
// and the style already stored in the profile is left as it is.
void CScanningOptionsPage::Save() {
  if (!m_profile) return;
  m_profile->SetSettingsDialogFlag(m_flag->isChecked());
  if (m_style->currentIndex() >= 0) m_profile->SetSettingsDialogStyle(m_style->currentData().toInt());
  m_profile->SetSecondOptionFlag(m_secondOn->isChecked());
}

// Style and flag go into the profile before a dialog opens, because the branch below reads the
// style from the profile and the dialog works on that same object. In the sheet this object is the
// copy, so these early writes are still dropped by Cancel.
void CScanningOptionsPage::EditScannerSettings() {
  if (!m_profile) Qel::GenerateInternalError();
  if (m_style->currentIndex() >= 0) m_profile->SetSettingsDialogStyle(m_style->currentData().toInt());
  m_profile->SetSettingsDialogFlag(m_flag->isChecked());
  // This runs as a slot, and an exception should not travel through Qt's event loop. A Qel
  // exception becomes a warning, and the page goes on with the profile as it then is.
  try {
    if (m_profile->GetSettingsDialogStyle() == SDS_Source) {
      m_profile->ShowSourceSettingsDialog();
    } else if (const TScannerSettingsEditor& editor = GetScannerSettingsEditor()) {
      editor(this, *m_profile);
    }
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  // The dialog may have changed the flag in the profile, so the box is read back. Otherwise Save
  // would overwrite the new value with the old tick.
  m_flag->setChecked(m_profile->GetSettingsDialogFlag());
}

// ---------------------------------------------------------------------------------------------- preprocessing

CPreprocessingPage::CPreprocessingPage(QWidget* parent)
    : CProfilePage(Qel::CMessage("MSG_SH_IMPORT_PROFILE_PREPROCESSING_PAGE").Q(), parent) {
  setObjectName("PROP_IMPORT_PROFILE_HF_PROCESSING_PAGE");
  // The layout belongs to the page from its construction. It stays empty until SetProfile adds the
  // controls to it through layout().
  new QVBoxLayout(this);
}

// Builds the option controls anew for each profile. The old controls were given plain pointers to
// the two option objects, so they are deleted while m_grouping and m_loading still hold those
// objects. Deleting null is harmless on the first call, and a null profile leaves the page empty.
void CPreprocessingPage::SetProfile(IImagesImportProfile* profile) {
  m_profile = Qel::CPtr<IImagesImportProfile>(profile);
  delete m_controls;
  m_controls = nullptr;
  m_grouping = nullptr;
  m_loading = nullptr;
  if (!m_profile) return;
  m_grouping = m_profile->GetImageGroupingOptions();
  m_loading = m_profile->GetImageLoadingOptions();
  m_controls = new CImportOptionControls(m_grouping.Get(), m_loading.Get(), this);
  layout()->addWidget(m_controls);
}

void CPreprocessingPage::Load() {
  if (m_controls) m_controls->Load();
}

// Needs an earlier SetProfile with a profile; without controls it is an internal error. The
// controls write into m_grouping and m_loading first, and the duplicates are taken after that,
// otherwise they would carry the values from before the edit.
void CPreprocessingPage::Save() {
  if (!m_controls) Qel::GenerateInternalError();
  m_controls->Save();
  // A profile of a store writes its options when a setter gives them; the setter copies from another object.
  const auto grouping = Qel::CheckedCast<IImageGroupingOptions>(Qel::DuplicateObject(*m_grouping));
  // The setters belong to the two derived interfaces and not to the common one, so the same pair
  // of calls stands in each branch below.
  const auto loading = Qel::CheckedCast<IImageLoadingOptions>(Qel::DuplicateObject(*m_loading));
  if (auto* scanning = dynamic_cast<IScanningProfile*>(m_profile.Get())) {
    scanning->SetImageGroupingOptions(grouping);
    scanning->SetImageLoadingOptions(loading);
  } else if (auto* hotFolder = dynamic_cast<IHotFolderProfile*>(m_profile.Get())) {
    hotFolder->SetImageGroupingOptions(grouping);
    hotFolder->SetImageLoadingOptions(loading);
  }
}

// ---------------------------------------------------------------------------------------------- hot-folder options

int HotFolderBatchMode(IHotFolderProfile& profile) {
  // Reads the mode back from the stored values, as no mode of its own is stored. The description
  // flag comes first: when it is set, the images-per-batch range has no say.
  if (profile.GetBatchesByDescription())
    return profile.GetDescriptionFormat() == HDF_Subfolders ? HBM_Subfolders : HBM_DescriptionFiles;
  // A range of 1 to 1 is a batch for every file, 1 to INT_MAX one batch for all files, and
  // anything else is "several files". So 2 to 5 is several files, and so is 0 to INT_MAX, the
  // range of an empty text, because its lower bound is 0 and not 1.
  const int lower = profile.GetMinImagesPerBatch(), upper = profile.GetMaxImagesPerBatch();
  if (lower == 1 && upper == 1) return HBM_EveryFile;
  if (lower == 1 && upper == INT_MAX) return HBM_AllFiles;
  return HBM_SeveralFiles;
}

CHotFolderOptionsPage::CHotFolderOptionsPage(IProject* project, QWidget* parent)
    : CProfilePage(Qel::CMessage("MSG_SH_IMPORT_PROFILE_HF_OPTIONS_PAGE").Q(), parent), m_project(project) {
  if (!m_project) Qel::GenerateInternalError();
  setObjectName("PROP_IMPORT_PROFILE_HF_OPTIONS_PAGE");
  auto* layout = new QVBoxLayout(this);
  auto* destination = new QGroupBox(Qel::CMessage("MSG_SH_HF_DESTINATION_GROUP").Q(), this);
  auto* grid = new QGridLayout(destination);
  // The index is the destination number used throughout the page: 0 for none, 1 for an existing
  // batch, 2 for a new batch. The button ids, the array and Destination() have to keep this order.
  static const char* const destinationKeys[3] = {"MSG_SH_HF_DESTINATION_NONE", "MSG_SH_HF_DESTINATION_EXISTING",
                                                 "MSG_SH_HF_DESTINATION_NEW"};
  auto* group = new QButtonGroup(this);
  for (int i = 0; i < 3; ++i) {
    m_destination[i] = new QRadioButton(Qel::CMessage(destinationKeys[i]).Q(), destination);
    m_destination[i]->setObjectName(QStringLiteral("destination%1").arg(i));
    group->addButton(m_destination[i], i);
  }
  m_batchEdit = new QLineEdit(destination);
  m_batchEdit->setObjectName("targetBatch");
  // The text is for display only; m_batchId is what gets saved. Typing here would let the two
  // drift apart.
  m_batchEdit->setReadOnly(true);
  m_chooseBatch = MakeButton("MSG_SH_HF_CHOOSE_BATCH", "chooseBatch", destination);
  m_batchType = new QComboBox(destination);
  m_batchType->setObjectName("batchType");
  m_priority = new QComboBox(destination);
  m_priority->setObjectName("priority");
  m_parameters = MakeButton("MSG_SH_HF_REGISTRATION_PARAMETERS", "registrationParameters", destination);
  grid->addWidget(m_destination[0], 0, 0, 1, 3);
  grid->addWidget(m_destination[1], 1, 0);
  grid->addWidget(m_batchEdit, 1, 1);
  grid->addWidget(m_chooseBatch, 1, 2);
  grid->addWidget(m_destination[2], 2, 0, 1, 3);
  // The labels' mnemonics reach the lists they name.
  auto* typeLabel = new QLabel(Qel::CMessage("MSG_SH_HF_BATCH_TYPE_LABEL").Q(), destination);
  typeLabel->setBuddy(m_batchType);
  auto* priorityLabel = new QLabel(Qel::CMessage("MSG_SH_HF_PRIORITY_LABEL").Q(), destination);
  priorityLabel->setBuddy(m_priority);
  grid->addWidget(typeLabel, 3, 0);
  grid->addWidget(m_batchType, 3, 1);
  grid->addWidget(priorityLabel, 4, 0);
  grid->addWidget(m_priority, 4, 1);
  grid->addWidget(m_parameters, 4, 2);
  grid->setColumnStretch(1, 1);
  layout->addWidget(destination);

  auto* creation = new QGroupBox(Qel::CMessage("MSG_SH_HF_BATCH_CREATION_GROUP").Q(), this);
  auto* row = new QHBoxLayout(creation);
  m_mode = new QComboBox(creation);
  m_mode->setObjectName("batchCreationMode");
  // Each entry carries its mode as item data, and the page looks modes up by that data, so the
  // order of the list can change without touching Load or Save.
  static const std::pair<int, const char*> modes[] = {
      {HBM_EveryFile, "MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_FOR_EVERY_FILE"},
      {HBM_AllFiles, "MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_ALL_FILES"},
      {HBM_SeveralFiles, "MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_FOR_SEVERAL_FILE"},
      {HBM_DescriptionFiles, "MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_ACCORDING_FILE"},
      {HBM_Subfolders, "MSG_SH_IMPORT_WIZ_HOTFOLDER_BATCH_FROM_SUBFOLDER"}};
  for (const auto& [mode, key] : modes) m_mode->addItem(Qel::CMessage(key).Q(), mode);
  m_modeSettings = MakeButton("MSG_SH_HF_BATCH_CREATION_SETTINGS", "batchCreationSettings", creation);
  row->addWidget(m_mode, 1);
  row->addWidget(m_modeSettings);
  layout->addWidget(creation);

  auto* periodRow = new QHBoxLayout;
  m_periodic = new QCheckBox(Qel::CMessage("MSG_SH_HF_CHECK_PERIODICALLY").Q(), this);
  m_periodic->setObjectName("checkPeriodically");
  m_period = new QSpinBox(this);
  m_period->setObjectName("checkPeriod");
  // The smallest period is 1, since a period of zero means "not periodic" in the profile and is
  // expressed by clearing the check box.
  m_period->setRange(1, MaxPeriodSeconds);
  m_period->setSuffix(Qel::CMessage("MSG_SH_HF_SECONDS_SUFFIX").Q());
  periodRow->addWidget(m_periodic);
  periodRow->addWidget(m_period);
  periodRow->addStretch(1);
  layout->addLayout(periodRow);
  m_flagF = new QCheckBox(Qel::CMessage("MSG_SH_IMPORT_PREPROCESSING_FLAG_F").Q(), this);
  m_flagF->setObjectName("loadingFlagF");
  layout->addWidget(m_flagF);
  layout->addStretch(1);

  // The priority itself is the item data. Entry 2, the middle of 0 to 4, is selected until a
  // profile is loaded.
  for (int p = 0; p <= 4; ++p) m_priority->addItem(GetTaskPriorityName(p).Q(), p);
  m_priority->setCurrentIndex(2);
  // The first entry stands for the project's default batch type and carries its id, or 0 when the
  // project has none. If the same id appears again in the list of types, findData in Load stops at
  // this first entry.
  const Qel::CPtr<IBatchType> defaultType = m_project->GetProjectProperties()->GetDefaultBatchType();
  m_batchType->addItem(Qel::CMessage("MSG_SH_DEFAULT_BATCH_TYPE_NAME").Q(),
                       qlonglong(defaultType ? defaultType->GetId() : 0));
  if (const Qel::CPtr<IBatchTypes> types = m_project->GetBatchTypes())
    for (int i = 0; i < types->GetCount(); ++i)
      m_batchType->addItem(types->GetAt(i)->GetName().Q(), qlonglong(types->GetAt(i)->GetId()));

  // Connected after all controls exist and the lists are filled, because UpdateControls reads
  // nearly all of them and walks the batch types on each call.
  connect(group, &QButtonGroup::idToggled, this, [this] { UpdateControls(); });
  connect(m_batchType, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
  connect(m_mode, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
  connect(m_periodic, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  connect(m_chooseBatch, &QPushButton::clicked, this, &CHotFolderOptionsPage::ChooseBatch);
  connect(m_parameters, &QPushButton::clicked, this, &CHotFolderOptionsPage::EditRegistrationParameters);
  connect(m_modeSettings, &QPushButton::clicked, this, &CHotFolderOptionsPage::EditBatchCreationSettings);
  m_destination[0]->setChecked(true);
  UpdateControls();
}

void CHotFolderOptionsPage::SetProfile(IHotFolderProfile* profile) {
  m_profile = Qel::CPtr<IHotFolderProfile>(profile);
  if (m_profile) Load();
}

// Gives the number of the ticked button; with none ticked it falls back to 0, no destination.
int CHotFolderOptionsPage::Destination() const {
  for (int i = 0; i < 3; ++i)
    if (m_destination[i]->isChecked()) return i;
  return 0;
}

namespace {
QString BatchDisplayName(IProject& project, int64_t id) {
  // A negative or unknown id gives an empty name, which leaves the batch field blank. If the list
  // of types does not contain the batch's type, the name of the default type is shown.
  const Qel::CPtr<IBatch> batch = id >= 0 ? project.GetBatches()->FindBatchById(id) : nullptr;
  if (!batch) return {};
  QString typeName = Qel::CMessage("MSG_SH_DEFAULT_BATCH_TYPE_NAME").Q();
  if (const Qel::CPtr<IBatchTypes> types = project.GetBatchTypes())
    for (int i = 0; i < types->GetCount(); ++i)
      if (types->GetAt(i)->GetId() == batch->GetBatchType()) typeName = types->GetAt(i)->GetName().Q();
  return Qel::CMessage("MSG_SH_BATCH_NAME_BATCH_TYPE", batch->GetName(), typeName).Q();
}
}  // namespace

// Copies the profile into the controls and into the held values: m_batchId, m_parametersBatchType
// and m_parameterValues. Setting the controls fires UpdateControls several times on partly loaded
// data; the call at the end brings the enabled states in line with the final values.
void CHotFolderOptionsPage::Load() {
  if (!m_profile) Qel::GenerateInternalError();
  const int64_t seconds = m_profile->GetCheckPeriod().GetTotalSeconds();
  m_periodic->setChecked(seconds > 0);
  // A period above the limit is cut before the cast to int: 3000000 s shows as 2147483. Without a
  // period the field offers 10, which is stored only if the box is ticked.
  m_period->setValue(seconds > 0 ? int(std::min<int64_t>(seconds, MaxPeriodSeconds)) : 10);
  m_mode->setCurrentIndex(m_mode->findData(HotFolderBatchMode(*m_profile)));
  Qel::CUnicodeString name;
  int64_t id = -1;
  m_profile->GetTargetBatch(name, id);
  m_batchId = id;
  // The id -1 means that no batch is chosen. A target batch takes precedence over the create-new
  // flag, which is consulted only without one.
  if (id != -1) {
    m_destination[1]->setChecked(true);
    m_batchEdit->setText(BatchDisplayName(*m_project, id));
  } else {
    m_destination[m_profile->GetCreateNewBatch() ? 2 : 0]->setChecked(true);
    m_batchEdit->clear();
  }
  m_priority->setCurrentIndex(std::max(0, m_priority->findData(m_profile->GetPriority())));
  // The held type is taken from the profile and not from the list. Suppose the profile has type 7
  // and the list no longer offers it: the list stays on its previous entry, the two ids differ,
  // and Save drops the values that belonged to type 7.
  m_parametersBatchType = m_profile->GetBatchTypeId();
  const int typeIndex = m_batchType->findData(qlonglong(m_parametersBatchType));
  if (typeIndex >= 0) m_batchType->setCurrentIndex(typeIndex);
  m_parameterValues = m_profile->GetRegistrationParameters();
  m_flagF->setChecked(m_profile->GetImageLoadingOptions()->GetLoadingFlagF());
  UpdateControls();
}

// Derives the enabled states from the current choices and changes no values, so it can be called
// at any time. Batch type and priority are open only for a new batch, the batch chooser only for
// an existing one.
void CHotFolderOptionsPage::UpdateControls() {
  const int destination = Destination();
  m_chooseBatch->setEnabled(destination == 1);
  // With no entry selected the mode is -1, which keeps the settings button off. The two modes with
  // a fixed range have nothing to set either.
  const int mode = m_mode->currentIndex() >= 0 ? m_mode->currentData().toInt() : -1;
  m_modeSettings->setEnabled(mode >= 0 && mode != HBM_EveryFile && mode != HBM_AllFiles);
  m_period->setEnabled(m_periodic->isChecked());
  m_batchType->setEnabled(destination == 2);
  m_priority->setEnabled(destination == 2);
  bool parameters = false;
  const int64_t type = m_batchType->currentData().toLongLong();
  // The parameters button needs a new batch, a type id other than 0 and at least one parameter
  // defined for that type. EditRegistrationParameters relies on this and treats type 0 as an
  // internal error.
  if (destination == 2 && type != 0)
    if (const Qel::CPtr<IBatchTypes> types = m_project->GetBatchTypes())
      for (int i = 0; i < types->GetCount(); ++i)
        if (types->GetAt(i)->GetId() == type) {
          const Qel::CPtr<IBatchTypeRegistrationParameters> definitions = types->GetAt(i)->GetRegistrationParameters();
          parameters = definitions && definitions->GetCount() > 0;
        }
  m_parameters->setEnabled(parameters);
}

// An existing batch as destination needs a chosen one. Range and description settings are not
// looked at here, since their dialogs check or store them on their own OK.
bool CHotFolderOptionsPage::Validate() {
  if (Destination() == 1 && m_batchId == -1)
    return Refuse(m_batchEdit, Qel::CMessage("MSG_SH_IMPORT_WIZ_NO_SELECTED_BATCH_FOR_ADDING_IMAGES").Q());
  return true;
}

// Writes the page into the profile in three parts: period, destination, and the way batches are
// formed. The type in the list is read once, because it is needed both for a new batch and for
// deciding whether the held parameters still apply.
void CHotFolderOptionsPage::Save() {
  if (!m_profile) Qel::GenerateInternalError();
  // The span is built from milliseconds, and the value is widened to 64 bits before the
  // multiplication. An empty span stands for "do not check periodically"; ApplyEditedProfile tests
  // for exactly that.
  m_profile->SetCheckPeriod(m_periodic->isChecked() ? Qel::CTimeSpan(int64_t(m_period->value()) * 1000)
                                                    : Qel::CTimeSpan());
  const int64_t type = m_batchType->currentData().toLongLong();
  switch (Destination()) {
  // Without a destination the target id goes back to -1, which Load reads as "no batch". The batch
  // type in the profile is left untouched.
  case 0:
    m_profile->SetCreateNewBatch(false);
    m_profile->SetTargetBatch(Qel::CUnicodeString(), -1);
    break;
  case 1: {
    // The batch is looked up again to get its current name and type. If it is not found, the name
    // becomes empty and the type 0, while the id is stored as held.
    const Qel::CPtr<IBatch> batch = m_project->GetBatches()->FindBatchById(m_batchId);
    // The files go into that batch: its own type, whatever the list shows.
    m_profile->SetBatchTypeId(batch ? batch->GetBatchType() : 0);
    m_profile->SetCreateNewBatch(false);
    m_profile->SetTargetBatch(batch ? batch->GetName() : Qel::CUnicodeString(), m_batchId);
    break;
  }
  default:
    m_profile->SetCreateNewBatch(true);
    m_profile->SetTargetBatch(Qel::CUnicodeString(), -1);
    m_profile->SetBatchTypeId(type);
    break;
  }
  switch (m_mode->currentData().toInt()) {
  case HBM_EveryFile:
    m_profile->SetMinImagesPerBatch(1);
    m_profile->SetMaxImagesPerBatch(1);
    m_profile->SetBatchesByDescription(false);
    break;
  case HBM_AllFiles:
    m_profile->SetMinImagesPerBatch(1);
    m_profile->SetMaxImagesPerBatch(INT_MAX);
    m_profile->SetBatchesByDescription(false);
    break;
  // The bounds are not written here: the range dialog has already put them into the same profile
  // on its own OK. The two modes above overwrite them with their fixed ranges.
  case HBM_SeveralFiles:
    m_profile->SetBatchesByDescription(false);
    break;
  case HBM_DescriptionFiles:
    // A format left over from the subfolder mode does not fit description files, so it is replaced
    // together with its extension. Any other format, such as one picked in the dialog, is kept.
    if (m_profile->GetDescriptionFormat() == HDF_Subfolders) {
      m_profile->SetDescriptionFormat(HDF_Empty);
      m_profile->SetDescriptionExtension(Qel::CUnicodeString(GetDescriptionFormatDefaultExtension(HDF_Empty)));
    }
    m_profile->SetBatchesByDescription(true);
    break;
  case HBM_Subfolders:
    // The reverse change: the mask "*" is set only when the profile comes from another format, so
    // a mask entered earlier in the dialog survives.
    if (m_profile->GetDescriptionFormat() != HDF_Subfolders) {
      m_profile->SetDescriptionFormat(HDF_Subfolders);
      m_profile->SetDescriptionExtension(Qel::CUnicodeString("*"));
    }
    m_profile->SetBatchesByDescription(true);
    break;
  default:
    break;
  }
  m_profile->SetPriority(m_priority->currentData().toInt());
  // Values typed for another batch type do not belong to this one.
  m_profile->SetRegistrationParameters(m_parametersBatchType == type ? m_parameterValues
                                                                     : std::vector<CProfileRegistrationValue>());
  // The flag is set on the options object that the getter returns, without a setter call. In the
  // sheet CPreprocessingPage saves after this page and passes the loading options to the profile's
  // setter.
  m_profile->GetImageLoadingOptions()->SetLoadingFlagF(m_flagF->isChecked());
}

// Id and displayed name change together. The destination buttons are left alone.
void CHotFolderOptionsPage::SetChosenBatch(int64_t id) {
  m_batchId = id;
  m_batchEdit->setText(BatchDisplayName(*m_project, id));
}

// The values are meaningless without the type they were entered for, so both are replaced in one
// step; Save and the parameters dialog compare that type with the one in the list.
void CHotFolderOptionsPage::SetHeldParameters(int64_t batchType, std::vector<CProfileRegistrationValue> values) {
  m_parametersBatchType = batchType;
  m_parameterValues = std::move(values);
}

// Offers the project's batches with the held one preselected, or the first one when none matches.
// The two lists grow side by side, so the position of the chosen text in names leads to the id. A
// project without batches opens no dialog.
void CHotFolderOptionsPage::ChooseBatch() {
  const Qel::CPtr<IProjectBatches> batches = m_project->GetBatches();
  QStringList names;
  std::vector<int64_t> ids;
  int current = 0;
  for (int i = 0; i < batches->GetCount(); ++i) {
    const Qel::CPtr<IBatch> batch = batches->GetAt(i);
    if (!batch) Qel::GenerateInternalError();
    if (batch->GetId() == m_batchId) current = i;
    names << BatchDisplayName(*m_project, batch->GetId());
    ids.push_back(batch->GetId());
  }
  if (names.isEmpty()) return;
  bool ok = false;
  const QString caption = Qel::CMessage("MSG_SH_HF_CHOOSE_BATCH_CAPTION").Q();
  const QString chosen = QInputDialog::getItem(this, caption, caption, names, current, false, &ok);
  const qsizetype index = names.indexOf(chosen);
  if (ok && index >= 0) SetChosenBatch(ids[size_t(index)]);
}

// Builds the fields from the definitions of the type in the list and fills in held values by name
// if they belong to that type. Suppose values are held for type 7 and the list shows 9: the fields
// start empty, OK replaces the held set with that of type 9, and Cancel keeps the values of 7 for
// a return to it.
void CHotFolderOptionsPage::EditRegistrationParameters() {
  const int64_t type = m_batchType->currentData().toLongLong();
  if (type == 0) Qel::GenerateInternalError();
  Qel::CPtr<IBatchTypeRegistrationParameters> definitions;
  if (const Qel::CPtr<IBatchTypes> types = m_project->GetBatchTypes())
    for (int i = 0; i < types->GetCount(); ++i)
      if (types->GetAt(i)->GetId() == type) definitions = types->GetAt(i)->GetRegistrationParameters();
  if (!definitions) Qel::GenerateInternalError();
  Qel::CArray<CRegistrationParamInfo> records;
  for (int i = 0; i < definitions->GetCount(); ++i) {
    Qel::CUnicodeString value;
    if (m_parametersBatchType == type)
      for (const CProfileRegistrationValue& held : m_parameterValues)
        if (held.name == definitions->GetName(i)) {
          value = held.value;
          break;
        }
    records.Add(CRegistrationParamInfo(definitions->GetName(i), value, definitions->IsRequired(i)));
  }
  CRegistrationParametersDialog dialog(window());
  dialog.SetParameters(records);
  if (dialog.DoModal() != Qel::IDOK) return;
  Qel::CArray<CRegistrationParamValue> values;
  dialog.GetParameters(values);
  std::vector<CProfileRegistrationValue> held;
  for (const CRegistrationParamValue& value : values) held.push_back({value.Name, value.Value});
  SetHeldParameters(type, std::move(held));
}

// The dialogs write range, format or mask into the profile on their own OK, before the sheet is
// accepted; the mode is stored only by Save. UpdateControls disables the button for the modes
// without settings, so reaching the default case is an internal error.
void CHotFolderOptionsPage::EditBatchCreationSettings() {
  if (!m_profile || m_mode->currentIndex() < 0) Qel::GenerateInternalError();
  switch (m_mode->currentData().toInt()) {
  case HBM_SeveralFiles: {
    CBatchCreationSettingsSeveralFilesDialog dialog(window(), m_profile.Get());
    dialog.exec();
    break;
  }
  case HBM_DescriptionFiles:
  case HBM_Subfolders: {
    CBatchCreationByDescriptionDialog dialog(window(), m_profile.Get(),
                                             m_mode->currentData().toInt() == HBM_Subfolders);
    dialog.exec();
    break;
  }
  default:
    Qel::GenerateInternalError();
  }
}

// ---------------------------------------------------------------------------------------------- post-processing

CPostProcessingPage::CPostProcessingPage(std::function<QString()> watchedFolder, QWidget* parent)
    : CProfilePage(Qel::CMessage("MSG_SH_IMPORT_PROFILE_PURGE_PAGE").Q(), parent),
      m_watchedFolder(std::move(watchedFolder)) {
  setObjectName("PROP_IMPORT_PROFILE_HF_PURGE_PAGE");
  auto* layout = new QVBoxLayout(this);
  auto* taken = new QGroupBox(Qel::CMessage("MSG_SH_HF_PROCESSED_GROUP").Q(), this);
  auto* takenGrid = new QGridLayout(taken);
  m_delete = new QRadioButton(Qel::CMessage("MSG_SH_HF_DELETE_PROCESSED").Q(), taken);
  m_delete->setObjectName("deleteProcessed");
  m_move = new QRadioButton(Qel::CMessage("MSG_SH_HF_MOVE_PROCESSED").Q(), taken);
  m_move->setObjectName("moveProcessed");
  m_processed = new QLineEdit(taken);
  m_processed->setObjectName("processedFolder");
  m_browseProcessed = MakeButton("MSG_SH_BROWSE_BUTTON", "browseProcessed", taken);
  auto* takenGroup = new QButtonGroup(taken);
  takenGroup->addButton(m_delete);
  takenGroup->addButton(m_move);
  takenGrid->addWidget(m_delete, 0, 0, 1, 3);
  takenGrid->addWidget(m_move, 1, 0);
  takenGrid->addWidget(m_processed, 1, 1);
  takenGrid->addWidget(m_browseProcessed, 1, 2);
  takenGrid->setColumnStretch(1, 1);
  layout->addWidget(taken);

  auto* failed = new QGroupBox(Qel::CMessage("MSG_SH_HF_EXCEPTIONS_GROUP").Q(), this);
  auto* failedGrid = new QGridLayout(failed);
  m_noExceptions = new QRadioButton(Qel::CMessage("MSG_SH_HF_NO_EXCEPTIONS_FOLDER").Q(), failed);
  m_noExceptions->setObjectName("noExceptionsFolder");
  m_exceptions = new QRadioButton(Qel::CMessage("MSG_SH_HF_EXCEPTIONS_FOLDER").Q(), failed);
  m_exceptions->setObjectName("exceptionsFolderOn");
  m_exceptionsFolder = new QLineEdit(failed);
  m_exceptionsFolder->setObjectName("exceptionsFolder");
  m_browseExceptions = MakeButton("MSG_SH_BROWSE_BUTTON", "browseExceptions", failed);
  m_exceptionsOption = new QCheckBox(Qel::CMessage("MSG_SH_HF_EXCEPTIONS_OPTION").Q(), failed);
  m_exceptionsOption->setObjectName("exceptionsOption");
  auto* failedGroup = new QButtonGroup(failed);
  failedGroup->addButton(m_noExceptions);
  failedGroup->addButton(m_exceptions);
  failedGrid->addWidget(m_noExceptions, 0, 0, 1, 3);
  failedGrid->addWidget(m_exceptions, 1, 0);
  failedGrid->addWidget(m_exceptionsFolder, 1, 1);
  failedGrid->addWidget(m_browseExceptions, 1, 2);
  failedGrid->addWidget(m_exceptionsOption, 2, 0, 1, 3);
  failedGrid->setColumnStretch(1, 1);
  layout->addWidget(failed);
  layout->addStretch(1);

  // Changing a choice toggles two buttons of a group and so runs UpdateControls twice, which does
  // no harm as it only sets enabled states.
  for (QRadioButton* radio : {m_delete, m_move, m_noExceptions, m_exceptions})
    connect(radio, &QRadioButton::toggled, this, &CPostProcessingPage::UpdateControls);
  connect(m_browseProcessed, &QPushButton::clicked, this, [this] {
    const QString chosen = BrowseFolder(this, m_processed->text(), "MSG_SH_BROWSE_FOR_PROCESSED_FOLDER_PROMPT");
    if (!chosen.isEmpty()) m_processed->setText(chosen);
  });
  connect(m_browseExceptions, &QPushButton::clicked, this, [this] {
    const QString chosen = BrowseFolder(this, m_exceptionsFolder->text(), "MSG_SH_BROWSE_FOR_EXCEPTIONS_FOLDER_PROMPT");
    if (!chosen.isEmpty()) m_exceptionsFolder->setText(chosen);
  });
  m_delete->setChecked(true);
  m_noExceptions->setChecked(true);
  UpdateControls();
}

void CPostProcessingPage::SetProfile(IHotFolderProfile* profile) {
  m_profile = Qel::CPtr<IHotFolderProfile>(profile);
  if (m_profile) Load();
}

// The exceptions choice has no flag of its own: an empty folder in the profile means that there is
// none. Processed files have a separate delete flag, which decides between the two buttons
// whatever the folder text is.
void CPostProcessingPage::Load() {
  if (!m_profile) Qel::GenerateInternalError();
  const QString exceptions = m_profile->GetExceptionsFolder().Q();
  m_exceptionsFolder->setText(exceptions);
  (exceptions.isEmpty() ? m_noExceptions : m_exceptions)->setChecked(true);
  m_exceptionsOption->setChecked(m_profile->GetExceptionsOption());
  m_processed->setText(m_profile->GetProcessedFolder().Q());
  (m_profile->GetDeleteProcessedFiles() ? m_delete : m_move)->setChecked(true);
  UpdateControls();
}

void CPostProcessingPage::UpdateControls() {
  m_processed->setEnabled(m_move->isChecked());
  m_browseProcessed->setEnabled(m_move->isChecked());
  m_exceptionsFolder->setEnabled(m_exceptions->isChecked());
  m_browseExceptions->setEnabled(m_exceptions->isChecked());
  m_exceptionsOption->setEnabled(m_exceptions->isChecked());
}

// Checks only the folders whose button is ticked, so text left in a disabled field cannot block
// OK. Relative paths are cleaned before the test for "..": "a/../b" becomes "b" and passes, while
// "a/../../b" becomes "../b" and is refused.
bool CPostProcessingPage::Validate() {
  // The folder is asked for through the callback because the profile still has the old one:
  // validation of all pages comes before any Save. Without a callback the string is empty and
  // matches no folder, as empty text is refused earlier.
  const QString watched = m_watchedFolder ? m_watchedFolder() : QString();
  for (const auto& [on, edit] :
       {std::pair{m_move->isChecked(), m_processed}, std::pair{m_exceptions->isChecked(), m_exceptionsFolder}}) {
    if (!on) continue;
    const QString text = edit->text().trimmed();
    const QString key = CheckFolderPath(text, false);
    if (!key.isEmpty()) return Refuse(edit, Qel::CMessage(key, text).Q());
    if (text == watched) return Refuse(edit, Qel::CMessage("MSG_SH_DIRECTORY_NAME_SAME_AS_HOT_FOLDER").Q());
    // A relative folder lies below the watched one: it may not climb out of it.
    if (QDir::isRelativePath(text) && QDir::cleanPath(text).split(u'/').contains(QStringLiteral("..")))
      return Refuse(edit, Qel::CMessage("MSG_SH_DIRECTORY_NAME_LEAVES_HOT_FOLDER").Q());
  }
  return true;
}

// A folder whose button is not ticked is stored as empty. For the exceptions folder this is
// required, since Load recognizes the choice by the empty text.
void CPostProcessingPage::Save() {
  if (!m_profile) Qel::GenerateInternalError();
  m_profile->SetExceptionsFolder(
      Qel::CUnicodeString(m_exceptions->isChecked() ? m_exceptionsFolder->text().trimmed() : QString()));
  m_profile->SetProcessedFolder(Qel::CUnicodeString(m_move->isChecked() ? m_processed->text().trimmed() : QString()));
  m_profile->SetDeleteProcessedFiles(m_delete->isChecked());
  m_profile->SetExceptionsOption(m_exceptionsOption->isChecked());
}

// ---------------------------------------------------------------------------------------------- sheet

CImportProfileEditSheet::CImportProfileEditSheet(IImagesImportProfile& profile, IProject* project,
                                                 IScanningProfiles* scanning, IHotFolderProfiles* hotFolders,
                                                 QWidget* parent)
    : QDialog(parent) {
  // All pages edit this duplicate, so Cancel needs no undo for the profile. It has to exist before
  // the pages, which receive it as they are built.
  m_copy = Qel::CheckedCast<IImagesImportProfile>(Qel::DuplicateObject(profile));
  if (!m_copy) Qel::GenerateInternalError();
  setObjectName("CImportProfileEditSheet");
  setWindowTitle(Qel::CMessage(m_copy->GetKind() == IPK_Scanning ? "MSG_SH_SCANNER_PROPERTIES_STRING"
                                                                 : "MSG_SH_HOT_FOLDER_PROPERTIES_STRING")
                     .Q());
  auto* layout = new QVBoxLayout(this);
  m_tabs = new QTabWidget(this);
  layout->addWidget(m_tabs);
  auto* general = new CProfileGeneralPage(m_copy.Get(), scanning, hotFolders);
  // The order of m_pages is at once the order of the tabs, of validation, of saving and of the
  // help topics below. A new page has to be placed in all of them consistently.
  m_pages.push_back(general);
  if (auto* scanningCopy = dynamic_cast<IScanningProfile*>(m_copy.Get())) {
    auto* options = new CScanningOptionsPage;
    options->SetProfile(scanningCopy);
    m_pages.push_back(options);
    auto* preprocessing = new CPreprocessingPage;
    preprocessing->SetProfile(m_copy.Get());
    m_pages.push_back(preprocessing);
  } else {
    // A profile that is not a scanning one has to be a hot folder, as the remaining pages cannot
    // work with anything else.
    auto* hotFolder = dynamic_cast<IHotFolderProfile*>(m_copy.Get());
    if (!hotFolder) Qel::GenerateInternalError();
    auto* options = new CHotFolderOptionsPage(project);
    options->SetProfile(hotFolder);
    m_pages.push_back(options);
    auto* preprocessing = new CPreprocessingPage;
    preprocessing->SetProfile(m_copy.Get());
    m_pages.push_back(preprocessing);
    // Hands over the typed folder at the time of the call, not a copy made now. Both pages end up
    // in the same tab widget, so the captured page is there whenever the sheet validates.
    auto* post = new CPostProcessingPage([general] { return general->FolderText(); });
    post->SetProfile(hotFolder);
    m_pages.push_back(post);
  }
  // Each page's place in the help, named as the pages of the program's other sheets name theirs (these pages are
  // built here, with no dialog template of those names).
  const bool scanner = m_copy->GetKind() == IPK_Scanning;
  // The index matches m_pages: a scanning profile has three pages and uses the first three
  // entries, a hot folder has four and uses them all.
  const char* const topics[] = {scanner ? "IDD_SH_PROP_IMPORT_PROFILE_SCANNER_GENERAL_PAGE_default"
                                        : "IDD_SH_PROP_IMPORT_PROFILE_HF_GENERAL_PAGE_default",
                                scanner ? "IDD_SH_PROP_IMPORT_PROFILE_SCANNER_OPTIONS_PAGE_default"
                                        : "IDD_SH_PROP_IMPORT_PROFILE_HF_OPTIONS_PAGE_default",
                                "IDD_SH_PROP_IMPORT_PROFILE_HF_PROCESSING_PAGE_default",
                                "IDD_SH_PROP_IMPORT_PROFILE_HF_PURGE_PAGE_default"};
  for (size_t i = 0; i < m_pages.size() && i < std::size(topics); ++i)
    m_pages[i]->setProperty("wexHelpTopic", QString::fromLatin1(topics[i]));
  // The pages were created without a parent; adding them as tabs gives them to the tab widget,
  // which then deletes them with the sheet.
  for (CProfilePage* page : m_pages) m_tabs->addTab(page, page->Title());
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // ShowPageHelp reports failure by throwing. The exception is caught inside the slot and shown as
  // a warning, so it does not pass through Qt's event loop and the sheet stays open.
  connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
    try {
      ShowPageHelp();
    } catch (...) {
      Qel::WarningForCurrentException();
    }
  });
  layout->addWidget(buttons);
}

// Looks up the topic stored as a property on the visible tab. With no help object or no current
// page it returns quietly; a missing page and a help that did not start are thrown as different
// errors, both naming the last page tried.
void CImportProfileEditSheet::ShowPageHelp() {
  Wex::CHtmlHelp* help = Wex::CHtmlHelp::GetCurrentHelp();
  QWidget* page = m_tabs->currentWidget();
  if (!help || !page) return;
  const Qel::CUnicodeString topic(page->property("wexHelpTopic").toString());
  switch (help->DisplayTopic(this, topic)) {
  case Wex::CHtmlHelp::HDR_Opened:
    return;
  case Wex::CHtmlHelp::HDR_PageMissing:
    throw Qel::CError("ERR_WEX_HELP_NOT_FOUND", {topic, help->GetLastPage()});
  case Wex::CHtmlHelp::HDR_NotLaunched:
    throw Qel::CError("ERR_WEX_HELP_NOT_OPENED", {help->GetLastPage()});
  }
}

CImportProfileEditSheet::~CImportProfileEditSheet() = default;

// Runs in two passes, so that a page refused late does not leave earlier pages already saved.
// Returning without QDialog::accept keeps the sheet open.
void CImportProfileEditSheet::accept() {
  for (CProfilePage* page : m_pages) {
    // The tab is brought to the front before its check, because Refuse sets the focus to a control
    // that has to be visible to the user.
    m_tabs->setCurrentWidget(page);
    if (!page->Validate()) return;
  }
  for (CProfilePage* page : m_pages) page->Save();
  QDialog::accept();
}

// Overwrites the profile with the edited one. The watch setting is kept under the profile's name,
// so it is read and deleted under the old name before the copy and written under the new one after
// it. Renaming a watched "In" to "Scans" with a period of 30 s removes the setting for "In" and
// enables "Scans". For a scanning profile, or without a watch object, only the copy is made.
void ApplyEditedProfile(IImagesImportProfile& profile, const IImagesImportProfile& edited) {
  IHotFolderWatch* watch = GetHotFolderWatch();
  const QString oldName = profile.GetName().Q();
  bool watched = false;
  if (profile.GetKind() == IPK_HotFolder && watch) {
    watched = IsHotFolderWatchEnabled(watch->GetProjectIdentifier(), oldName);
    DeleteHotFolderWatchSetting(watch->GetProjectIdentifier(), oldName);
  }
  Qel::CopyObject(profile, edited);
  // The watch flag follows the profile to its (possibly new) name.
  if (profile.GetKind() == IPK_HotFolder && watch) {
    // A folder without a period is written as not watched, even if it was watched before: both
    // conditions have to hold.
    const bool period = dynamic_cast<IHotFolderProfile&>(profile).GetCheckPeriod() > Qel::CTimeSpan();
    SetHotFolderWatchEnabled(watch->GetProjectIdentifier(), profile.GetName().Q(), watched && period);
    // Comes last, when the profile and its setting both have their new state; an earlier refresh
    // would still meet the old one.
    watch->Refresh();
  }
}

}  // namespace ImportProfiles
