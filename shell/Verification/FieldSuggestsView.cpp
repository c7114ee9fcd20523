/*
 * Keeps a sorted copy of the engine's suggestions and draws it as a scrolling list of rows of
 * equal height. SetSuggestions fills m_items, and row numbers everywhere here are positions in
 * that sorted vector. The mouse moves m_hot and the keyboard moves m_selected; both kinds of
 * choice end in Apply, which hands the item to the field view found through the frame. Select
 * keeps the chosen row in sight by changing m_scrollY, which painting and hit testing share.
 * Create has to come first, since it stores the frame.
 */
#include "Verification/FieldSuggestsView.h"

#include "QelMessage.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationFrame.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexApp.h"
#include "WexDataTransfer.h"
#include "WexGdi.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>

using namespace FormsController;

namespace {

// The lowest byte is red and the third is blue: 0xE1FFFF gives red 255, green 255 and blue 225, a
// pale yellow.
QColor SuggestsColor(uint32_t colorRef) {
  return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Enter in the list chooses a suggestion: the window's Enter shortcut (confirm) does not take it.
class CSuggestsEnterFilter : public QObject {
public:
  using QObject::QObject;
  // Qt sends ShortcutOverride before it tries a shortcut; accepting it makes the key arrive as an
  // ordinary key press in the list. Other keys, and Enter with a modifier, keep their shortcuts.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::ShortcutOverride) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() != Qt::NoModifier)
      return false;
    event->accept();
    return true;
  }
};

}  // namespace

WEX_MESSAGE_MAP(CFieldSuggestsView, Wex::CFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CFieldSuggestsView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CFieldSuggestsView::OnSize),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CFieldSuggestsView::OnFocus),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CFieldSuggestsView::OnFocus),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CFieldSuggestsView::OnMouseMove),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CFieldSuggestsView::OnMouseLeave),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CFieldSuggestsView::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CFieldSuggestsView::OnKeyDown),
                 Wex::MapMessage(Wex::WM_CHAR, &CFieldSuggestsView::OnChar)})

CFieldSuggestsView::CFieldSuggestsView() { SetDeleteOnDestroy(); }

// The pane is created without WS_VISIBLE and with an empty rectangle, so showing and placing it is
// left to others.
bool CFieldSuggestsView::Create(CVerificationFrame* frame) {
  m_frame = frame;
  if (!Wex::CWindow::Create(frame->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_CLIPCHILDREN, 0, 0))
    return false;
  GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
  GetSafeHwnd()->setMouseTracking(true);
  // The widget is the filter's parent and deletes it with itself.
  GetSafeHwnd()->installEventFilter(new CSuggestsEnterFilter(GetSafeHwnd()));
  RecalcLayout();
  return true;
}

// Asked anew at each use rather than stored, so callers must be ready for null.
CFieldVerificationView* CFieldSuggestsView::View() const { return m_frame ? m_frame->GetFieldView() : nullptr; }

void CFieldSuggestsView::SetSuggestions(const Qel::CArray<Qel::CPtr<IVariant>>& items) {
  m_items.clear();
  for (int i = 0; i < items.GetSize(); ++i) m_items.push_back(items[i]);
  // The sort is stable, so suggestions with equal texts stay in the engine's order.
  std::stable_sort(m_items.begin(), m_items.end(), [](const Qel::CPtr<IVariant>& a, const Qel::CPtr<IVariant>& b) {
    return a->GetText().Q().localeAwareCompare(b->GetText().Q()) < 0;
  });
  RecalcLayout();
  // Old row numbers would point at other values in the new list, so both marks are dropped.
  m_hot = m_selected = -1;
}

// Computes font and row height from the settings and the field view's scale, or a scale of 1
// without a view. A font size of 12 at 3/2 becomes 18 pixels; the lower limit of 1 is there
// because Qt refuses a pixel size of 0.
void CFieldSuggestsView::RecalcLayout() {
  const CVerificationShellSettings& settings = VerificationSettings();
  CFieldVerificationView* view = View();
  const Qel::rational scale = view ? view->GetScreenDeviceScale() : Qel::rational(1);
  m_font = QFont(settings.SymbolsFontName.Q());
  m_font.setPixelSize(std::max(
      1, int(std::lround(settings.SymbolsFontSize * double(scale.Numerator()) / double(scale.Denominator())))));
  m_rowHeight = QFontMetrics(m_font).height() + 4;
  if (IsWindow()) Invalidate(false);
}

// The row must exist; the index is not checked here.
QString CFieldSuggestsView::GetRowText(int row) const {
  const QString text = m_items[size_t(row)]->GetText().Q();
  return text.isEmpty() ? Qel::GetMessageText("MSG_SH_EMPTY_SUGGEST").Q() : text;
}

// With rows 20 high and a scroll of 40, y = 25 gives 65 / 20 = row 3. The sign is tested
// separately because division cuts towards zero and would turn -5 into row 0. Below the last row
// the answer is -1.
int CFieldSuggestsView::RowAt(int y) const {
  const int row = (y + m_scrollY) / std::max(1, m_rowHeight);
  return y + m_scrollY >= 0 && row < GetCount() ? row : -1;
}

// Scrolls just far enough to show the row whole. With rows of 20 in a pane 100 high, choosing row
// 6 at scroll 0 needs 140 pixels and sets the scroll to 40. A row of -1 clears the selection
// without scrolling.
void CFieldSuggestsView::Select(int row) {
  if (row == m_selected) return;
  m_selected = row;
  if (row >= 0 && IsWindow()) {
    const int client = GetClientRect().Height();
    if (row * m_rowHeight < m_scrollY) m_scrollY = row * m_rowHeight;
    if ((row + 1) * m_rowHeight > m_scrollY + client) m_scrollY = std::max(0, (row + 1) * m_rowHeight - client);
  }
  if (IsWindow()) Invalidate(false);
}

