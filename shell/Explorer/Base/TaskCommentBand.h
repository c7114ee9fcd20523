#pragma once
// The strip above the task explorer's views that shows the task's comment on one line, the whole text in its tip,
// with a button that puts it away.

#include <QWidget>

class QToolButton;

class CTaskCommentBand : public QWidget {
public:
  enum { IDC_CLOSE = 2181 };

  explicit CTaskCommentBand(QWidget* parent);

  // Line breaks of any kind become blanks on the band and CR LF in the tip.
  void SetText(const QString& text);
  const QString& GetDisplayText() const { return m_display; }
  const QString& GetTipText() const { return m_tip; }
  QToolButton* GetCloseButton() const { return m_close; }

  // Room for one line of a font of that many points on a screen of that many dots per inch and a margin; never
  // less than 22 pixels.
  static int HeightFor(int points, int dotsPerInch);
  // n / d rounded half away from zero.
  static int RoundedDivide(int n, int d);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  QString m_tip;
  QString m_display;
  QToolButton* m_close;
};
