#pragma once
// Importing the files of a hot-folder profile's folder into a batch as background work.

#include "EngineObjects.h"
#include "HotFolder.h"

#include <functional>
#include <optional>

namespace ScanManager {

// The watcher settings a hot-folder profile stands for: folder, file mask, settle time and what becomes of the
// files. Refuses what an import cannot honour (an FTP address) with a message naming the profile, before any
// file is touched.
CHotFolderSettings ProfileImportSettings(FormsController::IHotFolderProfile& profile);

// Takes the settled files of the profile's folder into the batch on a worker thread, as the hot-folder
// watcher does: each file's pages are committed with its key before it is moved or deleted, a failed file goes
// to the exceptions folder with its reason. Files still being written are waited for a few settle times, then
// left for the next import. Pages are turned by the profile's rotation; the grouping makes a document of each
// file or of each page, or separates a file's pages into documents at its empty pages or barcode pages (the
// separator pages kept or dropped as the separator-page flag says; a barcode type no reader here knows is
// refused before any file is touched). An import fills the batch with the profile's range of images (files) per
// batch: with fewer settled files than its least number none is taken, and those beyond its most stay in the folder
// for the next import (both told in the task's messages). The profile's settings are read once, at the start.
// Progress counts files; a cancel stops before the next file. A batch made for this import (ProfileTargetBatch of a
// profile that makes new batches) is deleted at its end when nothing went into it. UI thread.
Qel::CPtr<FormsController::IBackgroundTask> StartProfileImport(FormsController::IHotFolderProfile& profile,
                                                               FormsController::IBatch& batch,
                                                               bool batchMadeForTheRun = false);

// Whether the profile's local folder holds what one import would make a batch of: enough files for its range, a
// subfolder with files, or a description file. An FTP folder is not looked at here (answers true); a folder that
// cannot be read answers true, so that the import tells why. For a watch tick that would otherwise make an empty
// batch. UI thread.
bool ProfileHasWork(FormsController::IHotFolderProfile& profile);

// The batch a profile's files go into: its target batch; or, when the profile makes new batches, a new batch of
// its batch type named after the profile and the time, with the profile's priority and registration values;
// null when the profile names neither (the caller chooses). A target batch that is gone is refused
// (MSG_SCN_PROFILE_BATCH_MISSING) rather than replaced by another. UI thread.
Qel::CPtr<FormsController::IBatch> ProfileTargetBatch(FormsController::IProject& project,
                                                      FormsController::IHotFolderProfile& profile);

// The keyring key of an FTP folder's password: the server (scheme, host, port) and the user, so that a password is
// read only for the server and login it was entered for. Empty for an address that is no FTP address or names no
// user.
QString FtpPasswordKey(const QString& address);
// Gives the password kept under a key (FtpPasswordKey); nothing when none is kept. The program sets one that reads
// the desktop keyring; without one an FTP folder logs in with what its address holds.
using TFtpPasswordResolver = std::function<std::optional<QString>(const QString& key)>;
void SetFtpPasswordResolver(TFtpPasswordResolver resolver);

// The image files an XML description (`<batch><image file="a.tif"/>…</batch>`) names in the watched folder, in its
// order; a description that is not such a text, declares a document type or entities, or names anything but a
// plain file of the folder (once) raises MSG_SCN_DESCRIPTION_UNREADABLE with the description's name and the reason.
QStringList DescribedFilesOf(const QByteArray& bytes, const QString& descriptionName, const QString& watchedFolder);

}  // namespace ScanManager
