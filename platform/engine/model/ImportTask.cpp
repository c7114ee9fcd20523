#include "ImportTask.h"

#include "EngineImageLoading.h"
#include "ImageImport.h"
#include "QelMessage.h"
#include "server/ServerWait.h"

#include <QCoreApplication>
#include <QFileInfo>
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

enum class TProtectedFile { Added, Skipped, Cancelled, Failed };

// Asks for a protected file's password until the file opens, is skipped or the run is cancelled; a file that opens is
// committed at once. The password lives here and in the reader only.
TProtectedFile AddProtectedFile(CBatch* batch, CDocument* target, const QString& path,
                                const CFolderImportOptions& options, Qel::CArray<Qel::CPtr<IPage>>* addedPages,
                                Qel::IObject*& finished, std::optional<Qel::CError>& failed) {
  IImageLoadingCallback* callback = GetImageLoadingCallback();
  QString password;
  for (;;) {
    const int answer = callback->AskPassword(path, password);
    if (answer == IImageLoadingCallback::IL_Cancel) return TProtectedFile::Cancelled;
    if (answer != IImageLoadingCallback::IL_Retry) return TProtectedFile::Skipped;
    std::vector<CFolderDocument> documents;
    try {
      documents = FolderDocuments(path, ReadImageFile(path, TPreviews::Now, password), options);
    } catch (const Qel::CError& e) {
      // A wrong password is asked for again; anything else is the file's fault.
      if (e.Key() == "ERR_EN_PDF_PASSWORD_REQUIRED") continue;
      failed = e;
      return TProtectedFile::Failed;
    } catch (const Qel::CException& e) {
      failed = AsImportError(e);
      return TProtectedFile::Failed;
    }
    password.fill(QChar(0));
    std::vector<CNewDocument> committed;
    try {
      committed = batch->Context()->Store().InsertFiles(batch->GetId(), target ? target->GetId() : 0, documents);
    } catch (const Qel::CError& e) {
      failed = e;
      return TProtectedFile::Failed;
    }
    finished = target ? static_cast<Qel::IObject*>(target) : static_cast<Qel::IObject*>(batch);
    for (size_t d = 0; d < committed.size(); ++d) {
      ShowCommitted(batch, target, committed[d], addedPages);
      if (!target && d == 0) finished = batch->Documents()->FindById(committed[d].document.id);
    }
    return TProtectedFile::Added;
  }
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
  IProjectStore& store = batch->Context()->Store();
  std::unique_ptr<Qel::CError> firstError;
  const int count = files.GetSize();
  if (progress) progress->OnRunStarted(batch);
  std::vector<QString> paths;
  for (const auto& f : files) paths.push_back(f.Q());
  // A long file (a PDF of many pages) tells how far it is while it is read, and a cancel meanwhile stops it.
  std::atomic<bool> aborted{false};
  CFileReadAhead reader(std::move(paths), options, [&aborted] { return aborted.load(); });
  const auto drawing = [&](int percent) {
    if (progress) {
      progress->SetItemProgress(batch, percent);
      if (progress->IsAborted(batch)) aborted = true;
    }
    if (dialog) {
      dialog->SetProgress(int((qint64(reader.Taken()) * 100 + percent) / count));
      if (!dialog->ContinueProcessing()) aborted = true;
    }
  };
  int reported = 0;
  bool stopped = false;
  // The document the parts of a long file go into, and a file whose part could not be stored (its further parts
  // are dropped: its error is told once).
  int64_t partDocument = 0;
  QString droppedFile;
  while (!stopped && reader.Taken() < count) {
    if (progress && progress->IsAborted(batch)) break;
    if (dialog && !dialog->ContinueProcessing()) break;
    // The next file and those read already go in one transaction, up to a file that could not be read, which is
    // told after the files before it went in. A part of a long file ends its group, and one that continues a file
    // is a group of its own: it goes into the document its file began.
    std::vector<CFileReadAhead::CRead> group;
    qint64 groupBytes = 0;
    do {
      group.push_back(reader.TakeNext(drawing));
      if (group.back().documents) groupBytes += BytesKept(*group.back().documents);
    } while (!aborted && !group.back().error && !group.back().more && !group.back().continues &&
             group.size() < MaxGroupFiles && groupBytes < MaxGroupBytes && reader.Taken() < count &&
             reader.NextReady());
    const bool continuation = group.front().continues;
    if (continuation && group.front().path == droppedFile) {
      if (!group.front().more) ++reported;
      continue;
    }
    const bool intoPartDocument = continuation && !target && !options.documentPerPage;
    CDocument* const into = intoPartDocument ? batch->Documents()->FindById(partDocument) : target;
    // A file whose reading a cancel stopped leaves nothing behind; those read whole before it go in.
    if (aborted) {
      stopped = true;
      if (group.back().cancelledWhileRead) group.pop_back();
    }
    std::vector<CFolderDocument> readDocuments;
    std::vector<size_t> madeOf;  // documents of each file of the group
    for (CFileReadAhead::CRead& read : group) {
      madeOf.push_back(read.documents ? read.documents->size() : 0);
      if (read.documents)
        for (CFolderDocument& document : *read.documents) readDocuments.push_back(std::move(document));
    }
    std::vector<CNewDocument> committed;
    std::optional<Qel::CError> failure;
    if (!readDocuments.empty()) {
      try {
        // The document a file's first part began may have been deleted meanwhile: the store says so.
        if (intoPartDocument && !into) throw Qel::CError("ERR_EN_OBJECT_DELETED");
        committed = store.InsertFiles(batch->GetId(), into ? into->GetId() : 0, readDocuments);
      } catch (const Qel::CError& e) {
        failure = e;
      }
    }
    // Only now, with the group durable, is each of its files reported: a process killed before has told nothing of
    // them.
    size_t next = 0;
    for (size_t r = 0; r < group.size(); ++r) {
      const CFileReadAhead::CRead& read = group[r];
      if (read.more && !read.error && !failure) {
        // A part of a long file: its pages are in and shown; the file is told of with its last part.
        for (size_t d = 0; d < madeOf[r]; ++d) {
          const CNewDocument& created = committed[next++];
          ShowCommitted(batch, into, created, addedPages);
          CDocument* document = batch->Documents()->FindById(created.document.id);
          partDocument = created.document.id;
          if (!progress || !document) continue;
          const int first = document->GetPageCount() - int(created.pages.size());
          for (size_t p = 0; p < created.pages.size(); ++p)
            if (CPage* page = document->Pages()->FindById(created.pages[p].id))
              progress->OnObjectCreated(document, page, first + int(p));
        }
        continue;
      }
      // A part that could not be stored is told as its file's failure; the file is counted with its last part.
      if (read.more) droppedFile = read.path;
      const int i = read.more ? reported : reported++;
      const QString name = QFileInfo(read.path).fileName();
      if (progress) progress->OnItemStarted(batch, name, i, count - i);
      if (dialog) {
        dialog->SetText(name);
        dialog->SetProgress(i * 100 / count);
      }
      std::optional<Qel::CError> error = read.error ? read.error : failure;
      // A protected file is asked for its password here, on this thread, and goes in on its own once it opens.
      if (read.error && !failure && read.error->Key() == "ERR_EN_PDF_PASSWORD_REQUIRED" && GetImageLoadingCallback()) {
        Qel::IObject* finished = nullptr;
        std::optional<Qel::CError> failed;
        const TProtectedFile outcome =
            AddProtectedFile(batch, target, read.path, options, addedPages, finished, failed);
        if (outcome != TProtectedFile::Failed) {
          if (outcome == TProtectedFile::Added && progress) {
            progress->SetItemProgress(batch, 100);
            progress->OnItemFinished(finished);
          } else if (progress) {
            progress->OnItemSkipped(batch);
          }
          if (outcome == TProtectedFile::Cancelled) {
            stopped = true;
            break;
          }
          continue;
        }
        error = failed;
      }
      if (error) {
        if (progress) {
          progress->OnItemSkipped(batch);
          if (!progress->ReportError(nullptr, *error)) {
            stopped = true;
            break;
          }
        } else if (!firstError) {
          firstError = std::make_unique<Qel::CError>(*error);
        }
        continue;
      }
      Qel::IObject* finished = into ? static_cast<Qel::IObject*>(into) : static_cast<Qel::IObject*>(batch);
      for (size_t d = 0; d < madeOf[r]; ++d) {
        const CNewDocument& created = committed[next++];
        ShowCommitted(batch, into, created, addedPages);
        if (!into && d == 0) finished = batch->Documents()->FindById(created.document.id);
      }
      if (progress) {
        progress->SetItemProgress(batch, 100);
        progress->OnItemFinished(finished);
      }
    }
  }
  reader.Stop();
  if (dialog) dialog->SetProgress(100);
  if (progress) progress->OnRunFinished(batch);
  // Without a progress receiver nobody has heard of a failed file yet; the others are in.
  if (firstError) throw *firstError;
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

void CBackgroundTaskBase::StartWorker(std::function<void()> work) {
  Qel::CPtr<CBackgroundTaskBase> self(this);
  QThread* thread = QThread::create([self, work = std::move(work)] { work(); });
  m_thread = thread;
  QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  thread->start();
}

void CBackgroundTaskBase::SetDetachedOptions(int priority, int flags) {
  if (flags != 0 || priority < 0 || priority > 2) Qel::GenerateInternalError();
  static const QThread::Priority priorities[] = {QThread::NormalPriority, QThread::LowPriority,
                                                 QThread::LowestPriority};
  if (m_thread && m_thread->isRunning()) m_thread->setPriority(priorities[priority]);
}

void CBackgroundTaskBase::GetMessages(Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>>& messages, int first,
                                      int last) const {
  messages.RemoveAll();
  std::lock_guard guard(m_mutex);
  const int count = int(m_messages.size());
  if (last < 0 || last >= count) last = count - 1;
  for (int i = std::max(0, first); i <= last; ++i) messages.Add(m_messages[size_t(i)]);
}

void CBackgroundTaskBase::AddMessage(int type, const Qel::CError& error) {
  std::lock_guard guard(m_mutex);
  m_messages.push_back(Qel::CPtr<IBackgroundTaskMessage>(new CTaskMessage(type, error)));
}

void CBackgroundTaskBase::Post(std::function<void()> onUIThread) {
  Qel::CPtr<CBackgroundTaskBase> self(this);
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [self, call = std::move(onUIThread)] {
        // Never in the middle of the station's wait for its server: the call may ask the same store.
        Server::CServerWait::RunWhenNoneUnderWay([self, call] {
          if (self->m_valid) call();
        });
      },
      Qt::QueuedConnection);
}

