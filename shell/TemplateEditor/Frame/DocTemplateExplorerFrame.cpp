/*
 * Builds the composite frame of the document template editor: an explorer pane whose bottom tabs
 * hold a node tree and page thumbnails, next to a page layout pane and a form layout pane. The
 * frame looks its panes up by view id whenever it needs them instead of keeping pointers, so
 * callers have to cope with a pane that is closed. ShowSection brings the panes to one section,
 * while SyncSelection and ShowObjects spread a selection over them. Changes in the section
 * collection arrive through a sink that is attached in the constructor and detached when the
 * window or the frame goes. Commands are offered to the focused or active view before the frame.
 * Pane visibility, the chosen tab and the layout are kept in settings.
 */
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"

#include "EngineNotify.h"
#include "Explorer/Base/CollectionNotifyProcessor.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Frame/TemplateBoxFrame.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.h"
#include "TemplateEditor/FormLayout/FormLayoutView/MainLayoutControl.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TemplateEditor/Frame/FormLayoutFrame.h"
#include "Views/EmptyClientView.h"

#include "BoxViews/Common/BaseBox.h"
#include "BoxViews/Common/BoxView.h"

#include <QApplication>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

using namespace FormsController;

namespace {

// Only the layout string is stored under this section; the tree, form and tab settings go under
// the frame's own kSettingsSection.
constexpr const char* kLayoutSection = "Shell\\Frames";
constexpr const char* kLayoutSetting = "DocumentTemplateEditorFrameLayoutString";
constexpr const char* kTreeSetting = "ShowDocumentTemplateEditorTree";
constexpr const char* kFormSetting = "ShowDocumentTemplateForm";
constexpr const char* kTabSetting = "DocumentStructureSelectTab";

// These accessors are made anew for each read or write, so the stored setting is the one record of
// the state and the frame keeps no copy that could differ from it.
Qel::CSetup<bool> TreeShownSetting() { return {CDocTemplateExplorerFrame::kSettingsSection, kTreeSetting, true}; }
Qel::CSetup<bool> FormShownSetting() { return {CDocTemplateExplorerFrame::kSettingsSection, kFormSetting, true}; }
Qel::CSetup<int> SelectedTabSetting() { return {CDocTemplateExplorerFrame::kSettingsSection, kTabSetting, 0}; }

}  // namespace

// The tree hangs from the document template that the collection reports, not from the collection
// itself. A collection without a template is an internal error, so the result is never an empty
// root.
std::unique_ptr<CTreeItem> CreateDefinitionTreeRoot(ITemplateNodes* sections) {
  if (!sections) Qel::GenerateInternalError();
  const Qel::CPtr<IDocumentTemplate> definition = sections->GetDocumentTemplate();
  if (!definition) Qel::GenerateInternalError();
  return std::make_unique<CDocumentTemplateRootItem>(definition.Get());
}

// The frame must already have its window, because its handle becomes the parent. The view id is
// passed as the control id, and AttachViewHeader and OnCloseView later read it back to tell which
// pane they were given.
Wex::HWND CreateFormLayoutPane(CDocTemplateExplorerFrame* frame) {
  if (!frame || !frame->IsWindow()) Qel::GenerateInternalError();
  // The pane deletes itself with its window.
  auto* pane = new CFormLayoutFrame(frame);
  return pane->Create(frame->GetSafeHwnd(), CDocTemplateExplorerFrame::VIEW_FORM_LAYOUT);
}

Wex::HWND CreatePageLayoutPane(CDocTemplateExplorerFrame* frame) {
  if (!frame || !frame->IsWindow()) Qel::GenerateInternalError();
  // The pane deletes itself with its window.
  auto* pane = new CTemplateBoxFrame(frame);
  return pane->Create(frame->GetSafeHwnd(), CDocTemplateExplorerFrame::VIEW_PAGE_LAYOUT);
}

// The root object is the section collection handed to the view's constructor in
// CDocTemplateExplorer::Create. The cast recovers that interface, and any other root object is an
// internal error.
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

// The tab widget is itself the window's handle, which is what lets Tabs() cast GetSafeHwnd() and
// lets the tree and the thumbnails be added as its pages.
QWidget* CDocTemplateExplorer::CreateHandleWidget(QWidget* parent) {
  auto* tabs = new QTabWidget(parent);
  tabs->setDocumentMode(true);
  tabs->setTabPosition(QTabWidget::South);
  return tabs;
}

// qobject_cast turns a null handle or a widget of another class into null, so callers test the
// result instead of checking the window first.
QTabWidget* CDocTemplateExplorer::Tabs() const { return qobject_cast<QTabWidget*>(GetSafeHwnd()); }

