#pragma once
// What is particular to a data file's format: the format itself, its text encoding and code page, the cell
// separator of text files, the content flags of XML files and the Excel file format; and, from here, the mapping of
// the definition's fields to the file's columns with the export formats of dates and numbers.

#include "EngineDefinitions.h"
#include "ExportFormats.h"
#include "ExportOptions.h"
#include "FieldMapper.h"
#include "WexDialog.h"

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QPixmap;
class QEvent;
class QObject;
class QTreeWidgetItem;

namespace ExportSettings {

// Image `index` (16 pixels wide) of a strip bitmap of the resources, as the mapping trees show their rows and
// targets ("IDB_PM_TEMPLATE_NODES_TREE_32", "IDB_PM_EXPORT_DATA_TYPES", "IDB_PM_EXPORT_SERVICE_FIELDS"); empty when
// the bitmap or the image is missing.
QPixmap MappingStripImage(const char* key, int index);

// The rows of a mapping tree that stand for the groups of its fields (sections, groups, tables) as levels over the
// flat list of fields: a run of fields of one group shares its row. The fields are taken in their list's order.
class CMappingGroupRows {
public:
  // New group rows show the group's name and image in `column` and -1 under `role`, the group's id under
  // GroupIdRole.
  CMappingGroupRows(QTreeWidgetItem* root, int column, int role) : m_root(root), m_column(column), m_role(role) {}
  static constexpr int GroupIdRole = 0x0100 + 40;  // Qt::UserRole + 40
  // The row the next field's item goes under, adding the rows of its groups the field before did not share; each
  // new row is given to `added` as well. A field of none (null) goes under the root.
  QTreeWidgetItem* ParentOf(FormsController::ITemplateNode* field,
                            const std::function<void(QTreeWidgetItem*)>& added = {});

private:
  QTreeWidgetItem* m_root;
  int m_column;
  int m_role;
  std::vector<std::pair<FormsController::ITemplateNode*, QTreeWidgetItem*>> m_open;
};

// The rows of the encoding list: UTF-8, UTF-16 LE, UTF-16 BE, ANSI, OEM.
struct CEncodingRow {
  const char* caption;
  int encodingType;
  int unicodeForm;
};
const CEncodingRow& GetEncodingRow(int row);
inline constexpr int EncodingRowCount = 5;
// The rows the format offers, in the list's order (the XLS row follows the Excel file format).
std::vector<int> EncodingRowsOfFormat(int format, int excelFormat);
// The first row of the options' encoding among the rows; -1 when none is.
int FindEncodingRow(const std::vector<int>& rows, int encodingType, int unicodeForm);
// The Windows code pages of the type (0 OEM, 1 ANSI) this computer can write, with their names.
std::vector<std::pair<int, QString>> CodePagesOfType(int encodingType);

}  // namespace ExportSettings

// The date format of a mapped date field: order of day, month and year, the year's digits, the separators and the
// time. After OK GetFormat holds what was built.
class CDateFormatStringDlg : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_ORDER = 2365,
    IDC_YEAR = 2366,
    IDC_DATE_SEPARATOR = 2367,
    IDC_TIME = 2295,
    IDC_TIME_SEPARATOR = 2368
  };
  CDateFormatStringDlg(Wex::HWND parent, const QString& format);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  QString GetFormat() const { return m_format; }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  Wex::HWND m_parent;
  Export::CDateFormatParts m_parts;
  QString m_format;
};

// The number format of a mapped number or currency field: decimal separator and precision (0 to 5, currency 0 to 4).
class CNumberFormatStringDlg : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_PRECISION = 2370, IDC_SEPARATOR = 2371 };
  CNumberFormatStringDlg(Wex::HWND parent, const QString& format, bool currency);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  QString GetFormat() const { return m_separator + QString::number(m_precision); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  Wex::HWND m_parent;
  int m_precision = 3;
  QString m_separator = QStringLiteral(",");
  bool m_currency;
};

