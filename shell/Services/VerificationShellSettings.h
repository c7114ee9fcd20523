#pragma once
// Persistent options of the verification windows and the colours of verification objects. Both records
// are loaded once at start-up and saved once at exit with the shell's view settings.

#include "QelGeometry.h"
#include "QelString.h"

#include <cstdint>

class CVerificationShellSettings {
public:
  Qel::CRect WindowRect{0, 0, 0, 0};
  Qel::rational ContextScaleRatio{1};
  bool ShowContextViewField = true;
  bool ShowContextViewGroup = false;
  int SurroundingAreaContrast = 2;
  bool ShowActionToolBar = true;
  bool ShowStatusBar = true;
  bool ShowInfoBar = true;
  Qel::CUnicodeString ExcludedSymbols;
  Qel::CUnicodeString Views;
  Qel::CUnicodeString DialogLayout;
  Qel::CUnicodeString SymbolsFontName{"Arial"};
  int SymbolsFontSize = 16;
  Qel::CUnicodeString RecognizedFontName{"Arial"};
  int RecognizedFontSize = 12;
  Qel::CUnicodeString ErrorFontName{"Arial"};
  int ErrorFontSize = 10;
  uint32_t FieldsBackColor = 0xFFFFFF;
  uint32_t FieldsSelCharBackColor = 0xFFCD6B;
  uint32_t FieldsTextColor = 0x000000;
  uint32_t FieldsErrorTextColor = 0x000000;
  bool ShowNormalizedText = false;
  bool ShowNeighbourFields = true;
  int VerifyFieldsContrast = 2;
  bool ShowSymbolImagesCutting = true;
  bool ShowSpecialSymbols = false;
  bool ShrinkToFit = true;
  bool GotoFirstUncertainChar = false;
  bool SelectAllChars = false;

  void Load();
  void Save() const;
};

// Verification object states as the engine reports them.
enum TVerifyState {
  VS_Initial = 0,
  VS_Rejected = 1,
  VS_Corrected = 2,
  VS_Confirmed = 3,
  VS_Deleted = 4,
};

class CVerificationColorScheme {
public:
  uint32_t ContextSelectionColor = 0xFFB060;
  uint32_t ContextFillColor = 0x00FFFF;
  uint32_t RejectedObjectFontColor = 0x0000FF;
  uint32_t CorrectedObjectFontColor = 0x00C800;
  uint32_t DeletedObjectFontColor = 0x0000FF;
  uint32_t InitialObjectColor = 0xEDEDED;
  uint32_t RejectedObjectColor = 0xFFFFFF;
  uint32_t ConfirmedObjectColor = 0xFFFFFF;
  uint32_t DeletedObjectColor = 0xFFFFFF;

  void Load();
  void Save() const;
  // Background of a cell; a selected cell is the selection colour lightened.
  uint32_t GetObjectColor(int state, bool selected) const;
  // Four fifths of the unselected background, channel by channel.
  uint32_t GetObjectBorderColor(int state) const;
  // Read at each use: "SelectionColor", by default the palette's highlight.
  static uint32_t GetSelectionColor();
};

// Raises the luminance by factor of what is left up to 255; hue and saturation stay.
uint32_t LightenColor(uint32_t color, double factor);