// Needs a frame whose window exists. The frame pointer is stored before the window is made, so it
// is there for whatever runs during creation. A null result means that the window could not be
// made, and CreateView then deletes the object; later failures raise an internal error instead.
Wex::HWND CDocTemplateExplorer::Create(CDocTemplateExplorerFrame* frame, ITemplateNodes* sections,
                                       Wex::UINT controlId) {
  if (!frame || !sections) Qel::GenerateInternalError();
  m_frame = frame;
  SetDeleteOnDestroy(true);
  if (!Wex::CWindow::Create(frame->GetSafeHwnd(), Qel::CRect(), {},
                            Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS | Wex::WS_CLIPCHILDREN,
                            Wex::WS_EX_CLIENTEDGE, controlId))
    return nullptr;
  QTabWidget* tabs = Tabs();
  if (!tabs) Qel::GenerateInternalError();

  // The tabs are addressed by position: the tree has to be added first and the thumbnails second,
  // in step with TAB_FIELDS and TAB_PAGES.
  auto* tree = new CDefinitionTreeView(sections);
  tree->SetDeleteOnDestroy(true);
  // Delete-on-destroy only helps once there is a window to destroy, so a tree whose window was not
  // made is deleted by hand before the error is raised.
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

  // Any stored value other than TAB_PAGES falls back to the fields tab, so a stale number such as
  // 7 cannot select a tab that does not exist.
  const int tab = SelectedTabSetting().Get();
  tabs->setCurrentIndex(tab == TAB_PAGES ? TAB_PAGES : TAB_FIELDS);
  // Connected only after the tabs are added and the stored one is chosen, since both steps can
  // emit currentChanged. An earlier connection would write the setting over with the first tab
  // before it is read, and would set the frame's active view while this pane is still being made.
  // CreateView sets the first active view instead.
  QObject::connect(tabs, &QTabWidget::currentChanged, tabs, [this](int index) { OnItemActivated(index); });
  // The explorer can be made while a section is already on show, for instance when the user turns
  // the tree back on. Its item is expanded here because ShowSection ran when there was no tree to
  // expand.
  if (ISectionTemplate* shown = frame->GetShownSection())
    if (auto* root = dynamic_cast<CObjectItem*>(tree->GetRootItem()))
      if (CObjectItem* item = CObjectItem::FindItemByObject(root, shown, true)) item->Expand();
  return GetSafeHwnd();
}

// The -1 given without a window equals neither tab constant, so OnUpdateShowTab then marks neither
// command.
int CDocTemplateExplorer::GetActiveTabIndex() const {
  QTabWidget* tabs = Tabs();
  return tabs ? tabs->currentIndex() : -1;
}

// Goes through the tab widget so that its signal runs OnItemActivated, which saves the tab and
// moves the active view. Qt sends no signal if the tab is already current, and then nothing is
// saved again.
void CDocTemplateExplorer::ActivateTab(int index) {
  if (QTabWidget* tabs = Tabs()) tabs->setCurrentIndex(index);
}

// Qt reports index -1 when no tab is left; that must neither be stored as the user's choice nor
// looked up as a page.
void CDocTemplateExplorer::OnItemActivated(int index) {
  if (index < 0) return;
  SelectedTabSetting().Set(index);
  // The active view is the one whose selection the frame's commands take.
  if (QTabWidget* tabs = Tabs())
    if (QWidget* page = tabs->widget(index); page && m_frame) m_frame->SetActiveView(page);
}

// The section goes first because the page layout pane has a template view only while it shows a
// section, so the view is fetched after that. A null page means that only the section is wanted.
void CDocTemplateExplorer::ShowSectionPage(ISectionTemplate* section, IPageTemplate* page) {
  if (!m_frame) return;
  m_frame->ShowSection(section);
  if (!page) return;
  if (m_pagesView) m_pagesView->OnShowObject(page);
  if (CTemplateBoxFrame* pane = m_frame->GetTemplateBoxFrame())
    if (CTemplateBoxView* view = pane->GetTemplateView()) view->ShowPageTemplate(page);
}

// Passes the query on to the window of the current tab with its arguments unchanged, so that view
// fills the caller's own container. Without such a window the answer is 0 and the container stays
// as it was.
Wex::LRESULT CDocTemplateExplorer::OnGetObjects(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  QTabWidget* tabs = Tabs();
  Wex::CWindow* active = tabs ? Wex::CWindow::FromHandlePermanent(tabs->currentWidget()) : nullptr;
  if (!active) return 0;
  return active->SendMessage(message, wParam, lParam);
}

IUndoStack* CDocTemplateExplorer::GetUndoStack() { return m_frame ? m_frame->GetUndoStack() : nullptr; }

QWidget* CDocTemplateExplorer::GetTopLevelWindow() { return IsWindow() ? GetSafeHwnd()->window() : nullptr; }

// The leading :: picks the free function of the same name; without it the method would call itself
// without end.
bool CDocTemplateExplorer::DeleteTemplateNodes(const Qel::CArray<Qel::CPtr<ITemplateNode>>& nodes) {
  return ::DeleteTemplateNodes(nodes);
}

void CDocTemplateExplorer::NotifySelectionChanged() {
  if (m_frame) m_frame->RequestPropertiesRefresh();
}

