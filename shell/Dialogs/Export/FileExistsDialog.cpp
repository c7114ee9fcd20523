/*
 * Asks what to do about an output file that already exists and can keep one answer for the rest of
 * a run. Ask opens the modal dialog with the path in its question; the three answer buttons go
 * through Answer, which stores the number and closes with IDOK. Any other ending marks the run as
 * cancelled.
 */
#include "Dialogs/Export/FileExistsDialog.h"

#include <QApplication>
#include <QLabel>
#include <QStyle>

WEX_MESSAGE_MAP(CFileExistsDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CFileExistsDialog::IDC_ANSWER_0, &CFileExistsDialog::OnAnswer0),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExistsDialog::IDC_ANSWER_1, &CFileExistsDialog::OnAnswer1),
                 Wex::MapControl(Wex::BN_CLICKED, CFileExistsDialog::IDC_ANSWER_2, &CFileExistsDialog::OnAnswer2)})

CFileExistsDialog::CFileExistsDialog(Wex::HWND parent, const Qel::CUnicodeString& path)
    : Wex::CDialog("IDD_SH_EXPORT_FILE_EXISTS"), m_parent(parent), m_path(path) {
  // The desktop's own warning sign, as message boxes show it.
  const int size = QApplication::style()->pixelMetric(QStyle::PM_MessageBoxIconSize);
  m_icon.Attach(Wex::CreateIconFromImage(
      QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(size, size).toImage()));
}

CFileExistsDialog::~CFileExistsDialog() = default;

bool CFileExistsDialog::OnInitDialog() {
  SetDlgItemText(IDC_QUESTION, Qel::CMessage("MSG_SH_EXPORT_FILE_EXISTS", m_path));
  if (auto* icon = qobject_cast<QLabel*>(GetDlgItem(IDC_ICON)); icon && !m_icon.IsNull())
    icon->setPixmap(*m_icon.GetHandle());
  return Wex::CDialog::OnInitDialog();
}

void CFileExistsDialog::DoDataExchange(Wex::CDataExchange& dx) { dx.Check(IDC_APPLY_TO_ALL, m_applyToAll); }

void CFileExistsDialog::Answer(int answer) {
  m_answer = answer;
  // The check box has to be read before the dialog closes, because Ask looks at IsApplyToAll
  // afterwards.
  SaveData();
  CloseDialog(Qel::IDOK);
}

int CFileExistsQuestion::Ask(Wex::HWND parent, const Qel::CUnicodeString& path) {
  // Cancel (3) also stands for nothing remembered, as the answers are 0 to 2. Answer 1 with the
  // box ticked makes later calls return 1 without a dialog.
  if (m_remembered != Cancel) return m_remembered;
  CFileExistsDialog dialog(parent, path);
  if (dialog.DoModal() != Qel::IDOK) {
    m_cancelled = true;
    return Cancel;
  }
  if (dialog.IsApplyToAll()) m_remembered = dialog.GetAnswer();
  return dialog.GetAnswer();
}
