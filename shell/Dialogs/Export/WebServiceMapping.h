#pragma once
// Which field of the definition goes into which existing column of the web service's library. The rows are a tree:
// the definition, its sections, groups and tables (each showing the library's image beside it), and in them the
// fields with the column each goes to, shown with the column's type image. A field's column is chosen in place (F2
// or a click on its column cell) from a list of "not exported" and the library's columns: the arrow keys move to
// the next row that can be chosen, typed letters choose nothing, Enter takes the row, Escape changes nothing.
// Works on a duplicate of the options; GetOptions after OK.

#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "FieldMapper.h"
#include "WexDialog.h"

#include <QSet>
#include <memory>

class QComboBox;
class QEvent;
class QObject;
class QTreeWidget;
class QTreeWidgetItem;

// Whether the mapping dialogs show incompatible and used columns too (greyed): for the program's run, not saved.
bool& MappingShowsAllColumns();

class CFieldsMappingDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TREE = 1771, IDC_CAPTION = 2057, IDC_SHOW_ALL = 1824, IDC_UNUSED = 1809 };
  enum { ColumnField = 0, ColumnTarget = 1 };
  CFieldsMappingDialog(Wex::HWND parent, FormsController::IDocumentTemplate* definition,
                       const Export::CSchemaTable& table, FormsController::IExportOptions* options);
  ~CFieldsMappingDialog() override;
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  void SetCaptionText(const Qel::CUnicodeString& text);
  Qel::CPtr<FormsController::IExportOptions> GetOptions() const { return m_options; }

  bool OnInitDialog() override;
  void OnOK() override;
  void OnShowAll();

  QTreeWidget* Tree() const { return m_tree; }
  // The tree row of a field (its index among the dialog's fields), null when none.
  QTreeWidgetItem* ItemOfRow(int fieldRow) const;
  // Opens the row's column list in place (a field's row; the definition and its groups have none); null when not
  // editable.
  QComboBox* BeginEdit(int fieldRow);
  // Ends the edit, taking the chosen column when commit and it can be chosen.
  void EndEdit(bool commit);
  QComboBox* GetEditor() const { return m_combo; }
  int GetEditRow() const { return m_editRow; }
  // The row's shown target.
  QString TargetText(int fieldRow) const;

  // The type image ("IDB_PM_EXPORT_DATA_TYPES") of a target: a column by its key kind and type, else the table by
  // its kind; no table: the image of "not exported".
  static int TargetImage(const Export::CSchemaTable* table, const Export::CSchemaColumn* column);

private:
  struct CRow {
    Qel::CPtr<FormsController::IFieldMapping> entry;
    FormsController::ITemplateNode* field = nullptr;
    QString column;  // empty: not exported
  };
  void BuildTargets();
  void BuildTree();
  void ShowRows();
  QString FullName(const QString& column) const { return m_table.name + QLatin1Char('.') + column; }
  bool OnTreeEvent(QObject* watched, QEvent* event);
  bool OnEditorEvent(QObject* watched, QEvent* event);
  // The next row of the open list that can be chosen, from `from` in steps of `step`; -1 when none.
  int NextChoosableRow(int from, int step) const;
  friend class CWebMappingEvents;

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Export::CSchemaTable m_table;
  Qel::CPtr<FormsController::IExportOptions> m_options;
  std::unique_ptr<Export::CFieldMapper> m_mapper;
  Qel::CUnicodeString m_caption;
  QTreeWidget* m_tree = nullptr;
  QTreeWidgetItem* m_root = nullptr;
  std::vector<CRow> m_rows;
  QSet<QString> m_used;
  QComboBox* m_combo = nullptr;
  int m_editRow = -1;
  bool m_ending = false;
  std::unique_ptr<QObject> m_events;
};
