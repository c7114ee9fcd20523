#pragma once
// Fixed-point currency amounts of field values.

#include "QelString.h"

#include <cstdint>

// ---- currency amounts: a signed 64-bit value × 10000 (four decimals; 12.5 is 125000, -0.0005 is -5)

bool AreCurrencyValuesEqual(int64_t a, int64_t b);
bool AreCurrencyValuesDifferent(int64_t a, int64_t b);
bool IsCurrencyValueNotLess(int64_t a, int64_t b);

// The input form of an amount: "." before the last four digits, at most two trailing zeros dropped
// ("12.50", "12.345", "-0.0005"). The point is the same in every locale.
Qel::CUnicodeString FormatCurrencyValue(int64_t amount);

// Reads an amount whose decimal separator is ".", "," or the user's locale separator; more than four
// decimals are rounded half away from zero. On failure, including an amount beyond the 64-bit range,
// returns false and leaves amount untouched.
bool ParseCurrencyValue(const Qel::CUnicodeString& text, int64_t& amount);

// The same, for callers that tell the user why: an amount that is well formed but too large for the
// 64-bit range raises the user error "ERR_SH_CURRENCY_OUT_OF_RANGE" with the text as its parameter,
// where ParseCurrencyValue would only say false. Other malformed texts still give false.
bool ParseCurrencyValueChecked(const Qel::CUnicodeString& text, int64_t& amount);
