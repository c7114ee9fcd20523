// The page template, field and block commands of the definition editor, sent to the real editor window over a
// definition of a real project file with real page images: which pages a command takes, the page image
// operations with their blocks and undo, the resolution dialog, field detection, grouping and ungrouping (group
// blocks, checkmark values), adding fields by container and deleting blocks.

#include "AppTestSupport.h"
#include "Dialogs/Project/DocumentTemplateWizard.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineFieldSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "EngineDetection.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineTemplateImages.h"
#include "FormPageTestSupport.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Explorer/Items/ExplorerView.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "ModalAnswer.h"
#include "QelMessage.h"
#include "TemplateAnalysis.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TestSupport.h"
#include "Views/MultiSelTreeView.h"
#include "WizardAnswer.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>
#include <set>

namespace QV_FILE_NS {

using namespace FormsController;
using CFrame = CDocTemplateExplorerFrame;

namespace {

using CObjects = Qel::CArray<Qel::CPtr<Qel::IObject>>;

QRect PtBounds(ITemplateBlock* block) {
  QRect bounds;
  for (const Qel::CRect& r : block->GetRegion()) bounds |= r.Q();
  return bounds;
}

// A white page with a few frames drawn on it, of the size and resolution asked.
QString PtPageImage(const QString& name, QSize size, int dpi, const std::vector<QRect>& frames = {}) {
  QImage image(size, QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(dpi / 0.0254));
  image.setDotsPerMeterY(qRound(dpi / 0.0254));
  QPainter painter(&image);
  painter.setPen(QPen(Qt::black, 4));
  for (const QRect& frame : frames) painter.drawRect(frame);
  painter.end();
  const QString path = QvTest::NewTempDir() + "/" + name + ".png";
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// The definition D of a project file: section S0 with a 300 dpi page holding text fields A (at the page's corner)
// and B, checkmarks K1 to K3 and a checkmark group G with checkmarks G1 and G2; section S1 with a 200 dpi page and
// a field X; a table T (no blocks) in S0.
class DefinitionPageCommands : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    if (!CShellSettings::Instance()) m_shellSettings = std::make_unique<CShellSettings>();
    RegisterEngineClasses();
    // The commands' Properties open the settings sheet, which creates its pages by their registered names.
    RegisterSettingsPages();
    Image::RegisterImageClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Commands", 0);
    definition = project->GetDocumentDefinitions()->AddNew("D");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    while (sections->GetCount() > 0) sections->DeleteNodes({sections->GetAt(0)});
    sections->CreateNode(TNT_Section, "S0");
    sections->CreateNode(TNT_Section, "S1");
    page0 = Section(0)->GetPageTemplates()->AddNew(PtPageImage("p0", {600, 400}, 300));
    page1 = Section(1)->GetPageTemplates()->AddNew(PtPageImage("p1", {400, 300}, 200));
    const Qel::CPtr<ITemplateBlocks> blocks = page0->GetBlocks();
    blocks->CreateField(TNT_Text, {Qel::CRect(2, 3, 62, 23)}, "A");
    blocks->CreateField(TNT_Text, {Qel::CRect(100, 50, 200, 80)}, "B");
    for (int i = 0; i < 3; ++i)
      blocks->CreateField(TNT_Checkmark, {Qel::CRect(300 + 30 * i, 100, 320 + 30 * i, 120)},
                          Qel::CUnicodeString(QString("K%1").arg(i + 1)));
    const Qel::CPtr<ITemplateBlock> group =
        blocks->CreateField(TNT_CheckmarkGroup, {Qel::CRect(300, 200, 500, 300)}, "G");
    group->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(310, 210, 330, 230)}, "G1");
    group->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(350, 210, 370, 230)}, "G2");
    Section(0)->GetChildren()->CreateNode(TNT_Table, "T");
    page1->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(10, 10, 60, 30)}, "X");
    definition->GetUndoStack()->Clear();
  }
  void TearDown() override {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    page0 = page1 = nullptr;
    definition = nullptr;
    project->CloseProject();
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }

  ISectionTemplate* Section(int i) const {
    return dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(i).Get());
  }
  Qel::CPtr<ITemplateNode> Node(const char* name) const { return definition->GetTemplateNodes()->FindByName(name); }
  CFrame* Open() {
    CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition.Get());
    CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
    EXPECT_TRUE(editor);
    frame = editor ? editor->GetExplorerFrame() : nullptr;
    EXPECT_TRUE(frame && frame->GetFieldsTreeView());
    return frame;
  }
  // Selects the rows of the nodes in the fields tree, the view whose selection the commands take.
  void Select(const std::vector<Qel::IObject*>& nodes) {
    CExplorerView* tree = frame->GetFieldsTreeView();
    frame->SetActiveView(tree->GetSafeHwnd());
    auto* root = dynamic_cast<CObjectItem*>(tree->GetRootItem());
    Qel::CArray<CTreeItem*> items;
    for (Qel::IObject* node : nodes) {
      CObjectItem* item = node == static_cast<Qel::IObject*>(definition->GetTemplateNodes().Get())
                              ? root
                              : CObjectItem::FindItemByObject(root, node, true);
      ASSERT_TRUE(item);
      items.Add(item);
    }
    tree->SelectItems(items);
  }
  bool Enabled(Wex::UINT id) {
    Wex::CCmdUI ui(id);
    ui.DoUpdate(frame);
    return ui.IsEnabled();
  }
  void Command(Wex::UINT id) { frame->SendMessage(Wex::WM_COMMAND, id, 0); }
  static Qel::CPtr<Qel::IObject> Obj(Qel::IObject* object) { return Qel::CPtr<Qel::IObject>(object); }
  static QStringList Names(ITemplateNodes* nodes) {
    QStringList names;
    for (int i = 0; i < nodes->GetCount(); ++i) names << nodes->GetAt(i)->GetName().Q();
    return names;
  }
  template <class W>
  static W* Control(QWidget* dialog, int id) {
    for (W* widget : dialog->findChildren<W*>())
      if (widget->property("ctrlId").toInt() == id) return widget;
    return nullptr;
  }

  std::unique_ptr<CShellSettings> m_shellSettings;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> page0, page1;
  CFrame* frame = nullptr;
};

}  // namespace

