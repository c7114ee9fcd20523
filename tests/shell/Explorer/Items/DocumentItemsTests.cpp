// The document and page items on a real project in a batch explorer's grid: loose pages, titles by definition
// version and section, page cells, deleting documents and pages, opening, and pages that keep their order under
// every sort.

#include "BatchPartTestSupport.h"

#include "EngineSync.h"
#include "Explorer/Items/DocumentTemplateItems.h"
#include "Explorer/Items/PresentationManager.h"
#include "ForeignWriter.h"
#include "Views/ListTools.h"

namespace QV_FILE_NS {

using namespace FormsController;
using namespace PartTest;

namespace {

// Builds small batches in a real project and checks what their document and page items show and
// do, mostly through the grid of an opened batch explorer. Each string given to MakeBatch is a
// document and each of its letters a page, so "cd" holds pages "c" and "d". State that is hard to
// reach through the interfaces is written straight into the stored rows with SetStored, before
// OpenBatch builds the grid. ItemOf then leads from an object to its item, and a page has one only
// once its document is expanded. The frame and the message handler record or supply what the items
// ask of their surroundings.
class DocumentItems : public CPartFixture {
protected:
  // Expected texts are read from the message table by key, so the checks do not depend on the
  // wording.
  QString Text(const char* key) { return Qel::GetMessageText(key).Q(); }
  // Selects the items and deletes them as the Delete key does, answering the question with yes.
  void DeleteItems(const std::vector<CTreeItem*>& items) {
    Qel::CArray<CTreeItem*> list;
    for (CTreeItem* item : items) list.Add(item);
    Grid().SelectItems(list);
    Qel::CArray<CTreeItem*> selected;
    Grid().GetSelectedItems(selected, true);
    // The answer has to be queued before the deletion starts, because the question is asked in the
    // middle of that call.
    messages.Handler().PushAnswer(Qel::IDYES);
    // A failing ASSERT returns from this helper only, not from the calling test, which goes on
    // with its own checks.
    ASSERT_TRUE(Grid().CanDeleteItems(selected));
    Grid().DeleteSelectedItems(selected);
  }
};

}  // namespace

TEST_F(DocumentItems, ADocumentShowsItselfAsALoosePageOnlyWithoutDefinitionFormAndSecondPage) {
  // Apart from "cd" each document starts with one page, so the differences between them come from
  // the definition, the stored flags and the moved page.
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"a", "f", "cd", "x", "o", "r", "w", "e", "u"});
  Qel::CPtr<IDocumentTemplate> order = m_project->GetDocumentDefinitions()->AddNew("Order");
  Document(batch.Get(), "o")->SetTemplate(order.Get(), 0, 0);
  Document(batch.Get(), "r")->SetTemplate(order.Get(), 0, 0);
  Document(batch.Get(), "w")->SetTemplate(order.Get(), 0, 0);
  Document(batch.Get(), "e")->SetTemplate(order.Get(), 0, 0);
  Qel::CArray<Qel::CPtr<IPage>> pages{Page(batch.Get(), "x")};
  Document(batch.Get(), "cd")->InsertPages(pages, -1);  // "x" is left without pages
  // "f" has one page and no definition, just like "a"; the formed flag alone makes it a document
  // with a child instead of a loose page.
  SetStored("UPDATE qv_documents SET is_formed = 1 WHERE name = 'f'");
  // "e" receives rule errors, rule warnings and an assembling error together, so its icon shows
  // which of them wins: 11, not 13 or 14.
  SetStored("UPDATE qv_documents SET rule_errors = 1 WHERE name IN ('r', 'e')");
  SetStored("UPDATE qv_documents SET rule_warnings = 1 WHERE name IN ('w', 'e')");
  SetStored(
      "UPDATE qv_documents SET assembly_errors = '[{\"kind\":1,\"page\":-1,\"item\":0,\"text\":\"t\"}]' "
      "WHERE name = 'e'");
  // "u" is left out of the table and serves the title and colour checks further down, as the
  // analysed counterpart of "a".
  SetStored("UPDATE qv_documents SET is_analyzed = 1 WHERE name = 'u'");
  OpenBatch(batch.Get());

  // HasChildren alone does not tell a loose page: "a" and "x" both have no children, yet the empty
  // "x" keeps the document icon 8 and the document menu. Icon and menu are therefore compared as
  // well.
  const struct {
    const char* document;
    bool children;
    int icon;
    const char* menu;
  } cases[] = {
      {"a", false, 0, "IDR_PM_DOCUMENT_PAGE_LOCAL"},  // loose page
      {"f", true, 8, "IDR_PM_DOCUMENT_LOCAL"},        // formed
      {"cd", true, 8, "IDR_PM_DOCUMENT_LOCAL"},       // two pages
      {"x", false, 8, "IDR_PM_DOCUMENT_LOCAL"},       // no pages
      {"o", true, 9, "IDR_PM_DOCUMENT_LOCAL"},        // defined, one page
      {"r", true, 13, "IDR_PM_DOCUMENT_LOCAL"},       // rule errors
      {"w", true, 14, "IDR_PM_DOCUMENT_LOCAL"},       // rule warnings
      {"e", true, 11, "IDR_PM_DOCUMENT_LOCAL"},       // assembling errors win over rule errors
  };
  for (const auto& c : cases) {
    auto* item = dynamic_cast<CDocumentItem*>(ItemOf(Document(batch.Get(), c.document).Get()));
    ASSERT_NE(item, nullptr) << c.document;
    EXPECT_EQ(item->HasChildren(), c.children) << c.document;
    TItemImage image;
    item->GetImage(image);
    EXPECT_EQ(image.index, c.icon) << c.document;
    EXPECT_EQ(image.bitmap.Q(), "IDB_PM_PROJECT_TREE_32");
    EXPECT_EQ(image.listFlags, 32);
    // The menu depends on the grid's selection and not just on the item, so the row itself is
    // selected before the name is asked for.
    Grid().SelectItems({item});
    EXPECT_STREQ(item->GetContextMenuName(), c.menu) << c.document;
  }
  // A document not analysed yet is unprocessed and written in grey; analysed without a match, it is undefined
  // and keeps the window's colours.
  auto* loose = dynamic_cast<CDocumentItem*>(ItemOf(Document(batch.Get(), "a").Get()));
  EXPECT_EQ(loose->GetItemText().Q(), Text("MSG_SH_UNPROCESSED_DOC"));
  Wex::COLORREF text = 0, selected = 0;
  loose->GetTextColors(text, selected);
  EXPECT_EQ(text, Wex::GetSysColor(Wex::COLOR_GRAYTEXT));
  EXPECT_EQ(selected, GetDimmedSelectedTextColor());
  auto* undefined = dynamic_cast<CDocumentItem*>(ItemOf(Document(batch.Get(), "u").Get()));
  ASSERT_NE(undefined, nullptr);
  EXPECT_EQ(undefined->GetItemText().Q(), Text("MSG_SH_UNDEFINED_DOC"));
  // Both variables still hold the grey colours of the loose page, so a call that left them alone
  // would be noticed where the two system colours differ.
  undefined->GetTextColors(text, selected);
  EXPECT_EQ(text, Wex::GetSysColor(Wex::COLOR_WINDOWTEXT));
  // The loose page is dimmed while the frame marks its page.
  TItemImage image;
  // The frame marks pages by their identifier, while the item asked here stands for a document: a
  // loose page is looked up through its one page. The mark is set after the grid was opened and
  // shows at the next GetImage.
  frame->marked.insert(Page(batch.Get(), "a")->GetId());
  loose->GetImage(image);
  EXPECT_TRUE(image.blended);

  // With pages selected, a document row offers the page menu.
  CTreeItem* cd = ItemOf(Document(batch.Get(), "cd").Get());
  // Expanding creates the page items; without it there would be no row for "c" to select.
  Grid().ExpandItem(cd);
  CTreeItem* c = ItemOf(Page(batch.Get(), "c").Get());
  ASSERT_NE(c, nullptr);
  Grid().SelectItems({c});
  EXPECT_STREQ(static_cast<CDocumentItem*>(cd)->GetContextMenuName(), "IDR_PM_THUMBNAIL_PAGE");
  // The same selection gives the page row and its document row the same menu.
  EXPECT_STREQ(static_cast<CObjectItem*>(c)->GetContextMenuName(), "IDR_PM_THUMBNAIL_PAGE");
}

