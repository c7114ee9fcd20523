// The page layout pane in a real window over a definition of a real project file: the blank view while no section
// is shown, the box view frame with its page-layout tool bars by mode while one is, the pane's title, what it
// reports as selected, the rule check it answers for the box view, and the tool bars' orientation and stored band
// positions.

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateBoxViewFrame.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelSetup.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "TemplateEditor/Frame/DocumentTemplateToolsRebar.h"
#include "TemplateEditor/Frame/TemplateBoxFrame.h"
#include "TestSupport.h"
#include "Views/EmptyClientView.h"
#include "WexGdi.h"

#include <QCoreApplication>
#include <algorithm>

#include <QAction>
#include <QImage>
#include <QToolBar>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

class CBoxFrameTestSite : public ITemplateFrameSite {
public:
  void ShowSection(ITemplateNode*) override {}
  void SyncSelection(ITemplateNode* node, QWidget*) override { synced.push_back(node); }
  std::vector<ITemplateNode*> synced;
};

class TemplateBoxFrame : public ::testing::Test {
protected:
  void SetUp() override {
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    if (!CTemplateBoxViewSettings::Instance()) m_settings = LoadTemplateBoxViewScaleSettings("Shell\\PageLayoutView");
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_definition = m_project->GetDocumentDefinitions()->AddNew("D");
    if (m_definition->GetTemplateNodes()->GetCount() == 0)
      m_definition->GetTemplateNodes()->CreateNode(TNT_Section, "S0");
    m_definition->GetTemplateNodes()->GetAt(0)->SetName("S0");
    m_definition->GetTemplateNodes()->CreateNode(TNT_Section, "S1");
    const QString path = QvTest::NewTempDir() + "/page.png";
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.save(path);
    Section(0)->GetPageTemplates()->AddNew(path)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(10, 10, 90, 40)}, "A");
    m_top.Create(nullptr, Qel::CRect(0, 0, 800, 600));
    m_pane = new CTemplateBoxFrame(&m_site);
    ASSERT_TRUE(m_pane->Create(m_top.GetSafeHwnd()));
    m_pane->GetSafeHwnd()->setGeometry(0, 0, 800, 600);
  }
  void TearDown() override {
    if (m_top.IsWindow()) m_top.DestroyWindow();
    m_definition = nullptr;
    m_project->CloseProject();
    m_settings.reset();
  }
  ISectionTemplate* Section(int index) {
    return dynamic_cast<ISectionTemplate*>(m_definition->GetTemplateNodes()->GetAt(index).Get());
  }
  std::vector<Wex::UINT> BandOrder() {
    std::vector<Wex::UINT> ids;
    Wex::CReBar& bar = m_pane->GetBoxViewFrame()->GetReBar();
    for (int i = 0; i < bar.GetBandCount(); ++i) ids.push_back(bar.GetBandInfo(i).id);
    return ids;
  }
  bool BandVisible(Wex::UINT band) {
    Wex::CReBar& bar = m_pane->GetBoxViewFrame()->GetReBar();
    return bar.IsBandVisible(bar.IDToIndex(band));
  }

  std::unique_ptr<CTemplateBoxViewSettings> m_settings;
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IDocumentTemplate> m_definition;
  Wex::CWindow m_top;
  CTemplateBoxFrame* m_pane = nullptr;
  CBoxFrameTestSite m_site;
};

