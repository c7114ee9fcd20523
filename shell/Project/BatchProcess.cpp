/*
 * Turns the engine's callbacks and the object library's message boxes into the state of one
 * progress dialog. The constructor claims the single current slot, makes the dialog and only then
 * redirects the boxes; Finish or the destructor gives them back. For each item OnItemStarted sets
 * the share of the bar that SetItemProgress then fills. The counts last told are kept, so that a
 * stored page can refresh the text between items. The engine learns of a cancel by asking
 * IsAborted, which also keeps the dialog answering.
 */
#include "Project/BatchProcess.h"

#include "Dialogs/Export/FileExistsDialog.h"

#include "EngineObjects.h"
#include "QelError.h"

namespace {

// Returned by reference, so that the constructor and destructor can write the slot as well as read
// it.
CBatchProcess*& Current() {
  static CBatchProcess* current = nullptr;
  return current;
}

const char* const separator = ": ";

// "name: text" for an engine object that has a name, the bare text otherwise.
Qel::CUnicodeString WithObjectName(Qel::IObject* object, const Qel::CUnicodeString& text) {
  if (auto* item = dynamic_cast<FormsController::IBatchItem*>(object)) return item->GetName() + separator + text;
  return text;
}

// The order of the calls decides which number fills which parameter. The template is copied, so it
// can be filled again.
Qel::CUnicodeString ProgressText(const Qel::CUnicodeString& progressTemplate, int first, int second) {
  Qel::CUnicodeString text = progressTemplate;
  text.SubstParam(Qel::CUnicodeString::FromInt(first));
  text.SubstParam(Qel::CUnicodeString::FromInt(second));
  return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- message handler

void CBatchProcessMessageHandler::SetOwner(CBatchProcess* owner) {
  // Once set, an owner can be neither replaced nor cleared.
  if (m_owner) Qel::GenerateInternalError();
  m_owner = owner;
}

// Returns at once with the answer the box type has by default, so nobody is waited for. Without a
// dialog the text is dropped.
int CBatchProcessMessageHandler::ShowMessage(QWidget*, const Qel::CUnicodeString& text, const Qel::CUnicodeString&,
                                             unsigned type) {
  if (m_owner && m_owner->GetDialog()) m_owner->GetDialog()->AddMessage(text, PMS_Error);
  return GetDefaultReturnValue(type);
}

int CBatchProcessMessageHandler::ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text,
                                                     const Qel::CUnicodeString& caption, unsigned type,
                                                     const Qel::CUnicodeString&) {
  return ShowMessage(owner, text, caption, type);
}

// ---------------------------------------------------------------------------------------------- batch process

CBatchProcess::CBatchProcess(const Qel::CUnicodeString& progressTemplate, const Qel::CUnicodeString& caption,
                             const Qel::CUnicodeString& text, bool disableCancel, bool)
    : m_progressTemplate(progressTemplate),
      m_fileExists(std::make_unique<CFileExistsQuestion>()),
      m_handlerSwitch(&m_messageHandler, false, false) {
  // Checked before the slot is written, so the process already running stays registered.
  if (Current()) Qel::GenerateInternalError();
  Current() = this;
  try {
    QWidget* parent = Wex::CWindow::GetActiveWindow();
    parent = parent ? parent->window() : Qel::GetMainWindow();
    m_dialog = std::make_unique<CForegroundProcessDialog>(caption, text, parent);
    if (disableCancel)
      if (Wex::HWND cancel = m_dialog->GetDlgItem(Qel::IDCANCEL)) cancel->setEnabled(false);
    // The owner is set before the switch, so that the first box caught already finds the dialog.
    m_messageHandler.SetOwner(this);
    m_handlerSwitch.Begin();
    m_waitCursor = std::make_unique<Wex::CWaitCursor>(caption);
    // Existing files found by an export take the same path as the engine's own question:
    // ShowMessage with MB_FILE_EXISTS, the path passed as its text.
    m_fileQuestions = std::make_unique<Export::CExistingFileQuestionScope>([this](const QString& path) {
      return ShowMessage(nullptr, nullptr, Qel::CUnicodeString(path), {}, MB_FILE_EXISTS);
    });
  } catch (...) {
    // On failure alone: a process that was made lets go of it in its destructor.
    Current() = nullptr;
    throw;
  }
}

CBatchProcess::~CBatchProcess() {
  if (m_handlerSwitch.IsActive()) m_handlerSwitch.Finish();
  // A destructor lets nothing escape: what finishing the dialog raises is reported.
  try {
    // True when the run was left without a call to Finish, for instance by an exception.
    if (HasDialogWindow() && m_dialog->IsModalActive()) Finish(true);
  } catch (...) {
    Qel::WarningForCurrentException();
  }
  if (Current() == this) Current() = nullptr;
  m_waitCursor.reset();
  m_dialog.reset();
}

CBatchProcess* CBatchProcess::GetCurrent() { return Current(); }

Qel::CUnicodeString CBatchProcess::ItemsText(int done, int left) const {
  Qel::CUnicodeString text = ProgressText(m_progressTemplate, done, left);
  if (m_storedPages) text.SubstParam(Qel::CUnicodeString::FromInt(m_storedPages()));
  return text;
}

// The function is called here and again with each later text, so whatever it captures must live as
// long as this process uses it.
void CBatchProcess::CountStoredPages(int files, std::function<int()> stored) {
  m_storedPages = std::move(stored);
  m_done = 0;
  m_left = files;
  SetText(ItemsText(m_done, m_left));
}

void CBatchProcess::OnObjectCreated(Qel::IObject*, Qel::IObject* object, int) {
  // The counts stay as they are; only the number of stored pages is read anew. Objects other than
  // pages change nothing.
  if (m_storedPages && m_left >= 0 && dynamic_cast<FormsController::IPage*>(object)) SetText(ItemsText(m_done, m_left));
}

void CBatchProcess::OnItemFinished(Qel::IObject*) {
  // A file is told of before its last pages are shown: once it is done, the count has them and the file too.
  if (!m_storedPages || m_left <= 0) return;
  // The sum stays the same: 2 done and 3 left become 3 and 2. The next OnItemStarted that knows
  // what is left overwrites both.
  ++m_done;
  --m_left;
  SetText(ItemsText(m_done, m_left));
}

void CBatchProcess::SetProgress(int done, int total, bool showText) {
  // A total of at least 1 also keeps the division below from dividing by zero.
  if (done < 0 || total < 1 || done > total) Qel::GenerateInternalError();
  if (!HasDialogWindow()) return;
  const Qel::CUnicodeString text = ItemsText(done, total - done);
  // Widened before multiplying, so large counts do not overflow; 3 of 8 gives 37.
  m_dialog->SetProgress(int(int64_t(done) * 100 / total));
  if (showText) m_dialog->SetText(text);
}

// Boxes and cursor return to normal before the dialog finishes. The IsActive test lets the
// destructor follow an earlier Finish.
void CBatchProcess::Finish(bool allDone) {
  if (m_handlerSwitch.IsActive()) m_handlerSwitch.Finish();
  m_waitCursor.reset();
  if (HasDialogWindow()) m_dialog->Finish(allDone);
}

bool CBatchProcess::ContinueProcessing() {
  if (HasDialogWindow()) return m_dialog->ContinueProcessing();
  return Wex::CMessageLoop::PumpMessages(nullptr, 0, 0);
}

void CBatchProcess::AddMessage(const Qel::CUnicodeString& text, int severity) {
  if (HasDialogWindow()) m_dialog->AddMessage(text, severity);
}

void CBatchProcess::SetText(const Qel::CUnicodeString& text) {
  if (HasDialogWindow()) m_dialog->SetText(text);
}

// ContinueProcessing stands first, so it runs even after a cancel in the file question.
bool CBatchProcess::IsAborted(Qel::IObject*) { return !ContinueProcessing() || m_cancelled; }

void CBatchProcess::OnItemStarted(Qel::IObject* target, const Qel::CUnicodeString&, int done, int left) {
  // Without a count of what is left (a scanner's feeder) the line says what is done so far.
  if (left >= 0) {
    m_done = done;
    m_left = left;
  }
  const Qel::CUnicodeString text =
      left >= 0
          ? ItemsText(done, left)
          : Qel::CError("MSG_SH_PROCESS_PROGRESS_OPEN_END", {Qel::CUnicodeString::FromInt(done)}).GetMessageText();
  const int64_t count = int64_t(done) + left;
  // A scanner cannot say how many pages are left (-1): each page then fills the whole bar.
  if (left >= 0 && count > 0) {
    // Neighbouring shares meet: with 3 done and 5 left the item gets 37 to 50, and the next one
    // starts at 50.
    m_itemLow = int(int64_t(done) * 100 / count);
    m_itemHigh = int((int64_t(done) * 100 + 100) / count);
  } else {
    m_itemLow = 0;
    m_itemHigh = 100;
  }
  SetText(text);
  SetItemProgress(target, 0);
}

void CBatchProcess::SetItemProgress(Qel::IObject*, int percent) {
  if (!HasDialogWindow()) return;
  if (percent < 0 || percent > 100) Qel::GenerateInternalError();
  // Halfway through a share of 37 to 50 the bar stands at 37 + 13 * 50 / 100 = 43.
  m_dialog->SetProgress(m_itemLow + (m_itemHigh - m_itemLow) * percent / 100);
}

// The line is built from the inside out, giving "document: page: text". An owner without a name is
// left out, and with no page the text stands alone.
void CBatchProcess::ReportPageMessage(FormsController::IPage* page, const Qel::CUnicodeString& text) {
  Qel::CUnicodeString line = text;
  if (page) {
    line = page->GetName() + separator + text;
    if (auto* document = dynamic_cast<FormsController::IBatchItem*>(page->GetOwner().Get()))
      line = document->GetName() + separator + line;
  }
  AddMessage(line, PMS_Information);
}

bool CBatchProcess::ReportError(Qel::IObject* object, const Qel::CException& error) {
  AddMessage(WithObjectName(object, error.GetMessageText()), PMS_Error);
  return true;
}

int CBatchProcess::ShowMessage(Qel::IObject* object, QWidget*, const Qel::CUnicodeString& text,
                               const Qel::CUnicodeString&, unsigned flags) {
  // Tested first, because the text is then a path to ask about and not a message to log.
  if (flags & MB_FILE_EXISTS) return AskFileExists(text);
  AddMessage(WithObjectName(object, text), PMS_Warning);
  return Qel::CMessageHandler::GetDefaultReturnValue(flags);
}

int CBatchProcess::AskFileExists(const Qel::CUnicodeString& path) {
  const int answer = m_fileExists->Ask(HasDialogWindow() ? m_dialog->GetSafeHwnd() : nullptr, path);
  // Nothing here resets this, so IsAborted answers true from now on and the run can stop.
  if (answer == CFileExistsQuestion::Cancel) m_cancelled = true;
  return answer;
}

// The button is not enabled again here, so this holds for the rest of the run.
void CBatchProcess::SetUncancellableText(const Qel::CUnicodeString& text) {
  SetText(text);
  if (HasDialogWindow())
    if (Wex::HWND cancel = m_dialog->GetDlgItem(Qel::IDCANCEL)) cancel->setEnabled(false);
}
