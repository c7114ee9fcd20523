/*
 * Shows one field's value as wrapped rows of character cells, with the image cut-out of a
 * character under its text, and lets a person correct and confirm it. The text on screen is a
 * working copy of the field's value with its own undo stack; edits go into that copy, and
 * CommitText writes it back. The copy reports its changes to OnChanged and OnInserted, which lead
 * to TextChanged: cells are rebuilt, the caret is placed, rows are laid out and the view is
 * redrawn. Positions are UTF-16 offsets, and the caret and anchor are meant to stand on cell
 * starts or at the text's end. SetVerifyState closes the work on a field: it asks about format
 * errors, commits, then sets the state.
 */
#include "Verification/TextCuttingControl.h"

#include "DocumentEditor/FieldValueFormat.h"
#include "Services/MarkColorSettings.h"
#include "DocumentEditor/TextOleDataSource.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineUndo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Tools/ScrollTools.h"
#include "Tools/SelectionUndo.h"
#include "Verification/ContextPopupFrame.h"
#include "Verification/FieldVerificationNodes.h"
#include "Verification/FieldVerificationView.h"
#include "Verification/VerificationFrame.h"
#include "Views/VerificationObjectControl.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexApp.h"
#include "WexDataTransfer.h"
#include "WexGdi.h"

#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

using namespace FormsController;

namespace {

const char* const cuttingSource = "Verification\\TextCuttingControl";

// Shared by all controls of the process, so the mode stays as it was when the person moves to
// another field.
bool cuttingInsertMode = false;

// Red sits in the lowest byte: 0x0000FF becomes QColor(255, 0, 0) and 0xFF0000 becomes blue.
QColor CuttingColor(uint32_t colorRef) {
  return QColor(int(colorRef & 0xFF), int((colorRef >> 8) & 0xFF), int((colorRef >> 16) & 0xFF));
}

// A value may hold either form, line feed or U+2028; the line break command of this control types
// U+2028.
bool IsCuttingLineBreak(QChar c) { return c == QChar(10) || c == QChar(0x2028); }

// Keys are commands, never characters of a value: below 32 and 127 to 159.
bool IsCuttingTypedCharacter(unsigned c) { return c >= 32 && !(c >= 127 && c <= 159) && c <= 0xFFFF; }

}  // namespace

// Both focus messages share OnFocus, which tells them apart by the message number. Commands reach
// this map while the control has the focus, see OnCmdMsg.
WEX_MESSAGE_MAP(CTextCuttingControl, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CTextCuttingControl::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CTextCuttingControl::OnSize),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CTextCuttingControl::OnFocus),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CTextCuttingControl::OnFocus),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CTextCuttingControl::OnKeyDown),
                 Wex::MapMessage(Wex::WM_CHAR, &CTextCuttingControl::OnChar),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CTextCuttingControl::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CTextCuttingControl::OnRButtonDown),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CTextCuttingControl::OnMouseMove),
                 Wex::MapCommand(CTextCuttingControl::ID_EDIT_CUT, &CTextCuttingControl::OnCut),
                 Wex::MapUpdateUI(CTextCuttingControl::ID_EDIT_CUT, &CTextCuttingControl::OnUpdateHasSelection),
                 Wex::MapCommand(CTextCuttingControl::ID_EDIT_COPY, &CTextCuttingControl::OnCopy),
                 Wex::MapUpdateUI(CTextCuttingControl::ID_EDIT_COPY, &CTextCuttingControl::OnUpdateHasSelection),
                 Wex::MapCommand(CTextCuttingControl::ID_EDIT_PASTE, &CTextCuttingControl::OnPaste),
                 Wex::MapCommand(CTextCuttingControl::ID_EDIT_CLEAR, &CTextCuttingControl::OnClear),
                 Wex::MapCommand(CTextCuttingControl::ID_EDIT_SELECT_ALL, &CTextCuttingControl::OnSelectAll),
                 Wex::MapCommand(CTextCuttingControl::ID_DELETE_ALL, &CTextCuttingControl::OnDeleteAll),
                 Wex::MapCommand(CTextCuttingControl::ID_TOGGLE_INSERT, &CTextCuttingControl::OnToggleInsert),
                 Wex::MapCommand(CTextCuttingControl::ID_LINE_BREAK, &CTextCuttingControl::OnLineBreak),
                 Wex::MapCommand(CTextCuttingControl::ID_MAGNIFIER, &CTextCuttingControl::OnMagnifier),
                 Wex::MapUpdateUI(CTextCuttingControl::ID_MAGNIFIER, &CTextCuttingControl::OnUpdateMagnifier),
                 Wex::MapCommand(CTextCuttingControl::ID_JOIN, &CTextCuttingControl::OnJoin),
                 Wex::MapUpdateUI(CTextCuttingControl::ID_JOIN, &CTextCuttingControl::OnUpdateJoin)})

CTextCuttingControl::CTextCuttingControl(CFieldVerificationView* view, IContextVerificationObject* object)
    : m_view(view), m_object(object) {
  // Both pointers are used without further checks everywhere below.
  if (!m_view || !m_object) Qel::GenerateInternalError(cuttingSource, __LINE__);
  // The view owns the window; the count only keeps the engine's short holds during a report from deleting it.
  AddRef();
  // Image and region come before ReloadText: BuildCells shifts the characters' boxes by the
  // region's corner, so a region set later would leave the cut-outs in the wrong place.
  m_image = m_object->GetImageBitmap();
  const Qel::CRect region = m_object->GetRegionRect();
  m_region = QRect(region.left, region.top, region.Width(), region.Height());
  ReloadText();
}

// The text is unadvised here because another holder of it could otherwise still notify a control
// that is gone.
CTextCuttingControl::~CTextCuttingControl() {
  if (m_undoStack) m_undoStack->Clear();
  DetachText();
}

// An empty string stands for the end of the text; OnMouseMove passes one for the terminator cell.
QString CTextCuttingControl::DescribeCharacter(const QString& chars) {
  if (chars.isEmpty()) return Qel::GetMessageText("MSG_SH_FIELD_TERMINATOR_CHAR").Q();
  // One code unit or one surrogate pair counts as a single character. A letter with a combining
  // mark is also two units but does not begin with a high surrogate, so it gets the general
  // description.
  const bool single = chars.size() == 1 || (chars.size() == 2 && chars.at(0).isHighSurrogate());
  if (!single) return Qel::CMessage("MSG_SH_CHARACTER_CASE_UNDEFINED", Qel::CUnicodeString(chars)).Q();
  // A pair has to be joined before its category is asked: D835 with DC00 is U+1D400, a capital
  // letter, while each half alone is merely a surrogate.
  const char32_t c =
      chars.at(0).isHighSurrogate() ? QChar::surrogateToUcs4(chars.at(0), chars.at(1)) : chars.at(0).unicode();
  if (QChar::category(c) == QChar::Number_DecimalDigit)
    return Qel::CMessage("MSG_SH_CHARACTER_DIGIT", Qel::CUnicodeString(chars)).Q();
  switch (QChar::category(c)) {
  case QChar::Letter_Lowercase:
    return Qel::CMessage("MSG_SH_CHARACTER_CASE_SMALL", Qel::CUnicodeString(chars)).Q();
  case QChar::Letter_Uppercase:
    return Qel::CMessage("MSG_SH_CHARACTER_CASE_CAPITAL", Qel::CUnicodeString(chars)).Q();
  case QChar::Letter_Titlecase:
    return Qel::CMessage("MSG_SH_CHARACTER_CASE_TITLE", Qel::CUnicodeString(chars)).Q();
  default:
    break;
  }
  // Line breaks and the space are neither digits nor letters, so they arrive here through the
  // default branch.
  if (c == 10 || c == 0x2028) return Qel::GetMessageText("MSG_SH_CHARACTER_LINE_BREAK").Q();
  if (c == 32) return Qel::GetMessageText("MSG_SH_CHARACTER_SPACE").Q();
  return Qel::CMessage("MSG_SH_CHARACTER_CASE_UNDEFINED", Qel::CUnicodeString(chars)).Q();
}

