#pragma once
// The box view of the definition editor's page-layout pane: the page templates of one section of a document
// definition, each with the boxes of its blocks. It follows the definition's page-template collection, switches
// between editing the blocks of fields and editing anchors, moves, copies, deletes and duplicates blocks, orders
// page templates, and tells whether a field dragged from the editor's tree may be dropped on a page.

#include "BoxViews/Common/BoxesTool.h"
#include "BoxViews/Common/BoxView.h"
#include "EngineDefinitionEdits.h"
#include "Shared/CollectionNotifyImpl.h"
#include "WexDataTransfer.h"

#include <memory>
#include <optional>
#include <vector>

class CPersistentObjectDataSource;
class CTemplateBlockBox;
class CTemplatePage;

// What the view needs of the page-layout pane of the definition editor that holds it.
class ITemplateBoxViewHost {
public:
  virtual ~ITemplateBoxViewHost() = default;
  // The block mode or the number of tables changed: the pane shows the tool-bar bands that fit.
  virtual void UpdateToolBarBands() {}
  // Warns when rules use the fields; false when the user declines. Deletes nothing itself.
  virtual bool DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& nodes) = 0;
  // Shows the object in the editor's other panes; null clears what they show.
  virtual void SyncSelection(Qel::IObject*) {}
  // Asks for the image file that replaces a page's image (the program's open-image dialog); empty: cancelled.
  virtual Qel::CUnicodeString ChooseImageFile() { return {}; }
};

// The block type of a field: the node type's block kind. Sections, the document and unknown kinds are internal
// errors.
int GetNodeBlockType(FormsController::ITemplateNode* node);
// The number of blocks a field has.
int CountNodeBlocks(FormsController::ITemplateNode* field);
// The position of a page template in its section, or -1.
int FindIndexInParentCollection(FormsController::IPageTemplate* page);
// Whether a field needs no region drawn for it: it has blocks already, or it is a kind that is not drawn.
bool TemplateNodeNeedsNoRegion(FormsController::ITemplateNode* field);
// A rectangle of a page of resolution den on a page of resolution num, scaled about the point: its corner and its
// size each rounded to the nearest pixel.
Qel::CRect ScaleRectAboutPoint(const Qel::CRect& rect, const Qel::CSize& num, const Qel::CSize& den,
                               const Qel::CPoint& origin);

