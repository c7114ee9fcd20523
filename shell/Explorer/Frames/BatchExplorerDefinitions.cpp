// The batch explorer's commands that bind documents to definitions and send them on to the processing server,
// make or import definitions, and those of the batch itself: its priority, type, errors, sheet and indicators.

#include "Explorer/Frames/BatchExplorerDefinitions.h"

#include "Services/BoxViewSettings.h"
#include "Dialogs/SettingsPages/BatchPropertyPages.h"
#include "Dialogs/Common/SelectDocumentTemplateDlg.h"
#include "Dialogs/Common/SelectSectionDialogs.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Services/DocumentEditorSettings.h"
#include "EngineDefinitionFiles.h"
#include "EngineServer.h"
#include "EngineSync.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Explorer/Base/ExportStageTasks.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "Services/ApplicationServices.h"
#include "Services/ShellSettings.h"
#include "Services/StationState.h"
#include "Project/BatchProcess.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Services/DocumentTemplateEditor.h"
#include "Tools/GDIStorage.h"
#include "WexApp.h"
#include "WexStatusBar.h"

#include <QHash>
#include <map>
#include <utility>

using namespace FormsController;
using namespace BatchExplorer;

namespace BatchExplorer {

namespace {

class CEngineDefinitionVersions : public IDefinitionVersions {
public:
  CLatest GetLatest(IDocumentTemplate& definition) override {
    CLatest latest;
    latest.exists = !definition.IsDeleted();
    latest.disabled = definition.IsDisabled();
    latest.version = definition.GetPublishedVersion() > 0 ? definition.GetPublishedVersion() : definition.GetVersion();
    return latest;
  }
  unsigned GetChangeKinds(IDocumentTemplate&, int, int) override {
    return DCK_DataMayBeLost | DCK_RecognitionChanged | DCK_PageLayoutChanged | DCK_RulesChanged;
  }
};

// Answers true when the documents bound to this version are left as they are.
bool CheckLatestDefinition(IDocumentTemplate& definition, int version, IDefinitionVersions& versions,
                           CDefinitionUpdatePlan& plan) {
  const IDefinitionVersions::CLatest latest = versions.GetLatest(definition);
  if (!latest.exists || latest.disabled) {
    const QString name = definition.GetName().Q();
    if (!plan.disabledNames.contains(name)) plan.disabledNames << name;
    return true;
  }
  if (latest.version == version) return true;
  plan.changeKinds |= versions.GetChangeKinds(definition, latest.version, version);
  return false;
}

IBatchDefinitionDialogs*& CurrentDefinitionDialogs() {
  static IBatchDefinitionDialogs* dialogs = nullptr;
  return dialogs;
}

IBatchDefinitionDialogs& DefinitionDialogs() {
  static IBatchDefinitionDialogs standard;
  return CurrentDefinitionDialogs() ? *CurrentDefinitionDialogs() : standard;
}

}  // namespace

IDefinitionVersions& EngineDefinitionVersions() {
  static CEngineDefinitionVersions versions;
  return versions;
}

CDefinitionUpdatePlan PlanDefinitionUpdate(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                           IDefinitionVersions& versions) {
  CDefinitionUpdatePlan plan;
  plan.documents = documents;
  // Every document of one definition version shares the answer: ten documents cost one look.
  QHash<QString, bool> skipped;
  for (int i = int(plan.documents.GetSize()) - 1; i >= 0; --i) {
    IDocument& document = *plan.documents[i];
    const Qel::CPtr<IDocumentTemplate> definition = document.GetTemplate();
    bool skip = true;
    if (definition) {
      const QString key = definition->GetName().Q() + u'#' + QString::number(document.GetTemplateVersion());
      const auto found = skipped.constFind(key);
      if (found != skipped.constEnd()) {
        skip = *found;
      } else {
        ++plan.checks;
        skip = CheckLatestDefinition(*definition, document.GetTemplateVersion(), versions, plan);
        skipped.insert(key, skip);
      }
    }
    if (skip) plan.documents.erase(plan.documents.begin() + i);
  }
  return plan;
}

CDefinitionUpdateTexts DefinitionUpdateTexts(const CDefinitionUpdatePlan& plan) {
  // Each part is a paragraph of its own: the texts are read one below the other.
  auto append = [](QString& text, const QString& part) {
    if (!text.isEmpty()) text += QStringLiteral("\n\n");
    text += part;
  };
  CDefinitionUpdateTexts texts;
  QString disabled;
  for (int i = int(plan.disabledNames.size()) - 1; i >= 0; --i)
    append(disabled,
           Qel::CMessage("MSG_SH_LAST_VERSION_TEMPLATE_DISABLED", Qel::CUnicodeString(plan.disabledNames[i])).Q());
  if (plan.documents.IsEmpty()) {
    append(disabled, Qel::CMessage("MSG_SH_NOTHING_TO_UPDATE").Q());
    texts.nothing = disabled;
    return texts;
  }
  if (!disabled.isEmpty()) {
    append(disabled, Qel::CMessage("MSG_SH_UPDATE_DOCUMENTS").Q());
    texts.disabledQuestion = disabled;
  }
  QString change;
  if (plan.changeKinds & DCK_DataMayBeLost) append(change, Qel::CMessage("MSG_SH_CHANGE_MAY_LOSS_DATA").Q());
  if (plan.changeKinds & (DCK_DataMayBeLost | DCK_RulesChanged))
    append(change, Qel::CMessage("MSG_SH_CHANGE_MAY_REQUIRE_REVALIDATION").Q());
  if (plan.changeKinds & (DCK_RecognitionChanged | DCK_PageLayoutChanged))
    append(change, Qel::CMessage("MSG_SH_CHANGE_MAY_REQUIRE_RERECOGNITION").Q());
  if (!change.isEmpty()) {
    append(change, Qel::CMessage("MSG_SH_UPDATE_DOCUMENTS").Q());
    texts.changeQuestion = change;
  }
  return texts;
}

bool IsBarePage(IDocument& document) {
  return !document.GetTemplate() && document.GetPageCount() == 1 && !document.IsKeptAsDocument();
}

int64_t PreselectedDefinitionOfDocuments(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  if (documents.IsEmpty()) return -1;
  const Qel::CPtr<IDocumentTemplate> first = documents[0]->GetTemplate();
  if (!first) return -1;
  for (const Qel::CPtr<IDocument>& document : documents) {
    const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
    if (!definition || definition->GetId() != first->GetId()) return -1;
  }
  return first->GetId();
}

int64_t PreselectedDefinitionOfPages(const Qel::CArray<Qel::CPtr<IPage>>& pages) {
  auto definitionOf = [](IPage& page) -> int64_t {
    const Qel::CPtr<IDocument> document = page.GetDocument();
    const Qel::CPtr<IDocumentTemplate> definition = document ? document->GetTemplate() : nullptr;
    return definition ? definition->GetId() : -1;
  };
  if (pages.IsEmpty()) return -1;
  const int64_t first = definitionOf(*pages[0]);
  for (const Qel::CPtr<IPage>& page : pages)
    if (definitionOf(*page) != first) return 0;
  return first;
}

bool IBatchDefinitionDialogs::ChooseDocumentDefinition(Wex::HWND parent, IDocumentTemplatesDB* definitions,
                                                       int64_t preselected, bool onlyWithVersion, int64_t,
                                                       int64_t& chosen) {
  CSelectDocumentTemplateDlg dialog(definitions, preselected, parent, onlyWithVersion);
  if (dialog.DoModal(parent) != Qel::IDOK) return false;
  chosen = dialog.GetTemplateKey();
  return true;
}

bool IBatchDefinitionDialogs::ChooseSection(Wex::HWND parent, IDocumentTemplatesDB* definitions, int64_t preselected,
                                            bool onlyWithVersion, int64_t, Qel::CPtr<Qel::IObject>& chosen) {
  CSelectTemplateDlg dialog(definitions, preselected, onlyWithVersion, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  chosen = Qel::CPtr<Qel::IObject>(dialog.GetSection().Get());
  return true;
}

IBatchDefinitionDialogs* SetBatchDefinitionDialogs(IBatchDefinitionDialogs* dialogs) {
  return std::exchange(CurrentDefinitionDialogs(), dialogs);
}

}  // namespace BatchExplorer

namespace {

Qel::CUnicodeString DefinitionsText(const char* key) { return Qel::GetMessageText(key); }

// Test batches see every definition; other batches only those published for processing, when the project
// publishes any (a project that publishes none would otherwise offer nothing to choose).
bool PickOnlyPublished(IBatch& batch, IDocumentTemplatesDB& definitions) {
  auto* owner = dynamic_cast<IProjectBatches*>(batch.GetOwner().Get());
  if (owner && owner->IsTestBatches()) return false;
  for (int i = 0; i < definitions.GetCount(); ++i)
    if (definitions.GetAt(i)->GetPublishedVersion() > 0) return true;
  return false;
}

// The processing server's task manager of the program's project session; null on a project of this computer.
Qel::CPtr<IServerTaskManager> StageTaskManager() {
  IMainFrameAccess* frame = GetMainFrameAccess();
  return frame ? frame->GetTaskManager() : nullptr;
}

}  // namespace

// ---- update to the latest versions

void CBatchExplorerFrame::OnUpdateToLatest() { UpdateToLatestDefinitions(EngineDefinitionVersions()); }

bool CBatchExplorerFrame::UpdateToLatestDefinitions(IDefinitionVersions& versions) {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> selected = GetSelected<IDocument>(groups);
  // The command is enabled only with documents.
  if (selected.IsEmpty()) return false;
  if (!QueryCanModifyObjects(ToObjectArray(selected))) return false;
  const CDefinitionUpdatePlan plan = PlanDefinitionUpdate(selected, versions);
  const CDefinitionUpdateTexts texts = DefinitionUpdateTexts(plan);
  if (!texts.nothing.isEmpty()) {
    Qel::MessageBoxW(Qel::CUnicodeString(texts.nothing), Qel::MB_OK | Qel::MB_ICONWARNING, {}, GetSafeHwnd());
    return false;
  }
  for (const QString& question : {texts.disabledQuestion, texts.changeQuestion})
    if (!question.isEmpty() && Qel::MessageBoxW(Qel::CUnicodeString(question), Qel::MB_YESNO | Qel::MB_ICONQUESTION, {},
                                                GetSafeHwnd()) != Qel::IDYES)
      return false;
  IBatch* batch = GetBatch();
  CBatchProcess run(DefinitionsText("MSG_SH_DOCUMENT_PROCESS_PROGRESS"),
                    DefinitionsText("MSG_SH_UPDATE_TO_LATEST_STATUS"),
                    DefinitionsText("MSG_SH_UPDATE_TO_LATEST_STATUS"));
  bool done = false;
  try {
    // Whether every document moved on, not only that the engine was called: a document the engine left behind
    // (locked by another station, say) makes the run incomplete.
    done = batch->UpdateDocumentsToLatestDefinitions(plan.documents, &run) == int(plan.documents.GetSize());
  } catch (const Qel::CException& e) {
    run.AddMessage(e.GetMessageText(), PMS_Error);
  }
  return FinishRun(run, done);
}

// ---- choosing a definition

void CBatchExplorerFrame::SetDocumentDefinition() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  IBatch* batch = GetBatch();
  const Qel::CPtr<IDocumentTemplatesDB> definitions = batch->GetProject()->GetDocumentDefinitions();
  const bool onlyPublished = PickOnlyPublished(*batch, *definitions);

