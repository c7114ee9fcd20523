// The verification options sheets: the surrounding area and contrast taken at once and put back on Cancel, the
// next-session note, the character choice of field verification, the colour and font pages and the preview.

#include "Dialogs/Common/VerificationOptionsDialogs.h"
#include "TestSupport.h"
#include "Services/VerificationSettingsAccess.h"

#include "QelMessage.h"
#include "QelSetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSet>
#include <QSlider>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// Tests of the verification options sheets, which work on settings shared by the whole program.
// The fixture keeps a copy of the settings and colours and puts both back after each test. A test
// sets starting values, creates a sheet, changes controls on its pages, presses OK or Cancel and
// reads the shared settings again. The surrounding area and contrast reach those settings while
// the sheet is still open, whereas colours and fonts arrive with OK. The last test needs no sheet
// and checks the preview's geometry alone.
class VerificationOptions : public ::testing::Test {
protected:
  void SetUp() override {
    // Done first, so that settings written during the test go to a file in a new temporary folder.
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/settings.ini");
    saved = VerificationSettings();
    savedColors = VerificationColors();
  }
  void TearDown() override {
    // The accessors return references to the shared objects, so these assignments restore every
    // value at once, whichever ones the test changed.
    VerificationSettings() = saved;
    VerificationColors() = savedColors;
    Qel::SetUserSettingsFile({});
  }
  static void Press(Wex::CDialog& sheet, Wex::UINT id) { qobject_cast<QPushButton*>(sheet.GetDlgItem(id))->click(); }
  static void ChooseArea(Wex::CPropertyPage& page, int value) {
    auto* area = qobject_cast<QComboBox*>(page.GetDlgItem(CVerificationViewOptionsPage::IDC_SURROUNDING_AREA));
    // The entry is found by the number stored with it, not by its text. A number that is not
    // offered gives -1, which would clear the choice.
    area->setCurrentIndex(area->findData(value));
  }

  QvTest::CScriptedMessages messages;
  CVerificationShellSettings saved;
  CVerificationColorScheme savedColors;
};

}  // namespace

