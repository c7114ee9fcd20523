/*
 * Shows a template block as a box, with child boxes for its child blocks. SetRegion, MoveBy and
 * Delete change only the engine's block; the box follows when the engine reports back. Reports on
 * the child collection reach the On methods, which add, drop, update or rebuild child boxes. Since
 * a report can destroy this very box, the editing methods work through local counted references.
 * The cut state is shared with the view, which is told when a cut box is updated or destroyed.
 */
#include "BoxViews/Template/TemplateBlockBox.h"

#include "Services/BoxViewSettings.h"
#include "BoxViews/Template/TemplateTableBox.h"
#include "BoxViews/Common/BoxesDragOperation.h"
#include "BoxViews/Template/TemplateBoxesDragOperation.h"
#include "BoxViews/Common/BasePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "EngineDefinitionInstances.h"
#include "QelMessage.h"

#include <QFontDatabase>
#include <QPainter>
#include <QPainterPath>

using namespace FormsController;

namespace {

CBoxRegion RegionOf(ITemplateBlock* block) {
  CRectList rects;
  for (const Qel::CRect& r : block->GetRegion()) rects.AddRect(r);
  return CBoxRegion(rects);
}

// A COLORREF has red in its lowest byte: 0xFF8000 becomes red 0, green 128, blue 255.
QColor ToQColor(Wex::COLORREF color) { return QColor(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF); }

}  // namespace

// An inch is 25.4 mm, written as 254 / 10 to stay in whole numbers; 64 bits keep the product from
// overflowing. 300 pixels at 300 dpi: 76200 / 3000 = 25.4, giving 25.
int PixelsToMillimetres(int pixels, int dotsPerInch) {
  if (dotsPerInch <= 0) Qel::GenerateInternalError();
  return int(Qel::RoundDiv(int64_t(254) * pixels, int64_t(10) * dotsPerInch));
}

CTemplateBlockBox::CTemplateBlockBox(CPage* page, Qel::CPtr<ITemplateBlock> block)
    : CBox(page), m_block(std::move(block)), m_blockType(0), m_fieldBound(false) {
  if (!m_block) Qel::GenerateInternalError();
  // The parent box owns this one; the count held here keeps the engine's hold during a report from deleting it.
  AddRef();
  m_blockType = m_block->GetBlockType();
  m_childBlocks = m_block->GetChildBlocks();
  // An exclusion counts as bound although it needs no field; GetTipText sets it apart again.
  m_fieldBound = m_blockType == TBT_Exclusion || m_block->GetField();
  // During construction this runs the Update of this class, even when a text or table box is being
  // built.
  Update();
  if (m_childBlocks) {
    // The child boxes exist before listening starts, so that a report about a child block can find
    // its box.
    CreateChildBoxes();
    m_childBlocks->Advise(this, 0);
  }
}

CTemplateBlockBox::~CTemplateBlockBox() {
  // The collection may outlive this box and must not report to it afterwards.
  if (m_childBlocks) m_childBlocks->Unadvise(this);
  if (m_cut)
    if (CTemplateBoxView* view = View()) view->ForgetCut();
}

// CreateChildBoxes and OnItemsAdded come through here too, so child blocks of text and table type
// also get their special boxes.
std::unique_ptr<CBox> CTemplateBlockBox::CreateTemplateBlockBox(CPage* page, const Qel::CPtr<ITemplateBlock>& block) {
  if (!block) Qel::GenerateInternalError();
  if (block->GetBlockType() == TBT_Text) return std::make_unique<CTemplateTextBlockBox>(page, block);
  if (block->GetBlockType() == TBT_Table) return std::make_unique<CTemplateTableBox>(page, block);
  return std::make_unique<CTemplateBlockBox>(page, block);
}

// Null when the view is of another kind; callers test for it.
CTemplateBoxView* CTemplateBlockBox::View() const { return dynamic_cast<CTemplateBoxView*>(GetView()); }