bool CTextCuttingControl::IsInsertMode() { return cuttingInsertMode; }
void CTextCuttingControl::SetInsertMode(bool on) { cuttingInsertMode = on; }

// The window starts with an empty rectangle, so the first layout wraps at no useful width; OnSize
// wraps the rows again once the window has its size.
bool CTextCuttingControl::Create(Wex::HWND parent) {
  if (!Wex::CWindow::Create(parent, Qel::CRect(), {},
                            Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN | Wex::WS_VSCROLL, 0, 0))
    return false;
  GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
  GetSafeHwnd()->setAttribute(Qt::WA_InputMethodEnabled, true);
  // Without tracking, moves arrive only while a button is down, and the tooltip that OnMouseMove
  // sets would not follow the mouse.
  GetSafeHwnd()->setMouseTracking(true);
  RecalcLayout();
  // The person types in the field's language: the keyboard follows it, as in the form editor.
  if (Qel::CSetup<bool>("Shell\\Options", "AutoKBLayoutSwitching", false).Get()) {
    Qel::CPtr<IDocumentNode> node = m_object->GetDocumentNode();
    if (Qel::CPtr<ITemplateNode> field = node ? node->GetTemplateNode() : nullptr)
      SwitchKeyboardLayoutToLanguages(IKeyboardLayouts::Get(), field->GetRecognitionLanguages());
  }
  return true;
}

// Null when the node, its value or its text is not there. ReloadText then starts from an empty
// text, while CommitText treats it as an internal error.
Qel::CPtr<IText> CTextCuttingControl::FieldText() const {
  Qel::CPtr<IDocumentNode> node = m_object->GetDocumentNode();
  Qel::CPtr<IFieldValue> value = node ? node->GetValue() : nullptr;
  return value ? value->GetTextObject() : nullptr;
}

// May be called repeatedly; the pointer is cleared, so a second call does nothing.
void CTextCuttingControl::DetachText() {
  if (m_text) m_text->Unadvise(this);
  m_text = nullptr;
}

void CTextCuttingControl::ReloadText() {
  // A reload that comes in while CommitText writes would throw away the very copy being written.
  if (m_committing) return;
  // Read before the text in hand is let go: on a server project the reading may wait, and the control paints
  // meanwhile what it holds.
  Qel::CPtr<IText> own = FieldText();
  // A copy, so that typing leaves the field alone until CommitText. A field without a text object
  // gets a new empty text.
  Qel::CPtr<IText> text =
      own ? own->CopyRange(0, own->GetLength()) : Qel::CreateObject<IText>("Pellomar7Controller.Text");
  DetachText();
  m_text = text;
  if (m_undoStack) m_undoStack->Clear();
  m_undoStack = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
  // The stack is attached after the copy has been filled, so undo goes back to the loaded value
  // and not to an empty text.
  m_text->SetUndoStack(m_undoStack.Get());
  m_text->Advise(this, 0);
  m_updating = 0;
  m_pendingFrom = m_pendingTo = -1;
  // The cells must match the new text before the caret is placed: SelectAll and GoToUncertainChar
  // look positions up in them.
  BuildCells();
  m_anchor = m_caret = 0;
  // Selecting everything takes precedence over going to the first uncertain character when both
  // settings are on.
  if (VerificationSettings().SelectAllChars) {
    SelectAll();
  } else if (VerificationSettings().GotoFirstUncertainChar) {
    // With insert mode off, the next typed character replaces the uncertain one instead of going
    // in before it.
    if (GoToUncertainChar(true, false)) cuttingInsertMode = false;
  }
  if (IsWindow()) RecalcLayout();
}

// Starts from the text's defaults and marks the character as typed; TypeCharacter adds image
// geometry when something is replaced.
Qel::CPtr<ICharParams> CTextCuttingControl::NewParams() const {
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  m_text->GetDefaultCharParams(params.Get());
  params->SetFlags(CF_Typed);
  return params;
}

// ---- cells

void CTextCuttingControl::BuildCells() {
  // Makes one cell per visible character and a terminator after the last. m_cellByPosition knows
  // the start of each cell and the text's length, not the offsets inside a character. It must run
  // after each change of the text, since cells hold offsets into it.
  m_cells.clear();
  m_cellByPosition.clear();
  const QString chars = m_text->GetChars().Q();
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  // Cells follow grapheme boundaries: "e" with U+0301 and then "x" gives a cell at 0 of length 2
  // and a cell at 2 of length 1.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, chars);
  int position = 0;
  while (position < chars.size()) {
    finder.setPosition(position);
    int next = finder.toNextBoundary();
    // If the finder answers no boundary ahead, the rest of the text becomes one cell, so the loop
    // cannot stand still.
    if (next <= position || next > chars.size()) next = chars.size();
    CCharCell cell;
    cell.position = position;
    cell.length = next - position;
    cell.isLineBreak = IsCuttingLineBreak(chars.at(position));
    // One uncertain code unit makes the whole cell uncertain, but a line break gets no picture.
    for (int i = position; i < next; ++i) {
      m_text->GetCharParams(i, params.Get());
      if (params->GetFlags() & CF_Uncertain) cell.uncertain = true;
      if (cell.isLineBreak) continue;
      // The first code unit decides the image group. Boxes of later units in another group are not
      // united with it, nor are null boxes.
      if (i == position) cell.imageGroup = params->GetImageGroup();
      const Qel::CRect rect = params->GetRect();
      if (params->GetImageGroup() != cell.imageGroup || rect.IsRectNull()) continue;
      // The text stores boxes in page coordinates, the image begins at the region's corner. With a
      // region at (100, 200), a box at (130, 210) becomes (30, 10).
      cell.imageRect = cell.imageRect.united(
          QRect(rect.left, rect.top, rect.Width(), rect.Height()).translated(-m_region.topLeft()));
    }
    m_cellByPosition[position] = int(m_cells.size());
    m_cells.push_back(cell);
    position = next;
  }
  // A reader's boxes of touching or smudged characters overlap: each cut-out keeps its own side of the overlap, so
  // that no picture shows its neighbour's ink as well.
  for (size_t i = 1; i < m_cells.size(); ++i) {
    QRect& before = m_cells[i - 1].imageRect;
    QRect& after = m_cells[i].imageRect;
    if (before.isEmpty() || after.isEmpty() || m_cells[i - 1].imageGroup != m_cells[i].imageGroup) continue;
    // The boxes must share some height; characters above one another on the page are not cut
    // against each other.
    const bool oneLine = before.top() <= after.bottom() && after.top() <= before.bottom();
    // Left alone are boxes that do not overlap, stand in the opposite order, or lie one within the
    // other's width: a cut in the middle would suit none of these.
    if (!oneLine || before.right() < after.left() || before.left() >= after.left() || after.right() <= before.right())
      continue;
    // QRect's right edge is inclusive. Boxes from 10 to 29 and from 24 to 40 give (24 + 29 + 1) /
    // 2 = 27: the first then ends at 26 and the second starts at 27.
    const int middle = (after.left() + before.right() + 1) / 2;
    before.setRight(middle - 1);
    after.setLeft(middle);
  }
  // The terminator keeps its negative position, which marks it throughout the code, and is entered
  // under the text's length. Because of it m_cells is never empty, and the caret has a cell to
  // stand on even in an empty text.
  CCharCell terminator;
  m_cellByPosition[int(chars.size())] = int(m_cells.size());
  m_cells.push_back(terminator);
  // Measured last, because a cell's width depends on its cut-out after the overlaps are divided.
  for (CCharCell& cell : m_cells)
    MeasureCell(cell, cell.position < 0 ? QString() : chars.mid(cell.position, cell.length));
}

