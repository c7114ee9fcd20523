#pragma once
// Metrics, pens, fonts, text measurement and page-image regions shared by everything that paints forms.
// Zooms are fractions numerator / denominator of device pixels per layout unit (1/72 inch).

#include "EngineDefinitions.h"
#include "EngineForms.h"
#include "Tools/FontDescription.h"
#include "ImageTypes.h"
#include "QelGeometry.h"
#include "WexWindow.h"
#include "WexGdi.h"

// Distance between a form control's frame and its text, on both sides.
Qel::CSize GetFieldTextMargin();
// Size of the selection grips of a layout control.
Qel::CSize GetGripSize();
Qel::CSize GetEdgeSize();

Qel::CRect GetImageBounds(const Image::IImageInfo& info);

// What a designed control's key refers to: 0 a field, 1 the caption of a field, 2 a free text. Only static-text
// controls carry caption and free-text keys; a key that contradicts the control's kind is an internal error.
enum : int { FORM_OBJECT_FIELD = 0, FORM_OBJECT_FIELD_CAPTION = 1, FORM_OBJECT_FREE_TEXT = 2 };
int GetFormObjectPackedKind(const FormsController::IFormControl* control);
// The field number a field or caption key refers to; asking it of a free text is an internal error.
int GetFormObjectPackedNumber(const FormsController::IFormControl* control);

// A geometric pen with flat ends; dashed: 6 units drawn, 3 left out. The caller owns it.
Wex::HPEN CreateFramePen(Wex::CDC* dc, int width, Wex::COLORREF color, bool dashed);
// An unfilled frame whose pen lies outside the rectangle; the context is left as it was.
void DrawFrameRectangle(Wex::CDC* dc, const Qel::CRect& rect, int width, Wex::COLORREF color, bool dashed);
// The font the settings describe; settings with no size describe Arial 10.
CFontDescription ReadFontDescription(const FormsController::IFontSettings* settings);
// The font a field's value (caption false) or its caption is shown in, in the form layout and in the data form
// alike: the field's own font when it was given one, else the data-form font its definition sets for fields or for
// captions, else Arial 10. A definition whose settings cannot be read gives Arial 10.
CFontDescription ReadFieldFontDescription(FormsController::ITemplateNode* field, bool caption);
// The font at the zoom; the caller owns it.
Wex::HFONT CreateScaledFont(CFontDescription description, int64_t zoomNumerator, int64_t zoomDenominator);
// value × 10 / divisor, rounded to the nearest integer with halves upwards.
int ScaleTenthsRounded(int value, int divisor);
// The size the text needs on the screen in the font; an empty text measures as one space.
Qel::CSize MeasureTextExtent(const Qel::CUnicodeString& text, Wex::HFONT font);
void PaintListBoxBorder(Wex::CWindow& window, Wex::CDC* dc, const Qel::CRect& innerRect);

// An image's resolution in dots per inch, per axis; below 1 counts as 300.
int GetImageResolution(const Qel::CPtr<Image::IImage>& image);
Qel::CSize GetImageResolutions(const Qel::CPtr<Image::IImage>& image);
// Image pixels to device pixels at the zoom, per axis (fax pages have two resolutions).
Qel::rational GetImageScale(int resolution, int64_t zoomNumerator, int64_t zoomDenominator);
// The size in device pixels that a region of the image takes at the zoom.
Qel::CSize FitImageIntoRect(const Qel::CPtr<Image::IImage>& image, const Qel::CRect& region, int64_t zoomNumerator,
                            int64_t zoomDenominator);
// Draws the region of the image at the zoom, at the field text margin of the context.
void DrawImageRegion(Wex::CDC* dc, const Qel::CPtr<Image::IImage>& image, const Qel::CRect& region,
                     int64_t zoomNumerator, int64_t zoomDenominator);
