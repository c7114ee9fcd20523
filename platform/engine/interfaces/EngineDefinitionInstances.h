#pragma once
// Repeating fields and the checkmark settings of fields.
//
// A repeating field has instances: fields of the same kind and name, each with its own blocks, numbered from 0 in
// the order they were drawn. An instance names the field it repeats as its linked node and lies under the same
// parent, but it is not one of the parent's child nodes: it is reached through the repeated field's block
// collection. The first instance drawn for a field that has blocks takes those blocks as instance 0.
//
// Checkmark fields and checkmark groups carry how their marks are read: a checkmark type (0, 1 or 2) and two
// further settings. A checkmark taken out of its group takes the group's values.

#include "EngineDefinitions.h"

namespace FormsController {

class ICheckmarkSettings : public virtual Qel::IObject {
public:
  virtual int GetCheckmarkType() const = 0;
  virtual void SetCheckmarkType(int type) = 0;
  virtual int GetSecondSetting() const = 0;
  virtual void SetSecondSetting(int value) = 0;
  virtual int GetThirdSetting() const = 0;
  virtual void SetThirdSetting(int value) = 0;
};

class ICheckmarkGroupSettings : public virtual Qel::IObject {
public:
  virtual int GetCheckmarkType() const = 0;
  virtual void SetCheckmarkType(int type) = 0;
  virtual int GetSecondSetting() const = 0;
  virtual void SetSecondSetting(int value) = 0;
  virtual int GetThirdSetting() const = 0;
  virtual void SetThirdSetting(int value) = 0;
};

// The checkmark types a field may have.
constexpr int kCheckmarkTypeCount = 3;

// How the blocks of a field are read.
class IRecognitionParams : public virtual Qel::IObject {
public:
  // The block type of the field's blocks.
  virtual int GetRecognitionBlockType() const = 0;
  // Those of a checkmark field; null for other kinds.
  virtual Qel::CPtr<ICheckmarkSettings> GetCheckmarkSettings() = 0;
  // Those of a checkmark group; null for other kinds.
  virtual Qel::CPtr<ICheckmarkGroupSettings> GetCheckmarkGroupSettings() = 0;
};

class ITemplateNodeLinks : public virtual Qel::IObject {
public:
  // The field this one is an instance of; null for every other node.
  virtual Qel::CPtr<ITemplateNode> GetLinkedNode() const = 0;
  // Whether the node is numbered among the instances of its field.
  virtual bool HasInstanceNumber() const = 0;
  // The instance's number from 0; -1 for a node that is no instance.
  virtual int GetInstanceIndex() const = 0;
  // The instances of a repeated field in the order of their numbers; empty for every other node.
  virtual Qel::CArray<Qel::CPtr<ITemplateNode>> GetBlockCollection() const = 0;
  // How the field's blocks are read; null for sections and the document.
  virtual Qel::CPtr<IRecognitionParams> GetBlockKind() = 0;
};

class ITemplateBlocksInstances : public virtual Qel::IObject {
public:
  // A new instance of the field (or of the field it is an instance of) with a block of the region here. The
  // collection must lie in a block of the field's parent (or on a page of its section when the parent is the
  // section). A field with blocks but no instances first makes those blocks instance 0.
  virtual Qel::CPtr<ITemplateBlock> CreateInstance(ITemplateNode* field, const Qel::CArray<Qel::CRect>& region) = 0;
};

// The definition's own objects answer these; anything else is an internal error.
ITemplateNodeLinks* NodeLinks(ITemplateNode* node);
ITemplateBlocksInstances* BlockInstances(ITemplateBlocks* blocks);
// How the block's field is read; null for a block without field.
Qel::CPtr<IRecognitionParams> GetRecognitionParams(ITemplateBlock* block);

}  // namespace FormsController
