// The definition pages tab over real definitions of a project file: page cells, section bands and their geometry,
// the thumbnail cache, count and name editing, the annex band, the section list, and the view's commands, drops
// and change handling, with undo of every edit.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "QelError.h"
#include "QelSetup.h"
#include "SelectorWindowTestSupport.h"
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"
#include "TemplateThumbnailTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CArray<Qel::CRect> Box(int left, int top, int right, int bottom) { return {Qel::CRect(left, top, right, bottom)}; }

class CSelectorWindow : public CCountingSelectorWindow {
public:
  CSelectorWindow() { Create(nullptr, Qel::CRect(0, 0, 100, 100)); }
};

// The editor as the pages tab sees it: the definition's undo stack, a selecting top-level window, the rules
// warning answered by the test, and the messages the user would see.
class CPlainHost : public CTestThumbnailHost {
public:
  CPlainHost() { top = &window; }
  CSelectorWindow window;
};

// A definition with five sections S0 … S4; S0 has four pages P0 … P3, S1 two pages, S2 one, S3 and S4 none.
// Every page has a field named after it; field Shared has blocks on P1 and on S1's first page.
class TemplateThumbnail : public ::testing::Test {
protected:
  void SetUp() override {
    m_images = QvTest::NewTempDir();
    // Pages are numbered across sections: S0 holds P0 … P3, then F4, F5 (S1) and F6 (S2).
    const int first[] = {0, 4, 6, 7, 7};
    m_test.Open(
        {4, 2, 1, 0, 0},
        [&](int s, int p) { return s == 0 ? QString("P%1").arg(p) : QString("F%1").arg(first[s] + p); },
        [&](int s, int p) { return Image(60 + first[s] + p, 80); });
    m_project = m_test.project;
    m_definition = m_test.definition;
    Qel::CPtr<ITemplateBlock> shared = Page(0, 1)->GetBlocks()->CreateField(TNT_Text, Box(20, 1, 29, 9), "Shared");
    Page(1, 0)->GetBlocks()->CreateForField(shared->GetTemplateNode().Get(), Box(20, 1, 29, 9));
    m_definition->GetUndoStack()->Clear();
    m_host.definition = m_definition;
    m_view = std::make_unique<CTemplateThumbnailView>(&m_host, m_definition.Get());
  }
  void TearDown() override {
    m_view.reset();
    m_host.definition = nullptr;
    m_definition = nullptr;
    m_project = nullptr;
    m_test.Close();
  }

  QString Image(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(QColor(10 + w % 200, 20, 30));
    const QString path = QDir(m_images).filePath(QString("i%1x%2-%3.png").arg(w).arg(h).arg(m_imageCount++));
    EXPECT_TRUE(image.save(path));
    return path;
  }
  ISectionTemplate* Section(int index) { return m_test.Section(index); }
  IPageTemplate* Page(int section, int index) { return m_test.Page(section, index); }
  CLayoutTemplateWrapper* Band(int index) { return m_view->GetList().GetAt(index); }
  // Page captions of a section, in its order.
  QString Pages(ISectionTemplate* section) { return CTestDefinition::Pages(section); }
  QString Bands() { return CTestDefinition::Bands(*m_view); }
  QString Captions(int band) {
    QStringList names;
    for (int i = 0; i < Band(band)->GetCellCount(); ++i) names << Band(band)->GetCell(i)->GetCaption().Q();
    return names.join(' ');
  }
  void Undo() { m_definition->GetUndoStack()->Undo(); }
  void Redo() { m_definition->GetUndoStack()->Redo(); }

  CTestDefinition m_test;
  QString m_images;
  int m_imageCount = 0;
  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IDocumentTemplate> m_definition;
  CPlainHost m_host;
  std::unique_ptr<CTemplateThumbnailView> m_view;
};

}  // namespace

// ---- cells, bands and the cache

TEST_F(TemplateThumbnail, CellCaptionFollowsTheFieldOfItsFirstBlock) {
  EXPECT_EQ(Captions(0), "P0 P1 P2 P3");
  m_definition->GetTemplateNodes()->FindByName("P2")->SetName("Renamed");
  EXPECT_EQ(Band(0)->GetCell(2)->GetCaption().Q(), "Renamed");
  // The block goes: the caption becomes empty.
  Qel::CPtr<ITemplateBlocks> blocks = Page(0, 3)->GetBlocks();
  blocks->RemoveBlock(blocks->GetAt(0).Get());
  EXPECT_EQ(Band(0)->GetCell(3)->GetCaption().Q(), "");
  Undo();
  EXPECT_EQ(Band(0)->GetCell(3)->GetCaption().Q(), "P3");
}

