#pragma once
// Processing servers: connections, tickets, queues and tasks. A server is a PostgreSQL database addressed as
// postgresql://host[:port]/database; a project on it is that address followed by /<project name>.

#include "QelContainers.h"
#include "QelError.h"
#include "QelObject.h"

#include <QString>

#include <optional>
#include <vector>

namespace FormsController {

class IBatch;
class IBatchItem;
class IDocument;
class IProject;

// A client session on the server. Id -1: no ticket. Expiry is on the object library's tick clock
// (`Qel::CTime::GetTickCount`), a little before the server lets the ticket go.
struct CServerTicket {
  int64_t Id = -1;
  int64_t ExpiryTick = 0;
};

// The engine tells the program when the connection to the server is lost and when it is back.
class IWorkingOfflineCallback : public virtual Qel::IObject {
public:
  // Returns true when the program goes on offline.
  virtual bool OnStartWorkingOffline(Qel::IObject* connection) = 0;
  virtual void OnWorkingOfflineNotice(Qel::IObject* connection, const Qel::CUnicodeString& text) = 0;
  virtual void OnStartWorkingOnline(Qel::IObject* connection) = 0;
  // The station's ticket keeper learned something while the station may be doing nothing: a task of the station's is
  // no longer its own, or a task came to wait in a queue. The program looks at it at its next idle moment
  // (IServerTaskManager::CheckTaskHeld, its wait for a task).
  virtual void OnServerNotice(Qel::IObject* /*connection*/) {}
};

// Processing stages (`TProcessingStage`) that tasks of this program stand in.
enum : int32_t { kStageVerification = 400, kStageExceptions = 1000 };

// A user the server offers for a task of a queue: the user's id (-1 stands for any user) and login name.
struct CServerUserEntry {
  int64_t Id = -1;
  Qel::CUnicodeString Name;
};

// An exception task waiting in the project's exceptions queue: its id and comment.
struct CServerExceptionTask {
  int64_t Id = -1;
  Qel::CUnicodeString Comment;
};

// A queue: the tasks of one processing stage of a project.
class IEnterpriseQueue : public virtual Qel::IObject {
public:
  virtual int32_t GetStage() = 0;
  // Waiting tasks, tasks held by a station, tasks postponed to later.
  virtual int32_t GetPendingCount1() = 0;
  virtual int32_t GetPendingCount2() = 0;
  virtual int32_t GetPendingCount3() = 0;
  // What the queue lists show of a queue: its tasks that wait and are not postponed, the documents and batches that
  // wait at the stage outside any task (work still to be made into tasks; a server that makes every piece of work a
  // task has none), the highest priority among the tasks a station can take now (0 without any) and the tasks among
  // them that wait for the logged-in user.
  virtual int32_t GetTaskCount() { return GetPendingCount1(); }
  virtual int32_t GetDocumentCount() { return 0; }
  virtual int32_t GetBatchCount() { return 0; }
  virtual int32_t GetMaxPriority() { return 0; }
  virtual int32_t GetUserAssignedCount() { return 0; }
  // Whether the logged-in user's roles work the stage: the server hands out only such queues' tasks.
  virtual bool IsWorkedByUser() { return true; }
};

// A task as the task lists show it: the user it waits for (empty: anyone), when it was put on the server
// (milliseconds since 1970, UTC), whether it is postponed to a later time, and, while a station or a worker holds it,
// the holder's login and the machine its client named (a label only: it may be empty).
struct CServerTaskEntry {
  int64_t Id = -1;
  int32_t Stage = 0;
  int32_t Priority = 0;
  Qel::CUnicodeString UserName;
  int64_t CreatedMs = 0;
  Qel::CUnicodeString Comment;
  bool Postponed = false;
  Qel::CUnicodeString Holder;
  Qel::CUnicodeString HolderMachine;
  bool IsHeld() const { return !Holder.IsEmpty(); }
};

// A task a station has taken from a queue.
class IEnterpriseTask : public virtual Qel::IObject {
public:
  virtual int64_t GetId() = 0;
  virtual int32_t GetStage() = 0;
  // What the station that sent the task here wrote for the next one; empty when nothing.
  virtual Qel::CUnicodeString GetComment() = 0;
  // The task's batches in the workspace it was received for, read from the workspace's store again when it did not
  // know one of them yet; a batch it cannot read there raises ERR_EN_TASK_BATCH_UNREADABLE. A task of no batch has
  // no items.
  virtual std::vector<Qel::CPtr<IBatchItem>> GetBatchItems() = 0;
};

// Queues and tasks of the project the connection's address names. Each change of a task is one transaction on
// the server: it happens wholly or not at all. A task whose ticket expired has gone back to its queue; any
// change of it then raises ERR_EN_TASK_LOST.
class IServerTaskManager : public virtual Qel::IObject {
public:
  // The project's queues in the server's order.
  virtual std::vector<Qel::CPtr<IEnterpriseQueue>> GetQueues(IProject* workspace) = 0;
  // The next waiting task of the stage (-1: of any queue), taken for this station; null when none waits.
  virtual Qel::CPtr<IEnterpriseTask> ReceiveTask(IProject* workspace, int32_t stage, int32_t flags) = 0;
  // The task is done and goes on to the next queue (or is finished after the last).
  virtual void CompleteTask(IEnterpriseTask* task) = 0;
  // The task goes back to its queue.
  virtual void ReturnTask(IEnterpriseTask* task) = 0;
  // The task goes back to its queue with the comment, and waits there for the given seconds.
  virtual void PostponeTask(IEnterpriseTask* task, const Qel::CUnicodeString& comment, int32_t seconds) = 0;
  // The task goes to another stage with a comment; priority -1 keeps its priority.
  virtual void SendTaskToStage(IEnterpriseTask* task, int32_t flags, int32_t stage, const Qel::CUnicodeString& comment,
                               int32_t priority) = 0;

