#pragma once
// Keeping what analysis and recognition found. The reading of pages lives above the engine (platform/recognition);
// the engine stores its results and keeps documents' marks and counts in step with them.

#include "EngineObjects.h"

#include <QString>
#include <QTransform>
#include <memory>
#include <vector>

namespace FormsController {

struct CFieldReading {
  int64_t fieldId = 0;
  QString text;
  int valueType = FVT_Text;
  bool valid = true;
  std::vector<int> confidence;  // 0 to 100, one per character of the text
};

// The values read from one page, in one transaction (a field read empty keeps no value: GetFieldValue answers
// null); the document's character counts follow (uncertain: under
// `uncertainBelow`). The page and its document tell their sinks.
void StorePageReading(IPage* page, const std::vector<CFieldReading>& fields, int uncertainBelow);
// The section and page template a page matched (0, 0: none), in one transaction.
void StorePageAnalysis(IPage* page, int64_t sectionId, int64_t pageTemplateId);
// Marks documents every page of which was read, or analysed; one transaction.
void MarkDocumentsRecognized(const std::vector<Qel::CPtr<IDocument>>& documents);
void MarkDocumentsAnalyzed(const std::vector<Qel::CPtr<IDocument>>& documents);
// Puts documents back as they were before recognition, or before analysis; one transaction each. A document locked
// by someone else refuses it before anything changes.
void ClearRecognitionResults(const std::vector<Qel::CPtr<IDocument>>& documents);
void ClearAnalysisResults(const std::vector<Qel::CPtr<IDocument>>& documents);

// Where the page lies against its page template (template pixels to page pixels), found when the page was placed
// on it; the page's blocks follow. One transaction; the page's block collection is reset.
void StorePageRegistration(IPage* page, const QTransform& templateToPage);

// Reading chosen blocks of a page again (IBatch::RereadBlocks). The engine does not read images itself: the
// recognition layer registers its reader with the process.
class IBlockReader {
public:
  virtual ~IBlockReader() = default;
  // Reads the fields of the blocks (all of this page, each with a region) and stores them (StorePageReading).
  virtual void ReadBlocks(IPage* page, const std::vector<Qel::CPtr<IBlock>>& blocks) = 0;
};
// Replaces the process's reader (null: none; re-reading is then refused). UI thread only.
void SetBlockReader(std::shared_ptr<IBlockReader> reader);

}  // namespace FormsController
