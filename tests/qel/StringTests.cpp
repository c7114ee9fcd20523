/*
 * Exercises the string and character-set classes on small inputs whose results can be worked out
 * by hand. Placeholder filling and number parsing run from tables, and each row streams its text
 * into a failure so the row can be found. The editing test changes one string step by step, so its
 * later positions depend on the earlier calls.
 */
#include "QelString.h"
#include "QelError.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using Qel::CUnicodeString;

TEST(UnicodeString, SubstParamFillsPlaceholdersInNumberOrder) {
  struct Case {
    const char* text;
    std::vector<const char*> params;
    const char* expected;
  };
  const Case cases[] = {
      {"%1 of %2", {"3", "7"}, "3 of 7"},
      {"%2 before %1", {"a", "b"}, "b before a"},
      {"%1 and again %1", {"x"}, "x and again x"},
      {"%0-%1", {"z"}, "%0-z"},  // %0 is not a parameter
      {"no placeholders", {"x"}, "no placeholders"},
      {"%1%2%3%4%5", {"a", "b", "c", "d", "e"}, "abcde"},
      {"%1 %10", {"one", "ten"}, "one ten"},  // %1 must not eat the start of %10
      {"100%", {"x"}, "100%"},
  };
  for (const Case& c : cases) {
    CUnicodeString s(c.text);
    // Each call fills the lowest number still present, so call order decides which value goes
    // where. In "%1 %10" the second call fills %10 although no %2 exists.
    for (const char* p : c.params) s.SubstParam(CUnicodeString(p));
    EXPECT_EQ(s.Q().toStdString(), c.expected) << c.text;
  }
}

TEST(UnicodeString, StrictNumberParsing) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  const Case cases[] = {
      {"0", true, 0},
      {"-12", true, -12},
      {"+7", true, 7},
      {"9223372036854775807", true, INT64_MAX},
      {"-9223372036854775808", true, INT64_MIN},
      {"9223372036854775808", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {" 1", false, 0},
      {"1 ", false, 0},
      {"1a", false, 0},
      {"0x10", false, 0},
      {"１", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects 42, so an accepted text that left the value unwritten would fail.
    int64_t v = 42;
    EXPECT_EQ(CUnicodeString(c.text).Value(v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // The target type sets the range: 2147483648 parses as int64_t but is one above INT32_MAX, and
  // -1 must not wrap to 4294967295.
  int32_t i32 = 0;
  EXPECT_FALSE(CUnicodeString("2147483648").Value(i32));
  EXPECT_TRUE(CUnicodeString("-2147483648").Value(i32));
  EXPECT_EQ(i32, INT32_MIN);
  uint32_t u32 = 0;
  EXPECT_FALSE(CUnicodeString("-1").Value(u32));
  EXPECT_TRUE(CUnicodeString("4294967295").Value(u32));
}

TEST(UnicodeString, CompareFindTrimAndEdit) {
  EXPECT_LT(CUnicodeString("B").Compare("a"), 0);  // exact compare is by code unit
  EXPECT_EQ(CUnicodeString("ÄbC").CompareNoCase("äBc"), 0);
  CUnicodeString s("  a:b:c \t");
  // Trim changes s itself, so the positions below count within "a:b:c".
  EXPECT_EQ(s.Trim(), CUnicodeString("a:b:c"));
  EXPECT_EQ(s.Find(u':'), 1);
  EXPECT_EQ(s.ReverseFind(u':'), 3);
  EXPECT_EQ(s.Find(CUnicodeString("b:"), 2), 2);
  EXPECT_EQ(s.Find(CUnicodeString("zz")), -1);
  // The earliest match in the string wins, not the first character listed: b is at 2, c at 4.
  EXPECT_EQ(s.FindOneOf("cb"), 2);
  // ">a:b:c" loses the two characters from index 2, ":b".
  s.Insert(0, ">").Delete(2, 2);
  EXPECT_EQ(s, CUnicodeString(">a:c"));
  EXPECT_EQ(s.Mid(10), CUnicodeString());
  EXPECT_THROW(s.Insert(99, "x"), Qel::CInternalError);
  EXPECT_THROW((void)s[5], Qel::CInternalError);
  // The width counts digits without the sign, and a longer number is not cut.
  EXPECT_EQ(CUnicodeString::FromIntPadded(-5, 5), CUnicodeString("-00005"));
  EXPECT_EQ(CUnicodeString::FromIntPadded(123456789, 5), CUnicodeString("123456789"));
}

TEST(UnicodeSet, RangesMergeAndMembership) {
  Qel::CUnicodeSet set = Qel::CUnicodeSet::FromRanges("a-cx-z-");
  set.Add(u'd');
  EXPECT_TRUE(set.Has(u'b'));
  EXPECT_TRUE(set.Has(u'd'));
  EXPECT_TRUE(set.Has(u'-'));
  EXPECT_FALSE(set.Has(u'e'));
  EXPECT_EQ(set.Ranges().size(), 3u);  // "-", a-d, x-z
  // Removing b from a-d leaves a, c and d, hence the first 3 in the count; the 1 is the hyphen.
  set.Remove(u'b');
  EXPECT_FALSE(set.Has(u'b'));
  EXPECT_EQ(set.Count(), 1 + 3 + 3);
  EXPECT_TRUE(Qel::CUnicodeSet::LowercaseLetters().Has(u'ß'));
  EXPECT_FALSE(Qel::CUnicodeSet::LowercaseLetters().Has(u'A'));
}

}  // namespace QV_FILE_NS
