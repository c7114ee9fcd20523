/*
 * Puts the stored prompt and caption into the dialog as it opens, enables OK only while the
 * password field holds text, and copies the password out on confirmation.
 */
#include "Frame/ProjectPasswordDialog.h"

#include <QLineEdit>
#include <QWidget>

CProjectPasswordDialog::CProjectPasswordDialog(const Qel::CUnicodeString& prompt)
    : Wex::CDialog("IDD_SH_PASSWORD"), m_prompt(prompt) {}

bool CProjectPasswordDialog::OnInitDialog() {
  if (!m_prompt.IsEmpty()) SetDlgItemText(IDC_PROMPT, m_prompt);
  if (!m_caption.IsEmpty()) SetWindowText(m_caption);
  // What is typed is never shown.
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PASSWORD))) edit->setEchoMode(QLineEdit::Password);
  const bool result = Wex::CDialog::OnInitDialog();
  DoUpdateUI();
  return result;
}

void CProjectPasswordDialog::DoUpdateUI() {
  if (Wex::HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(!GetDlgItemText(IDC_PASSWORD).IsEmpty());
}

void CProjectPasswordDialog::OnOK() {
  // Taken before the base call ends the dialog; a cancelled dialog leaves m_password unchanged.
  m_password = GetDlgItemText(IDC_PASSWORD);
  Wex::CDialog::OnOK();
}
