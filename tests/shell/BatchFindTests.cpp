// Finding a text in the documents of a batch: the find dialog's requests, and the progress dialog that tests
// each document's text values one by one and lets the user cancel.

#include "Dialogs/BatchFindDlg.h"

#include "EngineDocumentNodes.h"
#include "EngineSync.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace Wex;

namespace {

using TNodes = Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>;

// A content node as the engine's documents give them: a value, children, or the rows of a table.
class CNode : public FormsController::IDocumentNode {
public:
  // A node made without a value holds nullopt, not an empty string, so GetTextValue can tell "no
  // text here" from "empty text".
  explicit CNode(std::optional<QString> value = {}) : m_value(std::move(value)) {}
  bool GetTextValue(Qel::CUnicodeString& text) const override {
    if (!m_value) return false;
    text = *m_value;
    return true;
  }
  // The caller's array is replaced, not appended to, and the result is false for a node without
  // children. GetSubNodes follows the same rule for table rows.
  bool GetChildren(TNodes& children) const override {
    children = m_children;
    return !m_children.empty();
  }
  bool GetSubNodes(TNodes& subNodes) const override {
    subNodes = m_subNodes;
    return !m_subNodes.empty();
  }
  CNode& Child(std::optional<QString> value = {}) { return Add(m_children, std::move(value)); }
  CNode& Row(std::optional<QString> value = {}) { return Add(m_subNodes, std::move(value)); }

private:
  // The array keeps the new node alive after the local pointer goes. The returned reference is to
  // the node itself and not to the array's slot, so calls can be chained, as in
  // Child().Child("x"), while the tree grows.
  static CNode& Add(TNodes& nodes, std::optional<QString> value) {
    auto node = Qel::MakeObject<CNode>(std::move(value));
    nodes.push_back(node);
    return *node;
  }
  std::optional<QString> m_value;
  TNodes m_children;
  TNodes m_subNodes;
};

// A document: the root node, lockable as the engine's documents are; it counts the reads it was searched under.
class CDocument : public CNode, public FormsController::ISharedObject {
public:
  bool IsLocked() const override { return m_lock.IsLocked(); }
  bool IsLockedByCaller() const override { return m_lock.IsLockedByCaller(); }
  // Counted once the lock is held and not taken back in UnlockRead, so reads is the total of read
  // locks taken, not the number held now.
  void LockRead() override {
    m_lock.LockRead();
    ++reads;
  }
  void UnlockRead() override { m_lock.UnlockRead(); }
  void LockWrite(int) override { m_lock.LockWrite(); }
  void UnlockWrite() override { m_lock.UnlockWrite(); }
  void LockPotentialWrite(int) override { m_lock.LockPotentialWrite(); }
  void UnlockPotentialWrite() override { m_lock.UnlockPotentialWrite(); }
  // Nothing is stored here, so committing only has to release the write lock, just as UnlockWrite
  // does.
  void CommitWrite() override { m_lock.UnlockWrite(); }
  int reads = 0;

private:
  FormsController::CSharedLock m_lock;
};

// Keeps a copy of each request, so an earlier search can still be compared after the dialog's
// fields have changed for the next one.
struct COwner : IBatchFindCallback {
  void OnFind(CBatchFindDlg*, CBatchFindOptions options) override { requests.push_back(options); }
  void OnFindDialogClosed() override { ++closed; }
  std::vector<CBatchFindOptions> requests;
  int closed = 0;
};

TEST(BatchFind, TheFindDialogHandsOverEachRequestAndRefusesAnEmptyText) {
  QvTest::CScriptedMessages messages;
  COwner owner;
  auto* dialog = new CBatchFindDlg(&owner);
  dialog->Create(nullptr);
  ASSERT_TRUE(dialog->IsWindow());
  auto* down = qobject_cast<QRadioButton*>(dialog->GetDlgItem(CBatchFindDlg::IDC_FORWARD));
  ASSERT_TRUE(down);
  EXPECT_TRUE(down->isChecked()) << "a new search goes forward";

  // Nothing has been typed yet, so OK must end in one message and no request to the owner.
  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDOK))->click();
  EXPECT_TRUE(owner.requests.empty());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::CUnicodeString(Qel::CMessage("MSG_PM_FIND_PATTERN_IS_EMPTY")));

  dialog->SetDlgItemText(CBatchFindDlg::IDC_PATTERN, "Smith");
  dialog->CheckDlgButton(CBatchFindDlg::IDC_MATCH_CASE, 1);
  // The direction is switched between two OK clicks while pattern and case stay as they are, so
  // the two requests differ in forward: false first, then true.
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

  // The count was still 0 after two searches, so the single close notice comes from Cancel and not
  // from OK.
  qobject_cast<QAbstractButton*>(dialog->GetDlgItem(Qel::IDCANCEL))->click();
  EXPECT_EQ(owner.closed, 1) << "the owner hears that the dialog is gone";
}

