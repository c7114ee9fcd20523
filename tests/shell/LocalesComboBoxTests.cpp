/*
 * Checks the language list of a combo box against a small set of recognition languages, part of
 * which have data files in a temporary folder. The fixture builds the languages, creates the box
 * and hands them over with FillLanguages; a test then calls FillItems, which must come before
 * selections and key searches because it puts the entries in the list. The tests cover filtering,
 * selection by language id and search by first letter.
 */
#include "Tools/LocalesComboBox.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QComboBox>
#include <QFile>
#include <gtest/gtest.h>

using namespace FormsController;

namespace {

// English and German have data in the folder; Japanese, Thai and Russian do not; the group is never listed.
class LocalesComboBox : public testing::Test {
protected:
  void SetUp() override {
    const QString tessdata = QvTest::NewTempDir("tessdata");
    // The files hold only the word "data", so support here must follow from a file being present,
    // not from usable contents.
    for (const char* code : {"eng", "deu"}) {
      QFile file(tessdata + "/" + code + ".traineddata");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("data");
    }
    const Qel::CPtr<ILanguage> english = CreateSimpleLanguage("EnglishUnitedStates", 0x0409);
    const Qel::CPtr<ILanguage> german = CreateSimpleLanguage("GermanStandard", 0x0407);
    languages = CreateRecognitionLanguages(
        {english, german, CreateSimpleLanguage("Japanese", 0x0411), CreateSimpleLanguage("Thai", 0x041E),
         CreateSimpleLanguage("Russian", 0x0419), CreateSimpleLanguage("French", 0x040C, true),
         CreateGroupLanguage("EnglishAndGerman", {english, german}), CreateSimpleLanguage("User", 0x0400)},
        tessdata);
    combo.Create(nullptr, Qel::CRect(0, 0, 200, 24), {}, Wex::CBS_DROPDOWNLIST | Wex::CBS_OWNERDRAWFIXED);
    combo.FillLanguages(languages);
  }
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < combo.GetCount(); ++i) items << combo.GetLBText(i).Q();
    return items;
  }
  Qel::CPtr<IRecognitionLanguages> languages;
  CLocalesComboBox combo;
};

}  // namespace

TEST_F(LocalesComboBox, HidesUnsupportedLanguagesUnlessAllAreAsked) {
  const QString english = Qel::CMessage("MSG_SH_LANUAGE_ENGLISH").Q();
  combo.FillItems(false);
  // Russian has no data and is hidden; Japanese and Thai are always shown; User and excluded French never.
  EXPECT_EQ(Items(), QStringList({english, "German (Germany)", "Japanese (Japan)", "Thai (Thailand)"}));
  combo.FillItems(true);
  EXPECT_EQ(Items(), QStringList({english, "German (Germany)", "Japanese (Japan)", "Russian (Russia)", "Thai (Thailand)"}));
  // Listing a language does not make it supported: with everything shown, Japanese, Russian and
  // Thai still carry a false flag.
  for (const CLocaleRecord& record : combo.GetRecords()) EXPECT_EQ(record.supported, record.id == 0x0409 || record.id == 0x0407);
}

TEST_F(LocalesComboBox, SelectionAndTheMultipleEntry) {
  combo.FillItems(true);
  combo.SelectLanguage(0x0407);
  EXPECT_EQ(combo.GetSelectedLanguageId(), 0x0407);
  combo.SelectLanguage(0x040C);
  EXPECT_EQ(combo.GetSelectedLanguageId(), 0x0407) << "an id that is not listed changes nothing";
  // Passing false for single selects the special entry, which joins the five languages at index 0,
  // giving six items even after a second call.
  combo.SetSelection(0, false);
  combo.SetSelection(0, false);
  EXPECT_EQ(combo.GetCount(), 6) << "the special entry is inserted once";
  // Both variables start with values the call has to overwrite, so an untouched flag would fail
  // the check.
  Linvo::TLanguageId id = 0x0407;
  bool single = true;
  combo.GetSelection(id, single);
  EXPECT_FALSE(single);
  // Refilling with the shorter list must keep the special entry in front.
  combo.FillItems(false);
  EXPECT_EQ(combo.GetLBText(0), Qel::CUnicodeString(Qel::CMessage("MSG_SH_MULTIPLE_SELECTION")));
  combo.SetSelection(0x0411, true);
  combo.GetSelection(id, single);
  EXPECT_TRUE(single);
  EXPECT_EQ(id, 0x0411);
}

TEST_F(LocalesComboBox, KeyboardSearchWraps) {
  combo.FillItems(true);  // English, German, Japanese, Russian, Thai
  // The search starts after the current item, ignores case and wraps: 'e' from 2 passes 3 and 4
  // and finds English at 0, while 'G' from 1 comes round to 1 itself. No match gives -1.
  const struct {
    char16_t ch;
    int current, expected;
  } cases[] = {{u'r', 0, 3}, {u'e', 2, 0}, {u'G', 1, 1}, {u't', 4, 4}, {u'x', 2, -1}, {u'j', -1, 2}};
  for (const auto& c : cases) {
    // The character travels in the low word and the current index in the high word, so -1 arrives
    // as 0xFFFF and the search begins at the top.
    EXPECT_EQ(combo.SendMessage(Wex::WM_CHARTOITEM, Wex::MAKEWPARAM(c.ch, unsigned(c.current)), 0), c.expected)
        << char(c.ch) << " from " << c.current;
  }
  EXPECT_TRUE(IsAsianLanguage(0x0804));
  EXPECT_FALSE(IsAsianLanguage(0x0409));
}
