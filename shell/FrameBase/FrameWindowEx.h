#pragma once
// The base of the program's top-level frames: docked bars around one work area, full screen with a
// restore rectangle kept in the view settings, menu prompts in the status bar and accelerator tables.

#include "WexFrame.h"

#include <QPointer>
#include <vector>

class QShortcut;

namespace Wex {
class CStatusBar;
}

class CFrameWindowEx : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum TDock { DOCK_Top = 0, DOCK_Bottom = 1 };
  static constexpr Wex::UINT ID_FULL_SCREEN = 40377;

  CFrameWindowEx();
  ~CFrameWindowEx() override;

  // The rectangle to restore after full screen, owned by the derived frame and kept in its settings; empty
  // while not in full screen. Null: the frame has no full screen.
  virtual Qel::CRect* GetFullScreenRestoreRect() = 0;
  void ToggleFullScreen();
  void OnUpdateFullScreen(Wex::CCmdUI* ui);
  bool IsFullScreen();

  // Bars docked at the top (in the order added, top first) or at the bottom (first added lowest).
  void AddDockedPane(Wex::CWindow* pane, TDock dock);
  void RemoveDockedPane(Wex::CWindow* pane);
  // The first docked status bar, or null.
  Wex::CStatusBar* GetStatusBar() const;
  void DoRecalcLayout() override;
  // Lays the frame out once from the loop, safely also when the frame goes first.
  void RequestLayout();

  // Installs the keys of an accelerator table; a key sends its command when the command is enabled.
  void AddAccelerators(const Qel::CUnicodeString& key);
  void RemoveAccelerators(const Qel::CUnicodeString& key);

  // The prompt of a highlighted menu command (0: none), shown in the status bar while menus are open.
  void SetMenuPrompt(Wex::UINT id);
  static const Qel::CUnicodeString& GetMenuPrompt();
  void SetDefaultMessageText(const Qel::CUnicodeString& text);
  const Qel::CUnicodeString& GetDefaultMessageText() const { return m_defaultMessage; }
  void SetMessageText(const Qel::CUnicodeString& text) override;

protected:
  Wex::LRESULT OnCreate(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  // The prompt of a hovered tool button in the status bar; an empty one brings the frame's text back.
  Wex::LRESULT OnSetMessageString(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  // Takes the screen rectangle nearest to the given one and puts the frame on it without its border.
  void EnterFullScreen(const Qel::CRect& nearTo);

private:
  struct CDocked {
    Wex::CWindow* pane;
    TDock dock;
  };
  struct CAccelerators {
    Qel::CUnicodeString key;
    std::vector<QPointer<QShortcut>> shortcuts;
  };
  std::vector<CDocked> m_docked;
  std::vector<CAccelerators> m_accelerators;
  Qel::CUnicodeString m_defaultMessage;
  bool m_wasMaximized = false;
  bool m_layoutRequested = false;
};
