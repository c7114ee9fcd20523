/*
 * Runs the dialogs that settle how an export writes its data: file format, encoding, separators,
 * field mapping, and date and number formats. CExportDataFormatOptions edits the file options it
 * is given and opens CFieldMappingDlg, which works on a duplicate that is copied back on OK. The
 * mapping dialog keeps m_targets index for index with the mapping list, and its tree rows carry
 * those same indexes. Edits there change the mapping entries first and then call Rebuild, which
 * computes the targets again and refills the tree. The two format string dialogs split a format
 * into parts, let the user choose each, and build the string again on saving.
 */
#include "Dialogs/Export/DataFormatOptions.h"

#include "Dialogs/Export/ExportDefaults.h"
#include "Exporters.h"

#include "QelError.h"
#include "QelMessage.h"

#include "ResourceLibrary.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <algorithm>
#include <iconv.h>

using namespace FormsController;

namespace ExportSettings {

namespace {

// The position in this table is the row number that EncodingRowsOfFormat lists and the encoding
// list stores as item data, so moving a row means changing those numbers too. The Unicode form of
// the ANSI and OEM rows is filler: FindEncodingRow compares it for EET_Unicode only, and a save
// stores it for EET_Unicode only.
const CEncodingRow encodingRows[EncodingRowCount] = {
    {"MSG_SH_UTF8", EET_Unicode, EUF_Utf8},
    {"MSG_SH_UTF16_LITTLE_ENDIAN", EET_Unicode, EUF_Utf16LittleEndian},
    {"MSG_SH_UTF16_BIG_ENDIAN", EET_Unicode, EUF_Utf16BigEndian},
    {"MSG_SH_ANSI", EET_Ansi, EUF_Utf8},
    {"MSG_SH_OEM", EET_Oem, EUF_Utf8},
};

// Windows code pages by type, with the character set iconv knows them by.
struct CCodePage {
  // Stored in the options as the code page and used as the item data of the code page list, where
  // 0 is kept for the automatic choice; no row here may use 0.
  int id;
  // Compared with the encoding type of the chosen encoding row, so a page shows only under ANSI or
  // only under OEM.
  int type;
  // Goes to iconv_open and is also shown to the user after the number: page 1252 reads "1252
  // (windows-1252)".
  const char* name;
};
// The order here is the order in the list. Pages the local iconv does not know are dropped when
// the list is filled, so a row may be added without checking each platform.
const CCodePage codePages[] = {
    {437, EET_Oem, "IBM437"},         {850, EET_Oem, "IBM850"},         {852, EET_Oem, "IBM852"},
    {855, EET_Oem, "IBM855"},         {857, EET_Oem, "IBM857"},         {860, EET_Oem, "IBM860"},
    {861, EET_Oem, "IBM861"},         {863, EET_Oem, "IBM863"},         {865, EET_Oem, "IBM865"},
    {866, EET_Oem, "IBM866"},         {869, EET_Oem, "IBM869"},         {874, EET_Ansi, "windows-874"},
    {1250, EET_Ansi, "windows-1250"}, {1251, EET_Ansi, "windows-1251"}, {1252, EET_Ansi, "windows-1252"},
    {1253, EET_Ansi, "windows-1253"}, {1254, EET_Ansi, "windows-1254"}, {1255, EET_Ansi, "windows-1255"},
    {1256, EET_Ansi, "windows-1256"}, {1257, EET_Ansi, "windows-1257"}, {1258, EET_Ansi, "windows-1258"},
};

// Indexed directly by the DFF_ value of a format, so the order must follow those values.
const char* const formatCaptions[] = {"MSG_SH_EXPORT_TXT", "MSG_SH_EXPORT_CSV", "MSG_SH_EXPORT_DBF",
                                      "MSG_SH_EXPORT_XML", "MSG_SH_EXPORT_XLS"};

// A missing control, or one that is not a combo box, is a mismatch between the dialog template and
// this code and ends in an internal error, so callers use the result without a null check.
QComboBox* Combo(const Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

// Gives -1 when nothing is chosen. Valid data starts at 0 in the lists read through here, so
// callers test for a negative value rather than for 0.
int ComboData(const Wex::CDialog& dialog, Wex::UINT id) {
  QComboBox* combo = Combo(dialog, id);
  return combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

// A value that is not in the list clears the choice, because findData then gives -1; the loading
// code relies on this to notice a stored value that cannot be shown. Signals are blocked so that a
// choice made by code does not look like one made by the user.
void SelectData(const Wex::CDialog& dialog, Wex::UINT id, int value) {
  QComboBox* combo = Combo(dialog, id);
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(combo->findData(value));
}

void Show(const Wex::CDialog& dialog, Wex::UINT id, bool shown) {
  if (Wex::HWND control = dialog.GetDlgItem(id)) control->setVisible(shown);
}

}  // namespace

// Takes a position in encodingRows, not an encoding type. The -1 that FindEncodingRow or ComboData
// can give is an internal error here, so callers rule it out first.
const CEncodingRow& GetEncodingRow(int row) {
  if (row < 0 || row >= EncodingRowCount) Qel::GenerateInternalError();
  return encodingRows[row];
}

// The first row listed is the one a dialog falls back to when the stored encoding does not fit the
// format, so the order matters and the result is never empty. For DFF_Xls the row depends on the
// Excel format: 0 gives row 3 (ANSI), any other value gives row 0 (UTF-8).
std::vector<int> EncodingRowsOfFormat(int format, int excelFormat) {
  switch (format) {
  case DFF_Txt:
  case DFF_Csv:
    return {0, 1, 2, 3, 4};
  case DFF_Dbf:
    return {4};
  case DFF_Xml:
    return {0, 1, 2};
  case DFF_Xls:
    return {excelFormat == 0 ? 3 : 0};
  default:
    Qel::GenerateInternalError();
  }
}

// Searches only the rows passed in, so an encoding the format does not offer gives -1. With the
// DBF rows {4}, a stored EET_Ansi is not found and the caller then shows row 4.
int FindEncodingRow(const std::vector<int>& rows, int encodingType, int unicodeForm) {
  for (int row : rows)
    if (encodingRows[row].encodingType == encodingType &&
        (encodingType != EET_Unicode || encodingRows[row].unicodeForm == unicodeForm))
      return row;
  return -1;
}

// Each page of the type is tried by opening a conversion from UTF-8 to it, the direction an export
// needs.
std::vector<std::pair<int, QString>> CodePagesOfType(int encodingType) {
  std::vector<std::pair<int, QString>> pages;
  for (const CCodePage& page : codePages) {
    if (page.type != encodingType) continue;
    // Only what this computer can write.
    const iconv_t probe = iconv_open(page.name, "UTF-8");
    // iconv_open reports an unknown character set as -1 cast to iconv_t, not as null. Such a value
    // must not reach iconv_close.
    if (probe == iconv_t(-1)) continue;
    iconv_close(probe);
    pages.emplace_back(page.id, QStringLiteral("%1 (%2)").arg(page.id).arg(QString::fromLatin1(page.name)));
  }
  return pages;
}

}  // namespace ExportSettings

using namespace ExportSettings;

// ---- CDateFormatStringDlg

CDateFormatStringDlg::CDateFormatStringDlg(Wex::HWND parent, const QString& format)
    : Wex::CDialog("IDD_SH_DATE_FORMAT_STRING"),
      m_parent(parent),
      m_parts(Export::SplitDateFormat(format)),
      m_format(format) {}

// Each item's data is the number kept in the format parts, while the message names count from 1:
// the order item with data 2 shows MSG_SH_DATE_FORMAT3. For the year, data 0 means two digits and
// 1 means four. The lists are filled before the base class call, so that whatever is selected by
// data afterwards finds its item.
bool CDateFormatStringDlg::OnInitDialog() {
  QComboBox* order = Combo(*this, IDC_ORDER);
  for (int i = 0; i < 4; ++i)
    order->addItem(Qel::GetMessageText(Qel::CUnicodeString(QStringLiteral("MSG_SH_DATE_FORMAT%1").arg(i + 1))).Q(), i);
  Combo(*this, IDC_YEAR)->addItem(QStringLiteral("2"), 0);
  Combo(*this, IDC_YEAR)->addItem(QStringLiteral("4"), 1);
  for (Wex::UINT id : {IDC_DATE_SEPARATOR, IDC_TIME_SEPARATOR})
    for (const char* separator : {".", "/", "-", ",", "_", ";", ":", "\\"})
      Combo(*this, id)->addItem(QString::fromLatin1(separator));
  QComboBox* time = Combo(*this, IDC_TIME);
  for (int i = 0; i < 3; ++i)
    time->addItem(Qel::GetMessageText(Qel::CUnicodeString(QStringLiteral("MSG_SH_TIME_FORMAT%1").arg(i + 1))).Q(), i);
  return Wex::CDialog::OnInitDialog();
}

// Time choice 0 leaves the time separator without a use, so its list is disabled.
void CDateFormatStringDlg::DoUpdateUI() {
  if (Wex::HWND separator = GetDlgItem(IDC_TIME_SEPARATOR)) separator->setEnabled(ComboData(*this, IDC_TIME) != 0);
}

// The locals start from m_parts and are handed to the exchange by reference: a load shows them, a
// save overwrites them with what the controls hold. The members change only after both separators
// have passed the check, so a refused save keeps the old parts and format.
void CDateFormatStringDlg::DoDataExchange(Wex::CDataExchange& dx) {
  Qel::CUnicodeString dateSeparator(m_parts.dateSeparator), timeSeparator(m_parts.timeSeparator);
  std::intptr_t order = m_parts.order, time = m_parts.time, year = m_parts.fourDigitYear ? 1 : 0;
  dx.Text(IDC_DATE_SEPARATOR, dateSeparator);
  dx.Text(IDC_TIME_SEPARATOR, timeSeparator);
  dx.ListData(IDC_ORDER, order);
  dx.ListData(IDC_TIME, time);
  dx.ListData(IDC_YEAR, year);
  if (!dx.IsSaving()) return;
  // A separator holding "%" would read as a code; one character at most, as the lists offer.
  const auto check = [&](Wex::UINT id, const QString& text) {
    if (text.trimmed().size() > 1 || text.contains(QLatin1Char('%')))
      dx.Fail(id, Qel::CMessage("MSG_SH_SEPARATOR_TOO_LONG"));
  };
  check(IDC_DATE_SEPARATOR, dateSeparator.Q());
  check(IDC_TIME_SEPARATOR, timeSeparator.Q());
  // Separators are stored trimmed, matching the check, which measures the trimmed text: " / " is
  // accepted and becomes "/", and a lone blank becomes an empty separator.
  m_parts = {int(order), year == 1, dateSeparator.Q().trimmed(), int(time), timeSeparator.Q().trimmed()};
  m_format = Export::BuildDateFormat(m_parts);
}

// ---- CNumberFormatStringDlg

CNumberFormatStringDlg::CNumberFormatStringDlg(Wex::HWND parent, const QString& format, bool currency)
    : Wex::CDialog("IDD_SH_NUMBER_FORMAT_STRING"), m_parent(parent), m_currency(currency) {
  // A format that cannot be split, or that has no separator, leaves both members at their initial
  // values. The precision is capped at what the list offers: 4 for a currency and 5 otherwise, so
  // a currency format with 5 decimals opens at 4.
  if (const auto parts = Export::SplitNumberFormat(format); parts && !parts->separator.isEmpty()) {
    m_separator = parts->separator;
    m_precision = std::min(parts->precision, currency ? 4 : 5);
  }
}

bool CNumberFormatStringDlg::OnInitDialog() {
  // The upper limits must match the cap in the constructor; a larger stored precision would find
  // no item to select.
  for (int i = 0; i <= (m_currency ? 4 : 5); ++i) Combo(*this, IDC_PRECISION)->addItem(QString::number(i), i);
  Combo(*this, IDC_SEPARATOR)->addItems({QStringLiteral("."), QStringLiteral(",")});
  return Wex::CDialog::OnInitDialog();
}

// With no decimals there is nothing to separate, so the separator list is disabled. Its text is
// still checked on saving, so it may not be empty.
void CNumberFormatStringDlg::DoUpdateUI() {
  if (Wex::HWND separator = GetDlgItem(IDC_SEPARATOR)) separator->setEnabled(ComboData(*this, IDC_PRECISION) != 0);
}

// Three kinds of pass come through here. Loading stops after the controls are filled, saving goes
// to the end, and a pass that is neither runs the checks without storing anything.
void CNumberFormatStringDlg::DoDataExchange(Wex::CDataExchange& dx) {
  std::intptr_t precision = m_precision;
  Qel::CUnicodeString separator(m_separator);
  dx.ListData(IDC_PRECISION, precision);
  dx.Text(IDC_SEPARATOR, separator);
  if (dx.IsLoading()) return;
  const QString typed = separator.Q().trimmed();
  // The next check reads the last character, which needs a text that is not empty, so this code
  // counts on Fail not returning.
  if (typed.isEmpty()) dx.Fail(IDC_SEPARATOR, Qel::CMessage("MSG_SH_SELECT_DECIMAL_SEPARATOR"));
  // The precision is the format's last character: a separator ending in a digit would read as another precision.
  if (typed.back().isDigit()) dx.Fail(IDC_SEPARATOR, Qel::CMessage("MSG_SH_SELECT_DECIMAL_SEPARATOR"));
  if (!dx.IsSaving()) return;
  m_precision = int(precision);
  m_separator = typed;
}

// ---- CFieldMappingDlg

WEX_MESSAGE_MAP(CFieldMappingDlg, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, CFieldMappingDlg::IDC_AUTO_NEW, &CFieldMappingDlg::OnAutoMapNew),
                 Wex::MapControl(Wex::BN_CLICKED, CFieldMappingDlg::IDC_AUTO, &CFieldMappingDlg::OnAutoMap),
                 Wex::MapControl(Wex::BN_CLICKED, CFieldMappingDlg::IDC_EXCLUDE, &CFieldMappingDlg::OnExclude),
                 Wex::MapControl(Wex::BN_CLICKED, CFieldMappingDlg::IDC_UP, &CFieldMappingDlg::OnMoveUp),
                 Wex::MapControl(Wex::BN_CLICKED, CFieldMappingDlg::IDC_DOWN, &CFieldMappingDlg::OnMoveDown),
                 Wex::MapControl(Wex::BN_CLICKED, CFieldMappingDlg::IDC_FORMAT, &CFieldMappingDlg::OnEditFormat)})

