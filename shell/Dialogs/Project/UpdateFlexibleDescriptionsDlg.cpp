/*
 * Lets the user reload section descriptions whose source files have changed. Free functions at the
 * top keep, per section, a remembered file path and a loaded file time in the settings. The list
 * compares those records with the file system to fill, colour and check its rows. The dialog hosts
 * the list, and its update step reads all checked files before applying them together, then writes
 * the new times back and refreshes the rows. Row checks are the shared state: the list sets them,
 * the user flips them, and the dialog reads them to enable its button and to pick the sections.
 */
#include "Dialogs/Project/UpdateFlexibleDescriptionsDlg.h"

#include "EngineFlexibleDescription.h"
#include "EngineSync.h"
#include "Services/ShellSettings.h"
#include "Tools/ControlsMover.h"
#include "Views/ListTools.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexApp.h"
#include "WexCommonDialogs.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSizeGrip>
#include <QStyle>

using namespace FormsController;
using namespace Wex;

namespace {

// Both the per-section records, as subkeys, and the dialog's own column widths and rectangle live
// under this key.
constexpr const char kUpdateDescriptionsSection[] = "Shell\\Dialogs\\UpdateSectionDescriptions";
// Indexed by TColumn, so the order must follow that enum; a reordered entry would restore one
// column's width to another.
const char* const kUpdateDescriptionsWidths[CUpdatableSectionList::COLUMN_COUNT] = {
    "UpdateEnableWidth", "SectionNameWidth", "PathWidth", "LoadedVersionWidth", "NewVersionWidth"};

// The list is tied to all four edges, so it takes up the extra room; the buttons and the grip
// follow the lower right corner.
const CControlsMover::CTableEntry kUpdateDescriptionsMover[] = {
    {CUpdateFlexibleDescriptionsDlg::IDC_SECTION_LIST, CM_LEFT | CM_RIGHT | CM_TOP | CM_BOTTOM},
    {CUpdateFlexibleDescriptionsDlg::IDC_UPDATE, CM_RIGHT | CM_BOTTOM},
    {Qel::IDCANCEL, CM_RIGHT | CM_BOTTOM},
    {CUpdateFlexibleDescriptionsDlg::IDC_SIZE_GRIP, CM_RIGHT | CM_BOTTOM},
    {0, 0},
};

// A key part taken from data: plain names stand as they are, anything else (a "\" or "/" would nest or collide keys)
// is named by its hash.
QString DescriptionKeyPart(const QString& text) {
  // Empty text and text over 80 characters fail the match too and are hashed. "{A-1}" stays as it
  // is, while "a\b" becomes 40 hex digits.
  static const QRegularExpression plain("^[A-Za-z0-9_.{}-]{1,80}$");
  if (plain.match(text).hasMatch()) return text;
  return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Every read and write of a section's record goes through this key, so changing its form orphans
// the records already stored. A null section or one without a definition raises an internal error,
// since no key could tell its record apart.
Qel::CUnicodeString SectionRecordKey(ISectionTemplate* section) {
  if (!section) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplate> definition = section->GetDocumentTemplate();
  if (!definition) Qel::GenerateInternalError();
  return Qel::CUnicodeString(QString::fromLatin1(kUpdateDescriptionsSection) + "\\" +
                             DescriptionKeyPart(definition->GetIdentity().Q()) + "\\" +
                             QString::number(section->GetId()));
}

// For display only: the text is in local time and cut to seconds, so versions are compared as
// CTime and never through this text.
QString FormatDescriptionTime(Qel::CTime time) {
  return time.ToQDateTime().toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm:ss"));
}

// Writes under the definition's writer lock unless the caller (an open editor) already holds it.
template <class F>
void WriteDefinitionOf(IDocumentTemplate* definition, F&& write) {
  // The cast also gives null for a null definition, so both that and an object without
  // ISharedObject end in the internal error.
  auto* shared = dynamic_cast<ISharedObject*>(definition);
  if (!shared) Qel::GenerateInternalError();
  // With the lock already held, the change becomes part of the holder's own write, and nothing is
  // committed here.
  if (shared->IsLockedByCaller()) {
    write();
    return;
  }
  // If write throws, CommitWrite is skipped and the exception passes on to the caller.
  CSyncWriter writer(definition);
  write();
  writer.CommitWrite();
}

}  // namespace

// ---- the per-section record

bool IsDescriptionFileAccessible(const Qel::CUnicodeString& path) {
  if (path.IsEmpty()) return false;
  const QFileInfo info(path.Q());
  return info.isFile() && info.isReadable();
}

Qel::CTime GetFileModificationTime(const Qel::CUnicodeString& path) {
  if (!IsDescriptionFileAccessible(path)) return {};
  return Qel::CTime::FromQDateTime(QFileInfo(path.Q()).lastModified());
}

// Without this check the empty time of an unreadable file would be formatted as if it were a real
// date.
Qel::CUnicodeString GetFileTimeText(const Qel::CUnicodeString& path) {
  if (!IsDescriptionFileAccessible(path)) return {};
  return Qel::CUnicodeString(FormatDescriptionTime(GetFileModificationTime(path)));
}

// Empty when nothing was ever recorded; the list then treats the row's path as invalid.
Qel::CUnicodeString GetRememberedDescriptionPath(ISectionTemplate* section) {
  return Qel::CSetup<Qel::CUnicodeString>(SectionRecordKey(section), "MorlanePath", {}).Get();
}

void SetRememberedDescriptionPath(ISectionTemplate* section, const Qel::CUnicodeString& path) {
  Qel::CSetup<Qel::CUnicodeString>(SectionRecordKey(section), "MorlanePath", {}).Set(path);
}

// A record can outlive the description it was made for. Ignoring it here makes an existing file
// with an ordinary time count as newer, so the row is offered for loading again.
Qel::CTime GetLoadedDescriptionVersion(ISectionTemplate* section) {
  if (!section || !section->HasFlexibleDescription()) return {};
  // Milliseconds since 1970: the file time as it was, without loss.
  return Qel::CTime(Qel::CSetup<int64_t>(SectionRecordKey(section), "LoadedVersion", 0).Get());
}

// Must store the same unit that GetLoadedDescriptionVersion reads, milliseconds. Writing the zero
// time amounts to having no recorded version.
void SetLoadedDescriptionVersion(ISectionTemplate* section, Qel::CTime version) {
  Qel::CSetup<int64_t>(SectionRecordKey(section), "LoadedVersion", 0).Set(version.MSecsSinceEpoch());
}

// Takes the file's time at the moment of this call, so call it right after loading.
// UpdateCheckedSections does not use it, because it notes each time before reading the file.
void RememberLoadedDescriptionVersion(ISectionTemplate* section, const Qel::CUnicodeString& path) {
  if (!section) Qel::GenerateInternalError();
  SetRememberedDescriptionPath(section, path);
  SetLoadedDescriptionVersion(section, GetFileModificationTime(path));
}

// The case of the ending matters: "a.txt" is read here and handed over as text, while "a.TXT" goes
// to the section as a path.
void LoadSectionDescriptionFile(ISectionTemplate* section, const Qel::CUnicodeString& path) {
  if (!section) Qel::GenerateInternalError();
  if (path.Q().endsWith(QLatin1String(".txt"), Qt::CaseSensitive))
    section->LoadFlexibleDescriptionText(Qel::CUnicodeString(ReadFlexibleDescriptionFile(path.Q())));
  else
    section->LoadFlexibleDescription(path);
}

Qel::CUnicodeString BrowseFlexibleDescriptionFile(HWND parent, DWORD flags, const Qel::CUnicodeString& current) {
  // The filter is a run of label and pattern pairs closed by an extra bar, for example
  // "A|*.mld|B|*.txt||" with text files allowed and "A|*.mld||" without.
  QString filter = Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_FILES_FILTER").Q() + "|*.mld|";
  if (GetShellSettings().m_documentTemplateFrame.AllowImportMorlaneFromTextFormat)
    filter += Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_TEXT_FILES_FILTER").Q() + "|*.txt|";
  filter += "|";
  CFileDialog dialog(true, {}, {}, flags, Qel::CUnicodeString(filter), parent);
  // It opens where the file chosen last lies.
  if (!current.IsEmpty()) dialog.SetInitialFolder(Qel::CUnicodeString(QFileInfo(current.Q()).absolutePath()));
  if (dialog.DoModal() != Qel::IDOK) return {};
  return dialog.GetPathName();
}

// ---- the list

WEX_MESSAGE_MAP(CUpdatableSectionList, CListCtrl,
                {MapMessage(WM_LBUTTONDOWN, &CUpdatableSectionList::OnLButtonDown),
                 MapMessage(WM_KEYDOWN, &CUpdatableSectionList::OnKeyDown),
                 MapMessage(WM_DESTROY, &CUpdatableSectionList::OnDestroy),
                 MapReflectedMessage(WM_NOTIFY, &CUpdatableSectionList::OnReflectedNotify)})

CUpdatableSectionList::CUpdatableSectionList(const Qel::CArray<Qel::CPtr<ISectionTemplate>>& sections)
    : m_sections(sections) {}

// The window must exist before the columns, and the columns before the rows, because UpdateRow
// writes into the cells. The dialog calls this before it asks for any row.
void CUpdatableSectionList::Initialize(CDialog* dialog, UINT id) {
  QWidget* standIn = dialog->GetDlgItem(id);
  QEL_ASSERT(standIn);
  // Owner drawing sends each row to DrawItem; LVS_SHOWSELALWAYS keeps the selection visible when
  // the focus is on another control.
  HWND widget = CreateInPlaceOfStandIn(
      *this, standIn, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SHOWSELALWAYS);
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
  // A column dragged narrower keeps room for its check box or browse button.
  GetHeaderCtrl()->setMinimumSectionSize(kMinColumnWidth);
  static const char* const headers[COLUMN_COUNT] = {nullptr, "MSG_SH_SECTION_NAME_COLUMN",
                                                    "MSG_SH_DESCRIPTION_FILE_PATH_COLUMN",
                                                    "MSG_SH_LOADED_VERSION_COLUMN", "MSG_SH_NEW_VERSION_COLUMN"};
  int saved[COLUMN_COUNT];
  // Stored widths are used as a full set only. If one is missing or zero, all five are computed,
  // so old and fresh proportions never mix.
  bool allSaved = true;
  for (int c = 0; c < COLUMN_COUNT; ++c) {
    saved[c] = Qel::CCacheSetup<int>(kUpdateDescriptionsSection, kUpdateDescriptionsWidths[c], 0).Get();
    allSaved = allSaved && saved[c] > 0;
  }
  const int w = widget->contentsRect().width();
  // For a width of 600 this gives 50, 250, 300, 200 and 200. The sum of 1000 is wider than the
  // list on purpose of readable columns, so the last ones are reached by scrolling.
  const int computed[COLUMN_COUNT] = {w / 12, 5 * w / 12, w / 2, w / 3, w / 3};
  for (int c = 0; c < COLUMN_COUNT; ++c)
    InsertColumn(c, headers[c] ? Qel::CMessage(headers[c]) : Qel::CUnicodeString(), LVCFMT_LEFT,
                 allSaved ? saved[c] : computed[c]);
  for (int i = 0; i < int(m_sections.size()); ++i) {
    // The item data holds the index into m_sections, and GetSection finds the section through it
    // and not through the row number.
    InsertItem(i, m_sections[size_t(i)]->GetName(), LPARAM(i));
    UpdateRow(i);
  }
  // The first row gets the focus but is not selected, so Space does nothing until a row is
  // selected.
  if (GetItemCount() > 0) SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
}

// The pointer stays owned by m_sections; a caller that keeps it beyond the list needs its own
// CPtr. A bad row or index is an internal error, so callers must rule out -1 from a hit test
// first.
ISectionTemplate* CUpdatableSectionList::GetSection(int row) const {
  if (row < 0 || row >= GetItemCount()) Qel::GenerateInternalError();
  const LPARAM index = GetItemData(row);
  if (index < 0 || size_t(index) >= m_sections.size()) Qel::GenerateInternalError();
  return m_sections[size_t(index)].Get();
}

// The texts come from the settings and the file system at the time of the call, not from the
// cells. COL_UPDATE falls to the default and has no text, as its box is drawn.
Qel::CUnicodeString CUpdatableSectionList::GetColumnText(int row, int column) const {
  ISectionTemplate* section = GetSection(row);
  switch (column) {
  case COL_NAME:
    return section->GetName();
  case COL_PATH:
    return GetRememberedDescriptionPath(section);
  case COL_LOADED: {
    if (!section->HasFlexibleDescription()) return Qel::CMessage("MSG_SH_NO_MORLANE");
    const Qel::CTime loaded = GetLoadedDescriptionVersion(section);
    return loaded.IsZero() ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_UNKNOWN_VERSION"))
                           : Qel::CUnicodeString(FormatDescriptionTime(loaded));
  }
  case COL_NEW:
    return GetFileTimeText(GetRememberedDescriptionPath(section));
  default:
    return {};
  }
}

// The cells must be written before the check is set, because IsNewerFileAvailable reads the path
// from its cell. The check is recomputed each time, so a check the user set by hand is lost here.
void CUpdatableSectionList::UpdateRow(int row) {
  for (int c = COL_NAME; c < COLUMN_COUNT; ++c) SetItemText(row, c, GetColumnText(row, c));
  SetCheck(row, IsNewerFileAvailable(row));
  RedrawItems(row, row);
}

// Looks at the disk on each call, so a file deleted while the dialog is open turns its row invalid
// at the next redraw.
bool CUpdatableSectionList::IsPathInvalid(int row) const {
  return !IsDescriptionFileAccessible(GetItemText(row, COL_PATH));
}

// The comparison is strict: with 12:00 loaded, a file of 12:00 or 11:00 is not newer and one of
// 12:01 is. The user can still check such a row by hand to load an equal or older file.
bool CUpdatableSectionList::IsNewerFileAvailable(int row) const {
  return GetLoadedDescriptionVersion(GetSection(row)) < GetFileModificationTime(GetItemText(row, COL_PATH));
}

// The newer and invalid colours win over the highlight colour, so the state of a selected row
// stays readable.
COLORREF CUpdatableSectionList::GetRowTextColor(int row, bool selected, bool focused) const {
  if (IsNewerFileAvailable(row)) return kNewerColor;
  if (IsPathInvalid(row)) return kInvalidColor;
  return GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
}

bool CUpdatableSectionList::IsAnyRowChecked() const {
  for (int row = 0; row < GetItemCount(); ++row)
    if (GetCheck(row)) return true;
  return false;
}

// On refusal the remembered path and the row stay as they were.
bool CUpdatableSectionList::ChooseFile(int row, const Qel::CUnicodeString& path) {
  if (path.IsEmpty()) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_EMPTY_FLEXIBLE_DESCRIPTION_PATH"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                     GetSafeHwnd());
    return false;
  }
  if (!IsDescriptionFileAccessible(path)) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID", path),
                     Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
    return false;
  }
  // The path is stored at once, before any update, so closing the dialog without updating does not
  // take it back.
  SetRememberedDescriptionPath(GetSection(row), path);
  UpdateRow(row);
  return true;
}

