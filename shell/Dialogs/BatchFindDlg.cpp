/*
 * Searches batch documents for a text and shows how far the search has come. The find dialog stays
 * open while its callback receives each confirmed set of options; the progress window then takes
 * documents one at a time through Accept, which walks the node tree of each. Accept pumps messages
 * itself, so Cancel can be pressed while a search runs.
 */
#include "Dialogs/BatchFindDlg.h"

#include "EngineDocumentNodes.h"
#include "EngineSync.h"

#include "QelMessage.h"

#include <QProgressBar>

using namespace Wex;

namespace {

// Without matchCase both sides are lowered, so "Total" finds "TOTAL"; the pattern may stand
// anywhere in the value.
bool Contains(const Qel::CUnicodeString& value, const CBatchFindOptions& options) {
  if (options.matchCase) return value.Q().contains(options.pattern.Q());
  return value.Q().toLower().contains(options.pattern.Q().toLower());
}

// Depth first, each node's value on its own, so that a text never matches across two fields.
bool SearchNode(const FormsController::IDocumentNode& node, const CBatchFindOptions& options) {
  Qel::CUnicodeString value;
  if (node.GetTextValue(value) && Contains(value, options)) return true;
  Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>> children;
  // GetSubNodes is asked only when GetChildren returns false, so a node is searched through one of
  // the two lists.
  if (!node.GetChildren(children)) node.GetSubNodes(children);
  for (const auto& child : children) {
    if (child && SearchNode(*child, options)) return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------- find dialog

CBatchFindDlg::CBatchFindDlg(IBatchFindCallback* callback) : CDialog("IDD_SH_BATCH_FIND_DLG"), m_callback(callback) {
  QEL_ASSERT(m_callback);
}

CBatchFindDlg::~CBatchFindDlg() = default;

void CBatchFindDlg::Create(HWND parent) {
  // The window deletes its object when destroyed, so callers must not keep or delete the pointer
  // after that.
  SetDeleteOnDestroy(true);
  CDialog::Create(parent);
}

void CBatchFindDlg::DoDataExchange(CDataExchange& dx) {
  dx.Text(IDC_PATTERN, m_options.pattern);
  // An empty pattern is refused only while saving, so the dialog can still open with none.
  if (dx.IsSaving() && m_options.pattern.IsEmpty()) dx.Fail(IDC_PATTERN, Qel::CMessage("MSG_PM_FIND_PATTERN_IS_EMPTY"));
  dx.Check(IDC_MATCH_CASE, m_options.matchCase);
  int forward = m_options.forward ? 1 : 0;
  dx.Radio({{IDC_FORWARD, 1}, {IDC_BACKWARD, 0}}, forward);
  m_options.forward = forward != 0;
}

// A failed check leaves the dialog open and the callback uncalled; after success it also stays
// open for the next search.
void CBatchFindDlg::OnOK() {
  if (!SaveData()) return;
  m_callback->OnFind(this, m_options);
}

void CBatchFindDlg::PostNcDestroy() {
  // The base call may delete this object, so the callback is copied to a local first and told
  // last.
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

void CFindProgressDlgAndDocumentIterator::ShowStatus() {
  SetDlgItemText(IDC_STATUS, Qel::CMessage("MSG_SH_BATCH_FIND_PROCESS", Qel::CUnicodeString::FromInt(m_lookedAt),
                                           Qel::CUnicodeString::FromInt(m_documentCount - m_lookedAt)));
  if (auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROGRESS))) bar->setValue(m_lookedAt);
}

bool CFindProgressDlgAndDocumentIterator::Accept(Qel::IObject* document) {
  QEL_ASSERT(document);
  FormsController::CSyncReader reader(Qel::CheckedCast<FormsController::ISharedObject>(document));
  // Handles a waiting Cancel click before the tree is searched.
  CMessageLoop::PumpMessages();
  // True ends the search on cancel as well as on a match, so true alone doesn't prove a find.
  if (m_cancelled) return true;
  const bool found = SearchNode(*Qel::CheckedCast<FormsController::IDocumentNode>(document), m_options);
  ++m_lookedAt;
  ShowStatus();
  CMessageLoop::PumpMessages();
  return found;
}

Qel::CUnicodeString CFindProgressDlgAndDocumentIterator::GetNotFoundText() {
  return Qel::CMessage("MSG_SH_BATCH_FIND_NOT_FOUND");
}

void CFindProgressDlgAndDocumentIterator::OnCancel() { m_cancelled = true; }
