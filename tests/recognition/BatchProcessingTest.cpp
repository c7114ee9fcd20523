// Analysis and recognition of a real project's batch: a definition whose page template is drawn here, filled
// pages imported into the batch, matched, read, and the results cleared again.

#include "BatchProcessing.h"
#include "BlockRereading.h"
#include "DocumentTree.h"
#include "EngineDefinitions.h"
#include "EngineFieldSettings.h"
#include "EngineResults.h"
#include "EngineTextRecognition.h"
#include "EngineVerification.h"
#include "EngineUserLanguages.h"
#include "Languages.h"
#include "ProcessingJob.h"
#include "TextRecognizer.h"
#include "PageAnalysis.h"
#include "EngineObjects.h"
#include "QelError.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTest>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace Recognition;

namespace {

// A definition of one section whose page template is the form drawn at 300 dpi, one field per block of the form.
struct CDefinedForm {
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> page;
  // Later code finds a field by position alone. With T text fields and C check boxes, the text
  // fields sit at 0 to T-1, the check boxes at T to T+C-1 and the barcodes from T+C on. A change
  // in the order of the form's blocks shifts the indexes that the tests use.
  std::vector<int64_t> fields;  // in the order of the form's blocks: fields, check boxes, barcodes
};

// AddFormPage draws the form, puts it into the definition's first section and writes the ids of
// the created fields through its last argument. The returned pointers refer to objects of the open
// project, so tests that reopen it keep ids and look the objects up again where they need them.
CDefinedForm Define(IProject* workspace, const QString& folder, const QString& name, const QvTest::CForm& form) {
  CDefinedForm defined;
  defined.definition = workspace->GetDocumentDefinitions()->AddNew(name);
  defined.page =
      QvTest::AddFormPage(QvTest::FirstSection(defined.definition.Get()), folder, name, form, &defined.fields);
  return defined;
}

// One simulated scan. The placement holds the resolution, the shift in millimetres and the turn in
// degrees. A row's position in kDeliveryNotes is also the index of its document in the batch, so
// tests go from document d to its expected text through kDeliveryNotes[d].filling.
struct CScanned {
  // An index into DeliveryNoteFillings(). SetUp and the tests use it unchecked, so a row of
  // kDeliveryNotes has to name an existing filling.
  int filling;  // -1: none
  QvTest::CPlacement placement;
};
// Filled delivery notes, shifted a few millimetres, turned, at 300 and 200 dpi.
const CScanned kDeliveryNotes[] = {
    {0, {300, QPointF(3.0, 2.5), 0.0}},
    {1, {300, QPointF(-2.5, 3.5), 1.0}},
    {1, {200, QPointF(2.0, -3.0), -1.0}},
};

// Gives each test a new project with two definitions and a batch of five one-page documents.
// Documents 0 to 2 are filled delivery notes, 3 is an expense claim left unfilled and 4 is a blank
// page. Four pages can therefore be matched and read, which is where the recurring 4 and 5 in the
// expectations come from.
class BatchProcessing : public testing::Test {
protected:
  void SetUp() override {
    // The project is created by its class name on the next line, so the classes have to be
    // registered by then.
    RegisterEngineClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Forms", 0);
    delivery = Define(workspace.Get(), folder, "Delivery note", QvTest::DeliveryNote());
    claim = Define(workspace.Get(), folder, "Expense claim", QvTest::ExpenseClaim());
    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    // The order in which files are added here decides the document indexes that the tests rely on.
    // New pages belong at the end, or the indexes in the tests have to change with them.
    Qel::CArray<Qel::CUnicodeString> files;
    int n = 0;
    for (const CScanned& scanned : kDeliveryNotes)
      files.Add(QvTest::SavePage(folder, QStringLiteral("note%1.png").arg(++n), &QvTest::DeliveryNote(),
                                 &fillings[scanned.filling], scanned.placement, QImage::Format_Grayscale8));
    // The claim has no filling, yet it still counts as a matched and recognised page later:
    // matching rests on the printed form, and a form without entries can be read too.
    files.Add(QvTest::SavePage(folder, "claim.png", &QvTest::ExpenseClaim(), nullptr, {300, {1.5, -2}, 0.5}));
    files.Add(QvTest::SavePage(folder, "blank.png", nullptr, nullptr, {300, {}, 0}));
    batch = workspace->GetBatches()->AddNew("Post");
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    // Three notes, the claim and the blank page make five documents, one for each image. A fatal
    // failure here keeps GoogleTest from running the test body, so the bodies can index documents
    // 0 to 4 without checking.
    ASSERT_EQ(batch->GetDocuments()->GetCount(), 5);
  }
  void TearDown() override { workspace->CloseProject(); }

  // Fetches the document from the current batch at each call and caches nothing. After a project
  // is reopened it is enough to assign batch anew, and Doc and PageOf then answer from the
  // reopened project.
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }
  Qel::CPtr<IPage> PageOf(int i) const { return Doc(i)->GetPages()->GetAt(0); }
  // Names the batch itself as the one item, so a run takes in whatever documents the batch holds
  // at that moment. Tests that want a single document build their own list from Doc(i) or
  // PageOf(i).
  std::vector<Qel::CPtr<IBatchItem>> Whole() const { return {Qel::CPtr<IBatchItem>(batch.Get())}; }

  QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace;
  CDefinedForm delivery, claim;
  Qel::CPtr<IBatch> batch;
  // Two workers, so pages really are processed side by side. The cancel test takes its upper bound
  // from GetWorkerCount(), and keeps a margin below four pages only while this number stays at two
  // or less.
  CRecognitionPool pool{2};
  // Shared by the runs within one test. Tests that must show a result does not hang on what is
  // already held here pass an empty object of their own.
  CTemplateFingerprints fingerprints;
};

// Cancels once the given number of pages is finished.
class CCancellingProgress : public IBatchProcessCallback {
public:
  // The limit is compared with the count of finished items. A limit of 0 is cancelled from the
  // start, 1 cancels as soon as one page is done, and 1000 is out of reach for these small
  // batches, which makes the object a plain recorder.
  explicit CCancellingProgress(int cancelAfter) : m_cancelAfter(cancelAfter) {}
  bool IsAborted(Qel::IObject*) override { return finished >= m_cancelAfter; }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString&, int, int) override {}
  // Goes up at the start of a run and down at its end, so a value of 0 afterwards shows that
  // starts and ends were paired, also when the run was cancelled.
  void OnRunStarted(Qel::IObject*) override { ++runs; }
  void OnRunFinished(Qel::IObject*) override { --runs; }
  void OnItemFinished(Qel::IObject*) override { ++finished; }
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int percent) override { lastPercent = percent; }
  void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
  // Keeps the message so that a test can print it on failure. An error reported here does not fail
  // a test by itself: the test has to look at errors.
  bool ReportError(Qel::IObject*, const Qel::CException& error) override {
    errors << error.GetMessageText().Q();
    return true;
  }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override {
    return 0;
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}

  int finished = 0, runs = 0, lastPercent = -1;
  QStringList errors;

private:
  int m_cancelAfter;
};

