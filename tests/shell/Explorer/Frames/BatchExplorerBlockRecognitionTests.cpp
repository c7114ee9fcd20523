// Recognise in the batch explorer while blocks of a page are selected in its page view: only those blocks are
// read, in the foreground, and the document is not recognised as a whole.
// A real batch explorer frame hosts a real page box view over a filled page matched to a real definition, and the
// real recogniser reads the blocks.

#include "BlockRereading.h"
#include "BoxViewTestSupport.h"
#include "Services/BoxViewSettings.h"
#include "BoxViews/Document/DocumentPage.h"
#include "EngineDefinitions.h"
#include "EngineResults.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "ProcessDialogTestSupport.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "WexFrame.h"

#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

constexpr int kBlockRecognitionDpi = 300;
// Both areas are in pixels, 600 by 120. They serve for drawing the page and as the regions of the
// template's fields, so the text lies exactly where the blocks are read.
const Qel::CRect kBlockRecognitionAlpha(100, 100, 700, 220);
const Qel::CRect kBlockRecognitionBravo(100, 300, 700, 420);

// Draws the empty template and the filled page with the same code, so the frames coincide and only
// the words differ.
QString SaveBlockRecognitionPage(const QString& folder, const QString& name, bool filled) {
  QImage image(1240, 700, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  // Qt keeps the resolution in dots per metre: 300 / 0.0254 is 11811.02, rounded to 11811.
  image.setDotsPerMeterX(qRound(kBlockRecognitionDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kBlockRecognitionDpi / 0.0254));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 3));
  for (const Qel::CRect& r : {kBlockRecognitionAlpha, kBlockRecognitionBravo})
    painter.drawRect(r.Q().adjusted(-8, -8, 8, 8));
  if (filled) {
    QFont font("DejaVu Sans");
    font.setPixelSize(70);
    painter.setFont(font);
    painter.drawText(kBlockRecognitionAlpha.Q(), Qt::AlignCenter, "ALPHA");
    painter.drawText(kBlockRecognitionBravo.Q(), Qt::AlignCenter, "BRAVO");
  }
  // Painting has to end before the image is saved.
  painter.end();
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// Sets up a page that already belongs to a definition but has not been recognised, and shows it in
// a box view inside a real frame. The steps build on each other: definition, page, match, reader,
// frame, view. A failed assertion in SetUp skips the test but not TearDown, so some members may
// still be null there.
class BatchExplorerBlockRecognition : public ::testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    shellSettings = std::make_unique<CShellSettings>();
    shellSettings->m_batchColumns->Load();
    // A run that ends well closes by itself: nobody is there to press Close.
    shellSettings->m_leaveOnErrors = shellSettings->m_leaveOnWarnings = shellSettings->m_leaveOnInfo = false;
    shellSettings->m_batchExplorerLayout.Empty();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
    Qel::CPtr<IDocumentTemplate> definition = project.workspace->GetDocumentDefinitions()->AddNew("Letters");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    // A definition that comes with a node is used as it is; otherwise a section is created. The
    // cast below needs that node to be a section.
    Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
    auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
    Qel::CPtr<IPageTemplate> pageTemplate =
        section->GetPageTemplates()->AddNew(SaveBlockRecognitionPage(project.folder, "template.png", false));
    Qel::CPtr<ITemplateBlocks> blocks = pageTemplate->GetBlocks();
    // The template nodes are kept, as they link the two sides: BlockOf finds the page's block by
    // its node, and ValueOf finds the document's value by the node's id.
    alpha = blocks->CreateField(TNT_Text, {kBlockRecognitionAlpha}, "Alpha")->GetTemplateNode();
    bravo = blocks->CreateField(TNT_Text, {kBlockRecognitionBravo}, "Bravo")->GetTemplateNode();
    Qel::CArray<Qel::CPtr<IPage>> pages;
    project.batch->AddImageFiles({SaveBlockRecognitionPage(project.folder, "page.png", true)}, &pages, nullptr, nullptr,
                                 0);
    ASSERT_EQ(pages.GetSize(), 1);
    enginePage = pages[0];
    document = enginePage->GetDocument();
    document->SetTemplate(definition.Get(), 0, 0);
    // The match is stored by hand, with the ids of the section and the page template, so no
    // recognition has to run first and the document can still count as not recognised at the end.
    StorePageAnalysis(enginePage.Get(), section->GetId(), pageTemplate->GetId());
    // The test keeps a share in the reader, so it can look at the noted requests after the
    // command.
    reader = std::make_shared<CNotingReader>();
    SetBlockReader(reader);
    undo = Qel::CheckedCast<IUndoable>(project.workspace)->GetUndoStack();

    host = std::make_unique<Wex::CFrameWindow>();
    host->Create(nullptr, Qel::CRect(0, 0, 1400, 900), {}, Wex::WS_VISIBLE);
    frame = new CBatchExplorerFrame(project.batch.Get(), false);
    frame->SetDeleteOnDestroy(true);
    ASSERT_TRUE(frame->CreateWorkAreaWindow(host.get()));
    // The page view of the frame: a box view over the document's page, made the frame's active view.
    view = std::make_unique<CEnginePageTestView>(&settings, undo);
    view->Create(frame->GetSafeHwnd());
    auto shown = std::make_unique<CDocumentPage>(view.get(), enginePage);
    // The plain pointer is taken before the view becomes the owner, since the move leaves the
    // unique_ptr empty.
    page = shown.get();
    view->InsertPage(std::move(shown));
    view->GetSafeHwnd()->resize(1400, 900);
    QCoreApplication::processEvents();
    view->UpdateLayout();
    // Drops whatever the preparation left on the undo stack, which the view shares with the
    // project.
    undo->Clear();
  }
  void TearDown() override {
    // Takes the noting reader out again, so it does not serve whatever runs after this test.
    SetBlockReader(nullptr);
    // The view's window is a child of the frame, so it is destroyed before the frame, and the
    // frame before its host.
    if (view && view->IsWindow()) view->DestroyWindow();
    view.reset();
    if (frame) frame->DestroyWindow();
    if (host) host->DestroyWindow();
    Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true).Set(true);
  }
  Qel::CPtr<IBlock> BlockOf(const Qel::CPtr<ITemplateNode>& field) const {
    Qel::CPtr<IBlocks> blocks = enginePage->GetBlocks();
    for (int i = 0; i < blocks->GetCount(); ++i)
      if (blocks->GetAt(i)->GetTemplateNode() == field) return blocks->GetAt(i);
    return nullptr;
  }
  // A missing value and an empty text both give an empty string, so a comparison with "" holds for
  // a field that never got a value.
  QString ValueOf(const Qel::CPtr<ITemplateNode>& field) const {
    Qel::CPtr<IFieldValue> value = document->GetFieldValue(field->GetId());
    return value ? value->GetText().Q() : QString();
  }
  // Asks for the command's state first, as a menu does, and sends nothing when it is disabled.
  // False therefore means either disabled or not handled.
  bool RunCommand(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(frame, true);
    if (!ui.IsEnabled()) return false;
    return frame->OnCmdMsg(id, Wex::CN_COMMAND, nullptr);
  }

  std::unique_ptr<CShellSettings> shellSettings;
  ProcessTest::CProject project;
  std::shared_ptr<CNotingReader> reader;
  Qel::CPtr<ITemplateNode> alpha, bravo;
  Qel::CPtr<IPage> enginePage;
  Qel::CPtr<IDocument> document;
  // Declared before the view, which gets its address, so it is destroyed after it.
  CBoxViewSettings settings{"Shell\\BatchExplorerBlockRecognition", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  std::unique_ptr<Wex::CFrameWindow> host;
  CBatchExplorerFrame* frame = nullptr;
  std::unique_ptr<CEnginePageTestView> view;
  CDocumentPage* page = nullptr;
};

}  // namespace

