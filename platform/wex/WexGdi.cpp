/*
 * Reproduces the Windows GDI on top of Qt. Pens, brushes, fonts, bitmaps and regions are objects
 * selected into a CDC, which keeps them with its colours, origin and clip in m_state and
 * translates them into QPainter settings. Pen, brush, font and drawing mode reach the painter just
 * before drawing, through the Prepare methods; origin and clip are pushed as soon as they change
 * and again whenever Begin attaches a painter. A memory DC paints into its selected bitmap and can
 * then serve as the source of a blit. Image lists cut bitmap strips into cells of one size and
 * draw them through a CDC's painter.
 */
#include "WexGdi.h"

#include "WexWindow.h"

#include "ResourceLibrary.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFocusRect>
#include <QTextLayout>
#include <map>

namespace Wex {

// A COLORREF holds red in its lowest byte while Qt's packed colours hold blue there, so the
// conversion goes component by component. The way back drops the alpha.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// ---------------------------------------------------------------------------------------------- objects

CPen::CPen(UINT style, int width, COLORREF color, std::vector<DWORD> userStyle)
    : m_style(style), m_width(width), m_color(color), m_userStyle(std::move(userStyle)) {}

QPen CPen::ToQPen() const {
  if (IsNull()) return QPen(Qt::NoPen);
  QPen pen(ToQColor(m_color));
  const bool geometric = m_style & PS_GEOMETRIC;
  // Width 0 means a one-pixel pen in GDI, so it is raised to 1 here.
  pen.setWidth(std::max(1, m_width));
  pen.setCosmetic(!geometric);
  switch (m_style & PS_ENDCAP_MASK) {
  case PS_ENDCAP_FLAT:
    pen.setCapStyle(Qt::FlatCap);
    break;
  case PS_ENDCAP_SQUARE:
    pen.setCapStyle(Qt::SquareCap);
    break;
  // Cosmetic lines cover their last pixel in Qt only with a square cap; LineTo stops one short itself.
  default:
    pen.setCapStyle(geometric ? Qt::RoundCap : Qt::SquareCap);
    break;
  }
  pen.setJoinStyle(Qt::MiterJoin);
  switch (m_style & PS_STYLE_MASK) {
  case PS_DASH:
    pen.setStyle(Qt::DashLine);
    break;
  case PS_DOT:
  case PS_ALTERNATE:
    pen.setStyle(Qt::DotLine);
    break;
  case PS_DASHDOT:
    pen.setStyle(Qt::DashDotLine);
    break;
  case PS_DASHDOTDOT:
    pen.setStyle(Qt::DashDotDotLine);
    break;
  case PS_USERSTYLE: {
    // Windows counts the pattern in pixels; Qt in pen widths.
    QList<qreal> pattern;
    // With width 2, a pattern of 6 and 2 pixels becomes 3 and 1 pen widths.
    for (DWORD d : m_userStyle) pattern << qreal(d) / qreal(std::max(1, m_width));
    // Qt wants pairs of dash and gap, so an odd pattern repeats its last entry: 5, 3, 2 becomes 5,
    // 3, 2, 2. An empty pattern leaves the pen solid.
    if (pattern.size() % 2) pattern << pattern.back();
    if (!pattern.isEmpty()) pen.setDashPattern(pattern);
    break;
  }
  default:
    break;
  }
  return pen;
}

QBrush CBrush::ToQBrush() const { return m_null ? QBrush(Qt::NoBrush) : QBrush(ToQColor(m_color)); }

CFont::CFont(const LOGFONT& lf) : m_logFont(lf) {
  // An empty face name takes the family of the application's font.
  m_font = QFont(lf.lfFaceName.IsEmpty() ? QApplication::font().family() : lf.lfFaceName.Q());
  if (lf.lfHeight < 0) {
    // A negative height is the character height itself: -12 gives a font of 12 pixels.
    m_font.setPixelSize(-lf.lfHeight);
  } else if (lf.lfHeight > 0) {
    // A cell height: the character height is the cell less the internal leading.
    QFont probe = m_font;
    probe.setPixelSize(lf.lfHeight);
    const QFontMetrics fm(probe);
    // Scales the requested cell by the ratio the probe shows. If a probe of 20 pixels measures 25
    // high, a cell of 20 needs 20 * 20 / 25 = 16 pixels. Both max calls keep zero out of the
    // division and out of setPixelSize.
    m_font.setPixelSize(std::max(1, lf.lfHeight * lf.lfHeight / std::max(1, fm.height())));
  } else {
    m_font.setPointSizeF(QApplication::font().pointSizeF());
  }
  // Weights are reduced to three steps: 600 and up is bold, 1 to 399 is light, and the rest is
  // normal, including 0, which means no preference in a LOGFONT.
  m_font.setWeight(lf.lfWeight >= 600                     ? QFont::Bold
                   : lf.lfWeight > 0 && lf.lfWeight < 400 ? QFont::Light
                                                          : QFont::Normal);
  m_font.setItalic(lf.lfItalic);
  m_font.setUnderline(lf.lfUnderline);
  m_font.setStrikeOut(lf.lfStrikeOut);
}

CFont::CFont(const QFont& font) : m_font(font) {
  m_logFont.lfFaceName = font.family();
  // A font sized in points is converted at 96 dots per inch, so 9 points give 12 pixels. The
  // height is stored negative because it is a character height; building a CFont from this LOGFONT
  // then gives the same pixel size.
  const int pixels = font.pixelSize() > 0 ? font.pixelSize() : qRound(font.pointSizeF() * 96.0 / 72.0);
  m_logFont.lfHeight = -pixels;
  m_logFont.lfWeight = font.bold() ? FW_BOLD : FW_NORMAL;
  m_logFont.lfItalic = font.italic();
  m_logFont.lfUnderline = font.underline();
  m_logFont.lfStrikeOut = font.strikeOut();
}

int CRgn::Kind() const {
  if (m_region.isEmpty()) return NULLREGION;
  return m_region.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool CRgn::CreateRectRgn(int left, int top, int right, int bottom) {
  Qel::CRect r(left, top, right, bottom);
  // Corners may come in either order. A rectangle without area gives an empty region, which still
  // counts as success.
  r.NormalizeRect();
  m_region = r.IsRectEmpty() ? QRegion() : QRegion(r.Q());
  return true;
}

int CRgn::GetRgnBox(Qel::CRect* box) const {
  if (box) *box = m_region.isEmpty() ? Qel::CRect() : Qel::CRect(m_region.boundingRect());
  return Kind();
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode) {
  // Checked before anything is assigned, so an error leaves the region as it was. RGN_COPY ignores
  // b. The region itself may be one of the operands, since each result is complete before it is
  // stored.
  if (!a || (mode != RGN_COPY && !b)) return RGN_ERROR;
  switch (mode) {
  case RGN_AND:
    m_region = a->m_region.intersected(b->m_region);
    break;
  case RGN_OR:
    m_region = a->m_region.united(b->m_region);
    break;
  case RGN_XOR:
    m_region = a->m_region.xored(b->m_region);
    break;
  case RGN_DIFF:
    m_region = a->m_region.subtracted(b->m_region);
    break;
  case RGN_COPY:
    m_region = a->m_region;
    break;
  default:
    return RGN_ERROR;
  }
  return Kind();
}

int CRgn::OffsetRgn(int dx, int dy) {
  m_region.translate(dx, dy);
  return Kind();
}

HGDIOBJ GetStockObject(int which) {
  // Each stock object is made on first request and kept until the program ends, so its pointer can
  // be shared and held. An unknown number answers null and adds no entry.
  static std::map<int, std::unique_ptr<CGdiObject>> stock;
  auto it = stock.find(which);
  if (it != stock.end()) return it->second.get();
  std::unique_ptr<CGdiObject> object;
  switch (which) {
  case WHITE_BRUSH:
    object = std::make_unique<CBrush>(RGB(255, 255, 255));
    break;
  case LTGRAY_BRUSH:
    object = std::make_unique<CBrush>(RGB(192, 192, 192));
    break;
  case GRAY_BRUSH:
    object = std::make_unique<CBrush>(RGB(128, 128, 128));
    break;
  case DKGRAY_BRUSH:
    object = std::make_unique<CBrush>(RGB(64, 64, 64));
    break;
  case BLACK_BRUSH:
    object = std::make_unique<CBrush>(RGB(0, 0, 0));
    break;
  case NULL_BRUSH:
    object = std::make_unique<CBrush>();
    break;
  case WHITE_PEN:
    object = std::make_unique<CPen>(PS_SOLID, 1, RGB(255, 255, 255));
    break;
  case BLACK_PEN:
    object = std::make_unique<CPen>(PS_SOLID, 1, RGB(0, 0, 0));
    break;
  case NULL_PEN:
    object = std::make_unique<CPen>(PS_NULL, 0, 0);
    break;
  case SYSTEM_FONT:
  case DEFAULT_GUI_FONT:
    // Takes the application's font as it is at the first request; a later change of that font does
    // not reach the stored object.
    object = std::make_unique<CFont>(QApplication::font());
    break;
  default:
    return nullptr;
  }
  // The mark makes DeleteObject leave the object alone, as the map owns it.
  object->MarkStock();
  return stock.emplace(which, std::move(object)).first->second.get();
}

bool DeleteObject(HGDIOBJ object) {
  if (!object) return false;
  // A stock object is skipped but still reported as deleted, so callers can release what they hold
  // without telling the kinds apart. Other objects must not be selected in a CDC any more, because
  // its state keeps the bare pointer.
  if (!object->IsStock()) delete object;
  return true;
}

int GetObjectType(HGDIOBJ object) { return object ? object->GetObjectType() : 0; }

// This and the creators below return new objects that belong to the caller until DeleteObject.
HPEN CreatePen(UINT style, int width, COLORREF color) { return new CPen(style, width, color); }
HPEN ExtCreatePen(UINT style, int width, COLORREF color, const std::vector<DWORD>& userStyle) {
  return new CPen(style, width, color, userStyle);
}
HBRUSH CreateSolidBrush(COLORREF color) { return new CBrush(color); }
HFONT CreateFontIndirect(const LOGFONT& lf) { return new CFont(lf); }
HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, bool italic, bool underline,
                 bool strikeOut, const Qel::CUnicodeString& face) {
  // Width, escapement and orientation are carried along in the LOGFONT, but the CFont constructor
  // does not use them to build the Qt font.
  LOGFONT lf;
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = italic;
  lf.lfUnderline = underline;
  lf.lfStrikeOut = strikeOut;
  lf.lfFaceName = face;
  return new CFont(lf);
}

HBITMAP CreateBitmap(int width, int height) {
  // A QImage without area is null and cannot be painted on, so each side is at least one pixel.
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::black);
  return new CBitmap(std::move(image));
}

