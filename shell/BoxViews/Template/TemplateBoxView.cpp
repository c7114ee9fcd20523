/*
 * Shows the page templates of one section as pages of boxes and turns what the user does with the
 * boxes into changes of the engine's blocks. SetPageTemplateCollection binds a section and
 * subscribes to its definition; ReleaseTemplate undoes both, and the collection notifications in
 * between keep the pages in step with the engine. Edits change the engine inside an undo step.
 * Since boxes can come and go during an edit, longer operations hold on to blocks and look their
 * boxes up again. One mode flag decides whether field blocks or the other blocks are shown, and at
 * most one block carries the cut mark.
 */
#include "BoxViews/Template/TemplateBoxView.h"

#include "Unsup/RectList.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateTableBox.h"
#include "BoxViews/Template/TemplateBoxesDragOperation.h"
#include "BoxViews/Template/TemplateInstanceOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateTools.h"
#include "BoxViews/Template/TemplateBoxViewPanes.h"
#include "EngineDetection.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "QelMessage.h"
#include "Tools/GDIStorage.h"
#include "Tools/SelectionUndo.h"
#include "WexApp.h"

#include <QCursor>
#include <QPainter>
#include <algorithm>

using namespace FormsController;

namespace {

Qel::CRect BoxViewRect(const CBox* box) {
  Qel::CRect rect;
  box->GetViewRect(rect, false);
  return rect;
}

// The region is taken by value, so the caller's rectangles keep their place and only the returned
// copy is shifted.
Qel::CArray<Qel::CRect> OffsetRegion(Qel::CArray<Qel::CRect> region, int dx, int dy) {
  for (Qel::CRect& r : region) r.OffsetRect(dx, dy);
  return region;
}

// Compares by containment both ways instead of rectangle by rectangle, so the order of the
// rectangles in the two lists does not matter.
bool RegionEquals(const Qel::CArray<Qel::CRect>& a, const Qel::CArray<Qel::CRect>& b) {
  return RegionContains(a, b) && RegionContains(b, a);
}

}  // namespace

// A rectangle scaled about a point by num / den, each axis by its own pair (the resolutions of a fax page differ).
// The corner and the size are each rounded to the nearest pixel: rounding both edges would make the size depend on
// where the point lies, and a block moved to a page would come out a pixel larger or smaller than one pasted there.
Qel::CRect ScaleRectAboutPoint(const Qel::CRect& rect, const Qel::CSize& num, const Qel::CSize& den,
                               const Qel::CPoint& origin) {
  // The product is formed in 64 bits so that a large coordinate times a resolution does not
  // overflow before the division. With num 300, den 200 and the origin at 100, a left edge at 120
  // goes to 100 + 20 * 300 / 200 = 130, and a width of 50 becomes 75.
  auto scale = [](int v, int n, int d) { return int(Qel::RoundDiv(int64_t(v) * n, d)); };
  const int left = origin.x + scale(rect.left - origin.x, num.cx, den.cx);
  const int top = origin.y + scale(rect.top - origin.y, num.cy, den.cy);
  return Qel::CRect(left, top, left + scale(rect.Width(), num.cx, den.cx), top + scale(rect.Height(), num.cy, den.cy));
}

namespace {

bool IsOnTemplate(ITemplateBlock* block, IPageTemplate* page) { return block->GetPageTemplate().Get() == page; }

}  // namespace

// ---- free routines

int GetNodeBlockType(ITemplateNode* node) {
  if (!node) Qel::GenerateInternalError();
  return BlockTypeOfNodeType(node->GetNodeType());
}

// Counts recursively: if a field has instances, the result is the sum over them and the field's
// own list is not looked at. Two instances with 3 and 2 blocks give 5. DeleteSelectedBoxes
// compares this total with the number of blocks being deleted to decide whether the field itself
// goes too.
int CountNodeBlocks(ITemplateNode* field) {
  if (!field) return 0;
  // A repeated field's blocks are those of its instances.
  const Qel::CArray<Qel::CPtr<ITemplateNode>> instances = NodeLinks(field)->GetBlockCollection();
  if (instances.IsEmpty()) return int(field->GetBlocks().size());
  int count = 0;
  for (const auto& instance : instances) count += CountNodeBlocks(instance.Get());
  return count;
}

// The position is looked up by identity on each call, so it follows reordering. The result is -1
// for a null page, a page without a section and a page its section does not list; callers must
// test for that before using it as an index.
int FindIndexInParentCollection(IPageTemplate* page) {
  const Qel::CPtr<ISectionTemplate> section = page ? page->GetSection() : nullptr;
  const Qel::CPtr<IPageTemplates> pages = section ? section->GetPageTemplates() : nullptr;
  for (int i = 0; pages && i < pages->GetCount(); ++i)
    if (pages->GetAt(i).Get() == page) return i;
  return -1;
}

// True as soon as the field has an instance or a block of its own. The field is dereferenced at
// once and must not be null.
bool TemplateNodeNeedsNoRegion(ITemplateNode* field) {
  return !NodeLinks(field)->GetBlockCollection().IsEmpty() || !field->GetBlocks().empty();
}

// ---- drop target

class CTemplateBoxView::CDropTarget : public Wex::CScrollOleDropTarget {
public:
  explicit CDropTarget(CTemplateBoxView* view) : m_view(view) {}
  Wex::DROPEFFECT OnDragEnter(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DWORD keyState,
                              Qel::CPoint point) override {
    // A new drag may carry other data, so what was read for the previous one is dropped before the
    // first drag over.
    m_source.reset();
    return OnDragOver(window, data, keyState, point);
  }
  Wex::DROPEFFECT OnDragOver(Wex::CWindow*, Wex::COleDataObject* data, Wex::DWORD, Qel::CPoint point) override {
    if (!Load(data)) return Wex::DROPEFFECT_NONE;
    return m_view->GetFieldDropEffect(m_source.get(), point);
  }
  void OnDragLeave(Wex::CWindow*) override { m_source.reset(); }
  Wex::DROPEFFECT OnDropEx(Wex::CWindow*, Wex::COleDataObject* data, Wex::DROPEFFECT, Qel::CPoint point) override {
    Wex::DROPEFFECT effect = Wex::DROPEFFECT_NONE;
    // The drop reports a link only if the field really got its block; a refused drop reports no
    // effect to the source.
    if (Load(data) && m_view->DropField(m_source.get(), point)) effect = Wex::DROPEFFECT_LINK;
    m_source.reset();
    return effect;
  }

private:
  // The data of the drag is read once per drag; what cannot be read is no field.
  bool Load(Wex::COleDataObject* data) {
    // A successful read is kept for the rest of the drag, even if it holds no data. A failed read
    // leaves m_source null, so the next drag over tries again.
    if (m_source) return m_source->HasData();
    auto source = std::make_unique<CPersistentObjectDataSource>();
    try {
      if (!data || !source->LoadFromDataObject(data)) return false;
    } catch (const Qel::CException&) {
      return false;
    }
    m_source = std::move(source);
    return m_source->HasData();
  }

  // Not owned: the view owns this drop target and so outlives it.
  CTemplateBoxView* m_view;
  std::unique_ptr<CPersistentObjectDataSource> m_source;
};

// ---- construction and binding

WEX_MESSAGE_MAP(CTemplateBoxView, CBoxView, {Wex::MapMessage(Wex::WM_DESTROY, &CTemplateBoxView::OnDestroy)})

Wex::LRESULT CTemplateBoxView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // The drop target is withdrawn while the window still exists. The message is then marked as not
  // handled, because this is only an addition to the normal handling of the window's destruction.
  m_dropTarget->Revoke();
  handled = false;
  return 0;
}

CTemplateBoxView::CTemplateBoxView(ITemplateBoxViewHost* host, CBoxViewSettings* settings)
    : CBoxView(settings), m_host(host), m_dropTarget(std::make_unique<CDropTarget>(this)) {
  // The view is owned by its frame; the count held here keeps the engine's hold during a report from deleting it.
  AddRef();
  AddTool(std::make_unique<CBoxSelectTool>(this));
  AddTemplateCreateTools(this);
}

// The pages were built with a pointer to this view, so they are removed here, while the derived
// part of the view still exists, and only after the subscription has ended.
CTemplateBoxView::~CTemplateBoxView() {
  if (IsWindow()) m_dropTarget->Revoke();
  m_cutBlock.Release();
  // The pane should have unbound the view; one it forgot must not stay subscribed.
  if (m_definition) m_definition->Unadvise(this);
  RemoveAllPages();
}

// Registration needs a window, which the constructor does not have yet, so it is done when a
// section is bound. Without a window, or when already registered, the call does nothing; a
// registration that fails is an internal error.
void CTemplateBoxView::EnsureDropTarget() {
  if (IsWindow() && !m_dropTarget->GetWindow() && !m_dropTarget->Register(this)) Qel::GenerateInternalError();
}

QWidget* CTemplateBoxView::TopLevelWindow() const { return GetSafeHwnd() ? GetSafeHwnd()->window() : nullptr; }

// Null while no definition is bound. The stack belongs to the definition, so edits made through
// different views of one definition share it.
Qel::CPtr<IUndoStack> CTemplateBoxView::GetUndoStack() const {
  if (!m_definition) return {};
  return Qel::CheckedCast<IUndoable>(m_definition)->GetUndoStack();
}

