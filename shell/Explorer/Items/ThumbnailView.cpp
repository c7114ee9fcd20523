/*
 * Shows a batch as a scrolling stack of documents, each a header with its page pictures below, and
 * keeps the selection, focus and anchor in it. SetBatch subscribes to the batch, builds the
 * document entries, loads enough of them to fill the window and lays them out; the other entries
 * and the pictures come later in small idle steps driven by a timer, a posted WM_NULL and the idle
 * update. Positions are kept in content coordinates and shifted by the scroll position for
 * painting. The selection holds either pages or documents, never both. Counters such as
 * m_paintLock and m_layoutLock hold back painting, layout and loading while the entries change, so
 * code that replaces entries must take them first.
 */
#include "Explorer/Items/ThumbnailView.h"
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

namespace {

// The size is read from the settings at each call, with 128 when there are no settings. The
// picture storage gets this function rather than a number, so it follows a later change of the
// setting.
int SettingsSize() {
  CShellSettings* settings = CShellSettings::Instance();
  return settings ? settings->m_thumbnailSize : 128;
}

QColor LabelColor() {
  CMarkColorSettings* colors = CMarkColorSettings::Instance();
  return Wex::ToQColor(colors ? Wex::COLORREF(colors->UncertainColor.Get()) : Wex::RGB(239, 70, 22));
}

// Gives a null image when the library has no bitmap of that name.
QImage LoadStrip(const char* key) {
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  return library.BitmapExists(key) ? library.LoadBitmap(key) : QImage();
}

}  // namespace

// WM_NULL has a real handler here: OnTimer posts it as the wake-up for the next step of idle
// loading.
WEX_MESSAGE_MAP(CThumbnailView, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CThumbnailView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CThumbnailView::OnSize),
                 Wex::MapMessage(Wex::WM_TIMER, &CThumbnailView::OnTimer),
                 Wex::MapMessage(Wex::WM_NULL, &CThumbnailView::OnNull),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CThumbnailView::OnSetFocus),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CThumbnailView::OnKillFocus),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CThumbnailView::OnKeyDown),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CThumbnailView::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CThumbnailView::OnLButtonUp),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CThumbnailView::OnLButtonDblClk),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CThumbnailView::OnRButtonDown),
                 Wex::MapMessage(Wex::WM_RBUTTONUP, &CThumbnailView::OnRButtonUp),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CThumbnailView::OnMouseMove),
                 Wex::MapMessage(Wex::WM_MOUSEWHEEL, &CThumbnailView::OnMouseWheel),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CThumbnailView::OnContextMenu),
                 Wex::MapMessage(Wex::WM_DESTROY, &CThumbnailView::OnDestroy),
                 Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CThumbnailView::OnGetObjects),
                 Wex::MapCommand(ID_EDIT_SELECT_ALL, &CThumbnailView::OnSelectAllCommand),
                 Wex::MapUpdateUI(ID_EDIT_SELECT_ALL, &CThumbnailView::OnUpdateSelectAll),
                 Wex::MapCommand(ID_EDIT_DELETE, &CThumbnailView::OnDeleteCommand),
                 Wex::MapUpdateUI(ID_EDIT_DELETE, &CThumbnailView::OnUpdateDelete),
                 Wex::MapCommand(ID_OPEN, &CThumbnailView::OnOpenCommand),
                 Wex::MapUpdateUI(ID_OPEN, &CThumbnailView::OnUpdateOpen),
                 Wex::MapCommand(ID_THUMBNAIL_SMALL, &CThumbnailView::OnSizeSmall),
                 Wex::MapCommand(ID_THUMBNAIL_MEDIUM, &CThumbnailView::OnSizeMedium),
                 Wex::MapCommand(ID_THUMBNAIL_LARGE, &CThumbnailView::OnSizeLarge),
                 Wex::MapCommand(ID_THUMBNAIL_ZOOM_IN, &CThumbnailView::OnZoomIn),
                 Wex::MapCommand(ID_THUMBNAIL_ZOOM_OUT, &CThumbnailView::OnZoomOut)})

CThumbnailView::CThumbnailView(IBatch* batch, IBatchEditor* editor)
    : m_editor(editor),
      m_images(new CThumbnailImagesStorage([] { return SettingsSize(); })),
      m_documents(&m_metrics),
      m_initialBatch(batch),
      m_documentSink(new CSink<IDocument>),
      m_definitionSink(new CSink<IDocumentTemplate>),
      m_dropTarget(std::make_unique<CThumbnailDropTarget>(this)) {
  // The object belongs to its window from here on and is deleted when the window is destroyed.
  SetDeleteOnDestroy(true);
  // The documents were given a pointer to m_metrics in the initializer list, so values filled in
  // here and later in Create reach them without another call.
  m_metrics.images = m_images.Get();
  m_metrics.selectionChanged = [this] { NotifySelectionChanged(); };
  m_metrics.squareSize = SettingsSize();
  m_documentSink->changed = [this](auto added, auto removed, auto changed) {
    OnDocumentsChanged(added, removed, changed);
  };
  m_documentSink->reset = [this] { OnDocumentsReset(); };
  // Added definitions are passed over. Removed and changed ones are gathered into one list, so
  // OnDefinitionsChanged runs once for a notice that carries both, and not at all when the list is
  // empty.
  m_definitionSink->changed = [this](auto, auto removed, auto changed) {
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> definitions;
    if (removed) definitions.insert(definitions.end(), removed->begin(), removed->end());
    if (changed) definitions.insert(definitions.end(), changed->begin(), changed->end());
    if (!definitions.IsEmpty()) OnDefinitionsChanged(definitions);
  };
  m_definitionSink->reset = [this] { InvalidateAll(); };
}

// After an ordinary window destruction OnDestroy has already let go of the batch and little is
// left to do here. The full path matters for a view deleted with its batch still set. m_batch may
// be read once m_project is set, since SetBatch fills both together.
CThumbnailView::~CThumbnailView() {
  const bool open = m_project && m_project->IsOpen() && !m_batch->IsDeleted();
  if (!open) m_documents.ForgetSubscriptions();
  if (m_advisedDocuments && open) m_advisedDocuments->Unadvise(m_documentSink.Get());
  // The definitions belong to the project and not to the batch, so this subscription is ended even
  // if the batch was deleted, as long as the project is open.
  if (m_advisedDefinitions && m_project && m_project->IsOpen()) m_advisedDefinitions->Unadvise(m_definitionSink.Get());
  m_documents.Clear();
}

