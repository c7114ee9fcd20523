// The window of the definition pages tab: painting of the bands, cells and the annex band, the mouse and the
// keyboard, in-place editing of section names and counts, dragging the selection and taking drops.

#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"

#include "Explorer/Base/ExplorerFrame.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "Views/ThumbnailObjectWrappers.h"
#include "WexGdi.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolTip>
#include <algorithm>

using namespace FormsController;

namespace {

QColor Sys(int index) { return Wex::ToQColor(Wex::GetSysColor(index)); }

// The width and height form is used because QRect::right() is left + width - 1, while the right
// edge of a Qel::CRect lies one past the last pixel.
QRect ToQ(const Qel::CRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

Qel::CPoint ToCPoint(const QPoint& p) { return Qel::CPoint(p.x(), p.y()); }

// Adds the width to the left edge instead of taking r.right(), so that a rectangle comes back
// unchanged from ToQ: (10, 20, 110, 70) becomes a QRect 100 by 50 whose right() is 109, and here
// 110 and 70 again.
Qel::CRect FromQ(const QRect& r) { return Qel::CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

// Zero stands for a key that does not move the focus; OnKeyDown then reports the message as not
// handled.
int QtKeyOf(Wex::WPARAM vk) {
  switch (vk) {
  case Wex::VK_LEFT:
    return Qt::Key_Left;
  case Wex::VK_RIGHT:
    return Qt::Key_Right;
  case Wex::VK_UP:
    return Qt::Key_Up;
  case Wex::VK_DOWN:
    return Qt::Key_Down;
  case Wex::VK_HOME:
    return Qt::Key_Home;
  case Wex::VK_END:
    return Qt::Key_End;
  case Wex::VK_PRIOR:
    return Qt::Key_PageUp;
  case Wex::VK_NEXT:
    return Qt::Key_PageDown;
  default:
    return 0;
  }
}

// An in-place editor that reports Enter, Escape and the loss of the keyboard focus.
class CInPlaceEdit : public QLineEdit {
public:
  explicit CInPlaceEdit(QWidget* parent) : QLineEdit(parent) { setFrame(true); }
  // A shown editor with the keyboard focus, over a client rectangle of its parent.
  static CInPlaceEdit* Open(QWidget* parent, const QFont& font, const QString& text, int maxLength, const QRect& rect) {
    auto* edit = new CInPlaceEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setFont(font);
    edit->setText(text);
    edit->setGeometry(rect);
    edit->show();
    edit->setFocus();
    return edit;
  }
  // The handler gets true when the text is to be kept (Enter, loss of focus, EndEditors) and false
  // when it is dropped. It runs before the editor is hidden, so CommitRename and CommitCount can
  // still read the text from it.
  void SetDone(std::function<void(bool)> done) { m_done = std::move(done); }
  // Left at the start or Right at the end of an unchanged text leaves the editor (forward for Right).
  void SetLeave(std::function<void(bool)> leave) { m_leave = std::move(leave); }
  // Reports once; the editor then goes when control is back in the loop.
  void Finish(bool apply) {
    if (m_finished) return;
    // Set before the handler runs, because the handler may show a message and hide() may move the
    // focus. Either can bring focusOutEvent back into Finish, which would otherwise commit a
    // second time.
    m_finished = true;
    if (m_done) m_done(apply);
    hide();
    // Finish runs inside the editor's own key and focus handlers, so deleting the object at once
    // would pull it away from under them.
    deleteLater();
  }

protected:
  void keyPressEvent(QKeyEvent* event) override {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool left = event->key() == Qt::Key_Left && cursorPosition() == 0;
    const bool right = event->key() == Qt::Key_Right && cursorPosition() == text().size();
    // Once the text was changed or part of it is selected, the arrows keep their normal meaning.
    // The rename editor sets no leave handler, so there they only move the cursor.
    if (m_leave && !isModified() && !hasSelectedText() && (left || right)) {
      // The handler is copied so that the call below does not depend on the editor. Finish comes
      // first, since the handler moves the focus and the loss of focus would otherwise count as a
      // wish to keep the text.
      const std::function<void(bool)> leave = m_leave;
      Finish(false);
      leave(right);
      return;
    }
    if (enter || event->key() == Qt::Key_Escape) {
      // The view takes the keyboard back.
      QWidget* view = parentWidget();
      // The editor is finished before the focus moves. The focusOutEvent that follows then finds
      // m_finished set, and Escape does not turn into a commit.
      Finish(enter);
      if (view) view->setFocus();
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
  // A click elsewhere keeps what was typed, just as Enter does. After Escape or a leave by arrow
  // this call has no effect, because the editor is already finished.
  void focusOutEvent(QFocusEvent* event) override {
    QLineEdit::focusOutEvent(event);
    Finish(true);
  }

private:
  std::function<void(bool)> m_done, m_leave;
  bool m_finished = false;
};

// A redraw scope of the view: selection and focus changes inside it repaint only what they changed.
class CViewRedrawScope {
public:
  // The depth is raised before m_scope is built, and members go in reverse order, so it is lowered
  // only after m_scope has been destroyed. Swapping the two members would run the scope's start
  // and end outside the counted range.
  CViewRedrawScope(IThumbnailRedrawSite* site, int& depth) : m_depth(++depth), m_scope(site) {}
  ~CViewRedrawScope() = default;

private:
  // Keeping the count in a member of its own also lowers it again when the constructor of m_scope
  // throws, as ~CViewRedrawScope would not run then.
  struct CDepth {
    explicit CDepth(int& depth) : value(depth) {}
    ~CDepth() { --value; }
    int& value;
  };
  CDepth m_depth;
  CThumbnailRedrawScope m_scope;
};

}  // namespace

// The backward and up commands share one handler and one state check, as do forward and down.
// WM_NULL is no input here: it carries the next step of image loading, see OnNull.
WEX_MESSAGE_MAP(CTemplateThumbnailView, Wex::CScrollFrameWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CTemplateThumbnailView::OnPaint),
                 Wex::MapMessage(Wex::WM_SIZE, &CTemplateThumbnailView::OnSize),
                 Wex::MapMessage(Wex::WM_MOUSEWHEEL, &CTemplateThumbnailView::OnMouseWheel),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CTemplateThumbnailView::OnLButtonDown),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CTemplateThumbnailView::OnMouseMove),
                 Wex::MapMessage(Wex::WM_LBUTTONUP, &CTemplateThumbnailView::OnLButtonUp),
                 Wex::MapMessage(Wex::WM_TIMER, &CTemplateThumbnailView::OnTimer),
                 Wex::MapMessage(Wex::WM_LBUTTONDBLCLK, &CTemplateThumbnailView::OnLButtonDblClk),
                 Wex::MapMessage(Wex::WM_RBUTTONDOWN, &CTemplateThumbnailView::OnRButtonDown),
                 Wex::MapMessage(Wex::WM_RBUTTONUP, &CTemplateThumbnailView::OnRButtonUp),
                 Wex::MapMessage(Wex::WM_KEYDOWN, &CTemplateThumbnailView::OnKeyDown),
                 Wex::MapMessage(Wex::WM_SETFOCUS, &CTemplateThumbnailView::OnSetFocus),
                 Wex::MapMessage(Wex::WM_KILLFOCUS, &CTemplateThumbnailView::OnKillFocus),
                 Wex::MapMessage(Wex::WM_NULL, &CTemplateThumbnailView::OnNull),
                 Wex::MapCommand(ID_REPLACE_PAGE_IMAGE, &CTemplateThumbnailView::OnReplaceImageCommand),
                 Wex::MapUpdateUI(ID_REPLACE_PAGE_IMAGE, &CTemplateThumbnailView::OnUpdateReplaceImage),
                 Wex::MapCommand(ID_EDIT_DELETE, &CTemplateThumbnailView::OnDeleteCommand),
                 Wex::MapUpdateUI(ID_EDIT_DELETE, &CTemplateThumbnailView::OnUpdateDelete),
                 Wex::MapCommand(ID_EDIT_SELECT_ALL, &CTemplateThumbnailView::OnSelectAllCommand),
                 Wex::MapCommand(ID_RENAME_SECTION, &CTemplateThumbnailView::OnRenameCommand),
                 Wex::MapUpdateUI(ID_RENAME_SECTION, &CTemplateThumbnailView::OnUpdateRename),
                 Wex::MapCommand(ID_MOVE_BACKWARD, &CTemplateThumbnailView::OnMoveBackwardCommand),
                 Wex::MapCommand(ID_MOVE_UP, &CTemplateThumbnailView::OnMoveBackwardCommand),
                 Wex::MapUpdateUI(ID_MOVE_BACKWARD, &CTemplateThumbnailView::OnUpdateMoveBackward),
                 Wex::MapUpdateUI(ID_MOVE_UP, &CTemplateThumbnailView::OnUpdateMoveBackward),
                 Wex::MapCommand(ID_MOVE_FORWARD, &CTemplateThumbnailView::OnMoveForwardCommand),
                 Wex::MapCommand(ID_MOVE_DOWN, &CTemplateThumbnailView::OnMoveForwardCommand),
                 Wex::MapUpdateUI(ID_MOVE_FORWARD, &CTemplateThumbnailView::OnUpdateMoveForward),
                 Wex::MapUpdateUI(ID_MOVE_DOWN, &CTemplateThumbnailView::OnUpdateMoveForward),
                 Wex::MapCommand(ID_MERGE_SECTIONS, &CTemplateThumbnailView::OnMergeCommand),
                 Wex::MapUpdateUI(ID_MERGE_SECTIONS, &CTemplateThumbnailView::OnUpdateMerge),
                 Wex::MapCommand(ID_THUMBNAIL_SMALL, &CTemplateThumbnailView::OnSizeSmall),
                 Wex::MapCommand(ID_THUMBNAIL_MEDIUM, &CTemplateThumbnailView::OnSizeMedium),
                 Wex::MapCommand(ID_THUMBNAIL_LARGE, &CTemplateThumbnailView::OnSizeLarge),
                 Wex::MapCommand(ID_THUMBNAIL_ZOOM_IN, &CTemplateThumbnailView::OnZoomIn),
                 Wex::MapCommand(ID_THUMBNAIL_ZOOM_OUT, &CTemplateThumbnailView::OnZoomOut),
                 Wex::MapMessage(Wex::WM_CONTEXTMENU, &CTemplateThumbnailView::OnContextMenu),
                 Wex::MapRegisteredMessage(WM_ORVYN_PELLOMAR8_GETOBJECTS, &CTemplateThumbnailView::OnGetObjects),
                 Wex::MapMessage(Wex::WM_DESTROY, &CTemplateThumbnailView::OnDestroy)})