TEST_F(DocumentItems, TitlesNameOldAndVanishedDefinitionVersionsOnlyWithABatchEditor) {
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"a"});
  Qel::CPtr<IDocumentTemplate> order = m_project->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<IDocument> document = Document(batch.Get(), "a");
  document->SetTemplate(order.Get(), 0, 0);
  // The version is read after the definition was assigned and stands for the one the document was
  // matched with. The cases below are built relative to it, so they hold whatever number the
  // definition starts with.
  const int version = order->GetVersion();
  const QString own = QString::number(version);
  OpenBatch(batch.Get());
  CTreeItem* item = ItemOf(document.Get());
  ASSERT_NE(item, nullptr);

  // The current version the frame reports decides the title: equal to the document's own gives the
  // plain name, -1 means the definition is gone, and a different number makes the document's
  // version an old one. With an own version of 1, a current version of 2 gives the old title with
  // "1" in it, not "2".
  const struct {
    int current;
    QString title;
  } cases[] = {
      {version, "Order"},
      {-1, Qel::CMessage("MSG_SH_GHOST_DOC_TEMPLATE_NAME", Qel::CUnicodeString("Order"), Qel::CUnicodeString(own)).Q()},
      {version + 1,
       Qel::CMessage("MSG_SH_OLD_DOC_TEMPLATE_NAME", Qel::CUnicodeString("Order"), Qel::CUnicodeString(own)).Q()},
  };
  for (const auto& c : cases) {
    // Only the frame's answer changes between the cases; neither the document nor the grid is
    // touched, so the title has to be worked out each time it is asked for.
    frame->currentVersions[order->GetId()] = c.current;
    EXPECT_EQ(item->GetItemText().Q(), c.title) << c.current;
    // The grid's name cell must agree with the item's text, as both are read from the same row.
    EXPECT_EQ(Grid()
                  .GetCellText(*dynamic_cast<CListItem*>(item),
                               *Grid().GetColumns().GetColumn(Grid().GetColumns().FindPredefinedColumn(0)))
                  .Q(),
              c.title);
    // Without a batch editor the definition counts as current: an item not in a view, or another caller.
    CDocumentItem alone(document.Get());
    EXPECT_EQ(alone.GetItemText().Q(), "Order");
    EXPECT_EQ(GetDocumentTitle(nullptr, document.Get()).Q(), "Order");
  }
  // Were the two message texts the same, the cases for a vanished and an old version could not be
  // told apart, and a mix-up would pass.
  EXPECT_NE(cases[1].title, cases[2].title);
  EXPECT_TRUE(cases[1].title.contains(own));
}

