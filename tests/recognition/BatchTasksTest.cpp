// The batch's own analysis, assembly and recognition with the recognition layer installed behind them: a definition
// of two sections (a delivery note and its expense claim) drawn here, scanned pages imported, matched, assembled into
// documents, read in the foreground and as background tasks, with the fingerprints kept in the project.

#include "BatchProcessing.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "QelError.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TestSupport.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace Recognition;

namespace {

// Pages as scanned: delivery notes with their claims, except the second note, whose claim was left out.
enum class EScan { Note1, Note2, Claim };
// The order fixes the expected results. Until assembly, scan i is the single page of document i.
// Assembly then groups the five into note with claim, note alone, and note with claim, which gives
// page counts of 2, 1 and 2.
const EScan kScans[] = {EScan::Note1, EScan::Claim, EScan::Note2, EScan::Note1, EScan::Claim};

// Each test starts from a new project with five one-page documents, none of them analysed yet.
// Section and field ids are kept as plain numbers, while the page templates are objects of the
// project as first opened, so a test that closes and reopens it fetches them again.
class BatchTasks : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    CProcessingOptions options;
    options.taskWorkers = 2;
    InstallBatchProcessor(options);
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Claims", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Delivery with claim");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    // The note's section comes before the claim's in the definition. The test that reopens the
    // project relies on this when it takes sections 0 and 1 by index.
    ISectionTemplate* note = QvTest::FirstSection(definition.Get());
    note->SetName("Note");
    auto* claim = dynamic_cast<ISectionTemplate*>(nodes->CreateNode(TNT_Section, "Claim").Get());
    noteSection = note->GetId();
    claimSection = claim->GetId();
    // The field ids come back in the same order as the values of a filling, so noteFields[3] goes
    // with values[3]. No test needs the claim's field ids, hence the null on the next line.
    notePage = QvTest::AddFormPage(note, folder, "Note", QvTest::DeliveryNote(), &noteFields);
    claimPage = QvTest::AddFormPage(claim, folder, "Claim", QvTest::ExpenseClaim(), nullptr);

    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    Qel::CArray<Qel::CUnicodeString> files;
    int n = 0;
    for (EScan scan : kScans) {
      const QString name = QStringLiteral("scan%1.png").arg(++n);
      // Here n has already been raised, so it runs from 1 to 5. Odd scans get 300 dpi and a last
      // value of 0, even ones 200 dpi and 1. Scan 2, for example, becomes {200, (1, 2), 1.0} and
      // scan 3 {300, (-1, -1), 0.0}. Scans 1 and 4 carry the same filled note but differ in
      // resolution and placement, so they cannot be matched as identical images.
      const QvTest::CPlacement placement{n % 2 ? 300 : 200, QPointF(n % 3 - 1.0, 2.0 - n % 2 * 3), n % 2 ? 0.0 : 1.0};
      files.Add(scan == EScan::Claim ? QvTest::SavePage(folder, name, &QvTest::ExpenseClaim(), nullptr, placement)
                                     : QvTest::SavePage(folder, name, &QvTest::DeliveryNote(),
                                                        &fillings[scan == EScan::Note1 ? 0 : 1], placement));
    }
    batch = workspace->GetBatches()->AddNew("Post");
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    // Each file has to become a document of its own, because Doc and PageOf are called with the
    // scan's index. A failure here skips the test body, but TearDown still runs.
    ASSERT_EQ(batch->GetDocuments()->GetCount(), 5);
    workspace->GetUndoStack()->Clear();
  }
  void TearDown() override {
    // A test may have closed the project itself, so it is closed only if still open. The processor
    // belongs to the process and not to the workspace, and is taken out so that it does not carry
    // over into the next test.
    if (workspace->IsOpen()) workspace->CloseProject();
    SetBatchProcessor(nullptr);
  }

  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }
  Qel::CPtr<IPage> PageOf(int i) const { return Doc(i)->GetPages()->GetAt(0); }
  Qel::CArray<Qel::CPtr<IBatchItem>> Whole() const { return {Qel::CPtr<IBatchItem>(batch.Get())}; }
  // Collected anew on each call, since assembly changes the list: five documents before it, three
  // after.
  Qel::CArray<Qel::CPtr<IDocument>> All() const {
    Qel::CArray<Qel::CPtr<IDocument>> all;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) all.Add(Doc(i));
    return all;
  }
  // Any state other than waiting or running counts as ended, so a wait on this also returns when a
  // task fails, and the state check after the wait tells how it ended.
  static bool Ended(IBackgroundTask* task) {
    return task->GetState() != BTS_Waiting && task->GetState() != BTS_Running;
  }
  // Returns the keys and not the texts, so the tests do not depend on wording or language. Callers
  // compare the whole list, so an extra message or another order fails them.
  static QStringList Messages(IBackgroundTask* task) {
    Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
    task->GetMessages(messages, 0, -1);
    QStringList texts;
    for (const auto& m : messages) texts << m->GetError().Key().Q();
    return texts;
  }

  QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  int64_t noteSection = 0, claimSection = 0;
  Qel::CPtr<IPageTemplate> notePage, claimPage;
  std::vector<int64_t> noteFields;
  Qel::CPtr<IBatch> batch;
};

