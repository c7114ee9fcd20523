/*
 * Shows one document at a time in panes for its pages, form, errors and format errors.
 * ShowDocument opens, switches and closes: it locks the new document, settles unsaved input, lets
 * the old one go and binds the panes. Sinks on the batch's documents and on the rule errors bring
 * later changes back to the same binding and layout methods. The pane arrangement is a tree of
 * nodes, saved as text in the settings and rebuilt when a document is bound or the mode changes.
 * The history keeps document ids and index paths, which are looked up again at each jump.
 */
#include "Explorer/Frames/DocumentFrame.h"

#include "Services/BoxViewSettings.h"
#include "Services/DocumentEditorSettings.h"
#include "DocumentEditor/ErrorFrame.h"
#include "DocumentEditor/ErrorView.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormFrame.h"
#include "DocumentEditor/FormView.h"
#include "DocumentEditor/FormatErrorView.h"
#include "DocumentEditor/TextFieldControl.h"
#include "DocumentEditor/TextFieldWindow.h"
#include "EngineDefinitions.h"
#include "EngineDocumentTree.h"
#include "Explorer/Base/BatchEditor.h"
#include "Explorer/Base/ExplorerFrame.h"
#include "Services/MainFrameTasks.h"
#include "Services/ShellSettings.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexCommonDialogs.h"

#include <QWidget>

using namespace FormsController;

namespace {

const char documentFrameSource[] = "Explorer/Frames/DocumentFrame.cpp";

CDocumentEditorSettings* DocumentFrameSettings() { return CDocumentEditorSettings::Instance(); }
// Without settings the frame behaves as in data mode.
bool DocumentFrameDataMode() { return !DocumentFrameSettings() || DocumentFrameSettings()->IsFormMode(); }

// The fallback is static, so the pointer stays valid for the page frame that receives it and is
// shared by all frames that need it.
CBoxViewSettings* DocumentFrameBoxSettings() {
  if (CDocumentBoxViewSettings* settings = CDocumentBoxViewSettings::Instance()) return settings;
  static CBoxViewSettings fallback("Shell\\DocumentView", Qel::rational(1));
  return &fallback;
}

// The first node of the document made by the field definition, depth first.
IDocumentNode* DocumentFrameNodeOf(IDocumentNode* node, ITemplateNode* field) {
  // The node itself is tested before those below it, and the template node is compared by
  // identity. Where a node has instances the search goes through them and not through its
  // children.
  if (!node) return nullptr;
  if (node->GetTemplateNode().Get() == field) return node;
  Qel::CPtr<IDocumentNodes> below = node->GetInstances();
  if (!below) below = node->GetChildren();
  for (int i = 0; below && i < below->GetCount(); ++i)
    if (IDocumentNode* found = DocumentFrameNodeOf(below->GetAt(i).Get(), field)) return found;
  return nullptr;
}

// The indexes from the root down to the node (through instances where the node repeats).
std::vector<int> DocumentFramePathOf(IDocumentNode* node) {
  // Climbs to the root and puts each index in front. A node at index 0 of a parent that is itself
  // at index 2 under the root gives {2, 0}. The choice of instances before children must match
  // ResolvePath, which walks the path down again.
  std::vector<int> path;
  for (Qel::CPtr<IDocumentNode> at(node); at;) {
    const Qel::CPtr<IDocumentNode> parent = at->GetParent();
    if (!parent) break;
    Qel::CPtr<IDocumentNodes> siblings = parent->GetInstances();
    if (!siblings) siblings = parent->GetChildren();
    int index = -1;
    for (int i = 0; siblings && i < siblings->GetCount(); ++i)
      if (siblings->GetAt(i) == at) index = i;
    // A node its parent does not list has no path. The empty result is the same as for the root,
    // and ResolvePath accepts neither.
    if (index < 0) return {};
    path.insert(path.begin(), index);
    at = parent;
  }
  return path;
}

// The document is concerned by itself, by a page that belongs to it and by the batch it lies in.
bool DocumentFrameConcerns(const Qel::CPtr<Qel::IObject>& object, IDocument* document) {
  if (object.Get() == document) return true;
  if (auto* item = dynamic_cast<IBatchItem*>(object.Get())) {
    if (auto* page = dynamic_cast<IPage*>(item); page && page->GetDocument().Get() == document) return true;
    if (dynamic_cast<IBatch*>(item) && document->GetBatch().Get() == item) return true;
  }
  return false;
}

}  // namespace

