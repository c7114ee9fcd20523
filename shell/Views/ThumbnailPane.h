#pragma once
// What the thumbnail panes (a batch's pages, a definition's pages) share as windows: the drop target, which
// makes the pane's own data source from the dragged data, asks the pane where the objects would land under the
// mouse and lets the pane drop them there (the panes differ only in what they accept and where things land,
// which they answer as a drop site); the context menu; and the answer to the editor's question for the selection.

#include "FrameBase/DataSource.h"
#include "FrameBase/ExplorerSelection.h"
#include "WexDataTransfer.h"
#include "WexFrame.h"

#include <QElapsedTimer>
#include <QPoint>
#include <QRegion>
#include <functional>
#include <memory>

class IThumbnailDropSite {
public:
  virtual ~IThumbnailDropSite() = default;
  // The pane's data source for the dragged data, or null when it carries nothing the pane takes.
  virtual std::shared_ptr<CBaseDataSource> CreateDropSource(Wex::COleDataObject* data) = 0;
  // Recomputes the drop position (and its mark) for a client point.
  virtual void UpdateDropPosition(const QPoint& clientPoint) = 0;
  virtual bool HasDropPosition() const = 0;
  virtual void ClearDropPosition() = 0;
  // Drops the data of the current drag at the current position.
  virtual void DropObjects(Wex::DWORD keyState) = 0;
  // False once the pane's window is gone.
  virtual bool IsDropSiteShown() const = 0;
};

class CThumbnailDropTarget : public Wex::CScrollOleDropTarget {
public:
  explicit CThumbnailDropTarget(IThumbnailDropSite* site) : m_site(site) {}
  Wex::DROPEFFECT OnDragEnter(Wex::CWindow*, Wex::COleDataObject* data, Wex::DWORD keyState,
                              Qel::CPoint point) override;
  Wex::DROPEFFECT OnDragOver(Wex::CWindow*, Wex::COleDataObject* data, Wex::DWORD keyState, Qel::CPoint point) override;
  Wex::DROPEFFECT OnDropEx(Wex::CWindow*, Wex::COleDataObject* data, Wex::DROPEFFECT effect,
                           Qel::CPoint point) override;
  void OnDragLeave(Wex::CWindow*) override;
  // The data source of the drag in progress, or null.
  CBaseDataSource* GetSource() const { return m_source.get(); }

private:
  IThumbnailDropSite* m_site;
  std::shared_ptr<CBaseDataSource> m_source;
  Wex::DWORD m_keyState = 0;
};

// Shows the pane's context menu of the resource key at a screen point; its commands go to the pane's top-level
// frame, else to the fallback. A key without a menu, or a menu whose commands are all hidden, shows nothing.
void TrackThumbnailMenu(Wex::CWindow* pane, const Qel::CUnicodeString& key, Qel::CPoint screenPoint,
                        Wex::CFrameWindow* fallback);
// The caller's list of object levels that the editor's selection question carries; an internal error without one.
CObjectGroups& ObjectGroupsOf(Wex::LPARAM lParam);

// A pane whose selection and focus repaint only where they changed.
class IThumbnailRedrawSite {
public:
  virtual ~IThumbnailRedrawSite() = default;
  // The visible parts of the selected entries, and of the focused one, in client coordinates.
  virtual QRegion SelectionRegion() const = 0;
  virtual QRegion FocusRegion() const = 0;
  virtual void InvalidateClient(const QRect& clientRect) = 0;
};

// Repaints only what a change of selection or focus changed: the symmetric differences of the regions.
class CThumbnailRedrawScope {
public:
  explicit CThumbnailRedrawScope(IThumbnailRedrawSite* site)
      : m_site(site), m_selection(site->SelectionRegion()), m_focus(site->FocusRegion()) {}
  ~CThumbnailRedrawScope() {
    const QRegion changed = (m_selection ^ m_site->SelectionRegion()) + (m_focus ^ m_site->FocusRegion());
    for (const QRect& r : changed) m_site->InvalidateClient(r);
  }
  CThumbnailRedrawScope(const CThumbnailRedrawScope&) = delete;
  CThumbnailRedrawScope& operator=(const CThumbnailRedrawScope&) = delete;

private:
  IThumbnailRedrawSite* m_site;
  QRegion m_selection, m_focus;
};

// Paces a pane's idle work: a step runs until its time is up or input waits; then one wake-up (WM_NULL) is posted
// to the pane, which arrives behind the waiting input, and the work goes on from there.
class CThumbnailIdlePacer {
public:
  // How long one step of idle work may run before the loop gets its turn.
  static constexpr int kStepMilliseconds = 8;

  // A step begins: the wake-up that started it has arrived.
  void StartStep() {
    m_posted = false;
    m_step.start();
  }
  void WakeUpArrived() { m_posted = false; }
  // False once the step's time is up or input waits; then one wake-up is posted to the pane.
  bool ShouldContinue(Wex::CWindow* pane) {
    const bool waiting =
        m_inputWaiting ? m_inputWaiting() : (m_step.isValid() && m_step.elapsed() >= kStepMilliseconds);
    if (!waiting) return true;
    if (!m_posted && pane->IsWindow()) {
      m_posted = true;
      ++m_posts;
      pane->PostMessage(Wex::WM_NULL);
    }
    return false;
  }
  // After a paint: the pictures of what was painted are made when the loop is idle.
  void PostAfterPaint(Wex::CWindow* pane) {
    if (m_posted) return;
    m_posted = true;
    pane->PostMessage(Wex::WM_NULL);
  }
  bool IsWakeUpPosted() const { return m_posted; }
  int GetWakeUpsPosted() const { return m_posts; }
  // Tests stand in for the question whether input waits.
  void SetInputWaitingProbe(std::function<bool()> probe) { m_inputWaiting = std::move(probe); }

private:
  bool m_posted = false;
  int m_posts = 0;
  QElapsedTimer m_step;
  std::function<bool()> m_inputWaiting;
};
