// The definition box view on a real project's definition: a section with page templates drawn here, field blocks,
// groups and anchors shown as boxes, the page-layout pane played by a small host, and blocks edited through the
// view's operations, commands and mouse, each edit checked in the engine and undone.

#include "ProcessDialogTestSupport.h"
#include "TemplateBoxViewTestSupport.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplateBoxesDragOperation.h"
#include "BoxViews/Template/TemplateTextOperations.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateTools.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Shared/ObjectSelector.h"
#include "ImageServices.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QPainter>
#include <QTest>

namespace QV_FILE_NS {

namespace {

using namespace FormsController;
using Qel::CPoint;
using Qel::CRect;

// The view opened in SetUp shows an image of this resolution at one image pixel per content pixel.
// On the 300 dpi pages, the difference of two At points is therefore also the difference in image
// pixels, which the shifts in the tests rely on.
constexpr int kDpi = 300;
// Corners are left, top, right, bottom in image pixels of a 1240 × 900 page. The expected numbers
// below build on how these four lie: Alpha stands left of the group, Charlie lies wholly inside
// it, and the anchor lies below Alpha, outside the group. Changing one corner changes results in
// many tests.
const CRect kAlpha(100, 100, 700, 220);
const CRect kGroup(800, 80, 1200, 600);
const CRect kCharlie(850, 150, 1150, 260);
const CRect kAnchor(60, 700, 160, 800);

// dpiY 0: the same resolution both ways.
QString SaveImage(const QString& folder, const QString& name, int dpi, QSize size = QSize(1240, 900), int dpiY = 0) {
  QImage image(size, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  // The resolution is stored as dots per metre, which must be whole numbers: 300 dpi gives 11811,
  // 204 gives 8031 and 196 gives 7717. Reading it back yields 203.99 rather than 204, so the tests
  // that compare page resolutions also depend on the reader rounding to the nearest dpi.
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound((dpiY ? dpiY : dpi) / 0.0254));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 3));
  painter.drawRect(QRect(QPoint(0, 0), size).adjusted(40, 40, -40, -40));
  painter.end();
  const QString path = QDir(folder).filePath(name);
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// The definition editor's frame with its page-layout pane, as far as the view asks them: the frame shows the
// selection an undo step brings back by selecting the boxes of its objects.
using CPaneHost = QvTest::CTemplatePaneHost;

// Gives null for a node that is not a section. The pointer returned holds no reference of its own,
// so callers put it into a CPtr within the same expression, while the node's temporary pointer
// still exists.
ISectionTemplate* AsSection(const Qel::CPtr<ITemplateNode>& node) {
  return dynamic_cast<ISectionTemplate*>(node.Get());
}

// Takes the definition's first node if it has one and creates a section "Main" otherwise, so it
// works whether or not a new definition comes with a section. The result is null if that first
// node is no section.
Qel::CPtr<ISectionTemplate> FirstSection(const Qel::CPtr<IDocumentTemplate>& definition) {
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  return Qel::CPtr<ISectionTemplate>(
      AsSection(nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Main")));
}

// Each test starts from the same definition: section `section` with two page templates, three
// top-level blocks on the first (Alpha, the group, the anchor), Charlie inside the group, and
// nothing on the second. Section `other` starts empty. Blocks are changed through the view or
// straight in the engine, and the tests then compare engine objects with the boxes found for them.
class TemplateBoxViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    Image::RegisterImageClasses();
    colors = LoadBlockColorSettings("Shell\\TemplateBoxViewTest\\Colors");
    definition = project.workspace->GetDocumentDefinitions()->AddNew("Forms");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    section = FirstSection(definition);
    other = AsSection(nodes->CreateNode(TNT_Section, "Annex"));
    first = section->GetPageTemplates()->AddNew(SaveImage(project.folder, "first.png", kDpi));
    second = section->GetPageTemplates()->AddNew(SaveImage(project.folder, "second.png", kDpi));
    Qel::CPtr<ITemplateBlocks> blocks = first->GetBlocks();
    alpha = blocks->CreateField(TNT_Text, {kAlpha}, "Alpha");
    group = blocks->CreateField(TNT_Group, {kGroup}, "Group");
    charlie = group->GetChildBlocks()->CreateField(TNT_Text, {kCharlie}, "Charlie");
    // An anchor is created by block type and not with CreateField, because it has no field behind
    // it; the drawing test checks that its GetField is null.
    anchor = BlockCreation(blocks.Get())->CreateBlock(TBT_Anchor, {kAnchor});

    undo = Qel::CheckedCast<IUndoable>(definition)->GetUndoStack();
    view = QvTest::OpenTemplateView(host, settings, section.Get(), kDpi);
    // Drops the steps recorded while the definition was filled. A test's first Undo then takes
    // back the test's own edit, and CanUndo is false until the test changes something.
    undo->Clear();
  }
  void TearDown() override { QvTest::CloseTemplateView(host, view); }

  // Finds the block's present box, or null if the view shows none. A box may be replaced when its
  // block changes its container or page, so tests ask again after a move instead of keeping the
  // old pointer.
  CTemplateBlockBox* BoxOf(const Qel::CPtr<ITemplateBlock>& block) const {
    return dynamic_cast<CTemplateBlockBox*>(view->FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get())));
  }
  CTemplatePage* PageOf(const Qel::CPtr<IPageTemplate>& page) const { return view->FindTemplatePage(page.Get()); }
  // A content point of an image point of a page template.
  CPoint At(const Qel::CPtr<IPageTemplate>& page, int x, int y) const {
    // The page must belong to the section the view is bound to: PageOf gives null for another one,
    // and the result is used here without a check.
    return PageOf(page)->ImageToView(CPoint(x, y));
  }
  // Plays a drag on an operation object directly, without window or mouse events. A failed
  // ASSERT_TRUE leaves just this helper; the test that called it goes on, with the operation
  // neither begun nor committed.
  void Drag(CDragOperation& operation, const CPoint& to) {
    ASSERT_TRUE(operation.CanBegin());
    operation.OnBeginDrag();
    operation.MoveTo(to);
    operation.Commit();
  }
  // Asks the view through its command-update routing, as a menu or tool bar would, so the answer
  // reflects the selection, mode and read-only state at the moment of the call.
  bool Enabled(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(view.get());
    return ui.IsEnabled();
  }
  // SendMessage returns after the command has been handled, so its effects can be checked on the
  // next line. The command is sent without asking Enabled first.
  void Command(Wex::UINT id) { view->SendMessage(Wex::WM_COMMAND, id, 0); }
  // Collects the names depth first, each parent before its children. The starting definition gives
  // Alpha, Group, Charlie. Comparing the whole list shows both which fields are left and that no
  // extra one appeared.
  std::vector<QString> FieldNames(ISectionTemplate* s) {
    std::vector<QString> names;
    // A std::function is needed because the lambda calls itself through this name. The loop
    // condition also tests `list`, so a node without a child list simply ends the recursion.
    std::function<void(ITemplateNodes*)> walk = [&](ITemplateNodes* list) {
      for (int i = 0; list && i < list->GetCount(); ++i) {
        names.push_back(list->GetAt(i)->GetName().Q());
        walk(list->GetAt(i)->GetChildNodes().Get());
      }
    };
    walk(s->GetFields().Get());
    return names;
  }
  // Presses, drags and releases the left button over the view's window, in client coordinates.
  void MouseDrag(const CPoint& from, const CPoint& to) {
    QWidget* w = view->GetSafeHwnd();
    // The arguments are content points, as At gives them; they become client coordinates here, at
    // the current scroll position. Unlike Drag, this goes through the window's mouse handling, so
    // the selected tool decides which operation runs.
    const QPoint a = view->ContentToClient(from).Q(), b = view->ContentToClient(to).Q();
    QTest::mousePress(w, Qt::LeftButton, {}, a);
    // A move to the midpoint comes before the one to the end, so the view sees a drag with steps
    // in between rather than a single jump.
    QTest::mouseMove(w, (a + b) / 2);
    QTest::mouseMove(w, b);
    QTest::mouseRelease(w, Qt::LeftButton, {}, b);
  }

  ProcessTest::CProject project;
  std::unique_ptr<CBlockColorSettings> colors;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ISectionTemplate> section, other;
  Qel::CPtr<IPageTemplate> first, second;
  Qel::CPtr<ITemplateBlock> alpha, group, charlie, anchor;
  CBoxViewSettings settings{"Shell\\TemplateBoxViewTest", Qel::rational(1)};
  Qel::CPtr<IUndoStack> undo;
  // Host and settings are declared before the view because the view is built on pointers to both.
  // Members are destroyed in reverse order, so the view goes first even if TearDown did not get to
  // close it.
  CPaneHost host;
  std::unique_ptr<CTemplateBoxView> view;
};

}  // namespace

