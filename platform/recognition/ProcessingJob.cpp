// One run of analysis or recognition over batch items (ProcessingJob.h).

#include "ProcessingJob.h"
#include "EngineFieldLanguages.h"

#include "BlockRereading.h"
#include "EngineResults.h"
#include "EngineServiceFields.h"
#include "ImageImport.h"
#include "QelError.h"

#include <QBuffer>
#include <QImageReader>
#include <algorithm>
#include <cmath>
#include <QSet>
#include <functional>

namespace Recognition {

using namespace FormsController;

namespace {

// The words of a language's user dictionaries, a group's members' included, each once.
void CollectUserWords(const CFieldLanguage& language, QStringList& words, QSet<QString>& seen) {
  for (const QString& w : language.words)
    if (!seen.contains(w)) {
      seen.insert(w);
      words << w;
    }
  for (const CFieldLanguage& member : language.members) CollectUserWords(member, words, seen);
}

QStringList UserWordsOf(const CFieldLanguage& language) {
  QStringList words;
  QSet<QString> seen;
  CollectUserWords(language, words, seen);
  return words;
}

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

// Documents every page of which is in `done` (only those with a definition, when asked). Documents deleted
// meanwhile are left out.
std::vector<Qel::CPtr<IDocument>> CompleteDocuments(const std::vector<Qel::CPtr<IDocument>>& documents,
                                                    const std::set<int64_t>& done, bool definedOnly) {
  std::vector<Qel::CPtr<IDocument>> complete;
  for (const auto& document : documents) {
    if (document->IsDeleted() || (definedOnly && !document->GetTemplate())) continue;
    Qel::CPtr<IDocumentPages> pages = document->GetPages();
    bool all = pages->GetCount() > 0;
    for (int i = 0; all && i < pages->GetCount(); ++i) all = done.count(pages->GetAt(i)->GetId()) > 0;
    if (all) complete.push_back(document);
  }
  return complete;
}

// The documents not marked so already (with a page's results).
std::vector<Qel::CPtr<IDocument>> Unmarked(const std::vector<Qel::CPtr<IDocument>>& documents,
                                           const std::set<int64_t>& marked) {
  std::vector<Qel::CPtr<IDocument>> left;
  for (const Qel::CPtr<IDocument>& document : documents)
    if (!marked.count(document->GetId())) left.push_back(document);
  return left;
}

}  // namespace

QImage CPageImageSource::Decode() const {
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

CProcessingJob::CProcessingJob(EKind kind, const std::vector<Qel::CPtr<IBatchItem>>& items,
                               CTemplateFingerprints& fingerprints, const CProcessingOptions& options,
                               bool analyzeFirst, bool assemble, const std::set<int64_t>* onlyTemplates)
    : m_kind(kind), m_reading(kind == EKind::Recognition), m_assemble(assemble), m_options(options) {
  if (!items.empty()) m_target = items.front()->GetBatch();
  m_documents = DocumentsOfItems(items);
  const std::vector<Qel::CPtr<IPage>> pages = PagesOfItems(items);
  if (pages.empty()) return;
  Qel::CPtr<IDocumentTemplatesDB> definitions = pages.front()->GetBatch()->GetProject()->GetDocumentDefinitions();
  m_confidenceThreshold = pages.front()->GetBatch()->GetProject()->GetProjectProperties()->GetConfidenceThreshold();

  std::map<int64_t, std::vector<int>> templatesOfDefinition;  // indexes into m_templates
  std::map<int64_t, int> templateIndex;                       // by page template id
  for (int d = 0; d < definitions->GetCount(); ++d) {
    Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(d);
    for (const auto& t : PageTemplatesOf(definition.Get())) {
      templatesOfDefinition[definition->GetId()].push_back(int(m_templates.size()));
      templateIndex[t->GetId()] = int(m_templates.size());
      m_templates.push_back(t);
    }
  }
  m_prints = fingerprints.Prepare(m_templates, options.analysis);

  for (const auto& page : pages) {
    Qel::CPtr<IDocumentTemplate> own = page->GetDocument()->GetTemplate();
    const auto known = templateIndex.find(page->GetPageTemplate());
    // Recognition places a matched page on its own template again; analysis matches every page afresh.
    if (kind == EKind::Recognition && own && page->GetPageTemplate() && known != templateIndex.end() &&
        m_templates[size_t(known->second)]->GetSection()->GetDefinition()->GetId() == own->GetId()) {
      m_pages.push_back({page, SourceOf(page.Get()), {}, known->second, LoadPageRegistration(page.Get())});
      m_knownPages.insert(page->GetId());
      continue;
    }
    if (kind == EKind::Recognition && !analyzeFirst) {
      // A page of no page template has no fields to read.
      m_nothingToRead.insert(page->GetId());
      continue;
    }
    CPageWork work{page, SourceOf(page.Get()), {}, -1, {}};
    for (int d = 0; d < definitions->GetCount(); ++d) {
      Qel::CPtr<IDocumentTemplate> definition = definitions->GetAt(d);
      if (own ? definition.Get() != own.Get() : definition->IsDisabled()) continue;
      for (int t : templatesOfDefinition[definition->GetId()])
        if (!onlyTemplates || onlyTemplates->count(m_templates[size_t(t)]->GetId())) work.candidates.push_back(t);
    }
    m_pages.push_back(std::move(work));
  }

  if (!m_reading) return;
  // The readable blocks of every template, with the fields they belong to.
  for (const auto& pageTemplate : m_templates) {
    // A field is read in its own languages, else in its definition's, else in the word pass's.
    Qel::CArray<uint16_t> definitionLanguages = pageTemplate->GetSection()->GetDefinition()->GetRecognitionLanguages();
    if (definitionLanguages.empty())
      definitionLanguages.assign(options.analysis.languages.begin(), options.analysis.languages.end());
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
        request.confidenceThreshold = m_confidenceThreshold;
        const Qel::CArray<uint16_t> own = field->GetRecognitionLanguages();
        const Qel::CArray<uint16_t>& languages = own.empty() ? definitionLanguages : own;
        request.languages.assign(languages.begin(), languages.end());
        // A field given a recognition language of its own reads in that language's ids.
        if (const std::optional<CFieldLanguage> language = GetFieldLanguage(field.Get())) {
          std::vector<uint16_t> ids = language->LanguageIds();
          std::erase(ids, uint16_t(0));
          if (!ids.empty()) request.languages = ids;
          request.userWords = UserWordsOf(*language);
        }
        if (block->GetBlockType() == TBT_Checkmark && field->GetNodeType() == TNT_Checkmark)
          request.kind = EBlockKind::Checkmark;
        else if (block->GetBlockType() == TBT_Text && field->GetNodeType() == TNT_Barcode)
          request.kind = EBlockKind::Barcode;
        else if (block->GetBlockType() == TBT_Text)
          request.kind = EBlockKind::Text;  // its layout follows from its height once the resolution is known
        else
          continue;
        request.content = ReadingContentOf(field.Get());
        request.letterCase = LetterCaseOf(field.Get());
        if (request.kind == EBlockKind::Barcode) SetBarcodeRequest(field.Get(), request);
        blocks.push_back({field->GetId(), request, CFieldTypeOf(field.Get())});
      }
    };
    collect(pageTemplate->GetBlocks().Get());
    m_blocks.push_back(std::move(blocks));
  }
}

