#pragma once
// Import of image files into a batch, in the foreground and as a background task.

#include "BackgroundTask.h"
#include "EngineHotFolder.h"
#include "EngineImageLoading.h"
#include "EngineModel.h"
#include "EngineResults.h"
#include "EngineTaskPages.h"
#include "PdfImport.h"
#include "QelError.h"

#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

class QThread;

namespace FormsController {

// One file's pages as an import run stored them.
struct CImportedFile {
  int index = 0;  // of the file in the run
  QString path;
  std::vector<CNewDocument> created;
  // The document they went into (the target, or the one a long file's first part began); 0: new documents.
  int64_t into = 0;
  // False for a part of a long file while more of it follows.
  bool last = true;
  // The pages of the file stored so far, this part's included.
  int filePages = 0;
};

// What one import run tells and asks as it goes; each caller (the foreground run, the background task) gives its
// own. Called on the run's thread, in the order of the files, each file once the transaction holding it is durable.
class IImportWatcher {
public:
  virtual ~IImportWatcher() = default;
  // The connection the run commits through.
  virtual IProjectStore& Store() = 0;
  // Asked before each group of files and while a file is drawn: true ends the run, and what was read whole
  // before goes in.
  virtual bool Cancelled() = 0;
  // The same, asked by the readers' threads (after each file, while a page is drawn); false where only the run's
  // thread can tell.
  virtual bool CancelledAnyThread() const { return false; }
  // File `index` of the run is `percent` drawn (a long file, while the run waits for it).
  virtual void Drawing(int index, int percent) = 0;
  // A protected file's password (IImageLoadingCallback::TAnswer; the password in and out as there), or -1 when
  // nobody can be asked.
  virtual int AskPassword(const QString& path, QString& password) = 0;
  virtual void Stored(const CImportedFile& file) = 0;
  // A file that could not be read or stored; `again`: the failure of the one commit told for an earlier file of it.
  // False ends the run.
  virtual bool Failed(int index, const QString& path, const Qel::CError& error, bool again) = 0;
  // The user skipped the protected file.
  virtual void Skipped(int index, const QString& path) = 0;
  // The batch or the target document is gone, with `notAdded` files not added; the run ends.
  virtual void TargetGone(int notAdded) = 0;
  // The first `handled` files are dealt with.
  virtual void Handled(int handled) = 0;
};

struct CImportOutcome {
  int imported = 0;
  int pages = 0;
  int errors = 0;
  int skipped = 0;
  int handled = 0;
  // Cancelled by the watcher or at a password question.
  bool cancelled = false;
  bool targetGone = false;
  // A long file the run ended in the middle of: the pages of it stored, and its path.
  int filePages = 0;
  QString partFile;
};

// The one import run: reads the files on every core ahead of it (CFileReadAhead), makes them documents as the options
// say (FolderDocuments) and commits them in groups into the batch, or into the target document when one is given.
// A long file goes in by parts into the document its first part began; a protected file is asked for at its place.
CImportOutcome RunImport(int64_t batchId, int64_t targetId, const std::vector<QString>& files,
                         const CFolderImportOptions& options, IImportWatcher& watcher);

// The files become documents as the options say (FolderDocuments); with a target document all their pages go
// into it.
void RunForegroundImport(CBatch* batch, const Qel::CArray<Qel::CUnicodeString>& files,
                         Qel::CArray<Qel::CPtr<IPage>>* addedPages, IBatchProcessCallback* progress, CDocument* target,
                         int flags, const CFolderImportOptions& options);
Qel::CPtr<IBackgroundTask> StartBackgroundImport(CBatch* batch, const Qel::CArray<Qel::CUnicodeString>& files,
                                                 CDocument* target, int flags, const CFolderImportOptions& options);
// The error an import reports for a failure: our own error as it is, anything else as a failed import.
Qel::CError AsImportError(const Qel::CException& e);

// Reads the files of one import on all cores and hands them over in their order. Workers run ahead of the one
// taking them while that one commits (a durable commit may take longer than decoding many files), but hold at most
// a bounded number of files and bytes read and not taken yet; a file is read whole (its bytes, every image decoded
// once and its preview) and made into the documents the options ask for before it is handed over.
class CFileReadAhead {
public:
  struct CRead {
    QString path;
    // The documents the file makes (none for a file of dropped separator pages only).
    std::optional<std::vector<CFolderDocument>> documents;
    std::optional<Qel::CError> error;
    // The import was cancelled while this file was read.
    bool cancelledWhileRead = false;
    // A part of a long file (a PDF of many pages) handed over while the rest is drawn: more parts of the same file
    // follow (`more`), and this one follows an earlier part (`continues`): its pages belong to the document the
    // earlier parts began, unless every page is a document of its own.
    bool more = false;
    bool continues = false;
  };
  // `cancelled` is asked by the workers after each file, and a few times a second while a PDF page is drawn; null:
  // never.
  CFileReadAhead(std::vector<QString> paths, CFolderImportOptions options = {}, std::function<bool()> cancelled = {});
  ~CFileReadAhead();
  CFileReadAhead(const CFileReadAhead&) = delete;
  CFileReadAhead& operator=(const CFileReadAhead&) = delete;