TEST_F(TemplateBoxViewTest, BoxesMirrorTheBlocksWithTheirKindsTipsAndColours) {
  CTemplatePage* page = PageOf(first);
  ASSERT_TRUE(page);
  EXPECT_EQ(view->GetCurrentPage(), page) << "binding shows the first page template";
  // Alpha, the group and the anchor count here; Charlie is a child of the group's box.
  ASSERT_EQ(page->GetRootBox()->GetChildCount(), 3);
  CTemplateBlockBox* groupBox = BoxOf(group);
  ASSERT_TRUE(groupBox && BoxOf(charlie));
  EXPECT_EQ(BoxOf(charlie)->GetParent(), groupBox);
  EXPECT_TRUE(dynamic_cast<CTemplateTextBlockBox*>(BoxOf(alpha)));
  EXPECT_EQ(BoxOf(alpha)->GetContextMenuName(), "IDR_PM_PAGE_EDITOR_LOCAL_TEXT_BOX");

  const struct {
    int type;
    const char* tip;
    bool fieldBound;
    bool parts;
  } kinds[] = {{TBT_Separator, "Separator", false, true},          {TBT_Anchor, "Anchor", false, false},
               {TBT_StaticText, "Static text", false, true},       {TBT_Picture, "Picture", false, false},
               {TBT_AnchorBarcode, "Anchor barcode", false, true}, {TBT_Exclusion, "Exclusion area", true, true}};
  for (const auto& kind : kinds) {
    // The block is created in the engine and its box is looked up straight away, with no refresh
    // in between. The view has to follow the engine's changes as they happen, on a page that is
    // not the current one too.
    Qel::CPtr<ITemplateBlock> block =
        BlockCreation(second->GetBlocks().Get())->CreateBlock(kind.type, {CRect(100, 100, 200, 200)});
    CTemplateBlockBox* box = BoxOf(block);
    ASSERT_TRUE(box) << kind.type;
    Qel::CUnicodeString tip;
    box->GetTipText(tip);
    EXPECT_EQ(tip.Q(), kind.tip);
    EXPECT_EQ(box->IsFieldBound(), kind.fieldBound) << kind.type;
    EXPECT_EQ(box->CanChangeParts(), kind.parts) << kind.type;
  }
  Qel::CUnicodeString tip;
  BoxOf(alpha)->GetTipText(tip);
  EXPECT_EQ(tip.Q(), "Alpha");
  EXPECT_EQ(BoxOf(alpha)->GetColor(), colors->TextBlockColor.Get());
  EXPECT_EQ(groupBox->GetColor(), colors->GroupBlockColor.Get());
  EXPECT_EQ(BoxOf(anchor)->GetColor(), colors->AnchorBlockColor.Get());

  // A block the engine adds first in the group still becomes the group box's last child.
  Qel::CPtr<ITemplateBlock> delta = group->GetChildBlocks()->CreateField(TNT_Text, {CRect(850, 400, 1150, 500)}, "D");
  EXPECT_EQ(groupBox->GetChild(groupBox->GetChildCount() - 1), BoxOf(delta));
  // Takes back the creation of D alone. The blocks made in the loop above were recorded before it
  // and stay on the second page.
  undo->Undo();
  EXPECT_FALSE(BoxOf(delta));
  EXPECT_EQ(groupBox->GetChildCount(), 1);
}

// Page templates are added, moved and removed in the engine while the view stays bound, and the
// view's page list is compared after each change. GetPage is checked by position and PageOf by
// identity, so both the order and the lookup must hold.
TEST_F(TemplateBoxViewTest, PagesFollowTheirSectionWhenPageTemplatesComeGoAndMove) {
  ASSERT_EQ(view->GetPageCount(), 2);
  // A page template of another section adds no page.
  Qel::CPtr<IPageTemplate> annex = other->GetPageTemplates()->AddNew(SaveImage(project.folder, "annex.png", kDpi));
  EXPECT_EQ(view->GetPageCount(), 2);
  // Moved into the shown section at the front, it gets a page there; moved out again, the page goes.
  section->GetPageTemplates()->InsertAt(annex.Get(), 0);
  ASSERT_EQ(view->GetPageCount(), 3);
  EXPECT_EQ(view->GetPage(0), PageOf(annex));
  EXPECT_EQ(view->GetPage(1), PageOf(first));
  other->GetPageTemplates()->InsertAt(annex.Get(), 0);
  ASSERT_EQ(view->GetPageCount(), 2);
  EXPECT_FALSE(PageOf(annex));

  // The current page's template removed: the first remaining page becomes current.
  view->ShowPageTemplate(second.Get());
  section->GetPageTemplates()->RemovePage(second.Get());
  ASSERT_EQ(view->GetPageCount(), 1);
  EXPECT_EQ(view->GetCurrentPage(), PageOf(first));
  // Undo must return the page to its old place as well as bring it back: the view takes the
  // position from the section and does not append a page where it appears.
  undo->Undo();
  ASSERT_EQ(view->GetPageCount(), 2);
  EXPECT_EQ(view->GetPage(1), PageOf(second)) << "pages follow the section's order";

  // Bound to another section: its pages only; released: none.
  view->SetPageTemplateCollection(other.Get());
  ASSERT_EQ(view->GetPageCount(), 1);
  EXPECT_EQ(view->GetCurrentPage(), PageOf(annex));
  view->ReleaseTemplate();
  EXPECT_EQ(view->GetPageCount(), 0);
  // Binding again after ReleaseTemplate must work on the same view and window, which shows that
  // releasing ends just the binding.
  view->SetPageTemplateCollection(section.Get());
  EXPECT_EQ(view->GetPageCount(), 2);
}

TEST_F(TemplateBoxViewTest, TheBlockModeDecidesWhichBoxesAndToolsAreActive) {
  // Tools are found by command id. 0x9CCB is 40139 in decimal, the form in which the frame test
  // lists the tool bar commands.
  CBaseTool* textTool = view->GetTool(0x9CCB);
  CBaseTool* staticTextTool = view->GetTool(0x9CCC);
  CBaseTool* exclusionTool = view->GetTool(0x9F73);
  ASSERT_TRUE(textTool && staticTextTool && exclusionTool);
  EXPECT_TRUE(view->GetBlockMode());
  EXPECT_TRUE(textTool->IsAvailable());
  EXPECT_TRUE(exclusionTool->IsAvailable());
  EXPECT_FALSE(staticTextTool->IsAvailable());
  EXPECT_FALSE(BoxOf(anchor)->IsActive());
  EXPECT_TRUE(Enabled(CBoxView::ID_BW_IMAGE));
  EXPECT_FALSE(view->GetBWImageMode());

  view->SelectOnly(BoxOf(alpha));
  // Alpha is selected and Charlie is cut before the mode changes, so the one command below has to
  // end both states. An empty selection or a missing cut beforehand would make those checks pass
  // for nothing.
  view->SetCutBlock(charlie.Get());
  EXPECT_TRUE(BoxOf(charlie)->IsCut());
  EXPECT_FALSE(BoxOf(charlie)->IsEnabled()) << "a cut box is hidden";
  // The count is taken just before the command because opening the view and selecting may already
  // have asked for updates; what matters is that the mode change asks again.
  const int bands = host.bandUpdates;
  Command(CTemplateBoxView::ID_ANCHOR_MODE);
  EXPECT_FALSE(view->GetBlockMode());
  EXPECT_GT(host.bandUpdates, bands);
  EXPECT_EQ(view->GetSelectedCount(), 0) << "a box that became inactive leaves the selection";
  EXPECT_FALSE(view->GetCutBlock()) << "a mode change ends a cut";
  EXPECT_TRUE(BoxOf(charlie)->IsEnabled());
  EXPECT_FALSE(textTool->IsAvailable());
  EXPECT_FALSE(exclusionTool->IsAvailable());
  EXPECT_TRUE(staticTextTool->IsAvailable());
  EXPECT_TRUE(BoxOf(anchor)->IsActive());
  EXPECT_FALSE(BoxOf(alpha)->IsActive());
  EXPECT_TRUE(view->GetBWImageMode()) << "anchor mode shows the page in black and white";
  EXPECT_FALSE(Enabled(CBoxView::ID_BW_IMAGE));
  view->SelectOnly(BoxOf(alpha));
  EXPECT_EQ(view->GetSelectedCount(), 0) << "an inactive box cannot be selected";
  // Back in field-block mode, so that Alpha's box is active again and can be cut for the Esc check
  // that follows.
  Command(CTemplateBoxView::ID_FIELD_BLOCK_MODE);
  EXPECT_TRUE(view->GetBlockMode());

  // Esc ends a cut too.
  view->SetCutBlock(alpha.Get());
  Wex::MSG esc;
  esc.hwnd = view->GetSafeHwnd();
  esc.message = Wex::WM_KEYDOWN;
  esc.wParam = Wex::VK_ESCAPE;
  view->PreTranslateMessage(&esc);
  EXPECT_FALSE(view->GetCutBlock());
  EXPECT_TRUE(BoxOf(alpha)->IsEnabled());
}