// The command ranges need the ids of a group to be contiguous, with the named ends outermost. The
// two middle form pane commands, for instance, reach OnFormPane only through their range.
WEX_MESSAGE_MAP(
    CDocumentFrame, CMoveabledViewFrame,
    {Wex::MapMessage(Wex::WM_DESTROY, &CDocumentFrame::OnDestroyMessage),
     Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CDocumentFrame::OnGetObjects),
     Wex::MapCommand(CDocumentFrame::ID_SAVE, &CDocumentFrame::OnSave),
     Wex::MapUpdateUI(CDocumentFrame::ID_SAVE, &CDocumentFrame::OnUpdateSave),
     Wex::MapCommandRange(CDocumentFrame::ID_IMAGE_MODE, CDocumentFrame::ID_DATA_MODE, &CDocumentFrame::OnMode),
     Wex::MapUpdateUI(CDocumentFrame::ID_IMAGE_MODE, &CDocumentFrame::OnUpdateMode),
     Wex::MapUpdateUI(CDocumentFrame::ID_DATA_MODE, &CDocumentFrame::OnUpdateMode),
     Wex::MapCommandRange(CDocumentFrame::ID_PAGE_FIRST_ABOVE, CDocumentFrame::ID_PAGE_SECOND_ABOVE,
                          &CDocumentFrame::OnPagePane),
     Wex::MapCommandRange(CDocumentFrame::ID_PAGE_FIRST_BESIDE, CDocumentFrame::ID_PAGE_SECOND_BESIDE,
                          &CDocumentFrame::OnPagePane),
     Wex::MapUpdateUI(CDocumentFrame::ID_PAGE_FIRST_ABOVE, &CDocumentFrame::OnUpdatePagePane),
     Wex::MapUpdateUI(CDocumentFrame::ID_PAGE_SECOND_ABOVE, &CDocumentFrame::OnUpdatePagePane),
     Wex::MapUpdateUI(CDocumentFrame::ID_PAGE_FIRST_BESIDE, &CDocumentFrame::OnUpdatePagePane),
     Wex::MapUpdateUI(CDocumentFrame::ID_PAGE_SECOND_BESIDE, &CDocumentFrame::OnUpdatePagePane),
     Wex::MapCommand(CDocumentFrame::ID_LAYOUT_TOOLBAR, &CDocumentFrame::OnLayoutToolBar),
     Wex::MapUpdateUI(CDocumentFrame::ID_LAYOUT_TOOLBAR, &CDocumentFrame::OnUpdateLayoutToolBar),
     Wex::MapCommand(CDocumentFrame::ID_LIST_FORMAT_ERRORS, &CDocumentFrame::OnListFormatErrors),
     Wex::MapUpdateUI(CDocumentFrame::ID_LIST_FORMAT_ERRORS, &CDocumentFrame::OnUpdateListFormatErrors),
     Wex::MapCommandRange(CDocumentFrame::ID_FORMAT_ERRORS_BALLOON, CDocumentFrame::ID_FORMAT_ERRORS_BOTTOM,
                          &CDocumentFrame::OnFormatErrorShowMode),
     Wex::MapUpdateUI(CDocumentFrame::ID_FORMAT_ERRORS_BALLOON, &CDocumentFrame::OnUpdateFormatErrorShowMode),
     Wex::MapUpdateUI(CDocumentFrame::ID_FORMAT_ERRORS_TOP, &CDocumentFrame::OnUpdateFormatErrorShowMode),
     Wex::MapUpdateUI(CDocumentFrame::ID_FORMAT_ERRORS_BOTTOM, &CDocumentFrame::OnUpdateFormatErrorShowMode),
     Wex::MapCommand(CDocumentFrame::ID_GOTO_UNVERIFIED_ON_CONFIRM, &CDocumentFrame::OnGotoUnverifiedOnConfirm),
     Wex::MapUpdateUI(CDocumentFrame::ID_GOTO_UNVERIFIED_ON_CONFIRM, &CDocumentFrame::OnUpdateGotoUnverifiedOnConfirm),
     Wex::MapCommand(CDocumentFrame::ID_BACK, &CDocumentFrame::OnBack),
     Wex::MapUpdateUI(CDocumentFrame::ID_BACK, &CDocumentFrame::OnUpdateBack),
     Wex::MapCommand(CDocumentFrame::ID_FORWARD, &CDocumentFrame::OnForward),
     Wex::MapUpdateUI(CDocumentFrame::ID_FORWARD, &CDocumentFrame::OnUpdateForward),
     Wex::MapCommand(CDocumentFrame::ID_CHECK_RULES, &CDocumentFrame::OnCheckRules),
     Wex::MapUpdateUI(CDocumentFrame::ID_CHECK_RULES, &CDocumentFrame::OnUpdateWithDefinition),
     Wex::MapCommandRange(CDocumentFrame::ID_FORM_SECOND_ABOVE, CDocumentFrame::ID_FORM_SECOND_BESIDE,
                          &CDocumentFrame::OnFormPane),
     Wex::MapUpdateUI(CDocumentFrame::ID_FORM_SECOND_ABOVE, &CDocumentFrame::OnUpdateFormPane),
     Wex::MapUpdateUI(CDocumentFrame::ID_FORM_FIRST_BESIDE, &CDocumentFrame::OnUpdateFormPane),
     Wex::MapUpdateUI(CDocumentFrame::ID_FORM_FIRST_ABOVE, &CDocumentFrame::OnUpdateFormPane),
     Wex::MapUpdateUI(CDocumentFrame::ID_FORM_SECOND_BESIDE, &CDocumentFrame::OnUpdateFormPane)})

CDocumentFrame::CDocumentFrame(Wex::HWND parent, IBatchEditor* owner) : m_owner(owner) {
  SetDeleteOnDestroy(true);
  const CDocumentEditorSettings* settings = DocumentFrameSettings();
  // A saved layout is used if it can be read; otherwise the default for the current mode is built.
  if (!settings || !LoadLayoutFromString(settings->GetDocumentFrameLayout()))
    BuildDefaultLayout(m_layout, DocumentFrameDataMode());
  CreateAndArrange(parent);
  if (IsWindow()) GetSafeHwnd()->setObjectName(QStringLiteral("DocumentFrame"));
  // Events are taken only from a parent that is an event source. The pointer is cleared together
  // with each Unadvise, so the destroy message and the destructor can both do it.
  if (auto* source = dynamic_cast<CEventSource<IExplorerFrameEvents>*>(Wex::CWindow::FromHandlePermanent(parent))) {
    m_eventSource = source;
    m_eventSource->Advise(this, 0);
  }
}

CDocumentFrame::~CDocumentFrame() {
  // Null already when the destroy message has run. The sinks below hold lambdas that use this
  // object, so they have to be detached before it goes.
  if (m_eventSource) m_eventSource->Unadvise(this);
  m_eventSource = nullptr;
  UnsubscribeErrors();
  if (m_batchDocuments && m_documentSink) m_batchDocuments->Unadvise(m_documentSink.Get());
  m_lock.reset();
}

// Fills an empty tree. Orientation 0 puts two panes one above the other and 1 puts them side by
// side; a pane gets either a viewId or a child node.
void CDocumentFrame::BuildDefaultLayout(CViewLayoutNode& root, bool dataMode) {
  // Old nodes must be cleared by the caller, as ApplyModeLayout does, so that a built tree is
  // never overwritten by mistake.
  if (root.first.HoldsNode() || root.second.HoldsNode()) Qel::GenerateInternalError(documentFrameSource, __LINE__);
  auto errors = [](CViewLayoutNode* parent) {
    auto node = std::make_unique<CViewLayoutNode>(parent);
    // Format errors come first and the error list second, stacked by orientation 0.
    node->SetViews({1, 5}, 0, VIEW_FORMAT_ERRORS, VIEW_ERRORS);
    return node;
  };
  auto n1 = std::make_unique<CViewLayoutNode>(&root);
  n1->ratio = {2, 3};
  if (dataMode) {
    // The form beside the errors, above the page.
    n1->orientation = 1;
    n1->first = {};
    n1->first.viewId = VIEW_FORM;
    n1->second = {};
    n1->second.kind = 0;
    n1->second.child = errors(n1.get());
    root.ratio = {3, 4};
    root.orientation = 0;
    root.first = {};
    root.first.kind = 0;
    // Moving the pointer leaves the node at its address, so the parent pointer given to the errors
    // node remains right.
    root.first.child = std::move(n1);
    root.second = {};
    root.second.viewId = VIEW_PAGE;
    return;
  }
  // The page beside the form with the errors under it.
  n1->orientation = 0;
  n1->first = {};
  n1->first.viewId = VIEW_FORM;
  n1->second = {};
  n1->second.kind = 0;
  n1->second.child = errors(n1.get());
  root.ratio = {2, 3};
  root.orientation = 1;
  root.first = {};
  root.first.viewId = VIEW_PAGE;
  root.second = {};
  root.second.kind = 0;
  root.second.child = std::move(n1);
}

