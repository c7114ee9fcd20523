/*
 * Embeds dialogs as child widgets and reports user edits to the page that holds them. Creation
 * attaches the new widget to its dialog object and then runs initialisation. Later commands and
 * notifications go through the base class first, and those that count as a change of value mark
 * the page as modified. The editable flag both sets the state of the controls and decides whether
 * changes are reported.
 */
#include "Views/NestedDialog.h"

#include "Views/ContainerPage.h"
#include "Views/ListTools.h"

#include "QelError.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

using namespace Wex;

namespace {

// Making a child names the dialog's own hooks for its widget; a class of the dialog's kind may name them.
struct CChildDialogHooks : CDialog {
  static constexpr auto createWidget = &CChildDialogHooks::CreateDialogWidget;
  static constexpr auto ownsWidget = &CChildDialogHooks::SetOwnsWidget;
};

// The low four bits of the style hold the button kind, so a style of 0x50010009 gives 9,
// BS_AUTORADIOBUTTON. A button with no window object is judged by its Qt class.
DWORD ButtonKind(HWND button) {
  if (CWindow* window = CWindow::FromHandlePermanent(button)) return window->GetStyle() & 0xF;
  if (qobject_cast<QRadioButton*>(button)) return BS_AUTORADIOBUTTON;
  return BS_PUSHBUTTON;
}

}  // namespace

// Notification codes overlap between control kinds (CBN_SELCHANGE and LBN_SELCHANGE are both 1),
// so the control's class is settled before the code is compared. A click counts for radio buttons
// and check boxes but not for push buttons.
bool IsControlChangeCommand(WPARAM wParam, HWND control) {
  if (!control) return false;
  const UINT code = HIWORD(wParam);
  if (qobject_cast<QLineEdit*>(control) || qobject_cast<QPlainTextEdit*>(control)) return code == EN_CHANGE;
  if (qobject_cast<QAbstractButton*>(control)) {
    const DWORD kind = ButtonKind(control);
    const bool radio = kind == BS_RADIOBUTTON || kind == BS_AUTORADIOBUTTON;
    return (radio || IsCheckBoxWindow(control)) && code == BN_CLICKED;
  }
  if (qobject_cast<QComboBox*>(control)) return code == CBN_SELCHANGE || code == CBN_EDITCHANGE;
  if (qobject_cast<QListView*>(control)) return code == LBN_SELCHANGE;
  return false;
}

// A null header or sender gives false. Qt's date-only and time-only editors derive from
// QDateTimeEdit and match too.
bool IsControlChangeNotification(const NMHDR* header) {
  return header && qobject_cast<QDateTimeEdit*>(header->hwndFrom) && header->code == DTN_DATETIMECHANGE;
}

// The control must not be null. Text editors come before the general test because QPlainTextEdit
// and QTextEdit are also scroll areas and would otherwise be disabled instead of made read-only.
void SetControlEditable(HWND control, bool editable) {
  if (qobject_cast<QLabel*>(control)) return;
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return edit->setReadOnly(!editable);
  if (auto* edit = qobject_cast<QPlainTextEdit*>(control)) return edit->setReadOnly(!editable);
  if (auto* edit = qobject_cast<QTextEdit*>(control)) return edit->setReadOnly(!editable);
  const bool isControl = qobject_cast<QAbstractButton*>(control) || qobject_cast<QComboBox*>(control) ||
                         qobject_cast<QAbstractScrollArea*>(control) || qobject_cast<QAbstractSpinBox*>(control) ||
                         qobject_cast<QAbstractSlider*>(control) || CWindow::FromHandlePermanent(control);
  if (isControl) return control->setEnabled(editable);
  // A group box or a layout frame has no control kind of its own here; what sits in it is what the
  // dialog's author placed beside it.
  for (QWidget* child : control->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) SetControlEditable(child, editable);
}

CNestedDialog::CNestedDialog(const Qel::CUnicodeString& templateName) : CDialog(templateName) {}

CNestedDialog::~CNestedDialog() = default;

HWND CreateChildDialog(CDialog& dialog, HWND parent) {
  if (!parent) Qel::GenerateInternalError();
  QWidget* widget = (dialog.*CChildDialogHooks::createWidget)(parent);
  if (!widget) Qel::GenerateInternalError();
  // Drops any top-level window type so the widget sits inside its parent; Create raises an error
  // if it is still a window.
  widget->setWindowFlags(Qt::Widget);
  // Attaching must precede WM_INITDIALOG, which is sent through the dialog's own handle.
  dialog.Attach(widget);
  (dialog.*CChildDialogHooks::ownsWidget)(true);
  dialog.SendMessage(WM_INITDIALOG);
  return dialog.GetSafeHwnd();
}

HWND CNestedDialog::Create(HWND parent) {
  CreateChildDialog(*this, parent);
  if (!IsWindow() || GetSafeHwnd()->isWindow()) Qel::GenerateInternalError();
  return GetSafeHwnd();
}

// Before the window exists only the flag is stored.
void CNestedDialog::SetEditable(bool editable) {
  m_editable = editable;
  if (!IsWindow()) return;
  for (QWidget* child : GetSafeHwnd()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (!child->isWindow()) SetControlEditable(child, editable);
}

// The direct parent must be attached to a CContainerPage; any other parent raises an internal
// error.
CContainerPage* CNestedDialog::GetContainerPage() const {
  auto* page = dynamic_cast<CContainerPage*>(CWindow::FromHandlePermanent(GetParent()));
  if (!page) Qel::GenerateInternalError();
  return page;
}

void CNestedDialog::MarkContainerModified() {
  if (!IsWindow()) Qel::GenerateInternalError();
  GetContainerPage()->SetModified(true);
}

// The base handler runs first and may close the dialog, so the window and parent are tested
// afterwards, before the page is looked up.
bool CNestedDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const bool result = CDialog::OnCommand(wParam, lParam);
  if (m_editable && IsWindow() && GetParent() && GetContainerPage()->IsModifiedTrackingEnabled() &&
      IsChangeCommand(wParam, reinterpret_cast<HWND>(lParam)))
    MarkContainerModified();
  return result;
}

bool CNestedDialog::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  const bool handled = CDialog::OnNotify(wParam, lParam, result);
  if (m_editable && IsWindow() && GetParent() && GetContainerPage()->IsModifiedTrackingEnabled() &&
      IsChangeNotification(wParam, reinterpret_cast<const NMHDR*>(lParam)))
    MarkContainerModified();
  return handled;
}

bool CNestedDialog::IsChangeCommand(WPARAM wParam, HWND control) { return IsControlChangeCommand(wParam, control); }

bool CNestedDialog::IsChangeNotification(WPARAM, const NMHDR* header) { return IsControlChangeNotification(header); }
