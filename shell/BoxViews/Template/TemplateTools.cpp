/*
 * Decides which operation a mouse click or drag starts on a template page, given the active tool,
 * the modifier keys and the box under the pointer. The tools change nothing themselves: they
 * return an operation object, or null when the gesture means nothing there. Over a table or
 * another box, the box's own operations are usually asked first, and creating or detecting blocks
 * comes after. Availability depends on the view's block mode and, for the block tools, on whether
 * blocks may be edited. One function registers the whole set with the view.
 */
#include "BoxViews/Template/TemplateTools.h"

#include "BoxViews/Common/BaseBox.h"
#include "BoxViews/Template/TemplateTableBox.h"
#include "BoxViews/Template/TemplateTableOperations.h"
#include "QelMessage.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Template/TemplateBoxesDragOperation.h"
#include "BoxViews/Template/TemplateDetectOperations.h"
#include "BoxViews/Template/TemplateInstanceOperations.h"
#include "BoxViews/Template/TemplateTextOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "Tools/ModifierKeys.h"

#include <functional>

using namespace FormsController;

namespace {

// Searches depth first and stops at the first descendant that still needs a region. The node
// passed in is not tested itself, so a section without children gives false.
bool HasFieldWithoutRegion(ITemplateNode* node) {
  const Qel::CPtr<ITemplateNodes> children = node->GetChildNodes();
  // A null child list is treated like an empty one: the loop does not run.
  for (int i = 0; children && i < children->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> child = children->GetAt(i);
    if (!TemplateNodeNeedsNoRegion(child.Get()) || HasFieldWithoutRegion(child.Get())) return true;
  }
  return false;
}

// False both off the template pages and on a page whose section is read-only, so callers need no
// separate page test.
bool IsWritablePageAt(CBoxView* view, const Qel::CPoint& point) {
  auto* page = dynamic_cast<CTemplatePage*>(view->PageAt(point.x, point.y, false));
  return page && !IsSectionReadOnly(page->GetPageTemplate()->GetSection().Get());
}

}  // namespace

CTemplateBoxCreateTool::CTemplateBoxCreateTool(CTemplateBoxView* view, int commandId, int blockType)
    : CBoxTool(view, commandId), m_templateView(view), m_blockType(blockType) {}

bool CTemplateBoxCreateTool::IsAvailable() {
  if (!CBoxTool::IsAvailable() || !m_templateView->CanEditBlocks()) return false;
  // Separators, anchors, static text and anchor barcodes belong to the mode where GetBlockMode is
  // false, the other types to the mode where it is true. With block mode on, TBT_Anchor gives true
  // == true and is unavailable, while TBT_Text gives false == true and stays available. Type -1 is
  // not an anchor kind, so it needs block mode too.
  const bool anchorKind = m_blockType == TBT_Separator || m_blockType == TBT_Anchor || m_blockType == TBT_StaticText ||
                          m_blockType == TBT_AnchorBarcode;
  if (anchorKind == m_templateView->GetBlockMode()) return false;
  // The region tool is of use only while some field still lacks a region.
  if (m_blockType == -1) return HasFieldWithoutRegion(m_templateView->GetSection().Get());
  return true;
}