TEST_F(DefinitionPageCommands, ThePagesTakenArePagesThenSectionsThenTheDefinitionAndDetectionSkipsReadOnlySections) {
  const auto group = [](const std::vector<Qel::IObject*>& objects) {
    auto list = std::make_unique<CObjects>();
    for (Qel::IObject* object : objects) list->Add(Qel::CPtr<Qel::IObject>(object));
    return list;
  };
  const auto pages = [](const CObjectGroups& selection, bool skip) {
    CFrame::CPageTemplateList list;
    CFrame::CollectPageTemplates(selection, list, skip);
    QStringList names;
    for (const auto& page : list) names << page->GetSection()->GetName().Q();
    return names;
  };
  SetSectionReadOnly(Section(1), true);
  struct Case {
    const char* what;
    std::vector<std::vector<Qel::IObject*>> groups;
    bool skip;
    QStringList expected;
  };
  Qel::IObject* sections = definition->GetTemplateNodes().Get();
  const Case cases[] = {
      {"pages before sections", {{page1.Get()}, {Section(0)}}, false, {"S1"}},
      {"a read-only section's pages are left out", {{page1.Get()}, {Section(0)}}, true, {}},
      {"sections before the definition", {{Section(1), Section(0)}, {definition.Get()}}, false, {"S1", "S0"}},
      {"the definition: every section's", {{definition.Get()}}, false, {"S0", "S1"}},
      {"the tree's root stands for the definition", {{sections}}, true, {"S0"}},
      {"nothing", {}, false, {}},
  };
  for (const Case& c : cases) {
    CObjectGroups selection;
    for (const auto& g : c.groups) selection.push_back(group(g));
    EXPECT_EQ(pages(selection, c.skip), c.expected) << c.what;
  }

  // The commands' own rules over the tree's selection: detection needs a page outside read-only sections; the
  // page image commands look at the first selected section only.
  Open();
  Select({Section(1)});
  EXPECT_FALSE(Enabled(CFrame::ID_DETECT_FIELDS));
  EXPECT_TRUE(Enabled(40240));
  // The tree reports its rows in their order: S0 comes first.
  Section(0)->GetPageTemplates()->RemovePage(page0.Get());
  SetSectionReadOnly(Section(1), false);
  Select({Section(0), Section(1)});
  EXPECT_FALSE(Enabled(40240)) << "the first section has no page";
  EXPECT_TRUE(Enabled(CFrame::ID_DETECT_FIELDS));
  Select({sections});
  EXPECT_TRUE(Enabled(40926)) << "the definition";
  EXPECT_FALSE(Enabled(CFrame::ID_ADD_PAGES));
}

