/*
 * Measures and draws the fixed texts of a form: field captions, section title bands and the prompt
 * for a section's first instance. A field caption keeps its own size per scale and, behind that,
 * shares a cache of sizes and one of fonts with all other captions; the band and the prompt
 * measure with a font made for the call. Mouse messages lead back into the form: a caption
 * activates its field, and the prompt inserts an instance as an undoable step.
 */
#include "DocumentEditor/StaticControls.h"

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "DocumentEditor/FieldControl.h"
#include "QelMessage.h"
#include "Tools/DCCustomizer.h"
#include "Tools/SelectionUndo.h"
#include "WexGdi.h"
#include "WexWindow.h"

#include <QWidget>
#include <unordered_map>
#include <vector>

using namespace FormsController;

namespace {

const CFontDescription kSectionCaptionFont{"Arial", 10, 0};
const CFontDescription kCreatePagePromptFont{"Arial", 10, FONT_STYLE_UNDERLINE};

// Makes a new font on every call. The measuring methods delete it themselves, and the drawing ones
// hand it to their CDCCustomizer.
Wex::HFONT StaticControlFont(const CControl* control, const CFontDescription& description) {
  const Qel::rational scale = control->GetEnvironment()->GetScreenDeviceScale();
  return CreateScaledFont(description, scale.Numerator(), scale.Denominator());
}

// The captions of a form share a few fonts. A font made anew for every caption measured made Qt look it up anew
// each time; these stay for the next caption (and form) of the same font and scale.
Wex::HFONT StaticCaptionMeasureFont(const CFontDescription& description, const Qel::rational& scale) {
  struct CEntry {
    CFontDescription description;
    Qel::rational scale;
    Wex::HFONT font;
  };
  static std::vector<CEntry> fonts;
  for (const CEntry& entry : fonts)
    if (entry.scale == scale && entry.description.size == description.size &&
        entry.description.style == description.style && entry.description.faceName == description.faceName)
      return entry.font;
  // At 16 fonts the oldest one is deleted, so a caller must not keep a returned font, or leave it
  // selected, beyond the next call.
  if (fonts.size() >= 16) {
    Wex::DeleteObject(fonts.front().font);
    fonts.erase(fonts.begin());
  }
  fonts.push_back({description, scale, CreateScaledFont(description, scale.Numerator(), scale.Denominator())});
  return fonts.back().font;
}

// Sizes of captions measured so far, by text, font and scale: the documents of a batch share their definitions, and
// going from one to the next measures the same captions again.
class CStaticCaptionSizes {
public:
  static CStaticCaptionSizes& Get() {
    static CStaticCaptionSizes sizes;
    return sizes;
  }
  // The pointer leads into the map and dies when Add clears it, so the size should be copied at
  // once.
  const Qel::CSize* Find(const QString& key) const {
    auto it = m_sizes.find(key);
    return it == m_sizes.end() ? nullptr : &it->second;
  }
  void Add(const QString& key, Qel::CSize size) {
    // The whole cache is dropped when full, which costs only measuring again.
    if (m_sizes.size() >= 8192) m_sizes.clear();
    m_sizes.emplace(key, size);
  }
  // Arial, size 10, style 0 at scale 3/2 with the text Name gives "Arial/10/0/3/2|Name". The text
  // is appended after the arg calls, so a "%2" inside a caption is not taken for a placeholder.
  static QString KeyOf(const Qel::CUnicodeString& text, const CFontDescription& font, const Qel::rational& scale) {
    return QStringLiteral("%1/%2/%3/%4/%5|")
               .arg(font.faceName.Q())
               .arg(font.size)
               .arg(font.style)
               .arg(scale.Numerator())
               .arg(scale.Denominator()) +
           text.Q();
  }

private:
  std::unordered_map<QString, Qel::CSize> m_sizes;
};

}  // namespace

// ---- field caption

CStaticTextControl::CStaticTextControl(CControlEnvironment* environment, IDocumentNode* node)
    : CControl(environment), m_node(node) {
  if (!node) Qel::GenerateInternalError();
  Qel::CPtr<ITemplateNode> field = node->GetTemplateNode();
  // The field's title comes first, then its name; a node without a template node gives its own
  // name.
  if (field)
    m_text = field->GetTitle().IsEmpty() ? field->GetName() : field->GetTitle();
  else
    m_text = node->GetName();
}

