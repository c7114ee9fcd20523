// Dragging rows of the definition tree: fields move among their siblings, into groups, checkmark groups and
// sections, and table columns are reordered inside their table. The engine moves the nodes; the rows follow
// through their collections. Dragged data may come from any program: only references that resolve to nodes of
// this definition count, and a drag with one node that may not go there is never split.

#include "EngineDefinitionInstances.h"
#include "EngineObjects.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "QelError.h"
#include "TemplateEditor/Items/DefinitionNodeMoves.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "Tools/SelectionUndo.h"
#include "Views/MultiSelTreeView.h"

#include <optional>

using namespace FormsController;
using namespace TemplateNodes;

namespace {

enum : Wex::DWORD { kDropNone = 0, kDropMove = 2, kDropLink = 4 };
enum : int { kMarkAfter = 2, kMarkInto = 3 };

bool DndTakesChildren(int type) {
  return type == TNT_CheckmarkGroup || type == TNT_Group || type == TNT_Section || type == TNT_Table;
}

// A parent of this kind lets its children change places but neither leave nor be joined by others:
// a table, or a repeated field that has instances. CanDropNode enforces this for the old and the
// new parent, and Drop uses it to leave the parent alone.
bool DndHoldsInOrder(ITemplateNode* node) { return node && (node->GetType() == TNT_Table || HasInstances(node)); }

// The root row has no node and is asked for its definition directly. A null result makes
// DndDraggedNodes return nothing, which ends as a refused drop.
IDocumentTemplate* DndDefinitionOf(CTemplateNodeItem* item) {
  if (ITemplateNode* node = item->GetNode()) return node->GetDocumentTemplate().Get();
  if (auto* root = dynamic_cast<CDocumentTemplateRootItem*>(item)) return root->GetDefinition();
  return nullptr;
}

int DndRow(CTreeItem* item) { return item->GetView() ? item->GetView()->FindItemRow(item) : -1; }

// The rectangle keeps its initial value for an item without a row, so callers test DndRow before
// they measure with it.
Qel::CRect DndRowRect(CTreeItem* item) {
  Qel::CRect rect;
  if (const int row = DndRow(item); row >= 0) item->GetView()->GetItemRect(row, &rect, Wex::LVIR_BOUNDS);
  return rect;
}

// The lower half of a row means into it, the upper half means after it. For a row from 100 to 120
// the middle is 110, so y = 110 is into and y = 109 is after. Sections, and items without a row,
// are into at any point.
bool DndInto(CTemplateNodeItem* item, Qel::CPoint point) {
  const int row = DndRow(item);
  if (row < 0) return true;
  if (item->GetNode() && item->GetNode()->GetType() == TNT_Section) return true;
  const Qel::CRect rect = DndRowRect(item);
  return point.y >= (rect.top + rect.bottom) / 2;
}

// The nodes of this definition the data names, in order; other references are passed over.
std::vector<Qel::CPtr<ITemplateNode>> DndDraggedNodes(const CPersistentObjectDataSource& source,
                                                      IDocumentTemplate* definition) {
  std::vector<Qel::CPtr<ITemplateNode>> nodes;
  if (!definition) return nodes;
  for (const Qel::CPtr<IPersistentReference>& reference : source.GetReferences()) {
    if (!reference || reference->GetKind() != PK_TemplateNode) continue;
    const Qel::CPtr<Qel::IObject> object = reference->ResolveIn(definition);
    auto* node = dynamic_cast<ITemplateNode*>(object.Get());
    // A reference can resolve to a node that has been deleted or that lies in another definition,
    // so both are tested again after resolving.
    if (!node || node->IsDeleted() || node->GetDocumentTemplate().Get() != definition) continue;
    nodes.emplace_back(node);
  }
  return nodes;
}

// Where a refused drop goes instead: into the row itself when the point asked for that, else to the row's parent.
CTemplateNodeItem* DndDelegate(CTemplateNodeItem* item, bool into) {
  // Returning the item itself does not loop: callers ask again at the top edge of its row, which
  // reads as after, and a second refusal then goes to the parent. The climb ends at the root,
  // which has no node and accepts nothing.
  if (into && item->GetNode() && item->GetNode()->GetType() != TNT_Section) return item;
  return dynamic_cast<CTemplateNodeItem*>(item->GetParent());
}

}  // namespace

