// Renders what a person would see to PNG files, on any Qt platform (offscreen in scripts/screens):
//   quorvant-screens main <Station> <file.png>   the main window of a station after start-up
//   quorvant-screens dialogs <folder>            every dialog template of the resource library
//   quorvant-screens about <file.png>            the About box as it opens

#include "Frame/AboutDialog.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "WexApp.h"
#include "WexDialog.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTimer>
#include <cstdio>

namespace {

int RenderMainWindow(const QString& station, const QString& file) {
  // A settings file of this run only, with a window that is neither maximized nor full screen.
  const QString settings = QDir::temp().filePath(QStringLiteral("quorvant-screens-%1.ini").arg(QCoreApplication::applicationPid()));
  QFile::remove(settings);
  {
    QSettings ini(settings, QSettings::IniFormat);
    ini.setValue("Shell/Frames/ProjectExplorerFrame/MainFrameRect", "0 0 1100 700");
    ini.setValue("Shell/Frames/ProjectExplorerFrame/MainFrameCmdShow", "1");
    ini.setValue("Shell/StartUp/ShowSelectModeDialog", "0");
  }
  Qel::SetUserSettingsFile(settings);
  CLumoApp app;
  app.SetCommandLine({"/Station:" + Qel::CUnicodeString(station)});
  int result = 1;
  // Start-up itself runs events (the splash paints), so the picture is taken once the loop runs the frame.
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    CMainFrame* frame = app.GetMainFrame();
    if (!frame || !frame->IsWindow() || app.GetMainWindow() != frame) return;
    poll.stop();
    {
      QWidget* window = frame->GetSafeHwnd();
      window->resize(1100, 700);
      QCoreApplication::processEvents();
      Wex::RunIdleUpdate();
      frame->DoRecalcLayout();
      if (window->grab().save(file)) result = 0;
      frame->SendCloseMessage();
    }
  });
  poll.start(20);
  app.Run();
  QFile::remove(settings);
  return result;
}

int RenderDialogs(const QString& folder) {
  QDir().mkpath(folder);
  int failures = 0;
  for (const QString& key : Res::GetResourceLibrary().GetKeys(Res::TResourceKind::Dialog)) {
    Wex::CDialog dialog(key);
    if (!dialog.Create(nullptr)) {
      failures++;
      continue;
    }
    QWidget* widget = dialog.GetSafeHwnd();
    widget->adjustSize();
    QCoreApplication::processEvents();
    if (!widget->grab().save(QDir(folder).filePath(key + ".png"))) failures++;
    dialog.DestroyWindow();
  }
  return failures == 0 ? 0 : 1;
}

int RenderAboutBox(const QString& file) {
  CAboutDialog dialog;
  if (!dialog.Create(nullptr)) return 1;
  QWidget* widget = dialog.GetSafeHwnd();
  widget->adjustSize();
  QCoreApplication::processEvents();
  const bool saved = widget->grab().save(file);
  dialog.DestroyWindow();
  return saved ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qapp(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("Orvyn"));
  QCoreApplication::setApplicationName(QStringLiteral("Quorvant"));
  QCoreApplication::setApplicationVersion(QStringLiteral(QV_VERSION));
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  const QStringList args = QCoreApplication::arguments();
  if (args.size() == 4 && args[1] == "main") return RenderMainWindow(args[2], args[3]);
  if (args.size() == 3 && args[1] == "dialogs") return RenderDialogs(args[2]);
  if (args.size() == 3 && args[1] == "about") return RenderAboutBox(args[2]);
  std::fprintf(stderr, "usage: quorvant-screens main <Station> <file.png> | dialogs <folder> | about <file.png>\n");
  return 2;
}