// ---------------------------------------------------------------------------------------------------- documents

bool CDocumentFrame::ShowDocument(IDocument* document, bool force) {
  // Covers null as well: closing an already empty frame succeeds at once.
  if (document == m_document.Get()) return true;
  std::unique_ptr<CSyncPotentialWriter> lock;
  if (document) {
    try {
      // The new document is locked before the old one is touched, so a failed lock leaves the old
      // document open with its input.
      lock = std::make_unique<CSyncPotentialWriter>(document, 1);
    } catch (Qel::CException& e) {
      // Told as the error tells itself: a server out of reach says so once per outage, not at every document.
      e.Warning();
      return false;
    }
  }
  if (m_document) {
    // With force nothing is asked and uncommitted input is dropped. A refusal returns before
    // CloseDocument, and the new lock is released with the local pointer.
    if (!force && !AskSaveChanges(document != nullptr)) return false;
    CloseDocument();
  }
  m_document = document;
  // The frame holds the lock as long as it shows the document; CloseDocument gives it back.
  m_lock = std::move(lock);
  if (m_document) {
    if (const Qel::CPtr<IBatch> batch = m_document->GetBatch()) {
      m_batchDocuments = batch->GetDocuments();
      // One sink serves all documents shown after another. It looks at m_document when called, so
      // it needs no rebuilding on a switch.
      if (!m_documentSink) {
        m_documentSink = new CCollectionNotifyFunctions<IDocument>;
        m_documentSink->changed = [this](const auto*, const auto* removed, const auto* changed) {
          if (!m_document) return;
          auto holds = [this](const auto* list) {
            return list && std::find(list->begin(), list->end(), m_document) != list->end();
          };
          // Removal is tested before change: a document in both lists is let go rather than bound
          // again.
          if (holds(removed)) return CloseAndDestroy();
          if (holds(changed)) {
            // The rule errors are fetched anew, since the changed document may hand out another
            // collection.
            SubscribeErrors();
            BindPanes();
          }
        };
        // A reset brings no lists, so the document itself is asked whether it was deleted.
        m_documentSink->reset = [this] {
          if (!m_document) return;
          if (m_document->IsDeleted()) return CloseAndDestroy();
          SubscribeErrors();
          BindPanes();
        };
      }
      if (m_batchDocuments) m_batchDocuments->Advise(m_documentSink.Get(), 0);
    }
    SubscribeErrors();
  }
  // Runs for null too, which empties the panes and the window title.
  BindPanes();
  return true;
}

// Undoes ShowDocument: notifications are detached first, then the panes let go of the document,
// then the pointer is cleared and the lock released last. Nothing is asked or saved here; that has
// to be settled before.
void CDocumentFrame::CloseDocument() {
  if (!m_document) return;
  if (m_batchDocuments && m_documentSink) m_batchDocuments->Unadvise(m_documentSink.Get());
  m_batchDocuments = nullptr;
  UnsubscribeErrors();
  if (CDocumentBoxView* pages = GetDocumentBoxView()) pages->SetPageCollection(nullptr);
  if (CFormView* form = GetFormView()) form->SetDocument(nullptr);
  if (CErrorView* errors = GetErrorView()) errors->SetDocument(nullptr);
  if (CFormatErrorView* formatErrors = GetFormatErrorView()) formatErrors->SetField(nullptr);
  m_document = nullptr;
  m_lock.reset();
}

// Called by the batch sink when the document is gone from the batch, hence force: there is nothing
// left to save the input into.
void CDocumentFrame::CloseAndDestroy() {
  // The batch explorer keeps its document pane: the frame lets the document go and stays, empty.
  ShowDocument(nullptr, true);
}

void CDocumentFrame::SubscribeErrors() {
  // Detaching first keeps a repeated call from registering the sink twice.
  UnsubscribeErrors();
  if (!m_document) return;
  m_ruleErrors = m_document->GetRuleErrors();
  if (!m_ruleErrors) return;
  if (!m_errorSink) {
    m_errorSink = new CCollectionNotifyFunctions<IRuleError>;
    // A change in the errors touches only the layout: CanShowView ties the error panes to
    // HasErrors, so they can appear with the first error and go with the last.
    m_errorSink->changed = [this](const auto*, const auto*, const auto*) { UpdateLayout(); };
    m_errorSink->reset = [this] { UpdateLayout(); };
  }
  m_ruleErrors->Advise(m_errorSink.Get(), 0);
}

void CDocumentFrame::UnsubscribeErrors() {
  if (m_ruleErrors && m_errorSink) m_ruleErrors->Unadvise(m_errorSink.Get());
  m_ruleErrors = nullptr;
}

// Gives the document to the panes that exist now, then rebuilds the layout, which may create
// further ones.
void CDocumentFrame::BindPanes() {
  if (CDocumentBoxView* pages = GetDocumentBoxView())
    pages->SetPageCollection(HasPages() ? m_document->GetPages() : nullptr);
  if (CFormView* form = GetFormView()) form->SetDocument(m_document.Get());
  if (CErrorView* errors = GetErrorView()) errors->SetDocument(m_document.Get());
  if (IsWindow()) GetSafeHwnd()->setWindowTitle(GetCaptionText().Q());
  // Must come before ApplyModeLayout, which throws the tree away and reads it from the settings;
  // otherwise arrangements made since the last store would be lost.
  StoreLayout();
  ApplyModeLayout();
}

void CDocumentFrame::StoreLayout() {
  if (CDocumentEditorSettings* settings = DocumentFrameSettings()) settings->SetDocumentFrameLayout(SaveLayout());
}

