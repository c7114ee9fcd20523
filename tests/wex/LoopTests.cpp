// Loops, posted and registered messages, timers, idle update, window lifetime and command routing.

#include "WexScrollFrame.h"
#include "WexTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// A window that records what reaches it.
class CRecordingWindow : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Filled by OnStartup alone; timers have their own list.
  std::vector<UINT> messages;
  std::vector<UINT_PTR> timers;
  // When set, the startup and timer handlers end this loop, which is how the tests get back out of
  // RunModalLoop.
  CMessageLoop* loopToEnd = nullptr;
  // Counts destructor runs in a variable outside the object, so it can be read after the object
  // has deleted itself.
  int* destroyedFlag = nullptr;
  ~CRecordingWindow() override {
    if (destroyedFlag) ++*destroyedFlag;
  }
  LRESULT OnStartup(UINT message, WPARAM wParam, LPARAM, bool&) {
    messages.push_back(message);
    // The message's first parameter becomes the loop's result, so a posted 42 comes back from
    // RunModalLoop.
    if (loopToEnd) loopToEnd->EndModalLoop(int(wParam));
    return 0;
  }
  LRESULT OnTimer(UINT, WPARAM id, LPARAM, bool&) {
    timers.push_back(id);
    // Window timers repeat until killed; stopping at the first tick keeps the list at one entry.
    KillTimer(id);
    if (loopToEnd) loopToEnd->EndModalLoop(7);
    return 0;
  }
  LRESULT OnClose(UINT, WPARAM, LPARAM, bool&) {
    // Destroying itself from inside its own handler, with delete-on-destroy: the object goes after the
    // handler returned, the widget once the loop runs again.
    DestroyWindow();
    return 0;
  }
  // The error leaves by exception, so no result is returned.
  LRESULT OnBoom(UINT, WPARAM, LPARAM, bool&) { Qel::ThrowError(Qel::CError("ERR_INTERNAL_ERROR")); }
};

// The startup message is mapped by name because its number is handed out at run time, while the
// others have fixed numbers.
WEX_MESSAGE_MAP(CRecordingWindow, CWindow,
                {MapRegisteredMessage("WM_ORVYN_PELLOMAR8_STARTUP", &CRecordingWindow::OnStartup),
                 MapMessage(WM_TIMER, &CRecordingWindow::OnTimer), MapMessage(WM_CLOSE, &CRecordingWindow::OnClose),
                 MapMessage(WM_USER + 1, &CRecordingWindow::OnBoom)})

TEST(WexLoop, RegisteredMessagesKeepTheirNumberByName) {
  const UINT a = RegisterWindowMessage("WM_ORVYN_PELLOMAR8_STARTUP");
  // Registered messages are numbered from 0xC000 up, which keeps them clear of the WM_USER
  // numbers.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(a, RegisterWindowMessage("WM_ORVYN_PELLOMAR8_STARTUP"));
  // A different name has to give a different number, or two registered messages would reach the
  // same handler.
  EXPECT_NE(a, RegisterWindowMessage("WM_ORVYN_PELLOMAR8_GETOBJECTS"));
}

TEST(WexLoop, PostedRegisteredMessageArrivesAfterTheLoopStarts) {
  CRecordingWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 100, 80));
  CMessageLoop loop;
  window.loopToEnd = &loop;
  const UINT startup = RegisterWindowMessage("WM_ORVYN_PELLOMAR8_STARTUP");
  ASSERT_TRUE(window.PostMessage(startup, 42, 0));
  EXPECT_TRUE(window.messages.empty()) << "a posted message waits for the loop";
  EXPECT_EQ(loop.RunModalLoop(window.GetSafeHwnd()), 42);
  ASSERT_EQ(window.messages.size(), 1u);
  EXPECT_EQ(window.messages[0], startup);
  window.DestroyWindow();
}

TEST(WexLoop, WindowTimerDeliversWmTimer) {
  CRecordingWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 100, 80));
  CMessageLoop loop;
  window.loopToEnd = &loop;
  window.SetTimer(231, 1);
  EXPECT_EQ(loop.RunModalLoop(), 7);
  // The id given to SetTimer comes back as the message's first parameter.
  EXPECT_EQ(window.timers, std::vector<UINT_PTR>{231});
  window.DestroyWindow();
}