void CDocTemplateExplorer::ShowMessage(const char* key) {
  Qel::MessageBoxW(Qel::GetMessageText(key), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
}

// ---------------------------------------------------------------------------------------------- the frame

WEX_MESSAGE_MAP(
    CDocTemplateExplorerFrame, CDocTemplateExplorerCommandMap,
    {Wex::MapMessage(Wex::WM_DESTROY, &CDocTemplateExplorerFrame::OnDestroy),
     Wex::MapCommand(CDocTemplateExplorerFrame::ID_TOGGLE_TREE, &CDocTemplateExplorerFrame::OnToggleTree),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_TOGGLE_TREE, &CDocTemplateExplorerFrame::OnUpdateToggleTree),
     Wex::MapCommandRange(CDocTemplateExplorerFrame::ID_SHOW_PAGES_TAB, CDocTemplateExplorerFrame::ID_SHOW_FIELDS_TAB,
                          &CDocTemplateExplorerFrame::OnShowTab),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_SHOW_FIELDS_TAB, &CDocTemplateExplorerFrame::OnUpdateShowTab),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_SHOW_PAGES_TAB, &CDocTemplateExplorerFrame::OnUpdateShowTab),
     Wex::MapCommand(CDocTemplateExplorerFrame::ID_TOGGLE_FORM, &CDocTemplateExplorerFrame::OnToggleForm),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_TOGGLE_FORM, &CDocTemplateExplorerFrame::OnUpdateToggleForm),
     Wex::MapCommandRange(CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_HORIZONTAL,
                          CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_VERTICAL,
                          &CDocTemplateExplorerFrame::OnLayoutToolbarOrientation),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_HORIZONTAL,
                      &CDocTemplateExplorerFrame::OnUpdateLayoutToolbarOrientation),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_VERTICAL,
                      &CDocTemplateExplorerFrame::OnUpdateLayoutToolbarOrientation),
     Wex::MapCommand(CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE, &CDocTemplateExplorerFrame::OnCheckTemplate),
     Wex::MapUpdateUI(CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE, &CDocTemplateExplorerFrame::OnUpdateCheckTemplate)})

CDocTemplateExplorerFrame::CDocTemplateExplorerFrame(IDocumentTemplate* definition)
    : CExplorerFrame(definition ? static_cast<Qel::IObject*>(definition->GetTemplateNodes().Get()) : nullptr) {
  // The base class is constructed before this check can run, which is why the initializer above
  // has to tolerate a null definition.
  if (!definition) Qel::GenerateInternalError();
  m_sections = definition->GetTemplateNodes();
  if (!m_sections) Qel::GenerateInternalError();
  // The callbacks capture this, so the sink must not outlive its use by the frame; see
  // Unsubscribe. The first two arguments of changed are ignored because EnsureShownSectionExists
  // compares the shown section with the whole collection anyway.
  m_sink = new CCollectionNotifyFunctions<ITemplateNode>;
  m_sink->changed = [this](const auto*, const auto*, const auto* changed) {
    OnSectionsChanged(changed && !changed->IsEmpty());
  };
  m_sink->reset = [this] { OnSectionsReset(); };
  m_sections->Advise(m_sink.Get(), 0);
  // An empty string means that no layout has been saved. That case and a string that does not load
  // both end in the default layout, so the frame has a layout tree before any pane is made.
  const Qel::CUnicodeString layout =
      Qel::CSetup<Qel::CUnicodeString>(kLayoutSection, kLayoutSetting, Qel::CUnicodeString()).Get();
  if (layout.IsEmpty() || !LoadLayoutFromString(layout)) BuildDefaultLayout();
}

// The focus callback also uses this and is cut off first. For a frame that was never created the
// connection is empty, and disconnecting it does nothing.
CDocTemplateExplorerFrame::~CDocTemplateExplorerFrame() {
  QObject::disconnect(m_focusFollower);
  Unsubscribe();
}

// Runs from both OnDestroy and the destructor; the null sink marks the work as done, so the second
// call returns at once. The callbacks are cleared before Unadvise so that a sink still held
// elsewhere keeps no pointer to this frame.
void CDocTemplateExplorerFrame::Unsubscribe() {
  if (!m_sink) return;
  m_sink->changed = nullptr;
  m_sink->reset = nullptr;
  m_sections->Unadvise(m_sink.Get());
  m_sink = nullptr;
}

// Builds three nested splits with orientations 0, 1 and 0. The root holds an inner node and the
// check error pane, the inner node holds another node and the explorer, and the innermost one
// holds the page layout and form layout panes. Each child is given its parent's address, so a node
// must be in its final place before its own child is made.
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
  // SetViews fills both halves with view ids. The 0 is only a filler for the first half, which the
  // next lines reset and turn into a child node.
  a.SetViews(CLayoutRatio{3, 4}, 1, 0, VIEW_EXPLORER);
  a.first = {};
  a.first.kind = 0;
  a.first.child = std::make_unique<CViewLayoutNode>(&a);
  a.first.child->SetViews(CLayoutRatio{2, 3}, 0, VIEW_PAGE_LAYOUT, VIEW_FORM_LAYOUT);
}

