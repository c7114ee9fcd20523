/*
 * Turns clicks and drawn rectangles on a template page into engine detection calls. An operation
 * converts its point or rectangle from view to image pixels, settles the block types, and calls
 * the page template's analysis. The engine's answer is not read: for clicks and block drags, the
 * new blocks are found by comparing the page's active boxes before and after the call, so the
 * recording has to come first. That difference is then committed to the undo step as the new
 * selection. Rectangles too small to be a drag end the operation before anything is touched.
 */
#include "BoxViews/Template/TemplateDetectOperations.h"

#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "BoxViews/Template/CheckmarkGroupDetectParamsDlg.h"
#include "BoxViews/Template/SelectBlockTypesDialog.h"
#include "EngineDetection.h"
#include "QelMessage.h"
#include "Tools/SelectionUndo.h"
#include "WexApp.h"

#include <functional>
#include <unordered_set>

using namespace FormsController;

namespace {

// Raises an internal error for any other kind of view, so callers use the result without a null
// check.
CTemplateBoxView* TemplateView(CBoxView* view) {
  auto* templateView = dynamic_cast<CTemplateBoxView*>(view);
  if (!templateView) Qel::GenerateInternalError();
  return templateView;
}

// A page without a page template is refused like a page of the wrong kind, so callers may call
// through GetPageTemplate() at once.
CTemplatePage* TemplatePageOf(CPage* page) {
  auto* templatePage = dynamic_cast<CTemplatePage*>(page);
  if (!templatePage || !templatePage->GetPageTemplate()) Qel::GenerateInternalError();
  return templatePage;
}

// The active boxes of a page in drawing order.
void WalkActiveBoxes(CPage* page, const std::function<void(CBox*)>& visit) {
  // The lambda is held in a std::function because it has to call itself. A parent is visited
  // before its children, and an inactive box is passed over while its children are still walked,
  // so an active box below an inactive one is found.
  std::function<void(CBox*)> walk = [&](CBox* box) {
    for (int i = 0; i < box->GetChildCount(); ++i) {
      CBox* child = box->GetChild(i);
      if (child->IsActive()) visit(child);
      walk(child);
    }
  };
  walk(page->GetRootBox());
}

using CBoxSet = std::unordered_set<const CBox*>;

// The pointers serve only as identities for the later comparison. The 31 is just the starting
// number of buckets, not a limit.
CBoxSet RecordBoxes(CPage* page) {
  CBoxSet boxes(31);
  WalkActiveBoxes(page, [&](CBox* box) { boxes.insert(box); });
  return boxes;
}

// The blocks of the boxes that are not in the recorded set, in drawing order.
CSelectionUndoEvent::CSelection NewBlocks(CPage* page, const CBoxSet& before) {
  // Active boxes that are new but are not block boxes are left out of the selection. The list
  // stays empty when the engine added nothing.
  CSelectionUndoEvent::CSelection objects;
  WalkActiveBoxes(page, [&](CBox* box) {
    if (before.count(box)) return;
    if (auto* block = dynamic_cast<CTemplateBlockBox*>(box))
      objects.push_back(Qel::CPtr<Qel::IObject>(block->GetBlock().Get()));
  });
  return objects;
}

QWidget* TopLevel(CBoxView* view) { return view->GetSafeHwnd()->window(); }

// Runs the engine call in one undo step that undo takes back to the page template, and selects what it added.
void SelectNewBoxes(CTemplateBoxView* view, CPage* page, const std::function<void()>& call) {
  // The step is opened with the page template's object as the selection to return to, and before
  // the engine call, so that the changes fall inside it.
  CSelectionUndoStep step(view->GetUndoStack().Get(), TopLevel(view),
                          CSelectionUndoEvent::CSelection{page->GetObject()});
  // Has to be recorded before the call: taken afterwards, the new boxes would count as old and
  // nothing would be selected. If the call throws, Commit is not reached.
  const CBoxSet before = RecordBoxes(page);
  call();
  step.Commit(NewBlocks(page, before), true);
}

Qel::CArray<Qel::CRect> RegionOf(const Qel::CRect& rect) { return {rect}; }

}  // namespace

