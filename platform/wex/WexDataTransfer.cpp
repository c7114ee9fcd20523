/*
 * Carries data out of and into windows by drag and clipboard, with Qt as the transport. On the way
 * out, a source maps formats to bytes; a MIME adapter reads that map during a drag, while the
 * clipboard gets a rendered copy. On the way in, an event filter on the target's widget turns Qt's
 * drag events into the target's four entry calls, which ask the overridable handlers for an
 * effect. The scrolling target steps in before each drag over and keeps the last point, keys and
 * data, so that a timer can repeat it. Format names and the drag driver are shared by the whole
 * process without a lock.
 */
#include "WexDataTransfer.h"

#include "WexListCtrl.h"

#include "QelError.h"

#include <QAbstractScrollArea>
#include <QClipboard>
#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <vector>

namespace Wex {

namespace {

// A name's index is its format number less kFirstRegistered, so entries may be appended but not
// removed or reordered.
std::vector<Qel::CUnicodeString>& FormatNames() {
  static std::vector<Qel::CUnicodeString> names;
  return names;
}

constexpr CLIPFORMAT kFirstRegistered = 0xC000;

// An empty function means that DoDragDrop runs a real Qt drag.
TDragDriver& Driver() {
  static TDragDriver driver;
  return driver;
}

DROPEFFECT FromQt(Qt::DropActions actions) {
  DROPEFFECT e = 0;
  if (actions & Qt::CopyAction) e |= DROPEFFECT_COPY;
  if (actions & Qt::MoveAction) e |= DROPEFFECT_MOVE;
  if (actions & Qt::LinkAction) e |= DROPEFFECT_LINK;
  return e;
}

// Qt wants a single action, so the order of the tests decides: COPY|MOVE (3) gives a move. An
// effect holding only the scroll bit gives IgnoreAction.
Qt::DropAction ToQtAction(DROPEFFECT e) {
  if (e & DROPEFFECT_MOVE) return Qt::MoveAction;
  if (e & DROPEFFECT_COPY) return Qt::CopyAction;
  if (e & DROPEFFECT_LINK) return Qt::LinkAction;
  return Qt::IgnoreAction;
}

DWORD KeyStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  DWORD k = 0;
  // A key counts as held if either the event or GetKeyState says so; a negative key state means
  // the key is down.
  if ((modifiers & Qt::ControlModifier) || GetKeyState(VK_CONTROL) < 0) k |= MK_CONTROL;
  if ((modifiers & Qt::ShiftModifier) || GetKeyState(VK_SHIFT) < 0) k |= MK_SHIFT;
  if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
  if (buttons & Qt::RightButton) k |= MK_RBUTTON;
  return k;
}

}  // namespace

CLIPFORMAT RegisterClipboardFormat(const Qel::CUnicodeString& name) {
  auto& names = FormatNames();
  for (size_t i = 0; i < names.size(); ++i)
    if (names[i] == name) return CLIPFORMAT(kFirstRegistered + i);
  names.push_back(name);
  return CLIPFORMAT(kFirstRegistered + names.size() - 1);
}

Qel::CUnicodeString GetClipboardFormatName(CLIPFORMAT format) {
  if (format == CF_UNICODETEXT || format == CF_TEXT) return "text/plain";
  if (format == CF_HDROP) return "text/uri-list";
  const auto& names = FormatNames();
  // The lower bound is tested first because the subtraction is unsigned and would wrap. With three
  // names registered, 0xC002 is the last valid format and 0xC003 gives an empty name.
  if (format < kFirstRegistered || format - kFirstRegistered >= names.size()) return {};
  return names[format - kFirstRegistered];
}

