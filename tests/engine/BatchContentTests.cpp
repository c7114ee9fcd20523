// Moving, copying and regrouping documents and pages; previews; properties of batches, documents and pages.

#include "DocumentRecords.h"
#include "EngineResults.h"
#include "EngineTestSupport.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>
#include <atomic>
#include <QVariant>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <tiffio.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Reads the project file through a connection of its own, as another process would.
class CRawProject {
public:
  // The counter gives each instance a connection name of its own, so two can be open at once;
  // addDatabase with a name already in use would replace the earlier connection. The timeout makes
  // SQLite wait up to ten seconds for a lock held by the engine instead of reporting a busy
  // database at once.
  explicit CRawProject(const QString& path) : m_name(QString("raw-%1").arg(++s_counter)) {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_name);
    db.setDatabaseName(path);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    EXPECT_TRUE(db.open());
  }
  // The handle is fetched without opening it and is a temporary that ends with its statement, so
  // none is left when the connection is removed; Qt wants no handle or query in use at that point.
  ~CRawProject() {
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
  }
  // Gives the first column of the first row, or an invalid QVariant when the query has no rows. A
  // failed query is recorded with EXPECT, because ASSERT returns from the function without a value
  // and cannot be used here.
  QVariant Value(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
    return q.next() ? q.value(0) : QVariant();
  }
  // Binds the values to the question marks in order. An ASSERT that fails here ends this call
  // alone, so the calling test runs on with the project file unchanged.
  void Exec(const QString& sql, const QVariantList& values = {}) {
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
    for (const QVariant& v : values) q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << sql.toStdString();
  }

private:
  // A plain int is enough, because the tests create these objects on their own thread and not in
  // the threads they start.
  static inline int s_counter = 0;
  QString m_name;
};

// A batch "B" of five documents D1..D5 made from image files; D2 and D4 have two pages ("D2 (1)", "D2 (2)").
struct CBatchFixture : CProjectFixture {
  // The last argument of MakeImage differs for each page: 1, 3 and 5 for the single pages, 2 and
  // 12 for D2, 4 and 14 for D4. The five files become five documents in file order.
  CBatchFixture() {
    const QString images = QvTest::NewTempDir();
    batch = workspace->GetBatches()->AddNew("B");
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 1; i <= 5; ++i) {
      const QString name = QString("D%1").arg(i);
      if (i == 2 || i == 4)
        files.Add(WriteMultiPageTiff(images, name + ".tif", {MakeImage(8, 8, i), MakeImage(8, 8, 10 + i)}));
      else
        files.Add(WriteImage(images, name + ".png", MakeImage(8, 8, i)));
    }
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    // Building the batch must leave no undo step behind. Tests count their own steps and expect
    // CanUndo to turn false exactly when those are undone.
    workspace->GetUndoStack()->Clear();
  }
  // Searches by name in collection order, so of two documents with one name the earlier is
  // returned. It looks only in the fixture's batch: a test that moves a document elsewhere has to
  // hold its pointer from before. An unknown name is recorded as a failure and gives null.
  Qel::CPtr<IDocument> Doc(const QString& name) const {
    Qel::CPtr<IBatchDocuments> docs = batch->GetDocuments();
    for (int i = 0; i < docs->GetCount(); ++i)
      if (docs->GetAt(i)->GetName().Q() == name) return docs->GetAt(i);
    ADD_FAILURE() << "no document " << name.toStdString();
    return nullptr;
  }
  Qel::CPtr<IPage> Page(const QString& document, int index) const { return Doc(document)->GetPages()->GetAt(index); }
  // "D1:D1 | D3:D3 | ..." in collection order.
  QString State() const { return StateOf(batch.Get()); }
  // Static, so that a second batch in a test can be written in the same form. A document without
  // pages leaves nothing after its colon, as in "Anchor: | Tail:".
  static QString StateOf(IBatch* batch) {
    QStringList parts;
    Qel::CPtr<IBatchDocuments> docs = batch->GetDocuments();
    for (int i = 0; i < docs->GetCount(); ++i) {
      Qel::CPtr<IDocument> d = docs->GetAt(i);
      QStringList pages;
      for (int k = 0; k < d->GetPages()->GetCount(); ++k) pages << d->GetPages()->GetAt(k)->GetName().Q();
      parts << d->GetName().Q() + ":" + pages.join(',');
    }
    return parts.join(" | ");
  }
  // Closes and opens the project again, so that what is read afterwards comes from the file. The
  // path is taken before closing, and the batch is fetched anew by position: "B" is created first,
  // so it stays at 0 when a test adds more batches. Documents and pages needed afterwards are to
  // be looked up again.
  void Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    batch = workspace->GetBatches()->GetAt(0);
  }
  Qel::CPtr<IBatch> batch;
};

// Records the batch's document reports and every document's page reports, in one list.
struct CContentRecorder {
  // Subscribes to the batch and to the pages of each document present now. A document created
  // later has no page sink, so pages put into it show up only through the batch's reports.
  explicit CContentRecorder(IBatch* batch) : documents(new CRecordingSink<IDocument>), source(batch->GetDocuments()) {
    source->Advise(documents.Get(), 0);
    for (int i = 0; i < source->GetCount(); ++i) {
      Qel::CPtr<IDocumentPages> pages = source->GetAt(i)->GetPages();
      Qel::CPtr<CRecordingSink<IPage>> sink(new CRecordingSink<IPage>);
      pages->Advise(sink.Get(), 0);
      pageSinks.emplace_back(source->GetAt(i)->GetName().Q(), pages, sink);
    }
  }
  ~CContentRecorder() {
    source->Unadvise(documents.Get());
    // A document that the recorded operation deleted is passed over; page sinks are withdrawn only
    // from documents that still exist.
    for (auto& [name, pages, sink] : pageSinks)
      if (pages->GetDocument() && !pages->GetDocument()->IsDeleted()) pages->Unadvise(sink.Get());
  }
  // Each string is one notification with its changes joined by commas, so two strings mean two
  // separate reports. The batch's reports come first, then those of the documents in their initial
  // order; the order in time between different sinks is not kept.
  QStringList Calls() const {
    QStringList calls;
    for (const QString& c : documents->calls) calls << "batch " + c;
    for (const auto& [name, pages, sink] : pageSinks)
      for (const QString& c : sink->calls) calls << name + " " + c;
    return calls;
  }
  Qel::CPtr<CRecordingSink<IDocument>> documents;
  Qel::CPtr<IBatchDocuments> source;
  std::vector<std::tuple<QString, Qel::CPtr<IDocumentPages>, Qel::CPtr<CRecordingSink<IPage>>>> pageSinks;
};

// The state CBatchFixture builds, with D1 at position 0 and D5 at position 4. Tests compare
// against it before an operation and after undoing it.
const char* const Initial = "D1:D1 | D2:D2 (1),D2 (2) | D3:D3 | D4:D4 (1),D4 (2) | D5:D5";

// One row of the table: the operation, the state it must leave, the exact reports in the form
// CContentRecorder::Calls gives, and how many undo steps it must have made.
struct CRegroupCase {
  const char* name;
  std::function<void(CBatchFixture&)> operation;
  const char* after;
  QStringList reports;
  int undoSteps;
};

}  // namespace

