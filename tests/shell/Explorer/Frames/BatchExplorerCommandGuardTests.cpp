// The batch explorer's commands that change documents or pages, over a real project file: each asks the views
// first, so the document open in the document pane is let go (stored or given up by the user) before the engine
// changes it; and a command that comes by shortcut when its selection no longer fits does nothing at all.

#include "BatchExplorerTestHost.h"
#include "EngineObjects.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Services/ShellSettings.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "WexFrame.h"

#include <QImage>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

class BatchExplorerCommandGuard : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    settings = std::make_unique<CShellSettings>();
    settings->m_batchColumns->Load();
    // A run's log would stay open on the screen waiting for a click.
    settings->m_leaveOnErrors = settings->m_leaveOnWarnings = settings->m_leaveOnInfo = false;
    settings->m_projectExplorerFrame.ShowListView = true;
    settings->m_batchExplorerLayout.Empty();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Guard", 0);
    batch = workspace->GetBatches()->AddNew("Monday");
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 2; ++i) {
      QImage image(300 + i, 200, QImage::Format_RGB32);
      image.fill(Qt::white);
      files.Add(QStringLiteral("%1/g%2.png").arg(folder).arg(i));
      image.save(files[i].Q());
    }
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    explorer.Open(batch.Get(), 1000, 700);
  }
  void TearDown() override {
    explorer.Close();
    batch = nullptr;
    if (workspace->IsOpen()) workspace->CloseProject();
  }
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }

  QString folder = QvTest::NewTempDir();
  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IBatch> batch;
  BatchExplorerTest::CHost explorer;
  QvTest::CScriptedMessages messages;
};

TEST_F(BatchExplorerCommandGuard, ACommandWhoseSelectionNoLongerFitsDoesNothing) {
  CBatchExplorerFrame* frame = explorer.frame;
  explorer.SelectInGrid({});
  const struct {
    const char* name;
    Wex::UINT id;
  } commands[] = {
      {"assemble", CBatchExplorerFrame::ID_ASSEMBLE_DOCUMENTS},
      {"merge", CBatchExplorerFrame::ID_MERGE_DOCUMENTS},
      {"split", CBatchExplorerFrame::ID_SPLIT_DOCUMENTS},
      {"check rules", CBatchExplorerFrame::ID_CHECK_RULES},
      {"set definition", CBatchExplorerFrame::ID_SET_DEFINITION},
      {"update definitions", CBatchExplorerFrame::ID_UPDATE_TO_LATEST},
      {"rotate page images", CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST},
      {"page resolution", CBatchExplorerFrame::ID_SET_RESOLUTION},
      {"save page images", CBatchExplorerFrame::ID_SAVE_PAGE_IMAGES},
      {"page properties", CBatchExplorerFrame::ID_PAGE_PROPERTIES},
  };
  const QSize before = Doc(0)->GetPages()->GetAt(0)->GetImageSize();
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    Wex::CCmdUI ui(command.id);
    ui.DoUpdate(frame);
    EXPECT_FALSE(ui.IsEnabled()) << "the menus would not offer it";
    // As a shortcut delivers it, past the menus' rule.
    EXPECT_NO_THROW(frame->OnCmdMsg(command.id, Wex::CN_COMMAND, nullptr));
  }
  EXPECT_TRUE(messages.Records().empty());
  EXPECT_EQ(batch->GetDocuments()->GetCount(), 2);
  EXPECT_EQ(Doc(0)->GetPages()->GetAt(0)->GetImageSize(), before);
}

TEST_F(BatchExplorerCommandGuard, ACommandThatChangesTheOpenDocumentLetsTheDocumentPaneGoFirst) {
  CBatchExplorerFrame* frame = explorer.frame;
  const struct {
    const char* name;
    Wex::UINT id;
  } commands[] = {
      {"assemble", CBatchExplorerFrame::ID_ASSEMBLE_DOCUMENTS},
      {"mark attachment pages", CBatchExplorerFrame::ID_MARK_ATTACHMENTS},
      {"rotate page images", CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST},
  };
  for (const auto& command : commands) {
    SCOPED_TRACE(command.name);
    frame->OpenDocument(Doc(0).Get(), nullptr);
    ASSERT_EQ(frame->GetOpenDocument(), Doc(0).Get());
    explorer.SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(0).Get())});
    Wex::CCmdUI ui(command.id);
    ui.DoUpdate(frame);
    ASSERT_TRUE(ui.IsEnabled());
    frame->SendMessage(Wex::WM_COMMAND, command.id, 0);
    EXPECT_EQ(frame->GetOpenDocument(), nullptr);
  }
  // The other document, not open, leaves the pane alone.
  frame->OpenDocument(Doc(0).Get(), nullptr);
  explorer.SelectInGrid({Qel::CPtr<Qel::IObject>(Doc(1).Get())});
  frame->SendMessage(Wex::WM_COMMAND, CBatchExplorerFrame::ID_PAGE_IMAGE_FIRST, 0);
  EXPECT_EQ(frame->GetOpenDocument(), Doc(0).Get());
  EXPECT_EQ(Doc(1)->GetPages()->GetAt(0)->GetImageSize(), QSize(200, 301));
  for (const auto& record : messages.Records()) ADD_FAILURE() << record.text.Q().toStdString();
}

}  // namespace

}  // namespace QV_FILE_NS
