#include "Dialogs/DataTypePage/TextConstraintsDialog.h"
#include "Dialogs/DataTypePage/DialogControls.h"

#include "DataTypes/UserDictionaryTextFile.h"
#include "Dialogs/DataTypePage/AllowedValuesSourceDialog.h"
#include "Dialogs/DataTypePage/EmbeddedDialog.h"
#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "Shared/StorageSettings.h"
#include "Tools/RegularExpressionCheck.h"

#include "Linvo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractListModel>
#include <QItemSelectionModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <optional>
#include <sys/mman.h>
#include <unistd.h>
#include <QSignalBlocker>

using namespace DataTypes;

namespace {

using DataTypes::Several;

// The code page of 8-bit word files: that of the system's default language.
unsigned WordFileCodePage() {
  const int codePage = Linvo::Languages::GetCodePage(Linvo::Languages::GetSystemDefaultLanguage(), 0);
  if (codePage == 0) Qel::GenerateInternalError();
  return unsigned(codePage);
}

// Memory new to the process is mapped a page at a time as it is first written, and each such fault costs more than
// filling the page (most on a virtual machine): a long list's vector is mapped in one call before it is filled. A
// call that fails (an older kernel) leaves the pages to be mapped as they are written.
template <typename T>
void MapAhead(const std::vector<T>& vector) {
  const size_t bytes = vector.capacity() * sizeof(T);
  if (bytes < 256 * 1024) return;
  static const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t begin = (uintptr_t(vector.data()) + page - 1) & ~(page - 1);
  const uintptr_t end = (uintptr_t(vector.data()) + bytes) & ~(page - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
}

// A file's new words, each with the row it takes in the list and its place in the file's text, handed out in the
// order they stand in the file. They come in the order of the sorted list: each is put straight into a table by
// its place among the file's words when those are at most twice the new ones (a word list with few repeats; the
// table then costs no more than twice the words), so that they are then read front to back; else they are collected
// and sorted. Read back in the list's order instead, a long list's words would each be fetched from memory, one
// after the other.
class CNewWordsInFileOrder {
public:
  struct CWord {
    quint32 row;
    quint32 offset;
    quint32 length;
  };
  CNewWordsInFileOrder(size_t wordCount, size_t distinctCount)
      : m_byOrdinal(distinctCount >= 64 && wordCount <= 2 * distinctCount) {
    if (m_byOrdinal) {
      m_table.assign(wordCount, CWord{None, 0, 0});
    } else {
      m_collected.reserve(distinctCount);
      MapAhead(m_collected);
    }
  }
  void Add(const DataTypes::CWordSpan& span, quint32 row) {
    const CWord word{row, span.offset, span.length};
    if (!m_byOrdinal) {
      m_collected.emplace_back(span.ordinal, word);
    } else {
      if (span.ordinal >= m_table.size() || m_table[span.ordinal].row != None) Qel::GenerateInternalError();
      m_table[span.ordinal] = word;
    }
    ++m_count;
  }
  size_t Count() const { return m_count; }
  template <typename F>
  void Visit(F&& visit) {
    if (m_byOrdinal) {
      for (const CWord& word : m_table)
        if (word.row != None) visit(word);
      return;
    }
    std::sort(m_collected.begin(), m_collected.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [ordinal, word] : m_collected) visit(word);
  }

private:
  static constexpr quint32 None = ~quint32(0);
  bool m_byOrdinal;
  std::vector<CWord> m_table;
  std::vector<std::pair<quint32, CWord>> m_collected;
  size_t m_count = 0;
};

}  // namespace

// The pane's list: the dialog's working values in ascending order, held as their places among them (four bytes a
// row, no second string). A long import writes the rows in the order it finds them: a second string per row would
// be a shared count to raise at a place of its own in memory for each, and a list of a hundred thousand words does
// not fit in the processor's caches. The values change only through the model, so that a row never names a value
// that has moved. The empty value shows as its mark; an undefined list (fields that differ) shows only the text of
// several values.
class CAllowedValuesModel : public QAbstractListModel {
public:
  enum : int { SeveralRole = Qt::UserRole + 1, EmptyValueRole = Qt::UserRole + 2 };
  CAllowedValuesModel(std::vector<QString>* values, QObject* parent) : QAbstractListModel(parent), m_values(values) {}

