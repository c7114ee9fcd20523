// The analysis operations of a page template: the process's image analyser finds, the definition model creates and
// changes, one undo step per operation.

#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineDetection.h"
#include "EngineNotify.h"
#include "EngineTextRecognition.h"
#include "EngineObjects.h"
#include "EngineTemplateImages.h"
#include "QelError.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

namespace FormsController {

namespace {

// Languages() falls back to this one when the definition lists no recognition language, so the
// analyser is not handed an empty list.
constexpr uint16_t kEnglish = 0x0409;
// Counted in QChar units by IsValidFieldName: a name of 50 passes, one of 51 does not.
constexpr int kMaxFieldName = 50;

// Returns a reference to the one shared pointer of the process, so that SetTemplateImageAnalyzer
// can assign through it. It is empty until that has been called.
std::shared_ptr<ITemplateImageAnalyzer>& Analyzer() {
  static std::shared_ptr<ITemplateImageAnalyzer> analyzer;
  return analyzer;
}

// The reference does not share ownership: it holds only as long as the analyser is not replaced,
// so it should not be kept beyond one operation.
ITemplateImageAnalyzer& RequiredAnalyzer() {
  if (!Analyzer()) throw Qel::CError("ERR_EN_NO_IMAGE_ANALYZER");
  return *Analyzer();
}

// The range test relies on the order of the TBT_ enumerators: a type inserted between
// TBT_Separator and TBT_Checkmark becomes detectable without a change here. The anchor barcode
// lies outside the range and is named separately.
bool IsDetectableType(int type) {
  return (type >= TBT_Separator && type <= TBT_Checkmark) || type == TBT_AnchorBarcode;
}

// Covers just the block types that carry a field. Create() turns unbound types away before calling
// it, so reaching the default means a found type that neither path knows.
int NodeTypeOfFoundBlock(int blockType) {
  switch (blockType) {
  case TBT_Text:
    return TNT_Text;
  case TBT_Barcode:
    return TNT_Barcode;
  case TBT_Checkmark:
    return TNT_Checkmark;
  default:
    Qel::GenerateInternalError();
  }
}

// The whole of a multi-step change is one undo step; the group closes also when an error leaves the operation.
class CUndoStep {
public:
  // The stack is kept in a member so that the group is closed on the same stack it was opened on;
  // a definition without a stack makes both ends do nothing.
  explicit CUndoStep(IDocumentTemplate* definition) : m_stack(definition->GetUndoStack()) {
    if (m_stack) m_stack->BeginGroup();
  }
  ~CUndoStep() {
    if (m_stack) m_stack->EndGroup();
  }
  // A copy would call EndGroup a second time for one BeginGroup.
  CUndoStep(const CUndoStep&) = delete;
  CUndoStep& operator=(const CUndoStep&) = delete;

private:
  Qel::CPtr<IUndoStack> m_stack;
};

// Refuses a name with spaces at either end instead of trimming it, so callers must pass the text
// as it is to be stored.
bool IsValidFieldName(const QString& name) {
  static const QString forbidden = QStringLiteral("\\|/?\"[]:;*<>");
  if (name.isEmpty() || name.size() > kMaxFieldName || name != name.trimmed()) return false;
  return std::none_of(name.begin(), name.end(), [](QChar c) { return forbidden.contains(c); });
}

// A caption as a field name is written: one line, single spaces, without the colon or dots that close it.
QString NameOfCaption(const QString& caption) {
  // "Last  name :" becomes "Last name :" here, the loop takes off the colon, and the final
  // trimmed() removes the space that stood before it, giving "Last name".
  QString name = caption.simplified();
  while (!name.isEmpty() && (name.endsWith(':') || name.endsWith('.') || name.endsWith(QChar(0x2026)))) name.chop(1);
  return name.trimmed();
}

// The methods share one pattern: take the page image, let the analyser search, drop what the page
// already has, then write. Those that create blocks or splitters open their CUndoStep only when
// something is left to write, so a fruitless search leaves no empty undo group. A missing image
// ends most of them quietly, while a missing analyser is an error.
class CPageTemplateAnalysis : public IPageTemplateAnalysis {
public:
  explicit CPageTemplateAnalysis(IPageTemplate* page) : m_page(page) {}

