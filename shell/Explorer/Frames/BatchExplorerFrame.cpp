/*
 * Shows one batch in a frame of split views: its documents and pages as a grid or as thumbnails,
 * and a pane with the open document. The message map brings commands and menu states to the frame;
 * the update handlers take the selection from GetSelectedObjects and enable a command by what is
 * in it. The choice between grid and thumbnails is not held in the frame but in the program's
 * settings, one flag for test batches and one for the others, so frames of one kind switch
 * together. IsListMode reads that flag, and the layout, the lookup of the pages view and the
 * restoring of a selection follow it. The tree of views is loaded when the frame is made and
 * stored when it is destroyed.
 */
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExportCommands.h"

#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/FormView.h"
#include "EngineDocumentTree.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Frames/DocumentFrameCaption.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexApp.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace FormsController;
using namespace BatchExplorer;

namespace {

// The settings object wins when there is one; the setup value is read only without it. An empty
// text is the default there, and the constructor falls back to the built-in layout when the text
// does not load.
Qel::CUnicodeString StoredLayout() {
  if (const CShellSettings* settings = CShellSettings::Instance()) return settings->m_batchExplorerLayout;
  return Qel::CSetup<Qel::CUnicodeString>("Shell\\Frames", "BatchExplorerFrameLayoutString2", {}).Get();
}

// Writes to both places, so that a later run without a settings object still finds the last layout
// under the setup key. The key and the value name must stay the same as in StoredLayout.
void StoreLayout(const Qel::CUnicodeString& text) {
  if (CShellSettings* settings = CShellSettings::Instance()) settings->m_batchExplorerLayout = text;
  Qel::CSetup<Qel::CUnicodeString>("Shell\\Frames", "BatchExplorerFrameLayoutString2", {}).Set(text);
}

}  // namespace

// The grid is made with a bare new in NewGridView and no one here keeps the pointer for deletion:
// it deletes itself when its window is destroyed.
CBatchExplorerGrid::CBatchExplorerGrid(FormsController::IBatch* batch) : CBatchSuperGridView(batch) {
  SetDeleteOnDestroy(true);
}

// Answers the registered message that SwitchPagesView also sends. lParam carries the address of
// the sender's CObjectGroups, which must live until the call returns; the selected objects are
// appended to it as groups, and the return value says nothing about how many there were.
Wex::LRESULT CBatchExplorerGrid::OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  auto* groups = reinterpret_cast<CObjectGroups*>(lParam);
  if (!groups) Qel::GenerateInternalError();
  Qel::CArray<CTreeItem*> items;
  GetSelectedItems(items, false);
  // With nothing selected the sender's groups stay as they were; no empty group is added.
  if (items.empty()) return 0;
  // Rows of one kind form a group: a change of kind (documents, pages) starts a new group.
  auto kindOf = [](Qel::IObject* object) {
    // Three kinds only: 0 for a page, 1 for a document, 2 for everything else. Objects of
    // different other classes therefore share a group when their rows follow each other.
    return dynamic_cast<IPage*>(object) ? 0 : dynamic_cast<IDocument*>(object) ? 1 : 2;
  };
  // The group being filled. It is handed over when the kind changes, and kind -1 matches no
  // object, so the first one opens a group.
  std::unique_ptr<Qel::CArray<Qel::CPtr<Qel::IObject>>> group;
  int groupKind = -1;
  for (CTreeItem* item : items) {
    CObjectItem* objectItem = CObjectItem::FromTreeItem(item);
    Qel::IObject* object = objectItem ? objectItem->GetObject() : nullptr;
    // A row without an object is passed over and does not end the group: document, empty row,
    // document still gives one group of two.
    if (!object) continue;
    // Rows are not sorted by kind, only cut where it changes. Document, document, page, document
    // gives three groups, of two, one and one objects, so a receiver may meet several groups of
    // the same kind.
    if (!group || kindOf(object) != groupKind) {
      if (group) groups->push_back(std::move(group));
      group = std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>();
      groupKind = kindOf(object);
    }
    group->Add(Qel::CPtr<Qel::IObject>(object));
  }
  // The loop hands a group over only when the next one starts, so the last one is still waiting
  // here. It is null when no selected row had an object.
  if (group) groups->push_back(std::move(group));
  return 0;
}

// Tells the frame that the grid is now the view whose selection counts. A parent that is no
// explorer frame is simply not told.
Wex::LRESULT CBatchExplorerGrid::OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  if (auto* frame = dynamic_cast<CExplorerFrame*>(Wex::CWindow::FromHandlePermanent(GetParent())))
    frame->SetActiveView(GetSafeHwnd());
  // Leaves the message unhandled on purpose, so that the usual processing of the focus still takes
  // place after this.
  handled = false;
  return 0;
}

// The grid's map is followed by the frame's. There a handler that must know which command it
// serves, such as OnUndo, is mapped as a range even for a single id, since that form passes the id
// on. Menu states have no range form here: each id of a range has its own entry, so widening a
// range of commands also takes new update entries.
WEX_MESSAGE_MAP(CBatchExplorerGrid, CBatchSuperGridView,
                {Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CBatchExplorerGrid::OnGetObjects),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CBatchExplorerGrid::OnSetFocus)})

