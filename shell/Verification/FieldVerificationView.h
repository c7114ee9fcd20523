#pragma once
// Field verification: the fields of one group, one at a time. The current field is edited in the field window
// with its rule errors below it; the view decides what confirming, rejecting and skipping do, when it moves on to
// the next field or group, and routes undo first to the field window's own edits, then to the session.

#include "EngineVerification.h"
#include "Tools/ScaledView.h"

#include <QFont>
#include <memory>
#include <vector>

class CVerificationSession;
class CVerificationFrame;
class CTextCuttingControl;
class CFieldErrorsView;
class CContextVerificationObjectNode;
namespace Wex {
class CButton;
}

class CFieldVerificationView : public CScaledView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    ID_EDIT_UNDO = 0xE12B,
    ID_EDIT_REDO = 0xE12C,
    ID_CONFIRM = 40638,
    ID_REJECT = 40324,
    ID_CONFIRM_OR_SKIP = 40538,
    ID_SKIP = 40775,
    ID_SHOW_SYMBOL_IMAGES = 40860,
    ID_SHOW_NORMALIZED_TEXT = 40880,
    ID_SHOW_SPECIAL_SYMBOLS = 40899,
    ID_NEXT_FIELD = 40553,
    ID_PREVIOUS_FIELD = 40554,
    ID_NEXT_UNCERTAIN = 40594,
    ID_PREVIOUS_UNCERTAIN = 40595,
    ID_CUSTOM_ACTION = 41129,
  };

  explicit CFieldVerificationView(CVerificationSession* session);
  ~CFieldVerificationView() override;

  bool Create(CVerificationFrame* frame);
  void LoadCurrentGroup();
  // Exactly one object of the current group.
  void SelectObject(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects);
  void SelectNode(CContextVerificationObjectNode* node);
  CContextVerificationObjectNode* FindNode(FormsController::IVerificationObject* object) const;
  CContextVerificationObjectNode* GetCurrentNode() const { return m_current; }
  int GetNodeCount() const { return int(m_nodes.size()); }
  CContextVerificationObjectNode* GetNode(int index) const { return m_nodes[size_t(index)].get(); }
  int IndexOfNode(const CContextVerificationObjectNode* node) const;
  CTextCuttingControl* GetFieldWindow() const { return m_fieldWindow; }
  CFieldErrorsView* GetErrorsView() const { return m_errorsView; }
  CVerificationFrame* GetFrame() const { return m_frame; }
  CVerificationSession* GetSession() const { return m_session; }
  FormsController::IUndoStack* GetUndoStack() const;

  void RecalcLayout();
  void RecreateFonts();
  // The current field's value suggestions: the frame shows their pane while there are any.
  bool HasSuggestions() const;
  void ApplySuggestion(FormsController::IVariant* item);
  void UpdateSuggestions();
  void SetLayoutPending() { m_layoutPending = true; }
  const QFont& GetSymbolsFont() const { return m_symbolsFont; }
  const QFont& GetRecognizedFont() const { return m_recognizedFont; }
  const QFont& GetErrorFont() const { return m_errorFont; }
  Qel::CRect GetCustomActionButtonRect() const;

  // Writes the field window's pending edit as one step of the session; false (and told) when it was not written,
  // the edit then still pending on screen. Whatever leaves the current field or group asks this first.
  bool CommitPendingEdit();
  // The same, for one who says why itself: what kept the edit from being written is thrown, not told.
  void WritePendingEdit();
  // An edit typed into the field is newer than anything the session could redo.
  bool CanRedoSession() const;

  // ---- field verification
  bool CanVerify();
  Wex::UINT GetTipCommandId(Wex::UINT id);
  void SetVerifyState(int state);
  bool GoToNextUnverified();
  bool IsAnotherUnverified() const;
  void GoToUncertainChar(bool forward);
  // Whether the confirm-or-skip command skips now (the field cannot be confirmed and was decided already).
  bool IsSkipping();
  // Two lists of rule errors name the same errors in the same order.
  static bool SameErrors(const Qel::CArray<Qel::CPtr<FormsController::IRuleError>>& a,
                         const Qel::CArray<Qel::CPtr<FormsController::IRuleError>>& b);

  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;
  bool HasCommandHandler(Wex::UINT id) override;
  void OnIdleUpdate() override;
  bool PreTranslateMessage(Wex::MSG* msg) override;
  // The Enter rule for the window's key shortcuts: true while Enter is held after it acted once (the key then
  // goes to the focused window, which does nothing with it); the key's release ends the hold.
  bool IsEnterHeld(bool repeat);
  void ReleaseEnter() { m_enterDown = false; }
  // Makes the rule apply to the keys of a child window.
  void WatchEnter(QWidget* widget);
  Qel::CSize GetContentSize() override { return Qel::CSize(); }
  Qel::rational GetScreenDeviceScale() { return CScaledView::GetScreenDeviceScale(); }
  void OnZoomChanged() override;
  Qel::CUnicodeString GetZoomSettingName() const override { return "FieldVerificationScale"; }

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSizeView(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroyView(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnSetFocusView(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnContextMenuView(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  void OnUndoRedo(Wex::UINT id);
  void OnUpdateUndo(Wex::CCmdUI* ui);
  void OnUpdateRedo(Wex::CCmdUI* ui);
  void OnConfirm();
  void OnUpdateConfirm(Wex::CCmdUI* ui);
  void OnReject();
  void OnUpdateReject(Wex::CCmdUI* ui);
  void OnConfirmOrSkip();
  void OnUpdateConfirmOrSkip(Wex::CCmdUI* ui);
  void OnToggleSetting(Wex::UINT id);
  void OnUpdateToggleSetting(Wex::CCmdUI* ui);
  void OnNextField();
  void OnUpdateNextField(Wex::CCmdUI* ui);
  void OnPreviousField();
  void OnUpdatePreviousField(Wex::CCmdUI* ui);
  void OnUncertain(Wex::UINT id);
  void OnUpdateUncertain(Wex::CCmdUI* ui);
  void OnCustomAction();

private:
  void ShowCurrentNode();
  void DestroyFieldWindow();
  void ClearNodes();
  bool HasCustomAction() const;

  CVerificationFrame* m_frame = nullptr;
  CVerificationSession* m_session;
  std::vector<std::unique_ptr<CContextVerificationObjectNode>> m_nodes;
  CContextVerificationObjectNode* m_current = nullptr;
  CTextCuttingControl* m_fieldWindow = nullptr;
  std::unique_ptr<Wex::CButton> m_customActionButton;
  bool m_enterDown = false;
  bool m_layoutPending = false;
  CFieldErrorsView* m_errorsView = nullptr;
  QFont m_symbolsFont;
  QFont m_recognizedFont;
  QFont m_errorFont;
};
