#pragma once
// What the scan commands ask before they scan: the scan dialog over the source's settings, and the settings the
// user chose, kept per source when the command asks for it.

#include "Scanning/ScanSources.h"
#include "ScanManager.h"
#include "WexDefs.h"

#include <QStringList>

namespace FormsController {
class IScanningProfile;
}

class CScanningDialogCallback {
public:
  // loadAndSave: the source's stored settings are read before the dialog and written after Scan (the Scan
  // commands); the commands that import with a profile pass false.
  CScanningDialogCallback(Wex::HWND parent, bool loadAndSave) : m_parent(parent), m_loadAndSave(loadAndSave) {}
  // Shows the scan dialog over the settings; true when the user pressed Scan, and then settings hold the dialog's.
  bool ShowScanDialog(const Qel::CUnicodeString& sourceName, int type,
                      Qel::CPtr<ScanManager::IScanSourceSettings>& settings);
  // The same over a scanning profile: on Scan the profile takes the dialog's settings.
  bool ShowScanDialog(FormsController::IScanningProfile& profile);

private:
  Wex::HWND m_parent;
  bool m_loadAndSave;
};

// Scans page images for a definition: picks a scanner (the selection dialog, every time), shows the scan dialog
// over the source's defaults and scans into files of the folder. Answers the files, empty when the user cancelled
// anywhere; the scan manager's errors pass on.
QStringList ScanImagesForTemplate(Wex::HWND parent, const Qel::CArray<ScanSourceRecord>& sources,
                                  const QString& folder);
