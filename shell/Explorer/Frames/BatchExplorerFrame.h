#pragma once
// The explorer of one batch in the main window's work area: the batch's documents and pages in a grid or as
// page thumbnails beside the document pane, and the long batch operations (adding, scanning and importing
// images, recognition, analysis, clearing results, export) started from its commands.

#include "Dialogs/Common/BatchFindDlg.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "ProfileExport.h"
#include "Explorer/Base/BatchEditor.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/WorkAreaCtrl.h"

#include <optional>
#include <unordered_set>

class CBatchPartDataSource;
class CDocumentFrame;
class CDocumentFrameCaption;
class CFormView;
class CThumbnailView;
class CBatchSuperGridView;
class CBatchExplorerGrid;
namespace BatchExplorer {
class IDefinitionVersions;
}

class CBatchExplorerFrame : public CExplorerFrame,
                            public IBatchEditor,
                            public IWorkAreaFrame,
                            public IBatchFindCallback {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Views by control id: 2 the grid, 3 the document pane, 4 the thumbnails.
  enum : int { VIEW_GRID = 2, VIEW_DOCUMENT = 3, VIEW_THUMBNAILS = 4 };
  enum : Wex::UINT {
    ID_ADD_IMAGES = 40030,
    ID_CHECK_RULES = 40034,
    ID_RECOGNIZE = 40039,
    ID_IMPORT_WITH_PROFILE = 40045,
    ID_EXPORT = 40057,
    ID_ANALYZE = 40080,
    ID_MERGE_DOCUMENTS = 40081,
    ID_SPLIT_DOCUMENTS = 40082,
    ID_ASSEMBLE_DOCUMENTS = 40146,
    ID_EXPORT_DATA_FILE = 40105,
    ID_CLEAR_ANALYSIS = 40125,
    ID_ANALYZE_FOREGROUND = 40158,
    ID_RECOGNIZE_TEMPLATES = 40159,
    ID_SCAN = 40222,
    ID_PAGE_IMAGE_FIRST = 40240,
    ID_PAGE_IMAGE_LAST = 40246,
    ID_SET_RESOLUTION = 40926,
    ID_SAVE_PAGE_IMAGES = 40868,
    ID_SHOW_GRID = 40296,
    ID_SHOW_THUMBNAILS = 40298,
    ID_RECENT_PROFILE_FIRST = 40737,
    ID_RECENT_PROFILE_LAST = 40741,
    ID_CLEAR_RECOGNITION = 40762,
    ID_EXPORT_IMAGES = 41114,
    ID_FIND_NEXT = 40231,
    ID_EDIT_COPY = 0xE122,
    ID_EDIT_CUT = 0xE123,
    ID_EDIT_FIND = 0xE124,
    ID_EDIT_PASTE = 0xE125,
    ID_EDIT_UNDO = 0xE12B,
    ID_EDIT_REDO = 0xE12C,
    ID_VERIFY = 40484,
    ID_NEXT_RULE_ERROR = 40035,
    ID_PREVIOUS_RULE_ERROR = 40036,
    ID_NEXT_UNVERIFIED = 40078,
    ID_PREVIOUS_UNVERIFIED = 40079,
    ID_PREVIOUS_DOCUMENT = 40134,
    ID_NEXT_DOCUMENT = 40135,
    ID_SET_DEFINITION = 40058,
    ID_MARK_ATTACHMENTS = 40911,
    ID_UPDATE_TO_LATEST = 41005,
    ID_SEND_TO_STAGE = 41123,
    ID_CHANGE_BATCH_TYPE = 40962,
    ID_SHOW_BATCH_ERRORS = 40967,
    ID_BATCH_PRIORITY_FIRST = 41124,
    ID_BATCH_PRIORITY_LAST = 41128,
    ID_NO_ACTION = 40482,
    ID_NEXT_UNASSEMBLED = 40248,
    ID_PREVIOUS_UNASSEMBLED = 40249,
    ID_NEXT_DOCUMENT_ERROR = 40865,
    ID_PREVIOUS_DOCUMENT_ERROR = 40866,
    ID_PAGE_PROPERTIES = 40928,
    ID_DOCUMENT_PRIORITY_FIRST = 41144,
    ID_DOCUMENT_PRIORITY_LAST = 41148,
    ID_NEW_DEFINITION = 40103,
    ID_IMPORT_DEFINITION = 40212,
    ID_TREE_PANE = 40106,
    ID_PANE_BATCH = 40488,
    ID_PANE_CONTENTS = 40489,
    ID_BW_IMAGE = 40848,
    ID_BATCH_PROPERTIES = 41152,
  };

  CBatchExplorerFrame(FormsController::IBatch* batch, bool testBatch);
  ~CBatchExplorerFrame() override;

  FormsController::IBatch* GetBatch() const;
  bool IsTestBatchFrame() const { return m_testBatch; }
  // The edit commands reach the field being edited in the document pane first.
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;

  // Grid (true) or thumbnails; one setting for every frame of the main window, another for test batches.
  virtual bool IsListMode() const;
  virtual void SetListMode(bool grid);
  // Shows the grid or the thumbnails, carrying the selected documents (else pages) over.
  void SwitchPagesView(bool showGrid);
  // Scans into the batch; a scanner name chosen elsewhere (the automation call) is used without asking.
  void RunAcquireImagesCommand(const Qel::CUnicodeString& scannerName = {});
  const Qel::CUnicodeString& GetPendingScannerName() const { return m_pendingScanner; }

  // ---- the operations behind the commands, each one engine run over the selection
  // Files go to the engine sorted; with a target document the pages are appended to it.
  // Answers whether the run did everything (a background task: whether it was started).
  // With the options of the add-images dialog (none: a document per file, as read).
  bool AddImages(QStringList files, FormsController::IDocument* target,
                 const FormsController::IImageGroupingOptions* grouping = nullptr,
                 const FormsController::IImageLoadingOptions* loading = nullptr);
  // Scans with the pending scanner, the only one, or the one chosen; without a target each page makes a document.
  bool ScanInto(FormsController::IDocument* target);
  void ImportWithProfile(FormsController::IImagesImportProfile* profile);
  void ImportWithRecentProfile(Wex::UINT command);
  // Selected blocks, or the blocks of the one selected field, are read alone in the foreground; otherwise the
  // selected documents or pages are recognised.
  void Recognize(Wex::UINT command);
  // Reads the blocks as one undoable step; answers whether every block was read.
  bool RecognizeBlocks(Qel::CArray<Qel::CPtr<FormsController::IBlock>> blocks);
  void Analyze(Wex::UINT command);
  void ClearAnalysisResults();
  void ClearRecognitionResults();
  // Checks the rules of the selected documents that have a definition, in selection order.
  void CheckRules();
  // ---- page images, priorities, error navigation (BatchExplorerPageImages.cpp)
  // Turns, mirrors or recolours the images of the selected pages (the pages of selected documents), one engine
  // run; answers whether every page was done.
  bool TransformPageImages(Wex::UINT command);
  // The engine's transformation for a command 40240 to 40246 (another id is an internal error).
  static int TransformationOfCommand(Wex::UINT command);
  // Gives the selected pages' images the resolution asked for, as one undo step; answers whether it wrote.
  bool SetPageResolution();
  // Writes the selected pages' images into one file of the format the user picks.
  bool SavePageImages();
  // The priority value of a document priority command (41144 to 41148) and of a batch priority command (41124 to
  // 41128); another id is an internal error and gives 2.
  static int DocumentPriorityOfCommand(Wex::UINT command);
  static int BatchPriorityOfCommand(Wex::UINT command);
  // The one selected document when it is a bare page (no definition, one page, not kept as a document), else null.
  Qel::CPtr<FormsController::IDocument> SelectedBarePage();
  // Next or previous document error: inside the open document first, then the next document with errors;
  // documents whose pages do not form a whole document are shown in the thumbnails.
  void GoToDocumentError(bool forward);
  void GoToUnassembledDocument(bool forward);
  // What the error walk says when no document is left to visit.
  virtual const char* ErrorSearchFinishedKey() const { return "MSG_SH_DOCUMENT_ERROR_SEARCH_FINISHED"; }
  // Export with the data-file settings last confirmed (40057), or a quick export to a data file or to image files
  // that asks for the folder (40105, 41114). Answers whether every document was exported.
  bool ExportWithBatchSettings();
  bool QuickExport(Wex::UINT command);
  // The selected documents (the documents of the selected pages) in the verification window; what was decided
  // is saved when it closes.
  void VerifyDocuments();

  // ---- definitions and processing stages (BatchExplorerDefinitions.cpp)
  // Moves the selected documents on to their definitions' latest versions once the user agreed to what it may
  // cost. Answers whether the update ran and changed every document it was given.
  bool UpdateToLatestDefinitions(BatchExplorer::IDefinitionVersions& versions);
  // Gives the selected documents the definition the user picks; pages (or a document standing for its page) are
  // analysed again with the section picked.
  void SetDocumentDefinition();
  // The selected pages (or the page of the one bare page selected) become attachment pages.
  void MarkPagesAsAttachments();
  // Server projects: a task at the chosen stage over the selected documents, or the documents moved there.
  void SendDocumentsToStage();

  // ---- the clipboard, and the grouping of pages into documents (BatchExplorerClipboard.cpp)
  // Documents go to the clipboard as references (cut: flagged to be deleted where they are once pasted); pages
  // as copies of their images. Cut pages are only marked, and move when they are pasted in this frame.
  void CopySelection(bool cut);
  // Moves the cut pages to the selection, else pastes the clipboard's documents or image files.
  void Paste();
  // Copies the clipboard's documents into this batch; after a cut, deletes the originals that were copied.
  // Answers whether anything was copied.
  bool PasteDocuments(CBatchPartDataSource& source);
  bool HasCutPages() const { return !m_cutPages.empty(); }
  // The pages cut in this frame lose their mark (the clipboard went to someone else).
  void ClearCutPages();
  void MergeDocuments();
  void SplitDocuments();
  bool AssembleDocuments();

  // Cut pages are drawn as marked.
  bool IsMarked(int64_t key) const override { return m_cutPages.count(key) != 0; }

  CBatchSuperGridView* GetGridView();
  CThumbnailView* GetThumbnailView();
  // Selects the documents and pages among the objects in the shown view (the grid or the thumbnails).
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  // The batch's undo stack: a delete in the grid or the thumbnails brings its selection back when undone.
  FormsController::IUndoStack* GetUndoStack() override { return ProjectUndoStack().Get(); }

  // ---- the movable-view frame
  Wex::HWND CreateView(int viewId) override;
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }
  bool CanShowView(int viewId) override;
  int GetViewHeaderFlags(int viewId) override;
  // The document pane's caption, or null.
  CDocumentFrameCaption* GetDocumentCaption() const;
  void OnCloseView(Wex::HWND view) override;
  // The active view's groups, then one group holding the batch.
  void GetSelectedObjects(CObjectGroups& groups) override;
  void OnIdleUpdate() override;

  // ---- IBatchEditor
  // Shows the document (or its page) in the pages view and its form in the document pane.
  void OpenDocument(FormsController::IDocument* document, FormsController::IPage* page) override;
  // The form shown in the document pane, or null.
  CFormView* GetDocumentFormView() const;
  // The document pane, or null when the layout leaves it out.
  CDocumentFrame* GetDocumentFrame() const;
  // The document open in the document pane, or null.
  FormsController::IDocument* GetOpenDocument() const;
  void ShowObjectInThumbnails(Qel::IObject* object) override;
  bool GoToNextUnverifiedField() override;

  // ---- document navigation (BatchExplorerNavigation.cpp)
  // The batch's documents in the order the grid shows them (without a grid: the batch's order), leaving out
  // documents outside the frame's scope and documents set aside for exceptions.
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> DocumentsInViewOrder();
  bool IsWalkable(FormsController::IDocument* document) const;
  // The filters of the uncertain-place and rule-error walks; what each says when the walk finds nothing names
  // what the frame shows (the batch, or the task).
  enum TWalkFilter { WF_Unverified, WF_RuleErrors };
  virtual std::unique_ptr<IDocumentsIteratorFilter> MakeWalkFilter(TWalkFilter kind);
  // Walks the documents from the one next to `current` in the direction, asking the filter; wraps round once
  // (asking first when confirmWrap). A `current` outside the walk (another task's document) counts as none: the
  // walk starts at the end it moves away from. report: the filter's finished message when nothing is found.
  Qel::CPtr<FormsController::IDocument> FindDocument(bool forward, IDocumentsIteratorFilter* filter, bool report,
                                                     bool skipCurrent, bool confirmWrap,
                                                     FormsController::IDocument* current);

  // ---- IBatchFindCallback
  void OnFind(CBatchFindDlg* dialog, CBatchFindOptions options) override;
  void OnFindDialogClosed() override { m_findDialog = nullptr; }
  // Looks for the next document after the selected one (in the request's direction, round the batch once) whose
  // values hold the text, under a progress dialog of the parent (the frame when none) that can cancel it; the
  // document found is shown. Answers whether one was found.
  bool FindText(Wex::HWND parent, const CBatchFindOptions& options);
  CBatchFindDlg* GetFindDialog() const { return m_findDialog; }

  // ---- IWorkAreaFrame
  TWorkAreaKind GetWorkAreaKind() const override { return WAK_Batch; }
  Qel::IObject* GetWorkAreaObject() const override { return GetRootObject().Get(); }
  bool CreateWorkAreaWindow(Wex::CWindow* parent) override;

  // The default arrangement: thumbnails beside (1/4), or the grid above (1/3), the document pane.
  static void BuildDefaultLayout(CViewLayoutNode& root);

