#pragma once
// A page template of a document definition in the definition box view: its image at its own resolution, titled
// with its place in the section, with a box for each block that follows the engine's block collection.

#include "BoxViews/Common/BasePage.h"
#include "EngineDefinitionEdits.h"
#include "Shared/CollectionNotifyImpl.h"

class CTemplatePage : public CPage, public CCollectionNotifyImpl<FormsController::ITemplateBlock> {
public:
  CTemplatePage(CBoxView* view, Qel::CPtr<FormsController::IPageTemplate> pageTemplate);
  ~CTemplatePage() override;

  Qel::CPtr<Qel::IObject> GetObject() const override { return m_pageTemplate; }
  void Refresh() override;
  Qel::CPtr<Image::IImageDocument> GetImage() const override;
  int GetIndex() const override;

  const Qel::CPtr<FormsController::IPageTemplate>& GetPageTemplate() const { return m_pageTemplate; }
  // The block collection the page's boxes were built from: a page template whose collection was replaced needs a
  // new page.
  const Qel::CPtr<FormsController::ITemplateBlocks>& GetBlocks() const { return m_blocks; }

  void OnItemsAdded(Qel::IObject* source, const CElements& items) override;
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override;
  void OnCollectionReset(Qel::IObject* source) override;

private:
  void BuildBoxes();
  void UpdateToolBars();

  Qel::CPtr<FormsController::IPageTemplate> m_pageTemplate;
  Qel::CPtr<FormsController::ITemplateBlocks> m_blocks;
};
