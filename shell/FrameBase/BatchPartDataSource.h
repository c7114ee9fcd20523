#pragma once
// Documents or pages dragged or pasted onto a view of a batch: the references resolved in the batch's project,
// and what the drop would do there.

#include "FrameBase/PersistentObjectDataSource.h"

class CBatchPartDataSource : public CPersistentObjectDataSource {
public:
  explicit CBatchPartDataSource(FormsController::IBatch* owner);

  // Only documents or only pages, all of the owner's project, all still there; pages only of the owner batch.
  bool HasData() const override;
  // Documents of another batch are copied with Ctrl held and moved otherwise; everything else is moved.
  Wex::DROPEFFECT GetDropEffects(Wex::DWORD keyState) const override;
  void OnDataLoaded() override;

  // The common kind of the references (documents or pages), 0 when they differ.
  int GetPartType() const { return m_partType; }
  // Parallel to the references: the object each designates in the owner's project, or null.
  const Qel::CArray<Qel::CPtr<Qel::IObject>>& GetObjects() const { return m_objects; }

private:
  bool IsOwnProject(const FormsController::IPersistentReference& reference) const;

  int m_partType = 0;
  Qel::CPtr<FormsController::IBatch> m_owner;
  Qel::CArray<Qel::CPtr<Qel::IObject>> m_objects;
};