TEST_F(DefinitionPageCommands, ImageOperationsSendTheEngineCodesAndTurnThePagesWithTheirBlocksInOneUndoStep) {
  const std::pair<Wex::UINT, int> codes[] = {{40240, 0}, {40241, 2}, {40242, 1}, {40243, 5},
                                             {40244, 6}, {40245, 4}, {40246, 3}};
  for (const auto& [id, code] : codes) EXPECT_EQ(CFrame::ImageOperationOfCommand(id), code) << id;

  Open();
  const Qel::CPtr<ITemplateNode> a = Node("A");
  const Qel::CPtr<ITemplateBlock> block = a->GetBlocks()[0];
  Select({Section(0)});
  ASSERT_TRUE(Enabled(40240));
  Command(40240);
  EXPECT_EQ(page0->GetImageSize(), QSize(400, 600));
  // A at (2, 3) 60 x 20 on a page 400 high lies, turned clockwise, at (400 - 3 - 20, 2), 20 x 60.
  EXPECT_EQ(PtBounds(block.Get()), QRect(377, 2, 20, 60));
  EXPECT_EQ(PageTemplateImage(page0.Get())->GetResolution(), QSize(300, 300));
  EXPECT_EQ(page1->GetImageSize(), QSize(400, 300)) << "the other section's page is not selected";
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(page0->GetImageSize(), QSize(600, 400));
  EXPECT_EQ(PtBounds(block.Get()), QRect(2, 3, 60, 20));

  // Mirroring the whole definition's pages, as selected with the tree's root.
  Select({definition->GetTemplateNodes().Get()});
  Command(40243);
  EXPECT_EQ(PtBounds(block.Get()), QRect(600 - 2 - 60, 3, 60, 20));
  EXPECT_EQ(PtBounds(Node("X")->GetBlocks()[0].Get()), QRect(400 - 10 - 50, 10, 50, 20));
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(PtBounds(Node("X")->GetBlocks()[0].Get()), QRect(10, 10, 50, 20)) << "both pages were one step";

  // Black and white keeps the place of everything.
  Command(40246);
  EXPECT_EQ(page0->GetImageHolder(IHK_Primary).depth(), 1);
  EXPECT_EQ(PtBounds(block.Get()), QRect(2, 3, 60, 20));
}

TEST_F(DefinitionPageCommands, TheResolutionDialogOpensOnSeveralForPagesThatDisagreeAndItsValueGoesToEveryPage) {
  Open();
  Select({Section(0), Section(1)});
  QString shown;
  QvTest::CModalAnswer answer("IDD_SH_CHANGE_RESOLUTION", [&](QWidget* dialog) {
    auto* combo = Control<QComboBox>(dialog, 1622);
    shown = combo ? combo->currentText() : QString();
    if (combo) combo->setEditText("150");
    if (auto* ok = Control<QPushButton>(dialog, 1)) ok->click();
  });
  Command(CFrame::ID_CHANGE_RESOLUTION);
  EXPECT_EQ(answer.Answered(), 1);
  EXPECT_EQ(shown, Qel::GetMessageText("MSG_SH_MULTIPLE_SELECTION").Q());
  EXPECT_EQ(PageTemplateImage(page0.Get())->GetResolution(), QSize(150, 150));
  EXPECT_EQ(PageTemplateImage(page1.Get())->GetResolution(), QSize(150, 150));
  EXPECT_EQ(page0->GetImageSize(), QSize(600, 400)) << "pixels unchanged";
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(PageTemplateImage(page0.Get())->GetResolution(), QSize(300, 300));
  EXPECT_EQ(PageTemplateImage(page1.Get())->GetResolution(), QSize(200, 200));
}

TEST_F(DefinitionPageCommands, DetectionAddsTheFieldsItFindsSaysSoWhenThereIsNothingNewAndFittingBringsBlocksBack) {
  Recognition::InstallTemplateImageAnalyzer();
  // A page with two frames for text, in a section of its own.
  const Qel::CPtr<ITemplateNode> s2 = definition->GetTemplateNodes()->CreateNode(TNT_Section, "S2");
  auto* section = dynamic_cast<ISectionTemplate*>(s2.Get());
  const Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->AddNew(
      PtPageImage("form", {1240, 900}, 300, {QRect(300, 80, 800, 120), QRect(300, 300, 800, 120)}));
  Open();
  Select({section});
  ASSERT_TRUE(Enabled(CFrame::ID_DETECT_FIELDS));
  const auto detect = [&] {
    QvTest::CModalAnswer answer("IDD_SH_SELECT_RECOGNIZABLE_BLOCK_TYPE", [](QWidget* dialog) {
      EXPECT_FALSE(Control<QCheckBox>(dialog, 1500 + TBT_Group)->isEnabled());
      EXPECT_FALSE(Control<QCheckBox>(dialog, 1500 + TBT_Picture)->isEnabled());
      Control<QCheckBox>(dialog, 1500 + TBT_Text)->setChecked(true);
      Control<QPushButton>(dialog, 1)->click();
    });
    Command(CFrame::ID_DETECT_FIELDS);
    EXPECT_EQ(answer.Answered(), 1);
  };
  detect();
  EXPECT_EQ(page->GetBlocks()->GetCount(), 2) << "one text field in each frame";
  EXPECT_TRUE(boxes.Records().empty());
  detect();
  EXPECT_EQ(page->GetBlocks()->GetCount(), 2);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::GetMessageText("MSG_SH_NO_NEW_FIELDS_FOUND"));

  // Fitting the blocks to the page brings a block moved off its frame back, in one undo step.
  const Qel::CPtr<ITemplateBlock> first = page->GetBlocks()->GetAt(0);
  const Qel::CPtr<ITemplateBlock> second = page->GetBlocks()->GetAt(1);
  const QRect fitted = PtBounds(first.Get()), other = PtBounds(second.Get());
  first->MoveBy(6, 4);
  second->MoveBy(-5, 3);
  ASSERT_NE(PtBounds(first.Get()), fitted);
  Select({section});
  ASSERT_TRUE(Enabled(CFrame::ID_TEMPLATE_MATCHING));
  Command(CFrame::ID_TEMPLATE_MATCHING);
  EXPECT_EQ(PtBounds(first.Get()), fitted);
  EXPECT_EQ(PtBounds(second.Get()), other);
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(PtBounds(first.Get()), fitted.translated(6, 4)) << "both blocks were one step";
  EXPECT_EQ(PtBounds(second.Get()), other.translated(-5, 3));
  SetTemplateImageAnalyzer(nullptr);
}

