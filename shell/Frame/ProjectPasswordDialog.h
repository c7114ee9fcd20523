#pragma once
// Asks for a project password: the one that protects the project, or a new one.

#include "WexDialog.h"

class CProjectPasswordDialog : public Wex::CDialog {
public:
  static constexpr Wex::UINT IDC_PROMPT = 1897;
  static constexpr Wex::UINT IDC_PASSWORD = 1899;

  // A prompt that is not empty replaces the template's.
  explicit CProjectPasswordDialog(const Qel::CUnicodeString& prompt);
  void SetCaption(const Qel::CUnicodeString& caption) { m_caption = caption; }
  bool OnInitDialog() override;
  void OnOK() override;
  void DoUpdateUI() override;

  // The entered password once the user confirmed it.
  Qel::CUnicodeString m_password;

private:
  Qel::CUnicodeString m_prompt;
  Qel::CUnicodeString m_caption;
};
