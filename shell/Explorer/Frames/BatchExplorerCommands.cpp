// The long operations of the batch explorer: each takes its objects from the selection, asks the views and the
// user, and hands the whole list to one engine run in the foreground or as a background task.

#include "BatchExport.h"
#include "BatchScanSink.h"
#include "Dialogs/Import/AddImagesDialog.h"
#include "DatabaseExport.h"
#include "Exporters.h"
#include "Dialogs/Export/DatabaseExportPane.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/PreExportCheck.h"
#include "Dialogs/Export/QuickExportDialog.h"
#include "Dialogs/Settings/PropertyPageTools.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExportCommands.h"
#include "Explorer/Base/BatchExportTask.h"
#include "Explorer/Base/ExportStageTasks.h"
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Base/AddImagesRun.h"
#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "ExportOptions.h"
#include "Services/CommandHiding.h"
#include "Services/ApplicationServices.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "ProfileImport.h"
#include "Project/BatchProcess.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ScanManager.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"
#include "ScanningProfiles.h"
#include "Scanning/ScanningDialogCallback.h"
#include "Tools/SelectionUndo.h"
#include "EngineSync.h"

#include <QDir>
#include <QFileDialog>
#include <QInputDialog>
#include <QStandardPaths>
#include <algorithm>
#include <optional>
#include <unordered_set>

using namespace FormsController;
using namespace BatchExplorer;

namespace {

Qel::CUnicodeString Text(const char* key) { return Qel::GetMessageText(key); }

// Runs one engine call inside a foreground run; an exception of the call is a line of the run's log and makes
// the run incomplete instead of leaving it as if all went well.
template <class F>
bool RunInForeground(const char* progressKey, const char* captionKey, F&& call, bool quiet = false) {
  CBatchProcess run(Text(progressKey), Text(captionKey), Text(captionKey), false, quiet);
  bool result = false;
  try {
    result = call(run);
  } catch (const Qel::CException& e) {
    run.AddMessage(e.GetMessageText(), PMS_Error);
  }
  return FinishRun(run, result);
}

Qel::CPtr<IScanningProfiles> ScanningProfiles() {
  RegisterScanningProfileClasses();
  Qel::CPtr<IScanningProfiles> profiles = Qel::CreateObject<IScanningProfiles>("Pellomar7Controller.ScanningProfiles");
  if (!profiles) Qel::GenerateInternalError();
  return profiles;
}

// Scans into the batch from one source with its settings; pages are committed as they come.
bool ScanFromSource(IBatch* batch, const Qel::CUnicodeString& source, int type,
                    const Qel::CPtr<ScanManager::IScanSourceSettings>& settings, IDocument* target) {
  ScanManager::RegisterScanClasses();
  const auto scanner = Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
  // A feeder gives pages until it is empty; the glass one page per run.
  const int pages = settings->GetFeederMode() != 0 ? INT_MAX : 1;
  return RunInForeground("MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_IMPORT_IMAGES_PROCESS", [&](CBatchProcess& run) {
    ScanManager::CBatchScanSink sink(Qel::CPtr<IBatch>(batch), *settings, Qel::CPtr<IDocument>(target), pages);
    sink.SetSourceName(source);
    const int scanned = scanner->Scan(source, type, ScanManager::SP_Scan, *settings, sink, &run);
    // A run that gave no page did not scan, whatever the device said.
    return scanned > 0 && sink.Pages().GetSize() == scanned;
  });
}

}  // namespace

// ---- image acquisition

