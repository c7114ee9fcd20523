#pragma once
// Plain-text files of the program (user dictionaries, word lists, the verification log): UTF-16
// little-endian text after the byte-order mark FF FE, one string per line (each line ends with CR LF). A file is read
// by the engine's reader of word lists, whole and bounded, as any file from outside is.

#include "QelArchive.h"
#include "QelFile.h"
#include "QelString.h"

#include <QString>

#include <memory>
#include <vector>

class CUnicodeTextFile {
public:
  enum TMode { M_Read = 0, M_Create = 1, M_Append = 2 };

  // Nothing is opened until the first read or write.
  CUnicodeTextFile(const Qel::CUnicodeString& fileName, int mode, int bufferSize = 4096);
  CUnicodeTextFile(const CUnicodeTextFile&) = delete;
  CUnicodeTextFile& operator=(const CUnicodeTextFile&) = delete;
  // Closes the file; a failure to write the last lines can only be logged here, so writers call Close.
  ~CUnicodeTextFile();

  // Files larger than this are not read.
  static constexpr qint64 MaxReadSize = 32 * 1024 * 1024;

  // Opens the file by its mode. Reading takes the whole file at once: it refuses a file that is no regular file
  // (ERR_SH_UNICODE_TEXT_FILE_NOT_REGULAR), one larger than MaxReadSize (ERR_SH_UNICODE_TEXT_FILE_TOO_LARGE), one
  // without the mark (ERR_SH_NOT_UNICODE_TEXT_FILE), big-endian text (ERR_SH_UNICODE_REVERSE_BYTE_ORDER) and text
  // that is no UTF-16 (a NUL, a lone surrogate, an odd byte: ERR_SH_UNICODE_TEXT_FILE_DAMAGED), each with the file
  // name; one that cannot be opened raises the file's own error. Creating writes the mark; appending writes it only
  // into an empty file.
  void Open();
  // The next line without its line end; false at the end of the file.
  bool ReadLine(Qel::CUnicodeString& line);
  void WriteLine(const Qel::CUnicodeString& line);
  void Close();

private:
  Qel::CFile m_file;
  std::unique_ptr<Qel::CArchive> m_archive;
  // Reading: the file's lines, taken whole when it is opened, and the next one to hand out.
  std::vector<QString> m_lines;
  size_t m_nextLine = 0;
  bool m_read = false;
  Qel::CUnicodeString m_fileName;
  int m_bufferSize;
  int m_mode;
};

// Whether the file starts with a UTF-16 byte-order mark of either byte order.
bool IsUnicodeTextFile(const Qel::CUnicodeString& fileName);
// Writes the mark and the text's code units into a new (or emptied) file.
void SaveUnicodeTextFile(const Qel::CUnicodeString& fileName, const Qel::CUnicodeString& text);
