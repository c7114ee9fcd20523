/*
 * Shows recognition languages in a one-column, owner-drawn list and runs the commands that create,
 * rename, delete and edit them. Attach must come first, then Initialize, which fills the list for
 * a category and a locale or, for a manual list, leaves the rows to AddLanguage. Each row carries
 * a bare language pointer as its item data, and null data marks the row shown for a multiple
 * selection, so most methods go from the selection through that pointer to the language. Changes
 * go to the user languages first and the rows are then brought into line. Window messages also
 * pass through OnWndMsg, which keeps the tip for cut-off names in step with the mouse.
 */
#include "Languages/LanguagesListControl.h"

#include "Languages/LanguageCreationWizard.h"
#include "Languages/LanguagePropertiesDialog.h"
#include "FrameBase/ImageListHolder.h"
#include "Tools/LocalesComboBox.h"
#include "Views/ListTools.h"
#include "Views/TreeTipWnd.h"

#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "WexApp.h"
#include "WexDialog.h"
#include "WexMenu.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QFontMetrics>

using namespace Wex;

namespace {

// The text under this key, together with null item data, is what identifies the placeholder row.
constexpr const char* kPlaceholderKey = "MSG_SH_MULTIPLE_SELECTION";
// The icon's room before a name.
constexpr int kIconWidth = 16;

// Item data holds the pointer without a reference, so a listed language has to stay alive as long
// as its row. Zero data gives null, which callers have to expect.
FormsController::ILanguage* LanguageOfData(LPARAM data) { return reinterpret_cast<FormsController::ILanguage*>(data); }

}  // namespace

// Maps a list kind to a language category. The table must keep the order of the kinds, since the
// index is the kind less one: 1 gives LC_Currency and 7 gives LC_Number. A manual list has no
// category and raises an internal error.
FormsController::TLanguageCategory LanguageCategoryOfListKind(int kind) {
  using namespace FormsController;
  static constexpr TLanguageCategory kCategories[] = {LC_Currency, LC_Name, LC_Address, LC_Code,
                                                      LC_Natural,  LC_Time, LC_Number};
  if (kind < LLK_Currency || kind > LLK_Number) Qel::GenerateInternalError();
  return kCategories[kind - 1];
}

// Two different objects still count as the same language when both are simple or both compound and
// their names differ at most in case. Two nulls are equal, but a single null must not be passed,
// as both sides are dereferenced.
bool SameLanguage(FormsController::ILanguage* a, FormsController::ILanguage* b) {
  return a == b ||
         (a->IsSimple() == b->IsSimple() && a->GetName().Q().compare(b->GetName().Q(), Qt::CaseInsensitive) == 0);
}

// Picks the image by origin first, then by structure: 5 or 6 for a user language, simple or
// compound, and 4 for a predefined compound one. A predefined simple language gets 3 if it has a
// built-in dictionary, user words or an expression, otherwise 2.
int GetLanguageIconIndex(FormsController::ILanguage* language) {
  using namespace FormsController;
  if (!language) Qel::GenerateInternalError();
  const bool simple = language->IsSimple() != 0;
  if (!IsPredefinedLanguage(language)) return simple ? 5 : 6;
  if (!simple) return 4;
  const CFieldLanguage value = LanguageValueOf(language);
  return value.builtinDictionary || value.userDictionary || !value.expression.isEmpty() ? 3 : 2;
}

WEX_MESSAGE_MAP(CLanguagesListControl, CListCtrl,
                {MapReflectedMessage(WM_NOTIFY, &CLanguagesListControl::OnListNotify),
                 MapMessage(WM_KEYDOWN, &CLanguagesListControl::OnListKeyDown),
                 MapMessage(WM_CONTEXTMENU, &CLanguagesListControl::OnListContextMenu),
                 MapMessage(WM_SIZE, &CLanguagesListControl::OnListSize)})

CLanguagesListControl::CLanguagesListControl() = default;

