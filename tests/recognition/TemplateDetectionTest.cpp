// Finding blocks on a real definition's page template: the delivery note drawn here (framed fields with their
// captions, check boxes, a title) is the page's image, Tesseract and Leptonica look at it, and what they find
// becomes blocks and fields of the definition, one undo step per operation.

#include "EngineDetection.h"
#include "EngineObjects.h"
#include "QelError.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TemplateAnalysis.h"
#include "TestSupport.h"

#include <QDir>
#include <QPainter>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Both the page drawn and the expected rectangles use this resolution; they have to change
// together.
constexpr int kDpi = 300;

// Turns millimetres into page pixels, 300 / 25.4 = 11.81 to the millimetre, so 10 mm become 118
// pixels.
QRect Px(const QRectF& mm) {
  const double s = kDpi / 25.4;
  return QRectF(mm.left() * s, mm.top() * s, mm.width() * s, mm.height() * s).toRect();
}

// Whether two rectangles agree within a millimetre on every edge.
bool Near(const QRect& a, const QRect& b) {
  // 11.81 rounds to 12 pixels: an edge that is 12 off still agrees, one that is 13 off does not.
  const int tolerance = qRound(kDpi / 25.4);
  return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
         std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

// The smallest rectangle around all parts of the region. The union starts from a null rectangle,
// which adds nothing, so a block without a region gives a null one.
QRect Bounds(ITemplateBlock* block) {
  QRect bounds;
  for (const Qel::CRect& r : block->GetRegion()) bounds |= r.Q();
  return bounds;
}

// Gives each test its own folder and project with the delivery note as the only page template, and
// an empty undo history, so that what a test finds on the stack comes from its own operations.
class TemplateDetection : public testing::Test {
protected:
  void SetUp() override {
    // The classes have to be registered before the workspace can be created by its name.
    RegisterEngineClasses();
    Recognition::InstallTemplateImageAnalyzer();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Forms", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Delivery note");
    section = QvTest::FirstSection(definition.Get());
    page = section->GetPageTemplates()->AddNew(
        QvTest::SavePage(folder, "note.png", &QvTest::DeliveryNote(), nullptr, {kDpi, {}}));
    undo = definition->GetUndoStack();
    // Adding the page is preparation. Were its step left here, CanUndo() would be true in tests
    // that expect nothing to have been recorded.
    undo->Clear();
  }
  void TearDown() override {
    // The analyser is set for the whole process, not for the project, so it is taken away again
    // for the tests that follow.
    SetTemplateImageAnalyzer(nullptr);
    workspace->CloseProject();
  }
  // Lists the page's own blocks. The members of a group are reached through the group's
  // GetChildBlocks and are not counted here.
  std::vector<Qel::CPtr<ITemplateBlock>> Blocks() const {
    std::vector<Qel::CPtr<ITemplateBlock>> blocks;
    for (int i = 0; i < page->GetBlocks()->GetCount(); ++i) blocks.push_back(page->GetBlocks()->GetAt(i));
    return blocks;
  }
  // The frame of the form's field, as the block inside it should lie.
  static QRect FieldFrame(int index) { return Px(QvTest::DeliveryNote().fields[size_t(index)].box); }
  // The form stores only the corner of a check box; the size is the same for all of them.
  static QRect CheckBox(int index) {
    return Px(QRectF(QvTest::DeliveryNote().checkboxes[size_t(index)].corner,
                     QSizeF(QvTest::kCheckboxMm, QvTest::kCheckboxMm)));
  }

  QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ISectionTemplate> section;
  Qel::CPtr<IPageTemplate> page;
  Qel::CPtr<IUndoStack> undo;
};

