// The progress dialog's log, counters and stay-open rule, and the log dialog's list commands.

#include "ProcessDialogTestSupport.h"

#include "Dialogs/Common/ForegroundProcessDialog.h"
#include "Dialogs/Common/LogDialog.h"

#include "QelFile.h"

#include <QClipboard>
#include <QFileDialog>
#include <QFile>
#include <QLayout>
#include <QLineEdit>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

namespace QV_FILE_NS {

using namespace ProcessTest;

namespace {

// Each test builds a fresh dialog, drives it by direct calls or WM_COMMAND messages as the shell
// would, and reads the result back from its list, child controls and window geometry. Progress
// tests feed messages through AddMessage, which counts them, lists them and may widen the window;
// the stay-open rule then combines those counts with the options set through the fixture. Log
// tests start from CFilledLog and go through selection, search, clipboard and file export. Search
// state and the find dialog are reached through static members of CLogDialog, so a test sets the
// search state before it searches.
class ProcessDialog : public CProcessFixture {};

// A log dialog of the import profiles' kind, filled by its caller.
class CFilledLog {
public:
  // Each pair is an entry's text and its image index: 0 marks an error, 1 a warning and -1 an
  // entry without an image.
  explicit CFilledLog(const std::vector<std::pair<QString, int>>& rows) : dialog("IDD_SH_VIEW_LOG") {
    EXPECT_TRUE(dialog.Wex::CDialog::Create(nullptr));
    for (const auto& [text, image] : rows) {
      // Inserting at the current count appends, so rows keep the caller's order and tests can
      // address them by their index in the initializer.
      const int row = dialog.GetList().InsertItem(dialog.GetList().GetItemCount(), Qel::CUnicodeString(text));
      dialog.GetList().SetItemImage(row, image);
    }
  }
  ~CFilledLog() {
    // A test may have closed the window already, so it is destroyed only while it still exists.
    if (dialog.IsWindow()) dialog.DestroyWindow();
  }
  CLogDialog dialog;
};

QStringList Selected(Wex::CListCtrl& list) {
  QStringList texts;
  // Starting from -1 includes row 0 in the walk, and a negative result ends it, so the texts come
  // back from top to bottom.
  for (int row = list.GetNextItem(-1, Wex::LVNI_SELECTED); row >= 0; row = list.GetNextItem(row, Wex::LVNI_SELECTED))
    texts << list.GetItemText(row, 0).Q();
  return texts;
}

}  // namespace

TEST_F(ProcessDialog, LongTextsAreCutAndLineBreaksFolded) {
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  // 300 characters exceed what an entry holds: the first 259 are kept and the other 41 dropped.
  const QString longText(300, QChar('x'));
  dialog.AddMessage(Qel::CUnicodeString(longText), PMS_Error);
  dialog.AddMessage("first line\r\nsecond\nthird\rend", PMS_Information);
  const QStringList texts = ListTexts(dialog.GetList());
  ASSERT_EQ(texts.size(), 2);
  EXPECT_EQ(texts[0], longText.left(259));
  // Each carriage return and each line feed becomes one space of its own, so the pair after "first
  // line" leaves two spaces while the lone breaks leave one.
  EXPECT_EQ(texts[1], "first line  second third end");
  EXPECT_EQ(dialog.GetList().GetItemImage(0), CLogDialog::IMAGE_ERROR);
  EXPECT_EQ(dialog.GetList().GetItemImage(1), CLogDialog::IMAGE_NONE);
  // The column grew to show the long entry.
  EXPECT_GT(dialog.GetList().GetColumnWidth(0), 300);
  // The error counter shows 1 although two messages came in, because the information line does not
  // count as an error.
  EXPECT_EQ(dialog.GetDlgItemText(CProcessDialog::IDC_PROCESS_ERRORS).Q(),
            Qel::CMessage("MSG_SH_PROCCESS_ERROR", "1").Q());
}

TEST_F(ProcessDialog, AMessageThatIsNotLoggedStillCountsAndKeepsTheDialogOpen) {
  // Neither warnings nor information are listed with these options, while the next line makes
  // warnings alone a reason to stay open.
  SetLogOptions(true, false, false);
  SetLeaveOn(false, true, false);
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  dialog.AddMessage("a warning nobody lists", PMS_Warning);
  dialog.AddMessage("an information nobody lists", PMS_Information);
  EXPECT_EQ(dialog.GetList().GetItemCount(), 0);
  EXPECT_EQ(dialog.GetWarningCount(), 1);
  EXPECT_EQ(dialog.GetInfoCount(), 1);
  EXPECT_TRUE(dialog.ShouldStayOpen());
  // The same dialog now gives the other answer, so the leave-open options are read when the
  // question is asked, not kept from construction.
  SetLeaveOn(false, false, false);
  EXPECT_FALSE(dialog.ShouldStayOpen());
}

TEST_F(ProcessDialog, NewLinesScrollOnlyWhileTheLastLineIsInView) {
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  dialog.ExpandDetails();
  Wex::CListCtrl& list = dialog.GetList();
  for (int i = 0; i < 100; ++i) dialog.AddMessage(Qel::CUnicodeString(QString("line %1").arg(i)), PMS_Information);
  ASSERT_GT(list.GetCountPerPage(), 0);
  // The top index plus the page size is one past the last full row. With rows 0 to 99, a sum of 99
  // means row 98 is in view, which leaves one row of slack for a partly shown line.
  EXPECT_GE(list.GetTopIndex() + list.GetCountPerPage(), 99) << "the list followed the new lines";
  // A person scrolls up to read; further lines leave the place alone.
  list.EnsureVisible(0, false);
  // The next check means something only if the list really left its end, hence the assertion
  // first.
  ASSERT_EQ(list.GetTopIndex(), 0);
  dialog.AddMessage("line 100", PMS_Information);
  EXPECT_EQ(list.GetTopIndex(), 0);
  // Back at the end, the list follows again.
  list.EnsureVisible(100, false);
  dialog.AddMessage("line 101", PMS_Information);
  // Rows now run from 0 to 101, so the bound moves to 101 with the same slack of one row.
  EXPECT_GE(list.GetTopIndex() + list.GetCountPerPage(), 101);
}

TEST_F(ProcessDialog, StayOpenDecisionTable) {
  struct CRow {
    bool cancelled, detailsShown;
    int errors, warnings, infos;
    bool leaveErrors, leaveWarnings, leaveInfo;
    bool stays;
  };
  // Cancelling or showing the details is enough by itself. Otherwise a severity must have both a
  // count above zero and its own option: two warnings stay open with leaveWarnings, but not with
  // leaveErrors and leaveInfo.
  const CRow rows[] = {
      {false, false, 0, 0, 0, true, true, true, false},  {true, false, 0, 0, 0, false, false, false, true},
      {false, true, 0, 0, 0, false, false, false, true}, {false, false, 1, 0, 0, true, false, false, true},
      {false, false, 1, 0, 0, false, true, true, false}, {false, false, 0, 2, 0, false, true, false, true},
      {false, false, 0, 2, 0, true, false, true, false}, {false, false, 0, 0, 3, false, false, true, true},
      {false, false, 0, 0, 3, true, true, false, false}, {false, false, 1, 1, 1, false, false, false, false},
      {true, true, 1, 1, 1, false, false, false, true},
  };
  for (const CRow& r : rows) {
    SetLeaveOn(r.leaveErrors, r.leaveWarnings, r.leaveInfo);
    // A new dialog for each row starts the counts at zero and clears the cancelled and expanded
    // states of the row before.
    CForegroundProcessDialog dialog("Caption", "Working", nullptr);
    if (r.cancelled) dialog.OnCancel();
    if (r.detailsShown) dialog.ExpandDetails();
    for (int i = 0; i < r.errors; ++i) dialog.AddMessage("e", PMS_Error);
    for (int i = 0; i < r.warnings; ++i) dialog.AddMessage("w", PMS_Warning);
    for (int i = 0; i < r.infos; ++i) dialog.AddMessage("i", PMS_Information);
    EXPECT_EQ(dialog.ShouldStayOpen(), r.stays)
        << "cancelled " << r.cancelled << " details " << r.detailsShown << " counts " << r.errors << r.warnings
        << r.infos << " options " << r.leaveErrors << r.leaveWarnings << r.leaveInfo;
  }
}

TEST_F(ProcessDialog, ProgressOutsideItsRangeIsAnInternalError) {
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  dialog.SetProgress(40);
  EXPECT_EQ(qobject_cast<QProgressBar*>(dialog.GetDlgItem(CProcessDialog::IDC_PROCESS_PROGRESS))->value(), 40);
  // 101 and -1 lie just outside the two ends of the percentage range; both throw rather than being
  // clamped.
  EXPECT_THROW(dialog.SetProgress(101), Qel::CInternalError);
  EXPECT_THROW(dialog.SetProgress(-1), Qel::CInternalError);
}

TEST_F(ProcessDialog, DetailsCollapseToTheTopOfTheListAndCloseTheFindDialog) {
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  dialog.AddMessage("something", PMS_Error);
  EXPECT_TRUE(dialog.AreDetailsCollapsed());
  const int collapsed = dialog.GetSafeHwnd()->height();
  EXPECT_FALSE(dialog.GetList().IsWindowVisible());
  dialog.ToggleDetails();
  EXPECT_FALSE(dialog.AreDetailsCollapsed());
  EXPECT_TRUE(dialog.GetList().IsWindowVisible());
  EXPECT_GT(dialog.GetSafeHwnd()->height(), collapsed + 100);
  EXPECT_EQ(dialog.GetDlgItemText(CProcessDialog::IDC_PROCESS_DETAILS).Q(),
            Qel::CMessage("MSG_SH_PROCCESS_HIDE_DETAILS").Q());
  // The find dialog is opened while the details are shown, so that the collapse below has one to
  // close.
  dialog.SendMessage(Wex::WM_COMMAND, CLogDialog::ID_EDIT_FIND);
  ASSERT_NE(CLogDialog::GetFindDialog(), nullptr);
  dialog.ToggleDetails();
  EXPECT_EQ(CLogDialog::GetFindDialog(), nullptr);
  // The height must return exactly, or repeated toggling would make the window creep.
  EXPECT_EQ(dialog.GetSafeHwnd()->height(), collapsed);
}

TEST_F(ProcessDialog, AWideMessageWidensTheDialogSoThatItsLineReadsWhole) {
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  QWidget* window = dialog.GetSafeHwnd();
  const int before = window->width();
  const QString line = QString("Batch \"Deliveries\": ") + QString(120, QChar('m'));
  // The message arrives while the details are collapsed, so the width it needs must still hold
  // once they are expanded.
  dialog.AddMessage(Qel::CUnicodeString(line), PMS_Warning);
  dialog.ExpandDetails();
  EXPECT_GT(window->width(), before);
  // The dialog may take nine tenths of the available width: on a 1920 pixel area that is 1728.
  const int limit = window->screen()->availableGeometry().width() * 9 / 10;
  // The column fits the list, unless the dialog reached its limit on the screen.
  window->layout()->activate();
  QWidget* list = dialog.GetList().GetSafeHwnd();
  // At the limit the column may be wider than the list, so the fit is checked only below it.
  if (window->width() < limit) {
    EXPECT_LE(dialog.GetList().GetColumnWidth(0), list->contentsRect().width());
  }
  EXPECT_LE(window->width(), limit);
  // Collapsing and expanding again keep the width.
  const int widened = window->width();
  dialog.CollapseDetails();
  dialog.ExpandDetails();
  EXPECT_EQ(window->width(), widened);
}

// Grown for a long line, the dialog can still be made as narrow as it opened, expanded or collapsed: the least
// width a user may drag it to is the template's, not the widest line's.
TEST_F(ProcessDialog, AWidenedDialogCanBeMadeNarrowAgainByTheUser) {
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  QWidget* window = dialog.GetSafeHwnd();
  window->show();
  const int opened = window->width();
  dialog.AddMessage(Qel::CUnicodeString(QString(200, QChar('m'))), PMS_Warning);
  ASSERT_GT(window->width(), opened);
  // Expanded comes twice, so that expanding again after a collapse is also shown not to raise the
  // minimum width.
  for (const bool expanded : {true, false, true}) {
    SCOPED_TRACE(expanded);
    if (expanded)
      dialog.ExpandDetails();
    else
      dialog.CollapseDetails();
    EXPECT_LE(window->minimumWidth(), opened);
    // What a drag of the window's edge asks for.
    window->resize(opened, window->height());
    // Pending layout and resize events run first, since they could push the width back after the
    // resize.
    QCoreApplication::processEvents();
    EXPECT_EQ(window->width(), opened);
    // Widening again gives the next round something to narrow; otherwise it would start at the
    // opening width and prove nothing.
    window->resize(opened + 200, window->height());
  }
}

// A dialog near the screen's right edge that a long message widens to its limit stays on the screen whole.
TEST_F(ProcessDialog, AWidenedDialogStaysOnTheScreen) {
  CForegroundProcessDialog dialog("Caption", "Working", nullptr);
  QWidget* window = dialog.GetSafeHwnd();
  window->show();
  const QRect area = window->screen()->availableGeometry();
  // The frame's right edge starts about 10 pixels inside the area, so growth to the right alone
  // would leave the screen.
  window->move(area.right() - window->frameGeometry().width() - 10, area.top() + 10);
  dialog.ExpandDetails();
  dialog.AddMessage(Qel::CUnicodeString(QString(600, QChar('m'))), PMS_Error);
  EXPECT_EQ(window->width(), area.width() * 9 / 10);
  EXPECT_GE(window->frameGeometry().left(), area.left());
  EXPECT_LE(window->frameGeometry().right(), area.right());
}

TEST_F(ProcessDialog, AFinishWithWarningsOrErrorsShowsThemAndAQuietOneStaysCollapsed) {
  // The value -1 stands for a run without messages, the only one expected to stay collapsed.
  for (const int severity : {int(PMS_Warning), int(PMS_Error), -1}) {
    SCOPED_TRACE(severity);
    CForegroundProcessDialog dialog("Caption", "Working", nullptr);
    if (severity >= 0) dialog.AddMessage("Batch \"B\": no document has a definition.", severity);
    ASSERT_TRUE(dialog.AreDetailsCollapsed());
    dialog.ShowFinished();
    EXPECT_EQ(dialog.AreDetailsCollapsed(), severity < 0);
  }
}

TEST_F(ProcessDialog, FinishedStateSaysCompleteOrCancelled) {
  for (const bool cancel : {false, true}) {
    CForegroundProcessDialog dialog("Caption", "Working", nullptr);
    if (cancel) dialog.OnCancel();
    dialog.ShowFinished();
    EXPECT_EQ(dialog.GetText().Q(), Qel::CMessage(cancel ? "MSG_SH_OPERATION_CANCELED" : "MSG_SH_COMPLETE").Q());
    EXPECT_EQ(dialog.GetDlgItemText(Qel::IDCANCEL).Q(), Qel::CMessage("MSG_SH_BTN_CLOSE").Q());
    // isHidden reads the bar's own state, so the check does not depend on the dialog being on the
    // screen.
    EXPECT_TRUE(dialog.GetDlgItem(CProcessDialog::IDC_PROCESS_PROGRESS)->isHidden());
  }
}

// ---- the log dialog's list commands

TEST_F(ProcessDialog, FindWrapsBothWaysAndReportsATextFoundNowhere) {
  CFilledLog log({{"alpha one", -1}, {"beta", 1}, {"Alpha two", 0}, {"gamma", -1}});
  CLogDialog& dialog = log.dialog;
  Wex::CListCtrl& list = dialog.GetList();

  // The arguments are the text, whether to search down, and whether to match case.
  CLogDialog::SetSearchState("alpha", true, false);
  list.SetItemState(3, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  ASSERT_TRUE(dialog.Search());
  EXPECT_EQ(Selected(list), QStringList{"alpha one"}) << "down from the last entry wraps to the first";
  ASSERT_TRUE(dialog.Search());
  EXPECT_EQ(Selected(list), QStringList{"Alpha two"}) << "without match case both sides are compared in lower case";

  CLogDialog::SetSearchState("alpha", false, false);
  // Index -1 addresses every row. The old selection has to go because a search starts from the
  // selected entry.
  list.SetItemState(-1, 0, Wex::LVIS_SELECTED);
  list.SetItemState(0, Wex::LVIS_SELECTED, Wex::LVIS_SELECTED);
  ASSERT_TRUE(dialog.Search());
  EXPECT_EQ(Selected(list), QStringList{"Alpha two"}) << "up from the first entry wraps to the last";

  // Matching case passes over "alpha one" in row 0 and stops at "Alpha two" in row 2.
  CLogDialog::SetSearchState("Alpha", true, true);
  list.SetItemState(-1, 0, Wex::LVIS_SELECTED);
  ASSERT_TRUE(dialog.Search());
  EXPECT_EQ(Selected(list), QStringList{"Alpha two"}) << "with no selection, down starts at the first entry";

  // Earlier records are dropped so that the count of one below belongs to the failed search alone.
  messages.Handler().Clear();
  CLogDialog::SetSearchState("delta", true, false);
  EXPECT_FALSE(dialog.Search());
  // A failed search also clears the selection, here the "Alpha two" left by the previous one.
  EXPECT_TRUE(Selected(list).isEmpty());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), Qel::CMessage("MSG_SH_TEXT_NOT_FOUND").Q());
}