// The tip goes first: it was created on this list's window, and OnWndMsg tests the pointer, so
// messages sent while the window is destroyed find no tip to update.
CLanguagesListControl::~CLanguagesListControl() {
  m_tipWnd.reset();
  if (IsWindow()) DestroyWindow();
}

void CLanguagesListControl::Attach(UINT id, CWindow* parent) {
  if (!parent) Qel::GenerateInternalError();
  QWidget* standIn = parent->GetDlgItem(id);
  if (!standIn) Qel::GenerateInternalError();
  CreateInPlaceOfStandIn(*this, standIn,
                         WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_NOCOLUMNHEADER |
                             LVS_SHOWSELALWAYS | LVS_OWNERDRAWFIXED);
  m_tipWnd = std::make_unique<CTreeTipWnd>(GetSafeHwnd());
  while (GetColumnCount() > 0) DeleteColumn(0);
  // The lower bound of 100 gives the column a usable width while the client area is still small or
  // empty; FitColumn later follows the real size.
  InsertColumn(0, Qel::CUnicodeString(), LVCFMT_LEFT, std::max(GetClientRect().Width(), 100));
  SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // Icons are optional: without an image list the rows are still drawn, and DrawItem checks for
  // it.
  const Qel::CSize cell = GetSmallBitmapSize();
  if (CImageList* images =
          CImageListHolder::LoadImageList("IDB_PM_LANGUAGE_DB32", "IDB_PM_LANGUAGE_DB32_MASK", 32, cell.cx, cell.cy))
    SetImageList(images, LVSIL_SMALL);
}

// Can be called again to refill the list for another kind or locale, since it drops the old rows.
// The members are set before FillLanguages, which reads all of them.
void CLanguagesListControl::Initialize(int kind, uint16_t locale, FormsController::IRecognitionLanguages* predefined,
                                       FormsController::IDefinitionUserLanguages* userLanguages) {
  if (kind < LLK_Manual || kind > LLK_Number) Qel::GenerateInternalError();
  m_kind = kind;
  m_locale = locale;
  m_predefined = predefined;
  m_userLanguages = userLanguages;
  DeleteAllItems();
  if (kind == LLK_Manual) {
    // A manual list allows several selected rows and no renaming. The other kinds set both styles
    // again below, so a list can change from one to the other.
    ModifyStyle(LVS_EDITLABELS | LVS_SINGLESEL, 0);
    return;
  }
  // Checked after the manual case has returned, so a manual list may be initialised with null for
  // both.
  if (!predefined || !userLanguages) Qel::GenerateInternalError();
  FillLanguages();
  ModifyStyle(0, LVS_EDITLABELS | LVS_SINGLESEL);
  SortLanguages();
}

// Adds the predefined languages and then the user's, each filtered by category and locale. The
// rows come in source order, so the caller sorts afterwards.
void CLanguagesListControl::FillLanguages() {
  using namespace FormsController;
  const TLanguageCategory category = LanguageCategoryOfListKind(m_kind);
  const auto add = [&](const Qel::CPtr<ILanguage>& language) {
    const int row = InsertItem(GetItemCount(), language->GetName(), LPARAM(language.Get()));
    SetItemImage(row, GetLanguageIconIndex(language.Get()));
  };
  for (int i = 0; i < m_predefined->GetCount(); ++i) {
    const Qel::CPtr<ILanguage> language = m_predefined->GetAt(i);
    if (!language) Qel::GenerateInternalError();
    if (language->GetCategory() != category || !LanguageIncludesLocale(language, m_locale)) continue;
    // The predefined language that stands for a locale, and the predefined compound ones, are no choice of a
    // natural-language list: they are what a field reads without one.
    if (category == LC_Natural) continue;
    add(language);
  }
  // User languages of the natural category are listed, unlike the predefined ones skipped above.
  for (int i = 0; i < m_userLanguages->GetCount(); ++i) {
    const Qel::CPtr<ILanguage> language = m_userLanguages->GetAt(i);
    if (!language) Qel::GenerateInternalError();
    if (language->GetCategory() == category && LanguageIncludesLocale(language, m_locale)) add(language);
  }
}

