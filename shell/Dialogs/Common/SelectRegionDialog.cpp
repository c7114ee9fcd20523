/*
 * Lets the user build a set of locales by moving entries from an offered list to a chosen one, and
 * supplies helpers that turn such a set into text or locale codes. FillLocaleList decides what is
 * offered, and the chosen list is first filled from those entries. Both lists keep the locale id
 * in the item's data, which is how ChosenIds gets back from rows to ids. The caller's set is read
 * at construction and written in accept, so Cancel leaves it untouched.
 */
#include "Dialogs/Common/SelectRegionDialog.h"

#include "Tools/LocalesComboBox.h"

#include "QelMessage.h"
#include "QelSetup.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// One function-local object serves both the constructor, which reads it, and accept, which writes
// it. Until something is stored the value is false, the short list.
Qel::CCacheSetup<bool>& FullLocaleListSetting() {
  static Qel::CCacheSetup<bool> setting("Shell\\Languages", "FullLocaleList", false);
  return setting;
}

// Gives the folders in search order. Empty and relative entries of DICPATH are dropped, so
// "/opt/dicts::local" adds just "/opt/dicts" ahead of the three fixed folders. A relative entry
// would depend on the current directory.
QStringList DictionaryFolders() {
  QStringList folders;
  // hunspell's own variable first, as hunspell itself reads it.
  for (const QString& folder : qEnvironmentVariable("DICPATH").split(QLatin1Char(':'), Qt::SkipEmptyParts))
    if (QDir::isAbsolutePath(folder)) folders << folder;
  folders << QStringLiteral("/usr/share/hunspell") << QStringLiteral("/usr/share/myspell")
          << QStringLiteral("/usr/share/myspell/dicts");
  return folders;
}

bool IsDictionaryPair(const QDir& folder, const QString& code) {
  // A dictionary is a pair of regular files; anything else of that name (a folder, a pipe) is not one.
  const QFileInfo dic(folder.filePath(code + QStringLiteral(".dic")));
  const QFileInfo aff(folder.filePath(code + QStringLiteral(".aff")));
  return dic.isFile() && aff.isFile();
}

// QSet has no dependable order, so the ids are sorted to give equal sets the same text and the
// same code list.
QList<Linvo::TLanguageId> SortedIds(const CRegionSet& set) {
  QList<Linvo::TLanguageId> ids(set.begin(), set.end());
  std::sort(ids.begin(), ids.end());
  return ids;
}

QListWidgetItem* NewLocaleItem(Linvo::TLanguageId id, const QString& text) {
  auto* item = new QListWidgetItem(text);
  item->setData(Qt::UserRole, int(id));
  return item;
}

// Reads back what NewLocaleItem stored; the two must agree on the role and on the int conversion.
Linvo::TLanguageId IdOfItem(const QListWidgetItem* item) {
  return Linvo::TLanguageId(item->data(Qt::UserRole).toInt());
}

}  // namespace

// ---------------------------------------------------------------------------------------------- chosen list

CSelectedLocalesListBox::CSelectedLocalesListBox(QWidget* parent) : QListWidget(parent) {}

void CSelectedLocalesListBox::SetPlaceholder(const QString& text) {
  m_placeholder = text;
  viewport()->update();
}

// The base class paints whenever there are rows or no placeholder is set. Otherwise the text is
// drawn on the viewport, since that is the surface an item view paints on.
void CSelectedLocalesListBox::paintEvent(QPaintEvent* event) {
  if (count() > 0 || m_placeholder.isEmpty()) {
    QListWidget::paintEvent(event);
    return;
  }
  QPainter painter(viewport());
  painter.setPen(palette().color(QPalette::Disabled, QPalette::Text));
  painter.drawText(viewport()->rect().adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_placeholder);
}

// ---------------------------------------------------------------------------------------------- dialog

