/*
 * Builds the main frame's menus, tool bars, status bar and keys, and switches them between the
 * standard mode and the two verification modes. The menu rebar, the tool rebar and the status bar
 * each keep a mode of their own, and setting the same mode again does nothing. The menu rebar's
 * mode change also swaps the accelerator tables. The tool rebar goes through the shell settings:
 * it stores the bands of the mode it leaves and then applies those of the mode it enters. Bars
 * have to be created before their mode is changed.
 */
#include "FrameBase/MainFrameBars.h"

#include "Services/CommandHiding.h"
#include "FrameBase/FrameWindowEx.h"
#include "Services/ShellSettings.h"
#include "Services/StationType.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"

#include <QFontMetrics>
#include <QMenu>
#include <QWidget>

// A new station type needs a case here, because an unknown one is an internal error and not a
// default menu.
Qel::CUnicodeString GetStationMenuName(int stationType) {
  switch (stationType) {
  case ST_Admin:
  case ST_Operator:
  case ST_Setup:
    return "1050";
  case ST_Validator:
    return "IDR_PM_VER_STATION";
  case ST_Verificator:
    return "IDR_PM_CORR_STATION";
  default:
    Qel::GenerateInternalError();
  }
}

// Walks from the last item to the first, so an erase shifts only items already seen and a
// separator is compared with what really remains after it. In Open, separator, hidden command,
// separator, Close the command goes first; the first separator then meets the second and goes too,
// leaving Open, separator, Close.
void RemoveHiddenMenuBarItems(std::vector<Res::CMenuItem>& items) {
  for (int i = int(items.size()) - 1; i >= 0; i--) {
    Res::CMenuItem& item = items[i];
    switch (item.kind) {
    case Res::CMenuItem::Command:
      // A command hidden by role keeps its place in the menu bar, whereas RemoveHiddenMenuCommands
      // takes it out of a menu as well.
      if (IsShellCommandHidden(unsigned(item.command)) && !IsShellCommandHiddenByRole(unsigned(item.command)))
        items.erase(items.begin() + i);
      break;
    case Res::CMenuItem::Popup:
      RemoveHiddenMenuBarItems(item.items);
      // Tested after the recursion, so a popup that has just lost its last command goes with it.
      if (item.items.empty()) items.erase(items.begin() + i);
      break;
    case Res::CMenuItem::Separator:
      if (i + 1 < int(items.size()) && items[i + 1].kind == Res::CMenuItem::Separator) items.erase(items.begin() + i);
      break;
    }
  }
  if (!items.empty() && items.front().kind == Res::CMenuItem::Separator) items.erase(items.begin());
}

namespace {

void RemoveHiddenFromQMenu(QMenu* menu) {
  QList<QAction*> actions = menu->actions();
  for (int i = int(actions.size()) - 1; i >= 0; i--) {
    QAction* action = actions[i];
    bool remove = false;
    if (action->menu()) {
      RemoveHiddenFromQMenu(action->menu());
      remove = action->menu()->actions().isEmpty();
    } else if (action->isSeparator()) {
      remove = i + 1 < actions.size() && actions[i + 1]->isSeparator();
    } else {
      remove = IsShellCommandHidden(Wex::GetActionCommand(action));
    }
    if (remove) {
      // The list is a copy of the menu's actions, so both are shortened together; otherwise the
      // separator test would look at actions that are already gone.
      menu->removeAction(action);
      actions.removeAt(i);
    }
  }
  if (!actions.isEmpty() && actions.front()->isSeparator()) menu->removeAction(actions.front());
}

}  // namespace

void RemoveHiddenMenuCommands(Wex::CMenu& menu) { RemoveHiddenFromQMenu(menu.GetQMenu()); }

void HideHiddenToolBarButtons(Wex::CToolBar& toolBar) {
  for (int i = toolBar.GetButtonCount() - 1; i >= 0; i--) {
    const Wex::UINT id = toolBar.GetItemID(i);
    if (id != 0 && IsShellCommandHidden(id)) toolBar.HideButton(id);
  }
  // Comes after the hiding, so that the size is worked out from the buttons that remain.
  toolBar.ResizeToIdeal();
}

void CreateStationReBar(CFrameWindowEx* frame, Wex::CReBar& reBar) {
  reBar.Create(frame->GetSafeHwnd());
  frame->AddDockedPane(&reBar, CFrameWindowEx::DOCK_Top);
}