TEST_F(TemplateDetection, FieldsInARegionAreTheFramesAndCheckBoxesThereAsOneUndoStep) {
  // Customer, Street and Town, and the four check boxes; nothing else of the form lies in the region.
  const Qel::CArray<Qel::CRect> region{Px(QRectF(15, 45, 180, 50)), Px(QRectF(60, 180, 100, 25))};
  PageTemplateAnalysis(page.Get())->DetectBlocks({TBT_Text, TBT_Barcode, TBT_Checkmark}, region);
  const auto blocks = Blocks();
  // Three frames and four check boxes. An ASSERT, since the checks below make no sense with
  // another number.
  ASSERT_EQ(blocks.size(), 7u);
  std::vector<int> types;
  for (const auto& block : blocks) types.push_back(block->GetType());
  EXPECT_EQ(std::count(types.begin(), types.end(), TBT_Text), 3);
  EXPECT_EQ(std::count(types.begin(), types.end(), TBT_Checkmark), 4);
  for (int i = 0; i < 3; ++i) {
    const QRect frame = FieldFrame(i);
    // Two conditions together: the block may not touch anything outside the frame, and no edge may
    // be more than a millimetre away from it. A small block somewhere inside the frame would pass
    // the first alone.
    EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                            [&](const auto& b) {
                              return b->GetType() == TBT_Text && frame.contains(Bounds(b.Get())) &&
                                     Near(Bounds(b.Get()), frame);
                            }))
        << "a text block inside the frame of field " << i;
  }
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(
        std::any_of(blocks.begin(), blocks.end(),
                    [&](const auto& b) { return b->GetType() == TBT_Checkmark && Near(Bounds(b.Get()), CheckBox(i)); }))
        << "check box " << i;
  for (const auto& block : blocks) EXPECT_TRUE(block->GetField()) << "every found field block has its field";
  // Each field is named by the label printed beside it (a check box's after it), not numbered.
  QStringList names;
  for (const auto& block : blocks) names << block->GetField()->GetName().Q();
  // The order in which the blocks are found is not part of what is tested, so the names are
  // compared sorted.
  names.sort();
  EXPECT_EQ(names, QStringList({"Customer", "Express delivery", "Fragile goods", "Insured parcel", "Signature required",
                                "Street", "Town"}));

  // Found again, nothing is added: the blocks are there already.
  PageTemplateAnalysis(page.Get())->DetectBlocks({TBT_Text, TBT_Checkmark}, region);
  EXPECT_EQ(Blocks().size(), 7u);

  // This also shows that the second detection recorded no step: otherwise the undo would take back
  // that step and the seven blocks would stay.
  undo->Undo();
  EXPECT_TRUE(Blocks().empty()) << "one undo removes everything the detection made";
  EXPECT_EQ(section->GetFields()->GetCount(), 0);
}

TEST_F(TemplateDetection, AtAPointTheBlockOfTheAskedKindsUnderItIsFound) {
  // The caption is tried twice at the same point, once with anchor kinds and once with field
  // kinds, to show that the list of kinds decides whether something is found there.
  const struct {
    const char* what;
    QPoint point;
    std::vector<int> types;
    int type;  // -1: nothing
  } cases[] = {
      {"inside the Street frame, field kinds",
       FieldFrame(1).center(),
       {TBT_Text, TBT_Barcode, TBT_Checkmark},
       TBT_Text},
      {"on the caption Customer, anchor kinds",
       Px(QRectF(20, 50, 15, 11)).center(),
       {TBT_Separator, TBT_Anchor, TBT_StaticText, TBT_AnchorBarcode},
       TBT_StaticText},
      {"on the caption Customer, field kinds", Px(QRectF(20, 50, 15, 11)).center(), {TBT_Text, TBT_Checkmark}, -1},
      {"in a check box", CheckBox(2).center(), {TBT_Checkmark}, TBT_Checkmark},
      {"on empty paper", Px(QRectF(100, 270, 5, 5)).center(), {TBT_Text, TBT_StaticText, TBT_Checkmark}, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty page and an empty history: a block that was found is undone
    // at the end of its round, and clearing drops what could still be redone.
    undo->Clear();
    Qel::CArray<int> types;
    for (int t : c.types) types.push_back(t);
    PageTemplateAnalysis(page.Get())->DetectBlockAtPoint(Qel::CPoint(c.point.x(), c.point.y()), types);
    const auto blocks = Blocks();
    if (c.type < 0) {
      EXPECT_TRUE(blocks.empty());
      EXPECT_FALSE(undo->CanUndo()) << "finding nothing records nothing";
      // There is no block to look at and no step to undo in such a case.
      continue;
    }
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0]->GetType(), c.type);
    EXPECT_TRUE(Bounds(blocks[0].Get()).contains(c.point));
    undo->Undo();
    EXPECT_TRUE(Blocks().empty());
  }
}

