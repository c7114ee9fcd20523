// Assembly of analysed pages into documents: the rules of the form model, and a real batch regrouped, its errors
// stored, undone, and its analysis cleared again.

#include "DocumentAssembly.h"
#include "DocumentRecords.h"
#include "EngineResults.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Checks lists of pages against a form rule, splits them into documents, then does both on a
// stored batch. The first tests hand made-up pages and rules straight to CheckAssembly and
// GroupPages, with no project behind them. The later ones build a project through
// CAssemblyFixture, give its pages their sections with Analyse, call AssembleDocuments and read
// the outcome back as a State string, counts and stored errors. Analyse has to come before
// AssembleDocuments, which works from the sections it stores.
constexpr int64_t kDefinition = 10, kOther = 20;
constexpr int64_t A = 1, B = 2, X = 9;

CAssemblyPage P(int64_t section) { return {section == X ? kOther : kDefinition, section, false}; }
const CAssemblyPage kUnmatched{0, 0, false};
const CAssemblyPage kAttachment{0, 0, true};

// With the defaults this asks for exactly one A and then one B. The maximum of A follows its
// minimum, so minA = 2 gives the range 2 to 2. The annex item stands last and takes from 0 to 2
// pages.
CAssemblyRule Sequence(int minB = 1, int maxB = 1, bool annex = false, int minA = 1) {
  CAssemblyRule rule;
  rule.items = {{FMI_Section, A, minA, std::max(1, minA)}, {FMI_Section, B, minB, maxB}};
  if (annex) rule.items.push_back({FMI_Annex, 0, 0, 2});
  return rule;
}

CAssemblyRule AnyOrder() {
  CAssemblyRule rule = Sequence();
  rule.rootType = FMI_RootAny;
  return rule;
}

// An expected error is written as kind, page index and item. A rubbish page gives its own index
// and item 0; a missing item gives the section's id and the index of the page before which it is
// lacking, or -1 when the lack shows only at the end.
struct CCheckCase {
  const char* name;
  CAssemblyRule rule;
  std::vector<CAssemblyPage> pages;
  std::vector<CAssemblyError> errors;
};

TEST(EngineAssembly, PagesAreCheckedAgainstTheOrderAndCountsOfTheirDefinition) {
  const CAssemblyError missingBAtEnd{AEK_MissingItem, -1, B};
  const CCheckCase cases[] = {
      {"complete", Sequence(), {P(A), P(B)}, {}},
      {"second section left out", Sequence(), {P(A)}, {missingBAtEnd}},
      {"first section left out", Sequence(), {P(B)}, {{AEK_MissingItem, 0, A}}},
      {"two pages of a section lacking", Sequence(3, 3), {P(A), P(B)}, {missingBAtEnd, missingBAtEnd}},
      {"lacking before the next section", Sequence(1, 1, false, 2), {P(A), P(B)}, {{AEK_MissingItem, 1, A}}},
      {"unmatched page inside", Sequence(), {P(A), kUnmatched, P(B)}, {{AEK_RubbishPage, 1, 0}}},
      {"section again after the next", Sequence(), {P(A), P(B), P(A)}, {{AEK_RubbishPage, 2, 0}}},
      {"more pages than allowed", Sequence(1, 2), {P(A), P(B), P(B), P(B)}, {{AEK_RubbishPage, 3, 0}}},
      {"page of another definition", Sequence(), {P(A), P(X), P(B)}, {{AEK_RubbishPage, 1, 0}}},
      {"attachment where annex pages go", Sequence(1, 1, true), {P(A), P(B), kAttachment}, {}},
      {"attachment without annex pages", Sequence(), {P(A), kAttachment, P(B)}, {{AEK_RubbishPage, 1, 0}}},
      {"annex pages are optional", Sequence(1, 1, true), {P(A), P(B)}, {}},
      {"any order", AnyOrder(), {P(B), P(A)}, {}},
      {"any order, one left out", AnyOrder(), {P(B)}, {{AEK_MissingItem, -1, A}}},
      {"any order, one too many", AnyOrder(), {P(B), P(A), P(B)}, {{AEK_RubbishPage, 2, 0}}},
  };
  // Whole lists are compared, so order and length count too. With two A pages asked for and the
  // pages A, B, the second A is found lacking on reaching B, hence index 1.
  for (const CCheckCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckAssembly(c.pages, kDefinition, c.rule), c.errors);
  }
}