TEST_F(DocumentItems, PagesAreTitledBySectionAndNumberedByDocumentAndPage) {
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"xy", "abc"});
  Qel::CPtr<IDocumentTemplate> order = m_project->GetDocumentDefinitions()->AddNew("Order");
  Qel::CPtr<ISectionTemplate> single, triple;
  int64_t second = 0;
  {
    // Sections and page templates are added under one writer on the definition and committed
    // together. The block ends the writer before documents start to use the definition.
    CSyncWriter writer(order.Get());
    Qel::CPtr<ITemplateNodes> nodes = order->GetTemplateNodes();
    single = Qel::QueryInterface<ISectionTemplate>(nodes->CreateNode(TNT_Section, "Head"));
    triple = Qel::QueryInterface<ISectionTemplate>(nodes->CreateNode(TNT_Section, "Items"));
    // "Head" gets one page template and "Items" three, because a page title carries a number only
    // where its section has several pages.
    single->GetPageTemplates()->AddNew(WriteImage("t0"));
    for (const char* name : {"t1", "t2", "t3"}) triple->GetPageTemplates()->AddNew(WriteImage(name));
    // Index 1 is the second of three templates, which is why page "b" is expected to be titled
    // "Items" with the number 2.
    second = triple->GetPageTemplates()->GetAt(1)->GetId();
    writer.CommitWrite();
  }
  ASSERT_TRUE(single && triple);
  Document(batch.Get(), "abc")->SetTemplate(order.Get(), 0, 0);
  // Pages refer to section and page template by identifier, so the values have to come from the
  // objects just created.
  SetStored(QString("UPDATE qv_pages SET section_id = %1, page_template_id = %2 WHERE name = 'a'")
                .arg(single->GetId())
                .arg(single->GetPageTemplates()->GetAt(0)->GetId()));
  SetStored(QString("UPDATE qv_pages SET section_id = %1, page_template_id = %2 WHERE name = 'b'")
                .arg(triple->GetId())
                .arg(second));
  SetStored("UPDATE qv_pages SET page_type = 1 WHERE name = 'x'");
  SetStored("UPDATE qv_pages SET page_type = 3 WHERE name = 'y'");
  // The note has blanks at both ends, a line break and a tab, to be flattened by the notes cell
  // checked at the end.
  SetStored("UPDATE qv_pages SET error_message = ' bad\r\nscan\tline ' WHERE name = 'c'");
  OpenBatch(batch.Get());
  ExpandAll();

  // Numbers are the document's place in the batch and the page's place in the document: "c" is the
  // third page of the second document, hence "2.3". Icon 2 goes with a matched page, 1 with an
  // undefined one, and 0 with the two special page types.
  const struct {
    const char* page;
    QString title;
    QString number;
    int icon;
    bool matched;
  } cases[] = {
      {"x", Text("MSG_SH_DELIMETER_PAGE"), "1.1", 0, false},
      {"y", Text("MSG_SH_ATTACHMENT_PAGE"), "1.2", 0, false},
      {"a", "Head", "2.1", 2, true},
      {"b", Qel::CMessage("MSG_SH_PAGE_TITLE_PATTERN", Qel::CUnicodeString("Items"), Qel::CUnicodeString("2")).Q(),
       "2.2", 2, true},
      {"c", Text("MSG_SH_UNDEFINED_PAGE"), "2.3", 1, false},
  };
  for (const auto& c : cases) {
    auto* item = dynamic_cast<CPageListItem*>(ItemOf(Page(batch.Get(), c.page).Get()));
    ASSERT_NE(item, nullptr) << c.page;
    EXPECT_EQ(item->GetItemText().Q(), c.title) << c.page;
    EXPECT_EQ(item->GetColumnText(0).Q(), c.title) << c.page;
    EXPECT_EQ(item->GetColumnText(1).Q(), c.number) << c.page;
    TItemImage image;
    item->GetImage(image);
    EXPECT_EQ(image.index, c.icon) << c.page;
    Wex::COLORREF text = 0, selected = 0;
    item->GetTextColors(text, selected);
    if (c.matched) {
      EXPECT_EQ(text, Wex::RGB(96, 96, 96));
      EXPECT_EQ(selected, Wex::GetSysColor(Wex::COLOR_HIGHLIGHTTEXT));
    } else {
      EXPECT_EQ(text, Wex::GetSysColor(Wex::COLOR_GRAYTEXT));
      // On the highlight of a selected row the dimmed text stands out more than grey text would.
      const auto lightness = [](Wex::COLORREF colour) { return Wex::ToQColor(colour).lightness(); };
      const int highlight = lightness(Wex::GetSysColor(Wex::COLOR_HIGHLIGHT));
      // Lightness runs from 0 to 255 and is compared by its distance from the highlight. If the
      // highlight is 100 and grey text 120, the distance is 20, so the dimmed text must be more
      // than 45 away, in either direction.
      EXPECT_GT(std::abs(lightness(selected) - highlight), std::abs(lightness(text) - highlight) + 25);
    }
  }
  // A notes cell is one line without surrounding blanks.
  auto* c = dynamic_cast<CPageListItem*>(ItemOf(Page(batch.Get(), "c").Get()));
  // Carriage return and line feed each become a blank, which leaves two between "bad" and "scan";
  // the tab becomes one, and the outer blanks are dropped.
  EXPECT_EQ(c->GetColumnText(7).Q(), "bad  scan line");
}

