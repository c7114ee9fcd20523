#pragma once
// The parameters of finding a checkmark group on a page template: the group's name, and whether its check boxes
// are named after the captions printed beside them.

#include "WexDialog.h"

class CCheckmarkGroupDetectParamsDlg : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_NAME_CAPTIONS = 1401, IDC_NAME_DEFAULT = 1402, IDC_GROUP_NAME = 1403 };

  CCheckmarkGroupDetectParamsDlg();
  ~CCheckmarkGroupDetectParamsDlg() override;

  // Prepares the dialog for its owner; DoModal runs it.
  void Create(Wex::HWND owner) { m_owner = owner; }
  int DoModal() { return CDialog::DoModal(m_owner); }
  Qel::CUnicodeString GetText() const { return m_text; }
  // True for the first button of the pair.
  bool GetRadioChoice() const { return m_choice; }

  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  Wex::HWND m_owner = nullptr;
  Qel::CUnicodeString m_text;
  bool m_choice = true;
};