void CUpdatableSectionList::BrowseForFile(int row) {
  // Our file dialogs are always resizable and of the explorer kind.
  const DWORD flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  const Qel::CUnicodeString path = BrowseFlexibleDescriptionFile(GetSafeHwnd(), flags, GetItemText(row, COL_PATH));
  // A cancelled file dialog answers nothing: nothing changes.
  if (!path.IsEmpty()) ChooseFile(row, path);
}

// Drawing and mouse hits share this rectangle and so agree. With metrics 16 and 2 the side is 14,
// and in a cell from 0 to 50 the box runs from 18 to 32. An unknown cell gives an empty rectangle,
// which is neither drawn nor hit.
Qel::CRect CUpdatableSectionList::GetCheckRect(int row) const {
  Qel::CRect cell;
  // The label of the first column is that column alone (its bounds would be the whole row).
  if (!GetSubItemRect(row, COL_UPDATE, LVIR_LABEL, &cell)) return {};
  const int side = GetSystemMetrics(SM_CXSMICON) - GetSystemMetrics(SM_CXEDGE);
  const int left = (cell.left + cell.right - side) / 2, top = (cell.top + cell.bottom - side) / 2;
  return Qel::CRect(left, top, left + side, top + side);
}

// In a cell from 50 to 350 the button starts at 320 and, with an edge of 2, shrinks to 322 to 348.
// In a column narrower than the button it starts at the cell's left side instead of running into
// the name column.
Qel::CRect CUpdatableSectionList::GetBrowseButtonRect(int row) const {
  Qel::CRect cell;
  if (!GetSubItemRect(row, COL_PATH, LVIR_LABEL, &cell)) return {};
  cell.left = std::max(cell.left, cell.right - kBrowseButtonWidth);
  cell.DeflateRect(GetSystemMetrics(SM_CXEDGE), GetSystemMetrics(SM_CYEDGE));
  return cell;
}