void CDocumentFrame::ApplyModeLayout() {
  const bool dataMode = DocumentFrameDataMode();
  // Both sides are emptied because BuildDefaultLayout refuses a tree that still holds nodes.
  m_layout.first = {};
  m_layout.second = {};
  const CDocumentEditorSettings* settings = DocumentFrameSettings();
  if (!settings || !LoadLayoutFromString(settings->GetDocumentFrameLayout())) BuildDefaultLayout(m_layout, dataMode);
  UpdateLayout();
  // Panes made by the layout get the document they show.
  if (CDocumentBoxView* pages = GetDocumentBoxView())
    if (pages->GetPageCollection() != (HasPages() ? m_document->GetPages() : nullptr))
      pages->SetPageCollection(HasPages() ? m_document->GetPages() : nullptr);
  // A form that already has the document is left alone, so one just bound by BindPanes is not set
  // up a second time.
  if (CFormView* form = GetFormView(); form && form->GetDocument() != m_document.Get())
    form->SetDocument(m_document.Get());
  if (CErrorView* errors = GetErrorView()) errors->SetDocument(m_document.Get());
  auto* pageFrame = dynamic_cast<CDocumentBoxViewFrame*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_PAGE)));
  // In image mode the page pane gets the focus, and the steps for the form and the error list are
  // left out.
  if (!dataMode) {
    if (pageFrame) {
      pageFrame->ShowLayoutToolBar();
      pageFrame->SetFocus();
    }
    return;
  }
  // A frame that is not visible must not take the focus.
  if (CFormView* form = GetFormView(); form && GetSafeHwnd()->isVisible()) form->SetFocus();
  if (CErrorView* errors = GetErrorView()) errors->RebuildList();
  if (pageFrame) {
    pageFrame->GetDocumentView()->ActivateFirstAvailableTool();
    pageFrame->ShowLayoutToolBar();
  }
}

void CDocumentFrame::SwitchMode(bool dataMode) {
  // The arrangement is stored while the old mode is still set and read back after the change. In
  // the other order it would be stored with the new mode in force.
  StoreLayout();
  if (CDocumentEditorSettings* settings = DocumentFrameSettings()) settings->FormMode = dataMode;
  ApplyModeLayout();
}

bool CDocumentFrame::IsDocumentModified() const {
  // The engine stores every edit as it is made: only input still in the current field can be lost.
  const CFormView* form = GetFormView();
  auto* field = form ? dynamic_cast<CFieldControl*>(form->GetActiveControl()) : nullptr;
  return m_document && field && field->IsModified();
}

// Describes the typed text that has not reached the engine, with the ids and names needed to find
// its field again. Only text fields are covered: another kind of modified field makes
// IsDocumentModified true but gives nothing here.
std::optional<CUnstoredValue> CDocumentFrame::GetUnstoredValue() const {
  const CFormView* form = GetFormView();
  auto* field = form ? dynamic_cast<CTextFieldControl*>(form->GetActiveControl()) : nullptr;
  if (!m_document || !field || !field->IsModified() || !field->GetTextFieldWindow()) return std::nullopt;
  const CFormattedText* typed = field->GetTextFieldWindow()->GetFormattedText();
  IDocumentNode* node = field->GetNode();
  const Qel::CPtr<ITemplateNode> definition = node ? node->GetTemplateNode() : nullptr;
  if (!typed || !typed->GetText() || !definition) return std::nullopt;
  const Qel::CPtr<IFieldValue> value = node->GetValue();
  CUnstoredValue unstored;
  unstored.documentId = m_document->GetId();
  unstored.documentName = m_document->GetName();
  unstored.fieldId = definition->GetId();
  unstored.fieldName = definition->GetName();
  unstored.text = typed->GetText()->GetChars();
  // The stored value for comparison; a field without a value gives an empty text.
  unstored.before = value ? value->GetText() : Qel::CUnicodeString();
  return unstored;
}

bool CDocumentFrame::SaveData() {
  CFormView* form = GetFormView();
  // Nothing to save counts as saved.
  if (!form || !m_document) return true;
  // Refused input stays in the field; the caller keeps the document.
  return form->CommitActiveField(false);
}

// Returns whether the document may be let go. Switching means another document follows; only then
// can the question be turned off.
bool CDocumentFrame::AskSaveChanges(bool switching) {
  // The commit is tried first, so the question comes up only for input that remains in the field
  // after it.
  if (CFormView* form = GetFormView()) form->CommitActiveField(true);
  if (!IsDocumentModified()) return true;
  CShellSettings* shell = CShellSettings::Instance();
  // With the question turned off the input is saved silently, and input the field refuses keeps
  // the document open.
  if (switching && shell && !shell->m_dialogFlags.PromptSaveChanges) return SaveData();
  int answer = 0;
  if (switching) {
    // The check box turns the question off for later switches, whatever the answer (Cancel too).
    bool dontAsk = false;
    answer = Wex::MessageBoxWithCheck(GetSafeHwnd(), Qel::GetMessageText("MSG_SH_ASK_FOR_SAVE_CHANGES"),
                                      Qel::CUnicodeString(" "), Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, &dontAsk);
    if (shell) shell->m_dialogFlags.PromptSaveChanges = !dontAsk;
  } else {
    answer = Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_ASK_FOR_SAVE_CHANGES"),
                              Qel::MB_YESNOCANCEL | Qel::MB_ICONQUESTION, Qel::CUnicodeString(" "), GetSafeHwnd());
  }
  // Yes depends on whether the input could be stored, and Cancel keeps the document. No falls to
  // the default: the document goes and the input is dropped.
  switch (answer) {
  case Qel::IDYES:
    return SaveData();
  case Qel::IDCANCEL:
    return false;
  default:
    return true;
  }
}

// More than a test: when it returns true the document has already been closed.
bool CDocumentFrame::CanClose() { return ShowDocument(nullptr, false); }

void CDocumentFrame::ShowPage(IPage* page) {
  if (!page) return;
  if (CDocumentBoxView* pages = GetDocumentBoxView()) pages->ShowObjectPage(Qel::CPtr<Qel::IObject>(page));
}

// A document A with template B and unsaved input gives "A (B) *".
Qel::CUnicodeString CDocumentFrame::GetCaptionText() const {
  if (!m_document) return {};
  QString text = m_document->GetName().Q();
  if (const Qel::CPtr<IDocumentTemplate> definition = m_document->GetTemplate())
    text += QStringLiteral(" (") + definition->GetName().Q() + ')';
  if (IsDocumentModified()) text += QStringLiteral(" *");
  return text;
}

// ---------------------------------------------------------------------------------------------------- panes

