// One foreground engine run: progress numbers, messages of the run, the object library's boxes, the
// file-exists question, and a real import of pages with its screenshot.

#include "ProcessDialogTestSupport.h"

#include "Dialogs/Export/FileExistsDialog.h"
#include "PdfImport.h"
#include "Project/BatchProcess.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QDialog>
#include <QPointer>
#include <QKeyEvent>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QPdfWriter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace QV_FILE_NS {

using namespace ProcessTest;
using ProcessTest::CProject;

namespace {

// Starts with the leave-open options off, so a run without errors can finish without anybody
// closing its dialog. The base constructor has already made the settings that SetLeaveOn writes
// to.
class BatchProcess : public CProcessFixture {
protected:
  BatchProcess() { SetLeaveOn(false, false, false); }
};

// Reads the value from the Qt widget behind the dialog control, so it works only while the dialog
// exists, that is before Finish.
int BarPosition(CBatchProcess& run) {
  return qobject_cast<QProgressBar*>(run.GetDialog()->GetDlgItem(CProcessDialog::IDC_PROCESS_PROGRESS))->value();
}

// Answers the file-exists question that opens next with a button and the apply-to-all box.
void AnswerFileExists(Wex::UINT button, bool applyToAll, QStringList* asked) {
  // Captures by copy, as the callback runs from a timer after this function has returned. The list
  // behind asked is still the caller's and has to live until the question is answered.
  WhenShown("IDD_SH_EXPORT_FILE_EXISTS", [=](QWidget* window) {
    // Text and check box are dealt with before the click, because the click closes the question.
    if (asked) *asked << window->findChild<QLabel*>("questionText")->text();
    window->findChild<QCheckBox*>("applyToAll")->setChecked(applyToAll);
    // The buttons are told apart by the control number kept in their ctrlId property, so the test
    // does not depend on their captions.
    for (QPushButton* b : window->findChildren<QPushButton*>())
      if (b->property("ctrlId").toUInt() == button) b->click();
  });
}

}  // namespace

TEST_F(BatchProcess, ProgressNumbersOfTheRun) {
  struct CSetProgress {
    int done, total, position;
    QString text;
  };
  // The percentage is cut, not rounded: 3 of 7 is 42.8 and shows as 42, 1 of 3 shows as 33. The
  // template receives the number done and the number remaining, so 3 of 7 reads "3|4".
  for (const CSetProgress& c : {CSetProgress{3, 7, 42, "3|4"}, CSetProgress{0, 1, 0, "0|1"},
                                CSetProgress{7, 7, 100, "7|0"}, CSetProgress{1, 3, 33, "1|2"}}) {
    // A fresh run for each case. It has to be gone before the next one is made, since only one may
    // live at a time.
    CBatchProcess run("%1|%2", "Caption", "Text");
    run.SetProgress(c.done, c.total, true);
    EXPECT_EQ(BarPosition(run), c.position) << c.done << "/" << c.total;
    EXPECT_EQ(run.GetDialog()->GetText().Q(), c.text);
    run.Finish(true);
  }
  struct CItem {
    int done, left, low, high, percent, position;
  };
  // The number left includes the item being started, so 2 done and 1 left make 3 in all. Its range
  // is 2/3 to 3/3, cut to 66 and 100, and 50 percent of it lands on 66 + 17 = 83. With 3 done and
  // 7 left the range is 30 to 40, and 99 percent gives 39. When both numbers are 0 the item has
  // the whole bar.
  for (const CItem& c : {CItem{0, 0, 0, 100, 0, 0}, CItem{2, 1, 66, 100, 50, 83}, CItem{2, 1, 66, 100, 100, 100},
                         CItem{0, 4, 0, 25, 50, 12}, CItem{3, 7, 30, 40, 99, 39}}) {
    CBatchProcess run("%1|%2", "Caption", "Text");
    run.OnItemStarted(nullptr, "item", c.done, c.left);
    EXPECT_EQ(run.GetItemLow(), c.low);
    EXPECT_EQ(run.GetItemHigh(), c.high);
    EXPECT_EQ(BarPosition(run), c.low) << "an item starts at the low end of its range";
    EXPECT_EQ(run.GetDialog()->GetText().Q(), QString("%1|%2").arg(c.done).arg(c.left));
    run.SetItemProgress(nullptr, c.percent);
    EXPECT_EQ(BarPosition(run), c.position) << c.done << "+" << c.left << " at " << c.percent;
    run.Finish(true);
  }
  // A scanner's feeder cannot say what is left: each page fills the bar and the line says what is done.
  CBatchProcess scan("%1|%2", "Caption", "Text");
  // A remaining count of -1 means unknown. The item then gets the full range from 0 to 100, and a
  // different text is used so that the -1 never reaches the user.
  scan.OnItemStarted(nullptr, "page", 2, -1);
  EXPECT_EQ(scan.GetItemLow(), 0);
  EXPECT_EQ(scan.GetItemHigh(), 100);
  EXPECT_EQ(scan.GetDialog()->GetText(), Qel::CError("MSG_SH_PROCESS_PROGRESS_OPEN_END", {"2"}).GetMessageText());
  EXPECT_FALSE(scan.GetDialog()->GetText().Q().contains("-1"));
  scan.SetItemProgress(nullptr, 50);
  EXPECT_EQ(BarPosition(scan), 50);
  scan.Finish(true);
}

