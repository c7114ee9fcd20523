// The program's verification run over a real engine session: the groups it walks, what it tells its host, and when
// the engine keeps what was decided.

#include "EngineResults.h"
#include "EngineVerification.h"
#include "TestSupport.h"
#include "Verification/VerificationSession.h"

#include <gtest/gtest.h>

namespace FormsController {
// Builds a small project in a temporary directory, opens one engine verification session over its
// two batches, and drives it through a CVerificationSession. The test confirms one object per
// group and steps on with GoToNeighbourGroup, checking after each move which documents count as
// verified. A recording host logs each group change, and the whole log is compared at the end, so
// an extra, missing or reordered notification fails the test.
void RegisterEngineClasses();
}

namespace QV_FILE_NS {

using namespace FormsController;
using FormsController::VS_Confirmed;

namespace {

class CRecordingHost : public IVerificationSessionCallback {
public:
  // Asks the session for its current group while the callback is running, so the log shows what a
  // host would see at that moment. Without a session or a group it writes "none".
  void OnCurrentGroupChanged(bool kindChanged) override {
    IVerificationGroup* group = session ? session->GetCurrentGroup() : nullptr;
    calls << (group ? group->GetName().Q() : QStringLiteral("none")) + (kindChanged ? " (kind)" : "");
  }
  CVerificationSession* session = nullptr;
  QStringList calls;
};

TEST(VerificationSession, TheRunWalksTheGroupsAndSavesEachBatchWhenItMovesPastIt) {
  RegisterEngineClasses();
  Qel::CPtr<IProject> workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(QvTest::NewTempDir(), "Claims", 0);
  Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
  Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
  auto* section =
      dynamic_cast<ISectionTemplate*>((nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section)).Get());
  const int64_t amount = section->GetFields()->CreateNode(TNT_Text, "Amount")->GetId();
  std::vector<Qel::CPtr<IDocument>> documents;
  std::vector<Qel::CPtr<IBatchItem>> batches;
  for (const char* batchName : {"Monday", "Tuesday"}) {
    Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew(batchName);
    batches.emplace_back(batch.Get());
    for (const char* name : {"A", "B"}) {
      // Tuesday gets only document A, so documents holds Monday A, Monday B and Tuesday A at
      // indexes 0, 1 and 2, which the checks below rely on.
      if (QString(batchName) == u"Tuesday" && QString(name) == u"B") continue;
      Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(name);
      document->SetTemplate(definition.Get(), 0, 0);
      document->SetFieldValue(amount, "7", FVT_Text, true, {10});
      MarkDocumentsRecognized({document});
      documents.push_back(document);
    }
  }
  Qel::CPtr<IEngineVerificationSession> engine =
      dynamic_cast<IBatch*>(batches.front().Get())->CreateVerificationSession(batches);
  CRecordingHost host;
  CVerificationSession session(engine.Get(), &host);
  // The session needs the host at construction, so the link back can only be set afterwards, and
  // must be set before the first move.
  host.session = &session;
  const auto decide = [&] { session.GetCurrentGroup()->GetObject(0)->SetVerifyState(VS_Confirmed); };

  // With no current group the answer is true, so true alone does not prove that anything was
  // confirmed.
  EXPECT_TRUE(session.IsCurrentGroupVerified()) << "no group yet";
  ASSERT_TRUE(session.GoToNeighbourGroup(true));
  EXPECT_FALSE(session.IsCurrentGroupVerified());
  decide();
  EXPECT_TRUE(session.IsCurrentGroupVerified());
  // Stepping back never leaves the document's group set: at its first group nothing changes.
  EXPECT_TRUE(session.GoToNeighbourGroup(false));
  ASSERT_TRUE(session.GoToNeighbourGroup(true));
  decide();
  EXPECT_FALSE(documents[0]->IsVerified()) << "saved only when the run moves past the batch";
  ASSERT_TRUE(session.GoToNeighbourGroup(true));
  EXPECT_TRUE(documents[0]->IsVerified());
  EXPECT_TRUE(documents[1]->IsVerified());
  EXPECT_FALSE(documents[2]->IsVerified());
  decide();
  // False means no group is left, yet this same call still saves Tuesday's batch.
  EXPECT_FALSE(session.GoToNeighbourGroup(true));
  EXPECT_EQ(session.GetCurrentGroup(), nullptr);
  EXPECT_TRUE(documents[2]->IsVerified()) << "the last batch is saved when the run ends";
  // Five forward and backward moves before the last one are not five entries: the step back at
  // Monday\A logs nothing.
  EXPECT_EQ(host.calls, (QStringList{"Monday\\A (kind)", "Monday\\B", "Tuesday\\A", "none (kind)"}));
  session.Close();
  workspace->CloseProject();
}

}  // namespace

}  // namespace QV_FILE_NS
