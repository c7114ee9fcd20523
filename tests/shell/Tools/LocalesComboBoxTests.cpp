/*
 * Exercises the language combo box, its dialog data exchange and the related list filling against
 * a small collection with controlled support. The fixture writes data files for two languages into
 * a temporary folder, builds the collection on that folder and hands it to the combo.
 * FillLanguages supplies the collection and FillItems then builds the visible entries, so it has
 * to run before anything is looked up or selected. The last test checks which locales simple,
 * nested and unbound languages include.
 */
#include "Tools/LocalesComboBox.h"
#include "TestSupport.h"

#include "ImageServices.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexDialog.h"

#include <QComboBox>
#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// English and German have data in the folder; Japanese, Thai and Russian do not; the group is never listed.
class LocalesComboBox : public testing::Test {
protected:
  void SetUp() override {
    tessdata = QvTest::NewTempDir("tessdata");
    // The four bytes written to each file are enough for English and German to count as supported
    // in these tests.
    for (const char* code : {"eng", "deu"}) {
      QFile file(tessdata + "/" + code + ".traineddata");
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("data");
    }
    const Qel::CPtr<ILanguage> english = CreateSimpleLanguage("EnglishUnitedStates", 0x0409);
    const Qel::CPtr<ILanguage> german = CreateSimpleLanguage("GermanStandard", 0x0407);
    // French and Russian both lack data, but French is created with the third argument true. That
    // keeps it out of the lists even where unsupported languages are shown. The entry with 0x0400
    // is left out as well.
    languages = CreateRecognitionLanguages(
        {english, german, CreateSimpleLanguage("Japanese", 0x0411), CreateSimpleLanguage("Thai", 0x041E),
         CreateSimpleLanguage("Russian", 0x0419), CreateSimpleLanguage("French", 0x040C, true),
         CreateGroupLanguage("EnglishAndGerman", {english, german}), CreateSimpleLanguage("User", 0x0400)},
        tessdata);
    combo.Create(nullptr, Qel::CRect(0, 0, 200, 24), {}, Wex::CBS_DROPDOWNLIST | Wex::CBS_OWNERDRAWFIXED);
    combo.FillLanguages(languages);
  }
  // A German entry and a Russian one: the first supported, the second not.
  QRgb DrawnFlagPixel(const char* name, bool enabled) {
    // The full fill is needed because Russian, having no data, would be missing from the short
    // list.
    combo.FillItems(true);
    combo.EnableWindow(enabled);
    const int index = combo.FindStringExact(-1, name);
    QImage image(200, 16, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
      // The painter lives in this inner block so that drawing has ended before the pixel is read.
      QPainter painter(&image);
      Wex::CDC dc(&painter);
      Wex::DRAWITEMSTRUCT item;
      item.itemID = Wex::UINT(index);
      item.hDC = &dc;
      item.rcItem = Qel::CRect(0, 0, 200, 16);
      // DrawItem is called directly, so the structure must carry what the system would fill in:
      // the index, the device context, the rectangle and the item data of that entry.
      item.itemData = Wex::UINT_PTR(combo.GetItemData(index));
      combo.DrawItem(&item);
    }
    // The point lies inside the 16-pixel image at the left of the row, at the offset the expected
    // pixels are taken from.
    return image.pixel(8, 8);
  }
  QStringList Items() const {
    QStringList items;
    for (int i = 0; i < combo.GetCount(); ++i) items << combo.GetLBText(i).Q();
    return items;
  }
  QString tessdata;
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
  EXPECT_EQ(Items(),
            QStringList({english, "German (Germany)", "Japanese (Japan)", "Russian (Russia)", "Thai (Thailand)"}));
  // Being listed and being supported are separate: Japanese, Russian and Thai have records here,
  // yet are marked as unsupported.
  for (const CLocaleRecord& record : combo.GetRecords())
    EXPECT_EQ(record.supported, record.id == 0x0409 || record.id == 0x0407);
}

TEST_F(LocalesComboBox, SelectionAndTheMultipleEntry) {
  combo.FillItems(true);
  combo.SelectLanguage(0x0407);
  EXPECT_EQ(combo.GetSelectedLanguageId(), 0x0407);
  // 0x040C is the excluded French, which is absent even after a full fill.
  combo.SelectLanguage(0x040C);
  EXPECT_EQ(combo.GetSelectedLanguageId(), 0x0407) << "an id that is not listed changes nothing";
  // With false as the second argument the combo shows the multiple-selection entry instead of a
  // language. Five languages and that entry make six, and the second call must not add another.
  combo.SetSelection(0, false);
  combo.SetSelection(0, false);
  EXPECT_EQ(combo.GetCount(), 6) << "the special entry is inserted once";
  Linvo::TLanguageId id = 0x0407;
  // Starts as true so that the check below fails if GetSelection leaves it untouched.
  bool single = true;
  combo.GetSelection(id, single);
  EXPECT_FALSE(single);
  // Refilling the languages must keep the special entry, and keep it first.
  combo.FillItems(false);
  EXPECT_EQ(combo.GetLBText(0), Qel::CUnicodeString(Qel::CMessage("MSG_SH_MULTIPLE_SELECTION")));
  combo.SetSelection(0x0411, true);
  combo.GetSelection(id, single);
  EXPECT_TRUE(single);
  EXPECT_EQ(id, 0x0411);
}

