/*
 * Puts the modal scan dialog between a command and the settings it scans with. Stored or default
 * settings go into the dialog, and only when it ends with ResultScan do its settings come back to
 * the caller, the profile or the scan. The two dialog methods leave the scanning to their caller,
 * while the template function picks the source and scans as well.
 */
#include "Scanning/ScanningDialogCallback.h"

#include "Scanning/ScanDialog.h"
#include "ScanningProfiles.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

using namespace ScanManager;

// Stored settings are read into the caller's own object, so they stay there after a cancel; on
// Scan the pointer is given a new object instead.
bool CScanningDialogCallback::ShowScanDialog(const Qel::CUnicodeString& sourceName, int type,
                                             Qel::CPtr<IScanSourceSettings>& settings) {
  if (!settings) Qel::GenerateInternalError();
  // What was stored for the source is where the dialog starts; a value that cannot be read counts as none.
  if (m_loadAndSave) LoadScanSourceSettings(sourceName, type, *settings);
  CScanDialog dialog(sourceName, type, settings, false);
  dialog.Create(Qel::GetMessageText("MSG_SH_PELLOMAR"), m_parent);
  if (dialog.DoModal() != CScanDialog::ResultScan) return false;
  settings = DuplicateScanSourceSettings(*dialog.GetScanSettings());
  if (m_loadAndSave) SaveScanSourceSettings(sourceName, type, settings);
  return true;
}

bool CScanningDialogCallback::ShowScanDialog(FormsController::IScanningProfile& profile) {
  Qel::CPtr<IScanSourceSettings> settings = profile.GetScanSourceSettings();
  if (m_loadAndSave) {
    // Reading into fresh settings keeps the profile's own untouched when nothing stored can be
    // read.
    settings = profile.CreateScanSourceSettings();
    if (LoadScanSourceSettings(profile.GetSourceName(), profile.GetSourceType(), *settings))
      profile.SetScanSourceSettings(settings);
    else
      settings = profile.GetScanSourceSettings();
  }
  CScanDialog dialog(profile.GetSourceName(), profile.GetSourceType(), settings, false);
  dialog.Create(Qel::GetMessageText("MSG_SH_PELLOMAR"), m_parent);
  if (dialog.DoModal() != CScanDialog::ResultScan) return false;
  profile.SetScanSourceSettings(dialog.GetScanSettings());
  if (m_loadAndSave)
    SaveScanSourceSettings(profile.GetSourceName(), profile.GetSourceType(), profile.GetScanSourceSettings());
  return true;
}

QStringList ScanImagesForTemplate(Wex::HWND parent, const Qel::CArray<ScanSourceRecord>& sources,
                                  const QString& folder) {
  CSelectScannerDialog choose(parent, sources);
  if (choose.DoModal() != Qel::IDOK) return {};
  const int chosen = choose.GetChosenIndex();
  if (chosen < 0 || chosen >= sources.GetSize()) return {};
  const ScanSourceRecord source = sources[chosen];
  RegisterScanClasses();
  const auto manager = Qel::CreateObject<IScanSupport>("Pellomar7Controller.ScanManager");
  if (!manager) Qel::GenerateInternalError();
  const Qel::CPtr<IScanSourceSettings> defaults = manager->CreateDefaultSettings(source.name, source.type);
  // Declared outside the block so that the copy outlives the dialog, which is destroyed before the
  // device is read.
  Qel::CPtr<IScanSourceSettings> settings;
  {
    CScanDialog dialog(source.name, source.type, defaults, false);
    dialog.Create(Qel::GetMessageText("MSG_SH_PELLOMAR"), parent);
    if (dialog.DoModal() != CScanDialog::ResultScan) return {};
    settings = DuplicateScanSourceSettings(*dialog.GetScanSettings());
  }
  Wex::CWaitCursor wait;
  // A feeder gives every page it holds; the glass one.
  CPageFileSink sink(folder, *settings, settings->GetFeederMode() == 1 ? INT_MAX : 1);
  // The null callback means that nothing here can follow the scan's progress or stop it.
  manager->Scan(source.name, source.type, SP_Scan, *settings, sink, nullptr);
  return sink.Files();
}
