// Image files added through each of the program's front ends (the batch explorer's Add Images, files dropped on its
// rows and on its thumbnails) go in the one way: the run says in the status bar what it added, the new documents
// are recognised where that is set, and a protected file's question cancelled ends the run with nothing
// recognised. Driven in the running program, through its main window and the real password prompt.

#include "AppTestSupport.h"
#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Common/ImageLoadingCallback.h"
#include "Dialogs/Common/ProcessDialog.h"
#include "Dialogs/Import/AddImagesDialog.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Explorer/Items/ThumbnailView.h"
#include "Frame/LumoApp.h"
#include "Frame/MainFrame.h"
#include "FrameBase/MainFrameBars.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Services/ShellSettings.h"
#include "TestSupport.h"
#include "WexDataTransfer.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// As text, so that a failure shows the two messages.
std::string StatusText(CMainFrame& frame) {
  CMainFrameStatusBar& bar = frame.GetStatusBarPane();
  return bar.GetPaneText(bar.CommandToIndex(CMainFrameStatusBar::ID_MESSAGE_PANE)).Q().toStdString();
}

QString WhitePage(const QString& folder, const QString& name) {
  QImage page(400, 300, QImage::Format_RGB32);
  page.fill(Qt::white);
  const QString path = folder + "/" + name;
  EXPECT_TRUE(page.save(path));
  return path;
}

// A one-page PDF protected with a user password by qpdf; empty when qpdf is missing.
QString ProtectedPdf(const QString& folder) {
  const QString plain = folder + "/locked-plain.pdf";
  {
    QPdfWriter writer(plain);
    writer.setResolution(100);
    writer.setPageSize(QPageSize(QPageSize::A5));
    QPainter painter(&writer);
    painter.drawText(QRect(0, 0, 400, 400), Qt::AlignCenter, "1");
  }
  const QString qpdf = QStandardPaths::findExecutable("qpdf");
  if (qpdf.isEmpty()) return {};
  const QString out = folder + "/locked.pdf";
  QProcess process;
  process.start(qpdf, {"--encrypt", "s3cret", "owner-s3cret", "256", "--", plain, out});
  if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
  QFile::remove(plain);
  return out;
}

// Cancels every password prompt that opens, on each turn of its own modal loop.
class CCancelPrompts : public QObject {
public:
  CCancelPrompts() {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      auto* dialog = qobject_cast<CImageOpenPasswordDialog*>(QApplication::activeModalWidget());
      if (!dialog || dialog->property("answered").toBool()) return;
      dialog->setProperty("answered", true);
      ++shown;
      dialog->CancelButton()->click();
    });
    m_timer.start();
  }
  int shown = 0;

private:
  QTimer m_timer;
};

// Presses Close on a run's progress dialog that stays open to say the run was cancelled, as a person does.
class CCloseCancelledRuns : public QObject {
public:
  CCloseCancelledRuns() {
    m_timer.setInterval(0);
    connect(&m_timer, &QTimer::timeout, this, [this] {
      for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->objectName() != "IDD_SH_PROCESS" || !window->isVisible()) continue;
        auto* dialog = dynamic_cast<CProcessDialog*>(Wex::CWindow::FromHandlePermanent(window));
        if (!dialog || dialog->GetText().Q() != Qel::CMessage("MSG_SH_OPERATION_CANCELED").Q()) continue;
        auto* close = qobject_cast<QPushButton*>(dialog->GetDlgItem(Qel::IDCANCEL));
        if (!close || !close->isEnabled() || window->property("closedByTest").toBool()) continue;
        window->setProperty("closedByTest", true);
        ++closed;
        close->click();
      }
    });
    m_timer.start();
  }
  int closed = 0;

private:
  QTimer m_timer;
};