// Orders by name without regard to case and puts a row with null data, the placeholder, on top.
// Equal data in two rows raises an internal error, so a language may be listed only once. Row
// numbers taken before the call are stale after it.
void CLanguagesListControl::SortLanguages() {
  SortItems(
      [](LPARAM a, LPARAM b, LPARAM) -> int {
        if (a == b) Qel::GenerateInternalError();
        if (!a) return -1;
        if (!b) return 1;
        return QString::compare(LanguageOfData(a)->GetName().Q(), LanguageOfData(b)->GetName().Q(),
                                Qt::CaseInsensitive);
      },
      0);
}

// For manual lists only. The row does not keep the language alive, so its owner must do so, and
// the same language must not be added twice because the sort rejects equal pointers.
void CLanguagesListControl::AddLanguage(FormsController::ILanguage* language) {
  if (m_kind != LLK_Manual || !language) Qel::GenerateInternalError();
  const int row = InsertItem(GetItemCount(), language->GetName(), LPARAM(language));
  SetItemImage(row, GetLanguageIconIndex(language));
  SortLanguages();
}

void CLanguagesListControl::SelectRow(int row) {
  if (row < 0 || row >= GetItemCount()) Qel::GenerateInternalError();
  // Row -1 stands for all rows. Clearing them first matters in a manual list, where several rows
  // can be selected and the new one would otherwise join them.
  SetItemState(-1, 0, LVIS_SELECTED);
  SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  SetSelectionMark(row);
  EnsureVisible(row, false);
}

// With single false the languages differ, so a placeholder row is put on top and selected. A null
// language selects the first row, if there is one. A language that is not listed leaves the
// selection as it was.
void CLanguagesListControl::SelectLanguage(FormsController::ILanguage* language, bool single) {
  if (m_kind == LLK_Manual) Qel::GenerateInternalError();
  if (!single) {
    InsertItem(0, Qel::GetMessageText(kPlaceholderKey), 0);
    SetItemImage(0, -1);
    SelectRow(0);
    return;
  }
  if (!language) {
    if (GetItemCount() > 0) SelectRow(0);
    return;
  }
  for (int row = 0; row < GetItemCount(); ++row)
    if (LanguageOfData(GetItemData(row)) == language) {
      SelectRow(row);
      return;
    }
}

bool CLanguagesListControl::IsPlaceholderRow(int row) const {
  return GetItemData(row) == 0 && GetItemText(row, 0) == Qel::GetMessageText(kPlaceholderKey);
}

FormsController::ILanguage* CLanguagesListControl::GetLanguageAt(int row) const {
  return LanguageOfData(GetItemData(row));
}

// Tells apart the cases that all return null or a pointer: isLanguage is false when nothing is
// selected or the placeholder is, and true for a real row. More than one selected row is an
// internal error; use GetSelectedLanguages for a manual list.
FormsController::ILanguage* CLanguagesListControl::GetSelectedLanguage(bool* isLanguage) const {
  if (isLanguage) *isLanguage = false;
  if (GetSelectedCount() > 1) Qel::GenerateInternalError();
  const int row = GetNextItem(-1, LVNI_SELECTED);
  if (row == -1) return nullptr;
  if (isLanguage) *isLanguage = !IsPlaceholderRow(row);
  return LanguageOfData(GetItemData(row));
}

Qel::CArray<FormsController::ILanguage*> CLanguagesListControl::GetSelectedLanguages() const {
  Qel::CArray<FormsController::ILanguage*> languages;
  // Walks the selection from row to row and leaves out rows with null data, so the result can be
  // shorter than the selection count.
  for (int row = GetNextItem(-1, LVNI_SELECTED); row != -1; row = GetNextItem(row, LVNI_SELECTED))
    if (FormsController::ILanguage* language = LanguageOfData(GetItemData(row))) languages.push_back(language);
  return languages;
}