void AddStationToolBarBand(Wex::CReBar& reBar, Wex::CToolBar& toolBar, bool show) {
  reBar.AddBand(&toolBar, 1, Wex::RBBS_BREAK | Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_USECHEVRON);
  // ShowBand takes a position, not the id 1 given above, so the tool bar has to be the first band
  // of its rebar.
  reBar.ShowBand(0, show);
}

void InstallModeAccelerators(int mode, CFrameWindowEx* frame) {
  QEL_ASSERT(frame != nullptr);
  // The tables of all modes are taken out first, whichever was installed; removing an absent one
  // does nothing. A table installed twice would give two shortcuts for one key, which Qt treats as
  // ambiguous, and then neither sends its command.
  for (const char* key :
       {"IDR_PM_STANDARD", "1050", "IDR_PM_VERIFICATION", "IDR_PM_GROUP_VERIFICATION", "IDR_PM_FIELD_VERIFICATION"})
    frame->RemoveAccelerators(key);
  switch (mode) {
  case MFM_Standard:
    frame->AddAccelerators("IDR_PM_STANDARD");
    frame->AddAccelerators("1050");
    break;
  case MFM_GroupVerification:
    frame->AddAccelerators("IDR_PM_VERIFICATION");
    frame->AddAccelerators("IDR_PM_GROUP_VERIFICATION");
    break;
  case MFM_FieldVerification:
    frame->AddAccelerators("IDR_PM_VERIFICATION");
    frame->AddAccelerators("IDR_PM_FIELD_VERIFICATION");
    break;
  default:
    Qel::GenerateInternalError();
  }
}

// ---------------------------------------------------------------------------------------------- status bar

WEX_MESSAGE_MAP(CMainFrameStatusBar, CPellomarStatusBar, {Wex::MapMessage(Wex::WM_SIZE, &CMainFrameStatusBar::OnSize)})

void CMainFrameStatusBar::Create(CFrameWindowEx* parent, int stationType) {
  QEL_ASSERT(parent != nullptr);
  // Stored before SetMode, which asks it whether the connection pane is wanted.
  m_stationType = stationType;
  CPellomarStatusBar::Create(parent->GetSafeHwnd());
  parent->AddDockedPane(this, CFrameWindowEx::DOCK_Bottom);
  SetNotifyTarget(parent);
  SetMode(MFM_Standard);
}

void CMainFrameStatusBar::SetMode(int mode) {
  if (mode == m_mode) return;
  m_mode = mode;
  RemoveAllPanes();
  if (mode == MFM_Standard) {
    AddSizedTextPane(ID_MESSAGE_PANE, "WWWW", Wex::SBPS_STRETCH);
    AddSizedTextPane(ID_INFO_PANE_1, Qel::CUnicodeString(QChar('W'), 13), Wex::SBPS_FIXED);
    AddSizedTextPane(ID_INFO_PANE_2, Qel::CUnicodeString(QChar('W'), 16), Wex::SBPS_FIXED);
    SetMessagePaneId(ID_MESSAGE_PANE);
    if (!IsStandAloneStation(m_stationType)) AddTextPane(ID_CONNECTION_PANE, {}, Wex::SBPS_NORMAL);
    return;
  }
  for (Wex::UINT id : {ID_VERIFICATION_PANE_1, ID_VERIFICATION_PANE_2, ID_VERIFICATION_PANE_3, ID_CONNECTION_PANE})
    AddTextPane(id, {}, Wex::SBPS_NORMAL);
  // Comes after all four panes exist, because the share of the three depends on the width of the
  // connection pane.
  ResizeVerificationPanes();
}

// Divides what the connection pane leaves equally among the three verification panes. A bar 1000
// wide with a connection pane of 100 gives each (1000 - 100) / 3 = 300; without a connection pane
// the whole width is shared.
void CMainFrameStatusBar::ResizeVerificationPanes() {
  if (!IsWindow()) return;
  int connection = -1;
  for (int i = 0; i < GetPaneCount(); i++) {
    if (GetPaneId(i) == ID_CONNECTION_PANE) connection = i;
  }
  const int rest = GetSafeHwnd()->contentsRect().width() - (connection >= 0 ? GetPaneWidth(connection) : 0);
  // A connection pane wider than the bar would make the rest negative, so the width stops at 0.
  const int width = std::max(0, rest / 3);
  for (int i = 0; i < GetPaneCount(); i++) {
    const Wex::UINT id = GetPaneId(i);
    if (id == ID_VERIFICATION_PANE_1 || id == ID_VERIFICATION_PANE_2 || id == ID_VERIFICATION_PANE_3)
      SetPaneWidth(i, width);
  }
}

