#pragma once
// The entries of the definition editor's pages tab: one cell per page template, one band per section with its page
// grid, the annex-pages band after the last section, and the ordered list of the bands.
//
// All geometry is in content coordinates of the view.

#include "EngineDefinitions.h"
#include "QelGeometry.h"
#include "Shared/CollectionNotifyImpl.h"
#include "Views/ThumbnailObjectWrappers.h"

#include <QImage>
#include <map>
#include <memory>
#include <vector>

class CTemplateThumbnailView;
class CLayoutTemplateWrapper;

// One page template of a section, captioned with the name of the field of its first block.
class CPageLayoutWrapper {
public:
  CPageLayoutWrapper(CLayoutTemplateWrapper* owner, FormsController::IPageTemplate* page);
  ~CPageLayoutWrapper();
  CPageLayoutWrapper(const CPageLayoutWrapper&) = delete;
  CPageLayoutWrapper& operator=(const CPageLayoutWrapper&) = delete;

  void Refresh();
  void Attach(FormsController::ITemplateBlock* block);
  void Detach();
  void UpdateCaption();

  FormsController::IPageTemplate* GetPageTemplate() const { return m_page.Get(); }
  CLayoutTemplateWrapper* GetOwner() const { return m_owner; }
  const Qel::CUnicodeString& GetCaption() const { return m_caption; }
  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }
  bool IsSelected() const { return m_selected; }
  void SetSelected(bool selected);
  Qel::CRect GetCellRect() const;
  Qel::CRect GetCaptionRect() const;
  int GetColumn() const;

  // The size of a page image shown in a square box: a missing image gets the proportions of an A4 page.
  static Qel::CSize FitImageSize(Qel::CSize box, const QImage* image);

private:
  static FormsController::ITemplateBlock* CaptionBlock(FormsController::IPageTemplate* page);

  Qel::CPtr<FormsController::IPageTemplate> m_page;
  CLayoutTemplateWrapper* m_owner;
  bool m_selected = false;
  Qel::CUnicodeString m_caption;
  int m_index = 0;
  Qel::CPtr<FormsController::ITemplateNode> m_node;
  Qel::CPtr<FormsController::ITemplateBlock> m_block;
  Qel::CPtr<FormsController::ITemplateNodes> m_nodeSource;
  Qel::CPtr<FormsController::ITemplateBlocks> m_blockSource;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::ITemplateNode>> m_nodeSink;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::ITemplateBlock>> m_blockSink;
};

// Parses an occurrence count: a number, or a minimum and a maximum joined by a hyphen. An empty maximum means the
// minimum when allowed. False for anything else and for a maximum below the minimum.
bool ParseOccurrenceCount(const Qel::CUnicodeString& text, bool allowEmptyMaximum, int& minimum, int& maximum);
Qel::CUnicodeString FormatOccurrenceCount(int minimum, int maximum);

// One section: a header line with icon, name and occurrence count, and its page templates as a grid of cells.
class CLayoutTemplateWrapper {
public:
  // Hit zones of a band.
  enum {
    ZoneHeader = 0,
    ZoneTitle = 1,
    ZoneIcon = 2,
    ZoneName = 3,
    ZoneCountIcon = 4,
    ZoneCount = 5,
    ZoneGrid = 8,
    ZoneBelowGrid = 10,
    ZoneOutside = 12
  };

  CLayoutTemplateWrapper(CTemplateThumbnailView* view, FormsController::ISectionTemplate* section);
  ~CLayoutTemplateWrapper();
  CLayoutTemplateWrapper(const CLayoutTemplateWrapper&) = delete;
  CLayoutTemplateWrapper& operator=(const CLayoutTemplateWrapper&) = delete;