TEST_F(BatchExplorerBlockRecognition, ASelectedBlockIsReadAloneInTheForeground) {
  CBox* box = view->FindBoxByObject(Qel::CPtr<Qel::IObject>(BlockOf(alpha).Get()));
  ASSERT_NE(box, nullptr);
  view->SelectOnly(box);
  // The selection is made in the page view, so that view has to be the frame's active one before
  // the command is sent.
  frame->SetActiveView(view->GetSafeHwnd());
  // No background task and no dialog to wait for, although background runs are on: the block is read at once.
  ASSERT_TRUE(RunCommand(CBatchExplorerFrame::ID_RECOGNIZE));
  // One request for a page with two fields: the selected block was read once and Bravo was not
  // asked for. On a failure the requests are listed, joined by a bar.
  ASSERT_EQ(reader->requests.size(), 1) << reader->requests.join('|').toStdString();
  EXPECT_TRUE(reader->requests[0].startsWith("Alpha@")) << reader->requests[0].toStdString();
  EXPECT_EQ(ValueOf(alpha), "ALPHA");
  EXPECT_EQ(ValueOf(bravo), "") << "the block not selected is not read";
  EXPECT_FALSE(document->IsRecognized()) << "the document as a whole was not recognised";
}

}  // namespace QV_FILE_NS
