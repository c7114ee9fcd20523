#pragma once
// A button showing a bitmap instead of (or beside) its caption, with a greyed bitmap while disabled.

#include "WexControls.h"

class CImageButton : public Wex::CButton {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Bitmap resources: the normal picture, the disabled one and their common mask.
  CImageButton(const Qel::CUnicodeString& normalBitmap, const Qel::CUnicodeString& disabledBitmap,
               const Qel::CUnicodeString& maskBitmap);
  ~CImageButton() override;

  // alignment: 0 left, 1 right, 2 top, 3 bottom, 4 centre (of the image beside the caption).
  virtual Wex::HWND Create(const Qel::CUnicodeString& caption, Wex::DWORD style, const Qel::CRect& rect,
                           Wex::HWND parent, Wex::UINT id, int alignment = Wex::BUTTON_IMAGELIST_ALIGN_CENTER);
  virtual bool SubclassDlgItem(Wex::UINT id, Wex::CWindow* parent);

  const Wex::CImageList& GetNormalImageList() const { return m_normalImages; }
  const Wex::CImageList& GetDisabledImageList() const { return m_disabledImages; }
  bool IsEnabledStateShown() const { return m_enabledShown; }

protected:
  Wex::LRESULT OnEnable(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void ShowImage();
  void SetImageListForState(bool enabled);

private:
  Wex::WORD m_commonControlsVersion;
  Wex::CImageList m_normalImages;
  Wex::CImageList m_disabledImages;
  bool m_enabledShown = true;
  int m_alignment = Wex::BUTTON_IMAGELIST_ALIGN_CENTER;
  Wex::CIcon m_icon;
};