TEST_F(BatchTasks, AssemblyReportsTheClaimThatWasLeftOut) {
  // The false leaves assembly out: the documents keep one page each, and page i can still be
  // compared with kScans[i].
  EXPECT_TRUE(batch->AnalyzeItems(Whole(), false, nullptr, 0));
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PageOf(i)->GetSection(), kScans[i] == EScan::Claim ? claimSection : noteSection);
  }
  EXPECT_EQ(batch->GetAssembledCount(), 0) << "analysis without assembly";

  EXPECT_TRUE(batch->AssembleDocuments(All(), nullptr, true, 0));
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 3);
  const int pages[] = {2, 1, 2};
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_EQ(Doc(d)->GetPages()->GetCount(), pages[d]);
    EXPECT_TRUE(Doc(d)->IsAssembled());
    ASSERT_TRUE(Doc(d)->GetTemplate());
    EXPECT_EQ(Doc(d)->GetTemplate()->GetId(), definition->GetId());
  }
  EXPECT_EQ(Doc(0)->GetAssemblingErrorCount(), 0);
  EXPECT_EQ(Doc(2)->GetAssemblingErrorCount(), 0);
  // Document 1 is the note without a claim. Its error has no page to point at, hence the page
  // index of -1, and names the absent section by id instead.
  const Qel::CArray<Qel::CPtr<IAssemblingError>> errors = Doc(1)->GetAssemblingErrors();
  ASSERT_EQ(errors.GetSize(), 1);
  EXPECT_EQ(errors[0]->GetKind(), AEK_MissingItem);
  EXPECT_EQ(errors[0]->GetPageIndex(), -1);
  EXPECT_EQ(errors[0]->GetMissingItem(), claimSection);

  // Reading the assembled documents fills the note's fields of each.
  EXPECT_TRUE(batch->RecognizeItems(Whole(), 0, nullptr, 0));
  EXPECT_EQ(batch->GetRecognizedCount(), 3);
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  // Document 1 holds the Note2 scan, which was drawn with the second filling, so its text is
  // compared with fillings[1].
  EXPECT_EQ(Doc(1)->GetFieldValue(noteFields[3])->GetText().Q(), fillings[1].values[3]);

  // Clearing the analysis puts the documents back as before it (their grouping stays: undo takes it back).
  batch->ClearAnalysisResults(All(), nullptr);
  EXPECT_EQ(batch->GetAssembledCount(), 0);
  EXPECT_EQ(batch->GetAnalyzedCount(), 0);
  for (int d = 0; d < 3; ++d) {
    EXPECT_FALSE(Doc(d)->GetTemplate());
    EXPECT_FALSE(Doc(d)->IsUndefined()) << "not analysed any more";
    EXPECT_EQ(Doc(d)->GetAssemblingErrorCount(), 0);
    // Section 0 stands for a page without a match.
    EXPECT_EQ(Doc(d)->GetPages()->GetAt(0)->GetSection(), 0);
  }
  EXPECT_TRUE(Doc(1)->GetFieldValue(noteFields[3])) << "clearing the analysis keeps the values read";
  // The two clearings are independent: the values outlived the first one, and it takes this call
  // to remove them.
  batch->ClearRecognitionResults(All(), nullptr);
  EXPECT_EQ(batch->GetRecognizedCount(), 0);
  EXPECT_FALSE(Doc(1)->GetFieldValue(noteFields[3]));
  EXPECT_EQ(Doc(1)->GetRecognizedCharCount(), 0);
}

TEST_F(BatchTasks, PagesAnalysedWithAChosenSectionMatchOnlyItsPageTemplates) {
  Qel::CPtr<ITemplateNode> claim = definition->GetTemplateNodes()->FindById(claimSection);
  // The first scan is a note: against the claim's section alone it stays unmatched.
  EXPECT_TRUE(batch->AnalyzePagesWithTemplate({PageOf(0)}, claim.Get(), 0, nullptr));
  // The page matches nothing, yet its document still gets the definition that the chosen section
  // belongs to. The choice settles the definition, and matching settles only the page's section.
  EXPECT_EQ(PageOf(0)->GetSection(), 0);
  ASSERT_TRUE(Doc(0)->GetTemplate());
  EXPECT_EQ(Doc(0)->GetTemplate()->GetId(), definition->GetId());
  EXPECT_FALSE(Doc(1)->GetTemplate()) << "only the documents of the pages chosen";

  // Given the definition itself, matching may use both sections, so page 0, unmatched a moment
  // ago, now finds the note. Page 2 is not in the list and stays at section 0.
  EXPECT_TRUE(batch->AnalyzePagesWithTemplate({PageOf(0), PageOf(1)}, definition.Get(), 0, nullptr));
  EXPECT_EQ(PageOf(0)->GetSection(), noteSection);
  EXPECT_EQ(PageOf(1)->GetSection(), claimSection);
  EXPECT_EQ(PageOf(2)->GetSection(), 0);
  // The definition was the user's choice: clearing the analysis keeps it.
  batch->ClearAnalysisResults({Doc(0)}, nullptr);
  EXPECT_EQ(PageOf(0)->GetSection(), 0);
  EXPECT_FALSE(Doc(0)->IsUndefined());
}

