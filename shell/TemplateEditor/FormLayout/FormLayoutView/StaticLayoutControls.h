#pragma once
// Text labels of the data form: the caption of a field, or a free text the designer put on the form.

#include "TemplateEditor/FormLayout/FormLayoutView/LayoutControl.h"

namespace FormsController {
class IDocumentTemplate;
}
class CFieldLayoutControl;

class CStaticTextLayoutControl : public CLayoutControl {
public:
  // fieldKey: the key of the labelled field, -1 for a free text (whose key comes from its engine control).
  CStaticTextLayoutControl(int fieldKey, FormsController::IFormControl* formControl);
  ~CStaticTextLayoutControl() override;

  Qel::CSize GetContentSize() override;
  CFontDescription GetFontDescription() override;
  bool IsFieldCaption() const override { return m_fieldKey != -1; }
  std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags) override;
  std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags) override;
  void PaintContent(Wex::CDC* dc) override;
  Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) override;
  void OnAttach(FormsController::IFormControl* formControl) override;
  void SyncFromEngine() override;
  void OnDetach() override;
  bool IsOpaque() const override { return false; }
  void OnRemoving() override;

  int GetFieldKey() const { return m_fieldKey; }
  CFieldLayoutControl* GetFieldControl();
  // The field forgets this caption when it goes first.
  void ClearFieldLink() { m_fieldControl = nullptr; }
  Qel::CUnicodeString GetText();
  // Changes the label's text (the engine's when it has an engine control).
  void SetText(const Qel::CUnicodeString& text);
  FormsController::IDocumentTemplate* GetCaptionTemplate();
  // Whether the label carries a text of its own rather than showing its field's caption.
  bool HasOwnText() const;

private:
  // Whether the definition's undo stack replays an undo or redo now.
  bool IsUndoStackBusy();

  int m_fieldKey;
  CFieldLayoutControl* m_fieldControl = nullptr;
  FormsController::IDocumentTemplate* m_documentTemplate = nullptr;
  // The text of a label that has no engine control yet.
  Qel::CUnicodeString m_ownText;
  bool m_hasOwnText = false;
};
