/*
 * Three modal dialogs edit the text processing settings of a data type. The main dialog copies the
 * caller's settings into a working copy and hands that copy to the word and symbol dialogs, which
 * keep their own entry lists and write them back only when saving after a change. The main
 * dialog's saving pass then copies everything to the caller's settings at once. Settings flagged
 * as not defined are shown with the text of Several() and stay undefined until the user changes
 * them. In both list dialogs the tree is rebuilt from the entry vector after each change, and a
 * row is tied to its entry by the input text kept under Qt::UserRole.
 */
#include "Dialogs/DataTypePage/TextProcessingDialog.h"
#include "Dialogs/DataTypePage/DialogControls.h"

#include "Dialogs/Settings/SettingsPage.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"
#include "Scripts/SourceColoring.h"
#include "EngineScripts.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

#include <algorithm>

using namespace DataTypes;
using FormsController::CTextReplacement;

namespace {

using DataTypes::Several;

// These bits are combined in the option field of a word replacement. Symbol substitutions use the
// same field for a mode number from 0 to 3, so the bits must not be tested there.
enum : int { OptionFuzzy = 1, OptionWholeField = 2, OptionIgnoreCase = 4 };

// A missing control and a control of another type both end in an internal error, so callers use
// the result without a null check.
QTreeWidget* Tree(const Wex::CDialog* dialog, Wex::UINT id) {
  auto* tree = qobject_cast<QTreeWidget*>(dialog->GetDlgItem(id));
  if (!tree) Qel::GenerateInternalError();
  return tree;
}

using DataTypeDialogs::Combo;

// Rows are kept in ascending order of the first column, and the header is not clickable, so the
// user cannot change that. A row number is therefore no index into the entry vector; entries are
// looked up by their input text.
void PrepareList(QTreeWidget* tree, const QStringList& headers) {
  tree->setColumnCount(int(headers.size()));
  tree->setHeaderLabels(headers);
  tree->setRootIsDecorated(false);
  tree->setSelectionMode(QAbstractItemView::SingleSelection);
  tree->setSelectionBehavior(QAbstractItemView::SelectRows);
  tree->setSortingEnabled(true);
  tree->sortByColumn(0, Qt::AscendingOrder);
  tree->header()->setSectionsClickable(false);
}

// Empty text is skipped, so a replacement that puts nothing adds no blank word. The search is
// linear and compares exactly, so "Cat" and "cat" are both kept.
void AddOnce(std::vector<QString>& list, const QString& text) {
  if (!text.isEmpty() && std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}

// A refusal shown on its control, the dialog kept open.
void Refuse(Wex::CDialog* dialog, Wex::UINT id, const Qel::CUnicodeString& text) {
  // Fail reports by throwing. The callers run outside a data exchange, so the exception is
  // absorbed here and they signal the refusal with a plain false.
  Wex::CDataExchange dx(dialog, Wex::CDataExchange::Validate);
  try {
    dx.Fail(id, text);
  } catch (const Wex::CDataExchangeFailure&) {}
}

}  // namespace

// ---------------------------------------------------------------------------------------------- word replacements

CTextReplacementDialog::CTextReplacementDialog(Wex::HWND parent, CTextProcessingSettings* part)
    : CDialog("IDD_SH_TEXT_PROCESSING_WORD_REPLACEMENT"), m_parent(parent), m_part(part) {
  // The pointer is kept and written through later, so the settings must outlive the dialog.
  if (!m_part) Qel::GenerateInternalError();
  // With an undefined list the entries start empty, and the first one added begins a new list that
  // replaces the undefined state on saving.
  if (m_part->wordsDefined) {
    m_entries = m_part->words;
    for (const CTextReplacement& entry : m_entries) {
      m_inputs.insert(entry.find.Q());
      m_outputs.insert(entry.put.Q());
    }
  }
}

QTreeWidget* CTextReplacementDialog::List() const { return Tree(this, IDC_LIST); }

// Each bit has two texts, one for set and one for clear, so a list column is never blank for a
// known bit. Option 6, for example, reads as exact match, whole field and ignore case. An unknown
// bit gives an empty string.
QString CTextReplacementDialog::OptionText(int option, int bit) {
  switch (bit) {
  case OptionFuzzy:
    return Qel::GetMessageText((option & OptionFuzzy) ? "MSG_SH_FUZZY_MATCH_REPLACEMENT"
                                                      : "MSG_SH_EXACT_MATCH_REPLACEMENT")
        .Q();
  case OptionWholeField:
    return Qel::GetMessageText((option & OptionWholeField) ? "MSG_SH_WHOLE_FIELD_MATCH_REPLACEMENT"
                                                           : "MSG_SH_WORD_MATCH_REPLACEMENT")
        .Q();
  case OptionIgnoreCase:
    return Qel::GetMessageText((option & OptionIgnoreCase) ? "MSG_SH_IGNORE_CASE_REPLACEMENT"
                                                           : "MSG_SH_MATCH_CASE_REPLACEMENT")
        .Q();
  default:
    return {};
  }
}

bool CTextReplacementDialog::OnInitDialog() {
  QTreeWidget* tree = List();
  PrepareList(tree, {Qel::GetMessageText("MSG_SH_REPLACEMENT_LIST_COLUMN_WHAT_NAME").Q(),
                     Qel::GetMessageText("MSG_SH_REPLACEMENT_LIST_COLUMN_WITH_NAME").Q(),
                     Qel::GetMessageText("MSG_SH_REPLACEMENT_LIST_COLUMN_EXACT_NAME").Q(),
                     Qel::GetMessageText("MSG_SH_REPLACEMENT_LIST_COLUMN_WORDS_NAME").Q(),
                     Qel::GetMessageText("MSG_SH_REPLACEMENT_LIST_COLUMN_CASE_NAME").Q()});
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] { LoadSelected(); });
  // setEditText does nothing on a combo box that is not editable, so this has to come before any
  // load or selection that fills the field.
  Combo(this, IDC_PUT)->setEditable(true);
  if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_ADD)))
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { OnAdd(); });
  if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_DELETE)))
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { OnDelete(); });
  if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FIND)))
    QObject::connect(e, &QLineEdit::textChanged, e, [this] { DoUpdateUI(); });
  return CDialog::OnInitDialog();
}