// Follows the batch through its whole cycle: a read that finds nothing to do, analysis, reading,
// clearing of two documents and clearing of the rest. Each stage relies on the state left by the
// one before, so the blocks cannot be reordered.
TEST_F(BatchProcessing, PagesAreMatchedReadAndClearedAgain) {
  // Nothing is read before the pages are matched to a page template.
  EXPECT_EQ(RecognizeItems(Whole(), pool, fingerprints, nullptr), 0);
  EXPECT_EQ(batch->GetRecognizedCount(), 0);

  CCancellingProgress progress(1000);
  // The result counts matched pages, while the progress and GetAnalyzedCount() count handled ones.
  // The blank page is finished and analysed without a match, hence 4 here and 5 in the other two.
  EXPECT_EQ(AnalyzeItems(Whole(), pool, fingerprints, &progress), 4);
  EXPECT_EQ(progress.runs, 0);
  EXPECT_EQ(progress.finished, 5);
  const int64_t deliverySection = delivery.page->GetSection()->GetId();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(PageOf(i)->GetPageTemplate(), delivery.page->GetId());
    EXPECT_EQ(PageOf(i)->GetSection(), deliverySection);
    // Fatal, because the next line goes through the pointer.
    ASSERT_TRUE(Doc(i)->GetTemplate());
    EXPECT_EQ(Doc(i)->GetTemplate()->GetId(), delivery.definition->GetId());
  }
  EXPECT_EQ(PageOf(3)->GetPageTemplate(), claim.page->GetId());
  // An id of 0 stands for no page template and no section. The same value is expected again after
  // the analysis is cleared.
  EXPECT_EQ(PageOf(4)->GetPageTemplate(), 0);
  EXPECT_EQ(PageOf(4)->GetSection(), 0);
  EXPECT_FALSE(Doc(4)->GetTemplate());
  EXPECT_EQ(batch->GetAnalyzedCount(), 5);

  EXPECT_EQ(RecognizeItems(Whole(), pool, fingerprints, &progress), 4);
  EXPECT_TRUE(progress.errors.isEmpty()) << progress.errors.join('\n').toStdString();
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  const QvTest::CForm& form = QvTest::DeliveryNote();
  // Errors are summed over the three notes and judged together at the end, so one poor character
  // in a short field does not fail the test. With 300 characters, 5 wrong give 0.983 and pass,
  // while 7 wrong give 0.977 and fail.
  int characters = 0, wrong = 0;
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    const QvTest::CFilling& filling = fillings[kDeliveryNotes[d].filling];
    // Declared outside the loops because it runs on through text fields, check boxes and barcodes,
    // matching the order of delivery.fields. The loops below advance it together with their own
    // counters, so leaving one out would shift the ids of the next.
    size_t f = 0;
    for (; f < form.fields.size(); ++f) {
      Qel::CPtr<IFieldValue> value = Doc(d)->GetFieldValue(delivery.fields[f]);
      ASSERT_TRUE(value);
      characters += int(filling.values[f].size());
      // An edit distance counts a missing or extra character once. A comparison by position would
      // call the whole rest of the value wrong after one dropped letter.
      wrong += QvTest::EditDistance(value->GetText().Q(), filling.values[f]);
    }
    for (size_t c = 0; c < form.checkboxes.size(); ++c, ++f) {
      Qel::CPtr<IFieldValue> value = Doc(d)->GetFieldValue(delivery.fields[f]);
      ASSERT_TRUE(value);
      const QvTest::ECheckDrawing drawn = filling.checks[c];
      // A light tick may be read as either state, so its text is not checked, just that its
      // confidence is 0. Clear marks and empty boxes must give "1" or "0" with confidence 100.
      if (drawn == QvTest::ECheckDrawing::LightTick) {
        EXPECT_EQ(value->GetCharConfidence(0), 0) << "a light tick is left to verification";
      } else {
        EXPECT_EQ(value->GetText().Q(), drawn == QvTest::ECheckDrawing::Empty ? "0" : "1") << c;
        EXPECT_EQ(value->GetCharConfidence(0), 100);
      }
    }
    for (size_t b = 0; b < form.barcodes.size(); ++b, ++f)
      EXPECT_EQ(Doc(d)->GetFieldValue(delivery.fields[f])->GetText().Q(), filling.barcodes[b]);
    EXPECT_TRUE(Doc(d)->IsRecognized());
    EXPECT_GT(Doc(d)->GetRecognizedCharCount(), 100);
  }
  EXPECT_GE(1.0 - double(wrong) / characters, 0.98) << wrong << " of " << characters << " characters wrong";
  // The first filling has a light tick: its document has an uncertain character.
  EXPECT_GE(Doc(0)->GetUncertainCharCount(), 1);
  EXPECT_TRUE(Doc(3)->IsRecognized());
  EXPECT_FALSE(Doc(4)->IsRecognized()) << "a page of no definition is not read";
  EXPECT_EQ(batch->GetRecognizedCount(), 4);

  // One item is a document and the other a page, to show that both kinds lead to the document
  // whose values are cleared. Two of the four recognised documents lose their results, which
  // leaves the 2 expected below.
  ClearRecognitionResults({Qel::CPtr<IBatchItem>(Doc(0).Get()), Qel::CPtr<IBatchItem>(PageOf(1).Get())});
  for (int d = 0; d < 2; ++d) {
    EXPECT_FALSE(Doc(d)->GetFieldValue(delivery.fields[0]));
    EXPECT_FALSE(Doc(d)->IsRecognized());
    EXPECT_EQ(Doc(d)->GetRecognizedCharCount(), 0);
    EXPECT_EQ(Doc(d)->GetUncertainCharCount(), 0);
  }
  EXPECT_TRUE(Doc(2)->GetFieldValue(delivery.fields[0])) << "only the documents asked for are cleared";
  EXPECT_EQ(batch->GetRecognizedCount(), 2);
  EXPECT_EQ(PageOf(0)->GetPageTemplate(), delivery.page->GetId()) << "clearing recognition keeps the analysis";

  // Recognition and analysis are cleared by separate calls. The checks above show that the first
  // leaves the page template in place, so both are needed to bring the pages back to their
  // imported state.
  ClearRecognitionResults(Whole());
  ClearAnalysisResults(Whole());
  EXPECT_EQ(batch->GetRecognizedCount(), 0);
  EXPECT_EQ(batch->GetAnalyzedCount(), 0);
  for (int d = 0; d < 5; ++d) {
    EXPECT_EQ(PageOf(d)->GetPageTemplate(), 0);
    EXPECT_EQ(PageOf(d)->GetSection(), 0);
    EXPECT_FALSE(Doc(d)->GetFieldValue(delivery.fields[0]));
  }
}