bool CDocumentFrame::HasDefinition() const { return m_document && m_document->GetTemplate(); }

bool CDocumentFrame::HasPages() const {
  if (!m_document) return false;
  const Qel::CPtr<IDocumentPages> pages = m_document->GetPages();
  return pages && pages->GetCount() > 0;
}

// Errors count only for a document with a definition; assembling errors and rule errors are
// equally good reasons to show the panes.
bool CDocumentFrame::HasErrors() const {
  if (!HasDefinition()) return false;
  if (m_document->GetAssemblingErrorCount() > 0) return true;
  const Qel::CPtr<IRuleErrors> errors = m_document->GetRuleErrors();
  return errors && errors->GetCount() > 0;
}

bool CDocumentFrame::CanShowView(int viewId) {
  switch (viewId) {
  case VIEW_PAGE:
    return HasPages();
  case VIEW_FORM:
    return HasDefinition();
  case VIEW_ERRORS:
    return HasErrors();
  case VIEW_FORMAT_ERRORS:
    // The separate format error pane belongs to one show mode only and never appears without the
    // conditions of the error list.
    return HasErrors() && DocumentFrameSettings() &&
           DocumentFrameSettings()->GetFormatErrorShowMode() == FESM_ErrorViewTop;
  default:
    Qel::GenerateInternalError(documentFrameSource, __LINE__);
  }
}

Wex::HWND CDocumentFrame::CreateView(int viewId) {
  Wex::HWND window = nullptr;
  switch (viewId) {
  case VIEW_PAGE: {
    auto* frame = new CDocumentBoxViewFrame(this, DocumentFrameBoxSettings());  // deletes itself with its window
    window = frame->CreateFrame(Qel::GetMessageText("MSG_SH_OVERVIEW"), GetSafeHwnd());
    // HasPages also makes sure that there is a document; without pages the new view stays without
    // a collection.
    if (window && HasPages()) frame->GetDocumentView()->SetPageCollection(m_document->GetPages());
    break;
  }
  case VIEW_FORM: {
    auto* frame = new CFormFrame;
    window = frame->CreateFrame(GetSafeHwnd(), VIEW_FORM);
    if (window) frame->GetFormView()->SetDocument(m_document.Get());
    break;
  }
  case VIEW_ERRORS: {
    auto* frame = new CErrorFrame;
    window = frame->CreateFrame(GetSafeHwnd(), VIEW_ERRORS);
    if (window) frame->GetErrorView()->SetDocument(m_document.Get());
    break;
  }
  case VIEW_FORMAT_ERRORS: {
    // Created without a field; ShowFieldFormatErrors supplies it with the next field selection or
    // idle pass.
    auto* view = new CFormatErrorView;
    window = view->Create(GetSafeHwnd(), VIEW_FORMAT_ERRORS, true);
    break;
  }
  default:
    Qel::GenerateInternalError(documentFrameSource, __LINE__);
  }
  // The page frame is created without an id, so each pane gets its view id here, in one place.
  if (window) Wex::CWindow::FromHandlePermanent(window)->SetDlgCtrlID(Wex::UINT(viewId));
  return window;
}

// The lookup in the base class is not const, hence the cast. The pane may be missing, so callers
// test the result.
CFormFrame* CDocumentFrame::GetFormFrame() const {
  return dynamic_cast<CFormFrame*>(
      Wex::CWindow::FromHandlePermanent(const_cast<CDocumentFrame*>(this)->FindViewById(VIEW_FORM)));
}

CFormView* CDocumentFrame::GetFormView() const {
  CFormFrame* frame = GetFormFrame();
  return frame ? frame->GetFormView() : nullptr;
}

CErrorFrame* CDocumentFrame::GetErrorFrame() const {
  return dynamic_cast<CErrorFrame*>(
      Wex::CWindow::FromHandlePermanent(const_cast<CDocumentFrame*>(this)->FindViewById(VIEW_ERRORS)));
}

CErrorView* CDocumentFrame::GetErrorView() const {
  CErrorFrame* frame = GetErrorFrame();
  return frame ? frame->GetErrorView() : nullptr;
}

CFormatErrorView* CDocumentFrame::GetFormatErrorView() const {
  return dynamic_cast<CFormatErrorView*>(
      Wex::CWindow::FromHandlePermanent(const_cast<CDocumentFrame*>(this)->FindViewById(VIEW_FORMAT_ERRORS)));
}

CDocumentBoxView* CDocumentFrame::GetDocumentBoxView() const {
  auto* frame = dynamic_cast<CDocumentBoxViewFrame*>(
      Wex::CWindow::FromHandlePermanent(const_cast<CDocumentFrame*>(this)->FindViewById(VIEW_PAGE)));
  // The page frame can exist before its view does, so both are checked.
  return frame && frame->HasView() ? frame->GetDocumentView() : nullptr;
}

// ---------------------------------------------------------------------------------------------------- forwarders

bool CDocumentFrame::GoToNextOrPreviousField(bool forward, bool restart) {
  // False without a form. The batch explorer reads that as no further place here and walks on to
  // other documents.
  CFormView* form = GetFormView();
  return form && form->GoToNextAttention(forward, restart);
}

bool CDocumentFrame::GoToFirstFormatProblem(bool forward) {
  CFormView* form = GetFormView();
  return form && form->GoToFirstFormatProblem(forward);
}

bool CDocumentFrame::GoToFirstOrNextAttention(bool restart) {
  CFormView* form = GetFormView();
  return form && form->GoToFirstOrNextAttention(restart);
}

bool CDocumentFrame::FindNext(const CFindRequest& request) {
  CFormView* form = GetFormView();
  return form && form->FindNext(request);
}

bool CDocumentFrame::CommitActiveField() {
  CFormView* form = GetFormView();
  return form && form->CommitActiveField(true);
}

void CDocumentFrame::FocusNodeInForm(IDocumentNode* node, bool evenAncestor) {
  // A null node is an error of the caller here, while the overload for template nodes accepts null
  // and does nothing.
  if (!node) Qel::GenerateInternalError(documentFrameSource, __LINE__);
  if (CFormView* form = GetFormView()) {
    form->SetFocus();
    form->SetFocusToNodeControl(node, evenAncestor);
  }
}

void CDocumentFrame::FocusNodeInForm(ITemplateNode* field, bool select) {
  if (!m_document || !field) return;
  // Of several nodes made by the same field definition the first in depth-first order gets the
  // focus; no such node leaves the focus where it is.
  if (IDocumentNode* node = DocumentFrameNodeOf(m_document->GetRootNode().Get(), field)) FocusNodeInForm(node, select);
}

