#pragma once
// The mouse tools and operations of a box view: the box under the pointer, the view's content area, and the
// rubber band drawn in XOR as the default feedback.

#include "BoxViews/Common/BaseTool.h"

class CBox;
class CBoxView;

class CBoxClickOperation : public CClickOperation {
public:
  CBoxClickOperation(CBoxView* view, const Qel::CPoint& point) : m_point(point), m_view(view) {}
  // Without a device context the view is repainted, and its paint draws the current feedback once.
  void ShowFeedback(Wex::HDC dc) override;
  virtual void DrawFeedback(Wex::HDC) {}

protected:
  Qel::CPoint m_point;
  CBoxView* m_view;
};

class CBoxDragOperation : public CDragOperation {
public:
  CBoxDragOperation(CBoxView* view, const Qel::CPoint& start) : CDragOperation(start), m_view(view) {}
  void DrawFeedback(Wex::HDC dc) override;
  // Keeps the point inside the view's content, edges included.
  void AdjustPoint(Qel::CPoint& point) override;
  void GetActiveRect(Qel::CRect& rect) override;
  // The rectangle spanned by the start and the current point, in XOR.
  virtual void DrawShape(Wex::HDC dc);

protected:
  CBoxView* m_view;
};

class CBoxTool : public CBaseTool {
public:
  CBoxTool(CBoxView* view, int commandId);
  bool IsAvailable() override;
  void CreateOperations(const Qel::CPoint& point, unsigned flags) override;
  virtual std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint&, unsigned, CBox*) { return nullptr; }
  virtual std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint&, unsigned, CBox*) { return nullptr; }
  CBoxView* GetView() const { return m_view; }

protected:
  CBoxView* m_view;
};

// Click to zoom in a step (out with Alt), drag a rectangle on a page to zoom to it. Every box view has it.
class CBoxViewZoomTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9E61;
  explicit CBoxViewZoomTool(CBoxView* view) : CBoxTool(view, kCommandId) {}
  bool UsesAltKey() override { return true; }
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned, CBox*) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned, CBox*) override;
};

// Click selects the box under the pointer (Control adds or removes it); a drag resizes or moves what the box
// under the pointer offers, changes the part of the one selected box with Shift or Alt, or draws a rubber band.
class CBoxSelectTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9C59;
  explicit CBoxSelectTool(CBoxView* view) : CBoxTool(view, kCommandId) {}
  bool IsAvailable() override { return true; }
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox*) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;

protected:
  // The rubber band of the view; the document view has its own.
  virtual std::unique_ptr<CDragOperation> CreateBandOperation(const Qel::CPoint& point, unsigned flags);
};
