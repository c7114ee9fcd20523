/*
 * Shows one field of a form: its text, a corner triangle when the field has variants and a "..."
 * button when it has a custom action. An inactive field draws its own CFormattedText over the
 * engine text; while an edit window is open, drawing and measuring switch to the window's text and
 * editing calls are handed to that window. Changes of the node or of the engine text come in
 * through OnNodeChanged and OnTextChanged, which redraw the control and reload the window. With a
 * window open, the corner rectangles are shifted by its scroll position to stay in view.
 */
#include "DocumentEditor/TextFieldControl.h"

#include "DocumentEditor/FieldValueFormat.h"
#include "Services/MarkColorSettings.h"
#include "DocumentEditor/TextFieldWindow.h"
#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "QelSetup.h"
#include "Tools/ClippingRegionSwitcher.h"
#include "Tools/DCCustomizer.h"
#include "WexGdi.h"
#include "WexWindow.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <QWidget>
#include <cmath>

using namespace FormsController;

namespace {

// Rounds to the nearest whole pixel, halves up, by adding half a denominator before dividing: 18
// units at 5/4 are (180 + 4) / 8 = 23. The product is taken in 64 bits so that it does not
// overflow an int.
int TextFieldScaled(int units, const Qel::rational& scale) {
  return int((int64_t(units) * scale.Numerator() * 2 + scale.Denominator()) / (2 * scale.Denominator()));
}

// The press that activated a field, and its release, replayed into the new edit window.
const std::pair<uint32_t, uint32_t> kTextFieldPresses[] = {
    {uint32_t(Qt::LeftButton), Wex::WM_LBUTTONDOWN},   {uint32_t(Qt::LeftButton), Wex::WM_LBUTTONDBLCLK},
    {uint32_t(Qt::RightButton), Wex::WM_RBUTTONDOWN},  {uint32_t(Qt::RightButton), Wex::WM_RBUTTONDBLCLK},
    {uint32_t(Qt::MiddleButton), Wex::WM_MBUTTONDOWN}, {uint32_t(Qt::MiddleButton), Wex::WM_MBUTTONDBLCLK}};

}  // namespace

// Sits in the lower right corner and is at least as wide as it is high: a text of 9 by 15 with
// edges of 2 gives 11 by 17, widened to 17 by 17. The empty rectangle stands for no button, which
// callers test.
Qel::CRect TextFieldActionButtonRect(const Qel::CRect& client, Wex::CFont* font, bool hasButton) {
  if (!hasButton) return {};
  Qel::CSize size = MeasureTextExtent("...", font);
  const Qel::CSize edge = GetEdgeSize();
  size.cx += edge.cx;
  size.cy += edge.cy;
  size.cx = std::max(size.cx, size.cy);
  return {client.right - size.cx, client.bottom - size.cy, client.right, client.bottom};
}

// A square of 12 pixels, one pixel off the bottom and off the button, or off the client edge when
// there is none. With a bottom of 40 and a button starting at 180 it is (167, 27, 179, 39).
Qel::CRect TextFieldVariantsMarkerRect(const Qel::CRect& client, const Qel::CRect& actionButton, bool hasVariants) {
  if (!hasVariants) return {};
  const int right = (actionButton.IsRectEmpty() ? client.right : actionButton.left) - 1;
  const int bottom = client.bottom - 1;
  return {right - 12, bottom - 12, right, bottom};
}

// The order is the precedence: grey wins over read-only and read-only over uncertain. A greyed
// field drops its grey once it has changes, and takes the colour of its other states.
Wex::COLORREF TextFieldBackground(bool greyed, bool modified, bool readOnly, bool uncertain) {
  if (greyed && !modified) return Wex::GetSysColor(Wex::COLOR_SCROLLBAR);
  if (readOnly) return Wex::GetSysColor(Wex::COLOR_BTNFACE);
  if (uncertain) return BlendWithMarkColor(Wex::GetSysColor(Wex::COLOR_WINDOW), UncertainMarkColor());
  return Wex::GetSysColor(Wex::COLOR_WINDOW);
}

CTextFieldControl::CTextFieldControl(CControlEnvironment* environment, IDocumentNode* node, IFormControl* layoutControl)
    : CFieldControl(environment, node, layoutControl) {
  if (!dynamic_cast<CTextControlEnvironment*>(environment)) Qel::GenerateInternalError();
  OnNodeChanged();
}

