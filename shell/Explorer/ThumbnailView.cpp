#include "Explorer/ThumbnailView.h"
#include "Tools/SelectionUndo.h"

#include "Dialogs/BackgroundProcessDialog.h"
#include "Dialogs/ImageLoadingCallback.h"
#include "Explorer/BatchExplorerOperations.h"
#include "FrameBase/BatchPartDataSource.h"
#include "Explorer/BatchEditor.h"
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

// Increments a counter for its lifetime.
class CCountLock {
public:
  explicit CCountLock(int& counter) : m_counter(counter) { ++m_counter; }
  ~CCountLock() { --m_counter; }
  CCountLock(const CCountLock&) = delete;
  CCountLock& operator=(const CCountLock&) = delete;

private:
  int& m_counter;
};

int SettingsSize() {
  CShellSettings* settings = CShellSettings::Instance();
  return settings ? settings->m_thumbnailSize : 128;
}

QColor LabelColor() {
  CMarkColorSettings* colors = CMarkColorSettings::Instance();
  return Wex::ToQColor(colors ? Wex::COLORREF(colors->UncertainColor.Get()) : Wex::RGB(239, 70, 22));
}

bool CanDeleteData() {
  static Qel::CSetup<bool> setting("Shell\\Options", "CanDeleteData", true);
  return setting.Get();
}

QImage LoadStrip(const char* key) {
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  return library.BitmapExists(key) ? library.LoadBitmap(key) : QImage();
}

}  // namespace

// Keeps the scroll position (as a fraction of the range, or the focus in view) across re-layouts; the outermost
// scope lays out once when it ends.
class CThumbnailLayoutScope {
public:
  CThumbnailLayoutScope(CThumbnailView* view, bool keepFocus) : m_view(view), m_lock(view->m_layoutLock) {
    if (!view->m_layoutScope) {
      view->m_layoutScope = this;
      m_owner = true;
      m_keepFocus = keepFocus;
      m_fraction = view->ScrollFraction();
      m_focusWasVisible = view->IsFocusVisible();
    }
  }
  ~CThumbnailLayoutScope() {
    if (!m_owner || m_finished) return;
    m_view->m_layoutScope = nullptr;
    QSize total;
    bool bars = false;
    m_view->DoLayout(&total, &bars);
    m_view->ApplyScroll(m_fraction, m_keepFocus, m_focusWasVisible);
  }
  void Cancel() {
    if (m_owner) m_view->m_layoutScope = nullptr;
    m_finished = true;
  }

private:
  CThumbnailView* m_view;
  // The view's layout lock, held for the scope's lifetime (a lock of its own: this class is the view's friend, not
  // file-local, and so holds nothing of the file's anonymous namespace).
  struct CLayoutLock {
    explicit CLayoutLock(int& c) : counter(c) { ++counter; }
    ~CLayoutLock() { --counter; }
    int& counter;
  } m_lock;
  bool m_owner = false;
  bool m_keepFocus = false;
  bool m_focusWasVisible = false;
  bool m_finished = false;
  double m_fraction = 0;
};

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
  SetDeleteOnDestroy(true);
  m_metrics.images = m_images.Get();
  m_metrics.selectionChanged = [this] { NotifySelectionChanged(); };
  m_metrics.squareSize = SettingsSize();
  m_documentSink->changed = [this](auto added, auto removed, auto changed) {
    OnDocumentsChanged(added, removed, changed);
  };
  m_documentSink->reset = [this] { OnDocumentsReset(); };
  m_definitionSink->changed = [this](auto, auto removed, auto changed) {
    Qel::CArray<Qel::CPtr<IDocumentTemplate>> definitions;
    if (removed) definitions.insert(definitions.end(), removed->begin(), removed->end());
    if (changed) definitions.insert(definitions.end(), changed->begin(), changed->end());
    if (!definitions.IsEmpty()) OnDefinitionsChanged(definitions);
  };
  m_definitionSink->reset = [this] { InvalidateAll(); };
}

CThumbnailView::~CThumbnailView() {
  const bool open = m_project && m_project->IsOpen() && !m_batch->IsDeleted();
  if (!open) m_documents.ForgetSubscriptions();
  if (m_advisedDocuments && open) m_advisedDocuments->Unadvise(m_documentSink.Get());
  if (m_advisedDefinitions && m_project && m_project->IsOpen()) m_advisedDefinitions->Unadvise(m_definitionSink.Get());
  m_documents.Clear();
}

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
  SetBatch(m_initialBatch.Get());
  SetFocus();
  SetTimer(IDLE_TIMER, IDLE_TIMER_PERIOD);
  m_images->ScalePlaceholders();
}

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
  if (batch == m_batch.Get()) return;
  CCountLock busy(m_busyLock), layout(m_layoutLock), paint(m_paintLock), idle(m_idleLoadLock);
  {
    CThumbnailRedrawScope redraw(this);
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
  m_validCount = 0;
  m_rememberFocus = m_rememberAnchor = false;
  m_dropPosition = {};
  if (m_batch && IsWindow()) LoadVisibleEntries();
  --m_paintLock;
  Relayout();
  ++m_paintLock;
  InvalidateAll();
}

void CThumbnailView::LoadVisibleEntries() {
  const int count = m_documents.GetCount();
  if (count == 0) return;
  const int bottom = GetScrollPosition().y + GetClientRect().Height();
  // Documents grow as they load: load one more until the loaded ones reach the window's bottom.
  int last = std::max(m_validCount, 0);
  while (last < count) {
    LoadThumbnailRange(0, last, true);
    const CDocumentWrapper* document = m_documents.GetAt(last);
    if (document->GetTop() + document->GetTotalHeight() >= bottom) break;
    ++last;
  }
}

// ---- layout

int CThumbnailView::GetThumbnailSize() const { return m_metrics.squareSize; }

int CThumbnailView::LayoutAt(int width) {
  m_metrics.contentWidth = width;
  const int deferral = m_metrics.layoutDeferral;
  m_metrics.layoutDeferral = 0;
  m_documents.RelayoutAll();
  if (m_documents.GetCount() > 0) m_documents.Restack(0);
  m_metrics.layoutDeferral = deferral;
  if (m_documents.GetCount() == 0) return 0;
  const CDocumentWrapper* last = m_documents.GetAt(m_documents.GetCount() - 1);
  return last->GetTop() + last->GetTotalHeight() + 30;
}

void CThumbnailView::Relayout() {
  if (m_relayoutLock > 0 || !IsWindow()) return;
  if (m_layoutScope) return;  // the open scope lays out when it ends
  CThumbnailLayoutScope scope(this, true);
}

