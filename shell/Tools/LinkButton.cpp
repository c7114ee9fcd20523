/*
 * Draws a push button as a link and gives it a hand cursor or one from the resource library.
 * Painting happens in DrawItem, which asks the parent for a background brush through
 * WM_CTLCOLORBTN; that message is reflected back to OnCtlColorButton, so the button takes part in
 * its own colouring while it draws. Background erasing is suppressed because DrawItem fills the
 * whole item itself.
 */
#include "LinkButton.h"

#include "ResourceLibrary.h"

using namespace Wex;

WEX_MESSAGE_MAP(CLinkButton, CButton,
                {MapMessage(WM_SETCURSOR, &CLinkButton::OnSetCursor),
                 MapMessage(WM_ERASEBKGND, &CLinkButton::OnEraseBkgnd),
                 MapReflectedMessage(WM_CTLCOLORBTN, &CLinkButton::OnCtlColorButton)})

CLinkButton::CLinkButton() : m_cursor(Wex::LoadCursor(IDC_HAND)) {}

CLinkButton::~CLinkButton() = default;

bool CLinkButton::LoadCursorResource(const Qel::CUnicodeString& name) {
  Res::CResourceLibrary library = Res::GetResourceLibrary();
  if (!library.CursorExists(name)) return false;
  // Assigning destroys a cursor loaded earlier, which m_cursor may still point to, so m_cursor
  // must be set again straight after.
  m_loadedCursor = std::make_unique<QCursor>(library.LoadCursor(name));
  m_cursor = m_loadedCursor.get();
  return true;
}

LRESULT CLinkButton::OnSetCursor(UINT, WPARAM, LPARAM, bool& handled) {
  if (!m_cursor) {
    handled = false;
    return 0;
  }
  Wex::SetCursor(m_cursor);
  return 1;
}

LRESULT CLinkButton::OnCtlColorButton(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  // The parent's default processing runs first, so the text colour set below has the last word.
  const LRESULT brush = Wex::DefWindowProc(GetNotifyParent(GetSafeHwnd()), WM_CTLCOLORBTN, wParam, lParam);
  // A disabled link keeps the grey its drawing chose; only an enabled one takes the hot-track colour.
  if (auto* dc = reinterpret_cast<CDC*>(wParam); dc && IsWindowEnabled()) dc->SetTextColor(GetSysColor(COLOR_HOTLIGHT));
  return brush;
}

void CLinkButton::DrawItem(DRAWITEMSTRUCT* item) {
  QEL_ASSERT(item && item->hDC);
  CDC& dc = *item->hDC;
  const Qel::CRect itemRect = item->rcItem;

  HFONT windowFont = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
  if (!windowFont || GetObjectType(windowFont) != OBJ_FONT)
    windowFont = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  LOGFONT lf = windowFont->GetLogFont();
  lf.lfUnderline = true;
  // This font belongs to the function and must be out of the device context before it is
  // destroyed, hence the reselection of oldFont at the end.
  std::unique_ptr<CFont> underlined(CreateFontIndirect(lf));
  HFONT oldFont = dc.SelectObject(underlined.get());

  const COLORREF oldTextColor = dc.SetTextColor(GetSysColor(IsWindowEnabled() ? COLOR_HOTLIGHT : COLOR_GRAYTEXT));
  HBRUSH oldBrush = dc.SelectObject(GetSysColorBrush(COLOR_BTNFACE));
  // Without a parent, or when it returns no brush, the button-face brush selected above stays in
  // use.
  if (HWND parent = GetNotifyParent(GetSafeHwnd()))
    if (auto* brush =
            reinterpret_cast<HBRUSH>(Wex::SendMessage(parent, WM_CTLCOLORBTN, WPARAM(&dc), LPARAM(GetSafeHwnd()))))
      dc.SelectObject(brush);
  const int oldBkMode = dc.SetBkMode(TRANSPARENT);
  dc.FillRect(itemRect, static_cast<HBRUSH>(dc.GetCurrentObject(OBJ_BRUSH)));

  Qel::CRect focusRect = itemRect;
  const Qel::CUnicodeString text = GetWindowText();
  if (!text.IsEmpty()) {
    const DWORD style = GetStyle();
    UINT format = (style & BS_MULTILINE) ? UINT(DT_WORDBREAK) : UINT(DT_SINGLELINE | DT_END_ELLIPSIS);
    // The rectangle starts with no height; DT_CALCRECT then yields the size of the text without
    // drawing it.
    Qel::CRect measure(itemRect.left, itemRect.top, itemRect.right, itemRect.top);
    const int height = dc.DrawText(text, &measure, format | DT_CALCRECT);
    Qel::CRect box(itemRect.left, itemRect.top, itemRect.left + measure.Width(), itemRect.top + height);
    // BS_VCENTER is the top and bottom bits together, so it serves as the mask, and both bits or
    // neither mean centred. Text 14 high in an item 20 high moves down by 3.
    switch (style & BS_VCENTER) {
    case BS_BOTTOM:
      box.OffsetRect(0, itemRect.Height() - box.Height());
      break;
    case BS_TOP:
      break;
    default:
      box.OffsetRect(0, (itemRect.Height() - box.Height()) / 2);
      break;
    }
    switch (style & BS_CENTER) {
    case BS_RIGHT:
      box.OffsetRect(itemRect.Width() - box.Width(), 0);
      break;
    case BS_LEFT:
      break;
    default:
      box.OffsetRect((itemRect.Width() - box.Width()) / 2, 0);
      format |= DT_CENTER;
      break;
    }
    Qel::CRect clipped;
    clipped.IntersectRect(box, itemRect);
    dc.DrawText(text, &clipped, format);
    // The focus frame goes 2 pixels around the text and is later cut to the item; without text it
    // surrounds the whole item.
    focusRect = box;
    focusRect.InflateRect(2, 2);
  }
  if (item->itemState & ODS_FOCUS) {
    Qel::CRect shown;
    shown.IntersectRect(focusRect, itemRect);
    dc.DrawFocusRect(shown);
  }
  dc.SetTextColor(oldTextColor);
  dc.SetBkMode(oldBkMode);
  dc.SelectObject(oldBrush);
  dc.SelectObject(oldFont);
}
