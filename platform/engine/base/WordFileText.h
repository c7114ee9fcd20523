#pragma once
// The text of a word list from outside (a user dictionary's import, a field's allowed values kept in a file) and of
// the program's own Unicode text files: one reader for all, so that a list a user imports into a dialog is the list a
// data type's file source reads, and a text file of the program is held to the same checks. The file must be a
// regular file of bounded size, and its bytes text in one of: UTF-16 with its byte-order mark (an even number of
// bytes, every surrogate in a pair), UTF-8 (with or without its mark), or an 8-bit code page the caller names (a byte
// the code page has no character for refuses the file). No NUL anywhere: a picture or an archive given as a word list
// is refused rather than read as words.

#include <QByteArray>
#include <QString>

#include <vector>

namespace FormsController {

enum class TWordFileProblem { None, CannotOpen, NotRegular, TooLarge, NotText };

struct CWordFileText {
  QString text;
  TWordFileProblem problem = TWordFileProblem::None;
};

// The decoded text of the bytes, or null with *ok false when they are not text in one of the forms above.
QString DecodeWordFileText(const QByteArray& bytes, unsigned codePage, bool* ok);

// Reads the file (at most maxSize bytes; a larger one, also one that grows past it while read, is refused unread).
CWordFileText ReadWordFileText(const QString& path, qint64 maxSize, unsigned codePage);

// The bytes of such a file, read as ReadWordFileText reads them, before any decoding; error: the errno of a file that
// could not be opened or read.
struct CWordFileBytes {
  QByteArray bytes;
  TWordFileProblem problem = TWordFileProblem::None;
  int error = 0;
};
CWordFileBytes ReadWordFileBytes(const QString& path, qint64 maxSize);

// A Unicode text file of the program: UTF-16 little-endian after the byte-order mark FF FE, with the checks above
// (no NUL, every surrogate in a pair, an even number of bytes). Its lines end with LF, a CR before it is no part of
// the line; an LF at the very end starts no further line.
enum class TUnicodeTextProblem { None, NoMark, ReversedByteOrder, NotText };
struct CUnicodeTextLines {
  std::vector<QString> lines;
  TUnicodeTextProblem problem = TUnicodeTextProblem::None;
};
CUnicodeTextLines DecodeUnicodeTextLines(const QByteArray& bytes);

// The code page of an 8-bit word file: the system language's.
unsigned DefaultWordFileCodePage();

}  // namespace FormsController