  // Pages, or the one document that stands for its page, are matched again against the section picked.
  Qel::CArray<Qel::CPtr<IPage>> pages = GetSelected<IPage>(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  if (pages.IsEmpty()) {
    // The command is enabled only with a selection; a shortcut may come before the menus caught up.
    if (documents.IsEmpty()) return;
    if (documents.GetSize() == 1 && IsBarePage(*documents[0])) pages.Add(documents[0]->GetPages()->GetAt(0));
  }
  if (!pages.IsEmpty()) {
    Qel::CPtr<Qel::IObject> chosen;
    if (!DefinitionDialogs().ChooseSection(GetSafeHwnd(), definitions.Get(), PreselectedDefinitionOfPages(pages),
                                           onlyPublished, batch->GetBatchType(), chosen))
      return;
    if (!chosen) {
      Qel::MessageBoxW(DefinitionsText("MSG_SH_TREEITEM_DELETED"), Qel::MB_OK | Qel::MB_ICONSTOP, {}, GetSafeHwnd());
      return;
    }
    if (!QueryCanModifyObjects(ToObjectArray(pages))) return;
    CBatchProcess run(DefinitionsText("MSG_SH_PAGE_PROCESS_PROGRESS"), DefinitionsText("MSG_SH_ANALYZE_STATUS"),
                      DefinitionsText("MSG_SH_ANALYZE_STATUS"), false, false);
    bool done = false;
    try {
      done = batch->AnalyzePagesWithTemplate(pages, chosen.Get(), 0, &run);
    } catch (const Qel::CException& e) {
      run.AddMessage(e.GetMessageText(), PMS_Error);
    }
    FinishRun(run, done);
    return;
  }

  int64_t chosenId = -1;
  if (!DefinitionDialogs().ChooseDocumentDefinition(GetSafeHwnd(), definitions.Get(),
                                                    PreselectedDefinitionOfDocuments(documents), onlyPublished,
                                                    batch->GetBatchType(), chosenId))
    return;
  if (chosenId == -1) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplate> definition = definitions->FindById(chosenId);
  if (!definition || definition->IsDeleted()) {
    Qel::MessageBoxW(DefinitionsText("MSG_SH_TREEITEM_DELETED"), Qel::MB_OK | Qel::MB_ICONSTOP, {}, GetSafeHwnd());
    return;
  }
  // The open form is of the definition the document is about to lose.
  if (!QueryCanModifyObjects(ToObjectArray(documents))) return;
  const Wex::CWaitCursor wait(DefinitionsText("MSG_SH_SETTING_DOCUMENT_TEMPLATE"));
  for (const Qel::CPtr<IDocument>& document : documents) {
    const Qel::CPtr<IDocumentTemplate> current = document->GetTemplate();
    // A document that has the definition already keeps what it has: nothing is taken off it again.
    if (current && current->GetId() == definition->GetId()) continue;
    CSyncPotentialWriter lock(document.Get(), 1);
    document->SetTemplate(definition.Get(), 0, 0);
  }
}

void CBatchExplorerFrame::MarkPagesAsAttachments() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  Qel::CArray<Qel::CPtr<IPage>> pages = GetSelected<IPage>(groups);
  if (pages.IsEmpty()) {
    const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
    if (documents.GetSize() != 1 || !IsBarePage(*documents[0])) return;
    pages.Add(documents[0]->GetPages()->GetAt(0));
  }
  if (!QueryCanModifyObjects(ToObjectArray(pages))) return;
  const Wex::CWaitCursor wait(DefinitionsText("MSG_SH_SETTING_DOCUMENT_TEMPLATE"));
  for (const Qel::CPtr<IPage>& page : pages) {
    CSyncPotentialWriter lock(page.Get(), 1);
    page->SetPageType(PT_Attachment);
  }
}

