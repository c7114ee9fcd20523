// The editing commands of the form layout view: texts edited in place, new free texts, deleting controls from the
// form, the automatic arrangement, and the fields dropped from the definition tree. Each is one undo step.

#include "FrameBase/PersistentObjectDataSource.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/FormLayout/FormLayoutView/FormLayoutView.h"
#include "TemplateEditor/FormLayout/FormLayoutView/StaticLayoutControls.h"
#include "TemplateEditor/FormLayout/FormLayoutView/SubFormLayoutControl.h"
#include "DocumentEditor/VantoDataFormManager.h"
#include "Tools/FormTools.h"
#include "Tools/SelectionUndo.h"
#include "WexControls.h"

#include <QCursor>
#include <QFontMetrics>
#include <QLineEdit>

using namespace FormsController;

namespace {

const char formLayoutCommandsSource[] = "TemplateEditor/FormLayout/FormLayoutView/FormLayoutViewCommands.cpp";

// A null stack, which the view has when it shows no root, counts as not executing.
bool IsUndoStackExecuting(IUndoStack* stack) { return stack && stack->IsExecuting(); }

// Copies value by value into the target's own settings object, so the two controls share nothing
// afterwards. Both sides must exist; a null is an internal error.
void CopyFontSettings(IFontSettings* from, IFontSettings* to) {
  if (!from || !to) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  to->SetFaceName(from->GetFaceName());
  to->SetSize(from->GetSize());
  to->SetStyle(from->GetStyle());
}

// The fonts the definition gives its forms.
Qel::CPtr<IFormControlStyle> DefaultControlStyleOf(IDocumentTemplate*) { return nullptr; }

}  // namespace

void SetNodeShownOnForm(ITemplateNode* node, bool shown) {
  if (!node) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  node->SetShownOnForm(shown);
}

bool IsProtectedSubForm(IFormControl*) { return false; }

// ---- in-place editing

QLineEdit* CFormLayoutView::GetLabelEdit() const { return m_labelEdit.data(); }

// The point is in content pixels, as HitTest wants it, while the text's rectangle is in layout
// units; hence the converted copy. The rectangle test then refuses a point that hit the control
// but lies outside its rectangle.
bool CFormLayoutView::IsOverEditableText(const Qel::CPoint& point) {
  auto* text = dynamic_cast<CStaticTextLayoutControl*>(HitTest(point));
  if (!text) return false;
  Qel::CPoint layout = point;
  DeviceToLayout(layout);
  if (!text->GetRect().PtInRect(layout)) return false;
  // A caption becomes editable through its field: the field has to be selected, and a caption
  // without a field is refused. A free text has to be selected itself.
  CFieldLayoutControl* field = text->IsFieldCaption() ? text->GetFieldControl() : nullptr;
  if (!text->IsFieldCaption()) return IsSelected(text);
  return field && IsSelected(field);
}

// An edit already open is committed first, and the hit test is made only afterwards because that
// commit may change the form. The caller must have asked IsOverEditableText; a point that fails it
// is an internal error.
void CFormLayoutView::BeginLabelEdit(const Qel::CPoint& point) {
  EndLabelEdit(true);
  if (m_editedLabel || !IsOverEditableText(point)) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  auto* text = dynamic_cast<CStaticTextLayoutControl*>(HitTest(point));
  if (!text) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  // The label is named as edited before the repaint, so that it can be left out of the painting,
  // and UpdateWindow paints at once, before the edit appears on top.
  m_editedLabel = text;
  text->Invalidate();
  UpdateWindow();
  // Besides drawing, m_labelFont marks an edit as open: EndLabelEdit, OnDelete and
  // OnLabelEditKillFocus test it. It must be set and cleared together with m_editedLabel.
  const Qel::rational screen = GetScreenDeviceScale();
  m_labelFont = CreateScaledFont(text->GetFontDescription(), screen.Numerator(), screen.Denominator());
  auto* edit = new QLineEdit(GetSafeHwnd());
  edit->hide();
  edit->setObjectName("FormLabelEdit");
  edit->setProperty("ctrlId", int(ID_LABEL_EDIT));
  edit->setFont(m_labelFont->GetQFont());
  edit->setFrame(true);
  edit->setTextMargins(0, 0, 0, 0);
  edit->setText(text->GetText().Q());
  m_labelEdit = edit;
  // Connected after the text has been filled in, so the first setText does not run the change
  // handler.
  QObject::connect(edit, &QLineEdit::textChanged, edit, [this] { OnLabelEditChange(); });
  QObject::connect(edit, &QLineEdit::editingFinished, edit, [this] {
    // Focus leaving the edit ends it; Enter and Esc end it through the view first.
    if (m_labelEdit && !m_labelEdit->hasFocus()) OnLabelEditKillFocus();
  });
  FitLabelEdit();
  edit->show();
  edit->setFocus();
  // The caret goes where the label was pressed: content pixels become client pixels and then the
  // edit's own. This needs the geometry that FitLabelEdit has set, since mapFrom counts from the
  // edit's position.
  Qel::CPoint client = point;
  ContentToClient(client);
  const QPoint inEdit = edit->mapFrom(GetSafeHwnd(), client.Q());
  edit->setCursorPosition(edit->cursorPositionAt(inEdit));
}

