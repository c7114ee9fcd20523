// The thumbnail view's mouse, rubber band, keyboard and commands.

#include "Explorer/Items/ThumbnailViewScopes.h"
#include "Tools/SelectionUndo.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Common/ImageLoadingCallback.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "FrameBase/BatchPartDataSource.h"
#include "Explorer/Base/BatchEditor.h"
#include "FrameBase/MainFrameBars.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Services/ShellSettings.h"
#include "Project/BatchProcess.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "Shared/ObjectSelector.h"
#include "WexApp.h"
#include "WexGdi.h"
#include "WexMenu.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>
#include <cmath>

using namespace FormsController;

// ---- mouse

Wex::LRESULT CThumbnailView::OnLButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  // The press selects what can be settled at once; toggling with Ctrl and narrowing a larger
  // selection wait for OnLButtonUp, because the press may still turn into a drag.
  CThumbnailRedrawScope redraw(this);
  EndBand();
  SetFocus();
  SetCapture();
  m_captured = true;
  // INT_MIN stands for no possible drag start. A real point is stored further down when an item is
  // hit, and OnMouseMove begins a drag only from such a point.
  m_mouseDown = QPoint(INT_MIN, INT_MIN);
  const QPoint client = Wex::PointFromLParam(lParam).Q();
  if (!GetSafeHwnd()->rect().contains(client)) return 0;
  const bool shift = wParam & Wex::MK_SHIFT, ctrl = wParam & Wex::MK_CONTROL;
  // Items are laid out in content coordinates: a click at y 50 in a view scrolled down by 300
  // looks for the item at y 350.
  const QPoint point = client + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  CPageWrapper* page = nullptr;
  CDocumentWrapper* document = ItemAt(point, &page);
  if (!document) {
    // Deferred before the selection is cleared below, so that listeners hear nothing until EndBand
    // lifts it. EndBand returns early without a band, so every deferral must be paired with
    // StartBand.
    DeferSelectionNotifications(true);
    StartBand(point);
    if (HasSelection() && !shift && !ctrl) ClearSelection();
    return 0;
  }
  m_mouseDown = client;
  // A plain press on an item that is already selected keeps the whole selection, so that all of it
  // can be dragged. Shift without Ctrl starts over, since the range is rebuilt from the anchor
  // below.
  if (HasSelection() && !ctrl && (shift || !IsSelected(document, page))) ClearSelection();
  if (page)
    FocusPage(page);
  else
    FocusDocument(document);
  // Shift alone selects from the anchor to the focus, and Ctrl+Shift adds that range to an
  // existing selection. Ctrl+Shift with nothing selected takes just the focused item, and Ctrl
  // alone selects nothing until the release.
  if (shift && (!ctrl || HasSelection()))
    SelectAnchorToFocus();
  else if (!ctrl || shift)
    SelectFocused();
  // True for a plain press and for Ctrl+Shift. Shift alone must leave the anchor, so that the next
  // Shift click measures its range from the same place; for Ctrl alone the release decides.
  if (shift == ctrl) AnchorToFocus();
  if (page) m_focusColumn = document->ColumnOf(page->index);
  return 0;
}

Wex::LRESULT CThumbnailView::OnLButtonUp(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  CThumbnailRedrawScope redraw(this);
  Wex::CWindow::ReleaseCapture();
  m_captured = false;
  m_mouseDown = QPoint(INT_MIN, INT_MIN);
  // A release that ends a band has no click meaning: MoveBand has already updated the selection.
  if (HasRubberBand()) {
    EndBand();
    return 0;
  }
  const bool shift = wParam & Wex::MK_SHIFT, ctrl = wParam & Wex::MK_CONTROL;
  const QPoint point = Wex::PointFromLParam(lParam).Q() + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  CPageWrapper* page = nullptr;
  CDocumentWrapper* document = ItemAt(point, &page);
  // Shift was dealt with completely on the press; going on would undo the range it selected.
  if (!document || shift || !m_focusDocument) return 0;
  if (IsSelected(document, page)) {
    if (ctrl) {
      DeselectFocused();
    } else {
      // With five items selected, a plain press on one of them kept all five. The release without
      // a drag reduces them to the focused one.
      ClearSelection();
      SelectFocused();
    }
  } else if (ctrl) {
    // The anchor follows a Ctrl click only when it adds to a selection; the first item picked this
    // way leaves the anchor where it was.
    if (HasSelection()) AnchorToFocus();
    SelectFocused();
  }
  return 0;
}

