// The thumbnail view's document and page wrappers on real project batches: list bookkeeping against the
// engine's document order, block geometry, hit-testing, keyboard neighbours and drop positions.

#include "EngineObjects.h"
#include "FrameBase/BatchPartDataSource.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "QelError.h"
#include "TestSupport.h"
#include "Views/ThumbnailObjectWrappers.h"

#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <memory>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A project whose batch "A" holds `documents` one-page documents made from image files, and a batch "B" with one.
struct CThumbnailFixture {
  explicit CThumbnailFixture(int documents) {
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    const QString dir = QvTest::NewTempDir();
    project->CreateProject(dir, "P", 0);
    a = project->GetBatches()->AddNew("A");
    b = project->GetBatches()->AddNew("B");
    Qel::CArray<Qel::CUnicodeString> files, other;
    for (int i = 0; i <= documents; ++i) {
      QImage image(8 + i, 10, QImage::Format_RGB32);
      image.fill(QColor(i * 20, 0, 0));
      const QString path = QStringLiteral("%1/page%2.png").arg(dir).arg(i);
      image.save(path);
      (i < documents ? files : other).Add(path);
    }
    imageFile = files[0].Q();
    a->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    b->AddImageFiles(other, nullptr, nullptr, nullptr, 0);
    metrics.squareSize = 128;
    metrics.captionFontHeight = 15;
    metrics.labelFontHeight = 13;
    metrics.contentWidth = 3 * metrics.CellWidth() + 15 + 20;
  }
  ~CThumbnailFixture() {
    a = b = nullptr;
    project->CloseProject();
  }
  Qel::CPtr<IDocument> Document(IBatch* batch, int i) const { return batch->GetDocuments()->GetAt(i); }
  // Gathers the pages of the first `count` documents into document 0.
  Qel::CPtr<IDocument> Gather(int count) const {
    Qel::CPtr<IDocument> target = Document(a.Get(), 0);
    Qel::CArray<Qel::CPtr<IPage>> pages;
    for (int i = 1; i < count; ++i) pages.Add(Document(a.Get(), i)->GetPages()->GetAt(0));
    target->InsertPages(pages, -1);
    return target;
  }
  // Every wrapper's index is its position, the map sends its key there, and the order is the batch's.
  void ExpectInvariant(const CDocumentWrapperList& list, IBatch* batch) const {
    ASSERT_EQ(list.GetCount(), batch->GetDocuments()->GetCount());
    for (int p = 0; p < list.GetCount(); ++p) {
      EXPECT_EQ(list.GetAt(p)->GetIndex(), p);
      EXPECT_EQ(list.IndexOf(list.GetAt(p)->GetKey()), p);
      EXPECT_EQ(list.GetAt(p)->GetKey(), Document(batch, p)->GetId()) << "position " << p;
      // Each block starts where the one before it ends.
      if (p > 0) {
        EXPECT_EQ(list.GetAt(p)->GetTop(), list.GetAt(p - 1)->GetTop() + list.GetAt(p - 1)->GetTotalHeight());
      }
    }
  }

  Qel::CPtr<IProject> project;
  Qel::CPtr<IBatch> a, b;
  QString imageFile;
  CThumbnailMetrics metrics;
};

// What a view of `owner` makes of the objects dragged over it, through the real clipboard encoding.
std::unique_ptr<CBatchPartDataSource> Dragged(IBatch* owner, const std::vector<Qel::CPtr<IDocument>>& documents) {
  CPersistentObjectDataSource drag;
  for (const auto& document : documents) drag.AddObject(document->GetReference().Get());
  QByteArray data;
  EXPECT_TRUE(drag.OnRenderData(drag.GetClipboardFormat(), data));
  QMimeData mime;
  mime.setData(Wex::GetClipboardFormatMimeType(drag.GetClipboardFormat()), data);
  Wex::COleDataObject object(&mime);
  auto source = std::make_unique<CBatchPartDataSource>(owner);
  EXPECT_TRUE(source->LoadFromDataObject(&object));
  return source;
}

template <class F>
bool RaisesInternalError(F&& f) {
  try {
    f();
  } catch (const Qel::CInternalError&) {
    return true;
  }
  return false;
}

}  // namespace