TEST_F(DocumentItems, PageRowsKeepTheirDocumentOrderUnderEverySortColumnAndDirection) {
  // The page letters are deliberately out of alphabetical order, so a sort that reached the pages
  // by name would change the rows.
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"bca", "zy"});
  OpenBatch(batch.Get());
  ExpandAll();
  CListColumns& table = Grid().GetColumns();
  const int name = table.FindPredefinedColumn(0), number = table.FindPredefinedColumn(1);
  // The titles of undefined documents and pages are all alike: the rows are told apart by their objects.
  auto order = [&] {
    QStringList rows;
    for (int r = 0; r < Grid().GetItemCount(); ++r) {
      auto* item = dynamic_cast<CObjectItem*>(Grid().GetRowItem(r));
      rows << dynamic_cast<IBatchItem*>(item->GetObject())->GetName().Q();
    }
    return rows;
  };
  table.SortByColumn(number);
  // Choosing the column that is already sorted flips its direction, so a second call is needed
  // only if the first one ended up descending.
  if (!table.IsAscending()) table.SortByColumn(number);
  Grid().SortItems();
  EXPECT_EQ(order(), QStringList({"bca", "b", "c", "a", "zy", "z", "y"}));
  table.SortByColumn(number);
  Grid().SortItems();
  // Descending order swaps the two documents, but each keeps its pages directly below it in their
  // own order.
  EXPECT_EQ(order(), QStringList({"zy", "z", "y", "bca", "b", "c", "a"}));
  // By name the documents' titles are equal, so they keep their order; their pages keep theirs in both
  // directions.
  for (int pass = 0; pass < 2; ++pass) {
    table.SortByColumn(name);
    Grid().SortItems();
    const QStringList rows = order();
    // The block is found by its document row and then covers that row and its three pages, so this
    // holds wherever the document itself was sorted.
    EXPECT_EQ(rows.mid(rows.indexOf("bca"), 4), QStringList({"bca", "b", "c", "a"})) << pass;
    EXPECT_EQ(rows.mid(rows.indexOf("zy"), 3), QStringList({"zy", "z", "y"})) << pass;
  }
}