// Call this after m_modified has been set. Otherwise an undefined list still shows the single
// placeholder row in place of the entries just changed.
void CTextReplacementDialog::FillList() {
  QTreeWidget* tree = List();
  tree->clear();
  if (!m_part->wordsDefined && !m_modified) {
    // The placeholder carries no Qt::UserRole text, so OnDelete finds no entry for it and changes
    // nothing.
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{Several()}));
    return;
  }
  for (const CTextReplacement& entry : m_entries) {
    auto* item = new QTreeWidgetItem(QStringList{entry.find.Q(), entry.put.Q(), OptionText(entry.option, OptionFuzzy),
                                                 OptionText(entry.option, OptionWholeField),
                                                 OptionText(entry.option, OptionIgnoreCase)});
    item->setData(0, Qt::UserRole, entry.find.Q());
    tree->addTopLevelItem(item);
  }
}

void CTextReplacementDialog::DoDataExchange(Wex::CDataExchange& dx) {
  // Loading resets the input fields to the option value 6 as TypedOption reads it: exact, whole
  // field, case ignored.
  if (dx.IsLoading()) {
    SetDlgItemText(IDC_FIND, QString());
    Combo(this, IDC_PUT)->setEditText(QString());
    CheckDlgButton(IDC_EXACT, 1);
    CheckDlgButton(IDC_FUZZY, 0);
    CheckDlgButton(IDC_WHOLE_FIELD, 1);
    CheckDlgButton(IDC_CASE, 0);
    QComboBox* put = Combo(this, IDC_PUT);
    put->clear();
    for (const QString& output : m_outputs) put->addItem(output);
    // Adding the first item to an empty combo box makes it current and copies its text into the
    // edit field, so the field is cleared again after filling.
    put->setEditText(QString());
    FillList();
    DoUpdateUI();
    return;
  }
  // Without a change nothing is written, so an undefined list stays undefined when the dialog is
  // closed with OK.
  if (dx.IsSaving() && m_modified) {
    m_part->words = m_entries;
    m_part->wordsDefined = true;
  }
}

// Depends on both the list selection and the typed text, so code that changes either with signals
// blocked must call it itself.
void CTextReplacementDialog::DoUpdateUI() {
  if (QWidget* del = GetDlgItem(IDC_DELETE)) del->setEnabled(!List()->selectedItems().isEmpty());
  if (QWidget* add = GetDlgItem(IDC_ADD)) add->setEnabled(!GetDlgItemText(IDC_FIND).Q().isEmpty());
}

