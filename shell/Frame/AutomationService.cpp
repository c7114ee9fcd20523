/*
 * Puts one object on the session bus and passes a client's scan request to the handler given at
 * construction. Register exports the object and then claims the name; the destructor withdraws
 * both. Whatever the handler throws is turned into an error reply instead of leaving the slot.
 */
#include "Frame/AutomationService.h"

#include "QelError.h"
#include "QelMessage.h"
#include "Tools/AutomationErrors.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <exception>

namespace {
CAutomationService* g_instance = nullptr;
}

CAutomationService::CAutomationService(TScanHandler handler) : m_handler(std::move(handler)) {
  if (g_instance) Qel::GenerateInternalError();
  g_instance = this;
}

CAutomationService::~CAutomationService() {
  Unregister();
  g_instance = nullptr;
}

CAutomationService* CAutomationService::GetInstance() { return g_instance; }

bool CAutomationService::Register() {
  QEL_ASSERT(!m_registered);
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected()) return false;
  // The object is exported before the name is claimed, so a client that sees the name can already
  // reach the object.
  if (!bus.registerObject(ObjectPath, this, QDBusConnection::ExportScriptableSlots)) return false;
  // Without queueing: a second workstation leaves the first one serving rather than waiting to take over.
  if (!bus.registerService(ServiceName)) {
    // m_registered is still false here, so Unregister would skip this object; it has to be
    // withdrawn by hand.
    bus.unregisterObject(ObjectPath);
    return false;
  }
  m_registered = true;
  return true;
}

void CAutomationService::Unregister() {
  if (!m_registered) return;
  QDBusConnection bus = QDBusConnection::sessionBus();
  bus.unregisterService(ServiceName);
  bus.unregisterObject(ObjectPath);
  m_registered = false;
}

bool CAutomationService::ScanWithScanner(const QString& scannerName) {
  m_calls++;
  // Nothing a request raises may reach the bus's event dispatch: the client is told what failed.
  CAutomationError error;
  try {
    return m_handler(scannerName);
  } catch (const Qel::CException& e) {
    error = HandleQelException(e);
  } catch (const std::exception& e) {
    error = HandleStdException(e);
  } catch (...) {
    error = {AutomationErrorName::Internal, QString()};
  }
  if (calledFromDBus()) {
    // Marking the reply as delayed keeps Qt from also sending the false returned below as an
    // ordinary answer.
    setDelayedReply(true);
    connection().send(CreateErrorReply(message(), error));
  }
  return false;
}
