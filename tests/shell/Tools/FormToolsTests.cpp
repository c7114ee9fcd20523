/*
 * Checks the helpers that turn form settings and controls into what is drawn on screen: fonts at a
 * zoom, the kind and number packed into a control's key, sizes of image regions, frames and text.
 * A zoom is passed as a multiplier and a divisor, so 2, 1 doubles and 5, 6 shrinks. Drawing goes
 * to a white bitmap in memory whose pixels are then read back, with black pages as the source so
 * that painted and unpainted places differ. The expected sizes rest on 72 units to the inch at
 * zoom 1, 1.
 */
#include "Tools/FormTools.h"
#include "TestSupport.h"

#include "EngineObjects.h"
#include "ImageServices.h"
#include "QelObject.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// Registers the classes only if they are absent, since another test in the same process may have
// done so already.
void EnsureImageClasses() {
  if (!Qel::IsRegisteredClassName("Image.Region")) Image::RegisterImageClasses();
}

Qel::CPtr<Image::IImage> BlackPage(int width, int height, int xDpi, int yDpi) {
  QImage pixels(width, height, QImage::Format_RGB32);
  pixels.fill(Qt::black);
  return Image::CreateImage(pixels, xDpi, yDpi);
}

// A white 200 x 200 bitmap selected into a memory context, so that drawing can be checked pixel by
// pixel.
struct CCanvas {
  CCanvas() {
    bitmap = Wex::CreateDIBSection(200, 200, 32);
    bitmap->Image().fill(Qt::white);
    dc = Wex::CDC::CreateCompatibleDC();
    dc->SelectObject(bitmap);
  }
  // The context goes first: a bitmap must not be deleted while it is still selected into a device
  // context.
  ~CCanvas() {
    dc.reset();
    Wex::DeleteObject(bitmap);
  }
  // Sets the alpha byte to 255, which is what qRgb produces, so that a comparison depends on the
  // colour alone and not on the alpha that drawing left behind.
  QRgb Pixel(int x, int y) const { return bitmap->Image().pixel(x, y) | 0xFF000000; }
  Wex::HBITMAP bitmap;
  std::unique_ptr<Wex::CDC> dc;
};

}  // namespace

TEST(FormTools, ScaledFonts) {
  // Style 5 is bold (1) plus underline (4), and 2 further down is italic. The height is 12 * 2 / 1
  // = 24, negative because LOGFONT takes a negative height as the character height without
  // internal leading.
  const std::unique_ptr<Wex::CFont> font(CreateScaledFont({"Liberation Sans", 12, 5}, 2, 1));
  const Wex::LOGFONT& lf = font->GetLogFont();
  EXPECT_EQ(lf.lfHeight, -24);
  EXPECT_EQ(lf.lfWeight, Wex::FW_BOLD);
  EXPECT_TRUE(lf.lfUnderline);
  EXPECT_FALSE(lf.lfItalic);
  EXPECT_FALSE(lf.lfStrikeOut);
  EXPECT_EQ(lf.lfFaceName, Qel::CUnicodeString("Liberation Sans"));
  const std::unique_ptr<Wex::CFont> small(CreateScaledFont({"Liberation Sans", 10, 2}, 5, 6));
  EXPECT_EQ(small->GetLogFont().lfHeight, -8);  // 50/6 = 8.33
  EXPECT_EQ(small->GetLogFont().lfWeight, Wex::FW_NORMAL);
  EXPECT_TRUE(small->GetLogFont().lfItalic);
  EXPECT_EQ(CFontDescription().faceName, Qel::CUnicodeString("Arial"));
  EXPECT_EQ(CFontDescription().size, 10);
}