// The focus connection uses the frame's widget as its context, so Qt drops it along with the
// window. The shown section is settled last because ShowSection works on the panes, and they exist
// only after CreateAndArrange.
bool CDocTemplateExplorerFrame::Create(Wex::HWND parent) {
  if (!CreateAndArrange(parent)) return false;
  // A popup menu or the sheet taking the focus says nothing about which pane the user works in: only a pane of
  // this frame getting it does.
  m_focusFollower = QObject::connect(qApp, &QApplication::focusChanged, GetSafeHwnd(), [this](QWidget*, QWidget* now) {
    if (!now || !IsWindow()) return;
    // A pane counts as focused when it or any widget inside it has the focus.
    const auto holds = [now](Wex::HWND pane) { return pane && (pane == now || pane->isAncestorOf(now)); };
    // The two flags tell GetPropertiesSelection which pane speaks for the user. Each layout pane
    // sets its own and clears the other, the explorer clears both, and focus anywhere else leaves
    // them as they were.
    if (holds(GetPageLayoutPane())) {
      m_pageLayoutSelecting = true;
      m_formLayoutSelecting = false;
    } else if (holds(GetFormLayoutPane())) {
      m_pageLayoutSelecting = false;
      m_formLayoutSelecting = true;
    } else if (holds(FindViewById(VIEW_EXPLORER))) {
      m_pageLayoutSelecting = m_formLayoutSelecting = false;
    }
  });
  EnsureShownSectionExists();
  return true;
}

// The local reference ends with the call, so the bare pointer returned does not keep the template
// alive.
IDocumentTemplate* CDocTemplateExplorerFrame::GetDocumentTemplate() const {
  const Qel::CPtr<IDocumentTemplate> definition = m_sections->GetDocumentTemplate();
  if (!definition) Qel::GenerateInternalError();
  return definition.Get();
}

bool CDocTemplateExplorerFrame::IsTreeShown() { return TreeShownSetting().Get(); }
bool CDocTemplateExplorerFrame::IsFormShown() { return FormShownSetting().Get(); }

CDocTemplateExplorer* CDocTemplateExplorerFrame::GetExplorer() {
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

// The active tab's view (fields tree or pages) answers first: the commands of its context menu and the editor's
// Delete, Open and Rename are about its selection, not about the boxes selected in the page layout pane. Only the
// editing keys of the two layout panes (Delete and the clipboard) go first to the pane view that holds the keyboard
// focus: Delete pressed on a field in the form layout takes it off the form; it does not delete the field that the
// tree shows selected with it.
bool CDocTemplateExplorerFrame::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // Update requests take the same route as the commands themselves, so a menu item's state comes
  // from the view that would carry out its command. Other codes go straight to the base class.
  if (code == Wex::CN_COMMAND || code == Wex::CN_UPDATE_COMMAND_UI) {
    if (Wex::CWindow* view = GetFocusedLayoutView(id); view && view->OnCmdMsg(id, code, ui)) return true;
    if (Wex::CWindow* view = Wex::CWindow::FromHandlePermanent(GetActiveView());
        view && view->IsWindow() && view->OnCmdMsg(id, code, ui))
      return true;
  }
  return CExplorerFrame::OnCmdMsg(id, code, ui);
}

// Asks the same places in the same order as OnCmdMsg. The two have to change together, or a
// command could be reported as handled by a view that is never offered it.
bool CDocTemplateExplorerFrame::HasCommandHandler(Wex::UINT id) {
  if (Wex::CWindow* view = GetFocusedLayoutView(id); view && view->HasCommandHandler(id)) return true;
  Wex::CWindow* view = Wex::CWindow::FromHandlePermanent(GetActiveView());
  if (view && view->IsWindow() && view->HasCommandHandler(id)) return true;
  return CExplorerFrame::HasCommandHandler(id);
}

// The panes are treated differently: the page layout pane answers even if nothing is selected in
// it, while the form layout pane answers only with a real selection. A flag can stay set after its
// pane is closed, so each branch also checks for the window and otherwise falls through to the
// base class.
void CDocTemplateExplorerFrame::GetPropertiesSelection(CObjectGroups& groups) {
  if (m_pageLayoutSelecting)
    if (CTemplateBoxFrame* pane = GetTemplateBoxFrame(); pane && pane->IsWindow()) {
      pane->GetSelectedObjects(groups);
      return;
    }
  if (m_formLayoutSelecting)
    if (CFormLayoutFrame* form = GetFormLayoutFrame(); form && form->GetFormView() && form->GetFormView()->IsWindow()) {
      CFormLayoutView* view = form->GetFormView();
      Qel::CArray<CLayoutControl*> selected;
      view->GetSelectedControls(selected);
      // The view's answer ends with the control it shows; only a selection stands for what the user chose.
      if (!selected.IsEmpty()) {
        // The groups travel as an address in the message parameter, which works because
        // SendMessage returns only after the view has filled them.
        view->SendMessage(Wex::RegisterWindowMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS), 0, Wex::LPARAM(&groups));
        return;
      }
    }
  CExplorerFrame::GetPropertiesSelection(groups);
}