TEST_F(VerificationOptions, AreaAndContrastChangeAtOnceAndCancelPutsThemBack) {
  // Both starting values are set before the sheet is created, because Cancel returns to the values
  // that held when it opened.
  SetDefaultIncrement(50);
  VerificationSettings().SurroundingAreaContrast = 3;
  CVerificationOptionsDialog sheet;
  ASSERT_TRUE(sheet.Create(nullptr));
  CVerificationViewOptionsPage& page = sheet.ViewPage();
  auto* slider = qobject_cast<QSlider*>(page.GetDlgItem(CVerificationViewOptionsPage::IDC_CONTRAST));
  EXPECT_EQ(slider->value(), 3);
  ChooseArea(page, 150);
  slider->setValue(7);
  // The preview shows the values before OK.
  EXPECT_EQ(GetDefaultIncrement(), 150);
  EXPECT_EQ(VerificationSettings().SurroundingAreaContrast, 7);
  // A second change before Cancel: the area must go back to the 50 it had at opening, not to the
  // 150 chosen in between.
  ChooseArea(page, 0);
  EXPECT_FALSE(slider->isEnabled()) << "no surrounding area, no contrast";
  Press(sheet, Qel::IDCANCEL);
  EXPECT_EQ(GetDefaultIncrement(), 50);
  EXPECT_EQ(VerificationSettings().SurroundingAreaContrast, 3);
  // The next-session note belongs to OK, so Cancel shows none although the area was moved.
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(VerificationOptions, OkTellsOfTheNextSessionOnlyWhenTheAreaChanged) {
  // The cases build on each other, each starting from the area the one before stored: 100 to 150
  // and 150 to 50 each give a note, 50 to 200 and back to 50 gives none, and neither does touching
  // nothing. What counts is the value at OK against the value at opening.
  SetDefaultIncrement(100);
  struct TCase {
    std::vector<int> choices;
    size_t notes;
    int stored;
  } const cases[] = {{{150}, 1, 150}, {{50}, 1, 50}, {{200, 50}, 0, 50}, {{}, 0, 50}};
  for (const TCase& c : cases) {
    // Drops the notes of the case before, so that the count below is for this sheet alone.
    messages.Handler().Clear();
    CFieldVerificationOptionsDialog sheet;
    ASSERT_TRUE(sheet.Create(nullptr));
    for (int value : c.choices) ChooseArea(sheet.ViewPage(), value);
    Press(sheet, Qel::IDOK);
    ASSERT_EQ(messages.Records().size(), c.notes);
    if (c.notes) {
      EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_ADJACENT_AREA_WILL_BE_USED_NEXT_SESSION"));
    }
    EXPECT_EQ(GetDefaultIncrement(), c.stored);
  }
}

TEST_F(VerificationOptions, SelectingAllCharactersGreysTheFirstUncertainChoiceAndRemembersIt) {
  // The two options exclude each other; the test starts with going to the first uncertain
  // character on and selecting all off.
  VerificationSettings().GotoFirstUncertainChar = true;
  VerificationSettings().SelectAllChars = false;
  CFieldVerificationOptionsDialog sheet;
  ASSERT_TRUE(sheet.Create(nullptr));
  ASSERT_TRUE(sheet.SetActivePage(2));
  CVerificationViewFieldOptionsPage& page = sheet.FieldPage();
  auto* first = qobject_cast<QCheckBox*>(page.GetDlgItem(CVerificationViewFieldOptionsPage::IDC_GOTO_FIRST_UNCERTAIN));
  auto* all = qobject_cast<QCheckBox*>(page.GetDlgItem(CVerificationViewFieldOptionsPage::IDC_SELECT_ALL));
  page.UpdateControls();
  EXPECT_TRUE(first->isChecked());
  all->click();
  EXPECT_FALSE(first->isEnabled());
  EXPECT_FALSE(first->isChecked());
  all->click();
  EXPECT_TRUE(first->isEnabled());
  EXPECT_TRUE(first->isChecked()) << "the remembered choice comes back";
  // Select all is on again when OK is pressed, so the first-uncertain option is stored as off; the
  // remembered choice lives only in the open sheet.
  all->click();
  Press(sheet, Qel::IDOK);
  EXPECT_TRUE(VerificationSettings().SelectAllChars);
  EXPECT_FALSE(VerificationSettings().GotoFirstUncertainChar);
}

TEST_F(VerificationOptions, ColoursAndFontsAreWrittenOnOkOnly) {
  VerificationColors().RejectedObjectColor = 0x0000FF;
  {
    CVerificationOptionsDialog sheet;
    ASSERT_TRUE(sheet.Create(nullptr));
    ASSERT_TRUE(sheet.SetActivePage(1));
    CColourButton* rejected = sheet.ColorsPage().Button(2156);
    ASSERT_TRUE(rejected);
    EXPECT_EQ(rejected->GetColor(), 0x0000FFu);
    rejected->SetColor(0x00FF00);
    // Going to another page makes the sheet take over the edited colour, but the shared scheme
    // must stay as it was.
    ASSERT_TRUE(sheet.SetActivePage(0));
    EXPECT_EQ(VerificationColors().RejectedObjectColor, 0x0000FFu) << "leaving the page writes nothing";
    Press(sheet, Qel::IDCANCEL);
    EXPECT_EQ(VerificationColors().RejectedObjectColor, 0x0000FFu);
  }
  VerificationSettings().ErrorFontSize = 10;
  CFieldVerificationOptionsDialog sheet;
  ASSERT_TRUE(sheet.Create(nullptr));
  // In this sheet page 1 holds the fonts; in the sheet above the same index is the colours page.
  ASSERT_TRUE(sheet.SetActivePage(1));
  auto* size = qobject_cast<QComboBox*>(sheet.FontsPage().GetDlgItem(1649));
  EXPECT_EQ(size->currentText(), "10");
  QStringList sizes;
  for (int i = 0; i < size->count(); ++i) sizes << size->itemText(i);
  EXPECT_EQ(sizes, (QStringList{"8", "9", "10", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36"}));
  auto* names = qobject_cast<QComboBox*>(sheet.FontsPage().GetDlgItem(1650));
  QSet<QString> unique;
  for (int i = 0; i < names->count(); ++i) unique.insert(names->itemText(i));
  // A set drops repeats, so equal counts mean that no family is listed twice.
  EXPECT_EQ(unique.size(), names->count()) << "each family once";
  size->setCurrentIndex(size->findText("14"));
  sheet.FontsPage().Button(1840)->SetColor(0x123456);
  Press(sheet, Qel::IDOK);
  EXPECT_EQ(VerificationSettings().ErrorFontSize, 14);
  EXPECT_EQ(VerificationSettings().FieldsErrorTextColor, 0x123456u);
}

TEST(VerificationPreview, TheCellGrowsWithTheAreaAroundTheCentredSymbol) {
  // The symbol is 32 by 32 and stands off centre on purpose: in a 200 by 200 view, centring puts
  // it at (200 - 32) / 2 = 84, up to 116, whatever its own position.
  const Qel::CRect symbol(80, 80, 112, 112);
  struct TCase {
    int increment;
    Qel::CRect cell;
  } const cases[] = {
      {0, Qel::CRect(84, 84, 116, 116)}, {50, Qel::CRect(76, 76, 124, 124)}, {200, Qel::CRect(52, 52, 148, 148)}};
  for (const TCase& c : cases) {
    // The increment is a percentage of the symbol's size, half of it added on each side. At 50
    // that is 16 in all, 8 a side, so 84..116 becomes 76..124; at 200 it is 64, 32 a side, which
    // gives 52..148.
    const Qel::CRect cell = CPreviewControl::CellRect(symbol, c.increment, QSize(200, 200));
    EXPECT_EQ(cell, c.cell) << c.increment;
  }
}

}  // namespace QV_FILE_NS
