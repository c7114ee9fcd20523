#include "WexDialog.h"
#include "WexInternal.h"

#include <QLayout>

#include "ResourceLibrary.h"
#include "WexHtmlHelp.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QUiLoader>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>

namespace Wex {

void ReplaceTemplateStandIn(QWidget* standIn, QWidget* widget) {
  QEL_ASSERT(standIn && widget && standIn != widget);
  QWidget* parent = standIn->parentWidget();
  QEL_ASSERT(parent);
  if (widget->parentWidget() != parent) widget->setParent(parent);
  widget->setGeometry(standIn->geometry());
  widget->setSizePolicy(standIn->sizePolicy());
  widget->setMinimumSize(standIn->minimumSize());
  widget->setProperty("ctrlId", standIn->property("ctrlId"));
  if (QLayout* layout = parent->layout()) delete layout->replaceWidget(standIn, widget, Qt::FindChildrenRecursively);
  // A label that names the stand-in as its buddy names the control now; without a buddy its mnemonic would show as
  // a literal '&'.
  for (QLabel* label : standIn->window()->findChildren<QLabel*>())
    if (label->buddy() == standIn) label->setBuddy(widget);
  QWidget::setTabOrder(standIn, widget);
  delete standIn;
}

HWND CreateInPlaceOfStandIn(CWindow& window, QWidget* standIn, DWORD style) {
  QEL_ASSERT(standIn);
  const UINT id = standIn->property("ctrlId").toUInt();
  style |= DWORD(standIn->property("wexStyle").toUInt());
  HWND widget = window.Create(standIn->parentWidget(), Qel::CRect(standIn->geometry()), {}, style, 0, id);
  QEL_ASSERT(widget);
  ReplaceTemplateStandIn(standIn, widget);
  return widget;
}

QByteArray ResolveTemplateTexts(const QByteArray& data) {
  // A text of a template names its key in the program's texts (<string id="KEY">); the English written beside it
  // is what a designer reads, the key's text is what the user reads, in the interface language.
  QXmlStreamReader reader(data);
  QByteArray resolved;
  QXmlStreamWriter writer(&resolved);
  bool replacing = false;
  while (!reader.atEnd()) {
    reader.readNext();
    if (reader.hasError()) return data;  // the loader reports the damage itself
    if (reader.isStartElement() && reader.name() == QLatin1String("string")) {
      const Qel::CUnicodeString key = reader.attributes().value(QLatin1String("id")).toString();
      writer.writeCurrentToken(reader);
      if (!key.IsEmpty() && Qel::MessageExists(key)) {
        writer.writeCharacters(Qel::GetMessageText(key).Q());
        replacing = true;
      }
      continue;
    }
    if (replacing && reader.isCharacters()) continue;
    if (replacing && reader.isEndElement()) replacing = false;
    writer.writeCurrentToken(reader);
  }
  return resolved;
}

QWidget* LoadDialogTemplate(const QByteArray& data, QWidget* parent) {
  QByteArray bytes = ResolveTemplateTexts(data);
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::ReadOnly);
  QUiLoader loader;
  QWidget* widget = loader.load(&buffer, parent);
  if (!widget) Qel::GenerateInternalError();
  ConnectControlNotifications(widget);
  return widget;
}

// ---------------------------------------------------------------------------------------------- exchange

HWND CDataExchange::PrepareCtrl(UINT id) {
  HWND control = m_dialog->GetDlgItem(id);
  QEL_ASSERT(control);
  return control;
}

void CDataExchange::Fail(UINT id, const Qel::CUnicodeString& text, bool selectText) {
  HWND control = m_dialog->GetDlgItem(id);
  Qel::MessageBoxW(text, Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, m_dialog->GetSafeHwnd());
  if (control) {
    control->setFocus(Qt::OtherFocusReason);
    if (auto* e = qobject_cast<QLineEdit*>(control); e && selectText) e->selectAll();
  }
  throw CDataExchangeFailure(id);
}