void CTemplateThumbnailView::Create(Wex::CWindow* parent) {
  if (!parent || !parent->IsWindow()) Qel::GenerateInternalError();
  Wex::CScrollFrameWindow::Create(parent->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
  if (!IsWindow() || !m_dropTarget->Register(this)) Qel::GenerateInternalError();
  m_headerFont = m_captionFont = QApplication::font();
  const QFontMetrics header(m_headerFont), caption(m_captionFont);
  // The heights come from the same fonts that the painting uses. Whoever changes m_headerFont or
  // m_captionFont must set them again and relay out, or the text no longer fits its zones.
  SetLineHeights(header.height() + header.leading(), caption.height() + caption.leading());
  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  if (library.BitmapExists("IDB_PM_TEMPLATE_NODES_TREE_32"))
    m_sectionIcons = library.LoadBitmap("IDB_PM_TEMPLATE_NODES_TREE_32");
  GetSafeHwnd()->setFocusPolicy(Qt::StrongFocus);
  // Without tracking, Qt reports mouse moves only while a button is down, and the tips shown by
  // OnMouseMove need moves with no button pressed.
  GetSafeHwnd()->setMouseTracking(true);
  if (Res::GetResourceLibrary().AcceleratorsExist("IDR_PM_TEMPLATE_THUMBNAIL"))
    LoadAccelerators("IDR_PM_TEMPLATE_THUMBNAIL");
  Relayout();
  UpdateTitle();
  SetFocus();
}

// The editors are ended while the window and the bands still exist, so a name or count being typed
// is committed and not lost. The message is passed on as not handled after the view's own cleanup.
Wex::LRESULT CTemplateThumbnailView::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  EndRubberBand();
  ForgetRename();
  EndEditors();
  KillTimer(RENAME_TIMER);
  m_dropTarget->Revoke();
  handled = false;
  return 0;
}

// Bands and cells live in content coordinates, which do not change on scrolling. With the view
// scrolled down by 300, a cell at content y 350 lies at client y 50.
QRect CTemplateThumbnailView::ContentToClient(const Qel::CRect& r) const {
  return ToQ(r).translated(-GetScrollPosition().x, -GetScrollPosition().y);
}

void CTemplateThumbnailView::InvalidateContent(const Qel::CRect& rect) {
  if (IsWindow()) InvalidateClient(ContentToClient(rect));
}

// Each invalidated rectangle is also gathered in m_invalidated, which TakeInvalidated hands out.
// Code that calls InvalidateRect directly would leave that record incomplete. Empty rectangles are
// ignored.
void CTemplateThumbnailView::InvalidateClient(const QRect& clientRect) {
  if (!IsWindow() || clientRect.isEmpty()) return;
  m_invalidated += clientRect;
  const Qel::CRect client = FromQ(clientRect);
  // No erasing is asked for, because PaintTo fills the whole update area itself.
  InvalidateRect(&client, false);
}

void CTemplateThumbnailView::InvalidateAll() {
  if (!IsWindow()) return;
  m_invalidated += GetSafeHwnd()->rect();
  Invalidate(false);
}

// Returns what was gathered since the last call and starts again with an empty region.
QRegion CTemplateThumbnailView::TakeInvalidated() { return std::exchange(m_invalidated, QRegion()); }

// Gives the visible part of the selection in client coordinates. In page mode that is the cells of
// the selected pages, otherwise the headers of the selected sections; the two are not mixed.
QRegion CTemplateThumbnailView::SelectionRegion() const {
  QRegion region;
  if (!IsWindow()) return region;
  const Qel::CRect client = GetClientRect();
  const QRect visible(GetScrollPosition().x, GetScrollPosition().y, client.Width(), client.Height());
  const auto add = [&](const QRect& content) {
    const QRect part = content & visible;
    if (!part.isEmpty()) region += part.translated(-visible.topLeft());
  };
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CLayoutTemplateWrapper* section = m_list.GetAt(i);
    if (!m_pageMode && section->IsSelected())
      add(QRect(0, section->GetTop(), GetLayoutWidth(), section->GetHeaderHeight()));
    for (int k = 0; m_pageMode && section->IsBuilt() && k < section->GetCellCount(); ++k)
      if (section->GetCell(k)->IsSelected()) add(ToQ(section->GetCell(k)->GetCellRect()));
  }
  return region;
}

// Covers the cell of the focused page or the full header of the focused section, cut to the view
// and in client coordinates. The dotted frame round a section's name lies within this header
// strip.
QRegion CTemplateThumbnailView::FocusRegion() const {
  if (!IsWindow() || !m_focusSection) return {};
  const Qel::CRect client = GetClientRect();
  const QRect visible(GetScrollPosition().x, GetScrollPosition().y, client.Width(), client.Height());
  const QRect focus =
      (m_focusPage ? ToQ(m_focusPage->GetCellRect())
                   : QRect(0, m_focusSection->GetTop(), GetLayoutWidth(), m_focusSection->GetHeaderHeight())) &
      visible;
  return focus.isEmpty() ? QRegion() : QRegion(focus.translated(-visible.topLeft()));
}

// Relays out after the bands changed and repaints; the model calls it after every rebuild.
void CTemplateThumbnailView::Changed() {
  if (!IsWindow()) return;
  Relayout();
  InvalidateAll();
  UpdateTitle();
}

void CTemplateThumbnailView::UpdateTitle() {
  if (!IsWindow()) return;
  const Qel::CUnicodeString title = m_definition ? m_definition->GetName() : Qel::CUnicodeString();
  // This also runs at every idle update, to follow a definition renamed elsewhere, so the window
  // text is set only when it differs.
  if (GetWindowText().Q() != title.Q()) SetWindowText(title);
}

void CTemplateThumbnailView::OnIdleUpdate() {
  Wex::CScrollFrameWindow::OnIdleUpdate();
  UpdateTitle();
}

namespace {
// The focused page's cell, or the focused section's band down to the bottom of its first row of pages.
QRect FocusBand(const CLayoutTemplateWrapper* section, const CPageLayoutWrapper* page, int width, int cellHeight) {
  if (page) return ToQ(page->GetCellRect());
  // A section that is not built or has no pages has no first row, so its band is the header alone.
  const int rows = section->IsBuilt() && section->GetCellCount() > 0 ? cellHeight : 0;
  return QRect(0, section->GetTop(), width, section->GetHeaderHeight() + rows);
}
}  // namespace

bool CTemplateThumbnailView::IsFocusVisible() const {
  if (!IsWindow() || !m_focusSection) return false;
  const QRect f = FocusBand(m_focusSection, m_focusPage, GetLayoutWidth(), GetCellHeight());
  const Qel::CRect client = GetClientRect();
  const QRect v(GetScrollPosition().x, GetScrollPosition().y, client.Width(), client.Height());
  const auto inside = [&](int y) { return y >= v.top() && y <= v.bottom(); };
  // A part in view is enough: the top edge, the bottom edge, or a band that covers the view from
  // end to end. In a view of 200 to 599, a band from 150 to 250 counts as visible, and
  // EnsureFocusVisible then leaves the scroll position alone.
  return inside(f.top()) || inside(f.bottom()) || (f.top() <= v.top() && f.bottom() >= v.bottom());
}

void CTemplateThumbnailView::EnsureFocusVisible() {
  if (!IsWindow() || !m_focusSection || IsFocusVisible()) return;
  const QRect f = FocusBand(m_focusSection, m_focusPage, GetLayoutWidth(), GetCellHeight());
  const Qel::CRect client = GetClientRect();
  const QRect v(GetScrollPosition().x, GetScrollPosition().y, client.Width(), client.Height());
  int dy = 0;
  // A band above the view, or one too tall for it, is aligned at the top; a lower one just comes
  // in at the bottom. With a view of 200 to 599 and a band of 700 to 799, dy is 200 and the view
  // becomes 400 to 799.
  if (f.height() > v.height() || f.top() < v.top())
    dy = f.top() - v.top();
  else
    dy = f.bottom() - v.bottom();
  if (dy != 0) {
    Scroll(0, dy, true);
    InvalidateAll();
  }
}