TEST_F(TemplateThumbnail, FitImageSizeTable) {
  struct {
    int box, w, h, cx, cy;
  } cases[] = {{128, 100, 50, 128, 64}, {128, 128, 128, 128, 128}, {128, 50, 128, 50, 128}, {64, 300, 200, 64, 43}};
  for (const auto& c : cases) {
    QImage image(c.w, c.h, QImage::Format_RGB32);
    const Qel::CSize size = CPageLayoutWrapper::FitImageSize({c.box, c.box}, &image);
    EXPECT_EQ(size.cx, c.cx) << c.w << "x" << c.h;
    EXPECT_EQ(size.cy, c.cy) << c.w << "x" << c.h;
  }
  const Qel::CSize a4 = CPageLayoutWrapper::FitImageSize({128, 128}, nullptr);
  EXPECT_EQ(a4.cx, 91);
  EXPECT_EQ(a4.cy, 128);
}

TEST_F(TemplateThumbnail, CacheChoosesPreviewOrPrimaryAndScalesToTheBox) {
  Qel::CPtr<IPageTemplate> wide = Section(3)->GetPageTemplates()->AddNew(Image(100, 50));
  Qel::CPtr<IPageTemplate> small = Section(3)->GetPageTemplates()->AddNew(Image(50, 40));
  Qel::CPtr<IPageTemplate> exact = Section(3)->GetPageTemplates()->AddNew(Image(64, 64));
  EXPECT_EQ(CTemplateThumbnailImagesStorage::ChooseSource(wide.Get(), 64),
            CTemplateThumbnailImagesStorage::FromPreview);
  // Boxes above 128 always use the stored image; the preview of a small image is enlarged by the engine.
  EXPECT_EQ(CTemplateThumbnailImagesStorage::ChooseSource(small.Get(), 256),
            CTemplateThumbnailImagesStorage::FromPrimary);
  EXPECT_EQ(CTemplateThumbnailImagesStorage::FitScale({100, 50}, 64), std::make_pair(int64_t(16), int64_t(25)));
  EXPECT_EQ(CTemplateThumbnailImagesStorage::FitScale({64, 64}, 64), std::make_pair(int64_t(1), int64_t(1)));

  CTemplateThumbnailImagesStorage& cache = m_view->GetImages();
  m_view->SetThumbnailSize(64);
  cache.LoadImage(wide.Get());
  cache.LoadImage(small.Get());
  cache.LoadImage(exact.Get());
  EXPECT_EQ(cache.GetImage(wide.Get())->size(), QSize(64, 32));
  EXPECT_EQ(cache.GetImage(small.Get())->size(), QSize(64, 51));  // enlarged
  EXPECT_EQ(cache.GetImage(exact.Get())->size(), QSize(64, 64));

  // A new size marks every bitmap invalid; the old ones are still drawn until reloaded.
  m_view->SetThumbnailSize(128);
  EXPECT_FALSE(cache.IsImageValid(wide.Get()));
  ASSERT_NE(cache.GetImage(wide.Get()), nullptr);
  EXPECT_EQ(cache.GetImage(wide.Get())->size(), QSize(64, 32));
  cache.LoadImage(wide.Get());
  EXPECT_TRUE(cache.IsImageValid(wide.Get()));
  EXPECT_EQ(cache.GetImage(wide.Get())->size(), QSize(128, 64));

  // A page template changed in the engine loses its bitmap.
  wide->ReplaceImage(Image(40, 80));
  EXPECT_EQ(cache.GetImage(wide.Get()), nullptr);
  cache.LoadImage(wide.Get());
  EXPECT_EQ(cache.GetImage(wide.Get())->size(), QSize(64, 128));
}