TEST_F(BatchProcess, ValuesOutsideTheirRangesAreInternalErrors) {
  CBatchProcess run("%1|%2", "Caption", "Text");
  EXPECT_THROW(run.SetProgress(4, 3, false), Qel::CInternalError);
  // A total of 0 is refused here, although OnItemStarted accepts 0 done and 0 left.
  EXPECT_THROW(run.SetProgress(0, 0, false), Qel::CInternalError);
  EXPECT_THROW(run.SetProgress(-1, 3, false), Qel::CInternalError);
  // The percentage of a single item ends at 100, whatever its range on the bar is.
  EXPECT_THROW(run.SetItemProgress(nullptr, 101), Qel::CInternalError);
  run.Finish(true);
}

TEST_F(BatchProcess, ASecondLiveRunIsAnInternalError) {
  {
    CBatchProcess run("%1|%2", "Caption", "Text");
    EXPECT_EQ(CBatchProcess::GetCurrent(), &run);
    // The constructor itself throws, and the failed attempt must not disturb the registration of
    // the first run, as the next line checks.
    EXPECT_THROW(CBatchProcess("%1|%2", "Second", "Text"), Qel::CInternalError);
    EXPECT_EQ(CBatchProcess::GetCurrent(), &run);
    run.Finish(true);
  }
  // Once the first run is finished and destroyed the place is free, and another run can be made.
  EXPECT_EQ(CBatchProcess::GetCurrent(), nullptr);
  CBatchProcess next("%1|%2", "Caption", "Text");
  next.Finish(true);
}

TEST_F(BatchProcess, BoxesOfTheObjectLibraryBecomeErrorsOfTheLogEvenWhenQuiet) {
  for (const bool quiet : {false, true}) {
    // The message handler belongs to the fixture and lives through both passes, so the "After" box
    // of the first pass would spoil the counts of the second.
    messages.Handler().Clear();
    CBatchProcess run("%1|%2", "Caption", "Text", false, quiet);
    // The run answers with the default button instead of asking: the first one, Yes, for this box,
    // and the second one, Cancel, for the next because of MB_DEFBUTTON2.
    EXPECT_EQ(Qel::MessageBoxW("Disk full", Qel::MB_YESNO | Qel::MB_ICONQUESTION), Qel::IDYES);
    EXPECT_EQ(Qel::MessageBoxW("Retry?", Qel::MB_RETRYCANCEL | Qel::MB_DEFBUTTON2), Qel::IDCANCEL);
    // Goes through the handler directly to cover its second entry point, the one that takes an
    // icon; it must be logged just like the others.
    Qel::GetCurrentMessageHandler()->ShowMessageWithIcon(nullptr, "With icon", {}, Qel::MB_OK, "IDI_X");
    EXPECT_TRUE(messages.Records().empty()) << "no box was shown";
    EXPECT_EQ(run.GetDialog()->GetErrorCount(), 3);
    run.GetDialog()->ExpandDetails();
    EXPECT_EQ(ListTexts(run.GetDialog()->GetList()), (QStringList{"Disk full", "Retry?", "With icon"}));
    // Queued before Finish because Finish may wait for the dialog to be closed. The timer then
    // fires inside that wait and presses Close.
    QTimer::singleShot(0, [&run] { run.GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL); });
    run.Finish(true);
    // After the run, boxes reach the handler of before again.
    Qel::MessageBoxW("After");
    EXPECT_EQ(messages.Records().size(), 1u);
  }
}

