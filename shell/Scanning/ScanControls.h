#pragma once
// The scan dialog's own edit and combo controls: an edit that shows balloon tips, an edit that takes only the
// characters it is given, a drop-down list whose window text is its selected item, and a combo box whose rows are
// sized and placed by the ink of their letters and whose closed field may show a text of its own.

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

class QFrame;

class CBallonEdit : public QLineEdit {
public:
  enum TIcon { TI_None = 0, TI_Info = 1, TI_Warning = 2, TI_Error = 3 };
  explicit CBallonEdit(QWidget* parent = nullptr);
  ~CBallonEdit() override;

  // Shows the balloon at the bottom-left corner of the edit; it goes when the edit moves or its text changes, when
  // the edit loses the focus or is hidden.
  void ShowBalloon(const QString& title, const QString& text, int icon);
  void HideBalloon();
  bool IsBalloonShown() const;
  // The balloon's window while it is shown, else null.
  QWidget* Balloon() const;

protected:
  void focusOutEvent(QFocusEvent* event) override;
  void hideEvent(QHideEvent* event) override;

private:
  void CheckBalloon();
  QRect ScreenRect() const;
  QPointer<QFrame> m_balloon;
  QTimer m_timer;
  QRect m_shownRect;
  QString m_shownText;
};

// Takes only the allowed characters (all when the set is empty): a key, a paste or a drop that would bring another
// character in leaves text and selection as they were, beeps and shows the balloon.
class CSpecialEdit : public CBallonEdit {
public:
  explicit CSpecialEdit(QWidget* parent = nullptr);
  void SetAllowedChars(const QString& allowed, const QString& balloonText, const QString& balloonTitle,
                       int icon = TI_Error);
  const QString& AllowedChars() const { return m_allowed; }

protected:
  bool event(QEvent* event) override;

private:
  bool IsAllowed(const QString& text) const;
  QString m_allowed;
  QString m_balloonText;
  QString m_balloonTitle;
  int m_icon = TI_Error;
};

// A combo box whose drop-down-list form answers for its window text with the selected item. An editable one keeps
// the edit's text.
class CComboBoxExt : public QComboBox {
public:
  explicit CComboBoxExt(const QString& text = QString(), QWidget* parent = nullptr);
  // The text given at construction.
  virtual QString GetText() const { return m_text; }

  // Selects the first item whose text begins with the text, letter case aside; with none the selection is cleared.
  void SetWindowText(const QString& text);
  QString GetWindowText() const;
  // Up to bufferSize - 1 characters of the window text (room for the terminating zero); answers how many.
  int GetWindowText(QString& into, int bufferSize) const;
  int GetWindowTextLength() const;

  // The list opens as wide as its widest item needs (GetComboDroppedWidth).
  void showPopup() override;

private:
  QString m_text;
};

// A combo box whose rows are measured and placed by the visible ink of the font's letters rather than its cell.
class CCustomComboBoxExt : public CComboBoxExt {
public:
  enum TStyle : unsigned {
    CS_TallLetters = 0x1,     // the part above the baseline is measured on "Ll" instead of "x"
    CS_Ascent = 0x2,          // (with 0x1) the part above the baseline is the font's ascent
    CS_Descender = 0x4,       // a part below the baseline: the ink of "y" less the ink of "x"
    CS_Descent = 0x8,         // (with 0x4) the part below the baseline is the font's descent
    CS_Padding = 0x10,        // a pixel above and below
    CS_HalfDescender = 0x20,  // half the part below the baseline
    CS_ListRows = 0x40,       // list rows use these flags also when rows differ in height
    CS_CustomText = 0x100,    // the closed field shows the custom text, which is the window text
  };
  // 0x2 without 0x1 and 0x8 without 0x4 are internal errors.
  CCustomComboBoxExt(const QString& text, unsigned style, QWidget* parent = nullptr);

  unsigned Style() const { return m_style; }
  void SetCustomText(const QString& text);
  const QString& CustomText() const { return m_customText; }
  // The font rows are measured and drawn with (the combo's own when none is set).
  void SetItemFont(const QFont& font);
  QFont ItemFont() const;
  // Whether rows may differ in height (then they are measured with all of 0x1F unless 0x40 is set).
  void SetVariableRows(bool variable) { m_variableRows = variable; }

  // With CS_CustomText the window text is the custom text.
  void SetWindowText(const QString& text);
  QString GetWindowText() const;
  int GetWindowTextLength() const;

  static int GetInkHeight(const QFont& font, const QString& text);
  static int GetItemTextHeight(const QFont& font, unsigned style);
  static int GetItemTextOffset(const QFont& font, unsigned style);
  // The flags a row is measured and drawn with (row -1: the closed field).
  unsigned RowStyle(int row) const;
  // The height of a row (row -1: the closed field).
  int MeasureItem(int row) const;
  // Draws a row's text into the rectangle as the control does (row -1: the closed field).
  virtual void DrawItem(QPainter& painter, const QRect& rect, int row, bool selected, bool focused) const;

protected:
  void paintEvent(QPaintEvent* event) override;

private:
  unsigned m_style;
  QString m_customText;
  QFont m_font;
  bool m_hasFont = false;
  bool m_variableRows = false;
};

// The width the combo's drop-down list needs for its widest item (with the given font, else the combo's), with room
// for a scroll bar when not all rows fit, at most two fifths of the screen. A null combo is an internal error.
int GetComboDroppedWidth(const QComboBox* combo, const QFont* font = nullptr);
