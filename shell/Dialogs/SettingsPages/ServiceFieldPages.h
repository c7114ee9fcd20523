#pragma once
// The Source page of service fields in the settings sheet: where the value of one or several service fields comes
// from (batch or document names, counts, times, registration parameters), the parameter's name where the source is
// a registration parameter, and whether the value is kept as text, a date and time, or a number.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

#include <cstdint>

// Registers the page under its catalogue name.
void RegisterServiceFieldPages();

class CServiceFieldSourcePage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_SOURCE = 2286, IDC_NAME = 2287, IDC_TEXT = 2288, IDC_DATE = 2289, IDC_NUMBER = 2290 };
  // What a source allows beside text.
  enum : int { EXTRA_NAME = 1, EXTRA_NUMBER = 2, EXTRA_DATE = 4 };
  struct CSourceRow {
    int code;
    const char* key;
    int extras;
  };
  static const CSourceRow Sources[15];
  // The row of a code; null for a code not in the table.
  static const CSourceRow* FindSource(std::intptr_t code);

  CServiceFieldSourcePage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;
  void OnSourceChanged();
  void OnNameChanged();
  void OnKindClicked();

  std::intptr_t SelectedSource() const;

private:
  std::intptr_t m_source = 1;
  bool m_sourceDefined = true;
  Qel::CUnicodeString m_name;
  bool m_nameDefined = true;
  int m_kind = 0;
  bool m_kindDefined = true;
  bool m_loading = false;
};