TEST_F(LocalesComboBox, KeyboardSearchWraps) {
  combo.FillItems(true);  // English, German, Japanese, Russian, Thai
  // Each row gives the typed character, the current index and the index expected. The search
  // starts after the current entry, ignores case and wraps: e from Japanese at 2 comes round to
  // English at 0, and t from Thai at 4 finds Thai again. No match gives -1.
  const struct {
    char16_t ch;
    int current, expected;
  } cases[] = {{u'r', 0, 3}, {u'e', 2, 0}, {u'G', 1, 1}, {u't', 4, 4}, {u'x', 2, -1}, {u'j', -1, 2}};
  for (const auto& c : cases) {
    // The message carries the character in the low word and the current index in the high word. An
    // index of -1 therefore travels as 0xFFFF and must be read as no selection, so that j still
    // finds entry 2.
    EXPECT_EQ(combo.SendMessage(Wex::WM_CHARTOITEM, Wex::MAKEWPARAM(c.ch, unsigned(c.current)), 0), c.expected)
        << char(c.ch) << " from " << c.current;
  }
  EXPECT_TRUE(IsEastAsianOrThaiLanguage(0x0804));
  EXPECT_FALSE(IsEastAsianOrThaiLanguage(0x0409));
}

TEST_F(LocalesComboBox, EachEntryShowsTheImageOfItsSupportGreyedWhenDisabled) {
  const QImage colour = Res::GetResourceLibrary().LoadBitmap("IDB_PM_LOCALES_32");
  const QImage grey = Res::GetResourceLibrary().LoadBitmap("IDB_PM_LOCALES_GREY32");
  // The bitmap is a strip of 16-pixel images. Unsupported languages use the first, sampled at x =
  // 8, and supported ones the second, sampled at x = 16 + 8 = 24. A disabled combo takes the same
  // position from the grey strip.
  const struct {
    const char* name;
    bool enabled;
    QRgb expected;
  } cases[] = {{"German (Germany)", true, colour.pixel(16 + 8, 8)},
               {"Russian (Russia)", true, colour.pixel(8, 8)},
               {"German (Germany)", false, grey.pixel(16 + 8, 8)},
               {"Russian (Russia)", false, grey.pixel(8, 8)}};
  for (const auto& c : cases) EXPECT_EQ(DrawnFlagPixel(c.name, c.enabled), c.expected) << c.name << " " << c.enabled;
  // If the sampled pixels were equal, the comparisons above would pass with the wrong image drawn.
  EXPECT_NE(cases[0].expected, cases[1].expected);
  EXPECT_NE(cases[0].expected, cases[2].expected);
}

namespace {

constexpr Wex::UINT kComboId = 2001;

class CLanguageDialog : public Wex::CDialog {};

}  // namespace

TEST_F(LocalesComboBox, DataExchangeLoadsValidatesAndSaves) {
  QvTest::CScriptedMessages boxes;
  CLanguageDialog dialog;
  // The qualified call creates the window from a rectangle, as this dialog class names no
  // template.
  ASSERT_TRUE(dialog.CWindow::Create(nullptr, Qel::CRect(0, 0, 300, 100)));
  CLocalesComboBox dialogCombo;
  // The exchange functions find the combo through the dialog by this control identifier.
  dialogCombo.Create(dialog, Qel::CRect(0, 0, 200, 24), {},
                     Wex::WS_CHILD | Wex::CBS_DROPDOWNLIST | Wex::CBS_OWNERDRAWFIXED, 0, kComboId);
  dialogCombo.FillLanguages(languages);
  dialogCombo.FillItems(true);
  // Clears the selection so that the first validation has nothing to accept.
  dialogCombo.SetCurSel(-1);

  Linvo::TLanguageId id = 0x0407;
  Wex::CDataExchange validate(&dialog, Wex::CDataExchange::Validate);
  // A failed validation does two things: it shows one message, which the scripted boxes record,
  // and it throws to end the exchange.
  EXPECT_THROW(ExchangeLanguageComboData(&validate, kComboId, id), Wex::CDataExchangeFailure) << "nothing selected";
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CUnicodeString(Qel::CMessage("MSG_SH_NO_LIST_SELECTION")));

  Wex::CDataExchange load(&dialog, Wex::CDataExchange::Load);
  // Loading selects German, after which the same validating exchange passes. Saving then writes to
  // a variable that starts at 0, so the final value must come from the combo.
  ExchangeLanguageComboData(&load, kComboId, id);
  EXPECT_NO_THROW(ExchangeLanguageComboData(&validate, kComboId, id));
  Linvo::TLanguageId saved = 0;
  Wex::CDataExchange save(&dialog, Wex::CDataExchange::Save);
  ExchangeLanguageComboData(&save, kComboId, saved);
  EXPECT_EQ(saved, 0x0407);

  bool single = false;
  ExchangeLanguageComboSelection(&load, kComboId, id, single);
  // Set to true between load and save, so that false afterwards can only come from the saving
  // exchange.
  single = true;
  ExchangeLanguageComboSelection(&save, kComboId, saved, single);
  EXPECT_FALSE(single) << "the multiple-selection entry was loaded";
  EXPECT_EQ(dialogCombo.GetLBText(dialogCombo.GetCurSel()),
            Qel::CUnicodeString(Qel::CMessage("MSG_SH_MULTIPLE_SELECTION")));
}

