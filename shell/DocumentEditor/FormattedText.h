#pragma once
// The laid-out, editable view of one engine text: paragraphs broken into rows, rows into runs of one reading
// direction, runs into clusters (what the caret steps over), kept current through the text's notifications by
// laying out again only the paragraphs that changed. Shaping, bidi, font fallback and line breaking are Qt's
// (QTextLayout over HarfBuzz); this class keeps the rows, stops and positions that the editors build on. It has no
// window: the host reaches it and is reached through IFormattedTextSite.

#include "EngineDocumentTree.h"
#include "Tools/FontDescription.h"
#include "QelGeometry.h"
#include "QelString.h"
#include "WexDefs.h"

#include <QFont>
#include <QString>
#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <memory>
#include <vector>

class QTextLayout;

namespace Wex {
class CDC;
class CFont;
}  // namespace Wex

// The host of a formatted text: its fonts, colours, repainting and what it does after a change.
class IFormattedTextSite {
public:
  virtual ~IFormattedTextSite() = default;
  // Colours of the cluster that begins at position; mode arrives as R2_COPYPEN and is the raster operation the
  // background is combined with (R2_COPYPEN fills, R2_MASKPEN over the window colour leaves it as it is,
  // R2_MERGEPENNOT highlights).
  virtual void GetCharColors(int position, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) = 0;
  // After a change has been laid out: the caret goes to end when caretToEnd, else to position. end is -1 when the
  // change has no end.
  virtual void OnTextChanged(int position, int end, bool caretToEnd) = 0;
  // The layout between the two y coordinates changed; bottom -1 means down to the end.
  virtual void InvalidateBand(int top, int bottom) {
    (void)top;
    (void)bottom;
  }
  virtual Wex::CFont* GetFont() = 0;
  // The fallback fonts found so far, which the site owns and the text appends to; null: no fallback is kept.
  virtual std::vector<std::unique_ptr<Wex::CFont>>* GetFallbackFonts() = 0;
  // Characters no font has; null when there is no set yet and create is false.
  virtual Qel::CUnicodeSet* GetMissingCharacters(bool create) = 0;
  virtual bool IsCharUnderlined(int position) {
    (void)position;
    return false;
  }
};

class CFormatRow;
class CFormatRun;
class CFormattedText;

// The smallest unit the caret steps over and that is drawn by itself.
class CFormatCluster {
public:
  CFormatRun* run = nullptr;
  int charIndex = 0;  // relative to the run's itemStart
  int length = 0;     // characters in the cluster
  bool uncertain = false;
  int x = -1;
  int width = 0;
  int GetPosition() const;
};

// The part of a row in one reading direction, its clusters left to right.
class CFormatRun {
public:
  std::list<CFormatCluster> clusters;
  Qel::CSize size;
  int itemStart = 0;  // relative to the paragraph start
  bool rightToLeft = false;
  Wex::CFont* font = nullptr;  // the site's font or one of its fallback fonts
  int visualIndex = -1;
  CFormatRow* row = nullptr;
};

// One laid-out line.
class CFormatRow {
public:
  CFormatRow() = default;
  CFormatRow(const CFormatRow&) = delete;
  CFormatRow& operator=(const CFormatRow&) = delete;
  // Rows come from a pool of their own, so that the rows of a text lie close together in memory: an edit moves
  // every row below it, and that pass is cheap only when it does not wait for memory at each row.
  static void* operator new(std::size_t size);
  static void operator delete(void* row, std::size_t size);

  // The cluster that begins at position in this row (a text position unless relative), or null.
  CFormatCluster* GetClusterAt(int position, bool relative) const;
  // The text position nearest to x, or -1 beyond the row's end in its reading direction (or without runs).
  int HitTest(int x) const;
  // Where a caret at position stands in this row.
  int GetPositionX(int position) const;
  void Clear();

  std::list<CFormatRun> runs;  // left to right
  Qel::CSize size{2, 0};
  int paraStart = 0;
  QString paraText;  // on a paragraph's first row only
  int top = 0;
  CFormatRow* prevRow = nullptr;
  std::vector<CFormatCluster*> clusterAt;  // by position - paraStart
  std::vector<bool> caretStops;            // by position - paraStart
  std::vector<bool> wordStops;
  // The paragraph's shaped text, shared by its rows, and this row's line in it (-1: no line).
  std::shared_ptr<QTextLayout> layout;
  int lineIndex = -1;
  int lineY = 0;  // the line's y inside the paragraph's layout
};

class CFormattedText : public FormsController::ITextNotification {
public:
  static constexpr int UnlimitedWidth = 0x7FFFFFFF;
  static constexpr int MaxParagraphLength = 0x8000;

