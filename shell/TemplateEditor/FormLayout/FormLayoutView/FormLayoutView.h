#pragma once
// The view in which the designer edits a definition's data-entry form: it shows one container of the layout
// control tree (a section's form or a group's sub-form), paints its controls, the selection with its grips and the
// feedback of the mouse tool, keeps the selection, and turns presses, moves and releases into the tool's click and
// drag operations. The texts of labels are edited in place here, and fields dragged from the definition tree are
// dropped onto the form.

#include "BoxViews/Common/BaseTool.h"
#include "EngineDefinitions.h"
#include "EngineUndo.h"
#include "TemplateEditor/FormLayout/FormLayoutView/LayoutControl.h"
#include "TemplateEditor/FormLayout/FormLayoutView/MappedCollection.h"
#include "Tools/ScaledView.h"
#include "WexDataTransfer.h"

#include <QPointer>
#include <map>
#include <memory>
#include <vector>

class CFormLayoutView;
class CLayoutControl;
class CStaticTextLayoutControl;
class CVantoDataFormManager;
class QCursor;
class QLineEdit;

namespace Wex {
class CCmdUI;
}

// Puts the field on the data form or takes it off (it stays in the definition).
void SetNodeShownOnForm(FormsController::ITemplateNode* node, bool shown);
// A sub-form whose controls the designer may not delete.
bool IsProtectedSubForm(FormsController::IFormControl* formControl);

// Fields of the edited definition dragged from the definition tree are put on the form: only those that are not on
// it yet; where they are dropped does not matter, their groups place them.
class CFieldControlsDropTarget : public Wex::COleDropTarget {
public:
  explicit CFieldControlsDropTarget(CFormLayoutView* view);
  ~CFieldControlsDropTarget() override;

  Wex::DROPEFFECT OnDragOver(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DWORD keyState,
                             Qel::CPoint point) override;
  Wex::DROPEFFECT OnDropEx(Wex::CWindow* window, Wex::COleDataObject* data, Wex::DROPEFFECT effect,
                           Qel::CPoint point) override;
  void OnDragLeave(Wex::CWindow* window) override;

  const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& GetDroppableNodes() const { return m_droppableNodes; }

private:
  bool m_read = false;
  Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>> m_droppableNodes;
  CFormLayoutView* m_view;
};

