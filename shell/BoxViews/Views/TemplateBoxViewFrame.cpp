/*
 * Puts four tool bars into a rebar above the definition box view and keeps them in step with the
 * view's state. CreateFrame builds the bars once the frame window exists; after that, idle updates
 * compare the view's mode and table count with the visible bands. The layout is redone only when a
 * band was shown or hidden.
 */
#include "BoxViews/Views/TemplateBoxViewFrame.h"

#include "QelError.h"

namespace {

struct CToolBarResource {
  const char* bar;
  const char* grey;
};
// In band order.
constexpr CToolBarResource kToolBars[CTemplateBoxViewFrame::kBandCount] = {
    {"IDR_PM_TB_PAGE_LAYOUT_VIEW_24", "IDB_PM_TB_PAGE_LAYOUT_VIEW_24_GRAY"},
    {"IDR_PM_TB_PAGE_LAYOUT_FIELDS_24", "IDB_PM_TB_PAGE_LAYOUT_FIELDS_24_GRAY"},
    {"IDR_PM_TB_PAGE_LAYOUT_ANCHORS_24", "IDB_PM_TB_PAGE_LAYOUT_ANCHORS_24_GRAY"},
    {"IDR_PM_TB_PAGE_LAYOUT_TABLE_24", "IDB_PM_TB_PAGE_LAYOUT_TABLE_24_GRAY"},
};
// The table bar's column and separator-adding tools stay reachable through their commands only.
constexpr Wex::UINT kRemovedTableButtons[] = {40022, 40500};

}  // namespace

CTemplateBoxViewFrame::CTemplateBoxViewFrame(ITemplateBoxViewHost* host, CBoxViewSettings* settings)
    : m_host(host), m_settings(settings) {
  SetDeleteOnDestroy(true);
}

CTemplateBoxViewFrame::~CTemplateBoxViewFrame() = default;

std::unique_ptr<CBoxView> CTemplateBoxViewFrame::CreateView(Wex::HWND parent) {
  auto view = std::make_unique<CTemplateBoxView>(m_host, m_settings);
  view->Create(parent);
  return view;
}

Wex::HWND CTemplateBoxViewFrame::CreateFrame(const Qel::CUnicodeString& name, Wex::HWND parent) {
  Wex::HWND hwnd = CBoxViewFrame::CreateFrame(name, parent);
  if (!hwnd) return nullptr;
  m_reBar.Create(hwnd);
  for (Wex::UINT band = 0; band < kBandCount; ++band) {
    Wex::CToolBar& bar = m_toolBars[band];
    bar.CreateFromResource(m_reBar.GetSafeHwnd(), kToolBars[band].bar);
    bar.SetMaskColor(QColor(0xC0, 0xC0, 0xC0));
    bar.LoadImages(kToolBars[band].bar, kToolBars[band].bar, kToolBars[band].grey);
    bar.SetNotifyTarget(GetTemplateView());
    if (band == kTableBand)
      for (Wex::UINT command : kRemovedTableButtons) {
        // Looked up anew for each command, since deleting a button shifts the positions after it.
        // A command missing from the resource is an internal error.
        const int index = bar.CommandToIndex(command);
        if (index < 0) Qel::GenerateInternalError();
        bar.DeleteButton(index);
      }
    bar.UpdateButtons();
    // The break puts the view band at the start of a row; a band too narrow for its buttons offers
    // the rest behind a chevron.
    const Wex::UINT style =
        Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_USECHEVRON | (band == kViewBand ? Wex::UINT(Wex::RBBS_BREAK) : 0u);
    m_reBar.AddBand(&bar, band, style);
  }
  UpdateToolBarBands();
  return hwnd;
}

void CTemplateBoxViewFrame::UpdateToolBarBands() {
  if (!m_reBar.IsWindow()) return;
  const CTemplateBoxView* view = GetTemplateView();
  const bool fields = view->GetBlockMode();
  // In band order. Block mode shows the fields band, and the table band once there is a table box;
  // otherwise the anchors band takes their place.
  const bool shown[kBandCount] = {true, fields, !fields, fields && view->GetTableBoxCount() >= 1};
  bool changed = false;
  // Starts at 1 because the view band is never hidden.
  for (Wex::UINT band = 1; band < kBandCount; ++band) {
    const int index = m_reBar.IDToIndex(band);
    if (index < 0 || m_reBar.IsBandVisible(index) == shown[band]) continue;
    m_reBar.ShowBand(index, shown[band]);
    changed = true;
  }
  if (changed) DoRecalcLayout();
}

// Returns the height taken from the top of the client area, 0 as long as the rebar has no window.
int CTemplateBoxViewFrame::LayoutTopPanes(const Qel::CRect& client) {
  if (!m_reBar.IsWindow()) return 0;
  const int height = m_reBar.GetBarHeight();
  m_reBar.MoveWindow(client.left, client.top, client.Width(), height);
  return height;
}

void CTemplateBoxViewFrame::OnIdleUpdate() {
  CBoxViewFrame::OnIdleUpdate();
  UpdateToolBarBands();
  for (Wex::CToolBar& bar : m_toolBars)
    if (bar.IsWindow()) bar.UpdateButtons();
}