TEST_F(TemplateBoxFrame, BlankUntilASectionIsShownThenToolBarsFollowTheMode) {
  EXPECT_NE(m_pane->GetEmptyView(), nullptr);
  EXPECT_EQ(m_pane->GetBoxViewFrame(), nullptr);
  EXPECT_FALSE(m_pane->CanClose(false));
  EXPECT_TRUE(m_pane->CanClose(true));
  CObjectGroups groups;
  m_pane->GetSelectedObjects(groups);
  EXPECT_TRUE(groups.empty()) << "the blank pane reports nothing and raises nothing";

  m_pane->ShowObject(Section(0), false);
  ASSERT_NE(m_pane->GetBoxViewFrame(), nullptr);
  EXPECT_EQ(m_pane->GetEmptyView(), nullptr);
  EXPECT_EQ(m_pane->GetWindowText().Q(), "S0");
  EXPECT_EQ(m_pane->GetTemplateView()->GetPageTemplateCount(), 1);
  EXPECT_TRUE(BandVisible(CTemplateBoxViewFrame::kFieldsBand));
  EXPECT_FALSE(BandVisible(CTemplateBoxViewFrame::kAnchorsBand));
  EXPECT_FALSE(BandVisible(CTemplateBoxViewFrame::kTableBand));

  // The anchor mode: anchor tools only; back to fields.
  m_pane->GetTemplateView()->SendMessage(Wex::WM_COMMAND, CTemplateBoxView::ID_ANCHOR_MODE, 0);
  EXPECT_FALSE(BandVisible(CTemplateBoxViewFrame::kFieldsBand));
  EXPECT_TRUE(BandVisible(CTemplateBoxViewFrame::kAnchorsBand));
  m_pane->GetTemplateView()->SendMessage(Wex::WM_COMMAND, CTemplateBoxView::ID_FIELD_BLOCK_MODE, 0);
  EXPECT_TRUE(BandVisible(CTemplateBoxViewFrame::kFieldsBand));
  EXPECT_FALSE(BandVisible(CTemplateBoxViewFrame::kAnchorsBand));

  // What the pane reports ends with the shown section alone.
  m_pane->GetSelectedObjects(groups);
  ASSERT_FALSE(groups.empty());
  ASSERT_EQ(groups.back()->GetSize(), 1);
  EXPECT_EQ((*groups.back())[0].Get(), static_cast<Qel::IObject*>(Section(0)));

  // The same section again changes nothing; another replaces it in the same view frame.
  CTemplateBoxViewFrame* frame = m_pane->GetBoxViewFrame();
  m_pane->ShowObject(Section(0), false);
  EXPECT_EQ(m_pane->GetBoxViewFrame(), frame);
  m_pane->ShowObject(Section(1), false);
  EXPECT_EQ(m_pane->GetBoxViewFrame(), frame);
  EXPECT_EQ(m_pane->GetWindowText().Q(), "S1");
  EXPECT_EQ(m_pane->GetTemplateView()->GetPageTemplateCount(), 0);

  m_pane->ShowObject(nullptr, false);
  EXPECT_EQ(m_pane->GetBoxViewFrame(), nullptr);
  EXPECT_NE(m_pane->GetEmptyView(), nullptr);
  EXPECT_TRUE(m_pane->GetWindowText().IsEmpty());
  EXPECT_EQ(m_pane->GetShownSection(), nullptr);
}

TEST_F(TemplateBoxFrame, DeletingFromTheBoxViewPassesTheRuleCheck) {
  m_pane->ShowObject(Section(0), false);
  // No rule refers to A: the pane agrees without asking.
  QvTest::CScriptedMessages messages;
  EXPECT_TRUE(
      m_pane->GetTemplateView()->ConfirmDeleteTemplateNodes({m_definition->GetTemplateNodes()->FindByName("A")}));
  EXPECT_TRUE(messages.Records().empty());
  m_pane->SyncSelection(m_definition->GetTemplateNodes()->FindByName("A").Get());
  ASSERT_EQ(m_site.synced.size(), 1u);
  EXPECT_EQ(m_site.synced[0]->GetName().Q(), "A");
}

// The view bar's tool for a command, as the user clicks it.
QAction* BoxFrameToolAction(Wex::CToolBar& bar, Wex::UINT command) {
  const int index = bar.CommandToIndex(command);
  return index < 0 ? nullptr : bar.GetButtonAction(index);
}

