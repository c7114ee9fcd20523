#pragma once
// The recognition page of text fields in the settings sheet: what kind of print the fields hold (one printed type,
// handprint, or a set of types with a pattern file), how their characters are marked on the form and in how many
// cells, two yes/no options, the case of the letters, the text's orientation and the image preprocessing, and the
// usage box that leaves the fields unread. Selected blocks stand for their fields, instances of a repeating field
// for that field.

#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/Settings/RecognitionOptionGroups.h"
#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "Dialogs/Common/SelectTextTypesDialog.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"
#include "EngineTextRecognition.h"
#include "Tools/ImageComboBox.h"

#include <functional>

// Registers the page under its catalogue name.
void RegisterTextBlockRecognitionPage();

// What one or several texts are read as (one printed type, handprint, or a set of types with a pattern file) as a
// page holds it: what the texts disagree on shows mixed and is written only once the user sets it. A text field's
// page and an anchor text's page keep it alike.
class CTextTypeChoice {
public:
  using TParams = Qel::CArray<Qel::CPtr<FormsController::ITextRecognitionParams>>;

  // Fills the printed types' and the letter cases' lists.
  static void FillLists(const Wex::CWindow& page, Wex::UINT regularTypeId, Wex::UINT caseId);
  static bool IsButtonChecked(const Wex::CWindow& page, Wex::UINT id);

  void Load(const TParams& params);
  // The kind's radios and the printed type's list.
  void ExchangeKind(Wex::CDataExchange& dx, Wex::UINT handprintId, Wex::UINT regularId, Wex::UINT severalId,
                    Wex::UINT regularTypeId);
  // The set's description, and on validation a set of types left without a type while several are chosen.
  void ExchangeTypes(Wex::CDataExchange& dx, Wex::CDialog& page, Wex::UINT descriptionId, Wex::UINT severalId,
                     const std::function<TParams()>& params) const;
  bool IsGroupEmpty(const TParams& params) const;
  // Opens the text-type dialog on the set; true when the user changed it.
  bool EditTypes(Wex::CDialog& page, Wex::UINT descriptionId);
  void Write(const TParams& params) const;

  int kind = 0;
  bool kindDefined = true;
  std::intptr_t regularType = FormsController::TT_Normal;
  bool regularTypeDefined = true;
  CTextTypeSetting textTypes;
};

class CTemplateTextBlockRecognitionPage
    : public CTemplateFieldRecognitionPage<FormsController::ITextRecognitionParams> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_CASE = 1024,
    IDC_REGULAR_TYPE = 1025,
    IDC_OPTION1 = 1219,
    IDC_OPTION2 = 1270,
    IDC_CELLS = 1279,
    IDC_MARKING = 1282,
    IDC_HANDPRINT = 1289,
    IDC_REGULAR = 1290,
    IDC_SEVERAL_TYPES = 1291,
    IDC_TEXT_TYPES_DESCRIPTION = 1292,
    IDC_TEXT_TYPES = 1293,
  };
  // The kind of a text type: one printed type, handprint, a set of types.
  enum TKind : int { KIND_REGULAR = 0, KIND_HANDPRINT = 1, KIND_SEVERAL = 2 };

  CTemplateTextBlockRecognitionPage();

  static bool IsRegularTextType(int type) { return type >= 0 && type <= 8 && type != FormsController::TT_Handprint; }
  static int KindOf(int textType);
  // Markings with a number of cells; the entry of several values (-1) is none.
  static bool IsCellMarking(std::intptr_t marking) { return marking > 10; }

  // Service fields are never read: a selection of only such fields is shown read-only, "Do not recognize" ticked.
  bool AcceptsSelection(const CSettingsObjects& objects) override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  void OnTextTypes();
  void OnMarkingChanged();

  // The set of types as the page holds it; the types dialog edits it in place.
  CTextTypeSetting& GetTextTypeSetting() { return m_textType.textTypes; }
  bool IsGroupTextTypeEmpty() const;
  int GetKind(bool* defined = nullptr) const {
    if (defined) *defined = m_textType.kindDefined;
    return m_textType.kind;
  }
  std::intptr_t GetRegularType(bool* defined = nullptr) const {
    if (defined) *defined = m_textType.regularTypeDefined;
    return m_textType.regularType;
  }
  const CImagePreprocessingGroup& GetPreprocessing() const { return m_preprocessing; }
  const CUsageBox& GetUsageBox() const { return m_usage; }

private:
  Qel::CArray<Qel::CPtr<FormsController::ITextRecognitionParams>> Params() const { return GetRecognitionParamsList(); }
  std::intptr_t SelectedMarking() const;
  void WriteCharacterSettings(const Qel::CArray<Qel::CPtr<FormsController::ITextRecognitionParams>>& params) const;

  CTextTypeChoice m_textType;
  bool m_firstMarkingSimple = true;
  std::intptr_t m_marking = 0;
  bool m_markingDefined = true;
  int m_cells = 1;
  bool m_cellsDefined = true;
  bool m_option1 = false;
  bool m_option1Defined = true;
  bool m_option2 = false;
  bool m_option2Defined = true;
  std::intptr_t m_case = FormsController::RC_Auto;
  bool m_caseDefined = true;
  CImageComboBox m_markingList;
  CUsageBox m_usage;
  CImagePreprocessingGroup m_preprocessing{true};
};