HBITMAP CreateDIBSection(int width, int height, int bitsPerPixel) {
  // Windows uses the sign of the height for the row order. A QImage stores its rows from the top,
  // so just the size matters.
  const int h = std::abs(height);
  QImage::Format format = QImage::Format_ARGB32;
  switch (bitsPerPixel) {
  case 1:
    format = QImage::Format_Mono;
    break;
  case 4:
  case 8:
    // Four-bit images use one byte per pixel as well; they differ from eight-bit ones in the size
    // of their colour table.
    format = QImage::Format_Indexed8;
    break;
  case 16:
    format = QImage::Format_RGB16;
    break;
  case 24:
    format = QImage::Format_RGB888;
    break;
  case 32:
    format = QImage::Format_ARGB32;
    break;
  default:
    return nullptr;
  }
  QImage image(std::max(1, width), std::max(1, h), format);
  if (bitsPerPixel <= 8) {
    // A grey table, as the program's grey and black-and-white images expect.
    const int colours = 1 << bitsPerPixel;
    QList<QRgb> table;
    for (int i = 0; i < colours; ++i) {
      // Spreads the entries evenly from black to white. One bit gives 0 and 255; four bits give
      // steps of 17, from 0 over 17 and 34 up to 255.
      const int v = colours == 1 ? 0 : i * 255 / (colours - 1);
      table << qRgb(v, v, v);
    }
    image.setColorTable(table);
  }
  // Zero is a raw pixel value here: the first table entry, black, in indexed images, and fully
  // transparent black at 32 bits.
  image.fill(0);
  return new CBitmap(std::move(image), true);
}

HBITMAP LoadBitmapResource(const Qel::CUnicodeString& key) {
  return new CBitmap(Res::GetResourceLibrary().LoadBitmap(key), true);
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  auto* r = new CRgn;
  r->CreateRectRgn(left, top, right, bottom);
  return r;
}

HICON CreateIconFromImage(const QImage& image) {
  if (image.isNull()) return nullptr;
  // An icon is a pixmap on the heap that the caller owns and releases with DestroyIcon, not with
  // DeleteObject.
  return new QPixmap(QPixmap::fromImage(image));
}

bool DestroyIcon(HICON icon) {
  if (!icon) return false;
  delete icon;
  return true;
}

Qel::CSize GetIconSize(HICON icon) { return icon ? Qel::CSize(icon->size()) : Qel::CSize(); }

// ---------------------------------------------------------------------------------------------- system

