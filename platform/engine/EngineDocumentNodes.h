#pragma once
// The content of a document as a tree of nodes: the document itself is the root, below it its fields,
// groups and tables with their rows. Searches read each node's text value on its own.

#include "QelContainers.h"
#include "QelObject.h"
#include "QelString.h"

namespace FormsController {

class IDocumentNode : public virtual Qel::IObject {
public:
  // False when the node has no text value (a group, a table, a field without a value).
  virtual bool GetTextValue(Qel::CUnicodeString& text) const = 0;
  // The nodes below, in order; false when the node has no such collection.
  virtual bool GetChildren(Qel::CArray<Qel::CPtr<IDocumentNode>>& children) const = 0;
  // The rows of a table, or the instances of a repeated group; false when the node has none.
  virtual bool GetSubNodes(Qel::CArray<Qel::CPtr<IDocumentNode>>& subNodes) const = 0;
};

}  // namespace FormsController
