/*
 * Puts together the window for editing a document definition: a frame of panes laid out as a tree
 * of splits, one pane holding the fields tree and the page thumbnails on two tabs. The frame
 * listens to the definition's section collection and, after a notification, makes sure the shown
 * section still exists or picks another. Whether the explorer and form panes are visible is kept
 * in settings: commands change a setting and update the layout, and CanShowView reads it back. The
 * pane layout is loaded in the constructor and saved when the window is destroyed, where the
 * subscription ends too.
 */
#include "TemplateEditor/DocTemplateExplorerFrame.h"

#include "EngineNotify.h"
#include "Explorer/CollectionNotifyProcessor.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Views/EmptyClientView.h"

#include <QTabBar>
#include <QTabWidget>

using namespace FormsController;

namespace {

constexpr const char* kLayoutSection = "Shell\\Frames";
constexpr const char* kLayoutSetting = "DocumentTemplateEditorFrameLayoutString";
constexpr const char* kTreeSetting = "ShowDocumentTemplateEditorTree";
constexpr const char* kFormSetting = "ShowDocumentTemplateForm";
constexpr const char* kTabSetting = "DocumentStructureSelectTab";

Qel::CSetup<bool> TreeShownSetting() { return {CDocTemplateExplorerFrame::kSettingsSection, kTreeSetting, true}; }
Qel::CSetup<bool> FormShownSetting() { return {CDocTemplateExplorerFrame::kSettingsSection, kFormSetting, true}; }
Qel::CSetup<int> SelectedTabSetting() { return {CDocTemplateExplorerFrame::kSettingsSection, kTabSetting, 0}; }

// ---- the fields tree's items: sections and the nodes inside them, by name

class CDefinitionNodeItem : public CObjectItem {
public:
  // The processor is given the child collection and this item, so that changes among the children
  // can reach the item. A node without a child collection gets none.
  explicit CDefinitionNodeItem(ITemplateNode* node) : CObjectItem(node), m_node(node) {
    if (!node) Qel::GenerateInternalError();
    if (Qel::CPtr<ITemplateNodes> children = node->GetChildNodes())
      m_processor = new CCollectionNotifyProcessor<ITemplateNode>(children.Get(), this);
  }
  ~CDefinitionNodeItem() override {
    // The processor refers to this item, so it is let go before the item collapses and the rest of
    // it is destroyed.
    m_processor = nullptr;
    Collapse();
  }
  Qel::CUnicodeString GetItemText() override { return m_node->GetName(); }
  bool HasChildren() override {
    const Qel::CPtr<ITemplateNodes> children = m_node->GetChildNodes();
    return children && children->GetCount() > 0;
  }
  void PopulateChildren() override {
    const Qel::CPtr<ITemplateNodes> children = m_node->GetChildNodes();
    if (!children) return;
    for (int i = 0; i < children->GetCount(); ++i) AddChild(CreateChildItem(children->GetAt(i).Get()));
  }
  TObjectItemKind GetKind() override {
    return m_node->GetNodeType() == TNT_Section ? OIK_SubdocumentTemplate : OIK_TemplateField;
  }
  const char* GetContextMenuName() override { return nullptr; }
  bool IsObjectDeleted() override { return m_node->IsDeleted(); }
  // Takes only template nodes; the cast turns null or an object of another type into an internal
  // error.
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override {
    auto* node = dynamic_cast<ITemplateNode*>(object);
    if (!node) Qel::GenerateInternalError();
    return std::make_unique<CDefinitionNodeItem>(node);
  }

private:
  Qel::CPtr<ITemplateNode> m_node;
  Qel::CPtr<CCollectionNotifyProcessor<ITemplateNode>> m_processor;
};

// The top item stands for the collection of sections, not for the definition, so it asks the
// collection for the definition each time the name is needed. Without a definition the text is
// empty.
class CDefinitionRootItem : public CObjectItem {
public:
  explicit CDefinitionRootItem(ITemplateNodes* sections) : CObjectItem(sections), m_sections(sections) {
    if (!sections) Qel::GenerateInternalError();
    m_processor = new CCollectionNotifyProcessor<ITemplateNode>(sections, this);
  }
  ~CDefinitionRootItem() override {
    m_processor = nullptr;
    Collapse();
  }
  Qel::CUnicodeString GetItemText() override {
    const Qel::CPtr<IDocumentTemplate> definition = m_sections->GetDocumentTemplate();
    return definition ? definition->GetName() : Qel::CUnicodeString();
  }
  bool HasChildren() override { return m_sections->GetCount() > 0; }
  void PopulateChildren() override {
    for (int i = 0; i < m_sections->GetCount(); ++i) AddChild(CreateChildItem(m_sections->GetAt(i).Get()));
  }
  TObjectItemKind GetKind() override { return OIK_DocumentTemplateRoot; }
  const char* GetContextMenuName() override { return nullptr; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override {
    auto* node = dynamic_cast<ITemplateNode*>(object);
    if (!node) Qel::GenerateInternalError();
    return std::make_unique<CDefinitionNodeItem>(node);
  }

private:
  Qel::CPtr<ITemplateNodes> m_sections;
  Qel::CPtr<CCollectionNotifyProcessor<ITemplateNode>> m_processor;
};

// A blank pane with a view id, for the panes that are made elsewhere.
Wex::HWND CreateBlankPane(CDocTemplateExplorerFrame* frame, int viewId) {
  if (!frame || !frame->IsWindow()) Qel::GenerateInternalError();
  auto* view = new CEmptyClientView(frame->GetSafeHwnd());
  view->SetDeleteOnDestroy(true);
  // From here on the object goes away with its window; it is deleted by hand only when the window
  // could not be made.
  if (!view->IsWindow()) {
    delete view;
    Qel::GenerateInternalError();
  }
  // The id is how OnCloseView later tells which pane it was given.
  view->SetDlgCtrlID(Wex::UINT(viewId));
  return view->GetSafeHwnd();
}

}  // namespace

std::unique_ptr<CTreeItem> CreateDefinitionTreeRoot(ITemplateNodes* sections) {
  return std::make_unique<CDefinitionRootItem>(sections);
}

Wex::HWND CreatePageLayoutPane(CDocTemplateExplorerFrame* frame) {
  return CreateBlankPane(frame, CDocTemplateExplorerFrame::VIEW_PAGE_LAYOUT);
}

Wex::HWND CreateCheckErrorView(CDocTemplateExplorerFrame* frame) {
  return CreateBlankPane(frame, CDocTemplateExplorerFrame::VIEW_CHECK_ERRORS);
}

void CDefinitionTreeView::ResetRootItem() {
  auto* sections = dynamic_cast<ITemplateNodes*>(GetRootObject());
  if (!sections) Qel::GenerateInternalError();
  SetRootItem(CreateDefinitionTreeRoot(sections), false);
}

// ---------------------------------------------------------------------------------------------- the explorer

WEX_MESSAGE_MAP(CDocTemplateExplorer, Wex::CWindow,
                {Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CDocTemplateExplorer::OnGetObjects)})

