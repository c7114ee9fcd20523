#include "ImportTask.h"

#include "ImageImport.h"
#include "QelMessage.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <deque>
#include <future>
#include <optional>
#include <thread>

namespace FormsController {

namespace {

Qel::CError AsError(const Qel::CException& e) {
  if (const auto* error = dynamic_cast<const Qel::CError*>(&e)) return *error;
  return Qel::CError("ERR_EN_IMPORT_FAILED", {e.GetMessageText()});
}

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

CNewDocument Commit(IProjectStore& store, int64_t batchId, int64_t targetId, const QString& path,
                    const CNewImageFile& file) {
  if (targetId != 0) {
    CNewDocument appended;
    appended.document.id = targetId;
    appended.pages = store.AppendPages(targetId, {file});
    return appended;
  }
  return store.InsertDocument(batchId, QFileInfo(path).completeBaseName(), {file});
}

}  // namespace

void RunForegroundImport(CBatch* batch, const Qel::CArray<Qel::CUnicodeString>& files,
                         Qel::CArray<Qel::CPtr<IPage>>* addedPages, IBatchProcessCallback* progress, CDocument* target,
                         int flags) {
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
  for (int i = 0; i < count; ++i) {
    if (progress && progress->IsAborted(batch)) break;
    if (dialog && !dialog->ContinueProcessing()) break;
    const QString path = files[i].Q();
    if (progress) progress->OnItemStarted(batch, QFileInfo(path).fileName(), i, count - i);
    if (dialog) {
      dialog->SetText(QFileInfo(path).fileName());
      dialog->SetProgress(i * 100 / count);
    }
    try {
      const CNewImageFile file = ReadImageFile(path);
      const CNewDocument created = Commit(store, batch->GetId(), target ? target->GetId() : 0, path, file);
      ShowCommitted(batch, target, created, addedPages);
      if (progress) {
        progress->SetItemProgress(batch, 100);
        progress->OnItemFinished(target
                                     ? static_cast<Qel::IObject*>(target)
                                     : static_cast<Qel::IObject*>(batch->Documents()->FindById(created.document.id)));
      }
    } catch (const Qel::CError& e) {
      if (progress) {
        progress->OnItemSkipped(batch);
        if (!progress->ReportError(nullptr, e)) break;
      } else if (!firstError) {
        firstError = std::make_unique<Qel::CError>(e);
      }
    }
  }
  if (dialog) dialog->SetProgress(100);
  if (progress) progress->OnRunFinished(batch);
  // Without a progress receiver nobody has heard of a failed file yet; the others are in.
  if (firstError) throw *firstError;
}

Qel::CPtr<IBackgroundTask> StartBackgroundImport(CBatch* batch, const Qel::CArray<Qel::CUnicodeString>& files,
                                                 CDocument* target, int flags) {
  if (flags != 0 || !IsUIThread()) Qel::GenerateInternalError();
  if (target && (target->IsDeleted() || target->Batch() != batch)) Qel::GenerateInternalError();
  auto task = Qel::MakeObject<CImportTask>(batch, target, files);
  task->Start();
  return Qel::CPtr<IBackgroundTask>(task.Get());
}

CImportTask::CImportTask(CBatch* batch, CDocument* target, const Qel::CArray<Qel::CUnicodeString>& files)
    : m_context(batch->Context()),
      m_batchId(batch->GetId()),
      m_targetId(target ? target->GetId() : 0),
      m_targetName(target ? target->GetName().Q() : batch->GetName().Q()),
      m_openStore(batch->Context()->Store().AnotherConnection()) {
  for (const auto& f : files) m_files.push_back(f.Q());
  m_left = int(m_files.size());
}

CImportTask::~CImportTask() = default;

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
        if (self->m_valid) call();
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
  const int count = int(m_files.size());
  int imported = 0, pages = 0, errors = 0;
  bool cancelled = false;
  // Files are committed in groups: one durable commit per file would cost more than reading a small file. A
  // second thread commits while this one reads on; whatever was read while it committed goes into its next
  // transaction, so the groups grow only as long as the disk is slower than reading. No file is reported
  // imported before its group is committed.
  constexpr size_t MaxGroupFiles = 256;
  constexpr qint64 MaxGroupBytes = 64 * 1024 * 1024;  // file bytes and images kept for their previews
  // The files read since the last commit, and the refusals among them, in their order.
  struct CEntry {
    QString path;
    std::optional<CNewImageFile> file;
    std::optional<Qel::CError> error;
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

