#pragma once
// Turns an exception that reaches a method of the automation service into the error reply its client reads:
// a stable error name per kind of failure and the exception's text. Nothing may escape such a method, since
// the reply is the only way the client learns what happened.

#include "QelError.h"

#include <QDBusMessage>
#include <QString>
#include <exception>

// The error names a client of the automation service can rely on.
namespace AutomationErrorName {
inline constexpr const char* Cancelled = "com.orvyn.Quorvant.Error.Cancelled";
inline constexpr const char* Internal = "com.orvyn.Quorvant.Error.Internal";
inline constexpr const char* AccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
inline constexpr const char* OutOfMemory = "org.freedesktop.DBus.Error.NoMemory";
inline constexpr const char* Failed = "org.freedesktop.DBus.Error.Failed";
}  // namespace AutomationErrorName

// The codes an outside component may carry in a Qel::CCOMException (compared in their low 32 bits, so that
// a code kept as a negative number means the same).
enum : uint32_t {
  AE_ABORT = 0x80004004,
  AE_UNEXPECTED = 0x8000FFFF,
  AE_ACCESSDENIED = 0x80070005,
  AE_OUTOFMEMORY = 0x8007000E,
  AE_FAIL = 0x80004005,
};

struct CAutomationError {
  QString name;
  // Empty when the failure leaves nothing to describe (running out of memory).
  QString description;
};

// The error name by the exception's kind: a cancel, an internal error, the code an outside component
// reported, a file or system failure by its error number (0 says nothing and counts as a plain failure).
QString ExceptionToErrorName(const Qel::CException& e);
// Name and text of the reply; running out of memory carries no text, since making one may fail as well.
CAutomationError HandleQelException(const Qel::CException& e);
// A runtime-library exception is a fault of the program: an internal error with the exception's own text.
CAutomationError HandleStdException(const std::exception& e) noexcept;
// The reply to the method call that failed.
QDBusMessage CreateErrorReply(const QDBusMessage& call, const CAutomationError& error);