// The timer procedure is a plain function without room for context, so the loop and the counter
// are reached through globals.
CMessageLoop* g_timerLoop = nullptr;
int g_timerCalls = 0;
void OnWindowlessTimer(HWND hwnd, UINT message, UINT_PTR id, DWORD) {
  ++g_timerCalls;
  EXPECT_EQ(hwnd, nullptr);
  EXPECT_EQ(message, UINT(WM_TIMER));
  // The timer belongs to no window, so it is killed with a null window and the id passed in;
  // otherwise it would keep firing.
  KillTimer(nullptr, id);
  g_timerLoop->EndModalLoop(3);
}

TEST(WexLoop, WindowlessTimerCallsItsProcedure) {
  CMessageLoop loop;
  // Set before the loop runs, because the procedure uses the pointer without a check.
  g_timerLoop = &loop;
  g_timerCalls = 0;
  // Without a window the id is chosen by SetTimer and has to be taken from its answer; the 0
  // passed in is no id.
  const UINT_PTR id = SetTimer(nullptr, 0, 1, &OnWindowlessTimer);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(loop.RunModalLoop(), 3);
  EXPECT_EQ(g_timerCalls, 1);
}

TEST(WexLoop, IdleUpdateRunsOnceTheQueueIsEmpty) {
  CMessageLoop loop;
  QStringList order;
  QWidget target;
  CRecordingWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 10, 10));
  // Three messages and a zero timer are waiting before the loop starts, so idle work that ran too
  // early would not be last in the list.
  for (int i = 0; i < 3; ++i) window.PostMessage(WM_USER + 50, 0, 0);
  QTimer::singleShot(0, [&] { order << "queued work"; });
  const int handle = AddIdleHandler([&] {
    order << "idle";
    // Ending the loop from the handler allows exactly one idle pass, which the count below checks.
    loop.EndModalLoop(1);
  });
  EXPECT_EQ(loop.RunModalLoop(), 1);
  RemoveIdleHandler(handle);
  ASSERT_FALSE(order.isEmpty());
  EXPECT_EQ(order.back(), "idle");
  EXPECT_EQ(order.count("idle"), 1);
  EXPECT_TRUE(order.contains("queued work"));
  window.DestroyWindow();
}

TEST(WexLoop, AnIdleHandlerRemovedByAnEarlierOneOfTheSamePassDoesNotRun) {
  // The first handler closes a window whose object (and idle handler) goes with it.
  QStringList calls;
  // Declared ahead of the first handler, which captures it by reference; it gets its value before
  // the pass starts, so the right handler is removed.
  int second = -1;
  auto owner = std::make_unique<QString>("view");
  const int first = AddIdleHandler([&] {
    calls << "first";
    // From here on the second handler would dereference an empty pointer if the pass still called
    // it.
    owner.reset();
    RemoveIdleHandler(second);
  });
  second = AddIdleHandler([&] { calls << "second " + *owner; });
  // Runs the handlers directly, so no loop is needed to reach an idle state.
  RunIdleUpdate();
  RemoveIdleHandler(first);
  EXPECT_EQ(calls, QStringList({"first"}));
}

TEST(WexLoop, LoopFilterSeesAndEatsQueuedMessages) {
  struct CEating : CMessageLoop {
    std::vector<UINT> seen;
    // Answering true eats the message, so it is not dispatched to its window; false lets it go on.
    bool FilterMessage(MSG* msg) override {
      seen.push_back(msg->message);
      if (msg->message == WM_USER + 7) {
        EndModalLoop(5);
        return true;
      }
      return false;
    }
  } loop;
  CRecordingWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 10, 10));
  window.PostMessage(WM_USER + 7, 0, 0);
  EXPECT_EQ(loop.RunModalLoop(), 5);
  // The list holds exactly the one posted message, so nothing else passed through the filter.
  EXPECT_EQ(loop.seen, std::vector<UINT>{WM_USER + 7});
  window.DestroyWindow();
}

