#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Scanning/ScanningDialogCallback.h"

#include "BatchProcessing.h"
#include "BatchScanSink.h"
#include "Dialogs/Import/AddImagesDialog.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Server/CreateTaskDlg.h"
#include "EngineDefinitionFiles.h"
#include "EngineServer.h"
#include "EngineSync.h"
#include "Explorer/Base/AddImagesRun.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Explorer/Base/BatchExportTask.h"
#include "Explorer/Base/ExportStageTasks.h"
#include "Dialogs/Export/PreExportCheck.h"
#include "ProfileExport.h"
#include "ExportOptions.h"
#include "Services/ApplicationServices.h"
#include "Services/DocumentTemplateEditor.h"
#include "ProfileImport.h"
#include "ScanManager.h"
#include "ScanningProfiles.h"
#include "FrameBase/BatchPartDataSource.h"
#include "Explorer/Items/BatchItems.h"
#include "Explorer/Items/SuperGridView.h"
#include "Services/CommandHiding.h"
#include "Services/ApplicationServices.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Services/StationType.h"
#include "Services/MainFrameTasks.h"
#include "Project/BatchProcess.h"
#include "Verification/VerificationDialog.h"

#include "QelMessage.h"
#include "QelSetup.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"
#include "server/ServerWait.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QPointer>
#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <utility>

using namespace FormsController;

namespace {

IProjectExplorerDialogs& Dialogs() { return GetProjectExplorerDialogs(); }

// How often the batch list asks the store whether batches came or went (CProjectExplorerFrame::SetBatchesPollInterval).
int batchesPollInterval = 3000;
// How long it waits before it asks again after an asking failed (the server out of reach).
constexpr int kBatchesPollAfterFailure = 30000;

// The station and the user as the running program knows them; an administrator without a running program.
int CurrentStationType() { return HasStationState() ? GetStationState().GetStationType() : ST_Admin; }
int CurrentUserRole() { return HasStationState() ? GetStationState().GetUserRole() : 0; }
bool IsHidden(Wex::UINT id) { return HasStationState() && IsShellCommandHidden(id); }

// The processing server's task manager of the program's project session; null on a project of this computer.
Qel::CPtr<IServerTaskManager> ServerTaskManager() {
  IMainFrameAccess* frame = GetMainFrameAccess();
  return frame ? frame->GetTaskManager() : nullptr;
}

Qel::CPtr<IScanningProfiles> UserScanningProfiles() {
  RegisterScanningProfileClasses();
  Qel::CPtr<IScanningProfiles> profiles = Qel::CreateObject<IScanningProfiles>("Pellomar7Controller.ScanningProfiles");
  if (!profiles) Qel::GenerateInternalError();
  return profiles;
}

Qel::CUnicodeString LayoutSetting() {
  return Qel::CSetup<Qel::CUnicodeString>("Shell\\Frames", "ProjectExplorerFrameLayoutString2", Qel::CUnicodeString())
      .Get();
}

Qel::CUnicodeString Number(int value) { return Qel::CUnicodeString::FromInt(value); }

// The long runs of the explorer report through a foreground progress dialog.
class CRunScope {
public:
  CRunScope(const char* progressTemplate, const char* status, bool quiet = false)
      : process(Qel::CMessage(progressTemplate), Qel::CMessage(status), Qel::CMessage(status), false, quiet) {}
  ~CRunScope() {
    if (!finished) process.Finish(false);
  }
  // Complete only when the engine did everything, nobody cancelled and no error reached the log.
  bool Finish(bool engineResult) {
    finished = true;
    return BatchExplorer::FinishRun(process, engineResult);
  }
  CBatchProcess process;
  bool finished = false;
};

}  // namespace

// ---------------------------------------------------------------------------------------------- selection

namespace {
template <class I>
void TakeFirstGroupOf(const CObjectGroups& groups, Qel::CArray<Qel::CPtr<I>>& out) {
  for (const auto& group : groups) {
    if (!group || group->IsEmpty() || !dynamic_cast<I*>((*group)[0].Get())) continue;
    out.clear();
    for (const auto& object : *group) {
      auto* typed = dynamic_cast<I*>(object.Get());
      if (!typed) Qel::GenerateInternalError();
      out.push_back(Qel::CPtr<I>(typed));
    }
    return;
  }
}
}  // namespace

void GetBatchesFromSelection(const CObjectGroups& groups, Qel::CArray<Qel::CPtr<IBatch>>& batches) {
  TakeFirstGroupOf(groups, batches);
}

void TakeSelectedBatchItems(const CObjectGroups& groups, Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  TakeFirstGroupOf(groups, items);
}

bool SelectionHasBatch(const CObjectGroups& groups) {
  return std::any_of(groups.begin(), groups.end(), [](const auto& group) {
    return group && !group->IsEmpty() && dynamic_cast<IBatch*>((*group)[0].Get());
  });
}

// ---------------------------------------------------------------------------------------------- frame

