/*
 * Lists the scan sources, keeps each source's settings in the user's registry section, and lets
 * the user pick a source in a dialog. Settings travel as a serialized object in one binary value:
 * the source type chooses the key and the encoded source name chooses the value, so loading and
 * saving must build both the same way. The dialog works on the caller's list through a pointer, so
 * that list has to outlive it and stay unchanged while it is open. Its result is an index into
 * that list, and the chosen text is remembered to preselect an entry next time.
 */
#include "Scanning/ScanSources.h"

#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "QelObject.h"
#include "QelSetup.h"

#include <QComboBox>
#include <QPushButton>
#include <QUrl>

using namespace ScanManager;

Qel::CUnicodeString GetScanSourceTypeSuffix(int type) { return " (" + GetScanSourceTypeName(type) + ")"; }

void GetScanSourceList(Qel::CArray<ScanSourceRecord>& list) {
  list.RemoveAll();
  RegisterScanClasses();
  const auto manager = Qel::CreateObject<IScanSupport>("Pellomar7Controller.ScanManager");
  if (!manager) Qel::GenerateInternalError();
  list = manager->GetScanSources();
  if (Qel::CSetup<bool>("Shell\\Import", "ShowUnnecessaryScanners", false).Get()) return;
  // Runs from the end because a removal shifts only the entries behind it, which were already
  // checked. With entries 1 and 2 of three unnecessary, 2 goes first and 1 still has its index.
  for (int i = list.GetSize() - 1; i >= 0; --i)
    if (list[i].unnecessary) list.RemoveAt(i);
}

Qel::CUnicodeString ScanSourceSettingsKey(int type) {
  const Qel::CUnicodeString kind = GetScanSourceTypeName(type);
  // An empty kind would give the parent key that the kinds share.
  if (kind.IsEmpty()) Qel::GenerateInternalError();
  return Qel::GetUserRegistrySection() + "\\Shell\\Import\\ScanSourceSettings\\" + kind;
}

// For example, "A\B 1" becomes "A%5CB%201": the backslash can no longer act as a key separator.
Qel::CUnicodeString ScanSourceSettingsValueName(const Qel::CUnicodeString& sourceName) {
  // Letters, digits and "-._~" stay; every other byte of the UTF-8 form becomes "%XX", so that no name can
  // reach another key or group of the store.
  return QString::fromLatin1(QUrl::toPercentEncoding(sourceName.Q()));
}

// On false, whether from a missing key, a size out of range or a failed read, the caller's
// settings keep their values.
bool LoadScanSourceSettings(const Qel::CUnicodeString& name, int type, IScanSourceSettings& settings) {
  Qel::CRegistryKey key;
  if (!key.Open(Qel::STT_User, ScanSourceSettingsKey(type))) return false;
  const Qel::CUnicodeString valueName = ScanSourceSettingsValueName(name);
  const int size = key.QueryValueSize(valueName);
  // The size is checked before any data is fetched, so an oversized value is never read into
  // memory.
  if (size <= 0 || size > MaxStoredScanSettingsBytes) return false;
  QByteArray data;
  if (!key.QueryBinaryValue(valueName, data)) return false;
  // Read into an object of its own first: a value that breaks off half-way changes nothing.
  const Qel::CPtr<IScanSourceSettings> read = CreateScanSourceSettings();
  try {
    Qel::CMemoryFile memory(data);
    Qel::CArchive archive(&memory, Qel::CArchive::load);
    read->Serialize(archive);
  } catch (const Qel::CException&) {
    return false;
  }
  Qel::CopyObject(settings, *read);
  return true;
}