void CTemplateBlockBox::CreateChildBoxes() {
  for (int i = 0; i < m_childBlocks->GetCount(); ++i)
    AddChild(CreateTemplateBlockBox(GetPage(), m_childBlocks->GetAt(i)));
}

// A block without a page template or section counts as writable.
bool CTemplateBlockBox::IsReadOnly() const {
  const Qel::CPtr<IPageTemplate> page = m_block->GetPageTemplate();
  const Qel::CPtr<ISectionTemplate> section = page ? page->GetSection() : nullptr;
  return section && IsSectionReadOnly(section.Get());
}

void CTemplateBlockBox::Update() {
  // An update ends a pending cut: the view clears it, and the box is enabled again below.
  if (m_cut)
    if (CTemplateBoxView* view = View()) view->ClearCut();
  SetEnabled(true);
  AssignRegion(RegionOf(m_block.Get()));
  CBox::Update();
}

void CTemplateBlockBox::GetTipText(Qel::CUnicodeString& text) const {
  if (m_fieldBound && m_blockType != TBT_Exclusion) {
    text = m_block->GetName();
    return;
  }
  const char* key = nullptr;
  // Reached by exclusions and by blocks without a field. A kind not listed, such as text, is
  // expected to have a field, so arriving here with one is an internal error.
  switch (m_blockType) {
  case TBT_Separator:
    key = "MSG_SH_SEPARATOR_BLOCK";
    break;
  case TBT_Anchor:
    key = "MSG_SH_ANCHOR_BLOCK";
    break;
  case TBT_StaticText:
    key = "MSG_SH_STATICTEXT_BLOCK";
    break;
  case TBT_Picture:
    key = "MSG_SH_IMAGE_BLOCK";
    break;
  case TBT_AnchorBarcode:
    key = "MSG_SH_ANCHOR_BARCODE_BLOCK";
    break;
  case TBT_Exclusion:
    key = "MSG_SH_EXCLUSION_BLOCK";
    break;
  default:
    text = Qel::CUnicodeString();
    Qel::GenerateInternalError();
  }
  text = Qel::CMessage(key);
}

bool CTemplateBlockBox::CanChangeParts() const {
  return m_blockType != TBT_Anchor && m_blockType != TBT_Checkmark && m_blockType != TBT_Picture &&
         m_blockType != TBT_PageTemplate;
}

void CTemplateBlockBox::SetRegion(const CRectList& rects) {
  // The engine's report updates (or rebuilds) this box before the call returns.
  const Qel::CPtr<ITemplateBlock> block = m_block;
  // Called through the local reference, because m_block goes away with this box if the report
  // rebuilds it.
  block->SetRegion(Qel::CArray<Qel::CRect>(rects.begin(), rects.end()));
}

void CTemplateBlockBox::MoveBy(int dx, int dy) {
  // dx and dy are in view pixels, while the engine moves blocks in image pixels.
  const Qel::CSize offset = GetPage()->ViewOffsetToImage(GetImageBoundingRect(), dx, dy);
  const Qel::CPtr<ITemplateBlock> block = m_block;
  block->MoveBy(offset.cx, offset.cy);
}

void CTemplateBlockBox::Delete() {
  const Qel::CPtr<ITemplateBlock> block = m_block;
  // The field (and what holds it) stays alive until the engine has finished removing the block, which destroys
  // this box.
  const Qel::CPtr<ITemplateNode> field = block->GetField();
  const Qel::CPtr<ITemplateNode> holder = field ? field->GetParent() : nullptr;
  const Qel::CPtr<ITemplateBlocks> container = block->GetContainer();
  if (!container) Qel::GenerateInternalError();
  // Nothing of this box may be used after this call.
  container->RemoveBlock(block.Get());
}

