#pragma once
// The pages of barcode fields in the settings sheet.
//
// Recognition: which barcode types a field looks for (one type, automatic detection, or a set of types chosen in
// the types dialog), the direction of the bars, the image preprocessing and the usage box. Where the fields'
// sets disagree on a type, that type stays each field's own until the user decides it.
//
// Data type: the longest text a field may hold and whether a value breaking the rules is only a warning.
//
// Selected blocks stand for their fields, instances of a repeating field for that field.

#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/Settings/RecognitionOptionGroups.h"
#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineBarcodeSettings.h"
#include "EngineDefinitions.h"

#include "WexDialog.h"

#include <cstdint>

// Registers the pages under their catalogue names.
void RegisterBarcodePages();

namespace FormsController {
// Found by argument-dependent lookup from the recognition page template.
inline Qel::CPtr<IBarcodeRecognitionParams> FindFieldRecognitionParams(ITemplateNode* field,
                                                                       IBarcodeRecognitionParams*) {
  return GetBarcodeRecognitionParams(field);
}
}  // namespace FormsController

// A set of barcode types with the bits on which all edited objects agree (a bit outside the mask is each object's
// own).
struct CBarcodeTypeSet {
  uint32_t types = 0;
  uint32_t mask = 0xFFFFFFFF;
};

// The check of a set for one object named `identification`; an empty text when the set may be used.
Qel::CUnicodeString CheckCustomBarcodeTypes(uint32_t types, bool forField, const Qel::CUnicodeString& identification);

class CSelectBarcodeTypesDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_CLEAR = 1930 };
  struct CBox {
    Wex::UINT id;
    uint32_t bit;
  };
  // The 22 boxes in exchange order.
  static const CBox Boxes[22];

  // The set is the caller's: OK stores the boxes into it, Cancel leaves it. `identification` names the first
  // edited object in messages (a field's name, a block's number).
  CSelectBarcodeTypesDialog(CBarcodeTypeSet* set, bool forField, const Qel::CUnicodeString& identification);

  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnClear();

private:
  CBarcodeTypeSet* m_set;
  bool m_forField;
  Qel::CUnicodeString m_identification;
};

// What both barcode recognition pages edit: the row of the type list (with the set of the custom row), the
// direction of the bars and the image preprocessing, loaded from and written to the edited settings in order.
class CBarcodeReadingValues {
public:
  enum : Wex::UINT { IDC_TYPE = 1022, IDC_ORIENTATION = 1312, IDC_CUSTOM = 1926 };
  using CParams = Qel::CArray<Qel::CPtr<FormsController::IBarcodeRecognitionParams>>;

  void Init(Wex::CWindow& page) const;
  void Load(const CParams& params);
  void Exchange(Wex::CDataExchange& dx);
  // Refuses the custom row without any type.
  void Validate(Wex::CDataExchange& dx, const Wex::CWindow& page) const;
  void UpdateUI(Wex::CWindow& page, bool own) const;
  void Write(const CParams& params) const;
  static std::intptr_t SelectedTypeIndex(const Wex::CWindow& page);

  std::intptr_t typeIndex = 0;
  bool typeIndexDefined = true;
  CBarcodeTypeSet custom;
  std::intptr_t orientation = FormsController::BO_Auto;
  bool orientationDefined = true;
  CImagePreprocessingGroup preprocessing{false};
};

class CBarcodeTemplateFieldRecognitionPage
    : public CTemplateFieldRecognitionPage<FormsController::IBarcodeRecognitionParams> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TYPE = 1022, IDC_ORIENTATION = 1312, IDC_CUSTOM = 1926 };

  CBarcodeTemplateFieldRecognitionPage();

  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;
  void OnCustomTypes();
  void OnTypeChanged() { DoUpdateUI(); }

  // The item data selected in the type list; -1 for none or the entry of several values.
  std::intptr_t SelectedTypeIndex() const { return CBarcodeReadingValues::SelectedTypeIndex(*this); }
  std::intptr_t GetTypeIndex(bool* defined = nullptr) const {
    if (defined) *defined = m_values.typeIndexDefined;
    return m_values.typeIndex;
  }
  CBarcodeTypeSet& GetCustomSet() { return m_values.custom; }
  // The name of the first edited field, which the types dialog's messages name.
  Qel::CUnicodeString Identification() const;

private:
  CBarcodeReadingValues m_values;
  CUsageBox m_usage;
};

// The Recognition page of anchor barcodes (barcode blocks without field).
class CAnchorBarcodeTemplateBlockRecognitionPage
    : public CTemplateBlockRecognitionPage<FormsController::IBarcodeRecognitionParams> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_TYPE = 1022, IDC_ORIENTATION = 1312, IDC_CUSTOM = 1926 };

  CAnchorBarcodeTemplateBlockRecognitionPage();

  Qel::CPtr<FormsController::IBarcodeRecognitionParams> FindBlockRecognitionParams(
      FormsController::ITemplateBlock* block) const override;
  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;
  void OnCustomTypes();
  void OnTypeChanged() { DoUpdateUI(); }

  std::intptr_t SelectedTypeIndex() const { return CBarcodeReadingValues::SelectedTypeIndex(*this); }
  CBarcodeTypeSet& GetCustomSet() { return m_values.custom; }
  // The number of the first edited block.
  Qel::CUnicodeString Identification() const;

private:
  CBarcodeReadingValues m_values;
};

class CBarcodeFieldDataTypePage : public CSettingsItemPage<FormsController::ITemplateNode> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_HAS_LENGTH = 1722, IDC_LENGTH = 1713, IDC_WARNINGS = 2025 };
  static constexpr int MinLength = 1;
  static constexpr int MaxLength = 1000;
  // What a newly checked length box proposes.
  static constexpr int ProposedLength = 50;

  CBarcodeFieldDataTypePage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;
  void OnLengthBox();

  int GetLength(bool* uniform = nullptr) const {
    if (uniform) *uniform = m_lengthUniform;
    return m_length;
  }

private:
  void SetUpLengthBox();

  int m_length = ProposedLength;
  bool m_lengthUniform = true;
  bool m_warnings = true;
  bool m_warningsUniform = true;
};