// False for a null page and while no section is bound. The notifications come from the whole
// definition, so the handlers below use this to pick out the pages of the section shown.
bool CTemplateBoxView::BelongsToSection(IPageTemplate* page) const {
  return m_section && page && page->GetSection().Get() == m_section.Get();
}

int CTemplateBoxView::GetPageTemplateCount() const { return m_section ? m_section->GetPageTemplates()->GetCount() : 0; }

Qel::CPtr<IPageTemplate> CTemplateBoxView::GetPageTemplateAt(int index) const {
  return m_section ? m_section->GetPageTemplates()->GetAt(index) : nullptr;
}

// Null if the page template has no page in this view; the notification handlers use that to tell
// new pages from shown ones.
CTemplatePage* CTemplateBoxView::FindTemplatePage(IPageTemplate* page) const {
  return dynamic_cast<CTemplatePage*>(FindPageByObject(Qel::CPtr<Qel::IObject>(page)));
}

// Needs m_section to be set. Pages are inserted in collection order, so no sorting is needed
// afterwards, unlike in OnItemsAdded.
void CTemplateBoxView::AddSectionPages() {
  const Qel::CPtr<IPageTemplates> pages = m_section->GetPageTemplates();
  for (int i = 0; i < pages->GetCount(); ++i) InsertPage(std::make_unique<CTemplatePage>(this, pages->GetAt(i)));
}

void CTemplateBoxView::SetPageTemplateCollection(ISectionTemplate* section) {
  if (!section) Qel::GenerateInternalError();
  EnsureDropTarget();
  WatchClipboard();
  // A bound view accepts another section of the same definition only. To go to a different
  // definition, ReleaseTemplate must be called first. The test stands before the release below, so
  // a wrong call leaves the current binding as it was.
  if (m_definition && section->GetDefinition().Get() != m_definition.Get()) Qel::GenerateInternalError();
  if (m_section && section != m_section.Get()) ReleaseTemplate();
  // Binding the section that is already bound skips the rebuild: the pages stay and the view only
  // returns to the first one.
  if (!m_section) {
    m_section = Qel::CPtr<ISectionTemplate>(section);
    m_definition = section->GetDefinition();
    m_definition->Advise(this, 0);
    AddSectionPages();
    UpdateLayout();
  }
  if (GetPageTemplateCount() > 0) {
    CTemplatePage* first = FindTemplatePage(GetPageTemplateAt(0).Get());
    if (!first) Qel::GenerateInternalError();
    ShowPage(first, true);
  }
  ActivateFirstAvailableTool();
}

// Does nothing on an unbound view, but pages without a section would mean the binding is broken.
// The definition is let go last because the subscription is ended through it, and that happens
// before the pages go, so no notification can arrive for a half-emptied view.
void CTemplateBoxView::ReleaseTemplate() {
  if (!m_section) {
    if (GetPageCount() > 0) Qel::GenerateInternalError();
    return;
  }
  ResetLayout();
  m_cutBlock.Release();
  m_definition->Unadvise(this);
  RemoveAllPages();
  m_section.Release();
  m_definition.Release();
}

// The page template must belong to the section shown and already have its page; anything else is
// an internal error.
void CTemplateBoxView::ShowPageTemplate(IPageTemplate* page) {
  CTemplatePage* shown = FindTemplatePage(page);
  if (!shown) Qel::GenerateInternalError();
  ShowPage(shown, true);
}

// An object that is no page template is an internal error, while a page template of another
// section is a normal case and gives -1.
int CTemplateBoxView::GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const {
  auto* page = dynamic_cast<IPageTemplate*>(object.Get());
  if (!page) Qel::GenerateInternalError();
  if (!BelongsToSection(page)) return -1;
  return FindIndexInParentCollection(page);
}

// True for the first page template of its section, index 0. DrawOverlay draws its separating line
// above such pages.
bool CTemplateBoxView::StartsNewPageRow(const CPage* page) const {
  auto* shown = dynamic_cast<const CTemplatePage*>(page);
  return shown && FindIndexInParentCollection(shown->GetPageTemplate().Get()) == 0;
}

// ---- following the page templates

void CTemplateBoxView::OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                                           const CElements* changed) {
  // A changed page may have moved between sections, so each one is sorted anew by whether it
  // belongs here and whether it is shown. One moved into this section is treated as added, one
  // moved out as removed. A page that is neither ends up among the changed ones, where
  // OnItemsChanged passes over it.
  CElements toAdd, toRemove, toChange;
  if (added) toAdd = *added;
  if (removed) toRemove = *removed;
  if (changed)
    for (const auto& page : *changed) {
      const bool belongs = BelongsToSection(page.Get());
      const bool shown = FindTemplatePage(page.Get()) != nullptr;
      if (belongs && !shown)
        toAdd.push_back(page);
      else if (!belongs && shown)
        toRemove.push_back(page);
      else
        toChange.push_back(page);
    }
  // Additions and removals go first: OnItemsChanged places pages by their index in the section's
  // collection, which fits the view only when both hold the same pages.
  if (!toAdd.empty()) OnItemsAdded(source, toAdd);
  if (!toRemove.empty()) OnItemsRemoved(source, toRemove);
  if (!toChange.empty()) OnItemsChanged(source, toChange);
}

void CTemplateBoxView::OnItemsAdded(Qel::IObject*, const CElements& items) {
  bool any = false;
  // Pages of other sections and pages already shown are passed over, so a page reported twice gets
  // one box tree. The insertion gives no index; SortPages puts the new pages in order once all are
  // in.
  for (const auto& page : items)
    if (BelongsToSection(page.Get()) && !FindTemplatePage(page.Get())) {
      InsertPage(std::make_unique<CTemplatePage>(this, page));
      any = true;
    }
  if (!any) return;
  SortPages();
  if (!GetCurrentPage()) ShowPage(GetPage(0), false);
  UpdateLayout();
}

void CTemplateBoxView::OnItemsRemoved(Qel::IObject*, const CElements& items) {
  bool any = false, currentRemoved = false;
  for (const auto& page : items)
    if (CTemplatePage* shown = FindTemplatePage(page.Get())) {
      // The current page is unset before it is destroyed, so the view is never left with a current
      // page that is gone. The replacement is chosen only after all removals, since the next
      // candidate might be in the same list.
      if (shown == GetCurrentPage()) {
        ShowPage(nullptr, false);
        currentRemoved = true;
      }
      // The mark must be cleared while the page still has its boxes, because ClearCut reaches the
      // box through the block. Otherwise m_cutBlock would go on naming a block of a removed page.
      if (m_cutBlock && m_cutBlock->GetPageTemplate() == page) ClearCut();
      RemovePage(shown);
      any = true;
    }
  if (!any) return;
  UpdateLayout();
  if (currentRemoved && GetPageCount() > 0) ShowPage(GetPage(0), true);
}

void CTemplateBoxView::OnItemsChanged(Qel::IObject*, const CElements& items) {
  bool any = false;
  for (const auto& page : items) {
    if (!BelongsToSection(page.Get())) continue;
    const int index = GetPageIndex(Qel::CPtr<Qel::IObject>(page.Get()));
    CTemplatePage* shown = FindTemplatePage(page.Get());
    if (index < 0 || !shown) Qel::GenerateInternalError();
    // If the page template still has the same block collection, its page is moved to its new index
    // and refreshed. If the collection was exchanged, the page was built on the old one, so it is
    // replaced by a fresh page at the same index, which becomes current again if the old one was.
    if (shown->GetBlocks().Get() == page->GetBlocks().Get()) {
      MovePage(shown, index);
      shown->Refresh();
    } else {
      const bool current = shown == GetCurrentPage();
      if (current) ShowPage(nullptr, false);
      RemovePage(shown);
      auto fresh = std::make_unique<CTemplatePage>(this, page);
      CTemplatePage* inserted = fresh.get();
      InsertPage(std::move(fresh), index);
      if (current) ShowPage(inserted, false);
    }
    any = true;
  }
  if (any) UpdateLayout();
}

// Rebuilds the pages but keeps section, definition and subscription, unlike ReleaseTemplate. The
// cut block is simply let go, as the box that carried the mark disappears with the pages.
void CTemplateBoxView::OnCollectionReset(Qel::IObject*) {
  if (!m_section) Qel::GenerateInternalError();
  ResetLayout();
  m_cutBlock.Release();
  RemoveAllPages();
  AddSectionPages();
  UpdateLayout();
  if (GetPageTemplateCount() > 0) ShowPage(FindTemplatePage(GetPageTemplateAt(0).Get()), true);
  ActivateFirstAvailableTool();
}

// ---- modes, selection and the cut mark

void CTemplateBoxView::UpdateToolBarBands() {
  if (m_host) m_host->UpdateToolBarBands();
}

