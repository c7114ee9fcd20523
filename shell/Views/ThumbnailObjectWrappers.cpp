/*
 * Models the thumbnail pane as a stack of document wrappers, each a header above a grid of page
 * wrappers, and answers hit tests, keyboard neighbours, drop positions and rubber-band steps from
 * that layout. A wrapper starts unloaded with header height only; Load reads the pages, captions
 * and assembling errors and lays it out again, and Unload takes it back. The list keeps wrappers
 * in batch order with a map from document key to position. Each top depends on the heights above
 * it, so a change of height or order has to be followed by Restack from the first position
 * touched.
 */
#include "Views/ThumbnailObjectWrappers.h"

#include "FrameBase/BatchPartDataSource.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "QelMessage.h"
#include "Services/ObjectTexts.h"
#include "Views/ThumbnailImagesStorage.h"

#include <algorithm>

using namespace FormsController;

namespace {

// Rectangles of the layout are given by their edges, right and bottom outside.
QRect Edges(int left, int top, int right, int bottom) { return QRect(left, top, right - left, bottom - top); }

// kGridTop is the gap between the header and the first row, and is part of a document's total
// height. kHeaderMargin keeps the header's parts off the sides, and kHeaderBottom lifts them off
// the lower edge of the band.
constexpr int kGridLeft = 15;
constexpr int kGridTop = 5;
constexpr int kHeaderMargin = 8;
constexpr int kHeaderBottom = 2;
constexpr int kLabelLeft = 20;
constexpr int kIconSize = 16;
constexpr int kIconGap = 3;

}  // namespace

// A cell of 112 × 150 at the origin with a label height of 14 gives an area from (5, 5) to (105,
// 114). GetCaptionRect starts from the same bottom inset of 8 plus two labels, so the two must
// change together.
QRect CThumbnailMetrics::ImageArea(const QRect& cell) const {
  return Edges(cell.left() + 5, cell.top() + 5, cell.left() + cell.width() - 7,
               cell.top() + cell.height() - (8 + 2 * labelFontHeight));
}

// Codes 6 and 7 clear the first and the second label line; 10 and 11 clear both by way of these.
// Other codes are an internal error.
void CThumbnailLabel::Reset(int code) {
  switch (code) {
  case 6:
  case 7: {
    const int line = code - 6;
    text[line].clear();
    present[line] = truncated[line] = false;
    break;
  }
  case 10:
  case 11:
    Reset(6);
    Reset(7);
    break;
  default:
    Qel::GenerateInternalError();
  }
}

// Only the two kinds that carry a document may be given one, so kind has to be set beforehand.
void CThumbnailDropPosition::SetDocument(int documentPosition) {
  document = documentPosition;
  if (kind != BetweenDocuments && kind != InDocument) Qel::GenerateInternalError();
}

// Row and column are left alone, so the mark keeps its old place until they are set as well.
void CThumbnailDropPosition::SetDocumentAndPage(int documentPosition, int pageIndex) {
  document = documentPosition;
  page = pageIndex;
  if (kind != BetweenDocuments && kind != InDocument) Qel::GenerateInternalError();
}

// Copies only what the new kind uses. The other fields keep their earlier values and mean nothing
// until the kind changes again.
void CThumbnailDropPosition::Assign(const CThumbnailDropPosition& other) {
  kind = other.kind;
  if (kind == BetweenDocuments) document = other.document;
  if (kind == InDocument) {
    document = other.document;
    page = other.page;
    row = other.row;
    column = other.column;
  }
}

// Compares only the fields the kind gives a meaning to, so leftovers from Assign do not count. Row
// and column matter beside the page: in four columns, "after page 3" can be marked at row 0,
// column 4 or at row 1, column 0, and moving between the two has to count as a change.
bool CThumbnailDropPosition::Equals(const CThumbnailDropPosition& other) const {
  if (kind < None || kind > InDocument) Qel::GenerateInternalError();
  if (kind != other.kind) return false;
  if (kind == BetweenDocuments) return document == other.document;
  if (kind == InDocument)
    return document == other.document && page == other.page && row == other.row && column == other.column;
  return true;
}

CPageWrapper::CPageWrapper(IPage* page, CDocumentWrapper* document) : m_page(page), m_document(document) {
  if (!page || !document) Qel::GenerateInternalError();
}

// The tips are built from missing and rubbish, so the document must have set its assembly marks
// before this runs.
void CPageWrapper::Load() {
  caption1.clear();
  caption2.clear();
  caption1Truncated = caption2Truncated = false;
  tips[0].clear();
  tips[1].clear();
  // Pages matched to a section, and attachment pages, are named as the explorers name them; other pages show their
  // picture only. The id a page keeps is looked up as a section: one that now names a field (the definition was
  // replaced since) matches nothing.
  if (FindPageSection(m_page.Get()) || m_page->GetPageType() == PT_Attachment)
    caption1 = GetPageTitle(m_page.Get()).Q();
  // Only marked pages show tips: the others keep no text, so that large batches cost no memory for them.
  if (!missing.empty()) tips[0] = GetMissingItemsTip();
  if (rubbish) tips[1] = Qel::GetMessageText("MSG_SH_THUMBNAIL_RUBBISH_PAGE").Q();
}