TEST_F(TemplateThumbnail, SectionGeometryNavigationAndIcons) {
  // Five pages in three columns.
  Section(1)->GetPageTemplates()->AddNew(Image(60, 80));
  Section(1)->GetPageTemplates()->AddNew(Image(60, 80));
  Section(1)->GetPageTemplates()->AddNew(Image(60, 80));
  m_view->SetLayoutWidth(15 + 3 * m_view->GetCellWidth() + 10);
  CLayoutTemplateWrapper* band = Band(1);
  ASSERT_EQ(band->GetCellCount(), 5);
  ASSERT_EQ(band->GetColumns(), 3);
  EXPECT_EQ(band->PageBelow(1, 1), 4);
  EXPECT_EQ(band->PageBelow(4, 1), -1);
  EXPECT_EQ(band->PageAbove(-1, 2), 4);
  EXPECT_EQ(band->PageAbove(4, 1), 1);
  EXPECT_EQ(band->NextPage(4), -1);
  EXPECT_EQ(band->PrevPage(-1), 4);
  EXPECT_THROW(band->NextPage(5), Qel::CInternalError);

  // A narrow view still has one column; an empty section is 25 pixels tall below its header.
  m_view->SetLayoutWidth(10);
  EXPECT_EQ(band->GetColumns(), 1);
  EXPECT_EQ(Band(3)->GetTotalHeight() - Band(3)->GetHeaderHeight(), 25);

  // Icon by the two flags.
  struct {
    bool a, b;
    int icon;
  } icons[] = {{false, false, 0}, {true, false, 1}, {true, true, 14}, {false, true, 13}};
  for (const auto& c : icons) {
    Section(2)->SetFlagA(c.a);
    Section(2)->SetFlagB(c.b);
    EXPECT_EQ(Band(2)->GetIconIndex(), c.icon) << c.a << c.b;
  }
}

TEST_F(TemplateThumbnail, DropPositionsInTheGrid) {
  m_view->SetLayoutWidth(15 + 3 * m_view->GetCellWidth() + 10);
  CLayoutTemplateWrapper* band = Band(0);  // four pages in three columns
  const Qel::CArray<Qel::CPtr<Qel::IObject>> page{Qel::CPtr<Qel::IObject>(Page(1, 0))};
  const int w = m_view->GetCellWidth(), h = m_view->GetCellHeight(), top = band->GetTop() + band->GetHeaderHeight();
  auto at = [&](int x, int y) { return band->GetDropPosition(page, {x, y}); };
  EXPECT_EQ(at(20, band->GetTop() + 2).kind, 0);  // header
  CThumbnailDropPosition left = at(15 + w / 4, top + 5);
  EXPECT_EQ(left.kind, 3);
  EXPECT_EQ(left.page, -1);
  CThumbnailDropPosition right = at(15 + w * 3 / 4, top + 5);
  EXPECT_EQ(right.page, 0);
  EXPECT_EQ(right.column, 1);
  // Left of the grid on row 1: after the last page of row 0.
  EXPECT_EQ(at(5, top + h + 5).page, 2);
  // Right of a short last row: after the last page.
  CThumbnailDropPosition end = at(15 + 3 * w + 5, top + h + 5);
  EXPECT_EQ(end.page, 3);
  EXPECT_EQ(end.row, 1);
  EXPECT_EQ(end.column, 1);
  // An empty section takes the drop before its first page; a section object is no page.
  EXPECT_EQ(Band(3)->GetDropPosition(page, {20, Band(3)->GetTop() + Band(3)->GetHeaderHeight() + 5}).page, -1);
  const Qel::CArray<Qel::CPtr<Qel::IObject>> notPage{Qel::CPtr<Qel::IObject>(Section(1))};
  EXPECT_EQ(band->GetDropPosition(notPage, {20, top + 5}).kind, 0);
}

TEST_F(TemplateThumbnail, DroppingPagesReordersAndTakesPagesOverAndUndoes) {
  // Page 0 behind page 2 of the same section.
  CThumbnailDropPosition behind2 = CThumbnailDropPosition::InPages(0, 2, 0, 3);
  ASSERT_TRUE(m_view->Drop({Qel::CPtr<Qel::IObject>(Page(0, 0))}, behind2));
  EXPECT_EQ(Pages(Section(0)), "P1 P2 P0 P3");
  EXPECT_EQ(Captions(0), "P1 P2 P0 P3");
  // A page of another section comes over before the first page.
  Qel::CPtr<IPageTemplate> foreign = Page(1, 1);
  ASSERT_TRUE(m_view->Drop({Qel::CPtr<Qel::IObject>(foreign.Get())}, CThumbnailDropPosition::InPages(0, -1, 0, 0)));
  EXPECT_EQ(Pages(Section(0)), "F5 P1 P2 P0 P3");
  EXPECT_EQ(Band(1)->GetCellCount(), 1);
  Undo();
  EXPECT_EQ(Pages(Section(0)), "P1 P2 P0 P3");
  EXPECT_EQ(Band(1)->GetCellCount(), 2);
  Undo();
  EXPECT_EQ(Pages(Section(0)), "P0 P1 P2 P3");
  EXPECT_EQ(Captions(0), "P0 P1 P2 P3");
  // The editor's listeners refuse: nothing changes and nothing is recorded.
  m_host.canModify = false;
  EXPECT_FALSE(m_view->Drop({Qel::CPtr<Qel::IObject>(Page(0, 0))}, behind2));
  EXPECT_EQ(Pages(Section(0)), "P0 P1 P2 P3");
}

