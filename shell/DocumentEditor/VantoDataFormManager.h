#pragma once
// The automatic arrangement of the controls of one data form or sub-form. It works on copies of the controls'
// bounds (each extended by the spacing at the right and the bottom, so neighbours may touch): a control that grows
// pushes aside what stands to its right and below it and moves the later lines by the change of its line's height;
// a dropped group is put beside, above or below the nearest control or into a new line; a new control gets a line
// of its own. The caller reads the new rectangles back and applies them; the controls are never touched here.

#include "QelContainers.h"
#include "QelGeometry.h"

#include <memory>
#include <vector>

// Origin scaled by numerator / denominator rounded half up, size scaled and rounded down.
Qel::CRect ScaleRectByRational(const Qel::CRect& rect, int64_t numerator, int64_t denominator);

class CVantoDataFormManager {
public:
  enum TInsertionSide { IS_Left = 0, IS_Above = 1, IS_Right = 2, IS_Below = 3, IS_FormTop = 4, IS_NewLine = 5 };

  struct CControlLayoutData {
    CControlLayoutData(int key, const Qel::CRect& rect) : m_key(key), m_originalRect(rect), m_rect(rect) {}
    virtual ~CControlLayoutData() = default;
    // -1 marks the placeholder of an insertion.
    int m_key;
    Qel::CRect m_originalRect;
    Qel::CRect m_rect;
    Qel::CArray<int> m_rightNeighbours;
    Qel::CArray<int> m_belowNeighbours;
  };

  // One record per key, in reading order; arrays of different lengths are an internal error.
  CVantoDataFormManager(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& rects);
  // A copy of another arrangement's original rectangles at the scale numerator / denominator (positive).
  CVantoDataFormManager(const CVantoDataFormManager& other, int64_t scaleNumerator, int64_t scaleDenominator);
  CVantoDataFormManager(const CVantoDataFormManager&) = delete;
  CVantoDataFormManager& operator=(const CVantoDataFormManager&) = delete;
  ~CVantoDataFormManager();

  // The control's lower-right corner moves by (dx, dy); the others make room or close up. With resizeSelf the
  // control's own rectangle changes too. Calls add up.
  void MoveControl(int key, int dx, int dy, bool resizeSelf);
  // Moves the controls (already in the arrangement, with their current bounds) as one group to the place found
  // at (x, y).
  void InsertControls(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& rects, int x, int y);
  // The marker of where InsertControls would put the group, and the group's top-left there; an empty rectangle
  // (and position untouched) when there is no place.
  Qel::CRect GetInsertionFeedback(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& rects, int x, int y,
                                  Qel::CPoint& position);
  // Opens a band of rect's height below the line of afterKey (-1: at the top); answers the band's top-left.
  Qel::CSize InsertLine(int afterKey, const Qel::CRect& rect);
  void GetResult(Qel::CArray<int>& keys, Qel::CArray<Qel::CRect>& rects) const;
  // Only the controls whose rectangle differs from the original one.
  void GetChangedControls(Qel::CArray<int>& keys, Qel::CArray<Qel::CRect>& rects) const;
  void ResetArrangement();

  static bool IsBeforeInReadingOrder(const CControlLayoutData& a, const CControlLayoutData& b);
  int GetCount() const { return int(m_list.size()); }
  int GetSpacing() const { return m_spacing; }
  // The arranged rectangle of a control; an unknown key is an internal error.
  Qel::CRect GetRect(int key) const;

private:
  using CRecordPtr = std::unique_ptr<CControlLayoutData>;
  struct CLineExtent {
    int last;
    int top;
    int bottom;
  };
  struct CPlace {
    TInsertionSide side = IS_FormTop;
    int target = -1;  // index into the list
    int offset = 0;
  };

  CControlLayoutData* Find(int key) const;
  int IndexOf(const CControlLayoutData* record) const;
  void SortInReadingOrder();
  void OffsetLayoutData(CControlLayoutData* record, int dx, int dy);
  CLineExtent GetLineExtent(int first) const;
  int FindLineAt(int y) const;
  void ComputeNeighbours(int first, int last);
  void RebuildNeighbours();
  void PushNeighbours(CControlLayoutData* record, int dx, int dy);
  void GrowLayoutData(CControlLayoutData* record, int dx, int dy);
  static Qel::CRect PackGroup(std::vector<CRecordPtr>& group);
  void BuildGroup(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& rects, std::vector<CRecordPtr>& group);
  Qel::CRect VisibleRect(const CControlLayoutData& record) const;
  TInsertionSide GetNearestSide(const Qel::CRect& visible, int x, int y) const;
  CPlace FindInsertionPlace(const Qel::CRect& group) const;

  std::vector<CRecordPtr> m_list;
  Qel::CHashMap<int, CControlLayoutData*> m_layoutData = Qel::CHashMap<int, CControlLayoutData*>(31);
  Qel::CHashSet<int> m_movedControls = Qel::CHashSet<int>(31);
  int m_spacing = 10;
};
