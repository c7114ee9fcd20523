/*
 * Links the engine's verification objects to what the field view shows of them. A node follows the
 * text of its object: when that text changes, it refreshes the field window if it is the current
 * node, withdraws a confirmation whose value no longer holds and asks the view for a new layout.
 * State and text changes are undone by events that, when run, first put an event for the opposite
 * step on the stack. The errors pane mirrors the rule errors of one object, and the neighbour
 * panes draw the nodes before or after the current one with the nodes' own Draw. Nodes and the
 * errors pane register as listeners and must deregister before they go.
 */
#include "Verification/FieldVerificationNodes.h"

#include "QelError.h"
#include "ResourceLibrary.h"
#include "Tools/SelectionUndo.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/TextCuttingControl.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationSession.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexApp.h"
#include "WexDataTransfer.h"
#include "WexGdi.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPaintEvent>
#include <QTextBoundaryFinder>

using namespace FormsController;

namespace {

const char* const nodesSource = "Verification\\FieldVerificationNodes";

// The lowest byte is red, so 0x0000FF is pure red and 0xFF0000 pure blue.
QColor NodeColor(uint32_t colorRef) {
  return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// Serves as the side of the state mark, the least height of a row and the cell size in the strip
// of error pictures.
constexpr int nodeImageSize = 16;

// Answers null as soon as one link from object to text is missing, so callers have to test the
// result.
Qel::CPtr<IText> FieldTextOf(IContextVerificationObject* object) {
  Qel::CPtr<IDocumentNode> node = object ? object->GetDocumentNode() : nullptr;
  Qel::CPtr<IFieldValue> value = node ? node->GetValue() : nullptr;
  return value ? value->GetTextObject() : nullptr;
}

// A one-line picture of a text: line breaks as spaces.
QString NodeLineText(IText* text) {
  // Characters are replaced one for one, so the length stays the same and a caret position in the
  // text is also valid in the line. A carriage return with a line feed gives two spaces.
  if (!text) return {};
  QString chars = text->GetChars().Q();
  for (QChar& c : chars)
    if (c == QChar(10) || c == QChar(13) || c == QChar(0x2028) || c == QChar(9)) c = QChar(u' ');
  return chars;
}

}  // namespace

// ---- node

CContextVerificationObjectNode::CContextVerificationObjectNode(IContextVerificationObject* object,
                                                               CFieldVerificationView* view)
    : m_object(object), m_view(view) {
  // The other methods use both pointers without testing them.
  if (!m_object || !m_view) Qel::GenerateInternalError(nodesSource, __LINE__);
  // The view owns the node; the count only keeps the engine's short holds during a report from deleting it.
  AddRef();
  m_ownText = FieldTextOf(object);
  m_text = m_ownText;
  // Remembered before listening starts, so that OwnTextChanged has a value to compare the first
  // change with.
  if (m_ownText) m_ownChars = m_ownText->GetChars().Q();
  if (m_ownText) m_ownText->Advise(this, 1);
}

// Without this the text would go on reporting to a deleted node.
CContextVerificationObjectNode::~CContextVerificationObjectNode() {
  if (m_ownText) m_ownText->Unadvise(this);
}

Qel::CPtr<IText> CContextVerificationObjectNode::OwnText() const { return m_ownText; }

// Changes only which text is shown; null goes back to the object's own. The node keeps listening
// to m_ownText either way.
void CContextVerificationObjectNode::SetText(IText* text) { m_text = text ? Qel::CPtr<IText>(text) : m_ownText; }

// While the field window holds changes for the current node, the node shows no mark, whatever
// state the engine still has. The stored state is not touched.
int CContextVerificationObjectNode::GetDisplayState() const {
  if (m_view->GetCurrentNode() == this && m_view->GetFieldWindow() && m_view->GetFieldWindow()->HasChanges())
    return FormsController::VS_Initial;
  return m_object->GetVerifyState();
}

// Looks at the text being shown, which may be another than the object's own, and stops at the
// first uncertain character.
bool CContextVerificationObjectNode::HasUncertainChars() const {
  if (!m_text) return false;
  for (int i = 0; i < m_text->GetLength(); ++i)
    if (m_text->GetCharFlags(i) & CF_Uncertain) return true;
  return false;
}

// Changes the engine's state and leaves an undo event behind. Setting the state it already has
// adds no event. Without a stack the state changes all the same, but cannot be taken back.
void CContextVerificationObjectNode::SetStateWithUndo(int state) {
  IUndoStack* stack = m_view->GetUndoStack();
  // While the stack takes a step back it records the way forward itself, outside any group.
  CUndoGroup group(stack && !stack->IsExecuting() ? stack : nullptr);
  if (m_object->GetVerifyState() == state) return;
  if (stack) {
    // The event reads the state to return to in its constructor, so it has to be made before
    // SetVerifyState.
    Qel::CPtr<IUndoEvent> event(new CChangeVerifyStateUndoEvent(m_view->GetFrame(), m_object.Get(), stack));
    stack->AddEvent(event.Get());
  }
  m_object->SetVerifyState(state);
}

// At least as high as the state mark, so the mark is not cut off with a small font.
int CContextVerificationObjectNode::GetRowHeight() const {
  return std::max(QFontMetrics(m_view->GetRecognizedFont()).height(), nodeImageSize);
}

// Draws the row with its top-left at the painter's origin, so callers translate first. The text
// starts at x = 8, or at 32 behind a state mark, and is cut to the room left of the width given.
void CContextVerificationObjectNode::Draw(QPainter& painter, int width) const {
  const int state = GetDisplayState();
  if (state < 0 || state > FormsController::VS_Deleted) Qel::GenerateInternalError(nodesSource, __LINE__);
  const int rowHeight = GetRowHeight();
  int imageWidth = 0;
  if (state != FormsController::VS_Initial) {
    imageWidth = nodeImageSize + 8;
    // Rejected: a cross; confirmed or corrected: a tick.
    const QRect box(8, (rowHeight - nodeImageSize) / 2, nodeImageSize, nodeImageSize);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (state == FormsController::VS_Rejected) {
      painter.setPen(QPen(QColor(200, 0, 0), 2));
      painter.drawLine(box.adjusted(3, 3, -3, -3).topLeft(), box.adjusted(3, 3, -3, -3).bottomRight());
      painter.drawLine(box.adjusted(3, 3, -3, -3).topRight(), box.adjusted(3, 3, -3, -3).bottomLeft());
    } else {
      painter.setPen(QPen(QColor(0, 150, 0), 2));
      painter.drawPolyline(
          QPolygon({QPoint(box.left() + 3, box.center().y()), QPoint(box.center().x() - 1, box.bottom() - 3),
                    QPoint(box.right() - 2, box.top() + 3)}));
    }
    painter.restore();
  }
  const QString line = NodeLineText(m_text.Get());
  const QFontMetrics metrics(m_view->GetRecognizedFont());
  const int room = std::max(0, width - imageWidth - 8);
  const int textTop = (rowHeight - metrics.height()) / 2;
  painter.setFont(m_view->GetRecognizedFont());
  painter.setPen(NodeColor(VerificationSettings().FieldsTextColor));
  // The current character of a long line stays in sight: the line is shifted left and cut with an ellipsis.
  int caret = -1;
  // The caret may stand behind the last character; then the last character is the one marked.
  if (m_view->GetCurrentNode() == this && m_view->GetFieldWindow() && !line.isEmpty())
    caret = std::min(m_view->GetFieldWindow()->GetCaret(), int(line.size()) - 1);
  // Scrolling starts once the caret is past half the room, and the shift stops where the end of
  // the line comes into view. With width 232 and a mark, room is 200; a text of 500 with the caret
  // at 300 moves by min(300 - 116, 298) = 184. With the caret at 490 the limit of 298 applies, and
  // the right end is no longer cut.
  const int textWidth = metrics.horizontalAdvance(line);
  int shift = 0;
  if (caret >= 0 && textWidth - 2 > room) {
    const int caretLeft = metrics.horizontalAdvance(line.left(caret));
    if (caretLeft > room / 2) shift = std::max(0, std::min(caretLeft - width / 2, textWidth - room - 2));
  }
  const bool cutRight = textWidth - shift - 2 > room;
  const int ellipsis = metrics.horizontalAdvance(QChar(0x2026));
  painter.save();
  painter.setClipRect(QRect(imageWidth + 8, 0, room, rowHeight));
  painter.drawText(QPoint(imageWidth + 8 - shift, textTop + metrics.ascent()), line);
  if (caret >= 0) {
    const int left = imageWidth + 8 - shift + metrics.horizontalAdvance(line.left(caret));
    // A character without a width of its own still gets an underline of one pixel.
    const int right = left + std::max(1, metrics.horizontalAdvance(line.mid(caret, 1)));
    painter.setPen(Qt::black);
    painter.drawLine(left, textTop + metrics.height() - 1, right, textTop + metrics.height() - 1);
  }
  // Ends the clipping and brings back the text colour after the black underline; the ellipses
  // below need that colour.
  painter.restore();
  const QColor back = NodeColor(VerificationSettings().FieldsBackColor);
  // The ellipsis replaces what is under it: the strip is cleared first, or the dots would run into
  // half-cut letters. The background of the caller therefore has to be FieldsBackColor as well.
  if (shift > 0) {
    painter.fillRect(QRect(imageWidth + 8, 0, ellipsis, rowHeight), back);
    painter.drawText(QPoint(imageWidth + 8, textTop + metrics.ascent()), QString(QChar(0x2026)));
  }
  // In a room no wider than the ellipsis the right one is left out.
  if (cutRight && room > ellipsis) {
    painter.fillRect(QRect(imageWidth + 8 + room - ellipsis, 0, ellipsis, rowHeight), back);
    painter.drawText(QPoint(imageWidth + 8 + room - ellipsis, textTop + metrics.ascent()), QString(QChar(0x2026)));
  }
}

void CContextVerificationObjectNode::OnChanged(IText*, int, int) { OwnTextChanged(); }
void CContextVerificationObjectNode::OnInserted(IText*, int, int) { OwnTextChanged(); }
void CContextVerificationObjectNode::OnRangeChanged(IText*, int, int) { OwnTextChanged(); }

// The three notifications of the text end here, whatever range they report, because the whole text
// is compared. If the node is current, the field window reloads first, since the node then shows
// that window's text.
void CContextVerificationObjectNode::OwnTextChanged() {
  if (m_view->GetCurrentNode() == this && m_view->GetFieldWindow()) {
    m_view->GetFieldWindow()->ReloadText();
    SetText(m_view->GetFieldWindow()->GetText());
  }
  // A confirmed value that changes is no longer confirmed. Marks taken off its characters (the confirmation
  // itself, a save writing them back) leave the value as it is.
  const QString chars = m_ownText ? m_ownText->GetChars().Q() : QString();
  const bool valueChanged = chars != m_ownChars;
  // Stored before the state changes, so another notification with the same text counts as no
  // change. Going from "12" to "13" withdraws a confirmation; "12" with fewer marks does not.
  m_ownChars = chars;
  if (valueChanged && m_object->GetVerifyState() == FormsController::VS_Confirmed)
    SetStateWithUndo(FormsController::VS_Initial);
  m_view->SetLayoutPending();
}

// ---- state undo event

CChangeVerifyStateUndoEvent::CChangeVerifyStateUndoEvent(CVerificationFrame* frame, IContextVerificationObject* object,
                                                         IUndoStack* stack)
    : m_frameWidget(frame ? frame->GetSafeHwnd() : nullptr),
      m_frame(frame),
      m_object(object),
      m_stack(stack),
      m_stateBefore(object ? object->GetVerifyState() : 0) {
  // The initialisers have already taken the state to return to, so an event built after the change
  // would restore the wrong one.
  if (!m_object) Qel::GenerateInternalError(nodesSource, __LINE__);
}

// Prefers the way through the view, so that the user sees the field whose state changes; the
// node's SetStateWithUndo then records the opposite step. If no node is found, the state is set on
// the object directly.
void CChangeVerifyStateUndoEvent::Execute() {
  CFieldVerificationView* view = nullptr;
  // m_frame is used only while m_frameWidget is not null, so an event made without a frame goes
  // straight to the direct way.
  if (m_frameWidget && m_frame->IsWindow()) {
    // The frame's own selection brings the object's group and field up in both hosts.
    m_frame->ShowVerificationObject({Qel::CPtr<Qel::IObject>(m_object.Get())});
    // The cast also gives null when the window found under that id is of another class.
    view = dynamic_cast<CFieldVerificationView*>(
        Wex::CWindow::FromHandlePermanent(m_frame->FindViewById(CVerificationFrame::VIEW_FIELD)));
  }
  CContextVerificationObjectNode* node = view ? view->FindNode(m_object.Get()) : nullptr;
  if (node) {
    node->SetStateWithUndo(m_stateBefore);
    view->Invalidate(false);
    return;
  }
  // No view shows the object any more: its state comes back all the same, with the event of the way back.
  if (m_object->GetVerifyState() == m_stateBefore) return;
  // The opposite event is made while the object still has its present state. It gets no frame, so
  // it too will work on the object directly.
  if (m_stack)
    m_stack->AddEvent(
        Qel::CPtr<IUndoEvent>(new CChangeVerifyStateUndoEvent(nullptr, m_object.Get(), m_stack.Get())).Get());
  m_object->SetVerifyState(m_stateBefore);
}

// ---- field text undo event

CFieldTextUndoEvent::CFieldTextUndoEvent(IUndoStack* stack, IContextVerificationObject* object, Qel::CPtr<IText> before)
    : m_stack(stack), m_object(object), m_before(std::move(before)) {
  // Execute relies on both: the object to find the text, and the earlier text to put back.
  if (!m_object || !m_before) Qel::GenerateInternalError(nodesSource, __LINE__);
}

// Swaps the stored text with the current one. If the field reads "B" and the event holds "A", an
// event holding "B" goes on the stack and the field becomes "A". A field without a text object is
// left alone and records nothing.
void CFieldTextUndoEvent::Execute() {
  Qel::CPtr<IText> field = FieldTextOf(m_object.Get());
  if (!field) return;
  // Copied before the replacement, because the field's own text object is about to change.
  Qel::CPtr<IText> now = field->CopyRange(0, field->GetLength());
  if (m_stack)
    m_stack->AddEvent(Qel::CPtr<IUndoEvent>(new CFieldTextUndoEvent(m_stack.Get(), m_object.Get(), now)).Get());
  field->ReplaceRange(0, field->GetLength(), m_before.Get());
  // The restored value can break or satisfy other rules than the one it replaces, so they are
  // checked again.
  if (Qel::CPtr<IDocument> document = m_object->GetDocument()) document->CheckRules();
}

// ---- errors view

WEX_MESSAGE_MAP(CFieldErrorsView, Wex::CFrameWindow, {Wex::MapMessage(Wex::WM_PAINT, &CFieldErrorsView::OnPaint)})

CFieldErrorsView::CFieldErrorsView(CFieldVerificationView* view) : m_view(view) {
  if (!m_view) Qel::GenerateInternalError(nodesSource, __LINE__);
  // Its window owns it; the count only keeps the engine's short holds during a report from deleting it.
  AddRef();
  SetDeleteOnDestroy();
}

// Takes the pane off the error collection, which would otherwise report to a deleted listener.
CFieldErrorsView::~CFieldErrorsView() { Listen(false); }

bool CFieldErrorsView::Create(Wex::HWND parent) {
  if (!Wex::CWindow::Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN, 0, 0))
    return false;
  Refresh();
  return true;
}