void CBackgroundTaskBase::WorkerDone(int finalState) {
  m_finalState = finalState;
  std::lock_guard guard(m_mutex);
  m_workerDone = true;
  m_workerFinished.notify_all();
}

void CBackgroundTaskBase::StopForClose() {
  m_cancel = true;
  {
    std::unique_lock guard(m_mutex);
    m_workerFinished.wait(guard, [this] { return m_workerDone; });
  }
  m_valid = false;
  m_state = m_finalState.load();
}

void CImportTask::Run() {
  m_state = BTS_Running;
  m_pages = 0;
  const int count = int(m_files.size());
  int imported = 0, pages = 0, errors = 0, skipped = 0;
  bool cancelled = false;
  // A second thread commits the groups while this one takes the files read on; no file is reported imported
  // before its group is committed.
  // The files read since the last commit, and the refusals among them, in their order.
  struct CEntry {
    QString path;
    std::optional<std::vector<CFolderDocument>> documents;
    std::optional<Qel::CError> error;
    // The user skipped the protected file.
    bool skipped = false;
    // A part of a long file (CFileReadAhead::CRead).
    bool more = false;
    bool continues = false;
  };
  struct CGroup {
    std::vector<CEntry> entries;
    int handled = 0;  // files dealt with once this group is committed
  };
  std::mutex queueMutex;
  std::condition_variable queueChanged;
  std::deque<CGroup> queue;
  bool readingDone = false;
  bool committing = false;
  std::atomic<bool> noStore{false};
  // Once the batch or the target document is gone every further file would fail the same way: one message
  // tells it for all of them and the import stops.
  std::atomic<bool> targetGone{false};

  // The committer's own: the document the parts of a long file go into, the pages stored of the file so far, and a
  // file whose part could not be stored (its further parts are dropped: its error is told once).
  int64_t partDocument = 0;
  int filePages = 0;
  QString partFile;  // the file whose pages filePages counts
  QString droppedFile;
  auto commit = [&](IProjectStore& store, CGroup& group) {
    // A part that continues a file is a group of its own.
    const bool continuation = group.entries.size() == 1 && group.entries.front().continues;
    if (continuation && group.entries.front().path == droppedFile) {
      m_done = group.handled;
      m_left = count - group.handled;
      return;
    }
    const int64_t targetId = continuation && !m_targetId && !m_options.documentPerPage ? partDocument : m_targetId;
    std::vector<CFolderDocument> documents;
    std::vector<size_t> madeOf;  // documents of each entry
    for (CEntry& entry : group.entries) {
      madeOf.push_back(entry.documents ? entry.documents->size() : 0);
      if (entry.documents)
        for (CFolderDocument& document : *entry.documents) documents.push_back(std::move(document));
    }
    std::vector<CNewDocument> committed;
    std::optional<Qel::CError> failure;
    if (!documents.empty()) {
      try {
        committed = store.InsertFiles(m_batchId, targetId, documents);
      } catch (const Qel::CError& e) {
        // The document a long file's first part began was deleted meanwhile: that file fails, the others go on.
        if (e.Key().Q() == QLatin1String("ERR_EN_OBJECT_DELETED") && targetId == m_targetId) {
          targetGone = true;
          const int notAdded = count - (group.handled - int(group.entries.size()));
          AddMessage(BTM_Error, Qel::CError("ERR_EN_IMPORT_TARGET_DELETED",
                                            {m_targetName, Qel::CUnicodeString::FromInt(notAdded)}));
          return;
        }
        failure = e;
      } catch (const Qel::CException& e) {
        failure = AsImportError(e);
      }
    }
    size_t next = 0;
    for (size_t e = 0; e < group.entries.size(); ++e) {
      const CEntry& entry = group.entries[e];
      if (entry.skipped) {
        ++skipped;
        AddMessage(BTM_Warning, Qel::CError("MSG_EN_PROTECTED_FILE_SKIPPED", {entry.path}));
        continue;
      }
      if (entry.error) {
        ++errors;
        AddMessage(BTM_Error, *entry.error);
        filePages = 0;
        continue;
      }
      if (failure) {
        ++errors;
        if (next == 0) AddMessage(BTM_Error, *failure);
        ++next;
        if (entry.more || entry.continues) droppedFile = entry.path;
        filePages = 0;
        continue;
      }
      const std::vector<CNewDocument> created(committed.begin() + std::ptrdiff_t(next),
                                              committed.begin() + std::ptrdiff_t(next + madeOf[e]));
      next += madeOf[e];
      pages += PagesOf(created);
      m_pages = pages;
      filePages += PagesOf(created);
      partFile = entry.path;
      if (!created.empty()) partDocument = created.back().document.id;
      const int64_t batchId = m_batchId;
      Qel::CPtr<CProjectContext> context = m_context;
      Post([context, batchId, targetId, created] {
        CWorkspace* workspace = context->m_workspace;
        CBatch* batch = workspace ? workspace->FindBatch(batchId) : nullptr;
        if (!batch) return;
        CDocument* target = targetId ? batch->Documents()->FindById(targetId) : nullptr;
        if (targetId && !target) return;
        for (const CNewDocument& document : created) ShowCommitted(batch, target, document, nullptr);
      });
      // A file is told of once, with its last part.
      if (entry.more) continue;
      ++imported;
      AddMessage(BTM_Information,
                 Qel::CError("MSG_EN_FILE_IMPORTED", {entry.path, Qel::CUnicodeString::FromInt(filePages)}));
      filePages = 0;
    }
    m_done = group.handled;
    m_left = count - group.handled;
    m_progress = count ? group.handled * 100 / count : 100;
  };

  std::thread committer([&] {
    std::unique_ptr<IProjectStore> store;
    try {
      store = m_connect();
    } catch (const Qel::CException& e) {
      AddMessage(BTM_Error, AsImportError(e));
      noStore = true;
    }
    for (;;) {
      CGroup group;
      {
        std::unique_lock guard(queueMutex);
        queueChanged.wait(guard, [&] { return !queue.empty() || readingDone; });
        if (queue.empty()) break;
        group = std::move(queue.front());
        queue.pop_front();
        committing = true;
      }
      queueChanged.notify_all();
      if (store && !targetGone) commit(*store, group);
      {
        std::lock_guard guard(queueMutex);
        committing = false;
      }
      queueChanged.notify_all();
    }
  });

  CGroup group;
  qint64 groupBytes = 0;
  auto hand = [&] {
    if (group.entries.empty()) return;
    std::unique_lock guard(queueMutex);
    queueChanged.wait(guard, [&] { return queue.empty(); });
    queue.push_back(std::move(group));
    group = CGroup();
    groupBytes = 0;
    queueChanged.notify_all();
  };
  auto committerIdle = [&] {
    std::lock_guard guard(queueMutex);
    return queue.empty() && !committing;
  };
  // Files are read on every core, ahead of this thread: decoding is most of an import's cost. Documents still come
  // in the order of their files; a file is taken from its reader only when its turn comes, so a cancel leaves
  // nothing of a file read ahead behind.
  std::optional<CFileReadAhead> reader(std::in_place, m_files, m_options, [this] { return m_cancel.load(); });
  for (int i = 0; i < count && !noStore && !targetGone; ++i) {
    if (m_cancel) {
      cancelled = true;
      break;
    }
    const QString& path = m_files[size_t(i)];
    // Reading a pipe or a device may wait for long: what is read so far is committed first.
    if (!QFileInfo(path).isFile()) hand();
    CFileReadAhead::CRead read =
        reader->TakeNext([this, i, count](int percent) { m_progress = int((qint64(i) * 100 + percent) / count); });
    // A cancel while the file was read leaves nothing of it behind; a file read whole before it is kept.
    if (read.cancelledWhileRead) {
      cancelled = true;
      break;
    }
    bool skippedByUser = false;
    // A protected file is asked for on the user-interface thread; the files after it keep being read meanwhile,
    // and it goes in at its place.
    if (read.error && read.error->Key() == "ERR_EN_PDF_PASSWORD_REQUIRED" && m_passwordLink) {
      hand();
      QString password;
      for (;;) {
        const int answer = AskPassword(path, password);
        if (answer == IImageLoadingCallback::IL_Cancel || (answer < 0 && m_cancel)) {
          cancelled = true;
          break;
        }
        if (answer < 0) break;  // nobody to ask: reported as it is
        if (answer != IImageLoadingCallback::IL_Retry) {
          skippedByUser = true;
          read.error.reset();
          break;
        }
        try {
          read.documents = FolderDocuments(
              path, ReadImageFile(path, TPreviews::Now, password, {}, {}, [this] { return m_cancel.load(); }),
              m_options);
          read.error.reset();
          break;
        } catch (const Qel::CError& e) {
          // A wrong password is asked for again; anything else is the file's fault.
          if (e.Key() == "ERR_EN_PDF_PASSWORD_REQUIRED") continue;
          read.error = e;
          break;
        } catch (const Qel::CException& e) {
          read.error = AsImportError(e);
          break;
        }
      }
      password.fill(QChar(0));
      if (cancelled) {
        m_cancel = true;
        break;
      }
    }
    // A part that continues a file goes alone: into the document its file began.
    if (read.continues) hand();
    if (skippedByUser) {
      group.entries.push_back({path, std::nullopt, std::nullopt, true});
    } else if (read.documents) {
      groupBytes += BytesKept(*read.documents);
      group.entries.push_back({path, std::move(read.documents), std::nullopt, false, read.more, read.continues});
    } else {
      group.entries.push_back({path, std::nullopt, std::move(read.error), false, read.more, read.continues});
    }
    group.handled = read.more ? i : i + 1;
    if (read.more) {
      // The next part of the same file comes next.
      hand();
      --i;
      continue;
    }
    if (read.continues || committerIdle() || group.entries.size() >= MaxGroupFiles || groupBytes >= MaxGroupBytes)
      hand();
  }
  // Readers still at work are waited for; what they read is dropped.
  reader.reset();
  // Files read whole before a cancel are committed too.
  hand();
  {
    std::lock_guard guard(queueMutex);
    readingDone = true;
  }
  queueChanged.notify_all();
  committer.join();
  if (noStore) errors = count;
  if (targetGone) errors = count - imported;
  // A long file cancelled in the middle is not done, yet the pages of it stored so far stay in the batch: the
  // message says so, as the end's count of pages includes them.
  if (cancelled && filePages > 0)
    AddMessage(BTM_Warning, Qel::CError("MSG_EN_IMPORT_CANCELLED_IN_FILE",
                                        {Qel::CUnicodeString::FromInt(m_done), Qel::CUnicodeString::FromInt(m_left),
                                         Qel::CUnicodeString::FromInt(filePages), partFile}));
  else if (cancelled)
    AddMessage(BTM_Warning, Qel::CError("MSG_EN_IMPORT_CANCELLED",
                                        {Qel::CUnicodeString::FromInt(m_done), Qel::CUnicodeString::FromInt(m_left)}));
  AddMessage(BTM_Information, Qel::CError("MSG_EN_IMPORT_FINISHED",
                                          {Qel::CUnicodeString::FromInt(imported), Qel::CUnicodeString::FromInt(pages),
                                           Qel::CUnicodeString::FromInt(errors)}));
  const int finalState = cancelled ? BTS_Cancelled : (errors + skipped > 0 ? BTS_EndedNotAll : BTS_Done);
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
