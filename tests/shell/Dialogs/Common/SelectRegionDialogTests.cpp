// The region chooser over the real dictionary folders: the reduced list offers only locales with an installed
// hunspell dictionary, the chosen list, a mixed set, and the one-line text of a set.

#include "Dialogs/Common/SelectRegionDialog.h"
#include "TestSupport.h"

#include "QelMessage.h"
#include "QelSetup.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Checks a dialog that edits a set of locale ids through two lists, those offered and those
// chosen. The fixture builds a dictionary folder, points DICPATH at it and resets the stored list
// setting, so each test begins with the reduced list. Helpers read and select offered rows by the
// id stored in each item. The dialog takes the set by pointer and changes it only when accepted,
// so the tests look at the set and the stored setting after accept or reject. The last test covers
// the text and the codes made from a set.
constexpr Linvo::TLanguageId kEnglishUs = 0x0409;
constexpr Linvo::TLanguageId kGerman = 0x0407;
constexpr Linvo::TLanguageId kFrench = 0x040C;
constexpr Linvo::TLanguageId kRussian = 0x0419;
constexpr Linvo::TLanguageId kJapanese = 0x0411;

// Writes the same stored setting that the dialog reads for its check box, so it has to be called
// before a dialog is constructed.
void SetFullList(bool full) {
  Qel::CSetup<bool> setting("Shell\\Languages", "FullLocaleList", false);
  setting = full;
}
// The fallback here is true, the opposite of the one above, so a false result shows that false was
// really stored.
bool FullListSetting() { return Qel::CSetup<bool>("Shell\\Languages", "FullLocaleList", true).Get(); }

// Returns the ids in row order, taken from the item data and not from the displayed names.
QList<Linvo::TLanguageId> Offered(const CSelectRegionDialog& dialog) {
  QList<Linvo::TLanguageId> ids;
  for (int i = 0; i < dialog.LocaleList()->count(); i++)
    ids << Linvo::TLanguageId(dialog.LocaleList()->item(i)->data(Qt::UserRole).toInt());
  return ids;
}

// Clears the old selection first, so exactly the given ids end up selected. An id that is not on
// offer is passed over silently.
void SelectOffered(const CSelectRegionDialog& dialog, const QList<Linvo::TLanguageId>& ids) {
  dialog.LocaleList()->clearSelection();
  for (int i = 0; i < dialog.LocaleList()->count(); i++) {
    QListWidgetItem* item = dialog.LocaleList()->item(i);
    if (ids.contains(Linvo::TLanguageId(item->data(Qt::UserRole).toInt()))) item->setSelected(true);
  }
}

// The dictionaries come from the folders hunspell reads: the installed ones (English, German and French are in
// the package list) and a folder of this test named by DICPATH, with a Russian pair and a Japanese ".dic" that
// is a folder, which is no dictionary.
class RegionChooser : public testing::Test {
protected:
  void SetUp() override {
    if (!QFileInfo(QStringLiteral("/usr/share/hunspell/en_US.dic")).isFile() ||
        !QFileInfo(QStringLiteral("/usr/share/hunspell/de_DE.dic")).isFile())
      GTEST_SKIP() << "the English and German hunspell dictionaries are not installed";
    // Kept before the variable is replaced. A null array means that it was not set, which TearDown
    // restores by unsetting it.
    m_oldDicPath = qgetenv("DICPATH");
    const QString folder = QvTest::NewTempDir();
    for (const char* name : {"ru_RU.dic", "ru_RU.aff", "ja_JP.aff"}) {
      QFile file(folder + "/" + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("SET UTF-8\n");
    }
    // The name exists and has its ".aff" partner, so a check for mere existence would take it for
    // a dictionary; only a check for a regular file rejects it.
    ASSERT_TRUE(QDir(folder).mkdir("ja_JP.dic"));
    // The entries are separated by a colon. A relative one comes first, so the Russian pair is
    // found only if the search goes on to the second entry.
    qputenv("DICPATH", QFile::encodeName("relative/ignored:" + folder));
    // The setting is stored outside the dialog, so a value left by an earlier test would otherwise
    // change the starting list.
    SetFullList(false);
  }
  void TearDown() override {
    if (m_oldDicPath.isNull())
      qunsetenv("DICPATH");
    else
      qputenv("DICPATH", m_oldDicPath);
  }

private:
  QByteArray m_oldDicPath;
};

}  // namespace

TEST_F(RegionChooser, TheReducedListOffersOnlyLocalesWithADictionaryAndDropsTheOthersFromTheSetOnOk) {
  // Japanese is in the set but not on offer, so it is the one that must disappear.
  CRegionSet set{kEnglishUs, kJapanese, kGerman};
  CSelectRegionDialog dialog(nullptr, nullptr, &set, true);
  const QList<Linvo::TLanguageId> offered = Offered(dialog);
  EXPECT_TRUE(offered.contains(kEnglishUs));
  EXPECT_TRUE(offered.contains(kGerman));
  EXPECT_TRUE(offered.contains(kRussian)) << "a pair in a DICPATH folder is a dictionary";
  EXPECT_FALSE(offered.contains(kJapanese)) << "a folder named .dic is no dictionary";
  EXPECT_FALSE(dialog.FullListBox()->isChecked());
  // Only the offered locales of the set are chosen, in the offered list's order (by name: English, German).
  EXPECT_EQ(dialog.ChosenIds(), (QList<Linvo::TLanguageId>{kEnglishUs, kGerman}));

  // Accepting writes back what is listed as chosen, and so the set shrinks from three locales to
  // two.
  dialog.accept();
  EXPECT_EQ(set, (CRegionSet{kEnglishUs, kGerman}));
  EXPECT_FALSE(FullListSetting());
}

