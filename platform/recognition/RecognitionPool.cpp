#include "RecognitionPool.h"

#include "QelError.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace Recognition {

struct CRecognitionPool::CState {
  CTextRecognizerOptions options;
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::condition_variable workReady, pageDone;
  bool quitting = false;
  // The run in progress
  const std::function<void(int, CTextRecognizer&)>* work = nullptr;
  int pageCount = 0, next = 0, done = 0, inFlight = 0;
  // Pages may start only up to here: the caller moves it on as it takes in finished pages, so that a cancel it
  // sees lets no more than one page per worker start after it.
  int allowed = 0;
  bool stop = false;
  std::exception_ptr error;

  void Worker() {
    // Made on this thread and used only here: a Tesseract instance is not safe to share.
    CTextRecognizer recognizer(options);
    std::unique_lock lock(mutex);
    for (;;) {
      workReady.wait(lock, [&] { return quitting || (work && !stop && next < pageCount && next < allowed); });
      if (quitting) return;
      const int page = next++;
      ++inFlight;
      const auto* job = work;
      lock.unlock();
      std::exception_ptr failure;
      try {
        (*job)(page, recognizer);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      --inFlight;
      if (failure) {
        if (!error) error = failure;
        stop = true;
      } else {
        ++done;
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
  CState& s = *m_state;
  CRunOutcome outcome;
  std::unique_lock lock(s.mutex);
  // One run at a time: a run started from a page's work would wait for itself.
  QEL_ASSERT(!s.work);
  s.work = &work;
  s.pageCount = pageCount;
  s.next = s.done = s.inFlight = 0;
  s.stop = false;
  s.error = nullptr;
  s.allowed = int(s.threads.size());
  s.workReady.notify_all();
  int reported = 0;
  for (;;) {
    s.pageDone.wait(lock, [&] { return s.done != reported || (s.inFlight == 0 && (s.stop || s.next >= s.pageCount)); });
    if (s.done != reported) {
      const int finished = s.done - reported;
      reported = s.done;
      lock.unlock();
      if (observer.progress) observer.progress(reported, pageCount);
      const bool cancel = observer.cancelRequested && observer.cancelRequested();
      lock.lock();
      if (cancel && !s.stop) s.stop = outcome.cancelled = true;
      s.allowed += finished;
      s.workReady.notify_all();
      continue;
    }
    break;
  }
  s.work = nullptr;
  outcome.pagesDone = s.done;
  const std::exception_ptr error = s.error;
  s.error = nullptr;
  lock.unlock();
  if (error) std::rethrow_exception(error);
  return outcome;
}

}  // namespace Recognition