// A definition may ask for any count of pages: the errors kept are as many as a stored list is read back with, the
// first ones in page order, however many the count or the pages would make.
TEST(EngineAssembly, TheErrorsOfADocumentStayAListThatIsReadBackWhole) {
  // Five pages over the limit, none of which belongs. The other case goes past the limit from a
  // single page, since 100000 B pages are lacking after it.
  const std::vector<CAssemblyPage> rubbish(MaxAssemblyErrors + 5, kUnmatched);
  for (const auto& [name, rule, pages] :
       {std::tuple{"a section asked for 100000 times", Sequence(100000, 100000), std::vector<CAssemblyPage>{P(A)}},
        std::tuple{"more pages that do not belong than are kept", Sequence(), rubbish}}) {
    SCOPED_TRACE(name);
    const std::vector<CAssemblyError> errors = CheckAssembly(pages, kDefinition, rule);
    ASSERT_EQ(errors.size(), MaxAssemblyErrors);
    // The list goes to text and back at its full length; comparing the last entry as well shows
    // that the end was not cut off.
    const auto read = AssemblyErrorsOf(AssemblyErrorsText(errors));
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), MaxAssemblyErrors);
    EXPECT_EQ(read->front().kind, errors.front().kind);
    EXPECT_EQ(read->back().pageIndex, errors.back().pageIndex);
  }
}

TEST(EngineAssembly, PagesAreGroupedIntoDocumentsWhereTheRuleStartsAgain) {
  const std::map<int64_t, CAssemblyRule> sequence{{kDefinition, Sequence(1, 2)},
                                                  {kOther, CAssemblyRule{FMI_RootSequence, {{FMI_Section, X, 1, 1}}}}};
  // Each group is written as first page+count:definition, so 3+3:10 means pages 3, 4 and 5 under
  // definition 10.
  auto groups = [&](const std::vector<CAssemblyPage>& pages, const std::map<int64_t, CAssemblyRule>& rules) {
    QStringList out;
    for (const CAssemblyGroup& g : GroupPages(pages, rules))
      out << QString("%1+%2:%3").arg(g.first).arg(g.count).arg(g.definitionId);
    return out.join(' ');
  };
  // The A at 2 starts a second document, and the A at 3 a third, because one A is the maximum. The
  // third takes the B pages at 4 and 5; the B at 6 is over the maximum of 2 and stands alone.
  EXPECT_EQ(groups({P(A), P(B), P(A), P(A), P(B), P(B), P(B)}, sequence), "0+2:10 2+1:10 3+3:10 6+1:10");
  // Pages of no definition stay with the document before them; before any, they make one of their own.
  EXPECT_EQ(groups({kUnmatched, P(A), kUnmatched, kAttachment, P(B)}, sequence), "0+1:0 1+4:10");
  // A page of another definition ends the document, and the B after it does not rejoin the A: it
  // starts a document that lacks its first section.
  EXPECT_EQ(groups({P(A), P(X), P(B)}, sequence), "0+1:10 1+1:20 2+1:10");
  // With no order to go by, a section that is already full starts the next document, here the B at
  // page 2.
  EXPECT_EQ(groups({P(B), P(A), P(B), P(A)}, {{kDefinition, AnyOrder()}}), "0+2:10 2+2:10");
  EXPECT_EQ(groups({}, sequence), "");
}