namespace {
Qel::CUnicodeString ReadText(HWND control) {
  const LRESULT length = SendMessage(control, WM_GETTEXTLENGTH);
  std::vector<char16_t> buffer(size_t(length) + 1);
  SendMessage(control, WM_GETTEXT, buffer.size(), LPARAM(buffer.data()));
  return Qel::CUnicodeString(buffer.data());
}
}  // namespace

void CDataExchange::Text(UINT id, Qel::CUnicodeString& value) {
  HWND control = PrepareCtrl(id);
  if (IsLoading()) {
    SendMessage(control, WM_SETTEXT, 0, LPARAM(value.Ptr()));
    return;
  }
  if (IsSaving()) value = ReadText(control);
}

void CDataExchange::NotEmptyText(UINT id, Qel::CUnicodeString& value) {
  if (IsLoading()) {
    Text(id, value);
    return;
  }
  const Qel::CUnicodeString text = ReadText(PrepareCtrl(id));
  Qel::CUnicodeString trimmed = text;
  if (trimmed.Trim().IsEmpty()) Fail(id, Qel::CMessage(MSG_WEX_NEED_NOT_EMPTY_TEXT));
  if (IsSaving()) value = text;
}

void CDataExchange::Int(UINT id, int& value) {
  if (IsLoading()) {
    Qel::CUnicodeString text = Qel::CUnicodeString::FromInt(value);
    Text(id, text);
    return;
  }
  Qel::CUnicodeString text = ReadText(PrepareCtrl(id));
  int32_t parsed = 0;
  if (!text.Trim().Value(parsed)) Fail(id, Qel::CMessage(MSG_WEX_ENTER_INTEGER));
  if (IsSaving()) value = parsed;
}

void CDataExchange::Int(UINT id, int& value, int min, int max) {
  if (IsLoading()) {
    Int(id, value);
    return;
  }
  Qel::CUnicodeString text = ReadText(PrepareCtrl(id));
  int32_t parsed = 0;
  if (!text.Trim().Value(parsed) || parsed < min || parsed > max)
    Fail(id, Qel::CMessage(MSG_WEX_INT_RANGE, Qel::CUnicodeString::FromInt(min), Qel::CUnicodeString::FromInt(max)));
  if (IsSaving()) value = parsed;
}

void CDataExchange::Check(UINT id, int& value) {
  HWND control = PrepareCtrl(id);
  if (IsLoading()) {
    QEL_ASSERT(value >= BST_UNCHECKED && value <= BST_INDETERMINATE);
    SendMessage(control, BM_SETCHECK, WPARAM(value));
    return;
  }
  const int state = int(SendMessage(control, BM_GETCHECK));
  if (IsSaving()) value = state;
}

void CDataExchange::Check(UINT id, bool& value) {
  int state = value ? BST_CHECKED : BST_UNCHECKED;
  Check(id, state);
  if (IsSaving()) value = state == BST_CHECKED;
}

void CDataExchange::Radio(const std::vector<std::pair<UINT, int>>& table, int& value) {
  if (IsLoading()) {
    for (const auto& [id, v] : table)
      SendMessage(PrepareCtrl(id), BM_SETCHECK, v == value ? BST_CHECKED : BST_UNCHECKED);
    return;
  }
  for (const auto& [id, v] : table)
    if (SendMessage(PrepareCtrl(id), BM_GETCHECK) == BST_CHECKED) {
      if (IsSaving()) value = v;
      return;
    }
}

