/*
 * Offers popup lists at the mouse pointer: the fields that may take a drawn region, and the new or
 * existing fields a table column may become. Show loads the icons, lets the subclass append its
 * entries through Fill and then opens the window, so the candidates must be set before Show. The
 * list owns its entries and hands the window plain pointers to them. Execute of an entry does the
 * work: the region entry creates a block within an undo step, while the column entries pass their
 * point to the table target.
 */
#include "BoxViews/Template/TemplateBoxViewPopups.h"

#include "Unsup/RectList.h"
#include "BoxViews/Template/TemplateInstanceOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "QelMessage.h"
#include "Tools/GDIStorage.h"
#include "Tools/SelectionUndo.h"

#include <QCursor>
#include <algorithm>

using namespace FormsController;

namespace {

// The popups of the definition view: a border, entries chosen on button release or double click, a shadow.
constexpr Wex::UINT kPopupStyle = 0x6A;
// Size of the rectangle the popup opens in, with its top left corner at the pointer: a pointer at
// (100, 50) gives (100, 50, 400, 450).
constexpr int kPopupWidth = 300;
constexpr int kPopupHeight = 400;

// Strictly less, so equal names compare false both ways, as std::sort requires of its predicate.
bool NameBefore(ITemplateNode* a, ITemplateNode* b) { return a->GetName().Compare(b->GetName()) < 0; }

}  // namespace

// The preferred type forms one block at the front; all other types are mixed and go by name alone.
// With barcode preferred, barcode "Z" comes before text "A", and text "A" before picture "B". Two
// fields of the preferred type also go by name.
bool ComesBeforeForBlockType(ITemplateNode* a, ITemplateNode* b, int blockType) {
  const int typeA = GetNodeBlockType(a), typeB = GetNodeBlockType(b);
  if (typeA != typeB) {
    if (typeA == blockType) return true;
    if (typeB == blockType) return false;
  }
  return NameBefore(a, b);
}

// Climbs the parent chain until there is no parent: a node without one has depth 0, its child 1.
// The region list uses this to choose between fields of one name.
int NodeDepth(ITemplateNode* node) {
  int depth = 0;
  for (Qel::CPtr<ITemplateNode> at = node->GetParent(); at; at = at->GetParent()) ++depth;
  return depth;
}

// The kind itself serves as the index, so a kind beyond the loaded icon count gives -1 instead of
// pointing past the strip.
int FieldIconIndex(ITemplateNode* field) {
  // The strip of definition node icons holds one icon per node kind, in the order of the kinds.
  const int kind = field->GetNodeType();
  return kind >= 0 && kind < GetGdiStorage().GetImageCount() ? kind : -1;
}

// Walks the field tree from the given collection downwards and appends to out, which is not
// emptied first. A null collection adds nothing, so a field without child nodes ends the
// recursion.
void CollectFieldsWithoutRegion(IPageTemplate* page, const Qel::CArray<Qel::CRect>& region, ITemplateNodes* fields,
                                Qel::CArray<Qel::CPtr<ITemplateNode>>& out) {
  for (int i = 0; fields && i < fields->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> field = fields->GetAt(i);
    // A field that still needs a region is a candidate itself, and its children are not looked at:
    // they could only lie in a block that it does not have yet.
    if (!TemplateNodeNeedsNoRegion(field.Get())) {
      out.Add(field);
      continue;
    }
    // Column fields are not offered for a drawn region; they get their place through the column
    // lists.
    if (field->GetNodeType() == TNT_Table) continue;
    for (const auto& block : field->GetBlocks()) {
      // The descent needs a block on this very page that holds the whole region. For a group block
      // at (0, 0, 100, 100) and a region (10, 10, 50, 50) the group's children are examined; with
      // a region reaching to 120 they are left out.
      if (block->GetPageTemplate().Get() != page || !RegionContains(block->GetRegion(), region)) continue;
      CollectFieldsWithoutRegion(page, region, field->GetChildNodes().Get(), out);
      // One fitting block is enough: going on to a second one would add the same children again.
      break;
    }
  }
}

