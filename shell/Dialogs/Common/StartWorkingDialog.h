#pragma once
// The dialog the program shows at start when no project was named: the recent projects this station can open,
// the other ways to start (a project file, a server project, a new project), and whether to ask again.

#include "WexDialog.h"

#include <QStringList>

#include <functional>

// What the dialog shows of the running program, asked each time it is shown: the recent projects and the
// station's type.
struct CStartWorkingSource {
  std::function<QStringList()> recentProjects;
  std::function<int()> stationType;
};

// Makes the dialog the main frame's start dialog (unless another was put in place first).
void InstallStartWorkingDialog(CStartWorkingSource source);

class CStartWorkingDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_PROJECTS = 1430,
    IDC_SHOW_AGAIN = 1417,
    IDC_NEW_PROJECT = 1447,
    IDC_OPEN_PROJECT_FILE = 40016,
    IDC_OPEN_SERVER_PROJECT = 40943,
  };
  // The same numbers as CStartWorkingChoice::TChoice.
  enum TStartChoice : int { SC_None = 0, SC_Recent = 1, SC_ProjectFile = 2, SC_ServerProject = 3, SC_NewProject = 4 };
  // The most projects listed.
  static constexpr int MaxListedProjects = 6;

  // stationType: TStationType. recentPaths: the application's recent projects, in their order.
  CStartWorkingDlg(int stationType, const QStringList& recentPaths);

  int GetChoice() const { return m_choice; }
  Qel::CUnicodeString GetPath() const { return m_path; }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnOK() override;
  void OnChoice(Wex::UINT id);

private:
  void FillProjectList();
  void OnShowAgainClicked();

  int m_stationType;
  QStringList m_recentPaths;
  int m_choice = SC_None;
  Qel::CUnicodeString m_path;
};