// A batch of five one-page documents P1..P5 and a definition "Claim" of the sections "Front" and "Back", one page
// each, in that order.
struct CAssemblyFixture : CProjectFixture {
  CAssemblyFixture() {
    const QString images = QvTest::NewTempDir();
    batch = workspace->GetBatches()->AddNew("B");
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 1; i <= 5; ++i) files.Add(WriteImage(images, QString("P%1.png").arg(i), MakeImage(8, 8, i)));
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // If the new definition already has a section, it is renamed instead of being joined by
    // another, so that Front stays before Back.
    Qel::CPtr<ITemplateNode> first = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    first->SetName("Front");
    front = first->GetId();
    back = sections->CreateNode(TNT_Section, "Back")->GetId();
    // Drops the steps of the set-up, so that Undo and CanUndo in the tests concern what comes
    // after it.
    workspace->GetUndoStack()->Clear();
  }
  // Looked up afresh on each call, because regrouping changes which document stands at an index.
  Qel::CPtr<IDocument> Doc(int i) const { return batch->GetDocuments()->GetAt(i); }
  Qel::CArray<Qel::CPtr<IDocument>> All() const {
    Qel::CArray<Qel::CPtr<IDocument>> all;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) all.Add(Doc(i));
    return all;
  }
  // Gives the first page of document i the section sections[i], where 0 means no section. Further
  // pages of a document, and documents past the end of the list, are not touched.
  void Analyse(const std::vector<int64_t>& sections) {
    for (size_t i = 0; i < sections.size(); ++i)
      StorePageAnalysis(Doc(int(i))->GetPages()->GetAt(0).Get(), sections[i], 0);
  }
  QString State() const {
    QStringList parts;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) {
      Qel::CPtr<IDocument> d = Doc(i);
      QStringList pages;
      for (int k = 0; k < d->GetPages()->GetCount(); ++k) pages << d->GetPages()->GetAt(k)->GetName().Q();
      parts << pages.join(',');
    }
    return parts.join(" | ");
  }
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocumentTemplate> definition;
  int64_t front = 0, back = 0;
};

TEST(EngineAssembly, ABatchIsRegroupedWithItsErrorsInOneUndoableStep) {
  CAssemblyFixture f;
  // The back of the second claim was not scanned.
  f.Analyse({f.front, f.back, f.front, f.front, f.back});
  EXPECT_TRUE(f.batch->AssembleDocuments(f.All(), nullptr, true, 0));
  EXPECT_EQ(f.State(), "P1,P2 | P3 | P4,P5");
  EXPECT_EQ(f.batch->GetAssembledCount(), 3);
  for (int d = 0; d < 3; ++d) {
    SCOPED_TRACE(d);
    EXPECT_TRUE(f.Doc(d)->IsAssembled());
    ASSERT_TRUE(f.Doc(d)->GetTemplate());
    EXPECT_EQ(f.Doc(d)->GetTemplate()->GetId(), f.definition->GetId());
  }
  EXPECT_EQ(f.Doc(0)->GetAssemblingErrorCount(), 0);
  EXPECT_EQ(f.Doc(2)->GetAssemblingErrorCount(), 0);
  const Qel::CArray<Qel::CPtr<IAssemblingError>> errors = f.Doc(1)->GetAssemblingErrors();
  ASSERT_EQ(errors.GetSize(), 1);
  EXPECT_EQ(errors[0]->GetKind(), AEK_MissingItem);
  // P3 is a front with no page after it, so the gap lies at the end of the document.
  EXPECT_EQ(errors[0]->GetPageIndex(), -1);
  EXPECT_EQ(errors[0]->GetMissingItem(), f.back);

  // The pages went with their analysis.
  EXPECT_EQ(f.Doc(2)->GetPages()->GetAt(1)->GetSection(), f.back);

  // One Undo has to bring back the five documents and take off the templates and the count
  // together; a second step would leave a half-way state here.
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(f.State(), "P1 | P2 | P3 | P4 | P5");
  EXPECT_EQ(f.batch->GetAssembledCount(), 0);
  EXPECT_FALSE(f.Doc(0)->GetTemplate());
  EXPECT_FALSE(f.Doc(0)->IsUndefined()) << "the analysis was undone with the rest";
}

