/*
 * Implements the text label of a form, which either belongs to a field through m_fieldKey or, with
 * -1, stands alone. Its text comes from the engine control when one is bound, otherwise from
 * m_ownText or from the field's caption. The label and its field refer to each other by plain
 * pointers, looked up on demand, so a label that goes away has to clear the link. With an engine
 * control, an edit goes to the engine first and comes back through SyncFromEngine, which fits the
 * label to its text unless an undo or redo is running.
 */
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"

#include "EngineDefinitions.h"
#include "QelError.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FieldLayoutControls.h"
#include "Tools/ScaledView.h"
#include "Tools/DCCustomizer.h"
#include "Tools/FormTools.h"
#include "WexWindow.h"

using namespace FormsController;

namespace {

// GetKeyState sets the top bit of its 16-bit result while the key is down, which makes the value
// negative.
bool StaticTextKeyDown(int key) { return Wex::GetKeyState(key) < 0; }

}  // namespace

CStaticTextLayoutControl::CStaticTextLayoutControl(int fieldKey, IFormControl* formControl)
    : CLayoutControl(formControl ? formControl->GetKey() : CaptionKeyOf(fieldKey), formControl), m_fieldKey(fieldKey) {
  // A caption key on the engine control wins over the fieldKey argument, so a label created with
  // -1 from a stored caption still becomes that field's caption.
  if (formControl && IsCaptionKey(formControl->GetKey())) m_fieldKey = FieldKeyOfCaptionKey(formControl->GetKey());
}

CStaticTextLayoutControl::~CStaticTextLayoutControl() = default;

void CStaticTextLayoutControl::OnRemoving() {
  // The field holds a plain pointer to this label and has to drop it before the label is gone.
  if (m_fieldControl) m_fieldControl->ClearCaptionLink();
  m_fieldControl = nullptr;
}

CFieldLayoutControl* CStaticTextLayoutControl::GetFieldControl() {
  // Without a parent there is nothing to search, and a failed search is not remembered: the next
  // call tries again.
  if (!m_fieldControl && GetParent() && m_fieldKey != -1) {
    if (auto* field = dynamic_cast<CFieldLayoutControl*>(GetParent()->FindChild(m_fieldKey))) {
      m_fieldControl = field;
      // m_fieldControl is already set here, so a call back into this method returns the link
      // instead of searching again.
      field->GetCaptionControl();
    }
  }
  return m_fieldControl;
}

namespace {

// The engine's text of the label; empty for one without engine control or stored before labels kept their text.
Qel::CUnicodeString StaticTextEngineText(IFormControl* control) {
  if (!control) return {};
  auto* text = dynamic_cast<IStaticTextControl*>(control);
  if (!text) Qel::GenerateInternalError();
  return text->GetText();
}

}  // namespace

// An empty text set before the engine control exists still counts as own text, because the flag
// decides and not the length.
bool CStaticTextLayoutControl::HasOwnText() const {
  return m_hasOwnText || !StaticTextEngineText(m_formControl.Get()).IsEmpty();
}

Qel::CUnicodeString CStaticTextLayoutControl::GetText() {
  if (m_formControl) {
    Qel::CUnicodeString text = StaticTextEngineText(m_formControl.Get());
    // A caption stored without a text of its own shows its field's caption, as it did when it was stored.
    if (!text.IsEmpty() || !IsFieldCaption()) return text;
  }
  // Testing the flag rather than the text keeps a caption that was deliberately set to empty from
  // showing the field's caption again.
  if (m_hasOwnText) return m_ownText;
  if (IsFieldCaption()) {
    CFieldLayoutControl* field = GetFieldControl();
    if (!field) Qel::GenerateInternalError();
    return field->GetCaptionText();
  }
  return m_ownText;
}

