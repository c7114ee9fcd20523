// Finding blocks from the definition box view on a real project's definition: a small order form drawn here
// (captions, framed fields, check boxes) is the page template's image, the view's detection tools and operations
// ask the engine, Tesseract and Leptonica look at the image, and the new blocks become the selection. The block-type
// dialog is the real one, answered by clicking its controls; message boxes are answered from a script.

#include "ProcessDialogTestSupport.h"
#include "TemplateBoxViewTestSupport.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateDetectOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateTools.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "BoxViews/Template/SelectBlockTypesDialog.h"
#include "EngineDetection.h"
#include "ImageServices.h"
#include "Shared/ObjectSelector.h"
#include "TemplateAnalysis.h"
#include "TestSupport.h"
#include "Tools/ModifierKeys.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace QV_FILE_NS {

namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

// The resolution goes into the image file and, in SetUp, to the view. Image files store dots per
// metre, so SaveForm divides by 0.0254: 300 / 0.0254 gives 11811 after rounding.
constexpr int kDpi = 300;
// Image pixels, as x, y, width, height: this frame spans 300 to 1100 across and 80 to 200 down.
// The CRect values further down give left, top, right, bottom instead, so numbers can't be copied
// from one kind to the other.
const QRect kNameFrame(300, 80, 800, 120);
const QRect kCityFrame(300, 260, 800, 120);
const QRect kPaidBox(300, 480, 60, 60);
const QRect kUrgentBox(300, 600, 60, 60);
const QRect kNameCaption(60, 100, 200, 80);

