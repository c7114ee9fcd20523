/*
 * Gives Qt widgets a Win32-style control interface. A control object creates the widget that fits
 * its creation style, and where a method needs that widget it casts the window handle, so a
 * missing or different widget gives a neutral result. In the other direction, Qt signals become
 * command codes or notification structures sent through the library's message functions, and a
 * nonzero answer to some of them takes the change back. Methods that change a control from code
 * often hold a QSignalBlocker, so the program's own change is not reported as a person's. Item
 * data and image indexes are kept in item roles on the widgets themselves.
 */
#include "WexControls.h"

#include "WexInternal.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QSpinBox>
#include <QStyledItemDelegate>
#include <QTextBlock>
#include <QTextEdit>
#include <QTreeWidget>
#include <QHelpEvent>
#include <QScreen>
#include <QToolTip>

namespace Wex {

namespace {

// Sends the code only while the widget still counts as a window, so a signal raised late in its
// life reaches nobody.
void Notify(QWidget* control, UINT code) {
  if (IsWindow(control)) SendCommandNotification(control, code);
}

// Combo box, list box and tree items all keep their application data under this one role. The two
// image roles after it are used by tree items.
constexpr int kDataRole = Qt::UserRole;
constexpr int kImageRole = Qt::UserRole + 1;
constexpr int kSelectedImageRole = Qt::UserRole + 2;

// Connects one widget's Qt signals to the command code of its kind. The casts are tried in turn
// and the first that fits decides; a widget of another kind is marked but gets no connection.
void ConnectOne(QWidget* w) {
  // The mark is kept on the widget, so connecting the same dialog twice does not send each
  // notification twice.
  if (w->property("wexNotifying").toBool()) return;
  w->setProperty("wexNotifying", true);
  if (auto* e = qobject_cast<QLineEdit*>(w)) {
    // textChanged also fires when the program sets the text, so EN_CHANGE follows both typing and
    // code, unlike the combo box codes below.
    QObject::connect(e, &QLineEdit::textChanged, e, [e] { Notify(e, EN_CHANGE); });
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(w)) {
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [e] { Notify(e, EN_CHANGE); });
  } else if (auto* e = qobject_cast<QTextEdit*>(w)) {
    QObject::connect(e, &QTextEdit::textChanged, e, [e] { Notify(e, EN_CHANGE); });
  } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
    // clicked comes from a person or from click(), not from setChecked(), so setting a check mark
    // in code sends no BN_CLICKED.
    QObject::connect(b, &QAbstractButton::clicked, b, [b] { Notify(b, BN_CLICKED); });
  } else if (auto* c = qobject_cast<QComboBox*>(w)) {
    // Only a person's choice notifies, as CB_SETCURSEL does not.
    QObject::connect(c, &QComboBox::activated, c, [c] { Notify(c, CBN_SELCHANGE); });
    // Only an editable combo box has a line edit, and it must exist by now: a box made editable
    // later gets no CBN_EDITCHANGE. textEdited leaves out text set by code.
    if (c->lineEdit()) QObject::connect(c->lineEdit(), &QLineEdit::textEdited, c, [c] { Notify(c, CBN_EDITCHANGE); });
  } else if (auto* l = qobject_cast<QListWidget*>(w)) {
    // CListBox changes its selection under a signal blocker, so its SetCurSel does not arrive
    // here.
    QObject::connect(l, &QListWidget::itemSelectionChanged, l, [l] { Notify(l, LBN_SELCHANGE); });
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] { Notify(l, LBN_DBLCLK); });
  } else if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
    // A date change goes out as a notification structure rather than a command code, so it checks
    // the window itself instead of using Notify.
    QObject::connect(d, &QDateTimeEdit::dateTimeChanged, d, [d] {
      NMHDR header;
      header.code = DTN_DATETIMECHANGE;
      if (IsWindow(d)) SendNotify(d, &header);
    });
  }
}

}  // namespace

// Connects the controls below root at every depth, and root itself only on request. Widgets
// without a ctrlId property are passed over, which leaves out Qt's inner parts, such as the line
// edit inside a combo box.
void ConnectControlNotifications(QWidget* root, bool connectRoot) {
  if (connectRoot) ConnectOne(root);
  for (QWidget* w : root->findChildren<QWidget*>())
    if (w->property("ctrlId").isValid()) ConnectOne(w);
}

// Answers for text and bitmaps only; any other format, registered ones included, counts as not
// available.
bool IsClipboardFormatAvailable(UINT format) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Qt may return no data object for the clipboard, which counts as empty.
  if (!data) return false;
  switch (format) {
  case CF_TEXT:
  case CF_UNICODETEXT:
    return data->hasText();
  case CF_BITMAP:
    return data->hasImage();
  default:
    return false;
  }
}

WORD GetCommonControlsVersion() { return 6; }

// ---------------------------------------------------------------------------------------------- edit

WEX_MESSAGE_MAP(CEdit, CWindow, {})

QWidget* CEdit::CreateHandleWidget(QWidget* parent) {
  // The choice is made once, at creation. The methods below therefore try both widget classes, and
  // setting ES_MULTILINE afterwards does not turn one into the other.
  if (CreationStyle() & ES_MULTILINE) return new QPlainTextEdit(parent);
  return new QLineEdit(parent);
}

// SendMessage is not const, hence the cast; the query itself changes nothing here.
DWORD CEdit::GetSel() const { return DWORD(const_cast<CEdit*>(this)->SendMessage(EM_GETSEL)); }

void CEdit::GetSel(int& start, int& end) const {
  // Both start at 0, so the caller gets an empty selection at the beginning if nothing answers the
  // message.
  DWORD s = 0, e = 0;
  const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, WPARAM(&s), LPARAM(&e));
  start = int(s);
  end = int(e);
}

void CEdit::SetSel(int start, int end, bool noScroll) {
  // The start is widened as a signed value first, so that -1 arrives as -1 over the full width of
  // WPARAM and not as a large positive position.
  SendMessage(EM_SETSEL, WPARAM(std::intptr_t(start)), LPARAM(end));
  if (!noScroll) ScrollCaret();
}

// Qt's insert functions replace the selected text, or insert at the cursor when nothing is
// selected. The second argument is ignored: the edit goes into the widget's undo history whatever
// the caller passes.
void CEdit::ReplaceSel(const Qel::CUnicodeString& text, bool) {
  if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd()))
    e->insert(text);
  else if (auto* e = qobject_cast<QPlainTextEdit*>(GetSafeHwnd()))
    e->insertPlainText(text);
}