Wex::LRESULT CMainFrameStatusBar::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Left unhandled, so that the message still goes on to the base class.
  handled = false;
  if (m_mode == MFM_GroupVerification || m_mode == MFM_FieldVerification) ResizeVerificationPanes();
  return 0;
}
int CMainFrameStatusBar::AddSizedTextPane(Wex::UINT id, const Qel::CUnicodeString& sample, Wex::UINT style) {
  const int index = AddTextPane(id, {}, style);
  if (!sample.IsEmpty()) {
    const QFontMetrics metrics(GetSafeHwnd()->font());
    // The sample text stands for the longest content expected, with 8 pixels to spare: if W is 10
    // pixels wide, thirteen of them give 130 + 8 = 138.
    SetPaneWidth(index, metrics.horizontalAdvance(sample.Q()) + 8);
  }
  return index;
}

// ---------------------------------------------------------------------------------------------- menu rebar

void CMainFrameMenuReBar::CreateBands(CFrameWindowEx* parent, int stationType) {
  // Has to be set before SetMode at the end, which passes it on to InstallModeAccelerators, where
  // null fails the assertion.
  m_parent = parent;
  Create(parent->GetSafeHwnd());
  // The order is that of the mode values: SetMode shows the band whose number equals the mode, and
  // GetCurrentMenu uses the mode as the index.
  const Qel::CUnicodeString menus[] = {GetStationMenuName(stationType), "IDR_PM_GROUP_VERIFICATION_ENT",
                                       "IDR_PM_FIELD_VERIFICATION_ENT"};
  for (int band = 0; band < 3; band++) {
    Res::CMenu menu = Res::GetResourceLibrary().LoadMenu(menus[band]);
    RemoveHiddenMenuBarItems(menu.items);
    Wex::CMenuBar& bar = m_menuBars[band];
    bar.Create(GetSafeHwnd(), menu);
    AddBand(&bar, Wex::UINT(band), Wex::RBBS_BREAK | Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_USECHEVRON);
    bar.SetNotifyTarget(parent);
    bar.SetHighlightHandler([parent](Wex::UINT id) { parent->SetMenuPrompt(id); });
  }
  SetMode(MFM_Standard);
}

void CMainFrameMenuReBar::SetMode(int mode) {
  if (mode == m_mode) return;
  // Checked before the mode is stored, so that the bands and the accelerators are not touched for
  // a value out of range.
  if (mode < MFM_Standard || mode > MFM_FieldVerification) Qel::GenerateInternalError();
  m_mode = mode;
  InstallModeAccelerators(mode, m_parent);
  for (int band = 0; band < GetBandCount(); band++) ShowBand(band, band == mode);
}

Wex::CMenuBar& CMainFrameMenuReBar::GetCurrentMenu() {
  // A mode out of range gets the first menu instead of an index outside the array.
  if (m_mode < MFM_Standard || m_mode > MFM_FieldVerification) return m_menuBars[0];
  return m_menuBars[m_mode];
}

// ---------------------------------------------------------------------------------------------- tool rebar

namespace {

struct CBandResource {
  const char* toolBar;
  const char* images;
  const char* disabledImages;
  Wex::UINT style;
  Wex::UINT toggleCommand;
};

// The index in this table is the band's id, on which GroupActionBand, FieldActionBand and
// GetBandIndexOfCommand depend. Bands can change places while their ids stay, so a position is
// looked up with IDToIndex. Both action bands carry the command 40354, and the mode tells which
// one is meant.
const CBandResource bandResources[CMainFrameReBar::BandCount] = {
    {"IDR_PM_TB_MAIN_STANDARD_24", "IDR_PM_TB_MAIN_STANDARD_24", "IDB_PM_TB_MAIN_STANDARD_24_GRAY", 0x241, 40233},
    {"IDR_PM_TB_PROJECT_VIEW_24", "IDR_PM_PROJECT_VIEW_24_32", "IDR_PM_PROJECT_VIEW_24_32_GRAY", 0x240, 40498},
    {"IDR_PM_TB_MAIN_NAVIGATION_24", "IDR_PM_TB_MAIN_NAVIGATION_24", "IDR_PM_TB_MAIN_NAVIGATION_24_GRAY", 0x240, 40497},
    {"IDR_PM_TB_VERIFICATION_GROUP_ACTION_24", "IDB_PM_TB_VERIFICATION_GROUP_ACTION_24",
     "IDB_PM_TB_VERIFICATION_GROUP_ACTION_24_32_GRAY", 0x241, 40354},
    {"IDR_PM_TB_VERIFICATION_FIELD_ACTION_24", "IDB_PM_TB_VERIFICATION_FIELD_ACTION_24",
     "IDB_PM_TB_VERIFICATION_FIELD_ACTION_24_32_GRAY", 0x241, 40354},
};

constexpr int GroupActionBand = 3;
constexpr int FieldActionBand = 4;

}  // namespace