WEX_MESSAGE_MAP(
    CProjectExplorerFrame, CExplorerFrame,
    {Wex::MapCommand(CProjectExplorerFrame::ID_NEW_BATCH, &CProjectExplorerFrame::OnNewBatch),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_RECOGNIZE, CProjectExplorerFrame::ID_RECOGNIZE,
                          &CProjectExplorerFrame::OnRecognize),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_RECOGNIZE_FIELDS, CProjectExplorerFrame::ID_RECOGNIZE_FIELDS,
                          &CProjectExplorerFrame::OnRecognize),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_ANALYZE, CProjectExplorerFrame::ID_ANALYZE,
                          &CProjectExplorerFrame::OnAnalyze),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_ANALYZE_NEW, CProjectExplorerFrame::ID_ANALYZE_NEW,
                          &CProjectExplorerFrame::OnAnalyze),
     Wex::MapCommand(CProjectExplorerFrame::ID_EXPORT, &CProjectExplorerFrame::OnExport),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_RECOGNIZE, &CProjectExplorerFrame::OnUpdateProcessing),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_RECOGNIZE_FIELDS, &CProjectExplorerFrame::OnUpdateProcessing),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_ANALYZE, &CProjectExplorerFrame::OnUpdateProcessing),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_ANALYZE_NEW, &CProjectExplorerFrame::OnUpdateProcessing),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_EXPORT, &CProjectExplorerFrame::OnUpdateProcessing),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_ADD_IMAGES, CProjectExplorerFrame::ID_ADD_IMAGES,
                          &CProjectExplorerFrame::OnAcquireImages),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_SCAN, CProjectExplorerFrame::ID_SCAN,
                          &CProjectExplorerFrame::OnAcquireImages),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_IMPORT_WITH_PROFILE, CProjectExplorerFrame::ID_IMPORT_WITH_PROFILE,
                          &CProjectExplorerFrame::OnAcquireImages),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_RECENT_PROFILE_FIRST, CProjectExplorerFrame::ID_RECENT_PROFILE_LAST,
                          &CProjectExplorerFrame::OnAcquireImages),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_IMPORT_WITH_PROFILE, &CProjectExplorerFrame::OnUpdateAcquisition),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_RECENT_PROFILE_FIRST, &CProjectExplorerFrame::OnUpdateAcquisition),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_RECENT_PROFILE_FIRST + 1, &CProjectExplorerFrame::OnUpdateAcquisition),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_RECENT_PROFILE_FIRST + 2, &CProjectExplorerFrame::OnUpdateAcquisition),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_RECENT_PROFILE_FIRST + 3, &CProjectExplorerFrame::OnUpdateAcquisition),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_RECENT_PROFILE_LAST, &CProjectExplorerFrame::OnUpdateAcquisition),
     Wex::MapCommand(CProjectExplorerFrame::ID_SEND_TO_STAGE, &CProjectExplorerFrame::OnSendToStage),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_SEND_TO_STAGE, &CProjectExplorerFrame::OnUpdateSendToStage),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_ADD_IMAGES, &CProjectExplorerFrame::OnUpdateAcquisition),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_SCAN, &CProjectExplorerFrame::OnUpdateAcquisition),
     Wex::MapCommand(CProjectExplorerFrame::ID_PASTE, &CProjectExplorerFrame::OnPaste),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_PASTE, &CProjectExplorerFrame::OnUpdatePaste),
     Wex::MapCommandRange(CProjectExplorerFrame::ID_PRIORITY_FIRST, CProjectExplorerFrame::ID_PRIORITY_LAST,
                          &CProjectExplorerFrame::OnSetBatchPriority),
     Wex::MapCommand(CProjectExplorerFrame::ID_SET_BATCH_FLAG, &CProjectExplorerFrame::OnSetBatchFlag),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_SET_BATCH_FLAG, &CProjectExplorerFrame::OnUpdateBatchFlag),
     Wex::MapCommand(CProjectExplorerFrame::ID_NO_ACTION, &CProjectExplorerFrame::OnNoAction),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_PANE_WHICH_BATCHES, &CProjectExplorerFrame::OnUpdateWhichBatches),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_PANE_BATCH_COUNT, &CProjectExplorerFrame::OnUpdateBatchCount),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_PRIORITY_FIRST, &CProjectExplorerFrame::OnUpdatePriority),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_PRIORITY_FIRST + 1, &CProjectExplorerFrame::OnUpdatePriority),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_PRIORITY_FIRST + 2, &CProjectExplorerFrame::OnUpdatePriority),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_PRIORITY_FIRST + 3, &CProjectExplorerFrame::OnUpdatePriority),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_PRIORITY_LAST, &CProjectExplorerFrame::OnUpdatePriority),
     Wex::MapCommand(CProjectExplorerFrame::ID_CHANGE_BATCH_TYPE, &CProjectExplorerFrame::OnChangeBatchType),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_CHANGE_BATCH_TYPE, &CProjectExplorerFrame::OnUpdateChangeBatchType),
     Wex::MapCommand(CProjectExplorerFrame::ID_SHOW_BATCH_ERRORS, &CProjectExplorerFrame::OnShowBatchErrors),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_SHOW_BATCH_ERRORS, &CProjectExplorerFrame::OnUpdateShowBatchErrors),
     Wex::MapCommand(CProjectExplorerFrame::ID_NEW_DOCUMENT_TEMPLATE, &CProjectExplorerFrame::OnNewDocumentTemplate),
     Wex::MapCommand(CProjectExplorerFrame::ID_IMPORT_DOCUMENT_TEMPLATE,
                     &CProjectExplorerFrame::OnImportDocumentTemplate),
     // The verification window is not part of the program yet.
     Wex::MapCommand(CProjectExplorerFrame::ID_VERIFY_BATCHES, &CProjectExplorerFrame::OnVerify),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_VERIFY_BATCHES, &CProjectExplorerFrame::OnUpdateProcessing),
     Wex::MapUpdateUI(CProjectExplorerFrame::ID_BOX_VIEW_OPTION, &CProjectExplorerFrame::OnUpdateDisabled),
     Wex::MapCommand(CExplorerFrame::ID_REFRESH, &CProjectExplorerFrame::OnRefreshBatches)})

CProjectExplorerFrame::CProjectExplorerFrame(IProject* project, bool testBatches)
    : CExplorerFrame(project), m_testBatches(testBatches) {
  m_batches = testBatches ? project->GetTestBatches() : project->GetBatches();
  if (!m_batches) Qel::GenerateInternalError();
  // Another station of a shared project may have made or removed batches since the collection was read.
  auto* storage = dynamic_cast<IStorageFile*>(m_batches.Get());
  if (!storage) Qel::GenerateInternalError();
  storage->Refresh();
  SetDeleteOnDestroy(true);
  if (!LoadLayoutFromString(LayoutSetting())) ResetDefaultLayout();
  Advise(&m_showListener, 0);
  QObject::connect(&m_batchesPoll, &QTimer::timeout, &m_batchesPoll, [this] { PollBatches(); });
  if (batchesPollInterval > 0) m_batchesPoll.start(batchesPollInterval);
}

void CProjectExplorerFrame::SetBatchesPollInterval(int milliseconds) {
  batchesPollInterval = std::max(milliseconds, 0);
}

int CProjectExplorerFrame::GetBatchesPollInterval() { return batchesPollInterval; }

void CProjectExplorerFrame::PollBatches() {
  // Never inside another server call of the station (its store answers one call at a time), under a window that
  // waits for the user, or for a list nobody sees.
  Wex::HWND window = IsWindow() ? GetSafeHwnd() : nullptr;
  if (m_batchesPolling || !window || !window->isVisible() || window->window()->isMinimized() ||
      FormsController::Server::CServerWait::IsAnyUnderWay() || Wex::CModalState::GetCurrentModalWindow())
    return;
  m_batchesPolling = true;
  struct CPolling {
    bool& flag;
    ~CPolling() { flag = false; }
  } polling{m_batchesPolling};
  auto* storage = dynamic_cast<IStorageFile*>(m_batches.Get());
  if (!storage) return;
  Qel::CUnicodeString mark;
  try {
    mark = storage->GetChangeMark();
  } catch (const Qel::CException&) {
    // A server out of reach is told once by what the user does next; the list asks it again only now and then
    // meanwhile, rather than meet the lost connection every few seconds.
    if (batchesPollInterval > 0) m_batchesPoll.start(std::max(batchesPollInterval, kBatchesPollAfterFailure));
    return;
  }
  if (batchesPollInterval > 0 && m_batchesPoll.interval() != batchesPollInterval)
    m_batchesPoll.start(batchesPollInterval);
  // The first asking reads the list once more too: a batch may have come after the frame read it.
  const bool changed = !m_hasBatchesMark || mark != m_batchesMark;
  m_hasBatchesMark = true;
  m_batchesMark = mark;
  if (changed) {
    try {
      storage->Refresh();
    } catch (const Qel::CException&) {
      // Read again at the next asking.
      m_hasBatchesMark = false;
      return;
    }
    // The panes that count the batches follow the list.
    Wex::RequestIdleUpdate();
  }
  ++m_batchesPollsAnswered;
}

void CProjectExplorerFrame::OnRefreshBatches() {
  if (auto* storage = dynamic_cast<IStorageFile*>(m_batches.Get())) {
    // Told as the error tells itself: a server out of reach says so once per outage.
    try {
      storage->Refresh();
      m_batchesMark = storage->GetChangeMark();
      m_hasBatchesMark = true;
    } catch (const Qel::CException& e) {
      e.Warning();
    }
  }
  SyncWithRootObject();
}

