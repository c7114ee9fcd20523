#pragma once
// What the thumbnail panes (a batch's pages, a definition's pages) share as windows: the drop target, which
// makes the pane's own data source from the dragged data, asks the pane where the objects would land under the
// mouse and lets the pane drop them there (the panes differ only in what they accept and where things land,
// which they answer as a drop site); the context menu; and the answer to the editor's question for the selection.

#include "Explorer/DataSource.h"
#include "Frame/ExplorerFrame.h"
#include "WexDataTransfer.h"

#include <QPoint>
#include <QRegion>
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
