#pragma once
// The type of a new rule: the rule types the engine offers for the definition that receives the rule.

#include "EngineDefinitions.h"
#include "EngineRules.h"
#include "WexDialog.h"

class CSelectRuleTypeDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TYPES = 1156 };
  CSelectRuleTypeDialog(Wex::HWND parent, FormsController::IDocumentTemplate* definition);
  ~CSelectRuleTypeDialog() override;

  // Runs over the parent given at construction.
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  // The type picked with OK; null before and after Cancel.
  FormsController::IRuleType* GetChosenType() const { return m_chosen.Get(); }
  // Whether a type with these flags is offered for a definition in Russian or not.
  static bool IsListed(int flags, bool russian);
  // The index picked last in this run of the program (0 at start); the next dialog preselects it.
  static int& LastChosenIndex();

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnOK() override;
  void OnCancel() override;

private:
  void OnDoubleClick();

  Qel::CPtr<FormsController::IRuleType> m_chosen;
  Qel::CPtr<FormsController::IRulesSupport> m_support;
  std::intptr_t m_selected = 0;
  bool m_russian = false;
  Wex::HWND m_parent;
};