TEST(WexLoop, QuitEndsNestedLoopsAndTheApplicationAnswersItsCode) {
  struct CTestApp : CWinApp {
    int inner = 0;
    bool pumpAfterQuit = true;
    bool InitInstance() override {
      // Queued, so it runs only after InitInstance has returned and the application's main loop
      // has started.
      QTimer::singleShot(0, [this] {
        // Queued again, so the quit comes while the nested loop below is running rather than
        // before it.
        QTimer::singleShot(0, [] { WexQuitApp(9); });
        CMessageLoop nested;
        // A loop cut short by a quit answers -1, not the quit code; the code 9 comes out of
        // WexMain.
        inner = nested.RunModalLoop();
        // While the quit is still pending, pumping answers false, so code that pumps by hand knows
        // to stop as well.
        pumpAfterQuit = CMessageLoop::PumpMessages(nullptr, 0, 0);
      });
      return true;
    }
  } app;
  EXPECT_EQ(GetApp(), &app);
  EXPECT_EQ(WexMain("Software\\Orvyn\\Quorvant\\9.0", "Software\\Orvyn\\Quorvant\\9.0"), 9);
  EXPECT_EQ(app.inner, -1);
  EXPECT_FALSE(app.pumpAfterQuit);
  EXPECT_EQ(WexGetUserRoot(), "Software\\Orvyn\\Quorvant\\9.0");
  // The main loop took the quit: later loops run again.
  EXPECT_FALSE(WexIsQuitting());
}

// A view whose idle update changes the layout it is part of, which destroys it (a pane a mode no longer shows).
struct CIdleSelfDestroyRecord {
  // True only while the view's own idle update is running, so the destructor can tell whether it
  // was called from inside it. The record lives outside the view and outlasts it.
  bool inUpdate = false;
  int deleted = 0;
  int deletedInsideTheUpdate = 0;
};

class CSelfDestroyingView : public CScrollFrameWindow {
public:
  explicit CSelfDestroyingView(CIdleSelfDestroyRecord& record) : m_record(record) {}
  ~CSelfDestroyingView() override {
    ++m_record.deleted;
    if (m_record.inUpdate) ++m_record.deletedInsideTheUpdate;
  }
  void OnIdleUpdate() override {
    CScrollFrameWindow::OnIdleUpdate();
    m_record.inUpdate = true;
    // The window goes here, but the object must last until this method returns, since the lines
    // after it still use its members.
    DestroyWindow();
    m_settled = true;  // the view's own state, written after the destroy as the views do
    m_record.inUpdate = false;
  }

private:
  CIdleSelfDestroyRecord& m_record;
  bool m_settled = false;
};

TEST(WexWindowLifetime, AViewDestroyedByItsOwnIdleUpdateIsDeletedOnlyOnceTheUpdateReturns) {
  CIdleSelfDestroyRecord record;
  // Created with new and not deleted by the test, because delete-on-destroy makes the view delete
  // itself.
  auto* view = new CSelfDestroyingView(record);
  view->SetDeleteOnDestroy();
  ASSERT_TRUE(view->Create(nullptr, Qel::CRect(0, 0, 80, 60), "view"));
  RunIdleUpdate();
  // The deletion is put off only until the update returns; it has happened by the time
  // RunIdleUpdate is back.
  EXPECT_EQ(record.deleted, 1);
  EXPECT_EQ(record.deletedInsideTheUpdate, 0) << "deleted while its update still ran";
  RunIdleUpdate();  // its handler went with it
  EXPECT_EQ(record.deleted, 1);
}

TEST(WexWindowLifetime, IsWindowIsFalseAfterDestroyAndTheHandleMapForgets) {
  CRecordingWindow window;
  HWND hwnd = window.Create(nullptr, Qel::CRect(0, 0, 50, 50));
  ASSERT_TRUE(hwnd);
  // The map leads from the widget back to the object that owns it, and not to a temporary wrapper.
  EXPECT_EQ(CWindow::FromHandlePermanent(hwnd), &window);
  EXPECT_TRUE(window.IsWindow());
  window.DestroyWindow();
  EXPECT_FALSE(window.IsWindow());
  EXPECT_EQ(window.GetSafeHwnd(), nullptr);
  // Posting to a window that is gone reports failure instead of queueing a message nobody will
  // receive.
  EXPECT_FALSE(window.PostMessage(WM_USER, 0, 0));
}

