/*
 * Gives the code that paints forms its measures, fonts, frames and scaled pieces of page images.
 * Nothing is kept between calls: the functions work from their arguments, and GetEdgeSize from the
 * system metrics. A control's key is split into a kind and a number, and a font description is
 * read from settings and then turned into a font at a zoom. For images, the resolution of an axis
 * gives its exact scale, and FitImageIntoRect and DrawImageRegion share that scale, so measuring
 * and drawing follow one rule.
 */
#include "FormTools.h"

#include "EngineDefinitionSettings.h"
#include "QelError.h"

#include "ImageModification.h"
#include "ImageServices.h"
#include "Region.h"
#include "Tools/ScaledView.h"

#include <QStyle>
#include <QStyleOptionFrame>
#include <QWidget>

Qel::CSize GetFieldTextMargin() { return {2, 1}; }
Qel::CSize GetGripSize() { return {6, 6}; }
Qel::CSize GetEdgeSize() { return {Wex::GetSystemMetrics(Wex::SM_CXEDGE), Wex::GetSystemMetrics(Wex::SM_CYEDGE)}; }

Qel::CRect GetImageBounds(const Image::IImageInfo& info) { return {0, 0, info.GetWidth(), info.GetHeight()}; }

// Free text needs all bits of FormKeyFreeTextBits set; a key with just some of them falls through
// to the caption and field tests. The asserts tie the result to the control's own kind, since the
// key alone does not say whether the control is static text.
int GetFormObjectPackedKind(const FormsController::IFormControl* control) {
  QEL_ASSERT(control);
  const uint32_t key = uint32_t(control->GetKey());
  const bool staticText = control->GetKind() == FormsController::FCK_StaticText;
  if ((key & FormsController::FormKeyFreeTextBits) == FormsController::FormKeyFreeTextBits) {
    QEL_ASSERT(staticText);
    return FORM_OBJECT_FREE_TEXT;
  }
  if (key & FormsController::FormKeyCaptionBit) {
    QEL_ASSERT(staticText);
    return FORM_OBJECT_FIELD_CAPTION;
  }
  QEL_ASSERT(!staticText);
  return FORM_OBJECT_FIELD;
}

// Asking for the kind first also runs that function's checks of key against control. The mask then
// drops the marker bits, so a caption answers the number of its field.
int GetFormObjectPackedNumber(const FormsController::IFormControl* control) {
  QEL_ASSERT(GetFormObjectPackedKind(control) != FORM_OBJECT_FREE_TEXT);
  return int(uint32_t(control->GetKey()) & FormsController::FormKeyNumberMask);
}

// An unset size discards the face and style too, even when they are given. With a size set, an
// empty face keeps the default: no face, size 12 and bold give Arial 12 bold.
CFontDescription ReadFontDescription(const FormsController::IFontSettings* settings) {
  QEL_ASSERT(settings);
  CFontDescription description;
  if (settings->GetSize() == FormsController::FontSizeNotSet) return description;
  if (!settings->GetFaceName().IsEmpty()) description.faceName = settings->GetFaceName();
  description.size = settings->GetSize();
  description.style = settings->GetStyle();
  return description;
}

CFontDescription ReadFieldFontDescription(FormsController::ITemplateNode* field, bool caption) {
  QEL_ASSERT(field);
  const Qel::CPtr<FormsController::IFormControlStyle> style = field->GetFormStyle();
  const Qel::CPtr<FormsController::IFontSettings> own =
      style ? (caption ? style->GetCaptionFont() : style->GetFont()) : nullptr;
  // The size decides whether the field has a font of its own. Without a size its face is ignored,
  // but its style is still applied further down.
  if (own && own->GetSize() != FormsController::FontSizeNotSet) return ReadFontDescription(own.Get());
  CFontDescription description;
  const Qel::CPtr<FormsController::IDocumentTemplate> definition = field->GetDocumentTemplate();
  if (!definition) return description;
  try {
    // The settings are read before the description is touched, so a throw here leaves Arial 10.
    // Index 0 holds the font of fields, 1 that of captions.
    const FormsController::CFormFont font =
        FormsController::GetDefinitionSettings(definition.Get()).formFonts[caption ? 1 : 0];
    if (!font.face.isEmpty()) description.faceName = font.face;
    if (font.size > 0) description.size = font.size;
    // The definition supplies face and size here; bold, italic and underline come from the field's
    // own settings.
    if (own) description.style = own->GetStyle();
  } catch (const Qel::CInternalError&) {
    // Handlers are tried in order, so this one must stand before the broader one, which would
    // swallow the error.
    throw;
  } catch (const Qel::CException&) {
    // A damaged definition is reported where its settings are edited; its form is still drawn.
  }
  return description;
}

