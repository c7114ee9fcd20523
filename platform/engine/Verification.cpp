// Verification sessions over documents of a project: one package per batch, one group set per document, one group
// per document holding its uncertain field values.

#include "EngineModel.h"
#include "EngineVerification.h"
#include "QelError.h"
#include "QelMessage.h"

#include <map>
#include <set>

namespace FormsController {

namespace {

// Whether a reading holds a character recognition was not sure of.
bool IsUncertain(const CFieldValueRow& value, int threshold) {
  // Kept empty and not valid: recognition found nothing where something should be (a barcode that did not decode).
  if (value.text.isEmpty() && !value.valid) return true;
  // Spaces never make a value uncertain; a character without a confidence does. The threshold
  // itself is enough: at 80, a confidence of 80 is certain and 79 is not. The cast to uint8_t
  // keeps the comparison the same where char is signed. An empty value that is valid has no
  // characters to doubt and passes as certain.
  for (int i = 0; i < value.text.size(); ++i) {
    if (value.text[i].isSpace()) continue;
    if (i >= value.confidence.size() || int(uint8_t(value.confidence[i])) < threshold) return true;
  }
  return false;
}

// Falls back to the id as a decimal number when the document has no template or the template has
// no node of that id, so there is a name to show in either case.
Qel::CUnicodeString FieldName(IDocument* document, int64_t fieldId) {
  if (Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate())
    if (Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->FindById(fieldId)) return node->GetName();
  return Qel::CUnicodeString::FromInt(int(fieldId));
}

// A working copy of one uncertain value. Edits stay in this object until the package's Save asks
// for them through Decided; the store is not touched here.
class CVerificationObject : public IVerificationObject {
public:
  CVerificationObject(Qel::CPtr<IDocument> document, CFieldValueRow value, Qel::CUnicodeString fieldName)
      : m_document(std::move(document)), m_value(std::move(value)), m_fieldName(std::move(fieldName)) {}
  Qel::CPtr<IDocument> GetDocument() override { return m_document; }
  int64_t GetFieldId() override { return m_value.fieldId; }
  Qel::CUnicodeString GetFieldName() override { return m_fieldName; }
  Qel::CUnicodeString GetText() override { return m_value.text; }
  // Setting a text makes the value corrected even if the text is the same as before.
  void SetText(const Qel::CUnicodeString& text) override {
    m_value.text = text.Q();
    m_state = VS_Corrected;
  }
  int GetVerifyState() override { return m_state; }
  void SetVerifyState(int state) override {
    // Relies on VS_Initial being the lowest state and VS_Deleted the highest; a state added
    // outside these two would be refused.
    if (state < VS_Initial || state > VS_Deleted) Qel::GenerateInternalError();
    m_state = state;
  }
  // The value as the person left it: a decided text is certain, a deleted one empty; an undecided or rejected
  // one stays as read.
  std::optional<CFieldValueRow> Decided() const {
    // No value here means that Save stores nothing for the field and leaves the document
    // unverified.
    if (m_state == VS_Initial || m_state == VS_Rejected) return std::nullopt;
    CFieldValueRow value = m_value;
    if (m_state == VS_Deleted) value.text.clear();
    // Made after a deleted text was cleared, so that there is one confidence per character: a text
    // of 3 gets three bytes of 100, a deleted one gets none.
    value.confidence = QByteArray(value.text.size(), char(100));
    // Decided characters are certain: their parameters are made again from the confidence, and recognition's
    // variants no longer apply.
    value.chars.clear();
    value.variants.clear();
    return value;
  }

private:
  Qel::CPtr<IDocument> m_document;
  CFieldValueRow m_value;
  Qel::CUnicodeString m_fieldName;
  int m_state = VS_Initial;
};

// The list of objects is fixed at construction. GetObject lends a pointer to an object the group
// holds, while Objects gives the package the concrete type with its Decided.
class CFieldVerificationGroup : public IVerificationGroup {
public:
  CFieldVerificationGroup(Qel::CUnicodeString name, std::vector<Qel::CPtr<CVerificationObject>> objects)
      : m_name(std::move(name)), m_objects(std::move(objects)) {}
  int GetObjectCount() override { return int(m_objects.size()); }
  IVerificationObject* GetObject(int index) override {
    if (index < 0 || index >= int(m_objects.size())) Qel::GenerateInternalError();
    return m_objects[size_t(index)].Get();
  }
  Qel::CUnicodeString GetName() override { return m_name; }
  const std::vector<Qel::CPtr<CVerificationObject>>& Objects() const { return m_objects; }

private:
  Qel::CUnicodeString m_name;
  std::vector<Qel::CPtr<CVerificationObject>> m_objects;
};

// One document's group.
class CDocumentGroupSet : public IVerificationGroupSet {
public:
  explicit CDocumentGroupSet(Qel::CPtr<CFieldVerificationGroup> group) : m_group(std::move(group)) {}
  // Gives the group once; a second call, or one after Complete, gives null, which ends the
  // caller's loop.
  Qel::CPtr<IVerificationGroup> GetNextGroup() override {
    if (m_handedOut || m_completed) return nullptr;
    m_handedOut = true;
    return Qel::CPtr<IVerificationGroup>(m_group.Get());
  }
  // Only stops the handing out. Nothing is stored, and the package's Save does not ask whether it
  // was called.
  void Complete() override { m_completed = true; }

private:
  Qel::CPtr<CFieldVerificationGroup> m_group;
  bool m_handedOut = false;
  bool m_completed = false;
};

// The group is shared: the group set hands out the same objects that the package reads on Save,
// and that is how the edits reach the store.
struct CDocumentWork {
  Qel::CPtr<CDocument> document;
  Qel::CPtr<CFieldVerificationGroup> group;
};

// The documents of one batch.
class CBatchPackage : public IVerificationPackage {
public:
  explicit CBatchPackage(std::vector<CDocumentWork> work) : m_work(std::move(work)) {}
  Qel::CPtr<IVerificationGroupSet> GetNextGroupSet() override {
    // Sets come in the order of the documents. The work stays in the package after it was handed
    // out, because Save goes through all of it.
    if (m_next >= m_work.size()) return nullptr;
    return Qel::CPtr<IVerificationGroupSet>(new CDocumentGroupSet(m_work[m_next++].group));
  }
  // Gathers the rows of every document, writes them in one store call and only then tells the
  // documents and batches. Documents whose group set was never asked for are included; their
  // objects are undecided, so they are written as not verified.
  void Save() override {
    if (m_work.empty()) return;
    std::vector<CVerifiedDocument> rows;
    for (const CDocumentWork& work : m_work) {
      work.document->CheckAlive();
      // A document starts as verified and loses this with its first undecided or rejected object.
      // With three objects, two confirmed and one rejected, the row carries two values and
      // verified is false.
      CVerifiedDocument row{work.document->GetId(), {}, true};
      for (const Qel::CPtr<CVerificationObject>& object : work.group->Objects()) {
        if (std::optional<CFieldValueRow> value = object->Decided())
          row.values.push_back(std::move(*value));
        else
          row.verified = false;
      }
      rows.push_back(std::move(row));
    }
    // One store serves all rows, since a package holds the documents of one batch.
    m_work.front().document->Context()->Store().StoreVerification(rows);
    for (const CDocumentWork& work : m_work) {
      work.document->TreeValuesStored();
      // The batch is looked up again and may be null by now, so it is tested before it is told.
      if (CBatch* batch = work.document->Batch()) batch->Documents()->NotifyChanged(work.document.Get());
    }
  }

private:
  std::vector<CDocumentWork> m_work;
  size_t m_next = 0;
};

class CEngineVerificationSession : public IEngineVerificationSession {
public:
  CEngineVerificationSession(std::vector<std::vector<CDocumentWork>> packages,
                             std::vector<Qel::CUnicodeString> problems, std::vector<Qel::CUnicodeString> notes)
      : m_packages(std::move(packages)), m_problems(std::move(problems)), m_notes(std::move(notes)) {}
  Qel::CPtr<IVerificationPackage> GetNextPackage() override {
    if (m_next >= m_packages.size()) return nullptr;
    // Moves the work out of the session into the package. The index only goes forward, so the
    // emptied place is not handed out again.
    return Qel::CPtr<IVerificationPackage>(new CBatchPackage(std::move(m_packages[m_next++])));
  }
  // Replaces what the caller's lists held with copies, so it can be asked more than once.
  void GetMessages(std::vector<Qel::CUnicodeString>& problems, std::vector<Qel::CUnicodeString>& notes) override {
    problems = m_problems;
    notes = m_notes;
  }

private:
  std::vector<std::vector<CDocumentWork>> m_packages;
  size_t m_next = 0;
  std::vector<Qel::CUnicodeString> m_problems;
  std::vector<Qel::CUnicodeString> m_notes;
};

// Batch and document name joined by a backslash, or the document's name alone when it has no
// batch; used as the group's name and in the messages.
Qel::CUnicodeString DocumentTitle(IDocument* document) {
  Qel::CPtr<IBatch> batch = document->GetBatch();
  return batch ? batch->GetName() + "\\" + document->GetName() : document->GetName();
}

}  // namespace

// Works in two passes: the items are first flattened to a list of documents, then each document
// with uncertain values is put into the package of its batch. What cannot be verified becomes a
// message in the session and does not stop the rest.
Qel::CPtr<IEngineVerificationSession> CreateVerificationSession(IBatch* batch,
                                                                const std::vector<Qel::CPtr<IBatchItem>>& items) {
  QEL_ASSERT(batch);
  const Qel::CPtr<IProject> project = batch->GetProject();
  std::vector<Qel::CUnicodeString> problems, notes;
  // The documents in the order the items name them, each once.
  std::vector<Qel::CPtr<IDocument>> documents;
  std::set<int64_t> seen;
  // The first mention decides the place: a document named by itself and again through its batch or
  // one of its pages keeps its earlier position. Null is passed over.
  const auto add = [&](Qel::CPtr<IDocument> document) {
    if (document && seen.insert(document->GetId()).second) documents.push_back(std::move(document));
  };
  for (const Qel::CPtr<IBatchItem>& item : items) {
    if (!item) Qel::GenerateInternalError();
    // Tested before the item's batch is asked for, so a deleted item ends as a note and not as the
    // internal error below.
    if (item->IsDeleted()) {
      notes.push_back(Qel::CMessage("MSG_EN_VERIFY_ITEM_GONE", item->GetName()));
      continue;
    }
    // Items of another project are a caller's error: the threshold below is read from this one
    // project for all documents.
    if (Qel::CPtr<IBatch> other = item->GetBatch(); !other || other->GetProject().Get() != project.Get())
      Qel::GenerateInternalError();
    // A batch stands for all its documents and a page for the whole document it belongs to.
    if (auto* whole = dynamic_cast<IBatch*>(item.Get())) {
      Qel::CPtr<IBatchDocuments> batchDocuments = whole->GetDocuments();
      for (int i = 0; i < batchDocuments->GetCount(); ++i) add(batchDocuments->GetAt(i));
    } else if (auto* document = dynamic_cast<IDocument*>(item.Get())) {
      add(Qel::CPtr<IDocument>(document));
    } else if (auto* page = dynamic_cast<IPage*>(item.Get())) {
      add(page->GetDocument());
    }
  }
  const int threshold = project->GetProjectProperties()->GetConfidenceThreshold();
  std::map<int64_t, size_t> packageOfBatch;
  std::vector<std::vector<CDocumentWork>> packages;
  for (const Qel::CPtr<IDocument>& document : documents) {
    auto* own = dynamic_cast<CDocument*>(document.Get());
    if (!own) Qel::GenerateInternalError();
    // A verified document is passed over without a message. The checks after it stop at the first
    // that applies, so a document with neither template nor recognition gives one problem, not
    // two.
    if (document->IsVerified()) continue;
    if (!document->GetTemplate()) {
      problems.push_back(Qel::CMessage("MSG_EN_VERIFY_NO_DEFINITION", DocumentTitle(document.Get())));
      continue;
    }
    if (!document->IsRecognized()) {
      problems.push_back(Qel::CMessage("MSG_EN_VERIFY_NOT_RECOGNIZED", DocumentTitle(document.Get())));
      continue;
    }
    std::vector<Qel::CPtr<CVerificationObject>> objects;
    for (CFieldValueRow& value : own->Context()->Store().GetFieldValues(document->GetId())) {
      if (!IsUncertain(value, threshold)) continue;
      const Qel::CUnicodeString name = FieldName(document.Get(), value.fieldId);
      objects.emplace_back(new CVerificationObject(document, std::move(value), name));
    }
    // Without uncertain values there is nothing to show: the document gets no group and no
    // message, and it is not marked verified here.
    if (objects.empty()) continue;
    const int64_t batchId = document->GetBatch()->GetId();
    // The index offered is the place the next package would take; emplace keeps the old index when
    // the batch is known. Documents of batches 7, 9 and 7 go to packages 0, 1 and 0.
    auto [at, added] = packageOfBatch.emplace(batchId, packages.size());
    if (added) packages.emplace_back();
    packages[at->second].push_back(
        {Qel::CPtr<CDocument>(own), Qel::CPtr<CFieldVerificationGroup>(new CFieldVerificationGroup(
                                        DocumentTitle(document.Get()), std::move(objects)))});
  }
  return Qel::CPtr<IEngineVerificationSession>(
      new CEngineVerificationSession(std::move(packages), std::move(problems), std::move(notes)));
}

Qel::CPtr<IEngineVerificationSession> CBatch::CreateVerificationSession(
    const std::vector<Qel::CPtr<IBatchItem>>& items) {
  CheckAlive();
  // The namespace is needed: the plain name would find this member function and not the free one.
  return FormsController::CreateVerificationSession(this, items);
}

}  // namespace FormsController