  auto commit = [&](IProjectStore& store, CGroup& group) {
    std::vector<std::pair<QString, CNewImageFile>> files;
    for (CEntry& entry : group.entries)
      if (entry.file) {
        entry.file->MakePreviews();
        files.emplace_back(QFileInfo(entry.path).completeBaseName(), std::move(*entry.file));
      }
    std::vector<CNewDocument> committed;
    std::optional<Qel::CError> failure;
    if (!files.empty()) {
      try {
        committed = store.InsertFiles(m_batchId, m_targetId, files);
      } catch (const Qel::CError& e) {
        if (e.Key().Q() == QLatin1String("ERR_EN_OBJECT_DELETED")) {
          targetGone = true;
          const int notAdded = count - (group.handled - int(group.entries.size()));
          AddMessage(BTM_Error, Qel::CError("ERR_EN_IMPORT_TARGET_DELETED",
                                            {m_targetName, Qel::CUnicodeString::FromInt(notAdded)}));
          return;
        }
        failure = e;
      } catch (const Qel::CException& e) {
        failure = AsError(e);
      }
    }
    size_t next = 0;
    for (const CEntry& entry : group.entries) {
      if (entry.error) {
        ++errors;
        AddMessage(BTM_Error, *entry.error);
        continue;
      }
      if (failure) {
        ++errors;
        if (next++ == 0) AddMessage(BTM_Error, *failure);
        continue;
      }
      const CNewDocument& created = committed[next++];
      ++imported;
      pages += int(created.pages.size());
      const int64_t batchId = m_batchId, targetId = m_targetId;
      Qel::CPtr<CProjectContext> context = m_context;
      Post([context, batchId, targetId, created] {
        CWorkspace* workspace = context->m_workspace;
        CBatch* batch = workspace ? workspace->FindBatch(batchId) : nullptr;
        if (!batch) return;
        CDocument* target = targetId ? batch->Documents()->FindById(targetId) : nullptr;
        if (targetId && !target) return;
        ShowCommitted(batch, target, created, nullptr);
      });
      AddMessage(BTM_Information,
                 Qel::CError("MSG_EN_FILE_IMPORTED",
                             {entry.path, Qel::CUnicodeString::FromInt(int64_t(created.pages.size()))}));
    }
    m_done = group.handled;
    m_left = count - group.handled;
    m_progress = count ? group.handled * 100 / count : 100;
  };

  std::thread committer([&] {
    std::unique_ptr<IProjectStore> store;
    try {
      store = m_openStore();
    } catch (const Qel::CException& e) {
      AddMessage(BTM_Error, AsError(e));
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
  // Files are read a few ahead, each on a thread of its own: decoding is most of an import's cost and may use
  // the cores the machine has to spare, while documents still come in the order of their files. A file is
  // taken from its reader only when its turn comes, so a cancel leaves nothing of a file read ahead behind.
  struct CRead {
    std::optional<CNewImageFile> file;
    std::optional<Qel::CError> error;
    bool cancelledWhileRead = false;
  };
  const size_t readAhead = size_t(std::clamp(QThread::idealThreadCount() - 1, 1, 4));
  std::deque<std::future<CRead>> reading;
  int nextToRead = 0;
  // With several readers the previews are made beside decoding; with one, on the committing thread, which
  // would otherwise wait for it.
  const TPreviews previews = readAhead > 1 ? TPreviews::Now : TPreviews::Later;
  auto readNext = [&] {
    const QString path = m_files[size_t(nextToRead++)];
    reading.push_back(std::async(std::launch::async, [this, path, previews] {
      CRead read;
      try {
        read.file = ReadImageFile(path, previews);
      } catch (const Qel::CException& e) {
        read.error = AsError(e);
      }
      read.cancelledWhileRead = m_cancel;
      return read;
    }));
  };
  for (int i = 0; i < count && !noStore && !targetGone; ++i) {
    if (m_cancel) {
      cancelled = true;
      break;
    }
    const QString& path = m_files[size_t(i)];
    // Reading a pipe or a device may wait for long: what is read so far is committed first.
    if (!QFileInfo(path).isFile()) hand();
    while (nextToRead < count && reading.size() < readAhead) readNext();
    CRead read = reading.front().get();
    reading.pop_front();
    // A cancel while the file was read leaves nothing of it behind; a file read whole before it is kept.
    if (read.cancelledWhileRead) {
      cancelled = true;
      break;
    }
    if (read.file) {
      groupBytes += read.file->data.size();
      for (const CNewImageFile::CPageImage& page : read.file->pages) groupBytes += page.decoded.sizeInBytes();
      group.entries.push_back({path, std::move(read.file), std::nullopt});
    } else {
      group.entries.push_back({path, std::nullopt, std::move(read.error)});
    }
    group.handled = i + 1;
    if (committerIdle() || group.entries.size() >= MaxGroupFiles || groupBytes >= MaxGroupBytes) hand();
  }
  // Readers still at work are waited for; what they read is dropped.
  for (std::future<CRead>& pending : reading) pending.wait();
  reading.clear();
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
  if (cancelled)
    AddMessage(BTM_Warning, Qel::CError("MSG_EN_IMPORT_CANCELLED",
                                        {Qel::CUnicodeString::FromInt(m_done), Qel::CUnicodeString::FromInt(m_left)}));
  AddMessage(BTM_Information, Qel::CError("MSG_EN_IMPORT_FINISHED",
                                          {Qel::CUnicodeString::FromInt(imported), Qel::CUnicodeString::FromInt(pages),
                                           Qel::CUnicodeString::FromInt(errors)}));
  const int finalState = cancelled ? BTS_Cancelled : (errors > 0 ? BTS_EndedNotAll : BTS_Done);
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