CFieldMappingDlg::CFieldMappingDlg(Wex::HWND parent, IExportOptions* options, IDocumentTemplate* definition,
                                   const Export::CSchema& schema)
    : Wex::CDialog("IDD_SH_MAPPING_EXPORT_FIELDS"), m_parent(parent), m_schema(schema) {
  if (!options || !definition) Qel::GenerateInternalError();
  // All edits go to this duplicate, so Cancel needs no undoing; the caller copies GetOptions back
  // after OK.
  m_options = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*options));
  m_definition = Qel::CPtr<IDocumentTemplate>(definition);
  // Must be read before PrepareFieldMappings, because the loop below expects the list to have
  // entries by then. Read later, a new set of options could no longer be told from one the user
  // has already mapped.
  const bool fresh = m_options->GetFieldMappings()->GetCount() == 0;
  m_mapper = Export::CreateFieldMapper(*m_options, m_definition.Get());
  m_mapper->PrepareFieldMappings();
  // The root table stays empty for a file export. The rest of the dialog uses that as its test:
  // with an empty m_rootTable, group rows show no table and cannot be edited.
  if (m_options->GetKind() == EK_Database) m_rootTable = Export::ExportTableName(m_definition.Get());
  // Options without a mapping start with every field under a name of its own.
  if (fresh)
    for (int i = 0; i < m_options->GetFieldMappings()->GetCount(); ++i)
      m_mapper->AutoMap(*m_options->GetFieldMappings()->GetAt(i), false);
  // Values written in the file's own types (format option 27) take no export format.
  if (const auto file = Qel::QueryInterface<IFileExportOptions>(m_options))
    m_formatShown = file->GetFileFormat() != DFF_Dbf && !file->GetFormatOption27();
  else
    m_formatShown = m_options->GetKind() == EK_Database;
}

CFieldMappingDlg::~CFieldMappingDlg() = default;

// Watches the tree and the open target editor for the keys and focus changes that begin and end an edit.
class CFieldMappingEvents : public QObject {
public:
  explicit CFieldMappingEvents(CFieldMappingDlg& dialog) : m_dialog(dialog) {}
  // Sorts events by the object they come from. Once EndEdit has cleared m_editor, anything still
  // coming from an old editor goes to OnTreeEvent, which acts only on the tree and its viewport.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (m_dialog.m_editor && (watched == m_dialog.m_editor || watched == m_dialog.m_editor->lineEdit()))
      return m_dialog.OnEditorEvent(watched, event);
    return m_dialog.OnTreeEvent(watched, event);
  }

private:
  // The dialog holds this filter in m_events, so the reference stays valid for as long as the
  // filter is in use.
  CFieldMappingDlg& m_dialog;
};

// The strip is a row of cells 16 pixels wide, numbered from 0: cell 12 needs a strip at least 208
// pixels wide. A missing bitmap or a cell beyond its end gives an empty pixmap, so the row is
// shown without an image.
QPixmap ExportSettings::MappingStripImage(const char* key, int index) {
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  if (!library.BitmapExists(key)) return {};
  const QImage strip = library.LoadBitmap(key);
  if (strip.isNull() || (index + 1) * 16 > strip.width()) return {};
  return QPixmap::fromImage(strip.copy(index * 16, 0, 16, std::min(16, strip.height())));
}

// Finds or makes the tree row that a field goes under. The groups above the field are listed from
// the outside in and compared with the groups left open by the previous field; the common part is
// reused and the rest is created. With S and T open and a field in S and U, S is kept, T is closed
// and U is made below S. A null field has no groups, so it closes them all and goes under the
// root.
QTreeWidgetItem* ExportSettings::CMappingGroupRows::ParentOf(ITemplateNode* field,
                                                             const std::function<void(QTreeWidgetItem*)>& added) {
  std::vector<Qel::CPtr<ITemplateNode>> chain;
  for (Qel::CPtr<ITemplateNode> up = field ? field->GetParent() : nullptr; up; up = up->GetParent())
    chain.insert(chain.begin(), up);
  size_t same = 0;
  while (same < chain.size() && same < m_open.size() && m_open[same].first == chain[same].Get()) ++same;
  // Groups closed here are not searched again. Fields of one group that are not neighbours in the
  // mapping list therefore get a second row for that group.
  m_open.resize(same);
  QTreeWidgetItem* parent = m_open.empty() ? m_root : m_open.back().second;
  for (size_t level = same; level < chain.size(); ++level) {
    auto* group = new QTreeWidgetItem(parent);
    group->setText(m_column, chain[level]->GetName().Q());
    group->setIcon(m_column,
                   MappingStripImage("IDB_PM_TEMPLATE_NODES_TREE_32", CFieldMappingDlg::NodeImage(chain[level].Get())));
    // Marks the row as no mapping entry. The role has to be set, because missing data reads as 0
    // and the group would pass for entry 0.
    group->setData(m_column, m_role, -1);
    group->setData(m_column, GroupIdRole, QVariant::fromValue<qlonglong>(chain[level]->GetId()));
    // Called once the row has its id and before any row is made below it. A nested group can
    // therefore read the state its parent's callback has already stored.
    if (added) added(group);
    m_open.push_back({chain[level].Get(), group});
    parent = group;
  }
  return parent;
}