Wex::LRESULT CThumbnailView::OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  const QPoint point = Wex::PointFromLParam(lParam).Q() + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  CPageWrapper* page = nullptr;
  // The first click of the pair has already moved the focus, so it is enough to know that an item
  // was hit and not empty space.
  if (ItemAt(point, &page)) OpenFocused();
  return 0;
}

Wex::LRESULT CThumbnailView::OnRButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  {
    // The inner block ends the redraw scope before the message is passed on to the default
    // handling.
    CThumbnailRedrawScope redraw(this);
    EndBand();
    const QPoint client = Wex::PointFromLParam(lParam).Q();
    if (!GetSafeHwnd()->rect().contains(client)) return 0;
    SetFocus();
    SetCapture();
    m_captured = true;
    const bool shift = wParam & Wex::MK_SHIFT, ctrl = wParam & Wex::MK_CONTROL;
    const QPoint point = client + QPoint(GetScrollPosition().x, GetScrollPosition().y);
    CPageWrapper* page = nullptr;
    CDocumentWrapper* document = ItemAt(point, &page);
    if (!document) {
      // The right button draws a band too, with the same deferral, which OnRButtonUp ends through
      // EndBand.
      DeferSelectionNotifications(true);
      StartBand(point);
      if (HasSelection() && !shift && !ctrl) ClearSelection();
    } else if (!shift && !ctrl) {
      // A right press inside the selection keeps it, so that the context menu applies to all of
      // it; outside, the item under the pointer replaces it. With Shift or Ctrl held over an item,
      // focus and selection stay as they are.
      if (HasSelection() && !IsSelected(document, page)) ClearSelection();
      if (page)
        FocusPage(page);
      else
        FocusDocument(document);
      AnchorToFocus();
      if (!HasSelection()) SelectFocused();
      if (page) m_focusColumn = document->ColumnOf(page->index);
    }
  }
  handled = false;
  return 0;
}

Wex::LRESULT CThumbnailView::OnRButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  Wex::CWindow::ReleaseCapture();
  m_captured = false;
  // The band ends before the message goes on, so deferred selection notifications are no longer
  // held back when the default handling runs.
  EndBand();
  handled = false;
  return 0;
}

Wex::LRESULT CThumbnailView::OnMouseMove(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  if (m_documents.GetCount() == 0) return 0;
  const QPoint client = Wex::PointFromLParam(lParam).Q();
  const QPoint point = client + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  if ((wParam & (Wex::MK_LBUTTON | Wex::MK_RBUTTON)) && (m_captured || Wex::CWindow::GetCapture() == GetSafeHwnd())) {
    if (HasRubberBand()) {
      MoveBand(point, wParam & Wex::MK_CONTROL);
    } else if (m_mouseDown.x() != INT_MIN && !m_dropTarget->GetSource() &&
               (std::abs(client.x() - m_mouseDown.x()) > QApplication::startDragDistance() ||
                std::abs(client.y() - m_mouseDown.y()) > QApplication::startDragDistance())) {
      // Reset before the drag, so that one press starts one drag at most. With a start distance of
      // 10 pixels, moving 10 along an axis is still a click and 11 is a drag.
      m_mouseDown = QPoint(INT_MIN, INT_MIN);
      BeginDrag();
    }
    return 0;
  }
  if (!(wParam & (Wex::MK_LBUTTON | Wex::MK_RBUTTON)) && GetSafeHwnd()->rect().contains(client)) ShowTip(point);
  return 0;
}