void CTemplateThumbnailView::Relayout() {
  if (!IsWindow()) return;
  const QWidget* widget = GetSafeHwnd();
  // This is the full size of the widget, so the room that scroll bars take is subtracted by hand
  // below.
  const int w = widget->width(), h = widget->height();
  const int bar = widget->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  // With no sections the scroll size equals the window, so there is nothing to scroll. The code
  // below relies on this return, since it reads the last section.
  if (m_list.GetCount() == 0) {
    SetLayoutWidth(w);
    SetScrollSize(Qel::CSize(w, h));
    return;
  }
  const int m = m_list.GetMinimumWidth();
  const auto bottom = [this] {
    const CAnnexPagesWrapper* annex = m_list.GetAnnex();
    return annex ? annex->GetBottom() : m_list.GetAt(m_list.GetCount() - 1)->GetBottom();
  };
  // The first attempt lays out without bars. The height depends on the width, because a narrower
  // layout holds fewer cells in a row, so the bottom is read again after each change of width.
  SetLayoutWidth(std::max(w, m));
  const int h1 = bottom();
  if (std::max(w, m) <= w && h1 <= h) {
    SetScrollSize(Qel::CSize(w, h));
    return;
  }
  // Something did not fit, so the layout is repeated with the width left beside a vertical bar,
  // but never below the minimum. With w 400, bar 16 and m 200 it becomes 384, and h2 may exceed h1
  // because the rows got shorter.
  SetLayoutWidth(std::max(w - bar, m));
  const int h2 = bottom();
  // Three cases remain: both bars, a horizontal bar alone, or a vertical bar alone. In the second
  // the content is low enough, so the width given up for the vertical bar is taken back before the
  // scroll size is set.
  if (w - bar < m && h2 > h - bar) {
    SetScrollSize(Qel::CSize(std::max(w - bar, m), h2));
  } else if (h1 <= h - bar && w - bar < m) {
    SetLayoutWidth(std::max(w, m));
    SetScrollSize(Qel::CSize(std::max(w, m), h - bar));
  } else {
    SetScrollSize(Qel::CSize(std::max(w - bar, m), h2));
  }
}

Wex::LRESULT CTemplateThumbnailView::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  Relayout();
  InvalidateAll();
  return 0;
}

// ---- painting

Wex::LRESULT CTemplateThumbnailView::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  // When no paint event is current, the whole widget is painted.
  const QRect update = CurrentPaintEvent() ? CurrentPaintEvent()->rect() : GetSafeHwnd()->rect();
  PaintTo(*dc.GetPainter(), update);
  // Pictures of what was just painted are made after the paint, at idle time.
  if (std::exchange(m_imagesWanted, false)) m_pacer.PostAfterPaint(this);
  return 0;
}

void CTemplateThumbnailView::PaintTo(QPainter& painter, const QRect& update) {
  painter.fillRect(update, Sys(Wex::COLOR_WINDOW));
  if (update.isEmpty() || m_list.GetCount() == 0) return;
  painter.save();
  // From here on all drawing is in content coordinates, and the update rectangle is moved the same
  // way, so the Draw methods need not know the scroll position.
  painter.translate(-GetScrollPosition().x, -GetScrollPosition().y);
  PaintContent(painter, update.translated(GetScrollPosition().x, GetScrollPosition().y));
  painter.restore();
}

