#pragma once
// A buffered stream of values over a file, in one direction (loading or storing).
//
// Stored form: numbers little-endian in their size; a small value in 7-bit groups, lowest first, the high
// bit of a byte saying that another follows (at most 5 bytes); a string as its length in UTF-16 code units
// (a small value) and the code units; an object as its class name (a string; empty for no object) followed
// by what its Serialize writes. Input that ends too early or does not fit this form raises ERR_BAD_ARCHIVE
// with the archive's name.
//
// Lines of UTF-16 text (WriteUnicodeString/ReadUnicodeString) are the string's code units, and with the
// line flag the code units CR LF; reading splits at LF and drops a CR right before it.

#include "QelError.h"
#include "QelFile.h"
#include "QelObject.h"

#include <QByteArray>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Qel {

class CArchive {
public:
  enum TMode : unsigned { store = 0, load = 1 };

  // The archive uses the file from its position on; the file must outlive the archive.
  CArchive(CFile* file, unsigned mode, int bufferSize = 4096);
  CArchive(const CArchive&) = delete;
  CArchive& operator=(const CArchive&) = delete;
  // A storing archive writes what it holds; call Close to learn whether that worked.
  ~CArchive();

  bool IsLoading() const { return m_loading; }
  bool IsStoring() const { return !m_loading; }
  CFile* GetFile() const { return m_file; }
  // The name of the file (empty for a file in memory).
  CUnicodeString GetArchiveName() const { return m_file->GetFileName(); }
  // Writes the buffer to the file (storing); a loading archive moves the file back to the first unread byte.
  void Flush();
  // Flushes and detaches from the file; the archive cannot be used afterwards.
  void Close();
  // Nothing left to read.
  bool IsAtEnd();

  // Raw bytes. Read answers how many it got (fewer only at the end).
  int Read(void* buffer, int count);
  void Write(const void* buffer, int count);
  // Exactly count bytes or ERR_BAD_ARCHIVE.
  void ReadExactly(void* buffer, int count);

  template <class T>
  requires(std::is_arithmetic_v<T> || std::is_enum_v<T>) CArchive& operator<<(T value) {
    WriteLittleEndian(&value, sizeof(T));
    return *this;
  }
  template <class T>
  requires(std::is_arithmetic_v<T> || std::is_enum_v<T>) CArchive& operator>>(T& value) {
    ReadLittleEndian(&value, sizeof(T));
    return *this;
  }
  CArchive& operator<<(const CUnicodeString& s) {
    WriteString(s);
    return *this;
  }
  CArchive& operator>>(CUnicodeString& s) {
    s = ReadString();
    return *this;
  }

  void WriteSmallValue(uint32_t value);
  uint32_t ReadSmallValue();
  void WriteString(const CUnicodeString& s);
  CUnicodeString ReadString();

  // A line of UTF-16 text; with endLine the CR LF follows it.
  void WriteUnicodeString(const CUnicodeString& s, bool endLine);
  // The next line without its line end; false at the end of the input.
  bool ReadUnicodeString(CUnicodeString& s);

  // An object by its factory class name and Serialize; null writes "no object". An object whose class is
  // not registered cannot be read back: writing it is an internal error.
  void WriteObject(const IObject* object);
  // Null for "no object"; a class the factory does not know raises ERR_CANT_CREATE_OBJECT.
  CPtr<IObject> ReadObject();

  [[noreturn]] void ThrowBadArchive() const;

private:
  void WriteLittleEndian(const void* value, int size);
  void ReadLittleEndian(void* value, int size);
  void FillBuffer();
  void CheckOpen(bool loading) const;

  CFile* m_file;
  bool m_loading;
  QByteArray m_buffer;
  int m_begin = 0;  // loading: first unread byte
  int m_end = 0;    // loading: end of the data; storing: bytes held
};

}  // namespace Qel
