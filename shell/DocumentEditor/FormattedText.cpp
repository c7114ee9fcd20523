/*
 * Lays out a text as rows of glyph clusters, answers caret, word and hit questions from them, and
 * draws them in the site's colours. Layout is lazy: queries call UpdateLayout, which runs
 * LayoutAll when m_layoutValid is false, and CLayoutContext builds the rows of each paragraph.
 * Changes come back as notifications from the text; NoteIntact and Record collect them, and Report
 * has RelayoutChanged replace the affected rows before the site is told. Rows, stop arrays and
 * m_rowWidths describe the same text and must change together. BeginUpdate and EndUpdate put one
 * report in place of many.
 */
#include "FormattedText.h"

#include "Services/MarkColorSettings.h"
#include "QelError.h"
#include "Tools/SelectionUndo.h"
#include "WexGdi.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <map>
#include <mutex>
#include <new>

using namespace FormsController;

namespace {

// Wide enough for any line that is not to wrap, small enough for Qt's fixed-point line widths.
constexpr qreal kFormattedTextNoWrapWidth = 8000000.0;
constexpr uint32_t kFormattedTextUncertainFlag = 0x10000;

// A high surrogate must be followed at once by a low one, and the pair is then skipped as a whole;
// a low surrogate met by itself is therefore alone.
bool FormattedTextHasLoneSurrogate(const QString& s) {
  for (qsizetype i = 0; i < s.size(); ++i) {
    const QChar c = s.at(i);
    if (c.isHighSurrogate()) {
      if (i + 1 >= s.size() || !s.at(i + 1).isLowSurrogate()) return true;
      ++i;
    } else if (c.isLowSurrogate()) {
      return true;
    }
  }
  return false;
}

// Searches strictly after the position, so passing the last result continues the search and -1
// starts at index 0. Returns -1 when no bit is left.
int FormattedTextSetBitAfter(const std::vector<uint8_t>& bits, int position) {
  for (int i = std::max(position + 1, 0); i < int(bits.size()); ++i)
    if (bits[size_t(i)]) return i;
  return -1;
}

// Searches strictly before the position; one beyond the array is first brought back to its end.
// Returns -1 when no bit is left.
int FormattedTextSetBitBefore(const std::vector<uint8_t>& bits, int position) {
  for (int i = std::min(position, int(bits.size())) - 1; i >= 0; --i)
    if (bits[size_t(i)]) return i;
  return -1;
}

QColor FormattedTextColor(Wex::COLORREF c) { return QColor(Wex::GetRValue(c), Wex::GetGValue(c), Wex::GetBValue(c)); }

QPainter::CompositionMode FormattedTextModeOf(int rop2) {
  switch (rop2) {
  case Wex::R2_MASKPEN:
    return QPainter::RasterOp_SourceAndDestination;
  case 14:  // R2_MERGEPENNOT
    return QPainter::RasterOp_SourceOrNotDestination;
  case Wex::R2_XORPEN:
    return QPainter::RasterOp_SourceXorDestination;
  default:
    return QPainter::CompositionMode_SourceOver;
  }
}

}  // namespace

QFont CFontDescription::ToQFont() const {
  QFont font(faceName.Q());
  // A size of zero or less leaves Qt's default point size in place.
  if (size > 0) font.setPointSize(size);
  font.setWeight((style & Bold) ? QFont::Bold : QFont::Normal);
  font.setItalic(style & Italic);
  font.setUnderline(style & Underline);
  return font;
}

namespace {

// Slots of the size of a row, carved from blocks that are never given back; freed slots are used again first.
class CFormatRowPool {
public:
  static CFormatRowPool& Get() {
    static CFormatRowPool* pool = new CFormatRowPool;  // outlives every text, also those destroyed at exit
    return *pool;
  }
  void* Allocate() {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_free) {
      constexpr std::size_t kSlots = 512;
      auto* block = static_cast<std::byte*>(::operator new(kSlots* kSlot));
      // Pushed from the last slot to the first, so the list hands them out in address order and
      // rows made one after the other from a new block lie next to each other.
      for (std::size_t i = kSlots; i-- > 0;) Push(block + i * kSlot);
    }
    CFree* slot = m_free;
    m_free = slot->next;
    return slot;
  }
  void Free(void* slot) {
    std::lock_guard<std::mutex> lock(m_mutex);
    Push(slot);
  }
  // The row size rounded up to the strictest standard alignment, so that every slot of a block is
  // aligned. With an alignment of 16, a row of 200 bytes takes (200 + 15) / 16 * 16 = 208.
  static constexpr std::size_t kSlot =
      (sizeof(CFormatRow) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);

private:
  struct CFree {
    CFree* next;
  };
  // The link lives inside the free slot itself, so a slot's old content is gone once it is pushed.
  // The caller must hold m_mutex.
  void Push(void* slot) { m_free = new (slot) CFree{m_free}; }

  std::mutex m_mutex;
  CFree* m_free = nullptr;
};

}  // namespace

void* CFormatRow::operator new(std::size_t size) {
  // A derived class of another size does not fit the slots and goes to the global heap. The
  // operator delete below makes the same test on the size, and the two must stay alike or memory
  // returns to the wrong place.
  if (size != sizeof(CFormatRow)) return ::operator new(size);
  return CFormatRowPool::Get().Allocate();
}

void CFormatRow::operator delete(void* row, std::size_t size) {
  if (!row) return;
  if (size != sizeof(CFormatRow)) return ::operator delete(row);
  CFormatRowPool::Get().Free(row);
}

// Built from three relative parts: a row starting at 10, a run at 4 in its paragraph and a cluster
// at 2 in its run give 16. Because nothing absolute is stored here, RelayoutChanged can move a
// whole row by changing paraStart alone.
int CFormatCluster::GetPosition() const { return run->row->paraStart + run->itemStart + charIndex; }

// ---- rows

CFormatCluster* CFormatRow::GetClusterAt(int position, bool relative) const {
  const int index = relative ? position : position - paraStart;
  if (index < 0) Qel::GenerateInternalError();
  // Null means that no cluster of this row starts there: the position lies in another row of the
  // paragraph, inside a cluster, or past the row's end. A position in front of the paragraph is a
  // caller's error.
  return index < int(clusterAt.size()) ? clusterAt[size_t(index)] : nullptr;
}

void CFormatRow::Clear() {
  runs.clear();
  size = Qel::CSize(2, 0);
  clusterAt.clear();
}

// Returns the text position whose caret edge is nearest to x, or -1 when that edge is the outer
// end of the row and no cluster follows. With left-to-right clusters at 0 and 10, widths 10 and 8,
// x = 4 gives the first, x = 5 to 13 the second, and x = 14 gives -1.
int CFormatRow::HitTest(int x) const {
  if (runs.empty()) return -1;
  auto run = runs.begin();
  // Runs and clusters stand from left to right, so the last one starting at or before x is the one
  // hit; an x left of them all falls to the first.
  for (auto it = runs.begin(); it != runs.end(); ++it)
    if (!it->clusters.empty() && it->clusters.front().x <= x) run = it;
  auto cluster = run->clusters.begin();
  for (auto it = run->clusters.begin(); it != run->clusters.end(); ++it)
    if (it->x <= x) cluster = it;
  // The left half of a right-to-left cluster is its far end in reading order, so the caret belongs
  // to the cluster on its left, which comes later in the text. If that lies in the previous run,
  // its last cluster answers.
  if (x < cluster->x + cluster->width / 2) {
    if (!run->rightToLeft) return cluster->GetPosition();
    if (cluster != run->clusters.begin()) return std::prev(cluster)->GetPosition();
    if (run == runs.begin()) return -1;
    return std::prev(run)->clusters.back().GetPosition();
  }
  if (run->rightToLeft) return cluster->GetPosition();
  if (std::next(cluster) != run->clusters.end()) return std::next(cluster)->GetPosition();
  if (std::next(run) == runs.end()) return -1;
  return std::next(run)->clusters.front().GetPosition();
}