WEX_MESSAGE_MAP(
    CBatchExplorerFrame, CExplorerFrame,
    {Wex::MapCommandRange(CBatchExplorerFrame::ID_ADD_IMAGES, CBatchExplorerFrame::ID_ADD_IMAGES,
                          &CBatchExplorerFrame::OnAcquireImages),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_SCAN, CBatchExplorerFrame::ID_SCAN,
                          &CBatchExplorerFrame::OnAcquireImages),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_IMPORT_WITH_PROFILE, CBatchExplorerFrame::ID_IMPORT_WITH_PROFILE,
                          &CBatchExplorerFrame::OnAcquireImages),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_RECENT_PROFILE_FIRST, CBatchExplorerFrame::ID_RECENT_PROFILE_LAST,
                          &CBatchExplorerFrame::OnAcquireImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_ADD_IMAGES, &CBatchExplorerFrame::OnUpdateAcquireImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_SCAN, &CBatchExplorerFrame::OnUpdateAcquireImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_IMPORT_WITH_PROFILE, &CBatchExplorerFrame::OnUpdateAcquireImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_RECENT_PROFILE_FIRST, &CBatchExplorerFrame::OnUpdateAcquireImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_RECENT_PROFILE_FIRST + 1, &CBatchExplorerFrame::OnUpdateAcquireImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_RECENT_PROFILE_FIRST + 2, &CBatchExplorerFrame::OnUpdateAcquireImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_RECENT_PROFILE_FIRST + 3, &CBatchExplorerFrame::OnUpdateAcquireImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_RECENT_PROFILE_LAST, &CBatchExplorerFrame::OnUpdateAcquireImages),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_RECOGNIZE, CBatchExplorerFrame::ID_RECOGNIZE,
                          &CBatchExplorerFrame::OnRecognize),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_RECOGNIZE_TEMPLATES, CBatchExplorerFrame::ID_RECOGNIZE_TEMPLATES,
                          &CBatchExplorerFrame::OnRecognize),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_RECOGNIZE, &CBatchExplorerFrame::OnUpdateRecognize),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_RECOGNIZE_TEMPLATES, &CBatchExplorerFrame::OnUpdateRecognize),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_ANALYZE, CBatchExplorerFrame::ID_ANALYZE,
                          &CBatchExplorerFrame::OnAnalyze),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND, CBatchExplorerFrame::ID_ANALYZE_FOREGROUND,
                          &CBatchExplorerFrame::OnAnalyze),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_ANALYZE, &CBatchExplorerFrame::OnUpdateDocumentsOrPages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_ANALYZE_FOREGROUND, &CBatchExplorerFrame::OnUpdateDocumentsOrPages),
     Wex::MapCommand(CBatchExplorerFrame::ID_CLEAR_ANALYSIS, &CBatchExplorerFrame::OnClearAnalysis),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_CLEAR_ANALYSIS, &CBatchExplorerFrame::OnUpdateDocuments),
     Wex::MapCommand(CBatchExplorerFrame::ID_CLEAR_RECOGNITION, &CBatchExplorerFrame::OnClearRecognition),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST, CBatchExplorerFrame::ID_PAGE_IMAGE_LAST,
                          &CBatchExplorerFrame::OnTransformPageImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST + 1, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST + 2, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST + 3, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST + 4, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST + 5, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PAGE_IMAGE_LAST, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapCommand(CBatchExplorerFrame::ID_SET_RESOLUTION, &CBatchExplorerFrame::OnSetResolution),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_SET_RESOLUTION, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapCommand(CBatchExplorerFrame::ID_VERIFY, &CBatchExplorerFrame::OnVerify),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_VERIFY, &CBatchExplorerFrame::OnUpdateDocumentsOrPages),
     Wex::MapCommand(CBatchExplorerFrame::ID_UPDATE_TO_LATEST, &CBatchExplorerFrame::OnUpdateToLatest),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_UPDATE_TO_LATEST, &CBatchExplorerFrame::OnUpdateDocuments),
     Wex::MapCommand(CBatchExplorerFrame::ID_SET_DEFINITION, &CBatchExplorerFrame::OnSetDefinition),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_SET_DEFINITION, &CBatchExplorerFrame::OnUpdateDocumentsOrPages),
     Wex::MapCommand(CBatchExplorerFrame::ID_MARK_ATTACHMENTS, &CBatchExplorerFrame::OnMarkAttachments),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_MARK_ATTACHMENTS, &CBatchExplorerFrame::OnUpdateDocumentsOrPages),
     Wex::MapCommand(CBatchExplorerFrame::ID_SEND_TO_STAGE, &CBatchExplorerFrame::OnSendToStage),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_SEND_TO_STAGE, &CBatchExplorerFrame::OnUpdateSendToStage),
     Wex::MapCommand(CBatchExplorerFrame::ID_CHANGE_BATCH_TYPE, &CBatchExplorerFrame::OnChangeBatchType),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_CHANGE_BATCH_TYPE, &CBatchExplorerFrame::OnUpdateChangeBatchType),
     Wex::MapCommand(CBatchExplorerFrame::ID_SHOW_BATCH_ERRORS, &CBatchExplorerFrame::OnShowBatchErrors),
     Wex::MapCommand(CBatchExplorerFrame::ID_NO_ACTION, &CBatchExplorerFrame::OnNoAction),
     Wex::MapCommand(CBatchExplorerFrame::ID_NEW_DEFINITION, &CBatchExplorerFrame::OnNewDefinition),
     Wex::MapCommand(CBatchExplorerFrame::ID_IMPORT_DEFINITION, &CBatchExplorerFrame::OnImportDefinition),
     Wex::MapCommand(CBatchExplorerFrame::ID_BATCH_PROPERTIES, &CBatchExplorerFrame::OnBatchProperties),
     Wex::MapCommand(CBatchExplorerFrame::ID_TREE_PANE, &CBatchExplorerFrame::OnToggleTreePane),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_TREE_PANE, &CBatchExplorerFrame::OnUpdateTreePane),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PANE_BATCH, &CBatchExplorerFrame::OnUpdateBatchPane),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PANE_CONTENTS, &CBatchExplorerFrame::OnUpdateContentsPane),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_BW_IMAGE, &CBatchExplorerFrame::OnUpdateBWImage),
     Wex::MapCommand(CBatchExplorerFrame::ID_SAVE_PAGE_IMAGES, &CBatchExplorerFrame::OnSavePageImages),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_SAVE_PAGE_IMAGES, &CBatchExplorerFrame::OnUpdatePageImages),
     Wex::MapCommand(CBatchExplorerFrame::ID_CHECK_RULES, &CBatchExplorerFrame::OnCheckRules),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_CHECK_RULES, &CBatchExplorerFrame::OnUpdateCheckRules),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_CLEAR_RECOGNITION, &CBatchExplorerFrame::OnUpdateDocuments),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_EXPORT, CBatchExplorerFrame::ID_EXPORT,
                          &CBatchExplorerFrame::OnExport),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_EXPORT_DATA_FILE, CBatchExplorerFrame::ID_EXPORT_DATA_FILE,
                          &CBatchExplorerFrame::OnExport),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_EXPORT_IMAGES, CBatchExplorerFrame::ID_EXPORT_IMAGES,
                          &CBatchExplorerFrame::OnExport),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EXPORT, &CBatchExplorerFrame::OnUpdateExport),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EXPORT_DATA_FILE, &CBatchExplorerFrame::OnUpdateExport),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EXPORT_IMAGES, &CBatchExplorerFrame::OnUpdateExport),
     Wex::MapCommandRange(ExportToDatabaseCommand, ExportToDatabaseCommand, &CBatchExplorerFrame::OnExport),
     Wex::MapUpdateUI(ExportToDatabaseCommand, &CBatchExplorerFrame::OnUpdateExport),
     Wex::MapCommand(CBatchExplorerFrame::ID_SHOW_GRID, &CBatchExplorerFrame::OnShowGrid),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_SHOW_GRID, &CBatchExplorerFrame::OnUpdateShowGrid),
     Wex::MapCommand(CBatchExplorerFrame::ID_SHOW_THUMBNAILS, &CBatchExplorerFrame::OnShowThumbnails),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_SHOW_THUMBNAILS, &CBatchExplorerFrame::OnUpdateShowThumbnails),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_EDIT_UNDO, CBatchExplorerFrame::ID_EDIT_REDO,
                          &CBatchExplorerFrame::OnUndo),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EDIT_UNDO, &CBatchExplorerFrame::OnUpdateUndo),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EDIT_REDO, &CBatchExplorerFrame::OnUpdateUndo),
     Wex::MapCommand(CBatchExplorerFrame::ID_EDIT_FIND, &CBatchExplorerFrame::OnFindCommand),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EDIT_FIND, &CBatchExplorerFrame::OnUpdateFind),
     Wex::MapCommand(CBatchExplorerFrame::ID_EDIT_COPY, &CBatchExplorerFrame::OnCopy),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EDIT_COPY, &CBatchExplorerFrame::OnUpdateCopy),
     Wex::MapCommand(CBatchExplorerFrame::ID_EDIT_CUT, &CBatchExplorerFrame::OnCut),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EDIT_CUT, &CBatchExplorerFrame::OnUpdateCopy),
     Wex::MapCommand(CBatchExplorerFrame::ID_EDIT_PASTE, &CBatchExplorerFrame::OnPaste),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_EDIT_PASTE, &CBatchExplorerFrame::OnUpdatePaste),
     Wex::MapCommand(CBatchExplorerFrame::ID_MERGE_DOCUMENTS, &CBatchExplorerFrame::OnMerge),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_MERGE_DOCUMENTS, &CBatchExplorerFrame::OnUpdateMerge),
     Wex::MapCommand(CBatchExplorerFrame::ID_SPLIT_DOCUMENTS, &CBatchExplorerFrame::OnSplit),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_SPLIT_DOCUMENTS, &CBatchExplorerFrame::OnUpdateSplit),
     Wex::MapCommand(CBatchExplorerFrame::ID_ASSEMBLE_DOCUMENTS, &CBatchExplorerFrame::OnAssemble),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_ASSEMBLE_DOCUMENTS, &CBatchExplorerFrame::OnUpdateDocuments),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_NEXT_RULE_ERROR, CBatchExplorerFrame::ID_PREVIOUS_RULE_ERROR,
                          &CBatchExplorerFrame::OnNavigate),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_NEXT_UNVERIFIED, CBatchExplorerFrame::ID_PREVIOUS_UNVERIFIED,
                          &CBatchExplorerFrame::OnNavigate),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_PREVIOUS_DOCUMENT, CBatchExplorerFrame::ID_NEXT_DOCUMENT,
                          &CBatchExplorerFrame::OnNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_NEXT_RULE_ERROR, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PREVIOUS_RULE_ERROR, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_NEXT_UNVERIFIED, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PREVIOUS_UNVERIFIED, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PREVIOUS_DOCUMENT, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_NEXT_DOCUMENT, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_FIRST,
                          CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_LAST, &CBatchExplorerFrame::OnSetDocumentPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_FIRST, &CBatchExplorerFrame::OnUpdateDocumentPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_FIRST + 1,
                      &CBatchExplorerFrame::OnUpdateDocumentPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_FIRST + 2,
                      &CBatchExplorerFrame::OnUpdateDocumentPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_FIRST + 3,
                      &CBatchExplorerFrame::OnUpdateDocumentPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_DOCUMENT_PRIORITY_LAST, &CBatchExplorerFrame::OnUpdateDocumentPriority),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_BATCH_PRIORITY_FIRST, CBatchExplorerFrame::ID_BATCH_PRIORITY_LAST,
                          &CBatchExplorerFrame::OnSetBatchPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_BATCH_PRIORITY_FIRST, &CBatchExplorerFrame::OnUpdateBatchPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_BATCH_PRIORITY_FIRST + 1, &CBatchExplorerFrame::OnUpdateBatchPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_BATCH_PRIORITY_FIRST + 2, &CBatchExplorerFrame::OnUpdateBatchPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_BATCH_PRIORITY_FIRST + 3, &CBatchExplorerFrame::OnUpdateBatchPriority),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_BATCH_PRIORITY_LAST, &CBatchExplorerFrame::OnUpdateBatchPriority),
     Wex::MapCommand(CBatchExplorerFrame::ID_PAGE_PROPERTIES, &CBatchExplorerFrame::OnPageProperties),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PAGE_PROPERTIES, &CBatchExplorerFrame::OnUpdatePageProperties),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_NEXT_UNASSEMBLED, CBatchExplorerFrame::ID_PREVIOUS_UNASSEMBLED,
                          &CBatchExplorerFrame::OnNavigateErrors),
     Wex::MapCommandRange(CBatchExplorerFrame::ID_NEXT_DOCUMENT_ERROR, CBatchExplorerFrame::ID_PREVIOUS_DOCUMENT_ERROR,
                          &CBatchExplorerFrame::OnNavigateErrors),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_NEXT_UNASSEMBLED, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PREVIOUS_UNASSEMBLED, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_NEXT_DOCUMENT_ERROR, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_PREVIOUS_DOCUMENT_ERROR, &CBatchExplorerFrame::OnUpdateNavigate),
     Wex::MapCommand(CBatchExplorerFrame::ID_FIND_NEXT, &CBatchExplorerFrame::OnFindNext),
     Wex::MapUpdateUI(CBatchExplorerFrame::ID_FIND_NEXT, &CBatchExplorerFrame::OnUpdateFind)})

