#pragma once
// Moving definition nodes under another parent together with their blocks, and the rules of where a node may go.
// The group and ungroup commands and dragging rows of the definition tree share them.

#include "EngineDefinitions.h"

#include "QelContainers.h"

namespace TemplateNodes {

// A node type of the definition tree; the block types of the same numbers mean other things.
bool IsGroupType(int nodeType);  // group or checkmark group
bool HasInstances(FormsController::ITemplateNode* node);
// Whether the node's parent has a parent; the definition counts as the parent of its sections.
bool HasGrandparent(FormsController::ITemplateNode* node);
// The node's blocks and, for a repeated field, those of its instances.
Qel::CArray<Qel::CPtr<FormsController::ITemplateBlock>> CollectBlocks(FormsController::ITemplateNode* node);
bool IsAncestorOf(FormsController::ITemplateNode* ancestor, FormsController::ITemplateNode* node);
int IndexInParent(FormsController::ITemplateNode* node);
// The nearest section at or above the node (internal error without one).
FormsController::ITemplateNode* FindSectionNode(FormsController::ITemplateNode* node);
// Whether blocks contains one on the same page template as block whose region holds block's region.
bool HasMatchingBlockOfSameType(FormsController::ITemplateBlock* block,
                                const Qel::CArray<Qel::CPtr<FormsController::ITemplateBlock>>& blocks);
// The engine keeps no lock on single nodes of a definition: none is locked.
inline bool IsLocked(FormsController::ITemplateNode*) { return false; }

// Puts the node under the parent (at the end of its children). Its blocks go into the block of the parent that
// encloses them on their page; out of a group they go to the nearest block above them that still belongs to the
// new parent or above it, else onto the page. A node already under the parent keeps its place.
void MoveNodeTo(FormsController::ITemplateNode* node, FormsController::ITemplateNode* parent);

// A checkmark that leaves its checkmark group takes the three values the group holds for its checkmarks.
void CopyCheckmarkGroupParams(FormsController::ITemplateNode* group, FormsController::ITemplateNode* checkmark);

// Whether the node may move under the parent: not into itself or below itself, and a node with blocks only into
// its own section and into a parent whose blocks enclose all of its blocks.
bool CanMoveNodeTo(FormsController::ITemplateNode* node, FormsController::ITemplateNode* parent);

}  // namespace TemplateNodes