// Answers -1 for an offset inside a character or outside the text; callers use this to detect such
// offsets.
int CTextCuttingControl::CellIndexAt(int position) const {
  auto it = m_cellByPosition.find(position);
  return it == m_cellByPosition.end() ? -1 : it->second;
}

// The terminator's negative position never matches, so the stop after the last character is the
// text's length. With cells at 0, 1 and 3 in a text of length 4, the stop after 1 is 3 and after 3
// is 4.
int CTextCuttingControl::GetNextStop(int position) const {
  for (const CCharCell& cell : m_cells)
    if (cell.position > position) return cell.position;
  return m_text->GetLength();
}

// Also takes an offset inside a character back to its start: with cells at 0, 1 and 3, offset 2
// gives 1. Before the first character it stays at 0.
int CTextCuttingControl::GetPrevStop(int position) const {
  int found = 0;
  for (const CCharCell& cell : m_cells)
    if (cell.position >= 0 && cell.position < position) found = cell.position;
  return found;
}

int CTextCuttingControl::WordStart(int position) const {
  const QString chars = m_text->GetChars().Q();
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, chars);
  finder.setPosition(position);
  // A position already on a boundary is answered unchanged. In "one two", 5 gives 4, and 4 stays
  // 4; the space at 3 is a boundary of its own.
  if (finder.isAtBoundary()) return position;
  const int start = finder.toPreviousBoundary();
  return start < 0 ? 0 : start;
}

// Device pixels for one image pixel at the view's zoom. A device scale of 2 and an image of 144
// dpi give 2 * 72 / 144 = 1. An image without a usable resolution is taken at the device scale
// alone.
double CTextCuttingControl::CutScale() const {
  const Qel::rational device = m_view->GetDeviceScale();
  const Qel::rational resolution = VerificationImageResolution(m_image, Qt::Horizontal);
  const double dpi = resolution.Denominator() ? double(resolution.Numerator()) / double(resolution.Denominator()) : 0;
  const double scale = double(device.Numerator()) / double(device.Denominator());
  return dpi > 0 ? scale * 72.0 / dpi : scale;
}

void CTextCuttingControl::MeasureCell(CCharCell& cell, const QString& chars) const {
  const QFontMetrics metrics(m_view->GetSymbolsFont());
  // The terminator and line breaks have no glyph of their own to measure; the width of a W leaves
  // room for their signs and for the mouse.
  if (cell.position < 0 || cell.isLineBreak)
    cell.size = QSize(std::max(metrics.averageCharWidth(), metrics.horizontalAdvance(QChar(u'W'))), metrics.height());
  else
    cell.size = QSize(std::max(1, metrics.horizontalAdvance(chars)), metrics.height());
  cell.size.rheight() += 3;
  if (!cell.imageRect.isEmpty() && VerificationSettings().ShowSymbolImagesCutting) {
    // The cut-outs at twice the view's zoom: a character of a page is small.
    const double s2 = 2 * CutScale();
    const int width = int(std::ceil(cell.imageRect.width() * s2)),
              height = int(std::ceil(cell.imageRect.height() * s2));
    // The margins match CellImageRect, which takes 3 from the left and right, 3 from the top and 9
    // from the bottom: hence 6 and 12. A cut-out 20 pixels wide at a CutScale of 0.24 takes 9.6,
    // rounded up to 10, so the cell is at least 16 wide.
    cell.size.setWidth(std::max(cell.size.width(), width + 6));
    cell.size.rheight() += height + 12;
  }
}

// For changes that affect the size of cells, such as text, font, zoom or settings. When the width
// of the window alone has changed, LayoutCells is enough.
void CTextCuttingControl::RecalcLayout() {
  const QString chars = m_text->GetChars().Q();
  for (CCharCell& cell : m_cells)
    MeasureCell(cell, cell.position < 0 ? QString() : chars.mid(cell.position, cell.length));
  LayoutCells();
}

void CTextCuttingControl::LayoutCells() {
  // A scroll bar that comes or goes changes the width the rows wrap in: the rows are laid out again once then.
  for (int pass = 0; pass < 2; ++pass) {
    // Remembered to be compared after SetScrollSize, which may show or hide the scroll bar and so
    // change the client width.
    const int width = IsWindow() ? GetClientRect().Width() : 0;
    m_rowStarts.clear();
    int y = 0;
    const int length = m_text->GetLength();
    int position = 0;
    // The length itself is a valid start, that of a row holding just the terminator. A row that
    // takes the terminator in answers length + 1 and so ends the loop; an empty text still gets
    // one row.
    while (position <= length) {
      m_rowStarts.push_back(position);
      const int before = y;
      const int next = LayoutRow(position, y);
      // A row that does not advance would be laid out forever.
      if (next <= position) Qel::GenerateInternalError(cuttingSource, __LINE__);
      position = next;
      if (y == before) break;
    }
    m_totalHeight = y;
    // Before the window exists there is nothing to scroll, but the cells already have rectangles,
    // wrapped at LayoutRow's fallback width of 400.
    if (!IsWindow()) return;
    SetScrollSize(Qel::CSize(0, y), false);
    // One scroll line is the average row height: 4 rows in 300 pixels scroll by 75.
    SetScrollLine(Qel::CSize(1, std::max(1, y / std::max(1, int(m_rowStarts.size())))));
    if (GetClientRect().Width() == width) break;
  }
  Invalidate(false);
}