// Returns null for every id but the four editing keys, so all other commands start with the active
// view. It also returns null when the focus is inside a layout pane but not inside its form or box
// view.
Wex::CWindow* CDocTemplateExplorerFrame::GetFocusedLayoutView(Wex::UINT id) {
  constexpr Wex::UINT kDelete = 0xE120, kCopy = 0xE122, kCut = 0xE123, kPaste = 0xE125;
  if (id != kDelete && id != kCopy && id != kCut && id != kPaste) return nullptr;
  QWidget* focus = QApplication::focusWidget();
  if (!focus) return nullptr;
  for (Wex::HWND pane : {GetPageLayoutPane(), GetFormLayoutPane()}) {
    if (!pane || !pane->isAncestorOf(focus)) continue;
    // Climbs from the focused widget towards the pane and takes the nearest form layout or box
    // view. A control nested in the view therefore still leads to that view. The pane itself is
    // not considered.
    for (QWidget* at = focus; at && at != pane; at = at->parentWidget()) {
      Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(at);
      if (window && window->IsWindow() && (dynamic_cast<CFormLayoutView*>(window) || dynamic_cast<CBoxView*>(window)))
        return window;
    }
  }
  return nullptr;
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
    // Commands need an active view, and the tab signal was not yet connected when the stored tab
    // was chosen, so the view of that tab is set here. An active view that is already set is left
    // alone.
    if (!GetActiveView())
      SetActiveView(explorer->GetActiveTabIndex() == CDocTemplateExplorer::TAB_PAGES
                        ? explorer->GetPagesView()->GetSafeHwnd()
                        : explorer->GetFieldsTreeView()->GetSafeHwnd());
    return window;
  }
  case VIEW_PAGE_LAYOUT:
    return CreatePageLayoutPane(this);
  case VIEW_FORM_LAYOUT: {
    Wex::HWND pane = CreateFormLayoutPane(this);
    // A pane made after a section was shown starts on that section.
    if (CFormLayoutFrame* form = GetFormLayoutFrame())
      if (ISectionTemplate* section = GetShownSection()) form->ShowNode(section);
    return pane;
  }
  // The check error pane is made only by showing check results.
  case VIEW_CHECK_ERRORS:
    return nullptr;
  default:
    return nullptr;
  }
}

// Visibility is read from the settings, which is why the toggle handlers store the new value
// before they call UpdateLayout.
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

// The form layout pane gets its own caption class, everything else the standard header. Both the
// control id and the window's class have to match before the special caption is used.
Wex::HWND CDocTemplateExplorerFrame::AttachViewHeader(Wex::HWND view) {
  if (Wex::GetDlgCtrlID(view) != Wex::UINT(VIEW_FORM_LAYOUT) ||
      !dynamic_cast<CFormLayoutFrame*>(Wex::CWindow::FromHandlePermanent(view)))
    return CExplorerFrame::AttachViewHeader(view);
  auto* caption = new CFormLayoutFrameCaption(this, GetLayoutRoot(), view, GetViewHeaderFlags(VIEW_FORM_LAYOUT));
  return caption->Create(GetSafeHwnd());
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

// An open explorer or form layout pane has its setting at true, so flipping it stores false. This
// comes before the base class closes the pane, so CanShowView already refuses it by then. The page
// layout pane returns early and never reaches the base class.
void CDocTemplateExplorerFrame::OnCloseView(Wex::HWND view) {
  switch (int(Wex::GetDlgCtrlID(view))) {
  case VIEW_EXPLORER:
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

// The undo stack belongs to the document template, not to the frame. A template that is not
// undoable is an internal error.
IUndoStack* CDocTemplateExplorerFrame::GetUndoStack() {
  IDocumentTemplate* definition = GetDocumentTemplate();
  auto* undoable = dynamic_cast<IUndoable*>(definition);
  if (!undoable) Qel::GenerateInternalError();
  return undoable->GetUndoStack().Get();
}

// Null before the window exists and while the pane is absent, so callers test the result each
// time.
CTemplateBoxFrame* CDocTemplateExplorerFrame::GetTemplateBoxFrame() {
  if (!IsWindow()) return nullptr;
  return dynamic_cast<CTemplateBoxFrame*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_PAGE_LAYOUT)));
}

CFormLayoutFrame* CDocTemplateExplorerFrame::GetFormLayoutFrame() {
  if (!IsWindow()) return nullptr;
  return dynamic_cast<CFormLayoutFrame*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_FORM_LAYOUT)));
}