  int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : m_several ? 1 : int(m_order.size());
  }
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (m_several) {
      if (role == Qt::DisplayRole) return Several();
      if (role == SeveralRole) return true;
      return {};
    }
    const QString& value = Value(index.row());
    if (role == Qt::DisplayRole) return value.isEmpty() ? Qel::GetMessageText("MSG_SH_EMPTY_ALLOWED_VALUE").Q() : value;
    if (role == EmptyValueRole) return value.isEmpty();
    return {};
  }
  Qt::ItemFlags flags(const QModelIndex& index) const override {
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren : Qt::NoItemFlags;
  }

  // The values go before the list when the pane is destroyed first: the list then shows nothing.
  void Detach() {
    beginResetModel();
    m_order.clear();
    m_several = false;
    m_values = nullptr;
    endResetModel();
  }
  bool IsSeveral() const { return m_several; }
  void ShowSeveral() {
    beginResetModel();
    m_order.clear();
    m_several = true;
    endResetModel();
  }
  // The rows in order, each the place of its value among the working values.
  void Show(std::vector<quint32> order) {
    const size_t count = m_values ? m_values->size() : 0;
    for (const quint32 place : order)
      if (place >= count) Qel::GenerateInternalError();
    beginResetModel();
    m_order = std::move(order);
    m_several = false;
    endResetModel();
  }
  const std::vector<quint32>& Order() const { return m_order; }
  const QString& Value(int row) const {
    if (m_several || !m_values || row < 0 || row >= int(m_order.size())) Qel::GenerateInternalError();
    return (*m_values)[m_order[size_t(row)]];
  }
  // The row of the first value not less than the given one.
  int LowerBound(const QString& value) const {
    if (m_several || !m_values) return 0;
    const std::vector<QString>& values = *m_values;
    return int(std::lower_bound(m_order.begin(), m_order.end(), value,
                                [&values](quint32 place, const QString& v) { return values[place] < v; }) -
               m_order.begin());
  }
  // Adds the value after the working values and shows it in its row, which it returns.
  int Append(const QString& value) {
    if (!m_values) Qel::GenerateInternalError();
    if (m_several) Show({});
    const int row = LowerBound(value);
    beginInsertRows({}, row, row);
    m_values->push_back(value);
    m_order.insert(m_order.begin() + row, quint32(m_values->size() - 1));
    endInsertRows();
    return row;
  }
  // Removes the row's value from the working values; returns the place it had among them.
  size_t Remove(int row) {
    Value(row);
    beginRemoveRows({}, row, row);
    const quint32 place = m_order[size_t(row)];
    m_order.erase(m_order.begin() + row);
    for (quint32& p : m_order)
      if (p > place) --p;
    m_values->erase(m_values->begin() + place);
    endRemoveRows();
    return place;
  }

private:
  std::vector<QString>* m_values;
  std::vector<quint32> m_order;
  bool m_several = false;
};

// ---------------------------------------------------------------------------------------------- expression pane

CRegExpPropertiesDialog::CRegExpPropertiesDialog(CTextConstraintsDialog* parent, CTextConstraintsSettings* constraints,
                                                 uint16_t languageId)
    : CDialog("IDD_SH_REGEXP_PROPERTIES"), m_parent(parent), m_constraints(constraints), m_languageId(languageId) {
  if (!Linvo::Languages::IsValidId(languageId)) Qel::GenerateInternalError();
}

bool CRegExpPropertiesDialog::OnInitDialog() {
  m_expressions.SubclassDlgItem(IDC_EXPRESSIONS_MENU, this);
  m_expressions.SetLanguageId(m_languageId);
  if (QWidget* edit = GetDlgItem(IDC_EXPRESSION)) {
    QFont font = edit->font();
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(12);
    edit->setFont(font);
  }
  if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_HAS_NOTE)))
    QObject::connect(box, &QCheckBox::stateChanged, box, [this] { DoUpdateUI(); });
  return CDialog::OnInitDialog();
}

