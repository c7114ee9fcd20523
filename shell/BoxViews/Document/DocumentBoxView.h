#pragma once
// The box view of an opened document: its pages in the order of the document, each with the boxes of its blocks.
// It follows the engine's page collection, moves blocks between pages of the same page template, selects the
// boxes of a field chosen in the form, and marks the rectangles of the field being edited there.

#include "BoxViews/Common/BoxesTool.h"
#include "BoxViews/Common/BoxView.h"
#include "BoxViews/Common/BoxViewFrame.h"
#include "EngineObjects.h"
#include "Shared/CollectionNotifyImpl.h"
#include "WexControls.h"
#include "WexReBar.h"
#include "WexToolBar.h"

#include <optional>
#include <vector>

// A rectangle that the form's focused field control reports for the field it edits: the engine object it lies
// on (a block or a page; not counted) and the rectangle in image pixels of that object's page.
struct CEditMark {
  Qel::IObject* object = nullptr;
  Qel::CRect rect;
  bool operator==(const CEditMark& o) const { return object == o.object && rect == o.rect; }
};

// What the view needs of the window that shows the document (the document frame) and of its form view.
class IDocumentBoxViewHost {
public:
  virtual ~IDocumentBoxViewHost() = default;
  // Focuses the control of the field in the form; `select` false: the caret is left where it is.
  virtual void FocusNodeInForm(FormsController::ITemplateNode* field, bool select) = 0;
  // Whether the window shows its form view now.
  virtual bool HasFormView() const { return false; }
  // The mark records of the form view's focused control when that is a field control (text, check-mark and
  // choice controls report some); none without a form view or a focused field control.
  virtual std::vector<CEditMark> GetFocusedFieldMarks() const { return {}; }
};

class CDocumentBoxView;

// The select tool of the document view: its band over empty page area offers the fields without region.
class CDocBoxSelectTool : public CBoxSelectTool {
public:
  explicit CDocBoxSelectTool(CDocumentBoxView* view);

protected:
  std::unique_ptr<CDragOperation> CreateBandOperation(const Qel::CPoint& point, unsigned flags) override;
};

// Draws a region for a field that has none; over a table it also edits the table's lines and matching.
// Available while some page has a block without region or a table box is shown.
class CBoxCreateTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9C5B;
  explicit CBoxCreateTool(CDocumentBoxView* view);
  bool IsAvailable() override;
  bool UsesAltKey() override { return true; }
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
};

class CDocumentBoxView : public CBoxView, public CCollectionNotifyImpl<FormsController::IPage> {
public:
  enum : Wex::UINT {
    ID_TOOL_CREATE = 0x9C5B,
    ID_TOOL_COLUMN_MATCH = 0x9E34,
    ID_TOOL_SPLITTER_ADD = 0x9C56,
    ID_TOOL_SPLITTER_DELETE = 0x9C6C,
    ID_SELECT_COLUMN = 0x9FE9,
    ID_SELECT_ROW = 0x9FEA,
    ID_PANE_PROMPT = 0x9E27,
    ID_PANE_SELECTED_FIELD = 0x9E29,
  };
  // The room of the halo around the boxes of a field chosen in the form.
  static constexpr int kHighlightMargin = 20;

  // The view's zoom is the pair of the document view's settings group.
  CDocumentBoxView(IDocumentBoxViewHost* owner, CBoxViewSettings* settings);
  ~CDocumentBoxView() override;

  // Shows the pages of a document; null clears the view. Another collection while one is held must be cleared
  // first.
  void SetPageCollection(const Qel::CPtr<FormsController::IDocumentPages>& pages);
  const Qel::CPtr<FormsController::IDocumentPages>& GetPageCollection() const { return m_pages; }
  // The page that holds the object (a page or a block) is shown at the next idle update.
  void ShowObjectPage(const Qel::CPtr<Qel::IObject>& object);
  // Selects the boxes of the field's blocks and shows the page of the first; none selected leaves no highlight.
  void SelectFields(FormsController::ITemplateNode* field);
  bool AreFieldsHighlighted() const { return m_fieldsHighlighted; }
  const std::vector<CEditMark>& GetEditMarks() const { return m_editMarks; }
  IDocumentBoxViewHost* GetOwner() const { return m_owner; }

