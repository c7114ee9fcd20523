/*
 * Sorts a caught exception into one of five error names, first by its class and then by the code
 * or errno value it carries, and pairs the name with a text. The two Handle functions build that
 * pair, and CreateErrorReply puts it into the D-Bus reply.
 */
#include "Tools/AutomationErrors.h"

#include <cerrno>

namespace {

QString NameOfCode(int64_t code) {
  // The cast keeps the low 32 bits, so 0x80004004 and the same code stored as -2147467260 both
  // match AE_ABORT.
  switch (uint32_t(code)) {
  case AE_ABORT:
    return AutomationErrorName::Cancelled;
  case AE_UNEXPECTED:
    return AutomationErrorName::Internal;
  case AE_ACCESSDENIED:
    return AutomationErrorName::AccessDenied;
  case AE_OUTOFMEMORY:
    return AutomationErrorName::OutOfMemory;
  default:
    return AutomationErrorName::Failed;
  }
}

QString NameOfErrorNumber(int error) {
  switch (error) {
  case EACCES:
  case EPERM:
    return AutomationErrorName::AccessDenied;
  case ENOMEM:
    return AutomationErrorName::OutOfMemory;
  default:
    return AutomationErrorName::Failed;
  }
}

}  // namespace

QString ExceptionToErrorName(const Qel::CException& e) {
  // The first matching test wins, so a derived class must be tested before its base.
  if (dynamic_cast<const Qel::CUserException*>(&e)) return AutomationErrorName::Cancelled;
  if (dynamic_cast<const Qel::CInternalError*>(&e)) return AutomationErrorName::Internal;
  if (const auto* com = dynamic_cast<const Qel::CCOMException*>(&e)) return NameOfCode(com->Code());
  if (const auto* file = dynamic_cast<const Qel::CFileException*>(&e); file && file->ErrorNumber() != 0) {
    // Negative numbers are codes of outside components passed through a file operation.
    return file->ErrorNumber() > 0 ? NameOfErrorNumber(file->ErrorNumber()) : NameOfCode(file->ErrorNumber());
  }
  if (const auto* system = dynamic_cast<const Qel::CLastErrorException*>(&e)) {
    // Number 0 goes to NameOfCode, which has no case for it and answers Failed.
    return system->ErrorNumber() > 0 ? NameOfErrorNumber(system->ErrorNumber()) : NameOfCode(system->ErrorNumber());
  }
  return AutomationErrorName::Failed;
}

CAutomationError HandleQelException(const Qel::CException& e) {
  if (dynamic_cast<const Qel::CMemoryException*>(&e)) return {AutomationErrorName::OutOfMemory, QString()};
  return {ExceptionToErrorName(e), e.GetMessageText()};
}

CAutomationError HandleStdException(const std::exception& e) noexcept {
  // Converting the text can throw, and an exception leaving a noexcept function ends the program;
  // the reply then goes without a description.
  try {
    return {AutomationErrorName::Internal, QString::fromLocal8Bit(e.what())};
  } catch (...) {
    return {AutomationErrorName::Internal, QString()};
  }
}

QDBusMessage CreateErrorReply(const QDBusMessage& call, const CAutomationError& error) {
  return call.createErrorReply(error.name, error.description);
}