TEST(FormTools, FontDescriptionsFromEngineSettings) {
  FormsController::RegisterEngineClasses();
  auto settings = Qel::CreateObject<FormsController::IFontSettings>("Quorvant9Controller.FontSettings");
  settings->SetFaceName("Liberation Serif");
  settings->SetStyle(FormsController::FS_Italic);
  // No size: Arial 10 regular whatever else was set.
  CFontDescription unset = ReadFontDescription(settings.Get());
  EXPECT_EQ(unset.faceName, Qel::CUnicodeString("Arial"));
  EXPECT_EQ(unset.size, 10);
  // The italic style set above is dropped too: without a size the whole description falls back to
  // the default, not just the missing part.
  EXPECT_EQ(unset.style, 0);
  settings->SetSize(12);
  settings->SetStyle(FormsController::FS_Bold | FormsController::FS_Underline);
  CFontDescription set = ReadFontDescription(settings.Get());
  EXPECT_EQ(set.faceName, Qel::CUnicodeString("Liberation Serif"));
  EXPECT_EQ(set.size, 12);
  EXPECT_EQ(set.style, 5);
  const std::unique_ptr<Wex::CFont> font(CreateScaledFont(set, 2, 1));
  EXPECT_EQ(font->GetLogFont().lfHeight, -24);
  EXPECT_EQ(font->GetLogFont().lfWeight, Wex::FW_BOLD);
  EXPECT_THROW(ReadFontDescription(nullptr), Qel::CInternalError);
}

TEST(FormTools, PackedKeysOfDesignedControls) {
  FormsController::RegisterEngineClasses();
  using namespace FormsController;
  auto controls = Qel::CreateObject<IFormControl>("Quorvant9Controller.FormControl")->GetChildControls();
  // The two top bits of a key tell the kind and the low 30 bits hold the number. 0x80000005 has
  // only the top bit set and is the caption of field 5; 0xC0000005 has both set and is free text,
  // which has no number to ask for. 0x3FFFFFFF is the largest number that leaves both bits clear.
  const struct {
    int kind;
    uint32_t key;
    int packedKind, number;  // number -1: asking for it is an internal error
  } cases[] = {
      {FCK_Text, 5, FORM_OBJECT_FIELD, 5},
      {FCK_SubForm, 0x3FFFFFFF, FORM_OBJECT_FIELD, 0x3FFFFFFF},
      {FCK_StaticText, 0x80000005, FORM_OBJECT_FIELD_CAPTION, 5},
      {FCK_StaticText, 0xC0000005, FORM_OBJECT_FREE_TEXT, -1},
      {FCK_StaticText, 0xC0000000, FORM_OBJECT_FREE_TEXT, -1},
  };
  for (const auto& c : cases) {
    // Keys with the top bit set become negative as int32_t, but their bits are kept, and the
    // packed kind is read from the bits.
    auto control = controls->AddControl(c.kind, {}, int32_t(c.key));
    EXPECT_EQ(GetFormObjectPackedKind(control.Get()), c.packedKind) << std::hex << c.key;
    if (c.number < 0)
      EXPECT_THROW(GetFormObjectPackedNumber(control.Get()), Qel::CInternalError) << std::hex << c.key;
    else
      EXPECT_EQ(GetFormObjectPackedNumber(control.Get()), c.number) << std::hex << c.key;
  }
  // A static text with a plain field key contradicts its kind.
  auto text = controls->AddControl(FCK_StaticText, {}, 6);
  EXPECT_THROW(GetFormObjectPackedKind(text.Get()), Qel::CInternalError);
  EXPECT_THROW(GetFormObjectPackedKind(nullptr), Qel::CInternalError);
}

