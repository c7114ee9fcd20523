/*
 * Paints a comment as one line that is shortened to the band's current width at each paint, so a
 * resize needs only a repaint. The height is fixed once, in the constructor, from the system font
 * and the screen's resolution. Closing the band only hides it; its texts stay.
 */
#include "Explorer/Base/TaskCommentBand.h"

#include <QFontDatabase>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>

namespace {
// Left, top and bottom inset of the text; on the right it leaves room for the close button.
constexpr int taskCommentBandInset = 3;
// The button takes 16 pixels and its inset 3, which leaves 11 between text and button.
constexpr int taskCommentBandRightInset = 30;
}  // namespace

CTaskCommentBand::CTaskCommentBand(QWidget* parent) : QWidget(parent), m_close(new QToolButton(this)) {
  setFont(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
  int points = font().pointSize();
  // A font sized in pixels reports no point size: 16 pixels at 96 dots per inch give 12 points.
  if (points <= 0) points = RoundedDivide(font().pixelSize() * 72, std::max(logicalDpiY(), 1));
  setFixedHeight(HeightFor(points, logicalDpiY()));
  // Qt no longer clears the background, so paintEvent must fill the whole rectangle.
  setAttribute(Qt::WA_OpaquePaintEvent);
  m_close->setProperty("ctrlId", int(IDC_CLOSE));
  m_close->setAutoRaise(true);
  m_close->setFixedSize(16, 16);
  m_close->setIcon(style()->standardIcon(QStyle::SP_TitleBarCloseButton));
  m_close->move(0, taskCommentBandInset);
  // The owner's layout gives the band's room back to the views once it is hidden.
  connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
}

// Integer division cuts toward zero, so half the divisor is added with the sign of n: 7 / 2 gives
// 4 and -7 / 2 gives -4. The divisor must be positive.
int CTaskCommentBand::RoundedDivide(int n, int d) { return n >= 1 ? (n + d / 2) / d : (n - d / 2) / d; }

int CTaskCommentBand::HeightFor(int points, int dotsPerInch) {
  // 9 points at 96 dots per inch give 12 + 6 = 18, raised to 22; 18 points give 30.
  const int height = RoundedDivide(std::abs(points) * dotsPerInch, 72) + 6;
  return height < 23 ? 22 : height;
}

void CTaskCommentBand::SetText(const QString& text) {
  // The pair stands first in the pattern, or CR LF would count as two breaks.
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  m_tip = text;
  m_tip.replace(lineBreak, QStringLiteral("\r\n"));
  m_display = m_tip;
  m_display.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
  setToolTip(m_tip);
  update();
}

void CTaskCommentBand::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), palette().color(QPalette::ToolTipBase));
  painter.setPen(Qt::black);
  const QRect area =
      rect().adjusted(taskCommentBandInset, taskCommentBandInset, -taskCommentBandRightInset, -taskCommentBandInset);
  painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(m_display, Qt::ElideRight, area.width()));
}

void CTaskCommentBand::resizeEvent(QResizeEvent*) {
  m_close->move(width() - taskCommentBandInset - m_close->width(), taskCommentBandInset);
  update();
}
