// The definition tree inside a real explorer frame over a definition of a real project file: sections and fields
// with their icons and no-block marks, renaming (trimmed, empty refused, one undo step), the context menus, opening
// a field, and deleting nodes through the rule warning with each of its three answers.

#include "EngineDefinitionInstances.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineUndo.h"
#include "Explorer/Items/ExplorerView.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace Wex;

namespace {

// A white page image of its own.
QString TreeTestImage(const char* name) {
  const QString path = QvTest::NewTempDir() + "/" + name + ".png";
  QImage image(120, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.save(path);
  return path;
}

class CTreeTestFrame : public CExplorerFrame, public ITemplateFrameSite {
public:
  explicit CTreeTestFrame(Qel::IObject* root) : CExplorerFrame(root) { m_layout.SetViews({1, 2}, 1, 1, 2); }
  HWND CreateView(int viewId) override {
    if (viewId != 1) return nullptr;
    view = new CExplorerView(GetRootObject().Get(), true);
    view->SetDeleteOnDestroy(true);
    return view->Create(GetSafeHwnd(), Qel::CRect(0, 0, 300, 400), {}, WS_CHILD | WS_VISIBLE, 0, 1);
  }
  bool CanShowView(int id) override { return id == 1; }
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }
  void ShowSection(ITemplateNode* section) override { log << "show " + section->GetName().Q(); }
  void SyncSelection(ITemplateNode* node, QWidget* origin) override {
    log << QString("sync %1%2").arg(node ? node->GetName().Q() : "-", origin == view->GetSafeHwnd() ? " tree" : "");
  }
  CExplorerView* view = nullptr;
  QStringList log;

private:
  CViewLayoutNode m_layout;
};

class DefinitionTreeItems : public ::testing::Test {
protected:
  void SetUp() override {
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    RegisterEngineClasses();
    // The program registers the definition tree's items when it installs its editors; these tests make no editor.
    RegisterDefinitionTreeItems();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_definition = m_project->GetDocumentDefinitions()->AddNew("D");
    Qel::CPtr<ITemplateNodes> sections = m_definition->GetTemplateNodes();
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    sections->GetAt(0)->SetName("S0");
    sections->CreateNode(TNT_Section, "S1");
    // S0: a page with A, and without block B, a group G holding C, a table T with a group column K.
    Qel::CPtr<IPageTemplate> page = Section(0)->GetPageTemplates()->AddNew(TreeTestImage("p0"));
    page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(1, 1, 9, 9)}, "A");
    Qel::CPtr<ITemplateNodes> fields = Section(0)->GetChildren();
    fields->CreateNode(TNT_Barcode, "B");
    Qel::CPtr<ITemplateNode> group = fields->CreateNode(TNT_Group, "G");
    group->GetChildren()->CreateNode(TNT_Date, "C");
    Qel::CPtr<ITemplateNode> table = fields->CreateNode(TNT_Table, "T");
    table->GetChildren()->CreateNode(TNT_Group, "K");
    Qel::CPtr<IPageTemplate> page1 = Section(1)->GetPageTemplates()->AddNew(TreeTestImage("p1"));
    page1->GetBlocks()->CreateField(TNT_Number, {Qel::CRect(1, 1, 9, 9)}, "X");
    m_definition->GetUndoStack()->Clear();
  }
  void TearDown() override {
    if (m_top.IsWindow()) m_top.DestroyWindow();
    m_definition = nullptr;
    m_project->CloseProject();
  }
  ISectionTemplate* Section(int index) {
    return dynamic_cast<ISectionTemplate*>(m_definition->GetTemplateNodes()->GetAt(index).Get());
  }
  Qel::CPtr<ITemplateNode> Node(const char* name) { return m_definition->GetTemplateNodes()->FindByName(name); }
  CTreeTestFrame* Open() {
    m_top.Create(nullptr, Qel::CRect(0, 0, 500, 500));
    auto* frame = new CTreeTestFrame(m_definition->GetTemplateNodes().Get());
    frame->SetDeleteOnDestroy(true);
    EXPECT_TRUE(frame->CreateAndArrange(m_top.GetSafeHwnd()));
    return frame;
  }
  // The item of the node, with every item above it expanded.
  CTemplateNodeItem* Item(CExplorerView* view, const char* name) {
    auto* root = dynamic_cast<CObjectItem*>(view->GetRootItem());
    return dynamic_cast<CTemplateNodeItem*>(CObjectItem::FindItemByObject(root, Node(name).Get(), true));
  }
  static QStringList ChildTexts(CTreeItem* item) {
    Qel::CArray<CTreeItem*> children;
    item->GetChildren(children);
    QStringList texts;
    for (CTreeItem* child : children) texts << child->GetItemText().Q();
    return texts;
  }
  // A rule held by the node that refers to the fields.
  Qel::CPtr<IRuleDef> AddRule(IRuleDefs* rules, const char* name, const QStringList& fields) {
    Qel::CPtr<IRuleDef> rule = rules->Add(name, RuleTypeRequired);
    CRuleSettings settings;
    settings.fields = fields;
    SetRuleSettings(rule.Get(), settings);
    return rule;
  }
  static QStringList RuleNames(IRuleDefs* rules) {
    QStringList names;
    for (int i = 0; i < rules->GetCount(); ++i) names << rules->GetAt(i)->GetName().Q();
    return names;
  }

  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IDocumentTemplate> m_definition;
  CWindow m_top;
};