void CRegExpPropertiesDialog::DoUpdateUI() {
  const CTextConstraintsSettings& c = *m_constraints;
  const auto enable = [this](Wex::UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_EXPRESSION, c.expressionDefined);
  enable(IDC_EXPRESSIONS_MENU, c.expressionDefined);
  enable(IDC_HAS_NOTE, c.expressionNoteDefined);
  enable(IDC_NOTE, IsDlgButtonChecked(IDC_HAS_NOTE) == 1);
}

void CRegExpPropertiesDialog::DoDataExchange(Wex::CDataExchange& dx) {
  CTextConstraintsSettings& c = *m_constraints;
  if (dx.IsLoading()) {
    if (!c.constraintTypeDefined || c.usesAllowedValues) return;
    Qel::CUnicodeString expression(c.expression);
    ExchangeRegularExpressionText(dx, IDC_EXPRESSION, expression, c.expressionDefined);
    Qel::CUnicodeString note(c.expressionNote);
    ExchangeMultiTextLimited(dx, IDC_NOTE, note, c.expressionNoteDefined, 1, INT32_MAX);
    bool hasNote = !c.expressionNote.isEmpty();
    bool noteDefined = c.expressionNoteDefined;
    ExchangeMultiCheck(dx, IDC_HAS_NOTE, hasNote, noteDefined);
    DoUpdateUI();
    return;
  }
  if (dx.IsValidating()) {
    if (!m_parent->IsSelectedType(CTextConstraintsDialog::Type_Expression)) return;
    Qel::CUnicodeString expression(c.expression);
    bool defined = c.expressionDefined;
    ExchangeRegularExpressionText(dx, IDC_EXPRESSION, expression, defined);
    if (IsDlgButtonChecked(IDC_HAS_NOTE) == 1 && GetDlgItemText(IDC_NOTE).Q().trimmed().isEmpty())
      dx.Fail(IDC_NOTE, Qel::GetMessageText(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT));
    return;
  }
  if (!m_parent->IsSelectedType(CTextConstraintsDialog::Type_Expression)) {
    c.expression.clear();
    c.expressionNote.clear();
    c.expressionDefined = c.expressionNoteDefined = true;
    return;
  }
  const QString text = GetDlgItemText(IDC_EXPRESSION).Q();
  if (text != Several()) {
    c.expression = text;
    c.expressionDefined = true;
  }
  c.usesAllowedValues = false;
  const int note = IsDlgButtonChecked(IDC_HAS_NOTE);
  if (note == 2) {
    if (c.expressionNoteDefined) Qel::GenerateInternalError();
    return;
  }
  c.expressionNote = note == 1 ? GetDlgItemText(IDC_NOTE).Q().trimmed() : QString();
  c.expressionNoteDefined = true;
}

// ---------------------------------------------------------------------------------------------- allowed values pane

CAllowedValueDialog::CAllowedValueDialog(CTextConstraintsDialog* parent, CTextConstraintsSettings* constraints)
    : CDialog("IDD_SH_ALLOWED_VALUES_PROPERTIES"), m_parent(parent), m_constraints(constraints) {
  m_source = constraints->source;
  m_sourceDefined = constraints->sourceDefined;
}

CAllowedValueDialog::~CAllowedValueDialog() {
  // The list may outlive the pane's object in its parent's window; its rows must not name the values then.
  if (m_model) m_model->Detach();
}

QListView* CAllowedValueDialog::List() const {
  auto* list = qobject_cast<QListView*>(GetDlgItem(IDC_VALUES));
  if (!list) Qel::GenerateInternalError();
  return list;
}

CAllowedValuesModel* CAllowedValueDialog::Model() const {
  if (!m_model) Qel::GenerateInternalError();
  return m_model;
}

