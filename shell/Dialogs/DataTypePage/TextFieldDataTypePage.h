#pragma once
// The Data Type page of text fields in the settings sheet: what the selected fields hold (text, number, date,
// amount, address, name or a code), whether a number, date or amount is processed as plain text, and three
// descriptions of what is set. All editing goes through one data-type settings object over the fields; switching
// the kind and back brings back the object edited before. Apply writes it to every field, building each field's
// recognition language only where it no longer matches.

#include "DataTypes/DataTypeSettings.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

#include <map>
#include <memory>
#include <unordered_map>

// Registers the page under its catalogue name.
void RegisterTextFieldDataTypePage();

class CTextFieldDataTypePage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_CONSTRAINTS_DESCRIPTION = 2030,
    IDC_CONSTRAINTS = 2033,
    IDC_LANGUAGES = 2035,
    IDC_PROCESSING_DESCRIPTION = 2050,
    IDC_PROCESSING = 2051,
    IDC_CONTENT_SETTINGS = 2055,
    IDC_CONTENT_KIND = 2061,
    IDC_PROCESS_AS_TEXT = 2103,
  };
  // TTextContentKind.
  enum : int {
    TCK_Text = 0,
    TCK_Number = 1,
    TCK_Date = 2,
    TCK_Name = 3,
    TCK_Address = 4,
    TCK_Special = 5,
    TCK_Currency = 6,
    TCK_Mixed = 7,
  };

  CTextFieldDataTypePage();
  ~CTextFieldDataTypePage() override;

  // The conversions between engine data types, content kinds and language content types.
  static int KindOfDataType(int dataType);
  static int DataTypeOfKind(int kind);
  static int KindOfLanguageType(int languageType);
  static int LanguageTypeOfKind(int kind);
  static int GetTextContentKind(FormsController::ITemplateNode* field);
  static QString MakeSettingsCacheKey(int kind, bool processAsText);
  // The message key of a kind's name; an unknown kind is an internal error.
  static const char* GetContentKindName(int kind);

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  // Fields of one definition only: their languages come from it.
  bool AcceptsSelection(const CSettingsObjects& objects) override;

  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  void OnContentKindChanged();
  void OnProcessAsTextClicked();
  // The three dialogs: each edits the page's settings object (content settings a clone of it) and marks the page
  // modified when something changed.
  void OnContentSettings();
  void OnConstraints();
  void OnTextProcessing();
  // The fields the page edits, in its order (the dialogs check ranges field by field).
  DataTypes::CNodes GetFields() const { return Fields(); }

  DataTypes::CDataTypeSettings* GetSettings() const { return m_settings.get(); }
  int GetKind(bool* defined = nullptr) const {
    if (defined) *defined = m_kindDefined;
    return m_kind;
  }
  bool GetProcessAsText(bool* defined = nullptr) const {
    if (defined) *defined = m_processAsTextDefined;
    return m_processAsText;
  }
  int GetEffectiveDataType() const;

private:
  void UpdateDescriptions();
  void UpdateLanguagesText();
  void StashSettings(bool remember);
  std::unique_ptr<DataTypes::CDataTypeSettings> CreateSettingsForKind(int dataType, int kind,
                                                                      const DataTypes::CDataTypeSettings& old) const;
  std::unique_ptr<DataTypes::CDataTypeSettings> TakeCached(const QString& key);
  DataTypes::CNodes Fields() const;
  int SelectedKind() const;
  bool BoxChecked() const;
  void MakeBoxTwoState();

  int m_kind = TCK_Text;
  bool m_kindDefined = true;
  int m_appliedKind = TCK_Text;
  bool m_processAsText = true;
  bool m_processAsTextDefined = true;
  bool m_loading = false;
  std::unique_ptr<DataTypes::CDataTypeSettings> m_settings;
  std::map<int, bool> m_rememberedFlags;
  std::unordered_map<QString, std::unique_ptr<DataTypes::CDataTypeSettings>> m_cache;
};
