#pragma once
// Message maps, command targets and the command-UI object that enables, checks and renames commands.

#include "WexDefs.h"

#include "QelString.h"

#include <functional>
#include <vector>

class QAction;
class QObject;

namespace Wex {

class CCmdTarget;
class CCmdUI;

// One call through a map: what arrived, what the handler answers.
struct CMessageCall {
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  LRESULT result = 0;
  CCmdUI* ui = nullptr;
};

struct CMessageMapEntry {
  enum TKind { Message, Command, UpdateUI, Notify };
  TKind kind = Message;
  UINT message = 0;  // Message kind: the message number
  UINT code = 0;     // Command: notification code (0 for menus and accelerators); Notify: NMHDR code
  UINT idFirst = 0, idLast = 0;
  // Answers whether it handled the call.
  std::function<bool(CCmdTarget&, CMessageCall&)> handler;
};

// A static table of entries chained to the base class's table.
struct CMessageMap {
  const CMessageMap* base = nullptr;
  std::vector<CMessageMapEntry> entries;
};

// Registers a message by name: the same name always gives the same number (0xC000 and above).
UINT RegisterWindowMessage(const Qel::CUnicodeString& name);

class CCmdTarget {
public:
  CCmdTarget() = default;
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;
  virtual ~CCmdTarget() = default;

  static const CMessageMap* GetThisMessageMap();
  virtual const CMessageMap* GetMessageMap() const { return GetThisMessageMap(); }

  // A command (code CN_COMMAND or a control's notification code) or an update request (CN_UPDATE_COMMAND_UI
  // with ui): answers whether some handler took it. Frames override it to route to views and the application.
  virtual bool OnCmdMsg(UINT id, int code, CCmdUI* ui);
  // Whether a command handler for id is reachable through OnCmdMsg's routing.
  virtual bool HasCommandHandler(UINT id);

protected:
  // The entries of this object's maps, most derived first.
  bool DispatchMapCommand(UINT id, int code, CCmdUI* ui);
  bool DispatchMapMessage(CMessageCall& call);
  bool DispatchMapNotify(UINT id, UINT code, CMessageCall& call);
  bool MapHasCommand(UINT id) const;
};

// What shows a command: a command may word itself for a menu and keep the short text of a tool-bar button.
enum TCmdUIElement : int { CMDUI_Other = 0, CMDUI_Menu = 1, CMDUI_ToolBar = 2 };

// The state a command should show; applied to whatever shows the command (a menu action, a button).
class CCmdUI {
public:
  explicit CCmdUI(UINT id, int elementKind = CMDUI_Other) : m_nID(id), m_elementKind(elementKind) {}
  virtual ~CCmdUI() = default;
  UINT m_nID;

  virtual void Enable(bool on = true) {
    m_enabled = on;
    m_enableChanged = true;
  }
  // 0 unchecked, 1 checked, 2 indeterminate.
  virtual void SetCheck(int check = 1) { m_check = check; }
  // A radio mark, shown differently from a check mark.
  virtual void SetRadio(bool on = true) { m_radio = on; }
  virtual void SetText(const Qel::CUnicodeString& text) {
    m_text = text;
    m_textSet = true;
  }

  // Why the command is greyed, for its tool tip and status text (shown only while it is disabled).
  void SetDisabledReason(const Qel::CUnicodeString& reason) { m_disabledReason = reason; }
  const Qel::CUnicodeString& GetDisabledReason() const { return m_disabledReason; }

  // Asks the target for the state; a command nobody handles is disabled, and says that it is not offered here.
  // Answers whether a handler answered.
  bool DoUpdate(CCmdTarget* target, bool disableIfNoHandler = true);