class BatchFindFilter : public ::testing::Test {
protected:
  // Each document covers one way to reach a text: invoice has a direct value and one below a node
  // without a value, split holds two values that give "bc" only when joined, and the text of
  // table_ lies below a row, which GetChildren alone does not reach.
  void SetUp() override {
    invoice->Child("INVOICE 4711");
    invoice->Child().Child("Smith & Sons");
    split->Child("ab");
    split->Child("cd");
    CNode& table = table_->Child();
    table.Row().Child("Total 12");
  }
  // Runs one search over the documents; answers which were accepted.
  std::vector<bool> Search(CBatchFindOptions options, const std::vector<CDocument*>& documents,
                           const std::function<void(CFindProgressDlgAndDocumentIterator&, int)>& before = {}) {
    CFindProgressDlgAndDocumentIterator progress(options, int(documents.size()));
    progress.Create(nullptr);
    std::vector<bool> accepted;
    for (size_t i = 0; i < documents.size(); ++i) {
      // The callback runs before the document is tested, so at index i it sees the dialog as it
      // stands after i documents.
      if (before) before(progress, int(i));
      // A CDocument has two interface bases, and the cast hands over the node one. Accept
      // therefore has to get from the node to its lock by itself.
      accepted.push_back(progress.Accept(static_cast<FormsController::IDocumentNode*>(documents[i])));
    }
    progress.DestroyWindow();
    return accepted;
  }
  Qel::CPtr<CDocument> invoice = Qel::MakeObject<CDocument>(), split = Qel::MakeObject<CDocument>(),
                       table_ = Qel::MakeObject<CDocument>();
};

TEST_F(BatchFindFilter, ATextIsFoundInsideOneValueWithOrWithoutCase) {
  const std::vector<CDocument*> all{invoice.Get(), split.Get(), table_.Get()};
  // The second option turns on case matching: "invoice" finds "INVOICE 4711" with false here and
  // misses it with true in the next search.
  EXPECT_EQ(Search({true, false, "invoice"}, all), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Search({true, true, "invoice"}, all), (std::vector<bool>{false, false, false}));
  EXPECT_EQ(Search({true, true, "INVOICE"}, all), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Search({true, false, "sons"}, all), (std::vector<bool>{true, false, false})) << "a nested field";
  // split holds "ab" and "cd" as separate values. Each is compared on its own, so "bc" matches
  // neither of them.
  EXPECT_EQ(Search({true, false, "bc"}, all), (std::vector<bool>{false, false, false})) << "never across two fields";
  EXPECT_EQ(Search({true, false, "total"}, all), (std::vector<bool>{false, false, true})) << "the rows of a table";
  // Six searches have each tested invoice once, which makes six read locks whether or not the text
  // was found. The next check shows that they were released again.
  EXPECT_EQ(invoice->reads, 6) << "each test reads under the document's lock";
  EXPECT_FALSE(invoice->IsLocked());
}

TEST_F(BatchFindFilter, TheStatusCountsAndCancelAcceptsWithoutLooking) {
  const std::vector<CDocument*> all{invoice.Get(), split.Get(), table_.Get()};
  std::vector<QString> statuses;
  std::vector<int> bars;
  // The searched text occurs in none of the documents, so a true in the result can come only from
  // Cancel. It is clicked at index 2, before the third document is tested, which gives false,
  // false, true.
  const auto accepted =
      Search({true, false, "nothing like it"}, all, [&](CFindProgressDlgAndDocumentIterator& p, int i) {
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
  // The message takes the documents done and those left: before the third of three documents these
  // are 2 and 3 - 2 = 1.
  EXPECT_EQ(statuses[2], Qel::CMessage("MSG_SH_BATCH_FIND_PROCESS", "2", "1").Q());
  EXPECT_EQ(bars, (std::vector<int>{0, 1, 2}));

  CFindProgressDlgAndDocumentIterator progress({true, false, "x"}, 1);
  EXPECT_EQ(progress.GetNotFoundText(), Qel::CUnicodeString(Qel::CMessage("MSG_SH_BATCH_FIND_NOT_FOUND")));
  // The value equals the searched "x", so a plain text comparison would accept it. A CNode is no
  // ISharedObject, though, and Accept throws instead of reading it without a lock.
  Qel::CPtr<CNode> notADocument = Qel::MakeObject<CNode>(QString("x"));
  progress.Create(nullptr);
  EXPECT_THROW(progress.Accept(notADocument.Get()), Qel::CInternalError) << "something that cannot be locked";
  progress.DestroyWindow();
}

}  // namespace
