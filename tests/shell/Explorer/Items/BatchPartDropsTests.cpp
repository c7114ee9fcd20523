// Documents, pages and image files dropped onto batches and pages through a batch explorer's grid, played as
// the platform delivers a drag (enter, move, drop) with the registered reference format and a uri-list.

#include "BatchPartTestSupport.h"

#include "Dialogs/Common/BackgroundProcessDialog.h"
#include "Dialogs/Common/ImageLoadingCallback.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace PartTest;

namespace {

class BatchPartDrops : public CPartFixture {
protected:
  QPoint BatchRow(IBatch* batch) { return PointOfRow(Grid().FindItemRow(ItemOf(batch))); }
  QPoint ObjectRow(Qel::IObject* object) { return PointOfRow(Grid().FindItemRow(ItemOf(object))); }
};

}  // namespace

TEST_F(BatchPartDrops, ABatchTakesDocumentsToItsEndMovesOrCopiesForeignOnesAndRegroupsItsOwnPages) {
  Qel::CPtr<IBatch> target = MakeBatch("T", {"ab", "cd", "e"});
  Qel::CPtr<IBatch> other = MakeBatch("O", {"xy", "z"});
  OpenBatches();
  const QPoint onTarget = BatchRow(target.Get());

  // The batch's last document is where a drop would put it; any other one moves to the end.
  auto last = DragData({Document(target.Get(), "e").Get()});
  EXPECT_EQ(DragOver(last.get(), onTarget), Wex::DROPEFFECT_NONE);
  auto first = DragData({Document(target.Get(), "ab").Get()});
  EXPECT_EQ(DragOver(first.get(), onTarget, Qt::ControlModifier), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(DropAt(first.get(), onTarget), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(target.Get()), "cd:cd e:e ab:ab");

  // A document of another batch is copied with Ctrl and moved without.
  auto foreign = DragData({Document(other.Get(), "z").Get()});
  EXPECT_EQ(DragOver(foreign.get(), onTarget), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(DragOver(foreign.get(), onTarget, Qt::ControlModifier), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(DropAt(foreign.get(), onTarget, Qt::ControlModifier), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Contents(target.Get()), "cd:cd e:e ab:ab z:z");
  EXPECT_EQ(Contents(other.Get()), "xy:xy z:z");
  EXPECT_EQ(DragOver(foreign.get(), onTarget), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(DropAt(foreign.get(), onTarget), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(other.Get()), "xy:xy");
  EXPECT_EQ(Contents(target.Get()), "cd:cd e:e ab:ab z:z z:z");

  // The batch's own pages become one new document at the end, in drag order; pages of other batches in the same
  // drag are left alone.
  auto pages = DragData({Page(target.Get(), "d").Get(), Page(other.Get(), "x").Get(), Page(target.Get(), "a").Get()});
  EXPECT_EQ(DropAt(pages.get(), onTarget), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(target.Get()), "cd:c e:e ab:b z:z z:z d:da");
  EXPECT_EQ(Contents(other.Get()), "xy:xy");
  EXPECT_EQ(listener.asked.back(), 2);

  // Pages of another batch alone are no drop at all.
  auto otherPages = DragData({Page(other.Get(), "y").Get()});
  EXPECT_EQ(DragOver(otherPages.get(), onTarget), Wex::DROPEFFECT_NONE);
  EXPECT_EQ(DropAt(otherPages.get(), onTarget), Wex::DROPEFFECT_NONE);
  EXPECT_EQ(Contents(other.Get()), "xy:xy");
}

TEST_F(BatchPartDrops, ARefusingListenerLeavesEveryBatchAsItWas) {
  Qel::CPtr<IBatch> target = MakeBatch("T", {"ab", "c"});
  Qel::CPtr<IBatch> other = MakeBatch("O", {"x"});
  OpenBatches();
  listener.refuse = true;
  auto mixed = DragData({Document(target.Get(), "ab").Get(), Document(other.Get(), "x").Get()});
  EXPECT_EQ(DropAt(mixed.get(), BatchRow(target.Get())), Wex::DROPEFFECT_MOVE);
  // Asked about both documents before anything moved: the batch's own document stays first.
  ASSERT_FALSE(listener.asked.empty());
  EXPECT_EQ(listener.asked.back(), 2);
  EXPECT_EQ(Contents(target.Get()), "ab:ab c:c");
  EXPECT_EQ(Contents(other.Get()), "x:x");
  auto pages = DragData({Page(target.Get(), "b").Get()});
  DropAt(pages.get(), BatchRow(target.Get()));
  EXPECT_EQ(Contents(target.Get()), "ab:ab c:c");
}

TEST_F(BatchPartDrops, DroppedImageFilesAreAddedInNameOrderAsNewDocuments) {
  Qel::CPtr<IBatch> target = MakeBatch("T", {"k"});
  OpenBatches();
  // The order compares the names' characters as they are: capitals first.
  const QStringList files = {WriteImage("c"), WriteImage("a"), WriteImage("b"), WriteImage("B")};
  auto data = DragData({}, files);
  EXPECT_EQ(DragOver(data.get(), BatchRow(target.Get())), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(DropAt(data.get(), BatchRow(target.Get())), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Contents(target.Get()), "k:k B:B a:a b:b c:c");
  // With background tasks allowed, a batch explorer adds them in a background task while its dialog polls it.
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true) = true;
  CBackgroundProcessDialog::SetPollInterval(5);
  auto two = DragData({}, {WriteImage("h"), WriteImage("g")});
  EXPECT_EQ(DropAt(two.get(), BatchRow(target.Get())), Wex::DROPEFFECT_COPY);
  CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL);
  EXPECT_EQ(Contents(target.Get()), "k:k B:B a:a b:b c:c g:g h:h");
  // In a task explorer they are added in the foreground even with background tasks allowed.
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true) = true;
  frame->taskExplorer = true;
  auto one = DragData({}, {WriteImage("d")});
  EXPECT_EQ(DropAt(one.get(), BatchRow(target.Get())), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Contents(target.Get()), "k:k B:B a:a b:b c:c g:g h:h d:d");
}

// A protected PDF dropped with background tasks on: the task's worker asks for the password through the prompt over
// the window it was dropped on, and the file goes in after the one before it.
TEST_F(BatchPartDrops, AProtectedPdfDroppedAsABackgroundTaskAsksForItsPassword) {
  const QString qpdf = QStandardPaths::findExecutable("qpdf");
  if (qpdf.isEmpty()) GTEST_SKIP() << "qpdf is not installed (Debian package qpdf)";
  const QString plain = QDir(m_images).filePath("p-plain.pdf");
  {
    QPdfWriter writer(plain);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A6));
    QPainter painter(&writer);
    painter.drawText(QRect(0, 0, 100, 100), Qt::AlignCenter, "1");
    writer.newPage();
    painter.drawText(QRect(0, 0, 100, 100), Qt::AlignCenter, "2");
  }
  const QString locked = QDir(m_images).filePath("p-locked.pdf");
  QProcess process;
  process.start(qpdf, {"--encrypt", "pa55", "owner-pa55", "256", "--", plain, locked});
  ASSERT_TRUE(process.waitForFinished(30000) && process.exitCode() == 0);
  Qel::CPtr<IBatch> target = MakeBatch("T", {});
  OpenBatches();
  // The prompt is answered as a person does, on each turn of its own modal loop.
  QStringList prompts;
  QTimer answer;
  answer.setInterval(0);
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* prompt = qobject_cast<CImageOpenPasswordDialog*>(QApplication::activeModalWidget());
    if (!prompt || prompt->property("answered").toBool()) return;
    prompt->setProperty("answered", true);
    prompts << prompt->Prompt()->text();
    prompt->PasswordEdit()->setText(prompts.size() == 1 ? "wrong" : "pa55");
    prompt->OkButton()->click();
  });
  answer.start();
  Qel::CSetup<bool>("Shell\\Frames", "RunBackgroundTasks", true) = true;
  CBackgroundProcessDialog::SetPollInterval(5);
  auto files = DragData({}, {WriteImage("a"), locked});
  EXPECT_EQ(DropAt(files.get(), BatchRow(target.Get())), Wex::DROPEFFECT_COPY);
  CBackgroundProcessDialog::SetPollInterval(CBackgroundProcessDialog::DEFAULT_POLL_INTERVAL);
  ASSERT_EQ(prompts.size(), 2) << "asked, then asked again after the wrong password";
  EXPECT_TRUE(prompts[0].contains("p-locked.pdf"));
  EXPECT_EQ(target->GetDocumentCount(), 2);
  EXPECT_EQ(target->GetPageCount(), 1 + 2);
}

