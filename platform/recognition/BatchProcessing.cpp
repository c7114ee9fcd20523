// Analysis and recognition of batch items on a recognition pool (BatchProcessing.h).

#include "BatchProcessing.h"

#include "BlockRereading.h"

#include "EngineResults.h"
#include "ImageImport.h"
#include "PageRecognition.h"
#include "QelError.h"

#include <QBuffer>
#include <algorithm>
#include <cmath>
#include <functional>
#include <QCryptographicHash>
#include <QImageReader>
#include <exception>
#include <mutex>
#include <optional>
#include <set>

namespace Recognition {

using namespace FormsController;

namespace {

// A text block this tall or taller (in millimetres) holds several lines.
constexpr double kMultiLineBlockMm = 16.0;

std::vector<Qel::CPtr<IDocument>> DocumentsOfItems(const std::vector<Qel::CPtr<IBatchItem>>& items) {
  std::vector<Qel::CPtr<IDocument>> documents;
  std::set<int64_t> seen;
  auto add = [&](const Qel::CPtr<IDocument>& document) {
    if (document && seen.insert(document->GetId()).second) documents.push_back(document);
  };
  for (const auto& item : items) {
    if (auto batch = Qel::CPtr<IBatch>(dynamic_cast<IBatch*>(item.Get()))) {
      Qel::CPtr<IBatchDocuments> list = batch->GetDocuments();
      for (int i = 0; i < list->GetCount(); ++i) add(list->GetAt(i));
    } else if (auto* document = dynamic_cast<IDocument*>(item.Get())) {
      add(Qel::CPtr<IDocument>(document));
    } else if (auto* page = dynamic_cast<IPage*>(item.Get())) {
      add(page->GetDocument());
    } else {
      Qel::GenerateInternalError();
    }
  }
  return documents;
}

// The page's image as stored, copied out on the calling thread so that a worker can decode it.
struct CPageImageSource {
  QByteArray bytes;
  QByteArray format;
  int frame = 0;
  QString name;

  QImage Decode() const {
    ApplyImageAllocationLimit();
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    if (frame > 0 && !reader.jumpToImage(frame))
      throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {name, reader.errorString()});
    QImage image = reader.read();
    if (image.isNull()) throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {name, reader.errorString()});
    return image;
  }
};

CPageImageSource SourceOf(IPage* page) {
  return {page->GetImageData(), page->GetImageFormat().Q().toLatin1(), page->GetImageFrame(), page->GetName().Q()};
}

std::vector<Qel::CPtr<IPageTemplate>> PageTemplatesOf(IDocumentTemplate* definition) {
  std::vector<Qel::CPtr<IPageTemplate>> templates;
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  for (int s = 0; s < sections->GetCount(); ++s) {
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(s).Get());
    if (!section) continue;
    Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
    for (int p = 0; p < pages->GetCount(); ++p) templates.push_back(pages->GetAt(p));
  }
  return templates;
}

Qel::CPtr<IPageTemplate> FindPageTemplate(IDocumentTemplate* definition, int64_t id) {
  for (const auto& t : PageTemplatesOf(definition))
    if (t->GetId() == id) return t;
  return nullptr;
}

// Runs the pages on the pool; `store` is called on the calling thread for each page once its work is done, in the
// order the pages finish. Stores what finished even when the run ends in an error.
template <class Result>
CRunOutcome RunPages(CRecognitionPool& pool, IBatchProcessCallback* progress, Qel::IObject* target, int pageCount,
                     const std::function<Result(int page, CTextRecognizer& recognizer)>& work,
                     const std::function<void(int page, Result& result)>& store) {
  std::mutex mutex;
  std::vector<std::pair<int, Result>> finished;
  // A failure to store stops the run: nothing may leave the pool's observer while its workers still run.
  std::exception_ptr storeFailure;
  auto drain = [&] {
    std::vector<std::pair<int, Result>> batch;
    {
      std::lock_guard lock(mutex);
      batch.swap(finished);
    }
    for (auto& [page, result] : batch) {
      if (storeFailure) return;
      try {
        store(page, result);
      } catch (...) {
        storeFailure = std::current_exception();
      }
    }
  };
  CRunObserver observer;
  observer.progress = [&](int done, int total) {
    drain();
    if (progress) progress->SetItemProgress(target, total ? done * 100 / total : 100);
  };
  observer.cancelRequested = [&] { return storeFailure || (progress && progress->IsAborted(target)); };
  if (progress) progress->OnRunStarted(target);
  CRunOutcome outcome;
  try {
    outcome = pool.Run(
        pageCount,
        [&](int page, CTextRecognizer& recognizer) {
          Result result = work(page, recognizer);
          std::lock_guard lock(mutex);
          finished.emplace_back(page, std::move(result));
        },
        observer);
  } catch (...) {
    drain();
    if (progress) progress->OnRunFinished(target);
    throw;
  }
  drain();
  if (progress) progress->OnRunFinished(target);
  if (storeFailure) std::rethrow_exception(storeFailure);
  return outcome;
}

