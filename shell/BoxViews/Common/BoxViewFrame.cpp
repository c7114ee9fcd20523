/*
 * Builds a window around a page view: a bottom strip with the zoom control, horizontal scroll bar
 * and corner square, and a right strip with the vertical scroll bar and the page buttons.
 * CreateFrame makes the view first, hands it the scroll bars, then registers the windows in two
 * ordered lists of window and extent. DoRecalcLayout turns those lists into positions and gives
 * the view the remaining area. An idle handler keeps the buttons and the zoom text in step with
 * the view. The lists hold plain pointers, so they are emptied before the windows they name are
 * released.
 */
#include "BoxViewFrame.h"

#include "FrameBase/ExplorerSelection.h"

#include "WexApp.h"
#include "WexGdi.h"

#include <QScrollBar>

namespace {

// A scroll bar control of the frame.
class CFrameScrollBar : public Wex::CWindow {
public:
  explicit CFrameScrollBar(Qt::Orientation orientation) : m_orientation(orientation) {}
  ~CFrameScrollBar() override {
    // The object is already being destroyed here, so destroying its window must not delete it a
    // second time.
    SetDeleteOnDestroy(false);
    DestroyWindow();
  }

protected:
  // CreateFrame casts this control's handle to QScrollBar without a check, so the widget made here
  // must stay of that type.
  QWidget* CreateHandleWidget(QWidget* parent) override { return new QScrollBar(m_orientation, parent); }

private:
  Qt::Orientation m_orientation;
};

// The square where the two scroll bars meet, in the colour of buttons.
class CCornerWindow : public Wex::CWindow {
public:
  ~CCornerWindow() override {
    SetDeleteOnDestroy(false);
    DestroyWindow();
  }

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override {
    auto* widget = new QWidget(parent);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Wex::ToQColor(Wex::GetSysColor(Wex::COLOR_BTNFACE)));
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
    return widget;
  }
};

}  // namespace

WEX_MESSAGE_MAP(CBoxViewFrame, Wex::CFrameWindow,
                {Wex::MapMessage(Wex::WM_DESTROY, &CBoxViewFrame::OnDestroyMessage),
                 Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CBoxViewFrame::OnGetObjects)})

Wex::LRESULT CBoxViewFrame::OnGetObjects(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // The view appends its selected objects to the lists behind lParam, so the pointer is passed on
  // unchanged. GetView raises an internal error if the view does not exist yet.
  return GetView()->SendMessage(message, 0, lParam);
}

CBoxViewFrame::CBoxViewFrame()
    : m_previousPage("IDR_PM_BOXVIEW_PAGEUP", "IDR_PM_BOXVIEW_PAGEUP_GRAY", "IDR_PM_BOXVIEW_PAGEUP_MASK"),
      m_nextPage("IDR_PM_BOXVIEW_PAGEDOWN", "IDR_PM_BOXVIEW_PAGEDOWN_GRAY", "IDR_PM_BOXVIEW_PAGEDOWN_MASK") {}

CBoxViewFrame::~CBoxViewFrame() {
  // The idle handler captures this frame, so it is removed before anything it uses is torn down.
  StopIdleUpdates();
  // The view and the bars go before the frame's own window.
  if (m_view && m_view->IsWindow()) m_view->DestroyWindow();
  m_view.reset();
  m_bottomBar.clear();
  m_rightBar.clear();
  m_corner.reset();
  m_hScroll.reset();
  m_vScroll.reset();
  SetDeleteOnDestroy(false);
  if (IsWindow()) DestroyWindow();
}

CBoxView* CBoxViewFrame::GetView() const {
  if (!m_view) Qel::GenerateInternalError();
  return m_view.get();
}

namespace {

// The zoom as the scale control names it.
Qel::CUnicodeString ScaleText(CBoxView& view) {
  // The ratio is a fraction of full size: 3/2 becomes 150 and is shown as "150%".
  const int percent = int(Qel::RoundDiv(view.GetScaleRatio() * Qel::rational(100)));
  return Qel::CUnicodeString::FromInt(percent) + "%";
}

}  // namespace

