#pragma once
// Drawing: GDI objects (pens, brushes, fonts, bitmaps, regions, icons), device contexts over QPainter,
// image lists, system colours and metrics.

#include "WexDefs.h"

#include "QelGeometry.h"
#include "QelString.h"

#include <QFont>
#include <QImage>
#include <QPen>
#include <QPixmap>
#include <QRegion>
#include <memory>
#include <optional>
#include <vector>

class QPainter;
class QPaintDevice;

namespace Wex {

class CWindow;

struct LOGFONT {
  int lfHeight = 0;  // negative: character height in pixels; positive: cell height
  int lfWidth = 0;
  int lfEscapement = 0;
  int lfOrientation = 0;
  int lfWeight = FW_NORMAL;
  bool lfItalic = false;
  bool lfUnderline = false;
  bool lfStrikeOut = false;
  Qel::CUnicodeString lfFaceName;
};

// A GDI object. Handles are pointers to these; DeleteObject deletes what Create… made, stock objects stay.
class CGdiObject {
public:
  CGdiObject() = default;
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;
  virtual ~CGdiObject() = default;
  virtual int GetObjectType() const = 0;
  bool IsStock() const { return m_stock; }
  void MarkStock() { m_stock = true; }

private:
  bool m_stock = false;
};

class CPen : public CGdiObject {
public:
  CPen(UINT style, int width, COLORREF color, std::vector<DWORD> userStyle = {});
  int GetObjectType() const override { return OBJ_PEN; }
  UINT GetStyle() const { return m_style; }
  int GetWidth() const { return m_width; }
  COLORREF GetColor() const { return m_color; }
  bool IsNull() const { return (m_style & PS_STYLE_MASK) == PS_NULL; }
  QPen ToQPen() const;

private:
  UINT m_style;
  int m_width;
  COLORREF m_color;
  std::vector<DWORD> m_userStyle;
};

class CBrush : public CGdiObject {
public:
  explicit CBrush(COLORREF color) : m_color(color) {}
  // The hollow brush.
  CBrush() : m_null(true) {}
  int GetObjectType() const override { return OBJ_BRUSH; }
  bool IsNull() const { return m_null; }
  COLORREF GetColor() const { return m_color; }
  QBrush ToQBrush() const;

private:
  COLORREF m_color = 0;
  bool m_null = false;
};

class CFont : public CGdiObject {
public:
  explicit CFont(const LOGFONT& lf);
  explicit CFont(const QFont& font);
  int GetObjectType() const override { return OBJ_FONT; }
  const LOGFONT& GetLogFont() const { return m_logFont; }
  const QFont& GetQFont() const { return m_font; }

private:
  LOGFONT m_logFont;
  QFont m_font;
};

// A bitmap; a DIB section is one whose pixels the program reads and writes directly (its QImage).
class CBitmap : public CGdiObject {
public:
  explicit CBitmap(QImage image, bool dibSection = false) : m_image(std::move(image)), m_dib(dibSection) {}
  int GetObjectType() const override { return OBJ_BITMAP; }
  QImage& Image() { return m_image; }
  const QImage& Image() const { return m_image; }
  bool IsDibSection() const { return m_dib; }
  Qel::CSize GetSize() const { return Qel::CSize(m_image.width(), m_image.height()); }

private:
  QImage m_image;
  bool m_dib;
};

class CRgn : public CGdiObject {
public:
  CRgn() = default;
  explicit CRgn(const QRegion& region) : m_region(region) {}
  int GetObjectType() const override { return OBJ_REGION; }
  bool CreateRectRgn(int left, int top, int right, int bottom);
  bool CreateRectRgnIndirect(const Qel::CRect& rect) {
    return CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
  }
  // NULLREGION, SIMPLEREGION or COMPLEXREGION; the bounding box.
  int GetRgnBox(Qel::CRect* box) const;
  int CombineRgn(const CRgn* a, const CRgn* b, int mode);
  int CopyRgn(const CRgn* source) { return CombineRgn(source, nullptr, RGN_COPY); }
  int OffsetRgn(int dx, int dy);
  bool PtInRegion(int x, int y) const { return m_region.contains(QPoint(x, y)); }
  bool EqualRgn(const CRgn* other) const { return other && m_region == other->m_region; }
  const QRegion& Region() const { return m_region; }
  void SetRegion(const QRegion& region) { m_region = region; }
  int Kind() const;

private:
  QRegion m_region;
};

using HGDIOBJ = CGdiObject*;
using HPEN = CPen*;
using HBRUSH = CBrush*;
using HFONT = CFont*;
using HBITMAP = CBitmap*;
using HRGN = CRgn*;
// An icon handle: an image with transparency.
using HICON = QPixmap*;

HGDIOBJ GetStockObject(int which);
// Deletes an object made by a Create… function; stock objects are left alone. False for null.
bool DeleteObject(HGDIOBJ object);
int GetObjectType(HGDIOBJ object);
HPEN CreatePen(UINT style, int width, COLORREF color);
HPEN ExtCreatePen(UINT style, int width, COLORREF color, const std::vector<DWORD>& userStyle = {});
HBRUSH CreateSolidBrush(COLORREF color);
HFONT CreateFontIndirect(const LOGFONT& lf);
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic, bool underline,
                 bool strikeOut, const Qel::CUnicodeString& face);
