#include "Scanning/ScanWrapper.h"

#include "Scanning/ScanDialog.h"
#include "Scanning/ScanPreview.h"

#include "QelError.h"
#include "QelObject.h"
#include "WexApp.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QSemaphore>
#include <QThreadPool>
#include <QCoreApplication>

using namespace ScanManager;

bool IsSortedAscending(const Qel::CArray<int>& values) {
  for (int i = 1; i < values.GetSize(); ++i)
    if (values[i - 1] > values[i]) return false;
  return true;
}

int FindNearestValue(const Qel::CArray<int>& values, int target, double tolerance) {
  if (!IsSortedAscending(values) || target < 1 || tolerance < 0 || tolerance > 1) Qel::GenerateInternalError();
  const int d = int(target * tolerance);
  int best = -1;
  for (int value : values) {
    if (value > target + d) break;
    if (value < target - d) continue;
    if (best < 0 || std::abs(value - target) < std::abs(best - target)) best = value;
  }
  return best;
}

Qel::CPtr<IScanSourceSettings> DuplicateScanSourceSettings(const IScanSourceSettings& settings) {
  // The copy is made by class name.
  RegisterScanClasses();
  Qel::CPtr<IScanSourceSettings> copy = Qel::QueryInterface<IScanSourceSettings>(Qel::DuplicateObject(settings));
  if (!copy) Qel::GenerateInternalError();
  return copy;
}

Qel::CPtr<IScanSourceSettings> MakePreviewSettings(const IScanSourceSettings& settings,
                                                   const IScanSourceCapabilities& caps) {
  const Qel::CPtr<IScanSourceSettings> c = DuplicateScanSourceSettings(settings);
  c->GetPageSettings()->SetPauseMode(0);
  c->GetPageSettings()->SetDuplex(false);
  const Qel::CSize whole = caps.GetMaxPaperSize();
  if (whole.cx > 1 && whole.cy > 1) {
    c->SetPaperSize(PaperSizeCustom);
    c->SetScanArea(Qel::CRect(0, 0, whole.cx, whole.cy));
  } else {
    c->SetPaperSize(PaperSizeWholeArea);
  }
  const Qel::CArray<int> resolutions = caps.GetResolutions();
  if (!resolutions.IsEmpty()) {
    if (!IsSortedAscending(resolutions)) Qel::GenerateInternalError();
    int r = FindNearestValue(resolutions, 75, 0.5);
    if (r < 0) r = resolutions[0];
    c->SetResolution(r);
  }
  return DuplicateScanSourceSettings(*c);
}

namespace ScanWrapperLocal {

QThreadPool& PreviewWriters() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(qApp);
    p->setMaxThreadCount(1);
    return p;
  }();
  return *pool;
}

// The threads that read previews, kept between previews: starting a thread for each would hold back the read.
QThreadPool& PreviewReaders() {
  static QThreadPool* pool = [] {
    auto* p = new QThreadPool(qApp);
    p->setMaxThreadCount(2);
    p->setExpiryTimeout(-1);
    return p;
  }();
  return *pool;
}

std::atomic<int> g_previewScans{0};

// Counts a preview scan for as long as it reads.
class CPreviewScanCount {
public:
  CPreviewScanCount() { ++g_previewScans; }
  ~CPreviewScanCount() { --g_previewScans; }
  CPreviewScanCount(const CPreviewScanCount&) = delete;
  CPreviewScanCount& operator=(const CPreviewScanCount&) = delete;
};

// Keeps the first page of a preview; pages after it (none, as the scan manager previews one page) are dropped.
class CPreviewSink : public IScanPageSink {
public:
  void AddPage(const Qel::CPtr<Image::IImage>& page) override {
    // The page's pixels are shared, not copied: nobody writes to them, and a copy would be new memory to the reader.
    if (m_first.isNull()) m_first = page->GetPixels();
  }
  bool ScanAnotherPage(int) override { return false; }
  QImage m_first;
};

// Written whole under another name, then renamed over the old preview.
bool WritePreviewFile(const QImage& image, const QString& path) {
  if (image.isNull() || path.isEmpty()) return false;
  QDir().mkpath(QFileInfo(path).absolutePath());
  QSaveFile file(path);
  return file.open(QIODevice::WriteOnly) && image.save(&file, "BMP") && file.commit();
}

}  // namespace ScanWrapperLocal
using namespace ScanWrapperLocal;

bool IsPreviewScanRunning() { return g_previewScans > 0; }

void WaitForPreviewFiles() { PreviewWriters().waitForDone(); }

CScanWrapper::CScanWrapper(const Qel::CUnicodeString& sourceName, int type,
                           const Qel::CPtr<IScanSourceSettings>& settings, CScanDialog* dialog)
    : m_sourceName(sourceName), m_sourceType(type), m_dialog(dialog) {
  if (!settings || !dialog) Qel::GenerateInternalError();
  RegisterScanClasses();
  m_manager = Qel::CreateObject<IScanSupport>("Pellomar7Controller.ScanManager");
  if (!m_manager) Qel::GenerateInternalError();
  m_settings = DuplicateScanSourceSettings(*settings);
  m_capabilities = m_manager->GetSourceCapabilities(sourceName, type);
  if (!m_capabilities) Qel::GenerateInternalError();
  // The reader thread is made while the dialog opens, not when Preview is pressed.
  if (m_capabilities->HasPreview()) PreviewReaders().start([] {});
}

