/*
 * Checks the conversion between money amounts and text, and the comparison of amounts. An amount
 * is an int64_t counting ten-thousandths, so 125000 stands for 12.50. Formatting writes a point
 * whatever the locale, while parsing also consults the default QLocale, so the parsing tests set
 * that default through a scoped guard. Parsing has three outcomes: true with the amount stored,
 * false for malformed text, and a thrown error for a well-formed number outside the int64_t range.
 * In the last two the caller's variable must keep its old value.
 */
#include "Project/ProjectView.h"

#include "QelMessage.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>

namespace QV_FILE_NS {

using Qel::CUnicodeString;

namespace {

// Makes a locale the default for one test and puts the previous one back.
class CDefaultLocale {
public:
  // The initializer reads the current default before the body replaces it; the other way round the
  // guard would restore its own locale.
  explicit CDefaultLocale(const QLocale& locale) : m_previous(QLocale()) { QLocale::setDefault(locale); }
  ~CDefaultLocale() { QLocale::setDefault(m_previous); }

private:
  QLocale m_previous;
};

// Put into the output variable before a parse. No listed case expects it as a result, so finding
// it afterwards shows that a refused parse wrote nothing.
constexpr int64_t kUntouched = 4242;

}  // namespace

// At least two and at most four decimals are written, and zeros after the second are dropped:
// 123450 gives 12.345, 125000 gives 12.50. The sign has to survive a zero integer part, as in -5,
// and the smallest int64_t has no positive counterpart to negate into.
TEST(CurrencyValue, Format) {
  struct Case {
    int64_t amount;
    const char* text;
  };
  const Case cases[] = {
      {125000, "12.50"},
      {123450, "12.345"},
      {0, "0.00"},
      {-5, "-0.0005"},
      {123456789, "12345.6789"},
      {10000, "1.00"},
      {-10000, "-1.00"},
      {-125000, "-12.50"},
      {100, "0.01"},
      {1000, "0.10"},
      {std::numeric_limits<int64_t>::max(), "922337203685477.5807"},
      {std::numeric_limits<int64_t>::min(), "-922337203685477.5808"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatCurrencyValue(c.amount), c.text) << c.amount;
}

TEST(CurrencyValue, Parse) {
  const CDefaultLocale c(QLocale::c());
  struct Case {
    const char* text;
    bool ok;
    int64_t amount;
  };
  const Case cases[] = {
      {"12.5", true, 125000},
      {"12,5", true, 125000},
      {"1.23456", true, 12346},
      {"1.23454", true, 12345},
      {"1.234567", true, 12346},  // only five decimals count
      {"-1.23456", true, -12346},
      {"-0.5", true, -5000},
      {"-1.5", true, -15000},
      {"7", true, 70000},
      {"7.", true, 70000},
      {"7,", true, 70000},
      {"-7", true, -70000},
      {"0.00005", true, 1},
      {"-0.00005", true, -1},
      {"0.00004", true, 0},
      {"1.000.5", false, 0},  // the last separator splits; "1.000"
                              // is no integer
      {"1.2x", false, 0},
      {"1.x2", false, 0},
      {"abc", false, 0},
      {"", false, 0},
      {".5", false, 0},
      {"-", false, 0},
      {" 1.5", false, 0},
  };
  for (const Case& c : cases) {
    int64_t amount = kUntouched;
    EXPECT_EQ(ParseCurrencyValue(c.text, amount), c.ok) << c.text;
    EXPECT_EQ(amount, c.ok ? c.amount : kUntouched) << c.text;
  }
}

// The limit applies after rounding: 922337203685477.58074 rounds down to the largest amount,
// whereas .58075 rounds up to one more and is refused. The negative side reaches one unit further,
// to .5808.
TEST(CurrencyValue, AmountsBeyondTheRangeAreRejected) {
  const CDefaultLocale c(QLocale::c());
  struct Case {
    const char* text;
    bool ok;
    int64_t amount;
  };
  const Case cases[] = {
      {"922337203685477", true, 9223372036854770000},
      {"922337203685477.5807", true, std::numeric_limits<int64_t>::max()},
      {"922337203685477.5808", false, 0},
      {"922337203685477.58074", true, std::numeric_limits<int64_t>::max()},
      {"922337203685477.58075", false, 0},  // rounds up past the largest amount
      {"922337203685478", false, 0},
      {"-922337203685477", true, -9223372036854770000},
      {"-922337203685477.5808", true, std::numeric_limits<int64_t>::min()},
      {"-922337203685477.5809", false, 0},
      {"-922337203685478", false, 0},
      {"9223372036854775808", false, 0},  // too large even for the integer part alone
      {"-99999999999999999999.5", false, 0},
  };
  for (const Case& c : cases) {
    int64_t amount = kUntouched;
    if (c.ok) {
      EXPECT_TRUE(ParseCurrencyValue(c.text, amount)) << c.text;
      EXPECT_EQ(amount, c.amount) << c.text;
      continue;
    }
    // Refused with a reason the user can act on, never silently.
    try {
      ParseCurrencyValue(c.text, amount);
      ADD_FAILURE() << c.text << " was not reported as out of range";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), "ERR_SH_CURRENCY_OUT_OF_RANGE") << c.text;
      // Must stop the test here on a mismatch, because the next line indexes the first parameter.
      ASSERT_EQ(e.Params().size(), 1u);
      EXPECT_EQ(e.Params()[0], c.text);
      // The wording is checked only where the message table holds this key; the key and its
      // parameter are checked regardless.
      if (Qel::MessageExists(e.Key())) {
        EXPECT_NE(e.GetMessageText().Find(c.text), -1) << "the message must name the amount";
      }
    }
    EXPECT_EQ(amount, kUntouched) << c.text;
  }
}