// ---- the lists' common part

CTemplateBoxViewPopupList::CTemplateBoxViewPopupList() : CPopupList(kPopupStyle) {}

// The window goes first, while the entries and the image list it was given by pointer still exist;
// the members are destroyed after this body.
CTemplateBoxViewPopupList::~CTemplateBoxViewPopupList() {
  if (IsWindow()) DestroyWindow();
}

// Takes ownership of the entry. The initial selection is the index of the last entry added with
// select set, and stays -1 when there was none.
void CTemplateBoxViewPopupList::AddItem(std::unique_ptr<CPopupListItem> item, bool select) {
  m_items.push_back(std::move(item));
  if (select) m_initialSelection = int(m_items.size()) - 1;
}

// Fill appends to m_items and nothing here empties them, so a list object serves for one showing.
// The icons and entries must be complete before the window is created from them.
bool CTemplateBoxViewPopupList::Show(CTemplateBoxView* view) {
  LoadFieldIcons();
  Fill(view);
  return ShowAtPointer(view->GetSafeHwnd());
}

void CTemplateBoxViewPopupList::LoadFieldIcons() {
  // The strip is filled once; without this return a second call would create it again.
  if (m_icons.IsCreated()) return;
  m_icons.Create(16, 16, Wex::ILC_COLOR32 | Wex::ILC_MASK, 0, 1);
  const CGdiStorage& storage = GetGdiStorage();
  for (int i = 0; i < storage.GetImageCount(); ++i)
    if (Wex::HICON icon = storage.GetImageHandle(i)) m_icons.AddImage(icon->toImage());
}

bool CTemplateBoxViewPopupList::ShowAtPointer(Wex::HWND owner) {
  // The array holds plain pointers; m_items keeps the ownership and has to outlive the window.
  Qel::CArray<CPopupListItem*> items;
  for (const auto& item : m_items) items.Add(item.get());
  const QPoint at = QCursor::pos();
  return Create(owner, Qel::CRect(at.x(), at.y(), at.x() + kPopupWidth, at.y() + kPopupHeight), true, 1, items,
                m_initialSelection, &m_icons);
}

// ---- the region list

bool CSetTemplateNodeRegionList::ShowForFields(CTemplateBoxView* view,
                                               const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields, int blockType,
                                               const Qel::CArray<Qel::CRect>& region) {
  SetCandidates(fields, blockType, region);
  return Show(view);
}

// Stores what Fill reads later: the fields to list, the type to sort first and the region that
// each entry will hand to its field.
void CSetTemplateNodeRegionList::SetCandidates(const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields, int blockType,
                                               const Qel::CArray<Qel::CRect>& region) {
  m_candidates = fields;
  m_blockType = blockType;
  m_region = region;
}

void CSetTemplateNodeRegionList::Fill(CTemplateBoxView* view) {
  // Sorting and dropping work on a copy, so m_candidates keeps its order and its duplicates.
  Qel::CArray<Qel::CPtr<ITemplateNode>> sorted = m_candidates;
  std::sort(sorted.begin(), sorted.end(),
            [&](const auto& a, const auto& b) { return ComesBeforeForBlockType(a.Get(), b.Get(), m_blockType); });
  // Of fields of one name the deepest stays; of equally deep ones the first.
  for (int i = int(sorted.size()) - 1; i >= 1; --i) {
    // The sort puts equal names side by side within the preferred type and within the rest, so
    // comparing neighbours is enough there. Running from the end keeps the indexes still to be
    // visited valid after an erase. With A, B at depth 1 and B at depth 3, the step at index 2
    // erases index 1 and leaves A and the deeper B.
    if (sorted[size_t(i)]->GetName() != sorted[size_t(i - 1)]->GetName()) continue;
    if (NodeDepth(sorted[size_t(i)].Get()) > NodeDepth(sorted[size_t(i - 1)].Get()))
      sorted.erase(sorted.begin() + (i - 1));
    else
      sorted.erase(sorted.begin() + i);
  }
  for (const auto& field : sorted) {
    const int icon = FieldIconIndex(field.Get());
    AddItem(std::make_unique<CSetTemplateNodeRegionListItem>(view, field, m_region, icon, icon), false);
  }
}