QString GetClipboardFormatMimeType(CLIPFORMAT format) {
  if (format == CF_UNICODETEXT || format == CF_TEXT) return QStringLiteral("text/plain");
  if (format == CF_HDROP) return QStringLiteral("text/uri-list");
  const Qel::CUnicodeString name = GetClipboardFormatName(format);
  // A format without a name has no MIME type: CF_BITMAP or a number that was not registered ends
  // here.
  QEL_ASSERT(!name.IsEmpty());
  return QStringLiteral("application/x-") + name.Q();
}

// ---- data source

class CSourceMimeData : public QMimeData {
public:
  explicit CSourceMimeData(COleDataSource* source) : m_source(source) {}
  QStringList formats() const override {
    QStringList list;
    for (const auto& [format, data] : m_source->m_formats) list << GetClipboardFormatMimeType(format);
    return list;
  }
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

protected:
  // Qt calls this when a receiver reads the data, which is what delays the rendering. The result
  // is not stored, so a format read twice may be rendered twice.
  QVariant retrieveData(const QString& mime, QMetaType) const override {
    for (const auto& [format, data] : m_source->m_formats)
      if (GetClipboardFormatMimeType(format) == mime) return m_source->Render(format);
    return {};
  }

private:
  COleDataSource* m_source;
};

void COleDataSource::CacheData(CLIPFORMAT format, const QByteArray& data) { m_formats[format] = data; }

// The empty optional marks a format that is offered but has no bytes yet. A later CacheData for
// the same format replaces it, and the other way round.
void COleDataSource::DelayRenderData(CLIPFORMAT format) { m_formats[format] = std::nullopt; }

bool COleDataSource::OnRenderData(CLIPFORMAT, QByteArray&) { return false; }

// Cached bytes win and OnRenderData is asked only for a delayed format. An unknown format and a
// failed rendering both give an empty array, so the caller can't tell them apart.
QByteArray COleDataSource::Render(CLIPFORMAT format) {
  auto it = m_formats.find(format);
  if (it == m_formats.end()) return {};
  if (it->second) return *it->second;
  QByteArray data;
  if (!OnRenderData(format, data)) return {};
  return data;
}

QMimeData* COleDataSource::CreateMimeData() { return new CSourceMimeData(this); }

DROPEFFECT COleDataSource::DoDragDrop(DROPEFFECT allowed, HWND source) {
  QMimeData* data = CreateMimeData();
  if (Driver()) {
    // Only this branch owns the MIME data itself and frees it once the driver returns; on the
    // other path the QDrag takes it over.
    const std::unique_ptr<QMimeData> owned(data);
    // The mask keeps a driver from reporting an effect the caller did not allow: an answer of MOVE
    // (2) with only COPY (1) allowed becomes 0.
    return Driver()(data, allowed, source) & allowed;
  }
  QEL_ASSERT(source);
  // Qt disposes of the QDrag after the drag, so it must live on the heap and is not deleted here.
  auto* drag = new QDrag(source);
  drag->setMimeData(data);
  Qt::DropActions actions;
  if (allowed & DROPEFFECT_COPY) actions |= Qt::CopyAction;
  if (allowed & DROPEFFECT_MOVE) actions |= Qt::MoveAction;
  if (allowed & DROPEFFECT_LINK) actions |= Qt::LinkAction;
  // The second argument is the action proposed by default: a move whenever moving is allowed, then
  // a copy, then a link.
  return FromQt(drag->exec(actions, ToQtAction(allowed)));
}

// Fills a plain QMimeData instead of the adapter, as the clipboard keeps the data for an open time
// and must not reach back into this source. The clipboard takes ownership.
void COleDataSource::SetClipboard() {
  auto* mime = new QMimeData;
  for (const auto& [format, data] : m_formats) mime->setData(GetClipboardFormatMimeType(format), Render(format));
  QGuiApplication::clipboard()->setMimeData(mime);
}

// Answers the driver it replaces, so that a test can put the earlier one back.
TDragDriver SetDragDriver(TDragDriver driver) { return std::exchange(Driver(), std::move(driver)); }

// ---- data object

