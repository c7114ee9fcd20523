/*
 * Turns a field's format errors into a title, a text and a state, and shows them in a tip that
 * follows the field's window. UpdateFieldTip drives this: it refreshes the caller's CFieldTipInfo,
 * decides whether a tip may show, and creates, updates or destroys it. Errors and warnings appear
 * in a balloon while the field has the focus, other text as the window's ordinary Qt tool tip. The
 * info is kept between calls, both to detect changes and to remember that the user dismissed the
 * tip.
 */
#include "DocumentEditor/FieldToolTip.h"

#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/FieldControl.h"
#include "EngineObjects.h"
#include "QelMessage.h"

#include <QApplication>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QWidget>

using namespace FormsController;

// The counts include entries without text, but the state follows the collected text. Two errors,
// one of them without text, and one warning with text give a title counting 2 and 1, and a text of
// two lines with the error first. If no entry has text, the state is FTS_None.
void GetFieldTipInfo(const Qel::CArray<CFormatError>& entries, CFieldTipInfo& info) {
  QString errors, warnings;
  int errorCount = 0, warningCount = 0;
  for (const CFormatError& entry : entries) {
    QString& collected = entry.isError ? errors : warnings;
    (entry.isError ? errorCount : warningCount)++;
    if (entry.text.IsEmpty()) continue;
    if (!collected.isEmpty()) collected += '\n';
    collected += entry.text.Q();
  }
  if (!errors.isEmpty()) {
    info.state = FTS_Errors;
    info.title = Qel::CMessage("MSG_SH_FORMAT_ERRORS_COUNT", QString::number(errorCount));
    info.text = errors;
    if (!warnings.isEmpty()) {
      info.title =
          info.title.Q() + ", " + Qel::CMessage("MSG_SH_FORMAT_WARNINGS_COUNT", QString::number(warningCount)).Q();
      info.text = errors + '\n' + warnings;
    }
  } else if (!warnings.isEmpty()) {
    info.state = FTS_Warnings;
    info.title = Qel::CMessage("MSG_SH_FORMAT_WARNINGS_COUNT", QString::number(warningCount));
    info.text = warnings;
  } else {
    // The caller reuses the info, so the results of an earlier call must be cleared. The dismissed
    // flag is left alone here.
    info.state = FTS_None;
    info.title.Empty();
    info.text.Empty();
  }
}

void GetFieldTipInfo(IDocumentNode* node, CFieldTipInfo& info) {
  if (!node) Qel::GenerateInternalError();
  Qel::CPtr<IFieldValue> value = node->GetValue();
  GetFieldTipInfo(value ? value->GetFormatErrors() : Qel::CArray<CFormatError>(), info);
}

// A screen 1920 wide allows 1728, so 270 applies; one 240 wide gives 216.
int CalcFieldTipMaxWidth(int screenWidth) { return std::min(270, screenWidth * 9 / 10); }

// The distance is measured from the monitor's left edge, not from the desktop's origin. On a
// monitor starting at 1920, a window at 1925 is 5 away and its tip moves to 1941; one at 1935
// keeps its place.
Qel::CPoint CalcFieldTipPosition(const Qel::CRect& visibleWindowRect, Qel::CPoint monitorTopLeft) {
  Qel::CPoint point(visibleWindowRect.left, visibleWindowRect.bottom);
  if (point.x - monitorTopLeft.x < 15) point.x += 16;
  return point;
}

// ---- the tip's windows

class CFieldToolTipCtrl::CBalloon : public QWidget {
public:
  explicit CBalloon(CFieldToolTipCtrl* owner)
      : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint), m_owner(owner) {
    setObjectName("FieldTipBalloon");
    // The field must keep the focus when the balloon appears, since UpdateFieldTip hides the
    // balloon of a field without it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setBackgroundRole(QPalette::ToolTipBase);
    setForegroundRole(QPalette::ToolTipText);
    setAutoFillBackground(true);
  }

protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton) m_owner->OnLButtonDown();
  }

private:
  CFieldToolTipCtrl* m_owner;
};

CFieldToolTipCtrl::CFieldToolTipCtrl() = default;

CFieldToolTipCtrl::~CFieldToolTipCtrl() { Destroy(); }

bool CFieldToolTipCtrl::Exists() const { return m_exists && m_tool; }

// Starts from a clean state, so an existing tip is replaced. For a plain tip no widget is made;
// SetText hands the text to the tool window instead.
void CFieldToolTipCtrl::Create(QWidget* tool, bool balloon, int maxWidth) {
  Destroy();
  m_tool = tool;
  m_exists = true;
  m_title.Empty();
  m_text.Empty();
  m_icon = 0;
  if (!balloon) return;
  auto* popup = new CBalloon(this);
  auto* layout = new QGridLayout(popup);
  layout->setContentsMargins(8, 6, 8, 6);
  m_iconLabel = new QLabel(popup);
  m_titleLabel = new QLabel(popup);
  QFont bold = m_titleLabel->font();
  bold.setBold(true);
  m_titleLabel->setFont(bold);
  m_textLabel = new QLabel(popup);
  m_textLabel->setWordWrap(true);
  // Keeps characters such as angle brackets in an error message from being read as markup.
  m_textLabel->setTextFormat(Qt::PlainText);
  m_titleLabel->setTextFormat(Qt::PlainText);
  layout->addWidget(m_iconLabel, 0, 0);
  layout->addWidget(m_titleLabel, 0, 1);
  layout->addWidget(m_textLabel, 1, 0, 1, 2);
  popup->setMaximumWidth(maxWidth);
  m_balloon = popup;
}

