#pragma once
// The regions (locales) a definition, a field, a language filter or a searchable PDF is meant for: the user
// moves locales from the list of all offered ones to the chosen list. The offered list is either every locale
// the program knows or, by default, only those with a spelling dictionary installed on this computer; the
// choice between the two is remembered for every use of the dialog.

#include "Languages.h"
#include "Linvo.h"
#include "QelString.h"

#include <QDialog>
#include <QListWidget>
#include <QSet>
#include <QStringList>

class QCheckBox;
class QPushButton;

using CRegionSet = QSet<Linvo::TLanguageId>;

// The list of chosen locales; while it is empty it shows its placeholder text in grey.
class CSelectedLocalesListBox : public QListWidget {
  Q_OBJECT
public:
  explicit CSelectedLocalesListBox(QWidget* parent = nullptr);
  void SetPlaceholder(const QString& text);
  const QString& GetPlaceholder() const { return m_placeholder; }

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  QString m_placeholder;
};

class CSelectRegionDialog : public QDialog {
  Q_OBJECT
public:
  enum : int { IDC_LOCALES = 1354, IDC_FULL_LIST = 2010, IDC_CHOSEN = 2013, IDC_ADD = 2014, IDC_REMOVE = 2015 };

  // languages: the recognition languages whose locales are offered; null offers every locale the program knows.
  // set: the caller's, read now and rewritten on OK. emptyAllowed: OK with nothing chosen. engineCheck: offer only
  // locales the installed recognition reads. setValid: false when the caller edits several objects whose sets
  // differ; the chosen list then starts empty and OK with nothing chosen leaves the set as it was.
  CSelectRegionDialog(QWidget* parent, const Qel::CPtr<FormsController::IRecognitionLanguages>& languages,
                      CRegionSet* set, bool emptyAllowed, bool engineCheck = false, bool setValid = true);

  QListWidget* LocaleList() const { return m_locales; }
  CSelectedLocalesListBox* ChosenList() const { return m_chosen; }
  QCheckBox* FullListBox() const { return m_fullListBox; }
  QPushButton* AddButton() const { return m_add; }
  QPushButton* RemoveButton() const { return m_remove; }
  QPushButton* OkButton() const { return m_ok; }
  // The ids of the chosen list, in its order.
  QList<Linvo::TLanguageId> ChosenIds() const;

  void AddSelected();
  void RemoveSelected();
  void accept() override;

private:
  void FillLocaleList();
  void UpdateControls();

  Qel::CPtr<FormsController::IRecognitionLanguages> m_languages;
  CRegionSet* m_set;
  QListWidget* m_locales = nullptr;
  CSelectedLocalesListBox* m_chosen = nullptr;
  QCheckBox* m_fullListBox = nullptr;
  QPushButton* m_add = nullptr;
  QPushButton* m_remove = nullptr;
  QPushButton* m_ok = nullptr;
  bool m_fullList = false;
  bool m_emptyAllowed;
  bool m_engineCheck;
  bool m_setValid;
};

// The name a list shows for a locale.
Qel::CUnicodeString LocaleDisplayName(Linvo::TLanguageId id);
// The one-line text of a set, shown beside the button that opens the dialog: the names ordered by id, joined by
// ", "; the neutral text for an empty set.
Qel::CUnicodeString FormatLocaleNames(const CRegionSet& set);
// The locale names of a set ("en_US", "de_DE"), ordered by id: what a caller hands to a reader or writer.
QStringList LocaleCodes(const CRegionSet& set);
// Whether a spelling dictionary for the locale is installed (hunspell's folders and DICPATH).
bool HasInstalledLocaleDictionary(Linvo::TLanguageId id);

// Runs the dialog over parent with every known locale on offer; true when the user chose OK, set then holds the
// chosen locales.
bool ChooseLocales(QWidget* parent, CRegionSet& set, bool emptyAllowed = true, bool engineCheck = false);