namespace {

using ExportSettings::MappingStripImage;

// The index of the row's entry in the mapping list, and also in m_targets; -1 on the root and on
// group rows.
constexpr int kMappingEntryRole = Qt::UserRole;
constexpr int kMappingTargetRole = Qt::UserRole + 1;
// A group row's table: 0 its fields stay in the table above, 1 a table of its own, 2 none (not exported).
constexpr int kGroupStateRole = Qt::UserRole + 2;
// The group id is stored in the same column as the roles above, so its number has to stay clear of
// theirs.
static_assert(ExportSettings::CMappingGroupRows::GroupIdRole == Qt::UserRole + 40);

// The schema's table that a row's column belongs to. A data file's mapping (no definition table) has at most one,
// under any name.
const Export::CSchemaTable* FindMappingTable(const Export::CSchema& schema, const QString& rootTable,
                                             const QString& table) {
  if (rootTable.isEmpty()) return schema.empty() ? nullptr : &schema.front();
  for (const Export::CSchemaTable& found : schema)
    if (found.name == table) return &found;
  return nullptr;
}

// An automatic target is tested before a new one, so a target that is both shows the automatic
// text. SetRowTarget builds the same text in the same order to see whether an edit changed
// anything; the two must stay alike.
QString MappingTargetText(const Export::CMappedTarget& target) {
  if (!target.Exported()) return Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q();
  if (target.automatic) return Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString(target.column)).Q();
  if (target.isNew) return Qel::CMessage("MSG_SH_NEW_EXPORT_FIELD", Qel::CUnicodeString(target.column)).Q();
  return target.column;
}

}  // namespace

// Gives a cell of the IDB_PM_EXPORT_DATA_TYPES strip. The column type counts only for an exported
// target whose name is neither automatic nor new: type 6 then gives cell 2, and a type not listed
// gives 8, the cell a field that is not exported has.
int CFieldMappingDlg::TargetImage(const Export::CMappedTarget& target, bool automaticOrNew) {
  if (automaticOrNew) return 8;
  if (target.Exported()) {
    switch (target.columnType) {
    case 2:
    case 3:
    case 4:
      return 0;
    case 0:
    case 9:
      return 1;
    case 1:
    case 6:
    case 8:
      return 2;
    case 5:
      return 3;
    case 7:
      return 5;
    default:
      return 8;
    }
  }
  return 8;
}

// Gives a cell of the IDB_PM_TEMPLATE_NODES_TREE_32 strip. Text, number, date and barcode fields
// share cell 5, and a node type not listed looks like a group, cell 3.
int CFieldMappingDlg::NodeImage(const ITemplateNode* node) {
  if (!node) return 7;
  switch (node->GetNodeType()) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
  case TNT_Barcode:
    return 5;
  case TNT_Picture:
    return 12;
  case TNT_Checkmark:
    return 8;
  case TNT_CheckmarkGroup:
    return 4;
  case TNT_Group:
    return 3;
  case TNT_Section:
    return 0;
  case TNT_Table:
    return 7;
  case TNT_Document:
    return 16;
  default:
    return 3;
  }
}

// Sets up the columns, connects everything that ends an open edit, and fills the tree through
// Rebuild. With the format column shown, the first two columns get two fifths of the width each:
// 200 and 200 of 500 pixels, which leaves 100 for the formats.
bool CFieldMappingDlg::OnInitDialog() {
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) Qel::GenerateInternalError();
  tree->setColumnCount(m_formatShown ? 3 : 2);
  QStringList headers{Qel::CMessage("MSG_SH_EXPORT_TEMPLATE_FIELDS", m_definition->GetName()).Q(),
                      Qel::GetMessageText("MSG_SH_MAPPING_TARGET_COLUMN").Q()};
  if (m_formatShown) headers << Qel::GetMessageText("MSG_SH_MAPPING_FORMAT_COLUMN").Q();
  tree->setHeaderLabels(headers);
  tree->setRootIsDecorated(true);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
  tree->setIconSize(QSize(16, 16));
  tree->header()->setSectionResizeMode(QHeaderView::Interactive);
  const int width = std::max(300, tree->viewport()->width());
  tree->setColumnWidth(ColumnField, m_formatShown ? 2 * width / 5 : width / 2);
  tree->setColumnWidth(ColumnTarget, m_formatShown ? 2 * width / 5 : width / 2);
  // Has to exist before a cell can be edited, since OpenEditor installs this same filter on the
  // editor and its line edit.
  m_events = std::make_unique<CFieldMappingEvents>(*this);
  tree->installEventFilter(m_events.get());
  tree->viewport()->installEventFilter(m_events.get());
  // A scroll or a column being resized ends an open edit, as a click elsewhere does.
  QObject::connect(tree->verticalScrollBar(), &QScrollBar::valueChanged, tree, [this] { EndEdit(true, false); });
  QObject::connect(tree->horizontalScrollBar(), &QScrollBar::valueChanged, tree, [this] { EndEdit(true, false); });
  QObject::connect(tree->header(), &QHeaderView::sectionResized, tree, [this] { EndEdit(true, false); });
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] { UpdateControls(); });
  if (Wex::HWND format = GetDlgItem(IDC_FORMAT)) format->setVisible(m_formatShown);
  SetDlgItemText(IDC_CAPTION, Qel::CMessage(m_mapper->IsFileExport() ? "MSG_SH_MAPPING_DIALOG_CAPTION_FILE"
                                                                     : "MSG_SH_MAPPING_DIALOG_CAPTION_DATABASE"));
  Rebuild();
  return Wex::CDialog::OnInitDialog();
}

// Searches by the stored index, because the position in the tree differs from it: group rows stand
// in between and group entries have no row of this kind. Rebuild deletes the items, so a result
// must not be kept across it.
QTreeWidgetItem* CFieldMappingDlg::ItemOfRow(int row) const {
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) return nullptr;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(ColumnField, kMappingEntryRole).toInt() == row) return *it;
  return nullptr;
}

// Selected groups and the root are skipped, as their index is -1. The result is in mapping order
// and is a copy, so callers can change entries while going through it.
std::vector<int> CFieldMappingDlg::SelectedRows() const {
  std::vector<int> rows;
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) return rows;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->isSelected() && (*it)->data(ColumnField, kMappingEntryRole).toInt() >= 0)
      rows.push_back((*it)->data(ColumnField, kMappingEntryRole).toInt());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Codes for the kind of format a row takes: 1 a date, 2 a number, 10 a currency, and 0 none, which
// includes the rows without a field. CanEditFormat and OnEditFormat compare these same values.
int CFieldMappingDlg::FormatKind(int row) const {
  const auto entry = m_options->GetFieldMappings()->GetAt(row);
  ITemplateNode* field = m_mapper->FieldOf(*entry);
  if (!field) return 0;
  switch (field->GetDataType()) {
  case FVT_Date:
    return 1;
  case FVT_Number:
    return 2;
  case FVT_Currency:
    return 10;
  default:
    return 0;
  }
}

