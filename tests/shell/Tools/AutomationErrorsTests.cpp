// Failures of automation methods become error replies with a stable name and the failure's text.

#include "Tools/AutomationErrors.h"

#include "TestSupport.h"

#include <cerrno>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>

namespace QV_FILE_NS {

namespace {

// One way of failing and the reply expected for it. The raise function must throw, and described
// tells whether the reply carries the exception's text or has to leave the description empty.
struct CErrorCase {
  const char* what;
  std::function<void()> raise;
  const char* name;
  bool described;
};

// The exception is caught by its base type, so HandleQelException has to find the name from the
// object alone. Error numbers are sorted by meaning: EACCES and EPERM both become AccessDenied,
// ENOMEM becomes OutOfMemory, while ENOSPC and ENOENT end as Failed. A file exception may also
// carry an outside code such as AE_ACCESSDENIED in place of an errno value.
TEST(AutomationErrors, EachKindOfFailureGetsItsNameAndText) {
  const CErrorCase cases[] = {
      {"user cancel", [] { Qel::ThrowUserException(); }, AutomationErrorName::Cancelled, true},
      {"internal error", [] { Qel::GenerateInternalError("Tools/Scan.cpp", 12); }, AutomationErrorName::Internal, true},
      {"file, access denied", [] { throw Qel::CFileException("/srv/in/a.tif", "no access", EACCES); },
       AutomationErrorName::AccessDenied, true},
      {"file, not permitted", [] { throw Qel::CFileException("/srv/in/a.tif", "not permitted", EPERM); },
       AutomationErrorName::AccessDenied, true},
      {"file without a number", [] { Qel::ThrowFileException("/srv/in/a.tif", "bad header"); },
       AutomationErrorName::Failed, true},
      {"file, no space", [] { throw Qel::CFileException("/srv/in/a.tif", "disk full", ENOSPC); },
       AutomationErrorName::Failed, true},
      {"file with an outside code", [] { throw Qel::CFileException("/srv/in/a.tif", "driver", int(AE_ACCESSDENIED)); },
       AutomationErrorName::AccessDenied, true},
      {"system, access denied", [] { throw Qel::CLastErrorException(EACCES); }, AutomationErrorName::AccessDenied,
       true},
      {"system, no memory", [] { throw Qel::CLastErrorException(ENOMEM); }, AutomationErrorName::OutOfMemory, true},
      {"system, other", [] { throw Qel::CLastErrorException(ENOENT); }, AutomationErrorName::Failed, true},
      {"outside abort", [] { Qel::ThrowCOMException(AE_ABORT, "stopped by the driver"); },
       AutomationErrorName::Cancelled, true},
      {"outside failure", [] { Qel::ThrowCOMException(0x80040154, "class not registered"); },
       AutomationErrorName::Failed, true},
      {"user error", [] { Qel::ThrowError(Qel::CError("ERR_SH_DICTIONARY_REFERENCES_NOT_SUPPORTED")); },
       AutomationErrorName::Failed, true},
      {"out of memory", [] { Qel::ThrowMemoryException(); }, AutomationErrorName::OutOfMemory, false},
  };
  for (const CErrorCase& c : cases) {
    try {
      c.raise();
      // Without this a case that throws nothing would pass unnoticed. The failure is not fatal, so
      // the remaining cases still run.
      ADD_FAILURE() << c.what << " raised nothing";
    } catch (const Qel::CException& e) {
      const CAutomationError error = HandleQelException(e);
      EXPECT_EQ(error.name, QString(c.name)) << c.what;
      if (c.described) {
        // The expected text is read from the exception itself, so messages may be reworded without
        // touching the table. The next check is needed because two empty strings would also
        // compare equal.
        EXPECT_EQ(error.description, e.GetMessageText().Q()) << c.what;
        EXPECT_FALSE(error.description.isEmpty()) << c.what;
      } else {
        EXPECT_TRUE(error.description.isEmpty()) << c.what;
      }
    }
  }
}

// Standard exceptions go through their own handler, since they are not caught as Qel::CException.
TEST(AutomationErrors, RuntimeFailuresAreInternalWithTheirText) {
  const CAutomationError error = HandleStdException(std::runtime_error("vector too long"));
  EXPECT_EQ(error.name, QString(AutomationErrorName::Internal));
  EXPECT_EQ(error.description, QString("vector too long"));
}

TEST(AutomationErrors, TheReplyAnswersTheCallWithNameAndText) {
  // The call is only built, not sent, so the test needs no running bus.
  const QDBusMessage call = QDBusMessage::createMethodCall("com.orvyn.Quorvant", "/Application",
                                                           "com.orvyn.Quorvant.Application", "ScanWithScanner");
  try {
    Qel::ThrowUserException();
  } catch (const Qel::CException& e) {
    const QDBusMessage reply = CreateErrorReply(call, HandleQelException(e));
    EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), QString(AutomationErrorName::Cancelled));
    EXPECT_EQ(reply.errorMessage(), e.GetMessageText().Q());
  }
}

}  // namespace

}  // namespace QV_FILE_NS
