#pragma once
// Chooses one of the project's test batches to try a document definition on. The batch chosen last for a
// definition is offered first the next time (per project and definition, in "Shell\Dialogs\TestBatches").

#include "EngineObjects.h"

#include <QDialog>
#include <QStringList>
#include <functional>

class QComboBox;
class QLineEdit;

class QTreeWidget;
class QPushButton;

// A document of the definition to try its rules on: from the project's test batches, the batch last chosen for
// testing the definition first; none when no test batch holds a document of it.
Qel::CPtr<FormsController::IDocument> FindDefinitionTestDocument(FormsController::IDocumentTemplate* definition);

class CChooseTestBatchDialog : public QDialog {
  Q_OBJECT
public:
  static constexpr const char* kSettingsSection = "Shell\\Dialogs\\TestBatches";
  // project: whose test batches are listed (required); valueName: the definition's key.
  CChooseTestBatchDialog(FormsController::IProject* project, const Qel::CUnicodeString& valueName, QWidget* parent);

  // One row per test batch: its name, description and batch type.
  QTreeWidget* GetList() const { return m_list; }
  enum { NameColumn, DescriptionColumn, TypeColumn };
  // Selects the row alone and makes it current, as a click does.
  void SetCurrentRow(int row);
  QPushButton* GetOkButton() const { return m_ok; }
  QPushButton* GetNewButton() const { return m_new; }
  QPushButton* GetDeleteButton() const { return m_delete; }
  // A new test batch of the project, named and typed as the new-batch dialog asks (runNewBatchDialog answers it;
  // by default the dialog itself); it stays in the project whatever the chooser ends with.
  void OnNewBatch();
  // Asks, then deletes the selected test batches; one opened or held elsewhere keeps them all.
  void DeleteSelected();
  // Runs the new-batch dialog; tests drive it themselves.
  std::function<int(class CNewTestBatchDialog&)> runNewBatchDialog;
  // After OK: the chosen test batch.
  Qel::CPtr<FormsController::IBatch> GetBatch() const { return m_batch; }
  void accept() override;
  void done(int result) override;

  // The settings section and value name the choice is kept under; parts that a key cannot hold are replaced.
  static Qel::CUnicodeString SettingsSection(FormsController::IProject* project);
  static Qel::CUnicodeString SettingsName(const Qel::CUnicodeString& valueName);

private:
  void Fill(int64_t selectId);
  Qel::CPtr<FormsController::IProject> m_project;
  QPushButton* m_new = nullptr;
  QPushButton* m_delete = nullptr;
  Qel::CPtr<FormsController::IProjectBatches> m_batches;
  Qel::CUnicodeString m_section;
  Qel::CUnicodeString m_name;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool m_columnsSized = false;
  QString BatchTypeName(FormsController::IBatch& batch) const;
  QTreeWidget* m_list = nullptr;
  QPushButton* m_ok = nullptr;
  Qel::CPtr<FormsController::IBatch> m_batch;
};

// The name prefix itself when no test batch has it, else the prefix with the lowest number from 1 that none has.
QString MakeDefaultTestBatchName(const QString& prefix, const QStringList& existing);

// A new test batch: its name (a default one proposed; cleared, a fresh default is taken), description and batch
// type (the project's own first, the one chosen last in this project proposed).
class CNewTestBatchDialog : public QDialog {
  Q_OBJECT
public:
  CNewTestBatchDialog(FormsController::IProject* project, const QStringList& existingNames, QWidget* parent);
  ~CNewTestBatchDialog() override;
  QLineEdit* NameEdit() const { return m_name; }
  QLineEdit* DescriptionEdit() const { return m_description; }
  QComboBox* TypeCombo() const { return m_type; }
  void accept() override;
  QString GetName() const { return m_chosenName; }
  QString GetDescription() const { return m_chosenDescription; }
  int64_t GetBatchTypeId() const { return m_chosenType; }

private:
  void FillTypes();
  Qel::CPtr<FormsController::IBatchTypes> m_types;
  QStringList m_existing;
  QString m_section;
  QLineEdit* m_name = nullptr;
  QLineEdit* m_description = nullptr;
  QComboBox* m_type = nullptr;
  QString m_chosenName;
  QString m_chosenDescription;
  int64_t m_chosenType = 0;
  Qel::CPtr<Qel::IObject> m_sink;
};
