#include "ImportTask.h"

#include "EngineImageLoading.h"
#include "ImageImport.h"
#include "QelMessage.h"
#include "server/ServerWait.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QScopeGuard>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>

namespace FormsController {

Qel::CError AsImportError(const Qel::CException& e) {
  if (const auto* error = dynamic_cast<const Qel::CError*>(&e)) return *error;
  return Qel::CError("ERR_EN_IMPORT_FAILED", {e.GetMessageText()});
}

namespace {

// Shows a file's pages in the model, as one new document or appended to the target document.
void ShowCommitted(CBatch* batch, CDocument* target, const CNewDocument& created,
                   Qel::CArray<Qel::CPtr<IPage>>* addedPages) {
  if (target) {
    target->Pages()->Append(created.pages, addedPages);
    if (target->Batch()) target->Batch()->Documents()->NotifyChanged(target);
    return;
  }
  CDocument* document = batch->Documents()->AddCommitted(created);
  if (document && addedPages) {
    for (const CPageRow& row : created.pages)
      if (CPage* page = document->Pages()->FindById(row.id)) addedPages->Add(Qel::CPtr<IPage>(page));
  }
}

// Files are committed in groups: one durable commit per file would cost more than reading a small file. Whatever
// was read while the previous group committed goes into the next transaction, so the groups grow only as long as
// the disk is slower than reading, up to these limits.
constexpr size_t MaxGroupFiles = 256;
// How often a wait for a file that is being drawn tells its progress again.
constexpr std::chrono::milliseconds DrawingRetellInterval{100};
constexpr qint64 MaxGroupBytes = 64 * 1024 * 1024;  // file bytes and images kept for their previews

qint64 BytesKept(const std::vector<CFolderDocument>& documents) {
  qint64 bytes = 0;
  for (const CFolderDocument& document : documents)
    for (const CNewImageFile& file : document.files) {
      bytes += file.data.size();
      for (const CNewImageFile::CPageImage& page : file.pages)
        bytes += page.decoded.sizeInBytes() + page.preview.size() + page.data.size();
    }
  return bytes;
}

int PagesOf(const std::vector<CNewDocument>& documents) {
  int pages = 0;
  for (const CNewDocument& document : documents) pages += int(document.pages.size());
  return pages;
}

// The user-interface thread's side of the questions of background imports: they are asked one at a time, in the
// order they came, also when one arrives while a prompt is open.
std::deque<std::shared_ptr<CPasswordQuestion>>& WaitingQuestions() {
  static std::deque<std::shared_ptr<CPasswordQuestion>> questions;
  return questions;
}

}  // namespace

struct CPasswordQuestion {
  std::mutex mutex;
  std::condition_variable changed;
  std::shared_ptr<CImageLoadingLink> link;
  QString path;
  QString password;
  int answer = -1;
  bool answered = false;
  bool abandoned = false;
};

namespace {

void AnswerWaitingQuestions() {
  static bool asking = false;
  if (asking) return;
  asking = true;
  while (!WaitingQuestions().empty()) {
    const std::shared_ptr<CPasswordQuestion> question = WaitingQuestions().front();
    WaitingQuestions().pop_front();
    QString password;
    {
      std::lock_guard guard(question->mutex);
      if (question->abandoned) continue;
      password = question->password;
    }
    // The run's own prompt while the call that started it is there; once that is gone (the run was sent to the
    // background), the program's prompt over its main window when it has one.
    IImageLoadingCallback* callback = question->link ? question->link->Callback() : nullptr;
    Qel::CPtr<IUICallback> ui;
    if (!callback && question->link) {
      ui = GetRegisteredUICallback();
      callback = dynamic_cast<IImageLoadingCallback*>(ui.Get());
    }
    int answer = -1;
    try {
      if (callback) answer = callback->AskPassword(question->path, password);
    } catch (...) {
      answer = -1;
    }
    {
      std::lock_guard guard(question->mutex);
      question->password = password;
      question->answer = answer;
      question->answered = true;
    }
    password.fill(QChar(0));
    question->changed.notify_all();
  }
  asking = false;
}

}  // namespace

CFileReadAhead::CFileReadAhead(std::vector<QString> paths, CFolderImportOptions options,
                               std::function<bool()> cancelled)
    : m_paths(std::move(paths)),
      m_options(std::move(options)),
      m_cancelled(std::move(cancelled)),
      m_reads(m_paths.size()),
      m_parts(m_paths.size()),
      m_drawn(m_paths.size(), 0),
      m_pdfReaders(std::make_shared<CPdfReaderPool>()) {
  const int workers = std::clamp(QThread::idealThreadCount(), 1, std::max(1, Count()));
  for (int i = 0; i < workers && i < Count(); ++i) m_workers.emplace_back([this] { Work(); });
}

CFileReadAhead::~CFileReadAhead() {
  Stop();
  for (std::thread& worker : m_workers) worker.join();
}

void CFileReadAhead::Stop() {
  {
    std::lock_guard guard(m_mutex);
    m_stop = true;
  }
  m_changed.notify_all();
}

void CFileReadAhead::Work() {
  // A PDF file takes the readers an earlier file of the run left.
  const CPdfReaderPoolScope readers(m_pdfReaders);
  for (;;) {
    int index = 0;
    {
      std::unique_lock guard(m_mutex);
      // As much ahead as one group of the committer holds: it never waits for a file while it could take one.
      m_changed.wait(guard, [this] {
        return m_stop || m_started >= Count() ||
               (m_started < m_taken + int(MaxGroupFiles) && m_heldBytes < MaxGroupBytes);
      });
      if (m_stop || m_started >= Count()) return;
      index = m_started++;
    }
    CRead read;
    read.path = m_paths[size_t(index)];
    try {
      // Previews are made here, beside decoding, on every core; so are the turns and the separator tests.
      // A long file tells its pages as they are drawn, and stops at a cancel or a stop instead of drawing on.
      const auto drawn = [this, index](int done, int pages) {
        {
          std::lock_guard guard(m_mutex);
          m_drawn[size_t(index)] = int(qint64(done) * 100 / std::max(1, pages));
          if (m_stop) return false;
        }
        m_changed.notify_all();
        return !(m_cancelled && m_cancelled());
      };
      // A long file goes over in parts as its pages are drawn, so that a cancel or a crash keeps what was stored
      // of it. Not so where separator pages cut it: which document a page goes to depends on those before it.
      int parts = 0;
      const auto handPart = [&](CNewImageFile&& pages) {
        CRead piece;
        piece.path = read.path;
        piece.more = true;
        piece.continues = parts++ > 0;
        piece.documents = FolderDocuments(read.path, pages, m_options);
        const qint64 bytes = BytesKept(*piece.documents);
        std::unique_lock guard(m_mutex);
        // Parts wait for their turn within the bound of what is held; the file whose turn it is never waits.
        m_changed.wait(guard, [&] { return m_stop || index == m_taken || m_heldBytes < MaxGroupBytes; });
        if (m_stop) throw Qel::CError("ERR_EN_READING_STOPPED", {read.path});
        m_heldBytes += bytes;
        m_parts[size_t(index)].push_back(std::move(piece));
        guard.unlock();
        m_changed.notify_all();
      };
      // A page that takes long is given up at once on a cancel or a stop, not when it is drawn.
      const auto stopped = [this] {
        {
          std::lock_guard guard(m_mutex);
          if (m_stop) return true;
        }
        return m_cancelled && m_cancelled();
      };
      read.documents = FolderDocuments(
          read.path,
          ReadImageFile(read.path, TPreviews::Now, QString(), drawn,
                        m_options.isSeparator ? TPdfPartReceiver() : TPdfPartReceiver(handPart), stopped),
          m_options);
      read.continues = parts > 0;
    } catch (const Qel::CException& e) {
      read.error = AsImportError(e);
    }
    read.cancelledWhileRead = m_cancelled && m_cancelled();
    {
      std::lock_guard guard(m_mutex);
      if (read.documents) m_heldBytes += BytesKept(*read.documents);
      m_reads[size_t(index)] = std::move(read);
    }
    m_changed.notify_all();
  }
}

bool CFileReadAhead::NextReady() {
  std::lock_guard guard(m_mutex);
  return m_taken < Count() && (!m_parts[size_t(m_taken)].empty() || m_reads[size_t(m_taken)].has_value());
}

CFileReadAhead::CRead CFileReadAhead::TakeNext(const std::function<void(int percent)>& drawing) {
  std::unique_lock guard(m_mutex);
  if (m_taken >= Count()) Qel::GenerateInternalError();
  int told = 0;
  for (;;) {
    const auto ready = [&] {
      return !m_parts[size_t(m_taken)].empty() || m_reads[size_t(m_taken)].has_value() ||
             (drawing && m_drawn[size_t(m_taken)] > told);
    };
    // One page may take long to draw: the one told is told again a few times a second meanwhile, so that it can
    // answer a cancel (and keep its window alive) before the page is done.
    const bool changed =
        drawing ? m_changed.wait_for(guard, DrawingRetellInterval, ready) : (m_changed.wait(guard, ready), true);
    if (!m_parts[size_t(m_taken)].empty() || m_reads[size_t(m_taken)].has_value()) break;
    if (changed) told = m_drawn[size_t(m_taken)];
    guard.unlock();
    drawing(told);
    guard.lock();
  }
  if (!m_parts[size_t(m_taken)].empty()) {
    CRead part = std::move(m_parts[size_t(m_taken)].front());
    m_parts[size_t(m_taken)].pop_front();
    m_heldBytes -= BytesKept(*part.documents);
    guard.unlock();
    m_changed.notify_all();
    return part;
  }
  CRead read = std::move(*m_reads[size_t(m_taken)]);
  m_reads[size_t(m_taken)].reset();
  if (read.documents) m_heldBytes -= BytesKept(*read.documents);
  ++m_taken;
  guard.unlock();
  m_changed.notify_all();
  return read;
}

namespace {

// A file of the run as it goes into a group.
struct CImportEntry {
  int index = 0;
  CFileReadAhead::CRead read;
  // The user skipped the protected file.
  bool skipped = false;
};

bool NeedsPassword(const CFileReadAhead::CRead& read) {
  return read.error && read.error->Key() == "ERR_EN_PDF_PASSWORD_REQUIRED";
}

// Asks for a protected file's password until the file opens, the user skips it or cancels; unanswered, the file
// keeps its error. The password lives here and in the reader only. False: cancelled.
bool OpenProtectedFile(CImportEntry& entry, const CFolderImportOptions& options, IImportWatcher& watcher) {
  const QString& path = entry.read.path;
  QString password;
  const auto forget = qScopeGuard([&password] { password.fill(QChar(0)); });
  for (;;) {
    const int answer = watcher.AskPassword(path, password);
    if (answer == IImageLoadingCallback::IL_Cancel || (answer < 0 && watcher.Cancelled())) return false;
    if (answer < 0) return true;
    if (answer != IImageLoadingCallback::IL_Retry) {
      entry.skipped = true;
      entry.read.error.reset();
      return true;
    }
    try {
      entry.read.documents = FolderDocuments(
          path,
          ReadImageFile(path, TPreviews::Now, password, {}, {}, [&watcher] { return watcher.CancelledAnyThread(); }),
          options);
      entry.read.error.reset();
      return true;
    } catch (const Qel::CError& e) {
      // A wrong password is asked for again; anything else is the file's fault.
      if (e.Key() == "ERR_EN_PDF_PASSWORD_REQUIRED") continue;
      entry.read.error = e;
      return true;
    } catch (const Qel::CException& e) {
      entry.read.error = AsImportError(e);
      return true;
    }
  }
}

}  // namespace

CImportOutcome RunImport(int64_t batchId, int64_t targetId, const std::vector<QString>& files,
                         const CFolderImportOptions& options, IImportWatcher& watcher) {
  CImportOutcome outcome;
  const int count = int(files.size());
  // Set on the run's thread when the watcher says so; the readers stop at it.
  std::atomic<bool> aborted{false};
  // Files are read on every core, ahead of this thread: decoding is most of an import's cost. Documents still come
  // in the order of their files; a file is taken from its reader only when its turn comes, so a cancel leaves
  // nothing of a file read ahead behind.
  CFileReadAhead reader(files, options, [&] { return aborted.load() || watcher.CancelledAnyThread(); });
  // The document the parts of a long file go into, and a file whose part could not be stored (its further parts
  // are dropped: its error is told once).
  int64_t partDocument = 0;
  QString droppedFile;
  // A protected file taken while a group was made: it waits for the next group, so that the files before it are
  // committed before its question is asked.
  std::optional<CImportEntry> held;
  bool stopped = false;
  const auto handled = [&] { return reader.Taken() - (held ? 1 : 0); };
  while (!stopped && (held || reader.Taken() < count)) {
    if (watcher.Cancelled()) {
      outcome.cancelled = true;
      break;
    }
    // The next file and those read already go in one transaction, up to a file that could not be read. A part of a
    // long file ends its group, and one that continues a file is a group of its own: it goes into the document its
    // file began.
    const int handledBefore = handled();
    std::vector<CImportEntry> group;
    qint64 groupBytes = 0;
    for (;;) {
      CImportEntry entry;
      if (held) {
        entry = std::move(*held);
        held.reset();
      } else {
        if (aborted || watcher.CancelledAnyThread()) {
          outcome.cancelled = true;
          stopped = true;
          break;
        }
        entry.index = reader.Taken();
        entry.read = reader.TakeNext([&](int percent) {
          watcher.Drawing(entry.index, percent);
          if (watcher.Cancelled()) aborted = true;
        });
        // A file whose reading a cancel stopped leaves nothing behind; those read whole before it go in.
        if (entry.read.cancelledWhileRead) {
          outcome.cancelled = true;
          stopped = true;
          break;
        }
        if (NeedsPassword(entry.read) && !group.empty()) {
          held = std::move(entry);
          break;
        }
      }
      if (NeedsPassword(entry.read) && !OpenProtectedFile(entry, options, watcher)) {
        outcome.cancelled = true;
        stopped = true;
        break;
      }
      const CFileReadAhead::CRead& read = entry.read;
      if (read.documents) groupBytes += BytesKept(*read.documents);
      const bool ends = read.error || entry.skipped || read.more || read.continues;
      group.push_back(std::move(entry));
      if (ends || aborted || group.size() >= MaxGroupFiles || groupBytes >= MaxGroupBytes || reader.Taken() >= count ||
          !reader.NextReady())
        break;
    }
    if (aborted) {
      outcome.cancelled = true;
      stopped = true;
    }
    if (group.empty()) continue;
    const bool continuation = group.front().read.continues;
    if (continuation && group.front().read.path == droppedFile) {
      watcher.Handled(handled());
      continue;
    }
    const int64_t into = continuation && !targetId && !options.documentPerPage ? partDocument : targetId;
    std::vector<CFolderDocument> documents;
    std::vector<size_t> madeOf;  // documents of each file of the group
    for (CImportEntry& entry : group) {
      madeOf.push_back(entry.read.documents ? entry.read.documents->size() : 0);
      if (entry.read.documents)
        for (CFolderDocument& document : *entry.read.documents) documents.push_back(std::move(document));
    }
    std::vector<CNewDocument> committed;
    std::optional<Qel::CError> failure;
    if (!documents.empty()) {
      try {
        committed = watcher.Store().InsertFiles(batchId, into, documents);
      } catch (const Qel::CError& e) {
        // Once the batch or the target document is gone every further file would fail the same way: one message
        // tells it for all of them and the run ends. The document a long file's first part began deleted
        // meanwhile fails that file only.
        if (e.Key().Q() == QLatin1String("ERR_EN_OBJECT_DELETED") && into == targetId) {
          outcome.targetGone = true;
          watcher.TargetGone(count - handledBefore);
          break;
        }
        failure = e;
      } catch (const Qel::CException& e) {
        failure = AsImportError(e);
      }
    }
    // Only now, with the group durable, is each of its files reported: a process killed before has told nothing of
    // them.
    size_t next = 0;
    bool failureTold = false;
    // A stop asked at a failure tells no further failure, yet every file the commit holds is told as stored.
    bool toldStop = false;
    for (size_t e = 0; e < group.size(); ++e) {
      const CImportEntry& entry = group[e];
      const CFileReadAhead::CRead& read = entry.read;
      if (entry.skipped) {
        ++outcome.skipped;
        if (!toldStop) watcher.Skipped(entry.index, read.path);
        continue;
      }
      if (read.error || failure) {
        ++outcome.errors;
        outcome.filePages = 0;
        // A part that could not be stored is told as its file's failure.
        if (!read.error && (read.more || read.continues)) droppedFile = read.path;
        const bool again = !read.error && failureTold;
        if (!read.error) failureTold = true;
        if (!toldStop && !watcher.Failed(entry.index, read.path, read.error ? *read.error : *failure, again))
          toldStop = stopped = true;
        continue;
      }
      CImportedFile stored;
      stored.index = entry.index;
      stored.path = read.path;
      stored.created.assign(committed.begin() + std::ptrdiff_t(next),
                            committed.begin() + std::ptrdiff_t(next + madeOf[e]));
      next += madeOf[e];
      stored.into = into;
      stored.last = !read.more;
      const int pages = PagesOf(stored.created);
      outcome.pages += pages;
      outcome.filePages += pages;
      outcome.partFile = read.path;
      stored.filePages = outcome.filePages;
      if (!stored.created.empty()) partDocument = stored.created.back().document.id;
      watcher.Stored(stored);
      // A file is counted once, with its last part.
      if (read.more) continue;
      ++outcome.imported;
      outcome.filePages = 0;
    }
    watcher.Handled(handled());
  }
  outcome.handled = handled();
  return outcome;
}

namespace {

// The foreground run: on the user-interface thread through the project's own connection, told to the caller's
// progress receiver (or the program's progress dialog when there is none); a protected file is asked for through
// the image-loading scope current here.
class CForegroundWatcher : public IImportWatcher {
public:
  CForegroundWatcher(CBatch* batch, CDocument* target, int count, Qel::CArray<Qel::CPtr<IPage>>* addedPages,
                     IBatchProcessCallback* progress, Qel::CPtr<ISimpleProgressDialog> dialog)
      : m_batch(batch),
        m_target(target),
        m_count(count),
        m_addedPages(addedPages),
        m_progress(progress),
        m_dialog(std::move(dialog)) {}

