// Accelerators, the box with a check box, and the common dialogs driven as a person would.

#include "WexCommonDialogs.h"
#include "WexTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// A frame that counts its two commands. Its update handler keeps 57607 disabled, so prints can
// rise only if an accelerator ignores the disabled state.
class CAccelFrame : public CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  int saves = 0;
  int prints = 0;
  void OnSave() { ++saves; }
  void OnPrint() { ++prints; }
  void OnUpdatePrint(CCmdUI* ui) { ui->Enable(false); }
};
WEX_MESSAGE_MAP(CAccelFrame, CFrameWindow,
                {MapCommand(57603, &CAccelFrame::OnSave), MapCommand(57607, &CAccelFrame::OnPrint),
                 MapUpdateUI(57607, &CAccelFrame::OnUpdatePrint)})

TEST(WexAccelerators, KeysBecomeCommandsUnlessTheCommandIsDisabled) {
  CAccelFrame frame;
  frame.Create(nullptr, Qel::CRect(0, 0, 200, 100), "frame", WS_VISIBLE);
  auto* edit = new QLineEdit(frame.GetSafeHwnd());
  edit->show();
  Res::CAcceleratorTable table;
  table.key = "IDR_TEST";
  // Both entries need Ctrl, so a plain S belongs to the control. 57603 has no update handler and
  // 57607 is disabled by OnUpdatePrint, which gives one accepted and one refused command.
  table.accelerators = {{57603, Qt::Key_S, Qt::ControlModifier}, {57607, Qt::Key_P, Qt::ControlModifier}};
  frame.AddAccelerators(table);
  // The keys go to the child edit, not to the frame, so the accelerators have to be looked up
  // before the focused control gets the key. Ctrl+S makes saves 1, the plain S types "s", and
  // Ctrl+P leaves prints at 0.
  QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_S);
  QTest::keyClick(edit, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(frame.saves, 1);
  EXPECT_EQ(frame.prints, 0);
  EXPECT_EQ(edit->text(), "s") << "a key without its accelerator reaches the control";
  // The name is the one stored in table.key. With the table gone the same Ctrl+S must leave saves
  // at 1.
  frame.RemoveAccelerators("IDR_TEST");
  QTest::keyClick(edit, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(frame.saves, 1);
  // The application remembers the last modifiers it saw: leave it with none held.
  QTest::keyRelease(edit, Qt::Key_Control);
  frame.DestroyWindow();
}

TEST(WexMessageBoxes, ScriptedHandlersAnswerTheCheckBoxBoxAndKeepTheCheck) {
  QvTest::CScriptedMessages boxes;
  // Queued before the call, which then returns it in place of a person's click.
  boxes.Handler().PushAnswer(Qel::IDNO);
  bool checked = false;
  EXPECT_EQ(MessageBoxWithCheck(nullptr, "Close the batch?", {}, Qel::MB_YESNO, &checked), Qel::IDNO);
  EXPECT_FALSE(checked);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, "Close the batch?");
}

TEST(WexMessageBoxes, TheRealBoxReportsItsCheckBox) {
  if (!Qel::MessageExists(MSG_WEX_DONT_SHOW_AGAIN))
    GTEST_SKIP() << "the resource library lacks MSG_WEX_DONT_SHOW_AGAIN";
  // Declared before the switcher, so that it is destroyed after it and outlives its time as the
  // installed handler.
  CWexMessageHandler handler;
  Qel::CMessageHandlerSwitcher use(&handler);
  // The call below blocks until the box closes, so the answer is queued first. The zero timer
  // fires inside the box's own event loop, when the box is the active modal widget.
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    ASSERT_TRUE(box->checkBox());
    EXPECT_EQ(box->checkBox()->text(), Qel::CMessage(MSG_WEX_DONT_SHOW_AGAIN).Q());
    // Set before the click on Yes, because that click ends the box.
    box->checkBox()->setChecked(true);
    box->button(QMessageBox::Yes)->click();
  });
  bool checked = false;
  EXPECT_EQ(
      MessageBoxWithCheck(nullptr, "Close the batch?", "Quorvant", Qel::MB_YESNO | Qel::MB_ICONQUESTION, &checked),
      Qel::IDYES);
  EXPECT_TRUE(checked);
}

