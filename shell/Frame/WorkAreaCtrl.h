#pragma once
// Descriptors of what the main frame's work area is to show: each recognises a window that already shows
// it, builds its frame object and then its window. A caller makes one, hands it to CMainFrame::SetWorkArea
// and deletes it right after.

#include "WexFrame.h"

#include <memory>

class IMainFrameWorkAreaCtrl {
public:
  virtual bool IsShownIn(Wex::CWindow* current) = 0;
  // False when the frame object could not be made (the reason was shown).
  virtual bool CreateFrameObject() = 0;
  // The window, created as a child of parent; it deletes its object when destroyed.
  virtual Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) = 0;

protected:
  ~IMainFrameWorkAreaCtrl() = default;
};

// The plain work area shown without a project and between tasks.
class CEmptyWorkAreaCtrl : public IMainFrameWorkAreaCtrl {
public:
  CEmptyWorkAreaCtrl();
  ~CEmptyWorkAreaCtrl();
  bool IsShownIn(Wex::CWindow*) override { return false; }
  bool CreateFrameObject() override { return true; }
  Wex::CFrameWindow* CreateFrameWindow(Wex::CWindow* parent) override;

private:
  std::unique_ptr<Wex::CFrameWindow> m_window;
};

// The placeholder that splittable frames put into an empty pane: it paints nothing.
class CFrameTempView : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  explicit CFrameTempView(int viewId);
  int m_viewId;

protected:
  Wex::LRESULT OnEraseBackground(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
};