  IProjectStore& Store() override { return m_batch->Context()->Store(); }
  bool Cancelled() override {
    return (m_progress && m_progress->IsAborted(m_batch)) || (m_dialog && !m_dialog->ContinueProcessing());
  }
  void Drawing(int index, int percent) override {
    if (m_progress) m_progress->SetItemProgress(m_batch, percent);
    if (m_dialog) m_dialog->SetProgress(int((qint64(index) * 100 + percent) / std::max(1, m_count)));
  }
  int AskPassword(const QString& path, QString& password) override {
    IImageLoadingCallback* callback = GetImageLoadingCallback();
    return callback ? callback->AskPassword(path, password) : -1;
  }
  void Stored(const CImportedFile& file) override {
    CDocument* into = nullptr;
    if (file.into) {
      into = m_target && m_target->GetId() == file.into ? m_target : m_batch->Documents()->FindById(file.into);
      if (!into) return;
    }
    if (!file.last) {
      // A part of a long file: its pages are in and shown; the file is told of with its last part.
      for (const CNewDocument& created : file.created) {
        ShowCommitted(m_batch, into, created, m_addedPages);
        CDocument* document = m_batch->Documents()->FindById(created.document.id);
        if (!m_progress || !document) continue;
        const int first = document->GetPageCount() - int(created.pages.size());
        for (size_t p = 0; p < created.pages.size(); ++p)
          if (CPage* page = document->Pages()->FindById(created.pages[p].id))
            m_progress->OnObjectCreated(document, page, first + int(p));
      }
      return;
    }
    Start(file.index, file.path);
    Qel::IObject* finished = into ? static_cast<Qel::IObject*>(into) : static_cast<Qel::IObject*>(m_batch);
    for (size_t d = 0; d < file.created.size(); ++d) {
      ShowCommitted(m_batch, into, file.created[d], m_addedPages);
      if (!into && d == 0) finished = m_batch->Documents()->FindById(file.created[d].document.id);
    }
    if (m_progress) {
      m_progress->SetItemProgress(m_batch, 100);
      m_progress->OnItemFinished(finished);
    }
  }
  bool Failed(int index, const QString& path, const Qel::CError& error, bool) override {
    Start(index, path);
    return Report(error);
  }
  void Skipped(int index, const QString& path) override {
    Start(index, path);
    if (m_progress) m_progress->OnItemSkipped(m_batch);
  }
  void TargetGone(int notAdded) override {
    const QString name = m_target ? m_target->GetName().Q() : m_batch->GetName().Q();
    Report(Qel::CError("ERR_EN_IMPORT_TARGET_DELETED", {name, Qel::CUnicodeString::FromInt(notAdded)}));
  }
  void Handled(int) override {}

