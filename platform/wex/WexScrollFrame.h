#pragma once
// A frame whose client area shows part of a larger content: a scroll position, the content's total size, a
// line size for the arrows and the wheel, and scroll bars that appear only while the content does not fit.

#include "WexFrame.h"

#include <QPointer>

class QScrollBar;

namespace Wex {

class CScrollFrameWindow : public CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CScrollFrameWindow();
  ~CScrollFrameWindow() override;

  // The part of the window the content is drawn in: the window without the scroll bars that are shown.
  // (Hides the base's answer, which counts the scroll bars in.)
  Qel::CRect GetClientRect() const;
  void GetClientRect(Qel::CRect* rect) const { *rect = GetClientRect(); }

  // The content point shown at the client's top-left corner.
  Qel::CPoint GetScrollPosition() const { return m_position; }
  Qel::CSize GetScrollSize() const { return m_total; }
  Qel::CSize GetScrollLine() const { return m_line; }
  // The position is kept inside the content: it never passes total size − client size, nor goes below 0.
  void SetScrollSize(const Qel::CSize& total, bool redraw = true);
  void SetScrollLine(const Qel::CSize& line);
  void SetScrollOffset(const Qel::CPoint& position, bool redraw = true);
  // Moves the position by (dx, dy) within the content; answers whether it moved.
  bool Scroll(int dx, int dy, bool redraw = true);

  // Scroll bars that a frame around this window owns and lays out: from then on they stand for this window's own,
  // which go. They stay shown and are disabled while the content fits.
  void SetScrollBars(QScrollBar* horizontal, QScrollBar* vertical);
  bool HasOwnScrollBars() const { return m_ownBars; }

  // Moves what the client area shows by (dx, dy) pixels and repaints the part that came in. A window whose child
  // windows do not all move with the content (a header that stays at the top) puts them back after the base.
  virtual void ScrollContents(int dx, int dy);

  // Scroll frames take part in the idle update wherever they sit, not only as the main or a modal window.
  void OnIdleUpdate() override { CFrameWindow::OnIdleUpdate(); }

protected:
  void OnAttach() override;
  LRESULT OnSizeMessage(UINT, WPARAM, LPARAM, bool& handled);
  LRESULT OnDestroyMessage(UINT, WPARAM, LPARAM, bool& handled);
  // Without Ctrl the wheel scrolls three lines a notch, vertically when the content is taller than the client,
  // otherwise horizontally.
  LRESULT OnMouseWheelMessage(UINT, WPARAM, LPARAM, bool& handled);

private:
  void LayoutBars();
  void ClampPosition();
  void StopIdleUpdates();
  void ConnectBar(QScrollBar* bar);

  Qel::CPoint m_position;
  Qel::CSize m_total;
  Qel::CSize m_line{1, 1};
  QPointer<QScrollBar> m_hBar;
  QPointer<QScrollBar> m_vBar;
  bool m_ownBars = true;
  int m_idleHandle = -1;
  bool m_syncing = false;
};

}  // namespace Wex