  void DetectBlockAtPoint(const Qel::CPoint& point, const Qel::CArray<int>& types) override {
    const std::vector<int> kinds = Kinds(types);
    if (kinds.empty()) return;
    const QImage image = Image();
    if (image.isNull() || !image.rect().contains(point.Q())) return;
    const std::optional<CFoundBlock> found = RequiredAnalyzer().FindBlockAt(image, point.Q(), kinds, Languages());
    // A second click on a block that was already created finds it again; the Covered test keeps it
    // from being created twice.
    if (!found || Covered(found->rect)) return;
    CUndoStep step(Definition().Get());
    Create(*found, image);
  }

  void DetectBlocks(const Qel::CArray<int>& types, const Qel::CArray<Qel::CRect>& region) override {
    const std::vector<int> kinds = Kinds(types);
    if (kinds.empty()) return;
    const QImage image = Image();
    if (image.isNull()) return;
    std::vector<CFoundBlock> found;
    for (const Qel::CRect& rect : region) {
      // normalized() puts a rectangle with swapped corners right, and the intersection cuts off
      // what lies outside the image. A rectangle wholly outside becomes empty and is skipped.
      const QRect area = rect.Q().normalized().intersected(image.rect());
      if (area.isEmpty()) continue;
      // Overlapping rectangles of the region can report the same block more than once, so a block
      // equal to one already in the list is not added again.
      for (const CFoundBlock& block : RequiredAnalyzer().FindBlocks(image, kinds, area, Languages()))
        if (std::find(found.begin(), found.end(), block) == found.end()) found.push_back(block);
    }
    // Coverage is tested for the whole list before the first block is created. Testing inside the
    // creating loop would let a new block suppress its neighbours from the same search.
    std::vector<CFoundBlock> fresh;
    for (const CFoundBlock& block : found)
      if (!Covered(block.rect)) fresh.push_back(block);
    if (fresh.empty()) return;
    CUndoStep step(Definition().Get());
    for (const CFoundBlock& block : fresh) Create(block, image);
  }

  void DetectCheckmarkGroup(const Qel::CUnicodeString& text, bool captions,
                            const Qel::CArray<Qel::CRect>& region) override {
    const QImage image = Image();
    if (image.isNull()) return;
    ITemplateImageAnalyzer& analyzer = RequiredAnalyzer();
    std::vector<QRect> boxes;
    for (const Qel::CRect& rect : region) {
      const QRect area = rect.Q().normalized().intersected(image.rect());
      if (area.isEmpty()) continue;
      for (const CFoundBlock& block : analyzer.FindBlocks(image, {TBT_Checkmark}, area, Languages()))
        if (!Covered(block.rect) && std::find(boxes.begin(), boxes.end(), block.rect) == boxes.end())
          boxes.push_back(block.rect);
    }
    if (boxes.empty()) return;
    // Uniting a null QRect with a rectangle gives that rectangle, so the bounds need no special
    // case for the first box.
    QRect bounds;
    for (const QRect& box : boxes) bounds |= box;
    // The group's box holds its check boxes with a margin of a third of a box.
    const int margin = std::max(2, boxes.front().height() / 3);
    // The first box sets the margin for all: a height of 24 gives 8, a height of 5 gives 1, raised
    // to the minimum of 2. At the page border the margin is cut off by the image.
    bounds = bounds.adjusted(-margin, -margin, margin, margin).intersected(image.rect());
    Qel::CPtr<IDocumentTemplate> definition = Definition();
    QString groupName = text.Q().trimmed();
    // A text that is empty, malformed or already taken is no error: the group is created with an
    // empty name instead.
    if (!IsFreeName(groupName)) groupName.clear();
    CUndoStep step(definition.Get());
    const Qel::CPtr<ITemplateBlock> group = m_page->GetBlocks()->CreateField(TNT_CheckmarkGroup, {bounds}, groupName);
    if (!group) Qel::GenerateInternalError();
    for (const QRect& box : boxes) {
      QString name;
      if (captions) {
        // The name is tested inside the loop, after the earlier boxes have been created, so it is
        // judged against the definition as it stands at that moment and not as it was before the
        // group.
        name = NameOfCaption(analyzer.ReadCaptionAfter(image, box, Languages()));
        if (!IsFreeName(name)) name.clear();
      }
      group->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(box)}, name);
    }
  }

