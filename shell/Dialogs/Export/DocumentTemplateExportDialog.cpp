/*
 * Runs a property sheet that lists and edits the export profiles of one document definition. The
 * page fills an array of profiles when it opens; the list control holds that array by reference,
 * paints its rows straight from it and changes it in place. Each change of selection makes the
 * page swap in a nested summary pane for the topmost selected profile, so the rows and the array
 * have to match whenever a selection notification arrives. OK and Apply both pass through
 * ApplyDialog, which asks for confirmation and then has the page write its array and export script
 * into the definition within one undo group.
 */
#include "Dialogs/Export/DocumentTemplateExportDialog.h"
#include "Dialogs/Export/ExportWizard.h"

#include "Dialogs/Export/ExportSummaryPanes.h"
#include "Dialogs/Export/WebServiceOptions.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "Services/ProjectPaths.h"
#include "QelArchive.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "Tools/SelectionUndo.h"
#include "Views/ContainerDialog.h"
#include "WexApp.h"

#include <QHeaderView>
#include <QEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>

using namespace FormsController;
using namespace ExportSettings;
using namespace Wex;

namespace {

// The gap in pixels left of the type image, between image and name, and at the right end of a
// cell's text.
constexpr int kExportListEdge = 2;
// The side of the square check box; GetFlagBoxRect uses it for painting and for hit testing alike.
constexpr int kExportListBox = 13;
// 22 pixels, so that the 13 pixel box still has 9 to spare in the narrowest column.
constexpr int kExportListMinColumn = 16 + 6;

// The type images of the list, 16 by 15 each: data or image file, database, web service, script; and the same
// half transparent for profiles that are off. Empty when the library lacks them: the rows then show none.
struct CExportTypeImages {
  QImage normal, faded;
};
// Loaded once, at the first row painted. A failed load is kept too, so a missing bitmap is not
// tried again for every row.
const CExportTypeImages& ExportTypeImages() {
  static const CExportTypeImages images = [] {
    CExportTypeImages loaded;
    try {
      loaded.normal = Res::GetResourceLibrary()
                          .LoadBitmap("IDB_PM_EXPORT_PROFILES")
                          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    } catch (const Qel::CError&) {
      // Both images are still null here, which DrawItem tests before it draws or indents for an
      // image.
      return loaded;
    }
    loaded.faded = QImage(loaded.normal.size(), QImage::Format_ARGB32_Premultiplied);
    // A QImage made from a size alone has undefined pixels; without the fill the half transparent
    // drawing would blend with them.
    loaded.faded.fill(Qt::transparent);
    QPainter painter(&loaded.faded);
    painter.setOpacity(128 / 255.0);
    painter.drawImage(0, 0, loaded.normal);
    return loaded;
  }();
  return images;
}

// The image's position in the strip, not the kind's own number: DrawItem cuts 16 pixels from index
// * 16, so a web service (2) takes x = 32 to 48. Data and image files share image 0.
int ExportTypeImageIndex(int kind) {
  switch (kind) {
  case EK_File:
    return 0;
  case EK_Database:
    return 1;
  case EK_Script:
    return 3;
  case EK_WebService:
    return 2;
  }
  Qel::GenerateInternalError();
}

// WriteDefinition hands over duplicates, because the sheet stays open after Apply and its list
// goes on changing the page's own objects.
Qel::CPtr<IExportOptions> CopyOfProfile(IExportOptions& profile) {
  return Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(profile));
}

// The project a definition belongs to is on a server when its path is a server's.
bool IsDefinitionOnServer(IDocumentTemplate* definition) {
  // Walks from the definition to its database and on to the project that owns it. A missing link,
  // or an owner that is no project, counts as not on a server.
  auto* definitions = dynamic_cast<IDocumentTemplatesDB*>(definition->GetDatabase().Get());
  auto* project = definitions ? dynamic_cast<IProject*>(definitions->GetOwner().Get()) : nullptr;
  return project && !GetServerFromProjectPath(project->GetPath()).IsEmpty();
}

}  // namespace

// ---- CExportOptionsListCtrl

WEX_MESSAGE_MAP(CExportOptionsListCtrl, Wex::CListCtrl,
                {MapMessage(WM_LBUTTONDOWN, &CExportOptionsListCtrl::OnProfileButtonDown),
                 MapMessage(WM_KEYDOWN, &CExportOptionsListCtrl::OnProfileKeyDown),
                 MapReflectedMessage(WM_NOTIFY, &CExportOptionsListCtrl::OnProfileNotify)})

