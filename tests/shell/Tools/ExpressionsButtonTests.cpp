// The expressions button: its menu's pieces, letter classes from a language's alphabet, and where the piece
// and the caret land in the edit beside it.

#include "Tools/ExpressionsButton.h"

#include "MenuTestSupport.h"
#include "TestSupport.h"

#include "WexDialog.h"
#include "WexMenu.h"

#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// The set is ordered by character code, so the order of the input plays no part: "zyxcba" comes
// out as "a-cx-z". Two neighbours are enough for a range, while "aq" has a gap and stays two
// single characters. The hyphen (0x2D) sorts before the digits (0x30 on), so it comes first and
// cannot be read as a range sign.
TEST(CharSetToRanges, RunsOfNeighboursBecomeRanges) {
  struct {
    const char* members;
    const char* ranges;
  } cases[] = {{"abcdefghijklmnopqrstuvwxyz", "a-z"},
               {"zyxcba", "a-cx-z"},
               {"ab", "a-b"},
               {"aq", "aq"},
               {"", ""},
               {"0123456789-", "-0-9"}};
  for (const auto& c : cases)
    EXPECT_EQ(CharSetToRanges(Qel::CUnicodeSet::FromChars(c.members)), Qel::CUnicodeString(c.ranges)) << c.members;
  EXPECT_EQ(EncloseInSquareBrackets("a-z"), Qel::CUnicodeString("[a-z]"));
}

// Hosts the button and the edit it writes to. The two are tied together only by control numbers,
// which must match those in the template.
class CPiecesDialog : public CDialog {
public:
  enum : UINT { IDC_EXPRESSION = 1714, IDC_PIECES = 1715 };
  CPiecesDialog() { SetTemplateFile(QStringLiteral(QV_SOURCE_DIR "/tests/shell/RegExpEditDialog.ui")); }
  // The button takes over its control before the base class initialises the dialog, so it is
  // already in charge of that control when the rest of the setup runs.
  bool OnInitDialog() override {
    button.SubclassDlgItem(IDC_PIECES, this);
    return CDialog::OnInitDialog();
  }
  QLineEdit* Edit() { return qobject_cast<QLineEdit*>(GetDlgItem(IDC_EXPRESSION)); }
  QPushButton* Button() { return qobject_cast<QPushButton*>(GetDlgItem(IDC_PIECES)); }

  // The constructor gets the number of the edit, not of the button; the button's own number comes
  // later, in OnInitDialog.
  CExpressionsButton button{IDC_EXPRESSION};
};

class ExpressionsButton : public ::testing::Test {
protected:
  void SetUp() override {
    // The program installs its pickers when it starts; these tests begin without them.
    CExpressionsButton::SetSymbolsPicker(nullptr);
    CExpressionsButton::SetRepeatPicker(nullptr);
    // A fatal failure here makes the framework skip the test body, so the tests use the dialog and
    // its edit without checking them again.
    ASSERT_TRUE(dialog.Create(nullptr));
    ASSERT_TRUE(dialog.Edit());
  }
  // The pickers are set through static calls and outlive the dialog. Without this reset a picker
  // from one test would serve the next, and one that captured a local variable by reference would
  // point at a dead one.
  void TearDown() override {
    CExpressionsButton::SetSymbolsPicker(nullptr);
    CExpressionsButton::SetRepeatPicker(nullptr);
    dialog.DestroyWindow();
  }
  // Clicks the button and chooses the command in the menu it opens; answers the texts of disabled items.
  QStringList Choose(UINT command) { return MenuTest::ChooseFromButtonMenu(dialog.Button(), command); }
  // The text has to be set first, because setText drops the selection and moves the caret to the
  // end. A length of 0 selects nothing and just places the caret at the start position.
  void Type(const QString& text, int selectionStart, int selectionLength) {
    dialog.Edit()->setText(text);
    dialog.Edit()->setSelection(selectionStart, selectionLength);
  }

  CPiecesDialog dialog;
};

