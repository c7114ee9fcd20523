#pragma once
// How a hot folder gathers its files into batches: the images-per-batch range, description files of a format,
// batches from subfolders; and the user name and password of a watched FTP folder. The batch-creation dialogs
// write into the profile they are given (the sheet's copy) on OK only.

#include "EngineObjects.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace ImportProfiles {

// The range as the dialog shows it: "" (no bounds), "-7", "3-", "5" (one number), "2-5".
QString FormatImagesPerBatchRange(int lower, int upper);
// The text as a range; false when a bound is no whole number. Missing bounds are 0 and 2147483647.
bool ParseImagesPerBatchRange(const QString& text, int& lower, int& upper);
// The default extension of a description format 0..3; another format is an internal error.
QString GetDescriptionFormatDefaultExtension(int format);

class CBatchCreationSettingsSeveralFilesDialog : public QDialog {
  Q_OBJECT
public:
  CBatchCreationSettingsSeveralFilesDialog(QWidget* parent, FormsController::IHotFolderProfile* profile);
  // Refuses a text that is no range, a lower bound above the upper one and an upper bound of 0 with their
  // messages (the dialog stays open); stores the bounds otherwise.
  void accept() override;
  QLineEdit* RangeEdit() const { return m_range; }

private:
  FormsController::IHotFolderProfile* m_profile;
  QLineEdit* m_range = nullptr;
};

// Description files (formats 0..3) or subfolders (format 4, a mask): one dialog class, two modes.
class CBatchCreationByDescriptionDialog : public QDialog {
  Q_OBJECT
public:
  CBatchCreationByDescriptionDialog(QWidget* parent, FormsController::IHotFolderProfile* profile, bool subfolders);
  void accept() override;
  QComboBox* FormatCombo() const { return m_format; }
  QLineEdit* ExtensionEdit() const { return m_extension; }

private:
  FormsController::IHotFolderProfile* m_profile;
  bool m_subfolders;
  QComboBox* m_format = nullptr;
  QLineEdit* m_extension = nullptr;
  QPushButton* m_ok = nullptr;
};

// The login of a watched FTP folder; OK writes the two strings (both empty when anonymous is ticked) and, when
// given, whether the folder is read as plain FTP without TLS (a warning under the box says what that exposes).
class CFtpSettingDialog : public QDialog {
  Q_OBJECT
public:
  CFtpSettingDialog(QWidget* parent, QString* user, QString* password, bool* plain = nullptr);
  void accept() override;
  QCheckBox* AnonymousCheck() const { return m_anonymous; }
  QLineEdit* UserEdit() const { return m_userEdit; }
  QLineEdit* PasswordEdit() const { return m_passwordEdit; }
  QCheckBox* PlainCheck() const { return m_plainCheck; }

private:
  QString* m_user;
  QString* m_password;
  bool* m_plain;
  QCheckBox* m_anonymous = nullptr;
  QCheckBox* m_plainCheck = nullptr;
  QLineEdit* m_userEdit = nullptr;
  QLineEdit* m_passwordEdit = nullptr;
  QPushButton* m_ok = nullptr;
};

}  // namespace ImportProfiles