// For a multiline edit the argument is a character position, not a line number: the length
// returned is that of the line holding that character. A single-line edit ignores it and returns
// the length of its whole text.
int CEdit::LineLength(int line) const {
  if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd())) {
    return int(e->text().size());
  }
  if (auto* e = qobject_cast<QPlainTextEdit*>(GetSafeHwnd())) {
    const QTextCursor cursor = e->textCursor();
    // With -1, the full lengths of all lines touched by the selection are added up. A selection
    // from inside "abc" into the next line "de" gives 3 + 2 = 5. Without a selection both ends are
    // the cursor, so its own line is counted.
    if (line == -1) {
      const QTextBlock first = e->document()->findBlock(cursor.selectionStart());
      const QTextBlock last = e->document()->findBlock(cursor.selectionEnd());
      int total = 0;
      for (QTextBlock b = first; b.isValid(); b = b.next()) {
        // A block's length includes its separator, which is not part of the text; an empty line
        // thus counts 0.
        total += b.length() - 1;
        if (b == last) break;
      }
      return total;
    }
    const QTextBlock block = e->document()->findBlock(line);
    // A position outside the document finds no block and gives 0.
    return block.isValid() ? block.length() - 1 : 0;
  }
  return 0;
}

// Counts the lines separated by line breaks; a long line that the widget wraps on screen still
// counts as one. A live single-line edit has 1, a control without a window 0.
int CEdit::GetLineCount() const {
  if (auto* e = qobject_cast<QPlainTextEdit*>(GetSafeHwnd())) return e->document()->blockCount();
  return IsWindow() ? 1 : 0;
}

bool CEdit::Undo() { return SendMessage(EM_UNDO) != 0; }
bool CEdit::CanUndo() const { return const_cast<CEdit*>(this)->SendMessage(EM_CANUNDO) != 0; }

void CEdit::Cut() {
  if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd()))
    e->cut();
  else if (auto* e = qobject_cast<QPlainTextEdit*>(GetSafeHwnd()))
    e->cut();
}

void CEdit::Copy() {
  if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd()))
    e->copy();
  else if (auto* e = qobject_cast<QPlainTextEdit*>(GetSafeHwnd()))
    e->copy();
}

void CEdit::Paste() {
  if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd()))
    e->paste();
  else if (auto* e = qobject_cast<QPlainTextEdit*>(GetSafeHwnd()))
    e->paste();
}

// Deletes the selected text without touching the clipboard.
void CEdit::Clear() {
  if (auto* e = qobject_cast<QLineEdit*>(GetSafeHwnd())) {
    // Without a selection, del() would remove the character to the right of the cursor, so it is
    // called only when text is selected.
    if (e->hasSelectedText()) e->del();
  } else if (auto* e = qobject_cast<QPlainTextEdit*>(GetSafeHwnd())) {
    e->textCursor().removeSelectedText();
  }
}

bool CEdit::SetReadOnly(bool readOnly) { return SendMessage(EM_SETREADONLY, readOnly) != 0; }
void CEdit::SetLimitText(int max) { SendMessage(EM_LIMITTEXT, WPARAM(max)); }
// Both margins travel in one LPARAM, 16 bits each, and the two flags say that both halves are to
// be used.
void CEdit::SetMargins(int left, int right) {
  SendMessage(EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(unsigned(left), unsigned(right)));
}
void CEdit::ScrollCaret() { SendMessage(EM_SCROLLCARET); }

// ---------------------------------------------------------------------------------------------- rich edit

QWidget* CRichEditCtrl::CreateHandleWidget(QWidget* parent) { return new QTextEdit(parent); }

// setPlainText replaces the whole content, so earlier formatting and the undo history are lost.
void CRichEditCtrl::SetUnicodeText(const Qel::CUnicodeString& text) {
  if (auto* e = qobject_cast<QTextEdit*>(GetSafeHwnd())) e->setPlainText(text);
}

Qel::CUnicodeString CRichEditCtrl::GetUnicodeText() const {
  auto* e = qobject_cast<QTextEdit*>(GetSafeHwnd());
  return e ? Qel::CUnicodeString(e->toPlainText()) : Qel::CUnicodeString();
}

bool CRichEditCtrl::SetReadOnly(bool readOnly) { return SendMessage(EM_SETREADONLY, readOnly) != 0; }

// ---------------------------------------------------------------------------------------------- button

WEX_MESSAGE_MAP(CButton, CWindow,
                {MapMessage(WM_PAINT, &CButton::OnPaint),
                 MapReflectedMessage(WM_DRAWITEM, &CButton::OnReflectedDrawItem),
                 MapMessage(BCM_SETIMAGELIST, &CButton::OnSetImageList)})

QWidget* CButton::CreateHandleWidget(QWidget* parent) {
  // The type bits hold one value, not separate flags, so they are masked out and compared as a
  // whole. Types not named here, BS_OWNERDRAW among them, become a push button, which OnPaint then
  // treats by its style.
  switch (CreationStyle() & BS_TYPEMASK) {
  case BS_CHECKBOX:
  case BS_AUTOCHECKBOX:
    return new QCheckBox(parent);
  case BS_3STATE:
  case BS_AUTO3STATE: {
    auto* box = new QCheckBox(parent);
    // Without this the box could not show the third, undetermined state.
    box->setTristate(true);
    return box;
  }
  case BS_RADIOBUTTON:
  case BS_AUTORADIOBUTTON:
    return new QRadioButton(parent);
  case BS_GROUPBOX:
    return new QGroupBox(parent);
  default:
    return new QPushButton(parent);
  }
}

// Remembers the handle even when there is no button widget yet and returns the earlier one.
// Nothing is deleted here, so the caller still has to deal with the icon it gets back.
HICON CButton::SetIcon(HICON icon) {
  HICON previous = std::exchange(m_icon, icon);
  if (auto* b = qobject_cast<QAbstractButton*>(GetSafeHwnd())) {
    b->setIcon(icon ? QIcon(*icon) : QIcon());
    // Qt would otherwise scale the picture down to its standard icon size.
    if (icon) b->setIconSize(icon->size());
  }
  return previous;
}

// Takes the button's picture from an image list. Only the first image is used, for every state of
// the button; a missing or empty list removes the picture and still counts as success.
LRESULT CButton::OnSetImageList(UINT, WPARAM, LPARAM lParam, bool&) {
  auto* info = reinterpret_cast<const BUTTON_IMAGELIST*>(lParam);
  auto* b = qobject_cast<QAbstractButton*>(GetSafeHwnd());
  if (!info || !b) return 0;
  if (info->himl && info->himl->GetImageCount() > 0) {
    const QImage& image = info->himl->GetImage(0);
    b->setIcon(QIcon(QPixmap::fromImage(image)));
    b->setIconSize(image.size());
  } else {
    b->setIcon(QIcon());
  }
  b->setProperty("wexImageAlign", info->uAlign);
  return 1;
}

