#pragma once
// Picks one recognition language from the language tree, narrowed to a set of regions that starts with the
// regions of the language the caller has now.

#include "Languages/LanguagesTreeControl.h"

#include "EngineUserLanguages.h"
#include "WexDialog.h"

class CSelectLanguageDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TREE = 1168, IDC_REGIONS = 1190, IDC_PROPERTIES = 1305, IDC_CHOOSE_REGIONS = 40076 };

  // initial may be null; the user languages are required.
  CSelectLanguageDialog(Wex::HWND parent, FormsController::ILanguage* initial,
                        FormsController::IRecognitionLanguages* predefined,
                        FormsController::IDefinitionUserLanguages* userLanguages);
  int DoModal() { return CDialog::DoModal(m_parent); }
  Wex::HWND Create() { return CDialog::Create(m_parent); }
  // After OK: the chosen language.
  FormsController::ILanguage* GetLanguage() const { return m_language.Get(); }
  CLanguagesTreeControl& Tree() { return m_tree; }
  const CLanguageIdSet& GetRegions() const { return m_regions; }
  // Takes a new set of regions as the regions dialog would hand it back.
  void SetRegions(const CLanguageIdSet& regions);

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnOK() override;

private:
  void OnChooseRegions();
  void OnProperties();

  Wex::HWND m_parent;
  CLanguageIdSet m_regions;
  CLanguagesTreeControl m_tree;
  Qel::CPtr<FormsController::ILanguage> m_language;
  Qel::CPtr<FormsController::IRecognitionLanguages> m_predefined;
  Qel::CPtr<FormsController::IDefinitionUserLanguages> m_userLanguages;
};