TEST_F(BatchProcess, ARunWithErrorsStaysOpenAndNeverSaysOnlyComplete) {
  // Set before the run, so that a single error is enough to keep the dialog open in Finish.
  SetLeaveOn(true, false, false);
  CBatchProcess run("%1|%2", "Caption", "Text", false, true);
  Qel::MessageBoxW("Export target refused the file");
  bool sawFinished = false;
  QTimer::singleShot(0, [&] {
    // Runs while Finish is waiting. The dialog must still exist and say that the run is complete,
    // and the error line beside it must give the count. If Finish returned without waiting,
    // sawFinished would stay false.
    sawFinished = run.GetDialog()->IsWindow() && run.GetDialog()->GetText() == Qel::CMessage("MSG_SH_COMPLETE");
    EXPECT_EQ(run.GetDialog()->GetDlgItemText(CProcessDialog::IDC_PROCESS_ERRORS).Q(),
              Qel::CMessage("MSG_SH_PROCCESS_ERROR", "1").Q());
    run.GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  });
  run.Finish(true);
  EXPECT_TRUE(sawFinished) << "the dialog waited for Close with the error counted";
  EXPECT_FALSE(run.GetDialog()->IsWindow());
}

TEST_F(BatchProcess, EngineMessagesAreLoggedWithTheirObjects) {
  CProject project;
  Qel::CPtr<FormsController::IDocument> document = project.batch->GetDocuments()->AddNew("Doc 7");
  CBatchProcess run("%1|%2", "Caption", "Text");
  run.GetDialog()->ExpandDetails();
  // A message about an object is logged with the name of that object in front and counts as a
  // warning. It also gets the answer OK without a box.
  EXPECT_EQ(run.ShowMessage(document.Get(), nullptr, "low contrast", "c", Qel::MB_OKCANCEL), Qel::IDOK);
  EXPECT_TRUE(run.ReportError(nullptr, Qel::CError("ERR_EN_IMPORT_FAILED", {"x.png"})));
  // With no object there is no prefix, and the line adds to neither counter: the log has three
  // entries but one warning and one error.
  run.ReportPageMessage(nullptr, "plain");
  EXPECT_EQ(ListTexts(run.GetDialog()->GetList()),
            (QStringList{"Doc 7: low contrast", Qel::CError("ERR_EN_IMPORT_FAILED", {"x.png"}).GetMessageText().Q(),
                         "plain"}));
  EXPECT_EQ(run.GetDialog()->GetWarningCount(), 1);
  EXPECT_EQ(run.GetDialog()->GetErrorCount(), 1);
  // From here on the run cannot be cancelled: the button goes grey and the text replaces the
  // progress line.
  run.SetUncancellableText("Saving");
  EXPECT_FALSE(run.GetDialog()->GetDlgItem(Qel::IDCANCEL)->isEnabled());
  EXPECT_EQ(run.GetDialog()->GetText().Q(), "Saving");
  QTimer::singleShot(0, [&run] { run.GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL); });
  run.Finish(true);
}

TEST_F(BatchProcess, CancelInTheDialogAbortsTheRun) {
  CBatchProcess run("%1|%2", "Caption", "Text");
  EXPECT_FALSE(run.IsAborted(nullptr));
  // During the run this command only asks for the abort, and the dialog stays. The same command
  // queued below serves to close the dialog if Finish waits.
  run.GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL);
  EXPECT_TRUE(run.IsAborted(nullptr));
  QTimer::singleShot(0, [&run] { run.GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL); });
  run.Finish(false);
}