void CExportOptionsListCtrl::Init(UINT id, CPropertyPage* page) {
  if (!page) Qel::GenerateInternalError();
  m_page = page;
  QWidget* standIn = page->GetDlgItem(id);
  if (!standIn) Qel::GenerateInternalError();
  // The owner-draw style is what brings each row to DrawItem, and the label style is needed for
  // renaming in place.
  CreateInPlaceOfStandIn(
      *this, standIn,
      WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_EDITLABELS | LVS_SHOWSELALWAYS);
  // Several rows may be selected, which deletion and Ctrl+A depend on.
  ModifyStyle(LVS_SINGLESEL, 0);
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  while (GetColumnCount() > 0) DeleteColumn(0);
  // The four shares add up to the whole width: at the minimum of 240 the name gets 120 and the
  // other three 40 each.
  const int width = std::max(GetClientRect().Width(), 240);
  InsertColumn(kNameColumn, Qel::GetMessageText("MSG_SH_COL_NAME"), LVCFMT_LEFT, width / 2);
  InsertColumn(kTypeColumn, Qel::GetMessageText("MSG_SH_COL_TYPE"), LVCFMT_LEFT, width / 6);
  InsertColumn(kCriticalColumn, Qel::GetMessageText("MSG_SH_COL_CRITICAL"), LVCFMT_LEFT, width / 6);
  InsertColumn(kEnabledColumn, Qel::GetMessageText("MSG_SH_COL_ENABLED"), LVCFMT_LEFT, width / 6);
  Refresh();
  // Gives the page a profile to show at once; an empty list stays without a selection.
  if (GetItemCount() > 0) SelectRow(0);
}

// Brings the rows in line with the array. With 5 rows and 3 profiles, rows 4 and 3 are deleted,
// from the end so that the lower numbers stay valid, and rows 0 to 2 get their names set again.
void CExportOptionsListCtrl::Refresh() {
  for (int row = GetItemCount() - 1; row >= int(m_profiles.size()); --row) DeleteItem(row);
  for (int row = 0; row < GetItemCount(); ++row) SetItemText(row, kNameColumn, m_profiles[size_t(row)]->GetName());
  for (int row = GetItemCount(); row < int(m_profiles.size()); ++row)
    InsertItem(row, m_profiles[size_t(row)]->GetName());
  // Only the name is stored as item text. Type and flags are read from the profiles while
  // painting, so the rows have to be painted again.
  InvalidateRect(nullptr);
}

// The rows come in ascending order: front() is the topmost one, and DeleteSelectedProfiles relies
// on the order to erase from the end.
std::vector<int> CExportOptionsListCtrl::GetSelectedRows() const {
  std::vector<int> rows;
  for (int row = GetNextItem(-1, LVNI_SELECTED); row >= 0; row = GetNextItem(row, LVNI_SELECTED)) rows.push_back(row);
  return rows;
}

// Row -1 addresses all rows at once.
void CExportOptionsListCtrl::ClearSelection() { SetItemState(-1, 0, LVIS_SELECTED | LVIS_FOCUSED); }

// Adds the row to the selection without clearing the others; a caller that wants it alone calls
// ClearSelection first, as OnAdd does. The selection mark makes it the start of a later Shift
// selection.
void CExportOptionsListCtrl::SelectRow(int row) {
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetSelectionMark(row);
  EnsureVisible(row, false);
}

// Centres the box in its cell: for a cell from x = 120 to 160, left is (280 - 13) / 2 = 133 and
// the box ends at 146. A missing column or row gives an empty rectangle, which is neither painted
// nor hit by a click.
Qel::CRect CExportOptionsListCtrl::GetFlagBoxRect(int row, int column) const {
  Qel::CRect cell;
  if (column >= GetColumnCount() || !GetSubItemRect(row, column, LVIR_BOUNDS, &cell)) return {};
  const int left = (cell.left + cell.right - kExportListBox) / 2, top = (cell.top + cell.bottom - kExportListBox) / 2;
  return Qel::CRect(left, top, left + kExportListBox, top + kExportListBox);
}

