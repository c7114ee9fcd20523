#include "TemplateEditor/DefinitionCheck.h"

#include "EngineDefinitionCheck.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/TemplateErrorView.h"
#include "WexApp.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

using namespace FormsController;

void CommitFocusedEdit() {
  QPointer<QWidget> focus = QApplication::focusWidget();
  if (!focus || !focus->parentWidget()) return;
  focus->parentWidget()->setFocus();
  if (focus) focus->setFocus();
}

CDefinitionCheck::CDefinitionCheck(ITemplateCheckHost* host) : m_host(host) {
  if (!host) Qel::GenerateInternalError();
}

CTemplateErrorView* CDefinitionCheck::GetErrorView() const {
  Wex::HWND frame = m_host->GetCheckFrameWindow();
  if (!frame) return nullptr;
  for (QWidget* child : frame->findChildren<QWidget*>()) {
    auto* view = dynamic_cast<CTemplateErrorView*>(Wex::CWindow::FromHandlePermanent(child));
    if (view && view->GetDlgCtrlID() == kErrorViewId) return view;
  }
  return nullptr;
}

bool CDefinitionCheck::CheckDocumentTemplate() {
  IDocumentTemplate* definition = m_host->GetCheckedTemplate();
  if (!definition) Qel::GenerateInternalError();
  CommitFocusedEdit();
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_CHECKING"));
  CDefinitionCheckResult result = FormsController::CheckDocumentTemplate(definition);
  m_passed = result.passed;
  ShowCheckResults(result.errors, result.warnings);
  return definition->IsDisabled() || m_passed;
}

void CDefinitionCheck::ShowCheckResults(const Qel::CArray<Qel::CUnicodeString>& errors,
                                        const Qel::CArray<Qel::CUnicodeString>& warnings) {
  m_errors = errors;
  m_warnings = warnings;
  CTemplateErrorView* view = GetErrorView();
  QWidget* maximized = m_host->GetMaximizedView();
  if (maximized && (!view || maximized != view->GetSafeHwnd())) m_host->RestoreViews();
  if (!view) {
    view = new CTemplateErrorView(&m_errors, &m_warnings);
    if (!view->Create(m_host->GetCheckFrameWindow(), kErrorViewId)) {
      delete view;
      Qel::GenerateInternalError();
    }
    view->SetCheckPassed(m_passed);
    view->SetDocumentTemplate(m_host->GetCheckedTemplate());
    m_host->UpdateViewLayout();
  }
  view->SetCheckPassed(m_passed);
  view->Rebuild();
  view->Invalidate();
}
