#pragma once
// How a script's lines are coloured: comments, strings, keywords and the names of the scripts' object model,
// one line at a time. ECMAScript (the language scripts run in, written "JScript" in projects) is coloured; a
// VBScript source, which this program keeps but does not run, is shown plain. Nothing here has a window.

#include <QSet>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

// The kind of script an editor holds; it chooses the object model offered and coloured.
enum TScriptContext : int {
  SC_None = 0,
  SC_Rule = 1,
  SC_Autocorrection = 2,
  SC_Export = 3,
  SC_RulesModule = 4,
  SC_ExportModule = 5,
  SC_PostExport = 6,
  SC_BatchCheck = 7,
  SC_CustomAction = 8,
};

enum TSourceTokenKind : int {
  STK_Plain = 0,
  STK_Keyword,
  STK_ObjectModel,
  STK_String,
  STK_Comment,
};

struct CSourceToken {
  int start = 0;  // in the line
  int end = 0;
  TSourceTokenKind kind = STK_Plain;
  friend bool operator==(const CSourceToken&, const CSourceToken&) = default;
};

// Word delimiters of scripts: blanks, operators and punctuation, quotes and line breaks.
bool IsSourceWordDelimiter(QChar c);

class CSourceColoring {
public:
  // "JScript" colours; any other language leaves every line plain.
  void SetLanguage(const QString& language);
  bool IsColoured() const { return m_coloured; }
  const QString& GetLanguage() const { return m_language; }
  // The comment marker of the language: "//" for JScript, "'" for VBScript, empty for another.
  QString GetCommentMarker() const;
  void SetObjectModelWords(const QStringList& words);
  bool IsKeyword(QStringView word) const;
  bool IsObjectModelWord(QStringView word) const;

  // The tokens of one line, end to end; startsInComment: the line begins inside a block comment. Answers whether
  // the line ends inside one.
  bool Tokenize(QStringView line, bool startsInComment, std::vector<CSourceToken>* tokens) const;

private:
  QString m_language;
  bool m_coloured = false;
  QSet<QString> m_keywords;
  QSet<QString> m_objectModel;
};

// Line tests the editor and the completion share (a line without its break; `marker` the comment marker).
// Scanning the first `count` characters: inside a double-quoted string at the end, a comment marker outside quotes
// ending the scan as outside.
bool IsInsideStringBefore(QStringView line, int count, QStringView marker);
