// The scan dialog on SANE's test device. A preview from the Preview button until its bitmap is shown, against the
// same preview read straight from the scan manager (limit 1.3); and 20 feeder pages (two loads of the test
// device's ten-sheet feeder) through the Scan command's path (the scan dialog, Scan pressed, the settings kept)
// against the direct scan of the scan manager into files (limit 1.1).
//
// The Preview button is pressed on a dialog that stands drawn, as a person sees it before pressing: a press at the
// instant the window shows would time the dialog's own first layout and painting, which the user-interface thread
// does while the device is read and which then holds back the showing of the preview.

#include "BenchReport.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ScanManager.h"
#include "Scanning/ScanDialog.h"
#include "Scanning/ScanningDialogCallback.h"
#include "WexWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

constexpr const char* kDevice = "test:0";

// Runs act on each scan dialog once it is up.
class CScanDialogAnswer : public QObject {
public:
  explicit CScanDialogAnswer(std::function<void(CScanDialog&)> act) : m_act(std::move(act)) {
    qApp->installEventFilter(this);
  }
  ~CScanDialogAnswer() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() != QEvent::Show || !object->isWidgetType() || !static_cast<QWidget*>(object)->isWindow())
      return false;
    QPointer<QWidget> shown(static_cast<QWidget*>(object));
    QTimer::singleShot(0, this, [this, shown] {
      if (auto* dialog = shown ? dynamic_cast<CScanDialog*>(Wex::CWindow::FromHandlePermanent(shown)) : nullptr)
        m_act(*dialog);
    });
    return false;
  }

private:
  std::function<void(CScanDialog&)> m_act;
};

void Click(CScanDialog& dialog, Wex::UINT id) {
  if (auto* button = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(id))) button->click();
}

class CKeepFirst : public ScanManager::IScanPageSink {
public:
  void AddPage(const Qel::CPtr<Image::IImage>& page) override { first = page->GetPixels().copy(); }
  bool ScanAnotherPage(int) override { return false; }
  QImage first;
};

Qel::CPtr<ScanManager::IScanSupport> Manager() {
  return Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
}

void ScanDialogPreview(benchmark::State& state) {
  const auto manager = Manager();
  const auto settings = manager->CreateDefaultSettings(kDevice, ScanManager::SST_Sane);
  QvBench::CInterleavedRatio ratio;
  for (auto _ : state) {
    // The dialog: button to bitmap shown.
    double seconds = 0;
    {
      CScanDialogAnswer answer([&](CScanDialog& d) {
        // The window is laid out and drawn, and its update pass has run.
        QCoreApplication::sendPostedEvents();
        d.GetSafeHwnd()->repaint();
        QCoreApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        Click(d, CScanDialog::IDC_PREVIEW);
        // Shown: the preview has drawn the page.
        d.GetPreview()->repaint();
        seconds = clock.nsecsElapsed() / 1e9;
        if (!d.GetPreview()->HasImage()) state.SkipWithError("no preview shown");
        Click(d, CScanDialog::IDC_CLOSE);
      });
      CScanDialog dialog(kDevice, ScanManager::SST_Sane, settings, false);
      dialog.Create("Bench", nullptr);
      dialog.DoModal();
    }
    // The same preview straight from the scan manager.
    QElapsedTimer clock;
    clock.start();
    CKeepFirst sink;
    manager->Scan(kDevice, ScanManager::SST_Sane, ScanManager::SP_Preview, *settings, sink, nullptr);
    ratio.Add(clock.nsecsElapsed() / 1e9, seconds);
    state.SetIterationTime(seconds);
  }
  ratio.SetCounters(state);
}

void ScanDialogFeederPages(benchmark::State& state) {
  const auto manager = Manager();
  QvBench::CInterleavedRatio ratio;
  int dialogPages = 0, directPages = 0;
  for (auto _ : state) {
    QTemporaryDir folder;
    // The Scan command's path: the dialog over the defaults and the kept settings, Scan, the settings kept, the scan.
    QElapsedTimer clock;
    clock.start();
    for (int load = 0; load < 2; ++load) {
      CScanDialogAnswer answer([](CScanDialog& d) {
        if (d.GetDlgItem(CScanDialog::IDC_FEEDER)->property("checked").toBool() == false)
          Click(d, CScanDialog::IDC_FEEDER);
        Click(d, CScanDialog::IDC_SCAN);
      });
      Qel::CPtr<ScanManager::IScanSourceSettings> settings =
          manager->CreateDefaultSettings(kDevice, ScanManager::SST_Sane);
      if (!CScanningDialogCallback(nullptr, true).ShowScanDialog(kDevice, ScanManager::SST_Sane, settings)) {
        state.SkipWithError("the dialog did not scan");
        return;
      }
      ScanManager::CPageFileSink sink(folder.path() + QString("/d%1").arg(load), *settings, INT_MAX);
      QDir().mkpath(folder.path() + QString("/d%1").arg(load));
      dialogPages += manager->Scan(kDevice, ScanManager::SST_Sane, ScanManager::SP_Scan, *settings, sink, nullptr);
    }
    const double dialog = clock.nsecsElapsed() / 1e9;
    // The direct scan.
    clock.restart();
    for (int load = 0; load < 2; ++load) {
      const auto settings = manager->CreateDefaultSettings(kDevice, ScanManager::SST_Sane);
      settings->SetFeederMode(1);
      QDir().mkpath(folder.path() + QString("/s%1").arg(load));
      ScanManager::CPageFileSink sink(folder.path() + QString("/s%1").arg(load), *settings, INT_MAX);
      directPages += manager->Scan(kDevice, ScanManager::SST_Sane, ScanManager::SP_Scan, *settings, sink, nullptr);
    }
    ratio.Add(clock.nsecsElapsed() / 1e9, dialog);
    state.SetIterationTime(dialog);
  }
  if (dialogPages != directPages) state.SkipWithError("the two paths scanned different page counts");
  state.counters["pages"] = double(dialogPages) / double(state.iterations());
  ratio.SetCounters(state);
}

BENCHMARK(ScanDialogPreview)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(ScanDialogFeederPages)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // SANE's test device and nothing else the machine may have.
  QTemporaryDir sane;
  QFile dll(sane.filePath("dll.conf"));
  if (!dll.open(QIODevice::WriteOnly) || dll.write("test\n") != 5) return 2;
  dll.close();
  qputenv("SANE_CONFIG_DIR", QFile::encodeName(sane.path()));
  QTemporaryDir data;
  // Preview bitmaps and kept settings go to a folder of the run's own, not the user's.
  qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
  QApplication app(argc, argv);
  Qel::AddResourcePrefix("Shell", QCoreApplication::applicationDirPath());
  Qel::SetUserSettingsFile(QDir(data.path()).filePath("user.ini"));
  ScanManager::RegisterScanClasses();
  benchmark::Initialize(&argc, argv);
  QvBench::AddBuildContext();
  QvBench::CRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintRatioCounters({{"ScanDialogPreview", 1.3}, {"ScanDialogFeederPages", 1.1}});
  benchmark::Shutdown();
  return 0;
}