TEST_F(ProcessDialog, FindNextThroughTheCommandUsesTheSharedSearch) {
  CFilledLog log({{"one", -1}, {"two", -1}, {"one again", -1}});
  CLogDialog::SetSearchState("one", true, false);
  log.dialog.SendMessage(Wex::WM_COMMAND, CLogDialog::ID_EDIT_FIND_NEXT);
  EXPECT_EQ(Selected(log.dialog.GetList()), QStringList{"one"});
  // The second command continues below the entry found by the first, passing "two" to reach row 2.
  log.dialog.SendMessage(Wex::WM_COMMAND, CLogDialog::ID_EDIT_FIND_NEXT);
  EXPECT_EQ(Selected(log.dialog.GetList()), QStringList{"one again"});
}

TEST_F(ProcessDialog, SearchingAnEmptyListIsAnInternalError) {
  CFilledLog log({});
  CLogDialog::SetSearchState("x", true, false);
  // An empty list is a caller's mistake and throws, unlike a text not found, which returns false
  // and tells the user.
  EXPECT_THROW(log.dialog.Search(), Qel::CInternalError);
}

TEST_F(ProcessDialog, CopyAndSaveGiveTheEntriesInOrderWithTheirSeverity) {
  CFilledLog log({{"disk full", 0}, {"slow scanner", 1}, {"12 pages", -1}});
  const QStringList expected = {Qel::CMessage("MSG_SH_PROCESSING_ERROR", "disk full").Q(),
                                Qel::CMessage("MSG_SH_PROCESSING_WARNING", "slow scanner").Q(), "12 pages"};
  log.dialog.SendMessage(Wex::WM_COMMAND, CLogDialog::ID_EDIT_SELECT_ALL);
  log.dialog.SendMessage(Wex::WM_COMMAND, CLogDialog::ID_EDIT_COPY);
  // Every copied entry ends with a carriage return and line feed, the last one included.
  EXPECT_EQ(QGuiApplication::clipboard()->text(), expected.join("\r\n") + "\r\n");

  const QString path = QDir(QvTest::NewTempDir()).filePath("log.txt");
  // The export command blocks in a modal file dialog, so the answer is queued beforehand and runs
  // inside that dialog's event loop.
  QTimer::singleShot(0, [path] {
    auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(box, nullptr);
    box->selectFile(path);
    // accept is a protected slot of QFileDialog, so it is invoked by name.
    QMetaObject::invokeMethod(box, "accept");
  });
  log.dialog.SendMessage(Wex::WM_COMMAND, CLogDialog::ID_LOG_EXPORT);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  // Unlike the clipboard text, the file separates entries with bare line feeds: a carriage return
  // would remain in the parts and break the comparison. Empty parts are skipped, so a final line
  // break does not matter.
  EXPECT_EQ(QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts), expected);
}

}  // namespace QV_FILE_NS