COLORREF GetSysColor(int index) {
  // The palette is read on each call, so a change of theme shows at the next request. Indexes
  // without a case of their own answer the window background.
  const QPalette p = QApplication::palette();
  switch (index) {
  case COLOR_SCROLLBAR:
    return FromQColor(p.color(QPalette::Mid));
  case COLOR_BACKGROUND:
    return FromQColor(p.color(QPalette::Window));
  case COLOR_ACTIVECAPTION:
    return FromQColor(p.color(QPalette::Highlight));
  case COLOR_WINDOW:
    return FromQColor(p.color(QPalette::Base));
  case COLOR_WINDOWFRAME:
    return FromQColor(p.color(QPalette::Shadow));
  case COLOR_WINDOWTEXT:
    return FromQColor(p.color(QPalette::Text));
  case COLOR_HIGHLIGHT:
    return FromQColor(p.color(QPalette::Highlight));
  case COLOR_HIGHLIGHTTEXT:
    return FromQColor(p.color(QPalette::HighlightedText));
  case COLOR_BTNFACE:
    return FromQColor(p.color(QPalette::Button));
  case COLOR_BTNSHADOW:
    return FromQColor(p.color(QPalette::Dark));
  case COLOR_GRAYTEXT:
    return FromQColor(p.color(QPalette::Disabled, QPalette::Text));
  case COLOR_BTNTEXT:
    return FromQColor(p.color(QPalette::ButtonText));
  case COLOR_BTNHIGHLIGHT:
    return FromQColor(p.color(QPalette::Light));
  case COLOR_3DDKSHADOW:
    return FromQColor(p.color(QPalette::Shadow));
  case COLOR_3DLIGHT:
    return FromQColor(p.color(QPalette::Midlight));
  case COLOR_INFOTEXT:
    return FromQColor(p.color(QPalette::ToolTipText));
  case COLOR_INFOBK:
    return FromQColor(p.color(QPalette::ToolTipBase));
  case COLOR_HOTLIGHT:
    return FromQColor(p.color(QPalette::Link));
  default:
    return FromQColor(p.color(QPalette::Window));
  }
}

HBRUSH GetSysColorBrush(int index) {
  static std::map<int, std::unique_ptr<CBrush>> brushes;
  auto& brush = brushes[index];
  // The cached brush is replaced when the palette has given its index another colour. That
  // destroys the earlier brush, so a returned pointer should be fetched again rather than kept
  // across palette changes.
  if (!brush || brush->GetColor() != GetSysColor(index)) {
    brush = std::make_unique<CBrush>(GetSysColor(index));
    brush->MarkStock();
  }
  return brush.get();
}

int GetSystemMetrics(int index) {
  // Sizes of scroll bars and icons come from the current style, while border and edge widths are
  // the fixed classic ones. An index without a case answers 0, as does a screen size when there is
  // no screen.
  QStyle* style = QApplication::style();
  QScreen* screen = QGuiApplication::primaryScreen();
  switch (index) {
  case SM_CXSCREEN:
    return screen ? screen->geometry().width() : 0;
  case SM_CYSCREEN:
    return screen ? screen->geometry().height() : 0;
  case SM_CXVSCROLL:
  case SM_CYHSCROLL:
    return style->pixelMetric(QStyle::PM_ScrollBarExtent);
  case SM_CXHTHUMB:
    return style->pixelMetric(QStyle::PM_ScrollBarSliderMin);
  case SM_CXBORDER:
  case SM_CYBORDER:
    return 1;
  case SM_CXEDGE:
  case SM_CYEDGE:
    return 2;
  case SM_CXICON:
  case SM_CYICON:
    return style->pixelMetric(QStyle::PM_LargeIconSize);
  case SM_CXSMICON:
  case SM_CYSMICON:
    return style->pixelMetric(QStyle::PM_SmallIconSize);
  default:
    return 0;
  }
}

// ---------------------------------------------------------------------------------------------- CDC

CDC::CDC() {
  // A new DC holds real objects from the start, so the first SelectObject of each of these kinds
  // returns something the caller can select back.
  m_state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  m_state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  m_state.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
}

// The painter stays the caller's and must outlive the drawing done through this DC.
CDC::CDC(QPainter* painter) : CDC() { Begin(painter); }

CDC::~CDC() {
  // Ended in the body, before the members are destroyed, because an image must not go while a
  // painter is active on it. For the same reason a bitmap of the caller's must outlive the DC or
  // be deselected first.
  if (m_ownPainter && m_ownPainter->isActive()) m_ownPainter->end();
}

void CDC::Begin(QPainter* painter) {
  m_painter = painter;
  if (m_painter) {
    // A newly attached painter knows neither the origin nor the clip. The other settings need no
    // push here, as they are set before drawing.
    ApplyViewport();
    ApplyClip();
  }
}

std::unique_ptr<CDC> CDC::CreateCompatibleDC(CDC*) {
  std::unique_ptr<CDC> dc(new CDC());
  // Must come before the SelectObject below, which refuses bitmaps on a DC that is not a memory
  // DC.
  dc->m_memory = true;
  // As in Windows, a memory DC starts with a bitmap of one pixel. The caller gets it back as the
  // previous object when selecting a real bitmap, and can select it again to free its own.
  QImage one(1, 1, QImage::Format_ARGB32_Premultiplied);
  one.fill(Qt::white);
  dc->m_defaultBitmap = std::make_unique<CBitmap>(one);
  dc->SelectObject(static_cast<HGDIOBJ>(dc->m_defaultBitmap.get()));
  return dc;
}

HGDIOBJ CDC::SelectObject(HGDIOBJ object) {
  // A null object changes nothing. In the other cases the caller keeps ownership of what it
  // selects and usually selects the returned object back afterwards.
  if (!object) return nullptr;
  HGDIOBJ previous = nullptr;
  switch (object->GetObjectType()) {
  case OBJ_PEN:
    previous = std::exchange(m_state.pen, static_cast<HPEN>(object));
    break;
  case OBJ_BRUSH:
    previous = std::exchange(m_state.brush, static_cast<HBRUSH>(object));
    break;
  case OBJ_FONT:
    previous = std::exchange(m_state.font, static_cast<HFONT>(object));
    break;
  case OBJ_BITMAP: {
    if (!m_memory) return nullptr;
    previous = std::exchange(m_state.bitmap, static_cast<HBITMAP>(object));
    // The painter has to leave the old image before it can begin on another.
    if (m_ownPainter && m_ownPainter->isActive()) m_ownPainter->end();
    QImage& image = m_state.bitmap->Image();
    // A painter cannot draw on indexed images; such bitmaps are read (blitted from), not drawn into.
    if (image.format() == QImage::Format_Indexed8 || image.format() == QImage::Format_Mono) {
      // Without a painter the drawing methods do nothing or answer false, while SourceImage and
      // GetPixel still reach the bitmap.
      m_painter = nullptr;
    } else {
      if (!m_ownPainter) m_ownPainter = std::make_unique<QPainter>();
      m_ownPainter->begin(&image);
      // QPainter::begin resets the painter's settings, so the origin and the clip have to be
      // applied again.
      Begin(m_ownPainter.get());
    }
    break;
  }
  case OBJ_REGION: {
    SelectClipRgn(static_cast<CRgn*>(object));
    // For a region, Windows returns its kind as a number in place of a handle. This value is no
    // object: it must be neither dereferenced nor selected back.
    return reinterpret_cast<HGDIOBJ>(
        std::uintptr_t(m_state.clip ? (m_state.clip->rectCount() > 1 ? COMPLEXREGION : SIMPLEREGION) : NULLREGION));
  }
  default:
    return nullptr;
  }
  return previous;
}

HGDIOBJ CDC::GetCurrentObject(int type) const {
  switch (type) {
  case OBJ_PEN:
    return m_state.pen;
  case OBJ_BRUSH:
    return m_state.brush;
  case OBJ_FONT:
    return m_state.font;
  case OBJ_BITMAP:
    return m_state.bitmap;
  default:
    return nullptr;
  }
}