void CTemplateBoxView::SetBlockMode(bool fieldBlocks) {
  if (fieldBlocks == m_blockMode) return;
  // The tool and the cut mark belong to the old mode and are dropped before the flag changes, so
  // nothing from that mode carries over.
  ActivateFirstAvailableTool();
  ClearCut();
  m_blockMode = fieldBlocks;
  // Boxes that are not active in the new mode leave the selection. Deselecting one box can shorten
  // the list by more than one, so the loop runs from the end and tests the index again before each
  // access.
  for (int i = GetSelectedCount(); i-- > 0;)
    if (i < GetSelectedCount() && !GetSelectedBox(i)->IsActive()) GetSelectedBox(i)->SetSelected(false);
  // Anchor mode shows the pages in black and white whatever the setting says.
  if (!CBoxView::GetBWImageMode())
    for (int i = 0; i < GetPageCount(); ++i) GetPage(i)->DropImageCache();
  if (IsWindow()) Invalidate(false);
  UpdateToolBarBands();
}

// In anchor mode this is true whatever the setting says; in field-block mode the base class's
// setting decides. Code that wants the bare setting has to call the base version, as SetBlockMode
// does.
bool CTemplateBoxView::GetBWImageMode() const { return !m_blockMode || CBoxView::GetBWImageMode(); }

// A block box is visible only when its being bound to a field matches the mode. The page content
// and boxes that are not block boxes are never hidden.
bool CTemplateBoxView::IsBoxHidden(const CBox* box) const {
  if (box->GetKind() == CBox::BK_PageContent) return false;
  auto* block = dynamic_cast<const CTemplateBlockBox*>(box);
  return block && block->IsFieldBound() != m_blockMode;
}

// For boxes that must be block boxes. The page's root box is not one, nor is null, and either
// raises an internal error, so walks over a page have to leave out the root.
CTemplateBlockBox* CTemplateBoxView::BlockBoxOf(CBox* box) const {
  auto* block = dynamic_cast<CTemplateBlockBox*>(box);
  if (!block) Qel::GenerateInternalError();
  return block;
}

void CTemplateBoxView::SelectBoxAt(int x, int y, bool toggle) {
  // A table selects its columns itself.
  if (auto* table = dynamic_cast<CTemplateTableBox*>(BoxAt(x, y))) {
    table->ClickSelect(x, y, toggle);
    return;
  }
  CBoxView::SelectBoxAt(x, y, toggle);
}

void CTemplateBoxView::SelectTemplateNodeBoxes(ITemplateNode* field, bool deselectFirst) {
  if (!field) Qel::GenerateInternalError();
  if (deselectFirst) DeselectAll();
  // A table's column is selected inside its table's box.
  if (const Qel::CPtr<ITemplateNode> parent = field->GetParent(); parent && parent->GetType() == TNT_Table) {
    // With several blocks the table spans several boxes, and no single column box stands for the
    // field, so the whole table is selected instead. With one block, the table box is selected
    // first and then the column in it.
    const auto tableBlocks = parent->ListOwnBlocks();
    if (tableBlocks.size() > 1) {
      SelectTemplateNodeBoxes(parent.Get(), true);
      return;
    }
    auto* table =
        tableBlocks.size() == 1
            ? dynamic_cast<CTemplateTableBox*>(FindBoxByObject(Qel::CPtr<Qel::IObject>(tableBlocks.front().Get())))
            : nullptr;
    if (table) {
      table->SetSelected(true);
      const auto columns = field->ListOwnBlocks();
      if (!columns.empty()) table->SelectColumn(columns.front().Get());
    }
    ScrollToSelection();
    return;
  }
  // Blocks that have no box in this view are passed over, so a field may end up partly selected or
  // not at all.
  for (const auto& block : ListFieldBlocks(field))
    if (CBox* box = FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))) box->SetSelected(true);
  ScrollToSelection();
}

void CTemplateBoxView::SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  DeselectAll();
  std::vector<std::pair<CTemplateTableBox*, ITemplateBlock*>> columns;
  for (const auto& object : objects) {
    if (CBox* box = FindBoxByObject(object)) {
      box->SetSelected(true);
      continue;
    }
    // A table's column has no box of its own: its table is selected, and the column in it.
    auto* column = dynamic_cast<ITemplateBlock*>(object.Get());
    const Qel::CPtr<ITemplateBlock> parent = column ? column->GetParentBlock() : nullptr;
    if (auto* table = parent ? dynamic_cast<CTemplateTableBox*>(FindBoxByObject(Qel::CPtr<Qel::IObject>(parent.Get())))
                             : nullptr) {
      if (!table->IsSelected()) table->SetSelected(true);
      columns.emplace_back(table, column);
    }
  }
  // Columns are chosen only after all objects have been looked at, and only if their table is the
  // sole selected box. For two columns of one table both are chosen; for a column together with
  // another block the count is 2 and the table stays selected as a whole.
  for (const auto& [table, column] : columns)
    if (GetSelectedCount() == 1 && table->IsSelected()) table->SelectColumn(column);
}

void CTemplateBoxView::ExtendSelectionToChildren() {
  // The selection is copied first because the loop below adds to it.
  const std::vector<CBox*> selection = [&] {
    std::vector<CBox*> boxes;
    for (int i = 0; i < GetSelectedCount(); ++i) boxes.push_back(GetSelectedBox(i));
    return boxes;
  }();
  std::function<void(CBox*)> extend = [&](CBox* box) {
    // A box that already has a selected child is left as it is, since that choice is taken as
    // deliberate. A selected group with three unselected children gets all three, and their
    // children in turn; with one of the three selected, only that one counts. DuplicateBlocks
    // relies on this, as it copies selected children only.
    if (box->HasSelectedChild()) return;
    for (int i = 0; i < box->GetChildCount(); ++i) box->GetChild(i)->SetSelected(true);
    for (int i = 0; i < box->GetChildCount(); ++i)
      if (box->GetChild(i)->GetChildCount() > 0) extend(box->GetChild(i));
  };
  for (CBox* box : selection)
    if (box->GetChildCount() > 0) extend(box);
}

void CTemplateBoxView::SetCutBlock(ITemplateBlock* block) {
  // At most one block is marked, so the earlier mark goes first. A block without a box here leaves
  // the view with no cut block at all.
  ClearCut();
  auto* box = dynamic_cast<CTemplateBlockBox*>(FindBoxByObject(Qel::CPtr<Qel::IObject>(block)));
  if (!box) return;
  m_cutBlock = Qel::CPtr<ITemplateBlock>(block);
  box->SetCut(true);
}

void CTemplateBoxView::ClearCut() {
  if (!m_cutBlock) return;
  // The member is emptied before the box is told, so whatever runs during SetCut, a repaint for
  // instance, already finds no cut block. The box may have gone in the meantime, in which case
  // there is nothing to unmark.
  const Qel::CPtr<ITemplateBlock> block = std::move(m_cutBlock);
  m_cutBlock.Release();
  if (auto* box = dynamic_cast<CTemplateBlockBox*>(FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))))
    box->SetCut(false);
}

void CTemplateBoxView::OnIdleUpdate() {
  for (int p = 0; p < GetPageCount(); ++p) {
    CBox* root = GetPage(p)->GetRootBox();
    // The root box is not a block box, so the walk starts with its children; every block box below
    // it, at any depth, then brings its instance number up to date.
    std::function<void(CBox*)> walk = [&](CBox* box) {
      for (int i = 0; i < box->GetChildCount(); ++i) {
        BlockBoxOf(box->GetChild(i))->UpdateInstanceNumber();
        walk(box->GetChild(i));
      }
    };
    walk(root);
  }
}

Qel::CUnicodeString CTemplateBoxView::GetContextMenuName() const {
  if (GetSelectedCount() == 0) return "IDR_PM_PAGE_EDITOR_LOCAL_BACKGROUND";
  // Boxes that name different menus share none. Once the name has been emptied it stays empty,
  // because a later name either equals it or empties it again. Two text boxes get the text menu; a
  // text box with a box of another kind gets the general box menu.
  Qel::CUnicodeString common;
  for (int i = 0; i < GetSelectedCount(); ++i) {
    const Qel::CUnicodeString name = BlockBoxOf(GetSelectedBox(i))->GetContextMenuName();
    if (i == 0)
      common = name;
    else if (name != common)
      common = Qel::CUnicodeString();
  }
  return common.IsEmpty() ? Qel::CUnicodeString("IDR_PM_PAGE_EDITOR_LOCAL_BOX") : common;
}

void CTemplateBoxView::DrawOverlay(Wex::HDC dc) {
  QPainter* painter = dc->GetPainter();
  painter->save();
  // Qt draws a pen of width 0 one pixel wide at any zoom.
  painter->setPen(QPen(QColor(160, 160, 160), 0));
  const Qel::CRect client = ClientToContent(GetClientRect());
  // Starts at 1 because nothing has to be separated above the first page.
  for (int i = 1; i < GetPageCount(); ++i)
    if (StartsNewPageRow(GetPage(i))) {
      const int y = GetPage(i)->GetRect(true).top - 1;
      painter->drawLine(client.left, y, client.right, y);
    }
  painter->restore();
  if (!m_cutBlock) return;
  CBox* box = FindBoxByObject(Qel::CPtr<Qel::IObject>(m_cutBlock.Get()));
  if (!box || IsBoxHidden(box)) return;
  const Wex::COLORREF color = box->GetColor();
  // Moves a colour channel half the way to white: 0 becomes 127, 100 becomes 177 and 255 stays
  // 255. The red channel is in the low byte of the colour, hence the shifts below.
  auto lighten = [](int c) { return c + (255 - c) / 2; };
  const Wex::HPEN pen = Wex::CreatePen(
      Wex::PS_DOT, 1, Wex::RGB(lighten(color & 0xFF), lighten((color >> 8) & 0xFF), lighten((color >> 16) & 0xFF)));
  const Wex::HPEN old = dc->SelectObject(pen);
  box->DrawOutlineShifted(dc, 0, 0);
  // The old pen goes back before the dotted one is deleted, as a pen must not be deleted while it
  // is selected into a device context.
  dc->SelectObject(old);
  Wex::DeleteObject(pen);
}

