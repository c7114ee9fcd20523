#pragma once
// The project's batch types in a list (Tools > Batch Types): New and Properties run the batch-type wizard, Copy makes
// copies under names of their own, Delete asks first; F2 renames in place, Delete and Ctrl+A act on the list. The
// rows follow the collection's reports. And the chooser with which the explorers give batches a batch type: the
// project's own type first, then every type of the project; the last choice is remembered per project.

#include "EngineObjects.h"

#include <QDialog>
#include <functional>

class QComboBox;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace BatchTypes {

class CBatchTypesListDlg : public QDialog {
  Q_OBJECT
public:
  // stationType: of the running station (chooses the wizard's workflow page).
  CBatchTypesListDlg(FormsController::IBatchTypes* types, int stationType, QWidget* parent = nullptr);
  ~CBatchTypesListDlg() override;

  QTreeWidget* List() const { return m_list; }
  // The commands, as the buttons run them.
  void OnNew();
  void OnCopy();
  void OnProperties();
  void DeleteSelected();
  // The in-place rename's end: the typed text is taken when the list's rules allow it, else the old name stays.
  void RenameRow(int row, const QString& typed);
  std::vector<Qel::CPtr<FormsController::IBatchType>> SelectedTypes() const;
  // Sort column 0 name, 1 description; a second click on the same header turns the order round.
  void SortBy(int column);
  // Runs the wizard (the list's New and Properties); replaced by tests that drive the wizard themselves.
  std::function<int(class CBatchTypeWizard&)> runWizard;

  bool eventFilter(QObject* watched, QEvent* event) override;
  // Keeps the window's place for the next time.
  void done(int result) override;
  // Whether the list shows the row's name cut (then the tip shows it whole).
  bool IsNameCut(QTreeWidgetItem* item) const;

private:
  void Fill();
  void SetRow(QTreeWidgetItem* item, FormsController::IBatchType* type);
  QTreeWidgetItem* FindRow(FormsController::IBatchType* type) const;
  void Sort();
  void UpdateButtons();

  Qel::CPtr<FormsController::IBatchTypes> m_types;
  int m_stationType;
  QTreeWidget* m_list = nullptr;
  QPushButton* m_new = nullptr;
  QPushButton* m_copy = nullptr;
  QPushButton* m_properties = nullptr;
  QPushButton* m_delete = nullptr;
  int m_sortColumn = 0;
  int m_directions[2] = {1, 1};
  bool m_renaming = false;
  Qel::CPtr<Qel::IObject> m_sink;
};

class CSelectBatchTypeDlg : public QDialog {
  Q_OBJECT
public:
  // initial: the batch's type (0: the project's own); negative takes the one chosen last in this project.
  CSelectBatchTypeDlg(FormsController::IBatchTypes* types, int64_t initial, QWidget* parent = nullptr);
  ~CSelectBatchTypeDlg() override;
  QComboBox* Combo() const { return m_combo; }
  // After OK: the id chosen (0: the project's own type).
  int64_t GetChosenId() const { return m_chosen; }
  void accept() override;
  // Where the last choice is kept: "Shell\Dialogs\BatchTypes\<project>", "LastSelectedBatchTypeId".
  static QString SettingsSection(FormsController::IProject* project);

private:
  void Fill();
  Qel::CPtr<FormsController::IBatchTypes> m_types;
  QComboBox* m_combo = nullptr;
  int64_t m_chosen = 0;
  QString m_section;
  Qel::CPtr<Qel::IObject> m_sink;
};

// Installs the list dialog as the main frame's Tools > Batch Types and the chooser as the explorers' batch-type
// question.
void InstallBatchTypeDialogs();

}  // namespace BatchTypes