void CTextReplacementDialog::LoadSelected() {
  // Only the placeholder row is present in this state, and selecting it must not wipe what the
  // user has typed.
  if (!m_part->wordsDefined && !m_modified) return;
  const QList<QTreeWidgetItem*> selected = List()->selectedItems();
  if (selected.isEmpty()) {
    SetDlgItemText(IDC_FIND, QString());
    Combo(this, IDC_PUT)->setEditText(QString());
    DoUpdateUI();
    return;
  }
  const QString find = selected.front()->data(0, Qt::UserRole).toString();
  for (const CTextReplacement& entry : m_entries)
    if (entry.find.Q() == find) {
      SetDlgItemText(IDC_FIND, find);
      QComboBox* put = Combo(this, IDC_PUT);
      const int index = put->findText(entry.put.Q(), Qt::MatchExactly);
      // The index is -1 when the text is not among the items. The edit text is set afterwards, so
      // the field shows the entry's output in either case.
      put->setCurrentIndex(index);
      put->setEditText(entry.put.Q());
      CheckDlgButton(IDC_FUZZY, (entry.option & OptionFuzzy) ? 1 : 0);
      // The exact and fuzzy buttons are set as opposites of the same bit; TypedOption reads only
      // the fuzzy one back.
      CheckDlgButton(IDC_EXACT, (entry.option & OptionFuzzy) ? 0 : 1);
      CheckDlgButton(IDC_WHOLE_FIELD, (entry.option & OptionWholeField) ? 1 : 0);
      // The case box is the inverse of its bit: checked means that case matters, so
      // OptionIgnoreCase is clear.
      CheckDlgButton(IDC_CASE, (entry.option & OptionIgnoreCase) ? 0 : 1);
      break;
    }
  DoUpdateUI();
}

// Builds the bit set from the controls. Fuzzy off, whole field on and the case box off give 2 | 4
// = 6. Keep it the exact reverse of LoadSelected, because OnOK compares its result with the stored
// option to detect a change.
int CTextReplacementDialog::TypedOption() const {
  int option = 0;
  if (IsDlgButtonChecked(IDC_FUZZY) == 1) option |= OptionFuzzy;
  if (IsDlgButtonChecked(IDC_WHOLE_FIELD) == 1) option |= OptionWholeField;
  if (IsDlgButtonChecked(IDC_CASE) != 1) option |= OptionIgnoreCase;
  return option;
}

// Texts are compared exactly, whatever the entries' fuzzy or case options say. With "a" -> "b"
// stored, typing "b" as the text to find is refused on IDC_FIND, and typing "c" -> "a" is refused
// on IDC_PUT. An empty replacement is allowed and may occur in several entries.
std::pair<Wex::UINT, const char*> CTextReplacementDialog::CheckTyped(const QString& find, const QString& put) const {
  // What one entry puts must not be found again by another, or the result would depend on their order.
  for (const CTextReplacement& entry : m_entries) {
    // An entry with the same text to find is about to be replaced by OnAdd, so its old output must
    // not block the new one.
    if (entry.find.Q() == find) continue;
    if (entry.put.Q() == find) return {IDC_FIND, "MSG_SH_TEXT_USED_AS_OUTPUT"};
  }
  for (const CTextReplacement& entry : m_entries) {
    if (entry.find.Q() == find) continue;
    if (!put.isEmpty() && entry.find.Q() == put) return {IDC_PUT, "MSG_SH_TEXT_USED_AS_INPUT"};
  }
  // The loops above pass over the entry with the same input, so an entry that puts its own input
  // needs this separate test.
  if (!put.isEmpty() && put == find) return {IDC_PUT, "MSG_SH_TEXT_USED_AS_INPUT"};
  return {0, nullptr};
}

bool CTextReplacementDialog::OnAdd() {
  const QString find = GetDlgItemText(IDC_FIND).Q();
  const QString put = Combo(this, IDC_PUT)->currentText();
  // The Add button is disabled while the field is empty and OnOK tests for it, so an empty text
  // here means a broken caller.
  if (find.isEmpty()) Qel::GenerateInternalError();
  const auto [control, key] = CheckTyped(find, put);
  if (key) {
    Refuse(this, control, Qel::GetMessageText(key));
    return false;
  }
  const auto same =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const CTextReplacement& e) { return e.find.Q() == find; });
  // There is at most one entry per text to find. A changed entry is erased and appended again, so
  // it moves to the end of m_entries although the tree still shows it in sorted place.
  if (same != m_entries.end()) {
    m_inputs.remove(find);
    m_entries.erase(same);
  }
  if (!m_outputs.contains(put)) {
    m_outputs.insert(put);
    Combo(this, IDC_PUT)->addItem(put);
  }
  m_inputs.insert(find);
  m_entries.push_back(CTextReplacement{Qel::CUnicodeString(find), Qel::CUnicodeString(put), TypedOption()});
  // Both sides of the entry are collected; the main dialog takes the collected words over only
  // when this dialog ends with OK.
  AddOnce(m_collected, find);
  AddOnce(m_collected, put);
  // Has to be set before FillList, which would otherwise show the placeholder for an undefined
  // list.
  m_modified = true;
  FillList();
  QTreeWidget* tree = List();
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == find) {
      // The fields already hold this entry, so LoadSelected need not run. With the signal blocked
      // nothing updates the buttons, hence the explicit DoUpdateUI below.
      const QSignalBlocker quiet(tree);
      tree->setCurrentItem(tree->topLevelItem(i));
    }
  DoUpdateUI();
  return true;
}