std::vector<int> CAllowedValueDialog::SelectedRows() const {
  std::vector<int> rows;
  if (!m_model) return rows;
  const QItemSelectionModel* selection = List()->selectionModel();
  if (!selection) return rows;
  for (const QModelIndex& index : selection->selectedIndexes()) rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

QString CAllowedValueDialog::ValueOf(int row) const { return Model()->Value(row); }

void CAllowedValueDialog::ShowValues() {
  // One sorted order handed to the list whole: a long list costs one sort and one reset, not one row at a time.
  std::vector<quint32> order(m_values.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = quint32(i);
  std::stable_sort(order.begin(), order.end(), [this](quint32 a, quint32 b) { return m_values[a] < m_values[b]; });
  Model()->Show(std::move(order));
}

bool CAllowedValueDialog::OnInitDialog() {
  QListView* list = List();
  m_model = new CAllowedValuesModel(&m_values, list);
  list->setModel(m_model);
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setUniformItemSizes(true);
  QObject::connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, list, [this] { DoUpdateUI(); });
  QObject::connect(list, &QListView::doubleClicked, list, [this] { OnEdit(); });
  auto* del = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
  QObject::connect(del, &QShortcut::activated, list, [this] {
    if (!SelectedRows().empty()) OnDelete();
  });
  const std::pair<Wex::UINT, void (CAllowedValueDialog::*)()> buttons[] = {
      {IDC_ADD, &CAllowedValueDialog::OnAdd},
      {IDC_EDIT, &CAllowedValueDialog::OnEdit},
      {IDC_DELETE, &CAllowedValueDialog::OnDelete},
      {IDC_IMPORT, &CAllowedValueDialog::OnImport},
      {IDC_SOURCE, &CAllowedValueDialog::OnSource}};
  for (const auto& [id, handler] : buttons)
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
      QObject::connect(button, &QAbstractButton::clicked, button, [this, h = handler] { (this->*h)(); });
  if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_USE_SOURCE)))
    QObject::connect(box, &QCheckBox::stateChanged, box, [this] { DoUpdateUI(); });
  return CDialog::OnInitDialog();
}

void CAllowedValueDialog::DoUpdateUI() {
  const bool defined = m_constraints->allowedValuesDefined;
  const size_t selected = SelectedRows().size();
  const auto enable = [this](Wex::UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_VALUES, defined);
  enable(IDC_ADD, defined);
  enable(IDC_IMPORT, defined);
  enable(IDC_EDIT, defined && selected == 1);
  enable(IDC_DELETE, defined && selected > 0);
  enable(IDC_SOURCE, m_sourceDefined && IsDlgButtonChecked(IDC_USE_SOURCE) != 0);
}

void CAllowedValueDialog::ShowSourceDescription() {
  if (!m_sourceDefined) {
    SetDlgItemText(IDC_SOURCE_DESCRIPTION, Several());
    return;
  }
  if (m_source.isEmpty()) {
    SetDlgItemText(IDC_SOURCE_DESCRIPTION, QString());
    return;
  }
  // The source comes from the project: a text that does not read as one shows as no source of either kind.
  int type = -1;
  try {
    type = CStorageSettings{Qel::CUnicodeString(m_source)}.GetStorageType();
  } catch (const Qel::CError&) {}
  if (type != CStorageSettings::ST_File && type != CStorageSettings::ST_Database) {
    SetDlgItemText(IDC_SOURCE_DESCRIPTION, QString());
    return;
  }
  SetDlgItemText(IDC_SOURCE_DESCRIPTION,
                 Qel::GetMessageText(type == CStorageSettings::ST_File ? "MSG_SH_ALLOWED_VALUES_SOURCE_IS_FILE"
                                                                       : "MSG_SH_ALLOWED_VALUES_SOURCE_IS_DATABASE"));
}

