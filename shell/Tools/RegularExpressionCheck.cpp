/*
 * Compiles expressions with the engine's compiler, passing the checker as the callback that
 * receives faults, and turns engine exceptions into a false result. The check stops after
 * compiling; the analysis goes on through a parsed form to an expression object kept in the
 * checker. The dialog exchange runs the check while validating and uses the position and text the
 * checker stored to show a failure.
 */
#include "Tools/RegularExpressionCheck.h"

#include "Linvo.h"

#include "QelMessage.h"

namespace {

Qel::CPtr<FormsController::IRegExpCompiler> CreateCompiler() {
  Qel::CPtr<FormsController::IRegExpCompiler> compiler =
      Qel::CreateObject<FormsController::IRegExpCompiler>("RegExpCompiler");
  if (!compiler) Qel::GenerateInternalError();
  return compiler;
}

// The expression options every check and analysis uses: the expression describes the whole value.
constexpr int CheckOptions = FormsController::RXO_WHOLE_VALUE;

}  // namespace

// Releases the expression of an earlier analysis, so a checker used again holds none after a
// reported fault; AnalyzeRegularExpression tests for this when it fails.
void CRegularExpressionChecker::ReportError(int position, const Qel::CUnicodeString& message) {
  m_compiled.Release();
  m_errorPosition = position;
  m_errorText = message;
}

Qel::CUnicodeString CRegularExpressionChecker::ResolveDictionaryReference(const Qel::CUnicodeString&, int, int) {
  Qel::GenerateCheck(false, Qel::CError("ERR_SH_DICTIONARY_REFERENCES_NOT_SUPPORTED"));
  return {};
}

bool CheckRegularExpression(CRegularExpressionChecker& checker, const Qel::CUnicodeString& expression) {
  try {
    const Qel::CPtr<FormsController::IRegExpCompiler> compiler = CreateCompiler();
    // The checker's own sets are passed here, which is where GetUsedLetters reads from; the
    // analysis uses local sets and leaves these as they were.
    compiler->Compile(expression, CheckOptions, &checker, checker.m_sets[0], checker.m_sets[1], checker.m_sets[2], 0);
    return true;
  } catch (const Qel::CException&) {
    return false;
  }
}

bool AnalyzeRegularExpression(CRegularExpressionChecker& checker, const Qel::CUnicodeString& expression) {
  try {
    const Qel::CPtr<FormsController::IRegExpCompiler> compiler = CreateCompiler();
    Qel::CUnicodeSet sets[3];
    const Qel::CUnicodeString compiled =
        compiler->Compile(expression, CheckOptions, &checker, sets[0], sets[1], sets[2], 0);
    // Whatever the compile put into the sets is replaced, so the parse gets all assigned
    // characters for each of the three groups.
    for (Qel::CUnicodeSet& set : sets) set = Linvo::LettersSets::AssignedCharacters();
    const Qel::CPtr<FormsController::IRegExpParsed> parsed =
        compiler->ParseCompiledText(compiled, sets[0], sets[1], sets[2], 0);
    if (!parsed || !parsed->IsValid()) Qel::GenerateInternalError();
    checker.m_compiled = compiler->BuildExpressionObject(parsed.Get());
    return true;
  } catch (const Qel::CInternalError&) {
    // Caught ahead of the general handler, which would turn an internal error into a plain "not
    // valid" answer.
    throw;
  } catch (const Qel::CException&) {
    // A fault the compiler reported has emptied the compiled expression.
    if (checker.m_compiled) Qel::GenerateInternalError();
    return false;
  }
}

namespace {

// Focus and caret are set first because dx.Fail does not return. Equal ends in EM_SETSEL select
// nothing: position 7 puts the caret before the eighth character.
[[noreturn]] void FailAt(Wex::CDataExchange& dx, Wex::UINT id, Wex::HWND edit, int position,
                         const Qel::CUnicodeString& text) {
  edit->setFocus(Qt::OtherFocusReason);
  // The tab stop (WS_TABSTOP) brings the user back to the edit after the message.
  edit->setFocusPolicy(Qt::StrongFocus);
  Wex::SendMessage(edit, Wex::EM_SETSEL, Wex::WPARAM(position), Wex::LPARAM(position));
  Wex::SendMessage(edit, Wex::EM_SCROLLCARET);
  dx.Fail(id, text, false);
}

}  // namespace

// The multiple-selection text doubles as the mark of an undefined value: Load shows it, Validate
// clears defined on it and Save then keeps the old value. Save never touches defined, so it relies
// on Validate having run.
void ExchangeRegularExpressionText(Wex::CDataExchange& dx, Wex::UINT id, Qel::CUnicodeString& value, bool& defined) {
  const Qel::CUnicodeString multiple = Qel::CMessage("MSG_SH_MULTIPLE_SELECTION");
  const Wex::HWND edit = dx.PrepareCtrl(id);
  switch (dx.GetMode()) {
  case Wex::CDataExchange::Load: {
    Qel::CUnicodeString shown = defined ? value : multiple;
    dx.Text(id, shown);
    return;
  }
  case Wex::CDataExchange::Validate: {
    const Qel::CUnicodeString text = dx.GetDialog()->GetDlgItemText(id);
    // Compared before the compile, so the placeholder is not checked as an expression.
    if (text == multiple) {
      defined = false;
      return;
    }
    if (text.IsEmpty()) FailAt(dx, id, edit, 0, Qel::CMessage(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT));
    CRegularExpressionChecker checker;
    if (!CheckRegularExpression(checker, text))
      FailAt(dx, id, edit, checker.GetErrorPosition(), checker.GetErrorText());
    defined = true;
    return;
  }
  case Wex::CDataExchange::Save: {
    const Qel::CUnicodeString text = dx.GetDialog()->GetDlgItemText(id);
    if (text != multiple) value = text;
    return;
  }
  }
  // Each case returns, so only a mode outside these three gets here.
  Qel::GenerateInternalError();
}
