/*
 * Collects a text search in a modeless dialog and tests documents against it one at a time. The
 * find dialog validates its fields and hands a copy of the options to its callback, which owns the
 * run. The progress dialog is also the document filter: each Accept call searches one document,
 * advances the counts and pumps messages so that Cancel can be noticed.
 */
#include "Dialogs/Common/BatchFindDlg.h"

#include "EngineObjects.h"

#include "QelMessage.h"

#include <QProgressBar>

using namespace Wex;

namespace {

// Without matchCase both sides are lowered first, so "Total" is found in "SUBTOTAL". An empty
// pattern would match every value, which is why the dialog refuses one.
bool Contains(const Qel::CUnicodeString& value, const CBatchFindOptions& options) {
  if (options.matchCase) return value.Q().contains(options.pattern.Q());
  return value.Q().toLower().contains(options.pattern.Q().toLower());
}

// The fields of the definitions depth first: sections, then the fields, groups and tables inside them.
void CollectFieldIds(FormsController::ITemplateNodes* nodes, std::vector<int64_t>& ids) {
  // A node without children may give null here, which ends the recursion. A parent's id goes in
  // before those of its children.
  if (!nodes) return;
  for (int i = 0; i < nodes->GetCount(); ++i) {
    const Qel::CPtr<FormsController::ITemplateNode> node = nodes->GetAt(i);
    ids.push_back(node->GetId());
    CollectFieldIds(node->GetChildNodes().Get(), ids);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------- find dialog

CBatchFindDlg::CBatchFindDlg(IBatchFindCallback* callback) : CDialog("IDD_SH_BATCH_FIND_DLG"), m_callback(callback) {
  QEL_ASSERT(m_callback);
}

CBatchFindDlg::~CBatchFindDlg() = default;

void CBatchFindDlg::Create(HWND parent) {
  // The dialog deletes itself, so it must be allocated with new and not be owned elsewhere.
  SetDeleteOnDestroy(true);
  CDialog::Create(parent);
}

void CBatchFindDlg::DoDataExchange(CDataExchange& dx) {
  dx.Text(IDC_PATTERN, m_options.pattern);
  // Checked only while saving, so the dialog can still open with an empty pattern.
  if (dx.IsSaving() && m_options.pattern.IsEmpty()) dx.Fail(IDC_PATTERN, Qel::CMessage("MSG_PM_FIND_PATTERN_IS_EMPTY"));
  dx.Check(IDC_MATCH_CASE, m_options.matchCase);
  int forward = m_options.forward ? 1 : 0;
  dx.Radio({{IDC_FORWARD, 1}, {IDC_BACKWARD, 0}}, forward);
  m_options.forward = forward != 0;
}

void CBatchFindDlg::OnOK() {
  // Data that fails the exchange, such as an empty pattern, sends no request.
  if (!SaveData()) return;
  m_callback->OnFind(this, m_options);
}

void CBatchFindDlg::PostNcDestroy() {
  // The base call may delete this dialog, so the callback is copied to a local first and no member
  // is touched afterwards.
  IBatchFindCallback* callback = m_callback;
  CDialog::PostNcDestroy();
  callback->OnFindDialogClosed();
}

// ---------------------------------------------------------------------------------------------- progress

CFindProgressDlgAndDocumentIterator::CFindProgressDlgAndDocumentIterator(const CBatchFindOptions& options,
                                                                         int documentCount)
    : CDialog("IDD_SH_FIND_PROCESS"), m_options(options), m_documentCount(documentCount) {}

CFindProgressDlgAndDocumentIterator::~CFindProgressDlgAndDocumentIterator() = default;

void CFindProgressDlgAndDocumentIterator::Create(HWND parent) {
  m_cancelled = false;
  CDialog::Create(parent);
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS))) bar->setRange(0, m_documentCount);
  ShowStatus();
}

// Shows documents looked at and documents left: with 10 in all and 3 done, 3 and 7.
void CFindProgressDlgAndDocumentIterator::ShowStatus() {
  SetDlgItemText(IDC_STATUS, Qel::CMessage("MSG_SH_BATCH_FIND_PROCESS", Qel::CUnicodeString::FromInt(m_lookedAt),
                                           Qel::CUnicodeString::FromInt(m_documentCount - m_lookedAt)));
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS))) bar->setValue(m_lookedAt);
}

bool CFindProgressDlgAndDocumentIterator::Accept(Qel::IObject* document) {
  QEL_ASSERT(document);
  FormsController::CSyncReader reader(Qel::CheckedCast<FormsController::ISharedObject>(document));
  // Delivers a waiting Cancel click, so that the flag tested next is up to date.
  CMessageLoop::PumpMessages();
  if (m_cancelled) return true;
  const bool found = Search(*Qel::CheckedCast<FormsController::IDocument>(document));
  ++m_lookedAt;
  ShowStatus();
  // Lets the new status be painted. A cancel arriving here doesn't change this document's result;
  // it shows in IsCancelled and at the next Accept.
  CMessageLoop::PumpMessages();
  return found;
}

// Gathers the field ids once, from the first document's project, so one instance serves documents
// of a single project. It stops at the first value that matches.
bool CFindProgressDlgAndDocumentIterator::Search(FormsController::IDocument& document) {
  // The definitions stay as they are while the search holds the explorer in its modal state.
  if (!m_fieldsCollected) {
    const auto definitions = document.GetBatch()->GetProject()->GetDocumentDefinitions();
    for (int i = 0; i < definitions->GetCount(); ++i)
      CollectFieldIds(definitions->GetAt(i)->GetTemplateNodes().Get(), m_fieldIds);
    m_fieldsCollected = true;
  }
  // Each value on its own: a text never matches across two fields.
  for (const int64_t id : m_fieldIds) {
    const Qel::CPtr<FormsController::IFieldValue> value = document.GetFieldValue(id);
    // The ids come from all definitions, so a document may have no value for some of them; those
    // are skipped.
    if (value && Contains(value->GetText(), m_options)) return true;
  }
  return false;
}

Qel::CUnicodeString CFindProgressDlgAndDocumentIterator::GetNotFoundText() {
  return Qel::CMessage("MSG_SH_BATCH_FIND_NOT_FOUND");
}

// The base handler is not called, so the window stays until the owner closes it.
void CFindProgressDlgAndDocumentIterator::OnCancel() { m_cancelled = true; }