// Rows outside the list, such as the -1 of RowAt or of no selection, do nothing, so callers need
// not check. Focus returns to the field's window before the value is applied.
void CFieldSuggestsView::Apply(int row) {
  CFieldVerificationView* view = View();
  if (row < 0 || row >= GetCount() || !view) return;
  if (view->GetFieldWindow() && view->GetFieldWindow()->IsWindow()) view->GetFieldWindow()->SetFocus();
  view->ApplySuggestion(m_items[size_t(row)].Get());
}

bool CFieldSuggestsView::PreTranslateMessage(Wex::MSG* msg) {
  // Enter belongs to the list, not to the window's accelerators (which would confirm the field).
  if (msg->message == Wex::WM_KEYDOWN && msg->wParam == Wex::VK_RETURN) {
    // Enter is used up even when no row is selected.
    Apply(m_selected);
    return true;
  }
  return Wex::CFrameWindow::PreTranslateMessage(msg);
}

Wex::LRESULT CFieldSuggestsView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const QRect client = GetClientRect().Q();
  if (client.isEmpty()) return 0;
  QImage buffer(client.size(), QImage::Format_RGB32);
  buffer.fill(SuggestsColor(0xE1FFFF));
  {
    QPainter painter(&buffer);
    const bool focused = Wex::CWindow::GetFocus() == GetSafeHwnd();
    const QFontMetrics metrics(m_font);
    for (int row = 0; row < GetCount(); ++row) {
      const QRect rect(2, row * m_rowHeight - m_scrollY, client.width() - 2, m_rowHeight);
      if (!rect.intersects(client)) continue;
      // The highlight turns gray while the focus is elsewhere, so the selection stays visible
      // without looking active.
      if (row == m_selected)
        painter.fillRect(
            rect, focused ? SuggestsColor(VerificationSettings().FieldsSelCharBackColor) : QColor(0xE1, 0xE1, 0xE1));
      QFont font = m_font;
      font.setUnderline(row == m_hot);
      painter.setFont(font);
      painter.setPen(row == m_hot && row != m_selected ? SuggestsColor(0x963200)
                                                       : SuggestsColor(VerificationSettings().FieldsTextColor));
      painter.drawText(rect.adjusted(2, 2, -2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       GetRowText(row));
      if (row == m_selected && focused) {
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        // Qt draws the outline one pixel past the rectangle's width and height, hence the -1.
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
      }
    }
  }
  dc.GetPainter()->drawImage(0, 0, buffer);
  return 0;
}

Wex::LRESULT CFieldSuggestsView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  RecalcLayout();
  return 0;
}

Wex::LRESULT CFieldSuggestsView::OnFocus(Wex::UINT message, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  // Gives Enter and the arrows a row to start from when the list is entered without a selection.
  if (message == Wex::WM_SETFOCUS && m_selected < 0 && GetCount() > 0) Select(0);
  // The highlight colour and the dotted frame depend on the focus, so a repaint is due on gaining
  // and on losing it.
  Invalidate(false);
  return 0;
}

Wex::LRESULT CFieldSuggestsView::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  TrackMouseLeave();
  const int row = RowAt(Wex::PointFromLParam(lParam).y);
  // Repaints only when the pointer reaches another row, not at each move.
  if (row != m_hot) {
    m_hot = row;
    Invalidate(false);
  }
  return 0;
}

Wex::LRESULT CFieldSuggestsView::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  m_hot = -1;
  Invalidate(false);
  return 0;
}

Wex::LRESULT CFieldSuggestsView::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  m_hot = RowAt(Wex::PointFromLParam(lParam).y);
  Apply(m_hot);
  return 0;
}

// The arrows stop at the ends instead of going round, and from no selection both lead to row 0.
// Keys without a case are reported as not handled.
Wex::LRESULT CFieldSuggestsView::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  const int count = GetCount();
  switch (int(wParam)) {
  case Wex::VK_RETURN:
    Apply(m_selected);
    break;
  case Wex::VK_END:
    if (count > 0) Select(count - 1);
    break;
  case Wex::VK_HOME:
    if (count > 0) Select(0);
    break;
  case Wex::VK_UP:
    if (count > 0) Select(m_selected <= 0 ? 0 : m_selected - 1);
    break;
  case Wex::VK_DOWN:
    if (count > 0) Select(m_selected < 0 ? 0 : std::min(m_selected + 1, count - 1));
    break;
  default:
    handled = false;
  }
  return 0;
}

// With row 3 of 5 selected the search visits 4, 0, 1, 2 and finally 3 itself, so a sole match
// stays selected. An empty list never reaches the remainder by zero. The value's own text is
// compared, not GetRowText, so an empty suggestion is not found by its substitute text.
Wex::LRESULT CFieldSuggestsView::OnChar(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  const int count = GetCount();
  const QString typed = QString(QChar(char16_t(wParam))).toUpper();
  // The next row that starts with the letter, round from the one after the selection.
  for (int step = 1; step <= count; ++step) {
    const int row = ((m_selected < 0 ? -1 : m_selected) + step) % count;
    if (m_items[size_t(row)]->GetText().Q().toUpper().startsWith(typed)) {
      Select(row);
      break;
    }
  }
  return 0;
}