// A row outside the array or a column without a flag is a programming error. A read-only list
// returns before the column is looked at.
void CExportOptionsListCtrl::ToggleFlag(int row, int column) {
  if (row < 0 || row >= int(m_profiles.size())) Qel::GenerateInternalError();
  if (m_readOnly) return;
  IExportOptions& profile = *m_profiles[size_t(row)];
  if (column == kCriticalColumn)
    profile.SetCritical(!profile.IsCritical());
  else if (column == kEnabledColumn)
    profile.SetEnabled(!profile.IsEnabled());
  else
    Qel::GenerateInternalError();
  RedrawItems(row, row);
  MarkModified();
}

void CExportOptionsListCtrl::DeleteSelectedProfiles() {
  const std::vector<int> rows = GetSelectedRows();
  if (rows.empty() || m_readOnly) return;
  if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DELETING_EXPORT_SETTINGS_PROMPT"),
                       Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) != Qel::IDYES)
    return;
  // Done while rows and array still match: the page answers a selection change by reading the
  // array at the selected row.
  ClearSelection();
  // Erased from the highest row down, since each removal shifts the later ones. With rows 1 and 3
  // selected, erasing 1 first would make 3 point at the profile that had been in row 4.
  for (auto it = rows.rbegin(); it != rows.rend(); ++it) m_profiles.erase(m_profiles.begin() + *it);
  Refresh();
  MarkModified();
}

void CExportOptionsListCtrl::RenameProfile(int row, const Qel::CUnicodeString& typed) {
  if (m_readOnly) return;
  const Qel::CUnicodeString name = RenamedExportProfileName(m_profiles, row, typed);
  // An empty result means there is nothing to rename, so neither the profile nor the modified
  // state is touched.
  if (name.IsEmpty()) return;
  m_profiles[size_t(row)]->SetName(name);
  SetItemText(row, kNameColumn, name);
  RedrawItems(row, row);
  MarkModified();
}

// There is no page until Init has run. The mark set here is taken back by ApplyDialog after a
// successful write.
void CExportOptionsListCtrl::MarkModified() {
  if (m_page) m_page->SetModified(true);
}

void CExportOptionsListCtrl::DrawItem(DRAWITEMSTRUCT* draw) {
  // A call that arrives while a row is still being painted is ignored.
  if (m_drawing) return;
  m_drawing = true;
  const int row = int(draw->itemID);
  CDC& dc = *draw->hDC;
  // Paired with RestoreDC below, so that the text colour and background mode set for one row do
  // not carry over to the next drawing.
  const int saved = dc.SaveDC();
  // The rows can outnumber the profiles for a moment, as between the erasing and the Refresh of a
  // deletion; such a row is left unpainted.
  if (row >= 0 && row < int(m_profiles.size())) {
    const IExportOptions& profile = *m_profiles[size_t(row)];
    const bool selected = draw->itemState & ODS_SELECTED, focused = GetSafeHwnd()->hasFocus();
    const bool enabled = GetSafeHwnd()->isEnabled();
    // The first condition that holds decides: a disabled list is grey throughout, an unselected
    // row has the window colour, and a selected one is highlighted only while the list has the
    // focus.
    const COLORREF back = !enabled    ? GetSysColor(COLOR_BTNFACE)
                          : !selected ? GetSysColor(COLOR_WINDOW)
                          : focused   ? GetSysColor(COLOR_HIGHLIGHT)
                                      : GetSysColor(COLOR_BTNFACE);
    // A profile that is off keeps grey text even in a selected row, so its state stays visible
    // there.
    const COLORREF text = !profile.IsEnabled()  ? GetSysColor(COLOR_GRAYTEXT)
                          : selected && focused ? GetSysColor(COLOR_HIGHLIGHTTEXT)
                                                : GetSysColor(COLOR_WINDOWTEXT);
    dc.FillSolidRect(draw->rcItem, back);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(text);
    auto cellText = [&](int column, const Qel::CUnicodeString& value, int indent) {
      Qel::CRect cell;
      if (!GetSubItemRect(row, column, LVIR_LABEL, &cell)) return;
      cell.left += indent;
      cell.right -= kExportListEdge;
      // Without DT_NOPREFIX an ampersand in a profile name would be taken as an underline mark.
      dc.DrawText(value, &cell, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EDITCONTROL | DT_END_ELLIPSIS);
    };
    Qel::CRect icon;
    const CExportTypeImages& images = ExportTypeImages();
    int nameIndent = kExportListEdge;
    if (!images.normal.isNull() && GetSubItemRect(row, kNameColumn, LVIR_BOUNDS, &icon)) {
      const int index = ExportTypeImageIndex(profile.GetKind());
      // The image is 15 pixels high and centred in the row; a profile that is off gets the faded
      // strip at the same position.
      dc.DrawImage(icon.left + kExportListEdge, icon.top + (icon.Height() - 15) / 2,
                   profile.IsEnabled() ? images.normal : images.faded, Qel::CRect(index * 16, 0, index * 16 + 16, 15));
      // With an image the name starts at 2 + 16 + 2 = 20 pixels; without one it stays at 2.
      nameIndent += 16 + kExportListEdge;
    }
    // The name is left out while its row is being edited, so that it does not show around the edit
    // control.
    if (GetEditRow() != row) cellText(kNameColumn, GetExportProfileDisplayName(profile), nameIndent);
    cellText(kTypeColumn, GetExportDestinationTypeName(GetExportTypeIndex(profile)), 3);
    for (int column : {int(kCriticalColumn), int(kEnabledColumn)}) {
      Qel::CRect box = GetFlagBoxRect(row, column);
      const bool on = column == kCriticalColumn ? profile.IsCritical() : profile.IsEnabled();
      if (!box.IsRectEmpty())
        dc.DrawFrameControl(&box, DFC_BUTTON,
                            DFCS_BUTTONCHECK | (on ? UINT(DFCS_CHECKED) : 0u) | (enabled ? 0u : UINT(DFCS_INACTIVE)));
    }
    if (draw->itemState & ODS_FOCUS) dc.DrawFocusRect(draw->rcItem);
  }
  dc.RestoreDC(saved);
  m_drawing = false;
}