TEST_F(DefinitionTreeItems, TreeShowsSectionsAndFieldsWithIconsAndNoBlockMarks) {
  CTreeTestFrame* frame = Open();
  CTreeItem* root = frame->view->GetRootItem();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(dynamic_cast<CObjectItem*>(root)->GetKind(), OIK_DocumentTemplateRoot);
  EXPECT_EQ(root->GetItemText().Q(), "D");
  EXPECT_EQ(ChildTexts(root), QStringList({"S0", "S1"}));
  CTemplateNodeItem* s0 = Item(frame->view, "S0");
  ASSERT_NE(s0, nullptr);
  EXPECT_TRUE(s0->HasChildren());
  s0->Expand();
  EXPECT_EQ(ChildTexts(s0), QStringList({"A", "B", "G", "T"}));

  TItemImage image;
  s0->GetImage(image);
  EXPECT_EQ(image.bitmap.Q(), "IDB_PM_TEMPLATE_NODES_TREE_32");
  EXPECT_EQ(image.listFlags, -1);
  EXPECT_EQ(image.index, 0);
  Section(0)->SetFlagA(true);
  s0->GetImage(image);
  EXPECT_EQ(image.index, 1);
  TItemImage rootImage;
  dynamic_cast<CTreeItem*>(root)->GetImage(rootImage);
  EXPECT_FALSE(rootImage.HasImage());

  struct {
    const char* name;
    int image;
    int markWidth;
  } const cases[] = {{"A", 5, 0}, {"B", 9, 12}, {"G", 3, 12}, {"C", 5, 12}, {"T", 7, 12}, {"K", 3, 12}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto* item = dynamic_cast<CTemplateFieldItem*>(Item(frame->view, c.name));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetKind(), OIK_TemplateField);
    item->GetImage(image);
    EXPECT_EQ(image.index, c.image);
    // The view refreshes a row before it paints it: the mark is known once the row exists.
    EXPECT_EQ(item->GetStateMarkWidth(), c.markWidth);
  }
  auto* b = dynamic_cast<CTemplateFieldItem*>(Item(frame->view, "B"));
  EXPECT_EQ(b->GetStateMarkTip(0), Qel::GetMessageText("MSG_SH_FIELD_WITHOUT_REGION"));
  EXPECT_EQ(b->GetStateMarkTip(11), Qel::GetMessageText("MSG_SH_FIELD_WITHOUT_REGION"));
  EXPECT_TRUE(b->GetStateMarkTip(12).IsEmpty());
  EXPECT_THROW(b->GetStateMarkTip(-1), Qel::CInternalError);

  // A block made for B on the page takes its mark away at the next refresh.
  Section(0)->GetPageTemplates()->GetAt(0)->GetBlocks()->CreateForField(Node("B").Get(), {Qel::CRect(20, 20, 30, 30)});
  b->OnRefresh();
  EXPECT_EQ(b->GetStateMarkWidth(), 0);

  // A repeated field hands its blocks to its instances, which lie outside the tree: it still has a place on the
  // page and no mark.
  BlockInstances(Section(0)->GetPageTemplates()->GetAt(0)->GetBlocks().Get())
      ->CreateInstance(Node("A").Get(), {Qel::CRect(20, 40, 30, 50)});
  ASSERT_TRUE(Node("A")->GetBlocks().IsEmpty());
  auto* a = dynamic_cast<CTemplateFieldItem*>(Item(frame->view, "A"));
  ASSERT_NE(a, nullptr);
  a->OnRefresh();
  EXPECT_EQ(a->GetStateMarkWidth(), 0);
}

