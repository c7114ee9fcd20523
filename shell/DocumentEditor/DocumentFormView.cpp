/*
 * Builds a tree of controls from a document's nodes, sets them out in rows and routes painting and
 * mouse input to them. CFormGroupControl makes and places the children of one node, and
 * CDocumentFormRoot ties the top of the tree to the view's window and scroll position. A layout
 * request reaches LayOut directly, or waits for the last EndUpdate when updates are open. The view
 * also holds the one active and the one hot control as plain pointers, which OnControlDestroyed
 * clears. The tree exists from Create until WM_DESTROY, so the handlers check m_root first.
 */
#include "DocumentEditor/DocumentFormView.h"

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "DocumentEditor/CheckmarkFieldControl.h"
#include "DocumentEditor/ChoiceFieldControl.h"
#include "DocumentEditor/PictureFieldControl.h"
#include "DocumentEditor/StaticControls.h"
#include "DocumentEditor/TextFieldControl.h"
#include "EngineRules.h"
#include "QelMessage.h"
#include "Tools/DCCustomizer.h"
#include "WexGdi.h"

#include <QWidget>

using namespace FormsController;

namespace {

// Room around and between the rows of the form, in device pixels.
constexpr int kFormViewMargin = 6;
// Left edge of a field that stands under its caption, measured from the group's edge and not added
// to the margin.
constexpr int kFormViewIndent = 16;
// Widest a caption beside its field may get. Such fields all start at 6 + 140 + 6 = 152, whatever
// the length of their captions.
constexpr int kFormViewCaptionWidth = 140;

// Decides between a nested group and an edit control. A node with an instance collection is a
// container whatever its type, even when the collection is empty. The listed types count without
// children too; other types need at least one child, except a check mark group, whose children are
// edited together as one choice.
bool FormViewNodeIsContainer(IDocumentNode* node) {
  if (node->GetInstances()) return true;
  switch (node->GetType()) {
  case TNT_Section:
  case TNT_Group:
  case TNT_Table:
  case TNT_Document:
    return true;
  default:
    break;
  }
  Qel::CPtr<IDocumentNodes> children = node->GetChildren();
  return children && children->GetCount() > 0 && node->GetType() != TNT_CheckmarkGroup;
}

}  // namespace

// ---- containers

CFormGroupControl::CFormGroupControl(CControlEnvironment* environment, IDocumentNode* node)
    : CFieldControl(environment, node, nullptr) {
  // Builds the whole subtree at once, since each container child is another CFormGroupControl
  // whose constructor does the same. A virtual call made from a constructor stops at this class,
  // so overrides in a derived class take no part here.
  RebuildChildren();
}

// The container test has to come before the switch: a repeating check mark would otherwise get a
// single check box instead of a group for its instances. Types without a case of their own are
// edited as text.
std::unique_ptr<CControl> CFormGroupControl::CreateChildControl(IDocumentNode* node, IFormControl*) {
  if (FormViewNodeIsContainer(node)) return std::make_unique<CFormGroupControl>(GetEnvironment(), node);
  switch (node->GetType()) {
  case TNT_Checkmark:
    return std::make_unique<CCheckmarkFieldControl>(GetEnvironment(), node, nullptr);
  case TNT_CheckmarkGroup:
    return std::make_unique<CChoiceFieldControl>(GetEnvironment(), node, nullptr);
  case TNT_Picture:
    return std::make_unique<CPictureFieldControl>(GetEnvironment(), node, nullptr);
  default:
    return std::make_unique<CTextFieldControl>(GetEnvironment(), node, nullptr);
  }
}

// Drops captions and the prompt along with the fields. Only the node controls are made again here;
// the static ones return with the next RecalcLayout, through SyncStaticControls.
void CFormGroupControl::RebuildChildren() {
  DeleteAllChildControls();
  IDocumentNodes* nodes = GetChildCollection();
  for (int i = 0; nodes && i < nodes->GetCount(); ++i)
    AddChildControl(CreateChildControl(nodes->GetAt(i).Get(), nullptr));
}

