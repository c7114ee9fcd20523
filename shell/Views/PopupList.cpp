/*
 * Fills a popup with a tree of entries and turns keys and mouse messages into running one of them.
 * Create builds the window, the tree and the first selection; while the popup runs, FilterMessage
 * selects or executes rows as the style bits allow. A tree row carries its entry's address as item
 * data, which is how a selection leads back to an action. A click outside takes another path: the
 * base class closes the popup and OnPopupClosed runs the default entry.
 */
#include "Views/PopupList.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QTreeWidget>
#include <algorithm>

using namespace Wex;

CEmptyListItem::CEmptyListItem() : CPopupListItem(Qel::GetMessageText("MSG_SH_EMPTY_POPUP_LIST_ITEM_TEXT"), -1, -1) {}

// Bit 0x40 asked the system for a drop shadow on one old system only; the desktop's compositor draws the
// shadows of popups here, so the bit changes nothing.
CPopupList::CPopupList(UINT style)
    : CPopupFrame((style & KeepOutsideClick) != 0, (style & SwallowOutsideMoves) != 0), m_style(style) {}

CPopupList::~CPopupList() = default;

bool CPopupList::Create(HWND owner, const Qel::CRect& rect, bool fitToItems, int frameKind,
                        const Qel::CArray<CPopupListItem*>& items, int selected, const CImageList* images, CFont* font,
                        bool boldDefault) {
  m_boldDefault = boldDefault;
  static const DWORD kFrames[] = {0, WS_BORDER, WS_DLGFRAME, WS_THICKFRAME};
  if (frameKind < 0 || frameKind > 3) Qel::GenerateInternalError();
  if (!CPopupFrame::Create(owner, rect, {}, WS_POPUP | kFrames[frameKind], WS_EX_TOPMOST)) return false;
  GetSafeHwnd()->setCursor(Qt::ArrowCursor);

  if (!m_tree.Create(GetSafeHwnd(), GetClientRect(), {},
                     WS_CHILD | WS_VISIBLE | TVS_NOHSCROLL | TVS_FULLROWSELECT | TVS_SHOWSELALWAYS))
    return false;
  auto* tree = static_cast<QTreeWidget*>(m_tree.GetSafeHwnd());
  // The frame of the popup is drawn by the tree that fills it.
  switch (frameKind) {
  case 0:
    tree->setFrameStyle(QFrame::NoFrame);
    break;
  case 1:
    tree->setFrameStyle(QFrame::Box | QFrame::Plain);
    tree->setLineWidth(1);
    break;
  case 2:
    tree->setFrameStyle(QFrame::Panel | QFrame::Raised);
    tree->setLineWidth(2);
    break;
  default:
    tree->setFrameStyle(QFrame::WinPanel | QFrame::Raised);
    break;
  }
  tree->setRootIsDecorated(false);
  tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  tree->setAllColumnsShowFocus(true);
  tree->setMouseTracking(true);
  if (images) {
    m_imageCount = images->GetImageCount();
    m_tree.SetImageList(images);
  }
  if (font) m_tree.SetFont(font);

  m_tree.DeleteAllItems();
  m_defaultItem = nullptr;
  HTREEITEM toSelect = nullptr;
  for (int i = 0; i < items.GetSize(); ++i) {
    CPopupListItem* entry = items[i];
    // An index of -1 becomes the last image, so a list of 5 images gives 4. With no image list the
    // count is 0 and the index stays -1.
    const int image = entry->GetImage() == -1 ? m_imageCount - 1 : entry->GetImage();
    const int selectedImage = entry->GetSelectedImage() == -1 ? m_imageCount - 1 : entry->GetSelectedImage();
    HTREEITEM item = m_tree.InsertItem(entry->GetText(), image, selectedImage, TviRoot(), TviLast());
    m_tree.SetItemData(item, std::intptr_t(entry));
    // An index that matches no entry selects nothing and leaves the popup without a default entry.
    if (selected == -1 ? i == 0 : i == selected) toSelect = item;
  }
  if (toSelect) {
    m_tree.SelectItem(toSelect);
    if (selected != -1) {
      if (m_boldDefault) m_tree.SetItemState(toSelect, TVIS_BOLD, TVIS_BOLD);
      m_defaultItem = reinterpret_cast<CPopupListItem*>(m_tree.GetItemData(toSelect));
    }
  }
  // RunModal gives the focus to the work area window, and FilterMessage acts on Return and Escape
  // only when they are aimed at the tree.
  SetWorkAreaWindow(&m_tree);
  if (fitToItems) FitToItems();
  return true;
}

