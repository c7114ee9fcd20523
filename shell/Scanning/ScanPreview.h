#pragma once
// The preview of a scan source: the last preview scan, scaled to fit, with the scan area drawn on it as a
// selection that the mouse and the arrow keys move. The selection is held as margins (fractions of the whole
// area from each edge), so that it keeps its place on the page when the window is resized.

#include "QelGeometry.h"
#include "QelString.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>
#include <atomic>

struct CDoubleRect {
  double left = 0, top = 0, right = 0, bottom = 0;
  bool operator==(const CDoubleRect&) const = default;
};

// Margins and the pixel rectangle they give inside an image rectangle.
class CSelectionPositionHelper {
public:
  // Negative margins are an internal error.
  void SetMargins(const CDoubleRect& margins, const QRect& image);
  // From a pixel rectangle; an empty image rectangle leaves the margins as they are.
  void SetFromRect(const QRect& selection, const QRect& image);
  void SetImageRect(const QRect& image) { SetMargins(m_margins, image); }
  const CDoubleRect& Margins() const { return m_margins; }
  const QRect& PixelRect() const { return m_rect; }

private:
  CDoubleRect m_margins;
  QRect m_rect;
};

// Margins of an area (thousandths of an inch) within the whole size; all 0 for a whole size of no extent.
CDoubleRect MarginsFromArea(const Qel::CRect& area, const Qel::CSize& whole);
// The area the margins leave of the whole size, each edge cut to a whole number.
Qel::CRect AreaFromMargins(const CDoubleRect& margins, const Qel::CSize& whole);

// The page as the preview draws it: the image scaled to size in Format_RGB32 (which the painter copies as it is),
// written into shown (its memory used again when it fits). Shrinking averages the source pixels each shown pixel
// covers, on the calling thread (Qt's own scaling hands large images to its thread pool and waits for it); growing
// takes Qt's smooth scaling. A null image or an empty size gives a null image.
void MakeShownImage(const QImage& image, const QSize& size, QImage& shown);
// The same made by more than one thread, where the page allows (a grey page drawn at more than half its size):
// PrepareShownRows readies shown (its memory used again when it fits) and answers whether it does; then each thread
// calls MakeShownRows on shown's memory, taking bands of rows from nextBand until none is left.
bool PrepareShownRows(const QImage& image, const QSize& size, QImage& shown);
void MakeShownRows(const QImage& image, const QSize& size, uchar* shown, qsizetype bytesPerLine,
                   std::atomic<int>& nextBand);

// The memory of a picture the preview showed before, for a preview scan's reader to fill with the next one; a new
// dialog's first preview finds it too. Used on the UI thread only; a preview scan takes it while its reader runs.
QImage& SpareShownImage();

// Letters A-Z, a-z and digits stay; every other character becomes "%" and its code in decimal followed by ";"
// (so that "%32" then "5" cannot be read as another character).
QString MakeSafeFileName(const QString& name);
// Where the preview of a source is kept: <data folder>/Orvyn/ScanManager/10.00/<safe name (kind)>.bmp.
QString PreviewFilePath(const Qel::CUnicodeString& sourceName, int type);

class CPreview : public QWidget {
public:
  // Parts of the selection the mouse can grab.
  enum THit {
    H_None = -1,
    H_TopLeft = 0,
    H_Top,
    H_TopRight,
    H_Left,
    H_Inside,
    H_Right,
    H_BottomLeft,
    H_Bottom,
    H_BottomRight
  };
  enum TDragKind { DK_None = 0, DK_Moved = 1, DK_Resized = 2 };
  enum { Border = 20, Handle = 4 };

  explicit CPreview(QWidget* parent = nullptr);
  // Stores the path and loads the file (a missing or unreadable file leaves no image).
  void SetFile(const QString& path);
  const QString& GetFileName() const { return m_file; }
  void Reload();
  // Shows an image just scanned (the file holds the same).
  void SetImage(const QImage& image);
  // The same with the image already made for showing (MakeShownImage to ImageRectIn(AvailableRect(), size)); shown
  // gets the memory of the picture shown before, to be filled again next time.
  void SetImage(const QImage& image, QImage& shown);
  // The size of the source's whole area (any unit: only its shape counts), for the page a first preview brings.
  void SetExpectedPageSize(const QSize& size);
  // Where the page is drawn: inside the border, scaled to fit, centred.
  QRect AvailableRect() const { return rect().adjusted(Border, Border, -Border, -Border); }
  static QRect ImageRectIn(const QRect& available, const QSize& image);
  bool HasImage() const { return !m_image.isNull(); }
  // The page as it is drawn (see MakeShownImage).
  const QImage& GetShownImage() const { return m_shown; }

  void SetSelection(const CDoubleRect& margins);
  const CDoubleRect& GetMargins() const { return m_selection.Margins(); }
  bool IsChangedByUser() const { return m_changedByUser; }
  int GetDragKind() const { return m_dragKind; }
  const QRect& GetImageRect() const { return m_imageRect; }
  QRect GetSelectionRect() const { return m_selection.PixelRect(); }
  THit HitTest(const QPoint& point) const;
  void SetSizing(bool sizing);
  // The focus-change key: the preview takes the focus, remembering where it was; and gives it back there (to the
  // dialog when that window has it already or is gone).
  void FocusPreview();
  void RestoreFocus();
  bool IsInFocusMode() const { return m_focusMode; }

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void focusOutEvent(QFocusEvent*) override;

private:
  void Layout();
  void ReadySpareShownImage();
  void DragTo(const QPoint& point);
  void Commit();
  void Cancel();
  void UpdateCursor(const QPoint& point);
  QImage m_image;
  // The image scaled once to the size it is drawn at, so that a paint only copies it.
  QImage m_shown;
  qint64 m_shownFrom = 0;
  QSize m_expectedPage;
  QString m_file;
  QRect m_imageRect;
  QRect m_working;
  CSelectionPositionHelper m_selection;
  int m_hit = H_None;
  QPoint m_grabOffset;
  bool m_dragging = false;
  bool m_changedByUser = false;
  int m_dragKind = DK_None;
  bool m_sizing = false;
  bool m_focusMode = false;
  QPointer<QWidget> m_focusBefore;
};
