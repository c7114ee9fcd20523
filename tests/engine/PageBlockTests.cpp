// Blocks of document pages: placed from the page template, changed on the page as one transaction and one undo
// event each, reported once per collection, kept in the project file, and read back as hostile data.

#include "EngineResults.h"
#include "EngineTestSupport.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Names of the blocks' fields per report, "reset" for a reset.
class CBlockSink : public ICollectionNotifySink<IBlock> {
public:
  // One string per delivery, so the number of entries is the number of reports. Additions and
  // removals are logged without names; changed blocks are named by their template node, joined by
  // commas.
  void OnCollectionChanged(Qel::IObject*, const CElements* added, const CElements* removed,
                           const CElements* changed) override {
    QStringList call;
    if (added || removed) call << "membership";
    if (changed)
      for (const auto& b : *changed) call << "changed:" + b->GetTemplateNode()->GetName().Q();
    calls << call.join(',');
  }
  void OnCollectionReset(Qel::IObject*) override { calls << "reset"; }
  QStringList calls;
};

class PageBlocks : public testing::Test {
protected:
  void SetUp() override {
    const QString folder = QvTest::NewTempDir();
    definition = f.workspace->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    // A new definition may already come with a section; one is created only when it has none.
    Qel::CPtr<ITemplateNode> node = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section, "Page");
    section = dynamic_cast<ISectionTemplate*>(node.Get());
    // The template is half the page's size: without a registration its regions are stretched over the page.
    pageTemplate = section->GetPageTemplates()->AddNew(WriteImage(folder, "template.png", MakeImage(200, 100, 1)));
    Qel::CPtr<ITemplateBlocks> blocks = pageTemplate->GetBlocks();
    blocks->CreateField(TNT_Text, {Qel::CRect(10, 10, 60, 30)}, "Name");
    Qel::CPtr<ITemplateBlock> group = blocks->CreateField(TNT_Group, {Qel::CRect(100, 10, 190, 90)}, "Group");
    group->GetChildBlocks()->CreateField(TNT_Text, {Qel::CRect(110, 20, 180, 40)}, "Inner");
    Qel::CArray<Qel::CPtr<IPage>> pages;
    batch = f.workspace->GetBatches()->AddNew("B");
    batch->AddImageFiles({WriteImage(folder, "page.png", MakeImage(400, 200, 2))}, &pages, nullptr, nullptr, 0);
    page = pages[0];
    page->GetDocument()->SetTemplate(definition.Get(), 0, 0);
    // Ties the page to the section and page template whose blocks it gets. No registration is
    // stored, so the 200 by 100 template is stretched by 2 over the 400 by 200 page.
    StorePageAnalysis(page.Get(), section->GetId(), pageTemplate->GetId());
    undo = f.workspace->GetUndoStack();
    // Setup must leave nothing undoable, or the CanUndo checks would see it.
    undo->Clear();
  }
  Qel::CPtr<IBlock> Top(int i) { return page->GetBlocks()->GetAt(i); }

  CProjectFixture f;
  Qel::CPtr<IDocumentTemplate> definition;
  ISectionTemplate* section = nullptr;
  Qel::CPtr<IPageTemplate> pageTemplate;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IPage> page;
  Qel::CPtr<IUndoStack> undo;
};

TEST_F(PageBlocks, BlocksFollowTheTemplateAndTheirChangesAreOneEventEach) {
  Qel::CPtr<IBlocks> blocks = page->GetBlocks();
  // Only the top level counts: Name and Group. Inner is reached through its group.
  ASSERT_EQ(blocks->GetCount(), 2);
  EXPECT_EQ(blocks, page->GetBlocks()) << "the same collection every time";
  EXPECT_EQ(Top(0)->GetRegion().front(), Qel::CRect(20, 20, 120, 60));
  Qel::CPtr<IBlocks> inner = Top(1)->GetChildBlocks();
  ASSERT_TRUE(inner);
  ASSERT_EQ(inner->GetCount(), 1);
  EXPECT_EQ(inner->GetAt(0)->GetParentBlock(), Top(1));
  EXPECT_FALSE(Top(0)->GetChildBlocks()) << "a text block holds no blocks";
  EXPECT_EQ(Top(0)->GetPage(), page);

  auto top = Qel::MakeObject<CBlockSink>();
  auto nested = Qel::MakeObject<CBlockSink>();
  blocks->Advise(top.Get(), 0);
  inner->Advise(nested.Get(), 0);

  // The same region again changes nothing: nothing is written, reported or recorded.
  Top(0)->SetRegion({Qel::CRect(20, 20, 120, 60)});
  EXPECT_TRUE(top->calls.isEmpty());
  EXPECT_FALSE(undo->CanUndo());

  // A region reaching past the page is clipped to it.
  Top(0)->SetRegion({Qel::CRect(350, 150, 450, 250)});
  // The right edge 450 is cut to the page width 400 and the bottom 250 to its height 200; left and
  // top stay.
  EXPECT_EQ(Top(0)->GetRegion().front(), Qel::CRect(350, 150, 400, 200));
  EXPECT_EQ(top->calls, QStringList({"changed:Name"}));

  // Moving the group moves what it holds: each collection hears once.
  top->calls.clear();
  Top(1)->Offset(-10, 5);
  EXPECT_EQ(top->calls, QStringList({"changed:Group"}));
  EXPECT_EQ(nested->calls, QStringList({"changed:Inner"}));
  // Inner lies at 110, 20, 180, 40 on the template and so at 220, 40, 360, 80 on the page; moved
  // by -10 and 5 that is 210, 45, 350, 85.
  EXPECT_EQ(inner->GetAt(0)->GetRegion().front(), Qel::CRect(210, 45, 350, 85));

  // Undo puts each back in one step, and reports it.
  undo->Undo();
  EXPECT_EQ(inner->GetAt(0)->GetRegion().front(), Qel::CRect(220, 40, 360, 80));
  EXPECT_EQ(nested->calls.size(), 2);
  undo->Undo();
  EXPECT_EQ(Top(0)->GetRegion().front(), Qel::CRect(20, 20, 120, 60));
  // Two undos empty the stack, so setting the unchanged region earlier really recorded nothing.
  EXPECT_FALSE(undo->CanUndo());

  // Clearing leaves the block without region; reading a block without region needs no reader.
  Top(0)->ClearRegion();
  EXPECT_FALSE(Top(0)->HasRegion());
  // With no reader set, a block with a region must fail and one without must pass, which shows
  // that a missing region is noticed before a reader is needed.
  SetBlockReader(nullptr);
  EXPECT_NO_THROW(batch->RereadBlocks({Top(0)}, 0, 0));
  try {
    batch->RereadBlocks({inner->GetAt(0)}, 0, 0);
    ADD_FAILURE() << "read without a reader";
  } catch (const Qel::CError& error) {
    EXPECT_EQ(error.Key().Q(), "ERR_EN_NO_BLOCK_READER");
  }

  // A registration places the template anew: the collection is reset.
  StorePageRegistration(page.Get(), QTransform::fromTranslate(5, 7));
  EXPECT_EQ(top->calls.last(), "reset");
  EXPECT_FALSE(Top(0)->HasRegion()) << "a region the user cleared stays cleared";
  // The registration replaces the stretching, so the template's 100, 10, 190, 90 is only shifted
  // by 5 and 7. The group's own move was undone above and no longer counts.
  EXPECT_EQ(Top(1)->GetRegion().front(), Qel::CRect(105, 17, 195, 97));
  blocks->Unadvise(top.Get());
}