CStaticTextControl::CStaticTextControl(CControlEnvironment* environment, IDocumentNode* node,
                                       IFormControl* layoutControl)
    : CControl(environment), m_node(node), m_layoutControl(layoutControl) {
  // A label's own text wins and the node only fills in for an empty one. Here the node may be
  // null, which the other methods have to allow for.
  if (auto* label = dynamic_cast<IStaticTextControl*>(layoutControl)) m_text = label->GetText();
  if (!node || !m_text.IsEmpty()) return;
  Qel::CPtr<ITemplateNode> field = node->GetTemplateNode();
  if (field)
    m_text = field->GetTitle().IsEmpty() ? field->GetName() : field->GetTitle();
  else
    m_text = node->GetName();
}

CFontDescription CStaticTextControl::GetFontDescription() const {
  Qel::CPtr<ITemplateNode> field = m_node ? m_node->GetTemplateNode() : nullptr;
  if (field) return ReadFieldFontDescription(field.Get(), true);
  // The label's own style counts only when there is no node; a node without a template node gets
  // the default description.
  Qel::CPtr<IFormControlStyle> own = !m_node && m_layoutControl ? m_layoutControl->GetStyle() : nullptr;
  return own ? ReadFontDescription(own->GetFont().Get()) : CFontDescription{};
}

void CStaticTextControl::OnMouseMessage(Qel::CPoint, Wex::UINT message) {
  // Any message but a mouse move activates the field the caption belongs to. A label without a
  // node does not react.
  if (message == Wex::WM_MOUSEMOVE || !m_node) return;
  auto* parent = dynamic_cast<CFieldControl*>(GetParent());
  if (!parent) Qel::GenerateInternalError();
  if (CFieldControl* field = parent->FindNodeControl(m_node, false)) GetEnvironment()->SetActiveControl(field);
}

void CStaticTextControl::OnScaleChanged() {
  CControl::OnScaleChanged();
  // A negative width means not measured yet.
  m_measured = {-1, -1};
}

Qel::CSize CStaticTextControl::CalcContentSize() {
  Wex::CWindow* host = FindWindow();
  if (!host || !host->IsWindow()) Qel::GenerateInternalError();
  const Qel::rational scale = GetEnvironment()->GetScreenDeviceScale();
  // Layout asks for sizes often; the shared cache, which needs a key string built for each lookup,
  // is reached only on the first call and after a scale change.
  if (m_measured.cx >= 0 && scale == m_measuredScale) return m_measured;
  m_measuredScale = scale;
  m_measured = MeasureCaption();
  return m_measured;
}

Qel::CSize CStaticTextControl::MeasureCaption() {
  const CFontDescription font = GetFontDescription();
  const Qel::rational scale = GetEnvironment()->GetScreenDeviceScale();
  const QString key = CStaticCaptionSizes::KeyOf(m_text, font, scale);
  if (const Qel::CSize* known = CStaticCaptionSizes::Get().Find(key)) return *known;
  std::unique_ptr<Wex::CDC> dc = Wex::CDC::CreateDisplayDC();
  const Wex::HFONT previous = dc->SelectObject(StaticCaptionMeasureFont(font, scale));
  Qel::CRect r;
  // The first pass gives the rectangle the width of the unwrapped text, since an empty one would
  // leave no room to wrap in. The second measures the height inside that width with the flags Draw
  // uses.
  dc->DrawText(m_text, &r, Wex::DT_CALCRECT);
  dc->DrawText(m_text, &r, Wex::DT_CALCRECT | Wex::DT_WORDBREAK | Wex::DT_NOPREFIX);
  // The font stays in the cache and may be deleted later, so it must not remain selected in this
  // device context.
  if (previous) dc->SelectObject(previous);
  CStaticCaptionSizes::Get().Add(key, r.Size());
  return r.Size();
}

void CStaticTextControl::Draw(Wex::CDC* dc) {
  CDCCustomizer state(dc);
  state.SetBkMode(Wex::TRANSPARENT);
  state.SelectObject(StaticControlFont(this, GetFontDescription()));
  Qel::CRect r = GetClientRect();
  dc->DrawText(m_text, &r, Wex::DT_WORDBREAK | Wex::DT_NOPREFIX);
}

// ---- section title band

CSubFormCaptionControl::CSubFormCaptionControl(CControlEnvironment* environment, IDocumentNode* section)
    : CControl(environment), m_section(section) {
  if (!section) Qel::GenerateInternalError();
  m_text = section->GetName();
}

Qel::CSize CSubFormCaptionControl::CalcContentSize() {
  Wex::HFONT font = StaticControlFont(this, kSectionCaptionFont);
  Qel::CSize size = MeasureTextExtent(m_text, font);
  Wex::DeleteObject(font);
  // Room below the text for the etched line: a text 16 high with an edge of 2 makes a band of 20.
  size.cy += 2 + Wex::GetSystemMetrics(Wex::SM_CYEDGE);
  return size;
}