  // Changes nothing in the definition. The answer is not passed through IsFreeName, so it can be
  // empty, already in use or longer than kMaxFieldName, and the caller has to check it before
  // using it as a name.
  Qel::CUnicodeString SuggestFieldName(ITemplateBlock* block) override {
    const Qel::CArray<Qel::CRect> region = OwnBlock(block)->GetRegion();
    const QImage image = Image();
    if (region.empty() || image.isNull()) return {};
    QRect bounds;
    for (const Qel::CRect& rect : region) bounds |= rect.Q();
    return NameOfCaption(RequiredAnalyzer().ReadCaption(image, bounds, Languages()));
  }

  // Collects the block's recognition settings into one CBlockTextReading and lets the analyser
  // read the bounding rectangle of the region. A wrong block type is the caller's error and raises
  // an internal error; a missing image, an empty region or a blank result is reported as text that
  // could not be read.
  Qel::CUnicodeString ReadBlockText(ITemplateBlock* block) override {
    OwnBlock(block);
    const int type = block->GetType();
    if (type != TBT_StaticText && type != TBT_AnchorBarcode) Qel::GenerateInternalError();
    const Qel::CArray<Qel::CRect> region = block->GetRegion();
    const QImage image = Image();
    QRect bounds;
    for (const Qel::CRect& rect : region) bounds |= rect.Q().normalized();
    if (image.isNull() || bounds.isEmpty()) throw Qel::CError("ERR_EN_BLOCK_TEXT_NOT_READ");
    CBlockTextReading reading;
    reading.barcode = type == TBT_AnchorBarcode;
    // Each settings object may be absent for a block; its part of the reading then keeps the
    // defaults of CBlockTextReading.
    if (const Qel::CPtr<IBarcodeRecognitionParams> barcode = GetBlockBarcodeRecognitionParams(block)) {
      reading.barcodeTypes = barcode->GetBarcodeTypes();
      reading.barcodeOrientation = barcode->GetBarcodeOrientation();
    }
    const Qel::CPtr<IFreeBlockSettings> settings = GetFreeBlockSettings(block);
    const std::optional<CFieldLanguage> language = settings ? settings->GetLanguage() : std::nullopt;
    if (language) reading.languages = language->LanguageIds();
    if (const Qel::CPtr<ITextRecognitionParams> text = GetBlockTextRecognitionParams(block)) {
      reading.textType = text->GetTextType();
      reading.textTypeSet = text->GetTextTypeSet();
      reading.charactersApart = text->GetTextOption1();
      reading.severalLines = text->GetTextOption2();
      reading.letterCase = text->GetCharacterCase();
      const Qel::CPtr<FormLayout::IImageProcessingParams> preprocessing = text->GetImageProcessingParams();
      reading.orientation = preprocessing->GetTextOrientation();
      reading.preprocessAmount = preprocessing->GetPreprocessAmount();
      reading.removeSpeckles = preprocessing->GetPreprocessOption1();
      reading.removeLines = preprocessing->GetPreprocessOption2();
    }
    // The block's own language goes first; the definition's languages step in only when the block
    // names none.
    if (reading.languages.empty()) reading.languages = Languages();
    // Trimming comes before the test for emptiness, so a result of nothing but spaces counts as
    // not read.
    const QString text = RequiredAnalyzer().ReadBlockText(image, bounds, reading).trimmed();
    if (text.isEmpty()) throw Qel::CError("ERR_EN_BLOCK_TEXT_NOT_READ");
    return Qel::CUnicodeString(text);
  }

  // The marking belongs to the field, not the block, so a text block without a field is left
  // alone. Any other block type is an internal error.
  void DetectMarking(ITemplateBlock* block) override {
    OwnBlock(block);
    if (block->GetType() != TBT_Text) Qel::GenerateInternalError();
    const Qel::CPtr<ITemplateNode> field = block->GetField();
    const Qel::CArray<Qel::CRect> region = block->GetRegion();
    const QImage image = Image();
    if (!field || region.empty() || image.isNull()) return;
    QRect bounds;
    for (const Qel::CRect& rect : region) bounds |= rect.Q();
    const int marking = RequiredAnalyzer().FindMarking(image, bounds);
    // Written only when it differs from the present marking, so running the detection again on an
    // unchanged form does not modify the field.
    if (marking != GetTextMarking(field.Get())) SetTextMarking(field.Get(), marking);
  }