// The edit keeps the label's top-left corner and takes its size from the text typed so far, cut
// off at the client area. A text of 60 by 16 at client point 100,40 gives 100,40 to 160,56, and
// 98,38 to 162,58 once inflated; in a client area 130 wide the right edge would be 132.
void CFormLayoutView::FitLabelEdit() {
  if (!m_labelEdit || !m_editedLabel) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  Qel::CRect rect = m_editedLabel->GetScaledRect();
  ContentRectToClient(rect);
  const Qel::CSize extent = MeasureTextExtent(Qel::CUnicodeString(m_labelEdit->text()), m_labelFont);
  rect.right = rect.left + extent.cx;
  rect.bottom = rect.top + extent.cy;
  Qel::CRect visible;
  visible.IntersectRect(rect, GetClientRect());
  // Room for the edit's frame, and a pixel more on each side.
  visible.InflateRect(2, 2);
  m_labelEdit->setGeometry(visible.Q());
  m_labelEdit->setCursorPosition(m_labelEdit->cursorPosition());
}

// Does nothing when no edit is open, so it may be called at any time. With commit false the typed
// text is dropped and the label keeps its old one.
void CFormLayoutView::EndLabelEdit(bool commit) {
  if (!m_labelFont) return;
  if (!m_editedLabel) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  CStaticTextLayoutControl* text = m_editedLabel;
  const Qel::CUnicodeString typed = m_labelEdit ? Qel::CUnicodeString(m_labelEdit->text()) : Qel::CUnicodeString();
  // The edit goes before the engine hears of the text: its notifications may repaint or rebuild the form.
  QLineEdit* edit = m_labelEdit.data();
  // The members are cleared before the edit is hidden. Hiding takes the focus away and can raise
  // editingFinished; its handler then finds m_labelEdit null and does not enter here a second
  // time.
  m_labelEdit = nullptr;
  m_editedLabel = nullptr;
  Wex::DeleteObject(m_labelFont);
  m_labelFont = nullptr;
  if (edit) {
    edit->hide();
    // This can run inside the edit's own editingFinished signal, so the edit is deleted from the
    // event loop and not while it is still emitting.
    edit->deleteLater();
  }
  IUndoStack* stack = GetUndoStack();
  // While the stack is executing a step the typed text is not written, because a new group would
  // be opened in the middle of that step. Otherwise the conversion of the form and the new text
  // share one group, and a single undo takes both back.
  if (commit && !IsUndoStackExecuting(stack)) {
    CUndoGroup group(stack);
    m_root->ConvertToDesignerForm();
    text->SetText(typed);
  }
  text->Invalidate();
  if (IsWindow() && edit && edit->hasFocus()) GetSafeHwnd()->setFocus();
}

void CFormLayoutView::OnLabelEditChange() {
  if (m_labelEdit) FitLabelEdit();
}

void CFormLayoutView::OnLabelEditKillFocus() {
  if (!m_labelFont) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  EndLabelEdit(true);
}

// ---- new free text

int CFormLayoutView::NextFreeTextKey() {
  // Tells a form without free texts from one whose largest number is 0: the first case yields
  // number 0, the second 1.
  bool any = false;
  uint32_t largest = 0;
  if (m_root)
    for (int i = 0; i < m_root->GetChildCount(); ++i) {
      auto* text = dynamic_cast<CStaticTextLayoutControl*>(m_root->GetChild(i));
      if (!text || text->IsFieldCaption() || !text->GetFormControl()) continue;
      const uint32_t number = uint32_t(text->GetFormControl()->GetKey()) & FormKeyNumberMask;
      largest = any ? std::max(largest, number) : number;
      any = true;
    }
  // Gaps are not filled: numbers 0 and 4 give 5. The mask keeps the sum within the number part of
  // the key.
  return int(FormKeyFreeTextBits | (any ? (largest + 1) & FormKeyNumberMask : 0u));
}

