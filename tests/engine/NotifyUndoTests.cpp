// Collection notifications, locks and the undo stack.

#include "EngineTestSupport.h"

#include <QThread>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

// A sink hears one call per change, in the order the changes were made, and logs the name held at
// that moment: the batch is added as Monday but removed as Tuesday.
TEST(EngineNotify, BatchChangesReachSubscribedSinksOnceInOrder) {
  CProjectFixture f;
  Qel::CPtr<IProjectBatches> batches = f.workspace->GetBatches();
  Qel::CPtr<CRecordingSink<IBatch>> heard(new CRecordingSink<IBatch>), left(new CRecordingSink<IBatch>);
  batches->Advise(heard.Get(), 0);
  batches->Advise(left.Get(), 0);
  batches->Unadvise(left.Get());

  Qel::CPtr<IBatch> batch = batches->AddNew("Monday");
  batch->SetName("Tuesday");
  batch->SetName("Tuesday");  // no change, no report
  batches->DeleteBatch(batch.Get());
  EXPECT_EQ(heard->calls, QStringList({"added:Monday", "changed:Tuesday", "removed:Tuesday"}));
  EXPECT_TRUE(left->calls.isEmpty());
  EXPECT_TRUE(batch->IsDeleted());
  // The CPtr keeps the deleted object usable, but it has no place in the collection any more, so
  // its index is -1.
  EXPECT_EQ(batch->GetIndex(), -1);
  // Test batches are another collection.
  f.workspace->GetTestBatches()->AddNew("Trial");
  EXPECT_EQ(heard->calls.size(), 3);
  batches->Unadvise(heard.Get());
  EXPECT_THROW(batches->Unadvise(heard.Get()), Qel::CInternalError);
}

TEST(EngineNotify, DocumentAndPageCollectionsReport) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  Qel::CPtr<CRecordingSink<IDocument>> docs(new CRecordingSink<IDocument>);
  batch->GetDocuments()->Advise(docs.Get(), 0);
  Qel::CPtr<IDocument> a = batch->GetDocuments()->AddNew("A");
  Qel::CPtr<IDocument> b = batch->GetDocuments()->AddNew("B");
  a->SetName("A2");
  // One call deletes both documents and makes one report holding both, logged as a single
  // comma-joined string; two separate reports would make five entries instead of four.
  batch->GetDocuments()->DeleteDocuments({a, b});
  EXPECT_EQ(docs->calls, QStringList({"added:A", "added:B", "changed:A2", "removed:A2,removed:B"}));
  batch->GetDocuments()->Unadvise(docs.Get());
}

TEST(EngineNotify, ASinkThatUnsubscribesAnotherDuringDeliveryStopsIt) {
  CProjectFixture f;
  struct CUnsubscriber : CRecordingSink<IBatch> {
    Qel::CPtr<IProjectBatches> source;
    ICollectionNotifySink<IBatch>* victim = nullptr;
    void OnCollectionChanged(Qel::IObject* s, const CElements* a, const CElements* r, const CElements* c) override {
      CRecordingSink<IBatch>::OnCollectionChanged(s, a, r, c);
      // The exchange clears victim before Unadvise runs, so a later delivery cannot take the same
      // sink off twice, which would throw.
      if (victim) source->Unadvise(std::exchange(victim, nullptr));
    }
  };
  Qel::CPtr<CUnsubscriber> first(new CUnsubscriber);
  Qel::CPtr<CRecordingSink<IBatch>> second(new CRecordingSink<IBatch>);
  first->source = f.workspace->GetBatches();
  first->victim = second.Get();
  // The order matters: first has to be reached before second, or second would already have logged
  // the addition by the time it is taken off.
  f.workspace->GetBatches()->Advise(first.Get(), 0);
  f.workspace->GetBatches()->Advise(second.Get(), 0);
  f.workspace->GetBatches()->AddNew("X");
  EXPECT_EQ(first->calls.size(), 1);
  EXPECT_TRUE(second->calls.isEmpty());
  f.workspace->GetBatches()->Unadvise(first.Get());
}