CBatchExplorerFrame::CBatchExplorerFrame(IBatch* batch, bool testBatch)
    : CExplorerFrame(batch), m_testBatch(testBatch) {
  // A stored text that does not load is replaced by the default arrangement, so the frame has a
  // usable tree before the first view is made.
  if (!CViewLayoutNode::LoadFromString(m_layout, StoredLayout().Q())) BuildDefaultLayout(m_layout);
}

CBatchExplorerFrame::~CBatchExplorerFrame() {
  // The find dialog asks this frame to search: it goes with it.
  if (m_findDialog && m_findDialog->IsWindow()) m_findDialog->DestroyWindow();
  m_findDialog = nullptr;
  // Cut before the members go, so that no later clipboard signal reaches a frame that is being
  // destroyed.
  QObject::disconnect(m_clipboardWatch);
  // Frames for test batches and for other batches share one stored layout. When several are open,
  // the one destroyed last decides how the next one opens.
  StoreLayout(m_layout.ToString());
}

// Builds three nested splits: view 1 beside the rest, then the thumbnails beside the rest, then
// the grid beside the document pane. The tree holds all four views though CanShowView never allows
// them together: view 1 is refused, and of grid and thumbnails one is hidden. A change of mode
// thus needs only UpdateLayout, not another tree.
void CBatchExplorerFrame::BuildDefaultLayout(CViewLayoutNode& root) {
  root.ratio = {1, 4};
  root.orientation = 1;
  // Both branches of the root are reset before they are filled, so nothing a failed load may have
  // put there survives.
  root.first = {};
  root.first.viewId = 1;
  auto thumbnails = std::make_unique<CViewLayoutNode>(&root);
  thumbnails->ratio = {1, 4};
  thumbnails->orientation = 1;
  thumbnails->first.viewId = VIEW_THUMBNAILS;
  // The address of the thumbnails node stays valid when the node is moved into the root below:
  // moving a unique_ptr hands over the pointer and leaves the node where it is.
  auto grid = std::make_unique<CViewLayoutNode>(thumbnails.get());
  grid->SetViews({1, 3}, 0, VIEW_GRID, VIEW_DOCUMENT);
  // A branch that holds a further split gets kind 0 and a child; a branch that is a view keeps its
  // default kind and names the view in viewId.
  thumbnails->second.kind = 0;
  thumbnails->second.child = std::move(grid);
  root.second = {};
  root.second.kind = 0;
  root.second.child = std::move(thumbnails);
}