Wex::HPEN CreateFramePen(Wex::CDC*, int width, Wex::COLORREF color, bool dashed) {
  // Flat ends matter for the dashes: round or square ends would reach into the 3-unit gaps and
  // close them with a wide pen.
  if (dashed)
    return Wex::ExtCreatePen(Wex::PS_GEOMETRIC | Wex::PS_ENDCAP_FLAT | Wex::PS_USERSTYLE, width, color, {6, 3});
  return Wex::CreatePen(Wex::PS_GEOMETRIC | Wex::PS_ENDCAP_FLAT | Wex::PS_SOLID, width, color);
}

void DrawFrameRectangle(Wex::CDC* dc, const Qel::CRect& rect, int width, Wex::COLORREF color, bool dashed) {
  QEL_ASSERT(dc);
  const int saved = dc->SaveDC();
  Wex::HPEN pen = CreateFramePen(dc, width, color, dashed);
  dc->SelectStockObject(Wex::NULL_BRUSH);
  dc->SelectObject(pen);
  // The path is moved outwards by the pen width. A rectangle 10, 10, 50, 30 with width 2 becomes
  // 11, 11, 50, 30 and then 9, 9, 52, 32.
  Qel::CRect frame(rect.left + 1, rect.top + 1, rect.right, rect.bottom);
  frame.InflateRect(width, width);
  dc->Rectangle(frame);
  // Restoring takes the pen out of the context, which has to happen before the pen is deleted.
  dc->RestoreDC(saved);
  Wex::DeleteObject(pen);
}

Wex::HFONT CreateScaledFont(CFontDescription description, int64_t zoomNumerator, int64_t zoomDenominator) {
  // A layout unit is a point, so size times zoom is already in pixels: size 10 at 3/2 gives -15.
  // As in GDI, the minus sign asks for the character height rather than the cell height.
  const int height = -int(Qel::RoundDiv(int64_t(description.size) * zoomNumerator, zoomDenominator));
  return Wex::CreateFont(height, 0, 0, 0, (description.style & FONT_STYLE_BOLD) ? Wex::FW_BOLD : Wex::FW_NORMAL,
                         (description.style & FONT_STYLE_ITALIC) != 0, (description.style & FONT_STYLE_UNDERLINE) != 0,
                         false, description.faceName);
}

// The product is formed in 64 bits, so a large value does not overflow. For example, 7 with
// divisor 4 is 70/4 = 17.5 and gives 18.
int ScaleTenthsRounded(int value, int divisor) {
  return int(Qel::RoundDiv(Qel::rational(int64_t(value) * 10, divisor)));
}

Qel::CSize MeasureTextExtent(const Qel::CUnicodeString& text, Wex::HFONT font) {
  std::unique_ptr<Wex::CDC> dc = Wex::CDC::CreateDisplayDC();
  QEL_ASSERT(dc);
  dc->SetMapMode(Wex::MM_TEXT);
  Wex::HFONT previous = dc->SelectObject(font);
  Qel::CRect rect;
  // DT_CALCRECT sizes the rectangle without drawing. The space in place of an empty text still
  // yields a line's height, which the check below relies on.
  dc->DrawText(text.IsEmpty() ? Qel::CUnicodeString(" ") : text, &rect, Wex::DT_CALCRECT);
  dc->SelectObject(previous);
  QEL_ASSERT(!rect.IsRectEmpty());
  return rect.Size();
}