// The view's block mode matters only for the two "any" values; a concrete type is handed on even
// if it belongs to the other mode.
void GetDetectionTypes(CBoxView* view, int blockType, Qel::CArray<int>& types) {
  CTemplateBoxView* templateView = TemplateView(view);
  types.clear();
  if (blockType == -1 || blockType == kAnyDetectionType) {
    if (templateView->GetBlockMode())
      types = {TBT_Text, TBT_Barcode, TBT_Checkmark};
    else
      types = {TBT_Separator, TBT_Anchor, TBT_StaticText, TBT_AnchorBarcode};
    return;
  }
  types.push_back(blockType);
}

void ChooseDetectionTypes(CBoxView* view, Qel::CArray<int>& types) {
  CTemplateBoxView* templateView = TemplateView(view);
  // Cleared before the dialog opens, so a cancelled dialog leaves the list empty whatever the
  // caller passed in. OK without a chosen type counts as an internal error, which lets callers
  // read an empty list as a cancel.
  types.clear();
  const bool fieldBlocks = templateView->GetBlockMode();
  CSelectBlockTypesDialog dialog(fieldBlocks);
  dialog.Create(view->GetSafeHwnd());
  dialog.SetTitle(
      Qel::CMessage(fieldBlocks ? "MSG_SH_SELECT_FIELD_TYPE_FOR_SEARCH" : "MSG_SH_SELECT_ANCHOR_TYPE_FOR_SEARCH"));
  dialog.DisableTypes({TBT_Group, TBT_Table, TBT_CheckmarkGroup, TBT_Picture});
  if (dialog.DoModal() != Qel::IDOK) return;
  dialog.GetSelectedTypes(types);
  if (types.empty()) Qel::GenerateInternalError();
}

CDetectTemplateBlockClickOperation::CDetectTemplateBlockClickOperation(CBoxView* view, const Qel::CPoint& point,
                                                                       int blockType)
    : CBoxClickOperation(view, point), m_blockType(blockType) {}

Qel::CUnicodeString CDetectTemplateBlockClickOperation::GetPrompt() {
  return Qel::CMessage(m_blockType == kAnyDetectionType ? "MSG_SH_ADV_AUTODETECT_FIELDS_PROMPT"
                                                        : "MSG_SH_AUTODETECT_FIELDS_PROMPT");
}

void CDetectTemplateBlockClickOperation::Execute() {
  CPage* page = m_view->GetCurrentPage();
  // A click beside the page does nothing; the test is made in view coordinates, before the point
  // is converted for the engine.
  if (!page || !page->GetRect(false).PtInRect(m_point)) return;
  Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_AUTODETECT_FIELD_AT_POINT"));
  Qel::CArray<int> types;
  GetDetectionTypes(m_view, m_blockType, types);
  CTemplatePage* templatePage = TemplatePageOf(page);
  const Qel::CPoint at = templatePage->ViewToImage(m_point);
  SelectNewBoxes(TemplateView(m_view), page,
                 [&] { PageTemplateAnalysis(templatePage->GetPageTemplate().Get())->DetectBlockAtPoint(at, types); });
}

CDetectTemplateDragOperation::CDetectTemplateDragOperation(CBoxView* view, const Qel::CPoint& start)
    : CBoxDragOperation(view, start) {
  // Without a page under the start point the rectangle stays null, and CanBegin then refuses the
  // drag.
  if (CPage* page = view->PageAt(start.x, start.y, false)) m_pageRect = page->GetRect(false);
}

Qel::CUnicodeString CDetectTemplateDragOperation::GetPrompt() {
  return Qel::CMessage("MSG_SH_AUTODETECT_FIELDS_PROMPT");
}

Qel::CRect CDetectTemplateDragOperation::DraggedRect() const {
  // The drag may run in any direction, so the corners are put in order before measuring. From (50,
  // 80) to (20, 60) the band becomes 20..50 by 60..80, 30 wide and 20 high, and counts. A band 3
  // wide and 200 high is dropped, one 4 by 4 is kept.
  Qel::CRect band(m_start.x, m_start.y, m_current.x, m_current.y);
  band.NormalizeRect();
  if (band.Width() <= 3 || band.Height() <= 3) return {};
  return band;
}