LRESULT CButton::OnPaint(UINT, WPARAM, LPARAM, bool& handled) {
  auto* button = qobject_cast<QAbstractButton*>(GetSafeHwnd());
  // Only owner-drawn buttons are painted here. Clearing handled passes the paint message on, so
  // that the others get their normal look.
  if (!button || (GetStyle() & BS_TYPEMASK) != BS_OWNERDRAW) {
    handled = false;
    return 0;
  }
  CPaintDC dc(this);
  DRAWITEMSTRUCT item;
  item.CtlType = ODT_BUTTON;
  item.CtlID = GetDlgCtrlID();
  item.itemAction = ODA_DRAWENTIRE;
  // The state flags are what the drawing code has to go by: focus, disabled and pressed are read
  // from the widget at the moment of painting.
  if (button->hasFocus()) item.itemState |= ODS_FOCUS;
  if (!button->isEnabled()) item.itemState |= ODS_DISABLED;
  if (button->isDown()) item.itemState |= ODS_SELECTED;
  item.hwndItem = button;
  // The structure points to the local paint context, so whoever draws may use it only during the
  // message.
  item.hDC = &dc;
  item.rcItem = GetClientRect();
  HWND parent = GetNotifyParent(button);
  // The parent draws it, or sends it back to the button (reflection); a lone button draws itself.
  const LRESULT drawn = parent ? Wex::SendMessage(parent, WM_DRAWITEM, item.CtlID, LPARAM(&item)) : 0;
  // A zero answer means that nobody has drawn yet. The window is checked again because the
  // parent's handler may have destroyed the button.
  if (!drawn && IsWindow()) DrawItem(&item);
  return 0;
}

// Reached when the parent sends WM_DRAWITEM back. The 1 tells OnPaint that the drawing is done;
// with 0 the button would be drawn twice.
LRESULT CButton::OnReflectedDrawItem(UINT, WPARAM, LPARAM lParam, bool&) {
  DrawItem(reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  return 1;
}

// ---------------------------------------------------------------------------------------------- combo box

namespace {

// Lets an owner-drawn combo box paint and measure its items itself.
class COwnerDrawDelegate : public QStyledItemDelegate {
public:
  // The combo box widget is the delegate's QObject parent and deletes it; the owner is only a
  // plain pointer, which is why IsOwnerDrawn tests it before each use.
  COwnerDrawDelegate(CComboBox* owner, QWidget* combo) : QStyledItemDelegate(combo), m_owner(owner), m_combo(combo) {}
  // From here on the delegate paints and measures in Qt's standard way.
  void Detach() { m_owner = nullptr; }
  bool IsOwnerDrawn() const {
    // A combo box whose widget is deleted after its object (deferred deletion) still lays out its list: the owner
    // is asked only while it is still the widget's object.
    if (!m_owner || !m_combo || CWindow::FromHandlePermanent(m_combo) != m_owner) return false;
    // The style is read on each call, so the delegate can sit on every combo box and follows a
    // style that changes later.
    return m_owner->IsWindow() && (m_owner->GetStyle() & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE));
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    if (!IsOwnerDrawn()) {
      QStyledItemDelegate::paint(painter, option, index);
      return;
    }
    // Wraps the painter Qt supplies, so DrawItem draws straight into the list's own painting.
    CDC dc(painter);
    DRAWITEMSTRUCT item;
    item.CtlType = ODT_COMBOBOX;
    item.CtlID = m_owner->GetDlgCtrlID();
    item.itemID = UINT(index.row());
    item.itemAction = ODA_DRAWENTIRE;
    if (option.state & QStyle::State_Selected) item.itemState |= ODS_SELECTED;
    if (option.state & QStyle::State_HasFocus) item.itemState |= ODS_FOCUS;
    if (!(option.state & QStyle::State_Enabled)) item.itemState |= ODS_DISABLED;
    item.hwndItem = m_owner->GetSafeHwnd();
    item.hDC = &dc;
    item.rcItem = Qel::CRect(option.rect);
    item.itemData = UINT_PTR(index.data(kDataRole).toLongLong());
    m_owner->DrawItem(&item);
  }
  // The standard size is worked out first and handed to MeasureItem as the proposal, so an owner
  // that changes only the height keeps the standard width.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    if (!IsOwnerDrawn()) return size;
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ODT_COMBOBOX;
    measure.CtlID = m_owner->GetDlgCtrlID();
    measure.itemID = UINT(index.row());
    measure.itemHeight = UINT(size.height());
    measure.itemWidth = UINT(size.width());
    measure.itemData = UINT_PTR(index.data(kDataRole).toLongLong());
    m_owner->MeasureItem(&measure);
    return QSize(int(measure.itemWidth), int(measure.itemHeight));
  }

private:
  CComboBox* m_owner;
  QPointer<QWidget> m_combo;
};

}  // namespace

WEX_MESSAGE_MAP(CComboBox, CWindow, {})

QWidget* CComboBox::CreateHandleWidget(QWidget* parent) {
  auto* combo = new QComboBox(parent);
  // The two low bits hold the combo box type. The drop-down and simple types let a person type; a
  // drop-down list only offers its items.
  combo->setEditable((CreationStyle() & 0x3) == CBS_DROPDOWN || (CreationStyle() & 0x3) == CBS_SIMPLE);
  return combo;
}

void CComboBox::OnAttach() {
  if (auto* combo = qobject_cast<QComboBox*>(GetSafeHwnd()))
    combo->setItemDelegate(new COwnerDrawDelegate(this, combo));
}

static QComboBox* Combo(const CWindow* w) { return qobject_cast<QComboBox*>(w->GetSafeHwnd()); }

// Appends and returns the new item's index, or -1 without a widget. Qt can make the first item of
// an empty box current by itself; the blocker keeps such a change silent.
int CComboBox::AddString(const Qel::CUnicodeString& text) {
  QComboBox* c = Combo(this);
  if (!c) return -1;
  const QSignalBlocker quiet(c);
  c->addItem(text);
  return c->count() - 1;
}

int CComboBox::InsertString(int index, const Qel::CUnicodeString& text) {
  QComboBox* c = Combo(this);
  if (!c) return -1;
  const QSignalBlocker quiet(c);
  // A negative index or one past the end appends. With 3 items, 3 and -1 both insert at 3, and 1
  // moves the later items down.
  const int at = index < 0 || index > c->count() ? c->count() : index;
  c->insertItem(at, text);
  return at;
}

// Returns how many items are left, not the index removed; -1 means the index was out of range.
int CComboBox::DeleteString(int index) {
  QComboBox* c = Combo(this);
  if (!c || index < 0 || index >= c->count()) return -1;
  const QSignalBlocker quiet(c);
  c->removeItem(index);
  return c->count();
}

void CComboBox::ResetContent() {
  if (QComboBox* c = Combo(this)) {
    const QSignalBlocker quiet(c);
    c->clear();
  }
}

int CComboBox::GetCount() const { return Combo(this) ? Combo(this)->count() : 0; }
int CComboBox::GetCurSel() const { return Combo(this) ? Combo(this)->currentIndex() : -1; }

// An index out of range clears the selection and returns -1, so -1 is also the way to select
// nothing on purpose.
int CComboBox::SetCurSel(int index) {
  QComboBox* c = Combo(this);
  if (!c) return -1;
  const QSignalBlocker quiet(c);
  c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
  return index >= 0 && index < c->count() ? index : -1;
}

// An item whose data was never set gives 0. The -1 for a bad index cannot be told from stored data
// of -1, so check the index where that matters.
std::intptr_t CComboBox::GetItemData(int index) const {
  QComboBox* c = Combo(this);
  return c && index >= 0 && index < c->count() ? std::intptr_t(c->itemData(index, kDataRole).toLongLong()) : -1;
}

