#pragma once
// The program's message boxes belong to the window the person is working in: every box is owned by the
// active window. The boxes themselves are shown by the handler that was current before this one.

#include "WexCommonDialogs.h"

class CPellomarMessageHandler : public Wex::CWexMessageHandler {
public:
  // Binds to the switch that installs this handler, whose previous handler shows the boxes.
  void SetSwitcher(Qel::CMessageHandlerSwitcher* switcher) { m_switcher = switcher; }
  // Plain boxes come here too, with no icon of their own.
  int ShowMessageWithIcon(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                          unsigned type, const Qel::CUnicodeString& icon) override;
  int ShowMessageWithCheck(QWidget* owner, const Qel::CUnicodeString& text, const Qel::CUnicodeString& caption,
                           unsigned type, bool* checked) override;

private:
  Qel::CMessageHandlerSwitcher* m_switcher = nullptr;
};

CPellomarMessageHandler& GetPellomarMessageHandler();
