#include "WexCmdTarget.h"

#include "QelMessage.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QHash>

namespace Wex {

UINT RegisterWindowMessage(const Qel::CUnicodeString& name) {
  static QHash<QString, UINT> numbers;
  auto it = numbers.constFind(name.Q());
  if (it != numbers.constEnd()) return *it;
  const UINT number = 0xC000 + UINT(numbers.size());
  numbers.insert(name.Q(), number);
  return number;
}

const CMessageMap* CCmdTarget::GetThisMessageMap() {
  static const CMessageMap map{nullptr, {}};
  return &map;
}

bool CCmdTarget::OnCmdMsg(UINT id, int code, CCmdUI* ui) { return DispatchMapCommand(id, code, ui); }

bool CCmdTarget::HasCommandHandler(UINT id) { return MapHasCommand(id); }

bool CCmdTarget::DispatchMapCommand(UINT id, int code, CCmdUI* ui) {
  const bool update = code == CN_UPDATE_COMMAND_UI;
  CMessageCall call;
  call.message = WM_COMMAND;
  call.wParam = id;
  call.ui = ui;
  for (const CMessageMap* map = GetMessageMap(); map; map = map->base) {
    for (const CMessageMapEntry& e : map->entries) {
      if (id < e.idFirst || id > e.idLast) continue;
      if (update ? e.kind != CMessageMapEntry::UpdateUI
                 : (e.kind != CMessageMapEntry::Command || e.code != UINT(code & 0xFFFF)))
        continue;
      if (e.handler(*this, call)) return true;
    }
  }
  return false;
}

bool CCmdTarget::DispatchMapMessage(CMessageCall& call) {
  for (const CMessageMap* map = GetMessageMap(); map; map = map->base)
    for (const CMessageMapEntry& e : map->entries)
      if (e.kind == CMessageMapEntry::Message && e.message == call.message && e.handler(*this, call)) return true;
  return false;
}

bool CCmdTarget::DispatchMapNotify(UINT id, UINT code, CMessageCall& call) {
  for (const CMessageMap* map = GetMessageMap(); map; map = map->base)
    for (const CMessageMapEntry& e : map->entries)
      if (e.kind == CMessageMapEntry::Notify && e.code == code && id >= e.idFirst && id <= e.idLast &&
          e.handler(*this, call))
        return true;
  return false;
}

bool CCmdTarget::MapHasCommand(UINT id) const {
  for (const CMessageMap* map = GetMessageMap(); map; map = map->base)
    for (const CMessageMapEntry& e : map->entries)
      if (e.kind == CMessageMapEntry::Command && e.code == CN_COMMAND && id >= e.idFirst && id <= e.idLast) return true;
  return false;
}

bool CCmdUI::DoUpdate(CCmdTarget* target, bool disableIfNoHandler) {
  m_enableChanged = false;
  bool handled = false;
  try {
    handled = target && target->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this);
  } catch (const Qel::CException& e) {
    // A rule that cannot be decided now (what it reads is out of reach) greys its command and says why. Updates run
    // while menus open and on every idle pass: a box from here would come back at each of them, and an error that
    // went on would cross the event loop that opens the menu.
    handled = true;
    Enable(false);
    m_disabledReason = e.GetMessageText();
  } catch (const std::exception&) {
    handled = true;
    Enable(false);
  }
  if (!handled && disableIfNoHandler && !m_enableChanged) {
    Enable(target && target->HasCommandHandler(m_nID));
    static const Qel::CUnicodeString notHere = "MSG_WEX_COMMAND_NOT_HERE";
    if (!m_enabled && m_disabledReason.IsEmpty() && Qel::MessageExists(notHere))
      m_disabledReason = Qel::GetMessageText(notHere);
  }
  ShowUpdate();
  return handled;
}

CActionCmdUI::CActionCmdUI(QAction* action, int elementKind)
    : CCmdUI(GetActionCommand(action), elementKind), m_action(action) {}

void CActionCmdUI::Enable(bool on) {
  CCmdUI::Enable(on);
  m_action->setEnabled(on);
}

void CActionCmdUI::ShowUpdate() {
  // The action's own texts are kept aside the first time a reason is added to them.
  static const char* const promptKey = "wexPrompt";
  static const char* const tipKey = "wexToolTip";
  const bool explain = !m_enabled && !m_disabledReason.IsEmpty();
  if (!explain && !m_action->property(promptKey).isValid()) return;
  if (!m_action->property(promptKey).isValid()) {
    // An item only in menus has no tool tip of its own (Qt answers its text): it shows the reason alone, in the
    // menu's tool tip, and none again once it is enabled.
    bool menuOnly = true;
    for (QObject* holder : m_action->associatedObjects())
      if (!qobject_cast<QMenu*>(holder)) menuOnly = false;
    m_action->setProperty(promptKey, m_action->statusTip());
    m_action->setProperty(tipKey, menuOnly ? QString() : m_action->toolTip());
  }
  const QString prompt = m_action->property(promptKey).toString();
  const QString tip = m_action->property(tipKey).toString();
  const QString reason = m_disabledReason.Q();
  m_action->setStatusTip(!explain ? prompt : prompt.isEmpty() ? reason : prompt + QLatin1Char(' ') + reason);
  m_action->setToolTip(!explain ? tip : tip.isEmpty() ? reason : tip + QLatin1Char('\n') + reason);
}

void CActionCmdUI::SetCheck(int check) {
  CCmdUI::SetCheck(check);
  m_action->setCheckable(check != 0 || m_action->isCheckable());
  m_action->setChecked(check != 0);
}

void CActionCmdUI::SetRadio(bool on) {
  CCmdUI::SetRadio(on);
  // A radio mark is drawn by an exclusive group; the action keeps its own group.
  if (!m_action->actionGroup()) {
    auto* group = new QActionGroup(m_action);
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    group->addAction(m_action);
  }
  m_action->setCheckable(true);
  m_action->setChecked(on);
}

void CActionCmdUI::SetText(const Qel::CUnicodeString& text) {
  CCmdUI::SetText(text);
  m_action->setText(text);
}

QAction* CreateCommandAction(QObject* parent, UINT id, const Qel::CUnicodeString& text) {
  auto* action = new QAction(text, parent);
  action->setData(QVariant::fromValue(id));
  return action;
}

UINT GetActionCommand(const QAction* action) { return action ? action->data().toUInt() : 0; }

}  // namespace Wex