TEST(ThumbnailWrapperList, InsertRemoveAndUpdateKeepPositionsIndexesAndMap) {
  CThumbnailFixture f(6);
  CDocumentWrapperList list(&f.metrics);
  list.Build(f.a.Get());
  f.ExpectInvariant(list, f.a.Get());
  EXPECT_TRUE(RaisesInternalError([&] { list.Build(f.a.Get()); }));

  // Removing positions 2 and 5 leaves 0, 1, 3, 4 renumbered 0..3; putting them back restores the batch order.
  Qel::CPtr<IDocument> d[6];
  for (int i = 0; i < 6; ++i) d[i] = f.Document(f.a.Get(), i);
  EXPECT_EQ(list.Remove({d[2].Get(), d[5].Get()}), 2);
  ASSERT_EQ(list.GetCount(), 4);
  const int expected[] = {0, 1, 3, 4};
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(list.GetAt(p)->GetKey(), d[expected[p]]->GetId());
    EXPECT_EQ(list.IndexOf(d[expected[p]]->GetId()), p);
  }
  EXPECT_EQ(list.IndexOf(d[5]->GetId()), -1);
  list.Insert({d[5].Get(), d[2].Get()});
  f.ExpectInvariant(list, f.a.Get());

  // Documents with engine indexes 4 and 1, given in that order, land at positions 1 and 4 of the six.
  list.Remove({d[1].Get(), d[4].Get()});
  ASSERT_EQ(list.GetCount(), 4);
  EXPECT_EQ(list.Insert({d[4].Get(), d[1].Get()}), 1);
  EXPECT_EQ(list.IndexOf(d[1]->GetId()), 1);
  EXPECT_EQ(list.IndexOf(d[4]->GetId()), 4);
  f.ExpectInvariant(list, f.a.Get());
  Qel::CPtr<IDocument> d5 = d[5];

  // The engine moves a document; the list follows and re-stacks from the smallest position involved.
  list.GetAt(3)->Load();
  list.GetAt(5)->Load();
  f.a->GetDocuments()->MoveTo(d5.Get(), 1);
  EXPECT_EQ(list.Update({d5.Get()}), 1);
  f.ExpectInvariant(list, f.a.Get());
  EXPECT_FALSE(list.GetAt(1)->IsLoaded());
  EXPECT_TRUE(list.GetAt(4)->IsLoaded()) << "an unchanged document stays loaded";

  // Changes without a move only unload, and report the smallest changed position.
  list.GetAt(2)->Load();
  EXPECT_EQ(list.Update({f.Document(f.a.Get(), 4).Get(), f.Document(f.a.Get(), 2).Get()}), 2);
  EXPECT_FALSE(list.GetAt(2)->IsLoaded());
  EXPECT_FALSE(list.GetAt(4)->IsLoaded());
  f.ExpectInvariant(list, f.a.Get());
  EXPECT_TRUE(RaisesInternalError([&] { list.Update({f.Document(f.b.Get(), 0).Get()}); }));
}

TEST(ThumbnailWrapperList, FindAtBySearchOverBlockTopsAndDeferredRestack) {
  CThumbnailFixture f(5);
  CDocumentWrapperList list(&f.metrics);
  for (const int y : {-5, 0, 100}) EXPECT_EQ(list.FindAt(y), -1);
  list.Build(f.a.Get());
  list.GetAt(2)->Load();
  list.Restack(0);
  for (int p = 0; p < list.GetCount(); ++p) {
    const CDocumentWrapper* w = list.GetAt(p);
    EXPECT_EQ(list.FindAt(w->GetTop()), p);
    EXPECT_EQ(list.FindAt(w->GetTop() + w->GetTotalHeight() - 1), p);
  }
  const CDocumentWrapper* last = list.GetAt(list.GetCount() - 1);
  EXPECT_EQ(list.FindAt(last->GetTop() + last->GetTotalHeight()), -1);
  EXPECT_EQ(list.Next(list.GetCount() - 1), -1);
  EXPECT_EQ(list.Previous(0), -1);
  EXPECT_TRUE(RaisesInternalError([&] { list.Next(list.GetCount()); }));

  // While layout is deferred no top moves; the next re-stack from 0 corrects all.
  const int top3 = list.GetAt(3)->GetTop();
  f.metrics.layoutDeferral = 1;
  list.GetAt(1)->Load();
  list.Restack(0);
  EXPECT_EQ(list.GetAt(3)->GetTop(), top3);
  f.metrics.layoutDeferral = 0;
  list.Restack(0);
  EXPECT_EQ(list.GetAt(3)->GetTop(), top3 + list.GetAt(1)->GetPagesHeight());
}

