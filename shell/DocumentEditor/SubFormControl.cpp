/*
 * Builds and places the child controls of one group node of the document, in one of two modes.
 * RebuildChildren chooses the mode: plain rows of caption and field, or the places of a designed
 * form, for which it also creates an arrangement. RecalcLayout makes the same choice again and
 * runs the matching placement, so children and layout must come from the same mode. Both modes
 * rely on a caption standing directly before its field in the child list. The arrangement is kept
 * in unscaled design units, and each layout works on a scaled copy of it.
 */
#include "DocumentEditor/SubFormControl.h"

#include "DocumentEditor/CheckmarkFieldControl.h"
#include "DocumentEditor/ChoiceFieldControl.h"
#include "DocumentEditor/PictureFieldControl.h"
#include "DocumentEditor/StaticControls.h"
#include "DocumentEditor/TableFieldControl.h"
#include "DocumentEditor/TextFieldControl.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "DocumentEditor/VantoDataFormManager.h"
#include "Tools/FormTools.h"

#include <set>
#include <unordered_map>

using namespace FormsController;

// The static local is constructed on the first call, so no other static object can meet it
// unconstructed.
Qel::CCacheSetup<bool>& UsePredefinedFormSetting() {
  static Qel::CCacheSetup<bool> setting("Shell\\Forms", "UsePredefinedForm", true);
  return setting;
}

// A null control and a null child collection both count as no form, so callers may pass a layout
// they have not checked.
bool IsDesignedFormDefined(IFormControl* layoutControl) {
  if (!layoutControl) return false;
  Qel::CPtr<IFormControls> controls = layoutControl->GetChildControls();
  return controls && controls->GetCount() > 0;
}

Qel::CUnicodeString GetFormCreatorText(IFormControl* layoutControl) {
  return IsDesignedFormDefined(layoutControl) ? Qel::CUnicodeString(kDataFormCreatorMarker) : Qel::CUnicodeString();
}

// The comparison is exact: a text that differs from the marker in one character, such as its
// version digit, gives rows instead of the designed form.
bool ChoosePredefinedForm(bool settingOn, bool nodeRepeats, bool formDefined, const Qel::CUnicodeString& creatorText) {
  if (!settingOn || nodeRepeats || !formDefined) return false;
  return creatorText.Q() == QString::fromLatin1(kDataFormCreatorMarker);
}

// The node's definition must be a section, otherwise this is an internal error. A missing
// document, template or layout collection is an ordinary case and gives null, as does a form
// without controls.
Qel::CPtr<IFormControl> GetSectionFormControl(IDocumentNode* node) {
  Qel::CPtr<ITemplateNode> definition = node->GetTemplateNode();
  auto* section = dynamic_cast<ISectionTemplate*>(definition.Get());
  if (!section) Qel::GenerateInternalError();
  Qel::CPtr<IDocument> document = node->GetDocument();
  Qel::CPtr<IDocumentTemplate> documentDefinition = document ? document->GetTemplate() : nullptr;
  Qel::CPtr<IFormLayouts> layouts = documentDefinition ? documentDefinition->GetFormLayouts() : nullptr;
  if (!layouts) return nullptr;
  Qel::CPtr<IFormControl> form = layouts->GetSectionForm(section);
  return IsDesignedFormDefined(form.Get()) ? form : nullptr;
}

// Constructing the control builds its children at once, and children that are groups do the same,
// so one constructor call creates the whole subtree. A virtual call made in a constructor reaches
// this class's RebuildChildren, not an override in a derived class.
CSubFormControl::CSubFormControl(CControlEnvironment* environment, IDocumentNode* node, IFormControl* layoutControl)
    : CFieldControl(environment, node, layoutControl) {
  RebuildChildren();
}

CSubFormControl::~CSubFormControl() {
  // The children go first: the arrangement names them.
  DeleteAllChildControls();
  m_arrangement.reset();
}

int CSubFormControl::GetMargin() const {
  const Qel::rational scale = GetEnvironment()->GetDeviceScale();
  return int(scale.Scale(10));
}

// Adds one margin to the width and one to the height. The row layout already leaves a margin at
// the left and top by starting at m.
Qel::CSize CSubFormControl::CalcContentSize() {
  const Qel::CSize size = CFieldControl::CalcContentSize();
  const int m = GetMargin();
  return {size.cx + m, size.cy + m};
}

