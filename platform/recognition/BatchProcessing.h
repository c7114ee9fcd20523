#pragma once
// The engine's analysis and recognition of batch items: pages are matched to the page templates of the
// definitions, and the blocks of matched pages are read, on the workers of a recognition pool. Results are stored
// through the engine (EngineResults.h), one transaction per page, on the calling thread.
//
// These live here rather than in the engine because they stand on Tesseract and ZXing, and this layer already
// links the engine: the engine keeps the results, this layer produces them.

#include "PageAnalysis.h"
#include "RecognitionPool.h"

#include "EngineObjects.h"

#include <map>
#include <vector>

namespace Recognition {

struct CProcessingOptions {
  CAnalysisOptions analysis;
  // Characters read with a confidence under this are uncertain.
  int confidenceThreshold = 60;
};

// Fingerprints of page templates, made once from each template's image and kept while the image stays the same.
class CTemplateFingerprints {
public:
  // The fingerprints of the page templates (made on the pool's workers where missing); null for a template that
  // has no image or no words to anchor it, so that no page can match it.
  std::vector<const CPageFingerprint*> Get(const std::vector<Qel::CPtr<FormsController::IPageTemplate>>& templates,
                                           CRecognitionPool& pool, const CAnalysisOptions& options);

private:
  struct CEntry {
    QByteArray imageHash;
    std::unique_ptr<CPageFingerprint> fingerprint;  // null: the template cannot be matched
  };
  std::map<int64_t, CEntry> m_entries;  // by page template id
};

// The batch items (a batch, documents, pages; all of one project) as the pages they hold, in batch order, each
// once.
std::vector<Qel::CPtr<FormsController::IPage>> PagesOfItems(
    const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items);

// Matches every page of the items to the page templates of its document's definition, or of every enabled
// definition of the project when the document has none (it then takes the definition of its first matched page).
// Stores each page's section and page template (0 and 0: unmatched). Cancel is asked between pages; documents
// whose pages were all analysed are marked analysed. Answers how many pages matched.
int AnalyzeItems(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items, CRecognitionPool& pool,
                 CTemplateFingerprints& fingerprints, FormsController::IBatchProcessCallback* progress,
                 const CProcessingOptions& options = {});

// Reads the text, barcode and check-mark blocks of every page of the items that has a page template and stores the
// field values with per-character confidence. Documents whose pages were all read are marked recognised. Answers
// how many pages were read.
int RecognizeItems(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items, CRecognitionPool& pool,
                   CTemplateFingerprints& fingerprints, FormsController::IBatchProcessCallback* progress,
                   const CProcessingOptions& options = {});

// The documents of the items (a page stands for its document) put back as before recognition, or before analysis.
void ClearRecognitionResults(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items);
void ClearAnalysisResults(const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items);

}  // namespace Recognition
