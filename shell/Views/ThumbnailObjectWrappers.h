#pragma once
// What the batch thumbnail view keeps of each document and page: geometry, hit-testing, keyboard neighbours and
// drop positions, computed without calling the engine while painting.

#include "EngineObjects.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class CBaseDataSource;
class CDocumentWrapper;
class CThumbnailImagesStorage;
class QPainter;

// The values of the view that the thumbnail geometry reads.
struct CThumbnailMetrics {
  int squareSize = 128;  // S, the thumbnail side
  int captionFontHeight = 0;
  int labelFontHeight = 0;
  int contentWidth = 0;
  int layoutDeferral = 0;  // while above 0 documents are not re-stacked
  // The view's picture cache: loaded documents subscribe it to their pages. None outside a view.
  CThumbnailImagesStorage* images = nullptr;
  // Told when a document's or page's selected flag changes.
  std::function<void()> selectionChanged;

  int CellWidth() const { return squareSize + 12; }
  int CellHeight() const { return squareSize + 13 + 2 * labelFontHeight; }
  // The cell less the image margins: left 5, top 5, right 7, bottom 8 + 2 label lines.
  QRect ImageArea(const QRect& cell) const;
};

// Header part codes of a document block.
enum EThumbnailHit {
  THH_HeaderGap = 0,
  THH_Band = 1,
  THH_Icon = 2,
  THH_Caption = 3,
  THH_Nothing = 4,
  THH_Number = 5,
  THH_Label1 = 6,
  THH_Label2 = 7,
  THH_Pages = 8,
  THH_Bottom = 10,
  THH_Block = 10,
  THH_Outside = 12,
};

// Two label lines of a document header, addressed by the header part codes 6 and 7.
class CThumbnailLabel {
public:
  QString text[2];
  bool present[2] = {false, false};
  bool truncated[2] = {false, false};
  // 6 or 7 resets one line, 10 or 11 both; any other code is an internal error.
  void Reset(int code);
};

// What drawing a document block needs of the view.
struct CThumbnailPaintContext {
  QFont captionFont, labelFont;
  bool focused = false;                                      // the view has the keyboard focus
  QRect visible;                                             // content coordinates
  std::function<bool(FormsController::IDocument*)> inScope;  // false: drawn on the button face
  std::function<bool(int64_t)> isMarked;                     // pages the batch editor marks
  std::function<QString(int64_t)> exceptionNote;             // the note of a document sent to exceptions, or empty
  QColor labelColor;
  QImage headerIcons;  // 16 × 16 cells, alpha
  QImage markIcons;    // 24 × 24 cells: 0 missing items, 1 rubbish page
};

// Where a drag would put its objects.
class CThumbnailDropPosition {
public:
  enum { None = 0, AfterLastDocument = 1, BetweenDocuments = 2, InDocument = 3 };
  int kind = None;
  int document = -1;
  int page = -1;
  int row = 0;
  int column = 0;

  static CThumbnailDropPosition InPages(int document, int page, int row, int column) {
    return {InDocument, document, page, row, column};
  }
  void SetDocument(int documentPosition);
  void SetDocumentAndPage(int documentPosition, int pageIndex);
  void Assign(const CThumbnailDropPosition& other);
  bool Equals(const CThumbnailDropPosition& other) const;
};

class CPageWrapper {
public:
  CPageWrapper(FormsController::IPage* page, CDocumentWrapper* document);
  FormsController::IPage* GetPage() const { return m_page.Get(); }
  CDocumentWrapper* GetDocument() const { return m_document; }
  // Captions and tips from the engine.
  void Load();
  void SetSelected(bool on);
  // One line per missing entry.
  QString GetMissingItemsTip() const;
  void Draw(QPainter& painter, const CThumbnailPaintContext& context, bool unavailable);

