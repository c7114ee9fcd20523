#pragma once
// A popup that shows a one-level list of entries in a tree control and runs the chosen entry's action.

#include "Views/PopupFrame.h"

#include "QelContainers.h"
#include "QelString.h"
#include "WexControls.h"

// One entry of a popup list; the list keeps its address while it runs.
class CPopupListItem {
public:
  // An image index of -1 stands for the last image of the list's image list.
  explicit CPopupListItem(const Qel::CUnicodeString& text, int image = -1, int selectedImage = -1)
      : m_text(text), m_image(image), m_selectedImage(selectedImage) {}
  virtual ~CPopupListItem() = default;
  virtual void Execute() = 0;

  Qel::CUnicodeString GetText() const { return m_text; }
  int GetImage() const { return m_image; }
  int GetSelectedImage() const { return m_selectedImage; }

protected:
  Qel::CUnicodeString m_text;
  int m_image;
  int m_selectedImage;
};

// What a list shows when it has nothing to offer.
class CEmptyListItem : public CPopupListItem {
public:
  CEmptyListItem();
  void Execute() override {}
};

class CPopupList : public CPopupFrame {
public:
  enum : Wex::UINT {
    KeepOutsideClick = 0x01,
    SelectOnHover = 0x02,
    ExecuteOnButtonUp = 0x08,
    ExecuteOnDoubleClick = 0x10,
    SwallowOutsideMoves = 0x20,
    DropShadow = 0x40,
  };

  explicit CPopupList(Wex::UINT style);
  ~CPopupList() override;

  // frameKind: 0 none, 1 border, 2 dialog frame, 3 thick frame. The entries stay the caller's and must
  // outlive the run. selected -1: the first entry is selected and there is no default entry.
  bool Create(Wex::HWND owner, const Qel::CRect& rect, bool fitToItems, int frameKind,
              const Qel::CArray<CPopupListItem*>& items, int selected, const Wex::CImageList* images = nullptr,
              Wex::CFont* font = nullptr, bool boldDefault = false);
  void ExecuteSelected();

  bool FilterMessage(Wex::MSG* msg) override;
  // A click outside runs the default entry.
  void OnPopupClosed() override;

  Wex::CTreeCtrl& GetTree() { return m_tree; }
  CPopupListItem* GetDefaultItem() const { return m_defaultItem; }

protected:
  void DoRecalcLayout() override;

private:
  void FitToItems();
  bool SelectAt(Wex::HWND window, Wex::LPARAM lParam);

  Wex::UINT m_style;
  Wex::CTreeCtrl m_tree;
  CPopupListItem* m_defaultItem = nullptr;
  int m_imageCount = 0;
  bool m_boldDefault = false;
};
