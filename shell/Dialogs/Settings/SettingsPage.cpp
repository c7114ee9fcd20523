/*
 * Gives settings pages their common life cycle and the exchange of values that may differ between
 * the selected objects. A page reads its objects in LoadData, subscribes to them in OnInitDialog
 * and unsubscribes in OnDestroy, and tells its sheet when it becomes active. The exchange
 * functions take a value with a defined flag and run in three phases: loading shows the value or
 * an undecided state, validating reports bad input without storing it, and saving stores what the
 * control holds. An undecided control leaves the value itself as it was.
 */
#include "Dialogs/Settings/SettingsPage.h"

#include "Dialogs/Settings/SettingsDialog.h"

#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QScopeGuard>

using namespace Wex;

WEX_MESSAGE_MAP(CSettingsPage, CContainerPage, {MapMessage(WM_DESTROY, &CSettingsPage::OnDestroy)})

CSettingsPage::CSettingsPage(const Qel::CUnicodeString& dialogName) : CContainerPage(dialogName), m_name(dialogName) {}

CSettingsPage::~CSettingsPage() = default;

// Modified tracking follows the mode, so a read-only page doesn't report changes.
void CSettingsPage::SetReadOnly(bool readOnly) {
  m_readOnly = readOnly;
  EnableModifiedTracking(!readOnly);
}

// For callers that need the settings sheet; the methods below use dynamic_cast instead, because
// they must also work in another sheet or in none.
CSettingsDialog* CSettingsPage::GetSettingsDialog() const {
  return Qel::CheckedCast<CSettingsDialog>(GetParentSheet());
}

// Counts loading as applying, so a page that asks here before it reacts to a change also ignores
// the changes made by its own filling of the controls. Outside a settings sheet only loading
// counts.
bool CSettingsPage::IsApplying() const {
  if (m_loading) return true;
  auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet());
  return sheet && sheet->IsApplying();
}

bool CSettingsPage::LoadData() {
  m_loading = true;
  // A guard and not a plain assignment at the end, because an exception from LoadFromObjects would
  // otherwise leave the page loading for good.
  const auto loaded = qScopeGuard([this] { m_loading = false; });
  // The members have to hold the objects' values before the base class carries on with the load.
  LoadFromObjects();
  return CContainerPage::LoadData();
}

bool CSettingsPage::OnInitDialog() {
  if (m_readOnly) MakeReadOnly();
  // Paired with DetachObjects in OnDestroy: the subscription lasts as long as the window, not as
  // long as the page object.
  AttachObjects();
  return CContainerPage::OnInitDialog();
}

bool CSettingsPage::OnSetActive() {
  if (!CContainerPage::OnSetActive()) return false;
  // Reported only after the base class has agreed, so that the sheet never remembers a page that
  // refused to become active.
  if (auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet())) sheet->OnPageActivated(this);
  return true;
}

bool CSettingsPage::OnKillActive() {
  auto* sheet = dynamic_cast<CSettingsDialog*>(GetParentSheet());
  // A rebuild has already written the input or means to drop it. Validating here could hold on to
  // a page that is about to be removed.
  if (sheet && sheet->IsRebuilding()) return true;
  return ValidateData();
}

LRESULT CSettingsPage::OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) {
  // Done before the base class handles the message, so that no notice from the objects reaches a
  // page whose window is going.
  DetachObjects();
  return CContainerPage::OnDestroy(message, wParam, lParam, handled);
}

CEmptySettingsPage::CEmptySettingsPage() : CSettingsPage("IDD_SH_PROP_EMPTY") {}

// Only for an empty selection; anything else means that the caller picked the wrong page.
bool CEmptySettingsPage::AcceptsSelection(const CSettingsObjects& objects) {
  if (!objects.IsEmpty()) Qel::GenerateInternalError();
  return true;
}

void ClearSettingsSheetOf(CSettingsPage& page) {
  // A page outside a sheet (or one being taken down) has nothing to clear.
  auto* sheet = dynamic_cast<CSettingsDialog*>(page.GetParentSheet());
  // Passes false because the objects behind the page are gone and its input has nowhere to go. If
  // the sheet is just applying, ClearSelection waits until that is over.
  if (sheet && sheet->IsWindow()) sheet->ClearSelection(false);
}

