#pragma once
// Further blocks of an existing field drawn in the definition box view: a new instance of a repeating field, and a
// block that continues a field's region (taking, for a group, the blocks that lie in the new area). Also the
// rules that linked fields, fixed columns and checkmark groups put on moving blocks, and the checkmark group drawn
// with the checkmark type most of its members have.

#include "BoxViews/Template/TemplateBoxesDragOperation.h"
#include "EngineDefinitionInstances.h"

#include <vector>

class CTemplatePage;

// Whether a field keeps its columns fixed; the engine's tables keep none (always false, also for null).
bool NodeHasFixedColumns(FormsController::ITemplateNode* node);
// The field an instance repeats, else the field itself (null stays null).
Qel::CPtr<FormsController::ITemplateNode> LinkedOrSelf(const Qel::CPtr<FormsController::ITemplateNode>& field);
bool HasLinkedNode(FormsController::ITemplateNode* field);
// The field's own blocks followed by the own blocks of each entry of its block collection.
Qel::CArray<Qel::CPtr<FormsController::ITemplateBlock>> ListFieldBlocks(FormsController::ITemplateNode* field);
// Some block of the list lies on the block's page template and its region holds the block's region.
bool IsInsideAnyBlock(FormsController::ITemplateBlock* block,
                      const Qel::CArray<Qel::CPtr<FormsController::ITemplateBlock>>& blocks);
// Whether the block (with every other block of its field) may join a continuation of the selected block's region.
bool FitsContinuation(FormsController::ITemplateBlock* block, FormsController::ITemplateBlock* selected,
                      const Qel::CArray<Qel::CRect>& region, bool excludeSelected);
// A block leaves its container freely unless the container's field keeps fixed columns or is an instance.
bool MayLeaveParentBlock(FormsController::ITemplateBlock* block);
// A checkmark that left a checkmark group for a container that is none takes the group's checkmark settings.
void TakeGroupCheckmarkSettings(FormsController::ITemplateBlock* block, FormsController::ITemplateNode* oldContainer,
                                FormsController::ITemplateNode* newContainer);
// The checkmark type most members of a checkmark group have, from the counts of types 0, 1 and 2.
int MajorityCheckmarkType(int count0, int count1, int count2);

// What a new instance or a continuation is drawn in: a block of the selected field's parent field on the page,
// holding the point; none when the point lies in no such block. For a field directly in its section the whole
// page is the container (no block).
struct CInstanceContainer {
  bool found = false;
  Qel::CPtr<FormsController::ITemplateBlock> block;
  Qel::CPtr<FormsController::ITemplateBlocks> children;
  Qel::CArray<Qel::CRect> region;
};
CInstanceContainer FindInstanceContainer(CTemplatePage* page, CTemplateBlockBox* selected, const Qel::CPoint& point);

// Draws a further block of the selected field inside its container; the base of both operations below.
class CTemplateFieldBlockDragOperation : public CBoxDragOperation {
public:
  CTemplateFieldBlockDragOperation(CTemplateBoxView* view, const Qel::CPoint& start, CBox* selected,
                                   CTemplatePage* page, CInstanceContainer container);
  bool CanBegin() override { return true; }
  void OnBeginDrag() override;
  void Commit() override;
  Qel::CUnicodeString GetCursorName() override { return "PM_ADD_REGION"; }
  void GetActiveRect(Qel::CRect& rect) override { rect = m_activeRect; }

protected:
  // The drawn rectangle as a region of the page's image; empty when too small or not inside the container.
  Qel::CArray<Qel::CRect> DrawnRegion() const;
  virtual Qel::CPtr<FormsController::ITemplateBlock> CreateBlock(FormsController::ITemplateBlock* selected,
                                                                 const Qel::CArray<Qel::CRect>& region) = 0;
  CTemplateBoxView* m_templateView;
  CBox* m_selected;
  CTemplatePage* m_page;
  CInstanceContainer m_container;
  Qel::CRect m_activeRect;
};

class CCreateNewInstanceDragOperation : public CTemplateFieldBlockDragOperation {
public:
  using CTemplateFieldBlockDragOperation::CTemplateFieldBlockDragOperation;
  Qel::CUnicodeString GetPrompt() override;

protected:
  Qel::CPtr<FormsController::ITemplateBlock> CreateBlock(FormsController::ITemplateBlock* selected,
                                                         const Qel::CArray<Qel::CRect>& region) override;
};

class CContinueBlockRegionDragOperation : public CTemplateFieldBlockDragOperation {
public:
  using CTemplateFieldBlockDragOperation::CTemplateFieldBlockDragOperation;
  ~CContinueBlockRegionDragOperation() override;
  void MoveTo(const Qel::CPoint& point) override;
  void Cancel() override;
  Qel::CUnicodeString GetPrompt() override;
  const std::vector<CBox*>& GetMembers() const { return m_members; }
  // The boxes under the container box (and the levels above it) whose blocks may join the continuation.
  static void CollectContinuationMembers(CTemplateBlockBox* selected, const Qel::CArray<Qel::CRect>& region,
                                         CBox* container, std::vector<CBox*>& members);

protected:
  Qel::CPtr<FormsController::ITemplateBlock> CreateBlock(FormsController::ITemplateBlock* selected,
                                                         const Qel::CArray<Qel::CRect>& region) override;

private:
  void SetMembers(std::vector<CBox*> members);
  std::vector<CBox*> m_members;
};

// Draws a checkmark group: the checkmarks inside join it, and it takes the checkmark type most of them have.
class CCreateRadiogroupBlockOperation : public CCreateTemplateGroupBlockOperation {
public:
  CCreateRadiogroupBlockOperation(CTemplateBoxView* view, const Qel::CPoint& start);
  bool IsMemberCandidate(CTemplateBlockBox* box) const override;
  Qel::CPtr<FormsController::ITemplateBlock> CreateBlock(const Qel::CArray<Qel::CRect>& region) override;
};

// Draws a block that continues the selected field's region.
class CContinueBlockRegionTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9E83;
  explicit CContinueBlockRegionTool(CTemplateBoxView* view, int commandId = kCommandId);
  bool IsAvailable() override;
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;

protected:
  virtual std::unique_ptr<CDragOperation> CreateFieldBlockOperation(const Qel::CPoint& point, CBox* selected,
                                                                    CTemplatePage* page, CInstanceContainer container);
  CTemplateBoxView* m_templateView;
};

// Draws a new instance of the selected repeating field.
class CCreateNewInstanceTool : public CContinueBlockRegionTool {
public:
  static constexpr int kCommandId = 0x9E86;
  explicit CCreateNewInstanceTool(CTemplateBoxView* view);
  bool IsAvailable() override;

protected:
  std::unique_ptr<CDragOperation> CreateFieldBlockOperation(const Qel::CPoint& point, CBox* selected,
                                                            CTemplatePage* page, CInstanceContainer container) override;
};