TEST_F(TemplateBoxFrame, OrientationChangesRebuildTheBarsFromTheLastSavedPositionsAndKeepThemOnTheView) {
  EXPECT_TRUE(CTemplateBoxFrame::IsToolbarHorizontal()) << "horizontal by default";
  // Anchor bar first on its own row, then view (no break), table, fields.
  const CReBarBandPositions saved = {
      {2, 150, true, true}, {0, 200, true, false}, {3, 0, true, false}, {1, 120, true, true}};
  StorePageLayoutToolbarPositions(saved);
  m_pane->ShowObject(Section(0), false);
  const std::vector<Wex::UINT> savedOrder = {2, 0, 3, 1};
  EXPECT_EQ(BandOrder(), savedOrder);
  EXPECT_EQ(m_pane->GetBoxViewFrame()->GetReBar().GetBandInfo(1).cx, 200);
  // The mode decides the mode bands whatever was stored: fields shown, anchors and table (no table box) hidden.
  EXPECT_TRUE(BandVisible(CTemplateBoxViewFrame::kFieldsBand));
  EXPECT_FALSE(BandVisible(CTemplateBoxViewFrame::kAnchorsBand));
  EXPECT_FALSE(BandVisible(CTemplateBoxViewFrame::kTableBand));

  for (const bool horizontal : {false, true}) {
    SCOPED_TRACE(horizontal ? "to horizontal" : "to vertical");
    // An arrangement made in between is not carried into the other orientation.
    m_pane->GetBoxViewFrame()->GetReBar().MoveBand(0, 3);
    m_pane->SetToolbarHorizontal(horizontal);
    EXPECT_EQ(CTemplateBoxFrame::IsToolbarHorizontal(), horizontal);
    CTemplateBoxViewFrame* frame = m_pane->GetBoxViewFrame();
    ASSERT_NE(frame, nullptr);
    Wex::CReBar& bar = frame->GetReBar();
    EXPECT_EQ(bar.IsVertical(), !horizontal);
    EXPECT_EQ(BandOrder(), savedOrder);
    for (Wex::UINT band = 0; band < CTemplateBoxViewFrame::kBandCount; ++band)
      EXPECT_EQ(static_cast<QToolBar*>(frame->GetToolBar(band).GetSafeHwnd())->orientation(),
                horizontal ? Qt::Horizontal : Qt::Vertical);
    QCoreApplication::processEvents();
    const QRect rebar = bar.GetSafeHwnd()->geometry();
    const QRect view = frame->GetTemplateView()->GetSafeHwnd()->geometry();
    if (horizontal) {
      EXPECT_LE(rebar.bottom(), view.top());
    } else {
      // Down the left edge, the view to its right; the bands of one column stand one under the other.
      EXPECT_EQ(rebar.left(), 0);
      EXPECT_LE(rebar.right(), view.left());
      EXPECT_GT(rebar.height(), rebar.width());
      const Qel::CRect view0 = bar.GetBandRect(bar.IDToIndex(CTemplateBoxViewFrame::kViewBand));
      const Qel::CRect fields = bar.GetBandRect(bar.IDToIndex(CTemplateBoxViewFrame::kFieldsBand));
      EXPECT_GT(view0.Height(), view0.Width());
      EXPECT_TRUE(fields.left >= view0.right || fields.top >= view0.bottom) << "bands do not overlap";
    }

    // The rebuilt bars still drive the box view and show its states.
    Wex::CToolBar& viewBar = frame->GetToolBar(CTemplateBoxViewFrame::kViewBand);
    QAction* anchors = BoxFrameToolAction(viewBar, CTemplateBoxView::ID_ANCHOR_MODE);
    QAction* fieldsMode = BoxFrameToolAction(viewBar, CTemplateBoxView::ID_FIELD_BLOCK_MODE);
    ASSERT_TRUE(anchors && fieldsMode);
    anchors->trigger();
    EXPECT_FALSE(frame->GetTemplateView()->GetBlockMode());
    EXPECT_TRUE(BandVisible(CTemplateBoxViewFrame::kAnchorsBand));
    EXPECT_FALSE(BandVisible(CTemplateBoxViewFrame::kFieldsBand));
    viewBar.UpdateButtons();
    EXPECT_TRUE(anchors->isChecked());
    EXPECT_FALSE(fieldsMode->isChecked());
    fieldsMode->trigger();
    viewBar.UpdateButtons();
    EXPECT_TRUE(frame->GetTemplateView()->GetBlockMode());
    EXPECT_TRUE(fieldsMode->isChecked());
    EXPECT_TRUE(BandVisible(CTemplateBoxViewFrame::kFieldsBand));
  }
  // The same orientation again rebuilds nothing.
  Wex::CToolBar* before = &m_pane->GetBoxViewFrame()->GetToolBar(0);
  m_pane->SetToolbarHorizontal(true);
  EXPECT_EQ(&m_pane->GetBoxViewFrame()->GetToolBar(0), before);

  // When the box view goes, the arrangement it had is what is saved.
  m_pane->GetBoxViewFrame()->GetReBar().MoveBand(3, 0);
  const std::vector<Wex::UINT> shown = BandOrder();
  m_pane->ShowObject(nullptr, false);
  const CReBarBandPositions stored = LoadPageLayoutToolbarPositions();
  ASSERT_EQ(stored.size(), 4u);
  for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(Wex::UINT(stored[i].id), shown[i]);
  // An orientation chosen while the pane is blank is taken by the next box view.
  m_pane->SetToolbarHorizontal(false);
  m_pane->ShowObject(Section(1), false);
  EXPECT_TRUE(m_pane->GetBoxViewFrame()->GetReBar().IsVertical());
  EXPECT_EQ(BandOrder(), shown);
}