// Only the designed layout uses the changed control to limit measuring; the row layout goes
// through all its rows again, because a change in one row shifts those below it.
void CSubFormControl::RecalcLayout(CControl* changed) {
  CControl::RecalcLayout(changed);
  if (UsesPredefinedForm())
    LayoutPredefinedChildren(changed);
  else
    LayoutChildren();
}

std::unique_ptr<CControl> CSubFormControl::CreateChildControl(IDocumentNode* node, IFormControl* layoutControl) {
  // Only direct children of this node are accepted; an instance counts as a child of the node it
  // repeats.
  if (!node || node->GetParent().Get() != GetNode()) Qel::GenerateInternalError();
  CControlEnvironment* environment = GetEnvironment();
  // Instances share the layout of the node they repeat.
  IFormControl* layout = !layoutControl && GetNode()->GetInstances() ? GetLayoutControl() : layoutControl;
  const int type = node->GetType();
  // Repetition is tested before the type. A repeating group therefore gets an outer control whose
  // children are the instances, and an instance that has no instances of its own goes on to the
  // switch and gets the control for its type.
  if (node->GetInstances()) {
    if (type == TNT_Table) return std::make_unique<CTableFieldControl>(environment, node, layout);
    return std::make_unique<CSubFormControl>(environment, node, layout);
  }
  switch (type) {
  case TNT_Text:
  case TNT_Number:
  case TNT_Date:
  case TNT_Barcode:
    return std::make_unique<CTextFieldControl>(environment, node, layout);
  case TNT_Picture:
    return std::make_unique<CPictureFieldControl>(environment, node, layout);
  case TNT_Checkmark:
    return std::make_unique<CCheckmarkFieldControl>(environment, node, layout);
  case TNT_CheckmarkGroup:
    return std::make_unique<CChoiceFieldControl>(environment, node, layout);
  case TNT_Group:
  case TNT_Section:
    return std::make_unique<CSubFormControl>(environment, node, layout);
  // A table that reports no instances also ends here, since tables are handled only in the branch
  // above.
  default:
    Qel::GenerateInternalError();
  }
}

// The old arrangement has to go before a new build, because CreateArrangement treats an existing
// one as an internal error.
void CSubFormControl::RebuildChildren() {
  DeleteAllChildControls();
  m_arrangement.reset();
  if (UsesPredefinedForm())
    BuildPredefinedChildren();
  else
    BuildChildren();
}

// A repeating node is always stacked in rows, even when it has a layout. It hands that layout to
// its instances, and each of them makes this decision for itself.
bool CSubFormControl::UsesPredefinedForm() const {
  if (!UsePredefinedFormSetting().Get()) return false;
  if (GetNode()->GetInstances()) return false;
  IFormControl* layout = GetLayoutControl();
  const bool defined = IsDesignedFormDefined(layout);
  return ChoosePredefinedForm(true, false, defined, defined ? GetFormCreatorText(layout) : Qel::CUnicodeString());
}

// ---- rows

void CSubFormControl::BuildChildren() {
  IDocumentNodes* nodes = GetChildCollection();
  if (!nodes) return;
  const bool instances = GetNode()->GetInstances() != nullptr;
  for (int i = 0; i < nodes->GetCount(); ++i) {
    IDocumentNode* node = nodes->GetAt(i).Get();
    // The resulting child order is caption A, field A, caption B, field B, or just the fields for
    // instances. CaptionBefore and GetMaxCaptionWidth depend on that adjacency.
    std::unique_ptr<CControl> control = CreateChildControl(node, nullptr);
    if (!instances) AddChildControl(std::make_unique<CStaticTextControl>(GetEnvironment(), node));
    AddChildControl(std::move(control));
  }
}

CStaticTextControl* CSubFormControl::CaptionBefore(int index) const {
  if (index <= 0) return nullptr;
  auto* field = dynamic_cast<CFieldControl*>(GetChild(index));
  auto* caption = dynamic_cast<CStaticTextControl*>(GetChild(index - 1));
  // A free text has a null node, and the explicit null test keeps it from being taken for a
  // caption.
  if (!field || !caption || !caption->GetNode() || caption->GetNode() != field->GetNode()) return nullptr;
  return caption;
}