// Lays out one row from start, moves y below it and answers where the next row starts. It first
// chooses the cells, then lines up their cut-outs, then gives them rectangles in content
// coordinates, which do not change with scrolling.
int CTextCuttingControl::LayoutRow(int start, int& y) {
  const int available = (IsWindow() ? GetClientRect().Width() : 400) - 8;
  const int length = m_text->GetLength();
  const int first = CellIndexAt(start);
  if (first < 0) Qel::GenerateInternalError(cuttingSource, __LINE__);
  // From here index is one past the row's last cell.
  int index = first, running = 0, next = length + 1;
  while (true) {
    const CCharCell& cell = m_cells[size_t(index)];
    // The first cell is taken before any width is checked, so a cell wider than the window still
    // gets a row and the layout advances.
    running += cell.size.width() + 4;
    ++index;
    if (cell.position < 0) {
      next = length + 1;
      break;
    }
    // A line break ends the row it stands in. After a break at the very end of the text, next is
    // the length, and the terminator gets a row to itself where the caret can stand.
    if (cell.isLineBreak) {
      next = m_cells[size_t(index)].position < 0 ? length : m_cells[size_t(index)].position;
      break;
    }
    // There is a following cell: the terminator is the last one, and the loop has already ended on
    // it.
    const CCharCell& following = m_cells[size_t(index)];
    // With 392 available and cells 40 wide, 8 cells use 8 * 44 = 352, and 352 + 40 reaches 392, so
    // the ninth starts a new row.
    if (running + following.size.width() >= available) {
      next = following.position < 0 ? length : following.position;
      // A word is not broken when it fits a row of its own.
      if (following.position >= 0) {
        const int word = WordStart(following.position);
        // In "one two", when the w at 5 no longer fits, the row is cut back to the t at 4. If the
        // word began at the row's start there is nowhere to cut back to, and it is broken where
        // the room ends.
        if (word > start && word < next) {
          next = word;
          index = CellIndexAt(word);
        }
      }
      break;
    }
  }
  // Cut-outs of one line share a baseline: a comma cut lower than its letters stays lower.
  const double s1 = CutScale();
  int rowHeight = 0;
  int runStart = first;
  while (runStart < index) {
    // A run is a stretch of cut-outs where each begins above the bottom of the one before it. One
    // with top 12 after a bottom of 30 continues the run; one with top 50 comes from a lower line
    // of the page and starts another, with its own baseline.
    int runEnd = runStart + 1;
    while (runEnd < index && !m_cells[size_t(runEnd)].isLineBreak && !m_cells[size_t(runEnd - 1)].imageRect.isEmpty() &&
           !m_cells[size_t(runEnd)].imageRect.isEmpty() &&
           m_cells[size_t(runEnd)].imageRect.top() < m_cells[size_t(runEnd - 1)].imageRect.bottom())
      ++runEnd;
    // Stays at INT_MIN for a run without pictures; it is read for cells with a picture only, so
    // that value never enters the sum.
    int lowest = INT_MIN;
    for (int i = runStart; i < runEnd; ++i)
      if (!m_cells[size_t(i)].imageRect.isEmpty()) lowest = std::max(lowest, m_cells[size_t(i)].imageRect.bottom());
    for (int i = runStart; i < runEnd; ++i) {
      CCharCell& cell = m_cells[size_t(i)];
      cell.baselineOffset = 0;
      // The distance by which CellImageRect lifts the picture from the bottom of the row. Bottoms
      // at 40 and 46 with a scale of 0.5 give offsets of 3 and 0.
      if (!cell.imageRect.isEmpty() && VerificationSettings().ShowSymbolImagesCutting)
        cell.baselineOffset = int(std::lround((lowest - cell.imageRect.bottom()) * s1));
      rowHeight = std::max(rowHeight, cell.baselineOffset + cell.size.height());
    }
    runStart = runEnd;
  }
  int x = 4;
  for (int i = first; i < index; ++i) {
    CCharCell& cell = m_cells[size_t(i)];
    // All cells of a row get the row's full height, so highlight and mouse cover the same area
    // whatever the single cell needs.
    cell.layoutRect = QRect(x, y, cell.size.width(), rowHeight);
    x += cell.size.width() + 4;
  }
  y += rowHeight + 4;
  return next;
}

// Centres the picture in the cell and places it from the bottom up. It depends on layoutRect and
// baselineOffset, so LayoutCells must have run since the cells were built.
QRect CTextCuttingControl::CellImageRect(const CCharCell& cell) const {
  const QRect room = cell.layoutRect.adjusted(3, 3, -3, -9);
  const double s2 = 2 * CutScale();
  const int width = int(std::ceil(cell.imageRect.width() * s2)), height = int(std::ceil(cell.imageRect.height() * s2));
  const int left = room.left() + (room.width() - width) / 2;
  // The + 1 turns QRect's inclusive bottom into an edge from which the height can be subtracted.
  const int bottom = room.bottom() + 1 - cell.baselineOffset;
  return QRect(left, bottom - height, width, height);
}

// Takes content coordinates, see ContentPoint. Growing the rectangles by 2 on each side fills the
// gaps of 4 between cells and rows, so a click between two characters still hits one. The
// terminator answers the text's length, empty space -1.
int CTextCuttingControl::HitTest(const QPoint& point) const {
  for (const CCharCell& cell : m_cells)
    if (cell.layoutRect.adjusted(-2, -2, 2, 2).contains(point))
      return cell.position < 0 ? m_text->GetLength() : cell.position;
  return -1;
}

// Answers page coordinates, as the text stores them. Without a selection it takes the character at
// the caret, and at the end of the text the last one.
void CTextCuttingControl::GetSelectedCharRects(std::vector<Qel::CRect>& rects) const {
  rects.clear();
  const int length = m_text->GetLength();
  if (length == 0) return;
  int start = std::min(m_anchor, m_caret), end = std::max(m_anchor, m_caret);
  if (start == end) {
    if (start >= length) start = GetPrevStop(length);
    end = GetNextStop(start);
  }
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  for (int i = start; i < end && i < length; ++i) {
    m_text->GetCharParams(i, params.Get());
    // Characters without a box, such as those typed where nothing was replaced, add nothing to the
    // list.
    if (!params->GetRect().IsRectNull()) rects.push_back(params->GetRect());
  }
}

// ---- caret

void CTextCuttingControl::SetCaret(int position, bool extend) {
  // Limits the position to the text but does not move it to a cell start; callers pass a cell
  // start or the text's length.
  position = std::clamp(position, 0, m_text->GetLength());
  m_caret = position;
  // With extend the anchor stays, so the selection runs from it to the new caret.
  if (!extend) m_anchor = position;
  NotifyMoved();
}

void CTextCuttingControl::NotifyMoved() {
  // ReloadText places the caret from the constructor, before there is a window to scroll or draw.
  if (!IsWindow()) return;
  EnsureCellVisible(m_caret);
  Invalidate(false);
  m_view->Invalidate(false);
  // The frame's panes are redrawn as well; one that is not open is not found and is passed over.
  if (CVerificationFrame* frame = m_view->GetFrame())
    for (int id : {CVerificationFrame::VIEW_CONTEXT, CVerificationFrame::VIEW_NEXT_FIELDS,
                   CVerificationFrame::VIEW_PREVIOUS_FIELDS})
      if (Wex::CWindow* pane = Wex::CWindow::FromHandlePermanent(frame->FindViewById(id))) pane->Invalidate(false);
}

void CTextCuttingControl::EnsureCellVisible(int position) {
  const int index = CellIndexAt(position);
  if (index < 0) return;
  const QRect cell = m_cells[size_t(index)].layoutRect;
  // The + 1 converts QRect's inclusive edges to the exclusive ones of CRect.
  ScrollToMakeVisible(this, Qel::CRect(cell.left(), cell.top(), cell.right() + 1, cell.bottom() + 1), false);
}

// Cells are laid out in content coordinates, so the scroll position is added to the mouse's client
// point before HitTest.
QPoint CTextCuttingControl::ContentPoint(Wex::LPARAM lParam) const {
  const Qel::CPoint point = Wex::PointFromLParam(lParam);
  const Qel::CPoint scroll = GetScrollPosition();
  return QPoint(point.x + scroll.x, point.y + scroll.y);
}

// ---- changes of the working copy

void CTextCuttingControl::BeginUpdate() { ++m_updating; }

// Ends one level of BeginUpdate. The outermost level reports the gathered changes as one
// TextChanged; with no change gathered, nothing happens.
void CTextCuttingControl::EndUpdate() {
  if (m_updating <= 0) Qel::GenerateInternalError(cuttingSource, __LINE__);
  if (--m_updating > 0 || m_pendingFrom < 0) return;
  // Without an insertion there is no end to report, and -1 makes TextChanged put the caret where
  // the text was changed.
  const int from = m_pendingFrom, to = m_pendingHasTo ? m_pendingTo : -1;
  // Cleared before TextChanged runs, so that the next update starts with nothing gathered.
  m_pendingFrom = m_pendingTo = -1;
  m_pendingHasTo = false;
  TextChanged(from, to);
}

void CTextCuttingControl::OnChanged(IText*, int position, int) {
  if (m_updating > 0) {
    // The earliest position wins, because the caret is placed from the start of the whole change.
    m_pendingFrom = m_pendingFrom < 0 ? position : std::min(m_pendingFrom, position);
    return;
  }
  TextChanged(position, -1);
}

