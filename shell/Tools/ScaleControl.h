#pragma once
// The zoom of a page box view, shown beside its horizontal scroll bar: a one-button tool bar in a one-band
// rebar. The button names the zoom and sends the zoom command; its arrow offers the zoom choices.

#include "WexGdi.h"
#include "WexReBar.h"
#include "WexToolBar.h"

class CScaleControl;

// What the frame holding a scale control does for it. The box view frame, a Wex frame whose work-area
// window is its box view, provides it; in any other parent the control has no frame and no command target.
class IScaleControlHost {
public:
  virtual ~IScaleControlHost() = default;
  // Records the new extent of a child of the frame's scroll-bar rows and lays the frame out again.
  virtual void SetChildExtent(Wex::CWindow* child, int extent) = 0;
  // The window the control is stacked after; bar 1 is the horizontal one.
  virtual Wex::HWND GetScrollController(int bar) = 0;
};

class CScaleControlCtrl : public Wex::CToolBar {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr Wex::UINT kScaleCommand = 40856;

  CScaleControlCtrl();
  ~CScaleControlCtrl() override;

  Wex::HWND Create(Wex::HWND parent);
  void SetScale(const Qel::CUnicodeString& text);
  // The tool bar's own ideal width, as high as a horizontal scroll bar.
  virtual Qel::CSize CalcIdealSize() const;

  Wex::CWindow* GetCommandTarget() const { return m_commandTarget; }
  // The width the scale button last had, shared by every scale control of the process.
  static int GetScaleButtonWidth();

protected:
  Wex::LRESULT OnNotifyReflect(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnWindowPosChanging(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);

private:
  friend class CScaleControl;
  void OnDropDown();
  void ResizeToIdealSize();

  Wex::CWindow* m_commandTarget = nullptr;
  IScaleControlHost* m_frame = nullptr;
  CScaleControl* m_owner = nullptr;
  Wex::CImageList m_images;
};

class CScaleControl : public Wex::CReBar {
public:
  CScaleControl();
  ~CScaleControl() override;

  // The second argument goes to the tool bar's creation, which takes none; it is kept for the callers.
  Wex::HWND Create(Wex::HWND parent, int toolBarArgument = 0);
  void SetScale(const Qel::CUnicodeString& text) { m_ctrl.SetScale(text); }
  CScaleControlCtrl& GetToolBar() { return m_ctrl; }

private:
  CScaleControlCtrl m_ctrl;
};