class CTemplateBoxView : public CBoxView, public CCollectionNotifyImpl<FormsController::IPageTemplate> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_EDIT_COPY = 0xE122,
    ID_EDIT_CUT = 0xE123,
    ID_EDIT_PASTE = 0xE125,
    ID_FIELD_BLOCK_MODE = 0x9E99,
    ID_ANCHOR_MODE = 0x9E9A,
    ID_SELECT_BY_BLOCK_TYPE = 0x9F0A,
    ID_DUPLICATE_BLOCKS = 0x9F2D,
    ID_PAGE_FORWARD = 0x9EE6,
    ID_PAGE_BACK = 0x9EE7,
    ID_REPLACE_PAGE_IMAGE = 0x9CC2,
    ID_DETECT_MARKING = 0x9D72,
    ID_DETECT_VERTICAL_SPLITTERS = 0x9E15,
    ID_DETECT_HORIZONTAL_SPLITTERS = 0x9E16,
    ID_AUTODETECT_FIELD_NAME = 0x9F27,
    ID_ADJUST_BLOCK_REGIONS = 0x9D70,
    ID_PANE_PROMPT = 0x9DDA,
    ID_PANE_PAGE_AND_BLOCK = 0x9DDB,
    ID_PANE_POSITION = 0x9DDC,
    ID_PANE_SIZE = 0x9DDD,
    ID_PANE_DATA_TYPE = 0x9DDE,
  };
  // The size in image pixels of the block a dropped field gets.
  static constexpr int kDroppedBlockSize = 50;
  // How far a duplicate lies from its source, in image pixels, right and down.
  static constexpr int kDuplicateOffset = 20;

  CTemplateBoxView(ITemplateBoxViewHost* host, CBoxViewSettings* settings);
  ~CTemplateBoxView() override;

  // ---- binding
  void SetPageTemplateCollection(FormsController::ISectionTemplate* section);
  void ReleaseTemplate();
  void ShowPageTemplate(FormsController::IPageTemplate* page);
  const Qel::CPtr<FormsController::ISectionTemplate>& GetSection() const { return m_section; }
  bool CanEditBlocks() const { return m_section && !IsSectionReadOnly(m_section.Get()); }
  Qel::CPtr<FormsController::IUndoStack> GetUndoStack() const override;
  int GetPageTemplateCount() const;
  Qel::CPtr<FormsController::IPageTemplate> GetPageTemplateAt(int index) const;
  CTemplatePage* FindTemplatePage(FormsController::IPageTemplate* page) const;

  // ---- modes and selection
  // True: the blocks of fields (and exclusion areas) are edited; false: anchors, separators and static texts.
  bool GetBlockMode() const { return m_blockMode; }
  void SetBlockMode(bool fieldBlocks);
  void SelectTemplateNodeBoxes(FormsController::ITemplateNode* field, bool deselectFirst);
  void ExtendSelectionToChildren();
  // Selects exactly the boxes of the objects (the editor's frame brings a selection back this way).
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  int GetTableBoxCount() const { return m_tableBoxCount; }
  // Table boxes count themselves in and out.
  void AddTableBoxes(int delta) { m_tableBoxCount += delta; }
  // Asks the pane whether the fields may go (the rules check); true without a pane.
  bool ConfirmDeleteTemplateNodes(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& nodes) {
    return !m_host || m_host->DeleteTemplateNodes(nodes);
  }
  void UpdateToolBarBands();

  // ---- cut mark
  const Qel::CPtr<FormsController::ITemplateBlock>& GetCutBlock() const { return m_cutBlock; }
  // Marks the block as cut (hidden until it is pasted or the cut ends).
  void SetCutBlock(FormsController::ITemplateBlock* block);
  void ClearCut();
  // The cut box goes away: the cut ends without touching boxes.
  void ForgetCut() { m_cutBlock.Release(); }

  // ---- clipboard
  bool CanCut() const;
  void Cut();
  void Copy();
  bool CanPaste() const;
  // At the context menu's point, else at the pointer, else at the current page's corner.
  void Paste();
  // At a content point: the copied blocks when references are on the clipboard, else the cut block.
  void PasteAt(const Qel::CPoint& point);
  void PasteCutBlock(const Qel::CPoint& point);
  void PasteCopiedBlocks(const Qel::CPoint& point);
  void ShowContextMenu(int x, int y) override;
  // Shifts the offset so that the rectangle moved by it lies inside the bounds; false when it cannot.
  static bool FitOffsetIntoBounds(const Qel::CRect& rect, const Qel::CRect& bounds, Qel::CPoint& offset);
  // Horizontal and vertical dots per inch of the block's page image.
  Qel::CSize GetBlockImageResolution(FormsController::ITemplateBlock* block) const;

  // ---- dropping a field from the editor's tree
  Wex::DROPEFFECT GetFieldDropEffect(const CPersistentObjectDataSource* source, const Qel::CPoint& client) const;
  // Gives the dropped field a block at the point; refuses silently what the drop test refuses now.
  bool DropField(const CPersistentObjectDataSource* source, const Qel::CPoint& client);

  // ---- moving blocks
  Qel::CPtr<FormsController::ITemplateBlock> FindEnclosingGroup(CPage* page, const Qel::CArray<Qel::CRect>& region,
                                                                int blockType) const;
  bool CanMoveBlocks(const std::vector<CBox*>& boxes, int cx, int cy) const;
  void MoveBlocks(const Qel::CArray<Qel::CPtr<FormsController::ITemplateBlock>>& blocks, int cx, int cy);
  // Puts the current page template before (or after) the target page's one, as one undo step.
  void MovePageTemplate(CPage* target, bool after);
  void MovePageForward();
  void MovePageBack();

  // ---- deleting, duplicating and selecting
  void OnDelete();
  void DeletePageTemplate();
  void DuplicateBlocks();
  void SelectByBlockTypes(const std::vector<int>& types);
  // Puts the chosen image in place of the current page's; the engine checks the file before anything changes.
  void ReplacePageImage();

  // ---- analysis of the selected blocks' image, each one undo step that keeps the selection
  // Names the selected block's field after the caption printed beside it.
  void OnAutodetectFieldName();
  // Sets the marking of the selected text blocks' fields from the image.
  void OnDetectMarking();
  // Fits the selected blocks' regions to what is printed there.
  void OnAdjustBlockRegions();
  // Adds the splitters the image shows to the selected tables: column borders or row borders.
  void OnDetectVerticalSplitters();
  void OnDetectHorizontalSplitters();
  bool CanAutodetectFieldName() const;
  bool CanDetectMarking() const;
  // Whether every selected box is a table block that may be edited.
  bool CanDetectSplitters() const;

  // ---- the box view's hooks
  // Every block box updates its instance number.
  void OnIdleUpdate();
  int GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const override;
  void SelectBoxAt(int x, int y, bool toggle) override;
  bool IsBoxHidden(const CBox* box) const override;
  std::unique_ptr<CDragOperation> CreateMoveOperation(int x, int y) override;
  void MoveBoxes(const std::vector<CBox*>& boxes, int cx, int cy) override;
  void CopyBoxes(const std::vector<CBox*>& boxes, int cx, int cy) override;
  bool CanActivatePage() const override { return GetPageCount() > 1; }
  bool GetBWImageMode() const override;
  void DeleteSelectedBoxes() override;
  void DrawOverlay(Wex::HDC dc) override;
  Qel::CUnicodeString GetContextMenuName() const override;
  void OnBoxDoubleClick(CBox* box) override;
  bool StartsNewPageRow(const CPage* page) const override;
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  bool PreTranslateMessage(Wex::MSG* msg) override;

  // ---- status panes
  Qel::CUnicodeString GetPositionPaneText() const;
  Qel::CUnicodeString GetSizePaneText() const;
  Qel::CUnicodeString GetPageAndBlockPaneText() const;
  // The position of a content point in millimetres of the page under it; empty outside every page.
  Qel::CUnicodeString GetPointPositionText(const Qel::CPoint& content) const;

  void OnItemsAdded(Qel::IObject* source, const CElements& items) override;
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override;
  void OnCollectionReset(Qel::IObject* source) override;
  void OnCollectionChanged(Qel::IObject* source, const CElements* added, const CElements* removed,
                           const CElements* changed) override;

