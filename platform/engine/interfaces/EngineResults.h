#pragma once
// Keeping what analysis and recognition found. The reading of pages lives above the engine (platform/recognition);
// the engine stores its results and keeps documents' marks and counts in step with them.

#include "EngineObjects.h"

#include <QByteArray>
#include <QLocale>
#include <QRect>
#include <QString>
#include <QTransform>
#include <memory>
#include <optional>
#include <vector>

namespace FormsController {

struct CFieldReading {
  int64_t fieldId = 0;
  QString text;
  int valueType = FVT_Text;
  bool valid = true;
  std::vector<int> confidence;  // 0 to 100, one per character of the text
  // Per character of the text, or empty: its flags (TCharFlag) and where it was read on the page (null: nowhere).
  std::vector<uint32_t> flags;
  std::vector<QRect> rects;
  // Other readings recognition considered for characters and words: [start, end) of the text could be
  // `replacement`.
  struct CVariant {
    int start = 0;
    int end = 0;
    QString replacement;
    int confidence = 0;
  };
  std::vector<CVariant> variants;
  // Per character of the text, or empty (not stored): recognition read a character that prints like another (O/0,
  // l/1, S/5, B/8) where its word does not tell which; the field's data type decides whether it stays in doubt.
  std::vector<uint8_t> lookAlike;
};

struct CFieldDataType;
// Applies the field's data type to what recognition read: its text processing (replacements, trimming, letter case),
// then spaces removed and look-alike letters read as digits where the type has none and refuses the text with them,
// spaces around a date's separators closed up. The characters keep their confidence, flags and places. A look-alike
// the type admits either way stays in doubt (uncertain); a value the type refuses is not valid and every character
// of it uncertain. A text that changed keeps the reading as it was read as a variant of the whole value.
// `uncertainBelow` is the project's threshold.
void ApplyDataTypeToReading(CFieldReading& reading, const CFieldDataType& type, const QLocale& locale,
                            int uncertainBelow);
// The character a look-alike prints like (O/0, l/1, I/1, S/5, B/8 and back); null when it has none.
QChar LookAlikeOf(QChar c);

// The values read from one page, in one transaction (a field read empty keeps no value: GetFieldValue answers
// null; one read empty and not valid, a reading that missed, keeps its empty value and counts as one uncertain
// character); the document's character counts follow (uncertain: under `uncertainBelow`). The page and its document
// tell their sinks.
void StorePageReading(IPage* page, const std::vector<CFieldReading>& fields, int uncertainBelow);
// A page's section and page template together with the values read from it, in one transaction.
void StorePageAnalysisAndReading(IPage* page, int64_t sectionId, int64_t pageTemplateId,
                                 const std::vector<CFieldReading>& fields, int uncertainBelow,
                                 const QByteArray& registration = {});
// The section and page template a page matched (0, 0: none), in one transaction. `registration` (the recognition
// layer's bytes) tells where the page lay on that template; it is kept with the page's image and goes with the
// analysis.
void StorePageAnalysis(IPage* page, int64_t sectionId, int64_t pageTemplateId, const QByteArray& registration = {});
// Everything processing found on one page, stored in one transaction: nothing of it stays when a part cannot be
// stored.
struct CPageResults {
  // Binds the page's document, which has none, to the definition its page matched (as SetTemplateByAnalysis).
  Qel::CPtr<IDocumentTemplate> definitionByAnalysis;
  // Where the page lies against its page template (as StorePageRegistration).
  std::optional<QTransform> templateToPage;
  // The page's section and page template (as StorePageAnalysis).
  bool analysed = false;
  int64_t sectionId = 0;
  int64_t pageTemplateId = 0;
  QByteArray registration;
  // The values read from the page (as StorePageReading).
  bool read = false;
  std::vector<CFieldReading> fields;
  int uncertainBelow = 0;
  // The page is the last of its document that a run handled: the document's marks (as MarkDocumentsAnalyzed,
  // MarkDocumentsRecognized) go with the page's results.
  bool documentAnalyzed = false;
  bool documentRecognized = false;
};
void StorePageResults(IPage* page, const CPageResults& results);
// The registration stored with the page's analysis; empty when there is none or the page's image is not the one it
// was found on.
QByteArray LoadPageRegistration(IPage* page);
// Marks documents every page of which was read, or analysed; one transaction.
void MarkDocumentsRecognized(const std::vector<Qel::CPtr<IDocument>>& documents);
void MarkDocumentsAnalyzed(const std::vector<Qel::CPtr<IDocument>>& documents);
// Puts documents back as they were before recognition, or before analysis; one transaction each. A document locked
// by someone else refuses it before anything changes.
void ClearRecognitionResults(const std::vector<Qel::CPtr<IDocument>>& documents);
void ClearAnalysisResults(const std::vector<Qel::CPtr<IDocument>>& documents);
// Binds a document that had none to the definition its pages matched; clearing the analysis takes it off again (a
// definition chosen by the user stays).
void SetTemplateByAnalysis(IDocument* document, IDocumentTemplate* definition);
// Assembles the documents without regrouping them (IBatch::AssembleDocuments).
void AssembleAnalyzedDocuments(const std::vector<Qel::CPtr<IDocument>>& documents);

// What a page template's image was turned into for matching pages against it, kept in the project with the
// definition: `key` names the image and the way it was made, so that a changed image or another way of making it
// finds nothing. Empty when nothing is kept under that key.
QByteArray LoadTemplateFingerprint(IPageTemplate* pageTemplate, const QByteArray& key);
void StoreTemplateFingerprint(IPageTemplate* pageTemplate, const QByteArray& key, const QByteArray& fingerprint);

// Reading pages for the batch's analysis and recognition (IBatch::AnalyzeItems and the others). The engine does not
// read images itself: the recognition layer registers its processor with the process.
class IBatchProcessor {
public:
  virtual ~IBatchProcessor() = default;
  virtual bool AnalyzeItems(IBatch* batch, const std::vector<Qel::CPtr<IBatchItem>>& items, bool assemble,
                            IBatchProcessCallback* progress) = 0;
  virtual Qel::CPtr<IBackgroundTask> StartAnalyzeTask(IBatch* batch, const std::vector<Qel::CPtr<IBatchItem>>& items,
                                                      bool assemble, int priority) = 0;
  // The documents of the pages are already bound to the definition; `section` null: any of its sections.
  virtual bool AnalyzePagesWithTemplate(IBatch* batch, const std::vector<Qel::CPtr<IBatchItem>>& pages,
                                        IDocumentTemplate* definition, ISectionTemplate* section,
                                        IBatchProcessCallback* progress) = 0;
  virtual bool RecognizeItems(IBatch* batch, const std::vector<Qel::CPtr<IBatchItem>>& items, int mode,
                              IBatchProcessCallback* progress) = 0;
  virtual Qel::CPtr<IBackgroundTask> StartRecognitionTask(IBatch* batch,
                                                          const std::vector<Qel::CPtr<IBatchItem>>& items, int mode,
                                                          int priority) = 0;
};
// Replaces the process's processor (null: none; the batch's calls are then an internal error). UI thread only.
void SetBatchProcessor(std::shared_ptr<IBatchProcessor> processor);
// Whether the batch's processing calls have a processor behind them.
bool HasBatchProcessor();

// A background task of a project, other than import, that must end before its project closes.
class IProjectTask {
public:
  virtual ~IProjectTask() = default;
  // Stops the work, waits for its threads and reports no more. Called on the UI thread.
  virtual void StopForClose() = 0;
};

// Where the page lies against its page template (template pixels to page pixels), found when the page was placed
// on it; the page's blocks follow. One transaction; the page's block collection is reset.
void StorePageRegistration(IPage* page, const QTransform& templateToPage);
// The image of the page template the page was matched to and where it lies on the page (template pixels to page
// pixels), as the page's blocks are placed: a page not placed yet has the template stretched over it. False
// without a page template or without its image.
bool GetPageTemplateImage(IPage* page, QImage& image, QTransform& templateToPage);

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