// Only captions placed to the left of their field count. With left captions 80 and 120 wide and
// one of 300 above its field, the result is 120, so the long caption does not push the field
// column to the right.
int CSubFormControl::GetMaxCaptionWidth() {
  int widest = 0;
  for (int i = 0; i < GetChildCount(); ++i) {
    auto* caption = dynamic_cast<CStaticTextControl*>(GetChild(i));
    if (!caption) continue;
    if (i + 1 >= GetChildCount()) Qel::GenerateInternalError();
    auto* field = dynamic_cast<CFieldControl*>(GetChild(i + 1));
    if (!field || field->GetNode() != caption->GetNode()) Qel::GenerateInternalError();
    if (field->GetCaptionPlacement() == 0) widest = std::max(widest, int(caption->CalcContentSize().cx));
  }
  return widest;
}

void CSubFormControl::LayoutChildren() {
  const int m = GetMargin();
  const bool instances = GetNode()->GetInstances() != nullptr;
  // One margin goes before the caption column and one after it: a widest caption of 120 and a
  // margin of 10 put the fields at 140. Instances have no captions and start at the margin.
  const int x0 = instances ? m : GetMaxCaptionWidth() + 2 * m;
  // Rows below the horizon are placed by estimate; the y here is at most the row's y in the form, so nothing above
  // the horizon is estimated.
  const int horizon = GetEnvironment()->GetLayoutHorizon();
  int y = m;
  for (int i = 0; i < GetChildCount(); ++i) {
    auto* field = dynamic_cast<CFieldControl*>(GetChild(i));
    if (!field) continue;
    Qel::CSize size;
    if (y <= horizon || !field->EstimateRequiredSize(size)) {
      // The row takes the larger value in each direction: content 100 by 20 and required 80 by 30
      // give 100 by 30. A field below the horizon that cannot give an estimate is measured here
      // too.
      size = field->CalcContentSize();
      const Qel::CSize required = field->CalcRequiredSize();
      size.cx = std::max(size.cx, required.cx);
      size.cy = std::max(size.cy, required.cy);
    }
    if (instances) {
      field->SetRect({m, y, m + size.cx, y + size.cy});
      y += size.cy + m;
      continue;
    }
    CStaticTextControl* caption = CaptionBefore(i);
    if (!caption) Qel::GenerateInternalError();
    const Qel::CSize captionSize = caption->CalcContentSize();
    switch (field->GetCaptionPlacement()) {
    case 0: {
      // The taller of the two sets the row height and the other is centred in it. With y 10,
      // margin 10, a caption 16 high and a field 30 high, the caption's top is 17, the field's top
      // is 10 and the next row starts at 50.
      const int h = std::max(captionSize.cy, size.cy);
      const int captionTop = y + (h - captionSize.cy) / 2;
      caption->SetRect({m, captionTop, m + captionSize.cx, captionTop + captionSize.cy});
      const int fieldTop = y + (h - size.cy) / 2;
      field->SetRect({x0, fieldTop, x0 + size.cx, fieldTop + size.cy});
      y += h + m;
      break;
    }
    // The caption stands above, and the field starts at the left margin rather than at the field
    // column. Nested groups take this path, as their caption placement is 2.
    case 2:
      caption->SetRect({m, y, m + captionSize.cx, y + captionSize.cy});
      y += captionSize.cy + m;
      field->SetRect({m, y, m + size.cx, y + size.cy});
      y += size.cy + m;
      break;
    default:
      Qel::GenerateInternalError();
    }
  }
}

// ---- designed form