TEST_F(BatchProcessing, ResultsOutliveTheProjectFileBeingReopened) {
  // Just document 0 goes through analysis and reading. Document 1 stays untouched as a control, so
  // that the last check can tell stored results from results made again for the whole batch.
  AnalyzeItems({Qel::CPtr<IBatchItem>(Doc(0).Get())}, pool, fingerprints, nullptr);
  RecognizeItems({Qel::CPtr<IBatchItem>(Doc(0).Get())}, pool, fingerprints, nullptr);
  // Path and text are copied into plain strings while the project is open, since both are needed
  // after it is closed.
  const QString path = workspace->GetPath();
  const QString customer = Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q();
  EXPECT_EQ(customer, QvTest::DeliveryNoteFillings()[0].values[0]);
  workspace->CloseProject();
  workspace->OpenProject(path);
  // The old batch pointer belongs to the project that was closed. Doc and PageOf go through this
  // member, so it has to be replaced before they are used again.
  batch = workspace->GetBatches()->GetAt(0);
  EXPECT_EQ(Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q(), customer);
  EXPECT_EQ(PageOf(0)->GetPageTemplate(), delivery.page->GetId());
  EXPECT_TRUE(Doc(0)->IsRecognized());
  EXPECT_EQ(PageOf(1)->GetPageTemplate(), 0) << "only the document asked for was analysed";
}

TEST_F(BatchProcessing, CancelStopsBetweenPagesAndKeepsWhatWasStored) {
  AnalyzeItems(Whole(), pool, fingerprints, nullptr);
  // The analysis above ran without this object, so its count starts at zero and the first page
  // read is the one that triggers the cancel.
  CCancellingProgress progress(1);
  const int read = RecognizeItems(Whole(), pool, fingerprints, &progress);
  // A cancel seen after the first page lets at most one more page start per worker.
  EXPECT_GE(read, 1);
  // With two workers the bound is 1 + 2 = 3 pages: the one that triggered the cancel and one more
  // for each worker. The next line adds that at least one of the four readable pages was left out,
  // whatever the pool's size.
  EXPECT_LE(read, 1 + pool.GetWorkerCount());
  EXPECT_LT(read, 4);
  EXPECT_EQ(progress.runs, 0);
  // Counts the delivery notes that have a value. It can be lower than read, because the expense
  // claim may be among the pages read and has none of these fields, so the check is an upper bound
  // and not an equality.
  int withValues = 0;
  for (int d = 0; d < 3; ++d) withValues += Doc(d)->GetFieldValue(delivery.fields[0]) ? 1 : 0;
  EXPECT_EQ(batch->GetRecognizedCount(), read);
  EXPECT_LE(withValues, read);
}

TEST_F(BatchProcessing, APageThatCannotBeStoredEndsTheRunWithItsError) {
  AnalyzeItems(Whole(), pool, fingerprints, nullptr);
  // Someone else writes the second document meanwhile.
  Qel::CPtr<IDocument> held = Doc(1);
  // Carries the handshake between the two threads: 0 while the holder is starting, 1 once its
  // writer exists, 2 when it may let go. It is atomic because both threads read and write it
  // without a lock.
  std::atomic<int> step{0};
  QThread* holder = QThread::create([&] {
    // The writer is made on the other thread, so that the document is held by someone other than
    // the thread that runs the recognition. It lives until the lambda ends, after step has become
    // 2.
    CSyncWriter writer(held.Get(), 1);
    step = 1;
    while (step < 2) QThread::msleep(1);
    writer.CommitWrite();
  });
  holder->start();
  // The run may begin only when the document is really held, or it could store its page first and
  // raise no error. The wait ends after ten seconds, so a holder that does not start cannot hang
  // the test.
  ASSERT_TRUE(QTest::qWaitFor([&] { return step == 1; }, 10000));
  try {
    RecognizeItems(Whole(), pool, fingerprints, nullptr);
    // A non-fatal failure on purpose: control still reaches the lines below, which release the
    // holder and wait for its thread.
    ADD_FAILURE() << "the locked document was written";
  } catch (const Qel::CError& error) {
    EXPECT_EQ(error.Key().Q(), "ERR_EN_OBJECT_LOCKED");
  }
  step = 2;
  // The lambda refers to held and step on this stack, so the thread has to be finished before they
  // go out of scope. The wait also makes sure that the document is free for the checks and the
  // second run.
  holder->wait();
  delete holder;
  EXPECT_FALSE(Doc(1)->GetFieldValue(delivery.fields[0]));
  EXPECT_FALSE(Doc(1)->IsRecognized());
  // An upper bound only: pages stored before the error stay stored, and how many there are depends
  // on the timing of the workers.
  EXPECT_LT(batch->GetRecognizedCount(), 4);
  // The pool is free for the next run.
  EXPECT_EQ(RecognizeItems({Qel::CPtr<IBatchItem>(Doc(1).Get())}, pool, fingerprints, nullptr), 1);
  EXPECT_TRUE(Doc(1)->IsRecognized());
}

TEST_F(BatchProcessing, PageBlocksLieWhereThePageWasReadAndAreReadAgainWhereTheUserPutsThem) {
  AnalyzeItems(Whole(), pool, fingerprints, nullptr);
  RecognizeItems(Whole(), pool, fingerprints, nullptr);
  // About 11.8 pixels to the millimetre. The shift of 3 mm then comes to some 35 pixels and that
  // of 2.5 mm to some 30, well above the tolerance of 4, so a block left at its template position
  // would fail.
  const double pxPerMm = 300 / 25.4;
  // The first note lies 3 mm right and 2.5 mm down: its blocks lie there too.
  Qel::CPtr<IBlocks> blocks = PageOf(0)->GetBlocks();
  ASSERT_EQ(blocks->GetCount(), int(delivery.fields.size()));
  EXPECT_EQ(blocks->GetAt(0)->GetTemplateNode()->GetId(), delivery.fields[0]);
  const QRect placed = delivery.page->GetBlocks()->GetAt(0)->GetRegion().front().Q();
  const QRect customer = blocks->GetAt(0)->GetRegion().front().Q();
  EXPECT_NEAR(customer.left(), placed.left() + 3.0 * pxPerMm, 4);
  EXPECT_NEAR(customer.top(), placed.top() + 2.5 * pxPerMm, 4);
  EXPECT_NEAR(customer.width(), placed.width(), 4);
  // The third is drawn at 200 dpi: its blocks are two thirds as wide.
  const QRect small = PageOf(2)->GetBlocks()->GetAt(0)->GetRegion().front().Q();
  // The scale is 200 / 300, so a block 600 pixels wide on the template should be about 400 wide
  // here. The tolerance is wider than above, since this page is turned as well.
  EXPECT_NEAR(small.width(), placed.width() * 2 / 3.0, 6);
  EXPECT_FALSE(PageOf(4)->GetBlocks()->GetCount()) << "a page of no page template has no blocks";

  // The customer's block put over the street line reads the street, with the real recogniser.
  InstallBlockRereader();
  Qel::CPtr<IBlock> block = blocks->GetAt(0);
  // Moves the block but leaves its field alone: the text read at the new place still goes to the
  // customer's field, which is why the check below compares field 0 with the street.
  block->SetRegion(blocks->GetAt(1)->GetRegion());
  batch->RereadBlocks({block}, 0, 0);
  const QString street = QvTest::DeliveryNoteFillings()[kDeliveryNotes[0].filling].values[1];
  // One wrong character is allowed, because the real recogniser is at work. The customer's own
  // text would be much further off, so the check still tells the two lines apart.
  EXPECT_LE(QvTest::EditDistance(Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q(), street), 1);
  // The reader is installed through free functions, not in the fixture, so it is taken out again
  // to keep it from reaching tests that run later.
  SetBlockReader(nullptr);
}