  int index = 0;
  bool selected = false;
  bool rubbish = false;
  QRect cell;
  QString caption1, caption2;
  bool caption1Truncated = false, caption2Truncated = false;
  QString tips[2];
  QRect markRect;
  struct CMissingEntry {
    int64_t itemId = 0;
    bool left = false;
    int count = 0;
  };
  std::vector<CMissingEntry> missing;

  // Mark icon under a point: 0 missing items, 1 rubbish page, 3 none.
  int HitTestMark(const QPoint& point) const;
  QRect MarkIconRect(int icon) const;

private:
  Qel::CPtr<FormsController::IPage> m_page;
  CDocumentWrapper* m_document;
};

class CDocumentWrapper {
public:
  CDocumentWrapper(const CThumbnailMetrics* metrics, FormsController::IDocument* document);
  ~CDocumentWrapper();
  CDocumentWrapper(const CDocumentWrapper&) = delete;
  CDocumentWrapper& operator=(const CDocumentWrapper&) = delete;

  FormsController::IDocument* GetDocument() const { return m_document.Get(); }
  const CThumbnailMetrics& Metrics() const { return *m_metrics; }
  int64_t GetKey() const { return m_key; }
  int GetIndex() const { return m_index; }
  void SetIndex(int index) { m_index = index; }
  bool IsLoaded() const { return m_loaded; }
  int GetPageCount() const { return int(m_pages.size()); }
  CPageWrapper* GetPage(int position) const;
  int FindPage(int64_t pageId) const;
  int GetIconIndex() const { return m_iconIndex; }
  const QString& GetNumber() const { return m_number; }
  const QString& GetCaption() const { return m_caption; }
  // The caption did not fit its room at the last painting: it was shown shortened, the whole text goes in a tip.
  bool IsCaptionCut() const { return m_captionCut; }
  bool IsSelected() const { return m_selected; }
  void SetSelected(bool on);
  // Draws the block: visible page cells, the background between them, then the header.
  void Draw(QPainter& painter, const CThumbnailPaintContext& context);
  QRect GetFocusRect() const;
  CThumbnailLabel& Labels() { return m_labels; }
  const CThumbnailLabel& Labels() const { return m_labels; }

  void Load();
  void Unload();
  // The engine dropped the subscriptions (its project closed): nothing to end.
  void ForgetSubscription() { m_advisedPages = nullptr; }
  // Page marks and label lines from the document's assembling errors.
  void BuildAssemblyMarks();

  // Geometry.
  void SetTop(int top) { m_top = top; }
  void Relayout();
  void SetTextWidths(int caption, int number) {
    m_captionWidth = caption;
    m_numberWidth = number;
  }
  int GetTop() const { return m_top; }
  int GetWidth() const { return m_width; }
  int GetBandHeight() const { return m_band; }
  int GetHeaderHeight() const { return m_header; }
  int GetPagesHeight() const { return m_pagesHeight; }
  int GetTotalHeight() const { return m_total; }
  int GetColumns() const;
  QRect GetCellRect(int page) const;
  QRect GetCaptionRect(int page, int line) const;
  QRect GetHeaderPartRect(int code) const;

  // Hit-testing and navigation.
  int HitTestHeader(const QPoint& point) const;
  int NearestPage(const QPoint& point) const;
  int PageAt(const QPoint& point) const;
  int NextPage(int i) const;
  int PreviousPage(int i) const;
  int PageAbove(int i, int column) const;
  int PageBelow(int i, int column) const;
  int ColumnOf(int i) const { return i % GetColumns(); }

  CThumbnailDropPosition GetDropPosition(const QPoint& point, const CBaseDataSource* source) const;
  QRect GetInsertionMarkRect(const CThumbnailDropPosition& position) const;

private:
  QString BuildRuleLine() const;
  void DrawHeader(QPainter& painter, const CThumbnailPaintContext& context);

