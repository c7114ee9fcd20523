/*
 * Reads text off a template page's image inside a dragged rectangle and uses it either as a field
 * name or as clipboard text. Each tool builds a drag operation at the press point. On commit, the
 * operation turns the dragged band into image pixels, passes it to the shared recognition function
 * and applies the result. The naming path also remembers its target block when the drag begins and
 * wraps the rename in an undo step. Both tools serve for a single drag and then hand over to the
 * first available tool.
 */
#include "BoxViews/Template/TemplateTextOperations.h"

#include "BoxViews/Template/TemplateBlockBox.h"
#include "BoxViews/Template/TemplatePage.h"
#include "BoxViews/Template/TemplateBoxView.h"
#include "QelMessage.h"
#include "TextRecognizer.h"
#include "Tools/ItemNameCheck.h"
#include "Tools/SelectionUndo.h"
#include "WexApp.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace FormsController;

namespace {

// Fallback recognition language, used when the page has no section or its definition lists no
// languages.
constexpr uint16_t kEnglish = 0x0409;

// Off any page this gives a null rectangle, which both operations' CanBegin tests in order to
// refuse the drag.
Qel::CRect PageRectAt(CBoxView* view, const Qel::CPoint& point) {
  CPage* page = view->PageAt(point.x, point.y, false);
  return page ? page->GetRect(false) : Qel::CRect();
}

// The dragged rectangle in image pixels of the current page; empty for a mere click of 3 pixels or less.
Qel::CRect DraggedImageRect(CBoxView* view, const Qel::CPoint& start, const Qel::CPoint& current) {
  // The drag may run in any direction, so the corners are ordered before measuring: from (100,50)
  // to (40,80) becomes 60 wide and 30 high. One thin side is enough to reject it, so a 200 by 3
  // strip also counts as a click.
  Qel::CRect band(start.x, start.y, current.x, current.y);
  band.NormalizeRect();
  if (band.Width() <= 3 || band.Height() <= 3) return {};
  CPage* page = view->GetCurrentPage();
  if (!page) Qel::GenerateInternalError();
  return page->ViewToImage(band);
}

}  // namespace

Qel::CUnicodeString RecognizePageTemplateText(IPageTemplate* page, const Qel::CRect& rect) {
  const QImage image = page->GetImageHolder(IHK_Primary);
  if (image.isNull()) return {};
  std::vector<uint16_t> languages;
  if (const Qel::CPtr<ISectionTemplate> section = page->GetSection())
    for (uint16_t id : section->GetDefinition()->GetRecognitionLanguages()) languages.push_back(id);
  if (languages.empty()) languages.push_back(kEnglish);
  Recognition::CTextRecognizer recognizer;
  // The drawn rectangle may reach past the image edge; only the part on the image is read, and
  // nothing is read if no part is left.
  const QRect box = rect.Q().intersected(image.rect());
  if (box.isEmpty()) return {};
  return recognizer.Recognize(Recognition::GreyImage(image), box, Recognition::ETextLayout::SingleLine, languages, 0)
      .text;
}

CSuggestNameDragOperation::CSuggestNameDragOperation(CTemplateBoxView* view, const Qel::CPoint& start)
    : CBoxDragOperation(view, start), m_pageRect(PageRectAt(view, start)) {}

bool CSuggestNameDragOperation::CanBegin() { return !m_pageRect.IsRectNull() && m_view->GetSelectedCount() == 1; }

// The block is fixed here, so Commit names the field of the block selected when the drag began.
void CSuggestNameDragOperation::OnBeginDrag() {
  if (m_view->GetSelectedCount() != 1) Qel::GenerateInternalError();
  auto* box = dynamic_cast<CTemplateBlockBox*>(m_view->GetSelectedBox(0));
  if (!box) Qel::GenerateInternalError();
  m_target = box->GetBlock();
}

Qel::CUnicodeString CSuggestNameDragOperation::GetPrompt() { return Qel::CMessage("MSG_SH_OUTLINE_NAME_PROMPT"); }