void CStaticTextLayoutControl::SetText(const Qel::CUnicodeString& text) {
  if (m_formControl) {
    // While an undo or redo replays, the engine brings back its own text.
    if (IsUndoStackBusy()) return;
    auto* engineText = dynamic_cast<IStaticTextControl*>(m_formControl.Get());
    if (!engineText) Qel::GenerateInternalError();
    // The engine reports the change; the label then fits its new text (SyncFromEngine).
    engineText->SetText(text);
    Invalidate();
    return;
  }
  // Kept until CreateFormControl copies it to the engine; once a control is bound, its non-empty
  // text takes precedence.
  m_ownText = text;
  m_hasOwnText = true;
  Invalidate();
}

IDocumentTemplate* CStaticTextLayoutControl::GetCaptionTemplate() {
  // The result is kept once found. A null result is looked up again, so asking before the label
  // has a parent does no lasting harm.
  if (!m_documentTemplate) {
    if (CFieldLayoutControl* field = GetFieldControl(); field && field->GetNode()) {
      ITemplateNode* node = field->GetNode();
      Qel::CPtr<ITemplateNode> linked = node->GetLinkedNode();
      m_documentTemplate = (linked ? linked.Get() : node)->GetDocumentTemplate().Get();
    }
  }
  // A free text belongs to the definition of the form it lies on.
  for (CLayoutControl* c = GetParent(); !m_documentTemplate && c; c = c->GetParent())
    if (auto* container = dynamic_cast<CFieldLayoutControl*>(c)) m_documentTemplate = container->GetDocumentTemplate();
  return m_documentTemplate;
}

CFontDescription CStaticTextLayoutControl::GetFontDescription() {
  if (IsFieldCaption()) {
    CFieldLayoutControl* field = GetFieldControl();
    if (!field) Qel::GenerateInternalError();
    // A field that stands for another takes the caption font of the field it stands for.
    ITemplateNode* node = field->GetNode();
    if (!node) return ReadFontDescription(nullptr);
    Qel::CPtr<ITemplateNode> linked = node->GetLinkedNode();
    return ReadFieldFontDescription(linked ? linked.Get() : node, true);
  }
  // A free text has its font in the engine control's style, so it cannot be measured or painted
  // before that control is bound.
  if (!m_formControl) Qel::GenerateInternalError();
  Qel::CPtr<IFormControlStyle> style = m_formControl->GetStyle();
  if (!style) Qel::GenerateInternalError();
  Qel::CPtr<IFontSettings> font = style->GetFont();
  return ReadFontDescription(font.Get());
}

Qel::CSize CStaticTextLayoutControl::GetContentSize() {
  return MeasureLayoutText(GetText(), GetFontDescription(), 1, 1);
}

void CStaticTextLayoutControl::PaintContent(Wex::CDC* dc) {
  CScaledView* view = GetScaledView();
  if (!view) Qel::GenerateInternalError();
  // The rectangle starts at (0, 0): painting is relative to the label's own corner, not to the
  // form.
  Qel::CRect rect(Qel::CPoint(0, 0), GetScaledRect().Size());
  const Qel::rational zoom = view->GetScreenDeviceScale();
  CDCCustomizer customizer(dc);
  customizer.SetBkMode(Wex::TRANSPARENT);
  customizer.SelectObject(CreateScaledFont(GetFontDescription(), zoom.Numerator(), zoom.Denominator()));
  // DT_NOPREFIX keeps an ampersand visible; without it "A&B" would be drawn as "AB" with the B
  // underlined.
  dc->DrawText(GetText(), &rect, Wex::DT_NOPREFIX);
}

Qel::CPtr<IFormControl> CStaticTextLayoutControl::CreateFormControl(IFormControls* controls) {
  if (m_formControl || !controls || (IsFieldCaption() && !GetFieldControl())) Qel::GenerateInternalError();
  // No control is bound yet, so this is m_ownText or the field's caption. Once written to the
  // engine and bound, a non-empty text no longer follows the field's caption.
  const Qel::CUnicodeString text = GetText();
  Qel::CPtr<IFormControl> control = controls->AddControl(FCK_StaticText, GetRect(), m_key);
  if (!control) Qel::GenerateInternalError();
  auto* engineText = dynamic_cast<IStaticTextControl*>(control.Get());
  if (!engineText) Qel::GenerateInternalError();
  engineText->SetText(text);
  return control;
}