private:
  void DetectSplitters(bool vertical);
  class CDropTarget;
  // The drop target goes with the window.
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void EnsureDropTarget();
  void WatchClipboard();
  bool BelongsToSection(FormsController::IPageTemplate* page) const;
  void AddSectionPages();
  bool IsDragging() const;
  QWidget* TopLevelWindow() const;
  CTemplateBlockBox* BlockBoxOf(CBox* box) const;
  Qel::CPtr<FormsController::ITemplateBlocks> ContainerBlocks(FormsController::ITemplateBlock* block) const;
  void DuplicateBox(CTemplateBlockBox* box, FormsController::ITemplateBlock* parent,
                    FormsController::ITemplateBlocks* target, FormsController::IPageTemplate* page,
                    std::vector<std::pair<int64_t, Qel::CPtr<FormsController::ITemplateNode>>>& fieldMap,
                    Qel::CArray<Qel::CPtr<Qel::IObject>>& created);

  ITemplateBoxViewHost* m_host;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  Qel::CPtr<FormsController::ISectionTemplate> m_section;
  bool m_blockMode = true;
  Qel::CPtr<FormsController::ITemplateBlock> m_cutBlock;
  // The random token the last cut put on the clipboard.
  uint64_t m_cutToken = 0;
  bool m_watchingClipboard = false;
  std::optional<Qel::CPoint> m_contextMenuPoint;
  std::unique_ptr<CDropTarget> m_dropTarget;
  int m_tableBoxCount = 0;
};
