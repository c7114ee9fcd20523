// Typed characters reach windows as WM_CHAR, once, whether or not their key has a virtual-key code.

#include "WexTestSupport.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Notes the keys and characters it is sent; takes the keys it is told to take, as views take arrows.
class CKeyCharRecorder : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<WPARAM> keys;
  QString chars;
  bool takeKeys = false;
  // The key is noted in either case. Setting handled to false lets it travel on, so its character
  // can still follow; true stops it here.
  LRESULT OnKeyDown(UINT, WPARAM wParam, LPARAM, bool& handled) {
    keys.push_back(wParam);
    handled = takeKeys;
    return 0;
  }
  LRESULT OnChar(UINT, WPARAM wParam, LPARAM, bool&) {
    // Each message carries one UTF-16 unit, so a character beyond the basic plane arrives as two
    // messages and is joined again in this string.
    chars += QChar(char16_t(wParam));
    return 0;
  }
};
WEX_MESSAGE_MAP(CKeyCharRecorder, CWindow,
                {MapMessage(WM_KEYDOWN, &CKeyCharRecorder::OnKeyDown), MapMessage(WM_CHAR, &CKeyCharRecorder::OnChar)})

struct KeyCharCase {
  const char* name;
  int key;
  Qt::KeyboardModifiers modifiers;
  const char* text;  // UTF-8, what the keyboard layout gives
  // The virtual keys expected through WM_KEYDOWN; empty where the Qt key has no virtual-key code.
  std::vector<WPARAM> keys;
  const char* chars;  // UTF-8, what the window must be typed
};

// A window with a parent that hears characters too: a character the window takes must not reach the parent.
struct KeyCharSetup {
  CKeyCharRecorder parent;
  CKeyCharRecorder window;
  KeyCharSetup() {
    parent.Create(nullptr, Qel::CRect(0, 0, 200, 100), {}, WS_VISIBLE);
    window.Create(parent, Qel::CRect(10, 10, 100, 50), {}, WS_VISIBLE | WS_CHILD);
  }
  // This runs before the members are destroyed, so both recorder objects still exist while their
  // windows go.
  ~KeyCharSetup() { parent.DestroyWindow(); }
  // sendEvent delivers at once, so the results can be read right after the call without running a
  // loop.
  void Press(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(window.GetSafeHwnd(), &press);
    // The release carries the same text as the press, and must not type it a second time.
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(window.GetSafeHwnd(), &release);
  }
};

TEST(WexKeyCharacters, EveryPrintableCharacterIsTypedOnceWithOrWithoutAVirtualKey) {
  // The rows fall into three groups: characters without a virtual key, which give only text;
  // ordinary keys, which give a key and a character; and control keys such as backspace or Ctrl+A,
  // which give a key but no character although Qt supplies text for them.
  const std::vector<KeyCharCase> cases = {
      {"number sign", Qt::Key_NumberSign, Qt::NoModifier, "#", {}, "#"},
      {"at sign (AltGr)", Qt::Key_At, Qt::GroupSwitchModifier, "@", {}, "@"},
      {"a umlaut", Qt::Key_Adiaeresis, Qt::NoModifier, "ä", {}, "ä"},
      {"euro sign (key code is the character)", 0x20AC, Qt::NoModifier, "€", {}, "€"},
      {"what a dead key leaves", Qt::Key_unknown, Qt::NoModifier, "é", {}, "é"},
      {"a letter of another alphabet", Qt::Key_unknown, Qt::NoModifier, "ж", {}, "ж"},
      {"beyond the basic plane, as two units", Qt::Key_unknown, Qt::NoModifier, "𝔸", {}, "𝔸"},
      {"letter", Qt::Key_A, Qt::NoModifier, "a", {WPARAM('A')}, "a"},
      {"digit", Qt::Key_5, Qt::NoModifier, "5", {WPARAM('5')}, "5"},
      {"shift letter", Qt::Key_A, Qt::ShiftModifier, "A", {WPARAM('A')}, "A"},
      {"space", Qt::Key_Space, Qt::NoModifier, " ", {WPARAM(VK_SPACE)}, " "},
      {"backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", {WPARAM(VK_BACK)}, ""},
      {"return", Qt::Key_Return, Qt::NoModifier, "\r", {WPARAM(VK_RETURN)}, ""},
      {"tab", Qt::Key_Tab, Qt::NoModifier, "\t", {WPARAM(VK_TAB)}, ""},
      {"ctrl letter", Qt::Key_A, Qt::ControlModifier, "\x01", {WPARAM('A')}, ""},
      {"a lone surrogate", Qt::Key_unknown, Qt::NoModifier, nullptr, {}, ""},
  };
  for (const KeyCharCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new pair of windows for each case keeps earlier keys and characters out of the comparison.
    KeyCharSetup s;
    // Half of a surrogate pair has no valid UTF-8 form, so the row with null text is built here
    // from the single unit 0xD835.
    const QString text = c.text ? QString::fromUtf8(c.text) : QString(QChar(char16_t(0xD835)));
    s.Press(c.key, c.modifiers, text);
    EXPECT_EQ(s.window.keys, c.keys);
    EXPECT_EQ(s.window.chars, QString::fromUtf8(c.chars));
    // The parent records characters with the same handler, so a character passed up the chain
    // would show here.
    EXPECT_TRUE(s.parent.chars.isEmpty()) << "a character the window took reached its parent as well";
  }
}

