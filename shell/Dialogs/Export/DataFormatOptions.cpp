#include "Dialogs/Export/DataFormatOptions.h"

#include "Dialogs/Export/ExportDefaults.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QTreeWidget>
#include <algorithm>
#include <iconv.h>

using namespace FormsController;

namespace ExportSettings {

namespace {

const CEncodingRow encodingRows[EncodingRowCount] = {
    {"MSG_SH_UTF8", EET_Unicode, EUF_Utf8},
    {"MSG_SH_UTF16_LITTLE_ENDIAN", EET_Unicode, EUF_Utf16LittleEndian},
    {"MSG_SH_UTF16_BIG_ENDIAN", EET_Unicode, EUF_Utf16BigEndian},
    {"MSG_SH_ANSI", EET_Ansi, EUF_Utf8},
    {"MSG_SH_OEM", EET_Oem, EUF_Utf8},
};

// Windows code pages by type, with the character set iconv knows them by.
struct CCodePage {
  int id;
  int type;
  const char* name;
};
const CCodePage codePages[] = {
    {437, EET_Oem, "IBM437"},          {850, EET_Oem, "IBM850"},          {852, EET_Oem, "IBM852"},
    {855, EET_Oem, "IBM855"},          {857, EET_Oem, "IBM857"},          {860, EET_Oem, "IBM860"},
    {861, EET_Oem, "IBM861"},          {863, EET_Oem, "IBM863"},          {865, EET_Oem, "IBM865"},
    {866, EET_Oem, "IBM866"},          {869, EET_Oem, "IBM869"},          {874, EET_Ansi, "windows-874"},
    {1250, EET_Ansi, "windows-1250"},  {1251, EET_Ansi, "windows-1251"},  {1252, EET_Ansi, "windows-1252"},
    {1253, EET_Ansi, "windows-1253"},  {1254, EET_Ansi, "windows-1254"},  {1255, EET_Ansi, "windows-1255"},
    {1256, EET_Ansi, "windows-1256"},  {1257, EET_Ansi, "windows-1257"},  {1258, EET_Ansi, "windows-1258"},
};

const char* const formatCaptions[] = {"MSG_SH_EXPORT_TXT", "MSG_SH_EXPORT_CSV", "MSG_SH_EXPORT_DBF",
                                      "MSG_SH_EXPORT_XML", "MSG_SH_EXPORT_XLS"};

QComboBox* Combo(const Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

int ComboData(const Wex::CDialog& dialog, Wex::UINT id) {
  QComboBox* combo = Combo(dialog, id);
  return combo->currentIndex() >= 0 ? combo->currentData().toInt() : -1;
}

void SelectData(const Wex::CDialog& dialog, Wex::UINT id, int value) {
  QComboBox* combo = Combo(dialog, id);
  const QSignalBlocker quiet(combo);
  combo->setCurrentIndex(combo->findData(value));
}

void Show(const Wex::CDialog& dialog, Wex::UINT id, bool shown) {
  if (Wex::HWND control = dialog.GetDlgItem(id)) control->setVisible(shown);
}

}  // namespace

const CEncodingRow& GetEncodingRow(int row) {
  if (row < 0 || row >= EncodingRowCount) Qel::GenerateInternalError();
  return encodingRows[row];
}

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

int FindEncodingRow(const std::vector<int>& rows, int encodingType, int unicodeForm) {
  for (int row : rows)
    if (encodingRows[row].encodingType == encodingType &&
        (encodingType != EET_Unicode || encodingRows[row].unicodeForm == unicodeForm))
      return row;
  return -1;
}

std::vector<std::pair<int, QString>> CodePagesOfType(int encodingType) {
  std::vector<std::pair<int, QString>> pages;
  for (const CCodePage& page : codePages) {
    if (page.type != encodingType) continue;
    // Only what this computer can write.
    const iconv_t probe = iconv_open(page.name, "UTF-8");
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
    : Wex::CDialog("IDD_SH_DATE_FORMAT_STRING"), m_parent(parent), m_parts(Export::SplitDateFormat(format)),
      m_format(format) {}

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

void CDateFormatStringDlg::DoUpdateUI() {
  if (Wex::HWND separator = GetDlgItem(IDC_TIME_SEPARATOR)) separator->setEnabled(ComboData(*this, IDC_TIME) != 0);
}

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
  m_parts = {int(order), year == 1, dateSeparator.Q().trimmed(), int(time), timeSeparator.Q().trimmed()};
  m_format = Export::BuildDateFormat(m_parts);
}

// ---- CNumberFormatStringDlg

CNumberFormatStringDlg::CNumberFormatStringDlg(Wex::HWND parent, const QString& format, bool currency)
    : Wex::CDialog("IDD_SH_NUMBER_FORMAT_STRING"), m_parent(parent), m_currency(currency) {
  if (const auto parts = Export::SplitNumberFormat(format); parts && !parts->separator.isEmpty()) {
    m_separator = parts->separator;
    m_precision = std::min(parts->precision, currency ? 4 : 5);
  }
}

bool CNumberFormatStringDlg::OnInitDialog() {
  for (int i = 0; i <= (m_currency ? 4 : 5); ++i) Combo(*this, IDC_PRECISION)->addItem(QString::number(i), i);
  Combo(*this, IDC_SEPARATOR)->addItems({QStringLiteral("."), QStringLiteral(",")});
  return Wex::CDialog::OnInitDialog();
}

void CNumberFormatStringDlg::DoUpdateUI() {
  if (Wex::HWND separator = GetDlgItem(IDC_SEPARATOR)) separator->setEnabled(ComboData(*this, IDC_PRECISION) != 0);
}

void CNumberFormatStringDlg::DoDataExchange(Wex::CDataExchange& dx) {
  std::intptr_t precision = m_precision;
  Qel::CUnicodeString separator(m_separator);
  dx.ListData(IDC_PRECISION, precision);
  dx.Text(IDC_SEPARATOR, separator);
  if (dx.IsLoading()) return;
  const QString typed = separator.Q().trimmed();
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
  m_options = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*options));
  m_definition = Qel::CPtr<IDocumentTemplate>(definition);
  const bool fresh = m_options->GetFieldMappings()->GetCount() == 0;
  m_mapper = std::make_unique<Export::CFieldMapper>(m_definition.Get(), *m_options);
  m_mapper->PrepareFieldMappings();
  // Options without a mapping start with every field under a name of its own.
  if (fresh)
    for (int i = 0; i < m_options->GetFieldMappings()->GetCount(); ++i)
      m_mapper->AutoMap(*m_options->GetFieldMappings()->GetAt(i), false);
  if (const auto file = Qel::QueryInterface<IFileExportOptions>(m_options))
    m_formatShown = file->GetFileFormat() != DFF_Dbf;
  else
    m_formatShown = m_options->GetKind() == EK_Database;
}

CFieldMappingDlg::~CFieldMappingDlg() = default;

bool CFieldMappingDlg::OnInitDialog() {
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) Qel::GenerateInternalError();
  tree->setColumnCount(m_formatShown ? 3 : 2);
  QStringList headers{Qel::GetMessageText("MSG_SH_MAPPING_FIELD_COLUMN").Q(),
                      Qel::GetMessageText("MSG_SH_MAPPING_TARGET_COLUMN").Q()};
  if (m_formatShown) headers << Qel::GetMessageText("MSG_SH_MAPPING_FORMAT_COLUMN").Q();
  tree->setHeaderLabels(headers);
  tree->setRootIsDecorated(false);
  tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  tree->header()->setSectionResizeMode(QHeaderView::Interactive);
  tree->setColumnWidth(ColumnField, 180);
  tree->setColumnWidth(ColumnTarget, 220);
  if (Wex::HWND format = GetDlgItem(IDC_FORMAT)) format->setVisible(m_formatShown);
  SetDlgItemText(IDC_CAPTION, Qel::CMessage(m_mapper->IsFileExport() ? "MSG_SH_MAPPING_DIALOG_CAPTION_FILE"
                                                                      : "MSG_SH_MAPPING_DIALOG_CAPTION_DATABASE"));
  Rebuild();
  return Wex::CDialog::OnInitDialog();
}

