// The definitions node and definition items over a real project: children follow the database, renaming trims and
// respects the editor's lock, deleting is one engine call, opening runs the editor until it is closed.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineSync.h"
#include "Explorer/Items/DocumentTemplateItems.h"
#include "QelError.h"
#include "QelSetup.h"
#include "Services/DocumentTemplateEditor.h"
#include "TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// The children are fetched anew on each call, so two calls around a change show whether the item's
// list followed it. The texts keep the order in which GetChildren delivers the children.
QStringList Texts(CTreeItem* item) {
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  QStringList texts;
  for (CTreeItem* child : children) texts << child->GetItemText().Q();
  return texts;
}

// Gives null when the child is not a definition item, so a caller checks the result before using
// it. The index must be that of an existing child.
CDocumentTemplateItem* Child(CTreeItem* item, int index) {
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  return dynamic_cast<CDocumentTemplateItem*>(children[index]);
}

// An editor that, while "open", holds the definition's writer lock and renames it as the user would.
class CRecordingEditor : public IDocumentTemplateEditor {
public:
  void RunModal(IDocumentTemplate* definition, QWidget*) override {
    // The lock is taken before the callback and committed after it, so whatever whileOpen does
    // meets a definition that is already locked for writing.
    CSyncWriter lock(definition);
    ++runs;
    if (whileOpen) whileOpen();
    lock.CommitWrite();
  }
  int runs = 0;
  std::function<void()> whileOpen;
};

class DocumentTemplateItems : public ::testing::Test {
protected:
  void SetUp() override {
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_database = m_project->GetDocumentDefinitions();
  }
  void TearDown() override {
    // A test registers an editor that is a local of its own body and is gone by the time TearDown
    // runs. Unregistering it here keeps the next test from reaching a dead editor.
    SetDocumentTemplateEditor(nullptr);
    // The reference to the database is given up before the project it belongs to is closed.
    m_database = nullptr;
    m_project->CloseProject();
  }
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IDocumentTemplatesDB> m_database;
};

}  // namespace

TEST_F(DocumentTemplateItems, ChildrenFollowTheDatabase) {
  CDocumentTemplatesDBItem root(m_database.Get());
  EXPECT_FALSE(root.HasChildren());  // no expand button without definitions
  EXPECT_EQ(root.GetKind(), OIK_DocumentTemplatesDB);
  m_database->AddNew("A");
  m_database->AddNew("B");
  EXPECT_TRUE(root.HasChildren());
  // Expanding comes before "C" is added, so the last addition has to reach a child list that is
  // already in use, not one built afterwards.
  root.Expand();
  EXPECT_EQ(Texts(&root), QStringList({"A", "B"}));
  m_database->AddNew("C");
  EXPECT_EQ(Texts(&root), QStringList({"A", "B", "C"}));
  CDocumentTemplateItem* a = Child(&root, 0);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetKind(), OIK_DocumentTemplate);
  // A definition item takes no child, not even for a real definition, and the root refuses an
  // object that is no definition.
  EXPECT_THROW(a->CreateChildItem(m_database->GetAt(1).Get()), Qel::CInternalError);
  EXPECT_THROW(root.CreateChildItem(m_project.Get()), Qel::CInternalError);
  root.Collapse();
}

TEST_F(DocumentTemplateItems, IconsAndWarningMark) {
  Qel::CPtr<IDocumentTemplate> d = m_database->AddNew("D");
  CDocumentTemplateListItem item(d.Get());
  TItemImage image;
  item.GetImage(image);
  EXPECT_EQ(image.index, 0);
  EXPECT_TRUE(item.GetCellImage(2).HasImage());
  // The same item is asked again after the change: its image and cell image are worked out from
  // the definition's present state, so no new item is needed.
  d->SetDisabled(true);
  item.GetImage(image);
  EXPECT_EQ(image.index, 1);
  EXPECT_FALSE(item.GetCellImage(2).HasImage());
  EXPECT_EQ(item.GetColumnText(0).Q(), "D");
  EXPECT_EQ(item.GetColumnText(1).Q(), "");
  EXPECT_EQ(item.GetStateMarkWidth(), 0);
  // The flag is set through the database, not on the definition, yet the existing item shows it:
  // the mark's width goes from 0 to 12.
  m_database->SetTemplateFlagged(d.Get(), true);
  EXPECT_EQ(item.GetStateMarkWidth(), 12);
}

TEST_F(DocumentTemplateItems, RenameTrimsAndUsesTheEditorsLock) {
  Qel::CPtr<IDocumentTemplate> d = m_database->AddNew("D");
  CDocumentTemplateItem item(d.Get());
  ASSERT_TRUE(item.CanRename());
  item.Rename("  Invoice  ");
  EXPECT_EQ(d->GetName().Q(), "Invoice");
  // Outside the editor the rename must leave no lock behind, or the next writer would be kept out.
  EXPECT_FALSE(dynamic_cast<ISharedObject*>(d.Get())->IsLocked());

  // Renamed while open in the editor, which holds the writer lock: no second lock is taken.
  CRecordingEditor editor;
  SetDocumentTemplateEditor(&editor);
  // The callback runs inside RunModal, between taking the lock and committing it. That makes the
  // rename happen while the definition is locked by the editor.
  editor.whileOpen = [&] { item.Rename(" Order "); };
  item.Open();
  EXPECT_EQ(editor.runs, 1);
  EXPECT_EQ(d->GetName().Q(), "Order");
  EXPECT_FALSE(dynamic_cast<ISharedObject*>(d.Get())->IsLocked());  // the editor released its lock on closing
}

TEST_F(DocumentTemplateItems, DeletingSeveralIsOneCallOfOneDatabase) {
  CDocumentTemplatesDBItem root(m_database.Get());
  m_database->AddNew("A");
  m_database->AddNew("B");
  m_database->AddNew("C");
  root.Expand();
  CDocumentTemplateItem* a = Child(&root, 0);
  CDocumentTemplateItem* c = Child(&root, 2);
  EXPECT_TRUE(a->CanDelete(c));
  // The root cannot join a definition in one deletion, while another definition of the same
  // database can.
  EXPECT_FALSE(a->CanDelete(&root));
  EXPECT_FALSE(a->NeedsDeleteConfirmation());
  // The list names the item the call is made on as well as the other one. Both rows are gone
  // afterwards, so neither pointer is used again.
  a->Delete({a, c});
  EXPECT_EQ(Texts(&root), QStringList({"B"}));
  root.Collapse();
}

}  // namespace QV_FILE_NS