// ---- editing in the bands

TEST_F(TemplateThumbnail, CountParsingTable) {
  struct {
    const char* text;
    bool section, annex;
    int min, max;
  } cases[] = {{"3", true, true, 3, 3},     {"2-5", true, true, 2, 5}, {" 2 -", true, false, 2, 2},
               {"5-2", false, false, 0, 0}, {"a", false, false, 0, 0}, {"2-a", false, false, 0, 0},
               {"", false, false, 0, 0}};
  for (const auto& c : cases) {
    int lo = -1, hi = -1;
    EXPECT_EQ(ParseOccurrenceCount(c.text, true, lo, hi), c.section) << c.text;
    if (c.section) {
      EXPECT_EQ(std::make_pair(lo, hi), std::make_pair(c.min, c.max)) << c.text;
    }
    EXPECT_EQ(ParseOccurrenceCount(c.text, false, lo, hi), c.annex) << c.text;
  }
}

TEST_F(TemplateThumbnail, SectionCountIsOneUndoStepAndARefusalKeepsTheEngineValue) {
  CLayoutTemplateWrapper* band = Band(2);
  ASSERT_TRUE(band->ApplyCount("2-5"));
  EXPECT_EQ(Section(2)->GetMinCount(), 2);
  EXPECT_EQ(Section(2)->GetMaxCount(), 5);
  EXPECT_EQ(Band(2)->GetCountText().Q(), "2-5");
  EXPECT_FALSE(Band(2)->ApplyCount("5-2"));
  EXPECT_EQ(Section(2)->GetMaxCount(), 5);
  ASSERT_TRUE(Band(2)->ApplyCount(" 7 -"));
  EXPECT_EQ(Band(2)->GetCountText().Q(), "7");
  Undo();
  EXPECT_EQ(Section(2)->GetMinCount(), 2);
  EXPECT_EQ(Section(2)->GetMaxCount(), 5);
  EXPECT_EQ(Band(2)->GetCountText().Q(), "2-5");
  Undo();
  EXPECT_EQ(Section(2)->GetMinCount(), 1);
  EXPECT_EQ(Section(2)->GetMaxCount(), 1);
}

TEST_F(TemplateThumbnail, RenameRefusesAnotherSectionsName) {
  try {
    Band(1)->Rename("S3");
    FAIL() << "a duplicate name was accepted";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), Qel::CUnicodeString("MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST"));
  }
  EXPECT_EQ(Section(1)->GetName().Q(), "S1");
  Band(1)->Rename("S1");  // its own name: silently accepted
  Band(1)->Rename("Body");
  EXPECT_EQ(Section(1)->GetName().Q(), "Body");
  EXPECT_EQ(Bands(), "S0 Body S2 S3 S4");
  Undo();
  EXPECT_EQ(Section(1)->GetName().Q(), "S1");
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
}

