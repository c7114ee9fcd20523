#pragma once
// The drag operations of the definition box view: moving blocks (copying them with Control), reordering the pages
// of a section by dragging one with Alt, resizing groups with their membership following the outline, and drawing
// new blocks and groups.

#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Common/BoxesTool.h"
#include "EngineDefinitionEdits.h"

#include <functional>
#include <vector>

class CTemplateBoxView;
class CTemplateBlockBox;

// True for separators, anchors, static texts, anchor barcodes and exclusion areas: they always lie on the page.
bool IsAnchorLikeBlockType(int type);
// Whether Shift may turn a drawn rectangle of the block type into a detection.
bool IsDetectableBlockType(int type);
// The topmost active group box on the page whose block's region holds the region (checkmark groups too on request).
CTemplateBlockBox* FindEnclosingGroupBox(CPage* page, const Qel::CArray<Qel::CRect>& region, bool withCheckmarkGroups);
// Runs a look at the page image that follows the making of a block. Without an image analyser in this process it
// changes nothing and answers false: the block stays as it was made, since what the user drew or dropped is worth
// keeping. Every other failure passes on.
bool RunImageAnalysis(const std::function<void()>& analysis);
// Sets the marking of a new text block's field from the image; other blocks are left alone.
void DetectNewTextBlockMarking(FormsController::ITemplateBlock* block);

class CTemplateBoxMoveOperation : public CBoxMoveOperation {
public:
  CTemplateBoxMoveOperation(CBoxView* view, const Qel::CPoint& start) : CBoxMoveOperation(view, start, true) {}
  Qel::CRect GetMoveLimit(CBox* box) override;
};

// Drags the current page before or after another page of the section.
class CTemplatePageMoveOperation : public CBoxDragOperation {
public:
  CTemplatePageMoveOperation(CTemplateBoxView* view, const Qel::CPoint& start);
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override;
  Qel::CUnicodeString GetPrompt() override;
  void DrawShape(Wex::HDC dc) override;
  // The page a drop at the content point goes next to, and whether after it.
  CPage* FindPageDropPosition(const Qel::CPoint& point, bool& after) const;

private:
  bool IsPointerInClient() const;
  CTemplateBoxView* m_templateView;
};

// Resizes a group (or checkmark group): the blocks of fields that the new outline takes in join it on release, and
// those it leaves out go to the group's parent.
class CTemplateGroupBoxResizeOperation : public CBoxResizeOperation {
public:
  CTemplateGroupBoxResizeOperation(CBoxView* view, const Qel::CPoint& start, CTemplateBlockBox* box);
  ~CTemplateGroupBoxResizeOperation() override;
  void MoveTo(const Qel::CPoint& point) override;
  void Commit() override;
  void Cancel() override;
  void GetActiveRect(Qel::CRect& rect) override { rect = m_freeLimit; }
  virtual bool IsMemberCandidate(CTemplateBlockBox* box) const;
  const std::vector<CBox*>& GetMembers() const { return m_members; }

private:
  void SetMembers(std::vector<CBox*> members);
  CTemplateBlockBox* m_group;
  Qel::CRect m_freeLimit;
  std::vector<CBox*> m_members;
};

// Draws a block of a type; -1 gives a region to a field that has none on this page (chosen in a popup).
class CCreateTemplateBlockOperation : public CBoxDragOperation {
public:
  CCreateTemplateBlockOperation(CTemplateBoxView* view, const Qel::CPoint& start, int blockType);
  bool CanBegin() override;
  void OnBeginDrag() override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override;
  Qel::CUnicodeString GetPrompt() override;
  Qel::CUnicodeString GetAdvancedPrompt() override;
  void GetActiveRect(Qel::CRect& rect) override;
  virtual Qel::CPtr<FormsController::ITemplateBlock> CreateBlock(const Qel::CArray<Qel::CRect>& region);

protected:
  // The dragged rectangle in image pixels of the current page; empty when it is a mere click.
  Qel::CArray<Qel::CRect> DraggedRegion() const;
  // Offers the fields without a block that may take the region, and gives it to the one chosen.
  void ChooseFieldForRegion(const Qel::CArray<Qel::CRect>& region);
  CTemplateBoxView* m_templateView;
  int m_blockType;
  Qel::CRect m_pageRect;
};

// Draws a group: the blocks of fields wholly inside it (all blocks of their fields) become its members.
class CCreateTemplateGroupBlockOperation : public CCreateTemplateBlockOperation {
public:
  CCreateTemplateGroupBlockOperation(CTemplateBoxView* view, const Qel::CPoint& start, int blockType = 9);
  ~CCreateTemplateGroupBlockOperation() override;
  void MoveTo(const Qel::CPoint& point) override;
  void Cancel() override;
  Qel::CPtr<FormsController::ITemplateBlock> CreateBlock(const Qel::CArray<Qel::CRect>& region) override;
  virtual bool IsMemberCandidate(CTemplateBlockBox* box) const;
  const std::vector<CBox*>& GetMembers() const { return m_members; }

protected:
  void UpdateMembers(const Qel::CArray<Qel::CRect>& region);
  std::vector<CBox*> m_members;
};
