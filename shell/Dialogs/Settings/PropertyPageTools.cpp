/*
 * Formatting and clipboard helpers, a one-column list of processing errors and warnings, and
 * functions that exchange settings with the engine. The message list has to be attached to its
 * page before rows are added; each row's image index also records its kind, from which the copied
 * text is built. Registration parameters are read into records for editing, and writing them back
 * makes the engine's set match the records. A write to the default batch type runs as a callback
 * under writer locks.
 */
#include "Dialogs/Settings/PropertyPageTools.h"

#include "DocumentEditor/TextOleDataSource.h"
#include "ResourceLibrary.h"

#include "EngineSync.h"
#include "WexApp.h"

#include "QelMessage.h"

#include <QStyle>
#include <algorithm>
#include <optional>
#include <unordered_set>

using namespace Wex;

Qel::CUnicodeString FormatProcessingStamp(const FormsController::CAccessRecord& stamp) {
  if (stamp.IsEmpty()) return {};
  // An invalid time becomes an empty string, and the stamp still names the user and station.
  const QString time = stamp.time.isValid() ? stamp.time.toLocalTime().toString("dd.MM.yyyy HH:mm:ss") : QString();
  return Qel::CMessage("MSG_SH_PROCESSING_STAMP", Qel::CUnicodeString(time), stamp.user, stamp.station);
}

Qel::CArray<Qel::CUnicodeString> SplitProcessingMessages(const Qel::CUnicodeString& text) {
  Qel::CArray<Qel::CUnicodeString> rows;
  // Empty parts are kept: "a;;b" gives three rows with an empty one in the middle, and an empty
  // text gives one empty row.
  for (const QString& part : text.Q().split(u';')) rows.Add(part);
  return rows;
}

// The division truncates: 2 of 3 is 200 / 3 = 66, so the shares of one whole may add up to less
// than 100.
int64_t GetPercentage(int64_t part, int64_t whole) { return whole > 0 ? part * 100 / whole : 0; }

bool IsCopyKey(const NMLVKEYDOWN* key) {
  if (!key) Qel::GenerateInternalError();
  // GetKeyState sets the high bit while a key is down, which makes its result negative.
  return (key->wVKey == 0x43 || key->wVKey == VK_INSERT) && GetKeyState(VK_CONTROL) < 0;
}

void PutTextOnClipboard(const Qel::CUnicodeString& text) {
  if (text.IsEmpty()) return;
  CTextOleDataSource source(text);
  source.SetClipboard();
}

// ---------------------------------------------------------------------------------------------- message list

WEX_MESSAGE_MAP(CSingleColumnList, CListCtrl, {MapMessage(WM_SIZE, &CSingleColumnList::OnSize)})

void CSingleColumnList::FitColumn() {
  if (GetColumnCount() == 0) return;
  QWidget* widget = GetSafeHwnd();
  const int scrollBar = widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, widget);
  // Room for a vertical scroll bar is left free whether or not one shows: a client width of 300
  // and a bar of 17 give 283. The lower bound keeps a very narrow list from getting a negative
  // width.
  SetColumnWidth(0, std::max(0, GetListClientRect().Width() - scrollBar));
}

LRESULT CSingleColumnList::OnSize(UINT, WPARAM, LPARAM, bool& handled) {
  // Marks the message as not handled, so that fitting the column does not replace the list's own
  // handling of the size.
  handled = false;
  FitColumn();
  return 0;
}

void CProcessingMessageList::Attach(UINT id, CWindow* page) {
  HWND standIn = page ? page->GetDlgItem(id) : nullptr;
  if (!standIn || m_list.IsWindow()) Qel::GenerateInternalError();
  CreateInPlaceOfStandIn(m_list, standIn, WS_CHILD | WS_VISIBLE | WS_TABSTOP);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT | LVS_EX_LABELTIP);
  // The column has to exist before FitColumn, which does nothing on a list without columns.
  m_list.InsertColumn(0, Qel::CUnicodeString(), LVCFMT_LEFT);
  m_list.FitColumn();
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  m_bitmap = std::make_unique<CBitmap>(library.LoadBitmap("IDB_PM_DOC_ERRROS_FLAGS"), true);
  m_mask = std::make_unique<CBitmap>(library.LoadBitmap("IDB_PM_DOC_ERRROS_FLAGS_MASK"));
  m_images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 3);
  m_images.Add(m_bitmap.get(), m_mask.get());
  m_list.SetImageList(&m_images, LVSIL_SMALL);
}

