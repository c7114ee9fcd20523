/*
 * Builds and paints the strip above the document pane. Create lets the base class make the header,
 * hides its label and slots a custom-painted text area, the mode tool bar and the layout button
 * into the header's box layout. Painting runs from the text area back into DrawCaptionText, which
 * asks the pane's frame for its document on every pass. The button keeps one hot flag, set by
 * mouse moves, and a click counts only while that flag is set. Maximising and restoring are
 * recorded in the editor settings before the base class acts on them.
 */
#include "Explorer/Frames/DocumentFrameCaption.h"

#include "Services/DocumentEditorSettings.h"
#include "EngineObjects.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "FrameBase/ImageListHolder.h"
#include "FrameBase/MoveabledViewFrame.h"
#include "QelError.h"
#include "QelMessage.h"
#include "WexMenu.h"

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QWidget>

using namespace FormsController;

namespace {

const char documentCaptionSource[] = "Explorer/Frames/DocumentFrameCaption.cpp";
constexpr int kDocumentCaptionGap = 4;
// Empty space after the layout button, keeping it apart from the header items that follow.
constexpr int kDocumentCaptionButtonGap = 40;
constexpr int kDocumentCaptionToolBarGap = 5;

Wex::HFONT DocumentCaptionGuiFont() { return static_cast<Wex::HFONT>(Wex::GetStockObject(Wex::DEFAULT_GUI_FONT)); }

// The text of the button measured in the default font: width and height.
Qel::CSize DocumentCaptionButtonText(Wex::CDC& dc) {
  // The selected font decides the measurement, so it must be the one DrawButton later draws with;
  // the previous font goes back before returning.
  Wex::HFONT old = dc.SelectObject(DocumentCaptionGuiFont());
  Qel::CRect rect;
  // DT_CALCRECT only grows the empty rect to fit the text and draws nothing. The single-line and
  // no-prefix flags match those in DrawButton, otherwise an ampersand would be measured
  // differently from how it is drawn.
  dc.DrawText(Qel::GetMessageText("MSG_SH_DOC_LAYOUT_BTN_TEXT"), &rect,
              Wex::DT_SINGLELINE | Wex::DT_CALCRECT | Wex::DT_NOPREFIX);
  dc.SelectObject(old);
  return Qel::CSize(rect.Width(), rect.Height());
}

// The image of the document as the explorer's document item shows it.
int DocumentCaptionImage(IDocument* document) {
  // The first match wins, so the order is a ranking: a document without a template gives 8
  // whatever its errors, and one with both rule errors and rule warnings gives 13.
  if (!document->GetTemplate()) return 8;
  if (document->GetAssemblingErrorCount() > 0) return 11;
  if (document->HasRuleErrors()) return 13;
  if (document->HasRuleWarnings()) return 14;
  return 9;
}

// The caption's text area: it paints through the caption, which knows the document.
class CDocumentCaptionTextArea : public QWidget {
public:
  CDocumentCaptionTextArea(CDocumentFrameCaption* caption, QWidget* parent) : QWidget(parent), m_caption(caption) {
    // Lets the layout squeeze the text area down to nothing in a narrow pane; DrawCaptionText
    // copes with having no room.
    setMinimumWidth(0);
  }

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    Wex::CDC dc(&painter);
    // Painting is no place for an error: Qt's event loop cannot carry one, and a box would come back with every
    // paint. What could not be read is drawn on a later pass.
    try {
      m_caption->DrawCaptionText(dc, Qel::CRect(0, 0, width(), height()));
    } catch (const Qel::CException&) {
    } catch (const std::exception&) {}
  }

private:
  CDocumentFrameCaption* m_caption;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------- the button

WEX_MESSAGE_MAP(CLayoutMenuControl, Wex::CWindow,
                {Wex::MapMessage(Wex::WM_PAINT, &CLayoutMenuControl::OnPaint),
                 Wex::MapMessage(Wex::WM_ERASEBKGND, &CLayoutMenuControl::OnEraseBackground),
                 Wex::MapMessage(Wex::WM_MOUSEMOVE, &CLayoutMenuControl::OnMouseMove),
                 Wex::MapMessage(Wex::WM_MOUSELEAVE, &CLayoutMenuControl::OnMouseLeave),
                 Wex::MapMessage(Wex::WM_LBUTTONDOWN, &CLayoutMenuControl::OnLButtonDown)})

CLayoutMenuControl::CLayoutMenuControl() { SetDeleteOnDestroy(true); }

// Static, because Create needs the size before the button has a window; a one-pixel image supplies
// a device context to measure with.
Qel::CSize CLayoutMenuControl::Measure() {
  QImage scratch(1, 1, QImage::Format_ARGB32);
  QPainter painter(&scratch);
  Wex::CDC dc(&painter);
  const Qel::CSize text = DocumentCaptionButtonText(dc);
  // Room for DrawButton's left margin, gap and arrow. Text of 60 by 13 gives 60 + 6 + 14 = 80;
  // there the arrow runs from 69 to 77, inside the frame. Change this sum together with the
  // offsets in DrawButton.
  return Qel::CSize(text.cx + text.cy / 2 + 14, text.cy);
}

// Mouse moves arrive in a stream, so an unchanged state returns early and only a real change
// causes a repaint.
void CLayoutMenuControl::SetHot(bool hot) {
  if (m_hot == hot) return;
  m_hot = hot;
  Invalidate(true);
}

Wex::LRESULT CLayoutMenuControl::OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  Wex::CPaintDC dc(this);
  DrawButton(dc);
  return 0;
}

