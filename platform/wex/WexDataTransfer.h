#pragma once
// Clipboard formats, data sources with delayed rendering, drag start and drop targets. A registered format
// is carried as the MIME type named after it; the data source renders a format when someone asks for it.
// Drags run through a driver that tests replace, and drop targets take drag-over and drop as calls, so that
// both can be driven without a real drag.

#include "WexWindow.h"

#include <QByteArray>
#include <QMimeData>
#include <QPointer>
#include <functional>
#include <map>
#include <memory>

class QTimer;

namespace Wex {

using CLIPFORMAT = UINT;
using DROPEFFECT = DWORD;
enum : DWORD {
  DROPEFFECT_NONE = 0,
  DROPEFFECT_COPY = 1,
  DROPEFFECT_MOVE = 2,
  DROPEFFECT_LINK = 4,
  DROPEFFECT_SCROLL = 0x80000000
};

// The same name always gives the same format; the format's MIME type is "application/x-" + the name.
CLIPFORMAT RegisterClipboardFormat(const Qel::CUnicodeString& name);
Qel::CUnicodeString GetClipboardFormatName(CLIPFORMAT format);
QString GetClipboardFormatMimeType(CLIPFORMAT format);

// Data offered by formats: cached bytes, or rendered when asked for (OnRenderData).
class COleDataSource {
public:
  COleDataSource() = default;
  COleDataSource(const COleDataSource&) = delete;
  COleDataSource& operator=(const COleDataSource&) = delete;
  virtual ~COleDataSource() = default;

  void CacheData(CLIPFORMAT format, const QByteArray& data);
  void DelayRenderData(CLIPFORMAT format);
  bool HasFormat(CLIPFORMAT format) const { return m_formats.count(format) != 0; }
  // New MIME data that asks this source for each delayed format when it is read; it must not outlive the source.
  QMimeData* CreateMimeData();
  // Runs a drag with the allowed effects; answers the effect of the drop (DROPEFFECT_NONE when cancelled).
  DROPEFFECT DoDragDrop(DROPEFFECT allowed, HWND source = nullptr);
  // Hands the data to the clipboard, rendering every delayed format now.
  void SetClipboard();

  virtual bool OnRenderData(CLIPFORMAT format, QByteArray& data);

private:
  friend class CSourceMimeData;
  QByteArray Render(CLIPFORMAT format);
  std::map<CLIPFORMAT, std::optional<QByteArray>> m_formats;
};

// The data being dragged or pasted, as the receiver sees it.
class COleDataObject {
public:
  explicit COleDataObject(const QMimeData* data = nullptr) : m_data(data) {}
  bool IsDataAvailable(CLIPFORMAT format) const;
  QByteArray GetData(CLIPFORMAT format) const;
  const QMimeData* GetMimeData() const { return m_data; }
  // The clipboard's current data.
  static COleDataObject FromClipboard();

private:
  const QMimeData* m_data;
};

// What runs a drag: production starts a real one; a test answers with the effect of the drop it plays.
using TDragDriver = std::function<DROPEFFECT(QMimeData* data, DROPEFFECT allowed, HWND source)>;
TDragDriver SetDragDriver(TDragDriver driver);

// A window's drop target. Register makes the window accept drops; its drag events arrive as the calls below,
// which tests may also make directly.
class COleDropTarget {
public:
  COleDropTarget();
  COleDropTarget(const COleDropTarget&) = delete;
  COleDropTarget& operator=(const COleDropTarget&) = delete;
  virtual ~COleDropTarget();

  bool Register(CWindow* window);
  void Revoke();
  CWindow* GetWindow() const { return m_window; }

  // keyState is MK_ flags; point in the window's client coordinates.
  DROPEFFECT DragEnter(COleDataObject* data, DWORD keyState, Qel::CPoint point);
  DROPEFFECT DragOver(COleDataObject* data, DWORD keyState, Qel::CPoint point);
  void DragLeave();
  DROPEFFECT Drop(COleDataObject* data, DWORD keyState, Qel::CPoint point);

  // Runs before every drag enter and drag over (never before a drop); DROPEFFECT_SCROLL in the answer says that
  // the target scrolls its window and is added to the effect of the drag over.
  virtual DROPEFFECT DragPreProcess(CWindow* window, COleDataObject* data, DWORD keyState, Qel::CPoint point);
  virtual DROPEFFECT OnDragEnter(CWindow* window, COleDataObject* data, DWORD keyState, Qel::CPoint point);
  virtual DROPEFFECT OnDragOver(CWindow* window, COleDataObject* data, DWORD keyState, Qel::CPoint point);
  virtual void OnDragLeave(CWindow* window);
  // The extended drop: answers the effect, or -1 to have OnDrop decide.
  virtual DROPEFFECT OnDropEx(CWindow* window, COleDataObject* data, DROPEFFECT effect, Qel::CPoint point);
  virtual bool OnDrop(CWindow* window, COleDataObject* data, DROPEFFECT effect, Qel::CPoint point);

protected:
  // The effect the key state picks among those the drag over offered: Ctrl copies, otherwise move if allowed.
  static DROPEFFECT ChooseEffect(DROPEFFECT offered, DWORD keyState);
  // The drag left the window or was dropped on it.
  virtual void OnDragEnded() {}

private:
  class CFilter;
  CWindow* m_window = nullptr;
  CFilter* m_filter = nullptr;
  DROPEFFECT m_lastEffect = DROPEFFECT_NONE;
};

// A drop target that scrolls its window while the mouse rests near an edge: entering the edge strip starts a
// timer, and every tick scrolls one line towards that edge through the window's OnScroll and runs the drag
// over again at the resting point, so that what the target shows follows the rows now under the mouse. The
// drop itself never scrolls: it lands where the last drag over showed it would.
class CScrollOleDropTarget : public COleDropTarget {
public:
  static constexpr int kScrollInset = 16;
  // Milliseconds before the first line and between the lines.
  static constexpr int kScrollDelay = 50;
  static constexpr int kScrollInterval = 50;

  CScrollOleDropTarget();
  ~CScrollOleDropTarget() override;

  // Scrolls one line towards the edge the point is near; answers whether it scrolled.
  bool AutoScroll(Qel::CPoint point);
  // The scroll codes (SB_LINEUP, SB_LINEDOWN or -1 per direction) for a point in the edge strip of the window's
  // client area, towards the edges the window can still scroll to; false when there are none.
  bool GetScrollCodes(Qel::CPoint point, int& horzCode, int& vertCode) const;
  bool IsDragScrolling() const;
  DROPEFFECT DragPreProcess(CWindow* window, COleDataObject* data, DWORD keyState, Qel::CPoint point) override;

protected:
  void OnDragEnded() override;

private:
  void OnScrollTimer();

  std::unique_ptr<QTimer> m_timer;
  Qel::CPoint m_restPoint;
  DWORD m_restKeys = 0;
  // The dragged data; a drag whose data is gone stops scrolling.
  QPointer<const QMimeData> m_restData;
  bool m_restHasData = false;
};

}  // namespace Wex