// ---- dropping a field

Wex::DROPEFFECT CTemplateBoxView::GetFieldDropEffect(const CPersistentObjectDataSource* source,
                                                     const Qel::CPoint& client) const {
  // The single test for both hovering and dropping, so what the pointer shows is what DropField
  // starts from. It changes nothing. The cheap conditions on section and data come first, the
  // geometry last.
  if (!m_section || IsSectionReadOnly(m_section.Get())) return Wex::DROPEFFECT_NONE;
  if (!source || source->GetReferences().GetSize() != 1) return Wex::DROPEFFECT_NONE;
  const Qel::CPtr<IPersistentReference>& reference = source->GetReferences()[0];
  if (!reference || reference->GetKind() != PK_TemplateNode) return Wex::DROPEFFECT_NONE;
  // Another project's or definition's reference resolves to nothing here.
  const Qel::CPtr<ITemplateNode> field = Qel::QueryInterface<ITemplateNode>(reference->ResolveIn(m_definition.Get()));
  // A field can be dropped if it is alive, is not a section, has a parent other than a table and
  // has no block yet. If its parent is a section, that must be the section shown.
  if (!field || field->IsDeleted() || field->GetNodeType() == TNT_Section) return Wex::DROPEFFECT_NONE;
  const Qel::CPtr<ITemplateNode> parent = field->GetParent();
  if (!parent || parent->GetNodeType() == TNT_Table) return Wex::DROPEFFECT_NONE;
  if (parent->GetNodeType() == TNT_Section && parent.Get() != static_cast<ITemplateNode*>(m_section.Get()))
    return Wex::DROPEFFECT_NONE;
  if (!field->GetBlocks().empty()) return Wex::DROPEFFECT_NONE;
  const Qel::CPoint point = ClientToContent(client);
  CPage* page = PageAt(point.x, point.y, false);
  if (!page) return Wex::DROPEFFECT_NONE;
  // The new block has a fixed size in image pixels, so its size on screen depends on the page's
  // scale. The pointer is its top left corner, and the opposite corner has to fit as well.
  const Qel::CSize size = page->ImageToView(Qel::CSize(kDroppedBlockSize, kDroppedBlockSize));
  const Qel::CPoint corner(point.x + size.cx, point.y + size.cy);
  // Directly under the section the block only has to lie on the page, and PageAt has already found
  // the pointer there. Under another field it must lie in the box of one of the parent's blocks on
  // this page. That test uses the bounding rectangle; DropField tests the region itself and may
  // still refuse.
  if (parent->GetNodeType() == TNT_Section)
    return page->GetRect(false).PtInRect(corner) ? Wex::DROPEFFECT_LINK : Wex::DROPEFFECT_NONE;
  for (const auto& block : parent->GetBlocks())
    if (CBox* box = page->GetRootBox()->FindBox(Qel::CPtr<Qel::IObject>(block.Get()))) {
      const Qel::CRect rect = BoxViewRect(box);
      if (rect.PtInRect(point) && rect.PtInRect(corner)) return Wex::DROPEFFECT_LINK;
    }
  return Wex::DROPEFFECT_NONE;
}

bool CTemplateBoxView::DropField(const CPersistentObjectDataSource* source, const Qel::CPoint& client) {
  // The pointer may have moved since the last drag over: the drop is tested again, and refused quietly.
  if (GetFieldDropEffect(source, client) != Wex::DROPEFFECT_LINK) return false;
  const Qel::CPtr<ITemplateNode> field =
      Qel::QueryInterface<ITemplateNode>(source->GetReferences()[0]->ResolveIn(m_definition.Get()));
  const Qel::CPoint point = ClientToContent(client);
  auto* page = dynamic_cast<CTemplatePage*>(PageAt(point.x, point.y, false));
  if (!field || !page) return false;
  const Qel::CPoint at = page->ViewToImage(point);
  const Qel::CArray<Qel::CRect> region{Qel::CRect(at.x, at.y, at.x + kDroppedBlockSize, at.y + kDroppedBlockSize)};
  Qel::CPtr<ITemplateBlocks> container = page->GetPageTemplate()->GetBlocks();
  const Qel::CPtr<ITemplateNode> parent = field->GetParent();
  if (parent->GetNodeType() != TNT_Section) {
    // A nested field never falls back to the page level: without a parent block on this page that
    // contains the whole region, nothing is created.
    container.Release();
    for (const auto& block : parent->GetBlocks())
      if (IsOnTemplate(block.Get(), page->GetPageTemplate().Get()) && RegionContains(block->GetRegion(), region)) {
        container = block->GetChildBlocks();
        break;
      }
    if (!container) return false;
  }
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection());
  const Qel::CPtr<ITemplateBlock> block = container->CreateForField(field.Get(), region);
  if (!block) Qel::GenerateInternalError();
  {
    // The dropped block has a size of its own: fit it to the print under it, in the same undo step.
    Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_BLOCK_REGION_ADJUSTING"));
    // Marking detection runs only if the adjustment went through, since it works on the block
    // whose region was just fitted.
    if (RunImageAnalysis([&] { PageTemplateAnalysis(block->GetPageTemplate().Get())->AdjustBlockRegion(block.Get()); }))
      DetectNewTextBlockMarking(block.Get());
  }
  // The new block becomes the selection after the step, both now and when the step is redone.
  step.Commit(Qel::CPtr<Qel::IObject>(block.Get()).Get(), true);
  return true;
}

// ---- moving blocks

Qel::CPtr<ITemplateBlock> CTemplateBoxView::FindEnclosingGroup(CPage* page, const Qel::CArray<Qel::CRect>& region,
                                                               int blockType) const {
  // Returns the innermost group that holds the region on this page, or null for the page level. A
  // region at 10 to 50 inside a group at 0 to 100, itself inside one at 0 to 200, finds the group
  // at 0 to 100.
  CBox* root = page->GetRootBox();
  // Topmost first: the reverse of the drawing order, so an inner group comes before the group that holds it.
  for (CBox* box = root->PrevBox(nullptr, false); box; box = root->PrevBox(box, false)) {
    if (box == root) continue;
    CTemplateBlockBox* blockBox = BlockBoxOf(box);
    const int type = blockBox->GetBlockType();
    // A checkmark group counts only for a checkmark; an ordinary group takes a block of any type.
    if (type != TBT_Group && !(type == TBT_CheckmarkGroup && blockType == TBT_Checkmark)) continue;
    const Qel::CArray<Qel::CRect> groupRegion = blockBox->GetBlock()->GetRegion();
    // A group of exactly the same region is not taken as enclosing, which also keeps a group from
    // being found as its own container.
    if (RegionContains(groupRegion, region) && !RegionEquals(groupRegion, region)) return blockBox->GetBlock();
  }
  return nullptr;
}

namespace {

// Whether every block of the moved block's field lies within some block of the group's field on its page template,
// the moved block counted at its new place.
bool FieldBlocksFitInGroup(ITemplateBlock* block, ITemplateBlock* group, const Qel::CArray<Qel::CRect>& region,
                           IPageTemplate* target) {
  // Both fields must exist, and the group's field must have no linked node; callers test this
  // first. If a field has blocks on two pages and the group has a block on only one of them, the
  // answer is false and the block may not join the group, as the field could not lie wholly inside
  // it.
  const Qel::CPtr<ITemplateNode> field = LinkedOrSelf(block->GetField());
  const Qel::CPtr<ITemplateNode> groupField = group->GetField();
  if (!field || !groupField || HasLinkedNode(groupField.Get())) Qel::GenerateInternalError();
  const auto groupBlocks = groupField->GetBlocks();
  for (const auto& own : ListFieldBlocks(field.Get())) {
    const bool moved = own.Get() == block;
    // The moved block still has its old page and place in the engine, so the target values stand
    // in for them here.
    IPageTemplate* page = moved ? target : own->GetPageTemplate().Get();
    const Qel::CArray<Qel::CRect> ownRegion = moved ? region : own->GetRegion();
    const bool held = std::any_of(groupBlocks.begin(), groupBlocks.end(), [&](const Qel::CPtr<ITemplateBlock>& g) {
      return g->GetPageTemplate().Get() == page && RegionContains(g->GetRegion(), ownRegion);
    });
    if (!held) return false;
  }
  return true;
}

}  // namespace