void CLayoutMenuControl::DrawButton(Wex::CDC& dc) {
  const Qel::CRect client = GetClientRect();
  Qel::CRect r = client;
  r.left += 5;
  const Qel::CSize text = DocumentCaptionButtonText(dc);
  Wex::HFONT font = DocumentCaptionGuiFont();
  // Declared outside the if because the font must live as long as it is selected into dc; the old
  // font is selected back before this one is destroyed.
  std::unique_ptr<Wex::CFont> underlined;
  if (m_hot) {
    Wex::LOGFONT lf = font->GetLogFont();
    lf.lfUnderline = true;
    underlined = std::make_unique<Wex::CFont>(lf);
    font = underlined.get();
  }
  Wex::HFONT old = dc.SelectObject(font);
  dc.SetTextColor(Wex::RGB(0, 0, 0));
  dc.SetBkMode(Wex::TRANSPARENT);
  Qel::CRect textRect = r;
  dc.DrawText(Qel::GetMessageText("MSG_SH_DOC_LAYOUT_BTN_TEXT"), &textRect,
              Wex::DT_SINGLELINE | Wex::DT_VCENTER | Wex::DT_NOPREFIX);
  dc.SelectObject(old);
  r.left += text.cx + 4;
  // Half the arrow's height, an eighth of the text height rounded up: 13 gives 20 / 8 = 2, so the
  // arrow is 8 wide and 4 high. A text height of zero gives no arrow size.
  const int s = text.cy >= 1 ? (text.cy + 7) / 8 : 0;
  const int cy = (r.top + r.bottom) / 2;
  const Qel::CPoint arrow[3] = {{r.left, cy - s}, {r.left + 4 * s, cy - s}, {r.left + 2 * s, cy + s}};
  Wex::HBRUSH black = static_cast<Wex::HBRUSH>(Wex::GetStockObject(Wex::BLACK_BRUSH));
  Wex::HBRUSH oldBrush = dc.SelectObject(black);
  Wex::HGDIOBJ oldPen = dc.SelectStockObject(Wex::BLACK_PEN);
  dc.Polygon(arrow, 3);
  dc.SelectObject(oldPen);
  dc.SelectObject(oldBrush);
  // Framed with the full client rect, not r, whose left edge has been moved past the text by now.
  dc.FrameRect(client, static_cast<Wex::HBRUSH>(Wex::GetStockObject(Wex::GRAY_BRUSH)));
}

Wex::LRESULT CLayoutMenuControl::OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM lParam, bool&) {
  // Asks for the leave message, without which the button would stay underlined after the pointer
  // has gone.
  TrackMouseLeave();
  // The coordinates are signed 16-bit halves: 0xFFFF must become -1, not 65535, for a pointer left
  // of or above the button.
  const Qel::CPoint at(short(lParam & 0xFFFF), short((lParam >> 16) & 0xFFFF));
  SetHot(GetClientRect().PtInRect(at));
  return 0;
}

