/*
 * Shows check results as a scrolling list of wrapped messages with an icon each, and lets the
 * mouse and keyboard highlight and select them. Rebuild drives it: BuildItems turns the message
 * arrays into items, then LayoutItems wraps them to the window's width and stacks them. The arrays
 * are held by pointer, so they must outlive the view, and a change in them shows only after
 * another Rebuild. Item rectangles are in content coordinates, while painting, hit testing and
 * invalidation convert with the scroll position. Hot and selected items are indexes, with -1 for
 * none.
 */
#include "TemplateEditor/Check/TemplateErrorView.h"

#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "Tools/ScrollTools.h"
#include "WexGdi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>
#include <algorithm>

using namespace FormsController;

namespace {

QColor TemplateErrorViewColor(int index) { return Wex::ToQColor(Wex::GetSysColor(index)); }

// The strip is loaded once, at first use, and holds square images side by side. An index past its
// end gives a null image, which OnPaint leaves out: index 2 needs a strip at least three images
// wide.
QImage TemplateErrorViewImage(int index) {
  static const QImage strip = Res::GetResourceLibrary().LoadBitmap("IDB_PM_DOC_ERRROS_FLAGS");
  const int size = CTemplateErrorView::kImageSize;
  if (strip.isNull() || (index + 1) * size > strip.width()) return {};
  return strip.copy(index * size, 0, size, std::min(size, strip.height()));
}

}  // namespace

// Gives the full message only before wrapping, since WrapItemText drops the line feeds. Wrapping
// anew therefore has to start from fresh items.
Qel::CUnicodeString CTemplateErrorItem::Text() const {
  Qel::CUnicodeString text;
  for (const CTemplateErrorLine& line : lines) text += line.text;
  return text;
}

WEX_MESSAGE_MAP(CTemplateErrorView, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CTemplateErrorView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CTemplateErrorView::OnSize),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CTemplateErrorView::OnMouseMove),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CTemplateErrorView::OnMouseLeave),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CTemplateErrorView::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CTemplateErrorView::OnRButtonDown),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CTemplateErrorView::OnKeyDown),
                 Wex::MapMessage(Wex::WM_DESTROY, &CTemplateErrorView::OnDestroy)})

CTemplateErrorView::CTemplateErrorView(const Qel::CArray<Qel::CUnicodeString>* errors,
                                       const Qel::CArray<Qel::CUnicodeString>* warnings)
    : m_errors(errors), m_warnings(warnings) {
  m_font = QFont(QStringLiteral("Arial"));
  m_font.setWeight(QFont::Normal);
  m_font.setUnderline(false);
  m_font.setPointSize(12);
  // The view frees itself with its window, so nobody deletes it after a successful Create. When
  // Create fails, the caller still has to.
  SetDeleteOnDestroy(true);
}

CTemplateErrorView::~CTemplateErrorView() = default;

bool CTemplateErrorView::Create(Wex::HWND parent, int id) {
  Wex::HWND window =
      Wex::CWindow::Create(parent, Qel::CRect(), {},
                           Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN | Wex::WS_VSCROLL | Wex::WS_HSCROLL,
                           Wex::WS_EX_CLIENTEDGE, id);
  if (!window) return false;
  // Without tracking, Qt reports moves only while a button is held, and the hot item would not
  // follow the pointer.
  window->setMouseTracking(true);
  window->setFocusPolicy(Qt::ClickFocus);
  window->setObjectName(QStringLiteral("TemplateErrorView"));
  SetWindowText(Qel::GetMessageText("MSG_SH_TEMPLATE_ERROR_VIEW_CAPTION"));
  Clear();
  return true;
}

// The same definition again returns without rebuilding, so after new messages or a new check
// result the caller must call Rebuild itself.
void CTemplateErrorView::SetDocumentTemplate(IDocumentTemplate* definition) {
  if (definition == m_definition.Get()) return;
  m_definition = definition;
  Rebuild();
}