// Runs each case on a project of its own and checks the state after the operation, its reports,
// the state after undo and after redo, and last the state read back from the file.
TEST(EngineRegrouping, MovesAndRegroupingsAreStoredReportedAndUndoneAsOneStep) {
  // MoveTo takes the position the document has afterwards. D2 moved from 1 to 3 gives D1, D3, D4,
  // D2, D5, and the report names just the documents whose position changed, in their new order: D3
  // at 1, D4 at 2, D2 at 3.
  const std::vector<CRegroupCase> cases = {
      {"document 2 after document 4",
       [](CBatchFixture& f) { f.batch->GetDocuments()->MoveTo(f.Doc("D2").Get(), 3); },
       "D1:D1 | D3:D3 | D4:D4 (1),D4 (2) | D2:D2 (1),D2 (2) | D5:D5",
       {"batch changed:D3,changed:D4,changed:D2"},
       1},
      {"last document to the front",
       [](CBatchFixture& f) { f.batch->GetDocuments()->MoveTo(f.Doc("D5").Get(), 0); },
       "D5:D5 | D1:D1 | D2:D2 (1),D2 (2) | D3:D3 | D4:D4 (1),D4 (2)",
       {"batch changed:D5,changed:D1,changed:D2,changed:D3,changed:D4"},
       1},
      {"pages of two documents into a new one",
       [](CBatchFixture& f) {
         // Creating the document and filling it are two calls, hence two batch reports and two
         // undo steps. N did not exist when the recorder subscribed, so its added pages are
         // missing from the expected list while the removals from D2 and D4 are there.
         Qel::CPtr<IDocument> created = f.batch->GetDocuments()->AddNew("N");
         // One call may take pages from several documents; they arrive in the order given, and -1
         // appends them. Both sources and the target are named in a single batch report.
         created->InsertPages({f.Page("D2", 1), f.Page("D4", 0)}, -1);
       },
       "D1:D1 | D2:D2 (1) | D3:D3 | D4:D4 (2) | D5:D5 | N:D2 (2),D4 (1)",
       {"batch added:N", "batch changed:D2,changed:D4,changed:N", "D2 removed:D2 (2)", "D4 removed:D4 (1)"},
       2},
      {"a page merged after another",
       [](CBatchFixture& f) { f.Doc("D4")->InsertPages({f.Page("D1", 0)}, 1); },
       "D1: | D2:D2 (1),D2 (2) | D3:D3 | D4:D4 (1),D1,D4 (2) | D5:D5",
       {"batch changed:D1,changed:D4", "D1 removed:D1", "D4 added:D1"},
       1},
      {"a page moved inside its document",
       [](CBatchFixture& f) { f.Doc("D4")->GetPages()->MovePage(f.Page("D4", 1).Get(), 0); },
       "D1:D1 | D2:D2 (1),D2 (2) | D3:D3 | D4:D4 (2),D4 (1) | D5:D5",
       {"batch changed:D4", "D4 changed:D4 (2),changed:D4 (1)"},
       1},
      {"merge removes the emptied documents",
       [](CBatchFixture& f) {
         // The documents are handed over in reverse order on purpose. The pages still gather in
         // D1, which stands earlier in the batch, and D4's pages follow in their own order.
         Qel::CArray<Qel::CPtr<IDocument>> docs{f.Doc("D4"), f.Doc("D1")};
         // A failed ASSERT leaves only this lambda. The loop then goes on and the comparison with
         // the expected state fails as well.
         ASSERT_TRUE(f.batch->GetDocuments()->CanMergeDocuments(docs));
         f.batch->GetDocuments()->MergeDocuments(docs, nullptr);
       },
       "D1:D1,D4 (1),D4 (2) | D2:D2 (1),D2 (2) | D3:D3 | D5:D5",
       {"batch removed:D4,changed:D1", "D1 added:D4 (1),added:D4 (2)"},
       1},
      {"split gives each further page a document right after",
       [](CBatchFixture& f) {
         // D2 keeps its first page, and its second goes to a new document that takes the page's
         // name, "D2 (2)". D3 has a single page, so it is left alone and not reported. The
         // documents that shift down by one place are not reported as changed either.
         f.batch->GetDocuments()->SplitDocuments({f.Doc("D2"), f.Doc("D3")}, nullptr);
       },
       "D1:D1 | D2:D2 (1) | D2 (2):D2 (2) | D3:D3 | D4:D4 (1),D4 (2) | D5:D5",
       {"batch added:D2 (2),changed:D2", "D2 removed:D2 (2)"},
       1},
      {"an emptied document deleted after its page left",
       [](CBatchFixture& f) {
         // Moving the last page out leaves D5 in the batch without pages. Unlike a merge, which
         // removes emptied documents in the same step, this needs a deletion of its own and so
         // makes a second undo step.
         f.Doc("D2")->InsertPages({f.Page("D5", 0)}, 0);
         f.batch->GetDocuments()->DeleteDocuments({f.Doc("D5")});
       },
       "D1:D1 | D2:D5,D2 (1),D2 (2) | D3:D3 | D4:D4 (1),D4 (2)",
       {"batch changed:D2,changed:D5", "batch removed:D5", "D2 added:D5", "D5 removed:D5"},
       2},
      {"pages deleted",
       [](CBatchFixture& f) { f.Doc("D4")->DeletePages({f.Page("D4", 0)}); },
       "D1:D1 | D2:D2 (1),D2 (2) | D3:D3 | D4:D4 (2) | D5:D5",
       {"batch changed:D4", "D4 removed:D4 (1)"},
       1},
  };
  for (const CRegroupCase& c : cases) {
    SCOPED_TRACE(c.name);
    CBatchFixture f;
    ASSERT_EQ(f.State(), Initial);
    {
      // The inner block ends the recorder before undo and redo run, so it hears the operation
      // alone, and it unsubscribes while the project is still open; Reopen closes the project
      // further down.
      CContentRecorder recorder(f.batch.Get());
      c.operation(f);
      EXPECT_EQ(f.State(), c.after);
      EXPECT_EQ(recorder.Calls(), c.reports);
    }
    Qel::CPtr<IUndoStack> undo = f.workspace->GetUndoStack();
    for (int i = 0; i < c.undoSteps; ++i) {
      ASSERT_TRUE(undo->CanUndo());
      undo->Undo();
    }
    // With exactly undoSteps steps undone nothing may remain, so an operation that splits into
    // more steps than stated fails here.
    EXPECT_FALSE(undo->CanUndo());
    EXPECT_EQ(f.State(), Initial);
    for (int i = 0; i < c.undoSteps; ++i) undo->Redo();
    EXPECT_EQ(f.State(), c.after);
    // The operation has been undone and redone by now, so the file must hold the result of the
    // redo.
    f.Reopen();
    EXPECT_EQ(f.State(), c.after);
  }
}

TEST(EngineRegrouping, APageMovedToAnotherDocumentStaysTheSameObject) {
  CBatchFixture f;
  // The pointer is taken before the move and used throughout, which is what the test is about: the
  // same object must follow the page to its new document and back.
  Qel::CPtr<IPage> page = f.Page("D2", 1);
  Qel::CPtr<IDocument> target = f.Doc("D5");
  target->InsertPages({page}, -1);
  EXPECT_EQ(page->GetDocument().Get(), target.Get());
  // D5 had one page at index 0, so the appended page gets index 1. It had index 1 in D2 too, so
  // the document, not the index, shows that the move took place.
  EXPECT_EQ(page->GetIndex(), 1);
  EXPECT_FALSE(page->IsDeleted());
  EXPECT_EQ(page->GetImage().size(), QSize(8, 8));
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(page->GetDocument()->GetName(), "D2");
  EXPECT_EQ(page->GetIndex(), 1);
}

