// The main window's scan-and-read tool bar: the command each group's button shows after its setting, the images of
// enabled and disabled commands, the labels of recent import profiles, and the drop-down menus with the recent
// profiles pruned against the open project's profiles.

#include "AppTestSupport.h"
#include "EngineObjects.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "Frame/ScanAndReadToolBar.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CSetup<int> ScanReadSetting(const char* name) { return Qel::CSetup<int>(CScanAndReadToolBar::kSection, name, 0); }

void ScanReadSetRecent(const QStringList& names) {
  Qel::CArray<Qel::CUnicodeString> values;
  for (const QString& name : names) values.Add(name);
  Qel::CSetupArray<Qel::CUnicodeString>("Shell\\Import", "RecentImportProfileList").Set(values);
}

QStringList ScanReadMenuTexts(QMenu& menu) {
  QStringList texts;
  for (QAction* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

TEST(ScanAndReadToolBar, EachGroupShowsItsRememberedCommandWhenTheButtonMayShowItElseItsFirst) {
  AppTest::UseFreshSettings();
  struct Case {
    const char* setting;
    int value;  // 0: not stored
    int group, shown;
  };
  const Case cases[] = {
      {"SARGOpen", 0, 0, 40030},     {"SARGRead", 0, 1, 40039},       {"SARGVerify", 0, 2, 40484},
      {"SARGExport", 0, 3, 40057},   {"SARGOpen", 40222, 0, 40222},   {"SARGOpen", 40045, 0, 40030},
      {"SARGRead", 40080, 1, 40039}, {"SARGExport", 40105, 3, 40057}, {"SARGVerify", 40030, 2, 40484},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.value));
    AppTest::UseFreshSettings();
    if (c.value) ScanReadSetting(c.setting).Set(c.value);
    EXPECT_EQ(CScanAndReadToolBar::GetGroupCommand(c.group), c.shown);
  }
  EXPECT_EQ(CScanAndReadToolBar::GetGroupOf(40737), 0);
  EXPECT_EQ(CScanAndReadToolBar::GetGroupOf(41114), 3);
  EXPECT_EQ(CScanAndReadToolBar::GetGroupOf(0), -1);
  EXPECT_EQ(CScanAndReadToolBar::GetGroupOf(12345), -1);
}

TEST(ScanAndReadToolBar, ProfileLabelsAreCutAfterTwentyCharactersAndPruningKeepsOnlyProfilesThatExist) {
  EXPECT_EQ(CScanAndReadToolBar::ProfileLabel(QString(20, u'a')), QString(20, u'a'));
  EXPECT_EQ(CScanAndReadToolBar::ProfileLabel(QString(21, u'b')), QString(18, u'b') + "...");
  struct Case {
    QStringList names, scanning, hotFolders, kept;
  };
  const Case cases[] = {
      {{}, {"A"}, {"B"}, {}},
      {{"A", "Gone", "B"}, {"A"}, {"B"}, {"A", "B"}},
      {{"1", "2", "3", "4", "5", "6"}, {"1", "2", "3", "4", "5", "6"}, {}, {"1", "2", "3", "4", "5"}},
      {{"a"}, {"A"}, {}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CScanAndReadToolBar::PruneRecentProfiles(c.names, c.scanning, c.hotFolders), c.kept)
        << c.names.join(',').toStdString();
}

TEST(ScanAndReadToolBar, TheAdministratorsBarShowsTheGroupsAndTheirMenusWithTheProjectsRecentProfiles) {
  ScanReadSetRecent({});
  ScanReadSetting("SARGOpen").Set(40737);
  EXPECT_TRUE(AppTest::RunWithNewProject("ScanRead", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    CScanAndReadToolBar& bar = frame.GetScanReadToolBar();
    ASSERT_TRUE(bar.IsWindow());
    bar.UpdateGroupButtons();
    // No recent profile: the first button goes back to adding images, and says so in its setting.
    const int shown[] = {40030, 40039, 40484, 40057};
    for (int group = 0; group < 4; ++group) EXPECT_EQ(bar.GetButtonCommand(group), shown[group]) << group;
    EXPECT_EQ(ScanReadSetting("SARGOpen").Get(), 40030);
    ASSERT_EQ(bar.GetCommands().size(), 13u) << "every command of the four group bars";
    EXPECT_EQ(bar.GetCommandImage(40039, true), 4);
    EXPECT_EQ(bar.GetCommandImage(40039, false), 4 + 13) << "the disabled images follow";
    EXPECT_EQ(bar.GetCommandImage(40222, true), 1);

    // A profile of the project and one deleted since: the menu and the stored list keep only the first; the
    // button shows its name, cut.
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    const QString longName = QStringLiteral("Incoming scans of the north office");
    workspace->GetProjectProperties()->GetHotFolderProfiles()->AddNew(longName);
    ScanReadSetRecent({longName, QStringLiteral("Deleted profile")});
    ScanReadSetting("SARGOpen").Set(40737);
    bar.UpdateGroupButtons();
    EXPECT_EQ(bar.GetButtonCommand(0), 40737);
    EXPECT_EQ(bar.GetButtonLabel(0), CScanAndReadToolBar::ProfileLabel(longName));
    QMenu menu;
    bar.FillGroupMenu(0, &menu);
    const QStringList texts = ScanReadMenuTexts(menu);
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.last(), longName);
    EXPECT_FALSE(texts.contains("Deleted profile"));
    EXPECT_EQ(Qel::CSetupArray<Qel::CUnicodeString>("Shell\\Import", "RecentImportProfileList").Get().GetSize(), 1);
    // Without a recent profile the menu ends with the group's own commands.
    ScanReadSetRecent({});
    QMenu plain;
    bar.FillGroupMenu(0, &plain);
    ASSERT_FALSE(plain.actions().isEmpty());
    EXPECT_FALSE(plain.actions().last()->isSeparator());
    EXPECT_EQ(ScanReadSetting("SARGOpen").Get(), 40030) << "the button showed a profile no longer there";
    // The read group's menu: its command, a separator, its two others; its command is the default when enabled.
    QMenu read;
    bar.FillGroupMenu(1, &read);
    ASSERT_EQ(read.actions().size(), 4);
    EXPECT_TRUE(read.actions()[1]->isSeparator());
    if (read.actions()[0]->isEnabled())
      EXPECT_EQ(read.defaultAction(), read.actions()[0]);
    else
      EXPECT_EQ(read.defaultAction(), nullptr);
  }));
}

}  // namespace

}  // namespace QV_FILE_NS