HBITMAP CreateBitmap(int width, int height);
// A DIB section of the bit depth (1, 4, 8, 16, 24, 32); a negative height means top-down rows, as stored.
HBITMAP CreateDIBSection(int width, int height, int bitsPerPixel);
// A bitmap of the resource library (as a DIB section).
HBITMAP LoadBitmapResource(const Qel::CUnicodeString& key);
HRGN CreateRectRgn(int left, int top, int right, int bottom);

HICON CreateIconFromImage(const QImage& image);
bool DestroyIcon(HICON icon);
Qel::CSize GetIconSize(HICON icon);

// ---- system colours and metrics, from the palette and the style
COLORREF GetSysColor(int index);
// A brush of a system colour, owned by the library.
HBRUSH GetSysColorBrush(int index);
int GetSystemMetrics(int index);
QColor ToQColor(COLORREF color);
COLORREF FromQColor(const QColor& color);

enum : int { MM_TEXT = 1 };
enum : int { LOGPIXELSX = 88, LOGPIXELSY = 90 };

// A device context: draws on a QPainter with the selected objects, colours, mode, origin and clip region.
class CDC {
public:
  // Over a painter that is already active (the window's paint, a printer); the painter is not owned.
  explicit CDC(QPainter* painter);
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  // A memory context: it draws into the bitmap selected into it (a 1 x 1 one at first).
  static std::unique_ptr<CDC> CreateCompatibleDC(CDC* reference = nullptr);
  // A context for measuring text on the screen.
  static std::unique_ptr<CDC> CreateDisplayDC() { return CreateCompatibleDC(nullptr); }

  QPainter* GetPainter() const { return m_painter; }
  HDC GetSafeHdc() { return this; }

  // ---- objects: each answers the object that was selected before
  HGDIOBJ SelectObject(HGDIOBJ object);
  HPEN SelectObject(HPEN pen) { return static_cast<HPEN>(SelectObject(static_cast<HGDIOBJ>(pen))); }
  HBRUSH SelectObject(HBRUSH brush) { return static_cast<HBRUSH>(SelectObject(static_cast<HGDIOBJ>(brush))); }
  HFONT SelectObject(HFONT font) { return static_cast<HFONT>(SelectObject(static_cast<HGDIOBJ>(font))); }
  HBITMAP SelectObject(HBITMAP bitmap) { return static_cast<HBITMAP>(SelectObject(static_cast<HGDIOBJ>(bitmap))); }
  HGDIOBJ SelectStockObject(int which) { return SelectObject(GetStockObject(which)); }
  HGDIOBJ GetCurrentObject(int type) const;

  int SaveDC();
  // A positive level returns to that SaveDC; -1 to the last one.
  bool RestoreDC(int saved);

  COLORREF SetTextColor(COLORREF color);
  COLORREF GetTextColor() const { return m_state.textColor; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_state.bkColor; }
  int SetBkMode(int mode);
  int GetBkMode() const { return m_state.bkMode; }
  int SetROP2(int mode);
  int GetROP2() const { return m_state.rop2; }
  int SetMapMode(int mode);
  int GetMapMode() const { return MM_TEXT; }
  int GetDeviceCaps(int index) const;

  Qel::CPoint SetViewportOrg(int x, int y);
  Qel::CPoint SetViewportOrg(Qel::CPoint p) { return SetViewportOrg(p.x, p.y); }
  Qel::CPoint GetViewportOrg() const { return m_state.viewportOrg; }
  Qel::CPoint OffsetViewportOrg(int dx, int dy);

  // ---- clipping (regions in device coordinates, rectangles in logical ones)
  // 1 and a copy of the region when the context has one, 0 when it has none.
  int GetClipRgn(CRgn* region) const;
  // Null removes the clip region.
  int SelectClipRgn(const CRgn* region);
  int ExcludeClipRect(int left, int top, int right, int bottom);
  int ExcludeClipRect(const Qel::CRect& r) { return ExcludeClipRect(r.left, r.top, r.right, r.bottom); }
  int IntersectClipRect(int left, int top, int right, int bottom);
  int IntersectClipRect(const Qel::CRect& r) { return IntersectClipRect(r.left, r.top, r.right, r.bottom); }
  int GetClipBox(Qel::CRect* rect) const;
  bool PtVisible(int x, int y) const;

  // ---- text
  // Answers the height of the text; with DT_CALCRECT it only measures and sets rect's right and bottom.
  int DrawText(const Qel::CUnicodeString& text, Qel::CRect* rect, UINT format);
  Qel::CSize GetTextExtent(const Qel::CUnicodeString& text) const;
  bool TextOut(int x, int y, const Qel::CUnicodeString& text);
  bool ExtTextOut(int x, int y, UINT options, const Qel::CRect* rect, const Qel::CUnicodeString& text);
  int GetTextHeight() const;