// Keeps the collection it registered with in m_source, so that it deregisters from the same one
// even after m_object has changed. Switching on does not release an earlier source: call it with
// false first, as SetObject does.
void CFieldErrorsView::Listen(bool on) {
  if (on) {
    Qel::CPtr<IDocument> document = m_object ? m_object->GetDocument() : nullptr;
    m_source = document ? document->GetRuleErrors() : nullptr;
    if (m_source) m_source->Advise(this, 0);
  } else if (m_source) {
    m_source->Unadvise(this);
    m_source = nullptr;
  }
}

// The order matters: leave the old object's errors, change the object, register with the new one,
// then read. A null object is allowed and empties the list.
void CFieldErrorsView::SetObject(IContextVerificationObject* object) {
  if (m_object.Get() == object) return;
  Listen(false);
  m_object = object;
  Listen(true);
  Refresh();
}

// What was added or removed is ignored; the list is read again in full.
void CFieldErrorsView::OnCollectionChanged(Qel::IObject*, const CElements*, const CElements*, const CElements*) {
  Refresh();
}

void CFieldErrorsView::OnCollectionReset(Qel::IObject*) { Refresh(); }

// Rebuilds the list and repaints only if something visible differs, so repeated reports of the
// same errors cause no flicker or layout work.
void CFieldErrorsView::Refresh() {
  Qel::CArray<Qel::CPtr<IRuleError>> errors;
  if (m_object) m_object->GetRuleErrors(errors);
  // Compared before the resize, which would make the two sizes equal.
  bool changed = int(m_items.size()) != errors.GetSize();
  m_items.resize(size_t(errors.GetSize()));
  for (int i = 0; i < errors.GetSize(); ++i) {
    CItem& item = m_items[size_t(i)];
    const QString message = errors[i]->GetMessage().Q();
    // After the first difference comparing stops, but the remaining items are still overwritten
    // below.
    if (!changed)
      changed = item.kind != errors[i]->GetKind() || item.message != message ||
                item.messageOnly != errors[i]->IsMessageOnly();
    item = {message, errors[i]->GetKind(), errors[i]->IsMessageOnly()};
  }
  if (changed && IsWindow()) {
    ++m_repaints;
    Invalidate(false);
    // Other messages may need another height, so the view is asked to lay out again.
    m_view->SetLayoutPending();
  }
}