TEST(FormTools, MetricsAndRounding) {
  EXPECT_EQ(GetFieldTextMargin(), Qel::CSize(2, 1));
  EXPECT_EQ(GetGripSize(), Qel::CSize(6, 6));
  EXPECT_EQ(GetEdgeSize(), Qel::CSize(2, 2));
  // The value is multiplied by ten, divided and rounded to the nearest whole number, with halves
  // going up: 70 / 4 = 17.5 gives 18, and -17.5 gives -17, not -18.
  const struct { int value, divisor, expected; } cases[] = {{7, 4, 18}, {-7, 4, -17}, {8, 4, 20}, {1, 3, 3}, {0, 9, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ScaleTenthsRounded(c.value, c.divisor), c.expected) << c.value << "/" << c.divisor;
}

TEST(FormTools, ImageRegionsAtAZoom) {
  // A resolution of 0 counts as unknown and 300 is used instead. The 300 x 150 region is then 1 x
  // 0.5 inch, which is 72 x 36, and at 8/6 it is 96 x 48.
  const auto unknown = BlackPage(600, 400, 0, 0);
  EXPECT_EQ(GetImageResolution(unknown), 300);
  EXPECT_EQ(FitImageIntoRect(unknown, Qel::CRect(0, 0, 300, 150), 1, 1), Qel::CSize(72, 36));
  EXPECT_EQ(FitImageIntoRect(unknown, Qel::CRect(0, 0, 300, 150), 8, 6), Qel::CSize(96, 48));
  // A fax page keeps both resolutions: an inch each way is 72 points each way.
  const auto fax = BlackPage(408, 392, 204, 196);
  EXPECT_EQ(GetImageResolutions(fax), Qel::CSize(204, 196));
  EXPECT_EQ(FitImageIntoRect(fax, Qel::CRect(0, 0, 204, 196), 1, 1), Qel::CSize(72, 72));
  EXPECT_EQ(GetImageBounds(*fax->GetInfo()), Qel::CRect(0, 0, 408, 392));
}

TEST(FormTools, DrawsTheRegionAtTheTextMargin) {
  EnsureImageClasses();
  CCanvas canvas;
  const auto fax = BlackPage(408, 392, 204, 196);
  DrawImageRegion(canvas.dc.get(), fax, Qel::CRect(0, 0, 204, 196), 1, 1);
  EXPECT_EQ(canvas.Pixel(0, 0), qRgb(255, 255, 255));
  EXPECT_EQ(canvas.Pixel(2, 1), qRgb(0, 0, 0));
  // The region is one inch each way, so it covers 72 x 72 pixels from the margin (2, 1). The last
  // black pixel is at offset 71, and offset 72 is white again.
  EXPECT_EQ(canvas.Pixel(2 + 71, 1 + 71), qRgb(0, 0, 0));
  EXPECT_EQ(canvas.Pixel(2 + 72, 1 + 72), qRgb(255, 255, 255));
  // A region outside the image draws nothing.
  CCanvas empty;
  DrawImageRegion(empty.dc.get(), fax, Qel::CRect(500, 500, 600, 600), 1, 1);
  EXPECT_EQ(empty.Pixel(2, 1), qRgb(255, 255, 255));
}

TEST(FormTools, FrameRectangleLiesOutsideAndRestoresTheContext) {
  CCanvas canvas;
  // The pen and brush are noted before drawing. Finding the same handles afterwards shows that the
  // frame's own objects were selected out again.
  Wex::HGDIOBJ pen = canvas.dc->GetCurrentObject(Wex::OBJ_PEN);
  Wex::HGDIOBJ brush = canvas.dc->GetCurrentObject(Wex::OBJ_BRUSH);
  DrawFrameRectangle(canvas.dc.get(), Qel::CRect(20, 20, 60, 60), 2, Wex::RGB(255, 0, 0), false);
  EXPECT_EQ(canvas.dc->GetCurrentObject(Wex::OBJ_PEN), pen);
  EXPECT_EQ(canvas.dc->GetCurrentObject(Wex::OBJ_BRUSH), brush);
  EXPECT_EQ(canvas.Pixel(40, 40), qRgb(255, 255, 255)) << "not filled";
  // The rectangle starts at y = 20, so row 19 belongs to the frame outside it and row 22 to the
  // untouched inside.
  EXPECT_EQ(canvas.Pixel(40, 19), qRgb(255, 0, 0));
  EXPECT_EQ(canvas.Pixel(40, 22), qRgb(255, 255, 255));
}

TEST(FormTools, TextExtentInTheInstalledFont) {
  const std::unique_ptr<Wex::CFont> font(CreateScaledFont({"Liberation Sans", 10, 0}, 4, 3));
  const QFontMetrics metrics(font->GetQFont());
  // An empty text is measured as a single space, so it still has a width and the full line height.
  const Qel::CSize space = MeasureTextExtent({}, font.get());
  EXPECT_EQ(space.cy, metrics.height());
  EXPECT_EQ(space, MeasureTextExtent(" ", font.get()));
  const Qel::CSize word = MeasureTextExtent("Invoice", font.get());
  EXPECT_EQ(word.cy, space.cy);
  // Only a lower bound is checked, because exact glyph widths depend on the installed font.
  EXPECT_GT(word.cx, space.cx * 3);
}

}  // namespace QV_FILE_NS