void CProjectExplorerFrame::CShowListener::OnShowObject(Qel::IObject* object) {
  if (auto* batch = dynamic_cast<IBatch*>(object)) m_frame.SelectBatches({Qel::CPtr<IBatch>(batch)});
}

CProjectExplorerFrame::~CProjectExplorerFrame() {
  Unadvise(&m_showListener);
  // A layout that cannot be written is only a convenience lost.
  try {
    Qel::CSetup<Qel::CUnicodeString>("Shell\\Frames", "ProjectExplorerFrameLayoutString2", Qel::CUnicodeString())
        .Set(SaveLayout());
  } catch (const Qel::CException&) {}
}

void CProjectExplorerFrame::ResetDefaultLayout() { m_layoutRoot.SetViews(CLayoutRatio(1, 4), 1, 1, VIEW_GRID); }

IProject* CProjectExplorerFrame::GetProject() const {
  auto* project = dynamic_cast<IProject*>(GetRootObject().Get());
  if (!project) Qel::GenerateInternalError();
  return project;
}

Qel::CPtr<IProjectBatches> CProjectExplorerFrame::GetBatches() const { return m_batches; }

CSuperGridView* CProjectExplorerFrame::GetGrid() const {
  if (!IsWindow()) return nullptr;
  return dynamic_cast<CSuperGridView*>(
      Wex::CWindow::FromHandlePermanent(const_cast<CProjectExplorerFrame*>(this)->FindViewById(VIEW_GRID)));
}

Wex::HWND CProjectExplorerFrame::CreateView(int viewId) {
  if (viewId != VIEW_GRID) return nullptr;
  auto* grid = new CSuperGridView(m_batches.Get());
  grid->SetDeleteOnDestroy(true);
  Wex::HWND window = grid->Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE,
                                  Wex::WS_EX_CLIENTEDGE, Wex::UINT(VIEW_GRID));
  if (!window) {
    delete grid;
    return nullptr;
  }
  SetActiveView(window);
  return window;
}

bool CProjectExplorerFrame::CanShowView(int viewId) { return viewId == VIEW_GRID; }

void CProjectExplorerFrame::GetSelectedObjects(CObjectGroups& groups) {
  if (CSuperGridView* grid = GetGrid()) {
    Qel::CArray<CTreeItem*> items;
    grid->GetSelectedItems(items, false);
    auto selection = std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>();
    for (CTreeItem* item : items)
      if (auto* object = dynamic_cast<CObjectItem*>(item))
        selection->push_back(Qel::CPtr<Qel::IObject>(object->GetObject()));
    if (!selection->IsEmpty()) groups.push_back(std::move(selection));
  }
  groups.push_back(std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(
      Qel::CArray<Qel::CPtr<Qel::IObject>>{Qel::CPtr<Qel::IObject>(m_batches.Get())}));
}

void CProjectExplorerFrame::SyncWithRootObject() {
  CExplorerFrame::SyncWithRootObject();
  if (auto* shared = dynamic_cast<ISharedObject*>(m_batches.Get())) CSyncReader reader(shared);
}

bool CProjectExplorerFrame::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // A batch name being edited in the grid takes the editing commands: a paste goes into the name, not into
  // the batch.
  CSuperGridView* grid = GetGrid();
  auto* edit = grid ? qobject_cast<QLineEdit*>(grid->GetEditControl()) : nullptr;
  enum : Wex::UINT {
    kClear = 0xE120,
    kCopy = 0xE122,
    kCut = 0xE123,
    kPaste = 0xE125,
    kSelectAll = 0xE12A,
    kUndo = 0xE12B
  };
  if (edit && (id == kClear || id == kCopy || id == kCut || id == kPaste || id == kSelectAll || id == kUndo)) {
    if (code == Wex::CN_UPDATE_COMMAND_UI) {
      if (ui) ui->Enable(true);
      return true;
    }
    if (code != Wex::CN_COMMAND) return false;
    switch (id) {
    case kClear:
      edit->del();
      break;
    case kCopy:
      edit->copy();
      break;
    case kCut:
      edit->cut();
      break;
    case kPaste:
      edit->paste();
      break;
    case kSelectAll:
      edit->selectAll();
      break;
    default:
      edit->undo();
      break;
    }
    return true;
  }
  return CExplorerFrame::OnCmdMsg(id, code, ui);
}

void CProjectExplorerFrame::SelectBatches(const Qel::CArray<Qel::CPtr<IBatch>>& batches) {
  CSuperGridView* grid = GetGrid();
  if (!grid) return;
  Qel::CArray<CTreeItem*> rows;
  for (int r = 0; r < grid->GetItemCount(); ++r)
    if (auto* row = dynamic_cast<CBatchItem*>(grid->GetRowItem(r)))
      if (std::any_of(batches.begin(), batches.end(), [&](const auto& b) { return b.Get() == row->GetBatch(); }))
        rows.push_back(row);
  grid->SelectItems(rows);
  SetActiveView(grid->GetSafeHwnd());
}

Qel::CArray<Qel::CPtr<IBatch>> CProjectExplorerFrame::SelectedBatches() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IBatch>> batches;
  GetBatchesFromSelection(groups, batches);
  return batches;
}

Qel::CArray<Qel::CPtr<IBatchItem>> CProjectExplorerFrame::SelectedBatchItems() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IBatchItem>> items;
  TakeSelectedBatchItems(groups, items);
  return items;
}

// ---------------------------------------------------------------------------------------------- update rules

void CProjectExplorerFrame::OnUpdateProcessing(Wex::CCmdUI* ui) {
  if (IsHidden(ui->m_nID)) return ui->Enable(false);
  const auto batches = SelectedBatches();
  ui->Enable(!batches.IsEmpty() &&
             std::all_of(batches.begin(), batches.end(), [](const auto& b) { return b->GetDocumentCount() > 0; }));
}

void CProjectExplorerFrame::OnUpdateAcquisition(Wex::CCmdUI* ui) {
  const Wex::UINT id = ui->m_nID;
  if (IsHidden(id)) return ui->Enable(false);
  const bool recent = id >= ID_RECENT_PROFILE_FIRST && id <= ID_RECENT_PROFILE_LAST;
  if (id == ID_IMPORT_WITH_PROFILE || recent) {
    // The verifying stations bring in no images.
    const int station = CurrentStationType();
    if (station == ST_Validator || station == ST_Verificator) return ui->Enable(false);
  }
  if (recent) {
    const QStringList names = BatchExplorer::GetRecentProfiles();
    const int index = int(id - ID_RECENT_PROFILE_FIRST);
    if (index < names.size()) ui->SetText(QStringLiteral("&%1 %2").arg(index + 1).arg(names[index]));
    if (ImportProfiles().empty() || index >= names.size()) return ui->Enable(false);
  }
  ui->Enable(SelectedBatches().GetSize() <= 1);
}

void CProjectExplorerFrame::OnUpdateSendToStage(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  ui->Enable(ServerTaskManager() && SelectionHasBatch(groups));
}

bool CProjectExplorerFrame::CanChangeBatches() const {
  const int station = CurrentStationType();
  return station == ST_Admin || station == ST_Setup || CurrentUserRole() == 6;
}