TEST_F(BatchPartDrops, BelowTheRowsOfASortedBatchGridADropIsRefusedWithAMessage) {
  Qel::CPtr<IBatch> target = MakeBatch("T", {"ab", "c", "d"});
  OpenBatch(target.Get());
  auto data = DragData({Document(target.Get(), "ab").Get()});
  SortBy(0, true);
  EXPECT_EQ(DragOver(data.get(), BelowRows()), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Grid().GetDropTargetRow(), -1);
  DropAt(data.get(), BelowRows());
  EXPECT_EQ(Contents(target.Get()), "ab:ab c:c d:d");
  EXPECT_EQ(MessageTexts(), QStringList({Qel::GetMessageText("MSG_SH_CANT_DROP_TO_SORTED_LIST").Q()}));
  // Sorted by number in descending order the end is not below the rows either.
  SortBy(1, false);
  DropAt(data.get(), BelowRows());
  EXPECT_EQ(Contents(target.Get()), "ab:ab c:c d:d");
  EXPECT_EQ(MessageTexts().size(), 2);
  SortBy(1, true);
  EXPECT_EQ(DropAt(data.get(), BelowRows()), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(target.Get()), "c:c d:d ab:ab");
  EXPECT_EQ(MessageTexts().size(), 2);
  // Files are no place in the order: they are taken however the grid is sorted.
  SortBy(0, false);
  auto files = DragData({}, {WriteImage("f")});
  EXPECT_EQ(DropAt(files.get(), BelowRows()), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Contents(target.Get()), "c:c d:d ab:ab f:f");
}