Wex::COLORREF CTemplateBlockBox::GetColor() const {
  const CBlockColorSettings& colors = CBlockColorSettings::Get();
  switch (m_blockType) {
  case TBT_Separator:
    return colors.SeparatorBlockColor;
  case TBT_Anchor:
    return colors.AnchorBlockColor;
  case TBT_StaticText:
    return colors.StaticTextBlockColor;
  case TBT_Barcode:
  case TBT_AnchorBarcode:
    return colors.BarcodeBlockColor;
  case TBT_Checkmark:
    return colors.SingleCheckmarkBlockColor;
  case TBT_CheckmarkGroup:
    return colors.CheckmarkGroupBlockColor;
  case TBT_Picture:
    return colors.ImageBlockColor;
  case TBT_Table:
    return colors.TableBlockColor;
  case TBT_Group:
    return colors.GroupBlockColor;
  case TBT_Exclusion:
    return colors.ExclusionBlockColor;
  // Text blocks take this branch, as does a kind with no colour of its own.
  default:
    return colors.TextBlockColor;
  }
}

void CTemplateBlockBox::Draw(Wex::HDC dc) {
  if (m_blockType == TBT_Exclusion) {
    // Back-diagonal hatch inside the outline, anchored at the box's corner so that it does not crawl on scrolling.
    Qel::CRect rect;
    GetViewRect(rect, false);
    const std::vector<Qel::CPoint> outline = GetOutlinePoints(GetSelectionState());
    QPolygon polygon;
    for (const Qel::CPoint& p : outline) polygon << QPoint(p.x, p.y);
    QPainterPath path;
    path.addPolygon(polygon);
    // Areas the outline encloses an even number of times stay without hatching.
    path.setFillRule(Qt::OddEvenFill);
    QPainter* painter = dc->GetPainter();
    painter->save();
    QBrush brush(ToQColor(GetColor()), Qt::BDiagPattern);
    brush.setTransform(QTransform::fromTranslate(rect.left, rect.top));
    painter->fillPath(path, brush);
    painter->restore();
  }
  // The base drawing comes after the hatch and so lies over it; the number goes on top of both.
  CBox::Draw(dc);
  if (m_instanceNumber > 0) DrawInstanceNumber(dc);
}

void CTemplateBlockBox::DrawInstanceNumber(Wex::HDC dc) const {
  Qel::CRect area;
  GetViewRect(area, false);
  // Keeps the number one pixel inside the box's edges.
  area.DeflateRect(1, 1);
  QPainter* painter = dc->GetPainter();
  painter->save();
  QFont font = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont);
  painter->setFont(font);
  const QString text = QString::number(m_instanceNumber);
  const QRect box(area.left, area.top, area.Width(), area.Height());
  // On a coloured image a light backdrop keeps the number readable.
  const CTemplateBoxView* view = View();
  // Without a template view the image is treated as coloured.
  if (!view || !view->GetBWImageMode()) {
    QRect measured = painter->fontMetrics().boundingRect(text);
    measured.moveTopRight(box.topRight());
    measured.setTop(measured.top() + 1);
    measured.setRight(measured.right() - 1);
    // Cut to the box, so a number wider than a small box does not lighten the image around it.
    // Alpha 75 of 255 lets about 70 percent of the image show through.
    painter->fillRect(measured.intersected(box), QColor(255, 255, 255, 75));
  }
  painter->setPen(ToQColor(GetColor()));
  painter->drawText(box, Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine, text);
  painter->restore();
}

std::unique_ptr<CDragOperation> CTemplateBlockBox::CreateResizeOperation(int x, int y) {
  // Groups and checkmark groups have a resize operation of their own; other kinds use the base
  // one.
  if (m_blockType == TBT_Group || m_blockType == TBT_CheckmarkGroup)
    return std::make_unique<CTemplateGroupBoxResizeOperation>(GetView(), Qel::CPoint(x, y), this);
  return CBox::CreateResizeOperation(x, y);
}

void CTemplateBlockBox::SetCut(bool cut) {
  // A box already in the wanted state returns without visiting its children, so their state has to
  // agree with its own.
  if (m_cut == cut) return;
  SetEnabled(!cut);
  m_cut = cut;
  for (int i = 0; i < GetChildCount(); ++i) {
    auto* child = dynamic_cast<CTemplateBlockBox*>(GetChild(i));
    if (!child) Qel::GenerateInternalError();
    child->SetCut(cut);
  }
}