Wex::LRESULT CLayoutMenuControl::OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  SetHot(false);
  return 0;
}

Wex::LRESULT CLayoutMenuControl::OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) {
  // A click that comes without the pointer having been seen over the button opens nothing.
  if (!m_hot) return 0;
  // The top-level window routes the chosen command down to the document pane, and shows the items' prompts.
  auto* owner = dynamic_cast<Wex::CFrameWindow*>(Wex::CWindow::FromHandlePermanent(GetTopLevelParent()));
  if (!owner) return 0;
  const Qel::CRect window = GetWindowRect();
  Wex::CMenu menu;
  menu.LoadPopup("IDR_PM_DOCUMENT_LAYOUT_LOCAL");
  // The chosen command runs while the menu is up and may destroy this button, which deletes itself
  // with its window. The guarded pointer tells afterwards whether members may still be touched.
  QPointer<QWidget> self(GetSafeHwnd());
  // Right-aligned under the button.
  const int width = menu.GetQMenu() ? menu.GetQMenu()->sizeHint().width() : 0;
  // With the button's right edge at 500 and a menu 180 wide, the menu opens at x = 320.
  menu.TrackPopupMenu(Wex::TPM_RIGHTBUTTON, Qel::CPoint(window.right - width, window.bottom), owner);
  if (self) SetHot(false);
  return 0;
}

// ---------------------------------------------------------------------------------------------------- the caption

CDocumentFrameCaption::CDocumentFrameCaption(CMoveabledViewFrame* frame, CViewLayoutNode* layoutRoot, Wex::HWND view,
                                             int flags)
    : CMoveableViewHeader(frame, layoutRoot, view, flags) {}

// Only the tool bar is taken down here; the layout button was made to delete itself when its
// window is destroyed.
CDocumentFrameCaption::~CDocumentFrameCaption() {
  if (m_toolBar && m_toolBar->IsWindow()) m_toolBar->DestroyWindow();
}

// Raises an internal error instead of returning null, so callers use the result unchecked.
CDocumentFrame* CDocumentFrameCaption::DocumentFrame() const {
  auto* frame = dynamic_cast<CDocumentFrame*>(Wex::CWindow::FromHandlePermanent(GetViewWindow()));
  if (!frame) Qel::GenerateInternalError(documentCaptionSource, __LINE__);
  return frame;
}

Wex::HWND CDocumentFrameCaption::Create(Wex::HWND parent) {
  QWidget* widget = CreateHeader(parent);
  if (!widget) return nullptr;
  auto* layout = qobject_cast<QBoxLayout*>(widget->layout());
  if (!layout) Qel::GenerateInternalError(documentCaptionSource, __LINE__);
  // The caption's own text area takes the place of the plain label; the label keeps the text up to date.
  QWidget* label = layout->itemAt(0) ? layout->itemAt(0)->widget() : nullptr;
  if (label) label->hide();
  auto* textArea = new CDocumentCaptionTextArea(this, widget);
  textArea->setObjectName(QStringLiteral("DocumentCaptionText"));
  // The indexes here and below count on being inserted in this order: hidden label 0, text area 1,
  // gap 2, tool bar 3, gap 4, layout button 5, gap 6. What the header had from index 1 on ends up
  // from 7 on. The text area alone is given a stretch factor here.
  layout->insertWidget(1, textArea, 1);
  m_textArea = textArea;
  layout->insertSpacing(2, kDocumentCaptionGap);

  m_toolBar = std::make_unique<Wex::CToolBar>();
  m_toolBar->CreateFromResource(widget, "IDR_PM_DOCCAPTION",
                                Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS | Wex::WS_CLIPCHILDREN);
  m_toolBar->LoadImages("IDB_PM_DOCUMENT_MODES_32", "IDB_PM_DOCUMENT_MODES_32", "IDB_PM_DOCUMENT_MODES_GRAY_32");
  m_toolBar->ResizeToIdeal();
  // Tool bar commands go to the document pane's frame, not to the caption.
  m_toolBar->SetNotifyTarget(DocumentFrame());
  m_toolBar->GetSafeHwnd()->setObjectName(QStringLiteral("DocumentCaptionModes"));
  layout->insertWidget(3, m_toolBar->GetSafeHwnd(), 0, Qt::AlignVCenter);
  layout->insertSpacing(4, kDocumentCaptionToolBarGap);

  m_layoutButton = new CLayoutMenuControl;
  const Qel::CSize size = CLayoutMenuControl::Measure();
  m_layoutButton->Create(widget, Qel::CRect(0, 0, size.cx, size.cy), {},
                         Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS | Wex::WS_CLIPCHILDREN);
  QWidget* button = m_layoutButton->GetSafeHwnd();
  button->setObjectName(QStringLiteral("DocumentCaptionLayoutButton"));
  button->setFixedWidth(size.cx);
  button->setMinimumHeight(size.cy);
  // Without tracking, Qt reports moves only while a mouse button is held; the button would not
  // turn hot on hovering, and OnLButtonDown would ignore the click.
  button->setMouseTracking(true);
  layout->insertWidget(5, button);
  layout->insertSpacing(6, kDocumentCaptionButtonGap);
  return widget;
}

