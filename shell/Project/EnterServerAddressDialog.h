#pragma once
// The address of a processing server: typed or taken from the addresses used before (most recent first), tried
// with the test button, and on the verifier station with the login to keep for the server. The history keeps
// addresses only; logins stay in the keyring.

#include "EngineServer.h"
#include "QelString.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The addresses used before, most recent first: at most this many, none empty, no two equal (case counts).
constexpr int kServerAddressHistorySize = 16;
QStringList LoadServerAddressHistory();
void SaveServerAddressHistory(const QStringList& history);
// The history with the address put first: an equal entry moves, the oldest beyond the limit drops.
QStringList AddToServerAddressHistory(QStringList history, const QString& address);

// Logins and passwords longer than this are refused (the dialogs say so, naming the field, never its content).
constexpr int kServerLoginMaxLength = 200;

class CEnterServerAddressDialog : public QDialog {
  Q_OBJECT
public:
  enum : int {
    IDC_ADDRESS = 2094,
    IDC_TEST = 1681,
    IDC_NO_LOGIN = 2307,
    IDC_WITH_LOGIN = 2309,
    IDC_USER = 2312,
    IDC_PASSWORD = 2313
  };

  // withLogin: the verifier station's form, with the login kept for the server.
  CEnterServerAddressDialog(QWidget* parent, const Qel::CUnicodeString& caption, bool withLogin);

  // The accepted address (as typed, trimmed); empty before OK.
  const QString& GetAddress() const { return m_address; }

  QComboBox* AddressBox() const { return m_addressBox; }
  QPushButton* TestButton() const { return m_test; }
  QPushButton* OkButton() const { return m_ok; }
  QRadioButton* NoLoginButton() const { return m_noLogin; }
  QRadioButton* WithLoginButton() const { return m_withLogin; }
  QLineEdit* UserEdit() const { return m_user; }
  QLineEdit* PasswordEdit() const { return m_password; }

  // Tries the address (and the login shown) once; the answer in a message box. True when the server let it in.
  bool TestConnection();
  void accept() override;

private:
  void ShowStoredLogin();
  void UpdateControls();
  bool IsLoginComplete() const;
  // The server the box's text names, or empty when it names none.
  Qel::CUnicodeString ServerNameOfText() const;

  bool m_loginControls;
  QStringList m_history;
  QString m_address;
  QComboBox* m_addressBox = nullptr;
  QPushButton* m_test = nullptr;
  QPushButton* m_ok = nullptr;
  QRadioButton* m_noLogin = nullptr;
  QRadioButton* m_withLogin = nullptr;
  QLineEdit* m_user = nullptr;
  QLineEdit* m_password = nullptr;
};