TEST_F(TemplateDetection, ACaptionNamesAFieldMarkingAndRegionFollowThePrint) {
  // The region overshoots the Town frame by 20 pixels on the left, 15 above, 25 on the right and
  // 10 below. That is more than the 12 pixels Near allows on three sides, so the check below can
  // only pass once the region has been fitted.
  const Qel::CPtr<ITemplateBlock> town =
      page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(FieldFrame(2).adjusted(-20, -15, 25, 10))}, "");
  Qel::CPtr<IPageTemplateAnalysis> analysis = PageTemplateAnalysis(page.Get());
  EXPECT_EQ(analysis->SuggestFieldName(town.Get()).Q(), "Town");

  // Drops the creation of the field, leaving the fitting and the marking as the only two steps to
  // undo.
  undo->Clear();
  analysis->AdjustBlockRegion(town.Get());
  const QRect fitted = Bounds(town.Get());
  EXPECT_TRUE(FieldFrame(2).contains(fitted) && Near(fitted, FieldFrame(2)))
      << "the sloppy region is fitted inside the frame";
  // The marking before detection, checked so that the change to MT_TextInFrame is known to come
  // from DetectMarking.
  EXPECT_EQ(GetTextMarking(town->GetField().Get()), MT_SimpleText);
  analysis->DetectMarking(town.Get());
  EXPECT_EQ(GetTextMarking(town->GetField().Get()), MT_TextInFrame);
  // The steps come back in reverse order: the first undo restores the marking, the second the
  // sloppy region, to the exact pixel.
  undo->Undo();
  EXPECT_EQ(GetTextMarking(town->GetField().Get()), MT_SimpleText);
  undo->Undo();
  EXPECT_EQ(Bounds(town.Get()), FieldFrame(2).adjusted(-20, -15, 25, 10));

  // A block over empty paper has no caption and keeps its region.
  const QRect empty = Px(QRectF(100, 262, 40, 10));
  const Qel::CPtr<ITemplateBlock> nowhere = page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(empty)}, "");
  EXPECT_TRUE(analysis->SuggestFieldName(nowhere.Get()).IsEmpty());
  analysis->AdjustBlockRegion(nowhere.Get());
  // Compared exactly and not with Near, because a region with nothing to fit to has to stay as it
  // was.
  EXPECT_EQ(Bounds(nowhere.Get()), empty);
}

TEST_F(TemplateDetection, ACheckmarkGroupHoldsTheCheckBoxesNamedAfterTheirCaptions) {
  // Covers the four check boxes with their captions and none of the framed fields.
  const QRect region = Px(QRectF(60, 180, 100, 25));
  PageTemplateAnalysis(page.Get())->DetectCheckmarkGroup("Options", true, {Qel::CRect(region)});
  const auto blocks = Blocks();
  // The check boxes do not appear on the page beside the group, so the group is the single block
  // here.
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->GetType(), TBT_CheckmarkGroup);
  EXPECT_EQ(blocks[0]->GetName().Q(), "Options");
  const Qel::CPtr<ITemplateBlocks> members = blocks[0]->GetChildBlocks();
  ASSERT_EQ(members->GetCount(), 4);
  QStringList names;
  for (int i = 0; i < members->GetCount(); ++i) {
    EXPECT_EQ(members->GetAt(i)->GetType(), TBT_Checkmark);
    // The group has to enclose its members, whatever the region it was looked for in.
    EXPECT_TRUE(Bounds(blocks[0].Get()).contains(Bounds(members->GetAt(i).Get())));
    names << members->GetAt(i)->GetName().Q();
  }
  names.sort();
  EXPECT_EQ(names, QStringList({"Express delivery", "Fragile goods", "Insured parcel", "Signature required"}));
  undo->Undo();
  EXPECT_TRUE(Blocks().empty());
  // One undo takes back the fields as well as the blocks, so none is left behind in the section
  // without a block.
  EXPECT_EQ(section->GetFields()->GetCount(), 0);

  // Without a check box in the region nothing is made.
  PageTemplateAnalysis(page.Get())->DetectCheckmarkGroup("", false, {Qel::CRect(Px(QRectF(100, 262, 40, 10)))});
  EXPECT_TRUE(Blocks().empty());
}