std::unique_ptr<CClickOperation> CTemplateBoxCreateTool::CreateClickOperation(const Qel::CPoint& point, unsigned flags,
                                                                              CBox* box) {
  if (auto* table = dynamic_cast<CTemplateTableBox*>(box)) {
    // Used only as a probe: if the table would start a drag at this point, the click is left
    // alone, and the operation just built is discarded at once.
    if (table->CreateDragOperationAt(point, flags)) return nullptr;
    const bool tableTool = m_blockType == TBT_Table;
    std::unique_ptr<CClickOperation> own;
    // The modifiers are tried in the order Alt, Shift, Control and the first one held wins, so
    // Alt+Shift counts as Alt. Only the table tool adds splitters this way.
    if (flags & MKF_Alt) {
      if (tableTool && table->CanAddHorzSplitterAt(point.x, point.y))
        own = std::make_unique<CTemplateTableSplitterAddOperation>(m_view, point, table, true);
    } else if (flags & MKF_Shift) {
      if (tableTool && table->CanAddVertSplitterAt(point.x, point.y))
        own = std::make_unique<CTemplateTableSplitterAddOperation>(m_view, point, table, false);
    } else if (flags & MKF_Control) {
      // Deleting is not tied to the table tool: Control+click on a splitter works with whichever
      // creation tool is active.
      if (table->FindHorzSplitterAt(point.x, point.y) || table->FindVertSplitterAt(point.x, point.y))
        own = std::make_unique<CTemplateTableSplitterDeleteOperation>(m_view, point, table);
    }
    // Also reached when a modifier was held but its splitter edit did not apply. The table tool
    // leaves the column's block type open, while other tools pass their own type.
    if (!own)
      own =
          table->CreateColumnAddOperation(point.x, point.y, tableTool ? CTemplateTableBox::kAnyBlockType : m_blockType);
    // When the table offers nothing, the click goes on to the general handling below, as for any
    // other box.
    if (own) return own;
  }
  // Shift finds a block of the tool's type at the point; groups, pictures, tables and exclusions are not found.
  if ((flags & MKF_Shift) && m_blockType != -1 && IsWritablePageAt(m_view, point)) {
    switch (m_blockType) {
    case TBT_CheckmarkGroup:
    case TBT_Picture:
    case TBT_Table:
    case TBT_Group:
    case TBT_Exclusion:
      break;
    default:
      return std::make_unique<CDetectTemplateBlockClickOperation>(m_view, point, m_blockType);
    }
  }
  // The fallback for what is left: plain clicks, the region tool, the types skipped above, and
  // Shift+click off a writable page.
  return std::make_unique<CBoxActivateOperation>(m_view, point, (flags & MKF_Control) != 0);
}

// The order of the tests sets the priority: the box's own drag, then table splitters, then
// changing the parts of the selected box, and only then detecting or drawing a block. Moving a
// test changes what the same gesture does.
std::unique_ptr<CDragOperation> CTemplateBoxCreateTool::CreateDragOperation(const Qel::CPoint& point, unsigned flags,
                                                                            CBox* box) {
  if (box)
    if (std::unique_ptr<CDragOperation> own = box->CreateDragOperationAt(point, flags)) return own;
  if (auto* table = dynamic_cast<CTemplateTableBox*>(box); table && m_blockType == TBT_Table)
    if (table->CanAddHorzSplitterAt(point.x, point.y) || table->CanAddVertSplitterAt(point.x, point.y))
      return std::make_unique<CTemplateTableSplitterAddDragOperation>(m_view, point, table);
  // This comes before the Shift detection below. With one movable box selected whose parts can
  // change, Shift+drag therefore edits that box, and detection is reached only with another
  // selection.
  if ((flags & (MKF_Shift | MKF_Alt)) && m_view->GetSelectedCount() == 1) {
    CBox* selected = m_view->GetSelectedBox(0);
    if (selected->CanChangeParts() && selected->CanMove())
      return std::make_unique<CBoxPartChangeOperation>(m_view, point, selected);
  }
  // From here on new blocks would be made, so the drag must start on a page whose section is
  // writable.
  auto* page = dynamic_cast<CTemplatePage*>(m_view->PageAt(point.x, point.y, false));
  if (!page || IsSectionReadOnly(page->GetPageTemplate()->GetSection().Get())) return nullptr;
  // Shift finds blocks of the tool's type in the rectangle instead of drawing one (for the table tool, a ruled table
  // with its splitters).
  if ((flags & MKF_Shift) && m_blockType != -1 && m_blockType != TBT_Picture && m_blockType != TBT_Group &&
      m_blockType != TBT_Exclusion) {
    // Checkmark groups have a detection operation of their own, which needs no block type.
    if (m_blockType == TBT_CheckmarkGroup)
      return std::make_unique<CDetectTemplateCheckmarkGroupOperation>(m_view, point);
    return std::make_unique<CDetectTemplateBlockDragOperation>(m_view, point, m_blockType);
  }
  // Without detection the rectangle is drawn by hand. The two group types have their own
  // operations; the remaining types, including -1 for an existing field's region, share the last
  // one.
  if (m_blockType == TBT_CheckmarkGroup)
    return std::make_unique<CCreateRadiogroupBlockOperation>(m_templateView, point);
  if (m_blockType == TBT_Group)
    return std::make_unique<CCreateTemplateGroupBlockOperation>(m_templateView, point, m_blockType);
  return std::make_unique<CCreateTemplateBlockOperation>(m_templateView, point, m_blockType);
}