TEST_F(BatchPartDrops, PagesDroppedOnAPageFollowItInDragOrder) {
  Qel::CPtr<IBatch> target = MakeBatch("T", {"123456", "7", "89"});
  OpenBatch(target.Get());
  ExpandAll();
  Qel::CPtr<IDocument> d = Document(target.Get(), "123456");
  auto onPage = [&](const char* name) { return ObjectRow(Page(target.Get(), name).Get()); };

  // Onto itself or onto the page before it, a page would stay where it is.
  auto three = DragData({Page(target.Get(), "3").Get()});
  EXPECT_EQ(DragOver(three.get(), onPage("3")), Wex::DROPEFFECT_NONE);
  EXPECT_EQ(DragOver(three.get(), onPage("2")), Wex::DROPEFFECT_NONE);
  EXPECT_EQ(DragOver(three.get(), onPage("5")), Wex::DROPEFFECT_MOVE);
  // The line goes below the page's own row: the drop puts the pages right after it.
  EXPECT_EQ(Grid().GetDropTargetRow(), Grid().FindItemRow(ItemOf(Page(target.Get(), "5").Get())));
  EXPECT_EQ(Grid().GetDropMode(), 2);
  // The page's own document dropped on it is no drop.
  auto own = DragData({d.Get()});
  EXPECT_EQ(DragOver(own.get(), onPage("4")), Wex::DROPEFFECT_NONE);

  auto fiveTwo = DragData({Page(target.Get(), "5").Get(), Page(target.Get(), "2").Get()});
  EXPECT_EQ(DropAt(fiveTwo.get(), onPage("3")), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(target.Get()), "123456:135246 7:7 89:89");

  // A page of another document is taken in and placed right after the page.
  auto seven = DragData({Page(target.Get(), "7").Get()});
  EXPECT_EQ(DropAt(seven.get(), onPage("3")), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(target.Get()), "123456:1375246 7: 89:89");

  // A whole document goes to the end, its pages in their order.
  auto whole = DragData({Document(target.Get(), "89").Get()});
  ExpandAll();
  EXPECT_EQ(DropAt(whole.get(), onPage("1")), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(target.Get()), "123456:137524689 7: 89:");
  EXPECT_EQ(listener.asked.back(), 1);

  // Image files become pages of the page's document.
  ExpandAll();
  auto files = DragData({}, {WriteImage("w"), WriteImage("v")});
  EXPECT_EQ(DragOver(files.get(), onPage("4")), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Grid().GetDropMode(), 4);
  EXPECT_EQ(DropAt(files.get(), onPage("4")), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Contents(target.Get()), "123456:137524689vw 7: 89:");
}

TEST_F(BatchPartDrops, APageRowOfAGridSortedOtherwiseRefusesDocumentsAndPages) {
  Qel::CPtr<IBatch> target = MakeBatch("T", {"123", "4"});
  OpenBatch(target.Get());
  ExpandAll();
  CListColumns& table = Grid().GetColumns();
  table.SortByColumn(table.FindPredefinedColumn(8));
  Grid().SortItems();
  auto four = DragData({Page(target.Get(), "4").Get()});
  const QPoint onTwo = ObjectRow(Page(target.Get(), "2").Get());
  EXPECT_EQ(DragOver(four.get(), onTwo), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Grid().GetDropTargetRow(), -1);
  DropAt(four.get(), onTwo);
  EXPECT_EQ(Contents(target.Get()), "123:123 4:4");
  EXPECT_EQ(MessageTexts(), QStringList({Qel::GetMessageText("MSG_SH_CANT_DROP_TO_SORTED_LIST").Q()}));
  // A refusing listener stops a drop onto a page before anything changes.
  SortBy(1, true);
  listener.refuse = true;
  DropAt(four.get(), ObjectRow(Page(target.Get(), "2").Get()));
  EXPECT_EQ(Contents(target.Get()), "123:123 4:4");
}

}  // namespace QV_FILE_NS
