#pragma once
// The Verification page of definition fields in the settings sheet: whether the selected fields are verified, and
// how: group verification of their characters (over the digits or an own character set), field verification of
// their values, and how uncertain characters of text fields are highlighted. A block stands for its field, an
// instance for the field it repeats, a check mark inside a check-mark group for the group; pictures, groups,
// tables and service fields have no such page.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

// Registers the page under its catalogue name.
void RegisterFieldVerificationPage();

// Turns a selected block into its field (an instance into its repeated field); sections and documents are no field.
class CTemplateFieldSettingsPage : public CSettingsItemPage<FormsController::ITemplateNode> {
public:
  explicit CTemplateFieldSettingsPage(const Qel::CUnicodeString& dialogName)
      : CSettingsItemPage<FormsController::ITemplateNode>(dialogName) {}
  static Qel::CPtr<FormsController::ITemplateNode> MapToField(Qel::IObject* selected);
};

class CTemplateFieldVerificationPage : public CTemplateFieldSettingsPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_VERIFY = 2357,
    IDC_HIGHLIGHT_NONE = 2308,
    IDC_HIGHLIGHT_LEVEL = 2307,
    IDC_HIGHLIGHT_ALL = 2309,
    IDC_LEVEL = 2292,
    IDC_GROUP = 2126,
    IDC_GROUP_MODE1 = 2294,
    IDC_GROUP_MODE2 = 2295,
    IDC_FIELD = 2127,
    IDC_FIELD_MODE1 = 2298,
    IDC_FIELD_MODE2 = 2299,
    IDC_DIGITS = 2285,
    IDC_OWN_SET = 2286,
    IDC_CHARSET_LABEL = 2296,
    IDC_CHARSET = 2306,
    IDC_CHARSET_BUTTON = 2278,
  };
  static constexpr const char* DigitsSet = "0123456789";

  CTemplateFieldVerificationPage();

  // The field the page edits for a selected object; none when it has no verification.
  static Qel::CPtr<FormsController::ITemplateNode> MapToVerifiedField(Qel::IObject* selected);
  // A set's characters, each once, in ascending code order.
  static Qel::CUnicodeString SortedSet(const Qel::CUnicodeString& characters);

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  void OnHighlightNone();
  void OnHighlightLevel();
  void OnCharsetButton();

private:
  bool m_verify = true, m_verifyDefined = true;
  bool m_groupOn = true, m_groupOnDefined = true;
  int m_groupMode = 1;
  bool m_groupModeDefined = true;
  bool m_fieldOn = true, m_fieldOnDefined = true;
  int m_fieldMode = 1;
  bool m_fieldModeDefined = true;
  Qel::CUnicodeString m_charset;
  bool m_charsetDefined = true;
  int m_highlightMode = -1;
  bool m_highlightModeDefined = true;
  std::intptr_t m_level = -1;
  bool m_levelDefined = true;
  bool m_hasCheckmark = false;
  bool m_hasBarcode = false;
};
