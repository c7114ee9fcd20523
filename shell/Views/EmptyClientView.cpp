/*
 * Shows a plain pane in the system's shadow colour with a sunken border, painted by a Qt style
 * sheet, and maps no window messages of its own.
 */
#include "Views/EmptyClientView.h"

#include "WexGdi.h"

using namespace Wex;

WEX_MESSAGE_MAP(CEmptyClientView, CWindow, {})

CEmptyClientView::CEmptyClientView(HWND parent) {
  Create(parent, Qel::CRect(0, 0, 0, 0), {}, WS_CHILD | WS_VISIBLE, WS_EX_CLIENTEDGE);
}

CEmptyClientView::~CEmptyClientView() = default;

QWidget* CEmptyClientView::CreateHandleWidget(QWidget* parent) {
  QWidget* widget = CWindow::CreateHandleWidget(parent);
  const QColor shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW));
  // The sunken client edge around the shadow-coloured background.
  widget->setAttribute(Qt::WA_StyledBackground);
  // The colours are written into the text as fixed values, so later system colour changes do not
  // reach it.
  widget->setStyleSheet(QStringLiteral("background-color: %1; border: 1px inset %2;")
                            .arg(shadow.name(), ToQColor(GetSysColor(COLOR_3DDKSHADOW)).name()));
  widget->setCursor(Qt::ArrowCursor);
  return widget;
}
