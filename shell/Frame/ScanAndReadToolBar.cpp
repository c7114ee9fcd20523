/*
 * Keeps four drop-down buttons in step with the commands remembered in the settings. CreateToolBar
 * loads the command list and image strip, then UpdateGroupButtons works out each group's command,
 * label and image and applies what differs from m_shown, m_texts and m_images. Opening a drop-down
 * runs FillGroupMenu, which rebuilds the menu from GroupTable, prunes the recent profiles and
 * posts a chosen command to the frame. Both paths share the group settings and m_profileName, and
 * either can put the first group back to ID_ADD_IMAGES when its profile is gone.
 */
#include "Frame/ScanAndReadToolBar.h"

#include "EngineObjects.h"
#include "Explorer/Base/BatchExplorerOperations.h"
#include "Frame/MainFrame.h"
#include "QelError.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "ScanningProfiles.h"
#include "WexCmdTarget.h"

#include <QAction>
#include <QMenu>
#include <QPainter>
#include <QToolBar>

using namespace FormsController;

namespace {

const char scanReadSource[] = "Frame\\ScanAndReadToolBar";

struct CScanReadGroupResource {
  const char* toolBar;
  const char* bitmap;
  const char* grayBitmap;
};
// ReadGroupToolBars walks these rows once for commands and once for bitmaps, so their order fixes
// both the positions in m_commands and the cells of the strip. Each bitmap must hold one cell per
// command of its tool bar, or the images of later groups shift.
const CScanReadGroupResource scanReadGroups[] = {
    {"IDR_PM_TB_SCANREAD_ADDIMAGES", "IDB_PM_SCANREAD_OPEN", "IDB_PM_SCANREAD_OPEN_GRAY"},
    {"IDR_PM_TB_SCANREAD_RECOGNIZE", "IDB_PM_SCANREAD_RECOGNIZE", "IDB_PM_SCANREAD_RECOGNIZE_GRAY"},
    {"IDR_PM_TB_SCANREAD_VERIFY", "IDB_PM_SCANREAD_VERIFY", "IDB_PM_SCANREAD_VERIFY_GRAY"},
    {"IDR_PM_TB_SCANREAD_EXPORT", "IDB_PM_SCANREAD_EXPORT", "IDB_PM_SCANREAD_EXPORT_GRAY"},
};

// The first group's default stands for the others' defaults too: 40465 is no command of any group, so their
// buttons start with their first commands.
const int scanReadDefaults[] = {40030, 40465, 40465, 40057};

// Appends the strip's cells (as many as its width holds) to the row of cells.
void AppendScanReadCells(QImage& row, const QImage& strip, const QSize& cell) {
  if (strip.isNull() || cell.isEmpty()) return;
  // Whole cells only: a strip 70 pixels wide with 16-pixel cells gives 4 cells, and the last 6
  // pixels are dropped.
  const int cells = strip.width() / cell.width();
  QImage joined(row.width() + cells * cell.width(), cell.height(), QImage::Format_ARGB32);
  // A new QImage holds undefined pixels, so it is cleared before anything is drawn on it.
  joined.fill(Qt::transparent);
  QPainter painter(&joined);
  if (!row.isNull()) painter.drawImage(0, 0, row);
  painter.drawImage(row.width(), 0, strip.copy(0, 0, cells * cell.width(), cell.height()));
  painter.end();
  row = joined;
}

}  // namespace

const std::vector<CScanAndReadToolBar::CGroupRow>& CScanAndReadToolBar::GroupTable() {
  // Row order is menu order, and a group's first command that is not a separator is its fallback.
  // A command that is not eligible appears in the menu but is refused as the button's command.
  static const std::vector<CGroupRow> table = {
      {0, 40030, true},  {0, 40222, true}, {0, 0, false},     {0, 40045, false}, {0, 0, false},     {0, 40737, true},
      {1, 40039, true},  {1, 0, false},    {1, 40080, false}, {1, 40058, false}, {2, 40484, true},  {2, 0, false},
      {2, 40034, false}, {3, 40057, true}, {3, 0, false},     {3, 40105, false}, {3, 41114, false}, {3, 40673, false}};
  return table;
}

const char* CScanAndReadToolBar::GroupSettingName(int group) {
  static const char* const names[] = {"SARGOpen", "SARGRead", "SARGVerify", "SARGExport"};
  if (group < 0 || group >= kGroupCount) Qel::GenerateInternalError(scanReadSource, __LINE__);
  return names[group];
}

int CScanAndReadToolBar::GetGroupOf(int command) {
  // Separator rows also carry 0, so without this test 0 would be reported as belonging to group 0.
  if (command == 0) return -1;
  for (const CGroupRow& row : GroupTable())
    if (row.command == command) return row.group;
  return -1;
}

