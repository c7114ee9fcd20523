#pragma once
// The one store of small icons the views draw over and over: three status icons and two tables of 16-pixel
// icons cut from image strips (definition node kinds, project tree items). Loaded once, on first use.

#include "WexGdi.h"

#include <memory>
#include <vector>

class CGdiStorage {
public:
  ~CGdiStorage();
  CGdiStorage(const CGdiStorage&) = delete;
  CGdiStorage& operator=(const CGdiStorage&) = delete;

  // The handles stay owned by the store.
  Wex::HICON GetGeometryIcon() const { return m_geometryIcon.GetHandle(); }
  Wex::HICON GetSizeIcon() const { return m_sizeIcon.GetHandle(); }
  Wex::HICON GetCoordIcon() const { return m_coordIcon.GetHandle(); }
  // Icons of the definition node kinds, in the order of the strip; the index is not checked.
  Wex::HICON GetImageHandle(int index) const { return m_templateNodeIcons[size_t(index)]->GetHandle(); }
  // Icons of the project tree, in the order of the strip; the index is not checked.
  Wex::HICON GetBitmapHandle(int index) const { return m_projectTreeIcons[size_t(index)]->GetHandle(); }
  int GetImageCount() const { return int(m_templateNodeIcons.size()); }
  int GetBitmapCount() const { return int(m_projectTreeIcons.size()); }

private:
  friend CGdiStorage& GetGdiStorage();
  CGdiStorage();
  using CIcons = std::vector<std::unique_ptr<Wex::CIcon>>;
  static void LoadStrip(const Qel::CUnicodeString& key, Wex::COLORREF transparent, int width, int height,
                        CIcons& target);

  Wex::CIcon m_geometryIcon;
  Wex::CIcon m_sizeIcon;
  Wex::CIcon m_coordIcon;
  CIcons m_templateNodeIcons;
  CIcons m_projectTreeIcons;
};

// The store, built on the first call; it goes when the application object goes.
CGdiStorage& GetGdiStorage();