// The fields of a definition and the columns they go to, edited on a copy of the options. The rows are a tree: the
// definition, its sections, groups and tables, and in them the fields with their column (typed, automatic, or not
// exported) and for dates and numbers the export format. The mapping list itself stays flat, in column order; a
// group shows once for each run of its fields. A field's column is edited in place (F2 or a click on the column
// cell): a combo over the cell that stays while its list drops down; Enter takes what is typed, Escape changes
// nothing. After OK GetOptions holds the edited copy.
class CFieldMappingDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_CAPTION = 2279,
    IDC_TREE = 2288,
    IDC_AUTO_NEW = 2278,
    IDC_AUTO = 2285,
    IDC_EXCLUDE = 2243,
    IDC_UP = 2289,
    IDC_DOWN = 2286,
    IDC_FORMAT = 2287,
  };
  enum { ColumnField = 0, ColumnTarget = 1, ColumnFormat = 2 };
  CFieldMappingDlg(Wex::HWND parent, FormsController::IExportOptions* options,
                   FormsController::IDocumentTemplate* definition, const Export::CSchema& schema = {});
  ~CFieldMappingDlg() override;
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  Qel::CPtr<FormsController::IExportOptions> GetOptions() const { return m_options; }
  const std::vector<Export::CMappedTarget>& GetTargets() const { return m_targets; }

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void OnOK() override;

  void OnAutoMapNew() { AutoMapSelected(true); }
  void OnAutoMap() { AutoMapSelected(false); }
  void OnExclude();
  void OnMoveUp() { MoveSelected(false); }
  void OnMoveDown() { MoveSelected(true); }
  void OnEditFormat();
  // A column typed or chosen for the row; empty text: not exported; the automatic entry's text: automatic.
  void SetRowTarget(int row, const QString& text);
  bool CanEditFormat() const;

  // The tree item of a mapping entry (its index in the list), null when none.
  QTreeWidgetItem* ItemOfRow(int row) const;
  // Opens the in-place editor over the row's column cell; false (nothing opens) for a group or the definition, and
  // for a field whose group has no table.
  bool BeginEdit(int row);
  // A database export: the row of a section, group or table and its table, edited in place as a field's column is
  // (not exported, in the table above, an automatic name, a table of the database other than those above it, or a
  // new table's name typed).
  QTreeWidgetItem* ItemOfGroup(int64_t groupId) const;
  bool BeginGroupEdit(int64_t groupId);
  void SetGroupTarget(int64_t groupId, const QString& text);
  int64_t GetEditGroup() const { return m_editGroup; }
  // Ends an open edit: with commit the editor's chosen row (takeSelection, or always for a list-only editor) or its
  // typed text becomes the row's target; the tree is rebuilt either way.
  void EndEdit(bool commit, bool takeSelection);
  QComboBox* GetEditor() const { return m_editor; }
  int GetEditRow() const { return m_editRow; }
  // The type image of a row's target as the column cell and the editor's rows show it.
  static int TargetImage(const Export::CMappedTarget& target, bool automaticOrNew);
  static int NodeImage(const FormsController::ITemplateNode* node);

private:
  void AutoMapSelected(bool createNew);
  void MoveSelected(bool down);
  void Rebuild();
  // A row a target editor offers: its text, what choosing it gives SetRowTarget, its type image.
  struct CCandidate {
    QString text;
    QString value;
    int image = 8;
  };
  std::vector<CCandidate> Candidates(int row) const;
  std::vector<CCandidate> GroupCandidates(int64_t groupId) const;
  // The editor over the target cell of the item, with the candidates, the one shown chosen and the text to edit.
  void OpenEditor(QTreeWidgetItem* item, const std::vector<CCandidate>& candidates, const QString& chosenText,
                  const QString& editText);
  // The shown text of a group row's table (database exports); empty when the group cannot have one.
  QString GroupTargetText(int64_t groupId) const;
  bool OnTreeEvent(QObject* watched, QEvent* event);
  bool OnEditorEvent(QObject* watched, QEvent* event);
  friend class CFieldMappingEvents;
  std::vector<int> SelectedRows() const;
  // The field's kind for its format: 1 date, 2 number, 10 currency, 0 none.
  int FormatKind(int row) const;

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IExportOptions> m_options;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Export::CSchema m_schema;
  std::unique_ptr<Export::CFieldMapper> m_mapper;
  std::vector<Export::CMappedTarget> m_targets;
  bool m_formatShown = false;
  bool m_updating = false;
  QComboBox* m_editor = nullptr;
  int m_editRow = -1;
  int64_t m_editGroup = 0;
  // The definition's own table (database exports), which the groups' tables are not.
  QString m_rootTable;
  bool m_ending = false;
  bool m_rebuilding = false;
  std::unique_ptr<QObject> m_events;
};

// The format settings of a data file, on the options given (the caller's copy), written on OK.
class CExportDataFormatOptions : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_FORMAT = 1455,
    IDC_ENCODING = 1570,
    IDC_CODE_PAGE = 1571,
    IDC_MAPPING = 2313,
    IDC_SEPARATOR = 1476,
    IDC_XML_EMPTY = 1574,
    IDC_XML_ONE_LINE = 1579,
    IDC_XML_NO_DECLARATION = 1577,
    IDC_XML_BOM = 1578,
    IDC_EXCEL_FORMAT = 1580,
    IDC_TEXT_GROUP = 1581,
    IDC_XML_GROUP = 1582,
    IDC_EXCEL_GROUP = 1583,
    IDC_EXCEL_REFUSED = 1584,
    IDC_VALUES_GROUP = 1585,
    // Format option 11: a record per table row (TXT, CSV, DBF; XLS stored); a click empties the field mapping.
    IDC_PER_ROW = 1828,
    // Format option 27: values in the file's own types (XML, DBF; XLS stored).
    IDC_TYPED = 1615,
  };
  CExportDataFormatOptions(Wex::HWND parent, FormsController::IFileExportOptions* options,
                           FormsController::IDocumentTemplate* definition);
  int DoModal() { return Wex::CDialog::DoModal(m_parent); }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

  void OnFormatChanged();
  void OnEncodingChanged();
  void OnFieldMapping();
  void OnPerRowClicked();

private:
  int SelectedFormat() const;
  int SelectedExcelFormat() const;
  void FillEncodings(int format);
  void FillCodePages();
  void ShowFormatPart(int format);
  bool IsSeparatorRowChosen() const;
  // Writes what is particular to the format (separator, XML flags, Excel file format, format options 11 and 27)
  // into the options.
  void SaveFormatProperties(int format);

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IFileExportOptions> m_options;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
};