// Judges one dragged node against one target row. First come the cases that hold for any parent,
// then the parents that only allow reordering, then the checkmark rule, and last the question
// whether the blocks allow the new parent. GetDropTarget and Drop both rely on it, so the mark
// shown and the move made agree.
bool CTemplateNodeItem::CanDropNode(ITemplateNode* target, ITemplateNode* dragged, bool into) {
  if (!target || !dragged || !dragged->GetParent()) Qel::GenerateInternalError();
  // Only into itself is refused. A node dropped after itself passes, and later counts as staying
  // under its parent.
  if (target == dragged && into) return false;
  if (IsAncestorOf(dragged, target)) return false;
  const Qel::CPtr<ITemplateNode> targetParent = target->GetParent();
  // Only the definition is without a parent; its sections lie in it.
  if (!targetParent && target->GetType() != TNT_Section) return false;
  if (dragged->GetType() == TNT_Section) return false;
  const Qel::CPtr<ITemplateNode> draggedParent = dragged->GetParent();
  // A child of such a parent may be dropped on that parent, or beside one of its own siblings, and
  // nowhere else.
  if (DndHoldsInOrder(draggedParent.Get()))
    return (into && target == draggedParent.Get()) || (targetParent && targetParent == draggedParent);
  // The old parent is known by now not to be of that kind, so a node from outside is refused here,
  // and likewise by the next test when dropped into a table.
  if (DndHoldsInOrder(targetParent.Get())) return targetParent == draggedParent;
  if (target->GetType() == TNT_Table && into) return draggedParent.Get() == target;
  if (((targetParent && targetParent->GetType() == TNT_CheckmarkGroup) ||
       (into && target->GetType() == TNT_CheckmarkGroup)) &&
      dragged->GetType() != TNT_Checkmark)
    return false;
  // The parent the node would get: a section or, with into, a group takes it as a child. Any other
  // target, such as a text field, passes it to its own parent, even when the point asked for into.
  ITemplateNode* parent = targetParent.Get();
  if (target->GetType() == TNT_Section || (into && IsGroupType(target->GetType()))) parent = target;
  // A change of place under the same parent moves no blocks, so the block rules are not asked.
  if (parent == draggedParent.Get()) return true;
  return CanMoveNodeTo(dragged, parent);
}

void CTemplateNodeItem::AddToDataSource(CBaseDataSource* source) {
  auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source);
  if (!objects || !GetNode()) return;
  auto* persistent = dynamic_cast<IPersistentObject*>(GetNode());
  if (!persistent) Qel::GenerateInternalError();
  // Only a reference goes into the data. DndDraggedNodes resolves it against the definition of the
  // row it is dropped on.
  objects->AddObject(persistent->GetReference().Get());
}

void CTemplateNodeItem::GetDropTarget(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD keyState,
                                      Wex::DWORD& effect, int& row, int& mode) {
  // The outputs start as a refusal, so each early return below means that nothing may be dropped
  // here.
  effect = kDropNone;
  row = -1;
  mode = 0;
  auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source);
  ITemplateNode* target = GetNode();
  if (!objects || !target) return;
  const bool into = DndInto(this, point);
  bool accepted = false, refused = false;
  for (const Qel::CPtr<ITemplateNode>& node : DndDraggedNodes(*objects, DndDefinitionOf(this))) {
    if (!CanDropNode(target, node.Get(), into)) {
      refused = true;
      break;
    }
    accepted = true;
  }
  // An empty drag leaves accepted false and goes on to the delegate, just like a refused one.
  if (accepted && !refused) {
    row = DndRow(this);
    // Into a row that takes no children, such as a text field, is still shown as a place after it,
    // in line with where Drop puts the node.
    const bool link = into && DndTakesChildren(target->GetType());
    effect = link ? kDropLink : kDropMove;
    mode = link ? kMarkInto : kMarkAfter;
    return;
  }
  CTemplateNodeItem* delegate = DndDelegate(this, into);
  if (!delegate || DndRow(delegate) < 0) return;
  // The top of a row asks for a place after it, so the row itself is asked only once again.
  const Qel::CRect rect = DndRowRect(delegate);
  // Asking at the top edge only means after if the row is at least 2 high. A row from 10 to 11 has
  // its middle at 10, so y = 10 would again mean into, and the same item would be asked without
  // end.
  if (rect.bottom - rect.top < 2) return;
  delegate->GetDropTarget(source, Qel::CPoint(rect.left, rect.top), keyState, effect, row, mode);
}