TEST(EngineRegrouping, CopiesShareImagesAndDeletingThemKeepsTheOriginals) {
  CBatchFixture f;
  // This batch goes into the list of test batches, a separate list from the one Reopen reads
  // position 0 from.
  Qel::CPtr<IBatch> other = f.workspace->GetTestBatches()->AddNew("Trial");
  const QByteArray original = f.Page("D2", 1)->GetImageData();
  const QString path = f.workspace->GetPath();
  // The temporary CRawProject lives until the end of the full statement, so its connection is
  // closed again before the engine does the next thing.
  const qlonglong images = CRawProject(path).Value("SELECT COUNT(*) FROM qv_images").toLongLong();
  // Seven pages but five rows: there is one image row for each imported file, and the two pages of
  // a multi-page TIFF share theirs.
  ASSERT_EQ(images, 5);

  // The copies come in the order of the list, D2 before D1, not in the order of their batch.
  other->CopyDocuments({f.Doc("D2"), f.Doc("D1")}, 0, nullptr, nullptr);
  EXPECT_EQ(CBatchFixture::StateOf(other.Get()), "D2:D2 (1),D2 (2) | D1:D1");
  EXPECT_EQ(f.State(), Initial);
  {
    CRawProject raw(path);
    // Documents and pages get new rows, images do not: 7 pages and the 3 copied make 10, 5
    // documents and the 2 copied make 7, and the image count stays 5.
    EXPECT_EQ(raw.Value("SELECT COUNT(*) FROM qv_images").toLongLong(), images);
    EXPECT_EQ(raw.Value("SELECT COUNT(*) FROM qv_pages").toLongLong(), 10);
    EXPECT_EQ(raw.Value("SELECT COUNT(*) FROM qv_documents").toLongLong(), 7);
  }
  Qel::CPtr<IDocument> copy = other->GetDocuments()->GetAt(0);
  EXPECT_NE(copy.Get(), f.Doc("D2").Get());
  EXPECT_EQ(copy->GetPages()->GetAt(1)->GetImageData(), original);

  // A copy inserted after a given document.
  other->TransferDocuments({f.Doc("D5")}, false, nullptr, other->GetDocuments()->GetAt(0).Get());
  EXPECT_EQ(CBatchFixture::StateOf(other.Get()), "D2:D2 (1),D2 (2) | D5:D5 | D1:D1");

  // Removes all the copies, so that after the reopening the images are referred to by the original
  // documents alone.
  other->GetDocuments()->DeleteDocuments(
      {other->GetDocuments()->GetAt(0), other->GetDocuments()->GetAt(1), other->GetDocuments()->GetAt(2)});
  f.Reopen();  // closing removes images nobody refers to
  EXPECT_EQ(CRawProject(path).Value("SELECT COUNT(*) FROM qv_images").toLongLong(), images);
  EXPECT_EQ(f.Page("D2", 1)->GetImageData(), original);
  EXPECT_EQ(f.Page("D2", 1)->GetImage().size(), QSize(8, 8));

  // Deleting the originals at last frees their images.
  f.batch->GetDocuments()->DeleteDocuments({f.Doc("D2")});
  f.Reopen();
  // D2 had two pages but a single file, so exactly one row goes and four remain.
  EXPECT_EQ(CRawProject(path).Value("SELECT COUNT(*) FROM qv_images").toLongLong(), images - 1);
}

TEST(EngineRegrouping, AMoveBetweenBatchesKeepsTheImageRowsAndUndoesAsOneStep) {
  CBatchFixture f;
  Qel::CPtr<IBatch> other = f.workspace->GetBatches()->AddNew("Other");
  // Two empty documents serve as landmarks: the moved ones must land between them, which shows
  // that they follow the given anchor and are not just appended.
  Qel::CPtr<IDocument> anchor = other->GetDocuments()->AddNew("Anchor");
  Qel::CPtr<IDocument> tail = other->GetDocuments()->AddNew("Tail");
  // Drops the steps made by adding the batch and its two documents, so that the transfer is the
  // only step on the stack.
  f.workspace->GetUndoStack()->Clear();
  const QString path = f.workspace->GetPath();
  // The ids are compared and not their number, because a move that wrote the images again under
  // new ids could leave the count the same.
  const QString imagesBefore = CRawProject(path).Value("SELECT GROUP_CONCAT(id) FROM qv_images").toString();
  Qel::CPtr<IDocument> d4 = f.Doc("D4");
  Qel::CPtr<CRecordingSink<IDocument>> source(new CRecordingSink<IDocument>), target(new CRecordingSink<IDocument>);
  f.batch->GetDocuments()->Advise(source.Get(), 0);
  other->GetDocuments()->Advise(target.Get(), 0);

  // The argument true makes this a move; the copying test passes false. D4 and D1 arrive after the
  // anchor in the order given.
  other->TransferDocuments({d4, f.Doc("D1")}, true, nullptr, anchor.Get());
  EXPECT_EQ(f.State(), "D2:D2 (1),D2 (2) | D3:D3 | D5:D5");
  EXPECT_EQ(CBatchFixture::StateOf(other.Get()), "Anchor: | D4:D4 (1),D4 (2) | D1:D1 | Tail:");
  // The source reports removals in its own order, D1 before D4, while the target reports additions
  // in the order of the list. Each side hears a single report for the whole transfer.
  EXPECT_EQ(source->calls, QStringList({"removed:D1,removed:D4"}));
  EXPECT_EQ(target->calls, QStringList({"added:D4,added:D1"}));
  EXPECT_EQ(d4->GetBatch().Get(), other.Get());
  EXPECT_FALSE(d4->IsDeleted());
  EXPECT_EQ(CRawProject(path).Value("SELECT GROUP_CONCAT(id) FROM qv_images").toString(), imagesBefore);

  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(f.State(), Initial);
  EXPECT_EQ(CBatchFixture::StateOf(other.Get()), "Anchor: | Tail:");
  // The pointer taken before the transfer is valid in both directions; after the undo the same
  // object belongs to its first batch again.
  EXPECT_EQ(d4->GetBatch().Get(), f.batch.Get());
  f.batch->GetDocuments()->Unadvise(source.Get());
  other->GetDocuments()->Unadvise(target.Get());
  f.Reopen();
  EXPECT_EQ(f.State(), Initial);
}

// The batch list's confidence column: a batch's characters are those read on the documents it holds now, after a
// move and an undo as well.
TEST(EngineRegrouping, ABatchCountsTheCharactersReadOnTheDocumentsItHoldsNow) {
  CBatchFixture f;
  Qel::CPtr<IBatch> other = f.workspace->GetBatches()->AddNew("Other");
  // Stores a reading of field 1 on the document's first page, with one confidence for each
  // character of the text, the space in "12 0" included.
  const auto read = [&](const QString& document, const QString& text, std::vector<int> confidence) {
    Qel::CPtr<IPage> page = f.Doc(document)->GetPages()->GetAt(0);
    StorePageReading(page.Get(), {CFieldReading{1, text, FVT_Text, true, std::move(confidence), {}, {}, {}, {}}}, 60);
  };
  read("D1", "12 0", {99, 99, 99, 99});
  read("D3", "Ann", {10, 99, 10});
  read("D4", "B0", {20, 99});
  const auto counts = [](IBatch* batch) {
    return std::pair(batch->GetRecognizedCharCount(), batch->GetCharsForVerificationCount());
  };
  // Adds up the documents' own counts as the expected value for the batch, so the test need not
  // fix which characters count as uncertain. The names must be in the fixture's batch at the time
  // of the call, since Doc searches only there.
  const auto sum = [&](const QStringList& documents) {
    std::pair<int, int> total;
    for (const QString& name : documents) {
      Qel::CPtr<IDocument> d = f.Doc(name);
      total.first += d->GetRecognizedCharCount(), total.second += d->GetCharsForVerificationCount();
    }
    return total;
  };
  const std::pair<int, int> all = sum({"D1", "D2", "D3", "D4", "D5"});
  // The space is not counted: "12 0" gives 3 characters, "Ann" 3 and "B0" 2, together 8.
  ASSERT_EQ(all.first, 8);
  ASSERT_GT(all.second, 0);
  EXPECT_EQ(counts(f.batch.Get()), all);
  EXPECT_EQ(counts(other.Get()), std::pair(0, 0));

  other->TransferDocuments({f.Doc("D3")}, true, nullptr, nullptr);
  EXPECT_EQ(counts(f.batch.Get()), sum({"D1", "D2", "D4", "D5"}));
  // D3 brings its 3 characters along, and its characters to verify are the former total less what
  // the four remaining documents have.
  EXPECT_EQ(counts(other.Get()), std::pair(3, all.second - sum({"D1", "D2", "D4", "D5"}).second));
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(counts(f.batch.Get()), all);
  EXPECT_EQ(counts(other.Get()), std::pair(0, 0));

  const std::pair<int, int> withoutD4 = sum({"D1", "D2", "D3", "D5"});
  f.batch->GetDocuments()->DeleteDocuments({f.Doc("D4")});
  EXPECT_EQ(counts(f.batch.Get()), withoutD4) << "a deleted document's characters go with it";
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(counts(f.batch.Get()), all);

  // The batch object is still held after its deletion and must answer zero for both counts.
  f.workspace->GetBatches()->DeleteBatch(f.batch.Get());
  EXPECT_EQ(counts(f.batch.Get()), std::pair(0, 0)) << "a deleted batch holds nothing";
}