TEST(WexKeyCharacters, TypedThroughTheTestKeyboardAndAKeyTheWindowTakesTypesNothing) {
  KeyCharSetup s;
  QWidget* widget = s.window.GetSafeHwnd();
  QTest::keyClick(widget, '#');
  QTest::keyClick(widget, '@');
  QTest::keyClick(widget, 'x');
  QTest::keyClick(widget, '7');
  QTest::keyClick(widget, 'Q', Qt::ShiftModifier);
  QTest::keyClick(widget, Qt::Key_Backspace);
  // Five of the six clicks leave a character; backspace shows up only among the keys.
  EXPECT_EQ(s.window.chars, QStringLiteral("#@x7Q"));
  EXPECT_EQ(s.window.keys, (std::vector<WPARAM>{'X', '7', VK_SHIFT, 'Q', VK_BACK}))
      << "the test keyboard presses Shift on its own first";
  // A window whose WM_KEYDOWN takes the key gets no character for it; a key it cannot take still types.
  s.window.takeKeys = true;
  QTest::keyClick(widget, 'y');
  QTest::keyClick(widget, '#');
  // The "y" is taken at key-down and types nothing. For "#" no WM_KEYDOWN is sent, so there is
  // nothing to take and the character still arrives.
  EXPECT_EQ(s.window.chars, QStringLiteral("#@x7Q#"));
  EXPECT_TRUE(s.parent.chars.isEmpty());
}

TEST(WexKeyCharacters, WhatAnInputMethodCommitsIsTypedOnceWhereTheWindowTakesInputMethods) {
  KeyCharSetup s;
  QWidget* widget = s.window.GetSafeHwnd();
  QInputMethodEvent ignored;
  ignored.setCommitString(QString::fromUtf8("é"));
  QApplication::sendEvent(widget, &ignored);
  EXPECT_TRUE(s.window.chars.isEmpty()) << "the window does not take input methods";
  // The same widget now accepts input methods, so the difference from the event before comes from
  // this attribute alone.
  widget->setAttribute(Qt::WA_InputMethodEnabled);
  QInputMethodEvent preedit(QStringLiteral("´"), {});
  QApplication::sendEvent(widget, &preedit);
  EXPECT_TRUE(s.window.chars.isEmpty()) << "text still being composed is not typed";
  QInputMethodEvent commit;
  // One commit can hold several characters, and each of them has to arrive.
  commit.setCommitString(QString::fromUtf8("é漢"));
  QApplication::sendEvent(widget, &commit);
  EXPECT_TRUE(commit.isAccepted());
  EXPECT_EQ(s.window.chars, QString::fromUtf8("é漢"));
  // An input method delivers text without key presses, so no virtual key may be made up for it.
  EXPECT_TRUE(s.window.keys.empty());
  EXPECT_TRUE(s.parent.chars.isEmpty());
}

}  // namespace

}  // namespace QV_FILE_NS