TEST_F(TemplateDetection, WithoutAnAnalyserDetectionIsRefusedWithItsMessage) {
  // Undoes what SetUp installed. TearDown sets null once more, which changes nothing.
  SetTemplateImageAnalyzer(nullptr);
  try {
    PageTemplateAnalysis(page.Get())->DetectBlocks({TBT_Text}, {Qel::CRect(Px(QRectF(15, 45, 180, 50)))});
    // Reached only when nothing was thrown. FAIL records the failure and returns from the test; it
    // does not throw, so the handler below does not see it.
    FAIL() << "refused";
  } catch (const Qel::CError& error) {
    EXPECT_EQ(error.Key(), "ERR_EN_NO_IMAGE_ANALYZER");
  }
  // The refusal comes before any block is made, so there is nothing to clean up.
  EXPECT_TRUE(Blocks().empty());
}

}  // namespace

namespace {

// A ruled table of three columns and three rows beside a larger plain frame, on its own page.
struct CGridForm {
  // The frame spans 20 to 140 mm across and 20 to 80 mm down. Rules at 60 and 100 mm cut it into
  // three columns of 40 mm, rules at 40 and 60 mm into three rows of 20 mm.
  QRect frame{Px(QRectF(20, 20, 120, 60))};
  // Only the left edge of each rectangle is used, and only the top edge for the rows; the size of
  // 1 mm is there because Px takes a rectangle.
  std::vector<int> columns{Px(QRectF(60, 0, 1, 1)).left(), Px(QRectF(100, 0, 1, 1)).left()};
  std::vector<int> rows{Px(QRectF(0, 40, 1, 1)).top(), Px(QRectF(0, 60, 1, 1)).top()};
  // At 170 by 80 mm this is nearly twice the area of the ruled frame, so a search that simply took
  // the largest frame would choose wrongly.
  QRect plain{Px(QRectF(10, 100, 170, 80))};