// Works only when the root is a sub-form, and otherwise returns without a change. The group is
// opened before the conversion, so undo takes back the conversion, the text and the moved
// neighbours together.
void CFormLayoutView::OnNewLabel() {
  auto* root = dynamic_cast<CSubFormLayoutControl*>(m_root);
  if (!root) return;
  CUndoGroup group(GetUndoStack());
  root->ConvertToDesignerForm();
  CLayoutControl* active = GetActiveControl();
  const int key = NextFreeTextKey();
  IFormControl* rootControl = root->GetFormControl();
  const Qel::CPtr<IFormControls> controls = rootControl ? rootControl->GetChildControls() : nullptr;
  if (!controls) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  // The engine control is added with an empty rectangle. The layout control is not created here:
  // the notification OnControlsAdded must have built it by the time FindChild looks for the key.
  // SyncFromEngine passes over the empty rectangle, so the text has no place until the end of this
  // method.
  const Qel::CPtr<IFormControl> added = controls->AddControl(FCK_StaticText, Qel::CRect(), key);
  auto* text = dynamic_cast<CStaticTextLayoutControl*>(root->FindChild(key));
  if (!added || !text) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  text->SetText(Qel::GetMessageText("MSG_SH_DEFAULT_LABEL_TEXT"));
  if (const Qel::CPtr<IFormControlStyle> defaults = DefaultControlStyleOf(root->GetDocumentTemplate()))
    if (const Qel::CPtr<IFormControlStyle> own = added->GetStyle())
      CopyFontSettings(defaults->GetCaptionFont().Get(), own->GetFont().Get());
  // Asked only after text and font are set, so that it is the size of the finished label.
  const Qel::CSize size = text->GetRequiredSize();
  // The new text is excluded because it has no place yet; the arrangement holds only the controls
  // that may have to make room for it.
  std::unique_ptr<CVantoDataFormManager> arrangement = BuildArrangement(root, text);
  // The spacing that GetBoundsRect adds at the right and the bottom. The line is reserved with it,
  // but the text's own rectangle is not: with a spacing of 1, a text of 80 by 16 reserves 81 by 17
  // and is then set to 80 by 16. Key -1 stands for no active control.
  const int d = ScaleTenthsRounded(1, 1);
  const Qel::CSize at =
      arrangement->InsertLine(active ? active->GetKey() : -1, Qel::CRect(0, 0, size.cx + d, size.cy + d));
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> rects;
  arrangement->GetChangedControls(keys, rects);
  // The neighbours are moved out of the way first, then the text is put into the line that became
  // free.
  root->ApplyChildBounds(keys, rects);
  text->SetRect(Qel::CRect(Qel::CPoint(at.cx, at.cy), size));
  SelectOnly(text);
}

// ---- delete

void CFormLayoutView::OnDelete() {
  // An open edit or a running tool action holds on to controls of this form, so nothing is deleted
  // meanwhile.
  if (m_labelFont || IsToolBusy() || !m_root) return;
  Qel::CArray<CLayoutControl*> taken;
  GetSelectedControls(taken);
  if (taken.IsEmpty()) return;
  // Emptied before the first removal, so that the selection does not keep pointers to controls
  // that are about to go.
  ClearSelection();
  // Only fields have a definition node; deleted free texts are not part of the selection that the
  // undo step records.
  CSelectionUndoEvent::CSelection nodes;
  for (CLayoutControl* control : taken)
    if (auto* field = dynamic_cast<CFieldLayoutControl*>(control)) nodes.Add(Qel::CPtr<Qel::IObject>(field->GetNode()));
  CSelectionUndoStep step(GetUndoStack(), TopLevelWindow(), nodes);
  // Removing a control may delete others (a field takes its caption along): only keys are kept across the loop.
  Qel::CArray<int> keys;
  for (CLayoutControl* control : taken) keys.Add(control->GetKey());
  for (int key : keys) {
    CLayoutControl* control = m_root->FindChild(key);
    if (!control) continue;
    control->Invalidate();
    // A field is taken off through its node alone; its engine control is not removed here.
    if (auto* field = dynamic_cast<CFieldLayoutControl*>(control)) {
      SetNodeShownOnForm(field->GetNode(), false);
      continue;
    }
    const Qel::CRect bounds = control->GetBoundsRect();
    // The neighbours are told of the lost space while the control is still in the tree and its
    // place is known. Bounds of 81 by 17 are reported as a growth of -81 by -17.
    m_root->OnChildBoundsChanged(control, Qel::CSize(-bounds.Width(), -bounds.Height()));
    IFormControl* engine = control->GetFormControl();
    IFormControl* rootControl = m_root->GetFormControl();
    const Qel::CPtr<IFormControls> controls = rootControl ? rootControl->GetChildControls() : nullptr;
    if (engine && controls) controls->RemoveControl(engine);
  }
  step.Commit(nodes, false);
}

