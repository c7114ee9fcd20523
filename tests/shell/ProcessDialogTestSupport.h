#pragma once
// What the tests of the progress and log dialogs share: the view settings with chosen leave-open options, the
// log options of the user, image files and a project to import them into.

#include "Services/ShellSettings.h"

#include "EngineObjects.h"
#include "WexListCtrl.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

namespace ProcessTest {

// The view settings of a run, and the log options, both back at their defaults when the test ends.
class CProcessFixture : public testing::Test {
protected:
  CProcessFixture() {
    settings = std::make_unique<CShellSettings>();
    SetLogOptions(true, true, true);
  }
  ~CProcessFixture() override {
    SetLogOptions(true, true, true);
    settings.reset();
  }
  void SetLeaveOn(bool errors, bool warnings, bool info) {
    settings->m_leaveOnErrors = errors;
    settings->m_leaveOnWarnings = warnings;
    settings->m_leaveOnInfo = info;
  }
  static void SetLogOptions(bool errors, bool warnings, bool info) {
    Qel::CSetup<bool>("Shell\\Options", "LogErrors", true) = errors;
    Qel::CSetup<bool>("Shell\\Options", "LogWarnings", true) = warnings;
    Qel::CSetup<bool>("Shell\\Options", "LogInfo", true) = info;
  }
  std::unique_ptr<CShellSettings> settings;
  QvTest::CScriptedMessages messages;
};

// A scanned-looking page: a white sheet with a few lines of "text".
inline QString WritePage(const QString& folder, int number) {
  QImage image(620, 877, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setPen(Qt::black);
  painter.drawText(40, 60, QString("Invoice %1").arg(number));
  for (int line = 0; line < 20; ++line)
    painter.fillRect(40, 100 + line * 30, 300 + (line * 37 + number * 11) % 240, 8, Qt::darkGray);
  painter.end();
  const QString path = QDir(folder).filePath(QString("page-%1.png").arg(number, 3, 10, QChar('0')));
  EXPECT_TRUE(image.save(path));
  return path;
}

inline Qel::CArray<Qel::CUnicodeString> WritePages(const QString& folder, int count) {
  Qel::CArray<Qel::CUnicodeString> files;
  for (int i = 1; i <= count; ++i) files.Add(WritePage(folder, i));
  return files;
}

// A workspace with a new project and one batch.
struct CProject {
  CProject() : folder(QvTest::NewTempDir()) {
    FormsController::RegisterEngineClasses();
    workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Invoices", 0);
    batch = workspace->GetBatches()->AddNew("Batch 1");
  }
  ~CProject() {
    batch.Release();
    workspace->CloseProject();
  }
  QString folder;
  Qel::CPtr<FormsController::IProject> workspace;
  Qel::CPtr<FormsController::IBatch> batch;
};

// The visible top-level window made from a template key, or null.
inline QWidget* FindTemplateWindow(const char* key) {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == key && w->isVisible()) return w;
  return nullptr;
}

// Acts on the window made from a template key once it is shown. A zero timer set before the call that opens the
// window fired in whatever event loop ran first, and the dialog opened only after it: on a loaded machine a pass of
// events came before the dialog was shown, the timer found no window, and the dialog waited for ever.
inline void WhenShown(const char* key, std::function<void(QWidget*)> act) {
  auto* poll = new QTimer(qApp);
  auto* since = new QElapsedTimer;
  since->start();
  QObject::connect(poll, &QTimer::timeout, poll, [poll, since, name = QByteArray(key), act = std::move(act)] {
    QWidget* window = FindTemplateWindow(name.constData());
    if (!window && since->elapsed() < 60000) return;
    poll->stop();
    poll->deleteLater();
    delete since;
    if (!window) {
      ADD_FAILURE() << name.constData() << " was not shown";
      return;
    }
    act(window);
  });
  poll->start(5);
}

inline QStringList ListTexts(Wex::CListCtrl& list) {
  QStringList texts;
  for (int i = 0; i < list.GetItemCount(); ++i) texts << list.GetItemText(i, 0).Q();
  return texts;
}

inline QString ScreensDir() { return QvTest::ScreensDir(); }

}  // namespace ProcessTest
