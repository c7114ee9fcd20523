#pragma once
// A printed form page for the tests of the template wizards and of the definition editor's Add Pages.

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>
#include <gtest/gtest.h>

namespace QvTest {

// Lines of printed words (anchors) unless blank, and two framed fields, on white at 300 dpi, saved as PNG at path.
// Its width tells the pages apart.
inline QString SaveFormPage(const QString& path, int width, bool words) {
  QImage image(QSize(width, 1100), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(300 / 0.0254));
  image.setDotsPerMeterY(qRound(300 / 0.0254));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(44);
  painter.setFont(font);
  painter.setPen(QPen(Qt::black, 4));
  if (words) {
    painter.drawText(QRect(60, 40, 1000, 70), Qt::AlignLeft | Qt::AlignVCenter, "Northwind Insurance Company");
    painter.drawText(QRect(60, 560, 1000, 70), Qt::AlignLeft | Qt::AlignVCenter, "Description of the damage");
    painter.drawText(QRect(60, 900, 1000, 70), Qt::AlignLeft | Qt::AlignVCenter, "Signature and stamp below");
  }
  painter.drawRect(QRect(300, 200, 700, 110));
  painter.drawRect(QRect(300, 380, 700, 110));
  painter.end();
  EXPECT_TRUE(image.save(path, "PNG"));
  return path;
}

}  // namespace QvTest
