/*
 * Puts the project explorer's questions to the user in modal dialogs and carries the answers on to
 * the engine and the server. Callers reach the questions through GetProjectExplorerDialogs, which
 * prefers an installed object to the standard one kept here. For work sent to the server,
 * ChooseTaskAndSend runs ChooseTask with a callback that does the sending; SendDocumentsAsChosen
 * turns the resulting choice into a server call. ChooseDefinitionFile yields the kind and path
 * that ImportDefinitionFile expects. The installed dialogs and the two chooser callbacks live in
 * function-local statics, so whatever is set there holds for the whole process.
 */
#include "Dialogs/Project/ProjectExplorerDialogs.h"
#include "Scanning/ScanSources.h"

#include "Dialogs/Import/AddImagesDialog.h"
#include "Dialogs/Server/CreateTaskDlg.h"
#include "Dialogs/Project/DocumentTemplateWizard.h"
#include "EngineDefinitionFiles.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Services/StationState.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QFileInfo>
#include <QInputDialog>
#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

using namespace FormsController;

namespace {

// A function-local static is built on first use, so the setter works however early it is called;
// the returned reference lets setter and reader share one object.
TBatchTypeChooser& BatchTypeChooser() {
  static TBatchTypeChooser chooser;
  return chooser;
}

// The files the user picks: several image files at once.
class CStandardProjectExplorerDialogs : public IProjectExplorerDialogs {
public:
  QStringList ChooseImageFiles(Wex::HWND parent, Qel::CPtr<IImageGroupingOptions>& grouping,
                               Qel::CPtr<IImageLoadingOptions>& loading) override {
    // The same dialog as the batch explorer's Add Images; a whole batch has no current document to add to.
    COpenImageForAddingToBatchDialog dialog(AIC_NewDocuments, grouping.Get(), loading.Get(), false, parent);
    // The caller's options are written only after OK, so a cancel leaves both pointers as they
    // came in.
    if (dialog.DoModal() != Qel::IDOK) return {};
    grouping = dialog.GetGroupingOptions();
    loading = dialog.GetLoadingOptions();
    return dialog.GetSelectedFiles();
  }
  int ChooseScanner(Wex::HWND parent, const QStringList& sources) override {
    // The scan manager lists SANE sources only.
    Qel::CArray<ScanSourceRecord> records;
    // Records keep the order of the names, so a position in one list is the same position in the
    // other and the index can be answered unchanged.
    for (const QString& name : sources) records.Add({Qel::CUnicodeString(name), ScanManager::SST_Sane, false});
    CSelectScannerDialog dialog(parent, records);
    return dialog.DoModal() == Qel::IDOK ? dialog.GetChosenIndex() : -1;
  }
  bool ChooseBatchType(Wex::HWND parent, IBatchTypes* types, int64_t& type) override {
    // An installed chooser takes over the whole question, including what a negative type means;
    // the plain list below has no special case for it.
    if (BatchTypeChooser()) return BatchTypeChooser()(parent, types, type);
    QStringList names;
    // Stays at the first name when no type has the id passed in.
    int current = 0;
    for (int i = 0; i < types->GetCount(); ++i) {
      names << types->GetAt(i)->GetName().Q();
      if (types->GetAt(i)->GetId() == type) current = i;
    }
    bool ok = false;
    const QString chosen =
        QInputDialog::getItem(parent, Qel::CMessage("MSG_SH_SELECT_BATCH_TYPE_CAPTION").Q(),
                              Qel::CMessage("MSG_SH_SELECT_BATCH_TYPE_LABEL").Q(), names, current, false, &ok);
    if (!ok) return false;
    // The input dialog answers text, not a position, so the name is looked up again. A text that
    // is not in the list gives 0, meaning no type.
    const int index = int(names.indexOf(chosen));
    type = index >= 0 ? types->GetAt(index)->GetId() : 0;
    return true;
  }
};

// Holds a plain pointer without owning it; null means that nothing is installed.
IProjectExplorerDialogs*& InstalledProjectExplorerDialogs() {
  static IProjectExplorerDialogs* dialogs = nullptr;
  return dialogs;
}

IProjectExplorerDialogs& ProjectExplorerDialogsInUse() {
  static CStandardProjectExplorerDialogs standard;
  return InstalledProjectExplorerDialogs() ? *InstalledProjectExplorerDialogs() : standard;
}

}  // namespace

