#pragma once
// Controls of the form that are no fields: the caption of a field (a click on it activates the field), the title
// band of a section, and the prompt that creates the first instance of a section that may repeat.

#include "DocumentEditor/Control.h"
#include "EngineDocumentTree.h"
#include "EngineForms.h"
#include "Tools/FormTools.h"

class CStaticTextControl : public CControl {
public:
  // The caption of the node's field: the definition's caption, or its name when it has none.
  CStaticTextControl(CControlEnvironment* environment, FormsController::IDocumentNode* node);
  // A control of a designed form: the caption of the node's field, or with no node a free text of the form. Either
  // shows the words the designer gave its label; a caption given none shows its field's caption.
  CStaticTextControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                     FormsController::IFormControl* layoutControl);

  const Qel::CUnicodeString& GetText() const { return m_text; }
  FormsController::IDocumentNode* GetNode() const { return m_node; }
  FormsController::IFormControl* GetLayoutControl() const { return m_layoutControl.Get(); }
  void OnMouseMessage(Qel::CPoint point, Wex::UINT message) override;
  // Measured once per screen scale: text and font stay while the control lives.
  Qel::CSize CalcContentSize() override;
  void OnScaleChanged() override;
  void Draw(Wex::CDC* dc) override;
  bool IsOpaque() const override { return false; }
  // The caption font of the field's definition; a free text's own font.
  virtual CFontDescription GetFontDescription() const;

private:
  Qel::CSize MeasureCaption();

  FormsController::IDocumentNode* m_node;
  Qel::CUnicodeString m_text;
  Qel::CSize m_measured{-1, -1};
  Qel::rational m_measuredScale{0};
  Qel::CPtr<FormsController::IFormControl> m_layoutControl;
};

class CSubFormCaptionControl : public CControl {
public:
  CSubFormCaptionControl(CControlEnvironment* environment, FormsController::IDocumentNode* section);

  const Qel::CUnicodeString& GetText() const { return m_text; }
  Qel::CSize CalcContentSize() override;
  void Draw(Wex::CDC* dc) override;
  bool IsOpaque() const override { return false; }
  // The band reaches the right edge of the view, also when the form is scrolled sideways.
  Qel::CRect GetVisibleRect() const override;

private:
  FormsController::IDocumentNode* m_section;
  Qel::CUnicodeString m_text;
};

class CCreatePageControl : public CControl {
public:
  CCreatePageControl(CControlEnvironment* environment, FormsController::IDocumentNode* section);

  Qel::CUnicodeString GetPrompt() const;
  void OnMouseMessage(Qel::CPoint point, Wex::UINT message) override;
  Qel::CSize CalcContentSize() override;
  void OnHotChanged() override { Invalidate(); }
  void Draw(Wex::CDC* dc) override;
  bool IsOpaque() const override { return false; }
  // Appends the first instance as one undo step whose redo selects it.
  void CreateFirstInstance();

private:
  FormsController::IDocumentNode* m_section;
};
