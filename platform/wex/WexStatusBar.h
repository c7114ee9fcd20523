#pragma once
// A status bar of text panes: one message pane that shows the frame's prompts and messages, and panes whose
// text and icon come from the command update handlers of their ids.

#include "WexFrame.h"

#include <QIcon>
#include <vector>

class QLabel;

namespace Wex {

enum : UINT {
  SBPS_NORMAL = 0x00000,
  SBPS_STRETCH = 0x20000,  // takes the room the other panes leave
  SBPS_FIXED = 0x40000,    // keeps its width
};

class CStatusBar : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CStatusBar();
  ~CStatusBar() override;

  HWND Create(HWND parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0);

  // Answers the index of the new pane.
  int AddTextPane(UINT id, const Qel::CUnicodeString& text, UINT style = SBPS_NORMAL);
  void RemovePane(int index);
  void RemoveAllPanes();
  int GetPaneCount() const { return int(m_panes.size()); }
  UINT GetPaneId(int index) const;
  int CommandToIndex(UINT id) const;
  void SetPaneText(int index, const Qel::CUnicodeString& text);
  Qel::CUnicodeString GetPaneText(int index) const;
  void SetPaneIcon(int index, const QIcon& icon);
  // A disabled pane shows its text greyed.
  void EnablePane(int index, bool on);
  void SetPaneWidth(int index, int width);
  int GetPaneWidth(int index) const;
  // In the bar's client coordinates.
  Qel::CRect GetPaneRect(int index) const;

  // The pane that shows the frame's message text.
  void SetMessagePaneId(UINT id) { m_messagePaneId = id; }
  UINT GetMessagePaneId() const { return m_messagePaneId; }
  void SetMessageText(const Qel::CUnicodeString& text);

  // Where the panes' update requests and the bar's commands go; the parent frame by default.
  void SetNotifyTarget(CCmdTarget* target) { m_notifyTarget = target; }
  CCmdTarget* GetNotifyTarget() const;
  // Asks the notify target for the text of every pane but the message pane.
  void UpdatePanes();

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;

private:
  struct CPane {
    UINT id = 0;
    UINT style = 0;
    QLabel* label = nullptr;
    QLabel* icon = nullptr;
    QWidget* box = nullptr;
  };
  std::vector<CPane> m_panes;
  UINT m_messagePaneId = 0;
  CCmdTarget* m_notifyTarget = nullptr;
  int m_idleHandler = 0;
};

// The update state of one pane: text and enabled look; the icon through SetIcon.
class CStatusPaneCmdUI : public CCmdUI {
public:
  CStatusPaneCmdUI(CStatusBar* bar, int index);
  void Enable(bool on = true) override;
  void SetText(const Qel::CUnicodeString& text) override;
  void SetIcon(const QIcon& icon);

private:
  CStatusBar* m_bar;
  int m_index;
};

}  // namespace Wex