void CSubFormControl::BuildPredefinedChildren() {
  IFormControl* layout = GetLayoutControl();
  if (!layout) Qel::GenerateInternalError();
  m_arrangement.reset();
  // Design controls refer to fields by definition number, so the nodes are indexed by the id of
  // their definition. The 31 is a minimum bucket count, not a limit on entries.
  std::unordered_map<int64_t, IDocumentNode*> byNumber(31);
  if (IDocumentNodes* nodes = GetChildCollection())
    for (int i = 0; i < nodes->GetCount(); ++i) {
      IDocumentNode* node = nodes->GetAt(i).Get();
      if (Qel::CPtr<ITemplateNode> definition = node->GetTemplateNode()) byNumber[definition->GetId()] = node;
    }
  // A designed control of a field the document does not hold (one the definition gained after the document was
  // made) is not shown, nor is a caption whose field is not shown: the document opens with the rest.
  auto nodeOf = [&](IFormControl* designed) -> IDocumentNode* {
    auto it = byNumber.find(GetFormObjectPackedNumber(designed));
    return it == byNumber.end() ? nullptr : it->second;
  };
  Qel::CPtr<IFormControls> designedControls = layout->GetChildControls();
  // The shown fields are collected in a pass of their own, because a caption may come before its
  // field in the design and the second pass must already know whether that field will be there.
  std::set<IDocumentNode*> shownFields;
  for (int i = 0; designedControls && i < designedControls->GetCount(); ++i) {
    Qel::CPtr<IFormControl> designed = designedControls->GetAt(i);
    if (GetFormObjectPackedKind(designed.Get()) == FORM_OBJECT_FIELD)
      if (IDocumentNode* node = nodeOf(designed.Get())) shownFields.insert(node);
  }
  for (int i = 0; designedControls && i < designedControls->GetCount(); ++i) {
    Qel::CPtr<IFormControl> designed = designedControls->GetAt(i);
    switch (GetFormObjectPackedKind(designed.Get())) {
    case FORM_OBJECT_FIELD:
      if (IDocumentNode* node = nodeOf(designed.Get())) AddChildControl(CreateChildControl(node, designed.Get()));
      break;
    case FORM_OBJECT_FIELD_CAPTION:
      if (IDocumentNode* node = nodeOf(designed.Get()); node && shownFields.count(node))
        AddChildControl(std::make_unique<CStaticTextControl>(GetEnvironment(), node, designed.Get()));
      break;
    case FORM_OBJECT_FREE_TEXT:
      // The null node marks the control as free text; the arrangement and layout code test for it
      // to tell free texts from captions.
      AddChildControl(std::make_unique<CStaticTextControl>(GetEnvironment(), nullptr, designed.Get()));
      break;
    default:
      Qel::GenerateInternalError();
    }
  }
  // This must follow the loop, since the arrangement is made from the children present at this
  // moment.
  CreateArrangement();
}