void CThumbnailView::DoLayout(QSize* total, bool* bars) {
  CCountLock busy(m_busyLock), paint(m_paintLock);
  QWidget* widget = GetSafeHwnd();
  const int W = widget->width(), H = widget->height();
  if (m_documents.GetCount() == 0) {
    m_metrics.contentWidth = W;
    *total = QSize(0, 0);
    *bars = false;
    SetScrollSize(Qel::CSize(0, 0));
    return;
  }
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
    if (W - vbar < w2 && h2 > H - hbar) {
      *total = QSize(w2, h2);
    } else if (h1 <= H - hbar && W - vbar < w2) {
      *total = QSize(w1, H - hbar);
      LayoutAt(w1);
    } else {
      *total = QSize(w2, h2);
    }
  }
  SetScrollSize(Qel::CSize(total->width(), total->height()), false);
  if (*bars) SetScrollLine(Qel::CSize(std::max(1, m_metrics.contentWidth / 2), std::max(1, H / 5)));
}

double CThumbnailView::ScrollFraction() const {
  const int range = GetScrollSize().cy - GetClientRect().Height();
  return range > 0 ? double(GetScrollPosition().y) / range : 0.0;
}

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

QRect CThumbnailView::FocusRect() const {
  if (m_focusPage) return m_focusDocument->GetCellRect(m_focusPage->index);
  if (!m_focusDocument) return {};
  const int first = m_focusDocument->IsLoaded() && m_focusDocument->GetPageCount() > 0 ? m_metrics.CellHeight() : 0;
  return QRect(0, m_focusDocument->GetTop(), m_metrics.contentWidth, m_focusDocument->GetHeaderHeight() + first);
}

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
  if (focus.height() > visible.height() || focus.top() < visible.top())
    y = focus.top();
  else
    y = focus.bottom() + 1 - visible.height();
  SetScrollOffset(Qel::CPoint(GetScrollPosition().x, y), false);
  InvalidateAll();
}

Wex::LRESULT CThumbnailView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  if (m_layoutLock == 0 && IsWindow()) {
    CThumbnailLayoutScope scope(this, false);
    InvalidateAll();
  }
  return 0;
}

void CThumbnailView::SetThumbnailSize(int size) {
  if (size < kMinSize || size > kMaxSize) {
    Qel::GenerateInternalError();
    return;
  }
  if (size == m_metrics.squareSize) return;
  const bool focusVisible = IsFocusVisible();
  if (CShellSettings* settings = CShellSettings::Instance()) settings->m_thumbnailSize = size;
  m_metrics.squareSize = size;
  m_images->InvalidateAll();
  m_images->ScalePlaceholders();
  const double fraction = ScrollFraction();
  {
    CCountLock layout(m_layoutLock);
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

void CThumbnailView::ZoomStep(bool larger) {
  const int size = GetThumbnailSize();
  if ((larger && size >= kMaxSize) || (!larger && size <= kMinSize)) return;
  // One ratio, inverted for the other way; rounded toward minus infinity.
  const int next = larger ? size * 6 / 5 : size * 5 / 6;
  SetThumbnailSize(std::clamp(next, kMinSize, kMaxSize));
}

Wex::LRESULT CThumbnailView::OnMouseWheel(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  Qel::CPoint point = Wex::PointFromLParam(lParam);
  ScreenToClient(&point);
  if (!GetClientRect().PtInRect(point)) {
    handled = false;
    return 0;
  }
  if (Wex::LOWORD(wParam) & Wex::MK_CONTROL) {
    EndBand();
    ZoomStep(short(Wex::HIWORD(wParam)) >= 1);
    return 0;
  }
  const int before = GetScrollPosition().y;
  handled = false;
  Wex::CScrollFrameWindow::OnMouseWheelMessage(Wex::WM_MOUSEWHEEL, wParam, lParam, handled);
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
  painter.translate(-GetScrollPosition().x, -GetScrollPosition().y);
  PaintContent(painter, update.translated(GetScrollPosition().x, GetScrollPosition().y));
  painter.restore();
}

void CThumbnailView::PaintContent(QPainter& painter, const QRect& update) {
  const QColor window = Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOW));
  CThumbnailPaintContext context = MakePaintContext(update);
  int i0 = m_documents.FindAt(update.top());
  int i1 = m_documents.FindAt(update.bottom());
  if (i1 < 0) i1 = m_documents.GetCount() - 1;
  if (i0 >= 0)
    for (int i = i0; i <= i1; ++i) m_documents.GetAt(i)->Draw(painter, context);
  const CDocumentWrapper* last = m_documents.GetAt(m_documents.GetCount() - 1);
  const int end = last->GetTop() + last->GetTotalHeight();
  painter.fillRect(QRect(0, end, std::max(m_metrics.contentWidth, update.right() + 1), 30) & update, window);
  if (context.focused && m_focusDocument) {
    QPen pen(Qt::DotLine);
    pen.setColor(Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_WINDOWTEXT)));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRect focus = m_focusPage ? m_focusDocument->GetCellRect(m_focusPage->index).adjusted(0, 1, 0, 0)
                                    : m_focusDocument->GetFocusRect();
    painter.drawRect(focus.adjusted(0, 0, -1, -1));
  }
  if (m_dropPosition.kind != CThumbnailDropPosition::None) {
    const QRect mark = DropMarkRect(m_dropPosition);
    QPen pen(QBrush(Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_BTNTEXT)), Qt::Dense4Pattern), 3);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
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
  if (m_busyLock > 0) return;
  const QRect mark = DropMarkRect(m_dropPosition);
  if (!mark.isNull()) InvalidateContent(mark.adjusted(-3, -3, 3, 3));
}

// ---- idle loading

bool CThumbnailView::ShouldContinueIdleWork() { return m_pacer.ShouldContinue(this); }

// The wake-up arrives behind whatever input was queued before it: the next step of idle work runs then.
Wex::LRESULT CThumbnailView::OnNull(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  if (m_batch) OnIdleLoad();
  return 0;
}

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
  if (GetWindowText().Compare(m_batch->GetName()) != 0) SetWindowText(m_batch->GetName());
}

void CThumbnailView::OnIdleLoad() {
  if (m_idleLoadLock > 0) {
    m_pacer.WakeUpArrived();
    return;
  }
  CCountLock lock(m_idleLoadLock);
  m_pacer.StartStep();
  if (m_documents.GetCount() == 0) return;
  LoadVisibleImages();
  if (!m_dropTarget->GetSource() && ShouldContinueIdleWork()) LoadThumbnailRange(0, m_documents.GetCount() - 1, false);
}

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
    if (i == m_validCount) ++m_validCount;
    if (!force && !ShouldContinueIdleWork()) break;
  }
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
  const int dy = m_lastScrollUpward ? GetClientRect().Height() : -GetClientRect().Height();
  LoadImagesInRect(visible.translated(0, -dy) & content);
  LoadImagesInRect(visible.translated(0, dy) & content);
}

