#pragma once
// The box view of an opened document: its pages in the order of the document, each with the boxes of its blocks.
// It follows the engine's page collection, moves blocks between pages of the same page template, and selects the
// boxes of a field chosen in the form.

#include "BoxViews/Tools/BoxesTool.h"
#include "BoxViews/Views/BoxView.h"
#include "EngineObjects.h"
#include "Shared/CollectionNotifyImpl.h"

// What the view needs of the window that shows the document (the document frame).
class IDocumentBoxViewHost {
public:
  virtual ~IDocumentBoxViewHost() = default;
  // Focuses the control of the field in the form; `select` false: the caret is left where it is.
  virtual void FocusNodeInForm(FormsController::ITemplateNode* field, bool select) = 0;
};

class CDocumentBoxView;

// Draws a region for a field that has none: available while some page has a block without region.
class CBoxCreateTool : public CBoxTool {
public:
  static constexpr int kCommandId = 0x9C5B;
  explicit CBoxCreateTool(CDocumentBoxView* view);
  bool IsAvailable() override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags, CBox* box) override;
};

class CDocumentBoxView : public CBoxView, public CCollectionNotifyImpl<FormsController::IPage> {
public:
  // The view's zoom is the pair of the document view's settings group.
  CDocumentBoxView(IDocumentBoxViewHost* owner, CBoxViewSettings* settings);
  ~CDocumentBoxView() override;

  // Shows the pages of a document; null clears the view. Another collection while one is held must be cleared
  // first.
  void SetPageCollection(const Qel::CPtr<FormsController::IDocumentPages>& pages);
  const Qel::CPtr<FormsController::IDocumentPages>& GetPageCollection() const { return m_pages; }
  // Selects the boxes of the field's blocks and shows the page of the first; none selected leaves no highlight.
  void SelectFields(FormsController::ITemplateNode* field);
  bool AreFieldsHighlighted() const { return m_fieldsHighlighted; }
  // Table boxes count themselves while they are shown: the table tools need one.
  void IncrementShownTables() { ++m_shownTables; }
  void DecrementShownTables();
  int GetShownTablesCount() const { return m_shownTables; }

  int GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const override;
  Qel::CPtr<FormsController::IUndoStack> GetUndoStack() const override;
  void OnBoxSelectionChanged(CBox* box) override;
  std::unique_ptr<CDragOperation> CreateMoveOperation(int x, int y) override;
  void MoveBoxes(const std::vector<CBox*>& boxes, int dx, int dy) override;
  void CopyBoxes(const std::vector<CBox*>&, int, int) override { Qel::GenerateInternalError(); }
  void OnBoxDoubleClick(CBox* box) override;
  Qel::CUnicodeString GetContextMenuName() const override { return "IDR_PM_DOCUMENT_VIEW_LOCAL"; }

  void OnItemsAdded(Qel::IObject* source, const CElements& items) override;
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override;
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override;
  void OnCollectionReset(Qel::IObject* source) override;

private:
  void AddPages();
  void MoveToPage(CBox* box, CPage* target, const Qel::CRect& movedRect);

  IDocumentBoxViewHost* m_owner;
  Qel::CPtr<FormsController::IDocumentPages> m_pages;
  bool m_fieldsHighlighted = false;
  int m_shownTables = 0;
};