void CTextReplacementDialog::OnDelete() {
  QTreeWidget* tree = List();
  const QList<QTreeWidgetItem*> selected = tree->selectedItems();
  if (selected.isEmpty()) return;
  // The row and the text are taken now because FillList destroys the tree items that the selection
  // points to.
  const int row = tree->indexOfTopLevelItem(selected.front());
  const QString find = selected.front()->data(0, Qt::UserRole).toString();
  const auto it =
      std::find_if(m_entries.begin(), m_entries.end(), [&](const CTextReplacement& e) { return e.find.Q() == find; });
  if (it == m_entries.end()) return;
  const QString put = it->put.Q();
  m_entries.erase(it);
  m_inputs.remove(find);
  m_collected.erase(std::remove(m_collected.begin(), m_collected.end(), find), m_collected.end());
  // An output stays on offer in the combo box as long as another entry puts it. With "a" -> "x"
  // and "b" -> "x", deleting "a" keeps "x"; deleting "b" as well removes it.
  const bool stillPut =
      std::any_of(m_entries.begin(), m_entries.end(), [&](const CTextReplacement& e) { return e.put.Q() == put; });
  if (!stillPut) {
    m_outputs.remove(put);
    QComboBox* combo = Combo(this, IDC_PUT);
    const int index = combo->findText(put, Qt::MatchExactly);
    if (index >= 0) combo->removeItem(index);
    m_collected.erase(std::remove(m_collected.begin(), m_collected.end(), put), m_collected.end());
  }
  m_modified = true;
  FillList();
  // The selection moves to the entry that took the deleted row, or to the new last one. Deleting
  // row 2 of 3 leaves two rows, and min(2, 1) selects row 1. The selection signal then loads that
  // entry into the fields.
  if (tree->topLevelItemCount() > 0)
    tree->setCurrentItem(tree->topLevelItem(std::min(row, tree->topLevelItemCount() - 1)));
  DoUpdateUI();
}

