#pragma once
// A drop-down list whose entries are pictures from the resource library or plain texts: a picture entry shows its
// bitmap centred in its row with a frame when selected; the edit part and entries without a picture show text.

#include "WexControls.h"
#include "WexControlsExtra.h"
#include "WexGdi.h"

#include "QelContainers.h"

#include <memory>

class CImageComboBox : public Wex::CComboBox {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CImageComboBox();
  ~CImageComboBox() override;

  using Wex::CWindow::Attach;
  // Takes over the dialog's drop-down list control.
  virtual bool Attach(Wex::UINT id, Wex::CWindow* parent);
  // Adds an entry at the end: its text, the key of its bitmap and its value, which must not be in the box yet.
  // Answers the entry's index. Entries added as plain strings have no picture and show their text.
  int AddItem(const Qel::CUnicodeString& text, const Qel::CUnicodeString& bitmapKey, Wex::DWORD value);
  // Widens the drop-down list so that every entry fits.
  void AdjustDroppedWidth();
  // The bitmap shown for a value, or null.
  const Wex::CBitmap* GetItemBitmap(Wex::DWORD value) const;

  void DrawItem(Wex::DRAWITEMSTRUCT* item) override;
  void MeasureItem(Wex::MEASUREITEMSTRUCT* item) override;
  virtual void DeleteItem(Wex::DELETEITEMSTRUCT* item);

protected:
  void OnAttach() override;
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  Qel::CSize GetDefaultItemSize() const;
  Qel::CSize GetItemSize(Wex::DWORD value) const;
  void DrawSelectionFrame(Wex::CDC* dc, const Qel::CRect& rect, Wex::COLORREF color) const;

  Qel::CHashMap<Wex::DWORD, std::unique_ptr<Wex::CBitmap>> m_bitmaps;
  std::unique_ptr<Wex::CItemDeletionWatch> m_deletionWatch;
};
