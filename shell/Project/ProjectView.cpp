/*
 * Converts currency amounts between text and integers scaled by 10000, and runs the life of an
 * open project. Open, OpenOnServer and CreateNew each get the engine workspace open, then call
 * Subscribe for the batch collections and InstallProjectParts for hot folders and list columns;
 * Close undoes this in an order that the parts depend on. SetCurrentBatch remembers the shown
 * batch and its collection, and the two collection handlers use that pair to send the owner back
 * to the batch list when the batch disappears.
 */
#include "Project/ProjectView.h"

#include "QelError.h"

#include <QLocale>

namespace {

// Malformed and OutOfRange are kept apart because ParseCurrencyValue returns false for the first
// and raises an error for the second.
enum class ECurrencyParse { Parsed, Malformed, OutOfRange };

// An optional sign and digits, nothing else: text that the strict integer parse rejects only for its size.
bool isPlainInteger(const Qel::CUnicodeString& text) {
  // A lone sign is not a number: for "-" the index starts at 1, equal to the length, and the next
  // line rejects it.
  int i = text.Length() > 0 && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  if (i >= text.Length()) return false;
  for (; i < text.Length(); ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

// Splits the text at its decimal separator, reads both halves as integers and joins them in units
// of 1/10000. "12.34567" gives 12 and 34567; the fraction rounds to 3457, and 120000 + 3457 is
// 123457. The amount is written only on success.
ECurrencyParse parseCurrency(const Qel::CUnicodeString& text, int64_t& amount) {
  Qel::CUnicodeString separators(".,");
  // QLocale() follows the user's locale unless the program chose another default.
  for (const QChar ch : QLocale().decimalPoint())
    if (separators.Find(ch.unicode()) < 0) separators += ch.unicode();

  // The search runs from the right, so the last separator is the decimal one. "1,234" therefore
  // means 1.234, and in "1,234.56" the comma stays in the integer part, which is then no plain
  // integer.
  int point = -1;
  for (int i = text.Length() - 1; i >= 0 && point < 0; --i)
    if (separators.Find(text[i]) >= 0) point = i;

  const Qel::CUnicodeString integerText = point < 0 ? text : text.Left(point);
  int32_t fraction = 0;
  bool fractionOk = true;
  if (point >= 0 && point + 1 < text.Length()) {
    // Four decimals and one more digit for rounding; later digits cannot change a
    // half-away-from-zero result. Padding gives short fractions the same scale: "5" becomes
    // "50000".
    Qel::CUnicodeString fractionText = text.Mid(point + 1, 5);
    while (fractionText.Length() < 5) fractionText += u'0';
    // The fraction needs its own sign because the integer part can lose it: "-0.5" has the integer
    // 0, and only a fraction of -50000 makes the result -5000.
    if (text.StartsWith("-")) fractionText.Insert(0, "-");
    fractionOk = fractionText.Value(fraction);
  }
  int64_t integer = 0;
  const bool integerOk = integerText.Value(integer);
  // A bad fraction is tested first, so text that is also too large in its integer part counts as
  // malformed and not as out of range.
  if (!fractionOk) return ECurrencyParse::Malformed;
  if (!integerOk) return isPlainInteger(integerText) ? ECurrencyParse::OutOfRange : ECurrencyParse::Malformed;

  // Integer division cuts toward zero, so 5 is added on the side of the sign: 34565 becomes 3457
  // and -5 becomes -1. A carry works through the addition below: "1.99999" gives 10000 here and
  // 20000 in the end.
  const int64_t rounded = fraction > 0 ? (fraction + 5) / 10 : fraction < 0 ? (fraction - 5) / 10 : 0;
  int64_t scaled = 0;
  int64_t result = 0;
  // Both steps can overflow. 922337203685477.5807 is the largest amount that fits; with .5808 the
  // product still fits and the addition fails.
  if (__builtin_mul_overflow(integer, int64_t(10000), &scaled) || __builtin_add_overflow(scaled, rounded, &result))
    return ECurrencyParse::OutOfRange;
  amount = result;
  return ECurrencyParse::Parsed;
}

}  // namespace

// Amounts are scaled integers, so the comparison is exact and needs no tolerance.
bool AreCurrencyValuesEqual(int64_t a, int64_t b) { return a == b; }

bool AreCurrencyValuesDifferent(int64_t a, int64_t b) { return !AreCurrencyValuesEqual(a, b); }

bool IsCurrencyValueNotLess(int64_t a, int64_t b) { return a >= b; }

Qel::CUnicodeString FormatCurrencyValue(int64_t amount) {
  // The padding keeps at least one digit before the point; the magnitude is taken without negating
  // the signed value, so the most negative amount formats like any other.
  Qel::CUnicodeString text = Qel::CUnicodeString::FromIntPadded(amount, 5);
  // With five digits guaranteed, 125000 becomes "12.5000" and then "12.50", and -5 goes from
  // "-00005" to "-0.0005". Dropping at most two zeros leaves two decimals or more, so the point is
  // never reached.
  text.Insert(text.Length() - 4, ".");
  int zeros = 0;
  while (zeros < 2 && text[text.Length() - 1 - zeros] == u'0') ++zeros;
  return text.Left(text.Length() - zeros);
}

bool ParseCurrencyValue(const Qel::CUnicodeString& text, int64_t& amount) {
  const ECurrencyParse result = parseCurrency(text, amount);
  if (result == ECurrencyParse::OutOfRange) Qel::ThrowError(Qel::CError("ERR_SH_CURRENCY_OUT_OF_RANGE", {text}));
  return result == ECurrencyParse::Parsed;
}

// ---------------------------------------------------------------------------------------------- project workspace

#include "EngineCallbacks.h"
#include "Project/HotFolderTaskManager.h"
#include "Project/ProjectHotFolders.h"
#include "Services/ShellSettings.h"
#include "Services/StationType.h"
#include "Services/StationState.h"
#include "Project/EnterServerPassword.h"
#include "Services/FieldColumnsManager.h"
#include "Services/RegistrationParameterColumnsManager.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

CProject::CProject(IProjectOwner* owner, int stationType) : m_owner(owner), m_stationType(stationType) {
  FormsController::RegisterEngineClasses();
  m_workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  QEL_ASSERT(m_workspace);
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  // If the library lacks an icon, the member stays an empty QIcon and the status shows no picture.
  if (library.IconExists("IDI_PM_ONLINE_SIGN")) m_onlineIcon = library.LoadIcon("IDI_PM_ONLINE_SIGN");
  if (library.IconExists("IDI_PM_OFFLINE_SIGN")) m_offlineIcon = library.LoadIcon("IDI_PM_OFFLINE_SIGN");
}

CProject::~CProject() {
  // The owner closes the project first; a project left open here still lets go of the collections.
  Unsubscribe();
}

void CProject::Open(const Qel::CUnicodeString& path) {
  const Qel::CUnicodeString resolved = ResolveProjectPath(path);
  // A server path leaves here, before the version check, which reads a project file.
  if (!GetServerFromProjectPath(resolved).IsEmpty()) {
    OpenOnServer(resolved);
    return;
  }
  const int32_t version = CheckedFileVersion(resolved);
  if (version < FormsController::CurrentProjectFileVersion) {
    if (m_stationType == 2 || m_stationType == 3) {
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_CANT_UPDATE_PROJECT_FROM_VERIFICATOR"),
                       Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
      throw Qel::CUserException();
    }
    // The engine opens files of its own version only: asking whether to update would promise what it cannot do.
    Qel::ThrowError(
        Qel::CError("ERR_SH_CANT_UPDATE_PROJECT_VERSION", {resolved, Qel::CUnicodeString::FromHex(uint32_t(version))}));
  }
  {
    Wex::CWaitCursor wait(Qel::GetMessageText("ERR_SH_OPENING_PROJECT"));
    m_workspace->OpenProject(resolved);
  }
  // Checked before Subscribe, which asserts that the workspace hands out both batch collections.
  if (!m_workspace->IsOpen()) Qel::ThrowError(Qel::CError("ERR_SH_CAN_NOT_OPEN_PROJECT"));
  Subscribe();
  InstallProjectParts();
}

int32_t CProject::CheckedFileVersion(const Qel::CUnicodeString& path) {
  try {
    return m_workspace->GetFileVersion(path);
  } catch (const Qel::CError& error) {
    // Any other error goes on to the caller unchanged; only this key leads to the question.
    if (error.Key() != Qel::CUnicodeString("ERR_EN_PROJECT_FOREIGN_OBJECTS")) throw;
    // Objects of another program in the file never run; the file opens only once the user lets them be removed.
    const Qel::CUnicodeString question =
        error.GetMessageText() + "\n\n" + Qel::GetMessageText("MSG_SH_REMOVE_FOREIGN_PROJECT_OBJECTS");
    // The second button, No, is the default, so pressing Enter leaves the file as it is.
    if (Qel::MessageBoxW(question, Qel::MB_YESNO | Qel::MB_ICONWARNING | Qel::MB_DEFBUTTON2) != Qel::IDYES)
      throw Qel::CUserException();
  }
  {
    Wex::CWaitCursor wait(Qel::GetMessageText("ERR_SH_OPENING_PROJECT"));
    m_workspace->RemoveForeignObjects(path);
  }
  // Read again outside the try block: a failure now reaches the caller instead of asking a second
  // time.
  return m_workspace->GetFileVersion(path);
}

void CProject::OpenOnServer(const Qel::CUnicodeString& path) {
  auto connections =
      Qel::CreateObject<FormsController::IEnterpriseServerConnections>("Pellomar7Controller.ServerConnections");
  QEL_ASSERT(connections);
  Qel::CPtr<FormsController::IServerConnection> connection = connections->CreateConnection();
  connection->SetAddress(path);
  const int userRole = HasStationState() ? GetStationState().GetUserRole() : UR_None;
  Qel::CPtr<CServerSession> session(new CServerSession(m_stationType, userRole));
  session->Connect(connection.Get(), path, &AskServerPassword);
  // Declared before the guard that captures it by reference. The guard runs EndOpening when the
  // block is left, with false if OpenServerProject throws, and it has already run when the error
  // below is raised.
  bool opened = false;
  {
    // A failure to open ends the opening as not opened.
    const auto ended = qScopeGuard([&] { session->EndOpening(opened); });
    Wex::CWaitCursor wait(Qel::GetMessageText("ERR_SH_OPENING_PROJECT"));
    m_workspace->OpenServerProject(session->GetConnection());
    opened = m_workspace->IsOpen();
  }
  if (!opened) Qel::ThrowError(Qel::CError("ERR_SH_CAN_NOT_OPEN_PROJECT"));
  // The member is set only after the project is open, so a failed attempt does not leave its
  // session behind as the project's status source.
  m_serverSession = session;
  Subscribe();
  InstallProjectParts();
}

namespace {
// Whether the project's connections reach the server now, as the connection itself knows it: whichever of them lost
// the server last (the task service's or the project store's) is the one that tells.
bool ProjectServerOnline(const CServerSession& session) {
  FormsController::IServerConnection* connection = session.GetConnection();
  return connection ? connection->IsOnline() : session.IsOnline();
}
}  // namespace

Qel::CUnicodeString CProject::GetStatusText() const {
  if (!m_serverSession) return m_statusText;
  // An empty session status means there is nothing to show yet, whatever the connection says.
  if (m_serverSession->GetStatusText().IsEmpty()) return {};
  return Qel::GetMessageText(ProjectServerOnline(*m_serverSession) ? "MSG_SH_WORKING_ONLINE"
                                                                   : "MSG_SH_WORKING_OFFLINE");
}

QIcon CProject::GetStatusIcon() const {
  if (!m_serverSession) return m_statusIcon;
  return ProjectServerOnline(*m_serverSession) ? m_onlineIcon : m_offlineIcon;
}

void CProject::CreateNew(const Qel::CUnicodeString& folder, const Qel::CUnicodeString& name) {
  m_workspace->CreateProject(folder, name, 0);
  if (!m_workspace->IsOpen()) Qel::ThrowError(Qel::CError("ERR_SH_CAN_NOT_OPEN_PROJECT"));
  Subscribe();
  InstallProjectParts();
}

void CProject::Close() {
  // The user-added columns are saved under the project's identifier, which the engine forgets on closing.
  RemoveColumnManagers();
  // CProjectHotFolders holds a plain reference to the task manager and removes its schedules
  // through it, so it stops and is let go before the manager shuts down and is destroyed.
  if (m_hotFolders) {
    m_hotFolders->Stop();
    m_hotFolders = nullptr;
  }
  if (m_workspace->IsOpen()) {
    // Unsubscribing first keeps notifications raised by the closing itself from sending the owner
    // to the batch list.
    Unsubscribe();
    m_workspace->CloseProject();
  }
  if (m_hotFolderTasks) {
    m_hotFolderTasks->Shutdown();
    m_hotFolderTasks.reset();
  }
  DropWatchedBatch();
  m_statusText.Empty();
  m_statusIcon = QIcon();
  // The session closes last because the workspace was opened over its connection.
  if (m_serverSession) {
    m_serverSession->Close();
    m_serverSession = nullptr;
  }
}

void CProject::Subscribe() {
  // The collections are kept in members so that Unsubscribe withdraws from the same objects, and
  // so that SetCurrentBatch can search them.
  m_batches = m_workspace->GetBatches();
  m_testBatches = m_workspace->GetTestBatches();
  QEL_ASSERT(m_batches && m_testBatches);
  m_batches->Advise(this, 0);
  m_testBatches->Advise(this, 0);
}

void CProject::Unsubscribe() {
  if (m_batches) m_batches->Unadvise(this);
  if (m_testBatches) m_testBatches->Unadvise(this);
  m_batches = nullptr;
  m_testBatches = nullptr;
}

void CProject::InstallProjectParts() {
  if (m_stationType == ST_Admin || m_stationType == ST_Operator) {
    m_hotFolderTasks = std::make_unique<CHotFolderTaskManager>();
    // The order matters: Start takes the workspace from the initialized manager and imports
    // watched profiles at once, so the source of the shown batch has to be in place by then.
    m_hotFolderTasks->Initialize(m_workspace.Get());
    m_hotFolderTasks->SetShownBatchSource([this] { return m_watchedBatch.Get(); });
    m_hotFolders = Qel::MakeObject<CProjectHotFolders>(*m_hotFolderTasks);
    m_hotFolders->Start();
  }
  CShellSettings& settings = GetShellSettings();
  auto batchManager = std::make_unique<CFieldColumnsManager>(m_workspace->GetDocumentDefinitions().Get());
  auto batchesManager =
      std::make_unique<CRegistrationParameterColumnsManager>(m_workspace->GetBatchTypes().Get(), m_workspace.Get());
  // The raw pointers are taken before the moves below empty the unique pointers. They serve later
  // to recognize this project's own managers in the settings.
  m_batchColumnsManager = batchManager.get();
  m_batchesColumnsManager = batchesManager.get();
  settings.m_batchColumns->SetCustomColumnsManager(std::move(batchManager));
  settings.m_batchesColumns->SetCustomColumnsManager(std::move(batchesManager));
}

void CProject::RemoveColumnManagers() {
  // The view settings may already be gone when a project is dropped at the very end of a run.
  CShellSettings* settings = CShellSettings::Instance();
  if (settings) {
    // A project created while this one was open has put its own managers in already.
    if (settings->m_batchColumns->GetCustomColumnsManager() == m_batchColumnsManager)
      settings->m_batchColumns->SetCustomColumnsManager(nullptr);
    if (settings->m_batchesColumns->GetCustomColumnsManager() == m_batchesColumnsManager)
      settings->m_batchesColumns->SetCustomColumnsManager(nullptr);
  }
  m_batchColumnsManager = nullptr;
  m_batchesColumnsManager = nullptr;
}

// A null batch just ends the watching. A batch found in neither collection is still remembered as
// current, but m_watchedBatches stays null and both handlers then ignore it.
void CProject::SetCurrentBatch(FormsController::IBatch* batch) {
  DropWatchedBatch();
  if (!batch) return;
  m_watchedBatch = Qel::CPtr<FormsController::IBatch>(batch);
  // The collection that holds the batch: the work batches or the test batches.
  for (const Qel::CPtr<FormsController::IProjectBatches>& batches : {m_batches, m_testBatches}) {
    if (!batches) continue;
    for (int i = 0; i < batches->GetCount(); i++) {
      if (batches->GetAt(i).Get() == batch) m_watchedBatches = batches;
    }
  }
}

void CProject::DropWatchedBatch() {
  m_watchedBatch = nullptr;
  m_watchedBatches = nullptr;
}

void CProject::OnCollectionChanged(Qel::IObject* source, const CElements*, const CElements* removed, const CElements*) {
  if (!removed || !m_watchedBatches || !m_watchedBatch) return;
  // This object listens to two collections, so a removal counts only if it comes from the one that
  // holds the shown batch. The cast brings both pointers to the same base type for the comparison.
  if (source != static_cast<Qel::IObject*>(m_watchedBatches.Get())) return;
  for (const Qel::CPtr<FormsController::IBatch>& batch : *removed) {
    if (batch.Get() != m_watchedBatch.Get()) continue;
    // Read before DropWatchedBatch clears the collection. The drop comes before the call to the
    // owner, so GetCurrentBatch already answers null while the owner switches the view.
    const bool test = m_watchedBatches->IsTestBatches();
    DropWatchedBatch();
    if (m_owner) m_owner->ShowBatchListWorkArea(test);
    return;
  }
}

// A reset names no removed batches, so the shown batch is treated as gone.
void CProject::OnCollectionReset(Qel::IObject* source) {
  if (!m_watchedBatches || source != static_cast<Qel::IObject*>(m_watchedBatches.Get())) return;
  const bool test = m_watchedBatches->IsTestBatches();
  DropWatchedBatch();
  if (m_owner) m_owner->ShowBatchListWorkArea(test);
}