void CTextReplacementDialog::OnOK() {
  const QString find = GetDlgItemText(IDC_FIND).Q();
  // The entry must be in m_entries before the saving pass of DoDataExchange copies them. An
  // unchanged entry is skipped, so that just selecting a row and pressing OK does not set
  // m_modified.
  if (!find.isEmpty() && !CheckTyped(find, Combo(this, IDC_PUT)->currentText()).second) {
    // A typed entry that differs from the one it would replace is taken as if Add had been pressed.
    const auto same =
        std::find_if(m_entries.begin(), m_entries.end(), [&](const CTextReplacement& e) { return e.find.Q() == find; });
    if (same == m_entries.end() || same->put.Q() != Combo(this, IDC_PUT)->currentText() ||
        same->option != TypedOption())
      OnAdd();
  }
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------- symbols

CTextSymbolSubstitutionDialog::CTextSymbolSubstitutionDialog(Wex::HWND parent, CTextProcessingSettings* part)
    : CDialog("IDD_SH_TEXT_PROCESSING_SYMBOL_REPLACEMENT"), m_parent(parent), m_part(part) {
  if (!m_part) Qel::GenerateInternalError();
  if (m_part->symbolsDefined) {
    m_entries = m_part->symbols;
    for (const CTextReplacement& entry : m_entries) {
      for (QChar c : entry.find.Q()) {
        // Stored entries come from a project: overlapping sets are refused by dropping the later one's characters
        // from the set the checks see, never by failing the dialog.
        m_characters.insert(c);
      }
      m_outputs.insert(entry.put.Q());
    }
  }
}

QTreeWidget* CTextSymbolSubstitutionDialog::List() const { return Tree(this, IDC_LIST); }

// Sorting comes first because std::unique drops only neighbouring repeats: "cabca" becomes "aabcc"
// and then "abc". Two inputs with the same characters thus become equal strings, which FindByInput
// relies on.
QString CTextSymbolSubstitutionDialog::NormalizeSymbols(const QString& text) {
  QString sorted = text;
  std::sort(sorted.begin(), sorted.end());
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  return sorted;
}

// The mode number indexes the key table directly, so the order of the keys is part of the stored
// format. A number outside 0 to 3 gives an empty string.
QString CTextSymbolSubstitutionDialog::ModeName(int mode) {
  static const char* const keys[] = {"MSG_SH_SYMBOL_SUBSTITUTION_MODE_PREFIX", "MSG_SH_SYMBOL_SUBSTITUTION_MODE_SUFFIX",
                                     "MSG_SH_SYMBOL_SUBSTITUTION_MODE_PREFIX_AND_SUFFIX",
                                     "MSG_SH_SYMBOL_SUBSTITUTION_MODE_WHOLE"};
  return mode >= 0 && mode <= 3 ? Qel::GetMessageText(keys[mode]).Q() : QString();
}

bool CTextSymbolSubstitutionDialog::OnInitDialog() {
  QTreeWidget* tree = List();
  PrepareList(tree, {Qel::GetMessageText("MSG_SH_REPLACEMENT_LIST_COLUMN_WHAT_NAME").Q(),
                     Qel::GetMessageText("MSG_SH_REPLACEMENT_LIST_COLUMN_WITH_NAME").Q(),
                     Qel::GetMessageText("MSG_SH_REPLACEMENT_LIST_COLUMN_SUBST_MODE").Q()});
  QObject::connect(tree, &QTreeWidget::itemSelectionChanged, tree, [this] {
    const QList<QTreeWidgetItem*> selected = List()->selectedItems();
    if (selected.isEmpty()) {
      SetDlgItemText(IDC_INPUT, QString());
      Combo(this, IDC_OUTPUT)->setEditText(QString());
    } else {
      // The key is looked up among the entries instead of using the row number, since the tree is
      // sorted and m_entries is not. The placeholder row has no key and leaves the fields as they
      // are.
      const int index = FindByInput(selected.front()->data(0, Qt::UserRole).toString());
      if (index >= 0) {
        SetDlgItemText(IDC_INPUT, m_entries[size_t(index)].find.Q());
        Combo(this, IDC_OUTPUT)->setEditText(m_entries[size_t(index)].put.Q());
        QComboBox* mode = Combo(this, IDC_MODE);
        // The combo box lists the modes in reverse, so the position is found through the item
        // data: mode 3 is at index 0 and mode 0 at index 3.
        mode->setCurrentIndex(mode->findData(m_entries[size_t(index)].option));
      }
    }
    DoUpdateUI();
  });
  Combo(this, IDC_OUTPUT)->setEditable(true);
  QComboBox* mode = Combo(this, IDC_MODE);
  // The mode number travels as item data. Mode 3 is added first, which makes it the preselected
  // one.
  for (int m : {3, 2, 1, 0}) mode->addItem(ModeName(m), m);
  mode->setCurrentIndex(0);
  QObject::connect(mode, &QComboBox::currentIndexChanged, mode, [this] { DoUpdateUI(); });
  if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_ADD)))
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { OnAddOrModify(); });
  if (auto* b = qobject_cast<QAbstractButton*>(GetDlgItem(IDC_DELETE)))
    QObject::connect(b, &QAbstractButton::clicked, b, [this] { OnDelete(); });
  if (auto* e = qobject_cast<QLineEdit*>(GetDlgItem(IDC_INPUT)))
    QObject::connect(e, &QLineEdit::textChanged, e, [this] { DoUpdateUI(); });
  // A combo box has a line edit only once it is editable, so this connection depends on the
  // setEditable call above.
  if (QComboBox* output = Combo(this, IDC_OUTPUT); output->lineEdit())
    QObject::connect(output->lineEdit(), &QLineEdit::textChanged, output, [this] { DoUpdateUI(); });
  return CDialog::OnInitDialog();
}

// Compares whole strings, so typed text must go through NormalizeSymbols first: "ba" would not
// match a stored "ab". The result is -1 when there is no such entry.
int CTextSymbolSubstitutionDialog::FindByInput(const QString& input) const {
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (m_entries[i].find.Q() == input) return int(i);
  return -1;
}

void CTextSymbolSubstitutionDialog::FillList() {
  QTreeWidget* tree = List();
  tree->clear();
  // As long as the list is undefined and untouched, one placeholder row without a key stands for
  // it.
  if (!m_part->symbolsDefined && !m_modified) {
    tree->addTopLevelItem(new QTreeWidgetItem(QStringList{Several()}));
    return;
  }
  for (const CTextReplacement& entry : m_entries) {
    auto* item = new QTreeWidgetItem(QStringList{entry.find.Q(), entry.put.Q(), ModeName(entry.option)});
    item->setData(0, Qt::UserRole, entry.find.Q());
    tree->addTopLevelItem(item);
  }
}

void CTextSymbolSubstitutionDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    SetDlgItemText(IDC_INPUT, QString());
    QComboBox* output = Combo(this, IDC_OUTPUT);
    output->clear();
    for (const QString& o : m_outputs) output->addItem(o);
    // Clears the text that the combo box took over from the first item added to it.
    output->setEditText(QString());
    FillList();
    DoUpdateUI();
    return;
  }
  // An untouched list is not written back, which keeps an undefined state undefined.
  if (dx.IsSaving() && m_modified) {
    m_part->symbols = m_entries;
    m_part->symbolsDefined = true;
  }
}

// One button serves for adding and modifying. With "ab" -> "x" stored, typing "ba" finds that
// entry and shows the modify text, but the button stays disabled until the output or the mode
// differs. OnOK reads this enabled state to decide whether something typed is still to be applied,
// so it must be kept current with every field.
void CTextSymbolSubstitutionDialog::DoUpdateUI() {
  if (QWidget* del = GetDlgItem(IDC_DELETE)) del->setEnabled(!List()->selectedItems().isEmpty());
  auto* add = qobject_cast<QPushButton*>(GetDlgItem(IDC_ADD));
  if (!add) return;
  const QString input = NormalizeSymbols(GetDlgItemText(IDC_INPUT).Q());
  if (input.isEmpty()) {
    add->setText(Qel::GetMessageText("MSG_SH_SYMBOL_SUBSTITUTION_ADD").Q());
    add->setEnabled(false);
    return;
  }
  const int existing = FindByInput(input);
  add->setText(
      Qel::GetMessageText(existing >= 0 ? "MSG_SH_SYMBOL_SUBSTITUTION_MODIFY" : "MSG_SH_SYMBOL_SUBSTITUTION_ADD").Q());
  const QString output = Combo(this, IDC_OUTPUT)->currentText();
  const int mode = Combo(this, IDC_MODE)->currentData().toInt();
  add->setEnabled(existing < 0 || m_entries[size_t(existing)].put.Q() != output ||
                  m_entries[size_t(existing)].option != mode);
}

// Every check runs before the first change to m_entries, so a refusal leaves the list as it was.
// Only the input field may already have changed, to its normalized form.
bool CTextSymbolSubstitutionDialog::OnAddOrModify() {
  const QString input = NormalizeSymbols(GetDlgItemText(IDC_INPUT).Q());
  if (input.isEmpty()) Qel::GenerateInternalError();
  SetDlgItemText(IDC_INPUT, input);
  const QString output = Combo(this, IDC_OUTPUT)->currentText();
  const int mode = Combo(this, IDC_MODE)->currentData().toInt();
  const int existing = FindByInput(input);
  // The checks see the other entries only: the entry of the same input set is the one being changed.
  QSet<QChar> others;
  for (size_t i = 0; i < m_entries.size(); ++i)
    if (int(i) != existing)
      for (QChar c : m_entries[i].find.Q()) others.insert(c);
  for (QChar c : input)
    if (others.contains(c)) {
      Refuse(this, IDC_INPUT, Qel::GetMessageText("MSG_SH_INPUT_SYMBOLS_ALREADY_EXISTS"));
      return false;
    }
  // Only an output of exactly one character is tested against its own input set. Input "a" with
  // output "a" is refused, while input "a" with output "ab" passes.
  if (output.size() == 1 && input.contains(output[0])) {
    Refuse(this, IDC_INPUT, Qel::GetMessageText("MSG_SH_OUTPUT_SYMBOL_IS_CONTAIN_IN_INPUT_SET"));
    return false;
  }
  // No character may be both an input of one entry and part of another's output. With "a" -> "b"
  // stored, adding "c" -> "xa" is refused on the output and "b" -> "d" on the input. The entry
  // being modified is left out, as it is about to go.
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (int(i) == existing) continue;
    for (QChar c : output)
      if (m_entries[i].find.Q().contains(c)) {
        Refuse(this, IDC_OUTPUT, Qel::CMessage("MSG_SH_OUTPUT_SYMBOL_IN_INPUT", Qel::CUnicodeString(QString(c))));
        return false;
      }
    for (QChar c : input)
      if (m_entries[i].put.Q().contains(c)) {
        Refuse(this, IDC_INPUT, Qel::CMessage("MSG_SH_INPUT_SYMBOL_IN_OUTPUT", Qel::CUnicodeString(QString(c))));
        return false;
      }
  }
  // The index is still valid because nothing has changed m_entries since FindByInput. The new
  // version is appended, not put back in the old position.
  if (existing >= 0) m_entries.erase(m_entries.begin() + existing);
  if (!m_outputs.contains(output)) {
    m_outputs.insert(output);
    Combo(this, IDC_OUTPUT)->addItem(output);
  }
  for (QChar c : input) m_characters.insert(c);
  m_entries.push_back(CTextReplacement{Qel::CUnicodeString(input), Qel::CUnicodeString(output), mode});
  m_modified = true;
  FillList();
  QTreeWidget* tree = List();
  for (int i = 0; i < tree->topLevelItemCount(); ++i)
    if (tree->topLevelItem(i)->data(0, Qt::UserRole).toString() == input) {
      // Keeps the selection handler from reloading fields that already show this entry; DoUpdateUI
      // below then sets the buttons.
      const QSignalBlocker quiet(tree);
      tree->setCurrentItem(tree->topLevelItem(i));
    }
  DoUpdateUI();
  return true;
}