// Makes the window and then whatever the first layout depends on: fonts, their heights and the
// content width in m_metrics. A null parent or a window that could not be made is an internal
// error.
void CThumbnailView::Create(CExplorerFrame* parent) {
  if (!parent) Qel::GenerateInternalError();
  m_frame = parent;
  Wex::CScrollFrameWindow::Create(parent->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0,
                                  CONTROL_ID);
  if (!IsWindow()) Qel::GenerateInternalError();
  m_dropTarget->Register(this);
  m_frame->Advise(this, 0);
  m_headerIcons = LoadStrip("IDB_PM_PROJECT_TREE_32");
  m_markIcons = LoadStrip("IDB_PM_THUMBNAIL_ICONS");
  m_captionFont = m_labelFont = QApplication::font();
  m_metrics.captionFontHeight = QFontMetrics(m_captionFont).height();
  m_metrics.labelFontHeight = QFontMetrics(m_labelFont).height();
  m_metrics.contentWidth = GetClientRect().Width();
  GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
  GetSafeHwnd()->setMouseTracking(true);
  // The batch given to the constructor waits until now because loading and layout need the
  // window's size and the font heights set above.
  SetBatch(m_initialBatch.Get());
  SetFocus();
  SetTimer(IDLE_TIMER, IDLE_TIMER_PERIOD);
  m_images->ScalePlaceholders();
}

// Undoes Create while the window still exists: the rubber band ends, an open layout scope is
// cancelled, the batch is released, and the drop target, frame subscription and timer go. Leaving
// handled false passes the message on to the base class.
Wex::LRESULT CThumbnailView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  EndBand();
  if (m_layoutScope) m_layoutScope->Cancel();
  SetBatch(nullptr);
  m_dropTarget->Revoke();
  if (m_frame) m_frame->Unadvise(this);
  KillTimer(IDLE_TIMER);
  handled = false;
  return 0;
}

// ---- batch

void CThumbnailView::SetBatch(IBatch* batch) {
  // A batch deleted meanwhile has nothing left to show.
  if (batch && batch->IsDeleted()) batch = nullptr;
  // Setting the same batch again changes nothing, so selection and scroll position survive it.
  if (batch == m_batch.Get()) return;
  // The counters stay raised until the method returns, so painting, size messages and idle steps
  // that come in between do not work on half-replaced entries.
  CThumbnailCountLock busy(m_busyLock), layout(m_layoutLock), paint(m_paintLock), idle(m_idleLoadLock);
  {
    CThumbnailRedrawScope redraw(this);
    // Selection, focus and anchor are plain pointers to entries, so they must go before
    // m_documents.Clear destroys what they point to.
    ClearSelection();
    ClearFocus();
    ClearAnchor();
  }
  if (m_batch) {
    // A deleted batch or a closed project has dropped the subscriptions already.
    const bool open = m_project->IsOpen() && !m_batch->IsDeleted();
    if (!open) m_documents.ForgetSubscriptions();
    if (m_advisedDocuments && open) m_advisedDocuments->Unadvise(m_documentSink.Get());
    if (m_advisedDefinitions && m_project->IsOpen()) m_advisedDefinitions->Unadvise(m_definitionSink.Get());
    m_advisedDocuments = nullptr;
    m_advisedDefinitions = nullptr;
    m_documents.Clear();
    SetWindowText({});
  }
  m_batch = batch;
  m_project = nullptr;
  if (m_batch) {
    m_project = m_batch->GetProject();
    m_advisedDocuments = m_batch->GetDocuments();
    m_advisedDocuments->Advise(m_documentSink.Get(), 0);
    m_advisedDefinitions = m_project->GetDocumentDefinitions();
    m_advisedDefinitions->Advise(m_definitionSink.Get(), 0);
    m_documents.Build(m_batch.Get());
    SetWindowText(m_batch->GetName());
  }
  m_images->Clear();
  // The count must be 0 before LoadVisibleEntries runs: LoadThumbnailRange returns at once for a
  // range below it, and a count left from the previous batch would leave the new documents
  // unloaded.
  m_validCount = 0;
  m_rememberFocus = m_rememberAnchor = false;
  m_dropPosition = {};
  if (m_batch && IsWindow()) LoadVisibleEntries();
  // This method's own hold on painting is lifted for the layout and taken back afterwards, so the
  // counter is balanced when the lock object releases it.
  --m_paintLock;
  Relayout();
  ++m_paintLock;
  InvalidateAll();
}

// Loads from the first document on until the window is filled, so the first paint already shows
// real pages. The rest is left to the idle steps.
void CThumbnailView::LoadVisibleEntries() {
  const int count = m_documents.GetCount();
  if (count == 0) return;
  const int bottom = GetScrollPosition().y + GetClientRect().Height();
  // Documents grow as they load: load one more until the loaded ones reach the window's bottom.
  int last = std::max(m_validCount, 0);
  // The document's place is read after the load because LoadThumbnailRange lays out again when it
  // loaded something. With a window bottom at 600 and documents 250 high, the loop ends with the
  // third one, which reaches 750.
  while (last < count) {
    LoadThumbnailRange(0, last, true);
    const CDocumentWrapper* document = m_documents.GetAt(last);
    if (document->GetTop() + document->GetTotalHeight() >= bottom) break;
    ++last;
  }
}

// ---- layout

int CThumbnailView::GetThumbnailSize() const { return m_metrics.squareSize; }

// Lays out all documents for a given width and returns the height they need, with 30 pixels of
// space below the last one. A last document at 900 with a height of 250 gives 1180; no documents
// give 0. The width stays in m_metrics, so the last call decides what is painted.
int CThumbnailView::LayoutAt(int width) {
  m_metrics.contentWidth = width;
  const int deferral = m_metrics.layoutDeferral;
  // Deferral is switched off for the measurement, since the caller needs final heights at once,
  // and put back afterwards.
  m_metrics.layoutDeferral = 0;
  m_documents.RelayoutAll();
  if (m_documents.GetCount() > 0) m_documents.Restack(0);
  m_metrics.layoutDeferral = deferral;
  if (m_documents.GetCount() == 0) return 0;
  const CDocumentWrapper* last = m_documents.GetAt(m_documents.GetCount() - 1);
  return last->GetTop() + last->GetTotalHeight() + 30;
}

// Without a window, or while m_relayoutLock is held, the request is dropped and not remembered.
void CThumbnailView::Relayout() {
  if (m_relayoutLock > 0 || !IsWindow()) return;
  if (m_layoutScope) return;  // the open scope lays out when it ends
  CThumbnailLayoutScope scope(this, true);
}