void CDataExchange::ListData(UINT id, std::intptr_t& value) {
  HWND control = PrepareCtrl(id);
  auto* combo = qobject_cast<QComboBox*>(control);
  auto* list = qobject_cast<QListWidget*>(control);
  QEL_ASSERT(combo || list);
  if (IsLoading()) {
    const QSignalBlocker quiet(control);
    if (combo) {
      int found = -1;
      for (int i = 0; i < combo->count(); ++i)
        if (combo->itemData(i).toLongLong() == value) found = i;
      combo->setCurrentIndex(found);
    } else {
      list->clearSelection();
      list->setCurrentRow(-1);
      for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->data(Qt::UserRole).toLongLong() == value) list->setCurrentRow(i);
    }
    return;
  }
  std::intptr_t data = -1;
  if (combo && combo->currentIndex() >= 0) data = std::intptr_t(combo->currentData().toLongLong());
  if (list && list->currentItem() && list->currentItem()->isSelected())
    data = std::intptr_t(list->currentItem()->data(Qt::UserRole).toLongLong());
  if (IsSaving()) value = data;
}

// ---------------------------------------------------------------------------------------------- CDialog

WEX_MESSAGE_MAP(CDialog, CFrameWindow,
                {MapMessage(WM_INITDIALOG, &CDialog::OnInitDialogMessage),
                 MapMessage(WM_CLOSE, &CDialog::OnCloseMessage), MapCommand(UINT(Qel::IDOK), &CDialog::OnOKCommand),
                 MapCommand(UINT(Qel::IDCANCEL), &CDialog::OnCancelCommand)})

CDialog::CDialog(const Qel::CUnicodeString& templateKey) : m_templateKey(templateKey) {}

CDialog::~CDialog() = default;

QWidget* CDialog::CreateDialogWidget(QWidget* parent) {
  QByteArray data;
  if (!m_templateFile.isEmpty()) {
    QFile file(m_templateFile);
    if (!file.open(QIODevice::ReadOnly)) Qel::ThrowFileException(m_templateFile, file.errorString());
    data = file.readAll();
  } else {
    data = Res::GetResourceLibrary().GetDialogTemplate(m_templateKey);
  }
  return LoadDialogTemplate(data, parent);
}

bool CDialog::SetUpWidget(QWidget* widget) {
  QEL_ASSERT(widget);
  if (!widget->isWindow()) widget->setWindowFlags(Qt::Dialog);
  Attach(widget);
  SetOwnsWidget(true);
  m_closeRequested = false;
  m_result = 0;
  SendMessage(WM_INITDIALOG);
  // A template's size is a guess made with one font; the laid-out text decides: the dialog opens at least as
  // large as its layout wants, so that no label or list is cut.
  if (IsWindow() && widget->layout()) {
    QSize wanted = widget->sizeHint();
    // Wrapped texts want the height of the width they get, not of the narrow width their hint was made at.
    if (QLayout* layout = widget->layout(); layout->hasHeightForWidth())
      wanted.setHeight(layout->totalHeightForWidth(std::max(widget->width(), wanted.width())));
    widget->resize(widget->size().expandedTo(wanted));
  }
  return IsWindow();
}

HWND CDialog::Create(HWND parent) {
  m_modal = false;
  if (!SetUpWidget(CreateDialogWidget(parent))) return nullptr;
  if (m_closeRequested) {
    DestroyWindow();
    return nullptr;
  }
  GetSafeHwnd()->show();
  return GetSafeHwnd();
}

int CDialog::DoModal(HWND parent) {
  QEL_ASSERT(!IsWindow());
  if (!parent) parent = CModalState::GetCurrentModalWindow();
  if (!parent) parent = Qel::GetMainWindow();
  m_modal = true;
  if (!SetUpWidget(CreateDialogWidget(parent))) return -1;
  int result = m_result;
  if (!m_closeRequested) {
    QWidget* widget = GetSafeHwnd();
    CModalState state(widget, parent);
    widget->show();
    Internal::ActivateWindow(widget);
    result = m_loop.RunModalLoop(widget, 0);
    state.End();
    if (!m_closeRequested) result = -1;
  }
  m_modal = false;
  DestroyWindow();
  return result;
}