int CComboBox::SetItemData(int index, std::intptr_t data) {
  QComboBox* c = Combo(this);
  if (!c || index < 0 || index >= c->count()) return -1;
  // Stored as a 64-bit integer, wide enough for a pointer. The box does not own what such a
  // pointer refers to.
  c->setItemData(index, qlonglong(data), kDataRole);
  return 0;
}

Qel::CUnicodeString CComboBox::GetLBText(int index) const {
  QComboBox* c = Combo(this);
  return c && index >= 0 && index < c->count() ? Qel::CUnicodeString(c->itemText(index)) : Qel::CUnicodeString();
}

// Compares whole texts without regard to case and returns the first match after start, going round
// the end.
int CComboBox::FindStringExact(int start, const Qel::CUnicodeString& text) const {
  QComboBox* c = Combo(this);
  if (!c) return -1;
  for (int n = 0; n < c->count(); ++n) {
    // The search begins behind start and tries start itself last. With 3 items and start 1 the
    // order is 2, 0, 1; start -1 gives 0, 1, 2. An empty box never enters the loop, so there is no
    // division by zero.
    const int i = (start + 1 + n) % c->count();
    if (c->itemText(i).compare(text.Q(), Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}

int CComboBox::FindItemData(std::intptr_t data) const {
  for (int i = 0; i < GetCount(); ++i)
    if (GetItemData(i) == data) return i;
  return -1;
}

// Sets a minimum for the list, not a fixed width: Qt may still show it wider, for example below a
// wide combo box.
int CComboBox::SetDroppedWidth(int width) {
  QComboBox* c = Combo(this);
  if (!c) return -1;
  c->view()->setMinimumWidth(width);
  return width;
}

// ---------------------------------------------------------------------------------------------- list box

static QListWidget* List(const CWindow* w) { return qobject_cast<QListWidget*>(w->GetSafeHwnd()); }

QWidget* CListBox::CreateHandleWidget(QWidget* parent) { return new QListWidget(parent); }

int CListBox::AddString(const Qel::CUnicodeString& text) { return InsertString(-1, text); }

int CListBox::InsertString(int index, const Qel::CUnicodeString& text) {
  QListWidget* l = List(this);
  if (!l) return -1;
  const QSignalBlocker quiet(l);
  // Any index outside the list means the end, which is how AddString appends with -1.
  const int at = index < 0 || index > l->count() ? l->count() : index;
  l->insertItem(at, text);
  return at;
}

int CListBox::DeleteString(int index) {
  QListWidget* l = List(this);
  if (!l || index < 0 || index >= l->count()) return -1;
  const QSignalBlocker quiet(l);
  // takeItem hands the item over to the caller, so it has to be deleted here or it would leak.
  delete l->takeItem(index);
  return l->count();
}

void CListBox::ResetContent() {
  if (QListWidget* l = List(this)) {
    const QSignalBlocker quiet(l);
    l->clear();
  }
}

int CListBox::GetCount() const { return List(this) ? List(this)->count() : 0; }

int CListBox::GetCurSel() const {
  QListWidget* l = List(this);
  // Qt keeps the current row and the selection apart: a row can have the focus without being
  // selected. Only a row that is both counts, otherwise the answer is -1.
  return l && l->currentItem() && l->currentItem()->isSelected() ? l->currentRow() : -1;
}

int CListBox::SetCurSel(int index) {
  QListWidget* l = List(this);
  if (!l) return -1;
  const QSignalBlocker quiet(l);
  if (index < 0 || index >= l->count()) {
    // Both steps are needed, since selection and current row are separate; together they make
    // GetCurSel return -1.
    l->clearSelection();
    l->setCurrentRow(-1);
    return -1;
  }
  // ClearAndSelect drops the earlier selection and selects the row as well as making it current,
  // which GetCurSel relies on.
  l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  return index;
}

std::intptr_t CListBox::GetItemData(int index) const {
  QListWidget* l = List(this);
  return l && index >= 0 && index < l->count() ? std::intptr_t(l->item(index)->data(kDataRole).toLongLong()) : -1;
}

int CListBox::SetItemData(int index, std::intptr_t data) {
  QListWidget* l = List(this);
  if (!l || index < 0 || index >= l->count()) return -1;
  l->item(index)->setData(kDataRole, qlonglong(data));
  return 0;
}

Qel::CUnicodeString CListBox::GetText(int index) const {
  QListWidget* l = List(this);
  return l && index >= 0 && index < l->count() ? Qel::CUnicodeString(l->item(index)->text()) : Qel::CUnicodeString();
}

// ---------------------------------------------------------------------------------------------- tree

HTREEITEM TviRoot() { return reinterpret_cast<HTREEITEM>(std::uintptr_t(0xFFFF0000)); }
// This and TviLast stand for a place among the siblings, not for an item. They must be compared
// before a handle is used as a pointer, as InsertItem does.
HTREEITEM TviFirst() { return reinterpret_cast<HTREEITEM>(std::uintptr_t(0xFFFF0001)); }
HTREEITEM TviLast() { return reinterpret_cast<HTREEITEM>(std::uintptr_t(0xFFFF0002)); }

static QTreeWidget* Tree(const CWindow* w) { return qobject_cast<QTreeWidget*>(w->GetSafeHwnd()); }

QWidget* CTreeCtrl::CreateHandleWidget(QWidget* parent) { return new QTreeWidget(parent); }

// Turns the tree's signals into TVN_ notifications. Qt reports most changes after they have
// happened, so a refusal is carried out by undoing the change.
void CTreeCtrl::OnAttach() {
  QTreeWidget* tree = Tree(this);
  if (!tree) return;
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  // Fills the structure with both items and their stored data and returns the receiver's answer.
  // Without a window it returns 0, which the callers take as consent.
  auto notify = [this](UINT code, QTreeWidgetItem* newItem, QTreeWidgetItem* oldItem, UINT action) -> LRESULT {
    if (!IsWindow()) return 0;
    NMTREEVIEW nm;
    nm.hdr.code = code;
    nm.action = action;
    nm.itemNew.hItem = newItem;
    nm.itemNew.lParam = newItem ? std::intptr_t(newItem->data(0, kDataRole).toLongLong()) : 0;
    nm.itemOld.hItem = oldItem;
    nm.itemOld.lParam = oldItem ? std::intptr_t(oldItem->data(0, kDataRole).toLongLong()) : 0;
    return SendNotify(GetSafeHwnd(), &nm.hdr);
  };
  QObject::connect(tree, &QTreeWidget::currentItemChanged, tree,
                   [this, notify, tree](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                     // Restoring the previous item raises this signal again; the flag stops that
                     // second change from being announced and refused in turn.
                     if (m_selecting) return;
                     // The change may be refused: the previous item comes back.
                     if (notify(TVN_SELCHANGING, current, previous, 0) != 0) {
                       m_selecting = true;
                       tree->setCurrentItem(previous);
                       m_selecting = false;
                       return;
                     }
                     // Sent only after consent, so a receiver never hears of a selection that was
                     // taken back.
                     notify(TVN_SELCHANGED, current, previous, 0);
                   });
  // The item is already open when this signal arrives, so children added while TVN_ITEMEXPANDING
  // is handled appear in the open branch.
  QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [notify, tree](QTreeWidgetItem* item) {
    if (notify(TVN_ITEMEXPANDING, item, nullptr, TVE_EXPAND) != 0) {
      // Closing the item again would raise itemCollapsed and report a collapse that nobody asked
      // for.
      const QSignalBlocker quiet(tree);
      item->setExpanded(false);
      return;
    }
    notify(TVN_ITEMEXPANDED, item, nullptr, TVE_EXPAND);
  });
  QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [notify](QTreeWidgetItem* item) {
    notify(TVN_ITEMEXPANDING, item, nullptr, TVE_COLLAPSE);
    notify(TVN_ITEMEXPANDED, item, nullptr, TVE_COLLAPSE);
  });
  QObject::connect(tree, &QTreeWidget::itemClicked, tree,
                   [notify](QTreeWidgetItem* item) { notify(NM_CLICK, item, nullptr, 0); });
}

// Inserts a child of parent, or a top-level item if parent is null or TviRoot. The place comes
// from after: front, end, or behind a given sibling; null means the end.
HTREEITEM CTreeCtrl::InsertItem(const Qel::CUnicodeString& text, int image, int selectedImage, HTREEITEM parent,
                                HTREEITEM after) {
  QTreeWidget* tree = Tree(this);
  if (!tree) return nullptr;
  auto* item = new QTreeWidgetItem(QStringList{text.Q()});
  // The image numbers are stored even without an image list, so that SetImageList can give the
  // items their icons later.
  item->setData(0, kImageRole, image);
  item->setData(0, kSelectedImageRole, selectedImage);
  item->setData(0, kDataRole, qlonglong(0));
  if (m_images && image >= 0 && image < m_images->GetImageCount())
    item->setIcon(0, QIcon(QPixmap::fromImage(m_images->GetImage(image))));
  const bool atRoot = !parent || parent == TviRoot();
  const int count = atRoot ? tree->topLevelItemCount() : parent->childCount();
  // With children A, B, C and after = A, the index becomes 0 + 1 = 1, between A and B. An item
  // that is not a child of this parent is looked up as -1, which gives 0, the front.
  int index = count;
  if (after == TviFirst())
    index = 0;
  else if (after && after != TviLast() && after != TviRoot())
    index = (atRoot ? tree->indexOfTopLevelItem(after) : parent->indexOfChild(after)) + 1;
  // Filling the tree must not send selection notifications to the program that fills it.
  const QSignalBlocker quiet(tree);
  if (atRoot)
    tree->insertTopLevelItem(index, item);
  else
    parent->insertChild(index, item);
  return item;
}

bool CTreeCtrl::DeleteItem(HTREEITEM item) {
  if (!item || !Tree(this)) return false;
  // TviRoot is no real item and must be caught before the delete; it stands for the whole tree.
  if (item == TviRoot()) return DeleteAllItems();
  // A QTreeWidgetItem takes itself out of its tree when deleted, and its children go with it.
  // Handles to any of them are invalid afterwards.
  delete item;
  return true;
}

bool CTreeCtrl::DeleteAllItems() {
  QTreeWidget* tree = Tree(this);
  if (!tree) return false;
  tree->clear();
  return true;
}

Qel::CUnicodeString CTreeCtrl::GetItemText(HTREEITEM item) const {
  return item ? Qel::CUnicodeString(item->text(0)) : Qel::CUnicodeString();
}

bool CTreeCtrl::SetItemText(HTREEITEM item, const Qel::CUnicodeString& text) {
  if (!item) return false;
  item->setText(0, text);
  return true;
}

std::intptr_t CTreeCtrl::GetItemData(HTREEITEM item) const {
  return item ? std::intptr_t(item->data(0, kDataRole).toLongLong()) : 0;
}

bool CTreeCtrl::SetItemData(HTREEITEM item, std::intptr_t data) {
  if (!item) return false;
  item->setData(0, kDataRole, qlonglong(data));
  return true;
}

// An image number outside the list, or a tree without one, is stored but leaves the icon shown so
// far.
bool CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  if (!item) return false;
  item->setData(0, kImageRole, image);
  item->setData(0, kSelectedImageRole, selectedImage);
  if (m_images && image >= 0 && image < m_images->GetImageCount())
    item->setIcon(0, QIcon(QPixmap::fromImage(m_images->GetImage(image))));
  return true;
}

