/*
 * Shows the objects of the session's current group as a page of equally sized cells and lets the
 * person change their states and characters by mouse, keyboard and commands. A page is rebuilt
 * from m_pageStart: cells are added until the window is full, then laid out in rows, then focus
 * and selection are set. Changes go through the selected cells to the objects, inside an undo step
 * on the session's stack. m_focus, m_anchor and the cells' selection flags hold indexes of the
 * page, not of the group, so they must be renewed whenever the cells are. At the ends of the
 * group, paging hands over to the session.
 */
#include "Verification/GroupVerificationView.h"

#include "QelError.h"
#include "QelSetup.h"
#include "Tools/SelectionUndo.h"
#include "Verification/ContextImageBitmap.h"
#include "Verification/ContextPopupFrame.h"
#include "Verification/HeldEnterFilter.h"
#include "Verification/VerificationFrame.h"
#include "Verification/VerificationSession.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexApp.h"
#include "WexGdi.h"
#include "WexMenu.h"

#include <QElapsedTimer>
#include <QImage>
#include <QKeyEvent>
#include <QPaintEvent>
#include <QPainter>
#include <algorithm>

using namespace FormsController;

namespace {

const char* const groupViewSource = "Verification\\GroupVerificationView";

// The ids mapped to the page handler are confirm and reject, so whatever is not confirm counts as
// reject.
int StateOfPageCommand(Wex::UINT id) {
  return id == CGroupVerificationView::ID_CONFIRM_PAGE ? FormsController::VS_Confirmed : FormsController::VS_Rejected;
}

int StateOfStateCommand(Wex::UINT id) {
  // The default branch serves ID_SET_DELETED, the fourth id mapped to the state handlers; a new
  // state command needs its own case here or it would delete.
  switch (id) {
  case CGroupVerificationView::ID_SET_CONFIRMED:
    return FormsController::VS_Confirmed;
  case CGroupVerificationView::ID_SET_REJECTED:
    return FormsController::VS_Rejected;
  case CGroupVerificationView::ID_SET_INITIAL:
    return FormsController::VS_Initial;
  default:
    return FormsController::VS_Deleted;
  }
}

// A check box keeps one of two values in place of a printable character, 0 or 0xFFFF, and OnToggle
// swaps them. Typed characters can be neither, because IsCorrectionCharacter refuses both.
bool IsCheckBoxCharacter(char16_t c) { return c == 0 || c == 0xFFFF; }

// Control characters are keys, never corrections: below 32 and 127 to 159.
bool IsCorrectionCharacter(unsigned c) { return c >= 32 && !(c >= 127 && c <= 159) && c <= 0xFFFF && c != 0xFFFF; }

}  // namespace

// WM_LBUTTONDBLCLK shares the handler of WM_LBUTTONDOWN because Windows sends it in place of the
// second press; otherwise the second of two quick clicks would be lost. The page and state
// commands are mapped as ranges of a single id so that their shared handlers receive the id and
// can tell the commands apart.
WEX_MESSAGE_MAP(
    CGroupVerificationView, CScaledView,
    {Wex::MapMessage(Wex::WM_PAINT, &CGroupVerificationView::OnPaint),
     Wex::MapMessage(Wex::WM_SIZE, &CGroupVerificationView::OnSize),
     Wex::MapMessage(Wex::WM_CHAR, &CGroupVerificationView::OnChar),
     Wex::MapMessage(Wex::WM_KEYDOWN, &CGroupVerificationView::OnKeyDown),
     Wex::MapMessage(Wex::WM_KEYUP, &CGroupVerificationView::OnKeyUp),
     Wex::MapMessage(Wex::WM_MOUSEMOVE, &CGroupVerificationView::OnMouseMove),
     Wex::MapMessage(Wex::WM_MOUSELEAVE, &CGroupVerificationView::OnMouseLeave),
     Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CGroupVerificationView::OnLButtonDown),
     Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CGroupVerificationView::OnLButtonDown),
     Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CGroupVerificationView::OnRButtonDown),
     Wex::MapMessage(Wex::WM_RBUTTONUP, &CGroupVerificationView::OnRButtonUp),
     Wex::MapMessage(Wex::WM_KILLFOCUS, &CGroupVerificationView::OnKillFocus),
     Wex::MapCommand(CGroupVerificationView::ID_MAGNIFIER, &CGroupVerificationView::OnMagnifier),
     Wex::MapUpdateUI(CGroupVerificationView::ID_MAGNIFIER, &CGroupVerificationView::OnUpdateMagnifier),
     Wex::MapCommand(CGroupVerificationView::ID_NEXT_PAGE, &CGroupVerificationView::OnNextPage),
     Wex::MapUpdateUI(CGroupVerificationView::ID_NEXT_PAGE, &CGroupVerificationView::OnUpdateNextPage),
     Wex::MapCommand(CGroupVerificationView::ID_PREVIOUS_PAGE, &CGroupVerificationView::OnPreviousPage),
     Wex::MapUpdateUI(CGroupVerificationView::ID_PREVIOUS_PAGE, &CGroupVerificationView::OnUpdatePreviousPage),
     Wex::MapCommandRange(CGroupVerificationView::ID_EDIT_UNDO, CGroupVerificationView::ID_EDIT_REDO,
                          &CGroupVerificationView::OnUndoRedo),
     Wex::MapUpdateUI(CGroupVerificationView::ID_EDIT_UNDO, &CGroupVerificationView::OnUpdateUndo),
     Wex::MapUpdateUI(CGroupVerificationView::ID_EDIT_REDO, &CGroupVerificationView::OnUpdateRedo),
     Wex::MapCommand(CGroupVerificationView::ID_EDIT_SELECT_ALL, &CGroupVerificationView::OnSelectAll),
     Wex::MapUpdateUI(CGroupVerificationView::ID_EDIT_SELECT_ALL, &CGroupVerificationView::OnUpdateSelectAll),
     Wex::MapCommandRange(CGroupVerificationView::ID_CONFIRM_PAGE, CGroupVerificationView::ID_CONFIRM_PAGE,
                          &CGroupVerificationView::OnPageState),
     Wex::MapCommandRange(CGroupVerificationView::ID_REJECT_PAGE, CGroupVerificationView::ID_REJECT_PAGE,
                          &CGroupVerificationView::OnPageState),
     Wex::MapUpdateUI(CGroupVerificationView::ID_CONFIRM_PAGE, &CGroupVerificationView::OnUpdatePageState),
     Wex::MapUpdateUI(CGroupVerificationView::ID_REJECT_PAGE, &CGroupVerificationView::OnUpdatePageState),
     Wex::MapCommand(CGroupVerificationView::ID_TOGGLE, &CGroupVerificationView::OnToggle),
     Wex::MapUpdateUI(CGroupVerificationView::ID_TOGGLE, &CGroupVerificationView::OnUpdateToggle),
     Wex::MapCommandRange(CGroupVerificationView::ID_SET_CONFIRMED, CGroupVerificationView::ID_SET_CONFIRMED,
                          &CGroupVerificationView::OnSetState),
     Wex::MapCommandRange(CGroupVerificationView::ID_SET_REJECTED, CGroupVerificationView::ID_SET_REJECTED,
                          &CGroupVerificationView::OnSetState),
     Wex::MapCommandRange(CGroupVerificationView::ID_SET_INITIAL, CGroupVerificationView::ID_SET_INITIAL,
                          &CGroupVerificationView::OnSetState),
     Wex::MapCommandRange(CGroupVerificationView::ID_SET_DELETED, CGroupVerificationView::ID_SET_DELETED,
                          &CGroupVerificationView::OnSetState),
     Wex::MapUpdateUI(CGroupVerificationView::ID_SET_CONFIRMED, &CGroupVerificationView::OnUpdateSetState),
     Wex::MapUpdateUI(CGroupVerificationView::ID_SET_REJECTED, &CGroupVerificationView::OnUpdateSetState),
     Wex::MapUpdateUI(CGroupVerificationView::ID_SET_INITIAL, &CGroupVerificationView::OnUpdateSetState),
     Wex::MapUpdateUI(CGroupVerificationView::ID_SET_DELETED, &CGroupVerificationView::OnUpdateSetState)})