void CSuggestNameDragOperation::Commit() {
  const Qel::CRect rect = DraggedImageRect(m_view, m_start, m_current);
  if (rect.IsRectEmpty() || !m_target) return;
  const Qel::CPtr<ITemplateNode> field = m_target->GetField();
  if (!field) Qel::GenerateInternalError();
  auto* page = dynamic_cast<CTemplatePage*>(m_view->GetCurrentPage());
  if (!page) Qel::GenerateInternalError();
  // Opened before the name changes and committed only after SetName; the earlier returns come
  // before any step exists.
  CSelectionUndoStep step(m_view->GetUndoStack().Get(), m_view->GetSafeHwnd()->window(),
                          CSelectionUndoEvent::CSelection{Qel::CPtr<Qel::IObject>(field.Get())});
  Qel::CUnicodeString text;
  {
    // The inner scope removes the wait cursor before the error box below can appear.
    Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_DETECTING_BLOCK_NAME"));
    text = RecognizePageTemplateText(page->GetPageTemplate().Get(), rect);
  }
  // Trimming comes before the check, so blanks around the caption neither reach the check nor end
  // up in the name.
  text = text.Q().trimmed();
  if (!CheckItemName(text)) {
    Qel::MessageBoxW(Qel::CMessage("MSG_SH_CANT_SUGGEST_VALID_NAME"), Qel::MB_OK | Qel::MB_ICONERROR,
                     Qel::CUnicodeString(), m_view->GetSafeHwnd()->window());
    // Nothing changed: no step is recorded.
    return;
  }
  field->SetName(text);
  step.CommitKeepSelection(false);
}

CCopyImageTextOperation::CCopyImageTextOperation(CTemplateBoxView* view, const Qel::CPoint& start)
    : CBoxDragOperation(view, start), m_pageRect(PageRectAt(view, start)) {}

Qel::CUnicodeString CCopyImageTextOperation::GetPrompt() { return Qel::CMessage("MSG_SH_OUTLINE_TEXT_PROMPT"); }

void CCopyImageTextOperation::Commit() {
  const Qel::CRect rect = DraggedImageRect(m_view, m_start, m_current);
  if (rect.IsRectEmpty()) return;
  auto* page = dynamic_cast<CTemplatePage*>(m_view->PageAt(m_start.x, m_start.y, false));
  if (!page) return;
  try {
    Qel::CUnicodeString text;
    {
      Wex::CWaitCursor wait(Qel::CMessage("MSG_SH_DETECTING_IMAGE_TEXT"));
      text = RecognizePageTemplateText(page->GetPageTemplate().Get(), rect);
    }
    // When nothing was read, the clipboard keeps its former content.
    if (!text.IsEmpty()) QGuiApplication::clipboard()->setText(text.Q());
  } catch (const Qel::CException& e) {
    Qel::GetCurrentMessageHandler()->ShowWarning(m_view->GetSafeHwnd()->window(), e);
  }
}

CSuggestTemplateBoxNameTool::CSuggestTemplateBoxNameTool(CTemplateBoxView* view)
    : CBoxTool(view, kCommandId), m_templateView(view) {}

// Asking for a field here matters because Commit treats a target block without one as an internal
// error.
bool CSuggestTemplateBoxNameTool::IsAvailable() {
  if (m_view->GetSelectedCount() != 1 || !m_templateView->CanEditBlocks()) return false;
  auto* box = dynamic_cast<CTemplateBlockBox*>(m_view->GetSelectedBox(0));
  return box && box->GetBlock()->GetField();
}

std::unique_ptr<CDragOperation> CSuggestTemplateBoxNameTool::CreateDragOperation(const Qel::CPoint& point, unsigned,
                                                                                 CBox*) {
  // Tested again at the press, since the selection may have changed after the tool was chosen; the
  // tool then gives way and no drag starts.
  if (!IsAvailable()) {
    m_view->ActivateFirstAvailableTool();
    return nullptr;
  }
  return std::make_unique<CSuggestNameDragOperation>(m_templateView, point);
}

CCopyImageTextTool::CCopyImageTextTool(CTemplateBoxView* view) : CBoxTool(view, kCommandId), m_templateView(view) {}

std::unique_ptr<CDragOperation> CCopyImageTextTool::CreateDragOperation(const Qel::CPoint& point, unsigned, CBox*) {
  return std::make_unique<CCopyImageTextOperation>(m_templateView, point);
}

void CSuggestTemplateBoxNameTool::EndDrag() {
  // The base class deals with the end of the drag first, and only then does another tool take
  // over.
  CBoxTool::EndDrag();
  m_view->ActivateFirstAvailableTool();
}

void CSuggestTemplateBoxNameTool::CancelDrag() {
  CBoxTool::CancelDrag();
  m_view->ActivateFirstAvailableTool();
}

void CCopyImageTextTool::EndDrag() {
  CBoxTool::EndDrag();
  m_view->ActivateFirstAvailableTool();
}

void CCopyImageTextTool::CancelDrag() {
  CBoxTool::CancelDrag();
  m_view->ActivateFirstAvailableTool();
}