void CDialog::CloseDialog(int result) {
  m_result = result;
  m_closeRequested = true;
  if (m_modal) {
    if (IsWindow()) GetSafeHwnd()->hide();
    if (m_loop.IsRunning()) m_loop.EndModalLoop(result);
  } else if (IsWindow() && GetSafeHwnd()->isVisible()) {
    DestroyWindow();
  }
}

bool CDialog::OnInitDialog() {
  LoadData();
  DoUpdateUI();
  return true;
}

void CDialog::OnOK() {
  if (ValidateData() && SaveData()) CloseDialog(Qel::IDOK);
}

void CDialog::OnCancel() { CloseDialog(Qel::IDCANCEL); }

void CDialog::OnIdleUpdate() {
  CFrameWindow::OnIdleUpdate();
  if (IsWindow()) DoUpdateUI();
}

bool CDialog::Exchange(CDataExchange::TMode mode) {
  CDataExchange dx(this, mode);
  try {
    DoDataExchange(dx);
  } catch (const CDataExchangeFailure&) {
    return false;
  }
  return true;
}

LRESULT CDialog::OnInitDialogMessage(UINT, WPARAM, LPARAM, bool&) {
  // When it answers true, the window's first control takes the focus as the window is shown.
  return OnInitDialog();
}

LRESULT CDialog::OnCloseMessage(UINT, WPARAM, LPARAM, bool&) {
  OnCancel();
  return 0;
}

void CDialog::SetDlgItemText(UINT id, const Qel::CUnicodeString& text) {
  if (HWND c = GetDlgItem(id)) {
    const QSignalBlocker quiet(c);
    Wex::SendMessage(c, WM_SETTEXT, 0, LPARAM(text.Ptr()));
    if (qobject_cast<QLineEdit*>(c) || qobject_cast<QPlainTextEdit*>(c)) {
      // Setting an edit's text notifies like typing does.
    }
  }
}

Qel::CUnicodeString CDialog::GetDlgItemText(UINT id) const {
  HWND c = GetDlgItem(id);
  if (!c) return {};
  const LRESULT length = Wex::SendMessage(c, WM_GETTEXTLENGTH);
  std::vector<char16_t> buffer(size_t(length) + 1);
  Wex::SendMessage(c, WM_GETTEXT, buffer.size(), LPARAM(buffer.data()));
  return Qel::CUnicodeString(buffer.data());
}

void CDialog::SetDlgItemInt(UINT id, int value) { SetDlgItemText(id, Qel::CUnicodeString::FromInt(value)); }

int CDialog::GetDlgItemInt(UINT id, bool* ok) const {
  int32_t value = 0;
  const bool parsed = GetDlgItemText(id).Trim().Value(value);
  if (ok) *ok = parsed;
  return parsed ? value : 0;
}

void CDialog::CheckDlgButton(UINT id, int state) {
  if (HWND c = GetDlgItem(id)) Wex::SendMessage(c, BM_SETCHECK, WPARAM(state));
}

int CDialog::IsDlgButtonChecked(UINT id) const {
  HWND c = GetDlgItem(id);
  return c ? int(Wex::SendMessage(c, BM_GETCHECK)) : 0;
}

void CDialog::CheckRadioButton(UINT first, UINT last, UINT checked) {
  for (UINT id = first; id <= last; ++id) CheckDlgButton(id, id == checked ? BST_CHECKED : BST_UNCHECKED);
}

void CDialog::GotoDlgCtrl(HWND control) {
  if (!control) return;
  control->setFocus(Qt::TabFocusReason);
  if (auto* e = qobject_cast<QLineEdit*>(control)) e->selectAll();
}

void CDialog::SetDefID(UINT id) {
  if (!IsWindow()) return;
  for (QPushButton* b : GetSafeHwnd()->findChildren<QPushButton*>()) b->setDefault(Wex::GetDlgCtrlID(b) == id);
}

