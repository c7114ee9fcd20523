#pragma once
// Which field of the definition goes into which existing column of the web service's library: one row per field,
// the column chosen in a list in the row. Works on a duplicate of the options; GetOptions after OK.

#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "FieldMapper.h"
#include "WexDialog.h"

#include <QSet>
#include <memory>

class QComboBox;
class QTreeWidget;
class QTreeWidgetItem;

// Whether the mapping dialogs show incompatible and used columns too (greyed): for the program's run, not saved.
bool& MappingShowsAllColumns();

class CFieldsMappingDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TREE = 1771, IDC_CAPTION = 2057, IDC_SHOW_ALL = 1824, IDC_UNUSED = 1809 };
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
  // Opens the row's column list in place (a field's row; the definition's row has none); null when not editable.
  QComboBox* BeginEdit(int fieldRow);
  // Ends the edit, taking the chosen column when commit and it can be chosen.
  void EndEdit(bool commit);
  // The row's shown target.
  QString TargetText(int fieldRow) const;

private:
  struct CRow {
    Qel::CPtr<FormsController::IFieldMapping> entry;
    FormsController::ITemplateNode* field = nullptr;
    QString column;  // empty: not exported
  };
  void BuildTargets();
  void ShowRows();
  QString FullName(const QString& column) const { return m_table.name + QLatin1Char('.') + column; }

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
};