// The callback is optional and runs only on a real change, after the new state is in place, so it
// can read the selection.
void CPageWrapper::SetSelected(bool on) {
  if (selected == on) return;
  selected = on;
  if (m_document->Metrics().selectionChanged) m_document->Metrics().selectionChanged();
}

// Gives one line for each entry. Item 0 stands for attachment pages and needs no definition; other
// items are skipped when the document has none.
QString CPageWrapper::GetMissingItemsTip() const {
  QStringList lines;
  const Qel::CPtr<IDocumentTemplate> definition = m_document->GetDocument()->GetTemplate();
  for (const CMissingEntry& entry : missing) {
    const char* side = entry.left ? "LEFT" : "RIGHT";
    if (entry.itemId == 0) {
      if (entry.count == 1)
        lines << Qel::GetMessageText(QStringLiteral("MSG_SH_THUMBNAIL_%1_ATTACHMENT_MISSING").arg(side)).Q();
      else
        lines << Qel::CMessage(QStringLiteral("MSG_SH_THUMBNAIL_%1_ATTACHMENTS_MISSING").arg(side),
                               QString::number(entry.count))
                     .Q();
      continue;
    }
    if (!definition) continue;
    const Qel::CPtr<ITemplateNode> node = definition->GetTemplateNodes()->FindById(entry.itemId);
    // The cast gives null both for an identifier no longer found and for one that now names
    // something other than a section; both get the obsolete-rule text.
    const auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
    if (!section) {
      lines << Qel::GetMessageText("MSG_SH_ASSEMBLING_RULE_IS_OBSOLATED").Q();
    } else if (entry.count == 1) {
      lines << Qel::CMessage(QStringLiteral("MSG_SH_THUMBNAIL_%1_TEMPLATE_MISSING").arg(side), section->GetName()).Q();
    } else {
      lines << Qel::CMessage(QStringLiteral("MSG_SH_THUMBNAIL_%1_TEMPLATES_MISSING").arg(side),
                             QString::number(entry.count), section->GetName())
                   .Q();
    }
  }
  return lines.join('\n');
}

// The marks stand side by side, the missing-items mark first. With markRect at x = 10 and 16 wide,
// the rubbish mark starts at 26 when both show and at 10 when it is alone. The answers 0 and 1
// match the indexes of tips; 3 means no mark was hit.
int CPageWrapper::HitTestMark(const QPoint& point) const {
  QRect r = markRect;
  if (!missing.empty()) {
    if (r.contains(point)) return 0;
    r.translate(r.width(), 0);
  }
  if (rubbish && r.contains(point)) return 1;
  return 3;
}

// Has to place the marks exactly as HitTestMark does. A mark that is not shown gets an empty
// rectangle.
QRect CPageWrapper::MarkIconRect(int icon) const {
  if (icon == 0) return missing.empty() ? QRect() : markRect;
  if (!rubbish) return QRect();
  return missing.empty() ? markRect : markRect.translated(markRect.width(), 0);
}

// The initialisers test for null themselves, because they run before the check in the body. The
// closing Relayout gives the unloaded wrapper its header height, so the list can stack documents
// that were never loaded.
CDocumentWrapper::CDocumentWrapper(const CThumbnailMetrics* metrics, IDocument* document)
    : m_metrics(metrics),
      m_document(document),
      m_key(document ? document->GetId() : 0),
      m_index(document ? document->GetIndex() : 0) {
  if (!metrics || !document) Qel::GenerateInternalError();
  Relayout();
}

// Unload leaves the cache's subscription to the pages in place, so it ends here. The metrics are
// read for this and must outlive the wrapper.
CDocumentWrapper::~CDocumentWrapper() {
  // The engine drops the subscriptions of a deleted document's pages itself.
  if (m_advisedPages && m_metrics->images && !m_document->IsDeleted()) m_advisedPages->Unadvise(m_metrics->images);
}

void CDocumentWrapper::SetSelected(bool on) {
  if (m_selected == on) return;
  m_selected = on;
  if (m_metrics->selectionChanged) m_metrics->selectionChanged();
}

// Only a loaded wrapper has pages to give; asking an unloaded one is an internal error, not a
// reason to load it.
CPageWrapper* CDocumentWrapper::GetPage(int position) const {
  if (!m_loaded || position < 0 || position >= GetPageCount()) Qel::GenerateInternalError();
  return m_pages[size_t(position)].get();
}

int CDocumentWrapper::FindPage(int64_t pageId) const {
  for (int i = 0; i < GetPageCount(); ++i)
    if (m_pages[size_t(i)]->GetPage()->GetId() == pageId) return i;
  return -1;
}