void CAllowedValueDialog::DoDataExchange(Wex::CDataExchange& dx) {
  CTextConstraintsSettings& c = *m_constraints;
  if (dx.IsLoading()) {
    Model()->Show({});
    m_values.clear();
    m_loadedCount = 0;
    if (c.constraintTypeDefined && c.usesAllowedValues) {
      if (!c.allowedValuesDefined) {
        Model()->ShowSeveral();
      } else {
        m_values = c.allowedValues;
        m_loadedCount = m_values.size();
        ShowValues();
      }
      auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_USE_SOURCE));
      if (box) {
        box->setTristate(false);
        box->setChecked(!m_sourceDefined || !m_source.isEmpty());
      }
      ShowSourceDescription();
    }
    DoUpdateUI();
    return;
  }
  if (dx.IsValidating()) return;
  if (!m_parent->IsSelectedType(CTextConstraintsDialog::Type_AllowedValues)) {
    c.allowedValues.clear();
    c.source.clear();
    c.allowedValuesDefined = c.sourceDefined = true;
    return;
  }
  if (!Model()->IsSeveral()) {
    c.allowedValues = m_values;
    c.usesAllowedValues = true;
    c.allowedValuesDefined = true;
  }
  if (IsDlgButtonChecked(IDC_USE_SOURCE) != 0) {
    if (GetDlgItemText(IDC_SOURCE_DESCRIPTION).Q() != Several()) {
      c.source = m_source;
      c.sourceDefined = true;
    }
  } else {
    c.source.clear();
    c.sourceDefined = true;
  }
}

int CAllowedValueDialog::AddValue(const QString& value) {
  // An undefined list shows only the text of several values: the first value replaces it.
  if (Model()->IsSeveral()) m_constraints->allowedValuesDefined = true;
  return Model()->Append(value);
}

std::vector<QString> CAllowedValueDialog::GetAddedValues() const {
  if (m_loadedCount > m_values.size()) Qel::GenerateInternalError();
  return {m_values.begin() + std::ptrdiff_t(m_loadedCount), m_values.end()};
}

void CAllowedValueDialog::AddNewValue(const QString& value) {
  if (HasValue(value)) Qel::GenerateInternalError();
  SelectItem(AddValue(value));
}

void CAllowedValueDialog::RemoveItem(int row) {
  if (Model()->Remove(row) < m_loadedCount) --m_loadedCount;
}

void CAllowedValueDialog::SelectItem(int row) {
  QListView* list = List();
  if (row < 0 || row >= Model()->rowCount()) Qel::GenerateInternalError();
  const QModelIndex index = Model()->index(row);
  list->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
  list->scrollTo(index);
  DoUpdateUI();
}

bool CAllowedValueDialog::HasValue(const QString& text) const {
  return std::find(m_values.begin(), m_values.end(), text) != m_values.end();
}

int CAllowedValueDialog::GetItemCount() const { return Model()->rowCount(); }

void CAllowedValueDialog::OnAdd() {
  CAddAllowedValueDialog dialog(this);
  if (dialog.DoModal() != Qel::IDOK) return;
  if (!dialog.GetValue().isEmpty()) AddNewValue(dialog.GetValue());
}

void CAllowedValueDialog::OnEdit() {
  const std::vector<int> selected = SelectedRows();
  if (selected.size() != 1 || Model()->IsSeveral()) return;
  const QString old = ValueOf(selected.front());
  CAddAllowedValueDialog dialog(this, &old);
  if (dialog.DoModal() != Qel::IDOK) return;
  // The row is found again by its value: nothing else changes the list while the edit is open, but the row is
  // only a position.
  const int row = Model()->LowerBound(old);
  if (row >= Model()->rowCount() || ValueOf(row) != old) Qel::GenerateInternalError();
  RemoveItem(row);
  SelectItem(AddValue(dialog.GetValue()));
}

void CAllowedValueDialog::OnDelete() {
  const std::vector<int> selected = SelectedRows();
  if (selected.empty() || Model()->IsSeveral()) return;
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TEXT_PROCESSING_ALLOWED_VALUES_DELETE_CONFIRM"),
                       Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()->window()) != Qel::IDYES)
    return;
  // From the last row up, so that the rows still to go keep their places.
  for (auto it = selected.rbegin(); it != selected.rend(); ++it) RemoveItem(*it);
  const int count = Model()->rowCount();
  if (count > 0) SelectItem(std::min(selected.front(), count - 1));
  DoUpdateUI();
}

