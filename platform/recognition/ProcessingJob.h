#pragma once
// One run of analysis or recognition over batch items, as the foreground run and the background task share it:
// made on the UI thread from the engine's objects, worked page by page on any thread (nothing of the engine is
// touched there), and stored page by page on the UI thread.

#include "BatchProcessing.h"
#include "BlockRereading.h"
#include "PageRecognition.h"

#include <QTransform>
#include <set>

namespace Recognition {

// The page's image as stored, copied out on the UI thread so that a worker can decode it.
struct CPageImageSource {
  QByteArray bytes;
  QByteArray format;
  int frame = 0;
  QString name;

  QImage Decode() const;
};

// What was found on one page.
struct CPageOutcome {
  bool analysed = false;  // the page was matched in this run; templateIndex is what it matched (-1: nothing)
  int templateIndex = -1;
  bool notInPlace = false;  // the page could not be placed on its known template again
  bool read = false;
  std::vector<CBlockResult> blocks;  // with read: one per block of the template, in its order
  bool placed = false;               // the page was placed on templateIndex's template by templateToPage
  QTransform templateToPage;
  QByteArray registration;  // analysed and matched: where the page lay on the template
};

class CProcessingJob {
public:
  enum class EKind { Analysis, Recognition };

  // UI thread. Recognition reads the pages with a page template; with `analyzeFirst` it matches the others first.
  // With `onlyTemplates`, pages are matched against those page templates (by id) only.
  CProcessingJob(EKind kind, const std::vector<Qel::CPtr<FormsController::IBatchItem>>& items,
                 CTemplateFingerprints& fingerprints, const CProcessingOptions& options, bool analyzeFirst,
                 bool assemble, const std::set<int64_t>* onlyTemplates = nullptr);

  int PageCount() const { return int(m_pages.size()); }
  // The batch the run reports against; null without items.
  FormsController::IBatch* Target() const { return m_target.Get(); }

  // Any thread, once, before the pages.
  void MakeFingerprints(CRecognitionPool& pool);
  // UI thread, after MakeFingerprints.
  void KeepFingerprints(CTemplateFingerprints& fingerprints);
  // Any thread; the page's image is decoded there.
  CPageOutcome Work(int page, CTextRecognizer& recognizer) const;
  // UI thread: stores the page in one transaction. A page that cannot be placed on its template is reported (false
  // from `report` stops the run with that error). Throws what storing throws.
  void Store(int page, const CPageOutcome& outcome,
             const std::function<bool(FormsController::IPage*, const Qel::CError&)>& report,
             FormsController::IBatchProcessCallback* progress);
  // UI thread: marks the documents that every page of which was handled, and assembles them when asked.
  void Finish();
  // UI thread: lets the engine's objects go.
  void Release();

  int StoredCount() const { return m_stored; }
  int MatchedCount() const { return m_matched; }
  int ReadCount() const { return m_readCount; }

private:
  struct CBlockField {
    int64_t fieldId;
    CBlockRequest request;
    CFieldTypeOf type;
  };
  struct CPageWork {
    Qel::CPtr<FormsController::IPage> page;  // UI thread only
    CPageImageSource source;
    std::vector<int> candidates;  // templates to match the page against (into m_templates)
    int knownTemplate = -1;       // the template the page matched before: it is only placed on it again
    QByteArray registration;      // with knownTemplate: where analysis found the page on it (empty: unknown)
  };

  EKind m_kind;
  bool m_reading;
  bool m_assemble;
  CProcessingOptions m_options;
  Qel::CPtr<FormsController::IBatch> m_target;
  std::vector<Qel::CPtr<FormsController::IDocument>> m_documents;
  std::vector<Qel::CPtr<FormsController::IPageTemplate>> m_templates;
  std::vector<std::vector<CBlockField>> m_blocks;  // per template
  CTemplateFingerprints::CPending m_prints;
  std::vector<CPageWork> m_pages;
  // Pages handled in this run, by id: analysed (matched or not), read, and those with nothing to read.
  std::set<int64_t> m_analysedPages, m_readPages, m_nothingToRead;
  // Pages matched before the run, placed on their template again; documents marked with the results of their last
  // page.
  std::set<int64_t> m_knownPages, m_markedAnalyzed, m_markedRecognized;
  int m_confidenceThreshold = FormsController::IProjectProperties::DefaultConfidenceThreshold;
  int m_stored = 0, m_matched = 0, m_readCount = 0;
};

}  // namespace Recognition
