#pragma once
// Letting the engine find blocks on a page template's image instead of drawing them: at a clicked point, inside a
// drawn rectangle, inside a rectangle for block types picked in a dialog, or a whole checkmark group. What the
// engine creates becomes the selection, and one undo removes it and selects the page template again.

#include "BoxViews/Common/BoxesTool.h"
#include "QelContainers.h"

#include <vector>

class CTemplateBoxView;

// The block type that asks for every type of the view's block mode (-1 asks the same).
constexpr int kAnyDetectionType = 2147483647;

// The types handed to the engine for a block type: for any type the set of the view's mode (text, barcode and
// checkmark for field blocks; separator, anchor, static text and anchor barcode for anchors), else the type itself.
void GetDetectionTypes(CBoxView* view, int blockType, Qel::CArray<int>& types);
// Asks the user for the types of a custom detection; empty when the dialog was cancelled.
void ChooseDetectionTypes(CBoxView* view, Qel::CArray<int>& types);

// Detects one block at the clicked point.
class CDetectTemplateBlockClickOperation : public CBoxClickOperation {
public:
  CDetectTemplateBlockClickOperation(CBoxView* view, const Qel::CPoint& point, int blockType);
  void Execute() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_DETECT_FIELD"; }
  Qel::CUnicodeString GetPrompt() override;

private:
  int m_blockType;
};

// What the three detecting drags share: they start over a page and stay inside it.
class CDetectTemplateDragOperation : public CBoxDragOperation {
public:
  CDetectTemplateDragOperation(CBoxView* view, const Qel::CPoint& start);
  bool CanBegin() override { return !m_pageRect.IsRectNull(); }
  Qel::CUnicodeString GetCursorName() override { return "PM_DETECT_FIELD"; }
  Qel::CUnicodeString GetPrompt() override;
  void GetActiveRect(Qel::CRect& rect) override { rect = m_pageRect; }

protected:
  // The normalised dragged rectangle in content pixels; empty when it is 3 pixels or less either way.
  Qel::CRect DraggedRect() const;

  Qel::CRect m_pageRect;
};

// Detects blocks of a type (or of every type of the mode) inside the drawn rectangle.
class CDetectTemplateBlockDragOperation : public CDetectTemplateDragOperation {
public:
  CDetectTemplateBlockDragOperation(CBoxView* view, const Qel::CPoint& start, int blockType);
  void Commit() override;

private:
  int m_blockType;
};

// Asks for the block types, then detects them inside the drawn rectangle; finding nothing is reported.
class CDetectTemplateBlockCustomDragOperation : public CDetectTemplateDragOperation {
public:
  using CDetectTemplateDragOperation::CDetectTemplateDragOperation;
  void Commit() override;
};

// Asks for the checkmark-group parameters, then detects a checkmark group inside the drawn rectangle.
class CDetectTemplateCheckmarkGroupOperation : public CDetectTemplateDragOperation {
public:
  using CDetectTemplateDragOperation::CDetectTemplateDragOperation;
  void Commit() override;
};
