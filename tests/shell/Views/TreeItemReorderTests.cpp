// Rows of items that follow a real batch's documents while the engine re-orders them: rows are rebound in place,
// the selection stays with its items, and a shown root keeps its own row.

#include "EngineObjects.h"
#include "Explorer/Base/CollectionNotifyProcessor.h"
#include "Views/ObjectItem.h"
#include "TestSupport.h"
#include "Views/MultiSelTreeView.h"

#include "WexWindow.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Shows a batch's documents as rows of a tree view and moves the documents in the engine, without
// touching the tree directly. The root registers a notify processor on the collection, through
// which the moves reach the rows. The same moves run once with the root hidden and once with it
// shown; both rounds share one batch, so each ends by restoring the order.
class CDocumentRow : public CObjectItem {
public:
  explicit CDocumentRow(IDocument* document) : CObjectItem(document), m_document(document) {}
  Qel::CUnicodeString GetItemText() override { return m_document->GetName(); }
  TObjectItemKind GetKind() override { return OIK_Document; }
  const char* GetContextMenuName() override { return nullptr; }
  // Document rows are leaves here, so a request for a child is an internal error.
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject*) override { Qel::GenerateInternalError(); }

private:
  Qel::CPtr<IDocument> m_document;
};

class CDocumentsRoot : public CObjectItem {
public:
  // The processor is given this item while it is still being constructed; it is the last member,
  // so the base and the collection pointer are ready by then.
  explicit CDocumentsRoot(IBatchDocuments* documents)
      : CObjectItem(documents),
        m_documents(documents),
        m_processor(new CCollectionNotifyProcessor<IDocument>(documents, this)) {}
  // The processor refers back to this item, so it is released before Collapse drops the rows.
  ~CDocumentsRoot() override {
    m_processor = nullptr;
    Collapse();
  }
  Qel::CUnicodeString GetItemText() override { return "documents"; }
  TObjectItemKind GetKind() override { return OIK_Batch; }
  const char* GetContextMenuName() override { return nullptr; }
  bool HasChildren() override { return m_documents->GetCount() > 0; }
  // Children are added in collection order, which is what makes row order and document order
  // comparable.
  void PopulateChildren() override {
    for (int i = 0; i < m_documents->GetCount(); ++i) AddChild(CreateChildItem(m_documents->GetAt(i).Get()));
  }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override {
    return std::make_unique<CDocumentRow>(dynamic_cast<IDocument*>(object));
  }

private:
  Qel::CPtr<IBatchDocuments> m_documents;
  Qel::CPtr<CCollectionNotifyProcessor<IDocument>> m_processor;
};

}  // namespace

TEST(TreeItemReorder, EngineMovesRebindRowsInPlaceAndKeepTheSelection) {
  RegisterEngineClasses();
  auto project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "P", 0);
  {
    // The inner scope lets go of the batch and its documents before the project is closed.
    Qel::CPtr<IBatch> batch = project->GetBatches()->AddNew("B");
    Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
    for (const char* name : {"d1", "d2", "d3", "d4"}) documents->AddNew(name);
    for (const bool showRoot : {false, true}) {
      SCOPED_TRACE(showRoot ? "shown root" : "hidden root");
      Wex::CWindow frame;
      frame.Create(nullptr, Qel::CRect(0, 0, 300, 300));
      CMultiSelTreeView view;
      view.Create(frame, Qel::CRect(0, 0, 300, 300), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
      view.SetRootItem(std::make_unique<CDocumentsRoot>(documents.Get()), showRoot);
      const auto rows = [&] {
        QStringList texts;
        for (int r = 0; r < view.GetItemCount(); ++r) {
          CTreeItem* item = view.GetRowItem(r);
          // Every row is bound to an item that knows it is shown here.
          EXPECT_EQ(item->GetView(), &view);
          texts << item->GetText().Q();
        }
        return texts;
      };
      // A shown root takes row 0 and pushes the documents down by one; a hidden root adds nothing
      // to the expected rows.
      const QStringList head = showRoot ? QStringList{"documents"} : QStringList{};
      // Looks the document up afresh on each call, since its index changes with the moves; an
      // unknown name gives a null pointer.
      const auto byName = [&](const QString& name) {
        for (int i = 0; i < documents->GetCount(); ++i)
          if (documents->GetAt(i)->GetName().Q() == name) return documents->GetAt(i);
        return Qel::CPtr<IDocument>();
      };
      EXPECT_EQ(rows(), head + QStringList({"d1", "d2", "d3", "d4"}));
      CTreeItem* d2 = view.GetRootItem()->FindChild(static_cast<Qel::IObject*>(byName("d2").Get()));
      ASSERT_TRUE(d2);
      view.SelectItems({d2});
      // Positions count after the document is taken out: d1 d2 d3 d4 becomes d4 d1 d2 d3, and
      // moving d1 to 3 then gives d4 d2 d3 d1.
      documents->MoveTo(byName("d4").Get(), 0);
      documents->MoveTo(byName("d1").Get(), 3);
      EXPECT_EQ(rows(), head + QStringList({"d4", "d2", "d3", "d1"}));
      // The root does not count itself, so the number is 4 in both rounds.
      EXPECT_EQ(view.GetRootItem()->GetVisibleDescendantCount(), 4);
      Qel::CArray<CTreeItem*> selected;
      view.GetSelectedItems(selected, false);
      ASSERT_EQ(selected.size(), 1u);
      // Compares the item's address, not its text: the moves must keep the same item object alive
      // and selected.
      EXPECT_EQ(selected[0], d2);
      // Back to the first order for the next round.
      documents->MoveTo(byName("d1").Get(), 0);
      // With d1 already back at 0 the order is d1 d4 d2 d3, and moving d4 to 3 restores the start.
      documents->MoveTo(byName("d4").Get(), 3);
      EXPECT_EQ(rows(), head + QStringList({"d1", "d2", "d3", "d4"}));
      // The view is a child of the frame, so its window goes first.
      view.DestroyWindow();
      frame.DestroyWindow();
    }
  }
  project->CloseProject();
}

}  // namespace QV_FILE_NS
