#pragma once
// The main window's scan-and-read tool bar of the administrator and operator stations: four large buttons that
// follow the work on a batch (bring pages in, read, verify, export). Each shows the command remembered for its
// group, with its image and label; its drop-down arrow lists every command of the group, and for the first group
// the import profiles used last.

#include "WexReBar.h"
#include "WexToolBar.h"

#include <QImage>
#include <QStringList>

#include <vector>

class QMenu;

class CScanAndReadToolBar : public Wex::CToolBar {
public:
  enum : int { ID_ADD_IMAGES = 40030, ID_RECENT_PROFILE_FIRST = 40737, ID_RECENT_PROFILE_LAST = 40741 };
  static constexpr int kGroupCount = 4;
  static constexpr const char* kSection = "Shell\\Frames\\MainToolBar";

  // A row of the group table; command 0 is a separator.
  struct CGroupRow {
    int group;
    int command;
    bool eligible;
  };
  static const std::vector<CGroupRow>& GroupTable();
  // The setting that remembers a group's command.
  static const char* GroupSettingName(int group);
  // The group of a command of the table, -1 for another.
  static int GetGroupOf(int command);
  // The command the group's setting names when it is one the group's button may show, else the group's first.
  static int GetGroupCommand(int group);
  // The names kept after the five most recent: those a hot-folder or a scanning profile still has.
  static QStringList PruneRecentProfiles(const QStringList& names, const QStringList& scanningProfiles,
                                         const QStringList& hotFolderProfiles);
  // A profile name on a button: cut to its first 18 characters and "..." when longer than 20.
  static QString ProfileLabel(const QString& name);

  CScanAndReadToolBar() = default;
  // Creates the bar in the rebar's band; its commands go to frame.
  bool CreateToolBar(Wex::CReBar& reBar, Wex::CFrameWindow* frame);
  // The buttons follow the group settings, the commands' states and the recent profiles.
  void UpdateGroupButtons();
  // Every command of the group tool bars in their order; a command's image is its position.
  const std::vector<int>& GetCommands() const { return m_commands; }
  // The image of the command (or, for a command not there, of its group's first), after the normal images the
  // disabled ones.
  int GetCommandImage(int command, bool enabled) const;
  // Fills the drop-down menu of the button of the group as it opens.
  void FillGroupMenu(int group, QMenu* menu);
  // The label and the image the group's button shows now.
  QString GetButtonLabel(int group) const;
  int GetButtonImage(int group) const { return m_images[size_t(group)]; }
  int GetButtonCommand(int group) const { return m_shown[size_t(group)]; }

private:
  void ReadGroupToolBars();
  bool IsCommandEnabled(int command);
  // The recent profiles after pruning against the open project's profiles; written back when pruning dropped some.
  // False without an open project (nothing is shown then).
  bool ReadRecentProfiles(QStringList& names);

  Wex::CFrameWindow* m_frame = nullptr;
  std::vector<int> m_commands;
  QSize m_buttonSize;
  QImage m_strip;
  std::vector<int> m_shown = std::vector<int>(kGroupCount, 0);
  std::vector<int> m_images = std::vector<int>(kGroupCount, -1);
  std::vector<QString> m_texts = std::vector<QString>(kGroupCount);
  QString m_profileName;
  bool m_updating = false;
};