TEST_F(BatchTasks, AnalysisAsABackgroundTaskCommitsEveryPageAndAssembles) {
  Qel::CPtr<IBackgroundTask> task = batch->StartAnalyzeTask(Whole(), true, 0, 0);
  // qWaitFor runs the event loop while it waits, so events meant for this thread are still
  // delivered. The limit is 120000 ms, and running into it fails the test.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(task.Get()); }, 120000));
  EXPECT_EQ(task->GetState(), BTS_Done) << Messages(task.Get()).join(' ').toStdString();
  EXPECT_EQ(task->GetDoneCount(), 5);
  EXPECT_EQ(task->GetLeftCount(), 0);
  EXPECT_EQ(task->GetProgress(), 100);
  EXPECT_EQ(Messages(task.Get()), QStringList({"MSG_RCG_ANALYSIS_FINISHED"}));
  EXPECT_EQ(batch->GetAnalyzedCount(), 5);
  // Assembly after the analysis checks each document as it stands: a note alone lacks its claim.
  EXPECT_EQ(batch->GetAssembledCount(), 5);
  // Unlike AssembleDocuments in the first test, this assembly does not regroup pages. Five
  // documents of one page remain, so the note lacks a claim and the claim lacks a note.
  EXPECT_EQ(Doc(0)->GetAssemblingErrorCount(), 1);
  EXPECT_EQ(Doc(1)->GetAssemblingErrorCount(), 1) << "a claim alone lacks its note";
  EXPECT_EQ(PageOf(3)->GetPageTemplate(), notePage->GetId());
}

TEST_F(BatchTasks, ARecognitionTaskCommitsPageByPageAndStopsWhenCancelled) {
  CProcessingOptions options;
  // With one worker the pages are taken in order and at most one is in progress when the cancel
  // arrives. With more workers, neither the limit of told + 1 nor the loop over the first
  // documents below would have to hold.
  options.taskWorkers = 1;
  // Both runs below share this object, so its count adds up over them: 2 at the end means one
  // fingerprint for each page template and none made twice.
  auto fingerprints = std::make_shared<CTemplateFingerprints>();
  std::vector<Qel::CPtr<IBatchItem>> items{Qel::CPtr<IBatchItem>(batch.Get())};
  Qel::CPtr<IBackgroundTask> task = StartRecognitionTask(batch.Get(), items, fingerprints, options, true, 0);
  // The second condition ends the wait if the task stops before a page is done, instead of sitting
  // out the timeout.
  ASSERT_TRUE(QTest::qWaitFor([&] { return task->GetDoneCount() >= 1 || Ended(task.Get()); }, 120000));
  task->Cancel();
  // What the UI thread was told of is already in the file, seen by another connection.
  const int told = task->GetDoneCount();
  {
    // The inner block makes sure that the handle and the query are destroyed before removeDatabase
    // is called, since Qt warns about a connection still in use. No events are run between reading
    // told and these queries.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "reader");
    db.setDatabaseName(workspace->GetPath());
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT COUNT(*) FROM qv_pages WHERE page_template_id <> 0"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), told);
    // Documents are counted once each, as one document can hold values for several fields. With
    // one page per document, the number must equal the pages done.
    ASSERT_TRUE(q.exec("SELECT COUNT(DISTINCT document_id) FROM qv_field_values"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), told);
    q.finish();
    db.close();
  }
  QSqlDatabase::removeDatabase("reader");
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(task.Get()); }, 120000));
  EXPECT_EQ(task->GetState(), BTS_Cancelled);
  // A cancel lets at most the page already started finish.
  EXPECT_LE(task->GetDoneCount(), told + 1);
  // If all five pages were done despite the cancel, the second run would have nothing left to
  // prove.
  EXPECT_LT(task->GetDoneCount(), 5);
  EXPECT_EQ(batch->GetRecognizedCount(), task->GetDoneCount());
  // A cancelled run still reports that recognition finished, after the message about the cancel.
  EXPECT_EQ(Messages(task.Get()), QStringList({"MSG_RCG_TASK_CANCELLED", "MSG_RCG_RECOGNITION_FINISHED"}));
  for (int d = 0; d < task->GetDoneCount(); ++d) {
    EXPECT_TRUE(Doc(d)->IsRecognized()) << d;
    EXPECT_EQ(PageOf(d)->GetSection(), kScans[d] == EScan::Claim ? claimSection : noteSection) << d;
  }
  EXPECT_FALSE(Doc(4)->IsRecognized());
  EXPECT_EQ(PageOf(4)->GetPageTemplate(), 0);

  // The rest is read by a second run, which finds the fingerprints made.
  Qel::CPtr<IBackgroundTask> rest = StartRecognitionTask(batch.Get(), items, fingerprints, options, true, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return Ended(rest.Get()); }, 120000));
  EXPECT_EQ(rest->GetState(), BTS_Done) << Messages(rest.Get()).join(' ').toStdString();
  EXPECT_EQ(batch->GetRecognizedCount(), 5);
  EXPECT_EQ(fingerprints->MadeCount(), 2);
}