void CPopupList::DoRecalcLayout() {
  if (m_tree.IsWindow()) m_tree.MoveWindow(GetClientRect());
}

// Takes the rightmost and lowest text edges of the entries in the popup's client coordinates and
// cuts off the space beyond them. The window never grows here: entries that reach past the client
// area give a negative surplus, which counts as 0.
void CPopupList::FitToItems() {
  int right = 0, bottom = 0;
  for (HTREEITEM item = m_tree.GetRootItem(); item; item = m_tree.GetNextSiblingItem(item)) {
    Qel::CRect text;
    if (!m_tree.GetItemRect(item, &text, true)) continue;
    m_tree.MapWindowPoints(GetSafeHwnd(), &text);
    right = std::max(right, text.right);
    bottom = std::max(bottom, text.bottom);
  }
  // The tree's own frame lies beside and below the entries too.
  const int frame = static_cast<QFrame*>(m_tree.GetSafeHwnd())->frameWidth();
  const Qel::CRect client = GetClientRect();
  Qel::CRect window = GetWindowRect();
  // With a client bottom of 200, a lowest text edge of 120 and a frame of 1, the window loses 79
  // at the bottom.
  window.bottom -= std::max(0, client.bottom - (bottom + frame));
  const int scrollBar = (GetStyle() & WS_VSCROLL) ? GetSystemMetrics(SM_CXVSCROLL) : 0;
  window.right -= std::max(0, client.right - (right + frame) - scrollBar);
  SetWindowPos(nullptr, window.left, window.top, window.Width(), window.Height(),
               SWP_NOACTIVATE | SWP_NOZORDER | SWP_NOOWNERZORDER);
}

void CPopupList::ExecuteSelected() {
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return;
  auto* entry = reinterpret_cast<CPopupListItem*>(m_tree.GetItemData(item));
  // The popup is hidden and its loop told to end before the action runs. ClosePopup, unlike
  // CloseAndNotify, does not reach OnPopupClosed, so the default entry is not run in addition to
  // the chosen one.
  ClosePopup();
  if (entry) entry->Execute();
}

bool CPopupList::SelectAt(HWND window, LPARAM lParam) {
  // Mouse messages of the tree arrive on its viewport, in the viewport's coordinates.
  const QPoint at = window->mapTo(m_tree.GetSafeHwnd(), PointFromLParam(lParam).Q());
  UINT flags = 0;
  HTREEITEM item = m_tree.HitTest(Qel::CPoint(at.x(), at.y()), &flags);
  if (!item || !(flags & 0x6E)) return false;
  m_tree.SelectItem(item);
  return true;
}

bool CPopupList::FilterMessage(MSG* msg) {
  HWND tree = m_tree.GetSafeHwnd();
  if (msg->hwnd && tree && (msg->hwnd == tree || tree->isAncestorOf(msg->hwnd))) {
    switch (msg->message) {
    case WM_KEYDOWN:
      if (msg->wParam == VK_RETURN)
        ExecuteSelected();
      else if (msg->wParam == VK_ESCAPE)
        ClosePopup();
      break;
    case WM_MOUSEMOVE:
      if (m_style & SelectOnHover) SelectAt(msg->hwnd, msg->lParam);
      break;
    case WM_LBUTTONUP:
      // Selecting first makes the row under the pointer the one that runs, whatever was selected
      // before; a miss runs nothing.
      if ((m_style & ExecuteOnButtonUp) && SelectAt(msg->hwnd, msg->lParam)) ExecuteSelected();
      break;
    case WM_LBUTTONDBLCLK:
      if ((m_style & ExecuteOnDoubleClick) && SelectAt(msg->hwnd, msg->lParam)) ExecuteSelected();
      break;
    default:
      break;
    }
  }
  // Messages handled above go on to the base class too, which deals with presses outside the
  // popup.
  return CPopupFrame::FilterMessage(msg);
}

void CPopupList::OnPopupClosed() {
  if (m_defaultItem) m_defaultItem->Execute();
}