void CThumbnailView::ShowTip(const QPoint& point) {
  CDocumentWrapper* document = DocumentAt(point);
  if (!document || !document->IsLoaded()) {
    QToolTip::hideText();
    return;
  }
  QString text;
  if (CPageWrapper* page = PageAt(point)) {
    // A mark's tip goes before the captions. A caption gets a tip only where it was cut off when
    // drawn, as otherwise its text can be read in place.
    const int mark = page->HitTestMark(point);
    if (mark == 0 || mark == 1)
      text = page->tips[mark];
    else if (page->caption1Truncated && document->GetCaptionRect(page->index, 1).contains(point))
      text = page->caption1;
    else if (page->caption2Truncated && document->GetCaptionRect(page->index, 2).contains(point))
      text = page->caption2;
  } else {
    const int part = document->HitTestHeader(point);
    // The label's index is its distance from THH_Label1, so the two label parts must keep
    // consecutive values, giving 0 and 1.
    if ((part == THH_Label1 || part == THH_Label2) && document->Labels().truncated[part - THH_Label1])
      text = document->Labels().text[part - THH_Label1];
    else if (part == THH_Caption && document->IsCaptionCut())
      text = document->GetCaption();
  }
  // Hiding matters here as well: the tip of the item the pointer has just left would otherwise
  // stay.
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  // The hit tests above needed content coordinates, while mapToGlobal expects a point in the
  // window, so the scroll offset comes off again.
  const QPoint client = point - QPoint(GetScrollPosition().x, GetScrollPosition().y);
  QToolTip::showText(GetSafeHwnd()->mapToGlobal(client), text, GetSafeHwnd());
}

// ---- rubber band

void CThumbnailView::StartBand(const QPoint& point) {
  m_band = QRect(point, point);
  m_bandStart = point;
  // An empty QRect has its right and bottom one less than its left and top: started at (100, 50),
  // the band's bottomRight is (99, 49). MoveBand reads that corner back as the previous pointer
  // position.
  m_band = QRect(point, QSize(0, 0));
}

void CThumbnailView::MoveBand(const QPoint& contentPoint, bool ctrl) {
  if (!HasRubberBand()) Qel::GenerateInternalError();
  QPoint point = contentPoint;
  QRect visible = GetVisibleContentRect();
  const QPoint scroll = RubberBandScroll(visible, point, QSize(GetScrollSize().cx, GetScrollSize().cy));
  if (!scroll.isNull()) {
    Scroll(scroll.x(), scroll.y(), true);
    // Scrolling moved the visible area, and the clamp below must use the new one.
    visible = GetVisibleContentRect();
  }
  // The moving corner stays within the visible area. With y 300 to 899 visible and the pointer at
  // 950 it stops at 899; once the view has scrolled by 50 it reaches 949.
  const QPoint clamped(std::clamp(point.x(), visible.left(), visible.right()),
                       std::clamp(point.y(), visible.top(), visible.bottom()));
  // m_band is kept as drawn, from the start to the pointer, and may have negative size when drawn
  // up or left. Only normalized copies are used for intersection and repainting.
  const QRect oldBand = QRect(m_bandStart, m_band.bottomRight()).normalized();
  const QRect newBand = QRect(m_bandStart, clamped).normalized();
  UpdateBandSelection(oldBand, newBand, ctrl);
  // The old area is repainted to erase the band and the new one to show it, each a pixel larger on
  // every side for the outline.
  InvalidateContent(oldBand.adjusted(-1, -1, 1, 1));
  m_band = QRect(m_bandStart, clamped);
  InvalidateContent(newBand.adjusted(-1, -1, 1, 1));
}

void CThumbnailView::UpdateBandSelection(const QRect& oldBand, const QRect& newBand, bool ctrl) {
  CThumbnailRedrawScope redraw(this);
  const auto apply = [&](bool inOld, bool inNew, bool selected, auto select, auto deselect) {
    // The sign carries the decision: above zero selects, below zero deselects, zero leaves the
    // item alone. Comparing old and new band lets an item change when the band reaches or leaves
    // it, not on every move.
    const int change = RubberBandChange(inOld, inNew, selected, ctrl);
    if (change > 0) select();
    if (change < 0) deselect();
  };
  // Pages and documents are not selected together: a document range shuts out the pages here, and
  // page mode shuts out the documents below. Page mode is read after this loop, so a change the
  // loop makes to it already counts.
  if (!m_rangeFirst) {
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      if (!document->IsLoaded()) continue;
      for (int p = 0; p < document->GetPageCount(); ++p) {
        CPageWrapper* page = document->GetPage(p);
        // Only the image area counts, so a band that crosses no more than the captions or gaps of
        // a cell does not touch the page.
        const QRect square = m_metrics.ImageArea(document->GetCellRect(p));
        apply(
            square.intersects(oldBand), square.intersects(newBand), page->selected, [&] { SelectPage(page); },
            [&] { DeselectPage(page); });
      }
    }
  }
  if (!m_pageMode) {
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      // A document is reached through its header caption. Unloaded documents take part as well,
      // unlike in the page loop, which needs their page entries.
      const QRect caption = document->GetHeaderPartRect(THH_Caption);
      apply(
          caption.intersects(oldBand), caption.intersects(newBand), document->IsSelected(),
          [&] { SelectDocument(document); }, [&] { DeselectDocument(document); });
    }
  }
}