bool CAllowedValueDialog::ImportFile(const QString& path) {
  CDistinctWords words;
  try {
    // Each line is one allowed value: a customer's name keeps its blanks.
    words = CUserDictionaryTextFile(path, WordFileCodePage(), true).ReadDistinctWords();
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  CAllowedValuesModel& model = *Model();
  // The list holds the working values in order; the file's words come sorted: one walk through both finds the new
  // words and gives the list's new order, with no second sort and no set. An undefined list orders none.
  const std::vector<quint32>& shown = model.Order();
  if (shown.size() != m_values.size()) Qel::GenerateInternalError();
  // The merged order first: the rows the new words take, and those the values before them keep.
  CNewWordsInFileOrder fresh(words.wordCount, words.sorted.size());
  std::vector<quint32> oldRows;
  oldRows.reserve(shown.size());
  {
    size_t old = 0;
    quint32 row = 0;
    for (const CWordSpan& span : words.sorted) {
      const QStringView word = words.Word(span);
      while (old < shown.size() && QStringView(m_values[shown[old]]) < word) {
        oldRows.push_back(row++);
        ++old;
      }
      if (old < shown.size() && QStringView(m_values[shown[old]]) == word) continue;
      fresh.Add(span, row++);
    }
    while (old++ < shown.size()) oldRows.push_back(row++);
  }
  if (fresh.Count() == 0) return true;
  if (model.IsSeveral()) m_constraints->allowedValuesDefined = true;
  // Then the new words are made in the file's order after the working values, front to back, and each row of the
  // merged order names its value's place. The list shows the old order until the new one is handed over whole.
  std::vector<quint32> merged(shown.size() + fresh.Count());
  for (size_t i = 0; i < shown.size(); ++i) merged[oldRows[i]] = shown[i];
  m_values.reserve(m_values.size() + fresh.Count());
  MapAhead(m_values);
  const QChar* const text = words.text.constData();
  quint32 lastRow = 0;
  fresh.Visit([&](const CNewWordsInFileOrder::CWord& word) {
    merged[word.row] = quint32(m_values.size());
    m_values.emplace_back(text + word.offset, qsizetype(word.length));
    lastRow = word.row;
  });
  model.Show(std::move(merged));
  // The last word added is selected.
  SelectItem(int(lastRow));
  return true;
}

void CAllowedValueDialog::OnImport() {
  Wex::CFileDialog dialog(true, "txt", {}, Wex::OFN_FILEMUSTEXIST | Wex::OFN_HIDEREADONLY,
                          Qel::GetMessageText("MSG_SH_IMPORT_ALLOWED_VALUES_TEXT") + "|*.txt;*.dic||",
                          GetSafeHwnd()->window());
  if (dialog.DoModal() != Qel::IDOK) return;
  ImportFile(dialog.GetPathName().Q());
}

void CAllowedValueDialog::OnSource() {
  if (!m_sourceDefined) return;
  std::optional<CStorageSettings> read;
  try {
    read.emplace(Qel::CUnicodeString(m_source));
  } catch (const Qel::CError&) {
    read.emplace(Qel::CUnicodeString());
  }
  CStorageSettings& settings = *read;
  CAllowedValuesSourceDialog dialog(GetSafeHwnd()->window(), settings);
  if (dialog.DoModal() != Qel::IDOK) return;
  dialog.WriteTo(settings);
  m_source = settings.GetXmlText().Q();
  ShowSourceDescription();
}

// ---------------------------------------------------------------------------------------------- one value

CAddAllowedValueDialog::CAddAllowedValueDialog(CAllowedValueDialog* parent, const QString* editedValue)
    : CDialog("IDD_SH_NEW_ALLOWED_VALUE_TEXT"), m_parent(parent), m_editing(editedValue != nullptr) {
  if (editedValue) m_value = *editedValue;
}

// Over the window the pane stands in: a modal dialog is owned by a window, not by a part of one.
int CAddAllowedValueDialog::DoModal() { return CDialog::DoModal(m_parent->GetSafeHwnd()->window()); }

bool CAddAllowedValueDialog::OnInitDialog() {
  if (m_editing) {
    if (QWidget* button = GetDlgItem(IDC_ADD_AND_CONTINUE)) button->hide();
  } else if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_ADD_AND_CONTINUE))) {
    QObject::connect(button, &QAbstractButton::clicked, button, [this] { OnAddAndContinue(); });
  }
  const bool ok = CDialog::OnInitDialog();
  if (m_editing) GetSafeHwnd()->setWindowTitle(Qel::GetMessageText("MSG_SH_EDIT_ALLOWED_VALUE_CAPTION").Q());
  return ok;
}

void CAddAllowedValueDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    SetDlgItemText(IDC_VALUE, m_value);
    return;
  }
  const QString text = GetDlgItemText(IDC_VALUE).Q().trimmed();
  if (dx.IsValidating()) {
    if (text.isEmpty()) return;
    // The value being edited counts too: an unchanged edit is no change to make.
    if (m_parent->HasValue(text)) dx.Fail(IDC_VALUE, Qel::GetMessageText("MSG_SH_ALLOWED_VALUE_ALREADY_EXISTS"));
    return;
  }
  m_value = text;
}

void CAddAllowedValueDialog::OnAddAndContinue() {
  const QString text = GetDlgItemText(IDC_VALUE).Q().trimmed();
  if (m_parent->HasValue(text)) {
    Wex::CDataExchange dx(this, Wex::CDataExchange::Validate);
    try {
      dx.Fail(IDC_VALUE, Qel::GetMessageText("MSG_SH_ALLOWED_VALUE_ALREADY_EXISTS"));
    } catch (const Wex::CDataExchangeFailure&) {}
    return;
  }
  m_parent->AddNewValue(text);
  SetDlgItemText(IDC_VALUE, QString());
  if (QWidget* edit = GetDlgItem(IDC_VALUE)) edit->setFocus();
}

// ---------------------------------------------------------------------------------------------- the dialog

CTextConstraintsDialog::CTextConstraintsDialog(Wex::HWND parent, CTextConstraintsSettings* constraints,
                                               uint16_t languageId)
    : CDialog("IDD_SH_TEXT_CONSTRAINTS"), m_parent(parent), m_constraints(constraints), m_languageId(languageId) {
  if (!m_constraints) Qel::GenerateInternalError();
}

CTextConstraintsDialog::~CTextConstraintsDialog() {
  m_allowed.reset();
  m_expression.reset();
}

bool CTextConstraintsDialog::OnInitDialog() {
  auto* type = qobject_cast<QComboBox*>(GetDlgItem(IDC_TYPE));
  if (!type) Qel::GenerateInternalError();
  type->addItem(Qel::GetMessageText("MSG_SH_TEXT_CONSTRAINT_TYPE_ALLOWED_VALUES").Q(),
                QVariant::fromValue<qlonglong>(Type_AllowedValues));
  type->addItem(Qel::GetMessageText("MSG_SH_TEXT_CONSTRAINT_TYPE_REGULAR_EXPRESSION").Q(),
                QVariant::fromValue<qlonglong>(Type_Expression));
  type->setCurrentIndex(0);
  QObject::connect(type, &QComboBox::currentIndexChanged, type, [this] { OnTypeChanged(); });
  if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_HAS_LENGTH)))
    QObject::connect(box, &QCheckBox::clicked, box, [this] { OnLengthClicked(); });
  m_allowed = std::make_unique<CAllowedValueDialog>(this, m_constraints);
  m_expression = std::make_unique<CRegExpPropertiesDialog>(this, m_constraints, m_languageId);
  EmbedChildDialog(*this, *m_allowed, IDC_PLACEHOLDER);
  EmbedChildDialog(*this, *m_expression, IDC_PLACEHOLDER);
  const bool ok = CDialog::OnInitDialog();
  OnTypeChanged();
  return ok;
}

int CTextConstraintsDialog::SelectedType() const {
  auto* type = qobject_cast<QComboBox*>(GetDlgItem(IDC_TYPE));
  if (!type || type->currentIndex() < 0) return Type_Several;
  return int(type->currentData().toLongLong());
}

bool CTextConstraintsDialog::IsSelectedType(int type) const { return SelectedType() == type; }

void CTextConstraintsDialog::OnTypeChanged() {
  const int type = SelectedType();
  if (type != Type_Several && type != Type_AllowedValues && type != Type_Expression) Qel::GenerateInternalError();
  if (m_allowed && m_allowed->IsWindow()) m_allowed->GetSafeHwnd()->setVisible(type == Type_AllowedValues);
  if (m_expression && m_expression->IsWindow()) m_expression->GetSafeHwnd()->setVisible(type == Type_Expression);
  DoUpdateUI();
}

