#pragma once
// The drop target of the thumbnail panes: a drag over a pane makes the pane's own data source from the dragged
// data, asks the pane where the objects would land under the mouse, and lets the pane drop them there. The panes
// differ only in what they accept and where things land, which they answer as a drop site.

#include "Explorer/DataSource.h"
#include "WexDataTransfer.h"

#include <QPoint>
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
