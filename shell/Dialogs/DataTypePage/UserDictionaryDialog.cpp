/*
 * Lets the user add, edit, delete and import the words of a user dictionary. Each action changes
 * the caller's vector directly and mirrors the change in a sorted list widget, so the two must be
 * kept in step by every handler. Since the widget is sorted and the vector is not, words are
 * matched by text and not by position. A small second dialog asks for a single word and uses
 * HasWord of its owner to refuse duplicates before the owner stores anything.
 */
#include "Dialogs/DataTypePage/UserDictionaryDialog.h"

#include "DataTypes/UserDictionaryTextFile.h"

#include "Linvo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QAbstractButton>
#include <QListWidget>
#include <QShortcut>

#include <algorithm>

CUserDictionaryDialog::CUserDictionaryDialog(Wex::HWND parent, std::vector<QString>* words)
    : CDialog("IDD_SH_USER_DICTIONARY"), m_parent(parent), m_words(words) {
  // Only the pointer is kept, so the vector must outlive the dialog.
  if (!m_words) Qel::GenerateInternalError();
}

QListWidget* CUserDictionaryDialog::List() const {
  auto* list = qobject_cast<QListWidget*>(GetDlgItem(IDC_WORDS));
  if (!list) Qel::GenerateInternalError();
  return list;
}

// An exact, case-sensitive linear search: "Cat" and "cat" count as two words.
bool CUserDictionaryDialog::HasWord(const QString& word) const {
  return std::find(m_words->begin(), m_words->end(), word) != m_words->end();
}

bool CUserDictionaryDialog::OnInitDialog() {
  QListWidget* list = List();
  list->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Switched on before the words are added, so each is inserted at its sorted place.
  list->setSortingEnabled(true);
  for (const QString& word : *m_words) list->addItem(word);
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [this] { DoUpdateUI(); });
  // Qt::WidgetShortcut limits the key to the moments when the list itself has the focus, so Delete
  // keeps its usual meaning in other controls.
  auto* del = new QShortcut(QKeySequence::Delete, list, nullptr, nullptr, Qt::WidgetShortcut);
  QObject::connect(del, &QShortcut::activated, list, [this] {
    if (!List()->selectedItems().isEmpty()) OnDelete();
  });
  auto* all = new QShortcut(QKeySequence::SelectAll, list, nullptr, nullptr, Qt::WidgetShortcut);
  QObject::connect(all, &QShortcut::activated, list, [this] { List()->selectAll(); });
  const std::pair<Wex::UINT, void (CUserDictionaryDialog::*)()> buttons[] = {
      {IDC_ADD, &CUserDictionaryDialog::OnAdd},
      {IDC_EDIT, &CUserDictionaryDialog::OnEdit},
      {IDC_DELETE, &CUserDictionaryDialog::OnDelete},
      {IDC_IMPORT, &CUserDictionaryDialog::OnImport}};
  for (const auto& [id, handler] : buttons)
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
      QObject::connect(button, &QAbstractButton::clicked, button, [this, h = handler] { (this->*h)(); });
  return CDialog::OnInitDialog();
}

void CUserDictionaryDialog::DoUpdateUI() {
  const int selected = int(List()->selectedItems().size());
  if (QWidget* edit = GetDlgItem(IDC_EDIT)) edit->setEnabled(selected == 1);
  if (QWidget* del = GetDlgItem(IDC_DELETE)) del->setEnabled(selected > 0);
}

// An invalid row is an internal error, so callers must make sure that the list is not empty. Any
// earlier multiple selection is dropped, and the row is scrolled into view.
void CUserDictionaryDialog::SelectRow(int row) {
  QListWidget* list = List();
  if (row < 0 || row >= list->count()) Qel::GenerateInternalError();
  list->clearSelection();
  list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
  list->scrollToItem(list->item(row));
  DoUpdateUI();
}

void CUserDictionaryDialog::OnAdd() {
  CAddDictionaryElementDialog dialog(this);
  if (dialog.DoModal() != Qel::IDOK) return;
  // No duplicate check is needed here, because the word dialog refuses a word that the dictionary
  // already has.
  m_words->push_back(dialog.GetWord());
  auto* item = new QListWidgetItem(dialog.GetWord());
  List()->addItem(item);
  // The row is asked for after the insertion, since sorting decides where the item lands.
  SelectRow(List()->row(item));
}

void CUserDictionaryDialog::OnEdit() {
  const QList<QListWidgetItem*> selected = List()->selectedItems();
  if (selected.size() != 1) return;
  const QString old = selected.front()->text();
  CAddDictionaryElementDialog dialog(this, &old);
  // Confirming the word unchanged is treated like a cancel.
  if (dialog.DoModal() != Qel::IDOK || dialog.GetWord() == old) return;
  std::replace(m_words->begin(), m_words->end(), old, dialog.GetWord());
  selected.front()->setText(dialog.GetWord());
  // The new text can move the item to another sorted position, so its row is looked up again.
  SelectRow(List()->row(selected.front()));
}

