// The list rows' shared cell helpers: level texts, fraction comparison and the base comparison by column kind.

#include "Services/ListItem.h"

#include <gtest/gtest.h>
#include <map>

namespace QV_FILE_NS {

namespace {
// Checks how counts become percent texts, how fractions compare and how rows are ordered for each
// column kind. CRow answers with the same text and icon whatever column is asked for, so in the
// comparison test only the kind set by Column changes the outcome.
class CRow : public CListItem {
public:
  CRow(QString text, QString bitmap = QString(), int index = 0) : m_text(std::move(text)) {
    m_icon.bitmap = bitmap;
    m_icon.index = index;
  }
  Qel::CUnicodeString GetColumnText(int) override { return m_text; }
  CItemIcon GetCellImage(int) override { return m_icon; }

private:
  QString m_text;
  CItemIcon m_icon;
};

CListColumn Column(TColumnKind kind) {
  CListColumn column;
  column.kind = kind;
  column.predefined = true;
  column.predefinedId = 1;
  return column;
}
}  // namespace

TEST(ListItem, CharacterLevelTable) {
  // Percentages round to the nearest, so 2 of 3 gives 67, but 0 and 100 are kept for none and all:
  // 1 of 300 gives 1 and 299 of 300 gives 99. A total of 0 gives 0 without dividing.
  const struct {
    int count, total, percent;
  } cases[] = {{0, 0, 0},  {1, 300, 1}, {299, 300, 99}, {2, 5, 40}, {5, 5, 100},
               {1, 2, 50}, {1, 3, 33},  {2, 3, 67},     {0, 7, 0}};
  for (const auto& c : cases)
    EXPECT_EQ(GetCharacterLevelPercent(c.count, c.total), c.percent) << c.count << "/" << c.total;
  EXPECT_EQ(FormatCharacterLevel("%1% (%2 of %3)", 1, 300), Qel::CUnicodeString("1% (1 of 300)"));
  EXPECT_EQ(FormatCharacterLevel("%1%", 0, 0), Qel::CUnicodeString("0%"));
}

TEST(ListItem, CompareFractionsTable) {
  EXPECT_EQ(CompareFractions(1, 11, 1, 10), -1);
  EXPECT_EQ(CompareFractions(1, 10, 1, 11), 1);
  EXPECT_EQ(CompareFractions(2, 4, 1, 2), 0);
  // A fraction with a zero denominator counts as equal to the other one.
  EXPECT_EQ(CompareFractions(5, 0, 0, 3), 0);
  // These values differ by one at the top of the int range, a difference that float arithmetic
  // would lose.
  EXPECT_EQ(CompareFractions(0x7fffffff, 1, 0x7ffffffe, 1), 1);
  EXPECT_EQ(CompareFractions(1, 0x7fffffff, 1, 0x7ffffffe), -1);
}

TEST(ListItem, CompareByColumnKindsTable) {
  CRow apple("apple", "A", 2), Apple("Apple", "A", 1), banana("banana", "B", 0), ten("10"), nine("9"), junk("x");
  // Text comparison ignores case.
  EXPECT_EQ(apple.CompareByColumn(Apple, Column(CK_Text)), 0);
  EXPECT_LT(apple.CompareByColumn(banana, Column(CK_Text)), 0);
  // Same text: the icon decides for a text-after-icon column.
  EXPECT_GT(apple.CompareByColumn(Apple, Column(CK_TextAfterIcon)), 0);
  // The bitmap name outranks the index: A with 1 comes before B with 0.
  EXPECT_LT(Apple.CompareByColumn(banana, Column(CK_IconOnly)), 0);
  EXPECT_GT(ten.CompareByColumn(nine, Column(CK_Number)), 0);
  EXPECT_LT(ten.CompareByColumn(nine, Column(CK_Text)), 0);
  // A text that is not a number sorts before the number 9.
  EXPECT_LT(junk.CompareByColumn(nine, Column(CK_Number)), 0);
  // CRow does not override GetColumns, and the base version throws.
  EXPECT_THROW(apple.GetColumns(), Qel::CInternalError);
}

}  // namespace QV_FILE_NS
