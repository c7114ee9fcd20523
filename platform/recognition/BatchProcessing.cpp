// Analysis and recognition of batch items on a recognition pool (BatchProcessing.h).

#include "BatchProcessing.h"

#include "EngineResults.h"
#include "ProcessingJob.h"
#include "QelError.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace Recognition {

using namespace FormsController;

namespace {

// Names a template's image and the way its fingerprint is made from it: the same key finds the same fingerprint.
QByteArray FingerprintKey(const QByteArray& imageData, const CAnalysisOptions& options) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(imageData);
  QByteArray way = QByteArray::number(options.wordPassDpi);
  for (uint16_t language : options.languages) way += ',' + QByteArray::number(language);
  hash.addData(way);
  return hash.result();
}

// Runs the job's pages on the pool; each page is stored on the calling thread once its work is done, in the order
// the pages finish. Stores what finished even when the run ends in an error.
CRunOutcome RunPages(CProcessingJob& job, CRecognitionPool& pool, IBatchProcessCallback* progress) {
  IBatch* target = job.Target();
  std::mutex mutex;
  std::vector<std::pair<int, CPageOutcome>> finished;
  // A failure to store stops the run: nothing may leave the pool's observer while its workers still run.
  std::exception_ptr storeFailure;
  auto report = [&](IPage* page, const Qel::CError& error) {
    return progress ? progress->ReportError(page, error) : true;
  };
  auto drain = [&] {
    std::vector<std::pair<int, CPageOutcome>> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(finished);
    }
    for (auto& [page, outcome] : batch) {
      if (storeFailure) return;
      try {
        job.Store(page, outcome, report, progress);
      } catch (...) {
        storeFailure = std::current_exception();
      }
    }
  };
  CRunObserver observer;
  observer.progress = [&](int done, int total) {
    drain();
    if (progress) progress->SetItemProgress(target, total ? done * 100 / total : 100);
  };
  observer.cancelRequested = [&] { return storeFailure || (progress && progress->IsAborted(target)); };
  if (progress) progress->OnRunStarted(target);
  CRunOutcome outcome;
  {
    // What the threads finished is stored, also when the run stops on an error.
    const auto finish = qScopeGuard([&] {
      drain();
      if (progress) progress->OnRunFinished(target);
    });
    outcome = pool.Run(
        job.PageCount(),
        [&](int page, CTextRecognizer& recognizer) {
          CPageOutcome result = job.Work(page, recognizer);
          std::lock_guard lock(mutex);
          finished.emplace_back(page, std::move(result));
        },
        observer);
  }
  if (storeFailure) std::rethrow_exception(storeFailure);
  return outcome;
}

// The whole run in the foreground: fingerprints, pages, then the documents' marks (also after a failure, for
// the documents that were done before it).
bool RunInForeground(CProcessingJob& job, CRecognitionPool& pool, CTemplateFingerprints& fingerprints,
                     IBatchProcessCallback* progress) {
  job.MakeFingerprints(pool);
  job.KeepFingerprints(fingerprints);
  CRunOutcome outcome;
  // The marks are written after a failure too, and may fail themselves (they are stored): a guard, whose failure
  // could not leave it, does not fit. An error of the marks is the one reported, as it comes last.
  std::exception_ptr failure;
  try {
    outcome = RunPages(job, pool, progress);
  } catch (...) {
    failure = std::current_exception();
  }
  job.Finish();
  if (failure) std::rethrow_exception(failure);
  return !outcome.cancelled && job.StoredCount() == job.PageCount();
}

}  // namespace

