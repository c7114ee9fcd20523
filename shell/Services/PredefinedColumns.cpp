/*
 * Fills the column tables of the explorer lists from literal rows and gives each table the
 * settings key it is kept under. Apart from the project list, every CreatePredefinedColumns
 * override passes its rows to AddRows, which makes one CListColumn per row and hands it to the
 * table. Column ids have meaning only within one table: 14 is the batch id among the batches, the
 * awaited step in a batch and the exceptions column among the tasks.
 */
#include "Services/PredefinedColumns.h"

#include "QelMessage.h"

#include <initializer_list>

namespace {

// Rows are brace-initialised by position, so the order of these fields is part of every table
// below. The id and the width are both int: {"MSG_SH_COL_NUMBER", 1, 40, ...} with the two swapped
// would still compile.
struct TColumnRow {
  const char* captionKey;
  int id;
  int width;
  bool visible;
  TColumnKind kind;
};

// Columns reach the table in the order of the rows, whatever their ids: most tables begin with
// neither a sorted nor a gapless run of ids. Existing columns are not cleared or checked for here,
// so a second call on the same table would hand over the same rows again.
void AddRows(CListColumns& table, std::initializer_list<TColumnRow> rows) {
  for (const TColumnRow& row : rows) {
    auto column = std::make_unique<CListColumn>();
    column->caption = Qel::GetMessageText(row.captionKey);
    column->predefinedId = row.id;
    column->width = row.width;
    column->visible = row.visible;
    column->kind = row.kind;
    column->predefined = true;
    // Ownership passes to the table, so the column must be filled in before this call and not
    // touched through this pointer afterwards.
    table.AddPredefinedColumn(std::move(column));
  }
}

}  // namespace

// Bitmap, mask and flags are fixed, so callers differ only in the index, which picks the picture.
TItemImage MakeDocumentPropertiesIcon(int imageIndex) {
  TItemImage icon;
  icon.bitmap = "IDB_PM_DOCUMENT_PROPERTIES";
  icon.mask = "IDB_PM_DOCUMENT_PROPERTIES_MASK";
  icon.index = imageIndex;
  icon.listFlags = 8;
  return icon;
}

// Adds nothing, so the project list gets no predefined columns from here, though it has a settings
// key of its own.
void CProjectColumns::CreatePredefinedColumns() {}
Qel::CUnicodeString CProjectColumns::GetSettingsKey() const { return "Shell\\ProjectList"; }

// Ids 0 to 14 are each used once but out of order: the confidence level has id 12 and stands
// fifth. A new column can go anywhere in the list, but needs an id that is still free.
void CBatchesColumns::CreatePredefinedColumns() {
  AddRows(*this, {
                     {"MSG_SH_COL_NUMBER", 1, 40, true, CK_Text},
                     {"MSG_SH_COL_NAME", 0, 200, true, CK_Text},
                     {"MSG_SH_COL_DOCUMENTS_COUNT", 2, 160, true, CK_Text},
                     {"MSG_SH_COL_PAGES_COUNT", 3, 160, true, CK_Text},
                     {"MSG_SH_COL_CONFIDENCE_LEVEL", 12, 140, true, CK_Text},
                     {"MSG_SH_COL_PRIORITY", 13, 140, true, CK_Text},
                     {"MSG_SH_COL_BATCH_ID", 14, 140, false, CK_Text},
                     {"MSG_SH_COL_ANALYZED", 4, 160, false, CK_Text},
                     {"MSG_SH_COL_ASSEMBLED", 5, 160, false, CK_Text},
                     {"MSG_SH_COL_READ", 6, 160, true, CK_Text},
                     {"MSG_SH_COL_VERIFIED", 7, 160, true, CK_Text},
                     {"MSG_SH_COL_EXPORTED", 8, 160, true, CK_Text},
                     {"MSG_SH_COL_TYPE", 11, 160, true, CK_Text},
                     {"MSG_SH_COL_PROCESS_NOTES", 9, 180, false, CK_Text},
                     {"MSG_SH_COL_COMMENT", 10, 200, false, CK_Text},
                 });
}
// Differs from the "Shell\\BatchesView" key of CBatchesViewSettings, which keeps the column table
// and the view settings apart.
Qel::CUnicodeString CBatchesColumns::GetSettingsKey() const { return "Shell\\BatchesList"; }