// A window may let go of a collection after the collection's owner went under it (the project closed, the
// definition deleted or replaced by an update): its subscription ended with the owner, and letting go is no fault.
// Letting go twice, or of a sink never subscribed, still is.
template <class I, class TSource>
void NotifyGoneOwnerLetsGo(const char* what, TSource* source, const std::function<void()>& vanish) {
  SCOPED_TRACE(what);
  Qel::CPtr<CRecordingSink<I>> kept(new CRecordingSink<I>), never(new CRecordingSink<I>);
  source->Advise(kept.Get(), 0);
  vanish();
  // The ended subscription is remembered for one release. The first Unadvise uses it up, so the
  // second throws just as for a sink that never subscribed.
  EXPECT_NO_THROW(source->Unadvise(kept.Get()));
  EXPECT_THROW(source->Unadvise(kept.Get()), Qel::CInternalError);
  EXPECT_THROW(source->Unadvise(never.Get()), Qel::CInternalError);
}

TEST(EngineNotify, ASinkLetsGoOfACollectionWhoseOwnerWentUnderIt) {
  {
    CProjectFixture f;
    Qel::CPtr<IDocumentTemplate> definition = f.workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    NotifyGoneOwnerLetsGo<ITemplateNode>("a deleted definition's sections", sections.Get(), [&] {
      f.workspace->GetDocumentDefinitions()->DeleteTemplates({definition});
      // A failing ASSERT_TRUE leaves only this lambda; the helper still goes on to its Unadvise
      // checks.
      ASSERT_TRUE(definition->IsDeleted());
    });
  }
  {
    CProjectFixture f;
    Qel::CPtr<IDocumentTemplate> definition = f.workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<IRuleDefs> rules = definition->GetRuleDefs();
    NotifyGoneOwnerLetsGo<IRuleDef>("the rules of a definition of a closed project", rules.Get(), [&] {
      f.workspace->CloseProject();
      ASSERT_TRUE(definition->IsDeleted());
    });
  }
  {
    CProjectFixture f;
    Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Monday");
    Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
    NotifyGoneOwnerLetsGo<IDocument>("a deleted batch's documents", documents.Get(), [&] {
      f.workspace->GetBatches()->DeleteBatch(batch.Get());
      ASSERT_TRUE(batch->IsDeleted());
    });
  }
  {
    CProjectFixture f;
    Qel::CPtr<IProjectBatches> batches = f.workspace->GetBatches();
    NotifyGoneOwnerLetsGo<IBatch>("a closed project's batches", batches.Get(), [&] { f.workspace->CloseProject(); });
  }
}

TEST(EngineLocks, WriterExcludesOtherThreadsUntilCommitted) {
  CProjectFixture f;
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  std::atomic<bool> readerGotIn{false};
  // On the heap so that the writer can be committed and destroyed at separate points: the commit
  // alone has to let the reader in.
  std::unique_ptr<CSyncWriter> writer = std::make_unique<CSyncWriter>(batch.Get(), 1);
  EXPECT_TRUE(batch->IsLocked());
  EXPECT_TRUE(batch->IsLockedByCaller());
  {
    CSyncReader sameThread(batch.Get());  // re-entrant on the writer's thread
  }
  QThread* reader = QThread::create([&] {
    CSyncReader r(batch.Get());
    readerGotIn = true;
  });
  reader->start();
  // A false result means the 50 ms ran out with the thread unfinished, which is what a reader kept
  // waiting by the writer looks like.
  EXPECT_FALSE(reader->wait(QDeadlineTimer(50)));
  EXPECT_FALSE(readerGotIn);
  writer->CommitWrite();
  // The lambda uses locals by reference, so the thread must have ended before they go. Deleting a
  // QThread that still runs would abort the program, so the delete also comes after this wait.
  EXPECT_TRUE(reader->wait());
  EXPECT_TRUE(readerGotIn);
  delete reader;
  writer.reset();
  EXPECT_FALSE(batch->IsLocked());
  {
    CSyncPotentialWriterEx set({Qel::CPtr<Qel::IObject>(batch.Get()), Qel::CPtr<Qel::IObject>(f.workspace.Get())});
    EXPECT_TRUE(batch->IsLockedByCaller());
    // The potential lock can be raised to a write lock on the same thread. Locals go in reverse
    // order, so upgrade ends before set, and then the batch is free again.
    CSyncWriter upgrade(batch.Get());
  }
  EXPECT_FALSE(batch->IsLocked());
  f.workspace->GetBatches()->DeleteBatch(batch.Get());
  EXPECT_THROW(CSyncPotentialWriter(batch.Get(), 1), Qel::CError);
}