std::vector<int> CFieldMappingDlg::SelectedRows() const {
  std::vector<int> rows;
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) return rows;
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->isSelected()) rows.push_back(i);
  return rows;
}

int CFieldMappingDlg::FormatKind(int row) const {
  const auto entry = m_options->GetFieldMappings()->GetAt(row);
  ITemplateNode* field = m_mapper->FieldOf(*entry);
  if (!field) return 0;
  switch (field->GetDataType()) {
  case FVT_Date: return 1;
  case FVT_Number: return 2;
  case FVT_Currency: return 10;
  default: return 0;
  }
}

void CFieldMappingDlg::Rebuild() {
  m_targets = m_mapper->RebuildTargets(QString(), m_schema);
  auto* tree = qobject_cast<QTreeWidget*>(GetDlgItem(IDC_TREE));
  if (!tree) return;
  const std::vector<int> selected = SelectedRows();
  m_updating = true;
  const QSignalBlocker quiet(tree);
  tree->clear();
  const Qel::CPtr<IFieldMappingList> list = m_options->GetFieldMappings();
  const QString notExported = Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q();
  for (int i = 0; i < list->GetCount(); ++i) {
    const auto entry = list->GetAt(i);
    auto* item = new QTreeWidgetItem(tree);
    ITemplateNode* field = m_mapper->FieldOf(*entry);
    item->setText(ColumnField, field ? field->GetName().Q() : Qel::GetMessageText("MSG_SH_PRIMARY_KEY_FIELD").Q());
    const Export::CMappedTarget& target = m_targets[size_t(i)];
    // The target is chosen in place: its combo stays while the row is there, so a drop-down that takes the focus
    // ends nothing.
    auto* combo = new QComboBox;
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->addItem(notExported, QStringLiteral("-"));
    const QString automatic = m_mapper->MakeAutoName(*entry, QString(), {});
    combo->addItem(Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString(automatic)).Q(), QStringLiteral("a"));
    const Export::CSchemaTable* table = m_schema.empty() ? nullptr : &m_schema.front();
    if (table)
      for (const Export::CSchemaColumn& column : table->columns)
        if (Export::IsColumnTypeAccepted(field, entry->GetKind(), column.type)) combo->addItem(column.name, column.name);
    QString shown = notExported;
    if (target.Exported())
      shown = target.automatic ? Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString(target.column)).Q()
              : target.isNew   ? Qel::CMessage("MSG_SH_NEW_EXPORT_FIELD", Qel::CUnicodeString(target.column)).Q()
                               : target.column;
    combo->setCurrentIndex(combo->findText(shown));
    combo->setEditText(shown);
    tree->setItemWidget(item, ColumnTarget, combo);
    const int row = i;
    QObject::connect(combo, &QComboBox::activated, combo, [this, combo, row](int index) {
      if (m_updating) return;
      const QString data = combo->itemData(index).toString();
      SetRowTarget(row, data == QLatin1String("-") ? QString() : data == QLatin1String("a") ? combo->itemText(index)
                                                                                           : combo->itemText(index));
    });
    QObject::connect(combo->lineEdit(), &QLineEdit::editingFinished, combo, [this, combo, row] {
      if (m_updating || combo->view()->isVisible()) return;
      SetRowTarget(row, combo->currentText());
    });
    if (m_formatShown) item->setText(ColumnFormat, entry->GetFormat().Q());
  }
  for (int row : selected)
    if (QTreeWidgetItem* item = tree->topLevelItem(row)) item->setSelected(true);
  m_updating = false;
}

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
  if (typed == currentShown) return;
  if (typed.isEmpty() || typed == Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q()) {
    entry->SetExcluded(true);
    entry->SetTarget({});
    entry->SetFormat({});
  } else if (typed == automatic) {
    m_mapper->AutoMap(*entry, false);
  } else {
    // A column of the schema by its name; anything else is a new column under the typed name.
    const Export::CSchemaTable* table = m_schema.empty() ? nullptr : &m_schema.front();
    const bool existing = Export::FindSchemaColumn(table, typed, FMK_Field) >= 0;
    entry->SetExcluded(false);
    entry->SetTarget(Qel::CUnicodeString(existing ? typed : Export::RemoveNameMarkers(typed) + Export::NewNameMarker));
  }
  Rebuild();
}