void CTemplateBlockBox::UpdateInstanceNumber() {
  // An instance of a repeating field shows its number from 1; a table never does.
  int number = 0;
  const Qel::CPtr<FormsController::ITemplateNode> field = m_blockType == TBT_Table ? nullptr : m_block->GetField();
  if (field) {
    FormsController::ITemplateNodeLinks* links = FormsController::NodeLinks(field.Get());
    // Indexes count from 0, so the third instance, index 2, shows 3. A result of 0 means no
    // number, and Draw then leaves it out.
    if (links->HasInstanceNumber() && links->GetLinkedNode()) number = links->GetInstanceIndex() + 1;
  }
  // An unchanged number causes no repaint.
  if (number == m_instanceNumber) return;
  m_instanceNumber = number;
  Invalidate();
}

Qel::CUnicodeString CTemplateBlockBox::GetPositionText() const {
  const Qel::CRect bounds = GetImageBoundingRect();
  // The two resolutions can differ, so each direction uses its own: 300 pixels are 25 mm at 300
  // dpi but 38 mm at 200 dpi.
  const Qel::CSize dpi = GetPage()->GetResolution();
  return Qel::CMessage("MSG_SH_STATUSBAR_COORD_IN_MM",
                       Qel::CUnicodeString::FromInt(PixelsToMillimetres(bounds.left, dpi.cx)),
                       Qel::CUnicodeString::FromInt(PixelsToMillimetres(bounds.top, dpi.cy)));
}

Qel::CUnicodeString CTemplateBlockBox::GetSizeText() const {
  const Qel::CRect bounds = GetImageBoundingRect();
  const Qel::CSize dpi = GetPage()->GetResolution();
  return Qel::CMessage("MSG_SH_STATUSBAR_SIZE_IN_MM",
                       Qel::CUnicodeString::FromInt(PixelsToMillimetres(bounds.Width(), dpi.cx)),
                       Qel::CUnicodeString::FromInt(PixelsToMillimetres(bounds.Height(), dpi.cy)));
}

void CTemplateBlockBox::UpdateToolBars() const {
  if (CTemplateBoxView* view = View()) view->UpdateToolBarBands();
}

void CTemplateBlockBox::OnItemsRemoved(Qel::IObject*, const CElements& items) {
  for (const auto& item : items) {
    CBox* box = FindBox(Qel::CPtr<Qel::IObject>(item.Get()));
    // The report concerns this block's own children, so a missing box or one with another parent
    // means that boxes and engine disagree.
    if (!box || box->GetParent() != this) Qel::GenerateInternalError();
    // Invalidated while the box still exists, so that its old area gets repainted.
    box->Invalidate();
    RemoveChild(box);
  }
  UpdateToolBars();
}

void CTemplateBlockBox::OnItemsAdded(Qel::IObject*, const CElements& items) {
  // Whatever index the engine gave it, a new block's box comes last (the order is the collection's again after a
  // reset).
  for (const auto& item : items) {
    AddChild(CreateTemplateBlockBox(GetPage(), item));
    // AddChild has put the new box last, so this is the one to repaint.
    GetChild(GetChildCount() - 1)->Invalidate();
  }
  UpdateToolBars();
}

void CTemplateBlockBox::OnItemsChanged(Qel::IObject*, const CElements& items) {
  for (const auto& item : items) {
    CBox* box = FindBox(Qel::CPtr<Qel::IObject>(item.Get()));
    if (!box || box->GetParent() != this) Qel::GenerateInternalError();
    // The child box stays and only takes over its block's new state.
    box->Update();
  }
  UpdateToolBars();
}

void CTemplateBlockBox::OnCollectionReset(Qel::IObject*) {
  // The old child boxes are dropped first and new ones made from the collection, which restores
  // its order. m_childBlocks cannot be null here, because only a box that has one listens for
  // reports.
  RemoveAllChildren();
  Update();
  CreateChildBoxes();
  UpdateToolBars();
  Invalidate();
}