// Can run at each layout, because it adds only what is lacking: a caption for each node that has
// none, and the prompt for a repeating section without instances. Stale controls are gathered
// first and deleted after the loop, as deleting inside it would shift the indexes still to be
// visited.
void CFormGroupControl::SyncStaticControls() {
  std::vector<CControl*> stale;
  bool hasPrompt = false;
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* child = GetChild(i);
    if (auto* caption = dynamic_cast<CStaticTextControl*>(child)) {
      // A caption is stale once its node no longer has a field control in this group.
      if (!FindNodeControl(caption->GetNode(), false)) stale.push_back(child);
    } else if (auto* band = dynamic_cast<CSubFormCaptionControl*>(child)) {
      (void)band;
    } else if (dynamic_cast<CCreatePageControl*>(child)) {
      if (GetChildCollection()->GetCount() > 0) stale.push_back(child);
      hasPrompt = true;
    }
  }
  for (CControl* control : stale) DeleteChildControl(control);
  IDocumentNodes* nodes = GetChildCollection();
  if (!nodes) return;
  // Instances of a repeating node get no captions of their own, so RecalcLayout places them at the
  // margin as rows without a caption.
  const bool instances = nodes->IsInstances();
  for (int i = 0; i < nodes->GetCount(); ++i) {
    IDocumentNode* node = nodes->GetAt(i).Get();
    if (instances) continue;
    bool captioned = false;
    for (int c = 0; c < GetChildCount() && !captioned; ++c)
      if (auto* caption = dynamic_cast<CStaticTextControl*>(GetChild(c))) captioned = caption->GetNode() == node;
    if (!captioned) AddChildControl(std::make_unique<CStaticTextControl>(GetEnvironment(), node));
  }
  if (instances && nodes->GetCount() == 0 && !hasPrompt && GetNode()->GetType() == TNT_Section)
    AddChildControl(std::make_unique<CCreatePageControl>(GetEnvironment(), GetNode()));
}

// Static controls are synchronised first so that the rows below find their captions. The rows then
// follow the order of the node collection, not the order of the child controls, in which captions
// come after the fields. y is the top of the next free row.
void CFormGroupControl::RecalcLayout(CControl* changed) {
  SyncStaticControls();
  CControl::RecalcLayout(changed);
  int y = kFormViewMargin;
  IDocumentNodes* nodes = GetChildCollection();
  for (int i = 0; i < GetChildCount(); ++i)
    if (auto* prompt = dynamic_cast<CCreatePageControl*>(GetChild(i))) {
      const Qel::CSize size = prompt->CalcContentSize();
      prompt->SetRect({kFormViewMargin, y, kFormViewMargin + size.cx, y + size.cy});
      y += size.cy + kFormViewMargin;
    }
  for (int i = 0; nodes && i < nodes->GetCount(); ++i) {
    CFieldControl* field = FindNodeControl(nodes->GetAt(i).Get(), false);
    // A node without a control takes no row and leaves no gap.
    if (!field) continue;
    CStaticTextControl* caption = nullptr;
    for (int c = 0; c < GetChildCount() && !caption; ++c)
      if (auto* candidate = dynamic_cast<CStaticTextControl*>(GetChild(c));
          candidate && candidate->GetNode() == field->GetNode())
        caption = candidate;
    const Qel::CSize required = field->CalcRequiredSize();
    if (!caption) {
      field->SetRect({kFormViewMargin, y, kFormViewMargin + required.cx, y + required.cy});
      y += required.cy + kFormViewMargin;
      continue;
    }
    const Qel::CSize captionSize = caption->CalcContentSize();
    // Placement 2 puts the caption above the field. With y at 6, a caption 14 high and a field 20
    // high, the caption spans 6 to 20, the field 20 to 40 at the indent, and the next row starts
    // at 46.
    if (field->GetCaptionPlacement() == 2) {
      caption->SetRect({kFormViewMargin, y, kFormViewMargin + captionSize.cx, y + captionSize.cy});
      y += captionSize.cy;
      field->SetRect({kFormViewIndent, y, kFormViewIndent + required.cx, y + required.cy});
      y += required.cy + kFormViewMargin;
    } else {
      // Otherwise both share a row and the lower one is centred on the taller. With y at 46 and
      // the same heights, the caption starts at 46 + (20 - 14) / 2 = 49, the field at 46, and the
      // next row at 72.
      const int height = std::max(captionSize.cy, required.cy);
      const int captionTop = y + (height - captionSize.cy) / 2;
      caption->SetRect({kFormViewMargin, captionTop, kFormViewMargin + std::min(captionSize.cx, kFormViewCaptionWidth),
                        captionTop + captionSize.cy});
      const int left = kFormViewMargin + kFormViewCaptionWidth + kFormViewMargin;
      field->SetRect(
          {left, y + (height - required.cy) / 2, left + required.cx, y + (height - required.cy) / 2 + required.cy});
      y += height + kFormViewMargin;
    }
  }
}