// The order matters: page wrappers come first, the assembling errors are then spread over them,
// each page builds its tips from those marks, and Relayout follows because labels add to the
// header. Loading again replaces the page wrappers, so pointers to the old ones and their
// selection are gone. The height can change, so the list has to be restacked afterwards.
void CDocumentWrapper::Load() {
  m_index = m_document->GetIndex();
  m_key = m_document->GetId();
  const Qel::CPtr<IDocumentTemplate> definition = m_document->GetTemplate();
  // False only for a document with neither a definition nor the undefined state, the one that gets
  // the unprocessed caption below.
  m_defined = definition || m_document->IsUndefined();
  if (m_document->IsUndefined())
    m_caption = Qel::GetMessageText("MSG_SH_UNDEFINED_DOC").Q();
  else if (definition)
    m_caption = definition->GetName().Q();
  else
    m_caption = Qel::GetMessageText("MSG_SH_UNPROCESSED_DOC").Q();
  m_pages.clear();
  Qel::CPtr<IDocumentPages> pages = m_document->GetPages();
  // The cache hears the pages from the first load on: a document never loaded has no pictures to forget.
  if (!m_advisedPages && m_metrics->images) {
    m_advisedPages = pages;
    m_advisedPages->Advise(m_metrics->images, 0);
  }
  for (int i = 0; i < pages->GetCount(); ++i) {
    auto page = std::make_unique<CPageWrapper>(pages->GetAt(i).Get(), this);
    page->index = i;
    m_pages.push_back(std::move(page));
  }
  m_loaded = true;
  if (definition && m_document->GetAssemblingErrorCount() != 0)
    BuildAssemblyMarks();
  else
    m_labels.Reset(10);
  for (auto& page : m_pages) page->Load();
  m_number = QString::number(m_index + 1);
  Relayout();
  // The first case that holds decides, so assembling errors hide rule errors, and rule errors hide
  // warnings.
  if (!definition)
    m_iconIndex = 8;
  else if (m_document->GetAssemblingErrorCount() > 0)
    m_iconIndex = 11;
  else if (m_document->HasRuleErrors())
    m_iconIndex = 13;
  else if (m_document->HasRuleWarnings())
    m_iconIndex = 14;
  else
    m_iconIndex = 9;
}

// Turns the document's assembling errors into marks on its pages and up to two header labels: the
// expected page order or set for page errors, and the error's own text for a document error.
void CDocumentWrapper::BuildAssemblyMarks() {
  const int n = GetPageCount();
  bool pageErrors = false;
  Qel::CPtr<IAssemblingError> documentError;
  for (const Qel::CPtr<IAssemblingError>& error : m_document->GetAssemblingErrors()) {
    switch (error->GetKind()) {
    case AEK_MissingItem:
    case AEK_RubbishPage: {
      pageErrors = true;
      int p = error->GetPageIndex();
      // An index of -1 stands for the place after the last page and is turned into n.
      if (p == -1) p = n;
      if (p < 0) {
        Qel::GenerateInternalError();
        continue;
      }
      if (error->GetKind() == AEK_RubbishPage) {
        // A rubbish mark needs a real page, so one for the place after the last page is passed
        // over.
        if (p < n) m_pages[size_t(p)]->rubbish = true;
        continue;
      }
      // A missing item is shown on the left of the page it should precede, or on the right of the
      // last page. With three pages, index 1 marks page 1 on the left, and -1 becomes 3 and marks
      // page 2 on the right. A document without pages has nowhere for the mark but still gets the
      // rule line.
      CPageWrapper* target = nullptr;
      bool left = true;
      if (p < n) {
        target = m_pages[size_t(p)].get();
      } else if (n > 0) {
        target = m_pages.back().get();
        left = false;
      } else {
        continue;
      }
      const int64_t id = error->GetMissingItem();
      // Errors for the same item on the same side are counted in one entry: two missing before
      // page 1 give a count of 2 and so the plural tip.
      auto entry = std::find_if(target->missing.begin(), target->missing.end(),
                                [&](const CPageWrapper::CMissingEntry& e) { return e.itemId == id && e.left == left; });
      if (entry != target->missing.end())
        ++entry->count;
      else
        target->missing.push_back({id, left, 1});
      break;
    }
    case AEK_DocumentError:
      // There is one label line for document errors, so the last one met is shown.
      documentError = error;
      break;
    default:
      Qel::GenerateInternalError();
    }
  }
  if (pageErrors) {
    m_labels.text[0] = BuildRuleLine();
    m_labels.present[0] = true;
  } else {
    m_labels.Reset(6);
  }
  if (documentError) {
    m_labels.text[1] = documentError->GetText().Q();
    m_labels.present[1] = true;
  } else {
    m_labels.Reset(7);
  }
}