namespace {

// The result is in design units, without the screen scale. A control with no layout has no
// designed place, which is an internal error here.
Qel::CRect SubFormDesignRect(const CControl* control) {
  IFormControl* layout = nullptr;
  if (auto* text = dynamic_cast<const CStaticTextControl*>(control))
    layout = text->GetLayoutControl();
  else if (auto* field = dynamic_cast<const CFieldControl*>(control))
    layout = field->GetLayoutControl();
  if (!layout) Qel::GenerateInternalError();
  return layout->GetRect();
}

// An empty rectangle is left out instead of merged, so it cannot stretch the result towards its
// own corner. LayoutPredefinedChildren leans on this for a field without a caption, whose caption
// rectangle is never filled.
Qel::CRect SubFormUnion(const Qel::CRect& a, const Qel::CRect& b) {
  if (a.IsRectEmpty()) return b;
  if (b.IsRectEmpty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

Qel::CRect CSubFormControl::ScaledDesignRect(const CControl* control) const {
  const Qel::rational s = GetEnvironment()->GetDeviceScale();
  return ScaleRectByRational(SubFormDesignRect(control), s.Numerator(), s.Denominator());
}

// Gives the arrangement one rectangle for each free text, each field without a caption, and each
// caption joined with its field. A joined pair is entered under its caption, so the two move
// together when other controls grow.
void CSubFormControl::CreateArrangement() {
  if (m_arrangement) Qel::GenerateInternalError();
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> rects;
  m_arrangedControls.clear();
  const int widen = ScaleTenthsRounded(1, 1);
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* child = GetChild(i);
    Qel::CRect rect;
    if (auto* text = dynamic_cast<CStaticTextControl*>(child)) {
      rect = SubFormDesignRect(text);
      if (text->GetNode()) {
        CFieldControl* field = FindNodeControl(text->GetNode(), false);
        // The field must exist, because BuildPredefinedChildren adds a caption only when its field
        // is shown.
        if (!field) Qel::GenerateInternalError();
        rect = SubFormUnion(rect, SubFormDesignRect(field));
      }
    } else if (auto* field = dynamic_cast<CFieldControl*>(child)) {
      // A field without a caption in the design still gets its place: at its designed rectangle.
      bool captioned = false;
      for (int c = 0; c < GetChildCount() && !captioned; ++c)
        if (auto* caption = dynamic_cast<CStaticTextControl*>(GetChild(c)))
          captioned = caption->GetNode() && caption->GetNode() == field->GetNode();
      // The caption's entry already covers this field; a second entry would make the arrangement
      // treat the pair as two separate controls.
      if (captioned) continue;
      rect = SubFormDesignRect(field);
    } else {
      continue;
    }
    // The rectangles grow only to the right and bottom, the same two sides from which
    // PlaceCaptionAndField takes a margin off again.
    rect.right += widen;
    rect.bottom += widen;
    // The arrangement knows the controls by their number among the arranged ones.
    keys.push_back(int(m_arrangedControls.size()));
    m_arrangedControls.push_back(child);
    rects.push_back(rect);
  }
  m_arrangement = std::make_unique<CVantoDataFormManager>(keys, rects);
  SortChildrenInArrangementOrder();
}

// The array holds plain pointers to children, so a key is good only while the children it was
// built from are alive. Sorting the child list leaves the array alone and the keys keep their
// meaning.
CControl* CSubFormControl::ArrangedControl(int key) const {
  if (key < 0 || key >= int(m_arrangedControls.size())) Qel::GenerateInternalError();
  return m_arrangedControls[size_t(key)];
}

// A field that has a caption is not in the array, so callers must pass its caption instead;
// otherwise the search ends in an internal error.
int CSubFormControl::ArrangementKeyOf(const CControl* control) const {
  for (size_t i = 0; i < m_arrangedControls.size(); ++i)
    if (m_arrangedControls[i] == control) return int(i);
  Qel::GenerateInternalError();
  return -1;
}

// Each control is detached and added again in arrangement order, with a captioned field following
// its caption. For children F1, C1, T, where C1 is the caption of F1 and the arrangement gives T
// before C1, the list becomes T, C1, F1. Only the order of the result is used here, not the
// rectangles.
void CSubFormControl::SortChildrenInArrangementOrder() {
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> rects;
  m_arrangement->GetResult(keys, rects);
  for (int key : keys) {
    CControl* control = ArrangedControl(key);
    AddChild(DetachChild(control));
    if (auto* caption = dynamic_cast<CStaticTextControl*>(control); caption && caption->GetNode()) {
      CFieldControl* field = FindNodeControl(caption->GetNode(), false);
      if (!field) Qel::GenerateInternalError();
      AddChild(DetachChild(field));
    }
  }
}

// Works in two passes: the first reports to the arrangement how much each field outgrows its
// design, the second places the controls in the rectangles that result.
void CSubFormControl::LayoutPredefinedChildren(CControl* changed) {
  if (!UsesPredefinedForm() || !m_arrangement) Qel::GenerateInternalError();
  const Qel::rational s = GetEnvironment()->GetDeviceScale();
  // Growth is applied to a copy, so it does not add up from one layout to the next, and a field
  // that needs less room again lets the others return towards their designed places.
  CVantoDataFormManager working(*m_arrangement, s.Numerator(), s.Denominator());
  // With no changed control every field is measured. Otherwise only the field that is or contains
  // the changed control is measured, and the others keep their current size, which counts on an
  // earlier layout having set it.
  auto grows = [changed](CFieldControl* field) { return !changed || field->IsAncestorOrSelf(changed); };
  auto fieldRect = [&](CFieldControl* field, bool grow) {
    Qel::CRect f = ScaledDesignRect(field);
    if (grow) {
      const Qel::CSize content = field->CalcContentSize();
      // The designed size is the minimum: a design of 100 by 20 with content of 130 by 15 gives
      // 130 by 20.
      f.right = std::max(f.right, f.left + content.cx);
      f.bottom = std::max(f.bottom, f.top + content.cy);
    } else {
      const Qel::CSize current = field->GetRect().Size();
      f.right = f.left + current.cx;
      f.bottom = f.top + current.cy;
    }
    return f;
  };
  // Growth: every field that needs more room than designed makes the arrangement push the rest aside.
  for (int i = 0; i < GetChildCount(); ++i) {
    CControl* child = GetChild(i);
    CStaticTextControl* caption = dynamic_cast<CStaticTextControl*>(child);
    CFieldControl* field = nullptr;
    Qel::CRect q;
    if (caption) {
      // Free texts never ask for more room; they are only pushed aside by fields.
      if (!caption->GetNode()) continue;
      if (i + 1 >= GetChildCount()) Qel::GenerateInternalError();
      field = dynamic_cast<CFieldControl*>(GetChild(i + 1));
      if (!field || field->GetNode() != caption->GetNode()) Qel::GenerateInternalError();
      q = ScaledDesignRect(caption);
      // The field after the caption has been handled with it and must not be visited again as a
      // field of its own.
      ++i;
    } else {
      field = dynamic_cast<CFieldControl*>(child);
      if (!field) continue;
    }
    const Qel::CRect f0 = ScaledDesignRect(field);
    // The growth is that of the pair's outer bounds, not of the field alone. For a caption
    // {0,0,60,20} and a field {70,0,170,20} that becomes 50 high, the bounds go from 170 by 20 to
    // 170 by 50, so the arrangement is told 0 and 30.
    const Qel::CRect u0 = SubFormUnion(q, f0);
    const Qel::CRect u1 = SubFormUnion(q, fieldRect(field, grows(field)));
    if (u1 != u0)
      working.MoveControl(ArrangementKeyOf(caption ? static_cast<CControl*>(caption) : field), u1.right - u0.right,
                          u1.bottom - u0.bottom, true);
  }
  Qel::CArray<int> keys;
  Qel::CArray<Qel::CRect> rects;
  working.GetResult(keys, rects);
  for (size_t k = 0; k < keys.size(); ++k) {
    CControl* control = ArrangedControl(keys[k]);
    CFieldControl* field = nullptr;
    if (auto* caption = dynamic_cast<CStaticTextControl*>(control); caption && caption->GetNode()) {
      // The child after a caption is its field, as SortChildrenInArrangementOrder left them.
      const int index = IndexOf(caption);
      if (index + 1 >= GetChildCount()) Qel::GenerateInternalError();
      field = dynamic_cast<CFieldControl*>(GetChild(index + 1));
      if (!field) Qel::GenerateInternalError();
    } else if (auto* lone = dynamic_cast<CFieldControl*>(control)) {
      field = lone;
    }
    PlaceCaptionAndField(control, field, rects[k], field && grows(field));
  }
}

// Fits a control, or a caption with its field, into the room the arrangement gave it. The field's
// size follows the same rule as in the growth pass; if the two differed, the field would not match
// the room reserved for it.
void CSubFormControl::PlaceCaptionAndField(CControl* control, CFieldControl* field, Qel::CRect area, bool grow) {
  const int m = GetMargin();
  area.right -= m;
  area.bottom -= m;
  auto* caption = dynamic_cast<CStaticTextControl*>(control);
  if (!field) {
    control->SetRect(area);
    return;
  }
  Qel::CRect f = ScaledDesignRect(field);
  if (grow) {
    const Qel::CSize content = field->CalcContentSize();
    f.right = std::max(f.right, f.left + content.cx);
    f.bottom = std::max(f.bottom, f.top + content.cy);
  } else {
    const Qel::CSize current = field->GetRect().Size();
    f.right = f.left + current.cx;
    f.bottom = f.top + current.cy;
  }
  auto place = [](CControl* target, int left, int top, const Qel::CRect& size) {
    target->SetRect({left, top, left + size.Width(), top + size.Height()});
  };
  if (!caption) {
    // A field without a caption: at the top-left corner of its room.
    place(field, area.left, area.top, f);
    return;
  }
  // When the pair already spans exactly this area, both keep their rectangles.
  if (SubFormUnion(caption->GetRect(), field->GetRect()) == area) return;
  const Qel::CRect q = ScaledDesignRect(caption);
  const Qel::CRect designedCaption = SubFormDesignRect(caption), designedField = SubFormDesignRect(field);
  // The designed positions decide the side, compared unscaled so that rounding at some zoom cannot
  // change the outcome. A field from 0 to 20 with a caption starting at 30 puts the caption on the
  // right. This test must come first, because such a caption also meets the next condition.
  if (designedCaption.left >= designedField.right) {
    place(field, area.left, area.top + (area.Height() - f.Height()) / 2, f);
    place(caption, area.right - q.Width(), area.top + (area.Height() - q.Height()) / 2, q);
  } else if (designedCaption.left >= designedField.left) {
    // The caption starts within the field's width, for example at 10 over a field from 10 to 200,
    // so it goes to the top of the area and the field to the bottom, both at the left edge.
    place(caption, area.left, area.top, q);
    place(field, area.left, area.bottom - f.Height(), f);
  } else {
    // The caption starts left of the field: it takes the left edge and the field the right edge,
    // each centred in height, so any extra width falls between them.
    place(caption, area.left, area.top + (area.Height() - q.Height()) / 2, q);
    place(field, area.right - f.Width(), area.top + (area.Height() - f.Height()) / 2, f);
  }
}