protected:
  Wex::HWND AttachViewHeader(Wex::HWND view) override;
  // The documents grid this frame shows (view 2), not created yet.
  virtual CBatchExplorerGrid* NewGridView();
  void OnAcquireImages(Wex::UINT id);
  void OnUpdateAcquireImages(Wex::CCmdUI* ui);
  void OnRecognize(Wex::UINT id);
  void OnAnalyze(Wex::UINT id);
  void OnUpdateDocumentsOrPages(Wex::CCmdUI* ui);
  void OnUpdateRecognize(Wex::CCmdUI* ui);
  void OnClearAnalysis();
  void OnClearRecognition();
  void OnCheckRules() { CheckRules(); }
  void OnUpdateCheckRules(Wex::CCmdUI* ui);
  void OnTransformPageImages(Wex::UINT id) { TransformPageImages(id); }
  void OnSetResolution() { SetPageResolution(); }
  void OnSavePageImages() { SavePageImages(); }
  void OnUpdatePageImages(Wex::CCmdUI* ui);
  void OnSetDocumentPriority(Wex::UINT id);
  void OnUpdateDocumentPriority(Wex::CCmdUI* ui);
  void OnPageProperties();
  void OnUpdatePageProperties(Wex::CCmdUI* ui);
  void OnNavigateErrors(Wex::UINT id);
  void OnUpdateDocuments(Wex::CCmdUI* ui);
  void OnExport(Wex::UINT id);
  void OnUpdateExport(Wex::CCmdUI* ui);
  void OnShowGrid() { SwitchPagesView(true); }
  void OnShowThumbnails() { SwitchPagesView(false); }
  void OnUpdateShowGrid(Wex::CCmdUI* ui);
  void OnUpdateShowThumbnails(Wex::CCmdUI* ui);
  // Undo and redo of the project's steps: the engine records each move, copy and deletion of documents and
  // pages there as one step.
  void OnUndo(Wex::UINT id);
  void OnUpdateUndo(Wex::CCmdUI* ui);
  void OnCopy() { CopySelection(false); }
  void OnCut() { CopySelection(true); }
  void OnPaste() { Paste(); }
  void OnUpdateCopy(Wex::CCmdUI* ui) { OnUpdateDocumentsOrPages(ui); }
  void OnUpdatePaste(Wex::CCmdUI* ui);
  void OnMerge() { MergeDocuments(); }
  void OnSplit() { SplitDocuments(); }
  void OnAssemble() { AssembleDocuments(); }
  void OnUpdateMerge(Wex::CCmdUI* ui);
  void OnUpdateSplit(Wex::CCmdUI* ui);
  void OnFindCommand();
  void OnFindNext();
  void OnVerify() { VerifyDocuments(); }
  void OnUpdateFind(Wex::CCmdUI* ui);
  void OnNavigate(Wex::UINT id);
  void OnUpdateNavigate(Wex::CCmdUI* ui);

  void OnUpdateToLatest();
  void OnSetDefinition() { SetDocumentDefinition(); }
  void OnMarkAttachments() { MarkPagesAsAttachments(); }
  void OnSendToStage() { SendDocumentsToStage(); }
  void OnUpdateSendToStage(Wex::CCmdUI* ui);
  // The batch itself: its priority and type (administrator and set-up stations, senior correctors) and the
  // errors found in it.
  void OnSetBatchPriority(Wex::UINT id);
  void OnUpdateBatchPriority(Wex::CCmdUI* ui);
  void OnChangeBatchType();
  void OnUpdateChangeBatchType(Wex::CCmdUI* ui);
  void OnShowBatchErrors();
  void OnNoAction() {}
  // New and imported definitions go into the batch's project.
  void OnNewDefinition();
  void OnImportDefinition();
  // The batch's settings sheet, modal.
  void OnBatchProperties();
  // The project tree pane setting is the project explorer's; the batch explorer only keeps it.
  void OnToggleTreePane();
  void OnUpdateTreePane(Wex::CCmdUI* ui);
  // The main window's indicators: the batch's name and contents, or what the open document's pane says.
  void OnUpdateBatchPane(Wex::CCmdUI* ui);
  void OnUpdateContentsPane(Wex::CCmdUI* ui);
  // The black-and-white page image is the open document's page view's command; the frame shows its state.
  void OnUpdateBWImage(Wex::CCmdUI* ui);

