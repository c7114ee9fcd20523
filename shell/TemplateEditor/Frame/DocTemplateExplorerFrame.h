#pragma once
// The work area of the definition editor while the definition has sections: a frame of four panes the user can
// rearrange, close and reopen: the definition explorer (fields tree and page thumbnails as two tabs), the page
// layout pane, the form layout pane and, after a check, the check error pane. The frame follows the definition's
// sections, keeps the layout in the settings and carries the definition's undo stack for its properties sheet.

#include "EngineDefinitions.h"
#include "Explorer/Items/ExplorerView.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "Shared/CollectionNotifyImpl.h"
#include "TemplateEditor/Check/DefinitionCheck.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"

#include <QMetaObject>
#include <memory>

class CDocTemplateExplorerFrame;
class CTemplateBoxFrame;

// The command table of the page template, field and block commands, between the frame's own and the explorer
// frame's (DocTemplateExplorerCommands.cpp).
struct CDocTemplateExplorerCommandMap {
  static const Wex::CMessageMap* GetThisMessageMap();
};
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
    ID_LAYOUT_TOOLBARS_HORIZONTAL = 40772,
    ID_LAYOUT_TOOLBARS_VERTICAL = 40773,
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
  // An undone or redone step may bring a field back before its blocks: the tree's marks are read again after it.
  void RefreshFieldMarks() { OnSectionsChanged(true); }
  // Lists what another step found (preparing the test document) in the check-error pane.
  void ShowCheckResults(const Qel::CArray<Qel::CUnicodeString>& errors,
                        const Qel::CArray<Qel::CUnicodeString>& warnings) {
    m_check.ShowCheckResults(errors, warnings);
  }

  // ---- what the check needs of the frame
  FormsController::IDocumentTemplate* GetCheckedTemplate() override { return GetDocumentTemplate(); }
  Wex::HWND GetCheckFrameWindow() override { return GetSafeHwnd(); }
  QWidget* GetMaximizedView() override;
  void RestoreViews() override;
  void UpdateViewLayout() override;

  // ---- frame
  // Properties and the sheet take what is selected in the pane the user last worked in (the keyboard focus was
  // there last): the blocks of the page layout pane, the controls of the form layout pane (a label's format, a
  // field's pages), or the active view's selection (tree or pages tab). A layout pane with nothing selected gives
  // the active view's selection too.
  void GetPropertiesSelection(CObjectGroups& groups) override;
  bool IsPageLayoutPaneSelecting() const { return m_pageLayoutSelecting; }
  bool IsFormLayoutPaneSelecting() const { return m_formLayoutSelecting; }
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  bool HasCommandHandler(Wex::UINT id) override;
  // For Delete and the clipboard commands: the form layout view or page layout view that holds the keyboard focus;
  // null otherwise.
  Wex::CWindow* GetFocusedLayoutView(Wex::UINT id);
  Wex::HWND CreateView(int viewId) override;
  bool CanShowView(int viewId) override;
  void OnCloseView(Wex::HWND view) override;
  CViewLayoutNode* GetLayoutRoot() override { return &m_layoutRoot; }
  int GetViewHeaderFlags(int viewId) override;
  Wex::HWND AttachViewHeader(Wex::HWND view) override;
  FormsController::IUndoStack* GetUndoStack() override;

  // ---- page template, field and block commands (DocTemplateExplorerCommands.cpp)
  enum : Wex::UINT {
    ID_ADD_PAGES = 40540,
    ID_IMAGE_OPERATION_FIRST = 40240,
    ID_IMAGE_OPERATION_LAST = 40246,
    ID_CHANGE_RESOLUTION = 40926,
    ID_SAVE_IMAGES = 40868,
    ID_DETECT_FIELDS = 40118,
    ID_TEMPLATE_MATCHING = 40194,
    ID_SHOW_SECTION = 40211,
    ID_REPLACE_PAGE_IMAGE = 40130,
    ID_DELETE_BLOCKS = 40710,
    ID_GROUP_FIELDS = 40615,
    ID_UNGROUP_FIELDS = 40705,
    ID_ADD_PICTURE_FIELD = 40314,
    ID_ADD_TEXT_FIELD = 40315,
    ID_ADD_CHECKMARK_FIELD = 40317,
    ID_ADD_CHECKMARK_GROUP_FIELD = 40318,
    ID_ADD_BARCODE_FIELD = 40319,
    ID_ADD_TABLE_FIELD = 40382,
    ID_ADD_GROUP_FIELD = 40709,
    ID_ADD_SERVICE_FIELD = 41150,
  };
  using CPageTemplateList = Qel::CArray<Qel::CPtr<FormsController::IPageTemplate>>;
  using CNodeList = Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>;
  using CBlockList = Qel::CArray<Qel::CPtr<FormsController::ITemplateBlock>>;
  // The page templates the page commands work on: the selected ones, else those of the selected sections, else
  // those of the selected definition; skipFlagged leaves out the read-only sections' pages.
  static void CollectPageTemplates(const CObjectGroups& selection, CPageTemplateList& pages, bool skipFlagged);
  bool IsSingleSectionSelected();
  // The engine's page image operation of a command 40240 to 40246 (-1 and an internal error for another id).
  static int ImageOperationOfCommand(Wex::UINT id);
  // The node type a command adds (internal error for another id); -1 for the service field.
  static int FieldTypeOfCommand(Wex::UINT id);
  // Whether a container of the node type takes the field the command adds.
  static bool ContainerTakesField(int containerType, Wex::UINT id);
  // The fields group and ungroup act on: the selected nodes, else the fields of the selected blocks.
  static CNodeList CollectTargetFields(const CObjectGroups& selection);
  static bool CanGroup(FormsController::ITemplateNode* field);
  static bool CanUngroup(FormsController::ITemplateNode* field);
  // The sibling group (or checkmark group, for a checkmark) whose blocks enclose all of the field's; null.
  static Qel::CPtr<FormsController::ITemplateNode> FindEnclosingGroup(FormsController::ITemplateNode* field);
  // Order of the definition tree: true when a comes before b.
  static bool CompareTreeOrder(FormsController::ITemplateNode* a, FormsController::ITemplateNode* b);
  // Counts of the checkmark types 0, 1 and 2, and the type the most of them have (0 wins ties, then 2 over 1).
  static void CountCheckmarkValues(FormsController::ITemplateNode* field, int counts[3]);
  static void SetMajorityCheckmarkValue(FormsController::ITemplateNode* group, const int counts[3]);
  // The blocks delete removes: the selected ones, else those of the selected fields.
  static CBlockList CollectBlocksToDelete(const CObjectGroups& selection);
  // The name followed by the smallest number from 1 that no child of the container has.
  static Qel::CUnicodeString MakeUniqueChildName(FormsController::ITemplateNodes* children,
                                                 const Qel::CUnicodeString& name);

  void OnAddPages();
  void OnImageOperation(Wex::UINT id);
  void OnChangeResolution();
  void OnSaveImages();
  void OnDetectFields();
  void OnTemplateMatching();
  void OnShowSection();
  void OnReplacePageImage(Wex::UINT id);
  void OnUpdatePageImageCommand(Wex::CCmdUI* ui);
  void OnUpdateSingleSection(Wex::CCmdUI* ui);
  void OnUpdateDetectFields(Wex::CCmdUI* ui);
  void OnUpdateTemplateMatching(Wex::CCmdUI* ui);
  void OnDeleteBlocks();
  void OnUpdateDeleteBlocks(Wex::CCmdUI* ui);
  void OnGroupFields();
  void OnUpdateGroupFields(Wex::CCmdUI* ui);
  void OnUngroupFields();
  void OnUpdateUngroupFields(Wex::CCmdUI* ui);
  void OnAddField(Wex::UINT id);
  void OnUpdateAddField(Wex::CCmdUI* ui);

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
  void OnLayoutToolbarOrientation(Wex::UINT id);
  void OnUpdateLayoutToolbarOrientation(Wex::CCmdUI* ui);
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
  bool m_pageLayoutSelecting = false;
  bool m_formLayoutSelecting = false;
  // Watches the application's focus for as long as this frame lives, not as long as its window: the window may be
  // deleted later than the frame.
  QMetaObject::Connection m_focusFollower;
};