// Brings m_targets and the tree back in line with the mapping entries. It must run after each
// change to them, because the other methods read m_targets by entry index and would otherwise work
// with old names or a wrong row.
void CFieldMappingDlg::Rebuild() {
  // A rebuild ends an open edit without applying it.
  m_rebuilding = true;
  // Ending an edit without applying it normally calls Rebuild; the flag set above stops that call
  // from coming back here.
  EndEdit(false, false);
  m_rebuilding = false;
  m_targets = m_mapper->RebuildTargets(m_rootTable, m_schema);
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) return;
  // The selection is remembered as entry indexes, since clear() deletes the items. A caller that
  // moves entries has to drop the selection first, or other rows would be selected afterwards.
  const std::vector<int> selected = SelectedRows();
  m_updating = true;
  // Clearing the tree and selecting rows again would otherwise run the selection handler at each
  // step, while the tree is only partly filled.
  const QSignalBlocker quiet(tree);
  tree->clear();
  auto* root = new QTreeWidgetItem(tree);
  root->setText(ColumnField, m_definition->GetName().Q());
  root->setIcon(ColumnField, MappingStripImage("IDB_PM_TEMPLATE_NODES_TREE_32", 7));
  root->setData(ColumnField, kMappingEntryRole, -1);
  if (!m_rootTable.isEmpty()) {
    root->setText(ColumnTarget, m_rootTable);
    root->setIcon(ColumnTarget, MappingStripImage("IDB_PM_EXPORT_DATA_TYPES", 4));
  }
  ExportSettings::CMappingGroupRows groups(root, ColumnField, kMappingEntryRole);
  const Qel::CPtr<IFieldMappingList> list = m_options->GetFieldMappings();
  // A database export shows each section's, group's and table's table in its row.
  const auto showGroup = [&](QTreeWidgetItem* row) {
    if (m_rootTable.isEmpty()) return;
    // ParentOf stores the id before it calls this function, so it can be read from the row itself.
    const int64_t id = row->data(ColumnField, ExportSettings::CMappingGroupRows::GroupIdRole).toLongLong();
    const int index = m_mapper->FindGroupEntry(id);
    const int above = row->parent() ? row->parent()->data(ColumnField, kGroupStateRole).toInt() : 0;
    const Qel::CPtr<ITemplateNode> node = m_definition->GetTemplateNodes()->FindById(id);
    // A node that cannot have a table only passes on a state of 2, so the fields under it can
    // still tell that their group is not exported.
    if (!Export::IsTableGroupNode(node.Get())) {
      row->setData(ColumnField, kGroupStateRole, above == 2 ? 2 : 0);
      return;
    }
    const Export::CMappedTarget* target = index >= 0 ? &m_targets[size_t(index)] : nullptr;
    // State 2 wins when the group above has it or this group's own entry names no table. An own
    // table gives 1; no entry, or one that inherits, gives 0. A group that inherits below one with
    // state 2 therefore gets 2 as well, and BeginEdit refuses the fields under it.
    const int state = above == 2 || (target && !target->inherits && target->table.isEmpty()) ? 2
                      : target && !target->inherits                                          ? 1
                                                                                             : 0;
    row->setData(ColumnField, kGroupStateRole, state);
    row->setText(ColumnTarget, GroupTargetText(id));
    row->setIcon(ColumnTarget, MappingStripImage("IDB_PM_EXPORT_DATA_TYPES",
                                                 state == 1 && !target->automatic && !target->isNew ? 4 : 8));
    if (state != 1) row->setForeground(ColumnTarget, tree->palette().brush(QPalette::Disabled, QPalette::Text));
  };
  for (int i = 0; i < list->GetCount(); ++i) {
    const auto entry = list->GetAt(i);
    // A group's table shows in the group's row.
    if (m_mapper->IsGroupEntry(*entry)) continue;
    // Null for the entries the export adds itself, such as keys and page images. They are placed
    // directly under the root and named by their kind.
    ITemplateNode* field = m_mapper->FieldOf(*entry);
    QTreeWidgetItem* parent = groups.ParentOf(field, showGroup);
    auto* item = new QTreeWidgetItem(parent);
    item->setData(ColumnField, kMappingEntryRole, i);
    const int kind = entry->GetKind();
    item->setText(ColumnField, field               ? field->GetName().Q()
                               : kind == FMK_Field ? Qel::GetMessageText("MSG_SH_EXPORT_PAGE_IMAGES_FIELD").Q()
                                                   : Qel::GetMessageText("MSG_SH_PRIMARY_KEY_FIELD").Q());
    item->setIcon(ColumnField, field
                                   ? MappingStripImage("IDB_PM_TEMPLATE_NODES_TREE_32", NodeImage(field))
                                   : MappingStripImage("IDB_PM_EXPORT_SERVICE_FIELDS", kind == FMK_ForeignKey ? 1 : 0));
    // Indexing by i works because RebuildTargets has just been run on this same list.
    const Export::CMappedTarget& target = m_targets[size_t(i)];
    // The new-name marker's text is left out of the cell; the automatic one shows.
    QString shown = target.isNew && target.Exported() ? target.column : MappingTargetText(target);
    item->setText(ColumnTarget, shown);
    item->setData(ColumnTarget, kMappingTargetRole, MappingTargetText(target));
    item->setIcon(ColumnTarget,
                  MappingStripImage("IDB_PM_EXPORT_DATA_TYPES", TargetImage(target, target.automatic || target.isNew)));
    if (!target.Exported())
      item->setForeground(ColumnTarget, tree->palette().brush(QPalette::Disabled, QPalette::Text));
    if (m_formatShown) item->setText(ColumnFormat, entry->GetFormat().Q());
  }
  tree->expandAll();
  for (int row : selected)
    if (QTreeWidgetItem* item = ItemOfRow(row)) item->setSelected(true);
  m_updating = false;
}

// Builds the choices for one row: not exported, the automatic name, then the table's columns that
// fit. An empty value stands for not exported, which SetRowTarget reads from an empty text. The
// automatic text is made in the same way there, and that is how the choice is recognised.
std::vector<CFieldMappingDlg::CCandidate> CFieldMappingDlg::Candidates(int row) const {
  std::vector<CCandidate> candidates;
  const Qel::CPtr<IFieldMappingList> list = m_options->GetFieldMappings();
  if (row < 0 || row >= list->GetCount()) return candidates;
  const auto entry = list->GetAt(row);
  // A key column of a data file is always written.
  if (!(m_mapper->IsFileExport() && entry->GetKind() != FMK_Field))
    candidates.push_back({Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q(), QString(), 8});
  QSet<QString> used;
  // The row itself is left out, so the column it has now stays on offer and can be shown as chosen
  // when the editor opens.
  for (size_t i = 0; i < m_targets.size(); ++i)
    if (int(i) != row && m_targets[i].Exported()) used.insert(m_targets[i].column);
  const QString automatic =
      Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString(m_mapper->MakeAutoName(*entry, QString(), {}))).Q();
  candidates.push_back({automatic, automatic, 8});
  ITemplateNode* field = m_mapper->FieldOf(*entry);
  if (const Export::CSchemaTable* table = FindMappingTable(m_schema, m_rootTable, m_targets[size_t(row)].table))
    for (const Export::CSchemaColumn& column : table->columns) {
      bool offered = Export::IsColumnTypeAccepted(field, entry->GetKind(), column.type);
      bool ignoreUse = false;
      // In a database table with a primary key the key entry is offered its key columns, the fields the others;
      // a column that is both may serve the key whoever else uses it.
      if (!m_mapper->IsFileExport() && table->kind == 1) {
        // A keyKind of 2 or 4 is offered to the primary key entry only, 1 to the other entries
        // only, and 3 to both.
        const int key = column.keyKind;
        if (entry->GetKind() == FMK_PrimaryKey) {
          offered = offered && (key == 2 || key == 3 || key == 4);
          ignoreUse = key == 3;
        } else {
          offered = offered && (key == 1 || key == 3);
        }
      }
      // A key column shows the key image whatever its type.
      const int image = column.keyKind == 2 || column.keyKind == 4
                            ? 7
                            : TargetImage({{}, column.name, false, false, column.type}, false);
      if (offered && (ignoreUse || !used.contains(column.name)))
        candidates.push_back({column.name, column.name, image});
    }
  return candidates;
}

// Returns false when the row cannot be edited. The refusals before EndEdit leave an edit that is
// already open as it is.
bool CFieldMappingDlg::BeginEdit(int row) {
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  QTreeWidgetItem* item = ItemOfRow(row);
  // Groups and the definition have no column of their own in a data file.
  if (!tree || !item || row < 0) return false;
  // A field whose group has no table has no column to choose either.
  for (QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
    // The nearest group with a table of its own decides, so the walk stops at 1; a state of 0
    // means the answer lies further up. Reaching the root without a 2 allows the edit.
    const int state = up->data(ColumnField, kGroupStateRole).toInt();
    if (state == 2) return false;
    if (state == 1) break;
  }
  // Committing the previous edit can rebuild the tree and delete the item found above, so it is
  // looked up a second time.
  EndEdit(true, false);
  item = ItemOfRow(row);
  if (!item) return false;
  const Export::CMappedTarget& current = m_targets[size_t(row)];
  m_editRow = row;
  // The typed text: nothing for a field not exported, the automatic name as the list shows it (Enter alone changes
  // nothing), else the column's name without its marker.
  OpenEditor(item, Candidates(row), MappingTargetText(current),
             !current.Exported() ? QString()
             : current.automatic ? MappingTargetText(current)
                                 : current.column);
  return true;
}

// Puts an editable combo box into the target cell, for a field or a group. The caller sets
// m_editRow or m_editGroup first, since EndEdit reads them to know where the text goes. A current
// text that matches no candidate, as with a new column, leaves no list row chosen but is still
// shown for editing.
void CFieldMappingDlg::OpenEditor(QTreeWidgetItem* item, const std::vector<CCandidate>& candidates,
                                  const QString& chosenText, const QString& editText) {
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  auto* combo = new QComboBox;
  combo->setEditable(true);
  // The list holds candidates only; typed text is read from the line edit and never becomes a row.
  combo->setInsertPolicy(QComboBox::NoInsert);
  combo->setIconSize(QSize(16, 15));
  int chosen = -1;
  for (const CCandidate& candidate : candidates) {
    combo->addItem(MappingStripImage("IDB_PM_EXPORT_DATA_TYPES", candidate.image), candidate.text, candidate.value);
    if (candidate.text == chosenText) chosen = combo->count() - 1;
  }
  // Choosing a row replaces the text of the line edit, so the text to edit has to be set after it.
  combo->setCurrentIndex(chosen);
  combo->setEditText(editText);
  m_editor = combo;
  tree->setItemWidget(item, ColumnTarget, combo);
  // Enter and Escape are the editor's, not the dialog's OK and Cancel.
  combo->setProperty("wexWantAllKeys", true);
  combo->lineEdit()->setProperty("wexWantAllKeys", true);
  combo->installEventFilter(m_events.get());
  combo->lineEdit()->installEventFilter(m_events.get());
  // A row chosen in the dropped list, by mouse or keys, is taken when the list closes on it.
  QObject::connect(combo, &QComboBox::activated, combo, [this](int) {
    if (!m_updating) EndEdit(true, true);
  });
  combo->setFocus();
  combo->lineEdit()->selectAll();
}