// ---- the root: the whole document, drawn by the view

class CDocumentFormRoot : public CFormGroupControl {
public:
  // The base constructor has already built the tree when m_view is set, so the overrides below can
  // serve the controls only after construction.
  CDocumentFormRoot(CDocumentFormView* view, IDocumentNode* node) : CFormGroupControl(view, node), m_view(view) {}
  Wex::CWindow* GetWindow() const override { return m_view; }
  Qel::CPoint GetScrollPosition() const override { return m_view->GetScrollPosition(); }
  void Place(const Qel::CRect& rect) { SetRootRect(rect); }

private:
  CDocumentFormView* m_view;
};

WEX_MESSAGE_MAP(CDocumentFormView, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CDocumentFormView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CDocumentFormView::OnSize),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CDocumentFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CDocumentFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CDocumentFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_RBUTTONUP, &CDocumentFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CDocumentFormView::OnMouse),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CDocumentFormView::OnMouseLeave),
                 Wex::MapMessage(Wex::WM_DESTROY, &CDocumentFormView::OnDestroy)})

CDocumentFormView::CDocumentFormView() = default;

// The tree goes first, while the font and the character set it can ask the view for still exist.
// Left to member destruction, m_root would outlive m_characters, which is declared after it.
CDocumentFormView::~CDocumentFormView() {
  m_root.reset();
  if (m_font) Wex::DeleteObject(m_font);
}

Wex::HWND CDocumentFormView::Create(Wex::HWND parent, IDocument* document) {
  if (!document) Qel::GenerateInternalError();
  m_document = document;
  Wex::HWND window =
      Wex::CScrollFrameWindow::Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN);
  // The tree is made after the window, so a WM_SIZE that arrives during creation finds no root and
  // is passed over. LayOut then does the first full layout.
  m_root = std::make_unique<CDocumentFormRoot>(this, document->GetRootNode().Get());
  LayOut();
  return window;
}

CFieldControl* CDocumentFormView::GetRootControl() const { return m_root.get(); }

// Made on first use and kept until the view is destroyed. The view owns the handle, so callers
// must not delete it.
Wex::HFONT CDocumentFormView::GetFont() {
  if (!m_font) {
    const Qel::rational scale = GetScreenDeviceScale();
    m_font = CreateScaledFont({}, scale.Numerator(), scale.Denominator());
  }
  return m_font;
}

// With create false the result stays null until some caller has passed true.
Qel::CUnicodeSet* CDocumentFormView::GetCharacterSet(bool create) {
  if (!m_characters && create) m_characters = std::make_unique<Qel::CUnicodeSet>();
  return m_characters.get();
}

// The change can fail: a modified active field that does not commit its edits stays active. There
// is no return value, so a caller that depends on the change must compare the active control
// afterwards, as OnMouse does.
void CDocumentFormView::SetActiveControl(CControl* control) {
  if (control == m_active) return;
  if (auto* field = dynamic_cast<CFieldControl*>(m_active); field && field->IsModified() && !field->CommitChanges())
    return;
  if (m_active) {
    // m_active is cleared before Deactivate runs, so code called from there already sees no active
    // control.
    CControl* previous = std::exchange(m_active, nullptr);
    if (previous->IsActivatable()) previous->Deactivate();
    previous->Invalidate();
  }
  // Passing null or a control that cannot be activated still deactivates the previous one and
  // leaves none active.
  if (!control || !control->IsActivatable()) return;
  m_active = control;
  control->Activate();
  // Asked for after Activate, because activation may be what gives the control a window of its
  // own.
  if (Wex::CWindow* window = control->GetWindow()) window->SetFocus();
  control->ScrollIntoView({0, 0, control->GetRect().Width(), control->GetRect().Height()});
  OnFieldSelected(control);
}