CDocTemplateExplorer::CDocTemplateExplorer() = default;
CDocTemplateExplorer::~CDocTemplateExplorer() = default;

QWidget* CDocTemplateExplorer::CreateHandleWidget(QWidget* parent) {
  auto* tabs = new QTabWidget(parent);
  tabs->setDocumentMode(true);
  tabs->setTabPosition(QTabWidget::South);
  return tabs;
}

// Relies on CreateHandleWidget having made a QTabWidget. The result is null while there is no
// window, so callers test it.
QTabWidget* CDocTemplateExplorer::Tabs() const { return qobject_cast<QTabWidget*>(GetSafeHwnd()); }

Wex::HWND CDocTemplateExplorer::Create(CDocTemplateExplorerFrame* frame, ITemplateNodes* sections,
                                       Wex::UINT controlId) {
  if (!frame || !sections) Qel::GenerateInternalError();
  m_frame = frame;
  SetDeleteOnDestroy(true);
  // A null result tells CreateView that no window was made, and CreateView then deletes this
  // object. Later failures raise an internal error instead.
  if (!Wex::CWindow::Create(frame->GetSafeHwnd(), Qel::CRect(), {},
                            Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS | Wex::WS_CLIPCHILDREN,
                            Wex::WS_EX_CLIENTEDGE, controlId))
    return nullptr;
  QTabWidget* tabs = Tabs();
  if (!tabs) Qel::GenerateInternalError();

  // The fields page is added before the thumbnails: the TAB_ constants serve as tab indices, so
  // the order of adding has to match them.
  auto* tree = new CDefinitionTreeView(sections);
  tree->SetDeleteOnDestroy(true);
  if (!tree->Create(GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, Wex::WS_EX_CLIENTEDGE, 1)) {
    delete tree;
    Qel::GenerateInternalError();
  }
  m_fieldsTree = tree;
  tabs->addTab(tree->GetSafeHwnd(), Qel::GetMessageText("MSG_SH_DOCUMENT_FIELDS_CAPTION").Q());

  const Qel::CPtr<IDocumentTemplate> definition = sections->GetDocumentTemplate();
  if (!definition) Qel::GenerateInternalError();
  auto* pages = new CTemplateThumbnailView(this, definition.Get());
  pages->SetDeleteOnDestroy(true);
  pages->Create(this);
  m_pagesView = pages;
  tabs->addTab(pages->GetSafeHwnd(), Qel::GetMessageText("MSG_SH_DOCUMENT_PAGES_CAPTION").Q());

  const int tab = SelectedTabSetting().Get();
  // A stored value other than TAB_PAGES opens the fields tab, so an out-of-range number cannot ask
  // for a tab that does not exist.
  tabs->setCurrentIndex(tab == TAB_PAGES ? TAB_PAGES : TAB_FIELDS);
  // Connected only after the tabs are filled and the stored one is selected; otherwise adding the
  // first tab would already report a change and overwrite the setting with index 0. With tabs as
  // the context object, the connection ends with the widget.
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int index) { OnItemActivated(index); });
  // A section chosen while there was no explorer was only recorded by ShowSection, so its item is
  // expanded here.
  if (ISectionTemplate* shown = frame->GetShownSection())
    if (auto* root = dynamic_cast<CObjectItem*>(tree->GetRootItem()))
      if (CObjectItem* item = CObjectItem::FindItemByObject(root, shown, true)) item->Expand();
  return GetSafeHwnd();
}