void CBatchExplorerFrame::OnAcquireImages(Wex::UINT id) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IBatchItem>> items = GetSelected<IBatchItem>(groups);
  if (items.IsEmpty()) Qel::GenerateInternalError();
  const Qel::CPtr<IDocument> target = TargetDocument(items);
  switch (id) {
  case ID_ADD_IMAGES: {
    SetLastAcquireCommand(ID_ADD_IMAGES);
    const int64_t batchType = GetBatch()->GetBatchType();
    int choice = AIC_NewDocuments;
    Qel::CPtr<IImageGroupingOptions> grouping;
    Qel::CPtr<IImageLoadingOptions> loading;
    LoadImageImportOptions(choice, grouping, loading, batchType, GetBatch()->GetProject().Get());
    COpenImageForAddingToBatchDialog dialog(target ? choice : int(AIC_NewDocuments), grouping.Get(), loading.Get(),
                                            target.Get() != nullptr, GetSafeHwnd());
    if (dialog.DoModal() != Qel::IDOK) return;
    // A choice made with a current document survives a use without one.
    SaveImageImportOptions(target ? dialog.GetDocumentChoice() : choice, *dialog.GetGroupingOptions(),
                           *dialog.GetLoadingOptions(), batchType);
    AddImages(dialog.GetSelectedFiles(), dialog.GetDocumentChoice() == AIC_CurrentDocument ? target.Get() : nullptr,
              dialog.GetGroupingOptions().Get(), dialog.GetLoadingOptions().Get());
    return;
  }
  case ID_SCAN:
    ScanInto(target.Get());
    return;
  case ID_IMPORT_WITH_PROFILE: {
    QStringList names;
    std::vector<Qel::CPtr<IImagesImportProfile>> profiles;
    const Qel::CPtr<IHotFolderProfiles> hotFolders =
        GetBatch()->GetProject()->GetProjectProperties()->GetHotFolderProfiles();
    for (int i = 0; hotFolders && i < hotFolders->GetCount(); ++i) profiles.push_back(hotFolders->GetAt(i));
    const Qel::CPtr<IScanningProfiles> scanning = ScanningProfiles();
    for (int i = 0; i < scanning->GetCount(); ++i) profiles.push_back(scanning->GetAt(i));
    for (const auto& profile : profiles) names << profile->GetName().Q();
    // Nothing to choose from is said, not offered as an empty list.
    if (names.isEmpty()) {
      Qel::MessageBoxW(Qel::CMessage("MSG_SH_NO_IMPORT_PROFILES"), Qel::MB_OK | Qel::MB_ICONINFORMATION);
      return;
    }
    // The choice is the project explorer's: the profile dialog, where profiles may also be made and edited.
    const Qel::CPtr<IImagesImportProfile> chosen =
        GetProjectExplorerDialogs().ChooseImportProfile(GetSafeHwnd(), profiles);
    if (chosen) ImportWithProfile(chosen.Get());
    return;
  }
  default:
    if (id >= ID_RECENT_PROFILE_FIRST && id <= ID_RECENT_PROFILE_LAST) return ImportWithRecentProfile(id);
    Qel::GenerateInternalError();
  }
}

bool CBatchExplorerFrame::AddImages(QStringList files, IDocument* target, const IImageGroupingOptions* grouping,
                                    const IImageLoadingOptions* loading) {
  if (files.isEmpty()) return false;
  if (target && !QueryCanModifyObjects({Qel::CPtr<Qel::IObject>(target)})) return false;
  CAddImagesRequest request;
  request.owner = GetSafeHwnd();
  request.target = target;
  request.grouping = grouping;
  request.loading = loading;
  return AddImagesToBatch(*GetBatch(), std::move(files), request).complete;
}

bool CBatchExplorerFrame::ScanInto(IDocument* target) {
  Qel::CArray<ScanManager::CScanSourceRecord> sources;
  try {
    GetScanSourceList(sources);
  } catch (const Qel::CException& e) {
    e.Warning();
  }
  if (sources.IsEmpty()) {
    Qel::MessageBoxW(Text("MSG_SH_SCANNER_IS_ABSENT"), Qel::MB_OK, {}, GetSafeHwnd());
    Qel::ThrowUserException();
  }
  int chosen = -1;
  for (int i = 0; i < sources.GetSize() && !m_pendingScanner.IsEmpty(); ++i)
    if (sources[i].name.Q() == m_pendingScanner.Q()) chosen = i;
  if (chosen < 0) {
    CSelectScannerDialog dialog(GetSafeHwnd(), sources);
    if (dialog.DoModal() != Qel::IDOK) return false;
    chosen = dialog.GetChosenIndex();
  }
  if (chosen < 0 || chosen >= sources.GetSize()) return false;
  SetLastAcquireCommand(ID_SCAN);
  const ScanManager::CScanSourceRecord source = sources[chosen];
  ScanManager::RegisterScanClasses();
  const auto scanner = Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
  Qel::CPtr<ScanManager::IScanSourceSettings> settings;
  try {
    settings = scanner->CreateDefaultSettings(source.name, source.type);
    // The scan dialog comes before every scan; what the user sets there is kept for the scanner.
    CScanningDialogCallback dialog(GetSafeHwnd(), true);
    if (!dialog.ShowScanDialog(source.name, source.type, settings)) return false;
  } catch (const Qel::CException& e) {
    // A scanner that went away between the list and the scan is named by the scan manager's message.
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
    return false;
  }
  IBatch* batch = GetBatch();
  const std::set<int64_t> before = DocumentIdsOf(*batch);
  const bool scanned = ScanFromSource(batch, source.name, source.type, settings, target);
  // What the scan brought is recognised as what adding files brings, also when the device stopped half-way.
  RecognizeAddedDocuments(*batch, before, target);
  return scanned;
}