// Writes out what the definition expects: a single section for kind 0, a comma-separated list of
// the children for kinds 2 and 3. Kind 3 is introduced as a set, the others as an order. Without a
// definition the line is empty.
QString CDocumentWrapper::BuildRuleLine() const {
  const Qel::CPtr<IDocumentTemplate> definition = m_document->GetTemplate();
  if (!definition) return {};
  const Qel::CPtr<IFormModelItem> root = definition->GetFormModel()->GetRoot();
  const int kind = root->GetType();
  QString text =
      Qel::GetMessageText(kind == 3 ? "MSG_SH_THUMBNAIL_CORRECT_SECTIONS_SET" : "MSG_SH_THUMBNAIL_CORRECT_PAGEORDER")
          .Q();
  // Equal bounds give one number, so (2, 2) reads "2" and (1, 3) reads "1..3".
  const auto range = [](int low, int high) {
    return low == high ? QString::number(low) : QStringLiteral("%1..%2").arg(low).arg(high);
  };
  if (kind == 0) {
    if (const Qel::CPtr<ISectionTemplate> section = root->GetSection()) text += "<" + section->GetName().Q() + ">";
  } else if (kind == 2 || kind == 3) {
    QStringList parts;
    const Qel::CPtr<IFormModelItems> items = root->GetChildren();
    for (int i = 0; i < items->GetCount(); ++i) {
      const Qel::CPtr<IFormModelItem> item = items->GetAt(i);
      const int low = item->GetMinCount(), high = item->GetMaxCount();
      if (item->GetType() == 0) {
        const Qel::CPtr<ISectionTemplate> section = item->GetSection();
        if (!section || section->GetFlagB()) continue;
        QString part = "<" + section->GetName().Q() + ">";
        // The count is added only when it is something other than exactly one.
        if (low != 1 || high != 1) part += " " + Qel::CMessage("MSG_SH_THUMBNAIL_PAGES", range(low, high)).Q();
        parts << part;
      } else if (item->GetType() == 1) {
        parts << (low == 1 && high == 1 ? Qel::GetMessageText("MSG_SH_THUMBNAIL_ANNEX_PAGE").Q()
                                        : Qel::CMessage("MSG_SH_THUMBNAIL_ANNEX_PAGES", range(low, high)).Q());
      } else {
        Qel::GenerateInternalError();
      }
    }
    text += parts.join(", ");
  } else {
    Qel::GenerateInternalError();
  }
  return text;
}

// Keeps the index, key, caption and icon, and drops the pages and labels. The top becomes 0 and
// Relayout does not set it, so the list must restack before positions are used again.
void CDocumentWrapper::Unload() {
  m_loaded = false;
  m_top = m_width = m_band = m_captionFont = m_line1 = m_line2 = m_header = m_pagesHeight = m_total = 0;
  m_captionWidth = m_numberWidth = 0;
  m_labels.Reset(10);
  m_pages.clear();
  Relayout();
}

// With a caption height of 14 the band is 14 + 8 + 2 = 24. Two labels of 12 make the header 24 +
// 24 + 4 + 3 = 55, one label 24 + 12 + 4 = 40. The top is not touched here, so the wrappers below
// stay where they were until Restack.
void CDocumentWrapper::Relayout() {
  const CThumbnailMetrics& m = *m_metrics;
  // At least one cell fits even when the pane is narrower than that.
  m_width = std::max(m.contentWidth, m.CellWidth() + kGridLeft);
  m_line1 = m_loaded && m_labels.present[0] ? m.labelFontHeight : 0;
  m_line2 = m_loaded && m_labels.present[1] ? m.labelFontHeight : 0;
  m_captionFont = m.captionFontHeight;
  m_band = m.captionFontHeight + kHeaderMargin + kHeaderBottom;
  m_header = m_band + m_line1 + m_line2;
  if (m_line1 || m_line2) m_header += 2 + 2;
  if (m_line1 && m_line2) m_header += 3;
  if (!m_loaded) {
    m_pagesHeight = 0;
  } else {
    const int columns = GetColumns();
    // Rounds up, so 7 pages in 3 columns take 3 rows. A loaded document without pages keeps one
    // row, which leaves room to drop pages into it.
    const int rows = m_pages.empty() ? 1 : (GetPageCount() + columns - 1) / columns;
    m_pagesHeight = rows * m.CellHeight();
  }
  m_total = m_header + m_pagesHeight + kGridTop;
}

// Never less than 1, since the page arithmetic divides by it. A width of 500 with cells of 112
// gives 485 / 112 = 4.
int CDocumentWrapper::GetColumns() const { return std::max(1, (m_width - kGridLeft) / m_metrics->CellWidth()); }

// Pages fill the rows from left to right: with four columns, page 5 is at row 1, column 1. The
// rectangle includes m_top, so it is right only once the list is stacked.
QRect CDocumentWrapper::GetCellRect(int page) const {
  if (page < 0 || page >= GetPageCount()) Qel::GenerateInternalError();
  const int columns = GetColumns();
  const int left = kGridLeft + (page % columns) * m_metrics->CellWidth();
  const int top = m_top + m_header + kGridTop + (page / columns) * m_metrics->CellHeight();
  return QRect(left, top, m_metrics->CellWidth(), m_metrics->CellHeight());
}