// Disabled while the tool is in the middle of an action, since a deletion would take controls from
// under it; having no tool at all counts as idle.
void CFormLayoutView::OnUpdateDelete(Wex::CCmdUI* ui) {
  CBaseTool* tool = GetCurrentTool();
  bool enable =
      (!tool || tool->GetState() == CBaseTool::TS_Idle) && !m_selection.IsEmpty() && m_root && m_root->GetFormControl();
  if (enable) enable = !IsProtectedSubForm(m_root->GetFormControl());
  ui->Enable(enable);
}

// ---- automatic arrangement

void CFormLayoutView::OnResetArrangement() {
  // OnNewLabel returns quietly when it does not fit the root, but here an unsuitable root is an
  // internal error, so the command must be offered only for a form that writes its child
  // rectangles to the engine.
  if (!m_root || !m_root->WritesChildRectsToEngine()) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  auto* root = dynamic_cast<CSubFormLayoutControl*>(m_root);
  if (!root) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
  CUndoGroup group(GetUndoStack());
  root->ResetToDefaultArrangement();
}

// ---- dropping fields

Wex::DROPEFFECT CFieldControlsDropTarget::OnDragOver(Wex::CWindow*, Wex::COleDataObject* data, Wex::DWORD,
                                                     Qel::CPoint) {
  // The dragged data is read on the first call of a drag and the resulting nodes are kept; later
  // calls only answer from the list. Without a root m_read stays false, so reading is tried again
  // on the next call.
  CLayoutControl* root = m_view->GetRootControl();
  if (!root) return Wex::DROPEFFECT_NONE;
  if (!m_read) {
    // Set before reading, so that refused data is not parsed again at each move of the mouse.
    m_read = true;
    auto* field = dynamic_cast<CFieldLayoutControl*>(root);
    if (!field) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
    IDocumentTemplate* definition = field->GetDocumentTemplate();
    CPersistentObjectDataSource source;
    // What another program offers under the format is read with the source's own checks; damaged data is
    // refused like data of another kind.
    bool loaded = false;
    try {
      loaded = definition && data && data->IsDataAvailable(source.GetClipboardFormat()) &&
               source.LoadFromDataObject(data) && source.HasData();
    } catch (const Qel::CException&) {
      loaded = false;
    }
    if (loaded)
      for (const Qel::CPtr<IPersistentReference>& reference : source.GetReferences()) {
        if (!reference || reference->GetKind() != PK_TemplateNode) continue;
        const Qel::CPtr<ITemplateNode> node = Qel::QueryInterface<ITemplateNode>(reference->ResolveIn(definition));
        // A reference of another definition or project resolves to nothing here.
        if (!node || node->IsDeleted()) continue;
        // Fields already on the form are left out without refusing the drag: of three fields with
        // one already shown, the other two can be dropped.
        if (!IsNodeShownOnForm(node.Get())) m_droppableNodes.Add(node);
      }
  }
  return m_droppableNodes.IsEmpty() ? Wex::DROPEFFECT_NONE : Wex::DROPEFFECT_LINK;
}

Wex::DROPEFFECT CFieldControlsDropTarget::OnDropEx(Wex::CWindow*, Wex::COleDataObject*, Wex::DROPEFFECT effect,
                                                   Qel::CPoint) {
  // The signed comparison turns away both no effect and an effect with the top bit set, which is
  // negative as a 32-bit integer.
  if (int32_t(effect) > 0 && !m_droppableNodes.IsEmpty()) {
    CSelectionUndoEvent::CSelection nodes;
    for (const auto& node : m_droppableNodes) nodes.Add(Qel::CPtr<Qel::IObject>(node.Get()));
    // The nodes were all resolved in one definition, so the first one leads to the undo stack for
    // the whole drop.
    const Qel::CPtr<IDocumentTemplate> definition = m_droppableNodes[0]->GetDocumentTemplate();
    auto* undoable = dynamic_cast<IUndoable*>(definition.Get());
    const Qel::CPtr<IUndoStack> stack = undoable ? undoable->GetUndoStack() : nullptr;
    if (!stack) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
    CSelectionUndoStep step(stack.Get(), m_view->TopLevelWindow(), nodes);
    for (const auto& node : m_droppableNodes) {
      if (!node) Qel::GenerateInternalError(formLayoutCommandsSource, __LINE__);
      SetNodeShownOnForm(node.Get(), true);
    }
    step.Commit(nodes, true);
  }
  // Forgotten whether or not anything was dropped, so the next drag reads its own data.
  m_read = false;
  m_droppableNodes.RemoveAll();
  return effect;
}

// A drag that leaves and comes back is read afresh, which also takes in fields put on or off the
// form meanwhile.
void CFieldControlsDropTarget::OnDragLeave(Wex::CWindow*) {
  m_read = false;
  m_droppableNodes.RemoveAll();
}
