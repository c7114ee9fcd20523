#pragma once
// The child window around a box view: the zoom control, the horizontal scroll bar and a corner square along
// the bottom; the vertical scroll bar and the previous-page and next-page buttons down the right side. Commands
// reaching it go to the view first; at idle it shows the view's zoom and enables the page buttons.

#include "BoxViews/Common/BoxView.h"
#include "Tools/ImageButton.h"
#include "Tools/ScaleControl.h"
#include "WexFrame.h"

#include <memory>
#include <utility>
#include <vector>

class QScrollBar;

class CBoxViewFrame : public Wex::CFrameWindow, public IScaleControlHost {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_HSCROLL = 100, ID_VSCROLL = 101, ID_SCALE = 102, ID_PAGE_UP = 103, ID_PAGE_DOWN = 104 };
  // Extent of a bar window: its width in the bottom bar, its height in the right one.
  static constexpr int kDefaultExtent = 0;
  static constexpr int kFillExtent = -1;
  // The zoom control's width until it reports its own.
  static constexpr int kInitialScaleExtent = 120;

  CBoxViewFrame();
  ~CBoxViewFrame() override;

  // Creates the frame in the parent, then the view (CreateView) and the windows of the two bars.
  Wex::HWND CreateFrame(const Qel::CUnicodeString& name, Wex::HWND parent);
  CBoxView* GetView() const;
  bool HasView() const { return m_view != nullptr; }

  // Puts a window into the bottom bar (else the right one) at the index, -1 appending it.
  void InsertBarWindow(Wex::CWindow* window, bool bottom, int extent, int index = -1);
  void SetChildExtent(Wex::CWindow* child, int extent) override;
  int GetChildExtent(const Wex::CWindow* child) const;
  // 0 the horizontal scroll bar, 1 the vertical one.
  Wex::HWND GetScrollController(int bar) override;

  void OnIdleUpdate() override;
  void DoRecalcLayout() override;

  CScaleControl& GetScaleControl() { return m_scale; }
  CImageButton& GetPageButton(bool next) { return next ? m_nextPage : m_previousPage; }

protected:
  // The derived frame makes its view class and creates its window in the frame.
  virtual std::unique_ptr<CBoxView> CreateView(Wex::HWND parent) = 0;
  // Places the windows docked along the top of the client area; answers the height they take.
  virtual int LayoutTopPanes(const Qel::CRect&) { return 0; }
  // Panes along the left edge, placed after the top panes; answers the width they take.
  virtual int LayoutLeftPanes(const Qel::CRect&) { return 0; }
  Wex::LRESULT OnDestroyMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  // The registered request for the selected objects goes on to the view.
  Wex::LRESULT OnGetObjects(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);

private:
  using CBar = std::vector<std::pair<Wex::CWindow*, int>>;
  void StopIdleUpdates();

  std::unique_ptr<CBoxView> m_view;
  CBar m_bottomBar;
  CBar m_rightBar;
  std::unique_ptr<Wex::CWindow> m_hScroll;
  std::unique_ptr<Wex::CWindow> m_vScroll;
  CScaleControl m_scale;
  CImageButton m_previousPage;
  CImageButton m_nextPage;
  std::unique_ptr<Wex::CWindow> m_corner;
  int m_idleHandle = -1;
};

// A frame around a view of the class TView, which is made with the given settings.
template <class TView>
class CBoxViewFrameOf : public CBoxViewFrame {
public:
  explicit CBoxViewFrameOf(CBoxViewSettings* settings) : m_settings(settings) {}

protected:
  std::unique_ptr<CBoxView> CreateView(Wex::HWND parent) override {
    auto view = std::make_unique<TView>(m_settings);
    view->Create(parent);
    return view;
  }

private:
  CBoxViewSettings* m_settings;
};
