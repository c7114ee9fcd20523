#pragma once
// The block-creation tools of the definition box view, one per block type (and one that gives existing fields a
// region): each is available in the editing mode its blocks belong to, while the section may be edited.

#include "BoxViews/Tools/BoxesTool.h"

class CTemplateBoxView;

class CTemplateBoxCreateTool : public CBoxTool {
public:
  // A block type, or -1 for a region of an existing field.
  CTemplateBoxCreateTool(CTemplateBoxView* view, int commandId, int blockType);
  bool IsAvailable() override;
  bool UsesAltKey() override { return true; }
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  int GetBlockType() const { return m_blockType; }

private:
  CTemplateBoxView* m_templateView;
  int m_blockType;
};

// Lets the engine find blocks: a click finds the block at the point, a drag those in the rectangle, a drag with
// Shift those of the types picked in a dialog. Available while the section may be edited.
class CTemplateBoxAutodetectTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9D6C;
  explicit CTemplateBoxAutodetectTool(CTemplateBoxView* view);
  bool IsAvailable() override;
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;

private:
  CTemplateBoxView* m_templateView;
};

// Adds the creation tools in the order of the view's tool bar.
void AddTemplateCreateTools(CTemplateBoxView* view);
