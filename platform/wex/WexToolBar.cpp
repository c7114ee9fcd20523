/*
 * Builds a Qt tool bar in which every button and separator is an action. CreateFromResource fills
 * m_cells in step with these actions, so ApplyImages can cut new icons whenever LoadImages changes
 * the strips. Buttons are found by command through CommandToIndex or by position, where separators
 * and hidden buttons count too. SetNotifyTarget registers the actions with a frame, and
 * UpdateButtons asks that same frame for their states. The window must exist before the buttons
 * are used, as Bar() asserts.
 */
#include "WexToolBar.h"

#include "ResourceLibrary.h"

#include <QAction>
#include <QMenu>
#include <QLayout>
#include <QPainter>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

namespace Wex {

WEX_MESSAGE_MAP(CToolBar, CWindow, {})

CToolBar::CToolBar() = default;

CToolBar::~CToolBar() {
  // The frame still knows the actions, so they are withdrawn while the window exists. m_target is
  // a plain pointer: a frame that goes first must be unset with SetNotifyTarget(nullptr).
  if (m_target && IsWindow()) {
    for (QAction* action : Bar()->actions()) m_target->RemoveCommandAction(action);
  }
}

namespace {

// Outside a main window a tool bar underrates its own length and folds buttons into its extension menu;
// its ideal length here is the sum of its visible buttons, across it as wide as Qt makes it.
class CToolBarWidget : public QToolBar {
public:
  using QToolBar::QToolBar;
  // Adds up the visible items along the bar, then margins, the gaps between items, the style's
  // item margin on both ends and 4 spare pixels. Three buttons 24 wide with spacing 2, item margin
  // 1 and no other margins give 72 + 4 + 2 + 4 = 82. An empty bar still gets at least 8.
  QSize sizeHint() const override {
    const QSize base = QToolBar::sizeHint();
    const bool vertical = orientation() == Qt::Vertical;
    int length = 0;
    int count = 0;
    for (QAction* action : actions()) {
      if (!action->isVisible()) continue;
      if (QWidget* w = widgetForAction(action)) {
        length += vertical ? w->sizeHint().height() : w->sizeHint().width();
        count++;
      }
    }
    const QMargins m = contentsMargins();
    const int spacing = layout() ? layout()->spacing() : 0;
    const QMargins lm = layout() ? layout()->contentsMargins() : QMargins();
    length +=
        (vertical ? m.top() + m.bottom() + lm.top() + lm.bottom() : m.left() + m.right() + lm.left() + lm.right()) +
        spacing * std::max(0, count - 1) + style()->pixelMetric(QStyle::PM_ToolBarItemMargin, nullptr, this) * 2 + 4;
    return vertical ? QSize(base.width(), std::max(length, 8)) : QSize(std::max(length, 8), base.height());
  }
};

}  // namespace

QWidget* CToolBar::CreateHandleWidget(QWidget* parent) {
  auto* bar = new CToolBarWidget(parent);
  bar->setMovable(false);
  bar->setFloatable(false);
  bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  return bar;
}

QToolBar* CToolBar::Bar() const {
  QEL_ASSERT(IsWindow());
  // The static cast holds because CreateHandleWidget makes the window a CToolBarWidget.
  return static_cast<QToolBar*>(GetSafeHwnd());
}

HWND CToolBar::CreateFromResource(HWND parent, const Qel::CUnicodeString& key, DWORD style, UINT id) {
  const Res::CToolBar resource = Res::GetResourceLibrary().LoadToolBar(key);
  HWND hwnd = CWindow::Create(parent, Qel::CRect(), {}, style, 0, id);
  if (!hwnd) return nullptr;
  // Must be set before LoadImages runs below, since the strips are cut by this size.
  m_cellSize = resource.cellSize;
  Bar()->setIconSize(m_cellSize);
  if (style & CCS_VERT) Bar()->setOrientation(Qt::Vertical);
  for (const Res::CToolBarItem& item : resource.items) {
    if (item.separator) {
      Bar()->addSeparator();
      // A separator is an action too; its -1 keeps the later cells at the index of their buttons.
      m_cells.push_back(-1);
      continue;
    }
    QAction* action = CreateCommandAction(Bar(), UINT(item.command), {});
    if (Res::CommandPromptExists(item.command)) {
      action->setToolTip(Res::GetCommandToolTip(item.command).Q());
      action->setStatusTip(Res::GetCommandPrompt(item.command).Q());
    }
    if (item.dropDown) {
      // The arrow opens a menu that the command's handler fills; the button itself sends the command.
      action->setMenu(new QMenu(Bar()));
    }
    Bar()->addAction(action);
    // The button widget exists only once the action is in the bar, so the popup mode cannot be set
    // with the menu above.
    if (item.dropDown) {
      if (auto* button = qobject_cast<QToolButton*>(Bar()->widgetForAction(action)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    // Hidden items are added all the same, so HideButton can show them later and the indexes stay
    // in step.
    action->setVisible(!item.hidden);
    m_cells.push_back(item.image);
  }
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  // The resource names just a normal strip; hot and disabled images need a later LoadImages call.
  if (library.BitmapExists(resource.bitmapKey)) LoadImages(resource.bitmapKey, {}, {});
  if (style & WS_VISIBLE) hwnd->show();
  return hwnd;
}

void CToolBar::LoadImages(const Qel::CUnicodeString& normal, const Qel::CUnicodeString& hot,
                          const Qel::CUnicodeString& disabled) {
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  m_normal = library.LoadBitmap(normal);
  // An empty key drops the strip loaded before, so each call replaces all three sets.
  m_hot = hot.IsEmpty() ? QImage() : library.LoadBitmap(hot);
  m_disabled = disabled.IsEmpty() ? QImage() : library.LoadBitmap(disabled);
  ApplyImages();
}

namespace {

QPixmap Cell(const QImage& strip, int cell, const QSize& size, const QColor& mask) {
  // A cell must lie wholly inside the strip. With cells 16 wide, a strip of 64 holds cells 0 to 3;
  // cell 4 would end at 80 and gives a null pixmap.
  if (strip.isNull() || cell < 0 || (cell + 1) * size.width() > strip.width()) return QPixmap();
  QImage image = strip.copy(cell * size.width(), 0, size.width(), size.height()).convertToFormat(QImage::Format_ARGB32);
  if (mask.isValid()) {
    // The comparison leaves out alpha, and a match becomes 0, fully transparent. The ARGB32
    // conversion above is what allows reading the line as QRgb values.
    const QRgb key = mask.rgb() & 0xFFFFFF;
    for (int y = 0; y < image.height(); y++) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < image.width(); x++) {
        if ((line[x] & 0xFFFFFF) == key) line[x] = 0;
      }
    }
  }
  return QPixmap::fromImage(image);
}

}  // namespace

QIcon CToolBar::ButtonIcon(int cell) const {
  QIcon icon;
  const QPixmap normal = Cell(m_normal, cell, m_cellSize, m_mask);
  // Without a normal image the icon stays empty, even if the other strips have this cell. Where
  // only the hot or disabled image is missing, Qt derives that look from the normal one.
  if (normal.isNull()) return icon;
  icon.addPixmap(normal, QIcon::Normal);
  const QPixmap hot = Cell(m_hot, cell, m_cellSize, m_mask);
  if (!hot.isNull()) icon.addPixmap(hot, QIcon::Active);
  const QPixmap disabled = Cell(m_disabled, cell, m_cellSize, m_mask);
  if (!disabled.isNull()) icon.addPixmap(disabled, QIcon::Disabled);
  return icon;
}

void CToolBar::ApplyImages() {
  const QList<QAction*> actions = Bar()->actions();
  for (int i = 0; i < actions.size() && i < int(m_cells.size()); i++) {
    if (m_cells[i] >= 0) actions[i]->setIcon(ButtonIcon(m_cells[i]));
  }
}

int CToolBar::GetButtonCount() const { return int(Bar()->actions().size()); }

QAction* CToolBar::GetButtonAction(int index) const {
  const QList<QAction*> actions = Bar()->actions();
  QEL_ASSERT(index >= 0 && index < actions.size());
  return actions[index];
}

UINT CToolBar::GetItemID(int index) const {
  QAction* action = GetButtonAction(index);
  return action->isSeparator() ? 0 : GetActionCommand(action);
}

int CToolBar::CommandToIndex(UINT id) const {
  const QList<QAction*> actions = Bar()->actions();
  for (int i = 0; i < actions.size(); i++) {
    // The first match wins, and hidden buttons are found as well, which lets HideButton bring them
    // back.
    if (!actions[i]->isSeparator() && GetActionCommand(actions[i]) == id) return i;
  }
  return -1;
}

void CToolBar::HideButton(UINT id, bool hide) {
  const int index = CommandToIndex(id);
  if (index < 0) return;
  GetButtonAction(index)->setVisible(!hide);
  TidySeparators();
}

void CToolBar::TidySeparators() {
  // A separator shows only between two groups that each still show a button.
  const QList<QAction*> actions = Bar()->actions();
  // With A, separator, hidden B, separator, C, the first separator waits after A, the second takes
  // its place, and C shows that one: A, separator, C. A separator before the first visible button
  // never waits, and one after the last is never shown.
  bool buttonBefore = false;
  QAction* pending = nullptr;
  for (QAction* action : actions) {
    if (action->isSeparator()) {
      action->setVisible(false);
      if (buttonBefore) pending = action;
      continue;
    }
    if (!action->isVisible()) continue;
    if (pending) {
      pending->setVisible(true);
      pending = nullptr;
    }
    buttonBefore = true;
  }
}

bool CToolBar::IsButtonHidden(UINT id) const {
  const int index = CommandToIndex(id);
  return index >= 0 && !GetButtonAction(index)->isVisible();
}

void CToolBar::DeleteButton(int index) {
  QAction* action = GetButtonAction(index);
  // The frame has to forget the action before it is deleted.
  if (m_target) m_target->RemoveCommandAction(action);
  Bar()->removeAction(action);
  delete action;
  // Without this, later buttons would get their neighbour's image at the next ApplyImages.
  m_cells.erase(m_cells.begin() + index);
  TidySeparators();
}

// The tool tip and status tip also stay those of the earlier command.
void CToolBar::SetButtonCommand(int index, UINT id) { GetButtonAction(index)->setData(QVariant::fromValue(uint(id))); }

void CToolBar::SetButtonText(UINT id, const Qel::CUnicodeString& text) {
  const int index = CommandToIndex(id);
  QEL_ASSERT(index >= 0);
  QAction* action = GetButtonAction(index);
  action->setText(text.Q());
  // SetLabelMode reads this mark to pick the buttons that show text beside the image; applying the
  // mode again makes the change visible at once.
  action->setProperty("wexLabel", !text.IsEmpty());
  SetLabelMode(m_labelMode);
}

Qel::CUnicodeString CToolBar::GetButtonText(UINT id) const {
  const int index = CommandToIndex(id);
  QEL_ASSERT(index >= 0);
  return GetButtonAction(index)->text();
}

void CToolBar::SetLabelMode(TLabelMode mode) {
  m_labelMode = mode;
  // A change of the bar's style reaches all its buttons, so the single styles for LM_Beside must
  // be set after it.
  Bar()->setToolButtonStyle(mode == LM_Below ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
  if (mode != LM_Beside) return;
  for (QAction* action : Bar()->actions()) {
    if (auto* button = qobject_cast<QToolButton*>(Bar()->widgetForAction(action)))
      button->setToolButtonStyle(action->property("wexLabel").toBool() ? Qt::ToolButtonTextBesideIcon
                                                                       : Qt::ToolButtonIconOnly);
  }
}

bool CToolBar::IsDropDownButton(UINT id) const {
  const int index = CommandToIndex(id);
  return index >= 0 && GetButtonAction(index)->menu() != nullptr;
}

void CToolBar::SetNotifyTarget(CFrameWindow* frame) {
  if (m_target == frame) return;
  for (QAction* action : Bar()->actions()) {
    if (action->isSeparator()) continue;
    // Leaving the old frame first keeps a button from being registered with two. Only buttons
    // present at the call are handed over; null just detaches them.
    if (m_target) m_target->RemoveCommandAction(action);
    if (frame) frame->AddCommandAction(action);
  }
  m_target = frame;
}

void CToolBar::UpdateButtons() {
  if (!m_target) return;
  for (QAction* action : Bar()->actions()) {
    if (action->isSeparator()) continue;
    CActionCmdUI ui(action, CMDUI_ToolBar);
    ui.DoUpdate(m_target, true);
  }
}

QSize CToolBar::GetIdealSize() const { return Bar()->sizeHint(); }

// Takes the size from CToolBarWidget::sizeHint, so call it again after buttons are hidden, deleted
// or relabelled.
void CToolBar::ResizeToIdeal() { Bar()->adjustSize(); }

}  // namespace Wex