void CFieldMappingDlg::AutoMapSelected(bool createNew) {
  for (int row : SelectedRows()) m_mapper->AutoMap(*m_options->GetFieldMappings()->GetAt(row), createNew);
  Rebuild();
}

void CFieldMappingDlg::OnExclude() {
  for (int row : SelectedRows()) {
    const auto entry = m_options->GetFieldMappings()->GetAt(row);
    entry->SetExcluded(true);
    entry->SetTarget({});
    entry->SetFormat({});
  }
  Rebuild();
}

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
  if (tree) tree->clearSelection();
  Rebuild();
  if (tree && tree->topLevelItem(to)) {
    tree->topLevelItem(to)->setSelected(true);
    tree->setCurrentItem(tree->topLevelItem(to), ColumnField, QItemSelectionModel::Select);
  }
}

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
  const int kind = FormatKind(rows.front());
  if (format.isEmpty()) format = QString::fromLatin1(kind == 1 ? Export::DefaultDateExportFormat : Export::DefaultNumberExportFormat);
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
  enable(IDC_DOWN, oneField && rows.front() + 1 < list->GetCount());
  enable(IDC_FORMAT, CanEditFormat());
}

void CFieldMappingDlg::OnOK() {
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
                                 &CExportDataFormatOptions::OnFieldMapping)})