void CProcessingMessageList::Clear() {
  if (m_list.IsWindow()) m_list.DeleteAllItems();
}

void CProcessingMessageList::AddRows(const Qel::CArray<Qel::CUnicodeString>& rows, int image) {
  // GetCopyText has a text for these two kinds only, so another image is refused before any row is
  // added.
  if (image != IMAGE_ERROR && image != IMAGE_WARNING) Qel::GenerateInternalError();
  for (const Qel::CUnicodeString& text : rows) {
    const int row = m_list.InsertItem(m_list.GetItemCount(), text);
    m_list.SetItemImage(row, image);
  }
}

Qel::CUnicodeString CProcessingMessageList::GetCopyText() const {
  const int row = m_list.GetSelectionMark();
  // The mark can be -1 or lie past the last row; the empty result then leaves the clipboard alone
  // in PutTextOnClipboard.
  if (row < 0 || row >= m_list.GetItemCount()) return {};
  const Qel::CUnicodeString text = QString(m_list.GetItemText(row, 0).Q()).replace("\n", "\r\n");
  switch (m_list.GetItemImage(row)) {
  case IMAGE_ERROR:
    return Qel::CUnicodeString(Qel::CMessage("MSG_SH_PROCESSING_ERROR", text)) + "\r\n";
  case IMAGE_WARNING:
    return Qel::CUnicodeString(Qel::CMessage("MSG_SH_PROCESSING_WARNING", text)) + "\r\n";
  default:
    Qel::GenerateInternalError();
  }
}

void CProcessingMessageList::Destroy() { m_images.DeleteImageList(); }

// ---------------------------------------------------------------------------------------------- registration

Qel::CArray<CRegistrationParamInfo> ReadRegistrationParameters(FormsController::IRegistrationParameters* parameters,
                                                               const std::vector<Qel::CUnicodeString>& required) {
  Qel::CArray<CRegistrationParamInfo> records;
  if (!parameters) return records;
  for (int i = 0; i < parameters->GetCount(); ++i) {
    const Qel::CUnicodeString name = parameters->GetName(i);
    const bool isRequired = std::find(required.begin(), required.end(), name) != required.end();
    records.Add(CRegistrationParamInfo(name, parameters->GetValue(i), isRequired));
  }
  return records;
}

// Sets the recorded values first, then removes what the records do not name. With A, B and C in
// the engine and records for A and C, only B goes; empty records remove everything.
void WriteRegistrationParameters(FormsController::IRegistrationParameters* parameters,
                                 const Qel::CArray<CRegistrationParamInfo>& records) {
  if (!parameters) return;
  std::unordered_set<QString> kept;
  for (const CRegistrationParamInfo& record : records) {
    parameters->SetValue(record.Name, record.Value);
    kept.insert(record.Name.Q());
  }
  // Names are collected first, so that nothing is removed while the loop counts through the
  // indexes.
  Qel::CArray<Qel::CUnicodeString> gone;
  for (int i = 0; i < parameters->GetCount(); ++i)
    if (!kept.count(parameters->GetName(i).Q())) gone.Add(parameters->GetName(i));
  for (const Qel::CUnicodeString& name : gone) {
    // Looked up anew for each name, as an earlier removal may have moved it.
    const int index = parameters->Find(name);
    if (index >= 0) parameters->RemoveAt(index);
  }
}

// ---------------------------------------------------------------------------------------------- batch type

bool WriteDefaultBatchType(FormsController::IProject& project,
                           const std::function<void(FormsController::IBatchType&)>& write,
                           const Qel::CUnicodeString& waitText, bool lockProperties) {
  try {
    const CWaitCursor wait(waitText);
    const Qel::CPtr<FormsController::IProjectProperties> properties = project.GetProjectProperties();
    const Qel::CPtr<FormsController::IBatchType> type = properties->GetDefaultBatchType();
    if (!type) Qel::GenerateInternalError();
    // Declared ahead of typeLock, so it is taken first and, when write throws, released last.
    std::optional<FormsController::CSyncWriter> propertiesLock;
    if (lockProperties) propertiesLock.emplace(properties.Get(), 1);
    FormsController::CSyncWriter typeLock(type.Get(), 1);
    write(*type);
    typeLock.CommitWrite();
    if (propertiesLock) propertiesLock->CommitWrite();
    return true;
  } catch (const Qel::CInternalError&) {
    // Internal errors go on to the caller instead of becoming a warning, which is why this handler
    // stands before the general one.
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
