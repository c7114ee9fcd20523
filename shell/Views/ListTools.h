#pragma once
// Small helpers that owner-drawn lists share: row colours, the check box of a row, selection changes.

#include "WexListCtrl.h"

Wex::COLORREF GetSelectionBackColor(bool focused, bool selected);
Wex::COLORREF GetListItemTextColor(bool selected, bool focused);
Wex::COLORREF GetListItemTextColorWithGray(bool disabled, bool focused, bool selected);
// The dimmed text of a row that stands for something not yet processed, on the highlight of a selected row:
// the grey text colour there would hardly differ from the highlight, so it is the highlight text mixed with a
// fifth of the highlight, still dimmer than the text of the other selected rows.
Wex::COLORREF GetDimmedSelectedTextColor();
void PaintListCheckBox(Wex::CDC* dc, const Qel::CRect& rect, bool checked, bool enabled);
void ClearListSelection(Wex::CListCtrl* list);
void SelectSingleListItem(Wex::CListCtrl* list, int row);
void SelectAllListItems(Wex::CListCtrl* list);
// A button whose style is one of the check-box kinds (two- or three-state, automatic or not).
bool IsCheckBoxWindow(Wex::HWND window);
void DrawRectangle(Wex::CDC* dc, const Qel::CRect& rect);