void CProcessingJob::MakeFingerprints(CRecognitionPool& pool) {
  CTemplateFingerprints::Make(m_prints, pool, m_options.analysis);
}

void CProcessingJob::KeepFingerprints(CTemplateFingerprints& fingerprints) { fingerprints.Keep(m_templates, m_prints); }

CPageOutcome CProcessingJob::Work(int index, CTextRecognizer& recognizer) const {
  const CPageWork& work = m_pages[size_t(index)];
  CPageOutcome outcome;
  outcome.analysed = work.knownTemplate < 0;
  std::vector<int> tried;
  if (work.knownTemplate >= 0)
    tried.push_back(work.knownTemplate);
  else
    tried = work.candidates;
  std::erase_if(tried, [&](int t) { return !m_prints.prints[size_t(t)]; });
  if (tried.empty()) {
    outcome.notInPlace = !outcome.analysed;
    return outcome;
  }
  std::vector<const CPageFingerprint*> prints;
  for (int t : tried) prints.push_back(m_prints.prints[size_t(t)].get());
  const QImage image = work.source.Decode();
  // A page placed by analysis is read where analysis found it; only a page without a usable registration (an older
  // analysis, a template made again since) is placed by its words once more.
  CPageMatch match;
  if (work.knownTemplate >= 0) match = CPageMatch::DeserializeRegistration(work.registration, *prints.front());
  if (!match.IsMatched()) match = AnalyzePage(image, prints, recognizer, m_options.analysis);
  if (!match.IsMatched()) {
    outcome.notInPlace = !outcome.analysed;
    return outcome;
  }
  outcome.templateIndex = tried[size_t(match.templateIndex)];
  outcome.placed = true;
  outcome.templateToPage = match.templateToPage;
  const CPageFingerprint& print = *m_prints.prints[size_t(outcome.templateIndex)];
  if (outcome.analysed) outcome.registration = match.SerializeRegistration(print);
  if (!m_reading) return outcome;
  std::vector<CBlockRequest> requests;
  for (const CBlockField& block : m_blocks[size_t(outcome.templateIndex)]) {
    CBlockRequest request = block.request;
    if (request.kind == EBlockKind::Text)
      request.layout =
          request.rect.height() >= kMultiLineBlockMm / 25.4 * print.dpiY ? ETextLayout::Block : ETextLayout::SingleLine;
    requests.push_back(request);
  }
  outcome.blocks = RecognizeBlocks(image, match.templateToPage, requests, recognizer);
  outcome.read = true;
  return outcome;
}