TEST_F(BatchProcess, FileExistsApplyToAllReusesTheAnswer) {
  CBatchProcess run("%1|%2", "Caption", "Text");
  QStringList asked;
  // Arranged before the call, because ShowMessage does not return until the question has been
  // answered.
  AnswerFileExists(CFileExistsDialog::IDC_ANSWER_2, false, &asked);
  EXPECT_EQ(run.ShowMessage(nullptr, nullptr, "/out/a.csv", {}, CBatchProcess::MB_FILE_EXISTS), 2);
  // The first answer came without the tick and so was not kept, which is why the second file is
  // asked about again. This answer is kept.
  AnswerFileExists(CFileExistsDialog::IDC_ANSWER_1, true, &asked);
  EXPECT_EQ(run.ShowMessage(nullptr, nullptr, "/out/b.csv", {}, CBatchProcess::MB_FILE_EXISTS), 1);
  // Nobody answers the third: the first answer with the box ticked is the last one shown.
  EXPECT_EQ(
      run.ShowMessage(nullptr, nullptr, "/out/c.csv", {}, unsigned(CBatchProcess::MB_FILE_EXISTS) | Qel::MB_YESNO), 1);
  // Two questions for three files: the third call returned the stored answer, although its flags
  // also carried MB_YESNO.
  EXPECT_EQ(asked, (QStringList{Qel::CMessage("MSG_SH_EXPORT_FILE_EXISTS", "/out/a.csv").Q(),
                                Qel::CMessage("MSG_SH_EXPORT_FILE_EXISTS", "/out/b.csv").Q()}));
  EXPECT_FALSE(run.IsAborted(nullptr));
  run.Finish(true);
}

TEST_F(BatchProcess, ClosingTheFileExistsQuestionCancelsTheRun) {
  CBatchProcess run("%1|%2", "Caption", "Text");
  // Closes the window as its title bar would, without choosing any answer. The run takes that as a
  // cancel and not as a reply for this one file.
  WhenShown("IDD_SH_EXPORT_FILE_EXISTS", [](QWidget* window) { window->close(); });
  EXPECT_EQ(run.ShowMessage(nullptr, nullptr, "/out/a.csv", {}, CBatchProcess::MB_FILE_EXISTS),
            CBatchProcess::NO_ANSWER);
  EXPECT_TRUE(run.IsCancelled());
  EXPECT_TRUE(run.IsAborted(nullptr));
  run.Finish(true);
}

// A question closed from inside a command is hidden and deleted only once the command returns, and may still be the
// active window when the next run starts: the run's dialog, and the questions over it, must outlive it.
TEST_F(BatchProcess, ARunStartedWhileAClosedQuestionAwaitsDeletionKeepsItsDialog) {
  // A guarded pointer that becomes null when the widget is destroyed, which is how the test later
  // sees that the deletion took place.
  QPointer<QWidget> closed = new QDialog;
  closed->setObjectName("IDD_SH_EXPORT_FILE_EXISTS");
  closed->show();
  QApplication::setActiveWindow(closed);
  closed->hide();
  // Hiding the window may have passed the activation on, so it is made active again to get the
  // case under test: an active window that is hidden.
  QApplication::setActiveWindow(closed);
  CBatchProcess run("%1|%2", "Caption", "Text");
  // Deletion waits for an event loop, and the next one to run is that of the question below. The
  // old window therefore dies while the new question is open.
  closed->deleteLater();
  // The old window has the same object name, but it is hidden, and the search takes only visible
  // windows.
  WhenShown("IDD_SH_EXPORT_FILE_EXISTS", [](QWidget* window) { window->close(); });
  EXPECT_EQ(run.ShowMessage(nullptr, nullptr, "/out/a.csv", {}, CBatchProcess::MB_FILE_EXISTS),
            CBatchProcess::NO_ANSWER);
  // Proves that the deletion really fell within the call. Without it the check of the dialog below
  // would say nothing.
  EXPECT_TRUE(closed.isNull());
  ASSERT_TRUE(run.GetDialog()->IsWindow());
  run.Finish(true);
}