TEST(ThumbnailGeometry, CellsHeadersAndColumnsFollowSquareSizeAndFonts) {
  CThumbnailFixture f(4);
  Qel::CPtr<IDocument> gathered = f.Gather(4);
  EXPECT_EQ(f.metrics.CellWidth(), 140);
  EXPECT_EQ(f.metrics.CellHeight(), 167);

  CDocumentWrapper w(&f.metrics, gathered.Get());
  const int band = 15 + 8 + 2;
  EXPECT_EQ(w.GetBandHeight(), band);
  EXPECT_EQ(w.GetTotalHeight(), band + 5) << "an unloaded document is its header plus 5";
  w.Load();
  ASSERT_EQ(w.GetPageCount(), 4);
  EXPECT_EQ(w.GetColumns(), 3);
  EXPECT_EQ(w.GetPagesHeight(), 2 * 167);
  EXPECT_EQ(w.GetCellRect(4 - 1), QRect(15, band + 5 + 167, 140, 167));

  struct {
    bool line1, line2;
    int header;
  } cases[] = {{false, false, band},
               {true, false, band + 13 + 4},
               {false, true, band + 13 + 4},
               {true, true, band + 2 * 13 + 7}};
  for (const auto& c : cases) {
    w.Labels().present[0] = c.line1;
    w.Labels().present[1] = c.line2;
    w.Relayout();
    EXPECT_EQ(w.GetHeaderHeight(), c.header) << c.line1 << c.line2;
    EXPECT_EQ(w.GetTotalHeight(), c.header + 2 * 167 + 5);
  }

  // A view narrower than a cell still gives one column, one cell plus 15 wide.
  f.metrics.contentWidth = 50;
  w.Relayout();
  EXPECT_EQ(w.GetColumns(), 1);
  EXPECT_EQ(w.GetWidth(), 140 + 15);
  EXPECT_EQ(w.GetPagesHeight(), 4 * 167);
  w.Unload();
  EXPECT_FALSE(w.IsLoaded());
  EXPECT_EQ(w.GetTotalHeight(), band + 5);
  EXPECT_TRUE(RaisesInternalError([&] { w.GetPage(0); }));
}

