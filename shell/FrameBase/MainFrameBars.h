#pragma once
// The main frame's bars in the standard mode: the station's menu bar, the tool rebar with the standard,
// project-view and navigation tool bars, and the status bar with its message and information panes.

#include "FrameBase/PellomarStatusBar.h"
#include "Services/SettingsBase.h"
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

// The main frame's three modes; the bars follow them.
enum TMainFrameMode { MFM_Standard = 0, MFM_GroupVerification = 1, MFM_FieldVerification = 2 };

// Replaces the frame's accelerators by those of a mode.
void InstallModeAccelerators(int mode, CFrameWindowEx* frame);

class CMainFrameStatusBar : public CPellomarStatusBar {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr Wex::UINT ID_MESSAGE_PANE = 40487;
  static constexpr Wex::UINT ID_INFO_PANE_1 = 40488;
  static constexpr Wex::UINT ID_INFO_PANE_2 = 40489;
  static constexpr Wex::UINT ID_CONNECTION_PANE = 40490;
  // The panes the verification frame fills.
  static constexpr Wex::UINT ID_VERIFICATION_PANE_1 = 40320;
  static constexpr Wex::UINT ID_VERIFICATION_PANE_2 = 40169;
  static constexpr Wex::UINT ID_VERIFICATION_PANE_3 = 40171;

  void Create(CFrameWindowEx* parent, int stationType);
  int AddSizedTextPane(Wex::UINT id, const Qel::CUnicodeString& sample, Wex::UINT style);
  // Rebuilds the panes for a mode.
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  // The three verification panes share what the connection pane leaves of the bar.
  void ResizeVerificationPanes();

protected:
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  int m_mode = -1;
  int m_stationType = 0;
};

class CMainFrameMenuReBar : public Wex::CReBar {
public:
  void CreateBands(CFrameWindowEx* parent, int stationType);
  // Shows the menu bar of the mode, makes it the frame's and installs the mode's accelerators.
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  Wex::CMenuBar& GetCurrentMenu();
  Wex::CMenuBar& GetMenuBar(int mode) { return m_menuBars[mode]; }

private:
  std::array<Wex::CMenuBar, 3> m_menuBars;
  CFrameWindowEx* m_parent = nullptr;
  int m_mode = -1;
};

class CMainFrameReBar : public Wex::CReBar {
public:
  // The standard, project-view and navigation tool bars, then the group and the field verification actions.
  static constexpr int BandCount = 5;
  void CreateBands(CFrameWindowEx* parent, int stationType);
  // The stored order, widths, visibility and breaks of the standard bands.
  void ApplyBandPositions(const CReBarBandPositions& positions);
  CReBarBandPositions SaveBandPositions() const;
  // The standard, project-view and navigation bands in their order, for a user who has not laid them out yet.
  void ShowStandardBands();
  // Leaves the mode (keeping what it shows) and shows what the new mode keeps.
  void SetMode(int mode);
  int GetMode() const { return m_mode; }
  // The band index of a tool-bar visibility command, -1 for another command.
  int GetBandIndexOfCommand(Wex::UINT id) const;
  Wex::CToolBar& GetToolBar(int bandId) { return m_toolBars[bandId]; }

private:
  void SaveModeBands();
  void ApplyModeBands();

  std::array<Wex::CToolBar, BandCount> m_toolBars;
  int m_mode = -1;
  int m_stationType = 0;
};
