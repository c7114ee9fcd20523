#pragma once
// Settings of the document window, its form and its error views. Most values exist once for data mode
// and once for image mode; readers and setters pick the one of the current mode by "FormMode".

#include "Services/SettingsBase.h"

#include <memory>

enum TFormatErrorShowMode {
  FESM_Balloon = 0,
  FESM_ErrorViewTop = 1,
  FESM_FormViewBottom = 2,
};

const Qel::CSetupEnumItem* GetFormatErrorShowModeItems();

class CDocumentEditorSettings : public CShellSettingsGroup, public CSettingsSingleton<CDocumentEditorSettings> {
public:
  explicit CDocumentEditorSettings(const Qel::CUnicodeString& section);

  CShellSettingValue<bool> FormMode{"FormMode", true};
  CShellSettingValue<bool> ShowLayoutToolBarInDataMode{"ShowLayoutToolBarInDataMode", false};
  CShellSettingValue<bool> ShowLayoutToolBarInImageMode{"ShowLayoutToolBarInImageMode", true};
  CShellSettingValue<bool> ListFormatErrorsInDataMode{"ListFormatErrorsInDataMode", true};
  CShellSettingValue<bool> ListFormatErrorsInImageMode{"ListFormatErrorsInImageMode", true};
  // The second and third error-list options live only for the run: they are never stored.
  bool ListFormatErrorsPair2InDataMode = true;
  bool ListFormatErrorsPair2InImageMode = true;
  bool ListFormatErrorsPair3InDataMode = true;
  bool ListFormatErrorsPair3InImageMode = true;
  CShellSettingEnumValue<TFormatErrorShowMode> FormatErrorShowModeInDataMode;
  CShellSettingEnumValue<TFormatErrorShowMode> FormatErrorShowModeInImageMode;
  CShellSettingValue<bool> GotoUnverifiedFieldOnConfirm{"GotoUnverifiedFieldOnConfirm", false};
  CShellSettingValue<bool> TempImageMode{"TempImageMode", false};
  CShellSettingValue<bool> IsMaximized{"IsMaximized", false};
  CShellSettingValue<Qel::CUnicodeString> DocumentFrameLayoutInDataModeStr{"DocumentFrameLayoutInDataModeStr", ""};
  CShellSettingValue<Qel::CUnicodeString> DocumentFrameLayoutInImageModeStr{"DocumentFrameLayoutInImageModeStr", ""};

  bool IsFormMode() const { return FormMode; }
  bool GetShowLayoutToolBar() const;
  void SetShowLayoutToolBar(bool show);
  bool GetListFormatErrors() const;
  void SetListFormatErrors(bool on);
  bool GetListFormatErrorsPair2() const;
  void SetListFormatErrorsPair2(bool on);
  bool GetListFormatErrorsPair3() const;
  void SetListFormatErrorsPair3(bool on);
  TFormatErrorShowMode GetFormatErrorShowMode() const;
  void SetFormatErrorShowMode(TFormatErrorShowMode mode);
  Qel::CUnicodeString GetDocumentFrameLayout() const;
  void SetDocumentFrameLayout(const Qel::CUnicodeString& layout);
};

std::unique_ptr<CDocumentEditorSettings> LoadDocumentEditorSettings(const Qel::CUnicodeString& section);
