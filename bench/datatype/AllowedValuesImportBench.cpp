// Importing a word file of 100,000 words into a field's allowed values may cost at most twelve times importing one
// of 10,000: the file is read and split once, and the list takes the new values in one pass. Each iteration imports
// both files into a fresh allowed-values pane of the constraints dialog; the time is the larger one's, and "ratio" is
// the median of the iterations' ratios of its time over the smaller one's. Times are the thread's processor time: the
// import runs on the one thread, and a busy machine (a build beside it) then stretches neither import more than the
// other.

#include "SettingsPagesBenchMain.h"
#include "DataTypes/DataTypeSettings.h"
#include "Dialogs/DataTypePage/TextConstraintsDialog.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineObjects.h"
#include "Linvo.h"
#include "QelMessage.h"
#include "QelSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>

namespace {

QString WriteWords(const QTemporaryDir& folder, int count) {
  const QString path = QDir(folder.path()).filePath(QStringLiteral("words%1.txt").arg(count));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray bytes;
  for (int i = 0; i < count; ++i) bytes += "value-" + QByteArray::number(i * 7919 % 1000003) + "\n";
  file.write(bytes);
  return path;
}

double ThreadSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Seconds of one import of the file into an empty list; negative when the import refused the file or added too few.
double ImportTime(const QString& path, int expected) {
  DataTypes::CTextConstraintsSettings constraints;
  CTextConstraintsDialog dialog(nullptr, &constraints, Linvo::Languages::GetId("EnglishUnitedStates"));
  if (!dialog.Create(nullptr)) return -1;
  const double start = ThreadSeconds();
  const bool ok = dialog.AllowedValues()->ImportFile(path);
  const double seconds = ThreadSeconds() - start;
  const bool all = ok && int(dialog.AllowedValues()->GetWorkingValues().size()) == expected;
  dialog.DestroyWindow();
  return all ? seconds : -1;
}

void BM_AllowedValuesImport(benchmark::State& state) {
  QTemporaryDir folder;
  const QString small = WriteWords(folder, 10000), large = WriteWords(folder, 100000);
  if (ImportTime(small, 10000) < 0 || ImportTime(large, 100000) < 0) {
    state.SkipWithError("the import refused a word file or lost words");
    return;
  }
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    const double baseSeconds = ImportTime(small, 10000);
    const double seconds = ImportTime(large, 100000);
    ratio.Add(baseSeconds, seconds);
    state.SetIterationTime(seconds);
  }
  ratio.SetCounters(state);
}

BENCHMARK(BM_AllowedValuesImport)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return QvBench::RunSettingsPageBenchmarks(argc, argv, {{"BM_AllowedValuesImport", 12.0}});
}