void CThumbnailView::EndBand() {
  // Many handlers call this without asking whether a band exists. Returning here also keeps them
  // from lifting a deferral that no band started.
  if (!HasRubberBand()) return;
  // The area has to be taken from m_band before the INT_MIN rectangle overwrites it.
  InvalidateContent(m_band.normalized().adjusted(-1, -1, 1, 1));
  m_band = QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN, INT_MIN));
  DeferSelectionNotifications(false);
}

bool CThumbnailView::PreTranslateMessage(Wex::MSG* msg) {
  if ((msg->message == Wex::WM_SYSKEYDOWN && msg->wParam == Wex::VK_MENU) ||
      (msg->message == Wex::WM_KEYDOWN && msg->wParam == Wex::VK_ESCAPE))
    EndBand();
  // While a band is drawn, keyboard messages skip the base class's translation, so no shortcut
  // acts on a half-made selection, and OnKeyDown then drops key presses. Alt and Escape have ended
  // the band above and pass through normally.
  if (HasRubberBand() && msg->message >= 0x100 && msg->message <= 0x108) return false;
  return Wex::CScrollFrameWindow::PreTranslateMessage(msg);
}

Wex::LRESULT CThumbnailView::OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  InvalidateAll();
  handled = false;
  NotifySelectionChanged();
  return 0;
}

Wex::LRESULT CThumbnailView::OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Without the focus the band could not be cancelled from the keyboard, and its deferred
  // notifications would remain held back.
  EndBand();
  InvalidateAll();
  handled = false;
  return 0;
}

// ---- keyboard

Wex::LRESULT CThumbnailView::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  if (HasRubberBand()) return 0;
  const int key = int(wParam);
  if (m_documents.GetCount() > 0) {
    // The handlers below work from the focused item. If there is none and EnsureAnchor cannot
    // provide one, the key is swallowed.
    if (!m_focusDocument && !EnsureAnchor()) return 0;
    if (key == Wex::VK_RETURN) {
      OpenFocused();
      return 0;
    }
    const bool ctrl = Wex::GetKeyState(Wex::VK_CONTROL) < 0, shift = Wex::GetKeyState(Wex::VK_SHIFT) < 0;
    if (m_focusPage ? HandlePageKey(key, ctrl, shift) : HandleDocumentKey(key, ctrl, shift)) return 0;
  }
  handled = false;
  return 0;
}

