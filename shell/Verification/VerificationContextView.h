#pragma once
// The page around the object being verified: zoomed (shrunk to fit when asked), centred when the page is smaller
// than the pane, scrolled so that the object (in field verification the current character) stays in view, the
// surroundings lightened and the current characters marked. It pans with the left button and the wheel.

#include "EngineVerification.h"
#include "WexFrame.h"

#include <QImage>
#include <QPoint>
#include <climits>

class CVerificationSession;
class CVerificationFrame;

class CVerificationContextView : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CVerificationContextView(CVerificationSession* session);
  bool Create(CVerificationFrame* frame);

  // The frame's context zoom: device pixels per point are the screen's pixels per inch × ratio / 72.
  void SetScale(int64_t numerator, int64_t denominator);
  void SetShrinkToFit(bool on);
  // Repaints once the current input is handled.
  void InvalidateLater();

  // ---- state for tests
  double GetZoom() const { return m_zoom; }
  double GetBaseScale() const { return m_baseScale; }
  QPoint GetScroll() const { return m_scroll; }
  // Where a point of the page image lies in the client area.
  QPoint PageToClient(const QPoint& page) const;
  FormsController::IVerificationObject* GetObject() const { return m_object.Get(); }
  void UpdateCurrentObject();
  void RecalcLayout();
  void EnsureObjectVisible();

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouseWheel(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  QImage PageImage() const;
  // The page's template laid over the page at the page's size (white where it has nothing); null when the option
  // is off or the page has no template image.
  const QImage& TemplateMask(const QSize& pageSize);
  QSize ScaledPage() const;
  QPoint CentringOffset() const;
  QRect ToClient(const QRect& page) const;
  void ScrollTo(QPoint scroll);
  void ScrollToObject(const QRect& inner, const QRect& outer);
  void StoreCentre();
  void EndDrag();

  CVerificationSession* m_session;
  CVerificationFrame* m_frame = nullptr;
  double m_baseScale = 1;
  double m_zoom = 1;
  bool m_shrinkToFit = true;
  bool m_needsPositioning = true;
  Qel::CPtr<FormsController::IVerificationObject> m_object;
  int m_lastShownChar = -1;
  bool m_repaintPending = false;
  QPointF m_savedCentre;
  QPoint m_scroll;
  QPoint m_dragStart{INT_MIN, INT_MIN};
  QPoint m_dragStartScroll;
  QImage m_mask;
  int64_t m_maskPage = 0;
  int64_t m_maskStamp = -1;
  QSize m_maskSize;
};
