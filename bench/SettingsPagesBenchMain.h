#pragma once
// The program around a benchmark of settings pages: the program's allocator policy, an offscreen application with
// the shell's texts, settings of its own in a temporary folder, the engine's classes and the settings pages
// registered, message boxes answered by script; then the benchmarks and one line per ratio with its limit.

#include "BenchReport.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineObjects.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "QelSystem.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <utility>
#include <vector>

namespace QvBench {

inline int RunSettingsPageBenchmarks(int argc, char** argv, const std::vector<std::pair<std::string, double>>& limits) {
  // The program's own allocator policy, set as its main sets it.
  Qel::SetProcessMemoryPolicy();
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  QTemporaryDir settingsFolder;
  Qel::SetUserSettingsFile(QDir(settingsFolder.path()).filePath("user.ini"));
  FormsController::RegisterEngineClasses();
  RegisterSettingsPages();
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
  benchmark::Initialize(&argc, argv);
  AddBuildContext();
  CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters(limits);
  benchmark::Shutdown();
  return 0;
}

}  // namespace QvBench