bool COleDataObject::IsDataAvailable(CLIPFORMAT format) const {
  return m_data && m_data->hasFormat(GetClipboardFormatMimeType(format));
}

QByteArray COleDataObject::GetData(CLIPFORMAT format) const {
  return m_data ? m_data->data(GetClipboardFormatMimeType(format)) : QByteArray();
}

// The object only borrows the clipboard's MIME data, so read it at once and don't keep it across a
// clipboard change.
COleDataObject COleDataObject::FromClipboard() { return COleDataObject(QGuiApplication::clipboard()->mimeData()); }

// ---- drop target

class COleDropTarget::CFilter : public QObject {
public:
  CFilter(COleDropTarget* target, QWidget* client) : m_target(target), m_client(client) {}
  bool eventFilter(QObject*, QEvent* e) override {
    switch (e->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
      auto* d = static_cast<QDragMoveEvent*>(e);
      COleDataObject data(d->mimeData());
      const Qel::CPoint p = Point(d->position().toPoint());
      const DWORD keys = KeyStateOf(d->modifiers(), d->buttons());
      const DROPEFFECT effect =
          e->type() == QEvent::DragEnter ? m_target->DragEnter(&data, keys, p) : m_target->DragOver(&data, keys, p);
      // FromQt doesn't yield the scroll bit, so the mask removes it along with effects the source
      // doesn't offer: 0x80000002 against copy and move (3) leaves 2, a move.
      const Qt::DropAction action = ToQtAction(effect & FromQt(d->possibleActions()));
      if (e->type() == QEvent::DragEnter) {
        // The enter is taken whatever the target answers: the drag over goes on being asked at every move, as
        // a place further on may take the drop, and the drag ends with a leave or a drop the target sees.
        d->setDropAction(action);
        d->accept();
      } else if (action == Qt::IgnoreAction) {
        d->ignore();
      } else {
        d->setDropAction(action);
        d->accept();
      }
      return true;
    }
    case QEvent::DragLeave:
      m_target->DragLeave();
      return true;
    case QEvent::Drop: {
      auto* d = static_cast<QDropEvent*>(e);
      COleDataObject data(d->mimeData());
      const DROPEFFECT effect =
          m_target->Drop(&data, KeyStateOf(d->modifiers(), d->buttons()), Point(d->position().toPoint()));
      d->setDropAction(ToQtAction(effect));
      if (effect)
        d->accept();
      else
        d->ignore();
      return true;
    }
    default:
      return false;
    }
  }
  // Events arrive in the coordinates of the widget that takes the drops, but handlers expect the
  // window's. With a viewport at (1, 25) in its window, (10, 5) becomes (11, 30). The window must
  // be that widget or an ancestor of it.
  Qel::CPoint Point(QPoint p) const {
    const QPoint q = m_client->mapTo(m_target->m_window->GetSafeHwnd(), p);
    return Qel::CPoint(q.x(), q.y());
  }

private:
  COleDropTarget* m_target;
  QPointer<QWidget> m_client;
};

COleDropTarget::COleDropTarget() = default;

COleDropTarget::~COleDropTarget() { Revoke(); }

// Answers false for a null or dead window and for a target already registered; call Revoke before
// moving it to another window.
bool COleDropTarget::Register(CWindow* window) {
  if (!window || !window->IsWindow() || m_window) return false;
  m_window = window;
  QWidget* w = window->GetSafeHwnd();
  // A scroll area takes drops on its viewport.
  if (auto* area = qobject_cast<QAbstractScrollArea*>(w)) w = area->viewport();
  w->setAcceptDrops(true);
  m_filter = new CFilter(this, w);
  m_filter->setParent(w);
  w->installEventFilter(m_filter);
  return true;
}

void COleDropTarget::Revoke() {
  // Runs while m_window is still set. When the base destructor calls Revoke, an override in a
  // derived class is no longer reached; the scrolling target's timer has already gone with its
  // members.
  if (m_window) OnDragEnded();
  if (m_filter) delete m_filter;
  m_filter = nullptr;
  m_window = nullptr;
}