TEST(WexFileDialog, SaveAddsTheDefaultExtensionAndReportsTheFilter) {
  const QString folder = QvTest::NewTempDir("save");
  // The proposed name has no extension, so accepting it unchanged must append "txt". The filter
  // index counts from 1, which makes "Text files" number 1.
  CFileDialog dialog(false, "txt", folder + "/report", OFN_OVERWRITEPROMPT, "Text files|*.txt|All files|*.*||");
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(box, "accept");
  });
  ASSERT_EQ(dialog.DoModal(), Qel::IDOK);
  EXPECT_EQ(dialog.GetPathName().Q(), folder + "/report.txt");
  EXPECT_EQ(dialog.GetFilterIndex(), 1);
}

// Names of the folder's entries that were opened or read since the watch began.
class COpenWatch {
public:
  // Non-blocking, so that Touched() can read until the queue is empty and then return instead of
  // waiting for further events.
  explicit COpenWatch(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK)) {
    if (m_fd >= 0) inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_OPEN | IN_ACCESS);
  }
  ~COpenWatch() {
    // Closing the descriptor also removes its watch.
    if (m_fd >= 0) close(m_fd);
  }
  bool IsWatching() const { return m_fd >= 0; }
  // Drains the queue: a second call would report just what happened since the first.
  QStringList Touched() {
    QStringList names;
    // Records are read in place, so the buffer needs the alignment of inotify_event. One read may
    // deliver several of them.
    alignas(inotify_event) char buffer[8192];
    for (ssize_t n; (n = read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // Events on the folder itself, such as opening it to list it, carry no name and have a len
        // of 0.
        if (event->len) names << QString::fromUtf8(event->name);
        // len includes the zero bytes that pad the name, so header plus len lands on the next
        // record.
        at += ssize_t(sizeof(inotify_event) + event->len);
      }
    }
    names.removeDuplicates();
    return names;
  }

private:
  int m_fd;
};

TEST(WexFileDialog, ListingAFolderReadsNoFileInIt) {
  const QString folder = QvTest::NewTempDir("listing");
  // A FIFO with a writer and some bytes waiting (so a reader would not hang the test), and a plain file
  // whose name says nothing of its kind: only its contents could.
  const QByteArray fifo = QFile::encodeName(folder + "/scanner-feed");
  ASSERT_EQ(mkfifo(fifo.constData(), 0600), 0);
  // Opened for both reading and writing, the FIFO has a reader at once, so the open neither waits
  // nor fails for want of one.
  const int writer = open(fifo.constData(), O_RDWR | O_NONBLOCK);
  ASSERT_GE(writer, 0);
  // The length is given by hand because the literal's own zero byte is part of the data.
  ASSERT_EQ(write(writer, "II*\0", 4), 4);
  QFile plain(folder + "/notes");
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.write("%PDF-1.4\n");
  plain.close();
  QDir().mkdir(folder + "/sub");

  struct Opener {
    const char* name;
    std::function<void()> run;
  };
  // Each opener starts in the general temp folder, so the test folder is listed because its path
  // is typed. Each run ends by reject(), hence IDCANCEL or an empty path.
  const Opener openers[] = {
      {"CFileDialog",
       [] {
         CFileDialog dialog(true, {}, {}, OFN_FILEMUSTEXIST, "All files|*||");
         dialog.SetInitialFolder(QDir::tempPath());
         EXPECT_EQ(dialog.DoModal(), Qel::IDCANCEL);
       }},
      {"GetOpenFileName",
       [] { EXPECT_TRUE(GetOpenFileName(nullptr, {}, QDir::tempPath(), "All files (*)").isEmpty()); }},
      {"GetSaveFileName",
       [] { EXPECT_TRUE(GetSaveFileName(nullptr, {}, QDir::tempPath(), "All files (*)").isEmpty()); }},
  };
  for (const Opener& opener : openers) {
    SCOPED_TRACE(opener.name);
    // Begun after the FIFO and the file were made, and anew for each opener, so the test's own
    // writes and an earlier dialog's events are not counted.
    COpenWatch watch(folder);
    ASSERT_TRUE(watch.IsWatching());
    // Guards against an empty success: a dialog that did not list the folder would touch nothing
    // either.
    bool listed = false;
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      ASSERT_TRUE(box);
      auto* model = box->findChild<QFileSystemModel*>();
      auto* edit = box->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_TRUE(model && edit);
      // Made before the typing, since the key clicks can run events and the signal may arrive
      // among them.
      QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
      // As a person types the folder into the name field.
      edit->setFocus();
      QTest::keyClicks(edit, folder + "/");
      // Other folders report through the same signal, so the loop goes on until this path is among
      // the records. It gives up after ten seconds without a signal.
      while (!loaded.contains(QVariantList{folder}) && loaded.wait(10000)) {}
      listed = loaded.contains(QVariantList{folder});
      const QModelIndex parent = model->index(folder);
      for (int row = 0; row < model->rowCount(parent); row++) {
        // Asks for the icon and, in column 2, the type, as a view would for each row. These are
        // the questions a model might answer by looking into the file.
        model->data(model->index(row, 0, parent), Qt::DecorationRole);
        model->data(model->index(row, 2, parent));
      }
      box->reject();
    });
    opener.run();
    EXPECT_TRUE(listed);
    const QStringList touched = watch.Touched();
    EXPECT_FALSE(touched.contains("scanner-feed")) << touched.join(", ").toStdString();
    EXPECT_FALSE(touched.contains("notes")) << touched.join(", ").toStdString();
  }
  // Kept open until the last opener is done, since the waiting bytes are lost once no descriptor
  // holds the FIFO.
  close(writer);
}