// Finds the content size and whether scroll bars are needed. The two depend on each other: a
// vertical bar narrows the window, which can put fewer pages in a row and make the content higher.
// So the content is measured at the full width first, and again beside a vertical bar if it does
// not fit.
void CThumbnailView::DoLayout(QSize* total, bool* bars) {
  CThumbnailCountLock busy(m_busyLock), paint(m_paintLock);
  QWidget* widget = GetSafeHwnd();
  const int W = widget->width(), H = widget->height();
  if (m_documents.GetCount() == 0) {
    m_metrics.contentWidth = W;
    *total = QSize(0, 0);
    *bars = false;
    SetScrollSize(Qel::CSize(0, 0));
    return;
  }
  // The content never gets narrower than one cell and its margin; a smaller window scrolls
  // sideways instead.
  const int minW = m_metrics.CellWidth() + 15;
  const int vbar = Wex::GetSystemMetrics(Wex::SM_CXVSCROLL), hbar = Wex::GetSystemMetrics(Wex::SM_CYHSCROLL);
  const int w1 = std::max(W, minW);
  const int h1 = LayoutAt(w1);
  if (w1 <= W && h1 <= H) {
    *total = QSize(W, H);
    *bars = false;
  } else {
    const int w2 = std::max(W - vbar, minW);
    const int h2 = LayoutAt(w2);
    *bars = true;
    // Three outcomes: both bars, a horizontal bar alone, or a vertical bar alone. Take a window of
    // 100 by 400, a minimum width of 150, bars of 17 and a content height of 300. Both widths come
    // out as 150, 300 fits into 383, and 83 is less than 150, so the horizontal bar alone remains
    // and the total is 150 by 383.
    if (W - vbar < w2 && h2 > H - hbar) {
      *total = QSize(w2, h2);
    } else if (h1 <= H - hbar && W - vbar < w2) {
      *total = QSize(w1, H - hbar);
      // The last measurement was made at w2, so the documents are laid out again at the width that
      // was chosen.
      LayoutAt(w1);
    } else {
      *total = QSize(w2, h2);
    }
  }
  SetScrollSize(Qel::CSize(total->width(), total->height()), false);
  // A scroll step is half the content width sideways and a fifth of the window height downwards,
  // 120 pixels in a window 600 high. The lower limit of 1 keeps scrolling possible in a tiny
  // window.
  if (*bars) SetScrollLine(Qel::CSize(std::max(1, m_metrics.contentWidth / 2), std::max(1, H / 5)));
}

// The scroll position as a share of the distance that can be scrolled, 0 when everything fits.
// ApplyScroll turns it back into pixels after the content height has changed.
double CThumbnailView::ScrollFraction() const {
  const int range = GetScrollSize().cy - GetClientRect().Height();
  return range > 0 ? double(GetScrollPosition().y) / range : 0.0;
}

// Puts the view at the same share of the new range: 0.25 of a range of 400 is 100. If the focus
// was visible before, it is then scrolled back into the window, which may move the view away from
// that share.
void CThumbnailView::ApplyScroll(double fraction, bool keepFocus, bool focusWasVisible) {
  const int range = GetScrollSize().cy - GetClientRect().Height();
  const int y = range > 0 ? int(std::lround(range * fraction)) : 0;
  SetScrollOffset(Qel::CPoint(GetScrollPosition().x, y), false);
  if (keepFocus && focusWasVisible) EnsureFocusVisible();
  InvalidateAll();
}

QRect CThumbnailView::GetVisibleContentRect() const {
  const Qel::CRect client = GetClientRect();
  return QRect(GetScrollPosition().x, GetScrollPosition().y, client.Width(), client.Height());
}

// The focused page's cell, or for a focused document its header together with the first row of
// pages, so that scrolling to a document shows some of its content. It is a null rectangle when
// nothing has the focus.
QRect CThumbnailView::FocusRect() const {
  if (m_focusPage) return m_focusDocument->GetCellRect(m_focusPage->index);
  if (!m_focusDocument) return {};
  const int first = m_focusDocument->IsLoaded() && m_focusDocument->GetPageCount() > 0 ? m_metrics.CellHeight() : 0;
  return QRect(0, m_focusDocument->GetTop(), m_metrics.contentWidth, m_focusDocument->GetHeaderHeight() + first);
}

// Touching the window is enough: the top edge lies in it, the bottom edge does, or the focus
// reaches past it on both sides.
bool CThumbnailView::IsFocusVisible() const {
  const QRect focus = FocusRect();
  if (focus.isNull()) return false;
  const QRect visible = GetVisibleContentRect();
  const bool topIn = focus.top() >= visible.top() && focus.top() <= visible.bottom();
  const bool bottomIn = focus.bottom() >= visible.top() && focus.bottom() <= visible.bottom();
  return topIn || bottomIn || (focus.top() <= visible.top() && focus.bottom() >= visible.bottom());
}

void CThumbnailView::EnsureFocusVisible() {
  if (!m_focusDocument || IsFocusVisible()) return;
  const QRect focus = FocusRect();
  const QRect visible = GetVisibleContentRect();
  int y = GetScrollPosition().y;
  // A focus above the window, or higher than it, is aligned at its top; one below is aligned at
  // the bottom. QRect's bottom is the last row inside, hence the 1: a focus over rows 500 to 599
  // in a window 400 high gives 200, which shows rows 200 to 599.
  if (focus.height() > visible.height() || focus.top() < visible.top())
    y = focus.top();
  else
    y = focus.bottom() + 1 - visible.height();
  SetScrollOffset(Qel::CPoint(GetScrollPosition().x, y), false);
  InvalidateAll();
}

Wex::LRESULT CThumbnailView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  // A size message that arrives while m_layoutLock is held comes from a change already being laid
  // out, so it must not start another layout.
  if (m_layoutLock == 0 && IsWindow()) {
    CThumbnailLayoutScope scope(this, false);
    InvalidateAll();
  }
  return 0;
}

// Changes the picture size, stores it in the settings and keeps the reader's place. A size outside
// the limits is an internal error, so callers clamp first, as ZoomStep does.
void CThumbnailView::SetThumbnailSize(int size) {
  if (size < kMinSize || size > kMaxSize) {
    Qel::GenerateInternalError();
    return;
  }
  if (size == m_metrics.squareSize) return;
  // Asked before the size changes, because the focus rectangle is computed from the metrics.
  const bool focusVisible = IsFocusVisible();
  // The settings come first: the picture storage reads its size from them, and the calls below
  // make it scale its placeholders again.
  if (CShellSettings* settings = CShellSettings::Instance()) settings->m_thumbnailSize = size;
  m_metrics.squareSize = size;
  m_images->InvalidateAll();
  m_images->ScalePlaceholders();
  // The scroll range is still that of the old layout here. Taken after DoLayout, the share would
  // mix the old position with the new range.
  const double fraction = ScrollFraction();
  {
    CThumbnailCountLock layout(m_layoutLock);
    QSize total;
    bool bars = false;
    DoLayout(&total, &bars);
  }
  if (focusVisible) {
    EnsureFocusVisible();
    ApplyScroll(ScrollFraction(), true, true);
  } else {
    ApplyScroll(fraction, false, false);
  }
}

