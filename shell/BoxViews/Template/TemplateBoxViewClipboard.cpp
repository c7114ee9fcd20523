// Cut, copy and paste of definition blocks. Copy puts references to the blocks on the clipboard; paste makes
// copies of them at the paste point, scaled between the pages' resolutions. Cut only marks one block and puts a
// random token on the clipboard under a private format; a paste that finds the token moves that block. Whatever
// is on the clipboard came from anywhere: it is read as untrusted data.

#include "Unsup/RectList.h"
#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "Tools/SelectionUndo.h"

#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QMimeData>
#include <QRandomGenerator>
#include <QtEndian>
#include <set>

using namespace FormsController;

namespace {

constexpr const char* kCutFormatName = "PELLOMAR_BOXVIEW_CUTTED_BLOCKS";

Wex::CLIPFORMAT CutFormat() { return Wex::RegisterClipboardFormat(kCutFormatName); }

// Asks a temporary data source for its format, so that the clipboard tests here and the source
// that Copy fills agree on one format.
Wex::CLIPFORMAT CopyFormat() { return CPersistentObjectDataSource().GetClipboardFormat(); }

// Looks only at which formats are offered and reads no data, so a true result does not mean that
// the content is usable.
bool ClipboardOffers(Wex::CLIPFORMAT format) {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  return data && data->hasFormat(Wex::GetClipboardFormatMimeType(format));
}

// The token of a cut on the clipboard; 0 when there is none or the data is not exactly a token.
uint64_t ClipboardCutToken() {
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  if (!data) return 0;
  const QByteArray bytes = data->data(Wex::GetClipboardFormatMimeType(CutFormat()));
  // Anything but exactly eight bytes counts as no token, so the read below can't run past the end
  // of the data.
  if (bytes.size() != int(sizeof(uint64_t))) return 0;
  // The byte order is fixed to match the one Cut writes, whatever the machine's own order is.
  return qFromLittleEndian<quint64>(bytes.constData());
}

// Each axis by its own resolutions: a fax page has fewer lines than columns per inch. Pasting and moving scale alike.
Qel::CRect ScaleRect(const Qel::CRect& r, const Qel::CSize& num, const Qel::CSize& den, const Qel::CPoint& o) {
  // Callers pass the target's resolution as num and the source's as den: from 200 to 300 dpi a
  // width of 100 becomes 150, while the point o stays where it is.
  return ScaleRectAboutPoint(r, num, den, o);
}

// A copied block with the copied blocks nested in it.
struct CBlockTreeItem {
  Qel::CPtr<ITemplateBlock> block;
  std::vector<CBlockTreeItem> children;
};

// Asked only for the top items of a paste; a nested block goes into its parent's copy whatever its
// type.
bool IsAnchorLike(int type) {
  return type == TBT_Separator || type == TBT_Anchor || type == TBT_StaticText || type == TBT_AnchorBarcode ||
         type == TBT_Exclusion;
}

}  // namespace

// Changes the offset as little as needed to bring the shifted rectangle inside the bounds. With
// bounds 0 to 100, a rectangle 10 to 40 and an offset of 80, the right edge would be at 120, so
// the offset becomes 60. The offset may have been altered even when the result is false.
bool CTemplateBoxView::FitOffsetIntoBounds(const Qel::CRect& rect, const Qel::CRect& bounds, Qel::CPoint& offset) {
  Qel::CRect moved = rect;
  moved.OffsetRect(offset.x, offset.y);
  if (moved.left < bounds.left) offset.x += bounds.left - moved.left;
  if (moved.top < bounds.top) offset.y += bounds.top - moved.top;
  // Shifted afresh, because the left and top corrections may just have changed the offset.
  moved = rect;
  moved.OffsetRect(offset.x, offset.y);
  if (moved.right > bounds.right) offset.x -= moved.right - bounds.right;
  if (moved.bottom > bounds.bottom) offset.y -= moved.bottom - bounds.bottom;
  moved = rect;
  moved.OffsetRect(offset.x, offset.y);
  // Right and bottom fit by now, so only left and top can still fail, which happens when the
  // rectangle is larger than the bounds: 0 to 120 in 0 to 100 is pushed to -20.
  return moved.left >= bounds.left && moved.top >= bounds.top;
}