void CBatchExplorerFrame::ImportWithProfile(IImagesImportProfile* profile) {
  if (!profile) Qel::GenerateInternalError();
  PushRecentProfile(profile->GetName().Q());
  SetLastAcquireCommand(ID_RECENT_PROFILE_FIRST);
  IBatch* batch = GetBatch();
  const std::set<int64_t> before = DocumentIdsOf(*batch);
  if (auto* hotFolder = dynamic_cast<IHotFolderProfile*>(profile)) {
    // The import reads the profile once at its start and runs on a worker; the dialog watches it.
    const Qel::CPtr<IBackgroundTask> task = ScanManager::StartProfileImport(*hotFolder, *batch);
    WatchTask(task, "MSG_SH_IMPORT_FILE_PROGRESS", "MSG_SH_IMPORT_IMAGES_PROCESS");
    // A task let go on in the background has not brought its documents yet: they are not looked for now.
    if (task && task->GetState() != BTS_Cancelled && task->GetState() != BTS_Running && task->GetState() != BTS_Waiting)
      RecognizeAddedDocuments(*batch, before, nullptr);
    return;
  }
  auto* scanning = dynamic_cast<IScanningProfile*>(profile);
  if (!scanning) Qel::GenerateInternalError();
  // A profile that asks for the dialog shows it over its own settings and keeps what the user chose there.
  if (scanning->GetSettingsDialogFlag() && scanning->GetSettingsDialogStyle() == SDS_Program) {
    try {
      if (!CScanningDialogCallback(GetSafeHwnd(), false).ShowScanDialog(*scanning)) return;
    } catch (const Qel::CException& e) {
      Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
      return;
    }
  }
  // The scan works on a copy of the settings: what the run changes stays out of the stored profile.
  ScanFromSource(batch, scanning->GetSourceName(), scanning->GetSourceType(), scanning->GetScanSourceSettings(),
                 nullptr);
  RecognizeAddedDocuments(*batch, before, nullptr);
}

void CBatchExplorerFrame::ImportWithRecentProfile(Wex::UINT command) {
  if (command < ID_RECENT_PROFILE_FIRST || command > ID_RECENT_PROFILE_LAST) Qel::GenerateInternalError();
  const QStringList recent = GetRecentProfiles();
  const int index = int(command - ID_RECENT_PROFILE_FIRST);
  if (index >= recent.size()) Qel::GenerateInternalError();
  const QString name = recent[index];
  Qel::CPtr<IImagesImportProfile> found;
  const Qel::CPtr<IHotFolderProfiles> hotFolders =
      GetBatch()->GetProject()->GetProjectProperties()->GetHotFolderProfiles();
  for (int i = 0; !found && hotFolders && i < hotFolders->GetCount(); ++i)
    if (hotFolders->GetAt(i)->GetName().Q() == name) found = hotFolders->GetAt(i);
  const Qel::CPtr<IScanningProfiles> scanning = ScanningProfiles();
  for (int i = 0; !found && i < scanning->GetCount(); ++i)
    if (scanning->GetAt(i)->GetName().Q() == name) found = scanning->GetAt(i);
  if (!found) {
    SetLastAcquireCommand(ID_ADD_IMAGES);
    Qel::MessageBoxW(Qel::CError("MSG_SH_PROFILE_IS_ABSENT", {name}).GetMessageText(), Qel::MB_OK, {}, GetSafeHwnd());
    return;
  }
  ImportWithProfile(found.Get());
}

// ---- recognition and analysis

