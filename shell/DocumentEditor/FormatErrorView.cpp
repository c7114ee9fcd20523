/*
 * Shows the format messages of one bound field and leads a click on them back to that field in the
 * form. SetField binds a node, Refresh joins its messages into m_text, LayOut places the text and
 * OnPaint draws it. Errors hide warnings: these appear only while the field has no error. Create
 * must run first, since its m_scrollable choice decides between wrapped, scrolling text and one
 * elided line with a tool tip.
 */
#include "DocumentEditor/FormatErrorView.h"

#include "DocumentEditor/DocumentPanesHost.h"
#include "DocumentEditor/ErrorView.h"
#include "DocumentEditor/FormView.h"
#include "EngineObjects.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexGdi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

using namespace FormsController;

namespace {

const char formatErrorViewSource[] = "DocumentEditor/FormatErrorView.cpp";

// Turns each run of spaces, control characters and U+2028 into one space, so "a\n\n b" becomes "a
// b". The newlines that Refresh puts between messages go the same way, which lets the one-line
// strip show them all.
QString FormatErrorViewNormalize(const QString& text) {
  QString out;
  bool space = false;
  for (QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x2028 || c == ' ') {
      if (!space) out += ' ';
      space = true;
    } else {
      out += c;
      space = false;
    }
  }
  return out;
}

}  // namespace

WEX_MESSAGE_MAP(CFormatErrorView, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CFormatErrorView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CFormatErrorView::OnSize),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CFormatErrorView::OnLButtonDown)})

QFont CFormatErrorView::DrawingFont() const {
  QFont font(QStringLiteral("Arial"));
  font.setPointSize(10);
  return font;
}

Wex::HWND CFormatErrorView::Create(Wex::HWND parent, int childId, bool scrollable) {
  m_scrollable = scrollable;
  Wex::DWORD style = Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS;
  if (scrollable) style |= Wex::WS_VSCROLL | Wex::WS_HSCROLL;
  Wex::HWND window =
      Wex::CWindow::Create(parent, Qel::CRect(), {}, style, scrollable ? Wex::WS_EX_CLIENTEDGE : 0, Wex::UINT(childId));
  if (!window) return nullptr;
  window->setObjectName(QStringLiteral("FormatErrorView"));
  if (scrollable) {
    // A scrollable pane goes away with its window, so whoever creates it must allocate it on the
    // heap and not delete it as well. The strip keeps its creator's lifetime.
    SetDeleteOnDestroy(true);
  } else {
    window->setFixedHeight(QFontMetrics(DrawingFont()).height() + 4 + 4);
  }
  UpdateToolTip();
  return window;
}

bool CFormatErrorView::SetField(IDocumentNode* field) {
  // Kept as a plain pointer that a later click still uses, so the caller has to bind another field
  // or null before the node dies.
  m_field = field;
  if (!field) {
    m_text.Empty();
    return false;
  }
  Refresh();
  return !m_text.IsEmpty();
}

void CFormatErrorView::Refresh() {
  if (!m_field) Qel::GenerateInternalError(formatErrorViewSource, __LINE__);
  QString errors, warnings;
  if (const Qel::CPtr<IFieldValue> value = m_field->GetValue())
    for (const CFormatError& entry : value->GetFormatErrors()) {
      QString& joined = entry.isError ? errors : warnings;
      if (!joined.isEmpty()) joined += '\n';
      joined += entry.text.Q();
    }
  const bool warningsOnly = errors.isEmpty();
  const Qel::CUnicodeString text(FormatErrorViewNormalize(warningsOnly ? warnings : errors));
  // Binding a field with the same messages stops here, which spares the layout and the immediate
  // repaint below.
  if (text == m_text && warningsOnly == m_warningsOnly) return;
  m_text = text;
  m_warningsOnly = warningsOnly;
  LayOut();
  if (IsWindow()) {
    Invalidate();
    GetSafeHwnd()->repaint();
  }
  UpdateToolTip();
}