TEST_F(BatchProcessing, BlocksAreRecognisedAsARunThatReportsEachPageAndHonoursACancel) {
  AnalyzeItems(Whole(), pool, fingerprints, nullptr);
  RecognizeItems(Whole(), pool, fingerprints, nullptr);
  InstallBlockRereader();
  Qel::CPtr<IBlocks> blocks = PageOf(0)->GetBlocks();
  Qel::CPtr<IBlock> block = blocks->GetAt(0);
  // Remembered before the block is moved, to show that a cancelled run leaves the stored text
  // alone although the block already lies over another line.
  const QString customer = Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q();
  block->SetRegion(blocks->GetAt(1)->GetRegion());

  // A run cancelled before its first page reads nothing and says it did not finish.
  CCancellingProgress cancelled(0);
  EXPECT_FALSE(batch->RecognizeBlocks({block}, 1, &cancelled));
  EXPECT_EQ(cancelled.finished, 0);
  EXPECT_EQ(cancelled.runs, 0);
  EXPECT_EQ(Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q(), customer);

  CCancellingProgress progress(1000);
  // Both blocks are on page 0, the first moved over the street line and the other in its own
  // place. Progress counts pages here, so finished is 1 and not 2.
  EXPECT_TRUE(batch->RecognizeBlocks({block, blocks->GetAt(2)}, 1, &progress));
  EXPECT_EQ(progress.finished, 1) << "two blocks of one page are one item of the run";
  EXPECT_EQ(progress.runs, 0);
  const QString street = QvTest::DeliveryNoteFillings()[kDeliveryNotes[0].filling].values[1];
  EXPECT_LE(QvTest::EditDistance(Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q(), street), 1);

  // Without a reader the run is refused before it starts.
  SetBlockReader(nullptr);
  EXPECT_THROW(batch->RecognizeBlocks({block}, 1, &progress), Qel::CError);
}

// Windows language identifiers, the form in which SetRecognitionLanguages takes its languages.
constexpr uint16_t kEnglish = 0x0409, kGerman = 0x0407;

// Reads the documents and answers the error key of the run; empty when it went through.
QString RecognitionError(const std::vector<Qel::CPtr<IBatchItem>>& items, CRecognitionPool& pool,
                         CTemplateFingerprints& fingerprints, QString* parameter = nullptr) {
  // Catches Qel::CError and nothing else, so another kind of exception still reaches GoogleTest as
  // a failure. The parameter is written only if the error carries one: a caller's string otherwise
  // keeps its old content.
  try {
    RecognizeItems(items, pool, fingerprints, nullptr);
    return {};
  } catch (const Qel::CError& error) {
    if (parameter && !error.Params().empty()) *parameter = error.Params()[0].Q();
    return error.Key().Q();
  }
}

// Recognition data of English only while it lives, whatever else the machine has installed (a machine with German
// data installed would read German here): TESSDATA_PREFIX names a folder of its own.
class CEnglishOnlyRecognitionData {
public:
  CEnglishOnlyRecognitionData()
      : m_previous(qgetenv("TESSDATA_PREFIX")), m_had(qEnvironmentVariableIsSet("TESSDATA_PREFIX")) {
    // Asked before the variable is changed, because afterwards the search could end in this still
    // empty folder. The check is an EXPECT, since GoogleTest's ASSERT macros return from the
    // function and cannot be used in a constructor.
    const QString installed = FormsController::FindTessdataFolder().Q();
    EXPECT_TRUE(QFile::copy(installed + "/eng.traineddata", folder + "/eng.traineddata")) << installed.toStdString();
    qputenv("TESSDATA_PREFIX", QFile::encodeName(folder));
  }
  // Puts the environment back as it was. An unset variable and an empty one both give an empty
  // m_previous, so m_had decides between setting it again and removing it.
  ~CEnglishOnlyRecognitionData() {
    if (m_had)
      qputenv("TESSDATA_PREFIX", m_previous);
    else
      qunsetenv("TESSDATA_PREFIX");
  }
  // Public because the test also hands this folder to its recognition pool.
  const QString folder = QvTest::NewTempDir();

private:
  QByteArray m_previous;
  bool m_had;
};

TEST_F(BatchProcessing, FieldsAreReadInTheirOwnOrTheirDefinitionsLanguages) {
  // Has to come before the pool, whose recognisers look for their data in this folder. Locals are
  // destroyed in reverse order, so the pool is gone before the environment is restored.
  const CEnglishOnlyRecognitionData english;
  // Recognisers of that data only: the fixture's were made before it.
  CRecognitionPool englishPool{2, {english.folder}};
  AnalyzeItems(Whole(), englishPool, fingerprints, nullptr);
  const std::vector<Qel::CPtr<IBatchItem>> note{Qel::CPtr<IBatchItem>(Doc(0).Get())};
  ISectionTemplate* section = QvTest::FirstSection(delivery.definition.Get());
  // Limits the language settings to the text fields, which come first in delivery.fields. Check
  // boxes and barcodes are left as they are.
  const size_t textFields = QvTest::DeliveryNote().fields.size();
  auto field = [&](size_t f) { return section->GetFields()->FindById(delivery.fields[f]); };

  // German data may or may not be installed here: what depends on it is asked of the machine's data.
  const bool germanInstalled = CreateRecognitionLanguages({})->IsSupported(kGerman, 0);
  // The definition's language reaches every field that names none.
  delivery.definition->SetRecognitionLanguages({kGerman});
  if (!germanInstalled) {
    QString language;
    // The run fails as a whole when the language a field ends up with has no data at all. The
    // error's parameter names that language, and the check after it shows that no value was
    // stored.
    EXPECT_EQ(RecognitionError(note, englishPool, fingerprints, &language), "ERR_RCG_LANGUAGE_NOT_INSTALLED");
    EXPECT_TRUE(language.contains("German")) << language.toStdString();
    EXPECT_FALSE(Doc(0)->GetFieldValue(delivery.fields[0]));
  }

  // A field's own languages come before its definition's.
  for (size_t f = 0; f < textFields; ++f) field(f)->SetRecognitionLanguages({kEnglish});
  EXPECT_EQ(RecognitionError(note, englishPool, fingerprints), "");
  EXPECT_EQ(Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q(), QvTest::DeliveryNoteFillings()[0].values[0]);

  // One field asking for German as well no longer stops the page: without German data it is read in English, every
  // character of it left uncertain, and the other fields are read as before.
  field(1)->SetRecognitionLanguages({kEnglish, kGerman});
  EXPECT_EQ(field(1)->GetRecognitionLanguages(), (Qel::CArray<uint16_t>{kEnglish, kGerman}));
  EXPECT_EQ(RecognitionError(note, englishPool, fingerprints), "");
  EXPECT_EQ(Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q(), QvTest::DeliveryNoteFillings()[0].values[0]);
  const Qel::CPtr<IFieldValue> mixed = Doc(0)->GetFieldValue(delivery.fields[1]);
  ASSERT_TRUE(mixed);
  EXPECT_LE(QvTest::EditDistance(mixed->GetText().Q(), QvTest::DeliveryNoteFillings()[0].values[1]), 1);
  if (!germanInstalled) {
    const Qel::CPtr<IText> text = mixed->GetTextObject();
    for (int i = 0; i < text->GetLength(); ++i) {
      // Spaces are passed over: the expectation covers printed characters alone.
      if (!text->GetChars().Q()[i].isSpace()) {
        EXPECT_TRUE(text->GetCharFlags(i) & CF_Uncertain) << i;
      }
    }
  }
  // Takes back the last change alone, the added German of field 1. The English set on that field
  // before it, and the definition's German, remain, as the checks here and after the reopening
  // show.
  delivery.definition->GetUndoStack()->Undo();
  EXPECT_EQ(field(1)->GetRecognitionLanguages(), (Qel::CArray<uint16_t>{kEnglish}));
  EXPECT_EQ(RecognitionError(note, englishPool, fingerprints), "");

  // A language given twice, or no language, is refused and changes nothing.
  EXPECT_THROW(field(2)->SetRecognitionLanguages({kEnglish, kEnglish}), Qel::CException);
  EXPECT_THROW(field(2)->SetRecognitionLanguages({0}), Qel::CException);
  EXPECT_EQ(field(2)->GetRecognitionLanguages(), (Qel::CArray<uint16_t>{kEnglish}));

  // The languages are the project's: they are there when it is opened again.
  const int64_t definitionId = delivery.definition->GetId(), fieldId = delivery.fields[1];
  const QString path = workspace->GetPath();
  workspace->CloseProject();
  workspace->OpenProject(path);
  Qel::CPtr<IDocumentTemplate> reopened = workspace->GetDocumentDefinitions()->FindById(definitionId);
  ASSERT_TRUE(reopened);
  EXPECT_EQ(reopened->GetRecognitionLanguages(), (Qel::CArray<uint16_t>{kGerman}));
  EXPECT_EQ(reopened->GetTemplateNodes()->FindById(fieldId)->GetRecognitionLanguages(),
            (Qel::CArray<uint16_t>{kEnglish}));
  // Gives the fixture's member an object of the open project in place of one from the closed one.
  delivery.definition = reopened;
}