QRect CDocumentWrapper::GetCaptionRect(int page, int line) const {
  const QRect cell = GetCellRect(page);
  const int label = m_metrics->labelFontHeight;
  const int top = cell.top() + cell.height() - (8 + 2 * label) + 4 + (line == 2 ? label : 0);
  return Edges(cell.left() + 5, top, cell.left() + cell.width() - 7, top + label + 2).adjusted(-1, -1, 1, 1);
}

// Icon, caption and number all end kHeaderBottom above the band's lower edge b, while the labels
// hang below b. The lines' heights come from Relayout, so a label that is not shown has next to no
// height here.
QRect CDocumentWrapper::GetHeaderPartRect(int code) const {
  const int b = m_top + m_band;
  switch (code) {
  case THH_Icon:
    return Edges(kHeaderMargin, b - kHeaderBottom - kIconSize, kHeaderMargin + kIconSize, b - kHeaderBottom);
  case THH_Caption: {
    // The caption keeps clear of the number: in a narrow pane or at a large font it is cut there.
    const int left = kHeaderMargin + kIconSize + kIconGap;
    // In a width of 300 with a number 20 wide the caption may reach 300 - 8 - 20 - 6 = 266. The
    // outer max keeps the width from going negative when there is no room at all.
    const int room = m_width - kHeaderMargin - m_numberWidth - 2 * kIconGap;
    return Edges(left, b - kHeaderBottom - m_captionFont, std::max(left, std::min(left + m_captionWidth, room)),
                 b - kHeaderBottom);
  }
  case THH_Nothing:
    return QRect();
  case THH_Number: {
    const int right = m_width - kHeaderMargin;
    return Edges(right - m_numberWidth, b - kHeaderBottom - m_captionFont, right, b - kHeaderBottom);
  }
  case THH_Label1:
    return Edges(kLabelLeft, b + 2, m_width - kHeaderMargin, b + m_line1 + 2).adjusted(-1, -1, 1, 1);
  case THH_Label2: {
    // The 3 is the gap Relayout adds between the labels when both show.
    const int t = b + m_line1 + (m_labels.present[0] ? 3 : 0);
    return Edges(kLabelLeft, t, m_width - kHeaderMargin, t + m_line2 + 2).adjusted(-1, -1, 1, 1);
  }
  case THH_Block:
    return Edges(0, m_top, m_width, m_top + m_total);
  default:
    Qel::GenerateInternalError();
  }
}

// Narrows down by height first and looks at x only within the band and the labels, so a point
// beside the pane's content can still belong to the document. Labels are tested by their text, so
// an empty one is never hit.
int CDocumentWrapper::HitTestHeader(const QPoint& point) const {
  const int dy = point.y() - m_top;
  if (dy < 0 || dy > m_total) return THH_Outside;
  if (dy < m_header) {
    if (dy < m_band) {
      if (point.x() > m_width - kHeaderMargin || point.x() < kHeaderMargin) return THH_Band;
      for (const int code : {THH_Icon, THH_Caption, THH_Number})
        if (GetHeaderPartRect(code).contains(point)) return code;
      return THH_Band;
    }
    if (!m_labels.text[0].isEmpty() && GetHeaderPartRect(THH_Label1).contains(point)) return THH_Label1;
    if (!m_labels.text[1].isEmpty() && GetHeaderPartRect(THH_Label2).contains(point)) return THH_Label2;
    return THH_HeaderGap;
  }
  return dy - m_header > m_pagesHeight ? THH_Bottom : THH_Pages;
}

// Answers a page for any point once there are pages: the first for points above the document, the
// last for points below it. PageAt and GetDropPosition refine this answer.
int CDocumentWrapper::NearestPage(const QPoint& point) const {
  if (!m_loaded || m_pages.empty()) return -1;
  const int last = GetPageCount() - 1;
  if (point.y() < m_top) return 0;
  if (point.y() > m_top + m_total) return last;
  const int columns = GetColumns();
  const int row = (point.y() - (m_top + m_header + kGridTop)) / m_metrics->CellHeight();
  const int column = std::clamp((point.x() - kGridLeft) / m_metrics->CellWidth(), 0, columns - 1);
  // A point in the header gives a negative row, raised to 0. In a short last row the answer stops
  // at the last page: with 6 pages in 4 columns, row 1, column 3 gives 7, cut to 5.
  return std::min(std::max(row, 0) * columns + column, last);
}

// The nearest page is only a candidate: the point must lie on its picture or a caption line, so
// the gaps between cells give -1. The second line counts only when it has text.
int CDocumentWrapper::PageAt(const QPoint& point) const {
  if (!m_loaded) Qel::GenerateInternalError();
  const int i = NearestPage(point);
  if (i < 0) return -1;
  if (m_metrics->ImageArea(GetCellRect(i)).contains(point) || GetCaptionRect(i, 1).contains(point)) return i;
  if (!m_pages[size_t(i)]->caption2.isEmpty() && GetCaptionRect(i, 2).contains(point)) return i;
  return -1;
}

// As input, -1 means entering the document from above; as an answer, it means running past its
// end. A caller can thus carry on into the next document.
int CDocumentWrapper::NextPage(int i) const {
  if (m_pages.empty()) return -1;
  if (i == -1) return 0;
  return i + 1 < GetPageCount() ? i + 1 : -1;
}