// Inside an update the reported ranges are merged: a change at 2 followed by an insertion from 2
// to 6 ends as one TextChanged(2, 6).
void CTextCuttingControl::OnInserted(IText*, int start, int end) {
  if (m_updating > 0) {
    m_pendingFrom = m_pendingFrom < 0 ? start : std::min(m_pendingFrom, start);
    m_pendingTo = std::max(m_pendingTo, end);
    m_pendingHasTo = true;
    return;
  }
  TextChanged(start, end);
}

// Offsets stay valid when just the parameters of characters change, so the cells are rebuilt but
// caret and anchor are kept.
void CTextCuttingControl::OnRangeChanged(IText*, int, int) {
  BuildCells();
  if (IsWindow()) RecalcLayout();
}

// Brings cells, caret and layout in line with the changed text. A negative to means that nothing
// was inserted. The cells are rebuilt first, since the lookups below must see the new text.
void CTextCuttingControl::TextChanged(int from, int to) {
  BuildCells();
  // An edit can join the character before it. U+0301 inserted at 1 after "e" has no cell of its
  // own, so from moves back to 0; an end inside a character moves forward in the same way.
  if (CellIndexAt(from) < 0) from = GetPrevStop(from);
  if (to >= 0) {
    if (CellIndexAt(to) < 0) to = GetNextStop(to);
    m_anchor = from;
    // An undone or redone change ends selected; an ordinary edit leaves the caret behind it.
    const bool extend = m_undoStack && m_undoStack->IsExecuting();
    m_caret = std::clamp(to, 0, m_text->GetLength());
    if (!extend) m_anchor = m_caret;
  } else {
    m_anchor = m_caret = std::clamp(from, 0, m_text->GetLength());
  }
  if (IsWindow()) {
    RecalcLayout();
    // The edit may have changed the height the control needs, so the view is told to lay out
    // again.
    m_view->SetLayoutPending();
  }
  NotifyMoved();
}

// ---- editing

QRect CTextCuttingControl::UnionImageRect(int start, int end) const {
  // Unites the cut-outs of the cells that start from start up to end, as far as they share the
  // first one's image group, and answers page coordinates, ready for SetRect. A null result means
  // that there is no picture to take over.
  const int first = CellIndexAt(start);
  if (first < 0) return {};
  const int group = m_cells[size_t(first)].imageGroup;
  QRect result;
  for (int i = first; i < int(m_cells.size()) && m_cells[size_t(i)].position >= 0 && m_cells[size_t(i)].position < end;
       ++i)
    if (m_cells[size_t(i)].imageGroup == group) result = result.united(m_cells[size_t(i)].imageRect);
  return result.isNull() ? QRect() : result.translated(m_region.topLeft());
}

// Puts a character in place of the selection, or in overwrite mode in place of the character at
// the caret, and hands it the image area of what it replaces, so that its cell still shows that
// picture.
void CTextCuttingControl::TypeCharacter(char16_t c) {
  QString typed;
  // A character above U+FFFF arrives as two messages. For U+1F600 the D83D is kept until DE00
  // comes; a low half with nothing waiting is ignored.
  if (QChar::isHighSurrogate(c)) {
    m_pendingHigh = c;
    return;
  }
  if (QChar::isLowSurrogate(c)) {
    if (!m_pendingHigh) return;
    typed = QString(QChar(m_pendingHigh)) + QChar(c);
  } else {
    typed = QString(QChar(c));
  }
  // Any other character also drops a waiting high half, so it cannot pair up with a later low one.
  m_pendingHigh = 0;
  const int length = m_text->GetLength();
  Qel::CPtr<ICharParams> params = NewParams();
  const int start = std::min(m_anchor, m_caret);
  int end = start;
  const bool selection = HasSelection();
  if (selection)
    end = std::max(m_anchor, m_caret);
  else if (!cuttingInsertMode && start != length && !IsCuttingLineBreak(typed.at(0)))
    end = GetNextStop(start);
  {
    // The group makes deletion and insertion one undo step, and the update holds TextChanged back
    // until both are done; otherwise cells and caret would be set for the text in between.
    CUndoGroup group(m_undoStack.Get());
    BeginUpdate();
    if (end > start) {
      // When the settings select the whole value in advance, typing over it starts a new value:
      // the first character must not inherit the picture of the entire old one.
      const bool wholePreselection = VerificationSettings().SelectAllChars && selection && start <= 0 && end >= length;
      if (!wholePreselection) {
        const QRect rect = UnionImageRect(start, end);
        if (!rect.isNull()) params->SetRect(Qel::CRect(rect));
        params->SetImageGroup(m_cells[size_t(CellIndexAt(start))].imageGroup);
      }
      m_text->DeleteRange(start, end);
    }
    Qel::CPtr<IText> piece = Qel::CreateObject<IText>("Pellomar7Controller.Text");
    piece->SetText(typed, 0, 0);
    piece->SetCharParams(0, piece->GetLength(), params.Get(), KnownCharFlags | CPM_Geometry);
    m_text->InsertText(start, piece.Get());
    EndUpdate();
  }
  // Moves past the whole character. If a combining mark joined the letter before it, start lies
  // inside that cell and the next stop is the one after it.
  SetCaret(GetNextStop(start), false);
}

// Sets no caret itself: the text reports the deletion, and TextChanged places the caret.
void CTextCuttingControl::DeleteBackward() {
  if (HasSelection()) {
    m_text->DeleteRange(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret));
  } else if (m_caret > 0) {
    // One code unit; the text keeps surrogate pairs whole, and takes a combining mark off its letter.
    m_text->DeleteRange(m_caret - 1, m_caret);
  }
}

// Takes a whole cell, unlike Backspace: "e" with U+0301 goes at once here, while Backspace first
// takes off the mark.
void CTextCuttingControl::DeleteForward() {
  if (HasSelection())
    m_text->DeleteRange(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret));
  else if (m_caret < m_text->GetLength())
    m_text->DeleteRange(m_caret, GetNextStop(m_caret));
}

void CTextCuttingControl::DeleteAll() {
  if (m_text->GetLength() > 0) m_text->DeleteRange(0, m_text->GetLength());
}

void CTextCuttingControl::SelectAll() {
  // The anchor is set first because SetCaret redraws the selection from both ends.
  m_anchor = 0;
  SetCaret(m_text->GetLength(), true);
}

void CTextCuttingControl::ToggleInsertMode() {
  cuttingInsertMode = !cuttingInsertMode;
  if (IsWindow()) Invalidate(false);
}

// True when the selection reaches beyond its first character. With cells at 0, 1 and 2, a
// selection from 0 to 1 has nothing to join and one from 0 to 2 has.
bool CTextCuttingControl::CanJoin() const {
  if (!m_undoStack || !HasSelection()) return false;
  const int start = std::min(m_anchor, m_caret), last = std::max(m_anchor, m_caret);
  return GetNextStop(start) < last;
}

// For one character that was read as several: the first is kept and given the image area of them
// all, the rest are deleted. If "rn" was read for an m, the r keeps the picture of both and can
// then be overtyped. CanJoin must hold.
void CTextCuttingControl::JoinSelectedCharacters() {
  const int start = std::min(m_anchor, m_caret), last = std::max(m_anchor, m_caret);
  const int firstEnd = start >= m_text->GetLength() ? start : GetNextStop(start);
  if (!(firstEnd < last)) Qel::GenerateInternalError(cuttingSource, __LINE__);
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  m_text->GetCharParams(start, params.Get());
  // Read before the deletion: no update is held here, so DeleteRange rebuilds the cells at once
  // and the boxes of the deleted characters would be lost.
  const QRect rect = UnionImageRect(start, last);
  if (!rect.isNull()) params->SetRect(Qel::CRect(rect));
  CUndoGroup group(m_undoStack.Get());
  m_text->DeleteRange(firstEnd, last);
  m_text->SetCharParams(start, 1, params.Get(), CPM_Geometry);
}