void CTemplateBoxView::WatchClipboard() {
  // Connects only once. Without a window it returns before the flag is set, so a later Cut or Copy
  // tries again; the window is also the connection's context, which ends the connection along with
  // it.
  if (m_watchingClipboard || !GetSafeHwnd()) return;
  m_watchingClipboard = true;
  // Whoever puts something else on the clipboard ends a pending cut.
  QObject::connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, GetSafeHwnd(), [this] {
    if (m_cutBlock && ClipboardCutToken() != m_cutToken) ClearCut();
  });
}

bool CTemplateBoxView::CanCut() const { return GetSelectedCount() == 1 && CanEditBlocks(); }

// The block stays where it is in the definition until a paste moves it; here it is only remembered
// and marked.
void CTemplateBoxView::Cut() {
  if (GetSelectedCount() == 0) Qel::GenerateInternalError();
  WatchClipboard();
  auto* box = dynamic_cast<CTemplateBlockBox*>(GetSelectedBox(0));
  if (!box) Qel::GenerateInternalError();
  const Qel::CPtr<ITemplateBlock> block = box->GetBlock();
  ClearCut();
  // A token that names nothing outside this view: no address leaves the process.
  uint64_t token = 0;
  while (token == 0) token = QRandomGenerator::system()->generate64();
  QByteArray bytes(int(sizeof(token)), '\0');
  qToLittleEndian<quint64>(token, bytes.data());
  // Stored before the clipboard is set, since that fires the change handler, which compares the
  // clipboard with this value. The loop above redraws a 0 because ClipboardCutToken returns 0 for
  // "no token".
  m_cutToken = token;
  auto* data = new QMimeData;
  data->setData(Wex::GetClipboardFormatMimeType(CutFormat()), bytes);
  // The clipboard takes ownership of the data object, so it is not deleted here.
  QGuiApplication::clipboard()->setMimeData(data);
  SetCutBlock(block.Get());
  DeselectAll();
}

void CTemplateBoxView::Copy() {
  if (GetSelectedCount() == 0) Qel::GenerateInternalError();
  WatchClipboard();
  CPersistentObjectDataSource source;
  // Must come before the loop, which then picks up the nested blocks as well; the paste restores
  // their nesting from the definition.
  ExtendSelectionToChildren();
  // Since references are stored and not contents, a block edited after the copy is pasted as it
  // stands at that later time, and one deleted meanwhile is skipped.
  for (int i = 0; i < GetSelectedCount(); ++i)
    source.AddObject(Qel::CheckedCast<IPersistentObject>(GetSelectedBox(i)->GetObject())->GetReference().Get());
  if (!source.HasData()) Qel::GenerateInternalError();
  source.DelayRenderData(source.GetClipboardFormat());
  source.SetClipboard();
}

bool CTemplateBoxView::CanPaste() const {
  // A cut token alone is not enough, as it may come from another view: this view must hold a cut
  // block itself. Whether the token matches is tested only in PasteCutBlock.
  if (ClipboardOffers(CutFormat()) && m_cutBlock && CanEditBlocks()) return true;
  return ClipboardOffers(CopyFormat()) && CanEditBlocks();
}

// Picks the paste point: the place where the context menu was opened, or else the cursor. If that
// is outside the window or on no page, the top left corner of the current page is used, and
// without a current page nothing is pasted.
void CTemplateBoxView::Paste() {
  if (!CanEditBlocks()) return;
  const QPoint screen = m_contextMenuPoint ? m_contextMenuPoint->Q() : QCursor::pos();
  Qel::CPoint point;
  const QPoint client = IsWindow() ? GetSafeHwnd()->mapFromGlobal(screen) : QPoint(-1, -1);
  CPage* current = GetCurrentPage();
  if (IsWindow() && GetSafeHwnd()->rect().contains(client)) {
    point = ClientToContent(Qel::CPoint(client));
    if (!PageAt(point.x, point.y, false)) {
      if (!current) return;
      point = current->GetRect(false).TopLeft();
    }
  } else {
    if (!current) return;
    point = current->GetRect(false).TopLeft();
  }
  PasteAt(point);
}

void CTemplateBoxView::PasteAt(const Qel::CPoint& point) {
  // The references win over a cut token when both are there.
  if (ClipboardOffers(CopyFormat()))
    PasteCopiedBlocks(point);
  else if (ClipboardOffers(CutFormat()))
    PasteCutBlock(point);
}

void CTemplateBoxView::ShowContextMenu(int x, int y) {
  // Kept only while the menu runs, so that a Paste chosen from it lands where the menu was opened
  // and not where the cursor reached the menu item.
  m_contextMenuPoint = Qel::CPoint(x, y);
  CBoxView::ShowContextMenu(x, y);
  m_contextMenuPoint.reset();
}