int CDocTemplateExplorer::GetActiveTabIndex() const {
  QTabWidget* tabs = Tabs();
  return tabs ? tabs->currentIndex() : -1;
}

void CDocTemplateExplorer::ActivateTab(int index) {
  if (QTabWidget* tabs = Tabs()) tabs->setCurrentIndex(index);
}

void CDocTemplateExplorer::OnItemActivated(int index) {
  // Qt reports -1 when no tab is left; that must not be stored as the selected tab.
  if (index < 0) return;
  SelectedTabSetting().Set(index);
  // The active view is the one whose selection the frame's commands take.
  if (QTabWidget* tabs = Tabs())
    if (QWidget* page = tabs->widget(index); page && m_frame) m_frame->SetActiveView(page);
}

void CDocTemplateExplorer::ShowSectionPage(ISectionTemplate* section, IPageTemplate* page) {
  if (!m_frame) return;
  // The section is switched first; a null page then leaves the thumbnails as they are.
  m_frame->ShowSection(section);
  if (page && m_pagesView) m_pagesView->OnShowObject(page);
}

// The explorer offers no objects of its own: the request goes on with the same parameters to the
// window on the current tab, and the answer is 0 when there is none.
Wex::LRESULT CDocTemplateExplorer::OnGetObjects(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  QTabWidget* tabs = Tabs();
  Wex::CWindow* active = tabs ? Wex::CWindow::FromHandlePermanent(tabs->currentWidget()) : nullptr;
  if (!active) return 0;
  return active->SendMessage(message, wParam, lParam);
}

