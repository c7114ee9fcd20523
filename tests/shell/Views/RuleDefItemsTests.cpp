// Rule folders and rule items over a real definition: which folders exist, renaming, enabling and deleting.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Views/RuleDefItems.h"
#include "TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Builds a small real project and drives rule folders and rule items over its template nodes. The
// tests expand a folder before reading its children, and compare the child texts with the rules
// and nodes set up in the fixture. Edits go in through the items and are checked in the engine's
// definition, so an item that changed just its own state would fail.
QStringList Texts(CTreeItem* item) {
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  QStringList texts;
  for (CTreeItem* child : children) texts << child->GetItemText().Q();
  return texts;
}

// A definition with section S (rule RS) holding group G (no rule) with field F (rules R1, R2), and field E
// without rules anywhere.
class RuleDefItems : public ::testing::Test {
protected:
  // The engine classes have to be registered before the workspace can be created by name.
  void SetUp() override {
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_definition = m_project->GetDocumentDefinitions()->AddNew("D");
    m_section = m_definition->GetTemplateNodes()->CreateNode(TNT_Section, "S");
    m_group = m_section->GetChildNodes()->CreateNode(TNT_Group, "G");
    m_field = m_group->GetChildNodes()->CreateNode(TNT_Text, "F");
    m_section->GetChildNodes()->CreateNode(TNT_Text, "E");
    m_section->GetRuleDefs()->Add("RS", "Check");
    m_field->GetRuleDefs()->Add("R1", "Check");
    m_field->GetRuleDefs()->Add("R2", "Check");
  }
  // The references to nodes and definition are dropped first, so the fixture holds none of them
  // when the project closes.
  void TearDown() override {
    m_field = m_group = m_section = nullptr;
    m_definition = nullptr;
    m_project->CloseProject();
  }
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IDocumentTemplate> m_definition;
  Qel::CPtr<ITemplateNode> m_section, m_group, m_field;
};

}  // namespace

TEST_F(RuleDefItems, FoldersWithAndWithoutSubfolders) {
  // Without subfolders the folder lists the section's own rule RS and leaves out G.
  CRuleDefsItem flat(m_section.Get(), false);
  EXPECT_TRUE(flat.HasChildren());
  flat.Expand();
  EXPECT_EQ(Texts(&flat), QStringList({"RS"}));
  flat.Collapse();

  CRuleDefsItem tree(m_section.Get(), true);
  tree.Expand();
  // The group gets a folder because its field has rules; E has none and gets no folder.
  EXPECT_EQ(Texts(&tree), QStringList({"RS", "G"}));
  Qel::CArray<CTreeItem*> children;
  tree.GetChildren(children);
  // Rules come before subfolders, so index 1 is G's folder.
  auto* group = dynamic_cast<CRuleDefsItem*>(children[1]);
  ASSERT_TRUE(group);
  EXPECT_EQ(group->GetKind(), OIK_RuleDefs);
  group->Expand();
  EXPECT_EQ(Texts(group), QStringList({"F"}));
  tree.Collapse();

  // G has no rule of its own, and without subfolders the rules of its field F do not count, so the
  // folder is empty.
  CRuleDefsItem groupOnly(m_group.Get(), false);
  EXPECT_FALSE(groupOnly.HasChildren());
  // A folder without subfolders refuses to make a child for a node.
  EXPECT_THROW(groupOnly.CreateChildItem(m_field.Get()), Qel::CInternalError);
  EXPECT_THROW(CRuleDefsItem(nullptr, true), Qel::CInternalError);

  TItemImage image;
  tree.GetImage(image);
  EXPECT_EQ(image.bitmap, Qel::CUnicodeString("IDB_PM_TEMPLATE_NODES_TREE_32"));
  EXPECT_EQ(image.index, 0);
  EXPECT_EQ(image.listFlags, -1);
}

TEST_F(RuleDefItems, RenameTrimsEnableTogglesAndDeleteRemovesFromTheDefinition) {
  CRuleDefsItem folder(m_field.Get(), false);
  folder.Expand();
  Qel::CArray<CTreeItem*> children;
  folder.GetChildren(children);
  auto* r1 = dynamic_cast<CRuleDefItem*>(children[0]);
  ASSERT_TRUE(r1);
  r1->Rename("  Totals  ");
  EXPECT_EQ(m_field->GetRuleDefs()->GetAt(0)->GetName(), Qel::CUnicodeString("Totals"));
  EXPECT_EQ(r1->GetParentNodeName(), Qel::CUnicodeString("F"));
  // A name that is blank after trimming is refused, and the check below shows that the earlier
  // name stays.
  EXPECT_THROW(r1->Rename("   "), Qel::CException);
  EXPECT_EQ(m_field->GetRuleDefs()->GetAt(0)->GetName(), Qel::CUnicodeString("Totals"));

  EXPECT_TRUE(r1->IsEnabled());
  r1->SetEnabled(false);
  EXPECT_FALSE(m_field->GetRuleDefs()->GetAt(0)->IsEnabled());
  TItemImage image;
  r1->GetImage(image);
  // Index 1 is the image of a rule that has just been disabled.
  EXPECT_EQ(image.index, 1);
  EXPECT_EQ(image.bitmap, Qel::CUnicodeString("IDB_PM_RULES_TREE"));

  // Takes the rule out of the definition and its item out of the folder, so r1 is not used after
  // this.
  folder.Delete({r1});
  EXPECT_EQ(Texts(&folder), QStringList({"R2"}));
  ASSERT_EQ(m_field->GetRuleDefs()->GetCount(), 1);
  EXPECT_EQ(m_field->GetRuleDefs()->GetAt(0)->GetName(), Qel::CUnicodeString("R2"));
  folder.Collapse();
}

}  // namespace QV_FILE_NS