TEST_F(DefinitionTreeItems, SectionAndFieldIconTables) {
  EXPECT_EQ(CSubdocumentTemplateItem::SectionImage(false, false), 0);
  EXPECT_EQ(CSubdocumentTemplateItem::SectionImage(true, false), 1);
  EXPECT_EQ(CSubdocumentTemplateItem::SectionImage(false, true), 13);
  EXPECT_EQ(CSubdocumentTemplateItem::SectionImage(true, true), 14);
  const std::pair<int, int> fields[] = {
      {TNT_Text, 5},      {TNT_Number, 5},         {TNT_Date, 5},  {TNT_Barcode, 9}, {TNT_Picture, 12},
      {TNT_Checkmark, 8}, {TNT_CheckmarkGroup, 4}, {TNT_Group, 3}, {TNT_Section, 3}, {TNT_Table, 7}};
  for (const auto& [type, image] : fields) EXPECT_EQ(CTemplateFieldItem::FieldImage(type), image) << type;
  EXPECT_THROW(CTemplateFieldItem::FieldImage(TNT_Document), Qel::CInternalError);
}

TEST_F(DefinitionTreeItems, RenameTrimsRefusesEmptyAndIsOneUndoStep) {
  CTreeTestFrame* frame = Open();
  QvTest::CScriptedMessages messages;
  CTemplateNodeItem* a = Item(frame->view, "A");
  CTemplateNodeItem* s1 = Item(frame->view, "S1");
  ASSERT_TRUE(a && s1);
  EXPECT_TRUE(a->CanRename());
  EXPECT_TRUE(s1->CanRename());
  EXPECT_FALSE(frame->view->GetRootItem()->CanRename());

  a->Rename("   ");
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_EMPTY_TEMPLATE_BLOCK_NAME"));
  EXPECT_TRUE(Node("A"));
  s1->Rename("\t");
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(messages.Records()[1].text, Qel::GetMessageText("MSG_SH_EMPTY_LAYOUT_TEMPLATE_NAME"));
  EXPECT_FALSE(m_definition->GetUndoStack()->CanUndo());

  a->Rename("  Amount ");
  EXPECT_FALSE(Node("A"));
  ASSERT_TRUE(Node("Amount"));
  EXPECT_EQ(a->GetItemText().Q(), "Amount");
  m_definition->GetUndoStack()->Undo();
  EXPECT_TRUE(Node("A"));
  EXPECT_FALSE(m_definition->GetUndoStack()->CanUndo());
  EXPECT_THROW(dynamic_cast<CTemplateNodeItem*>(frame->view->GetRootItem())->GetEmptyNameMessage(),
               Qel::CInternalError);
}

TEST_F(DefinitionTreeItems, ContextMenusFollowNodeAndSelection) {
  CTreeTestFrame* frame = Open();
  struct {
    const char* name;
    const char* menu;
  } const cases[] = {{"A", "IDR_PM_TREELOCAL_TEMPLATE_FIELD"},
                     {"G", "IDR_PM_TREELOCAL_TEMPLATE_FIELD_GROUP"},
                     {"T", "IDR_PM_TREELOCAL_TEMPLATE_FIELD_TABLE"},
                     // A column is a column first, whatever kind it is.
                     {"K", "IDR_PM_TREELOCAL_TEMPLATE_FIELD_COLUMN"}};
  for (const auto& c : cases) {
    auto* item = dynamic_cast<CObjectItem*>(Item(frame->view, c.name));
    ASSERT_NE(item, nullptr);
    EXPECT_STREQ(item->GetContextMenuName(), c.menu) << c.name;
  }
  auto* root = dynamic_cast<CObjectItem*>(frame->view->GetRootItem());
  auto* s0 = dynamic_cast<CObjectItem*>(Item(frame->view, "S0"));
  EXPECT_STREQ(s0->GetContextMenuName(), "IDR_PM_TREELOCAL_TEMPLATE_FIELD");
  EXPECT_STREQ(root->GetContextMenuName(), "IDR_PM_TREELOCAL_SUBDOCUMENT_TEMPLATES");
}

