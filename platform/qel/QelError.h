#pragma once
// Errors of the object library.
//
// The program throws CException objects and catches them by reference; an exception that reaches a
// message boundary is reported through the current message handler (Warning) and the program goes on.

#include "QelString.h"

#include <exception>
#include <memory>
#include <source_location>
#include <vector>

namespace Qel {

class CException : public std::exception {
public:
  ~CException() override = default;
  // The text a person reads; never empty.
  virtual CUnicodeString GetMessageText() const = 0;
  // Reports the exception through the current message handler (a silent cancel shows nothing).
  virtual void Warning() const;
  virtual std::unique_ptr<CException> Clone() const = 0;
  const char* what() const noexcept override;

private:
  mutable QByteArray m_what;
};

// A user error: a message key of the resource library with its parameters.
class CError : public CException {
public:
  explicit CError(CUnicodeString key) : m_key(std::move(key)) {}
  CError(CUnicodeString key, std::vector<CUnicodeString> params) : m_key(std::move(key)), m_params(std::move(params)) {}
  CError& Param(const CUnicodeString& p) {
    m_params.push_back(p);
    return *this;
  }
  const CUnicodeString& Key() const { return m_key; }
  const std::vector<CUnicodeString>& Params() const { return m_params; }
  CUnicodeString GetMessageText() const override;
  std::unique_ptr<CException> Clone() const override { return std::make_unique<CError>(*this); }

private:
  CUnicodeString m_key;
  std::vector<CUnicodeString> m_params;
};

// A broken invariant of the program itself, with the place it was detected.
class CInternalError : public CException {
public:
  CInternalError(CUnicodeString sourcePath, int line) : m_source(std::move(sourcePath)), m_line(line) {}
  const CUnicodeString& SourcePath() const { return m_source; }
  int Line() const { return m_line; }
  CUnicodeString GetMessageText() const override;
  std::unique_ptr<CException> Clone() const override { return std::make_unique<CInternalError>(*this); }

private:
  CUnicodeString m_source;
  int m_line;
};

// The user cancelled: callers unwind silently, nothing is shown.
class CUserException : public CException {
public:
  CUnicodeString GetMessageText() const override;
  void Warning() const override {}
  std::unique_ptr<CException> Clone() const override { return std::make_unique<CUserException>(*this); }
};

// A failure of the operating system or a file, with its own text and, when the system gave one, its error
// number (errno; 0 for none).
class CFileException : public CException {
public:
  CFileException(CUnicodeString fileName, CUnicodeString reason, int errorNumber = 0)
      : m_fileName(std::move(fileName)), m_reason(std::move(reason)), m_error(errorNumber) {}
  const CUnicodeString& FileName() const { return m_fileName; }
  int ErrorNumber() const { return m_error; }
  CUnicodeString GetMessageText() const override;
  std::unique_ptr<CException> Clone() const override { return std::make_unique<CFileException>(*this); }

private:
  CUnicodeString m_fileName;
  CUnicodeString m_reason;
  int m_error;
};

class CLastErrorException : public CException {
public:
  explicit CLastErrorException(int errorNumber) : m_error(errorNumber) {}
  int ErrorNumber() const { return m_error; }
  CUnicodeString GetMessageText() const override;
  std::unique_ptr<CException> Clone() const override { return std::make_unique<CLastErrorException>(*this); }

private:
  int m_error;
};

class CMemoryException : public CException {
public:
  CUnicodeString GetMessageText() const override;
  std::unique_ptr<CException> Clone() const override { return std::make_unique<CMemoryException>(*this); }
};

// An error that an outside component reported with a code and a text of its own.
class CCOMException : public CException {
public:
  CCOMException(int64_t code, CUnicodeString text) : m_code(code), m_text(std::move(text)) {}
  int64_t Code() const { return m_code; }
  CUnicodeString GetMessageText() const override;
  std::unique_ptr<CException> Clone() const override { return std::make_unique<CCOMException>(*this); }

private:
  int64_t m_code;
  CUnicodeString m_text;
};

[[noreturn]] void GenerateInternalError(const char* sourcePath, int line);
[[noreturn]] inline void GenerateInternalError(std::source_location where = std::source_location::current()) {
  GenerateInternalError(where.file_name(), int(where.line()));
}
// Raises the user error unless the condition holds.
void GenerateCheck(bool condition, const CError& error);
[[noreturn]] void ThrowError(const CError& error);
[[noreturn]] void ThrowUserException();
[[noreturn]] void ThrowMemoryException();
[[noreturn]] void ThrowCOMException(int64_t code, const CUnicodeString& text);
// Raises the operating system's last error (errno) unless the condition holds.
void GenerateCheckLastError(bool condition);
[[noreturn]] void ThrowFileException(const CUnicodeString& fileName, const CUnicodeString& reason);

// Shows an exception through the current message handler.
void Warning(const CException& e);
// The same for anything that reached a boundary: a CException is warned about, anything else is an internal error.
void WarningForCurrentException();

// The key of the object library's own "damaged archive" error.
inline constexpr const char* ERR_BAD_ARCHIVE = "ERR_BAD_ARCHIVE";

}  // namespace Qel

// Checks an invariant of the program; a failure is an internal error naming this place.
#define QEL_ASSERT(condition)                                           \
  do {                                                                  \
    if (!(condition)) ::Qel::GenerateInternalError(__FILE__, __LINE__); \
  } while (false)