// At a limit the step does nothing. Whole-number division makes the steps not quite reversible:
// 128 grows to 153, and 153 shrinks to 127.
void CThumbnailView::ZoomStep(bool larger) {
  const int size = GetThumbnailSize();
  if ((larger && size >= kMaxSize) || (!larger && size <= kMinSize)) return;
  // One ratio, inverted for the other way; rounded toward minus infinity.
  const int next = larger ? size * 6 / 5 : size * 5 / 6;
  SetThumbnailSize(std::clamp(next, kMinSize, kMaxSize));
}

// The wheel message carries screen coordinates, so the point is converted before the test. Outside
// the window the message is left to others; with Ctrl held it zooms, otherwise the base class
// scrolls.
Wex::LRESULT CThumbnailView::OnMouseWheel(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  Qel::CPoint point = Wex::PointFromLParam(lParam);
  ScreenToClient(&point);
  if (!GetClientRect().PtInRect(point)) {
    handled = false;
    return 0;
  }
  if (Wex::LOWORD(wParam) & Wex::MK_CONTROL) {
    EndBand();
    // The high word is the signed wheel distance; without the cast to short, a turn toward the
    // user would read as a large positive number and zoom in.
    ZoomStep(short(Wex::HIWORD(wParam)) >= 1);
    return 0;
  }
  const int before = GetScrollPosition().y;
  handled = false;
  Wex::CScrollFrameWindow::OnMouseWheelMessage(Wex::WM_MOUSEWHEEL, wParam, lParam, handled);
  // LoadVisibleImages uses the direction to decide which neighbouring screen of pictures to load
  // first.
  m_lastScrollUpward = GetScrollPosition().y < before;
  handled = true;
  InvalidateAll();
  return 0;
}

// ---- painting

void CThumbnailView::Invalidate(const QRect& clientRect) {
  if (clientRect.isEmpty()) return;
  m_invalidated += clientRect;
  if (IsWindow()) GetSafeHwnd()->update(clientRect);
}

void CThumbnailView::InvalidateAll() {
  if (!IsWindow()) return;
  m_invalidated += GetSafeHwnd()->rect();
  GetSafeHwnd()->update();
}

QRegion CThumbnailView::TakeInvalidated() {
  QRegion taken = m_invalidated;
  m_invalidated = QRegion();
  return taken;
}

void CThumbnailView::InvalidateFocus() {
  const QRect focus = FocusRect();
  if (!focus.isNull()) InvalidateContent(focus);
}

// The visible part of the selection in client coordinates: cells of selected pages, or header
// bands of selected documents. Documents inside the range are tested one by one, because the range
// may have gaps.
QRegion CThumbnailView::SelectionRegion() const {
  QRegion region;
  const QRect visible = GetVisibleContentRect();
  if (m_pageMode) {
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      if (!document->IsLoaded()) continue;
      const QRect block = document->GetHeaderPartRect(THH_Block);
      if (!block.intersects(visible)) continue;
      for (int p = 0; p < document->GetPageCount(); ++p) {
        if (!document->GetPage(p)->selected) continue;
        const QRect cell = document->GetCellRect(p) & visible;
        if (!cell.isEmpty()) region += ContentToClient(cell);
      }
    }
  } else if (m_rangeFirst) {
    for (int d = m_rangeFirst->GetIndex(); d <= m_rangeLast->GetIndex(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      if (!document->IsSelected()) continue;
      const QRect band = QRect(0, document->GetTop(), m_metrics.contentWidth, document->GetHeaderHeight()) & visible;
      if (!band.isEmpty()) region += ContentToClient(band);
    }
  }
  return region;
}

// Unlike FocusRect, a focused document counts with its header alone, without the first row of
// pages, and the result is cut to the window and given in client coordinates.
QRegion CThumbnailView::FocusRegion() const {
  if (!m_focusDocument) return {};
  QRect focus = m_focusPage
                    ? m_focusDocument->GetCellRect(m_focusPage->index)
                    : QRect(0, m_focusDocument->GetTop(), m_metrics.contentWidth, m_focusDocument->GetHeaderHeight());
  focus &= GetVisibleContentRect();
  return focus.isEmpty() ? QRegion() : QRegion(ContentToClient(focus));
}

CThumbnailPaintContext CThumbnailView::MakePaintContext(const QRect& visible) const {
  CThumbnailPaintContext context;
  context.captionFont = m_captionFont;
  context.labelFont = m_labelFont;
  context.focused = IsWindow() && GetSafeHwnd()->hasFocus();
  context.visible = visible;
  context.labelColor = LabelColor();
  context.headerIcons = m_headerIcons;
  context.markIcons = m_markIcons;
  // Without an editor the scope and mark callbacks stay unset, and the exception note is set for a
  // task explorer alone. The callbacks hold the plain editor pointer, so the context must not
  // outlive it; PaintContent makes one for each paint.
  if (IBatchEditor* editor = m_editor) {
    context.inScope = [editor](IDocument* document) { return editor->IsDocumentInScope(document); };
    context.isMarked = [editor](int64_t key) { return editor->IsMarked(key); };
    if (editor->IsTaskExplorer())
      context.exceptionNote = [editor](int64_t key) { return editor->LookupDocumentValue(key).Q(); };
  }
  return context;
}

Wex::LRESULT CThumbnailView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  QPainter& painter = *dc.GetPainter();
  const QRect update = CurrentPaintEvent() ? CurrentPaintEvent()->rect() : GetSafeHwnd()->rect();
  PaintTo(painter, update);
  // Pictures of what was just painted are made after the paint, at idle time.
  if (m_documents.GetCount() > 0) m_pacer.PostAfterPaint(this);
  return 0;
}

// Paints an area given in client coordinates. While painting is held back, or without documents,
// it fills the area with the window colour and touches no entry.
void CThumbnailView::PaintTo(QPainter& painter, const QRect& update) {
  const QColor window = Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOW));
  if (m_paintLock > 0 || m_documents.GetCount() == 0 || update.isEmpty()) {
    painter.fillRect(update, window);
    return;
  }
  const CDocumentWrapper* last = m_documents.GetAt(m_documents.GetCount() - 1);
  const int bottom = last->GetTop() - GetScrollPosition().y + last->GetTotalHeight();
  if (bottom < update.bottom() + 1) painter.fillRect(QRect(QPoint(0, bottom), update.bottomRight()), window);
  painter.save();
  // From here on the painter works in content coordinates, so the update area is moved the
  // opposite way to match.
  painter.translate(-GetScrollPosition().x, -GetScrollPosition().y);
  PaintContent(painter, update.translated(GetScrollPosition().x, GetScrollPosition().y));
  painter.restore();
}