IUndoStack* CDocTemplateExplorer::GetUndoStack() { return m_frame ? m_frame->GetUndoStack() : nullptr; }

QWidget* CDocTemplateExplorer::GetTopLevelWindow() { return IsWindow() ? GetSafeHwnd()->window() : nullptr; }

bool CDocTemplateExplorer::DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<ITemplateNode>>&) { return true; }

void CDocTemplateExplorer::NotifySelectionChanged() {
  if (m_frame) m_frame->RequestPropertiesRefresh();
}

void CDocTemplateExplorer::ShowMessage(const char* key) {
  Qel::MessageBoxW(Qel::GetMessageText(key), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
}

// ---------------------------------------------------------------------------------------------- the frame

WEX_MESSAGE_MAP(
    CDocTemplateExplorerFrame, CExplorerFrame,
    {Wex::MapMessage(Wex::WM_DESTROY, &CDocTemplateExplorerFrame::OnDestroy),
     Wex::MapCommand(CDocTemplateExplorerFrame::ID_TOGGLE_TREE, &CDocTemplateExplorerFrame::OnToggleTree),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_TOGGLE_TREE, &CDocTemplateExplorerFrame::OnUpdateToggleTree),
     Wex::MapCommandRange(CDocTemplateExplorerFrame::ID_SHOW_PAGES_TAB, CDocTemplateExplorerFrame::ID_SHOW_FIELDS_TAB,
                          &CDocTemplateExplorerFrame::OnShowTab),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_SHOW_FIELDS_TAB, &CDocTemplateExplorerFrame::OnUpdateShowTab),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_SHOW_PAGES_TAB, &CDocTemplateExplorerFrame::OnUpdateShowTab),
     Wex::MapCommand(CDocTemplateExplorerFrame::ID_TOGGLE_FORM, &CDocTemplateExplorerFrame::OnToggleForm),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_TOGGLE_FORM, &CDocTemplateExplorerFrame::OnUpdateToggleForm)})

CDocTemplateExplorerFrame::CDocTemplateExplorerFrame(IDocumentTemplate* definition)
    : CExplorerFrame(definition ? static_cast<Qel::IObject*>(definition->GetTemplateNodes().Get()) : nullptr) {
  // The base initializer above runs before this test, which is why it guards against null itself.
  if (!definition) Qel::GenerateInternalError();
  m_sections = definition->GetTemplateNodes();
  if (!m_sections) Qel::GenerateInternalError();
  m_sink = new CCollectionNotifyFunctions<ITemplateNode>;
  // Only the third list matters here: null or empty means the tree is not redrawn, but the handler
  // is called in either case.
  m_sink->changed = [this](const auto*, const auto*, const auto* changed) {
    OnSectionsChanged(changed && !changed->IsEmpty());
  };
  m_sink->reset = [this] { OnSectionsReset(); };
  m_sections->Advise(m_sink.Get(), 0);
  const Qel::CUnicodeString layout =
      Qel::CSetup<Qel::CUnicodeString>(kLayoutSection, kLayoutSetting, Qel::CUnicodeString()).Get();
  // A stored layout that cannot be loaded is treated like a missing one.
  if (layout.IsEmpty() || !LoadLayoutFromString(layout)) BuildDefaultLayout();
}

CDocTemplateExplorerFrame::~CDocTemplateExplorerFrame() { Unsubscribe(); }