void CTextCuttingControl::Copy() {
  if (!HasSelection()) return;
  const Qel::CPtr<IText> copy = m_text->CopyRange(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret));
  CTextOleDataSource(copy.Get()).SetClipboard();
}

void CTextCuttingControl::Cut() {
  if (!HasSelection()) return;
  CUndoGroup group(m_undoStack.Get());
  // Copied while the selection still marks the text; the deletion below moves caret and anchor.
  Copy();
  m_text->DeleteRange(std::min(m_anchor, m_caret), std::max(m_anchor, m_caret));
}

void CTextCuttingControl::Paste() {
  Wex::COleDataObject data = Wex::COleDataObject::FromClipboard();
  const Qel::CPtr<IText> pasted = CreateEngineTextFromDataObject(&data);
  // With no usable text on the clipboard the selection stays untouched.
  if (!pasted || pasted->GetLength() == 0) return;
  const int at = std::min(m_anchor, m_caret);
  CUndoGroup group(m_undoStack.Get());
  // Until EndUpdate caret and anchor keep their old values, so the selection can be read between
  // the steps. Afterwards TextChanged places the caret behind the pasted text.
  BeginUpdate();
  if (HasSelection()) m_text->DeleteRange(at, std::max(m_anchor, m_caret));
  m_text->InsertText(at, pasted.Get());
  EndUpdate();
}

// Looks for an uncertain code unit and puts the caret on its character. The search does not wrap
// around: false means none was found on that side, and the caret has not moved.
bool CTextCuttingControl::GoToUncertainChar(bool forward, bool fromCaret) {
  const int length = m_text->GetLength();
  int position;
  if (fromCaret) {
    // The caret's own position and the selection are skipped. With the caret at 2 the forward
    // search begins at 3; with a selection from 2 to 5 the backward one begins at 1.
    if (!HasSelection())
      position = forward ? m_caret + 1 : m_caret - 1;
    else
      position = forward ? std::max(m_anchor, m_caret) : std::min(m_anchor, m_caret) - 1;
  } else {
    position = forward ? 0 : length - 1;
  }
  for (; position >= 0 && position < length; position += forward ? 1 : -1) {
    if (!(m_text->GetCharFlags(position) & CF_Uncertain)) continue;
    // The start of the character the found code unit belongs to.
    int start = position;
    if (CellIndexAt(start) < 0) start = GetPrevStop(position);
    SetCaret(start, false);
    return true;
  }
  return false;
}

void CTextCuttingControl::ShowCharacterPopup() {
  const int index = CellIndexAt(m_caret);
  if (index < 0 || m_cells[size_t(index)].imageRect.isEmpty()) return;
  const CCharCell& cell = m_cells[size_t(index)];
  const QRect place = CellImageRect(cell);
  // Cells are in content coordinates: the scroll position is taken off to get client coordinates,
  // which are then turned into screen ones.
  Qel::CPoint at(place.left() - GetScrollPosition().x, place.top() - GetScrollPosition().y);
  ClientToScreen(&at);
  const Qel::rational scale = m_view->GetDeviceScale();
  const QRect mark = cell.imageRect;
  // The area and the mark both count from the region's corner, as imageRect does, hence the area
  // starting at 0, 0.
  CContextPopupFrame popup(m_object.Get(), Qel::CRect(0, 0, m_region.width(), m_region.height()),
                           Qel::CRect(mark.left(), mark.top(), mark.right() + 1, mark.bottom() + 1), scale.Numerator(),
                           scale.Denominator());
  if (!popup.Create(this, at.x, at.y)) return;
  popup.RunModal(true);
  if (popup.IsWindow()) popup.DestroyWindow();
}

// ---- the field

void CTextCuttingControl::CommitText(bool notify) {
  // Callers check HasChanges first. An unchanged copy would put an empty step into the run's
  // history.
  if (!HasChanges()) Qel::GenerateInternalError(cuttingSource, __LINE__);
  Qel::CPtr<IText> own = FieldText();
  if (!own) Qel::GenerateInternalError(cuttingSource, __LINE__);
  // Taken before the replacement, because the undo event needs the old value.
  const Qel::CPtr<IText> before = own->CopyRange(0, own->GetLength());
  m_committing = true;
  {
    // Not written (an error): the edit stays in the working copy, with its history, and is written on the next try.
    const auto committed = qScopeGuard([this] { m_committing = false; });
    own->ReplaceRange(0, own->GetLength(), m_text.Get());
  }
  // Reached after a successful write: the copy now agrees with the field, and its own edits can no
  // longer be undone one by one.
  m_undoStack->Clear();
  // The run's history takes the written edit, so that undoing it there brings the old value back.
  if (IUndoStack* stack = m_view->GetUndoStack(); stack && !stack->IsExecuting())
    stack->AddEvent(Qel::CPtr<IUndoEvent>(new CFieldTextUndoEvent(stack, m_object.Get(), before)).Get());
  // The rules see the new value: what they find decides whether the view moves on.
  if (Qel::CPtr<IDocument> document = m_object->GetDocument()) document->CheckRules();
  // A caller that passes false tells the object itself, as SetVerifyState does. The rules have
  // been checked by then.
  if (notify) m_object->OnTextCommitted();
}

// Typing not yet written passes, because the known rule errors belong to the old value. Otherwise
// a failed rule or a message-only error holds the confirmation back.
bool CTextCuttingControl::CanConfirm() {
  if (HasChanges()) return true;
  Qel::CArray<Qel::CPtr<IRuleError>> errors;
  m_object->GetRuleErrors(errors);
  for (int i = 0; i < errors.GetSize(); ++i)
    if (errors[i]->IsMessageOnly() || errors[i]->GetKind() == REK_RuleFailed) return false;
  return true;
}

