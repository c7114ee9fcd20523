#pragma once
// The scan dialog's link to the scan manager: the capabilities of its one source, the working copy of the
// source's settings that the dialog's controls edit, and the preview scan.

#include "EngineCallbacks.h"
#include "ScanManager.h"

#include "QelMessage.h"
#include "QelObject.h"
#include "QelString.h"

#include <QImage>
#include <QStringList>
#include <atomic>
#include <memory>

class CScanDialog;

// Whether a preview scan of a scan dialog is reading its device now (its wait lets timers and other events run).
bool IsPreviewScanRunning();
// Waits until the preview files being written are on disk.
void WaitForPreviewFiles();

// The value of the ascending values nearest to target within target × tolerance (the smaller one on a tie), or -1.
// Values that are not ascending, a target below 1 or a tolerance outside 0..1 are internal errors.
int FindNearestValue(const Qel::CArray<int>& values, int target, double tolerance);
bool IsSortedAscending(const Qel::CArray<int>& values);
Qel::CPtr<ScanManager::IScanSourceSettings> DuplicateScanSourceSettings(
    const ScanManager::IScanSourceSettings& settings);
// The settings of a preview: no pause, no duplex, the whole area, the resolution nearest 75 dpi (else the
// smallest); colour, compression, brightness and feeder mode as they are (the scan manager previews from the
// flatbed where there is one, and never takes more than one page).
Qel::CPtr<ScanManager::IScanSourceSettings> MakePreviewSettings(const ScanManager::IScanSourceSettings& settings,
                                                                const ScanManager::IScanSourceCapabilities& caps);

// The callback of one preview scan. The scan manager calls it from the thread that reads the device; the
// dialog reads the flags from the UI thread.
class CPreviewScanProcess : public FormsController::IBatchProcessCallback {
public:
  bool IsAborted(Qel::IObject*) override { return !m_running; }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString&, int, int) override {}
  void OnRunStarted(Qel::IObject*) override {}
  void OnRunFinished(Qel::IObject*) override {}
  void OnItemFinished(Qel::IObject*) override {}
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int percent) override { m_progress = percent; }
  void ReportPageMessage(FormsController::IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject*, const Qel::CException&) override { return true; }
  // Messages of the device thread are not shown from it: the scan's errors reach the user after the run.
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&,
                  unsigned flags) override {
    return Qel::CMessageHandler::GetDefaultReturnValue(flags);
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}
  void Stop() {
    m_running = false;
    m_stopping = true;
  }
  // The run has returned to the dialog.
  void End() {
    m_running = false;
    m_stopping = false;
  }
  bool IsRunning() const { return m_running; }
  bool IsStopping() const { return m_stopping; }
  // How far the page being read is, in percent.
  int GetProgress() const { return m_progress; }

private:
  std::atomic<bool> m_running{true};
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_progress{0};
};

class CScanWrapper {
public:
  // The scan manager is made here; its capabilities of the source are asked once. Errors pass on.
  CScanWrapper(const Qel::CUnicodeString& sourceName, int type,
               const Qel::CPtr<ScanManager::IScanSourceSettings>& settings, CScanDialog* dialog);
  ~CScanWrapper();

  const Qel::CUnicodeString& GetSourceName() const { return m_sourceName; }
  int GetSourceType() const { return m_sourceType; }
  const ScanManager::IScanSourceCapabilities& Capabilities() const { return *m_capabilities; }
  const Qel::CPtr<ScanManager::IScanSourceSettings>& Settings() const { return m_settings; }
  const Qel::CPtr<ScanManager::IScanSupport>& Manager() const { return m_manager; }

  bool HasPreview() const { return m_capabilities->HasPreview(); }
  bool IsScanning() const { return m_process && m_process->IsRunning(); }
  bool IsStopping() const { return m_process && m_process->IsStopping(); }
  // How far the running preview has read its page, in percent (0 before the first bytes).
  int GetPreviewProgress() const { return m_process ? m_process->GetProgress() : 0; }
  // Asks the running preview scan to stop; the scan ends at its next look at the flag.
  void StopScan();
  // The source's defaults replace the working settings; the dialog loads its controls again.
  void ResetToDefaults();
  // Runs a preview scan: the device is read on a worker thread while this waits in an event loop, so the dialog
  // stays responsive and its Stop works. The first page becomes the preview file; false when none came.
  bool PreviewScan();
  // The text of the error of the last preview scan (empty when none).
  const Qel::CUnicodeString& LastError() const { return m_lastError; }

private:
  Qel::CUnicodeString m_sourceName;
  int m_sourceType;
  Qel::CPtr<ScanManager::IScanSupport> m_manager;
  Qel::CPtr<ScanManager::IScanSourceSettings> m_settings;
  Qel::CPtr<ScanManager::IScanSourceCapabilities> m_capabilities;
  CScanDialog* m_dialog;
  std::unique_ptr<CPreviewScanProcess> m_process;
  Qel::CUnicodeString m_lastError;
};
