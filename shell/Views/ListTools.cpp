/*
 * Gives lists one shared set of system colours for rows and simple ways to change the selection.
 * The functions keep no state; the text and back colour functions must be given the same flags to
 * stay readable together.
 */
#include "Views/ListTools.h"

#include <QCheckBox>

using namespace Wex;

COLORREF GetSelectionBackColor(bool focused, bool selected) {
  if (!selected) return GetSysColor(COLOR_WINDOW);
  return GetSysColor(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE);
}

COLORREF GetListItemTextColor(bool selected, bool focused) {
  // A selected row without focus has the button face behind it, so it keeps the normal text
  // colour.
  return GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
}

COLORREF GetListItemTextColorWithGray(bool disabled, bool focused, bool selected) {
  return disabled ? GetSysColor(COLOR_GRAYTEXT) : GetListItemTextColor(selected, focused);
}

COLORREF GetDimmedSelectedTextColor() {
  const COLORREF text = GetSysColor(COLOR_HIGHLIGHTTEXT), back = GetSysColor(COLOR_HIGHLIGHT);
  // Works per channel: text 255 on highlight 120 gives (1020 + 120) / 5 = 228.
  const auto mix = [](int t, int b) { return (4 * t + b) / 5; };
  return RGB(mix(GetRValue(text), GetRValue(back)), mix(GetGValue(text), GetGValue(back)),
             mix(GetBValue(text), GetBValue(back)));
}

void PaintListCheckBox(CDC* dc, const Qel::CRect& rect, bool checked, bool enabled) {
  Qel::CRect r = rect;
  dc->DrawFrameControl(&r, DFC_BUTTON,
                       DFCS_BUTTONCHECK | (checked ? UINT(DFCS_CHECKED) : 0u) | (enabled ? 0u : UINT(DFCS_INACTIVE)));
}

void ClearListSelection(CListCtrl* list) {
  // The search goes on below the row just cleared, so clearing does not disturb it.
  for (int r = list->GetNextItem(-1, LVNI_SELECTED); r != -1; r = list->GetNextItem(r, LVNI_SELECTED))
    list->SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
}

void SelectSingleListItem(CListCtrl* list, int row) {
  ClearListSelection(list);
  // The row must be a real one, since -1 addresses every row, as SelectAllListItems uses it.
  list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list->SetSelectionMark(row);
}

void SelectAllListItems(CListCtrl* list) { list->SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED); }

bool IsCheckBoxWindow(HWND window) {
  if (!qobject_cast<QAbstractButton*>(window)) return false;
  // A control with a window object may carry style bits its widget has no property for.
  if (CWindow* w = CWindow::FromHandlePermanent(window)) {
    // The low four bits hold the button kind as one number, so they are compared whole and not
    // tested as flags.
    const DWORD kind = w->GetStyle() & 0xF;
    return kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_3STATE || kind == BS_AUTO3STATE;
  }
  return qobject_cast<QCheckBox*>(window) != nullptr;
}

void DrawRectangle(CDC* dc, const Qel::CRect& rect) { dc->Rectangle(rect); }