  // Without a progress receiver nobody has heard of a failed file yet; the others are in.
  void ThrowFirstError() const {
    if (m_firstError) throw *m_firstError;
  }

private:
  void Start(int index, const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (m_progress) m_progress->OnItemStarted(m_batch, name, index, m_count - index);
    if (m_dialog) {
      m_dialog->SetText(name);
      m_dialog->SetProgress(index * 100 / std::max(1, m_count));
    }
  }
  bool Report(const Qel::CError& error) {
    if (m_progress) {
      m_progress->OnItemSkipped(m_batch);
      return m_progress->ReportError(nullptr, error);
    }
    if (!m_firstError) m_firstError = error;
    return true;
  }

  CBatch* m_batch;
  CDocument* m_target;
  int m_count;
  Qel::CArray<Qel::CPtr<IPage>>* m_addedPages;
  IBatchProcessCallback* m_progress;
  Qel::CPtr<ISimpleProgressDialog> m_dialog;
  std::optional<Qel::CError> m_firstError;
};

}  // namespace

void RunForegroundImport(CBatch* batch, const Qel::CArray<Qel::CUnicodeString>& files,
                         Qel::CArray<Qel::CPtr<IPage>>* addedPages, IBatchProcessCallback* progress, CDocument* target,
                         int flags, const CFolderImportOptions& options) {
  if (flags != 0 || !IsUIThread()) Qel::GenerateInternalError();
  if (target && (target->IsDeleted() || target->Batch() != batch)) Qel::GenerateInternalError();
  Qel::CPtr<ISimpleProgressDialog> dialog;
  if (!progress) {
    Qel::CPtr<IUICallback> ui = GetRegisteredUICallback();
    if (ui && ui->IsSilent() == 0) dialog = ui->CreateSimpleProgressDialog(Qel::CMessage("MSG_EN_ADDING_IMAGE_FILES"));
  }
  std::vector<QString> paths;
  for (const auto& f : files) paths.push_back(f.Q());
  CForegroundWatcher watcher(batch, target, int(paths.size()), addedPages, progress, dialog);
  if (progress) progress->OnRunStarted(batch);
  RunImport(batch->GetId(), target ? target->GetId() : 0, paths, options, watcher);
  if (dialog) dialog->SetProgress(100);
  if (progress) progress->OnRunFinished(batch);
  watcher.ThrowFirstError();
}

Qel::CPtr<IBackgroundTask> StartBackgroundImport(CBatch* batch, const Qel::CArray<Qel::CUnicodeString>& files,
                                                 CDocument* target, int flags, const CFolderImportOptions& options) {
  if (flags != 0 || !IsUIThread()) Qel::GenerateInternalError();
  if (target && (target->IsDeleted() || target->Batch() != batch)) Qel::GenerateInternalError();
  auto task = Qel::MakeObject<CImportTask>(batch, target, files, options);
  task->Start();
  return Qel::CPtr<IBackgroundTask>(task.Get());
}

CImportTask::CImportTask(CBatch* batch, CDocument* target, const Qel::CArray<Qel::CUnicodeString>& files,
                         CFolderImportOptions options)
    : m_context(batch->Context()),
      m_batchId(batch->GetId()),
      m_targetId(target ? target->GetId() : 0),
      m_targetName(target ? target->GetName().Q() : batch->GetName().Q()),
      m_connect(batch->Context()->Store().ConnectionMaker()),
      m_options(std::move(options)),
      m_passwordLink(CurrentImageLoadingLink()) {
  for (const auto& f : files) m_files.push_back(f.Q());
  m_left = int(m_files.size());
}

CImportTask::~CImportTask() = default;

void CImportTask::Cancel() {
  CBackgroundTaskBase::Cancel();
  AbandonQuestion();
}

void CImportTask::StopForClose() {
  // The worker may be waiting for an answer: it is let go before the close waits for it.
  m_cancel = true;
  AbandonQuestion();
  CBackgroundTaskBase::StopForClose();
}

void CImportTask::AbandonQuestion() {
  std::lock_guard guard(m_questionMutex);
  if (!m_question) return;
  {
    std::lock_guard questionGuard(m_question->mutex);
    m_question->abandoned = true;
  }
  m_question->changed.notify_all();
}

int CImportTask::AskPassword(const QString& path, QString& password) {
  if (!m_passwordLink) return -1;
  auto question = std::make_shared<CPasswordQuestion>();
  question->link = m_passwordLink;
  question->path = path;
  question->password = password;
  {
    std::lock_guard guard(m_questionMutex);
    if (m_cancel) return -1;
    m_question = question;
  }
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [question] {
        WaitingQuestions().push_back(question);
        AnswerWaitingQuestions();
      },
      Qt::QueuedConnection);
  // The question stays open for as long as the user reads it; a cancel or the project's close lets the worker go.
  int answer = -1;
  {
    std::unique_lock guard(question->mutex);
    question->changed.wait(guard, [&] { return question->answered || question->abandoned; });
    if (question->answered && !question->abandoned) {
      answer = question->answer;
      password = question->password;
    }
    question->password.fill(QChar(0));
  }
  std::lock_guard guard(m_questionMutex);
  m_question.reset();
  return answer;
}