bool SaveScanSourceSettings(const Qel::CUnicodeString& name, int type, const Qel::CPtr<IScanSourceSettings>& settings) {
  if (!settings) Qel::GenerateInternalError();
  // Shared by calls for all sources and types: only the first failure shows a message, later ones
  // just return false.
  static bool reported = false;
  try {
    // The copy is made by class name.
    RegisterScanClasses();
    const Qel::CPtr<IScanSourceSettings> copy = Qel::Duplicate<IScanSourceSettings>(settings);
    if (!copy) Qel::GenerateInternalError();
    Qel::CMemoryFile memory;
    {
      Qel::CArchive archive(&memory, Qel::CArchive::store);
      copy->Serialize(archive);
      // The archive is finished before GetData takes the bytes below.
      archive.Close();
    }
    Qel::CRegistryKey key;
    key.Open(Qel::STT_User, ScanSourceSettingsKey(type), true);
    key.SetBinaryValue(ScanSourceSettingsValueName(name), memory.GetData());
    Qel::FlushSettings();
    return true;
  } catch (const Qel::CException& e) {
    if (!reported) {
      reported = true;
      Qel::MessageBoxW(Qel::CMessage("MSG_SH_SCAN_SETTINGS_NOT_STORED", name, e.GetMessageText()),
                       Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
    }
    return false;
  }
}

// ---------------------------------------------------------------------------------------------- the dialog

WEX_MESSAGE_MAP(CSelectScannerDialog, Wex::CDialog, {})

CSelectScannerDialog::CSelectScannerDialog(Wex::HWND parent, const Qel::CArray<ScanSourceRecord>& sources)
    : CDialog("IDD_SH_SELECT_SCANNER"), m_parent(parent), m_sources(&sources) {}

namespace ScanSourcesLocal {
Qel::CCacheSetup<Qel::CUnicodeString>& RecentScanner() {
  static Qel::CCacheSetup<Qel::CUnicodeString> setting("Shell\\Import", "RecentScanner", Qel::CUnicodeString());
  return setting;
}
}  // namespace ScanSourcesLocal
using namespace ScanSourcesLocal;

bool CSelectScannerDialog::OnInitDialog() {
  auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SOURCES));
  if (!combo) Qel::GenerateInternalError();
  for (int i = 0; i < m_sources->GetSize(); ++i)
    combo->addItem(((*m_sources)[i].name + GetScanSourceTypeSuffix((*m_sources)[i].type)).Q(), i);
  // An empty remembered text would match every entry: it counts as no match, and the first source is offered.
  const QString recent = RecentScanner().Get().Q();
  // With no entries nothing is selected, and DoUpdateUI then keeps OK disabled.
  int selected = combo->count() > 0 ? 0 : -1;
  if (!recent.isEmpty()) {
    // A later prefix match replaces an earlier one: with "Scan A" and "Scan B", the text "scan"
    // selects the second.
    for (int i = 0; i < combo->count(); ++i) {
      if (combo->itemText(i).startsWith(recent, Qt::CaseInsensitive)) {
        selected = i;
        // An exact match wins over an entry that only begins with the text.
        if (combo->itemText(i).compare(recent, Qt::CaseInsensitive) == 0) break;
      }
    }
  }
  combo->setCurrentIndex(selected);
  return CDialog::OnInitDialog();
}

void CSelectScannerDialog::DoUpdateUI() {
  const auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SOURCES));
  if (QWidget* ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(combo && combo->currentIndex() >= 0);
}

// Returning without the base call leaves the dialog open when nothing is selected.
void CSelectScannerDialog::OnOK() {
  const auto* combo = qobject_cast<QComboBox*>(GetDlgItem(IDC_SOURCES));
  if (!combo || combo->currentIndex() < 0) return;
  // The item data holds the position in m_sources that OnInitDialog stored with the entry.
  const int index = combo->currentData().toInt();
  if (index < 0 || index >= m_sources->GetSize()) Qel::GenerateInternalError();
  m_chosen = index;
  // The text includes the type suffix, so the same source with another type is not an exact match
  // next time.
  RecentScanner().Set(combo->currentText());
  CDialog::OnOK();
}
