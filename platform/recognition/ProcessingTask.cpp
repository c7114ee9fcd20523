// Analysis and recognition as background tasks (BatchProcessing.h): the pages are worked on a pool of the task's
// own, run from a thread of the task; each page's result is handed to the UI thread, which stores it in one
// transaction and tells the views, as import does with its files.

#include "BatchProcessing.h"

#include "EngineResults.h"
#include "BackgroundTask.h"
#include "ProcessingJob.h"
#include "QelError.h"

#include <QScopeGuard>
#include <deque>
#include <functional>

namespace Recognition {

using namespace FormsController;

namespace {

Qel::CError AsError(const Qel::CException& e) {
  if (const auto* error = dynamic_cast<const Qel::CError*>(&e)) return *error;
  return Qel::CError("ERR_RCG_PAGE_FAILED", {e.GetMessageText()});
}

class CProcessingTask : public CBackgroundTaskBase {
public:
  CProcessingTask(IBatch* batch, std::unique_ptr<CProcessingJob> job,
                  std::shared_ptr<CTemplateFingerprints> fingerprints, int workers, const char* finishedKey)
      : m_batch(batch),
        m_job(std::move(job)),
        m_fingerprints(std::move(fingerprints)),
        m_workers(workers),
        m_finishedKey(finishedKey) {
    m_left = m_job->PageCount();
  }

  void Start(int priority) {
    JoinProject(m_batch.Get());
    StartWorker([this] { Run(); });
    SetDetachedOptions(priority, 0);
  }

  void StopForClose() override {
    CBackgroundTaskBase::StopForClose();
    m_job->Release();
    m_batch.Release();
  }

private:
  // The task's thread: fingerprints, then the pages; nothing of the engine is touched here.
  void Run() {
    m_state = BTS_Running;
    bool cancelled = false, failed = false;
    try {
      CRecognitionPool pool(m_workers);
      m_job->MakeFingerprints(pool);
      Post([this] { m_job->KeepFingerprints(*m_fingerprints); });
      CRunObserver observer;
      observer.cancelRequested = [this] { return m_cancel.load(); };
      const CRunOutcome outcome = pool.Run(
          m_job->PageCount(),
          [this](int page, CTextRecognizer& recognizer) {
            std::shared_ptr<CPageOutcome> result;
            try {
              result = std::make_shared<CPageOutcome>(m_job->Work(page, recognizer));
            } catch (const Qel::CException& e) {
              // One page that cannot be read does not stop the others.
              Post([this, error = AsError(e)] { InTurn([this, error] { Failed(error); }); });
              return;
            }
            Post([this, page, result] { InTurn([this, page, result] { StoreOne(page, *result); }); });
          },
          observer);
      cancelled = outcome.cancelled;
    } catch (const Qel::CException& e) {
      failed = true;
      AddMessage(BTM_Error, AsError(e));
    }
    // The end is told on the UI thread after every page it announced, so that a caller who sees the state change
    // also sees every page's result.
    Post([this, cancelled, failed] { InTurn([this, cancelled, failed] { Finish(cancelled, failed); }); });
    WorkerDone(cancelled ? BTS_Cancelled : failed ? BTS_EndedNotAll : BTS_Done);
  }

  // UI thread: the task's calls run one after another, in the order they came. While one waits for a processing
  // server the UI thread runs events, the next call among them; run there, the server's connection would refuse it
  // (busy), and a page's results or the documents' marks would be lost. It waits for its turn instead.
  void InTurn(std::function<void()> call) {
    m_turns.push_back(std::move(call));
    if (m_inTurn) return;
    m_inTurn = true;
    const auto done = qScopeGuard([this] { m_inTurn = false; });
    while (!m_turns.empty()) {
      std::function<void()> next = std::move(m_turns.front());
      m_turns.pop_front();
      next();
    }
  }

  void Counted() {
    ++m_done;
    m_left = std::max(0, m_left - 1);
    const int total = m_job->PageCount();
    m_progress = total ? m_done * 100 / total : 100;
  }

