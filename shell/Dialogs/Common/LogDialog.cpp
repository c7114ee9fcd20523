/*
 * Shows a log as a one-column report list with an icon for the kind of each row, and lets the user
 * copy, search and export it. Commands come through the message map, whose update handlers disable
 * those that have nothing to work on. The find dialog is modeless: it reports by a registered
 * message, OnFindMessage stores its choices in the shared search state, and Search reads them from
 * there. That state is static, so the text and options outlive a single log dialog and serve the
 * next one.
 */
#include "Dialogs/Common/LogDialog.h"

#include "ResourceLibrary.h"
#include "WexCommonDialogs.h"
#include "WexMenu.h"

#include "QelFile.h"
#include "QelMessage.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QLayout>
#include <QStyle>

namespace {

struct CSearchState {
  Wex::CFindReplaceDialog* dialog = nullptr;
  Qel::CUnicodeString text;
  bool down = false;
  bool matchCase = false;
};
// A function-local static is built on first use; every log dialog shares this one state and so a
// single find dialog.
CSearchState& SharedSearch() {
  static CSearchState state;
  return state;
}

}  // namespace

WEX_MESSAGE_MAP(CLogDialog, Wex::CDialog,
                {Wex::MapMessage(Wex::WM_DESTROY, &CLogDialog::OnDestroy),
                 Wex::MapRegisteredMessage(Wex::FINDMSGSTRING, &CLogDialog::OnFindMessage),
                 Wex::MapNotify(Wex::NM_RCLICK, CLogDialog::IDC_LOG_LIST, &CLogDialog::OnListRightClick),
                 Wex::MapCommand(CLogDialog::ID_EDIT_SELECT_ALL, &CLogDialog::SelectAll),
                 Wex::MapUpdateUI(CLogDialog::ID_EDIT_SELECT_ALL, &CLogDialog::OnUpdateListNotEmpty),
                 Wex::MapCommand(CLogDialog::ID_EDIT_COPY, &CLogDialog::CopySelection),
                 Wex::MapUpdateUI(CLogDialog::ID_EDIT_COPY, &CLogDialog::OnUpdateCopy),
                 Wex::MapCommand(CLogDialog::ID_EDIT_FIND, &CLogDialog::OpenFindDialog),
                 Wex::MapUpdateUI(CLogDialog::ID_EDIT_FIND, &CLogDialog::OnUpdateListNotEmpty),
                 Wex::MapCommand(CLogDialog::ID_EDIT_FIND_NEXT, &CLogDialog::FindNext),
                 Wex::MapUpdateUI(CLogDialog::ID_EDIT_FIND_NEXT, &CLogDialog::OnUpdateFindNext),
                 Wex::MapCommand(CLogDialog::ID_LOG_EXPORT, &CLogDialog::ExportLog),
                 Wex::MapUpdateUI(CLogDialog::ID_LOG_EXPORT, &CLogDialog::OnUpdateListNotEmpty)})

CLogDialog::CLogDialog(const Qel::CUnicodeString& templateKey) : Wex::CDialog(templateKey) {}

CLogDialog::~CLogDialog() = default;

bool CLogDialog::OnInitDialog() {
  // The template holds a stand-in where the report list goes.
  Wex::CreateInPlaceOfStandIn(m_list, GetDlgItem(IDC_LOG_LIST), Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_TABSTOP);
  if (!(m_list.GetStyle() & Wex::LVS_REPORT)) Qel::GenerateInternalError();
  QWidget* list = m_list.GetSafeHwnd();
  const int scrollBar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
  // The column leaves room for a vertical scroll bar, so that its appearing does not bring a
  // horizontal one. A very narrow list gives width 0 rather than a negative one.
  m_list.InsertColumn(0, Qel::CUnicodeString(), Wex::LVCFMT_LEFT,
                      std::max(0, m_list.GetListClientRect().Width() - scrollBar));
  // Keeps a found row visibly selected while the find dialog has the focus.
  m_list.ModifyStyle(0, Wex::LVS_SHOWSELALWAYS);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | Wex::LVS_EX_FULLROWSELECT);

  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  m_icons = std::make_unique<Wex::CBitmap>(library.LoadBitmap("IDB_PM_VERIFICATION_SMALL_ERROR_FLAGS"));
  m_iconMask = std::make_unique<Wex::CBitmap>(library.LoadBitmap("IDB_PM_VERIFICATION_SMALL_ERROR_FLAGS_MASK"));
  m_images.Create(16, 16, Wex::ILC_COLOR8 | Wex::ILC_MASK, 0, 1);
  m_images.Add(m_icons.get(), m_iconMask.get());
  m_list.SetImageList(&m_images, Wex::LVSIL_SMALL);
  LoadAccelerators("IDR_PM_LOG_LIST");
  return Wex::CDialog::OnInitDialog();
}

