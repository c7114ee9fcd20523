#pragma once
// The window in which one document of a batch is viewed and edited, the document pane of the batch explorer: the
// page image with its field boxes, the data-entry form, the error list and the format errors of the current field,
// each a pane of a splittable frame laid out per document mode (data mode, image mode). It keeps the document
// open under a potential-writer lock, asks before it lets edited input go, follows the engine's changes of the
// document and its errors, and keeps a back/forward history of the fields the user confirmed.

#include "BoxViews/Document/DocumentBoxView.h"
#include "DocumentEditor/DocumentPanesHost.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineSync.h"
#include "FrameBase/ExplorerFrameEvents.h"
#include "FrameBase/MoveabledViewFrame.h"
#include "Shared/CollectionNotifyImpl.h"

#include <memory>
#include <optional>
#include <vector>

struct CUnstoredValue;

class CErrorView;
class CErrorFrame;
class CFormFrame;
class CFormatErrorView;
class CFormView;
class IBatchEditor;
struct CFindRequest;

// One position in a document: the document's id in its batch and the path of indexes from the document's root
// node down to the field (the engine gives document nodes no lasting identity of their own).
struct CFieldHistoryEntry {
  int64_t documentId = -1;
  std::vector<int> nodePath;
  bool IsEmpty() const { return documentId < 0; }
};

class CDocumentFrame : public CMoveabledViewFrame,
                       public IDocumentPanesHost,
                       public IDocumentBoxViewHost,
                       public IExplorerFrameEvents {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // Panes by view id.
  enum : int { VIEW_PAGE = 1, VIEW_FORM = 2, VIEW_ERRORS = 4, VIEW_FORMAT_ERRORS = 5 };
  enum : Wex::UINT {
    ID_SAVE = 40031,
    ID_CHECK_RULES = 40034,
    ID_IMAGE_MODE = 40617,
    ID_DATA_MODE = 40618,
    ID_PAGE_FIRST_ABOVE = 40622,
    ID_PAGE_SECOND_ABOVE = 40623,
    ID_FORM_SECOND_ABOVE = 40628,
    ID_FORM_FIRST_BESIDE = 40629,
    ID_FORM_FIRST_ABOVE = 40630,
    ID_FORM_SECOND_BESIDE = 40631,
    ID_PAGE_FIRST_BESIDE = 40871,
    ID_PAGE_SECOND_BESIDE = 40872,
    ID_LAYOUT_TOOLBAR = 40873,
    ID_LIST_FORMAT_ERRORS = 40930,
    ID_GOTO_UNVERIFIED_ON_CONFIRM = 40939,
    ID_BACK = 40940,
    ID_FORWARD = 40941,
    ID_FORMAT_ERRORS_BALLOON = 40955,
    ID_FORMAT_ERRORS_TOP = 40956,
    ID_FORMAT_ERRORS_BOTTOM = 40957,
  };
  static constexpr int kMaxHistory = 50;

  // parent: the hosting explorer's window; owner: its batch editor, or null.
  CDocumentFrame(Wex::HWND parent, IBatchEditor* owner);
  ~CDocumentFrame() override;

  // Shows the document (null closes the open one); force lets the open one go without asking. False when the
  // user kept the open document or the new one cannot be opened: the frame then keeps what it showed.
  bool ShowDocument(FormsController::IDocument* document, bool force);
  FormsController::IDocument* GetDocument() const { return m_document.Get(); }
  // Unsaved input in the form (every other edit is stored by the engine as it is made).
  bool IsDocumentModified() const;
  // That input, as the value it would make of its field (the project's path left empty); none without any.
  std::optional<CUnstoredValue> GetUnstoredValue() const;
  // The save prompt; true when the caller may let the document go.
  bool AskSaveChanges(bool switching);
  // Stores the form's pending input; false when the form refused it (the input stays).
  bool SaveData();
  bool CanClose();
  // Shows a page of the open document in the page view.
  void ShowPage(FormsController::IPage* page);

  // ---- panes
  CFormView* GetFormView() const override;
  CErrorView* GetErrorView() const;
  CErrorFrame* GetErrorFrame() const;
  CFormFrame* GetFormFrame() const;
  CFormatErrorView* GetFormatErrorView() const;
  CDocumentBoxView* GetDocumentBoxView() const;

  // ---- forwarders to the form (false without a form view)
  bool GoToNextOrPreviousField(bool forward, bool restart);
  bool GoToFirstFormatProblem(bool forward);
  bool GoToFirstOrNextAttention(bool restart);
  bool FindNext(const CFindRequest& request);
  bool CommitActiveField();
  void FocusNodeInForm(FormsController::IDocumentNode* node, bool evenAncestor);
  void ShowFieldFormatErrors(FormsController::IDocumentNode* node);
  void NotifyOwner(Qel::IObject* object) override;
  void RebuildErrorListIfShown();

  // ---- layout
  Qel::CUnicodeString SaveLayout();
  bool LoadLayoutFromString(const Qel::CUnicodeString& text) override;
  // The default arrangement of data mode (true) or image mode.
  static void BuildDefaultLayout(CViewLayoutNode& root, bool dataMode);
  // Leaves the current mode's arrangement stored and applies the other mode's.
  void SwitchMode(bool dataMode);

  // ---- field history
  // The form calls it when the user confirms a field: the position is recorded and the form moves on.
  void GoToNextField();
  void GoBack();
  void GoForward();
  bool GoToHistoryEntry(const CFieldHistoryEntry& entry);
  const std::vector<CFieldHistoryEntry>& GetBackHistory() const { return m_back; }
  const std::vector<CFieldHistoryEntry>& GetForwardHistory() const { return m_forward; }

  // ---- the movable-view frame
  Wex::HWND CreateView(int viewId) override;
  CViewLayoutNode* GetLayoutRoot() override { return &m_layout; }
  bool CanShowView(int viewId) override;
  int GetViewHeaderFlags(int) override { return -1; }
  void OnCloseView(Wex::HWND) override {}
  void OnIdleUpdate() override;

  // ---- hosts of the panes
  void OnFormFieldSelected(FormsController::IDocumentNode* node) override;
  void OnFormErrorsChanged() override { RebuildErrorListIfShown(); }
  bool GoOnFromConfirmedField() override {
    GoToNextField();
    return true;
  }
  void FocusNodeInForm(FormsController::ITemplateNode* field, bool select) override;
  bool HasFormView() const override { return GetFormView() != nullptr; }

  // ---- the explorer's questions
  void OnCanReleaseObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool* answer) override;
  void OnCanModifyObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects, bool* answer) override {
    OnCanReleaseObjects(objects, answer);
  }

  // The caption text the hosting explorer shows: name, definition and a star for unsaved input.
  Qel::CUnicodeString GetCaptionText() const;

