/*
 * Shows a locale's word list in a modal, read-only dialog with a filter and a count. The words are
 * read from the dictionary file first, then pass from a string list model through a filtering
 * proxy to the view. The count is taken from the proxy, so it follows the filter.
 */
#include "Languages/BuiltinDictionary.h"

#include "QelMessage.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QSortFilterProxyModel>
#include <QStringListModel>
#include <QVBoxLayout>

CBuiltinDictionaryDialog::CBuiltinDictionaryDialog(QWidget* parent, const QString& title, const QStringList& words)
    : QDialog(parent) {
  setObjectName(QStringLiteral("builtinDictionary"));
  setWindowTitle(title);
  auto* layout = new QVBoxLayout(this);
  m_filter = new QLineEdit(this);
  m_filter->setPlaceholderText(Qel::GetMessageText("MSG_SH_BUILTIN_DICTIONARY_FILTER").Q());
  m_filter->setClearButtonEnabled(true);
  auto* model = new QStringListModel(words, this);
  m_proxy = new QSortFilterProxyModel(this);
  m_proxy->setSourceModel(model);
  m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
  m_view = new QListView(this);
  // All rows are single words of equal height, so the view need not measure each one of a long
  // list.
  m_view->setUniformItemSizes(true);
  m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_view->setModel(m_proxy);
  m_count = new QLabel(this);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  layout->addWidget(m_filter);
  layout->addWidget(m_view);
  layout->addWidget(m_count);
  layout->addWidget(buttons);
  const auto update = [this] {
    m_count->setText(Qel::CMessage("MSG_SH_BUILTIN_DICTIONARY_COUNT", QString::number(ShownCount())).Q());
  };
  // The filter is set before the count is refreshed, as the count reads the filtered rows. The
  // text is matched literally and anywhere in a word: "an" finds "Banana", and "." stands only for
  // a dot.
  connect(m_filter, &QLineEdit::textChanged, this, [this, update](const QString& text) {
    m_proxy->setFilterFixedString(text);
    update();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  update();
  resize(360, 480);
}

int CBuiltinDictionaryDialog::ShownCount() const { return m_proxy->rowCount(); }

void ShowBuiltinDictionary(QWidget* parent, Linvo::TLanguageId id) {
  const QString path = FindBuiltinDictionaryFile(id);
  QStringList words;
  // This reason stands when no file was found, since the reading step is then skipped and cannot
  // supply one.
  QString reason = QStringLiteral("not installed");
  if (path.isEmpty() || !ReadBuiltinDictionaryWords(path, words, reason)) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_BUILTIN_DICTIONARY_UNREADABLE",
                                   path.isEmpty() ? Linvo::Languages::GetDisplayName(id).Q() : path, reason),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, parent ? parent->window() : nullptr);
    return;
  }
  CBuiltinDictionaryDialog dialog(
      parent, Qel::CMessage("MSG_SH_BUILTIN_DICTIONARY_CAPTION", Linvo::Languages::GetDisplayName(id)).Q(), words);
  dialog.exec();
}
