#pragma once
// Reading text off a page template's image: a rectangle drawn around a printed caption names the selected block's
// field after it, or puts the text on the clipboard.

#include "BoxViews/Common/BoxesTool.h"
#include "EngineDefinitionEdits.h"

class CTemplateBoxView;

// The text the recogniser reads in a rectangle (image pixels) of a page template, in the definition's languages.
Qel::CUnicodeString RecognizePageTemplateText(FormsController::IPageTemplate* page, const Qel::CRect& rect);

// Names the field of the one selected block after the text in the drawn rectangle, as one undo step.
class CSuggestNameDragOperation : public CBoxDragOperation {
public:
  CSuggestNameDragOperation(CTemplateBoxView* view, const Qel::CPoint& start);
  bool CanBegin() override;
  void OnBeginDrag() override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_DRAG_ITEM"; }
  Qel::CUnicodeString GetPrompt() override;
  void GetActiveRect(Qel::CRect& rect) override { rect = m_pageRect; }

private:
  Qel::CRect m_pageRect;
  Qel::CPtr<FormsController::ITemplateBlock> m_target;
};

// Puts the text in the drawn rectangle on the clipboard.
class CCopyImageTextOperation : public CBoxDragOperation {
public:
  CCopyImageTextOperation(CTemplateBoxView* view, const Qel::CPoint& start);
  bool CanBegin() override { return !m_pageRect.IsRectNull(); }
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_DRAG_ITEM"; }
  Qel::CUnicodeString GetPrompt() override;
  void GetActiveRect(Qel::CRect& rect) override { rect = m_pageRect; }

private:
  Qel::CRect m_pageRect;
};

// The name tool: one drag, then the first available tool comes back.
class CSuggestTemplateBoxNameTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9F30;
  explicit CSuggestTemplateBoxNameTool(CTemplateBoxView* view);
  bool IsAvailable() override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  void EndDrag() override;
  void CancelDrag() override;

private:
  CTemplateBoxView* m_templateView;
};

// One drag, also a cancelled one, then the first available tool comes back.
class CCopyImageTextTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9F2F;
  explicit CCopyImageTextTool(CTemplateBoxView* view);
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  void EndDrag() override;
  void CancelDrag() override;

private:
  CTemplateBoxView* m_templateView;
};
