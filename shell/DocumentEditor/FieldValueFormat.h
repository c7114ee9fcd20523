#pragma once
// How a field's date, number and currency values are shown in the locale of the field's language, and the switch
// of the keyboard layout to a recognition language when a field is activated.
//
// Keyboard layouts are switched through the X keyboard extension on X11, best effort: the layouts are the groups
// the X server was given, named by their XKB codes ("us", "de", "ch" ...). Other platforms (Wayland among them)
// do not let a program choose the layout, and there nothing happens.

#include "EngineDocumentTree.h"
#include "QelString.h"

#include <QDateTime>
#include <QLocale>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

// The locale of a language identifier; a language the locale data does not know gives English with the fallback,
// else the C locale.
QLocale GetFieldLocale(uint16_t languageId, bool englishFallback);
// "05-Mar-2009", with " 14:30:05" when withTime or when the time of day is not midnight.
Qel::CUnicodeString FormatDateTimeForField(const QDateTime& time, const QLocale& locale, bool withTime);
// Empty for a null time.
Qel::CUnicodeString FormatDateForField(const FormsController::IDateValue* value, uint16_t languageId);
// Grouped by thousands, two fractional digits when the value has a fraction, else none.
Qel::CUnicodeString FormatNumberForField(const FormsController::INumberValue* value, uint16_t languageId);
// The amount in 1/10,000 with as many fractional digits as it has (at least two), without a currency symbol.
Qel::CUnicodeString FormatCurrencyForField(const FormsController::ICurrencyValue* value, uint16_t languageId);
Qel::CUnicodeString FormatCurrencyAmountForField(int64_t amount, const QLocale& locale);

// A keyboard layout: its language identifier in the low 16 bits (Windows' HKL numbering) and the system's own
// number of it above.
using TKeyboardLayout = uint32_t;

// The keyboard layouts of the session.
class IKeyboardLayouts {
public:
  virtual ~IKeyboardLayouts() = default;
  // The layouts the user set up, in the system's order; empty when none can be told.
  virtual std::vector<TKeyboardLayout> GetInstalledLayouts() = 0;
  virtual std::optional<TKeyboardLayout> GetCurrentLayout() = 0;
  virtual void ActivateLayout(TKeyboardLayout layout) = 0;
  // The session's layouts: XKB on X11, none elsewhere.
  static IKeyboardLayouts& Get();
  // Answers the layouts used so far; null restores the session's.
  static IKeyboardLayouts* Set(IKeyboardLayouts* layouts);
};

// The current layout when it is of the language, else the first installed one of it, else the first of its primary
// language (the current layout first again); none when no layout fits.
std::optional<TKeyboardLayout> FindKeyboardLayout(IKeyboardLayouts& layouts, uint16_t languageId);
// A field read in one language switches to its layout; one read in several (a compound language) or in none does
// not. Nothing happens when the layout is the current one already.
void SwitchKeyboardLayoutToLanguages(IKeyboardLayouts& layouts, const Qel::CArray<uint16_t>& languages);

// Whether some pair of the table has the value as its second member.
bool PairArrayHasSecond(std::span<const std::pair<uint32_t, uint32_t>> pairs, uint32_t value);
