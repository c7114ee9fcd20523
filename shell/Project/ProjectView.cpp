#include "Project/ProjectView.h"

#include "QelError.h"

#include <QLocale>

namespace {

enum class ECurrencyParse { Parsed, Malformed, OutOfRange };

// An optional sign and digits, nothing else: text that the strict integer parse rejects only for its size.
bool isPlainInteger(const Qel::CUnicodeString& text) {
  int i = text.Length() > 0 && (text[0] == u'-' || text[0] == u'+') ? 1 : 0;
  if (i >= text.Length()) return false;
  for (; i < text.Length(); ++i)
    if (text[i] < u'0' || text[i] > u'9') return false;
  return true;
}

ECurrencyParse parseCurrency(const Qel::CUnicodeString& text, int64_t& amount) {
  Qel::CUnicodeString separators(".,");
  // QLocale() follows the user's locale unless the program chose another default.
  for (const QChar ch : QLocale().decimalPoint())
    if (separators.Find(ch.unicode()) < 0) separators += ch.unicode();

  int point = -1;
  for (int i = text.Length() - 1; i >= 0 && point < 0; --i)
    if (separators.Find(text[i]) >= 0) point = i;

  const Qel::CUnicodeString integerText = point < 0 ? text : text.Left(point);
  int32_t fraction = 0;
  bool fractionOk = true;
  if (point >= 0 && point + 1 < text.Length()) {
    Qel::CUnicodeString fractionText = text.Mid(point + 1, 5);
    while (fractionText.Length() < 5) fractionText += u'0';
    if (text.StartsWith("-")) fractionText.Insert(0, "-");
    fractionOk = fractionText.Value(fraction);
  }
  int64_t integer = 0;
  const bool integerOk = integerText.Value(integer);
  if (!fractionOk) return ECurrencyParse::Malformed;
  if (!integerOk) return isPlainInteger(integerText) ? ECurrencyParse::OutOfRange : ECurrencyParse::Malformed;

  const int64_t rounded = fraction > 0 ? (fraction + 5) / 10 : fraction < 0 ? (fraction - 5) / 10 : 0;
  int64_t scaled = 0;
  int64_t result = 0;
  if (__builtin_mul_overflow(integer, int64_t(10000), &scaled) || __builtin_add_overflow(scaled, rounded, &result))
    return ECurrencyParse::OutOfRange;
  amount = result;
  return ECurrencyParse::Parsed;
}

}  // namespace

bool AreCurrencyValuesEqual(int64_t a, int64_t b) { return a == b; }

bool AreCurrencyValuesDifferent(int64_t a, int64_t b) { return !AreCurrencyValuesEqual(a, b); }

bool IsCurrencyValueNotLess(int64_t a, int64_t b) { return a >= b; }

Qel::CUnicodeString FormatCurrencyValue(int64_t amount) {
  // The padding keeps at least one digit before the point; the magnitude is taken without negating
  // the signed value, so the most negative amount formats like any other.
  Qel::CUnicodeString text = Qel::CUnicodeString::FromIntPadded(amount, 5);
  text.Insert(text.Length() - 4, ".");
  int zeros = 0;
  while (zeros < 2 && text[text.Length() - 1 - zeros] == u'0') ++zeros;
  return text.Left(text.Length() - zeros);
}

bool ParseCurrencyValue(const Qel::CUnicodeString& text, int64_t& amount) {
  return parseCurrency(text, amount) == ECurrencyParse::Parsed;
}

bool ParseCurrencyValueChecked(const Qel::CUnicodeString& text, int64_t& amount) {
  const ECurrencyParse result = parseCurrency(text, amount);
  if (result == ECurrencyParse::OutOfRange) Qel::ThrowError(Qel::CError("ERR_SH_CURRENCY_OUT_OF_RANGE", {text}));
  return result == ECurrencyParse::Parsed;
}