UINT CDialog::GetDefID() const {
  if (!IsWindow()) return 0;
  for (QPushButton* b : GetSafeHwnd()->findChildren<QPushButton*>())
    if (b->isDefault()) return Wex::GetDlgCtrlID(b);
  return Qel::IDOK;
}

namespace {

// The dialog a widget belongs to: the nearest dialog of the library above it (a page, a dialog hosted in a page or
// pane, or the window itself).
const CDialog* OwningDialog(QWidget* widget) {
  for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* dialog = dynamic_cast<const CDialog*>(CWindow::FromHandlePermanent(w))) return dialog;
  return nullptr;
}

// The default push button that is the dialog's own and shown: not one of a page, nor of a dialog hosted inside it,
// which belong to their own dialogs.
QPushButton* OwnDefaultButton(const CDialog& dialog) {
  QWidget* window = dialog.GetSafeHwnd();
  for (QPushButton* button : window->findChildren<QPushButton*>())
    if (button->isDefault() && button->isVisibleTo(window) && OwningDialog(button) == &dialog) return button;
  return nullptr;
}

}  // namespace

bool CDialog::PreTranslateMessage(MSG* msg) {
  if (CFrameWindow::PreTranslateMessage(msg)) return true;
  if (msg->message != WM_KEYDOWN || !IsWindow()) return false;
  // A control that answers the dialog-code query with "all keys" (an in-place editor) takes Escape and Return
  // itself; the widget says so with the property wexWantAllKeys.
  if (msg->hwnd && msg->hwnd->property("wexWantAllKeys").toBool()) return false;
  // A dialog that is a part of another window (hosted in a page or a pane) is not closed by a key: Escape, and
  // Return without a default button of its own, go on to the window it sits in.
  const bool part = !GetSafeHwnd()->isWindow();
  if (msg->wParam == WPARAM(VK_ESCAPE)) {
    // A drop-down that is open takes its own Escape.
    if (auto* combo = qobject_cast<QComboBox*>(GetFocus()); combo && combo->view() && combo->view()->isVisible())
      return false;
    if (part) return false;
    SendMessage(WM_COMMAND, MAKEWPARAM(Qel::IDCANCEL, BN_CLICKED), 0);
    return true;
  }
  if (msg->wParam == WPARAM(VK_RETURN)) {
    HWND focus = GetFocus();
    if (qobject_cast<QPlainTextEdit*>(focus) || qobject_cast<QTextEdit*>(focus)) return false;
    if (auto* button = qobject_cast<QPushButton*>(focus); button && GetSafeHwnd()->isAncestorOf(button)) {
      button->click();
      return true;
    }
    // The own default button is pressed as a click presses it, so that a button that answers its click alone (a
    // sheet's Next or Finish) answers Return too.
    if (QPushButton* own = OwnDefaultButton(*this)) {
      if (own->isEnabled()) own->click();
      return true;
    }
    if (part) return false;
    const UINT id = GetDefID();
    HWND button = GetDlgItem(id);
    if (button && !button->isEnabled()) return true;
    SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), LPARAM(button));
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------------------------- pages

WEX_MESSAGE_MAP(CPropertyPage, CDialog, {})

CPropertyPage::CPropertyPage(const Qel::CUnicodeString& templateKey, const Qel::CUnicodeString& caption)
    : CDialog(templateKey), m_caption(caption) {}

QWidget* CPropertyPage::PrepareWidget(CPropertySheet* sheet, QWidget* parent) {
  m_sheet = sheet;
  if (!m_preparedWidget && !IsWindow()) {
    m_preparedWidget = CreateDialogWidget(parent);
    // The page is a part of the sheet, not a window of its own.
    m_preparedWidget->setWindowFlags(Qt::Widget);
    if (m_caption.IsEmpty()) m_caption = m_preparedWidget->windowTitle();
  }
  return IsWindow() ? GetSafeHwnd() : m_preparedWidget.data();
}