int CDC::SaveDC() {
  // Copies the whole state. The answer is the new level, counted from 1, which RestoreDC accepts.
  m_saved.push_back(m_state);
  return int(m_saved.size());
}

bool CDC::RestoreDC(int saved) {
  // A negative number counts back from the newest level. With three saved, -1 gives 3 and -2 gives
  // 2; 0 and -3 - 1 = -4 fall outside and are refused, as 4 + 0 or 0 is no valid level.
  const int level = saved < 0 ? int(m_saved.size()) + saved + 1 : saved;
  if (level < 1 || level > int(m_saved.size())) return false;
  // Copied out first, because the resize removes this level together with the ones saved after it.
  CState state = m_saved[size_t(level - 1)];
  m_saved.resize(size_t(level - 1));
  const HBITMAP bitmap = m_state.bitmap;
  m_state = state;
  if (m_memory && state.bitmap != bitmap && state.bitmap) {
    // Setting the field alone would leave the painter on the current image. SelectObject ends it
    // there and begins on the saved bitmap.
    m_state.bitmap = bitmap;
    SelectObject(static_cast<HGDIOBJ>(state.bitmap));
  }
  // The painter still carries the origin and clip of the state just dropped.
  if (m_painter) {
    ApplyViewport();
    ApplyClip();
  }
  return true;
}

// This and the next three setters just store the value and return the former one; the painter
// learns of it at the next drawing call.
COLORREF CDC::SetTextColor(COLORREF color) { return std::exchange(m_state.textColor, color); }
COLORREF CDC::SetBkColor(COLORREF color) { return std::exchange(m_state.bkColor, color); }
int CDC::SetBkMode(int mode) { return std::exchange(m_state.bkMode, mode); }
int CDC::SetROP2(int mode) { return std::exchange(m_state.rop2, mode); }
// One logical unit is one pixel throughout, so a request for another mode is ignored.
int CDC::SetMapMode(int) { return MM_TEXT; }

int CDC::GetDeviceCaps(int index) const {
  QPaintDevice* device = m_painter ? m_painter->device() : nullptr;
  switch (index) {
  case LOGPIXELSX:
    // 96 dots per inch is assumed while no painter is attached.
    return device ? device->logicalDpiX() : 96;
  case LOGPIXELSY:
    return device ? device->logicalDpiY() : 96;
  default:
    return 0;
  }
}

Qel::CPoint CDC::SetViewportOrg(int x, int y) {
  const Qel::CPoint previous = m_state.viewportOrg;
  m_state.viewportOrg = Qel::CPoint(x, y);
  ApplyViewport();
  return previous;
}

Qel::CPoint CDC::OffsetViewportOrg(int dx, int dy) {
  const Qel::CPoint previous = m_state.viewportOrg;
  // The offset is added to the stored origin because ApplyViewport sets the painter's transform
  // outright instead of adding to it.
  SetViewportOrg(previous.x + dx, previous.y + dy);
  return previous;
}

void CDC::ApplyViewport() {
  // With origin (5, 0), a drawing at (10, 10) lands on device pixel (15, 10).
  if (m_painter) m_painter->setWorldTransform(QTransform::fromTranslate(m_state.viewportOrg.x, m_state.viewportOrg.y));
}

void CDC::ApplyClip() {
  if (!m_painter) return;
  // The painter keeps a clip in device coordinates once set; set it without the origin.
  const QTransform transform = m_painter->worldTransform();
  m_painter->resetTransform();
  if (m_state.clip)
    m_painter->setClipRegion(*m_state.clip);
  else
    m_painter->setClipping(false);
  // Since the clip is stored in device pixels, moving the origin later does not move the clip, and
  // SetViewportOrg need not apply it again.
  m_painter->setWorldTransform(transform);
}

QRect CDC::DeviceBounds() const {
  if (m_painter && m_painter->device()) return QRect(0, 0, m_painter->device()->width(), m_painter->device()->height());
  // Indexed bitmaps have no painter, so their size is taken from the image itself.
  if (m_state.bitmap) return m_state.bitmap->Image().rect();
  return {};
}

int CDC::GetClipRgn(CRgn* region) const {
  // Answers 0 and leaves the region untouched when no clip is set, which differs from a clip that
  // is empty.
  if (!m_state.clip) return 0;
  if (region) region->SetRegion(*m_state.clip);
  return 1;
}