// An order form: two captioned frames, two captioned check boxes, and empty paper below.
QString SaveForm(const QString& folder) {
  // A new QImage holds undefined pixels, so the white fill has to come before any drawing; stray
  // grey would count as print for the detection.
  QImage image(QSize(1240, 900), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  QPainter painter(&image);
  painter.setRenderHint(QPainter::TextAntialiasing);
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(50);
  painter.setFont(font);
  // The four-pixel pen is centred on the outline, so a frame's ink reaches about two pixels to
  // either side of its rectangle. Tests that compare with a frame must allow for that.
  painter.setPen(QPen(Qt::black, 4));
  painter.drawRect(kNameFrame);
  painter.drawRect(kCityFrame);
  painter.drawRect(kPaidBox);
  painter.drawRect(kUrgentBox);
  painter.drawText(kNameCaption, Qt::AlignLeft | Qt::AlignVCenter, "Name");
  painter.drawText(QRect(60, 280, 200, 80), Qt::AlignLeft | Qt::AlignVCenter, "City");
  painter.drawText(QRect(400, 470, 400, 80), Qt::AlignLeft | Qt::AlignVCenter, "Paid");
  painter.drawText(QRect(400, 590, 400, 80), Qt::AlignLeft | Qt::AlignVCenter, "Urgent");
  // Painting is ended before the save, so that the file gets the finished drawing and no painter
  // is still active on the image.
  painter.end();
  const QString path = QDir(folder).filePath("order.png");
  // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that returns
  // a value.
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// The definition editor's frame and page-layout pane as far as the view asks them; it records the selections that
// undo steps bring back.
using CPaneHost = QvTest::CTemplatePaneHost;

// Unites the region's rectangles, starting from a null QRect, which adds nothing to a union. A
// block with an empty region therefore gives a null rectangle, and the contains checks of the
// tests fail on it.
QRect Bounds(ITemplateBlock* block) {
  QRect bounds;
  for (const CRect& r : block->GetRegion()) bounds |= r.Q();
  return bounds;
}

class TemplateDetectionTest : public ::testing::Test {
protected:
  // The image classes and the analyzer are registered before the first image is used. The page and
  // its block exist before the view opens, so the view shows them from the start, and the undo
  // stack is emptied last.
  void SetUp() override {
    Image::RegisterImageClasses();
    Recognition::InstallTemplateImageAnalyzer();
    colors = LoadBlockColorSettings("Shell\\TemplateDetectionTest\\Colors");
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Orders");
    // A definition that already has a first node is used as it stands; otherwise a section is
    // created. The cast yields null if that node is no section.
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    section = Qel::CPtr<ISectionTemplate>(dynamic_cast<ISectionTemplate*>(
        (nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Main")).Get()));
    page = section->GetPageTemplates()->AddNew(SaveForm(project.folder));
    // A block already there, away from the print.
    existing = page->GetBlocks()->CreateField(TNT_Text, {CRect(300, 760, 1100, 860)}, "Remarks");
    undo = Qel::CheckedCast<IUndoable>(definition)->GetUndoStack();
    view = QvTest::OpenTemplateView(host, settings, section.Get(), kDpi);
    // Drops the steps that building the definition may have left, so that CanUndo and Undo in a
    // test speak about the test's own edits.
    undo->Clear();
  }
  // The view closes while the definition and the analyzer are still there. The analyzer is set for
  // the whole process, so it is taken out again and doesn't reach the next test.
  void TearDown() override {
    QvTest::CloseTemplateView(host, view);
    SetTemplateImageAnalyzer(nullptr);
  }

  // Looked up anew on each call through the current page member. The table fixture replaces that
  // page, and At then converts with the new one without further changes.
  CTemplatePage* Page() const { return view->FindTemplatePage(page.Get()); }
  // Turns image pixels into the view coordinates that the tools and operations take. Tests can so
  // use the numbers the form was drawn with, whatever the view's scale.
  CPoint At(int x, int y) const { return Page()->ImageToView(CPoint(x, y)); }
  CPoint At(const QPoint& p) const { return At(p.x(), p.y()); }
  // A snapshot of the page's top-level blocks; members of a group are not in it. The block made by
  // SetUp is at index 0 and new blocks follow, which is why the tests look at index 1 and up.
  std::vector<Qel::CPtr<ITemplateBlock>> Blocks() const {
    std::vector<Qel::CPtr<ITemplateBlock>> blocks;
    for (int i = 0; i < page->GetBlocks()->GetCount(); ++i) blocks.push_back(page->GetBlocks()->GetAt(i));
    return blocks;
  }
  // Bare pointers, meant for comparing identity. They come in the view's order of selection, so a
  // test that expects several objects sorts both sides first.
  std::vector<Qel::IObject*> Selection() const {
    std::vector<Qel::IObject*> objects;
    for (int i = 0; i < view->GetSelectedCount(); ++i) objects.push_back(view->GetSelectedBox(i)->GetObject().Get());
    return objects;
  }
  // The assertion ends just this helper on failure; the test itself goes on.
  void SelectExisting() {
    view->SelectObjects({Qel::CPtr<Qel::IObject>(existing.Get())});
    ASSERT_EQ(view->GetSelectedCount(), 1);
  }
  // Runs an operation through the calls of a mouse drag, without a mouse. The start point was
  // fixed when the operation was created. A dialog that the operation opens runs inside this call,
  // so its answer has to be registered beforehand.
  static void Drag(CDragOperation& operation, const CPoint& to) {
    ASSERT_TRUE(operation.CanBegin());
    operation.OnBeginDrag();
    operation.MoveTo(to);
    operation.Commit();
  }
  // Answers the block-type dialog when it shows: ticks the types (none: cancels).
  static void AnswerTypesDialog(std::vector<int> types, std::vector<int>* disabled = nullptr) {
    // The answer runs after this function has returned, so the types are captured by value. The
    // vector behind disabled is captured as a pointer and must live until the dialog has closed.
    ProcessTest::WhenShown("IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE", [types, disabled](QWidget* dialog) {
      for (QCheckBox* box : dialog->findChildren<QCheckBox*>()) {
        // A check box's control id is kFirstTypeId plus its block type, so the subtraction gives
        // the type back.
        const int type = box->property("ctrlId").toInt() - int(CSelectBlockTypesDialog::kFirstTypeId);
        // Noted for each disabled box, whether or not its type was asked for. A click on a
        // disabled QCheckBox has no effect, so asking for such a type would leave it unticked.
        if (disabled && !box->isEnabled()) disabled->push_back(type);
        if (std::find(types.begin(), types.end(), type) != types.end()) box->click();
      }
      dialog->findChild<QPushButton*>(types.empty() ? "cancelButton" : "okButton")->click();
    });
  }

  // Members are destroyed in reverse order of declaration: the view goes first, then the host and
  // the settings it was opened with, and the project that holds the definition goes last. Keep
  // that order when adding members.
  ProcessTest::CProject project;
  std::unique_ptr<CBlockColorSettings> colors;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ISectionTemplate> section;
  Qel::CPtr<IPageTemplate> page;
  Qel::CPtr<ITemplateBlock> existing;
  CBoxViewSettings settings{"Shell\\TemplateDetectionTest", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  CPaneHost host;
  std::unique_ptr<CTemplateBoxView> view;
};

}  // namespace

TEST_F(TemplateDetectionTest, AnyTypeMeansTheTypesOfTheViewsMode) {
  const struct {
    bool fieldBlocks;
    int blockType;
    std::vector<int> types;
  } cases[] = {
      {true, kAnyDetectionType, {TBT_Text, TBT_Barcode, TBT_Checkmark}},
      {true, -1, {TBT_Text, TBT_Barcode, TBT_Checkmark}},
      {false, kAnyDetectionType, {TBT_Separator, TBT_Anchor, TBT_StaticText, TBT_AnchorBarcode}},
      {false, -1, {TBT_Separator, TBT_Anchor, TBT_StaticText, TBT_AnchorBarcode}},
      {true, TBT_Text, {TBT_Text}},
      {false, TBT_StaticText, {TBT_StaticText}},
  };
  // The vectors are compared element by element, so the order of the types counts too, not just
  // which ones are there. A concrete type comes back as the single entry, while -1 gives the same
  // list as kAnyDetectionType.
  for (const auto& c : cases) {
    view->SetBlockMode(c.fieldBlocks);
    Qel::CArray<int> types;
    GetDetectionTypes(view.get(), c.blockType, types);
    EXPECT_EQ(std::vector<int>(types.begin(), types.end()), c.types) << c.fieldBlocks << " " << c.blockType;
  }
}

TEST_F(TemplateDetectionTest, AClickFindsWhatTheModeFindsAtThePoint) {
  // The caption point (110, 140) lies in kNameCaption, which spans 60 to 260 across and 100 to 180
  // down, on the word itself. The centre of the city frame, about (699, 319), is blank paper, so
  // what is found there is the frame around the point.
  const struct {
    const char* what;
    bool fieldBlocks;
    QPoint point;
    int type;  // -1: nothing found
  } cases[] = {
      {"a frame in field mode", true, kCityFrame.center(), TBT_Text},
      {"a check box in field mode", true, kUrgentBox.center(), TBT_Checkmark},
      {"a caption in field mode", true, QPoint(110, 140), -1},
      {"a caption in anchor mode", false, QPoint(110, 140), TBT_StaticText},
      {"inside a frame in anchor mode", false, kCityFrame.center(), -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The mode is set before the tool is asked, since the same click must find fields in one mode
    // and captions in the other.
    view->SetBlockMode(c.fieldBlocks);
    undo->Clear();
    CTemplateBoxAutodetectTool tool(view.get());
    ASSERT_TRUE(tool.IsAvailable());
    std::unique_ptr<CClickOperation> click = tool.CreateClickOperation(At(c.point), 0, nullptr);
    ASSERT_TRUE(dynamic_cast<CDetectTemplateBlockClickOperation*>(click.get()));
    EXPECT_EQ(click->GetPrompt(), Qel::CMessage("MSG_SH_ADV_AUTODETECT_FIELDS_PROMPT"));
    EXPECT_EQ(click->GetCursorName(), "PM_DETECT_FIELD");
    click->Execute();
    const auto blocks = Blocks();
    // Nothing found means that the block from SetUp is still alone and that no block has become
    // selected.
    if (c.type < 0) {
      EXPECT_EQ(blocks.size(), 1u);
      EXPECT_TRUE(Selection().empty());
      continue;
    }
    ASSERT_EQ(blocks.size(), 2u);
    EXPECT_EQ(blocks[1]->GetType(), c.type);
    EXPECT_TRUE(Bounds(blocks[1].Get()).contains(c.point));
    EXPECT_EQ(Selection(), std::vector<Qel::IObject*>{blocks[1].Get()});
    // Besides checking the undo, this takes the found block away again, so the next case starts
    // with one block and its new block is at index 1.
    undo->Undo();
    EXPECT_EQ(Blocks().size(), 1u);
  }
  // With a modifier key the autodetect tool builds no click; the text tool detects only with Shift.
  view->SetBlockMode(true);
  CTemplateBoxAutodetectTool tool(view.get());
  EXPECT_FALSE(tool.CreateClickOperation(At(kCityFrame.center()), MKF_Control, nullptr));
  CTemplateBoxCreateTool text(view.get(), 0x9CCB, TBT_Text);
  EXPECT_TRUE(dynamic_cast<CDetectTemplateBlockClickOperation*>(
      text.CreateClickOperation(At(kCityFrame.center()), MKF_Shift, nullptr).get()));
  // The cast of a null pointer is null as well, so this accepts either no operation or one of
  // another kind; it rules out just the detection.
  CTemplateBoxCreateTool group(view.get(), 0x9EA0, TBT_Group);
  EXPECT_FALSE(dynamic_cast<CDetectTemplateBlockClickOperation*>(
      group.CreateClickOperation(At(kCityFrame.center()), MKF_Shift, nullptr).get()));
}

TEST_F(TemplateDetectionTest, DetectionInARegionSelectsExactlyTheNewBlocksAndUndoSelectsThePageAgain) {
  SelectExisting();
  CTemplateBoxAutodetectTool tool(view.get());
  std::unique_ptr<CDragOperation> drag = tool.CreateDragOperation(At(20, 20), 0, nullptr);
  ASSERT_TRUE(dynamic_cast<CDetectTemplateBlockDragOperation*>(drag.get()));
  // The whole form, the block already there included.
  Drag(*drag, At(1220, 880));
  // The drag covers the form from (20, 20) to (1220, 880) on a page of 1240 by 900. The expected
  // five are the old block, two frames and two check boxes; a second block over the old one would
  // make six.
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 5u) << "two frames and two check boxes are new";
  std::vector<Qel::IObject*> fresh;
  for (size_t i = 1; i < blocks.size(); ++i) fresh.push_back(blocks[i].Get());
  std::vector<Qel::IObject*> selected = Selection();
  // Both lists are sorted by address, because the order in which the view selects the blocks is no
  // part of what is tested.
  std::sort(fresh.begin(), fresh.end());
  std::sort(selected.begin(), selected.end());
  EXPECT_EQ(selected, fresh) << "exactly the new blocks are selected";
  int texts = 0, checkmarks = 0;
  for (size_t i = 1; i < blocks.size(); ++i) {
    texts += blocks[i]->GetType() == TBT_Text;
    checkmarks += blocks[i]->GetType() == TBT_Checkmark;
  }
  EXPECT_EQ(texts, 2);
  EXPECT_EQ(checkmarks, 2);

  // Emptied right before the undo, so that the last entry is surely a selection which this undo
  // brought back.
  host.restored.clear();
  undo->Undo();
  EXPECT_EQ(Blocks().size(), 1u) << "one undo removes every new block";
  ASSERT_FALSE(host.restored.empty());
  ASSERT_EQ(host.restored.back().size(), 1u);
  EXPECT_EQ(host.restored.back()[0].Get(), static_cast<Qel::IObject*>(page.Get())) << "the page template is selected";
  EXPECT_TRUE(Selection().empty());

  // The checkmark tool with Shift finds only check boxes.
  CTemplateBoxCreateTool checkmark(view.get(), 0x9CCD, TBT_Checkmark);
  // The undo above left one block, so the two check boxes make three. The frames lie in the same
  // region and must stay out.
  std::unique_ptr<CDragOperation> shifted = checkmark.CreateDragOperation(At(20, 20), MKF_Shift, nullptr);
  ASSERT_TRUE(dynamic_cast<CDetectTemplateBlockDragOperation*>(shifted.get()));
  Drag(*shifted, At(1220, 880));
  ASSERT_EQ(Blocks().size(), 3u);
  EXPECT_EQ(Blocks()[1]->GetType(), TBT_Checkmark);
  EXPECT_EQ(Blocks()[2]->GetType(), TBT_Checkmark);
  EXPECT_EQ(view->GetSelectedCount(), 2);
}

TEST_F(TemplateDetectionTest, CustomDetectionFindsTheTickedTypesOnly) {
  view->SetBlockMode(true);
  CTemplateBoxAutodetectTool tool(view.get());
  std::unique_ptr<CDragOperation> drag = tool.CreateDragOperation(At(20, 20), MKF_Shift, nullptr);
  ASSERT_TRUE(dynamic_cast<CDetectTemplateBlockCustomDragOperation*>(drag.get()));
  std::vector<int> disabled;
  // Registered before the drag, because the dialog opens inside Drag and blocks it until it is
  // answered.
  AnswerTypesDialog({TBT_Checkmark}, &disabled);
  Drag(*drag, At(1220, 880));
  std::sort(disabled.begin(), disabled.end());
  // The collected types were sorted by value, so the expected ones must be written in ascending
  // order of their constants too.
  EXPECT_EQ(disabled, (std::vector<int>{TBT_CheckmarkGroup, TBT_Picture, TBT_Table, TBT_Group}));
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[1]->GetType(), TBT_Checkmark);
  EXPECT_EQ(blocks[2]->GetType(), TBT_Checkmark);
  EXPECT_EQ(view->GetSelectedCount(), 2);
}

TEST_F(TemplateDetectionTest, CustomDetectionWithoutResultSaysSoOnceAndACancelledDialogChangesNothing) {
  // Catches the message boxes for the whole test. The records add up, so a count that is still one
  // after the second drag shows that the cancelled dialog brought no further message.
  QvTest::CScriptedMessages boxes;
  SelectExisting();
  CTemplateBoxAutodetectTool tool(view.get());

  // Empty paper below the form's print: nothing to find.
  std::unique_ptr<CDragOperation> empty = tool.CreateDragOperation(At(20, 700), MKF_Shift, nullptr);
  AnswerTypesDialog({TBT_Text, TBT_Checkmark});
  // The region spans 20 to 280 across and 700 to 880 down. It ends left of the existing block,
  // which starts at 300, and starts below the last check box, which ends at 660.
  Drag(*empty, At(280, 880));
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage("MSG_SH_NO_NEW_FIELDS_FOUND"));
  EXPECT_EQ(Blocks().size(), 1u);
  EXPECT_EQ(Selection(), std::vector<Qel::IObject*>{existing.Get()}) << "the selection stays";

  // Cancelled over the whole form: no block, no undo step, no message.
  undo->Clear();
  std::unique_ptr<CDragOperation> cancelled = tool.CreateDragOperation(At(20, 20), MKF_Shift, nullptr);
  AnswerTypesDialog({});
  Drag(*cancelled, At(1220, 880));
  EXPECT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(Blocks().size(), 1u);
  EXPECT_FALSE(undo->CanUndo());
  EXPECT_EQ(Selection(), std::vector<Qel::IObject*>{existing.Get()});
}

TEST_F(TemplateDetectionTest, ACheckmarkGroupIsFoundWithItsParametersAndACancelLeavesNothing) {
  CTemplateBoxCreateTool tool(view.get(), 0x9CCE, TBT_CheckmarkGroup);
  // The two boxes together span 300 to 360 by 480 to 660; widened, the area is 260 to 860 by 440
  // to 700. That takes in the captions to the right of the boxes, from which the members get their
  // names, and leaves out the city frame above and the existing block below.
  const QRect area = kPaidBox.united(kUrgentBox).adjusted(-40, -40, 500, 40);
  std::unique_ptr<CDragOperation> cancelled = tool.CreateDragOperation(At(area.topLeft()), MKF_Shift, nullptr);
  ASSERT_TRUE(dynamic_cast<CDetectTemplateCheckmarkGroupOperation*>(cancelled.get()));
  ProcessTest::WhenShown("IDD_SH_DETECT_CHECKMARK_GROUP_PARAMS",
                         [](QWidget* dialog) { dialog->findChild<QPushButton*>("cancelButton")->click(); });
  Drag(*cancelled, At(area.bottomRight()));
  EXPECT_EQ(Blocks().size(), 1u);
  // A cancelled detection may or may not leave an undo step. Both are accepted, as long as undoing
  // it doesn't change the blocks.
  if (undo->CanUndo()) {
    undo->Undo();
    EXPECT_EQ(Blocks().size(), 1u) << "a step left behind changes nothing";
  }

  std::unique_ptr<CDragOperation> drag = tool.CreateDragOperation(At(area.topLeft()), MKF_Shift, nullptr);
  // Just the group's name is typed; the other controls keep what the dialog opened with, and the
  // last assertion on the names rests on that first choice.
  ProcessTest::WhenShown("IDD_SH_DETECT_CHECKMARK_GROUP_PARAMS", [](QWidget* dialog) {
    dialog->findChild<QLineEdit*>("groupName")->setText("Status");
    dialog->findChild<QPushButton*>("okButton")->click();
  });
  Drag(*drag, At(area.bottomRight()));
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[1]->GetType(), TBT_CheckmarkGroup);
  EXPECT_EQ(blocks[1]->GetName().Q(), "Status");
  const Qel::CPtr<ITemplateBlocks> members = blocks[1]->GetChildBlocks();
  ASSERT_EQ(members->GetCount(), 2);
  QStringList names{members->GetAt(0)->GetName().Q(), members->GetAt(1)->GetName().Q()};
  names.sort();
  EXPECT_EQ(names, QStringList({"Paid", "Urgent"})) << "the first choice names the check boxes after their captions";
  undo->Undo();
  EXPECT_EQ(Blocks().size(), 1u) << "the group is one undo step";
}

TEST_F(TemplateDetectionTest, AnalysisCommandsNameMarkAndFitTheSelectedBlocks) {
  QvTest::CScriptedMessages boxes;
  // Wider than the frame on all four sides: 285 to 1120 by 60 to 215 around a frame of 300 to 1100
  // by 80 to 200. The block must therefore shrink on each side to end up inside.
  const Qel::CPtr<ITemplateBlock> name =
      page->GetBlocks()->CreateField(TNT_Text, {CRect(kNameFrame.adjusted(-15, -20, 20, 15))}, "");
  const Qel::CPtr<ITemplateBlock> paid = page->GetBlocks()->CreateField(TNT_Checkmark, {CRect(kPaidBox)}, "");
  undo->Clear();
  // Asks the view's update handlers for the command's state, as a menu or toolbar would, so what
  // is checked is the state the user would see.
  auto enabled = [&](Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(view.get());
    return ui.IsEnabled();
  };
  // SendMessage returns after the command has been handled, so its effect can be checked on the
  // next line.
  auto command = [&](Wex::UINT id) { view->SendMessage(Wex::WM_COMMAND, id, 0); };

  view->SelectObjects({Qel::CPtr<Qel::IObject>(name.Get()), Qel::CPtr<Qel::IObject>(paid.Get())});
  EXPECT_FALSE(enabled(CTemplateBoxView::ID_AUTODETECT_FIELD_NAME)) << "one block only";
  EXPECT_FALSE(enabled(CTemplateBoxView::ID_DETECT_MARKING)) << "text blocks only";
  EXPECT_TRUE(enabled(CTemplateBoxView::ID_ADJUST_BLOCK_REGIONS));
  command(CTemplateBoxView::ID_DETECT_MARKING);
  EXPECT_FALSE(undo->CanUndo()) << "a disabled command does nothing";

  view->SelectObjects({Qel::CPtr<Qel::IObject>(name.Get())});
  ASSERT_TRUE(enabled(CTemplateBoxView::ID_AUTODETECT_FIELD_NAME));
  command(CTemplateBoxView::ID_AUTODETECT_FIELD_NAME);
  EXPECT_EQ(name->GetField()->GetName().Q(), "Name");
  ASSERT_TRUE(enabled(CTemplateBoxView::ID_DETECT_MARKING));
  command(CTemplateBoxView::ID_DETECT_MARKING);
  EXPECT_EQ(GetTextMarking(name->GetField().Get()), MT_TextInFrame);
  command(CTemplateBoxView::ID_ADJUST_BLOCK_REGIONS);
  EXPECT_TRUE(kNameFrame.contains(Bounds(name.Get()))) << "fitted inside the frame";
  EXPECT_EQ(Selection(), std::vector<Qel::IObject*>{name.Get()}) << "the selection stays";
  // The first undo takes back the fitted region and the second the marking, in reverse order of
  // the commands. The step that named the field stays on the stack, so the name is still the
  // detected one.
  undo->Undo();
  EXPECT_EQ(Bounds(name.Get()), kNameFrame.adjusted(-15, -20, 20, 15));
  undo->Undo();
  EXPECT_EQ(GetTextMarking(name->GetField().Get()), MT_SimpleText);
  EXPECT_TRUE(boxes.Records().empty());

  // A block over empty paper has no caption: the name stays and the user is told.
  const Qel::CPtr<ITemplateBlock> blank =
      page->GetBlocks()->CreateField(TNT_Text, {CRect(700, 680, 1100, 740)}, "Spare");
  view->SelectObjects({Qel::CPtr<Qel::IObject>(blank.Get())});
  command(CTemplateBoxView::ID_AUTODETECT_FIELD_NAME);
  EXPECT_EQ(blank->GetField()->GetName().Q(), "Spare");
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage("MSG_SH_CANT_SUGGEST_VALID_NAME"));

  // The blocks of a read-only section are neither found, named, marked nor fitted.
  view->SelectObjects({Qel::CPtr<Qel::IObject>(name.Get())});
  // The selection was made before the section became read-only. The commands must go grey all the
  // same, so their state can't be something remembered from the time of the selection.
  SetSectionReadOnly(section.Get(), true);
  EXPECT_FALSE(enabled(CTemplateBoxView::ID_AUTODETECT_FIELD_NAME));
  EXPECT_FALSE(enabled(CTemplateBoxView::ID_DETECT_MARKING));
  EXPECT_FALSE(enabled(CTemplateBoxView::ID_ADJUST_BLOCK_REGIONS));
  CTemplateBoxAutodetectTool tool(view.get());
  EXPECT_FALSE(tool.IsAvailable());
  EXPECT_FALSE(tool.CreateDragOperation(At(20, 20), 0, nullptr));
}

TEST(SelectBlockTypesDialog, RefusesOkWithoutATypeAndKeepsDisabledTypesUnticked) {
  QvTest::CScriptedMessages boxes;
  CSelectBlockTypesDialog dialog(true);
  dialog.Create(nullptr);
  dialog.DisableTypes({TBT_Group, TBT_Table});
  // DoModal blocks, so the steps are queued first and run inside its event loop. The captured
  // references stay valid because DoModal returns before the locals go.
  QTimer::singleShot(0, [&] {
    auto box = [&](int type) {
      return qobject_cast<QCheckBox*>(dialog.GetDlgItem(CSelectBlockTypesDialog::kFirstTypeId + type));
    };
    ASSERT_TRUE(box(TBT_Table) && box(TBT_Text) && box(TBT_Checkmark));
    EXPECT_FALSE(box(TBT_Table)->isEnabled());
    dialog.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
    EXPECT_TRUE(dialog.GetSafeHwnd()->isVisible()) << "nothing ticked keeps the dialog open";
    // Ticked in the reverse of the expected order: the result lists Text before Checkmark, so it
    // follows the dialog and not the clicks.
    box(TBT_Checkmark)->click();
    box(TBT_Text)->click();
    dialog.SendMessage(Wex::WM_COMMAND, Qel::IDOK, 0);
  });
  EXPECT_EQ(dialog.DoModal(), Qel::IDOK);
  // One message in total: the first OK was refused with it and the second, with two types ticked,
  // went through without another.
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::CMessage("MSG_SH_MUST_SELECT_BOX_TYPE"));
  Qel::CArray<int> types;
  dialog.GetSelectedTypes(types);
  EXPECT_EQ(std::vector<int>(types.begin(), types.end()), (std::vector<int>{TBT_Text, TBT_Checkmark}))
      << "in the dialog's order";
}

