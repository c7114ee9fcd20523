#pragma once
// The pages of an import profile, shown as the tabs of its property sheet and as the steps of the profile wizard:
// general (name, comment, scanner or watched folder with its FTP login), scanner options, preprocessing and page
// separation, hot-folder batch options, and what becomes of taken and failed files. Each page shows its
// profile's values (Load), checks what the user typed (Validate: a refusal is shown on its control and keeps
// the page) and writes it (Save).

#include "EngineObjects.h"
#include "ScanningProfiles.h"

#include <QDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class CImportOptionControls;

namespace ImportProfiles {

class CProfilePage : public QWidget {
  Q_OBJECT
public:
  explicit CProfilePage(const QString& title, QWidget* parent = nullptr);
  const QString& Title() const { return m_title; }
  virtual void Load() {}
  virtual bool Validate() { return true; }
  virtual void Save() {}

protected:
  // Shows the message over the page and puts the focus on the control; answers false.
  bool Refuse(QWidget* control, const QString& text);

private:
  QString m_title;
};

// A folder as the hot-folder pages take it. strict (the watched folder): an FTP address is taken unchecked, a
// local folder must be absolute and exist. Answers the message key of the refusal, empty when taken.
QString CheckFolderPath(const QString& text, bool strict);
// The window of the settings-only scan dialog for a scanning profile's scanner settings, put in place by the
// scan dialog's part; true when the user took new settings (the profile then holds them).
using TScannerSettingsEditor = std::function<bool(QWidget* parent, FormsController::IScanningProfile& profile)>;
void SetScannerSettingsEditor(TScannerSettingsEditor editor);
const TScannerSettingsEditor& GetScannerSettingsEditor();

class CProfileGeneralPage : public CProfilePage {
  Q_OBJECT
public:
  CProfileGeneralPage(FormsController::IImagesImportProfile* profile, FormsController::IScanningProfiles* scanning,
                      FormsController::IHotFolderProfiles* hotFolders, QWidget* parent = nullptr);
  void Load() override;
  bool Validate() override;
  void Save() override;
  // The watched folder as typed (without the FTP login).
  QString FolderText() const;
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* CommentEdit() const { return m_comment; }
  QLineEdit* FolderEdit() const { return m_folder; }
  QPushButton* FtpButton() const { return m_ftp; }
  void EditFtpLogin();

private:
  Qel::CPtr<FormsController::IImagesImportProfile> m_profile;
  FormsController::IScanningProfiles* m_scanning;
  FormsController::IHotFolderProfiles* m_hotFolders;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_comment = nullptr;
  QLineEdit* m_folder = nullptr;
  QLabel* m_source = nullptr;
  QLabel* m_icon = nullptr;
  QPushButton* m_ftp = nullptr;
  QString m_ftpUser;
  QString m_ftpPassword;
  bool m_ftpPlain = false;
};

class CScanningOptionsPage : public CProfilePage {
  Q_OBJECT
public:
  explicit CScanningOptionsPage(QWidget* parent = nullptr);
  void SetProfile(FormsController::IScanningProfile* profile);
  void Load() override;
  void Save() override;
  void EditScannerSettings();
  QComboBox* StyleCombo() const { return m_style; }
  QCheckBox* DialogFlagCheck() const { return m_flag; }
  QPushButton* SettingsButton() const { return m_settings; }

private:
  void UpdateControls();
  Qel::CPtr<FormsController::IScanningProfile> m_profile;
  bool m_sourceSettingsEditable = false;
  QComboBox* m_style = nullptr;
  QCheckBox* m_flag = nullptr;
  QRadioButton* m_secondOn = nullptr;
  QRadioButton* m_secondOff = nullptr;
  QPushButton* m_settings = nullptr;
};

class CPreprocessingPage : public CProfilePage {
  Q_OBJECT
public:
  explicit CPreprocessingPage(QWidget* parent = nullptr);
  // The profile's own option objects, edited in place on Save.
  void SetProfile(FormsController::IImagesImportProfile* profile);
  void Load() override;
  void Save() override;
  CImportOptionControls* Controls() const { return m_controls; }

private:
  Qel::CPtr<FormsController::IImagesImportProfile> m_profile;
  Qel::CPtr<FormsController::IImageGroupingOptions> m_grouping;
  Qel::CPtr<FormsController::IImageLoadingOptions> m_loading;
  CImportOptionControls* m_controls = nullptr;
};

// The batch-creation modes in the order of their list (the stored mode values).
enum THotFolderBatchMode {
  HBM_EveryFile = 0,
  HBM_SeveralFiles = 1,
  HBM_DescriptionFiles = 2,
  HBM_AllFiles = 3,
  HBM_Subfolders = 4
};
// The mode a profile's stored values stand for.
int HotFolderBatchMode(FormsController::IHotFolderProfile& profile);

class CHotFolderOptionsPage : public CProfilePage {
  Q_OBJECT
public:
  CHotFolderOptionsPage(FormsController::IProject* project, QWidget* parent = nullptr);
  void SetProfile(FormsController::IHotFolderProfile* profile);
  void Load() override;
  bool Validate() override;
  void Save() override;
  void ChooseBatch();
  void EditRegistrationParameters();
  void EditBatchCreationSettings();

