#pragma once
// The work area of the definition editor while the definition has sections: a frame of four panes the user can
// rearrange, close and reopen: the definition explorer (fields tree and page thumbnails as two tabs), the page
// layout pane, the form layout pane and, after a check, the check error pane. The frame follows the definition's
// sections, keeps the layout in the settings and carries the definition's undo stack for its properties sheet.

#include "EngineDefinitions.h"
#include "Explorer/ExplorerView.h"
#include "Frame/ExplorerFrame.h"
#include "Shared/CollectionNotifyImpl.h"
#include "TemplateEditor/DefinitionCheck.h"
#include "TemplateEditor/DefinitionTreeItems.h"
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"

#include <memory>

class CDocTemplateExplorerFrame;
class CTemplateBoxFrame;
class CFormLayoutFrame;
class QTabWidget;

// The root item of the fields tree over the definition's sections. The fields tree takes its items from here only.
std::unique_ptr<CTreeItem> CreateDefinitionTreeRoot(FormsController::ITemplateNodes* sections);
// The page layout pane (view 4), created in the frame with its view id.
Wex::HWND CreatePageLayoutPane(CDocTemplateExplorerFrame* frame);

// The fields tab: the explorer view over the definition's sections.
class CDefinitionTreeView : public CExplorerView {
public:
  explicit CDefinitionTreeView(FormsController::ITemplateNodes* sections) : CExplorerView(sections, false) {}
  void ResetRootItem() override;
};

// View 1: the tab window of the fields tree (tab 0) and the page thumbnails (tab 1).
class CDocTemplateExplorer : public Wex::CWindow, public ITemplateThumbnailHost {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum { TAB_FIELDS = 0, TAB_PAGES = 1 };

  CDocTemplateExplorer();
  ~CDocTemplateExplorer() override;

  Wex::HWND Create(CDocTemplateExplorerFrame* frame, FormsController::ITemplateNodes* sections, Wex::UINT controlId);

  CExplorerView* GetFieldsTreeView() const { return m_fieldsTree; }
  CTemplateThumbnailView* GetPagesView() const { return m_pagesView; }
  int GetActiveTabIndex() const;
  void ActivateTab(int index);
  // The frame shows the section, then the pages view scrolls to and selects the page when one is given.
  void ShowSectionPage(FormsController::ISectionTemplate* section, FormsController::IPageTemplate* page);

  // ---- the pages tab's host
  FormsController::IUndoStack* GetUndoStack() override;
  QWidget* GetTopLevelWindow() override;
  bool DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& nodes) override;
  void NotifySelectionChanged() override;
  void ShowMessage(const char* key) override;

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled);
  void OnItemActivated(int index);

private:
  QTabWidget* Tabs() const;

  CDocTemplateExplorerFrame* m_frame = nullptr;
  CExplorerView* m_fieldsTree = nullptr;
  CTemplateThumbnailView* m_pagesView = nullptr;
};

class CDocTemplateExplorerFrame : public CExplorerFrame, public ITemplateFrameSite, public ITemplateCheckHost {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : int { VIEW_EXPLORER = 1, VIEW_PAGE_LAYOUT = 4, VIEW_FORM_LAYOUT = 5, VIEW_CHECK_ERRORS = 6 };
  enum : Wex::UINT {
    ID_TOGGLE_TREE = 40106,
    ID_SHOW_FIELDS_TAB = 40896,
    ID_SHOW_PAGES_TAB = 40895,
    ID_TOGGLE_FORM = 40677,
    ID_CHECK_TEMPLATE = 40204,
    ID_EXPAND_SELECTION = 40126,
  };

  explicit CDocTemplateExplorerFrame(FormsController::IDocumentTemplate* definition);
  ~CDocTemplateExplorerFrame() override;

  bool Create(Wex::HWND parent);
  // The tree the layout setting describes, built anew.
  void BuildDefaultLayout();

  FormsController::ITemplateNodes* GetSections() const { return m_sections.Get(); }
  FormsController::IDocumentTemplate* GetDocumentTemplate() const;

  CDocTemplateExplorer* GetExplorer();
  CExplorerView* GetFieldsTreeView();
  CTemplateThumbnailView* GetPagesView();
  Wex::HWND GetPageLayoutPane() { return FindViewById(VIEW_PAGE_LAYOUT); }
  Wex::HWND GetFormLayoutPane() { return FindViewById(VIEW_FORM_LAYOUT); }
  CTemplateBoxFrame* GetTemplateBoxFrame();
  CFormLayoutFrame* GetFormLayoutFrame();
  // The check-error pane; null before the first check.
  CTemplateErrorView* GetCheckErrorView() const { return m_check.GetErrorView(); }
  const CDefinitionCheck& GetDefinitionCheck() const { return m_check; }

  // The section the page layout pane shows (null: none) and making one the shown section (a section or null).
  FormsController::ISectionTemplate* GetShownSection();
  void ShowSection(FormsController::ITemplateNode* section) override;
  // A pane's selection changed to the node (null: none): the other panes show and select it.
  void SyncSelection(FormsController::ITemplateNode* node, QWidget* origin) override;
  // A shown section that is gone gives way to the first section there is.
  void EnsureShownSectionExists();
  void ExpandSelectedTreeItems();
  // Shows each object in the panes.
  void ShowObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  // Whether the definition may be saved without asking; the definition check answers it.
  bool CheckDocumentTemplate();

  // ---- what the check needs of the frame
  FormsController::IDocumentTemplate* GetCheckedTemplate() override { return GetDocumentTemplate(); }
  Wex::HWND GetCheckFrameWindow() override { return GetSafeHwnd(); }
  QWidget* GetMaximizedView() override;
  void RestoreViews() override;
  void UpdateViewLayout() override;

  // ---- frame
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  bool HasCommandHandler(Wex::UINT id) override;
  Wex::HWND CreateView(int viewId) override;
  bool CanShowView(int viewId) override;
  void OnCloseView(Wex::HWND view) override;
  CViewLayoutNode* GetLayoutRoot() override { return &m_layoutRoot; }
  int GetViewHeaderFlags(int viewId) override;
  Wex::HWND AttachViewHeader(Wex::HWND view) override;
  FormsController::IUndoStack* GetUndoStack() override;

  static constexpr const char* kSettingsSection = "Shell\\DocumentTemplateFrame";
  static bool IsTreeShown();
  static bool IsFormShown();

protected:
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void OnToggleTree();
  void OnUpdateToggleTree(Wex::CCmdUI* ui);
  void OnShowTab(Wex::UINT id);
  void OnUpdateShowTab(Wex::CCmdUI* ui);
  void OnToggleForm();
  void OnUpdateToggleForm(Wex::CCmdUI* ui);
  void OnCheckTemplate();
  void OnUpdateCheckTemplate(Wex::CCmdUI* ui);

private:
  void OnSectionsChanged(bool changed);
  void OnSectionsReset();
  void Unsubscribe();
  void SyncFormLayoutPane(FormsController::ITemplateNode* node, QWidget* origin);

  Qel::CPtr<FormsController::ITemplateNodes> m_sections;
  CViewLayoutNode m_layoutRoot;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::ITemplateNode>> m_sink;
  CDefinitionCheck m_check{this};
};