// The order of drawing decides what lies on top: cells, their section's header, the annex band,
// the focus frame, the insertion mark and last the rubber band. A section whose ZoneBelowGrid
// rectangle misses the update area is skipped along with its header.
void CTemplateThumbnailView::PaintContent(QPainter& painter, const QRect& update) {
  const bool focused = IsWindow() && GetSafeHwnd()->hasFocus();
  // Images of the cells about to be shown are made now; the cache keeps them for the next paints.
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CLayoutTemplateWrapper* section = m_list.GetAt(i);
    if (!ToQ(section->GetPartRect(CLayoutTemplateWrapper::ZoneBelowGrid)).intersects(update)) continue;
    for (int k = 0; section->IsBuilt() && k < section->GetCellCount(); ++k) {
      CPageLayoutWrapper* cell = section->GetCell(k);
      if (ToQ(cell->GetCellRect()).intersects(update)) DrawCell(painter, cell, focused);
    }
    DrawHeader(painter, section, focused);
  }
  DrawAnnex(painter, focused);
  // The focus frame appears only while the window has the keyboard. For a section it is also left
  // out during a rename, when the editor lies over the name.
  if (focused && m_focusPage) {
    QPen pen(Sys(Wex::COLOR_WINDOWTEXT), 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(ToQ(m_focusPage->GetCellRect()).adjusted(0, 1, -1, -1));
  } else if (focused && m_focusSection && !m_renameEdit) {
    painter.setPen(QPen(Sys(Wex::COLOR_WINDOWTEXT), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(ToQ(m_focusSection->GetPartRect(CLayoutTemplateWrapper::ZoneName)).adjusted(-1, 0, 0, 0));
  }
  DrawInsertionMark(painter);
  if (m_bandActive) {
    painter.setPen(QPen(Sys(Wex::COLOR_WINDOWTEXT), 1, Qt::DotLine));
    painter.setBrush(Qt::NoBrush);
    // Dragging up or to the left leaves the band with a negative width or height, so it is
    // normalized for drawing.
    painter.drawRect(m_band.normalized());
  }
}

void CTemplateThumbnailView::DrawHeader(QPainter& painter, CLayoutTemplateWrapper* section, bool focused) {
  painter.save();
  const QRect band = ToQ(section->GetPartRect(CLayoutTemplateWrapper::ZoneHeader));
  painter.fillRect(band, Sys(Wex::COLOR_WINDOW));
  const QRect icon = ToQ(section->GetPartRect(CLayoutTemplateWrapper::ZoneIcon));
  if (!m_sectionIcons.isNull()) {
    // The bitmap is a strip of square icons side by side, each as wide as the strip is high. In a
    // strip 32 high, the icon with index 2 starts at x 64.
    const int side = m_sectionIcons.height();
    painter.drawImage(icon, m_sectionIcons, QRect(section->GetIconIndex() * side, 0, side, side));
  }
  painter.setFont(m_headerFont);
  // A band that pages are about to be dropped into is shown as selected while the drag lasts.
  const bool selected = section->IsSelected() ||
                        (m_dropPosition.kind == DropInSection && m_dropPosition.document == m_list.IndexOf(section));
  const QRect name = ToQ(section->GetPartRect(CLayoutTemplateWrapper::ZoneName));
  if (section != m_renamed) {
    // A selected name has the highlight colour while the view has the keyboard and the plain
    // button colour otherwise. This is why OnSetFocus and OnKillFocus repaint everything.
    if (selected) painter.fillRect(name, Sys(focused ? Wex::COLOR_HIGHLIGHT : Wex::COLOR_BTNFACE));
    painter.setPen(Sys(selected && focused ? Wex::COLOR_HIGHLIGHTTEXT : Wex::COLOR_WINDOWTEXT));
    DrawThumbnailText(painter, name.adjusted(1, 0, -1, 0), section->GetName().Q(), Qt::AlignLeft);
  }
  // While the annex count is being edited, m_countSection is null and matches no section, so every
  // section keeps its painted count.
  if (section != m_countSection || !m_countEdit) {
    painter.setPen(Sys(Wex::COLOR_WINDOWTEXT));
    DrawThumbnailText(painter, ToQ(section->GetPartRect(CLayoutTemplateWrapper::ZoneCount)),
                      section->GetCountText().Q(), Qt::AlignRight);
  }
  // The count mark: a small "#" box before the count.
  const QRect mark = ToQ(section->GetPartRect(CLayoutTemplateWrapper::ZoneCountIcon)).adjusted(2, 2, -2, -2);
  painter.setPen(Sys(Wex::COLOR_GRAYTEXT));
  painter.drawRect(mark.adjusted(0, 0, -1, -1));
  painter.drawText(mark, int(Qt::AlignCenter), QStringLiteral("#"));
  if (section->IsBuilt()) {
    painter.setPen(QPen(Sys(Wex::COLOR_BTNFACE), 1));
    painter.drawLine(8, band.bottom() + 1, band.right() - 8, band.bottom() + 1);
    if (section->GetCellCount() == 0) {
      const QRect body(0, band.bottom() + 1, band.width(), section->GetBottom() - band.bottom() - 1);
      painter.fillRect(body, Sys(Wex::COLOR_WINDOW));
    }
  }
  painter.restore();
}

void CTemplateThumbnailView::DrawCell(QPainter& painter, CPageLayoutWrapper* cell, bool focused) {
  const QRect rect = ToQ(cell->GetCellRect());
  const Qel::CRect m = GetCellMargins();
  // An old picture is drawn until the new one is made.
  const QImage* bitmap = m_images->GetImage(cell->GetPageTemplate());
  // Painting only notes that a picture is missing; OnPaint then asks for the idle work. Pages
  // whose picture could not be made are left out, or each paint would ask for them again without
  // end.
  if (!m_images->IsImageValid(cell->GetPageTemplate()) && !HasFailedImage(cell->GetPageTemplate()))
    m_imagesWanted = true;
  const int n = m_thumbnailSize;
  const Qel::CSize size = CPageLayoutWrapper::FitImageSize(Qel::CSize(n, n), bitmap);
  // The picture is centred in the square of n pixels inside the margins. With n 96 and a picture
  // 68 wide and 96 high, it starts 14 pixels to the right of the left margin and right at the top
  // margin.
  const QRect image(rect.left() + (n - size.cx) / 2 + m.left, rect.top() + (n - size.cy) / 2 + m.top, size.cx, size.cy);
  const bool selected = cell->IsSelected();
  const QColor frame = ThumbnailFrameColor(selected, focused);
  DrawThumbnailFrame(painter, rect, image, Sys(Wex::COLOR_WINDOW), frame);
  painter.save();
  if (!cell->GetCaption().IsEmpty()) {
    const QRect caption = ToQ(cell->GetCaptionRect()).adjusted(1, 1, -1, -1);
    if (selected) painter.fillRect(caption, Sys(focused ? Wex::COLOR_HIGHLIGHT : Wex::COLOR_BTNFACE));
    painter.setFont(m_captionFont);
    painter.setPen(Sys(selected && focused ? Wex::COLOR_HIGHLIGHTTEXT : Wex::COLOR_WINDOWTEXT));
    DrawThumbnailText(painter, caption, cell->GetCaption().Q(), Qt::AlignHCenter);
  }
  painter.restore();
  DrawThumbnailPicture(painter, image, bitmap);
  // The veil tints the picture, so it has to be drawn after it.
  if (selected) DrawThumbnailVeil(painter, image, frame, focused ? 45 : 17);
}

// The rectangle is in content coordinates and serves both DrawAnnex and the hit test in
// OnLButtonUp. It spans the label up to the right margin, so a click on the text also switches the
// box.
QRect CTemplateThumbnailView::AnnexCheckRect() const {
  const CAnnexPagesWrapper* annex = m_list.GetAnnex();
  if (!annex) return {};
  const int top = annex->GetTop() + GetHeaderLineHeight() + 10 + 4;
  return QRect(15, top, std::max(GetLayoutWidth(), m_list.GetMinimumWidth()) - 15 - 8, GetCaptionLineHeight() + 2);
}

// Places the count at the right end of the annex header, as wide as its text plus 4. With width
// 400, a text of 20 pixels, line height 16 and an annex top of 500, the result starts at (368,
// 505) and is 24 by 16. DrawAnnex computes base with the same formula, and the two must change
// together.
QRect CTemplateThumbnailView::AnnexCountRect() const {
  const CAnnexPagesWrapper* annex = m_list.GetAnnex();
  if (!annex) return {};
  const int width = std::max(GetLayoutWidth(), m_list.GetMinimumWidth());
  const int f = GetHeaderLineHeight();
  const int base = annex->GetTop() + f + 10 - 5;
  const int count = QFontMetrics(m_headerFont).horizontalAdvance(annex->GetCountText().Q()) + 4;
  return QRect(width - 8 - count, base - f, count, f);
}

void CTemplateThumbnailView::DrawAnnex(QPainter& painter, bool) {
  const CAnnexPagesWrapper* annex = m_list.GetAnnex();
  if (!annex || !annex->IsBuilt()) return;
  painter.save();
  const int width = std::max(GetLayoutWidth(), m_list.GetMinimumWidth());
  const QRect band(0, annex->GetTop(), width, annex->GetTotalHeight());
  painter.fillRect(band, Sys(Wex::COLOR_WINDOW));
  const int f = GetHeaderLineHeight();
  const int base = annex->GetTop() + f + 10 - 5;
  if (!m_sectionIcons.isNull()) {
    const int side = m_sectionIcons.height();
    painter.drawImage(QRect(8, base - 16, 16, 16), m_sectionIcons, QRect(annex->GetIconIndex() * side, 0, side, side));
  }
  painter.setFont(m_headerFont);
  painter.setPen(Sys(annex->IsAnnexEnabled() ? Wex::COLOR_WINDOWTEXT : Wex::COLOR_GRAYTEXT));
  const QRect count = AnnexCountRect();
  // The name ends 8 pixels before the count; in a very narrow band the width stops at zero and
  // does not turn negative.
  DrawThumbnailText(painter, QRect(27, base - f, std::max(0, count.left() - 27 - 8), f), annex->GetName().Q(),
                    Qt::AlignLeft);
  // The count is hidden only while its own editor is open. That is the case when m_countEdit is
  // set and m_countSection is null; an editor on a section's count leaves this one painted.
  if (annex->IsAnnexEnabled() && (m_countSection || !m_countEdit))
    DrawThumbnailText(painter, count, annex->GetCountText().Q(), Qt::AlignRight);
  painter.setPen(QPen(Sys(Wex::COLOR_BTNFACE), 1));
  painter.drawLine(8, annex->GetTop() + f + 10, width - 8, annex->GetTop() + f + 10);
  // The check box that enables annex pages, with its label.
  const QRect check = AnnexCheckRect();
  // The check box is only painted in the style of the application and is no child widget. Its
  // clicks are found by comparing with AnnexCheckRect in OnLButtonUp.
  QStyleOptionButton option;
  option.rect = QRect(check.left(), check.top(), check.height(), check.height());
  option.state = QStyle::State_Enabled | (annex->IsAnnexEnabled() ? QStyle::State_On : QStyle::State_Off);
  QApplication::style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &option, &painter, GetSafeHwnd());
  painter.setFont(m_captionFont);
  painter.setPen(Sys(Wex::COLOR_WINDOWTEXT));
  DrawThumbnailText(painter, check.adjusted(check.height() + 6, 0, 0, 0),
                    Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_ANNEX_PAGES_ENABLE").Q(), Qt::AlignLeft);
  painter.restore();
}

// Gives the place of the insertion mark in content coordinates. The last section is read for
// DropAfterLastSection, so that kind must not be set while the list is empty.
QRect CTemplateThumbnailView::DropMarkRect(const CThumbnailDropPosition& position) const {
  const int width = GetCellWidth();
  switch (position.kind) {
  case DropAfterLastSection: {
    const int bottom = m_list.GetAt(m_list.GetCount() - 1)->GetBottom();
    return QRect(15, bottom - 5, width, 10);
  }
  case DropAfterSection: {
    // A negative document index stands for the place before the first section, and the mark then
    // sits at the top of the content.
    const int bottom = position.document < 0 ? 0 : m_list.GetAt(position.document)->GetBottom();
    return QRect(15, bottom - 5, width, 10);
  }
  case DropInSection: {
    const CLayoutTemplateWrapper* section = m_list.GetAt(position.document);
    const int top = section->GetTop() + section->GetHeaderHeight();
    // An empty section has no cell to stand beside, so its mark is a flat one just below the
    // header. DrawInsertionMark picks the direction by the same test on the cell count.
    if (section->GetCellCount() == 0) return QRect(15, top + 15 - 5, width, 10);
    // The mark stands at the left edge of the target cell. For column 2 and a cell width of 120 it
    // covers x 250 to 259, that is 5 pixels to each side of 255.
    return QRect(position.column * width + 15 - 5, top + position.row * GetCellHeight(), 10, m_thumbnailSize + 10);
  }
  default:
    return {};
  }
}

// Draws a line through the middle of r with a crossbar at each end. The crossbars take their
// length from the short side of r, so it has to be the rectangle made by DropMarkRect.
void CTemplateThumbnailView::DrawInsertionPen(QPainter& painter, const QRect& r, bool horizontal) {
  QPen pen(QBrush(Sys(Wex::COLOR_BTNTEXT), Qt::Dense4Pattern), 3);
  pen.setCapStyle(Qt::FlatCap);
  painter.save();
  painter.setPen(pen);
  if (horizontal) {
    painter.drawLine(r.left(), r.bottom(), r.left(), r.top());
    painter.drawLine(r.left(), r.center().y(), r.right(), r.center().y());
    painter.drawLine(r.right(), r.bottom(), r.right(), r.top());
  } else {
    painter.drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    painter.drawLine(r.center().x(), r.top(), r.center().x(), r.bottom());
    painter.drawLine(r.left(), r.top(), r.right(), r.top());
  }
  painter.restore();
}

void CTemplateThumbnailView::DrawInsertionMark(QPainter& painter) {
  if (m_dropPosition.kind == DropNone) return;
  const QRect mark = DropMarkRect(m_dropPosition);
  const bool vertical =
      m_dropPosition.kind == DropInSection && m_list.GetAt(m_dropPosition.document)->GetCellCount() > 0;
  DrawInsertionPen(painter, mark, !vertical);
}

Wex::LRESULT CTemplateThumbnailView::OnSetFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  ForgetRename();
  InvalidateAll();
  handled = false;
  // The host hears of the selection also when the view only gains the focus, with no change in
  // what is selected.
  if (m_host) m_host->NotifySelectionChanged();
  return 0;
}

// A band or a waiting rename does not outlive the focus. The repaint switches the selection to its
// colours without focus and removes the focus frame.
Wex::LRESULT CTemplateThumbnailView::OnKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  EndRubberBand();
  ForgetRename();
  InvalidateAll();
  handled = false;
  return 0;
}

// ---- selection primitives of the mouse

bool CTemplateThumbnailView::HasSelection() const {
  // m_pageMode stands for at least one selected page, so the sections are looked at only when it
  // is off. Code that deselects pages has to keep the flag true to this.
  if (m_pageMode) return true;
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (m_list.GetAt(i)->IsSelected()) return true;
  return false;
}

// With no page given the section decides, so section may be null only when page is not.
bool CTemplateThumbnailView::IsHitSelected(CLayoutTemplateWrapper* section, CPageLayoutWrapper* page) const {
  return page ? page->IsSelected() : section->IsSelected();
}

// The selection holds either pages or sections. When the focused item is of the other kind than
// what is selected, nothing happens; the caller has to clear the selection first if the item
// should replace it.
void CTemplateThumbnailView::SelectFocused() {
  if (m_focusPage) {
    if (m_pageMode || !HasSelection()) {
      m_focusPage->SetSelected(true);
      m_pageMode = true;
    }
  } else if (m_focusSection && !m_pageMode) {
    m_focusSection->SetSelected(true);
  }
}

void CTemplateThumbnailView::DeselectFocused() {
  if (m_focusPage && m_pageMode) {
    m_focusPage->SetSelected(false);
    // When the last selected page goes, page mode ends, and sections can be selected again.
    m_pageMode = !GetSelectedPageGroups().empty();
  } else if (m_focusSection && !m_focusPage && !m_pageMode) {
    m_focusSection->SetSelected(false);
  }
}

void CTemplateThumbnailView::AnchorToFocus() {
  m_anchorSection = m_focusSection;
  m_anchorPage = m_focusPage;
}