CTextFieldControl::~CTextFieldControl() {
  // Going away while active, the field is forgotten without a commit; its window and texts go while this control is
  // still whole, as they ask it for fonts and widths.
  CControlEnvironment* environment = GetEnvironment();
  if (environment->GetActiveControl() == this || environment->GetHotControl() == this)
    environment->OnControlDestroyed(this);
  // The base step is called by name to pass over this class's own Deactivate, which scrolls the
  // text back and fails without a CTextFieldWindow.
  if (GetWindow()) CFieldControl::Deactivate();
  m_ownText.reset();
}

IText* CTextFieldControl::GetFieldText() const {
  Qel::CPtr<IFieldValue> value = GetNode()->GetValue();
  return value ? value->GetTextObject().Get() : nullptr;
}

CTextFieldWindow* CTextFieldControl::GetTextFieldWindow() const { return dynamic_cast<CTextFieldWindow*>(GetWindow()); }

// The window's text comes first as it can hold edits not yet committed; the result is null when
// there is no window text and the field has no engine text.
CFormattedText* CTextFieldControl::GetDisplayedText() const {
  if (CTextFieldWindow* window = GetTextFieldWindow(); window && window->GetFormattedText())
    return window->GetFormattedText();
  return m_ownText.get();
}

bool CTextFieldControl::IsGreyed() const {
  Qel::CPtr<ITemplateNode> field = GetNode()->GetTemplateNode();
  return field && field->IsGreyed();
}

Qel::CUnicodeString CTextFieldControl::GetCustomAction() const {
  Qel::CPtr<ITemplateNode> field = GetNode()->GetTemplateNode();
  return field ? Qel::CUnicodeString(FormsController::GetCustomAction(field.Get())) : Qel::CUnicodeString();
}

bool CTextFieldControl::HasActionButton() const { return !GetCustomAction().Q().trimmed().isEmpty(); }

// The base rectangle is in client coordinates; with a window open the scroll position is added,
// since Draw works in the coordinates of the scrolled text. An empty rectangle is left unshifted.
Qel::CRect CTextFieldControl::GetActionButtonRect() {
  Qel::CRect rect = TextFieldActionButtonRect(GetClientRect(), GetFont(), HasActionButton());
  if (CTextFieldWindow* window = GetTextFieldWindow(); window && !rect.IsRectEmpty()) {
    const Qel::CPoint scroll = window->GetScrollPosition();
    rect.OffsetRect(scroll.x, scroll.y);
  }
  return rect;
}

Qel::CRect CTextFieldControl::GetVariantsMarkerRect() {
  const Qel::CRect client = GetClientRect();
  // Uses the unshifted button rectangle: GetActionButtonRect has the scroll position added
  // already, and it would count twice below.
  Qel::CRect rect = TextFieldVariantsMarkerRect(client, TextFieldActionButtonRect(client, GetFont(), HasActionButton()),
                                                GetNode()->HasVariants());
  if (CTextFieldWindow* window = GetTextFieldWindow(); window && !rect.IsRectEmpty()) {
    const Qel::CPoint scroll = window->GetScrollPosition();
    rect.OffsetRect(scroll.x, scroll.y);
  }
  return rect;
}

// ---- the control

void CTextFieldControl::OnScaleChanged() {
  CFieldControl::OnScaleChanged();
  if (m_ownText) m_ownText->InvalidateLayout();
  if (CTextFieldWindow* window = GetTextFieldWindow()) window->RefreshLayout();
}