void CTextSymbolSubstitutionDialog::OnDelete() {
  QTreeWidget* tree = List();
  const QList<QTreeWidgetItem*> selected = tree->selectedItems();
  if (selected.isEmpty()) return;
  const int row = tree->indexOfTopLevelItem(selected.front());
  const int index = FindByInput(selected.front()->data(0, Qt::UserRole).toString());
  if (index < 0) return;
  // A copy, because the erase below would leave a reference into the vector dangling while the
  // output text is still needed.
  const CTextReplacement entry = m_entries[size_t(index)];
  for (QChar c : entry.find.Q()) m_characters.remove(c);
  m_entries.erase(m_entries.begin() + index);
  // The output leaves the combo box only when no remaining entry puts it.
  const bool stillUsed =
      std::any_of(m_entries.begin(), m_entries.end(), [&](const CTextReplacement& e) { return e.put == entry.put; });
  if (!stillUsed) {
    m_outputs.remove(entry.put.Q());
    QComboBox* combo = Combo(this, IDC_OUTPUT);
    const int at = combo->findText(entry.put.Q(), Qt::MatchExactly);
    if (at >= 0) combo->removeItem(at);
  }
  m_modified = true;
  FillList();
  // The row is clamped to the shorter list, so deleting the last entry selects the one before it.
  if (tree->topLevelItemCount() > 0)
    tree->setCurrentItem(tree->topLevelItem(std::min(row, tree->topLevelItemCount() - 1)));
  DoUpdateUI();
}

void CTextSymbolSubstitutionDialog::OnOK() {
  // A typed entry, new or a change to an existing one, is applied by OK as by its button; a refused one keeps the
  // dialog open with its message.
  const QWidget* add = GetDlgItem(IDC_ADD);
  // A disabled button means that the input is empty or equals a stored entry, and then there is
  // nothing to apply.
  if (add && add->isEnabled() && !OnAddOrModify()) return;
  CDialog::OnOK();
}

// ---------------------------------------------------------------------------------------------- the dialog

CTextProcessingDialog::CTextProcessingDialog(Wex::HWND parent, CTextProcessingSettings* part)
    : CDialog("IDD_SH_TEXT_PROCESSING"), m_parent(parent), m_part(part) {
  if (!m_part) Qel::GenerateInternalError();
  // All editing, including that of the nested dialogs, goes to this copy. Leaving without saving
  // therefore leaves the caller's settings untouched.
  m_copy = *m_part;
}

bool CTextProcessingDialog::OnInitDialog() {
  QComboBox* capitalization = Combo(this, IDC_CAPITALIZATION);
  const char* keys[] = {"MSG_SH_TEXT_CAPITALIZATION_NONE", "MSG_SH_TEXT_CAPITALIZATION_UPPER",
                        "MSG_SH_TEXT_CAPITALIZATION_LOWER", "MSG_SH_TEXT_CAPITALIZATION_FIRST_UPPER"};
  // The loop index is stored as item data and becomes the capitalization value, so the order of
  // the keys must match the stored numbers 0 to 3.
  for (int i = 0; i < 4; ++i)
    capitalization->addItem(Qel::GetMessageText(keys[i]).Q(), QVariant::fromValue<qlonglong>(i));
  const std::pair<Wex::UINT, void (CTextProcessingDialog::*)()> buttons[] = {
      {IDC_WORDS, &CTextProcessingDialog::OnWords},
      {IDC_SYMBOLS, &CTextProcessingDialog::OnSymbols},
      {IDC_SCRIPT, &CTextProcessingDialog::OnScript}};
  for (const auto& [id, handler] : buttons)
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
      QObject::connect(button, &QAbstractButton::clicked, button, [this, h = handler] { (this->*h)(); });
  ShowSummaries();
  return CDialog::OnInitDialog();
}