// The ids have gaps (14 is followed by 20, 21 by 28), so they cannot be read as positions or used
// to count the columns.
void CBatchColumns::CreatePredefinedColumns() {
  AddRows(*this, {
                     {"MSG_SH_COL_NUMBER", 1, 40, true, CK_Text},
                     {"MSG_SH_COL_NAME", 0, 180, true, CK_Text},
                     {"MSG_SH_COL_WAITING_FOR", 14, 120, true, CK_Text},
                     {"MSG_SH_COL_CONFIDENCE_LEVEL", 8, 140, true, CK_Text},
                     {"MSG_SH_COL_UNCERTAIN_SYMBOLS", 12, 140, false, CK_Text},
                     {"MSG_SH_COL_FOR_VERIFICATION_SYMBOLS", 13, 140, false, CK_Text},
                     {"MSG_SH_COL_PROCESS_NOTES", 7, 300, true, CK_Text},
                     {"MSG_SH_COL_OPENED_BY", 10, 140, false, CK_Text},
                     {"MSG_SH_COL_MODIFIED_BY", 9, 140, false, CK_Text},
                     {"MSG_SH_COL_COMMENT", 20, 200, false, CK_Text},
                     {"MSG_SH_COL_SOURCE", 21, 200, false, CK_Text},
                     {"MSG_SH_COL_EXTERNAL_ID", 28, 140, false, CK_Text},
                     {"MSG_SH_COL_STAGE_ID", 29, 90, true, CK_Text},
                     {"MSG_SH_COL_TASK_ID", 30, 90, false, CK_Text},
                     {"MSG_SH_COL_PRIORITY", 32, 100, false, CK_Text},
                 });
}
Qel::CUnicodeString CBatchColumns::GetSettingsKey() const { return "Shell\\BatchTable"; }

// Columns that also appear in CBatchColumns have the same id there, for example 7 for the process
// notes and 32 for the priority. Id 14 is the exception: here it is the exceptions column, there
// the one for what a document waits for.
void CTaskColumns::CreatePredefinedColumns() {
  AddRows(*this, {
                     {"MSG_SH_COL_NUMBER", 1, 40, true, CK_Text},
                     {"MSG_SH_COL_NAME", 0, 180, true, CK_Text},
                     {"MSG_SH_COL_STATUS", 11, 120, true, CK_Text},
                     {"MSG_SH_COL_CONFIDENCE_LEVEL", 8, 140, true, CK_Text},
                     {"MSG_SH_COL_UNCERTAIN_SYMBOLS", 12, 140, false, CK_Text},
                     {"MSG_SH_COL_FOR_VERIFICATION_SYMBOLS", 13, 140, false, CK_Text},
                     {"MSG_SH_COL_PROCESS_NOTES", 7, 300, true, CK_Text},
                     {"MSG_SH_COL_OPENED_BY", 10, 140, false, CK_Text},
                     {"MSG_SH_COL_MODIFIED_BY", 9, 140, false, CK_Text},
                     {"MSG_SH_COL_COMMENT", 20, 200, false, CK_Text},
                     {"MSG_SH_COL_TASK_ID", 30, 90, false, CK_Text},
                     {"MSG_SH_COL_EXCEPTIONS_SUBTASK", 14, 400, true, CK_Text},
                     {"MSG_SH_COL_PRIORITY", 32, 100, false, CK_Text},
                 });
}
Qel::CUnicodeString CTaskColumns::GetSettingsKey() const { return "Shell\\TaskTable"; }

void CDocumentTemplatesDBColumns::CreatePredefinedColumns() {
  AddRows(*this, {
                     {"MSG_SH_COL_NAME", 0, 200, true, CK_Text},
                     {"MSG_SH_COL_ENABLED", 2, 70, true, CK_IconOnly},
                     {"MSG_SH_COL_COMMENT", 1, 300, true, CK_Text},
                 });
  // A TColumnRow has no icon field, so the icon is set once AddRows has made the column. Among
  // these rows 2 is the id of the enabled column, whose position counted from 0 is 1.
  GetColumn(2)->icon = MakeDocumentPropertiesIcon(9);
}
Qel::CUnicodeString CDocumentTemplatesDBColumns::GetSettingsKey() const { return "Shell\\DocumentTemplatesDBList"; }

// Id 3 is not used: the last row has id 4 although it is the fourth.
void CRuleDefsColumns::CreatePredefinedColumns() {
  AddRows(*this, {
                     {"MSG_SH_COL_NAME", 0, 200, true, CK_Text},
                     {"MSG_SH_COL_RULE_CLASS_NAME", 1, 200, true, CK_Text},
                     {"MSG_SH_COL_ENABLE_RULE", 2, 70, true, CK_IconOnly},
                     {"MSG_SH_COL_EXPLICIT_INVOKE_RULE", 4, 70, true, CK_IconOnly},
                 });
}
Qel::CUnicodeString CRuleDefsColumns::GetSettingsKey() const { return "Shell\\RuleDefsList"; }

void CQueuesColumns::CreatePredefinedColumns() {
  AddRows(*this, {
                     {"MSG_SH_COL_NAME", 0, 200, true, CK_Text},
                     {"MSG_SH_COL_DOCUMENTS_COUNT", 1, 160, true, CK_Text},
                 });
}
Qel::CUnicodeString CQueuesColumns::GetSettingsKey() const { return "Shell\\QueuesList"; }