  void AdjustBlockRegion(ITemplateBlock* block) override {
    const Qel::CArray<Qel::CRect> region = OwnBlock(block)->GetRegion();
    const QImage image = Image();
    if (region.empty() || image.isNull()) return;
    ITemplateImageAnalyzer& analyzer = RequiredAnalyzer();
    Qel::CArray<Qel::CRect> fitted;
    for (const Qel::CRect& rect : region) {
      const QRect fit = analyzer.FitBlock(image, rect.Q().normalized(), block->GetType());
      // Where the analyser finds no fit the old rectangle stays, so the region keeps the number
      // and order of its parts.
      fitted.push_back(fit.isEmpty() ? rect : Qel::CRect(fit));
    }
    // An unchanged region is not set again, which spares the definition a modification that alters
    // nothing.
    if (fitted != region) block->SetRegion(fitted);
  }

  void DetectTable(const Qel::CArray<Qel::CRect>& region) override {
    const QImage image = Image();
    if (image.isNull()) return;
    ITemplateImageAnalyzer& analyzer = RequiredAnalyzer();
    std::optional<CFoundTable> best;
    for (const Qel::CRect& rect : region) {
      const QRect area = rect.Q().normalized().intersected(image.rect());
      if (area.isEmpty()) continue;
      std::optional<CFoundTable> found = analyzer.FindTable(image, area);
      // Of the tables found in the region's rectangles the one with the largest area wins; with
      // equal areas the strict comparison keeps the one found first.
      if (found && (!best || Area(found->rect) > Area(best->rect))) best = std::move(found);
    }
    // An existing table that overlaps the best find ends the operation; the smaller tables found
    // are not tried in its place.
    if (!best || best->rect.isEmpty() || HasTableOver(best->rect)) return;
    CUndoStep step(Definition().Get());
    const Qel::CPtr<ITemplateBlock> block = m_page->GetBlocks()->CreateField(TNT_Table, {Qel::CRect(best->rect)}, {});
    ITableTemplateBlock* table = block ? TableTemplateBlock(block.Get()) : nullptr;
    if (!table) Qel::GenerateInternalError();
    // The rules are in the same coordinates as the table's rectangle, not relative to its corner,
    // which is why its edges are passed as the limits.
    AddSplitters(table->GetVerticalSplitters().Get(), best->columnRules, best->rect.left(), best->rect.right());
    AddSplitters(table->GetHorizontalSplitters().Get(), best->rowRules, best->rect.top(), best->rect.bottom());
  }

  void DetectVerticalSplitters(ITemplateBlock* table) override { DetectSplitters(table, true); }
  void DetectHorizontalSplitters(ITemplateBlock* table) override { DetectSplitters(table, false); }

private:
  // Rules closer than this to a splitter or to the table's edge are that splitter or edge drawn a little off.
  static constexpr int kSplitterTolerance = 3;

  // The width is widened before the multiplication: 50000 by 50000 is 2,500,000,000, more than a
  // 32-bit int can hold.
  static int64_t Area(const QRect& rect) { return int64_t(rect.width()) * rect.height(); }

  // With limits 100 and 500, rules up to 103 and from 497 on count as the table's edges and are
  // dropped. The nearest splitter is asked for again at every rule, so those just added count too:
  // of 200, 202 and 204 the first is added, 202 is dropped as 2 away, and 204 is added as 4 away.
  static void AddSplitters(ITableTemplateSplitters* splitters, const std::vector<int>& rules, int low, int high) {
    for (int rule : rules) {
      if (rule <= low + kSplitterTolerance || rule >= high - kSplitterTolerance) continue;
      const Qel::CPtr<ITableTemplateSplitter> nearest = splitters->FindNearest(rule);
      if (nearest && std::abs(nearest->GetPosition() - rule) <= kSplitterTolerance) continue;
      splitters->Add(rule);
    }
  }