class CFormLayoutView : public CScaledView, public ILayoutControlView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_EDIT_TOOL = 40019,
    ID_LABEL_EDIT = 101,
    ID_EDIT_CLEAR = 0xE120,
    ID_EDIT_SELECT_ALL = 0xE12A,
    ID_RESET_ARRANGEMENT = 40161,
    ID_NEW_LABEL = 40744,
    ID_PANE_MESSAGE = 40410,
    ID_PANE_OBJECT = 40411,
  };

  CFormLayoutView();
  ~CFormLayoutView() override;

  bool Create(Wex::HWND parent, Wex::UINT id);

  CLayoutControl* GetRootControl() const override { return m_root; }
  void SetRootControl(CLayoutControl* control) override;
  // The undo stack of the edited definition; null without a root.
  FormsController::IUndoStack* GetUndoStack();

  // ---- controls and selection (points in pixels from the root's top-left: client point + scroll position)
  CLayoutControl* HitTest(const Qel::CPoint& point);
  bool IsSelected(const CLayoutControl* control) const override { return m_selection.Contains(control); }
  void SelectControl(CLayoutControl* control, bool select, bool scrollIntoView);
  void SelectOnly(CLayoutControl* control);
  void DeselectControl(CLayoutControl* control) override;
  void ClearSelection();
  void SelectAll();
  void SelectNextControl(bool forward);
  void GetSelectedControls(Qel::CArray<CLayoutControl*>& controls) const { m_selection.GetItems(controls); }
  // The last selected control: solid grips, and the place the new text goes below.
  CLayoutControl* GetActiveControl() const { return m_selection.GetLast(); }
  // The arrangement of the container's children, without captions and without the excluded control.
  std::unique_ptr<CVantoDataFormManager> BuildArrangement(CLayoutControl* container, CLayoutControl* excluded);
  // A control left the tree: it leaves the selection and the in-place edit without being touched.
  void ForgetControl(CLayoutControl* control) override;

  // ---- tool
  CBaseTool* GetCurrentTool() const;
  void SetCurrentTool(int id);
  void SelectFirstAvailableTool();
  void EnsureToolAvailable();
  bool IsToolBusy() const;
  void CancelToolAction();
  void RefreshToolAtCursor();
  void SetCursorByName(const Qel::CUnicodeString& name);
  void UpdateCursor();
  // Repaints what the tool draws; the feedback is painted with the view, never left on the screen.
  void RepaintFeedback();

  // ---- in-place editing of label texts, and the editing commands
  CStaticTextLayoutControl* GetEditedLabel() const { return m_editedLabel; }
  QLineEdit* GetLabelEdit() const;
  bool IsOverEditableText(const Qel::CPoint& point);
  void BeginLabelEdit(const Qel::CPoint& point);
  void FitLabelEdit();
  void EndLabelEdit(bool commit);
  void OnNewLabel();
  int NextFreeTextKey();
  void OnDelete();
  void OnResetArrangement();

  // ---- what the layout controls need of the view
  CScaledView* GetScaledView() override { return this; }
  const CLayoutControl* GetEditedControl() const override;
  std::unique_ptr<CClickOperation> CreateCtrlClickOperation(const Qel::CPoint& point, CLayoutControl* control,
                                                            unsigned flags) override;
  std::unique_ptr<CDragOperation> CreateControlsMoveOperation(const Qel::CPoint& point) override;
  std::unique_ptr<CDragOperation> CreateControlResizeOperation(TLayoutResizeHandle handle, CLayoutControl* control,
                                                               const Qel::CPoint& point) override;
  std::unique_ptr<CDragOperation> CreateCaptionMoveOperation(CStaticTextLayoutControl* caption,
                                                             const Qel::CPoint& point) override;

  // The editor window, whose selection the undo steps bring back.
  QWidget* TopLevelWindow() const;

  CFieldControlsDropTarget* GetDropTarget() const { return m_dropTarget.get(); }

  // ---- drawing helpers the operations share
  void DrawSelectionFrame(Wex::HDC dc, const Qel::CRect& rect, int resizeFlags, bool active, Wex::COLORREF frame);

  // ---- frame and scaled view
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  bool HasCommandHandler(Wex::UINT id) override;
  bool PreTranslateMessage(Wex::MSG* msg) override;
  Qel::CSize GetContentSize() override;
  Qel::CUnicodeString GetZoomSettingName() const override { return "FormLayoutScale"; }
  Qel::rational CalcDeviceScale() override;

  // The menu for the selection: a lone group has its own.
  Qel::CUnicodeString GetSelectionMenuName() const;

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnEraseBackground(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) { return 1; }
  Wex::LRESULT OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnLButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnKeyDownMessage(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);
  Wex::LRESULT OnKeyUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSysKey(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSetCursor(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  void OnLabelEditChange();
  void OnLabelEditKillFocus();
  void OnSelectAll();
  void OnUpdateSelectAll(Wex::CCmdUI* ui);
  void OnUpdateDelete(Wex::CCmdUI* ui);
  void OnUpdateResetArrangement(Wex::CCmdUI* ui);
  void OnUpdateNewLabel(Wex::CCmdUI* ui);
  void OnUpdateMessagePane(Wex::CCmdUI* ui);
  void OnUpdateObjectPane(Wex::CCmdUI* ui);

private:
  void Draw(Wex::HDC dc);
  void NotifySelectionChanged();
  void InvalidateControl(CLayoutControl* control);
  void ScrollDuringDrag(Qel::CPoint point);
  void ScrollStepDuringDrag(bool vertical, int direction);
  Qel::CPoint CursorContentPoint() const;
  void AddTool(std::unique_ptr<CBaseTool> tool);
  int FindTool(int id) const;
  void UpdateToolCommand(Wex::CCmdUI* ui);

  CLayoutControl* m_root = nullptr;
  std::map<QString, std::unique_ptr<QCursor>> m_cursorCache;
  std::unique_ptr<CFieldControlsDropTarget> m_dropTarget;
  CMappedCollection<CLayoutControl> m_selection;
  int m_currentToolId = 0;
  std::vector<std::unique_ptr<CBaseTool>> m_tools;
  QPointer<QLineEdit> m_labelEdit;
  CStaticTextLayoutControl* m_editedLabel = nullptr;
  Wex::HFONT m_labelFont = nullptr;
};