void CSubFormCaptionControl::Draw(Wex::CDC* dc) {
  // The band is drawn to the right edge of the window, beyond its own rectangle, so that the line
  // below the title runs across the whole view.
  const Qel::CRect visible = GetVisibleRect();
  Qel::CRect r(0, 0, visible.Width(), visible.Height());
  CDCCustomizer state(dc);
  state.SetBkMode(Wex::TRANSPARENT);
  state.SelectObject(StaticControlFont(this, kSectionCaptionFont));
  Qel::CRect text = r;
  dc->DrawText(m_text, &text, Wex::DT_NOPREFIX | Wex::DT_SINGLELINE);
  r.bottom -= 1;
  dc->DrawEdge(&r, Wex::EDGE_ETCHED, Wex::BF_BOTTOM);
}

Qel::CRect CSubFormCaptionControl::GetVisibleRect() const {
  Qel::CRect rect = GetRect();
  Wex::CWindow* host = FindWindow();
  if (!host || !host->IsWindow()) return rect;
  // Climbs to the control that stands for the host window itself; its scroll position and client
  // area are the ones that count.
  const CControl* owner = this;
  while (owner && owner->GetWindow() != host) owner = owner->GetParent();
  const int scrollX = owner ? owner->GetScrollPosition().x : 0;
  const Qel::CRect client = owner ? owner->GetClientRect() : host->GetClientRect();
  // The right edge in the parent's coordinates: the host's right edge, scrolled, less the parents' offsets.
  int right = client.right + scrollX;
  // With a client edge at 800, scrolled by 50, and a parent at left 10, the band reaches to 840.
  // The owner's own offset is not taken off.
  for (const CControl* at = GetParent(); at && at != owner; at = at->GetParent()) right -= at->GetRect().left;
  // Only ever widens: a title longer than the view keeps its full width.
  rect.right = std::max(rect.right, right);
  return rect;
}

// ---- create-page prompt

CCreatePageControl::CCreatePageControl(CControlEnvironment* environment, IDocumentNode* section)
    : CControl(environment), m_section(section) {
  if (!section) Qel::GenerateInternalError();
}

// Put together on each call, so measuring and drawing both use the section's current name.
Qel::CUnicodeString CCreatePageControl::GetPrompt() const {
  return Qel::CMessage("MSG_SH_CREATE_PAGE_INSTANCE_PROMPT", m_section->GetName());
}

void CCreatePageControl::OnMouseMessage(Qel::CPoint, Wex::UINT message) {
  // Only a press of the left button counts; other messages are ignored.
  if (message == Wex::WM_LBUTTONDOWN) CreateFirstInstance();
}

void CCreatePageControl::CreateFirstInstance() {
  Qel::CPtr<IDocumentNodes> instances = m_section->GetInstances();
  // The prompt stands only for a section that can have instances and has none, so anything else is
  // an internal error.
  if (!instances || instances->GetCount() != 0) Qel::GenerateInternalError();
  Qel::CPtr<IDocument> document = m_section->GetDocument();
  Qel::CPtr<IBatch> batch = document ? document->GetBatch() : nullptr;
  if (!batch) Qel::GenerateInternalError();
  // Looked up before the insertion, while this control still exists. Without a live window the
  // step gets a null top-level widget.
  Wex::CWindow* host = FindWindow();
  QWidget* top = host && host->IsWindow() ? host->GetSafeHwnd()->window() : nullptr;
  // On the batch's stack, where the engine records the new instance.
  CSelectionUndoStep step(Qel::CheckedCast<IUndoable>(batch)->GetUndoStack().Get(), top,
                          CSelectionUndoEvent::CSelection());
  // This control may be gone once the instance is there: the page group replaces it.
  Qel::CPtr<IDocumentNode> created = instances->InsertNew(-1);
  // Touches only locals, so it still works when the insertion has deleted this control.
  step.Commit(created.Get(), true);
}

Qel::CSize CCreatePageControl::CalcContentSize() {
  Wex::HFONT font = StaticControlFont(this, kCreatePagePromptFont);
  // Same text and underlined font as in Draw, so the prompt fits its rectangle.
  Qel::CSize size = MeasureTextExtent(GetPrompt(), font);
  Wex::DeleteObject(font);
  size.cy += 2;
  return size;
}

void CCreatePageControl::Draw(Wex::CDC* dc) {
  CDCCustomizer state(dc);
  state.SetBkMode(Wex::TRANSPARENT);
  state.SetTextColor(Wex::RGB(0, 0, 127));
  state.SelectObject(StaticControlFont(this, kCreatePagePromptFont));
  Qel::CRect r = GetClientRect();
  // Without DT_NOPREFIX an ampersand in the section's name would be swallowed and underline the
  // next letter.
  dc->DrawText(GetPrompt(), &r, Wex::DT_NOPREFIX);
}