// The root and the field rows have no group id and read as 0, so a real id never matches them. If
// a group has several rows, the first one is returned.
QTreeWidgetItem* CFieldMappingDlg::ItemOfGroup(int64_t groupId) const {
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) return nullptr;
  for (QTreeWidgetItemIterator it(tree); *it; ++it)
    if ((*it)->data(ColumnField, ExportSettings::CMappingGroupRows::GroupIdRole).toLongLong() == groupId &&
        (*it)->data(ColumnField, kMappingEntryRole).toInt() < 0)
      return *it;
  return nullptr;
}

namespace {

// What choosing a group's first three candidates gives: no table, the table above, an automatic name; any other
// candidate's value is a table's name, which no name of a table begins with.
const QString kGroupNotExported = QStringLiteral("\x01none");
const QString kGroupInTableAbove = QStringLiteral("\x01above");
const QString kGroupAutomatic = QStringLiteral("\x01auto");

// The table of a group's fields as the last rebuild left it: its own, the one above it, or none (not exported).
std::optional<QString> GroupTableOf(const Export::CFieldMapper& mapper,
                                    const std::vector<Export::CMappedTarget>& targets, ITemplateNode* group,
                                    const QString& rootTable) {
  // Goes up from the group and skips those without an entry or with one that inherits; the first
  // that decides gives the result. For T inheriting inside S with table "Orders", the result is
  // "Orders". If none decides, or the group is null, it is the root table; nullopt means not
  // exported.
  for (Qel::CPtr<ITemplateNode> node(group); node; node = node->GetParent()) {
    const int index = mapper.FindGroupEntry(node->GetId());
    if (index < 0 || targets[size_t(index)].inherits) continue;
    if (targets[size_t(index)].table.isEmpty()) return std::nullopt;
    return targets[size_t(index)].table;
  }
  return rootTable;
}

}  // namespace

// Both the text of the group's row and the text SetGroupTarget compares an edit with. As they come
// from one place, leaving the editor without a change changes nothing. The result is empty for a
// file export and for nodes that cannot have a table.
QString CFieldMappingDlg::GroupTargetText(int64_t groupId) const {
  const Qel::CPtr<ITemplateNode> group = m_definition->GetTemplateNodes()->FindById(groupId);
  if (m_rootTable.isEmpty() || !Export::IsTableGroupNode(group.Get())) return {};
  const int index = m_mapper->FindGroupEntry(groupId);
  const std::optional<QString> table = GroupTableOf(*m_mapper, m_targets, group.Get(), m_rootTable);
  if (!table) return Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q();
  if (index < 0 || m_targets[size_t(index)].inherits)
    return Qel::CMessage("MSG_SH_EXPORT_GROUP_IN_TABLE_ABOVE", Qel::CUnicodeString(*table)).Q();
  const Export::CMappedTarget& own = m_targets[size_t(index)];
  return own.automatic ? Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString(own.table)).Q() : own.table;
}

// Offers, in this order: no table, the table above if there is one, an automatic name, and the
// tables of the schema. The first three have marker values in place of names, so a table that
// happens to have the same text as one of them is not confused with it when picked from the list.
std::vector<CFieldMappingDlg::CCandidate> CFieldMappingDlg::GroupCandidates(int64_t groupId) const {
  std::vector<CCandidate> candidates;
  const Qel::CPtr<ITemplateNode> group = m_definition->GetTemplateNodes()->FindById(groupId);
  if (!group) return candidates;
  const QString notExported = Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q();
  candidates.push_back({notExported, kGroupNotExported, 8});
  const std::optional<QString> above = GroupTableOf(*m_mapper, m_targets, group->GetParent().Get(), m_rootTable);
  if (above) {
    const QString inAbove = Qel::CMessage("MSG_SH_EXPORT_GROUP_IN_TABLE_ABOVE", Qel::CUnicodeString(*above)).Q();
    candidates.push_back({inAbove, kGroupInTableAbove, 8});
  }
  // The tables other groups write, and the definition's, are not the automatic name's.
  const int own = m_mapper->FindGroupEntry(groupId);
  const QString current = own >= 0 && !m_targets[size_t(own)].inherits ? m_targets[size_t(own)].table : QString();
  // Names are gathered in lower case, so the names to avoid do not depend on how they are
  // capitalised. The group's own table is not among them.
  QSet<QString> taken{m_rootTable.toLower()};
  for (size_t i = 0; i < m_targets.size(); ++i)
    if (int(i) != own && m_targets[i].group && !m_targets[i].inherits && !m_targets[i].table.isEmpty())
      taken.insert(m_targets[i].table.toLower());
  const QString automatic =
      Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString(m_mapper->MakeTableName(group.Get(), taken))).Q();
  candidates.push_back({automatic, kGroupAutomatic, 8});
  // Never a table above the group (its rows are that table's rows), except the one it has now.
  QSet<QString> ancestors{m_rootTable};
  for (Qel::CPtr<ITemplateNode> up = group->GetParent(); up; up = up->GetParent()) {
    const int index = m_mapper->FindGroupEntry(up->GetId());
    if (index >= 0 && !m_targets[size_t(index)].inherits && !m_targets[size_t(index)].table.isEmpty())
      ancestors.insert(m_targets[size_t(index)].table);
  }
  // Kept when it is not above the group, or when it is the group's present table. Without the
  // second condition, a group already set to such a table could not show its own choice in the
  // list.
  for (const Export::CSchemaTable& table : m_schema)
    if (!ancestors.contains(table.name) || table.name == current)
      candidates.push_back({table.name, table.name, table.kind == 1 ? 6 : 4});
  return candidates;
}

// Works like BeginEdit: whether the group can be edited is checked before another edit is ended,
// and the row is looked up again afterwards. A nonzero m_editGroup makes EndEdit treat the text as
// a group's.
bool CFieldMappingDlg::BeginGroupEdit(int64_t groupId) {
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  const Qel::CPtr<ITemplateNode> group = m_definition->GetTemplateNodes()->FindById(groupId);
  if (!tree || m_rootTable.isEmpty() || !Export::IsTableGroupNode(group.Get()) || !ItemOfGroup(groupId)) return false;
  EndEdit(true, false);
  QTreeWidgetItem* item = ItemOfGroup(groupId);
  if (!item) return false;
  const QString shown = GroupTargetText(groupId);
  const int index = m_mapper->FindGroupEntry(groupId);
  const bool ownTable = index >= 0 && !m_targets[size_t(index)].inherits && !m_targets[size_t(index)].table.isEmpty();
  m_editGroup = groupId;
  // A table of its own is edited by its name; the other choices keep their shown text.
  OpenEditor(item, GroupCandidates(groupId), shown,
             ownTable && !m_targets[size_t(index)].automatic ? m_targets[size_t(index)].table : shown);
  return true;
}

// Takes either the text of a candidate or its value, because EndEdit passes the value for a row
// picked from the list and the typed text otherwise. An empty text means not exported, and a text
// that fits no candidate is the name of a table.
void CFieldMappingDlg::SetGroupTarget(int64_t groupId, const QString& text) {
  const Qel::CPtr<ITemplateNode> group = m_definition->GetTemplateNodes()->FindById(groupId);
  if (m_rootTable.isEmpty() || !Export::IsTableGroupNode(group.Get())) Qel::GenerateInternalError();
  const QString typed = text.trimmed();
  if (typed == GroupTargetText(groupId)) {
    Rebuild();
    return;
  }
  // A candidate by its shown text, or by what the dropped list's row gives.
  const std::vector<CCandidate> candidates = GroupCandidates(groupId);
  const auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                   [&](const CCandidate& c) { return typed == c.text || typed == c.value; });
  const QString value = typed.isEmpty() ? kGroupNotExported : chosen != candidates.end() ? chosen->value : QString();
  // The entry tells the four cases apart like this: excluded is not exported, not excluded with an
  // empty target uses the table above, the automatic marker alone asks for an automatic name, and
  // anything else is a table name.
  const Qel::CPtr<IFieldMapping> entry = m_mapper->GroupEntry(group.Get());
  if (value == kGroupNotExported) {
    entry->SetExcluded(true);
    entry->SetTarget({});
  } else if (value == kGroupInTableAbove) {
    entry->SetExcluded(false);
    entry->SetTarget({});
  } else if (value == kGroupAutomatic) {
    entry->SetExcluded(false);
    entry->SetTarget(Qel::CUnicodeString(Export::AutoNameMarker));
  } else {
    // A table of the database by its exact name; anything else is a table the export makes.
    const QString name = Export::RemoveNameMarkers(value.isEmpty() ? typed : value).trimmed();
    const bool existing = std::any_of(m_schema.begin(), m_schema.end(),
                                      [&](const Export::CSchemaTable& table) { return table.name == name; });
    // With "Orders" in the schema, typing "Orders" stores that name as it is; typing "orders"
    // stores it with the new-name marker, because the comparison is exact.
    entry->SetExcluded(false);
    entry->SetTarget(Qel::CUnicodeString(existing ? name : name + Export::NewNameMarker));
  }
  Rebuild();
}