// Works out target and acceptance anew from the point, in the same steps as GetDropTarget. A
// change to one of them must be made in the other, or the drop lands somewhere else than the mark
// showed.
void CTemplateNodeItem::Drop(CBaseDataSource* source, Qel::CPoint point, Wex::DWORD effect) {
  auto* objects = dynamic_cast<CPersistentObjectDataSource*>(source);
  ITemplateNode* target = GetNode();
  if (!objects || !target) return;
  const bool into = DndInto(this, point);
  std::optional<CTreeViewRepaintLock> lock;
  if (GetView()) lock.emplace(GetView(), false);
  std::vector<Qel::CPtr<ITemplateNode>> nodes;
  for (const Qel::CPtr<ITemplateNode>& node : DndDraggedNodes(*objects, DndDefinitionOf(this))) {
    if (!CanDropNode(target, node.Get(), into)) {
      nodes.clear();
      break;
    }
    nodes.push_back(node);
  }
  if (nodes.empty()) {
    CTemplateNodeItem* delegate = DndDelegate(this, into);
    if (!delegate || DndRow(delegate) < 0) return;
    const Qel::CRect rect = DndRowRect(delegate);
    if (rect.bottom - rect.top < 2) return;
    delegate->Drop(source, Qel::CPoint(rect.left, rect.top), effect);
    return;
  }
  Qel::CArray<Qel::CPtr<Qel::IObject>> selection;
  for (const Qel::CPtr<ITemplateNode>& node : nodes) selection.Add(Qel::CPtr<Qel::IObject>(node.Get()));
  const Qel::CPtr<IDocumentTemplate> definition = target->GetDocumentTemplate();
  QWidget* window = GetView() && GetView()->IsWindow() ? GetView()->GetSafeHwnd()->window() : nullptr;
  // Opened before the first move and committed after the last, so the whole drag is a single undo
  // step.
  CSelectionUndoStep step(definition->GetUndoStack().Get(), window, selection);
  const Qel::CPtr<ITemplateNode> targetParent = target->GetParent();
  // The index is taken before anything moves and is not updated. It is used only for nodes that
  // end up under the target's parent, so the 0 for a target without one has no effect.
  const int t = targetParent ? IndexInParent(target) : 0;
  // n counts the places used up below the target, m those at the head of the target's children;
  // both keep several dragged nodes in their dragged order.
  int n = 0, m = 0;
  for (const Qel::CPtr<ITemplateNode>& node : nodes) {
    const Qel::CPtr<ITemplateNode> oldParent = node->GetParent();
    Qel::CPtr<ITemplateNode> parent;
    // A section or group without instances takes the node itself; otherwise it goes beside the
    // target. A child of a parent that only allows reordering gets no new parent here, and just
    // its place changes.
    if (into && (IsGroupType(target->GetType()) || target->GetType() == TNT_Section) && !HasInstances(target))
      parent = target;
    else if (!DndHoldsInOrder(oldParent.Get()))
      parent = targetParent;
    if (parent && parent != oldParent) {
      MoveNodeTo(node.Get(), parent.Get());
      // A checkmark leaving its group keeps the group's values. The old parent is still held in
      // oldParent, so it can be read after the move.
      if (oldParent->GetType() == TNT_CheckmarkGroup && parent->GetType() != TNT_CheckmarkGroup &&
          node->GetType() == TNT_Checkmark)
        CopyCheckmarkGroupParams(oldParent.Get(), node.Get());
    }
    const Qel::CPtr<ITemplateNode> now = node->GetParent();
    if (targetParent && now == targetParent) {
      const int c = IndexInParent(node.Get());
      // With A B C D and B as target, t is 1. D at 3 lies past 1, so n becomes 1 and D goes to
      // index 2, giving A B D C. A at 0 does not: taking it out moves B up to 0, so index 1 is
      // already the place after B and n stays 0.
      if (c > t + n) ++n;
      const Qel::CPtr<ITemplateNodes> siblings = now->GetChildren();
      const int wanted = std::min(t + n, siblings->GetCount() - 1);
      if (c != wanted) siblings->MoveNode(node.Get(), wanted);
    } else if (now.Get() == target && !IsCollapsed()) {
      // Under an expanded target the nodes go to the front in their dragged order. Under a
      // collapsed one a newly moved node stays at the end, where MoveNodeTo put it.
      target->GetChildren()->MoveNode(node.Get(), m++);
    }
  }
  step.Commit(selection, true);
}