TEST_F(DefinitionPageCommands, AddPagesRunsThePageWizardAndAPageWithoutAnchorsEndsOnlyTheAnchorSearch) {
  // The wizard looks for scanners as it starts; SANE reads its configuration folder only once a process.
  EXPECT_TRUE(QvTest::UseSaneTestDevice());
  Recognition::InstallTemplateImageAnalyzer();
  // Pages with three printed lines (anchors) and two frames; the second of the four has the frames only. The
  // width tells them apart.
  const QString folder = QvTest::NewTempDir();
  const auto form = [&folder](const QString& name, int width, bool words) {
    return QvTest::SaveFormPage(folder + "/" + name + ".png", width, words);
  };
  const QStringList images{form("p4", 1203, true), form("p2", 1201, false), form("p1", 1200, true),
                           form("p3", 1202, true)};
  Open();
  Select({Section(0)});
  ASSERT_TRUE(Enabled(CFrame::ID_ADD_PAGES));
  const int blocksBefore = page0->GetBlocks()->GetCount();
  {
    QvTest::CWizardAnswer<CPageTemplateWizard> cancel([](CPageTemplateWizard& w) { w.reject(); });
    Command(CFrame::ID_ADD_PAGES);
    EXPECT_EQ(cancel.shown, 1);
    EXPECT_EQ(Section(0)->GetPageTemplates()->GetCount(), 1);
  }
  QvTest::CWizardAnswer<CPageTemplateWizard> answer([&](CPageTemplateWizard& w) {
    w.Images()->FilesButton()->setChecked(true);
    w.Images()->SetImageFiles(images);
    w.next();
    ASSERT_EQ(w.currentId(), CPageTemplateWizard::PAGE_AUTODETECT);
    w.FieldKindBox(TBT_Text)->setChecked(true);
    w.FieldKindBox(TBT_Checkmark)->setChecked(false);
    w.button(QWizard::FinishButton)->click();
  });
  Command(CFrame::ID_ADD_PAGES);
  EXPECT_EQ(answer.shown, 1);
  const Qel::CPtr<IPageTemplates> pages = Section(0)->GetPageTemplates();
  ASSERT_EQ(pages->GetCount(), 5);
  EXPECT_EQ(page0->GetBlocks()->GetCount(), blocksBefore) << "the page that was there is not looked at";
  const auto count = [](IPageTemplate* page, int type) {
    int n = 0;
    for (int i = 0; i < page->GetBlocks()->GetCount(); ++i) n += page->GetBlocks()->GetAt(i)->GetBlockType() == type;
    return n;
  };
  for (int i = 1; i < 5; ++i) {
    EXPECT_EQ(pages->GetAt(i)->GetImageSize().width(), 1200 + i - 1) << "files in name order";
    EXPECT_EQ(count(pages->GetAt(i).Get(), TBT_Text), 2) << "fields on every new page: " << i;
  }
  EXPECT_GE(count(pages->GetAt(1).Get(), TBT_Anchor), 3);
  for (int i = 2; i < 5; ++i) EXPECT_EQ(count(pages->GetAt(i).Get(), TBT_Anchor), 0) << "no anchors asked: " << i;
  ASSERT_EQ(boxes.Records().size(), 1u) << "the warning comes once";
  EXPECT_TRUE(boxes.Records()[0].text.Q().endsWith(Qel::GetMessageText("MSG_SH_WIZ_TOO_FEW_ANCHORS").Q()))
      << "after what was found: " << boxes.Records()[0].text.Q().toStdString();
  // The pages and what was found on them are one step of the editor's undo.
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(Section(0)->GetPageTemplates()->GetCount(), 1);
  SetTemplateImageAnalyzer(nullptr);
}