CGroupVerificationView::CGroupVerificationView(CVerificationSession* session) : m_session(session) {
  // The methods use m_session without a check, so a view without a session must not come into
  // being.
  if (!m_session) Qel::GenerateInternalError(groupViewSource, __LINE__);
  SetDeleteOnDestroy();
}

CGroupVerificationView::~CGroupVerificationView() = default;

bool CGroupVerificationView::Create(Wex::HWND parent) {
  if (!Wex::CWindow::Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN, 0, 0))
    return false;
  // Strong focus lets the view take keys by click and by tab. Mouse tracking makes moves arrive
  // with no button down, which OnMouseMove needs to set the context from the cell under the
  // pointer.
  GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
  GetSafeHwnd()->setMouseTracking(true);
  GetSafeHwnd()->installEventFilter(new CHeldEnterFilter<CGroupVerificationView>(this, GetSafeHwnd(), true));
  return true;
}

// Null is an ordinary answer here and the command handlers check for it; ObjectAt, FillPage and
// ShowPageFrom treat it as an internal error, so they must be called only while a group is shown.
IVerificationGroup* CGroupVerificationView::Group() const {
  // A field group is shown by another view; until the frame swaps the views this one has nothing to show.
  IVerificationGroup* group = m_session->GetCurrentGroup();
  return GetVerificationGroupKind(group) == VGK_Group ? group : nullptr;
}

// The index counts in the whole group, not on the page. The object must also be an
// IGroupVerificationObject, since the cells need its image and character rectangles.
IGroupVerificationObject* CGroupVerificationView::ObjectAt(int index) const {
  IVerificationGroup* group = Group();
  if (!group || index < 0 || index >= group->GetObjectCount()) Qel::GenerateInternalError(groupViewSource, __LINE__);
  auto* object = dynamic_cast<IGroupVerificationObject*>(group->GetObject(index));
  if (!object) Qel::GenerateInternalError(groupViewSource, __LINE__);
  return object;
}

// Walks up the parents, as the view need not be a direct child of the frame. Null when there is no
// window or no such frame above it; SetContextFromCell then does nothing.
CVerificationFrame* CGroupVerificationView::Frame() const {
  for (QWidget* w = GetSafeHwnd() ? GetSafeHwnd()->parentWidget() : nullptr; w; w = w->parentWidget())
    if (auto* frame = dynamic_cast<CVerificationFrame*>(Wex::CWindow::FromHandlePermanent(w))) return frame;
  return nullptr;
}

// ---- pages