TEST_F(TemplateBoxViewTest, StatusTextsGiveWholeMillimetresHalvesUp) {
  // At 300 dpi, 59 pixels are 59 × 25.4 / 300 = 4.995 mm and give 5, while 65 pixels are 5.503 mm
  // and give 6.
  EXPECT_EQ(view->GetPointPositionText(At(first, 59, 65)).Q(), "5, 6 mm");
  EXPECT_EQ(view->GetPointPositionText(CPoint(-50, -50)).Q(), "") << "outside every page";
  // The numbers sit close to the rounding limits or far from whole values on purpose of the check
  // below: the corner at 600, 300 is 50.8 and 25.4 mm, shown as 51 and 25, and the size of 118 ×
  // 59 pixels is 9.99 × 4.995 mm, shown as 10 × 5.
  Qel::CPtr<ITemplateBlock> block = second->GetBlocks()->CreateField(TNT_Text, {CRect(600, 300, 718, 359)}, "P");
  view->SelectOnly(BoxOf(block));
  EXPECT_EQ(view->GetPositionPaneText().Q(), "51, 25 mm");
  EXPECT_EQ(view->GetSizePaneText().Q(), "10 × 5 mm");
  EXPECT_EQ(view->GetPageAndBlockPaneText().Q(), "Page 1: P");
}

