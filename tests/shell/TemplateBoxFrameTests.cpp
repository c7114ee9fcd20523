// The page layout pane in a real window over a definition of a real project file: the blank view while no section
// is shown, the box view frame with its page-layout tool bars by mode while one is, the pane's title, what it
// reports as selected, and the rule check it answers for the box view.

#include "BoxViews/BoxViewSettings.h"
#include "BoxViews/Views/TemplateBoxViewFrame.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelSetup.h"
#include "TemplateEditor/DefinitionTreeItems.h"
#include "TemplateEditor/TemplateBoxFrame.h"
#include "TestSupport.h"
#include "Views/EmptyClientView.h"
#include "WexGdi.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Drives the page layout pane inside a real top window, over a fresh project whose section S0 has
// one page with the field A and whose section S1 has no page. Sections go in through ShowObject,
// and the tests then read back the frame, the title, the visible tool bar bands and the reported
// selection. Mode changes are sent to the view as window commands. In the other direction the pane
// calls this site, which ignores requests to show a section and records the nodes it is given for
// selection, so that a test can see what was passed on.
class CBoxFrameTestSite : public ITemplateFrameSite {
public:
  void ShowSection(ITemplateNode*) override {}
  void SyncSelection(ITemplateNode* node, QWidget*) override { synced.push_back(node); }
  std::vector<ITemplateNode*> synced;
};

class TemplateBoxFrame : public ::testing::Test {
protected:
  void SetUp() override {
    // The settings file is redirected before anything is loaded, so the user's own settings
    // neither influence the test nor get changed by it.
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    // Settings are loaded only when no instance exists yet. Otherwise m_settings stays null, and
    // the reset in TearDown leaves the existing instance alone.
    if (!CTemplateBoxViewSettings::Instance()) m_settings = LoadTemplateBoxViewScaleSettings("Shell\\PageLayoutView");
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_definition = m_project->GetDocumentDefinitions()->AddNew("D");
    // Works whether or not a new definition already comes with a node: afterwards there is one at
    // index 0, and S1 is added after it.
    if (m_definition->GetTemplateNodes()->GetCount() == 0) m_definition->GetTemplateNodes()->CreateNode(TNT_Section, "S0");
    m_definition->GetTemplateNodes()->GetAt(0)->SetName("S0");
    m_definition->GetTemplateNodes()->CreateNode(TNT_Section, "S1");
    const QString path = QvTest::NewTempDir() + "/page.png";
    QImage image(400, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.save(path);
    Section(0)->GetPageTemplates()->AddNew(path)->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(10, 10, 90, 40)},
                                                                           "A");
    m_top.Create(nullptr, Qel::CRect(0, 0, 800, 600));
    m_pane = new CTemplateBoxFrame(&m_site);
    ASSERT_TRUE(m_pane->Create(m_top.GetSafeHwnd()));
    m_pane->GetSafeHwnd()->setGeometry(0, 0, 800, 600);
  }
  void TearDown() override {
    // The window goes first, while the definition and the settings it shows are still there. The
    // reference to the definition is then dropped before its project closes.
    if (m_top.IsWindow()) m_top.DestroyWindow();
    m_definition = nullptr;
    m_project->CloseProject();
    m_settings.reset();
  }
  // Gives null when the node at this index is not a section.
  ISectionTemplate* Section(int index) {
    return dynamic_cast<ISectionTemplate*>(m_definition->GetTemplateNodes()->GetAt(index).Get());
  }
  // Needs a shown section, because the blank pane has no box view frame to take the bar from. The
  // band is found by its id and not by a fixed position.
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
  // The argument alone decides here: with nothing shown the pane still refuses on false and agrees
  // on true.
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
  // Comparing the pointers shows that the frame is reused from one section to the next, not closed
  // and built again.
  EXPECT_EQ(m_pane->GetBoxViewFrame(), frame);
  EXPECT_EQ(m_pane->GetWindowText().Q(), "S1");
  EXPECT_EQ(m_pane->GetTemplateView()->GetPageTemplateCount(), 0);

  // Null takes the frame away, so the pointer kept above must not be used from here on.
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
  EXPECT_TRUE(m_pane->GetTemplateView()->ConfirmDeleteTemplateNodes(
      {m_definition->GetTemplateNodes()->FindByName("A")}));
  // A true answer could also come from a question that was confirmed; the empty record shows that
  // none was put.
  EXPECT_TRUE(messages.Records().empty());
  m_pane->SyncSelection(m_definition->GetTemplateNodes()->FindByName("A").Get());
  // Exactly one entry also shows that neither showing the section nor the delete check reported a
  // selection to the site.
  ASSERT_EQ(m_site.synced.size(), 1u);
  EXPECT_EQ(m_site.synced[0]->GetName().Q(), "A");
}

}  // namespace
}  // namespace QV_FILE_NS
