#pragma once
// The frame in which explorer, document and verification frames arrange their views. A layout tree says where
// each view id belongs; the derived frame says which ids may be shown now and creates views on demand, and
// UpdateLayout rebuilds the panes from the tree, leaving out the views that may not be shown.

#include "FrameBase/ViewLayoutNode.h"
#include "WexSplittableFrame.h"

class CMoveabledViewFrame : public Wex::CSplittableFrame {
public:
  CMoveabledViewFrame() = default;

  // Creates the window as a child of parent and arranges the views.
  bool CreateAndArrange(Wex::HWND parent);
  // Rebuilds the panes after the tree when they differ from it; true when it did.
  bool UpdateLayout();
  // The first live view with that control id, or null.
  Wex::HWND FindViewById(int viewId);
  Qel::CUnicodeString SaveLayout();
  // Reads a stored layout into the tree; false (tree untouched, nothing shown) when it cannot be read.
  virtual bool LoadLayoutFromString(const Qel::CUnicodeString& text);

  virtual bool CanShowView(int viewId) { return true; }
  // The window of a view id that the frame allows; never null for such an id.
  virtual Wex::HWND CreateView(int viewId) = 0;
  virtual CViewLayoutNode* GetLayoutRoot() = 0;
  // -1: no caption; otherwise bits: 1 no maximize or restore, 2 caption not refreshed at idle, 8 no close button.
  virtual int GetViewHeaderFlags(int viewId) { return 0; }
  // A view closed by its caption's close button; the base takes it out of the frame.
  virtual void OnCloseView(Wex::HWND view);

  // Moves the dragged view beside the target view: side 1 left, 2 right, 3 top, 4 bottom. Only the lowest node
  // above both views changes; false (nothing changed) when the views share no node or are the same view.
  bool DropView(int draggedViewId, int targetViewId, int side);
  // The edge of the area nearest to the point (1 left, 2 right, 3 top, 4 bottom; ties in that order), 0 outside.
  static int GetDropSide(const QRect& area, const QPoint& point);

  void OnIdleUpdate() override;
  // The frame's own routing first, then commands and update requests go to each view in turn.
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  bool HasCommandHandler(Wex::UINT id) override;

protected:
  Wex::HWND AttachViewHeader(Wex::HWND view) override;
  void OnChildEndResize(Wex::CSplittableFrameItem* pane) override;

private:
  bool IsShowable(const CViewLayoutNode::CPane& pane);
  // 0 none, 1 (unsplit pane) found, 2 only in the first part, 3 only in the second, 1 (split) in both.
  int LocateIds(Wex::CSplittableFrameItem* pane, const std::vector<int>& ids);
  bool Differs(CViewLayoutNode& node, Wex::CSplittableFrameItem* pane);
  void ApplyNode(CViewLayoutNode& node, Wex::CSplittableFrameItem* pane);
  void ApplyPane(CViewLayoutNode::CPane& nodePane, Wex::CSplittableFrameItem* pane);
  void CopyRatios(CViewLayoutNode& node, Wex::CSplittableFrameItem* pane);
  void ReplacePlaceholders();

  bool m_layoutBusy = false;
};