TEST(WexWindowLifetime, AWidgetDeletedElsewhereLeavesTheObjectSafe) {
  auto parent = std::make_unique<QWidget>();
  auto* child = new QWidget(parent.get());
  CRecordingWindow window;
  // The object takes on a widget it did not create, so the widget's life is governed by its Qt
  // parent.
  window.Attach(child);
  // Deleting the parent deletes the child with it, without any call to the window object, which
  // has to notice by itself.
  parent.reset();
  EXPECT_FALSE(window.IsWindow());
  EXPECT_EQ(window.SendMessage(WM_GETTEXTLENGTH), 0);
  EXPECT_FALSE(CWindow::IsWindow(child));
}

TEST(WexWindowLifetime, AWindowDeletingItselfOnDestroyIsNotTouchedAfterwards) {
  int destroyed = 0;
  auto* window = new CRecordingWindow;
  window->destroyedFlag = &destroyed;
  window->SetDeleteOnDestroy();
  HWND hwnd = window->Create(nullptr, Qel::CRect(0, 0, 50, 50), "self-deleting");
  // Turns null when the widget is deleted, so its end can be checked without touching freed
  // memory.
  QPointer<QWidget> widget(hwnd);
  hwnd->show();
  // WM_CLOSE arrives from Qt's close event; the handler destroys the window from inside its own event.
  hwnd->close();
  // The object is already gone here while the widget still exists, its deletion being only posted.
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(CWindow::FromHandlePermanent(hwnd), nullptr);
  // Deferred deletions normally wait for the event loop; this carries them out at once.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(widget.isNull());
}

TEST(WexWindowLifetime, AnErrorInAHandlerIsReportedAndStopsAtTheMessageBoundary) {
  // Collects message boxes instead of showing them, so it has to exist before the error occurs.
  QvTest::CScriptedMessages boxes;
  CRecordingWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 50, 50));
  // SendMessage runs the handler directly, so an exception not caught at the message boundary
  // would surface in this line.
  EXPECT_NO_THROW(window.SendMessage(WM_USER + 1));
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_TRUE(window.IsWindow());
  window.DestroyWindow();
}

// A window that cannot be drawn: what its paint needs is out of reach.
class CUndrawableWindow : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  int paints = 0;
  LRESULT OnPaint(UINT, WPARAM, LPARAM, bool&) {
    // Counted before the throw, so failed paints are included.
    ++paints;
    Qel::ThrowError(Qel::CError("ERR_INTERNAL_ERROR"));
  }
};

WEX_MESSAGE_MAP(CUndrawableWindow, CWindow, {MapMessage(WM_PAINT, &CUndrawableWindow::OnPaint)})

// The error of a paint is told after it, never from inside it (a box's loop would run under the painter and paint
// the window again), and once for paints that fail before it is told.
TEST(WexWindowLifetime, AnErrorWhilePaintingIsToldOnceThePaintIsOver) {
  QvTest::CScriptedMessages boxes;
  CUndrawableWindow window;
  window.Create(nullptr, Qel::CRect(0, 0, 50, 50), {}, WS_VISIBLE);
  QWidget* widget = window.GetSafeHwnd();
  widget->show();
  // Each grab renders the widget immediately and so causes one failing paint.
  for (int i = 0; i < 3; ++i) (void)widget->grab();
  // At least three, since showing the window may add paints of its own.
  EXPECT_GE(window.paints, 3);
  EXPECT_TRUE(boxes.Records().empty()) << "told from inside a paint";
  // Hidden, it is painted no more while the error is told.
  widget->hide();
  QCoreApplication::processEvents();
  // However many paints failed, they share a single report, which is delivered only when events
  // are processed.
  EXPECT_EQ(boxes.Records().size(), 1u);
  EXPECT_TRUE(window.IsWindow());
  window.DestroyWindow();
}