TEST(WexFileDialog, CancelAnswersCancel) {
  CFileDialog dialog(true, {}, {}, OFN_FILEMUSTEXIST, "All files|*.*||");
  QTimer::singleShot(0, [] {
    auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_TRUE(box);
    box->reject();
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDCANCEL);
  EXPECT_TRUE(dialog.GetPathName().IsEmpty());
}

class CFindOwner : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  std::vector<QString> searches;
  bool terminated = false;
  LRESULT OnFind(UINT, WPARAM, LPARAM lParam, bool&) {
    // The message carries the dialog object itself in lParam, so the handler can question it
    // directly.
    auto* find = reinterpret_cast<CFindReplaceDialog*>(lParam);
    // Closing is tested first, so that a closing message is not recorded as a search.
    if (find->IsTerminating())
      terminated = true;
    else if (find->FindNext())
      searches.push_back(find->GetFindString().Q() + (find->MatchCase() ? "/case" : "") +
                         (find->SearchDown() ? "/down" : "/up"));
    return 0;
  }
};
WEX_MESSAGE_MAP(CFindOwner, CWindow, {MapRegisteredMessage(FINDMSGSTRING, &CFindOwner::OnFind)})

TEST(WexFindDialog, FindNextAndClosingReachTheOwner) {
  CFindOwner owner;
  owner.Create(nullptr, Qel::CRect(0, 0, 300, 200));
  CFindReplaceDialog find;
  ASSERT_TRUE(find.Create("invoice", FR_DOWN | FR_HIDEWHOLEWORD, owner));
  // Searches twice, once by a bare command and once by the button's click. Both ways must give
  // "invoice/down": FR_DOWN is set and no flag asks for matching case.
  find.SendMessage(WM_COMMAND, Qel::IDOK, 0);
  qobject_cast<QPushButton*>(find.GetDlgItem(Qel::IDOK))->click();
  find.SendMessage(WM_COMMAND, Qel::IDCANCEL, 0);
  EXPECT_EQ(owner.searches, (std::vector<QString>{"invoice/down", "invoice/down"}));
  EXPECT_TRUE(owner.terminated);
  // The dialog object is a local of the test, so closing may destroy its window but must leave the
  // object.
  EXPECT_FALSE(find.IsWindow());
  owner.DestroyWindow();
}

}  // namespace

}  // namespace QV_FILE_NS
