#pragma once
// The Custom Action page of a recognised text field: whether the field has a custom action, the fields its script
// uses (each under an alias, read-only or writable) and the script itself, edited in the script editor. Fields are
// added with the field picker, which shows the definition's fields as a tree and hands each chosen one to the page.
// The page reads the field once when it comes up and writes a new action at Apply.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"
#include "EngineRules.h"
#include "EngineScripts.h"
#include "WexDialog.h"

#include <QTableWidget>
#include <functional>
#include <set>
#include <vector>

class QLineEdit;
class QTreeWidgetItem;

void RegisterCustomActionPage();

// The alias made from a field's name for a list that already has these aliases: the name itself as far as a script
// can name it (other characters become "_", a leading digit gets "_" before it), or that followed by "_1", "_2" ...
QString MakeCustomActionAlias(const QString& fieldName, const QStringList& taken);

// The fields of a custom action: name, read-only check, alias (edited in place).
class CScriptFieldListControl : public QTableWidget {
public:
  enum : int { COL_NAME = 0, COL_READ_ONLY = 1, COL_ALIAS = 2 };
  explicit CScriptFieldListControl(QWidget* parent);
  ~CScriptFieldListControl() override;

  // field null: an entry whose field is gone, shown by its stored name.
  void AddEntry(FormsController::ITemplateNode* field, const QString& name, const QString& alias, bool readOnly);
  // The picker's hand-over: 1 when the field is listed already (nothing changes), else 0 and the new row selected.
  int AddField(FormsController::ITemplateNode* field);
  int FindField(FormsController::ITemplateNode* field) const;
  // The field of a row; null when it is gone from the definition (also when deleted since the page came up).
  Qel::CPtr<FormsController::ITemplateNode> FieldOf(int row) const;
  QString AliasOf(int row) const;
  bool IsReadOnlyRow(int row) const;
  QStringList Aliases() const;
  std::vector<int> SelectedRows() const;
  // Not empty, a name a script can use, and no row's alias (its own row included).
  bool IsAliasAccepted(const QString& alias) const;

  // ---- in-place editing of an alias
  void BeginEdit(int row);
  // Ends the edit; false when the typed alias was refused (reported, the old one stays).
  bool EndEdit(bool cancel);
  int GetEditRow() const { return m_editRow; }
  QLineEdit* GetEditor() const { return m_edit; }
  void ToggleReadOnly(int row);
  // Asks once, then removes the selected rows; false when nothing was removed.
  bool DeleteSelected();

  std::function<void()> onModified;
  std::function<void(const Qel::CUnicodeString&)> onMessage;
  std::function<bool(const Qel::CUnicodeString&)> onQuestion;

protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void Modified();
  void MoveEdit(bool forward);
  void CloseEditor();

  std::vector<Qel::CPtr<FormsController::ITemplateNode>> m_fields;  // one per row, null for a gone field
  QLineEdit* m_edit = nullptr;
  int m_editRow = -1;
  bool m_ending = false;
};

// The picker: the definition's sections with their fields below; each chosen field goes to the owner's callback.
class CSelectCustomActionFieldDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TREE = 2028 };
  // take: 0 when the owner took the field. excluded: fields already chosen by the owner. Without noScopeRestriction
  // only fields outside tables, or in the current field's table, are offered. excludeFlagged: fields and sections
  // the definition marks as excluded (IsTemplateNodeExcluded) are not offered.
  CSelectCustomActionFieldDialog(FormsController::IDocumentTemplate* definition,
                                 FormsController::ITemplateNode* current,
                                 std::set<const FormsController::ITemplateNode*> excluded, std::set<int> excludedTypes,
                                 bool noScopeRestriction, bool stayOpen,
                                 std::function<int(FormsController::ITemplateNode*)> take, bool excludeFlagged = false);
  // The picture of a node in the tree: its index in the strip of definition nodes.
  static int NodeImage(FormsController::ITemplateNode* node);
  ~CSelectCustomActionFieldDialog() override;

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void OnOK() override;

  // Whether a node may be chosen (the filters; not whether it was chosen already).
  bool Qualifies(FormsController::ITemplateNode* node) const;
  // Whether OK takes the selected item.
  bool CanTake() const;
  // The tree's nodes, in the order they were put in.
  const std::vector<Qel::CPtr<FormsController::ITemplateNode>>& GetShownNodes() const { return m_nodes; }
  bool SelectNode(FormsController::ITemplateNode* node);
  Qel::CPtr<FormsController::ITemplateNode> GetLastChosen() const { return m_lastChosen; }

private:
  bool Fill(FormsController::ITemplateNodes* nodes, QTreeWidgetItem* parent);
  int SelectedIndex() const;

  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::ITemplateNode> m_current;
  std::set<const FormsController::ITemplateNode*> m_excluded;
  std::set<int> m_excludedTypes;
  bool m_noScopeRestriction;
  bool m_stayOpen;
  std::function<int(FormsController::ITemplateNode*)> m_take;
  bool m_excludeFlagged;
  std::vector<Qel::CPtr<FormsController::ITemplateNode>> m_nodes;
  std::vector<char> m_chosen;
  Qel::CPtr<FormsController::ITemplateNode> m_lastChosen;
};

class CTemplateNodeCustomActionPage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_HAS_ACTION = 2270,
    IDC_FIELDS = 2028,
    IDC_ADD = 2268,
    IDC_DELETE = 2269,
    IDC_EDIT_SCRIPT = 1629
  };
  CTemplateNodeCustomActionPage();
  ~CTemplateNodeCustomActionPage() override;

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  bool AcceptsSelection(const CSettingsObjects& objects) override;
  bool OnInitDialog() override;
  bool OnSetActive() override;
  void DoUpdateUI() override;
  bool Apply() override;

  void OnHasAction();
  void OnAdd();
  void OnDelete();
  void OnEditScript();
  // The picker as the Add button opens it (not run); the page's list takes what it hands over.
  std::unique_ptr<CSelectCustomActionFieldDialog> MakePicker();

  CScriptFieldListControl* GetList() const { return m_list; }
  FormsController::IScript* GetScript() const { return m_script.Get(); }

private:
  FormsController::ITemplateNode* Field() const;

  CScriptFieldListControl* m_list = nullptr;
  Qel::CPtr<FormsController::IScript> m_script;
};
