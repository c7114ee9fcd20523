/*
 * Puts a template box view into a frame with four tool bars, held as bands of one rebar that runs
 * along the top or down the left side. CreateFrame notes the direction, lets the base class make
 * the window and then builds the bars, which send their notifications to the view. Idle updates
 * show or hide bands to suit the view's mode and its tables. Of the two layout methods, only the
 * one for the current direction takes up space. Changing direction means destroying the bars and
 * building them again.
 */
#include "BoxViews/Template/TemplateBoxViewFrame.h"

#include "QelError.h"

namespace {

struct CToolBarResource {
  // Names both the bar's button resource and its normal images; the other name is for the grey
  // images.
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
  // The frame goes away together with its window, so it has to live on the heap and nobody else
  // may delete it.
  SetDeleteOnDestroy(true);
}

CTemplateBoxViewFrame::~CTemplateBoxViewFrame() = default;

std::unique_ptr<CBoxView> CTemplateBoxViewFrame::CreateView(Wex::HWND parent) {
  auto view = std::make_unique<CTemplateBoxView>(m_host, m_settings);
  view->Create(parent);
  return view;
}

Wex::HWND CTemplateBoxViewFrame::CreateFrame(const Qel::CUnicodeString& name, Wex::HWND parent, bool horizontal) {
  // Set before the base class makes the window, because the layout methods and CreateToolBars read
  // it. If the window fails, no bars are built.
  m_horizontal = horizontal;
  Wex::HWND hwnd = CBoxViewFrame::CreateFrame(name, parent);
  if (!hwnd) return nullptr;
  CreateToolBars();
  return hwnd;
}

void CTemplateBoxViewFrame::CreateToolBars() {
  const Wex::DWORD vertical = m_horizontal ? 0 : Wex::CCS_VERT;
  m_reBar = std::make_unique<Wex::CReBar>();
  m_reBar->Create(GetSafeHwnd(), Wex::WS_CHILD | Wex::WS_VISIBLE | vertical);
  for (Wex::UINT band = 0; band < kBandCount; ++band) {
    m_toolBars[band] = std::make_unique<Wex::CToolBar>();
    Wex::CToolBar& bar = *m_toolBars[band];
    bar.CreateFromResource(m_reBar->GetSafeHwnd(), kToolBars[band].bar, Wex::WS_CHILD | Wex::WS_VISIBLE | vertical);
    bar.SetMaskColor(QColor(0xC0, 0xC0, 0xC0));
    bar.LoadImages(kToolBars[band].bar, kToolBars[band].bar, kToolBars[band].grey);
    bar.SetNotifyTarget(GetTemplateView());
    if (band == kTableBand)
      for (Wex::UINT command : kRemovedTableButtons) {
        // Looked up separately for each command, since deleting a button shifts the indexes of
        // those after it. A command missing from the resource is an internal error.
        const int index = bar.CommandToIndex(command);
        if (index < 0) Qel::GenerateInternalError();
        bar.DeleteButton(index);
      }
    bar.UpdateButtons();
    // Upright bands always show their grip, so that the column's bands stay apart.
    const Wex::UINT style = Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_USECHEVRON |
                            (band == kViewBand ? Wex::UINT(Wex::RBBS_BREAK) : 0u) |
                            (m_horizontal ? 0u : Wex::UINT(Wex::RBBS_GRIPPERALWAYS));
    // The band number doubles as the band's ID, by which UpdateToolBarBands finds it again.
    m_reBar->AddBand(&bar, band, style);
  }
  UpdateToolBarBands();
  // Called in any case, as UpdateToolBarBands lays out only when a band's visibility changes, and
  // new bars need a place even then.
  DoRecalcLayout();
}

// Takes the bars down before the rebar that is their parent window. Empty slots are skipped, so it
// also copes with a set that is only partly built.
void CTemplateBoxViewFrame::DestroyToolBars() {
  for (int band = kBandCount - 1; band >= 0; --band) {
    if (!m_toolBars[band]) continue;
    if (m_toolBars[band]->IsWindow()) m_toolBars[band]->DestroyWindow();
    m_toolBars[band].reset();
  }
  if (m_reBar) {
    if (m_reBar->IsWindow()) m_reBar->DestroyWindow();
    m_reBar.reset();
  }
}

void CTemplateBoxViewFrame::RebuildToolBars(bool horizontal) {
  if (!IsWindow()) Qel::GenerateInternalError();
  DestroyToolBars();
  // Changed between the two calls, because CreateToolBars takes the style of every bar from it.
  m_horizontal = horizontal;
  CreateToolBars();
}

void CTemplateBoxViewFrame::UpdateToolBarBands() {
  if (!m_reBar || !m_reBar->IsWindow()) return;
  const CTemplateBoxView* view = GetTemplateView();
  const bool fields = view->GetBlockMode();
  // In band order: the view band stays on, fields and anchors take turns with the block mode, and
  // the table band also needs at least one table box. The loop starts at 1 because band 0 is not
  // switched.
  const bool shown[kBandCount] = {true, fields, !fields, fields && view->GetTableBoxCount() >= 1};
  bool changed = false;
  for (Wex::UINT band = 1; band < kBandCount; ++band) {
    const int index = m_reBar->IDToIndex(band);
    // Bands already in the wanted state are passed over; as this runs on every idle update, the
    // frame would otherwise be laid out again each time.
    if (index < 0 || m_reBar->IsBandVisible(index) == shown[band]) continue;
    m_reBar->ShowBand(index, shown[band]);
    changed = true;
  }
  if (changed) DoRecalcLayout();
}

// Returns the height taken from the top of the client area, or 0 when the bars stand upright. The
// height is asked for the given width, as it can depend on it.
int CTemplateBoxViewFrame::LayoutTopPanes(const Qel::CRect& client) {
  if (!m_horizontal || !m_reBar || !m_reBar->IsWindow()) return 0;
  const int height = m_reBar->GetBarHeight(client.Width());
  m_reBar->MoveWindow(client.left, client.top, client.Width(), height);
  return height;
}

int CTemplateBoxViewFrame::LayoutLeftPanes(const Qel::CRect& client) {
  if (m_horizontal || !m_reBar || !m_reBar->IsWindow()) return 0;
  // The bar's widget lays its columns out for its height; place it tall first, then as wide as they need.
  m_reBar->MoveWindow(client.left, client.top, std::max(m_reBar->GetSafeHwnd()->width(), 1), client.Height());
  // Asked only after the bar has its full height, since the number of columns, and so the width,
  // follows from it.
  const int width = m_reBar->GetBarWidth();
  m_reBar->MoveWindow(client.left, client.top, width, client.Height());
  return width;
}

void CTemplateBoxViewFrame::OnIdleUpdate() {
  CBoxViewFrame::OnIdleUpdate();
  // Bands are settled before the buttons are refreshed, so a bar that has just appeared shows its
  // current button states at once.
  UpdateToolBarBands();
  for (const auto& bar : m_toolBars)
    if (bar && bar->IsWindow()) bar->UpdateButtons();
}