void CTextFieldControl::OnMouseMessage(Qel::CPoint point, Wex::UINT message) {
  CTextFieldWindow* window = GetTextFieldWindow();
  // Without its window (the field could not be made active) there is nothing to hand the click to.
  if (message == Wex::WM_MOUSEMOVE || !window) return;
  if (!GetClientRect().PtInRect(point) || !PairArrayHasSecond(kTextFieldPresses, message)) return;
  uint32_t button = 0;
  for (const auto& [flag, press] : kTextFieldPresses)
    if (press == message) button = flag;
  // The press that made the field active belongs to its new window: it is sent there again, in-process, and so is
  // its release when that is already waiting.
  QWidget* widget = window->GetSafeHwnd();
  const Qel::CPoint scroll = window->GetScrollPosition();
  const QPointF local(point.x - scroll.x, point.y - scroll.y);
  const QPointF global = widget->mapToGlobal(local);
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::MouseButton(button), Qt::MouseButtons(button),
                    QApplication::keyboardModifiers());
  QCoreApplication::sendEvent(widget, &press);
  // When the button is already up, the window gets the release at once instead of taking the
  // button as held.
  if (!(QApplication::mouseButtons() & Qt::MouseButton(button))) {
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::MouseButton(button), Qt::NoButton,
                        QApplication::keyboardModifiers());
    QCoreApplication::sendEvent(widget, &release);
  }
}

Qel::CUnicodeString CTextFieldControl::GetToolTipText() {
  Qel::CUnicodeString tip = CFieldControl::GetToolTipText();
  if (!tip.IsEmpty()) return tip;
  Qel::CPtr<IFieldValue> value = GetNode()->GetValue();
  if (!value || value->IsEmpty()) return {};
  Qel::CPtr<ITemplateNode> field = GetNode()->GetTemplateNode();
  Qel::CPtr<IFieldDataTypeParams> type = field ? field->GetDataTypeParams() : nullptr;
  uint16_t language = type ? type->GetLanguageId() : 0;
  // The data type's language comes first, then the first recognition language; 0 stays when
  // neither is set.
  if (!language && field && !field->GetRecognitionLanguages().empty()) language = field->GetRecognitionLanguages()[0];
  switch (value->GetValueType()) {
  case FVT_Date:
    return FormatDateForField(value->GetDateValue().Get(), language);
  case FVT_Number:
    return FormatNumberForField(value->GetNumberValue().Get(), language);
  case FVT_Currency:
    return FormatCurrencyForField(value->GetCurrencyValue().Get(), language);
  default:
    return {};
  }
}

void CTextFieldControl::SetRect(const Qel::CRect& rect) {
  // The corner rectangles follow the client rectangle, so the old ones must be read before the
  // base class moves the control.
  const Qel::CRect oldMarker = GetVariantsMarkerRect();
  const Qel::CRect oldButton = GetActionButtonRect();
  const Qel::CRect oldRect = GetRect();
  // A text not laid out yet (its field lies below what the form has measured) is laid out when it is first drawn:
  // placing it costs no layout.
  const bool laidOut = m_ownText && m_ownText->IsLayoutValid();
  Qel::CSize oldSize;
  if (laidOut) m_ownText->GetLayoutSize(oldSize);
  CFieldControl::SetRect(rect);
  const Qel::CRect newMarker = GetVariantsMarkerRect();
  const Qel::CRect newButton = GetActionButtonRect();
  Qel::CSize newSize;
  if (m_ownText) {
    m_ownText->SetWidth(GetTextWidth());
    if (laidOut) m_ownText->GetLayoutSize(newSize);
  }
  // Without a finished layout both sizes keep their default and compare equal, so such a field
  // repaints at most its corners here.
  if (newSize != oldSize) {
    Invalidate();
  } else if (oldRect.TopLeft() == rect.TopLeft() && oldRect.BottomRight() != rect.BottomRight()) {
    // Both corner buttons stick to the moving corner.
    InvalidateRect(oldMarker);
    InvalidateRect(newMarker);
    InvalidateRect(oldButton);
    InvalidateRect(newButton);
  }
}

Qel::CSize CTextFieldControl::CalcContentSize() {
  Qel::CSize size(0, 0);
  if (CFormattedText* text = GetDisplayedText())
    text->GetLayoutSize(size);
  else
    size.cy = MeasureTextExtent(" ", GetFont()).cy;
  size.cx += TextFieldActionButtonRect(GetClientRect(), GetFont(), HasActionButton()).Width();
  // Rounds the width up to a whole step, so small edits can keep the same size: at scale 1 a width
  // of 50 becomes 67 / 18 * 18 = 54. The lower limit of 1 keeps the division valid at tiny scales.
  const int unit = std::max(1, TextFieldScaled(18, GetEnvironment()->GetDeviceScale()));
  if (size.cx > 0) size.cx = (size.cx + unit - 1) / unit * unit;
  // The margins are twice the offset of (2, 1) at which Draw places the text.
  return {size.cx + 4, size.cy + 2};
}