TEST_F(BatchProcess, EnterDoesNotAnswerTheFileExistsQuestion) {
  CFileExistsDialog dialog(nullptr, "/out/a.csv");
  WhenShown("IDD_SH_EXPORT_FILE_EXISTS", [](QWidget* window) {
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Sent to the check box, which is where the focus may be; a Return that the box does not use
    // goes on to the dialog, which must not accept it.
    QApplication::sendEvent(window->findChild<QCheckBox*>("applyToAll"), &enter);
    // Closes the question in a later event. Had Enter been accepted, DoModal would already have
    // its IDOK by then and the check would fail.
    QTimer::singleShot(0, [window] { window->close(); });
  });
  EXPECT_NE(dialog.DoModal(), Qel::IDOK);
}

namespace {

// A run that takes a picture of its dialog half-way through.
class CPhotographedRun : public CBatchProcess {
public:
  using CBatchProcess::CBatchProcess;
  // The base call comes first, as it sets the range in which the 40 percent are placed. With 31
  // done and 19 left that range is 62 to 64.
  void OnItemStarted(Qel::IObject* target, const Qel::CUnicodeString& name, int done, int left) override {
    CBatchProcess::OnItemStarted(target, name, done, left);
    SetItemProgress(target, 40);
    // Far enough into the fifty files for both broken ones, 12 and 27, to have been reported, so
    // the opened details have something to show.
    if (done == 31) {
      GetDialog()->ExpandDetails();
      ContinueProcessing();
      picture = GetDialog()->GetSafeHwnd()->grab();
    }
  }
  // Stays null unless the item with 31 done was reached, which the test uses as its check that the
  // import got that far.
  QPixmap picture;
};

}  // namespace

TEST_F(BatchProcess, ARealImportOfFiftyPagesWithItsScreenshot) {
  CProject project;
  const QString folder = QvTest::NewTempDir();
  Qel::CArray<Qel::CUnicodeString> files = WritePages(folder, 50);
  // Two files that are no images: the run reports them and goes on.
  for (int broken : {12, 27}) {
    // The pages are numbered from 1 and the array from 0, so 12 stands for files[11], which is
    // page-012.png. Truncating replaces the good image under its old name.
    QFile file(files[broken - 1].Q());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("not an image");
  }
  SetLeaveOn(true, false, false);
  CPhotographedRun run(Qel::CMessage("MSG_SH_FILE_PROCESS_PROGRESS"), Qel::CMessage("MSG_EN_ADDING_IMAGE_FILES"),
                       Qel::CMessage("MSG_EN_ADDING_IMAGE_FILES"));
  project.batch->AddImageFiles(files, nullptr, &run, nullptr, 0);
  // Each readable image becomes a document of its own, so 50 files less the 2 broken ones leave
  // 48.
  EXPECT_EQ(project.batch->GetDocumentCount(), 48);
  EXPECT_EQ(run.GetDialog()->GetErrorCount(), 2);
  ASSERT_FALSE(run.picture.isNull());
  const QString path = QDir(ScreensDir()).filePath("progress-import.png");
  EXPECT_TRUE(run.picture.save(path));
  // The two errors keep the dialog open under the option set above, so Finish needs somebody to
  // close it.
  QTimer::singleShot(0, [&run] { run.GetDialog()->SendMessage(Wex::WM_COMMAND, Qel::IDCANCEL); });
  run.Finish(true);
  EXPECT_FALSE(run.GetDialog()->IsWindow());
}