// A root object that is not a batch is an internal error here, not a null result, which is why
// callers such as NewGridView pass the answer on untested.
IBatch* CBatchExplorerFrame::GetBatch() const {
  auto* batch = dynamic_cast<IBatch*>(GetRootObject().Get());
  if (!batch) Qel::GenerateInternalError();
  return batch;
}

// Without a settings object the answer is the grid. The flag is read afresh at each call, so the
// answer can change between two calls when another frame of the same kind switches.
bool CBatchExplorerFrame::IsListMode() const {
  const CShellSettings* settings = CShellSettings::Instance();
  if (!settings) return true;
  return m_testBatch ? settings->m_documentTemplateFrame.ShowTestBatchListView
                     : settings->m_projectExplorerFrame.ShowListView;
}

// Changes the flag only; the caller has to call UpdateLayout for the views to follow. Without a
// settings object the choice is dropped and IsListMode goes on answering true.
void CBatchExplorerFrame::SetListMode(bool grid) {
  CShellSettings* settings = CShellSettings::Instance();
  if (!settings) return;
  (m_testBatch ? settings->m_documentTemplateFrame.ShowTestBatchListView
               : settings->m_projectExplorerFrame.ShowListView) = grid;
}

bool CBatchExplorerFrame::CreateWorkAreaWindow(Wex::CWindow* parent) { return CreateAndArrange(parent->GetSafeHwnd()); }

