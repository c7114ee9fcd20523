#pragma once
// Creating an import profile step by step: the source (a scanner or a watched folder), then the scanner or
// hot-folder options, preprocessing and page separation, for a hot folder what becomes of its files, and last the
// name and comment. The profile is made in its store when the source page is left; Back to another source makes
// it anew, Finish keeps it (a hot folder's project properties committed) and Cancel deletes it.

#include "EngineObjects.h"
#include "ScanManager.h"
#include "ScanningProfiles.h"

#include <QDialog>
#include <memory>
#include <vector>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;

namespace FormsController {
class CSyncPotentialWriter;
}

namespace ImportProfiles {

class CProfilePage;
class CScanningOptionsPage;
class CHotFolderOptionsPage;
class CPreprocessingPage;
class CPostProcessingPage;

// The scan sources offered: the scan manager's, less those it marks unnecessary unless "Shell\Import"
// "ShowUnnecessaryScanners" keeps them. A scan manager that fails gives none (the failure is shown).
Qel::CArray<ScanManager::CScanSourceRecord> GetScanSourceList();

class CImportProfileWizard : public QDialog {
  Q_OBJECT
public:
  enum TStep { Source = 0, ScannerOptions, HotFolderOptionsStep, Preprocessing, PostProcessing, Name };

  CImportProfileWizard(FormsController::IProject* project, int stationType,
                       FormsController::IScanningProfiles* scanning, FormsController::IHotFolderProfiles* hotFolders,
                       QWidget* parent = nullptr, bool scanningOnly = false);
  ~CImportProfileWizard() override;

  // The profile made so far (after Finish: the new profile).
  Qel::CPtr<FormsController::IImagesImportProfile> GetProfile() const { return m_profile; }
  int CurrentStep() const;
  // The buttons' work, as a click does it; false when the page refused.
  bool Next();
  void Back();
  bool Finish();
  void reject() override;

  QRadioButton* ScannerRadio() const { return m_scannerRadio; }
  QRadioButton* HotFolderRadio() const { return m_hotFolderRadio; }
  QComboBox* SourceCombo() const { return m_sources; }
  QLineEdit* FolderEdit() const { return m_folder; }
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* CommentEdit() const { return m_comment; }
  QString* FtpUser() { return &m_ftpUser; }
  QString* FtpPassword() { return &m_ftpPassword; }
  bool* FtpPlain() { return &m_ftpPlain; }
  CHotFolderOptionsPage* HotFolderOptions() const { return m_hotFolderOptions; }
  CPreprocessingPage* PreprocessingPage() const { return m_preprocessing; }
  CPostProcessingPage* PostProcessingPage() const { return m_postProcessing; }

private:
  bool ValidateSource();
  void SaveSource();
  void CreateScanningProfile(const QString& name, const ScanManager::CScanSourceRecord& source);
  void CreateHotFolderProfile(const QString& name, const QString& address);
  void DiscardProfile();
  void ShowStep(int step);
  int NextStep(int step) const;
  void UpdateButtons();

  Qel::CPtr<FormsController::IProject> m_project;
  int m_stationType;
  FormsController::IScanningProfiles* m_scanning;
  FormsController::IHotFolderProfiles* m_hotFolders;
  Qel::CPtr<FormsController::IImagesImportProfile> m_profile;
  std::unique_ptr<FormsController::CSyncPotentialWriter> m_lock;
  Qel::CArray<ScanManager::CScanSourceRecord> m_sourceList;
  std::vector<int> m_history;
  QString m_ftpUser;
  QString m_ftpPassword;
  bool m_ftpPlain = false;
  bool m_finished = false;

  QStackedWidget* m_stack = nullptr;
  QRadioButton* m_scannerRadio = nullptr;
  QRadioButton* m_hotFolderRadio = nullptr;
  QComboBox* m_sources = nullptr;
  QLineEdit* m_folder = nullptr;
  QPushButton* m_browse = nullptr;
  QPushButton* m_ftp = nullptr;
  CScanningOptionsPage* m_scannerOptions = nullptr;
  CHotFolderOptionsPage* m_hotFolderOptions = nullptr;
  CPreprocessingPage* m_preprocessing = nullptr;
  CPostProcessingPage* m_postProcessing = nullptr;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_comment = nullptr;
  QPushButton* m_backButton = nullptr;
  QPushButton* m_nextButton = nullptr;
  QPushButton* m_finishButton = nullptr;
};

}  // namespace ImportProfiles
