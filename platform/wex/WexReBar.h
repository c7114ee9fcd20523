#pragma once
// A rebar: bands that each hold one child window, laid out left to right in rows; a band with a line break
// starts a new row. An upright bar (created with CCS_VERT) lays its bands out top to bottom in columns instead,
// a break starting a new column. Bands can be hidden, moved and sized; their order, widths, visibility and breaks are
// what a program stores to restore the bar.

#include "WexWindow.h"

#include <vector>

namespace Wex {

enum : UINT {
  RBBS_BREAK = 0x0001,
  RBBS_HIDDEN = 0x0008,
  RBBS_VARIABLEHEIGHT = 0x0040,
  RBBS_USECHEVRON = 0x0200,
  RBBS_GRIPPERALWAYS = 0x0080,
};

struct CReBarBandInfo {
  UINT id = 0;
  UINT style = 0;
  // The width the band would like, counting the one-pixel edge that its rectangle leaves out (a band
  // whose rectangle is w wide is stored as w + 1); 0 lets the child's own width decide. A row too narrow
  // for its bands' widths shrinks them down to their children's widths before it breaks.
  int cx = 0;
};

class CReBar : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CReBar();
  ~CReBar() override;

  HWND Create(HWND parent, DWORD style = WS_CHILD | WS_VISIBLE, UINT id = 0);
  // The child becomes a child of the bar; answers the band's index.
  int AddBand(CWindow* child, UINT id, UINT style = 0, int cx = 0);
  int GetBandCount() const { return int(m_bands.size()); }
  int IDToIndex(UINT id) const;
  CReBarBandInfo GetBandInfo(int index) const;
  void SetBandInfo(int index, const CReBarBandInfo& info);
  void ShowBand(int index, bool show = true);
  bool IsBandVisible(int index) const;
  void MoveBand(int from, int to);
  // The band's place in the bar's client coordinates (empty while hidden).
  Qel::CRect GetBandRect(int index) const;
  CWindow* GetBandChild(int index) const;
  // The height the bar needs for its visible bands at its current width, or at the width it is about to be given:
  // a frame that lays the bar out asks for the new width, or the bar keeps a row that its bands no longer fill.
  int GetBarHeight() const;
  int GetBarHeight(int width) const;
  bool IsVertical() const { return m_vertical; }
  // The width an upright bar needs for its visible bands at its current height.
  int GetBarWidth() const;

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;

private:
  friend class CReBarWidget;
  struct CBand {
    UINT id = 0;
    UINT style = 0;
    int cx = 0;
    CWindow* child = nullptr;
    Qel::CRect rect;
  };
  // Places the bands along the given length (the width, or the height of an upright bar); answers the
  // extent used across it.
  int Layout(int width, bool apply);

  std::vector<CBand> m_bands;
  bool m_vertical = false;
};

}  // namespace Wex