int CDC::SelectClipRgn(const CRgn* region) {
  // The region is copied, so the caller may delete it afterwards. Its coordinates are device
  // pixels, unlike the logical ones ExcludeClipRect and IntersectClipRect take. Null removes the
  // clip.
  if (region)
    m_state.clip = region->Region();
  else
    m_state.clip.reset();
  ApplyClip();
  if (!m_state.clip) return SIMPLEREGION;
  return m_state.clip->isEmpty() ? NULLREGION : m_state.clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::ExcludeClipRect(int left, int top, int right, int bottom) {
  // Without a clip the whole surface is visible, so the rectangle is cut out of the device's
  // bounds.
  const QRegion base = m_state.clip ? *m_state.clip : QRegion(DeviceBounds());
  Qel::CRect r(left, top, right, bottom);
  r.NormalizeRect();
  // Moves the logical rectangle into the clip's device coordinates: with origin (10, 0), the
  // columns 0 to 5 become 10 to 15.
  r.OffsetRect(m_state.viewportOrg);
  m_state.clip = base.subtracted(QRegion(r.Q()));
  ApplyClip();
  return m_state.clip->isEmpty() ? NULLREGION : m_state.clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::IntersectClipRect(int left, int top, int right, int bottom) {
  const QRegion base = m_state.clip ? *m_state.clip : QRegion(DeviceBounds());
  Qel::CRect r(left, top, right, bottom);
  r.NormalizeRect();
  r.OffsetRect(m_state.viewportOrg);
  // An intersection can shrink the clip but not widen it. To get the former area back, use
  // SelectClipRgn or a SaveDC and RestoreDC pair around the call.
  m_state.clip = base.intersected(QRegion(r.Q()));
  ApplyClip();
  return m_state.clip->isEmpty() ? NULLREGION : m_state.clip->rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int CDC::GetClipBox(Qel::CRect* rect) const {
  const QRegion visible = m_state.clip ? *m_state.clip : QRegion(DeviceBounds());
  Qel::CRect box(visible.boundingRect());
  if (visible.isEmpty()) box = Qel::CRect();
  // Back to logical coordinates: a surface 100 wide with the origin at 10 gives a box from -10 to
  // 90.
  box.OffsetRect(-m_state.viewportOrg.x, -m_state.viewportOrg.y);
  if (rect) *rect = box;
  return visible.isEmpty() ? NULLREGION : visible.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

bool CDC::PtVisible(int x, int y) const {
  // The point is logical, while the clip and the device bounds are in device pixels.
  const QPoint p(x + m_state.viewportOrg.x, y + m_state.viewportOrg.y);
  return m_state.clip ? m_state.clip->contains(p) : DeviceBounds().contains(p);
}

void CDC::PrepareMode() {
  // Needs an attached painter, so callers test m_painter first. Modes without a case here draw as
  // a plain copy.
  switch (m_state.rop2) {
  case R2_XORPEN:
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    break;
  case R2_NOT:
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    break;
  case R2_MASKPEN:
    m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    break;
  default:
    m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    break;
  }
  // GDI drawing sets whole pixels; smoothed edges would also spoil shapes that are erased by
  // drawing them again with XOR.
  m_painter->setRenderHint(QPainter::Antialiasing, false);
}

void CDC::PreparePen() {
  PrepareMode();
  m_painter->setPen(m_state.pen ? m_state.pen->ToQPen() : QPen(Qt::NoPen));
  // In opaque mode Qt fills the gaps of a dashed or dotted line with this colour, as GDI does.
  if (m_state.bkMode == OPAQUE) m_painter->setBackground(ToQColor(m_state.bkColor));
  m_painter->setBackgroundMode(m_state.bkMode == OPAQUE ? Qt::OpaqueMode : Qt::TransparentMode);
}

void CDC::PrepareBrush() { m_painter->setBrush(m_state.brush ? m_state.brush->ToQBrush() : QBrush(Qt::NoBrush)); }

void CDC::PrepareText() {
  PrepareMode();
  m_painter->setFont(m_state.font ? m_state.font->GetQFont() : QApplication::font());
  // Qt draws text with the pen, so this replaces the one PreparePen set. The text methods
  // therefore wrap their work in save and restore.
  m_painter->setPen(ToQColor(m_state.textColor));
}

namespace {

// "&x" shows x (underlined as a mnemonic elsewhere), "&&" shows "&".
QString StripPrefix(const QString& text) {
  QString out;
  out.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == u'&') {
      // Stepping over the second ampersand keeps it from being read again as a prefix: "&&&x" is
      // taken as "&&" and "&x" and gives "&x". A single ampersand at the end is dropped.
      if (i + 1 < text.size() && text[i + 1] == u'&') {
        out += u'&';
        ++i;
      }
      continue;
    }
    out += text[i];
  }
  return out;
}

QStringList WrapLine(const QString& line, const QFont& font, int width) {
  // An empty line stays an entry of its own, so blank lines keep their height.
  if (line.isEmpty() || width <= 0) return {line};
  // Widths are measured in whole pixels, rounded; the layout works with fractions. A line measured as fitting
  // stays whole, and each broken line may take the half pixel the rounding hid.
  if (QFontMetrics(font).horizontalAdvance(line) <= width) return {line};
  QTextLayout layout(line, font);
  QTextOption option;
  // Breaks between words, and inside a word when it is wider than the line.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  QStringList lines;
  layout.beginLayout();
  for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
    l.setLineWidth(width + 0.5);
    // Trimming removes the space at the break, which would otherwise shift centred and
    // right-aligned lines.
    lines << line.mid(l.textStart(), l.textLength()).trimmed();
  }
  layout.endLayout();
  return lines.isEmpty() ? QStringList{QString()} : lines;
}

}  // namespace

int CDC::DrawText(const Qel::CUnicodeString& text, Qel::CRect* rect, UINT format) {
  QEL_ASSERT(rect);
  const QFont font = m_state.font ? m_state.font->GetQFont() : QApplication::font();
  const QFontMetrics fm(font);
  // The prefix is removed before measuring, so that widths match what is drawn.
  QString s = (format & DT_NOPREFIX) ? text.Q() : StripPrefix(text.Q());
  // A tab becomes eight spaces wherever it stands; there are no tab stops.
  if (format & DT_EXPANDTABS) s.replace(u'\t', QString(8, u' '));
  const int width = rect->Width();
  QStringList lines;
  if (format & DT_SINGLELINE) {
    // Line breaks turn into spaces here, so a carriage return and line feed pair leaves two.
    s.replace(u'\r', u' ').replace(u'\n', u' ');
    lines << s;
  } else {
    s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& line : s.split(u'\n')) {
      if (format & DT_WORDBREAK)
        lines << WrapLine(line, font, width);
      else
        lines << line;
    }
  }
  // Works on the lines after wrapping and shortens each one that is too wide. Paths lose their
  // middle, other texts their end.
  if (format & (DT_END_ELLIPSIS | DT_WORD_ELLIPSIS | DT_PATH_ELLIPSIS)) {
    const Qt::TextElideMode mode = (format & DT_PATH_ELLIPSIS) ? Qt::ElideMiddle : Qt::ElideRight;
    for (QString& line : lines)
      if (fm.horizontalAdvance(line) > width) line = fm.elidedText(line, mode, std::max(0, width));
  }
  const int lineHeight = fm.height();
  const int total = lineHeight * int(lines.size());
  int widest = 0;
  for (const QString& line : lines) widest = std::max(widest, fm.horizontalAdvance(line));
  // Measuring comes before the painter test, so it works on a DC that cannot draw. Wrapping and
  // shortening have already used the width passed in, so the caller sets that first; the left and
  // top stay.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + widest;
    rect->bottom = rect->top + total;
    return total;
  }
  if (!m_painter) return total;
  int y = rect->top;
  if (format & DT_SINGLELINE) {
    if (format & DT_BOTTOM)
      y = rect->bottom - lineHeight;
    else if (format & DT_VCENTER)
      y = rect->top + (rect->Height() - lineHeight) / 2;
  }
  m_painter->save();
  PrepareText();
  // Intersected with the clip already set, so text cannot leave the DC's own clip. The restore at
  // the end removes it again.
  if (!(format & DT_NOCLIP)) m_painter->setClipRect(rect->Q(), Qt::IntersectClip);
  for (const QString& line : lines) {
    const int w = fm.horizontalAdvance(line);
    int x = rect->left;
    if (format & DT_CENTER)
      x = rect->left + (width - w) / 2;
    else if (format & DT_RIGHT)
      x = rect->right - w;
    // Opaque mode fills behind the line's own width, not across the whole rectangle.
    if (m_state.bkMode == OPAQUE) m_painter->fillRect(QRect(x, y, w, lineHeight), ToQColor(m_state.bkColor));
    // Qt places text by its baseline, GDI by the top of the cell; the ascent is the distance
    // between them.
    m_painter->drawText(QPoint(x, y + fm.ascent()), line);
    y += lineHeight;
  }
  m_painter->restore();
  return total;
}

Qel::CSize CDC::GetTextExtent(const Qel::CUnicodeString& text) const {
  // Measures the text as written, on one line: ampersands count, unlike in DrawText.
  const QFontMetrics fm(m_state.font ? m_state.font->GetQFont() : QApplication::font());
  return Qel::CSize(fm.horizontalAdvance(text.Q()), fm.height());
}

int CDC::GetTextHeight() const {
  return QFontMetrics(m_state.font ? m_state.font->GetQFont() : QApplication::font()).height();
}

bool CDC::TextOut(int x, int y, const Qel::CUnicodeString& text) { return ExtTextOut(x, y, 0, nullptr, text); }