QString CFormatErrorView::GetDisplayedText() const {
  return m_text.IsEmpty() ? Qel::GetMessageText("MSG_SH_FIELD_DOES_NOT_CONTAIN_FORMAT_ERRORS").Q() : m_text.Q();
}

void CFormatErrorView::LayOut() {
  if (!IsWindow()) return;
  const Qel::CRect client = GetClientRect();
  const int imageRoom = CErrorView::kImageWidth + CErrorView::kImageGap;
  // QRect takes its second corner as inclusive: a client 200 wide without messages gives a text
  // from 2 to 197, which leaves 2 pixels free on both sides. With messages the left edge moves
  // right to make room for the flag.
  m_textRect = QRect(QPoint(m_text.IsEmpty() ? 2 : imageRoom, 2), QPoint(client.Width() - 3, client.Height() - 3));
  if (!m_scrollable) return;
  const QString text = GetDisplayedText();
  // The measuring height of 1 << 20 is there so that only the width limits the text; the measured
  // size then replaces the client-based one and sets the scroll range.
  const QRect measured =
      QFontMetrics(DrawingFont())
          .boundingRect(QRect(m_textRect.left(), m_textRect.top(), std::max(1, m_textRect.width()), 1 << 20),
                        Qt::TextWordWrap, text);
  m_textRect.setSize(measured.size());
  SetScrollSize(text.isEmpty() ? Qel::CSize(0, 0) : Qel::CSize(measured.width() + imageRoom, measured.height() + 4));
}

void CFormatErrorView::UpdateToolTip() {
  if (m_scrollable || !IsWindow()) return;
  GetSafeHwnd()->setToolTip(m_text.Q());
}

Wex::LRESULT CFormatErrorView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  ++m_repaints;
  Wex::CPaintDC dc(this);
  QPainter* painter = dc.GetPainter();
  if (!painter) return 0;
  const QRect client = GetSafeHwnd()->rect();
  painter->fillRect(client,
                    m_text.IsEmpty() ? Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_BTNFACE)) : QColor(255, 255, 225));
  if (m_textRect.isEmpty()) return 0;
  const QPoint scroll = m_scrollable ? QPoint(GetScrollPosition().x, GetScrollPosition().y) : QPoint();
  painter->setFont(DrawingFont());
  painter->setPen(Wex::ToQColor(Wex::GetSysColor(m_text.IsEmpty() ? Wex::COLOR_GRAYTEXT : Wex::COLOR_BTNTEXT)));
  if (!m_text.IsEmpty()) {
    const QImage flag = CErrorView::FlagImage(!m_warningsOnly);
    if (!flag.isNull()) painter->drawImage(QPoint(2, 2) - scroll, flag);
  }
  const QString text = GetDisplayedText();
  // m_textRect is in content coordinates, so the scroll offset is taken off here, as it is for the
  // flag.
  const QRect rect = m_textRect.translated(-scroll);
  if (m_scrollable) {
    painter->drawText(rect, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
  } else {
    const QString line = QFontMetrics(DrawingFont()).elidedText(text, Qt::ElideRight, rect.width());
    painter->drawText(rect, Qt::TextSingleLine | Qt::AlignLeft | Qt::AlignTop, line);
  }
  return 0;
}

Wex::LRESULT CFormatErrorView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  UpdateToolTip();
  LayOut();
  const Qel::CRect client = GetClientRect();
  if (m_scrollable && client.Width() > 0 && client.Height() > 0)
    SetScrollLine(Qel::CSize(std::max(1, client.Width() / 5), std::max(1, client.Height() / 5)));
  Invalidate();
  return 0;
}

Wex::LRESULT CFormatErrorView::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  if (m_field) {
    if (IDocumentPanesHost* host = IDocumentPanesHost::Find(GetSafeHwnd()))
      if (CFormView* form = host->GetFormView()) {
        // The view takes the focus before the control is chosen in it. Passing true lets an
        // ancestor's control stand in for the field.
        form->SetFocus();
        form->SetFocusToNodeControl(m_field, true);
      }
  } else {
    handled = false;
  }
  UpdateToolTip();
  Invalidate();
  return 0;
}