bool CLanguagesListControl::HasSelectedLanguage() const {
  // The count is tested first, so GetNextItem cannot return -1 here and GetItemData gets a valid
  // row. IsSelectedLanguageEditable relies on the same short circuit.
  return GetSelectedCount() == 1 && GetItemData(GetNextItem(-1, LVNI_SELECTED)) != 0;
}

bool CLanguagesListControl::IsSelectedLanguageEditable() const {
  return HasSelectedLanguage() &&
         !FormsController::IsPredefinedLanguage(LanguageOfData(GetItemData(GetNextItem(-1, LVNI_SELECTED))));
}

// Runs the wizard and lists the new language if it covers the list's locale. True means a language
// was created, even if it got no row here or its properties were then cancelled.
bool CLanguagesListControl::CreateLanguage() {
  if (m_kind == LLK_Manual || !m_userLanguages) Qel::GenerateInternalError();
  CLanguageCreationWizard wizard(GetParent(), m_predefined.Get(), m_userLanguages.Get(),
                                 LanguageCategoryOfListKind(m_kind));
  if (wizard.DoModal() != ID_WIZFINISH) return false;
  const Qel::CPtr<FormsController::ILanguage> created(wizard.GetCreatedLanguage());
  if (!created) Qel::GenerateInternalError();
  if (LanguageIncludesLocale(created, m_locale)) {
    const int row = InsertItem(GetItemCount(), created->GetName(), LPARAM(created.Get()));
    SetItemImage(row, GetLanguageIconIndex(created.Get()));
    SortLanguages();
    // Sorting may have moved the new row, so it is found again by its pointer rather than by the
    // number InsertItem returned.
    for (int r = 0; r < GetItemCount(); ++r)
      if (GetLanguageAt(r) == created.Get()) SelectRow(r);
  }
  if (wizard.ShouldOpenProperties()) RunPropertiesDialog(created.Get(), false);
  return true;
}

void CLanguagesListControl::EditSelectedLanguageName() {
  if (!IsSelectedLanguageEditable() || m_kind == LLK_Manual) return;
  EditLabel(GetNextItem(-1, LVNI_SELECTED));
}

// Returns the trimmed name to use, or an empty string when nothing is to be renamed: the text is
// blank, unchanged or already taken. Only a taken name brings up a message.
QString CLanguagesListControl::CheckRename(FormsController::ILanguage* language, const QString& text) {
  const QString name = text.trimmed();
  if (name.isEmpty() || name == language->GetName().Q()) return {};
  // A change of case alone skips the search for taken names, because the name already belongs to
  // this language. Typing " codes " over "Codes" gives "codes", which is accepted without a
  // search.
  const bool own = name.compare(language->GetName().Q(), Qt::CaseInsensitive) == 0;
  if (!own && (FormsController::IsPredefinedLanguageName(name) || m_userLanguages->HasLanguageNamed(name))) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_EXISTING_LANGUAGE_NAME"), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {},
                     GetTopLevelParent());
    return {};
  }
  return name;
}

// Needs a selected user language; otherwise it raises an internal error. Returns false only when
// the user declines, in which case nothing has changed.
bool CLanguagesListControl::DeleteSelectedLanguage(bool confirm) {
  if (!IsSelectedLanguageEditable()) Qel::GenerateInternalError();
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_DELETING_LANGUAGE"));
  const int row = GetNextItem(-1, LVNI_SELECTED);
  // The reference keeps the object alive through the deletion and until its row has been removed.
  const Qel::CPtr<FormsController::ILanguage> language(LanguageOfData(GetItemData(row)));
  if (confirm && Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DELETE_LANGUAGE_CONFIRM"),
                                  Qel::MB_YESNO | Qel::MB_ICONQUESTION, {}, GetTopLevelParent()) != Qel::IDYES)
    return false;
  Qel::CArray<Qel::CPtr<FormsController::ILanguage>> alsoDeleted;
  m_userLanguages->DeleteLanguage(language.Get(), &alsoDeleted);
  DeleteItem(row);
  // Deleting one language can take others with it. Each is looked up from the top, as every
  // removed row shifts those below it, and the inner loop stops at once because its row number no
  // longer holds. One that is not listed is passed over.
  for (const auto& gone : alsoDeleted)
    for (int r = 0; r < GetItemCount(); ++r)
      if (LanguageOfData(GetItemData(r)) == gone.Get()) {
        DeleteItem(r);
        break;
      }
  return true;
}

