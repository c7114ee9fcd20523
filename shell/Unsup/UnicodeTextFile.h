#pragma once
// Plain-text files of the program (user dictionaries, word lists, the verification log): UTF-16
// little-endian text after the byte-order mark FF FE, one string per line (each line ends with CR LF).

#include "QelArchive.h"
#include "QelFile.h"
#include "QelString.h"

#include <memory>

class CUnicodeTextFile {
public:
  enum TMode { M_Read = 0, M_Create = 1, M_Append = 2 };

  // Nothing is opened until the first read or write.
  CUnicodeTextFile(const Qel::CUnicodeString& fileName, int mode, int bufferSize = 4096);
  CUnicodeTextFile(const CUnicodeTextFile&) = delete;
  CUnicodeTextFile& operator=(const CUnicodeTextFile&) = delete;
  // Closes the file; a failure to write the last lines can only be logged here, so writers call Close.
  ~CUnicodeTextFile();

  // Opens the file by its mode. Reading refuses a file without the mark (ERR_SH_NOT_UNICODE_TEXT_FILE) and
  // big-endian text (ERR_SH_UNICODE_REVERSE_BYTE_ORDER), both with the file name; creating writes the mark;
  // appending writes it only into an empty file.
  void Open();
  // The next line without its line end; false at the end of the file.
  bool ReadLine(Qel::CUnicodeString& line);
  void WriteLine(const Qel::CUnicodeString& line);
  void Close();

private:
  Qel::CFile m_file;
  std::unique_ptr<Qel::CArchive> m_archive;
  Qel::CUnicodeString m_fileName;
  int m_bufferSize;
  int m_mode;
};

// Whether the file starts with a UTF-16 byte-order mark of either byte order.
bool IsUnicodeTextFile(const Qel::CUnicodeString& fileName);
// Writes the mark and the text's code units into a new (or emptied) file.
void SaveUnicodeTextFile(const Qel::CUnicodeString& fileName, const Qel::CUnicodeString& text);