// Paints the whole row: background, check box, then each text column, with the browse button
// inside the path cell. Cell texts come from the list, while the colour and the box state are
// worked out afresh from the file.
void CUpdatableSectionList::DrawItem(DRAWITEMSTRUCT* draw) {
  const int row = int(draw->itemID);
  if (row < 0 || row >= GetItemCount()) return;
  CDC& dc = *draw->hDC;
  // RestoreDC below undoes the clip, the background mode and the text colour, so they do not leak
  // into the next row.
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(draw->rcItem);
  const bool focused = GetFocus() == GetSafeHwnd();
  const bool selected = (draw->itemState & ODS_SELECTED) != 0;
  dc.FillSolidRect(draw->rcItem, GetSelectionBackColor(focused, selected));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetRowTextColor(row, selected, focused));
  // An invalid row gets an inactive box, matching the mouse and key handlers, which refuse to flip
  // its check.
  const bool invalid = IsPathInvalid(row);
  Qel::CRect box = GetCheckRect(row);
  if (!box.IsRectEmpty())
    dc.DrawFrameControl(
        &box, DFC_BUTTON,
        DFCS_BUTTONCHECK | (GetCheck(row) ? UINT(DFCS_CHECKED) : 0u) | (invalid ? UINT(DFCS_INACTIVE) : 0u));
  const int cx = GetSystemMetrics(SM_CXEDGE), cy = GetSystemMetrics(SM_CYEDGE);
  for (int column = COL_NAME; column < COLUMN_COUNT; ++column) {
    Qel::CRect cell;
    if (!GetSubItemRect(row, column, LVIR_LABEL, &cell)) continue;
    if (column == COL_PATH) {
      Qel::CRect button = GetBrowseButtonRect(row);
      if (!button.IsRectEmpty()) {
        dc.FillSolidRect(button, GetSysColor(COLOR_BTNFACE));
        Qel::CRect edge = button;
        dc.DrawEdge(&edge, EDGE_RAISED, BF_RECT);
        // The dots keep the normal text colour whatever the row's state; the row colour is put
        // back for the path drawn next.
        const COLORREF text = dc.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        Qel::CRect label = button;
        label.DeflateRect(1, 1);
        dc.DrawText(Qel::CUnicodeString("..."), &label, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        dc.SetTextColor(text);
      }
      // The path text ends where the button begins, so a long path gets its ellipsis there and
      // does not run beneath it.
      cell.right = std::max(cell.left, cell.right - kBrowseButtonWidth);
    }
    cell.DeflateRect(3 * cx, cy);
    dc.DrawText(GetItemText(row, column), &cell,
                DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  }
  dc.RestoreDC(saved);
  if (focused && (GetItemState(row, LVIS_FOCUSED) & LVIS_FOCUSED)) {
    Qel::CRect focus = draw->rcItem;
    focus.right -= 1;
    focus.bottom -= 1;
    dc.DrawFocusRect(focus);
  }
}

// A click on the box or the button ends here and does not reach the list's own handling, so it
// leaves the selection alone. A click on the box of an invalid row falls through and acts as an
// ordinary click.
LRESULT CUpdatableSectionList::OnLButtonDown(UINT, WPARAM, LPARAM lParam, bool& handled) {
  const Qel::CPoint point = PointFromLParam(lParam);
  const int row = HitTest(point);
  if (row != -1 && !IsPathInvalid(row) && GetCheckRect(row).PtInRect(point)) {
    SetCheck(row, !GetCheck(row));
    RedrawItems(row, row);
    return 0;
  }
  // Open to invalid rows as well, since browsing is how such a row gets a usable file.
  if (row != -1 && GetBrowseButtonRect(row).PtInRect(point)) {
    BrowseForFile(row);
    return 0;
  }
  handled = false;
  return 0;
}

LRESULT CUpdatableSectionList::OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam == VK_SPACE && GetSelectedCount() == 1) {
    const int row = GetNextItem(-1, LVNI_SELECTED);
    // A negative state means the key is down. Shift+Space browses for a file, and Space alone
    // flips the check.
    if (GetKeyState(VK_SHIFT) < 0) {
      BrowseForFile(row);
    } else if (!IsPathInvalid(row)) {
      SetCheck(row, !GetCheck(row));
      RedrawItems(row, row);
    }
  }
  // Every key goes on to the list's own handling (which flips no check: the list has no check-box style).
  handled = false;
  return 0;
}

