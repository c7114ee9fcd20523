#pragma once
// The window that shows the data-entry form of the open document: a zoomable, scrolling view that owns the root
// of the control tree, paints it, hands the mouse to the control under it, and is the environment through which
// every control reaches the view (editing focus, hot control, deferred layout, fonts and scales). It carries the
// form's commands: next and previous field, next place needing attention, confirm, the custom action.

#include "DocumentEditor/Control.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/TextFieldControl.h"
#include "Tools/ScaledView.h"

#include <limits>
#include <memory>

namespace FormsController {
class IDocument;
}

class CMainFormControl;

// Commands of the form.
enum : Wex::UINT {
  ID_FORM_DISPLAY_FLAG = 40160,
  ID_FORM_NEXT_FIELD = 40596,
  ID_FORM_PREVIOUS_FIELD = 40597,
  ID_FORM_CONFIRM_FIELD = 40730,
  ID_FORM_CONFIRM_CHARACTERS_AND_NEXT = 40731,
  ID_FORM_NEXT_ATTENTION = 40732,
  ID_FORM_CUSTOM_ACTION = 41129,
};

class CFormView : public CScaledView, public CTextControlEnvironment {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CFormView();
  ~CFormView() override;

  // A child window of the parent showing the document's form.
  Wex::HWND Create(Wex::HWND parent, FormsController::IDocument* document);
  void SetDocument(FormsController::IDocument* document);
  FormsController::IDocument* GetDocument() const;
  CMainFormControl* GetRootControl() const { return m_root.get(); }

  bool CommitActiveField(bool quiet);
  bool QueryRootControlState() const;
  void SetFocusToNodeControl(FormsController::IDocumentNode* node, bool evenAncestor);
  void HighlightNodes(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes);
  bool GoToNextAttention(bool forward, bool restart);
  bool GoToFirstOrNextAttention(bool restart);
  bool GoToFirstFormatProblem(bool forward);
  bool AnyFieldNeedsAttention();
  bool FindNext(const CFindRequest& request);
  void CheckDocument();

  // The next activatable control after `from` in tree order (from the root: the first), or null.
  CControl* GetNextActivatable(CControl* from, bool forward) const;
  int GetLayoutCount() const { return m_layouts; }
  const Qel::CUnicodeString& GetTipText() const { return m_tipText; }

  // ---- the environment
  Qel::rational GetDeviceScale() const override;
  Qel::rational GetScreenDeviceScale() const override;
  CControl* GetActiveControl() const override { return m_active; }
  void SetActiveControl(CControl* control) override;
  CControl* GetHotControl() const override { return m_hot; }
  void SetHotControl(CControl* control) override;
  void RecalcLayout(CControl* changed) override;
  // Both are passed on to the document window around the view, when there is one.
  void OnErrorsChanged() override;
  void OnFieldSelected(CControl* control) override;
  void BeginUpdate() override { ++m_updates; }
  void EndUpdate() override;
  bool GetDisplayFlag() const override { return m_displayFlag; }
  void RunCustomAction() override;
  Wex::HFONT GetFont() override;
  Qel::CUnicodeSet* GetCharacterSet(bool create) override;
  void OnControlDestroyed(CControl* control) override;
  int GetLayoutHorizon() const override { return m_layoutHorizon; }

  // ---- the scaled view
  Qel::CSize GetContentSize() override;
  void OnZoomChanged() override;
  Qel::rational CalcDeviceScale() override;
  void ScrollContents(int dx, int dy) override;
  bool OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) override;

protected:
  Wex::LRESULT OnCreate(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSizeMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouse(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  void OnNextField();
  void OnPreviousField();
  void OnConfirmField();
  void OnConfirmCharactersAndNext();
  void OnNextAttention();
  void OnToggleDisplayFlag() { m_displayFlag = !m_displayFlag; }
  void OnCustomAction() { RunCustomAction(); }
  void OnUpdateConfirmField(Wex::CCmdUI* ui);
  void OnUpdateCustomAction(Wex::CCmdUI* ui);
  void OnUpdateWithForm(Wex::CCmdUI* ui);

private:
  void LayOut();
  void ReleaseFonts();
  void NotifySelectionChanged();
  void ScrollActiveIntoView();
  // Repositions the windows of controls after the content moved under them.
  void ReplaceControlWindows();
  // Lays out again when the shown part of the form comes near what the last layout measured, or when a control
  // that focus goes to lies below it.
  void ExtendLayoutToView();
  void ExtendLayoutToControl(CControl* control);

  std::unique_ptr<CMainFormControl> m_root;
  Qel::CPtr<FormsController::IDocument> m_pendingDocument;
  bool m_displayFlag = false;
  CControl* m_active = nullptr;
  CControl* m_hot = nullptr;
  int m_updates = 0;
  bool m_layoutPending = false;
  int m_layouts = 0;
  // The horizon of the layout in progress and of the last one; what focus asked to be measured stays measured.
  int m_layoutHorizon = std::numeric_limits<int>::max();
  int m_laidOutTo = std::numeric_limits<int>::max();
  int m_horizonFloor = 0;
  Wex::HFONT m_font = nullptr;
  std::unique_ptr<Qel::CUnicodeSet> m_characters;
  Qel::CUnicodeString m_tipText;
};