// The base class handles the message first, so the widths checked here are the new ones. Columns
// below 22 pixels are widened; should that notify again, the next pass finds them wide enough and
// the chain ends.
bool CExportOptionsListCtrl::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const bool handled = Wex::CListCtrl::OnNotify(wParam, lParam, result);
  const auto* header = reinterpret_cast<const NMHDR*>(lParam);
  if (header && header->hwndFrom && header->hwndFrom == static_cast<HWND>(GetHeaderCtrl()) &&
      (header->code == HDN_ITEMCHANGED || header->code == HDN_ENDTRACK))
    for (int column = 0; column < GetColumnCount(); ++column)
      if (GetColumnWidth(column) < kExportListMinColumn) SetColumnWidth(column, kExportListMinColumn);
  return handled;
}

// A click inside one of the two boxes toggles its flag and leaves the selection alone. Anywhere
// else handled is cleared, and the list does its usual selecting.
LRESULT CExportOptionsListCtrl::OnProfileButtonDown(UINT, WPARAM, LPARAM lParam, bool& handled) {
  const Qel::CPoint point = PointFromLParam(lParam);
  const int row = HitTest(point);
  for (int column : {int(kCriticalColumn), int(kEnabledColumn)})
    if (row >= 0 && GetFlagBoxRect(row, column).PtInRect(point)) {
      // The list's own button handling is skipped for this click, so the focus has to be taken
      // here.
      SetFocus();
      ToggleFlag(row, column);
      return 0;
    }
  handled = false;
  return 0;
}

LRESULT CExportOptionsListCtrl::OnProfileKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  // Keys other than Space still reach the list after the work done here.
  handled = false;
  switch (int(wParam)) {
  case VK_SPACE: {
    const std::vector<int> rows = GetSelectedRows();
    // Space switches the profile on or off, Shift+Space its critical flag. With no row or several
    // selected nothing is toggled, yet the key is still used up.
    if (rows.size() == 1) ToggleFlag(rows[0], (GetKeyState(VK_SHIFT) & 0x8000) ? kCriticalColumn : kEnabledColumn);
    // The list's own Space would change the selection.
    handled = true;
    break;
  }
  case VK_DELETE:
    DeleteSelectedProfiles();
    break;
  case 'A':
    if (GetKeyState(VK_CONTROL) & 0x8000) SetItemState(-1, LVIS_SELECTED, LVIS_SELECTED);
    break;
  case VK_F2: {
    // F2 edits the focused row, which need not be a selected one.
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    if (focused >= 0) EditLabel(focused);
    break;
  }
  default:
    break;
  }
  return 0;
}

