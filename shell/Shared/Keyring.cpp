/*
 * Wraps QKeychain's asynchronous jobs in blocking calls, so that callers get a plain result or a
 * Qel::CError instead of a signal. Read, write and delete build a job on the stack, run it through
 * runJob and then look at its error. Failures go to throwJobError, which separates an absent
 * keyring from one that failed. ResolvePassword depends on that split: it asks the person in the
 * first case and gives up in the second.
 */
#include "Shared/Keyring.h"

#include "Shared/ConnectionString.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QEventLoop>
#include <qt6keychain/keychain.h>

namespace {

// Runs a keychain job to its end; the Secret Service answers asynchronously over D-Bus.
void runJob(QKeychain::Job& job) {
  // The callers own the job on their stack and read its error and data after it ends, so it must
  // not delete itself.
  job.setAutoDelete(false);
  // With the fallback off, a missing keyring ends in an error rather than in a password stored
  // unencrypted.
  job.setInsecureFallback(false);
  QEventLoop loop;
  QObject::connect(&job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
  job.start();
  // User input is held back while waiting, so a click or key cannot re-enter the caller halfway
  // through.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void throwJobError(const QKeychain::Job& job) {
  if (job.error() == QKeychain::NoBackendAvailable || job.error() == QKeychain::NotImplemented)
    throw Qel::CError("ERR_SH_KEYRING_UNAVAILABLE", {job.errorString()});
  // libsecret reports a missing Secret Service on the bus as a general error.
  if (job.error() == QKeychain::OtherError && !CKeyring::IsAvailable())
    throw Qel::CError("ERR_SH_KEYRING_UNAVAILABLE", {job.errorString()});
  throw Qel::CError("ERR_SH_KEYRING_FAILED", {job.errorString()});
}

}  // namespace

const char* CKeyring::ServiceName() { return "Quorvant"; }

// A service counts when it is running or when D-Bus can start it on demand. A failed query gives
// false or an empty list, and so counts as absent.
bool CKeyring::IsAvailable() {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || !bus.interface()) return false;
  QDBusConnectionInterface* names = bus.interface();
  for (const char* service : {"org.freedesktop.secrets", "org.kde.kwalletd5", "org.kde.kwalletd6"}) {
    const QString name = QString::fromLatin1(service);
    if (names->isServiceRegistered(name).value()) return true;
    if (names->activatableServiceNames().value().contains(name)) return true;
  }
  return false;
}

std::optional<Qel::CUnicodeString> CKeyring::ReadPassword(const Qel::CUnicodeString& key) {
  QKeychain::ReadPasswordJob job(QString::fromLatin1(ServiceName()));
  job.setKey(key);
  runJob(job);
  if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
  if (job.error() != QKeychain::NoError) throwJobError(job);
  return Qel::CUnicodeString(job.textData());
}

void CKeyring::WritePassword(const Qel::CUnicodeString& key, const Qel::CUnicodeString& password) {
  QKeychain::WritePasswordJob job(QString::fromLatin1(ServiceName()));
  job.setKey(key);
  job.setTextData(password);
  runJob(job);
  if (job.error() != QKeychain::NoError) throwJobError(job);
}

void CKeyring::DeletePassword(const Qel::CUnicodeString& key) {
  QKeychain::DeletePasswordJob job(QString::fromLatin1(ServiceName()));
  job.setKey(key);
  runJob(job);
  if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) throwJobError(job);
}

void CKeyring::ResolvePassword(CConnectionString& connection, const TPasswordPrompt& prompt) {
  if (connection.HasPassword() || !connection.Has(CConnectionString::PasswordKey)) return;
  const Qel::CUnicodeString key = connection.GetPasswordKey();
  std::optional<Qel::CError> reason;
  std::optional<Qel::CUnicodeString> password;
  // A stored key that differs from the one made from this connection is handled like a missing
  // entry, without touching the keyring.
  if (key != connection.MakePasswordKey()) {
    reason = Qel::CError("ERR_SH_KEYRING_PASSWORD_MISSING");
  } else {
    try {
      password = ReadPassword(key);
      if (!password) reason = Qel::CError("ERR_SH_KEYRING_PASSWORD_MISSING");
    } catch (const Qel::CError& e) {
      if (e.Key() != "ERR_SH_KEYRING_UNAVAILABLE") throw;
      reason = e;
    }
  }
  if (reason) {
    if (!prompt) throw *reason;
    Qel::CUnicodeString asked;
    if (!prompt(*reason, connection.GetTarget(), asked)) Qel::ThrowUserException();
    password = asked;
  }
  // Reached only with a password in hand, so an error or a declined prompt leaves the string as it
  // was.
  connection.Remove(CConnectionString::PasswordKey);
  connection.Set(CConnectionString::Password, *password);
}