  void Failed(const Qel::CError& error) {
    ++m_errors;
    AddMessage(BTM_Error, error);
    Counted();
  }

  // UI thread: one page's result in one transaction.
  void StoreOne(int page, const CPageOutcome& outcome) {
    try {
      m_job->Store(
          page, outcome,
          [this](IPage*, const Qel::CError& error) {
            ++m_errors;
            AddMessage(BTM_Error, error);
            return true;
          },
          nullptr);
    } catch (const Qel::CError& error) {
      // Someone else holds the document, or the project refused the write: the other pages go on.
      Failed(error);
      return;
    }
    Counted();
  }

  // UI thread: the documents' marks, the summary, the state.
  void Finish(bool cancelled, bool failed) {
    try {
      m_job->Finish();
    } catch (const Qel::CError& error) {
      failed = true;
      AddMessage(BTM_Error, error);
    }
    const int total = m_job->PageCount(), stored = m_job->StoredCount();
    if (cancelled)
      AddMessage(BTM_Warning, Qel::CError("MSG_RCG_TASK_CANCELLED", {Qel::CUnicodeString::FromInt(stored),
                                                                     Qel::CUnicodeString::FromInt(total - stored)}));
    AddMessage(BTM_Information,
               Qel::CError(m_finishedKey, {Qel::CUnicodeString::FromInt(stored), Qel::CUnicodeString::FromInt(total),
                                           Qel::CUnicodeString::FromInt(m_errors)}));
    if (total == 0) m_progress = 100;
    const int state = cancelled ? BTS_Cancelled : (failed || stored < total ? BTS_EndedNotAll : BTS_Done);
    m_state = state;
    LeaveProject();
    m_job->Release();
    m_batch.Release();
  }

  Qel::CPtr<IBatch> m_batch;                  // UI thread only
  std::deque<std::function<void()>> m_turns;  // UI thread only
  bool m_inTurn = false;                      // UI thread only
  std::unique_ptr<CProcessingJob> m_job;
  std::shared_ptr<CTemplateFingerprints> m_fingerprints;
  int m_workers;
  const char* m_finishedKey;
  int m_errors = 0;  // UI thread
};

Qel::CPtr<IBackgroundTask> StartTask(IBatch* batch, std::unique_ptr<CProcessingJob> job,
                                     std::shared_ptr<CTemplateFingerprints> fingerprints,
                                     const CProcessingOptions& options, int priority, const char* finishedKey) {
  if (!IsUIThread() || !batch || !fingerprints) Qel::GenerateInternalError();
  auto task = Qel::MakeObject<CProcessingTask>(batch, std::move(job), std::move(fingerprints), options.taskWorkers,
                                               finishedKey);
  task->Start(priority);
  return Qel::CPtr<IBackgroundTask>(task.Get());
}

}  // namespace

Qel::CPtr<IBackgroundTask> StartAnalyzeTask(IBatch* batch, const std::vector<Qel::CPtr<IBatchItem>>& items,
                                            std::shared_ptr<CTemplateFingerprints> fingerprints,
                                            const CProcessingOptions& options, bool assemble, int priority) {
  auto job =
      std::make_unique<CProcessingJob>(CProcessingJob::EKind::Analysis, items, *fingerprints, options, false, assemble);
  return StartTask(batch, std::move(job), std::move(fingerprints), options, priority, "MSG_RCG_ANALYSIS_FINISHED");
}

Qel::CPtr<IBackgroundTask> StartRecognitionTask(IBatch* batch, const std::vector<Qel::CPtr<IBatchItem>>& items,
                                                std::shared_ptr<CTemplateFingerprints> fingerprints,
                                                const CProcessingOptions& options, bool analyzeFirst, int priority) {
  auto job = std::make_unique<CProcessingJob>(CProcessingJob::EKind::Recognition, items, *fingerprints, options,
                                              analyzeFirst, false);
  return StartTask(batch, std::move(job), std::move(fingerprints), options, priority, "MSG_RCG_RECOGNITION_FINISHED");
}

}  // namespace Recognition