TEST_F(PageBlocks, ThePageTemplatesImageComesWithWhereThePageLiesOnIt) {
  QImage image;
  QTransform placed;
  ASSERT_TRUE(GetPageTemplateImage(page.Get(), image, placed));
  EXPECT_EQ(image.size(), QSize(200, 100));
  EXPECT_EQ(placed, QTransform::fromScale(2, 2)) << "not placed yet: stretched over the page";
  StorePageRegistration(page.Get(), QTransform::fromTranslate(5, 7));
  ASSERT_TRUE(GetPageTemplateImage(page.Get(), image, placed));
  EXPECT_EQ(placed, QTransform::fromTranslate(5, 7));
  // Zero ids take the match away. The image filled in by the call before must not linger in the
  // output argument, so it comes back null.
  StorePageAnalysis(page.Get(), 0, 0);
  EXPECT_FALSE(GetPageTemplateImage(page.Get(), image, placed)) << "a page matched to no template";
  EXPECT_TRUE(image.isNull());
}

TEST_F(PageBlocks, StoredRegionsComeBackAndDamagedOnesAreRefused) {
  Top(0)->SetRegion({Qel::CRect(30, 40, 80, 90), Qel::CRect(30, 90, 130, 120)});
  // Copied out now, since the page is released before the SQL below needs its id.
  const int64_t pageId = page->GetId();
  const QString path = f.workspace->GetPath().Q();
  page.Release();
  batch.Release();
  definition.Release();
  pageTemplate.Release();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  Qel::CPtr<IPage> reopened = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
  const Qel::CArray<Qel::CRect> region = reopened->GetBlocks()->GetAt(0)->GetRegion();
  ASSERT_EQ(region.size(), 2u);
  EXPECT_EQ(region[1], Qel::CRect(30, 90, 130, 120));
  reopened.Release();
  f.workspace->CloseProject();

  // In turn: three numbers where a rectangle has four, a negative number, no numbers at all, and
  // empty entries after a whole rectangle. Each has to be refused rather than partly read.
  for (const char* damaged : {"1 2 3", "1 2 -3 4", "a b c d", "1 2 3 4;;"}) {
    SCOPED_TRACE(damaged);
    {
      // The inner scope ends db and q before removeDatabase, because Qt wants no handle left on a
      // connection being removed. The project is closed meanwhile, so the engine meets the altered
      // rows when it opens the file again.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "damage");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(QStringLiteral("UPDATE qv_page_block_regions SET region = '%1' WHERE page_id = %2")
                             .arg(damaged)
                             .arg(pageId)));
      db.close();
    }
    QSqlDatabase::removeDatabase("damage");
    // Opening goes through; the damage shows only when the page's blocks are asked for, so the
    // error comes from GetBlocks.
    f.workspace->OpenProject(path);
    Qel::CPtr<IPage> p = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
    try {
      p->GetBlocks();
      ADD_FAILURE() << "a damaged region was read";
    } catch (const Qel::CError& error) {
      EXPECT_EQ(error.Key().Q(), "ERR_EN_PROJECT_FILE_DAMAGED");
    }
    p.Release();
    f.workspace->CloseProject();
  }
  // The last damaged region is still in the file, and the project opens all the same because
  // nothing here asks for that page's blocks.
  f.workspace->OpenProject(path);
}

}  // namespace

}  // namespace QV_FILE_NS