  // ---- shown table boxes, raised and lowered by the table boxes
  void IncrementShownTables() { ++m_shownTables; }
  void DecrementShownTables();
  int32_t GetShownTablesCount() const { return m_shownTables; }

  // ---- status panes
  void OnUpdatePromptPane(Wex::CCmdUI* ui);
  void OnUpdateSelectedFieldPane(Wex::CCmdUI* ui);
  void OnUpdatePagePane(Wex::CCmdUI* ui);
  Qel::CUnicodeString GetPromptPaneText() const;
  Qel::CUnicodeString GetSelectedFieldPaneText() const;
  Qel::CUnicodeString GetPagePaneText() const;
  // The index of the page's icon in the project-tree strip, -1 without a current page.
  int GetPagePaneIcon() const;

  void OnIdleUpdate() override;
  int GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const override;
  Qel::CPtr<FormsController::IUndoStack> GetUndoStack() const override;
  void OnBoxSelectionChanged(CBox* box) override;
  void SelectBoxAt(int x, int y, bool toggle) override;
  std::unique_ptr<CDragOperation> CreateMoveOperation(int x, int y) override;
  void MoveBoxes(const std::vector<CBox*>& boxes, int dx, int dy) override;
  void CopyBoxes(const std::vector<CBox*>&, int, int) override { Qel::GenerateInternalError(); }
  bool AreAllBoxesDrawn() const override;
  void DrawOverlay(Wex::HDC dc) override;
  void ShowContextMenu(int x, int y) override;
  Qel::CUnicodeString GetContextMenuName() const override { return "IDR_PM_DOCUMENT_VIEW_LOCAL"; }
  void OnBoxDoubleClick(CBox* box) override;
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;

  void OnItemsAdded(Qel::IObject* source, const CElements& items) override;
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override;
  void OnCollectionReset(Qel::IObject* source) override;

  // The option that draws only the boxes of the field chosen in the form.
  static bool GetDrawOnlyEditedBox();
  static void SetDrawOnlyEditedBox(bool on);

private:
  void AddPages();
  void MoveToPage(CBox* box, CPage* target, const Qel::CRect& movedRect);
  // The view's page of the page that holds the mark's object, or null.
  CPage* PageOfMark(const CEditMark& mark) const;
  void InvalidateMark(const CEditMark& mark, bool scrollTo);
  void UpdateEditMarks();
  QWidget* TopLevelWindow() const;

  IDocumentBoxViewHost* m_owner;
  Qel::CPtr<FormsController::IDocumentPages> m_pages;
  int32_t m_shownTables = 0;
  Qel::CPtr<Qel::IObject> m_objectToShow;
  std::vector<CEditMark> m_editMarks;
  bool m_fieldsHighlighted = false;
};

// The frame of the document box view: a tool bar of the view's tools above it, in a rebar band that the document
// editor's settings show or hide.
class CDocumentBoxViewFrame : public CBoxViewFrame {
public:
  static constexpr Wex::UINT kToolBarBand = 1;
  // The frame deletes itself when its window is destroyed.
  CDocumentBoxViewFrame(IDocumentBoxViewHost* owner, CBoxViewSettings* settings);
  ~CDocumentBoxViewFrame() override;

  Wex::HWND CreateFrame(const Qel::CUnicodeString& name, Wex::HWND parent);
  // Shows the tool bar when the document editor's setting of its current mode says so.
  void ShowLayoutToolBar();
  CDocumentBoxView* GetDocumentView() const { return static_cast<CDocumentBoxView*>(GetView()); }
  Wex::CReBar& GetReBar() { return m_reBar; }
  Wex::CToolBar& GetToolBar() { return m_toolBar; }
  Wex::CToolTipCtrl& GetToolTip() { return m_toolTip; }
  void OnIdleUpdate() override;

protected:
  std::unique_ptr<CBoxView> CreateView(Wex::HWND parent) override;
  int LayoutTopPanes(const Qel::CRect& client) override;

private:
  IDocumentBoxViewHost* m_owner;
  CBoxViewSettings* m_settings;
  Wex::CReBar m_reBar;
  Wex::CToolBar m_toolBar;
  Wex::CToolTipCtrl m_toolTip;
};
