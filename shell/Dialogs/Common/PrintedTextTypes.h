#pragma once
// The printed text types as the recognition dialogs list them: the definition wizard and the advanced recognition
// options offer the same choices in the same order. Handprinted text has buttons of its own.

#include "EngineTextRecognition.h"

#include <utility>

inline constexpr int kHandprintedTextType = FormsController::TT_Handprint;

inline constexpr std::pair<int, const char*> kPrintedTextTypes[] = {
    {0, "MSG_SH_TEXT_TYPE_NORMAL"},    {1, "MSG_SH_TEXT_TYPE_TYPEWRITER"}, {2, "MSG_SH_TEXT_TYPE_MATRIX"},
    {3, "MSG_SH_TEXT_TYPE_INDEX"},     {5, "MSG_SH_TEXT_TYPE_OCR_A"},      {6, "MSG_SH_TEXT_TYPE_OCR_B"},
    {7, "MSG_SH_TEXT_TYPE_MICR_E13B"}, {8, "MSG_SH_TEXT_TYPE_MICR_CMC7"}};