// A user language given to the fields is read with its words after the project is opened again: the job hands
// them to the recogniser, which loads Tesseract with a word list of them.
TEST_F(BatchProcessing, AUserLanguagesWordsReachTesseractAfterTheProjectIsOpenedAgain) {
  AnalyzeItems(Whole(), pool, fingerprints, nullptr);
  ISectionTemplate* section = QvTest::FirstSection(delivery.definition.Get());
  CFieldLanguage parts;
  parts.name = QStringLiteral("Parts");
  parts.fieldLanguage = false;
  parts.languageId = kEnglish;
  parts.userDictionary = true;
  parts.words = {QStringLiteral("Quorvex"), QStringLiteral("Velmora")};
  Qel::CPtr<ILanguage> made = OpenUserLanguages(delivery.definition.Get())->AddLanguage(parts);
  for (size_t f = 0; f < QvTest::DeliveryNote().fields.size(); ++f)
    SetFieldLanguage(section->GetFields()->FindById(delivery.fields[f]).Get(), LanguageValueOf(made.Get()));
  // The objects are about to be released, so their ids are what is left to find them by in the
  // reopened project.
  const int64_t definitionId = delivery.definition->GetId(), batchId = batch->GetId();
  const QString path = workspace->GetPath();
  // Pointers to the project's objects are dropped before it is closed, the language and both
  // definitions among them. What is found afterwards then has to come from the project file and
  // not from objects still held in memory.
  made = nullptr;
  delivery = {};
  claim = {};
  batch = nullptr;
  workspace->CloseProject();
  workspace->OpenProject(path);
  delivery.definition = workspace->GetDocumentDefinitions()->FindById(definitionId);
  ASSERT_TRUE(delivery.definition);
  EXPECT_EQ(GetDefinitionUserLanguages(delivery.definition.Get()).at(0).name, "Parts");
  batch = workspace->GetBatches()->FindBatchById(batchId);
  ASSERT_TRUE(batch);
  CTemplateFingerprints again;
  // Runs the job's steps by hand instead of calling RecognizeItems, because the test needs the
  // recogniser itself afterwards to ask which word file it loaded.
  CProcessingJob job(CProcessingJob::EKind::Recognition, {Qel::CPtr<IBatchItem>(Doc(0).Get())}, again, {}, false,
                     false);
  // Fingerprints are made with the pool's help and handed to again before the page is worked on.
  // Work is then called on this thread for index 0, the job's single page.
  job.MakeFingerprints(pool);
  job.KeepFingerprints(again);
  CTextRecognizer recognizer;
  const CPageOutcome outcome = job.Work(0, recognizer);
  ASSERT_TRUE(outcome.read);
  // Opened while the recogniser is still alive, since the file's name is asked from it. The
  // expected content is one word to a line in the order given, with a line break after the last
  // one too.
  QFile words(recognizer.LoadedUserWordsFile());
  ASSERT_TRUE(words.open(QIODevice::ReadOnly)) << "Tesseract names no word list";
  EXPECT_EQ(QString::fromUtf8(words.readAll()), QStringLiteral("Quorvex\nVelmora\n"));
  job.Release();
}

TEST_F(BatchProcessing, FieldsAreGivenInTheLetterCaseTheirSettingsAsk) {
  AnalyzeItems(Whole(), pool, fingerprints, nullptr);
  const std::vector<Qel::CPtr<IBatchItem>> note{Qel::CPtr<IBatchItem>(Doc(0).Get())};
  ISectionTemplate* section = QvTest::FirstSection(delivery.definition.Get());
  auto reading = [&](size_t f) {
    return GetTextRecognitionParams(section->GetFields()->FindById(delivery.fields[f]).Get());
  };
  // Two fields get opposite settings and field 2 keeps its default. The third check thus shows
  // that a setting stays with its own field.
  reading(0)->SetCharacterCase(RC_Capital);
  reading(1)->SetCharacterCase(RC_Small);
  EXPECT_EQ(RecognitionError(note, pool, fingerprints), "");
  const QvTest::CFilling filled = QvTest::DeliveryNoteFillings()[0];
  EXPECT_EQ(Doc(0)->GetFieldValue(delivery.fields[0])->GetText().Q(), filled.values[0].toUpper());
  EXPECT_EQ(Doc(0)->GetFieldValue(delivery.fields[1])->GetText().Q(), filled.values[1].toLower());
  EXPECT_EQ(Doc(0)->GetFieldValue(delivery.fields[2])->GetText().Q(), filled.values[2]) << "as printed";

  // A field printed in index digits alone holds no letters or signs for sure: "QV-" of its value are uncertain.
  const int before = Doc(0)->GetUncertainCharCount();
  // Changes what the recogniser may be sure of, not what it returns: the text must still equal the
  // printed value. Letters Q and V and the hyphen make the three additional uncertain characters
  // expected below.
  reading(3)->SetTextType(TT_Index);
  EXPECT_EQ(RecognitionError(note, pool, fingerprints), "");
  EXPECT_EQ(Doc(0)->GetFieldValue(delivery.fields[3])->GetText().Q(), filled.values[3]);
  EXPECT_GE(Doc(0)->GetUncertainCharCount(), before + 3);
}

