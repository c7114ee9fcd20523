/*
 * Builds the form pane: a frame window holding the form view and, below it, a strip for the
 * current field's format errors. CreateFrame makes both children, Dock shows or hides the strip,
 * and DoRecalcLayout divides the client area between them. UpdateFormatErrorPane drives the strip
 * as the current field changes, and m_docked records whether it takes up space.
 */
#include "DocumentEditor/FormFrame.h"

#include "Services/DocumentEditorSettings.h"
#include "QelError.h"

#include <QWidget>

namespace {

const char formFrameSource[] = "DocumentEditor/FormFrame.cpp";

struct CFormFrameScale {
  Wex::UINT command;
  int numerator;
  int denominator;
};
constexpr CFormFrameScale formFrameScales[] = {{40050, 1, 4}, {40049, 1, 2}, {40390, 3, 4}, {40048, 1, 1},
                                               {40391, 3, 2}, {40047, 2, 1}, {40392, 4, 1}};

// Without settings the strip counts as switched off.
bool FormFrameShowsStrip() {
  const CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  return settings && settings->GetFormatErrorShowMode() == FESM_FormViewBottom;
}

}  // namespace

Qel::rational GetScaleForCommand(Wex::UINT command) {
  // Zero is no usable zoom, so a caller can tell an unlisted command by it; 40390 gives 3/4.
  for (const CFormFrameScale& scale : formFrameScales)
    if (scale.command == command) return Qel::rational(scale.numerator, scale.denominator);
  return Qel::rational(0);
}

CFormFrame::CFormFrame() { SetDeleteOnDestroy(true); }

CFormFrame::~CFormFrame() = default;

Wex::HWND CFormFrame::CreateFrame(Wex::HWND parent, int childId) {
  Wex::HWND window = Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPCHILDREN,
                            Wex::WS_EX_CLIENTEDGE, Wex::UINT(childId));
  if (!window) Qel::GenerateInternalError(formFrameSource, __LINE__);
  window->setObjectName(QStringLiteral("FormFrame"));
  m_formatErrors = new CFormatErrorView;
  m_formatErrors->SetDeleteOnDestroy(true);
  if (!m_formatErrors->Create(window, 0, false)) Qel::GenerateInternalError(formFrameSource, __LINE__);
  m_formatErrors->GetSafeHwnd()->hide();
  // Docking lays out the frame while m_form is still null, which DoRecalcLayout allows for; the
  // form is placed by the call at the end.
  if (FormFrameShowsStrip()) Dock(true);
  m_form = new CFormView;
  m_form->SetDeleteOnDestroy(true);
  Wex::HWND form = m_form->Create(window, nullptr);
  if (!form) Qel::GenerateInternalError(formFrameSource, __LINE__);
  SetWorkAreaWindow(m_form);
  form->show();
  DoRecalcLayout();
  return window;
}

void CFormFrame::Dock(bool docked) {
  // Set before the layout, which reads it to reserve the strip's height.
  m_docked = docked;
  if (m_formatErrors && m_formatErrors->IsWindow()) m_formatErrors->GetSafeHwnd()->setVisible(docked);
  DoRecalcLayout();
}

void CFormFrame::DoRecalcLayout() {
  if (!IsWindow()) return;
  const QRect client = GetSafeHwnd()->contentsRect();
  int strip = 0;
  if (m_docked && m_formatErrors && m_formatErrors->IsWindow()) {
    strip = m_formatErrors->GetSafeHwnd()->height();
    // QRect's bottom is the last row inside, hence the + 1: with rows 0 to 299 and a strip of 20
    // the strip starts at 280.
    m_formatErrors->GetSafeHwnd()->setGeometry(client.left(), client.bottom() + 1 - strip, client.width(), strip);
  }
  if (m_form && m_form->IsWindow()) {
    const QRect before = m_form->GetSafeHwnd()->geometry();
    m_form->GetSafeHwnd()->setGeometry(client.left(), client.top(), client.width(),
                                       std::max(0, client.height() - strip));
    // The active field's window was placed while the form had no size yet: it follows the form's new place.
    if (before.size() != m_form->GetSafeHwnd()->size() && m_form->GetRootControl()) m_form->RecalcLayout(nullptr);
  }
}

void CFormFrame::UpdateFormatErrorPane(FormsController::IDocumentNode* node) {
  if (!m_formatErrors) return;
  // SetField is called only in the mode that shows the strip; its answer decides whether the strip
  // stays.
  if (FormFrameShowsStrip() && m_formatErrors->SetField(node)) {
    if (m_docked) return;
    Dock(true);
    // The form has just lost the strip's height. For a field that is already active this call only
    // scrolls it back into view.
    if (m_form && node) m_form->SetFocusToNodeControl(node, true);
    m_formatErrors->GetSafeHwnd()->repaint();
    return;
  }
  if (m_docked) {
    Dock(false);
    GetSafeHwnd()->repaint();
  }
}