  // ---- shapes
  void FillRect(const Qel::CRect& rect, HBRUSH brush);
  void FillSolidRect(const Qel::CRect& rect, COLORREF color);
  void FrameRect(const Qel::CRect& rect, HBRUSH brush);
  void InvertRect(const Qel::CRect& rect);
  void DrawFocusRect(const Qel::CRect& rect);
  bool Rectangle(int left, int top, int right, int bottom);
  bool Rectangle(const Qel::CRect& r) { return Rectangle(r.left, r.top, r.right, r.bottom); }
  bool Ellipse(int left, int top, int right, int bottom);
  // Corners rounded by ellipses of width by height.
  bool RoundRect(int left, int top, int right, int bottom, int width, int height);
  Qel::CPoint MoveTo(int x, int y);
  // Draws up to, not including, the end point.
  bool LineTo(int x, int y);
  bool Polyline(const Qel::CPoint* points, int count);
  bool Polygon(const Qel::CPoint* points, int count);
  bool DrawEdge(Qel::CRect* rect, UINT edge, UINT flags);
  bool DrawFrameControl(Qel::CRect* rect, UINT type, UINT state);
  void SetPixel(int x, int y, COLORREF color);
  COLORREF GetPixel(int x, int y) const;

  // ---- bitmaps
  bool BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop);
  bool StretchBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, int sw, int sh, DWORD rop);
  void DrawImage(int x, int y, const QImage& image);
  // Only the part of the image inside source, without copying it first.
  void DrawImage(int x, int y, const QImage& image, const Qel::CRect& source);
  bool DrawIcon(int x, int y, HICON icon);
  bool DrawIconEx(int x, int y, HICON icon, int width, int height);

protected:
  CDC();
  void Begin(QPainter* painter);
  void PreparePen();
  void PrepareBrush();
  void PrepareText();
  void PrepareMode();
  void ApplyClip();
  void ApplyViewport();
  QRect DeviceBounds() const;
  const QImage* SourceImage() const;

  struct CState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    HBITMAP bitmap = nullptr;
    COLORREF textColor = 0;
    COLORREF bkColor = 0xFFFFFF;
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    Qel::CPoint viewportOrg;
    std::optional<QRegion> clip;
    Qel::CPoint position;
  };
  QPainter* m_painter = nullptr;
  std::unique_ptr<QPainter> m_ownPainter;
  CState m_state;
  std::vector<CState> m_saved;
  bool m_memory = false;
  std::unique_ptr<CBitmap> m_defaultBitmap;
};

// The context of a window's WM_PAINT: valid only while the window handles that message.
class CPaintDC : public CDC {
public:
  explicit CPaintDC(CWindow* window);
  ~CPaintDC() override;
  // The part that needs painting.
  Qel::CRect m_rcPaint;
};

// A list of equally sized images cut from strips, with masks or alpha.
class CImageList {
public:
  CImageList() = default;
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;

  bool Create(int cx, int cy, UINT flags, int initial, int grow);
  bool IsCreated() const { return m_created; }
  void DeleteImageList();
  // Cuts a strip into images; white pixels of the mask are transparent. Answers the index of the first.
  int Add(const CBitmap* bitmap, const CBitmap* mask);
  // The same with a colour that is transparent.
  int AddMasked(const CBitmap* bitmap, COLORREF maskColor);
  int AddImage(const QImage& image);
  // A 32-bit strip with alpha from the resource library, images cx wide.
  bool LoadAlpha(const Qel::CUnicodeString& key, int cx);
  int GetImageCount() const { return int(m_images.size()); }
  Qel::CSize GetImageSize() const { return m_size; }
  const QImage& GetImage(int index) const;
  // ILD_TRANSPARENT keeps transparency; ILD_SELECTED blends the image half with the highlight colour.
  bool Draw(CDC* dc, int index, Qel::CPoint point, UINT style) const;
  bool DrawEx(CDC* dc, int index, Qel::CPoint point, Qel::CSize size, COLORREF background, COLORREF foreground,
              UINT style) const;
  // A new icon of one image; the caller destroys it.
  HICON GetIcon(int index, UINT flags = ILD_TRANSPARENT) const;

private:
  bool m_created = false;
  Qel::CSize m_size;
  UINT m_flags = 0;
  std::vector<QImage> m_images;
};

// Owns one icon handle.
class CIcon {
public:
  CIcon() = default;
  explicit CIcon(HICON icon) : m_icon(icon) {}
  ~CIcon() { Destroy(); }
  CIcon(const CIcon&) = delete;
  CIcon& operator=(const CIcon&) = delete;
  // An icon of the resource library at the size asked for.
  bool LoadIcon(const Qel::CUnicodeString& key, int cx, int cy);
  void Attach(HICON icon) {
    Destroy();
    m_icon = icon;
  }
  HICON Detach() { return std::exchange(m_icon, nullptr); }
  void Destroy();
  HICON GetHandle() const { return m_icon; }
  bool IsNull() const { return m_icon == nullptr; }
  operator HICON() const { return m_icon; }

private:
  HICON m_icon = nullptr;
};

}  // namespace Wex