Wex::HWND CBoxViewFrame::CreateFrame(const Qel::CUnicodeString& name, Wex::HWND parent) {
  Wex::HWND hwnd = Create(parent, Qel::CRect(), name, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN,
                          Wex::WS_EX_CLIENTEDGE, Wex::UINT(-1));
  if (!hwnd) return nullptr;
  m_view = CreateView(hwnd);
  // CreateView has to return a view whose window already exists, since the scroll bars are
  // attached to it and the layout moves it.
  if (!m_view || !m_view->IsWindow()) Qel::GenerateInternalError();
  SetWorkAreaWindow(m_view.get());

  m_hScroll = std::make_unique<CFrameScrollBar>(Qt::Horizontal);
  m_vScroll = std::make_unique<CFrameScrollBar>(Qt::Vertical);
  m_hScroll->Create(hwnd, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, ID_HSCROLL);
  m_vScroll->Create(hwnd, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, ID_VSCROLL);
  m_view->SetScrollBars(static_cast<QScrollBar*>(m_hScroll->GetSafeHwnd()),
                        static_cast<QScrollBar*>(m_vScroll->GetSafeHwnd()));
  m_scale.Create(hwnd, ID_SCALE);
  m_scale.SetDlgCtrlID(ID_SCALE);
  // The zoom is known from the start; the idle pass only follows its changes.
  m_scale.SetScale(ScaleText(*m_view));
  m_corner = std::make_unique<CCornerWindow>();
  m_corner->Create(hwnd, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, Wex::UINT(-1));
  constexpr Wex::DWORD kButtonStyle = Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS | Wex::BS_ICON;
  m_previousPage.Create({}, kButtonStyle, Qel::CRect(), hwnd, ID_PAGE_UP);
  m_nextPage.Create({}, kButtonStyle, Qel::CRect(), hwnd, ID_PAGE_DOWN);
  // Without focus of their own, the page buttons leave the keyboard focus where it was when they
  // are clicked.
  for (Wex::CWindow* button : {static_cast<Wex::CWindow*>(&m_previousPage), static_cast<Wex::CWindow*>(&m_nextPage)})
    button->GetSafeHwnd()->setFocusPolicy(Qt::NoFocus);

  // The order of insertion is the order on screen: left to right in the bottom bar, top to bottom
  // in the right one. Each bar has one fill window, the scroll bar.
  InsertBarWindow(&m_scale, true, kInitialScaleExtent);
  InsertBarWindow(m_hScroll.get(), true, kFillExtent);
  InsertBarWindow(m_corner.get(), true, kDefaultExtent);
  InsertBarWindow(m_vScroll.get(), false, kFillExtent);
  InsertBarWindow(&m_previousPage, false, kDefaultExtent);
  InsertBarWindow(&m_nextPage, false, kDefaultExtent);

  // Frames inside other windows are not reached by the main window's idle update: this one asks for its own.
  if (m_idleHandle < 0)
    m_idleHandle = AddOwnIdleHandler([this] {
      // GetView, called by the idle update, raises an internal error without a view, so such
      // passes are skipped.
      if (m_view) OnIdleUpdate();
    });
  // The bar windows were created with empty rectangles and get their first real places here.
  DoRecalcLayout();
  return hwnd;
}

void CBoxViewFrame::StopIdleUpdates() {
  if (m_idleHandle >= 0) Wex::RemoveIdleHandler(m_idleHandle);
  // The reset makes a second call harmless, as when the window is destroyed first and the frame
  // object later.
  m_idleHandle = -1;
}

Wex::LRESULT CBoxViewFrame::OnDestroyMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  StopIdleUpdates();
  // Leaving the message unhandled lets the base class do its own work on destruction.
  handled = false;
  return 0;
}

// An index of -1 appends, and one equal to the bar's size is also valid. Ownership stays with the
// caller, and the layout is not recalculated.
void CBoxViewFrame::InsertBarWindow(Wex::CWindow* window, bool bottom, int extent, int index) {
  CBar& bar = bottom ? m_bottomBar : m_rightBar;
  if (index == -1) index = int(bar.size());
  if (index < 0 || index > int(bar.size())) Qel::GenerateInternalError();
  bar.insert(bar.begin() + index, {window, extent});
}

void CBoxViewFrame::SetChildExtent(Wex::CWindow* child, int extent) {
  for (CBar* bar : {&m_bottomBar, &m_rightBar})
    for (auto& [window, own] : *bar)
      if (window == child) {
        own = extent;
        DoRecalcLayout();
        return;
      }
}