LRESULT CExportOptionsListCtrl::OnProfileNotify(UINT, WPARAM, LPARAM lParam, bool& handled) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  switch (header->code) {
  case LVN_BEGINLABELEDIT: {
    // A profile without a stored name is listed under a display name; its edit box would open
    // empty, so it is given a name to start from.
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    if (info->iItem >= 0 && info->iItem < int(m_profiles.size()) &&
        m_profiles[size_t(info->iItem)]->GetName().IsEmpty())
      if (auto* edit = qobject_cast<QLineEdit*>(GetEditControl()))
        edit->setText(Qel::GetMessageText("MSG_SH_PRIMARY_EXPORT_PROFILE_NAME").Q());
    return 0;
  }
  case LVN_ENDLABELEDIT: {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    // The text is null when the edit was cancelled.
    if (info->pszText && info->iItem >= 0 && info->iItem < int(m_profiles.size()))
      RenameProfile(info->iItem, *info->pszText);
    // The row shows the profile's name whatever was typed.
    return 0;
  }
  default:
    handled = false;
    return 0;
  }
}

// ---- CDocumentTemplateExportSettingsPage

WEX_MESSAGE_MAP(
    CDocumentTemplateExportSettingsPage, CContainerPage,
    {MapCommand(CDocumentTemplateExportSettingsPage::IDC_ADD, &CDocumentTemplateExportSettingsPage::OnAdd),
     MapCommand(CDocumentTemplateExportSettingsPage::IDC_EDIT, &CDocumentTemplateExportSettingsPage::OnEdit),
     MapUpdateUI(CDocumentTemplateExportSettingsPage::IDC_EDIT, &CDocumentTemplateExportSettingsPage::OnUpdateEdit),
     MapCommand(CDocumentTemplateExportSettingsPage::IDC_DELETE, &CDocumentTemplateExportSettingsPage::OnDelete),
     MapUpdateUI(CDocumentTemplateExportSettingsPage::IDC_DELETE,
                 &CDocumentTemplateExportSettingsPage::OnUpdateSelection),
     MapCommand(CDocumentTemplateExportSettingsPage::IDC_RENAME, &CDocumentTemplateExportSettingsPage::OnRename),
     MapUpdateUI(CDocumentTemplateExportSettingsPage::IDC_RENAME,
                 &CDocumentTemplateExportSettingsPage::OnUpdateSelection),
     MapNotify(NM_DBLCLK, CDocumentTemplateExportSettingsPage::IDC_PROFILES,
               &CDocumentTemplateExportSettingsPage::OnProfileDoubleClick),
     MapNotify(LVN_ITEMCHANGED, CDocumentTemplateExportSettingsPage::IDC_PROFILES,
               &CDocumentTemplateExportSettingsPage::OnProfileItemChanged)})

CDocumentTemplateExportSettingsPage::CDocumentTemplateExportSettingsPage(IDocumentTemplate* definition)
    : CContainerPage("IDD_SH_PROP_DOCUMENT_TEMPLATE_EXPORT"), m_list(m_profiles), m_definition(definition) {
  if (!definition) Qel::GenerateInternalError();
}

CDocumentTemplateExportSettingsPage::~CDocumentTemplateExportSettingsPage() = default;

// The order matters: the array is filled first because the list reads it in Init, and Init selects
// the first row, which ShowSelectionPane then looks up.
bool CDocumentTemplateExportSettingsPage::OnInitDialog() {
  Qel::CPtr<IExportProfiles> stored = m_definition->GetExportProfiles();
  m_profiles.clear();
  for (int i = 0; i < stored->GetCount(); ++i) m_profiles.push_back(stored->GetAt(i));
  auto* host = dynamic_cast<IScriptHost*>(m_definition.Get());
  Qel::CPtr<IScriptUnit> unit = host ? host->GetScriptUnits()->FindByName(ExportScriptModuleName) : nullptr;
  // The definition must already hold the export script module; it is not created here, and
  // WriteDefinition looks for it again.
  if (!unit) Qel::GenerateInternalError();
  m_exportScript = CopyOfExportScript(*unit);
  m_serverProject = IsDefinitionOnServer(m_definition.Get());
  // For a server project the flag is hidden and left unset, and WriteDefinition leaves it out as
  // well.
  if (HWND flag = GetDlgItem(IDC_EXPORT_FLAG)) {
    flag->setVisible(!m_serverProject);
    if (!m_serverProject) CheckDlgButton(IDC_EXPORT_FLAG, m_definition->GetExportFlag() ? 1 : 0);
  }
  const bool result = CContainerPage::OnInitDialog();
  m_list.Init(IDC_PROFILES, this);
  ShowSelectionPane();
  // Switched on last, so that filling the controls above does not count as a change by the user.
  EnableModifiedTracking(true);
  return result;
}