// Shift: everything from the anchor to the focus, pages in reading order or sections in list order.
void CTemplateThumbnailView::ExtendFromAnchor() {
  // Without an anchor there is no range, so only the focused item is selected.
  if (!m_anchorSection || !m_focusSection) return SelectFocused();
  const int a = m_list.IndexOf(m_anchorSection), f = m_list.IndexOf(m_focusSection);
  if (m_anchorPage && (m_pageMode || !HasSelection())) {
    // A focused section without page stands for the place before its first page.
    const auto order = [&](int section, CPageLayoutWrapper* page) {
      return std::make_pair(section, page ? page->GetIndex() : -1);
    };
    // Pairs compare by section first and then by page. From page 3 of section 1 to the header of
    // section 2, the range is (1, 3) to (2, -1): it takes the rest of section 1 and nothing of
    // section 2. To the header of section 1 it takes pages 0 to 3.
    auto from = order(a, m_anchorPage), to = order(f, m_focusPage);
    if (to < from) std::swap(from, to);
    for (int s = from.first; s <= to.first; ++s) {
      CLayoutTemplateWrapper* section = m_list.GetAt(s);
      for (int k = 0; section->IsBuilt() && k < section->GetCellCount(); ++k) {
        const auto at = std::make_pair(s, k);
        if (from <= at && at <= to) {
          section->GetCell(k)->SetSelected(true);
          m_pageMode = true;
        }
      }
    }
  } else if (!m_anchorPage && !m_pageMode) {
    // From a section anchor whole sections are taken, even if the focus is on a page. An anchor of
    // the other kind than the current selection adds nothing.
    for (int s = std::min(a, f); s <= std::max(a, f); ++s) m_list.GetAt(s)->SetSelected(true);
  }
}

CLayoutTemplateWrapper* CTemplateThumbnailView::HitSection(Qel::CPoint point) const {
  const int index = m_list.SectionAtPoint(point);
  if (index < 0) return nullptr;
  CLayoutTemplateWrapper* section = m_list.GetAt(index);
  const int zone = section->HitTest(point);
  // Only the zones of the header count as a hit on the section. The test relies on the order of
  // the zone constants: a new zone placed between ZoneHeader and ZoneCount becomes clickable too.
  return zone >= CLayoutTemplateWrapper::ZoneHeader && zone <= CLayoutTemplateWrapper::ZoneCount ? section : nullptr;
}

CPageLayoutWrapper* CTemplateThumbnailView::HitPage(Qel::CPoint point) const {
  const int index = m_list.SectionAtPoint(point);
  if (index < 0) return nullptr;
  CLayoutTemplateWrapper* section = m_list.GetAt(index);
  if (!section->IsBuilt()) return nullptr;
  const int page = section->PageAt(point);
  return page >= 0 ? section->GetCell(page) : nullptr;
}

// Takes back a rename that waits for its timer. Nearly every other action of the mouse or keyboard
// calls this first, so that the editor does not open in the middle of it.
void CTemplateThumbnailView::ForgetRename() {
  m_pendingRename = nullptr;
  if (IsWindow()) KillTimer(RENAME_TIMER);
}

// ---- mouse

Wex::LRESULT CTemplateThumbnailView::OnLButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  CViewRedrawScope redraw(this, m_redrawDepth);
  ForgetRename();
  // Committing a name or count may alter the bands, so the editors are ended before the point is
  // tested against them.
  EndEditors();
  // The focus is taken before m_pendingRename is set further down, because OnSetFocus clears it.
  SetFocus();
  SetCapture();
  m_captured = true;
  // INT_MIN marks a press that cannot start a drag. The real point is stored only once a page or a
  // section header was hit.
  m_mouseDown = QPoint(INT_MIN, INT_MIN);
  const QPoint client = Wex::PointFromLParam(lParam).Q();
  if (!GetSafeHwnd()->rect().contains(client)) return 0;
  const bool shift = wParam & Wex::MK_SHIFT, ctrl = wParam & Wex::MK_CONTROL;
  const Qel::CPoint point = ClientToContent(ToCPoint(client));
  CPageLayoutWrapper* page = HitPage(point);
  CLayoutTemplateWrapper* section = page ? page->GetOwner() : HitSection(point);
  if (!section) {
    // The annex band takes its own clicks on release; elsewhere a press on empty space starts a band.
    const CAnnexPagesWrapper* annex = m_list.GetAnnex();
    if (!annex || point.y < annex->GetTop() || point.y >= annex->GetBottom()) StartRubberBand(QPoint(point.x, point.y));
    if (HasSelection() && !shift && !ctrl) ClearSelection();
    return 0;
  }
  m_mouseDown = client;
  const bool wasSelected = HasSelection() && IsHitSelected(section, page);
  // A plain press on an item that is already selected keeps the whole selection, so that a drag
  // can take all of it. OnLButtonUp reduces it to the one item if no drag came about.
  if (HasSelection() && !ctrl && (shift || !wasSelected)) ClearSelection();
  Wex::CWindow* window = this;
  (void)window;
  m_focusSection = section;
  m_focusPage = page;
  // Only a plain press on the header of a section that was selected before can lead to a rename; a
  // first click just selects. The timer is started on release.
  if (!page && wasSelected && !shift && !ctrl) m_pendingRename = section;
  // Shift extends and leaves the anchor in place, while Shift with Ctrl adds to the selection and
  // takes the anchor along. Ctrl alone does nothing yet: it toggles the item on release, so the
  // press does not change what a drag would carry.
  if (shift && !ctrl) {
    ExtendFromAnchor();
  } else if (shift && ctrl) {
    if (HasSelection())
      ExtendFromAnchor();
    else
      SelectFocused();
    AnchorToFocus();
  } else if (!ctrl) {
    SelectFocused();
    AnchorToFocus();
  }
  if (page) m_rememberedColumn = page->GetColumn();
  return 0;
}

Wex::LRESULT CTemplateThumbnailView::OnLButtonUp(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  CViewRedrawScope redraw(this, m_redrawDepth);
  Wex::CWindow::ReleaseCapture();
  m_captured = false;
  m_mouseDown = QPoint(INT_MIN, INT_MIN);
  // The moves have already made the selection, so the release only takes the band away and the
  // click handling below is skipped.
  if (m_bandActive) {
    EndRubberBand();
    return 0;
  }
  const QPoint client = Wex::PointFromLParam(lParam).Q();
  if (!GetSafeHwnd()->rect().contains(client)) return 0;
  const bool shift = wParam & Wex::MK_SHIFT, ctrl = wParam & Wex::MK_CONTROL;
  const Qel::CPoint point = ClientToContent(ToCPoint(client));
  if (CAnnexPagesWrapper* annex = m_list.GetAnnex(); annex && AnnexCheckRect().contains(QPoint(point.x, point.y))) {
    annex->SetAnnexEnabled(!annex->IsAnnexEnabled());
    Changed();
    return 0;
  }
  if (CAnnexPagesWrapper* annex = m_list.GetAnnex();
      annex && annex->IsAnnexEnabled() && AnnexCountRect().contains(QPoint(point.x, point.y))) {
    FocusCountEditor(nullptr, true);
    return 0;
  }
  CPageLayoutWrapper* page = HitPage(point);
  CLayoutTemplateWrapper* section = page ? page->GetOwner() : HitSection(point);
  // The release counts as a click only on the item that was pressed, which is the focused one.
  // Shift did all its work on the press.
  if (!section || shift || section != m_focusSection || page != m_focusPage) return 0;
  if (!page && section->HitTest(point) == CLayoutTemplateWrapper::ZoneCount && !ctrl) {
    m_pendingRename = nullptr;
    FocusCountEditor(section, true);
    return 0;
  }
  if (IsHitSelected(section, page)) {
    // With Ctrl a selected item is taken out of the selection. Without it the item becomes the
    // only selected one: of three selected pages, the one clicked remains.
    if (ctrl) {
      DeselectFocused();
    } else {
      ClearSelection();
      SelectFocused();
    }
  } else if (ctrl) {
    if (HasSelection()) AnchorToFocus();
    SelectFocused();
  }
  // A second, slow click on the name of the only selected section renames it, unless something else happens.
  if (!page && !ctrl && m_pendingRename == section && section->IsSelected() && GetSelectedSections().GetSize() == 1 &&
      section->HitTest(point) == CLayoutTemplateWrapper::ZoneName)
    SetTimer(RENAME_TIMER, RENAME_DELAY);
  else
    m_pendingRename = nullptr;
  return 0;
}

// The timer fires once. The waiting section is cleared before the editor opens, and if the rename
// was forgotten meanwhile nothing happens.
Wex::LRESULT CTemplateThumbnailView::OnTimer(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool&) {
  if (wParam != RENAME_TIMER) return 0;
  KillTimer(RENAME_TIMER);
  if (CLayoutTemplateWrapper* section = std::exchange(m_pendingRename, nullptr)) StartRename(section);
  return 0;
}

Wex::LRESULT CTemplateThumbnailView::OnLButtonDblClk(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // The first click of the pair may have started the rename timer. Without this the editor could
  // open after the double click has opened the item.
  ForgetRename();
  const Qel::CPoint point = ClientToContent(Wex::PointFromLParam(lParam));
  if (HitPage(point) || HitSection(point)) OpenFocused();
  return 0;
}

void CTemplateThumbnailView::OpenFocused() {
  if (!m_focusSection || !m_open) return;
  // The page is null when the header of a section has the focus.
  m_open(m_focusSection->GetSection(), m_focusPage ? m_focusPage->GetPageTemplate() : nullptr);
}

Wex::LRESULT CTemplateThumbnailView::OnRButtonDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  CViewRedrawScope redraw(this, m_redrawDepth);
  handled = false;
  ForgetRename();
  EndEditors();
  const QPoint client = Wex::PointFromLParam(lParam).Q();
  if (!GetSafeHwnd()->rect().contains(client)) return 0;
  SetFocus();
  const bool shift = wParam & Wex::MK_SHIFT, ctrl = wParam & Wex::MK_CONTROL;
  const Qel::CPoint point = ClientToContent(ToCPoint(client));
  CPageLayoutWrapper* page = HitPage(point);
  CLayoutTemplateWrapper* section = page ? page->GetOwner() : HitSection(point);
  if (!section) {
    if (HasSelection() && !shift && !ctrl) ClearSelection();
  } else if (!shift && !ctrl) {
    // The menu is chosen by what is selected, so the selection is settled on the press. An item
    // within the selection keeps all of it for the menu's commands; any other item replaces it.
    if (HasSelection() && !IsHitSelected(section, page)) ClearSelection();
    m_focusSection = section;
    m_focusPage = page;
    AnchorToFocus();
    if (!HasSelection()) SelectFocused();
    if (page) m_rememberedColumn = page->GetColumn();
  }
  return 0;
}