namespace {

// A run that notes each text its dialog shows.
class CTextRecordingRun : public CBatchProcess {
public:
  using CBatchProcess::CBatchProcess;
  // Each override calls the base first and notes the text afterwards, since it is the base call
  // that updates the dialog.
  void OnItemStarted(Qel::IObject* target, const Qel::CUnicodeString& name, int done, int left) override {
    CBatchProcess::OnItemStarted(target, name, done, left);
    Note();
  }
  void OnObjectCreated(Qel::IObject* parent, Qel::IObject* object, int index) override {
    CBatchProcess::OnObjectCreated(parent, object, index);
    Note();
  }
  void OnItemFinished(Qel::IObject* item) override {
    CBatchProcess::OnItemFinished(item);
    Note();
  }
  void Note() {
    const QString text = GetDialog()->GetText().Q();
    // A text is added only when it differs from the last one, so the list shows the changes in
    // order and not the number of callbacks.
    if (texts.isEmpty() || texts.back() != text) texts << text;
  }
  QStringList texts;
};

}  // namespace

// A long PDF file is one file for as long as its pages take: the foreground import's text counts the pages stored
// as its parts go in, not only the files (which said "Files added: 0, remaining: 2" until the file was done).
TEST_F(BatchProcess, AForegroundImportCountsThePagesOfALongFileAsTheyAreStored) {
  CProject project;
  const QString folder = QvTest::NewTempDir();
  // Two full parts and a rest of three pages, so the count has at least two stops before the file
  // is complete.
  const int pdfPages = 2 * FormsController::PdfPagesPerPart + 3;
  const QString pdf = folder + "/long.pdf";
  {
    // The block ends the painter and then the writer before the import, so the file on disk is
    // complete when it is read.
    QPdfWriter writer(pdf);
    // At 72 dots per inch a drawing unit is one point, so the rectangles below use the same
    // measure as the page size.
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(200, 280), QPageSize::Point));
    writer.setPageMargins(QMarginsF());
    QPainter painter(&writer);
    for (int i = 0; i < pdfPages; ++i) {
      // The writer begins with a page already open; a call before the first number would put a
      // blank page in front.
      if (i > 0) writer.newPage();
      painter.drawText(QRectF(0, 0, 200, 140), Qt::AlignCenter, QString::number(i + 1));
    }
  }
  const Qel::CArray<Qel::CUnicodeString> files = {pdf, WritePage(folder, 1)};
  const QString progress = Qel::GetMessageText("MSG_SH_IMPORT_FILE_PROGRESS").Q();
  const auto text = [&](int done, int left, int pages) { return QString(progress).arg(done).arg(left).arg(pages); };
  Qel::CArray<Qel::CPtr<FormsController::IPage>> added;
  CTextRecordingRun run(Qel::GetMessageText("MSG_SH_IMPORT_FILE_PROGRESS"), "Adding", "Adding");
  // The run asks this function for the number of stored pages, and the import fills the same array
  // while it works. The array is declared before the run and so outlives the reference to it.
  run.CountStoredPages(files.GetSize(), [&added] { return added.GetSize(); });
  EXPECT_EQ(run.GetDialog()->GetText().Q(), text(0, 2, 0)) << "the count shows from the start";
  project.batch->AddImageFiles(files, &added, &run, nullptr, 0);
  run.Finish(true);
  // All pages of the PDF and the one page of the image file.
  ASSERT_EQ(added.GetSize(), pdfPages + 1);
  // While the file was read: no file done yet, some of its pages stored, and more of them part by part.
  QList<int> whileRead;
  // Stops short of the full page count: the texts looked for are those with pages already stored
  // while no file is counted as done.
  for (int pages = 1; pages < pdfPages; ++pages)
    if (run.texts.contains(text(0, 2, pages))) whileRead << pages;
  // One such count could be a single jump; two different ones show that the number grew while the
  // file was being read.
  EXPECT_GE(whileRead.size(), 2) << run.texts.join(" | ").toStdString();
  // Each file as it is done: counted done, with all of its pages.
  EXPECT_TRUE(run.texts.contains(text(1, 1, pdfPages))) << run.texts.join(" | ").toStdString();
  // The last text must have both files done, none left, and the image's page added to those of the
  // PDF.
  EXPECT_EQ(run.texts.back(), text(2, 0, pdfPages + 1)) << run.texts.join(" | ").toStdString();
}

}  // namespace QV_FILE_NS
