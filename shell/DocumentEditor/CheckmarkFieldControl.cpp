/*
 * Shows a document field's value as a centred check box and lets the user toggle it. A left click
 * and the space key both end in ToggleCheck, which changes the value inside an undo step and an
 * update bracket and tells the document. The control keeps no copy of the state: drawing and
 * toggling ask the node each time, and a watch on the value calls OnNodeChanged.
 */
#include "DocumentEditor/CheckmarkFieldControl.h"

#include "Services/MarkColorSettings.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "Tools/DCCustomizer.h"
#include "Tools/SelectionUndo.h"
#include "WexGdi.h"
#include "WexWindow.h"

#include <QApplication>
#include <QPainter>
#include <QScopeGuard>
#include <QStyle>

using namespace FormsController;

// Without a node the box is inactive whatever the other arguments say. Greying shows only on a
// checked box, which gets both flags.
Wex::UINT CheckmarkFrameState(bool hasNode, bool checked, bool greyed) {
  if (!hasNode) return Wex::DFCS_INACTIVE;
  if (!checked) return 0;  // an unchecked box of a greyed field looks like any unchecked box
  return greyed ? Wex::DFCS_CHECKED | Wex::DFCS_INACTIVE : Wex::DFCS_CHECKED;
}

CCheckmarkFieldControl::CCheckmarkFieldControl(CControlEnvironment* environment, IDocumentNode* node,
                                               IFormControl* layoutControl)
    : CFieldControl(environment, node, layoutControl) {
  // The callback holds a bare pointer to this control, so the destructor has to clear the watch. A
  // node without a value is simply not watched.
  m_watch = Qel::MakeObject<CFieldValueWatch>([this] { OnNodeChanged(); });
  if (Qel::CPtr<IFieldValue> value = node->GetValue()) m_watch->Watch({value});
}

CCheckmarkFieldControl::~CCheckmarkFieldControl() { m_watch->Clear(); }

bool CCheckmarkFieldControl::IsChecked() const {
  Qel::CPtr<IFieldValue> value = GetNode()->GetValue();
  return value && value->IsChecked();
}

bool CCheckmarkFieldControl::IsGreyed() const {
  Qel::CPtr<ITemplateNode> field = GetNode()->GetTemplateNode();
  return field && field->IsGreyed();
}

void CCheckmarkFieldControl::OnMouseMessage(Qel::CPoint point, Wex::UINT message) {
  CFieldControl::OnMouseMessage(point, message);
  // The second press of a quick pair arrives as a double click. Counting it too makes two fast
  // clicks toggle twice, back to the starting state.
  if (message == Wex::WM_LBUTTONDOWN || message == Wex::WM_LBUTTONDBLCLK) ToggleCheck();
}

void CCheckmarkFieldControl::SetRect(const Qel::CRect& rect) {
  if (rect.Size() != GetRect().Size()) Invalidate();
  // The box is centred and needs no scrolling window: the field control's size handling is left out.
  CControl::SetRect(rect);
}

Qel::CSize CCheckmarkFieldControl::CalcContentSize() {
  QStyle* style = QApplication::style();
  return {style->pixelMetric(QStyle::PM_IndicatorWidth), style->pixelMetric(QStyle::PM_IndicatorHeight)};
}

void CCheckmarkFieldControl::Activate() {
  CFieldControl::Activate();
  Invalidate();
}

void CCheckmarkFieldControl::Deactivate() {
  CFieldControl::Deactivate();
  Invalidate();
}

// A client area of 100 by 20 with a 13 by 13 box gives left 43 and top 3. A smaller area shrinks
// the box to fit, so the offsets never turn negative.
Qel::CRect CCheckmarkFieldControl::GetCheckBoxRect() {
  const Qel::CRect client = GetClientRect();
  Qel::CSize box = CalcContentSize();
  box.cx = std::min(box.cx, client.Width());
  box.cy = std::min(box.cy, client.Height());
  const int left = client.left + (client.Width() - box.cx) / 2;
  const int top = client.top + (client.Height() - box.cy) / 2;
  return {left, top, left + box.cx, top + box.cy};
}

Wex::COLORREF CCheckmarkFieldControl::GetBackgroundColor() const { return Wex::GetSysColor(Wex::COLOR_WINDOW); }

void CCheckmarkFieldControl::Draw(Wex::CDC* dc) {
  const Qel::CRect client = GetClientRect();
  Qel::CRect box = GetCheckBoxRect();
  dc->DrawFrameControl(&box, Wex::DFC_BUTTON, CheckmarkFrameState(true, IsChecked(), IsGreyed()));
  if (GetWindow()) {
    Qel::CRect focus = client;
    const Qel::CSize edge = GetEdgeSize();
    focus.DeflateRect(edge.cx, edge.cy);
    dc->DrawFocusRect(focus);
  }
  Qel::CPtr<IFieldValue> value = GetNode()->GetValue();
  if (!value) return;
  // Read-only outranks uncertain: a value that is both gets the grey fill below, not the tint.
  if (value->IsUncertain() && !value->IsReadOnly()) {
    // A light wash of the uncertain colour: the box stays readable under it.
    QColor tint = Wex::ToQColor(UncertainMarkColor());
    tint.setAlpha(80);
    if (QPainter* painter = dc->GetPainter()) painter->fillRect(client.Q(), tint);
  } else if (value->IsReadOnly()) {
    CDCCustomizer state(dc);
    dc->SetROP2(Wex::R2_MASKPEN);
    dc->FillSolidRect(client, Wex::GetSysColor(Wex::COLOR_BTNFACE));
  }
}

bool CCheckmarkFieldControl::HandleKeyDown(Wex::UINT key) {
  if (key != Wex::VK_SPACE) return CFieldControl::HandleKeyDown(key);
  // The key counts as handled even when ToggleCheck refuses the change.
  ToggleCheck();
  return true;
}

void CCheckmarkFieldControl::ToggleCheck() {
  if (IsGreyed()) return;
  const Qel::CPtr<IDocumentNode> node(GetNode());
  Qel::CPtr<IFieldValue> value = node->GetValue();
  if (!value || value->IsReadOnly()) return;
  CControlEnvironment* environment = GetEnvironment();
  // Created before the value changes and committed after the document has been told.
  CSelectionUndoStep step(FieldUndoStackOf(node.Get()).Get(), FieldTopLevelWindowOf(this),
                          {Qel::CPtr<Qel::IObject>(node.Get())});
  environment->BeginUpdate();
  // Ends the update on every way out, an exception included, so BeginUpdate is always matched.
  const auto updated = qScopeGuard([&] { environment->EndUpdate(); });
  value->SetChecked(!value->IsChecked());
  value->Confirm();
  node->GetDocument()->OnNodeChanged(node.Get());
  step.Commit(node.Get(), false);
}