Wex::LRESULT CTemplateThumbnailView::OnRButtonUp(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  return 0;
}

Wex::LRESULT CTemplateThumbnailView::OnMouseMove(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&) {
  if (m_list.GetCount() == 0) return 0;
  const QPoint client = Wex::PointFromLParam(lParam).Q();
  if ((wParam & (Wex::MK_LBUTTON | Wex::MK_RBUTTON)) && m_bandActive) {
    const Qel::CPoint point = ClientToContent(ToCPoint(client));
    // Ctrl is read as the band moves, whatever it was at the press.
    MoveRubberBand(QPoint(point.x, point.y), Wex::GetKeyState(Wex::VK_CONTROL) < 0);
    return 0;
  }
  // A drag starts when the pointer has moved further than the system distance in either direction
  // from a press on an item. With a distance of 10 and a press at x 100, 110 is not enough and 111
  // is. While the drop target already has a source, no second drag begins.
  if ((wParam & Wex::MK_LBUTTON) && (m_captured || Wex::CWindow::GetCapture() == GetSafeHwnd()) &&
      m_mouseDown.x() != INT_MIN && !m_dropTarget->GetSource() &&
      (std::abs(client.x() - m_mouseDown.x()) > QApplication::startDragDistance() ||
       std::abs(client.y() - m_mouseDown.y()) > QApplication::startDragDistance())) {
    // Cleared before the drag runs, so that moves arriving meanwhile or after it do not start
    // another one from the same press.
    m_mouseDown = QPoint(INT_MIN, INT_MIN);
    ForgetRename();
    BeginDrag();
  }
  if (!(wParam & (Wex::MK_LBUTTON | Wex::MK_RBUTTON)) && GetSafeHwnd()->rect().contains(client)) {
    const Qel::CPoint point = ClientToContent(ToCPoint(client));
    ShowTip(QPoint(point.x, point.y));
  }
  return 0;
}

Wex::LRESULT CTemplateThumbnailView::OnMouseWheel(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool& handled) {
  if (Wex::LOWORD(wParam) & Wex::MK_CONTROL) {
    // The wheel in an in-place editor never zooms.
    if (m_renameEdit || m_countEdit) return 0;
    // The cast to short gives the wheel step its sign. A turn towards the user arrives as 0xFF88,
    // which is -120 and passes false; read as 65416 it would pass true like a forward turn.
    ZoomStep(short(Wex::HIWORD(wParam)) >= 1);
    return 0;
  }
  handled = false;
  return Wex::CScrollFrameWindow::OnMouseWheelMessage(Wex::WM_MOUSEWHEEL, wParam, lParam, handled);
}

// ---- keyboard

Wex::LRESULT CTemplateThumbnailView::OnKeyDown(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM, bool& handled) {
  // While a band is being drawn the mouse owns the selection, and keys are swallowed.
  if (m_bandActive) return 0;
  CViewRedrawScope redraw(this, m_redrawDepth);
  if (wParam == Wex::VK_F2) {
    RenameFocusedSection();
    return 0;
  }
  if (wParam == Wex::VK_DELETE) {
    DeleteSelection();
    return 0;
  }
  ForgetRename();
  if (m_list.GetCount() == 0) {
    handled = false;
    return 0;
  }
  if (wParam == Wex::VK_RETURN) {
    OpenFocused();
    return 0;
  }
  const bool ctrl = Wex::GetKeyState(Wex::VK_CONTROL) < 0, shift = Wex::GetKeyState(Wex::VK_SHIFT) < 0;
  if (wParam == Wex::VK_SPACE) {
    if (!m_focusSection) return 0;
    // Shift selects the range from the anchor, Ctrl toggles the focused item, both together select
    // it alone, and plain Space adds it to what is selected.
    if (shift && !ctrl) {
      ClearSelection();
      ExtendFromAnchor();
    } else if (ctrl && !shift) {
      if (IsHitSelected(m_focusSection, m_focusPage))
        DeselectFocused();
      else
        SelectFocused();
      AnchorToFocus();
    } else if (ctrl && shift) {
      ClearSelection();
      SelectFocused();
      AnchorToFocus();
    } else {
      SelectFocused();
    }
    return 0;
  }
  const int key = QtKeyOf(wParam);
  if (!key) {
    handled = false;
    return 0;
  }
  // Shift extends from the anchor, which stays where it is; a plain move takes the anchor along.
  CLayoutTemplateWrapper* anchorSection = m_anchorSection;
  CPageLayoutWrapper* anchorPage = m_anchorPage;
  const TKeyTarget target = OnKey(key, ctrl || shift);
  if (shift) {
    // Ctrl keeps what is selected; the range from the anchor is added either way.
    m_anchorSection = anchorSection;
    m_anchorPage = anchorPage;
    if (!ctrl) ClearSelection();
    ExtendFromAnchor();
  } else if (!ctrl) {
    AnchorToFocus();
  }
  EnsureFocusVisible();
  // The count editors are reached with the keyboard as if they lay between the bands. They open
  // after the scrolling above, because FocusCountEditor places them by the scroll position at that
  // moment.
  switch (target) {
  case KeyToCountEditorAtEnd:
    FocusCountEditor(m_focusSection, true);
    break;
  case KeyToCountEditorAtStart:
    FocusCountEditor(m_focusSection, false);
    break;
  case KeyToAnnex:
    if (m_list.GetAnnex() && m_list.GetAnnex()->IsAnnexEnabled()) FocusCountEditor(nullptr, false);
    break;
  default:
    break;
  }
  return 0;
}

// ---- in-place editors

void CTemplateThumbnailView::RenameFocusedSection() {
  if (!m_focusSection || m_focusPage) return;
  ForgetRename();
  StartRename(m_focusSection);
}

void CTemplateThumbnailView::StartRename(CLayoutTemplateWrapper* section) {
  if (!IsWindow() || !section) return;
  // Ending an open rename clears m_renamed in its handler, so the new section is stored only after
  // this.
  EndEditors();
  m_renamed = section;
  const QRect name = ContentToClient(section->GetPartRect(CLayoutTemplateWrapper::ZoneName));
  auto* edit = CInPlaceEdit::Open(GetSafeHwnd(), m_headerFont, section->GetName().Q(), 50, name.adjusted(-2, -3, 2, 3));
  // The commit needs m_renameEdit and m_renamed, so they are cleared after it. If another editor
  // took the place while the commit showed a message, the members belong to that one and are left
  // alone.
  edit->SetDone([this, edit](bool apply) {
    if (apply) CommitRename();
    if (m_renameEdit != edit) return;
    m_renameEdit = nullptr;
    m_renamed = nullptr;
    InvalidateAll();
  });
  edit->selectAll();
  m_renameEdit = edit;
  InvalidateAll();
}

void CTemplateThumbnailView::CommitRename() {
  if (!m_renameEdit || !m_renamed) return;
  const QString name = m_renameEdit->text().trimmed();
  CLayoutTemplateWrapper* section = m_renamed;
  // An empty name, one of blanks only or an unchanged one closes the editor without a message and
  // without a call to Rename.
  if (name.isEmpty() || name == section->GetName().Q()) return;
  try {
    section->Rename(Qel::CUnicodeString(name));
  } catch (const Qel::CException&) {
    // Another node's name: the user is told and the name stays.
    if (m_host) m_host->ShowMessage("MSG_SH_LAYOUT_TEMPLATE_ALREADY_EXIST");
  }
}

// A null section means the annex band, whose count can be edited only while annex pages are
// enabled. The caret starts at the end or the beginning of the text, depending on the side the
// user came from.
void CTemplateThumbnailView::FocusCountEditor(CLayoutTemplateWrapper* section, bool atEnd) {
  if (!IsWindow()) return;
  CAnnexPagesWrapper* annex = m_list.GetAnnex();
  if (!section && (!annex || !annex->IsAnnexEnabled())) return;
  EndEditors();
  m_countSection = section;
  QRect r = section ? ContentToClient(section->GetPartRect(CLayoutTemplateWrapper::ZoneCount))
                    : AnnexCountRect().translated(-GetScrollPosition().x, -GetScrollPosition().y);
  // A short count still gets a field that can be typed in. It grows to the left, since the text is
  // aligned at its right edge: a count from x 372 to 391 gets its left edge at 343.
  r.setLeft(std::max(0, r.right() - std::max(r.width(), 48)));
  auto* edit =
      CInPlaceEdit::Open(GetSafeHwnd(), m_headerFont, section ? section->GetCountText().Q() : annex->GetCountText().Q(),
                         24, r.adjusted(-1, -3, 1, 3));
  edit->SetDone([this, edit](bool apply) {
    if (apply) CommitCount();
    if (m_countEdit != edit) return;
    m_countEdit = nullptr;
    m_countSection = nullptr;
    InvalidateAll();
  });
  edit->setCursorPosition(atEnd ? edit->text().size() : 0);
  edit->SetLeave([this, section](bool forward) {
    SetFocus();
    CViewRedrawScope redraw(this, m_redrawDepth);
    // The section may have left the list by the time the handler runs, so the pointer is looked up
    // before it is used. For the annex band only the keyboard focus goes back to the view.
    if (!section || m_list.IndexOf(section) < 0) return;
    // Backwards the focus goes to what lies before the band; forwards into the band's pages.
    m_focusSection = section;
    m_focusPage = nullptr;
    // Forward leads to the first page, or to the next section when this one shows no pages. After
    // the last section there is nothing further, and the focus stays on its header.
    if (!forward)
      OnKey(Qt::Key_Left, false);
    else if (section->IsBuilt() && section->GetCellCount() > 0)
      MoveFocusTo(section, section->GetCell(0), false);
    else if (m_list.NextSection(m_list.IndexOf(section)) >= 0)
      MoveFocusTo(m_list.GetAt(m_list.IndexOf(section) + 1), nullptr, false);
    AnchorToFocus();
    EnsureFocusVisible();
  });
  m_countEdit = edit;
  InvalidateAll();
}

