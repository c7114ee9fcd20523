#include "Languages/SelectLanguageDialog.h"

#include "Dialogs/Common/SelectRegionDialog.h"

#include "QelError.h"
#include "QelMessage.h"

using namespace Wex;
using namespace FormsController;

WEX_MESSAGE_MAP(CSelectLanguageDialog, CDialog,
                {MapCommand(IDC_CHOOSE_REGIONS, &CSelectLanguageDialog::OnChooseRegions),
                 MapCommand(IDC_PROPERTIES, &CSelectLanguageDialog::OnProperties)})

CSelectLanguageDialog::CSelectLanguageDialog(HWND parent, ILanguage* initial, IRecognitionLanguages* predefined,
                                             IDefinitionUserLanguages* userLanguages)
    : CDialog("IDD_SH_SELECT_LANGUAGE"),
      m_parent(parent),
      m_language(initial),
      m_predefined(predefined),
      m_userLanguages(userLanguages) {
  if (!userLanguages || !predefined) Qel::GenerateInternalError();
}

bool CSelectLanguageDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  m_tree.AttachToDialogItem(IDC_TREE, this);
  // The regions start with those of the language the caller has, even a language for every region.
  if (auto* simple = dynamic_cast<ISimpleLanguage*>(m_language.Get())) {
    if (simple->HasLanguageId()) m_regions.insert(simple->GetLanguageId());
  } else if (auto* group = dynamic_cast<IGroupLanguage*>(m_language.Get())) {
    for (int i = 0; i < group->GetCount(); ++i)
      if (auto* part = dynamic_cast<ISimpleLanguage*>(group->GetAt(i).Get()); part && part->HasLanguageId())
        m_regions.insert(part->GetLanguageId());
  }
  // Without a region of its own (no language yet, or one for every region) the list starts on the user's region:
  // "Neutral" lists no language of a region, and the dialog would open on an empty list.
  if (m_regions.isEmpty()) m_regions.insert(Linvo::Languages::GetUserDefaultLanguage());
  m_tree.Initialize(m_regions, m_predefined.Get(), m_userLanguages.Get());
  m_tree.SelectLanguage(m_language.Get());
  SetDlgItemText(IDC_REGIONS, FormatLocaleNames(m_regions));
  return true;
}

void CSelectLanguageDialog::SetRegions(const CLanguageIdSet& regions) {
  m_regions = regions;
  m_tree.SetSelectedLanguages(m_regions);
  SetDlgItemText(IDC_REGIONS, FormatLocaleNames(m_regions));
}

void CSelectLanguageDialog::OnChooseRegions() {
  CRegionSet regions = m_regions;
  CSelectRegionDialog dialog(GetSafeHwnd(), m_predefined, &regions, true, false, true);
  if (dialog.exec() == QDialog::Accepted) SetRegions(regions);
}

void CSelectLanguageDialog::OnProperties() { m_tree.ShowLanguageProperties(); }

void CSelectLanguageDialog::DoDataExchange(CDataExchange& dx) {
  if (dx.IsSaving() && !m_tree.GetSelectedLanguage())
    dx.Fail(IDC_TREE, Qel::GetMessageText("MSG_SH_NO_SELECTED_LANGUAGE"), false);
}

void CSelectLanguageDialog::OnOK() {
  if (!SaveData()) return;
  m_language = m_tree.GetSelectedLanguage();
  CDialog::OnOK();
}
