#pragma once
// Files taken from a watched folder into a batch.

#include "EngineImportOptions.h"
#include "EngineObjects.h"
#include "ProjectStore.h"

#include <functional>
#include <optional>

namespace FormsController {

// Whether the profile's FTP folder is read without TLS (plain FTP, user name and password in the clear): only when
// the profile says so; by default the login goes only over TLS.
bool IsHotFolderPlainFtp(const IHotFolderProfile& profile);
void SetHotFolderPlainFtp(IHotFolderProfile& profile, bool plain);

// Whether the project holds a file committed under the key, from any batch (the key names one delivery of a file:
// the same bytes delivered again are another key).
bool IsHotFolderFileImported(IBatch* batch, const QString& key);

// Reads the image file and commits it as a new document at the end of the batch (named after the file, one page
// per image) together with the key, in one transaction; the document then shows in the batch. Answers null when
// the key was committed meanwhile (nothing is added). An unreadable file raises its error and commits nothing.
// UI thread.
Qel::CPtr<IDocument> ImportHotFolderFile(IBatch* batch, const QString& path, const QString& key);

// How the files of a folder task become documents.
struct CFolderImportOptions {
  // TImageRotation: every page is turned as it is loaded (and kept as a lossless PNG page).
  int rotation = IR_None;
  // Every page a document of its own (named as the page), else one document per file.
  bool documentPerPage = false;
  // Documents separated by separator pages: asked for every page (decoded, turned) whether it is a separator,
  // and the barcode value that made it one (left empty for a separator that is no barcode page). A separator
  // starts a new document, which keeps that value; the pages before the first one make a document of their own.
  // Called on the task's worker thread. Unset: the grouping above.
  std::function<bool(const QImage&, QString* barcode)> isSeparator;
  // Separator pages stay as the first page of the document they start, else they are dropped.
  bool keepSeparatorPages = false;
  // The folder the files come from, kept with their pages (CNewImageFile::importSubfolder): a watched folder's
  // files name the subfolder below it ("" for the folder itself). Unset: a file the user chose, named by the
  // folder it lies in.
  std::optional<QString> importSubfolder;
};

// The documents a file becomes under the options: their names (the file's, or the page's, or "name (n)" for the
// documents separator pages cut it into) and the files of their pages. Without a turn or a split the file's own
// bytes are kept; a page turned or split off is stored as a PNG of its own. An unreadable page raises its error.
// Any thread.
std::vector<CFolderDocument> FolderDocuments(const QString& path, const CNewImageFile& file,
                                             const CFolderImportOptions& options);

// Makes the separator test of grouping options in separation mode 3 or 4, for any thread; the layer that reads
// separator pages registers it (ScanManager::RegisterScanClasses).
using TSeparatorTestMaker =
    std::function<std::function<bool(const QImage&, QString*)>(const IImageGroupingOptions& grouping)>;
void SetSeparatorTestMaker(TSeparatorTestMaker maker);

// What the loading options (the turn) and the grouping options (a document per file, per page, or separated by
// separator pages) ask of an import of files; none given: a document per file as read. Separation by separator
// pages without a registered test is refused (ERR_EN_SEPARATION_NOT_AVAILABLE). UI thread.
CFolderImportOptions FolderImportOptionsFor(const IImageGroupingOptions* grouping, const IImageLoadingOptions* loading);

// What the body of a folder task may do from its worker thread.
class IFolderTaskContext {
public:
  virtual ~IFolderTaskContext() = default;
  virtual bool IsCancelled() const = 0;
  // Waits for the time or until the task is cancelled; answers false when it was cancelled.
  virtual bool Wait(qint64 milliseconds) = 0;
  // Files dealt with and files known to be left; the progress follows from them.
  virtual void SetCounts(int done, int left) = 0;
  virtual void AddMessage(int type, const Qel::CError& error) = 0;  // TBackgroundTaskMessageType
  // As IsHotFolderFileImported and ImportHotFolderFile, through the task's own connection to the project file:
  // the file's pages and its key are committed in one transaction, then the document shows in the batch on the
  // UI thread. Import answers the pages committed, 0 when the key was committed meanwhile. A page turned or split
  // off a multi-page file is stored as a PNG of its own; otherwise the file's bytes are kept as they came.
  virtual bool IsImported(const QString& key) = 0;
  virtual int Import(const QString& path, const QString& key, const CFolderImportOptions& options) = 0;
};

// Runs the body on a worker thread as background work of the batch's project: closing the project cancels it
// and waits for it. The task ends done when the body answers true and no error was reported, cancelled when it
// was cancelled, else ended with not all work done; an error the body throws is its last message. A batch made for
// this run alone is deleted as the run ends when no document went into it (files still settling, too few of them):
// nobody asked for an empty batch. UI thread.
Qel::CPtr<IBackgroundTask> StartFolderTask(IBatch* batch, std::function<bool(IFolderTaskContext&)> body,
                                           bool batchMadeForTheRun = false);

}  // namespace FormsController