TEST_F(DefinitionPageCommands, GroupingMakesOneGroupBlockAroundTheFieldsWithAMarginThatStaysOnThePage) {
  Open();
  Select({Node("A").Get(), Node("B").Get()});
  ASSERT_TRUE(Enabled(CFrame::ID_GROUP_FIELDS));
  Command(CFrame::ID_GROUP_FIELDS);
  const Qel::CPtr<ITemplateNode> group = Node("A")->GetParent();
  ASSERT_EQ(group->GetType(), TNT_Group);
  EXPECT_EQ(Node("B")->GetParent(), group);
  EXPECT_EQ(Names(group->GetChildren().Get()), QStringList({"A", "B"}));
  ASSERT_EQ(group->GetBlocks().GetSize(), 1);
  // A and B span (2, 3) to (200, 80); 300 dpi gives 7 pixels around, cut at the page's top left.
  EXPECT_EQ(PtBounds(group->GetBlocks()[0].Get()), QRect(QPoint(0, 0), QPoint(206, 86)));
  EXPECT_EQ(Node("A")->GetBlocks()[0]->GetParentBlock(), group->GetBlocks()[0]) << "the blocks went in";
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(Node("A")->GetParent().Get(), static_cast<ITemplateNode*>(Section(0)));
  EXPECT_FALSE(Node("A")->GetBlocks()[0]->GetParentBlock());
  EXPECT_TRUE(group->IsDeleted());

  // One checkmark goes into the checkmark group around it; a text field finds no such group.
  const Qel::CPtr<ITemplateBlock> inside =
      page0->GetBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(400, 250, 420, 270)}, "K4");
  Select({Node("K4").Get()});
  ASSERT_TRUE(Enabled(CFrame::ID_GROUP_FIELDS));
  Command(CFrame::ID_GROUP_FIELDS);
  EXPECT_EQ(Node("K4")->GetParent(), Node("G"));
  const Qel::CPtr<ITemplateBlock> text =
      page0->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(400, 280, 480, 290)}, "Y");
  Select({Node("Y").Get()});
  EXPECT_FALSE(Enabled(CFrame::ID_GROUP_FIELDS));
}

TEST_F(DefinitionPageCommands, GroupedCheckmarksTakeTheValueMostOfThemHave) {
  struct Case {
    int counts[3];
    int expected;
  };
  const Case cases[] = {{{2, 2, 0}, 0}, {{0, 2, 2}, 2}, {{1, 3, 2}, 1}};
  const Qel::CPtr<ITemplateNode> g = Node("G");
  for (const Case& c : cases) {
    CFrame::SetMajorityCheckmarkValue(g.Get(), c.counts);
    EXPECT_EQ(NodeLinks(g.Get())->GetBlockKind()->GetCheckmarkGroupSettings()->GetCheckmarkType(), c.expected);
  }
  // Through the command: types 1, 1 and 2 make a checkmark group of type 1; a text field among them a plain group.
  NodeLinks(Node("K1").Get())->GetBlockKind()->GetCheckmarkSettings()->SetCheckmarkType(1);
  NodeLinks(Node("K2").Get())->GetBlockKind()->GetCheckmarkSettings()->SetCheckmarkType(1);
  NodeLinks(Node("K3").Get())->GetBlockKind()->GetCheckmarkSettings()->SetCheckmarkType(2);
  Open();
  Select({Node("K1").Get(), Node("K2").Get(), Node("K3").Get()});
  Command(CFrame::ID_GROUP_FIELDS);
  const Qel::CPtr<ITemplateNode> made = Node("K1")->GetParent();
  ASSERT_EQ(made->GetType(), TNT_CheckmarkGroup);
  EXPECT_EQ(NodeLinks(made.Get())->GetBlockKind()->GetCheckmarkGroupSettings()->GetCheckmarkType(), 1);
  definition->GetUndoStack()->Undo();
  Select({Node("K1").Get(), Node("B").Get()});
  Command(CFrame::ID_GROUP_FIELDS);
  EXPECT_EQ(Node("K1")->GetParent()->GetType(), TNT_Group);
}

TEST_F(DefinitionPageCommands, UngroupingAGroupWithOneOfItsFieldsDissolvesItOnceAndTheCheckmarksTakeItsValues) {
  const auto group = NodeLinks(Node("G").Get())->GetBlockKind()->GetCheckmarkGroupSettings();
  group->SetCheckmarkType(2);
  group->SetSecondSetting(7);
  group->SetThirdSetting(9);
  definition->GetUndoStack()->Clear();
  Open();
  Select({Node("G").Get(), Node("G1").Get()});
  ASSERT_TRUE(Enabled(CFrame::ID_UNGROUP_FIELDS));
  Command(CFrame::ID_UNGROUP_FIELDS);
  EXPECT_FALSE(Node("G"));
  for (const char* name : {"G1", "G2"}) {
    const Qel::CPtr<ITemplateNode> mark = Node(name);
    ASSERT_TRUE(mark) << name;
    EXPECT_EQ(mark->GetParent().Get(), static_cast<ITemplateNode*>(Section(0))) << name;
    ASSERT_EQ(mark->GetBlocks().GetSize(), 1) << "its block stayed: " << name;
    EXPECT_FALSE(mark->GetBlocks()[0]->GetParentBlock()) << name;
    const auto settings = NodeLinks(mark.Get())->GetBlockKind()->GetCheckmarkSettings();
    EXPECT_EQ(settings->GetCheckmarkType(), 2) << name;
    EXPECT_EQ(settings->GetSecondSetting(), 7) << name;
    EXPECT_EQ(settings->GetThirdSetting(), 9) << name;
  }
  definition->GetUndoStack()->Undo();
  ASSERT_TRUE(Node("G"));
  EXPECT_EQ(Names(Node("G")->GetChildren().Get()), QStringList({"G1", "G2"}));
  // A field alone leaves its group for the group's parent.
  Select({Node("G2").Get()});
  Command(CFrame::ID_UNGROUP_FIELDS);
  EXPECT_EQ(Names(Node("G")->GetChildren().Get()), QStringList({"G1"}));
  EXPECT_EQ(Node("G2")->GetParent().Get(), static_cast<ITemplateNode*>(Section(0)));
  Select({Node("A").Get()});
  EXPECT_FALSE(Enabled(CFrame::ID_UNGROUP_FIELDS)) << "not in a group";
}

