/*
 * Runs a check of a document definition and shows what it found in the error pane of the host's
 * frame. CheckDocumentTemplate drives the path: it commits a pending edit, runs the engine's
 * check, puts the handprint warnings in front and passes both lists to ShowCheckResults. The lists
 * are kept in m_errors and m_warnings, which the pane reads through pointers, so the checker has
 * to outlive the pane. The handprint check is a separate walk of the node tree that can also be
 * called with a language list of the caller's own.
 */
#include "TemplateEditor/DefinitionCheck.h"

#include "EngineDefinitionCheck.h"
#include "EngineTextRecognition.h"
#include "Languages.h"
#include "Linvo.h"
#include "PageAnalysis.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TemplateEditor/TemplateErrorView.h"
#include "WexApp.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

using namespace FormsController;

// Focus goes to the parent and back so that the focused widget sees a focus loss, which is when Qt
// editors finish their editing. The QPointer turns null if handling the loss destroys the widget,
// hence the second test.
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
  Qel::CArray<Qel::CUnicodeString> handprint;
  // A null language list makes the call create its own. The loop below inserts from the back at
  // index 0, which keeps the order: handprint [a, b] and warnings [x] give [b, x], then [a, b, x].
  CheckHandprintedSupport(definition, nullptr, handprint);
  // What handprint cannot read is listed ahead of the engine's own warnings.
  for (int i = handprint.GetSize() - 1; i >= 0; --i) result.warnings.InsertAt(0, handprint[i]);
  ShowCheckResults(result.errors, result.warnings);
  // A disabled definition is accepted whatever was found; m_passed keeps the real result for the
  // pane.
  return definition->IsDisabled() || m_passed;
}

void CDefinitionCheck::ShowCheckResults(const Qel::CArray<Qel::CUnicodeString>& errors,
                                        const Qel::CArray<Qel::CUnicodeString>& warnings) {
  m_errors = errors;
  m_warnings = warnings;
  CTemplateErrorView* view = GetErrorView();
  QWidget* maximized = m_host->GetMaximizedView();
  // Another view that is maximized would leave no room for the pane, so the views are restored
  // first.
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

// ---- what handprint recognition can read

namespace {

// The field's name followed by the names of the groups and tables it lies in, as the form shows it.
Qel::CUnicodeString HandprintFieldName(ITemplateNode* node) {
  // Goes from the innermost parent outwards and leaves the section out: field Amount in table
  // Lines gives "Amount - Lines".
  Qel::CUnicodeString name = node->GetName();
  for (Qel::CPtr<ITemplateNode> parent = node->GetParent(); parent && parent->GetNodeType() != TNT_Section;
       parent = parent->GetParent())
    name += Qel::CUnicodeString(" - ") + parent->GetName();
  return name;
}

Qel::CUnicodeString HandprintLanguageName(uint16_t id) {
  static const Linvo::TLanguageId english = Linvo::Languages::GetId("EnglishUnitedStates");
  return id == english ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_LANUAGE_ENGLISH"))
                       : Linvo::Languages::GetDisplayName(id);
}

// A field of several text types counts when bit number TT_Handprint of its type set is on.
bool IsReadAsHandprint(ITextRecognitionParams* params) {
  const int type = params->GetTextType();
  return type == TT_Handprint || (type == TT_Several && (params->GetTextTypeSet() & (1u << TT_Handprint)) != 0);
}

void CheckHandprintedField(ITemplateNode* node, IDocumentTemplate* definition, IRecognitionLanguages* languages,
                           Qel::CArray<Qel::CUnicodeString>& warnings) {
  const Qel::CPtr<ITextRecognitionParams> params = GetTextRecognitionParams(node);
  if (!params) return;
  if (!IsReadAsHandprint(params.Get())) return;
  // The languages recognition reads the field in: its own, else its definition's, else those of the word pass.
  Qel::CArray<uint16_t> ids = node->GetRecognitionLanguages();
  if (ids.empty()) ids = definition->GetRecognitionLanguages();
  if (ids.empty())
    for (uint16_t id : Recognition::CAnalysisOptions().languages) ids.Add(id);
  for (uint16_t id : ids)
    if (!languages->SupportsHandprint(id)) {
      warnings.Add(Qel::CMessage("MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_LANGUAGE_IN_FIELD", HandprintLanguageName(id),
                                 HandprintFieldName(node)));
      // One warning per field is enough, so the first unsupported language ends the search.
      return;
    }
}

// A deleted node is skipped with all that lies under it; nodes of other types are only walked
// through to reach their children. A null list ends the recursion.
void CheckHandprintedNodes(ITemplateNodes* nodes, IDocumentTemplate* definition, IRecognitionLanguages* languages,
                           Qel::CArray<Qel::CUnicodeString>& warnings) {
  if (!nodes) return;
  for (int i = 0; i < nodes->GetCount(); ++i) {
    const Qel::CPtr<ITemplateNode> node = nodes->GetAt(i);
    if (!node || node->IsDeleted()) continue;
    const int type = node->GetNodeType();
    if (type == TNT_Text || type == TNT_Number || type == TNT_Date || type == TNT_Barcode)
      CheckHandprintedField(node.Get(), definition, languages, warnings);
    CheckHandprintedNodes(node->GetChildNodes().Get(), definition, languages, warnings);
  }
}

}  // namespace

void CheckHandprintedSupport(IDocumentTemplate* definition, IRecognitionLanguages* languages,
                             Qel::CArray<Qel::CUnicodeString>& warnings) {
  if (!definition) Qel::GenerateInternalError();
  Qel::CPtr<IRecognitionLanguages> installed;
  if (!languages) {
    // The local pointer keeps the created object alive until the walk below ends.
    installed = CreateRecognitionLanguages({});
    languages = installed.Get();
  }
  CheckHandprintedNodes(definition->GetTemplateNodes().Get(), definition, languages, warnings);
}
