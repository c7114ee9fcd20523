// Two running programs on one X display share the system clipboard: documents cut in the batch explorer of
// one are pasted into another batch of the same project by the other, which then deletes the originals.

#include "AppTestSupport.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Services/ShellSettings.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexFrame.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QProcess>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <unistd.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Carries the project's path from the parent test to the two child tests. In an ordinary run it is
// unset, and the child tests skip themselves.
const char* const kClipProjectVariable = "QV_CLIPBOARD_CHILD_PROJECT";

// One program's side: the project opened, and the batch explorer of one of its batches in a window.
struct CClipInstance {
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  std::unique_ptr<Wex::CFrameWindow> host;
  // Not owned here: the frame is set to delete itself when its window is destroyed, so the pointer
  // is dead after DestroyWindow.
  CBatchExplorerFrame* frame = nullptr;

  CClipInstance(const QString& project, int batchIndex) {
    // Must come before the workspace is created, because CreateObject finds the class by its
    // registered name.
    RegisterEngineClasses();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    settings->m_projectExplorerFrame.ShowListView = true;
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(false);
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->OpenProject(project);
    host = std::make_unique<Wex::CFrameWindow>();
    host->Create(nullptr, Qel::CRect(0, 0, 900, 600), {}, Wex::WS_VISIBLE);
    frame = new CBatchExplorerFrame(workspace->GetBatches()->GetAt(batchIndex).Get(), false);
    frame->SetDeleteOnDestroy(true);
    frame->CreateWorkAreaWindow(host.get());
    host->GetSafeHwnd()->show();
    // Lets the pending show and layout events run, so that the window is up before a test selects
    // or sends anything.
    QCoreApplication::processEvents();
  }
  ~CClipInstance() {
    // The frame goes before the host window it sits in, and the project is closed last because the
    // frame shows one of its batches.
    frame->DestroyWindow();
    host->DestroyWindow();
    QCoreApplication::processEvents();
    workspace->CloseProject();
  }
  // Replaces the grid's selection with the rows of the given objects. Objects without a row are
  // left out silently, and an empty list just clears the selection. The grid is made the active
  // view in either case, ready for the edit command the caller sends to the frame next.
  void Select(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
    CBatchSuperGridView* grid = frame->GetGridView();
    Qel::CArray<CTreeItem*> items;
    for (const auto& object : objects)
      if (CObjectItem* item =
              CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), object.Get(), true))
        items.Add(item);
    grid->ClearSelection();
    if (!items.IsEmpty()) grid->SelectItems(items);
    frame->SetActiveView(grid->GetSafeHwnd());
  }
};

void SayToParent(const char* line) {
  // Standard output is a pipe here and therefore fully buffered. Without the flush the parent
  // would not see the line until this process ended, and the cutter ends only when the parent
  // tells it to.
  fputs(line, stdout);
  fflush(stdout);
}

// Started by the test below: cuts the last two documents of the first batch and keeps the clipboard (answering
// the other program's requests for it) until its input closes.
TEST(ClipboardInstanceChild, CutDocuments) {
  const QString project = qEnvironmentVariable(kClipProjectVariable);
  if (project.isEmpty()) GTEST_SKIP() << "run by ClipboardBetweenInstances";
  CClipInstance instance(project, 0);
  const Qel::CPtr<IBatchDocuments> documents = instance.workspace->GetBatches()->GetAt(0)->GetDocuments();
  // Documents 1 and 2 of the three are cut; document 0 stays behind for the parent to find.
  instance.Select(
      {Qel::CPtr<Qel::IObject>(documents->GetAt(1).Get()), Qel::CPtr<Qel::IObject>(documents->GetAt(2).Get())});
  instance.frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EDIT_CUT);
  SayToParent("cut\n");
  // On X11 the clipboard's content stays with the program that owns it and is handed over on
  // request. The event loop has to keep running for the other program's paste to be answered.
  QEventLoop loop;
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &loop, [&] {
    char buffer[64];
    // read gives 0 once the parent has closed its end and a negative value on an error; both end
    // the loop. Bytes that do arrive are thrown away, which keeps the notifier from firing for
    // them again.
    if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0) loop.quit();
  });
  loop.exec();
}

// Started by the test below: pastes what the clipboard holds into the second batch.
TEST(ClipboardInstanceChild, PasteDocuments) {
  const QString project = qEnvironmentVariable(kClipProjectVariable);
  if (project.isEmpty()) GTEST_SKIP() << "run by ClipboardBetweenInstances";
  CClipInstance instance(project, 1);
  const Wex::CLIPFORMAT format = CPersistentObjectDataSource().GetClipboardFormat();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  // Checked before the paste, so that a clipboard that did not come across is told apart from a
  // paste that failed. The assertion leaves the test before "pasted" is printed.
  ASSERT_TRUE(data && data->hasFormat(Wex::GetClipboardFormatMimeType(format)));
  // Nothing is selected, but the call is still needed to make the grid the active view.
  instance.Select({});
  instance.frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_EDIT_PASTE);
  SayToParent("pasted\n");
}