// Called from both OnDestroy and the destructor; the null sink makes the second call do nothing.
// The callbacks capture the frame, so they are emptied before the sink is taken off the
// collection.
void CDocTemplateExplorerFrame::Unsubscribe() {
  if (!m_sink) return;
  m_sink->changed = nullptr;
  m_sink->reset = nullptr;
  m_sections->Unadvise(m_sink.Get());
  m_sink = nullptr;
}

// Builds three nested splits from the outside in: the root holds node a and the check errors, a
// holds the innermost node and the explorer, and the innermost node holds the page layout and the
// form layout. The orientation goes 0, 1, 0 on the way in, and each nested node is given the
// address of its parent.
void CDocTemplateExplorerFrame::BuildDefaultLayout() {
  CViewLayoutNode& root = m_layoutRoot;
  root.orientation = 0;
  root.ratio = CLayoutRatio{6, 7};
  root.first = {};
  root.first.kind = 0;
  root.first.child = std::make_unique<CViewLayoutNode>(&root);
  root.second = {};
  root.second.viewId = VIEW_CHECK_ERRORS;
  CViewLayoutNode& a = *root.first.child;
  // The 0 only fills the first side, which is replaced by a nested node just below, so SetViews
  // has to come before that.
  a.SetViews(CLayoutRatio{3, 4}, 1, 0, VIEW_EXPLORER);
  a.first = {};
  a.first.kind = 0;
  a.first.child = std::make_unique<CViewLayoutNode>(&a);
  a.first.child->SetViews(CLayoutRatio{2, 3}, 0, VIEW_PAGE_LAYOUT, VIEW_FORM_LAYOUT);
}

bool CDocTemplateExplorerFrame::Create(Wex::HWND parent) {
  if (!CreateAndArrange(parent)) return false;
  // Comes after the panes are made, because showing a section expands its item in the fields tree.
  EnsureShownSectionExists();
  return true;
}

IDocumentTemplate* CDocTemplateExplorerFrame::GetDocumentTemplate() const {
  const Qel::CPtr<IDocumentTemplate> definition = m_sections->GetDocumentTemplate();
  if (!definition) Qel::GenerateInternalError();
  // The caller gets a plain pointer that carries no reference of its own.
  return definition.Get();
}

bool CDocTemplateExplorerFrame::IsTreeShown() { return TreeShownSetting().Get(); }
bool CDocTemplateExplorerFrame::IsFormShown() { return FormShownSetting().Get(); }

CDocTemplateExplorer* CDocTemplateExplorerFrame::GetExplorer() {
  // The result is null before the window exists and while there is no explorer pane, so the two
  // getters below can return null as well.
  if (!IsWindow()) return nullptr;
  return dynamic_cast<CDocTemplateExplorer*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_EXPLORER)));
}

CExplorerView* CDocTemplateExplorerFrame::GetFieldsTreeView() {
  CDocTemplateExplorer* explorer = GetExplorer();
  return explorer ? explorer->GetFieldsTreeView() : nullptr;
}

CTemplateThumbnailView* CDocTemplateExplorerFrame::GetPagesView() {
  CDocTemplateExplorer* explorer = GetExplorer();
  return explorer ? explorer->GetPagesView() : nullptr;
}

Wex::HWND CDocTemplateExplorerFrame::CreateView(int viewId) {
  switch (viewId) {
  case VIEW_EXPLORER: {
    auto* explorer = new CDocTemplateExplorer;
    Wex::HWND window = explorer->Create(this, m_sections.Get(), VIEW_EXPLORER);
    if (!window) {
      delete explorer;
      return nullptr;
    }
    explorer->SetWindowText(Qel::GetMessageText("MSG_SH_DOCUMENT_STRUCTURE_CAPTION"));
    // The stored tab was selected before the explorer connected its tab signal, so the active view
    // is set here by hand, unless some view is active already.
    if (!GetActiveView())
      SetActiveView(explorer->GetActiveTabIndex() == CDocTemplateExplorer::TAB_PAGES
                        ? explorer->GetPagesView()->GetSafeHwnd()
                        : explorer->GetFieldsTreeView()->GetSafeHwnd());
    return window;
  }
  case VIEW_PAGE_LAYOUT:
    return CreatePageLayoutPane(this);
  // The form layout pane comes with the form designer; until then its place is blank.
  case VIEW_FORM_LAYOUT:
    return CreateBlankPane(this, VIEW_FORM_LAYOUT);
  // The check error pane is made only by showing check results.
  case VIEW_CHECK_ERRORS:
    return nullptr;
  default:
    return nullptr;
  }
}

