#include "EngineRegExp.h"

#include "QelError.h"

#include <QRegularExpression>
#include <vector>

namespace FormsController {
namespace {

const QString CompiledHeader = QStringLiteral("QRX1:");

// Translates the dialect into a PCRE2 pattern and remembers, for every character it writes, the character of
// the caller's text it came from, so that PCRE2's error offset points the caller at its own text.
class CTranslator {
public:
  CTranslator(IRegExpCompilerCallback* callback, int options, Qel::CUnicodeSet& literals,
              Qel::CUnicodeSet& classMembers, Qel::CUnicodeSet& excludedMembers)
      : m_callback(callback),
        m_options(options),
        m_literals(literals),
        m_classMembers(classMembers),
        m_excludedMembers(excludedMembers) {}

  // fixedPosition >= 0: every written character stands for that one position (the text of a dictionary
  // reference, whose faults are the reference's).
  void Translate(const QString& text, int fixedPosition = -1) {
    const auto at = [fixedPosition](int i) { return fixedPosition >= 0 ? fixedPosition : i; };
    for (int i = 0; i < text.size();) {
      const QChar c = text[i];
      if (c == u'\\') {
        if (i + 1 >= text.size()) Fail(at(i), Qel::CError("ERR_EN_REGEXP_TRAILING_BACKSLASH"));
        char16_t code = 0;
        if (const int width = CodeEscape(text, i, code)) {
          m_literals.Add(code);
          Emit(QStringLiteral("\\x{%1}").arg(int(code), 0, 16), at(i));
          i += width;
          continue;
        }
        if (!text[i + 1].isLetterOrNumber()) m_literals.Add(text[i + 1].unicode());
        AddClassEscape(text[i + 1], m_literals);
        Emit(text.mid(i, 2), at(i));
        i += 2;
      } else if (c == u'"') {
        i = TranslateQuoted(text, i, at);
      } else if (c == u'[') {
        i = TranslateClass(text, i, at);
      } else if (c == u'{') {
        i = TranslateRepeat(text, i, at(i));
      } else if (c == u'@' && i + 1 < text.size() && text[i + 1] == u'(') {
        if (fixedPosition >= 0) Fail(fixedPosition, Qel::CError("ERR_EN_REGEXP_NESTED_REFERENCE"));
        i = TranslateReference(text, i);
      } else {
        if (!QStringView(u"()|*+?.^$").contains(c)) m_literals.Add(c.unicode());
        Emit(QString(c), at(i));
        ++i;
      }
    }
  }

  const QString& Pattern() const { return m_pattern; }
  // The caller's position of a pattern offset; past the end is the end of the caller's text.
  int SourcePosition(qsizetype offset, int textLength) const {
    if (offset < 0) return 0;
    return offset < qsizetype(m_positions.size()) ? m_positions[size_t(offset)] : textLength;
  }

  [[noreturn]] void Fail(int position, const Qel::CError& error) {
    if (m_callback) m_callback->ReportError(position, error.GetMessageText());
    throw error;
  }

private:
  void Emit(const QString& s, int position) {
    m_pattern += s;
    m_positions.insert(m_positions.end(), size_t(s.size()), position);
  }

  // "\\u" and one to four hexadecimal digits: the character of that code. Answers the width, 0 for no such escape.
  // The characters of "\\s" and "\\d" belong to the values' alphabet like any other the expression names.
  static void AddClassEscape(QChar escape, Qel::CUnicodeSet& set) {
    if (escape == u's') {
      for (char16_t c : {u' ', u'\t', u'\n', u'\v', u'\f', u'\r', u'\u00a0'}) set.Add(c);
    } else if (escape == u'd') {
      set.Add(u'0', u'9');
    }
  }
  static bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  }
  static int CodeEscape(const QString& text, int i, char16_t& code) {
    if (i + 2 >= text.size() || text[i + 1] != u'u') return 0;
    int end = i + 2;
    uint value = 0;
    while (end < text.size() && end < i + 6 && IsHexDigit(text[end])) {
      value = value * 16 + uint(QString(text[end]).toUInt(nullptr, 16));
      ++end;
    }
    if (end == i + 2) return 0;
    code = char16_t(value);
    return end - i;
  }

