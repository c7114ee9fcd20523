#pragma once
// The password of a protected image file, asked while images are added: the prompt, and the callback an add-images
// run puts in place so that the engine asks through it. The password goes to the engine's reader only.

#include "EngineImageLoading.h"

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QPushButton;

class CImageOpenPasswordDialog : public QDialog {
  Q_OBJECT
public:
  enum : int { IDC_PROMPT = 1973, IDC_PASSWORD = 1899, IDC_SKIP = 1972 };
  // The result of Skip; OK is Accepted, Cancel Rejected.
  static constexpr int SkipResult = IDC_SKIP;

  CImageOpenPasswordDialog(const QString& prompt, const QString& password, QWidget* parent);
  QString GetPassword() const;

  QLabel* Prompt() const { return m_prompt; }
  QLineEdit* PasswordEdit() const { return m_password; }
  QPushButton* OkButton() const { return m_ok; }
  QPushButton* SkipButton() const { return m_skip; }
  QPushButton* CancelButton() const { return m_cancel; }

private:
  QLabel* m_prompt = nullptr;
  QLineEdit* m_password = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_skip = nullptr;
  QPushButton* m_cancel = nullptr;
};

class CImageLoadingCallback : public FormsController::IImageLoadingCallback {
public:
  explicit CImageLoadingCallback(QWidget* parent) : m_parent(parent) {}
  int AskPassword(const QString& path, QString& password) override;

  // The files the user skipped, by name, in the order asked; whether the user cancelled the run.
  const QStringList& SkippedFiles() const { return m_skipped; }
  bool IsCancelled() const { return m_cancelled; }

private:
  QWidget* m_parent;
  QStringList m_skipped;
  bool m_cancelled = false;
};