namespace {

// A ruled grid of three columns and three rows, on a page of its own.
const QRect kGridFrame(100, 100, 1000, 600);
// The inner rules' absolute x positions on the page, not offsets from the frame. With the frame
// from 100 to 1100 the columns are 100 to 400, 400 to 700 and 700 to 1100; the rows are split
// likewise at 300 and 500.
const std::vector<int> kGridColumns{400, 700};
const std::vector<int> kGridRows{300, 500};

QString SaveGrid(const QString& folder) {
  QImage image(QSize(1240, 900), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 4));
  painter.drawRect(kGridFrame);
  for (int x : kGridColumns) painter.drawLine(x, kGridFrame.top(), x, kGridFrame.bottom());
  for (int y : kGridRows) painter.drawLine(kGridFrame.left(), y, kGridFrame.right(), y);
  painter.end();
  const QString path = QDir(folder).filePath("grid.png");
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// Whether the splitters lie within a few pixels of the rules, one each.
bool OnRules(ITableTemplateSplitters* splitters, const std::vector<int>& rules) {
  // Comparing the counts first keeps the index into rules in range. The loop then pairs them by
  // position, so the splitters must come in ascending order like the rules. Four pixels, the pen's
  // width, are allowed: 404 passes for a rule at 400, 405 does not.
  if (splitters->GetCount() != int(rules.size())) return false;
  for (int i = 0; i < splitters->GetCount(); ++i)
    if (std::abs(splitters->GetAt(i)->GetPosition() - rules[size_t(i)]) > 4) return false;
  return true;
}

class TableDetectionTest : public TemplateDetectionTest {
protected:
  void SetUp() override {
    TemplateDetectionTest::SetUp();
    // The grid's page alone is shown, so that its page is the current one.
    page = section->GetPageTemplates()->AddNew(SaveGrid(project.folder));
    // The form's page is at index 0 because the grid's page was added after it. With the form goes
    // the block that the base SetUp placed there, so these tests start with no block on the page.
    section->GetPageTemplates()->RemovePage(section->GetPageTemplates()->GetAt(0).Get());
    QCoreApplication::processEvents();
    view->UpdateLayout();
    // A fatal failure in SetUp keeps the test body from running, so the tests can use the page
    // without checking it again.
    ASSERT_TRUE(Page());
    undo->Clear();
  }
  bool Enabled(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(view.get());
    return ui.IsEnabled();
  }
};

}  // namespace

