/*
 * Lets the user see and pick the simple languages that make up a compound language. The selection
 * dialog works on its own copy of the list and hands it to the caller only on OK. The page keeps
 * that result as its pending list and, when applied, turns it into member values in the property
 * sheet's copy of the language. Cancelling at either level therefore leaves the level above
 * unchanged.
 */
#include "Languages/CompoundLanguageSources.h"

#include "Languages/LanguagePropertiesDialog.h"
#include "Dialogs/Common/SelectRegionDialog.h"

#include "QelError.h"
#include "QelMessage.h"

using namespace Wex;
using namespace FormsController;

// ---- the source selection dialog

WEX_MESSAGE_MAP(CGroupLanguagesSelectDlg, CDialog,
                {MapCommand(IDC_ADD, &CGroupLanguagesSelectDlg::AddSelected),
                 MapCommand(IDC_REMOVE, &CGroupLanguagesSelectDlg::RemoveSelected),
                 MapCommand(IDC_CHOOSE_REGIONS, &CGroupLanguagesSelectDlg::OnChooseRegions)})

CGroupLanguagesSelectDlg::CGroupLanguagesSelectDlg(HWND parent, IRecognitionLanguages* predefined,
                                                   IDefinitionUserLanguages* userLanguages, CLanguageSources* sources)
    : CDialog("IDD_SH_LANGUAGE_SELECT_SOURCES"),
      m_parent(parent),
      m_predefined(predefined),
      m_userLanguages(userLanguages),
      m_sources(sources) {
  if (!predefined || !userLanguages || !sources) Qel::GenerateInternalError();
  m_chosen = *sources;
  // The regions start as the locales of the present sources, so the tree opens on the languages
  // already in use. A source that covers all languages adds no locale. A source that is not simple
  // breaks the rule for compound languages and is an internal error.
  for (const auto& source : m_chosen) {
    auto* simple = dynamic_cast<ISimpleLanguage*>(source.Get());
    if (!simple) Qel::GenerateInternalError();
    if (!simple->CoversAllLanguages()) m_regions.insert(simple->GetLanguageId());
  }
}

bool CGroupLanguagesSelectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tree.AttachToDialogItem(IDC_TREE, this);
  m_tree.Initialize(m_regions, m_predefined.Get(), m_userLanguages.Get());
  m_list.Attach(IDC_LIST, this);
  m_list.Initialize(LLK_Manual, 0, m_predefined.Get(), m_userLanguages.Get());
  for (const auto& source : m_chosen) m_list.AddLanguage(source.Get());
  SetDlgItemText(IDC_REGIONS, FormatLocaleNames(m_regions));
  return true;
}

bool CGroupLanguagesSelectDlg::IsChosen(ILanguage* language) const {
  for (const auto& source : m_chosen)
    if (SameLanguage(source.Get(), language)) return true;
  return false;
}

// Refuses null, compound languages and languages already chosen. DoUpdateUI uses it to enable the
// Add button and AddSelected to filter the rows.
bool CGroupLanguagesSelectDlg::CanChoose(ILanguage* language) const {
  return language && language->IsSimple() && !IsChosen(language);
}

void CGroupLanguagesSelectDlg::AddSelected() {
  Qel::CArray<CTreeItem*> items;
  m_tree.GetSelectedItems(items, false);
  for (CTreeItem* item : items) {
    auto* row = dynamic_cast<CLanguageItem*>(item);
    // The test runs again for each row after the earlier ones were added, so two selected rows for
    // the same language add it once.
    if (!row || !CanChoose(row->GetLanguage())) continue;
    m_chosen.push_back(Qel::CPtr<ILanguage>(row->GetLanguage()));
    m_list.AddLanguage(row->GetLanguage());
  }
  DoUpdateUI();
}

void CGroupLanguagesSelectDlg::RemoveSelected() {
  // The chosen list is cleaned first, while the rows are still there to tell which languages are
  // selected. Pointers suffice for the comparison, as the rows were added with the pointers held
  // in m_chosen.
  for (ILanguage* language : m_list.GetSelectedLanguages())
    for (int i = 0; i < m_chosen.GetSize(); ++i)
      if (m_chosen[i].Get() == language) {
        m_chosen.erase(m_chosen.begin() + i);
        break;
      }
  // Rows go from the bottom up so that the remaining indices stay right: with rows 1 and 3
  // selected, deleting 1 first would move 3 to 2.
  for (int row = m_list.GetItemCount() - 1; row >= 0; --row)
    if (m_list.GetItemState(row, LVIS_SELECTED) & LVIS_SELECTED) m_list.DeleteItem(row);
  DoUpdateUI();
}

void CGroupLanguagesSelectDlg::OnChooseRegions() {
  // The region dialog changes a copy, so cancelling keeps the present regions.
  CRegionSet regions = m_regions;
  CSelectRegionDialog dialog(GetSafeHwnd(), m_predefined, &regions, true, false, true);
  if (dialog.exec() != QDialog::Accepted) return;
  m_regions = regions;
  // Only the tree is narrowed. Sources already chosen stay chosen even if their locale is no
  // longer among the regions.
  m_tree.SetSelectedLanguages(m_regions);
  SetDlgItemText(IDC_REGIONS, FormatLocaleNames(m_regions));
}