Qel::CSize CTextFieldControl::CalcRequiredSize() {
  Qel::CSize size = CalcContentSize();
  size.cx = std::max(size.cx, TextFieldScaled(144, GetEnvironment()->GetDeviceScale()));
  return size;
}

// Gives a size without laying out the text, for fields where that work is still to be done; false
// means that no estimate is given and the size has to be calculated.
bool CTextFieldControl::EstimateRequiredSize(Qel::CSize& size) {
  // Laid out already, or edited in its window: the true size costs nothing more.
  if (!m_ownText || m_ownText->IsLayoutValid() || GetWindow()) return false;
  Wex::CFont* font = GetFont();
  if (!font) return false;
  // One line of the field's font, as wide as the narrowest field.
  const int line = std::max(int(std::ceil(QFontMetricsF(font->GetQFont()).height())), 1);
  size = {TextFieldScaled(144, GetEnvironment()->GetDeviceScale()), line + 2};
  return true;
}

void CTextFieldControl::Activate() {
  CFieldControl::Activate();
  if (!Qel::CSetup<bool>("Shell\\Options", "AutoKBLayoutSwitching", false).Get()) return;
  if (Qel::CPtr<ITemplateNode> field = GetNode()->GetTemplateNode())
    SwitchKeyboardLayoutToLanguages(IKeyboardLayouts::Get(), field->GetRecognitionLanguages());
}

void CTextFieldControl::Deactivate() {
  CTextFieldWindow* window = GetTextFieldWindow();
  if (!window) Qel::GenerateInternalError();
  // Has to come before the base step, while the window is still there to be scrolled.
  window->SetScrollOffset({0, 0});
  CFieldControl::Deactivate();
}

void CTextFieldControl::Draw(Wex::CDC* dc) {
  Qel::CRect client = GetClientRect();
  if (CTextFieldWindow* window = GetTextFieldWindow()) {
    const Qel::CPoint scroll = window->GetScrollPosition();
    client.OffsetRect(scroll.x, scroll.y);
  }
  CClippingRegionSwitcher clip(dc, client.left, client.top, client.right, client.bottom, false);
  if (CFormattedText* text = GetDisplayedText()) {
    // Lives only in this block, so the text's offset is gone before the marker and the button are
    // drawn.
    CDCCustomizer state(dc);
    state.OffsetViewportOrg(2, 1);
    text->Draw(*dc);
  }
  if (GetNode()->HasVariants()) {
    const Qel::CRect marker = GetVariantsMarkerRect();
    if (QPainter* painter = dc->GetPainter()) {
      // A solid triangle with its right angle in the lower right corner.
      const QPoint corner(marker.right, marker.bottom);
      const QPolygon triangle({QPoint(marker.left, marker.bottom), corner, QPoint(marker.right, marker.top)});
      painter->save();
      painter->setPen(Qt::NoPen);
      painter->setBrush(Wex::ToQColor(UncertainMarkColor()));
      painter->drawPolygon(triangle);
      painter->restore();
    }
  }
  if (HasActionButton()) {
    Qel::CRect button = GetActionButtonRect();
    CTextFieldWindow* window = GetTextFieldWindow();
    const bool pressed = window && window->IsActionButtonPressed();
    if (QPainter* painter = dc->GetPainter()) {
      QStyleOptionButton option;
      option.rect = button.Q();
      option.state = QStyle::State_Enabled | (pressed ? QStyle::State_Sunken : QStyle::State_Raised);
      option.text = QStringLiteral("...");
      QApplication::style()->drawControl(QStyle::CE_PushButton, &option, painter);
    }
  }
}

Wex::COLORREF CTextFieldControl::GetBackgroundColor() const {
  Qel::CPtr<IFieldValue> value = GetNode()->GetValue();
  return TextFieldBackground(IsGreyed(), IsModified(), value && value->IsReadOnly(), value && value->IsUncertain());
}

// ---- editing

bool CTextFieldControl::IsModified() const {
  CTextFieldWindow* window = GetTextFieldWindow();
  return window && window->HasChanges();
}