// Reads the settings anew on each call, so a toggle needs no more than a changed setting and a
// layout update.
bool CDocTemplateExplorerFrame::CanShowView(int viewId) {
  switch (viewId) {
  case VIEW_EXPLORER:
    return IsTreeShown();
  case VIEW_PAGE_LAYOUT:
    return true;
  case VIEW_FORM_LAYOUT:
    return IsFormShown();
  default:
    return CExplorerFrame::CanShowView(viewId);
  }
}

int CDocTemplateExplorerFrame::GetViewHeaderFlags(int viewId) {
  switch (viewId) {
  case VIEW_EXPLORER:
    return 1;
  case VIEW_PAGE_LAYOUT:
    return -1;
  default:
    return 0;
  }
}

void CDocTemplateExplorerFrame::OnCloseView(Wex::HWND view) {
  switch (int(Wex::GetDlgCtrlID(view))) {
  case VIEW_EXPLORER:
    // A pane that is being closed was shown, so flipping its setting turns it off and keeps it off
    // at later layouts.
    TreeShownSetting().Set(!IsTreeShown());
    break;
  // The page layout pane stays.
  case VIEW_PAGE_LAYOUT:
    return;
  case VIEW_FORM_LAYOUT:
    FormShownSetting().Set(!IsFormShown());
    break;
  default:
    break;
  }
  CExplorerFrame::OnCloseView(view);
}

IUndoStack* CDocTemplateExplorerFrame::GetUndoStack() {
  IDocumentTemplate* definition = GetDocumentTemplate();
  // The explorer asks the frame for the undo stack and the frame asks the definition, so both work
  // on the same one.
  auto* undoable = dynamic_cast<IUndoable*>(definition);
  if (!undoable) Qel::GenerateInternalError();
  return undoable->GetUndoStack().Get();
}

void CDocTemplateExplorerFrame::ShowSection(ISectionTemplate* section) {
  // Recorded even when there is no fields tree; the explorer expands the item once it is created.
  // Null clears the choice.
  m_shownSection = section;
  if (!section) return;
  if (CExplorerView* tree = GetFieldsTreeView())
    if (auto* root = dynamic_cast<CObjectItem*>(tree->GetRootItem()))
      if (CObjectItem* item = CObjectItem::FindItemByObject(root, section, true)) item->Expand();
}

void CDocTemplateExplorerFrame::EnsureShownSectionExists() {
  // Not being deleted is not enough: the section must also still be in the collection. With
  // sections A, B and C and B shown, removing C keeps B, while removing B moves on to A.
  if (m_shownSection && !m_shownSection->IsDeleted()) {
    for (int i = 0; i < m_sections->GetCount(); ++i)
      if (m_sections->GetAt(i).Get() == static_cast<ITemplateNode*>(m_shownSection.Get())) return;
  }
  if (m_sections->GetCount() == 0) {
    ShowSection(nullptr);
    return;
  }
  auto* first = dynamic_cast<ISectionTemplate*>(m_sections->GetAt(0).Get());
  if (!first) Qel::GenerateInternalError();
  ShowSection(first);
}