int CBoxViewFrame::GetChildExtent(const Wex::CWindow* child) const {
  for (const CBar* bar : {&m_bottomBar, &m_rightBar})
    for (const auto& [window, extent] : *bar)
      if (window == child) return extent;
  // A window in neither bar gives the same answer as one stored with the default extent. Stored
  // markers are returned as they are, not as pixels.
  return kDefaultExtent;
}

Wex::HWND CBoxViewFrame::GetScrollController(int bar) {
  switch (bar) {
  case 0:
    return m_hScroll && m_hScroll->IsWindow() ? m_hScroll->GetSafeHwnd() : nullptr;
  case 1:
    return m_vScroll && m_vScroll->IsWindow() ? m_vScroll->GetSafeHwnd() : nullptr;
  default:
    Qel::GenerateInternalError();
  }
}

// Until CreateFrame has filled the bars and set the view, this places no bar window or view, so an
// early call does no harm.
void CBoxViewFrame::DoRecalcLayout() {
  if (!IsWindow()) return;
  Qel::CRect client = GetClientRect();
  // The top panes are measured first, so the left panes get only the height below them. The clamp
  // keeps the rectangle from turning inside out when the panes need more than there is.
  client.top = std::min(client.bottom, client.top + LayoutTopPanes(client));
  client.left = std::min(client.right, client.left + LayoutLeftPanes(client));
  const int barWidth = Wex::GetSystemMetrics(Wex::SM_CXVSCROLL);
  const int barHeight = Wex::GetSystemMetrics(Wex::SM_CYHSCROLL);
  // A fill window takes what the windows after it leave; a second fill among those has no room to share.
  const auto lay = [](const CBar& bar, int start, int room, int defaultExtent, const auto& place) {
    int at = start;
    for (size_t i = 0; i < bar.size(); ++i) {
      int extent = bar[i].second;
      if (extent == kDefaultExtent) extent = defaultExtent;
      if (extent == kFillExtent) {
        int rest = 0;
        for (size_t j = i + 1; j < bar.size(); ++j) {
          if (bar[j].second == kFillExtent) Qel::GenerateInternalError();
          rest += bar[j].second == kDefaultExtent ? defaultExtent : bar[j].second;
        }
        // With a start of 0, a room of 800, a 60 wide zoom control before and a 17 wide corner
        // after, the fill gets 800 - 60 - 17 = 723 and the corner starts at 783. In a narrow frame
        // it shrinks to 0, never below.
        extent = std::max(0, start + room - at - rest);
      }
      Wex::CWindow* window = bar[i].first;
      if (window && window->IsWindow()) {
        place(window, at, extent);
        window->GetSafeHwnd()->update();
      }
      // The place advances even when the window is missing, so its extent stays reserved and the
      // later windows do not shift.
      at += extent;
    }
  };
  const int bottom = client.bottom - barHeight;
  lay(m_bottomBar, client.left, client.Width(), barWidth,
      [&](Wex::CWindow* w, int at, int extent) { w->MoveWindow(at, bottom, extent, barHeight); });
  const int right = client.right - barWidth;
  // The right bar ends one bar height early because the bottom bar spans the full width, and its
  // last window, the corner, fills that square.
  lay(m_rightBar, client.top, client.Height() - barHeight, barHeight,
      [&](Wex::CWindow* w, int at, int extent) { w->MoveWindow(right, at, barWidth, extent); });
  if (m_view && m_view->IsWindow())
    m_view->MoveWindow(client.left, client.top, std::max(0, client.Width() - barWidth),
                       std::max(0, client.Height() - barHeight));
}

void CBoxViewFrame::OnIdleUpdate() {
  Wex::CFrameWindow::OnIdleUpdate();
  CBoxView* view = GetView();
  const bool pages = view->GetPageCount() >= 2;
  // The state is compared first, so idle passes that change nothing do not touch the button.
  if (m_previousPage.IsWindow() && m_previousPage.IsWindowEnabled() != pages) m_previousPage.EnableWindow(pages);
  if (m_nextPage.IsWindow() && m_nextPage.IsWindowEnabled() != pages) m_nextPage.EnableWindow(pages);
  m_scale.SetScale(ScaleText(*view));
}