  void DetectSplitters(ITemplateBlock* block, bool vertical) {
    OwnBlock(block);
    ITableTemplateBlock* table = TableTemplateBlock(block);
    if (!table) Qel::GenerateInternalError();
    const QImage image = Image();
    QRect bounds;
    for (const Qel::CRect& rect : block->GetRegion()) bounds |= rect.Q().normalized();
    bounds = bounds.intersected(image.rect());
    if (image.isNull() || bounds.isEmpty()) return;
    const std::vector<int> rules = RequiredAnalyzer().FindRules(image, bounds, vertical);
    const Qel::CPtr<ITableTemplateSplitters> splitters =
        vertical ? table->GetVerticalSplitters() : table->GetHorizontalSplitters();
    const int low = vertical ? bounds.left() : bounds.top(), high = vertical ? bounds.right() : bounds.bottom();
    // Applies the same two tests as AddSplitters, without writing, to learn whether an undo step
    // is worth opening. The two places must be changed together, or a step could be opened for
    // nothing or a new rule be passed over.
    const bool any = std::any_of(rules.begin(), rules.end(), [&](int rule) {
      if (rule <= low + kSplitterTolerance || rule >= high - kSplitterTolerance) return false;
      const Qel::CPtr<ITableTemplateSplitter> nearest = splitters->FindNearest(rule);
      return !nearest || std::abs(nearest->GetPosition() - rule) > kSplitterTolerance;
    });
    if (!any) return;
    CUndoStep step(Definition().Get());
    AddSplitters(splitters.Get(), rules, low, high);
  }

  // Whether a table block of the page overlaps the rectangle.
  bool HasTableOver(const QRect& rect) const {
    // Looks at the page's own list of blocks without descending into children; a single shared
    // pixel counts as an overlap.
    const Qel::CPtr<ITemplateBlocks> blocks = m_page->GetBlocks();
    for (int i = 0; blocks && i < blocks->GetCount(); ++i) {
      const Qel::CPtr<ITemplateBlock> block = blocks->GetAt(i);
      if (block->GetType() != TBT_Table) continue;
      for (const Qel::CRect& part : block->GetRegion())
        if (part.Q().normalized().intersects(rect)) return true;
    }
    return false;
  }

  // Types that cannot be detected are dropped silently and repeated ones kept once, in the
  // caller's order. An empty result makes the detecting methods return before they load the image.
  static std::vector<int> Kinds(const Qel::CArray<int>& types) {
    std::vector<int> kinds;
    for (int type : types)
      if (IsDetectableType(type) && std::find(kinds.begin(), kinds.end(), type) == kinds.end()) kinds.push_back(type);
    return kinds;
  }
  // A page that no longer belongs to a section is reported as a deleted object, not as an internal
  // error.
  Qel::CPtr<IDocumentTemplate> Definition() const {
    const Qel::CPtr<ISectionTemplate> section = m_page->GetSection();
    if (!section) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    return section->GetDefinition();
  }
  QImage Image() const { return m_page->GetImageHolder(IHK_Primary); }
  std::vector<uint16_t> Languages() const {
    std::vector<uint16_t> languages;
    for (uint16_t id : Definition()->GetRecognitionLanguages()) languages.push_back(id);
    if (languages.empty()) languages.push_back(kEnglish);
    return languages;
  }
  // Guards the methods that take a block from outside: a null or deleted block, or one of another
  // page, would be measured against the wrong image. It returns the block so that the call can be
  // chained.
  ITemplateBlock* OwnBlock(ITemplateBlock* block) const {
    if (!block || block->IsDeleted() || block->GetPageTemplate().Get() != m_page.Get()) Qel::GenerateInternalError();
    return block;
  }
  // Validity is tested first, so an empty caption fails without a search in the definition.
  bool IsFreeName(const QString& name) const {
    return IsValidFieldName(name) && !Definition()->GetTemplateNodes()->FindByName(name);
  }
  // Whether a block of the page already holds most of the rectangle.
  bool Covered(const QRect& rect) const {
    // More than half must be covered by one part. For a rectangle of 20 by 10 an overlap of 100 is
    // not enough, since 2 * 100 is not above 200, while 110 is. Parts are not added up: two that
    // cover 40 percent each leave the rectangle uncovered.
    const int64_t area = int64_t(rect.width()) * rect.height();
    bool covered = false;
    std::function<void(ITemplateBlocks*)> walk = [&](ITemplateBlocks* blocks) {
      for (int i = 0; blocks && !covered && i < blocks->GetCount(); ++i) {
        const Qel::CPtr<ITemplateBlock> block = blocks->GetAt(i);
        const int type = block->GetType();
        // Groups, check mark groups, tables and exclusions surround other content, so their own
        // area does not count as a found block. Their children are still visited below, and a
        // check box inside a group does count.
        if (type != TBT_Group && type != TBT_CheckmarkGroup && type != TBT_Table && type != TBT_Exclusion)
          for (const Qel::CRect& part : block->GetRegion()) {
            const QRect common = part.Q().normalized().intersected(rect);
            if (!common.isEmpty() && 2 * int64_t(common.width()) * common.height() > area) covered = true;
          }
        walk(block->GetChildBlocks().Get());
      }
    };
    walk(m_page->GetBlocks().Get());
    return covered;
  }
  // A found field is named by the label printed beside it (a check box's after it, any other's before or above it),
  // as the form's reader knows it; without a readable label that no other field has, it keeps the numbered name.
  void Create(const CFoundBlock& found, const QImage& image) {
    // Both callers have already opened the undo step and discarded covered rectangles, so neither
    // is done here.
    const Qel::CArray<Qel::CRect> region{Qel::CRect(found.rect)};
    const Qel::CPtr<ITemplateBlocks> blocks = m_page->GetBlocks();
    // Must come before the naming and NodeTypeOfFoundBlock: an unbound block has no field to name,
    // and its type would raise an internal error there.
    if (IsUnboundBlockType(found.blockType)) {
      BlockCreation(blocks.Get())->CreateBlock(found.blockType, region);
      return;
    }
    ITemplateImageAnalyzer& analyzer = RequiredAnalyzer();
    QString name =
        NameOfCaption(found.blockType == TBT_Checkmark ? analyzer.ReadCaptionAfter(image, found.rect, Languages())
                                                       : analyzer.ReadCaption(image, found.rect, Languages()));
    if (!IsFreeName(name)) name.clear();
    blocks->CreateField(NodeTypeOfFoundBlock(found.blockType), region, name);
  }

