#pragma once
// The editor's modeless find and replace dialog and its go-to-line dialog.

#include "WexDialog.h"

#include <QPoint>

class CSourceEditor;

class CSourceEditorFindDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FIND_WHAT = 1383,
    IDC_REPLACE_WITH = 1384,
    IDC_MATCH_CASE = 1382,
    IDC_SEARCH_DOWN = 1381,
    IDC_WHOLE_WORD = 1380,
    IDC_FIND_NEXT = 40053,
    IDC_REPLACE = 40054,
    IDC_REPLACE_ALL = 1379,
  };
  explicit CSourceEditorFindDialog(CSourceEditor* owner);
  ~CSourceEditorFindDialog() override;

  // Shows the dialog (made on first use) with the proposed text selected in the find-what edit.
  void Open(const QString& proposed);
  void OnFindNext();
  void OnReplace();
  void OnReplaceAll();
  bool IsShown() const;

  // Find Next, Replace and Replace All only with a text to find.
  void DoUpdateUI() override;

protected:
  bool OnInitDialog() override;
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  QString FindWhat() const;
  QString ReplaceWith() const;
  bool MatchCase() const;
  bool SearchDown() const;
  bool WholeWord() const;
  // Runs one search from the caret, and when it fails asks whether to go on from the other end.
  template <class F>
  void SearchWithWrap(F search);

  CSourceEditor* m_owner;
  QPoint m_lastPosition{-2147483647 - 1, -2147483647 - 1};
};

class CScriptEditorGoToLineDlg : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_LINE_NUMBER = 1161 };
  explicit CScriptEditorGoToLineDlg(int line) : CDialog("IDD_RUL_SCRIPT_GOTOLINE"), m_line(line) {}
  void DoDataExchange(Wex::CDataExchange& dx) override;
  int GetLine() const { return m_line; }

private:
  int m_line;
};