TEST_F(BatchProcessing, CharactersUnderTheProjectsThresholdAreUncertain) {
  AnalyzeItems(Whole(), pool, fingerprints, nullptr);
  const std::vector<Qel::CPtr<IBatchItem>> notes{Qel::CPtr<IBatchItem>(Doc(1).Get())};
  Qel::CPtr<IProjectProperties> properties = workspace->GetProjectProperties();
  EXPECT_EQ(properties->GetConfidenceThreshold(), 60);
  auto uncertainAt = [&](int threshold) {
    // The page is read again after each change of the threshold, so that the count comes from a
    // run made under the new value.
    properties->SetConfidenceThreshold(threshold);
    RecognizeItems(notes, pool, fingerprints, nullptr);
    return Doc(1)->GetUncertainCharCount();
  };
  // The initialisers run from left to right, so the last run is the one at 100. The count on the
  // next line and the threshold expected after the reopening both depend on that order.
  const int none = uncertainAt(0), usual = uncertainAt(60), all = uncertainAt(100);
  const int recognised = Doc(1)->GetRecognizedCharCount();
  EXPECT_EQ(none, 0);
  // Integer division: with 305 recognised characters the limit is 30, and at most 29 may be
  // uncertain.
  EXPECT_LT(usual, recognised / 10) << "cleanly printed values are mostly certain";
  // Characters Tesseract was not wholly sure of fall under 100; check marks and barcodes are certain.
  EXPECT_GT(all, usual);
  EXPECT_LT(all, recognised);
  // 0 and 100 were accepted above, so these two values lie just outside the range on either side.
  // Both are refused without effect, as the stored threshold is still 100 at the end.
  EXPECT_THROW(properties->SetConfidenceThreshold(101), Qel::CException);
  EXPECT_THROW(properties->SetConfidenceThreshold(-1), Qel::CException);

  const QString path = workspace->GetPath();
  workspace->CloseProject();
  workspace->OpenProject(path);
  EXPECT_EQ(workspace->GetProjectProperties()->GetConfidenceThreshold(), 100);
}

TEST_F(BatchProcessing, ABarcodeThatDecodesNothingIsKeptEmptyAndShownForVerification) {
  // A delivery note whose Code 128 was torn off: its block holds nothing a reader could decode.
  const QvTest::CForm& form = QvTest::DeliveryNote();
  QImage torn = QvTest::DrawPage(form, &QvTest::DeliveryNoteFillings()[0], {300, {}, 0});
  {
    // The painter lives in a block of its own, so that it has finished with the image before the
    // image is converted and saved.
    QPainter p(&torn);
    const double scale = 300 / 25.4;
    const QRectF code128 = form.barcodes[0].box;
    // The box is given in millimetres and scaled to pixels at 300 dpi. The 20 extra pixels on each
    // side, about 1.7 mm, take away the edges of the bars as well.
    p.fillRect(QRectF(code128.topLeft() * scale, code128.size() * scale).adjusted(-20, -20, 20, 20), Qt::white);
  }
  batch->AddImageFiles({QvTest::SavePng(folder, "torn.png", torn.convertToFormat(QImage::Format_Grayscale8))}, nullptr,
                       nullptr, nullptr, 0);
  // The fixture's five documents have the indexes 0 to 4, so the page just added is number 5.
  const Qel::CPtr<IDocument> document = Doc(5);
  const std::vector<Qel::CPtr<IBatchItem>> items{Qel::CPtr<IBatchItem>(document.Get())};
  ASSERT_EQ(AnalyzeItems(items, pool, fingerprints, nullptr), 1);
  ASSERT_EQ(RecognizeItems(items, pool, fingerprints, nullptr), 1);
  // Skips the text fields and check boxes. The form's barcodes follow in their own order, first
  // the Code 128 that was painted over, then the QR code.
  const size_t firstBarcode = form.fields.size() + form.checkboxes.size();
  const int64_t code128 = delivery.fields[firstBarcode], qr = delivery.fields[firstBarcode + 1];
  const Qel::CPtr<IFieldValue> missed = document->GetFieldValue(code128);
  ASSERT_TRUE(missed) << "a missed barcode keeps a value";
  EXPECT_TRUE(missed->GetText().Q().isEmpty());
  // Empty text alone could also mean a field left blank. The value is marked invalid as well, and
  // that mark tells a missed code apart.
  EXPECT_FALSE(missed->IsValid());
  // The other barcode was read and is certain.
  EXPECT_EQ(document->GetFieldValue(qr)->GetText().Q(), QvTest::DeliveryNoteFillings()[0].barcodes[1]);
  EXPECT_GE(document->GetUncertainCharCount(), 1);

  // Verification shows the missed barcode, and a value typed there makes the document whole.
  Qel::CPtr<IEngineVerificationSession> session = batch->CreateVerificationSession(items);
  Qel::CPtr<IVerificationPackage> package = session->GetNextPackage();
  ASSERT_TRUE(package);
  Qel::CPtr<IVerificationGroup> group = package->GetNextGroupSet()->GetNextGroup();
  ASSERT_TRUE(group);
  // A plain pointer into the group, usable because group stays in scope to the end of the test. It
  // remains null if the loop finds no object of this field, which the assertion after the loop
  // catches.
  IVerificationObject* shown = nullptr;
  for (int i = 0; i < group->GetObjectCount(); ++i)
    if (group->GetObject(i)->GetFieldId() == code128) shown = group->GetObject(i);
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(shown->GetText().Q().isEmpty());
}