  const CThumbnailMetrics* m_metrics;
  Qel::CPtr<FormsController::IDocument> m_document;
  // The page collection the view's picture cache is subscribed to, from the first load on.
  Qel::CPtr<FormsController::IDocumentPages> m_advisedPages;
  bool m_selected = false;
  // The caption is written in the text colour (a definition, or undefined), else in grey; kept from the load so
  // that painting never asks the engine.
  bool m_defined = false;
  QString m_caption;
  bool m_captionCut = false;
  int64_t m_key;
  int m_index;
  std::vector<std::unique_ptr<CPageWrapper>> m_pages;
  bool m_loaded = false;
  int m_iconIndex = 8;
  CThumbnailLabel m_labels;
  QString m_number;
  int m_top = 0, m_width = 0, m_band = 0, m_captionFont = 0, m_line1 = 0, m_line2 = 0, m_header = 0, m_pagesHeight = 0,
      m_total = 0, m_captionWidth = 0, m_numberWidth = 0;
};

class CDocumentWrapperList {
public:
  explicit CDocumentWrapperList(const CThumbnailMetrics* metrics) : m_metrics(metrics) { m_map.reserve(31); }

  int GetCount() const { return int(m_wrappers.size()); }
  CDocumentWrapper* GetAt(int position) const;
  int IndexOf(int64_t key) const { return m_map.value(key, -1); }
  int Next(int position) const;
  int Previous(int position) const;

  void Build(FormsController::IBatch* batch);
  int Insert(const std::vector<FormsController::IDocument*>& documents);
  int Remove(const std::vector<FormsController::IDocument*>& documents);
  int Update(const std::vector<FormsController::IDocument*>& documents);
  void Clear();
  void ForgetSubscriptions() {
    for (auto& wrapper : m_wrappers) wrapper->ForgetSubscription();
  }

  void Restack(int position);
  void RelayoutAll();
  int FindAt(int y) const;

private:
  void RebuildMap();

  const CThumbnailMetrics* m_metrics;
  std::vector<std::unique_ptr<CDocumentWrapper>> m_wrappers;
  QHash<int64_t, int> m_map;
};

// The veil laid over a marked or selected page: the frame colour darkened while all its channels are light.
QColor ThumbnailVeilColor(QColor frame);

// Cell painting that the thumbnail panes share, in the painter's coordinates.
// The frame of a picture: grey, or the highlight colour for a selected cell in a pane with the keyboard focus.
QColor ThumbnailFrameColor(bool selected, bool focused);
// The cell's background, a one-pixel frame round the picture rectangle and a two-pixel shadow below and right.
void DrawThumbnailFrame(QPainter& painter, const QRect& cell, const QRect& image, const QColor& background,
                        const QColor& frame);
// The picture into its rectangle: none is a button-face square, another size is stretched, the same size copied.
void DrawThumbnailPicture(QPainter& painter, const QRect& image, const QImage* bitmap);
// The translucent veil of a selected or marked picture.
void DrawThumbnailVeil(QPainter& painter, const QRect& image, const QColor& frame, int alpha);
// One line, shortened with an ellipsis to the rectangle; answers whether it had to be shortened.
bool DrawThumbnailText(QPainter& painter, const QRect& rect, const QString& text, Qt::Alignment alignment);

// Rubber bands of the thumbnail panes, in content coordinates. How far to scroll when the band's free corner
// passes an edge of the visible rectangle: a fifth of the visible size towards it, within the content.
QPoint RubberBandScroll(const QRect& visible, const QPoint& point, const QSize& content);
// What an entry's selection does as the band moves: +1 select, -1 deselect, 0 nothing. An entry entering the
// band is selected (with Ctrl a selected one is deselected); one leaving it is deselected (with Ctrl, selected).
int RubberBandChange(bool inOld, bool inNew, bool selected, bool ctrl);

// The largest multiple of step not above value.
int AlignDown(int value, int step);
QPoint ClampPoint(const QPoint& point, const QRect& rect);
