#pragma once
// The colours that mark format errors, format warnings and uncertain values wherever data is shown.

#include "Services/SettingsBase.h"
#include "WexDefs.h"

#include <memory>

class CMarkColorSettings : public CShellSettingsGroup, public CSettingsSingleton<CMarkColorSettings> {
public:
  explicit CMarkColorSettings(const Qel::CUnicodeString& section);

  CShellSettingValue<uint32_t> ErrorMarkColor{"ErrorMarkColor", 255};
  CShellSettingValue<uint32_t> WarningMarkColor{"WarningMarkColor", 65535};
  CShellSettingValue<uint32_t> UncertainColor{"UncertainColor", 1459951};
};

std::unique_ptr<CMarkColorSettings> LoadMarkColorSettings(const Qel::CUnicodeString& section);

// Each channel (6 × base + mark) / 7: the light tint of a field that needs attention.
Wex::COLORREF BlendWithMarkColor(Wex::COLORREF base, Wex::COLORREF mark);
// The uncertain colour of the settings, or its default without them.
Wex::COLORREF UncertainMarkColor();
