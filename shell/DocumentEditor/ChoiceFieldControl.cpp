/*
 * Shows a group of check marks as one combo-like box and writes the user's choice back to the
 * group's item values. A click runs the popup list modally through DropDown, and an arrow key
 * steps to the neighbouring entry; both end in SetSelection, which does the writing. No selection
 * is stored: GetSelectedIndex works it out from the checked flags on each call, so drawing,
 * measuring and searching follow the document. The negative CHOICE_ values travel through the same
 * int as the item positions, so each method sorts them out before it indexes anything.
 */
#include "DocumentEditor/ChoiceFieldControl.h"

#include "Services/MarkColorSettings.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelMessage.h"
#include "Tools/DCCustomizer.h"
#include "Tools/SelectionUndo.h"
#include "WexApp.h"
#include "WexGdi.h"
#include "WexWindow.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QVBoxLayout>
#include <QWidget>

using namespace FormsController;

namespace {

// The popup's style: it keeps the click outside for itself, selects under the pointer, chooses on button-up and
// swallows the moves outside it.
constexpr Wex::UINT kDropDownListStyle = CPopupList::KeepOutsideClick | CPopupList::SelectOnHover |
                                         CPopupList::ExecuteOnButtonUp | CPopupList::SwallowOutsideMoves;

// The item holds a bare pointer to its list. TrackList keeps the items as locals while it runs on
// that list, so the list outlives them.
class CChoicePopupListItem : public CPopupListItem {
public:
  CChoicePopupListItem(CDropDownListWindow* list, const Qel::CUnicodeString& text, int index)
      : CPopupListItem(text), m_list(list), m_index(index) {}
  void Execute() override { m_list->SetResult(m_index); }
  int Index() const { return m_index; }

private:
  CDropDownListWindow* m_list;
  int m_index;
};

// Scales with rounding to the nearest pixel by adding half a denominator before the division: 25
// units at 3/2 give (25·3·2 + 2) / 4 = 38, for 37.5. The 64-bit product keeps large numerators
// from overflowing.
int ChoiceScaled(int units, const Qel::rational& scale) {
  return int((int64_t(units) * scale.Numerator() * 2 + scale.Denominator()) / (2 * scale.Denominator()));
}

}  // namespace

Qel::CRect PlaceDropDownList(const Qel::CRect& anchor, const Qel::CRect& workArea, Qel::CSize natural) {
  const int below = workArea.bottom - anchor.bottom;
  Qel::CRect placed;
  // The comparison is strict: with 300 pixels below, a list 299 high goes here and one 300 high
  // goes on to the next test.
  if (natural.cy < below) {
    placed.top = anchor.bottom;
    placed.bottom = anchor.bottom + natural.cy;
  } else if (anchor.top >= below) {
    placed.bottom = anchor.top;
    placed.top = natural.cy >= anchor.top ? 0 : anchor.top - natural.cy;
  } else {
    // With an anchor from 280 to 300 and a work area ending at 1000, a list 900 high lands here,
    // since 280 above is less than 700 below, and is cut to 700.
    placed.top = anchor.bottom;
    placed.bottom = anchor.bottom + below;
  }
  placed.left = anchor.left;
  // The left edge stays at the anchor, so only the right edge gives way: an anchor from 100 to 200
  // and a natural width of 150 give 250, or 240 if the work area ends there.
  placed.right = std::min(std::max(anchor.right, anchor.left + natural.cx), workArea.right);
  return placed;
}

// ---- the drop-down list

CDropDownListWindow::CDropDownListWindow() : CPopupList(kDropDownListStyle) {}

CDropDownListWindow::~CDropDownListWindow() = default;

void CDropDownListWindow::AddItem(const Qel::CUnicodeString& text, int index) {
  // The entries are handed to the window when TrackList creates it, so one added to an open list
  // would never appear.
  if (IsWindow()) Qel::GenerateInternalError();
  m_texts.push_back(text);
  m_indexes.push_back(index);
}