HWND CPropertyPage::CreatePage() {
  if (IsWindow()) return GetSafeHwnd();
  QEL_ASSERT(m_preparedWidget);
  QWidget* widget = m_preparedWidget.data();
  m_preparedWidget.clear();
  Attach(widget);
  SetOwnsWidget(true);
  SendMessage(WM_INITDIALOG);
  return GetSafeHwnd();
}

bool CPropertyPage::IsWizard() const { return m_sheet && m_sheet->IsWizard(); }

bool CPropertyPage::OnSetActive() {
  if (!m_loaded) {
    m_loaded = true;
    DoUpdateUI();
  }
  return true;
}

bool CPropertyPage::OnKillActive() { return ValidateData() && SaveData(); }

bool CPropertyPage::OnApply() {
  SetModified(false);
  return true;
}

void CPropertyPage::SetModified(bool modified) {
  m_modified = modified;
  if (m_sheet) m_sheet->OnPageModified();
}

void CPropertyPage::OnCancel() {
  if (m_sheet) m_sheet->OnCancel();
}

bool CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* header = reinterpret_cast<NMHDR*>(lParam);
  if (header && header->hwndFrom == nullptr && m_sheet) {
    if (CDialog::OnNotify(wParam, lParam, result)) return true;
    switch (header->code) {
    case PSN_SETACTIVE:
      *result = OnSetActive() ? 0 : -1;
      return true;
    case PSN_KILLACTIVE:
      *result = OnKillActive() ? 0 : 1;
      return true;
    case PSN_APPLY:
      *result = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
      return true;
    case PSN_RESET:
      OnReset();
      *result = 0;
      return true;
    default:
      break;
    }
  }
  return CDialog::OnNotify(wParam, lParam, result);
}

// ---------------------------------------------------------------------------------------------- sheet

namespace {

// The help topic of a page: the one its window names (property wexHelpTopic), else its template key followed by
// "_default", which the help folder's alias table leads to the page that describes it.
Qel::CUnicodeString HelpTopicOf(const CPropertyPage& page) {
  if (page.IsWindow())
    if (const QString named = page.GetSafeHwnd()->property("wexHelpTopic").toString(); !named.isEmpty()) return named;
  return page.GetTemplateKey() + "_default";
}

// Shows the active page's help topic in the program's help; a topic without a page is an error for the user.
void ShowActivePageHelp(CPropertySheet& sheet) {
  CHtmlHelp* help = CHtmlHelp::GetCurrentHelp();
  CPropertyPage* page = sheet.GetActivePage();
  if (!help || !page) return;
  const Qel::CUnicodeString topic = HelpTopicOf(*page);
  switch (help->DisplayTopic(sheet.GetSafeHwnd(), topic)) {
  case CHtmlHelp::HDR_Opened:
    return;
  case CHtmlHelp::HDR_PageMissing:
    throw Qel::CError("ERR_WEX_HELP_NOT_FOUND", {topic, help->GetLastPage()});
  case CHtmlHelp::HDR_NotLaunched:
    throw Qel::CError("ERR_WEX_HELP_NOT_OPENED", {help->GetLastPage()});
  }
}

}  // namespace

WEX_MESSAGE_MAP(CPropertySheet, CDialog, {MapCommand(ID_APPLY_NOW, &CPropertySheet::OnApplyNow)})

CPropertySheet::CPropertySheet(const Qel::CUnicodeString& caption, bool wizard)
    : m_caption(caption), m_wizard(wizard) {}

CPropertySheet::~CPropertySheet() = default;

void CPropertySheet::AddPage(CPropertyPage* page) {
  QEL_ASSERT(page);
  m_pages.push_back(page);
  if (m_tabs) AddTab(page);
}

void CPropertySheet::AddTab(CPropertyPage* page) {
  // Each page sits in a holder of its own so that the tab exists before the page's window does.
  auto* holder = new QWidget;
  auto* layout = new QVBoxLayout(holder);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page->PrepareWidget(this, holder));
  const bool switching = m_switching;
  m_switching = true;
  m_tabs->addTab(holder, page->GetCaption());
  m_switching = switching;
}

