#pragma once
// Runs the application object the way the program does, with a private settings file, and lets a test
// act inside the running message loop.

#include "Frame/LumoApp.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <functional>

class CMainFrame;
class CWaitForTaskDlg;
class QMenuBar;

namespace Wex {
class CFrameWindow;
}

namespace AppTest {

struct CStart {
  QString commandLine;
  // Answers the select-mode dialog when start-up shows it; unset: the dialog must not be shown.
  CStationState::TSelectModeDialog dialog;
  bool ctrlHeld = false;
  // Read the words the process was started with instead of commandLine.
  bool processArguments = false;
  // Answers each wait-for-task dialog the main frame shows, once per showing, while the dialog's modal loop runs
  // (ask it to poll now, close it). Unset: the dialog must not be shown; the test fails and the dialog ends as when
  // its poll fails, which stops automatic receiving, so that nothing waits for a person.
  std::function<void(CWaitForTaskDlg&)> waitForTask;
};

// Runs start-up, then body at the first idle moment of the loop, then (unless body made the program quit)
// closes the main window and lets the program end. Answers whether start-up went on to the loop; exitCode, when given,
// receives the run's code.
bool RunApp(const CStart& start, const std::function<void(CLumoApp&)>& body, int* exitCode = nullptr);

// A settings file of its own for the next starts, with ShowSelectModeDialog off unless asked.
QString UseFreshSettings(bool showSelectModeDialog = false);

// Starts the program on the administrator station with fresh settings, waits for its splash to go, makes a new
// project of that name in a folder of its own and runs body in it; afterwards no recent project and no settings file
// are left for the next test. Answers as RunApp.
bool RunWithNewProject(const QString& name,
                       const std::function<void(CLumoApp& app, CMainFrame& frame, const QString& folder)>& body);

// Answers the program's own Add Images dialog when it comes up, as a person would: sets the document choice when
// asked (and notes whether it could), opens the preprocessing dialog with its button and sets the turn there (and
// notes what that dialog showed first), then picks the file.
class CAddImagesDialogAnswer {
public:
  explicit CAddImagesDialogAnswer(QString file);
  ~CAddImagesDialogAnswer();
  // Set before the dialog comes up. choice: -1 leaves the document choice alone; rotation: -1 leaves the
  // preprocessing dialog unopened, 0 turns nothing, 1-3 the turns of the engine's options.
  int choice = -1;
  int rotation = -1;
  // What was seen.
  int shown = 0;
  bool choiceEnabled = false;
  bool currentDocumentChecked = false;
  bool rotateWasChecked = false;
  bool separationWasEnabled = false;
  // The folder the file dialog opened in.
  QString startFolder;

private:
  void Step();
  QString m_file;
  bool m_preprocessed = false;
  class QTimer* m_timer;
};

// Every disagreement between the keys a menu bar shows and the keys the frame's shortcuts give its commands:
// an item whose text names a key that is not its command's, and an item that shows no key though its command has
// one. Each line names the item, the key shown and the keys registered. keysOfViews: commands whose shown key the
// focused view takes itself (no table holds it), with that key. greyedExcused: an item the frame greys now is not
// asked (a frame whose tables change with its mode holds the key of an unavailable command in its other mode).
QStringList MenuKeyMismatches(QMenuBar* bar, Wex::CFrameWindow& frame,
                              const QList<QPair<unsigned, QString>>& keysOfViews = {}, bool greyedExcused = false);

}  // namespace AppTest
