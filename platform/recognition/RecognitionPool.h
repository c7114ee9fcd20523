#pragma once
// One worker per core, each with its own Tesseract recogniser, for runs over many pages.

#include "TextRecognizer.h"

#include <functional>
#include <memory>

namespace Recognition {

// What the caller sees of a run; both are called on the calling thread, between pages.
struct CRunObserver {
  std::function<void(int done, int total)> progress;
  std::function<bool()> cancelRequested;
  // Asked on the pool's own threads before each page of the run starts, under the pool's lock, so it must be safe to
  // call from any thread and answer at once (a flag): true, and no further page of the run starts. For a caller whose
  // own thread is busy with other work meanwhile.
  std::function<bool()> stopRequested;
};

struct CRunOutcome {
  int pagesDone = 0;
  bool cancelled = false;
};

class CRecognitionPool {
public:
  // workerCount 0: one per core.
  explicit CRecognitionPool(int workerCount = 0, CTextRecognizerOptions options = {});
  ~CRecognitionPool();
  CRecognitionPool(const CRecognitionPool&) = delete;
  CRecognitionPool& operator=(const CRecognitionPool&) = delete;

  int GetWorkerCount() const;

  // Runs work(page, recognizer) for every page of 0 … pageCount − 1, each page wholly on one worker, and returns
  // when all are done or, after a cancel, when the pages already started are (at most one per worker starts after
  // the cancel was seen). A page's work may throw: no further page starts, and the first exception is thrown here
  // once the run's pages on the workers are done. Runs from several threads share the workers, the pages of the run
  // started first going first; a run started from a page's work is an internal error.
  CRunOutcome Run(int pageCount, const std::function<void(int page, CTextRecognizer& recognizer)>& work,
                  const CRunObserver& observer = {});

private:
  struct CState;
  std::unique_ptr<CState> m_state;
};

}  // namespace Recognition