// The setting is read anew on each call, so a changed setting shows at the next update. For group
// 0, a stored 40222 is returned as it is, while 40045 is in the group but not eligible and gives
// 40030. For group 1, the default 40465 matches no row and gives 40039.
int CScanAndReadToolBar::GetGroupCommand(int group) {
  const int setting = Qel::CSetup<int>(kSection, GroupSettingName(group), scanReadDefaults[group]).Get();
  int first = 0;
  for (const CGroupRow& row : GroupTable()) {
    if (row.group != group) continue;
    if (first == 0) first = row.command;
    if (row.eligible && row.command == setting) return setting;
  }
  if (first == 0) Qel::GenerateInternalError(scanReadSource, __LINE__);
  return first;
}

QStringList CScanAndReadToolBar::PruneRecentProfiles(const QStringList& names, const QStringList& scanningProfiles,
                                                     const QStringList& hotFolderProfiles) {
  // The cut to five comes before the check, so a sixth name never moves up: of seven names with
  // two unknown among the first five, three remain.
  QStringList kept = names.mid(0, 5);
  // Walking backwards keeps the indexes still to be visited valid after a removal.
  for (int i = int(kept.size()) - 1; i >= 0; --i)
    if (!hotFolderProfiles.contains(kept[i]) && !scanningProfiles.contains(kept[i])) kept.removeAt(i);
  return kept;
}

QString CScanAndReadToolBar::ProfileLabel(const QString& name) {
  // A name of 20 characters stays whole; one of 21 becomes 18 characters and the dots. This
  // affects the label alone, as the tool tip uses the full name in m_profileName.
  return name.size() > 20 ? name.left(18) + QStringLiteral("...") : name;
}

void CScanAndReadToolBar::ReadGroupToolBars() {
  m_commands.clear();
  m_buttonSize = QSize();
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  for (const CScanReadGroupResource& group : scanReadGroups) {
    const Res::CToolBar resource = library.LoadToolBar(group.toolBar);
    // Every group's images are cut at one size.
    if (m_buttonSize.isValid() && resource.cellSize != m_buttonSize)
      Qel::GenerateInternalError(scanReadSource, __LINE__);
    // The second pass below cuts the bitmaps by this size, so all the tool bar resources have to
    // be read first.
    m_buttonSize = resource.cellSize;
    for (const Res::CToolBarItem& item : resource.items)
      if (!item.separator && item.command != 0) m_commands.push_back(item.command);
  }
  QImage normal, gray;
  for (const CScanReadGroupResource& group : scanReadGroups) {
    AppendScanReadCells(normal, library.LoadBitmap(group.bitmap), m_buttonSize);
    AppendScanReadCells(gray, library.LoadBitmap(group.grayBitmap), m_buttonSize);
  }
  // The disabled images follow the normal ones.
  m_strip = QImage();
  // With n commands, cells 0 to n-1 are the normal images and n to 2n-1 the disabled ones, which
  // is the layout GetCommandImage counts on.
  AppendScanReadCells(m_strip, normal, m_buttonSize);
  AppendScanReadCells(m_strip, gray, m_buttonSize);
}

int CScanAndReadToolBar::GetCommandImage(int command, bool enabled) const {
  auto it = std::find(m_commands.begin(), m_commands.end(), command);
  if (it == m_commands.end()) {
    const int group = GetGroupOf(command);
    // A command without an image of its own borrows the first one found for its group. A command
    // outside the table has group -1, matches nothing here and ends in the internal error below.
    it = std::find_if(m_commands.begin(), m_commands.end(),
                      [&](int c) { return group != -1 && GetGroupOf(c) == group; });
  }
  if (it == m_commands.end()) Qel::GenerateInternalError(scanReadSource, __LINE__);
  const int position = int(it - m_commands.begin());
  // With 12 commands, the one at position 2 uses cell 2 when enabled and cell 14 when disabled.
  return enabled ? position : position + int(m_commands.size());
}

bool CScanAndReadToolBar::CreateToolBar(Wex::CReBar& reBar, Wex::CFrameWindow* frame) {
  // Comes first because the icon size and UpdateGroupButtons both depend on it: with an empty
  // m_commands, GetCommandImage would raise an internal error.
  ReadGroupToolBars();
  if (!CreateFromResource(reBar.GetSafeHwnd(), "IDR_PM_TB_SCANREAD")) return false;
  // Must be set before the first update, since IsCommandEnabled answers false for every command
  // while there is no frame.
  m_frame = frame;
  SetNotifyTarget(frame);
  SetLabelMode(LM_Below);
  static_cast<QToolBar*>(GetSafeHwnd())->setIconSize(m_buttonSize);
  for (int group = 0; group < kGroupCount && group < GetButtonCount(); ++group) {
    QAction* action = GetButtonAction(group);
    // The menu is filled each time it is about to open, so it reflects the profiles and command
    // states of that moment.
    if (QMenu* menu = action->menu())
      QObject::connect(menu, &QMenu::aboutToShow, menu, [this, group, menu] { FillGroupMenu(group, menu); });
  }
  UpdateGroupButtons();
  ResizeToIdeal();
  return true;
}

