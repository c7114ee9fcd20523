#pragma once
// The caption above a view of a movable-view frame: the view's text, buttons to maximize, restore and close the
// view, and dragging the view by its caption beside another view.

#include "FrameBase/ViewLayoutNode.h"
#include "WexWindow.h"

#include <QPointer>

class CMoveabledViewFrame;
class QLabel;
class QRubberBand;
class QToolButton;

class CMoveableViewHeader : public Wex::CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_VIEW_MAXIMIZE = 40452, ID_VIEW_RESTORE = 40453, ID_VIEW_CLOSE = 40454 };
  enum : int { NoMaximize = 1, NoIdleRefresh = 2, NoClose = 8 };

  CMoveableViewHeader(CMoveabledViewFrame* frame, CViewLayoutNode* layoutRoot, Wex::HWND view, int flags);
  // Creates the caption and its buttons in the frame's window; the caption deletes itself with its window.
  Wex::HWND CreateHeader(Wex::HWND parent);

  virtual void MaximizeView();
  virtual void RestoreView();
  virtual void CloseView();
  virtual void OnIdleUpdate();

  int GetFlags() const { return m_flags; }
  Wex::HWND GetViewWindow() const { return m_view; }
  QToolButton* GetButton(Wex::UINT id) const;
  QString GetCaptionText() const;
  // The outline shown while the view is dragged, in the frame's coordinates: the half of the shared area where the
  // view would land (valid), or the view's pane following the mouse (not valid); empty when none is shown.
  QRect GetFeedbackRect() const { return m_feedbackRect; }
  bool IsFeedbackValid() const { return m_feedbackValid; }

protected:
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnCancelMode(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);

private:
  bool IsFrameSplit() const;
  void UpdateButtons();
  // The view under a point of the frame's window and the side of the drop, or false for no drop place.
  bool FindDropPlace(QPoint framePoint, int& targetViewId, int& side, QRect* sharedArea = nullptr) const;
  void UpdateFeedback(QPoint framePoint);
  void RemoveFeedback();
  void EndDrag();

  CMoveabledViewFrame* m_frame;
  CViewLayoutNode* m_layoutRoot;
  QPointer<QWidget> m_view;
  QPoint m_dragStart;
  bool m_dragging = false;
  bool m_pressed = false;
  int m_flags;
  QRect m_feedbackRect;
  bool m_feedbackValid = false;
  QPointer<QRubberBand> m_outline;
  QLabel* m_text = nullptr;
  QToolButton* m_buttons[3] = {};
};