namespace {
// The pages selected (a group of documents before them wins), else the selected documents.
Qel::CArray<Qel::CPtr<IBatchItem>> WorkItems(const CObjectGroups& groups) {
  if (SelectionHas<IPage>(groups)) {
    Qel::CArray<Qel::CPtr<IBatchItem>> items = GetSelected<IBatchItem>(groups);
    if (items.IsEmpty()) Qel::GenerateInternalError();
    return items;
  }
  return DocumentsToBatchItems(GetSelected<IDocument>(groups));
}

// The blocks selected in the page view, or the blocks with a region of the one field selected in the data form
// (several fields give none: their documents are recognised instead).
Qel::CArray<Qel::CPtr<IBlock>> SelectedBlocksToRecognize(const CObjectGroups& groups) {
  if (SelectionHas<IBlock>(groups)) return GetSelected<IBlock>(groups);
  Qel::CArray<Qel::CPtr<IBlock>> blocks;
  if (!SelectionHas<IDocumentNode>(groups)) return blocks;
  const Qel::CArray<Qel::CPtr<IDocumentNode>> nodes = GetSelected<IDocumentNode>(groups);
  if (nodes.GetSize() != 1 || !nodes[0]->GetParent()) return blocks;
  for (const Qel::CPtr<IBlock>& block : nodes[0]->GetBlocks())
    if (block && block->HasRegion()) blocks.Add(block);
  return blocks;
}

// A table listed with cells of its own is not read whole: its cells are.
void DropTablesWithListedCells(Qel::CArray<Qel::CPtr<IBlock>>& blocks) {
  std::unordered_set<IBlock*> tables;
  for (const Qel::CPtr<IBlock>& block : blocks) {
    const Qel::CPtr<IBlock> row = block->GetParentBlock();
    const Qel::CPtr<IBlock> table = row ? row->GetParentBlock() : nullptr;
    if (table && table->GetBlockType() == TBT_Table) tables.insert(table.Get());
  }
  for (int i = int(blocks.GetSize()) - 1; i >= 0; --i)
    if (tables.count(blocks[i].Get())) blocks.erase(blocks.begin() + i);
}
}  // namespace

bool CBatchExplorerFrame::RecognizeBlocks(Qel::CArray<Qel::CPtr<IBlock>> blocks) {
  DropTablesWithListedCells(blocks);
  if (blocks.IsEmpty()) return false;
  const Qel::CPtr<IPage> page = blocks[0]->GetPage();
  const Qel::CPtr<IBatch> batch = page ? page->GetBatch() : nullptr;
  if (!batch) Qel::GenerateInternalError();
  // Bracketed as one step on the project's undo stack, as the edits of blocks are; a step in which the engine
  // recorded nothing to undo leaves nothing on the stack.
  const Qel::CPtr<IUndoStack> stack = ProjectUndoStack();
  std::unique_ptr<CSelectionUndoStep> step;
  if (stack) step = std::make_unique<CSelectionUndoStep>(stack.Get(), GetSafeHwnd()->window(), ToObjectArray(blocks));
  const bool done = RunInForeground("MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_RECOGNITION_STATUS",
                                    [&](CBatchProcess& run) { return batch->RecognizeBlocks(blocks, 1, &run); });
  if (step) step->Commit(ToObjectArray(blocks), false);
  return done;
}

void CBatchExplorerFrame::OnRecognize(Wex::UINT id) { Recognize(id); }

void CBatchExplorerFrame::Recognize(Wex::UINT command) {
  // Reading the fields analyses the pages not matched yet first, as the project explorer's command does, so that
  // the same command never leaves a page unread in one explorer that it reads in the other.
  const int mode = command == ID_RECOGNIZE || command == 40465 ? 2 : command == ID_RECOGNIZE_TEMPLATES ? 1 : -1;
  if (mode < 0) Qel::GenerateInternalError();
  CObjectGroups groups;
  GetSelectedObjects(groups);
  // Selected blocks or one field are read alone, in the foreground; a whole page's block reads the documents.
  const Qel::CArray<Qel::CPtr<IBlock>> blocks = SelectedBlocksToRecognize(groups);
  if (!blocks.IsEmpty() && std::none_of(blocks.begin(), blocks.end(), [](const Qel::CPtr<IBlock>& block) {
        return block->GetBlockType() == TBT_PageTemplate;
      })) {
    RecognizeBlocks(blocks);
    return;
  }
  const Qel::CArray<Qel::CPtr<IBatchItem>> items = WorkItems(groups);
  if (items.IsEmpty() || !QueryCanModifyObjects(ToObjectArray(items))) return;
  IBatch* batch = GetBatch();
  if (RunBackgroundTasks() && command != ID_RECOGNIZE_TEMPLATES) {
    const Qel::CPtr<IBackgroundTask> task = batch->StartRecognitionTask(items, mode, 0, 0);
    if (!task) Qel::GenerateInternalError();
    const CShellSettings* settings = CShellSettings::Instance();
    if (settings && settings->m_runRecognitionInBackground) {
      task->Detach(true);
      task->SetDetachedOptions(2, 0);
    }
    WatchTask(task, "MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_RECOGNITION_STATUS");
    return;
  }
  RunInForeground("MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_RECOGNITION_STATUS",
                  [&](CBatchProcess& run) { return batch->RecognizeItems(items, mode, &run, 0); });
}

