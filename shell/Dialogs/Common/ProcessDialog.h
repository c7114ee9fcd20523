#pragma once
// The progress dialog of long operations: the current operation, a bar, an error counter, and a details pane
// with the log of messages. It counts every message it is given and lists those of the severities the user
// chose to log; at the end it closes, or shows its finished state when something should be read.

#include "Dialogs/Common/LogDialog.h"

#include "WexApp.h"

#include <optional>

// Severities of progress messages.
// PMS_Report: a line the user's own setup asked to be shown (an export script's report): always listed, and the
// window stays open at the end for it to be read.
enum TProcessMessageSeverity { PMS_Error = 0, PMS_Warning = 1, PMS_Information = 2, PMS_Report = 3 };

class CProcessDialog : public CLogDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_PROCESS_TEXT = 1032,
    IDC_PROCESS_PROGRESS = 1035,
    IDC_PROCESS_DETAILS = 1833,
    IDC_PROCESS_ERRORS = 1834,
  };

  CProcessDialog(const Qel::CUnicodeString& caption, const Qel::CUnicodeString& text, Wex::HWND parent);
  ~CProcessDialog() override;

  // Creates the modeless dialog under the owner window.
  void Create();
  void SetProgress(int percent);
  int GetProgress() const { return m_progress; }
  void SetText(const Qel::CUnicodeString& text);
  const Qel::CUnicodeString& GetText() const { return m_text; }
  void AddMessage(const Qel::CUnicodeString& text, int severity);
  void ShowFinished();
  bool ShouldStayOpen();
  void ExpandDetails();
  void CollapseDetails();
  void ToggleDetails();
  bool AreDetailsCollapsed() const { return m_detailsCollapsed; }
  virtual bool WasCancelled() { return false; }

  int GetErrorCount() const { return m_errors; }
  int GetWarningCount() const { return m_warnings; }
  int GetInfoCount() const { return m_infos; }
  Wex::HWND GetOwnerWindow() const { return m_owner; }

  // Runs the dialog that exists already in a modal loop with its owner disabled, until it closes; answers
  // the id it was closed with. The owner is the person's again as soon as the dialog closes, also while a turn of
  // the work that runs under the loop still goes on (a task let run on that waits there).
  int RunModal();
  // Closes the dialog with a result; ends a modal run.
  void EndDialog(int result);

  bool OnInitDialog() override;

protected:
  bool IsListShown() const override { return !m_detailsCollapsed; }
  void RefreshErrorCount();
  // Makes the dialog wide enough for a list column of that width, within the screen.
  void WidenFor(int columnWidth);
  Wex::LRESULT OnDestroyProcess(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  Qel::CUnicodeString m_caption;
  Qel::CUnicodeString m_text;
  Wex::HWND m_owner;
  int m_progress = 0;
  Qel::CSize m_fullSize;
  Qel::CSize m_collapsedSize;
  bool m_detailsCollapsed = false;
  int m_errors = 0;
  int m_warnings = 0;
  int m_infos = 0;
  int m_reports = 0;
  bool m_logErrors;
  bool m_logWarnings;
  bool m_logInfo;
  Wex::CMessageLoop m_modalLoop;
  std::optional<Wex::CModalState> m_modalState;
  bool m_closed = false;
};