int CDropDownListWindow::TrackList(Wex::CWindow* owner, int selectedIndex, Wex::CFont* font, const Qel::CRect* anchor) {
  if (IsWindow() || !owner || !owner->IsWindow()) Qel::GenerateInternalError();
  QWidget* ownerWidget = owner->GetSafeHwnd();
  const Qel::CRect ownerRect(QRect(ownerWidget->mapToGlobal(QPoint(0, 0)), ownerWidget->size()));
  const Qel::CRect at = anchor ? *anchor : ownerRect;
  // The anchor's centre decides which screen counts. If it lies on none, the owner's screen is
  // used, and a fixed 1024 × 768 area if there is none either.
  QScreen* screen = QGuiApplication::screenAt(QPoint(at.CenterPoint().x, at.CenterPoint().y));
  if (!screen) screen = ownerWidget->screen();
  const Qel::CRect workArea = screen ? Qel::CRect(screen->geometry()) : Qel::CRect(0, 0, 1024, 768);

  // This vector owns the items, while `entries` holds bare pointers to them. It must therefore
  // live until RunModal has returned.
  std::vector<std::unique_ptr<CChoicePopupListItem>> items;
  Qel::CArray<CPopupListItem*> entries;
  // This is a position in the list, not an entry's index: in a list 0, 1, 2, -2, -3 the selected
  // index -2 gives position 3. Without a match the first entry is preselected.
  int current = -1;
  for (size_t i = 0; i < m_texts.size(); ++i) {
    items.push_back(std::make_unique<CChoicePopupListItem>(this, m_texts[i], m_indexes[i]));
    entries.Add(items.back().get());
    if (m_indexes[i] == selectedIndex) current = int(i);
  }
  // The height of 400 is provisional. The size the window has after its creation is taken as the
  // natural one, and the list is then placed anew with it.
  if (!Create(ownerWidget, Qel::CRect(at.left, at.bottom, at.right, at.bottom + 400), true, 1, entries,
              current < 0 ? 0 : current, nullptr, font))
    return CHOICE_NONE;
  const Qel::CSize natural = GetWindowRect().Size();
  const Qel::CRect placed = PlaceDropDownList(at, workArea, natural);
  SetWindowPos(nullptr, placed.left, placed.top, placed.Width(), placed.Height(),
               Wex::SWP_NOZORDER | Wex::SWP_NOACTIVATE | Wex::SWP_NOOWNERZORDER);
  ShowWindow(Wex::SW_SHOW);
  // Only an item's Execute changes this during the run, so closing the list without a choice
  // answers CHOICE_NONE, even if an earlier run left a result.
  m_result = CHOICE_NONE;
  RunModal(true);
  return m_result;
}

// ---- choosing several

