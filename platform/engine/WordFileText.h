#pragma once
// The text of a word list from outside (a user dictionary's import, a field's allowed values kept in a file): one
// reader for both, so that a list a user imports into a dialog is the list a data type's file source reads. The file
// must be a regular file of bounded size, and its bytes text in one of: UTF-16 with its byte-order mark (an even
// number of bytes, every surrogate in a pair), UTF-8 (with or without its mark), or an 8-bit code page the caller
// names (a byte the code page has no character for refuses the file). No NUL anywhere: a picture or an archive given
// as a word list is refused rather than read as words.

#include <QByteArray>
#include <QString>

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

// The code page of an 8-bit word file: the system language's.
unsigned DefaultWordFileCodePage();

}  // namespace FormsController