void CProjectExplorerFrame::OnUpdatePriority(Wex::CCmdUI* ui) {
  const auto batches = SelectedBatches();
  ui->Enable(!batches.IsEmpty() && CanChangeBatches());
  const int priority = PriorityOfCommand(ui->m_nID);
  ui->SetRadio(!batches.IsEmpty() && std::all_of(batches.begin(), batches.end(),
                                                 [priority](const auto& b) { return b->GetPriority() == priority; }));
}

void CProjectExplorerFrame::OnUpdateBatchFlag(Wex::CCmdUI* ui) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  ui->Enable(SelectionHasBatch(groups));
}

void CProjectExplorerFrame::OnUpdateWhichBatches(Wex::CCmdUI* ui) {
  ui->SetText(Qel::CMessage(m_testBatches ? "MSG_SH_TEST_BATCHES" : "MSG_SH_WORK_BATCHES"));
}

void CProjectExplorerFrame::OnUpdateBatchCount(Wex::CCmdUI* ui) {
  ui->SetText(Qel::CMessage("MSG_SH_PROPERTY_BATCHES_COUNT", QString::number(m_batches->GetCount())));
}

void CProjectExplorerFrame::OnUpdatePaste(Wex::CCmdUI* ui) {
  if (SelectedBatches().GetSize() != 1) return ui->Enable(false);
  const bool objects =
      Wex::COleDataObject::FromClipboard().IsDataAvailable(CPersistentObjectDataSource().GetClipboardFormat());
  ui->Enable(objects || !GetClipboardImageFiles().isEmpty());
}

// ---------------------------------------------------------------------------------------------- batches

int CProjectExplorerFrame::PriorityOfCommand(Wex::UINT id) {
  if (id < ID_PRIORITY_FIRST || id > ID_PRIORITY_LAST) Qel::GenerateInternalError();
  return int(id - ID_PRIORITY_FIRST);
}

Qel::CUnicodeString CProjectExplorerFrame::NewBatchPrefix() const {
  return Qel::CMessage(m_batches->IsTestBatches() ? "MSG_SH_DEFAULT_TEST_BATCH_NAME_PREFIX"
                                                  : "MSG_SH_DEFAULT_BATCH_NAME_PREFIX");
}

// A batch made here starts at Normal, the middle of the five priorities, as a hot folder's new batches do: made at
// the engine's Lowest, the first batch of the day would wait behind every other.
constexpr int kNewBatchPriorityNormal = 2;

void CProjectExplorerFrame::OnNewBatch() {
  // A new batch starts on the type chosen last in this project.
  int64_t type = -1;
  Qel::CPtr<IBatchTypes> types = GetProject()->GetBatchTypes();
  if (types && types->GetCount() > 0 && !Dialogs().ChooseBatchType(GetSafeHwnd(), types.Get(), type)) return;
  if (type < 0) type = 0;
  // The engine numbers the batch after the prefix.
  Qel::CPtr<IBatch> batch = m_batches->AddBatch(NewBatchPrefix(), type, 0, 2);
  if (!batch) Qel::GenerateInternalError();
  batch->SetPriority(kNewBatchPriorityNormal);
  ShowObject(batch.Get());
}

Qel::CPtr<IBatch> CProjectExplorerFrame::EnsureTargetBatch(Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  if (!items.IsEmpty() || m_batches->GetCount() > 0) return nullptr;
  Qel::CPtr<IBatch> batch = m_batches->AddBatch(NewBatchPrefix(), 0, 0, 2);
  if (!batch) Qel::GenerateInternalError();
  batch->SetPriority(kNewBatchPriorityNormal);
  items.push_back(Qel::CPtr<IBatchItem>(batch.Get()));
  ShowObject(batch.Get());
  return batch;
}

void CProjectExplorerFrame::OnSetBatchPriority(Wex::UINT id) {
  const int priority = PriorityOfCommand(id);
  // The menus may be a moment behind the selection: a command without a batch to change does nothing.
  const auto batches = SelectedBatches();
  if (batches.IsEmpty() || !CanChangeBatches()) return;
  Wex::CWaitCursor wait;
  for (const auto& batch : batches) batch->SetPriority(priority);
}

void CProjectExplorerFrame::OnSetBatchFlag() {
  for (const auto& batch : SelectedBatches()) batch->SetFlag(1);
}

void CProjectExplorerFrame::OnUpdateChangeBatchType(Wex::CCmdUI* ui) {
  ui->Enable(!SelectedBatches().IsEmpty() && CanChangeBatches());
}

void CProjectExplorerFrame::OnChangeBatchType() {
  // The menus may be a moment behind the selection: a command without a batch to change does nothing.
  const auto batches = SelectedBatches();
  if (batches.IsEmpty() || !CanChangeBatches()) return;
  const Qel::CPtr<IBatchTypes> types = GetProject()->GetBatchTypes();
  if (!types || types->GetCount() == 0) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_NO_BATCH_TYPES"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
    return;
  }
  int64_t type = batches[0]->GetBatchType();
  if (!Dialogs().ChooseBatchType(GetSafeHwnd(), types.Get(), type)) return;
  for (const auto& batch : batches) batch->SetBatchType(type);
}

void CProjectExplorerFrame::OnUpdateShowBatchErrors(Wex::CCmdUI* ui) { ui->Enable(SelectedBatches().GetSize() == 1); }

void CProjectExplorerFrame::OnShowBatchErrors() {
  const auto batches = SelectedBatches();
  if (batches.GetSize() != 1) return;
  Qel::CUnicodeString errors;
  batches[0]->CheckIntegrity(errors);
  Qel::MessageBoxW(errors.IsEmpty() ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_NO_ERRORS_IN_BATCH")) : errors,
                   Qel::MB_OK | (errors.IsEmpty() ? Qel::MB_ICONINFORMATION : Qel::MB_ICONEXCLAMATION), {},
                   GetSafeHwnd());
}

void CProjectExplorerFrame::OnNewDocumentTemplate() {
  // The wizard makes the definition; it then opens in the editor.
  const Qel::CPtr<IDocumentTemplate> definition = Dialogs().CreateDefinition(GetSafeHwnd(), GetProject());
  if (!definition) return;
  IDocumentTemplateEditor* editor = GetDocumentTemplateEditor();
  if (!editor) return;
  QWidget* main = OwnerWindow();
  editor->RunModal(definition.Get(), main);
  if (main) {
    main->raise();
    main->activateWindow();
  }
}

void CProjectExplorerFrame::OnImportDocumentTemplate() {
  int kind = -1;
  QString path;
  if (!Dialogs().ChooseDefinitionFile(GetSafeHwnd(), kind, path)) return;
  if (kind < 0 || kind > 3) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplatesDB> definitions = GetProject()->GetDocumentDefinitions();
  if (!definitions) Qel::GenerateInternalError();
  bool cancelled = false;
  const Qel::CArray<Qel::CUnicodeString> names =
      ImportDefinitionFile(GetSafeHwnd(), *definitions, kind, path, &cancelled);
  if (cancelled) return;
  ReportRunEnd(Qel::CMessage("MSG_SH_DEFINITIONS_IMPORTED", Number(int(names.GetSize())), QFileInfo(path).fileName()));
}

// ---------------------------------------------------------------------------------------------- acquisition