bool ChooseCheckmarks(QWidget* parent, const Qel::CUnicodeString& title, const std::vector<Qel::CUnicodeString>& texts,
                      std::vector<bool>& checked) {
  // Missing flags count as unchecked and surplus ones are dropped, so both loops can index by
  // text. Apart from this resize, Cancel leaves the caller's flags as they were.
  checked.resize(texts.size(), false);
  QDialog dialog(parent);
  dialog.setObjectName(QStringLiteral("ChooseCheckmarksDialog"));
  dialog.setWindowTitle(title.Q());
  auto* layout = new QVBoxLayout(&dialog);
  auto* list = new QListWidget(&dialog);
  for (size_t i = 0; i < texts.size(); ++i) {
    auto* item = new QListWidgetItem(texts[i].Q(), list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
    item->setCheckState(checked[i] ? Qt::Checked : Qt::Unchecked);
  }
  layout->addWidget(list);
  // Cancel stays: the dialog may open in the middle of a search, which must be able to leave it unchanged.
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
  for (QAbstractButton* button : buttons->buttons()) button->setIcon(QIcon());
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  layout->addWidget(buttons);
  Wex::CModalState modal(&dialog, parent);
  if (dialog.exec() != QDialog::Accepted) return false;
  // Row i still belongs to text i because the list is filled in order and not sorted.
  for (int i = 0; i < list->count(); ++i) checked[size_t(i)] = list->item(i)->checkState() == Qt::Checked;
  return true;
}

Qel::CUnicodeString GetNodeCaption(IDocumentNode* node) {
  // An empty caption counts as none, so a node without a title still shows its name.
  if (Qel::CPtr<ITemplateNode> field = node->GetTemplateNode(); field && !field->GetTitle().IsEmpty())
    return field->GetTitle();
  return node->GetName();
}

// ---- the control

CChoiceFieldControl::CChoiceFieldControl(CControlEnvironment* environment, IDocumentNode* node,
                                         IFormControl* layoutControl)
    : CFieldControl(environment, node, layoutControl) {
  // The items' values are watched rather than the group's own, because the check marks are read
  // from the items.
  m_watch = Qel::MakeObject<CFieldValueWatch>([this] { OnNodeChanged(); });
  m_watch->Watch(ItemValues());
}

// The callback holds a bare `this`, and the watch is reference-counted and might outlive the
// control, so it is cleared here.
CChoiceFieldControl::~CChoiceFieldControl() { m_watch->Clear(); }

// A node without a value yields an empty array, which callers treat as a group with nothing
// checked.
Qel::CArray<Qel::CPtr<IFieldValue>> CChoiceFieldControl::ItemValues() const {
  Qel::CPtr<IFieldValue> value = GetNode()->GetValue();
  return value ? value->GetItemValues() : Qel::CArray<Qel::CPtr<IFieldValue>>();
}

bool CChoiceFieldControl::IsGreyed() const {
  Qel::CPtr<ITemplateNode> field = GetNode()->GetTemplateNode();
  return field && field->IsGreyed();
}

// Stops at the second checked item. Flags 0, 1, 0 give 1, flags 0, 1, 1 give CHOICE_SEVERAL_ITEMS,
// and no flag at all leaves CHOICE_NO_ITEM, which is negative and so cannot be mistaken for a
// position.
int CChoiceFieldControl::GetSelectedIndex() const {
  int found = CHOICE_NO_ITEM;
  const Qel::CArray<Qel::CPtr<IFieldValue>> values = ItemValues();
  for (int i = 0; i < int(values.size()); ++i)
    if (values[size_t(i)]->IsChecked()) {
      if (found != CHOICE_NO_ITEM) return CHOICE_SEVERAL_ITEMS;
      found = i;
    }
  return found;
}

// The special entries are answered before the range check, which would reject them as negative.
// CHOICE_NONE is not an entry and ends in the internal error.
Qel::CUnicodeString CChoiceFieldControl::GetItemText(int index) const {
  if (index == CHOICE_NO_ITEM) return Qel::GetMessageText("MSG_SH_NO_SELECTED");
  if (index == CHOICE_SEVERAL_ITEMS) return Qel::GetMessageText("MSG_SH_MULTIPLE_SELECTED");
  Qel::CPtr<IDocumentNodes> items = GetNode()->GetChildren();
  if (!items || index < 0 || index >= items->GetCount()) Qel::GenerateInternalError();
  return GetNodeCaption(items->GetAt(index).Get());
}

// The order here is both the order in the popup and the path of the arrow keys: three items give
// 0, 1, 2, -2, -3. A group without children still gets the two special entries.
std::vector<int> CChoiceFieldControl::FillItemIndexes() const {
  std::vector<int> indexes;
  Qel::CPtr<IDocumentNodes> items = GetNode()->GetChildren();
  for (int i = 0; items && i < items->GetCount(); ++i) indexes.push_back(i);
  indexes.push_back(CHOICE_NO_ITEM);
  indexes.push_back(CHOICE_SEVERAL_ITEMS);
  return indexes;
}

Qel::CUnicodeString CChoiceFieldControl::GetSearchText() const {
  const int index = GetSelectedIndex();
  if (index != CHOICE_SEVERAL_ITEMS) return GetItemText(index);
  QString joined;
  const Qel::CArray<Qel::CPtr<IFieldValue>> values = ItemValues();
  // The position of a value doubles as the index of the child whose caption is joined, so both
  // lists must be in the same order. No separator is added: "Red" and "Blue" become "RedBlue".
  for (int i = 0; i < int(values.size()); ++i)
    if (values[size_t(i)]->IsChecked()) joined += GetItemText(i).Q();
  return joined;
}

Qel::CRect CChoiceFieldControl::GetButtonRect() const {
  Qel::CRect rect = GetClientRect();
  rect.left = rect.right - Wex::GetSystemMetrics(Wex::SM_CXVSCROLL);
  return rect;
}

void CChoiceFieldControl::OnMouseMessage(Qel::CPoint point, Wex::UINT message) {
  CFieldControl::OnMouseMessage(point, message);
  // The second press of a quick double click arrives as a message of its own, so both kinds open
  // the list.
  if (message != Wex::WM_LBUTTONDOWN && message != Wex::WM_LBUTTONDBLCLK) return;
  if (!IsGreyed()) DropDown();
}

Qel::CSize CChoiceFieldControl::CalcContentSize() {
  const Qel::rational screen = GetEnvironment()->GetScreenDeviceScale();
  Wex::HFONT font = CreateScaledFont(GetFontDescription(), screen.Numerator(), screen.Denominator());
  const Qel::CSize text = MeasureTextExtent(GetItemText(GetSelectedIndex()), font);
  Wex::DeleteObject(font);
  const Qel::CSize margin = GetFieldTextMargin();
  // Four margins across and two down match Draw, which insets the area once on all sides and the
  // text once more on the left and right.
  Qel::CSize size(text.cx + 4 * margin.cx + Wex::GetSystemMetrics(Wex::SM_CXVSCROLL), text.cy + 2 * margin.cy);
  // The width goes up in whole steps and stops at ten of them: with a step of 24, 50 becomes 72
  // and nothing passes 240. The lower bound of 1 avoids a division by zero at a very small zoom.
  const int unit = std::max(1, ChoiceScaled(24, GetEnvironment()->GetDeviceScale()));
  if (size.cx > 0) size.cx = (size.cx + unit - 1) / unit * unit;
  size.cx = std::min(size.cx, 10 * unit);
  return size;
}

Qel::CSize CChoiceFieldControl::CalcRequiredSize() {
  Qel::CSize size = CalcContentSize();
  // The minimum of 72 layout points applies here but not in CalcContentSize, which reports the
  // bare content.
  size.cx = std::max(size.cx, ChoiceScaled(72, GetEnvironment()->GetDeviceScale()));
  return size;
}

void CChoiceFieldControl::Activate() {
  CFieldControl::Activate();
  // Draw depends on the focus and on the field's own window, so activating and deactivating both
  // need a repaint.
  Invalidate();
}

void CChoiceFieldControl::Deactivate() {
  CFieldControl::Deactivate();
  Invalidate();
}

// One uncertain item that can still be changed is enough. Read-only items are passed over, and the
// base class decides when no item qualifies.
bool CChoiceFieldControl::NeedsAttention() const {
  for (const Qel::CPtr<IFieldValue>& value : ItemValues())
    if (value->IsUncertain() && !value->IsReadOnly()) return true;
  return CFieldControl::NeedsAttention();
}

Wex::COLORREF CChoiceFieldControl::GetBackgroundColor() const {
  // The tests go by precedence: greyed, read-only, uncertain, plain. A greyed field that was
  // modified falls through to the later colours.
  if (IsGreyed() && !IsModified()) return Wex::GetSysColor(Wex::COLOR_SCROLLBAR);
  // The group's own value is the engine's read-only summary: the items' values decide whether it can change.
  const Qel::CArray<Qel::CPtr<IFieldValue>> values = ItemValues();
  if (!values.empty() && values[0]->IsReadOnly()) return Wex::GetSysColor(Wex::COLOR_BTNFACE);
  if (NeedsAttention()) {
    return BlendWithMarkColor(Wex::GetSysColor(Wex::COLOR_WINDOW), UncertainMarkColor());
  }
  return Wex::GetSysColor(Wex::COLOR_WINDOW);
}

void CChoiceFieldControl::Draw(Wex::CDC* dc) {
  Qel::CRect button = GetButtonRect();
  {
    // The arrow of a combo box, drawn as the style draws one; inactive for a greyed field.
    QStyleOptionComboBox option;
    option.rect = button.Q();
    option.state = IsGreyed() ? QStyle::State_None : QStyle::State_Enabled;
    option.subControls = QStyle::SC_ComboBoxArrow;
    if (QPainter* painter = dc->GetPainter())
      QApplication::style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, painter);
  }
  Wex::CWindow* own = GetWindow();
  const bool focused = own && own->IsWindow() && own->GetSafeHwnd()->hasFocus();
  CDCCustomizer state(dc);
  state.SetBkMode(Wex::TRANSPARENT);
  Wex::COLORREF text = Wex::GetSysColor(Wex::COLOR_WINDOWTEXT);
  // The uncertain colour wins over the highlight text colour, so the text keeps its tint while the
  // field has the focus.
  if (NeedsAttention())
    text = UncertainMarkColor();
  else if (focused)
    text = Wex::GetSysColor(Wex::COLOR_HIGHLIGHTTEXT);
  state.SetTextColor(text);
  const Qel::rational screen = GetEnvironment()->GetScreenDeviceScale();
  state.SelectObject(CreateScaledFont(GetFontDescription(), screen.Numerator(), screen.Denominator()));
  Qel::CRect area = GetClientRect();
  // The area ends where the button begins, so the highlight and the focus frame leave the arrow
  // uncovered.
  area.right = button.left;
  const Qel::CSize margin = GetFieldTextMargin();
  area.DeflateRect(margin.cx, margin.cy);
  dc->FillSolidRect(area, focused ? Wex::GetSysColor(Wex::COLOR_HIGHLIGHT) : GetBackgroundColor());
  Qel::CRect textRect = area;
  textRect.DeflateRect(margin.cx, 0);
  dc->DrawText(GetItemText(GetSelectedIndex()), &textRect,
               Wex::DT_SINGLELINE | Wex::DT_VCENTER | Wex::DT_NOPREFIX | Wex::DT_END_ELLIPSIS);
  if (own) dc->DrawFocusRect(area);
}

