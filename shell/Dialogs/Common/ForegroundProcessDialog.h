#pragma once
// The progress dialog of work that runs on the UI thread itself: the worker reports between its steps, lets
// the windows breathe and asks whether to go on. Modeless, but its parent takes no input while the work runs.

#include "Dialogs/Common/ProcessDialog.h"

#include <memory>

class CForegroundProcessDialog : public CProcessDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CForegroundProcessDialog(const Qel::CUnicodeString& caption, const Qel::CUnicodeString& text, Wex::HWND parent);
  ~CForegroundProcessDialog() override;

  // Handles what is waiting in the queue; false once the user cancelled or the application must end.
  bool ContinueProcessing();
  // Ends the run; stays open for Close while something should be read.
  void Finish(bool allDone);
  bool IsModalActive() const { return m_modalActive; }

  bool WasCancelled() override { return m_cancelled; }
  void OnCancel() override;
  bool OnInitDialog() override;

protected:
  Wex::LRESULT OnClose(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);

private:
  std::unique_ptr<Wex::CModalState> m_modalState;
  bool m_modalActive = false;
  bool m_cancelled = false;
};
