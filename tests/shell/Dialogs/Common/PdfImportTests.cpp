// PDF files added to a batch of a project file: their pages drawn and kept, and a protected file opened with the
// password typed into the real prompt (right, wrong then right, Skip, Cancel); a damaged file named while the others
// go in. Protected fixtures are made with qpdf.

#include "Dialogs/Common/ImageLoadingCallback.h"
#include "Frame/ShellUICallback.h"
#include "EngineAddImages.h"
#include "EngineObjects.h"
#include "EngineTasks.h"
#include "QelMessage.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A PDF of the pages given, each with its number written large, A5 at 100 dpi to stay quick to draw.
QString MakePdf(const QString& path, int pages) {
  QPdfWriter writer(path);
  writer.setResolution(100);
  writer.setPageSize(QPageSize(QPageSize::A5));
  QPainter painter(&writer);
  QFont font = painter.font();
  font.setPixelSize(120);
  painter.setFont(font);
  for (int i = 0; i < pages; ++i) {
    if (i > 0) writer.newPage();
    painter.drawText(QRect(0, 0, 400, 400), Qt::AlignCenter, QString::number(i + 1));
  }
  painter.end();
  return path;
}

// The same file protected with a user password (AES-256) by qpdf; empty when qpdf is missing.
QString Protect(const QString& plain, const QString& password) {
  const QString qpdf = QStandardPaths::findExecutable("qpdf");
  if (qpdf.isEmpty()) return {};
  const QString out = plain.left(plain.size() - 4) + "-protected.pdf";
  QProcess process;
  process.start(qpdf, {"--encrypt", password, "owner-" + password, "256", "--", plain, out});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
  return out;
}

// Answers each password prompt that opens, in turn: a password typed and OK, "skip", or "cancel".
class CPromptAnswers : public QObject {
public:
  explicit CPromptAnswers(QStringList answers) : m_answers(std::move(answers)) {
    // Checked on every turn of the prompt's own modal loop, not on a clock.
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] { Answer(); });
    m_timer.start();
  }
  struct CShown {
    QString prompt;
    QString password;
    bool okEnabledWhenEmpty = true;
    bool hidden = false;
  };
  std::vector<CShown> shown;

private:
  void Answer() {
    auto* dialog = qobject_cast<CImageOpenPasswordDialog*>(QApplication::activeModalWidget());
    // Each prompt is a new dialog, maybe at the address of the one before: it is marked once answered.
    if (!dialog || dialog->property("answered").toBool()) return;
    dialog->setProperty("answered", true);
    CShown s;
    s.prompt = dialog->Prompt()->text();
    s.password = dialog->PasswordEdit()->text();
    s.hidden = dialog->PasswordEdit()->echoMode() == QLineEdit::Password;
    dialog->PasswordEdit()->clear();
    s.okEnabledWhenEmpty = dialog->OkButton()->isEnabled();
    shown.push_back(s);
    const QString answer = m_answers.value(int(shown.size()) - 1, "cancel");
    if (answer == "skip") return dialog->SkipButton()->click();
    if (answer == "cancel") return dialog->CancelButton()->click();
    dialog->PasswordEdit()->setText(answer);
    dialog->OkButton()->click();
  }
  QStringList m_answers;
  QTimer m_timer;
};

class PdfPages : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    folder = QvTest::NewTempDir();
    plain = MakePdf(folder + "/two.pdf", 2);
    protectedPdf = Protect(MakePdf(folder + "/three.pdf", 3), "s3cret-ü");
    if (protectedPdf.isEmpty()) GTEST_SKIP() << "qpdf is not installed (Debian package qpdf)";
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Pdf", 0);
    batch = project->GetBatches()->AddNew("Monday");
  }
  void TearDown() override {
    batch = nullptr;
    if (project) project->CloseProject();
  }
  // Adds the files as the explorers do, with the real prompt over no window.
  void Add(const QStringList& files, CImageLoadingCallback& passwords, std::optional<Qel::CError>* error = nullptr) {
    Qel::CArray<Qel::CUnicodeString> list;
    for (const QString& f : files) list.push_back(f);
    CImageLoadingCallbackScope scope(&passwords);
    try {
      AddImageFiles(*batch, list, nullptr, nullptr, nullptr, nullptr, nullptr);
    } catch (const Qel::CError& e) {
      if (!error) throw;
      *error = e;
    }
  }
  QString folder, plain, protectedPdf;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IBatch> batch;
};

}  // namespace

TEST_F(PdfPages, APlainPdfGivesItsPagesDrawnAtScanResolution) {
  CImageLoadingCallback passwords(nullptr);
  CPromptAnswers answers({});
  Add({plain}, passwords);
  EXPECT_TRUE(answers.shown.empty());
  ASSERT_EQ(batch->GetPageCount(), 2);
  ASSERT_EQ(batch->GetDocumentCount(), 1);
  const Qel::CPtr<IPage> page = batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(1);
  const QImage image = page->GetImage();
  ASSERT_FALSE(image.isNull());
  // A5 at 300 dpi.
  EXPECT_NEAR(image.width(), 1748, 2);
  EXPECT_NEAR(image.height(), 2480, 2);
}