// Feeds both places that can show format errors, the separate pane and the one in the form frame.
// A null node is passed on as well, so that errors of a field left behind do not stay.
void CDocumentFrame::ShowFieldFormatErrors(IDocumentNode* node) {
  if (!GetFormView()) return;
  if (CFormatErrorView* view = GetFormatErrorView()) view->SetField(node);
  if (CFormFrame* frame = GetFormFrame()) frame->UpdateFormatErrorPane(node);
}

void CDocumentFrame::OnFormFieldSelected(IDocumentNode* node) {
  ShowFieldFormatErrors(node);
  // Leaving all fields updates the format errors but does not touch the selection on the page.
  if (!node) return;
  if (CDocumentBoxView* pages = GetDocumentBoxView()) pages->SelectFields(node->GetTemplateNode().Get());
}

void CDocumentFrame::NotifyOwner(Qel::IObject* object) {
  if (m_owner) m_owner->ShowObjectInThumbnails(object);
}

void CDocumentFrame::RebuildErrorListIfShown() {
  const CDocumentEditorSettings* settings = DocumentFrameSettings();
  // Only settings that say no prevent the rebuild; without settings the list is rebuilt.
  if (settings && !settings->GetListFormatErrors()) return;
  if (CErrorView* errors = GetErrorView()) errors->RebuildList();
}

// ---------------------------------------------------------------------------------------------------- layout

Qel::CUnicodeString CDocumentFrame::SaveLayout() { return "1;" + CMoveabledViewFrame::SaveLayout(); }

// Reads what SaveLayout writes: a version number, a semicolon and the layout of the base class.
// "1;abc" passes "abc" on, while an empty text, "abc", "x;abc" and "2;abc" are refused, and the
// callers then build the default.
bool CDocumentFrame::LoadLayoutFromString(const Qel::CUnicodeString& text) {
  const QString value = text.Q();
  const int separator = value.indexOf(';');
  if (value.isEmpty() || separator < 0) return false;
  bool number = false;
  const int version = value.left(separator).toInt(&number, 10);
  if (!number || version != 1) return false;
  return CMoveabledViewFrame::LoadLayoutFromString(Qel::CUnicodeString(value.mid(separator + 1)));
}

// The default layouts hang one node under the root, with the form and the errors in it. Null means
// that both sides of the root are plain views.
CViewLayoutNode* CDocumentFrame::ChildNode() {
  if (m_layout.first.HoldsNode()) return m_layout.first.child.get();
  if (m_layout.second.HoldsNode()) return m_layout.second.child.get();
  return nullptr;
}

void CDocumentFrame::OnPagePane(Wex::UINT id) {
  const bool pageFirst = !m_layout.first.HoldsNode() && m_layout.first.viewId == VIEW_PAGE;
  const bool wantFirst = id == ID_PAGE_FIRST_ABOVE || id == ID_PAGE_FIRST_BESIDE;
  // Panes change places only when the page is on the wrong side. With the page second and beside,
  // ID_PAGE_FIRST_ABOVE swaps the panes and then sets orientation 0.
  if (pageFirst != wantFirst) m_layout.SwapPanes();
  m_layout.orientation = (id == ID_PAGE_FIRST_ABOVE || id == ID_PAGE_SECOND_ABOVE) ? 0 : 1;
  UpdateLayout();
}

void CDocumentFrame::OnUpdatePagePane(Wex::CCmdUI* ui) {
  const bool pageFirst = !m_layout.first.HoldsNode() && m_layout.first.viewId == VIEW_PAGE;
  const Wex::UINT id = ui->m_nID;
  const bool wantFirst = id == ID_PAGE_FIRST_ABOVE || id == ID_PAGE_FIRST_BESIDE;
  const int orientation = (id == ID_PAGE_FIRST_ABOVE || id == ID_PAGE_SECOND_ABOVE) ? 0 : 1;
  ui->Enable(HasDefinition());
  // Both the side and the orientation must match, so at most one of the four commands is marked.
  ui->SetCheck(pageFirst == wantFirst && m_layout.orientation == orientation ? 1 : 0);
}

// Moves the form within the child node, against the errors; the page in the root keeps its place.
void CDocumentFrame::OnFormPane(Wex::UINT id) {
  CViewLayoutNode* node = ChildNode();
  if (!node || !HasDefinition()) return;
  const bool formFirst = !node->first.HoldsNode() && node->first.viewId == VIEW_FORM;
  const bool formSecond = !node->second.HoldsNode() && node->second.viewId == VIEW_FORM;
  switch (id) {
  case ID_FORM_SECOND_ABOVE:
  case ID_FORM_SECOND_BESIDE:
    if (!formSecond) node->SwapPanes();
    break;
  case ID_FORM_FIRST_BESIDE:
    if (!formFirst) node->SwapPanes();
    break;
  case ID_FORM_FIRST_ABOVE:
    if (formSecond) node->SwapPanes();
    break;
  default:
    Qel::GenerateInternalError(documentFrameSource, __LINE__);
  }
  // Of the four commands the two ending in ABOVE stack the panes; the others set them side by
  // side.
  node->orientation = (id == ID_FORM_SECOND_ABOVE || id == ID_FORM_FIRST_ABOVE) ? 0 : 1;
  UpdateLayout();
}

void CDocumentFrame::OnUpdateFormPane(Wex::CCmdUI* ui) {
  ui->Enable(HasDefinition());
  CViewLayoutNode* node = ChildNode();
  if (!node) return ui->SetCheck(0);
  const bool formFirst = !node->first.HoldsNode() && node->first.viewId == VIEW_FORM;
  const bool formSecond = !node->second.HoldsNode() && node->second.viewId == VIEW_FORM;
  bool marked = false;
  switch (ui->m_nID) {
  case ID_FORM_SECOND_ABOVE:
    marked = formSecond && node->orientation != 1;
    break;
  case ID_FORM_FIRST_BESIDE:
    marked = formFirst && node->orientation == 1;
    break;
  case ID_FORM_FIRST_ABOVE:
    marked = formFirst && node->orientation != 1;
    break;
  // The remaining command is ID_FORM_SECOND_BESIDE.
  default:
    marked = formSecond && node->orientation == 1;
    break;
  }
  ui->SetCheck(marked ? 1 : 0);
}