TEST_F(TemplateThumbnail, AnnexBandAddsAndRemovesAnnexItems) {
  Qel::CPtr<IFormModelItems> items = m_definition->GetFormModel()->GetRoot()->GetChildren();
  auto annexItems = [&] {
    QStringList found;
    for (int i = 0; i < items->GetCount(); ++i)
      if (items->GetAt(i)->GetType() == FMI_Annex)
        found << FormatOccurrenceCount(items->GetAt(i)->GetMinCount(), items->GetAt(i)->GetMaxCount()).Q();
    return found.join(' ');
  };
  CAnnexPagesWrapper* annex = m_view->GetList().GetAnnex();
  ASSERT_TRUE(annex->IsBuilt());
  EXPECT_FALSE(annex->IsAnnexEnabled());
  EXPECT_EQ(annex->GetTop(), Band(4)->GetBottom());
  // Counts typed while disabled are kept for the next ticking; a pair needs both bounds here.
  EXPECT_FALSE(annex->ApplyCount("2-"));
  ASSERT_TRUE(annex->ApplyCount("2-6"));
  EXPECT_EQ(annexItems(), "");
  annex->SetAnnexEnabled(true);
  EXPECT_EQ(annexItems(), "2-6");
  EXPECT_TRUE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
  // A second annex item from elsewhere: clearing removes them all.
  items->Add(FMI_Annex);
  m_view->GetList().GetAnnex()->SetAnnexEnabled(false);
  EXPECT_EQ(annexItems(), "");
  EXPECT_FALSE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
  Undo();
  EXPECT_EQ(annexItems().section(' ', 0, 0), "2-6");
  EXPECT_EQ(annexItems().count(' '), 1);
  EXPECT_TRUE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
  Undo();  // the item added from elsewhere
  Undo();
  EXPECT_EQ(annexItems(), "");
  EXPECT_FALSE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
  // Adding an annex item leaves the section bands alone.
  CLayoutTemplateWrapper* before = Band(0);
  CPageLayoutWrapper* cell = Band(0)->GetCell(0);
  items->Add(FMI_Annex);
  EXPECT_TRUE(m_view->GetList().GetAnnex()->IsAnnexEnabled());
  EXPECT_EQ(Band(0), before);
  EXPECT_EQ(Band(0)->GetCell(0), cell);
}

// ---- the section list

TEST_F(TemplateThumbnail, SectionListReusesBandsAndStacksThem) {
  CLayoutTemplateWrapper* s3 = Band(3);
  m_view->SelectSection(Band(3));
  m_view->MoveSelectionBackward();
  EXPECT_EQ(Bands(), "S0 S1 S3 S2 S4");
  EXPECT_EQ(Band(2), s3);  // the same band at its new place
  EXPECT_EQ(s3->GetIndex(), 2);

  // Removing sections 1 and 3 of five leaves 0, 2, 4 with indexes 0..2 and consecutive tops.
  Undo();
  ASSERT_EQ(Bands(), "S0 S1 S2 S3 S4");
  m_definition->GetTemplateNodes()->DeleteNodes(
      {Qel::CPtr<ITemplateNode>(Section(1)), Qel::CPtr<ITemplateNode>(Section(3))});
  ASSERT_EQ(Bands(), "S0 S2 S4");
  CLayoutTemplateWrapperList& list = m_view->GetList();
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.GetAt(i)->GetIndex(), i);
    EXPECT_EQ(list.GetAt(i)->GetTop(), i == 0 ? 0 : list.GetAt(i - 1)->GetBottom());
    EXPECT_EQ(list.IndexAtY(list.GetAt(i)->GetTop()), i);  // the top belongs to the section
  }
  EXPECT_EQ(list.GetAnnex()->GetTop(), list.GetAt(2)->GetBottom());
  EXPECT_EQ(list.SectionAtPoint({10, list.GetAnnex()->GetTop() + 1}), -1);
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
}

TEST_F(TemplateThumbnail, ShowingTheSameDefinitionAgainChangesNothing) {
  CLayoutTemplateWrapper* band = Band(0);
  m_view->SelectPage(Band(0)->GetCell(1));
  m_view->SetObject(m_definition.Get());
  EXPECT_EQ(Band(0), band);
  EXPECT_TRUE(Band(0)->GetCell(1)->IsSelected());
  m_view->SetObject(nullptr);
  EXPECT_EQ(m_view->GetList().GetCount(), 0);
  EXPECT_EQ(m_view->GetFocusedSection(), nullptr);
}

// ---- selection and commands

TEST_F(TemplateThumbnail, SectionsAndPagesAreNeverSelectedTogether) {
  m_view->SelectPage(Band(0)->GetCell(1));
  m_view->SelectSection(Band(2), true);  // Ctrl-click on a section while pages are selected
  EXPECT_TRUE(m_view->IsPageMode());
  EXPECT_FALSE(Band(2)->IsSelected());
  m_view->SelectPage(Band(1)->GetCell(0), true);
  Qel::CArray<Qel::CArray<Qel::CPtr<Qel::IObject>>> levels;
  m_view->AppendSelectedObjects(levels);
  ASSERT_EQ(levels.GetSize(), 2);
  EXPECT_EQ(levels[0].GetSize(), 2);
  EXPECT_EQ(levels[1][0].Get(), static_cast<Qel::IObject*>(Section(0)));
  EXPECT_EQ(levels[1][1].Get(), static_cast<Qel::IObject*>(Section(1)));
}

