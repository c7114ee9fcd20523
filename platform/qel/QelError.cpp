/*
 * Builds the text of each exception type, raises the exceptions through small throwing functions,
 * and passes them to the current message handler. Three of the types look for their message with
 * MessageExists first and fall back to a text built in here, so they can be reported without the
 * resource.
 */
#include "QelError.h"

#include "QelMessage.h"

#include <QDebug>
#include <cerrno>
#include <cstring>

namespace Qel {

// The text is kept in m_what because the caller gets a bare pointer, valid until the next call or
// the end of the exception. Nothing may leave a noexcept function, so a failure while building the
// text yields a fixed word.
const char* CException::what() const noexcept {
  try {
    m_what = GetMessageText().ToUtf8();
  } catch (...) {
    m_what = "exception";
  }
  return m_what.constData();
}

void CException::Warning() const {
  // Without a handler the exception is dropped silently.
  if (CMessageHandler* handler = GetCurrentMessageHandler()) handler->ShowWarning(GetMainWindow(), *this);
}

CUnicodeString CError::GetMessageText() const {
  CUnicodeString text = Qel::GetMessageText(m_key);
  for (const CUnicodeString& p : m_params) text.SubstParam(p);
  return text;
}

CUnicodeString CInternalError::GetMessageText() const {
  CUnicodeString text = MessageExists("ERR_INTERNAL_ERROR") ? Qel::GetMessageText("ERR_INTERNAL_ERROR")
                                                            : CUnicodeString("Internal program error (%1, line %2).");
  return text.SubstParam(m_source).SubstParam(int64_t(m_line));
}

CUnicodeString CUserException::GetMessageText() const { return "Canceled."; }

CUnicodeString CFileException::GetMessageText() const {
  CUnicodeString text =
      MessageExists("ERR_FILE_OPERATION") ? Qel::GetMessageText("ERR_FILE_OPERATION") : CUnicodeString("%1: %2");
  return text.SubstParam(m_fileName).SubstParam(m_reason);
}

CUnicodeString CLastErrorException::GetMessageText() const { return QString::fromLocal8Bit(std::strerror(m_error)); }

CUnicodeString CMemoryException::GetMessageText() const {
  return MessageExists("ERR_OUT_OF_MEMORY") ? Qel::GetMessageText("ERR_OUT_OF_MEMORY")
                                            : CUnicodeString("Out of memory.");
}

CUnicodeString CCOMException::GetMessageText() const { return m_text; }

void GenerateInternalError(const char* sourcePath, int line) {
  qWarning("Internal error at %s:%d", sourcePath, line);
  throw CInternalError(sourcePath, line);
}

void GenerateCheck(bool condition, const CError& error) {
  if (!condition) throw error;
}

void ThrowError(const CError& error) { throw error; }
void ThrowUserException() { throw CUserException(); }
void ThrowMemoryException() { throw CMemoryException(); }
void ThrowCOMException(int64_t code, const CUnicodeString& text) { throw CCOMException(code, text); }

// Call it directly after the system call it judges, before anything else can change errno.
void GenerateCheckLastError(bool condition) {
  if (!condition) throw CLastErrorException(errno);
}

void ThrowFileException(const CUnicodeString& fileName, const CUnicodeString& reason) {
  throw CFileException(fileName, reason);
}

void Warning(const CException& e) { e.Warning(); }

// Must run inside a catch block: the bare throw raises the current exception again to sort it by
// type, and without one the program terminates. std::exception comes last because it is the base
// of the other two.
void WarningForCurrentException() {
  try {
    throw;
  } catch (const CException& e) {
    e.Warning();
  } catch (const std::bad_alloc&) {
    CMemoryException().Warning();
  } catch (const std::exception& e) {
    qWarning("Unexpected exception: %s", e.what());
    CInternalError(e.what(), 0).Warning();
  }
}

}  // namespace Qel
