#pragma once
// Tables on page templates: a table block is divided by vertical splitters into column areas and by horizontal
// splitters into rows. A column is a block of one of the table field's child fields, lying inside the table block
// and spanning one column area over the table's height. Positions are pixels of the page template's image.

#include "EngineDefinitions.h"

namespace FormsController {

class ITableTemplateSplitter : public virtual Qel::IObject {
public:
  // An x for a vertical splitter, a y for a horizontal one.
  virtual int GetPosition() const = 0;
  // Columns on either side of a vertical splitter follow it.
  virtual void SetPosition(int position) = 0;
  virtual bool IsDeleted() const = 0;
};

// The splitters of one direction of a table, ordered by position.
class ITableTemplateSplitters : public INotifySource<ICollectionNotifySink<ITableTemplateSplitter>> {
public:
  virtual int GetCount() const = 0;
  virtual Qel::CPtr<ITableTemplateSplitter> GetAt(int index) const = 0;
  // The splitter whose position is nearest (the lower one on a tie); null when there is none.
  virtual Qel::CPtr<ITableTemplateSplitter> FindNearest(int position) const = 0;
  // The neighbours in position order; null at either end.
  virtual Qel::CPtr<ITableTemplateSplitter> GetNext(ITableTemplateSplitter* splitter) const = 0;
  virtual Qel::CPtr<ITableTemplateSplitter> GetPrevious(ITableTemplateSplitter* splitter) const = 0;
  // A vertical splitter inside a column gives the column the part left of it.
  virtual Qel::CPtr<ITableTemplateSplitter> Add(int position) = 0;
  // Removing a vertical splitter joins its two column areas: the column left of it takes the joined area, and a
  // column right of it loses its block (its field stays).
  virtual void Remove(ITableTemplateSplitter* splitter) = 0;
};

// The columns of a table: the same collection as the table block's child blocks.
class ITableTemplateColumns : public ITemplateBlocks {
public:
  // The column area (between vertical splitters or the table's edges) that holds x, over the table's height.
  virtual Qel::CRect GetColumnRect(int x) const = 0;
  // The column block over x; null when none.
  virtual Qel::CPtr<ITemplateBlock> GetColumnAt(int x) const = 0;
  // A new column field of the block type's kind (3 text, 4 barcode, 5 checkmark, 7 picture) with its block in
  // the column area at x.
  virtual Qel::CPtr<ITemplateBlock> AddNewColumn(int blockType, int x) = 0;
  // A block in the column area at x for a child field of the table field that has no column here yet.
  virtual Qel::CPtr<ITemplateBlock> FitExistingColumn(ITemplateNode* field, int x) = 0;
  // Removes the column block; its field stays.
  virtual void RemoveColumn(ITemplateBlock* column) = 0;
};

class ITableTemplateBlock : public virtual Qel::IObject {
public:
  virtual Qel::CPtr<ITableTemplateColumns> GetColumns() = 0;
  virtual Qel::CPtr<ITableTemplateSplitters> GetVerticalSplitters() = 0;
  virtual Qel::CPtr<ITableTemplateSplitters> GetHorizontalSplitters() = 0;
};

// The table of a block of type 8 of the definition model; null for any other block.
ITableTemplateBlock* TableTemplateBlock(ITemplateBlock* block);

}  // namespace FormsController
