#pragma once
// The document-library web service of the tests: tests/common/webservice/server.py, a real HTTPS server on the
// loopback with a self-signed certificate that the tests trust by naming it (never the system's store), and a
// loopback CONNECT proxy. What the server saw is read from its own output, line by line.

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>
#include <gtest/gtest.h>

namespace QvTest {

class CWebServiceTestServer {
public:
  struct COptions {
    bool trusted = true;  // false: a certificate the tests do not trust
    QString user = QStringLiteral("clerk");
    QString password = QStringLiteral("s3cret pass");
    bool contentTypes = true;
    QString host = QStringLiteral("127.0.0.1");
    bool proxy = false;  // a CONNECT proxy instead of the service
  };

  // One server of each kind for the whole test program (a Python start is slow on a loaded machine); a test takes
  // it reset: no misbehaviour left, no uploads stored. The process ends with the program (its input closes).
  enum TKind { Trusted, Untrusted, OtherHost, NoContentTypes, Proxy };
  static CWebServiceTestServer& Shared(TKind kind) {
    static CWebServiceTestServer* servers[5] = {};
    CWebServiceTestServer*& server = servers[kind];
    if (!servers[Trusted]) {
      // All of them start at once: their starts overlap.
      for (int k = Trusted; k <= Proxy; ++k) {
        COptions options;
        options.trusted = k != Untrusted;
        options.host = k == OtherHost ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1");
        options.contentTypes = k != NoContentTypes;
        options.proxy = k == Proxy;
        servers[k] = new CWebServiceTestServer(options);
      }
    } else if (!server) {
      COptions options;
      options.trusted = kind != Untrusted;
      options.host = kind == OtherHost ? QStringLiteral("localhost") : QStringLiteral("127.0.0.1");
      options.contentTypes = kind != NoContentTypes;
      options.proxy = kind == Proxy;
      server = new CWebServiceTestServer(options);
    } else if (kind != Proxy) {
      server->Set(QStringLiteral("reset"), QStringLiteral("1"));
      server->m_seen.clear();
    } else {
      server->Seen();
      server->m_seen.clear();
    }
    return *server;
  }

  static QString Folder() { return QStringLiteral(QV_SOURCE_DIR "/tests/common/webservice"); }
  // The certificate the tests trust.
  static QString TrustedCertificate() { return Folder() + QStringLiteral("/trusted-cert.pem"); }

  CWebServiceTestServer() : CWebServiceTestServer(COptions{}) {}
  explicit CWebServiceTestServer(const COptions& options) : m_options(options), m_store(NewTempDir()) {
    const QString key = options.trusted ? QStringLiteral("trusted") : QStringLiteral("untrusted");
    // Debian's own Python, blind to the caller's PYTHON* variables and user packages: another python3 first on the
    // path (a virtual environment) has other modules or none.
    QStringList arguments{QStringLiteral("-E"), QStringLiteral("-s"), Folder() + QStringLiteral("/server.py")};
    if (options.proxy) {
      arguments << QStringLiteral("--proxy");
    } else {
      arguments << QStringLiteral("--cert") << Folder() + QStringLiteral("/%1-cert.pem").arg(key)
                << QStringLiteral("--key") << Folder() + QStringLiteral("/%1-key.pem").arg(key)
                << QStringLiteral("--store") << m_store << QStringLiteral("--host") << options.host;
      if (!options.user.isEmpty())
        arguments << QStringLiteral("--user") << options.user << QStringLiteral("--password") << options.password;
      if (!options.contentTypes) arguments << QStringLiteral("--no-content-types");
    }
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.start(QStringLiteral("/usr/bin/python3"), arguments);
  }
  ~CWebServiceTestServer() {
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(5000)) {
      m_process.kill();
      m_process.waitForFinished(5000);
    }
  }

  int Port() const {
    Started();
    return m_port;
  }
  QString Url() const { return QStringLiteral("https://%1:%2").arg(m_options.host).arg(Port()); }
  QString Store() const { return m_store; }
  const COptions& Options() const { return m_options; }

  // Makes the server misbehave from now on (names of server.py's State; "-" for an empty text).
  void Set(const QString& name, const QString& value) {
    Started();
    m_process.write(QStringLiteral("set %1 %2\n").arg(name, value).toUtf8());
    for (QString line = NextLine(); line != QLatin1String("OK"); line = NextLine()) {
      if (line.isNull()) return;
      m_seen << line;
    }
  }
  // Every "REQUEST <path> <credentials>" (or, of a proxy, "TUNNEL <host:port>") line so far: the answer to a
  // command comes after every line printed before it.
  QStringList Seen() {
    Started();
    if (m_options.proxy) {
      // The proxy takes no commands: what it printed is in the pipe once the client has had its answer.
      while (m_process.canReadLine() || m_process.waitForReadyRead(0)) {
        const QString line = NextLine();
        if (line.isNull()) break;
        m_seen << line;
      }
      return m_seen;
    }
    Set(QStringLiteral("noop"), QStringLiteral("0"));
    return m_seen;
  }
  // Requests that reached the service (their paths), and how many carried credentials.
  QStringList RequestPaths() {
    QStringList paths;
    for (const QString& line : Seen())
      if (line.startsWith(QLatin1String("REQUEST "))) paths << line.section(QLatin1Char(' '), 1, 1);
    return paths;
  }
  int RequestsWithCredentials() {
    int count = 0;
    for (const QString& line : Seen())
      if (line.startsWith(QLatin1String("REQUEST ")) && line.endsWith(QLatin1String(" 1"))) ++count;
    return count;
  }

  // The n-th stored upload (from 1): what came with it and the file.
  QJsonObject StoredRecord(int n) const {
    QFile file(m_store + QStringLiteral("/%1.json").arg(n));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QJsonDocument::fromJson(file.readAll()).object();
  }
  QByteArray StoredFile(int n) const {
    QFile file(m_store + QStringLiteral("/%1.bin").arg(n));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  int StoredCount() const { return int(QDir(m_store).entryList({QStringLiteral("*.json")}, QDir::Files).size()); }

private:
  // Waits for the server's first line, once.
  void Started() const {
    auto* self = const_cast<CWebServiceTestServer*>(this);
    if (m_port || m_failed) return;
    const QString first = self->NextLine();
    if (!first.startsWith(QLatin1String("PORT "))) {
      self->m_failed = true;
      ADD_FAILURE() << "the test server did not start: " << self->m_process.readAllStandardError().toStdString();
      return;
    }
    self->m_port = first.mid(5).toInt();
  }
  // The next line of the server's output, waiting for it; a null text when the server ended.
  QString NextLine() {
    while (!m_process.canReadLine()) {
      if (!m_process.waitForReadyRead(20000)) return {};
    }
    return QString::fromUtf8(m_process.readLine()).trimmed();
  }

  COptions m_options;
  QString m_store;
  QProcess m_process;
  int m_port = 0;
  bool m_failed = false;
  QStringList m_seen;
};

}  // namespace QvTest