CScanWrapper::~CScanWrapper() = default;

void CScanWrapper::StopScan() {
  if (!m_process) Qel::GenerateInternalError();
  m_process->Stop();
}

void CScanWrapper::ResetToDefaults() {
  const Qel::CPtr<IScanSourceSettings> defaults = m_manager->CreateDefaultSettings(m_sourceName, m_sourceType);
  if (m_capabilities->HasFeeder() && !m_capabilities->HasFlatbed()) defaults->SetFeederMode(1);
  Qel::CopyObject(*m_settings, *defaults);
  m_dialog->LoadData();
}

bool CScanWrapper::PreviewScan() {
  if (!m_dialog->SaveData()) return false;
  const Qel::CPtr<IScanSourceSettings> settings = MakePreviewSettings(*m_settings, *m_capabilities);
  m_process = std::make_unique<CPreviewScanProcess>();
  m_lastError.Empty();

  const CPreviewScanCount counted;
  CPreviewSink sink;
  QEventLoop loop;
  QString error;
  IScanSupport& manager = *m_manager;
  const IScanSourceSettings& previewSettings = *settings;
  CPreviewScanProcess& process = *m_process;
  const Qel::CUnicodeString name = m_sourceName;
  const int type = m_sourceType;
  // The device is read on a thread of the readers' pool: its reads block for as long as the device takes. The
  // dialog's events go on meanwhile in this loop; nothing in it is destroyed before the read has said it is done.
  CPreview* const preview = m_dialog->GetPreview();
  const QString file = preview ? preview->GetFileName() : QString();
  // The page is also made ready for showing there, at the size it is drawn at now (the dialog's thread helps with
  // the rows once it is woken): the dialog only swaps it in.
  const QRect available = preview ? preview->AvailableRect() : QRect();
  QImage shown;
  std::swap(shown, SpareShownImage());
  bool made = false;
  // Where the rows of a picture that both threads make go (set before the loop is woken).
  std::atomic<bool> rowsShared{false};
  std::atomic<int> nextBand{0};
  uchar* rows = nullptr;
  qsizetype rowBytes = 0;
  QSize rowsSize;
  QSemaphore done;
  PreviewReaders().start([&] {
    try {
      manager.Scan(name, type, SP_Preview, previewSettings, sink, &process);
      // The loop is woken as the page is there; the picture is made while it wakes, and by both threads once it has.
      const QSize size = CPreview::ImageRectIn(available, sink.m_first.size()).size();
      if (!sink.m_first.isNull() && PrepareShownRows(sink.m_first, size, shown)) {
        rows = shown.bits();
        rowBytes = shown.bytesPerLine();
        rowsSize = size;
        rowsShared.store(true, std::memory_order_release);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        MakeShownRows(sink.m_first, size, rows, rowBytes, nextBand);
        made = true;
      } else {
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (!sink.m_first.isNull()) {
          MakeShownImage(sink.m_first, size, shown);
          made = true;
        }
      }
    } catch (const Qel::CException& e) {
      error = e.GetMessageText().Q();
    } catch (const std::exception& e) {
      error = QString::fromLocal8Bit(e.what());
    }
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    done.release();
  });
  // The dialog turns to the scanning state (Stop, controls disabled) while the device is opened and read: nothing
  // it shows is needed by the read, and its events are handled before any of the loop's.
  try {
    m_dialog->OnPreviewStarted();
  } catch (...) {
    // On failure alone: the loop below waits for the reading otherwise.
    m_process->Stop();
    done.acquire();
    m_process->End();
    throw;
  }
  loop.exec();
  if (rowsShared.load(std::memory_order_acquire)) {
    try {
      MakeShownRows(sink.m_first, rowsSize, rows, rowBytes, nextBand);
    } catch (const std::bad_alloc&) {
      // Nothing was taken before the memory ran out: the reader makes every row.
    }
  }
  done.acquire();
  m_process->End();
  m_lastError = error;
  // The page just read is shown as it is; the file that keeps it for the next time the dialog opens is written
  // off the UI thread (one writer at a time, so that the newest preview is the one kept).
  // A picture left half made is not shown: the preview makes its own.
  if (!made) shown = QImage();
  const bool hasPage = !sink.m_first.isNull() && preview;
  if (hasPage) {
    preview->SetImage(sink.m_first, shown);
    PreviewWriters().start([image = sink.m_first, file] { WritePreviewFile(image, file); });
  }
  // What the preview showed before is the memory of the next picture.
  std::swap(SpareShownImage(), shown);
  Wex::RequestIdleUpdate();
  return hasPage;
}