TEST(WexWindowLifetime, TheWindowManagersCloseDestroysAWindowThatAgrees) {
  // A frame without a WM_CLOSE handler of its own: the window library's default close.
  struct CClosingFrame : CFrameWindow {
    // Switched off later in the test, so one frame first refuses to close and then agrees.
    bool refuse = true;
    int asked = 0;
    bool CanClose() override {
      ++asked;
      return !refuse;
    }
  };
  CClosingFrame frame;
  HWND hwnd = frame.Create(nullptr, Qel::CRect(0, 0, 120, 80), "closing");
  ASSERT_TRUE(hwnd);
  QPointer<QWidget> widget(hwnd);
  hwnd->show();
  // The window handle exists only once the widget has been shown, and the close requests below go
  // through it.
  ASSERT_NE(hwnd->windowHandle(), nullptr);
  // The window system's close request, as the title bar's close button sends it.
  EXPECT_FALSE(hwnd->windowHandle()->close());
  // CanClose was asked once and refused, so the frame stays both alive and visible.
  EXPECT_EQ(frame.asked, 1);
  EXPECT_TRUE(frame.IsWindow());
  EXPECT_TRUE(hwnd->isVisible());
  // While a modal window has it disabled, the close is not even asked.
  hwnd->setEnabled(false);
  EXPECT_FALSE(hwnd->windowHandle()->close());
  // The count has not moved: the disabled window turned the request away before CanClose was
  // reached.
  EXPECT_EQ(frame.asked, 1);
  hwnd->setEnabled(true);
  frame.refuse = false;
  hwnd->windowHandle()->close();
  EXPECT_EQ(frame.asked, 2);
  // Destroyed, not merely hidden.
  EXPECT_FALSE(frame.IsWindow());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(widget.isNull());
}

TEST(WexLoop, AnErrorOutOfStartUpIsReportedAndEndsTheRunInOrder) {
  QvTest::CScriptedMessages boxes;
  struct CTestApp : CWinApp {
    bool exited = false;
    // Fails before the main loop is entered, so WexMain has to end the run by itself.
    bool InitInstance() override { Qel::ThrowError(Qel::CError("ERR_INTERNAL_ERROR")); }
    // Still called after a failed start, so clean-up placed here is not skipped.
    int ExitInstance() override {
      exited = true;
      return CWinApp::ExitInstance();
    }
  } app;
  int code = 0;
  EXPECT_NO_THROW(code = WexMain("Software\\Orvyn\\Quorvant\\9.0", "Software\\Orvyn\\Quorvant\\9.0"));
  // Only the code being other than 0 matters, as that is what tells the caller of the failure.
  EXPECT_NE(code, 0);
  EXPECT_TRUE(app.exited);
  ASSERT_EQ(boxes.Records().size(), 1u);
}

// ---- command routing

class CCommandView : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<QString>* log = nullptr;
  void OnRefresh() { log->push_back("view"); }
};
// Command 40988 is mapped in the view, the frame and the application alike, so the log shows which
// of them was reached first.
WEX_MESSAGE_MAP(CCommandView, CWindow, {MapCommand(40988, &CCommandView::OnRefresh)})

class CCommandFrame : public CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<QString>* log = nullptr;
  bool saveEnabled = false;
  void OnRefresh() { log->push_back("frame"); }
  void OnSave() { log->push_back("frame save"); }
  void OnUpdateSave(CCmdUI* ui) { ui->Enable(saveEnabled); }
  void OnUpdateMode(CCmdUI* ui) {
    // Marks the command as one of a set of choices, which gives its action both a check and an
    // action group.
    ui->SetRadio(true);
    ui->SetText("Mode: fast");
  }
};
WEX_MESSAGE_MAP(CCommandFrame, CFrameWindow,
                {MapCommand(40988, &CCommandFrame::OnRefresh), MapCommand(57603, &CCommandFrame::OnSave),
                 MapUpdateUI(57603, &CCommandFrame::OnUpdateSave), MapUpdateUI(40100, &CCommandFrame::OnUpdateMode)})

class CCommandApp : public CWinApp {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<QString>* log = nullptr;
  void OnAbout() { log->push_back("app"); }
  void OnRefresh() { log->push_back("app refresh"); }
};
WEX_MESSAGE_MAP(CCommandApp, CWinApp,
                {MapCommand(57664, &CCommandApp::OnAbout), MapCommand(40988, &CCommandApp::OnRefresh)})