TEST_F(BatchProcessing, CharactersOfARecognisedPageAreVerifiedAsGroupsOfWhatTheyWereReadAs) {
  // Every character Tesseract was not wholly sure of is uncertain, and group verification takes every character.
  workspace->GetProjectProperties()->SetConfidenceThreshold(100);
  QString everyCharacter;
  // Covers the codes 0x21 to 0x7E, the 94 printable ASCII characters without the space.
  for (char16_t c = 0x21; c < 0x7F; ++c) everyCharacter.append(QChar(c));
  for (int64_t field : delivery.fields)
    if (Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(
            workspace->GetDocumentDefinitions()->GetAt(0)->GetTemplateNodes()->FindById(field).Get()))
      settings->SetGroupVerificationCharset(everyCharacter);
  const std::vector<Qel::CPtr<IBatchItem>> note{Qel::CPtr<IBatchItem>(Doc(1).Get())};
  ASSERT_EQ(AnalyzeItems(note, pool, fingerprints, nullptr), 1);
  ASSERT_EQ(RecognizeItems(note, pool, fingerprints, nullptr), 1);
  ASSERT_GT(Doc(1)->GetUncertainCharCount(), 0);
  QStringList read;
  // Counted from the stored flags, independently of the verification session, to be compared later
  // with the number of objects that the groups handed out.
  int flagged = 0;
  for (int64_t field : delivery.fields)
    if (Qel::CPtr<IFieldValue> value = Doc(1)->GetFieldValue(field)) {
      read << value->GetText().Q();
      Qel::CPtr<IText> text = value->GetTextObject();
      for (int i = 0; i < text->GetLength(); ++i) flagged += (text->GetCharFlags(i) & CF_Uncertain) != 0;
    }

  Qel::CPtr<IEngineVerificationSession> data = batch->CreateVerificationData({Doc(1)});
  data->GetOptions()->SetFlags(VF_Characters | VF_Fields);
  Qel::CPtr<IVerificationPackage> package = data->GetNextPackage();
  ASSERT_TRUE(package);
  Qel::CPtr<IVerificationGroupSet> characters = package->GetNextGroupSet();
  ASSERT_TRUE(characters);
  int objects = 0;
  // Starts below any character of the set, so the first group passes the check. Asking for
  // strictly rising symbols also rules out two groups for the same one.
  char16_t previous = 0;
  while (Qel::CPtr<IVerificationGroup> group = characters->GetNextGroup()) {
    auto* symbolGroup = dynamic_cast<IGroupVerificationGroup*>(group.Get());
    ASSERT_TRUE(symbolGroup);
    EXPECT_GT(symbolGroup->GetCharacter(), previous) << "one group per symbol, in order";
    previous = symbolGroup->GetCharacter();
    // The counter for objects runs on over the groups and is not reset, so it ends as the total
    // that is compared with flagged.
    for (int i = 0; i < group->GetObjectCount(); ++i, ++objects) {
      auto* object = dynamic_cast<IGroupVerificationObject*>(group->GetObject(i));
      ASSERT_TRUE(object);
      EXPECT_EQ(object->GetCharacter(), symbolGroup->GetCharacter());
      EXPECT_EQ(object->GetPage().Get(), PageOf(1).Get());
      // The cut-out shows the character itself: ink inside its rectangle.
      const QImage symbol = object->GetSymbolImage().convertToFormat(QImage::Format_Grayscale8);
      const QRect box = object->GetSymbolRect().Q();
      // Checked before the loops, which read the pixels of the rectangle and must stay inside the
      // image.
      ASSERT_TRUE(symbol.rect().contains(box)) << QString(QChar(previous)).toStdString();
      int ink = 0;
      // QRect's bottom() and right() are the last row and column inside the rectangle, hence the
      // <= in both loops. A pixel counts as ink when it is darker than middle grey.
      for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) ink += qGray(symbol.pixel(x, y)) < 128;
      EXPECT_GT(ink, 0) << QString(QChar(previous)).toStdString();
      object->SetVerifyState(VS_Confirmed);
    }
  }
  EXPECT_GT(objects, 0);
  EXPECT_EQ(objects, flagged) << "every character read uncertain, each once";
  // Closes the character groups before the next sets are asked for. The fields that come after it
  // are confirmed too, and Save then stores the whole package at once.
  characters->Complete();
  // What no character group showed is confirmed in its field.
  while (Qel::CPtr<IVerificationGroupSet> set = package->GetNextGroupSet())
    while (Qel::CPtr<IVerificationGroup> group = set->GetNextGroup())
      for (int i = 0; i < group->GetObjectCount(); ++i) group->GetObject(i)->SetVerifyState(VS_Confirmed);
  package->Save();

  EXPECT_TRUE(Doc(1)->IsVerified());
  EXPECT_EQ(Doc(1)->GetCharsForVerificationCount(), 0);
  QStringList verified;
  for (int64_t field : delivery.fields)
    if (Qel::CPtr<IFieldValue> value = Doc(1)->GetFieldValue(field)) {
      verified << value->GetText().Q();
      EXPECT_FALSE(value->IsUncertain()) << value->GetText().Q().toStdString();
    }
  EXPECT_EQ(verified, read) << "confirming changes no text";
}

TEST_F(BatchProcessing, PagesAreReadWhereAnalysisPlacedThem) {
  // The counter runs on across runs, so the test compares differences and not absolute values.
  const int64_t before = PageWordPassCount();
  EXPECT_EQ(AnalyzeItems(Whole(), pool, fingerprints, nullptr), 4);
  // The blank page takes a word pass too, although nothing is matched: four matches but five
  // passes.
  EXPECT_EQ(PageWordPassCount() - before, 5) << "one word pass per page";
  for (int d = 0; d < 4; ++d) EXPECT_FALSE(LoadPageRegistration(PageOf(d).Get()).isEmpty()) << d;
  EXPECT_TRUE(LoadPageRegistration(PageOf(4).Get()).isEmpty()) << "an unmatched page lies nowhere";

  // Reading the matched pages needs no word pass: they are read where analysis found them, and read right.
  const int64_t analysed = PageWordPassCount();
  EXPECT_EQ(RecognizeItems(Whole(), pool, fingerprints, nullptr), 4);
  EXPECT_EQ(PageWordPassCount(), analysed);
  const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
  for (int d = 0; d < 3; ++d)
    EXPECT_EQ(Doc(d)->GetFieldValue(delivery.fields[0])->GetText().Q(), fillings[kDeliveryNotes[d].filling].values[0]);

  // Clearing the analysis takes the registration with it; analysing again brings it back, and it stays with the
  // project file.
  ClearAnalysisResults({Qel::CPtr<IBatchItem>(Doc(1).Get())});
  EXPECT_TRUE(LoadPageRegistration(PageOf(1).Get()).isEmpty());
  // The neighbouring page serves as a control: clearing document 1 must not take its registration.
  EXPECT_FALSE(LoadPageRegistration(PageOf(2).Get()).isEmpty());
  AnalyzeItems({Qel::CPtr<IBatchItem>(Doc(1).Get())}, pool, fingerprints, nullptr);
  const QString path = workspace->GetPath();
  workspace->CloseProject();
  workspace->OpenProject(path);
  batch = workspace->GetBatches()->GetAt(0);
  EXPECT_FALSE(LoadPageRegistration(PageOf(1).Get()).isEmpty());
  // Empty, so that the fingerprints have to be made again for the reopened project. That no word
  // pass is counted afterwards shows that the stored registration is still accepted against the
  // new ones.
  CTemplateFingerprints fresh;
  const int64_t reopened = PageWordPassCount();
  EXPECT_EQ(RecognizeItems({Qel::CPtr<IBatchItem>(Doc(1).Get())}, pool, fresh, nullptr), 1);
  EXPECT_EQ(PageWordPassCount(), reopened);
  EXPECT_EQ(Doc(1)->GetFieldValue(delivery.fields[0])->GetText().Q(), fillings[kDeliveryNotes[1].filling].values[0]);
}