// ---- sending to a processing stage

void CBatchExplorerFrame::OnUpdateSendToStage(Wex::CCmdUI* ui) {
  // A menu says what is sent; a tool-bar button keeps its short text.
  if (ui->GetElementKind() == Wex::CMDUI_Menu) ui->SetText(Qel::CMessage("MSG_SH_SEND_DOCS_TO_STAGE_PROMPT"));
  CObjectGroups groups;
  GetSelectedObjects(groups);
  ui->Enable(StageTaskManager() && SelectionHas<IDocument>(groups));
}

void CBatchExplorerFrame::SendDocumentsToStage() {
  CObjectGroups groups;
  GetSelectedObjects(groups);
  const Qel::CArray<Qel::CPtr<IDocument>> documents = GetSelected<IDocument>(groups);
  if (documents.IsEmpty()) Qel::GenerateInternalError();
  const Qel::CPtr<IBatch> batch = documents[0]->GetBatch();
  if (!batch) Qel::GenerateInternalError();
  const Qel::CPtr<IServerTaskManager> manager = StageTaskManager();
  // The command is enabled only on a server project.
  if (!manager) Qel::GenerateInternalError();
  IProject* workspace = batch->GetProject().Get();
  // Each call to the server runs on the connection's own thread and is bounded there; the window keeps painting.
  // Only where the server takes the user's work.
  const std::vector<int> stages = StagesForNewWork(manager->GetQueues(workspace));
  CTaskChoice choice;
  const int64_t batchId = batch->GetId();
  choice.queueUsers = [manager, workspace, batchId](int stage) {
    return manager->GetQueueUsers(workspace, batchId, stage);
  };
  ChooseTaskAndSend(GetProjectExplorerDialogs(), GetSafeHwnd(), batch->GetBatchType(), false, stages, choice,
                    [&](const CTaskChoice& chosen) { SendDocumentsAsChosen(*manager, workspace, documents, chosen); });
}