TEST_F(BatchTasks, TemplateFingerprintsAreKeptInTheProjectUntilTheImageChanges) {
  CRecognitionPool pool(2);
  const std::vector<Qel::CPtr<IPageTemplate>> templates{notePage, claimPage};
  CTemplateFingerprints first;
  // The results follow the order of the templates passed in: index 0 is the note, index 1 the
  // claim. The empty options stand for the defaults, which the last part of the test departs from.
  std::vector<const CPageFingerprint*> prints = first.Get(templates, pool, {});
  ASSERT_TRUE(prints[0] && prints[1]);
  EXPECT_EQ(first.MadeCount(), 2);
  // Later runs use other objects, so fingerprints are compared by their serialised bytes and not
  // by pointer.
  const QByteArray note = prints[0]->Serialize();

  // Another run, after the project was closed and opened again, finds them in the project.
  const QString path = workspace->GetPath();
  workspace->CloseProject();
  workspace->OpenProject(path);
  definition = workspace->GetDocumentDefinitions()->GetAt(0);
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  const std::vector<Qel::CPtr<IPageTemplate>> reopened{
      dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get())->GetPageTemplates()->GetAt(0),
      dynamic_cast<ISectionTemplate*>(sections->GetAt(1).Get())->GetPageTemplates()->GetAt(0)};
  CTemplateFingerprints second;
  prints = second.Get(reopened, pool, {});
  // The count covers only fingerprints that this object had to make. Those found in the project
  // leave it at 0.
  EXPECT_EQ(second.MadeCount(), 0);
  ASSERT_TRUE(prints[0] && prints[1]);
  EXPECT_EQ(prints[0]->Serialize(), note);
  const QByteArray claim = prints[1]->Serialize();

  // A new image of the claim's page makes its fingerprint again, and only that one.
  QvTest::CFilling filled{{"A. Person", "Sales", "Leeds", "Fair", "12.00"},
                          {QvTest::ECheckDrawing::Filled, QvTest::ECheckDrawing::Empty},
                          {}};
  reopened[1]->ReplaceImage(
      QvTest::SavePng(folder, "claim2.png", QvTest::DrawPage(QvTest::ExpenseClaim(), &filled, {300, {}, 0})));
  CTemplateFingerprints third;
  const QByteArray remade = third.Get(reopened, pool, {})[1]->Serialize();
  EXPECT_EQ(third.MadeCount(), 1);
  EXPECT_NE(remade, claim);
  // An object that held the old one takes the new one from the project.
  EXPECT_EQ(second.Get(reopened, pool, {})[1]->Serialize(), remade);
  EXPECT_EQ(second.MadeCount(), 0);

  // Another way of making them does not take these.
  CAnalysisOptions coarser;
  // Only the note is asked for below, and its image never changed, so the one fingerprint made can
  // only be due to this different setting.
  coarser.wordPassDpi = 100;
  CTemplateFingerprints other;
  other.Get({reopened[0]}, pool, coarser);
  EXPECT_EQ(other.MadeCount(), 1);
}

TEST_F(BatchTasks, ClosingTheProjectStopsARunningTask) {
  Qel::CPtr<IBackgroundTask> task = batch->StartRecognitionTask(Whole(), 2, 2, 0);
  // Nothing waits between start and close, so the task may be waiting or already running at this
  // point.
  workspace->CloseProject();
  // No events are run before these checks, so the close itself has to end the task before it
  // returns. The task object is still held here and can be asked for its state after its project
  // is gone.
  EXPECT_FALSE(task->IsValid());
  EXPECT_TRUE(Ended(task.Get()));
}

}  // namespace

}  // namespace QV_FILE_NS