// Works only while a text field is active and its action holds more than blanks; otherwise nothing
// is committed or run.
void CDocumentFormView::RunCustomAction() {
  auto* field = dynamic_cast<CTextFieldControl*>(m_active);
  if (!field || !m_document) return;
  const Qel::CUnicodeString action = field->GetCustomAction();
  if (action.Q().trimmed().isEmpty()) return;
  // The action runs also when the field refuses the edits: it then sees the value as it was.
  if (field->IsModified()) field->CommitChanges();
  // The node is held by its own pointer, and the field is not used again once the action has
  // started. A null result counts as no failure and shows no message.
  const Qel::CPtr<IDocumentNode> node(field->GetNode());
  const Qel::CPtr<ICustomActionResult> result = m_document->RunCustomAction(node.Get(), action);
  if (result && !result->IsSuccess()) Qel::MessageBoxW(result->GetErrorText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION);
}

// m_hot already has its new value when the two controls are told, so either can ask GetHotControl
// while redrawing. The early return keeps repeated moves over one control from notifying it again.
void CDocumentFormView::SetHotControl(CControl* control) {
  if (control == m_hot) return;
  CControl* previous = std::exchange(m_hot, control);
  if (previous) previous->OnHotChanged();
  if (control) control->OnHotChanged();
}

// Only forgets the pointers; the dying control gets neither Deactivate nor OnHotChanged.
void CDocumentFormView::OnControlDestroyed(CControl* control) {
  if (m_active == control) m_active = nullptr;
  if (m_hot == control) m_hot = nullptr;
}

// The changed control is ignored, as the form is laid out as a whole.
void CDocumentFormView::RecalcLayout(CControl*) {
  if (m_updates > 0) {
    m_layoutPending = true;
    return;
  }
  LayOut();
}

// Calls must pair with BeginUpdate. After two BeginUpdate calls and three layout requests, the
// first EndUpdate only lowers the count to 1 and the second does a single layout.
void CDocumentFormView::EndUpdate() {
  if (m_updates <= 0) Qel::GenerateInternalError();
  if (--m_updates == 0 && std::exchange(m_layoutPending, false)) RecalcLayout(nullptr);
}

// The order matters: the root gets its rectangle, the rows are placed in it, and only then can the
// content size be read for the scroll range.
void CDocumentFormView::LayOut() {
  if (!m_root || !IsWindow()) return;
  ++m_layouts;
  m_root->Place(GetClientRect());
  m_root->RecalcLayout(nullptr);
  SetScrollSize(m_root->CalcContentSize());
  Invalidate();
}

Wex::LRESULT CDocumentFormView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  if (!m_root) return 0;
  const Qel::CPoint position = GetScrollPosition();
  dc.SetViewportOrg(-position.x, -position.y);
  m_root->Paint(&dc);
  return 0;
}

Wex::LRESULT CDocumentFormView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  // Only the root's rectangle follows the new size; the rows are not placed again here. The
  // message stays unhandled so that the scroll frame can process it too.
  if (m_root) m_root->Place(GetClientRect());
  return 0;
}

// Unlike the field's own window, the view may have to change the active control before it passes a
// press on. Moves and button releases skip that step and go straight to the target.
Wex::LRESULT CDocumentFormView::OnMouse(Wex::UINT message, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  if (!m_root) return 0;
  if (message == Wex::WM_MOUSEMOVE) TrackMouseLeave();
  const Qel::CPoint point = Wex::PointFromLParam(lParam) + GetScrollPosition();
  Qel::CPoint local = point;
  CControl* target = m_root->ChildFromPoint(point, true, &local);
  if (!target) target = m_root.get();
  SetHotControl(target);
  // An activatable control is made the active one first; the press then reaches it (a text field hands it on to
  // its new window, a check box turns over). When it stays inactive (the active field refused its edits) the press
  // goes nowhere.
  const bool press =
      message == Wex::WM_LBUTTONDOWN || message == Wex::WM_RBUTTONDOWN || message == Wex::WM_LBUTTONDBLCLK;
  if (press && target->IsActivatable()) {
    SetActiveControl(target);
    if (m_active != target) return 0;
  }
  target->OnMouseMessage(local, message);
  return 0;
}

Wex::LRESULT CDocumentFormView::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  SetHotControl(nullptr);
  return 0;
}

Wex::LRESULT CDocumentFormView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  // The controls go with the window. Later messages find a null root, and the reset in the
  // destructor then has nothing left to do.
  m_root.reset();
  return 0;
}
