#pragma once
// The workstation's automation object on the session bus: another program (a scanner's button handler, a
// script) asks the running workstation to scan with a named scanner. The bus name makes one program the
// server for every client; within it there is one object.

#include "QelString.h"

#include <QDBusContext>
#include <QObject>
#include <functional>

// A failed request is answered with a D-Bus error (its name by the kind of failure, the exception's text), at once
// and without a message box: a box inside the call would hold the client until its call timed out.
class CAutomationService : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.quorvant.Workstation")
public:
  static constexpr const char* ServiceName = "org.quorvant.Workstation";
  static constexpr const char* ObjectPath = "/Application";
  using TScanHandler = std::function<bool(const Qel::CUnicodeString& scannerName)>;

  // A second object while one lives is an internal error.
  explicit CAutomationService(TScanHandler handler);
  ~CAutomationService() override;
  static CAutomationService* GetInstance();

  // Puts the object on the session bus and takes the name; false (and nothing registered) when there is
  // no session bus or another program serves the name already.
  bool Register();
  bool IsRegistered() const { return m_registered; }
  int GetCallCount() const { return m_calls; }

public Q_SLOTS:
  Q_SCRIPTABLE bool ScanWithScanner(const QString& scannerName);

private:
  void Unregister();

  TScanHandler m_handler;
  bool m_registered = false;
  int m_calls = 0;
};