bool CLanguagesListControl::EditSelectedLanguageProperties(bool readOnly) {
  if (!HasSelectedLanguage()) Qel::GenerateInternalError();
  return RunPropertiesDialog(GetSelectedLanguage(), readOnly);
}

bool CLanguagesListControl::RunPropertiesDialog(FormsController::ILanguage* language, bool readOnly) {
  CLanguagePropertiesDialog dialog(GetParent(), m_predefined.Get(), m_userLanguages.Get(), language, readOnly);
  if (dialog.DoModal() != Qel::IDOK) return false;
  // All names are read again, not just the edited one. The placeholder has null data and keeps its
  // text.
  for (int row = 0; row < GetItemCount(); ++row)
    if (FormsController::ILanguage* shown = LanguageOfData(GetItemData(row))) SetItemText(row, 0, shown->GetName());
  return true;
}

void CLanguagesListControl::FitColumn() {
  if (GetColumnCount() > 0) SetColumnWidth(0, std::max(GetClientRect().Width(), 20));
}

// Where handled is set to false, the notification goes on to further handling after this list has
// reacted; the label-edit cases are settled here.
LRESULT CLanguagesListControl::OnListNotify(UINT, WPARAM, LPARAM lParam, bool& handled) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  switch (header->code) {
  case LVN_BEGINLABELEDIT:
    if (m_tipWnd) m_tipWnd->HideTip();
    // True refuses the edit.
    return IsSelectedLanguageEditable() ? 0 : 1;
  case LVN_ITEMCHANGED:
    // The tip would show the row's old look; it comes back when the mouse moves.
    if (m_tipWnd) {
      m_tipWnd->HideTip();
      m_tipWnd->Suppress();
    }
    FitColumn();
    handled = false;
    return 0;
  case LVN_ENDLABELEDIT: {
    auto* info = reinterpret_cast<NMLVDISPINFO*>(header);
    // No text means the edit was cancelled.
    if (!info->pszText) return 0;
    FormsController::ILanguage* language = GetLanguageAt(info->iItem);
    if (!language || FormsController::IsPredefinedLanguage(language)) return 0;
    const QString name = CheckRename(language, info->pszText->Q());
    // Zero also refuses the typed text, so after a rejected name the row keeps the old one.
    if (name.isEmpty()) return 0;
    // The rename goes through an editable copy, and the row is updated only after the commit, from
    // the language itself.
    FormsController::CFieldLanguage copy = m_userLanguages->GetEditableCopy(language);
    copy.name = name;
    m_userLanguages->CommitCopy(language, copy);
    // The row shows the trimmed name the language has now.
    SetItemText(info->iItem, 0, language->GetName());
    return 0;
  }
  case LVN_INSERTITEM:
  case LVN_DELETEITEM:
    // A row more or less can bring or remove the scroll bar and so change the client width.
    FitColumn();
    handled = false;
    return 0;
  default:
    handled = false;
    return 0;
  }
}

LRESULT CLanguagesListControl::OnListKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
  // The list would open a label editor of its own on F2, over any row: only an editable language is renamed.
  if (wParam == VK_F2) {
    EditSelectedLanguageName();
    return 0;
  }
  handled = false;
  return 0;
}

LRESULT CLanguagesListControl::OnListSize(UINT, WPARAM, LPARAM, bool& handled) {
  FitColumn();
  handled = false;
  return 0;
}

