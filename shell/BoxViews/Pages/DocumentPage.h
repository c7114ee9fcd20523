#pragma once
// A page of a document in a box view: the engine page's image at its own resolutions, titled with the page's
// name.

#include "BoxViews/Pages/BasePage.h"
#include "EngineObjects.h"

class CDocumentPage : public CPage {
public:
  CDocumentPage(CBoxView* view, Qel::CPtr<FormsController::IPage> page);

  Qel::CPtr<Qel::IObject> GetObject() const override { return m_page; }
  void GetTitle(Qel::CUnicodeString& title) const override;
  Qel::CPtr<Image::IImageDocument> GetImage() const override;
  const Qel::CPtr<FormsController::IPage>& GetEnginePage() const { return m_page; }

private:
  Qel::CPtr<FormsController::IPage> m_page;
};
