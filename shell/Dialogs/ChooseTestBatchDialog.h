#pragma once
// Chooses one of the project's test batches to try a document definition on. The batch chosen last for a
// definition is offered first the next time (per project and definition, in "Shell\Dialogs\TestBatches").

#include "EngineObjects.h"

#include <QDialog>

class QListWidget;
class QPushButton;

class CChooseTestBatchDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr const char* kSettingsSection = "Shell\\Dialogs\\TestBatches";
  // project: whose test batches are listed (required); valueName: the definition's key.
  CChooseTestBatchDialog(FormsController::IProject* project, const Qel::CUnicodeString& valueName, QWidget* parent);

  QListWidget* GetList() const { return m_list; }
  QPushButton* GetOkButton() const { return m_ok; }
  // After OK: the chosen test batch.
  Qel::CPtr<FormsController::IBatch> GetBatch() const { return m_batch; }
  void accept() override;

  // The settings section and value name the choice is kept under; parts that a key cannot hold are replaced.
  static Qel::CUnicodeString SettingsSection(FormsController::IProject* project);
  static Qel::CUnicodeString SettingsName(const Qel::CUnicodeString& valueName);

private:
  Qel::CPtr<FormsController::IProjectBatches> m_batches;
  Qel::CUnicodeString m_section;
  Qel::CUnicodeString m_name;
  QListWidget* m_list = nullptr;
  QPushButton* m_ok = nullptr;
  Qel::CPtr<FormsController::IBatch> m_batch;
};
