// The worker pool: every page once on one worker, progress and cancel between pages, a failing page's error
// reaching the caller, the same results as one recogniser alone, and Tesseract's own threads kept off.

#include "PageRecognition.h"
#include "QelError.h"
#include "RecognitionPool.h"
#include "RecognitionTestForms.h"

#include <QDir>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <thread>
#include <mutex>

namespace QV_FILE_NS {

using namespace Recognition;

namespace {

QStringList ThreadIds() { return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }

// Threads of the process now that were not there before: threads of earlier tests that end meanwhile (an idle
// pool's) do not hide the new ones.
int NewThreadCount(const QStringList& before) {
  int count = 0;
  for (const QString& id : ThreadIds()) count += before.contains(id) ? 0 : 1;
  return count;
}

TEST(RecognitionPool, EveryPageRunsOnceAndProgressReachesTheEnd) {
  CRecognitionPool pool(3);
  EXPECT_EQ(pool.GetWorkerCount(), 3);
  std::vector<std::atomic<int>> runs(20);
  std::vector<int> reported;
  const CRunOutcome outcome = pool.Run(20, [&](int page, CTextRecognizer&) { ++runs[page]; },
                                       {[&](int done, int total) {
                                          EXPECT_EQ(total, 20);
                                          reported.push_back(done);
                                        },
                                        {},
                                        {}});
  EXPECT_EQ(outcome.pagesDone, 20);
  EXPECT_FALSE(outcome.cancelled);
  for (const auto& r : runs) EXPECT_EQ(r, 1);
  ASSERT_FALSE(reported.empty());
  EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
  EXPECT_EQ(reported.back(), 20);
  EXPECT_EQ(pool.Run(0, [](int, CTextRecognizer&) {}).pagesDone, 0);
}

TEST(RecognitionPool, CancelStopsBeforeTheNextPages) {
  CRecognitionPool pool(2);
  std::atomic<int> started{0};
  const CRunOutcome outcome = pool.Run(50, [&](int, CTextRecognizer&) { ++started; }, {{}, [&] { return true; }, {}});
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.pagesDone, started.load());
  // A page finishing is what lets the cancel be seen; the other worker may have started one more meanwhile.
  EXPECT_LE(started.load(), 1 + pool.GetWorkerCount());
}

// A run asked to stop on the pool's own threads starts no page at all, however many it has.
TEST(RecognitionPool, AStopAskedBeforeEachPageStartsNoPage) {
  CRecognitionPool pool(2);
  std::atomic<int> started{0};
  const CRunOutcome outcome = pool.Run(50, [&](int, CTextRecognizer&) { ++started; }, {{}, {}, [] { return true; }});
  EXPECT_TRUE(outcome.cancelled);
  EXPECT_EQ(outcome.pagesDone, 0);
  EXPECT_EQ(started.load(), 0);
  EXPECT_EQ(pool.Run(3, [](int, CTextRecognizer&) {}).pagesDone, 3);
}

// Runs of two threads share the workers: a worker done with the first run's pages takes the second's while the first's
// last page still runs (a caller hands over its next pages while the last ones are recognised).
TEST(RecognitionPool, RunsOfTwoThreadsShareTheWorkers) {
  CRecognitionPool pool(2);
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<QString> order;
  bool secondStarted = false, lastOfFirstBegun = false;
  const auto note = [&](const QString& page) {
    std::lock_guard lock(mutex);
    order.push_back(page);
    changed.notify_all();
  };
  std::thread first([&] {
    pool.Run(3, [&](int page, CTextRecognizer&) {
      note(QStringLiteral("first %1").arg(page));
      if (page != 2) return;
      // The first run's last page waits for a page of the second run: only another worker can run that one.
      std::unique_lock lock(mutex);
      lastOfFirstBegun = true;
      changed.notify_all();
      EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(120), [&] { return secondStarted; }));
    });
  });
  {
    std::unique_lock lock(mutex);
    changed.wait(lock, [&] { return lastOfFirstBegun; });
  }
  const CRunOutcome second = pool.Run(2, [&](int page, CTextRecognizer&) {
    note(QStringLiteral("second %1").arg(page));
    std::lock_guard lock(mutex);
    secondStarted = true;
    changed.notify_all();
  });
  first.join();
  EXPECT_EQ(second.pagesDone, 2);
  EXPECT_EQ(order.size(), 5u);
}