void CProcessingJob::Store(int index, const CPageOutcome& outcome,
                           const std::function<bool(IPage*, const Qel::CError&)>& report,
                           IBatchProcessCallback* progress) {
  const CPageWork& work = m_pages[size_t(index)];
  IPage* page = work.page.Get();
  // A page deleted or moved away while a background run read it is left alone.
  if (page->IsDeleted()) return;
  if (outcome.notInPlace) {
    const Qel::CError error("ERR_RCG_PAGE_NOT_IN_PLACE", {page->GetName()});
    if (!report(page, error)) throw error;
    return;
  }
  Qel::CPtr<IPageTemplate> pageTemplate =
      outcome.templateIndex >= 0 ? m_templates[size_t(outcome.templateIndex)] : nullptr;
  Qel::CPtr<ISectionTemplate> section =
      pageTemplate && !pageTemplate->IsDeleted() ? pageTemplate->GetSection() : nullptr;
  Qel::CPtr<IDocumentTemplate> definition = section ? section->GetDefinition() : nullptr;
  Qel::CPtr<IDocument> document = page->GetDocument();
  const Qel::CPtr<IDocumentTemplate> bound = document->GetTemplate();
  // The page's results go in one transaction: the definition analysis binds its document to, where it lies on its
  // template (so that its blocks are shown and read again where they were read), its analysis and its values.
  CPageResults results;
  if (definition && outcome.analysed && !bound) results.definitionByAnalysis = definition;
  // A page of another definition than its document's (taken from an earlier page meanwhile) does not belong.
  const bool belongs = definition && (results.definitionByAnalysis || (bound && bound->GetId() == definition->GetId()));
  if (belongs && outcome.placed) results.templateToPage = outcome.templateToPage;
  if (outcome.analysed) {
    results.analysed = true;
    results.sectionId = belongs ? section->GetId() : 0;
    results.pageTemplateId = belongs ? pageTemplate->GetId() : 0;
    if (belongs) results.registration = outcome.registration;
  }
  const bool read = outcome.read && belongs;
  if (read) {
    results.read = true;
    results.uncertainBelow = m_confidenceThreshold;
    const std::vector<CBlockField>& blocks = m_blocks[size_t(outcome.templateIndex)];
    for (size_t b = 0; b < outcome.blocks.size() && b < blocks.size(); ++b) {
      results.fields.push_back(FieldReadingOf(blocks[b].fieldId, outcome.blocks[b]));
      blocks[b].type.Apply(results.fields.back(), outcome.blocks[b], m_confidenceThreshold);
    }
  }
  // The last page of its document the run handles takes the document's marks with it, as Finish would give them
  // (which then leaves the document be): the document's state changes in the page's transaction.
  const bool nothingToRead = outcome.analysed && !belongs;
  if (results.analysed || read || nothingToRead) {
    const auto all = [&](const std::set<int64_t>& a, const std::set<int64_t>& b) {
      const Qel::CPtr<IDocumentPages> pages = document->GetPages();
      bool every = pages->GetCount() > 0;
      for (int i = 0; every && i < pages->GetCount(); ++i) {
        const int64_t id = pages->GetAt(i)->GetId();
        every = id == page->GetId() || a.count(id) > 0 || b.count(id) > 0;
      }
      return every;
    };
    const bool analysedBefore = !m_analysedPages.empty();
    results.documentAnalyzed = (m_kind == EKind::Analysis || results.analysed || analysedBefore) &&
                               (results.analysed || m_knownPages.count(page->GetId()) > 0) &&
                               all(m_analysedPages, m_knownPages);
    results.documentRecognized = m_kind == EKind::Recognition && (read || nothingToRead) &&
                                 (bound || results.definitionByAnalysis) && all(m_readPages, m_nothingToRead);
  }
  if (results.definitionByAnalysis || results.templateToPage || results.analysed || results.read ||
      results.documentAnalyzed || results.documentRecognized)
    StorePageResults(page, results);
  if (results.documentAnalyzed) m_markedAnalyzed.insert(document->GetId());
  if (results.documentRecognized) m_markedRecognized.insert(document->GetId());
  if (read) {
    m_readPages.insert(page->GetId());
    ++m_readCount;
  } else if (outcome.analysed && !belongs) {
    // An unmatched page has nothing to read.
    m_nothingToRead.insert(page->GetId());
  }
  if (outcome.analysed) {
    m_analysedPages.insert(page->GetId());
    if (belongs) ++m_matched;
  }
  ++m_stored;
  if (progress) progress->OnItemFinished(page);
}