void CPropertySheet::RemovePage(int index) {
  QEL_ASSERT(index >= 0 && index < GetPageCount());
  CPropertyPage* page = GetPage(index);
  m_pages.erase(m_pages.begin() + index);
  if (m_active == index)
    m_active = -1;
  else if (m_active > index)
    --m_active;
  if (page->IsWindow()) page->DestroyWindow();
  delete page->m_preparedWidget.data();
  page->m_sheet = nullptr;
  if (m_tabs) {
    const bool switching = m_switching;
    m_switching = true;
    QWidget* holder = m_tabs->widget(index);
    m_tabs->removeTab(index);
    delete holder;
    m_switching = switching;
  }
}

void CPropertySheet::PressButton(int button) {
  switch (button) {
  case PSBTN_OK:
    SendMessage(WM_COMMAND, MAKEWPARAM(Qel::IDOK, BN_CLICKED), LPARAM(GetDlgItem(Qel::IDOK)));
    break;
  case PSBTN_CANCEL:
    SendMessage(WM_COMMAND, MAKEWPARAM(Qel::IDCANCEL, BN_CLICKED), LPARAM(GetDlgItem(Qel::IDCANCEL)));
    break;
  case PSBTN_APPLYNOW:
    SendMessage(WM_COMMAND, MAKEWPARAM(ID_APPLY_NOW, BN_CLICKED), LPARAM(GetDlgItem(ID_APPLY_NOW)));
    break;
  default:
    Qel::GenerateInternalError();
  }
}

void CPropertySheet::CancelToClose() {
  if (!IsWindow()) return;
  // The sheet's own button: a dialog that a page showed and has just closed (a chooser) is deleted only later and
  // still holds a Cancel button of its own among the sheet's descendants.
  QWidget* sheet = GetSafeHwnd();
  for (auto* button : sheet->findChildren<QPushButton*>())
    if (Wex::GetDlgCtrlID(button) == UINT(Qel::IDCANCEL) && button->window() == sheet->window()) {
      button->setText(QDialog::tr("Close"));
      return;
    }
}

void CPropertySheet::SetTitle(const Qel::CUnicodeString& caption) {
  m_caption = caption;
  if (IsWindow()) GetSafeHwnd()->setWindowTitle(caption);
}

void CPropertySheet::SetRedraw(bool redraw) {
  if (IsWindow()) GetSafeHwnd()->setUpdatesEnabled(redraw);
}

LRESULT CPropertySheet::Notify(CPropertyPage* page, UINT code) {
  NMHDR header;
  header.code = code;
  return page->SendMessage(WM_NOTIFY, 0, LPARAM(&header));
}

