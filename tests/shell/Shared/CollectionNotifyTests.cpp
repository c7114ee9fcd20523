// The collection listener's dispatch and the enumeration convertor.

#include "EngineObjects.h"
#include "Shared/CollectionNotifyImpl.h"
#include "Shared/EnumConvertor.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {
// Logs each callback as a short text with the number of items, so that a test can compare both the
// order and the sizes of what a listener is told. One test calls the listener by hand and then
// subscribes it to a real batch collection; both parts append to the same log, so the second looks
// only past the first three entries. The other test checks a two-way lookup over a table of value
// pairs.
class CListener : public CCollectionNotifyImpl<IBatch> {
public:
  void OnItemsAdded(Qel::IObject*, const CElements& items) override { log << QString("added %1").arg(items.GetSize()); }
  void OnItemsChanged(Qel::IObject*, const CElements& items) override {
    log << QString("changed %1").arg(items.GetSize());
  }
  void OnItemsRemoved(Qel::IObject*, const CElements& items) override {
    log << QString("removed %1").arg(items.GetSize());
  }
  QStringList log;
};
}  // namespace

TEST(CollectionNotify, DispatchesRemovedAddedChangedAndSkipsEmptyLists) {
  RegisterEngineClasses();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(QvTest::NewTempDir(), "P", 0);
  Qel::CPtr<IBatch> a = workspace->GetBatches()->AddNew("a");
  Qel::CPtr<IBatch> b = workspace->GetBatches()->AddNew("b");
  Qel::CPtr<CListener> listener(new CListener);
  const CListener::CElements one{a}, two{a, b}, none;
  // The two-item list is the added one and comes first among the lists, yet it is logged second:
  // removals are dispatched before additions whatever the argument order.
  listener->OnCollectionChanged(nullptr, &two, &one, &one);
  listener->OnCollectionChanged(nullptr, nullptr, nullptr, nullptr);
  listener->OnCollectionChanged(nullptr, &none, &none, &none);
  listener->OnCollectionReset(nullptr);
  EXPECT_EQ(listener->log, QStringList({"removed 1", "added 2", "changed 1"}));
  // The same through the engine: a listener subscribed to a real collection.
  workspace->GetBatches()->Advise(listener.Get(), 0);
  workspace->GetBatches()->DeleteBatch(b.Get());
  a->SetName("c");
  workspace->GetBatches()->Unadvise(listener.Get());
  EXPECT_EQ(listener->log.mid(3), QStringList({"removed 1", "changed 1"}));
  workspace->CloseProject();
}

TEST(EnumConvertor, ConvertsBothWaysByTheFirstMatchingPair) {
  // 1 and 20 each occur twice: 1 gives 10 and not 30, and 20 goes back to 2 and not 3.
  static const CEnumConvertor::CPair table[] = {{1, 10}, {2, 20}, {1, 30}, {3, 20}};
  const CEnumConvertor convertor(table);
  EXPECT_EQ(convertor.Convert(1), 10);
  EXPECT_EQ(convertor.Convert(3), 20);
  EXPECT_EQ(convertor.ConvertBack(20), 2);
  EXPECT_EQ(convertor.ConvertBack(30), 1);
  EXPECT_TRUE(convertor.HasValue(2));
  EXPECT_FALSE(convertor.HasValue(10));
  EXPECT_THROW(convertor.Convert(7), Qel::CInternalError);
  EXPECT_THROW(convertor.ConvertBack(7), Qel::CInternalError);
  // With a count of zero no pair takes part, so even the key 1 is not found.
  EXPECT_FALSE(CEnumConvertor(table, 0).HasValue(1));
}

}  // namespace QV_FILE_NS