// A page read again keeps the second reading of each field it read, once: a value read anew replaces the old one, a
// field read empty has none, one whose reading missed keeps an empty value to verify; a field the second reading did
// not read keeps its value.
TEST(EnginePageReading, APageReadAgainKeepsEachFieldsSecondReadingOnce) {
  CBatchFixture f;
  // Gives each character the confidence 90, so the list is as long as the text; an empty text gets
  // an empty list.
  const auto reading = [](int64_t field, const QString& text, bool valid) {
    return CFieldReading{field, text, FVT_Text, valid, std::vector<int>(size_t(text.size()), 90), {}, {}, {}, {}};
  };
  struct CCase {
    const char* document;
    std::optional<QString> first;  // field 1's first reading (none: not read)
    QString second;
    bool secondValid;
    const char* stored;  // field 1's rows, "text:valid"
  };
  const CCase cases[] = {
      {"D1", QStringLiteral("Ann"), QStringLiteral("Bob"), true, "Bob:1"},
      {"D2", QStringLiteral("Ann"), QString(), true, ""},
      {"D3", QStringLiteral("Ann"), QString(), false, ":0"},
      {"D4", std::nullopt, QStringLiteral("Bob"), true, "Bob:1"},
  };
  for (const CCase& c : cases) {
    const Qel::CPtr<IPage> page = f.Page(c.document, 0);
    // Field 2 is read only the first time. Its value must come through the second reading
    // untouched, and this is checked for each case below.
    std::vector<CFieldReading> first{reading(2, QStringLiteral("Zed"), true)};
    if (c.first) first.push_back(reading(1, *c.first, true));
    StorePageReading(page.Get(), first, 60);
    // The second reading holds field 1 alone. For D1 it turns "Ann" into "Bob"; for D4, where the
    // first reading had no field 1, it adds the value.
    StorePageReading(page.Get(), {reading(1, c.second, c.secondValid)}, 60);
  }
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  CRawProject raw(path);
  for (const CCase& c : cases) {
    // Joins the rows of one field, so a leftover first reading would show as a second entry such
    // as "Ann:1,Bob:1". When there is no row group_concat gives NULL, which coalesce turns into
    // the empty string expected for D2; D3's empty invalid value gives ":0".
    const auto rows = [&](int field) {
      return raw
          .Value(
              QStringLiteral("SELECT coalesce(group_concat(v.text || ':' || v.valid, ','), '') FROM qv_field_values v "
                             "JOIN qv_documents d ON d.id = v.document_id WHERE d.name = '%1' AND v.field_id = %2")
                  .arg(QLatin1String(c.document))
                  .arg(field))
          .toString();
    };
    EXPECT_EQ(rows(1), QLatin1String(c.stored)) << c.document;
    EXPECT_EQ(rows(2), QStringLiteral("Zed:1")) << c.document;
  }
}

TEST(EngineRegrouping, DocumentsLockedByAnotherThreadAreRefused) {
  CBatchFixture f;
  Qel::CPtr<IDocument> d1 = f.Doc("D1");
  std::atomic<bool> locked{false}, release{false};
  // The lock has to belong to another thread, since a thread's own lock does not shut it out. The
  // flag is set once the writer exists, and the writer is held until the test raises release.
  QThread* holder = QThread::create([&] {
    CSyncWriter writer(d1.Get(), 1);
    locked = true;
    while (!release) QThread::msleep(1);
    writer.CommitWrite();
  });
  holder->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return locked.load(); }, 10000));
  // The question whether a merge is possible is answered with no, without an exception; the
  // operations themselves throw.
  EXPECT_FALSE(f.batch->GetDocuments()->CanMergeDocuments({d1, f.Doc("D2")}));
  EXPECT_THROW(f.batch->GetDocuments()->DeleteDocuments({d1}), Qel::CError);
  // D3, the target, is free. The call is refused because taking the page away would change D1,
  // which is locked.
  EXPECT_THROW(f.Doc("D3")->InsertPages({f.Page("D1", 0)}, -1), Qel::CError);
  release = true;
  // The thread must have ended before its object is deleted, and the lock must be gone before the
  // state is compared.
  holder->wait();
  delete holder;
  EXPECT_EQ(f.State(), Initial);
}

TEST(EngineRegrouping, BadArgumentsAreTheCallersMistake) {
  CBatchFixture f;
  Qel::CPtr<IBatchDocuments> docs = f.batch->GetDocuments();
  // With five documents the positions run from 0 to 4, so 5 is one too far. Wrong arguments raise
  // CInternalError, where the locks in the test before raise CError.
  EXPECT_THROW(docs->MoveTo(f.Doc("D1").Get(), 5), Qel::CInternalError);
  EXPECT_THROW(f.Doc("D1")->InsertPages({f.Page("D2", 0)}, 3), Qel::CInternalError);
  // The page exists but belongs to D2, and a document deletes only pages of its own.
  EXPECT_THROW(f.Doc("D1")->DeletePages({f.Page("D2", 0)}), Qel::CInternalError);
  // A merge needs more than one document. Asking with a single one is no mistake and is just
  // answered with no.
  EXPECT_FALSE(docs->CanMergeDocuments({f.Doc("D1")}));
  // A second project open beside the first. Its batch must refuse a document that belongs to
  // another project, and the refused transfer must leave the first project as it was.
  CProjectFixture elsewhere;
  Qel::CPtr<IBatch> foreign = elsewhere.workspace->GetBatches()->AddNew("F");
  EXPECT_THROW(foreign->TransferDocuments({f.Doc("D1")}, true, nullptr, nullptr), Qel::CInternalError);
  EXPECT_EQ(f.State(), Initial);
}