// Closes the editor and, with commit, applies its text. With takeSelection the value of the chosen
// list row is used instead of the text. Without commit, the tree is rebuilt from the unchanged
// entries.
void CFieldMappingDlg::EndEdit(bool commit, bool takeSelection) {
  if (!m_editor || m_ending) return;
  // Hiding the combo box and moving the focus can bring events back here; this flag and the
  // cleared m_editor make such calls return at once.
  m_ending = true;
  QComboBox* combo = m_editor;
  const int row = m_editRow;
  QString text;
  bool apply = commit;
  if (commit) {
    const int s = combo->currentIndex();
    if (takeSelection && s >= 0 && s < combo->count())
      text = combo->itemData(s).toString();
    else
      text = combo->currentText().trimmed();
  }
  // Text, row and group are copied before the members are cleared, since clearing them is what
  // marks the edit as over for the handlers that run below.
  const int64_t group = m_editGroup;
  m_editor = nullptr;
  m_editRow = -1;
  m_editGroup = 0;
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  combo->removeEventFilter(m_events.get());
  combo->lineEdit()->removeEventFilter(m_events.get());
  combo->hide();
  if (tree)
    if (QTreeWidgetItem* item = group ? ItemOfGroup(group) : ItemOfRow(row)) tree->removeItemWidget(item, ColumnTarget);
  // Not deleted directly, because this method may be running inside one of the combo box's own
  // signals or events.
  combo->deleteLater();
  m_ending = false;
  if (tree) tree->setFocus();
  // Done last, when no editor is left: both setters call Rebuild, which calls EndEdit again, and
  // that call then finds nothing to close.
  if (apply && group)
    SetGroupTarget(group, text);
  else if (apply && row >= 0)
    SetRowTarget(row, text);
  else if (!m_rebuilding)
    Rebuild();
}

// Starts edits from the tree: F2 with a single selected row, or a click on the target column. The
// clicks themselves are passed on, so the tree still selects rows as usual.
bool CFieldMappingDlg::OnTreeEvent(QObject* watched, QEvent* event) {
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) return false;
  if (event->type() == QEvent::KeyPress && watched == tree) {
    const auto* key = static_cast<QKeyEvent*>(event);
    const std::vector<int> rows = SelectedRows();
    if (key->key() == Qt::Key_F2 && !m_editor && rows.size() == 1 && tree->selectedItems().size() == 1) {
      BeginEdit(rows.front());
      return true;
    }
    if (key->key() == Qt::Key_F2 && !m_editor && rows.empty() && tree->selectedItems().size() == 1) {
      const QTreeWidgetItem* item = tree->selectedItems().front();
      // The root has no group id and reads as 0, so F2 on it is used up without opening anything.
      if (const qlonglong group = item->data(ColumnField, ExportSettings::CMappingGroupRows::GroupIdRole).toLongLong())
        BeginGroupEdit(group);
      return true;
    }
    return false;
  }
  if (event->type() == QEvent::MouseButtonPress && watched == tree->viewport()) {
    // Ends the edit on the press, which may rebuild the tree. The release below therefore looks up
    // the item under the mouse afresh.
    EndEdit(true, false);
    return false;
  }
  if (event->type() == QEvent::MouseButtonRelease && watched == tree->viewport()) {
    const auto* mouse = static_cast<QMouseEvent*>(event);
    QTreeWidgetItem* item = tree->itemAt(mouse->position().toPoint());
    const int column = tree->columnAt(mouse->position().toPoint().x());
    // By the time the button is released the press has already selected the row, so one click on
    // the target column is enough. A click that leaves several rows selected opens no editor.
    if (item && column == ColumnTarget && tree->selectedItems().size() == 1 && item->isSelected() &&
        item->data(ColumnField, kMappingEntryRole).toInt() >= 0)
      BeginEdit(item->data(ColumnField, kMappingEntryRole).toInt());
    else if (item && column == ColumnTarget && tree->selectedItems().size() == 1 && item->isSelected())
      if (const qlonglong group = item->data(ColumnField, ExportSettings::CMappingGroupRows::GroupIdRole).toLongLong())
        BeginGroupEdit(group);
  }
  return false;
}

// Handles keys and the loss of focus for the open editor. While the dropped list is showing,
// Enter, Escape and the arrow keys are left to the combo box, and the choice comes back through
// its activated signal.
bool CFieldMappingDlg::OnEditorEvent(QObject* watched, QEvent* event) {
  QComboBox* combo = m_editor;
  if (!combo) return false;
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (combo->view()->isVisible()) return false;
      EndEdit(true, false);
      return true;
    case Qt::Key_Escape:
      if (combo->view()->isVisible()) return false;
      EndEdit(false, false);
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down: {
      if (combo->view()->isVisible()) return false;
      // The row moves by one within the list, and the text follows it; the key is used up at either end.
      const int next = combo->currentIndex() + (key->key() == Qt::Key_Up ? -1 : 1);
      if (next >= 0 && next < combo->count()) {
        combo->setCurrentIndex(next);
        // Not exported and the automatic name keep their shown text; a column is its name.
        combo->setEditText(combo->itemText(next));
      }
      return true;
    }
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      // Used up, so that these keys do not change the chosen row.
      return true;
    default:
      return false;
    }
  }
  if (event->type() == QEvent::FocusOut && watched == combo->lineEdit()) {
    // The focus going to the combo's own dropped list ends nothing: the list closing decides.
    if (combo->view()->isVisible()) return false;
    QWidget* now = QApplication::focusWidget();
    // Focus that stays inside the combo box or goes to the window of its list still belongs to the
    // same edit.
    if (now && (now == combo || combo->isAncestorOf(now) || now->window() == combo->view()->window())) return false;
    const auto* focus = static_cast<QFocusEvent*>(event);
    if (focus->reason() == Qt::PopupFocusReason) return false;
    // Decided only after the focus change is complete, when it is known where the focus ended up.
    // With the combo box as context the call is dropped if it has been deleted, and the comparison
    // with m_editor covers an edit that has ended or been replaced meanwhile.
    QTimer::singleShot(0, combo, [this, combo] {
      if (m_editor == combo && !combo->view()->isVisible() && !combo->hasFocus() && !combo->lineEdit()->hasFocus())
        EndEdit(true, false);
    });
  }
  return false;
}

// Applies the text of a field's cell. It is matched in turn with the text now shown, not exported,
// the automatic name, and a column of the table; whatever is left becomes a new column.
void CFieldMappingDlg::SetRowTarget(int row, const QString& text) {
  const Qel::CPtr<IFieldMappingList> list = m_options->GetFieldMappings();
  if (row < 0 || row >= list->GetCount()) Qel::GenerateInternalError();
  const Qel::CPtr<IFieldMapping> entry = list->GetAt(row);
  const QString typed = text.trimmed();
  const QString automatic =
      Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString(m_mapper->MakeAutoName(*entry, QString(), {}))).Q();
  const Export::CMappedTarget& current = m_targets[size_t(row)];
  const QString currentShown =
      !current.Exported() ? Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q()
      : current.automatic ? Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString(current.column)).Q()
      : current.isNew     ? Qel::CMessage("MSG_SH_NEW_EXPORT_FIELD", Qel::CUnicodeString(current.column)).Q()
                          : current.column;
  // More than a shortcut: the shown text of a new or automatic column has wording around the name,
  // and going on with it could make a column named after the whole text.
  if (typed == currentShown) return;
  if (typed.isEmpty() || typed == Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q()) {
    // A field that is not exported keeps neither target nor format, so including it again later
    // starts from nothing.
    entry->SetExcluded(true);
    entry->SetTarget({});
    entry->SetFormat({});
  } else if (typed == automatic) {
    m_mapper->AutoMap(*entry, false);
  } else {
    // A column of the schema by its name; anything else is a new column under the typed name.
    const Export::CSchemaTable* table = FindMappingTable(m_schema, m_rootTable, m_targets[size_t(row)].table);
    // An existing column is stored under its plain name. Any other name gets the new-name marker,
    // after typed markers are removed so that it is not there twice.
    const bool existing = Export::FindSchemaColumn(table, typed, FMK_Field) >= 0;
    entry->SetExcluded(false);
    entry->SetTarget(Qel::CUnicodeString(existing ? typed : Export::RemoveNameMarkers(typed) + Export::NewNameMarker));
  }
  Rebuild();
}

// AutoMap changes the entries in place and leaves the list's order alone, so the row numbers stay
// valid through the loop and one Rebuild at the end is enough.
void CFieldMappingDlg::AutoMapSelected(bool createNew) {
  for (int row : SelectedRows()) m_mapper->AutoMap(*m_options->GetFieldMappings()->GetAt(row), createNew);
  Rebuild();
}

// Leaves each selected entry as SetRowTarget leaves one whose cell was emptied.
void CFieldMappingDlg::OnExclude() {
  for (int row : SelectedRows()) {
    const auto entry = m_options->GetFieldMappings()->GetAt(row);
    entry->SetExcluded(true);
    entry->SetTarget({});
    entry->SetFormat({});
  }
  Rebuild();
}

// Moves the single selected entry by one place in the mapping list. Nothing happens at either end
// of the list, or when the selection is not exactly one row.
void CFieldMappingDlg::MoveSelected(bool down) {
  const std::vector<int> rows = SelectedRows();
  if (rows.size() != 1) return;
  const int from = rows.front(), to = down ? from + 1 : from - 1;
  const Qel::CPtr<IFieldMappingList> list = m_options->GetFieldMappings();
  if (to < 0 || to >= list->GetCount()) return;
  // The key column of a table stays first.
  if (list->GetAt(to)->GetKind() != FMK_Field || list->GetAt(from)->GetKind() != FMK_Field) return;
  list->Move(from, to);
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  // Rebuild selects rows again by index, and after the move the old index belongs to the
  // neighbour. Moving entry 3 down puts it at 4; without this, row 3 would be selected along with
  // it.
  if (tree) tree->clearSelection();
  Rebuild();
  if (QTreeWidgetItem* item = tree ? ItemOfRow(to) : nullptr) {
    item->setSelected(true);
    tree->setCurrentItem(item, ColumnField, QItemSelectionModel::Select);
  }
}

