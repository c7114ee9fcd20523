#pragma once
// The work area of an open project: a grid of its work batches or of its test batches, and the commands that
// act on whole batches (create, type, priority, integrity, flag, image acquisition, paste, recognition, analysis,
// export) and the new-definition command.

#include "EngineObjects.h"
#include "EngineServer.h"
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/WorkAreaCtrl.h"

#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class CSuperGridView;

class CProjectExplorerFrame : public CExplorerFrame, public IWorkAreaFrame {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_NEW_BATCH = 40038,
    ID_NEW_DOCUMENT_TEMPLATE = 40103,
    ID_IMPORT_DOCUMENT_TEMPLATE = 40212,
    ID_VERIFY_BATCHES = 40484,
    ID_RECOGNIZE = 40039,
    ID_RECOGNIZE_FIELDS = 40159,
    ID_RECOGNIZE_ALT = 40465,
    ID_ANALYZE = 40080,
    ID_ANALYZE_NEW = 40158,
    ID_EXPORT = 40057,
    ID_ADD_IMAGES = 40030,
    ID_IMPORT_WITH_PROFILE = 40045,
    ID_SCAN = 40222,
    ID_RECENT_PROFILE_FIRST = 40737,
    ID_RECENT_PROFILE_LAST = 40741,
    ID_PASTE = 0xE125,
    ID_SEND_TO_STAGE = 41123,
    ID_CHANGE_BATCH_TYPE = 40962,
    ID_SHOW_BATCH_ERRORS = 40967,
    ID_PRIORITY_FIRST = 41124,
    ID_PRIORITY_LAST = 41128,
    ID_SET_BATCH_FLAG = 40129,
    ID_NO_ACTION = 40482,
    ID_PANE_WHICH_BATCHES = 40488,
    ID_PANE_BATCH_COUNT = 40489,
    ID_BOX_VIEW_OPTION = 40848,
  };
  enum { VIEW_GRID = 2 };

  CProjectExplorerFrame(FormsController::IProject* project, bool testBatches);
  ~CProjectExplorerFrame() override;

  FormsController::IProject* GetProject() const;
  // The work batches or the test batches, as the frame was made.
  Qel::CPtr<FormsController::IProjectBatches> GetBatches() const;
  bool ShowsTestBatches() const override { return m_testBatches; }
  // The batches grid once the window exists.
  CSuperGridView* GetGrid() const;
  // Selects the batches' rows in the grid (the first comes into view) and makes the grid the active view.
  void SelectBatches(const Qel::CArray<Qel::CPtr<FormsController::IBatch>>& batches);
  void ResetDefaultLayout();

  // When nothing is selected and the collection is empty, a first batch with the default name is made and
  // appended to items (and selected). Answers the batch made, or null.
  Qel::CPtr<FormsController::IBatch> EnsureTargetBatch(Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items);
  // The scan an outside program asks for.
  void RunAcquireImagesCommand() { OnAcquireImages(ID_SCAN); }

  // ---- IWorkAreaFrame
  TWorkAreaKind GetWorkAreaKind() const override { return WAK_Batches; }
  Qel::IObject* GetWorkAreaObject() const override { return nullptr; }
  bool CreateWorkAreaWindow(Wex::CWindow* parent) override;

  // ---- CExplorerFrame
  Wex::HWND CreateView(int viewId) override;
  bool CanShowView(int viewId) override;
  CViewLayoutNode* GetLayoutRoot() override { return &m_layoutRoot; }
  int GetViewHeaderFlags(int viewId) override { return viewId == VIEW_GRID ? -1 : 0; }
  void GetSelectedObjects(CObjectGroups& groups) override;
  void SyncWithRootObject() override;
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;

  // ---- commands (public so that automation and tests can drive them as the menus do)
  void OnNewBatch();
  void OnSetBatchPriority(Wex::UINT id);
  void OnSetBatchFlag();
  void OnChangeBatchType();
  void OnShowBatchErrors();
  void OnNewDocumentTemplate();
  void OnImportDocumentTemplate();
  void OnAcquireImages(Wex::UINT id);
  void OnPaste();
  void OnRecognize(Wex::UINT id);
  void OnAnalyze(Wex::UINT id);
  void OnExport();
  void OnVerify();
  void OnSendToStage();
  // Imports with the profile into the selected batch, or into the batch the profile names or makes.
  void ImportWithProfile(FormsController::IImagesImportProfile* profile,
                         Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items);

  // The files of a file list on the clipboard that exist and are regular files, sorted.
  static QStringList GetClipboardImageFiles();
  // The priority of a priority command; an unknown id is an internal error.
  static int PriorityOfCommand(Wex::UINT id);
  // Batches other stations (or processes) added to the store or removed from it come into the list, or leave it,
  // while it is on screen: it asks the store every few seconds (3000 ms; 0 stops the asking, for tests that drive it
  // themselves), and at every refresh (F5).
  static void SetBatchesPollInterval(int milliseconds);
  static int GetBatchesPollInterval();
  void PollBatches();
  void OnRefreshBatches();
  // How many askings the store has answered since the frame was made.
  int GetBatchesPollsAnswered() const { return m_batchesPollsAnswered; }