void CThumbnailView::PaintContent(QPainter& painter, const QRect& update) {
  const QColor window = Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOW));
  CThumbnailPaintContext context = MakePaintContext(update);
  int i0 = m_documents.FindAt(update.top());
  int i1 = m_documents.FindAt(update.bottom());
  // An area that ends below the last document finds none at its lower edge, so drawing runs to the
  // last one. If no document is found at the upper edge, none is drawn.
  if (i1 < 0) i1 = m_documents.GetCount() - 1;
  if (i0 >= 0)
    for (int i = i0; i <= i1; ++i) m_documents.GetAt(i)->Draw(painter, context);
  const CDocumentWrapper* last = m_documents.GetAt(m_documents.GetCount() - 1);
  const int end = last->GetTop() + last->GetTotalHeight();
  painter.fillRect(QRect(0, end, std::max(m_metrics.contentWidth, update.right() + 1), 30) & update, window);
  // Focus frame, drop mark and rubber band come after the documents, which would otherwise paint
  // over them.
  if (context.focused && m_focusDocument) {
    QPen pen(Qt::DotLine);
    pen.setColor(Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOWTEXT)));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRect focus = m_focusPage ? m_focusDocument->GetCellRect(m_focusPage->index).adjusted(0, 1, 0, 0)
                                    : m_focusDocument->GetFocusRect();
    // A frame drawn with a thin pen covers one pixel more than the rectangle's width and height,
    // so it is shrunk by one to stay inside the cell that gets invalidated.
    painter.drawRect(focus.adjusted(0, 0, -1, -1));
  }
  if (m_dropPosition.kind != CThumbnailDropPosition::None) {
    const QRect mark = DropMarkRect(m_dropPosition);
    QPen pen(QBrush(Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_BTNTEXT)), Qt::Dense4Pattern), 3);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    // Inside a document the mark is an upright bar with a cross stroke at both ends, standing
    // between pages; between documents it is the same shape lying on its side.
    if (m_dropPosition.kind == CThumbnailDropPosition::InDocument) {
      painter.drawLine(mark.left(), mark.bottom(), mark.right(), mark.bottom());
      painter.drawLine(mark.center().x(), mark.top(), mark.center().x(), mark.bottom());
      painter.drawLine(mark.left(), mark.top(), mark.right(), mark.top());
    } else {
      painter.drawLine(mark.left(), mark.bottom(), mark.left(), mark.top());
      painter.drawLine(mark.left(), mark.center().y(), mark.right(), mark.center().y());
      painter.drawLine(mark.right(), mark.bottom(), mark.right(), mark.top());
    }
  }
  if (HasRubberBand()) {
    QPen pen(Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOWTEXT)), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(m_band.normalized());
  }
}

// A strip 60 pixels high around the lower edge of a document: one that ends at 300 gives rows 270
// to 329. An index outside the list, such as -1, gives the strip around the top of the content.
QRect CThumbnailView::DocumentBand(int index) const {
  QRect band(0, -30, m_metrics.contentWidth, 60);
  if (index >= 0 && index < m_documents.GetCount()) {
    const CDocumentWrapper* document = m_documents.GetAt(index);
    band.translate(0, document->GetTop() + document->GetTotalHeight());
  }
  return band;
}

QRect CThumbnailView::DropMarkRect(const CThumbnailDropPosition& position) const {
  const int x = 15, width = m_metrics.CellWidth();
  switch (position.kind) {
  case CThumbnailDropPosition::None:
    return {};
  case CThumbnailDropPosition::AfterLastDocument:
  case CThumbnailDropPosition::BetweenDocuments: {
    int y = 0;
    // The mark sits on the lower edge of the named document. A position before the first one has
    // no such document, so y stays 0 and the mark lies at the top of the content.
    const int index =
        position.kind == CThumbnailDropPosition::AfterLastDocument ? m_documents.GetCount() - 1 : position.document;
    if (index >= 0 && index < m_documents.GetCount()) {
      const CDocumentWrapper* document = m_documents.GetAt(index);
      y = document->GetTop() + document->GetTotalHeight();
    }
    return QRect(x, y - 5, width, 10);
  }
  case CThumbnailDropPosition::InDocument:
    if (position.document >= 0 && position.document < m_documents.GetCount())
      return m_documents.GetAt(position.document)->GetInsertionMarkRect(position);
    return {};
  default:
    Qel::GenerateInternalError();
  }
}

void CThumbnailView::InvalidateDropMark() {
  // During a batch change or a layout the entries are in motion, so the mark's rectangle is not
  // computed from them.
  if (m_busyLock > 0) return;
  const QRect mark = DropMarkRect(m_dropPosition);
  // The margin of 3 covers the strokes, which are 3 pixels wide and reach beyond the mark's
  // rectangle.
  if (!mark.isNull()) InvalidateContent(mark.adjusted(-3, -3, 3, 3));
}

// ---- idle loading

bool CThumbnailView::ShouldContinueIdleWork() { return m_pacer.ShouldContinue(this); }

// The wake-up arrives behind whatever input was queued before it: the next step of idle work runs then.
Wex::LRESULT CThumbnailView::OnNull(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  if (m_batch) OnIdleLoad();
  return 0;
}

// Keeps idle loading going when no other message does. It posts no second wake-up while one is
// still waiting, so they do not pile up in the queue.
Wex::LRESULT CThumbnailView::OnTimer(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  if (wParam != IDLE_TIMER) {
    handled = false;
    return 0;
  }
  if (!m_pacer.IsWakeUpPosted()) PostMessage(Wex::WM_NULL);
  return 0;
}

void CThumbnailView::OnIdleUpdate() {
  Wex::CScrollFrameWindow::OnIdleUpdate();
  if (!m_batch) return;
  OnIdleLoad();
  // The window text follows a batch that was renamed while it is shown.
  if (GetWindowText().Compare(m_batch->GetName()) != 0) SetWindowText(m_batch->GetName());
}

