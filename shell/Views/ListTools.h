#pragma once
// Small helpers that owner-drawn lists share: row colours, the check box of a row, selection changes.

#include "WexListCtrl.h"

Wex::COLORREF GetSelectionBackColor(bool focused, bool selected);
Wex::COLORREF GetListItemTextColor(bool selected, bool focused);
Wex::COLORREF GetListItemTextColorWithGray(bool disabled, bool focused, bool selected);
void PaintListCheckBox(Wex::CDC* dc, const Qel::CRect& rect, bool checked, bool enabled);
void ClearListSelection(Wex::CListCtrl* list);
void SelectSingleListItem(Wex::CListCtrl* list, int row);
void SelectAllListItems(Wex::CListCtrl* list);
// A button whose style is one of the check-box kinds (two- or three-state, automatic or not).
bool IsCheckBoxWindow(Wex::HWND window);
void DrawRectangle(Wex::CDC* dc, const Qel::CRect& rect);