// ---- the batch itself

namespace {
// The batch's priority and type are changed on the administrator and set-up stations, and by senior correctors.
bool MayChangeTheBatch() {
  if (!HasStationState()) return true;
  const CStationState& station = GetStationState();
  return station.GetStationType() == ST_Admin || station.GetStationType() == ST_Setup ||
         station.GetUserRole() == UR_SeniorCorrector;
}

}  // namespace

void CBatchExplorerFrame::OnUpdateChangeBatchType(Wex::CCmdUI* ui) { ui->Enable(MayChangeTheBatch()); }

void CBatchExplorerFrame::OnChangeBatchType() {
  if (!MayChangeTheBatch()) return;
  IBatch* batch = GetBatch();
  const Qel::CPtr<IBatchTypes> types = batch->GetProject()->GetBatchTypes();
  if (!types || types->GetCount() == 0) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_NO_BATCH_TYPES"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
    return;
  }
  int64_t type = batch->GetBatchType();
  if (!GetProjectExplorerDialogs().ChooseBatchType(GetSafeHwnd(), types.Get(), type)) return;
  batch->SetBatchType(type);
}

void CBatchExplorerFrame::OnShowBatchErrors() {
  Qel::CUnicodeString errors;
  GetBatch()->CheckIntegrity(errors);
  Qel::MessageBoxW(errors.IsEmpty() ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_NO_ERRORS_IN_BATCH")) : errors,
                   Qel::MB_OK | (errors.IsEmpty() ? Qel::MB_ICONINFORMATION : Qel::MB_ICONEXCLAMATION), {},
                   GetSafeHwnd());
}

