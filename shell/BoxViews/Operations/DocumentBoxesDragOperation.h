#pragma once
// Operations of the document box view that give fields regions: a rectangle drawn on a page is offered to the
// fields whose blocks have no region there, and the one chosen takes it.

#include "BoxViews/Tools/BoxesTool.h"
#include "QelObject.h"
#include "Views/PopupList.h"

#include <memory>
#include <vector>

class CDocumentBoxView;
class CPageBlockBox;
class CPage;

// Draws a rectangle on a document page; on release the fields without region are offered in a popup.
class CBoxCreateDragOperation : public CBoxDragOperation {
public:
  CBoxCreateDragOperation(CDocumentBoxView* view, const Qel::CPoint& start);
  bool CanBegin() override;
  void OnBeginDrag() override;
  void GetActiveRect(Qel::CRect& rect) override;
  void Commit() override;
  Qel::CUnicodeString GetPrompt() override;

  // The band as a region: below 1 pixel it grows to 200 × 50 image pixels, as far as the page's edge allows.
  // Empty when it stays below 1 by 1.
  static Qel::CRect RegionOfBand(CPage* page, Qel::CRect band);
  // The block boxes that may take a region drawn at imageRect on the page: the top-level boxes whose blocks have no
  // region, inside a box with a region that holds the whole rectangle (not a table) the same among its children,
  // and the top-level boxes without region of other pages of the same page template.
  static std::vector<CPageBlockBox*> CollectCandidates(CDocumentBoxView* view, CPage* page,
                                                       const Qel::CRect& imageRect);
};

// A popup of the fields that may take a drawn region.
class CMatchFieldList : public CPopupList {
public:
  // The candidates sorted by their fields' captions (case matters), one per field: the deepest block of a field.
  CMatchFieldList(CDocumentBoxView* view, std::vector<CPageBlockBox*> candidates, const Qel::CRect& imageRect,
                  CPage* page);
  ~CMatchFieldList() override;
  // Opens the popup under the pointer and runs it until an entry is chosen or it is dismissed.
  void Run();
  const std::vector<std::unique_ptr<CPopupListItem>>& Items() const { return m_items; }

  // The field captions of candidates in list order.
  static std::vector<CPageBlockBox*> SortedCandidates(std::vector<CPageBlockBox*> candidates);

private:
  CDocumentBoxView* m_view;
  std::vector<std::unique_ptr<CPopupListItem>> m_items;
};

// Gives the drawn region to the chosen block, as one undo step, and reads the field there.
class CMatchFieldListItem : public CPopupListItem {
public:
  CMatchFieldListItem(CDocumentBoxView* view, CPageBlockBox* box, const Qel::CRect& imageRect, CPage* page);
  void Execute() override;

private:
  CDocumentBoxView* m_view;
  Qel::CPtr<Qel::IObject> m_block;
  Qel::CRect m_rect;
  CPage* m_page;
};