// Widths are saved however the dialog was closed. The column count guards against a list destroyed
// before Initialize has inserted its columns.
LRESULT CUpdatableSectionList::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  for (int c = 0; c < COLUMN_COUNT && c < GetColumnCount(); ++c)
    Qel::CCacheSetup<int>(kUpdateDescriptionsSection, kUpdateDescriptionsWidths[c], 0).Set(GetColumnWidth(c));
  handled = false;
  return 0;
}

LRESULT CUpdatableSectionList::OnReflectedNotify(UINT, WPARAM, LPARAM, bool& handled) {
  handled = false;
  return 0;
}

// ---- the dialog

WEX_MESSAGE_MAP(CUpdateFlexibleDescriptionsDlg, CDialog,
                {MapMessage(WM_GETMINMAXINFO, &CUpdateFlexibleDescriptionsDlg::OnGetMinMaxInfo),
                 MapMessage(WM_DESTROY, &CUpdateFlexibleDescriptionsDlg::OnDestroy),
                 MapControl(BN_CLICKED, CUpdateFlexibleDescriptionsDlg::IDC_UPDATE,
                            &CUpdateFlexibleDescriptionsDlg::OnUpdate)})

CUpdateFlexibleDescriptionsDlg::CUpdateFlexibleDescriptionsDlg(HWND parent,
                                                               const Qel::CArray<Qel::CPtr<ISectionTemplate>>& sections)
    : CDialog("IDD_SH_UPDATE_FLEXIBLE_DECRIPTIONS_DLG"), m_list(sections), m_parent(parent) {
  // OnInitDialog takes the caption from the first section. All the sections must belong to one
  // definition, because an update locks only the definition of the first checked one.
  if (sections.empty() || !sections.front()) Qel::GenerateInternalError();
}

