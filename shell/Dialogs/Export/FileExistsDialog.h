#pragma once
// The question of an export run about an output file that exists already: three answers, and a check box that
// makes the answer hold for the rest of the run.

#include "WexDialog.h"
#include "WexGdi.h"

class CFileExistsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_APPLY_TO_ALL = 1699,
    IDC_QUESTION = 1700,
    IDC_ICON = 1701,
    IDC_ANSWER_0 = 1697,
    IDC_ANSWER_1 = 1457,
    IDC_ANSWER_2 = 1698,
  };

  CFileExistsDialog(Wex::HWND parent, const Qel::CUnicodeString& path);
  ~CFileExistsDialog() override;

  // 1 when one of the three answers ended it.
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  int GetAnswer() const { return m_answer; }
  bool IsApplyToAll() const { return m_applyToAll; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  // Only the three answers end the dialog with 1; Enter has nothing to confirm.
  void OnOK() override {}

private:
  void Answer(int answer);
  void OnAnswer0() { Answer(0); }
  void OnAnswer1() { Answer(1); }
  void OnAnswer2() { Answer(2); }

  Wex::HWND m_parent;
  Qel::CUnicodeString m_path;
  bool m_applyToAll = false;
  int m_answer = 0;
  Wex::CIcon m_icon;
};

// The question as one run asks it: once a file, until an answer was made to hold for the rest of the run; closing
// the question without an answer cancels the run.
class CFileExistsQuestion {
public:
  enum : int { Cancel = 3 };
  // The answer (0, 1 or 2), or Cancel.
  int Ask(Wex::HWND parent, const Qel::CUnicodeString& path);
  bool IsCancelled() const { return m_cancelled; }

private:
  int m_remembered = Cancel;
  bool m_cancelled = false;
};
