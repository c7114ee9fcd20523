#pragma once
// The sources of a compound recognition language: the page of its properties that lists them, and the dialog in
// which they are picked from the language tree. Only simple languages can be sources.

#include "Languages/LanguagesListControl.h"
#include "Languages/LanguagesTreeControl.h"

#include "EngineUserLanguages.h"
#include "WexDialog.h"

class CLanguagePropertiesDialog;

using CLanguageSources = Qel::CArray<Qel::CPtr<FormsController::ILanguage>>;

class CGroupLanguagesSelectDlg : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_ADD = 1017,
    IDC_TREE = 1396,
    IDC_REMOVE = 1397,
    IDC_LIST = 1398,
    IDC_REGIONS = 1190,
    IDC_CHOOSE_REGIONS = 40076
  };
  // sources: the caller's, changed in place on OK.
  CGroupLanguagesSelectDlg(Wex::HWND parent, FormsController::IRecognitionLanguages* predefined,
                           FormsController::IDefinitionUserLanguages* userLanguages, CLanguageSources* sources);
  int DoModal() { return CDialog::DoModal(m_parent); }
  Wex::HWND Create() { return CDialog::Create(m_parent); }
  CLanguagesTreeControl& Tree() { return m_tree; }
  CLanguagesListControl& List() { return m_list; }

  bool OnInitDialog() override;
  void DoUpdateUI() override;
  void OnOK() override;
  // Whether a tree language can be added: a simple language not yet among the chosen ones.
  bool CanChoose(FormsController::ILanguage* language) const;
  void AddSelected();
  void RemoveSelected();

private:
  void OnChooseRegions();
  bool IsChosen(FormsController::ILanguage* language) const;

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IRecognitionLanguages> m_predefined;
  Qel::CPtr<FormsController::IDefinitionUserLanguages> m_userLanguages;
  CLanguageSources* m_sources;
  CLanguageSources m_chosen;
  CLanguageIdSet m_regions;
  CLanguagesTreeControl m_tree;
  CLanguagesListControl m_list;
};

class CLanguagePropertiesSourceTypesPage : public Wex::CPropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_LIST = 1352, IDC_PROPERTIES = 1361, IDC_EDIT_SOURCES = 1362 };
  explicit CLanguagePropertiesSourceTypesPage(CLanguagePropertiesDialog* sheet);
  bool OnInitDialog() override;
  void DoUpdateUI() override;
  bool OnApply() override;
  // Button 1362: the sources picked again.
  void OnEditSources();
  // Replaces the sources (as the dialog hands them back).
  void SetSources(const CLanguageSources& sources);
  CLanguagesListControl& List() { return m_list; }

private:
  void OnProperties();
  void Fill();

  CLanguagePropertiesDialog* m_sheet;
  CLanguageSources m_sources;
  bool m_changed = false;
  CLanguagesListControl m_list;
};
