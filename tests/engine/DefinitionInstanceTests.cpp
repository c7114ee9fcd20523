// Repeating fields and checkmark settings of definition fields: instances are numbered in the order they are
// drawn, live under the field they repeat, go with it, survive reopening and are undone in one step; checkmark
// settings are stored and undone; a stored value this engine never writes makes the definition unreadable.

#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "EngineTestSupport.h"
#include "QelError.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Blocks take an array of rectangles as their region; these tests need just one, given as left,
// top, right, bottom.
Qel::CArray<Qel::CRect> Box(int left, int top, int right, int bottom) { return {Qel::CRect(left, top, right, bottom)}; }

// A definition with one page, a group "Lines" on it and a text field "Item" inside the group. The
// tests repeat "Item" by drawing further blocks in the same group.
struct CInstanceFixture : CProjectFixture {
  CInstanceFixture() {
    const QString images = QvTest::NewTempDir();
    definition = workspace->GetDocumentDefinitions()->AddNew("Order");
    auto* section =
        dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main").Get());
    page = section->GetPageTemplates()->AddNew(WriteImage(images, "page.png", MakeImage(400, 300, 3)));
    group = page->GetBlocks()->CreateField(TNT_Group, Box(10, 10, 390, 290), "Lines");
    item = group->GetChildBlocks()->CreateField(TNT_Text, Box(20, 20, 200, 40), "Item");
    // Building the definition filled the undo stack; emptying it makes the first Undo in a test
    // take back that test's own last step.
    definition->GetUndoStack()->Clear();
  }
  Qel::CPtr<ITemplateNode> Field(const char* name) { return definition->GetTemplateNodes()->FindByName(name); }
  // Draws another block for "Item", 20 high, at the given height in the group. The first call
  // yields two instances, because the block the field already had becomes number 0.
  Qel::CPtr<ITemplateBlock> AddInstance(int top) {
    return BlockInstances(group->GetChildBlocks().Get())
        ->CreateInstance(Field("Item").Get(), Box(20, top, 200, top + 20));
  }
  // "index:blocks" of each instance of the field, in the collection's order.
  QStringList Instances(const char* name) {
    QStringList out;
    for (const auto& instance : NodeLinks(Field(name).Get())->GetBlockCollection())
      out << QString("%1:%2").arg(NodeLinks(instance.Get())->GetInstanceIndex()).arg(instance->GetBlocks().size());
    return out;
  }
  // Fetches the definition, page and group again, but not item, which still belongs to the closed
  // project. Later checks should go by name or through group.
  Qel::CPtr<IDocumentTemplate> Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
    auto* section = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get());
    page = section->GetPageTemplates()->GetAt(0);
    group = page->GetBlocks()->GetAt(0);
    return definition;
  }
  // Edits the file while the project is closed. Only the definition is fetched again, which is
  // enough for tests that then read its nodes.
  void ExecSql(const QString& sql) {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "poke");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(sql));
      // The connection is closed and its objects leave this block before the name is removed, as
      // Qt requires.
      db.close();
    }
    QSqlDatabase::removeDatabase("poke");
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }

  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> page;
  Qel::CPtr<ITemplateBlock> group, item;
};