TEST_F(DocumentItems, DeletingDocumentsKeepsThoseSomeoneElseHoldsAndSaysSoOnce) {
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"ab", "cdx", "ef", "ghi"});
  OpenBatch(batch.Get());
  Qel::CPtr<IDocument> held = Document(batch.Get(), "cdx");
  {
    // The foreign writer holds "cdx" only for this block. It has to be gone before the page
    // deletions below, which change the same document.
    QvTest::CForeignWriter writer(held.Get());
    DeleteItems(
        {ItemOf(Document(batch.Get(), "ab").Get()), ItemOf(held.Get()), ItemOf(Document(batch.Get(), "ef").Get())});
  }
  // Contents lists each document as its name, a colon and its pages. The locked document in the
  // middle of the selection does not stop "ef" after it from being deleted.
  EXPECT_EQ(Contents(batch.Get()), "cdx:cdx ghi:ghi");
  EXPECT_EQ(MessageTexts().count(Text("MSG_SH_CANT_DELETE_LOCKED_DOCUMENT")), 1);
  EXPECT_EQ(Grid().GetItemCount(), 2);

  // Pages of two documents form a group each, deleted with one call per document.
  ExpandAll();
  CTreeItem* c = ItemOf(Page(batch.Get(), "c").Get());
  CTreeItem* h = ItemOf(Page(batch.Get(), "h").Get());
  ASSERT_TRUE(c && h);
  // CanDelete asks whether the other item can go in the same call. "c" and "h" lie in different
  // documents and cannot, while "c" and "x" share one.
  EXPECT_FALSE(c->CanDelete(h));
  EXPECT_TRUE(c->CanDelete(ItemOf(Page(batch.Get(), "x").Get())));
  messages.Handler().PushAnswer(Qel::IDYES);
  Grid().DeleteSelectedItems({c, h});
  // The document keeps its name "cdx" although the page "c" is gone from it; only the part after
  // the colon changes.
  EXPECT_EQ(Contents(batch.Get()), "cdx:dx ghi:gi");

  // With deleting data switched off nothing can be deleted.
  Qel::CSetup<bool>("Shell\\Options", "CanDeleteData", true) = false;
  CTreeItem* document = ItemOf(Document(batch.Get(), "ghi").Get());
  EXPECT_FALSE(document->CanDelete(document));
  CTreeItem* page = ItemOf(Page(batch.Get(), "d").Get());
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->CanDelete(page));
  EXPECT_FALSE(Grid().CanDeleteItems({page}));
  // The setting is switched back on, so that code running after this test can delete again.
  Qel::CSetup<bool>("Shell\\Options", "CanDeleteData", true) = true;
}