bool CGroupVerificationView::AddCell(int index, bool atFront) {
  // The cell is laid out before it is accepted, since its size decides whether it still fits. All
  // cells share the largest width and height, so a single wide cell lowers the capacity for the
  // whole page.
  auto cell = std::make_unique<CVerificationObjectControl>();
  cell->Layout(ObjectAt(index), this, GetScreenDeviceScale());
  const Qel::CSize candidate(std::max(m_cellSize.cx, cell->GetRect().Width()),
                             std::max(m_cellSize.cy, cell->GetRect().Height()));
  const Qel::CRect client = GetClientRect();
  // Each cell is counted one pixel larger in both directions. A client of 406 by 300 with cells of
  // 99 by 49 gives 300 / 50 = 6 rows of 406 / 100 = 4, thus 24 cells. At least one cell is taken
  // however small the window is, so a page of a group with objects is not empty.
  const int capacity = std::max(1, (client.Height() / (candidate.cy + 1)) * (client.Width() / (candidate.cx + 1)));
  if (int(m_cells.size()) >= capacity) return false;
  if (atFront)
    m_cells.insert(m_cells.begin(), std::move(cell));
  else
    m_cells.push_back(std::move(cell));
  // Stored only once the cell is accepted: a refused cell must not enlarge the cells of a page it
  // is not on.
  m_cellSize = candidate;
  return true;
}

int CGroupVerificationView::FillPage(int index, bool forward) {
  // Adds cells from index onward, or from index backward, until one is refused or the group ends,
  // and returns the group index of the first cell. The caller clears m_cells and m_cellSize
  // beforehand, because AddCell counts what is already there.
  IVerificationGroup* group = Group();
  if (!group) Qel::GenerateInternalError(groupViewSource, __LINE__);
  const int count = group->GetObjectCount();
  int i = index;
  while (i >= 0 && i < count) {
    // Going backward, each cell is put in front, so the page still reads in the group's order.
    if (!AddCell(i, !forward)) break;
    i += forward ? 1 : -1;
  }
  if (forward) return index;
  // The loop stopped one step before the first cell. With room for 6, starting backward at 9 adds
  // 9 down to 4, leaves i at 3 and returns 4. Starting at 3 adds 3 down to 0, leaves i at -1 and
  // gives 0; objects 4 and 5 then fill the page.
  const int first = i + 1;
  // A page reached backward at the group's start is filled up forward, so that it is a full page.
  if (first == 0)
    for (int j = index + 1; j < count; ++j)
      if (!AddCell(j, false)) break;
  return first;
}

int CGroupVerificationView::GetColumnCount() const {
  // Before the first cell is added the width is 0, and one column avoids dividing by it.
  if (m_cellSize.cx <= 0) return 1;
  // The 6 pixels are the margin of 3 that LayoutCells puts at the left, taken for both sides. A
  // client 406 wide with cells 100 wide gives 400 / 100 = 4 columns.
  return std::max(1, (GetClientRect().Width() - 6) / m_cellSize.cx);
}

void CGroupVerificationView::LayoutCells() {
  // Cells run left to right, then down. With 4 columns and cells of 50 by 30, cell 6 is in column
  // 2 of row 1 and starts at (103, 33). The keyboard movement in OnKeyDown relies on the same
  // order and column count.
  const int columns = GetColumnCount();
  for (size_t i = 0; i < m_cells.size(); ++i) {
    const int column = int(i) % columns, row = int(i) / columns;
    const Qel::CPoint topLeft(column * m_cellSize.cx + 3, row * m_cellSize.cy + 3);
    m_cells[i]->SetRect(Qel::CRect(topLeft, m_cellSize));
  }
  Invalidate(false);
}

void CGroupVerificationView::LoadCurrentGroup() {
  // Everything tied to the former group is dropped first. The cell size goes too, or large cells
  // of the last group would limit how many of the new ones fit.
  m_pageStart = 0;
  m_cells.clear();
  m_cellSize = Qel::CSize();
  m_focus = -1;
  m_anchor = -1;
  if (Group() && Group()->GetObjectCount() > 0) {
    FillPage(0, true);
    LayoutCells();
    FocusCell(0);
    SelectOnly(0);
  }
  // A new group is read from its start, so OnIdleUpdate prepares the images after this page first.
  m_pagingForward = true;
  if (IsWindow()) SetFocus();
}

void CGroupVerificationView::RebuildPage() {
  // Builds the page anew from the same m_pageStart after a change of window size, zoom or page
  // start. Cells are matched by their objects, not by index, because a different number of cells
  // may fit afterwards.
  if (!Group() || !IsWindow()) return;
  // The selection, anchor and focus are read from the old cells, so this must happen before they
  // are cleared.
  const CObjects selected = SelectedObjects();
  IVerificationObject* anchor =
      m_anchor >= 0 && m_anchor < GetCellCount() ? m_cells[size_t(m_anchor)]->GetObject() : nullptr;
  IVerificationObject* focused =
      m_focus >= 0 && m_focus < GetCellCount() ? m_cells[size_t(m_focus)]->GetObject() : nullptr;
  // The objects stay alive while the group is held; the cells only point at them.
  m_cells.clear();
  m_cellSize = Qel::CSize();
  // The group may have fewer objects than before; a start beyond its end falls back to the first
  // page.
  if (m_pageStart >= Group()->GetObjectCount()) m_pageStart = 0;
  if (Group()->GetObjectCount() > 0) FillPage(m_pageStart, true);
  LayoutCells();
  // An anchor whose object is no longer on the page stays -1, and the next range then starts from
  // a new cell. The focus instead falls back to the first cell, since the keys do nothing without
  // one.
  m_anchor = -1;
  m_focus = -1;
  for (size_t i = 0; i < m_cells.size(); ++i) {
    IVerificationObject* object = m_cells[i]->GetObject();
    bool isSelected = false;
    for (int k = 0; k < selected.GetSize(); ++k)
      if (dynamic_cast<IVerificationObject*>(selected[k].Get()) == object) isSelected = true;
    m_cells[i]->SetSelected(isSelected);
    if (object == anchor) m_anchor = int(i);
    if (object == focused) m_focus = int(i);
  }
  if (m_focus < 0 && !m_cells.empty()) m_focus = 0;
}