  // Putting work of the project open in a workspace on the server. Each call is one transaction: the task and the
  // documents' stage and task change together or not at all. The documents and batches must be items of the
  // project the connection's address names (ERR_EN_SERVER_ITEMS_MISSING before anything is written otherwise); a
  // stage without a queue of the project is refused (ERR_EN_NO_SUCH_QUEUE).

  // The queue with that id (queues are known by their stage); null when the project has none such.
  virtual Qel::CPtr<IEnterpriseQueue> GetQueue(IProject* workspace, int32_t queueId) = 0;
  // A new waiting task over the documents (their batches are the task's items) at the stage, or in the queue when
  // one is given; priority -1: none (the queue's order alone). The documents take the task's stage and id. flags
  // and options: 0. assignedUser: the user the task waits for, one GetQueueUsers offers for its stage (-1: any
  // user of the queue; another is refused with ERR_EN_SERVER_USER_NOT_IN_QUEUE).
  virtual Qel::CPtr<IEnterpriseTask> CreateTask(IProject* workspace, int32_t stage,
                                                const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                                const Qel::CUnicodeString& comment, IEnterpriseQueue* queue,
                                                int32_t priority, int32_t flags, int32_t options,
                                                int64_t assignedUser) = 0;
  // The users a task of the project's queue at the stage may be given to, by name; none when the project has no
  // queue there. batchId: the batch whose work the task would be (0: none); every batch is offered the same users.
  virtual std::vector<CServerUserEntry> GetQueueUsers(IProject* workspace, int64_t batchId, int32_t stage) = 0;
  // The whole batch goes to the stage as a new waiting task with the batch's priority; its documents take the
  // task's stage and id.
  virtual void SendBatchToStage(IBatch* batch, int32_t stage) = 0;
  // The documents go to the stage without a task of their own: their stage changes and they leave any task.
  virtual void SendDocumentsToStage(const Qel::CArray<Qel::CPtr<IDocument>>& documents, int32_t stage) = 0;
  // The same for documents of a task this station holds, which then ends (finished, with none of them): one
  // transaction, so the queue never keeps the task empty. ERR_EN_TASK_LOST when the station no longer holds it.
  virtual void SendTaskDocumentsToStage(IEnterpriseTask* task, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                        int32_t stage) = 0;

  // Exception tasks: the tasks waiting in the project's exceptions queue (stage 1000). A task a station holds is
  // not one of them. Each change is one transaction; a task that is no waiting exception task of the project (any
  // more) raises ERR_EN_EXCEPTION_TASK_GONE, a user whose role does not look after exceptions
  // ERR_EN_SERVER_NOT_PERMITTED.