// The mirror of NextPage: -1 enters at the last page, and page 0 gives -1 by the subtraction.
int CDocumentWrapper::PreviousPage(int i) const {
  if (m_pages.empty()) return -1;
  if (i == -1) return GetPageCount() - 1;
  return i - 1;
}

// The caller supplies the column, so it can survive a short row. With 10 pages in 4 columns, page
// 5 and column 1 lead to page 1; entering from below with -1 and column 3 aims at 11 and lands on
// 9.
int CDocumentWrapper::PageAbove(int i, int column) const {
  if (m_pages.empty()) return -1;
  const int last = GetPageCount() - 1;
  const int columns = GetColumns();
  const int start = i == -1 ? last : i;
  const int row = start / columns - (i != -1 ? 1 : 0);
  if (row < 0) return -1;
  return std::min(row * columns + column, last);
}

// Entering with -1 starts in the first row. With 10 pages in 4 columns, page 7 and column 3 aim at
// 11 and land on 9; from page 8, already in the last row, the answer is -1.
int CDocumentWrapper::PageBelow(int i, int column) const {
  if (m_pages.empty()) return -1;
  const int last = GetPageCount() - 1;
  if (i == -1) return std::min(column, last);
  const int columns = GetColumns();
  const int row = i / columns;
  if (row >= last / columns) return -1;
  return std::min((row + 1) * columns + column, last);
}

// Finds the gap between pages nearest the point. The page in the result is the one to insert
// after, -1 meaning before the first; row and column say where the mark is drawn. Files go to the
// end wherever the point is, and a point in the header or an unloaded document gives an empty
// position.
CThumbnailDropPosition CDocumentWrapper::GetDropPosition(const QPoint& point, const CBaseDataSource* source) const {
  const int n = GetPageCount();
  const int columns = GetColumns();
  // The mark stands after the last page: 6 pages in 4 columns give page 5, row 1, column 2.
  const auto end = [&] {
    if (n == 0) return CThumbnailDropPosition::InPages(m_index, -1, 0, 0);
    return CThumbnailDropPosition::InPages(m_index, n - 1, (n - 1) / columns, (n - 1) % columns + 1);
  };
  if (dynamic_cast<const CFileDataSource*>(source)) return end();
  if (const auto* parts = dynamic_cast<const CBatchPartDataSource*>(source)) {
    const Qel::CPtr<IBatch> batch = m_document->GetBatch();
    // One document from another batch is enough to refuse the whole drag.
    for (const Qel::CPtr<Qel::IObject>& object : parts->GetObjects()) {
      const auto* document = dynamic_cast<const IDocument*>(object.Get());
      if (document && document->GetBatch().Get() != batch.Get()) return {};
    }
  }
  const int gridTop = m_top + m_header + kGridTop;
  if (point.y() <= gridTop || !m_loaded) return {};
  if (n == 0) return CThumbnailDropPosition::InPages(m_index, -1, 0, 0);
  const int i = NearestPage(point);
  // Unlike the row of page i, this one may lie below the last row, since NearestPage stops at the
  // last page.
  const int rowAtPoint = (point.y() - gridTop) / m_metrics->CellHeight();
  const int dx = point.x() - kGridLeft;
  const int gridWidth = columns * m_metrics->CellWidth();
  if (dx >= 0 && dx <= gridWidth) {
    const int r = i / columns, c = i % columns;
    // The left half of a cell means before its page and the right half after it, so the mark jumps
    // at the middle.
    if (point.x() - GetCellRect(i).left() <= m_metrics->CellWidth() / 2)
      return CThumbnailDropPosition::InPages(m_index, i - 1, r, c);
    return CThumbnailDropPosition::InPages(m_index, i, r, c + 1);
  }
  if (dx > gridWidth) {
    // Right of the grid the place is after the last page of that row. Row 1 of four columns gives
    // k = 7; with only 6 pages the row is not full and the end is taken.
    const int k = (rowAtPoint + 1) * columns - 1;
    if (k >= n) return end();
    return CThumbnailDropPosition::InPages(m_index, k, rowAtPoint, columns);
  }
  // Left of the grid: before the first page of the row under the point, which may lie below the last row.
  const int row = std::min(rowAtPoint, (n - 1) / columns);
  return CThumbnailDropPosition::InPages(m_index, row * columns - 1, row, 0);
}

// A bar 10 wide, centred on the boundary between columns. Column may equal the column count, which
// puts the bar at the right edge of the row's last cell.
QRect CDocumentWrapper::GetInsertionMarkRect(const CThumbnailDropPosition& position) const {
  const int x = position.column * m_metrics->CellWidth() + kGridLeft;
  const int y = m_top + m_header + kGridTop + position.row * m_metrics->CellHeight();
  return Edges(x - 5, y, x + 5, y + m_metrics->squareSize + 10);
}