TEST_F(DefinitionPageCommands, AddingFieldsFollowsTheContainerAndServiceFieldsAreNumbered) {
  Open();
  const Wex::UINT all[] = {40314, 40315, 40317, 40318, 40319, 40382, 40709, 41150};
  struct Case {
    const char* selected;
    std::set<Wex::UINT> enabled;
  };
  const Case cases[] = {
      {"T", {40314, 40315, 40317, 40319, 41150}},
      {"G", {40317}},
      {"A", {40314, 40315, 40317, 40318, 40319, 40382, 40709, 41150}},
  };
  for (const Case& c : cases) {
    Select({Node(c.selected).Get()});
    for (Wex::UINT id : all) EXPECT_EQ(Enabled(id), c.enabled.count(id) > 0) << c.selected << " " << id;
  }
  Select({Section(1)});
  Command(CFrame::ID_ADD_SERVICE_FIELD);
  Select({Section(1)});
  Command(CFrame::ID_ADD_SERVICE_FIELD);
  EXPECT_EQ(Names(Section(1)->GetChildren().Get()), QStringList({"X", "ServiceField1", "ServiceField2"}));
  Select({Node("T").Get()});
  Command(40315);
  ASSERT_EQ(Node("T")->GetChildren()->GetCount(), 1);
  EXPECT_EQ(Node("T")->GetChildren()->GetAt(0)->GetType(), TNT_Text);
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(Node("T")->GetChildren()->GetCount(), 0);
}

// A new service field's sheet: neither a custom action nor rules are offered, and its text reading shows it left
// unrecognised, read-only; a field read from the page keeps all three, editable. Applying keeps it a service field.
TEST_F(DefinitionPageCommands, AServiceFieldsSheetOffersNoActionNorRulesAndShowsItsReadingLeftUnrecognised) {
  Open();
  struct Case {
    const char* field;
    bool service;
  };
  for (const Case& c : {Case{"ServiceField1", true}, Case{"X", false}}) {
    SCOPED_TRACE(c.field);
    if (c.service) {
      Select({Section(1)});
      Command(CFrame::ID_ADD_SERVICE_FIELD);
    } else {
      Select({Node(c.field).Get()});
      Command(40037);  // Properties
    }
    CSettingsDialog* sheet = frame->GetPropertiesDialog();
    ASSERT_TRUE(sheet && sheet->IsWindow());
    std::set<QString> names;
    int recognition = -1;
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      names.insert(sheet->GetSettingsPage(i)->GetName().Q());
      if (sheet->GetSettingsPage(i)->GetName().Q() == "IDD_SH_PROP_TEMPLATE_TEXT_BLOCK_RECOGNITION") recognition = i;
    }
    EXPECT_EQ(names.count("IDD_SH_PROP_TEMPLATE_BLOCK_CUSTOM_ACTION"), c.service ? 0u : 1u);
    EXPECT_EQ(names.count("IDD_SH_PROP_TEMPLATE_BLOCK_RULES"), c.service ? 0u : 1u);
    ASSERT_GE(recognition, 0);
    ASSERT_TRUE(sheet->SetActivePage(recognition));
    CSettingsPage* page = sheet->GetSettingsPage(recognition);
    EXPECT_EQ(page->IsReadOnly(), c.service);
    EXPECT_EQ(page->IsDlgButtonChecked(1822), c.service ? Wex::BST_CHECKED : Wex::BST_UNCHECKED) << "Do not recognize";
    EXPECT_EQ(page->GetDlgItem(1822)->isEnabled(), !c.service);
    EXPECT_EQ(page->GetDlgItem(1290)->isEnabled(), !c.service) << "the kind of text";
    page->SetModified(true);
    EXPECT_TRUE(sheet->ApplyChanges());
    const auto settings = GetTemplateNodeSettings(Node(c.field).Get());
    EXPECT_EQ(settings->GetUsageCode(), c.service ? int(FUC_Service) : int(FUC_Recognized));
    frame->ClosePropertiesDialog();
  }
}