bool CThumbnailView::HandlePageKey(int key, bool ctrl, bool shift) {
  CDocumentWrapper* document = m_focusDocument;
  const int i = m_focusPage->index, last = document->GetPageCount() - 1, columns = document->GetColumns();
  // A negative index gives no page, and MoveFocusTo then puts the focus on the document itself.
  // Left on the first page relies on this.
  const auto page = [&](CDocumentWrapper* d, int p) { return p < 0 ? nullptr : d->GetPage(p); };
  switch (key) {
  case Wex::VK_SPACE:
    ToggleFocusedSelection(ctrl, shift);
    return true;
  case Wex::VK_PRIOR:
    MoveFocusTo(document, page(document, 0), ctrl, shift);
    return true;
  case Wex::VK_NEXT:
    MoveFocusTo(document, page(document, last), ctrl, shift);
    return true;
  case Wex::VK_HOME:
    MoveFocusTo(document, page(document, AlignDown(i, columns)), ctrl, shift);
    return true;
  case Wex::VK_END:
    // Last page of the row, limited to the last page of the document: for page 7 in 3 columns, (7
    // + 3) / 3 * 3 - 1 is 8, and in a document whose last page is 7 the result is 7.
    MoveFocusTo(document, page(document, std::min((i + columns) / columns * columns - 1, last)), ctrl, shift);
    return true;
  case Wex::VK_LEFT: {
    const int p = document->PreviousPage(i);
    if (p >= 0) m_focusColumn = document->ColumnOf(p);
    MoveFocusTo(document, page(document, p), ctrl, shift);
    return true;
  }
  case Wex::VK_RIGHT: {
    const int p = document->NextPage(i);
    if (p >= 0) {
      m_focusColumn = document->ColumnOf(p);
      MoveFocusTo(document, page(document, p), ctrl, shift);
    } else {
      // Past the last page, Right goes to the next document's header and not to its first page; a
      // second Right enters the pages.
      const int next = m_documents.Next(document->GetIndex());
      if (next >= 0) MoveFocusTo(m_documents.GetAt(next), nullptr, ctrl, shift);
    }
    return true;
  }
  case Wex::VK_UP:
  case Wex::VK_DOWN: {
    // The neighbour in this document, else the first document on the way that has one when entered anew.
    const bool down = key == Wex::VK_DOWN;
    const auto neighbour = [&](CDocumentWrapper* d, int from) {
      // The column comes from m_focusColumn, which Up and Down never change, so passing through a
      // short row does not lose the column the user started in.
      return down ? d->PageBelow(from, m_focusColumn) : d->PageAbove(from, m_focusColumn);
    };
    const auto step = [&](int d) { return down ? m_documents.Next(d) : m_documents.Previous(d); };
    if (const int p = neighbour(document, i); p >= 0) {
      MoveFocusTo(document, page(document, p), ctrl, shift);
      return true;
    }
    for (int d = step(document->GetIndex()); d >= 0; d = step(d)) {
      CDocumentWrapper* other = m_documents.GetAt(d);
      // Without page entries there is nothing to land on, so the search goes on to the next
      // document. If none is found, the focus stays and the key still counts as handled.
      if (!other->IsLoaded()) continue;
      if (const int p = neighbour(other, -1); p >= 0) {
        MoveFocusTo(other, other->GetPage(p), ctrl, shift);
        break;
      }
    }
    return true;
  }
  default:
    return false;
  }
}

bool CThumbnailView::HandleDocumentKey(int key, bool ctrl, bool shift) {
  CDocumentWrapper* document = m_focusDocument;
  const int index = document->GetIndex();
  switch (key) {
  case Wex::VK_SPACE:
    ToggleFocusedSelection(ctrl, shift);
    return true;
  case Wex::VK_PRIOR:
  case Wex::VK_NEXT: {
    const int height = GetClientRect().Height();
    // A page step is measured from the document's middle. With top 1000, height 200 and a client
    // height of 600, Page Down looks at y 1700 and Page Up at y 500.
    const int y = document->GetTop() + document->GetTotalHeight() / 2 + (key == Wex::VK_NEXT ? height : -height);
    // Above the content the search is held at 0, which finds the first document; a miss below the
    // content falls back to the last one.
    int at = m_documents.FindAt(std::max(y, 0));
    if (at < 0) at = m_documents.GetCount() - 1;
    MoveFocusTo(m_documents.GetAt(at), nullptr, ctrl, shift);
    return true;
  }
  case Wex::VK_END:
    MoveFocusTo(m_documents.GetAt(m_documents.GetCount() - 1), nullptr, ctrl, shift);
    return true;
  case Wex::VK_HOME:
    MoveFocusTo(m_documents.GetAt(0), nullptr, ctrl, shift);
    return true;
  case Wex::VK_LEFT: {
    const int previous = m_documents.Previous(index);
    if (previous < 0) return true;
    CDocumentWrapper* p = m_documents.GetAt(previous);
    // Left from a header goes to the last page of the document before, the reverse of Right on a
    // last page. An unloaded or empty document offers only its header.
    if (p->IsLoaded() && p->GetPageCount() > 0) {
      m_focusColumn = p->ColumnOf(p->GetPageCount() - 1);
      MoveFocusTo(p, p->GetPage(p->GetPageCount() - 1), ctrl, shift);
    } else {
      MoveFocusTo(p, nullptr, ctrl, shift);
    }
    return true;
  }
  case Wex::VK_UP: {
    const int previous = m_documents.Previous(index);
    if (previous >= 0) MoveFocusTo(m_documents.GetAt(previous), nullptr, ctrl, shift);
    return true;
  }
  case Wex::VK_RIGHT: {
    if (document->IsLoaded() && document->GetPageCount() > 0) {
      m_focusColumn = 0;
      MoveFocusTo(document, document->GetPage(0), ctrl, shift);
    } else if (const int next = m_documents.Next(index); next >= 0) {
      MoveFocusTo(m_documents.GetAt(next), nullptr, ctrl, shift);
    }
    return true;
  }
  case Wex::VK_DOWN: {
    const int next = m_documents.Next(index);
    if (next >= 0) MoveFocusTo(m_documents.GetAt(next), nullptr, ctrl, shift);
    return true;
  }
  default:
    return false;
  }
}