TEST_F(LocalesComboBox, LanguageListsFollowSupportAndTheEngine) {
  const QString english = Qel::CMessage("MSG_SH_LANUAGE_ENGLISH").Q();
  Wex::CListBox list;
  list.Create(nullptr, Qel::CRect(0, 0, 200, 100), {}, 0);
  const auto items = [&] {
    QStringList texts;
    for (int i = 0; i < list.GetCount(); ++i) texts << list.GetText(i).Q();
    return texts;
  };
  FillLanguageListControl(&list, languages, false, false, false);
  EXPECT_EQ(items(),
            QStringList({english, "German (Germany)", "Japanese (Japan)", "Russian (Russia)", "Thai (Thailand)"}));
  EXPECT_EQ(list.GetItemData(1), 0x0407) << "the identifier is the item data";
  // With the third argument true, Japanese and Thai are dropped too, although the combo lists them
  // without data.
  FillLanguageListControl(&list, languages, true, false, false);
  EXPECT_EQ(items(), QStringList({english, "German (Germany)"}));

  // The engine reads the Tesseract data of the machine; point it at the same folder as the collection.
  Image::RegisterImageClasses();
  const QByteArray saved = qgetenv("TESSDATA_PREFIX");
  qputenv("TESSDATA_PREFIX", tessdata.toUtf8());
  // The last argument asks the engine, so Russian, Japanese and Thai disappear even though the
  // support filter is off.
  FillLanguageListControl(&list, languages, false, false, true);
  EXPECT_EQ(items(), QStringList({english, "German (Germany)"}));
  // The variable belongs to the whole process, so later tests would see the temporary folder. A
  // null saved value means it was not set before and is removed again.
  if (saved.isNull())
    qunsetenv("TESSDATA_PREFIX");
  else
    qputenv("TESSDATA_PREFIX", saved);

  Wex::CComboBox plain;
  plain.Create(nullptr, Qel::CRect(0, 0, 200, 24), {}, Wex::CBS_DROPDOWNLIST);
  // The function takes different kinds of list control: it fills a combo box here, and raises an
  // internal error for the plain window below.
  AddLanguageToList(&plain, 0x0419);
  EXPECT_EQ(plain.GetLBText(0), "Russian (Russia)");
  Wex::CWindow other;
  other.Create(nullptr, Qel::CRect(0, 0, 10, 10));
  EXPECT_THROW(AddLanguageToList(&other, 0x0419), Qel::CInternalError);
}

TEST(LanguageIncludesLocale, SimpleGroupAndAllLanguages) {
  using namespace FormsController;
  const Qel::CPtr<ILanguage> english = CreateSimpleLanguage("EnglishUnitedStates", 0x0409);
  const Qel::CPtr<ILanguage> german = CreateSimpleLanguage("GermanStandard", 0x0407);
  // German sits in a group inside a group, so the row for 0x0407 passes only if the search
  // descends through both levels.
  const Qel::CPtr<ILanguage> group = CreateGroupLanguage("Pair", {english, CreateGroupLanguage("Inner", {german})});
  const Qel::CPtr<ILanguage> all = CreateUnboundLanguage("All", true);
  const Qel::CPtr<ILanguage> none = CreateUnboundLanguage("None", false);
  const struct {
    Qel::CPtr<ILanguage> language;
    Linvo::TLanguageId id;
    bool included;
  } cases[] = {{english, 0x0409, true}, {english, 0x0407, false}, {group, 0x0407, true},
               {group, 0x0419, false},  {all, 0x0419, true},      {none, 0x0419, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(LanguageIncludesLocale(c.language, c.id), c.included) << c.language->GetName().Q().toStdString();
    // 0x0C0A belongs to no simple language used here, so adding it must not change the answer for
    // the first identifier.
    EXPECT_EQ(LanguageIncludesAnyLocale(c.language, {c.id, 0x0C0A}), c.included);
  }
  // With no locale to look for, the answer is false even for a group that has members.
  EXPECT_FALSE(LanguageIncludesAnyLocale(group, {}));
}

}  // namespace QV_FILE_NS
