// The exception-task commands of the validator and verifier stations: where the main window offers them, their
// prompts, and that they wait for a server project.

#include "AppTestSupport.h"
#include "Frame/MainFrame.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "ResourceLibrary.h"
#include "TestSupport.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using AppTest::CStart;
using AppTest::RunApp;
using AppTest::UseFreshSettings;

namespace {

// The menu bar's commands, each with the text of the popup it stands in.
QStringList ExceptionMenuEntries(CMainFrame& frame) {
  QStringList entries;
  std::function<void(QMenu*)> walk = [&](QMenu* menu) {
    for (QAction* action : menu->actions()) {
      if (action->menu())
        walk(action->menu());
      else if (!action->isSeparator())
        entries << QStringLiteral("%1/%2").arg(menu->title()).arg(Wex::GetActionCommand(action));
    }
  };
  for (QAction* action : frame.GetMenuReBar().GetCurrentMenu().GetQMenuBar()->actions())
    if (action->menu()) walk(action->menu());
  return entries;
}

bool ExceptionCommandEnabled(CMainFrame& frame, Wex::UINT id) {
  Wex::CCmdUI ui(id);
  ui.DoUpdate(&frame, true);
  return ui.IsEnabled();
}

}  // namespace

TEST(MainFrameExceptionTasks, TheTaskMenuOfTheServerStationsOffersThemWithTheirPromptsAndNoServerLeavesThemOff) {
  const QString tasks = QString(Qel::GetMessageText("MNU_SH_TASKS_POPUP").Q()).remove(u'&');
  for (const char* station : {"Validator", "Verificator"}) {
    SCOPED_TRACE(station);
    UseFreshSettings();
    CStart start;
    start.commandLine = QStringLiteral("/Station:%1").arg(station);
    EXPECT_TRUE(RunApp(start, [&](CLumoApp&) {
      CMainFrame& frame = GetMainFrame();
      QStringList entries = ExceptionMenuEntries(frame);
      for (QString& entry : entries) entry.remove(u'&');
      for (Wex::UINT id : {40993u, 40995u, 40997u}) {
        EXPECT_TRUE(entries.contains(QStringLiteral("%1/%2").arg(tasks).arg(id))) << id;
        const Qel::CUnicodeString key = Res::GetCommandPromptKey(int(id));
        EXPECT_NE(Qel::GetMessageText(key).Q(), key.Q()) << id;
        EXPECT_FALSE(Qel::GetMessageText(key).IsEmpty()) << id;
        // Without a server project there is neither a held task nor a server to ask.
        EXPECT_FALSE(ExceptionCommandEnabled(frame, id)) << id;
      }
    }));
  }
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