  int Count() const { return int(m_paths.size()); }
  // Whether the next file is read and can be taken without waiting.
  bool NextReady();
  // The next file in order, or the next part of it, waiting for it; only while Taken() < Count(). While it waits,
  // `drawing` is told on this thread how far the file is (percent of its pages drawn) whenever that grows, and again a
  // few times a second while it does not (a long page). Taken() counts a file once its last part is taken.
  CRead TakeNext(const std::function<void(int percent)>& drawing = {});
  int Taken() const { return m_taken; }
  // Workers take no further file; those at work finish theirs.
  void Stop();

private:
  void Work();

  std::vector<QString> m_paths;
  CFolderImportOptions m_options;
  std::function<bool()> m_cancelled;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::optional<CRead>> m_reads;
  // Per file, the parts handed over and not taken yet (a long file read in parts).
  std::vector<std::deque<CRead>> m_parts;
  // Per file, the percent of its pages drawn so far (a PDF's, told page round by page round).
  std::vector<int> m_drawn;
  int m_started = 0;
  int m_taken = 0;
  // What is read and not taken yet.
  qint64 m_heldBytes = 0;
  bool m_stop = false;
  // The PDF readers the run's files share; they end with the run.
  std::shared_ptr<CPdfReaderPool> m_pdfReaders;
  std::vector<std::thread> m_workers;
};

// One question of a background import's worker, answered on the user-interface thread.
struct CPasswordQuestion;

// The worker reads and commits one file at a time through its own database connection; each committed
// document is handed to the UI thread, which shows it and tells the listeners.
class CImportTask : public CBackgroundTaskBase, public IStoredPageCount {
public:
  // A protected file is asked for through the image-loading scope current here (EngineImageLoading.h), on the UI
  // thread, while the worker waits; without one it is reported as unreadable.
  CImportTask(CBatch* batch, CDocument* target, const Qel::CArray<Qel::CUnicodeString>& files,
              CFolderImportOptions options);
  ~CImportTask() override;

  void Start();
  void Cancel() override;
  void StopForClose() override;
  int GetStoredPageCount() const override { return m_pages; }

private:
  void Run();
  void Finish(int state);
  // The answer of the user-interface thread's prompt (IImageLoadingCallback::TAnswer), or -1 when nobody can be
  // asked or the task was cancelled meanwhile. The password is in and out as AskPassword has it.
  int AskPassword(const QString& path, QString& password);
  // A question waiting for its answer is given up (cancel, the project closes).
  void AbandonQuestion();

  Qel::CPtr<CProjectContext> m_context;
  int64_t m_batchId;
  int64_t m_targetId;
  // For the message when the batch or the target document is deleted while the task runs.
  QString m_targetName;
  // Opens the worker's own connection to the project, a file's or a server's.
  std::function<std::unique_ptr<IProjectStore>()> m_connect;
  std::vector<QString> m_files;
  CFolderImportOptions m_options;
  // The prompt a protected file is asked through, and the question the worker waits on.
  std::shared_ptr<CImageLoadingLink> m_passwordLink;
  std::mutex m_questionMutex;
  std::shared_ptr<CPasswordQuestion> m_question;
  std::atomic<int> m_pages{0};
};

}  // namespace FormsController