TEST(WexCommands, TheFirstHandlerInViewFrameApplicationOrderWins) {
  // Declared before the windows and the application, so it outlives them; all of them write
  // through a pointer to it.
  std::vector<QString> log;
  CCommandApp app;
  app.log = &log;
  CCommandFrame frame;
  frame.log = &log;
  frame.Create(nullptr, Qel::CRect(0, 0, 300, 200));
  CCommandView view;
  view.log = &log;
  view.Create(frame, Qel::CRect(0, 0, 100, 100));
  // Makes the view the first stop for commands sent to the frame; being a child window is not what
  // the routing is tested on.
  frame.SetWorkAreaWindow(&view);

  // All three commands go to the frame. The first stops at the view, the second is unknown there
  // and stops at the frame, and the third is known only to the application.
  frame.SendMessage(WM_COMMAND, 40988, 0);
  frame.SendMessage(WM_COMMAND, 57603, 0);
  frame.SendMessage(WM_COMMAND, 57664, 0);
  EXPECT_EQ(log, (std::vector<QString>{"view", "frame save", "app"}));

  frame.SetWorkAreaWindow(nullptr);
  log.clear();
  frame.SendMessage(WM_COMMAND, 40988, 0);
  // Without the view the frame is next, and the application's handler for the same command still
  // stays silent.
  EXPECT_EQ(log, std::vector<QString>{"frame"});
  view.DestroyWindow();
  frame.DestroyWindow();
}

TEST(WexCommands, UpdateUiDisablesAMenuActionAndCommandsWithoutHandlersAreDisabled) {
  std::vector<QString> log;
  CCommandFrame frame;
  frame.log = &log;
  frame.Create(nullptr, Qel::CRect(0, 0, 300, 200));
  QAction* save = CreateCommandAction(frame, 57603, "&Save");
  // Number 41999 is in no message map, so its action has to end up disabled.
  QAction* orphan = CreateCommandAction(frame, 41999, "Nobody");
  QAction* mode = CreateCommandAction(frame, 40100, "Mode");
  QAction* refresh = CreateCommandAction(frame, 40988, "Refresh");
  for (QAction* a : {save, orphan, mode, refresh}) frame.AddCommandAction(a);

  frame.UpdateCommandActions();
  EXPECT_FALSE(save->isEnabled());
  EXPECT_FALSE(orphan->isEnabled());
  // This command has a handler but no update handler, which is enough to leave it enabled.
  EXPECT_TRUE(refresh->isEnabled());
  EXPECT_TRUE(mode->isChecked());
  ASSERT_TRUE(mode->actionGroup());
  EXPECT_EQ(mode->text(), "Mode: fast");

  frame.saveEnabled = true;
  // The idle update brings the actions up to date as well, so a changed state shows without an
  // explicit call.
  frame.OnIdleUpdate();
  EXPECT_TRUE(save->isEnabled());
  // Triggering the action sends its command through the frame's routing, the same way as
  // WM_COMMAND.
  save->trigger();
  EXPECT_EQ(log, std::vector<QString>{"frame save"});
  frame.DestroyWindow();
}

TEST(WexCommands, KeyStateProviderStandsInForTheKeyboard) {
  // The answer is the provider used before, kept because the setting is global and has to be put
  // back.
  TKeyStateProvider previous = SetKeyStateProvider([](int vk) { return vk == VK_CONTROL; });
  // A pressed key is reported in the sign bit, so "down" reads as a negative value.
  EXPECT_LT(GetKeyState(VK_CONTROL), 0);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);
  SetKeyStateProvider(previous);
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST(WexCommands, WaitCursorNestsAndShowsItsText) {
  CFrameWindow frame;
  frame.Create(nullptr, Qel::CRect(0, 0, 10, 10));
  frame.SetMessageText("Ready");
  {
    // The text replaces "Ready" for as long as this object lives, and the former text returns when
    // it ends.
    CWaitCursor outer("Opening project…", &frame);
    EXPECT_EQ(frame.GetMessageText(), "Opening project…");
    {
      // Adds a level without a text of its own; leaving this scope must not end the outer wait.
      CWaitCursor inner;
      EXPECT_EQ(CWaitCursor::GetDepth(), 2);
      EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    }
  }
  EXPECT_EQ(CWaitCursor::GetDepth(), 0);
  // Every cursor pushed has been popped again; one left over would keep the whole application
  // showing the wait cursor.
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(frame.GetMessageText(), "Ready");
  frame.DestroyWindow();
}

}  // namespace

}  // namespace QV_FILE_NS
