/*
 * Turns the drag callbacks of a thumbnail pane into calls on its drop site. Entering makes the
 * data source, moving recomputes the position under the mouse, and a drop needs both; leaving or a
 * finished drop releases them. The key state of the last enter or move is kept, since the drop
 * callback receives none. Two free functions show the context menu and unpack a message parameter.
 */
#include "Views/ThumbnailPane.h"

#include "FrameBase/MainFrameBars.h"
#include "QelError.h"
#include "ResourceLibrary.h"
#include "WexMenu.h"

Wex::DROPEFFECT CThumbnailDropTarget::OnDragEnter(Wex::CWindow*, Wex::COleDataObject* data, Wex::DWORD keyState,
                                                  Qel::CPoint) {
  OnDragLeave(nullptr);
  m_keyState = keyState;
  m_source = m_site->CreateDropSource(data);
  return m_source ? m_source->GetDropEffects(keyState) : Wex::DROPEFFECT_NONE;
}

Wex::DROPEFFECT CThumbnailDropTarget::OnDragOver(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DWORD keyState,
                                                 Qel::CPoint point) {
  // Without a source the move is handled as a fresh entry, so creation is retried on later moves.
  if (!m_source) {
    const Wex::DROPEFFECT effect = OnDragEnter(window, data, keyState, point);
    if (effect == Wex::DROPEFFECT_NONE) return effect;
  }
  m_keyState = keyState;
  if (!m_source || !m_source->HasData()) return Wex::DROPEFFECT_NONE;
  m_site->UpdateDropPosition(QPoint(point.x, point.y));
  return m_site->HasDropPosition() ? m_source->GetDropEffects(keyState) : Wex::DROPEFFECT_NONE;
}

Wex::DROPEFFECT CThumbnailDropTarget::OnDropEx(Wex::CWindow*, Wex::COleDataObject*, Wex::DROPEFFECT effect,
                                               Qel::CPoint point) {
  if (!m_source || !m_source->HasData()) return Wex::DROPEFFECT_NONE;
  m_site->UpdateDropPosition(QPoint(point.x, point.y));
  if (!m_site->HasDropPosition()) return Wex::DROPEFFECT_NONE;
  // This second reference keeps the source alive through the drop, even if a nested OnDragLeave
  // clears m_source.
  const std::shared_ptr<CBaseDataSource> keep = m_source;
  try {
    m_site->DropObjects(m_keyState);
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  OnDragLeave(nullptr);
  return effect;
}

void CThumbnailDropTarget::OnDragLeave(Wex::CWindow*) {
  // A pane whose window is gone is not asked to clear its mark, but the source is released either
  // way.
  if (m_site->IsDropSiteShown()) m_site->ClearDropPosition();
  m_source = nullptr;
}

void TrackThumbnailMenu(Wex::CWindow* pane, const Qel::CUnicodeString& key, Qel::CPoint screenPoint,
                        Wex::CFrameWindow* fallback) {
  pane->SetFocus();
  if (!Res::GetResourceLibrary().MenuExists(key)) return;
  Wex::CMenu menu;
  menu.LoadPopup(key, 0);
  // Goes before the count, so that a menu left with no commands counts 0.
  RemoveHiddenMenuCommands(menu);
  if (menu.GetMenuItemCount() == 0) return;
  auto* owner = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(pane->GetTopLevelParent()));
  menu.TrackPopupMenu(0, screenPoint, owner ? owner : fallback);
}

CObjectGroups& ObjectGroupsOf(Wex::LPARAM lParam) {
  auto* groups = reinterpret_cast<CObjectGroups*>(lParam);
  if (!groups) Qel::GenerateInternalError();
  return *groups;
}
