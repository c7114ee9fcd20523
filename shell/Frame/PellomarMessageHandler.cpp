/*
 * Both overrides swap the caller's owner through BoxOwner and pass the call on: to the base class
 * while no switcher is bound, otherwise to the switcher's previous handler. The one shared
 * instance needs its switcher through SetSwitcher before it can reach that earlier handler.
 */
#include "Frame/PellomarMessageHandler.h"

#include <QApplication>
#include <QWidget>

namespace {

// The caller's owner is a fallback for when Qt reports no active window, as while another
// application has the focus.
QWidget* BoxOwner(QWidget* owner) {
  QWidget* active = QApplication::activeWindow();
  return active ? active : owner;
}

}  // namespace

int CPellomarMessageHandler::ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text,
                                                 const Qel::CUnicodeString& caption, unsigned type,
                                                 const Qel::CUnicodeString& icon) {
  if (!m_switcher) return Wex::CWexMessageHandler::ShowMessageWithIcon(BoxOwner(owner), text, caption, type, icon);
  return m_switcher->GetPreviousHandler()->ShowMessageWithIcon(BoxOwner(owner), text, caption, type, icon);
}

int CPellomarMessageHandler::ShowMessageWithCheck(QWidget* owner, const Qel::CUnicodeString& text,
                                                  const Qel::CUnicodeString& caption, unsigned type, bool* checked) {
  if (!m_switcher) return Wex::CWexMessageHandler::ShowMessageWithCheck(BoxOwner(owner), text, caption, type, checked);
  // A handler without the check box (a batch log, a test script) answers the box and leaves the check alone.
  Qel::CMessageHandler* previous = m_switcher->GetPreviousHandler();
  if (auto* boxes = dynamic_cast<Wex::CWexMessageHandler*>(previous))
    return boxes->ShowMessageWithCheck(BoxOwner(owner), text, caption, type, checked);
  // Nothing is written to checked on this path, so the caller has to initialize it.
  return previous->ShowMessage(BoxOwner(owner), text, caption, type);
}

CPellomarMessageHandler& GetPellomarMessageHandler() {
  static CPellomarMessageHandler handler;
  return handler;
}
