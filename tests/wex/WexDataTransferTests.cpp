// Clipboard formats as MIME types, delayed rendering, the drag driver and a drop target driven by calls.

#include "WexDataTransfer.h"
#include "WexListCtrl.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

// Counts how often it is asked for its data, so a test can tell when the bytes are produced and
// not just that they are.
class CCountingSource : public COleDataSource {
public:
  int renders = 0;
  // The format is ignored: each one promised gets the same bytes.
  bool OnRenderData(CLIPFORMAT, QByteArray& data) override {
    ++renders;
    data = "rendered";
    return true;
  }
};

// Leaves the scrolling to the base class and takes over the effects, so a test sets what is
// offered and sees what was chosen.
class CRecordingTarget : public CScrollOleDropTarget {
public:
  DROPEFFECT offered = DROPEFFECT_COPY | DROPEFFECT_MOVE;
  DROPEFFECT dropped = DROPEFFECT_NONE;
  DROPEFFECT OnDragOver(CWindow* w, COleDataObject* d, DWORD k, Qel::CPoint p) override {
    // The base is called for its edge scrolling and its result is dropped. As offered holds no
    // DROPEFFECT_SCROLL, that flag in the answer of DragOver must have been added outside this
    // method.
    CScrollOleDropTarget::OnDragOver(w, d, k, p);
    return offered;
  }
  bool OnDrop(CWindow*, COleDataObject*, DROPEFFECT effect, Qel::CPoint) override {
    dropped = effect;
    return true;
  }
};

}  // namespace

// A name gets its number once, so code that needs a format can register it again and reach the
// same one. The MIME type is a prefix plus the unchanged name, blank included.
TEST(DataTransfer, FormatsAreMimeTypesNamedAfterThem) {
  const CLIPFORMAT f = RegisterClipboardFormat("Quorvant Objects");
  EXPECT_EQ(RegisterClipboardFormat("Quorvant Objects"), f);
  EXPECT_NE(RegisterClipboardFormat("Other"), f);
  EXPECT_EQ(GetClipboardFormatMimeType(f), QString("application/x-Quorvant Objects"));
}

TEST(DataTransfer, DelayedDataIsRenderedWhenRead) {
  const CLIPFORMAT f = RegisterClipboardFormat("Delayed");
  CCountingSource source;
  source.DelayRenderData(f);
  // The caller owns the returned object. The source is declared first and so outlives it, which
  // matters because reading delayed data calls back into OnRenderData.
  std::unique_ptr<QMimeData> mime(source.CreateMimeData());
  EXPECT_EQ(source.renders, 0);
  COleDataObject object(mime.get());
  EXPECT_TRUE(object.IsDataAvailable(f));
  EXPECT_EQ(object.GetData(f), QByteArray("rendered"));
  // Asking for the format and reading it cost one render together.
  EXPECT_EQ(source.renders, 1);
}

TEST(DataTransfer, DragRunsThroughTheDriverWithTheAllowedEffects) {
  const CLIPFORMAT f = RegisterClipboardFormat("Dragged");
  CCountingSource source;
  source.CacheData(f, "cached");
  DROPEFFECT seen = 0;
  // The driver takes the place of the real drag loop, so no mouse is needed. It refers to locals
  // of this test, which is why the old one must be put back before the test ends.
  TDragDriver old = SetDragDriver([&](QMimeData* data, DROPEFFECT allowed, HWND) {
    seen = allowed;
    EXPECT_EQ(data->data(GetClipboardFormatMimeType(f)), QByteArray("cached"));
    // LINK was not among the allowed effects, so DoDragDrop drops it: of MOVE and LINK only MOVE
    // remains.
    return DROPEFFECT_MOVE | DROPEFFECT_LINK;
  });
  EXPECT_EQ(source.DoDragDrop(DROPEFFECT_COPY | DROPEFFECT_MOVE), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(seen, DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  SetDragDriver(old);
}

TEST(DataTransfer, DropTakesTheEffectOfTheKeysAtDropTimeAndScrollsWhileTheMouseRestsNearAnEdge) {
  CListCtrl list;
  list.Create(nullptr, Qel::CRect(0, 0, 200, 120), {}, LVS_REPORT | LVS_NOCOLUMNHEADER);
  list.InsertColumn(0, "A", LVCFMT_LEFT, 150);
  // Fifty rows do not fit into a height of 120, so there is something to scroll.
  for (int i = 0; i < 50; ++i) list.InsertItem(i, "x");
  CRecordingTarget target;
  ASSERT_TRUE(target.Register(&list));
  COleDataObject none;
  QSignalSpy scrolled(static_cast<QAbstractScrollArea*>(list.GetSafeHwnd())->verticalScrollBar(),
                      &QScrollBar::valueChanged);
  // At y 110 the mouse is ten pixels from the bottom edge and the scroll flag joins the offered
  // effects; at y 50, further down, it does not.
  EXPECT_EQ(target.DragOver(&none, MK_LBUTTON, Qel::CPoint(50, 110)),
            DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_SCROLL);
  EXPECT_TRUE(target.IsDragScrolling());
  ASSERT_TRUE(scrolled.wait(5000));  // resting there, the timer scrolls line by line
  const int rested = list.GetTopIndex();
  EXPECT_GT(rested, 0);
  EXPECT_EQ(target.DragOver(&none, MK_LBUTTON, Qel::CPoint(50, 50)), DWORD(DROPEFFECT_COPY | DROPEFFECT_MOVE));
  EXPECT_FALSE(target.IsDragScrolling());
  // Both effects are on offer, and the keys given to Drop pick one: Control means copy, no key
  // means move. The keys of the last DragOver do not count.
  EXPECT_EQ(target.Drop(&none, MK_CONTROL, Qel::CPoint(50, 50)), DWORD(DROPEFFECT_COPY));
  EXPECT_EQ(target.dropped, DWORD(DROPEFFECT_COPY));
  // A drop in the edge strip lands where the mouse is: it neither scrolls nor leaves a scrolling timer behind.
  target.DragOver(&none, MK_LBUTTON, Qel::CPoint(50, 110));
  EXPECT_EQ(target.Drop(&none, 0, Qel::CPoint(50, 110)), DWORD(DROPEFFECT_MOVE));
  EXPECT_EQ(list.GetTopIndex(), rested);
  EXPECT_FALSE(target.IsDragScrolling());
  target.Revoke();
}

}  // namespace QV_FILE_NS
