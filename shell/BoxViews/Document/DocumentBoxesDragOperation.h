#pragma once
// Operations of the document box view that give fields regions and move them: a rectangle drawn on a page is
// offered to the fields whose blocks have no region there, and the one chosen takes it; selected regions move,
// those at page level also onto another page of the same page template.

#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Common/BoxesTool.h"
#include "QelObject.h"
#include "Views/PopupList.h"
#include "WexGdi.h"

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
  Qel::CUnicodeString GetCursorName() override;
  Qel::CUnicodeString GetPrompt() override;
  Qel::CUnicodeString GetAdvancedPrompt() override;

  // The band as a region: below 1 pixel it grows to 200 × 50 image pixels, as far as the page's edge allows.
  // Empty when it stays below 1 by 1.
  static Qel::CRect RegionOfBand(CPage* page, Qel::CRect band);
  // The block boxes that may take a region drawn at imageRect on the page: the top-level boxes whose blocks have no
  // region, inside a box with a region that holds the whole rectangle (not a table) the same among its children,
  // and the top-level boxes without region of other pages of the same page template.
  static std::vector<CPageBlockBox*> CollectCandidates(CDocumentBoxView* view, CPage* page,
                                                       const Qel::CRect& imageRect);
  // Whether a region drawn on the page may find a field: the page or another of its page template has a block
  // without region.
  static bool AcceptsRegions(CDocumentBoxView* view, CPage* page);
  // The band (content coordinates) drawn on the page becomes a region offered to the candidates in the field
  // popup, which runs until a field is chosen or it is dismissed.
  static void CreateRegion(CDocumentBoxView* view, CPage* page, const Qel::CRect& band);
};

// The rubber band of the document view's select tool: a band that selected nothing offers the fields without
// region, as a drawn region does.
class CDocBoxSelectOperation : public CBoxSelectOperation {
public:
  CDocBoxSelectOperation(CDocumentBoxView* view, const Qel::CPoint& start, unsigned flags);
  void OnBeginDrag() override;
  void Commit() override;

private:
  int32_t m_selectedCount = 0;
};

// Moves the selected boxes of document pages; a region at page level may go to another page of the same page
// template, so it is held to the content rather than to its page.
class CDocumentBoxMoveOperation : public CBoxMoveOperation {
public:
  CDocumentBoxMoveOperation(CDocumentBoxView* view, const Qel::CPoint& start);
  Qel::CRect GetMoveLimit(CBox* box) override;
};

// A popup of the fields that may take a drawn region, one entry per field.
class CMatchFieldList : public CPopupList {
public:
  // Fills the entries (candidates sorted by their fields' captions, case matters, the deepest block of each
  // field) and opens the popup under the pointer with the view as owner.
  CMatchFieldList(CDocumentBoxView* view, std::vector<CPageBlockBox*> candidates, const Qel::CRect& imageRect,
                  CPage* page);
  ~CMatchFieldList() override;
  const std::vector<std::unique_ptr<CPopupListItem>>& Items() const { return m_items; }
  const Wex::CImageList& GetImages() const { return m_images; }

  // The candidates in list order: sorted by caption, of one caption the deepest block (of equally deep ones the
  // first).
  static std::vector<CPageBlockBox*> SortedCandidates(std::vector<CPageBlockBox*> candidates);
  // The index of a block type's image in the list's images.
  static int GetBlockTypeImage(int blockType);

private:
  CDocumentBoxView* m_view;
  std::vector<std::unique_ptr<CPopupListItem>> m_items;
  Wex::CImageList m_images;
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