void CFieldToolTipCtrl::Destroy() {
  if (m_balloon) delete m_balloon.data();
  if (m_tool && !m_balloon) m_tool->setToolTip({});
  m_balloon = nullptr;
  // The labels are children of the balloon and were deleted with it, so only the pointers are
  // reset.
  m_iconLabel = m_titleLabel = m_textLabel = nullptr;
  m_tool = nullptr;
  m_exists = false;
}

// A plain tip only stores the title and does not show it. An icon value of 0 clears the picture,
// and any value other than FTS_Errors gets the warning sign.
void CFieldToolTipCtrl::SetTitle(int icon, const Qel::CUnicodeString& title) {
  m_icon = icon;
  m_title = title;
  if (!m_balloon) return;
  const QStyle::StandardPixmap kind = icon == FTS_Errors ? QStyle::SP_MessageBoxCritical : QStyle::SP_MessageBoxWarning;
  m_iconLabel->setPixmap(icon ? m_balloon->style()->standardIcon(kind).pixmap(16, 16) : QPixmap());
  m_titleLabel->setText(title.Q());
}

void CFieldToolTipCtrl::SetText(const Qel::CUnicodeString& text) {
  m_text = text;
  if (m_balloon) {
    m_textLabel->setText(text.Q());
    // The balloon is a free-standing window, so it has to be fitted to the new text explicitly.
    m_balloon->adjustSize();
  } else if (m_tool) {
    // A plain tip shows when the pointer rests on the window, as every other tip of the program.
    m_tool->setToolTip(text.Q());
  }
}

void CFieldToolTipCtrl::TrackPosition(Qel::CPoint screenPoint) {
  if (m_balloon) m_balloon->move(screenPoint.Q());
}

void CFieldToolTipCtrl::TrackActivate(bool active) {
  if (m_balloon) m_balloon->setVisible(active);
}

// Only records the click. The balloon is destroyed by the next UpdateFieldTip, not from within its
// own mouse handler.
void CFieldToolTipCtrl::OnLButtonDown() {
  if (m_info) m_info->dismissed = true;
}

// ---- keeping a field window's tip up to date

void UpdateFieldTip(QWidget* fieldWindow, CFieldControl* control, CFieldTipInfo& info, CFieldToolTipCtrl& tip) {
  // Missing settings count as balloon mode; in any other mode an existing tip is removed.
  const CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  if (settings && settings->GetFormatErrorShowMode() != FESM_Balloon) {
    tip.Destroy();
    return;
  }
  // Copied before the refresh, to tell below whether anything changed.
  const CFieldTipInfo previous = info;
  GetFieldTipInfo(control->GetNode(), info);
  // A control may have a tip of its own when there are no errors; the state stays FTS_None, so it
  // becomes a plain tip.
  if (info.text.IsEmpty()) info.text = control->GetToolTipText();
  bool hide = !fieldWindow || info.dismissed || info.text.IsEmpty();
  Qel::CRect visible;
  if (!hide) {
    // Clipped to the parent, so that the tip of a partly scrolled-out field hangs from the part
    // still in view.
    const QRect own(fieldWindow->mapToGlobal(QPoint(0, 0)), fieldWindow->size());
    QRect shown = own;
    if (QWidget* parent = fieldWindow->parentWidget())
      shown = own.intersected(QRect(parent->mapToGlobal(QPoint(0, 0)), parent->size()));
    visible = Qel::CRect(shown);
    // Only a balloon depends on focus and visibility; a plain tip waits for the pointer anyway.
    if (info.state != FTS_None) {
      QWidget* focus = QApplication::focusWidget();
      const bool focused = focus && (focus == fieldWindow || fieldWindow->isAncestorOf(focus));
      hide = !focused || shown.isEmpty();
    }
  }
  if (hide) {
    tip.Destroy();
    return;
  }
  const bool balloon = info.state != FTS_None;
  // A tip cannot change its kind, so going from a plain text to an error, or back, needs a new
  // one.
  if (tip.Exists() && tip.IsBalloon() != balloon) tip.Destroy();
  bool fresh = false;
  if (!tip.Exists()) {
    QScreen* screen = fieldWindow->screen() ? fieldWindow->screen() : QGuiApplication::primaryScreen();
    tip.Create(fieldWindow, balloon, CalcFieldTipMaxWidth(screen ? screen->geometry().width() : 0));
    fresh = true;
  }
  // A new tip is empty and must be filled even if the info is unchanged.
  if (fresh || previous.state != info.state || previous.title != info.title || previous.text != info.text) {
    tip.SetTitle(info.state, info.title);
    tip.SetText(info.text);
  }
  if (!balloon) return;
  const QPoint corner(visible.left, visible.bottom);
  // Stays at the origin if no screen is found; a corner off every screen uses the primary one.
  Qel::CPoint monitor;
  if (QScreen* screen =
          QGuiApplication::screenAt(corner) ? QGuiApplication::screenAt(corner) : QGuiApplication::primaryScreen())
    monitor = Qel::CPoint(screen->geometry().topLeft());
  // Done on every call, since the field may have moved while its text stayed the same.
  tip.TrackPosition(CalcFieldTipPosition(visible, monitor));
  tip.TrackActivate(true);
}
