// Object items that follow a real project's batch collection: the processor's cases and finding items by object.

#include "EngineObjects.h"
#include "Explorer/Base/CollectionNotifyProcessor.h"
#include "Views/ObjectItem.h"
#include "TestSupport.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <set>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Names of batches that the collection item filters out.
std::set<QString>& Hidden() {
  static std::set<QString> hidden;
  return hidden;
}

// Stands for one batch in the tree. HasChildren follows the document count, but CreateChildItem
// raises an internal error, so a test must not make this item build children; the batches added
// here are given no documents.
class CTestBatchItem : public CObjectItem {
public:
  explicit CTestBatchItem(IBatch* batch) : CObjectItem(batch), m_batch(batch) {}
  Qel::CUnicodeString GetItemText() override { return m_batch->GetName(); }
  TObjectItemKind GetKind() override { return OIK_Batch; }
  const char* GetContextMenuName() override { return nullptr; }
  bool HasChildren() override { return m_batch->GetDocuments()->GetCount() > 0; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject*) override { Qel::GenerateInternalError(); }

private:
  IBatch* m_batch;
};

// Puts the processor under test on a real batch collection. The same ShowsChildObject answers for
// the filter wherever it is asked, and PopulateChildren walks the collection by index, so an
// expanded item starts out in collection order. Both the collection and the item itself are handed
// to the processor as plain pointers.
class CTestBatchesItem : public CObjectItem {
public:
  explicit CTestBatchesItem(IProjectBatches* batches)
      : CObjectItem(batches), m_batches(batches), m_processor(new CCollectionNotifyProcessor<IBatch>(batches, this)) {}
  ~CTestBatchesItem() override {
    // The processor was given a plain pointer to this item, so the reference to it is dropped
    // before the children go. Collapse is called here and not left to the base, because the
    // overrides of this class are gone once the base destructor runs.
    m_processor = nullptr;
    Collapse();
  }
  Qel::CUnicodeString GetItemText() override { return "Batches"; }
  TObjectItemKind GetKind() override { return OIK_Batches; }
  const char* GetContextMenuName() override { return "IDR_PM_BATCHES_LOCAL"; }
  bool HasChildren() override { return m_batches->GetCount() > 0; }
  bool ShowsChildObject(Qel::IObject* object) override {
    // Null has to be answered before the cast: dynamic_cast turns null into null, and the last
    // line would then refuse it.
    if (!object) return true;
    auto* batch = dynamic_cast<IBatch*>(object);
    // An object that is not a batch is refused. The name is read afresh at each call, so a rename
    // alone can turn the answer round.
    return batch && !Hidden().count(batch->GetName().Q());
  }
  void PopulateChildren() override {
    for (int i = 0; i < m_batches->GetCount(); ++i)
      if (ShowsChildObject(m_batches->GetAt(i).Get())) AddChild(CreateChildItem(m_batches->GetAt(i).Get()));
  }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override {
    // Counts the items built, which lets a test tell a child that was kept from one that was made
    // again under the same name.
    ++created;
    return std::make_unique<CTestBatchItem>(dynamic_cast<IBatch*>(object));
  }
  int created = 0;

private:
  IProjectBatches* m_batches;
  Qel::CPtr<CCollectionNotifyProcessor<IBatch>> m_processor;
};

// Reads the texts from the items at the moment of the call, in the order GetChildren gives them,
// so both a rename and a re-ordering show in the result.
QStringList ChildNames(CTreeItem* item) {
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  QStringList names;
  for (CTreeItem* child : children) names << child->GetItemText().Q();
  return names;
}

class CollectionNotifyProcessor : public ::testing::Test {
protected:
  void SetUp() override {
    // The set is static and outlives each test, so names hidden by an earlier one would otherwise
    // filter this one's batches.
    Hidden().clear();
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_batches = m_project->GetBatches();
    for (const char* name : {"a", "b", "c"}) m_batches->AddNew(name);
    // Made after a, b and c are in the collection, so the item's processor sees only what a test
    // changes later.
    m_item = std::make_unique<CTestBatchesItem>(m_batches.Get());
  }
  void TearDown() override {
    // The item holds a plain pointer to the collection, so it goes first, then the reference to
    // the collection, and the project closes last.
    m_item.reset();
    m_batches = nullptr;
    m_project->CloseProject();
  }
  // Looks a batch up by its present name and gives null when there is none, so a renamed batch
  // must be asked for by its new name.
  Qel::CPtr<IBatch> Batch(const char* name) {
    for (int i = 0; i < m_batches->GetCount(); ++i)
      if (m_batches->GetAt(i)->GetName().Q() == name) return m_batches->GetAt(i);
    return nullptr;
  }

  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IProjectBatches> m_batches;
  std::unique_ptr<CTestBatchesItem> m_item;
};

}  // namespace

