#include "RecognitionPool.h"

#include "QelError.h"

#include <condition_variable>
#include <exception>
#include <list>
#include <mutex>
#include <thread>

namespace Recognition {

namespace {
// Set while a page's work runs on this thread: a run started from there would wait for itself.
thread_local bool t_inPage = false;
}  // namespace

struct CRecognitionPool::CState {
  // One caller's run: its pages, and how far the workers are with them.
  struct CRun {
    const std::function<void(int, CTextRecognizer&)>* work = nullptr;
    const CRunObserver* observer = nullptr;
    int pageCount = 0, next = 0, done = 0, inFlight = 0;
    // Pages may start only up to here: the caller moves it on as it takes in finished pages, so that a cancel it
    // sees lets no more than one page per worker start after it.
    int allowed = 0;
    bool stop = false, cancelled = false;
    std::exception_ptr error;
  };

  CTextRecognizerOptions options;
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable workReady, pageDone;
  bool quitting = false;
  // The runs in progress, in the order they started: a worker takes the next page of the earliest that has one.
  std::list<CRun*> runs;

  CRun* Startable() {
    for (CRun* run : runs)
      if (!run->stop && run->next < run->pageCount && run->next < run->allowed) return run;
    return nullptr;
  }

  void Worker() {
    // Made on this thread and used only here: a Tesseract instance is not safe to share.
    CTextRecognizer recognizer(options);
    std::unique_lock lock(mutex);
    for (;;) {
      CRun* run = nullptr;
      workReady.wait(lock, [&] { return quitting || (run = Startable()) != nullptr; });
      if (quitting) return;
      if (run->observer && run->observer->stopRequested && run->observer->stopRequested()) {
        run->stop = run->cancelled = true;
        pageDone.notify_all();
        continue;
      }
      const int page = run->next++;
      ++run->inFlight;
      const auto* job = run->work;
      lock.unlock();
      std::exception_ptr failure;
      t_inPage = true;
      try {
        (*job)(page, recognizer);
      } catch (...) {
        failure = std::current_exception();
      }
      t_inPage = false;
      lock.lock();
      --run->inFlight;
      if (failure) {
        if (!run->error) run->error = failure;
        run->stop = true;
      } else {
        ++run->done;
      }
      pageDone.notify_all();
    }
  }
};

CRecognitionPool::CRecognitionPool(int workerCount, CTextRecognizerOptions options)
    : m_state(std::make_unique<CState>()) {
  if (workerCount <= 0) workerCount = int(std::max(1u, std::thread::hardware_concurrency()));
  m_state->options = std::move(options);
  for (int i = 0; i < workerCount; ++i) m_state->threads.emplace_back([s = m_state.get()] { s->Worker(); });
}

CRecognitionPool::~CRecognitionPool() {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->quitting = true;
  }
  m_state->workReady.notify_all();
  for (std::thread& t : m_state->threads) t.join();
}

int CRecognitionPool::GetWorkerCount() const { return int(m_state->threads.size()); }

CRunOutcome CRecognitionPool::Run(int pageCount, const std::function<void(int, CTextRecognizer&)>& work,
                                  const CRunObserver& observer) {
  // A run started from a page's work would wait for itself.
  QEL_ASSERT(!t_inPage);
  CState& s = *m_state;
  CState::CRun run;
  run.work = &work;
  run.observer = &observer;
  run.pageCount = pageCount;
  run.allowed = int(s.threads.size());
  CRunOutcome outcome;
  std::unique_lock lock(s.mutex);
  s.runs.push_back(&run);
  s.workReady.notify_all();
  int reported = 0;
  for (;;) {
    s.pageDone.wait(
        lock, [&] { return run.done != reported || (run.inFlight == 0 && (run.stop || run.next >= run.pageCount)); });
    if (run.done != reported) {
      const int finished = run.done - reported;
      reported = run.done;
      lock.unlock();
      if (observer.progress) observer.progress(reported, pageCount);
      const bool cancel = observer.cancelRequested && observer.cancelRequested();
      lock.lock();
      if (cancel && !run.stop) run.stop = run.cancelled = true;
      run.allowed += finished;
      s.workReady.notify_all();
      continue;
    }
    break;
  }
  s.runs.remove(&run);
  // The workers this run held back may take another's pages now.
  s.workReady.notify_all();
  outcome.pagesDone = run.done;
  outcome.cancelled = run.cancelled;
  lock.unlock();
  if (run.error) std::rethrow_exception(run.error);
  return outcome;
}

}  // namespace Recognition
