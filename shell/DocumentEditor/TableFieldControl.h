#pragma once
// A table field of the document form: the header with the column captions on top, then one row per row instance,
// each made of one cell per column. Every column is followed by a one-pixel grid line and every row by a one-pixel
// gap in the background colour. Rows lay their cells out at the header's widths, frame erroneous and highlighted
// cells on the grid lines, and move the editing focus between cells with the arrow keys.

#include "DocumentEditor/CheckmarkFieldControl.h"
#include "DocumentEditor/ControlWindow.h"
#include "DocumentEditor/TextFieldControl.h"

#include <memory>

class CTableControlHeader;

// Puts the windows of the controls below `within` shown in the window at their controls' places again, after what
// the window shows has moved under them.
void PlaceControlWindowsAgain(Wex::CWindow* window, CControl* within);

class CTableFieldControl : public CFieldControl {
public:
  CTableFieldControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                     FormsController::IFormControl* layoutControl);
  ~CTableFieldControl() override;

  CTableControlHeader* GetHeader() const { return m_header.get(); }

  void OnScaleChanged() override;
  void SetRect(const Qel::CRect& rect) override;
  Qel::CSize CalcContentSize() override;
  void RecalcLayout(CControl* changed) override;
  void ScrollIntoView(Qel::CRect rect) override;
  Wex::COLORREF GetBackgroundColor() const override;
  void DrawChildDecoration(Wex::CDC*, CControl*) override {}
  int GetCaptionPlacement() const override { return 2; }
  std::unique_ptr<CControl> CreateChildControl(FormsController::IDocumentNode* node,
                                               FormsController::IFormControl* layoutControl) override;
  void RebuildChildren() override;
  std::unique_ptr<CFieldControlWindow> CreateControlWindow() override;

  // Puts the header window at the top of the table's visible part, creating it the first time.
  void PlaceHeader();

protected:
  void OnItemsAdded(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes) override;
  void OnItemsChanged(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes) override;
  void OnItemsRemoved(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes) override;

private:
  std::unique_ptr<CTableControlHeader> m_header;
};

// The table's own scrolling window: the header follows horizontal scrolling and stays at the top.
class CTableWindow : public CFieldControlWindow {
public:
  explicit CTableWindow(CTableFieldControl* table) : CFieldControlWindow(table) {}
  void ScrollContents(int dx, int dy) override;
};

class CTableRowControl : public CFieldControl {
public:
  CTableRowControl(CControlEnvironment* environment, FormsController::IDocumentNode* node);

  void RecalcLayout(CControl* changed) override;
  Wex::COLORREF GetBackgroundColor() const override;
  void DrawChildDecoration(Wex::CDC* dc, CControl* cell) override;
  bool HandleKeyDown(Wex::UINT key) override;
  std::unique_ptr<CControl> CreateChildControl(FormsController::IDocumentNode* node,
                                               FormsController::IFormControl* layoutControl) override;

  void MoveActiveCell(Wex::UINT key);
  CControl* GetNeighbourCell(CControl* cell, Wex::UINT key) const;
  CTableFieldControl* GetTable() const;
  // 0 none, 1 warnings, 2 errors, 3 highlighted.
  static int GetCellState(CControl* cell);

protected:
  void OnItemsChanged(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes) override;
};

class CTableCellControl : public CTextFieldControl {
public:
  CTableCellControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                    FormsController::IFormControl* layoutControl)
      : CTextFieldControl(environment, node, layoutControl) {}

  void SetRect(const Qel::CRect& rect) override;
  Qel::CSize CalcRequiredSize() override;
  int GetTextWidth() const override;
  void SetColumnWidth(int width);
  bool NeedsRepaint() const { return m_needsRepaint; }

private:
  bool m_needsRepaint = false;
};

class CCheckmarkCellControl : public CCheckmarkFieldControl {
public:
  using CCheckmarkFieldControl::CCheckmarkFieldControl;
  Wex::COLORREF GetBackgroundColor() const override;
};