TEST(CurrencyValue, MalformedTextGivesFalseWithoutAnError) {
  for (const char* text : {"abc", "1.2x", "", "--5", "12 000"}) {
    int64_t amount = kUntouched;
    EXPECT_FALSE(ParseCurrencyValue(text, amount)) << text;
    EXPECT_EQ(amount, kUntouched) << text;
  }
}

TEST(CurrencyValue, RoundTripWithTheLocaleDecimalPoint) {
  // The fixed seed yields the same amounts in every run, so a failure can be repeated.
  std::mt19937_64 rng(7);
  std::vector<int64_t> amounts{0,
                               1,
                               -1,
                               5,
                               -5,
                               10000,
                               -10000,
                               125000,
                               123456789,
                               9999,
                               std::numeric_limits<int64_t>::max(),
                               std::numeric_limits<int64_t>::min()};
  // Shifting by 0 to 59 bits spreads the sizes: some amounts fill nearly the whole range, others
  // shrink to a few units, and both signs occur.
  for (int i = 0; i < 500; ++i) amounts.push_back(int64_t(rng()) >> (rng() % 60));

  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::German, QLocale::Germany)}) {
    const CDefaultLocale use(locale);
    const QString point = QLocale().decimalPoint();
    for (const int64_t amount : amounts) {
      const CUnicodeString text = FormatCurrencyValue(amount);
      QString typed = text.Q();
      // Formatting wrote a point, so it is swapped for the locale's own separator to get what a
      // user would type: 12.50 becomes 12,50 under German.
      typed.replace(QLatin1Char('.'), point);
      int64_t parsed = kUntouched;
      EXPECT_TRUE(ParseCurrencyValue(CUnicodeString(typed), parsed)) << typed.toStdString();
      EXPECT_EQ(parsed, amount) << typed.toStdString();
    }
  }
}

// A separator other than "." and "," is accepted only where the user's locale uses it.
TEST(CurrencyValue, LocaleSeparatorBeyondPointAndComma) {
  const QLocale arabic(QLocale::Arabic, QLocale::Egypt);
  const QString point = arabic.decimalPoint();
  // The locale data comes with Qt or the system. If it gave a point or a comma here, the refusal
  // expected below would not hold, so the test stops first.
  ASSERT_FALSE(point == "." || point == ",") << "this locale's decimal separator is " << point.toStdString();
  const CUnicodeString text = CUnicodeString("12") + CUnicodeString(point) + "5";

  int64_t amount = kUntouched;
  {
    // The block ends this guard before the Arabic one starts, so the two defaults do not nest.
    const CDefaultLocale c(QLocale::c());
    EXPECT_FALSE(ParseCurrencyValue(text, amount));
    EXPECT_EQ(amount, kUntouched);
  }
  const CDefaultLocale use(arabic);
  EXPECT_TRUE(ParseCurrencyValue(text, amount));
  EXPECT_EQ(amount, 125000);
  EXPECT_TRUE(ParseCurrencyValue("12,5", amount));
  EXPECT_EQ(amount, 125000);
  EXPECT_EQ(FormatCurrencyValue(125000), "12.50");  // the point never follows the locale
}

// Not-less must be true for equal amounts as well. 0x80000000 against 0x7FFFFFFF would come out
// wrong if the low words were compared signed; 0x100000000 against 0xFFFFFFFF must be decided by
// the high word although its low word is smaller.
TEST(CurrencyValue, Comparisons) {
  struct Case {
    int64_t a, b;
    bool notLess, equal;
  };
  const Case cases[] = {
      {-1, -2, true, false},
      {-2, -1, false, false},
      {7, 7, true, true},
      {0, -1, true, false},
      {-1, 0, false, false},
      // High words equal, low words differ in their top bit: the low words compare unsigned.
      {0x80000000LL, 0x7FFFFFFFLL, true, false},
      {0x100000000LL, 0xFFFFFFFFLL, true, false},
      {std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(), false, false},
      {std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(), true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsCurrencyValueNotLess(c.a, c.b), c.notLess) << c.a << " " << c.b;
    EXPECT_EQ(AreCurrencyValuesEqual(c.a, c.b), c.equal) << c.a << " " << c.b;
    EXPECT_EQ(AreCurrencyValuesDifferent(c.a, c.b), !c.equal) << c.a << " " << c.b;
  }
}

}  // namespace QV_FILE_NS
