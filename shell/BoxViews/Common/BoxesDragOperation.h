#pragma once
// The click and drag operations every box view shares: selecting the box under a click, zooming by a click or a
// rectangle, selecting by a rubber band, moving the selected boxes, resizing a box by an edge or a corner, and
// adding a rectangle to a box's area or cutting one out. They change the engine only through the view's and the
// boxes' own operations, each edit inside one selection undo step.

#include "BoxViews/Common/BoxRegion.h"
#include "BoxViews/Common/BoxesTool.h"

#include <vector>

class CBox;
class CPage;

// Image pixels of a page that stand for the 3 view pixels a pointer may miss by, at least one each way.
Qel::CSize GetImageTolerance(const CPage* page);

class CBoxActivateOperation : public CBoxClickOperation {
public:
  CBoxActivateOperation(CBoxView* view, const Qel::CPoint& point, bool toggle)
      : CBoxClickOperation(view, point), m_toggle(toggle) {}
  void Execute() override;
  Qel::CUnicodeString GetPrompt() override;

private:
  bool m_toggle;
};

// Zooms in a step at the point, out with Alt held.
class CBoxViewZoomClickOperation : public CBoxClickOperation {
public:
  using CBoxClickOperation::CBoxClickOperation;
  void Execute() override;
  Qel::CUnicodeString GetCursorName() override;
  Qel::CUnicodeString GetPrompt() override;
  bool UsesAltKey() override { return true; }
};

// Zooms to a rectangle drawn on one page.
class CBoxViewZoomDragOperation : public CBoxDragOperation {
public:
  CBoxViewZoomDragOperation(CBoxView* view, const Qel::CPoint& start);
  bool CanBegin() override { return !m_pageRect.IsRectNull(); }
  void GetActiveRect(Qel::CRect& rect) override { rect = m_pageRect; }
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_ZOOM_IN"; }
  Qel::CUnicodeString GetPrompt() override;

private:
  Qel::CRect m_pageRect;
};

// Rubber-band selection: boxes wholly inside the band are selected (table cells on contact); with Control the
// boxes the band passes over change their selection while they are inside it.
class CBoxSelectOperation : public CBoxDragOperation {
public:
  CBoxSelectOperation(CBoxView* view, const Qel::CPoint& start, unsigned flags);
  ~CBoxSelectOperation() override;
  void OnBeginDrag() override;
  void MoveTo(const Qel::CPoint& point) override;
  void Commit() override;
  void Cancel() override;
  void GetActiveRect(Qel::CRect& rect) override;
  Qel::CUnicodeString GetPrompt() override;

private:
  void Walk(CBox* box, const Qel::CRect& band);
  void HoldNotifications(bool hold);

  bool m_addMode;
  // In the order they were met, so that undoing the toggles is the same on every run.
  std::vector<CBox*> m_toggled;
  std::vector<CBox*> m_visitedRoots;
  bool m_holding = false;
};

// Moves the selected boxes together (copies them with Control where the view allows it).
class CBoxMoveOperation : public CBoxDragOperation {
public:
  CBoxMoveOperation(CBoxView* view, const Qel::CPoint& start, bool copyAllowed)
      : CBoxDragOperation(view, start), m_copyAllowed(copyAllowed) {}
  // The content rectangle the box must stay in while it moves; empty for none.
  virtual Qel::CRect GetMoveLimit(CBox* box) = 0;
  void OnBeginDrag() override;
  void AdjustPoint(Qel::CPoint& point) override;
  void DrawShape(Wex::HDC dc) override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override;
  Qel::CUnicodeString GetPrompt() override;

  struct CRecord {
    CBox* box;
    Qel::CRect limit;
    bool copyable;
  };
  const std::vector<CRecord>& GetRecords() const { return m_records; }

private:
  bool m_copyAllowed;
  bool m_copying = false;
  std::vector<CRecord> m_records;
};

// Drags an edge or a corner of a box's area, kept inside its parent and off its children.
class CBoxResizeOperation : public CBoxDragOperation {
public:
  CBoxResizeOperation(CBoxView* view, const Qel::CPoint& start, CBox* box);
  bool CanBegin() override;
  void OnBeginDrag() override;
  void MoveTo(const Qel::CPoint& point) override;
  void DrawShape(Wex::HDC dc) override;
  void GetActiveRect(Qel::CRect& rect) override { rect = m_activeRect; }
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return m_cursorName; }
  Qel::CUnicodeString GetPrompt() override;
  Qel::CUnicodeString GetAdvancedPrompt() override;
  const CBoxRegion& GetWorkingRegion() const { return m_working; }

private:
  CBox* m_box;
  CBoxRegion m_working;
  Qel::CRect m_activeRect;
  Qel::CUnicodeString m_cursorName;
};

// A band added to a box's area, or cut out of it with Alt held.
class CBoxPartChangeOperation : public CBoxDragOperation {
public:
  CBoxPartChangeOperation(CBoxView* view, const Qel::CPoint& start, CBox* box);
  bool CanBegin() override;
  void OnBeginDrag() override;
  void GetActiveRect(Qel::CRect& rect) override { rect = m_activeRect; }
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override;
  Qel::CUnicodeString GetPrompt() override;
  bool UsesAltKey() override { return true; }

private:
  CBox* m_box;
  Qel::CRect m_activeRect;
};

// The cursor of a part of a region (CBoxRegion::TPart): the resize cursors, none for no part.
Qel::CUnicodeString GetPartCursorName(int part);
// The text "w × h mm" of a size in image pixels of a page.
Qel::CUnicodeString GetSizeInMillimetres(const CPage* page, const Qel::CSize& pixels);