void CImportTask::Start() {
  if (m_context->m_workspace) m_context->m_workspace->AddTask(this);
  StartWorker([this] { Run(); });
}

void CImportTask::Run() {
  m_state = BTS_Running;
  m_pages = 0;
  const int count = int(m_files.size());
  // The worker's side of the run: its own connection, messages read from any thread, the documents shown on the
  // UI thread after their commit.
  class CTaskWatcher : public IImportWatcher {
  public:
    CTaskWatcher(CImportTask& task, IProjectStore& store) : m_task(task), m_store(store) {}
    IProjectStore& Store() override { return m_store; }
    bool Cancelled() override { return m_task.m_cancel; }
    bool CancelledAnyThread() const override { return m_task.m_cancel; }
    void Drawing(int index, int percent) override {
      m_task.m_progress = int((qint64(index) * 100 + percent) / std::max<qint64>(1, qint64(m_task.m_files.size())));
    }
    int AskPassword(const QString& path, QString& password) override { return m_task.AskPassword(path, password); }
    void Stored(const CImportedFile& file) override {
      m_task.m_pages += PagesOf(file.created);
      Qel::CPtr<CProjectContext> context = m_task.m_context;
      const int64_t batchId = m_task.m_batchId;
      m_task.Post([context, batchId, into = file.into, created = file.created] {
        CWorkspace* workspace = context->m_workspace;
        CBatch* batch = workspace ? workspace->FindBatch(batchId) : nullptr;
        if (!batch) return;
        CDocument* target = into ? batch->Documents()->FindById(into) : nullptr;
        if (into && !target) return;
        for (const CNewDocument& document : created) ShowCommitted(batch, target, document, nullptr);
      });
      if (file.last)
        m_task.AddMessage(BTM_Information, Qel::CError("MSG_EN_FILE_IMPORTED",
                                                       {file.path, Qel::CUnicodeString::FromInt(file.filePages)}));
    }
    bool Failed(int, const QString&, const Qel::CError& error, bool again) override {
      if (!again) m_task.AddMessage(BTM_Error, error);
      return true;
    }
    void Skipped(int, const QString& path) override {
      m_task.AddMessage(BTM_Warning, Qel::CError("MSG_EN_PROTECTED_FILE_SKIPPED", {path}));
    }
    void TargetGone(int notAdded) override {
      m_task.AddMessage(BTM_Error, Qel::CError("ERR_EN_IMPORT_TARGET_DELETED",
                                               {m_task.m_targetName, Qel::CUnicodeString::FromInt(notAdded)}));
    }
    void Handled(int handled) override {
      const int count = int(m_task.m_files.size());
      m_task.m_done = handled;
      m_task.m_left = count - handled;
      m_task.m_progress = count ? handled * 100 / count : 100;
    }

  private:
    CImportTask& m_task;
    IProjectStore& m_store;
  };

  CImportOutcome outcome;
  std::unique_ptr<IProjectStore> store;
  try {
    store = m_connect();
  } catch (const Qel::CException& e) {
    AddMessage(BTM_Error, AsImportError(e));
  }
  if (store) {
    CTaskWatcher watcher(*this, *store);
    outcome = RunImport(m_batchId, m_targetId, m_files, m_options, watcher);
  } else {
    outcome.errors = count;
  }
  if (outcome.targetGone) outcome.errors = count - outcome.imported;
  // A cancel at a password question stops what the task's cancel stops.
  if (outcome.cancelled) m_cancel = true;
  // A long file cancelled in the middle is not done, yet the pages of it stored so far stay in the batch: the
  // message says so, as the end's count of pages includes them.
  if (outcome.cancelled && outcome.filePages > 0)
    AddMessage(BTM_Warning, Qel::CError("MSG_EN_IMPORT_CANCELLED_IN_FILE",
                                        {Qel::CUnicodeString::FromInt(m_done), Qel::CUnicodeString::FromInt(m_left),
                                         Qel::CUnicodeString::FromInt(outcome.filePages), outcome.partFile}));
  else if (outcome.cancelled)
    AddMessage(BTM_Warning, Qel::CError("MSG_EN_IMPORT_CANCELLED",
                                        {Qel::CUnicodeString::FromInt(m_done), Qel::CUnicodeString::FromInt(m_left)}));
  AddMessage(BTM_Information, Qel::CError("MSG_EN_IMPORT_FINISHED", {Qel::CUnicodeString::FromInt(outcome.imported),
                                                                     Qel::CUnicodeString::FromInt(outcome.pages),
                                                                     Qel::CUnicodeString::FromInt(outcome.errors)}));
  const int finalState =
      outcome.cancelled ? BTS_Cancelled : (outcome.errors + outcome.skipped > 0 ? BTS_EndedNotAll : BTS_Done);
  // The state changes on the UI thread after the documents it announced, so that a caller who sees the end
  // also sees every document in the batch.
  if (count == 0) m_progress = 100;
  Post([self = Qel::CPtr<CImportTask>(this), finalState] { self->Finish(finalState); });
  WorkerDone(finalState);
}

void CImportTask::Finish(int state) {
  m_state = state;
  if (m_context->m_workspace) m_context->m_workspace->RemoveTask(this);
}

}  // namespace FormsController
