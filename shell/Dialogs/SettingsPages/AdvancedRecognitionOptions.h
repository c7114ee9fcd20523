#pragma once
// The advanced page-analysis options of the definitions a recognition page edits, as one value record: each option
// is a value and a flag telling that it holds for every definition (otherwise it is shown as mixed and left as it
// is in each definition), the modal dialog that edits the record, and the definition recognition page that owns it.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"
#include "Languages.h"
#include "WexDialog.h"

#include <list>
#include <memory>

class CAdvancedRecognitionOptions {
public:
  using CDefinitions = std::list<FormsController::IDocumentTemplate*>;

  CAdvancedRecognitionOptions() = default;
  // Field by field, values also where their flag is clear.
  bool operator==(const CAdvancedRecognitionOptions& other) const;
  bool operator!=(const CAdvancedRecognitionOptions& other) const { return !(*this == other); }

  // The first definition's values, each flag cleared where a later definition differs.
  void LoadFromDefinitions(const CDefinitions& definitions);
  // Writes the defined options to every definition (one change each); nothing without a defined option.
  void ApplyToDefinitions(const CDefinitions& definitions) const;
  // The values of new parameters, all defined.
  void LoadDefaults();

  bool m_analysisSwitch = false;
  bool m_analysisSwitchDefined = false;
  int m_scanDirection = 0;  // 0 vertical, 1 horizontal
  bool m_scanDirectionDefined = false;
  int m_value1 = 10;
  bool m_value1Defined = false;
  int m_value2 = 10;
  bool m_value2Defined = false;
  int m_value3 = 10;
  bool m_value3Defined = false;
  int m_value4 = 10;
  bool m_value4Defined = false;
};

class CAdvancedRecognitionOptionsDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_ANALYSIS_SWITCH = 1298,
    IDC_VALUE1 = 1299,
    IDC_VALUE2 = 1300,
    IDC_VALUE3 = 1301,
    IDC_VALUE4 = 1302,
    IDC_SCAN_DIRECTION = 1303,
    IDC_DEFAULTS = 1304,
  };
  // The record is changed in place when the dialog's data is saved (OK).
  CAdvancedRecognitionOptionsDialog(Wex::HWND parent, CAdvancedRecognitionOptions* options);
  int DoModal() { return CDialog::DoModal(m_parent); }

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnDefaults();

private:
  void ExchangeValue(Wex::CDataExchange& dx, Wex::UINT id, int& value, bool& defined);

  Wex::HWND m_parent;
  CAdvancedRecognitionOptions* m_options;
};

// Registers the page under its catalogue name.
void RegisterDocumentTemplateRecognitionPage();

// The recognition page of the definition's properties: the definitions' recognition language, whether their text
// is handprinted (with its writing style) or which printed type it is, three page-analysis switches and, through
// its dialog, the advanced page-analysis options.
class CDocumentTemplateRecognitionPage : public CSettingsItemPage<FormsController::IDocumentTemplate> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_ADVANCED = 1845,
    IDC_ALL_LANGUAGES = 1900,
    IDC_LANGUAGE = 1097,
    IDC_WRITING_STYLE = 1098,
    IDC_SWITCH_A = 1822,
    IDC_SWITCH_B = 1846,
    IDC_SWITCH_C = 1847,
    IDC_HANDPRINTED_YES = 1289,
    IDC_HANDPRINTED_NO = 1290,
    IDC_TEXT_TYPE = 1025,
    IDC_GROUP_1 = 1934,
    IDC_GROUP_2 = 1935,
  };
  CDocumentTemplateRecognitionPage();
  ~CDocumentTemplateRecognitionPage() override;

  void LoadFromObjects() override;
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;
  void OnAdvanced();
  void OnAllLanguages();
  const CAdvancedRecognitionOptions& GetOptions() const { return m_options; }
  // The language the page would write; 0 and false when it is undecided.
  uint16_t GetLanguageId(bool& defined) const {
    defined = m_languageDefined;
    return m_languageId;
  }

private:
  CAdvancedRecognitionOptions::CDefinitions Definitions() const;
  Qel::CPtr<FormsController::IRecognitionLanguages> Languages();
  // A definition's one language; 0 for none or several (a group).
  static uint16_t LanguageOf(FormsController::IDocumentTemplate* definition);
  void ShowNoLanguage();

  bool m_allLanguages = false;
  uint16_t m_languageId = 0;
  bool m_languageDefined = true;
  std::intptr_t m_writingStyle = 0;
  bool m_writingStyleDefined = true;
  bool m_switches[3] = {false, false, false};
  bool m_switchesDefined[3] = {true, true, true};
  bool m_handprinted = false;
  bool m_handprintedDefined = true;
  std::intptr_t m_textType = 0;
  bool m_textTypeDefined = true;
  CAdvancedRecognitionOptions m_options;
  std::unique_ptr<class CDefinitionCommitSet> m_commit;
  Qel::CPtr<FormsController::IRecognitionLanguages> m_languages;
  std::unique_ptr<class CLocalesComboBox> m_languageList;
};