  QString Save(const QString& folder) const {
    const QSize size = Px(QRectF(0, 0, 190, 190)).size();
    QImage image(size, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    // Stores the resolution in the file: 300 / 0.0254 is 11811 dots per metre, or 300 dpi. Without
    // it a reader of the PNG would have to assume one.
    image.setDotsPerMeterX(qRound(kDpi / 0.0254));
    image.setDotsPerMeterY(qRound(kDpi / 0.0254));
    QPainter painter(&image);
    // The pen is 4 pixels wide and centred on the line, so a rule reaches about 2 pixels to each
    // side of its position, well within the 12 pixels the tests allow.
    painter.setPen(QPen(Qt::black, 4));
    painter.drawRect(frame);
    for (int x : columns) painter.drawLine(x, frame.top(), x, frame.bottom());
    for (int y : rows) painter.drawLine(frame.left(), y, frame.right(), y);
    painter.drawRect(plain);
    // The painter has to let go of the image before it is saved.
    painter.end();
    const QString path = QDir(folder).filePath("grid.png");
    EXPECT_TRUE(image.save(path, "png"));
    return path;
  }
};

// Keeps the order of the collection, which NearRules relies on.
std::vector<int> Positions(ITableTemplateSplitters* splitters) {
  std::vector<int> positions;
  for (int i = 0; i < splitters->GetCount(); ++i) positions.push_back(splitters->GetAt(i)->GetPosition());
  return positions;
}

// Whether the positions lie within a millimetre of the rules, one each.
bool NearRules(const std::vector<int>& positions, const std::vector<int>& rules) {
  // Checked first, as the loop indexes both lists by the same number. The positions are compared
  // pair by pair, so they have to come in the ascending order of the rules.
  if (positions.size() != rules.size()) return false;
  for (size_t i = 0; i < rules.size(); ++i)
    if (std::abs(positions[i] - rules[i]) > qRound(kDpi / 25.4)) return false;
  return true;
}

}  // namespace

TEST_F(TemplateDetection, ARuledGridIsOneTableWithASplitterAtEachInnerRule) {
  const CGridForm form;
  const Qel::CPtr<IPageTemplate> grid = section->GetPageTemplates()->AddNew(form.Save(folder));
  // Adding the second page template is preparation too and must not be among the steps counted
  // below.
  undo->Clear();
  // The region holds the grid and the larger plain frame: only the ruled one is a table.
  PageTemplateAnalysis(grid.Get())->DetectTable({Qel::CRect(Px(QRectF(5, 5, 180, 180)))});
  // Exactly one block: neither the plain frame nor the single cells of the grid become tables.
  ASSERT_EQ(grid->GetBlocks()->GetCount(), 1);
  const Qel::CPtr<ITemplateBlock> block = grid->GetBlocks()->GetAt(0);
  EXPECT_EQ(block->GetType(), TBT_Table);
  EXPECT_TRUE(block->GetField()) << "the table has its field";
  EXPECT_TRUE(Near(Bounds(block.Get()), form.frame));
  ITableTemplateBlock* table = TableTemplateBlock(block.Get());
  ASSERT_TRUE(table);
  // Two splitters for three columns: the outer lines of the frame are the block's own edges and
  // get none.
  EXPECT_TRUE(NearRules(Positions(table->GetVerticalSplitters().Get()), form.columns));
  EXPECT_TRUE(NearRules(Positions(table->GetHorizontalSplitters().Get()), form.rows));

  // Found again, nothing is added: the table is there already.
  PageTemplateAnalysis(grid.Get())->DetectTable({Qel::CRect(Px(QRectF(5, 5, 180, 180)))});
  EXPECT_EQ(grid->GetBlocks()->GetCount(), 1);
  // A plain frame is no table.
  PageTemplateAnalysis(grid.Get())->DetectTable({Qel::CRect(Px(QRectF(5, 95, 180, 90)))});
  EXPECT_EQ(grid->GetBlocks()->GetCount(), 1);

  undo->Undo();
  EXPECT_EQ(grid->GetBlocks()->GetCount(), 0) << "one undo removes the table with its splitters";
  // The stack is empty after one undo, so the two detections that found nothing new left no step
  // behind.
  EXPECT_FALSE(undo->CanUndo());
}

TEST_F(TemplateDetection, TheSplittersOfATableAreAddedWhereItHasNoneYetOneUndoStepEach) {
  const CGridForm form;
  const Qel::CPtr<IPageTemplate> grid = section->GetPageTemplates()->AddNew(form.Save(folder));
  // Drawn a little larger than the print, with one column splitter already on the first rule.
  const Qel::CPtr<ITemplateBlock> block =
      grid->GetBlocks()->CreateField(TNT_Table, {Qel::CRect(form.frame.adjusted(-10, -10, 10, 10))}, "Lines");
  ITableTemplateBlock* table = TableTemplateBlock(block.Get());
  ASSERT_TRUE(table);
  // One pixel beside the rule on purpose: close enough to count as the splitter of that rule, yet
  // different enough to tell below whether it was kept or replaced.
  table->GetVerticalSplitters()->Add(form.columns[0] + 1);
  // Leaves the splitter set by hand outside the history, so that undoing everything later still
  // leaves it in place.
  undo->Clear();

  PageTemplateAnalysis(grid.Get())->DetectVerticalSplitters(block.Get());
  EXPECT_TRUE(NearRules(Positions(table->GetVerticalSplitters().Get()), form.columns))
      << "the second rule is added, the first keeps its splitter";
  EXPECT_EQ(Positions(table->GetVerticalSplitters().Get())[0], form.columns[0] + 1);
  // Looking for vertical splitters leaves the horizontal ones alone; they are asked for
  // separately.
  EXPECT_EQ(table->GetHorizontalSplitters()->GetCount(), 0);
  PageTemplateAnalysis(grid.Get())->DetectHorizontalSplitters(block.Get());
  EXPECT_TRUE(NearRules(Positions(table->GetHorizontalSplitters().Get()), form.rows));

  // Takes back the horizontal splitters first, as the last step. The next undo removes the one
  // vertical splitter that was found and leaves the one set by hand, so the count goes from 2 to
  // 1.
  undo->Undo();
  EXPECT_EQ(table->GetHorizontalSplitters()->GetCount(), 0);
  EXPECT_EQ(table->GetVerticalSplitters()->GetCount(), 2);
  undo->Undo();
  EXPECT_EQ(table->GetVerticalSplitters()->GetCount(), 1);
  EXPECT_FALSE(undo->CanUndo());

  // A block that is no table has no splitters to find.
  const Qel::CPtr<ITemplateBlock> text = grid->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(10, 10, 50, 50)}, "");
  // Asking for splitters of a text block is an error of the caller and raises an exception; it is
  // not treated as finding nothing.
  EXPECT_THROW(PageTemplateAnalysis(grid.Get())->DetectVerticalSplitters(text.Get()), Qel::CInternalError);
}

}  // namespace QV_FILE_NS