  // A quoted text stands for itself, character by character, as one unit that a repeat after it takes whole;
  // inside it a backslash makes the next character plain (a quote, a backslash).
  template <class TAt>
  int TranslateQuoted(const QString& text, int start, const TAt& at) {
    int i = start + 1;
    Emit(QStringLiteral("(?:"), at(start));
    while (i < text.size() && text[i] != u'"') {
      int width = 1;
      QChar c = text[i];
      if (c == u'\\') {
        if (i + 1 >= text.size()) break;
        c = text[i + 1];
        width = 2;
      }
      m_literals.Add(c.unicode());
      Emit(QRegularExpression::escape(QString(c)), at(i));
      i += width;
    }
    if (i >= text.size()) Fail(at(start), Qel::CError("ERR_EN_REGEXP_UNCLOSED_QUOTE"));
    Emit(QStringLiteral(")"), at(i));
    return i + 1;
  }

  template <class TAt>
  int TranslateClass(const QString& text, int start, const TAt& at) {
    int i = start + 1;
    const bool excluded = i < text.size() && text[i] == u'^';
    if (excluded) ++i;
    Qel::CUnicodeSet& members = excluded ? m_excludedMembers : m_classMembers;
    // A "]" right after the opening bracket is a member, as in PCRE2.
    bool first = true;
    QChar previous;
    bool rangePending = false;
    Emit(text.mid(start, i - start), at(start));
    while (i < text.size() && (first || text[i] != u']')) {
      QChar member = text[i];
      int width = 1;
      char16_t code = 0;
      if (member == u'\\' && (width = CodeEscape(text, i, code)) != 0) {
        member = QChar(code);
        Emit(QStringLiteral("\\x{%1}").arg(int(code), 0, 16), at(i));
      } else if (member == u'\\' && i + 1 < text.size()) {
        member = text[i + 1];
        width = 2;
        AddClassEscape(member, members);
        if (member.isLetterOrNumber()) member = QChar();
        Emit(text.mid(i, 2), at(i));
      } else {
        width = 1;
        Emit(QString(member), at(i));
      }
      if (!member.isNull()) {
        if (rangePending && !previous.isNull() && previous <= member) {
          members.Add(previous.unicode(), member.unicode());
          rangePending = false;
        } else if (width == 1 && member == u'-' && !first && !previous.isNull()) {
          rangePending = true;
        } else {
          members.Add(member.unicode());
        }
        previous = member;
      }
      i += width;
      first = false;
    }
    // An unclosed class runs to the end; PCRE2 reports it there.
    if (i >= text.size()) return i;
    Emit(QStringLiteral("]"), at(i));
    return i + 1;
  }

  // {n}, {n-m}, {n-} and {-} become PCRE2's {n}, {n,m}, {n,} and *.
  int TranslateRepeat(const QString& text, int start, int position) {
    const int close = int(text.indexOf(u'}', start));
    if (close < 0) Fail(position, Qel::CError("ERR_EN_REGEXP_BAD_REPEAT"));
    static const QRegularExpression form(QStringLiteral("^(\\d{0,6})(-?)(\\d{0,6})$"));
    const QRegularExpressionMatch m = form.match(text.mid(start + 1, close - start - 1));
    if (!m.hasMatch()) Fail(position, Qel::CError("ERR_EN_REGEXP_BAD_REPEAT"));
    const QString low = m.captured(1), dash = m.captured(2), high = m.captured(3);
    QString pcre;
    if (dash.isEmpty()) {
      if (low.isEmpty()) Fail(position, Qel::CError("ERR_EN_REGEXP_BAD_REPEAT"));
      pcre = "{" + low + "}";
    } else if (low.isEmpty() && high.isEmpty()) {
      pcre = "*";
    } else {
      if (!high.isEmpty() && low.toInt() > high.toInt()) Fail(position, Qel::CError("ERR_EN_REGEXP_BAD_REPEAT"));
      pcre = "{" + (low.isEmpty() ? QStringLiteral("0") : low) + "," + high + "}";
    }
    Emit(pcre, position);
    return close + 1;
  }

  int TranslateReference(const QString& text, int start) {
    const int close = int(text.indexOf(u')', start + 2));
    if (close < 0 || close == start + 2) Fail(start, Qel::CError("ERR_EN_REGEXP_BAD_REFERENCE"));
    if (!m_callback) Fail(start, Qel::CError("ERR_EN_REGEXP_BAD_REFERENCE"));
    Qel::CUnicodeString answer;
    try {
      answer = m_callback->ResolveDictionaryReference(text.mid(start + 2, close - start - 2), start, m_options);
    } catch (const Qel::CException& e) {
      // The caller refused the reference: the fault is at the reference, and what the caller said is its text.
      m_callback->ReportError(start, e.GetMessageText());
      throw;
    }
    Emit(QStringLiteral("(?:"), start);
    Translate(answer, start);
    Emit(QStringLiteral(")"), start);
    return close + 1;
  }

