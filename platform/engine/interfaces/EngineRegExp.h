#pragma once
// The engine's regular-expression compiler ("RegExpCompiler") and the expressions it builds. Expressions are
// written in the engine's own dialect (see README.md) and run on PCRE2 through QRegularExpression.

#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

// Options of IRegExpCompiler::Compile.
enum : int {
  // Letters match in either case.
  RXO_IGNORE_CASE = 1,
  // The expression must match the whole value, not a part of it.
  RXO_WHOLE_VALUE = 2,
};

// What the compiler asks of its caller while it reads an expression.
class IRegExpCompilerCallback {
public:
  virtual ~IRegExpCompilerCallback() = default;
  // The first fault of the expression: the character index in the caller's text and a text a person reads.
  // The compiler raises right after reporting.
  virtual void ReportError(int position, const Qel::CUnicodeString& message) = 0;
  // The expression that stands for the dictionary reference "@(name)" found at position (an expression of the
  // same dialect, without references of its own); options are those of the compilation. May raise to refuse.
  virtual Qel::CUnicodeString ResolveDictionaryReference(const Qel::CUnicodeString& name, int position,
                                                         int options) = 0;
};

// A compiled text read back, ready to build an expression from.
class IRegExpParsed : public virtual Qel::IObject {
public:
  virtual bool IsValid() const = 0;
};

class IRegularExpression : public virtual Qel::IObject {
public:
  // Whether the value matches. A value on which the expression would take unbounded time raises
  // ERR_EN_REGEXP_TOO_COMPLEX instead of running on.
  virtual bool Matches(const Qel::CUnicodeString& value) const = 0;
};

class IRegExpCompiler : public virtual Qel::IObject {
public:
  // Reads the expression and answers its compiled text. The sets receive the characters the expression names:
  // literal characters, members of character classes, members of excluded classes ([^...]). A fault is
  // reported through the callback and then raised.
  virtual Qel::CUnicodeString Compile(const Qel::CUnicodeString& expression, int options,
                                      IRegExpCompilerCallback* callback, Qel::CUnicodeSet& literals,
                                      Qel::CUnicodeSet& classMembers, Qel::CUnicodeSet& excludedMembers,
                                      int reserved) = 0;
  // Reads a compiled text back. The union of the sets is the alphabet of the values: a value with a character
  // outside it never matches; an empty union admits every character. A damaged compiled text is invalid.
  virtual Qel::CPtr<IRegExpParsed> ParseCompiledText(const Qel::CUnicodeString& compiled, const Qel::CUnicodeSet& set1,
                                                     const Qel::CUnicodeSet& set2, const Qel::CUnicodeSet& set3,
                                                     int reserved) = 0;
  // The expression of a valid parsed text; an invalid one is an internal error.
  virtual Qel::CPtr<IRegularExpression> BuildExpressionObject(IRegExpParsed* parsed) = 0;
};

// How much backtracking one match may do before it is stopped: enough for any sensible field expression,
// and a runaway one stops within milliseconds.
inline constexpr int RegExpMatchLimit = 1000000;

void RegisterRegExpClasses();

}  // namespace FormsController
