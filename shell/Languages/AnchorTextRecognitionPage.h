#pragma once
// The Recognition page of anchor texts (static text blocks without field) in the settings sheet: the language the
// block's text is read in, chosen in the language selection dialog, for one or several blocks at once. A block
// without a language of its own reads in the recognition languages of its definition. The page sits with the
// language windows because it opens one of them; the sheet's catalogue finds it by its registered name.

#include "Dialogs/SettingsPage.h"
#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"

#include <optional>

// Registers the page under its catalogue name; called at start beside the sheet's other pages.
void RegisterAnchorTextRecognitionPage();

class CTemplateAnchorTextBlockRecognitionPage : public CSettingsItemPage<FormsController::ITemplateBlock> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_LANGUAGE_NAME = 1918, IDC_LANGUAGE = 1919 };

  CTemplateAnchorTextBlockRecognitionPage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateBlock* block) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool Apply() override;

  // Opens the language selection dialog on the page's language; a dialog that ends without one changes nothing.
  void OnLanguage();
  // What the page holds: the language (none: the definition's) and whether the blocks agree on it.
  const std::optional<FormsController::CFieldLanguage>& GetLanguage(bool* defined = nullptr) const {
    if (defined) *defined = m_languageDefined;
    return m_language;
  }

private:
  void ShowLanguageName();

  std::optional<FormsController::CFieldLanguage> m_language;
  bool m_languageDefined = true;
  // Chosen in the dialog since the last load: only then is a language written.
  bool m_languageChosen = false;
};
