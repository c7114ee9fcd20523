/*
 * Lists the document definitions that may be picked, sorted by name, and keeps the key of the
 * chosen one. The constructor creates a window at once, and DoModal replaces it with another, so
 * OnInitDialog and FillTemplateList have to work from a clean state on each run. Between the two
 * windows the prompt text travels in m_prompt. m_templateKey serves as both input and result: it
 * picks the row to preselect, and OnOK overwrites it.
 */
#include "Dialogs/Common/SelectDocumentTemplateDlg.h"

#include "QelError.h"

using namespace FormsController;
using namespace Wex;

CSelectDocumentTemplateDlg::CSelectDocumentTemplateDlg(IDocumentTemplatesDB* database, int64_t templateKey, HWND parent,
                                                       bool onlyWithVersion,
                                                       std::optional<Qel::CArray<Qel::CPtr<IDocumentTemplate>>> own)
    : CDialog("IDD_SH_SELECT_DOCUMENT_TEMPLATE"),
      m_database(database),
      m_templateKey(templateKey),
      m_onlyWithVersion(onlyWithVersion),
      m_own(std::move(own)) {
  if (!database) Qel::GenerateInternalError();
  if (!SetUpWidget(CreateDialogWidget(parent))) Qel::GenerateInternalError();
}

int CSelectDocumentTemplateDlg::DoModal(HWND parent) {
  // The library runs a modal dialog in a window of its own making: the one made at construction goes, and
  // the caller's prompt is carried over into the new one.
  if (IsWindow()) {
    if (GetDlgItem(IDC_PROMPT)) m_prompt = GetDlgItemText(IDC_PROMPT);
    DestroyWindow();
  }
  return CDialog::DoModal(parent);
}

CSelectDocumentTemplateDlg::~CSelectDocumentTemplateDlg() {
  if (IsWindow()) DestroyWindow();
}

bool CSelectDocumentTemplateDlg::OnInitDialog() {
  QWidget* standIn = GetDlgItem(IDC_TEMPLATES);
  if (!standIn) Qel::GenerateInternalError();
  HWND widget = CreateInPlaceOfStandIn(
      m_list, standIn, WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS);
  // The list keeps its rows and columns beyond its window: a window made again (DoModal after construction)
  // starts from none.
  m_list.DeleteAllItems();
  while (m_list.GetColumnCount() > 0) m_list.DeleteColumn(0);
  m_list.ModifyStyle(0, LVS_NOCOLUMNHEADER);
  m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
  // The column takes the list's inner width less 24, but at least 120: an inner width of 300 gives
  // 276, one of 100 gives 120.
  m_list.InsertColumn(0, {}, LVCFMT_LEFT, std::max(widget->contentsRect().width() - 24, 120));
  FillTemplateList();
  if (m_prompt) SetDlgItemText(IDC_PROMPT, *m_prompt);
  return CDialog::OnInitDialog();
}

void CSelectDocumentTemplateDlg::FillTemplateList() {
  Qel::CArray<Qel::CPtr<IDocumentTemplate>> candidates;
  if (m_own) {
    candidates = *m_own;
  } else {
    for (int i = 0; i < m_database->GetCount(); ++i) candidates.Add(m_database->GetAt(i));
  }
  int selected = -1;
  for (const Qel::CPtr<IDocumentTemplate>& candidate : candidates) {
    if (!candidate || candidate->IsDisabled() || candidate->IsDeleted()) continue;
    // A definition not yet published has nothing to process with.
    if (m_onlyWithVersion && candidate->GetPublishedVersion() == 0) continue;
    const int row = m_list.InsertItem(m_list.GetItemCount(), candidate->GetName(), LPARAM(candidate->GetId()));
    if (candidate->GetId() == m_templateKey) selected = row;
  }
  // Sorting sees just the item data, so the name is found again by key. The caller's own list is
  // the fallback for a definition that the database does not hold; a key found in neither is an
  // internal error.
  auto name = [this](LPARAM key) {
    Qel::CPtr<IDocumentTemplate> definition = m_database->FindById(int64_t(key));
    if (!definition) {
      if (m_own)
        for (const Qel::CPtr<IDocumentTemplate>& own : *m_own)
          if (own && own->GetId() == int64_t(key)) return own->GetName();
      Qel::GenerateInternalError();
    }
    return definition->GetName();
  };
  m_list.SortItems([&](LPARAM a, LPARAM b, LPARAM) { return name(a).Compare(name(b)); }, 0);
  // Sorting has moved the rows, so the row noted while filling now tells just that the definition
  // is listed; its present row is looked up by key.
  selected = selected == -1 ? -1 : m_list.FindItemByData(LPARAM(m_templateKey));
  if (selected == -1 && m_list.GetItemCount() > 0) selected = 0;
  if (selected != -1) {
    m_list.SetItemState(selected, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetSelectionMark(selected);
  }
}

void CSelectDocumentTemplateDlg::OnOK() {
  const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
  // With no row selected the dialog stays open and the key is unchanged.
  if (row == -1) return;
  m_templateKey = int64_t(m_list.GetItemData(row));
  CDialog::OnOK();
}