LRESULT CLanguagesListControl::OnListContextMenu(UINT, WPARAM, LPARAM lParam, bool&) {
  SetFocus();
  // With the placeholder, several rows or nothing selected there is no menu.
  if (!HasSelectedLanguage()) return 0;
  const char* name = IsSelectedLanguageEditable() ? "IDR_PM_LANGUAGE_USER" : "IDR_PM_LANGUAGE_PREDEFINED";
  CMenu menu;
  menu.LoadItems(Res::GetResourceLibrary().LoadMenu(name).items);
  QMenu* popup = menu.GetMenuItemCount() > 0 ? menu.GetSubMenu(0) : nullptr;
  if (!popup) return 0;
  // TPM_RETURNCMD returns the chosen command, or 0 if the menu was dismissed. The command is sent
  // to the parent, which carries it out as if it came from its own menu.
  const UINT command = TrackPopupMenu(popup, TPM_RETURNCMD, PointFromLParam(lParam), nullptr);
  CWindow* parent = CWindow::FromHandlePermanent(GetParent());
  if (command && parent && parent->IsWindow()) parent->SendMessage(WM_COMMAND, MAKEWPARAM(command, 0), 0);
  return 0;
}

// ---- drawing and tips

void CLanguagesListControl::DrawItem(DRAWITEMSTRUCT* draw) {
  const int row = int(draw->itemID);
  if (row < 0 || row >= GetItemCount()) return;
  // A change of focus alone is not drawn here.
  if (draw->itemAction != ODA_DRAWENTIRE && draw->itemAction != ODA_SELECT) return;
  CDC& dc = *draw->hDC;
  const Qel::CRect item = draw->rcItem;
  const int saved = dc.SaveDC();
  dc.IntersectClipRect(item);
  dc.FillSolidRect(item, GetSysColor(COLOR_WINDOW));
  const bool selected = draw->itemState & ODS_SELECTED;
  const bool focused = GetSafeHwnd()->hasFocus();
  // Painted over the window colour. The back colour depends on both selection and focus, so a
  // selected row can look different when the list loses the focus.
  dc.FillSolidRect(item, GetSelectionBackColor(focused, selected));
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(GetListItemTextColor(selected, focused));
  const int edge = GetSystemMetrics(SM_CXEDGE);
  Qel::CRect text = item;
  // The placeholder has no icon and its text starts at the left edge. GetLabelTipInfo repeats this
  // layout and must be changed along with it.
  if (!IsPlaceholderRow(row)) {
    if (CImageList* images = GetImageList(LVSIL_SMALL); images && GetItemImage(row) >= 0)
      images->Draw(&dc, GetItemImage(row), Qel::CPoint(item.left, item.top), ILD_TRANSPARENT);
    text.left += kIconWidth;
  }
  text.left += edge;
  text.right -= edge;
  // The label editor stands over the name while it is open.
  const bool editing = GetEditRow() == row && (draw->itemState & ODS_FOCUS);
  if (!editing)
    dc.DrawText(GetItemText(row, 0), &text,
                DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EDITCONTROL | DT_END_ELLIPSIS);
  // The clip and text settings are undone before the focus rectangle is drawn over the finished
  // row.
  dc.RestoreDC(saved);
  if (focused && (draw->itemState & ODS_FOCUS)) dc.DrawFocusRect(item);
}

