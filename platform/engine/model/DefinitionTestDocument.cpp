/*
 * Builds a document from a definition's own page template images, so that the definition can be
 * tried on pages it should match. Prepare checks the definition, collects pages and images, then
 * has a fresh batch import, match, assemble and recognize them and check the rules, reporting
 * through its two lists. Document answers the held document or puts an empty one in its place.
 * Batch, lock and document are members that MakeEmpty sets and Drop clears, and both entry points
 * swap the context's undo stack while they work.
 */
#include "DefinitionTestDocument.h"

#include "EngineDefinitionCheck.h"
#include "EngineModel.h"
#include "EngineResults.h"
#include "UndoStack.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QDir>
#include <QTemporaryDir>

namespace FormsController {

namespace {

// Index i in the list of these stands for the same page in the list of images, of written files
// and of added pages, so the order must not change on the way.
struct CTestDocPage {
  Qel::CPtr<ISectionTemplate> section;
  Qel::CPtr<IPageTemplate> page;
  int number = 0;  // within its section, from 1
};

// Making the test document is nobody's step to undo: the project's undo stack stays as it was, and the test
// batch's own stack starts empty, so that undo there takes back only what the user did to the document.
class CTestDocUndoAside {
public:
  // The batch is taken by reference because MakeEmpty replaces it while this object lives: the
  // destructor must see the new batch, not the one held at the start.
  CTestDocUndoAside(CProjectContext* context, const Qel::CPtr<IBatch>& batch)
      : m_context(context), m_project(context->m_undo), m_batch(batch) {
    m_context->m_undo = Qel::MakeObject<CUndoStack>();
  }
  ~CTestDocUndoAside() {
    m_context->m_undo = m_project;
    // The comparison with the project's stack matters: if the batch had no stack of its own and
    // the project's were answered, clearing it would lose the user's steps.
    if (m_batch && !m_batch->IsDeleted())
      if (CUndoStack* own = m_context->UndoStackOf(m_batch->GetId()); own && own != m_project.Get()) own->Clear();
  }
  CTestDocUndoAside(const CTestDocUndoAside&) = delete;
  CTestDocUndoAside& operator=(const CTestDocUndoAside&) = delete;

private:
  CProjectContext* m_context;
  Qel::CPtr<CUndoStack> m_project;
  const Qel::CPtr<IBatch>& m_batch;
};

Qel::CUnicodeString TestDocPageText(const char* key, const CTestDocPage& page) {
  return Qel::CMessage(key, page.section->GetName(), Qel::CUnicodeString(QString::number(page.number)));
}

}  // namespace

CDefinitionTestDocument::CDefinitionTestDocument(CProjectContext* context) : m_context(context) {}

CDefinitionTestDocument::~CDefinitionTestDocument() { Drop(); }

void CDefinitionTestDocument::Drop() {
  m_document = nullptr;
  m_prepared = false;
  // The members are emptied before anything that can throw, so a failed deletion still leaves this
  // object holding nothing.
  const Qel::CPtr<IBatch> batch = std::exchange(m_batch, nullptr);
  CWorkspace* workspace = m_context->IsOpen() ? m_context->m_workspace : nullptr;
  try {
    // The batch is deleted while m_hold still locks it; releasing the lock first would let another
    // station's DeleteUnheld reach the same batch.
    if (batch && !batch->IsDeleted() && workspace && workspace->DefinitionTestBatches())
      workspace->DefinitionTestBatches()->DeleteBatch(batch.Get());
  } catch (const Qel::CException&) {
    // The batch stays unheld; the next preparation on any station removes it.
  }
  try {
    m_hold.reset();
  } catch (const Qel::CException&) {}
}

void CDefinitionTestDocument::MakeEmpty(IDocumentTemplate* definition) {
  Drop();
  CWorkspace* workspace = m_context->IsOpen() ? m_context->m_workspace : nullptr;
  if (!workspace || !workspace->DefinitionTestBatches()) throw Qel::CError("ERR_EN_PROJECT_NOT_OPEN");
  CProjectBatches* batches = workspace->DefinitionTestBatches();
  // What an ended program left behind goes first; batches another station holds stay.
  batches->DeleteUnheld();
  const Qel::CPtr<IBatch> batch = batches->AddNew(definition->GetIdentity());
  try {
    m_hold = std::make_unique<CSyncPotentialWriter>(batch.Get(), 1);
    m_batch = batch;
    m_document = batch->GetDocuments()->AddNew(definition->GetName());
  } catch (...) {
    // On failure alone: the half-made test batch goes.
    m_batch = batch;
    // Drop deletes what m_batch names. It is assigned again just before because a lock that could
    // not be taken leaves it null.
    Drop();
    throw;
  }
}

Qel::CPtr<IDocument> CDefinitionTestDocument::Document(IDocumentTemplate* definition, uint64_t generation) {
  if (!definition) Qel::GenerateInternalError();
  const bool current = m_document && !m_document->IsDeleted() && m_batch && !m_batch->IsDeleted();
  // The generation counts only for a prepared document. One prepared at generation 7 is replaced
  // by an empty one at 8; that empty one is then kept at 9 too, since m_prepared is false.
  if (!current || (m_prepared && m_generation != generation)) {
    CTestDocUndoAside aside(m_context.Get(), m_batch);
    MakeEmpty(definition);
  }
  return m_document;
}

void CDefinitionTestDocument::Prepare(IDocumentTemplate* definition, const std::function<uint64_t()>& generation,
                                      Qel::CArray<Qel::CUnicodeString>& errors,
                                      Qel::CArray<Qel::CUnicodeString>& warnings) {
  if (!definition) Qel::GenerateInternalError();
  CTestDocUndoAside aside(m_context.Get(), m_batch);
  // Each preparation starts from nothing: pages and values of an earlier one never mix in.
  Drop();
  // Errors found here do not end the run at once: missing images and missing recognition are added
  // first, so the caller gets them together before any batch is made.
  const CDefinitionCheckResult check = CheckDocumentTemplate(definition);
  for (const auto& e : check.errors) errors.Add(e);
  for (const auto& w : check.warnings) warnings.Add(w);

  std::vector<CTestDocPage> pages;
  const Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  for (int s = 0; s < nodes->GetCount(); ++s) {
    Qel::CPtr<ISectionTemplate> section(dynamic_cast<ISectionTemplate*>(nodes->GetAt(s).Get()));
    if (!section) continue;
    const Qel::CPtr<IPageTemplates> templates = section->GetPageTemplates();
    for (int p = 0; p < templates->GetCount(); ++p) pages.push_back({section, templates->GetAt(p), p + 1});
  }
  std::vector<QImage> images;
  for (const CTestDocPage& page : pages) {
    QImage image = page.page->GetImageHolder(IHK_Primary);
    if (image.isNull()) errors.Add(TestDocPageText("ERR_EN_TEST_DOCUMENT_PAGE_WITHOUT_IMAGE", page));
    images.push_back(std::move(image));
  }
  if (!HasBatchProcessor()) errors.Add(Qel::GetMessageText("ERR_EN_TEST_DOCUMENT_NO_RECOGNITION"));
  if (pages.empty() && errors.empty()) errors.Add(Qel::GetMessageText("ERR_EN_DEFINITION_WITHOUT_SECTIONS"));
  if (!errors.empty()) return;

  // This call stands outside the try, so its failure is thrown to the caller, while failures of
  // the later steps end up in errors.
  MakeEmpty(definition);
  try {
    // The pages come in as image files would; the images were decoded from the definition's own store.
    QTemporaryDir folder;
    if (!folder.isValid())
      throw Qel::CError("ERR_EN_TEST_DOCUMENT_NOT_READ", {Qel::CUnicodeString(folder.errorString())});
    Qel::CArray<Qel::CUnicodeString> files;
    for (size_t i = 0; i < images.size(); ++i) {
      // Image 0 becomes page1.png. The folder and its files go when the QTemporaryDir leaves the
      // block, after the batch has taken them in.
      const QString path = QDir(folder.path()).filePath(QStringLiteral("page%1.png").arg(i + 1));
      if (!images[i].save(path, "PNG")) throw Qel::CError("ERR_EN_TEST_DOCUMENT_NOT_READ", {Qel::CUnicodeString(path)});
      files.Add(Qel::CUnicodeString(path));
    }
    Qel::CArray<Qel::CPtr<IPage>> added;
    m_batch->AddImageFiles(files, &added, nullptr, m_document.Get(), 0);
    // Pages are compared with their templates by index below, which needs one added page for each
    // template.
    if (added.size() != pages.size()) {
      errors.Add(Qel::GetMessageText("ERR_EN_TEST_DOCUMENT_NOT_MATCHED"));
      return;
    }
    if (!m_batch->AnalyzePagesWithTemplate(added, definition, 0, nullptr)) {
      errors.Add(Qel::GetMessageText("ERR_EN_TEST_DOCUMENT_NOT_MATCHED"));
      return;
    }
    for (size_t i = 0; i < pages.size(); ++i) {
      // 0 means that no template matched, an error. The id of a different template is a warning
      // only: the page was matched, but two templates are confused.
      const int64_t matched = added[i]->GetPageTemplate();
      if (matched == 0)
        errors.Add(TestDocPageText("ERR_EN_TEST_DOCUMENT_PAGE_NOT_MATCHED", pages[i]));
      else if (matched != pages[i].page->GetId())
        warnings.Add(TestDocPageText("MSG_EN_TEST_DOCUMENT_PAGE_CONFUSED", pages[i]));
    }
    if (!errors.empty()) return;
    m_batch->AssembleDocuments({m_document}, nullptr, false, 0);
    if (!m_batch->RecognizeItems({Qel::CPtr<IBatchItem>(m_document.Get())}, 0, nullptr, 0) ||
        !m_document->IsRecognized()) {
      errors.Add(Qel::GetMessageText("ERR_EN_TEST_DOCUMENT_NOT_READ_AT_ALL"));
      return;
    }
    m_document->CheckRules();
  } catch (const Qel::CException& e) {
    errors.Add(e.GetMessageText());
    return;
  }
  // Reached only when each step succeeded. An earlier return leaves m_prepared false, as Drop set
  // it.
  m_prepared = true;
  m_generation = generation();
}

}  // namespace FormsController