TEST_F(DefinitionTreeItems, OpeningAFieldShowsItsSectionAndSelectsIt) {
  CTreeTestFrame* frame = Open();
  auto* c = dynamic_cast<CObjectItem*>(Item(frame->view, "C"));
  ASSERT_NE(c, nullptr);
  c->Open();
  EXPECT_EQ(frame->log, QStringList({"show S0", "sync - tree", "sync C tree"}));
  frame->log.clear();
  dynamic_cast<CObjectItem*>(Item(frame->view, "S1"))->Open();
  EXPECT_EQ(frame->log, QStringList({"show S1"}));
}

TEST_F(DefinitionTreeItems, DeleteAsksAboutRulesThatReferToDeletedFields) {
  CTreeTestFrame* frame = Open();
  // S1 holds a rule about A and X; G holds one about C only (it goes with G); the definition one about B.
  AddRule(Node("S1")->GetRuleDefs().Get(), "R1", {"A", "X"});
  AddRule(Node("G")->GetRuleDefs().Get(), "RG", {"C"});
  AddRule(m_definition->GetRuleDefs().Get(), "RD", {"b"});
  m_definition->GetUndoStack()->Clear();

  QvTest::CScriptedMessages messages;
  // Nothing refers to T: no question.
  CTemplateNodeItem* t = Item(frame->view, "T");
  ASSERT_TRUE(t->CanDelete(t));
  t->Delete({t});
  EXPECT_TRUE(messages.Records().empty());
  EXPECT_FALSE(Node("T"));

  // G goes with C and its own rule: no question either.
  CTemplateNodeItem* g = Item(frame->view, "G");
  g->Delete({g});
  EXPECT_TRUE(messages.Records().empty());
  EXPECT_FALSE(Node("C"));

  // Cancel keeps field and rules.
  CTemplateNodeItem* a = Item(frame->view, "A");
  messages.Handler().PushAnswer(Qel::IDCANCEL);
  a->Delete({a});
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_FIELDS_ARE_USED_BY_RULES"));
  EXPECT_TRUE(Node("A"));
  EXPECT_EQ(RuleNames(Node("S1")->GetRuleDefs().Get()), QStringList({"R1"}));

  // No deletes the field and keeps the rule.
  messages.Handler().PushAnswer(Qel::IDNO);
  a->Delete({a});
  EXPECT_FALSE(Node("A"));
  EXPECT_EQ(RuleNames(Node("S1")->GetRuleDefs().Get()), QStringList({"R1"}));

  // Yes on a section: the section's own question, then the rule about its field goes first; one undo brings both.
  CTemplateNodeItem* s0 = Item(frame->view, "S0");
  messages.Handler().PushAnswer(Qel::IDYES);
  s0->Delete({s0});
  ASSERT_EQ(messages.Records().size(), 3u);
  EXPECT_EQ(messages.Records()[2].text, Qel::GetMessageText("MSG_SH_PAGE_FIELDS_ARE_USED_BY_RULES"));
  EXPECT_FALSE(Node("S0"));
  EXPECT_TRUE(RuleNames(m_definition->GetRuleDefs().Get()).isEmpty());
  EXPECT_EQ(ChildTexts(frame->view->GetRootItem()), QStringList({"S1"}));
  m_definition->GetUndoStack()->Undo();
  EXPECT_TRUE(Node("S0"));
  EXPECT_EQ(RuleNames(m_definition->GetRuleDefs().Get()), QStringList({"RD"}));
}

TEST_F(DefinitionTreeItems, DeleteGroupsBySameParentAndRefusesEmpty) {
  CTreeTestFrame* frame = Open();
  CTemplateNodeItem* a = Item(frame->view, "A");
  CTemplateNodeItem* b = Item(frame->view, "B");
  CTemplateNodeItem* c = Item(frame->view, "C");
  CTemplateNodeItem* s1 = Item(frame->view, "S1");
  EXPECT_TRUE(a->CanDelete(b));
  EXPECT_FALSE(a->CanDelete(c));
  EXPECT_FALSE(a->CanDelete(s1));
  EXPECT_FALSE(frame->view->GetRootItem()->CanDelete(s1));
  EXPECT_THROW(DeleteTemplateNodes({}), Qel::CInternalError);
}

}  // namespace
}  // namespace QV_FILE_NS
