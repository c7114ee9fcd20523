/*
 * Shows a picture on a button and swaps it when the button is enabled or disabled. The constructor
 * builds two image lists of one picture each, sharing a mask; Create or SubclassDlgItem then
 * attaches the window and calls ShowImage. From version 6 of the common controls the button gets
 * an image list, and OnEnable exchanges it; before that it gets a fixed icon.
 */
#include "ImageButton.h"

using namespace Wex;

namespace {

// The common controls' image-list alignments, each value mapping to itself.
constexpr int kAlignments[5] = {BUTTON_IMAGELIST_ALIGN_LEFT, BUTTON_IMAGELIST_ALIGN_RIGHT, BUTTON_IMAGELIST_ALIGN_TOP,
                                BUTTON_IMAGELIST_ALIGN_BOTTOM, BUTTON_IMAGELIST_ALIGN_CENTER};

Qel::CSize MeasureBitmap(const CBitmap* bitmap) {
  if (!bitmap || bitmap->Image().isNull()) {
    Qel::GenerateInternalError();
  }
  return bitmap->GetSize();
}

}  // namespace

WEX_MESSAGE_MAP(CImageButton, CButton, {MapMessage(WM_ENABLE, &CImageButton::OnEnable)})

CImageButton::CImageButton(const Qel::CUnicodeString& normalBitmap, const Qel::CUnicodeString& disabledBitmap,
                           const Qel::CUnicodeString& maskBitmap)
    : m_commonControlsVersion(GetCommonControlsVersion()) {
  std::unique_ptr<CBitmap> normal(LoadBitmapResource(normalBitmap));
  std::unique_ptr<CBitmap> disabled(LoadBitmapResource(disabledBitmap));
  std::unique_ptr<CBitmap> mask(LoadBitmapResource(maskBitmap));
  // A missing bitmap raises an internal error here, before the lists are created. All three must
  // have one size, since the lists take it from the normal picture.
  const Qel::CSize size = MeasureBitmap(normal.get());
  QEL_ASSERT(MeasureBitmap(disabled.get()) == size);
  QEL_ASSERT(MeasureBitmap(mask.get()) == size);
  m_normalImages.Create(size.cx, size.cy, ILC_COLOR32 | ILC_MASK, 0, 0);
  m_disabledImages.Create(size.cx, size.cy, ILC_COLOR32 | ILC_MASK, 0, 0);
  m_normalImages.Add(normal.get(), mask.get());
  m_disabledImages.Add(disabled.get(), mask.get());
}

CImageButton::~CImageButton() {
  m_normalImages.DeleteImageList();
  m_disabledImages.DeleteImageList();
  // The object is going already: destroying the button must not delete it a second time.
  SetDeleteOnDestroy(false);
  DestroyWindow();
}

HWND CImageButton::Create(const Qel::CUnicodeString& caption, DWORD style, const Qel::CRect& rect, HWND parent, UINT id,
                          int alignment) {
  QEL_ASSERT(alignment >= 0 && alignment < 5);
  m_alignment = kAlignments[alignment];
  HWND hwnd = CButton::Create(parent, rect, caption, style, 0, id);
  if (hwnd) ShowImage();
  return hwnd;
}

// Alignment is not a parameter here, so the button keeps the centred default.
bool CImageButton::SubclassDlgItem(UINT id, CWindow* parent) {
  if (!CButton::SubclassDlgItem(id, parent)) return false;
  ShowImage();
  return true;
}

// A list with a single picture serves all button states, so the disabled look needs a list of its
// own.
void CImageButton::SetImageListForState(bool enabled) {
  BUTTON_IMAGELIST info;
  info.himl = enabled ? &m_normalImages : &m_disabledImages;
  info.uAlign = UINT(m_alignment);
  SendMessage(BCM_SETIMAGELIST, 0, LPARAM(&info));
}

void CImageButton::ShowImage() {
  if (m_commonControlsVersion >= 6) {
    m_enabledShown = IsWindowEnabled();
    SetImageListForState(m_enabledShown);
  } else {
    // The icon is kept in a member so that its handle stays valid while the button shows it.
    m_icon.Attach(m_normalImages.GetIcon(0));
    SetIcon(m_icon.GetHandle());
  }
}

LRESULT CImageButton::OnEnable(UINT message, WPARAM wParam, LPARAM lParam, bool&) {
  DefWindowProc(message, wParam, lParam);
  const bool enabled = wParam != 0;
  // The comparison with the state last shown avoids a new list and a repaint when nothing has
  // changed.
  if (m_commonControlsVersion >= 6 && enabled != m_enabledShown) {
    m_enabledShown = enabled;
    SetImageListForState(enabled);
    Invalidate(true);
  }
  return 0;
}
