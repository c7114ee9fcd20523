#pragma once
// Resizing a selected control at one of its grips: the moving edges follow the pointer, snap to the right edges of
// the neighbours, never make the control smaller than its minimum, and the controls the growth would push aside are
// shown where they would go. On release the control grows or shrinks and its container makes room.

#include "TemplateEditor/FormLayout/FormLayoutView/CtrlDragOperation.h"

class CControlResizeOperation : public CCtrlDragOperation {
public:
  CControlResizeOperation(CLayoutControl* control, const Qel::CPoint& point);
  ~CControlResizeOperation() override;

  void OnBeginDrag() override;
  void Commit() override;
  void Cancel() override;
  void DrawShape(Wex::HDC dc) override;

  // Where the moving edges may go, in the parent's layout units.
  virtual Qel::CRect GetEdgeLimits() = 0;
  virtual int* GetMovingXEdge() = 0;
  virtual int* GetMovingYEdge() = 0;

  const Qel::CRect& GetTrackedRect() const { return m_rect; }
  // The moving edges follow the pointer: snapped, then kept within the edge limits.
  void TrackEdges();

protected:
  Qel::CSize EdgeDelta();

  CLayoutControl* m_control;
  Qel::CRect m_rect;
  Qel::CPoint m_startEdges;
  std::unique_ptr<CVantoDataFormManager> m_arrangement;
};

class CControlResizeTopLeftOperation : public CControlResizeOperation {
public:
  using CControlResizeOperation::CControlResizeOperation;
  Qel::CRect GetEdgeLimits() override;
  int* GetMovingXEdge() override { return &m_rect.left; }
  int* GetMovingYEdge() override { return &m_rect.top; }
  Qel::CUnicodeString GetCursorName() override { return "PM_NWSECURSOR"; }
};

class CControlResizeTopOperation : public CControlResizeTopLeftOperation {
public:
  using CControlResizeTopLeftOperation::CControlResizeTopLeftOperation;
  int* GetMovingXEdge() override { return nullptr; }
  Qel::CUnicodeString GetCursorName() override { return "PM_NSCURSOR"; }
};

class CControlResizeLeftOperation : public CControlResizeTopLeftOperation {
public:
  using CControlResizeTopLeftOperation::CControlResizeTopLeftOperation;
  int* GetMovingYEdge() override { return nullptr; }
  Qel::CUnicodeString GetCursorName() override { return "PM_WECURSOR"; }
};

class CControlResizeBottomRightOperation : public CControlResizeOperation {
public:
  using CControlResizeOperation::CControlResizeOperation;
  Qel::CRect GetEdgeLimits() override;
  int* GetMovingXEdge() override { return &m_rect.right; }
  int* GetMovingYEdge() override { return &m_rect.bottom; }
  Qel::CUnicodeString GetCursorName() override { return "PM_NWSECURSOR"; }
};

class CControlResizeBottomOperation : public CControlResizeBottomRightOperation {
public:
  using CControlResizeBottomRightOperation::CControlResizeBottomRightOperation;
  int* GetMovingXEdge() override { return nullptr; }
  Qel::CUnicodeString GetCursorName() override { return "PM_NSCURSOR"; }
};

class CControlResizeRightOperation : public CControlResizeBottomRightOperation {
public:
  using CControlResizeBottomRightOperation::CControlResizeBottomRightOperation;
  int* GetMovingYEdge() override { return nullptr; }
  Qel::CUnicodeString GetCursorName() override { return "PM_WECURSOR"; }
};

class CControlResizeTopRightOperation : public CControlResizeOperation {
public:
  using CControlResizeOperation::CControlResizeOperation;
  Qel::CRect GetEdgeLimits() override;
  int* GetMovingXEdge() override { return &m_rect.right; }
  int* GetMovingYEdge() override { return &m_rect.top; }
  Qel::CUnicodeString GetCursorName() override { return "PM_NESWCURSOR"; }
};

class CControlResizeBottomLeftOperation : public CControlResizeOperation {
public:
  using CControlResizeOperation::CControlResizeOperation;
  Qel::CRect GetEdgeLimits() override;
  int* GetMovingXEdge() override { return &m_rect.left; }
  int* GetMovingYEdge() override { return &m_rect.bottom; }
  Qel::CUnicodeString GetCursorName() override { return "PM_NESWCURSOR"; }
};

// The operation of a grip.
std::unique_ptr<CDragOperation> CreateResizeOperation(TLayoutResizeHandle handle, CLayoutControl* control,
                                                      const Qel::CPoint& point);