CUpdateFlexibleDescriptionsDlg::~CUpdateFlexibleDescriptionsDlg() = default;

int CUpdateFlexibleDescriptionsDlg::DoModal() { return CDialog::DoModal(m_parent); }

// The list is filled before GetSection(0) is asked for, and the stored rectangle is applied last,
// when the controls and the mover are ready for the resize.
bool CUpdateFlexibleDescriptionsDlg::OnInitDialog() {
  QWidget* dialog = GetSafeHwnd();
  QWidget* mainWindow = Qel::GetMainWindow();
  m_icon = mainWindow ? mainWindow->windowIcon() : QApplication::windowIcon();
  dialog->setWindowIcon(m_icon);
  if (QWidget* standIn = GetDlgItem(IDC_SIZE_GRIP)) ReplaceTemplateStandIn(standIn, new QSizeGrip(dialog));
  m_list.Initialize(this, IDC_SECTION_LIST);
  const Qel::CPtr<IDocumentTemplate> owner = m_list.GetSection(0)->GetDocumentTemplate();
  SetWindowText(Qel::CMessage("MSG_SH_UPDATE_FLEXIBLE_DESCRIPTIONS_DIALOG_CAPTION",
                              owner ? owner->GetName() : Qel::CUnicodeString()));
  m_controlsMover = std::make_unique<CControlsMover>(this, kUpdateDescriptionsMover);
  // Taken before the stored rectangle is restored; otherwise a window once enlarged could never be
  // made smaller again.
  m_minSize = GetWindowRect().Size();
  SetMinTrackSize(m_minSize);
  const Qel::CRect rect =
      Qel::CCacheSetup<Qel::CRect>(kUpdateDescriptionsSection, "FlexibleDescriptionsDialogRect", Qel::CRect()).Get();
  // The rectangle is kept without the window frame, whose size the window system tells only once the window is
  // shown: stored and restored the same way, the window neither grows nor wanders from one time to the next.
  if (!rect.IsRectEmpty()) dialog->setGeometry(rect.Q());
  return CDialog::OnInitDialog();
}