void CBatchExplorerFrame::OnBatchProperties() {
  const Qel::CArray<Qel::CPtr<Qel::IObject>> objects{GetRootObject()};
  CSettingsDialog sheet(objects, false, GetUndoStack(), GetPropertiesContext());
  if (sheet.GetPageCount() == 0) return;
  sheet.DoModal(GetSafeHwnd());
}

// ---- new and imported definitions

void CBatchExplorerFrame::OnNewDefinition() {
  // The wizard makes the definition; it then opens in the editor.
  const Qel::CPtr<IDocumentTemplate> definition =
      GetProjectExplorerDialogs().CreateDefinition(GetSafeHwnd(), GetBatch()->GetProject().Get());
  if (!definition) return;
  IDocumentTemplateEditor* editor = GetDocumentTemplateEditor();
  if (!editor) return;
  QWidget* main = IsWindow() ? GetSafeHwnd()->window() : Qel::GetMainWindow();
  editor->RunModal(definition.Get(), main);
  if (main) {
    main->raise();
    main->activateWindow();
  }
}

void CBatchExplorerFrame::OnImportDefinition() {
  int kind = -1;
  QString path;
  if (!GetProjectExplorerDialogs().ChooseDefinitionFile(GetSafeHwnd(), kind, path)) return;
  if (kind < 0 || kind > 3) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplatesDB> definitions = GetBatch()->GetProject()->GetDocumentDefinitions();
  if (!definitions) Qel::GenerateInternalError();
  // The new definitions reach the views through the collection's notifications; failures are the engine's to say.
  ImportDefinitionFile(GetSafeHwnd(), *definitions, kind, path);
}

// ---- the tree pane, the black-and-white image and the main window's indicators

namespace {
const char* const treePaneSection = "Shell\\Frames\\ProjectExplorerFrame";

bool IsTreePaneShown() {
  if (const CShellSettings* settings = CShellSettings::Instance()) return settings->m_projectExplorerFrame.ShowTreeView;
  return Qel::CSetup<bool>(treePaneSection, "ShowTreeView", true).Get();
}

void SetTreePaneShown(bool shown) {
  if (CShellSettings* settings = CShellSettings::Instance())
    settings->m_projectExplorerFrame.ShowTreeView = shown;
  else
    Qel::CSetup<bool>(treePaneSection, "ShowTreeView", true).Set(shown);
}

void SetPaneIcon(Wex::CCmdUI* ui, const QIcon& icon) {
  if (auto* pane = dynamic_cast<Wex::CStatusPaneCmdUI*>(ui)) pane->SetIcon(icon);
}

// While a document is open its pane speaks for the indicators; what it leaves unsaid stays empty rather than
// showing the batch's values beside the document's.
bool DocumentFillsPane(CBatchExplorerFrame& frame, Wex::CCmdUI* ui) {
  CDocumentFrame* document = frame.GetDocumentFrame();
  if (!document || !frame.GetOpenDocument()) return false;
  if (!document->OnCmdMsg(ui->m_nID, Wex::CN_UPDATE_COMMAND_UI, ui)) {
    ui->SetText({});
    SetPaneIcon(ui, QIcon());
  }
  return true;
}
}  // namespace