// Answers SSR_Declined when the person says No, with nothing written; SSR_Refused when rule errors
// prevent confirmation after the typing was written; SSR_Set otherwise. VS_Corrected is not
// accepted as a state to set.
CTextCuttingControl::TSetStateResult CTextCuttingControl::SetVerifyState(int state) {
  if (state == FormsController::VS_Corrected) Qel::GenerateInternalError(cuttingSource, __LINE__);
  // A value its data type refuses is confirmed only when the person says so knowing it: otherwise it would leave
  // verification as an error nobody looked at. The typing is judged before it is written, so that a No leaves the
  // field's value as it was and the typing on screen to be put right.
  Qel::CArray<FormsController::CFormatError> formatErrors;
  // Asked only for a new confirmation: a value already confirmed and not edited since raises no
  // question again. Typed text is judged as it stands in the working copy.
  if (state == FormsController::VS_Confirmed && (HasChanges() || m_object->GetVerifyState() != state))
    formatErrors = HasChanges() ? m_object->GetFormatErrorsOf(m_text->GetChars()) : m_object->GetFormatErrors();
  if (!formatErrors.empty()) {
    const int answer = Qel::MessageBoxW(
        Qel::CMessage("MSG_SH_CONFIRM_VALUE_WITH_FORMAT_ERROR", m_object->GetFieldName(), formatErrors[0].text),
        Qel::MB_YESNO | Qel::MB_ICONEXCLAMATION, {}, GetTopLevelParent());
    // The keys go on where they went before the question, however it was answered.
    if (IsWindow()) SetFocus();
    if (answer != Qel::IDYES) return SSR_Declined;
  }
  // What one decision writes into the document (the typed value, its confirmation) is one step of the document's
  // own history as well, the batch's undo: taken back there, it goes as a whole, as it does in the run.
  Qel::CPtr<FormsController::IUndoStack> history;
  if (const Qel::CPtr<FormsController::IDocument> document = m_object->GetDocument())
    if (const Qel::CPtr<FormsController::IBatch> batch = document->GetBatch())
      if (auto* undoable = dynamic_cast<FormsController::IUndoable*>(batch.Get())) history = undoable->GetUndoStack();
  // Lives until the function returns, so it encloses both the commit and the state change. While
  // the history is itself undoing or redoing, no stack is passed.
  const CUndoGroup written(history && !history->IsExecuting() ? history.Get() : nullptr);
  const CSelectionUndoEvent::CSelection selection{Qel::CPtr<Qel::IObject>(m_object.Get())};
  // The matching step of the run's history, which also brings this object's selection back. It is
  // committed on both ways out below.
  CSelectionUndoStep step(m_view->GetUndoStack(), GetTopLevelParent(), selection);
  if (HasChanges()) {
    CommitText(false);
    m_object->OnTextCommitted();
  }
  if (state != m_object->GetVerifyState()) {
    // Checked after the commit, since the rules have by then seen the new value. On refusal the
    // typed value stays written, and the step is committed so that it can be undone.
    if (state == FormsController::VS_Confirmed && !CanConfirm()) {
      step.Commit(selection, false);
      return SSR_Refused;
    }
    CContextVerificationObjectNode* node = m_view->GetCurrentNode();
    // The state is set through the view's current node, which must therefore stand for this
    // control's object.
    if (!node || node->GetObject() != m_object.Get()) Qel::GenerateInternalError(cuttingSource, __LINE__);
    if (state == FormsController::VS_Confirmed)
      if (Qel::CPtr<IDocumentNode> field = m_object->GetDocumentNode())
        if (Qel::CPtr<IFieldValue> value = field->GetValue()) value->Confirm();
    node->SetStateWithUndo(state);
    if (!formatErrors.empty()) m_object->ConfirmWithFormatErrors();
    m_view->Invalidate(false);
  }
  step.Commit(selection, false);
  return SSR_Set;
}

// ---- commands

bool CTextCuttingControl::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  // Without the keyboard focus the control declines commands such as cut or select all, leaving
  // them to other targets.
  if (!IsWindow() || Wex::CWindow::GetFocus() != GetSafeHwnd()) return false;
  return Wex::CScrollFrameWindow::OnCmdMsg(id, code, ui);
}

bool CTextCuttingControl::HasCommandHandler(Wex::UINT id) {
  return IsWindow() && Wex::CWindow::GetFocus() == GetSafeHwnd() && Wex::CScrollFrameWindow::HasCommandHandler(id);
}

void CTextCuttingControl::OnCut() { Cut(); }
void CTextCuttingControl::OnCopy() { Copy(); }
void CTextCuttingControl::OnPaste() { Paste(); }
void CTextCuttingControl::OnClear() { DeleteForward(); }
void CTextCuttingControl::OnSelectAll() { SelectAll(); }
void CTextCuttingControl::OnDeleteAll() { DeleteAll(); }
void CTextCuttingControl::OnToggleInsert() { ToggleInsertMode(); }
void CTextCuttingControl::OnLineBreak() { TypeCharacter(char16_t(0x2028)); }
void CTextCuttingControl::OnMagnifier() { ShowCharacterPopup(); }
// Asked again here because JoinSelectedCharacters raises an internal error when there is nothing
// to join.
void CTextCuttingControl::OnJoin() {
  if (CanJoin()) JoinSelectedCharacters();
}
void CTextCuttingControl::OnUpdateHasSelection(Wex::CCmdUI* ui) { ui->Enable(HasSelection()); }
// The same condition as in ShowCharacterPopup: the character at the caret must have a cut-out.
void CTextCuttingControl::OnUpdateMagnifier(Wex::CCmdUI* ui) {
  const int index = CellIndexAt(m_caret);
  ui->Enable(index >= 0 && !m_cells[size_t(index)].imageRect.isEmpty());
}
void CTextCuttingControl::OnUpdateJoin(Wex::CCmdUI* ui) { ui->Enable(CanJoin()); }

// ---- messages

Wex::LRESULT CTextCuttingControl::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const Qel::CRect client = GetClientRect();
  if (client.IsRectEmpty()) return 0;
  const CVerificationShellSettings& settings = VerificationSettings();
  // Everything is drawn into an image and copied to the window in one go, which avoids flicker.
  QImage buffer(client.Width(), client.Height(), QImage::Format_RGB32);
  buffer.fill(CuttingColor(settings.FieldsBackColor));
  {
    QPainter painter(&buffer);
    const Qel::CPoint scroll = GetScrollPosition();
    painter.translate(-scroll.x, -scroll.y);
    // The painter is shifted by the scroll position, so the visible area is moved into content
    // coordinates too before cells are compared with it.
    const QRect visible = buffer.rect().translated(scroll.x, scroll.y);
    painter.setFont(m_view->GetSymbolsFont());
    const QFontMetrics metrics(m_view->GetSymbolsFont());
    const bool focused = Wex::CWindow::GetFocus() == GetSafeHwnd();
    const int start = std::min(m_anchor, m_caret), end = std::max(m_anchor, m_caret);
    const QString chars = m_text->GetChars().Q();
    const int length = int(chars.size());
    for (const CCharCell& cell : m_cells) {
      if (!cell.layoutRect.intersects(visible)) continue;
      const int position = cell.position < 0 ? length : cell.position;
      const bool selected = focused && position >= start && position < end;
      // In overwrite mode without a selection, the cell that the next typed character will replace
      // is filled and outlined.
      const bool current = focused && !cuttingInsertMode && start == end && position == m_caret && position < length;
      if (selected || current) painter.fillRect(cell.layoutRect, CuttingColor(settings.FieldsSelCharBackColor));
      if (!cell.imageRect.isEmpty() && settings.ShowSymbolImagesCutting && !m_image.isNull()) {
        painter.save();
        // Multiplying keeps ink dark while white paper takes on the background, so the cell's fill
        // has to be painted before the picture.
        painter.setCompositionMode(QPainter::CompositionMode_Multiply);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(CellImageRect(cell), m_image, cell.imageRect);
        painter.restore();
      }
      const QRect textRect = cell.layoutRect.adjusted(3, 3, -3, -3);
      // The text uses just the top line of the cell; the rest is for the picture.
      const QRect textRow(textRect.left(), textRect.top(), textRect.width(), metrics.height());
      if (cell.position < 0) {
        if (settings.ShowSpecialSymbols) {
          painter.setPen(QColor(128, 128, 128));
          painter.drawText(textRow, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, QString(QChar(0x00B6)));
        }
      } else if (cell.isLineBreak) {
        if (settings.ShowSpecialSymbols) {
          // A return arrow: down the right side, then left to a filled head.
          const QRect r =
              textRow.adjusted(textRow.width() / 4, textRow.height() / 4, -textRow.width() / 4, -textRow.height() / 4);
          // Two thirds of the shorter side: in a room of 12 by 9 the arrow head is 6 long and 6
          // high.
          const int s = 2 * std::min(r.width(), r.height()) / 3;
          painter.setPen(Qt::black);
          painter.setBrush(Qt::black);
          painter.drawLine(r.topRight(), r.bottomRight());
          painter.drawLine(r.bottomRight(), QPoint(r.left() + s, r.bottom()));
          painter.drawPolygon(QPolygon(
              {QPoint(r.left() + s, r.bottom() + s / 2), QPoint(r.left() + s, r.bottom() - s / 2), r.bottomLeft()}));
          // The outline of the current cell is drawn with the same painter below; a brush left
          // black would fill the cell over.
          painter.setBrush(Qt::NoBrush);
        }
      } else {
        const QString text = chars.mid(cell.position, cell.length);
        painter.setPen(cell.uncertain ? CuttingColor(UncertainMarkColor()) : CuttingColor(settings.FieldsTextColor));
        const bool space = text == QStringLiteral(" ");
        // A space is drawn as a small ring when special symbols are shown, and otherwise left
        // blank.
        if (!(space && !settings.ShowSpecialSymbols))
          painter.drawText(textRow, Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip,
                           space ? QString(QChar(0x00B0)) : text);
      }
      if (current) {
        painter.setPen(Qt::black);
        // One less on the right and bottom, because a one-pixel pen draws a rectangle that much
        // larger than its size.
        painter.drawRect(cell.layoutRect.adjusted(0, 0, -1, -1));
      }
    }
    // A bar where the next character goes in: in insert mode, with a selection, or at the end of the text.
    if (focused && (cuttingInsertMode || start != end || m_caret >= length)) {
      const int index = CellIndexAt(m_caret);
      if (index >= 0) {
        const QRect cell = m_cells[size_t(index)].layoutRect;
        painter.fillRect(QRect(cell.left(), cell.top(), 1, cell.height()), Qt::black);
      }
    }
  }
  dc.GetPainter()->drawImage(0, 0, buffer);
  return 0;
}

