/*
 * Builds the main frame's menu, tool and status bars and takes the commands that
 * IsShellCommandHidden reports out of menus and tool bars. The station's menu is pruned as data
 * before its menu bar is made, whereas popup menus and tool bars are trimmed once they exist. In
 * the tool rebar one number serves as band id, row of bandResources and position in m_toolBars. A
 * band's index in the rebar is separate and changes when a stored layout is applied, so code that
 * starts from an id goes through IDToIndex.
 */
#include "Frame/MainFrameBars.h"

#include "Frame/CommandHiding.h"
#include "Frame/FrameWindowEx.h"
#include "Frame/StationType.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"

#include <QFontMetrics>
#include <QMenu>
#include <QWidget>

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
  // There is no fallback menu: a station type without a case of its own is an internal error.
  default:
    Qel::GenerateInternalError();
  }
}

void RemoveHiddenMenuBarItems(std::vector<Res::CMenuItem>& items) {
  // Runs from the end so that an erase shifts only items already visited, and so that a separator
  // is compared with the neighbour that survived.
  for (int i = int(items.size()) - 1; i >= 0; i--) {
    Res::CMenuItem& item = items[i];
    switch (item.kind) {
    case Res::CMenuItem::Command:
      if (IsShellCommandHidden(unsigned(item.command))) items.erase(items.begin() + i);
      break;
    case Res::CMenuItem::Popup:
      // The popup's own items go first, since only then is it known whether the popup is left
      // empty. Nested popups collapse from the inside out this way.
      RemoveHiddenMenuBarItems(item.items);
      if (item.items.empty()) items.erase(items.begin() + i);
      break;
    case Res::CMenuItem::Separator:
      if (i + 1 < int(items.size()) && items[i + 1].kind == Res::CMenuItem::Separator) items.erase(items.begin() + i);
      break;
    }
  }
  // The loop reduces a run of separators to one, which may now be first. For a popup of separator,
  // hidden command, separator, this removes the last item, and the caller then drops the popup.
  if (!items.empty() && items.front().kind == Res::CMenuItem::Separator) items.erase(items.begin());
}

