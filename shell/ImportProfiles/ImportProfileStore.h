#pragma once
// What the program keeps about import profiles beside the engine's stores: the names (rules, defaults, copies),
// the texts every profile screen shows, the user's list of profiles used last, and which hot folders this user
// watches in which project; and how watching reaches the hot-folder task manager of the open project.

#include "EngineObjects.h"
#include "EngineTasks.h"
#include "ScanningProfiles.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace ImportProfiles {

using ProfilePtr = Qel::CPtr<FormsController::IImagesImportProfile>;

// The user's store of scanning profiles (one per process: every call shows the same profile objects).
Qel::CPtr<FormsController::IScanningProfiles> UserScanningProfiles();

// All scanning profiles, then all hot-folder profiles of the collection (none when it is null). A store that
// cannot be read gives the profiles read before the failure.
std::vector<ProfilePtr> CollectImportProfiles(FormsController::IScanningProfiles* scanning,
                                              FormsController::IHotFolderProfiles* hotFolders);

// ---- names
// False for an empty name, and for a name that a scanning profile or a hot-folder profile has (exact
// comparison: names that differ in case are different).
bool IsProfileNameUnique(const QString& name, FormsController::IScanningProfiles* scanning,
                         FormsController::IHotFolderProfiles* hotFolders);
// Fewer than 200 characters.
bool IsProfileNameLengthValid(const QString& name);
// A new or changed name, trimmed, is taken when it is the current name, or unique and short enough.
bool IsProfileNameAcceptable(const QString& trimmed, const QString& current,
                             FormsController::IScanningProfiles* scanning,
                             FormsController::IHotFolderProfiles* hotFolders);
// The default name of a profile of the source: the kind's text with the source, or that text and " 1", " 2" ...
QString MakeDefaultProfileName(bool scanning, const QString& source, const QString& current,
                               FormsController::IScanningProfiles* scanningStore,
                               FormsController::IHotFolderProfiles* hotFolders);
QString MakeProfileCopyName(const QString& name, FormsController::IScanningProfiles* scanning,
                            FormsController::IHotFolderProfiles* hotFolders);

// ---- texts
// " (ISIS)", " (TWAIN)", " (WIA)", " (SANE)"; another kind is an internal error (empty text).
QString GetScanSourceTypeSuffix(int type);
// "ftp://" (lower case) and at least one more character.
bool IsFtpAddress(const QString& path);
// Takes the user name and password out of an FTP address (the address then without them); any other path
// stays as it is and gives empty credentials.
void SplitFtpCredentials(QString& path, QString* user = nullptr, QString* password = nullptr);
// Puts the user name and password into an FTP address; any other path is answered as it is.
QString JoinFtpCredentials(const QString& path, const QString& user, const QString& password);
// The address an FTP profile keeps: the user name in it, never the password, which goes to the desktop keyring
// bound to the server (scheme, host, port) and the user (ScanManager::FtpPasswordKey); an empty password removes
// that entry. Any other path is answered as it is. Raises the keyring's error when it cannot keep the password.
QString StoreFtpLogin(const QString& path, const QString& user, const QString& password);
// The password the keyring keeps for the address's server and user; empty when there is none or no keyring.
QString ReadFtpPassword(const QString& address);
// Lets the FTP import read a folder's password from the desktop keyring, by the key bound to its server and user.
void InstallFtpPasswordResolver();
// The profile's source as it may be shown: an FTP address never with its user name and password.
QString GetProfileSourceText(FormsController::IImagesImportProfile& profile);
// Line feeds dropped, carriage returns and tabs made blanks, trimmed.
QString MakeSingleLineText(const QString& text);

// ---- the recent list ("Shell\Import" "RecentImportProfileList", at most five names, the last used first)
QStringList ReadRecentProfiles();
void WriteRecentProfiles(const QStringList& names);
// Replaces the name where it stands (false: it was not in the list, nothing written).
bool RenameRecentProfile(const QString& from, const QString& to);
bool RemoveRecentProfile(const QString& name);

// ---- watch flags ("Shell\Import\Profiles\<project>", one value per hot-folder profile name)
// The project is named by its identifier; both parts are escaped so that no name reaches another key.
bool IsHotFolderWatchEnabled(const QString& projectIdentifier, const QString& profileName);
void SetHotFolderWatchEnabled(const QString& projectIdentifier, const QString& profileName, bool watched);
void DeleteHotFolderWatchSetting(const QString& projectIdentifier, const QString& profileName);

// The hot-folder task manager of the open project as the profile screens see it; the project session registers
// it while it watches hot folders.
class IHotFolderWatch {
public:
  virtual ~IHotFolderWatch() = default;
  // The identifier of the project whose hot folders are watched.
  virtual QString GetProjectIdentifier() const = 0;
  // Whether the profile of that name is scheduled.
  virtual bool IsScheduled(const QString& name) const = 0;
  // The last task the manager started for the profile of that name; null when none.
  virtual Qel::CPtr<FormsController::IBackgroundTask> FindTask(const QString& name) const = 0;
  // Brings the schedules in line with the watch flags and profiles (a profile is scheduled when its flag is on,
  // it has a folder and a check period).
  virtual void Refresh() = 0;
};
void SetHotFolderWatch(IHotFolderWatch* watch);
// Null while no project watches hot folders (no project, or a station without them).
IHotFolderWatch* GetHotFolderWatch();

// The state of the task the manager keeps for the profile; 0 when none.
int HotFolderTaskState(const QString& name);
// Whether the profile's row starts checked: a hot folder with a check period that the manager has scheduled. A
// task ended with an error (state 4) ends the watching: the flag is written false and the schedule removed.
bool IsHotFolderTaskActive(FormsController::IImagesImportProfile& profile);
// Writes the watch flag of a hot-folder profile of the open project and brings the schedules in line.
void ApplyWatchCheck(FormsController::IImagesImportProfile& profile, bool watched);

// The defaults of a new hot-folder profile of the project, as the wizard gives them right after it is added:
// the project's loading options, the default batch type's grouping options, new batches on the set-up station,
// FTP folders deleted and local files moved to "Processed", failures to "Exceptions", no periodic check.
void InitNewHotFolderProfile(FormsController::IHotFolderProfile& profile, FormsController::IProject& project,
                             int stationType);

}  // namespace ImportProfiles