CTemplateFingerprints::CPending CTemplateFingerprints::Prepare(const std::vector<Qel::CPtr<IPageTemplate>>& templates,
                                                               const CAnalysisOptions& options) {
  CPending pending;
  pending.prints.resize(templates.size());
  for (size_t i = 0; i < templates.size(); ++i) {
    IPageTemplate* pageTemplate = templates[i].Get();
    const QByteArray data = pageTemplate->GetImageData();
    const QByteArray key = FingerprintKey(data, options);
    const auto it = m_entries.find(pageTemplate->GetId());
    if (it != m_entries.end() && it->second.key == key) {
      pending.prints[i] = it->second.fingerprint;
      continue;
    }
    if (data.isEmpty()) continue;
    const QByteArray stored = LoadTemplateFingerprint(pageTemplate, key);
    if (!stored.isEmpty()) {
      try {
        auto fingerprint = std::make_shared<const CPageFingerprint>(CPageFingerprint::Deserialize(stored));
        m_entries[pageTemplate->GetId()] = {key, fingerprint};
        pending.prints[i] = fingerprint;
        continue;
      } catch (const Qel::CError&) {
        // Damaged or of an older making: made again below, and stored in its place.
      }
    }
    pending.missing.push_back({i, pageTemplate->GetId(), key, pageTemplate->GetImageHolder(IHK_Primary)});
  }
  // A template asked for twice is made once.
  std::vector<CPending::CMissing> unique;
  for (auto& missing : pending.missing)
    if (std::none_of(unique.begin(), unique.end(), [&](const auto& m) { return m.templateId == missing.templateId; }))
      unique.push_back(std::move(missing));
  pending.missing = std::move(unique);
  return pending;
}

void CTemplateFingerprints::Make(CPending& pending, CRecognitionPool& pool, const CAnalysisOptions& options) {
  std::vector<std::shared_ptr<const CPageFingerprint>> made(pending.missing.size());
  pool.Run(int(pending.missing.size()), [&](int i, CTextRecognizer& recognizer) {
    const QImage& image = pending.missing[size_t(i)].image;
    if (image.isNull()) return;
    try {
      made[size_t(i)] = std::make_shared<const CPageFingerprint>(MakeFingerprint(image, recognizer, options));
    } catch (const Qel::CError& error) {
      // A template without words to anchor it can match no page; the others still can.
      if (error.Key().Q() != QLatin1String("ERR_RCG_TEMPLATE_WITHOUT_WORDS")) throw;
    }
  });
  for (size_t i = 0; i < made.size(); ++i) {
    pending.missing[i].image = QImage();
    pending.prints[pending.missing[i].index] = made[i];
  }
}

void CTemplateFingerprints::Keep(const std::vector<Qel::CPtr<IPageTemplate>>& templates, const CPending& pending) {
  for (const CPending::CMissing& missing : pending.missing) {
    const std::shared_ptr<const CPageFingerprint>& print = pending.prints[missing.index];
    m_entries[missing.templateId] = {missing.key, print};
    ++m_made;
    IPageTemplate* pageTemplate = missing.index < templates.size() ? templates[missing.index].Get() : nullptr;
    // A template deleted meanwhile keeps nothing; one without words is made again next time, at the same cost.
    if (print && pageTemplate && !pageTemplate->IsDeleted())
      StoreTemplateFingerprint(pageTemplate, missing.key, print->Serialize());
  }
}

std::vector<const CPageFingerprint*> CTemplateFingerprints::Get(const std::vector<Qel::CPtr<IPageTemplate>>& templates,
                                                                CRecognitionPool& pool,
                                                                const CAnalysisOptions& options) {
  CPending pending = Prepare(templates, options);
  Make(pending, pool, options);
  Keep(templates, pending);
  std::vector<const CPageFingerprint*> result;
  for (const auto& t : templates)
    result.push_back(m_entries.count(t->GetId()) ? m_entries[t->GetId()].fingerprint.get() : nullptr);
  return result;
}

int AnalyzeItems(const std::vector<Qel::CPtr<IBatchItem>>& items, CRecognitionPool& pool,
                 CTemplateFingerprints& fingerprints, IBatchProcessCallback* progress,
                 const CProcessingOptions& options, bool assemble) {
  CProcessingJob job(CProcessingJob::EKind::Analysis, items, fingerprints, options, false, assemble);
  if (job.PageCount() == 0) return 0;
  RunInForeground(job, pool, fingerprints, progress);
  return job.MatchedCount();
}

int RecognizeItems(const std::vector<Qel::CPtr<IBatchItem>>& items, CRecognitionPool& pool,
                   CTemplateFingerprints& fingerprints, IBatchProcessCallback* progress,
                   const CProcessingOptions& options, bool analyzeFirst) {
  CProcessingJob job(CProcessingJob::EKind::Recognition, items, fingerprints, options, analyzeFirst, false);
  RunInForeground(job, pool, fingerprints, progress);
  return job.ReadCount();
}