TEST(ThumbnailHitTest, HeaderPartsPagesAndKeyboardNeighbours) {
  CThumbnailFixture f(5);
  Qel::CPtr<IDocument> gathered = f.Gather(5);
  CDocumentWrapper w(&f.metrics, gathered.Get());
  w.Load();
  w.SetTop(100);
  w.SetTextWidths(40, 10);
  w.Labels().present[0] = true;
  w.Labels().text[0] = "missing";
  w.Relayout();
  const int b = 100 + w.GetBandHeight();
  const int grid = 100 + w.GetHeaderHeight() + 5;
  struct {
    QPoint point;
    int code;
  } cases[] = {{{3, b - 5}, THH_Band},
               {{12, b - 5}, THH_Icon},
               {{8 + 16 + 3 + 5, b - 5}, THH_Caption},
               {{w.GetWidth() - 12, b - 5}, THH_Number},
               {{200, b - 5}, THH_Band},
               {{30, b + 5}, THH_Label1},
               {{5, b + 5}, THH_HeaderGap},
               {{30, grid + 10}, THH_Pages},
               {{30, 100 + w.GetTotalHeight() - 1}, THH_Bottom},
               {{30, 99}, THH_Outside},
               {{30, 100 + w.GetTotalHeight() + 1}, THH_Outside}};
  for (const auto& c : cases) EXPECT_EQ(w.HitTestHeader(c.point), c.code) << c.point.x() << "," << c.point.y();

  const QRect cell4 = w.GetCellRect(4);
  EXPECT_EQ(w.PageAt(cell4.center()), 4);
  EXPECT_EQ(w.PageAt(QPoint(cell4.left() + 1, cell4.top() + 1)), -1) << "the cell's margin is not the page";
  EXPECT_EQ(w.PageAt(QPoint(cell4.center().x(), w.GetCaptionRect(4, 1).center().y())), 4);
  EXPECT_EQ(w.PageAt(QPoint(cell4.center().x(), w.GetCaptionRect(4, 2).center().y())), -1)
      << "an empty second caption is not a target";

  // 5 pages in 3 columns: 0 1 2 / 3 4.
  EXPECT_EQ(w.NextPage(-1), 0);
  EXPECT_EQ(w.NextPage(4), -1);
  EXPECT_EQ(w.PreviousPage(-1), 4);
  EXPECT_EQ(w.PreviousPage(0), -1);
  EXPECT_EQ(w.PageAbove(1, 1), -1);
  EXPECT_EQ(w.PageAbove(4, 1), 1);
  EXPECT_EQ(w.PageAbove(-1, 2), 4) << "from nowhere, the last row at the column, clipped";
  EXPECT_EQ(w.PageBelow(2, 2), 4) << "clipped to the last page";
  EXPECT_EQ(w.PageBelow(3, 0), -1);
  EXPECT_EQ(w.PageBelow(-1, 2), 2);
  EXPECT_EQ(w.ColumnOf(4), 1);
}

TEST(ThumbnailDropPosition, InsertionPointsAroundCellsRowsAndOtherBatches) {
  CThumbnailFixture f(5);
  Qel::CPtr<IDocument> gathered = f.Gather(5);
  CDocumentWrapperList list(&f.metrics);
  list.Build(f.a.Get());
  CDocumentWrapper& w = *list.GetAt(0);
  w.Load();
  list.Restack(0);
  const int grid = w.GetTop() + w.GetHeaderHeight() + 5;
  const int cw = f.metrics.CellWidth(), ch = f.metrics.CellHeight();
  const auto none = Dragged(f.a.Get(), {f.Document(f.a.Get(), 1)});
  using P = CThumbnailDropPosition;
  struct {
    const char* name;
    QPoint point;
    P expected;
  } cases[] = {
      {"exact middle of a cell inserts before it", {15 + cw + cw / 2, grid + 10}, P::InPages(0, 0, 0, 1)},
      {"right half inserts after it", {15 + cw + cw / 2 + 1, grid + 10}, P::InPages(0, 1, 0, 2)},
      {"right of a full row goes after its last page", {15 + 3 * cw + 5, grid + 10}, P::InPages(0, 2, 0, 3)},
      {"right of the short last row goes after the last page",
       {15 + 3 * cw + 5, grid + ch + 10},
       P::InPages(0, 4, 1, 2)},
      {"left of row 0 is before the first page", {5, grid + 10}, P::InPages(0, -1, 0, 0)},
      {"left of row 1", {5, grid + ch + 10}, P::InPages(0, 2, 1, 0)},
      {"left of the grid in the bottom margin stays within the pages", {5, grid + 2 * ch + 2}, P::InPages(0, 2, 1, 0)},
      {"the header is no place", {30, grid - 6}, P{}},
  };
  for (const auto& c : cases) {
    const P got = w.GetDropPosition(c.point, none.get());
    EXPECT_TRUE(got.Equals(c.expected)) << c.name << ": " << got.kind << " " << got.page << " " << got.row << " "
                                        << got.column;
    if (got.kind == P::InDocument) {
      EXPECT_LE(got.page, w.GetPageCount() - 1) << c.name;
    }
  }

  // A document of another batch is never placed among this document's pages; one of this batch is.
  const auto foreign = Dragged(f.a.Get(), {f.Document(f.a.Get(), 1), f.Document(f.b.Get(), 0)});
  EXPECT_EQ(w.GetDropPosition({15 + cw / 2, grid + 10}, foreign.get()).kind, P::None);
  const auto own = Dragged(f.a.Get(), {f.Document(f.a.Get(), 1)});
  EXPECT_EQ(w.GetDropPosition({15 + cw / 2, grid + 10}, own.get()).kind, P::InDocument);

  // Files always go to the end of the document, wherever they are over it.
  QMimeData mime;
  mime.setUrls({QUrl::fromLocalFile(f.imageFile)});
  Wex::COleDataObject dropped(&mime);
  CFileDataSource files;
  ASSERT_TRUE(files.LoadFromDataObject(&dropped));
  ASSERT_TRUE(files.HasData());
  EXPECT_TRUE(w.GetDropPosition({30, grid - 6}, &files).Equals(P::InPages(0, 4, 1, 2)));

  // The insertion mark sits at the column edge of its row.
  EXPECT_EQ(w.GetInsertionMarkRect(P::InPages(0, 2, 1, 0)), QRect(15 - 5, grid + ch, 10, 128 + 10));
}