void CBatchExplorerFrame::OnAnalyze(Wex::UINT id) { Analyze(id); }

void CBatchExplorerFrame::Analyze(Wex::UINT command) {
  if (command != ID_ANALYZE && command != ID_ANALYZE_FOREGROUND) Qel::GenerateInternalError();
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IBatchItem>> items = WorkItems(groups);
  if (items.IsEmpty() || !QueryCanModifyObjects(ToObjectArray(items))) return;
  IBatch* batch = GetBatch();
  const bool assemble = command == ID_ANALYZE;
  if (RunBackgroundTasks() && command == ID_ANALYZE) {
    const Qel::CPtr<IBackgroundTask> task = batch->StartAnalyzeTask(items, true, 0, 0);
    if (!task) Qel::GenerateInternalError();
    WatchTask(task, "MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_ANALYZE_STATUS");
    return;
  }
  RunInForeground("MSG_SH_PAGE_PROCESS_PROGRESS", "MSG_SH_ANALYZE_STATUS",
                  [&](CBatchProcess& run) { return batch->AnalyzeItems(items, assemble, &run, 0); });
}

// ---- clearing results

void CBatchExplorerFrame::OnClearAnalysis() { ClearAnalysisResults(); }

void CBatchExplorerFrame::ClearAnalysisResults() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IDocument>> input;
  const Qel::CArray<Qel::CPtr<IPage>> pages = GetSelected<IPage>(groups);
  if (!pages.IsEmpty()) {
    std::unordered_set<IDocument*> seen;
    for (const Qel::CPtr<IPage>& page : pages) {
      const Qel::CPtr<IDocument> document = page->GetDocument();
      if (document && seen.insert(document.Get()).second) input.Add(document);
    }
  } else {
    input = GetSelected<IDocument>(groups);
  }
  bool hasResults = false;
  const Qel::CArray<Qel::CPtr<IDocument>> documents = FilterDocumentsWithResults(input, hasResults);
  if (documents.IsEmpty()) return;
  if (Qel::MessageBoxW(Text("MSG_SH_DELETING_FORMS_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) !=
      Qel::IDYES)
    return;
  if (!QueryCanModifyObjects(ToObjectArray(documents))) return;
  IBatch* batch = GetBatch();
  RunInForeground("MSG_SH_DOCUMENT_PROCESS_PROGRESS", "MSG_SH_CLEARING_ANALYZING_RESULTS", [&](CBatchProcess& run) {
    batch->ClearAnalysisResults(documents, &run);
    return true;
  });
}

void CBatchExplorerFrame::OnClearRecognition() { ClearRecognitionResults(); }

void CBatchExplorerFrame::ClearRecognitionResults() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  bool hasResults = false;
  const Qel::CArray<Qel::CPtr<IDocument>> documents =
      FilterDocumentsWithResults(GetSelected<IDocument>(groups), hasResults);
  if (!hasResults) return;
  if (Qel::MessageBoxW(Text("MSG_SH_DELETING_DOCUMENTS_DATA_PROMPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION, {},
                       GetSafeHwnd()) != Qel::IDYES)
    return;
  // The open form would go on showing the values taken off the document.
  if (!QueryCanModifyObjects(ToObjectArray(documents))) return;
  IBatch* batch = GetBatch();
  RunInForeground("MSG_SH_DOCUMENT_PROCESS_PROGRESS", "MSG_SH_CLEARING_RECOGNITION_RESULTS", [&](CBatchProcess& run) {
    batch->ClearRecognitionResults(documents, &run);
    return true;
  });
}

// ---- rules

void CBatchExplorerFrame::CheckRules() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (const Qel::CPtr<IDocument>& document : GetSelected<IDocument>(groups))
    if (document->GetTemplate()) documents.push_back(document);
  // The command is enabled only with such a document; a shortcut may come before the menus caught up.
  if (documents.IsEmpty()) return;
  // The typing still in the open form is what the person reads on screen: the rules are checked on it, and input
  // the field refuses stops the check where it is shown.
  if (CDocumentFrame* pane = GetDocumentFrame(); pane && !pane->SaveData()) return;
  IBatch* batch = GetBatch();
  // Always in the foreground: the rule errors are there to look at as soon as the command returns.
  RunInForeground("MSG_SH_DOCUMENT_PROCESS_PROGRESS", "MSG_SH_CHECKING_RULES",
                  [&](CBatchProcess& run) { return batch->CheckRules(documents, &run); });
}