// Tests the move without changing anything, and one refused box refuses them all. MoveBlocks works
// out page, group and destination again in the same way, so a change to the conditions in one has
// to be made in the other.
bool CTemplateBoxView::CanMoveBlocks(const std::vector<CBox*>& boxes, int cx, int cy) const {
  for (CBox* box : boxes) {
    // A box inside a selected one moves with it and needs no test of its own.
    if (box->IsAnyParentSelected()) continue;
    CTemplateBlockBox* blockBox = BlockBoxOf(box);
    // Blocks of a read-only section stay where they are.
    if (!blockBox->CanMove()) return false;
    Qel::CRect moved = BoxViewRect(box);
    moved.OffsetRect(cx, cy);
    // The page is found by the top left corner and must also contain the bottom right one, so a
    // box cannot end up across two pages.
    auto* target = dynamic_cast<CTemplatePage*>(PageAt(moved.left, moved.top, false));
    if (!target) return false;
    if (!target->GetRect(false).PtInRect(moved.BottomRight())) return false;
    auto* own = static_cast<CTemplatePage*>(box->GetPage());
    const Qel::CPtr<ISectionTemplate> from = own->GetPageTemplate()->GetSection();
    const Qel::CPtr<ISectionTemplate> to = target->GetPageTemplate()->GetSection();
    // Within one section CanMove has already answered; between sections both the one left and the
    // one entered must be open to changes.
    if (from != to && (IsSectionReadOnly(from.Get()) || IsSectionReadOnly(to.Get()))) return false;
    const Qel::CRect bounds = box->GetImageBoundingRect();
    const Qel::CPoint topLeft = target->ViewPlaceToImage(moved, bounds.Size());
    const Qel::CPtr<ITemplateBlock> block = blockBox->GetBlock();
    // The region is shifted by the distance between the new corner and the old one, in the
    // target's image pixels: bounds at 300 and a corner at 350 shift every rectangle by 50.
    const Qel::CArray<Qel::CRect> region =
        OffsetRegion(block->GetRegion(), topLeft.x - bounds.left, topLeft.y - bounds.top);
    if (region.empty()) Qel::GenerateInternalError();
    const Qel::CPtr<ITemplateBlock> group = FindEnclosingGroup(target, region, block->GetBlockType());
    const Qel::CPtr<ITemplateBlock> container = block->GetParentBlock();
    const Qel::CPtr<ITemplateNode> containerField = container ? container->GetField() : nullptr;
    // A container whose field keeps fixed columns takes no block from elsewhere.
    const Qel::CPtr<ITemplateNode> groupField = group ? group->GetField() : nullptr;
    // Entering a group is allowed if its field is already the container's field, or if that field
    // has no linked node and all blocks of the moved field fit into the group. A group without a
    // field is no destination, and the block then counts as lying on the page.
    Qel::CPtr<ITemplateBlock> destination;
    if (groupField && (groupField == containerField ||
                       (!HasLinkedNode(groupField.Get()) &&
                        (!block->GetField() ||
                         FieldBlocksFitInGroup(block.Get(), group.Get(), region, target->GetPageTemplate().Get())))))
      destination = group;
    if (destination != container && destination && NodeHasFixedColumns(groupField.Get())) return false;
    // A block that may not leave its parent can still move about within its section if it has no
    // container, or to a place inside a block of the same group field.
    if (!MayLeaveParentBlock(block.Get())) {
      const bool pageLevel = !container && from == to;
      const bool sameGroup = group && group->GetField() && group->GetField() == containerField;
      if (!pageLevel && !sameGroup) return false;
    }
  }
  return true;
}

// Expects a move already found possible and top-level blocks only: a missing target page or a
// block whose parent is selected is an internal error. MoveBoxes makes sure through CanMoveBlocks,
// CopyBoxes by leaving out copies that would not land on a page and by clearing the selection.
void CTemplateBoxView::MoveBlocks(const Qel::CArray<Qel::CPtr<ITemplateBlock>>& blocks, int cx, int cy) {
  for (const auto& block : blocks) {
    CBox* box = FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()));
    if (!box) continue;
    if (box->IsAnyParentSelected()) Qel::GenerateInternalError();
    // The place on screen is taken before any scaling, which changes the block's region and with
    // it the box.
    Qel::CRect moved = BoxViewRect(box);
    moved.OffsetRect(cx, cy);
    auto* target = dynamic_cast<CTemplatePage*>(PageAt(moved.CenterPoint().x, moved.CenterPoint().y, false));
    if (!target) Qel::GenerateInternalError();
    CPage* own = box->GetPage();
    const Qel::CPtr<IPageTemplate> targetTemplate = target->GetPageTemplate();
    // A block that changes to a page of another resolution keeps its size on paper.
    const Qel::CSize num = target->GetResolution(), den = own->GetResolution();
    // Going from 200 to 300 dots per inch, a block 200 pixels wide becomes 300 wide, which is one
    // inch on both pages. Nested blocks are scaled about the same point, so they keep their places
    // relative to the block.
    if (num != den) {
      const Qel::CPoint origin = own->ViewToImage(moved.TopLeft());
      std::function<void(ITemplateBlock*)> scale = [&](ITemplateBlock* b) {
        Qel::CArray<Qel::CRect> region = b->GetRegion();
        for (Qel::CRect& r : region) r = ScaleRectAboutPoint(r, num, den, origin);
        b->SetRegion(region);
        const Qel::CPtr<ITemplateBlocks> children = b->GetChildBlocks();
        for (int i = 0; children && i < children->GetCount(); ++i) scale(children->GetAt(i).Get());
      };
      scale(block.Get());
    }
    // Bounds and shift are computed from the region after scaling. The shift therefore also
    // corrects whatever offset the scaling gave the corner.
    const Qel::CRect bounds = RegionBounds(block->GetRegion());
    const Qel::CPoint topLeft = target->ViewPlaceToImage(moved, bounds.Size());
    const int dx = topLeft.x - bounds.left, dy = topLeft.y - bounds.top;
    const Qel::CArray<Qel::CRect> region = OffsetRegion(block->GetRegion(), dx, dy);
    if (region.empty()) Qel::GenerateInternalError();
    // Whether the block may leave and which container it has are read before the page changes,
    // since both describe the place it comes from.
    const bool canLeave = MayLeaveParentBlock(block.Get());
    const Qel::CPtr<ITemplateBlock> group = FindEnclosingGroup(target, region, block->GetBlockType());
    const Qel::CPtr<ITemplateNode> groupField = group ? group->GetField() : nullptr;
    const Qel::CPtr<ITemplateBlock> container = block->GetParentBlock();
    const Qel::CPtr<ITemplateNode> containerField = container ? container->GetField() : nullptr;
    Qel::CPtr<ITemplateBlock> destination;
    if (group && canLeave && groupField && !HasLinkedNode(groupField.Get()) &&
        (!block->GetField() || FieldBlocksFitInGroup(block.Get(), group.Get(), region, targetTemplate.Get())))
      destination = group;
    else if (group && groupField && groupField == containerField)
      destination = group;
    // The page changes first because the shift is in the target page's pixels. The group follows
    // last, when the block already lies where the group can hold it.
    if (own != target) BlockMoves(block.Get())->MoveToPageTemplate(targetTemplate.Get());
    block->MoveBy(dx, dy);
    // A block tied to its parent and still inside it stays there, even if another group was found
    // at the new place.
    if (container && !canLeave && RegionContains(container->GetRegion(), region)) continue;
    // The parent is asked for again because the change of page or place may have altered it. A
    // null destination takes the block out of its group to the page level.
    const Qel::CPtr<ITemplateBlock> now = block->GetParentBlock();
    if (destination.Get() != now.Get()) {
      const Qel::CPtr<ITemplateNode> left = now ? now->GetField() : nullptr;
      BlockMoves(block.Get())->MoveToGroup(destination.Get());
      // Passes on the field of the group left and that of the group entered, null standing for
      // none, so the checkmark settings can follow the change.
      TakeGroupCheckmarkSettings(block.Get(), left.Get(), groupField && destination ? groupField.Get() : nullptr);
    }
  }
}

// With a selection, dragging moves boxes. Without one, it moves the page under the pointer, but
// only with Alt held, as GetKeyState is negative for a pressed key, and only if the section has a
// second page to move past. Null means that no drag starts.
std::unique_ptr<CDragOperation> CTemplateBoxView::CreateMoveOperation(int x, int y) {
  if (GetSelectedCount() > 0) return std::make_unique<CTemplateBoxMoveOperation>(this, Qel::CPoint(x, y));
  if (Wex::GetKeyState(Wex::VK_MENU) >= 0) return nullptr;
  auto* page = dynamic_cast<CTemplatePage*>(PageAt(x, y, false));
  if (!page || !CanEditBlocks()) return nullptr;
  if (page->GetPageTemplate()->GetSection()->GetPageTemplates()->GetCount() < 2) return nullptr;
  return std::make_unique<CTemplatePageMoveOperation>(this, Qel::CPoint(x, y));
}

void CTemplateBoxView::MoveBoxes(const std::vector<CBox*>& boxes, int cx, int cy) {
  // An impossible move is dropped before the undo step is opened.
  if (!CanMoveBlocks(boxes, cx, cy)) return;
  CSelectionUndoEvent::CSelection objects;
  Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks;
  for (CBox* box : boxes) {
    // All boxes are recorded for the selection, nested ones too, but only the outermost are moved,
    // because their children come along.
    objects.Add(box->GetObject());
    if (!box->IsAnyParentSelected()) blocks.Add(BlockBoxOf(box)->GetBlock());
  }
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), objects);
  MoveBlocks(blocks, cx, cy);
  step.Commit(objects, true);
}

