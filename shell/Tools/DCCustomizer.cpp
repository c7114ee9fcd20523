/*
 * Changes a device context and undoes the changes on destruction. Each setter remembers only the
 * value found before its first change, so repeated calls still lead back to the original state.
 * Selected objects are tracked by type, with at most one owned object per type.
 */
#include "DCCustomizer.h"

CDCCustomizer::CDCCustomizer(Wex::CDC* dc) : m_dc(dc) { QEL_ASSERT(m_dc); }

CDCCustomizer::~CDCCustomizer() {
  // The original objects go back in first, because a GDI object must not be deleted while it is
  // selected.
  for (const auto& [type, object] : m_savedObjects) m_dc->SelectObject(object);
  for (const auto& [type, object] : m_ownedObjects) Wex::DeleteObject(object);
  if (m_viewportChanged) m_dc->SetViewportOrg(m_savedViewportOrg);
  if (m_bkMode) m_dc->SetBkMode(*m_bkMode);
  if (m_textColor) m_dc->SetTextColor(*m_textColor);
  if (m_bkColor) m_dc->SetBkColor(*m_bkColor);
}

void CDCCustomizer::SelectObject(Wex::HGDIOBJ object) {
  QEL_ASSERT(object);
  const int type = Wex::GetObjectType(object);
  Wex::HGDIOBJ previous = m_dc->SelectObject(object);
  // Selecting A and then B over an original O keeps O as the saved object; A is deleted below,
  // once B has replaced it in the context.
  if (!m_savedObjects.contains(type)) m_savedObjects.emplace(type, previous);
  auto owned = m_ownedObjects.find(type);
  if (owned != m_ownedObjects.end()) {
    // The same object passed again is still selected: it must not be deleted under the context.
    if (owned->second != object) Wex::DeleteObject(owned->second);
    owned->second = object;
  } else {
    m_ownedObjects.emplace(type, object);
  }
}

void CDCCustomizer::OffsetViewportOrg(int dx, int dy) {
  const Qel::CPoint origin = m_dc->GetViewportOrg();
  // Offsets add up, but only the origin before the first one is saved.
  if (!m_viewportChanged) {
    m_savedViewportOrg = origin;
    m_viewportChanged = true;
  }
  m_dc->SetViewportOrg(origin.x + dx, origin.y + dy);
}

void CDCCustomizer::SetBkMode(int mode) {
  const int previous = m_dc->SetBkMode(mode);
  if (!m_bkMode) m_bkMode = previous;
}

void CDCCustomizer::SetTextColor(Wex::COLORREF color) {
  const Wex::COLORREF previous = m_dc->SetTextColor(color);
  if (!m_textColor) m_textColor = previous;
}

void CDCCustomizer::SetBkColor(Wex::COLORREF color) {
  const Wex::COLORREF previous = m_dc->SetBkColor(color);
  if (!m_bkColor) m_bkColor = previous;
}
