#pragma once
// The import profiles of the user and of the open project in one list (name, source, comment and, for those who
// manage hot folders, whether each hot folder is watched), and the two dialogs over it: the management dialog of
// Tools > Import Profiles (new, edit, rename, copy, delete, open folder, the log of a failed hot folder) and the
// choice of a profile for an import (new and edit for those who set projects up).

#include "EngineObjects.h"
#include "ImportProfiles/ImportProfileStore.h"
#include "ScanningProfiles.h"

#include <QDialog>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <functional>
#include <vector>

class QPushButton;

namespace ImportProfiles {

// Row images.
enum TProfileImage { PI_Scanning = 0, PI_HotFolder = 5, PI_HotFolderActive = 7, PI_HotFolderFailed = 8 };
// The item data role that holds a row's image (for whoever checks what a row shows).
inline constexpr int ProfileImageRole = Qt::UserRole + 1;

class CImportProfilesListControl : public QTreeWidget {
  Q_OBJECT
public:
  // Management mode (the watch column and the one-second refresh) only on the administrator and operator
  // stations.
  CImportProfilesListControl(bool managementMode, int stationType, QWidget* parent = nullptr);
  bool IsManagementMode() const { return m_management; }

  void Fill(FormsController::IScanningProfiles* scanning, FormsController::IHotFolderProfiles* hotFolders);
  // Rebuilds the list when the set of profiles changed (other objects, order or count); true when it did.
  bool RefillIfChanged(FormsController::IScanningProfiles* scanning, FormsController::IHotFolderProfiles* hotFolders);
  void UpdateProfileItem(FormsController::IImagesImportProfile* profile);
  void SelectProfile(FormsController::IImagesImportProfile* profile, bool clearOthers);
  FormsController::IImagesImportProfile* GetSelectedProfile() const;
  std::vector<ProfilePtr> GetSelectedProfiles() const;
  int FindProfileItem(FormsController::IImagesImportProfile* profile) const;
  const std::vector<ProfilePtr>& Profiles() const { return m_profiles; }
  int ImageOf(FormsController::IImagesImportProfile& profile) const;
  bool IsWatchCheckEnabled(FormsController::IImagesImportProfile& profile) const;
  // The user ticked or cleared a row's watch box.
  void ToggleWatch(int row);
  // A click on a column header: sorts by it, the first click descending.
  void SortByColumn(int column);
  int SortColumn() const { return m_sortColumn; }
  int SortDirection(int column) const { return m_directions[size_t(column)]; }
  // What the one-second timer does: clears rows whose task stopped on an error, redraws the others.
  void OnTimer();
  bool HasTimer() const { return m_timer.isActive(); }
  // Renaming in place: refused (the old name stays) when the trimmed text is empty or taken.
  bool RenameProfile(FormsController::IImagesImportProfile* profile, const QString& text);
  void SetCanRename(bool canRename) { m_canRename = canRename; }
  bool CanRename() const { return m_canRename; }
  // Asked before a rename starts; false keeps the old name (a project password refused).
  std::function<bool()> beforeRename;
  // A hot-folder profile changed in place (renamed, watch switched): the project properties are committed.
  std::function<void()> afterChange;

signals:
  // The Delete and F2 keys in the list.
  void deleteRequested();
  void renameRequested();

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void Sort();
  void FillRow(QTreeWidgetItem* item, FormsController::IImagesImportProfile& profile);
  QTreeWidgetItem* ItemOf(FormsController::IImagesImportProfile* profile) const;
  FormsController::IImagesImportProfile* ProfileOf(QTreeWidgetItem* item) const;
  void OnItemChanged(QTreeWidgetItem* item, int column);

  bool m_management;
  bool m_canRename = false;
  bool m_updating = false;
  int m_sortColumn = 0;
  std::vector<int> m_directions;
  std::vector<ProfilePtr> m_profiles;
  QTimer m_timer;
  FormsController::IScanningProfiles* m_scanning = nullptr;
  FormsController::IHotFolderProfiles* m_hotFolders = nullptr;
};

// What the dialogs need of the program around them.
struct CImportProfilesContext {
  Qel::CPtr<FormsController::IProject> project;
  int stationType = 0;
  // Asks the project password when it is due; false (or a user exception) stops the command.
  std::function<bool()> ensurePassword;
};

// The rows the log of a hot-folder task shows: its errors and warnings (information is left out), each on one
// line of at most 259 characters, with the image of its kind.
std::vector<std::pair<QString, int>> TaskLogRows(FormsController::IBackgroundTask& task);

// The desktop's way of opening a folder address; the program's own is QDesktopServices. Tests put theirs in place.
using TFolderOpener = std::function<bool(const QUrl&)>;
void SetFolderOpener(TFolderOpener opener);

class CImportProfilesDialog : public QDialog {
  Q_OBJECT
public:
  // management: the dialog of Tools > Import Profiles; else the choice of a profile (OK answers it).
  CImportProfilesDialog(CImportProfilesContext context, bool management, QWidget* parent = nullptr);
  ~CImportProfilesDialog() override;

  CImportProfilesListControl* List() const { return m_list; }
  FormsController::IImagesImportProfile* GetChosenProfile() const { return m_chosen.Get(); }
  QPushButton* Button(const char* name) const;

  // The commands; each first checks that the profiles did not change elsewhere.
  void OnNewProfile();
  void OnEditProfile();
  void OnRenameProfile();
  void OnDeleteProfiles();
  void OnCopyProfile();
  void OnOpenHotFolder();
  void OnViewTaskLog();
  void accept() override;
  // The list is rebuilt when the profiles changed elsewhere; then "modified outside" is told (true).
  bool RefreshList();
  void UpdateControls();

private:
  bool IsSetUpStation() const;
  bool AskPassword();
  // Commits the project properties after a change of hot-folder profiles.
  void CommitProjectProperties();

  CImportProfilesContext m_context;
  bool m_management;
  Qel::CPtr<FormsController::IScanningProfiles> m_scanning;
  Qel::CPtr<FormsController::IHotFolderProfiles> m_hotFolders;
  CImportProfilesListControl* m_list = nullptr;
  ProfilePtr m_chosen;
  QTimer m_idle;
};

}  // namespace ImportProfiles