// The base class is initialised before m_field, so the name is read while field still holds its
// pointer; the move comes afterwards.
CSetTemplateNodeRegionListItem::CSetTemplateNodeRegionListItem(CTemplateBoxView* view, Qel::CPtr<ITemplateNode> field,
                                                               const Qel::CArray<Qel::CRect>& region, int image,
                                                               int selectedImage)
    : CPopupListItem(field->GetName(), image, selectedImage),
      m_view(view),
      m_field(std::move(field)),
      m_region(region) {}

void CSetTemplateNodeRegionListItem::Execute() {
  // A field without a parent has no place for a block, not even at the top level, which belongs to
  // fields directly below the section.
  const Qel::CPtr<ITemplateNode> parent = m_field->GetParent();
  if (!parent) Qel::GenerateInternalError();
  auto* page = dynamic_cast<CTemplatePage*>(m_view->GetCurrentPage());
  if (!page || !page->GetPageTemplate()) Qel::GenerateInternalError();
  const Qel::CPtr<IPageTemplate> pageTemplate = page->GetPageTemplate();
  Qel::CPtr<ITemplateBlocks> container;
  // Fields directly below the section lie among the page's top-level blocks; the others must go
  // into a block of their parent.
  if (parent->GetNodeType() == TNT_Section) {
    container = pageTemplate->GetBlocks();
  } else {
    // The region was drawn on the current page: only a block of the parent there can hold it.
    for (const auto& block : parent->GetBlocks()) {
      if (!block) Qel::GenerateInternalError();
      if (block->GetPageTemplate() == pageTemplate && RegionContains(block->GetRegion(), m_region)) {
        container = block->GetChildBlocks();
        break;
      }
    }
  }
  // Reached without a container when no block of the parent on this page holds the region. The
  // check comes before the undo step is opened, so nothing has been changed yet.
  if (!container) Qel::GenerateInternalError();
  // The step starts with the field as the selection and is committed with the new block, so both
  // belong to one undoable action.
  CSelectionUndoStep step(m_view->GetUndoStack().Get(), m_view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(m_field.Get())});
  const Qel::CPtr<ITemplateBlock> block = container->CreateForField(m_field.Get(), m_region);
  if (!block) Qel::GenerateInternalError();
  step.Commit(Qel::CPtr<Qel::IObject>(block.Get()).Get(), true);
}

// ---- the column lists

CSetTableColumnList::CSetTableColumnList(ITemplateTableColumnTarget* table, const Qel::CPoint& point,
                                         const Qel::CArray<Qel::CPtr<ITemplateNode>>* candidates)
    : m_table(table), m_point(point), m_candidates(candidates) {}

// Fixes the order of the entries, new kinds first and existing fields after them, and leaves both
// the kinds offered and the sorting to the subclass.
void CSetTableColumnList::Fill(CTemplateBoxView* view) {
  // A read-only section offers only the column fields there are.
  if (!IsSectionReadOnly(view->GetSection().Get())) AddNewColumnItems();
  Qel::CArray<Qel::CPtr<ITemplateNode>> sorted;
  // The caller's array may be missing, which gives no existing fields. Otherwise a copy is sorted
  // and the caller's order stays as it was.
  if (m_candidates) sorted = *m_candidates;
  SortCandidates(sorted);
  for (const auto& field : sorted) {
    const int icon = FieldIconIndex(field.Get());
    AddItem(std::make_unique<CFitExistingColumnListItem>(m_table, field, m_point, icon, icon), false);
  }
}

CSetTableColumnCommonList::CSetTableColumnCommonList(ITemplateTableColumnTarget* table, const Qel::CPoint& point,
                                                     const Qel::CArray<Qel::CPtr<ITemplateNode>>* candidates,
                                                     bool withEmptyItem)
    : CSetTableColumnList(table, point, candidates), m_withEmptyItem(withEmptyItem) {}

