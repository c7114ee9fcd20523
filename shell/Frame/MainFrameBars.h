#pragma once
// The main frame's bars in the standard mode: the station's menu bar, the tool rebar with the standard,
// project-view and navigation tool bars, and the status bar with its message and information panes.

#include "Frame/PellomarStatusBar.h"
#include "Frame/SettingsBase.h"
#include "WexMenu.h"
#include "WexReBar.h"
#include "WexToolBar.h"

#include <array>

class CFrameWindowEx;

// Menu resource of the station: 1050 on administrator, operator and set-up stations.
Qel::CUnicodeString GetStationMenuName(int stationType);
// Prunes hidden commands, popups left empty and redundant separators.
void RemoveHiddenMenuBarItems(std::vector<Res::CMenuItem>& items);
// The same on a popup menu, by position.
void RemoveHiddenMenuCommands(Wex::CMenu& menu);
void HideHiddenToolBarButtons(Wex::CToolBar& toolBar);

// A rebar of the station's own tool bar, docked at the top of the frame below the bars docked before it.
void CreateStationReBar(CFrameWindowEx* frame, Wex::CReBar& reBar);
// Puts a tool bar into the station rebar as its one band (id 1), shown or hidden as the user left it.
void AddStationToolBarBand(Wex::CReBar& reBar, Wex::CToolBar& toolBar, bool show);

class CMainFrameStatusBar : public CPellomarStatusBar {
public:
  static constexpr Wex::UINT ID_MESSAGE_PANE = 40487;
  static constexpr Wex::UINT ID_INFO_PANE_1 = 40488;
  static constexpr Wex::UINT ID_INFO_PANE_2 = 40489;
  static constexpr Wex::UINT ID_CONNECTION_PANE = 40490;

  void Create(CFrameWindowEx* parent, int stationType);
  int AddSizedTextPane(Wex::UINT id, const Qel::CUnicodeString& sample, Wex::UINT style);
};

class CMainFrameMenuReBar : public Wex::CReBar {
public:
  void CreateBands(CFrameWindowEx* parent, int stationType);
  Wex::CMenuBar& GetCurrentMenu() { return m_menuBar; }

private:
  Wex::CMenuBar m_menuBar;
};

class CMainFrameReBar : public Wex::CReBar {
public:
  static constexpr int BandCount = 3;
  void CreateBands(CFrameWindowEx* parent, int stationType);
  // The stored order, widths, visibility and breaks of the bands.
  void ApplyBandPositions(const CReBarBandPositions& positions);
  CReBarBandPositions SaveBandPositions() const;
  // The band index of a tool-bar visibility command, -1 for another command.
  int GetBandIndexOfCommand(Wex::UINT id) const;
  Wex::CToolBar& GetToolBar(int bandId) { return m_toolBars[bandId]; }

private:
  std::array<Wex::CToolBar, BandCount> m_toolBars;
};