TEST(EngineDefinitionInstances, TheFirstInstanceTakesTheFieldsBlocksAndLaterOnesAreNumberedOn) {
  CInstanceFixture f;
  const Qel::CPtr<ITemplateNode> master = f.Field("Item");
  EXPECT_TRUE(NodeLinks(master.Get())->GetBlockCollection().IsEmpty());
  // -1 marks a field that is not an instance; real instances count from 0.
  EXPECT_EQ(NodeLinks(master.Get())->GetInstanceIndex(), -1);

  const Qel::CPtr<ITemplateBlock> second = f.AddInstance(60);
  EXPECT_EQ(f.Instances("Item"), QStringList({"0:1", "1:1"}));
  // The field itself keeps no blocks once it is repeated; they now hang on its instances.
  EXPECT_TRUE(master->GetBlocks().IsEmpty());
  // The block the field had is instance 0; the new one is instance 1; both repeat the field under its parent.
  const Qel::CPtr<ITemplateNode> first = f.item->GetField();
  // The block drawn first now belongs to a new node, which links back to the field.
  EXPECT_NE(first.Get(), master.Get());
  EXPECT_EQ(NodeLinks(first.Get())->GetLinkedNode().Get(), master.Get());
  EXPECT_TRUE(NodeLinks(first.Get())->HasInstanceNumber());
  EXPECT_EQ(NodeLinks(second->GetField().Get())->GetInstanceIndex(), 1);
  EXPECT_EQ(second->GetField()->GetName().Q(), "Item");
  EXPECT_EQ(second->GetField()->GetParent().Get(), f.group->GetField().Get());
  EXPECT_EQ(second->GetParentBlock().Get(), f.group.Get());
  // The parent's nodes still hold the field once.
  EXPECT_EQ(f.group->GetField()->GetChildNodes()->GetCount(), 1);
  // Drawing from an instance repeats the same field.
  BlockInstances(f.group->GetChildBlocks().Get())->CreateInstance(second->GetField().Get(), Box(20, 100, 200, 120));
  // Drawn from instance 1, the block still becomes instance 2 of the field itself and not an
  // instance of an instance.
  EXPECT_EQ(f.Instances("Item"), QStringList({"0:1", "1:1", "2:1"}));

  f.Reopen();
  EXPECT_EQ(f.Instances("Item"), QStringList({"0:1", "1:1", "2:1"}));
  EXPECT_EQ(f.group->GetChildBlocks()->GetCount(), 3);
}

TEST(EngineDefinitionInstances, OneUndoTakesAnInstanceBackAndGivesTheBlocksBackToTheField) {
  CInstanceFixture f;
  f.AddInstance(60);
  // A single step has to remove the new instance and also hand the first block back to the field.
  // If these were two steps, the field would be left with one numbered instance and no block of
  // its own.
  f.definition->GetUndoStack()->Undo();
  EXPECT_TRUE(f.Instances("Item").isEmpty());
  EXPECT_EQ(f.item->GetField().Get(), f.Field("Item").Get());
  EXPECT_EQ(f.group->GetChildBlocks()->GetCount(), 1);
  f.definition->GetUndoStack()->Redo();
  EXPECT_EQ(f.Instances("Item"), QStringList({"0:1", "1:1"}));
}

TEST(EngineDefinitionInstances, DeletingAnInstanceRenumbersTheRestAndDeletingTheFieldTakesThemAll) {
  CInstanceFixture f;
  const Qel::CPtr<ITemplateBlock> second = f.AddInstance(60);
  f.AddInstance(100);
  const Qel::CPtr<ITemplateNodes> lines = f.group->GetField()->GetChildNodes();
  // The middle one of 0, 1 and 2 goes, so the former 2 must become 1 and leave no hole in the
  // numbering. Its block is deleted along with it.
  lines->DeleteNodes({second->GetField()});
  EXPECT_EQ(f.Instances("Item"), QStringList({"0:1", "1:1"}));
  EXPECT_TRUE(second->IsDeleted());

  // Deletes the field and not an instance, so both remaining instances and their blocks have to go
  // as well.
  lines->DeleteNodes({f.Field("Item")});
  EXPECT_EQ(f.group->GetChildBlocks()->GetCount(), 0);
  EXPECT_EQ(lines->GetCount(), 0);
  // One Undo brings back the field with both instances and their numbers, as they stood after the
  // first deletion.
  f.definition->GetUndoStack()->Undo();
  EXPECT_EQ(f.Instances("Item"), QStringList({"0:1", "1:1"}));
}

