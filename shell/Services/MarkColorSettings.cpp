/*
 * Registers the mark colours as settings, mixes tints and supplies a fallback colour.
 */
#include "Services/MarkColorSettings.h"

CMarkColorSettings::CMarkColorSettings(const Qel::CUnicodeString& section) : CShellSettingsGroup(section) {
  Add(ErrorMarkColor);
  Add(WarningMarkColor);
  Add(UncertainColor);
}

std::unique_ptr<CMarkColorSettings> LoadMarkColorSettings(const Qel::CUnicodeString& section) {
  return std::make_unique<CMarkColorSettings>(section);
}

Wex::COLORREF BlendWithMarkColor(Wex::COLORREF base, Wex::COLORREF mark) {
  // A white base under mark 255 keeps 255 in the low channel; the other two become 1530 / 7, cut
  // to 218.
  auto channel = [&](int shift) { return (6 * ((base >> shift) & 0xFF) + ((mark >> shift) & 0xFF)) / 7; };
  return Wex::COLORREF(channel(0) | (channel(8) << 8) | (channel(16) << 16));
}

Wex::COLORREF UncertainMarkColor() {
  const CMarkColorSettings* colors = CMarkColorSettings::Instance();
  // This literal repeats the header's default, so change both together.
  return Wex::COLORREF(colors ? colors->UncertainColor.Get() : 1459951u);
}