void PaintListBoxBorder(Wex::CWindow& window, Wex::CDC* dc, const Qel::CRect& innerRect) {
  QEL_ASSERT(dc && dc->GetPainter());
  QWidget* widget = window.GetSafeHwnd();
  if (widget) {
    // The style's own frame of a list, drawn around the inner rectangle.
    QStyleOptionFrame option;
    option.initFrom(widget);
    Qel::CRect outer = innerRect;
    outer.InflateRect(1, 1);
    // This must follow initFrom, which sets the option's rectangle to that of the whole widget.
    option.rect = outer.Q();
    option.lineWidth = 1;
    option.frameShape = QFrame::StyledPanel;
    option.state |= QStyle::State_Sunken;
    widget->style()->drawPrimitive(QStyle::PE_Frame, &option, dc->GetPainter(), widget);
    return;
  }
  // With no widget there is no style to ask, so a sunken system edge is drawn, moved out by its
  // own thickness to leave the inner rectangle free.
  Qel::CRect edge = innerRect;
  const Qel::CSize size = GetEdgeSize();
  edge.InflateRect(size.cx, size.cy);
  dc->DrawEdge(&edge, Wex::EDGE_SUNKEN, Wex::BF_RECT);
}

// Each axis falls back on its own: 200 by 0 is answered as 200 by 300.
Qel::CSize GetImageResolutions(const Qel::CPtr<Image::IImage>& image) {
  QEL_ASSERT(image);
  const Qel::CPtr<Image::IImageInfo> info = image->GetInfo();
  QEL_ASSERT(info);
  const int x = info->GetHorizontalResolution(), y = info->GetVerticalResolution();
  return {x < 1 ? 300 : x, y < 1 ? 300 : y};
}

// Answers the horizontal resolution alone; pages with unequal axes need GetImageResolutions.
int GetImageResolution(const Qel::CPtr<Image::IImage>& image) { return GetImageResolutions(image).cx; }

// The fraction stays exact, so rounding is left to the final size. At 300 dpi and zoom 2/1 it is
// 144/300, or 0.48 device pixels per image pixel.
Qel::rational GetImageScale(int resolution, int64_t zoomNumerator, int64_t zoomDenominator) {
  return Qel::rational(zoomNumerator * 72, zoomDenominator * resolution);
}

// The region is not clipped to the image, unlike in DrawImageRegion. At 300 dpi and zoom 1/1, 600
// by 300 image pixels give 144 by 72.
Qel::CSize FitImageIntoRect(const Qel::CPtr<Image::IImage>& image, const Qel::CRect& region, int64_t zoomNumerator,
                            int64_t zoomDenominator) {
  const Qel::CSize dpi = GetImageResolutions(image);
  const Qel::rational sx = GetImageScale(dpi.cx, zoomNumerator, zoomDenominator);
  const Qel::rational sy = GetImageScale(dpi.cy, zoomNumerator, zoomDenominator);
  return {int(Qel::RoundDiv(Qel::rational(region.Width()) * sx)),
          int(Qel::RoundDiv(Qel::rational(region.Height()) * sy))};
}

void DrawImageRegion(Wex::CDC* dc, const Qel::CPtr<Image::IImage>& image, const Qel::CRect& region,
                     int64_t zoomNumerator, int64_t zoomDenominator) {
  QEL_ASSERT(dc && image);
  const Qel::CPtr<Image::IImageInfo> info = image->GetInfo();
  QEL_ASSERT(info);
  Qel::CRect part;
  // A region reaching past the image is cut to it, and one wholly outside draws nothing.
  if (!part.IntersectRect(region, GetImageBounds(*info))) return;
  const auto kept = Qel::CreateObject<Image::IRegion>("Image.Region");
  kept->SetRect(part);
  if (kept->IsEmpty()) return;
  const Qel::CSize dpi = GetImageResolutions(image);
  const auto modification = Qel::CreateObject<Image::IImageModification>("Image.ImageModification");
  modification->SetScale(GetImageScale(dpi.cx, zoomNumerator, zoomDenominator),
                         GetImageScale(dpi.cy, zoomNumerator, zoomDenominator));
  modification->SetRegion(*kept);
  const auto services = Qel::CreateObject<Image::IImageServices>("Image.ImageServices");
  const QImage picture = services->CreateBitmap(image, 0, modification, true, 0);
  if (picture.isNull()) return;
  const Qel::CSize margin = GetFieldTextMargin();
  dc->DrawImage(margin.cx, margin.cy, picture);
}