// Picks the files in the batch explorer's own Add Images dialog.
class CPickFiles : public QObject {
public:
  explicit CPickFiles(QStringList files) {
    m_timer.setInterval(5);
    connect(&m_timer, &QTimer::timeout, this, [this, files] {
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      if (!dialog) return;
      m_timer.stop();
      dialog->setDirectory(QFileInfo(files.first()).absolutePath());
      QStringList names;
      for (const QString& file : files) names << '"' + QFileInfo(file).fileName() + '"';
      if (auto* edit = dialog->findChild<QLineEdit*>()) edit->setText(names.join(' '));
      static_cast<QDialog*>(dialog)->accept();
    });
    m_timer.start();
  }

private:
  QTimer m_timer;
};

enum class TFrontEnd { AddImages, RowsDrop, ThumbnailsDrop };

// Adds the files through the front end, as a person does there.
void AddThrough(TFrontEnd frontEnd, CMainFrame& frame, CBatchExplorerFrame& explorer, const QStringList& files) {
  QMimeData data;
  QList<QUrl> urls;
  for (const QString& file : files) urls << QUrl::fromLocalFile(file);
  data.setUrls(urls);
  switch (frontEnd) {
  case TFrontEnd::AddImages: {
    explorer.SwitchPagesView(true);
    explorer.GetGridView()->ClearSelection();
    CPickFiles pick(files);
    frame.OnCmdMsg(CBatchExplorerFrame::ID_ADD_IMAGES, Wex::CN_COMMAND, nullptr);
    return;
  }
  case TFrontEnd::RowsDrop: {
    explorer.SwitchPagesView(true);
    QWidget* viewport = static_cast<QAbstractScrollArea*>(explorer.GetGridView()->GetSafeHwnd())->viewport();
    // Below every row: new documents at the end of the batch.
    const QPoint at(60, viewport->height() - 10);
    const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &enter);
    QDragMoveEvent move(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &move);
    ASSERT_TRUE(move.isAccepted());
    QDropEvent drop(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &drop);
    return;
  }
  case TFrontEnd::ThumbnailsDrop: {
    explorer.SwitchPagesView(false);
    CThumbnailView* view = explorer.GetThumbnailView();
    ASSERT_NE(view, nullptr);
    // The view lays itself out once it is shown in the frame; a drop point is taken from that layout.
    ASSERT_TRUE(QvTest::WaitUntil(
        [&] {
          return view->GetSafeHwnd()->isVisible() && view->GetClientRect().Height() > 0 &&
                 view->GetDocuments().GetCount() == view->GetBatch()->GetDocumentCount();
        },
        30000));
    // Below the documents: new documents at the end of the batch.
    int below = 10;
    if (view->GetDocuments().GetCount() > 0) {
      const CDocumentWrapper* last = view->GetDocuments().GetAt(view->GetDocuments().GetCount() - 1);
      below = last->GetTop() + last->GetTotalHeight() + 10;
    }
    const QPoint point = view->ContentToClient(QRect(20, below, 1, 1)).topLeft();
    ASSERT_LT(point.y(), view->GetClientRect().Height());
    const Qel::CPoint at(point.x(), point.y());
    Wex::COleDataObject object(&data);
    CThumbnailDropTarget* target = view->GetDropTarget();
    target->OnDragEnter(view, &object, 0, at);
    ASSERT_NE(target->OnDragOver(view, &object, 0, at), Wex::DROPEFFECT_NONE);
    target->OnDropEx(view, &object, Wex::DROPEFFECT_COPY, at);
    return;
  }
  }
}

}  // namespace