bool CLanguagesListControl::GetLabelTipInfo(Qel::CPoint point, Qel::CUnicodeString& text, Qel::CRect& rect,
                                            int& row) const {
  // The row is written even when the result is false; the text and rectangle are meant for use
  // only on true.
  row = HitTest(point);
  if (row < 0 || row >= GetItemCount()) return false;
  Qel::CRect bounds;
  if (!GetItemRect(row, &bounds, LVIR_BOUNDS)) return false;
  const int columnRight = bounds.left + GetColumnWidth(0);
  if (point.y < bounds.top || point.y >= bounds.bottom) return false;
  const int edge = GetSystemMetrics(SM_CXEDGE);
  const int textLeft = bounds.left + (IsPlaceholderRow(row) ? 0 : kIconWidth) + edge;
  // Where the drawn name ends: the column or the window, whichever is nearer.
  const int textRight = std::min(GetListClientRect().right, columnRight) - edge;
  if (point.x < textLeft || point.x >= textRight) return false;
  text = GetItemText(row, 0);
  if (text.IsEmpty()) return false;
  // Measured in the font the rows are drawn in.
  const HFONT font = GetFont();
  const int width = QFontMetrics(font ? font->GetQFont() : GetSafeHwnd()->font()).horizontalAdvance(text.Q());
  // Only a name that is cut off gets a tip. With a row at 0, a column and client width of 120 and
  // an edge of 2, the text runs from 18 to 118: a name 100 wide fits, one of 101 gets a tip.
  if (textLeft + width <= textRight) return false;
  rect = Qel::CRect(textLeft, bounds.top, textRight, bounds.bottom);
  return true;
}

// Decides afresh whether a tip belongs under the pointer, and shows or hides it. honourSuppression
// is passed on to ShowTip, so that a tip held back after a row change can stay hidden.
void CLanguagesListControl::UpdateLabelTip(bool honourSuppression) {
  if (!m_tipWnd || !IsWindow()) return;
  // No tip while the application has no focused widget, Shift is down or a name is being edited.
  if (!QApplication::focusWidget() || GetKeyState(VK_SHIFT) < 0 || GetEditRow() != -1) {
    m_tipWnd->HideTip();
    return;
  }
  // The position is kept in screen coordinates. Until the first mouse message has arrived, the
  // cursor's own position is used.
  Qel::CPoint point = m_hasMousePos ? m_lastMousePos : Qel::CPoint(QCursor::pos());
  // A visible tip stays while the pointer is inside it, which avoids flicker as the mouse moves
  // along the name.
  if (!(m_tipWnd->IsWindowVisible() && m_tipWnd->GetTipRect().PtInRect(point))) m_tipWnd->HideTip();
  ScreenToClient(&point);
  Qel::CUnicodeString text;
  Qel::CRect rect;
  int row = -1;
  if (!GetFont() || !GetListClientRect().PtInRect(point) || !GetLabelTipInfo(point, text, rect, row)) {
    m_tipWnd->HideTip();
    return;
  }
  ClientToScreen(&rect);
  m_tipWnd->ShowTip(text, row, rect, GetFont(), GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED, honourSuppression);
}

bool CLanguagesListControl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const bool mouse = message >= WM_MOUSEMOVE && message <= WM_MOUSEWHEEL;
  // The wheel message is left out because it carries screen coordinates, while the others carry
  // client coordinates that need converting.
  if (mouse && message != WM_MOUSEWHEEL) {
    m_lastMousePos = PointFromLParam(lParam);
    ClientToScreen(&m_lastMousePos);
    m_hasMousePos = true;
  }
  if (m_tipWnd && (message == WM_MOUSEWHEEL || message == WM_RBUTTONDOWN || message == WM_LBUTTONDBLCLK ||
                   message == WM_CANCELMODE))
    m_tipWnd->HideTip();
  // The list handles the message between the two tip steps, so the update below sees the new
  // scroll position and selection. The window is tested again afterwards, since handling may have
  // destroyed it.
  const bool handled = CListCtrl::OnWndMsg(message, wParam, lParam, result);
  if (((mouse && message != WM_LBUTTONDBLCLK && message != WM_RBUTTONDOWN) || message == WM_KEYDOWN ||
       message == WM_VSCROLL || message == WM_NOTIFY) &&
      IsWindow()) {
    // A mouse move is the user's own pointing: it ends a suppression the other messages keep.
    UpdateLabelTip(message != WM_MOUSEMOVE);
  }
  return handled;
}