CDetectTemplateBlockDragOperation::CDetectTemplateBlockDragOperation(CBoxView* view, const Qel::CPoint& start,
                                                                     int blockType)
    : CDetectTemplateDragOperation(view, start), m_blockType(blockType) {}

void CDetectTemplateBlockDragOperation::Commit() {
  const Qel::CRect band = DraggedRect();
  if (band.IsRectNull()) return;
  CPage* page = m_view->GetCurrentPage();
  CTemplatePage* templatePage = TemplatePageOf(page);
  const Qel::CArray<Qel::CRect> region = RegionOf(templatePage->ViewToImage(band));
  Qel::CArray<int> types;
  GetDetectionTypes(m_view, m_blockType, types);
  Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_AUTODETECT_FIELDS_IN_REGION"));
  const Qel::CPtr<IPageTemplate> pageTemplate = templatePage->GetPageTemplate();
  SelectNewBoxes(TemplateView(m_view), page, [&] {
    // A table has its own engine call, which takes no list of types; the other types, and the
    // "any" values, go through DetectBlocks.
    if (m_blockType == TBT_Table) {
      if (region.empty()) Qel::GenerateInternalError();
      PageTemplateAnalysis(pageTemplate.Get())->DetectTable(region);
    } else {
      PageTemplateAnalysis(pageTemplate.Get())->DetectBlocks(types, region);
    }
  });
}

void CDetectTemplateBlockCustomDragOperation::Commit() {
  const Qel::CRect band = DraggedRect();
  if (band.IsRectNull()) return;
  CPage* page = m_view->GetCurrentPage();
  CTemplatePage* templatePage = TemplatePageOf(page);
  const CBoxSet before = RecordBoxes(page);
  const Qel::CArray<Qel::CRect> region = RegionOf(templatePage->ViewToImage(band));
  Qel::CArray<int> types;
  // Asked before the undo step is opened, so cancelling the dialog returns without having started
  // one.
  ChooseDetectionTypes(m_view, types);
  if (types.empty()) return;
  CTemplateBoxView* view = TemplateView(m_view);
  CSelectionUndoStep step(view->GetUndoStack().Get(), TopLevel(view),
                          CSelectionUndoEvent::CSelection{page->GetObject()});
  Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_AUTODETECT_FIELDS_IN_PAGE"));
  PageTemplateAnalysis(templatePage->GetPageTemplate().Get())->DetectBlocks(types, region);
  m_view->InvalidateRect(&band, false);
  // Compared here rather than in SelectNewBoxes because an empty result has to be told apart: it
  // shows a message and returns without committing the step.
  const CSelectionUndoEvent::CSelection found = NewBlocks(page, before);
  if (found.empty()) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_NO_NEW_FIELDS_FOUND"), 0, Qel::CUnicodeString(), TopLevel(view));
    return;
  }
  step.Commit(found, true);
}

void CDetectTemplateCheckmarkGroupOperation::Commit() {
  const Qel::CRect band = DraggedRect();
  if (band.IsRectNull()) return;
  CTemplateBoxView* view = TemplateView(m_view);
  // The group is opened before the dialog and lasts until Commit returns, so it spans the engine
  // call. No boxes are recorded here and no selection is set, unlike in the other detecting drags.
  CUndoGroup group(view->GetUndoStack().Get());
  CTemplatePage* templatePage = TemplatePageOf(m_view->GetCurrentPage());
  const Qel::CArray<Qel::CRect> region = RegionOf(templatePage->ViewToImage(band));
  CCheckmarkGroupDetectParamsDlg dialog;
  dialog.Create(m_view->GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_AUTODETECT_FIELDS_IN_REGION"));
  PageTemplateAnalysis(templatePage->GetPageTemplate().Get())
      ->DetectCheckmarkGroup(dialog.GetText(), dialog.GetRadioChoice(), region);
}
