#pragma once
// A magnifier over a character: the page image around it at the zoom of the view it was opened on, placed so that
// the character in the popup lies over the character in the view. It closes at the next key, click or noticeable
// mouse movement; keys other than Enter and Esc go on to the window that opened it, so no typing is lost.

#include "EngineVerification.h"
#include "Views/PopupFrame.h"

#include <climits>

class CContextPopupFrame : public CPopupFrame {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // The pointer may move this far (pixels, on either axis) without closing the popup.
  static constexpr int MouseSlack = 10;

  // sourceRect and markRect are in pixels of the object's image bitmap; the zoom is the opening view's device
  // scale (pixels per point).
  CContextPopupFrame(FormsController::IVerificationObject* source, const Qel::CRect& sourceRect,
                     const Qel::CRect& markRect, int64_t zoomNumerator, int64_t zoomDenominator);
  // (x, y): where the owner shows the character's top-left, on the screen.
  bool Create(Wex::CWindow* owner, int x, int y);
  bool FilterMessage(Wex::MSG* msg) override;

  const Qel::CRect& GetSourceRect() const { return m_sourceRect; }
  // In the popup's client pixels.
  const Qel::CRect& GetMarkRect() const { return m_markRect; }

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnChar(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  FormsController::IVerificationObject* m_source;
  QImage m_bitmap;
  Qel::CRect m_sourceRect;
  Qel::CRect m_markRect;
  int64_t m_zoomNumerator;
  int64_t m_zoomDenominator;
  Qel::CPoint m_firstMousePoint{INT_MIN, INT_MIN};
  Wex::CWindow* m_owner = nullptr;
};