void CDocTemplateExplorerFrame::ExpandSelectedTreeItems() {
  if (CExplorerView* tree = GetFieldsTreeView(); tree && tree->IsWindow())
    tree->SendMessage(Wex::WM_COMMAND, ID_EXPAND_SELECTION, 0);
}

void CDocTemplateExplorerFrame::ShowObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  for (const Qel::CPtr<Qel::IObject>& object : objects) ShowObject(object.Get());
}

bool CDocTemplateExplorerFrame::CheckDocumentTemplate() {
  // The definition check and its error pane come with the page layout pane; until then a definition that has
  // sections counts as one that may be stored as it is.
  return true;
}

void CDocTemplateExplorerFrame::OnSectionsChanged(bool changed) {
  // Runs whether or not nodes are listed as changed, because the shown section may have been taken
  // out of the collection.
  EnsureShownSectionExists();
  if (!changed) return;
  if (CExplorerView* tree = GetFieldsTreeView())
    if (CTreeItem* root = tree->GetRootItem()) tree->RedrawItem(root, true);
}

void CDocTemplateExplorerFrame::OnSectionsReset() {
  // The tree comes first because EnsureShownSectionExists may look for a section's item in it.
  if (CExplorerView* tree = GetFieldsTreeView())
    if (CTreeItem* root = tree->GetRootItem()) {
      root->Collapse();
      root->Expand();
    }
  EnsureShownSectionExists();
}

Wex::LRESULT CDocTemplateExplorerFrame::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Left unhandled so that the base class still gets the message.
  handled = false;
  Unsubscribe();
  // A layout that cannot be saved costs only a warning; the window goes on closing.
  try {
    Qel::CSetup<Qel::CUnicodeString>(kLayoutSection, kLayoutSetting, Qel::CUnicodeString()).Set(SaveLayout());
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
  return 0;
}

void CDocTemplateExplorerFrame::OnToggleTree() {
  TreeShownSetting().Set(!IsTreeShown());
  UpdateLayout();
}

void CDocTemplateExplorerFrame::OnUpdateToggleTree(Wex::CCmdUI* ui) {
  ui->Enable(true);
  ui->SetCheck(IsTreeShown() ? 1 : 0);
}

void CDocTemplateExplorerFrame::OnShowTab(Wex::UINT id) {
  // The explorer pane may be switched off. Turning its setting on and updating the layout brings
  // it back, so a missing explorer after that is an internal error.
  TreeShownSetting().Set(true);
  UpdateLayout();
  CDocTemplateExplorer* explorer = GetExplorer();
  if (!explorer) Qel::GenerateInternalError();
  // The command is mapped as a range of ids, and whatever is not the fields id counts as pages.
  explorer->ActivateTab(id == ID_SHOW_FIELDS_TAB ? CDocTemplateExplorer::TAB_FIELDS : CDocTemplateExplorer::TAB_PAGES);
}

void CDocTemplateExplorerFrame::OnUpdateShowTab(Wex::CCmdUI* ui) {
  ui->Enable(true);
  CDocTemplateExplorer* explorer = GetExplorer();
  const int tab = ui->m_nID == ID_SHOW_FIELDS_TAB ? CDocTemplateExplorer::TAB_FIELDS : CDocTemplateExplorer::TAB_PAGES;
  // Without an explorer neither tab is marked.
  ui->SetRadio(explorer && explorer->GetActiveTabIndex() == tab);
}

void CDocTemplateExplorerFrame::OnToggleForm() {
  FormShownSetting().Set(!IsFormShown());
  UpdateLayout();
  // Turning the form on requires the page layout pane, its neighbour in the default layout.
  if (IsFormShown() && !GetPageLayoutPane()) Qel::GenerateInternalError();
}

void CDocTemplateExplorerFrame::OnUpdateToggleForm(Wex::CCmdUI* ui) {
  ui->Enable(true);
  // The mark follows the setting, not the presence of a pane.
  ui->SetCheck(IsFormShown() ? 1 : 0);
}
