#pragma once
// A frame: a window that routes commands to its work-area view first, then to itself, then to the
// application, and keeps its command actions' states up to date on idle.

#include "WexWindow.h"

#include "ResourceTypes.h"

#include <QList>
#include <QPointer>

class QAction;

namespace Wex {

class CFrameWindow : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CFrameWindow();
  ~CFrameWindow() override;

  void SetWorkAreaWindow(CWindow* window) { m_workArea = window; }
  CWindow* GetWorkAreaWindow() const { return m_workArea; }

  // View, then the frame's own map, then the application.
  bool OnCmdMsg(UINT id, int code, CCmdUI* ui) override;
  bool HasCommandHandler(UINT id) override;

  // A menu or tool-bar action of this frame: triggering it sends its command; idle updates its state.
  void AddCommandAction(QAction* action);
  void RemoveCommandAction(QAction* action);
  // Asks the routing for the state of every command action.
  void UpdateCommandActions();
  // The frame's part of the idle update; the base updates the command actions.
  virtual void OnIdleUpdate() { UpdateCommandActions(); }

  // The status text; frames with a status bar show it there.
  virtual void SetMessageText(const Qel::CUnicodeString& text) { m_messageText = text; }
  virtual Qel::CUnicodeString GetMessageText() const { return m_messageText; }

  // Layout of the frame's children; the base does nothing. DelayRecalcLayout runs it once from the loop.
  virtual void DoRecalcLayout() {}
  void RecalcLayout() { DoRecalcLayout(); }
  void DelayRecalcLayout();

  // Accelerator tables: keys pressed in the frame (or its children) become commands. A command that its
  // update-UI handler disables is not sent.
  void AddAccelerators(const Res::CAcceleratorTable& table);
  // The table of the resource library with the key.
  void LoadAccelerators(const Qel::CUnicodeString& key);
  void RemoveAccelerators(const Qel::CUnicodeString& key);
  bool TranslateAccelerator(MSG* msg);
  bool PreTranslateMessage(MSG* msg) override;

  void SetMinTrackSize(const Qel::CSize& size);
  void SetMaxTrackSize(const Qel::CSize& size);

protected:
  LRESULT OnSizeMessage(UINT, WPARAM, LPARAM, bool& handled);

private:
  CWindow* m_workArea = nullptr;
  QList<QPointer<QAction>> m_actions;
  std::vector<Res::CAcceleratorTable> m_accelerators;
  Qel::CUnicodeString m_messageText;
  bool m_layoutPending = false;
};

}  // namespace Wex