// The block type goes to the table when the entry is chosen, while the node type only picks the
// icon; the two are separate numberings and must be kept paired in each row.
void CSetTableColumnCommonList::AddNewColumnItems() {
  static const struct {
    int blockType;
    int nodeType;
    const char* text;
  } rows[] = {{TBT_Text, TNT_Text, "MSG_SH_NEW_TEXT_COLUMN_LIST_ITEM"},
              {TBT_Checkmark, TNT_Checkmark, "MSG_SH_NEW_CHECKMARK_COLUMN_LIST_ITEM"},
              {TBT_Barcode, TNT_Barcode, "MSG_SH_NEW_BARCODE_COLUMN_LIST_ITEM"},
              {TBT_Picture, TNT_Picture, "MSG_SH_NEW_PICTURE_COLUMN_LIST_ITEM"}};
  // Added ahead of the loop so that it stands first in the list.
  if (m_withEmptyItem) AddItem(std::make_unique<CEmptyListItem>(), false);
  for (const auto& row : rows) {
    const int icon = row.nodeType < GetGdiStorage().GetImageCount() ? row.nodeType : -1;
    AddItem(
        std::make_unique<CAddNewColumnListItem>(m_table, m_point, row.blockType, Qel::CMessage(row.text), icon, icon),
        false);
  }
}

// No kind is preferred here, as the user has not settled on one yet: names alone decide.
void CSetTableColumnCommonList::SortCandidates(Qel::CArray<Qel::CPtr<ITemplateNode>>& fields) {
  std::sort(fields.begin(), fields.end(), [](const auto& a, const auto& b) { return NameBefore(a.Get(), b.Get()); });
}

// The block type is used twice: it is the type of the single new-column entry and the type whose
// fields are sorted to the front.
CSetTableColumnTypedList::CSetTableColumnTypedList(ITemplateTableColumnTarget* table, const Qel::CPoint& point,
                                                   int blockType,
                                                   const Qel::CArray<Qel::CPtr<ITemplateNode>>* candidates)
    : CSetTableColumnList(table, point, candidates), m_blockType(blockType) {}

// The type is already fixed, so one entry without an icon stands for a new column.
void CSetTableColumnTypedList::AddNewColumnItems() {
  AddItem(std::make_unique<CAddNewColumnListItem>(m_table, m_point, m_blockType,
                                                  Qel::CMessage("MSG_SH_NEW_FIELD_LIST_ITEM"), -1, -1),
          false);
}

void CSetTableColumnTypedList::SortCandidates(Qel::CArray<Qel::CPtr<ITemplateNode>>& fields) {
  std::sort(fields.begin(), fields.end(),
            [&](const auto& a, const auto& b) { return ComesBeforeForBlockType(a.Get(), b.Get(), m_blockType); });
}

CAddNewColumnListItem::CAddNewColumnListItem(ITemplateTableColumnTarget* table, const Qel::CPoint& point, int blockType,
                                             const Qel::CUnicodeString& text, int image, int selectedImage)
    : CPopupListItem(text, image, selectedImage), m_table(table), m_point(point), m_blockType(blockType) {}

// The entry changes nothing itself: the table target finds the place from the point and makes the
// column.
void CAddNewColumnListItem::Execute() {
  if (!m_table) Qel::GenerateInternalError();
  m_table->AddNewColumn(m_point.x, m_point.y, m_blockType);
}

CFitExistingColumnListItem::CFitExistingColumnListItem(ITemplateTableColumnTarget* table,
                                                       Qel::CPtr<ITemplateNode> field, const Qel::CPoint& point,
                                                       int image, int selectedImage)
    : CPopupListItem(field->GetName(), image, selectedImage),
      m_table(table),
      m_field(std::move(field)),
      m_point(point) {}

// Hands over the field along with the point, so the table can give that field the column instead
// of making a new field.
void CFitExistingColumnListItem::Execute() {
  if (!m_table) Qel::GenerateInternalError();
  m_table->FitExistingColumn(m_point.x, m_point.y, m_field.Get());
}