struct CRecognitionRun::CState {
  CState(const std::vector<Qel::CPtr<IBatchItem>>& items, CRecognitionPool& pool, CTemplateFingerprints& fingerprints,
         IBatchProcessCallback* progress, const CProcessingOptions& options, std::function<bool()> stopRequested)
      : job(CProcessingJob::EKind::Recognition, items, fingerprints, options, true, false),
        pool(pool),
        fingerprints(fingerprints),
        progress(progress),
        stopRequested(std::move(stopRequested)) {}

  // On the pool's own thread: the pages, each queued for the caller's thread as it finishes.
  void Work() {
    CRunObserver observer;
    observer.cancelRequested = [this] { return cancel.load(); };
    observer.stopRequested = [this] { return cancel.load() || (stopRequested && stopRequested()); };
    std::exception_ptr failure;
    try {
      pool.Run(
          job.PageCount(),
          [this](int page, CTextRecognizer& recognizer) {
            CPageOutcome result = job.Work(page, recognizer);
            std::lock_guard lock(mutex);
            finished.emplace_back(page, std::move(result));
            changed.notify_all();
          },
          observer);
    } catch (...) {
      failure = std::current_exception();
    }
    std::lock_guard lock(mutex);
    poolFailure = failure;
    poolDone = true;
    changed.notify_all();
  }

  // On the caller's thread. After a failure to store, nothing more is: the pool is cancelled.
  void StoreFinished() {
    std::vector<std::pair<int, CPageOutcome>> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(finished);
    }
    const auto report = [this](IPage* page, const Qel::CError& error) {
      return progress ? progress->ReportError(page, error) : true;
    };
    for (auto& [page, outcome] : batch) {
      if (storeFailure) break;
      try {
        job.Store(page, outcome, report, progress);
      } catch (...) {
        storeFailure = std::current_exception();
        cancel = true;
      }
    }
    if (!batch.empty() && progress)
      progress->SetItemProgress(job.Target(), job.PageCount() ? job.StoredCount() * 100 / job.PageCount() : 100);
  }

  CProcessingJob job;
  CRecognitionPool& pool;
  CTemplateFingerprints& fingerprints;
  IBatchProcessCallback* progress;
  std::function<bool()> stopRequested;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  // Guarded by the mutex.
  std::vector<std::pair<int, CPageOutcome>> finished;
  bool poolDone = false;
  std::exception_ptr poolFailure;
  // Asked by the pool between pages.
  std::atomic<bool> cancel{false};
  // The caller's thread's own.
  std::exception_ptr storeFailure;
  bool started = false;
  bool waited = false;
};

CRecognitionRun::CRecognitionRun(const std::vector<Qel::CPtr<IBatchItem>>& items, CRecognitionPool& pool,
                                 CTemplateFingerprints& fingerprints, IBatchProcessCallback* progress,
                                 const CProcessingOptions& options, std::function<bool()> stopRequested)
    : m_state(std::make_unique<CState>(items, pool, fingerprints, progress, options, std::move(stopRequested))) {}

CRecognitionRun::~CRecognitionRun() {
  m_state->cancel = true;
  if (m_state->thread.joinable()) m_state->thread.join();
}

int CRecognitionRun::PageCount() const { return m_state->job.PageCount(); }

void CRecognitionRun::Start() {
  CState& state = *m_state;
  if (state.started) Qel::GenerateInternalError();
  state.job.MakeFingerprints(state.pool);
  state.job.KeepFingerprints(state.fingerprints);
  state.started = true;
  if (state.progress) state.progress->OnRunStarted(state.job.Target());
  if (state.job.PageCount() == 0) {
    state.poolDone = true;
    return;
  }
  state.thread = std::thread([&state] { state.Work(); });
}

void CRecognitionRun::WaitForPool() {
  CState& state = *m_state;
  if (!state.started) Qel::GenerateInternalError();
  for (;;) {
    state.StoreFinished();
    // Asked here rather than by the pool: the callback is this thread's.
    if (state.progress && state.progress->IsAborted(state.job.Target())) state.cancel = true;
    std::unique_lock lock(state.mutex);
    if (state.poolDone && state.finished.empty()) break;
    // Woken by every page that finishes; a cancel is looked for at least this often meanwhile.
    state.changed.wait_for(lock, std::chrono::milliseconds(200),
                           [&state] { return state.poolDone || !state.finished.empty(); });
  }
  if (state.thread.joinable()) state.thread.join();
  state.waited = true;
}