void CDocumentFrame::OnMode(Wex::UINT id) {
  // The update rule may no longer hold when a key arrives right after a change: then nothing happens.
  if (!m_document || !(HasPages() || HasDefinition())) return;
  SwitchMode(id == ID_DATA_MODE);
}

void CDocumentFrame::OnUpdateMode(Wex::CCmdUI* ui) {
  ui->Enable(m_document && (HasPages() || HasDefinition()));
  // Compares two booleans, so one expression serves both commands: ID_IMAGE_MODE outside data mode
  // gives false == false and is marked.
  ui->SetCheck((ui->m_nID == ID_DATA_MODE) == DocumentFrameDataMode() ? 1 : 0);
}

void CDocumentFrame::OnLayoutToolBar() {
  CDocumentEditorSettings* settings = DocumentFrameSettings();
  if (!HasPages() || !settings) return;
  settings->SetShowLayoutToolBar(!settings->GetShowLayoutToolBar());
  if (auto* frame = dynamic_cast<CDocumentBoxViewFrame*>(Wex::CWindow::FromHandlePermanent(FindViewById(VIEW_PAGE))))
    frame->ShowLayoutToolBar();
}

void CDocumentFrame::OnUpdateLayoutToolBar(Wex::CCmdUI* ui) {
  ui->Enable(HasPages());
  ui->SetCheck(DocumentFrameSettings() && DocumentFrameSettings()->GetShowLayoutToolBar() ? 1 : 0);
}

void CDocumentFrame::OnListFormatErrors() {
  CDocumentEditorSettings* settings = DocumentFrameSettings();
  if (!HasDefinition() || !settings) return;
  settings->SetListFormatErrors(!settings->GetListFormatErrors());
  UpdateLayout();
  // The pane can survive the layout update with its old rows, so the list is rebuilt with the new
  // setting.
  if (CErrorView* errors = GetErrorView()) errors->RebuildList();
}

void CDocumentFrame::OnUpdateListFormatErrors(Wex::CCmdUI* ui) {
  ui->Enable(HasDefinition());
  ui->SetCheck(DocumentFrameSettings() && DocumentFrameSettings()->GetListFormatErrors() ? 1 : 0);
}

void CDocumentFrame::OnFormatErrorShowMode(Wex::UINT id) {
  CDocumentEditorSettings* settings = DocumentFrameSettings();
  if (!HasDefinition() || !settings) return;
  settings->SetFormatErrorShowMode(id == ID_FORMAT_ERRORS_BALLOON ? FESM_Balloon
                                   : id == ID_FORMAT_ERRORS_TOP   ? FESM_ErrorViewTop
                                                                  : FESM_FormViewBottom);
  // The choice decides in CanShowView whether the separate format error pane exists, so the layout
  // has to follow at once.
  UpdateLayout();
}

void CDocumentFrame::OnUpdateFormatErrorShowMode(Wex::CCmdUI* ui) {
  ui->Enable(HasDefinition());
  const int mode = DocumentFrameSettings() ? int(DocumentFrameSettings()->GetFormatErrorShowMode()) : 0;
  // The offset of the command is compared with the number of the mode, so the ids must follow the
  // order of the enumeration. Without settings the mode is taken as 0.
  ui->SetRadio(int(ui->m_nID - ID_FORMAT_ERRORS_BALLOON) == mode);
}

void CDocumentFrame::OnGotoUnverifiedOnConfirm() {
  CDocumentEditorSettings* settings = DocumentFrameSettings();
  if (!HasDefinition() || !settings) return;
  settings->GotoUnverifiedFieldOnConfirm = !settings->GotoUnverifiedFieldOnConfirm;
}

void CDocumentFrame::OnUpdateGotoUnverifiedOnConfirm(Wex::CCmdUI* ui) {
  ui->Enable(HasDefinition());
  ui->SetCheck(DocumentFrameSettings() && DocumentFrameSettings()->GotoUnverifiedFieldOnConfirm ? 1 : 0);
}

void CDocumentFrame::OnCheckRules() {
  CFormView* form = GetFormView();
  if (!HasDefinition() || !form) return;
  form->CheckDocument();
}

void CDocumentFrame::OnUpdateSave(Wex::CCmdUI* ui) { ui->Enable(IsDocumentModified()); }

// ---------------------------------------------------------------------------------------------------- history

CFieldHistoryEntry CDocumentFrame::CurrentPosition() {
  CFormView* form = GetFormView();
  auto* field = form ? dynamic_cast<CFieldControl*>(form->GetActiveControl()) : nullptr;
  // With no document or no active field the entry is empty, and GoToNextField then neither moves
  // nor records.
  if (!m_document || !field) return {};
  return {m_document->GetId(), DocumentFramePathOf(field->GetNode())};
}

// The way back from DocumentFramePathOf: {2, 0} takes the third node under the root and then its
// first one. An index outside the list, as after nodes were removed, gives null.
IDocumentNode* CDocumentFrame::ResolvePath(const std::vector<int>& path) const {
  if (!m_document) return nullptr;
  Qel::CPtr<IDocumentNode> at = m_document->GetRootNode();
  for (int index : path) {
    if (!at) return nullptr;
    Qel::CPtr<IDocumentNodes> below = at->GetInstances();
    if (!below) below = at->GetChildren();
    if (!below || index < 0 || index >= below->GetCount()) return nullptr;
    at = below->GetAt(index);
  }
  return path.empty() ? nullptr : at.Get();
}

// After a step back, the last entry of m_forward is the place the user stands on and the one
// before it is the next target. A single entry is therefore a target only when m_back is empty.
bool CDocumentFrame::CanGoForward() const { return m_forward.size() >= 2 || (m_forward.size() == 1 && m_back.empty()); }

void CDocumentFrame::GoToNextField() {
  if (int(m_back.size()) > kMaxHistory) Qel::GenerateInternalError(documentFrameSource, __LINE__);
  const CFieldHistoryEntry here = CurrentPosition();
  if (here.IsEmpty()) return;
  // Recorded before the move, because the search may open another document; a search that leads
  // nowhere takes the entry back.
  m_back.push_back(here);
  bool moved = false;
  // The owner searches the whole batch; without one the search stays in this form.
  if (m_owner)
    moved = m_owner->GoToNextUnverifiedField();
  else if (CFormView* form = GetFormView())
    moved = form->GoToFirstOrNextAttention(false);
  if (!moved) {
    m_back.pop_back();
    return;
  }
  // The oldest entry makes room, which restores the limit checked on entry.
  if (int(m_back.size()) > kMaxHistory) m_back.erase(m_back.begin());
  // A new move starts a new branch, so the places ahead are no longer reachable.
  m_forward.clear();
}

