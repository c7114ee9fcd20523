// Document rows of a batch explorer's grid: their cells, colours and sort order, and what documents, pages and
// image files dropped onto a document do, played through the grid's viewport with the registered formats.

#include "BatchPartTestSupport.h"

namespace QV_FILE_NS {

using namespace FormsController;
using namespace PartTest;

namespace {

class DocumentRows : public CPartFixture {
protected:
  CDocumentListItem* RowItemOf(IBatch* batch, const char* name) {
    return dynamic_cast<CDocumentListItem*>(ItemOf(Document(batch, name).Get()));
  }
  QPoint Half(Qel::IObject* object, bool lower) { return PointInRow(Grid().FindItemRow(ItemOf(object)), lower); }
  // "D:name" is a document, "P:name" a page of the batch.
  std::unique_ptr<QMimeData> Drag(IBatch* batch, const std::vector<std::string>& what) {
    std::vector<Qel::CPtr<Qel::IObject>> held;
    std::vector<Qel::IObject*> objects;
    for (const std::string& w : what) {
      const QString name = QString::fromStdString(w.substr(2));
      Qel::CPtr<Qel::IObject> object;
      if (w[0] == 'D')
        object = Qel::CPtr<Qel::IObject>(Document(batch, name).Get());
      else
        object = Qel::CPtr<Qel::IObject>(Page(batch, name).Get());
      EXPECT_NE(object.Get(), nullptr) << w;
      held.push_back(object);
      objects.push_back(object.Get());
    }
    return DragData(objects);
  }
  QString Text(const char* key) { return Qel::GetMessageText(key).Q(); }
};

}  // namespace

TEST_F(DocumentRows, DocumentsAndPagesDroppedOnADocumentAreReorderedRegroupedOrMergedByTheHalfOfItsRow) {
  // A, B, K, T, E as documents of two pages each, and a loose page X.
  const QStringList documents = {"ab", "cd", "kl", "tu", "ef", "x"};
  const struct {
    std::vector<std::string> drag;
    bool lower;
    bool expanded;
    Wex::DROPEFFECT effect;
    int mark;
    const char* result;
  } cases[] = {
      // Upper half: a document from above lands after T, one from below before it, further ones after the first.
      {{"D:ab"}, false, false, Wex::DROPEFFECT_MOVE, 2, "cd:cd kl:kl tu:tu ab:ab ef:ef x:x"},
      {{"D:ef"}, false, false, Wex::DROPEFFECT_MOVE, 1, "ab:ab cd:cd kl:kl ef:ef tu:tu x:x"},
      {{"D:ab", "D:cd"}, false, false, Wex::DROPEFFECT_MOVE, 2, "kl:kl tu:tu ab:ab cd:cd ef:ef x:x"},
      // Pages of other documents become one new document just before T, named after its first page.
      {{"P:c", "P:l"}, false, false, Wex::DROPEFFECT_MOVE, 1, "ab:ab cd:d kl:k c:cl tu:tu ef:ef x:x"},
      // Lower half: a document's pages go to the end of a collapsed T, to the top of an expanded one.
      {{"D:cd"}, true, false, Wex::DROPEFFECT_LINK, 3, "ab:ab cd: kl:kl tu:tucd ef:ef x:x"},
      {{"D:cd"}, true, true, Wex::DROPEFFECT_LINK, 3, "ab:ab cd: kl:kl tu:cdtu ef:ef x:x"},
      // A loose page merges as the page it is; T's own second page goes to its top.
      {{"D:x"}, true, false, Wex::DROPEFFECT_LINK, 3, "ab:ab cd:cd kl:kl tu:tux ef:ef x:"},
      {{"P:u"}, true, false, Wex::DROPEFFECT_LINK, 3, "ab:ab cd:cd kl:kl tu:ut ef:ef x:x"},
      // What stays where it is is no drop: T itself, T's first page over the lower half.
      {{"D:tu"}, false, false, Wex::DROPEFFECT_NONE, 0, "ab:ab cd:cd kl:kl tu:tu ef:ef x:x"},
      {{"P:t"}, true, true, Wex::DROPEFFECT_NONE, 0, "ab:ab cd:cd kl:kl tu:tu ef:ef x:x"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    Qel::CPtr<IBatch> batch = MakeBatch(QString("B%1").arg(n++), documents);
    OpenBatch(batch.Get());
    Qel::CPtr<IDocument> t = Document(batch.Get(), "tu");
    if (c.expanded) Grid().ExpandItem(ItemOf(t.Get()));
    auto data = Drag(batch.Get(), c.drag);
    EXPECT_EQ(DragOver(data.get(), Half(t.Get(), c.lower)), c.effect);
    EXPECT_EQ(Grid().GetDropMode(), c.mark);
    if (c.effect != Wex::DROPEFFECT_NONE) {
      EXPECT_EQ(Grid().GetDropTargetRow(), Grid().FindItemRow(ItemOf(t.Get())));
      EXPECT_EQ(DropAt(data.get(), Half(t.Get(), c.lower)), c.effect);
    }
    EXPECT_EQ(Contents(batch.Get()), c.result);
    CloseFrame();
  }
}

TEST_F(DocumentRows, ForeignDocumentsComeInAfterTheAnchorFilesBecomePagesAndARefusalChangesNothing) {
  Qel::CPtr<IBatch> batch = MakeBatch("T", {"ab", "tu", "ef"});
  Qel::CPtr<IBatch> other = MakeBatch("O", {"xy", "z"});
  OpenBatch(batch.Get());
  Qel::CPtr<IDocument> t = Document(batch.Get(), "tu");

  // A document of another batch is moved, with Ctrl copied, and lands right after the document.
  auto z = Drag(other.Get(), {"D:z"});
  EXPECT_EQ(DragOver(z.get(), Half(t.Get(), false)), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(DragOver(z.get(), Half(t.Get(), true), Qt::ControlModifier), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(DropAt(z.get(), Half(t.Get(), true), Qt::ControlModifier), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Contents(batch.Get()), "ab:ab tu:tu z:z ef:ef");
  EXPECT_EQ(Contents(other.Get()), "xy:xy z:z");

  // With a document of the batch re-ordered in the same drop, the foreign one follows it.
  auto mixed = DragData({Document(batch.Get(), "ab").Get(), Document(other.Get(), "xy").Get()});
  EXPECT_EQ(DropAt(mixed.get(), Half(t.Get(), false)), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(batch.Get()), "tu:tu ab:ab xy:xy z:z ef:ef");
  EXPECT_EQ(Contents(other.Get()), "z:z");
  // Both were asked about before anything moved.
  EXPECT_EQ(listener.asked.back(), 2);

  // A refusing listener leaves the order as it was, re-ordering included.
  listener.refuse = true;
  auto e = Drag(batch.Get(), {"D:ef", "P:a"});
  DropAt(e.get(), Half(t.Get(), false));
  EXPECT_EQ(Contents(batch.Get()), "tu:tu ab:ab xy:xy z:z ef:ef");
  listener.refuse = false;

  // Image files become pages of the document at its end, upper-case names first, never grouped.
  auto files = DragData({}, {WriteImage("b"), WriteImage("C")});
  EXPECT_EQ(DragOver(files.get(), Half(t.Get(), false)), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Grid().GetDropMode(), 4);
  EXPECT_EQ(DropAt(files.get(), Half(t.Get(), false)), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Contents(batch.Get()), "tu:tuCb ab:ab xy:xy z:z ef:ef");
}

TEST_F(DocumentRows, ADocumentRowOfAGridSortedOtherwiseRefusesDocumentsButTakesFiles) {
  Qel::CPtr<IBatch> batch = MakeBatch("T", {"ab", "cd", "ef"});
  OpenBatch(batch.Get());
  SortBy(0, false);
  Qel::CPtr<IDocument> cd = Document(batch.Get(), "cd");
  auto ab = Drag(batch.Get(), {"D:ab"});
  EXPECT_EQ(DragOver(ab.get(), Half(cd.Get(), false)), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Grid().GetDropTargetRow(), -1);
  DropAt(ab.get(), Half(cd.Get(), false));
  EXPECT_EQ(Contents(batch.Get()), "ab:ab cd:cd ef:ef");
  EXPECT_EQ(MessageTexts(), QStringList({Text("MSG_SH_CANT_DROP_TO_SORTED_LIST")}));
  auto files = DragData({}, {WriteImage("g")});
  EXPECT_EQ(DropAt(files.get(), Half(cd.Get(), true)), Wex::DROPEFFECT_COPY);
  EXPECT_EQ(Contents(batch.Get()), "ab:ab cd:cdg ef:ef");
  // Sorted by number again, the same drop is taken.
  SortBy(1, true);
  EXPECT_EQ(DropAt(ab.get(), Half(cd.Get(), false)), Wex::DROPEFFECT_MOVE);
  EXPECT_EQ(Contents(batch.Get()), "cd:cdg ab:ab ef:ef");
  EXPECT_EQ(MessageTexts().size(), 1);
}

TEST_F(DocumentRows, CellsTellLevelsStepsRecordsAndIdentifiersAndSortByValue) {
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"ab", "c", "d", "e", "f", "g"});
  Qel::CPtr<IDocumentTemplate> order = m_project->GetDocumentDefinitions()->AddNew("Order");
  for (const char* name : {"ab", "c", "d", "e"}) Document(batch.Get(), name)->SetTemplate(order.Get(), 0, 0);
  SetStored("UPDATE qv_documents SET is_recognized = 1, recognized_chars = 1000 WHERE name IN ('ab', 'c', 'd')");
  SetStored("UPDATE qv_documents SET verify_chars = 1, uncertain_chars = 10 WHERE name = 'ab'");
  SetStored("UPDATE qv_documents SET verify_chars = 999 WHERE name = 'd'");
  SetStored("UPDATE qv_documents SET rule_errors = 1, priority = 4 WHERE name = 'ab'");
  SetStored(
      "UPDATE qv_documents SET is_exported = 1, priority = 2, stage = 400, external_id = 'EXT-7' "
      "WHERE name = 'e'");
  SetStored("UPDATE qv_documents SET process_notes = 'two\r\nlines\t' WHERE name = 'f'");
  SetStored("UPDATE qv_documents SET comment = 'see me' WHERE name = 'ab'");
  SetStored(
      "UPDATE qv_documents SET access_modified = "
      "'{\"user\":\"ann\",\"station\":\"S1\",\"time\":\"2026-03-04T09:05:00\"}' WHERE name = 'c'");
  SetStored("UPDATE qv_documents SET is_assembled = 1 WHERE name = 'd'");
  OpenBatch(batch.Get());
  auto cell = [&](const char* name, int id) { return RowItemOf(batch.Get(), name)->GetColumnText(id).Q(); };

  // Levels: never 100 % while a character waits, never 0 % while one is certain; none without recognition.
  EXPECT_EQ(cell("ab", 8), "99% (999 of 1000)");
  EXPECT_EQ(cell("c", 8), "100% (1000 of 1000)");
  EXPECT_EQ(cell("d", 8), "1% (1 of 1000)");
  EXPECT_EQ(cell("ab", 12), "1% (10 of 1000)");
  EXPECT_EQ(cell("ab", 13), "1% (1 of 1000)");
  EXPECT_EQ(cell("e", 8), "");
  EXPECT_EQ(cell("f", 12), "");
  // Notes on one line; the comment; the access record; stage, definition and identifiers.
  EXPECT_EQ(cell("f", 7), "two  lines");
  EXPECT_EQ(cell("ab", 20), "see me");
  EXPECT_EQ(cell("c", 9), "ann (S1) [04.03.2026 09:05]");
  EXPECT_EQ(cell("ab", 9), "");
  EXPECT_EQ(cell("e", 29), Text("MSG_SH_QUEUE_VERIFICATION"));
  EXPECT_EQ(cell("e", 24), "Order");
  EXPECT_EQ(cell("e", 28), "EXT-7");
  EXPECT_EQ(cell("f", 28), QString::asprintf("%08lld", (long long)Document(batch.Get(), "f")->GetId()));
  EXPECT_EQ(cell("ab", 32), Text("MSG_SH_HIGHEST_PRIORITY"));

  // What a document waits for, in its colour; the selected colour is the complement.
  const struct {
    const char* document;
    const char* text;
    Wex::COLORREF colour;
  } steps[] = {
      {"e", "MSG_SH_AWAITING_NONE", Wex::RGB(128, 128, 128)},       // exported
      {"ab", "MSG_SH_AWAITING_VERIFICATION", Wex::RGB(128, 0, 0)},  // rule errors
      {"c", "MSG_SH_AWAITING_VERIFICATION", Wex::RGB(128, 0, 0)},   // not verified
      {"f", "MSG_SH_AWAITING_RECOGNITION", Wex::RGB(0, 0, 0)},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(cell(s.document, 14), Text(s.text)) << s.document;
    Wex::COLORREF text = 1, selected = 2;
    RowItemOf(batch.Get(), s.document)->GetCellColors(14, text, selected);
    EXPECT_EQ(text, s.colour) << s.document;
    EXPECT_EQ(selected, ~s.colour & 0xFFFFFF) << s.document;
  }
  // Check signs and marks.
  EXPECT_EQ(RowItemOf(batch.Get(), "ab")->GetCellImage(2).bitmap.Q(), "IDB_PM_SIGN_COMPLETE");
  EXPECT_FALSE(RowItemOf(batch.Get(), "f")->GetCellImage(2).HasImage());
  EXPECT_EQ(RowItemOf(batch.Get(), "ab")->GetCellImage(27).index, 19);
  EXPECT_EQ(RowItemOf(batch.Get(), "c")->GetCellImage(26).index, 17);

  // Priority ascending puts the highest first; confidence compares as fractions, no level as 0.
  SortBy(32, true);
  EXPECT_EQ(Grid().GetRowItem(0), RowItemOf(batch.Get(), "ab"));
  EXPECT_EQ(Grid().GetRowItem(1), RowItemOf(batch.Get(), "e"));
  SortBy(8, true);
  std::vector<CTreeItem*> byConfidence;
  for (int r = 0; r < Grid().GetItemCount(); ++r) byConfidence.push_back(Grid().GetRowItem(r));
  // e, f, g have no level (0), then d (1/1000), ab (999/1000), c (1000/1000).
  EXPECT_EQ(byConfidence[3], RowItemOf(batch.Get(), "d"));
  EXPECT_EQ(byConfidence[4], RowItemOf(batch.Get(), "ab"));
  EXPECT_EQ(byConfidence[5], RowItemOf(batch.Get(), "c"));

  // In a task explorer the status and exceptions columns speak of the task.
  frame->taskExplorer = true;
  frame->exceptionNotes[Document(batch.Get(), "c")->GetId()] = "bad scan";
  EXPECT_EQ(cell("c", 11), Text("MSG_SH_DOC_IN_SUBTASK"));
  EXPECT_EQ(cell("c", 14), "bad scan");
  EXPECT_EQ(cell("d", 14), "");
  Wex::COLORREF text = 1, selected = 2;
  RowItemOf(batch.Get(), "c")->GetCellColors(11, text, selected);
  EXPECT_EQ(text, Wex::RGB(128, 0, 0));
  frame->taskStage = 300;
  EXPECT_EQ(cell("d", 11), Text("MSG_SH_DOC_ASSEMBLED"));
  EXPECT_EQ(cell("ab", 11), "");
  text = 1;
  RowItemOf(batch.Get(), "ab")->GetCellColors(11, text, selected);
  EXPECT_EQ(text, Wex::COLORREF(1));
}

TEST_F(DocumentRows, PageRowsShowTheirLevelsCommentAndSourceFileAsALoosePageDoes) {
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"ab", "c", "de"});
  Qel::CPtr<IDocumentTemplate> order = m_project->GetDocumentDefinitions()->AddNew("Order");
  Document(batch.Get(), "ab")->SetTemplate(order.Get(), 0, 0);
  SetStored("UPDATE qv_documents SET is_recognized = 1 WHERE name = 'ab'");
  SetStored("UPDATE qv_pages SET recognized_chars = 200, uncertain_chars = 10, verify_chars = 4 WHERE name = 'a'");
  Page(batch.Get(), "a")->SetComment("torn\tcorner");
  Page(batch.Get(), "c")->SetComment("loose one");
  // The comment is kept with the project.
  const QString path = m_project->GetPath().Q();
  batch = nullptr;
  m_batches = nullptr;
  m_project->CloseProject();
  m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  m_project->OpenProject(path);
  m_batches = m_project->GetBatches();
  batch = m_batches->GetAt(0);
  OpenBatch(batch.Get());
  ExpandAll();
  auto cell = [&](const char* page, int id) {
    return dynamic_cast<CPageListItem*>(ItemOf(Page(batch.Get(), page).Get()))->GetColumnText(id).Q();
  };
  EXPECT_EQ(cell("a", 8), "98% (196 of 200)");
  EXPECT_EQ(cell("a", 12), "5% (10 of 200)");
  EXPECT_EQ(cell("a", 13), "2% (4 of 200)");
  EXPECT_EQ(cell("a", 20), "torn corner");
  EXPECT_EQ(cell("a", 21), "a.png");
  EXPECT_EQ(cell("b", 20), "");
  // A page of a document that is not recognised has no levels; one of a recognised document has them.
  EXPECT_EQ(cell("d", 8), "");
  EXPECT_EQ(cell("b", 8), "0% (0 of 0)");
  // A loose page shows its page's comment and file on its document row; a formed document no file.
  EXPECT_EQ(RowItemOf(batch.Get(), "c")->GetColumnText(20).Q(), "loose one");
  EXPECT_EQ(RowItemOf(batch.Get(), "c")->GetColumnText(21).Q(), "c.png");
  EXPECT_EQ(RowItemOf(batch.Get(), "ab")->GetColumnText(21).Q(), "");
}

}  // namespace QV_FILE_NS