TEST_F(PdfPages, AProtectedPdfOpensWithTheRightPasswordAndAsksAgainAfterAWrongOne) {
  struct Case {
    const char* name;
    QStringList answers;
    int prompts;
    int pages;
  };
  const Case cases[] = {
      {"right at once", {"s3cret-ü"}, 1, 3},
      {"wrong, then right", {"nope", "s3cret-ü"}, 2, 3},
  };
  for (const Case& c : cases) {
    const int before = batch->GetPageCount();
    CImageLoadingCallback passwords(nullptr);
    CPromptAnswers answers(c.answers);
    Add({protectedPdf}, passwords);
    ASSERT_EQ(int(answers.shown.size()), c.prompts) << c.name;
    EXPECT_EQ(batch->GetPageCount() - before, c.pages) << c.name;
    const QString name = QFileInfo(protectedPdf).fileName();
    EXPECT_EQ(answers.shown[0].prompt, Qel::CMessage("MSG_SH_PROHIBITION_ON_COPYING", name).Q());
    EXPECT_TRUE(answers.shown[0].password.isEmpty());
    for (const auto& s : answers.shown) {
      EXPECT_FALSE(s.okEnabledWhenEmpty) << "OK with an empty password";
      EXPECT_TRUE(s.hidden);
    }
    if (c.prompts > 1) {
      // The prompt says the password did not open the file, and starts from the one typed.
      EXPECT_EQ(answers.shown[1].prompt, Qel::CMessage("MSG_SH_DOCUMENT_PASSWORD_WRONG", name).Q());
      EXPECT_EQ(answers.shown[1].password, "nope");
    }
    EXPECT_TRUE(passwords.SkippedFiles().isEmpty());
    EXPECT_FALSE(passwords.IsCancelled());
  }
}

TEST_F(PdfPages, SkipLeavesOutTheFileByNameAndCancelKeepsThePagesAddedBefore) {
  {
    CImageLoadingCallback passwords(nullptr);
    CPromptAnswers answers({"skip"});
    Add({plain, protectedPdf}, passwords);
    EXPECT_EQ(answers.shown.size(), 1u);
    EXPECT_EQ(batch->GetPageCount(), 2);
    EXPECT_EQ(passwords.SkippedFiles(), QStringList{QFileInfo(protectedPdf).fileName()});
    EXPECT_FALSE(passwords.IsCancelled());
  }
  {
    const QString after = MakePdf(folder + "/z-after.pdf", 1);
    CImageLoadingCallback passwords(nullptr);
    CPromptAnswers answers({"cancel"});
    Add({plain, protectedPdf, after}, passwords);
    EXPECT_EQ(answers.shown.size(), 1u);
    EXPECT_TRUE(passwords.IsCancelled());
    // The file before stays in; the one after was never added.
    EXPECT_EQ(batch->GetPageCount(), 4);
    EXPECT_TRUE(passwords.SkippedFiles().isEmpty());
  }
}

TEST_F(PdfPages, ADamagedPdfIsNamedAndTheOtherFilesGoIn) {
  QFile whole(plain);
  ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
  const QByteArray bytes = whole.readAll();
  QFile cut(folder + "/cut.pdf");
  ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
  cut.write(bytes.left(bytes.size() / 3));
  cut.close();
  CImageLoadingCallback passwords(nullptr);
  std::optional<Qel::CError> error;
  Add({cut.fileName(), plain}, passwords, &error);
  ASSERT_TRUE(error.has_value());
  EXPECT_TRUE(error->GetMessageText().Q().contains("cut.pdf")) << error->GetMessageText().Q().toStdString();
  EXPECT_EQ(batch->GetPageCount(), 2);
}