CDocumentWrapper* CDocumentWrapperList::GetAt(int position) const {
  if (position < 0 || position >= GetCount()) Qel::GenerateInternalError();
  return m_wrappers[size_t(position)].get();
}

// Next and Previous both answer -1 at their end of the list, but neither accepts -1 as a start.
int CDocumentWrapperList::Next(int position) const {
  if (position < 0 || position >= GetCount()) Qel::GenerateInternalError();
  return position + 1 < GetCount() ? position + 1 : -1;
}

int CDocumentWrapperList::Previous(int position) const {
  if (position < 0 || position >= GetCount()) Qel::GenerateInternalError();
  return position - 1;
}

// Works only on an empty list, so Clear has to come before a second Build. The wrappers stay
// unloaded, and opening a large batch does not read its pages.
void CDocumentWrapperList::Build(IBatch* batch) {
  if (!m_wrappers.empty() || !m_map.isEmpty()) Qel::GenerateInternalError();
  Qel::CPtr<IBatchDocuments> documents = batch->GetDocuments();
  for (int i = 0; i < documents->GetCount(); ++i) {
    m_wrappers.push_back(std::make_unique<CDocumentWrapper>(m_metrics, documents->GetAt(i).Get()));
    m_wrappers.back()->SetIndex(i);
    m_map.insert(m_wrappers.back()->GetKey(), i);
  }
  if (!m_wrappers.empty()) Restack(0);
}

// Inserting in ascending order of index makes each index final: X for 0 and Y for 2 put into A B
// give X A B, then X A Y B. Answers the first position changed, or the count when nothing was
// added.
int CDocumentWrapperList::Insert(const std::vector<IDocument*>& documents) {
  std::vector<std::unique_ptr<CDocumentWrapper>> added;
  for (IDocument* document : documents) added.push_back(std::make_unique<CDocumentWrapper>(m_metrics, document));
  if (added.empty()) return GetCount();
  std::stable_sort(added.begin(), added.end(),
                   [](const auto& a, const auto& b) { return a->GetIndex() < b->GetIndex(); });
  const int first = std::clamp(added.front()->GetIndex(), 0, GetCount());
  for (auto& wrapper : added) {
    const int at = std::clamp(wrapper->GetIndex(), 0, GetCount());
    // The vector moves owning pointers, not wrappers, so the back pointers held by page wrappers
    // stay valid.
    m_wrappers.insert(m_wrappers.begin() + at, std::move(wrapper));
  }
  RebuildMap();
  Restack(first);
  return first;
}

// Documents not in the list are passed over. The answer is the lowest position removed, which
// equals the new count when only the tail went; nothing is left to restack then.
int CDocumentWrapperList::Remove(const std::vector<IDocument*>& documents) {
  std::vector<int> positions;
  for (IDocument* document : documents) {
    const int p = IndexOf(document->GetId());
    if (p >= 0) positions.push_back(p);
  }
  if (positions.empty()) return GetCount();
  // Erasing from the highest position down keeps the remaining positions right, and removing
  // duplicates keeps a second erase from taking a neighbour.
  std::sort(positions.begin(), positions.end(), std::greater<>());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (const int p : positions) m_wrappers.erase(m_wrappers.begin() + p);
  RebuildMap();
  const int first = positions.back();
  if (first < GetCount()) Restack(first);
  return first;
}

// Unloads each changed document and moves those whose index differs. Positions come from the map,
// which is not rebuilt until the moves are done, so each document is expected once and must
// already be listed.
int CDocumentWrapperList::Update(const std::vector<IDocument*>& documents) {
  struct CMove {
    int from, to;
  };
  std::vector<CMove> moves;
  int first = GetCount();
  for (IDocument* document : documents) {
    const int p = IndexOf(document->GetId());
    if (p < 0) Qel::GenerateInternalError();
    CDocumentWrapper* wrapper = m_wrappers[size_t(p)].get();
    if (wrapper->IsLoaded()) wrapper->Unload();
    first = std::min(first, p);
    const int index = std::clamp(document->GetIndex(), 0, GetCount() - 1);
    if (index != p) {
      wrapper->SetIndex(index);
      moves.push_back({p, index});
      first = std::min(first, index);
    }
  }
  // Wrappers are taken out from the highest position down and put back in ascending order of
  // target. For A B C D with C going to 0, A B D remains and becomes C A B D, and restacking
  // starts at 0.
  std::sort(moves.begin(), moves.end(), [](const CMove& a, const CMove& b) { return a.from > b.from; });
  std::vector<std::unique_ptr<CDocumentWrapper>> taken;
  for (const CMove& move : moves) {
    taken.push_back(std::move(m_wrappers[size_t(move.from)]));
    m_wrappers.erase(m_wrappers.begin() + move.from);
  }
  std::stable_sort(taken.begin(), taken.end(),
                   [](const auto& a, const auto& b) { return a->GetIndex() < b->GetIndex(); });
  for (auto& wrapper : taken) {
    const int at = std::min(wrapper->GetIndex(), GetCount());
    m_wrappers.insert(m_wrappers.begin() + at, std::move(wrapper));
  }
  RebuildMap();
  if (first < GetCount()) Restack(first);
  return first;
}