// Going back from C with m_back = {A, B} opens B and leaves m_forward = {C, B} and m_back = {A}. A
// second step opens A and leaves {C, B, A} and an empty m_back.
void CDocumentFrame::GoBack() {
  if (m_back.empty()) Qel::GenerateInternalError(documentFrameSource, __LINE__);
  // The position being left is recorded only on the first step back; later m_forward already ends
  // with it.
  const CFieldHistoryEntry here = m_forward.empty() ? CurrentPosition() : CFieldHistoryEntry();
  const CFieldHistoryEntry target = m_back.back();
  // A target that cannot be reached makes the order of the remaining entries meaningless, so both
  // lists are cleared.
  if (!GoToHistoryEntry(target)) {
    m_back.clear();
    m_forward.clear();
    return;
  }
  if (!here.IsEmpty()) m_forward.push_back(here);
  m_forward.push_back(target);
  m_back.pop_back();
}

void CDocumentFrame::GoForward() {
  if (!CanGoForward()) Qel::GenerateInternalError(documentFrameSource, __LINE__);
  // With m_forward = {C, B} the user stands on B, so the target is C. Afterwards B moves to m_back
  // and {C} remains as the current place.
  const CFieldHistoryEntry target = m_forward.size() >= 2 ? m_forward[m_forward.size() - 2] : m_forward.back();
  if (!GoToHistoryEntry(target)) {
    m_back.clear();
    m_forward.clear();
    return;
  }
  m_back.push_back(m_forward.back());
  m_forward.pop_back();
}

// Opens the entry's document if another one is shown, resolves the path in it and focuses the
// node. False means the place was not reached.
bool CDocumentFrame::GoToHistoryEntry(const CFieldHistoryEntry& entry) {
  if (!m_document) Qel::GenerateInternalError(documentFrameSource, __LINE__);
  if (entry.documentId != m_document->GetId()) {
    Qel::CPtr<IDocument> found;
    if (const Qel::CPtr<IBatch> batch = m_document->GetBatch())
      for (int i = 0, n = batch->GetDocuments()->GetCount(); i < n && !found; ++i)
        if (batch->GetDocuments()->GetAt(i)->GetId() == entry.documentId) found = batch->GetDocuments()->GetAt(i);
    if (!found) {
      Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DOC_FIELD_IS_LOST"), Qel::MB_OK, {}, GetSafeHwnd());
      return false;
    }
    // With an owner the document is opened through it, so the explorer takes part in the switch;
    // otherwise the frame switches by itself.
    if (m_owner)
      m_owner->OpenDocument(found.Get(), nullptr);
    else
      ShowDocument(found.Get(), false);
  }
  // Opening can be refused, for example when the user cancels the question about unsaved input.
  // The jump then ends without a message about a lost field.
  if (!m_document || m_document->GetId() != entry.documentId) return false;
  IDocumentNode* node = ResolvePath(entry.nodePath);
  // The document is there but its nodes no longer match the recorded path.
  if (!node) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_DOC_FIELD_IS_LOST"), Qel::MB_OK, {}, GetSafeHwnd());
    return false;
  }
  CFormView* form = GetFormView();
  if (!form) Qel::GenerateInternalError(documentFrameSource, __LINE__);
  form->SetFocusToNodeControl(node, true);
  return true;
}

// ---------------------------------------------------------------------------------------------------- messages

void CDocumentFrame::OnIdleUpdate() {
  CMoveabledViewFrame::OnIdleUpdate();
  if (IsWindow() && m_document) {
    const QString caption = GetCaptionText().Q();
    // The caption depends on typed input through IsDocumentModified, so it is compared on each
    // idle pass and set only when it differs.
    if (GetSafeHwnd()->windowTitle() != caption) GetSafeHwnd()->setWindowTitle(caption);
  }
  if (CErrorFrame* errors = GetErrorFrame()) errors->OnIdleUpdate();
  // The page pane (a box view frame) takes the program's idle pass through its own handler.
  if (CFormView* form = GetFormView()) {
    auto* field = dynamic_cast<CFieldControl*>(form->GetActiveControl());
    // Follows the active control, so the format errors keep up with typing and are cleared when no
    // field is active.
    ShowFieldFormatErrors(field ? field->GetNode() : nullptr);
  }
}

// Called before others let go of objects. The answer is only ever turned to false, so a refusal
// already given by another listener stands.
void CDocumentFrame::OnCanReleaseObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool* answer) {
  if (!answer || !m_document || objects.IsEmpty()) return;
  const bool concerned = std::any_of(objects.begin(), objects.end(), [this](const auto& object) {
    return DocumentFrameConcerns(object, m_document.Get());
  });
  if (!concerned) return;
  // Agreement is given by closing: when the user does not object, the document is already gone
  // from the frame and its lock released.
  if (!ShowDocument(nullptr, false)) *answer = false;
}

Wex::LRESULT CDocumentFrame::OnGetObjects(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  auto* groups = reinterpret_cast<CObjectGroups*>(lParam);
  if (!groups) Qel::GenerateInternalError(documentFrameSource, __LINE__);
  // The focused form receives the same message first, with the same groups, so what it adds stands
  // before the document's own group.
  if (CFormView* form = GetFormView(); form && form->GetSafeHwnd()->hasFocus())
    form->SendMessage(message, wParam, lParam);
  if (m_document)
    groups->push_back(std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(
        Qel::CArray<Qel::CPtr<Qel::IObject>>{Qel::CPtr<Qel::IObject>(m_document.Get())}));
  return 0;
}

Wex::LRESULT CDocumentFrame::OnDestroyMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Left unhandled so that the base class still gets the message.
  handled = false;
  // The layout is stored while the panes still exist, before closing the document changes them.
  StoreLayout();
  if (m_eventSource) m_eventSource->Unadvise(this);
  m_eventSource = nullptr;
  // The window goes whatever the answer: input the user kept is stored rather than dropped.
  if (m_document && !ShowDocument(nullptr, !m_document->GetBatch())) {
    // Reached when the user cancelled, or chose Yes and the field refused the input. After one
    // more attempt to store it, force closes the document without a second question.
    SaveData();
    ShowDocument(nullptr, true);
  }
  return 0;
}
