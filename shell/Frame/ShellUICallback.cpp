/*
 * Answers the engine session's requests for user interface. CreateUserSession has to come first:
 * it creates the session, keeps the callback found there and registers this one, which
 * RestorePreviousCallback or the destructor undoes. Progress windows created here hold on to the
 * callback and install a message handler that raises the owner's window before passing a box to
 * the earlier handler.
 */
#include "Frame/ShellUICallback.h"

#include "Dialogs/Common/ImageLoadingCallback.h"

#include "QelObject.h"
#include "WexWindow.h"

#include <QApplication>
#include <QWidget>

// ---------------------------------------------------------------------------------------------- popup handler

CPopupMessageHandler::CPopupMessageHandler() : m_previousHandler(Qel::GetCurrentMessageHandler()) {}

void CPopupMessageHandler::BringOwnerToFront(QWidget* owner) {
  if (!owner) return;
  QWidget* top = owner->window();
  if (Wex::IsWindow(top)) {
    top->raise();
    top->activateWindow();
  }
}

int CPopupMessageHandler::ShowMessage(QWidget* owner, const Qel::CUnicodeString& text,
                                      const Qel::CUnicodeString& caption, unsigned type) {
  BringOwnerToFront(owner);
  return m_previousHandler->ShowMessage(owner, text, caption, type);
}

int CPopupMessageHandler::ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text,
                                              const Qel::CUnicodeString& caption, unsigned type,
                                              const Qel::CUnicodeString& icon) {
  BringOwnerToFront(owner);
  return m_previousHandler->ShowMessageWithIcon(owner, text, caption, type, icon);
}

// ---------------------------------------------------------------------------------------------- UI callback

CShellUICallback::CShellUICallback() = default;

// Wait cursors still open are removed newest first, the reverse of their creation; the vector's
// own destruction promises no such order.
CShellUICallback::~CShellUICallback() {
  // Only a callback still registered gives the place back; one that gave it back already would register its
  // predecessor again, long after that one was let go.
  if (m_userSession && m_userSession->GetUICallback() == this) m_userSession->SetUICallback(m_previousCallback.Get());
  while (!m_waitCursors.empty()) m_waitCursors.pop_back();
}

void CShellUICallback::CreateUserSession() {
  if (m_userSession) Qel::GenerateInternalError();
  const Qel::CPtr<Qel::IObject> object = Qel::DoCreateObject("Pellomar7Controller.UserSession");
  auto* session = dynamic_cast<FormsController::IUserSession*>(object.Get());
  if (!session) Qel::GenerateInternalError();
  m_userSession = session;
  // Has to be read before this callback registers; afterwards the session would hand back this
  // object and the predecessor would be lost.
  m_previousCallback = m_userSession->GetUICallback();
  m_userSession->SetUICallback(this);
}

void CShellUICallback::RestorePreviousCallback() {
  if (!m_userSession) Qel::GenerateInternalError();
  m_userSession->SetUICallback(m_previousCallback.Get());
}

// Silence is inherited from the callback registered before; without one the answer is 0.
int32_t CShellUICallback::IsSilent() { return m_previousCallback ? m_previousCallback->IsSilent() : 0; }

// Calls nest: after two begins and one end, the cursor object of the first text is still held.
void CShellUICallback::BeginWaitCursor(const Qel::CUnicodeString& text) {
  m_waitCursors.push_back(std::make_unique<Wex::CWaitCursor>(text));
}

void CShellUICallback::EndWaitCursor() {
  // pop_back on an empty vector is undefined, so an end without a begin is reported first.
  if (m_waitCursors.empty()) Qel::GenerateInternalError();
  m_waitCursors.pop_back();
}

bool CShellUICallback::IsPainting() { return Wex::IsPainting(); }

void CShellUICallback::RepaintWindows() {
  // update() only queues a paint event, so the windows redraw once events are processed, not
  // within this call.
  for (QWidget* window : QApplication::topLevelWidgets())
    if (window->isVisible()) window->update();
}

Qel::CPtr<FormsController::ISimpleProgressDialog> CShellUICallback::CreateSimpleProgressDialog(
    const Qel::CUnicodeString& text) {
  return Qel::CPtr<FormsController::ISimpleProgressDialog>(new CShellSimpleProgressDialog(this, text));
}

// ---------------------------------------------------------------------------------------------- simple progress

CShellSimpleProgressDialog::CShellSimpleProgressDialog(CShellUICallback* callback, const Qel::CUnicodeString& text)
    : m_callback(callback) {
  // m_popupHandler is a member, built before this body runs, so it has already recorded the
  // earlier handler. Recorded after the switch, it would forward to itself.
  m_handlerSwitch = std::make_unique<Qel::CMessageHandlerSwitcher>(&m_popupHandler, true, false);
  QWidget* parent = Wex::CWindow::GetActiveWindow();
  // The parent is the top-level window around the active one, or the main window when none is
  // active.
  parent = parent ? parent->window() : Qel::GetMainWindow();
  m_dialog = std::make_unique<CForegroundProcessDialog>(text, text, parent);
  m_dialog->SetForegroundWindow();
  m_waitCursor = std::make_unique<Wex::CWaitCursor>(text);
}

CShellSimpleProgressDialog::~CShellSimpleProgressDialog() {
  // The switch ends first, while the handler it refers to still exists and before finishing the
  // window can raise a report.
  if (m_handlerSwitch->IsActive()) m_handlerSwitch->Finish();
  // A destructor lets nothing escape: what the finishing raises is reported.
  try {
    if (m_dialog->IsWindow()) m_dialog->Finish(true);
  } catch (...) {
    Qel::WarningForCurrentException();
  }
  m_handlerSwitch.reset();
  m_callback.Release();
  m_waitCursor.reset();
  m_dialog.reset();
}

bool CShellSimpleProgressDialog::ContinueProcessing() {
  if (m_dialog->IsWindow()) return m_dialog->ContinueProcessing();
  // Once the window is gone, messages are still pumped so that the program keeps reacting during
  // the work, and the pump's result becomes the answer.
  return Wex::CMessageLoop::PumpMessages(nullptr, 0, 0);
}

void CShellSimpleProgressDialog::SetText(const Qel::CUnicodeString& text) {
  if (m_dialog->IsWindow()) m_dialog->SetText(text);
}

void CShellSimpleProgressDialog::SetProgress(int percent) {
  if (m_dialog->IsWindow()) m_dialog->SetProgress(percent);
}

int CShellUICallback::AskPassword(const QString& path, QString& password) {
  return CImageLoadingCallback(Qel::GetMainWindow()).AskPassword(path, password);
}
