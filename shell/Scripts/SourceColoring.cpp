/*
 * Cuts one line of script at a time into coloured tokens for an editor to paint. The language is
 * set first, since it decides whether lines are scanned at all and fills the keyword set; the
 * object model's words come from the caller. The scanner keeps nothing between lines: the caller
 * passes in whether the line starts inside a block comment and hands the answer on to the next
 * line. A small quote test for typing and completion stands apart from that state.
 */
#include "SourceColoring.h"

namespace {

// ECMAScript's reserved words and literals.
const char* const kSourceColoringKeywords =
    "await break case catch class const continue debugger default delete do else enum export extends false finally "
    "for function if import in instanceof let new null return super switch this throw true try typeof var void "
    "while with yield";

bool SourceColoringIsBlank(QChar c) { return c == u' ' || c == u'\t'; }

}  // namespace

// Whatever is not listed here belongs to a word, so `$` and `_` do, as identifiers need. The find
// commands use the same list for whole-word matches.
bool IsSourceWordDelimiter(QChar c) {
  static const QString delimiters = QStringLiteral(" \t~!#%^&*()-=+\\|/?><{}[];:.,'\"`\u00AC\r\n\u2028");
  return delimiters.contains(c);
}

void CSourceColoring::SetLanguage(const QString& language) {
  m_language = language;
  m_coloured = language == QLatin1String("JScript");
  m_keywords.clear();
  if (m_coloured)
    for (const QString& word : QString::fromLatin1(kSourceColoringKeywords).split(u' ', Qt::SkipEmptyParts))
      m_keywords.insert(word);
}

// Goes by the language's name and not by the colouring flag, so VBScript has a marker although its
// lines stay plain.
QString CSourceColoring::GetCommentMarker() const {
  if (m_language == QLatin1String("JScript")) return QStringLiteral("//");
  if (m_language == QLatin1String("VBScript")) return QStringLiteral("'");
  return {};
}

void CSourceColoring::SetObjectModelWords(const QStringList& words) {
  m_objectModel.clear();
  for (const QString& word : words)
    if (!word.trimmed().isEmpty()) m_objectModel.insert(word.trimmed());
}

bool CSourceColoring::IsKeyword(QStringView word) const { return m_keywords.contains(word.toString()); }

bool CSourceColoring::IsObjectModelWord(QStringView word) const { return m_objectModel.contains(word.toString()); }

bool CSourceColoring::Tokenize(QStringView line, bool startsInComment, std::vector<CSourceToken>* tokens) const {
  tokens->clear();
  const int n = int(line.size());
  if (!m_coloured) {
    if (n > 0) tokens->push_back({0, n, STK_Plain});
    return false;
  }
  // Joins plain pieces that touch: `a+b` becomes one plain token from 0 to 3 instead of three. The
  // other kinds keep a token for each piece.
  const auto add = [tokens](int start, int end, TSourceTokenKind kind) {
    if (!tokens->empty() && tokens->back().kind == kind && kind != STK_Keyword && kind != STK_ObjectModel &&
        tokens->back().end == start && kind == STK_Plain)
      tokens->back().end = end;
    else
      tokens->push_back({start, end, kind});
  };
  int i = 0;
  bool inComment = startsInComment;
  while (i < n) {
    if (inComment) {
      const qsizetype close = line.indexOf(u"*/", i);
      const int end = close < 0 ? n : int(close) + 2;
      tokens->push_back({i, end, STK_Comment});
      inComment = close < 0;
      i = end;
      continue;
    }
    const QChar c = line[i];
    if (SourceColoringIsBlank(c)) {
      int j = i;
      while (j < n && SourceColoringIsBlank(line[j])) ++j;
      tokens->push_back({i, j, STK_Plain});  // a run of blanks is one token of its own
      i = j;
    } else if (c == u'/' && i + 1 < n && line[i + 1] == u'/') {
      tokens->push_back({i, n, STK_Comment});
      i = n;
    } else if (c == u'/' && i + 1 < n && line[i + 1] == u'*') {
      const qsizetype close = line.indexOf(u"*/", i + 2);
      const int end = close < 0 ? n : int(close) + 2;
      tokens->push_back({i, end, STK_Comment});
      inComment = close < 0;
      i = end;
    } else if (c == u'"' || c == u'\'' || c == u'`') {
      // To the closing quote, over escaped characters; an unclosed string ends with its line.
      int j = i + 1;
      while (j < n && line[j] != c) j += line[j] == u'\\' ? 2 : 1;
      // A backslash as the line's last character moves j beyond the line, so the end is held to n.
      const int end = std::min(j + 1, n);
      tokens->push_back({i, end, STK_String});
      i = end;
    } else if (IsSourceWordDelimiter(c)) {
      add(i, i + 1, STK_Plain);
      ++i;
    } else {
      int j = i;
      while (j < n && !IsSourceWordDelimiter(line[j])) ++j;
      // The word ends before the next delimiter and holds at least one character, so the loop
      // moves on.
      const QStringView word = line.mid(i, j - i);
      // A member after a dot is the object model's only when the object model knows it; a keyword never follows
      // a dot in ECMAScript (a.if is a property), so it is not coloured there.
      const bool afterDot = i > 0 && line[i - 1] == u'.';
      TSourceTokenKind kind = STK_Plain;
      if (!afterDot && IsKeyword(word))
        kind = STK_Keyword;
      else if (IsObjectModelWord(word))
        kind = STK_ObjectModel;
      if (kind == STK_Plain)
        add(i, j, STK_Plain);
      else
        tokens->push_back({i, j, kind});
      i = j;
    }
  }
  return inComment;
}

bool IsInsideStringBefore(QStringView line, int count, QStringView marker) {
  bool inside = false;
  for (int i = 0; i < count && i < line.size(); ++i) {
    // The marker counts only outside quotes: the slashes in `"a//b` do not end the scan, while a
    // quote after a real marker is not reached. For `f("a` with a count of 4, the quote at 2 turns
    // the state on and the answer is true.
    if (!inside && !marker.isEmpty() && line.mid(i).startsWith(marker)) return false;
    if (line[i] == u'"') inside = !inside;
  }
  return inside;
}