CExportDataFormatOptions::CExportDataFormatOptions(Wex::HWND parent, IFileExportOptions* options,
                                                   IDocumentTemplate* definition)
    : Wex::CDialog("IDD_SH_EXPORT_DATA_FORMAT_OPTIONS"), m_parent(parent), m_options(options),
      m_definition(definition) {
  if (!options) Qel::GenerateInternalError();
}

bool CExportDataFormatOptions::OnInitDialog() {
  if (!m_definition) Show(*this, IDC_MAPPING, false);
  // Legacy spreadsheets stay readable in stored options but are not offered: a stored one is shown with the note
  // that an export refuses it.
  QComboBox* format = Combo(*this, IDC_FORMAT);
  for (int f : {DFF_Xml, DFF_Csv, DFF_Txt, DFF_Dbf}) format->addItem(Qel::GetMessageText(formatCaptions[f]).Q(), f);
  if (m_options->GetFileFormat() == DFF_Xls) format->insertItem(0, Qel::GetMessageText(formatCaptions[DFF_Xls]).Q(), int(DFF_Xls));
  QComboBox* separator = Combo(*this, IDC_SEPARATOR);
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

void CExportDataFormatOptions::FillEncodings(int format) {
  QComboBox* list = Combo(*this, IDC_ENCODING);
  const QSignalBlocker quiet(list);
  list->clear();
  const int excel = SelectedExcelFormat() >= 0 ? SelectedExcelFormat() : m_options->GetExcelFormat();
  for (int row : EncodingRowsOfFormat(format, excel)) list->addItem(Qel::GetMessageText(GetEncodingRow(row).caption).Q(), row);
}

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
}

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
    if (Combo(*this, IDC_CODE_PAGE)->currentIndex() < 0) Combo(*this, IDC_CODE_PAGE)->setCurrentIndex(0);
    QComboBox* separator = Combo(*this, IDC_SEPARATOR);
    const int found = separator->findData(m_options->GetCellSeparator().Q());
    separator->setCurrentIndex(found);
    if (found < 0) separator->setEditText(m_options->GetCellSeparator().Q());
    const int flags = m_options->GetXmlFlags();
    CheckDlgButton(IDC_XML_EMPTY, flags & 1 ? 1 : 0);
    CheckDlgButton(IDC_XML_ONE_LINE, flags & 2 ? 1 : 0);
    CheckDlgButton(IDC_XML_NO_DECLARATION, flags & 4 ? 1 : 0);
    CheckDlgButton(IDC_XML_BOM, flags & 8 ? 1 : 0);
    return;
  }
  // The separator: a row of the list, or one typed character.
  QComboBox* separator = Combo(*this, IDC_SEPARATOR);
  const int separatorRow = separator->findText(separator->currentText());
  QString cellSeparator = separatorRow >= 0 ? separator->itemData(separatorRow).toString() : separator->currentText();
  if ((format == DFF_Txt || format == DFF_Csv) && separatorRow < 0) {
    if (cellSeparator.isEmpty()) dx.Fail(IDC_SEPARATOR, Qel::CMessage("MSG_SH_SELECT_CELL_SEPARATOR"));
    if (cellSeparator.size() > 1) dx.Fail(IDC_SEPARATOR, Qel::CMessage("MSG_SH_SEPARATOR_TOO_LONG"));
  }
  if (!dx.IsSaving()) return;
  if (format != m_options->GetFileFormat()) {
    m_options->SetFileFormat(format);
    ApplyDataFileFormatDefaults(*m_options);
  }
  const int row = ComboData(*this, IDC_ENCODING);
  if (row >= 0) {
    m_options->SetEncodingType(GetEncodingRow(row).encodingType);
    if (GetEncodingRow(row).encodingType == EET_Unicode)
      m_options->SetUnicodeForm(GetEncodingRow(row).unicodeForm);
    else
      m_options->SetCodePage(std::max(0, ComboData(*this, IDC_CODE_PAGE)));
  }
  m_options->SetFormatOption21(true);
  if (format == DFF_Txt || format == DFF_Csv) m_options->SetCellSeparator(Qel::CUnicodeString(cellSeparator));
  if (format == DFF_Xml)
    m_options->SetXmlFlags((IsDlgButtonChecked(IDC_XML_EMPTY) ? 1 : 0) |
                           (IsDlgButtonChecked(IDC_XML_ONE_LINE) ? 2 : 0) |
                           (IsDlgButtonChecked(IDC_XML_NO_DECLARATION) ? 4 : 0) |
                           (IsDlgButtonChecked(IDC_XML_BOM) ? 8 : 0));
  if (format == DFF_Xls && SelectedExcelFormat() >= 0) m_options->SetExcelFormat(SelectedExcelFormat());
}