TEST_F(TableDetectionTest, TheTableToolWithShiftFindsTheRuledTableWithItsSplitters) {
  CTemplateBoxCreateTool tool(view.get(), 0x9D52, TBT_Table);
  std::unique_ptr<CDragOperation> drag = tool.CreateDragOperation(At(40, 40), MKF_Shift, nullptr);
  ASSERT_TRUE(dynamic_cast<CDetectTemplateBlockDragOperation*>(drag.get()));
  // The drag from (40, 40) to (1200, 860) encloses the whole grid, which ends at (1100, 700), so
  // the outer frame and all rules lie in the region.
  Drag(*drag, At(1200, 860));
  ASSERT_EQ(Blocks().size(), 1u);
  const Qel::CPtr<ITemplateBlock> block = Blocks()[0];
  ASSERT_EQ(block->GetType(), TBT_Table);
  ITableTemplateBlock* table = TableTemplateBlock(block.Get());
  ASSERT_TRUE(table);
  EXPECT_TRUE(OnRules(table->GetVerticalSplitters().Get(), kGridColumns));
  EXPECT_TRUE(OnRules(table->GetHorizontalSplitters().Get(), kGridRows));
  EXPECT_EQ(Selection(), std::vector<Qel::IObject*>{block.Get()}) << "the new table is selected";
  undo->Undo();
  EXPECT_TRUE(Blocks().empty()) << "one undo removes the table";
}

