/*
 * Loads and saves two records of verification options and colours, and computes the colours of
 * object cells. Load and Save pass a reading or a writing visitor through one list of fields per
 * record. Cell colours come from the loaded scheme, except for selected cells, which take the
 * selection colour and lighten it by way of hue, luminance and saturation. That conversion uses
 * integers only, so a round trip can shift a channel slightly.
 */
#include "Services/VerificationShellSettings.h"

#include "Services/SettingsBase.h"
#include "QelError.h"
#include "QelSetup.h"

#include <QApplication>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

namespace {

const char* const settingsSection = "Shell\\Frames\\Verification";
const char* const colorSection = "Shell\\Frames\\Verification\\ColorScheme";

// Both directions walk the same table, so load and save can never disagree on names or defaults.
template <class Record, class Visit>
void VisitSettings(Record& r, Visit&& visit) {
  // The defaults are the member initialisers of a fresh record, so they are written down just
  // once, in the class. Record is deduced as const when Save calls, which lets the same list serve
  // both directions. A new field is neither loaded nor saved until it has a line here.
  static const CVerificationShellSettings d;
  const char* s = settingsSection;
  visit(s, "WindowRect", r.WindowRect, d.WindowRect);
  visit(s, "ContextScaleRatio", r.ContextScaleRatio, d.ContextScaleRatio);
  visit(s, "ShowContextViewField", r.ShowContextViewField, d.ShowContextViewField);
  visit(s, "ShowContextViewGroup", r.ShowContextViewGroup, d.ShowContextViewGroup);
  visit(s, "SurroundingAreaContrast", r.SurroundingAreaContrast, d.SurroundingAreaContrast);
  visit(s, "ShowActionToolBar", r.ShowActionToolBar, d.ShowActionToolBar);
  visit(s, "ShowStatusBar", r.ShowStatusBar, d.ShowStatusBar);
  visit(s, "ShowInfoBar", r.ShowInfoBar, d.ShowInfoBar);
  visit(s, "ExcludedSymbols", r.ExcludedSymbols, d.ExcludedSymbols);
  visit(s, "Views", r.Views, d.Views);
  visit(s, "DialogLayout", r.DialogLayout, d.DialogLayout);
  visit(s, "SymbolsFontName", r.SymbolsFontName, d.SymbolsFontName);
  visit(s, "SymbolsFontSize", r.SymbolsFontSize, d.SymbolsFontSize);
  visit(s, "RecognizedFontName", r.RecognizedFontName, d.RecognizedFontName);
  visit(s, "RecognizedFontSize", r.RecognizedFontSize, d.RecognizedFontSize);
  visit(s, "ErrorFontName", r.ErrorFontName, d.ErrorFontName);
  visit(s, "ErrorFontSize", r.ErrorFontSize, d.ErrorFontSize);
  visit(s, "FieldsBackColor", r.FieldsBackColor, d.FieldsBackColor);
  visit(s, "FieldsSelCharBackColor", r.FieldsSelCharBackColor, d.FieldsSelCharBackColor);
  visit(s, "FieldsTextColor", r.FieldsTextColor, d.FieldsTextColor);
  visit(s, "FieldsErrorTextColor", r.FieldsErrorTextColor, d.FieldsErrorTextColor);
  visit(s, "ShowNormalizedText", r.ShowNormalizedText, d.ShowNormalizedText);
  visit(s, "ShowNeighbourFields", r.ShowNeighbourFields, d.ShowNeighbourFields);
  visit(s, "VerifyFieldsContrast", r.VerifyFieldsContrast, d.VerifyFieldsContrast);
  visit(s, "ShowSymbolImagesCutting", r.ShowSymbolImagesCutting, d.ShowSymbolImagesCutting);
  visit(s, "ShowSpecialSymbols", r.ShowSpecialSymbols, d.ShowSpecialSymbols);
  visit(s, "ShrinkToFit", r.ShrinkToFit, d.ShrinkToFit);
  visit(s, "GotoFirstUncertainChar", r.GotoFirstUncertainChar, d.GotoFirstUncertainChar);
  visit(s, "SelectAllChars", r.SelectAllChars, d.SelectAllChars);
}

template <class Record, class Visit>
void VisitColors(Record& r, Visit&& visit) {
  // "SelectionColor" shares this section but is not in the list: GetSelectionColor reads it by
  // itself, and Save does not write it.
  static const CVerificationColorScheme d;
  const char* s = colorSection;
  visit(s, "ContextSelectionColor", r.ContextSelectionColor, d.ContextSelectionColor);
  visit(s, "ContextFillColor", r.ContextFillColor, d.ContextFillColor);
  visit(s, "RejectedObjectFontColor", r.RejectedObjectFontColor, d.RejectedObjectFontColor);
  visit(s, "CorrectedObjectFontColor", r.CorrectedObjectFontColor, d.CorrectedObjectFontColor);
  visit(s, "DeletedObjectFontColor", r.DeletedObjectFontColor, d.DeletedObjectFontColor);
  visit(s, "InitialObjectColor", r.InitialObjectColor, d.InitialObjectColor);
  visit(s, "RejectedObjectColor", r.RejectedObjectColor, d.RejectedObjectColor);
  visit(s, "ConfirmedObjectColor", r.ConfirmedObjectColor, d.ConfirmedObjectColor);
  visit(s, "DeletedObjectColor", r.DeletedObjectColor, d.DeletedObjectColor);
}

// Hue, luminance and saturation on the 0..240 scale of the Windows colour functions.
struct CHls {
  int hue, luminance, saturation;
};

constexpr int hlsMax = 240;
constexpr int rgbMax = 255;

// Expects red in the low byte, so 0x0000FF is pure red. It gives hue 0, luminance 120 and
// saturation 240.
CHls RgbToHls(uint32_t color) {
  const int r = int(color & 0xFF), g = int((color >> 8) & 0xFF), b = int((color >> 16) & 0xFF);
  const int cMax = std::max({r, g, b}), cMin = std::min({r, g, b});
  CHls hls{};
  // The sum of both extremes runs to 510, hence the double divisor; adding rgbMax, half of that
  // divisor, rounds to nearest.
  hls.luminance = ((cMax + cMin) * hlsMax + rgbMax) / (2 * rgbMax);
  // Greys must leave here, since the divisions below use cMax - cMin.
  if (cMax == cMin) {
    hls.saturation = 0;
    hls.hue = hlsMax * 2 / 3;  // undefined hue, as the Windows functions give it
    return hls;
  }
  // Saturation is the spread relative to the largest one possible at this luminance, so dark and
  // light colours need different divisors. Neither can be zero here: that would take two equal
  // extremes, both 0 or both 255.
  if (hls.luminance <= hlsMax / 2)
    hls.saturation = ((cMax - cMin) * hlsMax + (cMax + cMin) / 2) / (cMax + cMin);
  else
    hls.saturation = ((cMax - cMin) * hlsMax + (2 * rgbMax - cMax - cMin) / 2) / (2 * rgbMax - cMax - cMin);
  // Each delta is the channel's distance from the maximum, scaled to 0..40, one sixth of the hue
  // circle.
  const int rDelta = ((cMax - r) * (hlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
  const int gDelta = ((cMax - g) * (hlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
  const int bDelta = ((cMax - b) * (hlsMax / 6) + (cMax - cMin) / 2) / (cMax - cMin);
  // The strongest channel sets the base hue: red 0, green 80, blue 160. The other two shift it by
  // up to 40 either way. Yellow, with red and green at 255, gives 40 - 0 = 40.
  if (r == cMax)
    hls.hue = bDelta - gDelta;
  else if (g == cMax)
    hls.hue = hlsMax / 3 + rDelta - bDelta;
  else
    hls.hue = 2 * hlsMax / 3 + gDelta - rDelta;
  // Magenta, with red and blue at 255, gives 0 - 40 = -40 and wraps to 200.
  if (hls.hue < 0) hls.hue += hlsMax;
  if (hls.hue > hlsMax) hls.hue -= hlsMax;
  return hls;
}

// Gives one channel as a trapezoid over the hue: it climbs from n1 to n2 up to 40, holds n2 up to
// 120, falls back until 160 and then stays at n1. With n1 = 0 and n2 = 240, hue 20 gives 120. A
// single wrap is enough, because callers shift a hue of 0..240 by no more than 80.
int HueToRgb(int n1, int n2, int hue) {
  if (hue < 0) hue += hlsMax;
  if (hue > hlsMax) hue -= hlsMax;
  if (hue < hlsMax / 6) return n1 + ((n2 - n1) * hue + hlsMax / 12) / (hlsMax / 6);
  if (hue < hlsMax / 2) return n2;
  if (hue < hlsMax * 2 / 3) return n1 + ((n2 - n1) * (hlsMax * 2 / 3 - hue) + hlsMax / 12) / (hlsMax / 6);
  return n1;
}

uint32_t HlsToRgb(const CHls& hls) {
  int r, g, b;
  if (hls.saturation == 0) {
    r = g = b = hls.luminance * rgbMax / hlsMax;
  } else {
    const int l = hls.luminance, s = hls.saturation;
    // m2 is the highest channel level and m1 the lowest, both on the 0..240 scale. m1 mirrors m2
    // around the luminance, so their mean stays l.
    const int m2 = l <= hlsMax / 2 ? (l * (hlsMax + s) + hlsMax / 2) / hlsMax : l + s - (l * s + hlsMax / 2) / hlsMax;
    const int m1 = 2 * l - m2;
    // Red, green and blue read the same curve a third of the circle apart.
    r = (HueToRgb(m1, m2, hls.hue + hlsMax / 3) * rgbMax + hlsMax / 2) / hlsMax;
    g = (HueToRgb(m1, m2, hls.hue) * rgbMax + hlsMax / 2) / hlsMax;
    b = (HueToRgb(m1, m2, hls.hue - hlsMax / 3) * rgbMax + hlsMax / 2) / hlsMax;
  }
  // The luminance from LightenColor can pass 240. White at factor 0.6 reaches 249, and 249 * 255 /
  // 240 = 264 would spill into the next channel without the clamp.
  auto clamp = [](int v) { return uint32_t(std::clamp(v, 0, rgbMax)); };
  return clamp(r) | (clamp(g) << 8) | (clamp(b) << 16);
}

}  // namespace

void CVerificationShellSettings::Load() { VisitSettings(*this, CLoadCachedFields()); }

void CVerificationShellSettings::Save() const { VisitSettings(*this, CSaveCachedFields()); }

void CVerificationColorScheme::Load() { VisitColors(*this, CLoadCachedFields()); }

void CVerificationColorScheme::Save() const { VisitColors(*this, CSaveCachedFields()); }

uint32_t CVerificationColorScheme::GetSelectionColor() {
  const QColor highlight = QApplication::palette().color(QPalette::Highlight);
  // Packed with red in the low byte, as RgbToHls expects: red 10, green 20, blue 30 become
  // 0x1E140A.
  const uint32_t systemColor =
      uint32_t(highlight.red()) | (uint32_t(highlight.green()) << 8) | (uint32_t(highlight.blue()) << 16);
  return Qel::CSetup<uint32_t>(colorSection, "SelectionColor", systemColor).Get();
}

uint32_t CVerificationColorScheme::GetObjectColor(int state, bool selected) const {
  // Selection is answered before the state is checked, so an unknown state raises the internal
  // error only for an unselected cell. The smaller factor keeps a selected initial cell darker
  // than the other selected ones.
  if (selected) return LightenColor(GetSelectionColor(), state == ::VS_Initial ? 0.4 : 0.6);
  switch (state) {
  case ::VS_Initial:
    return InitialObjectColor;
  case ::VS_Rejected:
    return RejectedObjectColor;
  case ::VS_Corrected:
  case ::VS_Confirmed:
    return ConfirmedObjectColor;
  case ::VS_Deleted:
    return DeletedObjectColor;
  default:
    Qel::GenerateInternalError();
  }
}

uint32_t CVerificationColorScheme::GetObjectBorderColor(int state) const {
  const uint32_t color = GetObjectColor(state, false);
  uint32_t result = 0;
  // Each channel is scaled on its own so that no remainder crosses into its neighbour: 0xED is
  // 237, 237 * 4 / 5 = 189, so 0xEDEDED gives 0xBDBDBD.
  for (int shift = 0; shift <= 16; shift += 8) result |= ((((color >> shift) & 0xFF) * 4 / 5) & 0xFF) << shift;
  return result;
}

uint32_t LightenColor(uint32_t color, double factor) {
  CHls hls = RgbToHls(color);
  // Pure red 0x0000FF has luminance 120; factor 0.4 adds int(135 * 0.4) = 54, and 174 converts
  // back to 0x7373FF.
  hls.luminance += int((255 - hls.luminance) * factor);
  return HlsToRgb(hls);
}