TEST_F(TemplateThumbnail, KeyboardNavigation) {
  m_view->SetLayoutWidth(15 + 3 * m_view->GetCellWidth() + 10);  // S0: P0 P1 P2 / P3
  auto focus = [&] {
    CPageLayoutWrapper* page = m_view->GetFocusedPage();
    CLayoutTemplateWrapper* section = m_view->GetFocusedSection();
    return page ? page->GetCaption().Q() : section ? section->GetName().Q() : QString("-");
  };
  using V = CTemplateThumbnailView;
  // Nothing focused: the first section takes the focus; Right leaves for its count editor.
  EXPECT_EQ(m_view->OnKey(Qt::Key_Right, false), V::KeyToCountEditorAtStart);
  EXPECT_EQ(focus(), "S0");
  m_view->SelectPage(Band(0)->GetCell(0));
  EXPECT_EQ(m_view->OnKey(Qt::Key_Left, false), V::KeyToCountEditorAtEnd);  // Left at the first page
  EXPECT_EQ(focus(), "P0");
  m_view->OnKey(Qt::Key_Right, false);
  EXPECT_EQ(focus(), "P1");
  EXPECT_TRUE(Band(0)->GetCell(1)->IsSelected());
  EXPECT_FALSE(Band(0)->GetCell(0)->IsSelected());
  m_view->OnKey(Qt::Key_Down, false);  // the remembered column 1 on a short line: the last page
  EXPECT_EQ(focus(), "P3");
  m_view->OnKey(Qt::Key_Down, false);  // into the next section's first line
  EXPECT_EQ(focus(), "F5");
  m_view->OnKey(Qt::Key_Up, false);
  EXPECT_EQ(focus(), "P3");
  m_view->OnKey(Qt::Key_PageUp, false);  // stays within the section
  EXPECT_EQ(focus(), "P0");
  m_view->OnKey(Qt::Key_PageDown, true);  // Ctrl: the focus moves, the selection stays
  EXPECT_EQ(focus(), "P3");
  EXPECT_TRUE(Band(0)->GetCell(0)->IsSelected());
  m_view->OnKey(Qt::Key_Right, false);  // after the last page: the next section's header
  EXPECT_EQ(focus(), "S1");
  m_view->OnKey(Qt::Key_End, false);
  EXPECT_EQ(focus(), "S4");
  m_view->OnKey(Qt::Key_Left, false);  // S3 has no pages
  EXPECT_EQ(focus(), "S3");
  m_view->OnKey(Qt::Key_Up, false);
  m_view->OnKey(Qt::Key_Left, false);  // the last page of S1
  EXPECT_EQ(focus(), "F5");
  m_view->SelectPage(Band(2)->GetCell(0));
  m_view->OnKey(Qt::Key_Right, false);
  EXPECT_EQ(focus(), "S3");
  m_view->SelectPage(Band(0)->GetCell(3));
  m_view->OnKey(Qt::Key_End, false);
  EXPECT_EQ(focus(), "P3");
}

TEST_F(TemplateThumbnail, DeletingSectionsAsksOnceAndIsOneUndoStep) {
  m_view->SelectSection(Band(1));
  m_view->SelectSection(Band(2), true);
  m_host.acceptDeletion = false;
  m_view->DeleteSelection();
  EXPECT_EQ(m_host.rulesQuestions, 1);
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
  m_host.acceptDeletion = true;
  m_view->DeleteSelection();
  EXPECT_EQ(m_host.rulesQuestions, 2);
  EXPECT_EQ(Bands(), "S0 S3 S4");
  const size_t shown = m_host.window.selections.size();
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
  // Undo brought the selection of before back through the window.
  ASSERT_GT(m_host.window.selections.size(), shown);
  m_view->SelectObjects(m_host.window.selections.back());
  EXPECT_TRUE(Band(1)->IsSelected());
  EXPECT_TRUE(Band(2)->IsSelected());
  Redo();
  EXPECT_EQ(Bands(), "S0 S3 S4");
}