void CExportDataFormatOptions::OnFormatChanged() {
  const int format = SelectedFormat();
  if (format < 0) return;
  if (format == m_options->GetFileFormat() && SelectedExcelFormat() == m_options->GetExcelFormat()) return;
  // The new format starts from its own encoding; the mapping of the old one goes.
  m_options->SetFileFormat(format);
  if (SelectedExcelFormat() >= 0) m_options->SetExcelFormat(SelectedExcelFormat());
  ApplyDataFileFormatDefaults(*m_options);
  LoadData();
}

void CExportDataFormatOptions::OnEncodingChanged() { FillCodePages(); }

void CExportDataFormatOptions::OnFieldMapping() {
  if (!m_definition) return;
  // The mapping sees the format and settings chosen so far.
  if (!SaveData()) return;
  CFieldMappingDlg dialog(GetSafeHwnd(), m_options.Get(), m_definition.Get());
  if (dialog.DoModal() != Qel::IDOK) return;
  Qel::CopyObject(*m_options, *dialog.GetOptions());
}

void CExportDataFormatOptions::DoUpdateUI() {
  Combo(*this, IDC_ENCODING)->setEnabled(Combo(*this, IDC_ENCODING)->count() >= 2);
  Combo(*this, IDC_CODE_PAGE)->setEnabled(Combo(*this, IDC_CODE_PAGE)->count() >= 2);
  Show(*this, IDC_EXCEL_REFUSED, SelectedFormat() == DFF_Xls);
}
