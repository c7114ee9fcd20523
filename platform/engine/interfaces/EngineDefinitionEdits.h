#pragma once
// What the definition box view edits on page templates beyond the definition model itself: blocks without a field
// (separators, anchors, static texts, anchor barcodes, exclusion areas, pictures that are not read), read-only
// sections, copies of blocks, and blocks moved into groups or onto other page templates. The definition's objects
// implement these interfaces next to their own; the functions below reach them.

#include "EngineDefinitions.h"

namespace FormsController {

// Block kinds beyond those of the definition model.
enum TTemplateBlockTypeMore {
  TBT_Separator = 0,
  TBT_Anchor = 1,
  TBT_StaticText = 2,
  TBT_Barcode = 4,
  TBT_AnchorBarcode = 11,
};
// The kinds of blocks that stand alone, without a field.
bool IsUnboundBlockType(int blockType);

// A section's flag: the blocks of a read-only section are shown but are neither created, changed nor deleted.
enum { SF_ReadOnly = 4 };
bool IsSectionReadOnly(ISectionTemplate* section);
void SetSectionReadOnly(ISectionTemplate* section, bool readOnly);

class ITemplateBlockMoves : public virtual Qel::IObject {
public:
  // Puts the block (with the blocks inside it) at the end of a group's or checkmark group's blocks on the same page
  // template; null puts it on the page itself. A field whose every block then lies in the group's field (or on the
  // page level of its section) moves there too.
  virtual void MoveToGroup(ITemplateBlock* group) = 0;
  // Puts the block (with the blocks inside it) at the end of another page template's own blocks of the same
  // definition, at the same place.
  virtual void MoveToPageTemplate(IPageTemplate* page) = 0;
};

class ITemplateBlocksCreation : public virtual Qel::IObject {
public:
  // A block without field (IsUnboundBlockType) at the end.
  virtual Qel::CPtr<ITemplateBlock> CreateBlock(int blockType, const Qel::CArray<Qel::CRect>& region) = 0;
  // A copy of a block of the definition here, with the region: a block without field is copied as it is; a field's
  // block gets a new field of the same kind, data type and languages, named as asked when that name is free and
  // otherwise by the engine.
  virtual Qel::CPtr<ITemplateBlock> CreateCopy(ITemplateBlock* source, const Qel::CArray<Qel::CRect>& region,
                                               const Qel::CUnicodeString& name) = 0;
};

// A copy of a section of another definition of the same project at the end of the target's sections, with its
// fields, page templates (showing the same images), blocks and rules, as one change (one undo event). Names taken in
// the target get a number. The section's form is arranged anew. A section or definition deleted meanwhile is refused
// (ERR_EN_OBJECT_DELETED).
Qel::CPtr<ISectionTemplate> ImportSection(IDocumentTemplate* target, ISectionTemplate* source);

// The definition's own objects answer these; anything else is an internal error.
ITemplateBlockMoves* BlockMoves(ITemplateBlock* block);
ITemplateBlocksCreation* BlockCreation(ITemplateBlocks* blocks);

}  // namespace FormsController
