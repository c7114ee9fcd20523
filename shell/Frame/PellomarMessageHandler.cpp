#include "Frame/PellomarMessageHandler.h"

#include <QApplication>
#include <QWidget>

int CPellomarMessageHandler::ShowMessage(QWidget* owner, const Qel::CUnicodeString& text,
                                         const Qel::CUnicodeString& caption, unsigned type) {
  QWidget* active = QApplication::activeWindow();
  QWidget* boxOwner = active ? active : owner;
  if (m_switcher) return m_switcher->DoMessage(boxOwner, text, caption, type);
  Qel::CMessageBoxHandler boxes;
  return boxes.ShowMessage(boxOwner, text, caption, type);
}

CPellomarMessageHandler& GetPellomarMessageHandler() {
  static CPellomarMessageHandler handler;
  return handler;
}