DROPEFFECT COleDropTarget::DragEnter(COleDataObject* data, DWORD keyState, Qel::CPoint point) {
  // Only the scroll bit of the answer is kept, so DragPreProcess cannot grant a copy or move. With
  // OnDragEnter answering MOVE, the result is 0x80000002.
  const DROPEFFECT scroll = DragPreProcess(m_window, data, keyState, point) & DROPEFFECT_SCROLL;
  return m_lastEffect = OnDragEnter(m_window, data, keyState, point) | scroll;
}

DROPEFFECT COleDropTarget::DragOver(COleDataObject* data, DWORD keyState, Qel::CPoint point) {
  const DROPEFFECT scroll = DragPreProcess(m_window, data, keyState, point) & DROPEFFECT_SCROLL;
  return m_lastEffect = OnDragOver(m_window, data, keyState, point) | scroll;
}

void COleDropTarget::DragLeave() {
  m_lastEffect = DROPEFFECT_NONE;
  OnDragEnded();
  OnDragLeave(m_window);
}

DROPEFFECT COleDropTarget::Drop(COleDataObject* data, DWORD keyState, Qel::CPoint point) {
  // Comes first so that a scroll timer is stopped before the handlers run and the rows stay where
  // the user saw them. OnDragOver is then asked directly, which leaves out DragPreProcess.
  OnDragEnded();
  // The effect is chosen with the keys held at the moment of the drop.
  const DROPEFFECT effect = ChooseEffect(OnDragOver(m_window, data, keyState, point), keyState);
  m_lastEffect = DROPEFFECT_NONE;
  DROPEFFECT result = OnDropEx(m_window, data, effect, point);
  // Only -1 passes the decision on to OnDrop; DROPEFFECT_NONE from OnDropEx is final.
  if (result == DROPEFFECT(-1)) result = OnDrop(m_window, data, effect, point) ? effect : DROPEFFECT_NONE;
  return result;
}

DROPEFFECT COleDropTarget::DragPreProcess(CWindow*, COleDataObject*, DWORD, Qel::CPoint) { return DROPEFFECT_NONE; }

// A target that overrides only OnDragOver thus gives the same answer on entering.
DROPEFFECT COleDropTarget::OnDragEnter(CWindow* window, COleDataObject* data, DWORD keyState, Qel::CPoint point) {
  return OnDragOver(window, data, keyState, point);
}

DROPEFFECT COleDropTarget::OnDragOver(CWindow*, COleDataObject*, DWORD, Qel::CPoint) { return DROPEFFECT_NONE; }

void COleDropTarget::OnDragLeave(CWindow*) {}

DROPEFFECT COleDropTarget::OnDropEx(CWindow*, COleDataObject*, DROPEFFECT, Qel::CPoint) { return DROPEFFECT(-1); }

bool COleDropTarget::OnDrop(CWindow*, COleDataObject*, DROPEFFECT, Qel::CPoint) { return false; }

// For COPY|MOVE (3), Ctrl gives COPY and no key gives MOVE. Ctrl with only MOVE offered still
// gives MOVE. The scroll bit is dropped in each case.
DROPEFFECT COleDropTarget::ChooseEffect(DROPEFFECT offered, DWORD keyState) {
  if ((keyState & MK_CONTROL) && (offered & DROPEFFECT_COPY)) return DROPEFFECT_COPY;
  if (offered & DROPEFFECT_MOVE) return DROPEFFECT_MOVE;
  if (offered & DROPEFFECT_COPY) return DROPEFFECT_COPY;
  return offered & DROPEFFECT_LINK;
}

CScrollOleDropTarget::CScrollOleDropTarget() = default;

CScrollOleDropTarget::~CScrollOleDropTarget() = default;

