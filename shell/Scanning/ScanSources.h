#pragma once
// The scan sources the program offers, the settings it keeps per source, and the dialog in which the user picks
// one source.

#include "ScanManager.h"
#include "WexDialog.h"

#include "QelContainers.h"
#include "QelString.h"

#include <QByteArray>

using ScanSourceRecord = ScanManager::CScanSourceRecord;

// " (SANE)" and the like: what the source lists add to a name, so that one name under two kinds can be told apart.
Qel::CUnicodeString GetScanSourceTypeSuffix(int type);

// The scan manager's sources, less those it flags as unnecessary unless "Shell\Import" / "ShowUnnecessaryScanners"
// keeps them, in the manager's order. The manager's errors pass on.
void GetScanSourceList(Qel::CArray<ScanSourceRecord>& list);

// The stored settings of one source, below "\Shell\Import\ScanSourceSettings\<kind>", under the source's name
// escaped (device names hold ":" and "/", which the settings store would read as groups).
Qel::CUnicodeString ScanSourceSettingsKey(int type);
Qel::CUnicodeString ScanSourceSettingsValueName(const Qel::CUnicodeString& sourceName);
// Fills settings from the stored value of the source; true when there was one that could be read. A value that is
// missing, too large or unreadable counts as none and leaves the settings as they were.
bool LoadScanSourceSettings(const Qel::CUnicodeString& name, int type, ScanManager::IScanSourceSettings& settings);
// Stores the settings as the source's value. A failed store is said once per run of the program (a message box)
// and answered false; the scan goes on all the same.
bool SaveScanSourceSettings(const Qel::CUnicodeString& name, int type,
                            const Qel::CPtr<ScanManager::IScanSourceSettings>& settings);
// The largest stored value read back.
enum { MaxStoredScanSettingsBytes = 64 * 1024 };

// Picks one source from a list the caller already has. Remembers the text of the last choice in "Shell\Import" /
// "RecentScanner" and offers it first; with none remembered, or one no longer listed, the first source.
class CSelectScannerDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_SOURCES = 1802 };
  // sources must outlive the dialog.
  CSelectScannerDialog(Wex::HWND parent, const Qel::CArray<ScanSourceRecord>& sources);
  int DoModal() { return CDialog::DoModal(m_parent); }
  // Index into the sources of the choice; -1 unless the dialog ended with OK.
  int GetChosenIndex() const { return m_chosen; }

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void OnOK() override;

private:
  Wex::HWND m_parent;
  const Qel::CArray<ScanSourceRecord>* m_sources;
  int m_chosen = -1;
};