void CGroupVerificationView::ShowPageFrom(int index) {
  IVerificationGroup* group = Group();
  // An empty group has no valid index, so callers must make sure that there is an object to start
  // from.
  if (!group || index < 0 || index >= group->GetObjectCount()) Qel::GenerateInternalError(groupViewSource, __LINE__);
  // The direction follows the last turn and tells OnIdleUpdate on which side to prepare images. An
  // unchanged start keeps the direction.
  if (index > m_pageStart) m_pagingForward = true;
  if (index < m_pageStart) m_pagingForward = false;
  m_pageStart = index;
  RebuildPage();
  // RebuildPage has carried over the old selection; a turned page starts with its first cell
  // alone, so this must come after it.
  FocusCell(0);
  SelectOnly(0);
  // At either end only one side has objects left, whatever the last turn was. In a group of 20
  // with 6 cells to a page, a page from 14 ends at 14 + 6 = 20, so the direction becomes backward.
  if (m_pageStart == 0)
    m_pagingForward = true;
  else if (m_pageStart + GetCellCount() == group->GetObjectCount())
    m_pagingForward = false;
}

void CGroupVerificationView::OnNextPage() {
  IVerificationGroup* group = Group();
  if (!group || m_cells.empty()) return;
  // The next page starts right after the last cell shown, as pages can differ in length. After the
  // last object the session moves to the neighbouring group.
  if (m_pageStart + GetCellCount() < group->GetObjectCount())
    ShowPageFrom(m_pageStart + GetCellCount());
  else
    m_session->GoToNeighbourGroup(true);
}

void CGroupVerificationView::OnUpdateNextPage(Wex::CCmdUI* ui) {
  IVerificationGroup* group = Group();
  // Within the group the command is free; leaving the group by it requires that the session
  // regards the group as verified.
  ui->Enable(group && !m_cells.empty() &&
             (m_pageStart + GetCellCount() < group->GetObjectCount() || m_session->IsCurrentGroupVerified()));
}

void CGroupVerificationView::OnPreviousPage() {
  if (!Group() || m_cells.empty()) return;
  if (m_pageStart == 0) {
    // The first group has nothing before it, and an index below 0 means the group was not found.
    if (m_session->IndexOfGroup(Group()) <= 0) return;
    m_session->GoToNeighbourGroup(false);
    // The session may now stand on a group of another kind, for which this view has no page to
    // build.
    if (!Group()) return;
    // One past the last object, so that the backward fill below begins with the last one: 10
    // objects give a start of 10 and a fill from 9.
    m_pageStart = Group()->GetObjectCount();
  }
  m_cells.clear();
  m_cellSize = Qel::CSize();
  // Filled backward from the object just before the old page, since where the page starts depends
  // on how many cells fit. Near the start of the group the page is completed forward and can
  // repeat objects of the page just left: with room for 6 and a start of 4, it shows 0 to 5.
  m_pageStart = FillPage(m_pageStart - 1, false);
  LayoutCells();
  m_anchor = -1;
  FocusCell(0);
  SelectOnly(0);
  m_pagingForward = false;
}

void CGroupVerificationView::OnUpdatePreviousPage(Wex::CCmdUI* ui) {
  // Unlike the next-page command, going back to an earlier group does not ask whether this one is
  // verified.
  ui->Enable(Group() && !m_cells.empty() && (m_pageStart > 0 || m_session->IndexOfGroup(Group()) > 0));
}

void CGroupVerificationView::SelectObjects(const CObjects& objects) {
  IVerificationGroup* group = Group();
  // The first object decides which page is shown; the others are selected only as far as they lie
  // on that page. If the first is not in the group, neither page nor selection changes.
  if (!group || objects.GetSize() == 0 || m_cells.empty()) return;
  int index = -1;
  for (int i = 0; i < group->GetObjectCount(); ++i)
    if (group->GetObject(i) == dynamic_cast<IVerificationObject*>(objects[0].Get())) index = i;
  if (index < 0) return;
  // Whole pages are turned, as the person would turn them.
  while (index < m_pageStart && !m_cells.empty()) {
    // A turn that leaves the start where it was would repeat endlessly, so the loop gives up then.
    // The index is below m_pageStart here, thus the start is above 0 and OnPreviousPage stays
    // within the group.
    const int before = m_pageStart;
    OnPreviousPage();
    if (m_pageStart == before) break;
  }
  while (index >= m_pageStart + GetCellCount() && !m_cells.empty()) {
    const int before = m_pageStart;
    // The index is at or beyond this start and inside the group, so ShowPageFrom gets a valid
    // index.
    ShowPageFrom(m_pageStart + GetCellCount());
    if (m_pageStart == before) break;
  }
  // Done last, because each page turn selects the first cell of its page.
  for (size_t i = 0; i < m_cells.size(); ++i) {
    bool isSelected = false;
    for (int k = 0; k < objects.GetSize(); ++k)
      if (dynamic_cast<IVerificationObject*>(objects[k].Get()) == m_cells[i]->GetObject()) isSelected = true;
    m_cells[i]->SetSelected(isSelected);
  }
}

// ---- selection and focus

void CGroupVerificationView::FocusCell(int index) {
  // Callers may focus cell 0 without asking whether the page has cells. On an empty page this only
  // clears the focus; any other index outside the page is an internal error.
  if (m_cells.empty()) {
    m_focus = -1;
    return;
  }
  if (index < 0 || index >= GetCellCount()) Qel::GenerateInternalError(groupViewSource, __LINE__);
  const int old = m_focus;
  m_focus = index;
  // The old focus can stem from a longer page, so it is checked against the present cells before
  // it is repainted.
  if (old >= 0 && old < GetCellCount()) m_cells[size_t(old)]->Invalidate();
  m_cells[size_t(index)]->Invalidate();
  SetContextFromCell(index);
}