  void Build();
  void Reset();
  void Relayout();
  bool IsBuilt() const { return m_built; }
  FormsController::ISectionTemplate* GetSection() const { return m_section.Get(); }
  CTemplateThumbnailView* GetView() const { return m_view; }
  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }
  int GetTop() const { return m_top; }
  void SetTop(int top) { m_top = top; }
  int GetHeaderHeight() const { return m_headerHeight; }
  int GetTotalHeight() const { return m_headerHeight + m_bodyHeight; }
  int GetBottom() const { return m_top + GetTotalHeight(); }
  const Qel::CUnicodeString& GetName() const { return m_name; }
  const Qel::CUnicodeString& GetCountText() const { return m_countText; }
  void SetCountText(const Qel::CUnicodeString& text) { m_countText = text; }
  Qel::CUnicodeString FormatCount() const;
  // Image of the section icon in the node strip, chosen by the section's two flags.
  int GetIconIndex() const;
  bool IsSelected() const { return m_selected; }
  void SetSelected(bool selected);

  int GetCellCount() const { return int(m_cells.size()); }
  CPageLayoutWrapper* GetCell(int index) const;
  int FindCell(int64_t pageId) const;
  int FindCell(FormsController::IPageTemplate* page) const;

  int GetColumns() const;
  Qel::CRect GetCellRect(int index) const;
  int HitTest(Qel::CPoint point) const;
  int PageIndexAt(Qel::CPoint point) const;
  int PageAt(Qel::CPoint point) const;
  int NextPage(int index) const;
  int PrevPage(int index) const;
  int PageAbove(int index, int column) const;
  int PageBelow(int index, int column) const;
  Qel::CRect GetPartRect(int part) const;

  // Where dragged objects would land in this band's grid; only page templates of the same definition can.
  CThumbnailDropPosition GetDropPosition(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged, Qel::CPoint point) const;
  // Puts the dragged page templates right after the page at the index (-1: before the first).
  void DropPages(const Qel::CArray<Qel::CPtr<Qel::IObject>>& dragged, int after);

  // Renaming to the name of another node of the definition is refused with a user error.
  void Rename(const Qel::CUnicodeString& name);
  // Sets the section's occurrence count from what the user typed, as one undo step; false when the text is no count.
  bool ApplyCount(const Qel::CUnicodeString& text);

private:
  Qel::CPtr<FormsController::ISectionTemplate> m_section;
  int m_index = 0;
  std::vector<std::unique_ptr<CPageLayoutWrapper>> m_cells;
  bool m_built = false;
  bool m_selected = false;
  CTemplateThumbnailView* m_view;
  int m_top = 0;
  int m_headerHeight = 0;
  int m_bodyHeight = 0;
  int m_width = 0;
  Qel::CUnicodeString m_name;
  Qel::CUnicodeString m_countText;
  bool m_flagBUnset = false;
  bool m_flagA = false;
};

// The band after the last section: whether documents of the definition may have annex pages, and how many.
class CAnnexPagesWrapper {
public:
  CAnnexPagesWrapper(CTemplateThumbnailView* view, FormsController::IDocumentTemplate* definition);

  void Refresh();
  void Relayout();
  bool IsBuilt() const { return m_built; }
  bool IsAnnexEnabled() const { return m_enabled; }
  int GetMinimum() const { return m_minimum; }
  int GetMaximum() const { return m_maximum; }
  int GetTop() const { return m_top; }
  void SetTop(int top) { m_top = top; }
  int GetTotalHeight() const { return m_headerHeight + m_bodyHeight; }
  int GetBottom() const { return m_top + GetTotalHeight(); }
  const Qel::CUnicodeString& GetName() const { return m_name; }
  const Qel::CUnicodeString& GetCountText() const { return m_countText; }
  Qel::CUnicodeString FormatCount() const { return FormatOccurrenceCount(m_minimum, m_maximum); }
  int GetIconIndex() const { return m_built && m_enabled ? 2 : 15; }