// The caret stands at the leading edge: the left side of a left-to-right cluster, the right side
// of a right-to-left one. A position where no cluster starts, such as the paragraph's end, gets
// the trailing edge of the visually last run; a row without runs gives 0.
int CFormatRow::GetPositionX(int position) const {
  const int index = position - paraStart;
  if (index >= 0 && index < int(clusterAt.size()) && clusterAt[size_t(index)]) {
    const CFormatCluster* c = clusterAt[size_t(index)];
    return c->run->rightToLeft ? c->x + c->width : c->x;
  }
  if (runs.empty()) return 0;
  const CFormatRun& last = runs.back();
  return last.rightToLeft ? last.clusters.front().x : last.clusters.back().x + last.clusters.back().width;
}

// ---- one layout pass

// Lays paragraphs out into rows with the site's font, and chooses the font of each run as the site would have it
// drawn: its own font when that has every character, else a fallback font found once and kept by the site.
class CLayoutContext {
public:
  explicit CLayoutContext(CFormattedText& text) : m_text(text) {
    m_siteFont = text.m_site->GetFont();
    QEL_ASSERT(m_siteFont);
    m_font = m_siteFont->GetQFont();
    defaultHeight = int(std::ceil(QFontMetricsF(m_font).height()));
  }

  std::vector<std::unique_ptr<CFormatRow>> AddParagraph(const QString& para, int paraStart);

  int defaultHeight = 0;

private:
  void BuildRow(CFormatRow& row, const QTextLine& line, const QString& para, const std::vector<bool>& wordStarts);
  Wex::CFont* ChooseFont(const QString& runText, const QTextLine& line);
  int Covered(Wex::CFont* font, const QString& s);
  QRawFont& RawFont(Wex::CFont* font) {
    auto it = m_rawFonts.find(font);
    if (it == m_rawFonts.end()) it = m_rawFonts.emplace(font, QRawFont::fromFont(font->GetQFont())).first;
    return it->second;
  }

  CFormattedText& m_text;
  Wex::CFont* m_siteFont = nullptr;
  QFont m_font;
  std::map<Wex::CFont*, QRawFont> m_rawFonts;
};