bool CTextFieldControl::CommitChanges() {
  CTextFieldWindow* window = GetTextFieldWindow();
  if (!window || !IsModified()) Qel::GenerateInternalError();
  return window->CommitToField();
}

bool CTextFieldControl::SelectNextAttention(bool forward, bool fromEdge) {
  CTextFieldWindow* window = GetTextFieldWindow();
  if (!window) Qel::GenerateInternalError();
  // A field entered from its edge counts as a stop even without a marked character, as the base
  // class can ask for attention for reasons of its own. Further steps inside the field end with
  // false when no mark is left.
  return window->SelectMarkedCharacter(forward, fromEdge) || fromEdge;
}

bool CTextFieldControl::NeedsAttention() const {
  if (IText* text = GetFieldText())
    for (int i = 0; i < text->GetLength(); ++i)
      if (text->GetCharFlags(i) & CF_Uncertain) return true;
  return CFieldControl::NeedsAttention();
}

// The comparison is by object, not by content. The same engine text keeps its CFormattedText and
// is laid out again; another one gets a new CFormattedText, which is given its width at once; and
// a node without a text drops it.
void CTextFieldControl::OnNodeChanged() {
  IText* text = GetFieldText();
  if (!text) {
    m_ownText.reset();
  } else if (m_ownText && m_ownText->GetText() == text) {
    m_ownText->InvalidateLayout();
    m_ownText->UpdateLayout();
  } else {
    m_ownText = std::make_unique<CFormattedText>(text, this, false);
    m_ownText->SetWidth(GetTextWidth());
  }
  Invalidate();
  if (CTextFieldWindow* window = GetTextFieldWindow()) window->LoadFromField();
}

std::unique_ptr<CFieldControlWindow> CTextFieldControl::CreateControlWindow() {
  return std::make_unique<CTextFieldWindow>(this);
}

void CTextFieldControl::OnSizeChanged() {
  if (CTextFieldWindow* window = GetTextFieldWindow()) window->UpdateScrollSizes();
}

void CTextFieldControl::ConfirmSelectedCharacters() {
  CTextFieldWindow* window = GetTextFieldWindow();
  if (!window) Qel::GenerateInternalError();
  window->ConfirmSelectedCharacters();
}

bool CTextFieldControl::FindText(const CFindRequest& request, bool isActive) {
  CTextFieldWindow* window = GetTextFieldWindow();
  if (!window) Qel::GenerateInternalError();
  return window->Find(request, isActive);
}

bool CTextFieldControl::HasText(const CFindRequest& request, bool isActive) {
  // The active field is searched in its window, which may hold edits not committed yet; an
  // inactive one needs no window, as the engine text is searched directly.
  if (isActive) {
    CTextFieldWindow* window = GetTextFieldWindow();
    if (!window) Qel::GenerateInternalError();
    return window->CanFind(request, true);
  }
  IText* text = GetFieldText();
  if (!text) return false;
  return text->GetChars().Q().contains(request.text.Q(), request.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
}

// ---- site of the own text

void CTextFieldControl::GetCharColors(int, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) {
  // The position is ignored, so the own text has one colour throughout. R2_MASKPEN ands colours
  // with what is on the screen: a white window colour leaves the field's background as it is.
  text = Wex::GetSysColor(Wex::COLOR_WINDOWTEXT);
  background = Wex::GetSysColor(Wex::COLOR_WINDOW);
  mode = Wex::R2_MASKPEN;
}

void CTextFieldControl::OnTextChanged(int, int, bool) {
  // The field's text changed in the engine (an edit committed, undo, a variant, a script).
  Invalidate();
  if (CTextFieldWindow* window = GetTextFieldWindow()) window->LoadFromField();
  // The window is reloaded first because CalcContentSize measures its text while it is open; a new
  // form layout is asked for only when the control needs another size.
  if (NeedsResize()) GetEnvironment()->RecalcLayout(this);
  GetEnvironment()->OnErrorsChanged();
}

// The same font measures the text, the button and the height of an empty field, so the three
// change size together.
Wex::CFont* CTextFieldControl::GetFont() { return GetEnvironment()->GetFont(); }

Qel::CUnicodeSet* CTextFieldControl::GetMissingCharacters(bool create) {
  return GetEnvironment()->GetCharacterSet(create);
}