// One step of background work: pictures for what is visible first, then documents not loaded yet.
// A call from within a running step, or during a batch change, does no work.
void CThumbnailView::OnIdleLoad() {
  if (m_idleLoadLock > 0) {
    // The arrival is reported even when the step is refused, because OnTimer asks the pacer about
    // a posted wake-up before it sends another.
    m_pacer.WakeUpArrived();
    return;
  }
  CThumbnailCountLock lock(m_idleLoadLock);
  m_pacer.StartStep();
  if (m_documents.GetCount() == 0) return;
  LoadVisibleImages();
  // Loading documents changes the layout, so it waits while the drop target holds a source;
  // otherwise the documents would move under the pointer.
  if (!m_dropTarget->GetSource() && ShouldContinueIdleWork()) LoadThumbnailRange(0, m_documents.GetCount() - 1, false);
}

// Loads the documents from one index to another, inclusive. With force it finishes the range;
// without, it may stop after any document when the pacer ends the step. An end index beyond the
// last document is an internal error.
void CThumbnailView::LoadThumbnailRange(int from, int to, bool force) {
  from = std::max(from, 0);
  if (to < m_validCount) return;
  if (to >= m_documents.GetCount()) {
    Qel::GenerateInternalError();
    return;
  }
  bool loaded = false;
  for (int i = from; i <= to; ++i) {
    CDocumentWrapper* document = m_documents.GetAt(i);
    if (!document->IsLoaded()) {
      document->Load();
      loaded = true;
    }
    // m_validCount is the length of the loaded run at the start of the list, so it grows only when
    // the loop passes exactly that index. With a count of 3, loading 0 to 5 brings it to 6, while
    // a range starting at 5 leaves it at 3.
    if (i == m_validCount) ++m_validCount;
    if (!force && !ShouldContinueIdleWork()) break;
  }
  // One layout after the loop serves every document loaded in it.
  if (loaded) {
    Relayout();
    InvalidateAll();
  }
}

void CThumbnailView::LoadVisibleImages() {
  if (m_documents.GetCount() == 0) return;
  const CDocumentWrapper* last = m_documents.GetAt(m_documents.GetCount() - 1);
  const QRect content(0, 0, std::max(m_metrics.contentWidth, 1), last->GetTop() + last->GetTotalHeight());
  const QRect visible = GetVisibleContentRect() & content;
  LoadImagesInRect(visible);
  // After scrolling up, the screen above the visible one is loaded before the screen below; after
  // scrolling down it is the other way round.
  const int dy = m_lastScrollUpward ? GetClientRect().Height() : -GetClientRect().Height();
  LoadImagesInRect(visible.translated(0, -dy) & content);
  LoadImagesInRect(visible.translated(0, dy) & content);
}

void CThumbnailView::LoadImagesInRect(const QRect& rect) {
  if (!ShouldContinueIdleWork() || rect.isEmpty() || m_documents.GetCount() == 0) return;
  const int rows = GetClientRect().Height() / m_metrics.CellHeight() + 2;
  // Room for three screens of pictures: the visible one and a neighbour on each side. The 2 extra
  // rows allow for rows cut off at the edges: a height of 600 with cells of 150 gives 6 rows, and
  // 5 columns make 90 pictures.
  m_images->EnsureCapacity(3 * rows * m_documents.GetAt(0)->GetColumns());
  const QRect visible = GetVisibleContentRect();
  const int i0 = m_documents.FindAt(rect.top());
  if (i0 < 0) return;
  int i1 = m_documents.FindAt(rect.bottom());
  if (i1 < 0) i1 = m_documents.GetCount() - 1;
  for (int i = i0; i <= i1; ++i) {
    CDocumentWrapper* document = m_documents.GetAt(i);
    if (!document->IsLoaded()) continue;
    for (int p = 0; p < document->GetPageCount(); ++p) {
      const QRect cell = document->GetCellRect(p);
      if (!cell.intersects(rect)) continue;
      IPage* page = document->GetPage(p)->GetPage();
      // A picture already held is only refreshed, and its cell redrawn if that changed something.
      // A newly loaded one is redrawn only when its cell is in the window, as the neighbouring
      // screens are loaded ahead.
      if (m_images->IsValid(page)) {
        if (m_images->Refresh(page)) InvalidateContent(cell);
      } else {
        m_images->Load(page);
        if (cell.intersects(visible)) InvalidateContent(cell);
      }
      // Stopping midway loses nothing: the next step walks the same cells again and finds the
      // finished pictures valid.
      if (!ShouldContinueIdleWork()) return;
    }
    if (!ShouldContinueIdleWork()) return;
  }
}

// ---- selection primitives

void CThumbnailView::NotifySelectionChanged() {
  // Tells the top-level window, if it is an object selector, that the selection changed. While
  // notices are deferred it just notes that one is due.
  if (!IsWindow()) return;
  if (m_deferredNotifications > 0) {
    m_notificationPending = true;
    return;
  }
  if (auto* selector = dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())))
    selector->OnSelectionChanged();
}

// Calls nest and must be paired; one release too many is an internal error. When the last deferral
// ends, one notice stands for however many changes were made, and none is sent if nothing changed.
void CThumbnailView::DeferSelectionNotifications(bool on) {
  if (on) {
    ++m_deferredNotifications;
    return;
  }
  if (m_deferredNotifications == 0) {
    Qel::GenerateInternalError();
    return;
  }
  if (--m_deferredNotifications == 0 && m_notificationPending) {
    m_notificationPending = false;
    NotifySelectionChanged();
  }
}

void CThumbnailView::SelectPage(CPageWrapper* page) {
  // Pages cannot join a selection of documents; the call is ignored until that selection is
  // cleared.
  if (!m_pageMode && m_rangeFirst) return;
  m_pageMode = true;
  page->SetSelected(true);
}

void CThumbnailView::DeselectPage(CPageWrapper* page) {
  page->SetSelected(false);
  // Page mode ends with the last selected page, which is what allows documents to be selected
  // again, so the remaining pages have to be searched.
  for (int d = 0; d < m_documents.GetCount(); ++d) {
    CDocumentWrapper* document = m_documents.GetAt(d);
    if (!document->IsLoaded()) continue;
    for (int p = 0; p < document->GetPageCount(); ++p)
      if (document->GetPage(p)->selected) return;
  }
  m_pageMode = false;
}

// m_rangeFirst and m_rangeLast enclose the selected documents but do not say that everything
// between is selected. Selecting 5, then 2, then 3 gives the range 2 to 5 with 4 unselected. In
// page mode the call is ignored.
void CThumbnailView::SelectDocument(CDocumentWrapper* document) {
  if (m_pageMode) return;
  document->SetSelected(true);
  if (!m_rangeFirst) {
    m_rangeFirst = m_rangeLast = document;
    return;
  }
  if (document->GetIndex() < m_rangeFirst->GetIndex()) m_rangeFirst = document;
  if (document->GetIndex() > m_rangeLast->GetIndex()) m_rangeLast = document;
}