void CMainFrameReBar::CreateBands(CFrameWindowEx* parent, int stationType) {
  m_stationType = stationType;
  Create(parent->GetSafeHwnd());
  for (int id = 0; id < BandCount; id++) {
    Wex::CToolBar& bar = m_toolBars[id];
    const CBandResource& r = bandResources[id];
    bar.CreateFromResource(GetSafeHwnd(), r.toolBar);
    if (id < GroupActionBand) {
      bar.SetMaskColor(QColor(0xC0, 0xC0, 0xC0));
      bar.LoadImages(r.images, r.images, r.disabledImages);
      HideHiddenToolBarButtons(bar);
      bar.SetNotifyTarget(parent);
      bar.UpdateButtons();
    } else {
      bar.LoadImages(r.images, r.images, r.disabledImages);
      bar.SetNotifyTarget(parent);
    }
  }
  // The action buttons say what they do; the field's first button is as wide as the longer of its two texts.
  Wex::CToolBar& group = m_toolBars[GroupActionBand];
  group.SetLabelMode(Wex::CToolBar::LM_Beside);
  group.SetButtonText(40149, Qel::GetMessageText("MSG_SH_VERIFICATION_GROUP_CONFIRM"));
  group.SetButtonText(40635, Qel::GetMessageText("MSG_SH_VERIFICATION_GROUP_TOGGLE"));
  Wex::CToolBar& field = m_toolBars[FieldActionBand];
  field.SetLabelMode(Wex::CToolBar::LM_Beside);
  const Qel::CUnicodeString confirm = Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD_CONFIRM");
  const Qel::CUnicodeString skip = Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD_SKIP");
  const QFontMetrics metrics(field.GetSafeHwnd()->font());
  field.SetButtonText(40538,
                      metrics.horizontalAdvance(confirm.Q()) > metrics.horizontalAdvance(skip.Q()) ? confirm : skip);
  field.SetButtonText(40324, Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD_REJECT"));
  for (int id = 0; id < BandCount; id++) {
    if (id == FieldActionBand) m_toolBars[GroupActionBand].ResizeToIdeal();
    AddBand(&m_toolBars[id], Wex::UINT(id), bandResources[id].style);
  }
  // Set directly and not through SetMode, so that bands still being set up are neither saved to
  // the settings nor arranged from them.
  m_mode = MFM_Standard;
  // The same rule as in SetMode: on a verificator station the whole rebar is hidden in the
  // standard mode and appears only for verification.
  GetSafeHwnd()->setVisible(stationType != ST_Verificator);
  for (int band : {GroupActionBand, FieldActionBand}) ShowBand(IDToIndex(Wex::UINT(band)), false);
}

void CMainFrameReBar::SetMode(int mode) {
  if (mode == m_mode) return;
  // Must come before the new mode is stored, because it reads m_mode to know where the present
  // bands belong; afterwards they would be saved under the mode being entered.
  SaveModeBands();
  m_mode = mode;
  GetSafeHwnd()->setVisible(mode != MFM_Standard || m_stationType != ST_Verificator);
  ApplyModeBands();
}

// The standard mode saves the place, width and visibility of the bands. Both verification modes
// write the same ShowActionToolBar, so an action bar hidden in one is hidden in the other too.
void CMainFrameReBar::SaveModeBands() {
  CShellSettings& settings = GetShellSettings();
  switch (m_mode) {
  case MFM_Standard:
    settings.m_projectExplorerFrame.ToolbarPositions = SaveBandPositions();
    break;
  case MFM_GroupVerification:
    settings.m_verificationSettings.ShowActionToolBar = IsBandVisible(IDToIndex(GroupActionBand));
    break;
  case MFM_FieldVerification:
    settings.m_verificationSettings.ShowActionToolBar = IsBandVisible(IDToIndex(FieldActionBand));
    break;
  default:
    break;
  }
}

void CMainFrameReBar::ApplyModeBands() {
  QEL_ASSERT(IsWindow());
  CShellSettings& settings = GetShellSettings();
  // With all bands hidden first, each case needs to show only its own.
  for (int i = 0; i < GetBandCount(); i++) ShowBand(i, false);
  switch (m_mode) {
  case MFM_Standard:
    ApplyBandPositions(settings.m_projectExplorerFrame.ToolbarPositions);
    break;
  case MFM_GroupVerification:
    ShowBand(IDToIndex(GroupActionBand), settings.m_verificationSettings.ShowActionToolBar);
    break;
  case MFM_FieldVerification:
    ShowBand(IDToIndex(FieldActionBand), settings.m_verificationSettings.ShowActionToolBar);
    break;
  default:
    Qel::GenerateInternalError();
  }
}

void CMainFrameReBar::ApplyBandPositions(const CReBarBandPositions& positions) {
  QEL_ASSERT(IsWindow());
  // Bands that the list does not name stay hidden; the verification bands never show in the standard mode.
  for (int i = 0; i < GetBandCount(); i++) ShowBand(i, false);
  // Entry i of the list goes to place i, which relies on each id being listed once. With bands 0,
  // 1, 2, 3, 4 and a list of 2, 0, 1, the first entry moves band 2 to the front, giving 2, 0, 1,
  // 3, 4, and the next two are already in place.
  for (int i = 0; i < int(positions.size()); i++) {
    const CReBarBandPosition& p = positions[i];
    const int index = IDToIndex(Wex::UINT(p.id));
    // Entries with an id the rebar does not have are passed over, and so are entries beyond the
    // number of bands.
    if (index < 0 || i >= GetBandCount()) continue;
    if (index > i) MoveBand(index, i);
    // Read after the move, so that the style and width go to the band that now stands at i.
    Wex::CReBarBandInfo info = GetBandInfo(i);
    info.style = p.lineBreak ? (info.style | Wex::RBBS_BREAK) : (info.style & ~Wex::RBBS_BREAK);
    const bool hidden = !p.visible || p.id == GroupActionBand || p.id == FieldActionBand;
    info.style = hidden ? (info.style | Wex::RBBS_HIDDEN) : (info.style & ~Wex::RBBS_HIDDEN);
    info.cx = p.width;
    SetBandInfo(i, info);
  }
}

void CMainFrameReBar::ShowStandardBands() {
  // Goes by id and not by position, since the bands may have been moved.
  for (int i = 0; i < GetBandCount(); i++) {
    const int id = int(GetBandInfo(i).id);
    ShowBand(i, id != GroupActionBand && id != FieldActionBand);
  }
}

// Writes the entries in the present order of the bands, because ApplyBandPositions takes an
// entry's number as the band's place.
CReBarBandPositions CMainFrameReBar::SaveBandPositions() const {
  CReBarBandPositions positions;
  for (int i = 0; i < GetBandCount(); i++) {
    const Wex::CReBarBandInfo info = GetBandInfo(i);
    // A band without a width of its own is measured instead: one 199 wide is saved as 200.
    const int width = info.cx != 0 ? info.cx : GetBandRect(i).Width() + 1;
    positions.push_back({int(info.id), width, !(info.style & Wex::RBBS_HIDDEN), (info.style & Wex::RBBS_BREAK) != 0});
  }
  return positions;
}

// Returns the present position of the band that a command stands for, or -1 for other commands.
// For 40354 each mode but group verification, the standard one included, gives the field band.
int CMainFrameReBar::GetBandIndexOfCommand(Wex::UINT id) const {
  switch (id) {
  case 40233:
    return IDToIndex(0);
  case 40354:
    return IDToIndex(m_mode == MFM_GroupVerification ? GroupActionBand : FieldActionBand);
  case 40497:
    return IDToIndex(2);
  case 40498:
    return IDToIndex(1);
  default:
    return -1;
  }
}
