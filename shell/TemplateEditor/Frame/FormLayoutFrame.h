#pragma once
// The form layout pane of the definition editor: the data form of one section or group in a form layout view (or a
// blank view while nothing is shown), under a small bar with which the designer climbs from a sub-form back to the
// forms around it. Double-clicking a group's control opens the group's sub-form in the pane.

#include "EngineDefinitions.h"
#include "FrameBase/MoveableViewHeader.h"
#include "WexControls.h"
#include "WexFrame.h"
#include "WexReBar.h"
#include "WexToolBar.h"

#include <memory>

class CDocTemplateExplorerFrame;
class CDocumentTemplateFrame;
class CMainLayoutControl;
class CEmptyClientView;
class CFormLayoutFrame;
class CFormLayoutView;

// The layout control tree of the definition the editor window holds; null without one.
CMainLayoutControl* GetEditorLayoutRoot(CDocumentTemplateFrame* editor);

// The bar of the pane: the up button and the list of the forms from the section's main form down to the shown one.
class CLayoutSwitcherToolBar : public Wex::CToolBar {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_LAYOUT_UP = 40747, ID_LAYOUT_LIST = 40748 };

  explicit CLayoutSwitcherToolBar(CFormLayoutFrame* pane);
  ~CLayoutSwitcherToolBar() override;

  bool Create(Wex::HWND parent);
  // The list holds the node alone, selected.
  void SetCurrentNode(FormsController::ITemplateNode* node);
  void ClearList();
  FormsController::ITemplateNode* GetSelectedNode() const;
  // The list as it drops down: the section's main form first, then each group down to the one it held.
  void FillLayoutList();
  Wex::CComboBox& GetLayoutList() { return m_layoutList; }
  bool PreTranslateMessage(Wex::MSG* msg) override;

protected:
  void OnListDropDown() { FillLayoutList(); }
  void OnListSelEndOk();
  void OnListSelEndCancel();

private:
  CFormLayoutFrame* m_pane;
  Wex::CComboBox m_layoutList;
  // The nodes the entries carry, kept alive while they are listed.
  Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>> m_listedNodes;
};

class CFormLayoutFrame : public Wex::CFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { ID_OPEN_SUBFORM = 40878 };

  // The pane deletes itself with its window.
  explicit CFormLayoutFrame(CDocTemplateExplorerFrame* explorerFrame);
  ~CFormLayoutFrame() override;

  Wex::HWND Create(Wex::HWND parent, Wex::UINT id = 5);
  // Shows the form of a section or group; null shows the blank view.
  void ShowNode(FormsController::ITemplateNode* node);
  FormsController::ITemplateNode* GetShownNode() const;
  CFormLayoutView* GetFormView() const { return m_formView; }
  CEmptyClientView* GetEmptyView() const { return m_emptyView; }
  CLayoutSwitcherToolBar& GetLayoutSwitcher() { return m_layoutSwitcher; }
  Wex::CReBar& GetReBar() { return m_rebar; }
  bool IsSwitcherShown() const;
  void UpdateCaption();
  bool CanClose() { return true; }

  void OnIdleUpdate() override;
  void DoRecalcLayout() override;

  void OnOpenSelectedSubForm();
  void OnLayoutUp();
  void OnLayoutSelected();
  // The list shows the shown node again.
  void OnLayoutSelectCancelled();

protected:
  Wex::LRESULT OnDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnGetObjects(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnUpdateLayoutList(Wex::CCmdUI* ui) { ui->Enable(true); }
  void OnUpdateLayoutUp(Wex::CCmdUI* ui);

private:
  void ShowFormView();
  void ShowEmptyView();
  void ShowSwitcher(bool show);

  CDocTemplateExplorerFrame* m_explorerFrame;
  CFormLayoutView* m_formView = nullptr;
  CEmptyClientView* m_emptyView = nullptr;
  Wex::CReBar m_rebar;
  CLayoutSwitcherToolBar m_layoutSwitcher{this};
  Qel::CPtr<FormsController::ITemplateNode> m_shownNode;
  Qel::CUnicodeString m_shownNodeName;
  Qel::CPtr<FormsController::ITemplateNode> m_pendingNode;
  int m_idleHandle = -1;
};

// The caption of the pane: the form designer's icon and the pane's text, semi-bold.
class CFormLayoutFrameCaption : public CMoveableViewHeader {
public:
  using CMoveableViewHeader::CMoveableViewHeader;
  ~CFormLayoutFrameCaption() override;
  Wex::HWND Create(Wex::HWND parent);
};