void CThumbnailView::LoadImagesInRect(const QRect& rect) {
  if (!ShouldContinueIdleWork() || rect.isEmpty() || m_documents.GetCount() == 0) return;
  const int rows = GetClientRect().Height() / m_metrics.CellHeight() + 2;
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
      if (m_images->IsValid(page)) {
        if (m_images->Refresh(page)) InvalidateContent(cell);
      } else {
        m_images->Load(page);
        if (cell.intersects(visible)) InvalidateContent(cell);
      }
      if (!ShouldContinueIdleWork()) return;
    }
    if (!ShouldContinueIdleWork()) return;
  }
}

// ---- selection primitives

void CThumbnailView::NotifySelectionChanged() {
  if (!IsWindow()) return;
  if (m_deferredNotifications > 0) {
    m_notificationPending = true;
    return;
  }
  if (auto* selector = dynamic_cast<IObjectSelector*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())))
    selector->OnSelectionChanged();
}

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
  if (!m_pageMode && m_rangeFirst) return;
  m_pageMode = true;
  page->SetSelected(true);
}

void CThumbnailView::DeselectPage(CPageWrapper* page) {
  page->SetSelected(false);
  for (int d = 0; d < m_documents.GetCount(); ++d) {
    CDocumentWrapper* document = m_documents.GetAt(d);
    if (!document->IsLoaded()) continue;
    for (int p = 0; p < document->GetPageCount(); ++p)
      if (document->GetPage(p)->selected) return;
  }
  m_pageMode = false;
}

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

void CThumbnailView::SelectAnchorToFocus() {
  if (!m_anchorDocument || !m_focusDocument) return;
  if (m_anchorPage) {
    if (HasSelection() && !m_pageMode) return;
    // Positions ordered by (document, page); a focus without page ends before or starts its document.
    const int ad = m_anchorDocument->GetIndex(), fd = m_focusDocument->GetIndex();
    int fromD = ad, fromP = m_anchorPage->index, toD = fd, toP = m_focusPage ? m_focusPage->index : -1;
    if (!m_focusPage) {
      if (ad < fd) {
        toD = fd - 1;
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

CDocumentWrapper* CThumbnailView::FindDocumentEntry(IDocument* document) const {
  if (!document) return nullptr;
  const int at = m_documents.IndexOf(document->GetId());
  return at < 0 ? nullptr : m_documents.GetAt(at);
}

CPageWrapper* CThumbnailView::FindPageEntry(IPage* page) const {
  if (!page) return nullptr;
  CDocumentWrapper* document = FindDocumentEntry(page->GetDocument().Get());
  if (!document || !document->IsLoaded()) return nullptr;
  const int at = document->FindPage(page->GetId());
  return at < 0 ? nullptr : document->GetPage(at);
}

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
  if (!m_anchorDocument) AnchorToFocus();
}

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
      if (!document->IsLoaded()) LoadThumbnailRange(0, d, true);
      for (int p = 0; p < document->GetPageCount(); ++p) SelectPage(document->GetPage(p));
    }
  } else {
    for (int d = 0; d < m_documents.GetCount(); ++d) SelectDocument(m_documents.GetAt(d));
  }
}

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

void CThumbnailView::ToggleFocusedSelection(bool ctrl, bool shift) {
  if (!m_focusDocument) return;
  CThumbnailRedrawScope redraw(this);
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

// ---- mouse

Wex::LRESULT CThumbnailView::OnLButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  CThumbnailRedrawScope redraw(this);
  EndBand();
  SetFocus();
  SetCapture();
  m_captured = true;
  m_mouseDown = QPoint(INT_MIN, INT_MIN);
  const QPoint client = Wex::PointFromLParam(lParam).Q();
  if (!GetSafeHwnd()->rect().contains(client)) return 0;
  const bool shift = wParam & Wex::MK_SHIFT, ctrl = wParam & Wex::MK_CONTROL;
  const QPoint point = client + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  CPageWrapper* page = nullptr;
  CDocumentWrapper* document = ItemAt(point, &page);
  if (!document) {
    DeferSelectionNotifications(true);
    StartBand(point);
    if (HasSelection() && !shift && !ctrl) ClearSelection();
    return 0;
  }
  m_mouseDown = client;
  if (HasSelection() && !ctrl && (shift || !IsSelected(document, page))) ClearSelection();
  if (page)
    FocusPage(page);
  else
    FocusDocument(document);
  if (shift && (!ctrl || HasSelection()))
    SelectAnchorToFocus();
  else if (!ctrl || shift)
    SelectFocused();
  if (shift == ctrl) AnchorToFocus();
  if (page) m_focusColumn = document->ColumnOf(page->index);
  return 0;
}

Wex::LRESULT CThumbnailView::OnLButtonUp(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  CThumbnailRedrawScope redraw(this);
  Wex::CWindow::ReleaseCapture();
  m_captured = false;
  m_mouseDown = QPoint(INT_MIN, INT_MIN);
  if (HasRubberBand()) {
    EndBand();
    return 0;
  }
  const bool shift = wParam & Wex::MK_SHIFT, ctrl = wParam & Wex::MK_CONTROL;
  const QPoint point = Wex::PointFromLParam(lParam).Q() + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  CPageWrapper* page = nullptr;
  CDocumentWrapper* document = ItemAt(point, &page);
  if (!document || shift || !m_focusDocument) return 0;
  if (IsSelected(document, page)) {
    if (ctrl) {
      DeselectFocused();
    } else {
      ClearSelection();
      SelectFocused();
    }
  } else if (ctrl) {
    if (HasSelection()) AnchorToFocus();
    SelectFocused();
  }
  return 0;
}

Wex::LRESULT CThumbnailView::OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  const QPoint point = Wex::PointFromLParam(lParam).Q() + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  CPageWrapper* page = nullptr;
  if (ItemAt(point, &page)) OpenFocused();
  return 0;
}

