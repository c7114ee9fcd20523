#pragma once
// The boxes of the blocks of a page template in the definition box view: one box per engine block, nested as the
// blocks are, coloured by the block's type. Moving, reshaping or deleting a box changes the engine block, and the
// box follows the engine's notifications. Boxes of blocks that carry a field (and exclusion areas) are edited in
// the view's field-block mode, the others in its anchor mode.

#include "BoxViews/Common/BaseBox.h"
#include "EngineDefinitionEdits.h"
#include "Shared/CollectionNotifyImpl.h"

class CTemplatePage;
class CTemplateBoxView;

class CTemplateBlockBox : public CBox, public CCollectionNotifyImpl<FormsController::ITemplateBlock> {
public:
  CTemplateBlockBox(CPage* page, Qel::CPtr<FormsController::ITemplateBlock> block);
  ~CTemplateBlockBox() override;

  int GetKind() const override { return BK_Block; }
  void Update() override;
  void GetTipText(Qel::CUnicodeString& text) const override;
  Qel::CPtr<Qel::IObject> GetObject() const override { return m_block; }
  bool CanChangeParts() const override;
  void SetRegion(const CRectList& rects) override;
  // Blocks of a read-only section stay where they are.
  bool CanMove() const override { return !IsReadOnly(); }
  bool CanResize() const override { return !IsReadOnly(); }
  void MoveBy(int dx, int dy) override;
  bool CanDelete() const override { return !IsReadOnly(); }
  void Delete() override;
  Wex::COLORREF GetColor() const override;
  void Draw(Wex::HDC dc) override;
  std::unique_ptr<CDragOperation> CreateResizeOperation(int x, int y) override;
  // The menu resource of the box's context menu; empty for none.
  virtual Qel::CUnicodeString GetContextMenuName() const { return {}; }

  const Qel::CPtr<FormsController::ITemplateBlock>& GetBlock() const { return m_block; }
  int GetBlockType() const { return m_blockType; }
  bool IsFieldBound() const { return m_fieldBound; }
  bool IsCut() const { return m_cut; }
  // A cut box (and everything inside it) is hidden until the cut ends.
  void SetCut(bool cut);
  int GetInstanceNumber() const { return m_instanceNumber; }
  void UpdateInstanceNumber();
  // The block's bounding rectangle in millimetres of its page, for the status bar.
  Qel::CUnicodeString GetPositionText() const;
  Qel::CUnicodeString GetSizeText() const;
  bool IsReadOnly() const;

  void OnItemsAdded(Qel::IObject* source, const CElements& items) override;
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override;
  void OnCollectionReset(Qel::IObject* source) override;

  // The box of a block: text blocks get a text block box, every other kind a block box.
  static std::unique_ptr<CBox> CreateTemplateBlockBox(CPage* page,
                                                      const Qel::CPtr<FormsController::ITemplateBlock>& block);

protected:
  CTemplateBoxView* View() const;

private:
  void CreateChildBoxes();
  void UpdateToolBars() const;
  void DrawInstanceNumber(Wex::HDC dc) const;

  Qel::CPtr<FormsController::ITemplateBlock> m_block;
  int m_blockType;
  Qel::CPtr<FormsController::ITemplateBlocks> m_childBlocks;
  bool m_fieldBound;
  bool m_cut = false;
  int m_instanceNumber = 0;
};

class CTemplateTextBlockBox : public CTemplateBlockBox {
public:
  using CTemplateBlockBox::CTemplateBlockBox;
  Qel::CUnicodeString GetContextMenuName() const override { return "IDR_PM_PAGE_EDITOR_LOCAL_TEXT_BOX"; }
};

// Millimetres of a length in pixels at a resolution, rounded to the nearest, halves up.
int PixelsToMillimetres(int pixels, int dotsPerInch);