// For a caption, selection is judged by its field, not by the label. With Shift or Ctrl down the
// click operation is made even if the field is already selected.
std::unique_ptr<CClickOperation> CStaticTextLayoutControl::CreateClickOperation(const Qel::CPoint& point,
                                                                                unsigned flags) {
  if (!IsFieldCaption()) return CLayoutControl::CreateClickOperation(point, flags);
  ILayoutControlView* view = GetView();
  if (!view) return nullptr;
  const bool modifier = StaticTextKeyDown(Wex::VK_SHIFT) || StaticTextKeyDown(Wex::VK_CONTROL);
  // A press on the caption of a selected field belongs to the caption's drag.
  if (GetFieldControl() && view->IsSelected(GetFieldControl()) && !modifier) return nullptr;
  return view->CreateCtrlClickOperation(point, this, flags);
}

std::unique_ptr<CDragOperation> CStaticTextLayoutControl::CreateDragOperation(const Qel::CPoint& point,
                                                                              unsigned flags) {
  if (!IsFieldCaption()) return CLayoutControl::CreateDragOperation(point, flags);
  ILayoutControlView* view = GetView();
  // A caption can be dragged only while its field is selected; this is the counterpart of the null
  // result in CreateClickOperation.
  if (!view || !GetFieldControl() || !view->IsSelected(GetFieldControl())) return nullptr;
  return view->CreateCaptionMoveOperation(this, point);
}

bool CStaticTextLayoutControl::IsUndoStackBusy() {
  IDocumentTemplate* definition = GetCaptionTemplate();
  // Without a definition or a stack nothing can be replaying, so the label behaves as in a normal
  // edit.
  if (!definition) return false;
  auto* undoable = dynamic_cast<IUndoable*>(definition);
  if (!undoable) Qel::GenerateInternalError();
  Qel::CPtr<IUndoStack> stack = undoable->GetUndoStack();
  return stack && stack->IsExecuting();
}

void CStaticTextLayoutControl::OnAttach(IFormControl*) {
  if (CScaledView* view = GetScaledView()) view->ResetScaleCache();
}

void CStaticTextLayoutControl::SyncFromEngine() {
  CLayoutControl::SyncFromEngine();
  if (CScaledView* view = GetScaledView()) view->ResetScaleCache();
  Invalidate();
  if (!m_formControl || GetRect().IsRectEmpty() || IsUndoStackBusy()) return;
  // After an undo or redo the engine's rectangle stays; after any other change the label fits its text.
  const Qel::CRect r = GetRect();
  // The top left corner stays fixed and only the size changes: a label at (10, 10)-(60, 30) that
  // needs 80 by 20 gets the target (10, 10)-(90, 30) and the delta (30, 0).
  const Qel::CRect target(r.TopLeft(), GetRequiredSize());
  const Qel::CSize delta(target.right - r.right, target.bottom - r.bottom);
  if (IsFieldCaption()) {
    if (CFieldLayoutControl* field = GetFieldControl()) field->ResizeCaptionBy(delta);
  } else {
    ResizeBy(delta);
  }
}

void CStaticTextLayoutControl::OnDetach() {
  // A caption outlives its engine control: GetText then falls back to m_ownText or the field's
  // caption.
  SetFormControl(nullptr);
  if (CScaledView* view = GetScaledView()) view->ResetScaleCache();
  if (IsFieldCaption()) return;
  // A free text lives only as long as its engine control.
  if (ILayoutControlView* view = GetView()) view->DeselectControl(this);
  // The parent owns this label, so this call has to stay last: no member may be used after it.
  if (CLayoutControl* parent = GetParent()) parent->DeleteChild(this);
}