TEST_F(TemplateBoxViewTest, AFieldDraggedFromTheTreeIsAcceptedOnlyWhereItsBlockCanGo) {
  // The nodes cover the different reasons for a refusal. "Loose" has no block and lies directly in
  // the section. The foreign definition gets a field of the same name, so an acceptance that
  // matched fields by name instead of identity would show up.
  Qel::CPtr<ITemplateNode> loose = section->GetFields()->CreateNode(TNT_Text, "Loose");
  Qel::CPtr<ITemplateNode> inGroup = group->GetField()->GetChildNodes()->CreateNode(TNT_Text, "Inner");
  Qel::CPtr<ITemplateNode> table = section->GetFields()->CreateNode(TNT_Table, "Table");
  Qel::CPtr<ITemplateNode> column = table->GetChildNodes()->CreateNode(TNT_Text, "Column");
  Qel::CPtr<ITemplateNode> elsewhere = other->GetFields()->CreateNode(TNT_Text, "Elsewhere");
  Qel::CPtr<IDocumentTemplate> foreign = project.workspace->GetDocumentDefinitions()->AddNew("Foreign");
  Qel::CPtr<ISectionTemplate> foreignSection = FirstSection(foreign);
  Qel::CPtr<ITemplateNode> foreignField = foreignSection->GetFields()->CreateNode(TNT_Text, "Loose");
  // Packs the objects as persistent references, the form in which the view reads a drag.
  // CheckedCast requires each object to be persistent.
  auto source = [](std::vector<Qel::IObject*> objects) {
    auto data = std::make_unique<CPersistentObjectDataSource>();
    for (Qel::IObject* object : objects)
      data->AddObject(Qel::CheckedCast<IPersistentObject>(object)->GetReference().Get());
    return data;
  };
  // Client points for the cases: 300, 400 is free paper below Alpha and left of the group. 1210
  // leaves 30 pixels before the edge, too few for a block 50 wide. 900, 300 lies in the group and
  // below Charlie, and a 50 × 50 block fits there. The last point is 5 pixels beyond the page.
  const CPoint onPage = view->ContentToClient(At(first, 300, 400));
  const CPoint nearRight = view->ContentToClient(At(first, 1240 - 30, 400));
  const CPoint inGroupBlock = view->ContentToClient(At(first, 900, 300));
  const CPoint gap = view->ContentToClient(At(first, 1240 + 5, 400));
  const struct {
    const char* name;
    std::vector<Qel::IObject*> objects;
    CPoint at;
    Wex::DROPEFFECT effect;
  } cases[] = {
      {"a field without block on the page", {loose.Get()}, onPage, Wex::DROPEFFECT_LINK},
      {"two fields", {loose.Get(), inGroup.Get()}, onPage, Wex::DROPEFFECT_NONE},
      {"a page template", {second.Get()}, onPage, Wex::DROPEFFECT_NONE},
      {"a section", {section.Get()}, onPage, Wex::DROPEFFECT_NONE},
      {"a field that has a block", {alpha->GetField().Get()}, onPage, Wex::DROPEFFECT_NONE},
      {"a table column", {column.Get()}, onPage, Wex::DROPEFFECT_NONE},
      {"a field of another section", {elsewhere.Get()}, onPage, Wex::DROPEFFECT_NONE},
      {"a field of another definition", {foreignField.Get()}, onPage, Wex::DROPEFFECT_NONE},
      {"between pages", {loose.Get()}, gap, Wex::DROPEFFECT_NONE},
      {"50 × 50 pixels do not fit before the edge", {loose.Get()}, nearRight, Wex::DROPEFFECT_NONE},
      {"a group's field inside its block", {inGroup.Get()}, inGroupBlock, Wex::DROPEFFECT_LINK},
      {"a group's field outside its block", {inGroup.Get()}, onPage, Wex::DROPEFFECT_NONE},
  };
  for (const auto& c : cases) {
    auto data = source(c.objects);
    EXPECT_EQ(view->GetFieldDropEffect(data.get(), c.at), c.effect) << c.name;
  }
  // The same field at the same point was accepted in the first case, so the read-only state is the
  // one thing that can turn the answer to none. It is lifted again because the drop below has to
  // change the section.
  SetSectionReadOnly(section.Get(), true);
  EXPECT_EQ(view->GetFieldDropEffect(source({loose.Get()}).get(), onPage), Wex::DROPEFFECT_NONE) << "read-only";
  SetSectionReadOnly(section.Get(), false);

  // Played as the platform delivers a drag: the drop gives the field a 50 × 50 block at the point, one undo step.
  CPersistentObjectDataSource dragged;
  dragged.AddObject(Qel::CheckedCast<IPersistentObject>(inGroup)->GetReference().Get());
  QByteArray bytes;
  ASSERT_TRUE(dragged.OnRenderData(dragged.GetClipboardFormat(), bytes));
  QMimeData mime;
  mime.setData(Wex::GetClipboardFormatMimeType(dragged.GetClipboardFormat()), bytes);
  // The link action must be among those offered, since a link is the effect with which the view
  // accepts a field.
  const Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
  QWidget* w = view->GetSafeHwnd();
  QDragEnterEvent enter(inGroupBlock.Q(), actions, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(w, &enter);
  QDragMoveEvent move(inGroupBlock.Q(), actions, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(w, &move);
  EXPECT_TRUE(move.isAccepted());
  // The drop lands outside the group's block: tested again there, it is refused without a word.
  QDropEvent outside(onPage.Q(), actions, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(w, &outside);
  EXPECT_TRUE(inGroup->GetBlocks().empty());
  // The refused drop ended the first drag, so the second one begins with an enter event again
  // before it drops.
  QApplication::sendEvent(w, &enter);
  QDropEvent dropped(inGroupBlock.Q(), actions, &mime, Qt::LeftButton, {});
  QApplication::sendEvent(w, &dropped);
  ASSERT_EQ(inGroup->GetBlocks().size(), 1u);
  const Qel::CPtr<ITemplateBlock> made = inGroup->GetBlocks().front();
  EXPECT_EQ(made->GetParentBlock(), group);
  // The drop point becomes the top-left corner: 900 + 50 and 300 + 50 give the other one.
  EXPECT_EQ(made->GetRegion().front(), CRect(900, 300, 950, 350));
  ASSERT_TRUE(view->GetSelectedCount() == 1 && view->GetSelectedBox(0) == BoxOf(made));
  // One step takes back the block while the field, which existed before the drop, stays.
  undo->Undo();
  EXPECT_TRUE(inGroup->GetBlocks().empty());
}

TEST_F(TemplateBoxViewTest, TheMoveCheckKeepsABlockWhollyOnOnePageAndTheMoveFindsItsContainer) {
  CTemplateBlockBox* alphaBox = BoxOf(alpha);
  // The shift is measured in content coordinates, from Alpha's right edge to the page's. Moving by
  // the whole distance is refused and by one pixel less is allowed, so the right limit is
  // exclusive, whereas the left limit checked below is inclusive.
  const int toRightEdge = PageOf(first)->GetRect(false).right - At(first, kAlpha.right, 0).x;
  EXPECT_FALSE(view->CanMoveBlocks({alphaBox}, toRightEdge, 0)) << "the right edge on the page's edge";
  EXPECT_TRUE(view->CanMoveBlocks({alphaBox}, toRightEdge - 1, 0));
  EXPECT_TRUE(view->CanMoveBlocks({alphaBox}, -At(first, kAlpha.left, 0).x + PageOf(first)->GetRect(false).left, 0))
      << "the left edge may lie on the page's left edge";
  // This rectangle just holds the two x values between which the gap lies; its height is zero and
  // it is not used for hit testing.
  const CRect gap(PageOf(first)->GetRect(false).right, 0, PageOf(second)->GetRect(false).left, 0);
  EXPECT_FALSE(view->CanMoveBlocks({alphaBox}, gap.left - At(first, kAlpha.left, 0).x + 2, 0)) << "into the gap";

  // Into the group: the block and its field join it; undone, both are back on the page and in the section.
  Qel::CPtr<ITemplateBlock> beta = first->GetBlocks()->CreateField(TNT_Text, {CRect(100, 300, 300, 360)}, "Beta");
  view->SelectOnly(BoxOf(beta));
  // A shift of 720 pixels to the right. Beta then covers 820 to 1020 and 300 to 360, wholly inside
  // the group and below Charlie, so the group becomes its container.
  const CPoint into = At(first, 820, 300) - At(first, 100, 300);
  view->MoveBoxes({BoxOf(beta)}, into.x, into.y);
  EXPECT_EQ(beta->GetParentBlock(), group);
  EXPECT_EQ(beta->GetField()->GetParent(), group->GetField());
  EXPECT_EQ(beta->GetRegion().front(), CRect(820, 300, 1020, 360));
  EXPECT_TRUE(BoxOf(beta) && BoxOf(beta)->IsSelected()) << "the moved block stays selected in its new box";
  // Region, parent block and parent field all come back with one Undo, so the move must have
  // recorded them as a single step.
  undo->Undo();
  EXPECT_EQ(beta->GetParentBlock(), nullptr);
  EXPECT_EQ(beta->GetField()->GetParent().Get(), static_cast<ITemplateNode*>(section.Get()));
  EXPECT_EQ(beta->GetRegion().front(), CRect(100, 300, 300, 360));

  // A member moved inside its group stays; moved onto the page it leaves the group.
  CTemplateBlockBox* charlieBox = BoxOf(charlie);
  view->SelectOnly(charlieBox);
  view->MoveBoxes({charlieBox}, 0, At(first, 0, 300).y - At(first, 0, 150).y);
  EXPECT_EQ(charlie->GetParentBlock(), group);
  EXPECT_EQ(charlie->GetRegion().front(), CRect(850, 300, 1150, 410));
  charlieBox = BoxOf(charlie);
  view->SelectOnly(charlieBox);
  // A shift of -550, 200: Charlie then covers 300 to 600 across, entirely left of the group, whose
  // left edge is 800. The page becomes its container and its field moves up to the section.
  const CPoint out = At(first, 300, 500) - At(first, 850, 300);
  view->MoveBoxes({charlieBox}, out.x, out.y);
  EXPECT_EQ(charlie->GetParentBlock(), nullptr);
  EXPECT_EQ(charlie->GetField()->GetParent().Get(), static_cast<ITemplateNode*>(section.Get()));

  // A read-only section's blocks stay where they are.
  SetSectionReadOnly(section.Get(), true);
  // The same shift of 10 pixels would keep Alpha well inside the page, so the refusal can come
  // from the read-only section alone.
  EXPECT_FALSE(view->CanMoveBlocks({BoxOf(alpha)}, 10, 10));
  view->SelectOnly(BoxOf(alpha));
  Wex::MSG right;
  right.hwnd = view->GetSafeHwnd();
  right.message = Wex::WM_KEYDOWN;
  right.wParam = Wex::VK_RIGHT;
  // The result true means that the view takes the key as handled, although the section cannot be
  // changed.
  EXPECT_TRUE(view->PreTranslateMessage(&right)) << "arrow keys move nothing";
  EXPECT_FALSE(BoxOf(alpha)->CanResize());
  EXPECT_FALSE(Enabled(CBoxView::ID_EDIT_DELETE));
  // With nothing selected, the delete command aims at the current page template instead of blocks,
  // so it is asked a second time.
  view->DeselectAll();
  EXPECT_FALSE(Enabled(CBoxView::ID_EDIT_DELETE)) << "nor is its page template deleted";
}

TEST_F(TemplateBoxViewTest, ABlockMovedToAPageOfAnotherResolutionKeepsItsSizeOnPaper) {
  // 620 × 450 pixels at 150 dpi are as large on paper as the other pages with 1240 × 900 at 300
  // dpi.
  Qel::CPtr<IPageTemplate> coarse =
      section->GetPageTemplates()->AddNew(SaveImage(project.folder, "coarse.png", 150, QSize(620, 450)));
  CTemplatePage* coarsePage = PageOf(coarse);
  ASSERT_TRUE(coarsePage);
  EXPECT_EQ(coarsePage->GetResolution().cx, 150);
  view->SelectOnly(BoxOf(group));
  // The shift that puts the group's top-left corner on pixel 50, 40 of the coarse page. It is
  // computed in content coordinates, since the two pages have different pixel sizes.
  const CPoint to = coarsePage->ImageToView(CPoint(50, 40)) - At(first, kGroup.left, kGroup.top);
  ASSERT_TRUE(view->CanMoveBlocks({BoxOf(group)}, to.x, to.y));
  view->MoveBoxes({BoxOf(group)}, to.x, to.y);
  EXPECT_EQ(group->GetPageTemplate(), coarse);
  EXPECT_EQ(group->GetRegion().front(), CRect(50, 40, 250, 300)) << "halved about its new corner";
  EXPECT_EQ(charlie->GetPageTemplate(), coarse) << "what the group holds goes with it";
  // Offsets inside the group are halved like sizes. Charlie lies 50, 70 from the group's corner
  // and measures 300 × 110, which become 25, 35 and 150 × 55; added to the corner 50, 40 this
  // gives 75, 75 to 225, 130.
  EXPECT_EQ(charlie->GetRegion().front(), CRect(75, 75, 225, 130));
  EXPECT_EQ(BoxOf(charlie)->GetPage(), coarsePage);
  undo->Undo();
  EXPECT_EQ(group->GetPageTemplate(), first);
  EXPECT_EQ(group->GetRegion().front(), kGroup);
  EXPECT_EQ(charlie->GetRegion().front(), kCharlie);
}

// A fax page has fewer lines than columns per inch: a block keeps its size on paper in each direction by that
// direction's resolution, moved or pasted there and back.
TEST_F(TemplateBoxViewTest, OnAFaxPageABlockKeepsItsSizeOnPaperInBothDirections) {
  Qel::CPtr<IPageTemplate> fax =
      section->GetPageTemplates()->AddNew(SaveImage(project.folder, "fax.png", 204, QSize(900, 700), 196));
  CTemplatePage* faxPage = PageOf(fax);
  ASSERT_TRUE(faxPage);
  ASSERT_EQ(faxPage->GetResolution(), Qel::CSize(204, 196));
  // One inch square at 300 dpi.
  Qel::CPtr<ITemplateBlock> square = first->GetBlocks()->CreateField(TNT_Text, {CRect(150, 300, 450, 600)}, "Square");
  ASSERT_TRUE(BoxOf(square));
  // One inch is 204 pixels across and 196 down on the fax page, so the square stops being square
  // in pixels. Scaling both directions by one factor would fail here.
  const Qel::CSize inchOnFax(204, 196);

  view->SelectOnly(BoxOf(square));
  const CPoint to = faxPage->ImageToView(CPoint(60, 40)) - At(first, 150, 300);
  ASSERT_TRUE(view->CanMoveBlocks({BoxOf(square)}, to.x, to.y));
  view->MoveBoxes({BoxOf(square)}, to.x, to.y);
  ASSERT_EQ(square->GetPageTemplate(), fax);
  EXPECT_EQ(square->GetRegion().front().Size(), inchOnFax) << "moved onto the fax page";
  // The shift is given in content points and converted to fax pixels, where rounding may move the
  // corner by one. The size has no such tolerance.
  EXPECT_NEAR(square->GetRegion().front().left, 60, 1);
  EXPECT_NEAR(square->GetRegion().front().top, 40, 1);

  // From the fax page back to a 300 dpi page: the inch square again.
  view->SelectOnly(BoxOf(square));
  // Starts from the corner the block really got, not from 60, 40, because that corner may be one
  // pixel off and the error would be carried into this move.
  const CPoint back = At(second, 200, 200) - faxPage->ImageToView(square->GetRegion().front().TopLeft());
  ASSERT_TRUE(view->CanMoveBlocks({BoxOf(square)}, back.x, back.y));
  view->MoveBoxes({BoxOf(square)}, back.x, back.y);
  ASSERT_EQ(square->GetPageTemplate(), second);
  EXPECT_EQ(square->GetRegion().front().Size(), Qel::CSize(300, 300)) << "moved back";

  // Copied from a 300 dpi page and pasted onto the fax page, and from there onto a 300 dpi page.
  view->SelectOnly(BoxOf(square));
  Command(CTemplateBoxView::ID_EDIT_COPY);
  view->PasteAt(faxPage->ImageToView(CPoint(100, 80)));
  ASSERT_EQ(fax->GetBlocks()->GetCount(), 1);
  const Qel::CPtr<ITemplateBlock> pasted = fax->GetBlocks()->GetAt(0);
  EXPECT_EQ(pasted->GetRegion().front(), CRect(CPoint(100, 80), inchOnFax)) << "pasted onto the fax page";
  view->SelectOnly(BoxOf(pasted));
  Command(CTemplateBoxView::ID_EDIT_COPY);
  // A pasted block goes to the end of the page's list, so the count taken beforehand is also its
  // index afterwards.
  const int before = first->GetBlocks()->GetCount();
  view->PasteAt(At(first, 200, 500));
  ASSERT_EQ(first->GetBlocks()->GetCount(), before + 1);
  EXPECT_EQ(first->GetBlocks()->GetAt(before)->GetRegion().front(), CRect(200, 500, 500, 800)) << "pasted back";
}

// A block of a 300 dpi page comes onto a fax page with the same size whether it is moved there or pasted there,
// wherever it lands: its size is scaled on its own, not as the difference of two scaled edges.
TEST_F(TemplateBoxViewTest, OnAFaxPageAMovedBlockIsAsLargeAsAPastedOne) {
  Qel::CPtr<IPageTemplate> fax =
      section->GetPageTemplates()->AddNew(SaveImage(project.folder, "fax.png", 204, QSize(900, 700), 196));
  CTemplatePage* faxPage = PageOf(fax);
  ASSERT_TRUE(faxPage);
  // The blocks are all 119 pixels high but start at different places. 119 × 196 / 300 is 77.75, so
  // the height must be 78 in each case. Scaled edge by edge, the first would give 274 - 197 = 77,
  // an error that depends on the position and that a single case could miss.
  const struct {
    CRect block;  // on the 300 dpi page
    CPoint to;    // its corner on the fax page
  } cases[] = {{CRect(150, 301, 450, 420), CPoint(60, 41)},
               {CRect(120, 333, 377, 452), CPoint(100, 203)},
               {CRect(100, 500, 333, 619), CPoint(37, 311)},
               {CRect(210, 610, 507, 729), CPoint(251, 77)}};
  for (const auto& c : cases) {
    // The product is formed in 64 bits and before the division, so it cannot overflow and one
    // rounding to the nearest is all there is: a width of 257 gives 174.76 and so 175.
    const Qel::CSize onFax(int(Qel::RoundDiv(int64_t(c.block.Width()) * 204, 300)),
                           int(Qel::RoundDiv(int64_t(c.block.Height()) * 196, 300)));
    const Qel::CPtr<ITemplateBlock> block = first->GetBlocks()->CreateField(TNT_Text, {c.block}, "Block");
    ASSERT_TRUE(BoxOf(block));
    view->SelectOnly(BoxOf(block));
    Command(CTemplateBoxView::ID_EDIT_COPY);
    // Read afresh in each round, because every round leaves two blocks on the fax page, the pasted
    // one and the moved one.
    const int before = fax->GetBlocks()->GetCount();
    view->PasteAt(faxPage->ImageToView(c.to));
    ASSERT_EQ(fax->GetBlocks()->GetCount(), before + 1);
    const Qel::CPtr<ITemplateBlock> pasted = fax->GetBlocks()->GetAt(before);
    EXPECT_EQ(pasted->GetRegion().front().Size(), onFax) << "pasted: " << c.block.Height();

    // Selects the original again so that the move acts on it and not on its copy. It lands on the
    // very corner where the copy already lies; overlapping blocks do not stop the move.
    view->SelectOnly(BoxOf(block));
    const CPoint by = faxPage->ImageToView(c.to) - At(first, c.block.left, c.block.top);
    ASSERT_TRUE(view->CanMoveBlocks({BoxOf(block)}, by.x, by.y));
    view->MoveBoxes({BoxOf(block)}, by.x, by.y);
    ASSERT_EQ(block->GetPageTemplate(), fax);
    EXPECT_EQ(block->GetRegion().front().Size(), onFax) << "moved: " << c.block.Height();
  }
}

TEST_F(TemplateBoxViewTest, DrawingABlockCreatesItWhereItBelongsAsOneUndoStep) {
  // Selected once for several drags: the tool stays in force after a block has been drawn and
  // after an undo.
  view->SelectTool(0x9CCB);
  // 3 pixels wide is a click; 4 by 4 is a block.
  MouseDrag(At(first, 300, 500), At(first, 303, 530));
  // Three is the number before the drag: Alpha, the group and the anchor. The drag was 30 pixels
  // high, so being too narrow in one direction is enough to make it a click.
  EXPECT_EQ(first->GetBlocks()->GetCount(), 3);
  MouseDrag(At(first, 300, 500), At(first, 304, 504));
  ASSERT_EQ(first->GetBlocks()->GetCount(), 4);
  Qel::CPtr<ITemplateBlock> drawn = first->GetBlocks()->GetAt(3);
  EXPECT_EQ(drawn->GetBlockType(), TBT_Text);
  EXPECT_EQ(drawn->GetRegion().front(), CRect(300, 500, 304, 504));
  ASSERT_EQ(view->GetSelectedCount(), 1);
  EXPECT_EQ(view->GetSelectedBox(0), BoxOf(drawn));
  undo->Undo();
  EXPECT_EQ(first->GetBlocks()->GetCount(), 3);
  EXPECT_EQ(view->GetSelectedCount(), 0);

  // Inside a group a field block joins the group; an anchor always lies on the page.
  MouseDrag(At(first, 900, 350), At(first, 1000, 420));
  // The rectangle lies inside the group and below Charlie, so the engine block becomes a second
  // member and not a fourth block of the page.
  ASSERT_EQ(group->GetChildBlocks()->GetCount(), 2);
  EXPECT_EQ(group->GetChildBlocks()->GetAt(1)->GetField()->GetParent(), group->GetField());
  Command(CTemplateBoxView::ID_ANCHOR_MODE);
  view->SelectTool(0x9CD1);
  MouseDrag(At(first, 900, 450), At(first, 1000, 520));
  EXPECT_EQ(group->GetChildBlocks()->GetCount(), 2);
  // The field block drawn before went into the group, so the page's own list grew from three to
  // four with the anchor alone.
  ASSERT_EQ(first->GetBlocks()->GetCount(), 4);
  EXPECT_EQ(first->GetBlocks()->GetAt(3)->GetBlockType(), TBT_Anchor);
  EXPECT_FALSE(first->GetBlocks()->GetAt(3)->GetField());

  // A group drawn around fields takes those whose every block lies inside.
  Command(CTemplateBoxView::ID_FIELD_BLOCK_MODE);
  Qel::CPtr<ITemplateBlock> split =
      second->GetBlocks()->CreateForField(alpha->GetField().Get(), {CRect(10, 10, 90, 90)});
  // Both Beta and Alpha lie within the rectangle drawn below, 80, 80 to 700, 420. Position alone
  // would take in both; what keeps Alpha out is the second block its field got on the other page.
  Qel::CPtr<ITemplateBlock> beta = first->GetBlocks()->CreateField(TNT_Text, {CRect(100, 300, 600, 380)}, "Beta");
  view->SelectTool(0x9EA0);
  MouseDrag(At(first, 80, 80), At(first, 700, 420));
  // Falls back to -1, which is no group, when Beta has no parent, so a failure is reported as a
  // wrong value instead of calling through a null pointer.
  ASSERT_EQ(beta->GetParentBlock() ? beta->GetParentBlock()->GetBlockType() : -1, TBT_Group);
  EXPECT_EQ(alpha->GetParentBlock(), nullptr) << "Alpha has a block on another page";
  undo->Undo();
  EXPECT_EQ(beta->GetParentBlock(), nullptr);
}

TEST_F(TemplateBoxViewTest, CopyingAGroupCopiesWhatIsSelectedInsideAndSkipsWhatWouldLeaveThePage) {
  view->SelectOnly(BoxOf(group));
  // Adds Charlie to the selected group. CopyBoxes is given the same two boxes, and the nesting of
  // the copies must follow that of the sources.
  view->ExtendSelectionToChildren();
  ASSERT_EQ(view->GetSelectedCount(), 2);
  std::vector<CBox*> boxes{BoxOf(group), BoxOf(charlie)};
  view->CopyBoxes(boxes, 0, At(first, 0, 250).y - At(first, 0, 0).y);
  ASSERT_EQ(first->GetBlocks()->GetCount(), 4);
  Qel::CPtr<ITemplateBlock> copy = first->GetBlocks()->GetAt(3);
  EXPECT_EQ(copy->GetBlockType(), TBT_Group);
  // A shift of 250 down keeps the group on the page: its bottom goes from 600 to 850, below the
  // limit of 900.
  EXPECT_EQ(copy->GetRegion().front(), CRect(800, 330, 1200, 850));
  ASSERT_EQ(copy->GetChildBlocks()->GetCount(), 1) << "the child is copied into the group's copy";
  EXPECT_EQ(copy->GetChildBlocks()->GetAt(0)->GetRegion().front(), CRect(850, 400, 1150, 510));
  EXPECT_NE(copy->GetField(), group->GetField());
  EXPECT_EQ(group->GetChildBlocks()->GetCount(), 1) << "the source stays";
  EXPECT_EQ(view->GetSelectedCount(), 2);
  undo->Undo();
  EXPECT_EQ(first->GetBlocks()->GetCount(), 3);

  // A box whose copy would cross the page's edge is not copied, nor its children; the others are.
  view->SelectOnly(BoxOf(group));
  view->ExtendSelectionToChildren();
  BoxOf(alpha)->SetSelected(true);
  boxes = {BoxOf(group), BoxOf(charlie), BoxOf(alpha)};
  view->CopyBoxes(boxes, 0, At(first, 0, 400).y - At(first, 0, 0).y);
  // Shifted by 400, the group would end at 1000 and is skipped. Charlie would end at 660 and fit,
  // but is left out with its group, so Alpha's copy is the one new block.
  ASSERT_EQ(first->GetBlocks()->GetCount(), 4);
  EXPECT_EQ(first->GetBlocks()->GetAt(3)->GetRegion().front(), CRect(100, 500, 700, 620));
}

TEST_F(TemplateBoxViewTest, PageTemplatesMoveForwardAndBackAsUndoSteps) {
  EXPECT_TRUE(Enabled(CTemplateBoxView::ID_PAGE_FORWARD));
  EXPECT_FALSE(Enabled(CTemplateBoxView::ID_PAGE_BACK));
  Command(CTemplateBoxView::ID_PAGE_FORWARD);
  EXPECT_EQ(section->GetPageTemplates()->GetAt(0), second);
  EXPECT_EQ(view->GetPage(1), PageOf(first));
  // The page that was moved stays the current one at its new place, which is why the next command
  // moves the same page back.
  EXPECT_EQ(view->GetCurrentPage(), PageOf(first));
  EXPECT_FALSE(Enabled(CTemplateBoxView::ID_PAGE_FORWARD));
  Command(CTemplateBoxView::ID_PAGE_BACK);
  EXPECT_EQ(section->GetPageTemplates()->GetAt(0), first);
  // Each page command is its own step: the first Undo brings back the order after the forward
  // move, the second the original order.
  undo->Undo();
  EXPECT_EQ(section->GetPageTemplates()->GetAt(0), second);
  undo->Undo();
  EXPECT_EQ(section->GetPageTemplates()->GetAt(0), first);

  // Dragged with Alt onto the right half of the other page: after it.
  view->ShowPageTemplate(first.Get());
  CTemplatePageMoveOperation move(view.get(), At(first, 600, 400));
  bool after = false;
  // `after` is an output that tells on which side of the found page the drop goes. 1000 lies right
  // of the middle of the 1240 pixels and 100 left of it. The move operation is only asked here; it
  // is not committed.
  EXPECT_EQ(move.FindPageDropPosition(At(second, 1000, 400), after), PageOf(second));
  EXPECT_TRUE(after);
  EXPECT_EQ(move.FindPageDropPosition(At(second, 100, 400), after), PageOf(second));
  EXPECT_FALSE(after);
}

TEST_F(TemplateBoxViewTest, ResizingAGroupLetsMembersLeaveAndJoin) {
  view->SelectOnly(BoxOf(group));
  // The bottom edge up above Charlie's bottom: Charlie leaves for the page.
  CTemplateGroupBoxResizeOperation shrink(view.get(), At(first, 1000, kGroup.bottom), BoxOf(group));
  ASSERT_TRUE(shrink.CanBegin());
  shrink.OnBeginDrag();
  // The new bottom edge at 240 cuts through Charlie, which reaches to 260. A block that is just
  // partly inside no longer counts as a member.
  shrink.MoveTo(At(first, 1000, 240));
  // The member list is already recomputed during the drag; the engine's parents change with
  // Commit.
  EXPECT_TRUE(shrink.GetMembers().empty());
  shrink.Commit();
  EXPECT_EQ(group->GetRegion().front(), CRect(800, 80, 1200, 240));
  EXPECT_EQ(charlie->GetParentBlock(), nullptr);
  undo->Undo();
  EXPECT_EQ(charlie->GetParentBlock(), group);

  // The left edge out over Alpha: Alpha, wholly inside, joins.
  view->SelectOnly(BoxOf(group));
  CTemplateGroupBoxResizeOperation grow(view.get(), At(first, kGroup.left, 340), BoxOf(group));
  grow.OnBeginDrag();
  // The group would then cover 80 to 1200 across and 80 to 600 down. Alpha, 100 to 700 and 100 to
  // 220, is wholly inside, while the anchor starts at 700 down and is not reached.
  grow.MoveTo(At(first, 80, 340));
  ASSERT_EQ(grow.GetMembers().size(), 2u) << "Charlie stays, Alpha joins";
  // Blocks that stay come first in the list and those that join follow.
  EXPECT_EQ(grow.GetMembers().front(), BoxOf(charlie));
  EXPECT_EQ(grow.GetMembers().back(), BoxOf(alpha));
  EXPECT_TRUE(BoxOf(alpha)->IsParentSelected()) << "shown as a member while dragging";
  grow.Commit();
  EXPECT_EQ(alpha->GetParentBlock(), group);
  EXPECT_EQ(alpha->GetField()->GetParent(), group->GetField());
  EXPECT_EQ(charlie->GetParentBlock(), group);
}

TEST_F(TemplateBoxViewTest, DeletingBlocksDeletesTheFieldsThatLoseTheirLastBlockAfterTheRulesCheck) {
  Qel::CPtr<ITemplateNode> alphaField = alpha->GetField();
  // A second block for the same field on another page, so deleting one of the two must leave the
  // field alone. The host is asked only when a field would lose its last block.
  Qel::CPtr<ITemplateBlock> alpha2 = second->GetBlocks()->CreateForField(alphaField.Get(), {CRect(100, 100, 500, 200)});
  view->SelectOnly(BoxOf(alpha));
  Command(CBoxView::ID_EDIT_DELETE);
  EXPECT_TRUE(alpha->IsDeleted());
  EXPECT_FALSE(alphaField->IsDeleted()) << "the field keeps its other block";
  EXPECT_TRUE(host.asked.isEmpty());

  view->SelectOnly(BoxOf(alpha2));
  host.agree = false;
  Command(CBoxView::ID_EDIT_DELETE);
  EXPECT_EQ(host.asked, QStringList{"Alpha"});
  EXPECT_FALSE(alpha2->IsDeleted()) << "declined: nothing changes";
  host.agree = true;
  view->SelectOnly(BoxOf(alpha2));
  Command(CBoxView::ID_EDIT_DELETE);
  EXPECT_TRUE(alpha2->IsDeleted());
  EXPECT_TRUE(alphaField->IsDeleted());
  // Brings back the field together with its last block. The first block went in an earlier step of
  // its own, so the field has one block and not two.
  undo->Undo();
  EXPECT_FALSE(alphaField->IsDeleted());
  EXPECT_EQ(alphaField->GetBlocks().size(), 1u);

  // The group with its member: the group's field goes, with the member's field inside it.
  view->SelectOnly(BoxOf(group));
  host.asked.clear();
  Command(CBoxView::ID_EDIT_DELETE);
  EXPECT_EQ(host.asked, QStringList{"Group"});
  // The host is asked about the group's field alone, since Charlie's field goes as a part of it.
  // Alpha is still listed because its field was restored by the Undo above.
  EXPECT_EQ(FieldNames(section.Get()), std::vector<QString>{"Alpha"});
}

TEST_F(TemplateBoxViewTest, DeletingAPageTemplateKeepsFieldsWithBlocksElsewhere) {
  Qel::CPtr<ITemplateNode> alphaField = alpha->GetField();
  second->GetBlocks()->CreateForField(alphaField.Get(), {CRect(100, 100, 500, 200)});
  Qel::CScriptedMessageHandler messages;
  // Puts the scripted handler in the place of message boxes while this object lives. Each answer
  // has to be pushed before the command that asks for it.
  Qel::CMessageHandlerSwitcher switcher(&messages);
  messages.PushAnswer(Qel::IDNO);
  // With no block selected, the delete command applies to the current page template, here the
  // first.
  view->DeselectAll();
  ASSERT_TRUE(Enabled(CBoxView::ID_EDIT_DELETE));
  Command(CBoxView::ID_EDIT_DELETE);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(section->GetPageTemplates()->GetCount(), 2) << "answered no";
  messages.PushAnswer(Qel::IDYES);
  Command(CBoxView::ID_EDIT_DELETE);
  // The list holds one entry after two commands, so answering no to the question stopped the first
  // command before the host was asked. Alpha is missing from it because its field has a block on
  // the second page.
  EXPECT_EQ(host.asked, QStringList{"Group"}) << "the rules check runs for the fields that go";
  EXPECT_EQ(section->GetPageTemplates()->GetCount(), 1);
  EXPECT_EQ(FieldNames(section.Get()), std::vector<QString>{"Alpha"});
  EXPECT_EQ(view->GetCurrentPage(), PageOf(second));
  undo->Undo();
  EXPECT_EQ(section->GetPageTemplates()->GetCount(), 2);
  EXPECT_EQ(FieldNames(section.Get()), (std::vector<QString>{"Alpha", "Group", "Charlie"}));

  // Declining the rules check keeps the page.
  view->ShowPageTemplate(first.Get());
  host.agree = false;
  messages.PushAnswer(Qel::IDYES);
  Command(CBoxView::ID_EDIT_DELETE);
  // The question is answered yes this time and the host still declines, so either of the two can
  // stop the deletion.
  EXPECT_EQ(section->GetPageTemplates()->GetCount(), 2);
}

TEST_F(TemplateBoxViewTest, DuplicatingGivesBlocksThatShareAFieldOneNewField) {
  Qel::CPtr<ITemplateNode> alphaField = alpha->GetField();
  Qel::CPtr<ITemplateBlock> alpha2 = first->GetBlocks()->CreateForField(alphaField.Get(), {CRect(100, 300, 700, 400)});
  view->SelectOnly(BoxOf(alpha));
  BoxOf(alpha2)->SetSelected(true);
  ASSERT_TRUE(Enabled(CTemplateBoxView::ID_DUPLICATE_BLOCKS));
  Command(CTemplateBoxView::ID_DUPLICATE_BLOCKS);
  ASSERT_EQ(first->GetBlocks()->GetCount(), 6);
  // The page had Alpha, the group, the anchor and Alpha's second block, so the two copies are at
  // index 4 and 5, in the order of their sources.
  Qel::CPtr<ITemplateBlock> a = first->GetBlocks()->GetAt(4), b = first->GetBlocks()->GetAt(5);
  EXPECT_EQ(a->GetField(), b->GetField());
  EXPECT_NE(a->GetField(), alphaField);
  // Copies are shifted by 20 pixels right and down from their own source, so their distance from
  // each other stays the same.
  EXPECT_EQ(a->GetRegion().front(), CRect(120, 120, 720, 240));
  EXPECT_EQ(b->GetRegion().front(), CRect(120, 320, 720, 420));
  EXPECT_EQ(view->GetSelectedCount(), 2);
  undo->Undo();
  EXPECT_EQ(first->GetBlocks()->GetCount(), 4);

  // A member at its group's corner is clipped to the group.
  Qel::CPtr<ITemplateBlock> corner = group->GetChildBlocks()->CreateField(TNT_Text, {CRect(1150, 550, 1195, 595)}, "C");
  view->SelectOnly(BoxOf(corner));
  Command(CTemplateBoxView::ID_DUPLICATE_BLOCKS);
  ASSERT_EQ(group->GetChildBlocks()->GetCount(), 3);
  // The shift of 20 alone would give 1170, 570 to 1215, 615. The right and bottom edges are cut at
  // the group's 1200 and 600, so this copy is smaller than its source.
  EXPECT_EQ(group->GetChildBlocks()->GetAt(2)->GetRegion().front(), CRect(1170, 570, 1200, 600));
}

TEST_F(TemplateBoxViewTest, SelectByTypeAndDoubleClickTellThePane) {
  // The check mark lies on the second page while the first is current, so selecting by type has to
  // search all the pages.
  Qel::CPtr<ITemplateBlock> box = second->GetBlocks()->CreateField(TNT_Checkmark, {CRect(10, 10, 60, 60)}, "Tick");
  view->SelectByBlockTypes({TBT_Checkmark});
  ASSERT_EQ(view->GetSelectedCount(), 1);
  EXPECT_EQ(view->GetSelectedBox(0), BoxOf(box));
  view->SelectByBlockTypes({TBT_Text});
  EXPECT_EQ(view->GetSelectedCount(), 2) << "Alpha and Charlie; the anchor is inactive in this mode";
  view->OnBoxDoubleClick(BoxOf(alpha));
  // A double-click tells the host twice: first with null, then with the field of the block. The
  // order counts.
  ASSERT_EQ(host.synced.size(), 2u);
  EXPECT_FALSE(host.synced[0]);
  EXPECT_EQ(host.synced[1].Get(), static_cast<Qel::IObject*>(alpha->GetField().Get()));
}

TEST_F(TemplateBoxViewTest, ACutMarksOneBlockUntilItIsPastedOrTheClipboardChanges) {
  QClipboard* clipboard = QGuiApplication::clipboard();
  // The format is registered under the same name the view uses. With another name the token below
  // would be read as empty.
  const QString cutMime =
      Wex::GetClipboardFormatMimeType(Wex::RegisterClipboardFormat("PELLOMAR_BOXVIEW_CUTTED_BLOCKS"));
  view->SelectOnly(BoxOf(alpha));
  BoxOf(charlie)->SetSelected(true);
  EXPECT_FALSE(Enabled(CTemplateBoxView::ID_EDIT_CUT)) << "one block at a time";
  view->SelectOnly(BoxOf(alpha));
  Command(CTemplateBoxView::ID_EDIT_CUT);
  EXPECT_EQ(view->GetCutBlock(), alpha);
  EXPECT_FALSE(BoxOf(alpha)->IsEnabled());
  EXPECT_EQ(view->GetSelectedCount(), 0);
  const QByteArray token = clipboard->mimeData()->data(cutMime);
  EXPECT_EQ(token.size(), 8) << "a token, not an address";
  EXPECT_TRUE(Enabled(CTemplateBoxView::ID_EDIT_PASTE));

  // Someone else takes the clipboard: the cut ends.
  clipboard->setText("elsewhere");
  EXPECT_FALSE(view->GetCutBlock());
  EXPECT_TRUE(BoxOf(alpha)->IsEnabled());

  // A token that is not ours is ignored.
  view->SelectOnly(BoxOf(alpha));
  Command(CTemplateBoxView::ID_EDIT_CUT);
  EXPECT_NE(clipboard->mimeData()->data(cutMime), token) << "every cut draws a new token";
  const QByteArray own = clipboard->mimeData()->data(cutMime);
  // Pasting a cut moves the block itself, keeping its field, instead of making a copy. Its size of
  // 600 × 120 puts the far corner at 700, 220, and one Undo returns it to the first page.
  view->PasteCutBlock(At(second, 100, 100));
  EXPECT_EQ(alpha->GetPageTemplate(), second) << "pasted: the block moves to the point";
  EXPECT_EQ(alpha->GetRegion().front(), CRect(100, 100, 700, 220));
  EXPECT_FALSE(view->GetCutBlock());
  EXPECT_TRUE(BoxOf(alpha)->IsEnabled());
  undo->Undo();
  EXPECT_EQ(alpha->GetPageTemplate(), first);

  view->SelectOnly(BoxOf(charlie));
  Command(CTemplateBoxView::ID_EDIT_CUT);
  auto* forged = new QMimeData;
  // This local array hides the fixture's section of the same name for the rest of the test.
  QByteArray other = clipboard->mimeData()->data(cutMime);
  // Flips a single bit, so the token keeps its length and differs as little as possible. Comparing
  // just the size or the presence of the format would not notice it.
  other[0] = char(other[0] ^ 1);
  forged->setData(cutMime, other);
  const Qel::CPtr<ITemplateBlock> cut = view->GetCutBlock();
  // The clipboard takes ownership of the data object, which is why it is created with new and not
  // deleted here.
  clipboard->setMimeData(forged);
  EXPECT_FALSE(view->GetCutBlock()) << "another token on the clipboard ends the cut";
  view->PasteAt(At(second, 100, 100));
  EXPECT_EQ(charlie->GetPageTemplate(), first);
  (void)own;
  (void)cut;

  // A read-only section cuts nothing.
  SetSectionReadOnly(section.Get(), true);
  view->SelectOnly(BoxOf(alpha));
  EXPECT_FALSE(Enabled(CTemplateBoxView::ID_EDIT_CUT));
}

TEST_F(TemplateBoxViewTest, CopiedBlocksArePastedScaledToThePageAndInsideIt) {
  Qel::CPtr<IPageTemplate> coarse =
      section->GetPageTemplates()->AddNew(SaveImage(project.folder, "coarse.png", 150, QSize(620, 450)));
  view->SelectOnly(BoxOf(group));
  Command(CTemplateBoxView::ID_EDIT_COPY);
  EXPECT_EQ(view->GetSelectedCount(), 2) << "the group's blocks are copied with it";
  ASSERT_TRUE(Enabled(CTemplateBoxView::ID_EDIT_PASTE));
  view->PasteAt(PageOf(coarse)->ImageToView(CPoint(100, 50)));
  ASSERT_EQ(coarse->GetBlocks()->GetCount(), 1);
  Qel::CPtr<ITemplateBlock> pasted = coarse->GetBlocks()->GetAt(0);
  // The group of 400 × 520 pixels becomes 200 × 260 from the point 100, 50.
  EXPECT_EQ(pasted->GetRegion().front(), CRect(100, 50, 300, 310)) << "300 to 150 dpi halves the size";
  ASSERT_EQ(pasted->GetChildBlocks()->GetCount(), 1);
  // Charlie's offset of 50, 70 in the group becomes 25, 35, and its size of 300 × 110 becomes 150
  // × 55. From the pasted corner 100, 50 this gives 125, 85 to 275, 140.
  EXPECT_EQ(pasted->GetChildBlocks()->GetAt(0)->GetRegion().front(), CRect(125, 85, 275, 140));
  EXPECT_EQ(view->GetSelectedCount(), 2);
  undo->Undo();
  EXPECT_EQ(coarse->GetBlocks()->GetCount(), 0);

  // Near the bottom-right corner the paste is pushed inside the page.
  view->SelectOnly(BoxOf(alpha));
  Command(CTemplateBoxView::ID_EDIT_COPY);
  view->PasteAt(At(second, 1200, 880));
  ASSERT_EQ(second->GetBlocks()->GetCount(), 1);
  // Alpha measures 600 × 120, so its corner is pushed back to 1240 - 600 = 640 and 900 - 120 =
  // 780. The block keeps its full size and may touch the page's edges.
  EXPECT_EQ(second->GetBlocks()->GetAt(0)->GetRegion().front(), CRect(640, 780, 1240, 900));
  EXPECT_NE(second->GetBlocks()->GetAt(0)->GetField(), alpha->GetField()) << "a copy gets a field of its own";

  // Both formats on the clipboard: the references win over a cut.
  view->SelectOnly(BoxOf(charlie));
  Command(CTemplateBoxView::ID_EDIT_CUT);
  // Copies the formats into a new object, because the clipboard's own data cannot be added to. The
  // token of the cut is carried over unchanged, so the view finds its own cut and a reference side
  // by side.
  QMimeData* both = new QMimeData;
  for (const QString& format : QGuiApplication::clipboard()->mimeData()->formats())
    both->setData(format, QGuiApplication::clipboard()->mimeData()->data(format));
  CPersistentObjectDataSource refs;
  refs.AddObject(Qel::CheckedCast<IPersistentObject>(anchor)->GetReference().Get());
  QByteArray bytes;
  ASSERT_TRUE(refs.OnRenderData(refs.GetClipboardFormat(), bytes));
  both->setData(Wex::GetClipboardFormatMimeType(refs.GetClipboardFormat()), bytes);
  QGuiApplication::clipboard()->setMimeData(both);
  const int before = second->GetBlocks()->GetCount();
  view->PasteAt(At(second, 300, 300));
  EXPECT_EQ(second->GetBlocks()->GetCount(), before + 1);
  EXPECT_EQ(second->GetBlocks()->GetAt(before)->GetBlockType(), TBT_Anchor);
  // Charlie was cut but not moved: the paste took the anchor's reference.
  EXPECT_EQ(charlie->GetPageTemplate(), first);

  // An anchor pasted over a group stays on the page, whatever mode the view is in.
  view->PasteAt(At(first, 900, 400));
  // The clipboard still holds both formats. The point 900, 400 lies inside the group, and the view
  // is in field-block mode, where anchors are inactive; neither keeps the anchor from going to the
  // page's own list.
  ASSERT_EQ(first->GetBlocks()->GetCount(), 4);
  EXPECT_EQ(first->GetBlocks()->GetAt(3)->GetBlockType(), TBT_Anchor);
  EXPECT_EQ(group->GetChildBlocks()->GetCount(), 1);
}

TEST_F(TemplateBoxViewTest, ForeignOrDamagedClipboardDataPastesNothing) {
  const QString mime = Wex::GetClipboardFormatMimeType(CPersistentObjectDataSource().GetClipboardFormat());
  Qel::CPtr<IDocumentTemplate> foreign = project.workspace->GetDocumentDefinitions()->AddNew("Foreign");
  Qel::CPtr<ISectionTemplate> foreignSection = FirstSection(foreign);
  Qel::CPtr<IPageTemplate> foreignPage =
      foreignSection->GetPageTemplates()->AddNew(SaveImage(project.folder, "foreign.png", kDpi));
  Qel::CPtr<ITemplateBlock> foreignBlock = foreignPage->GetBlocks()->CreateField(TNT_Text, {kAlpha}, "F");
  CPersistentObjectDataSource refs;
  refs.AddObject(Qel::CheckedCast<IPersistentObject>(foreignBlock)->GetReference().Get());
  QByteArray good;
  ASSERT_TRUE(refs.OnRenderData(refs.GetClipboardFormat(), good));
  QByteArray huge = good;
  // Both the first and the fourth byte are set, so a four-byte count at the start is at least
  // 0x7f000000 in either byte order and still positive when read as signed.
  huge[0] = char(0x7f);
  huge[3] = char(0x7f);
  // The first case is intact data that must fail just because its block belongs to another
  // definition. The garbage gets an explicit length of 19, since its zero bytes would otherwise
  // end the string after the first character.
  const std::vector<std::pair<const char*, QByteArray>> cases = {
      {"another definition's block", good},
      {"a count far beyond the bytes", huge},
      {"a cut-off record", good.left(good.size() / 2)},
      {"garbage", QByteArray("\x01\x00\x00\x00garbage garbage", 19)},
      {"empty", QByteArray()},
  };
  for (const auto& [name, bytes] : cases) {
    auto* data = new QMimeData;
    data->setData(mime, bytes);
    QGuiApplication::clipboard()->setMimeData(data);
    view->PasteAt(At(second, 100, 100));
    EXPECT_EQ(second->GetBlocks()->GetCount(), 0) << name;
  }
  // Checks the stack as well as the block count: a refused paste must not leave an empty step that
  // the user would have to undo.
  EXPECT_FALSE(undo->CanUndo()) << "nothing recorded";
}

TEST_F(TemplateBoxViewTest, ACaptionReadByTheRecogniserNamesTheSelectedField) {
  // A form with printed captions, read by the real recogniser.
  QImage image(2000, 900, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  // Fifty characters, the longest text accepted as a name here. The last line adds one more letter
  // and must be refused.
  const QString fifty = QString("ABCDEFGHIJ").repeated(5);
  const struct {
    int y;
    QString text;
  } lines[] = {{100, "  Customer Name  "}, {250, "Total:"}, {400, fifty}, {550, fifty + "K"}};
  {
    // The braces end the painter before the image is saved, so that the drawing is finished by
    // then.
    QPainter painter(&image);
    QFont font("DejaVu Sans Mono");
    font.setPixelSize(34);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // The text stands on a baseline 45 pixels below y. Lines are 150 apart and `suggest` reads
    // from y - 20 to y + 75, so each drag covers exactly one of them.
    for (const auto& line : lines) painter.drawText(QPoint(60, line.y + 45), line.text);
  }
  const QString path = QDir(project.folder).filePath("captions.png");
  ASSERT_TRUE(image.save(path, "png"));
  Qel::CPtr<IPageTemplate> form = section->GetPageTemplates()->AddNew(path);
  Qel::CPtr<ITemplateBlock> field = form->GetBlocks()->CreateField(TNT_Text, {CRect(1300, 100, 1900, 160)}, "F1");
  view->ShowPageTemplate(form.Get());
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher switcher(&messages);
  // Selects the field again, drags over one line of the form and returns the name the field has
  // afterwards. When the text read is refused, that is still the old name.
  auto suggest = [&](int y) {
    view->SelectOnly(BoxOf(field));
    CSuggestNameDragOperation operation(view.get(), At(form, 40, y - 20));
    Drag(operation, At(form, 1150, y + 75));
    return field->GetField()->GetName().Q();
  };
  const struct {
    int y;
    const char* name;
    bool refused;
  } cases[] = {{100, "Customer Name", false},
               {250, "Customer Name", true},
               {700, "Customer Name", true},
               {550, "Customer Name", true}};
  // The first case sets the name and the others must leave it as it is, so the order matters. They
  // drag over "Total:", over empty paper and over the text of 51 characters, and each shows one
  // message. The blanks around the first caption are not part of the name.
  for (const auto& c : cases) {
    messages.Clear();
    EXPECT_EQ(suggest(c.y), c.name) << c.y;
    EXPECT_EQ(messages.Records().size(), c.refused ? 1u : 0u) << c.y;
    EXPECT_TRUE(BoxOf(field)->IsSelected()) << "the selection stays";
  }
  EXPECT_EQ(suggest(400), fifty) << "fifty characters are a name";
  // Two undo steps lead back to "F1", past the fifty characters and past "Customer Name". The
  // three refused drags in between therefore recorded nothing.
  undo->Undo();
  EXPECT_EQ(field->GetField()->GetName().Q(), "Customer Name");
  undo->Undo();
  EXPECT_EQ(field->GetField()->GetName().Q(), "F1") << "each rename is one step";

  // Two boxes selected: the name drag does not start.
  view->SelectOnly(BoxOf(field));
  BoxOf(alpha)->SetSelected(true);
  CSuggestNameDragOperation refused(view.get(), At(form, 40, 80));
  EXPECT_FALSE(refused.CanBegin());

  // The copy tool puts what it reads on the clipboard; an empty area leaves the clipboard alone.
  QGuiApplication::clipboard()->setText("before");
  CCopyImageTextOperation empty(view.get(), At(form, 40, 680));
  Drag(empty, At(form, 1150, 775));
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  CCopyImageTextOperation copy(view.get(), At(form, 40, 80));
  Drag(copy, At(form, 1150, 175));
  // Trimmed because the text may reach the clipboard with white space around it; the words
  // themselves must match.
  EXPECT_EQ(QGuiApplication::clipboard()->text().trimmed(), "Customer Name");
}

}  // namespace QV_FILE_NS