// Puts the state together from the item itself, as no separate flags are kept: bold is read from
// the item's font. Only the bits in mask are returned.
UINT CTreeCtrl::GetItemState(HTREEITEM item, UINT mask) const {
  if (!item) return 0;
  UINT state = 0;
  if (item->font(0).bold()) state |= TVIS_BOLD;
  if (item->isExpanded()) state |= TVIS_EXPANDED;
  if (item->isSelected()) state |= TVIS_SELECTED;
  return state & mask;
}

bool CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  if (!item) return false;
  // Only bits named in mask change. With TVIS_BOLD as mask and 0 as state the item loses its bold
  // type but stays expanded and selected as it was.
  if (mask & TVIS_BOLD) {
    QFont font = item->font(0);
    font.setBold(state & TVIS_BOLD);
    item->setFont(0, font);
  }
  // This goes through the same signal as a click on the button, so the expand notifications are
  // sent and the receiver can refuse.
  if (mask & TVIS_EXPANDED) item->setExpanded(state & TVIS_EXPANDED);
  if (mask & TVIS_SELECTED) item->setSelected(state & TVIS_SELECTED);
  return true;
}

// Lets an item show its expand button before it has children, so they can be added when it is
// first opened. With false, the button still shows once there are children.
bool CTreeCtrl::SetItemChildren(HTREEITEM item, bool hasChildren) {
  if (!item) return false;
  item->setChildIndicatorPolicy(hasChildren ? QTreeWidgetItem::ShowIndicator
                                            : QTreeWidgetItem::DontShowIndicatorWhenChildless);
  return true;
}

HTREEITEM CTreeCtrl::GetRootItem() const {
  QTreeWidget* tree = Tree(this);
  return tree && tree->topLevelItemCount() ? tree->topLevelItem(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM item) const {
  // Null and TviRoot both mean the tree itself, so the walk over all items can start here.
  if (item == TviRoot() || !item) return GetRootItem();
  return item->childCount() ? item->child(0) : nullptr;
}

HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM item) const {
  QTreeWidget* tree = Tree(this);
  if (!item || !tree) return nullptr;
  // Top-level items have no parent item, so their siblings have to be looked up in the tree
  // instead.
  if (QTreeWidgetItem* parent = item->parent()) {
    const int i = parent->indexOfChild(item) + 1;
    return i < parent->childCount() ? parent->child(i) : nullptr;
  }
  const int i = tree->indexOfTopLevelItem(item) + 1;
  return i < tree->topLevelItemCount() ? tree->topLevelItem(i) : nullptr;
}

HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM item) const { return item ? item->parent() : nullptr; }

HTREEITEM CTreeCtrl::GetSelectedItem() const { return Tree(this) ? Tree(this)->currentItem() : nullptr; }

// Returns whether the item is current afterwards. The change runs through the selection
// notifications at once, so a refused TVN_SELCHANGING has already brought the previous item back
// and the result is false. Null clears the current item.
bool CTreeCtrl::SelectItem(HTREEITEM item) {
  QTreeWidget* tree = Tree(this);
  if (!tree) return false;
  tree->setCurrentItem(item);
  return tree->currentItem() == item;
}

// True means that the item and the code were valid, not that the item stayed open: a receiver of
// TVN_ITEMEXPANDING may have closed it again.
bool CTreeCtrl::Expand(HTREEITEM item, UINT code) {
  if (!item) return false;
  switch (code) {
  case TVE_EXPAND:
    item->setExpanded(true);
    break;
  case TVE_COLLAPSE:
    item->setExpanded(false);
    break;
  case TVE_TOGGLE:
    item->setExpanded(!item->isExpanded());
    break;
  default:
    return false;
  }
  return true;
}

int CTreeCtrl::GetCount() const {
  QTreeWidget* tree = Tree(this);
  if (!tree) return 0;
  int count = 0;
  // Visits every item at every level, those in closed branches too, so the cost grows with the
  // size of the tree.
  for (QTreeWidgetItemIterator it(tree); *it; ++it) ++count;
  return count;
}

// Finds the item at a point given in the tree's coordinates and tells through flags, if wanted,
// which part of its row was hit.
HTREEITEM CTreeCtrl::HitTest(Qel::CPoint point, UINT* flags) const {
  QTreeWidget* tree = Tree(this);
  if (flags) *flags = TVHT_NOWHERE;
  if (!tree) return nullptr;
  // Items are laid out in the viewport, which can be offset from the widget by its frame.
  const QPoint p = tree->viewport()->mapFrom(tree, point.Q());
  QTreeWidgetItem* item = tree->itemAt(p);
  if (!item) return nullptr;
  const QRect row = tree->visualItemRect(item);
  const int iconWidth = item->icon(0).isNull() ? 0 : tree->iconSize().width() + 4;
  const int textWidth = tree->fontMetrics().horizontalAdvance(item->text(0)) + 6;
  // The row is cut into zones from left to right. With the row at 40, indentation 20, an icon zone
  // of 20 and a text zone of 56, x = 15 is the indent, 25 the button, 50 the icon, 100 the label
  // and 120 the space to the right.
  UINT hit = 0;
  if (p.x() < row.left())
    hit = p.x() >= row.left() - tree->indentation() ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
  else if (p.x() < row.left() + iconWidth)
    hit = TVHT_ONITEMICON;
  else if (p.x() < row.left() + iconWidth + textWidth)
    hit = TVHT_ONITEMLABEL;
  else
    hit = TVHT_ONITEMRIGHT;
  if (flags) *flags = hit;
  return item;
}

bool CTreeCtrl::GetItemRect(HTREEITEM item, Qel::CRect* rect, bool textOnly) const {
  QTreeWidget* tree = Tree(this);
  if (!tree || !item || !rect) return false;
  QRect r = tree->visualItemRect(item);
  // Qt returns an empty rectangle for an item that is not laid out, for example one in a closed
  // branch.
  if (r.isEmpty()) return false;
  if (textOnly) {
    // The same allowances for icon and text as in HitTest; change both together, or the label's
    // rectangle and its hit zone drift apart.
    const int iconWidth = item->icon(0).isNull() ? 0 : tree->iconSize().width() + 4;
    r = QRect(r.left() + iconWidth, r.top(), tree->fontMetrics().horizontalAdvance(item->text(0)) + 6, r.height());
  }
  *rect = Qel::CRect(r.translated(tree->viewport()->pos()));
  return true;
}

// Sorts one level of the tree by the items' data, not by their text. The children are taken out,
// sorted as a list and put back under the same parent; deeper levels move along with their items
// unsorted.
bool CTreeCtrl::SortChildrenCB(HTREEITEM parent,
                               std::function<int(std::intptr_t, std::intptr_t, std::intptr_t)> compare,
                               std::intptr_t sortData) {
  QTreeWidget* tree = Tree(this);
  if (!tree || !compare) return false;
  const bool atRoot = !parent || parent == TviRoot();
  QList<QTreeWidgetItem*> children = atRoot ? [&] {
    QList<QTreeWidgetItem*> list;
    while (tree->topLevelItemCount()) list << tree->takeTopLevelItem(0);
    return list;
  }()
                                            : parent->takeChildren();
  // A negative result of compare puts the first item in front. The sort is stable, so items that
  // compare as equal keep their order.
  std::stable_sort(children.begin(), children.end(), [&](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    return compare(std::intptr_t(a->data(0, kDataRole).toLongLong()), std::intptr_t(b->data(0, kDataRole).toLongLong()),
                   sortData) < 0;
  });
  const QSignalBlocker quiet(tree);
  if (atRoot)
    tree->addTopLevelItems(children);
  else
    parent->addChildren(children);
  return true;
}

// Keeps only a pointer: the list must live as long as the tree uses it, since later inserts read
// from it. Null stops icons for new items but leaves the existing ones in place.
void CTreeCtrl::SetImageList(const CImageList* list) {
  m_images = list;
  QTreeWidget* tree = Tree(this);
  if (!tree || !list) return;
  tree->setIconSize(list->GetImageSize().Q());
  // Items inserted before the list was set get their icons now, from the image numbers stored with
  // them.
  for (QTreeWidgetItemIterator it(tree); *it; ++it) {
    const int image = (*it)->data(0, kImageRole).toInt();
    if (image >= 0 && image < list->GetImageCount())
      (*it)->setIcon(0, QIcon(QPixmap::fromImage(list->GetImage(image))));
  }
}

// ---------------------------------------------------------------------------------------------- progress

static QProgressBar* Progress(const CWindow* w) { return qobject_cast<QProgressBar*>(w->GetSafeHwnd()); }

QWidget* CProgressCtrl::CreateHandleWidget(QWidget* parent) {
  auto* bar = new QProgressBar(parent);
  bar->setTextVisible(false);
  bar->setRange(0, 100);
  // A new QProgressBar stands below its minimum until a value is set; this makes GetPos start at
  // 0.
  bar->setValue(0);
  return bar;
}

void CProgressCtrl::SetRange32(int lower, int upper) {
  // Qt resets the bar if its value lies outside the new range, so set the position after the
  // range.
  if (QProgressBar* b = Progress(this)) b->setRange(lower, upper);
}

int CProgressCtrl::SetPos(int pos) {
  QProgressBar* b = Progress(this);
  if (!b) return 0;
  const int previous = b->value();
  // QProgressBar ignores a value outside its range; clamping moves the bar to the nearer end
  // instead.
  b->setValue(std::clamp(pos, b->minimum(), b->maximum()));
  return previous;
}

