#pragma once
// The program's answer to the engine's requests for user interface: wait cursors with a status text, a simple
// progress window, and message boxes that come to the front while that window is up.

#include "Dialogs/Common/ForegroundProcessDialog.h"

#include "EngineCallbacks.h"
#include "EngineImageLoading.h"
#include "QelMessage.h"

#include <memory>
#include <vector>

// Brings the top-level window of a box's owner to the front, then lets the handler that was current show it.
class CPopupMessageHandler : public Qel::CMessageHandler {
public:
  CPopupMessageHandler();
  int ShowMessage(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                  unsigned type) override;
  int ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                          unsigned type, const Qel::CUnicodeString& icon) override;

private:
  static void BringOwnerToFront(QWidget* owner);
  Qel::CMessageHandler* m_previousHandler;
};

// Also the prompt of last resort for a protected image file: an add-images run sent to the background outlives the
// window's own prompt and then asks over the main window.
class CShellUICallback : public FormsController::IUICallback, public FormsController::IImageLoadingCallback {
public:
  CShellUICallback();
  ~CShellUICallback() override;

  // Creates the engine's user session and registers this callback with it; once only.
  void CreateUserSession();
  // Gives the session back the callback it had before.
  void RestorePreviousCallback();

  int32_t IsSilent() override;
  void BeginWaitCursor(const Qel::CUnicodeString& text) override;
  void EndWaitCursor() override;
  bool IsPainting() override;
  void RepaintWindows() override;
  Qel::CPtr<FormsController::ISimpleProgressDialog> CreateSimpleProgressDialog(
      const Qel::CUnicodeString& text) override;
  int AskPassword(const QString& path, QString& password) override;

  int GetWaitCursorCount() const { return int(m_waitCursors.size()); }
  FormsController::IUserSession* GetUserSession() const { return m_userSession.Get(); }

private:
  Qel::CPtr<FormsController::IUserSession> m_userSession;
  // Held counted: the session lets go of it when this callback registers.
  Qel::CPtr<FormsController::IUICallback> m_previousCallback;
  std::vector<std::unique_ptr<Wex::CWaitCursor>> m_waitCursors;
};

class CShellSimpleProgressDialog : public FormsController::ISimpleProgressDialog {
public:
  CShellSimpleProgressDialog(CShellUICallback* callback, const Qel::CUnicodeString& text);
  ~CShellSimpleProgressDialog() override;

  int32_t GetDialogFlags() override { return 0; }
  bool ContinueProcessing() override;
  void SetText(const Qel::CUnicodeString& text) override;
  void SetProgress(int percent) override;

  CForegroundProcessDialog* GetDialog() const { return m_dialog.get(); }

private:
  std::unique_ptr<CForegroundProcessDialog> m_dialog;
  std::unique_ptr<Wex::CWaitCursor> m_waitCursor;
  Qel::CPtr<CShellUICallback> m_callback;
  CPopupMessageHandler m_popupHandler;
  std::unique_ptr<Qel::CMessageHandlerSwitcher> m_handlerSwitch;
};
