// Finding a text in the documents of a batch: the find dialog's requests, and the progress dialog that tests
// each document's text values one by one and lets the user cancel.

#include "Dialogs/Common/BatchFindDlg.h"

#include "Services/ShellSettings.h"
#include "Project/ProjectView.h"

#include "EngineObjects.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;
using namespace FormsController;

namespace {

// Keeps the find requests in the order they arrive and counts the closings. The dialog gets a
// plain pointer to it, so it has to live until the dialog has reported that it closed.
struct COwner : IBatchFindCallback {
  void OnFind(CBatchFindDlg*, CBatchFindOptions options) override { requests.push_back(options); }
  void OnFindDialogClosed() override { ++closed; }
  std::vector<CBatchFindOptions> requests;
  int closed = 0;
};

TEST(BatchFind, TheFindDialogHandsOverEachRequestAndRefusesAnEmptyText) {
  QvTest::CScriptedMessages messages;
  COwner owner;
  // After the Cancel click at the end only the owner is checked; this pointer is not used again.
  auto* dialog = new CBatchFindDlg(&owner);
  dialog->Create(nullptr);
  ASSERT_TRUE(dialog->IsWindow());
  auto* down = qobject_cast<QRadioButton*>(dialog->GetDlgItem(CBatchFindDlg::IDC_FORWARD));
  ASSERT_TRUE(down);
  EXPECT_TRUE(down->isChecked()) << "a new search goes forward";

  // The pattern is still empty here, so this click has to come before the text is set. The refusal
  // shows twice: no request reaches the owner, and exactly one message is recorded.
  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDOK))->click();
  EXPECT_TRUE(owner.requests.empty());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::CUnicodeString(Qel::CMessage("MSG_PM_FIND_PATTERN_IS_EMPTY")));

  dialog->SetDlgItemText(CBatchFindDlg::IDC_PATTERN, "Smith");
  dialog->CheckDlgButton(CBatchFindDlg::IDC_MATCH_CASE, 1);
  // Pattern and case are set once, while the direction is changed before each OK. Two requests
  // that differ in direction show that the dialog reads its buttons anew at every click.
  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(CBatchFindDlg::IDC_BACKWARD))->click();
  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDOK))->click();
  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(CBatchFindDlg::IDC_FORWARD))->click();
  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDOK))->click();
  ASSERT_EQ(owner.requests.size(), 2u) << "the dialog stays for the next search";
  EXPECT_EQ(owner.requests[0].pattern, Qel::CUnicodeString("Smith"));
  EXPECT_TRUE(owner.requests[0].matchCase);
  EXPECT_FALSE(owner.requests[0].forward);
  EXPECT_TRUE(owner.requests[1].forward);
  EXPECT_EQ(owner.closed, 0);

  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDCANCEL))->click();
  EXPECT_EQ(owner.closed, 1) << "the owner hears that the dialog is gone";
}

struct CProjectOwner : IProjectOwner {
  void ShowBatchListWorkArea(bool) override {}
};

// Documents of a real project whose definition has fields in its section, in a group and in a table.
class BatchFindFilter : public ::testing::Test {
protected:
  void SetUp() override {
    // The settings go to a file in a new temporary directory, so a run neither reads nor changes
    // the user's own.
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    project = Qel::MakeObject<CProject>(&owner, 0);
    project->CreateNew(QvTest::NewTempDir(), "Find");
    FormsController::IProject* workspace = project->GetWorkspace();
    const auto section =
        workspace->GetDocumentDefinitions()->AddNew("Invoice")->GetTemplateNodes()->CreateNode(TNT_Section, "Front");
    // The nodes are nested on purpose: Number lies directly in the section, Customer one level
    // down in a group, Total one level down in a table. A search that looked only at the section's
    // direct children would miss the last two.
    const auto fields = section->GetChildNodes();
    const auto number = fields->CreateNode(TNT_Text, "Number");
    const auto customer = fields->CreateNode(TNT_Group, "Party")->GetChildNodes()->CreateNode(TNT_Text, "Customer");
    const auto total = fields->CreateNode(TNT_Table, "Items")->GetChildNodes()->CreateNode(TNT_Number, "Total");
    batch = workspace->GetBatches()->AddNew("January");
    const auto documents = batch->GetDocuments();
    invoice = documents->AddNew("Invoice");
    // A value is tied to its field by the id of the template node, so the definition has to be
    // built before the documents are filled.
    invoice->SetFieldValue(number->GetId(), "INVOICE 4711", FVT_Text, true, {});
    invoice->SetFieldValue(customer->GetId(), "Smith & Sons", FVT_Text, true, {});
    split = documents->AddNew("Split");
    // Joined, the two values would read "abcd" and contain "bc", which neither holds alone. The
    // search for "bc" relies on this.
    split->SetFieldValue(number->GetId(), "ab", FVT_Text, true, {});
    split->SetFieldValue(customer->GetId(), "cd", FVT_Text, true, {});
    items = documents->AddNew("Items");
    items->SetFieldValue(total->GetId(), "Total 12", FVT_Text, true, {});
  }
  // Closes the project while its owner still exists; members are destroyed in reverse order of
  // declaration, so the owner also outlives the project pointer.
  void TearDown() override { project->Close(); }
  // Runs one search over the documents; answers which were accepted.
  std::vector<bool> Search(CBatchFindOptions options,
                           const std::function<void(CFindProgressDlgAndDocumentIterator&, int)>& before = {}) {
    // This order fixes the meaning of the results: index 0 is the invoice, 1 the split document, 2
    // the items.
    const std::vector<IDocument*> documents{invoice.Get(), split.Get(), items.Get()};
    CFindProgressDlgAndDocumentIterator progress(options, int(documents.size()));
    progress.Create(nullptr);
    std::vector<bool> accepted;
    for (size_t i = 0; i < documents.size(); ++i) {
      // The hook runs before the document is tested, so at index i it sees the dialog after i
      // documents.
      if (before) before(progress, int(i));
      accepted.push_back(progress.Accept(documents[i]));
      EXPECT_FALSE(documents[i]->IsLocked()) << "the document is read under its lock, and only while it is tested";
    }
    progress.DestroyWindow();
    return accepted;
  }