int CProgressCtrl::GetPos() const { return Progress(this) ? Progress(this)->value() : 0; }
// Returns the step used so far, as the other setters return the previous position.
int CProgressCtrl::SetStep(int step) { return std::exchange(m_step, step); }

int CProgressCtrl::StepIt() {
  QProgressBar* b = Progress(this);
  if (!b) return 0;
  const int previous = b->value();
  // Stepping past the end starts over, as the control does.
  int next = previous + m_step;
  // In a range of 0 to 100, position 95 with step 10 reaches 105 and goes on at 0 + 5 = 5.
  if (next > b->maximum()) next = b->minimum() + (next - b->maximum());
  // A step longer than the range can still overshoot after starting over: in 0 to 10, position 5
  // with step 20 gives 15, which is cut to 10. A negative step stops at the minimum.
  b->setValue(std::clamp(next, b->minimum(), b->maximum()));
  return previous;
}

int CProgressCtrl::OffsetPos(int delta) { return SetPos(GetPos() + delta); }

// ---------------------------------------------------------------------------------------------- tool tip

namespace {

// Where a tip stands below the pointer, and the room its border takes.
const QPoint kTipOffset(2, 20);
// Used both for the tip's size and for placing its text, so the two always agree.
constexpr int kTipBorder = 1;
constexpr UINT_PTR kAutoPopTimer = 1;

}  // namespace

// Watches the tool windows for the pointer resting on them (Qt's tool-tip event, which comes after the hover
// delay) and for what ends a tip. Qt's own tip of the tool never shows: the event is taken here.
class CToolTipCtrl::CToolFilter : public QObject {
public:
  // Holds a reference to the tip, which owns the filter and so outlives it.
  explicit CToolFilter(CToolTipCtrl& tip) : m_tip(tip) {}
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* tool = qobject_cast<QWidget*>(watched);
    if (!tool) return false;
    switch (event->type()) {
    case QEvent::ToolTip: {
      auto* help = static_cast<QHelpEvent*>(event);
      m_tip.OnToolRests(tool, help->globalPos());
      // Accepted, so that Qt asks again soon after the pointer moves on.
      event->accept();
      return true;
    }
    case QEvent::Leave:
    case QEvent::Hide:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::FocusOut:
      // Only the tool whose tip is showing can end it. The event itself goes on to the tool, as
      // false is returned.
      if (m_tip.m_shownTool == tool) m_tip.Pop();
      return false;
    default:
      return false;
    }
  }

private:
  CToolTipCtrl& m_tip;
};

WEX_MESSAGE_MAP(CToolTipCtrl, CWindow,
                {MapMessage(WM_PAINT, &CToolTipCtrl::OnPaint), MapMessage(WM_TIMER, &CToolTipCtrl::OnTimer)})

CToolTipCtrl::CToolTipCtrl() : m_filter(std::make_unique<CToolFilter>(*this)), m_margin(2, 1, 2, 1) {}

// The tools may live longer than the tip, so its filter is taken off them. An entry may be null
// when its widget has gone.
CToolTipCtrl::~CToolTipCtrl() {
  for (const auto& [widget, tip] : m_tools)
    if (widget) widget->removeEventFilter(m_filter.get());
}

// Creates the tip's window, still hidden; ShowTip sizes, places and shows it.
bool CToolTipCtrl::Create(HWND owner) {
  HWND hwnd = CWindow::Create(owner, Qel::CRect(), {}, WS_POPUP, WS_EX_TOOLWINDOW);
  if (!hwnd) return false;
  hwnd->setWindowFlags(Qt::ToolTip);
  // The tip never takes the pointer from the tool it names.
  hwnd->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Showing the tip must not take the activation from the window the person works in.
  hwnd->setAttribute(Qt::WA_ShowWithoutActivating);
  hwnd->setFont(QToolTip::font());
  return true;
}

bool CToolTipCtrl::AddTool(HWND tool, const Qel::CUnicodeString& text) {
  if (!tool) return false;
  // An empty text is accepted: the tool is watched, but ShowTip shows nothing until UpdateTipText
  // supplies words.
  m_tools.emplace_back(tool, text);
  tool->installEventFilter(m_filter.get());
  return true;
}

void CToolTipCtrl::UpdateTipText(const Qel::CUnicodeString& text, HWND tool) {
  for (auto& [widget, tip] : m_tools)
    if (widget == tool) tip = text;
  // Continues only if this tool's tip is up. The test for null is needed because a null tool would
  // equal an m_shownTool that is empty.
  if (m_shownTool != tool || !tool) return;
  if (text.IsEmpty()) {
    Pop();
    return;
  }
  // The window must be resized before it is repainted, as the new text may be longer or shorter.
  FitToText();
  GetSafeHwnd()->update();
}

Qel::CUnicodeString CToolTipCtrl::GetText(HWND tool) const {
  for (const auto& [widget, tip] : m_tools)
    if (widget == tool) return tip;
  return {};
}

void CToolTipCtrl::DelTool(HWND tool) {
  for (auto it = m_tools.begin(); it != m_tools.end(); ++it)
    if (it->first == tool) {
      if (tool) tool->removeEventFilter(m_filter.get());
      m_tools.erase(it);
      break;
    }
  // A tip still on the screen would otherwise name a tool that is no longer registered.
  if (m_shownTool == tool) Pop();
}

void CToolTipCtrl::Activate(bool active) {
  m_active = active;
  if (!active) Pop();
}

void CToolTipCtrl::SetMargin(const Qel::CRect& margin) {
  m_margin = margin;
  if (m_shownTool) FitToText();
}

// m_shownTool alone is not enough, as the window can be hidden by other means; the tool counts
// only while the tip is visible.
HWND CToolTipCtrl::GetShownTool() const {
  return IsWindow() && GetSafeHwnd()->isVisible() ? m_shownTool.data() : nullptr;
}

void CToolTipCtrl::Pop() {
  m_shownTool = nullptr;
  if (!IsWindow()) return;
  // A timer left running from this tip would close the next one too early.
  KillTimer(kAutoPopTimer);
  GetSafeHwnd()->hide();
}

void CToolTipCtrl::OnToolRests(QWidget* tool, const QPoint& screenPoint) {
  // A tip already shown for the tool stays where it stands; its text follows UpdateTipText.
  if (GetShownTool() == tool) return;
  ShowTip(tool, screenPoint);
}