  IRegExpCompilerCallback* m_callback;
  int m_options;
  Qel::CUnicodeSet& m_literals;
  Qel::CUnicodeSet& m_classMembers;
  Qel::CUnicodeSet& m_excludedMembers;
  QString m_pattern;
  std::vector<int> m_positions;
};

class CRegExpParsed : public IRegExpParsed {
public:
  CRegExpParsed(const QString& pattern, Qel::CUnicodeSet alphabet, bool valid)
      : m_expression(pattern), m_alphabet(std::move(alphabet)), m_valid(valid && m_expression.isValid()) {}
  bool IsValid() const override { return m_valid; }
  const QRegularExpression& Expression() const { return m_expression; }
  const Qel::CUnicodeSet& Alphabet() const { return m_alphabet; }

private:
  QRegularExpression m_expression;
  Qel::CUnicodeSet m_alphabet;
  bool m_valid;
};

class CRegularExpression : public IRegularExpression {
public:
  explicit CRegularExpression(const CRegExpParsed& parsed)
      : m_expression(parsed.Expression()), m_alphabet(parsed.Alphabet()) {
    m_expression.optimize();
  }

  bool Matches(const Qel::CUnicodeString& value) const override {
    if (!m_alphabet.IsEmpty()) {
      for (const QChar c : value.Q()) {
        if (!m_alphabet.Has(c.unicode())) return false;
      }
    }
    const QRegularExpressionMatch match = m_expression.match(value.Q());
    // A match that PCRE2 stopped (its match limit) is neither a yes nor a no.
    if (!match.isValid()) Qel::ThrowError(Qel::CError("ERR_EN_REGEXP_TOO_COMPLEX"));
    return match.hasMatch();
  }

private:
  QRegularExpression m_expression;
  Qel::CUnicodeSet m_alphabet;
};

class CRegExpCompiler : public IRegExpCompiler {
public:
  Qel::CUnicodeString GetClassName() const override { return "RegExpCompiler"; }

  Qel::CUnicodeString Compile(const Qel::CUnicodeString& expression, int options, IRegExpCompilerCallback* callback,
                              Qel::CUnicodeSet& literals, Qel::CUnicodeSet& classMembers,
                              Qel::CUnicodeSet& excludedMembers, int) override {
    CTranslator translator(callback, options, literals, classMembers, excludedMembers);
    translator.Translate(expression.Q());
    const QString prefix = QStringLiteral("(*LIMIT_MATCH=%1)").arg(RegExpMatchLimit) +
                           ((options & RXO_IGNORE_CASE) ? QStringLiteral("(?i)") : QString()) +
                           ((options & RXO_WHOLE_VALUE) ? QStringLiteral("^(?:") : QStringLiteral("(?:"));
    const QString pattern =
        prefix + translator.Pattern() + ((options & RXO_WHOLE_VALUE) ? QStringLiteral(")\\z") : QStringLiteral(")"));
    // The translation is checked on its own first: inside the group that wraps it, a stray ")" of the
    // caller's would close that group and the fault would show at the end.
    for (const auto& [checked, offset] :
         {std::pair{translator.Pattern(), qsizetype(0)}, std::pair{pattern, prefix.size()}}) {
      const QRegularExpression check(checked);
      if (check.isValid()) continue;
      const int position = translator.SourcePosition(check.patternErrorOffset() - offset, expression.Length());
      translator.Fail(position, Qel::CError("ERR_EN_REGEXP_SYNTAX").Param(check.errorString()));
    }
    return CompiledHeader + pattern;
  }

  Qel::CPtr<IRegExpParsed> ParseCompiledText(const Qel::CUnicodeString& compiled, const Qel::CUnicodeSet& set1,
                                             const Qel::CUnicodeSet& set2, const Qel::CUnicodeSet& set3, int) override {
    Qel::CUnicodeSet alphabet = set1;
    alphabet.Add(set2);
    alphabet.Add(set3);
    const bool headed = compiled.Q().startsWith(CompiledHeader);
    return Qel::MakeObject<CRegExpParsed>(headed ? compiled.Q().mid(CompiledHeader.size()) : QString(),
                                          std::move(alphabet), headed);
  }

  Qel::CPtr<IRegularExpression> BuildExpressionObject(IRegExpParsed* parsed) override {
    const auto* ours = dynamic_cast<CRegExpParsed*>(parsed);
    if (!ours || !ours->IsValid()) Qel::GenerateInternalError();
    return Qel::MakeObject<CRegularExpression>(*ours);
  }
};

}  // namespace

void RegisterRegExpClasses() {
  Qel::RegisterCreateObjectFunction("RegExpCompiler", [] { return static_cast<Qel::IObject*>(new CRegExpCompiler); });
}

}  // namespace FormsController
