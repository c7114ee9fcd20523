/*
 * Builds a settings group from three mark colours; the load function returns a new group for the
 * given section.
 */
#include "DocumentEditor/MarkColorSettings.h"

CMarkColorSettings::CMarkColorSettings(const Qel::CUnicodeString& section) : CShellSettingsGroup(section) {
  Add(ErrorMarkColor);
  Add(WarningMarkColor);
  Add(UncertainColor);
}

std::unique_ptr<CMarkColorSettings> LoadMarkColorSettings(const Qel::CUnicodeString& section) {
  return std::make_unique<CMarkColorSettings>(section);
}