void CThumbnailView::DeselectDocument(CDocumentWrapper* document) {
  document->SetSelected(false);
  ShrinkRange();
}

// Moves both ends inward to the nearest selected document. With 2, 3 and 5 selected, deselecting 2
// leaves the range 3 to 5; when nothing is left both ends become null, which means no document
// selection.
void CThumbnailView::ShrinkRange() {
  if (!m_rangeFirst) return;
  int first = m_rangeFirst->GetIndex(), last = m_rangeLast->GetIndex();
  while (first <= last && !m_documents.GetAt(first)->IsSelected()) ++first;
  while (last >= first && !m_documents.GetAt(last)->IsSelected()) --last;
  if (first > last) {
    m_rangeFirst = m_rangeLast = nullptr;
  } else {
    m_rangeFirst = m_documents.GetAt(first);
    m_rangeLast = m_documents.GetAt(last);
  }
}

void CThumbnailView::SelectFocused() {
  if (m_focusPage)
    SelectPage(m_focusPage);
  else if (m_focusDocument)
    SelectDocument(m_focusDocument);
}

// In page mode only a focused page is deselected, and otherwise only a document focused by itself,
// so the focus being on the other kind leaves the selection alone.
void CThumbnailView::DeselectFocused() {
  if (m_pageMode) {
    if (m_focusPage) DeselectPage(m_focusPage);
  } else if (m_focusDocument && !m_focusPage) {
    DeselectDocument(m_focusDocument);
  }
}

void CThumbnailView::ClearSelection() {
  if (m_pageMode) {
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      if (!document->IsLoaded()) continue;
      for (int p = 0; p < document->GetPageCount(); ++p) document->GetPage(p)->SetSelected(false);
    }
    m_pageMode = false;
  } else if (m_rangeFirst) {
    for (int d = m_rangeFirst->GetIndex(); d <= m_rangeLast->GetIndex(); ++d) m_documents.GetAt(d)->SetSelected(false);
    m_rangeFirst = m_rangeLast = nullptr;
  }
}

bool CThumbnailView::IsSelected(CDocumentWrapper* document, CPageWrapper* page) const {
  if (!HasSelection()) return false;
  return page ? page->selected : document->IsSelected();
}

// Adds everything between anchor and focus to the selection. A page anchor selects pages and a
// document anchor whole documents; if the existing selection is of the other kind, nothing
// happens.
void CThumbnailView::SelectAnchorToFocus() {
  if (!m_anchorDocument || !m_focusDocument) return;
  if (m_anchorPage) {
    if (HasSelection() && !m_pageMode) return;
    // Positions ordered by (document, page); a focus without page ends before or starts its document.
    const int ad = m_anchorDocument->GetIndex(), fd = m_focusDocument->GetIndex();
    // With the anchor on page 3 of document 1 and the focus on page 1 of document 4, the range
    // takes document 1 from page 3 on, documents 2 and 3 whole, and pages 0 and 1 of document 4.
    int fromD = ad, fromP = m_anchorPage->index, toD = fd, toP = m_focusPage ? m_focusPage->index : -1;
    if (!m_focusPage) {
      if (ad < fd) {
        toD = fd - 1;
        // Stands for the last page, whatever the count; the loop below cuts it to the document's
        // real number of pages.
        toP = INT_MAX;
      } else {
        fromD = fd;
        fromP = 0;
        toD = ad;
        toP = m_anchorPage->index;
      }
    } else if (std::make_pair(fd, toP) < std::make_pair(ad, fromP)) {
      std::swap(fromD, toD);
      std::swap(fromP, toP);
    }
    for (int d = fromD; d <= toD; ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      if (!document->IsLoaded()) continue;
      const int first = d == fromD ? fromP : 0;
      const int last = d == toD ? std::min(toP, document->GetPageCount() - 1) : document->GetPageCount() - 1;
      for (int p = std::max(first, 0); p <= last; ++p) SelectPage(document->GetPage(p));
    }
    return;
  }
  if (m_pageMode) return;
  const int from = std::min(m_anchorDocument->GetIndex(), m_focusDocument->GetIndex());
  const int to = std::max(m_anchorDocument->GetIndex(), m_focusDocument->GetIndex());
  for (int d = from; d <= to; ++d) SelectDocument(m_documents.GetAt(d));
}

// A focused page always comes with its document in m_focusDocument, which FocusRect and others use
// without a check. A null m_focusPage means that the document itself has the focus.
void CThumbnailView::FocusPage(CPageWrapper* page) {
  m_focusPage = page;
  m_focusDocument = page->GetDocument();
  EnsureFocusVisible();
}

void CThumbnailView::FocusDocument(CDocumentWrapper* document) {
  m_focusPage = nullptr;
  m_focusDocument = document;
  EnsureFocusVisible();
}

void CThumbnailView::ClearFocus() { m_focusPage = nullptr, m_focusDocument = nullptr; }
void CThumbnailView::AnchorToFocus() { m_anchorPage = m_focusPage, m_anchorDocument = m_focusDocument; }
void CThumbnailView::ClearAnchor() { m_anchorPage = nullptr, m_anchorDocument = nullptr; }

// Gives keyboard actions a starting point: without a focus the first document gets it, and a
// missing anchor is set to the focus. It returns false when there is no document or the first one
// is not loaded yet.
bool CThumbnailView::EnsureAnchor() {
  if (!m_focusDocument) {
    if (m_documents.GetCount() == 0 || !m_documents.GetAt(0)->IsLoaded()) return false;
    FocusDocument(m_documents.GetAt(0));
    AnchorToFocus();
    return true;
  }
  if (!m_anchorDocument) AnchorToFocus();
  return true;
}

// Entries are found by id and not by object address. The result is null for a document that is not
// in this batch.
CDocumentWrapper* CThumbnailView::FindDocumentEntry(IDocument* document) const {
  if (!document) return nullptr;
  const int at = m_documents.IndexOf(document->GetId());
  return at < 0 ? nullptr : m_documents.GetAt(at);
}

// A page is found only in a loaded document, since the entries of pages do not exist before that.
CPageWrapper* CThumbnailView::FindPageEntry(IPage* page) const {
  if (!page) return nullptr;
  CDocumentWrapper* document = FindDocumentEntry(page->GetDocument().Get());
  if (!document || !document->IsLoaded()) return nullptr;
  const int at = document->FindPage(page->GetId());
  return at < 0 ? nullptr : document->GetPage(at);
}