int CFieldErrorsView::GetLineHeight() const {
  if (!IsWindow()) Qel::GenerateInternalError(nodesSource, __LINE__);
  return std::max(nodeImageSize, QFontMetrics(m_view->GetErrorFont()).height());
}

Wex::LRESULT CFieldErrorsView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const Qel::CRect client = GetClientRect();
  if (client.IsRectEmpty()) return 0;
  QImage buffer(client.Width(), client.Height(), QImage::Format_RGB32);
  buffer.fill(NodeColor(VerificationSettings().FieldsBackColor));
  {
    QPainter painter(&buffer);
    // Loaded once, at the first paint. If the picture is missing, the messages are still drawn, at
    // the same indent.
    static const QImage flags = Res::GetResourceLibrary().LoadBitmap("IDB_PM_DOC_ERRROS_FLAGS");
    painter.setFont(m_view->GetErrorFont());
    painter.setPen(NodeColor(VerificationSettings().FieldsErrorTextColor));
    const QFontMetrics metrics(m_view->GetErrorFont());
    const int textLeft = nodeImageSize + 8;
    const int textWidth = std::max(1, client.Width() - textLeft);
    int y = 0;
    for (const CItem& item : m_items) {
      // The height of 100000 is only a generous limit, so that wrapping alone decides how tall the
      // message gets.
      const QRect textRect =
          metrics.boundingRect(QRect(textLeft, y, textWidth, 100000), Qt::TextWordWrap, item.message);
      const int rowHeight = std::max(nodeImageSize, textRect.height());
      // Picks a cell in the strip: 0 or 1 for the kind, plus 4 for a message only. A failed script
      // that is message only gives 5, so the cell starts at x = 80.
      const int image = (item.kind == REK_ScriptFailed ? 1 : 0) + (item.messageOnly ? 4 : 0);
      if (!flags.isNull())
        painter.drawImage(QPoint(0, y), flags.copy(image * nodeImageSize, 0, nodeImageSize, nodeImageSize));
      painter.drawText(QRect(textLeft, y, textWidth, rowHeight), Qt::TextWordWrap, item.message);
      y += rowHeight;
    }
  }
  dc.GetPainter()->drawImage(0, 0, buffer);
  return 0;
}