// With "RunBackgroundTasks" on, Add Images and drops run as a background task: its worker asks through the prompt of
// the call that started it, on the user-interface thread, and waits for the answer; the file goes in at its place.
TEST_F(PdfPages, ABackgroundRunAsksForThePasswordOnTheInterfaceThreadAndWaits) {
  struct Case {
    const char* name;
    QStringList answers;
    int prompts;
    int pagesAdded;
    int state;
    const char* messageKey;  // one message of the task, naming the protected file
  };
  const Case cases[] = {
      {"right at once", {"s3cret-ü"}, 1, 2 + 3 + 1, BTS_Done, "MSG_EN_FILE_IMPORTED"},
      {"wrong, then right", {"nope", "s3cret-ü"}, 2, 2 + 3 + 1, BTS_Done, "MSG_EN_FILE_IMPORTED"},
      {"skip", {"skip"}, 1, 2 + 1, BTS_EndedNotAll, "MSG_EN_PROTECTED_FILE_SKIPPED"},
      // The file before is kept; the one after never goes in.
      {"cancel", {"cancel"}, 1, 2, BTS_Cancelled, nullptr},
  };
  const QString after = MakePdf(folder + "/z-after.pdf", 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = batch->GetPageCount();
    CImageLoadingCallback passwords(nullptr);
    CPromptAnswers answers(c.answers);
    Qel::CPtr<IBackgroundTask> task;
    {
      CImageLoadingCallbackScope scope(&passwords);
      Qel::CArray<Qel::CUnicodeString> list{plain, protectedPdf, after};
      task = StartAddImageFiles(*batch, list, nullptr, nullptr, nullptr);
      ASSERT_TRUE(task);
      // The caller watches the task while the scope lives, as the explorers' progress dialog does.
      ASSERT_TRUE(
          QvTest::WaitUntil([&] { return task->GetState() != BTS_Waiting && task->GetState() != BTS_Running; }, 60000));
    }
    EXPECT_EQ(task->GetState(), c.state);
    // The second prompt is read below: a run that asked fewer times ends the case here.
    ASSERT_EQ(int(answers.shown.size()), c.prompts);
    EXPECT_EQ(batch->GetPageCount() - before, c.pagesAdded);
    if (c.prompts > 1) {
      EXPECT_EQ(answers.shown[1].password, "nope");
    }
    Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
    task->GetMessages(messages, 0, -1);
    bool named = false;
    for (const auto& message : messages) {
      const QString text = message->GetText().Q();
      EXPECT_FALSE(text.contains("s3cret") || text.contains("nope"))
          << "a password in a message: " << text.toStdString();
      if (c.messageKey && message->GetError().Key() == Qel::CUnicodeString(c.messageKey) && text.contains("three"))
        named = true;
    }
    if (c.messageKey) {
      EXPECT_TRUE(named) << c.messageKey;
    }
    EXPECT_EQ(passwords.SkippedFiles().size(), c.answers == QStringList{"skip"} ? 1 : 0);
  }
}

// A run sent to the background outlives the window's prompt: it then asks over the program's main window, through the
// program's own answer to the engine (its IUICallback), and the window's prompt is never used again.
TEST_F(PdfPages, ARunSentToTheBackgroundAsksThroughTheProgramOnceItsWindowsPromptIsGone) {
  Qel::CPtr<CShellUICallback> ui(new CShellUICallback);
  ui->CreateUserSession();
  CImageLoadingCallback passwords(nullptr);
  CPromptAnswers answers({"s3cret-ü"});
  Qel::CPtr<IBackgroundTask> task;
  {
    CImageLoadingCallbackScope scope(&passwords);
    Qel::CArray<Qel::CUnicodeString> list{protectedPdf};
    task = StartAddImageFiles(*batch, list, nullptr, nullptr, nullptr);
    ASSERT_TRUE(task);
  }
  // The question reaches this thread only now, after the scope has ended.
  ASSERT_TRUE(
      QvTest::WaitUntil([&] { return task->GetState() != BTS_Waiting && task->GetState() != BTS_Running; }, 60000));
  ui->RestorePreviousCallback();
  EXPECT_EQ(task->GetState(), BTS_Done);
  EXPECT_EQ(answers.shown.size(), 1u);
  EXPECT_EQ(batch->GetPageCount(), 3);
  EXPECT_TRUE(passwords.SkippedFiles().isEmpty() && !passwords.IsCancelled());
}

// Once the call that started it has gone (the run was sent to the background and nobody took its prompt over), a
// protected file is reported as unreadable, as a hot folder reports it.
TEST_F(PdfPages, ABackgroundRunWithNobodyToAskReportsTheProtectedFile) {
  CPromptAnswers answers({});
  Qel::CArray<Qel::CUnicodeString> list{protectedPdf, plain};
  const Qel::CPtr<IBackgroundTask> task = StartAddImageFiles(*batch, list, nullptr, nullptr, nullptr);
  ASSERT_TRUE(task);
  ASSERT_TRUE(
      QvTest::WaitUntil([&] { return task->GetState() != BTS_Waiting && task->GetState() != BTS_Running; }, 60000));
  EXPECT_TRUE(answers.shown.empty());
  EXPECT_EQ(task->GetState(), BTS_EndedNotAll);
  EXPECT_EQ(batch->GetPageCount(), 2);
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const Qel::CPtr<IBackgroundTaskMessage>& m) {
    return m->GetError().Key() == Qel::CUnicodeString("ERR_EN_PDF_PASSWORD_REQUIRED");
  }));
}

TEST_F(PdfPages, WithoutAPromptAProtectedFileIsReportedAndNoPasswordIsAsked) {
  std::optional<Qel::CError> error;
  Qel::CArray<Qel::CUnicodeString> list{protectedPdf, plain};
  try {
    AddImageFiles(*batch, list, nullptr, nullptr, nullptr, nullptr, nullptr);
  } catch (const Qel::CError& e) {
    error = e;
  }
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Key(), Qel::CUnicodeString("ERR_EN_PDF_PASSWORD_REQUIRED"));
  EXPECT_EQ(batch->GetPageCount(), 2);
}

}  // namespace QV_FILE_NS
