#pragma once
// The advanced page-analysis options of the definitions a recognition page edits, as one value record: each option
// is a value and a flag telling that it holds for every definition (otherwise it is shown as mixed and left as it
// is in each definition), the modal dialog that edits the record, and the definition recognition page that owns it.

#include "Dialogs/SettingsPage.h"
#include "EngineDefinitions.h"
#include "WexDialog.h"

#include <list>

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

// The recognition page of the definition's properties: here, the advanced page-analysis options.
class CDocumentTemplateRecognitionPage : public CSettingsItemPage<FormsController::IDocumentTemplate> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_ADVANCED = 1900 };
  CDocumentTemplateRecognitionPage();

  void LoadFromObjects() override;
  bool Apply() override;
  void OnAdvanced();
  const CAdvancedRecognitionOptions& GetOptions() const { return m_options; }

private:
  CAdvancedRecognitionOptions::CDefinitions Definitions() const;
  CAdvancedRecognitionOptions m_options;
};