// Each tool is handed over as a unique_ptr but keeps a plain pointer to the view, so the view must
// outlive its tools.
void AddTemplateCreateTools(CTemplateBoxView* view) {
  // Pairs each command id with its block type. A new block type needs a row here to get a creation
  // tool; the -1 row is the tool for regions of existing fields.
  static const struct {
    int command;
    int type;
  } tools[] = {{0x9EA0, TBT_Group},
               {0x9F73, TBT_Exclusion},
               {0x9CCB, TBT_Text},
               {0x9CCC, TBT_StaticText},
               {0x9CCD, TBT_Checkmark},
               {0x9CCE, TBT_CheckmarkGroup},
               {0x9CCF, TBT_Barcode},
               {0x9CD0, TBT_Separator},
               {0x9CD1, TBT_Anchor},
               {0x9F1F, TBT_AnchorBarcode},
               {0x9D4E, TBT_Picture},
               {0x9D52, TBT_Table},
               {0x9F1D, -1}};
  for (const auto& tool : tools) view->AddTool(std::make_unique<CTemplateBoxCreateTool>(view, tool.command, tool.type));
  view->AddTool(std::make_unique<CTemplateBoxAutodetectTool>(view));
  view->AddTool(std::make_unique<CCopyImageTextTool>(view));
  view->AddTool(std::make_unique<CSuggestTemplateBoxNameTool>(view));
  view->AddTool(std::make_unique<CContinueBlockRegionTool>(view));
  view->AddTool(std::make_unique<CCreateNewInstanceTool>(view));
  view->AddTool(std::make_unique<CTemplateTableColumnCreateTool>(view));
  view->AddTool(std::make_unique<CTemplateTableSplitterAddTool>(view));
  view->AddTool(std::make_unique<CTemplateTableSplitterDeleteTool>(view));
}

CTemplateBoxAutodetectTool::CTemplateBoxAutodetectTool(CTemplateBoxView* view)
    : CBoxTool(view, kCommandId), m_templateView(view) {}

bool CTemplateBoxAutodetectTool::IsAvailable() { return CBoxTool::IsAvailable() && m_templateView->CanEditBlocks(); }

std::unique_ptr<CClickOperation> CTemplateBoxAutodetectTool::CreateClickOperation(const Qel::CPoint& point,
                                                                                  unsigned flags, CBox*) {
  // A click with any of the three modifiers starts nothing, although Shift is accepted for drags.
  if ((flags & (MKF_Shift | MKF_Control | MKF_Alt)) || !IsWritablePageAt(m_view, point)) return nullptr;
  return std::make_unique<CDetectTemplateBlockClickOperation>(m_view, point, kAnyDetectionType);
}

std::unique_ptr<CDragOperation> CTemplateBoxAutodetectTool::CreateDragOperation(const Qel::CPoint& point,
                                                                                unsigned flags, CBox*) {
  if (!IsWritablePageAt(m_view, point)) return nullptr;
  // Only Shift is looked at here; with Control or Alt alone the drag detects any type, as without
  // keys.
  if (flags & MKF_Shift) return std::make_unique<CDetectTemplateBlockCustomDragOperation>(m_view, point);
  return std::make_unique<CDetectTemplateBlockDragOperation>(m_view, point, kAnyDetectionType);
}

// ---- table tools

CTemplateTableTool::CTemplateTableTool(CTemplateBoxView* view, int commandId)
    : CBoxTool(view, commandId), m_templateView(view) {}

// The table count is read on each call, so the answer follows tables being added to or removed
// from the view.
bool CTemplateTableTool::IsAvailable() {
  return CBoxTool::IsAvailable() && m_templateView->GetTableBoxCount() > 0 && m_templateView->GetBlockMode();
}

Qel::CUnicodeString CTemplateTableColumnCreateTool::GetToolPrompt() {
  return Qel::CMessage("MSG_SH_CREATE_COLUMN_PROMPT");
}