// ---------------------------------------------------------------------------------------------- exchange

namespace {

inline constexpr const char* MSG_WEX_INVALID_VALUE = "MSG_WEX_INVALID_VALUE";

Qel::CUnicodeString MultipleText() { return Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION); }

Qel::CUnicodeString WindowText(CDataExchange& dx, UINT id) {
  return static_cast<CDialog*>(dx.GetDialog())->GetDlgItemText(id);
}

void SetWindowText(CDataExchange& dx, UINT id, const Qel::CUnicodeString& text) {
  dx.PrepareCtrl(id);
  dx.GetDialog()->SetDlgItemText(id, text);
}

QCheckBox* CheckBox(CDataExchange& dx, UINT id) {
  auto* box = qobject_cast<QCheckBox*>(dx.PrepareCtrl(id));
  if (!box) Qel::GenerateInternalError();
  return box;
}

// While `defined` is false, `checked` has no effect and the box shows the third state. An agreed
// value takes that state away, so a user can't click back to undecided.
void LoadCheck(CDataExchange& dx, UINT id, bool checked, bool defined) {
  // Windows' automatic check box kinds: two states for an agreed value, three while undecided.
  CheckBox(dx, id)->setTristate(!defined);
  SendMessage(dx.PrepareCtrl(id), BM_SETCHECK, defined ? (checked ? BST_CHECKED : BST_UNCHECKED) : BST_INDETERMINATE);
}

int CheckState(CDataExchange& dx, UINT id) {
  // Called for its type check alone: a control that isn't a check box ends in an internal error
  // before its state is read.
  CheckBox(dx, id);
  const int state = int(SendMessage(dx.PrepareCtrl(id), BM_GETCHECK));
  if (state < BST_UNCHECKED || state > BST_INDETERMINATE) Qel::GenerateInternalError();
  return state;
}

}  // namespace

// Has nothing to validate, since each of the three states can be saved.
void ExchangeMultiCheck(CDataExchange& dx, UINT id, bool& value, bool& defined) {
  if (dx.IsLoading()) {
    LoadCheck(dx, id, value, defined);
    return;
  }
  if (!dx.IsSaving()) return;
  const int state = CheckState(dx, id);
  if (state == BST_INDETERMINATE) {
    defined = false;
    return;
  }
  value = state == BST_CHECKED;
  defined = true;
}

// Handles one bit of a flag word, with the same bit in definedMask as its defined flag. With flags
// 5 and bit 4, unchecking gives flags 1 and sets bit 4 in the mask; an undecided box leaves flags
// at 5 and clears the mask bit.
void ExchangeMultiFlagCheck(CDataExchange& dx, UINT id, uint32_t& flags, uint32_t bit, uint32_t& definedMask) {
  const bool defined = (definedMask & bit) != 0;
  if (dx.IsLoading()) {
    LoadCheck(dx, id, (flags & bit) != 0, defined);
    return;
  }
  const int state = CheckState(dx, id);
  if (dx.IsValidating()) {
    // A box that was loaded with an agreed value must not end up undecided; one that was undecided
    // from the start may stay so.
    if (state == BST_INDETERMINATE && defined) dx.Fail(id, Qel::GetMessageText(MSG_WEX_INVALID_VALUE));
    return;
  }
  if (state == BST_INDETERMINATE) {
    definedMask &= ~bit;
    return;
  }
  if (state == BST_CHECKED)
    flags |= bit;
  else
    flags &= ~bit;
  definedMask |= bit;
}

// Maps button ids to values, with -1 reserved for no button checked, which is why the table may
// not contain it.
void ExchangeMultiRadio(CDataExchange& dx, const std::vector<std::pair<UINT, int>>& table, int& value, bool& defined) {
  for (const auto& [id, v] : table)
    if (v == -1) Qel::GenerateInternalError();
  if (dx.IsLoading()) {
    int shown = defined ? value : -1;
    dx.Radio(table, shown);
    return;
  }
  if (dx.IsValidating()) {
    if (defined) {
      // Works on a copy so that validating can't change the caller's value. An undecided group
      // isn't checked at all, because it may rightly have no button set.
      int checked = value;
      dx.Radio(table, checked);
    }
    return;
  }
  int checked = -1;
  dx.Radio(table, checked);
  defined = checked != -1;
  if (defined) value = checked;
}