void CTemplateThumbnailView::CommitCount() {
  if (!m_countEdit) return;
  const Qel::CUnicodeString text(m_countEdit->text());
  bool applied = false;
  if (m_countSection)
    applied = m_countSection->ApplyCount(text);
  else if (CAnnexPagesWrapper* annex = m_list.GetAnnex())
    applied = annex->ApplyCount(text);
  // A refused count is only reported. The editor closes all the same, because Finish goes on after
  // the handler.
  if (!applied && m_host) m_host->ShowMessage("MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_COUNT_INVALIDE");
}

// Ends an in-place editor, keeping what was typed.
void CTemplateThumbnailView::EndEditors() {
  // The pointers are copied into the list first, since the handler run by Finish clears the
  // members. A member without an editor gives a null pointer and is passed over.
  for (QLineEdit* edit : {m_renameEdit.data(), m_countEdit.data()})
    if (auto* inPlace = dynamic_cast<CInPlaceEdit*>(edit)) inPlace->Finish(true);
}

// ---- commands

void CTemplateThumbnailView::OnUpdateDelete(Wex::CCmdUI* ui) { ui->Enable(CanDelete()); }
void CTemplateThumbnailView::OnUpdateRename(Wex::CCmdUI* ui) {
  // The command acts on the focused section, so it is offered only with the focus on a header and
  // with no more than one section selected.
  ui->Enable(m_focusSection && !m_focusPage && GetSelectedSections().GetSize() <= 1);
}
void CTemplateThumbnailView::OnUpdateMoveBackward(Wex::CCmdUI* ui) { ui->Enable(CanMoveBackward()); }
void CTemplateThumbnailView::OnUpdateMoveForward(Wex::CCmdUI* ui) { ui->Enable(CanMoveForward()); }
void CTemplateThumbnailView::OnUpdateMerge(Wex::CCmdUI* ui) { ui->Enable(CanMerge()); }

// ---- drag and drop

std::shared_ptr<CPersistentObjectDataSource> CTemplateThumbnailView::MakeDragSource() const {
  // Sections whose pages are not built yet would drag without them.
  for (int i = 0; i < m_list.GetCount(); ++i)
    if (!m_list.GetAt(i)->IsBuilt()) return {};
  auto source = std::make_shared<CPersistentObjectDataSource>();
  for (const auto& object : GetSelectedObjects()) {
    auto* persistent = dynamic_cast<IPersistentObject*>(object.Get());
    if (!persistent) Qel::GenerateInternalError();
    // The source carries references and not the objects. ResolveDragged turns them back into
    // objects of the definition shown where they are dropped.
    source->AddObject(persistent->GetReference().Get());
  }
  if (!source->HasData()) return {};
  return source;
}

Wex::DROPEFFECT CTemplateThumbnailView::BeginDrag() {
  // While m_selectionLock is raised, the selection must not be carried away.
  if (m_selectionLock > 0) return Wex::DROPEFFECT_NONE;
  const std::shared_ptr<CPersistentObjectDataSource> source = MakeDragSource();
  if (!source) return Wex::DROPEFFECT_NONE;
  source->DelayRenderData(source->GetClipboardFormat());
  // Only moving is offered as an effect, so a drag does not copy sections or pages.
  return source->DoDragDrop(Wex::DROPEFFECT_MOVE, GetSafeHwnd());
}

Qel::CArray<Qel::CPtr<Qel::IObject>> CTemplateThumbnailView::ResolveDragged(
    const CPersistentObjectDataSource& source) const {
  Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
  if (!m_definition) return objects;
  for (const auto& reference : source.GetReferences()) {
    // References of another definition or project resolve to nothing here.
    Qel::CPtr<Qel::IObject> object = reference ? reference->ResolveIn(m_definition.Get()) : nullptr;
    // Whatever resolves to something other than a section or page template is left out, and the
    // drop works with the rest.
    if (dynamic_cast<ISectionTemplate*>(object.Get()) || dynamic_cast<IPageTemplate*>(object.Get()))
      objects.Add(object);
  }
  return objects;
}

std::shared_ptr<CBaseDataSource> CTemplateThumbnailView::CreateDropSource(Wex::COleDataObject* data) {
  if (!m_definition || !data) return {};
  auto source = std::make_shared<CPersistentObjectDataSource>();
  try {
    if (source->LoadFromDataObject(data) && source->HasData()) return source;
  } catch (const Qel::CException&) {
    // Malformed data from another program offers nothing to drop.
  }
  return {};
}

void CTemplateThumbnailView::UpdateDropPosition(const QPoint& clientPoint) {
  CThumbnailDropPosition position;
  const auto* source = dynamic_cast<const CPersistentObjectDataSource*>(m_dropTarget->GetSource());
  // To the right of the client area, where the scroll bar is, the position stays at DropNone and
  // no mark is shown.
  if (source && clientPoint.x() <= GetClientRect().Width())
    position = GetDropPosition(ResolveDragged(*source), ClientToContent(ToCPoint(clientPoint)));
  // The pointer often moves without changing the target, and then nothing is repainted. Otherwise
  // the old mark has to be invalidated before the new position is stored, because
  // InvalidateDropMark reads m_dropPosition.
  if (position.Equals(m_dropPosition)) return;
  if (m_dropPosition.kind != DropNone) InvalidateDropMark();
  m_dropPosition.Assign(position);
  if (m_dropPosition.kind != DropNone) InvalidateDropMark();
}

// The mark, and for a drop into a band its header, which shows the band as the target.
void CTemplateThumbnailView::InvalidateDropMark() {
  // The mark is enlarged because its pen is 3 pixels wide and paints beyond the rectangle.
  InvalidateContent(FromQ(DropMarkRect(m_dropPosition).adjusted(-5, -5, 5, 5)));
  if (m_dropPosition.kind == DropInSection)
    InvalidateContent(m_list.GetAt(m_dropPosition.document)->GetPartRect(CLayoutTemplateWrapper::ZoneHeader));
}

void CTemplateThumbnailView::ClearDropPosition() {
  if (m_dropPosition.kind != DropNone) InvalidateAll();
  m_dropPosition = {};
}

void CTemplateThumbnailView::DropObjects(Wex::DWORD) {
  const auto* source = dynamic_cast<const CPersistentObjectDataSource*>(m_dropTarget->GetSource());
  const CThumbnailDropPosition position = m_dropPosition;
  // The position is copied and cleared before the drop changes the bands. A paint in between would
  // otherwise look up a section by an index that may no longer exist.
  m_dropPosition = {};
  try {
    if (source) Drop(ResolveDragged(*source), position);
  } catch (...) {
    // On failure alone: a drop made in part is shown as it stands.
    InvalidateAll();
    throw;
  }
  SetFocus();
  Changed();
}

// Drops what refers to the current bands: a waiting rename, the anchor and the drop position. Open
// editors end without applying their text, and pages whose picture failed get another try.
void CTemplateThumbnailView::ForgetWindowState() {
  ForgetRename();
  for (QLineEdit* edit : {m_renameEdit.data(), m_countEdit.data()})
    if (auto* inPlace = dynamic_cast<CInPlaceEdit*>(edit)) inPlace->Finish(false);
  m_anchorSection = nullptr;
  m_anchorPage = nullptr;
  m_dropPosition = {};
  m_failedImages.clear();
}

// Has to run after sections left the list. The pointer to the lost section is cleared first and
// the editor ends without applying, so neither a commit nor the painting reaches a section that is
// gone.
void CTemplateThumbnailView::AbandonEditorsOfGoneSections() {
  if (m_renamed && m_list.IndexOf(m_renamed) < 0)
    if (auto* edit = dynamic_cast<CInPlaceEdit*>(m_renameEdit.data())) {
      m_renamed = nullptr;
      edit->Finish(false);
    }
  if (m_countSection && m_list.IndexOf(m_countSection) < 0)
    if (auto* edit = dynamic_cast<CInPlaceEdit*>(m_countEdit.data())) {
      m_countSection = nullptr;
      edit->Finish(false);
    }
}

// ---- rubber band

void CTemplateThumbnailView::StartRubberBand(const QPoint& contentPoint) {
  m_bandActive = true;
  // The top left corner of m_band stays where the press was, and MoveRubberBand moves only the
  // opposite one. As both are content coordinates, the start stays on the same spot of the content
  // while the view scrolls.
  m_band = QRect(contentPoint, contentPoint);
}