int CRecognitionRun::Finish() {
  CState& state = *m_state;
  if (!state.waited) WaitForPool();
  if (state.progress) state.progress->OnRunFinished(state.job.Target());
  // The documents done before a failure are marked too, as a run in the foreground marks them.
  state.job.Finish();
  if (state.poolFailure) std::rethrow_exception(state.poolFailure);
  if (state.storeFailure) std::rethrow_exception(state.storeFailure);
  return state.job.ReadCount();
}

namespace {
// The documents of the items' pages (a page stands for its whole document), each once.
std::vector<Qel::CPtr<IDocument>> DocumentsOfPages(const std::vector<Qel::CPtr<IBatchItem>>& items) {
  std::vector<Qel::CPtr<IDocument>> documents;
  for (const auto& page : PagesOfItems(items))
    if (documents.empty() || documents.back().Get() != page->GetDocument().Get())
      documents.push_back(page->GetDocument());
  return documents;
}
}  // namespace

void ClearRecognitionResults(const std::vector<Qel::CPtr<IBatchItem>>& items) {
  FormsController::ClearRecognitionResults(DocumentsOfPages(items));
}

void ClearAnalysisResults(const std::vector<Qel::CPtr<IBatchItem>>& items) {
  FormsController::ClearAnalysisResults(DocumentsOfPages(items));
}

namespace {

class CRecognitionProcessor : public IBatchProcessor {
public:
  explicit CRecognitionProcessor(const CProcessingOptions& options)
      : m_options(options), m_fingerprints(std::make_shared<CTemplateFingerprints>()) {}

  bool AnalyzeItems(IBatch*, const std::vector<Qel::CPtr<IBatchItem>>& items, bool assemble,
                    IBatchProcessCallback* progress) override {
    CProcessingJob job(CProcessingJob::EKind::Analysis, items, *m_fingerprints, m_options, false, assemble);
    return RunInForeground(job, Pool(), *m_fingerprints, progress);
  }
  bool AnalyzePagesWithTemplate(IBatch*, const std::vector<Qel::CPtr<IBatchItem>>& pages, IDocumentTemplate* definition,
                                ISectionTemplate* section, IBatchProcessCallback* progress) override {
    std::set<int64_t> chosen;
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    for (int s = 0; s < sections->GetCount(); ++s) {
      auto* own = dynamic_cast<ISectionTemplate*>(sections->GetAt(s).Get());
      if (!own || (section && own->GetId() != section->GetId())) continue;
      Qel::CPtr<IPageTemplates> templates = own->GetPageTemplates();
      for (int t = 0; t < templates->GetCount(); ++t) chosen.insert(templates->GetAt(t)->GetId());
    }
    CProcessingJob job(CProcessingJob::EKind::Analysis, pages, *m_fingerprints, m_options, false, false, &chosen);
    return RunInForeground(job, Pool(), *m_fingerprints, progress);
  }
  Qel::CPtr<IBackgroundTask> StartAnalyzeTask(IBatch* batch, const std::vector<Qel::CPtr<IBatchItem>>& items,
                                              bool assemble, int priority) override {
    return Recognition::StartAnalyzeTask(batch, items, m_fingerprints, m_options, assemble, priority);
  }
  bool RecognizeItems(IBatch*, const std::vector<Qel::CPtr<IBatchItem>>& items, int mode,
                      IBatchProcessCallback* progress) override {
    CProcessingJob job(CProcessingJob::EKind::Recognition, items, *m_fingerprints, m_options, mode != 0, false);
    return RunInForeground(job, Pool(), *m_fingerprints, progress);
  }
  Qel::CPtr<IBackgroundTask> StartRecognitionTask(IBatch* batch, const std::vector<Qel::CPtr<IBatchItem>>& items,
                                                  int mode, int priority) override {
    return Recognition::StartRecognitionTask(batch, items, m_fingerprints, m_options, mode != 0, priority);
  }

private:
  CRecognitionPool& Pool() {
    if (!m_pool) m_pool = std::make_unique<CRecognitionPool>();
    return *m_pool;
  }

  CProcessingOptions m_options;
  std::shared_ptr<CTemplateFingerprints> m_fingerprints;
  std::unique_ptr<CRecognitionPool> m_pool;
};

}  // namespace

void InstallBatchProcessor(const CProcessingOptions& options) {
  SetBatchProcessor(std::make_shared<CRecognitionProcessor>(options));
}

}  // namespace Recognition