  CFormattedText(FormsController::IText* text, IFormattedTextSite* site, bool singleLine);
  ~CFormattedText() override;
  CFormattedText(const CFormattedText&) = delete;
  CFormattedText& operator=(const CFormattedText&) = delete;
  Qel::CUnicodeString GetClassName() const override { return "CFormattedText"; }

  FormsController::IText* GetText() const { return m_text.Get(); }
  Qel::CPtr<FormsController::IUndoStack> GetUndoStack();
  int GetLength() const;
  bool IsSingleLine() const { return m_singleLine; }
  int GetWidth() const { return m_width; }
  void SetWidth(int width);
  void UpdateLayout();
  void InvalidateLayout() { m_layoutValid = false; }
  bool IsLayoutValid() const { return m_layoutValid; }
  bool IsWrapped() const { return m_wrapped; }
  void GetLayoutSize(Qel::CSize& size);
  // The rows of the current layout, top to bottom (no layout is made).
  const std::vector<std::unique_ptr<CFormatRow>>& GetRows() const { return m_rows; }

  // ---- queries (each lays out first)
  CFormatRow* GetRowAtPosition(int position);
  CFormatRow* GetRowAtY(int y);
  int GetNextCaretPosition(int position, bool byWord);
  int GetPrevCaretPosition(int position, bool byWord);
  void GetWordRange(int position, int& start, int& end);
  void Draw(Wex::CDC& dc);

  // ---- without layout
  bool IsLineBreakAt(int position) const;
  uint32_t GetCharFlags(int position) const;
  int FindNextUncertain(int position) const;
  int FindPrevUncertain(int position) const;
  void ClearUncertainFlags(int start, int end);
  int GetCharImageRect(int position, Qel::CRect& rect, int& page);

  // ---- changes and update batches
  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return m_updating; }
  Qel::CPtr<FormsController::IText> GetTextRange(int start, int end) const;
  void DeleteText(int start, int end);
  void InsertText(int position, FormsController::IText* source);
  void ReplaceText(int start, int end, FormsController::IText* source);
  bool CanInsertText(int position, const QString& string);

  // ---- ITextNotification
  void OnChanged(FormsController::IText* source, int position, int count) override;
  void OnInserted(FormsController::IText* source, int start, int end) override;
  void OnRangeChanged(FormsController::IText* source, int start, int end) override;

  // Paragraphs as the layout sees them: TAB as a space; cut at LF, U+2028 and U+00AC.
  static std::vector<QString> SplitIntoParagraphs(const QString& text);
  static QString ToSingleLine(const QString& text);
  static bool IsParagraphSeparator(QChar c);

private:
  friend class CLayoutContext;
  struct CChange {
    int position = 0;
    int end = -1;
    bool caretToEnd = false;
    bool paramsOnly = false;  // only the parameters of [position, end) changed
  };

  void Reset();
  void LayoutAll();
  std::vector<QString> CurrentParagraphs() const;
  QString LaidOutText(QStringView paragraph) const;
  void Record(const CChange& change);
  void NoteIntact(int position, int removed, int inserted, int paramsEnd);
  void RelayoutChanged(int& top, int& bottom, const CChange& change);
  void AppendRows(std::vector<std::unique_ptr<CFormatRow>> rows, int& running);
  void Report(const CChange& change);
  void DrawRow(Wex::CDC& dc, const CFormatRow& row, const Qel::CRect& clip);
  void SetStop(std::vector<uint8_t>& stops, int position);
  int SeparatorAfter(const CFormatRow* row) const;

  Qel::CPtr<FormsController::IText> m_text;
  int m_width = UnlimitedWidth;
  bool m_singleLine = false;
  IFormattedTextSite* m_site = nullptr;
  Qel::CSize m_size;
  std::vector<std::unique_ptr<CFormatRow>> m_rows;
  // How many rows have each width: the text's width after an edit is the largest, without looking at every row
  // when the widest one changed.
  std::map<int, int> m_rowWidths;
  // One byte a position rather than one bit: an edit moves the stops behind it with one memmove.
  std::vector<uint8_t> m_caretStops;
  std::vector<uint8_t> m_wordStops;
  bool m_layoutValid = false;
  bool m_wrapped = false;
  Qel::CPtr<FormsController::ICharParams> m_charParams;
  bool m_updating = false;
  std::unique_ptr<CChange> m_pendingChange;
  bool m_laidOutInBatch = false;  // the whole text was laid out inside the current batch
  // Since the rows were last brought current: how many characters at the start and at the end no change touched.
  int m_intactPrefix = 0x7FFFFFFF;
  int m_intactSuffix = 0x7FFFFFFF;
  bool m_trackingIntact = false;
  int m_followedLength = 0;
};