namespace {
Qel::CPtr<IBatch> SingleTarget(const Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  Qel::GenerateCheck(items.GetSize() == 1, Qel::CError("ERR_SH_IMPORT_CURRENT_BATCH_MUST_BE_SPECIFIED"));
  Qel::CPtr<IBatch> batch = items[0]->GetBatch();
  if (!batch) Qel::GenerateInternalError();
  return batch;
}
}  // namespace

void CProjectExplorerFrame::OnAcquireImages(Wex::UINT id) {
  if (QWidget* window = GetSafeHwnd()) window->activateWindow();
  auto items = SelectedBatchItems();
  switch (id) {
  case ID_ADD_IMAGES:
    return AddImages(items);
  case ID_SCAN:
    return Scan(items);
  case ID_IMPORT_WITH_PROFILE:
    return ImportWithChosenProfile(items);
  default:
    if (id >= ID_RECENT_PROFILE_FIRST && id <= ID_RECENT_PROFILE_LAST) return ImportWithRecentProfile(id, items);
    Qel::GenerateInternalError();
  }
}

std::vector<Qel::CPtr<IImagesImportProfile>> CProjectExplorerFrame::ImportProfiles() const {
  std::vector<Qel::CPtr<IImagesImportProfile>> profiles;
  const Qel::CPtr<IProjectProperties> properties = GetProject()->GetProjectProperties();
  if (const Qel::CPtr<IHotFolderProfiles> hotFolders = properties ? properties->GetHotFolderProfiles() : nullptr)
    for (int i = 0; i < hotFolders->GetCount(); ++i) profiles.push_back(hotFolders->GetAt(i));
  const Qel::CPtr<IScanningProfiles> scanning = UserScanningProfiles();
  for (int i = 0; i < scanning->GetCount(); ++i) profiles.push_back(scanning->GetAt(i));
  return profiles;
}

void CProjectExplorerFrame::ImportWithChosenProfile(Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  const Qel::CPtr<IImagesImportProfile> profile = Dialogs().ChooseImportProfile(GetSafeHwnd(), ImportProfiles());
  if (profile) ImportWithProfile(profile.Get(), items);
}

