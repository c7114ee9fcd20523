/*
 * Presents an engine page as a page of the view, building an image document from its pixels on
 * each request.
 */
#include "DocumentPage.h"

#include "ImageServices.h"

#include <QImage>

namespace {

// For example, 11811 dots per metre give 299.9994 per inch, rounded to 300.
int DotsPerInch(int dotsPerMeter) { return qRound(dotsPerMeter * 0.0254); }

}  // namespace

CDocumentPage::CDocumentPage(CBoxView* view, Qel::CPtr<FormsController::IPage> page)
    : CPage(view), m_page(std::move(page)) {
  if (!m_page) Qel::GenerateInternalError();
  Refresh();
}

void CDocumentPage::GetTitle(Qel::CUnicodeString& title) const { title = m_page->GetName(); }

Qel::CPtr<Image::IImageDocument> CDocumentPage::GetImage() const {
  const QImage pixels = m_page->GetImage();
  if (pixels.isNull()) Qel::GenerateInternalError();
  return Image::CreateImageDocument(
      Image::CreateImage(pixels, DotsPerInch(pixels.dotsPerMeterX()), DotsPerInch(pixels.dotsPerMeterY())));
}
