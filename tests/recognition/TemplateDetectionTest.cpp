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

#include <gtest/gtest.h>

using namespace FormsController;

namespace {

constexpr int kDpi = 300;

QRect Px(const QRectF& mm) {
  const double s = kDpi / 25.4;
  return QRectF(mm.left() * s, mm.top() * s, mm.width() * s, mm.height() * s).toRect();
}

// Whether two rectangles agree within a millimetre on every edge.
bool Near(const QRect& a, const QRect& b) {
  const int tolerance = qRound(kDpi / 25.4);
  return std::abs(a.left() - b.left()) <= tolerance && std::abs(a.top() - b.top()) <= tolerance &&
         std::abs(a.right() - b.right()) <= tolerance && std::abs(a.bottom() - b.bottom()) <= tolerance;
}

QRect Bounds(ITemplateBlock* block) {
  QRect bounds;
  for (const Qel::CRect& r : block->GetRegion()) bounds |= r.Q();
  return bounds;
}

class TemplateDetection : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    Recognition::InstallTemplateImageAnalyzer();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Forms", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Delivery note");
    section = QvTest::FirstSection(definition.Get());
    page = section->GetPageTemplates()->AddNew(
        QvTest::SavePng(folder, "note.png", QvTest::DrawPage(QvTest::DeliveryNote(), nullptr, {kDpi})));
    undo = definition->GetUndoStack();
    undo->Clear();
  }
  void TearDown() override {
    SetTemplateImageAnalyzer(nullptr);
    workspace->CloseProject();
  }
  std::vector<Qel::CPtr<ITemplateBlock>> Blocks() const {
    std::vector<Qel::CPtr<ITemplateBlock>> blocks;
    for (int i = 0; i < page->GetBlocks()->GetCount(); ++i) blocks.push_back(page->GetBlocks()->GetAt(i));
    return blocks;
  }
  // The frame of the form's field, as the block inside it should lie.
  static QRect FieldFrame(int index) { return Px(QvTest::DeliveryNote().fields[size_t(index)].box); }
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
  ASSERT_EQ(blocks.size(), 7u);
  std::vector<int> types;
  for (const auto& block : blocks) types.push_back(block->GetType());
  EXPECT_EQ(std::count(types.begin(), types.end(), TBT_Text), 3);
  EXPECT_EQ(std::count(types.begin(), types.end(), TBT_Checkmark), 4);
  for (int i = 0; i < 3; ++i) {
    const QRect frame = FieldFrame(i);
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

  // Found again, nothing is added: the blocks are there already.
  PageTemplateAnalysis(page.Get())->DetectBlocks({TBT_Text, TBT_Checkmark}, region);
  EXPECT_EQ(Blocks().size(), 7u);

  undo->Undo();
  EXPECT_TRUE(Blocks().empty()) << "one undo removes everything the detection made";
  EXPECT_EQ(section->GetFields()->GetCount(), 0);
}

TEST_F(TemplateDetection, AtAPointTheBlockOfTheAskedKindsUnderItIsFound) {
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
    undo->Clear();
    Qel::CArray<int> types;
    for (int t : c.types) types.push_back(t);
    PageTemplateAnalysis(page.Get())->DetectBlockAtPoint(Qel::CPoint(c.point.x(), c.point.y()), types);
    const auto blocks = Blocks();
    if (c.type < 0) {
      EXPECT_TRUE(blocks.empty());
      EXPECT_FALSE(undo->CanUndo()) << "finding nothing records nothing";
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
  const Qel::CPtr<ITemplateBlock> town =
      page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(FieldFrame(2).adjusted(-20, -15, 25, 10))}, "");
  Qel::CPtr<IPageTemplateAnalysis> analysis = PageTemplateAnalysis(page.Get());
  EXPECT_EQ(analysis->SuggestFieldName(town.Get()).Q(), "Town");

  undo->Clear();
  analysis->AdjustBlockRegion(town.Get());
  const QRect fitted = Bounds(town.Get());
  EXPECT_TRUE(FieldFrame(2).contains(fitted) && Near(fitted, FieldFrame(2)))
      << "the sloppy region is fitted inside the frame";
  EXPECT_EQ(GetTextMarking(town->GetField().Get()), MT_SimpleText);
  analysis->DetectMarking(town.Get());
  EXPECT_EQ(GetTextMarking(town->GetField().Get()), MT_TextInFrame);
  undo->Undo();
  EXPECT_EQ(GetTextMarking(town->GetField().Get()), MT_SimpleText);
  undo->Undo();
  EXPECT_EQ(Bounds(town.Get()), FieldFrame(2).adjusted(-20, -15, 25, 10));

  // A block over empty paper has no caption and keeps its region.
  const QRect empty = Px(QRectF(100, 262, 40, 10));
  const Qel::CPtr<ITemplateBlock> nowhere = page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(empty)}, "");
  EXPECT_TRUE(analysis->SuggestFieldName(nowhere.Get()).IsEmpty());
  analysis->AdjustBlockRegion(nowhere.Get());
  EXPECT_EQ(Bounds(nowhere.Get()), empty);
}

TEST_F(TemplateDetection, ACheckmarkGroupHoldsTheCheckBoxesNamedAfterTheirCaptions) {
  const QRect region = Px(QRectF(60, 180, 100, 25));
  PageTemplateAnalysis(page.Get())->DetectCheckmarkGroup("Options", true, {Qel::CRect(region)});
  const auto blocks = Blocks();
  ASSERT_EQ(blocks.size(), 1u);
  EXPECT_EQ(blocks[0]->GetType(), TBT_CheckmarkGroup);
  EXPECT_EQ(blocks[0]->GetName().Q(), "Options");
  const Qel::CPtr<ITemplateBlocks> members = blocks[0]->GetChildBlocks();
  ASSERT_EQ(members->GetCount(), 4);
  QStringList names;
  for (int i = 0; i < members->GetCount(); ++i) {
    EXPECT_EQ(members->GetAt(i)->GetType(), TBT_Checkmark);
    EXPECT_TRUE(Bounds(blocks[0].Get()).contains(Bounds(members->GetAt(i).Get())));
    names << members->GetAt(i)->GetName().Q();
  }
  names.sort();
  EXPECT_EQ(names, QStringList({"Express delivery", "Fragile goods", "Insured parcel", "Signature required"}));
  undo->Undo();
  EXPECT_TRUE(Blocks().empty());
  EXPECT_EQ(section->GetFields()->GetCount(), 0);

  // Without a check box in the region nothing is made.
  PageTemplateAnalysis(page.Get())->DetectCheckmarkGroup("", false, {Qel::CRect(Px(QRectF(100, 262, 40, 10)))});
  EXPECT_TRUE(Blocks().empty());
}

TEST_F(TemplateDetection, WithoutAnAnalyserDetectionIsRefusedWithItsMessage) {
  SetTemplateImageAnalyzer(nullptr);
  try {
    PageTemplateAnalysis(page.Get())->DetectBlocks({TBT_Text}, {Qel::CRect(Px(QRectF(15, 45, 180, 50)))});
    FAIL() << "refused";
  } catch (const Qel::CError& error) {
    EXPECT_EQ(error.Key(), "ERR_EN_NO_IMAGE_ANALYZER");
  }
  EXPECT_TRUE(Blocks().empty());
}

}  // namespace