// Collects output until it contains the given text. The 60 seconds start again with each piece
// that arrives. On a timeout or the end of the process it returns what it has, so the caller must
// check the result.
QByteArray ReadUntil(QProcess& process, const QByteArray& line) {
  QByteArray out = process.readAllStandardOutput();
  while (!out.contains(line) && process.waitForReadyRead(60000)) out += process.readAllStandardOutput();
  return out;
}

TEST(ClipboardBetweenInstances, DocumentsCutInOneProgramArePastedIntoAnotherBatchByAnother) {
  const QString xvfb = QStandardPaths::findExecutable("Xvfb");
  if (xvfb.isEmpty()) GTEST_SKIP() << "Xvfb is not installed: no X display to share a clipboard on";
  QProcess server;
  // With -displayfd 1 the server picks a free display itself and writes the number to its standard
  // output, so test runs side by side do not compete for a fixed one.
  server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
  // Xvfb writes the number of the display it took once it takes clients.
  const QByteArray number = ReadUntil(server, "\n").trimmed();
  ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";

  RegisterEngineClasses();
  const QString folder = QvTest::NewTempDir();
  QString path;
  Qel::CArray<int64_t> ids;
  {
    // The project is made and closed again within this block, before either child opens it.
    Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Shared", 0);
    const Qel::CPtr<IBatch> monday = workspace->GetBatches()->AddNew("Monday");
    workspace->GetBatches()->AddNew("Tuesday");
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 3; ++i) {
      // The widths 300, 301 and 302 mark the pages, so the pasted documents can be told apart by
      // image size at the end.
      QImage image(300 + i, 200, QImage::Format_RGB32);
      image.fill(Qt::white);
      const QString file = QStringLiteral("%1/page%2.png").arg(folder).arg(i);
      image.save(file);
      files.Add(file);
    }
    monday->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    for (int i = 0; i < 3; ++i) ids.Add(monday->GetDocuments()->GetAt(i)->GetId());
    path = workspace->GetPath().Q();
    workspace->CloseProject();
  }

  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kClipProjectVariable, path);
  env.insert("QV_TEST_QPA_PLATFORM", "xcb");
  // The number was trimmed of its line end, so "99\n" becomes the display ":99".
  env.insert("DISPLAY", ":" + QString::fromLatin1(number));
  QProcess cutter, paster;
  cutter.setProcessEnvironment(env);
  paster.setProcessEnvironment(env);
  // The children are this same test binary. The filter limits each one to its own test, which also
  // keeps it from starting this parent test again.
  cutter.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClipboardInstanceChild.CutDocuments"});
  const QByteArray cutOut = ReadUntil(cutter, "cut\n");
  // The paster may start only after this line, since before it the clipboard need not hold the
  // documents yet.
  ASSERT_TRUE(cutOut.contains("cut\n")) << cutOut.toStdString() << cutter.readAllStandardError().toStdString();

  paster.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ClipboardInstanceChild.PasteDocuments"});
  ASSERT_TRUE(paster.waitForFinished(120000));
  const QByteArray pasteOut = paster.readAllStandardOutput();
  EXPECT_TRUE(pasteOut.contains("pasted\n")) << pasteOut.toStdString();
  EXPECT_EQ(paster.exitCode(), 0) << pasteOut.toStdString() << paster.readAllStandardError().toStdString();

  // Closing the cutter's input ends its event loop. This waits until the paster has finished,
  // because the cutter must be alive to hand over the clipboard and to let its documents be moved.
  cutter.closeWriteChannel();
  ASSERT_TRUE(cutter.waitForFinished(60000));
  EXPECT_EQ(cutter.exitCode(), 0) << cutter.readAllStandardOutput().toStdString();
  // The display is taken down last, when both of its clients have exited.
  server.terminate();
  server.waitForFinished(30000);

  // The project is opened afresh from its path, so the checks see what the children stored and not
  // objects left in this process.
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->OpenProject(path);
  const Qel::CPtr<IBatchDocuments> monday = workspace->GetBatches()->GetAt(0)->GetDocuments();
  const Qel::CPtr<IBatchDocuments> tuesday = workspace->GetBatches()->GetAt(1)->GetDocuments();
  ASSERT_EQ(monday->GetCount(), 1);
  EXPECT_EQ(monday->GetAt(0)->GetId(), ids[0]);
  ASSERT_EQ(tuesday->GetCount(), 2);
  // Widths 301 and 302 are the second and third pages made above, so this checks the order of the
  // pasted documents as well as their content.
  EXPECT_EQ(tuesday->GetAt(0)->GetPages()->GetAt(0)->GetImageSize(), QSize(301, 200));
  EXPECT_EQ(tuesday->GetAt(1)->GetPages()->GetAt(0)->GetImageSize(), QSize(302, 200));
  workspace->CloseProject();
}

}  // namespace

}  // namespace QV_FILE_NS