// ---- neighbour panes

WEX_MESSAGE_MAP(CNeighbourFieldVerificationView, Wex::CFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CNeighbourFieldVerificationView::OnPaint),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CNeighbourFieldVerificationView::OnLButtonDown)})

CNeighbourFieldVerificationView::CNeighbourFieldVerificationView(bool next) : m_next(next) { SetDeleteOnDestroy(); }

bool CNeighbourFieldVerificationView::Create(CVerificationFrame* frame) {
  m_frame = frame;
  return Wex::CWindow::Create(frame->GetSafeHwnd(), Qel::CRect(), {},
                              Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN, 0, 0) != nullptr;
}

// Looks the view up at each call instead of keeping a pointer, and answers null once the frame's
// window is gone.
CFieldVerificationView* CNeighbourFieldVerificationView::View() const {
  if (!m_frame || !m_frame->IsWindow()) return nullptr;
  return dynamic_cast<CFieldVerificationView*>(
      Wex::CWindow::FromHandlePermanent(m_frame->FindViewById(CVerificationFrame::VIEW_FIELD)));
}

// Computes the visible nodes with their top edges, nearest to the current node first. Painting and
// clicking both use it, so a click meets the row that was drawn there. Without a current node the
// result is empty.
std::vector<std::pair<CContextVerificationObjectNode*, int>> CNeighbourFieldVerificationView::Lines() {
  std::vector<std::pair<CContextVerificationObjectNode*, int>> lines;
  CFieldVerificationView* view = View();
  if (!view || !view->GetCurrentNode()) return lines;
  const Qel::rational scale = view->GetDeviceScale();
  // 16 units at the view's scale: 24 pixels at 3/2.
  const int gap = int(std::lround(16.0 * double(scale.Numerator()) / double(scale.Denominator())));
  const int bottom = GetClientRect().Height();
  const int current = view->IndexOfNode(view->GetCurrentNode());
  if (m_next) {
    // Goes downwards from the top edge: with a gap of 16 and rows of 20 the tops are 16, 52 and
    // 88.
    int y = gap;
    for (int i = current + 1; i < view->GetNodeCount() && y < bottom; ++i) {
      lines.emplace_back(view->GetNode(i), y);
      y += view->GetNode(i)->GetRowHeight() + gap;
    }
  } else {
    // Goes upwards from the bottom edge. In a pane 100 high with the same sizes the tops are 64,
    // 28 and -8; the last row is cut by the upper edge, and the loop then stops.
    int y = bottom - gap;
    for (int i = current - 1; i >= 0 && y >= 0; --i) {
      const int height = view->GetNode(i)->GetRowHeight();
      lines.emplace_back(view->GetNode(i), y - height);
      y -= height + gap;
    }
  }
  return lines;
}