void CTemplateErrorView::Clear() {
  m_items.clear();
  m_hot = m_selected = -1;
}

// Hot and selected indexes survive when they still fit the new list, so a resize keeps the
// selection. With three new items, an index of 2 stays and one of 3 becomes -1.
void CTemplateErrorView::Rebuild() {
  m_items.clear();
  if (!m_definition) return;
  BuildItems();
  if (m_hot >= GetItemCount()) m_hot = -1;
  if (m_selected >= GetItemCount()) m_selected = -1;
  LayoutItems();
}

// The order is success, errors, warnings. The success line can stand above warnings, and a
// disabled definition does not get it.
void CTemplateErrorView::BuildItems() {
  if (!m_definition->IsDisabled() && m_checkPassed)
    CreateItem(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_CHECK_SUCCEDED"), ImageSuccess);
  if (m_errors)
    for (int i = 0; i < m_errors->GetSize(); ++i) CreateItem((*m_errors)[i], ImageError);
  if (m_warnings)
    for (int i = 0; i < m_warnings->GetSize(); ++i) CreateItem((*m_warnings)[i], ImageWarning);
}

// The whole message goes in as a single line with an empty rectangle; LayoutItems later splits it.
void CTemplateErrorView::CreateItem(const Qel::CUnicodeString& text, int image) {
  auto item = std::make_unique<CTemplateErrorItem>();
  item->image = image;
  item->lines.push_back({text, QRect()});
  m_items.push_back(std::move(item));
}

// Places characters one by one and returns how many found a place, with their rectangles relative
// to the text's own origin. With characters 10 wide and a width of 50, "ab cdef" puts "ab cd" on
// the first line; "e" would end at 60, so the loop goes back to the space and places "cdef" again
// one line down.
int CTemplateErrorView::LayoutText(const QFont& font, const QString& text, std::vector<QRect>& rects, int width) {
  const QFontMetrics metrics(font);
  const int lineHeight = metrics.height();
  const int count = int(text.size());
  rects.assign(size_t(count), QRect());
  int x = 0, y = 0, lastSpace = -1;
  for (int i = 0; i < count; ++i) {
    const QChar c = text.at(i);
    if (c == QLatin1Char(' ')) lastSpace = i;
    // A line feed takes no room of its own: it ends the line it stands on.
    const int advance = c == QLatin1Char('\n') ? 0 : metrics.horizontalAdvance(c);
    if (x + advance <= width) {
      rects[size_t(i)] = QRect(x, y, advance, lineHeight);
      x += advance;
      if (c == QLatin1Char('\n')) {
        y += lineHeight;
        x = 0;
        lastSpace = -1;
      }
    } else if (lastSpace >= 0) {
      // Wrap after the last space: what followed it is placed again on the next line.
      i = lastSpace;
      // Forgetting the space keeps it from being used twice; a word longer than a line then falls
      // through to the break between characters.
      lastSpace = -1;
      y += lineHeight;
      x = 0;
    } else if (x > 0) {
      // No space to wrap at: the step back makes the loop try the same character at the start of
      // the next line.
      --i;
      y += lineHeight;
      x = 0;
    } else {
      // Even an empty line is too narrow for this character. Stopping here prevents an endless
      // loop, and the caller gets only what was placed before it.
      rects.resize(size_t(i));
      return i;
    }
  }
  return count;
}

// Groups the placed characters into lines, starting a new one whenever the top changes. The text
// is copied before the lines are cleared, because it is built from them.
void CTemplateErrorView::WrapItemText(CTemplateErrorItem& item, int width) {
  const QString text = item.Text();
  std::vector<QRect> rects;
  const int placed = LayoutText(m_font, text, rects, width);
  item.lines.clear();
  for (int i = 0; i < placed; ++i) {
    const QRect& rect = rects[size_t(i)];
    if (item.lines.empty() || rect.top() != item.lines.back().rect.top()) {
      item.lines.push_back({Qel::CUnicodeString(), QRect(rect.left(), rect.top(), 0, rect.height())});
    }
    CTemplateErrorLine& line = item.lines.back();
    const QChar c = text.at(i);
    // The line feed is left out of the text but its rectangle still counts, so a blank line
    // between two feeds keeps its height.
    if (c != QLatin1Char('\n')) line.text += char16_t(c.unicode());
    line.rect = line.rect.united(rect);
  }
}

void CTemplateErrorView::LayoutItems() {
  if (!IsWindow()) return;
  const int clientWidth = GetClientRect().Width();
  const int width = clientWidth - 2 - kTextLeft;
  int y = 2;
  for (auto& item : m_items) {
    WrapItemText(*item, width);
    // An empty message, or a window too narrow for one character, leaves no lines. Such an item
    // takes no height and cannot be hit or painted.
    if (item->lines.empty()) {
      item->rect = QRect();
      continue;
    }
    // QRect's bottom is inclusive, hence the 1; the 4 is a margin of 2 above and below. Two lines
    // of height 18 end at 35, giving 35 + 1 - 0 + 4 = 40, so an item at 2 is followed by one at
    // 42.
    const int height = item->lines.back().rect.bottom() + 1 - item->lines.front().rect.top() + 4;
    item->rect = QRect(0, y, clientWidth, height);
    y += height;
  }
  // The width is zero because the text is wrapped to the window and needs no sideways scrolling.
  SetScrollSize(Qel::CSize(0, y));
  Invalidate();
}

// Accepts -1 and outdated indexes by doing nothing, so callers need not test them. The added 1
// turns QRect's inclusive edges into exclusive ones: a right edge of 99 becomes 100.
void CTemplateErrorView::InvalidateItem(int index) {
  if (index < 0 || index >= GetItemCount() || !IsWindow()) return;
  const QRect rect = m_items[size_t(index)]->rect.translated(-GetScrollPosition().x, -GetScrollPosition().y);
  const Qel::CRect r(rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1);
  InvalidateRect(&r, false);
}

void CTemplateErrorView::SetHotItem(int index) {
  if (index == m_hot) return;
  InvalidateItem(m_hot);
  m_hot = index;
  InvalidateItem(m_hot);
}

// Scrolls the item into view before marking it; -1 clears the selection without scrolling.
void CTemplateErrorView::SelectItem(int index) {
  if (index == m_selected) return;
  if (index >= 0 && index < GetItemCount() && IsWindow()) {
    const QRect item = m_items[size_t(index)]->rect;
    const Qel::CRect client = GetClientRect();
    const Qel::CPoint position = GetScrollPosition();
    const Qel::CRect visible(client.left + position.x, client.top + position.y, client.right + position.x,
                             client.bottom + position.y);
    const Qel::CRect target(item.left(), item.top(), item.right() + 1, item.bottom() + 1);
    const Qel::CSize offset = CalcScrollToMakeVisible(visible, target, true);
    if (offset.cx || offset.cy) Scroll(offset.cx, offset.cy, true);
  }
  // Both items are invalidated after the scroll, because InvalidateItem works with the current
  // scroll position.
  InvalidateItem(m_selected);
  m_selected = index;
  InvalidateItem(m_selected);
}

int CTemplateErrorView::HitTest(Wex::LPARAM lParam) const {
  const QPoint point(Wex::GET_X_LPARAM(lParam) + GetScrollPosition().x,
                     Wex::GET_Y_LPARAM(lParam) + GetScrollPosition().y);
  for (int i = 0; i < GetItemCount(); ++i)
    if (m_items[size_t(i)]->rect.contains(point)) return i;
  return -1;
}

Wex::LRESULT CTemplateErrorView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  QPainter* painter = dc.GetPainter();
  if (!painter) return 0;
  const QRect client = GetSafeHwnd()->rect();
  painter->fillRect(client, TemplateErrorViewColor(Wex::COLOR_WINDOW));
  const QPoint offset(GetScrollPosition().x, GetScrollPosition().y);
  painter->save();
  // From here on items are drawn in content coordinates, the ones LayoutItems gave them.
  painter->translate(-offset);
  painter->setFont(m_font);
  const QRect visible = client.translated(offset);
  const int width = GetClientRect().Width();
  for (int i = 0; i < GetItemCount(); ++i) {
    const CTemplateErrorItem& item = *m_items[size_t(i)];
    if (!item.rect.intersects(visible)) continue;
    const bool selected = i == m_selected;
    // Selection wins over the hot colour when an item is both.
    painter->fillRect(item.rect, TemplateErrorViewColor(selected     ? Wex::COLOR_HIGHLIGHT
                                                        : i == m_hot ? Wex::COLOR_BTNFACE
                                                                     : Wex::COLOR_WINDOW));
    const QImage image = TemplateErrorViewImage(item.image);
    if (!image.isNull()) painter->drawImage(QPoint(2, item.rect.top()), image);
    painter->setPen(TemplateErrorViewColor(selected ? Wex::COLOR_BTNFACE : Wex::COLOR_HIGHLIGHT));
    const QPoint origin(kTextLeft, item.rect.top() + 2);
    for (const CTemplateErrorLine& line : item.lines) {
      const QRect rect = line.rect.translated(origin);
      if (!rect.intersects(visible)) continue;
      painter->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, line.text);
    }
    // The separator is drawn after the item's background, which would otherwise cover it. The
    // first item has none.
    if (i > 0) {
      painter->setPen(TemplateErrorViewColor(Wex::COLOR_GRAYTEXT));
      painter->drawLine(2, item.rect.top(), width - 2, item.rect.top());
    }
  }
  painter->restore();
  return 0;
}