// The program renames and moves on the UI thread while a background import writes into the same batch.
TEST(EngineRegrouping, UIWritesDuringABackgroundImportAreAllKept) {
  CBatchFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CArray<Qel::CUnicodeString> files;
  for (int i = 0; i < 80; ++i)
    files.Add(WriteImage(images, QString("new-%1.png").arg(i, 2, 10, QChar('0')), MakeImage(200, 200, i)));
  Qel::CPtr<IDocument> renamed = f.Doc("D1"), d4 = f.Doc("D4");
  Qel::CPtr<IBackgroundTask> task = f.batch->StartAddImageFiles(files, nullptr, 0);
  int round = 0, roundsWhileImporting = 0;
  // Goes on until the import has ended and at least ten rounds are done, so a fast import still
  // gets some edits. A final state other than BTS_Done would end the loop too if it ranks higher,
  // which is why the state is checked again below.
  while (task->GetState() < BTS_Done || round < 10) {
    // Counts the rounds begun while files were still waiting. The check after the loop needs at
    // least one, otherwise the edits and the import never overlapped and the test would show
    // nothing.
    if (task->GetDoneCount() < files.GetSize()) ++roundsWhileImporting;
    Qel::CPtr<IBatchDocuments> docs = f.batch->GetDocuments();
    renamed->SetName(QString("Renamed %1").arg(round));
    // The count is read afresh in each round because the import keeps adding documents. If one
    // arrives between the two calls, the target is no longer the last place but is still a valid
    // one.
    docs->MoveTo(docs->GetAt(0).Get(), docs->GetCount() - 1);
    d4->GetPages()->MoveTo(d4->GetPages()->GetAt(0).Get(), 1);
    ++round;
    // Waits with the event loop running, so events queued for this thread are handled between
    // rounds.
    QTest::qWait(5);
  }
  EXPECT_EQ(task->GetState(), BTS_Done);
  EXPECT_GT(roundsWhileImporting, 0);
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  for (const auto& m : messages) EXPECT_NE(m->GetType(), BTM_Error) << m->GetText().Q().toStdString();
  // The five documents of the fixture and the 80 imported files.
  EXPECT_EQ(f.batch->GetDocuments()->GetCount(), 85);
  // The counter was raised after the last renaming, so the last name carries round - 1.
  EXPECT_EQ(renamed->GetName().Q(), QString("Renamed %1").arg(round - 1));
  // How the moves and the import interleave depends on timing, so no fixed order can be expected.
  // The order seen in memory is compared with the one read back from the file instead.
  const QString state = f.State();
  f.Reopen();
  EXPECT_EQ(f.State(), state);
  EXPECT_EQ(f.batch->GetDocuments()->GetCount(), 85);
}

namespace {

// An A4 page at 300 dpi in colour.
QImage MakeColourA4() {
  QImage image(2480, 3508, QImage::Format_RGB32);
  image.fill(qRgb(250, 250, 240));
  // Paints a blue block over rows 300 to 1699 and columns 200 to 2279 and leaves paper around it.
  // In a preview 256 pixels high that is about rows 22 to 124, which the preview test relies on
  // when it picks its pixels.
  for (int y = 300; y < 1700; ++y)
    for (int x = 200; x < 2280; ++x) reinterpret_cast<QRgb*>(image.scanLine(y))[x] = qRgb(20, 40, 160);
  return image;
}

// A bilevel page compressed with CCITT group 4, the usual scanner output.
QString WriteG4Tiff(const QString& folder, const QString& fileName, int width, int height) {
  const QString path = QDir(folder).filePath(fileName);
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  EXPECT_NE(tiff, nullptr);
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  // With this photometric a 0 bit is white and a 1 bit black, so the 0xff bytes written below are
  // ink and the 0x00 bytes paper.
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  // Puts the whole page into one strip. Compressed rows must be written in sequence, as the loop
  // below does.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
  // One bit for each pixel, rounded up to whole bytes: 2480 pixels take 310 bytes.
  std::vector<uchar> line(size_t((width + 7) / 8));
  for (int y = 0; y < height; ++y) {
    // The top half is black ink, the bottom half white paper.
    std::fill(line.begin(), line.end(), y < height / 2 ? 0xff : 0x00);
    EXPECT_EQ(TIFFWriteScanline(tiff, line.data(), uint32_t(y), 0), 1);
  }
  // Closing writes out the pending strip and the directory; until then the file cannot be read as
  // a TIFF.
  TIFFClose(tiff);
  return path;
}

}  // namespace

TEST(EnginePreview, AColourA4PageGetsAPreviewAtImportReadWithoutTheImage) {
  CProjectFixture f;
  const QString images = QvTest::NewTempDir();
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("B");
  batch->AddImageFiles({WriteImage(images, "a4.jpg", MakeColourA4()), WriteG4Tiff(images, "g4.tif", 2480, 3508)},
                       nullptr, nullptr, nullptr, 0);
  const QString path = f.workspace->GetPath();
  // The project is closed first, so the engine must read the altered rows when it is opened again.
  f.workspace->CloseProject();
  // The stored page images are spoilt: whatever still shows comes from the preview alone.
  CRawProject(path).Exec("UPDATE qv_images SET data = ?", {QByteArray("not an image")});
  f.workspace->OpenProject(path);
  Qel::CPtr<IBatchDocuments> docs = f.workspace->GetBatches()->GetAt(0)->GetDocuments();
  Qel::CPtr<IPage> colour = docs->GetAt(0)->GetPages()->GetAt(0);
  Qel::CPtr<IPage> bilevel = docs->GetAt(1)->GetPages()->GetAt(0);
  EXPECT_THROW(colour->GetImage(), Qel::CError);
  // The image holder answers what can be shown instead of failing.
  EXPECT_TRUE(colour->GetImageHolder(IHK_Primary).isNull());
  // The fallback is a blank page of the right size, so the size is known without decoding the
  // image. Its centre must be pure white, 255; the real page has paper of grey 248 there, since
  // row 1754 lies below the blue block.
  const QImage fallback = colour->GetImageHolder(IHK_Fallback);
  EXPECT_EQ(fallback.size(), colour->GetImageSize());
  EXPECT_EQ(qGray(fallback.pixel(fallback.width() / 2, fallback.height() / 2)), 255);
  EXPECT_EQ(colour->GetImageHolder(IHK_Preview).size(), colour->GetPreviewImage().size());

  const QImage preview = colour->GetPreviewImage();
  ASSERT_FALSE(preview.isNull());
  EXPECT_EQ(preview.height(), 256);
  // 2480 * 256 / 3508 is 180.98, so 181, with one pixel allowed for rounding.
  EXPECT_NEAR(preview.width(), 181, 1);
  EXPECT_FALSE(preview.isGrayscale());
  // Scaled back by 3508 / 256, preview row 80 is about row 1096 of the page, inside the blue
  // block, and row 220 is about row 3015, on the paper.
  const QRgb blue = preview.pixel(90, 80), paper = preview.pixel(90, 220);
  // The page has blue 160 against red 20, a difference of 140. Asking for more than 80 leaves room
  // for JPEG loss and scaling.
  EXPECT_GT(qBlue(blue), qRed(blue) + 80);
  EXPECT_GT(qGray(paper), 230);

  const QImage ink = bilevel->GetPreviewImage();
  ASSERT_EQ(ink.height(), 256);
  // The ink ends at half height, about preview row 128, so row 30 is well inside the black and row
  // 220 well inside the white. The limits allow for some grey from scaling.
  EXPECT_LT(qGray(ink.pixel(90, 30)), 40);
  EXPECT_GT(qGray(ink.pixel(90, 220)), 215);
}