namespace {
// The server lets only set-up users, administrators and senior correctors give a priority above normal (2).
int StationMaxTaskPriority() {
  // With no station state there is nothing to limit by, so the full range is offered.
  if (!HasStationState()) return 4;
  const CStationState& station = GetStationState();
  const bool raises = station.GetStationType() == ST_Admin || station.GetStationType() == ST_Setup ||
                      station.GetUserRole() == UR_SeniorCorrector;
  return raises ? 4 : 2;
}
}  // namespace

// Walks the queues in the order given and admits a stage for one of three reasons: the user may
// work anywhere, the walk has not yet passed fromStage, or the work has not yet been handed on.
// Take stages 300, 400, 500, 600 and 1000, where the user works only 300. New work gets 300, 400
// and 1000. Work standing at 500 gets 300, 400 and 500 as the way back, 600 as the next hand-over,
// and 1000.
std::vector<int> StagesForNewWork(const std::vector<Qel::CPtr<FormsController::IEnterpriseQueue>>& queues,
                                  bool anywhere, int fromStage) {
  constexpr int kExceptions = 1000;
  // Work at a stage without a queue of the project counts as new.
  bool before = false;
  // The flag is raised only if a queue really has fromStage. Otherwise the loop below would never
  // clear it and every stage would be admitted.
  for (const Qel::CPtr<FormsController::IEnterpriseQueue>& queue : queues)
    before = before || (fromStage != 0 && queue->GetStage() == fromStage);
  std::vector<int> stages;
  bool handedOn = false;
  for (const Qel::CPtr<FormsController::IEnterpriseQueue>& queue : queues) {
    const int stage = queue->GetStage();
    // Stages admitted here leave handedOn alone, so neither the exceptions nor the way back uses
    // up the one hand-over allowed further on.
    if (anywhere || before || stage == kExceptions) {
      stages.push_back(stage);
    } else if (!handedOn) {
      stages.push_back(stage);
      // Set after the stage is added, so the first queue the user does not work is still offered
      // and later ones are not.
      handedOn = !queue->IsWorkedByUser();
    }
    // Cleared only after the stage was handled, which keeps fromStage itself among the stages
    // admitted by the flag.
    if (stage == fromStage) before = false;
  }
  return stages;
}

std::vector<int> StagesForNewWork(const std::vector<Qel::CPtr<FormsController::IEnterpriseQueue>>& queues,
                                  int fromStage) {
  // Without a station state no limit applies, the same default as for the priority.
  bool anywhere = true;
  if (HasStationState()) {
    const int station = GetStationState().GetStationType();
    anywhere = station == ST_Admin || station == ST_Setup;
  }
  return StagesForNewWork(queues, anywhere, fromStage);
}

bool IProjectExplorerDialogs::ChooseTask(Wex::HWND parent, int64_t batchType, bool import,
                                         const std::vector<int>& stages, CTaskChoice& choice) {
  const Qel::CUnicodeString caption = choice.caption.IsEmpty()
                                          ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_SEND_DOCS_TO_STAGE_CAPTION"))
                                          : choice.caption;
  // The comment in choice is the dialog's starting text. A maxPriority of 0 or more is used as
  // given; a negative one is replaced by the station's limit, 4 or 2.
  CCreateTaskDlg dialog(caption, parent, batchType, choice.comment, import, stages, choice.queueUsers,
                        choice.maxPriority >= 0 ? choice.maxPriority : StationMaxTaskPriority());
  // Copies the dialog's answers into choice. Both the sending at OK and the plain answer go
  // through it, so a new answer field has to be added only here.
  const auto take = [&] {
    choice.stage = dialog.GetStage();
    choice.priority = dialog.GetPriority();
    choice.queueId = dialog.GetQueueId();
    choice.sendToQueue = dialog.GetSendToQueue();
    choice.user = dialog.GetUserId();
    choice.comment = dialog.GetComment();
  };
  if (choice.send)
    dialog.SetSend([&] {
      // The answers must be in choice before the callback runs, since the callback reads them from
      // there.
      take();
      choice.send(choice);
      // Reached only when the callback returned; an exception leaves the flag false, and
      // ChooseTaskAndSend relies on that.
      choice.sent = true;
    });
  if (dialog.exec() != QDialog::Accepted) return false;
  take();
  return true;
}