TEST(RecognitionPool, FailingPageStopsTheRunAndItsErrorReachesTheCaller) {
  CRecognitionPool pool(2);
  // Pages cost nothing here, so the other worker could run through a short run while the failing one is
  // descheduled: the run is long, and no page after the failing one starts before it has failed.
  constexpr int Pages = 20000;
  std::atomic<int> started{0};
  std::atomic<bool> failed{false};
  try {
    pool.Run(Pages, [&](int page, CTextRecognizer&) {
      ++started;
      if (page == 3) {
        failed = true;
        throw Qel::CError("ERR_RCG_LANGUAGE_NOT_INSTALLED", {QStringLiteral("German")});
      }
      while (page > 3 && !failed) std::this_thread::yield();
    });
    ADD_FAILURE() << "the failure was lost";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), QStringLiteral("ERR_RCG_LANGUAGE_NOT_INSTALLED"));
  }
  EXPECT_LT(started.load(), Pages);
  // The pool is whole afterwards.
  EXPECT_EQ(pool.Run(5, [](int, CTextRecognizer&) {}).pagesDone, 5);
}

TEST(RecognitionPool, RunStartedFromAPageIsRefused) {
  CRecognitionPool pool(1);
  EXPECT_THROW(pool.Run(1, [&](int, CTextRecognizer&) { pool.Run(1, [](int, CTextRecognizer&) {}); }),
               Qel::CInternalError);
  EXPECT_EQ(pool.Run(2, [](int, CTextRecognizer&) {}).pagesDone, 2);
}

TEST(RecognitionPool, PagesReadInParallelAsOneRecognizerReadsThem) {
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  const std::vector<CBlockRequest> blocks = QvTest::FormBlocks(QvTest::DeliveryNote(), 300);
  std::vector<QImage> pages;
  // Grey as a scanner gives them: converting colour pages would bring in Qt's own pool threads and blur the count.
  for (int i = 0; i < 4; ++i)
    pages.push_back(QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[i % 2], {300, {}, 0})
                        .convertToFormat(QImage::Format_Grayscale8));
  auto texts = [&](const std::vector<CBlockResult>& results) {
    QStringList list;
    for (const CBlockResult& r : results)
      list << r.text.text << r.barcode.value << QString::number(int(r.checkmark.state));
    return list;
  };
  std::vector<QStringList> alone;
  {
    CTextRecognizer recognizer;
    for (const QImage& page : pages) alone.push_back(texts(RecognizeBlocks(page, {}, blocks, recognizer)));
  }
  const QStringList before = ThreadIds();
  CRecognitionPool pool(2);
  std::vector<QStringList> parallel(pages.size());
  std::mutex mutex;
  int peak = 0;
  pool.Run(int(pages.size()), [&](int page, CTextRecognizer& recognizer) {
    parallel[page] = texts(RecognizeBlocks(pages[page], {}, blocks, recognizer));
    std::lock_guard lock(mutex);
    peak = std::max(peak, NewThreadCount(before));
  });
  EXPECT_EQ(parallel, alone);
  // Tesseract's own OpenMP threads would add several threads to each worker.
  EXPECT_LE(peak, pool.GetWorkerCount());
}

TEST(RecognitionPool, TesseractThreadsRunOnlyWhenAskedFor) {
  if (!qEnvironmentVariableIsEmpty("OMP_THREAD_LIMIT")) GTEST_SKIP() << "OpenMP is limited by the environment";
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  // One field is enough to start them, and with them every line costs many times as much.
  const std::vector<CBlockRequest> blocks{QvTest::FormBlocks(QvTest::DeliveryNote(), 300)[0]};
  const QImage page =
      QvTest::DrawPage(QvTest::DeliveryNote(), &fillings[0], {300, {}, 0}).convertToFormat(QImage::Format_Grayscale8);
  CTextRecognizerOptions threaded;
  threaded.tesseractThreads = true;
  const QStringList before = ThreadIds();
  int peak = 0;
  CRecognitionPool pool(1, threaded);
  pool.Run(1, [&](int, CTextRecognizer& recognizer) {
    RecognizeBlocks(page, {}, blocks, recognizer);
    peak = NewThreadCount(before);
  });
  // The measurement above would be meaningless if this library never started threads of its own.
  EXPECT_GT(peak, 1);
}

}  // namespace

}  // namespace QV_FILE_NS