TEST(EngineProperties, BatchDocumentAndPagePropertiesAreStored) {
  CBatchFixture f;
  f.batch->SetPriority(3);
  f.batch->SetFlag(7);
  f.batch->SetComment("Urgent: client waits");
  Qel::CPtr<IBatchType> type = f.workspace->GetBatchTypes()->AddNew("Invoices");
  f.batch->SetBatchType(type->GetId());
  f.batch->GetRegistrationParameters()->SetValue("Scanner", "Front desk");
  f.batch->GetRegistrationParameters()->SetValue("Operator", "Ann");
  // Setting an empty value over "Ann" clears the value but keeps the name, so "Operator=" is
  // expected in the list read back below.
  f.batch->GetRegistrationParameters()->SetValue("Operator", "");
  // A name registered without a value stays registered; only removing it takes it away.
  f.batch->GetRegistrationParameters()->SetValue("Shift", "");
  f.batch->GetRegistrationParameters()->SetValue("Desk", "4");
  f.batch->GetRegistrationParameters()->RemoveAt(f.batch->GetRegistrationParameters()->Find("Desk"));
  Qel::CPtr<IDocument> d2 = f.Doc("D2");
  d2->SetComment("Torn corner");
  d2->SetPriority(4);
  d2->GetRegistrationParameters()->SetValue("Account", "DE-1234");
  Qel::CPtr<IPage> page = f.Page("D2", 1);
  // Taken before the first change of the page, to be compared right after the change and once more
  // after the project has been reopened.
  const int64_t stamp = page->GetChangeStamp();
  page->SetPageType(PT_Attachment);
  EXPECT_GT(page->GetChangeStamp(), stamp);
  page->SetMessages("Skewed", "Faint");
  // Neither this refused type nor the refused priority below may leave a trace: the values read
  // back are still PT_Attachment and 3.
  EXPECT_THROW(page->SetPageType(2), Qel::CInternalError);
  EXPECT_THROW(f.batch->SetPriority(5), Qel::CInternalError);

  // What later stages write, as they write it.
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  // Written straight into the closed project. Of the three assembling errors the middle one has a
  // kind the engine does not know, and it must drop out on reading.
  CRawProject(path).Exec(
      "UPDATE qv_documents SET assembly_errors = ?, access_second = ?, is_recognized = 1, rule_errors = 1, "
      "uncertain_chars = 12 WHERE name = 'D2'",
      {QString(
           R"([{"kind":1,"page":-1,"item":77,"text":"Signature missing"},{"kind":9},{"kind":5,"page":0,"text":"Bad key"}])"),
       QString(R"({"user":"ann","station":"SCAN-2","time":"2026-12-12T10:00:00Z"})")});
  f.workspace->OpenProject(path);
  f.batch = f.workspace->GetBatches()->GetAt(0);

  EXPECT_EQ(f.batch->GetPriority(), 3);
  EXPECT_EQ(f.batch->GetFlag(), 7);
  EXPECT_EQ(f.batch->GetComment(), "Urgent: client waits");
  EXPECT_EQ(f.batch->GetBatchType(), type->GetId());
  EXPECT_EQ(f.batch->GetRegistrationParameters()->GetValue("Scanner"), "Front desk");
  {
    const Qel::CPtr<IRegistrationParameters> parameters = f.batch->GetRegistrationParameters();
    QStringList read;
    for (int i = 0; i < parameters->GetCount(); ++i)
      read << parameters->GetName(i).Q() + "=" + parameters->GetValue(i).Q();
    // The parameters keep the order in which they were first set. Desk is gone, because it was
    // removed and not just emptied.
    EXPECT_EQ(read, (QStringList{"Scanner=Front desk", "Operator=", "Shift="}));
  }
  EXPECT_EQ(f.batch->GetRecognizedCount(), 1);
  EXPECT_EQ(f.batch->GetExportedCount(), 0);
  d2 = f.Doc("D2");
  EXPECT_EQ(d2->GetComment(), "Torn corner");
  EXPECT_EQ(d2->GetPriority(), 4);
  EXPECT_TRUE(d2->IsRecognized());
  // The row was given rule errors and no warnings, so the two answers must be independent of each
  // other.
  EXPECT_TRUE(d2->HasRuleErrors());
  EXPECT_FALSE(d2->HasRuleWarnings());
  EXPECT_EQ(d2->GetUncertainCharCount(), 12);
  EXPECT_EQ(d2->GetRegistrationParameters()->GetValue("Account"), "DE-1234");
  // An entry of an unknown kind is not shown.
  const Qel::CArray<Qel::CPtr<IAssemblingError>> errors = d2->GetAssemblingErrors();
  // Kinds 1 and 5 remain of the three stored entries, so errors[1] is the third one, "Bad key".
  ASSERT_EQ(errors.GetSize(), 2);
  EXPECT_EQ(errors[0]->GetKind(), AEK_MissingItem);
  EXPECT_EQ(errors[0]->GetPageIndex(), -1);
  EXPECT_EQ(errors[0]->GetMissingItem(), 77);
  EXPECT_EQ(errors[1]->GetText(), "Bad key");
  const CAccessRecord second = d2->GetAccessRecord(ARK_Second);
  EXPECT_EQ(second.user, "ann");
  EXPECT_EQ(second.station, "SCAN-2");
  EXPECT_EQ(second.time, QDateTime(QDate(2026, 12, 12), QTime(10, 0), Qt::UTC));
  EXPECT_TRUE(d2->GetAccessRecord(ARK_ModifiedBy).IsEmpty());
  page = f.Page("D2", 1);
  EXPECT_EQ(page->GetPageType(), PT_Attachment);
  EXPECT_EQ(page->GetErrorMessage(), "Skewed");
  EXPECT_EQ(page->GetWarningMessage(), "Faint");
  EXPECT_GT(page->GetChangeStamp(), stamp);

  // A copy takes the properties and parameters along.
  f.batch->CopyDocuments({d2}, 0, nullptr, nullptr);
  // Without an anchor the copy is appended: five documents at 0 to 4, the copy at 5.
  Qel::CPtr<IDocument> copy = f.batch->GetDocuments()->GetAt(5);
  EXPECT_EQ(copy->GetComment(), "Torn corner");
  EXPECT_EQ(copy->GetRegistrationParameters()->GetValue("Account"), "DE-1234");
  EXPECT_EQ(copy->GetPages()->GetAt(1)->GetPageType(), PT_Attachment);
}