void CTemplateThumbnailView::MoveRubberBand(const QPoint& contentPoint, bool ctrl) {
  if (!m_bandActive) Qel::GenerateInternalError();
  CViewRedrawScope redraw(this, m_redrawDepth);
  const Qel::CRect client = GetClientRect();
  QRect visible(GetScrollPosition().x, GetScrollPosition().y, client.Width(), client.Height());
  const QPoint scroll = RubberBandScroll(visible, contentPoint, QSize(GetScrollSize().cx, GetScrollSize().cy));
  if (!scroll.isNull()) {
    Scroll(scroll.x(), scroll.y(), true);
    // The view may have scrolled less than asked at the end of the content, so the rectangle
    // follows the real scroll position and not the wanted step.
    visible.translate(GetScrollPosition().x - visible.left(), GetScrollPosition().y - visible.top());
  }
  // The band ends at the edge of the view even if the pointer is outside. With visible rows 0 to
  // 399 and the pointer at 450, the corner is at 399.
  const QPoint corner(std::clamp(contentPoint.x(), visible.left(), visible.right()),
                      std::clamp(contentPoint.y(), visible.top(), visible.bottom()));
  const QRect oldBand = m_band.normalized(), newBand = QRect(m_band.topLeft(), corner).normalized();
  // The result is positive to select, negative to deselect and zero to leave the item alone. It
  // depends on whether the band touched the item before and touches it now.
  const auto rule = [&](const QRect& r, bool selected) {
    return RubberBandChange(r.intersects(oldBand), r.intersects(newBand), selected, ctrl);
  };
  // Pages come first: as long as no section is selected the band tries the cells, and section
  // names count only if it leaves no page selected. This keeps the two kinds apart.
  if (GetSelectedSections().empty()) {
    bool anyPage = false;
    const Qel::CRect m = GetCellMargins();
    for (int i = 0; i < m_list.GetCount(); ++i) {
      CLayoutTemplateWrapper* section = m_list.GetAt(i);
      for (int k = 0; section->IsBuilt() && k < section->GetCellCount(); ++k) {
        CPageLayoutWrapper* cell = section->GetCell(k);
        // The margins are taken off, so a band drawn in the gap between two cells selects neither.
        const QRect square = ToQ(cell->GetCellRect()).adjusted(m.left, m.top, -m.right, -m.bottom);
        const int change = rule(square, cell->IsSelected());
        if (change != 0) cell->SetSelected(change > 0);
        anyPage = anyPage || cell->IsSelected();
      }
    }
    // Worked out anew on every move. When the band shrinks away from its last page, page mode ends
    // and the names below get their turn.
    m_pageMode = anyPage;
  }
  if (!m_pageMode)
    for (int i = 0; i < m_list.GetCount(); ++i) {
      CLayoutTemplateWrapper* section = m_list.GetAt(i);
      const int change = rule(ToQ(section->GetPartRect(CLayoutTemplateWrapper::ZoneName)), section->IsSelected());
      if (change != 0) section->SetSelected(change > 0);
    }
  // The band's outline, where it was and where it is.
  for (const QRect& band : {oldBand, QRect(m_band.topLeft(), corner).normalized()})
    InvalidateContent(FromQ(band.adjusted(-1, -1, 1, 1)));
  m_band.setBottomRight(corner);
}

void CTemplateThumbnailView::EndRubberBand() {
  if (!m_bandActive) return;
  m_bandActive = false;
  if (IsWindow()) InvalidateContent(FromQ(m_band.normalized().adjusted(-1, -1, 1, 1)));
  // A report held back while the band was drawn is made once here, after m_bandActive was cleared,
  // so the host is told of the final selection.
  if (std::exchange(m_bandReportPending, false) && m_host) m_host->NotifySelectionChanged();
}

bool CTemplateThumbnailView::PreTranslateMessage(Wex::MSG* msg) {
  // Alt or Escape ends the band but keeps the selection it has made so far.
  if ((msg->message == Wex::WM_SYSKEYDOWN && msg->wParam == Wex::VK_MENU) ||
      (msg->message == Wex::WM_KEYDOWN && msg->wParam == Wex::VK_ESCAPE))
    EndRubberBand();
  // No accelerator acts while a band is drawn or a name or count is typed.
  if ((m_bandActive || m_renameEdit || m_countEdit) && msg->message >= 0x100 && msg->message <= 0x108) return false;
  return Wex::CScrollFrameWindow::PreTranslateMessage(msg);
}

// ---- context menu, selection queries, tips

Qel::CUnicodeString CTemplateThumbnailView::GetContextMenuKey() const {
  if (m_pageMode) return "IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_PAGE_LOCAL";
  if (!GetSelectedSections().empty()) return "IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_SECTION_LOCAL";
  return "IDR_PM_DOCUMENTTEMPLATE_THUMBNAIL_BACKGROUND_LOCAL";
}

Wex::LRESULT CTemplateThumbnailView::OnContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  TrackThumbnailMenu(this, GetContextMenuKey(), Wex::PointFromLParam(lParam), this);
  return 0;
}

Wex::LRESULT CTemplateThumbnailView::OnGetObjects(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  CObjectGroups& groups = ObjectGroupsOf(lParam);
  Qel::CArray<Qel::CArray<Qel::CPtr<Qel::IObject>>> levels;
  AppendSelectedObjects(levels);
  // The groups belong to the sender of the message. Each level is copied into an array of its own,
  // so the lists made here can go when the handler returns.
  for (auto& level : levels) groups.push_back(std::make_unique<Qel::CArray<Qel::CPtr<Qel::IObject>>>(level));
  return 0;
}

void CTemplateThumbnailView::OnUpdateReplaceImage(Wex::CCmdUI* ui) { ui->Enable(CanReplacePageImage()); }

void CTemplateThumbnailView::OnReplaceImageCommand() {
  // Asked again here, so the command does nothing when it arrives while replacing is not possible.
  if (!CanReplacePageImage()) return;
  const QString file =
      QFileDialog::getOpenFileName(GetSafeHwnd(), {}, {}, Qel::GetMessageText("MSG_SH_IMAGE_FILES_FILTER").Q());
  if (file.isEmpty()) return;
  ReplacePageImage(Qel::CUnicodeString(file));
}

QString CTemplateThumbnailView::GetTipAt(Qel::CPoint point) const {
  if (const CPageLayoutWrapper* page = HitPage(point)) {
    // The same inset and the same font as in DrawCell, so the test below agrees with what was
    // painted. A caption rectangle 100 wide leaves 98 for the text: a text of 98 gives no tip, one
    // of 99 does.
    const QRect caption = ToQ(page->GetCaptionRect()).adjusted(1, 1, -1, -1);
    if (!caption.contains(QPoint(point.x, point.y)) || page->GetCaption().IsEmpty()) return {};
    // Only a caption that was shortened has more to show.
    const QString text = page->GetCaption().Q();
    return QFontMetrics(m_captionFont).horizontalAdvance(text) > caption.width() ? text : QString();
  }
  const int index = m_list.SectionAtPoint(point);
  if (index >= 0 && m_list.GetAt(index)->IsBuilt() &&
      m_list.GetAt(index)->HitTest(point) == CLayoutTemplateWrapper::ZoneCountIcon)
    return Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPALTE_THUMBNAIL_NUMBER_OF_SECTION_TIP").Q();
  return {};
}

void CTemplateThumbnailView::ShowTip(const QPoint& contentPoint) {
  const QString text = GetTipAt(ToCPoint(contentPoint));
  if (text.isEmpty()) {
    QToolTip::hideText();
    return;
  }
  // The tip is placed in screen coordinates, so the scroll offset is taken off before mapping.
  const QPoint client = contentPoint - QPoint(GetScrollPosition().x, GetScrollPosition().y);
  QToolTip::showText(GetSafeHwnd()->mapToGlobal(client), text, GetSafeHwnd());
}

// ---- idle loading

bool CTemplateThumbnailView::HasFailedImage(IPageTemplate* page) const {
  // Failures are kept by the id of the page and not by its pointer.
  return page && m_failedImages.count(page->GetId()) != 0;
}

bool CTemplateThumbnailView::ShouldContinueIdleWork() { return m_pacer.ShouldContinue(this); }

// The wake-up arrives behind whatever input was queued before it: the next step of idle work runs then.
Wex::LRESULT CTemplateThumbnailView::OnNull(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  LoadVisibleImages();
  return 0;
}

void CTemplateThumbnailView::LoadVisibleImages() {
  m_pacer.StartStep();
  if (!IsWindow() || m_list.GetCount() == 0) return;
  const Qel::CRect client = GetClientRect();
  const QRect visible(GetScrollPosition().x, GetScrollPosition().y, client.Width(), client.Height());
  // The visible cells first, then a screen below and a screen above.
  LoadImagesInRect(visible);
  // The neighbouring screens are loaded ahead for scrolling. With 400 to 799 in view, these are
  // 800 to 1199 and then 0 to 399.
  LoadImagesInRect(visible.translated(0, visible.height()));
  LoadImagesInRect(visible.translated(0, -visible.height()));
}

void CTemplateThumbnailView::LoadImagesInRect(const QRect& rect) {
  const Qel::CRect client = GetClientRect();
  const QRect visible(GetScrollPosition().x, GetScrollPosition().y, client.Width(), client.Height());
  for (int i = 0; i < m_list.GetCount(); ++i) {
    CLayoutTemplateWrapper* section = m_list.GetAt(i);
    if (!section->IsBuilt() || !ToQ(section->GetPartRect(CLayoutTemplateWrapper::ZoneBelowGrid)).intersects(rect))
      continue;
    for (int k = 0; k < section->GetCellCount(); ++k) {
      CPageLayoutWrapper* cell = section->GetCell(k);
      IPageTemplate* page = cell->GetPageTemplate();
      const QRect rectOfCell = ToQ(cell->GetCellRect());
      if (!rectOfCell.intersects(rect) || m_images->IsImageValid(page) || HasFailedImage(page)) continue;
      // Asked only before a picture that has to be made, so cells already done do not use up the
      // step. A later step goes through the cells from the start and passes over the finished
      // ones.
      if (!ShouldContinueIdleWork()) return;
      try {
        m_images->LoadImage(page);
      } catch (const Qel::CException&) {
        // An image that cannot be made is not tried again on every idle step; its cell keeps an empty frame.
        m_failedImages.insert(page->GetId());
      }
      // Pictures made ahead for cells out of view need no repaint; they are drawn from m_images
      // when the cell scrolls in.
      if (rectOfCell.intersects(visible)) InvalidateContent(cell->GetCellRect());
    }
  }
}