// Plain text has no icons, so copying and exporting put the kind of an error or warning row into
// words.
Qel::CUnicodeString CLogDialog::GetEntryText(int row) const {
  const Qel::CUnicodeString text = m_list.GetItemText(row, 0);
  switch (m_list.GetItemImage(row)) {
  case IMAGE_ERROR:
    return Qel::CMessage("MSG_SH_PROCESSING_ERROR", text);
  case IMAGE_WARNING:
    return Qel::CMessage("MSG_SH_PROCESSING_WARNING", text);
  default:
    return text;
  }
}

// Row -1 addresses every row at once.
void CLogDialog::SelectAll() { m_list.SetItemState(-1, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED); }

// Each selected row ends in CR LF, the last one too. With no selection this would set an empty
// text, which OnUpdateCopy prevents by disabling the command.
void CLogDialog::CopySelection() {
  QString text;
  for (int row = m_list.GetNextItem(-1, Wex::LVNI_SELECTED); row >= 0;
       row = m_list.GetNextItem(row, Wex::LVNI_SELECTED))
    text += GetEntryText(row).Q() + QStringLiteral("\r\n");
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) Qel::GenerateInternalError();
  clipboard->setText(text);
}

void CLogDialog::OpenFindDialog() {
  CSearchState& s = SharedSearch();
  if (s.dialog && s.dialog->IsWindow()) {
    s.dialog->GetSafeHwnd()->raise();
    s.dialog->GetSafeHwnd()->activateWindow();
    s.dialog->SetFocus();
    return;
  }
  Wex::DWORD flags = Wex::FR_HIDEWHOLEWORD;
  if (s.down) flags |= Wex::FR_DOWN;
  if (s.matchCase) flags |= Wex::FR_MATCHCASE;
  // The find dialog is a window of its own that deletes itself when it is destroyed.
  auto* dialog = new Wex::CFindReplaceDialog;
  dialog->SetDeleteOnDestroy(true);
  if (!dialog->Create(s.text, flags, GetSafeHwnd())) {
    // A dialog that was not created gets no destroy to delete it, so it is deleted here.
    delete dialog;
    Qel::GenerateInternalError();
  }
  s.dialog = dialog;
}

void CLogDialog::FindNext() { Search(); }