TEST(AddImagesFrontEnds, EachSaysWhatItAddedRecognisesTheNewDocumentsAndACancelledPasswordRecognisesNothing) {
  const QString files = QvTest::NewTempDir("files");
  const QString locked = ProtectedPdf(files);
  if (locked.isEmpty()) GTEST_SKIP() << "qpdf is not installed (Debian package qpdf)";
  CBackgroundProcessDialog::SetPollInterval(20);
  EXPECT_TRUE(AppTest::RunWithNewProject("FrontEnds", [&](CLumoApp& app, CMainFrame& frame, const QString&) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    // With a definition in the project there is something to read new documents by.
    workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const struct {
      const char* name;
      TFrontEnd frontEnd;
      bool background;
    } cases[] = {
        {"Add Images, in the background", TFrontEnd::AddImages, true},
        {"Add Images, in the foreground", TFrontEnd::AddImages, false},
        {"dropped on the rows, in the background", TFrontEnd::RowsDrop, true},
        {"dropped on the rows, in the foreground", TFrontEnd::RowsDrop, false},
        {"dropped on the thumbnails, in the background", TFrontEnd::ThumbnailsDrop, true},
        {"dropped on the thumbnails, in the foreground", TFrontEnd::ThumbnailsDrop, false},
    };
    int n = 0;
    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      // A batch of its own, so that the thumbnails' end stays in view.
      Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew(QString("Batch %1").arg(n + 1));
      frame.OpenBatch(batch.Get());
      auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
      ASSERT_NE(explorer, nullptr);
      ASSERT_EQ(explorer->GetBatch(), batch.Get());
      Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(c.background);
      const QString page = WhitePage(files, QString("page-%1.png").arg(++n));
      const int documents = batch->GetDocumentCount();
      const int analysed = batch->GetAnalyzedCount();

      // Recognition after adding on: the new document is analysed (matching no definition), and the last run says
      // how far it got.
      app.GetShellSettings()->m_recognizeAfterAdding = true;
      AddThrough(c.frontEnd, frame, *explorer, {page});
      ASSERT_EQ(batch->GetDocumentCount(), documents + 1);
      EXPECT_EQ(batch->GetAnalyzedCount(), analysed + 1);
      EXPECT_EQ(StatusText(frame),
                Qel::CMessage("MSG_SH_RECOGNITION_ENDED", Qel::CUnicodeString("0"), Qel::CUnicodeString("1"))
                    .Q()
                    .toStdString());

      // Off: the run says what it added and nothing follows.
      app.GetShellSettings()->m_recognizeAfterAdding = false;
      AddThrough(c.frontEnd, frame, *explorer, {WhitePage(files, QString("plain-%1.png").arg(n))});
      ASSERT_EQ(batch->GetDocumentCount(), documents + 2);
      EXPECT_EQ(batch->GetAnalyzedCount(), analysed + 1);
      EXPECT_EQ(StatusText(frame), Qel::CMessage("MSG_SH_ADDING_IMAGES_ENDED", Qel::CUnicodeString("1"),
                                                 Qel::CUnicodeString("1"), batch->GetName())
                                       .Q()
                                       .toStdString());

      // A protected file's question cancelled: the file before it stays, the run says it was cancelled, and
      // nothing is recognised although recognition after adding is on.
      app.GetShellSettings()->m_recognizeAfterAdding = true;
      {
        CCancelPrompts cancel;
        CCloseCancelledRuns close;
        AddThrough(c.frontEnd, frame, *explorer, {WhitePage(files, QString("a-before-%1.png").arg(n)), locked});
        EXPECT_EQ(cancel.shown, 1);
        // A task cancelled in the background keeps its dialog open to say so; the foreground run's prompt ends it.
        EXPECT_EQ(close.closed, c.background ? 1 : 0);
      }
      ASSERT_EQ(batch->GetDocumentCount(), documents + 3);
      EXPECT_EQ(batch->GetAnalyzedCount(), analysed + 1);
      EXPECT_EQ(StatusText(frame), Qel::CMessage("MSG_SH_ADDING_IMAGES_CANCELLED", Qel::CUnicodeString("1"),
                                                 Qel::CUnicodeString("2"), batch->GetName())
                                       .Q()
                                       .toStdString());
    }
  }));
  CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL);
  Qel::SetUserSettingsFile({});
}

}  // namespace QV_FILE_NS