void CDocumentWrapperList::Clear() {
  m_wrappers.clear();
  m_map.clear();
}

// Needed after any change of order, because IndexOf relies on the map and the wrappers' own
// indexes must match their places.
void CDocumentWrapperList::RebuildMap() {
  m_map.clear();
  for (int p = 0; p < GetCount(); ++p) {
    m_wrappers[size_t(p)]->SetIndex(p);
    m_map.insert(m_wrappers[size_t(p)]->GetKey(), p);
  }
}

// Tops are running sums: heights of 40, 300 and 40 give 0, 40 and 340. While layout is deferred
// nothing is done, so whoever ends the deferral has to restack.
void CDocumentWrapperList::Restack(int position) {
  if (m_metrics->layoutDeferral > 0) return;
  if (position < 0) {
    position = 0;
    Qel::GenerateInternalError();
  }
  if (position >= GetCount()) Qel::GenerateInternalError();
  for (int q = position; q < GetCount(); ++q) {
    const CDocumentWrapper* previous = q == 0 ? nullptr : m_wrappers[size_t(q - 1)].get();
    m_wrappers[size_t(q)]->SetTop(previous ? previous->GetTop() + previous->GetTotalHeight() : 0);
  }
}

// Heights may change here but tops do not, so Restack(0) has to follow when the list is not empty.
void CDocumentWrapperList::RelayoutAll() {
  for (auto& wrapper : m_wrappers) wrapper->Relayout();
}

// Relies on tops in ascending order, so it is right only after Restack. A y above the content
// gives 0, and one at or below the end of the last document gives -1.
int CDocumentWrapperList::FindAt(int y) const {
  if (m_wrappers.empty()) return -1;
  const CDocumentWrapper& last = *m_wrappers.back();
  if (y >= last.GetTop() + last.GetTotalHeight()) return -1;
  // The count is tested first, because with one document there is no second wrapper to read.
  if (GetCount() == 1 || y < m_wrappers[1]->GetTop()) return 0;
  if (y >= last.GetTop()) return GetCount() - 1;
  int low = 0, high = GetCount() - 1;
  while (low <= high) {
    const int mid = (low + high) / 2;
    const int top = m_wrappers[size_t(mid)]->GetTop();
    if (y == top) return mid;
    if (y < top) {
      high = mid - 1;
    } else if (mid + 1 < GetCount() && y >= m_wrappers[size_t(mid + 1)]->GetTop()) {
      low = mid + 1;
    } else {
      return mid;
    }
  }
  Qel::GenerateInternalError();
}

// Rounds towards minus infinity, which plain division does not do for negative values: with step
// 10, 17 gives 10, -1 gives -10 and -10 stays. The step must be positive.
int AlignDown(int value, int step) {
  if (value < 1) return (value - step + 1) / step * step;
  return value / step * step;
}

// The right and bottom of a QRect are its last points inside, so the result lies within it. The
// rectangle must not be empty, or the bounds given to clamp would be reversed.
QPoint ClampPoint(const QPoint& point, const QRect& rect) {
  return QPoint(std::clamp(point.x(), rect.left(), rect.right()), std::clamp(point.y(), rect.top(), rect.bottom()));
}

// Steps by a fifth of the visible size towards a point outside it, on each axis by itself, and
// answers how far to scroll.
QPoint RubberBandScroll(const QRect& visible, const QPoint& point, const QSize& content) {
  QRect target = visible;
  if (point.y() < visible.top()) target.translate(0, -visible.height() / 5);
  if (point.y() > visible.bottom()) target.translate(0, visible.height() / 5);
  if (point.x() < visible.left()) target.translate(-visible.width() / 5, 0);
  if (point.x() > visible.right()) target.translate(visible.width() / 5, 0);
  // Cutting to the content shortens the last step. With 500 visible from 0 and content 560 high, a
  // step of 100 down has its bottom cut to 559, and 559 - 499 leaves 60.
  target &= QRect(QPoint(0, 0), content);
  const int dy = target.top() < visible.top()         ? target.top() - visible.top()
                 : target.bottom() > visible.bottom() ? target.bottom() - visible.bottom()
                                                      : 0;
  const int dx = target.left() < visible.left()     ? target.left() - visible.left()
                 : target.right() > visible.right() ? target.right() - visible.right()
                                                    : 0;
  return QPoint(dx, dy);
}

// Answers 1 to select, -1 to deselect and 0 to leave alone, and only when the item crosses the
// band's edge. With Ctrl the band toggles: a selected item gives -1 on entering and, now
// unselected, 1 on leaving, which restores it. Without Ctrl, items inside become selected and
// those that leave are deselected.
int RubberBandChange(bool inOld, bool inNew, bool selected, bool ctrl) {
  if (inOld == inNew) return 0;
  if (inNew) return !selected ? 1 : ctrl ? -1 : 0;
  return selected ? -1 : ctrl ? 1 : 0;
}