void CGroupVerificationView::SelectOnly(int index) {
  for (size_t i = 0; i < m_cells.size(); ++i) m_cells[i]->SetSelected(int(i) == index);
  // The single cell becomes the start of the next Shift range.
  m_anchor = index;
}

void CGroupVerificationView::SelectRange(int from, int to, bool keepOthers) {
  // The ends may come in either order: from 5 to 2 selects cells 2 to 5. The anchor is left alone,
  // so repeated Shift steps extend or shrink the range around the same cell. With keepOthers,
  // cells outside the range stay as they were.
  const int low = std::min(from, to), high = std::max(from, to);
  for (size_t i = 0; i < m_cells.size(); ++i) {
    const bool inside = int(i) >= low && int(i) <= high;
    if (inside)
      m_cells[i]->SetSelected(true);
    else if (!keepOthers)
      m_cells[i]->SetSelected(false);
  }
}

std::vector<int> CGroupVerificationView::SelectedCells() const {
  // The result is in page order; OnToggle and OnUpdateSetState take its first entry as the model
  // for the whole selection.
  std::vector<int> result;
  for (size_t i = 0; i < m_cells.size(); ++i)
    if (m_cells[i]->IsSelected()) result.push_back(int(i));
  return result;
}

CGroupVerificationView::CObjects CGroupVerificationView::SelectedObjects() const {
  CObjects objects;
  for (int i : SelectedCells()) objects.Add(Qel::CPtr<Qel::IObject>(m_cells[size_t(i)]->GetObject()));
  return objects;
}

int CGroupVerificationView::CellAt(const Qel::CPoint& point) const {
  for (size_t i = 0; i < m_cells.size(); ++i)
    if (m_cells[i]->GetRect().PtInRect(point)) return int(i);
  return -1;
}

void CGroupVerificationView::SetContextFromCell(int index) {
  CVerificationFrame* frame = Frame();
  // Also called with -1, for instance when the mouse leaves while nothing has the focus; the frame
  // then keeps its context.
  if (!frame || index < 0 || index >= GetCellCount()) return;
  IGroupVerificationObject* object = m_cells[size_t(index)]->GetObject();
  // Only the size of the region is passed on, moved to the origin: a region from (40, 20) to (140,
  // 60) becomes (0, 0) to (100, 40).
  const Qel::CRect region = object->GetRegionRect();
  frame->SetContextObject(object, Qel::CRect(0, 0, region.Width(), region.Height()));
}

// ---- changes

void CGroupVerificationView::ApplyToSelection(int state, char16_t character, bool setCharacter) {
  // The common path for typed characters, toggling and the state commands. With setCharacter only
  // the character is used and the state is ignored; otherwise it is the other way round. Without
  // an undo stack nothing is changed.
  IUndoStack* stack = m_session->GetUndoStack();
  const std::vector<int> cells = SelectedCells();
  if (!stack || cells.empty()) return;
  const CObjects selection = SelectedObjects();
  // The step is opened before the first object changes and committed after the last, so that undo
  // takes back the change of the whole selection at once.
  CSelectionUndoStep step(stack, GetTopLevelParent(), selection);
  for (int i : cells) {
    IGroupVerificationObject* object = m_cells[size_t(i)]->GetObject();
    if (setCharacter)
      object->SetCharacter(character);
    else
      object->SetVerifyState(state);
    m_cells[size_t(i)]->Invalidate();
  }
  step.Commit(selection, false);
}

void CGroupVerificationView::OnSetState(Wex::UINT id) {
  if (!m_session->GetUndoStack() || SelectedCells().empty()) return;
  ApplyToSelection(StateOfStateCommand(id), 0, false);
}

void CGroupVerificationView::OnUpdateSetState(Wex::CCmdUI* ui) {
  const std::vector<int> cells = SelectedCells();
  bool enable = m_session->GetUndoStack() && !cells.empty();
  if (enable) {
    // Setting a state is offered while at least one selected cell does not have it yet. Deleting
    // is further barred when the first selected cell is a check box.
    const int state = StateOfStateCommand(ui->m_nID);
    bool allShare = true;
    for (int i : cells)
      if (m_cells[size_t(i)]->GetObject()->GetVerifyState() != state) allShare = false;
    enable = !allShare;
    if (enable && state == FormsController::VS_Deleted)
      enable = !IsCheckBoxCharacter(m_cells[size_t(cells.front())]->GetObject()->GetCharacter());
  }
  ui->Enable(enable);
}

void CGroupVerificationView::OnToggle() {
  const std::vector<int> cells = SelectedCells();
  if (!m_session->GetUndoStack() || cells.empty()) return;
  // The state shared by the selection, or -1 when the cells differ. A mixed selection thus reaches
  // the default branch and becomes rejected as a whole.
  int common = m_cells[size_t(cells.front())]->GetObject()->GetVerifyState();
  for (int i : cells)
    if (m_cells[size_t(i)]->GetObject()->GetVerifyState() != common) common = -1;
  const char16_t character = m_cells[size_t(cells.front())]->GetObject()->GetCharacter();
  const bool checkBox = IsCheckBoxCharacter(character);
  switch (common) {
  case FormsController::VS_Initial:
  case FormsController::VS_Confirmed:
    // A check box is toggled by its value, not its state, and every selected cell gets the
    // opposite of the first one's value. Other characters go from initial or confirmed to
    // rejected, and from rejected to confirmed on the next toggle.
    if (checkBox)
      ApplyToSelection(0, character == 0 ? char16_t(0xFFFF) : char16_t(0), true);
    else
      ApplyToSelection(FormsController::VS_Rejected, 0, false);
    break;
  case FormsController::VS_Rejected:
    ApplyToSelection(checkBox ? FormsController::VS_Initial : FormsController::VS_Confirmed, 0, false);
    break;
  default:
    ApplyToSelection(FormsController::VS_Rejected, 0, false);
    break;
  }
}

