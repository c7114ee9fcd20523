#pragma once
// A font as forms and hosts describe it: face, size in points and style flags.

#include "QelString.h"

#include <QFont>

enum : int { FONT_STYLE_BOLD = 1, FONT_STYLE_ITALIC = 2, FONT_STYLE_UNDERLINE = 4 };

struct CFontDescription {
  enum : int { Bold = FONT_STYLE_BOLD, Italic = FONT_STYLE_ITALIC, Underline = FONT_STYLE_UNDERLINE };
  CFontDescription() = default;
  CFontDescription(const Qel::CUnicodeString& faceName, int size, int style)
      : faceName(faceName), size(size), style(style) {}
  QFont ToQFont() const;
  Qel::CUnicodeString faceName = "Arial";
  int size = 10;  // points
  int style = 0;  // FONT_STYLE_… flags
};