TEST(EngineDefinitionInstances, CheckmarkSettingsAreStoredUndoneAndOnlyForCheckmarkKinds) {
  CInstanceFixture f;
  const Qel::CPtr<ITemplateBlock> radio =
      f.page->GetBlocks()->CreateField(TNT_CheckmarkGroup, Box(210, 20, 380, 80), "Pay");
  const Qel::CPtr<ITemplateBlock> mark =
      radio->GetChildBlocks()->CreateField(TNT_Checkmark, Box(220, 30, 240, 50), "Cash");
  // Settings exist only for the matching kind: a text field has no checkmark settings, a single
  // checkmark has no group settings, and neither has the plain group "Lines", the first block on
  // the page. Callers must expect null.
  EXPECT_FALSE(GetRecognitionParams(f.item.Get())->GetCheckmarkSettings());
  EXPECT_FALSE(GetRecognitionParams(mark.Get())->GetCheckmarkGroupSettings());
  EXPECT_FALSE(GetRecognitionParams(f.page->GetBlocks()->GetAt(0).Get())->GetCheckmarkGroupSettings());
  EXPECT_EQ(GetRecognitionParams(mark.Get())->GetRecognitionBlockType(), TBT_Checkmark);
  const Qel::CPtr<ICheckmarkGroupSettings> group = GetRecognitionParams(radio.Get())->GetCheckmarkGroupSettings();
  ASSERT_TRUE(group);
  group->SetCheckmarkType(2);
  group->SetSecondSetting(40);
  group->SetThirdSetting(-3);
  GetRecognitionParams(mark.Get())->GetCheckmarkSettings()->SetCheckmarkType(1);
  // Takes back only the last change, the mark's type from 1 to 0. The three group settings made
  // before it must stay, and they are checked once the project has been reopened.
  f.definition->GetUndoStack()->Undo();
  EXPECT_EQ(GetRecognitionParams(mark.Get())->GetCheckmarkSettings()->GetCheckmarkType(), 0);

  f.Reopen();
  // Fetched by name, as radio belongs to the project that was closed. The values must now come
  // from the file, the negative one included.
  const Qel::CPtr<ITemplateNode> pay = f.Field("Pay");
  const Qel::CPtr<ICheckmarkGroupSettings> stored = NodeLinks(pay.Get())->GetBlockKind()->GetCheckmarkGroupSettings();
  EXPECT_EQ(stored->GetCheckmarkType(), 2);
  EXPECT_EQ(stored->GetSecondSetting(), 40);
  EXPECT_EQ(stored->GetThirdSetting(), -3);
}

// What the file says is outside input: values this engine never writes are refused when the definition is read.
TEST(EngineDefinitionInstances, AStoredNodeWithAnImpossibleLinkOrCheckmarkTypeMakesTheDefinitionDamaged) {
  // Besides an impossible checkmark type, these break the link between an instance and its field:
  // a number without a link, a node linked to itself, and a text field linked to the group that
  // contains it.
  const char* const damages[] = {
      "UPDATE qv_template_nodes SET checkmark_type = 7 WHERE name = 'Item'",
      "UPDATE qv_template_nodes SET instance_index = 0 WHERE name = 'Item'",
      "UPDATE qv_template_nodes SET linked_node_id = id, instance_index = 0 WHERE name = 'Item'",
      "UPDATE qv_template_nodes SET instance_index = 0, linked_node_id = (SELECT id FROM qv_template_nodes WHERE "
      "name = 'Lines') WHERE name = 'Item'",
  };
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    CInstanceFixture f;
    f.ExecSql(damage);
    try {
      // The nodes are read when they are asked for, so the refusal is expected here and not when
      // the project is opened.
      f.definition->GetTemplateNodes()->GetCount();
      ADD_FAILURE() << "read";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "ERR_EN_DEFINITION_DAMAGED");
    }
  }
}

}  // namespace

}  // namespace QV_FILE_NS
