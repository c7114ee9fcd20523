// The automation object: other programs ask the running workstation, over the session bus, to scan with a
// scanner. The bus tests run in a private bus of their own (dbus-run-session), with real client processes.

#include "AppTestSupport.h"
#include "Frame/AutomationService.h"
#include "Frame/MainFrame.h"
#include "QelError.h"
#include "TestSupport.h"
#include "WexDialog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

namespace QV_FILE_NS {

namespace {

constexpr auto kInsideBus = "QV_AUTOMATION_PRIVATE_BUS";
constexpr auto kClientScanner = "QV_AUTOMATION_CLIENT_SCANNER";

// Starts this test program again with one test and extra environment.
std::unique_ptr<QProcess> StartSelf(const QString& program, const QStringList& prefix, const QString& filter,
                                    const QString& variable, const QString& value) {
  auto process = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(variable, value);
  process->setProcessEnvironment(env);
  process->setProcessChannelMode(QProcess::MergedChannels);
  process->start(program, prefix + QStringList{QCoreApplication::applicationFilePath(), "--gtest_filter=" + filter});
  return process;
}

// Runs the event loop (the bus delivers calls through it) until every process has ended.
bool WaitForAll(const std::vector<QProcess*>& processes, int timeoutMs) {
  QEventLoop loop;
  QTimer timeout;
  timeout.setSingleShot(true);
  QObject::connect(&timeout, &QTimer::timeout, &loop, [&] { loop.exit(1); });
  const auto check = [&] {
    for (QProcess* p : processes)
      if (p->state() != QProcess::NotRunning) return;
    loop.exit(0);
  };
  for (QProcess* p : processes) QObject::connect(p, &QProcess::finished, &loop, check);
  timeout.start(timeoutMs);
  QTimer::singleShot(0, &loop, check);
  return loop.exec() == 0;
}

}  // namespace

// The client side: a second program that calls the method through the bus.
TEST(AutomationClient, CallsTheWorkstation) {
  if (!qEnvironmentVariableIsSet(kClientScanner)) GTEST_SKIP() << "runs as the client process of AutomationBus";
  QDBusInterface workstation(CAutomationService::ServiceName, CAutomationService::ObjectPath,
                             "org.quorvant.Workstation", QDBusConnection::sessionBus());
  ASSERT_TRUE(workstation.isValid()) << workstation.lastError().message().toStdString();
  QElapsedTimer clock;
  clock.start();
  const QDBusReply<bool> reply = workstation.call("ScanWithScanner", qEnvironmentVariable(kClientScanner));
  std::printf("seconds=%lld\n", clock.elapsed() / 1000);
  if (reply.isValid())
    std::printf("answer=%s\n", reply.value() ? "true" : "false");
  else
    std::printf("error=%s: %s\n", qPrintable(reply.error().name()), qPrintable(reply.error().message()));
}

// The server side, inside the private bus.
TEST(AutomationBus, AnswersClientProcessesFromOneObject) {
  if (!qEnvironmentVariableIsSet(kInsideBus)) {
    auto session = StartSelf("dbus-run-session", {"--"}, "AutomationBus.*", kInsideBus, "1");
    ASSERT_TRUE(session->waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(session->readAll());
    EXPECT_EQ(session->exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 2 tests")) << out.toStdString();
    return;
  }
  std::vector<QString> asked;
  CAutomationService service([&](const Qel::CUnicodeString& name) {
    asked.push_back(name.Q());
    if (name == "broken") throw Qel::CError("ERR_SH_SCANNER_NOT_FOUND", {name});
    return name == "Front door";
  });
  ASSERT_TRUE(service.Register());
  QvTest::CScriptedMessages messages;

  struct Case {
    const char* scanner;
    const char* answer;
  };
  const Case cases[] = {{"Front door", "answer=true"},
                        {"Back door", "answer=false"},
                        {"broken", "error=org.freedesktop.DBus.Error.Failed: "}};
  std::vector<std::unique_ptr<QProcess>> clients;
  std::vector<QProcess*> running;
  for (const Case& c : cases) {
    clients.push_back(
        StartSelf(QCoreApplication::applicationFilePath(), {}, "AutomationClient.*", kClientScanner, c.scanner));
    running.push_back(clients.back().get());
  }
  ASSERT_TRUE(WaitForAll(running, 30000));
  for (size_t i = 0; i < clients.size(); i++) {
    const QString out = QString::fromLocal8Bit(clients[i]->readAll());
    EXPECT_EQ(clients[i]->exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains(cases[i].answer)) << cases[i].scanner << ": " << out.toStdString();
    EXPECT_TRUE(out.contains("seconds=0\n")) << "every answer comes at once: " << out.toStdString();
    if (QLatin1String(cases[i].scanner) == QLatin1String("broken")) {
      EXPECT_TRUE(out.contains(QRegularExpression("error=.*: .*broken"))) << out.toStdString();
    }
  }
  // Every client reached the one object, and each request was served once.
  EXPECT_EQ(service.GetCallCount(), 3);
  EXPECT_EQ(asked.size(), 3u);
  // Nothing waited for the workstation's user: the failure's text went to the client that asked.
  EXPECT_TRUE(messages.Records().empty());
}

TEST(AutomationBus, SecondWorkstationLeavesTheFirstServing) {
  if (!qEnvironmentVariableIsSet(kInsideBus)) GTEST_SKIP() << "runs inside the private bus of the test above";
  {
    CAutomationService first([](const Qel::CUnicodeString&) { return true; });
    ASSERT_TRUE(first.Register());
    // Another program on the bus cannot take the name while the first holds it.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second-workstation");
    EXPECT_FALSE(other.registerService(CAutomationService::ServiceName));
    QDBusConnection::disconnectFromBus("second-workstation");
    // One object per program.
    EXPECT_THROW(CAutomationService([](const Qel::CUnicodeString&) { return true; }), Qel::CException);
    EXPECT_EQ(CAutomationService::GetInstance(), &first);
  }
  // Gone with its program: the name is free again.
  CAutomationService again([](const Qel::CUnicodeString&) { return true; });
  EXPECT_TRUE(again.Register());
}

TEST(AutomationScan, MainFrameAnswersForModalWindowsAndUnknownScanners) {
  // SANE's own test device and nothing else the machine may have.
  ASSERT_TRUE(QvTest::UseSaneTestDevice());
  AppTest::UseFreshSettings();
  AppTest::CStart start;
  start.commandLine = "/Station:Operator";
  EXPECT_TRUE(AppTest::RunApp(start, [](CLumoApp&) {
    CMainFrame& frame = GetMainFrame();
    {
      // A modal window open: it comes forward and the request is answered without a scan.
      Wex::CDialog dialog("IDD_SH_ZOOM");
      bool answer = false;
      QTimer::singleShot(0, [&] {
        try {
          answer = frame.ScanWithScanner("No such scanner");
        } catch (const Qel::CException& e) {
          ADD_FAILURE() << "scanned past the modal window: " << e.what();
        }
        dialog.CloseDialog(Qel::IDCANCEL);
      });
      dialog.DoModal(frame.GetSafeHwnd());
      EXPECT_TRUE(answer);
    }
    struct Case {
      const char* scanner;
      const char* key;
    };
    // A scanner that is there is still refused while no work area can take its pages.
    for (const Case& c : {Case{"No such scanner", "ERR_SH_SCANNER_NOT_FOUND"},
                          Case{"test:0", "ERR_SH_NOTHING_TO_SCAN_INTO"}, Case{"", "ERR_SH_SCANNER_NOT_FOUND"}}) {
      SCOPED_TRACE(c.scanner);
      try {
        frame.ScanWithScanner(c.scanner);
        ADD_FAILURE() << "a scan was reported";
      } catch (const Qel::CError& e) {
        EXPECT_EQ(e.Key(), c.key);
        EXPECT_EQ(e.Params().at(0), c.scanner);
      }
      EXPECT_TRUE(frame.GetPendingScannerName().IsEmpty()) << "the name is cleared after the request";
    }
  }));
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
