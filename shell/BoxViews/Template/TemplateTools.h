#pragma once
// The block-creation tools of the definition box view, one per block type (and one that gives existing fields a
// region): each is available in the editing mode its blocks belong to, while the section may be edited.

#include "BoxViews/Common/BoxesTool.h"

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

// The tools of a table's grid: available in field-block mode while the view shows a table.
class CTemplateTableTool : public CBoxTool {
public:
  CTemplateTableTool(CTemplateBoxView* view, int commandId);
  bool IsAvailable() override;
  Qel::CUnicodeString GetToolCursor() override { return "PM_STOPCURSOR"; }

protected:
  CTemplateBoxView* m_templateView;
};

// Click a free place of a table to add a column there.
class CTemplateTableColumnCreateTool : public CTemplateTableTool {
public:
  static constexpr int kCommandId = 40500;
  explicit CTemplateTableColumnCreateTool(CTemplateBoxView* view) : CTemplateTableTool(view, kCommandId) {}
  Qel::CUnicodeString GetToolPrompt() override;
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
};

// Alt+click adds a horizontal splitter, Shift+click a vertical one; a drag adds either, or a column range.
class CTemplateTableSplitterAddTool : public CTemplateTableTool {
public:
  static constexpr int kCommandId = 40022;
  explicit CTemplateTableSplitterAddTool(CTemplateBoxView* view) : CTemplateTableTool(view, kCommandId) {}
  bool UsesAltKey() override { return true; }
  Qel::CUnicodeString GetToolPrompt() override;
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
};

// Click a splitter to delete it.
class CTemplateTableSplitterDeleteTool : public CTemplateTableTool {
public:
  static constexpr int kCommandId = 40044;
  explicit CTemplateTableSplitterDeleteTool(CTemplateBoxView* view) : CTemplateTableTool(view, kCommandId) {}
  Qel::CUnicodeString GetToolPrompt() override;
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
};

// Adds the creation tools in the order of the view's tool bar.
void AddTemplateCreateTools(CTemplateBoxView* view);