CSelectRegionDialog::CSelectRegionDialog(QWidget* parent,
                                         const Qel::CPtr<FormsController::IRecognitionLanguages>& languages,
                                         CRegionSet* set, bool emptyAllowed, bool engineCheck, bool setValid)
    : QDialog(parent),
      m_languages(languages),
      m_set(set),
      m_emptyAllowed(emptyAllowed),
      m_engineCheck(engineCheck),
      m_setValid(setValid) {
  if (!set) Qel::GenerateInternalError();
  setObjectName(QStringLiteral("selectRegionDialog"));
  setWindowTitle(Qel::CMessage("MSG_SH_REGIONS_CAPTION").Q());
  // The remembered choice has to be read before the check box is set and before FillLocaleList,
  // which filters by it.
  m_fullList = FullLocaleListSetting().Get();

  auto* grid = new QGridLayout;
  auto* localesLabel = new QLabel(Qel::CMessage("MSG_SH_REGIONS_OFFERED").Q(), this);
  auto* chosenLabel = new QLabel(Qel::CMessage("MSG_SH_REGIONS_CHOSEN").Q(), this);
  m_locales = new QListWidget(this);
  m_locales->setObjectName(QString::number(IDC_LOCALES));
  m_locales->setSelectionMode(QAbstractItemView::ExtendedSelection);
  localesLabel->setBuddy(m_locales);
  m_chosen = new CSelectedLocalesListBox(this);
  m_chosen->setObjectName(QString::number(IDC_CHOSEN));
  m_chosen->setSelectionMode(QAbstractItemView::ExtendedSelection);
  chosenLabel->setBuddy(m_chosen);
  m_add = new QPushButton(Qel::CMessage("MSG_SH_REGIONS_ADD").Q(), this);
  m_add->setObjectName(QString::number(IDC_ADD));
  m_remove = new QPushButton(Qel::CMessage("MSG_SH_REGIONS_REMOVE").Q(), this);
  m_remove->setObjectName(QString::number(IDC_REMOVE));
  auto* middle = new QVBoxLayout;
  middle->addStretch(1);
  middle->addWidget(m_add);
  middle->addWidget(m_remove);
  middle->addStretch(1);
  grid->addWidget(localesLabel, 0, 0);
  grid->addWidget(chosenLabel, 0, 2);
  grid->addWidget(m_locales, 1, 0);
  grid->addLayout(middle, 1, 1);
  grid->addWidget(m_chosen, 1, 2);
  m_fullListBox = new QCheckBox(Qel::CMessage("MSG_SH_REGIONS_FULL_LIST").Q(), this);
  m_fullListBox->setObjectName(QString::number(IDC_FULL_LIST));
  m_fullListBox->setChecked(m_fullList);
  grid->addWidget(m_fullListBox, 2, 0, 1, 3);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  m_ok = buttons->button(QDialogButtonBox::Ok);
  m_ok->setText(Qel::CMessage("DLG_OK").Q());
  buttons->button(QDialogButtonBox::Cancel)->setText(Qel::CMessage("DLG_CANCEL").Q());
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(grid);
  layout->addWidget(buttons);

  // The offered list must be filled first, because the chosen entries below are copied from it.
  FillLocaleList();
  m_chosen->SetPlaceholder(m_setValid ? QString() : Qel::CMessage("MSG_SH_MULTIPLE_SELECTION").Q());
  if (m_setValid) {
    // In the offered list's order; a locale of the set that is not offered is not shown and goes on OK.
    for (int i = 0; i < m_locales->count(); i++) {
      const QListWidgetItem* item = m_locales->item(i);
      if (m_set->contains(IdOfItem(item))) m_chosen->addItem(NewLocaleItem(IdOfItem(item), item->text()));
    }
  }

  // Connected after the first fill, so setting the initial check state does not trigger a second
  // one. A toggle rebuilds the offered list but leaves the chosen one alone, so a chosen locale
  // stays even when the shorter list no longer offers it. The rebuild drops the selection on the
  // left, hence the update of the buttons.
  connect(m_fullListBox, &QCheckBox::toggled, this, [this](bool checked) {
    m_fullList = checked;
    FillLocaleList();
    UpdateControls();
  });
  connect(m_add, &QPushButton::clicked, this, &CSelectRegionDialog::AddSelected);
  connect(m_remove, &QPushButton::clicked, this, &CSelectRegionDialog::RemoveSelected);
  connect(m_locales, &QListWidget::itemDoubleClicked, this, [this] { AddSelected(); });
  connect(m_chosen, &QListWidget::itemDoubleClicked, this, [this] { RemoveSelected(); });
  connect(m_locales, &QListWidget::itemSelectionChanged, this, &CSelectRegionDialog::UpdateControls);
  connect(m_chosen, &QListWidget::itemSelectionChanged, this, &CSelectRegionDialog::UpdateControls);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  UpdateControls();
}

