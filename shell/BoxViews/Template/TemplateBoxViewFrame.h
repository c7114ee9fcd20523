#pragma once
// The frame of the definition box view: above the view (or upright along its left edge), a rebar with the
// page-layout tool bars (the view's general tools, the field tools, the anchor tools and the table tools), each in
// its own band. The field and table
// bands show in the view's field-block mode (the table band only while a table box exists), the anchor band in
// anchor mode.

#include "BoxViews/Common/BoxViewFrame.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "WexReBar.h"
#include "WexToolBar.h"

#include <array>

class CTemplateBoxViewFrame : public CBoxViewFrame {
public:
  enum : Wex::UINT { kViewBand = 0, kFieldsBand = 1, kAnchorsBand = 2, kTableBand = 3 };
  static constexpr int kBandCount = 4;
  // The frame deletes itself when its window is destroyed.
  CTemplateBoxViewFrame(ITemplateBoxViewHost* host, CBoxViewSettings* settings);
  ~CTemplateBoxViewFrame() override;

  // horizontal: the rebar and its tool bars lie above the view; otherwise they stand along its left edge.
  Wex::HWND CreateFrame(const Qel::CUnicodeString& name, Wex::HWND parent, bool horizontal = true);
  // Destroys the rebar and its tool bars and makes them again in the given orientation (bands in table order,
  // the field, anchor and table bands as the view's mode calls for).
  void RebuildToolBars(bool horizontal);
  bool AreToolBarsHorizontal() const { return m_horizontal; }
  CTemplateBoxView* GetTemplateView() const { return static_cast<CTemplateBoxView*>(GetView()); }
  Wex::CReBar& GetReBar() { return *m_reBar; }
  Wex::CToolBar& GetToolBar(Wex::UINT band) { return *m_toolBars.at(band); }
  // Shows the bands that the view's block mode and its table boxes call for.
  void UpdateToolBarBands();
  void OnIdleUpdate() override;

protected:
  std::unique_ptr<CBoxView> CreateView(Wex::HWND parent) override;
  int LayoutTopPanes(const Qel::CRect& client) override;
  int LayoutLeftPanes(const Qel::CRect& client) override;

private:
  void CreateToolBars();
  void DestroyToolBars();

  ITemplateBoxViewHost* m_host;
  CBoxViewSettings* m_settings;
  bool m_horizontal = true;
  std::unique_ptr<Wex::CReBar> m_reBar;
  std::array<std::unique_ptr<Wex::CToolBar>, kBandCount> m_toolBars;
};