// Each copy is created exactly on its source and the outermost copies are then moved together, so
// copying follows the same rules for pages, scaling and groups as moving. The walk needs every
// nested box to come after the outermost box it belongs to.
void CTemplateBoxView::CopyBoxes(const std::vector<CBox*>& boxes, int cx, int cy) {
  if (!CanEditBlocks()) return;
  // The boxes of the source are looked up again by their blocks: copies made on the way add boxes.
  struct CSource {
    Qel::CPtr<ITemplateBlock> block;
    bool topLevel;
  };
  std::vector<CSource> sources;
  for (CBox* box : boxes) sources.push_back({BlockBoxOf(box)->GetBlock(), !box->IsAnyParentSelected()});
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection());
  CSelectionUndoEvent::CSelection created;
  Qel::CArray<Qel::CPtr<ITemplateBlock>> toMove;
  bool skipping = false;
  for (const CSource& source : sources) {
    CBox* box = FindBoxByObject(Qel::CPtr<Qel::IObject>(source.block.Get()));
    if (!box) continue;
    Qel::CPtr<ITemplateBlocks> container;
    const Qel::CArray<Qel::CRect> region = source.block->GetRegion();
    if (source.topLevel) {
      // When an outermost box would not lie wholly on the page under its centre, it is left out,
      // and the flag makes the nested boxes that follow it drop out too. The next outermost box
      // clears the flag again.
      skipping = false;
      Qel::CRect moved = BoxViewRect(box);
      moved.OffsetRect(cx, cy);
      CPage* target = PageAt(moved.CenterPoint().x, moved.CenterPoint().y, false);
      Qel::CRect inside;
      if (!target || !inside.IntersectRect(moved, target->GetRect(false)) || inside != moved) {
        skipping = true;
        continue;
      }
      container = source.block->GetPageTemplate()->GetBlocks();
    } else {
      if (skipping) continue;
      // A copy of the group made earlier in this walk lies on its source and comes first, topmost.
      const Qel::CPtr<ITemplateBlock> group = FindEnclosingGroup(box->GetPage(), region, source.block->GetBlockType());
      container = group && group->GetField() ? group->GetChildBlocks() : source.block->GetPageTemplate()->GetBlocks();
    }
    const Qel::CPtr<ITemplateBlock> copy =
        BlockCreation(container.Get())->CreateCopy(source.block.Get(), region, source.block->GetName());
    created.Add(Qel::CPtr<Qel::IObject>(copy.Get()));
    if (source.topLevel) toMove.Add(copy);
  }
  // MoveBlocks refuses blocks with a selected parent, and the copies may lie inside boxes that are
  // still selected.
  DeselectAll();
  MoveBlocks(toMove, cx, cy);
  step.Commit(created, true);
}

void CTemplateBoxView::MovePageTemplate(CPage* target, bool after) {
  auto* current = dynamic_cast<CTemplatePage*>(GetCurrentPage());
  auto* other = dynamic_cast<CTemplatePage*>(target);
  if (!current || !other) Qel::GenerateInternalError();
  const Qel::CPtr<IPageTemplate> page = current->GetPageTemplate();
  const Qel::CPtr<IPageTemplate> anchor = other->GetPageTemplate();
  // The index counts places before the move. In a section of four, putting page 0 after page 2
  // gives 3; page 0 lies before that place and its leaving moves the rest up, so the index becomes
  // 2 and the order 1, 2, 0, 3. If the page would land where it already is, no undo step is made.
  int index = FindIndexInParentCollection(anchor.Get()) + (after ? 1 : 0);
  if (page->GetSection() == anchor->GetSection()) {
    const int own = FindIndexInParentCollection(page.Get());
    if (own < index) --index;
    if (own == index) return;
  }
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(page.Get())});
  anchor->GetSection()->GetPageTemplates()->InsertAt(page.Get(), index);
  UpdateLayout();
  step.CommitKeepSelection(true);
}

// Does nothing without a current page or at the last one; the page is otherwise put just after its
// neighbour, so the two change places.
void CTemplateBoxView::MovePageForward() {
  CPage* current = GetCurrentPage();
  const int at = current ? current->GetIndex() : -1;
  if (at < 0 || at + 1 >= GetPageCount()) return;
  // The view shows one section: the next page is always of the same section.
  MovePageTemplate(GetPage(at + 1), true);
}

void CTemplateBoxView::MovePageBack() {
  CPage* current = GetCurrentPage();
  const int at = current ? current->GetIndex() : -1;
  if (at <= 0) return;
  MovePageTemplate(GetPage(at - 1), false);
}

// ---- deleting, duplicating and selecting

void CTemplateBoxView::OnDelete() {
  if (GetSelectedCount() > 0) {
    // A tool still in the middle of a gesture is ended before the boxes it may be working with
    // disappear.
    CancelToolMode();
    DeleteSelectedBoxes();
  } else {
    DeletePageTemplate();
  }
}

// Deletes the selected blocks, and with them every field that would be left without a block. With
// nothing selected it does nothing, so unlike OnDelete it never touches the page.
void CTemplateBoxView::DeleteSelectedBoxes() {
  if (!CanEditBlocks()) return;
  // The selected columns of a table go in the table's own undo step.
  if (GetSelectedCount() == 1)
    if (auto* table = dynamic_cast<CTemplateTableBox*>(GetSelectedBox(0)); table && table->GetSelectedColumnCount()) {
      table->Delete();
      return;
    }
  // Blocks counted per field, in the order first met, so that what is asked and deleted does not depend on
  // addresses.
  std::vector<std::pair<Qel::CPtr<ITemplateNode>, int>> counts;
  auto count = [&](const Qel::CPtr<ITemplateNode>& field) {
    for (auto& entry : counts)
      if (entry.first == field) {
        ++entry.second;
        return;
      }
    counts.emplace_back(field, 1);
  };
  std::vector<Qel::CPtr<ITemplateNode>> roots;
  CSelectionUndoEvent::CSelection objects;
  Qel::CArray<Qel::CPtr<ITemplateBlock>> blocks;
  for (int i = 0; i < GetSelectedCount(); ++i) {
    CBox* box = GetSelectedBox(i);
    // A nested box is deleted with its parent. Its field is still counted, because countNested
    // walks all blocks below the outermost one, whether selected or not.
    if (box->IsAnyParentSelected()) continue;
    const Qel::CPtr<ITemplateBlock> block = BlockBoxOf(box)->GetBlock();
    objects.Add(box->GetObject());
    blocks.Add(block);
    // Blocks without a field are deleted but not counted. Inside a block that has a field, each
    // nested block must have one too.
    if (const Qel::CPtr<ITemplateNode> field = block->GetField()) {
      std::function<void(ITemplateBlock*)> countNested = [&](ITemplateBlock* b) {
        count(b->GetField());
        const Qel::CPtr<ITemplateBlocks> children = b->GetChildBlocks();
        for (int c = 0; children && c < children->GetCount(); ++c) {
          if (!children->GetAt(c)->GetField()) Qel::GenerateInternalError();
          countNested(children->GetAt(c).Get());
        }
      };
      countNested(block.Get());
      if (std::find(roots.begin(), roots.end(), field) == roots.end()) roots.push_back(field);
    }
  }
  if (blocks.empty()) return;
  Qel::CArray<Qel::CPtr<ITemplateNode>> doomed;
  // A field goes if all its blocks are among those counted. With 3 blocks and 2 of them counted it
  // stays, and its child fields are tested one by one, since a child may have lost all of its
  // blocks. The children of a field that goes are not listed, as they go with it.
  std::function<void(const Qel::CPtr<ITemplateNode>&)> collect = [&](const Qel::CPtr<ITemplateNode>& field) {
    if (std::find(doomed.begin(), doomed.end(), field) != doomed.end()) return;
    const auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& e) { return e.first == field; });
    if (found == counts.end()) return;
    if (found->second == CountNodeBlocks(field.Get())) {
      doomed.Add(field);
      return;
    }
    const Qel::CPtr<ITemplateNodes> children = field->GetChildNodes();
    for (int c = 0; children && c < children->GetCount(); ++c) collect(children->GetAt(c));
  };
  for (const auto& root : roots) collect(root);
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), objects);
  // The host is asked before any box is deleted, so a refusal leaves all blocks in place. Without
  // a host the deletion goes ahead unasked.
  if (!doomed.empty() && m_host && !m_host->DeleteTemplateNodes(doomed)) return;
  // Each removal may destroy boxes: they are found again by their blocks.
  for (const auto& block : blocks)
    if (CBox* box = FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()))) box->Delete();
  if (!doomed.empty()) {
    Qel::CArray<Qel::CPtr<ITemplateNode>> live;
    // Some of the fields may already have been deleted along the way; only those still alive are
    // passed on.
    for (const auto& field : doomed)
      if (!field->IsDeleted()) live.Add(field);
    if (!live.empty()) m_definition->GetTemplateNodes()->DeleteNodes(live);
  }
  step.Commit(CSelectionUndoEvent::CSelection(), true);
}