// Moves the block itself rather than a copy, in view coordinates, and only if the clipboard still
// carries this view's own token.
void CTemplateBoxView::PasteCutBlock(const Qel::CPoint& point) {
  if (!m_cutBlock || !CanEditBlocks() || ClipboardCutToken() != m_cutToken) return;
  CBox* box = FindBoxByObject(Qel::CPtr<Qel::IObject>(m_cutBlock.Get()));
  CPage* target = PageAt(point.x, point.y, false);
  if (!box || !target) return;
  // Kept in a local, because ClearCut ends the cut that m_cutBlock stands for and the block is
  // needed after it.
  const Qel::CPtr<ITemplateBlock> block = m_cutBlock;
  Qel::CRect rect;
  box->GetViewRect(rect, false);
  Qel::CPoint offset(point.x - rect.left, point.y - rect.top);
  Qel::CRect bounds = target->GetRect(false);
  // Takes one unit off the far edges, so on a page from 0 to 1000 the block can reach 999 at most.
  bounds.right -= 1;
  bounds.bottom -= 1;
  if (!FitOffsetIntoBounds(rect, bounds, offset)) return;
  // Every refusal up to here leaves the cut pending, so the user can try the paste at another
  // place.
  if (!CanMoveBlocks({box}, offset.x, offset.y)) return;
  ClearCut();
  // Looked up again, because the box found earlier may not have outlived ClearCut.
  box = FindBoxByObject(Qel::CPtr<Qel::IObject>(block.Get()));
  if (!box) return;
  MoveBoxes({box}, offset.x, offset.y);
  // A cut can be pasted once; with the token gone, the command is no longer offered for it.
  QGuiApplication::clipboard()->clear();
}

// Prefers the resolution of the page as shown in this view and falls back to the page's image.
// That one is stored in dots per metre: 11811 * 0.0254 rounds to 300, and a missing value is taken
// as 300 as well.
Qel::CSize CTemplateBoxView::GetBlockImageResolution(ITemplateBlock* block) const {
  const Qel::CPtr<IPageTemplate> page = block->GetPageTemplate();
  if (CTemplatePage* shown = FindTemplatePage(page.Get())) return shown->GetResolution();
  const QImage image = page->GetImageHolder(IHK_Primary);
  const auto dpi = [](int dotsPerMeter) { return dotsPerMeter > 0 ? qRound(dotsPerMeter * 0.0254) : 300; };
  return Qel::CSize(dpi(image.dotsPerMeterX()), dpi(image.dotsPerMeterY()));
}