TEST_F(CollectionNotifyProcessor, CollapsedOwnerGetsNoChildren) {
  m_batches->AddNew("d");
  EXPECT_EQ(m_item->GetChildCount(), 0);
  EXPECT_EQ(m_item->created, 0);
}

TEST_F(CollectionNotifyProcessor, EngineChangesAreMirroredInCollectionOrder) {
  m_item->Expand();
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a", "b", "c"}));
  // Hidden before the batch is added, so that the filter already refuses it when the notification
  // comes.
  Hidden().insert("e");
  m_batches->AddNew("d");
  m_batches->AddNew("e");
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a", "b", "c", "d"}));
  m_batches->DeleteBatch(Batch("b").Get());
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a", "c", "d"}));
  // A changed element that becomes hidden loses its child; one that becomes shown gets one.
  Hidden().insert("x");
  Batch("c")->SetName("x");
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a", "d"}));
  // A single changed element is not re-ordered: its new child stays last until a re-ordering notification.
  Batch("x")->SetName("c");
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a", "d", "c"}));
  // The collection now holds a, c, d, e and f. With e hidden, the children go from a, d, c to a,
  // c, d, f: the addition also moves c back to its place.
  m_batches->AddNew("f");
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a", "c", "d", "f"}));
  // A rename keeps the child item.
  const int created = m_item->created;
  Batch("a")->SetName("a2");
  EXPECT_EQ(m_item->created, created);
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a2", "c", "d", "f"}));
}

TEST_F(CollectionNotifyProcessor, FirstNotificationFillsAnEmptyExpandedOwnerAndResetRebuilds) {
  Hidden() = {"a", "b", "c"};
  m_item->Expand();
  EXPECT_EQ(m_item->GetChildCount(), 0);
  Hidden().clear();
  // Clearing the set notifies nobody; this addition does. One new batch brings four children,
  // since a, b and c were left out when the item was expanded and have to be caught up with.
  m_batches->AddNew("d");
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a", "b", "c", "d"}));
  m_item->Collapse();
  EXPECT_EQ(m_item->GetChildCount(), 0);
  // A second processor on the same owner, made so that the reset can be called directly. The item
  // is collapsed at this point, and the reset is expected to expand it again.
  Qel::CPtr<CCollectionNotifyProcessor<IBatch>> processor(
      new CCollectionNotifyProcessor<IBatch>(m_batches.Get(), m_item.get()));
  processor->OnCollectionReset(nullptr);
  EXPECT_FALSE(m_item->IsCollapsed());
  EXPECT_EQ(ChildNames(m_item.get()), QStringList({"a", "b", "c", "d"}));
}

TEST_F(CollectionNotifyProcessor, FindItemByObjectExpandsOnlyWhenAsked) {
  Qel::CPtr<IBatch> b = Batch("b");
  EXPECT_EQ(CObjectItem::FindItemByObject(m_item.get(), m_batches.Get(), false), m_item.get());
  // The item for b is not built while the owner is collapsed, so without leave to expand the
  // search ends with null and changes nothing.
  EXPECT_EQ(CObjectItem::FindItemByObject(m_item.get(), b.Get(), false), nullptr);
  EXPECT_TRUE(m_item->IsCollapsed());
  CObjectItem* found = CObjectItem::FindItemByObject(m_item.get(), b.Get(), true);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetObject(), static_cast<Qel::IObject*>(b.Get()));
  // Hidden before the collapse, so the children built by the next expansion leave c out. The
  // search then expands the owner, finds nothing and leaves it expanded.
  Hidden().insert("c");
  m_item->Collapse();
  EXPECT_EQ(CObjectItem::FindItemByObject(m_item.get(), Batch("c").Get(), true), nullptr);
  EXPECT_FALSE(m_item->IsCollapsed());
  // A null object is a caller's error and not a search without a result, which gives null.
  EXPECT_THROW(CObjectItem::FindItemByObject(m_item.get(), nullptr, true), Qel::CInternalError);
}

}  // namespace QV_FILE_NS