TEST_F(DocumentItems, DocumentsOfTwoBatchesAreDeletedInTwoGroups) {
  Qel::CPtr<IBatch> first = MakeBatch("B1", {"a", "b"});
  Qel::CPtr<IBatch> second = MakeBatch("B2", {"c"});
  // The batch items are built by hand without a grid, and expanding them creates the document
  // items that are looked up below.
  CBatchItem tree1(first.Get()), tree2(second.Get());
  tree1.Expand();
  tree2.Expand();
  auto child = [](CBatchItem& tree, IDocument* document) {
    return tree.FindChild(static_cast<Qel::IObject*>(document));
  };
  CTreeItem* a = child(tree1, Document(first.Get(), "a").Get());
  CTreeItem* b = child(tree1, Document(first.Get(), "b").Get());
  CTreeItem* c = child(tree2, Document(second.Get(), "c").Get());
  ASSERT_TRUE(a && b && c);
  EXPECT_TRUE(a->CanDelete(b));
  EXPECT_FALSE(a->CanDelete(c));
  // One item carries out the deletion for the whole group, itself included; CanDelete has to hold
  // between the members first.
  a->Delete({a, b});
  EXPECT_EQ(Contents(first.Get()), "");
  EXPECT_EQ(Contents(second.Get()), "c:c");
  // The tree item drops its children by following the batch; nothing here refreshes it.
  EXPECT_EQ(tree1.GetChildCount(), 0);
}

TEST_F(DocumentItems, ADocumentFollowsItsPagesAndOpensInTheFrame) {
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"a", "bc"});
  OpenBatch(batch.Get());
  Qel::CPtr<IDocument> a = Document(batch.Get(), "a");
  auto* item = dynamic_cast<CDocumentItem*>(ItemOf(a.Get()));
  ASSERT_NE(item, nullptr);
  EXPECT_FALSE(item->HasChildren());
  // A second page turns the loose page into a document with children.
  Qel::CArray<Qel::CPtr<IPage>> moved{Page(batch.Get(), "b")};
  // "b" is taken out of "bc", so "a" now has two pages and "bc" one. The item made before the move
  // has to notice the change by itself.
  a->InsertPages(moved, -1);
  EXPECT_TRUE(item->HasChildren());
  Grid().ExpandItem(item);
  EXPECT_EQ(item->GetChildCount(), 2);

  item->Open();
  auto* page = dynamic_cast<CPageItem*>(ItemOf(Page(batch.Get(), "b").Get()));
  ASSERT_NE(page, nullptr);
  page->Open();
  // The frame records a pair for each opening: a document row passes no page, while a page row
  // passes its document along. That document is "a", where "b" lives since the move.
  ASSERT_EQ(frame->opened.size(), 2u);
  EXPECT_EQ(frame->opened[0].first, a.Get());
  EXPECT_EQ(frame->opened[0].second, nullptr);
  EXPECT_EQ(frame->opened[1].first, a.Get());
  EXPECT_EQ(frame->opened[1].second, Page(batch.Get(), "b").Get());
  // Dragged out, both give their references.
  CPersistentObjectDataSource drag;
  item->AddToDataSource(&drag);
  page->AddToDataSource(&drag);
  // The references stand in the order the items were added, which the two index checks below rely
  // on.
  ASSERT_EQ(drag.GetReferences().GetSize(), 2);
  EXPECT_EQ(drag.GetReferences()[0]->Resolve(m_project.Get()).Get(), static_cast<Qel::IObject*>(a.Get()));
  EXPECT_EQ(drag.GetReferences()[1]->GetKind(), PK_Page);

  // Back to one page, the document is a loose page again and shows no children.
  Qel::CArray<Qel::CPtr<IPage>> back{Page(batch.Get(), "a")};
  // Moving "a" away leaves the document with "b" alone. Its row had been expanded, so the existing
  // page items have to go as well, and "b" is then represented by the document row.
  Document(batch.Get(), "bc")->InsertPages(back, 0);
  EXPECT_FALSE(item->HasChildren());
  EXPECT_EQ(item->GetChildCount(), 0);
  EXPECT_EQ(ItemOf(Page(batch.Get(), "b").Get()), nullptr);
}

