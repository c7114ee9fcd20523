// The commands that hand the selected blocks to the engine's image analysis: a field name from the caption beside
// a block, the marking of text blocks, regions fitted to the print, the splitters of tables. Each is one undo step
// that keeps the selection.

#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "EngineDefinitionTables.h"
#include "EngineDetection.h"
#include "QelMessage.h"
#include "Tools/ItemNameCheck.h"
#include "Tools/SelectionUndo.h"
#include "WexApp.h"

using namespace FormsController;

namespace {

// The view's one message for a suggestion that is no valid name (the name tool shows it too).
const char* const kCantSuggestValidName = "MSG_SH_CANT_SUGGEST_VALID_NAME";

// The command handlers use the result unchecked, so a box of another kind, or one without a block,
// is raised here as an internal error.
Qel::CPtr<ITemplateBlock> BlockOfBox(CBox* box) {
  auto* blockBox = dynamic_cast<CTemplateBlockBox*>(box);
  if (!blockBox || !blockBox->GetBlock()) Qel::GenerateInternalError();
  return blockBox->GetBlock();
}

}  // namespace

// The suggested name is written to the block's field, so the command needs block mode, exactly one
// selected box and a block that has a field.
bool CTemplateBoxView::CanAutodetectFieldName() const {
  if (!m_blockMode || !CanEditBlocks() || GetSelectedCount() != 1) return false;
  auto* box = dynamic_cast<CTemplateBlockBox*>(GetSelectedBox(0));
  return box && box->GetBlock() && box->GetBlock()->GetField();
}

// Only text blocks have a marking: the command is offered while every selected box is one.
bool CTemplateBoxView::CanDetectMarking() const {
  // An empty selection is refused here, because the loop below would let it through.
  if (!GetCurrentPage() || !CanEditBlocks() || GetSelectedCount() == 0) return false;
  for (int i = 0; i < GetSelectedCount(); ++i) {
    auto* box = dynamic_cast<CTemplateBlockBox*>(GetSelectedBox(i));
    if (!box || !box->GetBlock() || box->GetBlock()->GetType() != TBT_Text) return false;
  }
  return true;
}

// Block mode and a single selection are preconditions that CanAutodetectFieldName tests. A block
// without a field ends the command quietly, before an undo step is opened.
void CTemplateBoxView::OnAutodetectFieldName() {
  if (!m_blockMode || GetSelectedCount() != 1) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateBlock> block = BlockOfBox(GetSelectedBox(0));
  const Qel::CPtr<ITemplateNode> field = block->GetField();
  if (!field) return;
  // The step's selection names the field node, not the block whose box is selected, because the
  // field is what gets renamed.
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(field.Get())});
  // Declared outside the inner braces so that the wait cursor ends with them, before a message box
  // can appear, while the name lives on.
  Qel::CUnicodeString name;
  {
    Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_AUTODETECT_FIELD_NAME"));
    name = PageTemplateAnalysis(block->GetPageTemplate().Get())->SuggestFieldName(block.Get());
  }
  // Trimmed before the check, so that blanks around a suggestion neither count against it nor
  // reach the field: " Total " is stored as "Total".
  name = name.Q().trimmed();
  if (CheckItemName(name))
    field->SetName(name);
  else
    Qel::MessageBoxW(Qel::CMessage(kCantSuggestValidName), Qel::MB_OK | Qel::MB_ICONERROR, Qel::CUnicodeString(),
                     TopLevelWindow());
  // Reached on both branches; after a rejected suggestion the field simply keeps its old name.
  step.CommitKeepSelection(false);
}

// Works in two passes: the first collects every block and checks its type, the second runs the
// detection. A selection with a wrong box is therefore reported before the undo step opens and
// before any block is touched.
void CTemplateBoxView::OnDetectMarking() {
  if (!GetCurrentPage()) Qel::GenerateInternalError();
  Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_DETECT_MARKING_PROCESS"));
  // The two lists are filled side by side: the objects tell the undo step what was selected, the
  // blocks are what the analysis works on.
  CSelectionUndoEvent::CSelection objects;
  std::vector<Qel::CPtr<ITemplateBlock>> blocks;
  for (int i = 0; i < GetSelectedCount(); ++i) {
    objects.push_back(GetSelectedBox(i)->GetObject());
    blocks.push_back(BlockOfBox(GetSelectedBox(i)));
    if (blocks.back()->GetType() != TBT_Text) Qel::GenerateInternalError();
  }
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), objects);
  for (const Qel::CPtr<ITemplateBlock>& block : blocks)
    PageTemplateAnalysis(block->GetPageTemplate().Get())->DetectMarking(block.Get());
  step.CommitKeepSelection(false);
}

// Any box that shows a block is accepted here, whatever the block's type.
void CTemplateBoxView::OnAdjustBlockRegions() {
  Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_BLOCK_REGION_ADJUSTING"));
  CSelectionUndoEvent::CSelection objects;
  std::vector<Qel::CPtr<ITemplateBlock>> blocks;
  // The blocks are taken before the first change: each change rebuilds boxes.
  for (int i = 0; i < GetSelectedCount(); ++i) {
    objects.push_back(GetSelectedBox(i)->GetObject());
    blocks.push_back(BlockOfBox(GetSelectedBox(i)));
  }
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), objects);
  for (const Qel::CPtr<ITemplateBlock>& block : blocks)
    PageTemplateAnalysis(block->GetPageTemplate().Get())->AdjustBlockRegion(block.Get());
  step.CommitKeepSelection(false);
}

// A block counts as a table when TableTemplateBlock returns something for it; one selected box
// that fails this switches the command off.
bool CTemplateBoxView::CanDetectSplitters() const {
  if (!CanEditBlocks() || GetSelectedCount() == 0) return false;
  for (int i = 0; i < GetSelectedCount(); ++i) {
    auto* box = dynamic_cast<CTemplateBlockBox*>(GetSelectedBox(i));
    if (!box || !box->GetBlock() || !TableTemplateBlock(box->GetBlock().Get())) return false;
  }
  return true;
}

void CTemplateBoxView::OnDetectVerticalSplitters() { DetectSplitters(true); }

void CTemplateBoxView::OnDetectHorizontalSplitters() { DetectSplitters(false); }

// Shared body of both splitter commands: the flag picks the wait message and the analysis call,
// the rest is the same for either direction.
void CTemplateBoxView::DetectSplitters(bool vertical) {
  Wex::CWaitCursor wait(
      Qel::CMessage(vertical ? "MSG_SH_DETECTING_VERTICAL_SPLITTERS" : "MSG_SH_DETECTING_HORIZONTCAL_SPLITTERS"));
  CSelectionUndoEvent::CSelection objects;
  std::vector<Qel::CPtr<ITemplateBlock>> tables;
  for (int i = 0; i < GetSelectedCount(); ++i) {
    objects.push_back(GetSelectedBox(i)->GetObject());
    tables.push_back(BlockOfBox(GetSelectedBox(i)));
    if (!TableTemplateBlock(tables.back().Get())) Qel::GenerateInternalError();
  }
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), objects);
  for (const Qel::CPtr<ITemplateBlock>& table : tables) {
    // Fetched anew for each table from its own page template, so a selection that spans several
    // pages is handled too.
    const Qel::CPtr<IPageTemplateAnalysis> analysis = PageTemplateAnalysis(table->GetPageTemplate().Get());
    vertical ? analysis->DetectVerticalSplitters(table.Get()) : analysis->DetectHorizontalSplitters(table.Get());
  }
  step.CommitKeepSelection(false);
}