TEST_F(RegionChooser, TheFullListRefillsOnlyTheOfferedListAndIsRememberedOnOkNotOnCancel) {
  CRegionSet set{kGerman};
  {
    CSelectRegionDialog dialog(nullptr, nullptr, &set, true);
    const int reduced = dialog.LocaleList()->count();
    // Ticking the box refills the offered list at once; the chosen list must still hold only
    // German afterwards.
    dialog.FullListBox()->setChecked(true);
    EXPECT_GT(dialog.LocaleList()->count(), reduced);
    EXPECT_TRUE(Offered(dialog).contains(kJapanese));
    EXPECT_EQ(dialog.ChosenIds(), QList<Linvo::TLanguageId>{kGerman});
    SelectOffered(dialog, {kJapanese});
    dialog.AddSelected();
    // Both changes made here, the added Japanese and the ticked box, must be lost.
    dialog.reject();
  }
  EXPECT_EQ(set, CRegionSet{kGerman});
  EXPECT_FALSE(FullListSetting());
  {
    CSelectRegionDialog dialog(nullptr, nullptr, &set, true);
    // Has to be ticked again, because the cancelled dialog stored nothing and Japanese is offered
    // only in the full list.
    dialog.FullListBox()->setChecked(true);
    SelectOffered(dialog, {kJapanese});
    dialog.AddSelected();
    dialog.accept();
  }
  EXPECT_EQ(set, (CRegionSet{kGerman, kJapanese}));
  EXPECT_TRUE(FullListSetting());
  // A new dialog starts from the stored setting, and with the full list on offer both locales of
  // the set are kept.
  CSelectRegionDialog again(nullptr, nullptr, &set, true);
  EXPECT_TRUE(again.FullListBox()->isChecked());
  EXPECT_EQ(again.ChosenIds().size(), 2);
}

TEST_F(RegionChooser, AddingSkipsLocalesAlreadyChosenAndRemovingTakesTheSelectedOnes) {
  CRegionSet set;
  CSelectRegionDialog dialog(nullptr, nullptr, &set, false);
  EXPECT_FALSE(dialog.OkButton()->isEnabled()) << "nothing chosen and an empty set is not allowed";
  EXPECT_FALSE(dialog.AddButton()->isEnabled());
  SelectOffered(dialog, {kEnglishUs, kGerman});
  EXPECT_TRUE(dialog.AddButton()->isEnabled());
  dialog.AddSelected();
  // The repeated call must leave two ids in the list, not four.
  dialog.AddSelected();
  EXPECT_EQ(dialog.ChosenIds(), (QList<Linvo::TLanguageId>{kEnglishUs, kGerman}));
  EXPECT_TRUE(dialog.OkButton()->isEnabled());

  EXPECT_FALSE(dialog.RemoveButton()->isEnabled());
  dialog.ChosenList()->selectAll();
  EXPECT_TRUE(dialog.RemoveButton()->isEnabled());
  dialog.RemoveSelected();
  EXPECT_TRUE(dialog.ChosenIds().isEmpty());
  EXPECT_FALSE(dialog.OkButton()->isEnabled());
  // Called directly although the button is disabled, so the refusal must come from accept itself.
  dialog.accept();
  EXPECT_FALSE(dialog.result() == QDialog::Accepted) << "OK is refused while nothing is chosen";
  EXPECT_TRUE(set.isEmpty());
}

TEST_F(RegionChooser, AMixedSetStartsEmptyWithThePlaceholderAndOkWithNothingChosenKeepsIt) {
  CRegionSet set{kFrench, kGerman};
  {
    // Built with two further arguments, both false; the two locales of the set are then not
    // listed, and a placeholder says that the values differ.
    CSelectRegionDialog dialog(nullptr, nullptr, &set, true, false, false);
    EXPECT_TRUE(dialog.ChosenIds().isEmpty());
    EXPECT_EQ(dialog.ChosenList()->GetPlaceholder(), Qel::CMessage("MSG_SH_MULTIPLE_SELECTION").Q());
    // An empty list is accepted here and means no change, so French and German survive.
    dialog.accept();
  }
  EXPECT_EQ(set, (CRegionSet{kFrench, kGerman}));
  CSelectRegionDialog dialog(nullptr, nullptr, &set, true, false, false);
  SelectOffered(dialog, {kEnglishUs});
  dialog.AddSelected();
  dialog.accept();
  // A choice replaces the mixed set instead of adding to it: French and German are gone.
  EXPECT_EQ(set, CRegionSet{kEnglishUs});
}

TEST(RegionNames, ASetReadsAsOneLineOfNamesAndAnEmptySetAsNeutral) {
  const QString neutral = Qel::CMessage("MSG_SH_LANGUAGE_NEUTRAL").Q();
  // Guards the next comparison, which would also pass if both texts were empty.
  ASSERT_FALSE(neutral.isEmpty());
  EXPECT_EQ(FormatLocaleNames({}).Q(), neutral);
  EXPECT_EQ(FormatLocaleNames({kEnglishUs}).Q(), Qel::CMessage("MSG_SH_LANUAGE_ENGLISH").Q());
  // The names are sorted, so German comes first although its id was given second.
  EXPECT_EQ(FormatLocaleNames({kEnglishUs, kGerman}).Q(), "German (Germany), English (United States)");
  // An id that comes from a stored value and is no locale is shown by its number.
  EXPECT_EQ(FormatLocaleNames({0x7FFF}).Q(), "32767");
  // The id that is no locale is dropped here, while the text above shows it as a number. The codes
  // are sorted too.
  EXPECT_EQ(LocaleCodes({kEnglishUs, kGerman, 0x7FFF}), (QStringList{"de_DE", "en_US"}));
}

}  // namespace QV_FILE_NS