// Starts from the valid ids and drops those that fail a filter: the "User" language, ids outside
// the given recognition languages, ids the installed recognition does not support, and, with the
// short list, ids without a dictionary. A filter whose object is null is skipped. The dictionary
// test comes last because it looks at files on disk.
void CSelectRegionDialog::FillLocaleList() {
  m_locales->clear();
  QSet<Linvo::TLanguageId> known;
  if (m_languages) CollectRecognitionLanguageIds(m_languages, known);
  Qel::CPtr<FormsController::IRecognitionLanguages> installed;
  if (m_engineCheck) installed = FormsController::CreateRecognitionLanguages({});
  const Linvo::TLanguageId user = Linvo::Languages::GetId("User");
  std::vector<std::pair<Qel::CUnicodeString, Linvo::TLanguageId>> offered;
  for (Linvo::TLanguageId id : Linvo::Languages::GetValidIds()) {
    if (id == user || (m_languages && !known.contains(id))) continue;
    if (installed && !installed->IsSupported(id, 0)) continue;
    if (!m_fullList && !HasInstalledLocaleDictionary(id)) continue;
    offered.emplace_back(LocaleDisplayName(id), id);
  }
  // Sorted by displayed name under the user's collation rules; entries whose names compare equal
  // keep the order of GetValidIds.
  std::stable_sort(offered.begin(), offered.end(),
                   [](const auto& a, const auto& b) { return a.first.Q().localeAwareCompare(b.first.Q()) < 0; });
  for (const auto& [name, id] : offered) m_locales->addItem(NewLocaleItem(id, name.Q()));
}

QList<Linvo::TLanguageId> CSelectRegionDialog::ChosenIds() const {
  QList<Linvo::TLanguageId> ids;
  for (int i = 0; i < m_chosen->count(); i++) ids << IdOfItem(m_chosen->item(i));
  return ids;
}

// Appends the selected offered entries in their list order. An entry counts as present when its
// text matches a chosen one regardless of case; ids are not compared. The offered list keeps its
// entries, so adding one twice has no effect.
void CSelectRegionDialog::AddSelected() {
  for (int i = 0; i < m_locales->count(); i++) {
    const QListWidgetItem* item = m_locales->item(i);
    if (!item->isSelected()) continue;
    bool present = false;
    for (int c = 0; c < m_chosen->count() && !present; c++)
      present = m_chosen->item(c)->text().compare(item->text(), Qt::CaseInsensitive) == 0;
    if (!present) m_chosen->addItem(NewLocaleItem(IdOfItem(item), item->text()));
  }
  // The placeholder and the rows share the viewport, so all of it is repainted when the list may
  // have stopped being empty.
  m_chosen->viewport()->update();
  UpdateControls();
}