// Stage 200 is tested first, so sendToQueue, queue, priority, user and comment have no effect
// there. A false answer from CreateTask becomes an error, because callers take a normal return as
// success.
void SendDocumentsAsChosen(FormsController::IServerTaskManager& manager, FormsController::IProject* workspace,
                           const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                           const CTaskChoice& choice) {
  if (choice.stage == 200) {
    // Recognition takes the documents as they are: the task's own values are the server's defaults.
    if (!manager.CreateTask(workspace, 200, documents, Qel::CUnicodeString(), nullptr, -1, 0, 0, -1))
      Qel::GenerateInternalError();
  } else if (!choice.sendToQueue) {
    // Only the stage is passed on; comment, priority and user belong to a task, and none is made
    // here.
    manager.SendDocumentsToStage(documents, choice.stage);
  } else {
    // An id of -1 means no particular queue, and CreateTask is then given a null one.
    const Qel::CPtr<FormsController::IEnterpriseQueue> queue =
        choice.queueId != -1 ? manager.GetQueue(workspace, choice.queueId) : nullptr;
    if (!manager.CreateTask(workspace, choice.stage, documents, choice.comment, queue.Get(), choice.priority, 0, 0,
                            choice.user))
      Qel::GenerateInternalError();
  }
}

bool ChooseTaskAndSend(IProjectExplorerDialogs& dialogs, Wex::HWND parent, int64_t batchType, bool import,
                       const std::vector<int>& stages, CTaskChoice& choice,
                       std::function<void(const CTaskChoice&)> send) {
  choice.send = send;
  // Reset first, as a choice used before could still say true and the work would then not be sent.
  choice.sent = false;
  if (!dialogs.ChooseTask(parent, batchType, import, stages, choice)) return false;
  // Tells the two kinds of dialogs apart: one that already sent at its OK has set the flag, and
  // sending again would create the work twice.
  if (!choice.sent) send(choice);
  return true;
}

Qel::CPtr<FormsController::IDocumentTemplate> IProjectExplorerDialogs::CreateDefinition(
    Wex::HWND parent, FormsController::IProject* project) {
  return RunDocumentTemplateWizard(parent, project);
}

namespace {
// One row of the file type list: the message key of its label, the file pattern, and the kind
// number handed to the import.
struct CDefinitionFileType {
  const char* text;
  const char* pattern;
  int kind;
};
// Only files of this program can be read: definition files, and whole project files while "AllowImportPmprojFiles"
// is on. Other products' forms, batch files and projects are not offered.
std::vector<CDefinitionFileType> DefinitionFileTypes() {
  // The position of a row matters, since the file dialog answers the chosen type by position. This
  // row is always present, so the list is not empty.
  std::vector<CDefinitionFileType> list{{"MSG_SH_IMPORT_DOCUMENT_TEMPLATE_QV_FILTER", "*.qvdot", 3}};
  if (Qel::CSetup<bool>("Shell\\TemplatesImport", "AllowImportPmprojFiles", false).Get())
    list.push_back({"MSG_SH_IMPORT_DOCUMENT_TEMPLATE_FILTER", "*.qvproj", 1});
  return list;
}
}  // namespace

