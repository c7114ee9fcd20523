#pragma once
// The arrangement of a designed data form: every control keeps its designed rectangle, and a control that needs
// more room than designed pushes aside what stands to its right on its line and moves every line below it down.
// The pushes follow from the designed rectangles, so the result does not depend on the order the growths come in.

#include "QelContainers.h"
#include "QelGeometry.h"

#include <unordered_map>
#include <vector>

class CControl;

// Origin and size multiplied by numerator / denominator, each coordinate rounded toward minus infinity.
Qel::CRect ScaleRectByRational(const Qel::CRect& rect, int64_t numerator, int64_t denominator);

class CVantoDataFormManager {
public:
  // One record per control, in the given order; arrays of different counts are an internal error.
  CVantoDataFormManager(const Qel::CArray<CControl*>& controls, const Qel::CArray<Qel::CRect>& rects);
  // A working copy of another arrangement with every rectangle scaled by the fraction.
  CVantoDataFormManager(const CVantoDataFormManager& other, const Qel::rational& scale);
  ~CVantoDataFormManager();

  // Makes room for the control's rectangle growing by dx to the right and dy downwards (negative amounts count as
  // none). With alsoOrigin off the control keeps its own rectangle and only the others make room.
  void MoveControl(CControl* control, int dx, int dy, bool alsoOrigin);
  // The controls and their rectangles now, in the arrangement's order.
  void GetResult(Qel::CArray<CControl*>& controls, Qel::CArray<Qel::CRect>& rects) const;
  int GetCount() const { return int(m_records.size()); }

private:
  struct CRecord {
    CControl* control = nullptr;
    Qel::CRect designed;
    Qel::CSize growth;
    bool grows = true;
  };
  int IndexOf(const CControl* control) const;

  std::vector<CRecord> m_records;
  std::unordered_map<const CControl*, int> m_index;
};