TEST_F(TemplateBoxFrame, DamagedStoredPositionsLeaveEveryBandOnceWithAWidthInRange) {
  struct CBoxFrameDamageCase {
    const char* what;
    CReBarBandPositions stored;
  };
  const CBoxFrameDamageCase cases[] = {
      {"unknown and negative ids", {{99, 10, true, false}, {-4, 10, false, true}, {0, 10, true, false}}},
      {"widths out of range", {{3, -500, true, false}, {2, 2147483647, true, true}, {1, -2147483647 - 1, true, false}}},
      {"the same id twice", {{1, 50, true, false}, {1, 60, true, false}, {1, 70, false, true}, {0, 80, true, false}}},
      {"more records than bands",
       {{0, 1, true, true},
        {1, 1, true, true},
        {2, 1, true, true},
        {3, 1, true, true},
        {0, 1, true, true},
        {7, 1, true, true}}},
  };
  for (const CBoxFrameDamageCase& c : cases) {
    SCOPED_TRACE(c.what);
    StorePageLayoutToolbarPositions(c.stored);
    m_pane->ShowObject(Section(0), true);
    std::vector<Wex::UINT> order = BandOrder();
    std::sort(order.begin(), order.end());
    EXPECT_EQ(order, (std::vector<Wex::UINT>{0, 1, 2, 3}));
    Wex::CReBar& bar = m_pane->GetBoxViewFrame()->GetReBar();
    for (int i = 0; i < bar.GetBandCount(); ++i) {
      EXPECT_GE(bar.GetBandInfo(i).cx, 0);
      EXPECT_LE(bar.GetBandInfo(i).cx, 0x8000);
    }
    m_pane->GetSafeHwnd()->resize(640, 480);
    QCoreApplication::processEvents();
    EXPECT_GT(bar.GetBarHeight(), 0);
    EXPECT_LE(bar.GetBarHeight(), 480);
    m_pane->ShowObject(nullptr, false);
  }
}

}  // namespace
}  // namespace QV_FILE_NS