// A code printed with spaces its type has none of and an amount printed with a gap are read as their types say, the
// readings as printed kept for verification; the document's count of uncertain characters is the number of characters
// flagged uncertain, also once the project is opened again.
TEST_F(BatchProcessing, ReadValuesTakeTheirFieldsDataTypeAndTheUncertainCountMatchesTheFlags) {
  Qel::CPtr<ITemplateNodes> nodes = delivery.definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> order = nodes->FindById(delivery.fields[3]);
  order->SetDataType(FVT_Text);
  // The pattern leaves no room for spaces, so "QV - 58213" as printed does not fit while
  // "QV-58213" does. That gap is what the reading has to close.
  order->GetDataTypeParams()->GetTextValueDef()->SetRegularExpression(QStringLiteral("QV-[0-9]{5}"));
  nodes->FindById(delivery.fields[5])->SetDataType(FVT_Currency);
  // A copy, so that the two changed values do not touch the filling the other notes are compared
  // with.
  QvTest::CFilling filling = QvTest::DeliveryNoteFillings()[0];
  filling.values[3] = QStringLiteral("QV - 58213");
  filling.values[5] = QStringLiteral("15000 .00");
  Qel::CArray<Qel::CPtr<IPage>> pages;
  batch->AddImageFiles(
      {QvTest::SavePng(
          folder, "spaced.png",
          QvTest::DrawPage(QvTest::DeliveryNote(), &filling, {300, {}, 0}).convertToFormat(QImage::Format_Grayscale8))},
      &pages, nullptr, nullptr, 0);
  const std::vector<Qel::CPtr<IBatchItem>> spaced{Qel::CPtr<IBatchItem>(pages[0]->GetDocument().Get())};
  AnalyzeItems(spaced, pool, fingerprints, nullptr);
  RecognizeItems(spaced, pool, fingerprints, nullptr);
  // The pages belong to the open project and are not used after it is closed. The id survives, and
  // the lambda below finds the document by it through whichever batch is current.
  const int64_t id = pages[0]->GetDocument()->GetId();
  auto document = [&] {
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i)
      if (batch->GetDocuments()->GetAt(i)->GetId() == id) return batch->GetDocuments()->GetAt(i);
    return Qel::CPtr<IDocument>();
  };
  ASSERT_TRUE(document()->IsRecognized());
  const struct {
    int64_t field;
    QString value;
    QString read;
  } normalised[] = {{delivery.fields[3], "QV-58213", "QV - 58213"}, {delivery.fields[5], "15000.00", "15000 .00"}};
  for (const auto& n : normalised) {
    SCOPED_TRACE(n.value.toStdString());
    Qel::CPtr<IFieldValue> value = document()->GetFieldValue(n.field);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->GetText().Q(), n.value);
    EXPECT_TRUE(value->IsValid());
    Qel::CPtr<IDocumentNode> node = FindTreeNode(document()->GetRootNode().Get(), n.field, 0);
    ASSERT_TRUE(node);
    // Only the presence of the printed reading among the variants is asked for, not its position
    // or their number.
    bool kept = false;
    for (const auto& variant : node->GetVariants()) kept |= variant->GetText().Q() == n.read;
    EXPECT_TRUE(kept) << "the reading as printed is a variant of the value";
  }
  // The amount is held as a whole number in ten-thousandths: 15000.00 times 10000 is 150000000.
  EXPECT_EQ(document()->GetFieldValue(delivery.fields[5])->GetCurrencyValue()->GetCurrency(), 150000000);
  // Every stored flag counts, none besides.
  auto flagged = [&] {
    int count = 0;
    for (int64_t field : delivery.fields) {
      Qel::CPtr<IFieldValue> value = document()->GetFieldValue(field);
      if (!value) continue;
      Qel::CPtr<IText> text = value->GetTextObject();
      // A value with no text has no character that could carry a flag. An empty, invalid value,
      // such as a missed barcode, therefore counts as one uncertain character.
      if (text->GetLength() == 0 && !value->IsValid()) ++count;
      for (int i = 0; i < text->GetLength(); ++i)
        if (!text->GetChars().Q()[i].isSpace() && (text->GetCharFlags(i) & CF_Uncertain)) ++count;
    }
    return count;
  };
  // The first comparison sets the document's own count against the flags. The second pair, after
  // the reopening, shows that both were stored and still agree.
  const int before = flagged();
  EXPECT_EQ(document()->GetUncertainCharCount(), before);
  const QString path = workspace->GetPath();
  workspace->CloseProject();
  workspace->OpenProject(path);
  batch = workspace->GetBatches()->GetAt(0);
  EXPECT_EQ(flagged(), before);
  EXPECT_EQ(document()->GetUncertainCharCount(), before);
}

TEST(PageRegistration, IsKeptForItsFingerprintOnly) {
  CPageFingerprint print;
  print.size = QSize(2480, 3508);
  print.anchors = {{"delivery", QPointF(300, 200)}, {"note", QPointF(700, 200)}, {"customer", QPointF(300, 600)}};
  // One entry for each cell of the layout grid, all alike. The content is of no interest here,
  // just that it has the full size.
  print.layout.assign(CPageFingerprint::kGridColumns * CPageFingerprint::kGridRows, 7);
  CPageMatch match;
  match.templateIndex = 1;
  match.score = 0.9;
  match.skewDegrees = 1;
  // QTransform applies the step added last first: a point is scaled, then turned by one degree,
  // then moved by (35, -20).
  match.templateToPage = QTransform().translate(35, -20).rotate(1).scale(0.667, 0.667);
  const QByteArray bytes = match.SerializeRegistration(print);

  const CPageMatch back = CPageMatch::DeserializeRegistration(bytes, print);
  ASSERT_TRUE(back.IsMatched());
  // Compared exactly, so the registration has to store the matrix without rounding.
  EXPECT_EQ(back.templateToPage, match.templateToPage);
  EXPECT_DOUBLE_EQ(back.score, 0.9);

  CPageFingerprint remade = print;
  // A shift of one anchor by a single pixel is enough to make it another fingerprint, so a
  // registration cannot be carried over to a template that was changed even slightly.
  remade.anchors[0].centre += QPointF(1, 0);
  const QByteArray cut = bytes.left(bytes.size() - 3);
  // The zero matrix sends every point to (5, 5), so it has no inverse and cannot place blocks on a
  // page. The score of 1 shows that a good score does not make up for that.
  const QByteArray flat = CPageMatch{0, 1, QTransform(0, 0, 0, 0, 5, 5), 0}.SerializeRegistration(print);
  const struct {
    const char* what;
    QByteArray bytes;
    const CPageFingerprint* print;
  } refused[] = {{"another fingerprint", bytes, &remade},
                 {"cut off", cut, &print},
                 {"empty", QByteArray(), &print},
                 {"not a registration", QByteArray("QVRG and then some"), &print},
                 {"no transform", flat, &print}};
  // Bad input is answered with an unmatched result and not with an exception, so a caller needs to
  // ask just IsMatched().
  for (const auto& c : refused)
    EXPECT_FALSE(CPageMatch::DeserializeRegistration(c.bytes, *c.print).IsMatched()) << c.what;
}

}  // namespace

}  // namespace QV_FILE_NS