bool CDC::ExtTextOut(int x, int y, UINT options, const Qel::CRect* rect, const Qel::CUnicodeString& text) {
  if (!m_painter) return false;
  const QFontMetrics fm(m_state.font ? m_state.font->GetQFont() : QApplication::font());
  m_painter->save();
  PrepareText();
  // Fills the whole rectangle even when the text is empty, which callers can use to paint a plain
  // area.
  if (rect && (options & ETO_OPAQUE)) m_painter->fillRect(rect->Q(), ToQColor(m_state.bkColor));
  if (rect && (options & ETO_CLIPPED)) m_painter->setClipRect(rect->Q(), Qt::IntersectClip);
  if (!text.IsEmpty()) {
    // With ETO_OPAQUE the rectangle's fill already serves as the ground, so it is not painted
    // again behind the text.
    if (m_state.bkMode == OPAQUE && !(options & ETO_OPAQUE))
      m_painter->fillRect(QRect(x, y, fm.horizontalAdvance(text.Q()), fm.height()), ToQColor(m_state.bkColor));
    m_painter->drawText(QPoint(x, y + fm.ascent()), text.Q());
  }
  m_painter->restore();
  return true;
}

void CDC::FillRect(const Qel::CRect& rect, HBRUSH brush) {
  if (!m_painter || !brush || brush->IsNull()) return;
  PrepareMode();
  m_painter->fillRect(rect.Q(), brush->ToQBrush());
}

void CDC::FillSolidRect(const Qel::CRect& rect, COLORREF color) {
  if (!m_painter) return;
  PrepareMode();
  m_painter->fillRect(rect.Q(), ToQColor(color));
  // The colour stays behind as the background colour, as in MFC, and so affects later opaque text
  // and dashed lines.
  m_state.bkColor = color;
}

void CDC::FrameRect(const Qel::CRect& rect, HBRUSH brush) {
  if (!m_painter || !brush || brush->IsNull() || rect.IsRectEmpty()) return;
  PrepareMode();
  const QBrush b = brush->ToQBrush();
  // The four strips lie inside the rectangle. Right and bottom are exclusive, hence the last row
  // is bottom - 1 and the last column right - 1.
  m_painter->fillRect(QRect(rect.left, rect.top, rect.Width(), 1), b);
  m_painter->fillRect(QRect(rect.left, rect.bottom - 1, rect.Width(), 1), b);
  m_painter->fillRect(QRect(rect.left, rect.top, 1, rect.Height()), b);
  m_painter->fillRect(QRect(rect.right - 1, rect.top, 1, rect.Height()), b);
}

void CDC::InvertRect(const Qel::CRect& rect) {
  if (!m_painter) return;
  m_painter->save();
  m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
  // The mode inverts the destination and ignores the source colour, so black has no effect of its
  // own. A second call restores the pixels.
  m_painter->fillRect(rect.Q(), Qt::black);
  m_painter->restore();
}

void CDC::DrawFocusRect(const Qel::CRect& rect) {
  if (!m_painter || rect.IsRectEmpty()) return;
  // Drawn by XOR so that drawing it twice takes it away again, as the program relies on.
  m_painter->save();
  m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
  QPen pen(Qt::white, 1, Qt::DotLine);
  pen.setCosmetic(true);
  m_painter->setPen(pen);
  m_painter->setBrush(Qt::NoBrush);
  // A one-pixel outline in Qt covers one pixel more than the given width and height, so both are
  // reduced by one to stay inside the rectangle.
  m_painter->drawRect(QRect(rect.left, rect.top, rect.Width() - 1, rect.Height() - 1));
  m_painter->restore();
}

bool CDC::Rectangle(int left, int top, int right, int bottom) {
  if (!m_painter) return false;
  PreparePen();
  PrepareBrush();
  const int pw = (m_state.pen && !m_state.pen->IsNull()) ? std::max(1, m_state.pen->GetWidth()) : 0;
  if (pw == 0) {
    // With a null pen GDI fills one pixel less in each direction: 0, 0, 10, 10 gives an area of 9
    // by 9.
    m_painter->fillRect(QRect(left, top, right - left - 1, bottom - top - 1), m_painter->brush());
  } else if (pw == 1) {
    // Qt's outline adds the missing pixel: for 0 to 10 the width is 9 and the columns 0 to 9 are
    // covered.
    m_painter->drawRect(QRect(left, top, right - left - 1, bottom - top - 1));
  } else {
    // A wide pen is moved inwards by half its width so that it stays within the bounds. With width
    // 4 and bounds 0 to 20, the path runs from 2 to 18 and the stroke covers 0 to 20.
    const qreal h = pw / 2.0;
    m_painter->drawRect(QRectF(left + h, top + h, right - left - pw, bottom - top - pw));
  }
  return true;
}

bool CDC::Ellipse(int left, int top, int right, int bottom) {
  if (!m_painter) return false;
  PreparePen();
  PrepareBrush();
  // One less in each direction, because right and bottom are exclusive, as in Rectangle.
  m_painter->drawEllipse(QRect(left, top, right - left - 1, bottom - top - 1));
  return true;
}

bool CDC::RoundRect(int left, int top, int right, int bottom, int width, int height) {
  if (!m_painter) return false;
  PreparePen();
  PrepareBrush();
  // GDI gives the full width and height of the corner ellipse, Qt wants radii: 10 becomes 5.
  m_painter->drawRoundedRect(QRect(left, top, right - left - 1, bottom - top - 1), width / 2.0, height / 2.0);
  return true;
}

Qel::CPoint CDC::MoveTo(int x, int y) { return std::exchange(m_state.position, Qel::CPoint(x, y)); }

bool CDC::LineTo(int x, int y) {
  if (!m_painter) return false;
  PreparePen();
  const Qel::CPoint from = m_state.position;
  const int dx = x - from.x, dy = y - from.y;
  // The number of pixel steps along the longer axis. A line without length draws nothing but still
  // sets the position.
  const int steps = std::max(std::abs(dx), std::abs(dy));
  if (steps > 0) {
    // The end point is not drawn: stop one pixel short along the line.
    const QPoint end(from.x + int(Qel::RoundDiv(int64_t(dx) * (steps - 1), steps)),
                     from.y + int(Qel::RoundDiv(int64_t(dy) * (steps - 1), steps)));
    // A single step leaves just the starting pixel, because the shortened end falls on the start.
    // A longer line from (0, 0) to (10, 10) ends at (9, 9).
    if (steps == 1)
      m_painter->drawPoint(QPoint(from.x, from.y));
    else
      m_painter->drawLine(QPoint(from.x, from.y), end);
  }
  // Stores the requested end, not the shortened one, so the next LineTo begins with the pixel left
  // out here and the segments join.
  m_state.position = Qel::CPoint(x, y);
  return true;
}

bool CDC::Polyline(const Qel::CPoint* points, int count) {
  // A line needs two points. The current position is neither used nor moved.
  if (!m_painter || count < 2) return false;
  PreparePen();
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << points[i].Q();
  m_painter->drawPolyline(polygon);
  return true;
}

bool CDC::Polygon(const Qel::CPoint* points, int count) {
  if (!m_painter || count < 2) return false;
  PreparePen();
  PrepareBrush();
  QPolygon polygon;
  for (int i = 0; i < count; ++i) polygon << points[i].Q();
  // Corresponds to GDI's default alternate filling: where the outline overlaps itself an even
  // number of times, the area stays unfilled.
  m_painter->drawPolygon(polygon, Qt::OddEvenFill);
  return true;
}