TEST_F(DocumentItems, ANewDocumentLandsInItsSortedPlaceAfterEqualRowsWithPagesUnderIt) {
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"ab", "c"});
  OpenBatch(batch.Get());
  ExpandAll();
  auto order = [&] {
    QStringList rows;
    for (int r = 0; r < Grid().GetItemCount(); ++r)
      rows << dynamic_cast<IBatchItem*>(dynamic_cast<CObjectItem*>(Grid().GetRowItem(r))->GetObject())->GetName().Q();
    return rows;
  };
  CListColumns& table = Grid().GetColumns();
  const int name = table.FindPredefinedColumn(0), number = table.FindPredefinedColumn(1);
  // By name every undefined document reads the same: a new one goes after its equals.
  table.SortByColumn(name);
  if (!table.IsAscending()) table.SortByColumn(name);
  Grid().SortItems();
  batch->AddImageFiles({WriteImage("d")}, nullptr, nullptr, nullptr, 0);
  // SortItems is not called after the files were added, so the new row must be put in its place
  // when it arrives. "c" and "d" are loose pages and have no page rows of their own.
  EXPECT_EQ(order(), QStringList({"ab", "a", "b", "c", "d"}));
  // By number in descending order the newest document is the first row, the others' pages stay under them.
  table.SortByColumn(number);
  // The first call switches from the name column to the number column, the second turns it to
  // descending.
  table.SortByColumn(number);
  ASSERT_FALSE(table.IsAscending());
  Grid().SortItems();
  batch->AddImageFiles({WriteImage("e")}, nullptr, nullptr, nullptr, 0);
  // The new document has the highest number, 4, and therefore comes first, followed by "d" with 3,
  // "c" with 2 and "ab" with 1, whose pages still read upwards.
  EXPECT_EQ(order(), QStringList({"e", "d", "c", "ab", "a", "b"}));
}

TEST_F(DocumentItems, ThePresentationManagerMakesDocumentAndPageItemsAndRows) {
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"ab"});
  Qel::CPtr<IDocument> document = Document(batch.Get(), "ab");
  Qel::CPtr<IPage> page = Page(batch.Get(), "a");
  const auto item = CPresentationManager::CreateItem(document.Get(), false);
  // The second argument chooses between tree item and grid row. A row can also be cast to the
  // plain item type, so the missing CListItem is what proves that a tree item was made.
  EXPECT_TRUE(dynamic_cast<CDocumentItem*>(item.get()) && !dynamic_cast<CListItem*>(item.get()));
  EXPECT_TRUE(dynamic_cast<CDocumentListItem*>(CPresentationManager::CreateItem(document.Get(), true).get()));
  const auto pageItem = CPresentationManager::CreateItem(page.Get(), false);
  EXPECT_TRUE(dynamic_cast<CPageItem*>(pageItem.get()) && !dynamic_cast<CListItem*>(pageItem.get()));
  EXPECT_TRUE(dynamic_cast<CPageListItem*>(CPresentationManager::CreateItem(page.Get(), true).get()));
  // Definitions: the database as a tree item and a row, a definition as a tree item only.
  Qel::CPtr<IDocumentTemplatesDB> definitions = m_project->GetDocumentDefinitions();
  Qel::CPtr<IDocumentTemplate> order = definitions->AddNew("Order");
  const auto databaseItem = CPresentationManager::CreateItem(definitions.Get(), false);
  EXPECT_TRUE(dynamic_cast<CDocumentTemplatesDBItem*>(databaseItem.get()) &&
              !dynamic_cast<CListItem*>(databaseItem.get()));
  EXPECT_TRUE(
      dynamic_cast<CDocumentTemplatesDBListItem*>(CPresentationManager::CreateItem(definitions.Get(), true).get()));
  EXPECT_TRUE(dynamic_cast<CDocumentTemplateItem*>(CPresentationManager::CreateItem(order.Get(), false).get()));
  // A definition has no row form and the result is a null pointer, which a caller asking for rows
  // has to expect.
  EXPECT_EQ(CPresentationManager::CreateItem(order.Get(), true), nullptr);
}

}  // namespace QV_FILE_NS