// The gaps between rows belong to no node and give null.
CContextVerificationObjectNode* CNeighbourFieldVerificationView::NodeAt(int y) {
  for (const auto& [node, top] : Lines())
    if (y >= top && y < top + node->GetRowHeight()) return node;
  return nullptr;
}

Wex::LRESULT CNeighbourFieldVerificationView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const Qel::CRect client = GetClientRect();
  if (client.IsRectEmpty()) return 0;
  const QColor back = NodeColor(VerificationSettings().FieldsBackColor);
  QImage buffer(client.Width(), client.Height(), QImage::Format_RGB32);
  buffer.fill(back);
  {
    QPainter painter(&buffer);
    CFieldVerificationView* view = View();
    const Qel::rational scale = view ? view->GetDeviceScale() : Qel::rational(1);
    const int margin = int(std::lround(8.0 * double(scale.Numerator()) / double(scale.Denominator())));
    for (const auto& [node, top] : Lines()) {
      painter.save();
      // Draw works from the origin, so the painter is moved to the row and put back afterwards.
      painter.translate(margin, top);
      node->Draw(painter, client.Width() - 2 * margin);
      painter.restore();
    }
    // Faded towards the background: the neighbours are context, not work.
    QColor veil = back;
    // The lower the contrast setting, the denser the veil: 10 gives alpha 0 and leaves the rows as
    // they are, 4 gives 150, and 0 gives 250, which almost hides them.
    veil.setAlpha(((10 - VerificationSettings().VerifyFieldsContrast) * 25) & 0xFF);
    painter.fillRect(buffer.rect(), veil);
  }
  dc.GetPainter()->drawImage(0, 0, buffer);
  return 0;
}

Wex::LRESULT CNeighbourFieldVerificationView::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  CFieldVerificationView* view = View();
  if (!view || !view->GetCurrentNode()) return 0;
  // A click beside the rows keeps the current node.
  if (CContextVerificationObjectNode* node = NodeAt(Wex::PointFromLParam(lParam).y)) view->SelectNode(node);
  return 0;
}