// Looks for the shared text from the selection onwards, wrapping round the ends, and selects the
// row found. The list must not be empty, since the row arithmetic divides by the count:
// OnFindMessage checks this itself, and Find Next is disabled on an empty list.
bool CLogDialog::Search() {
  const int count = m_list.GetItemCount();
  if (count == 0) Qel::GenerateInternalError();
  const CSearchState& s = SharedSearch();
  Qel::CUnicodeString pattern = s.text;
  if (!s.matchCase) pattern.MakeLower();
  int start = -1;
  // Going up, the search leaves from the first selected row; going down, the loop runs on to the
  // last one.
  for (int row = m_list.GetNextItem(-1, Wex::LVNI_SELECTED); row >= 0;
       row = m_list.GetNextItem(row, Wex::LVNI_SELECTED)) {
    if (!s.down) {
      start = row;
      break;
    }
    start = row;
  }
  // With no selection the start lies one step before the first row to test: down begins at row 0,
  // up at the last row.
  if (start < 0) start = s.down ? count - 1 : 0;
  for (int step = 1; step <= count; ++step) {
    // The second addition of count mends the negative remainder going up: with 5 rows and start 1,
    // step 2 gives -1, then 4. The last step returns to the start row, so a match found just there
    // still counts.
    const int row = ((s.down ? start + step : start - step) % count + count) % count;
    Qel::CUnicodeString text = m_list.GetItemText(row, 0);
    if (!s.matchCase) text.MakeLower();
    if (text.Find(pattern) >= 0) {
      // The old selection is cleared first, so that the found row alone is selected and the next
      // search leaves from it.
      m_list.SetItemState(-1, 0, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
      m_list.SetItemState(row, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED, Wex::LVIS_SELECTED | Wex::LVIS_FOCUSED);
      m_list.SetSelectionMark(row);
      m_list.EnsureVisible(row, false);
      return true;
    }
  }
  // Clearing the selection makes the next search begin at the end of the list for its direction.
  m_list.SetItemState(-1, 0, Wex::LVIS_SELECTED);
  Qel::MessageBoxW(Qel::CMessage("MSG_SH_TEXT_NOT_FOUND"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, GetSafeHwnd());
  return false;
}

void CLogDialog::ExportLog() {
  Wex::CFileDialog dialog(false, "txt", Qel::CMessage("MSG_SH_EXPORT_LOG_DEFAULT_FILE_NAME"),
                          Wex::OFN_OVERWRITEPROMPT | Wex::OFN_HIDEREADONLY | Wex::OFN_PATHMUSTEXIST,
                          Qel::CMessage("MSG_SH_EXPORT_TXT") + Qel::CUnicodeString("|*.txt||"), GetSafeHwnd());
  dialog.SetTitle(Qel::CMessage("MSG_SH_EXPORT_LOG_DIALOG_CAPTION"));
  if (dialog.DoModal() != Qel::IDOK) return;
  WriteLog(dialog.GetPathName());
}

// Writes every row in list order, whatever is selected, one line per row.
void CLogDialog::WriteLog(const Qel::CUnicodeString& fileName) const {
  Qel::CArray<Qel::CUnicodeString> lines;
  for (int row = 0; row < m_list.GetItemCount(); ++row) lines.Add(GetEntryText(row));
  Qel::CFile::WriteText(fileName, lines);
}

Qel::CUnicodeString CLogDialog::GetSearchText() { return SharedSearch().text; }
bool CLogDialog::IsSearchDown() { return SharedSearch().down; }
bool CLogDialog::IsSearchMatchCase() { return SharedSearch().matchCase; }
Wex::CFindReplaceDialog* CLogDialog::GetFindDialog() { return SharedSearch().dialog; }

// An open find dialog is not updated; the values take effect in the next search or when the dialog
// is next created.
void CLogDialog::SetSearchState(const Qel::CUnicodeString& text, bool down, bool matchCase) {
  CSearchState& s = SharedSearch();
  s.text = text;
  s.down = down;
  s.matchCase = matchCase;
}

void CLogDialog::DestroyFindDialog() {
  CSearchState& s = SharedSearch();
  // The pointer is cleared before the window goes, because the dialog deletes itself on
  // destruction and nobody may reach it through the state afterwards.
  if (Wex::CFindReplaceDialog* dialog = std::exchange(s.dialog, nullptr)) dialog->DestroyWindow();
}

void CLogDialog::ShowContextMenu() {
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_LOG_LOCAL", 0);
  menu.TrackPopupMenu(Wex::TPM_LEFTALIGN, Qel::CPoint(QCursor::pos()), this);
}

Wex::LRESULT CLogDialog::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // The find dialog belongs to the dialog it searches; it must not outlive it.
  if (SharedSearch().dialog && SharedSearch().dialog->IsWindow() &&
      SharedSearch().dialog->GetSafeHwnd()->parentWidget() == GetSafeHwnd())
    DestroyFindDialog();
  // Leaves the message to the base class as well.
  handled = false;
  return 0;
}

Wex::LRESULT CLogDialog::OnFindMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  auto* dialog = reinterpret_cast<Wex::CFindReplaceDialog*>(lParam);
  CSearchState& s = SharedSearch();
  if (dialog->IsTerminating()) {
    // The closing dialog is about to delete itself, so the shared pointer is dropped, but not if
    // it already points to another dialog. The search text stays for Find Next.
    if (s.dialog == dialog) s.dialog = nullptr;
    return 0;
  }
  s.text = dialog->GetFindString();
  s.down = dialog->SearchDown();
  s.matchCase = dialog->MatchCase();
  if (m_list.GetItemCount() > 0) Search();
  return 0;
}

void CLogDialog::OnListRightClick(Wex::NMHDR*, Wex::LRESULT*) {
  if (IsListShown()) ShowContextMenu();
}

void CLogDialog::OnUpdateListNotEmpty(Wex::CCmdUI* ui) { ui->Enable(m_list.IsWindow() && m_list.GetItemCount() > 0); }

void CLogDialog::OnUpdateCopy(Wex::CCmdUI* ui) { ui->Enable(m_list.IsWindow() && m_list.GetSelectedCount() > 0); }

// Find Next works without the find dialog, but needs a remembered text and at least one row, as
// Search raises an internal error on an empty list.
void CLogDialog::OnUpdateFindNext(Wex::CCmdUI* ui) {
  ui->Enable(!SharedSearch().text.IsEmpty() && m_list.IsWindow() && m_list.GetItemCount() > 0);
}