void CTemplateBoxView::DeletePageTemplate() {
  auto* current = dynamic_cast<CTemplatePage*>(GetCurrentPage());
  if (!current) Qel::GenerateInternalError();
  // A read-only section keeps its pages as it keeps its blocks.
  if (!CanEditBlocks()) return;
  Qel::CUnicodeString title;
  current->GetTitle(title);
  if (Qel::MessageBoxW(Qel::CMessage("MSG_SH_DELETE_PAGE_PROMPT", title), Qel::MB_YESNO | Qel::MB_ICONQUESTION,
                       Qel::CUnicodeString(), TopLevelWindow()) != Qel::IDYES)
    return;
  const Qel::CPtr<IPageTemplate> page = current->GetPageTemplate();
  const Qel::CPtr<ISectionTemplate> section = page->GetSection();
  // The fields whose every block lies on this page go with it, in the order of their first block here.
  Qel::CArray<Qel::CPtr<ITemplateNode>> fields;
  // Lists each field once, nested ones included. A field in this list has at least one block, so
  // the all_of test below never succeeds on an empty list.
  std::function<void(ITemplateBlocks*)> walk = [&](ITemplateBlocks* list) {
    for (int i = 0; list && i < list->GetCount(); ++i) {
      const Qel::CPtr<ITemplateBlock> block = list->GetAt(i);
      if (const Qel::CPtr<ITemplateNode> field = block->GetField())
        if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.Add(field);
      walk(block->GetChildBlocks().Get());
    }
  };
  walk(page->GetBlocks().Get());
  Qel::CArray<Qel::CPtr<ITemplateNode>> doomed;
  for (const auto& field : fields) {
    const auto blocks = field->GetBlocks();
    if (std::all_of(blocks.begin(), blocks.end(), [&](const auto& b) { return IsOnTemplate(b.Get(), page.Get()); }))
      doomed.Add(field);
  }
  // A field inside a doomed field goes with it.
  for (int i = doomed.GetSize(); i-- > 0;)
    for (Qel::CPtr<ITemplateNode> up = doomed[i]->GetParent(); up; up = up->GetParent())
      if (std::find(doomed.begin(), doomed.end(), up) != doomed.end()) {
        // Going from the end keeps the remaining indices valid, and the break prevents a second
        // erase for the same field. With A holding B holding C, removing B first does no harm: C
        // still finds A further up.
        doomed.erase(doomed.begin() + i);
        break;
      }
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(page.Get())});
  // Fields that rules use are deleted only when the user agrees, as when their blocks are deleted.
  if (!doomed.empty() && m_host && !m_host->DeleteTemplateNodes(doomed)) return;
  // The blocks leave with their page, and the fields left without any follow in the same undo
  // step.
  section->GetPageTemplates()->RemovePage(page.Get());
  if (!doomed.empty()) m_definition->GetTemplateNodes()->DeleteNodes(doomed);
  UpdateLayout();
  step.Commit(Qel::CPtr<Qel::IObject>(section.Get()).Get(), false);
}

void CTemplateBoxView::DuplicateBlocks() {
  // The command is enabled only where blocks can be edited, so arriving here otherwise is an
  // internal error.
  if (!CanEditBlocks()) Qel::GenerateInternalError();
  ExtendSelectionToChildren();
  std::vector<CTemplateBlockBox*> tops;
  for (int i = 0; i < GetSelectedCount(); ++i)
    if (!GetSelectedBox(i)->IsAnyParentSelected()) tops.push_back(BlockBoxOf(GetSelectedBox(i)));
  // Each source box is remembered by its block: the copies add boxes while the walk runs.
  struct CSource {
    Qel::CPtr<ITemplateBlock> block;
    std::vector<Qel::CPtr<ITemplateBlock>> selectedChildren;
  };
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection());
  CSelectionUndoEvent::CSelection created;
  // Maps the id of a source field to the field made for its first copy. When two blocks of one
  // field are duplicated together, the second copy becomes another block of the new field instead
  // of starting a field of its own.
  std::vector<std::pair<int64_t, Qel::CPtr<ITemplateNode>>> fieldMap;
  std::vector<Qel::CPtr<ITemplateBlock>> topBlocks;
  for (CTemplateBlockBox* box : tops) topBlocks.push_back(box->GetBlock());
  for (const auto& block : topBlocks) {
    auto* box = dynamic_cast<CTemplateBlockBox*>(FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
    if (!box) continue;
    const Qel::CPtr<ITemplateBlock> parent = block->GetParentBlock();
    const Qel::CPtr<ITemplateBlocks> target = parent ? parent->GetChildBlocks() : block->GetPageTemplate()->GetBlocks();
    DuplicateBox(box, parent.Get(), target.Get(), block->GetPageTemplate().Get(), fieldMap, created);
  }
  step.Commit(created, true);
}

void CTemplateBoxView::DuplicateBox(CTemplateBlockBox* box, ITemplateBlock* parent, ITemplateBlocks* target,
                                    IPageTemplate* page,
                                    std::vector<std::pair<int64_t, Qel::CPtr<ITemplateNode>>>& fieldMap,
                                    Qel::CArray<Qel::CPtr<Qel::IObject>>& created) {
  // Copies one block with its selected children into target. The parent passed in is the one the
  // copy gets and is null at the page level. The region is clipped to it, so copies of nested
  // blocks are cut to the copy of their parent.
  const Qel::CPtr<ITemplateBlock> block = box->GetBlock();
  // The selected children are named before any copy adds boxes.
  std::vector<Qel::CPtr<ITemplateBlock>> children;
  for (int i = 0; i < box->GetChildCount(); ++i)
    if (box->GetChild(i)->IsSelected()) children.push_back(BlockBoxOf(box->GetChild(i))->GetBlock());
  Qel::CArray<Qel::CRect> region = OffsetRegion(block->GetRegion(), kDuplicateOffset, kDuplicateOffset);
  // Clipped to the parent (the page for a top-level block).
  CRectList clip;
  if (parent) {
    clip = ToRectList(parent->GetRegion());
  } else {
    const QSize size = page->GetImageSize();
    clip.AddRect(Qel::CRect(0, 0, size.width(), size.height()));
  }
  CRectList clipped;
  // Every shifted rectangle is cut against every rectangle of the clip. On a page 1000 wide, a
  // block from 900 to 1000 shifted by, say, 20 keeps 920 to 1000 and comes out narrower than its
  // source. If nothing is left, neither the block nor its children are copied.
  for (const Qel::CRect& r : region)
    for (const Qel::CRect& c : clip) {
      Qel::CRect part;
      if (part.IntersectRect(r, c)) clipped.AddRect(part);
    }
  if (clipped.IsEmpty()) return;
  region = Qel::CArray<Qel::CRect>(clipped.begin(), clipped.end());
  Qel::CPtr<ITemplateBlock> copy;
  const Qel::CPtr<ITemplateNode> field = block->GetField();
  const auto mapped =
      field ? std::find_if(fieldMap.begin(), fieldMap.end(), [&](const auto& e) { return e.first == field->GetId(); })
            : fieldMap.end();
  if (mapped != fieldMap.end()) {
    copy = target->CreateForField(mapped->second.Get(), region);
  } else {
    copy = BlockCreation(target)->CreateCopy(block.Get(), region, block->GetName());
    if (field) fieldMap.emplace_back(field->GetId(), copy->GetField());
  }
  created.Add(Qel::CPtr<Qel::IObject>(copy.Get()));
  // Child fields are mapped afresh for each copied parent, so blocks share a new field only among
  // the children of one copy.
  std::vector<std::pair<int64_t, Qel::CPtr<ITemplateNode>>> childMap;
  for (const auto& child : children) {
    auto* childBox = dynamic_cast<CTemplateBlockBox*>(FindBoxByObject(Qel::CPtr<Qel::IObject>(child.Get())));
    if (childBox) DuplicateBox(childBox, copy.Get(), copy->GetChildBlocks().Get(), page, childMap, created);
  }
}

void CTemplateBoxView::SelectByBlockTypes(const std::vector<int>& types) {
  if (GetPageCount() == 0 || types.empty()) Qel::GenerateInternalError();
  for (int p = 0; p < GetPageCount(); ++p) {
    CBox* root = GetPage(p)->GetRootBox();
    // The result replaces the selection on all pages: boxes of the listed types are selected and
    // all others deselected.
    for (CBox* box = root->NextBox(nullptr, false); box; box = root->NextBox(box, false)) {
      if (box == root) continue;
      CTemplateBlockBox* blockBox = BlockBoxOf(box);
      blockBox->SetSelected(std::find(types.begin(), types.end(), blockBox->GetBlockType()) != types.end());
    }
  }
}

void CTemplateBoxView::OnBoxDoubleClick(CBox* box) {
  if (!box || !m_host) return;
  // The host's selection is cleared first, so a block without a field leaves it empty. A double
  // click on the page itself selects the section, one on a block its field.
  m_host->SyncSelection(nullptr);
  if (box->GetKind() == CBox::BK_PageContent) {
    auto* page = dynamic_cast<CTemplatePage*>(box->GetPage());
    if (page) m_host->SyncSelection(page->GetPageTemplate()->GetSection().Get());
  } else if (const Qel::CPtr<ITemplateNode> field = BlockBoxOf(box)->GetBlock()->GetField()) {
    m_host->SyncSelection(field.Get());
  }
  // Changing the host's selection may take the focus elsewhere; it is brought back so that the
  // keys go on working on the boxes.
  if (IsWindow()) GetSafeHwnd()->setFocus();
}

