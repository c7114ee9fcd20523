/*
 * Runs the find and replace dialog of the source editor and the number field of its go to line
 * dialog. The handlers read the text and options from the controls, and the owning CSourceEditor
 * does the searching and replacing. Find and replace share one template, which starts at the caret
 * and can go round the text once after asking. The window is created on first opening and reused
 * while it exists; its position is kept in the object, so it outlives the window.
 */
#include "SourceEditorFind.h"

#include "QelError.h"
#include "QelMessage.h"
#include "Scripts/SourceEditor.h"

#include <QCursor>
#include <QLineEdit>
#include <QWidget>

using namespace Wex;

WEX_MESSAGE_MAP(CSourceEditorFindDialog, Wex::CDialog,
                {MapControl(BN_CLICKED, CSourceEditorFindDialog::IDC_FIND_NEXT, &CSourceEditorFindDialog::OnFindNext),
                 MapControl(BN_CLICKED, CSourceEditorFindDialog::IDC_REPLACE, &CSourceEditorFindDialog::OnReplace),
                 MapControl(BN_CLICKED, CSourceEditorFindDialog::IDC_REPLACE_ALL,
                            &CSourceEditorFindDialog::OnReplaceAll),
                 MapMessage(WM_DESTROY, &CSourceEditorFindDialog::OnDestroy)})

CSourceEditorFindDialog::CSourceEditorFindDialog(CSourceEditor* owner)
    : CDialog("IDD_SH_FIND_REPLACE"), m_owner(owner) {}

CSourceEditorFindDialog::~CSourceEditorFindDialog() {
  // Destroyed here, while m_lastPosition still exists, because WM_DESTROY leads to OnDestroy,
  // which writes it.
  if (IsWindow()) DestroyWindow();
}

void CSourceEditorFindDialog::Open(const QString& proposed) {
  if (!m_owner) Qel::GenerateInternalError();
  if (!IsWindow()) Create(m_owner->GetSafeHwnd());
  ShowWindow(SW_SHOW);
  // Replaces what was searched for before, even when the proposed text is empty.
  SetDlgItemText(IDC_FIND_WHAT, proposed);
  if (auto* edit = qobject_cast<QLineEdit*>(GetDlgItem(IDC_FIND_WHAT))) {
    // With the whole text selected, the first key typed replaces the proposal.
    edit->selectAll();
    edit->setFocus();
  }
  DoUpdateUI();
}

bool CSourceEditorFindDialog::IsShown() const { return IsWindow() && IsWindowVisible(); }

bool CSourceEditorFindDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  // An x of -2147483648, the smallest int, means no position is remembered, and the dialog opens
  // at the mouse pointer.
  const QPoint at = m_lastPosition.x() == -2147483647 - 1 ? QCursor::pos() : m_lastPosition;
  GetSafeHwnd()->move(at);
  // Set for each new window, so the direction, unlike the position, is not carried over from a
  // destroyed one.
  CheckDlgButton(IDC_SEARCH_DOWN, 1);
  DoUpdateUI();
  return true;
}

LRESULT CSourceEditorFindDialog::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
  if (QWidget* widget = GetSafeHwnd()) m_lastPosition = widget->pos();
  // Left unhandled so that the message goes on to the default processing.
  handled = false;
  return 0;
}

void CSourceEditorFindDialog::DoUpdateUI() {
  const bool any = !FindWhat().isEmpty();
  for (UINT id : {UINT(IDC_FIND_NEXT), UINT(IDC_REPLACE), UINT(IDC_REPLACE_ALL)})
    if (QWidget* button = GetDlgItem(id)) button->setEnabled(any);
}

QString CSourceEditorFindDialog::FindWhat() const { return IsWindow() ? GetDlgItemText(IDC_FIND_WHAT).Q() : QString(); }
QString CSourceEditorFindDialog::ReplaceWith() const { return GetDlgItemText(IDC_REPLACE_WITH).Q(); }
bool CSourceEditorFindDialog::MatchCase() const { return IsDlgButtonChecked(IDC_MATCH_CASE) == 1; }
bool CSourceEditorFindDialog::SearchDown() const { return IsDlgButtonChecked(IDC_SEARCH_DOWN) == 1; }
bool CSourceEditorFindDialog::WholeWord() const { return IsDlgButtonChecked(IDC_WHOLE_WORD) == 1; }

template <class F>
void CSourceEditorFindDialog::SearchWithWrap(F search) {
  const bool forward = SearchDown();
  if (search(SSO_Caret)) return;
  const char* question = forward ? "MSG_SH_SEARCH_TEXT_AT_THE_BEGINNING" : "MSG_SH_SEARCH_TEXT_AT_THE_END";
  if (Qel::MessageBoxW(Qel::GetMessageText(question), Qel::MB_OKCANCEL | Qel::MB_ICONQUESTION, {}, GetSafeHwnd()) !=
      Qel::IDOK)
    return;
  if (!search(forward ? SSO_Start : SSO_End))
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TEXT_NOT_FOUND"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {},
                     GetSafeHwnd());
}

void CSourceEditorFindDialog::OnFindNext() {
  const QString what = FindWhat();
  // Read before the search, so both passes use the same values.
  const bool matchCase = MatchCase(), forward = SearchDown(), wholeWord = WholeWord();
  SearchWithWrap([&](int origin) { return m_owner->FindText(what, matchCase, forward, origin, wholeWord); });
}

void CSourceEditorFindDialog::OnReplace() {
  const QString what = FindWhat(), replacement = ReplaceWith();
  const bool matchCase = MatchCase(), forward = SearchDown(), wholeWord = WholeWord();
  SearchWithWrap(
      [&](int origin) { return m_owner->ReplaceAndFind(what, replacement, matchCase, forward, origin, wholeWord); });
}

void CSourceEditorFindDialog::OnReplaceAll() {
  // Takes neither direction nor origin, so there is no question about wrapping.
  if (!m_owner->ReplaceAll(FindWhat(), ReplaceWith(), MatchCase(), WholeWord()))
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_TEXT_NOT_FOUND"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {},
                     GetSafeHwnd());
}

void CScriptEditorGoToLineDlg::DoDataExchange(Wex::CDataExchange& dx) {
  // Lines count from 1; the upper bound is just the largest int, not the text's line count.
  dx.Int(IDC_LINE_NUMBER, m_line, 1, 2147483647);
}
