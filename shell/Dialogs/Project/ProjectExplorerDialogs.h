#pragma once
// The questions the project explorer and the dialogs it opens ask the user: image files, a scanner, a batch type,
// a definition's name or file, a task, an import profile.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "WexDefs.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// Where work sent to the processing server goes: the create-task dialog's answers.
struct CTaskChoice {
  int stage = 1000;
  // -1: none.
  int priority = -1;
  // -1: none.
  int queueId = -1;
  // A task of the user's is made (else the documents go to the stage without one).
  bool sendToQueue = true;
  Qel::CUnicodeString comment;
  // The user the task waits for; -1: any user.
  int64_t user = -1;
  // Asked for the users the server offers at a stage (empty: any user only).
  std::function<std::vector<FormsController::CServerUserEntry>(int stage)> queueUsers = {};
  // The dialog's caption; empty: the one for sending documents.
  Qel::CUnicodeString caption = {};
  // The highest priority offered; -1: what the station's user may give (above normal only on the set-up and
  // administrator stations and for senior correctors).
  int maxPriority = -1;
  // What OK does with the choice before the dialog closes: the server call that sends the work. While it fails the
  // dialog stays up with everything chosen and typed in it (a comment, above all) and says why; the user may try again,
  // choose otherwise or cancel. Unset: the dialog only answers the choice.
  std::function<void(const CTaskChoice&)> send = {};
  // Set once `send` succeeded.
  bool sent = false;
};

// Sends documents where the choice says: to recognition as they are, to a stage without a task, or as a new task with
// the choice's queue, priority, user and comment. Raises what the server refused.
void SendDocumentsAsChosen(FormsController::IServerTaskManager& manager, FormsController::IProject* workspace,
                           const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                           const CTaskChoice& choice);

class IProjectExplorerDialogs;
// Asks for the choice (dialogs.ChooseTask) and sends the work with `send`; false: the user cancelled, nothing sent.
// The standard dialog sends at its OK and stays up while the sending fails; a chooser that only answers the choice (an
// automation client's, a test's) has the work sent once it answered, a failure then raised to the caller.
bool ChooseTaskAndSend(IProjectExplorerDialogs& dialogs, Wex::HWND parent, int64_t batchType, bool import,
                       const std::vector<int>& stages, CTaskChoice& choice,
                       std::function<void(const CTaskChoice&)> send);

// The stages of the project's queues (listed in the server's order) at which the station's user may put new work: on
// the set-up and administrator stations anywhere; elsewhere the exceptions, and along the workflow up to and
// including the first queue the user's roles do not work (the work is handed on there, not past it). Work that
// stands at a stage already (fromStage; 0: new work) also goes back to any stage before it, and on from it.
std::vector<int> StagesForNewWork(const std::vector<Qel::CPtr<FormsController::IEnterpriseQueue>>& queues,
                                  int fromStage = 0);
// The same for a user who puts work anywhere or not.
std::vector<int> StagesForNewWork(const std::vector<Qel::CPtr<FormsController::IEnterpriseQueue>>& queues,
                                  bool anywhere, int fromStage = 0);

// The choices the project explorer asks the user for. The program's own answers come from the standard
// dialogs; a test or an automation client may put its own in place.
class IProjectExplorerDialogs {
public:
  virtual ~IProjectExplorerDialogs() = default;
  // The image files to add and how they come in: the options the dialog starts from, changed to what the user
  // chose. Empty: the user cancelled (the options then as they were).
  virtual QStringList ChooseImageFiles(Wex::HWND parent, Qel::CPtr<FormsController::IImageGroupingOptions>& grouping,
                                       Qel::CPtr<FormsController::IImageLoadingOptions>& loading) = 0;
  // One of the scan sources by index; -1: the user cancelled.
  virtual int ChooseScanner(Wex::HWND parent, const QStringList& sources) = 0;
  // A batch type (0: none), starting on the type passed in; false: the user cancelled.
  virtual bool ChooseBatchType(Wex::HWND parent, FormsController::IBatchTypes* types, int64_t& type) = 0;
  // A new document definition of the project, made in the definition wizard (from page images or a flexible
  // description); null: the user cancelled.
  virtual Qel::CPtr<FormsController::IDocumentTemplate> CreateDefinition(Wex::HWND parent,
                                                                         FormsController::IProject* project);
  // A file to import document definitions from and its kind (0 to 3, by the file type chosen); false: the user
  // cancelled.
  virtual bool ChooseDefinitionFile(Wex::HWND parent, int& kind, QString& path);
  // The create-task dialog (caption "MSG_SH_SEND_DOCS_TO_STAGE_CAPTION") over the stages the project has queues
  // for; false: the user cancelled. The import flag sends whole batches: it starts at the recognition stage and
  // answers no task of the user's.
  virtual bool ChooseTask(Wex::HWND parent, int64_t batchType, bool import, const std::vector<int>& stages,
                          CTaskChoice& choice);
  // One of the import profiles; null: the user cancelled.
  virtual Qel::CPtr<FormsController::IImagesImportProfile> ChooseImportProfile(
      Wex::HWND parent, const std::vector<Qel::CPtr<FormsController::IImagesImportProfile>>& profiles);
};

// The program's own choice of an import profile (the profile dialog over the open project), put in place by the
// application; unset, the standard answer is a plain list of the names.
using TImportProfileChooser = std::function<Qel::CPtr<FormsController::IImagesImportProfile>(Wex::HWND parent)>;
void SetImportProfileChooser(TImportProfileChooser chooser);
// The program's own choice of a batch type (the chooser with the project's own type first, remembered per project),
// put in place by the application; a negative type asks for the one chosen last. Unset, a plain list of the names.
using TBatchTypeChooser = std::function<bool(Wex::HWND parent, FormsController::IBatchTypes* types, int64_t& type)>;
void SetBatchTypeChooser(TBatchTypeChooser chooser);

// Imports the document definitions of the file (its kind as ChooseDefinitionFile answers it). When the project has
// definitions of the names the file holds it asks first: Yes replaces them with the file's (their documents stay
// bound to them), No keeps both (the file's get names of their own), Cancel imports nothing and sets *cancelled.
// Answers the names taken; refusals of the file are the engine's errors.
Qel::CArray<Qel::CUnicodeString> ImportDefinitionFile(Wex::HWND parent,
                                                      FormsController::IDocumentTemplatesDB& definitions, int kind,
                                                      const QString& path, bool* cancelled = nullptr);

// Installs the dialogs the project explorers use (null: the standard ones); answers the previous ones.
IProjectExplorerDialogs* SetProjectExplorerDialogs(IProjectExplorerDialogs* dialogs);
// The dialogs in use: the installed ones, else the standard ones (other windows ask the same questions).
IProjectExplorerDialogs& GetProjectExplorerDialogs();