// The mover exists only between OnInitDialog and OnDestroy, so a layout pass outside that span
// must do without it.
void CUpdateFlexibleDescriptionsDlg::DoRecalcLayout() {
  if (m_controlsMover) m_controlsMover->MoveControls();
  CDialog::DoRecalcLayout();
}

// The list has no window before Initialize, so its rows are not asked for until then.
void CUpdateFlexibleDescriptionsDlg::DoUpdateUI() {
  if (HWND update = GetDlgItem(IDC_UPDATE)) update->setEnabled(m_list.IsWindow() && m_list.IsAnyRowChecked());
}

LRESULT CUpdateFlexibleDescriptionsDlg::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool&) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  info->ptMinTrackSize = Qel::CPoint(m_minSize.cx, m_minSize.cy);
  return 0;
}

// The geometry is read while the window still exists. Dropping the mover here keeps later layout
// passes from moving controls of a window being torn down.
LRESULT CUpdateFlexibleDescriptionsDlg::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  Qel::CCacheSetup<Qel::CRect>(kUpdateDescriptionsSection, "FlexibleDescriptionsDialogRect", Qel::CRect())
      .Set(Qel::CRect(GetSafeHwnd()->geometry()));
  m_controlsMover.reset();
  handled = false;
  return 0;
}