protected:
  Wex::LRESULT OnDestroyMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  void OnSave() { SaveData(); }
  void OnUpdateSave(Wex::CCmdUI* ui);
  void OnMode(Wex::UINT id);
  void OnUpdateMode(Wex::CCmdUI* ui);
  void OnPagePane(Wex::UINT id);
  void OnUpdatePagePane(Wex::CCmdUI* ui);
  void OnFormPane(Wex::UINT id);
  void OnUpdateFormPane(Wex::CCmdUI* ui);
  void OnLayoutToolBar();
  void OnUpdateLayoutToolBar(Wex::CCmdUI* ui);
  void OnListFormatErrors();
  void OnUpdateListFormatErrors(Wex::CCmdUI* ui);
  void OnFormatErrorShowMode(Wex::UINT id);
  void OnUpdateFormatErrorShowMode(Wex::CCmdUI* ui);
  void OnGotoUnverifiedOnConfirm();
  void OnUpdateGotoUnverifiedOnConfirm(Wex::CCmdUI* ui);
  void OnBack() {
    if (!m_back.empty()) GoBack();
  }
  void OnForward() {
    if (CanGoForward()) GoForward();
  }
  void OnUpdateBack(Wex::CCmdUI* ui) { ui->Enable(!m_back.empty()); }
  void OnUpdateForward(Wex::CCmdUI* ui) { ui->Enable(CanGoForward()); }
  void OnCheckRules();
  void OnUpdateWithDefinition(Wex::CCmdUI* ui) { ui->Enable(HasDefinition()); }

private:
  bool HasDefinition() const;
  bool HasPages() const;
  bool HasErrors() const;
  bool CanGoForward() const;
  void CloseDocument();
  void BindPanes();
  void ApplyModeLayout();
  void StoreLayout();
  void SubscribeErrors();
  void UnsubscribeErrors();
  void CloseAndDestroy();
  // The root's child node that holds the form pane's node (pane 1 when it holds a node, else pane 2).
  CViewLayoutNode* ChildNode();
  CFieldHistoryEntry CurrentPosition();
  FormsController::IDocumentNode* ResolvePath(const std::vector<int>& path) const;

  CViewLayoutNode m_layout;
  IBatchEditor* m_owner;
  Qel::CPtr<FormsController::IDocument> m_document;
  std::unique_ptr<FormsController::CSyncPotentialWriter> m_lock;
  Qel::CPtr<FormsController::IRuleErrors> m_ruleErrors;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::IRuleError>> m_errorSink;
  Qel::CPtr<FormsController::IBatchDocuments> m_batchDocuments;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::IDocument>> m_documentSink;
  CEventSource<IExplorerFrameEvents>* m_eventSource = nullptr;
  std::vector<CFieldHistoryEntry> m_back;
  std::vector<CFieldHistoryEntry> m_forward;
  bool m_closing = false;
};