CBatchExplorerGrid* CBatchExplorerFrame::NewGridView() { return new CBatchExplorerGrid(GetBatch()); }

// Makes the window for one leaf of the layout tree. The ids handled here must match those
// CanShowView allows: view 1 has no case, so it would end in the internal error if it were ever
// allowed.
Wex::HWND CBatchExplorerFrame::CreateView(int viewId) {
  switch (viewId) {
  case VIEW_GRID: {
    CBatchExplorerGrid* grid = NewGridView();
    // The view's id is also the control id of its window. OnCloseView and AttachViewHeader read it
    // back from the window to tell which view they have.
    Wex::HWND window =
        grid->Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, Wex::UINT(VIEW_GRID));
    // The pages view becomes the active one as soon as it exists, so that there is a selection to
    // ask for before the user has clicked anywhere. The document pane does not do this.
    SetActiveView(window);
    return window;
  }
  case VIEW_THUMBNAILS: {
    auto* view = new CThumbnailView(GetBatch(), this);
    view->Create(this);
    SetActiveView(view->GetSafeHwnd());
    return view->GetSafeHwnd();
  }
  case VIEW_DOCUMENT: {
    auto* frame = new CDocumentFrame(GetSafeHwnd(), this);  // deletes itself with its window
    // The constructor already makes the window, so a failure shows only here.
    if (!frame->IsWindow()) Qel::GenerateInternalError();
    frame->SetDlgCtrlID(Wex::UINT(VIEW_DOCUMENT));
    return frame->GetSafeHwnd();
  }
  default:
    Qel::GenerateInternalError();
  }
}

// Grid and thumbnails are tied to the same flag with opposite signs, so exactly one of them may be
// shown at any time. The document pane may be shown in both modes.
bool CBatchExplorerFrame::CanShowView(int viewId) {
  switch (viewId) {
  case 1:
    return false;
  case VIEW_GRID:
    return IsListMode();
  case VIEW_THUMBNAILS:
    return !IsListMode();
  case VIEW_DOCUMENT:
    return true;
  default:
    return CExplorerFrame::CanShowView(viewId);
  }
}

int CBatchExplorerFrame::GetViewHeaderFlags(int viewId) {
  if (viewId == 1) return 3;
  if (viewId == VIEW_DOCUMENT) return 0;
  return -1;
}

// The document pane gets a caption of its own; other views get the usual header. The class is
// tested as well as the control id, so a different window that happens to carry that id does not
// get the document caption.
Wex::HWND CBatchExplorerFrame::AttachViewHeader(Wex::HWND view) {
  if (Wex::GetDlgCtrlID(view) != Wex::UINT(VIEW_DOCUMENT) ||
      !dynamic_cast<CDocumentFrame*>(Wex::CWindow::FromHandlePermanent(view)))
    return CExplorerFrame::AttachViewHeader(view);
  auto* caption = new CDocumentFrameCaption(this, GetLayoutRoot(), view, GetViewHeaderFlags(VIEW_DOCUMENT));
  return caption->Create(GetSafeHwnd());
}

// Finds the caption that AttachViewHeader made by going from the view to its pane and from there
// to the pane's header. The answer is null when there is no pane or its header is of another
// class, so callers must test it. The casts are there only because the lookups are not const.
CDocumentFrameCaption* CBatchExplorerFrame::GetDocumentCaption() const {
  Wex::CSplittableFrameItem* pane = const_cast<CBatchExplorerFrame*>(this)->GetSplittableFrame(
      const_cast<CBatchExplorerFrame*>(this)->FindViewById(VIEW_DOCUMENT));
  return pane ? dynamic_cast<CDocumentFrameCaption*>(Wex::CWindow::FromHandlePermanent(pane->GetHeader())) : nullptr;
}

// Closing is ignored for the three views the frame depends on: the mode alone decides which pages
// view is seen, and OpenDocument needs the document pane.
void CBatchExplorerFrame::OnCloseView(Wex::HWND view) {
  const int id = int(Wex::GetDlgCtrlID(view));
  if (id == VIEW_GRID || id == VIEW_THUMBNAILS || id == VIEW_DOCUMENT) return;
  CExplorerFrame::OnCloseView(view);
}

// The answer follows the flag and not what is on the screen: right after SetListMode it names the
// other view, even before UpdateLayout has run. SwitchPagesView relies on this and calls it once
// before and twice after the change.
Wex::HWND CBatchExplorerFrame::PagesView() { return FindViewById(IsListMode() ? VIEW_GRID : VIEW_THUMBNAILS); }

// Null when there is no such view at the moment or its window belongs to another class; callers
// test for it before use.
CBatchSuperGridView* CBatchExplorerFrame::GetGridView() {
  return dynamic_cast<CBatchSuperGridView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_GRID)));
}

CThumbnailView* CBatchExplorerFrame::GetThumbnailView() {
  return dynamic_cast<CThumbnailView*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_THUMBNAILS)));
}

void CBatchExplorerFrame::GetSelectedObjects(CObjectGroups& groups) {
  // The pages view is the one the operations work on, also while the focus is elsewhere in the window.
  if (!GetActiveView() || !Wex::CWindow::FromHandlePermanent(GetActiveView())) SetActiveView(PagesView());
  CExplorerFrame::GetSelectedObjects(groups);
  // The batch itself always goes last, as a group of its own. With two documents selected a
  // command sees the documents and then the batch; with nothing selected it still finds the batch
  // to work on. The groups are therefore not empty after this call, and the update handlers ask
  // for a kind of object instead of testing for emptiness.
  groups.push_back(
      std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(Qel::CArray<Qel::CPtr<Qel::IObject>>{GetRootObject()}));
}