// Documents every page of which was handled in the run (only those with a definition, when asked).
std::vector<Qel::CPtr<IDocument>> CompleteDocuments(const std::vector<Qel::CPtr<IDocument>>& documents,
                                                    const std::set<int64_t>& donePages, bool definedOnly) {
  std::vector<Qel::CPtr<IDocument>> complete;
  for (const auto& document : documents) {
    if (definedOnly && !document->GetTemplate()) continue;
    Qel::CPtr<IDocumentPages> pages = document->GetPages();
    bool all = pages->GetCount() > 0;
    for (int i = 0; all && i < pages->GetCount(); ++i) all = donePages.count(pages->GetAt(i)->GetId()) > 0;
    if (all) complete.push_back(document);
  }
  return complete;
}

Qel::CPtr<IBatch> TargetOf(const std::vector<Qel::CPtr<IBatchItem>>& items) {
  return items.empty() ? nullptr : items.front()->GetBatch();
}

}  // namespace

std::vector<const CPageFingerprint*> CTemplateFingerprints::Get(const std::vector<Qel::CPtr<IPageTemplate>>& templates,
                                                                CRecognitionPool& pool,
                                                                const CAnalysisOptions& options) {
  struct CMissing {
    int64_t id;
    QByteArray hash;
    QImage image;
  };
  std::vector<CMissing> missing;
  for (const auto& t : templates) {
    const QByteArray data = t->GetImageData();
    const QByteArray hash = QCryptographicHash::hash(data, QCryptographicHash::Sha256);
    auto it = m_entries.find(t->GetId());
    if (it != m_entries.end() && it->second.imageHash == hash) continue;
    if (std::none_of(missing.begin(), missing.end(), [&](const CMissing& m) { return m.id == t->GetId(); }))
      missing.push_back({t->GetId(), hash, data.isEmpty() ? QImage() : t->GetImageHolder(IHK_Primary)});
  }
  std::vector<std::unique_ptr<CPageFingerprint>> made(missing.size());
  pool.Run(int(missing.size()), [&](int i, CTextRecognizer& recognizer) {
    if (missing[i].image.isNull()) return;
    try {
      made[i] = std::make_unique<CPageFingerprint>(MakeFingerprint(missing[i].image, recognizer, options));
    } catch (const Qel::CError& error) {
      // A template without words to anchor it can match no page; the others still can.
      if (error.Key().Q() != QLatin1String("ERR_RCG_TEMPLATE_WITHOUT_WORDS")) throw;
    }
  });
  for (size_t i = 0; i < missing.size(); ++i) m_entries[missing[i].id] = CEntry{missing[i].hash, std::move(made[i])};
  std::vector<const CPageFingerprint*> result;
  for (const auto& t : templates) result.push_back(m_entries.at(t->GetId()).fingerprint.get());
  return result;
}

std::vector<Qel::CPtr<IPage>> PagesOfItems(const std::vector<Qel::CPtr<IBatchItem>>& items) {
  std::set<int64_t> chosenPages;
  std::set<int64_t> wholeDocuments;
  for (const auto& item : items) {
    if (auto* page = dynamic_cast<IPage*>(item.Get()))
      chosenPages.insert(page->GetId());
    else if (auto* document = dynamic_cast<IDocument*>(item.Get()))
      wholeDocuments.insert(document->GetId());
    else if (dynamic_cast<IBatch*>(item.Get()))
      wholeDocuments.insert(-1);
  }
  std::vector<Qel::CPtr<IPage>> pages;
  for (const auto& document : DocumentsOfItems(items)) {
    const bool whole = wholeDocuments.count(-1) || wholeDocuments.count(document->GetId());
    Qel::CPtr<IDocumentPages> list = document->GetPages();
    for (int i = 0; i < list->GetCount(); ++i) {
      Qel::CPtr<IPage> page = list->GetAt(i);
      if (whole || chosenPages.count(page->GetId())) pages.push_back(page);
    }
  }
  return pages;
}