// ---- export

namespace {

// Where an export folder that is empty or relative lies: beside the project file. Empty when the project has no
// folder of its own on this machine.
QString ProjectFolder(IBatch& batch) { return ExportBaseFolder(batch); }

// The folder used when the chosen one cannot be: the user's documents.
QString FallbackFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

// The absolute folder the options export into.
QString ResolvedFolder(const IFileExportOptions& options, IBatch& batch) {
  const QString folder = options.GetFolder().Q();
  if (!folder.isEmpty() && !QDir::isRelativePath(folder)) return QDir::cleanPath(folder);
  const QString project = ProjectFolder(batch);
  return project.isEmpty() ? QString() : QDir::cleanPath(QDir(project).filePath(folder));
}

// The folder of a quick export when it has none of its own and the project none on this machine: the user's
// documents. Whether a folder that is not there is made is asked once the destination dialog is confirmed.
void PlaceExportFolder(IFileExportOptions& options, IBatch& batch) {
  if (ResolvedFolder(options, batch).isEmpty()) options.SetFolder(FallbackFolder());
}

// The folder the confirmed options export into, made now if it is not there yet. False, said to the user, when it
// cannot be made.
bool MakeExportFolder(IFileExportOptions& options, IBatch& batch, QWidget* parent) {
  const QString folder = ResolvedFolder(options, batch);
  if (folder.isEmpty() || QFileInfo(folder).isDir()) return true;
  if (QDir().mkpath(folder) && QFileInfo(folder).isDir()) return true;
  Qel::MessageBoxW(Qel::CError("MSG_SH_CANT_CREATE_EXPORT_FOLDER", {folder}).GetMessageText(),
                   Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, parent);
  return false;
}

}  // namespace

namespace {
// Export to Database (tool bar's export menu, Batch menu): the database settings the user last confirmed, shown to
// be changed, then the plan that writes the selected documents' rows in one transaction; none when the user
// cancelled or nothing is left to export.
std::optional<Export::CBatchSettingsPlan> PlanDatabaseExport(CBatchExplorerFrame& frame, IBatch& batch,
                                                             Qel::CArray<Qel::CPtr<IDocument>> documents);
}  // namespace

void CBatchExplorerFrame::OnExport(Wex::UINT id) {
  bool whole = false;
  switch (id) {
  case ID_EXPORT:
    whole = ExportWithBatchSettings();
    break;
  case ID_EXPORT_DATA_FILE:
  case ID_EXPORT_IMAGES:
    whole = QuickExport(id);
    break;
  case ExportToDatabaseCommand:
    if (const auto plan = PlanDatabaseExport(*this, *GetBatch(), DocumentsToExport())) {
      const int asked =
          int((plan->runs.empty() ? 0 : plan->runs.front().documents.GetSize()) + plan->withoutDefinition.GetSize());
      whole = RunProfiles(*plan, asked);
    }
    break;
  default:
    Qel::GenerateInternalError();
  }
  // On a server project the Export queue's tasks over what went out have done their work. After a run that did not
  // export all it was asked to (it failed, was cancelled, or never ran) they wait for the export that does: their
  // documents may still be marked from an earlier export.
  if (whole) CompleteExportedStageTasks(*GetBatch());
}

void CBatchExplorerFrame::OnUpdateExport(Wex::CCmdUI* ui) {
  if (HasStationState() && IsShellCommandHidden(ui->m_nID)) return ui->Enable(false);
  OnUpdateDocuments(ui);
}

Qel::CArray<Qel::CPtr<IDocument>> CBatchExplorerFrame::DocumentsToExport() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  if (documents.IsEmpty()) Qel::MessageBoxW(Text("MSG_SH_NO_VALID_DOCUMENTS_TO_EXPORT"), Qel::MB_OK, {}, GetSafeHwnd());
  return documents;
}