TEST_F(DefinitionPageCommands, DeletingTheBlocksOfSelectedFieldsKeepsTheFieldsAndSelectsThem) {
  Open();
  Select({Node("G").Get()});
  ASSERT_TRUE(Enabled(CFrame::ID_DELETE_BLOCKS));
  Command(CFrame::ID_DELETE_BLOCKS);
  ASSERT_TRUE(Node("G"));
  EXPECT_TRUE(Node("G")->GetBlocks().IsEmpty());
  EXPECT_EQ(Names(Node("G")->GetChildren().Get()), QStringList({"G1", "G2"}));
  Qel::CArray<CTreeItem*> selected;
  frame->GetFieldsTreeView()->GetSelectedItems(selected, false);
  ASSERT_EQ(selected.GetSize(), 1);
  EXPECT_EQ(CObjectItem::FromTreeItem(selected[0])->GetObject(), static_cast<Qel::IObject*>(Node("G").Get()));
  definition->GetUndoStack()->Undo();
  ASSERT_EQ(Node("G")->GetBlocks().GetSize(), 1);
  // A read-only section's blocks stay.
  SetSectionReadOnly(Section(0), true);
  Select({Node("G1").Get()});
  EXPECT_FALSE(Enabled(CFrame::ID_DELETE_BLOCKS));
  Select({Node("T").Get()});
  EXPECT_FALSE(Enabled(CFrame::ID_DELETE_BLOCKS)) << "no blocks";
}

namespace {

// Rows of the same definition dragged in the fields tree: K4 (a checkmark inside G's block), N (a text field
// without blocks), H (a group without blocks) and the table T with columns C1 and C2.
class DefinitionNodeDrops : public DefinitionPageCommands {
protected:
  void SetUp() override {
    DefinitionPageCommands::SetUp();
    page0->GetBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(400, 250, 420, 270)}, "K4");
    Section(0)->GetChildren()->CreateNode(TNT_Text, "N");
    Section(0)->GetChildren()->CreateNode(TNT_Group, "H");
    Node("T")->GetChildren()->CreateNode(TNT_Text, "C1");
    Node("T")->GetChildren()->CreateNode(TNT_Text, "C2");
    definition->GetUndoStack()->Clear();
  }
  CTemplateNodeItem* Item(Qel::IObject* node) {
    auto* root = dynamic_cast<CObjectItem*>(frame->GetFieldsTreeView()->GetRootItem());
    return dynamic_cast<CTemplateNodeItem*>(CObjectItem::FindItemByObject(root, node, true));
  }
  std::unique_ptr<CPersistentObjectDataSource> Dragged(const std::vector<Qel::IObject*>& nodes) {
    auto source = std::make_unique<CPersistentObjectDataSource>();
    for (Qel::IObject* node : nodes) Item(node)->AddToDataSource(source.get());
    return source;
  }
  // A point in the lower half of the row (into it) or in its upper half (after it).
  Qel::CPoint RowPoint(CTreeItem* item, bool lower) {
    CMultiSelTreeView* view = frame->GetFieldsTreeView();
    Qel::CRect rect;
    EXPECT_TRUE(view->GetItemRect(view->FindItemRow(item), &rect, Wex::LVIR_BOUNDS));
    return Qel::CPoint(rect.left + 5, lower ? rect.bottom - 1 : rect.top);
  }
};

}  // namespace

TEST_F(DefinitionNodeDrops, TheRulesKeepNodesOutOfThemselvesTablesAndCheckmarkGroupsAndFieldsInTheirSection) {
  struct Case {
    const char* target;
    const char* dragged;
    bool into;
    bool expected;
  };
  const Case cases[] = {
      {"A", "A", true, false},    // onto itself, into
      {"A", "A", false, true},    // after itself: it stays
      {"G1", "G", false, false},  // into its own descendant's place
      {"C2", "C1", false, true},  // columns among themselves
      {"A", "C1", false, false},  // a column out of its table
      {"C1", "A", false, false},  // a field among the columns
      {"T", "C1", true, true},    // a column to the front of its table
      {"T", "A", true, false},    // a field into a table
      {"G", "K4", true, true},    // a checkmark into the checkmark group around it
      {"G", "N", true, false},    // only checkmarks go into checkmark groups
      {"G1", "B", false, false},  // nor next to their checkmarks
      {"G", "K1", true, false},   // a checkmark whose block lies outside the group's
      {"S1", "A", true, false},   // a field with blocks keeps its section
      {"S1", "N", true, true},    // one without blocks may go
      {"H", "N", true, true},     // into a group without blocks
      {"A", "S1", false, false},  // sections are not dragged
  };
  for (const Case& c : cases) {
    Qel::IObject* target =
        std::string(c.target) == "S1" ? static_cast<Qel::IObject*>(Section(1)) : Node(c.target).Get();
    Qel::IObject* dragged =
        std::string(c.dragged) == "S1" ? static_cast<Qel::IObject*>(Section(1)) : Node(c.dragged).Get();
    if (std::string(c.dragged) == "S1") {
      // A section has no parent: the rule refuses it before looking further.
      EXPECT_FALSE(dynamic_cast<ITemplateNode*>(dragged)->GetParent());
      continue;
    }
    EXPECT_EQ(CTemplateNodeItem::CanDropNode(dynamic_cast<ITemplateNode*>(target),
                                             dynamic_cast<ITemplateNode*>(dragged), c.into),
              c.expected)
        << c.dragged << (c.into ? " into " : " after ") << c.target;
  }
}