bool CScanAndReadToolBar::IsCommandEnabled(int command) {
  if (!m_frame) return false;
  // As a tool button would be: a command nobody handles is disabled.
  Wex::CCmdUI ui(Wex::UINT(command), Wex::CMDUI_ToolBar);
  ui.DoUpdate(m_frame, true);
  return ui.IsEnabled();
}

QString CScanAndReadToolBar::GetButtonLabel(int group) const { return m_texts[size_t(group)]; }

void CScanAndReadToolBar::UpdateGroupButtons() {
  // Guards against re-entry: a call that arrives while an update is running returns at once.
  if (!IsWindow() || m_updating) return;
  m_updating = true;
  // The destructor clears the flag on every way out, exceptions included; otherwise one failed
  // update would block all later ones.
  struct CUpdating {
    bool& flag;
    ~CUpdating() { flag = false; }
  } updating{m_updating};
  bool resized = false;
  for (int group = 0; group < kGroupCount && group < GetButtonCount(); ++group) {
    int command = GetGroupCommand(group);
    QString label;
    if (command == ID_RECENT_PROFILE_FIRST) {
      const QStringList recent = BatchExplorer::GetRecentProfiles();
      if (recent.isEmpty()) {
        // Nothing to import with: the button goes back to adding images.
        Qel::CSetup<int>(kSection, GroupSettingName(group), ID_ADD_IMAGES).Set(ID_ADD_IMAGES);
        // The setting serves later calls; this assignment makes the current pass show the new
        // command as well.
        command = ID_ADD_IMAGES;
      } else {
        // The full name is kept because FillGroupMenu compares it with the front of the pruned
        // list to tell whether the button is still right.
        m_profileName = recent.front();
        label = ProfileLabel(m_profileName);
      }
    }
    if (command != ID_RECENT_PROFILE_FIRST && Res::CommandPromptExists(command))
      label = Res::GetCommandToolTip(command).Q();
    const bool enabled = IsCommandEnabled(command);
    const int image = GetCommandImage(command, enabled);
    QAction* action = GetButtonAction(group);
    // m_shown starts at 0, which GetGroupCommand never returns, so the first pass sets every
    // button's command.
    if (command != m_shown[size_t(group)]) {
      SetButtonCommand(group, Wex::UINT(command));
      m_shown[size_t(group)] = command;
    }
    if (label != m_texts[size_t(group)]) {
      action->setText(label);
      m_texts[size_t(group)] = label;
      resized = true;
    }
    action->setToolTip(command == ID_RECENT_PROFILE_FIRST  ? m_profileName
                       : Res::CommandPromptExists(command) ? Res::GetCommandToolTip(command).Q()
                                                           : QString());
    // The image is set only if its cell lies wholly inside the strip: with 32-pixel cells and a
    // strip 320 wide, image 9 ends at 320 and fits, while image 10 is skipped and m_images keeps
    // its old value.
    if (image != m_images[size_t(group)] && m_buttonSize.isValid() &&
        (image + 1) * m_buttonSize.width() <= m_strip.width()) {
      const QPixmap cell = QPixmap::fromImage(
          m_strip.copy(image * m_buttonSize.width(), 0, m_buttonSize.width(), m_buttonSize.height()));
      QIcon icon(cell);
      // The button is shown with the disabled image itself; Qt would grey it again.
      icon.addPixmap(cell, QIcon::Disabled);
      action->setIcon(icon);
      m_images[size_t(group)] = image;
    }
  }
  Wex::CToolBar::UpdateButtons();
  // Labels affect the button widths, so the bar is resized once after the loop, and only if a
  // label changed.
  if (resized) ResizeToIdeal();
}

