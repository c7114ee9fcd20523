#pragma once
// The document definitions of a project as one list an administrator manages: new, import from a definition file,
// copy, open (checking the definition out), publish or discard its changes, delete, rename, reorder, enable and
// disable. The list follows every change of the engine's definitions, whoever
// made it; the commands only call the engine.

#include "EngineDefinitions.h"
#include "Shared/CollectionNotifyImpl.h"

#include <QDialog>
#include <QTreeWidget>
#include <utility>
#include <vector>

class QPushButton;
class QCheckBox;

// One row per definition: Number (its place in the project + 1), Name, Edited, Enabled (a check box).
class CTemplateListCtrl : public QTreeWidget {
  Q_OBJECT
public:
  enum TColumn { COL_NUMBER = 0, COL_NAME = 1, COL_EDITED = 2, COL_ENABLED = 3 };
  // The state of a definition as the commands read it.
  enum TStateFlag { SF_CheckedOut = 1, SF_Editable = 2, SF_Disabled = 4 };

  explicit CTemplateListCtrl(FormsController::IDocumentTemplatesDB* definitions, QWidget* parent = nullptr);
  ~CTemplateListCtrl() override;

  FormsController::IDocumentTemplatesDB* GetDatabase() const { return m_definitions.Get(); }
  // The selected definitions in row order.
  Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>> GetSelectedTemplates() const;
  // Makes the definition's row the only selected and current one; false when it is not listed.
  bool SelectTemplate(FormsController::IDocumentTemplate* definition);
  int GetStateFlags(FormsController::IDocumentTemplate* definition) const;
  // The definition of a row.
  Qel::CPtr<FormsController::IDocumentTemplate> GetTemplate(QTreeWidgetItem* row) const;
  QTreeWidgetItem* FindRow(FormsController::IDocumentTemplate* definition) const;

  // Sorts by the column; the same column again turns the order round. The other columns break ties in the order
  // they were last sorted by.
  void SortByColumn(int column);
  const std::vector<std::pair<int, bool>>& GetSortKeys() const { return m_sortKeys; }

  // Renames under the definition's writer lock. Tabs are taken out and the name trimmed; an empty name is refused
  // with a message (false).
  bool RenameTemplate(FormsController::IDocumentTemplate* definition, const QString& typed);
  // Enables or disables each editable one under its writer lock.
  void SetTemplatesDisabled(const Qel::CArray<Qel::CPtr<FormsController::IDocumentTemplate>>& definitions,
                            bool disabled);
  // Turns each selected editable definition round on its own (a mixed selection stays mixed).
  void ToggleEnabled();
  // Asks, then deletes the selected definitions in one engine call.
  void DeleteSelected();
  // Moving rows changes the definitions' order in the project, so it is only offered while the rows show that
  // order (sorted by Number), something is selected and there is somewhere to go.
  bool CanMoveSelected() const;
  // Moves each selected definition one row up or down; with the first (up) or last (down) row selected nothing
  // moves. The selection stays on the moved definitions.
  void MoveSelected(bool up);
  // Adds a copy of each selected definition under its name and selects the copies.
  void CopySelected();
  // Starts editing the name of the current row (or else the first selected one).
  void EditName();
  bool IsEditingName() const;

signals:
  // The rows were read again from the engine.
  void Refilled();

protected:
  void keyPressEvent(QKeyEvent* event) override;
  // The rows' context menu runs the dialog's commands.
  void contextMenuEvent(QContextMenuEvent* event) override;

private:
  void Fill();
  void UpdateRow(QTreeWidgetItem* row);
  void Resort();
  void OnItemChanged(QTreeWidgetItem* row, int column);

  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::IDocumentTemplate>> m_sink;
  std::vector<std::pair<int, bool>> m_sortKeys{{0, true}, {1, true}, {2, true}, {3, true}};
  bool m_filling = false;
  // Inside the list's own item signal: rows must not go away under it, so a refill waits for the event loop.
  bool m_inItemSignal = false;
  bool m_refillQueued = false;
};

class CTemplateListDlg : public QDialog {
  Q_OBJECT
public:
  // Command ids, as the menus and tool bars name the same commands elsewhere.
  enum : int {
    ID_NEW = 40103,
    ID_IMPORT = 40212,
    ID_COPY = 2058,
    ID_MOVE_UP = 2091,
    ID_MOVE_DOWN = 2092,
    ID_OPEN = 40128,
    ID_PUBLISH = 1873,
    ID_DISCARD = 1872,
    ID_DELETE = 0xE120,
    ID_RENAME = 40503,
    ID_ENABLE = 40849,
    ID_DISABLE = 40858,
    ID_PROPERTIES = 40037,
  };

  // canOpen: the caller opens the definition handed back (an editor is there to open it in).
  CTemplateListDlg(FormsController::IDocumentTemplatesDB* definitions, QWidget* parent, bool canOpen);
  ~CTemplateListDlg() override;

  CTemplateListCtrl* GetList() const { return m_list; }
  // After the dialog closed: the definition the caller is to open, or null.
  Qel::CPtr<FormsController::IDocumentTemplate> GetTemplateToOpen() const { return m_templateToOpen; }
  // Whether a command can run now, as its button shows it.
  bool IsCommandEnabled(int id) const;
  void RunCommand(int id);
  QPushButton* CommandButton(int id) const;
  // Closing asks first while a definition is checked out (unless the user turned that question off).
  bool ConfirmClose();

  void done(int result) override;

protected:
  void keyPressEvent(QKeyEvent* event) override;

private:
  void UpdateButtons();
  void OnNew();
  void OnImport();
  void OnOpen();
  void OnProperties();
  // Publishes or discards the changes of the selected checked-out definitions, after asking.
  void OnCheckIn(bool publish);

  Qel::CPtr<FormsController::IDocumentTemplatesDB> m_definitions;
  CTemplateListCtrl* m_list = nullptr;
  std::vector<std::pair<int, QPushButton*>> m_buttons;
  Qel::CPtr<FormsController::IDocumentTemplate> m_templateToOpen;
  bool m_canOpen;
  bool m_closeChecked = false;
};

// Open in the list checks a definition out for the editing that follows. The editor asks, once, whether this opening
// did (rather than an earlier one whose changes wait to be published), so that an editing that saved nothing ends
// the check-out again instead of leaving the definition marked as changed.
bool TakeCheckOutMadeForOpening(FormsController::IDocumentTemplatesDB* definitions, int64_t definition);

// Runs the list over the project's definitions with one selected (may be null); answers the definition to open.
Qel::CPtr<FormsController::IDocumentTemplate> RunTemplateListDialog(QWidget* parent,
                                                                    FormsController::IDocumentTemplatesDB* definitions,
                                                                    FormsController::IDocumentTemplate* selected,
                                                                    bool canOpen);