void CProjectExplorerFrame::ImportWithRecentProfile(Wex::UINT id, Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  const QStringList recent = BatchExplorer::GetRecentProfiles();
  const int index = int(id - ID_RECENT_PROFILE_FIRST);
  if (index < 0 || index >= recent.size()) Qel::GenerateInternalError();
  const QString name = recent[index];
  // The project's profiles first, then the user's; names compare exactly.
  for (const auto& profile : ImportProfiles())
    if (profile->GetName().Q() == name) return ImportWithProfile(profile.Get(), items);
  BatchExplorer::SetLastAcquireCommand(ID_ADD_IMAGES);
  Qel::MessageBoxW(Qel::CMessage("MSG_SH_PROFILE_IS_ABSENT", name), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
}

void CProjectExplorerFrame::ImportWithProfile(IImagesImportProfile* profile,
                                              Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  if (!profile) Qel::GenerateInternalError();
  BatchExplorer::PushRecentProfile(profile->GetName().Q());
  BatchExplorer::SetLastAcquireCommand(ID_RECENT_PROFILE_FIRST);
  if (auto* hotFolder = dynamic_cast<IHotFolderProfile*>(profile)) {
    // A profile that makes its batches or names one needs no batch of the user's.
    Qel::CUnicodeString targetName;
    int64_t targetId = -1;
    hotFolder->GetTargetBatch(targetName, targetId);
    Qel::CPtr<IBatch> batch;
    const bool made = hotFolder->GetCreateNewBatch();
    if (made || targetId != -1) {
      batch = ScanManager::ProfileTargetBatch(*GetProject(), *hotFolder);
    } else {
      EnsureTargetBatch(items);
      batch = SingleTarget(items);
    }
    if (!batch) Qel::GenerateInternalError();
    // The import reads the profile once at its start and takes the files on a worker; in the foreground the user
    // waits for it in the same dialog.
    const std::set<int64_t> before = BatchExplorer::DocumentIdsOf(*batch);
    // A batch made for the run that takes nothing is gone when the run ends: the user asked for files, not for an
    // empty batch.
    Qel::CPtr<IBackgroundTask> task;
    try {
      task = ScanManager::StartProfileImport(*hotFolder, *batch, made);
    } catch (const Qel::CException&) {
      // Refused before any file was touched (the folder is gone): neither is the batch kept.
      if (made) GetProject()->GetBatches()->DeleteBatch(batch.Get());
      throw;
    }
    WatchTask(task, "MSG_SH_IMPORT_FILE_PROGRESS", "MSG_SH_IMPORT_IMAGES_PROCESS");
    if (!batch->IsDeleted()) BatchExplorer::RecognizeAddedDocuments(*batch, before, nullptr);
    return;
  }
  auto* scanning = dynamic_cast<IScanningProfile*>(profile);
  if (!scanning) Qel::GenerateInternalError();
  // A profile that asks for the dialog shows it over its own settings and keeps what the user chose there.
  if (scanning->GetSettingsDialogFlag() && scanning->GetSettingsDialogStyle() == SDS_Program) {
    try {
      if (!CScanningDialogCallback(OwnerWindow(), false).ShowScanDialog(*scanning)) return;
    } catch (const Qel::CException& error) {
      Qel::MessageBoxW(error.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
      return;
    }
  }
  EnsureTargetBatch(items);
  Qel::CPtr<IBatch> batch = SingleTarget(items);
  ScanManager::RegisterScanClasses();
  const auto manager = Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
  // The run works on a copy of the profile's settings; what the run leaves in them goes back to the profile.
  const Qel::CPtr<ScanManager::IScanSourceSettings> settings = scanning->GetScanSourceSettings();
  const std::set<int64_t> before = BatchExplorer::DocumentIdsOf(*batch);
  {
    CRunScope run("MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_IMPORT_IMAGES_PROCESS");
    try {
      ScanManager::CBatchScanSink sink(batch, *settings);
      sink.SetSourceName(scanning->GetSourceName());
      const int scanned = manager->Scan(scanning->GetSourceName(), scanning->GetSourceType(), ScanManager::SP_Scan,
                                        *settings, sink, &run.process);
      run.Finish(scanned > 0 && sink.Pages().GetSize() == scanned);
    } catch (const Qel::CException& error) {
      run.Finish(false);
      Qel::MessageBoxW(error.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
      return;
    }
  }
  scanning->SetScanSourceSettings(settings);
  BatchExplorer::RecognizeAddedDocuments(*batch, before, nullptr);
}

void CProjectExplorerFrame::AddImages(Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  BatchExplorer::SetLastAcquireCommand(ID_ADD_IMAGES);
  EnsureTargetBatch(items);
  Qel::CPtr<IBatch> batch = SingleTarget(items);
  int choice = AIC_NewDocuments;
  Qel::CPtr<IImageGroupingOptions> grouping;
  Qel::CPtr<IImageLoadingOptions> loading;
  LoadImageImportOptions(choice, grouping, loading, batch->GetBatchType(), batch->GetProject().Get());
  QStringList files = Dialogs().ChooseImageFiles(GetSafeHwnd(), grouping, loading);
  if (files.isEmpty()) return;
  // The document choice stays the one loaded: without a current document there was none to make.
  SaveImageImportOptions(choice, *grouping, *loading, batch->GetBatchType());
  AddFilesToBatch(batch.Get(), files, grouping.Get(), loading.Get());
}

Wex::HWND CProjectExplorerFrame::OwnerWindow() const {
  // The program's main window while the splash screen still stands is the splash screen, which takes its
  // children with it when it goes: the dialog belongs to the window this frame is in.
  if (IsWindow()) return GetSafeHwnd()->window();
  return Qel::GetMainWindow();
}

void CProjectExplorerFrame::WatchTask(const Qel::CPtr<IBackgroundTask>& task, const char* progressTemplate,
                                      const char* status, std::function<void()> letGo) {
  if (!task) return;
  const QPointer<QWidget> handle = GetSafeHwnd();
  CBackgroundProcessDialog dialog(task, Qel::CMessage(progressTemplate), Qel::CMessage(status), Qel::CMessage(status),
                                  OwnerWindow());
  dialog.SetLetGo(std::move(letGo));
  dialog.DoModal();
  // An export let run on while it waits for a folder another export holds waits inside the dialog's loop, with the
  // main window usable: the person may have closed the project or shown another work area, and this frame went.
  if (!handle || Wex::CWindow::FromHandlePermanent(handle) != this) return;
  if (auto properties = GetProject()->GetProjectProperties()) CSyncReader reader(properties.Get());
}

void CProjectExplorerFrame::AddFilesToBatch(IBatch* batch, const QStringList& files,
                                            const IImageGroupingOptions* grouping,
                                            const IImageLoadingOptions* loading) {
  BatchExplorer::CAddImagesRequest request;
  request.owner = OwnerWindow();
  request.grouping = grouping;
  request.loading = loading;
  request.watch = [this](const Qel::CPtr<IBackgroundTask>& task) {
    WatchTask(task, "MSG_SH_IMPORT_FILE_PROGRESS", "MSG_SH_ADDING_IMAGE_PROCESS");
  };
  BatchExplorer::AddImagesToBatch(*batch, files, request);
}

void CProjectExplorerFrame::Scan(Qel::CArray<Qel::CPtr<IBatchItem>>& items) {
  BatchExplorer::SetLastAcquireCommand(ID_SCAN);
  ScanManager::RegisterScanClasses();
  const auto manager = Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
  Qel::CArray<ScanManager::CScanSourceRecord> sources;
  try {
    GetScanSourceList(sources);
  } catch (const Qel::CException& error) {
    Qel::MessageBoxW(error.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
  }
  if (sources.IsEmpty()) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_SCANNER_IS_ABSENT"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    return;
  }
  if (m_batches->GetCount() > 0)
    Qel::GenerateCheck(items.GetSize() == 1, Qel::CError("ERR_SH_IMPORT_CURRENT_BATCH_MUST_BE_SPECIFIED"));

  QStringList names;
  for (const auto& source : sources) names << source.name.Q();
  int chosen = -1;
  if (IMainFrameAccess* frame = GetMainFrameAccess()) {
    const QString requested = frame->GetPendingScannerName().Q();
    if (!requested.isEmpty()) chosen = int(names.indexOf(requested));
  }
  if (chosen < 0) chosen = Dialogs().ChooseScanner(GetSafeHwnd(), names);
  if (chosen < 0 || chosen >= names.size()) return;
  const ScanManager::CScanSourceRecord& source = sources[chosen];

  Qel::CPtr<ScanManager::IScanSourceSettings> settings;
  try {
    settings = manager->CreateDefaultSettings(source.name, source.type);
    // The scan dialog comes before every scan; what the user sets there is kept for the scanner.
    if (!CScanningDialogCallback(OwnerWindow(), true).ShowScanDialog(source.name, source.type, settings)) return;
  } catch (const Qel::CException& error) {
    // A scanner that went away between the list and the scan is named by the scan manager's message.
    Qel::MessageBoxW(error.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    return;
  }
  EnsureTargetBatch(items);
  Qel::CPtr<IBatch> batch = SingleTarget(items);
  const std::set<int64_t> before = BatchExplorer::DocumentIdsOf(*batch);
  {
    CRunScope run("MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_IMPORT_IMAGES_PROCESS");
    try {
      ScanManager::CBatchScanSink sink(batch, *settings);
      sink.SetSourceName(source.name);
      const int scanned = manager->Scan(source.name, source.type, ScanManager::SP_Scan, *settings, sink, &run.process);
      // A run that gave no page did not scan, whatever the device said.
      run.Finish(scanned > 0 && sink.Pages().GetSize() == scanned);
    } catch (const Qel::CException& error) {
      run.Finish(false);
      Qel::MessageBoxW(error.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
      return;
    }
  }
  BatchExplorer::RecognizeAddedDocuments(*batch, before, nullptr);
}

QStringList CProjectExplorerFrame::GetClipboardImageFiles() {
  QStringList files;
  Wex::COleDataObject clipboard = Wex::COleDataObject::FromClipboard();
  CFileDataSource source;
  if (!clipboard.GetMimeData() || !source.LoadFromDataObject(&clipboard)) return files;
  Qel::CArray<Qel::CUnicodeString> names;
  source.GetFileNames(names);
  for (const auto& name : names) files << name.Q();
  std::sort(files.begin(), files.end(), [](const QString& a, const QString& b) {
    return Qel::CUnicodeString(a).Compare(Qel::CUnicodeString(b)) < 0;
  });
  return files;
}

namespace {
// The documents on the clipboard that may be copied into the target: documents of this project, none of the
// target itself. Empty when the clipboard holds anything else.
Qel::CArray<Qel::CPtr<IDocument>> ClipboardDocumentsFor(IBatch* target) {
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  Wex::COleDataObject clipboard = Wex::COleDataObject::FromClipboard();
  if (!clipboard.GetMimeData()) return documents;
  CBatchPartDataSource source(target);
  try {
    if (!source.LoadFromDataObject(&clipboard) || !source.HasData() || source.GetPartType() != PK_Document)
      return documents;
  } catch (const Qel::CException&) {
    // Another program's malformed data is no paste.
    return documents;
  }
  const auto& objects = source.GetObjects();
  auto* first = objects.IsEmpty() ? nullptr : dynamic_cast<IBatchItem*>(objects[0].Get());
  if (!first || first->GetBatch().Get() == target) return documents;
  for (const auto& object : objects)
    if (auto* document = dynamic_cast<IDocument*>(object.Get()))
      if (document->GetBatch().Get() != target) documents.push_back(Qel::CPtr<IDocument>(document));
  return documents;
}
}  // namespace

void CProjectExplorerFrame::OnPaste() {
  const auto batches = SelectedBatches();
  if (batches.GetSize() != 1) return;
  IBatch* target = batches[0].Get();
  if (Wex::COleDataObject::FromClipboard().IsDataAvailable(CPersistentObjectDataSource().GetClipboardFormat())) {
    const auto documents = ClipboardDocumentsFor(target);
    if (documents.IsEmpty()) return;
    // Copies always run in the foreground.
    CRunScope run("MSG_SH_DOCUMENT_PROCESS_PROGRESS", "MSG_SH_COPYING_DOCUMENTS");
    target->CopyDocuments(documents, 0, &run.process, nullptr);
    run.Finish(true);
    return;
  }
  const QStringList files = GetClipboardImageFiles();
  if (files.isEmpty()) return;
  AddFilesToBatch(target, files);
}

// ---------------------------------------------------------------------------------------------- processing runs

namespace {
bool RunRecognitionInBackground() {
  return Qel::CSetup<bool>("Shell\\Options\\Processing", "RunRecognitionInBackground", false).Get();
}
}  // namespace

bool CProjectExplorerFrame::RunBatchTasks(const Qel::CArray<Qel::CPtr<IBatch>>& batches, const char* progressTemplate,
                                          const char* status,
                                          const std::function<Qel::CPtr<IBackgroundTask>(IBatch*)>& start,
                                          const std::function<bool(IBatch*, IBatchProcessCallback*)>& run,
                                          bool unwatched) {
  if (BatchExplorer::RunBackgroundTasks()) {
    // One engine task per batch, each watched by its dialog; unwatched tasks go on alone.
    for (const auto& batch : batches) {
      Qel::CPtr<IBackgroundTask> task = start(batch.Get());
      if (!task) continue;
      if (unwatched) {
        task->Detach(true);
        continue;
      }
      WatchTask(task, progressTemplate, status);
      if (task->GetState() == BTS_Cancelled) return false;
    }
    return true;
  }
  CRunScope scope(progressTemplate, status);
  bool allDone = true;
  for (const auto& batch : batches) {
    if (scope.process.IsCancelled()) break;
    allDone = run(batch.Get(), &scope.process) && allDone;
  }
  scope.Finish(allDone);
  return !scope.process.IsCancelled();
}

namespace {
// The status line of the main window `window`; nothing once it is gone.
void SayInStatusBar(QWidget* window, const Qel::CUnicodeString& text) {
  if (!window) return;
  if (auto* frame = dynamic_cast<CFrameWindowEx*>(Wex::CWindow::FromHandlePermanent(window)))
    frame->SetMessageText(text);
}
}  // namespace

void CProjectExplorerFrame::ReportRunEnd(const Qel::CUnicodeString& text) {
  if (IsWindow()) SayInStatusBar(GetSafeHwnd()->window(), text);
}

namespace {

// The documents of the batches that are still there, and how many of them count.
std::pair<int, int> CountDocuments(const Qel::CArray<Qel::CPtr<IBatch>>& batches,
                                   const std::function<int(IBatch&)>& counted) {
  int documents = 0, matching = 0;
  for (const auto& batch : batches) {
    if (batch->IsDeleted()) continue;
    documents += batch->GetDocumentCount();
    matching += counted(*batch);
  }
  return {matching, documents};
}

// Batches without documents give a run nothing to do; none left is said, not passed over.
bool KeepBatchesWithDocuments(Qel::CArray<Qel::CPtr<IBatch>>& batches) {
  const bool any = !batches.IsEmpty();
  for (int i = int(batches.GetSize()) - 1; i >= 0; --i)
    if (batches[i]->GetDocumentCount() == 0) batches.erase(batches.begin() + i);
  if (any && batches.IsEmpty())
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_BATCHES_HAVE_NO_DOCUMENTS"), Qel::MB_OK | Qel::MB_ICONINFORMATION);
  return !batches.IsEmpty();
}

}  // namespace

void CProjectExplorerFrame::OnRecognize(Wex::UINT id) {
  if (id != ID_RECOGNIZE && id != ID_RECOGNIZE_FIELDS && id != ID_RECOGNIZE_ALT) Qel::GenerateInternalError();
  const int mode = id == ID_RECOGNIZE_FIELDS ? 1 : 2;
  auto batches = SelectedBatches();
  if (!KeepBatchesWithDocuments(batches)) return;
  const bool unwatched = BatchExplorer::RunBackgroundTasks() && RunRecognitionInBackground();
  const bool ended = RunBatchTasks(
      batches, "MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_RECOGNITION_STATUS",
      [mode](IBatch* batch) { return batch->StartRecognitionTask({Qel::CPtr<IBatchItem>(batch)}, mode, 0, 0); },
      [mode](IBatch* batch, IBatchProcessCallback* progress) {
        return batch->RecognizeItems({Qel::CPtr<IBatchItem>(batch)}, mode, progress, 0);
      },
      RunRecognitionInBackground());
  // A run left to go on alone is not over yet: it is said to have started.
  if (unwatched) return ReportRunEnd(Qel::CMessage("MSG_SH_RECOGNITION_STARTED"));
  const auto [recognized, documents] =
      CountDocuments(batches, [](IBatch& batch) { return batch.GetRecognizedCount(); });
  ReportRunEnd(Qel::CMessage(ended ? "MSG_SH_RECOGNITION_ENDED" : "MSG_SH_RECOGNITION_CANCELLED", Number(recognized),
                             Number(documents)));
  if (ended && recognized == 0 && documents > 0)
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_NOTHING_RECOGNIZED", Number(documents)),
                     Qel::MB_OK | Qel::MB_ICONINFORMATION);
}

void CProjectExplorerFrame::OnAnalyze(Wex::UINT id) {
  if (id != ID_ANALYZE && id != ID_ANALYZE_NEW) Qel::GenerateInternalError();
  const bool assemble = id == ID_ANALYZE;
  auto batches = SelectedBatches();
  if (!KeepBatchesWithDocuments(batches)) return;
  const bool ended = RunBatchTasks(
      batches, "MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_ANALYZE_STATUS",
      [assemble](IBatch* batch) { return batch->StartAnalyzeTask({Qel::CPtr<IBatchItem>(batch)}, assemble, 0, 0); },
      [assemble](IBatch* batch, IBatchProcessCallback* progress) {
        return batch->AnalyzeItems({Qel::CPtr<IBatchItem>(batch)}, assemble, progress, 0);
      },
      false);
  // Documents that match a definition are what analysis finds.
  const auto [defined, documents] = CountDocuments(batches, [](IBatch& batch) {
    int count = 0;
    const Qel::CPtr<IBatchDocuments> all = batch.GetDocuments();
    for (int i = 0; i < all->GetCount(); ++i) count += all->GetAt(i)->GetTemplate() ? 1 : 0;
    return count;
  });
  ReportRunEnd(
      Qel::CMessage(ended ? "MSG_SH_ANALYSIS_ENDED" : "MSG_SH_ANALYSIS_CANCELLED", Number(defined), Number(documents)));
}

namespace {

// What an export over whole batches comes to, heard batch by batch (from the foreground run, or from the task, which
// goes on after its dialog when the user lets it run on), and what follows it once it has ended: the Export queue's
// tasks over what went out are done, and the status line says where the first batch went (or the first failure).
// Only a batch whose run exported all it was asked to has its tasks completed: after a failed or cancelled run they
// wait for the export that does it, as its documents may be marked from an earlier export. The run's end comes once;
// a project closed before it completes nothing and says nothing.
class CExportRunEnd {
public:
  CExportRunEnd(Qel::CArray<Qel::CPtr<IBatch>> batches, Qel::CPtr<IBatch> fallback, QWidget* window)
      : m_batches(std::move(batches)), m_fallback(std::move(fallback)), m_window(window) {}

  void Heard(IBatch& batch, const Export::CExportRunOutcome& outcome) {
    if (!m_first || (m_first->second.failure.isEmpty() && !outcome.failure.isEmpty()))
      m_first.emplace(Qel::CPtr<IBatch>(&batch), outcome);
    if (outcome.complete) m_whole.Add(Qel::CPtr<IBatch>(&batch));
  }

  void Ended(bool cancelled) {
    if (std::exchange(m_ended, true)) Qel::GenerateInternalError();
    for (const Qel::CPtr<IBatch>& batch : m_whole)
      if (!batch->IsDeleted()) CompleteExportedStageTasks(*batch);
    const auto [count, documents] = CountDocuments(m_batches, [](IBatch& batch) { return batch.GetExportedCount(); });
    Export::CExportRunOutcome outcome = m_first ? m_first->second : Export::CExportRunOutcome();
    outcome.cancelled = outcome.cancelled || cancelled;
    SayInStatusBar(m_window, ExportRunStatus(outcome, m_first ? *m_first->first : *m_fallback, count, documents));
  }

private:
  Qel::CArray<Qel::CPtr<IBatch>> m_batches;
  Qel::CPtr<IBatch> m_fallback;
  // The main window, which outlives the explorer (another work area may show by the end).
  QPointer<QWidget> m_window;
  std::optional<std::pair<Qel::CPtr<IBatch>, Export::CExportRunOutcome>> m_first;
  Qel::CArray<Qel::CPtr<IBatch>> m_whole;
  bool m_ended = false;
};

}  // namespace

void CProjectExplorerFrame::OnExport() {
  auto batches = SelectedBatches();
  if (!KeepBatchesWithDocuments(batches)) return;
  FormsController::RegisterExportClasses();
  // Each batch goes out with its own settings (its definitions' profiles, its type's), after the pre-export check:
  // already exported documents go again only when the user says so, erroneous ones as the user says.
  CWarningDocumentsFilter filter(GetSafeHwnd(), false);
  std::vector<std::pair<Qel::CPtr<IBatch>, Qel::CArray<Qel::CPtr<IDocument>>>> work;
  for (const auto& batch : batches) {
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    const Qel::CPtr<IBatchDocuments> all = batch->GetDocuments();
    for (int i = 0; i < all->GetCount(); ++i) documents.Add(all->GetAt(i));
    if (!filter.Filter(documents)) return;
    if (!documents.IsEmpty()) work.emplace_back(batch, documents);
  }
  if (work.empty()) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_NO_VALID_DOCUMENTS_TO_EXPORT"), Qel::MB_OK, {}, GetSafeHwnd());
    return;
  }

  // What the export reports (a document no settings take, a profile that failed, a script's lines) keeps the run's
  // dialog open. Every batch goes the export layer's one path. Shared with the task, which may outlive this frame.
  const auto end = std::make_shared<CExportRunEnd>(batches, work.front().first, GetSafeHwnd()->window());
  const auto exported = [end](IBatch& batch, const Export::CExportRunOutcome& outcome) { end->Heard(batch, outcome); };
  if (BatchExplorer::RunBackgroundTasks()) {
    // One task over all the batches: a question about a file there holds for the rest of the run. Its end is
    // said when it comes, also after the user let the task run on.
    const Qel::CPtr<IBackgroundTask> task = StartBatchSettingsExportTask(
        work, exported, filter.ExportedWhenChosen(), [end](int state) { end->Ended(state == BTS_Cancelled); });
    // Let run on: its end is to come, and the status line says so at once, also while a batch still waits for its
    // folder under the window's loop with the main window usable. Ended or stopped by the project's close: the end
    // (or the close) says what there is to say.
    WatchTask(task, "MSG_SH_DOCUMENT_PROCESS_PROGRESS", "MSG_SH_EXPORT_STATUS",
              [this] { ReportRunEnd(Qel::CMessage("MSG_SH_EXPORT_STARTED")); });
    return;
  }
  CRunScope run("MSG_SH_DOCUMENT_PROCESS_PROGRESS", "MSG_SH_EXPORT_STATUS", true);
  CProcessExportWatcher watcher(run.process);
  for (const auto& [batch, documents] : work) {
    if (!run.process.ContinueProcessing()) break;
    exported(*batch, ExportBatchWithSettings(*batch, documents, watcher, &filter.ExportedWhenChosen()));
  }
  const bool cancelled = run.process.IsCancelled();
  run.Finish(true);
  end->Ended(cancelled);
}

void CProjectExplorerFrame::OnVerify() {
  if (auto* host = dynamic_cast<CMainFrameTasks::IHost*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent())))
    host->RefreshServerSession();
  auto batches = SelectedBatches();
  if (!KeepBatchesWithDocuments(batches)) return;
  std::vector<Qel::CPtr<IBatchItem>> items;
  for (const auto& batch : batches) items.emplace_back(batch.Get());
  Qel::CPtr<IEngineVerificationSession> session;
  {
    Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_COLLECTING_DATA"));
    session = batches[0]->CreateVerificationSession(items);
  }
  if (!session) return;
  VerifyAndSave(session.Get(), GetTopLevelParent());
}

// ---------------------------------------------------------------------------------------------- server

void CProjectExplorerFrame::OnSendToStage() {
  const auto batches = SelectedBatches();
  if (batches.IsEmpty()) return;
  const Qel::CPtr<IServerTaskManager> manager = ServerTaskManager();
  if (!manager) Qel::GenerateInternalError();
  IProject* workspace = GetProject();
  // Only where the server takes the user's work.
  const std::vector<int> stages = StagesForNewWork(manager->GetQueues(workspace));

  CTaskChoice choice;
  if (batches.GetSize() > 1) {
    // Whole batches, each on its own, in the order they were selected.
    choice.stage = 200;
    choice.sendToQueue = false;
    // A batch sent stays sent: OK again, after a failure, sends the ones that were not.
    int next = 0;
    ChooseTaskAndSend(Dialogs(), GetSafeHwnd(), 0, true, stages, choice, [&](const CTaskChoice& chosen) {
      if (chosen.sendToQueue) Qel::GenerateInternalError();
      for (; next < batches.GetSize(); ++next) manager->SendBatchToStage(batches[next].Get(), chosen.stage);
    });
    return;
  }

  IBatch* batch = batches[0].Get();
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  const Qel::CPtr<IBatchDocuments> collection = batch->GetDocuments();
  for (int i = 0; i < collection->GetCount(); ++i) documents.push_back(collection->GetAt(i));
  const int64_t batchId = batch->GetId();
  choice.queueUsers = [manager, workspace, batchId](int stage) {
    return manager->GetQueueUsers(workspace, batchId, stage);
  };
  ChooseTaskAndSend(Dialogs(), GetSafeHwnd(), batch->GetBatchType(), false, stages, choice,
                    [&](const CTaskChoice& chosen) { SendDocumentsAsChosen(*manager, workspace, documents, chosen); });
}

// ---------------------------------------------------------------------------------------------- work area

bool CProjectExplorerFrame::CreateWorkAreaWindow(Wex::CWindow* parent) {
  if (!CreateAndArrange(parent->GetSafeHwnd())) return false;
  GetSafeHwnd()->show();
  return true;
}

void RegisterProjectExplorerFrame() {
  SetWorkAreaFrameMaker(WAK_Batches, [](Qel::IObject* object, int testBatches) -> std::unique_ptr<Wex::CFrameWindow> {
    auto* project = dynamic_cast<IProject*>(object);
    if (!project) Qel::GenerateInternalError();
    return std::make_unique<CProjectExplorerFrame>(project, testBatches != 0);
  });
}