// The frame does not store the shown section; the page layout pane is the only record of it.
// Without that pane the answer is null, whatever the form layout pane shows.
ISectionTemplate* CDocTemplateExplorerFrame::GetShownSection() {
  CTemplateBoxFrame* pane = GetTemplateBoxFrame();
  return pane ? pane->GetShownSection() : nullptr;
}

// Null is valid and is passed to both layout panes to show no section, but a node that is not a
// section is an internal error. Only a real section has a tree item to expand.
void CDocTemplateExplorerFrame::ShowSection(ITemplateNode* node) {
  auto* section = dynamic_cast<ISectionTemplate*>(node);
  if (node && !section) Qel::GenerateInternalError();
  if (CTemplateBoxFrame* pane = GetTemplateBoxFrame()) pane->ShowObject(section, false);
  if (CFormLayoutFrame* form = GetFormLayoutFrame()) form->ShowNode(section);
  if (!section) return;
  if (CExplorerView* tree = GetFieldsTreeView())
    if (auto* root = dynamic_cast<CObjectItem*>(tree->GetRootItem()))
      if (CObjectItem* item = CObjectItem::FindItemByObject(root, section, true)) item->Expand();
}

// Brings every view except origin to the given node; origin already has the selection and must not
// be sent it again. Null clears the selection, and the document node is ignored because it stands
// for no single section.
void CDocTemplateExplorerFrame::SyncSelection(ITemplateNode* node, QWidget* origin) {
  if (node && node->GetType() == TNT_Document) return;
  Qel::CPtr<ITemplateNode> object(node);
  // A linked node replaces the given one for finding the section and the tree item. The form
  // layout pane and the box selection below still receive the original node.
  if (node)
    if (Qel::CPtr<ITemplateNode> linked = node->GetLinkedNode()) object = linked;
  CTemplateBoxFrame* pane = GetTemplateBoxFrame();
  if (pane && object) {
    // Climbs until there is no parent: for a field inside a group inside a section this ends at
    // the section, and a section ends at itself. A topmost node of any other kind is an internal
    // error.
    Qel::CPtr<ITemplateNode> top = object;
    while (Qel::CPtr<ITemplateNode> parent = top->GetParent()) top = parent;
    auto* section = dynamic_cast<ISectionTemplate*>(top.Get());
    if (!section) Qel::GenerateInternalError();
    pane->ShowObject(section, false);
  }
  CExplorerView* tree = GetFieldsTreeView();
  if (tree && tree->IsWindow() && tree->GetSafeHwnd() != origin) {
    if (object) {
      auto* root = dynamic_cast<CObjectItem*>(tree->GetRootItem());
      CObjectItem* item = root ? CObjectItem::FindItemByObject(root, object.Get(), true) : nullptr;
      // A node that is selected elsewhere must have an item in the tree, so a failed search is an
      // error and not a reason to skip.
      if (!item) Qel::GenerateInternalError();
      tree->SelectItems({item});
      tree->EnsureVisible(tree->FindItemRow(item), false);
    } else {
      tree->SelectItems({});
    }
  }
  SyncFormLayoutPane(node, origin);
  if (!pane) return;
  CTemplateBoxView* view = pane->GetTemplateView();
  // Without a shown section the pane holds its blank view and has no boxes to select.
  if (!view) {
    if (node) Qel::GenerateInternalError();
    return;
  }
  if (view->GetSafeHwnd() == origin) return;
  if (node)
    view->SelectTemplateNodeBoxes(node, false);
  else
    view->DeselectAll();
}

// The origin may be the pane or the form view inside it, so both are compared before anything is
// changed.
void CDocTemplateExplorerFrame::SyncFormLayoutPane(ITemplateNode* node, QWidget* origin) {
  CFormLayoutFrame* form = GetFormLayoutFrame();
  if (!form || form->GetSafeHwnd() == origin) return;
  CFormLayoutView* view = form->GetFormView();
  if (view && view->GetSafeHwnd() == origin) return;
  if (!node) {
    if (view) view->ClearSelection();
    return;
  }
  if (node->GetNodeType() == TNT_Section) {
    form->ShowNode(node);
    return;
  }
  // The control is looked up in the editor's layout tree and not in the form on show, so it is
  // found even when another form is displayed. A node without a control leaves the pane as it is.
  auto* editor = dynamic_cast<CDocumentTemplateFrame*>(Wex::CWindow::FromHandlePermanent(GetParent()));
  CMainLayoutControl* tree = GetEditorLayoutRoot(editor);
  CFieldLayoutControl* control = tree ? tree->FindControlForNode(node, true) : nullptr;
  if (!control) return;
  // A control inside a subform needs that subform shown before it can be selected, and the view is
  // fetched again afterwards because ShowNode may have changed it. A subform control without such
  // a parent is shown as a form of its own.
  if (auto* parent = dynamic_cast<CSubFormLayoutControl*>(control->GetParent())) {
    form->ShowNode(parent->GetNode());
    if (CFormLayoutView* shown = form->GetFormView()) shown->SelectControl(control, true, true);
  } else if (auto* own = dynamic_cast<CSubFormLayoutControl*>(control)) {
    form->ShowNode(own->GetNode());
  }
}