private:
  Wex::HWND PagesView();
  // The pages of the selected documents and pages, in order, each once.
  Qel::CArray<Qel::CPtr<FormsController::IPage>> SelectedPages();
  // Shows the thumbnails (the layout restored) and lets them step to the next unassembled document.
  void ShowUnassembledInThumbnails(bool forward, bool all);
  // Opens the found document at its first (last) place that needs attention, else at its first (last) error;
  // with neither, says the search is finished.
  bool OpenDocumentAtError(FormsController::IDocument* document, bool forward);
  // With "PromptSaveChanges" off, the open document's input is stored and the pane emptied before a search.
  void LetOpenDocumentGoUnprompted();
  Qel::CPtr<FormsController::IUndoStack> ProjectUndoStack() const;
  // The selected documents; none is said in a message.
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> DocumentsToExport();
  // The profiles of an export with the batch's settings, each over the documents it takes; total is how many
  // documents the user asked for.
  bool RunProfiles(const Export::CBatchSettingsPlan& plan, int total);
  bool RunExport(FormsController::IFileExportOptions& options,
                 const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);
  void PasteCutPages();
  // Puts an empty clipboard of this frame's own, so that the loss of it tells when the cut marks go.
  void TakeClipboard();

  CViewLayoutNode m_layout;
  bool m_testBatch;
  Qel::CUnicodeString m_pendingScanner;
  CBatchFindDlg* m_findDialog = nullptr;
  std::optional<CBatchFindOptions> m_lastFind;
  // Identities of the pages cut in this frame.
  std::unordered_set<int64_t> m_cutPages = std::unordered_set<int64_t>(31);
  // The clipboard's change watcher; while this frame itself sets the clipboard, a change is no loss.
  QMetaObject::Connection m_clipboardWatch;
  bool m_settingClipboard = false;
};

// Makes the batch explorer the frame that the main window shows for a batch.
void RegisterBatchExplorer();
