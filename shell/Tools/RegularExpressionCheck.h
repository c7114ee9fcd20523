#pragma once
// Checking regular expressions with the engine's compiler: whether a text is a valid expression (and where
// it is not), compiling it completely, and the dialog exchange of an edit that holds one.

#include "EngineRegExp.h"

#include "WexDialog.h"

// Listens to the compiler: keeps the first fault it reports and, after an analysis, the compiled expression.
class CRegularExpressionChecker : public FormsController::IRegExpCompilerCallback {
public:
  CRegularExpressionChecker() = default;
  CRegularExpressionChecker(const CRegularExpressionChecker&) = delete;
  CRegularExpressionChecker& operator=(const CRegularExpressionChecker&) = delete;

  void ReportError(int position, const Qel::CUnicodeString& message) override;
  // References to dictionaries cannot be checked here: there is no dictionary to expand them from.
  Qel::CUnicodeString ResolveDictionaryReference(const Qel::CUnicodeString& name, int position, int options) override;

  Qel::CUnicodeString GetErrorText() const { return m_errorText; }
  // The character of the expression at which the compiler found the fault.
  int GetErrorPosition() const { return m_errorPosition; }
  const Qel::CPtr<FormsController::IRegularExpression>& GetCompiledExpression() const { return m_compiled; }
  // The letters the checked expression uses, in the compiler's three groups (0..2).
  const Qel::CUnicodeSet& GetUsedLetters(int group) const { return m_sets[group]; }

private:
  friend bool CheckRegularExpression(CRegularExpressionChecker& checker, const Qel::CUnicodeString& expression);
  friend bool AnalyzeRegularExpression(CRegularExpressionChecker& checker, const Qel::CUnicodeString& expression);

  Qel::CPtr<FormsController::IRegularExpression> m_compiled;
  int m_errorPosition = 0;
  Qel::CUnicodeString m_errorText;
  Qel::CUnicodeSet m_sets[3];
};

// True when the engine compiles the text; false with the checker holding the reported position and text.
bool CheckRegularExpression(CRegularExpressionChecker& checker, const Qel::CUnicodeString& expression);
// True when the text compiles completely; the checker then holds the compiled expression.
bool AnalyzeRegularExpression(CRegularExpressionChecker& checker, const Qel::CUnicodeString& expression);

// Exchange of an edit that holds an expression and may show the multiple-selection text: defined tells
// whether the value is one value for everything selected. A refused expression puts the caret at its fault.
void ExchangeRegularExpressionText(Wex::CDataExchange& dx, Wex::UINT id, Qel::CUnicodeString& value, bool& defined);