// The shown section is kept only if it is not deleted and is still in the collection, compared by
// identity. Otherwise the first section takes over: if the shown one of three is removed, the
// remaining section at index 0 is shown. An empty collection shows none.
void CDocTemplateExplorerFrame::EnsureShownSectionExists() {
  if (ISectionTemplate* shown = GetShownSection(); shown && !shown->IsDeleted()) {
    for (int i = 0; i < m_sections->GetCount(); ++i)
      if (m_sections->GetAt(i).Get() == static_cast<ITemplateNode*>(shown)) return;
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
  // Clears the selection in all views first, since the loop below adds to it object by object.
  SyncSelection(nullptr, nullptr);
  CTemplateBoxFrame* pane = GetTemplateBoxFrame();
  CExplorerView* tree = GetFieldsTreeView();
  auto* root = tree ? dynamic_cast<CObjectItem*>(tree->GetRootItem()) : nullptr;
  // Every object is selected together: blocks in the page layout pane, nodes (and the fields of blocks) in the tree.
  Qel::CArray<CTreeItem*> items;
  // Null nodes and nodes without a tree item are passed over. Duplicates are dropped, so two
  // blocks of the same field select its item once.
  const auto addItem = [&](Qel::IObject* node) {
    if (CObjectItem* item = root && node ? CObjectItem::FindItemByObject(root, node, true) : nullptr)
      if (std::find(items.begin(), items.end(), item) == items.end()) items.Add(item);
  };
  CTemplateBoxView* view = nullptr;
  for (const Qel::CPtr<Qel::IObject>& object : objects) {
    // Blocks are selected as boxes in the page layout and through their field in the tree. A block
    // without a page cannot be placed and is skipped.
    if (auto* block = dynamic_cast<ITemplateBlock*>(object.Get())) {
      const Qel::CPtr<IPageTemplate> page = block->GetPageTemplate();
      if (!page) continue;
      if (pane) pane->ShowObject(page->GetSection().Get(), false);
      // Fetched anew after each ShowObject, because the pane's view depends on the section it
      // shows. When the objects lie in different sections, the pane ends on the section of the
      // last one shown.
      view = pane ? pane->GetTemplateView() : nullptr;
      Qel::CPtr<ITemplateBlock> target(block);
      // A block that sits directly in a table is represented by the table's box, so the table is
      // selected instead of the block.
      if (Qel::CPtr<ITemplateBlock> parent = block->GetParentBlock(); parent && parent->GetType() == TBT_Table)
        target = parent;
      if (view)
        if (CBox* box = view->FindBoxByObject(Qel::CPtr<Qel::IObject>(target.Get()))) box->SetSelected(true);
      Qel::CPtr<ITemplateNode> field = block->GetField();
      // Follows the link as SyncSelection does, because the tree is searched for the linked node.
      if (field)
        if (Qel::CPtr<ITemplateNode> linked = field->GetLinkedNode()) field = linked;
      addItem(field.Get());
    } else if (auto* page = dynamic_cast<IPageTemplate*>(object.Get())) {
      if (pane) pane->ShowObject(page->GetSection().Get(), false);
      view = pane ? pane->GetTemplateView() : nullptr;
      if (view) view->ShowPageTemplate(page);
      if (CTemplateThumbnailView* pages = GetPagesView()) pages->OnShowObject(page);
    } else if (auto* node = dynamic_cast<ITemplateNode*>(object.Get())) {
      if (node->GetType() == TNT_Document) continue;
      Qel::CPtr<ITemplateNode> top(node);
      while (Qel::CPtr<ITemplateNode> parent = top->GetParent()) top = parent;
      if (pane) pane->ShowObject(dynamic_cast<ISectionTemplate*>(top.Get()), false);
      view = pane ? pane->GetTemplateView() : nullptr;
      // A section is only brought on show; selecting its boxes would mean selecting its whole
      // content.
      if (view && node->GetType() != TNT_Section) view->SelectTemplateNodeBoxes(node, false);
      addItem(node);
    } else {
      ShowObject(object.Get());
    }
  }
  // The tree takes all items in one call, after the loop, because a call for each object would
  // replace the previous selection. It then scrolls to the last item added.
  if (tree && tree->IsWindow() && !items.IsEmpty()) {
    tree->SelectItems(items);
    tree->EnsureVisible(tree->FindItemRow(items[items.GetSize() - 1]), false);
  }
  // Scrolls once at the end, when all boxes have been selected, and uses the view left by the last
  // object that set it.
  if (view) view->ScrollToSelection();
}

bool CDocTemplateExplorerFrame::CheckDocumentTemplate() { return m_check.CheckDocumentTemplate(); }

QWidget* CDocTemplateExplorerFrame::GetMaximizedView() {
  for (int id : {VIEW_EXPLORER, VIEW_PAGE_LAYOUT, VIEW_FORM_LAYOUT, VIEW_CHECK_ERRORS})
    if (Wex::HWND view = FindViewById(id); view && IsItemMaximized(view)) return view;
  return nullptr;
}

void CDocTemplateExplorerFrame::RestoreViews() { Restore(); }

void CDocTemplateExplorerFrame::UpdateViewLayout() { UpdateLayout(); }

void CDocTemplateExplorerFrame::OnCheckTemplate() { CheckDocumentTemplate(); }

void CDocTemplateExplorerFrame::OnUpdateCheckTemplate(Wex::CCmdUI* ui) { ui->Enable(true); }

// The shown section is checked even when changed is false, since the collection may differ without
// any entry having been altered. Only altered entries call for redrawing the tree.
void CDocTemplateExplorerFrame::OnSectionsChanged(bool changed) {
  EnsureShownSectionExists();
  if (!changed) return;
  if (CExplorerView* tree = GetFieldsTreeView())
    if (CTreeItem* root = tree->GetRootItem()) tree->RedrawItem(root, true);
}

// The root item is kept and only closed and opened again. The tree goes first because ShowSection,
// called through EnsureShownSectionExists, searches it for the section's item.
void CDocTemplateExplorerFrame::OnSectionsReset() {
  if (CExplorerView* tree = GetFieldsTreeView())
    if (CTreeItem* root = tree->GetRootItem()) {
      root->Collapse();
      root->Expand();
    }
  EnsureShownSectionExists();
}

// Leaving handled false lets the message go on to further processing. The frame unsubscribes first
// so that no collection change reaches it while it is closing. A layout that cannot be saved is
// only reported, because the exception must not stop the window's destruction.
Wex::LRESULT CDocTemplateExplorerFrame::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  Unsubscribe();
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

// A tab can be chosen while the tree is hidden, so the tree is turned on and the layout updated
// first. After that the explorer has to exist, and its absence is an internal error.
void CDocTemplateExplorerFrame::OnShowTab(Wex::UINT id) {
  TreeShownSetting().Set(true);
  UpdateLayout();
  CDocTemplateExplorer* explorer = GetExplorer();
  if (!explorer) Qel::GenerateInternalError();
  explorer->ActivateTab(id == ID_SHOW_FIELDS_TAB ? CDocTemplateExplorer::TAB_FIELDS : CDocTemplateExplorer::TAB_PAGES);
}

// Serves both tab commands; ui->m_nID tells which one is asking. With the explorer closed neither
// is marked.
void CDocTemplateExplorerFrame::OnUpdateShowTab(Wex::CCmdUI* ui) {
  ui->Enable(true);
  CDocTemplateExplorer* explorer = GetExplorer();
  const int tab = ui->m_nID == ID_SHOW_FIELDS_TAB ? CDocTemplateExplorer::TAB_FIELDS : CDocTemplateExplorer::TAB_PAGES;
  ui->SetRadio(explorer && explorer->GetActiveTabIndex() == tab);
}

// Nothing more is needed when the form has been turned off. When it is turned on, the page layout
// pane must be there, because GetShownSection reads the section from it.
void CDocTemplateExplorerFrame::OnToggleForm() {
  FormShownSetting().Set(!IsFormShown());
  UpdateLayout();
  if (!IsFormShown()) return;
  if (!GetPageLayoutPane()) Qel::GenerateInternalError();
  if (CFormLayoutFrame* form = GetFormLayoutFrame())
    if (ISectionTemplate* section = GetShownSection()) form->ShowNode(section);
}

void CDocTemplateExplorerFrame::OnUpdateToggleForm(Wex::CCmdUI* ui) {
  ui->Enable(true);
  ui->SetCheck(IsFormShown() ? 1 : 0);
}

// Unlike the update handler, this treats a missing pane as an error, since the items are greyed in
// that state and should not be chosen.
void CDocTemplateExplorerFrame::OnLayoutToolbarOrientation(Wex::UINT id) {
  CTemplateBoxFrame* pane = GetTemplateBoxFrame();
  if (!pane || (id != ID_LAYOUT_TOOLBARS_HORIZONTAL && id != ID_LAYOUT_TOOLBARS_VERTICAL)) Qel::GenerateInternalError();
  pane->SetToolbarHorizontal(id == ID_LAYOUT_TOOLBARS_HORIZONTAL);
}

void CDocTemplateExplorerFrame::OnUpdateLayoutToolbarOrientation(Wex::CCmdUI* ui) {
  // Asked on every idle pass: without the page layout pane the items are only greyed.
  ui->Enable(GetTemplateBoxFrame() != nullptr);
  // Comparing the two booleans serves both items. With vertical toolbars the left side is false;
  // the vertical item's id test is false too, so it is marked, while the horizontal item compares
  // false with true and is not.
  ui->SetRadio(CTemplateBoxFrame::IsToolbarHorizontal() == (ui->m_nID == ID_LAYOUT_TOOLBARS_HORIZONTAL));
}