void CProcessingJob::Finish() {
  if (m_kind == EKind::Analysis) {
    const std::vector<Qel::CPtr<IDocument>> analysed = CompleteDocuments(m_documents, m_analysedPages, false);
    MarkDocumentsAnalyzed(Unmarked(analysed, m_markedAnalyzed));
    if (m_assemble) AssembleAnalyzedDocuments(CompleteDocuments(analysed, m_analysedPages, true));
    return;
  }
  std::vector<Qel::CPtr<IDocument>> matched;
  if (!m_analysedPages.empty()) {
    // Pages matched before this run count as analysed.
    std::set<int64_t> analysed = m_analysedPages;
    for (const CPageWork& work : m_pages)
      if (work.knownTemplate >= 0) analysed.insert(work.page->GetId());
    const std::vector<Qel::CPtr<IDocument>> complete = CompleteDocuments(m_documents, analysed, false);
    MarkDocumentsAnalyzed(Unmarked(complete, m_markedAnalyzed));
    matched = CompleteDocuments(complete, analysed, true);
  }
  std::set<int64_t> done = m_readPages;
  done.insert(m_nothingToRead.begin(), m_nothingToRead.end());
  const std::vector<Qel::CPtr<IDocument>> recognized = CompleteDocuments(m_documents, done, true);
  MarkDocumentsRecognized(Unmarked(recognized, m_markedRecognized));
  for (const Qel::CPtr<IDocument>& document : recognized) FillServiceFields(document.Get());
  // A document this run matched to its definition and that was never assembled is assembled as it stands, as
  // analysis with assembly does: otherwise nothing it goes through afterwards (verification, export) could ever
  // count it as a whole document of its definition. After the marks, so that undoing the assembly keeps them.
  std::vector<Qel::CPtr<IDocument>> unassembled;
  for (const Qel::CPtr<IDocument>& document : matched)
    if (!document->IsDeleted() && !document->IsAssembled()) unassembled.push_back(document);
  if (!unassembled.empty()) AssembleAnalyzedDocuments(unassembled);
}

void CProcessingJob::Release() {
  m_target.Release();
  m_documents.clear();
  m_templates.clear();
  for (CPageWork& work : m_pages) work.page.Release();
}

}  // namespace Recognition
