// Regular expressions checked by the engine's compiler: faults reported at the user's own character, the
// exchange of an expression edit, and expressions that would run away on a value.

#include "Tools/RegularExpressionCheck.h"

#include "TestSupport.h"

#include "EngineObjects.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

class RegularExpressionCheck : public ::testing::Test {
protected:
  // Runs once before the first test of the suite, because the checker relies on the engine's
  // compiler.
  static void SetUpTestSuite() { FormsController::RegisterEngineClasses(); }
};

// The position is a zero-based character index and is compared only for invalid expressions.
struct CCheckCase {
  const char* expression;
  bool valid;
  int position;
};

TEST_F(RegularExpressionCheck, FaultsAreReportedAtTheUsersCharacter) {
  // Repeat counts use a hyphen, so {2-} and {-} pass while x{2,3} is refused at its brace, index
  // 1. A reversed range is also reported at the brace: in [0-9]{5-2} that is index 5. An unclosed
  // group or set is reported at the end of the text, so ab(c gives 4, and a dictionary reference
  // at its @ sign.
  const CCheckCase cases[] = {
      {"[0-9]{3}-[A-Z]{2}", true, 0},
      {"[a-z]{2-}[0-9]{-}x{1-4}", true, 0},
      {"(ab|cd)*\\.", true, 0},
      {"ab(c", false, 4},
      {"abc)d", false, 3},
      {"[0-9]{5-2}", false, 5},
      {"x{2,3}", false, 1},
      {"x{}", false, 1},
      {"x{3", false, 1},
      {"[a-z", false, 4},
      {"ab\\", false, 2},
      {"[0-9]{2-3}(*", false, 11},
      {"@(Cities)", false, 0},
      {"[0-9]{2}@(Cities)", false, 8},
  };
  for (const CCheckCase& c : cases) {
    // A new checker for each case keeps an earlier error text from reaching the next one.
    CRegularExpressionChecker checker;
    EXPECT_EQ(CheckRegularExpression(checker, c.expression), c.valid) << c.expression;
    if (c.valid) {
      EXPECT_TRUE(checker.GetErrorText().IsEmpty()) << c.expression;
      continue;
    }
    EXPECT_EQ(checker.GetErrorPosition(), c.position) << c.expression << ": " << checker.GetErrorText();
    EXPECT_FALSE(checker.GetErrorText().IsEmpty()) << c.expression;
  }
  CRegularExpressionChecker checker;
  EXPECT_FALSE(CheckRegularExpression(checker, "12@(Cities)"));
  EXPECT_EQ(checker.GetErrorText(), Qel::CUnicodeString(Qel::CMessage("ERR_SH_DICTIONARY_REFERENCES_NOT_SUPPORTED")));
}

TEST_F(RegularExpressionCheck, AnAnalysisKeepsTheExpressionUntilAFaultIsReported) {
  CRegularExpressionChecker checker;
  ASSERT_TRUE(AnalyzeRegularExpression(checker, "[0-9]{3}-[A-Z]{2}"));
  ASSERT_TRUE(checker.GetCompiledExpression());
  EXPECT_TRUE(checker.GetCompiledExpression()->Matches("123-AB"));
  // The match must cover the whole value: one trailing space is enough to fail.
  EXPECT_FALSE(checker.GetCompiledExpression()->Matches("123-AB "));
  EXPECT_FALSE(checker.GetCompiledExpression()->Matches("12-AB"));
  EXPECT_FALSE(AnalyzeRegularExpression(checker, "[0-9]{3-1}"));
  // A failed analysis also discards the expression compiled before it, so a caller cannot go on
  // matching with the old one.
  EXPECT_FALSE(checker.GetCompiledExpression());
  EXPECT_EQ(checker.GetErrorPosition(), 5);
}

TEST_F(RegularExpressionCheck, ARunawayExpressionIsStoppedAndReported) {
  CRegularExpressionChecker checker;
  // Nested repeats let a run of a's be divided in a huge number of ways. When the text ends as the
  // pattern wants, the first division succeeds. A final b makes them all fail, and the matcher
  // would try them one after another.
  ASSERT_TRUE(AnalyzeRegularExpression(checker, "(a+)+$"));
  const auto expression = checker.GetCompiledExpression();
  // Thirty matching characters must still succeed, so the limit does not reject the expression as
  // such.
  EXPECT_TRUE(expression->Matches(QString(30, u'a')));
  const Qel::CUnicodeString value = QString(5000, u'a') + u'b';
  QElapsedTimer timer;
  timer.start();
  try {
    expression->Matches(value);
    ADD_FAILURE() << "the runaway match was not stopped";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("ERR_EN_REGEXP_TOO_COMPLEX"));
  }
  // The match limit counts steps, not time: the error says it stopped the match. Unstopped, this one would run for
  // longer than the universe has; a loaded machine takes a few seconds at most.
  EXPECT_LT(timer.elapsed(), 60000);
}