Wex::LRESULT CTemplateErrorView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  // Wrapping starts again from the full texts at the new width.
  Rebuild();
  const Qel::CRect client = GetClientRect();
  if (client.Width() > 0 || client.Height() > 0) {
    // One scroll step is a fifth of the window but at least 1: a height of 3 would otherwise
    // divide to 0 and not scroll.
    SetScrollLine(Qel::CSize(std::max(1, client.Width() / 5), std::max(1, client.Height() / 5)));
    Invalidate();
  }
  return 0;
}

Wex::LRESULT CTemplateErrorView::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  SetHotItem(HitTest(lParam));
  return 0;
}

// No move message comes from outside the window, so the hot item has to be cleared here.
Wex::LRESULT CTemplateErrorView::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  SetHotItem(-1);
  return 0;
}

// Takes the focus so that the arrow keys work afterwards. A click below the last item hits nothing
// and clears the selection.
Wex::LRESULT CTemplateErrorView::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  SetFocus();
  SetHotItem(HitTest(lParam));
  SelectItem(m_hot);
  return 0;
}

Wex::LRESULT CTemplateErrorView::OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  SetFocus();
  return 0;
}

Wex::LRESULT CTemplateErrorView::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  // With no items, last would be -1 and Home would select an item that does not exist.
  if (m_items.empty()) return 0;
  const int last = GetItemCount() - 1;
  switch (int(wParam)) {
  case Wex::VK_ESCAPE:
    SelectItem(-1);
    break;
  case Wex::VK_HOME:
    SelectItem(0);
    break;
  case Wex::VK_END:
    SelectItem(last);
    break;
  case Wex::VK_UP:
    // With nothing selected, Up and Down both start at the first item. At the ends they stay put:
    // with last at 4, Down from 4 gives min(4, 5) = 4.
    SelectItem(m_selected <= 0 ? 0 : m_selected - 1);
    break;
  case Wex::VK_DOWN:
    SelectItem(m_selected < 0 ? 0 : std::min(last, m_selected + 1));
    break;
  default:
    break;
  }
  return 0;
}

// Drops the items and the definition while the window goes, and leaves the message marked as not
// handled.
Wex::LRESULT CTemplateErrorView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  Clear();
  m_definition = nullptr;
  handled = false;
  return 0;
}