  QRadioButton* DestinationRadio(int destination) const { return m_destination[destination]; }
  QComboBox* BatchTypeCombo() const { return m_batchType; }
  QComboBox* PriorityCombo() const { return m_priority; }
  QComboBox* ModeCombo() const { return m_mode; }
  QCheckBox* PeriodicCheck() const { return m_periodic; }
  QSpinBox* PeriodBox() const { return m_period; }
  QCheckBox* FlagFCheck() const { return m_flagF; }
  QPushButton* ParametersButton() const { return m_parameters; }
  QPushButton* ModeSettingsButton() const { return m_modeSettings; }
  QLineEdit* BatchEdit() const { return m_batchEdit; }
  // For whoever chooses the batch without the list: the batch the page holds.
  void SetChosenBatch(int64_t id);
  // Registration values held for the batch type (what the parameters dialog answered).
  void SetHeldParameters(int64_t batchType, std::vector<FormsController::CProfileRegistrationValue> values);

private:
  void UpdateControls();
  int Destination() const;
  Qel::CPtr<FormsController::IProject> m_project;
  Qel::CPtr<FormsController::IHotFolderProfile> m_profile;
  int64_t m_batchId = -1;
  int64_t m_parametersBatchType = 0;
  std::vector<FormsController::CProfileRegistrationValue> m_parameterValues;
  QRadioButton* m_destination[3] = {};
  QLineEdit* m_batchEdit = nullptr;
  QPushButton* m_chooseBatch = nullptr;
  QComboBox* m_batchType = nullptr;
  QComboBox* m_priority = nullptr;
  QPushButton* m_parameters = nullptr;
  QComboBox* m_mode = nullptr;
  QPushButton* m_modeSettings = nullptr;
  QCheckBox* m_periodic = nullptr;
  QSpinBox* m_period = nullptr;
  QCheckBox* m_flagF = nullptr;
};

class CPostProcessingPage : public CProfilePage {
  Q_OBJECT
public:
  // watchedFolder: the folder as the general or source page holds it now.
  CPostProcessingPage(std::function<QString()> watchedFolder, QWidget* parent = nullptr);
  void SetProfile(FormsController::IHotFolderProfile* profile);
  void Load() override;
  bool Validate() override;
  void Save() override;
  QRadioButton* DeleteRadio() const { return m_delete; }
  QRadioButton* MoveRadio() const { return m_move; }
  QLineEdit* ProcessedEdit() const { return m_processed; }
  QRadioButton* NoExceptionsRadio() const { return m_noExceptions; }
  QRadioButton* ExceptionsRadio() const { return m_exceptions; }
  QLineEdit* ExceptionsEdit() const { return m_exceptionsFolder; }

private:
  void UpdateControls();
  std::function<QString()> m_watchedFolder;
  Qel::CPtr<FormsController::IHotFolderProfile> m_profile;
  QRadioButton* m_delete = nullptr;
  QRadioButton* m_move = nullptr;
  QLineEdit* m_processed = nullptr;
  QPushButton* m_browseProcessed = nullptr;
  QRadioButton* m_noExceptions = nullptr;
  QRadioButton* m_exceptions = nullptr;
  QLineEdit* m_exceptionsFolder = nullptr;
  QPushButton* m_browseExceptions = nullptr;
  QCheckBox* m_exceptionsOption = nullptr;
};

// The property sheet of one profile over a copy of it; after OK the caller copies GetProfile() back.
class CImportProfileEditSheet : public QDialog {
  Q_OBJECT
public:
  CImportProfileEditSheet(FormsController::IImagesImportProfile& profile, FormsController::IProject* project,
                          FormsController::IScanningProfiles* scanning, FormsController::IHotFolderProfiles* hotFolders,
                          QWidget* parent = nullptr);
  ~CImportProfileEditSheet() override;
  // Validates every page (a refusal shows its page) and saves them into the copy.
  void accept() override;
  Qel::CPtr<FormsController::IImagesImportProfile> GetProfile() const { return m_copy; }
  QTabWidget* Tabs() const { return m_tabs; }
  // Help: the shown page's place in the program's help window; a place the help lacks is told to the user.
  void ShowPageHelp();
  template <class P>
  P* FindPage() const {
    for (CProfilePage* page : m_pages)
      if (auto* p = dynamic_cast<P*>(page)) return p;
    return nullptr;
  }

private:
  Qel::CPtr<FormsController::IImagesImportProfile> m_copy;
  QTabWidget* m_tabs = nullptr;
  std::vector<CProfilePage*> m_pages;
};

// The Edit step of a profile: after the sheet's OK the watch value under the old name goes, the copy is copied
// into the profile, and the schedules follow; a hot-folder profile's change is committed with the project
// properties.
void ApplyEditedProfile(FormsController::IImagesImportProfile& profile,
                        const FormsController::IImagesImportProfile& edited);

}  // namespace ImportProfiles