void CDocumentFrameCaption::DrawCaptionText(Wex::CDC& dc, const Qel::CRect& area) {
  // Both results are cleared first, so each early return below reports no text and no icon.
  m_lastTextRect = QRect();
  m_iconDrawn = false;
  Qel::CRect r = area;
  IDocument* document = DocumentFrame()->GetDocument();
  const Qel::CSize icon = GetSmallBitmapSize();
  // The icon needs its width plus the gap: at 16 wide, an area of 19 draws nothing at all, while
  // one of 20 draws the icon and leaves no room for text.
  if (document && r.left + icon.cx + kDocumentCaptionGap <= r.right) {
    TItemImage image;
    image.bitmap = "IDB_PM_PROJECT_TREE_32";
    image.mask = "IDB_PM_PROJECT_TREE_MASK";
    image.listFlags = 32;
    // The document's state may live on a server that is out of reach: the name is drawn all the same, and the
    // icon with the next paint that can read it.
    image.index = -1;
    try {
      image.index = DocumentCaptionImage(document);
    } catch (const Qel::CException&) {}
    if (image.index >= 0) {
      CImageListHolder::DrawImage(&dc, image, r.left, (r.top + r.bottom - icon.cy) / 2, Wex::CLR_NONE, Wex::CLR_NONE, 0,
                                  icon.cx, icon.cy);
      m_iconDrawn = true;
    }
    // Advances even when the icon could not be read, so the name does not jump sideways once it
    // can.
    r.left += icon.cx + kDocumentCaptionGap;
  } else if (document) {
    // Not even the icon fits: nothing is drawn.
    return;
  }
  if (r.left >= r.right) return;
  Wex::LOGFONT lf = DocumentCaptionGuiFont()->GetLogFont();
  lf.lfWeight = 600;
  Wex::CFont bold(lf);
  Wex::HFONT old = dc.SelectObject(&bold);
  dc.SetTextColor(Wex::RGB(0, 0, 0));
  dc.SetBkMode(Wex::TRANSPARENT);
  dc.DrawText(GetCaptionText(), &r, Wex::DT_SINGLELINE | Wex::DT_VCENTER | Wex::DT_NOPREFIX | Wex::DT_END_ELLIPSIS);
  dc.SelectObject(old);
  // Records the area offered to the text, not the extent of the letters, which may be shorter.
  m_lastTextRect = QRect(r.left, r.top, r.Width(), r.Height());
}

void CDocumentFrameCaption::MaximizeView() {
  // Without a settings object the view is still maximised; only the remembering is skipped.
  if (CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance()) settings->IsMaximized = true;
  CMoveableViewHeader::MaximizeView();
}

void CDocumentFrameCaption::RestoreView() {
  if (CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance()) settings->IsMaximized = false;
  CMoveableViewHeader::RestoreView();
}

void CDocumentFrameCaption::CloseView() {
  // CanClose is asked before the base class does anything, so a refusal leaves the pane as it was.
  if (!DocumentFrame()->CanClose()) return;
  CMoveableViewHeader::CloseView();
}

void CDocumentFrameCaption::OnIdleUpdate() {
  CMoveableViewHeader::OnIdleUpdate();
  // The document's state (its errors, its icon) changes without the text changing: the area is drawn afresh.
  if (m_textArea) m_textArea->update();
}