protected:
  void OnNoAction() {}
  void OnUpdateProcessing(Wex::CCmdUI* ui);
  void OnUpdateAcquisition(Wex::CCmdUI* ui);
  void OnUpdatePaste(Wex::CCmdUI* ui);
  void OnUpdateSendToStage(Wex::CCmdUI* ui);
  void OnUpdatePriority(Wex::CCmdUI* ui);
  void OnUpdateBatchFlag(Wex::CCmdUI* ui);
  void OnUpdateChangeBatchType(Wex::CCmdUI* ui);
  void OnUpdateShowBatchErrors(Wex::CCmdUI* ui);
  void OnUpdateDisabled(Wex::CCmdUI* ui) { ui->Enable(false); }
  void OnUpdateWhichBatches(Wex::CCmdUI* ui);
  void OnUpdateBatchCount(Wex::CCmdUI* ui);

private:
  Qel::CArray<Qel::CPtr<FormsController::IBatch>> SelectedBatches();
  Qel::CArray<Qel::CPtr<FormsController::IBatchItem>> SelectedBatchItems();
  bool CanChangeBatches() const;
  Qel::CUnicodeString NewBatchPrefix() const;
  void AddImages(Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items);
  void Scan(Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items);
  void ImportWithChosenProfile(Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items);
  void ImportWithRecentProfile(Wex::UINT id, Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items);
  // The project's hot-folder profiles, then the user's scanning profiles.
  std::vector<Qel::CPtr<FormsController::IImagesImportProfile>> ImportProfiles() const;
  // Shows the background task's progress dialog until it ends; afterwards the engine's readers see its work. `letGo`
  // hears the person let the task run on, as its window goes. The main window is the person's again then, while a turn
  // of the task may still run under the dialog's loop: this frame may go meanwhile, and the caller must not touch it
  // after a let-go dialog.
  void WatchTask(const Qel::CPtr<FormsController::IBackgroundTask>& task, const char* progressTemplate,
                 const char* status, std::function<void()> letGo = {});
  // The long run of adding files to a batch: a background task with its dialog, or a foreground run.
  Wex::HWND OwnerWindow() const;
  // The long run over whole batches: background engine tasks with their dialogs (or none, unwatched), or one
  // foreground run, which answers whether the engine did all for every batch. Answers false when the user
  // cancelled it.
  bool RunBatchTasks(const Qel::CArray<Qel::CPtr<FormsController::IBatch>>& batches, const char* progressTemplate,
                     const char* status,
                     const std::function<Qel::CPtr<FormsController::IBackgroundTask>(FormsController::IBatch*)>& start,
                     const std::function<bool(FormsController::IBatch*, FormsController::IBatchProcessCallback*)>& run,
                     bool unwatched);
  void AddFilesToBatch(FormsController::IBatch* batch, const QStringList& files,
                       const FormsController::IImageGroupingOptions* grouping = nullptr,
                       const FormsController::IImageLoadingOptions* loading = nullptr);
  // What a run over batches did, said in the main window's status bar once its dialog has closed.
  void ReportRunEnd(const Qel::CUnicodeString& text);

  // Objects the frame is asked to show are selected in the grid: the grid hears the frame like any view.
  class CShowListener : public IExplorerFrameEvents {
  public:
    explicit CShowListener(CProjectExplorerFrame& frame) : m_frame(frame) {}
    void OnShowObject(Qel::IObject* object) override;

  private:
    CProjectExplorerFrame& m_frame;
  };

  CViewLayoutNode m_layoutRoot;
  CShowListener m_showListener{*this};
  bool m_testBatches;
  Qel::CPtr<FormsController::IProjectBatches> m_batches;
  QTimer m_batchesPoll;
  bool m_batchesPolling = false;
  bool m_hasBatchesMark = false;
  int m_batchesPollsAnswered = 0;
  Qel::CUnicodeString m_batchesMark;
};

// Free selection helpers over the groups GetSelectedObjects gives: the first non-empty group whose first object
// is a batch (a batch item); other objects in that group are an internal error.
void GetBatchesFromSelection(const CObjectGroups& groups, Qel::CArray<Qel::CPtr<FormsController::IBatch>>& batches);
void TakeSelectedBatchItems(const CObjectGroups& groups, Qel::CArray<Qel::CPtr<FormsController::IBatchItem>>& items);
bool SelectionHasBatch(const CObjectGroups& groups);

// Makes the project explorer the main frame's batch-list work area.
void RegisterProjectExplorerFrame();