void CUserDictionaryDialog::OnDelete() {
  QListWidget* list = List();
  const QList<QListWidgetItem*> selected = list->selectedItems();
  if (selected.isEmpty()) return;
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TEXT_USER_DICTIONARY_WORD_DELETE_CONFIRM"),
                       Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) != Qel::IDYES)
    return;
  // The topmost selected row is found before anything is removed, as removal shifts the rows. With
  // rows 2 and 4 of five deleted, three remain and min(2, 2) selects row 2.
  int first = list->count();
  for (QListWidgetItem* item : selected) first = std::min(first, list->row(item));
  for (QListWidgetItem* item : selected) {
    m_words->erase(std::remove(m_words->begin(), m_words->end(), item->text()), m_words->end());
    // takeItem hands ownership to the caller, so the item must be deleted here, and only after its
    // text has been used for the vector.
    delete list->takeItem(list->row(item));
  }
  if (list->count() > 0) SelectRow(std::min(first, list->count() - 1));
  // Still needed when the list has become empty, because SelectRow is not called then and the
  // buttons have to be disabled.
  DoUpdateUI();
}

bool CUserDictionaryDialog::ImportFile(const QString& path) {
  DataTypes::CWordSet words;
  try {
    // The file is read with the code page of the system's default language; having none is an
    // internal error.
    const int codePage = Linvo::Languages::GetCodePage(Linvo::Languages::GetSystemDefaultLanguage(), 0);
    if (codePage == 0) Qel::GenerateInternalError();
    DataTypes::CUserDictionaryTextFile(path, &words, unsigned(codePage)).ReadWords();
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
  QListWidgetItem* last = nullptr;
  QListWidget* list = List();
  list->setSortingEnabled(false);
  // A hash set avoids a linear search per imported word. Each accepted word is added to it too:
  // with "cat" present, a file giving "cat" and "dog" adds only "dog".
  QSet<QString> present(m_words->begin(), m_words->end());
  for (const QString& word : words.Words()) {
    if (present.contains(word)) continue;
    present.insert(word);
    m_words->push_back(word);
    last = new QListWidgetItem(word);
    list->addItem(last);
  }
  list->setSortingEnabled(true);
  // last stays null when the import brought nothing new, and the selection is then left alone.
  if (last) SelectRow(list->row(last));
  return true;
}

void CUserDictionaryDialog::OnImport() {
  Wex::CFileDialog dialog(true, "txt", {}, Wex::OFN_FILEMUSTEXIST | Wex::OFN_HIDEREADONLY,
                          Qel::GetMessageText("MSG_SH_IMPORT_ALLOWED_VALUES_TEXT") + "|*.txt;*.dic||", GetSafeHwnd());
  if (dialog.DoModal() != Qel::IDOK) return;
  // The result can be ignored, because ImportFile has already shown the warning.
  ImportFile(dialog.GetPathName().Q());
}

CAddDictionaryElementDialog::CAddDictionaryElementDialog(CUserDictionaryDialog* owner, const QString* oldWord)
    : CDialog("IDD_SH_NEW_DICTIONARY_ITEM"), m_owner(owner), m_editing(oldWord != nullptr) {
  // A non-null old word means editing: it is prefilled and also remembered in m_old, so that the
  // duplicate check can let it pass.
  if (oldWord) m_word = m_old = *oldWord;
}

bool CAddDictionaryElementDialog::OnInitDialog() {
  const bool ok = CDialog::OnInitDialog();
  if (m_editing) GetSafeHwnd()->setWindowTitle(Qel::GetMessageText("MSG_SH_EDIT_DICTIONARY_WORD_CAPTION").Q());
  return ok;
}

void CAddDictionaryElementDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading()) {
    SetDlgItemText(IDC_WORD, m_word);
    return;
  }
  // Surrounding blanks are dropped before the checks, so " cat " counts as "cat". This part also
  // runs when the exchange only validates.
  const QString word = GetDlgItemText(IDC_WORD).Q().trimmed();
  // While editing, the old word is still in the dictionary and must be accepted, or confirming it
  // unchanged would be refused.
  if (m_owner->HasWord(word) && word != m_old)
    dx.Fail(IDC_WORD, Qel::GetMessageText("MSG_SH_DICTIONARY_WORD_ALREADY_EXISTS"));
  if (word.isEmpty()) dx.Fail(IDC_WORD, Qel::GetMessageText(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT));
  // Reached only if neither check failed, as Fail throws; m_word, which the owner reads through
  // GetWord, thus holds a checked word.
  if (dx.IsSaving()) m_word = word;
}