Wex::LRESULT CThumbnailView::OnRButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  {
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
      DeferSelectionNotifications(true);
      StartBand(point);
      if (HasSelection() && !shift && !ctrl) ClearSelection();
    } else if (!shift && !ctrl) {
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
    const int mark = page->HitTestMark(point);
    if (mark == 0 || mark == 1)
      text = page->tips[mark];
    else if (page->caption1Truncated && document->GetCaptionRect(page->index, 1).contains(point))
      text = page->caption1;
    else if (page->caption2Truncated && document->GetCaptionRect(page->index, 2).contains(point))
      text = page->caption2;
  } else {
    const int part = document->HitTestHeader(point);
    if ((part == THH_Label1 || part == THH_Label2) && document->Labels().truncated[part - THH_Label1])
      text = document->Labels().text[part - THH_Label1];
    else if (part == THH_Caption && document->IsCaptionCut())
      text = document->GetCaption();
  }
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  const QPoint client = point - QPoint(GetScrollPosition().x, GetScrollPosition().y);
  QToolTip::showText(GetSafeHwnd()->mapToGlobal(client), text, GetSafeHwnd());
}

// ---- rubber band

void CThumbnailView::StartBand(const QPoint& point) {
  m_band = QRect(point, point);
  m_bandStart = point;
  m_band = QRect(point, QSize(0, 0));
}

void CThumbnailView::MoveBand(const QPoint& contentPoint, bool ctrl) {
  if (!HasRubberBand()) Qel::GenerateInternalError();
  QPoint point = contentPoint;
  QRect visible = GetVisibleContentRect();
  const QPoint scroll = RubberBandScroll(visible, point, QSize(GetScrollSize().cx, GetScrollSize().cy));
  if (!scroll.isNull()) {
    Scroll(scroll.x(), scroll.y(), true);
    visible = GetVisibleContentRect();
  }
  const QPoint clamped(std::clamp(point.x(), visible.left(), visible.right()),
                       std::clamp(point.y(), visible.top(), visible.bottom()));
  const QRect oldBand = QRect(m_bandStart, m_band.bottomRight()).normalized();
  const QRect newBand = QRect(m_bandStart, clamped).normalized();
  UpdateBandSelection(oldBand, newBand, ctrl);
  InvalidateContent(oldBand.adjusted(-1, -1, 1, 1));
  m_band = QRect(m_bandStart, clamped);
  InvalidateContent(newBand.adjusted(-1, -1, 1, 1));
}

void CThumbnailView::UpdateBandSelection(const QRect& oldBand, const QRect& newBand, bool ctrl) {
  CThumbnailRedrawScope redraw(this);
  const auto apply = [&](bool inOld, bool inNew, bool selected, auto select, auto deselect) {
    const int change = RubberBandChange(inOld, inNew, selected, ctrl);
    if (change > 0) select();
    if (change < 0) deselect();
  };
  if (!m_rangeFirst) {
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* document = m_documents.GetAt(d);
      if (!document->IsLoaded()) continue;
      for (int p = 0; p < document->GetPageCount(); ++p) {
        CPageWrapper* page = document->GetPage(p);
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
      const QRect caption = document->GetHeaderPartRect(THH_Caption);
      apply(
          caption.intersects(oldBand), caption.intersects(newBand), document->IsSelected(),
          [&] { SelectDocument(document); }, [&] { DeselectDocument(document); });
    }
  }
}

void CThumbnailView::EndBand() {
  if (!HasRubberBand()) return;
  InvalidateContent(m_band.normalized().adjusted(-1, -1, 1, 1));
  m_band = QRect(QPoint(INT_MIN, INT_MIN), QPoint(INT_MIN, INT_MIN));
  DeferSelectionNotifications(false);
}

