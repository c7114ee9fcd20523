#pragma once
// A plain word list read from a text file, for a user dictionary or a field's allowed values. The file is outside
// input: a regular file of bounded size and line length, in UTF-16 (with its byte-order mark), UTF-8, or an 8-bit
// code page the caller names (converted through ICU in memory; no copy of it is written anywhere). A word ends at a
// blank, a control character or one of a fixed set of punctuation marks; hyphens, apostrophes, digits, "&", "#" and
// "_" belong to words.

#include "QelError.h"
#include "QelString.h"

#include <QSet>
#include <QString>
#include <QStringView>
#include <vector>

namespace DataTypes {

// Words in the order they were first added, each once (compared exactly, case kept).
class CWordSet {
public:
  bool Add(const QString& word) {
    // One lookup: the set grows only when the word is new.
    const qsizetype before = m_index.size();
    m_index.insert(word);
    if (m_index.size() == before) return false;
    m_words.push_back(word);
    return true;
  }
  bool Contains(const QString& word) const { return m_index.contains(word); }
  int Count() const { return int(m_words.size()); }
  const std::vector<QString>& Words() const { return m_words; }

private:
  QSet<QString> m_index;
  std::vector<QString> m_words;
};

// One word of a file's text: where it stands in the text, and its place among the file's words.
struct CWordSpan {
  quint32 offset = 0;
  quint32 length = 0;
  quint32 ordinal = 0;
};

// The distinct words of a file, ascending by code units (case kept), each at its first place in the file, as spans
// of the file's decoded text.
struct CDistinctWords {
  QString text;
  std::vector<CWordSpan> sorted;
  // How many words the file has, repeats counted: every ordinal is below it.
  size_t wordCount = 0;
  QStringView Word(const CWordSpan& span) const { return QStringView(text).mid(span.offset, span.length); }
};

class CUserDictionaryTextFile {
public:
  static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;
  static constexpr int MaxLineLength = 64 * 1024;
  // A word this long or longer is no word of a dictionary: it is skipped.
  static constexpr int MaxWordLength = 1000;
  // ReadDistinctWords makes a file's words distinct this many at a time.
  static constexpr size_t DistinctBlock = size_t(1) << 19;

  // codePage: the Windows code page number of an 8-bit file (1252, 1251 ...).
  CUserDictionaryTextFile(const QString& fileName, CWordSet* words, unsigned codePage);
  // A reader that only hands out the file's distinct words (ReadDistinctWords). With wholeLines each line is one
  // word, blanks around it left out: a list of values, whose values may hold blanks ("Miller GmbH").
  CUserDictionaryTextFile(const QString& fileName, unsigned codePage, bool wholeLines = false);

  // Adds the file's words to the set. A file that cannot be read raises a user error naming the file and the
  // reason, and adds nothing.
  bool ReadWords();
  // The file's distinct words without one string per word: for a long list that is sorted anyway. The sort is
  // linear in the characters that tell the words apart: a long list costs no more per word than a short one.
  // Errors as ReadWords.
  CDistinctWords ReadDistinctWords();

  // Whether a character ends a word.
  static bool IsDelimiter(QChar c);
  // The words of one line, in order.
  static std::vector<QString> SplitLine(const QString& line);
  // The file's text: its byte-order mark decides, else UTF-8 when it is valid UTF-8, else the code page.
  static QString DecodeText(const QByteArray& bytes, unsigned codePage, bool* ok);

private:
  [[noreturn]] void Fail(const char* reasonKey) const;
  // The file's text, checked whole (size, encoding, no NUL).
  QString ReadText() const;
  // Calls add with each word of the text that is short enough, in order; a line too long raises.
  template <typename Add>
  void ForEachWordOfText(const QString& text, Add&& add) const;

  QString m_fileName;
  CWordSet* m_words;
  unsigned m_codePage;
  bool m_wholeLines = false;
};

}  // namespace DataTypes