void CSelectRegionDialog::RemoveSelected() {
  // Runs from the end because taking a row shifts the later ones down: removing row 1 going
  // forward would make the old row 2 the new row 1 and skip it. takeItem hands over ownership, so
  // the item is deleted here.
  for (int i = m_chosen->count() - 1; i >= 0; i--)
    if (m_chosen->item(i)->isSelected()) delete m_chosen->takeItem(i);
  m_chosen->viewport()->update();
  UpdateControls();
}

// Must run after every change of either list or its selection. The content changes made in code
// call it themselves, and selection changes reach it through signals.
void CSelectRegionDialog::UpdateControls() {
  m_add->setEnabled(!m_locales->selectedItems().isEmpty());
  m_remove->setEnabled(!m_chosen->selectedItems().isEmpty());
  m_ok->setEnabled(m_emptyAllowed || m_chosen->count() > 0);
}

// Repeats the OK button's condition, since accept is public and can be reached without the button.
// The full-list choice is stored here, so Cancel forgets it.
void CSelectRegionDialog::accept() {
  if (!m_emptyAllowed && m_chosen->count() == 0) return;
  FullLocaleListSetting().Set(m_fullList);
  // An empty chosen list clears the set just when the set was valid from the start. For differing
  // sets, choosing nothing skips this block, while choosing one locale replaces the whole set with
  // that locale.
  if (m_setValid || m_chosen->count() > 0) {
    m_set->clear();
    for (Linvo::TLanguageId id : ChosenIds()) m_set->insert(id);
    m_setValid = true;
  }
  QDialog::accept();
}

// ---------------------------------------------------------------------------------------------- helpers

Qel::CUnicodeString LocaleDisplayName(Linvo::TLanguageId id) {
  if (id == Linvo::Languages::GetId("EnglishUnitedStates")) return Qel::CMessage("MSG_SH_LANUAGE_ENGLISH");
  return Linvo::Languages::GetDisplayName(id);
}

// Ids that are not valid still appear, so the text has as many entries as the set; LocaleCodes
// leaves them out instead.
Qel::CUnicodeString FormatLocaleNames(const CRegionSet& set) {
  if (set.isEmpty()) return Qel::CMessage("MSG_SH_LANGUAGE_NEUTRAL");
  QStringList names;
  // A set from outside may hold an id the program does not know: it is shown by its number, never trusted.
  for (Linvo::TLanguageId id : SortedIds(set))
    names << (Linvo::Languages::IsValidId(id) ? LocaleDisplayName(id).Q() : QString::number(id));
  return names.join(QStringLiteral(", "));
}

// The result can be shorter than the set, even empty for a set that is not, because ids that are
// not valid have no locale to name.
QStringList LocaleCodes(const CRegionSet& set) {
  QStringList codes;
  for (Linvo::TLanguageId id : SortedIds(set))
    if (Linvo::Languages::IsValidId(id)) codes << Linvo::Languages::GetLocale(id).name();
  return codes;
}

// Both halves must lie in the same folder: "en_US" needs en_US.dic and en_US.aff side by side. "C"
// is the name Qt gives its neutral locale, which has no language to look for. The disk is read on
// each call, so a newly installed dictionary is noticed at the next fill.
bool HasInstalledLocaleDictionary(Linvo::TLanguageId id) {
  if (!Linvo::Languages::IsValidId(id) || id == Linvo::Languages::GetId("User")) return false;
  const QString code = Linvo::Languages::GetLocale(id).name();
  if (code.isEmpty() || code == QStringLiteral("C")) return false;
  for (const QString& folder : DictionaryFolders())
    if (IsDictionaryPair(QDir(folder), code)) return true;
  return false;
}

// Passing no recognition languages removes that filter, and the set counts as valid, so OK with an
// empty chosen list empties it. On Cancel the set is unchanged.
bool ChooseLocales(QWidget* parent, CRegionSet& set, bool emptyAllowed, bool engineCheck) {
  CSelectRegionDialog dialog(parent, nullptr, &set, emptyAllowed, engineCheck, true);
  return dialog.exec() == QDialog::Accepted;
}