TEST_F(TableDetectionTest, DetectSplittersCommandsAddTheGridsRulesToTheSelectedTableOneUndoStepEach) {
  const Qel::CPtr<ITemplateBlock> block =
      page->GetBlocks()->CreateField(TNT_Table, {CRect(kGridFrame.adjusted(-8, -8, 8, 8))}, "Lines");
  const Qel::CPtr<ITemplateBlock> text = page->GetBlocks()->CreateField(TNT_Text, {CRect(20, 750, 400, 850)}, "");
  ITableTemplateBlock* table = TableTemplateBlock(block.Get());
  ASSERT_TRUE(table);
  undo->Clear();
  auto command = [&](Wex::UINT id) { view->SendMessage(Wex::WM_COMMAND, id, 0); };

  view->SelectObjects({Qel::CPtr<Qel::IObject>(block.Get()), Qel::CPtr<Qel::IObject>(text.Get())});
  EXPECT_FALSE(Enabled(CTemplateBoxView::ID_DETECT_VERTICAL_SPLITTERS)) << "tables only";
  command(CTemplateBoxView::ID_DETECT_VERTICAL_SPLITTERS);
  EXPECT_FALSE(undo->CanUndo()) << "a disabled command does nothing";

  view->SelectObjects({Qel::CPtr<Qel::IObject>(block.Get())});
  ASSERT_TRUE(Enabled(CTemplateBoxView::ID_DETECT_VERTICAL_SPLITTERS));
  ASSERT_TRUE(Enabled(CTemplateBoxView::ID_DETECT_HORIZONTAL_SPLITTERS));
  command(CTemplateBoxView::ID_DETECT_VERTICAL_SPLITTERS);
  EXPECT_TRUE(OnRules(table->GetVerticalSplitters().Get(), kGridColumns));
  EXPECT_EQ(table->GetHorizontalSplitters()->GetCount(), 0);
  command(CTemplateBoxView::ID_DETECT_HORIZONTAL_SPLITTERS);
  EXPECT_TRUE(OnRules(table->GetHorizontalSplitters().Get(), kGridRows));
  EXPECT_EQ(view->GetSelectedCount(), 1) << "the selection stays";

  // Undone in reverse order: the horizontal splitters go while the two vertical ones stay, which
  // shows that the commands don't share a step.
  undo->Undo();
  EXPECT_EQ(table->GetHorizontalSplitters()->GetCount(), 0);
  EXPECT_EQ(table->GetVerticalSplitters()->GetCount(), 2);
  undo->Undo();
  EXPECT_EQ(table->GetVerticalSplitters()->GetCount(), 0);
  EXPECT_FALSE(undo->CanUndo()) << "each command was one undo step";

  SetSectionReadOnly(section.Get(), true);
  EXPECT_FALSE(Enabled(CTemplateBoxView::ID_DETECT_VERTICAL_SPLITTERS));
}

}  // namespace QV_FILE_NS