void CGroupVerificationView::OnUpdateToggle(Wex::CCmdUI* ui) {
  ui->Enable(m_session->GetUndoStack() && !SelectedCells().empty());
}

void CGroupVerificationView::OnPageState(Wex::UINT id) {
  IVerificationGroup* group = Group();
  IUndoStack* stack = m_session->GetUndoStack();
  if (!stack || !group || m_cells.empty()) return;
  // Decides only the cells of this page that are still initial, then moves on to the first initial
  // object of the group.
  const int state = StateOfPageCommand(id);
  {
    // The block closes the undo step before the page is turned, because turning it replaces the
    // cells and the selection.
    const CObjects selection = SelectedObjects();
    CSelectionUndoStep step(stack, GetTopLevelParent(), selection);
    for (auto& cell : m_cells) {
      // A decision already made on a single cell survives the page command: confirming a page with
      // one rejected cell leaves that cell rejected.
      if (cell->GetObject()->GetVerifyState() != FormsController::VS_Initial && state != FormsController::VS_Initial)
        continue;
      cell->GetObject()->SetVerifyState(state);
      cell->Invalidate();
    }
    step.Commit(selection, false);
  }
  if (state == FormsController::VS_Initial) return;
  for (int i = 0; i < group->GetObjectCount(); ++i)
    if (group->GetObject(i)->GetVerifyState() == FormsController::VS_Initial) {
      // The search starts at the group's beginning, so objects skipped earlier come up again. The
      // page begins exactly at the object found, which need not be where a page began before.
      ShowPageFrom(i);
      return;
    }
  // Reached only when no object of the group is initial any more.
  m_session->GoToNeighbourGroup(true);
}

void CGroupVerificationView::OnUpdatePageState(Wex::CCmdUI* ui) {
  ui->Enable(m_session->GetUndoStack() && Group() && !m_cells.empty());
}

void CGroupVerificationView::OnUndoRedo(Wex::UINT id) {
  IUndoStack* stack = m_session->GetUndoStack();
  if (!stack) return;
  if (id == ID_EDIT_UNDO && stack->CanUndo()) stack->Undo();
  if (id == ID_EDIT_REDO && stack->CanRedo()) stack->Redo();
  Invalidate(false);
}

void CGroupVerificationView::OnUpdateUndo(Wex::CCmdUI* ui) {
  ui->Enable(m_session->GetUndoStack() && m_session->GetUndoStack()->CanUndo());
}

void CGroupVerificationView::OnUpdateRedo(Wex::CCmdUI* ui) {
  ui->Enable(m_session->GetUndoStack() && m_session->GetUndoStack()->CanRedo());
}

void CGroupVerificationView::OnSelectAll() {
  for (auto& cell : m_cells) cell->SetSelected(true);
}

void CGroupVerificationView::OnUpdateSelectAll(Wex::CCmdUI* ui) { ui->Enable(Group() && !m_cells.empty()); }

// ---- magnifier

void CGroupVerificationView::OnMagnifier() {
  if (m_cells.empty() || m_focus < 0) return;
  const CVerificationObjectControl& cell = *m_cells[size_t(m_focus)];
  IGroupVerificationObject* object = cell.GetObject();
  const QImage bitmap = object->GetImageBitmap();
  const Qel::CRect sourceRect(0, 0, bitmap.width(), bitmap.height());
  const Qel::CRect markRect = object->GetCharRect();
  // The character's top-left as the cell shows it, on the screen.
  const Qel::CRect symbol = object->GetSymbolRect();
  // The position is built in client coordinates, the cell's image origin plus the symbol's offset
  // at the cell's scale, and only then turned into screen coordinates. Each direction uses its own
  // image resolution, since the two may differ.
  Qel::CPoint at = cell.GetImageOrigin();
  const QImage symbolImage = object->GetSymbolImage();
  at.x += ScaleImageLength(symbol.left, cell.GetScale(), VerificationImageResolution(symbolImage, Qt::Horizontal));
  at.y += ScaleImageLength(symbol.top, cell.GetScale(), VerificationImageResolution(symbolImage, Qt::Vertical));
  ClientToScreen(&at);
  const Qel::rational scale = cell.GetScale();
  CContextPopupFrame popup(object, sourceRect, markRect, scale.Numerator(), scale.Denominator());
  if (!popup.Create(this, at.x, at.y)) return;
  // The popup lives on this method's stack and m_magnifier points at it only while the modal loop
  // runs; it must be cleared before the return, or it would dangle.
  m_magnifier = &popup;
  popup.RunModal(true);
  m_magnifier = nullptr;
  // The popup's window may already be gone when the loop ends, so it is destroyed only if it still
  // exists.
  if (popup.IsWindow()) popup.DestroyWindow();
}

void CGroupVerificationView::OnUpdateMagnifier(Wex::CCmdUI* ui) { ui->Enable(!m_cells.empty()); }

// ---- messages