std::vector<std::unique_ptr<CFormatRow>> CLayoutContext::AddParagraph(const QString& para, int paraStart) {
  std::vector<std::unique_ptr<CFormatRow>> rows;
  auto first = std::make_unique<CFormatRow>();
  first->paraStart = paraStart;
  // Only the first row of a paragraph carries its text. AppendRows and RelayoutChanged find that
  // row by its null prevRow and read the paragraph's length or characters from it.
  first->paraText = para;
  // An empty paragraph, one too long to lay out or one with a broken character sequence is one empty row; its
  // characters stay in the text.
  if (para.isEmpty() || para.size() > CFormattedText::MaxParagraphLength || FormattedTextHasLoneSurrogate(para)) {
    first->size = Qel::CSize(2, defaultHeight);
    rows.push_back(std::move(first));
    return rows;
  }
  auto layout = std::make_shared<QTextLayout>(para, m_font);
  QTextOption option;
  // The base direction is fixed, so a paragraph that begins with right-to-left text still starts
  // at the left; only the runs inside it change direction.
  option.setTextDirection(Qt::LeftToRight);
  const bool unlimited = m_text.m_width == CFormattedText::UnlimitedWidth;
  option.setWrapMode(unlimited ? QTextOption::NoWrap : QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout->setTextOption(option);
  // Without the cache Qt drops most of its layout data at endLayout, while BuildRow still asks for
  // glyphs afterwards and DrawRow draws from the same layout each time.
  layout->setCacheEnabled(true);
  layout->beginLayout();
  qreal y = 0;
  for (;;) {
    QTextLine line = layout->createLine();
    if (!line.isValid()) break;
    line.setLineWidth(unlimited ? kFormattedTextNoWrapWidth : qreal(std::max(m_text.m_width, 1)));
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout->endLayout();

  // Word stops: where a word or a run of punctuation begins; a letter next to a digit is no boundary.
  std::vector<bool> wordStarts(size_t(para.size()), false);
  QTextBoundaryFinder words(QTextBoundaryFinder::Word, para);
  // Boundaries in front of a space are left out, so "ab, cd" gets starts at 0, 2 and 4 but none at
  // 3. Position 0 is tested before the finder moves, and toNextBoundary ends the loop with -1.
  for (qsizetype p = 0; p >= 0 && p < para.size(); p = words.toNextBoundary())
    if (words.isAtBoundary() && !para.at(p).isSpace()) wordStarts[size_t(p)] = true;

  CFormatRow* previous = nullptr;
  for (int i = 0; i < layout->lineCount(); ++i) {
    std::unique_ptr<CFormatRow> row = i == 0 ? std::move(first) : std::make_unique<CFormatRow>();
    row->paraStart = paraStart;
    row->prevRow = previous;
    // All rows of a paragraph share one QTextLayout, which lives until the last of them is
    // destroyed.
    row->layout = layout;
    row->lineIndex = i;
    BuildRow(*row, layout->lineAt(i), para, wordStarts);
    previous = row.get();
    rows.push_back(std::move(row));
  }
  return rows;
}

// Works in three steps: cut the line into clusters with their edges on screen, order them from
// left to right, then join neighbours into runs. row.paraStart must already be right, because the
// character flags are read from the text through it.
void CLayoutContext::BuildRow(CFormatRow& row, const QTextLine& line, const QString& para,
                              const std::vector<bool>& wordStarts) {
  const QTextLayout& layout = *row.layout;
  const int from = line.textStart();
  const int to = from + line.textLength();
  row.lineY = qRound(line.y());
  // The arrays are indexed from the paragraph's start, not the row's. A second row holding
  // characters 8 to 14 has 15 entries, the first 8 of them empty, so lookups need no offset for
  // the row.
  row.clusterAt.assign(size_t(to), nullptr);
  row.caretStops.assign(size_t(to), false);
  row.wordStops.assign(size_t(to), false);

  struct CPiece {
    int start, end, left, right;
    bool rtl;
  };
  // The glyphs of one cluster tell where it stands; asking for them is slow, so only clusters whose caret edges
  // Qt cannot tell apart (the first cluster of a run after a change of direction answers the previous run's
  // edge for both) are measured so.
  const auto measure = [&line](CPiece& piece) {
    QRectF box;
    bool rtl = piece.rtl;
    for (const QGlyphRun& glyphs : line.glyphRuns(piece.start, piece.end - piece.start)) {
      box |= glyphs.boundingRect();
      rtl = glyphs.isRightToLeft();
    }
    if (box.isNull()) return;
    piece.left = qRound(box.left()), piece.right = qRound(box.right()), piece.rtl = rtl;
  };
  std::vector<CPiece> pieces;
  bool rtl = false;
  for (int p = from; p < to;) {
    // Characters between which Qt allows no caret stay in one cluster, such as a surrogate pair or
    // a letter with its combining mark.
    int q = p + 1;
    while (q < to && !layout.isValidCursorPosition(q)) ++q;
    int at = p;
    const qreal lead = line.cursorToX(&at, QTextLine::Leading);
    // cursorToX may move the position it is given to a valid one, so it is set again before the
    // second call.
    at = p;
    const qreal trail = line.cursorToX(&at, QTextLine::Trailing);
    if (trail != lead) rtl = trail < lead;  // a cluster without width keeps its neighbour's direction
    CPiece piece{p, q, qRound(std::min(lead, trail)), qRound(std::max(lead, trail)), rtl};
    if (std::abs(trail - lead) < 0.01) measure(piece);
    pieces.push_back(piece);
    row.caretStops[size_t(p)] = true;
    p = q;
  }
  // A word start inside a cluster is dropped, since the caret could not stand there.
  for (int p = from; p < to; ++p)
    if (wordStarts[size_t(p)] && row.caretStops[size_t(p)]) row.wordStops[size_t(p)] = true;
  // Clusters that still overlap on screen were placed wrong by their caret edges: measured by their glyphs.
  {
    std::vector<size_t> byX(pieces.size());
    for (size_t i = 0; i < byX.size(); ++i) byX[i] = i;
    std::stable_sort(byX.begin(), byX.end(), [&](size_t a, size_t b) { return pieces[a].left < pieces[b].left; });
    // Only neighbours that both have a width count as overlapping; touching edges, where one's
    // right equals the other's left, are normal.
    for (size_t k = 1; k < byX.size(); ++k)
      if (pieces[byX[k]].left < pieces[byX[k - 1]].right && pieces[byX[k]].right > pieces[byX[k]].left &&
          pieces[byX[k - 1]].right > pieces[byX[k - 1]].left) {
        measure(pieces[byX[k - 1]]);
        measure(pieces[byX[k]]);
      }
  }

  // Visual order; clusters that sit together in one direction and follow each other in the text form a run.
  std::vector<size_t> order(pieces.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Clusters with the same left edge, for instance ones without width, fall back on reading order,
  // which is reversed for right-to-left text.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (pieces[a].left != pieces[b].left) return pieces[a].left < pieces[b].left;
    return pieces[a].rtl ? pieces[a].start > pieces[b].start : pieces[a].start < pieces[b].start;
  });
  std::vector<std::vector<size_t>> groups;
  for (size_t k = 0; k < order.size(); ++k) {
    const CPiece& cur = pieces[order[k]];
    bool join = false;
    if (!groups.empty()) {
      const CPiece& prev = pieces[groups.back().back()];
      // Going right on screen means going back in right-to-left text. Characters 3, 4, 5 stand
      // there as 5, 4, 3, so the end of 4, which is 5, must equal the start of its left neighbour.
      join = prev.rtl == cur.rtl && (cur.rtl ? cur.end == prev.start : prev.end == cur.start);
    }
    if (!join) groups.emplace_back();
    groups.back().push_back(order[k]);
  }

  int width = 0;
  int visual = 0;
  for (const std::vector<size_t>& group : groups) {
    CFormatRun& run = row.runs.emplace_back();
    // Clusters point to their run, runs to their row, and clusterAt to the clusters. The
    // containers must therefore keep their elements in place while others are appended, and a row
    // must not be copied or moved by value afterwards.
    run.row = &row;
    run.rightToLeft = pieces[group.front()].rtl;
    run.visualIndex = visual++;
    int start = pieces[group.front()].start, end = pieces[group.front()].end;
    // The visually first cluster is the last in the text when the run is right-to-left, so the
    // run's range is taken over the whole group.
    for (size_t index : group) start = std::min(start, pieces[index].start), end = std::max(end, pieces[index].end);
    run.itemStart = start;
    run.font = ChooseFont(para.mid(start, end - start), line);
    for (size_t index : group) {
      const CPiece& piece = pieces[index];
      CFormatCluster& cluster = run.clusters.emplace_back();
      cluster.run = &run;
      cluster.charIndex = piece.start - start;
      cluster.length = piece.end - piece.start;
      cluster.x = piece.left;
      cluster.width = piece.right - piece.left;
      // One flagged character marks the whole cluster. The mark is a copy of the text's flag, so a
      // change of flags needs the row built again.
      for (int c = piece.start; c < piece.end && !cluster.uncertain; ++c)
        cluster.uncertain = (m_text.m_text->GetCharFlags(row.paraStart + c) & kFormattedTextUncertainFlag) != 0;
      row.clusterAt[size_t(piece.start)] = &cluster;
      run.size.cx += cluster.width;
    }
    width += run.size.cx;
  }
  const int height = std::max(int(std::ceil(line.height())), 1);
  for (CFormatRun& run : row.runs) run.size.cy = height;
  // With a layout width of 100, clusters adding up to 104 report 100, and clusters without any
  // width report 2.
  row.size = Qel::CSize(std::min(std::max(width, 2), m_text.m_width), height);
}

// Counts UTF-16 units, not characters, so that callers can compare the result with the string's
// size. A letter and a surrogate pair make 3 units; a font with only the letter covers 1.
int CLayoutContext::Covered(Wex::CFont* font, const QString& s) {
  const QRawFont& raw = RawFont(font);
  int covered = 0;
  for (qsizetype i = 0; i < s.size();) {
    const char32_t ucs4 = s.at(i).isHighSurrogate() && i + 1 < s.size() ? QChar::surrogateToUcs4(s.at(i), s.at(i + 1))
                                                                        : char32_t(s.at(i).unicode());
    const int units = ucs4 > 0xFFFF ? 2 : 1;
    // Separators shown as spaces and format characters need no glyph of their own.
    if (raw.supportsCharacter(uint(ucs4)) || QChar::category(ucs4) == QChar::Other_Format) covered += units;
    i += units;
  }
  return covered;
}

// Tries the cheapest answer first: the site's font, then the fallback fonts already kept, then new
// candidates. The font returned is not owned by the run; it belongs to the site, which must keep
// it as long as rows refer to it.
Wex::CFont* CLayoutContext::ChooseFont(const QString& runText, const QTextLine& line) {
  if (Covered(m_siteFont, runText) == runText.size()) return m_siteFont;
  IFormattedTextSite* site = m_text.m_site;
  std::vector<std::unique_ptr<Wex::CFont>>* fonts = site->GetFallbackFonts();
  if (!fonts) return m_siteFont;
  QString s = runText;
  if (const Qel::CUnicodeSet* missing = site->GetMissingCharacters(false))
    for (QChar& c : s)
      if (missing->Has(c.unicode())) c = u' ';
  for (const auto& font : *fonts)
    if (Covered(font.get(), s) == s.size()) return font.get();
  // Qt's own fallback already found the faces that have these characters: they are the candidates.
  std::unique_ptr<Wex::CFont> best;
  int bestCount = 0;
  QStringList tried;
  for (const QGlyphRun& glyphs : line.glyphRuns()) {
    const QString family = glyphs.rawFont().familyName();
    // A family is tried once, and the site's own family is skipped because it has already failed
    // to cover the run.
    if (family.isEmpty() || tried.contains(family) || family == QRawFont::fromFont(m_font).familyName()) continue;
    tried << family;
    QFont candidateFont = m_font;
    candidateFont.setFamily(family);
    auto candidate = std::make_unique<Wex::CFont>(candidateFont);
    const int count = Covered(candidate.get(), s);
    if (count == s.size()) {
      fonts->push_back(std::move(candidate));
      // The list holds pointers, so the font's address stays the same when the list grows later.
      return fonts->back().get();
    }
    // The first of equally good candidates wins, and one that covers nothing is not kept.
    if (count > bestCount) best = std::move(candidate), bestCount = count;
  }
  Qel::CUnicodeSet* missing = site->GetMissingCharacters(true);
  if (best) {
    const QRawFont raw = QRawFont::fromFont(best->GetQFont());
    // What the best font lacks is noted in the set, so the next run with the same characters has
    // them blanked above and can match this font in the kept list instead of starting a new
    // search.
    for (qsizetype i = 0; i < s.size(); ++i) {
      const QChar c = s.at(i);
      if (c.isSurrogate()) {
        if (c.isHighSurrogate() && i + 1 < s.size() && !raw.supportsCharacter(QChar::surrogateToUcs4(c, s.at(i + 1))))
          missing->Add(c.unicode()), missing->Add(s.at(i + 1).unicode());
        continue;
      }
      if (!raw.supportsCharacter(c) && c.category() != QChar::Other_Format) missing->Add(c.unicode());
    }
    fonts->push_back(std::move(best));
    return fonts->back().get();
  }
  // No candidate covered anything: the characters are noted as missing, apart from spaces, and the
  // run stays with the site's font.
  for (QChar c : s)
    if (!c.isSpace()) missing->Add(c.unicode());
  return m_siteFont;
}

// ---- the formatted text

CFormattedText::CFormattedText(IText* text, IFormattedTextSite* site, bool singleLine)
    : m_text(text), m_singleLine(singleLine), m_site(site) {
  // Both are used without further checks from here on. The site is held as a plain pointer and
  // must outlive this object.
  if (!text || !site) Qel::GenerateInternalError();
  m_charParams = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  m_text->Advise(this, 0);
}

CFormattedText::~CFormattedText() {
  // Ends the notifications first, so that none arrives while the rows are being taken down.
  m_text->Unadvise(this);
  m_pendingChange.reset();
  m_charParams = nullptr;
  m_rows.clear();
}

Qel::CPtr<IUndoStack> CFormattedText::GetUndoStack() { return m_text->GetUndoStack(); }

int CFormattedText::GetLength() const { return m_text->GetLength(); }

bool CFormattedText::IsParagraphSeparator(QChar c) { return c == u'\n' || c == QChar(0x2028) || c == QChar(0xAC); }

// Returns one paragraph more than there are separators, so "a\nb\n" gives "a", "b" and "" and an
// empty text gives one empty paragraph. A TAB is replaced by exactly one space, which keeps
// positions in the paragraph equal to those in the text.
std::vector<QString> CFormattedText::SplitIntoParagraphs(const QString& text) {
  std::vector<QString> paragraphs;
  qsizetype start = 0;
  for (qsizetype i = 0; i <= text.size(); ++i) {
    if (i < text.size() && !IsParagraphSeparator(text.at(i))) continue;
    QString para = text.mid(start, i - start);
    para.replace(u'\t', u' ');
    paragraphs.push_back(std::move(para));
    start = i + 1;
  }
  return paragraphs;
}

QString CFormattedText::ToSingleLine(const QString& text) {
  QString line = text;
  for (QChar& c : line)
    if (c == u'\t' || IsParagraphSeparator(c)) c = u' ';
  return line;
}

std::vector<QString> CFormattedText::CurrentParagraphs() const {
  const QString chars = m_text->GetChars().Q();
  if (m_singleLine) return {ToSingleLine(chars)};
  return SplitIntoParagraphs(chars);
}

void CFormattedText::SetWidth(int width) {
  if (m_singleLine) Qel::GenerateInternalError();
  if (width == m_width) return;
  // Rows that did not wrap look the same at any width that still holds the widest one. With a
  // widest row of 80, going from 200 to 100 keeps the layout and going to 60 drops it.
  if (m_layoutValid && (m_wrapped || width < m_size.cx)) m_layoutValid = false;
  m_width = width;
}

void CFormattedText::UpdateLayout() {
  if (!m_layoutValid) LayoutAll();
}

void CFormattedText::GetLayoutSize(Qel::CSize& size) {
  UpdateLayout();
  size = m_size;
}

void CFormattedText::Reset() {
  m_size = Qel::CSize(0, 0);
  m_rows.clear();
  m_rowWidths.clear();
  // One entry more than there are characters, because the caret may also stand behind the last
  // one. RelayoutChanged and NoteIntact take the laid-out length from this size minus one.
  m_caretStops.assign(size_t(GetLength()) + 1, 0);
  m_wordStops.assign(size_t(GetLength()) + 1, 0);
}

void CFormattedText::SetStop(std::vector<uint8_t>& stops, int position) {
  if (position < 0) return;
  if (size_t(position) >= stops.size()) stops.resize(size_t(position) + 1, 0);
  stops[size_t(position)] = 1;
}

void CFormattedText::LayoutAll() {
  if (m_layoutValid) Qel::GenerateInternalError();
  if (m_singleLine && m_width != UnlimitedWidth) Qel::GenerateInternalError();
  Reset();
  CLayoutContext context(*this);
  const std::vector<QString> paragraphs = CurrentParagraphs();
  int running = 0;
  for (const QString& para : paragraphs) AppendRows(context.AddParagraph(para, running), running);
  m_wrapped = paragraphs.size() < m_rows.size();
  m_layoutValid = true;
  // Tells Report that rows changed outside its own relayout, so that the whole area is repainted
  // at the end of the batch.
  if (m_updating) m_laidOutInBatch = true;
}

// Sets each row's place and merges its stops into the arrays of the whole text; `running` enters
// as the paragraph's start and leaves as the next one's. For "ab\nc", the first paragraph sets
// caret stops 0, 1 and 2 and moves running to 3, one past the separator; the second sets 3 and 4.
void CFormattedText::AppendRows(std::vector<std::unique_ptr<CFormatRow>> rows, int& running) {
  const CFormatRow* paraFirst = nullptr;
  for (size_t i = 0; i < rows.size(); ++i) {
    CFormatRow& row = *rows[i];
    if (!row.prevRow) paraFirst = &row;
    row.paraStart = running;
    row.top = m_size.cy;
    m_size.cx = std::max(m_size.cx, row.size.cx);
    // Counts the rows of each width, so that the widest remaining one is known after a row is
    // removed without looking at them all.
    ++m_rowWidths[row.size.cx];
    m_size.cy += row.size.cy;
    for (size_t bit = 0; bit < row.caretStops.size(); ++bit)
      if (row.caretStops[bit]) SetStop(m_caretStops, running + int(bit));
    for (size_t bit = 0; bit < row.wordStops.size(); ++bit)
      if (row.wordStops[bit]) SetStop(m_wordStops, running + int(bit));
    if (i + 1 == rows.size() || !rows[i + 1]->prevRow) {
      const int end = running + int(paraFirst ? paraFirst->paraText.size() : 0);
      SetStop(m_caretStops, end);
      SetStop(m_wordStops, end);
      running = end + 1;
    }
  }
  for (auto& row : rows) m_rows.push_back(std::move(row));
}

// ---- queries

CFormatRow* CFormattedText::GetRowAtPosition(int position) {
  UpdateLayout();
  if (position < 0 || position > GetLength() || m_rows.empty()) return nullptr;
  // The last row that begins a paragraph at or before the position, then the paragraph's rows.
  auto after = std::upper_bound(m_rows.begin(), m_rows.end(), position,
                                [](int p, const std::unique_ptr<CFormatRow>& row) { return p < row->paraStart; });
  if (after == m_rows.begin()) return nullptr;
  auto last = std::prev(after);
  auto first = last;
  while ((*first)->prevRow) --first;
  for (auto it = first; it != after; ++it)
    if ((*it)->GetClusterAt(position, false)) return it->get();
  // No cluster starts at the position, as at the paragraph's end or inside a cluster; the
  // paragraph's last row answers for it.
  return last->get();
}

// Finds the first row whose bottom lies below y. With rows 20 high, 19 gives the first and 20 the
// second; a y above the text gives the first row, one below it the last.
CFormatRow* CFormattedText::GetRowAtY(int y) {
  UpdateLayout();
  if (m_rows.empty()) return nullptr;
  auto it = std::upper_bound(m_rows.begin(), m_rows.end(), y, [](int value, const std::unique_ptr<CFormatRow>& row) {
    return value < row->top + row->size.cy;
  });
  return it == m_rows.end() ? m_rows.back().get() : it->get();
}

// Returns the first stop after the position, the end of the text included, or -1 when there is
// none. A stop counts only if it is a separator, the end, or the start of a laid-out cluster.
int CFormattedText::GetNextCaretPosition(int position, bool byWord) {
  UpdateLayout();
  const int length = GetLength();
  if (position < 0 || position > length) Qel::GenerateInternalError();
  const std::vector<uint8_t>& stops = byWord ? m_wordStops : m_caretStops;
  for (int q = FormattedTextSetBitAfter(stops, position); q != -1; q = FormattedTextSetBitAfter(stops, q)) {
    if (q >= length) return q == length ? q : -1;
    if (IsLineBreakAt(q)) return q;
    const CFormatRow* row = GetRowAtPosition(q);
    if (row && row->GetClusterAt(q, false)) return q;
  }
  return -1;
}

// The mirror of GetNextCaretPosition: 0 is returned as soon as it is reached, and -1 when the
// position is already 0.
int CFormattedText::GetPrevCaretPosition(int position, bool byWord) {
  UpdateLayout();
  const int length = GetLength();
  if (position < 0 || position > length) Qel::GenerateInternalError();
  const std::vector<uint8_t>& stops = byWord ? m_wordStops : m_caretStops;
  for (int q = FormattedTextSetBitBefore(stops, position);; q = FormattedTextSetBitBefore(stops, q)) {
    if (q <= 0) return q;
    if (q >= length) continue;
    if (IsLineBreakAt(q)) return q;
    const CFormatRow* row = GetRowAtPosition(q);
    if (row && row->GetClusterAt(q, false)) return q;
  }
}

// The range runs to the next word stop, so it takes in the spaces after the word. In "ab, cd",
// position 1 gives 0 to 2 and position 3, the space, gives 2 to 4. Without a later stop the range
// ends with the text.
void CFormattedText::GetWordRange(int position, int& start, int& end) {
  UpdateLayout();
  const bool atStop = position >= 0 && position < int(m_wordStops.size()) && m_wordStops[size_t(position)];
  start = atStop ? position : std::max(FormattedTextSetBitBefore(m_wordStops, position), 0);
  end = FormattedTextSetBitAfter(m_wordStops, position);
  if (end == -1 || end > GetLength()) end = GetLength();
}

// ---- without layout

bool CFormattedText::IsLineBreakAt(int position) const {
  if (position < 0 || position >= GetLength()) Qel::GenerateInternalError();
  // Looks at the stored character, so it also answers true for a separator that a single-line text
  // shows as a space.
  return IsParagraphSeparator(QChar(m_text->GetChars()[position]));
}

uint32_t CFormattedText::GetCharFlags(int position) const {
  // The end of the text is a valid caret position without a character, so it has no flags instead
  // of being passed on.
  if (position == GetLength()) return 0;
  return m_text->GetCharFlags(position);
}

// Starts with the position itself, so a caller looking for the next one must pass the position
// after the current hit; FindPrevUncertain includes its start in the same way.
int CFormattedText::FindNextUncertain(int position) const {
  for (int p = std::max(position, 0); p < GetLength(); ++p)
    if (m_text->GetCharFlags(p) & kFormattedTextUncertainFlag) return p;
  return -1;
}

int CFormattedText::FindPrevUncertain(int position) const {
  for (int p = std::min(position, GetLength() - 1); p >= 0; --p)
    if (m_text->GetCharFlags(p) & kFormattedTextUncertainFlag) return p;
  return -1;
}

void CFormattedText::ClearUncertainFlags(int start, int end) {
  // One report for the whole range, and no layout for each character: the layout is made again anyway.
  const bool batch = !m_updating;
  // Batches do not nest: inside a caller's batch, BeginUpdate would discard its pending change and
  // EndUpdate would close it too early.
  if (batch) BeginUpdate();
  {
    // The group closes with this block, before the report goes out, so the whole range is one step
    // of undo.
    CUndoGroup group(GetUndoStack().Get());
    Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
    for (int p = start; p < end; ++p) {
      m_text->GetCharParams(p, params.Get());
      params->ClearFlags(CF_Uncertain | CF_Suspicious);
      m_text->SetCharParams(p, 1, params.Get(), CF_Uncertain | CF_Suspicious);
    }
  }
  // The clusters hold copies of the flags just cleared, so their rows can no longer be used.
  m_layoutValid = false;
  if (batch) EndUpdate();
}

// Gives the area on the page image behind the cluster at the position and returns the caret
// position after it. At a separator or at the end of the text, the character before is taken; if
// there is none, the rectangle is empty, the page is -1 and 0 is returned.
int CFormattedText::GetCharImageRect(int position, Qel::CRect& rect, int& page) {
  int p = position;
  if (p >= GetLength() || IsLineBreakAt(p)) {
    if (p == 0) {
      rect = Qel::CRect(QRect());
      page = -1;
      return 0;
    }
    --p;
  }
  page = -1;
  QRect united;
  int next = GetNextCaretPosition(p, false);
  if (next == -1) next = GetLength();
  for (int c = p; c < next; ++c) {
    m_text->GetCharParams(c, m_charParams.Get());
    if (page == -1) page = m_charParams->GetPageNumber();
    const QRect r = m_charParams->GetImageRect().Q();
    // The first character decides the page; rectangles on another page cannot be united with it
    // and are left out.
    if (!r.isNull() && m_charParams->GetPageNumber() == page) united |= r;
  }
  rect = Qel::CRect(united);
  return next;
}

// ---- drawing

void CFormattedText::Draw(Wex::CDC& dc) {
  UpdateLayout();
  Qel::CRect clip;
  dc.GetClipBox(&clip);
  if (clip.bottom < 0 || clip.top > m_size.cy) return;
  const int oldMode = dc.SetBkMode(Wex::TRANSPARENT);
  auto from =
      std::upper_bound(m_rows.begin(), m_rows.end(), clip.top,
                       [](int y, const std::unique_ptr<CFormatRow>& row) { return y < row->top + row->size.cy; });
  // Rows are ordered by top, so drawing begins with the first one reaching below the clip's top
  // and stops at the first one starting beneath it.
  for (auto it = from; it != m_rows.end() && clip.bottom >= (*it)->top; ++it) DrawRow(dc, **it, clip);
  dc.SetBkMode(oldMode);
}

void CFormattedText::DrawRow(Wex::CDC& dc, const CFormatRow& row, const Qel::CRect& clip) {
  QPainter* painter = dc.GetPainter();
  if (!painter || row.runs.empty() || !row.layout) return;
  const QTextLine line = row.layout->lineAt(row.lineIndex);
  // The line draws itself at its own y within the paragraph's layout, so the origin makes up the
  // difference: a row at 60 whose line is at 20 needs an origin of 40.
  const QPointF origin(0, row.top - row.lineY);
  std::optional<uint32_t> uncertainColor;

  // Clusters that share their colours are drawn together: one background, one pass over the line's glyphs.
  struct CSegment {
    int left, right;
    Wex::COLORREF text, background;
    int mode;
    bool underline;
  };
  std::vector<CSegment> segments;
  // Goes from right to left, so a cluster joins the last segment when its right edge meets that
  // segment's left: [10, 18) followed by [0, 10) in the same colours becomes [0, 18).
  for (auto run = row.runs.rbegin(); run != row.runs.rend(); ++run) {
    const CFormatCluster& firstCluster = run->clusters.front();
    const CFormatCluster& lastCluster = run->clusters.back();
    if (firstCluster.x >= clip.right || lastCluster.x + lastCluster.width < clip.left) continue;
    for (auto cluster = run->clusters.rbegin(); cluster != run->clusters.rend(); ++cluster) {
      if (cluster->x >= clip.right || cluster->x + cluster->width < clip.left) continue;
      const int position = cluster->GetPosition();
      Wex::COLORREF text = 0, background = 0xFFFFFF;
      int mode = Wex::R2_COPYPEN;
      m_site->GetCharColors(position, text, background, mode);
      if (cluster->uncertain) {
        // Looked up at most once per row, and only when a cluster needs it. It overrides the
        // site's text colour but leaves the background alone.
        if (!uncertainColor) uncertainColor = CMarkColorSettings::Get().UncertainColor.Get();
        text = *uncertainColor;
      }
      const bool underline = m_site->IsCharUnderlined(position);
      CSegment segment{cluster->x, cluster->x + cluster->width, text, background, mode, underline};
      if (!segments.empty()) {
        CSegment& last = segments.back();
        if (last.left == segment.right && last.text == text && last.background == background && last.mode == mode &&
            last.underline == underline) {
          last.left = segment.left;
          continue;
        }
      }
      segments.push_back(segment);
    }
  }
  const int top = row.top, height = row.size.cy;
  for (const CSegment& s : segments) {
    const QRect cell(s.left, top, s.right - s.left, height);
    painter->save();
    painter->setCompositionMode(FormattedTextModeOf(s.mode));
    painter->fillRect(cell, FormattedTextColor(s.background));
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (s.underline)
      painter->fillRect(QRect(s.left, top + height - 1, s.right - s.left, 1), FormattedTextColor(s.text));
    // line.draw paints the whole line every time; the clip limits it to this segment's cell, and
    // so each part appears in its own colour. The background must be filled before it.
    painter->setClipRect(cell, Qt::IntersectClip);
    painter->setPen(FormattedTextColor(s.text));
    // The line draws its own glyphs: glyph runs handed to the painter one by one came out nowhere in the program's
    // form (in its document pane every field not being edited stayed empty), though they did in a lone view.
    line.draw(painter, origin);
    painter->restore();
  }
}

// ---- changes

void CFormattedText::BeginUpdate() {
  // A flag, not a counter, so calls must come in plain pairs. A caller that may already be in a
  // batch has to test m_updating first, as ClearUncertainFlags does.
  m_updating = true;
  m_laidOutInBatch = false;
  m_pendingChange.reset();
}

void CFormattedText::EndUpdate() {
  m_updating = false;
  if (!m_pendingChange) return;
  // Copied and cleared before the report, so that a change made by the site in answer does not
  // meet the old one.
  const CChange change = *m_pendingChange;
  m_pendingChange.reset();
  Report(change);
}

void CFormattedText::Report(const CChange& change) {
  // A bottom of -1 means down to the end of the view's text, so 0 and -1 together repaint
  // everything.
  int top = 0, bottom = -1;
  if (m_layoutValid) RelayoutChanged(top, bottom, change);
  // Reset only after RelayoutChanged has used them; the next change starts from the rows as they
  // are now.
  m_intactPrefix = m_intactSuffix = std::numeric_limits<int>::max();
  m_trackingIntact = false;
  // Laid out whole inside the batch (or not laid out yet): what is shown may have moved anywhere.
  if (m_laidOutInBatch || !m_layoutValid) top = 0, bottom = -1;
  m_laidOutInBatch = false;
  // The band is invalidated before the site hears of the change, when rows that were valid already
  // fit the new text.
  m_site->InvalidateBand(top, bottom);
  m_site->OnTextChanged(change.position, change.end, change.caretToEnd);
}

void CFormattedText::OnChanged(IText*, int position, int count) {
  // Counted as a removal of `count` characters; -1 marks a change that is not about parameters
  // alone.
  NoteIntact(position, count, 0, -1);
  Record({position, -1, false});
}

void CFormattedText::OnInserted(IText*, int start, int end) {
  NoteIntact(start, 0, end - start, -1);
  Record({start, end, true});
}

void CFormattedText::OnRangeChanged(IText*, int start, int end) {
  NoteIntact(start, 0, 0, end);
  Record({start, end, false, true});
}

void CFormattedText::NoteIntact(int position, int removed, int inserted, int paramsEnd) {
  // The notifications replay the changes in order, though the text may already be as the last one left it (a
  // replacement reports its removal after the insertion is made): the length is followed change by change from
  // the length the rows were made for, and what each change left at the start and at the end is kept.
  if (!m_layoutValid) {
    m_intactPrefix = m_intactSuffix = 0;
    return;
  }
  if (!m_trackingIntact) {
    m_trackingIntact = true;
    m_followedLength = int(m_caretStops.size()) - 1;
  }
  // With 10 characters, removing 2 at 3 leaves 3 in front and 10 - 3 - 2 = 5 behind, and the
  // length becomes 8. Inserting 4 at 6 then leaves 8 - 6 = 2 behind; the smaller values, 3 and 2,
  // are kept for the batch.
  const int suffix = paramsEnd >= 0 ? m_followedLength - paramsEnd : m_followedLength - position - removed;
  m_followedLength += inserted - removed;
  m_intactPrefix = std::min(m_intactPrefix, std::max(position, 0));
  m_intactSuffix = std::min(m_intactSuffix, std::max(suffix, 0));
}

void CFormattedText::Record(const CChange& change) {
  if (m_updating) {
    // A later change in the batch replaces this one, so the site is told the position of the last
    // change only.
    m_pendingChange = std::make_unique<CChange>(change);
    return;
  }
  Report(change);
}

QString CFormattedText::LaidOutText(QStringView paragraph) const {
  QString text = paragraph.toString();
  for (QChar& c : text)
    if (c == u'\t' || (m_singleLine && IsParagraphSeparator(c))) c = u' ';
  return text;
}

namespace {

// Whether a paragraph of the text is the one a row was laid out from (TAB shown as a space, and in a single-line
// text every separator too), without making a copy of it.
bool FormattedTextSameParagraph(QStringView raw, const QString& laidOut, bool singleLine) {
  if (raw.size() != laidOut.size()) return false;
  // The common case, a paragraph without a TAB, is settled by one comparison; the loop is for
  // those with replaced characters.
  if (raw == laidOut) return true;
  for (qsizetype i = 0; i < raw.size(); ++i) {
    QChar c = raw[i];
    if (c == u'\t' || (singleLine && CFormattedText::IsParagraphSeparator(c))) c = u' ';
    if (c != laidOut[i]) return false;
  }
  return true;
}

}  // namespace

// Needs rows that were valid before the change. It narrows the text to a window of paragraphs,
// trims those that are still the same, lays out the rest and splices rows, stops and widths. `top`
// receives where the new rows begin, `bottom` where they end, or -1 if everything below must be
// repainted.
void CFormattedText::RelayoutChanged(int& top, int& bottom, const CChange& change) {
  top = bottom = -1;
  const QString chars = m_text->GetChars().Q();
  const int length = int(chars.size());
  const int oldLength = int(m_caretStops.size()) - 1;
  // The changes since the rows were made left [0, prefix) and the last `suffix` characters as they were, so only
  // the paragraphs between those are looked at: a keystroke costs about the same in a long text as in a short one.
  int prefix = std::clamp(m_intactPrefix, 0, std::min(length, oldLength));
  int suffix = std::clamp(m_intactSuffix, 0, std::min(length, oldLength));
  // The two ends must not claim the same characters: with 10 in the shorter text, a prefix of 7
  // cuts a suffix of 5 down to 3.
  if (prefix + suffix > std::min(length, oldLength)) suffix = std::min(length, oldLength) - prefix;
  if (m_singleLine) prefix = suffix = 0;

  // The window of the text now: from the start of the paragraph that holds the first changed character to the
  // separator in front of the first paragraph that lies wholly in the unchanged end, separator included.
  int windowStart = 0;
  // For "aa\nbb\ncc" with X typed between the two b, the prefix is 4 and the suffix 4. This search
  // ends at the first separator and gives a window start of 3; the one below finds the second and
  // gives 7 for the tail.
  for (int i = prefix - 1; i >= 0; --i)
    if (IsParagraphSeparator(chars.at(i))) {
      windowStart = i + 1;
      break;
    }
  int tailFrom = length + 1;  // where the paragraphs known to be unchanged begin; past the end: none
  if (suffix > 0)
    for (int i = std::max(length - suffix, windowStart); i < length; ++i)
      if (IsParagraphSeparator(chars.at(i))) {
        tailFrom = i + 1;
        break;
      }
  const int shift = length - oldLength;
  const bool knownTail = tailFrom <= length;
  std::vector<std::pair<int, int>> paragraphs;  // of the window: start and length
  {
    const int windowEnd = knownTail ? tailFrom - 1 : length;
    int start = windowStart;
    // windowEnd is itself a separator or the end of the text and closes the last paragraph, so the
    // window has at least one, possibly empty.
    for (int i = windowStart; i <= windowEnd; ++i)
      if (i == windowEnd || (!m_singleLine && IsParagraphSeparator(chars.at(i)))) {
        paragraphs.emplace_back(start, i - start);
        start = i + 1;
      }
  }
  const int n = int(paragraphs.size());
  const auto paragraph = [&](int i) {
    return QStringView(chars).mid(paragraphs[size_t(i)].first, paragraphs[size_t(i)].second);
  };
  // The rows of the same window as they were: the index of each paragraph's first row.
  const auto firstRowAt = [this](int position) {
    // All rows of a paragraph share its paraStart, so the lower bound is the first of them.
    return int(std::lower_bound(m_rows.begin(), m_rows.end(), position,
                                [](const std::unique_ptr<CFormatRow>& row, int p) { return row->paraStart < p; }) -
               m_rows.begin());
  };
  const int windowRow = firstRowAt(windowStart);
  // The rows still carry old positions, so the tail's start is shifted back: in the example above,
  // 7 - 1 = 6.
  const int tailRow = knownTail ? firstRowAt(tailFrom - shift) : int(m_rows.size());
  std::vector<int> oldFirst;
  for (int i = windowRow; i < tailRow; ++i)
    if (!m_rows[size_t(i)]->prevRow || oldFirst.empty()) oldFirst.push_back(i);
  const int oldCount = int(oldFirst.size());

  // A change of parameters alone leaves the characters as they are, but the marks of its paragraphs are laid out
  // again: the head and tail stop before them.
  int firstDirty = n, lastDirty = -1;
  if (change.paramsOnly) {
    for (int i = 0; i < n; ++i) {
      const int start = paragraphs[size_t(i)].first, end = start + paragraphs[size_t(i)].second;
      if (end >= change.position && start <= std::max(change.end - 1, change.position))
        firstDirty = std::min(firstDirty, i), lastDirty = std::max(lastDirty, i);
    }
  }
  // Stopping before the last paragraph leaves at least one to lay out, and the search from the end
  // stops at k for the same reason.
  int k = 0;
  while (k < n - 1 && k < oldCount && k < firstDirty &&
         FormattedTextSameParagraph(paragraph(k), m_rows[size_t(oldFirst[size_t(k)])]->paraText, m_singleLine))
    ++k;
  // Walks back through old and new together. If "a", "b", "c" become "a", "x", "b", "c", k is 1,
  // then c and b match from the end and only "x" is laid out, without any old row being removed.
  // The test against k keeps an old paragraph from matching from both ends.
  int oi = oldCount - 1, ni = n - 1;
  while (ni > k && oi >= k && ni > lastDirty &&
         FormattedTextSameParagraph(paragraph(ni), m_rows[size_t(oldFirst[size_t(oi)])]->paraText, m_singleLine))
    --oi, --ni;
  const int m = ni + 1;

  // Rows [headEnd, tailStart) go; the new paragraphs' rows come in their place, and the tail moves along.
  const int headEnd = k < oldCount ? oldFirst[size_t(k)] : tailRow;
  const int tailStart = oi + 1 < oldCount ? oldFirst[size_t(oi + 1)] : tailRow;
  const bool hasTail = tailStart < int(m_rows.size());
  const int oldTailTop = hasTail ? m_rows[size_t(tailStart)]->top : 0;
  const int oldTailPosition = hasTail ? m_rows[size_t(tailStart)]->paraStart : oldLength + 1;
  const int middleStart = k < n ? paragraphs[size_t(k)].first : length + 1;
  // Without a tail, the middle ends one past the text's end, as if a separator stood there, so the
  // end itself has a stop entry.
  const int middleEnd = m < n ? paragraphs[size_t(m)].first : (knownTail ? tailFrom : length + 1);

  CLayoutContext context(*this);
  std::vector<std::unique_ptr<CFormatRow>> fresh;
  for (int i = k; i < m; ++i)
    for (auto& row : context.AddParagraph(LaidOutText(paragraph(i)), paragraphs[size_t(i)].first))
      fresh.push_back(std::move(row));

  int y = headEnd > 0 ? m_rows[size_t(headEnd - 1)]->top + m_rows[size_t(headEnd - 1)]->size.cy : 0;
  top = y;
  // The stops of the middle, new; those of the tail moved by the change of length.
  std::vector<uint8_t> caretMiddle(size_t(std::max(middleEnd - middleStart, 0)), 0);
  std::vector<uint8_t> wordMiddle(caretMiddle.size(), 0);
  const CFormatRow* paraFirst = nullptr;
  for (size_t i = 0; i < fresh.size(); ++i) {
    CFormatRow& row = *fresh[i];
    if (!row.prevRow) paraFirst = &row;
    row.top = y;
    y += row.size.cy;
    const int offset = row.paraStart - middleStart;
    for (size_t bit = 0; bit < row.caretStops.size(); ++bit)
      if (row.caretStops[bit]) caretMiddle[size_t(offset) + bit] = 1;
    for (size_t bit = 0; bit < row.wordStops.size(); ++bit)
      if (row.wordStops[bit]) wordMiddle[size_t(offset) + bit] = 1;
    if (i + 1 == fresh.size() || !fresh[i + 1]->prevRow) {
      const size_t end = size_t(offset + int(paraFirst->paraText.size()));
      if (end < caretMiddle.size()) caretMiddle[end] = wordMiddle[end] = 1;
    }
  }
  // The middle's stops take the old middle's place; the tail is moved once.
  const auto splice = [&](std::vector<uint8_t>& stops, const std::vector<uint8_t>& middle) {
    stops.resize(size_t(oldLength) + 1, 0);
    const int from = std::min(middleStart, oldLength + 1), to = std::min(oldTailPosition, oldLength + 1);
    // In the example with X, the old range 3 to 6 gives way to 4 new entries, so one is inserted
    // at 6 and the copy then overwrites 3 to 6.
    const int grow = int(middle.size()) - (to - from);
    if (grow > 0)
      stops.insert(stops.begin() + to, size_t(grow), 0);
    else if (grow < 0)
      stops.erase(stops.begin() + (to + grow), stops.begin() + to);
    std::copy(middle.begin(), middle.end(), stops.begin() + from);
    stops.resize(size_t(length) + 1, 0);
  };
  splice(m_caretStops, caretMiddle);
  splice(m_wordStops, wordMiddle);
  // The last paragraph's end is the text's end.
  m_caretStops[size_t(length)] = m_wordStops[size_t(length)] = 1;

  const int heightDelta = y - oldTailTop;
  const int positionDelta = middleEnd - oldTailPosition;
  const int freshCount = int(fresh.size());
  // The old rows leave the width counts before they are replaced below. A width that is not found
  // means that rows and counts have come apart.
  for (int i = headEnd; i < tailStart; ++i) {
    const auto width = m_rowWidths.find(m_rows[size_t(i)]->size.cx);
    if (width == m_rowWidths.end()) Qel::GenerateInternalError();
    if (--width->second == 0) m_rowWidths.erase(width);
  }
  for (const auto& row : fresh) ++m_rowWidths[row->size.cx];
  // Typing within a row usually keeps the number of rows, and then they are exchanged in place
  // without shifting the tail in the array.
  if (freshCount == tailStart - headEnd) {
    std::move(fresh.begin(), fresh.end(), m_rows.begin() + headEnd);
  } else {
    m_rows.erase(m_rows.begin() + headEnd, m_rows.begin() + tailStart);
    m_rows.insert(m_rows.begin() + headEnd, std::make_move_iterator(fresh.begin()),
                  std::make_move_iterator(fresh.end()));
  }
  // Top and paraStart are all that needs moving: clusters derive their positions from the row, and
  // a row's own stops are relative to its paragraph.
  if (heightDelta != 0 || positionDelta != 0)
    for (size_t i = size_t(headEnd + freshCount); i < m_rows.size(); ++i) {
      m_rows[i]->top += heightDelta;
      m_rows[i]->paraStart += positionDelta;
    }
  // The tail stayed where it was, so repainting may stop at its top.
  if (hasTail && heightDelta == 0) bottom = y;
  m_size.cx = m_rowWidths.empty() ? 0 : m_rowWidths.rbegin()->first;
  m_size.cy = m_rows.empty() ? 0 : m_rows.back()->top + m_rows.back()->size.cy;
}

Qel::CPtr<IText> CFormattedText::GetTextRange(int start, int end) const { return m_text->CopyRange(start, end); }

void CFormattedText::DeleteText(int start, int end) { m_text->DeleteRange(start, end); }

void CFormattedText::InsertText(int position, IText* source) {
  // A refused insertion leaves the text as it is and tells the caller nothing; one who needs to
  // know asks CanInsertText first.
  if (CanInsertText(position, source->GetChars().Q())) m_text->InsertText(position, source);
}

void CFormattedText::ReplaceText(int start, int end, IText* source) {
  if (CanInsertText(start, source->GetChars().Q())) m_text->ReplaceRange(start, end, source);
}

// Refuses what AddParagraph could only show as an empty row: a paragraph that is too long or has a
// lone surrogate. The pieces are checked as they would be afterwards: "x\ny" put into the middle
// of "abcd" gives "abx" and "ycd", each held to the limit by itself.
bool CFormattedText::CanInsertText(int position, const QString& string) {
  // The paragraph is found from the characters rather than from the rows, so that an insertion inside an update
  // batch needs no layout of the whole text first.
  const QString chars = m_text->GetChars().Q();
  if (position < 0 || position > chars.size()) Qel::GenerateInternalError();
  int start = 0, end = int(chars.size());
  if (!m_singleLine) {
    for (int i = position - 1; i >= 0; --i)
      if (IsParagraphSeparator(chars.at(i))) {
        start = i + 1;
        break;
      }
    for (int i = position; i < chars.size(); ++i)
      if (IsParagraphSeparator(chars.at(i))) {
        end = i;
        break;
      }
  }
  QString para = chars.mid(start, end - start);
  para.insert(position - start, string);
  const std::vector<QString> pieces =
      m_singleLine ? std::vector<QString>{ToSingleLine(para)} : SplitIntoParagraphs(para);
  for (const QString& piece : pieces)
    if (piece.size() > MaxParagraphLength || FormattedTextHasLoneSurrogate(piece)) return false;
  return true;
}