bool IProjectExplorerDialogs::ChooseDefinitionFile(Wex::HWND parent, int& kind, QString& path) {
  // Fetched once, so the filter shown and the row looked up afterwards agree even if the setting
  // changes while the dialog is open.
  const std::vector<CDefinitionFileType> types = DefinitionFileTypes();
  QString filter;
  // Each type adds a label and a pattern, and one more bar closes the list: a single type gives
  // "label|*.qvdot||".
  for (const auto& type : types) filter += Qel::CMessage(type.text).Q() + u'|' + QLatin1String(type.pattern) + u'|';
  Wex::CFileDialog dialog(true, {}, {}, Wex::OFN_HIDEREADONLY | Wex::OFN_FILEMUSTEXIST,
                          Qel::CUnicodeString(filter + u'|'), parent);
  dialog.SetTitle(Qel::CMessage("MSG_SH_IMPORT_DOCUMENT_TEMPLATE_CAPTION"));
  if (dialog.DoModal() != Qel::IDOK) return false;
  // The dialog counts filters from 1, so filter 1 is row 0, kind 3. An index outside the list
  // raises an error before kind or path is written.
  const int index = dialog.GetFilterIndex() - 1;
  if (index < 0 || index >= int(types.size())) Qel::GenerateInternalError();
  kind = types[size_t(index)].kind;
  path = dialog.GetPathName().Q();
  return true;
}

Qel::CArray<Qel::CUnicodeString> ImportDefinitionFile(Wex::HWND parent, IDocumentTemplatesDB& definitions, int kind,
                                                      const QString& path, bool* cancelled) {
  // Cleared before anything else, so that only the Cancel branch leaves it true.
  if (cancelled) *cancelled = false;
  int flags = 0;
  const Qel::CArray<Qel::CUnicodeString> taken = TakenDefinitionNamesOfFile(definitions, kind, path);
  if (!taken.IsEmpty()) {
    QStringList names;
    for (const Qel::CUnicodeString& name : taken) names << QStringLiteral("\"%1\"").arg(name.Q());
    const int answer =
        Qel::MessageBoxW(Qel::CMessage("MSG_SH_IMPORT_DEFINITION_NAMES_TAKEN", QFileInfo(path).fileName(),
                                       Qel::CUnicodeString(names.join(QStringLiteral(", ")))),
                         Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, {}, parent);
    if (answer == Qel::IDCANCEL) {
      if (cancelled) *cancelled = true;
      return {};
    }
    // Yes and a file without clashes both keep the flags at 0; only No asks for both sets to be
    // kept.
    if (answer == Qel::IDNO) flags = DIF_KeepBoth;
  }
  // Created after the question, so the wait cursor covers just the import and goes when the
  // function returns.
  Wex::CWaitCursor wait;
  return ImportDefinitionsFromFile(definitions, kind, path, flags);
}

namespace {
TImportProfileChooser& InstalledImportProfileChooser() {
  static TImportProfileChooser chooser;
  return chooser;
}
}  // namespace

void SetImportProfileChooser(TImportProfileChooser chooser) { InstalledImportProfileChooser() = std::move(chooser); }

// As with the profile chooser, setting an empty function brings back the plain list of names.
void SetBatchTypeChooser(TBatchTypeChooser chooser) { BatchTypeChooser() = std::move(chooser); }

Qel::CPtr<IImagesImportProfile> IProjectExplorerDialogs::ChooseImportProfile(
    Wex::HWND parent, const std::vector<Qel::CPtr<IImagesImportProfile>>& profiles) {
  // The installed chooser gets only the parent window; the profiles passed in serve the plain list
  // alone.
  if (const TImportProfileChooser& chooser = InstalledImportProfileChooser()) return chooser(parent);
  QStringList names;
  for (const auto& profile : profiles) names << profile->GetName().Q();
  bool ok = false;
  const QString caption = Qel::CMessage("MSG_SH_SELECT_IMPORT_PROFILE").Q();
  const QString chosen = QInputDialog::getItem(parent, caption, caption, names, 0, false, &ok);
  const int index = int(names.indexOf(chosen));
  // Both tests are needed: after a cancel the returned text may still be a name in the list, and
  // with no profiles the lookup gives -1.
  return ok && index >= 0 ? profiles[size_t(index)] : nullptr;
}

// Answering the previous pointer lets a caller put it back later. Ownership stays with the caller,
// so the object must live as long as it is installed.
IProjectExplorerDialogs* SetProjectExplorerDialogs(IProjectExplorerDialogs* dialogs) {
  return std::exchange(InstalledProjectExplorerDialogs(), dialogs);
}

IProjectExplorerDialogs& GetProjectExplorerDialogs() { return ProjectExplorerDialogsInUse(); }