TEST(EngineAssembly, WithoutRegroupingEachDocumentIsCheckedAsItStands) {
  CAssemblyFixture f;
  // Four documents remain: P1 with P2, then P3, P4 and P5. The four sections below go to P1, P3,
  // P4 and P5, and P2 gets none.
  f.batch->GetDocuments()->MergeDocuments({f.Doc(0), f.Doc(1)}, nullptr);
  f.Analyse({f.back, 0, f.front, f.back});
  // The user chose the definition of the last document; assembly keeps it.
  f.Doc(3)->SetTemplate(f.definition.Get(), 0, 0);
  // Document 1 is left out and the others are named out of order; each must still get its own
  // errors.
  EXPECT_TRUE(f.batch->AssembleDocuments({f.Doc(3), f.Doc(0), f.Doc(2)}, nullptr, false, 0));
  EXPECT_EQ(f.State(), "P1,P2 | P3 | P4 | P5");
  // P1 is the back: the front is missing before it, and P2 (no section) does not belong.
  const Qel::CArray<Qel::CPtr<IAssemblingError>> errors = f.Doc(0)->GetAssemblingErrors();
  ASSERT_EQ(errors.GetSize(), 2);
  EXPECT_EQ(errors[0]->GetKind(), AEK_MissingItem);
  EXPECT_EQ(errors[0]->GetPageIndex(), 0);
  EXPECT_EQ(errors[0]->GetMissingItem(), f.front);
  EXPECT_EQ(errors[1]->GetKind(), AEK_RubbishPage);
  EXPECT_EQ(errors[1]->GetPageIndex(), 1);
  EXPECT_FALSE(f.Doc(1)->IsAssembled()) << "a document that was not asked for";
  EXPECT_EQ(f.Doc(2)->GetAssemblingErrorCount(), 1);
  EXPECT_EQ(f.Doc(3)->GetAssemblingErrorCount(), 1) << "P5 is a back without its front";
  EXPECT_EQ(f.batch->GetAssembledCount(), 3);

  // Clearing the analysis takes off what assembly chose and leaves what the user chose.
  f.batch->ClearAnalysisResults(f.All(), nullptr);
  EXPECT_EQ(f.batch->GetAssembledCount(), 0);
  EXPECT_EQ(f.batch->GetAnalyzedCount(), 0);
  EXPECT_FALSE(f.Doc(0)->GetTemplate());
  EXPECT_FALSE(f.Doc(2)->GetTemplate());
  EXPECT_FALSE(f.Doc(0)->IsUndefined()) << "not analysed any more";
  ASSERT_TRUE(f.Doc(3)->GetTemplate());
  EXPECT_EQ(f.Doc(0)->GetAssemblingErrorCount(), 0);
  EXPECT_EQ(f.Doc(0)->GetPages()->GetAt(0)->GetSection(), 0);
}

TEST(EngineAssembly, ACancelledAssemblyChangesNothing) {
  CAssemblyFixture f;
  f.Analyse({f.front, f.back, f.front, f.back, f.front});
  // Answers yes to IsAborted from the first time it is asked; the other overrides do nothing or
  // return a fixed value.
  class CCancelled : public IBatchProcessCallback {
  public:
    bool IsAborted(Qel::IObject*) override { return true; }
    void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString&, int, int) override {}
    void OnRunStarted(Qel::IObject*) override {}
    void OnRunFinished(Qel::IObject*) override {}
    void OnItemFinished(Qel::IObject*) override {}
    void OnItemSkipped(Qel::IObject*) override {}
    void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
    void SetItemProgress(Qel::IObject*, int) override {}
    void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
    bool ReportError(Qel::IObject*, const Qel::CException&) override { return true; }
    int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&,
                    unsigned) override {
      return 0;
    }
    void SetUncancellableText(const Qel::CUnicodeString&) override {}
  } cancelled;
  EXPECT_FALSE(f.batch->AssembleDocuments(f.All(), &cancelled, true, 0));
  EXPECT_EQ(f.State(), "P1 | P2 | P3 | P4 | P5");
  EXPECT_EQ(f.batch->GetAssembledCount(), 0);
  // The fixture emptied the stack, so a step found here would mean that the cancelled run had left
  // something behind.
  EXPECT_FALSE(f.workspace->GetUndoStack()->CanUndo());
}

}  // namespace

}  // namespace QV_FILE_NS