void CDocumentTemplateExportSettingsPage::DoUpdateUI() {
  // The controls may be updated before the list window exists; nothing counts as selected then.
  const size_t selected = m_list.IsWindow() ? m_list.GetSelectedRows().size() : 0;
  if (HWND button = GetDlgItem(IDC_DELETE)) button->setEnabled(selected >= 1);
  if (HWND button = GetDlgItem(IDC_EDIT)) button->setEnabled(selected == 1);
  CContainerPage::DoUpdateUI();
}

void CDocumentTemplateExportSettingsPage::OnUpdateEdit(CCmdUI* ui) {
  ui->Enable(m_list.IsWindow() && !m_list.GetSelectedRows().empty());
}

void CDocumentTemplateExportSettingsPage::OnUpdateSelection(CCmdUI* ui) {
  ui->Enable(m_list.IsWindow() && !m_list.GetSelectedRows().empty());
}

// Replaces the nested pane with the summary of the topmost selected profile, also when several are
// selected, or with a placeholder pane when none is.
void CDocumentTemplateExportSettingsPage::ShowSelectionPane() {
  const std::vector<int> rows = m_list.GetSelectedRows();
  if (rows.empty()) {
    SetNestedDialog(std::make_unique<CNoSelectionExportDialog>(), IDC_PLACEHOLDER);
  } else {
    IExportOptions& profile = *m_profiles[size_t(rows.front())];
    SetNestedDialog(ExportSettings::MakeExportSummaryPane(profile), IDC_PLACEHOLDER);
  }
  // The page changes a profile only through the settings dialog.
  SetNestedDialogEditable(false, IDC_PLACEHOLDER);
  UpdateControls();
}

void CDocumentTemplateExportSettingsPage::OnProfileItemChanged(NMHDR* header, LRESULT*) {
  const auto* change = reinterpret_cast<const NMLISTVIEW*>(header);
  // Only a flipped selection bit counts. A row that merely gains or loses the focus would
  // otherwise rebuild the pane for nothing.
  if (!(change->uChanged & LVIF_STATE) || !((change->uOldState ^ change->uNewState) & LVIS_SELECTED)) return;
  ShowSelectionPane();
  // Comes after the swap, so that the data is loaded into the new pane.
  LoadData();
}

void CDocumentTemplateExportSettingsPage::OnAdd() {
  const std::vector<int> rows = m_list.GetSelectedRows();
  IExportOptions* selected = rows.empty() ? nullptr : m_profiles[size_t(rows.front())].Get();
  CExportSettingsWizard wizard(m_profiles, m_definition.Get(), m_exportScript.Get(), selected);
  if (wizard.DoModal(GetSafeHwnd()) != CExportSettingsWizard::WizardFinish) return;
  // The new profile goes right below the topmost selected one: with rows 2 and 4 selected it
  // becomes row 3. Without a selection it goes to the end.
  const int at = rows.empty() ? int(m_profiles.size()) : rows.front() + 1;
  m_profiles.insert(m_profiles.begin() + at, wizard.GetOptions());
  // The row must exist before it can be selected below.
  m_list.Refresh();
  m_list.ClearSelection();
  m_list.SelectRow(at);
  ShowSelectionPane();
  LoadData();
  SetModified(true);
}

void CDocumentTemplateExportSettingsPage::OnEdit() {
  const std::vector<int> rows = m_list.GetSelectedRows();
  if (rows.empty()) return;
  const int row = rows.front();
  // Held by a counted pointer, since its name and flags are still needed after the dialog is gone.
  Qel::CPtr<IExportOptions> old = m_profiles[size_t(row)];
  Qel::CPtr<IExportOptions> result;
  {
    // Every kind of profile: the dialog shows the pane of its type.
    CExportSettingsDialog dialog(GetSafeHwnd(), old.Get(), m_exportScript.Get(), m_definition.Get(), 0);
    if (dialog.DoModal() != Qel::IDOK) return;
    result = dialog.GetOptions();
    // The dialog may hand back a script unit; it replaces the page's copy and is written with the
    // profiles.
    if (Qel::CPtr<IScriptUnit> unit = dialog.GetScriptUnit()) m_exportScript = unit;
  }
  // The result may be a new object, so the name and both flags, which are changed in the list, are
  // carried over from the old profile.
  result->SetName(old->GetName());
  result->SetCritical(old->IsCritical());
  result->SetEnabled(old->IsEnabled());
  m_profiles[size_t(row)] = result;
  m_list.Refresh();
  ShowSelectionPane();
  SetModified(true);
}