  // Adds one annex item with the last counts, or removes every annex item; one undo step.
  void SetAnnexEnabled(bool enabled);
  // A number or a pair with both bounds; one undo step; false leaves everything unchanged.
  bool ApplyCount(const Qel::CUnicodeString& text);

private:
  Qel::CPtr<FormsController::IFormModelItems> Items() const;

  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  CTemplateThumbnailView* m_view;
  bool m_built = false;
  int m_top = 0;
  int m_headerHeight = 0;
  int m_bodyHeight = 0;
  bool m_enabled = false;
  int m_minimum = 1;
  int m_maximum = 1;
  Qel::CUnicodeString m_name;
  Qel::CUnicodeString m_countText;
};

// The section bands in the order of the definition's form model, then the annex-pages band.
class CLayoutTemplateWrapperList {
public:
  explicit CLayoutTemplateWrapperList(CTemplateThumbnailView* view) : m_view(view) {}
  ~CLayoutTemplateWrapperList();

  void Build(FormsController::IDocumentTemplate* definition);
  void Synchronize();
  void SynchronizeAndReset(const Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>>& sections);
  int RemoveSections(const Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>>& sections);
  void SetPositions(int from);
  void RelayoutAll();
  void Clear();

  int GetCount() const { return int(m_wrappers.size()); }
  CLayoutTemplateWrapper* GetAt(int index) const;
  CLayoutTemplateWrapper* Find(FormsController::ISectionTemplate* section) const;
  int IndexOf(const CLayoutTemplateWrapper* wrapper) const;
  CAnnexPagesWrapper* GetAnnex() const { return m_annex.get(); }
  int GetMinimumWidth() const;
  int IndexAtY(int y) const;
  int SectionAtPoint(Qel::CPoint point) const;
  int NextSection(int index) const;
  int PrevSection(int index) const;

  // The sections in form-model order.
  static Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>> CollectSections(
      FormsController::IDocumentTemplate* definition);

private:
  void Resync(const Qel::CArray<Qel::CPtr<FormsController::ISectionTemplate>>* reset, bool create);

  CTemplateThumbnailView* m_view;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  std::vector<std::unique_ptr<CLayoutTemplateWrapper>> m_wrappers;
  std::map<int64_t, int> m_index;
  std::unique_ptr<CAnnexPagesWrapper> m_annex;
};

// Thumbnail bitmaps of page templates, made on request and dropped when the page template changes.
class CTemplateThumbnailImagesStorage : public CCollectionNotifyImpl<FormsController::IPageTemplate> {
public:
  // Which picture of the page template a thumbnail was made from.
  enum TSource { FromPreview, FromPrimary, FromFallback };

  explicit CTemplateThumbnailImagesStorage(int size = 128) : m_size(size) {}

  void SetSize(int size) { m_size = size; }
  const QImage* GetImage(FormsController::IPageTemplate* page);
  void LoadImage(FormsController::IPageTemplate* page);
  bool IsImageValid(FormsController::IPageTemplate* page) const;
  void InvalidateAll();
  void Clear();
  int GetCount() const { return int(m_nodes.size()); }

  // The scale that makes the longer side n, as numerator and denominator; 1/1 when the image is n × n already.
  static std::pair<int64_t, int64_t> FitScale(QSize image, int n);
  // Which picture a box of side n is made from.
  static TSource ChooseSource(FormsController::IPageTemplate* page, int n);

  void OnCollectionReset(Qel::IObject*) override { Clear(); }
  void OnItemsAdded(Qel::IObject*, const CElements&) override {}
  void OnItemsChanged(Qel::IObject*, const CElements& items) override { Drop(items); }
  void OnItemsRemoved(Qel::IObject*, const CElements& items) override { Drop(items); }

private:
  struct CImageNode {
    QImage bitmap;
    bool invalid = false;
    uint64_t used = 0;
  };
  QImage Render(FormsController::IPageTemplate* page) const;
  void Drop(const CElements& items);

  int m_size;
  uint64_t m_clock = 0;
  std::map<FormsController::IPageTemplate*, CImageNode> m_nodes;
};