void CBatchExplorerFrame::OnToggleTreePane() {
  // The menus may be a moment behind: a test batch's frame leaves the setting alone.
  if (IsTestBatchFrame()) return;
  SetTreePaneShown(!IsTreePaneShown());
  UpdateLayout();
  if (CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance()) settings->IsMaximized = false;
}

void CBatchExplorerFrame::OnUpdateTreePane(Wex::CCmdUI* ui) {
  ui->Enable(!IsTestBatchFrame());
  ui->SetCheck(IsTreePaneShown() ? 1 : 0);
}

void CBatchExplorerFrame::OnUpdateBWImage(Wex::CCmdUI* ui) {
  ui->Enable(GetDocumentFrame() != nullptr);
  const CDocumentBoxViewSettings* settings = CDocumentBoxViewSettings::Instance();
  ui->SetCheck(settings && settings->GetBWImageMode() ? 1 : 0);
}

void CBatchExplorerFrame::OnUpdateBatchPane(Wex::CCmdUI* ui) {
  if (DocumentFillsPane(*this, ui)) return;
  IBatch* batch = GetBatch();
  ui->SetText(batch->GetName());
  auto* owner = dynamic_cast<IProjectBatches*>(batch->GetOwner().Get());
  const int index = owner && owner->IsTestBatches() ? 17 : 16;
  const CGdiStorage& icons = GetGdiStorage();
  // The store's index is not checked: a strip that lost icons leaves the pane without one.
  Wex::HICON icon = index < icons.GetBitmapCount() ? icons.GetBitmapHandle(index) : nullptr;
  SetPaneIcon(ui, icon ? QIcon(*icon) : QIcon());
}

void CBatchExplorerFrame::OnUpdateContentsPane(Wex::CCmdUI* ui) {
  if (DocumentFillsPane(*this, ui)) return;
  IBatch* batch = GetBatch();
  ui->SetText(FormatBatchContents(batch->GetPageCount(), batch->GetDocumentCount()));
  SetPaneIcon(ui, QIcon());
}

namespace {

// ---- the Export queue after an export

// The processing stage of the Export queue.
constexpr int kExportStage = 800;

// Whether every document of the batch that the task covers is exported.
bool TaskDocumentsExported(IBatch& batch, int64_t taskId) {
  const Qel::CPtr<IBatchDocuments> documents = batch.GetDocuments();
  bool all = true;
  for (int i = 0; i < documents->GetCount(); ++i) {
    const Qel::CPtr<IDocument> document = documents->GetAt(i);
    if (document->GetTaskId() != taskId) continue;
    all = all && document->IsExported();
  }
  return all;
}

}  // namespace

void CompleteExportedStageTasks(IBatch& batch) {
  const Qel::CPtr<IServerTaskManager> manager = StageTaskManager();
  if (!manager) return;
  try {
    // The tasks of the Export stage over this batch's documents, and whether each has all of them out.
    std::map<int64_t, bool> tasks;
    const Qel::CPtr<IBatchDocuments> documents = batch.GetDocuments();
    for (int i = 0; i < documents->GetCount(); ++i) {
      const Qel::CPtr<IDocument> document = documents->GetAt(i);
      if (document->GetStage() != kExportStage || document->GetTaskId() <= 0) continue;
      const auto entry = tasks.emplace(document->GetTaskId(), true).first;
      entry->second = entry->second && document->IsExported();
    }
    IProject* workspace = batch.GetProject().Get();
    for (const auto& [taskId, exported] : tasks) {
      if (!exported) continue;
      // Taken as any station takes a task: one another station holds is not to be had, and stays its own.
      const Qel::CPtr<IEnterpriseTask> task = manager->TakeTask(workspace, taskId);
      if (!task) continue;
      bool whole = true;
      for (const Qel::CPtr<IBatchItem>& item : task->GetBatchItems()) {
        auto* other = dynamic_cast<IBatch*>(item.Get());
        if (other && other != &batch && !TaskDocumentsExported(*other, taskId)) whole = false;
      }
      if (whole)
        manager->CompleteTask(task.Get());
      else
        manager->ReturnTask(task.Get());
    }
  } catch (const Qel::CException& e) {
    e.Warning();
  }
}