TEST(EngineUndo, CompoundGroupsUndoAndRedoTogether) {
  CProjectFixture f;
  Qel::CPtr<IBatch> a = f.workspace->GetBatches()->AddNew("A");
  Qel::CPtr<IBatch> b = f.workspace->GetBatches()->AddNew("B");
  Qel::CPtr<IUndoStack> undo = f.workspace->GetUndoStack();
  // Start from an empty stack, so that the CanUndo checks below are about the renames alone.
  undo->Clear();
  undo->BeginGroup();
  a->SetName("A1");
  // A group opened inside another is no step of its own. Its rename joins the outer group, and
  // only the last EndGroup closes the step, so A1, B1 and A2 are undone together.
  undo->BeginGroup();
  b->SetName("B1");
  undo->EndGroup();
  a->SetName("A2");
  undo->EndGroup();
  b->SetName("B2");  // a step of its own
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_EQ(b->GetName().Q(), "B1");
  EXPECT_EQ(a->GetName().Q(), "A2");
  undo->Undo();
  EXPECT_EQ(a->GetName().Q(), "A");
  EXPECT_EQ(b->GetName().Q(), "B");
  EXPECT_FALSE(undo->CanUndo());
  undo->Redo();
  EXPECT_EQ(a->GetName().Q(), "A2");
  EXPECT_EQ(b->GetName().Q(), "B1");
  undo->Redo();
  EXPECT_EQ(b->GetName().Q(), "B2");
  EXPECT_FALSE(undo->CanRedo());
  // Makes a step redoable first; without it CanRedo would be false anyway and the check after the
  // rename would prove nothing.
  undo->Undo();
  a->SetName("new");  // a new step drops what could be redone
  EXPECT_FALSE(undo->CanRedo());
}

namespace {
// Records its executions in a shared log and mirrors itself, as events must.
class CLoggingEvent : public IUndoEvent {
public:
  // mirrored tells the direction: false for an event as first added, which logs undo, true for its
  // opposite, which logs redo.
  CLoggingEvent(IUndoStack* stack, QStringList* log, QString name, bool mirrored = false)
      : m_stack(stack), m_log(log), m_name(std::move(name)), m_mirrored(mirrored) {}
  void Execute() override {
    *m_log << (m_mirrored ? "redo:" : "undo:") + m_name;
    // The stack is running this event while it is given the opposite one, and files that for the
    // other direction: during Undo it becomes redoable, during Redo undoable again.
    m_stack->AddEvent(Qel::CPtr<IUndoEvent>(new CLoggingEvent(m_stack.Get(), m_log, m_name, !m_mirrored)).Get());
  }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<IUndoStack> m_stack;
  QStringList* m_log;
  QString m_name;
  bool m_mirrored;
};
}  // namespace

TEST(EngineUndo, EventsRunInReverseAndMirrorsAreRecordedForTheOtherDirection) {
  RegisterEngineClasses();
  Qel::CPtr<IUndoStack> undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
  QStringList log;
  undo->BeginGroup();
  for (const char* name : {"1", "2", "3"})
    undo->AddEvent(Qel::CPtr<IUndoEvent>(new CLoggingEvent(undo.Get(), &log, name)).Get());
  undo->EndGroup();
  EXPECT_TRUE(undo->IsModified());
  undo->Undo();
  EXPECT_FALSE(undo->IsModified());
  undo->Redo();
  undo->Undo();
  // Undo runs 3, 2, 1 and records the mirrors in that order; redo runs those backwards, giving 1,
  // 2, 3, and the second undo is 3, 2, 1 again.
  EXPECT_EQ(log,
            QStringList({"undo:3", "undo:2", "undo:1", "redo:1", "redo:2", "redo:3", "undo:3", "undo:2", "undo:1"}));
  EXPECT_FALSE(undo->CanUndo());
  // An empty group is no step.
  undo->BeginGroup();
  undo->EndGroup();
  EXPECT_FALSE(undo->CanUndo());
  // The empty pair above is already closed, so this EndGroup has no open group to end and throws.
  EXPECT_THROW(undo->EndGroup(), Qel::CInternalError);
}

}  // namespace QV_FILE_NS