// No wait cursor before the run: the questions and the folder dialog need the normal one, and the run shows its
// own.
bool CBatchExplorerFrame::ExportWithBatchSettings() {
  Qel::CArray<Qel::CPtr<IDocument>> documents = DocumentsToExport();
  if (documents.IsEmpty()) return false;
  // Already exported documents go again only when the user says so, erroneous ones as the user says; documents of
  // no definition stay for the type's settings for them.
  CWarningDocumentsFilter filter(GetSafeHwnd(), false);
  if (!filter.Filter(documents)) return false;
  if (documents.IsEmpty()) {
    Qel::MessageBoxW(Text("MSG_SH_NO_VALID_DOCUMENTS_TO_EXPORT"), Qel::MB_OK, {}, GetSafeHwnd());
    return false;
  }
  // Each document goes out by its definition's profiles. A definition without profiles takes the batch type's
  // data settings (the project's own type's for a batch of none), else the data-file settings the user last
  // confirmed; documents of no definition go by the type's settings for unrecognised documents.
  const Qel::CPtr<IExportOptions> last(ExportSettings::ReadDefaultExportOptions(ExportSettings::ET_DataFile).Get());
  Export::CBatchSettingsPlan plan = Export::PlanBatchSettingsExport(*GetBatch(), documents, last.Get());
  plan.exportedWhenChosen = filter.ExportedWhenChosen();
  return RunProfiles(plan, int(documents.GetSize()));
}

bool CBatchExplorerFrame::RunProfiles(const Export::CBatchSettingsPlan& plan, int total) {
  IBatch* batch = GetBatch();
  Export::CExportRunOutcome outcome;
  // Every export command runs the export layer's one path; the run's window shows its progress, failures and what
  // the profiles report.
  const bool complete = RunInForeground(
      "MSG_SH_DOCUMENT_PROCESS_PROGRESS", "MSG_SH_EXPORT_STATUS",
      [&](CBatchProcess& run) {
        CProcessExportWatcher watcher(run);
        outcome = Export::RunExportPlan(*batch, plan, ExportBaseFolder(*batch), watcher);
        const int steps = std::max(int(plan.runs.size()), 1);
        run.SetProgress(steps, steps, true);
        return outcome.complete;
      },
      true);
  // The run's dialog is gone by now: the status bar keeps what became of the export.
  if (IsWindow())
    if (auto* top = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetSafeHwnd()->window())))
      top->SetMessageText(ExportRunStatus(outcome, *batch, outcome.exported, total));
  return complete && outcome.failure.isEmpty();
}

bool CBatchExplorerFrame::QuickExport(Wex::UINT command) {
  if (command != ID_EXPORT_DATA_FILE && command != ID_EXPORT_IMAGES) Qel::GenerateInternalError();
  const bool images = command == ID_EXPORT_IMAGES;
  if (!images) Qel::CSetup<int>("Shell\\Frames\\MainToolBar", "SARGExport", ID_EXPORT).Set(int(ID_EXPORT_DATA_FILE));
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  IBatch* batch = GetBatch();
  // The settings the user last confirmed for this batch type, else the type's own, else the defaults.
  const Qel::CPtr<IBatchType> type = Export::BatchTypeOf(*batch);
  const int64_t typeId = type ? type->GetId() : batch->GetBatchType();
  const Qel::CPtr<IExportOptions> typeOptions = !type    ? Qel::CPtr<IExportOptions>()
                                                : images ? type->GetImageExportOptions()
                                                         : type->GetExportOptions();
  const int exportType = images ? ExportSettings::ET_ImageFile : ExportSettings::ET_DataFile;
  Qel::CPtr<IFileExportOptions> options = Qel::CheckedCast<IFileExportOptions>(
      ExportSettings::GetExportOptionsOfType(typeId, typeOptions.Get(), exportType));
  PlaceExportFolder(*options, *batch);
  // Folder, file type and name; Settings... there opens the whole settings over the same options. A folder that is
  // not there is asked about when the dialog is confirmed, and made here.
  CFileExportDestinationDialog destination(GetSafeHwnd(), options.Get(), ProjectFolder(*batch),
                                           batch->GetProject()->GetDocumentDefinitions().Get(), images);
  destination.SetDocumentsFolder(FallbackFolder());
  if (destination.DoModal() != Qel::IDOK) return false;
  options = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*destination.GetOptions()));
  ExportSettings::SaveExportOptionsAsDefault(*options, typeId);
  if (!MakeExportFolder(*options, *batch, GetSafeHwnd())) return false;

  // Already exported and erroneous documents go only as the user says; the answers narrow what the options allow.
  CWarningDocumentsFilter filter(GetSafeHwnd(), images && !options->ExportsData(), options->GetAllowedDocuments());
  if (!filter.Filter(documents)) return false;
  if (documents.IsEmpty()) {
    Qel::MessageBoxW(Text("MSG_SH_NO_VALID_DOCUMENTS_TO_EXPORT"), Qel::MB_OK, {}, GetSafeHwnd());
    return false;
  }
  options->SetAllowedDocuments(filter.NarrowAllowedDocuments(options->GetAllowedDocuments()));
  // One run of the chosen settings over the documents: a data file of all their definitions' columns (documents of
  // none have no fields and are said to be left out), and their page images.
  Export::CBatchSettingsPlan plan;
  plan.exportedWhenChosen = filter.ExportedWhenChosen();
  plan.runs.push_back({Qel::CPtr<IExportOptions>(options.Get()), {}, documents});
  if (options->ExportsData())
    for (const Qel::CPtr<IDocument>& document : documents)
      if (!document->GetTemplate()) plan.withoutDefinition.Add(document);
  return RunProfiles(plan, int(documents.GetSize()));
}