void CThumbnailView::FindUnassembledDocument(bool forward, bool all) {
  CThumbnailRedrawScope redraw(this);
  const int count = m_documents.GetCount();
  if (count == 0) return;
  // The labels tested below are read from loaded entries only, so everything is loaded before the
  // search.
  LoadThumbnailRange(0, count - 1, true);
  // Without a focus the start is chosen so that the first step lands on an end: of 5 documents,
  // forward goes from 4 to 0 and backward from 5 to 4. With the focus on 2, forward visits 3, 4,
  // 0, 1 and then 2 itself.
  int i = m_focusDocument ? m_focusDocument->GetIndex() : (forward ? count - 1 : count);
  for (int step = 0; step < count; ++step) {
    i = forward ? (i + 1) % count : (i + count - 1) % count;
    CDocumentWrapper* document = m_documents.GetAt(i);
    if (!document->IsLoaded() || !(document->Labels().present[0] || document->Labels().present[1])) continue;
    if (!all) {
      const auto errors = document->GetDocument()->GetAssemblingErrors();
      // Unless all are wanted, a document whose single error is of this kind is passed over; a
      // second error of any kind makes it a match again.
      if (errors.GetSize() == 1 && errors[0]->GetKind() == AEK_DocumentError) continue;
    }
    ClearSelection();
    FocusDocument(document);
    AnchorToFocus();
    SelectFocused();
    return;
  }
  Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DOCUMENT_UNASSEMBLED_SEARCH_FINISHED"), Qel::MB_OK);
}

// ---- commands

bool CThumbnailView::CanSelectAll() const {
  if (m_pageMode) {
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      // The pages of an unloaded document are not known here, so it counts as having some left to
      // select.
      if (!document->IsLoaded()) return true;
      for (int p = 0; p < document->GetPageCount(); ++p)
        if (!document->GetPage(p)->selected) return true;
    }
    return false;
  }
  for (int d = 0; d < m_documents.GetCount(); ++d)
    if (!m_documents.GetAt(d)->IsSelected()) return true;
  return false;
}

bool CThumbnailView::CanDelete() const { return ThumbnailCanDeleteData() && HasSelection(); }

bool CThumbnailView::CanOpen() const { return GetSelectedObjects().GetSize() == 1; }

void CThumbnailView::OnUpdateSelectAll(Wex::CCmdUI* ui) { ui->Enable(CanSelectAll()); }
void CThumbnailView::OnUpdateDelete(Wex::CCmdUI* ui) { ui->Enable(CanDelete()); }
void CThumbnailView::OnUpdateOpen(Wex::CCmdUI* ui) { ui->Enable(CanOpen()); }

void CThumbnailView::DeleteSelection() {
  if (!HasSelection()) return;
  // Opened before the prompt, so every way out of this method ends in one layout that restores the
  // scroll position.
  CThumbnailLayoutScope scope(this, false);
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DELETE_SELECTED_ITEMS_PROMPT"), Qel::MB_YESNO) != Qel::IDYES) return;
  // The prompt is modal and the batch can change behind it, so the selection is checked once more.
  if (!HasSelection()) return;
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects = GetSelectedObjects();
  if (m_frame && !m_frame->QueryCanReleaseObjects(objects)) return;
  // Undone, the delete brings back what was selected, and with it the commands that act on it.
  std::unique_ptr<CSelectionUndoStep> step;
  if (FormsController::IUndoStack* stack = m_frame ? m_frame->GetUndoStack() : nullptr)
    step = std::make_unique<CSelectionUndoStep>(stack, GetTopLevelParent(), objects);
  DeleteObjects(objects);
  if (step) step->Commit(CSelectionUndoEvent::CSelection(), false);
}