void CBatchExplorerFrame::OnIdleUpdate() {
  // The mode is shared by every batch explorer of its kind: another one may have switched it.
  UpdateLayout();
  CExplorerFrame::OnIdleUpdate();
  if (CDocumentFrame* frame = GetDocumentFrame()) frame->OnIdleUpdate();
}

// Switches the mode and carries the selection over: read it from the old view, change the flag,
// let the layout swap the views, then select the same objects in the new one. Choosing the mode
// already in force does nothing, so selection and layout stay untouched.
void CBatchExplorerFrame::SwitchPagesView(bool showGrid) {
  if (IsListMode() == showGrid) return;
  CObjectGroups groups;
  // The old view is asked directly and before the flag changes. GetSelectedObjects would ask the
  // active view, which may not be the pages view, and would add the batch.
  if (Wex::CWindow* current = Wex::CWindow::FromHandlePermanent(PagesView()))
    current->SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  // Documents win over pages. With document A and a page of document B selected, only A is
  // selected after the switch; pages are carried over only when no document is selected, so at
  // most one of the two arrays is filled.
  const Qel::CArray<Qel::CPtr<IPage>> pages =
      documents.IsEmpty() ? GetSelected<IPage>(groups) : Qel::CArray<Qel::CPtr<IPage>>();

  SetListMode(showGrid);
  UpdateLayout();
  // OpenDocument maximizes the document pane when this flag is set. It is cleared so that the next
  // opened document does not cover the view the user has just asked for.
  if (CShellSettings* settings = CShellSettings::Instance()) settings->m_documentEditorSettings->IsMaximized = false;
  SetActiveView(PagesView());

  if (showGrid) {
    CBatchSuperGridView* grid = GetGridView();
    if (!grid) return;
    grid->ClearSelection();
    auto* root = CObjectItem::FromTreeItem(grid->GetRootItem());
    Qel::CArray<CTreeItem*> items;
    auto select = [&](Qel::IObject* object) {
      // Without a root item nothing is found, and an object that has no row in the grid is left
      // out; the others are still selected.
      if (CObjectItem* item = root ? CObjectItem::FindItemByObject(root, object, true) : nullptr) items.Add(item);
    };
    for (const auto& document : documents) select(document.Get());
    for (const auto& page : pages) select(page.Get());
    if (items.IsEmpty()) return;
    grid->SelectItems(items);
    // Scrolls to the last of the items only, and not at all when that item has no row (a negative
    // answer).
    const int row = grid->FindItemRow(items[items.GetSize() - 1]);
    if (row >= 0) grid->EnsureVisible(row, false);
    return;
  }
  CThumbnailView* view = GetThumbnailView();
  if (!view) return;
  view->Relayout();
  if (documents.IsEmpty() && pages.IsEmpty()) return;
  view->SelectObjects(documents, pages);
  // One of the arrays has something in it after the test above, so in the else branch there is a
  // last page to take. A page is focused together with its document, a document without a page.
  if (!documents.IsEmpty())
    view->FocusObject(documents[documents.GetSize() - 1].Get(), nullptr);
  else
    view->FocusObject(pages[pages.GetSize() - 1]->GetDocument().Get(), pages[pages.GetSize() - 1].Get());
}

// Together with the next handler this forms a radio pair: both commands stay enabled and exactly
// one is marked. As the mark comes from the shared flag, a switch made in another frame of the
// same kind shows here too.
void CBatchExplorerFrame::OnUpdateShowGrid(Wex::CCmdUI* ui) {
  ui->Enable(true);
  ui->SetRadio(IsListMode());
}

void CBatchExplorerFrame::OnUpdateShowThumbnails(Wex::CCmdUI* ui) {
  ui->Enable(true);
  ui->SetRadio(!IsListMode());
}

// Shows a document in the pane, and a page of it when one is given. It reports no failure: a
// caller that must know whether the document is really open compares the pane's document
// afterwards, as FindText does.
void CBatchExplorerFrame::OpenDocument(IDocument* document, IPage* page) {
  if (!document) return;
  ShowObject(page ? static_cast<Qel::IObject*>(page) : static_cast<Qel::IObject*>(document));
  CDocumentFrame* frame = GetDocumentFrame();
  // When the pane is missing or does not take the document, the layout, the maximizing and the
  // page are all left alone.
  if (!frame || !frame->ShowDocument(document, false)) return;
  UpdateLayout();
  // The pane opens the way the user last left it through its caption.
  const CShellSettings* settings = CShellSettings::Instance();
  if (settings && settings->m_documentEditorSettings->IsMaximized)
    if (CDocumentFrameCaption* caption = GetDocumentCaption(); caption && !IsItemMaximized(frame->GetSafeHwnd()))
      caption->MaximizeView();
  // The page comes last, when the pane has been laid out and maximized and has the size it will
  // keep.
  if (page) frame->ShowPage(page);
}

CDocumentFrame* CBatchExplorerFrame::GetDocumentFrame() const {
  return dynamic_cast<CDocumentFrame*>(
      Wex::CWindow::FromHandlePermanent(const_cast<CBatchExplorerFrame*>(this)->FindViewById(VIEW_DOCUMENT)));
}

CFormView* CBatchExplorerFrame::GetDocumentFormView() const {
  CDocumentFrame* frame = GetDocumentFrame();
  return frame ? frame->GetFormView() : nullptr;
}

// Scans with a named device. The command handler takes nothing but a command id, so the name waits
// in m_pendingScanner for the length of the call.
void CBatchExplorerFrame::RunAcquireImagesCommand(const Qel::CUnicodeString& scannerName) {
  m_pendingScanner = scannerName;
  // The destructor empties the name on every way out, an exception included. Otherwise a later
  // scan started from the menu would still find the name of this one.
  struct CClear {
    Qel::CUnicodeString& name;
    ~CClear() { name.Empty(); }
  } clear{m_pendingScanner};
  OnAcquireImages(ID_SCAN);
}