QWidget* CPropertySheet::CreateDialogWidget(QWidget* parent) {
  auto* dialog = new QDialog(parent);
  dialog->setWindowTitle(m_caption);
  auto* layout = new QVBoxLayout(dialog);
  m_tabs = new QTabWidget(dialog);
  m_tabs->tabBar()->setVisible(!m_wizard);
  layout->addWidget(m_tabs);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto addButton = [&](UINT id, const QString& text) {
    auto* b = new QPushButton(text, dialog);
    b->setProperty("ctrlId", id);
    buttons->addWidget(b);
    return b;
  };
  addButton(Qel::IDOK, QDialog::tr("OK"))->setDefault(true);
  addButton(Qel::IDCANCEL, QDialog::tr("Cancel"));
  if (!m_wizard) addButton(ID_APPLY_NOW, QDialog::tr("Apply"))->setEnabled(false);
  // A sheet's Help shows the help of the page on top; a wizard has none.
  if (!m_wizard) {
    QPushButton* help = addButton(Qel::IDHELP, QDialog::tr("Help"));
    help->setAutoDefault(false);
    QObject::connect(help, &QPushButton::clicked, dialog, [this] {
      try {
        ShowActivePageHelp(*this);
      } catch (...) {
        Qel::WarningForCurrentException();
      }
    });
  }
  layout->addLayout(buttons);
  for (CPropertyPage* page : m_pages) AddTab(page);
  // Every tab's caption shows whole: the sheet is as wide as its tabs, never a row of cut captions behind scroll
  // arrows.
  m_tabs->setUsesScrollButtons(false);
  m_tabs->setElideMode(Qt::ElideNone);
  QObject::connect(m_tabs, &QTabWidget::currentChanged, dialog, [this](int index) {
    if (m_switching || index == m_active) return;
    const int previous = m_active;
    if (!SetActivePage(index)) {
      m_switching = true;
      m_tabs->setCurrentIndex(previous);
      m_switching = false;
    }
  });
  ConnectControlNotifications(dialog);
  // A modal sheet has the idle pass of the modal window; a sheet shown without a modal run (the explorers'
  // properties) gets it here, for as long as its window lives.
  auto* idle = new QObject(dialog);
  const int handle = AddIdleHandler([this, window = QPointer<QWidget>(dialog)] {
    // The window may outlive the sheet by an event loop turn: then it is nobody's to update.
    if (!window || CWindow::FromHandlePermanent(window) != this) return;
    if (!IsModal() && window->isVisible()) OnIdleUpdate();
  });
  QObject::connect(idle, &QObject::destroyed, [handle] { RemoveIdleHandler(handle); });
  return dialog;
}

bool CPropertySheet::OnInitDialog() {
  if (!m_pages.empty()) SetActivePage(0);
  DoUpdateUI();
  return true;
}

bool CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= GetPageCount()) return false;
  if (m_active == index) return true;
  if (CPropertyPage* current = GetActivePage(); current && Notify(current, PSN_KILLACTIVE) != 0) return false;
  CPropertyPage* page = GetPage(index);
  if (!page->IsWindow()) page->CreatePage();
  if (Notify(page, PSN_SETACTIVE) != 0) return false;
  m_active = index;
  if (m_tabs && m_tabs->currentIndex() != index) {
    m_switching = true;
    m_tabs->setCurrentIndex(index);
    m_switching = false;
  }
  return true;
}

bool CPropertySheet::Apply() {
  if (CPropertyPage* current = GetActivePage(); current && Notify(current, PSN_KILLACTIVE) != 0) return false;
  for (size_t i = 0; i < m_pages.size(); ++i) {
    if (!m_pages[i]->IsWindow()) continue;
    if (Notify(m_pages[i], PSN_APPLY) != PSNRET_NOERROR) {
      SetActivePage(int(i));
      return false;
    }
  }
  DoUpdateUI();
  return true;
}

void CPropertySheet::OnPageModified() { DoUpdateUI(); }

void CPropertySheet::DoUpdateUI() {
  bool modified = false;
  for (CPropertyPage* page : m_pages) modified = modified || page->IsModified();
  if (HWND apply = GetDlgItem(ID_APPLY_NOW)) apply->setEnabled(modified);
  // The sheet's update is the active page's too: a page's buttons follow what it shows. A page that marks itself
  // modified while it updates comes back here and is not updated again inside its own update.
  static bool updatingPage = false;
  if (updatingPage) return;
  if (CPropertyPage* page = GetActivePage(); page && page->IsWindow()) {
    const QScopedValueRollback updating(updatingPage, true);
    page->UpdateControls();
  }
}

void CPropertySheet::OnApplyNow() { Apply(); }

void CPropertySheet::OnOK() {
  if (Apply()) CloseDialog(Qel::IDOK);
}

void CPropertySheet::OnCancel() {
  for (CPropertyPage* page : m_pages)
    if (page->IsWindow()) Notify(page, PSN_RESET);
  CloseDialog(Qel::IDCANCEL);
}

}  // namespace Wex