// Two buttons stand for one bool, and both stay clear while the value is undecided.
void ExchangeMultiRadioBool(CDataExchange& dx, UINT yesId, UINT noId, bool& value, bool& defined) {
  HWND yes = dx.PrepareCtrl(yesId);
  HWND no = dx.PrepareCtrl(noId);
  if (dx.IsLoading()) {
    SendMessage(yes, BM_SETCHECK, defined && value ? BST_CHECKED : BST_UNCHECKED);
    SendMessage(no, BM_SETCHECK, defined && !value ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  const bool yesChecked = SendMessage(yes, BM_GETCHECK) == BST_CHECKED;
  const bool noChecked = SendMessage(no, BM_GETCHECK) == BST_CHECKED;
  if (dx.IsValidating()) {
    // Equal states mean that neither button is checked, or both; a value that was agreed needs
    // exactly one.
    if (defined && yesChecked == noChecked) dx.Fail(yesId, Qel::GetMessageText("MSG_SH_RADIO_UNCHECKED"));
    return;
  }
  if (yesChecked || noChecked) {
    value = yesChecked;
    defined = true;
  } else {
    defined = false;
  }
}

// The undecided state is shown as a fixed text, and the same text read back counts as undecided
// even if the user typed it.
void ExchangeMultiText(CDataExchange& dx, UINT id, Qel::CUnicodeString& value, bool& defined) {
  if (dx.IsLoading()) {
    SetWindowText(dx, id, defined ? value : MultipleText());
    return;
  }
  const Qel::CUnicodeString text = WindowText(dx, id);
  const bool multiple = text == MultipleText();
  if (dx.IsValidating()) {
    if (multiple && defined) dx.Fail(id, Qel::GetMessageText(MSG_WEX_INVALID_VALUE));
    return;
  }
  // Leaves the flag as it is: validation has already refused this text for a defined value, so the
  // flag is false here if validation came first.
  if (multiple) return;
  value = text;
  defined = true;
}

// Validating and saving run the same checks, and only saving stores the number. With min 1 and max
// 30, the text " 7 " is saved as 7 and "31" is reported as out of range; both limits are
// themselves allowed.
void ExchangeMultiText(CDataExchange& dx, UINT id, int& value, bool& defined, int min, int max) {
  if (dx.IsLoading()) {
    SetWindowText(dx, id, defined ? Qel::CUnicodeString::FromInt(value) : MultipleText());
    return;
  }
  Qel::CUnicodeString text = WindowText(dx, id);
  if (text == MultipleText()) {
    if (dx.IsValidating() && defined) dx.Fail(id, Qel::GetMessageText(MSG_WEX_INVALID_VALUE));
    return;
  }
  // Trims a copy, since Trim changes the string it is called on. The checks from here on rely on
  // Fail not returning.
  if (Qel::CUnicodeString(text).Trim().IsEmpty()) dx.Fail(id, Qel::GetMessageText(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT));
  int32_t parsed = 0;
  if (!text.Trim().Value(parsed)) dx.Fail(id, Qel::GetMessageText(Wex::MSG_WEX_ENTER_INTEGER));
  if (parsed < min || parsed > max)
    dx.Fail(id, Qel::CMessage(Wex::MSG_WEX_INT_RANGE, Qel::CUnicodeString::FromInt(min),
                              Qel::CUnicodeString::FromInt(max)));
  if (!dx.IsSaving()) return;
  value = parsed;
  defined = true;
}

// Works on the trimmed text, so spaces at the ends count neither towards the length nor in the
// comparison with the undecided text. With lengths 2 to 5, " abc " passes as 3 characters and is
// saved without the spaces.
void ExchangeMultiTextLimited(CDataExchange& dx, UINT id, Qel::CUnicodeString& value, bool& defined, int minLength,
                              int maxLength) {
  if (dx.IsLoading()) {
    Qel::CUnicodeString shown = defined ? value : MultipleText();
    SetWindowText(dx, id, shown.Trim());
    return;
  }
  Qel::CUnicodeString text = WindowText(dx, id);
  text.Trim();
  const bool multiple = text == MultipleText();
  if (dx.IsValidating()) {
    if (multiple) {
      if (defined) dx.Fail(id, Qel::GetMessageText(MSG_WEX_INVALID_VALUE));
      return;
    }
    // INT32_MIN and INT32_MAX stand for no limit on that side.
    const bool noMin = minLength == INT32_MIN, noMax = maxLength == INT32_MAX;
    const int length = text.Length();
    if ((noMin || length >= minLength) && (noMax || length <= maxLength)) return;
    const Qel::CUnicodeString minText = Qel::CUnicodeString::FromInt(minLength);
    const Qel::CUnicodeString maxText = Qel::CUnicodeString::FromInt(maxLength);
    // The messages go from the most specific to the general one, and the order relies on Fail not
    // returning: a minimum of 1 without a maximum asks for any text, and the last line needs both
    // limits.
    if (minLength == 1 && noMax) dx.Fail(id, Qel::GetMessageText(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT));
    if (noMin) dx.Fail(id, Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT_MAX", maxText));
    if (noMax) dx.Fail(id, Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT_MIN", minText));
    dx.Fail(id, Qel::CMessage("MSG_SH_INCORRECT_LENGTH_TEXT", minText, maxText));
  }
  if (multiple) {
    defined = false;
    return;
  }
  value = text;
  defined = true;
}

// ---------------------------------------------------------------------------------------------- lists

namespace {

// A combo box or a list box, as one.
class CListControl {
public:
  explicit CListControl(HWND control)
      : m_combo(qobject_cast<QComboBox*>(control)), m_list(qobject_cast<QListWidget*>(control)) {
    // Exactly one of the two pointers is set after this check, and the other methods rely on it
    // when they test m_combo alone.
    if (!m_combo && !m_list) Qel::GenerateInternalError();
  }
  int Count() const { return m_combo ? m_combo->count() : m_list->count(); }
  int CurSel() const {
    if (m_combo) return m_combo->currentIndex();
    // A list can keep a current item that is no longer selected, so both are asked; without a
    // selection the result is -1, as for a combo box.
    return m_list->currentItem() && m_list->currentItem()->isSelected() ? m_list->currentRow() : -1;
  }
  // Signals are blocked so that handlers on the page don't take this for a choice by the user. An
  // index of -1, as the Find methods return for no match, leaves nothing selected.
  void Select(int index) {
    const QSignalBlocker quiet(m_combo ? static_cast<QObject*>(m_combo) : m_list);
    if (m_combo) {
      m_combo->setCurrentIndex(index);
    } else {
      m_list->clearSelection();
      m_list->setCurrentRow(index);
    }
  }
  std::intptr_t Data(int index) const {
    if (index < 0) Qel::GenerateInternalError();
    // Past the end the answer is -1, so an entry whose own data is -1 can't be told from a missing
    // one.
    if (index >= Count()) return -1;
    return std::intptr_t(m_combo ? m_combo->itemData(index).toLongLong()
                                 : m_list->item(index)->data(Qt::UserRole).toLongLong());
  }
  Qel::CUnicodeString Text(int index) const {
    if (index < 0) Qel::GenerateInternalError();
    return m_combo ? m_combo->itemText(index) : m_list->item(index)->text();
  }
  void Insert(int index, const Qel::CUnicodeString& text, std::intptr_t data) {
    if (m_combo) {
      m_combo->insertItem(index, text, QVariant::fromValue<qlonglong>(data));
    } else {
      // The list widget takes ownership of the item on insertion.
      auto* item = new QListWidgetItem(text);
      item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(data));
      m_list->insertItem(index, item);
    }
  }
  // takeItem hands the item back to the caller, which is why the list box branch has to delete it.
  void Delete(int index) {
    if (index < 0) Qel::GenerateInternalError();
    const QSignalBlocker quiet(m_combo ? static_cast<QObject*>(m_combo) : m_list);
    if (m_combo)
      m_combo->removeItem(index);
    else
      delete m_list->takeItem(index);
  }
  int FindData(std::intptr_t data) const {
    for (int i = 0; i < Count(); ++i)
      if (Data(i) == data) return i;
    return -1;
  }
  int FindText(const Qel::CUnicodeString& text) const {
    for (int i = 0; i < Count(); ++i)
      if (Text(i) == text) return i;
    return -1;
  }

private:
  QComboBox* m_combo;
  QListWidget* m_list;
};

// The undecided entry first in the list, selected.
void ShowMultipleEntry(CListControl& list) {
  // Only position 0 is looked at, because this is where the entry is put; loading again therefore
  // doesn't add a second one.
  if (list.Count() == 0 || list.Data(0) != MultipleSelectionItemData)
    list.Insert(0, MultipleText(), MultipleSelectionItemData);
  list.Select(list.FindData(MultipleSelectionItemData));
}

// Called once a real choice has been saved, after which undecided is no longer offered.
void RemoveMultipleEntry(CListControl& list) {
  if (list.Count() > 0 && list.Data(0) == MultipleSelectionItemData) list.Delete(0);
}

}  // namespace

// Selects by the entry's text. A defined value that isn't in the list leaves nothing selected, and
// saving then reports the missing choice, as validating lets it pass.
void ExchangeMultiListText(CDataExchange& dx, UINT id, Qel::CUnicodeString& value, bool& defined) {
  CListControl list(dx.PrepareCtrl(id));
  if (dx.IsLoading()) {
    if (defined)
      list.Select(list.FindText(value));
    else
      ShowMultipleEntry(list);
    return;
  }
  const int selected = list.CurSel();
  if (dx.IsValidating()) return;
  if (selected < 0) dx.Fail(id, Qel::GetMessageText("MSG_SH_NO_LIST_SELECTION"));
  const Qel::CUnicodeString text = list.Text(selected);
  // Compares text and not item data, so a regular entry worded like the undecided one would count
  // as undecided too.
  if (text == MultipleText()) {
    defined = false;
    return;
  }
  value = text;
  defined = true;
  // Runs only after the text has been read, because removing entry 0 moves the indexes of the
  // others down by one.
  RemoveMultipleEntry(list);
}

// Selects by item data, so entries may share a text or be translated. The data value of the
// undecided entry is reserved, and loading it as a defined value is an internal error.
void ExchangeMultiListData(CDataExchange& dx, UINT id, std::intptr_t& value, bool& defined) {
  CListControl list(dx.PrepareCtrl(id));
  if (dx.IsLoading()) {
    if (!defined) {
      ShowMultipleEntry(list);
      return;
    }
    if (value == MultipleSelectionItemData) Qel::GenerateInternalError();
    list.Select(list.FindData(value));
    return;
  }
  const int selected = list.CurSel();
  if (dx.IsValidating()) return;
  if (selected < 0) dx.Fail(id, Qel::GetMessageText("MSG_SH_NO_LIST_SELECTION"));
  const std::intptr_t data = list.Data(selected);
  if (data == MultipleSelectionItemData) {
    defined = false;
    return;
  }
  value = data;
  defined = true;
  RemoveMultipleEntry(list);
}

Qel::CUnicodeString GetYesNoText(bool yes) { return Qel::GetMessageText(yes ? "MSG_SH_YES" : "MSG_SH_NO"); }

// Starts at the node itself and climbs through the parents. The nearest section decides, even if
// an outer one would answer differently; a null node or a chain without a section gives false.
bool HasFlexibleLayout(FormsController::ITemplateNode* node) {
  for (Qel::CPtr<FormsController::ITemplateNode> n(node); n; n = n->GetParent())
    if (auto* section = dynamic_cast<FormsController::ISectionTemplate*>(n.Get()))
      return section->HasFlexibleDescription();
  return false;
}
