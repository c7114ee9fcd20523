#pragma once
// The form of one document in the batch explorer's document pane, until the full form (designed layouts, field
// kinds, zoom, navigation) takes its place: the document's sections, groups and fields in rows, each field under
// or beside its caption, repeating sections with their instances and the prompt that creates the first one. The
// view is the environment of its control tree: a field is edited in its own control (text, check mark, choice,
// picture).

#include "DocumentEditor/Control.h"
#include "DocumentEditor/FieldControl.h"
#include "WexScrollFrame.h"

#include <QPointer>

namespace FormsController {
class IDocument;
}

// A section, group, instance or repeating node: its children in rows.
class CFormGroupControl : public CFieldControl {
public:
  CFormGroupControl(CControlEnvironment* environment, FormsController::IDocumentNode* node);
  std::unique_ptr<CControl> CreateChildControl(FormsController::IDocumentNode* node,
                                               FormsController::IFormControl* layoutControl) override;
  void RebuildChildren() override;
  void RecalcLayout(CControl* changed) override;
  int GetCaptionPlacement() const override { return 2; }
  bool HasBorder() const override { return false; }

protected:
  // Captions and the create-page prompt follow the fields that are there now.
  void SyncStaticControls();
};

class CDocumentFormRoot;

class CDocumentFormView : public Wex::CScrollFrameWindow, public CTextControlEnvironment {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CDocumentFormView();
  ~CDocumentFormView() override;

  Wex::HWND Create(Wex::HWND parent, FormsController::IDocument* document);
  FormsController::IDocument* GetDocument() const { return m_document.Get(); }
  CFieldControl* GetRootControl() const;

  // ---- the environment
  Qel::rational GetDeviceScale() const override { return {96, 72}; }
  Qel::rational GetScreenDeviceScale() const override { return {96, 72}; }
  CControl* GetActiveControl() const override { return m_active; }
  void SetActiveControl(CControl* control) override;
  CControl* GetHotControl() const override { return m_hot; }
  void SetHotControl(CControl* control) override;
  void RecalcLayout(CControl* changed) override;
  void OnErrorsChanged() override {}
  void OnFieldSelected(CControl*) override {}
  void BeginUpdate() override { ++m_updates; }
  void EndUpdate() override;
  bool GetDisplayFlag() const override { return false; }
  // Runs the active field's custom action through the engine's scripts, after its edits were offered to the field.
  void RunCustomAction() override;
  Wex::HFONT GetFont() override;
  Qel::CUnicodeSet* GetCharacterSet(bool create) override;
  void OnControlDestroyed(CControl* control) override;

  int GetLayoutCount() const { return m_layouts; }

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnMouse(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  void LayOut();

  Qel::CPtr<FormsController::IDocument> m_document;
  std::unique_ptr<CDocumentFormRoot> m_root;
  CControl* m_active = nullptr;
  CControl* m_hot = nullptr;
  int m_updates = 0;
  bool m_layoutPending = false;
  int m_layouts = 0;
  Wex::HFONT m_font = nullptr;
  std::unique_ptr<Qel::CUnicodeSet> m_characters;
};
