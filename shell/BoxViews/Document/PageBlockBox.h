#pragma once
// The boxes of the blocks of a document page: one box per engine block, coloured by the block's type. Moving,
// resizing or deleting a box changes the engine block, and the field is read again from its new region.

#include "BoxViews/Common/BaseBox.h"
#include "EngineObjects.h"
#include "Shared/CollectionNotifyImpl.h"

class CDocumentPage;

class CPageBlockBox : public CBox, public CCollectionNotifyImpl<FormsController::IBlock> {
public:
  CPageBlockBox(CDocumentPage* page, Qel::CPtr<FormsController::IBlock> block);
  ~CPageBlockBox() override;

  int GetKind() const override { return BK_Block; }
  void Update() override;
  void GetTipText(Qel::CUnicodeString& text) const override;
  Qel::CPtr<Qel::IObject> GetObject() const override { return m_block; }
  bool CanChangeParts() const override;
  void SetRegion(const CRectList& rects) override;
  bool CanMove() const override { return true; }
  void MoveBy(int dx, int dy) override;
  bool CanDelete() const override;
  void Delete() override;
  Wex::COLORREF GetColor() const override;

  const Qel::CPtr<FormsController::IBlock>& GetBlock() const { return m_block; }
  // Reads the block's field again after its region changed. A failure is shown as a warning: the edit stays.
  // The box may be gone when it returns (reading stores values, and listeners may rebuild pages).
  virtual void Reread();
  // Called before the block's region changes (an exclusion area notes the fields it covers).
  virtual void BeforeChange() {}

  void OnItemsAdded(Qel::IObject* source, const CElements& items) override;
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override;
  void OnCollectionReset(Qel::IObject* source) override;

  // The box of a block: a table box for a table, an exclusion box for an exclusion area, else a block box.
  static std::unique_ptr<CBox> CreateBox(CDocumentPage* page, const Qel::CPtr<FormsController::IBlock>& block);
  // Asks the batch of the blocks' page to read them again under a wait cursor with the text; a failure is a warning.
  static void RereadBlocks(const Qel::CArray<Qel::CPtr<FormsController::IBlock>>& blocks,
                           const Qel::CUnicodeString& waitText, QWidget* owner);

  // The block of the page that stands for the template block (at any depth), or null.
  static Qel::CPtr<FormsController::IBlock> FindBlockOf(FormsController::IPage* page,
                                                        FormsController::ITemplateBlock* templateBlock);

protected:
  CDocumentPage* DocumentPage() const;

private:
  void CreateChildBoxes();

  Qel::CPtr<FormsController::IBlock> m_block;
  Qel::CPtr<FormsController::IBlocks> m_childBlocks;
};