TEST(ThumbnailDropPosition, EqualityUsesOnlyTheFieldsOfItsKind) {
  using P = CThumbnailDropPosition;
  P between{P::BetweenDocuments, 2, 7, 1, 1};
  EXPECT_TRUE(between.Equals(P{P::BetweenDocuments, 2, 0, 0, 0}));
  EXPECT_FALSE(between.Equals(P{P::BetweenDocuments, 3, 7, 1, 1}));
  EXPECT_TRUE((P{P::AfterLastDocument, 4}.Equals(P{P::AfterLastDocument, 9})));
  EXPECT_FALSE(P::InPages(0, 1, 0, 2).Equals(P::InPages(0, 1, 0, 1)));
  P copy;
  copy.Assign(P::InPages(1, 3, 1, 1));
  EXPECT_TRUE(copy.Equals(P::InPages(1, 3, 1, 1)));
  P bad{7};
  EXPECT_TRUE(RaisesInternalError([&] { bad.Equals(copy); }));
  EXPECT_TRUE(RaisesInternalError([&] { P{}.SetDocument(1); }));
}

TEST(ThumbnailGeometry, AlignDownAndClampPoint) {
  struct {
    int value, step, expected;
  } cases[] = {{10, 4, 8}, {8, 4, 8}, {0, 4, -0}, {-1, 4, -4}, {-4, 4, -4}, {-5, 4, -8}};
  for (const auto& c : cases) EXPECT_EQ(AlignDown(c.value, c.step), c.expected) << c.value;
  EXPECT_EQ(ClampPoint({-3, 50}, QRect(0, 0, 10, 20)), QPoint(0, 19));
}

TEST(ThumbnailHitTest, MarkIconsSitSideBySideOnlyForTheMarksAPageHas) {
  CThumbnailFixture f(1);
  CDocumentWrapper w(&f.metrics, f.Document(f.a.Get(), 0).Get());
  w.Load();
  CPageWrapper& page = *w.GetPage(0);
  page.markRect = QRect(10, 10, 16, 16);
  const QPoint first(12, 12), second(30, 12);
  struct {
    bool missing, rubbish;
    int atFirst, atSecond;
    QRect icon0, icon1;
  } cases[] = {{false, false, 3, 3, QRect(), QRect()},
               {true, false, 0, 3, QRect(10, 10, 16, 16), QRect()},
               {false, true, 1, 3, QRect(), QRect(10, 10, 16, 16)},
               {true, true, 0, 1, QRect(10, 10, 16, 16), QRect(26, 10, 16, 16)}};
  for (const auto& c : cases) {
    page.missing.clear();
    if (c.missing) page.missing.push_back({7, false, 1});
    page.rubbish = c.rubbish;
    EXPECT_EQ(page.HitTestMark(first), c.atFirst) << c.missing << c.rubbish;
    EXPECT_EQ(page.HitTestMark(second), c.atSecond) << c.missing << c.rubbish;
    EXPECT_EQ(page.MarkIconRect(0), c.icon0);
    EXPECT_EQ(page.MarkIconRect(1), c.icon1);
  }
  EXPECT_EQ(w.FindPage(page.GetPage()->GetId()), 0);
  EXPECT_EQ(w.FindPage(-1), -1);
}

}  // namespace QV_FILE_NS