void CTemplateBoxView::ReplacePageImage() {
  auto* current = dynamic_cast<CTemplatePage*>(GetCurrentPage());
  if (!current || !m_host) return;
  const Qel::CUnicodeString path = m_host->ChooseImageFile();
  if (path.IsEmpty()) return;
  const Qel::CPtr<IPageTemplate> page = current->GetPageTemplate();
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(page.Get())});
  try {
    Wex::CWaitCursor wait;
    page->ReplaceImage(path);
  } catch (const Qel::CException& e) {
    // A file that is no usable image changes nothing; the user learns why.
    Qel::GetCurrentMessageHandler()->ShowWarning(TopLevelWindow(), e);
    return;
  }
  if (CTemplatePage* shown = FindTemplatePage(page.Get())) {
    // The page would otherwise go on drawing the cached picture of the old image.
    shown->DropImageCache();
    shown->Refresh();
  }
  UpdateLayout();
  step.CommitKeepSelection(false);
}

// ---- keys and commands

bool CTemplateBoxView::PreTranslateMessage(Wex::MSG* msg) {
  if (msg->message == Wex::WM_KEYDOWN) {
    const int key = int(msg->wParam);
    // Escape is not used up here: after clearing the mark it goes on to the base class, which may
    // have its own use for it.
    if (key == Wex::VK_ESCAPE) ClearCut();
    // Blocks of a read-only section are not moved by the arrow keys either.
    if ((key == Wex::VK_LEFT || key == Wex::VK_RIGHT || key == Wex::VK_UP || key == Wex::VK_DOWN) &&
        GetSelectedCount() > 0 && !CanEditBlocks())
      return true;
    // Shift+Delete removes selected blocks only; with nothing selected the key is swallowed and
    // the page stays.
    if (key == Wex::VK_DELETE && Wex::GetKeyState(Wex::VK_SHIFT) < 0) {
      DeleteSelectedBoxes();
      return true;
    }
  }
  return CBoxView::PreTranslateMessage(msg);
}

bool CTemplateBoxView::IsDragging() const {
  return GetCurrentTool() && GetCurrentTool()->GetState() == CBaseTool::TS_Dragging;
}

Qel::CUnicodeString CTemplateBoxView::GetPointPositionText(const Qel::CPoint& content) const {
  CPage* page = PageAt(content.x, content.y, false);
  if (!page) return {};
  const Qel::CPoint at = page->ViewToImage(content);
  const Qel::CSize dpi = page->GetResolution();
  // Each axis uses its own resolution, as the two may differ. At 300 dots per inch, 150 pixels are
  // 12.7 mm and show as 13.
  return Qel::CMessage("MSG_SH_STATUSBAR_COORD_IN_MM", Qel::CUnicodeString::FromInt(PixelsToMillimetres(at.x, dpi.cx)),
                       Qel::CUnicodeString::FromInt(PixelsToMillimetres(at.y, dpi.cy)));
}

Qel::CUnicodeString CTemplateBoxView::GetPositionPaneText() const {
  // A single selected block shows its own position. During a drag, or with no or several boxes
  // selected, the pane follows the pointer and is empty when the pointer is outside the window or
  // not over a page.
  if (GetSelectedCount() == 1 && !IsDragging()) return BlockBoxOf(GetSelectedBox(0))->GetPositionText();
  if (!IsWindow()) return {};
  const QPoint client = GetSafeHwnd()->mapFromGlobal(QCursor::pos());
  if (!GetSafeHwnd()->rect().contains(client)) return {};
  return GetPointPositionText(ClientToContent(Qel::CPoint(client)));
}

Qel::CUnicodeString CTemplateBoxView::GetSizePaneText() const {
  // When no single block is at rest, the current tool supplies the text, so a drag can report the
  // size being drawn.
  if (GetSelectedCount() == 1 && !IsDragging()) return BlockBoxOf(GetSelectedBox(0))->GetSizeText();
  return GetCurrentTool() ? GetCurrentTool()->GetAdvancedPrompt() : Qel::CUnicodeString();
}

Qel::CUnicodeString CTemplateBoxView::GetPageAndBlockPaneText() const {
  CPage* page = GetCurrentPage();
  if (!page) return {};
  Qel::CUnicodeString title;
  page->GetTitle(title);
  if (GetSelectedCount() != 1) return title;
  Qel::CUnicodeString tip;
  GetSelectedBox(0)->GetTipText(tip);
  return title + Qel::CUnicodeString(": ") + tip;
}

bool CTemplateBoxView::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // Each command arrives in two forms: an update request, which only sets the state of its button
  // or menu item, and the command itself. True means the message was dealt with here; anything
  // else goes on to the base class.
  const bool update = code == Wex::CN_UPDATE_COMMAND_UI && ui;
  const bool command = code == Wex::CN_COMMAND;
  const int selected = GetSelectedCount();
  switch (id) {
  case ID_FIELD_BLOCK_MODE:
  case ID_ANCHOR_MODE:
    if (update) {
      ui->Enable(true);
      ui->SetRadio((id == ID_FIELD_BLOCK_MODE) == m_blockMode);
    } else if (command) {
      SetBlockMode(id == ID_FIELD_BLOCK_MODE);
    }
    return update || command;
  case ID_BW_IMAGE:
    // Only the state is set here, as anchor mode is black and white in any case and leaves nothing
    // to choose. The command itself falls through to the base class, which holds the setting.
    if (update) {
      ui->Enable(m_blockMode);
      ui->SetCheck(GetBWImageMode() ? 1 : 0);
      return true;
    }
    break;
  case ID_EDIT_DELETE:
    if (update)
      ui->Enable(selected == 0 ? GetCurrentPage() != nullptr && CanEditBlocks() : CanEditBlocks());
    else if (command)
      OnDelete();
    return update || command;
  case ID_DUPLICATE_BLOCKS:
    if (update)
      ui->Enable(CanEditBlocks() && selected > 0);
    else if (command)
      DuplicateBlocks();
    return update || command;
  case ID_PAGE_FORWARD:
  case ID_PAGE_BACK: {
    const int at = GetCurrentPage() ? GetCurrentPage()->GetIndex() : -1;
    // The same condition enables the command and guards its execution, so both ends of the page
    // list are covered even if the command comes in without an update before it.
    const bool possible = CanEditBlocks() && at >= 0 && (id == ID_PAGE_FORWARD ? at + 1 < GetPageCount() : at > 0);
    if (update)
      ui->Enable(possible);
    else if (command && possible)
      id == ID_PAGE_FORWARD ? MovePageForward() : MovePageBack();
    return update || command;
  }
  case ID_EDIT_CUT:
    if (update)
      ui->Enable(CanCut());
    else if (command && CanCut())
      Cut();
    return update || command;
  case ID_EDIT_COPY:
    if (update)
      ui->Enable(selected > 0);
    else if (command && selected > 0)
      Copy();
    return update || command;
  case ID_EDIT_PASTE:
    if (update)
      ui->Enable(CanPaste());
    else if (command && CanPaste())
      Paste();
    return update || command;
  case ID_REPLACE_PAGE_IMAGE:
    if (update)
      ui->Enable(GetCurrentPage() != nullptr && CanEditBlocks());
    else if (command && GetCurrentPage() && CanEditBlocks())
      ReplacePageImage();
    return update || command;
  case ID_AUTODETECT_FIELD_NAME:
    if (update)
      ui->Enable(CanAutodetectFieldName());
    else if (command && CanAutodetectFieldName())
      OnAutodetectFieldName();
    return update || command;
  case ID_DETECT_MARKING:
    if (update)
      ui->Enable(CanDetectMarking());
    else if (command && CanDetectMarking())
      OnDetectMarking();
    return update || command;
  case ID_DETECT_VERTICAL_SPLITTERS:
  case ID_DETECT_HORIZONTAL_SPLITTERS:
    if (update)
      ui->Enable(CanDetectSplitters());
    else if (command && CanDetectSplitters())
      id == ID_DETECT_VERTICAL_SPLITTERS ? OnDetectVerticalSplitters() : OnDetectHorizontalSplitters();
    return update || command;
  case ID_ADJUST_BLOCK_REGIONS:
    if (update)
      ui->Enable(CanEditBlocks() && selected > 0);
    else if (command && CanEditBlocks() && selected > 0)
      OnAdjustBlockRegions();
    return update || command;
  case ID_PANE_PAGE_AND_BLOCK:
    // The status bar panes answer update requests only and compute their text each time, so
    // nothing has to be told when the selection or the pointer moves.
    if (update) ui->SetText(GetPageAndBlockPaneText());
    return update;
  case ID_PANE_POSITION:
    if (update) ui->SetText(GetPositionPaneText());
    return update;
  case ID_PANE_SIZE:
    if (update) ui->SetText(GetSizePaneText());
    return update;
  case ID_PANE_DATA_TYPE:
    if (update)
      ui->SetText(selected == 1 ? GetBlockDataTypeText(BlockBoxOf(GetSelectedBox(0))->GetBlock().Get())
                                : Qel::CUnicodeString());
    return update;
  case ID_PANE_PROMPT:
    if (update) ui->SetText(GetCurrentTool() ? GetCurrentTool()->GetPrompt() : Qel::CUnicodeString());
    return update;
  default:
    break;
  }
  return CBoxView::OnCmdMsg(id, code, ui);
}