bool CScanAndReadToolBar::ReadRecentProfiles(QStringList& names) {
  names = BatchExplorer::GetRecentProfiles();
  CProject* project = GetCurrentProject();
  IProject* workspace = project ? project->GetWorkspace() : nullptr;
  // On this return names already holds the unpruned list, so the caller has to discard it, as
  // FillGroupMenu does.
  if (names.isEmpty() || !workspace || !workspace->IsOpen()) return false;
  RegisterScanningProfileClasses();
  const Qel::CPtr<IScanningProfiles> scanning =
      Qel::CreateObject<IScanningProfiles>("Pellomar7Controller.ScanningProfiles");
  const Qel::CPtr<IProjectProperties> properties = workspace->GetProjectProperties();
  const Qel::CPtr<IHotFolderProfiles> hotFolders = properties ? properties->GetHotFolderProfiles() : nullptr;
  if (!scanning || !hotFolders) Qel::GenerateInternalError(scanReadSource, __LINE__);
  // Names from both sources are gathered because a recent profile survives if either list knows
  // it.
  QStringList scanningNames, hotFolderNames;
  for (int i = 0; i < scanning->GetCount(); ++i) {
    try {
      scanningNames << scanning->GetAt(i)->GetName().Q();
    } catch (const Qel::CException&) {
      // A profile that cannot tell its name keeps none in the list.
    }
  }
  for (int i = 0; i < hotFolders->GetCount(); ++i) {
    try {
      hotFolderNames << hotFolders->GetAt(i)->GetName().Q();
    } catch (const Qel::CException&) {}
  }
  const QStringList pruned = PruneRecentProfiles(names, scanningNames, hotFolderNames);
  // Pruning only removes names, so comparing sizes is enough to detect a change. Names cut off
  // after the fifth count too and are dropped from the stored setting.
  if (pruned.size() != names.size()) {
    Qel::CSetupArray<Qel::CUnicodeString> setting("Shell\\Import", "RecentImportProfileList");
    Qel::CArray<Qel::CUnicodeString> values;
    for (const QString& name : pruned) values.Add(name);
    setting.Set(values);
  }
  names = pruned;
  return true;
}

void CScanAndReadToolBar::FillGroupMenu(int group, QMenu* menu) {
  menu->clear();
  const int shown = GetGroupCommand(group);
  QAction* defaultAction = nullptr;
  const auto add = [&](int command, const QString& text) {
    QAction* action = Wex::CreateCommandAction(menu, Wex::UINT(command), text);
    menu->addAction(action);
    action->setEnabled(IsCommandEnabled(command));
    // The chosen command goes to the top-level window as any command of its menus.
    QObject::connect(action, &QAction::triggered, menu, [this, command] {
      // Posted rather than sent, so the command runs from the message queue and not inside the
      // menu's signal.
      if (m_frame && m_frame->IsWindow()) m_frame->PostMessage(Wex::WM_COMMAND, Wex::WPARAM(command), 0);
    });
    if (command == shown) defaultAction = action;
    return action;
  };
  bool profilesEmpty = false;
  for (const CGroupRow& row : GroupTable()) {
    if (row.group != group) continue;
    if (row.command == 0) {
      menu->addSeparator();
    } else if (row.command == ID_RECENT_PROFILE_FIRST) {
      QStringList names;
      try {
        // A failure is reported as a warning and treated as an empty list, so the group's other
        // commands still appear.
        if (!ReadRecentProfiles(names)) names.clear();
      } catch (const Qel::CException& e) {
        e.Warning();
        names.clear();
      }
      // Name i gets command 40737 + i, so the third is 40739; the upper bound stops at 40741, the
      // last of the five reserved commands.
      for (int i = 0; i < int(names.size()) && ID_RECENT_PROFILE_FIRST + i <= ID_RECENT_PROFILE_LAST; ++i)
        add(ID_RECENT_PROFILE_FIRST + i, names[i]);
      // The button stands for one named profile. If it showed A and pruning leaves B in front, the
      // group returns to adding images instead of passing silently to B. The setting is written
      // before the update because UpdateGroupButtons reads the command from it.
      if (shown == ID_RECENT_PROFILE_FIRST && (names.isEmpty() || names.front() != m_profileName)) {
        Qel::CSetup<int>(kSection, GroupSettingName(group), ID_ADD_IMAGES).Set(ID_ADD_IMAGES);
        UpdateGroupButtons();
      }
      // Stays false for groups without a profile row, so their separators are left alone.
      profilesEmpty = names.isEmpty();
    } else {
      add(row.command, Res::CommandPromptExists(row.command) ? Res::GetCommandToolTip(row.command).Q()
                                                             : QString::number(row.command));
    }
  }
  // Without profiles the separator before them goes too.
  if (profilesEmpty && !menu->actions().isEmpty() && menu->actions().last()->isSeparator())
    menu->removeAction(menu->actions().last());
  // A disabled command is not marked as the default, even when the button shows it.
  if (defaultAction && defaultAction->isEnabled()) menu->setDefaultAction(defaultAction);
}
