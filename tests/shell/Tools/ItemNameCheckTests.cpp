/*
 * Checks the rules for item names through two functions: FindItemNameError answers the error as a
 * message key with parameters, and CheckItemName answers yes or no and can also fill in the
 * message text. The first test fixes which rule wins when several are broken, the second that the
 * text matches the message catalogue.
 */
#include "Tools/ItemNameCheck.h"

#include "QelMessage.h"

#include <gtest/gtest.h>

#include <string>

namespace QV_FILE_NS {

using Qel::CUnicodeString;

TEST(ItemNameCheck, FirstBrokenRuleDecides) {
  struct Case {
    CUnicodeString name;
    const char* key;    // nullptr: accepted
    const char* param;  // the one parameter of the message, if any
  };
  // Bad characters are looked for before the length is checked: 60 letters and a "?" are reported
  // for the "?". Among several bad characters the first in the name is reported, ":" in "a:b*c"
  // but "*" in "a*b:c". Fifty characters are still accepted, and a single space does not count as
  // empty.
  const Case cases[] = {
      {"Invoice number", nullptr, nullptr},
      {" ", nullptr, nullptr},
      {" padded\tname\r\n ", nullptr, nullptr},
      {CUnicodeString(QChar('x'), 50), nullptr, nullptr},
      {CUnicodeString(QChar('x'), 51), "MSG_EN_NAME_LENGTH_OUT_OF_RANGE", "50"},
      {"", "MSG_EN_EMPTY_NAME", nullptr},
      {"a:b*c", "MSG_EN_BAD_CHARACTER_IN_NAME", ":"},
      {"a*b:c", "MSG_EN_BAD_CHARACTER_IN_NAME", "*"},
      {CUnicodeString(QChar('x'), 60) + "?", "MSG_EN_BAD_CHARACTER_IN_NAME", "?"},
      {"back\\slash", "MSG_EN_BAD_CHARACTER_IN_NAME", "\\"},
      {"pipe|", "MSG_EN_BAD_CHARACTER_IN_NAME", "|"},
      {"/slash", "MSG_EN_BAD_CHARACTER_IN_NAME", "/"},
      {"say \"hi\"", "MSG_EN_BAD_CHARACTER_IN_NAME", "\""},
      {"[x", "MSG_EN_BAD_CHARACTER_IN_NAME", "["},
      {"x]", "MSG_EN_BAD_CHARACTER_IN_NAME", "]"},
      {"a;b", "MSG_EN_BAD_CHARACTER_IN_NAME", ";"},
      {"<tag", "MSG_EN_BAD_CHARACTER_IN_NAME", "<"},
      {"tag>", "MSG_EN_BAD_CHARACTER_IN_NAME", ">"},
      {"Straße (№ 1) — ok.", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.ToUtf8().toStdString());
    const std::optional<Qel::CError> error = FindItemNameError(c.name);
    // Has to stop the case on a mismatch, because the error is dereferenced further down.
    ASSERT_EQ(error.has_value(), c.key != nullptr);
    if (!c.key) {
      // An accepted name clears the text a caller passes in.
      CUnicodeString text("left over");
      EXPECT_TRUE(CheckItemName(c.name, &text));
      EXPECT_TRUE(text.IsEmpty());
      EXPECT_TRUE(CheckItemName(c.name));
      continue;
    }
    EXPECT_EQ(error->Key(), c.key);
    if (c.param) {
      // The size is asserted before the first parameter is read, so a message without parameters
      // cannot lead to a read past the end.
      ASSERT_EQ(error->Params().size(), 1u);
      EXPECT_EQ(error->Params()[0], c.param);
    } else {
      EXPECT_TRUE(error->Params().empty());
    }
  }
}

// The text a rejected name gets is its message with the parameter filled in.
TEST(ItemNameCheck, RejectedNameGetsItsMessageText) {
  for (const char* key : {"MSG_EN_EMPTY_NAME", "MSG_EN_BAD_CHARACTER_IN_NAME", "MSG_EN_NAME_LENGTH_OUT_OF_RANGE"})
    ASSERT_TRUE(Qel::MessageExists(key)) << key;

  struct Case {
    CUnicodeString name;
    const char* key;
    const char* param;
  };
  const Case cases[] = {
      {"", "MSG_EN_EMPTY_NAME", nullptr},
      {"a:b*", "MSG_EN_BAD_CHARACTER_IN_NAME", ":"},
      {CUnicodeString(QChar('x'), 51), "MSG_EN_NAME_LENGTH_OUT_OF_RANGE", "50"},
  };
  for (const Case& c : cases) {
    CUnicodeString expected = Qel::GetMessageText(c.key);
    if (c.param) {
      // Without "%1" in the message the parameter would not appear in the text, and the comparison
      // below would prove nothing about it.
      ASSERT_NE(expected.Find("%1"), -1) << c.key << " has no place for its parameter";
      expected.SubstParam(c.param);
    }
    CUnicodeString text;
    EXPECT_FALSE(CheckItemName(c.name, &text));
    EXPECT_EQ(text, expected) << c.key;
    // The text parameter is optional; the verdict is the same without it.
    EXPECT_FALSE(CheckItemName(c.name));
  }
}

}  // namespace QV_FILE_NS
