// The main frame's side of the automation object's scan request.

#include "Frame/MainFrame.h"

#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Frames/ProjectExplorerFrame.h"
#include "QelError.h"
#include "QelObject.h"
#include "ScanManager.h"
#include "WexApp.h"

#include <QApplication>
#include <QWidget>

bool CMainFrame::ScanWithScanner(const Qel::CUnicodeString& scannerName) {
  // The program's own modal windows, and the toolkit's (file and message boxes).
  QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
  if (!modal) modal = QApplication::activeModalWidget();
  if (modal) {
    modal->raise();
    modal->activateWindow();
    return true;
  }
  m_pendingScannerName = scannerName;
  struct CClearName {
    Qel::CUnicodeString& name;
    ~CClearName() { name.Empty(); }
  } clearName{m_pendingScannerName};

  ScanManager::RegisterScanClasses();
  const auto scanSupport = Qel::CreateObject<ScanManager::IScanSupport>("Pellomar7Controller.ScanManager");
  bool known = false;
  for (const ScanManager::CScanSourceRecord& source : scanSupport->GetScanSources())
    known = known || source.name == scannerName;
  if (!known) throw Qel::CError("ERR_SH_SCANNER_NOT_FOUND", {scannerName});
  // The batch explorer scans into its batch, the project explorer into the selected one; without either there
  // is nothing to put the pages into.
  if (auto* batchExplorer = dynamic_cast<CBatchExplorerFrame*>(GetWorkAreaWindow())) {
    batchExplorer->RunAcquireImagesCommand(scannerName);
    return true;
  }
  if (auto* explorer = dynamic_cast<CProjectExplorerFrame*>(GetWorkAreaWindow())) {
    explorer->RunAcquireImagesCommand();
    return true;
  }
  throw Qel::CError("ERR_SH_NOTHING_TO_SCAN_INTO", {scannerName});
}