void CDocumentTemplateExportSettingsPage::OnDelete() {
  m_list.DeleteSelectedProfiles();
  // Also runs when the question was declined; the pane is then built again for the same selection.
  ShowSelectionPane();
}

void CDocumentTemplateExportSettingsPage::OnRename() {
  const int focused = m_list.GetNextItem(-1, LVNI_FOCUSED);
  if (focused < 0) return;
  // The click has left the focus on the button, and a list view needs it before a label edit can
  // begin.
  m_list.SetFocus();
  m_list.EditLabel(focused);
}

void CDocumentTemplateExportSettingsPage::WriteDefinition() {
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_UPDATE"));
  if (!m_serverProject) m_definition->SetExportFlag(IsDlgButtonChecked(IDC_EXPORT_FLAG) != 0);
  Qel::CPtr<IExportProfiles> stored = m_definition->GetExportProfiles();
  // Cuts the surplus from the end: with 4 stored and 2 edited profiles, 3 and then 2 are removed.
  for (int i = stored->GetCount() - 1; i >= int(m_profiles.size()); --i) stored->Remove(i);
  // Profiles are compared by position and only differing ones replaced. If A is deleted from A, B,
  // C, the last entry goes and the first two are replaced by B and C.
  const int kept = stored->GetCount();
  for (int i = 0; i < kept; ++i)
    if (!Qel::IsEqualBySerialization(*stored->GetAt(i), *m_profiles[size_t(i)]))
      stored->Replace(i, CopyOfProfile(*m_profiles[size_t(i)]).Get());
  for (size_t i = size_t(kept); i < m_profiles.size(); ++i) stored->Insert(-1, CopyOfProfile(*m_profiles[i]).Get());
  auto* host = dynamic_cast<IScriptHost*>(m_definition.Get());
  Qel::CPtr<IScriptUnit> unit = host ? host->GetScriptUnits()->FindByName(ExportScriptModuleName) : nullptr;
  if (!unit) Qel::GenerateInternalError();
  unit->SetText(m_exportScript->GetText());
  unit->SetLanguage(m_exportScript->GetLanguage());
}

// ---- CDocumentTemplateExportDialog

WEX_MESSAGE_MAP(CDocumentTemplateExportDialog, Wex::CPropertySheet,
                {MapCommand(ID_APPLY_NOW, &CDocumentTemplateExportDialog::OnApplyCommand)})

CDocumentTemplateExportDialog::CDocumentTemplateExportDialog(IDocumentTemplate* definition, IUndoStack* undo)
    : Wex::CPropertySheet(Qel::GetMessageText("MSG_SH_EXPORT_WIZARD_CAPTION")), m_page(definition), m_undo(undo) {
  if (!undo) Qel::GenerateInternalError();
  // The sheet is given the address of its own member, so the page lives as long as the sheet does.
  AddPage(&m_page);
}

CDocumentTemplateExportDialog::~CDocumentTemplateExportDialog() = default;

bool CDocumentTemplateExportDialog::ApplyDialog() {
  if (!ConfirmProfilesWithoutCritical(*m_page.GetDefinition()->GetExportProfiles(), m_page.GetProfiles(),
                                      GetSafeHwnd()))
    return false;
  try {
    // Groups every write of WriteDefinition, so that one undo takes back the flag, the profiles
    // and the script together.
    CUndoGroup group(m_undo.Get());
    m_page.WriteDefinition();
  } catch (const Qel::CInternalError&) {
    // Caught ahead of the general handler, which would turn a programming error into a mere
    // warning and keep the dialog running.
    throw;
  } catch (const Qel::CException& e) {
    e.Warning();
    return false;
  }
  // Reached only after a complete write; a refusal or an error leaves the page marked as modified.
  m_page.SetModified(false);
  return true;
}

void CDocumentTemplateExportDialog::OnOK() {
  // The base class is called only after a successful write, so the sheet stays open otherwise.
  if (ApplyDialog()) Wex::CPropertySheet::OnOK();
}

void CDocumentTemplateExportDialog::OnApplyCommand() {
  if (ApplyDialog()) OnApplyNow();
}