// Three tests in turn, of which the first to fail disables the command: the kind of station, the
// number of recent profiles, and the selection.
void CBatchExplorerFrame::OnUpdateAcquireImages(Wex::CCmdUI* ui) {
  const Wex::UINT id = ui->m_nID;
  // Only imports with a profile are closed to the two station types below; adding images and
  // scanning go on to the test of the selection.
  const bool importing =
      id == ID_IMPORT_WITH_PROFILE || (id >= ID_RECENT_PROFILE_FIRST && id <= ID_RECENT_PROFILE_LAST);
  if (importing && HasStationState()) {
    const int station = GetStationState().GetStationType();
    if (station == ST_Validator || station == ST_Verificator) return ui->Enable(false);
  }
  // The offset of the id is the index into the recent profiles. With two profiles the offsets 0
  // and 1 pass, and offset 2 is disabled because 2 >= 2. The range is tested first, so the
  // subtraction cannot go below zero.
  if (id >= ID_RECENT_PROFILE_FIRST && id <= ID_RECENT_PROFILE_LAST &&
      int(id - ID_RECENT_PROFILE_FIRST) >= GetRecentProfiles().size())
    return ui->Enable(false);
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IBatchItem>> items = GetSelected<IBatchItem>(groups);
  // A single batch item is enough, whatever its kind. Of several only the first is looked at: a
  // page must belong to a document, and anything else must be a document itself. With no item the
  // command stays disabled.
  bool enable = items.GetSize() == 1;
  if (!enable && !items.IsEmpty()) {
    if (auto* page = dynamic_cast<IPage*>(items[0].Get()))
      enable = page->GetDocument() != nullptr;
    else
      enable = dynamic_cast<IDocument*>(items[0].Get()) != nullptr;
  }
  ui->Enable(enable);
}

// Shared by several commands, among them analysis, verification and choosing a definition. The
// batch that GetSelectedObjects adds is neither a document nor a page, so an empty selection
// disables them.
void CBatchExplorerFrame::OnUpdateDocumentsOrPages(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  ui->Enable(SelectionHas<IDocument>(groups) || SelectionHas<IPage>(groups));
}

void CBatchExplorerFrame::OnUpdateRecognize(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  // Blocks of a page or a field of the data form are recognised too.
  ui->Enable(SelectionHas<IDocument>(groups) || SelectionHas<IPage>(groups) || SelectionHas<IBlock>(groups) ||
             SelectionHas<IDocumentNode>(groups));
}

// One document with a definition is enough: with three selected of which one has a definition the
// command is enabled, so the command itself must expect documents without one.
void CBatchExplorerFrame::OnUpdateCheckRules(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  bool enable = false;
  for (const Qel::CPtr<IDocument>& document : GetSelected<IDocument>(groups))
    if (document->GetTemplate()) enable = true;
  ui->Enable(enable);
}

// Selected pages alone do not enable these commands; a document must be selected as such.
void CBatchExplorerFrame::OnUpdateDocuments(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  ui->Enable(SelectionHas<IDocument>(groups));
}

namespace {
// Makes the frame for a batch opened in the work area. The frame deletes itself with its window,
// so whoever takes the returned pointer must have released it before that window is destroyed.
std::unique_ptr<Wex::CFrameWindow> MakeBatchExplorer(Qel::IObject* object, int arg) {
  auto* batch = dynamic_cast<IBatch*>(object);
  if (!batch) Qel::GenerateInternalError();
  // A batch of the test batches keeps the view mode of the test batches.
  auto* owner = dynamic_cast<IProjectBatches*>(batch->GetOwner().Get());
  // A nonzero arg makes it a test batch frame whatever the owner is. With arg 0 the owner decides,
  // and a batch whose owner is null or of another kind counts as an ordinary one.
  auto frame = std::make_unique<CBatchExplorerFrame>(batch, arg != 0 || (owner && owner->IsTestBatches()));
  frame->SetDeleteOnDestroy(true);
  return frame;
}
}  // namespace

// Has to run before the first batch is opened in the work area, since this ties MakeBatchExplorer
// to that kind of object.
void RegisterBatchExplorer() { SetWorkAreaFrameMaker(WAK_Batch, MakeBatchExplorer); }