Wex::LRESULT CTextCuttingControl::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Left unhandled so that the scroll frame also gets the message. A new width changes the
  // wrapping but not the size of cells, so they are not measured again.
  handled = false;
  LayoutCells();
  return 0;
}

Wex::LRESULT CTextCuttingControl::OnFocus(Wex::UINT message, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  // An Enter let go while another window had the keyboard (the box of a question it asked) was never seen to come
  // up: back in the field, the next press is a press of its own.
  if (message == Wex::WM_SETFOCUS && Wex::GetKeyState(Wex::VK_RETURN) >= 0) m_view->ReleaseEnter();
  Invalidate(false);
  return 0;
}

Wex::LRESULT CTextCuttingControl::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  const bool ctrl = Wex::GetKeyState(Wex::VK_CONTROL) < 0;
  const bool shift = Wex::GetKeyState(Wex::VK_SHIFT) < 0;
  const int length = m_text->GetLength();
  // The last row that starts at or before the position: with rows at 0, 8 and 15, position 10 is
  // in row 1.
  auto rowOf = [&](int position) {
    int row = 0;
    for (size_t i = 0; i < m_rowStarts.size(); ++i)
      if (m_rowStarts[i] <= position) row = int(i);
    return row;
  };
  // The cell of a row under x, or else the one whose centre is nearest. The last row runs to
  // length + 1 so that the terminator can be found.
  auto nearestIn = [&](int row, int x) {
    const int from = m_rowStarts[size_t(row)];
    const int to = row + 1 < int(m_rowStarts.size()) ? m_rowStarts[size_t(row + 1)] : length + 1;
    int best = -1, bestDistance = INT_MAX;
    for (const CCharCell& cell : m_cells) {
      const int position = cell.position < 0 ? length : cell.position;
      if (position < from || position >= to) continue;
      if (cell.layoutRect.left() <= x && x < cell.layoutRect.right() + 1) return position;
      const int distance = std::abs(cell.layoutRect.center().x() - x);
      if (distance < bestDistance) best = position, bestDistance = distance;
    }
    return best;
  };
  switch (int(wParam)) {
  case Wex::VK_LEFT:
    // Ctrl steps back one character before looking for the word start; from a word start it would
    // otherwise not move. In "one two" the end at 7 goes to 6 and then to 4.
    if (m_caret > 0) SetCaret(ctrl ? WordStart(GetPrevStop(m_caret)) : GetPrevStop(m_caret), shift);
    break;
  case Wex::VK_RIGHT:
    if (m_caret < length) SetCaret(GetNextStop(m_caret), shift);
    break;
  case Wex::VK_UP:
  case Wex::VK_DOWN: {
    const int row = rowOf(m_caret) + (int(wParam) == Wex::VK_UP ? -1 : 1);
    const int index = CellIndexAt(m_caret);
    // Up in the first row and Down in the last leave the caret where it is.
    if (row >= 0 && row < int(m_rowStarts.size()) && index >= 0) {
      const int target = nearestIn(row, m_cells[size_t(index)].layoutRect.center().x());
      if (target >= 0) SetCaret(target, shift);
    }
    break;
  }
  case Wex::VK_HOME:
    SetCaret(ctrl ? 0 : m_rowStarts[size_t(rowOf(m_caret))], shift);
    break;
  case Wex::VK_END: {
    const int row = rowOf(m_caret);
    // End goes to the row's last cell, since the position after it already belongs to the next
    // row: with rows at 0 and 8 and single-unit characters it is 7. In the last row it is the
    // text's length.
    SetCaret(ctrl || row + 1 >= int(m_rowStarts.size()) ? length : GetPrevStop(m_rowStarts[size_t(row + 1)]), shift);
    break;
  }
  case Wex::VK_BACK:
    DeleteBackward();
    break;
  case Wex::VK_DELETE:
    DeleteForward();
    break;
  default:
    handled = false;
  }
  return 0;
}

Wex::LRESULT CTextCuttingControl::OnChar(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  // Backspace and Enter also arrive as characters, 8 and 13. Neither is text: Backspace has been
  // dealt with in OnKeyDown.
  if (!IsCuttingTypedCharacter(unsigned(wParam))) {
    handled = false;
    return 0;
  }
  TypeCharacter(char16_t(wParam));
  return 0;
}

Wex::LRESULT CTextCuttingControl::OnLButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  SetFocus();
  const int position = HitTest(ContentPoint(lParam));
  // Shift extends the selection from the anchor. A click outside all cells takes the focus but
  // leaves caret and selection alone.
  if (position >= 0) SetCaret(position, (wParam & Wex::MK_SHIFT) != 0);
  return 0;
}

Wex::LRESULT CTextCuttingControl::OnRButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  SetFocus();
  const int position = HitTest(ContentPoint(lParam));
  const int start = std::min(m_anchor, m_caret), end = std::max(m_anchor, m_caret);
  // A right click within the selection keeps it, so that a command can apply to it; elsewhere the
  // caret moves to the character clicked.
  if (position >= 0 && !(position >= start && position < end)) SetCaret(position, false);
  return 0;
}

Wex::LRESULT CTextCuttingControl::OnMouseMove(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  const int position = HitTest(ContentPoint(lParam));
  // The cell under the mouse says what its character is.
  const int index = position >= 0 ? CellIndexAt(position) : -1;
  if (index >= 0) {
    const CCharCell& cell = m_cells[size_t(index)];
    GetSafeHwnd()->setToolTip(
        DescribeCharacter(cell.position < 0 ? QString() : m_text->GetChars().Q().mid(cell.position, cell.length)));
  } else {
    GetSafeHwnd()->setToolTip({});
  }
  if (!(wParam & Wex::MK_LBUTTON)) return 0;
  // Dragging extends from the anchor that the button press set. A move within the same cell is
  // ignored, which saves redrawing the view and panes.
  if (position >= 0 && position != m_caret) SetCaret(position, true);
  return 0;
}