// True when each selected row is exported, has columnType 0 and is of the same kind as the first
// one. A date and a number together give kinds 1 and 2, so no common format can be set.
bool CFieldMappingDlg::CanEditFormat() const {
  if (!m_formatShown) return false;
  const std::vector<int> rows = SelectedRows();
  if (rows.empty()) return false;
  const int kind = FormatKind(rows.front());
  if (kind == 0) return false;
  for (int row : rows)
    if (FormatKind(row) != kind || m_targets[size_t(row)].columnType != 0 || !m_targets[size_t(row)].Exported())
      return false;
  return true;
}

void CFieldMappingDlg::OnEditFormat() {
  if (!CanEditFormat()) return;
  const std::vector<int> rows = SelectedRows();
  const Qel::CPtr<IFieldMappingList> list = m_options->GetFieldMappings();
  // One format for all the rows: theirs when they share it (empty ones aside), else the default.
  QString format;
  for (int row : rows) {
    const QString own = list->GetAt(row)->GetFormat().Q();
    if (own == format) continue;
    if (!format.isEmpty()) {
      format.clear();
      break;
    }
    format = own;
  }
  // CanEditFormat has made sure that the selected rows are all of one kind, so the first one
  // speaks for them. Kind 1 opens the date dialog; 2 and 10 open the number dialog, where 10
  // limits the decimals to 4.
  const int kind = FormatKind(rows.front());
  if (format.isEmpty())
    format = QString::fromLatin1(kind == 1 ? Export::DefaultDateExportFormat : Export::DefaultNumberExportFormat);
  QString result;
  if (kind == 1) {
    CDateFormatStringDlg dialog(GetSafeHwnd(), format);
    if (dialog.DoModal() != Qel::IDOK) return;
    result = dialog.GetFormat();
  } else {
    CNumberFormatStringDlg dialog(GetSafeHwnd(), format, kind == 10);
    if (dialog.DoModal() != Qel::IDOK) return;
    result = dialog.GetFormat();
  }
  for (int row : rows) list->GetAt(row)->SetFormat(Qel::CUnicodeString(result));
  Rebuild();
}

// Uses the same conditions as the commands themselves: the up and down buttons need a neighbour of
// kind FMK_Field, as MoveSelected does. The range is tested before GetAt, so the first and last
// rows never ask for an entry outside the list.
void CFieldMappingDlg::DoUpdateUI() {
  const std::vector<int> rows = SelectedRows();
  const auto enable = [&](Wex::UINT id, bool enabled) {
    if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(enabled);
  };
  const Qel::CPtr<IFieldMappingList> list = m_options->GetFieldMappings();
  const bool oneField = rows.size() == 1 && list->GetAt(rows.front())->GetKind() == FMK_Field;
  enable(IDC_AUTO_NEW, !rows.empty() && !m_mapper->IsFileExport());
  enable(IDC_AUTO, !rows.empty());
  enable(IDC_EXCLUDE, !rows.empty());
  enable(IDC_UP, oneField && rows.front() > 0 && list->GetAt(rows.front() - 1)->GetKind() == FMK_Field);
  enable(IDC_DOWN,
         oneField && rows.front() + 1 < list->GetCount() && list->GetAt(rows.front() + 1)->GetKind() == FMK_Field);
  enable(IDC_FORMAT, CanEditFormat());
}

