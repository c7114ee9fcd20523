/*
 * The wizard walks through a stack of pages and creates the import profile in its store as soon as
 * the source page is left, so the later pages edit a real stored profile and not a draft. Next
 * checks and saves the page shown, asks NextStep for the page that follows and records the one it
 * leaves, which is where Back returns. SaveSource decides whether an existing profile still fits
 * the chosen source or has to be deleted and made again. For a hot folder a lock on the project
 * properties is held from the profile's creation until Finish commits or DiscardProfile lets it
 * go. Until Finish sets m_finished, closing the dialog deletes the profile.
 */
#include "ImportProfiles/ImportProfileWizard.h"
#include "EngineHotFolder.h"

#include "ImportProfiles/BatchCreationDialogs.h"
#include "ImportProfiles/ImportProfileSheet.h"
#include "ImportProfiles/ImportProfileStore.h"
#include "Services/StationType.h"
#include "Tools/BrowseForFolderDialog.h"

#include "EngineSync.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

using namespace FormsController;

namespace ImportProfiles {

// A scan manager that cannot be created gives an empty list without a message, while an exception
// is shown as a warning. The caller reads an empty list as "no scanners" and turns to hot folders.
Qel::CArray<ScanManager::CScanSourceRecord> GetScanSourceList() {
  Qel::CArray<ScanManager::CScanSourceRecord> sources;
  try {
    ScanManager::RegisterScanClasses();
    const auto manager = Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
    if (!manager) return sources;
    const bool showAll = Qel::CSetup<bool>("Shell\\Import", "ShowUnnecessaryScanners", false).Get();
    for (const ScanManager::CScanSourceRecord& record : manager->GetScanSources())
      if (showAll || !record.unnecessary) sources.Add(record);
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  return sources;
}

// Needs an open project and a hot-folder store, otherwise it raises an internal error. The
// scanning store may be null, and then no scanners are listed. Both stores are kept as plain
// pointers, so they must outlive the dialog.
CImportProfileWizard::CImportProfileWizard(IProject* project, int stationType, IScanningProfiles* scanning,
                                           IHotFolderProfiles* hotFolders, QWidget* parent, bool scanningOnly)
    : QDialog(parent), m_project(project), m_stationType(stationType), m_scanning(scanning), m_hotFolders(hotFolders) {
  if (!m_project || !m_project->IsOpen() || !m_hotFolders) Qel::GenerateInternalError();
  setObjectName("CImportProfileWizard");
  setWindowTitle(Qel::CMessage("MSG_SH_IMPORT_PROFILE_WIZARD").Q());
  auto* layout = new QVBoxLayout(this);
  m_stack = new QStackedWidget(this);
  layout->addWidget(m_stack, 1);

  // Source.
  auto* source = new QWidget;
  source->setObjectName("WIZ_IMPORT_PROFILE_SOURCE_PAGE");
  auto* grid = new QGridLayout(source);
  grid->addWidget(new QLabel(Qel::CMessage("MSG_SH_IMPORT_WIZ_SOURCE_OPTIONS_SUBTITLE").Q(), source), 0, 0, 1, 4);
  m_scannerRadio = new QRadioButton(Qel::CMessage("MSG_SH_IMPORT_WIZ_SCANNER_SOURCE").Q(), source);
  m_scannerRadio->setObjectName("scannerSource");
  m_hotFolderRadio = new QRadioButton(Qel::CMessage("MSG_SH_IMPORT_WIZ_HOT_FOLDER_SOURCE").Q(), source);
  m_hotFolderRadio->setObjectName("hotFolderSource");
  auto* radios = new QButtonGroup(source);
  radios->addButton(m_scannerRadio);
  radios->addButton(m_hotFolderRadio);
  m_sources = new QComboBox(source);
  m_sources->setObjectName("scanSources");
  m_folder = new QLineEdit(source);
  m_folder->setObjectName("watchedFolder");
  m_browse = new QPushButton(Qel::CMessage("MSG_SH_BROWSE_BUTTON").Q(), source);
  m_browse->setAutoDefault(false);
  m_ftp = new QPushButton(Qel::CMessage("MSG_SH_FTP_SETTINGS_BUTTON").Q(), source);
  m_ftp->setObjectName("ftpSettings");
  m_ftp->setAutoDefault(false);
  grid->addWidget(m_scannerRadio, 1, 0, 1, 4);
  grid->addWidget(m_sources, 2, 1, 1, 3);
  grid->addWidget(m_hotFolderRadio, 3, 0, 1, 4);
  grid->addWidget(m_folder, 4, 1);
  grid->addWidget(m_browse, 4, 2);
  grid->addWidget(m_ftp, 4, 3);
  grid->setColumnMinimumWidth(0, 20);
  grid->setColumnStretch(1, 1);
  grid->setRowStretch(5, 1);
  // Pages must be added in the order of TStep, because a step's value is used directly as its
  // index in the stack: Source is 0, ScannerOptions 1, and so on up to Name, 5.
  m_stack->addWidget(source);

  m_scannerOptions = new CScanningOptionsPage;
  m_stack->addWidget(m_scannerOptions);
  m_hotFolderOptions = new CHotFolderOptionsPage(m_project.Get());
  m_stack->addWidget(m_hotFolderOptions);
  m_preprocessing = new CPreprocessingPage;
  m_stack->addWidget(m_preprocessing);
  // The page gets a function and not a text, so it reads the folder as it stands at the time of
  // the call, including changes made after a Back.
  m_postProcessing = new CPostProcessingPage([this] { return m_folder->text().trimmed(); });
  m_stack->addWidget(m_postProcessing);

  auto* namePage = new QWidget;
  namePage->setObjectName("WIZ_IMPORT_PROFILE_NAME_PAGE");
  auto* form = new QFormLayout(namePage);
  m_name = new QLineEdit(namePage);
  m_name->setObjectName("profileName");
  m_comment = new QLineEdit(namePage);
  m_comment->setObjectName("profileComment");
  form->addRow(Qel::CMessage("MSG_SH_IMPORT_PROFILE_NAME_LABEL").Q(), m_name);
  form->addRow(Qel::CMessage("MSG_SH_IMPORT_PROFILE_COMMENT_LABEL").Q(), m_comment);
  m_stack->addWidget(namePage);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  m_backButton = new QPushButton(Qel::CMessage("MSG_SH_WIZARD_BACK").Q(), this);
  m_backButton->setObjectName("back");
  m_nextButton = new QPushButton(Qel::CMessage("MSG_SH_WIZARD_NEXT").Q(), this);
  m_nextButton->setObjectName("next");
  m_finishButton = new QPushButton(Qel::CMessage("MSG_SH_WIZARD_FINISH").Q(), this);
  m_finishButton->setObjectName("finish");
  auto* cancel = new QPushButton(Qel::CMessage("MSG_SH_WIZARD_CANCEL").Q(), this);
  cancel->setObjectName("cancel");
  // Push buttons in a QDialog are auto-default, so Enter in an edit field would press one of them.
  // Switching this off keeps Enter from moving the wizard or cancelling it.
  for (QPushButton* b : {m_backButton, m_nextButton, m_finishButton, cancel}) {
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);
  connect(m_backButton, &QPushButton::clicked, this, &CImportProfileWizard::Back);
  connect(m_nextButton, &QPushButton::clicked, this, [this] { Next(); });
  connect(m_finishButton, &QPushButton::clicked, this, [this] { Finish(); });
  connect(cancel, &QPushButton::clicked, this, &CImportProfileWizard::reject);

  // A store that cannot be read: as if there were no scanners.
  bool scanningAvailable = m_scanning != nullptr;
  // The count itself is not used; the call only tests whether the store can be read.
  try {
    if (m_scanning) m_scanning->GetCount();
  } catch (const Qel::CException&) {
    scanningAvailable = false;
  }
  if (scanningAvailable) m_sourceList = GetScanSourceList();
  // Each item carries its index in m_sourceList as data, and SaveSource finds the scan source's
  // record through it. The list must therefore stay unchanged while the dialog is open.
  for (int i = 0; i < m_sourceList.GetSize(); ++i)
    m_sources->addItem(m_sourceList[i].name.Q() + GetScanSourceTypeSuffix(m_sourceList[i].type), i);
  // With scanners present, the admin and operator stations start on the scanner and other stations
  // on the hot folder. With none, the hot folder is the only choice.
  if (!m_sourceList.IsEmpty()) {
    m_sources->setCurrentIndex(0);
    (m_stationType == ST_Admin || m_stationType == ST_Operator ? m_scannerRadio : m_hotFolderRadio)->setChecked(true);
  } else {
    m_scannerRadio->setEnabled(false);
    m_hotFolderRadio->setChecked(true);
  }
  // Comes after the choice above in order to override it. With no scanners both radio buttons end
  // up disabled and the scanner one checked; the combo box is then empty, and ValidateSource
  // refuses to go on.
  if (scanningOnly) {
    m_hotFolderRadio->setEnabled(false);
    m_scannerRadio->setChecked(true);
  }
  // The radio buttons are an exclusive pair, so the toggled signal of one covers both. The folder
  // text matters too, since the FTP button is enabled only for an FTP address.
  const auto update = [this] {
    m_sources->setEnabled(m_scannerRadio->isChecked());
    m_folder->setEnabled(m_hotFolderRadio->isChecked());
    m_browse->setEnabled(m_hotFolderRadio->isChecked());
    m_ftp->setEnabled(m_hotFolderRadio->isChecked() && IsFtpAddress(m_folder->text().trimmed()));
  };
  connect(m_scannerRadio, &QRadioButton::toggled, this, update);
  connect(m_folder, &QLineEdit::textChanged, this, update);
  connect(m_browse, &QPushButton::clicked, this, [this] {
    const QString chosen = CBrowseForFolderDialog::Browse(
        this, Qel::CMessage("MSG_SH_BROWSE_FOR_HOT_FOLDER_PROMPT").Q(), m_folder->text());
    if (!chosen.isEmpty()) m_folder->setText(chosen);
  });
  // The dialog works on the wizard's own login fields, which SaveSource reads when the page is
  // left.
  connect(m_ftp, &QPushButton::clicked, this, [this] {
    CFtpSettingDialog dialog(this, &m_ftpUser, &m_ftpPassword, &m_ftpPlain);
    dialog.exec();
  });
  // The signals were connected after the first radio button was checked, so the initial state has
  // to be set by hand.
  update();
  ShowStep(Source);
  resize(620, 460);
}

CImportProfileWizard::~CImportProfileWizard() {
  // Closed in any way but Finish: the profile made meanwhile goes.
  if (!m_finished && m_profile) {
    // An exception leaving a destructor would end the program, so a failed deletion is dropped
    // here. After reject() there is normally nothing left to do, as DiscardProfile has already
    // cleared m_profile.
    try {
      DiscardProfile();
    } catch (const Qel::CException&) {}
  }
}

int CImportProfileWizard::CurrentStep() const { return m_stack->currentIndex(); }

void CImportProfileWizard::ShowStep(int step) {
  m_stack->setCurrentIndex(step);
  UpdateButtons();
}

void CImportProfileWizard::UpdateButtons() {
  const int step = CurrentStep();
  m_backButton->setEnabled(step != Source);
  m_nextButton->setEnabled(step != Name);
  m_finishButton->setEnabled(step == Name);
}

// Once a profile exists its kind decides the path, not the radio button. A scanner goes through
// steps 0, 1, 3, 5 and a hot folder through 0, 2, 3, 4, 5.
int CImportProfileWizard::NextStep(int step) const {
  const bool scanner = m_profile ? m_profile->GetKind() == IPK_Scanning : m_scannerRadio->isChecked();
  switch (step) {
  case Source:
    return scanner ? ScannerOptions : HotFolderOptionsStep;
  case ScannerOptions:
  case HotFolderOptionsStep:
    return Preprocessing;
  case Preprocessing:
    return scanner ? Name : PostProcessing;
  case PostProcessing:
    return Name;
  default:
    Qel::GenerateInternalError();
  }
}

// Shows the reason, puts the focus on the control at fault and answers false. CheckFolderPath
// answers with a message key, and an empty key means that the folder is accepted.
bool CImportProfileWizard::ValidateSource() {
  const auto refuse = [this](QWidget* control, const QString& text) {
    Qel::MessageBoxW(Qel::CUnicodeString(text), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    control->setFocus();
    return false;
  };
  if (m_scannerRadio->isChecked()) {
    if (m_sources->currentIndex() < 0)
      return refuse(m_sources, Qel::CMessage("MSG_SH_IMPORT_WIZ_NO_SELECTED_SCANNER").Q());
    return true;
  }
  if (!m_hotFolderRadio->isChecked()) Qel::GenerateInternalError();
  const QString folder = m_folder->text().trimmed();
  const QString key = CheckFolderPath(folder, true);
  if (!key.isEmpty()) return refuse(m_folder, Qel::CMessage(key, folder).Q());
  return true;
}

// Makes the profile for the chosen source, or keeps the existing one when the source is still the
// same. A name that differs from the default for the old source counts as chosen by the user and
// passes to the new profile; a default name is made again for the new source.
void CImportProfileWizard::SaveSource() {
  QString keptName;
  const QString folder = m_folder->text().trimmed();
  if (m_profile) {
    const bool scanningKind = m_profile->GetKind() == IPK_Scanning;
    const QString current = m_profile->GetName().Q();
    const QString sourceName = m_profile->GetSourceName().Q();
    QString shownSource = sourceName;
    // The stored address of an FTP folder contains the user name, which must not take part in the
    // comparison with the default name.
    if (!scanningKind) SplitFtpCredentials(shownSource);
    if (current != MakeDefaultProfileName(scanningKind, shownSource, current, m_scanning, m_hotFolders))
      keptName = current;
    bool discard = scanningKind != m_scannerRadio->isChecked();
    // A scanner is the same only if both name and type agree, since one device name may be listed
    // under several types.
    if (!discard && scanningKind) {
      const auto& record = m_sourceList[m_sources->currentData().toInt()];
      auto* scanning = dynamic_cast<IScanningProfile*>(m_profile.Get());
      discard = record.name.Q() != sourceName || !scanning || record.type != scanning->GetSourceType();
    } else if (!discard) {
      // The stored address holds the user name but never the password, so the address to compare
      // with is built with an empty password.
      discard = sourceName != JoinFtpCredentials(folder, m_ftpUser, QString());
    }
    // Going Back and then Next with the same source keeps the profile and what the later pages
    // have saved in it.
    if (!discard) return;
    // Must come before the new name is made and the new profile added. The old name is free again
    // by then; otherwise the old profile would still occupy it and the default would get " 1"
    // appended. The Create methods also refuse to run while m_profile is set.
    DiscardProfile();
  }
  if (m_scannerRadio->isChecked()) {
    const ScanManager::CScanSourceRecord record = m_sourceList[m_sources->currentData().toInt()];
    const QString name = keptName.isEmpty()
                             ? MakeDefaultProfileName(true, record.name.Q(), QString(), m_scanning, m_hotFolders)
                             : keptName;
    CreateScanningProfile(name, record);
  } else {
    const QString name =
        keptName.isEmpty() ? MakeDefaultProfileName(false, folder, QString(), m_scanning, m_hotFolders) : keptName;
    // The login is stored before the profile is created, so if the keyring raises an error no
    // profile has been added, and Next shows the error and stays on the source page.
    CreateHotFolderProfile(name, StoreFtpLogin(folder, m_ftpUser, m_ftpPassword));
  }
}

void CImportProfileWizard::CreateScanningProfile(const QString& name, const ScanManager::CScanSourceRecord& source) {
  if (m_profile || !m_scanning) Qel::GenerateInternalError();
  const Qel::CPtr<IScanningProfile> profile =
      m_scanning->AddProfile(Qel::CUnicodeString(name), source.name, source.type);
  // Set right after the profile is added, so that if a later call here fails, Cancel can still
  // find the profile and delete it.
  m_profile = ProfilePtr(profile.Get());
  // Without a default batch type the profile keeps the options it was added with.
  if (const Qel::CPtr<IBatchType> type = m_project->GetProjectProperties()->GetDefaultBatchType()) {
    profile->SetImageLoadingOptions(type->GetImageLoadingOptions());
    profile->SetImageGroupingOptions(type->GetImageGroupingOptions());
  }
  m_scannerOptions->SetProfile(profile.Get());
  m_preprocessing->SetProfile(m_profile.Get());
}

// The lock on the project properties is taken before the store is changed and stays in m_lock
// after this method returns. The pages receive the profile last, when its defaults and the plain
// FTP setting are already in it.
void CImportProfileWizard::CreateHotFolderProfile(const QString& name, const QString& address) {
  if (m_profile) Qel::GenerateInternalError();
  m_lock = std::make_unique<CSyncPotentialWriter>(m_project->GetProjectProperties().Get());
  const Qel::CPtr<IHotFolderProfile> profile =
      m_hotFolders->AddProfile(Qel::CUnicodeString(name), Qel::CUnicodeString(address));
  m_profile = ProfilePtr(profile.Get());
  InitNewHotFolderProfile(*profile, *m_project, m_stationType);
  SetHotFolderPlainFtp(*profile, m_ftpPlain);
  m_hotFolderOptions->SetProfile(profile.Get());
  m_postProcessing->SetProfile(profile.Get());
  m_preprocessing->SetProfile(m_profile.Get());
}

// Takes the profile away from the pages first and then deletes it from its store. The local
// pointer keeps the object alive meanwhile. m_profile is cleared at the start, so a deletion that
// fails is not tried again by the destructor.
void CImportProfileWizard::DiscardProfile() {
  if (!m_profile) Qel::GenerateInternalError();
  const ProfilePtr profile = m_profile;
  m_profile = nullptr;
  m_preprocessing->SetProfile(nullptr);
  if (auto* scanning = dynamic_cast<IScanningProfile*>(profile.Get())) {
    m_scannerOptions->SetProfile(nullptr);
    m_scanning->DeleteProfile(Qel::CPtr<IScanningProfile>(scanning));
  } else if (auto* hotFolder = dynamic_cast<IHotFolderProfile*>(profile.Get())) {
    m_hotFolderOptions->SetProfile(nullptr);
    m_postProcessing->SetProfile(nullptr);
    m_hotFolders->DeleteProfile(Qel::CPtr<IHotFolderProfile>(hotFolder));
  } else {
    Qel::GenerateInternalError();
  }
  // Released only after the hot-folder profile is gone. For a scanning profile no lock was taken,
  // and this does nothing.
  m_lock.reset();
}

// A page that refuses its input, or an error while saving, leaves the wizard on the same step with
// the history unchanged. On the name page it answers false, because that page is left through
// Finish.
bool CImportProfileWizard::Next() {
  const int step = CurrentStep();
  try {
    switch (step) {
    case Source:
      if (!ValidateSource()) return false;
      SaveSource();
      break;
    case ScannerOptions:
      m_scannerOptions->Save();
      break;
    case HotFolderOptionsStep:
      if (!m_hotFolderOptions->Validate()) return false;
      m_hotFolderOptions->Save();
      break;
    case Preprocessing:
      m_preprocessing->Save();
      break;
    case PostProcessing:
      if (!m_postProcessing->Validate()) return false;
      m_postProcessing->Save();
      break;
    default:
      return false;
    }
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  const int next = NextStep(step);
  // The fields are filled from the profile each time the name page is reached, so text typed there
  // before a Back is replaced.
  if (next == Name) {
    m_name->setText(m_profile->GetName().Q());
    m_comment->setText(m_profile->GetComment().Q());
  }
  // Recorded only after the page is saved. A scanner profile on the name page has the history 0,
  // 1, 3, so Back shows step 3.
  m_history.push_back(step);
  ShowStep(next);
  return true;
}

// Neither checks nor saves the page being left, and does not touch the profile. The history is
// needed because Preprocessing can be reached from two different pages.
void CImportProfileWizard::Back() {
  if (m_history.empty()) return;
  const int previous = m_history.back();
  m_history.pop_back();
  ShowStep(previous);
}

bool CImportProfileWizard::Finish() {
  if (CurrentStep() != Name || !m_profile) return false;
  const QString name = m_name->text().trimmed();
  // The profile is already in its store, so its own name would count as taken; passing it as the
  // current name lets the user keep it.
  if (!IsProfileNameAcceptable(name, m_profile->GetName().Q(), m_scanning, m_hotFolders)) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_PROFILE_NAME_IS_BAD"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    m_name->setFocus();
    return false;
  }
  try {
    if (name != m_profile->GetName().Q()) m_profile->SetName(Qel::CUnicodeString(name));
    if (m_comment->text() != m_profile->GetComment().Q()) m_profile->SetComment(Qel::CUnicodeString(m_comment->text()));
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  // Only a hot-folder profile has a lock. The change is committed while the lock is still held,
  // and the lock is released afterwards.
  if (m_lock) {
    CSyncWriter writer(m_project->GetProjectProperties().Get());
    writer.CommitWrite();
    m_lock.reset();
  }
  // Must be set before the dialog closes, or the destructor would delete the finished profile.
  m_finished = true;
  accept();
  return true;
}

// Cancel, Esc and closing the window all come through here. If the profile cannot be deleted, the
// error is shown and the dialog closes all the same.
void CImportProfileWizard::reject() {
  if (m_profile && !m_finished) {
    try {
      DiscardProfile();
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
  }
  QDialog::reject();
}

}  // namespace ImportProfiles