void CTextConstraintsDialog::OnLengthClicked() {
  if (IsDlgButtonChecked(IDC_HAS_LENGTH) == 1 && GetDlgItemText(IDC_LENGTH).Q().trimmed() == QLatin1String("0"))
    SetDlgItemText(IDC_LENGTH, QStringLiteral("50"));
  DoUpdateUI();
}

void CTextConstraintsDialog::DoUpdateUI() {
  const CTextConstraintsSettings& c = *m_constraints;
  const bool length = IsDlgButtonChecked(IDC_HAS_LENGTH) == 1;
  const auto enable = [this](Wex::UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  enable(IDC_LENGTH, length);
  const int type = SelectedType();
  bool constraint = length;
  if (type == Type_Expression && m_expression && m_expression->IsWindow())
    constraint =
        constraint || !m_expression->GetDlgItemText(CRegExpPropertiesDialog::IDC_EXPRESSION).Q().trimmed().isEmpty();
  if (type == Type_AllowedValues && m_allowed && m_allowed->IsWindow())
    constraint = constraint || m_allowed->GetItemCount() > 0;
  const bool noneDefined = !c.maxLengthDefined && !c.allowedValuesDefined && !c.expressionDefined;
  enable(IDC_WARNINGS, constraint || noneDefined);
  enable(IDC_TYPE, c.constraintTypeDefined || type != Type_Several);
}

void CTextConstraintsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  CTextConstraintsSettings& c = *m_constraints;
  ExchangeMultiCheck(dx, IDC_HAS_LENGTH, c.hasLength, c.hasLengthDefined);
  if (dx.IsLoading() || IsDlgButtonChecked(IDC_HAS_LENGTH) == 1)
    DDX_MultipleSelectionInt(dx, IDC_LENGTH, c.maxLength, c.maxLengthDefined, 1, 1000);
  ExchangeMultiCheck(dx, IDC_WARNINGS, c.warnings, c.warningsDefined);
  if (dx.IsLoading()) {
    auto* type = qobject_cast<QComboBox*>(GetDlgItem(IDC_TYPE));
    const int several = type->findData(QVariant::fromValue<qlonglong>(Type_Several));
    const QSignalBlocker quiet(type);
    if (!c.constraintTypeDefined) {
      if (several < 0) type->addItem(Several(), QVariant::fromValue<qlonglong>(Type_Several));
      type->setCurrentIndex(type->findData(QVariant::fromValue<qlonglong>(Type_Several)));
    } else {
      if (several >= 0) type->removeItem(several);
      type->setCurrentIndex(
          type->findData(QVariant::fromValue<qlonglong>(c.usesAllowedValues ? Type_AllowedValues : Type_Expression)));
    }
  }
}

bool CTextConstraintsDialog::ValidateData() {
  if (!CDialog::ValidateData()) return false;
  const int type = SelectedType();
  if (type == Type_AllowedValues) return m_allowed->ValidateData();
  if (type == Type_Expression) return m_expression->ValidateData();
  return true;
}

bool CTextConstraintsDialog::SaveData() {
  if (!CDialog::SaveData()) return false;
  CTextConstraintsSettings& c = *m_constraints;
  if (IsDlgButtonChecked(IDC_HAS_LENGTH) == 0 && c.hasLengthDefined) {
    c.maxLength = 0;
    c.maxLengthDefined = true;
  }
  const int type = SelectedType();
  c.constraintTypeDefined = type != Type_Several;
  if (!c.constraintTypeDefined) return true;
  if (type == Type_AllowedValues) c.usesAllowedValues = true;
  m_addedOnClose = m_allowed->GetAddedValues();
  return m_allowed->SaveData() && m_expression->SaveData();
}

std::vector<QString> CTextConstraintsDialog::GetAddedAllowedValues() const {
  return m_allowed ? m_allowed->GetAddedValues() : m_addedOnClose;
}