// Moves focus and anchor to a page or, without one, to a document. An object with no entry here
// leaves the first document focused if it is loaded. A page that does not belong to the given
// document just clears the focus.
void CThumbnailView::FocusObject(IDocument* document, IPage* page) {
  ClearFocus();
  if (page) {
    if (document && page->GetDocument().Get() != document) return;
    if (CPageWrapper* entry = FindPageEntry(page)) {
      FocusPage(entry);
      m_focusColumn = entry->GetDocument()->ColumnOf(entry->index);
    }
  } else if (CDocumentWrapper* entry = FindDocumentEntry(document)) {
    FocusDocument(entry);
  }
  EnsureAnchor();
  AnchorToFocus();
}

void CThumbnailView::RestoreAnchor(IDocument* document, IPage* page) {
  ClearAnchor();
  if (page) {
    if (!(document && page->GetDocument().Get() != document))
      if (CPageWrapper* entry = FindPageEntry(page)) {
        m_anchorPage = entry;
        m_anchorDocument = entry->GetDocument();
      }
  } else if (CDocumentWrapper* entry = FindDocumentEntry(document)) {
    m_anchorDocument = entry;
  }
  // If the object has no entry any more, the anchor falls back to the focus, so a later range
  // selection still has a start.
  if (!m_anchorDocument) AnchorToFocus();
}

// Replaces the selection by one object and focuses it. An object that is neither a document nor a
// page leaves the selection empty.
void CThumbnailView::SelectObject(Qel::IObject* object) {
  if (!object) Qel::GenerateInternalError();
  CThumbnailRedrawScope redraw(this);
  ClearSelection();
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  Qel::CArray<Qel::CPtr<IPage>> pages;
  auto* document = dynamic_cast<IDocument*>(object);
  auto* page = dynamic_cast<IPage*>(object);
  if (document) documents.Add(document);
  if (page) pages.Add(page);
  SelectObjects(documents, pages);
  FocusObject(document, page);
}

void CThumbnailView::SelectObjects(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                   const Qel::CArray<Qel::CPtr<IPage>>& pages) {
  // Documents take precedence: pages in the same call are ignored if documents are given or
  // already selected. In page mode it is the documents that are ignored.
  if (!m_pageMode && (!documents.IsEmpty() || m_rangeFirst)) {
    for (const auto& document : documents)
      if (CDocumentWrapper* entry = FindDocumentEntry(document.Get())) SelectDocument(entry);
    return;
  }
  for (const auto& page : pages)
    if (CPageWrapper* entry = FindPageEntry(page.Get())) SelectPage(entry);
}

void CThumbnailView::SelectAll() {
  CThumbnailRedrawScope redraw(this);
  if (m_pageMode) {
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      // Pages of a document not loaded yet can't be selected, so it is loaded now, without regard
      // to idle time.
      if (!document->IsLoaded()) LoadThumbnailRange(0, d, true);
      for (int p = 0; p < document->GetPageCount(); ++p) SelectPage(document->GetPage(p));
    }
  } else {
    for (int d = 0; d < m_documents.GetCount(); ++d) SelectDocument(m_documents.GetAt(d));
  }
}

// The objects come in the order shown, not the order of selection, and are all pages or all
// documents.
Qel::CArray<Qel::CPtr<Qel::IObject>> CThumbnailView::GetSelectedObjects() const {
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  if (m_pageMode) {
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      if (!document->IsLoaded()) continue;
      for (int p = 0; p < document->GetPageCount(); ++p)
        if (document->GetPage(p)->selected) objects.Add(Qel::CPtr<Qel::IObject>(document->GetPage(p)->GetPage()));
    }
  } else if (m_rangeFirst) {
    for (int d = m_rangeFirst->GetIndex(); d <= m_rangeLast->GetIndex(); ++d)
      if (m_documents.GetAt(d)->IsSelected()) objects.Add(Qel::CPtr<Qel::IObject>(m_documents.GetAt(d)->GetDocument()));
  }
  return objects;
}

// Without keys the target becomes the selection and the new anchor. Shift selects from the old
// anchor to the target and leaves the anchor in place. Ctrl moves the focus alone. Both together
// add the range from the anchor to what is already selected.
void CThumbnailView::MoveFocusTo(CDocumentWrapper* document, CPageWrapper* page, bool ctrl, bool shift) {
  if (!document && !page) return;
  CThumbnailRedrawScope redraw(this);
  if (HasSelection() && !ctrl) ClearSelection();
  if (page)
    FocusPage(page);
  else
    FocusDocument(document);
  if (shift)
    SelectAnchorToFocus();
  else if (!ctrl)
    SelectFocused();
  if (!ctrl && !shift) AnchorToFocus();
}

// Ctrl toggles the focused item and moves the anchor to it. Shift alone replaces the selection by
// the range from the anchor. Both together select just the focused item and anchor there. Without
// keys the item is added if it was not selected, and the anchor stays.
void CThumbnailView::ToggleFocusedSelection(bool ctrl, bool shift) {
  if (!m_focusDocument) return;
  CThumbnailRedrawScope redraw(this);
  // Clearing here decides the path below: with Ctrl and Shift the selection is empty by then, so
  // the last branch selects the focused item.
  if (HasSelection() && shift) ClearSelection();
  if (shift && !ctrl) {
    SelectAnchorToFocus();
    return;
  }
  if (HasSelection()) {
    if (IsSelected(m_focusDocument, m_focusPage)) {
      if (!ctrl) return;
      if (shift)
        SelectFocused();
      else
        DeselectFocused();
    } else {
      SelectFocused();
      if (!ctrl) return;
    }
  } else {
    SelectFocused();
    if (!ctrl) return;
  }
  AnchorToFocus();
}

CDocumentWrapper* CThumbnailView::DocumentAt(const QPoint& point) const {
  const int at = m_documents.FindAt(point.y());
  return at < 0 ? nullptr : m_documents.GetAt(at);
}

// Looks for a page first and reports it through the pointer with its document as the result. The
// pointer is always written, null when no page is hit.
CDocumentWrapper* CThumbnailView::ItemAt(const QPoint& point, CPageWrapper** page) const {
  *page = PageAt(point);
  if (*page) return (*page)->GetDocument();
  CDocumentWrapper* document = DocumentAt(point);
  // A document is the item under the point on its header only; the rest of its block is empty space.
  return document && document->HitTestHeader(point) <= THH_Number ? document : nullptr;
}

CPageWrapper* CThumbnailView::PageAt(const QPoint& point) const {
  CDocumentWrapper* document = DocumentAt(point);
  if (!document || !document->IsLoaded()) return nullptr;
  const int page = document->PageAt(point);
  return page < 0 ? nullptr : document->GetPage(page);
}
