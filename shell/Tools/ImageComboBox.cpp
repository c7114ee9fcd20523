/*
 * Draws the entries of a drop-down list as bitmaps and its edit part as text. An entry's value is
 * both its item data and the key into m_bitmaps, which is how measuring, drawing and deleting find
 * the picture. The window must be attached before entries are added, because attaching sets up the
 * watch that reports deleted items to DeleteItem. OnPaint draws the closed box and passes its edit
 * part through the same DrawItem as the list.
 */
#include "ImageComboBox.h"

#include "QelError.h"

#include <QComboBox>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>

using namespace Wex;

WEX_MESSAGE_MAP(CImageComboBox, CComboBox, {MapMessage(WM_PAINT, &CImageComboBox::OnPaint)})

CImageComboBox::CImageComboBox() = default;

CImageComboBox::~CImageComboBox() {
  // The watch goes first, so that no deletion notice arrives while the bitmaps are being cleared.
  m_deletionWatch.reset();
  m_bitmaps.clear();
}

bool CImageComboBox::Attach(UINT id, CWindow* parent) {
  if (!SubclassDlgItem(id, parent)) return false;
  QEL_ASSERT((GetStyle() & CBS_DROPDOWNLIST) == CBS_DROPDOWNLIST);
  // A dialog template knows only the kind of the box; drawing by its owner and keeping strings is what this
  // class is, so it says so itself.
  ModifyStyle(0, CBS_OWNERDRAWVARIABLE | CBS_HASSTRINGS);
  return true;
}

void CImageComboBox::OnAttach() {
  CComboBox::OnAttach();
  // The callback holds this object's address, so the watch must not outlive it; the destructor
  // sees to that.
  m_deletionWatch = std::make_unique<CItemDeletionWatch>(*this, [this](DELETEITEMSTRUCT* item) { DeleteItem(item); });
}

int CImageComboBox::AddItem(const Qel::CUnicodeString& text, const Qel::CUnicodeString& bitmapKey, DWORD value) {
  QEL_ASSERT(IsWindow());
  QEL_ASSERT(!m_bitmaps.contains(value));
  // Loaded before the string is added, so a load that throws leaves no entry without its picture.
  std::unique_ptr<CBitmap> bitmap(LoadBitmapResource(bitmapKey));
  const int index = AddString(text);
  QEL_ASSERT(index >= 0);
  // The value links the entry to its bitmap. Two entries with one value would share a map slot,
  // and deleting either would take the picture from both.
  SetItemData(index, std::intptr_t(value));
  m_bitmaps.insert_or_assign(value, std::move(bitmap));
  return index;
}

// The bitmap stays owned by the box; the pointer is good until the entry is deleted or the box
// goes.
const CBitmap* CImageComboBox::GetItemBitmap(DWORD value) const {
  const auto found = m_bitmaps.find(value);
  return found != m_bitmaps.end() ? found->second.get() : nullptr;
}

Qel::CSize CImageComboBox::GetDefaultItemSize() const {
  const Qel::CRect client = GetClientRect();
  return Qel::CSize(client.Width() + 4 - GetSystemMetrics(SM_CXHTHUMB), client.Height() + 4);
}

// The 4 extra pixels leave 2 on each side, just the thickness of the selection frame: a 32 by 16
// bitmap gets a 36 by 20 row.
Qel::CSize CImageComboBox::GetItemSize(DWORD value) const {
  if (const CBitmap* bitmap = GetItemBitmap(value))
    return Qel::CSize(bitmap->GetSize().cx + 4, bitmap->GetSize().cy + 4);
  return GetDefaultItemSize();
}

void CImageComboBox::MeasureItem(MEASUREITEMSTRUCT* item) {
  QEL_ASSERT(item);
  const Qel::CSize size = GetItemSize(DWORD(item->itemData));
  item->itemWidth = UINT(size.cx);
  item->itemHeight = UINT(size.cy);
}

// An opaque ExtTextOut with no text fills its rectangle with the background colour, which is why
// that colour is set and put back. The four strips are 2 pixels thick.
void CImageComboBox::DrawSelectionFrame(CDC* dc, const Qel::CRect& rect, COLORREF color) const {
  const COLORREF oldColor = dc->SetBkColor(color);
  const Qel::CRect sides[] = {
      Qel::CRect(rect.left, rect.top, rect.right, rect.top + 2),
      Qel::CRect(rect.left, rect.bottom - 2, rect.right, rect.bottom),
      Qel::CRect(rect.left, rect.top, rect.left + 2, rect.bottom),
      Qel::CRect(rect.right - 2, rect.top, rect.right, rect.bottom),
  };
  for (const Qel::CRect& side : sides) dc->ExtTextOut(side.left, side.top, ETO_OPAQUE, &side, {});
  dc->SetBkColor(oldColor);
}