bool CScrollOleDropTarget::GetScrollCodes(Qel::CPoint point, int& horzCode, int& vertCode) const {
  horzCode = vertCode = -1;
  auto* list = dynamic_cast<CListCtrl*>(GetWindow());
  if (!list) return false;
  const Qel::CRect client = list->GetListClientRect();
  // The upper strip starts below the header: with a header 20 high it reaches to y = 35, header
  // included. Each direction is judged alone, so a corner can set both codes.
  const int top = list->GetHeaderHeight();
  // Only towards an edge the window can still scroll to: at the end the strip is an ordinary place to drop.
  if (point.x < client.left + kScrollInset && list->GetScrollPos(0) > 0)
    horzCode = SB_LINEUP;
  else if (point.x >= client.right - kScrollInset && list->GetScrollPos(0) < list->GetScrollLimit(0))
    horzCode = SB_LINEDOWN;
  if (point.y < top + kScrollInset && list->GetScrollPos(1) > 0)
    vertCode = SB_LINEUP;
  else if (point.y >= client.bottom - kScrollInset && list->GetScrollPos(1) < list->GetScrollLimit(1))
    vertCode = SB_LINEDOWN;
  return horzCode != -1 || vertCode != -1;
}

bool CScrollOleDropTarget::AutoScroll(Qel::CPoint point) {
  int h = -1, v = -1;
  if (!GetScrollCodes(point, h, v)) return false;
  // The cast can't give null here, since GetScrollCodes answers true only for a list control.
  return dynamic_cast<CListCtrl*>(GetWindow())->OnScroll(h, v, 1);
}

bool CScrollOleDropTarget::IsDragScrolling() const { return m_timer && m_timer->isActive(); }

DROPEFFECT CScrollOleDropTarget::DragPreProcess(CWindow*, COleDataObject* data, DWORD keyState, Qel::CPoint point) {
  int h = -1, v = -1;
  if (!GetScrollCodes(point, h, v)) {
    // Leaving the strip, or reaching the end of the scroll range, stops a running timer.
    OnDragEnded();
    return DROPEFFECT_NONE;
  }
  m_restPoint = point;
  m_restKeys = keyState;
  m_restData = data ? data->GetMimeData() : nullptr;
  // Remembers that there was data at all: a null m_restData then means either a drag without data,
  // which may go on scrolling, or data deleted since, which stops it.
  m_restHasData = data && data->GetMimeData();
  if (!m_timer) {
    m_timer = std::make_unique<QTimer>();
    QObject::connect(m_timer.get(), &QTimer::timeout, m_timer.get(), [this] { OnScrollTimer(); });
  }
  // A running timer is not restarted, so small moves inside the strip update the resting point
  // without putting off the next line.
  if (!m_timer->isActive()) {
    m_timer->setInterval(kScrollDelay);
    m_timer->start();
  }
  return DROPEFFECT_SCROLL;
}

void CScrollOleDropTarget::OnDragEnded() {
  if (m_timer) m_timer->stop();
}

void CScrollOleDropTarget::OnScrollTimer() {
  m_timer->setInterval(kScrollInterval);
  CWindow* window = GetWindow();
  if (!window || !window->IsWindow() || (m_restHasData && !m_restData)) {
    m_timer->stop();
    return;
  }
  // A timer's slot is the edge of the event loop: nothing may pass it.
  try {
    // A false answer means nothing is left to scroll at this point, so the timer ends until a
    // later drag over starts it again.
    if (!AutoScroll(m_restPoint)) {
      m_timer->stop();
      return;
    }
    COleDataObject data(m_restData.data());
    // Calls the handler and not DragOver, so DragPreProcess is not run from its own timer. The
    // answer is dropped, as no Qt event is waiting for it.
    OnDragOver(window, &data, m_restKeys, m_restPoint);
  } catch (...) {
    m_timer->stop();
    Qel::WarningForCurrentException();
  }
}

}  // namespace Wex