// Each summary has three states: the Several() text for an undefined list, nothing for an empty
// one, and a fixed message for a list with entries. It reads the working copy, so it has to be
// called again after a nested dialog has changed that.
void CTextProcessingDialog::ShowSummaries() {
  const auto summary = [](bool defined, bool empty, const char* key) {
    if (!defined) return Several();
    return empty ? QString() : Qel::GetMessageText(key).Q();
  };
  SetDlgItemText(IDC_WORDS_SUMMARY,
                 summary(m_copy.wordsDefined, m_copy.words.empty(), "MSG_SH_TEXT_PROCESSING_WORD_AUTOREPLACE"));
  SetDlgItemText(IDC_SYMBOLS_SUMMARY,
                 summary(m_copy.symbolsDefined, m_copy.symbols.empty(), "MSG_SH_TEXT_PROCESSING_SYMBOL_AUTOREPLACE"));
}

void CTextProcessingDialog::DoDataExchange(Wex::CDataExchange& dx) {
  ExchangeMultiCheck(dx, IDC_APPLY_ONCE, m_copy.applyOnce, m_copy.applyOnceDefined);
  ExchangeMultiCheck(dx, IDC_TRIM, m_copy.trim, m_copy.trimDefined);
  ExchangeMultiCheck(dx, IDC_USE_SCRIPT, m_copy.useScript, m_copy.useScriptDefined);
  // The exchange helper works on a std::intptr_t, so the value passes through a local and is put
  // back into the copy only when saving.
  std::intptr_t capitalization = m_copy.capitalization;
  ExchangeMultiListData(dx, IDC_CAPITALIZATION, capitalization, m_copy.capitalizationDefined);
  // Must stay after all the exchanges: the copy is complete only then, and this is the one place
  // where the caller's settings are written.
  if (dx.IsSaving()) {
    m_copy.capitalization = int(capitalization);
    *m_part = m_copy;
  }
}

void CTextProcessingDialog::OnWords() {
  // The nested dialog gets the working copy, so its OK is still provisional until this dialog
  // saves too.
  CTextReplacementDialog dialog(GetSafeHwnd(), &m_copy);
  if (dialog.DoModal() != Qel::IDOK) return;
  for (const QString& word : dialog.CollectedWords()) AddOnce(m_collected, word);
  ShowSummaries();
}

void CTextProcessingDialog::OnSymbols() {
  CTextSymbolSubstitutionDialog dialog(GetSafeHwnd(), &m_copy);
  if (dialog.DoModal() != Qel::IDOK) return;
  ShowSummaries();
}

void CTextProcessingDialog::OnScript() {
  // An undefined script is edited only after the user agrees to a single one. Refusing returns
  // before anything in the copy has changed.
  if (!m_copy.scriptDefined) {
    if (Qel::MessageBoxW(Qel::GetMessageText("MSH_SH_CREATE_UNIFIED_SCRIPT"), Qel::MB_YESNO | Qel::MB_ICONQUESTION, {},
                         GetSafeHwnd()) != Qel::IDYES)
      return;
    m_copy.scriptDefined = true;
  }
  const Qel::CPtr<FormsController::IScript> script =
      Qel::CreateObject<FormsController::IScript>("ScriptingSupport.Script");
  if (!script) Qel::GenerateInternalError();
  // A script without a language starts as JScript, and that name is stored on return if the editor
  // leaves it unchanged.
  script->SetLanguage(
      Qel::CUnicodeString(m_copy.scriptLanguage.isEmpty() ? QStringLiteral("JScript") : m_copy.scriptLanguage));
  script->SetText(Qel::CUnicodeString(m_copy.scriptText));
  CScriptHolders holders;
  // The script object is declared before the holders and so outlives them; it carries the text
  // into the editor and back out.
  holders.push_back(std::make_unique<CScriptHolder>(script.Get(), Qel::GetMessageText("MSG_SH_AUTOCORRECT_SCRIPT_NAME"),
                                                    SC_Autocorrection, false));
  CScriptEditor editor(holders);
  editor.DoModal(GetSafeHwnd());
  // Language and text are read from the script object whatever DoModal returned, so the copy takes
  // over the state in which the editor left the object.
  m_copy.scriptLanguage = script->GetLanguage().Q();
  m_copy.scriptText = script->GetText().Q();
}
