/*
 * Keeps one box for each block of a page template, all under the page's root box. The constructor
 * takes the engine's block collection, sizes the root box to the image, builds the boxes and
 * subscribes. After that the collection's reports add, update or remove single boxes, while a
 * reset builds the whole set again; each report also updates the view's tool bars. The collection
 * is held until destruction, so the subscription ends on the object it was made on.
 */
#include "BoxViews/Template/TemplatePage.h"

#include "BoxViews/Common/BaseBox.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "ImageServices.h"
#include "QelMessage.h"

#include <QImage>

using namespace FormsController;

CTemplatePage::CTemplatePage(CBoxView* view, Qel::CPtr<IPageTemplate> pageTemplate)
    : CPage(view), m_pageTemplate(std::move(pageTemplate)) {
  if (!m_pageTemplate) Qel::GenerateInternalError();
  // The view owns the page; the count held here keeps the engine's hold during a report from deleting it.
  AddRef();
  m_blocks = m_pageTemplate->GetBlocks();
  if (!m_blocks) Qel::GenerateInternalError();
  Refresh();
  BuildBoxes();
  // Subscribed last, so a report finds the root box sized and the boxes already built.
  m_blocks->Advise(this, 0);
}

CTemplatePage::~CTemplatePage() {
  m_blocks->Unadvise(this);
  // The boxes unsubscribe from their collections while the page still stands.
  GetRootBox()->RemoveAllChildren();
}

void CTemplatePage::Refresh() {
  const QSize size = m_pageTemplate->GetImageSize();
  // An image size of 0 by 0 still gives a region of one pixel by one.
  GetRootBox()->AssignRegion(CBoxRegion(Qel::CRect(0, 0, std::max(size.width(), 1), std::max(size.height(), 1))));
  GetRootBox()->SetEnabled(true);
  CPage::Refresh();
}

int CTemplatePage::GetIndex() const {
  // The index is looked up anew at each call, so it follows pages being moved; a page without a
  // section, or not found in it, gives -1.
  const Qel::CPtr<ISectionTemplate> section = m_pageTemplate->GetSection();
  const Qel::CPtr<IPageTemplates> pages = section ? section->GetPageTemplates() : nullptr;
  for (int i = 0; pages && i < pages->GetCount(); ++i)
    if (pages->GetAt(i) == m_pageTemplate) return i;
  return -1;
}

Qel::CPtr<Image::IImageDocument> CTemplatePage::GetImage() const {
  QImage pixels = m_pageTemplate->GetImageHolder(IHK_Primary);
  // A page whose stored image cannot be read is shown as a white page of its size.
  if (pixels.isNull()) pixels = m_pageTemplate->GetImageHolder(IHK_Fallback);
  if (pixels.isNull()) Qel::GenerateInternalError();
  // Without a stored resolution both axes get 300; if only the horizontal one is known, say 200,
  // the vertical one is taken as 200 too.
  const int dpiX = pixels.dotsPerMeterX() > 0 ? DotsPerInch(pixels.dotsPerMeterX()) : 300;
  const int dpiY = pixels.dotsPerMeterY() > 0 ? DotsPerInch(pixels.dotsPerMeterY()) : dpiX;
  return Image::CreateImageDocument(Image::CreateImage(pixels, dpiX, dpiY));
}

void CTemplatePage::BuildBoxes() {
  for (int i = 0; i < m_blocks->GetCount(); ++i)
    GetRootBox()->AddChild(CTemplateBlockBox::CreateTemplateBlockBox(this, m_blocks->GetAt(i)));
}

void CTemplatePage::UpdateToolBars() {
  if (auto* view = dynamic_cast<CTemplateBoxView*>(GetView())) view->UpdateToolBarBands();
}

void CTemplatePage::OnItemsRemoved(Qel::IObject*, const CElements& items) {
  for (const auto& item : items)
    if (CBox* box = GetRootBox()->FindBox(Qel::CPtr<Qel::IObject>(item.Get()))) {
      // The repaint is asked for while the box still has its place under the root.
      box->Invalidate();
      box->GetParent()->RemoveChild(box);
    }
  UpdateToolBars();
}

void CTemplatePage::OnItemsAdded(Qel::IObject*, const CElements& items) {
  for (const auto& item : items) {
    GetRootBox()->AddChild(CTemplateBlockBox::CreateTemplateBlockBox(this, item));
    // The box just added is the last child.
    GetRootBox()->GetChild(GetRootBox()->GetChildCount() - 1)->Invalidate();
  }
  UpdateToolBars();
}

void CTemplatePage::OnItemsChanged(Qel::IObject*, const CElements& items) {
  for (const auto& item : items)
    if (CBox* box = GetRootBox()->FindBox(Qel::CPtr<Qel::IObject>(item.Get()))) box->Update();
  UpdateToolBars();
}

void CTemplatePage::OnCollectionReset(Qel::IObject*) {
  GetRootBox()->RemoveAllChildren();
  Refresh();
  BuildBoxes();
  UpdateToolBars();
  GetRootBox()->Invalidate();
}