// A document's assembling errors and access records as a project file keeps them, written by another program: a
// value longer than any the engine writes is not read at all, a damaged list shows no errors and the batch's
// integrity check names it, and entries that cannot be errors (a page before the first, an item no key can be) are
// left out of a list otherwise read.
TEST(EngineProperties, StoredAssemblingErrorsAndAccessRecordsAreReadWithinTheirBounds) {
  CBatchFixture f;
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  QString entries;
  // Every entry is well formed, but at about 42 characters each the 30000 make a text of over a
  // million characters.
  for (int i = 0; i < 30000; ++i) entries += QStringLiteral(R"({"kind":2,"page":%1,"item":0,"text":""},)").arg(i);
  // JSON allows no comma after the last element. Left in, it would make the list damaged for a
  // reason other than its size.
  entries.chop(1);
  QString tooMany;
  // One entry more than MaxAssemblyErrors, each as short as it can be, so that the number of
  // entries is what goes over the limit.
  for (int i = 0; i < int(MaxAssemblyErrors) + 1; ++i) tooMany += QStringLiteral(R"({"kind":2},)");
  tooMany.chop(1);
  const QString longName(MaxAccessRecordName + 1, QLatin1Char('a'));
  // In D4 the entries left out have a page below -1 or of 4294967296, which would wrap to 0 in 32
  // bits, an item that is huge, negative or fractional, a text that is an object, or are no object
  // at all. Page -1 is allowed, and a missing item reads as 0. In D3 a user that is not a text
  // empties the whole access record, although the station is fine.
  const struct {
    const char* document;
    QString errors;
    QString access;
    QStringList read;  // each error as kind/page/item/text; "damaged" when the list reads as damaged
    QString user;
  } cases[] = {
      {"D1",
       "[" + entries + "]",
       QStringLiteral(R"({"user":"ann","station":"%1"})").arg(QString(5000, 'x')),
       {"damaged"},
       ""},
      {"D2", "[" + tooMany + "]", QStringLiteral(R"({"user":"%1"})").arg(longName), {"damaged"}, ""},
      {"D3", "no list at all", R"({"user":7,"station":"SCAN-1"})", {"damaged"}, ""},
      {"D4",
       R"([{"kind":2,"page":-5},{"kind":1,"item":1e300},{"kind":1,"item":-3},{"kind":1,"item":2.5},)"
       R"({"kind":5,"text":{"x":1}},{"kind":2,"page":4294967296},"entry",{"kind":1,"page":-1,"item":77},)"
       R"({"kind":5,"page":0,"text":"Bad key"}])",
       R"({"user":"bob","station":"SCAN-2","time":"not a time"})",
       {"1/-1/77/", "5/0/0/Bad key"},
       "bob"},
  };
  {
    // The block closes this connection before the engine opens the project again.
    CRawProject raw(path);
    for (const auto& c : cases)
      raw.Exec("UPDATE qv_documents SET assembly_errors = ?, access_second = ? WHERE name = ?",
               {c.errors, c.access, QString(c.document)});
  }
  f.workspace->OpenProject(path);
  f.batch = f.workspace->GetBatches()->GetAt(0);
  Qel::CUnicodeString integrity;
  // One call collects the messages for the whole batch into one string, so each case below
  // searches it for the message with its own document's name.
  EXPECT_FALSE(f.batch->CheckIntegrity(integrity));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    const Qel::CPtr<IDocument> document = f.Doc(c.document);
    QStringList read;
    for (const Qel::CPtr<IAssemblingError>& e : document->GetAssemblingErrors())
      read << QStringLiteral("%1/%2/%3/%4")
                  .arg(e->GetKind())
                  .arg(e->GetPageIndex())
                  .arg(e->GetMissingItem())
                  .arg(e->GetText().Q());
    // Builds the expected message from the same error code and the document's name, so the check
    // does not depend on the wording.
    const QString damaged =
        Qel::CError("ERR_EN_BATCH_DOCUMENT_ASSEMBLY_DAMAGED", {document->GetName()}).GetMessageText().Q();
    // Joined, so that a failure shows the first few errors read rather than thousands.
    const std::string shown = read.join(" | ").left(200).toStdString();
    if (c.read == QStringList{"damaged"}) {
      EXPECT_EQ(shown, "");
      EXPECT_TRUE(integrity.Q().contains(damaged)) << integrity.Q().toStdString();
    } else {
      EXPECT_EQ(shown, c.read.join(" | ").toStdString());
      // Entries left out one by one do not make a list damaged, so D4 must not be named.
      EXPECT_FALSE(integrity.Q().contains(damaged));
    }
    const CAccessRecord access = document->GetAccessRecord(ARK_Second);
    // Cut to 40 characters so that a long name read by mistake does not flood the output; "bob" is
    // unaffected.
    EXPECT_EQ(access.user.Q().left(40).toStdString(), c.user.toStdString());
    EXPECT_EQ(access.IsEmpty(), c.user.isEmpty());
    // Holds for all four cases. D4's record is kept for its user and station although its time
    // cannot be parsed.
    EXPECT_FALSE(access.time.isValid());
  }
  // D5 keeps what the engine wrote: nothing.
  EXPECT_EQ(f.Doc("D5")->GetAssemblingErrorCount(), 0);
  EXPECT_TRUE(f.Doc("D5")->GetAccessRecord(ARK_Second).IsEmpty());
}

TEST(EngineFieldValues, ValuesKeepTheirConfidenceAndComeBackWithAnUndoneMerge) {
  CBatchFixture f;
  Qel::CPtr<IDocument> d4 = f.Doc("D4");
  d4->SetFieldValue(17, "4711", FVT_Number, true, {99, 40, 100, 87});
  // An empty list means that no confidences are known, which is allowed for a text of any length.
  d4->SetFieldValue(18, "31.02.", FVT_Date, false, {});
  d4->SetFieldValue(17, "4712", FVT_Number, true, {99, 41, 100, 88});  // replaces the first
  // A list that is given must have one entry for each character, so one for "ab" is refused; so is
  // a confidence above 100 in the next line.
  EXPECT_THROW(d4->SetFieldValue(19, "ab", FVT_Text, true, {100}), Qel::CInternalError);
  EXPECT_THROW(d4->SetFieldValue(19, "ab", FVT_Text, true, {100, 101}), Qel::CInternalError);
  EXPECT_EQ(f.Doc("D1")->GetFieldValue(17), nullptr);

  f.batch->GetDocuments()->MergeDocuments({f.Doc("D1"), d4}, nullptr);
  EXPECT_TRUE(d4->IsDeleted());
  // Undoes the merge, the last step made, which must bring D4 back together with its field values.
  // They are read after a reopening, so from the file.
  f.workspace->GetUndoStack()->Undo();
  f.Reopen();
  Qel::CPtr<IFieldValue> number = f.Doc("D4")->GetFieldValue(17);
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->GetText(), "4712");
  EXPECT_EQ(number->GetValueType(), FVT_Number);
  EXPECT_TRUE(number->IsValid());
  EXPECT_EQ(number->GetCharConfidence(1), 41);
  EXPECT_EQ(number->GetCharConfidence(3), 88);
  // "4712" has characters 0 to 3, so index 4 is refused.
  EXPECT_THROW(number->GetCharConfidence(4), Qel::CInternalError);
  Qel::CPtr<IFieldValue> date = f.Doc("D4")->GetFieldValue(18);
  ASSERT_NE(date, nullptr);
  EXPECT_FALSE(date->IsValid());
  // The value was stored without confidences, and its characters answer 100; index 5 is the last
  // character of "31.02.".
  EXPECT_EQ(date->GetCharConfidence(5), 100);
  // An emptied field keeps an empty value, not none.
  f.Doc("D4")->SetFieldValue(18, "", FVT_Text, true, {});
  Qel::CPtr<IFieldValue> emptied = f.Doc("D4")->GetFieldValue(18);
  ASSERT_NE(emptied, nullptr);
  EXPECT_TRUE(emptied->IsEmpty());

  // A copy has equal values of its own.
  f.batch->CopyDocuments({f.Doc("D4")}, 0, nullptr, nullptr);
  Qel::CPtr<IDocument> copy = f.batch->GetDocuments()->GetAt(5);
  EXPECT_TRUE(copy->GetFieldValue(17)->IsEqual(number.Get()));
  EXPECT_FALSE(copy->GetFieldValue(18)->IsEqual(number.Get()));
  // Changes the copy and then reads the original, which must still have its own value.
  copy->SetFieldValue(17, "1", FVT_Number, true, {});
  EXPECT_EQ(f.Doc("D4")->GetFieldValue(17)->GetText(), "4712");
}

TEST(EngineLockRecords, AnotherThreadsLockKeepsOthersOutAndNamesItsHolder) {
  CBatchFixture f;
  Qel::CPtr<IDocument> d1 = f.Doc("D1");
  EXPECT_TRUE(d1->GetLockRecord(LRK_OpenedBy).IsEmpty());
  EXPECT_FALSE(d1->IsLockedForAccess(true));
  // The two threads take turns through this number: the holder sets 1 when it has the potential
  // lock and 3 when it has the writer's lock, the test sets 2 to let it go on and 4 to let it
  // finish.
  std::atomic<int> step{0};
  QThread* holder = QThread::create([&] {
    CSyncPotentialWriter potential(d1.Get(), 1);
    step = 1;
    while (step < 2) QThread::msleep(1);
    {
      CSyncWriter writer(d1.Get(), 1);
      step = 3;
      while (step < 4) QThread::msleep(1);
      writer.CommitWrite();
    }
  });
  // One second of slack, so that a time stored without its fraction of a second still passes as
  // not earlier.
  const QDateTime before = QDateTime::currentDateTimeUtc().addSecs(-1);
  holder->start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return step == 1; }, 10000));
  // A potential writer lets others read but not write.
  EXPECT_TRUE(d1->IsLockedForAccess(true));
  // The argument asks about writing when true and about reading when false. The full writer's lock
  // further down shuts out readers too.
  EXPECT_FALSE(d1->IsLockedForAccess(false));
  const CAccessRecord record = d1->GetLockRecord(LRK_OpenedBy);
  EXPECT_FALSE(record.station.IsEmpty());
  EXPECT_GE(record.time, before);
  EXPECT_LE(record.time, QDateTime::currentDateTimeUtc());
  step = 2;
  ASSERT_TRUE(QTest::qWaitFor([&] { return step == 3; }, 10000));
  EXPECT_TRUE(d1->IsLockedForAccess(false));
  // Going from potential writer to writer keeps the record of when the document was opened; it
  // does not start a new one.
  EXPECT_EQ(d1->GetLockRecord(LRK_OpenedBy).time, record.time);
  step = 4;
  holder->wait();
  delete holder;
  EXPECT_FALSE(d1->IsLockedForAccess(true));
  EXPECT_TRUE(d1->GetLockRecord(LRK_OpenedBy).IsEmpty());
  EXPECT_THROW(d1->GetLockRecord(1), Qel::CInternalError);
  // The caller's own lock does not keep the caller out.
  CSyncWriter own(d1.Get(), 1);
  EXPECT_FALSE(d1->IsLockedForAccess(true));
  // The record names the holder even when that is the caller, so it cannot serve to find out
  // whether the caller may write.
  EXPECT_FALSE(d1->GetLockRecord(LRK_OpenedBy).IsEmpty());
  own.CommitWrite();
}