// Two ways lead through here: list rows with a bitmap are drawn as pictures, while the edit part
// and rows without a bitmap are drawn as text.
void CImageComboBox::DrawItem(DRAWITEMSTRUCT* item) {
  QEL_ASSERT(IsWindow());
  QEL_ASSERT(item && item->hDC);
  CDC* dc = item->hDC;
  const Qel::CRect& rect = item->rcItem;
  const auto found = m_bitmaps.find(DWORD(item->itemData));
  const bool inList = !(item->itemState & ODS_COMBOBOXEDIT);
  if (inList && int(item->itemID) >= 0 && found != m_bitmaps.end()) {
    const bool selected = item->itemState & (ODS_SELECTED | ODS_FOCUS);
    if (item->itemAction & ODA_DRAWENTIRE) {
      CBitmap* bitmap = found->second.get();
      const Qel::CSize size = bitmap->GetSize();
      const std::unique_ptr<CDC> memory = CDC::CreateCompatibleDC(dc);
      CBitmap* old = memory->SelectObject(bitmap);
      dc->BitBlt(rect.left + (rect.Width() - size.cx) / 2, rect.top + (rect.Height() - size.cy) / 2, size.cx, size.cy,
                 memory.get(), 0, 0, SRCCOPY);
      // The bitmap belongs to the map, so it is taken out of the memory context before that
      // context goes.
      memory->SelectObject(old);
      if (selected) DrawSelectionFrame(dc, rect, GetSysColor(COLOR_HIGHLIGHT));
    } else if (item->itemAction & ODA_SELECT) {
      // A mere change of selection leaves the bitmap alone: the frame is drawn in the highlight
      // colour or wiped with the window colour.
      DrawSelectionFrame(dc, rect, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    }
    return;
  }
  // With no current entry the index is negative and the text stays empty, but the background is
  // still painted.
  const Qel::CUnicodeString text = int(item->itemID) >= 0 ? GetLBText(int(item->itemID)) : Qel::CUnicodeString();
  const int oldMode = dc->SetBkMode(TRANSPARENT);
  COLORREF textColor = GetSysColor(COLOR_WINDOWTEXT);
  // A disabled box gets no fill, so what the style has painted stays visible behind the grey text.
  if (item->itemState & ODS_DISABLED) {
    textColor = GetSysColor(COLOR_GRAYTEXT);
  } else if (item->itemState & ODS_FOCUS) {
    dc->FillSolidRect(rect, GetSysColor(COLOR_HIGHLIGHT));
    textColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
  } else {
    dc->FillSolidRect(rect, GetSysColor(COLOR_WINDOW));
  }
  const COLORREF oldText = dc->SetTextColor(textColor);
  dc->TextOut(rect.left + 2, rect.top + 2, text);
  if (item->itemState & ODS_FOCUS) dc->DrawFocusRect(rect);
  dc->SetTextColor(oldText);
  dc->SetBkMode(oldMode);
}

void CImageComboBox::DeleteItem(DELETEITEMSTRUCT* item) {
  QEL_ASSERT(item);
  // Entries added as plain strings may have no bitmap; erasing an absent key does nothing.
  m_bitmaps.erase(DWORD(item->itemData));
}

void CImageComboBox::AdjustDroppedWidth() {
  QEL_ASSERT(IsWindow());
  int width = 0, height = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const Qel::CSize size = GetItemSize(DWORD(GetItemData(i)));
    width = std::max(width, int(size.cx));
    height += size.cy;
  }
  int needed = width + 2 * GetSystemMetrics(SM_CXBORDER);
  // The summed row heights tell whether the list will scroll; if so, the scroll bar's width is
  // added so that it does not cover the pictures. The list is widened when too narrow, never made
  // narrower.
  if (height > GetDroppedControlRect(*this).Height() - 2 * GetSystemMetrics(SM_CYBORDER))
    needed += GetSystemMetrics(SM_CXVSCROLL);
  if (GetDroppedWidth(*this) < needed) SetDroppedWidth(needed);
}

LRESULT CImageComboBox::OnPaint(UINT, WPARAM, LPARAM, bool& handled) {
  auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd());
  if (!combo || (GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) == 0) {
    // Leaves the painting to the default handling when the box is not drawn by its owner.
    handled = false;
    return 0;
  }
  // The box's frame and button come from the style; the edit part is the owner's, as in the list.
  CPaintDC dc(this);
  QStyleOptionComboBox option;
  option.initFrom(combo);
  option.editable = false;
  option.frame = combo->hasFrame();
  option.subControls = QStyle::SC_All;
  QStyle* style = combo->style();
  style->drawComplexControl(QStyle::CC_ComboBox, &option, dc.GetPainter(), combo);
  DRAWITEMSTRUCT item;
  item.CtlType = ODT_COMBOBOX;
  item.CtlID = GetDlgCtrlID();
  item.itemID = UINT(GetCurSel());
  item.itemAction = ODA_DRAWENTIRE;
  // This flag sends DrawItem down its text path, even for an entry that has a bitmap.
  item.itemState = ODS_COMBOBOXEDIT;
  if (combo->hasFocus()) item.itemState |= ODS_SELECTED | ODS_FOCUS;
  if (!combo->isEnabled()) item.itemState |= ODS_DISABLED;
  item.hwndItem = combo;
  item.hDC = &dc;
  item.rcItem = Qel::CRect(style->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo));
  item.itemData = GetCurSel() >= 0 ? UINT_PTR(GetItemData(GetCurSel())) : 0;
  DrawItem(&item);
  return 0;
}