bool CChoiceFieldControl::HandleKeyDown(Wex::UINT key) {
  const bool back = key == Wex::VK_LEFT || key == Wex::VK_UP;
  const bool forward = key == Wex::VK_RIGHT || key == Wex::VK_DOWN;
  if (!back && !forward) return CFieldControl::HandleKeyDown(key);
  const std::vector<int> indexes = FillItemIndexes();
  const int current = GetSelectedIndex();
  int position = int(std::find(indexes.begin(), indexes.end(), current) - indexes.begin());
  // The clamp keeps the position inside the list, which is never empty thanks to the special
  // entries. With three items, Down on item 2 selects "none", and Down again reaches "several" and
  // opens its dialog.
  position = back ? std::max(position - 1, 0) : std::min(position + 1, int(indexes.size()) - 1);
  SetSelection(indexes[size_t(position)]);
  return true;
}

void CChoiceFieldControl::DropDown() {
  CDropDownListWindow list;
  for (int index : FillItemIndexes()) list.AddItem(GetItemText(index), index);
  Wex::CWindow* own = GetWindow();
  Wex::CWindow* owner = own && own->IsWindow() ? own : FindWindow();
  if (!owner || !owner->IsWindow()) Qel::GenerateInternalError();
  const Qel::CRect client = own && own->IsWindow() ? own->GetClientRect() : GetClientRect();
  // The field's own window supplies its client rectangle directly; otherwise the rectangle is
  // converted to the nearest ancestor window. Adding that window's origin then gives the screen
  // coordinates TrackList expects: (0, 0, 100, 20) in a window at (300, 400) becomes (300, 400,
  // 400, 420).
  Qel::CRect anchor = own && own->IsWindow() ? client : GetParent()->RectToWindow(owner, GetRect());
  const QPoint origin = owner->GetSafeHwnd()->mapToGlobal(QPoint(0, 0));
  anchor.OffsetRect(origin.x(), origin.y());
  const Qel::rational screen = GetEnvironment()->GetScreenDeviceScale();
  Wex::HFONT font = CreateScaledFont(GetFontDescription(), screen.Numerator(), screen.Denominator());
  const int chosen = list.TrackList(owner, GetSelectedIndex(), font, &anchor);
  // The list uses this font while it is open, so it is deleted only after TrackList has returned.
  Wex::DeleteObject(font);
  SetSelection(chosen);
}