int AnalyzeItems(const std::vector<Qel::CPtr<IBatchItem>>& items, CRecognitionPool& pool,
                 CTemplateFingerprints& fingerprints, IBatchProcessCallback* progress,
                 const CProcessingOptions& options) {
  const std::vector<Qel::CPtr<IPage>> pages = PagesOfItems(items);
  if (pages.empty()) return 0;
  Qel::CPtr<IProject> project = pages.front()->GetBatch()->GetProject();
  Qel::CPtr<IDocumentTemplatesDB> definitions = project->GetDocumentDefinitions();

  // Candidates per page: its document's definition, or every enabled one.
  std::vector<Qel::CPtr<IPageTemplate>> allTemplates;
  std::map<int64_t, std::vector<int>> templatesOfDefinition;  // indexes into allTemplates
  for (int d = 0; d < definitions->GetCount(); ++d) {
    Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(d);
    for (const auto& t : PageTemplatesOf(definition.Get())) {
      templatesOfDefinition[definition->GetId()].push_back(int(allTemplates.size()));
      allTemplates.push_back(t);
    }
  }
  const std::vector<const CPageFingerprint*> prints = fingerprints.Get(allTemplates, pool, options.analysis);

  struct CPageWork {
    Qel::CPtr<IPage> page;
    CPageImageSource source;
    std::vector<int> candidates;  // into allTemplates, with a fingerprint
  };
  std::vector<CPageWork> work;
  for (const auto& page : pages) {
    CPageWork w{page, SourceOf(page.Get()), {}};
    Qel::CPtr<IDocumentTemplate> own = page->GetDocument()->GetTemplate();
    for (int d = 0; d < definitions->GetCount(); ++d) {
      Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(d);
      if (own ? definition.Get() != own.Get() : definition->IsDisabled()) continue;
      for (int t : templatesOfDefinition[definition->GetId()])
        if (prints[t]) w.candidates.push_back(t);
    }
    work.push_back(std::move(w));
  }

  int matched = 0;
  std::set<int64_t> donePages;
  const Qel::CPtr<IBatch> target = TargetOf(items);
  RunPages<int>(
      pool, progress, target.Get(), int(work.size()),
      [&](int i, CTextRecognizer& recognizer) {
        const CPageWork& w = work[i];
        if (w.candidates.empty()) return -1;
        std::vector<const CPageFingerprint*> candidates;
        for (int t : w.candidates) candidates.push_back(prints[t]);
        const CPageMatch match = AnalyzePage(w.source.Decode(), candidates, recognizer, options.analysis);
        return match.IsMatched() ? w.candidates[match.templateIndex] : -1;
      },
      [&](int i, int& templateIndex) {
        const CPageWork& w = work[i];
        Qel::CPtr<IDocument> document = w.page->GetDocument();
        Qel::CPtr<ISectionTemplate> section = templateIndex >= 0 ? allTemplates[templateIndex]->GetSection() : nullptr;
        Qel::CPtr<IDocumentTemplate> definition = section ? section->GetDefinition() : nullptr;
        if (definition && !document->GetTemplate()) document->SetTemplate(definition.Get(), 0, 0);
        // A page of another definition than its document's (taken from an earlier page meanwhile) does not belong.
        if (definition && document->GetTemplate()->GetId() == definition->GetId()) {
          const Qel::CPtr<IPageTemplate>& pageTemplate = allTemplates[templateIndex];
          StorePageAnalysis(w.page.Get(), pageTemplate->GetSection()->GetId(), pageTemplate->GetId());
          ++matched;
        } else {
          StorePageAnalysis(w.page.Get(), 0, 0);
        }
        donePages.insert(w.page->GetId());
        if (progress) progress->OnItemFinished(w.page.Get());
      });
  MarkDocumentsAnalyzed(CompleteDocuments(DocumentsOfItems(items), donePages, false));
  return matched;
}

namespace {

struct CBlockField {
  int64_t fieldId;
  CBlockRequest request;
};

// The blocks of a page template that can be read, with the fields they belong to.
std::vector<CBlockField> ReadableBlocks(IPageTemplate* pageTemplate, const CProcessingOptions& options, double dpi) {
  std::vector<CBlockField> blocks;
  std::function<void(ITemplateBlocks*)> collect = [&](ITemplateBlocks* list) {
    for (int i = 0; i < list->GetCount(); ++i) {
      Qel::CPtr<ITemplateBlock> block = list->GetAt(i);
      Qel::CPtr<ITemplateNode> field = block->GetTemplateNode();
      if (block->GetBlockType() == TBT_Group) collect(block->GetChildBlocks().Get());
      if (!field) continue;
      QRect rect;
      for (const Qel::CRect& r : block->GetRegion()) rect |= QRect(r.left, r.top, r.right - r.left, r.bottom - r.top);
      if (rect.isEmpty()) continue;
      CBlockRequest request;
      request.rect = rect;
      request.confidenceThreshold = options.confidenceThreshold;
      request.languages = options.analysis.languages;
      if (block->GetBlockType() == TBT_Checkmark && field->GetNodeType() == TNT_Checkmark) {
        request.kind = EBlockKind::Checkmark;
      } else if (block->GetBlockType() == TBT_Text && field->GetNodeType() == TNT_Barcode) {
        request.kind = EBlockKind::Barcode;
      } else if (block->GetBlockType() == TBT_Text) {
        request.kind = EBlockKind::Text;
        request.layout = rect.height() >= kMultiLineBlockMm / 25.4 * dpi ? ETextLayout::Block : ETextLayout::SingleLine;
      } else {
        continue;
      }
      blocks.push_back({field->GetId(), request});
    }
  };
  collect(pageTemplate->GetBlocks().Get());
  return blocks;
}

}  // namespace