void CGroupLanguagesSelectDlg::DoUpdateUI() {
  bool canAdd = false;
  Qel::CArray<CTreeItem*> items;
  // The window tests here and below let this run before the tree and the list are attached.
  if (m_tree.IsWindow()) m_tree.GetSelectedItems(items, false);
  for (CTreeItem* item : items)
    if (auto* row = dynamic_cast<CLanguageItem*>(item); row && CanChoose(row->GetLanguage())) canAdd = true;
  if (QWidget* w = GetDlgItem(IDC_ADD)) w->setEnabled(canAdd);
  if (QWidget* w = GetDlgItem(IDC_REMOVE)) w->setEnabled(m_list.IsWindow() && m_list.GetSelectedCount() > 0);
  if (QWidget* w = GetDlgItem(Qel::IDOK)) w->setEnabled(!m_chosen.empty());
}

void CGroupLanguagesSelectDlg::OnOK() {
  // An empty selection never reaches the caller, even if OK arrives by another way than its
  // button, which is disabled then.
  if (m_chosen.empty()) return;
  *m_sources = m_chosen;
  CDialog::OnOK();
}

// ---- the Source types page

WEX_MESSAGE_MAP(CLanguagePropertiesSourceTypesPage, CPropertyPage,
                {MapCommand(IDC_PROPERTIES, &CLanguagePropertiesSourceTypesPage::OnProperties),
                 MapCommand(IDC_EDIT_SOURCES, &CLanguagePropertiesSourceTypesPage::OnEditSources)})

CLanguagePropertiesSourceTypesPage::CLanguagePropertiesSourceTypesPage(CLanguagePropertiesDialog* sheet)
    : CPropertyPage("IDD_SH_PROP_LANGUAGE_SOURCE_TYPES"), m_sheet(sheet) {
  // For a language that is not compound the list stays empty, which also keeps the edit button
  // disabled.
  if (auto* group = dynamic_cast<IGroupLanguage*>(sheet->GetLanguage()))
    for (int i = 0; i < group->GetCount(); ++i) m_sources.push_back(group->GetAt(i));
}

bool CLanguagePropertiesSourceTypesPage::OnInitDialog() {
  CPropertyPage::OnInitDialog();
  m_list.Attach(IDC_LIST, this);
  m_list.Initialize(LLK_Manual, 0, m_sheet->GetPredefined(), m_sheet->GetUserLanguages());
  Fill();
  return true;
}

void CLanguagePropertiesSourceTypesPage::Fill() {
  m_list.DeleteAllItems();
  for (const auto& source : m_sources) m_list.AddLanguage(source.Get());
  // The first row gets the focus but is not selected, so the properties button waits for a real
  // selection.
  if (m_list.GetItemCount() > 0) m_list.SetItemState(0, LVIS_FOCUSED, LVIS_FOCUSED);
}

void CLanguagePropertiesSourceTypesPage::DoUpdateUI() {
  if (QWidget* w = GetDlgItem(IDC_EDIT_SOURCES)) w->setEnabled(!m_sheet->IsReadOnly() && !m_sources.empty());
  if (QWidget* w = GetDlgItem(IDC_PROPERTIES)) w->setEnabled(m_list.IsWindow() && m_list.GetSelectedCount() == 1);
}

void CLanguagePropertiesSourceTypesPage::SetSources(const CLanguageSources& sources) {
  m_sources = sources;
  m_changed = true;
  // Before the page has its window only the members change; OnInitDialog fills the list from them
  // later.
  if (m_list.IsWindow()) Fill();
}

void CLanguagePropertiesSourceTypesPage::OnEditSources() {
  if (m_sheet->IsReadOnly()) return;
  CLanguageSources sources = m_sources;
  CGroupLanguagesSelectDlg dialog(GetSafeHwnd(), m_sheet->GetPredefined(), m_sheet->GetUserLanguages(), &sources);
  if (dialog.DoModal() == Qel::IDOK) SetSources(sources);
}

void CLanguagePropertiesSourceTypesPage::OnProperties() {
  if (m_list.GetSelectedCount() != 1) return;
  ILanguage* source = m_list.GetLanguageAt(m_list.GetNextItem(-1, LVNI_SELECTED));
  CLanguagePropertiesDialog dialog(m_sheet->GetSafeHwnd(), m_sheet->GetPredefined(), m_sheet->GetUserLanguages(),
                                   source, true);
  dialog.DoModal();
}

bool CLanguagePropertiesSourceTypesPage::OnApply() {
  if (!CPropertyPage::OnApply()) return false;
  // Without a change the members of the copy stay untouched instead of being rebuilt from the
  // sources.
  if (m_sheet->IsReadOnly() || !m_changed) return true;
  CFieldLanguage& copy = m_sheet->Copy();
  if (!copy.group) Qel::GenerateInternalError();
  // The members are rebuilt from nothing in the order of the list. Each is a value taken from its
  // source at this moment.
  copy.members.clear();
  for (const auto& source : m_sources) {
    CFieldLanguage member = LanguageValueOf(source.Get());
    member.fieldLanguage = false;
    copy.members.push_back(std::move(member));
  }
  // Applying again without a new edit then does nothing.
  m_changed = false;
  return true;
}