TEST_F(ExpressionsButton, LetterClassesFollowTheLanguage) {
  dialog.button.SetLanguageId(0x0409);
  Type("", 0, 0);
  Choose(CExpressionsButton::ID_LOWERCASE);
  EXPECT_EQ(dialog.Edit()->text(), "[a-z]") << "26 Latin letters are one range";
  // 0x0407 is German, 0x0409 above is US English. A new language affects the pieces inserted from
  // now on, so the edit is emptied and the command chosen again.
  dialog.button.SetLanguageId(0x0407);
  Type("", 0, 0);
  Choose(CExpressionsButton::ID_LOWERCASE);
  EXPECT_EQ(dialog.Edit()->text(), QString::fromUtf16(u"[a-zßäöü]")) << "an alphabet with gaps gives several ranges";
  Type("", 0, 0);
  Choose(CExpressionsButton::ID_LETTER_OR_DIGIT);
  // Capitals, small letters and digits are turned into ranges one class after another. One sorted
  // set would have put 0-9 first and a-z before Ä.
  EXPECT_EQ(dialog.Edit()->text(), QString::fromUtf16(u"[A-Za-zÄÖÜßäöü0-9]"));
  EXPECT_THROW(dialog.button.SetLanguageId(0x7777), Qel::CInternalError);
}

// The selected "-12" is not replaced: the piece goes in at position 2, where the selection starts.
// The caret then stands behind the piece, 2 + 5 characters of "[0-9]" = 7, and only the
// highlighting is gone.
TEST_F(ExpressionsButton, APieceGoesBeforeTheSelectionWhichStays) {
  Type("AB-12", 2, 3);
  Choose(CExpressionsButton::ID_DIGIT);
  EXPECT_EQ(dialog.Edit()->text(), "AB[0-9]-12");
  EXPECT_EQ(dialog.Edit()->cursorPosition(), 7);
  EXPECT_FALSE(dialog.Edit()->hasSelectedText());
  // A window that is not active cannot give its edit the focus, so the focus is required only when
  // the window is active.
  EXPECT_TRUE(dialog.Edit()->hasFocus() || !dialog.GetSafeHwnd()->isActiveWindow());
  // Clicking the pieces button must not leave it as the dialog's default button; Enter still means
  // OK.
  EXPECT_EQ(dialog.GetDefID(), UINT(Qel::IDOK));
}

TEST_F(ExpressionsButton, PickedCharactersAreEscapedAndTypingContinuesInsideTheBrackets) {
  // Called only for the disabled texts it returns, before a picker is installed.
  QStringList disabled = Choose(0);
  EXPECT_EQ(disabled.size(), 3) << "no picker installed: the picking commands are offered disabled";
  Qel::CUnicodeString caption;
  CExpressionsButton::SetSymbolsPicker([&](HWND, const Qel::CUnicodeString& c, Qel::CUnicodeString& picked) {
    caption = c;
    picked = "a-]\\";
    return true;
  });
  Type("x", 1, 0);
  Choose(CExpressionsButton::ID_ONE_OF);
  // Of the four picked characters the hyphen, the closing bracket and the backslash each get a
  // backslash in front, and "a" stays as it is. Unescaped, the bracket would end the class early
  // and the hyphen could form a range.
  EXPECT_EQ(dialog.Edit()->text(), "x[a\\-\\]\\\\]");
  EXPECT_EQ(dialog.Edit()->cursorPosition(), dialog.Edit()->text().size() - 1) << "the caret is inside the brackets";
  EXPECT_EQ(caption, Qel::CUnicodeString(Qel::CMessage("MSG_SH_SYMBOLS_GROUP")));
  dialog.Edit()->insert("q");
  EXPECT_EQ(dialog.Edit()->text(), "x[a\\-\\]\\\\q]");

  // The picker fills in text and still returns false, which shows that the return value decides
  // and "zzz" is ignored.
  CExpressionsButton::SetSymbolsPicker([](HWND, const Qel::CUnicodeString&, Qel::CUnicodeString& picked) {
    picked = "zzz";
    return false;
  });
  Type("", 0, 0);
  Choose(CExpressionsButton::ID_NONE_OF);
  EXPECT_EQ(dialog.Edit()->text(), "[^]") << "a cancelled pick inserts an empty class";

  CExpressionsButton::SetRepeatPicker([](HWND, Qel::CUnicodeString&) { return false; });
  Type("a", 1, 0);
  Choose(CExpressionsButton::ID_REPEAT_COUNT);
  EXPECT_EQ(dialog.Edit()->text(), "a") << "a cancelled repetition inserts nothing";
  CExpressionsButton::SetRepeatPicker([](HWND, Qel::CUnicodeString& quantifier) {
    quantifier = "{2-5}";
    return true;
  });
  // The edit is not set up again: the cancelled choice left "a" and the caret behind it, so the
  // quantifier lands right after the letter.
  Choose(CExpressionsButton::ID_REPEAT_COUNT);
  EXPECT_EQ(dialog.Edit()->text(), "a{2-5}");
  EXPECT_THROW(dialog.button.OnMenuCommand(40014), Qel::CInternalError);
}

}  // namespace

}  // namespace QV_FILE_NS