  std::unique_ptr<CShellSettings> settings = std::make_unique<CShellSettings>();
  CProjectOwner owner;
  Qel::CPtr<CProject> project;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> invoice, split, items;
};

TEST_F(BatchFindFilter, ATextIsFoundInsideOneValueWithOrWithoutCase) {
  EXPECT_EQ(Search({true, false, "invoice"}), (std::vector<bool>{true, false, false}));
  // The second value in the braces is the case switch: with it on, "invoice" no longer matches
  // "INVOICE 4711".
  EXPECT_EQ(Search({true, true, "invoice"}), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Search({true, true, "INVOICE"}), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Search({true, false, "sons"}), (std::vector<bool>{true, false, false})) << "a field in a group";
  EXPECT_EQ(Search({true, false, "bc"}), (std::vector<bool>{false, false, false})) << "never across two fields";
  EXPECT_EQ(Search({true, false, "total"}), (std::vector<bool>{false, false, true})) << "a field of a table";
}

TEST_F(BatchFindFilter, TheStatusCountsAndCancelAcceptsWithoutLooking) {
  std::vector<QString> statuses;
  std::vector<int> bars;
  // No document contains this text, so an accepted one can only be due to the cancel.
  const auto accepted = Search({true, false, "nothing like it"}, [&](CFindProgressDlgAndDocumentIterator& p, int i) {
    // Status and bar are read before the click below, so the cancel cannot affect what is recorded
    // for the third document.
    statuses.push_back(p.GetDlgItemText(CFindProgressDlgAndDocumentIterator::IDC_STATUS).Q());
    bars.push_back(
        qobject_cast<QProgressBar*>(p.GetDlgItem(CFindProgressDlgAndDocumentIterator::IDC_PROGRESS))->value());
    if (i == 2) {
      qobject_cast<QAbstractButton*>(p.GetDlgItem(Qel::IDCANCEL))->click();
      EXPECT_TRUE(p.IsCancelled());
      EXPECT_TRUE(p.GetSafeHwnd()->isVisible()) << "the owner ends the run, not the dialog";
    }
  });
  EXPECT_EQ(accepted, (std::vector<bool>{false, false, true})) << "after Cancel a document is accepted unseen";
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0], Qel::CMessage("MSG_SH_BATCH_FIND_PROCESS", "0", "3").Q()) << "before the first document";
  // The two numbers are documents tested and documents left: after two of three, 2 and 1.
  EXPECT_EQ(statuses[2], Qel::CMessage("MSG_SH_BATCH_FIND_PROCESS", "2", "1").Q());
  EXPECT_EQ(bars, (std::vector<int>{0, 1, 2}));

  CFindProgressDlgAndDocumentIterator progress({true, false, "x"}, 1);
  // The text is available before the window is created.
  EXPECT_EQ(progress.GetNotFoundText(), Qel::CUnicodeString(Qel::CMessage("MSG_SH_BATCH_FIND_NOT_FOUND")));
  progress.Create(nullptr);
  EXPECT_THROW(progress.Accept(batch.Get()), Qel::CInternalError) << "a batch is no document";
  progress.DestroyWindow();
}

}  // namespace

}  // namespace QV_FILE_NS