Wex::LRESULT CGroupVerificationView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  const Qel::CRect client = GetClientRect();
  // An empty client would give a null image, on which QPainter cannot work.
  if (client.IsRectEmpty()) return 0;
  // Drawn off screen first: the raster operations of the cells need a plain bitmap under them.
  QImage buffer(client.Width(), client.Height(), QImage::Format_RGB32);
  buffer.fill(Qel::CCacheSetupColor::FromColorRef(VerificationSettings().FieldsBackColor));
  {
    QPainter painter(&buffer);
    // Only cells touching the area to be repainted are drawn; without a paint event the whole
    // client counts.
    const QRect update = CurrentPaintEvent() ? CurrentPaintEvent()->rect() : client.Q();
    for (size_t i = 0; i < m_cells.size(); ++i)
      if (m_cells[i]->GetRect().Q().intersects(update)) m_cells[i]->Draw(painter, int(i) == m_focus);
  }
  dc.GetPainter()->drawImage(0, 0, buffer);
  return 0;
}

Wex::LRESULT CGroupVerificationView::OnSize(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  // The base class handles the size first. The page is then rebuilt, since the client size decides
  // both how many cells fit and how many columns there are.
  CScaledView::OnSize(message, wParam, lParam, handled);
  handled = true;
  RebuildPage();
  return 0;
}

// The zoom changes the size at which cells are laid out, so the page may hold more or fewer of
// them.
void CGroupVerificationView::OnZoomChanged() { RebuildPage(); }

Wex::LRESULT CGroupVerificationView::OnChar(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  // Enter, for instance, arrives here as character 13 and is dropped, whereas A, 65, replaces the
  // character of every selected cell. Values above 0xFFFF are dropped because they would be cut
  // short in a char16_t.
  if (!m_session->GetUndoStack() || !IsCorrectionCharacter(unsigned(wParam))) return 0;
  ApplyToSelection(FormsController::VS_Corrected, char16_t(wParam), true);
  return 0;
}

Wex::LRESULT CGroupVerificationView::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  if (m_cells.empty() || !m_session->GetUndoStack() || m_focus < 0) {
    handled = false;
    return 0;
  }
  const int columns = GetColumnCount();
  const int count = GetCellCount();
  const bool ctrl = Wex::GetKeyState(Wex::VK_CONTROL) < 0;
  const bool shift = Wex::GetKeyState(Wex::VK_SHIFT) < 0;
  const int f = m_focus;
  // Stays -1 at an edge of the page: the focus then remains where it is, and the arrow keys do not
  // turn pages.
  int target = -1;
  switch (int(wParam)) {
  case Wex::VK_UP:
    if (f >= columns) target = f - columns;
    break;
  case Wex::VK_DOWN:
    // The cell below must exist. With 10 cells in 4 columns, Down moves from 5 to 9 but does
    // nothing at 6, as there is no cell 10.
    if (f < count - columns) target = f + columns;
    break;
  case Wex::VK_LEFT:
    if (f > 0) target = f - 1;
    break;
  case Wex::VK_RIGHT:
    if (f < count - 1) target = f + 1;
    break;
  case Wex::VK_HOME:
    // Without Ctrl, Home and End stay in the row: in 4 columns, cell 5 goes to 4 or 7. In a short
    // last row End stops at the last cell, so with 10 cells cell 8 goes to 9, not 11.
    target = ctrl ? 0 : f - f % columns;
    break;
  case Wex::VK_END:
    target = ctrl ? count - 1 : std::min(count - 1, f - f % columns + columns - 1);
    break;
  default:
    handled = false;
    return 0;
  }
  if (target >= 0) MoveByKey(target, shift, ctrl);
  return 0;
}

void CGroupVerificationView::MoveByKey(int target, bool shift, bool ctrl) {
  // With Shift the range runs from the anchor to the target, and Ctrl keeps the cells outside it.
  // Without Shift the selection follows the focus, whether or not Ctrl is down.
  if (shift) {
    if (m_anchor < 0) m_anchor = target;
    SelectRange(m_anchor, target, ctrl);
  } else {
    SelectOnly(target);
  }
  FocusCell(target);
}

bool CGroupVerificationView::PreTranslateMessage(Wex::MSG* msg) {
  // A held Enter acts once: its repeats are swallowed until the key comes up.
  if (msg->message == Wex::WM_KEYDOWN && msg->wParam == Wex::VK_RETURN) {
    // Returning true ends the message here, so neither a shortcut nor the view sees the repeat.
    if (m_enterDown) return true;
    m_enterDown = true;
  } else if (msg->message == Wex::WM_KEYUP && msg->wParam == Wex::VK_RETURN) {
    m_enterDown = false;
  }
  return CScaledView::PreTranslateMessage(msg);
}

bool CGroupVerificationView::IsEnterHeld(bool repeat) {
  // The first press returns false and starts the hold; further calls return true until the key is
  // released or the view loses the focus. A repeat counts as held even if its first press was not
  // seen here.
  if (m_enterDown || repeat) return true;
  m_enterDown = true;
  return false;
}

Wex::LRESULT CGroupVerificationView::OnKeyUp(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  // Clears the hold for releases that reach the window, and leaves the key to further handling.
  if (wParam == Wex::VK_RETURN) m_enterDown = false;
  handled = false;
  return 0;
}

