/*
 * Resolves dragged or pasted references in the owner batch's project and judges whether, and with
 * which effect, they may be dropped there. OnDataLoaded has to run first: it sets the common kind
 * and the object array from which HasData and GetDropEffects then decide.
 */
#include "FrameBase/BatchPartDataSource.h"

using namespace FormsController;

CBatchPartDataSource::CBatchPartDataSource(IBatch* owner) : m_owner(owner) {
  if (!owner) Qel::GenerateInternalError();
}

bool CBatchPartDataSource::IsOwnProject(const IPersistentReference& reference) const {
  return reference.GetProjectIdentifier().Compare(m_owner->GetProject()->GetIdentifier()) == 0;
}

void CBatchPartDataSource::OnDataLoaded() {
  m_partType = 0;
  m_objects.RemoveAll();
  if (m_references.IsEmpty()) return;
  // The first reference sets the kind; document, page, document ends as 0, because the third
  // cannot bring the first kind back.
  m_partType = m_references[0]->GetKind();
  for (const auto& reference : m_references)
    if (reference->GetKind() != m_partType) m_partType = 0;
  // A reference of another project resolves to nothing, whatever it names.
  for (const auto& reference : m_references)
    m_objects.Add(IsOwnProject(*reference) ? reference->Resolve(m_owner->GetProject().Get()) : nullptr);
}

bool CBatchPartDataSource::HasData() const {
  if (m_references.IsEmpty() || (m_partType != PK_Document && m_partType != PK_Page)) return false;
  // Both arrays are indexed by i below, so references that OnDataLoaded has not resolved are
  // turned away first.
  if (m_objects.GetSize() != m_references.GetSize()) return false;
  for (int i = 0; i < m_references.GetSize(); ++i) {
    if (!IsOwnProject(*m_references[i]) || !m_objects[i]) return false;
    if (m_partType == PK_Page) {
      auto* page = dynamic_cast<IBatchItem*>(m_objects[i].Get());
      if (!page || page->GetBatch().Get() != m_owner.Get()) return false;
    }
  }
  return true;
}

Wex::DROPEFFECT CBatchPartDataSource::GetDropEffects(Wex::DWORD keyState) const {
  // A foreign reference is an internal error here, not a refusal, so HasData has to be asked
  // first.
  for (const auto& reference : m_references)
    if (!IsOwnProject(*reference)) Qel::GenerateInternalError();
  if (m_partType == PK_Document) {
    for (const auto& object : m_objects) {
      auto* document = dynamic_cast<IBatchItem*>(object.Get());
      if (document && document->GetBatch().Get() != m_owner.Get())
        return (keyState & Wex::MK_CONTROL) ? Wex::DROPEFFECT_COPY : Wex::DROPEFFECT_MOVE;
    }
  }
  return Wex::DROPEFFECT_MOVE;
}