TEST_F(DefinitionNodeDrops, AMixedDragIsNeverSplitAndTheDraggedRowsKeepTheirOrderAfterTheTarget) {
  Open();
  CTemplateNodeItem* h = Item(Node("H").Get());
  ASSERT_TRUE(h);
  // N may go into H, B (with blocks) may not: the drop goes after H as a whole, in drag order.
  const auto source = Dragged({Node("N").Get(), Node("B").Get()});
  Wex::DWORD effect = 0;
  int row = -1, mode = 0;
  h->GetDropTarget(source.get(), RowPoint(h, true), 0, effect, row, mode);
  EXPECT_EQ(effect, Wex::DWORD(2)) << "a move after the row, not a link into it";
  EXPECT_EQ(mode, 2);
  EXPECT_EQ(row, frame->GetFieldsTreeView()->FindItemRow(h));
  h->Drop(source.get(), RowPoint(h, true), effect);
  EXPECT_EQ(Names(Section(0)->GetChildren().Get()),
            QStringList({"A", "K1", "K2", "K3", "G", "T", "K4", "H", "N", "B"}));
  EXPECT_TRUE(Node("H")->GetChildren()->GetCount() == 0);
  Qel::CArray<CTreeItem*> selected;
  frame->GetFieldsTreeView()->GetSelectedItems(selected, false);
  EXPECT_EQ(selected.GetSize(), 2) << "the dropped rows are selected";
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(Names(Section(0)->GetChildren().Get()),
            QStringList({"A", "B", "K1", "K2", "K3", "G", "T", "K4", "N", "H"}));

  // N alone goes into H; the checkmark K4 into G, its block into G's block.
  const auto alone = Dragged({Node("N").Get()});
  h->GetDropTarget(alone.get(), RowPoint(h, true), 0, effect, row, mode);
  EXPECT_EQ(effect, Wex::DWORD(4));
  EXPECT_EQ(mode, 3);
  h->Drop(alone.get(), RowPoint(h, true), effect);
  EXPECT_EQ(Node("N")->GetParent(), Node("H"));
  CTemplateNodeItem* g = Item(Node("G").Get());
  const auto mark = Dragged({Node("K4").Get()});
  g->Drop(mark.get(), RowPoint(g, true), 4);
  EXPECT_EQ(Node("K4")->GetParent(), Node("G"));
  EXPECT_EQ(Node("K4")->GetBlocks()[0]->GetParentBlock(), Node("G")->GetBlocks()[0]);

  // Nodes of another definition are no drop at all.
  const Qel::CPtr<IDocumentTemplate> other = project->GetDocumentDefinitions()->AddNew("Other");
  Qel::CPtr<ITemplateNodes> sections = other->GetTemplateNodes();
  if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "O");
  const Qel::CPtr<ITemplateNode> foreign = sections->GetAt(0)->GetChildren()->CreateNode(TNT_Text, "F");
  CPersistentObjectDataSource strange;
  strange.AddObject(dynamic_cast<IPersistentObject*>(foreign.Get())->GetReference().Get());
  h->GetDropTarget(&strange, RowPoint(h, true), 0, effect, row, mode);
  EXPECT_EQ(effect, Wex::DWORD(0));
  EXPECT_EQ(row, -1);
}

TEST_F(DefinitionNodeDrops, AColumnDroppedOnItsTableRowGoesToTheFrontAndACheckmarkLeavingItsGroupTakesItsValues) {
  Open();
  CTemplateNodeItem* table = Item(Node("C1").Get()) ? Item(Node("T").Get()) : nullptr;
  ASSERT_TRUE(table);
  table->Expand();
  table->Drop(Dragged({Node("C2").Get()}).get(), RowPoint(table, true), 4);
  EXPECT_EQ(Names(Node("T")->GetChildren().Get()), QStringList({"C2", "C1"}));

  const auto group = NodeLinks(Node("G").Get())->GetBlockKind()->GetCheckmarkGroupSettings();
  group->SetCheckmarkType(1);
  group->SetSecondSetting(3);
  group->SetThirdSetting(4);
  CTemplateNodeItem* a = Item(Node("A").Get());
  a->Drop(Dragged({Node("G1").Get()}).get(), RowPoint(a, false), 2);
  EXPECT_EQ(Node("G1")->GetParent().Get(), static_cast<ITemplateNode*>(Section(0)));
  EXPECT_EQ(Names(Section(0)->GetChildren().Get()).mid(0, 2), QStringList({"A", "G1"}));
  const auto settings = NodeLinks(Node("G1").Get())->GetBlockKind()->GetCheckmarkSettings();
  EXPECT_EQ(settings->GetCheckmarkType(), 1);
  EXPECT_EQ(settings->GetSecondSetting(), 3);
  EXPECT_EQ(settings->GetThirdSetting(), 4);
  EXPECT_FALSE(Node("G1")->GetBlocks()[0]->GetParentBlock()) << "its block left the group's block";
}

}  // namespace QV_FILE_NS
