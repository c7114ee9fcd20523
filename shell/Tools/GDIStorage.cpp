/*
 * Loads the shared icons on the first call of GetGdiStorage and hands out the same store
 * afterwards. The constructor fills three single icons and cuts two strips into icon tables; a
 * failed load raises an internal error. A routine registered with Qt empties the store when the
 * application object is destroyed.
 */
#include "GDIStorage.h"

#include <QCoreApplication>

namespace {

std::unique_ptr<CGdiStorage>& Store() {
  static std::unique_ptr<CGdiStorage> store;
  return store;
}

// Icons are pixmaps: they must go while the application object still exists.
void DestroyStore() { Store().reset(); }

void LoadStatusIcon(Wex::CIcon& icon, const char* key, int width, int height) {
  QEL_ASSERT(icon.IsNull());
  if (!icon.LoadIcon(key, width, height)) Qel::GenerateInternalError();
  QEL_ASSERT(!icon.IsNull());
}

}  // namespace

CGdiStorage& GetGdiStorage() {
  if (!Store()) {
    Store().reset(new CGdiStorage);
    // Registered after the constructor has succeeded, so a load that throws leaves neither a store
    // nor a routine behind.
    qAddPostRoutine(&DestroyStore);
  }
  return *Store();
}

CGdiStorage::CGdiStorage() {
  LoadStatusIcon(m_geometryIcon, "IDI_PM_STATUS_GEOMETRY", 16, 15);
  LoadStatusIcon(m_sizeIcon, "IDI_PM_STATUS_SIZE", 16, 16);
  LoadStatusIcon(m_coordIcon, "IDI_PM_STATUS_COORD", 16, 16);
  LoadStrip("IDB_PM_TEMPLATE_NODES_TREE_32", 0, 16, 15, m_templateNodeIcons);
  LoadStrip("IDB_PM_PROJECT_TREE_32", 0, 16, 15, m_projectTreeIcons);
}

CGdiStorage::~CGdiStorage() {
  m_templateNodeIcons.clear();
  m_projectTreeIcons.clear();
  m_coordIcon.Destroy();
  m_sizeIcon.Destroy();
  m_geometryIcon.Destroy();
}

void CGdiStorage::LoadStrip(const Qel::CUnicodeString& key, Wex::COLORREF transparent, int width, int height,
                            CIcons& target) {
  QEL_ASSERT(target.empty());
  Wex::CImageList list;
  // Zero selects a strip with its own alpha channel, and the height is then not used. Another
  // colour is masked out as transparent, so black cannot serve as the mask colour.
  if (transparent == 0) {
    if (!list.LoadAlpha(key, width)) Qel::GenerateInternalError();
  } else {
    std::unique_ptr<Wex::CBitmap> bitmap(Wex::LoadBitmapResource(key));
    list.Create(width, height, Wex::ILC_COLOR32 | Wex::ILC_MASK, 0, 0);
    list.AddMasked(bitmap.get(), transparent);
  }
  target.reserve(size_t(list.GetImageCount()));
  for (int i = 0; i < list.GetImageCount(); ++i) {
    auto icon = std::make_unique<Wex::CIcon>(list.GetIcon(i, Wex::ILD_TRANSPARENT));
    QEL_ASSERT(!icon->IsNull());
    target.push_back(std::move(icon));
  }
  list.DeleteImageList();
}