  bool IsEnabled() const { return m_enabled; }
  int GetCheck() const { return m_check; }
  bool GetRadio() const { return m_radio; }
  const Qel::CUnicodeString& GetText() const { return m_text; }
  // One of TCmdUIElement.
  int GetElementKind() const { return m_elementKind; }

protected:
  int m_elementKind;
  bool m_enabled = true;
  bool m_enableChanged = false;
  int m_check = 0;
  bool m_radio = false;
  Qel::CUnicodeString m_text;
  bool m_textSet = false;
  Qel::CUnicodeString m_disabledReason;
  // After the target has answered: shows the state where the element shows it.
  virtual void ShowUpdate() {}
};

// Shows the state on a menu or tool-bar action (its data is the command id).
class CActionCmdUI : public CCmdUI {
public:
  explicit CActionCmdUI(QAction* action, int elementKind = CMDUI_Other);
  void Enable(bool on = true) override;
  void SetCheck(int check = 1) override;
  void SetRadio(bool on = true) override;
  void SetText(const Qel::CUnicodeString& text) override;

protected:
  // The reason joins the action's own tool tip and status text while it is disabled.
  void ShowUpdate() override;

private:
  QAction* m_action;
};

// A menu or tool-bar action that sends its command id; its data is that id.
QAction* CreateCommandAction(QObject* parent, UINT id, const Qel::CUnicodeString& text);
UINT GetActionCommand(const QAction* action);

// ---- map entries
template <class T>
T* MapTarget(CCmdTarget& target) {
  return dynamic_cast<T*>(&target);
}

// A message handler: LRESULT OnX(UINT message, WPARAM, LPARAM, bool& handled); handled starts true.
template <class T>
CMessageMapEntry MapMessage(UINT message, LRESULT (T::*fn)(UINT, WPARAM, LPARAM, bool&)) {
  CMessageMapEntry e;
  e.kind = CMessageMapEntry::Message;
  e.message = message;
  e.handler = [fn](CCmdTarget& t, CMessageCall& c) {
    T* self = MapTarget<T>(t);
    if (!self) return false;
    bool handled = true;
    c.result = (self->*fn)(c.message, c.wParam, c.lParam, handled);
    return handled;
  };
  return e;
}
// The same for a message registered by name; the number is looked up when the map is built.
template <class T>
CMessageMapEntry MapRegisteredMessage(const char* name, LRESULT (T::*fn)(UINT, WPARAM, LPARAM, bool&)) {
  return MapMessage(RegisterWindowMessage(name), fn);
}
// A message sent back to the control it concerns (WM_CTLCOLORBTN, WM_DRAWITEM …).
template <class T>
CMessageMapEntry MapReflectedMessage(UINT message, LRESULT (T::*fn)(UINT, WPARAM, LPARAM, bool&)) {
  return MapMessage(WM_REFLECT_BASE + message, fn);
}
template <class T>
CMessageMapEntry MapCommandRange(UINT first, UINT last, UINT code, std::function<void(T&, UINT)> fn) {
  CMessageMapEntry e;
  e.kind = CMessageMapEntry::Command;
  e.message = WM_COMMAND;
  e.code = code;
  e.idFirst = first;
  e.idLast = last;
  e.handler = [fn](CCmdTarget& t, CMessageCall& c) {
    T* self = MapTarget<T>(t);
    if (!self) return false;
    fn(*self, UINT(c.wParam));
    return true;
  };
  return e;
}
// A menu, tool-bar or accelerator command.
template <class T>
CMessageMapEntry MapCommand(UINT id, void (T::*fn)()) {
  return MapCommandRange<T>(id, id, CN_COMMAND, [fn](T& self, UINT) { (self.*fn)(); });
}
template <class T>
CMessageMapEntry MapCommandRange(UINT first, UINT last, void (T::*fn)(UINT)) {
  return MapCommandRange<T>(first, last, CN_COMMAND, [fn](T& self, UINT id) { (self.*fn)(id); });
}
// A control's notification by WM_COMMAND (EN_CHANGE, BN_CLICKED …) from the control id.
template <class T>
CMessageMapEntry MapControl(UINT code, UINT id, void (T::*fn)()) {
  return MapCommandRange<T>(id, id, code, [fn](T& self, UINT) { (self.*fn)(); });
}
// A control's own notification, reflected back to the control (any id).
template <class T>
CMessageMapEntry MapReflectedControl(UINT code, void (T::*fn)()) {
  CMessageMapEntry e;
  e.kind = CMessageMapEntry::Message;
  e.message = WM_REFLECT_BASE + WM_COMMAND;
  e.code = code;
  e.handler = [fn, code](CCmdTarget& t, CMessageCall& c) {
    T* self = MapTarget<T>(t);
    if (!self || HIWORD(c.wParam) != (code & 0xFFFF)) return false;
    (self->*fn)();
    return true;
  };
  return e;
}
template <class T>
CMessageMapEntry MapUpdateUI(UINT id, void (T::*fn)(CCmdUI*)) {
  CMessageMapEntry e;
  e.kind = CMessageMapEntry::UpdateUI;
  e.idFirst = e.idLast = id;
  e.handler = [fn](CCmdTarget& t, CMessageCall& c) {
    T* self = MapTarget<T>(t);
    if (!self || !c.ui) return false;
    (self->*fn)(c.ui);
    return true;
  };
  return e;
}
// A WM_NOTIFY notification: void OnX(NMHDR*, LRESULT*).
template <class T>
CMessageMapEntry MapNotify(UINT code, UINT id, void (T::*fn)(NMHDR*, LRESULT*)) {
  CMessageMapEntry e;
  e.kind = CMessageMapEntry::Notify;
  e.message = WM_NOTIFY;
  e.code = code;
  e.idFirst = e.idLast = id;
  e.handler = [fn](CCmdTarget& t, CMessageCall& c) {
    T* self = MapTarget<T>(t);
    if (!self) return false;
    (self->*fn)(reinterpret_cast<NMHDR*>(c.lParam), &c.result);
    return true;
  };
  return e;
}

}  // namespace Wex

// Declares the map of a class: GetThisMessageMap (for derived classes to chain to) and GetMessageMap.
#define WEX_DECLARE_MESSAGE_MAP()                       \
public:                                                 \
  static const ::Wex::CMessageMap* GetThisMessageMap(); \
  const ::Wex::CMessageMap* GetMessageMap() const override { return GetThisMessageMap(); }

// Defines the map: WEX_MESSAGE_MAP(CMine, CBase, { Wex::MapCommand(ID, &CMine::OnX), ... })
#define WEX_MESSAGE_MAP(Class, Base, ...)                                        \
  const ::Wex::CMessageMap* Class::GetThisMessageMap() {                         \
    static const ::Wex::CMessageMap map{Base::GetThisMessageMap(), __VA_ARGS__}; \
    return &map;                                                                 \
  }
