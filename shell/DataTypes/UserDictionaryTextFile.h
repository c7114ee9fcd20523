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

class CUserDictionaryTextFile {
public:
  static constexpr qint64 MaxFileSize = 32 * 1024 * 1024;
  static constexpr int MaxLineLength = 64 * 1024;
  // A word this long or longer is no word of a dictionary: it is skipped.
  static constexpr int MaxWordLength = 1000;

  // codePage: the Windows code page number of an 8-bit file (1252, 1251 ...).
  CUserDictionaryTextFile(const QString& fileName, CWordSet* words, unsigned codePage);

  // Adds the file's words to the set. A file that cannot be read raises a user error naming the file and the
  // reason, and adds nothing.
  bool ReadWords();

  // Whether a character ends a word.
  static bool IsDelimiter(QChar c);
  // The words of one line, in order.
  static std::vector<QString> SplitLine(const QString& line);
  // The file's text: its byte-order mark decides, else UTF-8 when it is valid UTF-8, else the code page.
  static QString DecodeText(const QByteArray& bytes, unsigned codePage, bool* ok);

private:
  [[noreturn]] void Fail(const char* reasonKey) const;

  QString m_fileName;
  CWordSet* m_words;
  unsigned m_codePage;
};

}  // namespace DataTypes