// Selects the given objects in the pages view of the current mode, in three steps: replace deleted
// objects by their living counterparts, leave out form fields, then hand the rest to the
// thumbnails or the grid. The selection there is replaced, not added to.
void CBatchExplorerFrame::SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& given) {
  // A document or page brought back by Undo is the batch's again under its key, as another object.
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  const Qel::CPtr<IBatchDocuments> batchDocuments = GetBatch() ? GetBatch()->GetDocuments() : nullptr;
  int fields = 0;
  for (const Qel::CPtr<Qel::IObject>& object : given) {
    // A field of the open form (what a commit in the form view selects) is no row of the lists, which show
    // documents and pages: the open document stays selected, and open.
    if (dynamic_cast<IDocumentNode*>(object.Get())) {
      ++fields;
      continue;
    }
    auto* item = dynamic_cast<IBatchItem*>(object.Get());
    // Objects that are still alive, and those that are no batch items, go through unchanged. The
    // search below is only for items that have been deleted.
    if (!item || !item->IsDeleted() || !batchDocuments) {
      objects.Add(object);
      continue;
    }
    // Ids are compared only within one kind, so a deleted page with id 7 is not taken for the
    // document with id 7.
    const bool page = dynamic_cast<IPage*>(item) != nullptr;
    // A deleted item whose id is no longer found in the batch adds nothing and so drops out of the
    // selection.
    for (int d = 0; d < batchDocuments->GetCount(); ++d) {
      const Qel::CPtr<IDocument> document = batchDocuments->GetAt(d);
      if (!page && document->GetId() == item->GetId()) objects.Add(Qel::CPtr<Qel::IObject>(document.Get()));
      // Stays null when a document is looked for, which also keeps the loop over the pages from
      // running.
      const Qel::CPtr<IDocumentPages> pages = page ? document->GetPages() : nullptr;
      for (int p = 0; pages && p < pages->GetCount(); ++p)
        if (pages->GetAt(p)->GetId() == item->GetId()) objects.Add(Qel::CPtr<Qel::IObject>(pages->GetAt(p).Get()));
    }
  }
  // Given nothing but fields, the call leaves the selection as it is. A field and a document
  // select the document. An empty list has no fields, so it goes on and clears the selection in
  // the grid.
  if (fields > 0 && fields == given.GetSize()) return;
  // In thumbnail mode without a thumbnail view the code goes on to the grid, if there is one.
  if (CThumbnailView* thumbnails = IsListMode() ? nullptr : GetThumbnailView()) {
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    Qel::CArray<Qel::CPtr<IPage>> pages;
    for (const Qel::CPtr<Qel::IObject>& object : objects) {
      // A document that is deleted fails this test, is no page either, and is left out.
      if (auto* document = dynamic_cast<IDocument*>(object.Get()); document && !document->IsDeleted())
        documents.Add(Qel::CPtr<IDocument>(document));
      else if (auto* page = dynamic_cast<IPage*>(object.Get()))
        pages.Add(Qel::CPtr<IPage>(page));
    }
    thumbnails->SelectObjects(documents, pages);
    return;
  }
  CBatchSuperGridView* grid = GetGridView();
  if (!grid) return;
  Qel::CArray<CTreeItem*> items;
  for (const Qel::CPtr<Qel::IObject>& object : objects)
    if (CObjectItem* item =
            CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), object.Get(), true))
      items.Add(item);
  // The rows are looked up before the selection is cleared. When none of the objects has a row,
  // the grid ends with nothing selected.
  grid->ClearSelection();
  if (!items.IsEmpty()) grid->SelectItems(items);
}

Qel::CPtr<IUndoStack> CBatchExplorerFrame::ProjectUndoStack() const {
  // The batch's stack: the project's, or a test batch's own, so that trying a definition undoes only its steps.
  auto* undoable = dynamic_cast<IUndoable*>(GetBatch());
  // Empty when the batch keeps no undo stack; OnUndo and OnUpdateUndo both test for that.
  return undoable ? undoable->GetUndoStack() : Qel::CPtr<IUndoStack>();
}

// Offers a command to three takers in turn: the window of the focused form field (edit commands
// only), then the frame with its message map, then the form. While the user types in a field, an
// edit command therefore acts on the text there before the frame can apply it to the batch.
bool CBatchExplorerFrame::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // Only while the focus is in a field's window of the form: it takes the command or passes it on to the frame.
  if (CFormView* form = GetDocumentFormView(); form && id >= Wex::ID_EDIT_CLEAR && id <= Wex::ID_EDIT_REDO)
    if (CControl* active = form->GetActiveControl())
      if (Wex::CWindow* window = active->GetWindow(); window && window->IsWindow() && window->GetSafeHwnd()->hasFocus())
        if (window->OnCmdMsg(id, code, ui)) return true;
  // The frame comes before the form, so a command that both know is the frame's unless a focused
  // field has already taken it.
  if (CExplorerFrame::OnCmdMsg(id, code, ui)) return true;
  // The form's own commands (next field, confirm …) come from its context menu and keys.
  if (CFormView* form = GetDocumentFormView(); form && form->IsWindowVisible()) return form->OnCmdMsg(id, code, ui);
  // No one took the command. A form that is not visible is not asked, so its commands have no
  // effect while the user cannot see it.
  return false;
}

// The stack is asked again whether the step is possible, because it may have changed since the
// menu state was last updated. A command that has become impossible does nothing.
void CBatchExplorerFrame::OnUndo(Wex::UINT id) {
  const Qel::CPtr<IUndoStack> stack = ProjectUndoStack();
  if (!stack) return;
  if (id == ID_EDIT_UNDO && stack->CanUndo())
    stack->Undo();
  else if (id == ID_EDIT_REDO && stack->CanRedo())
    stack->Redo();
}

void CBatchExplorerFrame::OnUpdateUndo(Wex::CCmdUI* ui) {
  const Qel::CPtr<IUndoStack> stack = ProjectUndoStack();
  const bool undo = ui->m_nID == ID_EDIT_UNDO;
  // Without a stack both commands are disabled.
  ui->Enable(stack && (undo ? stack->CanUndo() : stack->CanRedo()));
  // The menu says what the step is where it names itself: undoing a verification takes its documents back to
  // waiting for verification, which a bare "Undo" would not tell.
  if (ui->GetElementKind() != Wex::CMDUI_Menu) return;
  // The name is empty without a stack and for a step that has none. The text is set in both cases,
  // so that a menu item does not keep the name of an earlier step.
  const Qel::CUnicodeString name = !stack ? Qel::CUnicodeString() : undo ? stack->GetUndoName() : stack->GetRedoName();
  if (name.IsEmpty())
    ui->SetText(Qel::GetMessageText(undo ? "MNU_SH_UNDO" : "MNU_SH_REDO"));
  else
    ui->SetText(Qel::CMessage(undo ? "MNU_SH_UNDO_NAMED" : "MNU_SH_REDO_NAMED", name));
}