TEST_F(TemplateThumbnail, DeletingAPageRemovesItsOrphanFieldsUnlessTheSectionKeepsThem) {
  Qel::CPtr<ITemplateNodes> nodes = m_definition->GetTemplateNodes();
  m_view->SelectPage(Band(0)->GetCell(1));  // P1 with fields P1 and Shared (Shared also on S1's first page)
  m_view->DeleteSelection();
  EXPECT_EQ(Pages(Section(0)), "P0 P2 P3");
  EXPECT_FALSE(nodes->FindByName("P1"));
  EXPECT_TRUE(nodes->FindByName("Shared"));
  EXPECT_TRUE(Band(0)->IsSelected());  // the section of the deleted page is selected
  Undo();
  EXPECT_EQ(Pages(Section(0)), "P0 P1 P2 P3");
  EXPECT_TRUE(nodes->FindByName("P1"));

  Section(0)->SetFlagA(true);
  m_view->SelectPage(Band(0)->GetCell(2));
  m_view->DeleteSelection();
  EXPECT_EQ(Pages(Section(0)), "P0 P1 P3");
  EXPECT_TRUE(nodes->FindByName("P2"));
}

TEST_F(TemplateThumbnail, MergingThreeSectionsKeepsPageOrder) {
  m_view->SelectSection(Band(0));
  m_view->SelectSection(Band(1), true);
  m_view->SelectSection(Band(2), true);
  ASSERT_TRUE(m_view->CanMerge());
  m_view->MergeSelectedSections();
  EXPECT_EQ(Bands(), "S0 S3 S4");
  EXPECT_EQ(Pages(Section(0)), "P0 P1 P2 P3 F4 F5 F6");
  EXPECT_EQ(Captions(0), "P0 P1 P2 P3 F4 F5 F6");
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
  EXPECT_EQ(Pages(Section(0)), "P0 P1 P2 P3");
  EXPECT_EQ(Pages(Section(1)), "F4 F5");
  EXPECT_EQ(Pages(Section(2)), "F6");
}

TEST_F(TemplateThumbnail, MovingSectionsOnePlace) {
  m_view->SelectSection(Band(2));
  m_view->SelectSection(Band(3), true);
  ASSERT_TRUE(m_view->CanMoveBackward());
  m_view->MoveSelectionBackward();
  EXPECT_EQ(Bands(), "S0 S2 S3 S1 S4");
  EXPECT_TRUE(Band(1)->IsSelected());
  EXPECT_TRUE(Band(2)->IsSelected());
  m_view->MoveSelectionForward();
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
  Undo();
  EXPECT_EQ(Bands(), "S0 S2 S3 S1 S4");
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
  m_view->SelectSection(Band(0));
  EXPECT_FALSE(m_view->CanMoveBackward());
}

TEST_F(TemplateThumbnail, MovingTwoAdjacentPagesForwardMovesBoth) {
  m_view->SelectPage(Band(0)->GetCell(1));
  m_view->SelectPage(Band(0)->GetCell(2), true);
  ASSERT_TRUE(m_view->CanMoveForward());
  m_view->MoveSelectionForward();
  EXPECT_EQ(Pages(Section(0)), "P0 P3 P1 P2");
  // The moved pages stay selected and focused.
  EXPECT_EQ(Captions(0), "P0 P3 P1 P2");
  EXPECT_TRUE(Band(0)->GetCell(2)->IsSelected());
  EXPECT_TRUE(Band(0)->GetCell(3)->IsSelected());
  EXPECT_FALSE(m_view->CanMoveForward());
  m_view->MoveSelectionBackward();
  m_view->MoveSelectionBackward();
  EXPECT_EQ(Pages(Section(0)), "P1 P2 P0 P3");
  Undo();
  Undo();
  Undo();
  EXPECT_EQ(Pages(Section(0)), "P0 P1 P2 P3");
}