TEST(EngineDocumentDefinitions, DocumentsFollowTheirDefinitionToItsLatestVersion) {
  CBatchFixture f;
  Qel::CPtr<IDocumentTemplate> order = f.workspace->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<IDocument> d1 = f.Doc("D1"), d2 = f.Doc("D2");
  EXPECT_FALSE(d1->GetTemplate());
  EXPECT_FALSE(d1->IsUndefined()) << "a document never analysed is unprocessed, not undefined";
  d1->SetTemplate(order.Get(), 0, 0);
  d2->SetTemplate(order.Get(), 0, 0);
  EXPECT_EQ(d1->GetTemplate().Get(), order.Get());
  EXPECT_FALSE(d1->IsUndefined());
  EXPECT_EQ(d1->GetTemplateVersion(), order->GetVersion());
  d2->SetTemplate(nullptr, 0, 0);
  EXPECT_FALSE(d2->GetTemplate());
  d2->SetTemplate(order.Get(), 0, 0);
  // D1 and D2 are already at the current version and D3 has no definition, so nothing is updated.
  EXPECT_EQ(f.batch->UpdateDocumentsToLatestDefinitions({d1, d2, f.Doc("D3")}, nullptr), 0);

  // The definition is published at a later version meanwhile.
  const QString path = f.workspace->GetPath();
  const qlonglong id = order->GetId();
  f.workspace->CloseProject();
  // Version and published version are set apart on purpose: the documents must go to 3, the
  // published one, and not to 4.
  CRawProject(path).Exec("UPDATE qv_definitions SET version = 4, published_version = 3 WHERE id = ?", {id});
  f.workspace->OpenProject(path);
  f.batch = f.workspace->GetBatches()->GetAt(0);
  Qel::CPtr<CRecordingSink<IDocument>> heard(new CRecordingSink<IDocument>);
  f.batch->GetDocuments()->Advise(heard.Get(), 0);
  // Returns the number of documents changed: D1 and D2, but not D3, which follows no definition.
  // Both are named in one report.
  EXPECT_EQ(f.batch->UpdateDocumentsToLatestDefinitions({f.Doc("D1"), f.Doc("D2"), f.Doc("D3")}, nullptr), 2);
  EXPECT_EQ(heard->calls, QStringList({"changed:D1,changed:D2"}));
  EXPECT_EQ(f.Doc("D1")->GetTemplateVersion(), 3);
  f.batch->GetDocuments()->Unadvise(heard.Get());

  // A deleted definition leaves its documents undefined.
  f.workspace->GetDocumentDefinitions()->DeleteTemplates({f.workspace->GetDocumentDefinitions()->GetAt(0)});
  EXPECT_FALSE(f.Doc("D1")->GetTemplate());
  // With the definition gone there is no version to go to, so the document is passed over without
  // an error.
  EXPECT_EQ(f.batch->UpdateDocumentsToLatestDefinitions({f.Doc("D1")}, nullptr), 0);
}

TEST(EngineRegrouping, DeletingABatchKeepsTheImagesAnUndoStillNeeds) {
  CBatchFixture f;
  Qel::CPtr<IBatch> other = f.workspace->GetBatches()->AddNew("Other");
  // The copy shares D3's image with the original, so deleting this batch must not take away an
  // image that D3 still uses.
  other->CopyDocuments({f.Doc("D3")}, 0, nullptr, nullptr);
  f.batch->GetDocuments()->DeleteDocuments({f.Doc("D1")});
  // Comes while D1 is deleted, when its image is needed only for the undo. The single undo that
  // follows brings D1 back, so deleting the batch leaves no step of its own on the stack.
  f.workspace->GetBatches()->DeleteBatch(other.Get());
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(f.State(), Initial);
  // Loads the images themselves, because the state of the batch would look right even if their
  // data were gone.
  EXPECT_EQ(f.Page("D1", 0)->GetImage().size(), QSize(8, 8));
  EXPECT_EQ(f.Page("D3", 0)->GetImage().size(), QSize(8, 8));
}

namespace {
// Logs the start and end of a run and of each item; the other callbacks do nothing. The answer to
// IsAborted is fixed by the test before the run.
class CRunRecorder : public IBatchProcessCallback {
public:
  bool IsAborted(Qel::IObject*) override { return aborted; }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString& name, int done, int left) override {
    log << QString("start %1 %2 %3").arg(name.Q()).arg(done).arg(left);
  }
  void OnRunStarted(Qel::IObject*) override { log << "run"; }
  void OnRunFinished(Qel::IObject*) override { log << "end"; }
  void OnItemFinished(Qel::IObject* item) override {
    auto* document = dynamic_cast<IDocument*>(item);
    // Reads the batch from the document at the moment of the call, so the log shows whether the
    // document was already in its new batch when it was reported.
    log << "done " + (document ? document->GetBatch()->GetName().Q() + "/" + document->GetName().Q() : QString("?"));
  }
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int) override {}
  void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject*, const Qel::CException&) override { return true; }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override {
    return 0;
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}
  QStringList log;
  bool aborted = false;
};
}  // namespace

TEST(EngineRegrouping, ARunHearsEachDocumentAfterItsCommitAndACancelWritesNothing) {
  CBatchFixture f;
  Qel::CPtr<IBatch> other = f.workspace->GetBatches()->AddNew("Other");
  CRunRecorder cancelled;
  cancelled.aborted = true;
  other->TransferDocuments({f.Doc("D2"), f.Doc("D1")}, true, &cancelled, nullptr);
  // The cancel is there from the beginning, so not even the start of the run is reported.
  EXPECT_TRUE(cancelled.log.isEmpty());
  EXPECT_EQ(f.State(), Initial);

  CRunRecorder moved, copied;
  other->TransferDocuments({f.Doc("D2"), f.Doc("D1")}, true, &moved, nullptr);
  // Both documents are started before either is reported done, and by then both belong to Other.
  // The numbers after a name are items done and items left.
  EXPECT_EQ(moved.log, QStringList({"run", "start D2 0 2", "start D1 1 1", "done Other/D2", "done Other/D1", "end"}));
  // Position 1 in Other is D1, which was moved there second. The document reported as done is the
  // new copy in B, appended after D5.
  f.batch->CopyDocuments({other->GetDocuments()->GetAt(1)}, 0, &copied, nullptr);
  EXPECT_EQ(copied.log, QStringList({"run", "start D1 0 1", "done B/D1", "end"}));
  EXPECT_EQ(f.State(), "D3:D3 | D4:D4 (1),D4 (2) | D5:D5 | D1:D1");
}

}  // namespace QV_FILE_NS