bool CThumbnailView::PreTranslateMessage(Wex::MSG* msg) {
  if ((msg->message == Wex::WM_SYSKEYDOWN && msg->wParam == Wex::VK_MENU) ||
      (msg->message == Wex::WM_KEYDOWN && msg->wParam == Wex::VK_ESCAPE))
    EndBand();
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
      return down ? d->PageBelow(from, m_focusColumn) : d->PageAbove(from, m_focusColumn);
    };
    const auto step = [&](int d) { return down ? m_documents.Next(d) : m_documents.Previous(d); };
    if (const int p = neighbour(document, i); p >= 0) {
      MoveFocusTo(document, page(document, p), ctrl, shift);
      return true;
    }
    for (int d = step(document->GetIndex()); d >= 0; d = step(d)) {
      CDocumentWrapper* other = m_documents.GetAt(d);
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
    const int y = document->GetTop() + document->GetTotalHeight() / 2 + (key == Wex::VK_NEXT ? height : -height);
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
  LoadThumbnailRange(0, count - 1, true);
  int i = m_focusDocument ? m_focusDocument->GetIndex() : (forward ? count - 1 : count);
  for (int step = 0; step < count; ++step) {
    i = forward ? (i + 1) % count : (i + count - 1) % count;
    CDocumentWrapper* document = m_documents.GetAt(i);
    if (!document->IsLoaded() || !(document->Labels().present[0] || document->Labels().present[1])) continue;
    if (!all) {
      const auto errors = document->GetDocument()->GetAssemblingErrors();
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

bool CThumbnailView::CanDelete() const { return CanDeleteData() && HasSelection(); }

bool CThumbnailView::CanOpen() const { return GetSelectedObjects().GetSize() == 1; }

void CThumbnailView::OnUpdateSelectAll(Wex::CCmdUI* ui) { ui->Enable(CanSelectAll()); }
void CThumbnailView::OnUpdateDelete(Wex::CCmdUI* ui) { ui->Enable(CanDelete()); }
void CThumbnailView::OnUpdateOpen(Wex::CCmdUI* ui) { ui->Enable(CanOpen()); }

void CThumbnailView::DeleteSelection() {
  if (!HasSelection()) return;
  CThumbnailLayoutScope scope(this, false);
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DELETE_SELECTED_ITEMS_PROMPT"), Qel::MB_YESNO) != Qel::IDYES) return;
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
    if (document->IsLocked())
      lockedMet = true;
    else
      documents.Add(document);
  }
  if (!documents.IsEmpty()) {
    CBatchProcess run(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"),
                      Qel::GetMessageText("MSG_SH_DELETE_DOCUMENTS"), Qel::GetMessageText("MSG_SH_DELETE_DOCUMENTS"));
    documents[0]->GetBatch()->GetDocuments()->DeleteDocuments(documents);
    run.Finish(true);
  }
  if (lockedMet) Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_DELETE_LOCKED_DOCUMENT"), Qel::MB_OK);
}

void CThumbnailView::OpenFocused() {
  const Qel::CArray<Qel::CPtr<Qel::IObject>> selected = GetSelectedObjects();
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
  CThumbnailLayoutScope scope(this, true);
  CThumbnailSelectionMemento selection(this);
  CThumbnailFocusMemento focus(this, false);
  CCountLock busy(m_busyLock);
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
  if (m_busyLock == 0) *groups.back() = GetSelectedObjects();
  return 0;
}

// ---- mementos

CThumbnailFocusMemento::CThumbnailFocusMemento(CThumbnailView* view, bool strict) : m_view(view), m_strict(strict) {
  if (view->m_focusDocument) m_focusDocument = view->m_focusDocument->GetDocument();
  if (view->m_focusPage) m_focusPage = view->m_focusPage->GetPage();
  if (view->m_anchorDocument) m_anchorDocument = view->m_anchorDocument->GetDocument();
  if (view->m_anchorPage) m_anchorPage = view->m_anchorPage->GetPage();
}

CThumbnailFocusMemento::~CThumbnailFocusMemento() {
  const auto alive = [](auto& object) {
    if (object && object->IsDeleted()) object = nullptr;
  };
  alive(m_focusDocument);
  alive(m_focusPage);
  alive(m_anchorDocument);
  alive(m_anchorPage);
  m_view->ClearFocus();
  m_view->ClearAnchor();
  if (m_strict) {
    m_view->FocusObject(m_focusDocument.Get(), m_focusPage.Get());
    m_view->RestoreAnchor(m_anchorDocument.Get(), m_anchorPage.Get());
  } else {
    if (m_focusPage)
      m_view->FocusObject(nullptr, m_focusPage.Get());
    else if (m_focusDocument)
      m_view->FocusObject(m_focusDocument.Get(), nullptr);
    if (m_anchorPage)
      m_view->RestoreAnchor(nullptr, m_anchorPage.Get());
    else if (m_anchorDocument)
      m_view->RestoreAnchor(m_anchorDocument.Get(), nullptr);
  }
}

void CThumbnailFocusMemento::SetDocument(IDocument* document) {
  m_focusDocument = m_anchorDocument = document;
  m_focusPage = m_anchorPage = nullptr;
}

void CThumbnailFocusMemento::SetPage(IPage* page) {
  m_focusDocument = m_anchorDocument = nullptr;
  m_focusPage = m_anchorPage = page;
}

CThumbnailSelectionMemento::CThumbnailSelectionMemento(CThumbnailView* view) : m_view(view) {
  for (const auto& object : view->GetSelectedObjects()) {
    if (auto* document = dynamic_cast<IDocument*>(object.Get()))
      m_documents.Add(document);
    else if (auto* page = dynamic_cast<IPage*>(object.Get()))
      AddPage(page);
  }
}

CThumbnailSelectionMemento::~CThumbnailSelectionMemento() {
  CThumbnailRedrawScope redraw(m_view);
  m_view->ClearSelection();
  Qel::CArray<Qel::CPtr<IPage>> pages;
  for (const auto& page : m_pages)
    if (!page->IsDeleted()) pages.Add(page);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  if (pages.IsEmpty())
    for (const auto& document : m_documents)
      if (!document->IsDeleted()) documents.Add(document);
  m_view->SelectObjects(documents, pages);
}

void CThumbnailSelectionMemento::Clear() {
  m_documents.RemoveAll();
  m_pages.RemoveAll();
}

void CThumbnailSelectionMemento::AddDocument(IDocument* document) {
  if (!m_pages.IsEmpty()) Qel::GenerateInternalError();
  m_documents.Add(document);
}

void CThumbnailSelectionMemento::AddPage(IPage* page) {
  m_pages.Add(page);
  const Qel::CPtr<IDocument> document = page->GetDocument();
  for (const auto& d : m_documents)
    if (d.Get() == document.Get()) return;
  m_documents.Add(document);
}

// ---- drag and drop

std::shared_ptr<CBaseDataSource> CThumbnailView::MakeDragSource() const {
  if (!HasSelection()) return {};
  auto source = std::make_shared<CPersistentObjectDataSource>();
  for (const auto& object : GetSelectedObjects())
    if (auto* persistent = dynamic_cast<IPersistentObject*>(object.Get()))
      source->AddObject(persistent->GetReference().Get());
  if (!source->HasData()) return {};
  return source;
}

Wex::DROPEFFECT CThumbnailView::BeginDrag() {
  const std::shared_ptr<CBaseDataSource> source = MakeDragSource();
  if (!source) return Wex::DROPEFFECT_NONE;
  source->DelayRenderData(source->GetClipboardFormat());
  return source->DoDragDrop(Wex::DROPEFFECT_COPY | Wex::DROPEFFECT_MOVE, GetSafeHwnd());
}

std::shared_ptr<CBaseDataSource> CThumbnailView::CreateDropSource(Wex::COleDataObject* data) {
  if (!m_batch || !data) return {};
  auto parts = std::make_shared<CBatchPartDataSource>(m_batch.Get());
  try {
    if (parts->LoadFromDataObject(data)) return parts->HasData() ? std::shared_ptr<CBaseDataSource>(parts) : nullptr;
    auto files = std::make_shared<CFileDataSource>();
    if (files->LoadFromDataObject(data) && files->HasData()) return files;
  } catch (const Qel::CError&) {
    // Malformed data from another program offers nothing to drop.
  }
  return {};
}

void CThumbnailView::UpdateDropPosition(const QPoint& clientPoint) {
  CThumbnailDropPosition position;
  if (clientPoint.x() > GetClientRect().Width()) {
    InvalidateDropMark();
    m_dropPosition = {};
    return;
  }
  const QPoint point = clientPoint + QPoint(GetScrollPosition().x, GetScrollPosition().y);
  if (m_documents.GetCount() == 0) {
    position.kind = CThumbnailDropPosition::AfterLastDocument;
  } else if (const int at = m_documents.FindAt(point.y()); at >= 0) {
    CDocumentWrapper* document = m_documents.GetAt(at);
    position = document->GetDropPosition(point, m_dropTarget->GetSource());
    if (position.kind == CThumbnailDropPosition::None) {
      position.kind = CThumbnailDropPosition::BetweenDocuments;
      position.document = point.y() - document->GetTop() < document->GetTotalHeight() / 2 ? at - 1 : at;
    }
  } else {
    position.kind = CThumbnailDropPosition::AfterLastDocument;
  }
  if (!position.Equals(m_dropPosition)) {
    InvalidateDropMark();
    m_dropPosition.Assign(position);
    InvalidateDropMark();
  }
}

void CThumbnailView::ClearDropPosition() {
  InvalidateDropMark();
  m_dropPosition = {};
}

void CThumbnailView::DropObjects(Wex::DWORD keyState) {
  CThumbnailLayoutScope scope(this, true);
  CCountLock relayout(m_relayoutLock);
  CThumbnailSelectionMemento selection(this);
  CThumbnailFocusMemento focus(this, false);
  const QRect mark = DropMarkRect(m_dropPosition);
  CCountLock busy(m_busyLock), layout(m_layoutLock);
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_THUMBNAIL_DROP_OBJECTS"));
  try {
    CBaseDataSource* source = m_dropTarget->GetSource();
    if (!source) return;
    const CThumbnailDropPosition position = m_dropPosition;
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    Qel::CArray<Qel::CPtr<IPage>> pages;
    Qel::CArray<Qel::CPtr<Qel::IObject>> lockedDocuments;
    auto* files = dynamic_cast<CFileDataSource*>(source);
    if (auto* parts = dynamic_cast<CPersistentObjectDataSource*>(source)) {
      std::unordered_set<IDocument*> seen;
      for (const auto& reference : parts->GetReferences()) {
        const Qel::CPtr<Qel::IObject> object = reference->Resolve(m_project.Get());
        if (!object) continue;
        IDocument* owner = nullptr;
        if (auto* document = dynamic_cast<IDocument*>(object.Get())) {
          documents.Add(document);
          owner = document;
        } else if (auto* page = dynamic_cast<IPage*>(object.Get())) {
          pages.Add(page);
          owner = page->GetDocument().Get();
        } else {
          Qel::GenerateInternalError();
        }
        if (owner && seen.insert(owner).second) lockedDocuments.Add(Qel::CPtr<Qel::IObject>(owner));
      }
    }
    FormsController::CSyncPotentialWriterEx locks(lockedDocuments);
    Qel::CArray<Qel::CUnicodeString> names;
    if (files) {
      files->GetFileNames(names);
      std::sort(names.begin(), names.end(),
                [](const Qel::CUnicodeString& a, const Qel::CUnicodeString& b) { return a.Compare(b) < 0; });
    }
    switch (position.kind) {
    case CThumbnailDropPosition::AfterLastDocument:
    case CThumbnailDropPosition::BetweenDocuments: {
      if (files) {
        AddImageFiles(names, nullptr, &selection, &focus);
      } else {
        const int index = position.kind == CThumbnailDropPosition::AfterLastDocument
                              ? m_batch->GetDocuments()->GetCount() - 1
                              : position.document;
        MoveOrCopyDocuments(documents, pages, index, selection, focus, keyState);
      }
      break;
    }
    case CThumbnailDropPosition::InDocument: {
      if (position.document < 0 || position.document >= m_documents.GetCount()) break;
      CDocumentWrapper* wrapper = m_documents.GetAt(position.document);
      if (files)
        AddImageFiles(names, wrapper->GetDocument(), &selection, &focus);
      else
        MovePages(wrapper, documents, pages, position, false, &selection, &focus);
      break;
    }
    default:
      break;
    }
    if (position.kind != CThumbnailDropPosition::None) InvalidateContent(mark.adjusted(-3, -3, 3, 3));
  } catch (const Qel::CException&) {
    m_dropPosition = {};
    m_dropTarget->OnDragLeave(this);
    InvalidateAll();
    throw;
  }
}

bool CThumbnailView::MoveOrCopyDocuments(Qel::CArray<Qel::CPtr<IDocument>> documents,
                                         const Qel::CArray<Qel::CPtr<IPage>>& pages, int index,
                                         CThumbnailSelectionMemento& selection, CThumbnailFocusMemento& focus,
                                         Wex::DWORD keyState) {
  const Qel::CPtr<IBatchDocuments> collection = m_batch->GetDocuments();
  int pos = index + 1;
  if (pos == collection->GetCount()) pos = -1;
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  for (const auto& document : documents) objects.Add(Qel::CPtr<Qel::IObject>(document.Get()));
  if (m_frame && !m_frame->QueryCanModifyObjects(objects)) return false;
  Qel::CPtr<IDocument> created;
  try {
    if (!pages.IsEmpty()) {
      Qel::CArray<Qel::CPtr<Qel::IObject>> pageObjects;
      for (const auto& page : pages) pageObjects.Add(Qel::CPtr<Qel::IObject>(page.Get()));
      if (m_frame && !m_frame->QueryCanModifyObjects(pageObjects)) return false;
      // Named as an import names a document: after its first page.
      created = collection->AddNew(pages[0]->GetName());
      documents.Add(created);
    }
    Qel::CArray<Qel::CPtr<IDocument>> foreign;
    for (int i = documents.GetSize() - 1; i >= 0; --i) {
      const Qel::CPtr<IDocument>& document = documents[i];
      if (document->GetBatch().Get() != m_batch.Get()) {
        foreign.InsertAt(0, document);
        continue;
      }
      if (pos == -1) pos = collection->GetCount();
      if (document->GetIndex() < pos) --pos;
      collection->MoveTo(document.Get(), pos);
    }
    if (!foreign.IsEmpty()) {
      const bool copy = keyState & Wex::MK_CONTROL;
      const Qel::CUnicodeString text =
          Qel::GetMessageText(copy ? "MSG_SH_COPYING_DOCUMENTS" : "MSG_SH_MOVING_DOCUMENTS");
      CBatchProcess run(Qel::GetMessageText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"), text, text);
      // The documents go in before the document now at the insertion point: after the one before it.
      const int count = collection->GetCount();
      const Qel::CPtr<IDocument> after = pos > 0 && pos <= count  ? collection->GetAt(pos - 1)
                                         : pos == -1 && count > 0 ? collection->GetAt(count - 1)
                                                                  : nullptr;
      if (pos == 0) {
        m_batch->TransferDocuments(foreign, !copy, &run, nullptr);
        for (int i = 0; i < foreign.GetSize(); ++i)
          collection->MoveTo(collection->GetAt(collection->GetCount() - foreign.GetSize() + i).Get(), i);
      } else {
        m_batch->TransferDocuments(foreign, !copy, &run, after.Get());
      }
      run.Finish(true);
    }
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  if (created) {
    CDocumentWrapper* wrapper = FindDocumentEntry(created.Get());
    try {
      if (wrapper) {
        CThumbnailDropPosition start = CThumbnailDropPosition::InPages(wrapper->GetIndex(), -1, 0, 0);
        MovePages(wrapper, documents, pages, start, true, nullptr, nullptr);
      } else {
        created->InsertPages(pages, 0);
      }
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
      if (created->GetPages()->GetCount() == 0) collection->DeleteDocuments({created});
      return false;
    }
    if (created->GetPages()->GetCount() == 0) {
      collection->DeleteDocuments({created});
    } else {
      focus.SetDocument(created.Get());
      selection.Clear();
      selection.AddDocument(created.Get());
    }
  }
  return true;
}

void CThumbnailView::AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, IDocument* target,
                                   CThumbnailSelectionMemento* selection, CThumbnailFocusMemento* focus) {
  if (files.IsEmpty() || !m_batch) return;
  const int documentsBefore = m_batch->GetDocuments()->GetCount();
  const int pagesBefore = target ? target->GetPages()->GetCount() : 0;
  const bool background = !(m_editor && m_editor->IsTaskExplorer()) && BatchExplorer::RunBackgroundTasks();
  // A protected file dropped asks for its password over this window.
  CImageLoadingCallback passwords(GetTopLevelParent());
  FormsController::CImageLoadingCallbackScope scope(&passwords);
  if (background) {
    const Qel::CPtr<IBackgroundTask> task = m_batch->StartAddImageFiles(files, target, 0);
    if (task) {
      CBackgroundProcessDialog dialog(task, Qel::GetMessageText("MSG_SH_FILE_PROCESS_PROGRESS"),
                                      Qel::GetMessageText("MSG_SH_ADDING_IMAGE_PROCESS"),
                                      Qel::GetMessageText("MSG_SH_ADDING_IMAGE_PROCESS"), GetTopLevelParent());
      dialog.DoModal();
    }
  } else {
    CBatchProcess run(Qel::GetMessageText("MSG_SH_FILE_PROCESS_PROGRESS"),
                      Qel::GetMessageText("MSG_SH_ADDING_IMAGE_PROCESS"), {});
    Qel::CArray<Qel::CPtr<IPage>> added;
    m_batch->AddImageFiles(files, &added, &run, target, 0);
    for (const QString& name : passwords.SkippedFiles())
      run.AddMessage(Qel::CMessage("MSG_SH_PROTECTED_FILE_SKIPPED", name), PMS_Warning);
    run.Finish(true);
  }
  if (target) {
    const Qel::CPtr<IDocumentPages> pages = target->GetPages();
    if (pages->GetCount() > pagesBefore && focus && selection) {
      focus->SetPage(pages->GetAt(pagesBefore).Get());
      selection->Clear();
      for (int i = pagesBefore; i < pages->GetCount(); ++i) selection->AddPage(pages->GetAt(i).Get());
    }
    return;
  }
  const Qel::CPtr<IBatchDocuments> documents = m_batch->GetDocuments();
  if (documents->GetCount() == documentsBefore + 1 && focus && selection) {
    const Qel::CPtr<IDocument> created = documents->GetAt(documents->GetCount() - 1);
    focus->SetDocument(created.Get());
    selection->Clear();
    selection->AddDocument(created.Get());
  }
}

bool CThumbnailView::MovePages(CDocumentWrapper* wrapper, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                               const Qel::CArray<Qel::CPtr<IPage>>& pages, const CThumbnailDropPosition& position,
                               bool pagesOnly, CThumbnailSelectionMemento* selection, CThumbnailFocusMemento* focus) {
  IDocument* document = wrapper->GetDocument();
  FormsController::CSyncPotentialWriter lock(document, 1);
  Qel::CArray<Qel::CPtr<IPage>> list = pages;
  const Qel::CPtr<IDocumentPages> own = document->GetPages();
  const int c = own->GetCount();
  bool expanded = false;
  if (!pagesOnly)
    for (const auto& dropped : documents) {
      if (dropped.Get() == document) continue;
      const Qel::CPtr<IDocumentPages> theirs = dropped->GetPages();
      for (int i = 0; i < theirs->GetCount(); ++i) list.Add(theirs->GetAt(i));
      expanded = true;
    }
  if (list.IsEmpty()) return false;
  if (expanded && selection) selection->Clear();
  int k = position.page == -1 ? 0 : position.page == wrapper->GetPageCount() - 1 ? -1 : position.page + 1;
  // The frame's listeners are asked before anything moves: a refusal leaves every page where it was.
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  for (const auto& page : list) objects.Add(Qel::CPtr<Qel::IObject>(page.Get()));
  if (m_frame && !m_frame->QueryCanModifyObjects(objects)) return false;
  Qel::CArray<Qel::CPtr<IPage>> foreign;
  bool focused = false;
  for (int i = list.GetSize() - 1; i >= 0; --i) {
    const Qel::CPtr<IPage>& page = list[i];
    if (page->GetDocument().Get() == document) {
      if (k == -1) k = c;
      if (page->GetIndex() < k) --k;
      own->MovePage(page.Get(), k);
      if (expanded && selection) selection->AddPage(page.Get());
      if (expanded && focus && !focused) {
        focus->SetPage(page.Get());
        focused = true;
      }
    } else {
      foreign.InsertAt(0, page);
    }
  }
  if (!foreign.IsEmpty()) {
    document->InsertPages(foreign, k);
    if (expanded && selection)
      for (const auto& page : foreign) selection->AddPage(page.Get());
    if (expanded && focus && !focused) focus->SetPage(foreign[0].Get());
  }
  return true;
}

// ---- engine changes

void CThumbnailView::OnDocumentsChanged(const Qel::CArray<Qel::CPtr<IDocument>>* added,
                                        const Qel::CArray<Qel::CPtr<IDocument>>* removed,
                                        const Qel::CArray<Qel::CPtr<IDocument>>* changed) {
  CCountLock busy(m_busyLock), idle(m_idleLoadLock);
  const auto raw = [](const Qel::CArray<Qel::CPtr<IDocument>>* list) {
    std::vector<IDocument*> out;
    if (list)
      for (const auto& d : *list) out.push_back(d.Get());
    return out;
  };
  if (removed && !removed->IsEmpty()) {
    for (const auto& document : *removed) {
      CDocumentWrapper* entry = FindDocumentEntry(document.Get());
      if (!entry) continue;
      if (m_anchorDocument == entry) ClearAnchor();
      if (m_focusDocument == entry) ClearFocus();
      if (m_pageMode) {
        if (entry->IsLoaded())
          for (int p = 0; p < entry->GetPageCount(); ++p)
            if (entry->GetPage(p)->selected) DeselectPage(entry->GetPage(p));
      } else if (entry->IsSelected()) {
        DeselectDocument(entry);
      }
      if (m_rangeFirst == entry || m_rangeLast == entry) {
        entry->SetSelected(false);
        ShrinkRange();
      }
      if ((m_dropPosition.kind == CThumbnailDropPosition::BetweenDocuments ||
           m_dropPosition.kind == CThumbnailDropPosition::InDocument) &&
          m_dropPosition.document == entry->GetIndex())
        m_dropPosition = {};
    }
    const int first = m_documents.Remove(raw(removed));
    m_validCount = std::min({m_validCount, first, std::max(m_documents.GetCount() - 1, 0)});
  }
  if (added && !added->IsEmpty()) {
    const int first = m_documents.Insert(raw(added));
    m_validCount = std::min(m_validCount, first);
  }
  if (changed && !changed->IsEmpty()) {
    for (const auto& document : *changed) {
      CDocumentWrapper* entry = FindDocumentEntry(document.Get());
      if (!entry) continue;
      const Qel::CPtr<IDocumentPages> pages = document->GetPages();
      const auto stillThere = [&](IPage* page) {
        for (int i = 0; i < pages->GetCount(); ++i)
          if (pages->GetAt(i).Get() == page) return true;
        return false;
      };
      if (m_anchorDocument == entry && m_anchorPage) {
        if (stillThere(m_anchorPage->GetPage())) {
          m_rememberedAnchor = m_anchorPage->GetPage();
          m_rememberAnchor = true;
          m_anchorPage = nullptr;
        } else {
          ClearAnchor();
        }
      }
      if (m_focusDocument == entry && m_focusPage) {
        if (stillThere(m_focusPage->GetPage())) {
          m_rememberedFocus = m_focusPage->GetPage();
          m_rememberFocus = true;
          m_focusPage = nullptr;
        } else {
          ClearFocus();
        }
      }
      if (m_pageMode && entry->IsLoaded()) {
        CRestoreRecord record;
        record.document = document;
        for (int p = 0; p < entry->GetPageCount(); ++p)
          if (entry->GetPage(p)->selected) {
            record.pages.insert(entry->GetPage(p)->GetPage());
            record.held.Add(entry->GetPage(p)->GetPage());
          }
        m_restore.push_back(std::move(record));
        m_restorePending = true;
      }
    }
    // Unloading drops the page entries: leave page mode bookkeeping to the restore below.
    const int first = m_documents.Update(raw(changed));
    m_validCount = std::min(m_validCount, first);
    if (m_pageMode) {
      bool any = false;
      for (int d = 0; d < m_documents.GetCount() && !any; ++d) {
        CDocumentWrapper* document = m_documents.GetAt(d);
        if (document->IsLoaded())
          for (int p = 0; p < document->GetPageCount() && !any; ++p) any = document->GetPage(p)->selected;
      }
      if (!any && !m_restorePending) m_pageMode = false;
    }
  }
  if (m_documents.GetCount() > 0 && m_validCount < m_documents.GetCount()) {
    QToolTip::hideText();
    LoadVisibleEntries();
    Relayout();
  } else {
    SetScrollSize(Qel::CSize(0, GetClientRect().Height()));
    Relayout();
  }
  // Restore what was remembered across the rebuild.
  if (m_rememberAnchor) {
    if (m_anchorDocument && m_anchorDocument->IsLoaded()) {
      const int at = m_anchorDocument->FindPage(m_rememberedAnchor->GetId());
      if (at >= 0) m_anchorPage = m_anchorDocument->GetPage(at);
    }
    m_rememberAnchor = false;
    m_rememberedAnchor = nullptr;
  }
  if (m_rememberFocus) {
    if (m_focusDocument) {
      if (!m_focusDocument->IsLoaded()) LoadThumbnailRange(0, m_focusDocument->GetIndex(), true);
      const int at = m_focusDocument->FindPage(m_rememberedFocus->GetId());
      if (at >= 0) m_focusPage = m_focusDocument->GetPage(at);
    }
    m_rememberFocus = false;
    m_rememberedFocus = nullptr;
  }
  if (m_restorePending) {
    if (!m_pageMode && m_rangeFirst) {
      m_restore.clear();
    } else {
      m_pageMode = false;
      bool any = false;
      for (const CRestoreRecord& record : m_restore) {
        CDocumentWrapper* entry = FindDocumentEntry(record.document.Get());
        if (!entry) continue;
        if (!entry->IsLoaded()) LoadThumbnailRange(0, entry->GetIndex(), true);
        for (int p = 0; p < entry->GetPageCount(); ++p) {
          const bool on = record.pages.count(entry->GetPage(p)->GetPage()) > 0;
          entry->GetPage(p)->SetSelected(on);
          any = any || on;
        }
      }
      for (int d = 0; d < m_documents.GetCount() && !any; ++d) {
        CDocumentWrapper* document = m_documents.GetAt(d);
        if (document->IsLoaded())
          for (int p = 0; p < document->GetPageCount() && !any; ++p) any = document->GetPage(p)->selected;
      }
      m_pageMode = any;
    }
    m_restore.clear();
    m_restorePending = false;
  }
  EnsureAnchor();
  InvalidateAll();
}

void CThumbnailView::OnDocumentsReset() {
  CThumbnailRedrawScope redraw(this);
  ClearSelection();
  ClearFocus();
  ClearAnchor();
  m_documents.Clear();
  m_validCount = 0;
  if (!m_batch) return;
  m_documents.Build(m_batch.Get());
  LoadVisibleEntries();
  SetWindowText(m_batch->GetName());
  Relayout();
}

void CThumbnailView::OnDefinitionsChanged(const Qel::CArray<Qel::CPtr<IDocumentTemplate>>& definitions) {
  CThumbnailRedrawScope redraw(this);
  ClearSelection();
  ClearFocus();
  ClearAnchor();
  for (const auto& definition : definitions) {
    if (!definition) {
      Qel::GenerateInternalError();
      continue;
    }
    for (int d = 0; d < m_documents.GetCount(); ++d) {
      CDocumentWrapper* entry = m_documents.GetAt(d);
      if (!entry->IsLoaded()) continue;
      const Qel::CPtr<IDocumentTemplate> own = entry->GetDocument()->GetTemplate();
      if (own && own->GetId() == definition->GetId()) {
        entry->Unload();
        m_validCount = std::min(m_validCount, d);
      }
    }
  }
  QToolTip::hideText();
  LoadVisibleEntries();
  Relayout();
  InvalidateAll();
}

void CThumbnailView::OnShowObject(Qel::IObject* object) {
  if (m_busyLock > 0) return;
  CThumbnailRedrawScope redraw(this);
  CThumbnailLayoutScope scope(this, true);
  auto* page = dynamic_cast<IPage*>(object);
  auto* document = page ? page->GetDocument().Get() : dynamic_cast<IDocument*>(object);
  CDocumentWrapper* entry = FindDocumentEntry(document);
  if (!entry) {
    InvalidateAll();
    return;
  }
  ClearSelection();
  ClearFocus();
  ClearAnchor();
  if (page) {
    if (!entry->IsLoaded()) LoadThumbnailRange(0, entry->GetIndex(), true);
    const int at = entry->FindPage(page->GetId());
    if (at < 0) return;
    FocusPage(entry->GetPage(at));
  } else {
    FocusDocument(entry);
  }
  AnchorToFocus();
  SelectFocused();
  InvalidateAll();
}