int RecognizeItems(const std::vector<Qel::CPtr<IBatchItem>>& items, CRecognitionPool& pool,
                   CTemplateFingerprints& fingerprints, IBatchProcessCallback* progress,
                   const CProcessingOptions& options) {
  struct CPageWork {
    Qel::CPtr<IPage> page;
    CPageImageSource source;
    int templateIndex;
    std::vector<CBlockField> blocks;
  };
  std::vector<Qel::CPtr<IPageTemplate>> templates;
  std::vector<CPageWork> work;
  std::set<int64_t> donePages;
  for (const auto& page : PagesOfItems(items)) {
    Qel::CPtr<IDocumentTemplate> definition = page->GetDocument()->GetTemplate();
    Qel::CPtr<IPageTemplate> pageTemplate =
        definition && page->GetPageTemplate() ? FindPageTemplate(definition.Get(), page->GetPageTemplate()) : nullptr;
    // A page of no page template has no fields to read.
    if (!pageTemplate) {
      donePages.insert(page->GetId());
      continue;
    }
    int index = 0;
    while (index < int(templates.size()) && templates[index]->GetId() != pageTemplate->GetId()) ++index;
    if (index == int(templates.size())) templates.push_back(pageTemplate);
    work.push_back({page, SourceOf(page.Get()), index, {}});
  }
  const std::vector<const CPageFingerprint*> prints = fingerprints.Get(templates, pool, options.analysis);
  for (CPageWork& w : work)
    if (const CPageFingerprint* print = prints[w.templateIndex])
      w.blocks = ReadableBlocks(templates[w.templateIndex].Get(), options, print->dpi);

  int read = 0;
  const Qel::CPtr<IBatch> target = TargetOf(items);
  using CPlacedResults = std::pair<QTransform, std::vector<CBlockResult>>;
  RunPages<std::optional<CPlacedResults>>(
      pool, progress, target.Get(), int(work.size()),
      [&](int i, CTextRecognizer& recognizer) -> std::optional<CPlacedResults> {
        const CPageWork& w = work[i];
        const CPageFingerprint* print = prints[w.templateIndex];
        if (!print) return std::nullopt;
        // The page is placed on its own template again: where its blocks lie is not kept from the analysis.
        const QImage image = w.source.Decode();
        const CPageMatch match = AnalyzePage(image, {print}, recognizer, options.analysis);
        if (!match.IsMatched()) return std::nullopt;
        std::vector<CBlockRequest> requests;
        for (const CBlockField& b : w.blocks) requests.push_back(b.request);
        return CPlacedResults{match.templateToPage, RecognizeBlocks(image, match.templateToPage, requests, recognizer)};
      },
      [&](int i, std::optional<CPlacedResults>& results) {
        const CPageWork& w = work[i];
        if (!results) {
          const Qel::CError error("ERR_RCG_PAGE_NOT_IN_PLACE", {w.page->GetName()});
          if (progress && !progress->ReportError(w.page.Get(), error)) throw error;
          return;
        }
        std::vector<CFieldReading> readings;
        for (size_t b = 0; b < results->second.size(); ++b)
          readings.push_back(FieldReadingOf(w.blocks[b].fieldId, results->second[b]));
        // Where the page lies is kept, so that its blocks are shown and read again where they were read.
        StorePageRegistration(w.page.Get(), results->first);
        StorePageReading(w.page.Get(), readings, options.confidenceThreshold);
        donePages.insert(w.page->GetId());
        ++read;
        if (progress) progress->OnItemFinished(w.page.Get());
      });
  MarkDocumentsRecognized(CompleteDocuments(DocumentsOfItems(items), donePages, true));
  return read;
}

void ClearRecognitionResults(const std::vector<Qel::CPtr<IBatchItem>>& items) {
  FormsController::ClearRecognitionResults(DocumentsOfItems(items));
}

void ClearAnalysisResults(const std::vector<Qel::CPtr<IBatchItem>>& items) {
  FormsController::ClearAnalysisResults(DocumentsOfItems(items));
}

}  // namespace Recognition
