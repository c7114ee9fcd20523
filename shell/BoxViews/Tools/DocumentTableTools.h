#pragma once
// The table rules of the document view's tools.

#include "QelGeometry.h"

#include <memory>

class CBox;
class CClickOperation;
class CDragOperation;
class CDocumentBoxView;

// The click of the region tool over a table: the table's own operation at the point (a separator added, deleted
// or a column or row matched), or null when the table offers none there.
std::unique_ptr<CClickOperation> CreateTableCreateToolClick(CDocumentBoxView* view, const Qel::CPoint& point,
                                                            unsigned flags, CBox* box);
// The drag of the region tool over a table where a separator can be added, or null.
std::unique_ptr<CDragOperation> CreateTableCreateToolDrag(CDocumentBoxView* view, const Qel::CPoint& point,
                                                          unsigned flags, CBox* box);