bool CDC::DrawEdge(Qel::CRect* rect, UINT edge, UINT flags) {
  if (!m_painter || !rect) return false;
  PrepareMode();
  const QColor light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)), face = ToQColor(GetSysColor(COLOR_3DLIGHT)),
               shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW)), dark = ToQColor(GetSysColor(COLOR_3DDKSHADOW));
  auto ring = [&](const QColor& topLeft, const QColor& bottomRight) {
    Qel::CRect& r = *rect;
    if (flags & BF_TOP) m_painter->fillRect(QRect(r.left, r.top, r.Width(), 1), topLeft);
    if (flags & BF_LEFT) m_painter->fillRect(QRect(r.left, r.top, 1, r.Height()), topLeft);
    if (flags & BF_BOTTOM) m_painter->fillRect(QRect(r.left, r.bottom - 1, r.Width(), 1), bottomRight);
    if (flags & BF_RIGHT) m_painter->fillRect(QRect(r.right - 1, r.top, 1, r.Height()), bottomRight);
    // Shrinks the caller's rectangle on all four sides, even those not drawn, so that the next
    // ring fits inside this one and the caller gets the interior back.
    r.DeflateRect(1, 1);
  };
  // The outer ring has to come first. With both an outer and an inner flag, a rectangle from 0 to
  // 20 comes back as 2 to 18.
  if (edge & BDR_RAISEDOUTER)
    ring(face, dark);
  else if (edge & BDR_SUNKENOUTER)
    ring(shadow, light);
  if (edge & BDR_RAISEDINNER)
    ring(light, shadow);
  else if (edge & BDR_SUNKENINNER)
    ring(dark, face);
  return true;
}

bool CDC::DrawFrameControl(Qel::CRect* rect, UINT type, UINT state) {
  // Other control types are refused. Any button kind is drawn as the style's check box, with state
  // choosing its look.
  if (!m_painter || !rect || type != DFC_BUTTON) return false;
  QStyleOptionButton option;
  option.rect = rect->Q();
  option.state = (state & DFCS_INACTIVE) ? QStyle::State_None : QStyle::State_Enabled;
  option.state |= (state & DFCS_CHECKED) ? QStyle::State_On : QStyle::State_Off;
  if (state & DFCS_PUSHED) option.state |= QStyle::State_Sunken;
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, m_painter);
  return true;
}

void CDC::SetPixel(int x, int y, COLORREF color) {
  if (!m_painter) return;
  PrepareMode();
  // A filled rectangle of one pixel does not depend on the selected pen.
  m_painter->fillRect(QRect(x, y, 1, 1), ToQColor(color));
}

COLORREF CDC::GetPixel(int x, int y) const {
  // Pixels can be read from a memory DC's bitmap alone; other DCs and points outside the image
  // answer CLR_NONE.
  if (m_memory && m_state.bitmap) {
    const QImage& image = m_state.bitmap->Image();
    const QPoint p(x + m_state.viewportOrg.x, y + m_state.viewportOrg.y);
    if (image.rect().contains(p)) return FromQColor(image.pixelColor(p));
  }
  return CLR_NONE;
}

// Null for a DC that is not a memory DC, which makes it unusable as the source of a blit.
const QImage* CDC::SourceImage() const { return m_memory && m_state.bitmap ? &m_state.bitmap->Image() : nullptr; }

bool CDC::BitBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, DWORD rop) {
  return StretchBlt(x, y, width, height, source, sx, sy, width, height, rop);
}

bool CDC::StretchBlt(int x, int y, int width, int height, CDC* source, int sx, int sy, int sw, int sh, DWORD rop) {
  if (!m_painter) return false;
  const QRect target(x, y, width, height);
  // The modes set below must not leak into later drawing, so each way out of the method restores
  // the painter.
  m_painter->save();
  m_painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
  // These operations need no source, so they are done before the source is looked at and it may be
  // null.
  switch (rop) {
  case BLACKNESS:
    m_painter->fillRect(target, Qt::black);
    m_painter->restore();
    return true;
  case WHITENESS:
    m_painter->fillRect(target, Qt::white);
    m_painter->restore();
    return true;
  case DSTINVERT:
    m_painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    m_painter->fillRect(target, Qt::black);
    m_painter->restore();
    return true;
  case PATCOPY:
    // A null brush paints nothing, yet the call succeeds.
    if (m_state.brush && !m_state.brush->IsNull()) m_painter->fillRect(target, m_state.brush->ToQBrush());
    m_painter->restore();
    return true;
  default:
    break;
  }
  const QImage* image = source ? source->SourceImage() : nullptr;
  if (!image) {
    m_painter->restore();
    return false;
  }
  switch (rop) {
  case SRCINVERT:
    m_painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    break;
  case SRCAND:
    m_painter->setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    break;
  case SRCPAINT:
    m_painter->setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    break;
  default:
    // SRCCOPY, like other codes without a case, replaces the target pixels together with their
    // alpha instead of blending.
    m_painter->setCompositionMode(QPainter::CompositionMode_Source);
    break;
  }
  // The image is addressed in its own pixels, so the source DC's origin has to be added by hand.
  const QPoint origin(sx + source->m_state.viewportOrg.x, sy + source->m_state.viewportOrg.y);
  m_painter->drawImage(target, image->convertToFormat(QImage::Format_ARGB32_Premultiplied),
                       QRect(origin, QSize(sw, sh)));
  m_painter->restore();
  return true;
}

void CDC::DrawImage(int x, int y, const QImage& image) {
  if (!m_painter) return;
  PrepareMode();
  m_painter->drawImage(QPoint(x, y), image);
}

void CDC::DrawImage(int x, int y, const QImage& image, const Qel::CRect& source) {
  if (!m_painter) return;
  PrepareMode();
  m_painter->drawImage(QPoint(x, y), image, source.Q());
}

bool CDC::DrawIcon(int x, int y, HICON icon) {
  if (!m_painter || !icon) return false;
  // Icons are blended by their alpha whatever SetROP2 has chosen.
  m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  m_painter->drawPixmap(QPoint(x, y), *icon);
  return true;
}

bool CDC::DrawIconEx(int x, int y, HICON icon, int width, int height) {
  if (!m_painter || !icon) return false;
  m_painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // A width or height of 0 stands for the icon's own, each independently of the other.
  m_painter->drawPixmap(QRect(x, y, width ? width : icon->width(), height ? height : icon->height()), *icon);
  return true;
}

// ---------------------------------------------------------------------------------------------- CPaintDC