std::unique_ptr<CClickOperation> CTemplateTableColumnCreateTool::CreateClickOperation(const Qel::CPoint& point,
                                                                                      unsigned, CBox* box) {
  // May still be null over a table, when it offers no column at that point.
  if (auto* table = dynamic_cast<CTemplateTableBox*>(box))
    return table->CreateColumnAddOperation(point.x, point.y, CTemplateTableBox::kAnyBlockType);
  return nullptr;
}

std::unique_ptr<CDragOperation> CTemplateTableColumnCreateTool::CreateDragOperation(const Qel::CPoint& point,
                                                                                    unsigned flags, CBox* box) {
  // This tool has no drag of its own, but whatever the box under the pointer can do by dragging
  // still works.
  return box ? box->CreateDragOperationAt(point, flags) : nullptr;
}

Qel::CUnicodeString CTemplateTableSplitterAddTool::GetToolPrompt() {
  // Once a drag is under way the modifiers no longer affect the prompt, so the state is tested
  // before the keys.
  if (GetState() == TS_Dragging) return Qel::CMessage("MSG_SH_ADD_SEPARATOR_PROMPT");
  const unsigned keys = GetModifierKeyFlags();
  if (keys & MKF_Shift) return Qel::CMessage("MSG_SH_ADD_VERT_SEPARATOR_PROMPT");
  if (keys & MKF_Alt) return Qel::CMessage("MSG_SH_ADD_HORZ_SEPARATOR_PROMPT");
  return Qel::CMessage("MSG_SH_ADD_SEPARATOR_PROMPT");
}

std::unique_ptr<CClickOperation> CTemplateTableSplitterAddTool::CreateClickOperation(const Qel::CPoint& point,
                                                                                     unsigned flags, CBox* box) {
  auto* table = dynamic_cast<CTemplateTableBox*>(box);
  // The same probe as in the creation tool: where the table would start a drag, the click is
  // ignored.
  if (!table || table->CreateDragOperationAt(point, flags)) return nullptr;
  // Alt where no horizontal splitter fits does not end the search; if Shift is held too, the
  // vertical one is tried next. A click without either key adds nothing.
  if ((flags & MKF_Alt) && table->CanAddHorzSplitterAt(point.x, point.y))
    return std::make_unique<CTemplateTableSplitterAddOperation>(m_view, point, table, true);
  if ((flags & MKF_Shift) && table->CanAddVertSplitterAt(point.x, point.y))
    return std::make_unique<CTemplateTableSplitterAddOperation>(m_view, point, table, false);
  return nullptr;
}

std::unique_ptr<CDragOperation> CTemplateTableSplitterAddTool::CreateDragOperation(const Qel::CPoint& point,
                                                                                   unsigned flags, CBox* box) {
  if (!box) return nullptr;
  // The table's own drag comes first, so a press where it offers one does not start a new
  // splitter.
  if (std::unique_ptr<CDragOperation> own = box->CreateDragOperationAt(point, flags)) return own;
  auto* table = dynamic_cast<CTemplateTableBox*>(box);
  // One possible direction is enough to begin, because the operation works out from the current
  // point what a release would do.
  if (table && (table->CanAddHorzSplitterAt(point.x, point.y) || table->CanAddVertSplitterAt(point.x, point.y)))
    return std::make_unique<CTemplateTableSplitterAddDragOperation>(m_view, point, table);
  return nullptr;
}

Qel::CUnicodeString CTemplateTableSplitterDeleteTool::GetToolPrompt() {
  return Qel::CMessage("MSG_SH_DELETE_SEPARATOR_PROMPT");
}

std::unique_ptr<CClickOperation> CTemplateTableSplitterDeleteTool::CreateClickOperation(const Qel::CPoint& point,
                                                                                        unsigned, CBox* box) {
  auto* table = dynamic_cast<CTemplateTableBox*>(box);
  // Either kind of splitter under the pointer will do; the operation receives just the point and
  // the table, not which kind was found.
  if (table && (table->FindHorzSplitterAt(point.x, point.y) || table->FindVertSplitterAt(point.x, point.y)))
    return std::make_unique<CTemplateTableSplitterDeleteOperation>(m_view, point, table);
  return nullptr;
}