Wex::LRESULT CGroupVerificationView::OnLButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  SetFocus();
  const int cell = CellAt(Wex::PointFromLParam(lParam));
  if (cell < 0) {
    // A click beside the cells clears the selection but keeps the focus, so the arrow keys go on
    // from the same cell.
    for (auto& c : m_cells) c->SetSelected(false);
    return 0;
  }
  const bool ctrl = (wParam & Wex::MK_CONTROL) != 0, shift = (wParam & Wex::MK_SHIFT) != 0;
  FocusCell(cell);
  if (ctrl && !shift) {
    m_anchor = cell;
    m_cells[size_t(cell)]->SetSelected(!m_cells[size_t(cell)]->IsSelected());
    // A cell just taken out of the selection cannot stay the anchor; the first cell still selected
    // takes over, or none.
    if (!m_cells[size_t(cell)]->IsSelected()) {
      const std::vector<int> selected = SelectedCells();
      m_anchor = selected.empty() ? -1 : selected.front();
    }
  } else if (shift && m_anchor >= 0) {
    SelectRange(m_anchor, cell, ctrl);
  } else {
    // A plain click both selects and toggles, so one click rejects an initial character. Clicks
    // with Ctrl, or with Shift while there is an anchor, only change the selection.
    SelectOnly(cell);
    OnToggle();
  }
  return 0;
}

Wex::LRESULT CGroupVerificationView::OnRButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  SetFocus();
  // With the capture, the moves and the release of a right drag reach this view even outside its
  // window. OnMouseMove and OnRButtonUp take the capture as the sign that a right press is in
  // progress.
  SetCapture();
  m_rightDrag = false;
  const int cell = CellAt(Wex::PointFromLParam(lParam));
  if (cell < 0) return 0;
  const bool ctrl = (wParam & Wex::MK_CONTROL) != 0, shift = (wParam & Wex::MK_SHIFT) != 0;
  FocusCell(cell);
  if (ctrl && !shift) {
    m_anchor = cell;
    m_cells[size_t(cell)]->SetSelected(!m_cells[size_t(cell)]->IsSelected());
  } else if (shift && m_anchor >= 0) {
    // A cell that is already selected leaves the selection as it is, so that the menu can act on
    // all selected cells. Unlike the left button, nothing is toggled.
    SelectRange(m_anchor, cell, ctrl);
  } else if (!m_cells[size_t(cell)]->IsSelected()) {
    SelectOnly(cell);
  }
  return 0;
}

Wex::LRESULT CGroupVerificationView::OnRButtonUp(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  // The capture is gone if the view lost the focus since the press; the release then belongs to no
  // press of this view.
  if (Wex::CWindow::GetCapture() != GetSafeHwnd()) return 0;
  Wex::CWindow::ReleaseCapture();
  // A drag or a click with Ctrl or Shift was meant to select, so no menu follows.
  if (m_rightDrag || (wParam & (Wex::MK_CONTROL | Wex::MK_SHIFT))) return 0;
  ShowContextMenu(Wex::PointFromLParam(lParam));
  return 0;
}

void CGroupVerificationView::ShowContextMenu(const Qel::CPoint& clientPoint) {
  Qel::CPoint at = clientPoint;
  ClientToScreen(&at);
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_GROUP_VERIFICATION_OBJECT_LOCAL");
  // The top-level frame owns the menu if there is one, otherwise the view does.
  auto* owner = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent()));
  menu.TrackPopupMenu(0, at, owner ? owner : this);
}

Wex::LRESULT CGroupVerificationView::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  TrackMouseLeave();
  const Qel::CPoint point = Wex::PointFromLParam(lParam);
  const int cell = CellAt(point);
  if (Wex::CWindow::GetCapture() == GetSafeHwnd() && cell >= 0 && cell != m_focus && m_focus >= 0) {
    // The first move onto another cell makes the pressed cell the anchor. The focus stays on that
    // cell during the drag, and the range runs from it to the cell under the pointer.
    if (!m_rightDrag) m_anchor = m_focus;
    m_rightDrag = true;
    SelectRange(m_anchor, cell, false);
  }
  // Windows can send a move although the pointer stands still, for instance after windows change.
  // Without this check such a message would replace the context that the keyboard has just set.
  if (point == m_lastMousePoint) return 0;
  m_lastMousePoint = point;
  SetContextFromCell(cell >= 0 ? cell : m_focus);
  return 0;
}

Wex::LRESULT CGroupVerificationView::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  // No real position equals this one, so entering again at the same point counts as a move. The
  // context goes back to the focused cell.
  m_lastMousePoint = Qel::CPoint(INT_MIN, INT_MIN);
  SetContextFromCell(m_focus);
  return 0;
}

Wex::LRESULT CGroupVerificationView::OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // The release of a held Enter will go to another window; if the hold stayed, the next Enter here
  // would be swallowed. Giving up the capture also ends a right drag.
  m_enterDown = false;
  if (Wex::CWindow::GetCapture() == GetSafeHwnd()) Wex::CWindow::ReleaseCapture();
  handled = false;
  return 0;
}

// ---- idle

void CGroupVerificationView::OnIdleUpdate() {
  Wex::CFrameWindow::OnIdleUpdate();
  IVerificationGroup* group = Group();
  if (!group || m_cells.empty()) return;
  // The engine cuts the next images while the person looks at this page; new input stops it at once.
  const int count = group->GetObjectCount();
  // Starts just outside the page: a page from 12 with 6 cells begins at 18 going forward and at 11
  // going backward. The loop ends at PrefetchLimit objects or at the end of the group.
  int index = m_pagingForward ? m_pageStart + GetCellCount() : m_pageStart - 1;
  const int step = m_pagingForward ? 1 : -1;
  for (int done = 0; done < PrefetchLimit && index >= 0 && index < count; ++done, index += step) {
    if (IsInputPending()) break;
    // The image itself is not used here; the call is made so that the engine has done its work
    // before the page is turned.
    if (auto* object = dynamic_cast<IGroupVerificationObject*>(group->GetObject(index))) object->GetSymbolImage();
  }
}