CPaintDC::CPaintDC(CWindow* window) {
  QEL_ASSERT(window && window->IsWindow());
  QPaintEvent* event = window->CurrentPaintEvent();
  // Painting on a window is possible only while it handles WM_PAINT.
  QEL_ASSERT(event);
  // This painter belongs to the DC, and the CDC destructor ends it. The DC must therefore go
  // before the handling of WM_PAINT is over.
  m_ownPainter = std::make_unique<QPainter>(window->GetSafeHwnd());
  m_rcPaint = Qel::CRect(event->rect());
  // Starts with the window's font and palette colours in place of the plain CDC defaults.
  m_state.font = window->GetFont();
  m_state.textColor = FromQColor(window->GetSafeHwnd()->palette().color(QPalette::WindowText));
  m_state.bkColor = FromQColor(window->GetSafeHwnd()->palette().color(QPalette::Window));
  Begin(m_ownPainter.get());
}

CPaintDC::~CPaintDC() = default;

// ---------------------------------------------------------------------------------------------- image lists

bool CImageList::Create(int cx, int cy, UINT flags, int, int) {
  // Creating again drops the images held so far. The last two arguments are ignored, as the list
  // grows by itself; a size without area answers false.
  m_size = Qel::CSize(cx, cy);
  m_flags = flags;
  m_images.clear();
  m_created = cx > 0 && cy > 0;
  return m_created;
}

void CImageList::DeleteImageList() {
  m_images.clear();
  m_created = false;
}

int CImageList::AddImage(const QImage& image) {
  QEL_ASSERT(m_created);
  // The copy crops a larger image to the cell and fills up a smaller one with transparent pixels,
  // so each stored image has the list's size.
  m_images.push_back(image.convertToFormat(QImage::Format_ARGB32).copy(0, 0, m_size.cx, m_size.cy));
  return int(m_images.size()) - 1;
}

int CImageList::Add(const CBitmap* bitmap, const CBitmap* mask) {
  QEL_ASSERT(m_created && bitmap);
  QImage strip = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
  if (mask && (m_flags & ILC_MASK)) {
    const QImage m = mask->Image().convertToFormat(QImage::Format_RGB32);
    // Light mask pixels, with a grey value above 127, become transparent, as white does in a
    // Windows mask. Where the two images differ in size, the common area counts.
    for (int y = 0; y < std::min(strip.height(), m.height()); ++y)
      for (int x = 0; x < std::min(strip.width(), m.width()); ++x)
        if (qGray(m.pixel(x, y)) > 127) strip.setPixel(x, y, qRgba(0, 0, 0, 0));
  }
  const int first = int(m_images.size());
  // Cuts whole cells from the left and drops the rest: a strip 50 wide with cells of 16 gives
  // images at 0, 16 and 32.
  for (int x = 0; x + m_size.cx <= strip.width(); x += m_size.cx) AddImage(strip.copy(x, 0, m_size.cx, m_size.cy));
  // Answers the index of the first new image, or -1 when the strip is narrower than one cell.
  return strip.width() >= m_size.cx ? first : -1;
}

int CImageList::AddMasked(const CBitmap* bitmap, COLORREF maskColor) {
  QEL_ASSERT(m_created && bitmap);
  QImage strip = bitmap->Image().convertToFormat(QImage::Format_ARGB32);
  const QRgb key = qRgb(GetRValue(maskColor), GetGValue(maskColor), GetBValue(maskColor));
  // Pixels of the mask colour become transparent. The comparison covers the lower 24 bits, so
  // alpha plays no part.
  for (int y = 0; y < strip.height(); ++y)
    for (int x = 0; x < strip.width(); ++x)
      if ((strip.pixel(x, y) & 0xFFFFFF) == (key & 0xFFFFFF)) strip.setPixel(x, y, qRgba(0, 0, 0, 0));
  const int first = int(m_images.size());
  for (int x = 0; x + m_size.cx <= strip.width(); x += m_size.cx) AddImage(strip.copy(x, 0, m_size.cx, m_size.cy));
  return strip.width() >= m_size.cx ? first : -1;
}

bool CImageList::LoadAlpha(const Qel::CUnicodeString& key, int cx) {
  const QImage strip = Res::GetResourceLibrary().LoadBitmap(key);
  if (strip.isNull() || cx <= 0) return false;
  // The cell height comes from the strip. Earlier images are dropped here, but a strip that cannot
  // be loaded leaves the list as it was.
  Create(cx, strip.height(), ILC_COLOR32 | ILC_MASK, 0, 0);
  for (int x = 0; x + cx <= strip.width(); x += cx) AddImage(strip.copy(x, 0, cx, strip.height()));
  return true;
}

const QImage& CImageList::GetImage(int index) const {
  QEL_ASSERT(index >= 0 && index < GetImageCount());
  // The reference lasts until the list is changed, since adding images can move the stored ones.
  return m_images[size_t(index)];
}

bool CImageList::Draw(CDC* dc, int index, Qel::CPoint point, UINT style) const {
  return DrawEx(dc, index, point, m_size, CLR_NONE, CLR_DEFAULT, style);
}

bool CImageList::DrawEx(CDC* dc, int index, Qel::CPoint point, Qel::CSize size, COLORREF background, COLORREF,
                        UINT style) const {
  if (!dc || !dc->GetPainter() || index < 0 || index >= GetImageCount()) return false;
  // A copy, so that tinting a selected image does not change the stored one.
  QImage image = m_images[size_t(index)];
  if (style & ILD_SELECTED) {
    QPainter blend(&image);
    // This mode keeps the image's own alpha: visible pixels are mixed half and half with the
    // highlight and transparent ones stay clear. The painter ends with the block, before the image
    // is drawn.
    blend.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    QColor highlight = ToQColor(GetSysColor(COLOR_HIGHLIGHT));
    highlight.setAlpha(128);
    blend.fillRect(image.rect(), highlight);
  }
  QPainter* p = dc->GetPainter();
  p->save();
  p->setCompositionMode(QPainter::CompositionMode_SourceOver);
  // The cell size applies unless both sides of the requested size are set.
  const QRect target(point.Q(), (size.cx && size.cy) ? size.Q() : m_size.Q());
  if (!(style & ILD_TRANSPARENT) && background != CLR_NONE && background != CLR_DEFAULT)
    p->fillRect(target, ToQColor(background));
  p->drawImage(target, image);
  p->restore();
  return true;
}

HICON CImageList::GetIcon(int index, UINT) const {
  if (index < 0 || index >= GetImageCount()) return nullptr;
  // Makes a new icon on each call, which the caller releases with DestroyIcon.
  return CreateIconFromImage(m_images[size_t(index)]);
}

// ---------------------------------------------------------------------------------------------- icons

bool CIcon::LoadIcon(const Qel::CUnicodeString& key, int cx, int cy) {
  const QIcon icon = Res::GetResourceLibrary().LoadIcon(key);
  QPixmap pixmap = icon.pixmap(QSize(cx, cy));
  // A failed load returns before Attach, so the present icon stays.
  if (pixmap.isNull()) return false;
  // QIcon may deliver a smaller pixmap than requested, as it does not enlarge. Scaling gives
  // exactly the requested size, even at the cost of the proportions.
  if (pixmap.size() != QSize(cx, cy)) pixmap = pixmap.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  Attach(new QPixmap(pixmap));
  return true;
}

void CIcon::Destroy() {
  // The member is cleared as its value is taken, so a second call does nothing.
  if (m_icon) DestroyIcon(std::exchange(m_icon, nullptr));
}

}  // namespace Wex
