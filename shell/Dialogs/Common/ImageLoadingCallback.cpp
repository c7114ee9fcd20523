/*
 * Asks for the password of a protected image and turns the answer into a code for the engine.
 * AskPassword runs the dialog modally over the parent window: OK hands back the typed password
 * with a retry, Skip records the file name, and Cancel marks the whole run as cancelled. The
 * callback object gathers these results over the run.
 */
#include "Dialogs/Common/ImageLoadingCallback.h"

#include "QelMessage.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CImageOpenPasswordDialog::CImageOpenPasswordDialog(const QString& prompt, const QString& password, QWidget* parent)
    : QDialog(parent) {
  setObjectName(QStringLiteral("DocumentPasswordDialog"));
  setWindowTitle(Qel::GetMessageText("MSG_SH_DOCUMENT_PASSWORD_CAPTION").Q());
  auto* layout = new QVBoxLayout(this);
  m_prompt = new QLabel(prompt, this);
  m_prompt->setObjectName(QString::number(IDC_PROMPT));
  m_prompt->setWordWrap(true);
  // A file name is shown as it is, never as markup.
  m_prompt->setTextFormat(Qt::PlainText);
  layout->addWidget(m_prompt);
  m_password = new QLineEdit(password, this);
  m_password->setObjectName(QString::number(IDC_PASSWORD));
  m_password->setEchoMode(QLineEdit::Password);
  // The password tried before is selected, so typing replaces it.
  m_password->selectAll();
  layout->addWidget(m_password);
  auto* buttons = new QDialogButtonBox(this);
  m_ok = buttons->addButton(QDialogButtonBox::Ok);
  m_skip = buttons->addButton(Qel::GetMessageText("MSG_SH_DOCUMENT_PASSWORD_SKIP").Q(), QDialogButtonBox::ActionRole);
  m_skip->setObjectName(QString::number(IDC_SKIP));
  m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
  for (QAbstractButton* button : buttons->buttons()) button->setIcon(QIcon());
  layout->addWidget(buttons);
  connect(m_ok, &QPushButton::clicked, this, [this] {
    if (!m_password->text().isEmpty()) accept();
  });
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(m_skip, &QPushButton::clicked, this, [this] { done(SkipResult); });
  // OK needs some text; the click handler above checks the same condition again.
  const auto update = [this] { m_ok->setEnabled(!m_password->text().isEmpty()); };
  connect(m_password, &QLineEdit::textChanged, this, update);
  update();
  m_ok->setDefault(true);
}

QString CImageOpenPasswordDialog::GetPassword() const { return m_password->text(); }

// The password goes both ways: it enters as the last one tried, empty on the first ask, and leaves
// as the one to try next.
int CImageLoadingCallback::AskPassword(const QString& path, QString& password) {
  const QString name = QFileInfo(path).fileName();
  // After a password that did not open the file, the prompt says so.
  const char* key = password.isEmpty() ? "MSG_SH_PROHIBITION_ON_COPYING" : "MSG_SH_DOCUMENT_PASSWORD_WRONG";
  CImageOpenPasswordDialog dialog(Qel::CMessage(key, name).Q(), password, m_parent);
  Wex::CModalState modal(&dialog, m_parent);
  dialog.raise();
  dialog.activateWindow();
  const int result = dialog.exec();
  if (result == QDialog::Accepted) {
    password = dialog.GetPassword();
    return IL_Retry;
  }
  // Escape and the close box also end in Rejected, so they cancel the run as the button does.
  if (result == QDialog::Rejected) {
    m_cancelled = true;
    return IL_Cancel;
  }
  // What remains is SkipResult, whose 1972 cannot clash with Accepted (1) or Rejected (0).
  m_skipped << name;
  return IL_Skip;
}