namespace {

std::optional<Export::CBatchSettingsPlan> PlanDatabaseExport(CBatchExplorerFrame& frame, IBatch& batchRef,
                                                             Qel::CArray<Qel::CPtr<IDocument>> documents) {
  if (documents.IsEmpty()) return std::nullopt;
  IBatch* batch = &batchRef;
  auto GetSafeHwnd = [&frame] { return frame.GetSafeHwnd(); };
  // The batch type's own database settings (the project's own type's for a batch of none) until the user confirmed
  // settings for this batch type; else the database settings the user last confirmed, so that a connection once
  // made is not asked for again.
  const Qel::CPtr<IBatchType> type = Export::BatchTypeOf(*batch);
  const int64_t typeId = type ? type->GetId() : batch->GetBatchType();
  const Qel::CPtr<IExportOptions> typeOptions = type ? type->GetExportOptions() : Qel::CPtr<IExportOptions>();
  const bool typesOwn = typeOptions &&
                        ExportSettings::GetExportTypeIndex(*typeOptions) == ExportSettings::ET_Database &&
                        ExportSettings::GetDefaultExportOptionsOwner() != typeId;
  const auto stored = Qel::CheckedCast<IDatabaseExportOptions>(
      typesOwn ? ExportSettings::GetExportOptionsOfType(typeId, typeOptions.Get(), ExportSettings::ET_Database)
               : ExportSettings::ReadDefaultExportOptionsOfType(ExportSettings::ET_Database));
  // The export settings in the batch export's mode: the database pane, and Save as Definition Settings. When the
  // documents share a definition the pane offers its field mapping and the preparation of its tables, so that an
  // export into a new database has its tables made first.
  Qel::CPtr<IDocumentTemplate> shared;
  for (int i = 0; i < documents.GetSize(); ++i) {
    const Qel::CPtr<IDocumentTemplate> definition = documents[i]->GetTemplate();
    if (!definition || (shared && shared->GetId() != definition->GetId())) {
      shared = nullptr;
      break;
    }
    shared = definition;
  }
  CExportSettingsDialog dialog(GetSafeHwnd(), stored.Get(), nullptr, shared.Get(), ESM_BatchExport,
                               batch->GetProject()->GetDocumentDefinitions().Get());
  if (dialog.DoModal() != Qel::IDOK) return std::nullopt;
  const Qel::CPtr<IDatabaseExportOptions> options = Qel::CheckedCast<IDatabaseExportOptions>(dialog.GetOptions());
  ExportSettings::SaveExportOptionsAsDefault(*options, typeId);

  CWarningDocumentsFilter filter(GetSafeHwnd(), false, options->GetAllowedDocuments());
  if (!filter.Filter(documents)) return std::nullopt;
  if (documents.IsEmpty()) {
    Qel::MessageBoxW(Text("MSG_SH_NO_VALID_DOCUMENTS_TO_EXPORT"), Qel::MB_OK, {}, GetSafeHwnd());
    return std::nullopt;
  }
  // The rows are written through a connection of the export's own, under its timeouts, in one transaction;
  // documents of no definition have no table and are said to be left out.
  Export::CBatchSettingsPlan plan;
  plan.exportedWhenChosen = filter.ExportedWhenChosen();
  Qel::CArray<Qel::CPtr<IDocument>> defined;
  for (const Qel::CPtr<IDocument>& document : documents)
    if (document->GetTemplate())
      defined.Add(document);
    else
      plan.withoutDefinition.Add(document);
  if (!defined.IsEmpty()) plan.runs.push_back({Qel::CPtr<IExportOptions>(options.Get()), {}, defined});
  return plan;
}

}  // namespace