void CThumbnailView::DeleteObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  if (m_pageMode) {
    // One call per document, in document order.
    std::vector<Qel::CArray<Qel::CPtr<IPage>>> groups;
    IDocument* current = nullptr;
    for (const auto& object : objects) {
      auto* page = dynamic_cast<IPage*>(object.Get());
      // Only the previous document is compared, so pages of one document must arrive together. A1,
      // A2, B1 makes a group of two and a group of one.
      if (page->GetDocument().Get() != current) {
        current = page->GetDocument().Get();
        groups.emplace_back();
      }
      groups.back().Add(page);
    }
    Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_DELETING_ITEMS"));
    for (const auto& group : groups) group[0]->GetDocument()->DeletePages(group);
    return;
  }
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  bool lockedMet = false;
  for (const auto& object : objects) {
    auto* document = dynamic_cast<IDocument*>(object.Get());
    // Locked documents are left out and the rest are still deleted: of three with one locked, two
    // go, and the message follows afterwards.
    if (document->IsLocked())
      lockedMet = true;
    else
      documents.Add(document);
  }
  if (!documents.IsEmpty()) {
    CBatchProcess run(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"),
                      Qel::GetMessageText("MSG_SH_DELETE_DOCUMENTS"), Qel::GetMessageText("MSG_SH_DELETE_DOCUMENTS"));
    // The batch is taken from the first document, so all of them must belong to the same one.
    documents[0]->GetBatch()->GetDocuments()->DeleteDocuments(documents);
    run.Finish(true);
  }
  if (lockedMet) Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DELETE_LOCKED_DOCUMENT"), Qel::MB_OK);
}

void CThumbnailView::OpenFocused() {
  const Qel::CArray<Qel::CPtr<Qel::IObject>> selected = GetSelectedObjects();
  // Unlike CanOpen this accepts an empty selection, because it is the focus that gets opened;
  // several selected items open nothing.
  if (selected.GetSize() > 1) return;
  CThumbnailRedrawScope redraw(this);
  if (m_focusDocument) OpenDocument(m_focusDocument->GetDocument(), m_focusPage ? m_focusPage->GetPage() : nullptr);
}

void CThumbnailView::OpenSelected() {
  const Qel::CArray<Qel::CPtr<Qel::IObject>> selected = GetSelectedObjects();
  if (selected.IsEmpty()) return;
  if (auto* page = dynamic_cast<IPage*>(selected[0].Get()))
    OpenDocument(page->GetDocument().Get(), page);
  else
    OpenDocument(dynamic_cast<IDocument*>(selected[0].Get()), nullptr);
}

void CThumbnailView::OpenDocument(IDocument* document, IPage* page) {
  if (!m_editor || !document) return;
  // These are undone in reverse: the busy count drops, then the focus and the selection come back,
  // and the single layout runs last. While the count is up, OnShowObject ignores requests to show
  // an object.
  CThumbnailLayoutScope scope(this, true);
  CThumbnailSelectionMemento selection(this);
  CThumbnailFocusMemento focus(this, false);
  CThumbnailCountLock busy(m_busyLock);
  m_editor->OpenDocument(document, page);
}

Qel::CUnicodeString CThumbnailView::GetContextMenuKey() const {
  if (m_pageMode) return "IDR_PM_THUMBNAIL_PAGE";
  return m_rangeFirst ? "IDR_PM_DOCUMENT_LOCAL" : "IDR_PM_BATCH_LOCAL";
}

Wex::LRESULT CThumbnailView::OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  TrackThumbnailMenu(this, GetContextMenuKey(), Wex::PointFromLParam(lParam), m_frame);
  return 0;
}

Wex::LRESULT CThumbnailView::OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  CObjectGroups& groups = ObjectGroupsOf(lParam);
  if (!m_batch || !HasSelection()) return 0;
  groups.push_back(std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>());
  // While the view is busy its group is added but stays empty, so the selection is not read in the
  // middle of an operation.
  if (m_busyLock == 0) *groups.back() = GetSelectedObjects();
  return 0;
}