// A dialog with an expression edit, as the constraint and language dialogs have.
class CExpressionDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_EXPRESSION = 1714 };
  CExpressionDialog() { SetTemplateFile(QStringLiteral(QV_SOURCE_DIR "/tests/shell/RegExpEditDialog.ui")); }
  // One call serves loading, validating and saving; the direction is held by the exchange object.
  void DoDataExchange(Wex::CDataExchange& dx) override {
    ExchangeRegularExpressionText(dx, IDC_EXPRESSION, value, defined);
  }
  // Null if the control is missing or is not a line edit, which SetUp rules out before a test
  // runs.
  QLineEdit* Edit() { return qobject_cast<QLineEdit*>(GetDlgItem(IDC_EXPRESSION)); }

  Qel::CUnicodeString value = "[0-9]{4}";
  bool defined = true;
};

// Inherits the suite setup, so the engine classes are registered for the dialog tests too.
class RegularExpressionExchange : public RegularExpressionCheck {
protected:
  void SetUp() override {
    ASSERT_TRUE(dialog.Create(nullptr));
    ASSERT_TRUE(dialog.Edit());
  }
  void TearDown() override { dialog.DestroyWindow(); }

  // Declared before the dialog, so it is built first and destroyed after it.
  QvTest::CScriptedMessages messages;
  CExpressionDialog dialog;
};

TEST_F(RegularExpressionExchange, TheMultipleSelectionTextLeavesTheValueUndefined) {
  // An undefined value makes loading show the multiple-selection text in place of the expression.
  dialog.defined = false;
  ASSERT_TRUE(dialog.LoadData());
  const Qel::CUnicodeString multiple = Qel::CMessage("MSG_SH_MULTIPLE_SELECTION");
  EXPECT_EQ(Qel::CUnicodeString(dialog.Edit()->text()), multiple);
  // Set to true so that validation has to clear it again on finding the text unchanged. The text
  // is not compiled as an expression: no message appears, and saving leaves the value alone.
  dialog.defined = true;
  EXPECT_TRUE(dialog.ValidateData());
  EXPECT_FALSE(dialog.defined);
  EXPECT_TRUE(dialog.SaveData());
  EXPECT_EQ(dialog.value, Qel::CUnicodeString("[0-9]{4}"));
  EXPECT_TRUE(messages.Records().empty());
}

TEST_F(RegularExpressionExchange, AFaultPutsTheCaretOnItAndKeepsTheValue) {
  ASSERT_TRUE(dialog.LoadData());
  dialog.Edit()->setText("[A-Z]{2}[0-9]{5-2}");
  EXPECT_FALSE(dialog.ValidateData());
  // [A-Z]{2} takes 8 characters and [0-9] another 5, so the faulty brace is at index 13.
  EXPECT_EQ(dialog.Edit()->cursorPosition(), 13);
  EXPECT_FALSE(dialog.Edit()->hasSelectedText());
  ASSERT_EQ(messages.Records().size(), 1u);
  // A separate checker supplies the expected text, which ties the message box to the checker's own
  // wording.
  CRegularExpressionChecker checker;
  CheckRegularExpression(checker, "[A-Z]{2}[0-9]{5-2}");
  EXPECT_EQ(messages.Records()[0].text, checker.GetErrorText());
  EXPECT_EQ(dialog.value, Qel::CUnicodeString("[0-9]{4}"));

  // Empty text gets the general message about required text, not an expression fault.
  dialog.Edit()->setText("");
  EXPECT_FALSE(dialog.ValidateData());
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(messages.Records()[1].text, Qel::CUnicodeString(Qel::CMessage(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT)));

  dialog.Edit()->setText("[A-Z]{2}[0-9]{2-5}");
  // Starts as undefined to show that a valid expression makes the value defined again; the value
  // itself changes only on saving.
  dialog.defined = false;
  EXPECT_TRUE(dialog.ValidateData());
  EXPECT_TRUE(dialog.defined);
  EXPECT_TRUE(dialog.SaveData());
  EXPECT_EQ(dialog.value, Qel::CUnicodeString("[A-Z]{2}[0-9]{2-5}"));
}

}  // namespace

}  // namespace QV_FILE_NS
