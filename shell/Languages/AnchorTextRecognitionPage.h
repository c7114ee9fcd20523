#pragma once
// The Recognition page of anchor texts (static text blocks without field) in the settings sheet, for one or several
// blocks at once: the kind of print (one printed type, handprint, or a set of types), characters standing apart,
// text over several lines, the letter case, the language the block's text is read in (chosen in the language
// selection dialog), the text's orientation and the image preprocessing. What the blocks disagree on shows mixed
// and is written only once the user sets it. A block without a language of its own reads in the recognition
// languages of its definition. The page sits with the language windows because it opens one of them; the sheet's
// catalogue finds it by its registered name.

#include "Dialogs/Settings/RecognitionOptionGroups.h"
#include "Dialogs/Common/SelectTextTypesDialog.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "Dialogs/SettingsPages/TextRecognitionPage.h"
#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"
#include "EngineTextRecognition.h"

#include <optional>

// Registers the page under its catalogue name; called at start beside the sheet's other pages.
void RegisterAnchorTextRecognitionPage();

class CTemplateAnchorTextBlockRecognitionPage : public CSettingsItemPage<FormsController::ITemplateBlock> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_CASE = 1024,
    IDC_REGULAR_TYPE = 1025,
    IDC_OPTION1 = 1219,
    IDC_OPTION2 = 1270,
    IDC_HANDPRINT = 1289,
    IDC_REGULAR = 1290,
    IDC_SEVERAL_TYPES = 1291,
    IDC_TEXT_TYPES_DESCRIPTION = 1292,
    IDC_TEXT_TYPES = 1293,
    IDC_LANGUAGE_NAME = 1918,
    IDC_LANGUAGE = 1919,
  };

  CTemplateAnchorTextBlockRecognitionPage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateBlock* block) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  // Opens the language selection dialog on the page's language; a dialog that ends without one changes nothing.
  void OnLanguage();
  // Opens the text-type dialog on the page's set of types.
  void OnTextTypes();
  CTextTypeSetting& GetTextTypeSetting() { return m_textType.textTypes; }
  bool IsGroupTextTypeEmpty() const;
  const CImagePreprocessingGroup& GetPreprocessing() const { return m_preprocessing; }
  // What the page holds: the language (none: the definition's) and whether the blocks agree on it.
  const std::optional<FormsController::CFieldLanguage>& GetLanguage(bool* defined = nullptr) const {
    if (defined) *defined = m_languageDefined;
    return m_language;
  }

private:
  void ShowLanguageName();
  // The reading settings of the edited blocks, in their order.
  Qel::CArray<Qel::CPtr<FormsController::ITextRecognitionParams>> Params() const;

  CTextTypeChoice m_textType;
  bool m_option1 = false;
  bool m_option1Defined = true;
  bool m_option2 = false;
  bool m_option2Defined = true;
  std::intptr_t m_case = FormsController::RC_Auto;
  bool m_caseDefined = true;
  CImagePreprocessingGroup m_preprocessing{true};

  std::optional<FormsController::CFieldLanguage> m_language;
  bool m_languageDefined = true;
  // Chosen in the dialog since the last load: only then is a language written.
  bool m_languageChosen = false;
};