TEST_F(TemplateThumbnail, DraggingSectionsAndPagesBetweenSections) {
  CLayoutTemplateWrapperList& list = m_view->GetList();
  const Qel::CArray<Qel::CPtr<Qel::IObject>> first{Qel::CPtr<Qel::IObject>(Section(0))};
  // Below the last section.
  CThumbnailDropPosition below = m_view->GetDropPosition(first, {20, list.GetAt(4)->GetBottom() + 5});
  EXPECT_EQ(below.kind, CTemplateThumbnailView::DropAfterLastSection);
  // The upper half of the first section: before it; its lower half: after it.
  CThumbnailDropPosition above =
      m_view->GetDropPosition({Qel::CPtr<Qel::IObject>(Section(4))}, {20, list.GetAt(0)->GetTop() + 2});
  EXPECT_EQ(above.kind, CTemplateThumbnailView::DropAfterSection);
  EXPECT_EQ(above.document, -1);
  // A selected section is no target for a section drag.
  m_view->SelectSection(Band(0));
  EXPECT_EQ(m_view->GetDropPosition(first, {20, list.GetAt(0)->GetTop() + 2}).kind, 0);

  ASSERT_TRUE(m_view->Drop(first, below));
  EXPECT_EQ(Bands(), "S1 S2 S3 S4 S0");
  EXPECT_TRUE(Band(4)->IsSelected());  // the dragged section stays selected at its new place
  ASSERT_TRUE(m_view->Drop({Qel::CPtr<Qel::IObject>(Section(4))}, above));
  EXPECT_EQ(Bands().section(' ', 0, 0), "S4");
  Undo();
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");

  // Two pages dropped after S1 become a new section there, keeping their order.
  const Qel::CArray<Qel::CPtr<Qel::IObject>> pages{Qel::CPtr<Qel::IObject>(Page(0, 1)),
                                                   Qel::CPtr<Qel::IObject>(Page(0, 3))};
  CThumbnailDropPosition between;
  between.kind = CTemplateThumbnailView::DropAfterSection;
  between.document = 1;
  ASSERT_TRUE(m_view->Drop(pages, between));
  ASSERT_EQ(m_view->GetList().GetCount(), 6);
  EXPECT_EQ(Pages(Band(2)->GetSection()), "P1 P3");
  EXPECT_EQ(Pages(Section(0)), "P0 P2");
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
  EXPECT_EQ(Pages(Section(0)), "P0 P1 P2 P3");

  // The editor's listeners refuse: nothing moves.
  m_host.canModify = false;
  EXPECT_FALSE(m_view->Drop(first, below));
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
}

// ---- following the engine

TEST_F(TemplateThumbnail, ChangesKeepFocusAndSelectionOfWhatSurvives) {
  m_view->SelectPage(Band(0)->GetCell(1));
  m_view->SelectPage(Band(0)->GetCell(3), true);
  // Another page of the section goes away: the focused page and the other selected one stay.
  Section(0)->GetPageTemplates()->RemovePage(Page(0, 0));
  ASSERT_EQ(Captions(0), "P1 P2 P3");
  ASSERT_TRUE(m_view->GetFocusedPage());
  EXPECT_EQ(m_view->GetFocusedPage()->GetCaption().Q(), "P3");
  EXPECT_TRUE(Band(0)->GetCell(0)->IsSelected());
  EXPECT_TRUE(Band(0)->GetCell(2)->IsSelected());
  EXPECT_FALSE(Band(0)->GetCell(1)->IsSelected());
  // The focused page goes: the focus leaves the page.
  Section(0)->GetPageTemplates()->RemovePage(Page(0, 2));
  EXPECT_EQ(m_view->GetFocusedPage(), nullptr);
  // The focused section goes: no focus at all.
  m_view->SelectSection(Band(2));
  m_definition->GetTemplateNodes()->DeleteNodes({Qel::CPtr<ITemplateNode>(Section(2))});
  EXPECT_EQ(m_view->GetFocusedSection(), nullptr);
  Undo();
  EXPECT_EQ(Bands(), "S0 S1 S2 S3 S4");
}

TEST_F(TemplateThumbnail, ShowingAFieldFocusesThePageOfItsFirstBlock) {
  m_view->OnShowObject(m_definition->GetTemplateNodes()->FindByName("Shared").Get());
  ASSERT_TRUE(m_view->GetFocusedPage());
  EXPECT_EQ(m_view->GetFocusedPage()->GetPageTemplate(), Page(0, 1));
  EXPECT_TRUE(m_view->GetFocusedPage()->IsSelected());
  m_view->OnShowObject(Section(3));
  EXPECT_EQ(m_view->GetFocusedSection(), Band(3));
  EXPECT_EQ(m_view->GetFocusedPage(), nullptr);
  EXPECT_TRUE(Band(3)->IsSelected());
}

}  // namespace QV_FILE_NS