void CChoiceFieldControl::SetSelection(int index) {
  if (IsGreyed() || index == CHOICE_NONE) return;
  // The reference keeps the node alive through the modal dialog and the change notification.
  const Qel::CPtr<IDocumentNode> node(GetNode());
  Qel::CPtr<IDocumentNodes> items = node->GetChildren();
  const Qel::CArray<Qel::CPtr<IFieldValue>> values = ItemValues();
  // Starting with all flags false is also the whole treatment of CHOICE_NO_ITEM, which enters
  // neither branch below and so clears the group.
  std::vector<bool> checked(values.size(), false);
  if (index == CHOICE_SEVERAL_ITEMS) {
    std::vector<Qel::CUnicodeString> captions;
    for (int i = 0; items && i < items->GetCount(); ++i) {
      captions.push_back(GetNodeCaption(items->GetAt(i).Get()));
      checked[size_t(i)] = values[size_t(i)]->IsChecked();
    }
    Wex::CWindow* own = GetWindow();
    QWidget* parent = own && own->IsWindow() ? own->GetSafeHwnd() : FieldTopLevelWindowOf(this);
    // Cancel leaves before the undo step is opened, so nothing is written or recorded.
    if (!ChooseCheckmarks(parent, GetNodeCaption(node.Get()), captions, checked)) return;
  } else if (index >= 0) {
    if (index >= int(values.size())) Qel::GenerateInternalError();
    checked[size_t(index)] = true;
  }
  CControlEnvironment* environment = GetEnvironment();
  CSelectionUndoStep step(FieldUndoStackOf(node.Get()).Get(), FieldTopLevelWindowOf(this),
                          {Qel::CPtr<Qel::IObject>(node.Get())});
  environment->BeginUpdate();
  // The guard closes the update when the scope ends, after Commit and also if a write throws, so
  // openings and closings stay paired. Until then layout requests are only noted.
  const auto updated = qScopeGuard([&] { environment->EndUpdate(); });
  // Exactly the chosen items end checked; an item already as it should be is not written again.
  for (size_t i = 0; i < values.size(); ++i) {
    if (values[i]->IsChecked() != checked[i]) values[i]->SetChecked(checked[i]);
    // Confirm also runs for items whose mark did not change, so choosing the entry already shown
    // still reaches each value.
    values[i]->Confirm();
  }
  // The group is announced once, after all its items are written, so listeners do not see a
  // half-made choice through this call.
  node->GetDocument()->OnNodeChanged(node.Get());
  step.Commit(node.Get(), false);
}