  // The waiting exception tasks, oldest first.
  virtual std::vector<CServerExceptionTask> GetExceptionTasks(IProject* workspace) = 0;
  // The documents (items of the project, as for CreateTask) join the exception task and take its stage and id.
  // from: a task this station holds, or null; its documents join as well, and the task ends there.
  virtual void AddToExceptionTask(IProject* workspace, int64_t exceptionTask,
                                  const Qel::CArray<Qel::CPtr<IDocument>>& documents, IEnterpriseTask* from) = 0;
  // The exception task goes; its documents stay at the exceptions stage without a task.
  virtual void DeleteExceptionTask(IProject* workspace, int64_t exceptionTask) = 0;
  virtual void SetExceptionTaskComment(IProject* workspace, int64_t exceptionTask,
                                       const Qel::CUnicodeString& comment) = 0;

  // The lists of the queues work area.
  // The unfinished tasks of the stage, highest priority first, those a station or a worker holds after the waiting
  // ones (with their holder), at most `limit` of them.
  virtual std::vector<CServerTaskEntry> GetQueueTasks(IProject* /*workspace*/, int32_t /*stage*/, int32_t /*limit*/) {
    return {};
  }
  // The tasks the logged-in user postponed whose time has not come yet, the soonest first.
  virtual std::vector<CServerTaskEntry> GetPostponedTasks(IProject* /*workspace*/) { return {}; }
  // That one task, taken for this station as ReceiveTask takes one (a postponed one too, before its time); null when
  // it is not to be had: another station took it, it was finished, it waits for another user, or the user does not
  // work its stage.
  virtual Qel::CPtr<IEnterpriseTask> TakeTask(IProject* /*workspace*/, int64_t /*taskId*/) { return nullptr; }
  // A number that changes whenever a task of the project changes or a postponed task's time comes; the lists read
  // the server again when it does.
  virtual int64_t GetQueuesChangeMark(IProject* /*workspace*/) { return 0; }
  // Raises ERR_EN_TASK_LOST when the station no longer holds the task: its ticket went (the server was away longer
  // than a ticket lives) and the task went back to its queue. Asks nothing of the server.
  virtual void CheckTaskHeld(IEnterpriseTask* /*task*/) {}
  // The project's workflow: its queues, in order, the exceptions stage (1000) among them, taken by the server whole
  // in one transaction. Set-up users and administrators only (ERR_EN_SERVER_NOT_PERMITTED for the others); a stage
  // left out that still holds open tasks is refused with ERR_EN_WORKFLOW_STAGE_HAS_TASKS (the stage, how many).
  // Every station's queue lists show the change at their next reading.
  virtual void SetWorkflow(IProject* /*workspace*/, const std::vector<int32_t>& /*stages*/) {
    Qel::GenerateInternalError();
  }
};

struct TWorkflowSettings;
// What a project's workflow record means on a processing server: recognition, then the stages the operator mode
// switches on (batch assembly, verification, validation, batch validation, export confirmation), export, and the
// exceptions; in unattended mode recognition, export and the exceptions alone.
std::vector<int32_t> WorkflowStages(const TWorkflowSettings& settings);
// The other way: the record's stages and mode as the server's queues have them (a project with queues but none of
// the operator's stages is unattended). Nothing else of the record changes.
void ReadWorkflowStages(const std::vector<int32_t>& stages, TWorkflowSettings& settings);

// The documents' stage and task were changed on the server (a task made, documents sent to a stage): their batches
// tell their sinks, as for a change made here.
void NotifyDocumentsStageChanged(const Qel::CArray<Qel::CPtr<IDocument>>& documents);

// A project the server lists: its id, its name and its address (the server's address followed by the name).
struct CServerProjectEntry {
  int64_t Id = -1;
  Qel::CUnicodeString Name;
  Qel::CUnicodeString Address;
};

// The program's roles on a server project (`IServerConnection::GetUserRoles`): verifier, corrector (validator),
// senior corrector, set-up, and every role at once (administrator).
enum : int32_t {
  kServerRoleVerifier = 2,
  kServerRoleCorrector = 3,
  kServerRoleSeniorCorrector = 6,
  kServerRoleSetup = 8,
  kServerRoleAll = 10
};

// A connection to a processing server.
class IServerConnection : public virtual Qel::IObject {
public:
  // The address of a server or of a project on it; what `ServerAddressRefusal` refuses raises its error.
  virtual void SetAddress(const Qel::CUnicodeString& address) = 0;
  // The server the address names, "host[:port]/database"; empty before an address is set.
  virtual Qel::CUnicodeString GetServerName() const = 0;
  virtual void SetUserName(const Qel::CUnicodeString& user) = 0;
  virtual void SetPassword(const Qel::CUnicodeString& password) = 0;
  // With it the connection refuses a server that does not offer TLS; without it TLS is used when offered.
  virtual void SetRequireTls(bool require) = 0;
  // Logs in once. True when the server could be asked: status 200 (logged in) or 401 (user name or password
  // refused, the server's text in `response`). False when the server cannot be reached (the reason in `response`,
  // status 0).
  virtual bool TestConnection(Qel::CUnicodeString& response, int32_t& status) = 0;
  virtual void SetWorkingOfflineCallback(IWorkingOfflineCallback* callback) = 0;
  virtual void SetUserRole(int32_t role) = 0;
  virtual void SetClientType(int32_t clientType) = 0;
  // Held by the program while it opens a project over the connection; the connection stays logged in meanwhile.
  virtual Qel::CPtr<Qel::IObject> GetConnectionScope() = 0;
  // False when the server gives no ticket (its limit for this client type is reached, or it cannot be reached);
  // the reason is then GetLastErrorText.
  virtual bool AcquireTicket(CServerTicket& ticket) = 0;
  virtual bool RenewTicket(CServerTicket& ticket) = 0;
  virtual void ReleaseTicket(CServerTicket& ticket) = 0;
  virtual Qel::CUnicodeString GetLastErrorText() const = 0;
  // False after the connection was lost, until a request reaches the server again.
  virtual bool IsOnline() const = 0;
  virtual Qel::CPtr<IServerTaskManager> GetTaskManager() = 0;
  // The projects of the server, by name; logs in as the connection does.
  virtual std::vector<CServerProjectEntry> GetProjects() = 0;
  // The program roles the logged-in user holds on the project (its id from GetProjects); none when the user may
  // not work on it or the server has no such project.
  virtual std::vector<int32_t> GetUserRoles(int64_t projectId) = 0;
};

// A processing server's address, or a project's on it, as the program reads it: postgresql://host[:port]/database
// and /project after it (the project's name escaped as in an address). A user part names the user ("anna@host").
struct CServerAddress {
  QString Host;
  int Port = 5432;
  bool PortWritten = false;
  QString Database;
  // Empty for the server itself.
  QString Project;
  QString User;
  // The address without its user part: what the program shows and logs of it.
  QString Text() const;
  // "host[:port]/database", the port only when it is not the default: one server has one name.
  QString ServerName() const;
};

// What a text given as a server's address is, read once for every use (a connection, a station's project path, the
// worker's command line). Either `Address` or `Refusal` is set:
// - ERR_EN_SERVER_ADDRESS_PASSWORD: a password in any part of it (the user part, "user:password@"; the query,
//   "?password=…", "&sslpassword=…"; a key=value text, "host=… password=…", libpq's other form), whatever else is
//   wrong with it;
// - ERR_EN_SERVER_ADDRESS_OPTIONS: options after "?", which no connection of the program takes;
// - ERR_EN_BAD_SERVER_ADDRESS (with the text) or ERR_EN_NO_SERVER_ADDRESS (without it, where part of it could carry
//   a secret: a key=value text, a user part, options, a host part that reads "name:word"): anything else.
// No refusal repeats a password or any part of the text that could hold one: the user part, the query and the
// fragment are never shown, nor anything before the text's last "@", where a password written wrongly may stand.
// `Written` tells a text written as a connection address (a scheme and "//", or the key=value form) from a file's
// path, which the stations open as a project file.
struct CServerAddressReading {
  std::optional<CServerAddress> Address;
  std::optional<Qel::CError> Refusal;
  bool Written = false;
  // What a message or an entry box may show of the text; empty when no part of it may be.
  QString Shown;
};
CServerAddressReading ReadServerAddress(const Qel::CUnicodeString& text);

// The refusal of `ReadServerAddress`, or nothing when the text is a server's address.
std::optional<Qel::CError> ServerAddressRefusal(const Qel::CUnicodeString& text);

// Server connections ("Pellomar7Controller.ServerConnections").
class IEnterpriseServerConnections : public virtual Qel::IObject {
public:
  // Whether the path names a project on a processing server rather than a file of this machine.
  virtual bool IsServerPath(const Qel::CUnicodeString& path) = 0;
  // A new connection that has not connected yet.
  virtual Qel::CPtr<IServerConnection> CreateConnection() = 0;
};

}  // namespace FormsController