namespace {

void RemoveHiddenFromQMenu(QMenu* menu) {
  // This list is a copy, so removing an action from the menu does not change it.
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
      menu->removeAction(action);
      // Keeps the copy in step with the menu; otherwise the separator test would look at a
      // neighbour that is already gone.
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
  // Once after the loop, when the final set of visible buttons is known.
  toolBar.ResizeToIdeal();
}

void CreateStationReBar(CFrameWindowEx* frame, Wex::CReBar& reBar) {
  reBar.Create(frame->GetSafeHwnd());
  frame->AddDockedPane(&reBar, CFrameWindowEx::DOCK_Top);
}

void AddStationToolBarBand(Wex::CReBar& reBar, Wex::CToolBar& toolBar, bool show) {
  reBar.AddBand(&toolBar, 1, Wex::RBBS_BREAK | Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_USECHEVRON);
  // ShowBand takes an index, not the band id: the only band has id 1 but index 0.
  reBar.ShowBand(0, show);
}

// ---------------------------------------------------------------------------------------------- status bar

void CMainFrameStatusBar::Create(CFrameWindowEx* parent, int stationType) {
  QEL_ASSERT(parent != nullptr);
  CPellomarStatusBar::Create(parent->GetSafeHwnd());
  parent->AddDockedPane(this, CFrameWindowEx::DOCK_Bottom);
  SetNotifyTarget(parent);
  AddSizedTextPane(ID_MESSAGE_PANE, "WWWW", Wex::SBPS_STRETCH);
  AddSizedTextPane(ID_INFO_PANE_1, Qel::CUnicodeString(QChar('W'), 13), Wex::SBPS_FIXED);
  AddSizedTextPane(ID_INFO_PANE_2, Qel::CUnicodeString(QChar('W'), 16), Wex::SBPS_FIXED);
  SetMessagePaneId(ID_MESSAGE_PANE);
  if (!IsStandAloneStation(stationType)) AddTextPane(ID_CONNECTION_PANE, {}, Wex::SBPS_NORMAL);
}

int CMainFrameStatusBar::AddSizedTextPane(Wex::UINT id, const Qel::CUnicodeString& sample, Wex::UINT style) {
  const int index = AddTextPane(id, {}, style);
  if (!sample.IsEmpty()) {
    // Measured in the bar's own font, so the width follows it. If a W is 10 pixels wide, the
    // 13-letter sample gives 130 + 8 = 138. An empty sample leaves the width as AddTextPane set
    // it.
    const QFontMetrics metrics(GetSafeHwnd()->font());
    SetPaneWidth(index, metrics.horizontalAdvance(sample.Q()) + 8);
  }
  return index;
}

// ---------------------------------------------------------------------------------------------- menu rebar

void CMainFrameMenuReBar::CreateBands(CFrameWindowEx* parent, int stationType) {
  Create(parent->GetSafeHwnd());
  Res::CMenu menu = Res::GetResourceLibrary().LoadMenu(GetStationMenuName(stationType));
  RemoveHiddenMenuBarItems(menu.items);
  m_menuBar.Create(GetSafeHwnd(), menu);
  AddBand(&m_menuBar, 0, Wex::RBBS_BREAK | Wex::RBBS_VARIABLEHEIGHT | Wex::RBBS_USECHEVRON);
  m_menuBar.SetNotifyTarget(parent);
  // The handler keeps the bare frame pointer, so the frame must outlive any highlight call from
  // the menu bar.
  m_menuBar.SetHighlightHandler([parent](Wex::UINT id) { parent->SetMenuPrompt(id); });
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

// The row number is the band id, so reordering rows gives stored layouts a different meaning. A
// new tool bar needs BandCount and a row together: a missing row would be zero-filled, with null
// resource names.
const CBandResource bandResources[CMainFrameReBar::BandCount] = {
    {"IDR_PM_TB_MAIN_STANDARD_24", "IDR_PM_TB_MAIN_STANDARD_24", "IDB_PM_TB_MAIN_STANDARD_24_GRAY", 0x241, 40233},
    {"IDR_PM_TB_PROJECT_VIEW_24", "IDR_PM_PROJECT_VIEW_24_32", "IDR_PM_PROJECT_VIEW_24_32_GRAY", 0x240, 40498},
    {"IDR_PM_TB_MAIN_NAVIGATION_24", "IDR_PM_TB_MAIN_NAVIGATION_24", "IDR_PM_TB_MAIN_NAVIGATION_24_GRAY", 0x240, 40497},
};

}  // namespace

void CMainFrameReBar::CreateBands(CFrameWindowEx* parent, int stationType) {
  Create(parent->GetSafeHwnd());
  for (int id = 0; id < BandCount; id++) {
    Wex::CToolBar& bar = m_toolBars[id];
    const CBandResource& r = bandResources[id];
    bar.CreateFromResource(GetSafeHwnd(), r.toolBar);
    bar.SetMaskColor(QColor(0xC0, 0xC0, 0xC0));
    bar.LoadImages(r.images, r.images, r.disabledImages);
    HideHiddenToolBarButtons(bar);
    bar.SetNotifyTarget(parent);
    bar.UpdateButtons();
    AddBand(&bar, Wex::UINT(id), r.style);
  }
  // The bands are made on this station too and only the rebar is hidden, so lookups by band id
  // work the same everywhere.
  GetSafeHwnd()->setVisible(stationType != ST_Verificator);
}

void CMainFrameReBar::ApplyBandPositions(const CReBarBandPositions& positions) {
  QEL_ASSERT(IsWindow());
  if (positions.empty()) return;
  // A band that the stored layout does not mention stays hidden; the others get their stored
  // visibility back below.
  for (int i = 0; i < GetBandCount(); i++) ShowBand(i, false);
  for (int i = 0; i < int(positions.size()); i++) {
    const CReBarBandPosition& p = positions[i];
    const int index = IDToIndex(Wex::UINT(p.id));
    if (index < 0 || i >= GetBandCount()) continue;
    // Places are settled from the left. With bands 0, 1, 2 and a stored order of 2, 0, 1, the
    // first step moves index 2 to 0, and the other two are then already in place.
    if (index > i) MoveBand(index, i);
    Wex::CReBarBandInfo info = GetBandInfo(i);
    // Only the break and hidden bits are replaced; the rest of the style stays as CreateBands gave
    // it.
    info.style = p.lineBreak ? (info.style | Wex::RBBS_BREAK) : (info.style & ~Wex::RBBS_BREAK);
    info.style = p.visible ? (info.style & ~Wex::RBBS_HIDDEN) : (info.style | Wex::RBBS_HIDDEN);
    info.cx = p.width;
    SetBandInfo(i, info);
  }
}

CReBarBandPositions CMainFrameReBar::SaveBandPositions() const {
  CReBarBandPositions positions;
  for (int i = 0; i < GetBandCount(); i++) {
    const Wex::CReBarBandInfo info = GetBandInfo(i);
    // A cx of 0 is replaced by the band's present width plus 1, so a band 240 wide is stored as
    // 241. Entries are stored in index order, which ApplyBandPositions reads back as the target
    // places.
    const int width = info.cx != 0 ? info.cx : GetBandRect(i).Width() + 1;
    positions.push_back({int(info.id), width, !(info.style & Wex::RBBS_HIDDEN), (info.style & Wex::RBBS_BREAK) != 0});
  }
  return positions;
}

int CMainFrameReBar::GetBandIndexOfCommand(Wex::UINT id) const {
  for (int band = 0; band < BandCount; band++) {
    // The row gives the id, and IDToIndex the present place: 40497 is band id 2, but yields 0 once
    // that band has been moved to the front.
    if (bandResources[band].toggleCommand == id) return IDToIndex(Wex::UINT(band));
  }
  return -1;
}