void CUpdateFlexibleDescriptionsDlg::SelectOnlyRow(int row) {
  if (row < 0 || row >= m_list.GetItemCount()) Qel::GenerateInternalError();
  SelectSingleListItem(&m_list, row);
  // The false asks for the whole row to be in view, not just a part of it.
  m_list.EnsureVisible(row, false);
}

bool CUpdateFlexibleDescriptionsDlg::UpdateCheckedSections() {
  // rows, sections and versions run in parallel: entry i of each belongs to the same checked row,
  // which the final loop relies on.
  std::vector<int> rows;
  for (int row = 0; row < m_list.GetItemCount(); ++row)
    if (m_list.GetCheck(row)) rows.push_back(row);
  if (rows.empty()) return false;
  // Every checked file must be there before any is read.
  for (int row : rows)
    if (m_list.IsPathInvalid(row)) {
      Qel::MessageBoxW(Qel::CMessage("MSG_SH_FLEXIBLE_DESCRIPTION_PATH_IS_INVALID",
                                     m_list.GetItemText(row, CUpdatableSectionList::COL_PATH)),
                       Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
      SelectOnlyRow(row);
      return false;
    }
  Qel::CArray<Qel::CPtr<ISectionTemplate>> sections;
  std::vector<Qel::CTime> versions;
  // Names the row being read when an error is thrown; -1 means the error belongs to no single row.
  int failedRow = -1;
  try {
    CWaitCursor wait(Qel::CMessage("MSG_SH_LOAD_FLEXIBLE_DESCRIPTION"));
    // Each file is read and checked first; only when all of them are sound are they applied, in one change.
    for (int row : rows) {
      failedRow = row;
      const Qel::CUnicodeString path = m_list.GetItemText(row, CUpdatableSectionList::COL_PATH);
      ISectionTemplate* section = m_list.GetSection(row);
      // The time is noted before the file is read. If the file is saved again during the load, the
      // recorded time is the older one and the row shows as newer, so the change is not missed.
      versions.push_back(GetFileModificationTime(path));
      LoadSectionDescriptionFile(section, path);
      sections.push_back(Qel::CPtr<ISectionTemplate>(section));
    }
    // From here on an error comes from applying all the sections together, so no row is selected
    // for it.
    failedRow = -1;
    const Qel::CPtr<IDocumentTemplate> definition = sections.front()->GetDocumentTemplate();
    WriteDefinitionOf(definition.Get(), [&] { ApplyFlexibleDescriptions(sections); });
  } catch (const Qel::CError& e) {
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
    if (failedRow != -1) SelectOnlyRow(failedRow);
    // No version has been recorded at this point, so the rows keep their checks and the user can
    // try again.
    return false;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    // A section left without a description after the change gets the zero time, not the time of
    // its file.
    SetLoadedDescriptionVersion(sections[i].Get(), sections[i]->HasFlexibleDescription() ? versions[i] : Qel::CTime());
    // The recorded version now equals the file's time, so the refresh clears the check, unless the
    // file has changed since or the section has no description.
    m_list.UpdateRow(rows[i]);
  }
  return true;
}