void CToolTipCtrl::ShowTip(QWidget* tool, const QPoint& screenPoint) {
  // An inactive control, an unknown tool or an empty text also closes a tip left over from another
  // tool.
  if (!IsWindow() || !m_active || GetText(tool).IsEmpty()) {
    Pop();
    return;
  }
  // Must be set before FitToText, which takes the text from the shown tool.
  m_shownTool = tool;
  QWidget* tip = GetSafeHwnd();
  FitToText();
  QPoint at = screenPoint + kTipOffset;
  // Kept on the screen the pointer is on.
  if (const QScreen* screen = QGuiApplication::screenAt(screenPoint)) {
    const QRect room = screen->availableGeometry();
    // QRect::right() is the last pixel inside, hence the + 1. On a screen 1920 wide, a tip 100
    // wide wanted at 1902 moves to 1820. The outer max keeps the left edge visible if the tip is
    // wider than the screen.
    at.setX(std::max(room.left(), std::min(at.x(), room.right() + 1 - tip->width())));
    // A tip that would pass the lower edge goes above the pointer instead of being pushed up
    // beneath it. With the edge at 1040, the pointer at 1030 and a height of 20, it stands at 1030
    // - 20 - 2 = 1008.
    if (at.y() + tip->height() > room.bottom() + 1) at.setY(screenPoint.y() - tip->height() - 2);
    at.setY(std::max(room.top(), at.y()));
  }
  tip->move(at);
  tip->show();
  tip->update();
  // Starts the time after which OnTimer takes the tip away even if the pointer stays.
  SetTimer(kAutoPopTimer, kAutoPopTime);
}

void CToolTipCtrl::FitToText() {
  if (!IsWindow() || !m_shownTool) return;
  const QFontMetrics metrics(GetSafeHwnd()->font());
  const QSize text = metrics.size(0, GetText(m_shownTool).Q());
  // Text of 60 by 14 with the margins 2, 1, 2, 1 and a border of 1 gives a window of 66 by 18.
  // OnPaint takes the same amounts off again, so the text just fits.
  GetSafeHwnd()->resize(text.width() + m_margin.left + m_margin.right + 2 * kTipBorder,
                        text.height() + m_margin.top + m_margin.bottom + 2 * kTipBorder);
}

// Paints background and frame, then asks through NM_CUSTOMDRAW whether the receiver draws the
// content itself. The answer's flags decide about the standard text and a second message after it.
LRESULT CToolTipCtrl::OnPaint(UINT, WPARAM, LPARAM, bool&) {
  CPaintDC dc(this);
  const Qel::CRect client = GetClientRect();
  dc.FillSolidRect(client, GetSysColor(COLOR_INFOBK));
  const HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_INFOTEXT));
  dc.FrameRect(client, frame);
  // The brush was created for this one frame and has to be released here.
  DeleteObject(frame);
  NMCUSTOMDRAW draw;
  draw.hdr.code = NM_CUSTOMDRAW;
  draw.dwDrawStage = CDDS_PREPAINT;
  draw.hdc = &dc;
  draw.rc = client;
  const LRESULT asked = SendNotify(GetSafeHwnd(), &draw.hdr);
  // The receiver may have destroyed the tip while handling the message.
  if (!IsWindow()) return 0;
  // The receiver can also have closed the tip, which empties m_shownTool; then there is no text to
  // draw.
  if (!(asked & CDRF_SKIPDEFAULT) && m_shownTool) {
    Qel::CRect text(client.left + kTipBorder + m_margin.left, client.top + kTipBorder + m_margin.top,
                    client.right - kTipBorder - m_margin.right, client.bottom - kTipBorder - m_margin.bottom);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(COLOR_INFOTEXT));
    dc.SelectObject(GetFont());
    dc.DrawText(GetText(m_shownTool), &text, DT_LEFT | DT_NOPREFIX);
  }
  // Sent even when the standard text was skipped, so that a receiver can still draw on top.
  if (asked & CDRF_NOTIFYPOSTPAINT) {
    draw.dwDrawStage = CDDS_POSTPAINT;
    draw.rc = client;
    SendNotify(GetSafeHwnd(), &draw.hdr);
  }
  return 0;
}

LRESULT CToolTipCtrl::OnTimer(UINT, WPARAM wParam, LPARAM, bool& handled) {
  if (wParam != kAutoPopTimer) {
    // Other timers of the window are left to the default handling.
    handled = false;
    return 0;
  }
  Pop();
  return 0;
}

// ---------------------------------------------------------------------------------------------- date and time

QWidget* CDateTimeCtrl::CreateHandleWidget(QWidget* parent) {
  auto* edit = new QDateTimeEdit(parent);
  edit->setCalendarPopup(true);
  return edit;
}

QDateTime CDateTimeCtrl::GetTime() const {
  auto* edit = qobject_cast<QDateTimeEdit*>(GetSafeHwnd());
  return edit ? edit->dateTime() : QDateTime();
}

bool CDateTimeCtrl::SetTime(const QDateTime& time) {
  auto* edit = qobject_cast<QDateTimeEdit*>(GetSafeHwnd());
  // An invalid time is refused and the shown one stays.
  if (!edit || !time.isValid()) return false;
  // Keeps a time set by the program from being sent as DTN_DATETIMECHANGE.
  const QSignalBlocker quiet(edit);
  edit->setDateTime(time);
  return true;
}

// ---------------------------------------------------------------------------------------------- spin

QWidget* CSpinButtonCtrl::CreateHandleWidget(QWidget* parent) { return new QSpinBox(parent); }

void CSpinButtonCtrl::OnAttach() {
  auto* spin = qobject_cast<QSpinBox*>(GetSafeHwnd());
  if (!spin) return;
  // valueChanged reports only the new value, so the last one is kept on the widget to work out the
  // step.
  spin->setProperty("wexLastValue", spin->value());
  QObject::connect(spin, &QSpinBox::valueChanged, spin, [spin](int value) {
    const int previous = spin->property("wexLastValue").toInt();
    // Recorded before the message is sent, so a change made while it is handled is measured from
    // the right value.
    spin->setProperty("wexLastValue", value);
    NMUPDOWN nm;
    nm.hdr.code = UDN_DELTAPOS;
    // Going from 5 to 6 sends position 5 and delta 1. The box already shows 6 at that moment; a
    // nonzero answer puts 5 back.
    nm.iPos = previous;
    nm.iDelta = value - previous;
    if (IsWindow(spin) && SendNotify(spin, &nm.hdr) != 0) {
      // A refused step goes back.
      const QSignalBlocker quiet(spin);
      spin->setValue(previous);
      spin->setProperty("wexLastValue", previous);
    }
  });
}

void CSpinButtonCtrl::SetRange32(int lower, int upper) {
  if (auto* spin = qobject_cast<QSpinBox*>(GetSafeHwnd()))
    spin->setRange(std::min(lower, upper), std::max(lower, upper));
}

int CSpinButtonCtrl::GetPos() const {
  auto* spin = qobject_cast<QSpinBox*>(GetSafeHwnd());
  return spin ? spin->value() : 0;
}

int CSpinButtonCtrl::SetPos(int pos) {
  auto* spin = qobject_cast<QSpinBox*>(GetSafeHwnd());
  if (!spin) return 0;
  const int previous = spin->value();
  // A position set by the program sends no UDN_DELTAPOS.
  const QSignalBlocker quiet(spin);
  spin->setValue(pos);
  // The blocked signal cannot update the last value, so it is done here, or the next step's delta
  // would be wrong. It is read back because QSpinBox limits the value to its range.
  spin->setProperty("wexLastValue", spin->value());
  return previous;
}

}  // namespace Wex