void CFieldMappingDlg::OnOK() {
  // Looks at the targets of the last Rebuild. If none is exported the message appears and the
  // dialog stays open, so a mapping that writes nothing cannot be accepted.
  if (std::none_of(m_targets.begin(), m_targets.end(), [](const auto& t) { return t.Exported(); })) {
    Qel::MessageBoxW(Qel::CMessage("ERR_SH_EXPORT_NOTHING_TO_EXPORT"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                     GetSafeHwnd());
    return;
  }
  Wex::CDialog::OnOK();
}

// ---- CExportDataFormatOptions

WEX_MESSAGE_MAP(CExportDataFormatOptions, Wex::CDialog,
                {Wex::MapControl(Wex::CBN_SELCHANGE, CExportDataFormatOptions::IDC_FORMAT,
                                 &CExportDataFormatOptions::OnFormatChanged),
                 Wex::MapControl(Wex::CBN_SELCHANGE, CExportDataFormatOptions::IDC_EXCEL_FORMAT,
                                 &CExportDataFormatOptions::OnFormatChanged),
                 Wex::MapControl(Wex::CBN_SELCHANGE, CExportDataFormatOptions::IDC_ENCODING,
                                 &CExportDataFormatOptions::OnEncodingChanged),
                 Wex::MapControl(Wex::BN_CLICKED, CExportDataFormatOptions::IDC_MAPPING,
                                 &CExportDataFormatOptions::OnFieldMapping),
                 Wex::MapControl(Wex::BN_CLICKED, CExportDataFormatOptions::IDC_PER_ROW,
                                 &CExportDataFormatOptions::OnPerRowClicked)})

CExportDataFormatOptions::CExportDataFormatOptions(Wex::HWND parent, IFileExportOptions* options,
                                                   IDocumentTemplate* definition)
    : Wex::CDialog("IDD_SH_EXPORT_DATA_FORMAT_OPTIONS"),
      m_parent(parent),
      m_options(options),
      m_definition(definition) {
  // Unlike the mapping dialog, this one changes the options it was given, and some changes come
  // before OK: a new format and a click on the per-row box take effect at once.
  if (!options) Qel::GenerateInternalError();
}

bool CExportDataFormatOptions::OnInitDialog() {
  if (!m_definition) Show(*this, IDC_MAPPING, false);
  // Legacy spreadsheets stay readable in stored options but are not offered: a stored one is shown with the note
  // that an export refuses it.
  QComboBox* format = Combo(*this, IDC_FORMAT);
  for (int f : {DFF_Xml, DFF_Csv, DFF_Txt, DFF_Dbf}) format->addItem(Qel::GetMessageText(formatCaptions[f]).Q(), f);
  if (m_options->GetFileFormat() == DFF_Xls)
    format->insertItem(0, Qel::GetMessageText(formatCaptions[DFF_Xls]).Q(), int(DFF_Xls));
  QComboBox* separator = Combo(*this, IDC_SEPARATOR);
  // The items show names such as the one for a tab, and their data holds the character itself. The
  // list is editable so that another character can be typed.
  separator->setEditable(true);
  separator->addItem(Qel::GetMessageText("MSG_SH_TAB").Q(), QStringLiteral("\t"));
  separator->addItem(Qel::GetMessageText("MSG_SH_COMMA").Q(), QStringLiteral(","));
  separator->addItem(Qel::GetMessageText("MSG_SH_SEMICOLON").Q(), QStringLiteral(";"));
  separator->addItem(Qel::GetMessageText("MSG_SH_SPACE").Q(), QStringLiteral(" "));
  QComboBox* excel = Combo(*this, IDC_EXCEL_FORMAT);
  excel->addItem(Qel::GetMessageText("MSG_SH_EXCEL_FORMAT_DOUBLE_STREAM").Q(), 2);
  excel->addItem(Qel::GetMessageText("MSG_SH_EXCEL_FORMAT_BIFF8").Q(), 1);
  excel->addItem(Qel::GetMessageText("MSG_SH_EXCEL_FORMAT_BIFF5").Q(), 0);
  return Wex::CDialog::OnInitDialog();
}

int CExportDataFormatOptions::SelectedFormat() const { return ComboData(*this, IDC_FORMAT); }
int CExportDataFormatOptions::SelectedExcelFormat() const { return ComboData(*this, IDC_EXCEL_FORMAT); }

// The Excel format decides between the ANSI and the UTF-8 row for DFF_Xls; the stored one is used
// while its list has no choice. The choice in the encoding list is lost here, so the caller has to
// select a row again where it matters.
void CExportDataFormatOptions::FillEncodings(int format) {
  QComboBox* list = Combo(*this, IDC_ENCODING);
  const QSignalBlocker quiet(list);
  list->clear();
  const int excel = SelectedExcelFormat() >= 0 ? SelectedExcelFormat() : m_options->GetExcelFormat();
  for (int row : EncodingRowsOfFormat(format, excel))
    list->addItem(Qel::GetMessageText(GetEncodingRow(row).caption).Q(), row);
}

// Depends on the row chosen in the encoding list, so that must be set first. A Unicode encoding
// leaves the automatic entry alone in the list, and DoUpdateUI then disables it.
void CExportDataFormatOptions::FillCodePages() {
  QComboBox* list = Combo(*this, IDC_CODE_PAGE);
  const QSignalBlocker quiet(list);
  list->clear();
  list->addItem(Qel::GetMessageText("MSG_SH_CP_AUTO").Q(), 0);
  const int row = ComboData(*this, IDC_ENCODING);
  if (row >= 0 && GetEncodingRow(row).encodingType != EET_Unicode)
    for (const auto& [id, name] : CodePagesOfType(GetEncodingRow(row).encodingType)) list->addItem(name, id);
  list->setCurrentIndex(0);
}

void CExportDataFormatOptions::ShowFormatPart(int format) {
  Show(*this, IDC_TEXT_GROUP, format == DFF_Txt || format == DFF_Csv);
  Show(*this, IDC_XML_GROUP, format == DFF_Xml);
  Show(*this, IDC_EXCEL_GROUP, format == DFF_Xls);
  // A record per table row: the files written row by row; values in their own types: the files that have types.
  Show(*this, IDC_PER_ROW, format != DFF_Xml);
  Show(*this, IDC_TYPED, format == DFF_Xml || format == DFF_Dbf || format == DFF_Xls);
}

// Loads the controls from the options, or checks and saves them. The loading order matters: the
// Excel format is selected before the encodings are filled, as FillEncodings reads it, and the
// encoding before the code pages, which depend on it.
void CExportDataFormatOptions::DoDataExchange(Wex::CDataExchange& dx) {
  const int format = dx.IsLoading() ? m_options->GetFileFormat() : SelectedFormat();
  if (dx.IsLoading()) {
    SelectData(*this, IDC_EXCEL_FORMAT, m_options->GetExcelFormat());
    SelectData(*this, IDC_FORMAT, format);
    FillEncodings(format);
    ShowFormatPart(format);
    const std::vector<int> rows = EncodingRowsOfFormat(format, m_options->GetExcelFormat());
    // Options whose encoding the format does not offer show its first one, which a save then stores.
    int row = FindEncodingRow(rows, m_options->GetEncodingType(), m_options->GetUnicodeForm());
    if (row < 0) row = rows.front();
    SelectData(*this, IDC_ENCODING, row);
    FillCodePages();
    if (m_options->GetEncodingType() != EET_Unicode) SelectData(*this, IDC_CODE_PAGE, m_options->GetCodePage());
    // A stored code page that this computer's iconv does not know is not in the list; the choice
    // then goes back to the automatic entry.
    if (Combo(*this, IDC_CODE_PAGE)->currentIndex() < 0) Combo(*this, IDC_CODE_PAGE)->setCurrentIndex(0);
    QComboBox* separator = Combo(*this, IDC_SEPARATOR);
    const int found = separator->findData(m_options->GetCellSeparator().Q());
    separator->setCurrentIndex(found);
    // A separator outside the list is shown as typed text. It is set after the index, because an
    // index of -1 clears the line edit.
    if (found < 0) separator->setEditText(m_options->GetCellSeparator().Q());
    // One bit for each box: 1, 2, 4 and 8. A value of 10 ticks IDC_XML_ONE_LINE and IDC_XML_BOM.
    // SaveFormatProperties puts the value together with the same bits.
    const int flags = m_options->GetXmlFlags();
    CheckDlgButton(IDC_XML_EMPTY, flags & 1 ? 1 : 0);
    CheckDlgButton(IDC_XML_ONE_LINE, flags & 2 ? 1 : 0);
    CheckDlgButton(IDC_XML_NO_DECLARATION, flags & 4 ? 1 : 0);
    CheckDlgButton(IDC_XML_BOM, flags & 8 ? 1 : 0);
    CheckDlgButton(IDC_PER_ROW, m_options->GetFormatOption11() ? 1 : 0);
    CheckDlgButton(IDC_TYPED, m_options->GetFormatOption27() ? 1 : 0);
    return;
  }
  // The separator: a row of the list, or one typed character.
  if ((format == DFF_Txt || format == DFF_Csv) && !IsSeparatorRowChosen()) {
    // The length is checked only for text that is not the caption of a list row; a caption is
    // longer than one character but stands for a single one.
    const QString typed = Combo(*this, IDC_SEPARATOR)->currentText();
    if (typed.isEmpty()) dx.Fail(IDC_SEPARATOR, Qel::CMessage("MSG_SH_SELECT_CELL_SEPARATOR"));
    if (typed.size() > 1) dx.Fail(IDC_SEPARATOR, Qel::CMessage("MSG_SH_SEPARATOR_TOO_LONG"));
  }
  if (!dx.IsSaving()) return;
  // The defaults for the new format are applied first, so that the encoding and the other settings
  // read from the controls below replace them.
  if (format != m_options->GetFileFormat()) {
    m_options->SetFileFormat(format);
    ApplyDataFileFormatDefaults(*m_options);
  }
  const int row = ComboData(*this, IDC_ENCODING);
  // Only the part that belongs to the encoding is written: a Unicode encoding keeps the stored
  // code page, and the others keep the stored Unicode form. A code page list without a choice
  // gives -1, which is stored as 0, automatic.
  if (row >= 0) {
    m_options->SetEncodingType(GetEncodingRow(row).encodingType);
    if (GetEncodingRow(row).encodingType == EET_Unicode)
      m_options->SetUnicodeForm(GetEncodingRow(row).unicodeForm);
    else
      m_options->SetCodePage(std::max(0, ComboData(*this, IDC_CODE_PAGE)));
  }
  m_options->SetFormatOption21(true);
  SaveFormatProperties(format);
}

// Compares the text, not the current index, since typing into an editable combo box leaves the
// index where it was.
bool CExportDataFormatOptions::IsSeparatorRowChosen() const {
  QComboBox* separator = Combo(*this, IDC_SEPARATOR);
  return separator->findText(separator->currentText()) >= 0;
}

// Writes only the settings that belong to the given format. It is called on saving, and also with
// the old format when another is chosen, while the controls still show the old values.
void CExportDataFormatOptions::SaveFormatProperties(int format) {
  if (format == DFF_Txt || format == DFF_Csv) {
    QComboBox* separator = Combo(*this, IDC_SEPARATOR);
    const int row = separator->findText(separator->currentText());
    // Picking the comma's row stores "," and not its caption; typed text is stored as it is.
    const QString cellSeparator = row >= 0 ? separator->itemData(row).toString() : separator->currentText();
    // A typed separator the check would refuse is not kept.
    if (row >= 0 || cellSeparator.size() == 1) m_options->SetCellSeparator(Qel::CUnicodeString(cellSeparator));
  }
  if (format == DFF_Xml)
    m_options->SetXmlFlags(
        (IsDlgButtonChecked(IDC_XML_EMPTY) ? 1 : 0) | (IsDlgButtonChecked(IDC_XML_ONE_LINE) ? 2 : 0) |
        (IsDlgButtonChecked(IDC_XML_NO_DECLARATION) ? 4 : 0) | (IsDlgButtonChecked(IDC_XML_BOM) ? 8 : 0));
  if (format == DFF_Xls && SelectedExcelFormat() >= 0) m_options->SetExcelFormat(SelectedExcelFormat());
  // Each box only for the formats that show it: the other option keeps what it has.
  if (format != DFF_Xml) m_options->SetFormatOption11(IsDlgButtonChecked(IDC_PER_ROW) == 1);
  if (format == DFF_Xml || format == DFF_Dbf || format == DFF_Xls)
    m_options->SetFormatOption27(IsDlgButtonChecked(IDC_TYPED) == 1);
}

void CExportDataFormatOptions::OnPerRowClicked() {
  // The records change shape: the mapping made for the other one goes at once (Cancel gives the caller back its own).
  const Qel::CPtr<IFieldMappingList> mappings = m_options->GetFieldMappings();
  if (!mappings) Qel::GenerateInternalError();
  // Goes from the last entry to the first, so that removing one does not shift those still to be
  // removed.
  for (int i = mappings->GetCount() - 1; i >= 0; --i) mappings->Remove(i);
}

// Serves both the format list and the Excel format list. LoadData at the end fills the controls
// from the changed options; the choices it makes in the format and encoding lists have their
// signals blocked.
void CExportDataFormatOptions::OnFormatChanged() {
  const int format = SelectedFormat();
  if (format < 0) return;
  if (format == m_options->GetFileFormat() && SelectedExcelFormat() == m_options->GetExcelFormat()) return;
  // What was set for the old format stays with the options (a return to it finds it); the new format starts from
  // its own encoding, and the mapping of the old one goes.
  SaveFormatProperties(m_options->GetFileFormat());
  m_options->SetFileFormat(format);
  if (SelectedExcelFormat() >= 0) m_options->SetExcelFormat(SelectedExcelFormat());
  ApplyDataFileFormatDefaults(*m_options);
  LoadData();
}

// The pages belong to the type of the encoding, so a new encoding gets a new list and starts at
// the automatic entry.
void CExportDataFormatOptions::OnEncodingChanged() { FillCodePages(); }

void CExportDataFormatOptions::OnFieldMapping() {
  if (!m_definition) return;
  // The mapping sees the format and settings chosen so far.
  if (!SaveData()) return;
  CFieldMappingDlg dialog(GetSafeHwnd(), m_options.Get(), m_definition.Get());
  if (dialog.DoModal() != Qel::IDOK) return;
  // The mapping dialog edited a duplicate, so its options are copied back as a whole. SaveData has
  // already put the control values into them, so those are not lost.
  Qel::CopyObject(*m_options, *dialog.GetOptions());
}

// A list with fewer than two entries leaves nothing to choose and is disabled: DBF offers only the
// OEM encoding, so its encoding list is greyed.
void CExportDataFormatOptions::DoUpdateUI() {
  Combo(*this, IDC_ENCODING)->setEnabled(Combo(*this, IDC_ENCODING)->count() >= 2);
  Combo(*this, IDC_CODE_PAGE)->setEnabled(Combo(*this, IDC_CODE_PAGE)->count() >= 2);
  Show(*this, IDC_EXCEL_REFUSED, SelectedFormat() == DFF_Xls);
}
