#pragma once
// The engine's analysis and recognition of batch items: pages are matched to the page templates of the
// definitions, and the blocks of matched pages are read, on the workers of a recognition pool. Results are stored
// through the engine (EngineResults.h), one transaction per page, on the UI thread.
//
// These live here rather than in the engine because they stand on Tesseract and ZXing, and this layer already
// links the engine: the engine keeps the results, this layer produces them. `InstallBatchProcessor` puts them behind
// the batch's own operations (IBatch::AnalyzeItems, StartAnalyzeTask, RecognizeItems, StartRecognitionTask).

#include "PageAnalysis.h"
#include "RecognitionPool.h"

#include "EngineObjects.h"

#include <map>
#include <memory>
#include <vector>

namespace Recognition {

struct CProcessingOptions {
  // The word pass's languages are also the languages of the fields of definitions that name none.
  CAnalysisOptions analysis;
  // Workers of a background task; 0: one per core.
  int taskWorkers = 0;
};

// Fingerprints of page templates, made once from each template's image and kept while the image stays the same:
// in memory for the caller's lifetime, and in the project with the definition, so that another run or another
// process finds them made. A changed image (or another way of making them) makes them again.
class CTemplateFingerprints {
public:
  // What a run needs: the fingerprint of every template asked for (null: the template has no image or no words to
  // anchor it, so that no page can match it), and the templates still to be made.
  struct CPending {
    std::vector<std::shared_ptr<const CPageFingerprint>> prints;
    struct CMissing {
      size_t index;  // into prints
      int64_t templateId;
      QByteArray key;
      QImage image;
    };
    std::vector<CMissing> missing;
  };

  // On the UI thread: what memory and the project already hold.
  CPending Prepare(const std::vector<Qel::CPtr<FormsController::IPageTemplate>>& templates,
                   const CAnalysisOptions& options);
  // On any thread: makes the missing fingerprints on the pool's workers.
  static void Make(CPending& pending, CRecognitionPool& pool, const CAnalysisOptions& options);
  // On the UI thread: keeps what was made, in memory and in the project of each template still there.
  void Keep(const std::vector<Qel::CPtr<FormsController::IPageTemplate>>& templates, const CPending& pending);

  // All three at once.
  std::vector<const CPageFingerprint*> Get(const std::vector<Qel::CPtr<FormsController::IPageTemplate>>& templates,
                                           CRecognitionPool& pool, const CAnalysisOptions& options);
  // How many fingerprints this object made itself (not found in memory or in the project).
  int MadeCount() const { return m_made; }

private:
  struct CEntry {
    QByteArray key;
    std::shared_ptr<const CPageFingerprint> fingerprint;  // null: the template cannot be matched
  };
  std::map<int64_t, CEntry> m_entries;  // by page template id
  int m_made = 0;
};

// The batch items (a batch, documents, pages; all of one project) as the pages they hold, in batch order, each
// once.
std::vector<Qel::CPtr<FormsController::IPage>> PagesOfItems(
    const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items);

// Matches every page of the items to the page templates of its document's definition, or of every enabled
// definition of the project when the document has none (it then takes the definition of its first matched page).
// Stores each page's section and page template (0 and 0: unmatched). Cancel is asked between pages; documents
// whose pages were all analysed are marked analysed and, with `assemble`, assembled. Answers how many pages matched.
int AnalyzeItems(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items, CRecognitionPool& pool,
                 CTemplateFingerprints& fingerprints, FormsController::IBatchProcessCallback* progress,
                 const CProcessingOptions& options = {}, bool assemble = false);

// Reads the text, barcode and check-mark blocks of every page of the items that has a page template and stores the
// field values with per-character confidence; with `analyzeFirst`, a page not matched yet is matched first and read
// at once (its analysis and its values in one transaction). Documents whose pages were all read are marked
// recognised. Answers how many pages were read.
int RecognizeItems(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items, CRecognitionPool& pool,
                   CTemplateFingerprints& fingerprints, FormsController::IBatchProcessCallback* progress,
                   const CProcessingOptions& options = {}, bool analyzeFirst = false);

// A recognition of items (as RecognizeItems, with `analyzeFirst`) whose pages are read on the pool from a thread of
// its own, so that the caller's thread does other work meanwhile: a processing server's worker takes its next task
// and reads that task's pages from the server while the pages of the last one are recognised, and its cores never
// wait for the server. Made on the caller's thread, which reads the pages' images then; every page's results are
// stored on that thread too, one transaction each, as RecognizeItems stores them.
class CRecognitionRun {
public:
  // `stopRequested` (may be null) is asked on the pool's threads before each page starts, and must be safe to call
  // from any thread: the caller's thread, busy with other work, asks the callback's IsAborted only now and then.
  CRecognitionRun(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items, CRecognitionPool& pool,
                  CTemplateFingerprints& fingerprints, FormsController::IBatchProcessCallback* progress,
                  const CProcessingOptions& options = {}, std::function<bool()> stopRequested = {});
  // A run not finished is cancelled and waited for (the pages at hand on the pool end first); nothing more is stored.
  ~CRecognitionRun();
  CRecognitionRun(const CRecognitionRun&) = delete;
  CRecognitionRun& operator=(const CRecognitionRun&) = delete;

  int PageCount() const;
  // Makes the fingerprints no one made yet (on the pool, before it returns) and hands the pages to the pool: behind
  // those of a run started before, whose last pages it takes over as the workers come free of them.
  void Start();
  // Stores the pages as they finish until the pool is done with this run's pages: all of them, or after a cancel (the
  // callback's IsAborted) or a failure, those started before it. What failed is thrown by Finish.
  void WaitForPool();
  // Stores what is left, marks the documents whose pages were all read (also after a failure, for those done before
  // it) and answers how many pages were read; throws what failed on the pool or in storing.
  int Finish();

private:
  struct CState;
  std::unique_ptr<CState> m_state;
};

// The same as background tasks: each on worker threads of its own, every page's result committed on the UI thread
// as it comes, cancel honoured between pages; the task's messages tell what failed and how the run ended.
Qel::CPtr<FormsController::IBackgroundTask> StartAnalyzeTask(
    FormsController::IBatch* batch, const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items,
    std::shared_ptr<CTemplateFingerprints> fingerprints, const CProcessingOptions& options, bool assemble,
    int priority);
Qel::CPtr<FormsController::IBackgroundTask> StartRecognitionTask(
    FormsController::IBatch* batch, const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items,
    std::shared_ptr<CTemplateFingerprints> fingerprints, const CProcessingOptions& options, bool analyzeFirst,
    int priority);

// The documents of the items (a page stands for its document) put back as before recognition, or before analysis.
void ClearRecognitionResults(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items);
void ClearAnalysisResults(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items);

// Puts these functions behind the batch's operations for the process (FormsController::SetBatchProcessor), with a
// pool made when the first foreground run needs it.
void InstallBatchProcessor(const CProcessingOptions& options = {});

}  // namespace Recognition