// Runs in stages: resolve the references, build the tree of copied blocks, fit the whole group
// onto the target page, then create the copies. The definition is not changed before the undo step
// opens, so each earlier return leaves it as it was.
void CTemplateBoxView::PasteCopiedBlocks(const Qel::CPoint& point) {
  if (!CanEditBlocks()) Qel::GenerateInternalError();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (!mime) return;
  Wex::COleDataObject data(mime);
  CPersistentObjectDataSource source;
  try {
    if (!source.LoadFromDataObject(&data)) return;
  } catch (const Qel::CException&) {
    // Damaged or foreign data pastes nothing.
    return;
  }
  const auto& references = source.GetReferences();
  // The first reference decides whether this is a paste of blocks at all; later ones of another
  // kind are skipped one by one.
  if (references.empty() || !references[0] || references[0]->GetKind() != PK_TemplateBlock) return;
  // References of another project or definition resolve to nothing here.
  std::vector<Qel::CPtr<ITemplateBlock>> copied;
  for (const auto& reference : references) {
    if (!reference || reference->GetKind() != PK_TemplateBlock) continue;
    const Qel::CPtr<ITemplateBlock> block =
        Qel::QueryInterface<ITemplateBlock>(reference->ResolveIn(m_definition.Get()));
    // Drops deleted blocks and repeated references, so that each block is pasted once.
    if (block && !block->IsDeleted() && std::find(copied.begin(), copied.end(), block) == copied.end())
      copied.push_back(block);
  }
  if (copied.empty()) return;
  // The tree of the copied blocks, in the definition's page order: a block hangs under its nearest copied ancestor.
  std::vector<CBlockTreeItem> roots;
  const Qel::CPtr<ITemplateNodes> sections = m_definition->GetTemplateNodes();
  std::function<void(ITemplateBlocks*, std::vector<CBlockTreeItem>&)> walk = [&](ITemplateBlocks* list,
                                                                                 std::vector<CBlockTreeItem>& into) {
    for (int i = 0; list && i < list->GetCount(); ++i) {
      const Qel::CPtr<ITemplateBlock> block = list->GetAt(i);
      if (std::find(copied.begin(), copied.end(), block) != copied.end()) {
        into.push_back({block, {}});
        // The recursion adds only to the new item's own children, so "into" does not grow and the
        // reference to its last item stays valid.
        walk(block->GetChildBlocks().Get(), into.back().children);
      } else {
        // A block that was not copied passes its own target list down. If A holds B and B holds C,
        // and only A and C were copied, C ends up directly under A.
        walk(block->GetChildBlocks().Get(), into);
      }
    }
  };
  for (int s = 0; s < sections->GetCount(); ++s)
    if (auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(s).Get())) {
      const Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
      for (int p = 0; p < pages->GetCount(); ++p) walk(pages->GetAt(p)->GetBlocks().Get(), roots);
    }
  if (roots.empty()) return;
  auto* page = dynamic_cast<CTemplatePage*>(PageAt(point.x, point.y, false));
  if (!page) return;
  const Qel::CPtr<IPageTemplate> target = page->GetPageTemplate();
  const QSize size = target->GetImageSize();
  const Qel::CRect pageRect(0, 0, size.width(), size.height());
  const Qel::CPoint at = page->ViewToImage(point);
  Qel::CRect origin;
  // The joint bounds of the top items give the corner o, which is laid on the paste point; nested
  // blocks keep their place relative to it.
  for (const auto& item : roots) origin.UnionRect(origin, RegionBounds(item.block->GetRegion()));
  const Qel::CPoint o = origin.TopLeft();
  const Qel::CSize targetDpi = page->GetResolution();
  // The fit is tested with the size the group will have on the target page, each item scaled from
  // its own page's resolution.
  Qel::CRect scaled;
  for (const auto& item : roots)
    scaled.UnionRect(scaled, ScaleRect(RegionBounds(item.block->GetRegion()), targetDpi,
                                       GetBlockImageResolution(item.block.Get()), o));
  Qel::CPoint d(at.x - o.x, at.y - o.y);
  if (!FitOffsetIntoBounds(scaled, pageRect, d)) return;
  CSelectionUndoStep step(GetUndoStack().Get(), TopLevelWindow(), CSelectionUndoEvent::CSelection());
  CSelectionUndoEvent::CSelection created;
  // Shifting by d and then scaling about o + d equals scaling about o and then shifting. With o
  // 100, d 50 and factor 2, x 110 goes to 160 and then to 170, the same as 120 plus 50.
  const Qel::CPoint anchor(o.x + d.x, o.y + d.y);
  std::function<void(const CBlockTreeItem&, ITemplateBlock*)> paste = [&](const CBlockTreeItem& item,
                                                                          ITemplateBlock* parent) {
    const Qel::CSize sourceDpi = GetBlockImageResolution(item.block.Get());
    Qel::CArray<Qel::CRect> region = item.block->GetRegion();
    for (Qel::CRect& r : region) {
      r.OffsetRect(d.x, d.y);
      r = ScaleRect(r, targetDpi, sourceDpi, anchor);
    }
    Qel::CPtr<ITemplateBlocks> container;
    if (parent) {
      // A block that does not lie within its parent's region is left out, and its nested blocks
      // with it, since the return comes before the loop over the children.
      if (!RegionContains(parent->GetRegion(), region)) return;
      container = parent->GetChildBlocks();
    } else {
      // Checked per item in spite of the fit above, which dealt only with the joint bounds.
      if (!RegionContains({pageRect}, region)) return;
      container = target->GetBlocks();
      // Anchor-like blocks always lie on the page, whatever group is under them.
      if (!IsAnchorLike(item.block->GetBlockType()))
        if (const Qel::CPtr<ITemplateBlock> group = FindEnclosingGroup(page, region, item.block->GetBlockType()))
          if (group->GetField()) container = group->GetChildBlocks();
    }
    const Qel::CPtr<ITemplateBlock> copy =
        BlockCreation(container.Get())->CreateCopy(item.block.Get(), region, item.block->GetName());
    created.Add(Qel::CPtr<Qel::IObject>(copy.Get()));
    // Children come after their parent's copy exists, because that copy's child list is the
    // container they are created in.
    for (const auto& child : item.children) paste(child, copy.Get());
  };
  for (const auto& item : roots) paste(item, nullptr);
  // The step was opened with an empty selection; the new blocks, nested ones included, are handed
  // over as the selection that follows it.
  step.Commit(created, true);
}
