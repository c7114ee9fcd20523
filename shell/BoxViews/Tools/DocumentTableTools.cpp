#include "BoxViews/Tools/DocumentTableTools.h"

#include "BoxViews/Tools/BaseTool.h"

// The table operations are not built yet: a table offers nothing of its own.
std::unique_ptr<CClickOperation> CreateTableCreateToolClick(CDocumentBoxView*, const Qel::CPoint&, unsigned, CBox*) {
  return nullptr;
}

std::unique_ptr<CDragOperation> CreateTableCreateToolDrag(CDocumentBoxView*, const Qel::CPoint&, unsigned, CBox*) {
  return nullptr;
}