  Qel::CPtr<IPageTemplate> m_page;
};

}  // namespace

// Fits the field blocks of every page in the section to the page's image, one AdjustBlockRegion
// call for each. No common undo group is opened here; a caller that wants one step has to open it
// around the call.
void MatchSectionTemplate(ISectionTemplate* section) {
  if (!section || section->IsDeleted()) Qel::GenerateInternalError();
  const Qel::CPtr<IPageTemplates> pages = section->GetPageTemplates();
  for (int i = 0; i < pages->GetCount(); ++i) {
    const Qel::CPtr<IPageTemplate> page = pages->GetAt(i);
    // A page without image data is passed over before an analysis object is made for it.
    if (page->GetImageData().isEmpty()) continue;
    const Qel::CPtr<IPageTemplateAnalysis> analysis = PageTemplateAnalysis(page.Get());
    // Blocks are gathered first: fitting one changes its collection's order of notification, not its members.
    std::vector<Qel::CPtr<ITemplateBlock>> blocks;
    std::function<void(ITemplateBlocks*)> gather = [&](ITemplateBlocks* list) {
      for (int b = 0; b < list->GetCount(); ++b) {
        const Qel::CPtr<ITemplateBlock> block = list->GetAt(b);
        // A block is taken only when its type is detectable and it has a field, but the descent
        // into its children does not depend on that, so check boxes inside a group are reached.
        if (IsDetectableType(block->GetType()) && block->GetField()) blocks.push_back(block);
        if (const Qel::CPtr<ITemplateBlocks> children = block->GetChildBlocks()) gather(children.Get());
      }
    };
    gather(page->GetBlocks().Get());
    for (const Qel::CPtr<ITemplateBlock>& block : blocks) analysis->AdjustBlockRegion(block.Get());
  }
}

// The shared pointer has no lock, so it may be replaced on the UI thread alone. Passing null
// removes the analyser, after which operations that need it fail with ERR_EN_NO_IMAGE_ANALYZER.
void SetTemplateImageAnalyzer(std::shared_ptr<ITemplateImageAnalyzer> analyzer) {
  if (!IsUIThread()) Qel::GenerateInternalError();
  Analyzer() = std::move(analyzer);
}

Qel::CPtr<IPageTemplateAnalysis> PageTemplateAnalysis(IPageTemplate* page) {
  // A null page or one that is not a persistent object is a programming error; a deleted page can
  // happen in ordinary use and gets an error of its own.
  if (!page || !dynamic_cast<IPersistentObject*>(page)) Qel::GenerateInternalError();
  if (page->IsDeleted()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  return Qel::MakeObject<CPageTemplateAnalysis>(page);
}

}  // namespace FormsController
