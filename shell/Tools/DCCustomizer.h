#pragma once
// Everything changed on a device context through it is put back when it goes out of scope; the GDI objects
// handed to it are deleted then.

#include "WexGdi.h"

#include <optional>
#include <unordered_map>

class CDCCustomizer {
public:
  explicit CDCCustomizer(Wex::CDC* dc);
  CDCCustomizer(const CDCCustomizer&) = delete;
  CDCCustomizer& operator=(const CDCCustomizer&) = delete;
  virtual ~CDCCustomizer();

  // Takes ownership of the object and selects it; the object of its kind owned so far is deleted at once.
  // Stock objects may be passed.
  void SelectObject(Wex::HGDIOBJ object);
  void OffsetViewportOrg(int dx, int dy);
  void SetBkMode(int mode);
  void SetTextColor(Wex::COLORREF color);
  void SetBkColor(Wex::COLORREF color);

private:
  Wex::CDC* m_dc;
  std::unordered_map<int, Wex::HGDIOBJ> m_ownedObjects{31};
  std::unordered_map<int, Wex::HGDIOBJ> m_savedObjects{31};
  bool m_viewportChanged = false;
  Qel::CPoint m_savedViewportOrg;
  std::optional<int> m_bkMode;
  std::optional<Wex::COLORREF> m_textColor;
  std::optional<Wex::COLORREF> m_bkColor;
};
