// The laid-out text on real fonts: paragraphs and rows, breaking, caret and word stops, bidi runs with hit-testing
// and caret positions, fallback fonts, drawing, and the incremental layout with its update batches.

#include "Services/MarkColorSettings.h"
#include "FormattedTextTestHost.h"
#include "QelError.h"
#include "Tools/SelectionUndo.h"
#include "WexGdi.h"
#include "WexWindow.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QTextLayout>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

int FormattedTextDefaultHeight() { return int(std::ceil(QFontMetricsF(CFormattedTextTestHost::SiteFont()).height())); }

QString FormattedTextStops(CFormattedText& text, bool byWord) {
  QStringList stops;
  for (int p = 0; p != -1; p = text.GetNextCaretPosition(p, byWord)) stops << QString::number(p);
  return stops.join(' ');
}

// Positions of the clusters of a row, left to right as they are shown.
QString FormattedTextVisualOrder(const CFormatRow& row) {
  QStringList order;
  for (const CFormatRun& run : row.runs)
    for (const CFormatCluster& cluster : run.clusters) order << QString::number(cluster.GetPosition());
  return order.join(' ');
}

}  // namespace

TEST(FormattedText, ParagraphsAreCutAtTheirThreeSeparatorsAndTabsAreSpaces) {
  struct CCase {
    QString chars;
    bool singleLine;
    int rows;
    std::vector<int> paraStarts;
    QString caretStops;
  };
  const std::vector<CCase> cases = {
      {"", false, 1, {0}, "0"},
      {"ab\n\nc", false, 3, {0, 3, 4}, "0 1 2 3 4 5"},
      {QString("ab") + QChar(0xAC) + QChar(0x2028) + "c", false, 3, {0, 3, 4}, "0 1 2 3 4 5"},
      {"ab\n\nc", true, 1, {0}, "0 1 2 3 4 5"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.chars.toStdString() + (c.singleLine ? " single" : ""));
    CFormattedTextTestSetup s(c.chars, c.singleLine);
    const auto& rows = s.Rows();
    ASSERT_EQ(int(rows.size()), c.rows);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i]->paraStart, c.paraStarts[i]);
    EXPECT_EQ(FormattedTextStops(*s.formatted, false), c.caretStops);
    for (const auto& row : rows) EXPECT_GT(row->size.cy, 0);
  }
  // The empty text and an empty middle paragraph are a row of the default height without runs, 2 wide.
  CFormattedTextTestSetup empty("");
  EXPECT_TRUE(empty.Rows()[0]->runs.empty());
  EXPECT_EQ(empty.Rows()[0]->size, Qel::CSize(2, FormattedTextDefaultHeight()));
  CFormattedTextTestSetup three("ab\n\nc");
  EXPECT_TRUE(three.Rows()[1]->runs.empty());
  EXPECT_EQ(three.Rows()[1]->size.cy, FormattedTextDefaultHeight());
  EXPECT_EQ(three.Rows()[1]->top, three.Rows()[0]->size.cy);
  // Paragraph ends are word stops as well, so a word never runs over a separator.
  int start = 0, end = 0;
  three.formatted->GetWordRange(1, start, end);
  EXPECT_EQ(std::pair(start, end), std::pair(0, 2));
  // Single-line: one row of five clusters, the separators shown as spaces, as wide as the spaced text.
  CFormattedTextTestSetup single("ab\n\nc", true);
  CFormattedTextTestSetup spaced("ab  c", true);
  ASSERT_EQ(single.Rows()[0]->runs.size(), 1u);
  EXPECT_EQ(single.Rows()[0]->runs.front().clusters.size(), 5u);
  EXPECT_EQ(single.Rows()[0]->size, spaced.Rows()[0]->size);
  EXPECT_THROW(single.formatted->SetWidth(100), Qel::CInternalError);
  CFormattedTextTestSetup tab("a\tb"), space("a b");
  EXPECT_EQ(tab.Rows()[0]->size, space.Rows()[0]->size);
}

TEST(FormattedText, LongWordsBreakAtTheOverflowingClusterAndSpacesStayOnTheFirstRow) {
  // A word wider than the text breaks inside; the next row begins without a word stop.
  CFormattedTextTestSetup word("abcdefghijklmnop", false, 40);
  const auto& rows = word.Rows();
  ASSERT_GT(rows.size(), 2u);
  EXPECT_TRUE(word.formatted->IsWrapped());
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->paraStart, 0);
    EXPECT_EQ(rows[i]->prevRow, i ? rows[i - 1].get() : nullptr);
    ASSERT_FALSE(rows[i]->runs.empty()) << "at least one cluster a row";
    EXPECT_LE(rows[i]->size.cx, 40);
  }
  const int secondRowStart = rows[1]->runs.front().clusters.front().GetPosition();
  EXPECT_GT(secondRowStart, 0);
  EXPECT_EQ(word.formatted->GetRowAtPosition(secondRowStart), rows[1].get())
      << "the first character of a wrapped row is in that row";
  EXPECT_EQ(FormattedTextStops(*word.formatted, true), "0 16") << "no word stop where the word was broken";

  // Two words that do not fit together: the second begins the next row, the space stays above.
  const int helloSpace = int(std::ceil(QFontMetricsF(CFormattedTextTestHost::SiteFont()).horizontalAdvance("hello ")));
  CFormattedTextTestSetup words("hello world", false, helloSpace + 10);
  ASSERT_EQ(words.Rows().size(), 2u);
  EXPECT_NE(words.Rows()[0]->GetClusterAt(5, false), nullptr) << "the space is on the first row";
  EXPECT_EQ(words.formatted->GetRowAtPosition(6), words.Rows()[1].get());
  EXPECT_EQ(words.Rows()[1]->runs.front().clusters.front().GetPosition(), 6);

  // Widening a text whose paragraphs fit keeps its layout; narrowing below the widest row does not.
  CFormattedTextTestSetup fits("one\ntwo", false, 500);
  fits.formatted->UpdateLayout();
  fits.formatted->SetWidth(800);
  EXPECT_TRUE(fits.formatted->IsLayoutValid());
  fits.formatted->SetWidth(10);
  EXPECT_FALSE(fits.formatted->IsLayoutValid());
}

TEST(FormattedText, CombiningMarksAndEmojiAreOneCaretStop) {
  const QString emoji = QString::fromUcs4(U"\U0001F600");
  const QString flag = QString::fromUcs4(U"\U0001F1E9\U0001F1EA");
  CFormattedTextTestSetup s("e\u0301x" + emoji + "y" + flag);
  EXPECT_EQ(FormattedTextStops(*s.formatted, false), "0 2 3 5 6 10");
  EXPECT_EQ(s.formatted->GetPrevCaretPosition(10, false), 6);
  EXPECT_EQ(s.formatted->GetPrevCaretPosition(5, false), 3);
  EXPECT_EQ(s.formatted->GetPrevCaretPosition(0, false), -1);
  CFormattedTextTestSetup latin("abc");
  EXPECT_EQ(latin.formatted->GetNextCaretPosition(0, false), 1);
  EXPECT_EQ(latin.formatted->GetNextCaretPosition(3, false), -1);
  EXPECT_THROW(latin.formatted->GetNextCaretPosition(4, false), Qel::CInternalError);
}

TEST(FormattedText, HitTestingAndCaretPositionsFollowTheReadingDirection) {
  CFormattedTextTestSetup latin("abc\nd");
  const CFormatRow& row = *latin.Rows()[0];
  const CFormatCluster& a = *row.GetClusterAt(0, false);
  const CFormatCluster& c = *row.GetClusterAt(2, false);
  EXPECT_EQ(row.HitTest(a.x + a.width / 2 - 1), 0);
  EXPECT_EQ(row.HitTest(c.x + c.width / 2 + 1), -1) << "right of the last cluster's middle";
  EXPECT_EQ(row.GetPositionX(3), c.x + c.width) << "the paragraph end stands after the row's text";
  EXPECT_EQ(latin.editor->HitTest(500, 1), 3) << "resolved to the separator";
  EXPECT_EQ(latin.editor->HitTest(500, row.size.cy + 1), 5) << "and to the text's end";

  // Hebrew and Arabic among Latin letters and Latin digits, on an left-to-right line.
  const QString hebrew = QString::fromUtf8("abc \u05D0\u05D1\u05D2 123 de");
  const QString arabic = QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 42 xy");
  for (const QString& chars : {hebrew, arabic}) {
    SCOPED_TRACE(chars.toStdString());
    CFormattedTextTestSetup s(chars);
    const CFormatRow& r = *s.Rows()[0];
    bool sawRtl = false;
    for (const CFormatRun& run : r.runs) {
      sawRtl |= run.rightToLeft;
      int x = run.clusters.front().x;
      for (const CFormatCluster& cluster : run.clusters) {
        EXPECT_EQ(cluster.x, x) << "clusters touch";
        x += cluster.width;
        const int p = cluster.GetPosition();
        EXPECT_EQ(r.GetClusterAt(p, false), &cluster);
        // The half of a cluster on its reading side hits that cluster; the caret stands on that side.
        if (run.rightToLeft) {
          EXPECT_EQ(r.HitTest(cluster.x + cluster.width - 1), p);
          EXPECT_EQ(r.GetPositionX(p), cluster.x + cluster.width);
        } else {
          EXPECT_EQ(r.HitTest(cluster.x), p);
          EXPECT_EQ(r.GetPositionX(p), cluster.x);
        }
      }
    }
    EXPECT_TRUE(sawRtl);
  }
  // Visual order: the Hebrew word is reversed, the digits keep their order, and stand left of it.
  CFormattedTextTestSetup h(hebrew);
  EXPECT_EQ(FormattedTextVisualOrder(*h.Rows()[0]), "0 1 2 3 8 9 10 7 6 5 4 11 12 13");
  // Caret steps go in the order of the text, whatever the direction on screen.
  EXPECT_EQ(FormattedTextStops(*h.formatted, false), "0 1 2 3 4 5 6 7 8 9 10 11 12 13 14");
  const CFormatRun& hebrewRun = *std::next(h.Rows()[0]->runs.begin(), 2);
  ASSERT_TRUE(hebrewRun.rightToLeft);
  const CFormatCluster& alef = *h.Rows()[0]->GetClusterAt(4, false);
  const CFormatCluster& bet = *h.Rows()[0]->GetClusterAt(5, false);
  EXPECT_GT(alef.x, bet.x) << "the first Hebrew letter stands right of the second";
  // In a right-to-left run the left half of a cluster gives the cluster to its left.
  EXPECT_EQ(h.Rows()[0]->HitTest(alef.x + 1), 5);
  // Selecting with Shift+Right takes the letters in the text's order; a double click selects the Hebrew word.
  h.editor->SetCaret(4, 0);
  h.editor->MoveRight(TEF_Shift);
  h.editor->MoveRight(TEF_Shift);
  EXPECT_EQ(std::pair(h.editor->GetSelection().GetAnchor(), h.editor->GetSelection().GetEnd()), std::pair(4, 6));
  const Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider([](int key) { return key == Wex::VK_LBUTTON; });
  h.editor->DoubleClickAt(false, bet.x + 1, 2);
  Wex::SetKeyStateProvider(previous);
  int start = 0, end = 0;
  h.editor->GetSelectionBounds(start, end);
  EXPECT_EQ(std::pair(start, end), std::pair(4, 8));
}

TEST(FormattedText, CharactersTheSiteFontLacksTakeAFallbackFontThatIsKeptAndMissingOnesAreRemembered) {
  CFormattedTextTestSetup s(QString::fromUtf8("ab \u05D0\u05D1 cd"));
  const auto& rows = s.Rows();
  const CFormatCluster* alef = rows[0]->GetClusterAt(3, false);
  ASSERT_TRUE(alef);
  EXPECT_EQ(rows[0]->GetClusterAt(0, false)->run->font, &s.host.font);
  ASSERT_EQ(s.host.fallbackFonts.size(), 1u);
  EXPECT_EQ(alef->run->font, s.host.fallbackFonts[0].get());
  EXPECT_EQ(alef->run->font->GetQFont().family(), "DejaVu Sans");
  EXPECT_EQ(s.host.missing, nullptr);
  // A second text of the same site takes the font it found, without another.
  Qel::CPtr<IText> other = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  other->SetText(QString::fromUtf8("\u05D2\u05D3"), 0, 0);
  CFormattedText second(other.Get(), &s.host, false);
  second.UpdateLayout();
  EXPECT_EQ(s.host.fallbackFonts.size(), 1u);
  EXPECT_EQ(second.GetRows()[0]->runs.front().font, s.host.fallbackFonts[0].get());
  // A character no installed face has goes into the missing set, and is not searched for again.
  Qel::CPtr<IText> privateUse = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  privateUse->SetText(QString(QChar(0xE000)), 0, 0);
  CFormattedText third(privateUse.Get(), &s.host, false);
  third.UpdateLayout();
  ASSERT_NE(s.host.missing, nullptr);
  EXPECT_TRUE(s.host.missing->Has(0xE000));
  EXPECT_EQ(s.host.fallbackFonts.size(), 1u);
}

TEST(FormattedText, DrawsUncertainClustersWholeInTheUncertainColourWithTheSiteColoursAndUnderline) {
  const std::unique_ptr<CMarkColorSettings> marks = LoadMarkColorSettings("Shell\\FormView\\Colors");
  CFormattedTextTestSetup s("WWW e\u0301W WWW");
  // The accent of the middle cluster is uncertain: the whole "é" is drawn in the uncertain colour.
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  params->SetFlags(CF_Uncertain);
  s.text->SetCharParams(5, 1, params.Get(), CF_Uncertain);
  s.host.underlineFrom = 9, s.host.underlineTo = 12;
  s.editor->SetCaret(0, 0);
  s.editor->SetCaret(3, TEF_Shift);
  Qel::CSize size;
  s.formatted->GetLayoutSize(size);
  QImage image(size.cx + 4, size.cy, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    Wex::CDC dc(&painter);
    s.formatted->Draw(dc);
  }
  const CFormatRow& row = *s.Rows()[0];
  const auto count = [&](int from, int to, auto test) {
    const CFormatCluster* a = row.GetClusterAt(from, false);
    const CFormatCluster* b = row.GetClusterAt(to, false);
    int n = 0;
    for (int y = 0; y < row.size.cy; ++y)
      for (int x = a->x; x < b->x + b->width; ++x) n += test(QColor(image.pixel(x, y))) ? 1 : 0;
    return n;
  };
  const QColor uncertain(Wex::GetRValue(1459951), Wex::GetGValue(1459951), Wex::GetBValue(1459951));
  const auto near = [](QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
  };
  EXPECT_GT(count(4, 4, [&](QColor c) { return near(c, uncertain); }), 10) << "the letter of the uncertain cluster";
  EXPECT_EQ(count(4, 4, [&](QColor c) { return c.lightness() < 60; }), 0) << "nothing of it in black";
  EXPECT_GT(count(6, 6, [&](QColor c) { return c.lightness() < 60; }), 10) << "its neighbour is black";
  // The selection's background is filled; the text around keeps the window's.
  EXPECT_GT(count(0, 2, [](QColor c) { return c == QColor(0, 0, 200); }), 3 * row.size.cy * 5);
  EXPECT_EQ(count(8, 8, [](QColor c) { return c == QColor(0, 0, 200); }), 0);
  // Underlined clusters have a line along the row's bottom.
  const CFormatCluster* underlined = row.GetClusterAt(10, false);
  EXPECT_EQ(QColor(image.pixel(underlined->x + underlined->width / 2, row.size.cy - 1)), QColor(0, 0, 0));
  const CFormatCluster* plain = row.GetClusterAt(0, false);
  EXPECT_NE(QColor(image.pixel(plain->x + 1, row.size.cy - 1)), QColor(0, 0, 0));
}

TEST(FormattedText, OnlyTheChangedParagraphIsLaidOutAgainAndTheBandEndsWhereTheLayoutIsUnchanged) {
  CFormattedTextTestSetup s("first paragraph\nsecond one\nthird one");
  const auto& rows = s.Rows();
  ASSERT_EQ(rows.size(), 3u);
  CFormatRow* first = rows[0].get();
  CFormatRow* third = rows[2].get();
  // The shaped paragraphs tell rows laid out again from kept ones (held here, a new one cannot take their place).
  const std::shared_ptr<QTextLayout> firstShaped = rows[0]->layout, middleShaped = rows[1]->layout;
  const int middleTop = rows[1]->top, thirdTop = third->top;
  s.editor->SetCaret(20, 0);
  s.editor->TypeCharacter('x');
  EXPECT_EQ(s.Chars(), "first paragraph\nsecoxnd one\nthird one");
  EXPECT_EQ(s.host.calls, QStringList({QString("band %1 %2").arg(middleTop).arg(thirdTop), "changed 20 21 1"}));
  EXPECT_EQ(s.editor->GetCaret(), 21);
  ASSERT_EQ(s.formatted->GetRows().size(), 3u);
  EXPECT_EQ(s.formatted->GetRows()[0].get(), first) << "kept with its runs and clusters";
  EXPECT_EQ(s.formatted->GetRows()[0]->layout, firstShaped);
  EXPECT_NE(s.formatted->GetRows()[1]->layout, middleShaped);
  EXPECT_EQ(s.formatted->GetRows()[2].get(), third);
  EXPECT_EQ(third->paraStart, 28);
  EXPECT_EQ(s.formatted->GetNextCaretPosition(27, false), 28);
  // A new paragraph changes the height: the band runs to the end.
  s.host.calls.clear();
  s.editor->HandleKey(Wex::VK_RETURN);
  EXPECT_EQ(s.Chars(), QString("first paragraph\nsecox") + QChar(0x2028) + "nd one\nthird one");
  EXPECT_EQ(s.host.calls, QStringList({QString("band %1 -1").arg(middleTop), "changed 21 22 1"}));
  EXPECT_EQ(s.formatted->GetRows().size(), 4u);
  EXPECT_EQ(s.formatted->GetRows()[3].get(), third);
  // The same edits in a text laid out whole give the same rows.
  CFormattedTextTestSetup fresh(s.Chars());
  ASSERT_EQ(fresh.Rows().size(), s.formatted->GetRows().size());
  for (size_t i = 0; i < fresh.Rows().size(); ++i) {
    EXPECT_EQ(fresh.Rows()[i]->paraStart, s.formatted->GetRows()[i]->paraStart);
    EXPECT_EQ(fresh.Rows()[i]->top, s.formatted->GetRows()[i]->top);
    EXPECT_EQ(FormattedTextVisualOrder(*fresh.Rows()[i]), FormattedTextVisualOrder(*s.formatted->GetRows()[i]));
  }
  EXPECT_EQ(FormattedTextStops(*fresh.formatted, true), FormattedTextStops(*s.formatted, true));
}

TEST(FormattedText, ChangesAreReportedWithTheirRangeAndABatchReportsItsLastOnce) {
  struct CCase {
    const char* what;
    std::function<void(IText*)> change;
    QString report;
  };
  const Qel::CPtr<ICharParams> uncertain = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  uncertain->SetFlags(CF_Uncertain);
  const std::vector<CCase> cases = {
      {"insertion of two",
       [](IText* t) {
         Qel::CPtr<IText> two = Qel::CreateObject<IText>("Pellomar7Controller.Text");
         two->SetText("xy", 0, 0);
         t->InsertText(4, two.Get());
       },
       "changed 4 6 1"},
      {"removal", [](IText* t) { t->DeleteRange(1, 3); }, "changed 1 -1 0"},
      {"parameters", [&](IText* t) { t->SetCharParams(2, 3, uncertain.Get(), CF_Uncertain); }, "changed 2 5 0"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    CFormattedTextTestSetup s("abcdefgh");
    s.formatted->UpdateLayout();
    c.change(s.text.Get());
    ASSERT_EQ(s.host.calls.size(), 2);
    EXPECT_EQ(s.host.calls[1], c.report);
  }
  // New uncertain marks are laid out though the characters stayed.
  CFormattedTextTestSetup marks("abcdefgh\nij");
  marks.formatted->UpdateLayout();
  marks.text->SetCharParams(2, 1, uncertain.Get(), CF_Uncertain);
  EXPECT_TRUE(marks.Rows()[0]->GetClusterAt(2, false)->uncertain);
  marks.formatted->ClearUncertainFlags(0, 8);
  EXPECT_FALSE(marks.Rows()[0]->GetClusterAt(2, false)->uncertain);
  EXPECT_EQ(marks.formatted->FindNextUncertain(0), -1);
  marks.undo->Undo();
  EXPECT_EQ(marks.formatted->FindNextUncertain(0), 2) << "clearing the marks was one step";

  // Three notifications in one batch: one band and one report, with the last one's values.
  CFormattedTextTestSetup batch("abc\ndef\nghi");
  batch.formatted->UpdateLayout();
  batch.formatted->BeginUpdate();
  batch.text->DeleteRange(0, 1);
  batch.text->InsertChar('z', 5, uncertain.Get());
  batch.text->SetCharParams(1, 1, uncertain.Get(), CF_Uncertain);
  EXPECT_TRUE(batch.host.calls.isEmpty());
  batch.formatted->EndUpdate();
  ASSERT_EQ(batch.host.calls.size(), 2);
  EXPECT_EQ(batch.host.calls[1], "changed 1 2 0");
  EXPECT_EQ(batch.formatted->GetRows()[1]->paraText, "dezf");
  EXPECT_EQ(batch.formatted->GetRows()[2]->paraStart, 8);

  // A single-line text keeps an inserted LF on its one row, shown as a space.
  CFormattedTextTestSetup single("ab", true);
  single.formatted->UpdateLayout();
  single.text->InsertChar('\n', 1, uncertain.Get());
  ASSERT_EQ(single.formatted->GetRows().size(), 1u);
  EXPECT_EQ(single.formatted->GetRows()[0]->paraText, "a b");
  EXPECT_NE(single.formatted->GetRows()[0]->GetClusterAt(1, false), nullptr);
}

TEST(FormattedText, InsertionsThatWouldMakeAParagraphLongerThan32768CharactersAreRefused) {
  CFormattedTextTestSetup s(QString(32767, 'a') + "\nb");
  Qel::CPtr<IText> one = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  one->SetText("c", 0, 0);
  s.formatted->InsertText(10, one.Get());
  EXPECT_EQ(s.text->GetLength(), 32770) << "32768 characters are still laid out";
  EXPECT_FALSE(s.formatted->CanInsertText(10, "c"));
  s.formatted->InsertText(10, one.Get());
  EXPECT_EQ(s.text->GetLength(), 32770);
  s.formatted->ReplaceText(0, 1, one.Get());
  EXPECT_EQ(s.text->GetLength(), 32770) << "what a replacement removes is not counted";
  s.formatted->InsertText(32770, one.Get());
  EXPECT_EQ(s.Chars().right(3), "\nbc") << "another paragraph takes it";
  EXPECT_TRUE(s.formatted->CanInsertText(10, "\nc")) << "a break makes two paragraphs";
  EXPECT_FALSE(s.formatted->CanInsertText(0, QString(QChar(0xD800)))) << "a broken character sequence";
  // A paragraph too long to lay out is one empty row; its characters are kept.
  Qel::CPtr<IText> huge = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  huge->SetText(QString(40000, 'h') + "\nok", 0, 0);
  CFormattedText shown(huge.Get(), &s.host, false);
  shown.UpdateLayout();
  ASSERT_EQ(shown.GetRows().size(), 2u);
  EXPECT_TRUE(shown.GetRows()[0]->runs.empty());
  EXPECT_EQ(shown.GetNextCaretPosition(0, false), 40000);
  EXPECT_EQ(huge->GetLength(), 40003);
}

TEST(FormattedText, ATextOfTenThousandCharactersIsWalkedEditedAndLaidOutByParagraph) {
  QString chars;
  for (int p = 0; chars.size() < 10000; ++p) {
    if (p) chars += '\n';
    for (int w = 0; w < 16; ++w) chars += QStringLiteral("word%1 ").arg((p * 16 + w) % 97, 2, 10, QChar('0'));
  }
  chars.truncate(10000);
  CFormattedTextTestSetup s(chars, false, 300);
  const auto& rows = s.Rows();
  EXPECT_TRUE(s.formatted->IsWrapped());
  // Every position has its row, in the paragraph that holds it; the caret walks every position.
  int steps = 0;
  for (int p = 0; p != -1; p = s.formatted->GetNextCaretPosition(p, false)) ++steps;
  EXPECT_EQ(steps, 10001);
  for (int p = 0; p <= 10000; p += 7) {
    const CFormatRow* row = s.formatted->GetRowAtPosition(p);
    ASSERT_NE(row, nullptr);
    EXPECT_LE(row->paraStart, p);
    const qsizetype paraEnd = chars.indexOf('\n', row->paraStart);
    EXPECT_LE(p, paraEnd == -1 ? 10000 : int(paraEnd));
  }
  EXPECT_EQ(s.formatted->GetRowAtY(rows.back()->top + 1), rows.back().get());
  // Typing in the middle keeps every row of the other paragraphs.
  std::vector<std::shared_ptr<QTextLayout>> before;
  for (const auto& row : rows) before.push_back(row->layout);
  s.editor->SetCaret(5003, 0);
  s.editor->TypeCharacter('Q');
  const auto& after = s.formatted->GetRows();
  ASSERT_EQ(after.size(), before.size());
  int kept = 0;
  for (size_t i = 0; i < after.size(); ++i) kept += after[i]->layout == before[i] ? 1 : 0;
  const CFormatRow* edited = s.formatted->GetRowAtPosition(5003);
  int editedRows = 0;
  for (const auto& row : after) editedRows += row->paraStart == edited->paraStart ? 1 : 0;
  EXPECT_EQ(kept, int(after.size()) - editedRows);
  s.editor->HandleKey(Wex::VK_END);
  EXPECT_EQ(s.Chars().at(s.editor->GetCaret()), '\n');
}

TEST(FormattedText, AfterEveryKindOfEditTheIncrementalLayoutEqualsAFullOne) {
  struct CEdit {
    int start, end;
    QString inserted;
  };
  const QChar sep(0x2028);
  const std::vector<CEdit> edits = {
      {5, 5, "x"},                    // inside the first paragraph
      {0, 0, QString("new") + sep},   // a paragraph in front
      {3, 4, ""},                     // joins it to the next again
      {12, 20, ""},                   // across a separator
      {30, 30, "\tand a word more"},  // a tab, and the paragraph wraps further
      {0, 2, "\n\n"},                 // two empty paragraphs at the start
      {55, 60, QString(sep) + sep},   // empty ones in the middle
      {-1, -1, "!"},                  // at the very end
      {-2, -1, ""},                   // the last character
  };
  for (bool singleLine : {false, true}) {
    SCOPED_TRACE(singleLine ? "single line" : "wrapped at 120");
    CFormattedTextTestSetup s("alpha beta gamma\ndelta epsilon zeta eta theta iota\nkappa lambda mu\nnu xi", singleLine,
                              singleLine ? CFormattedText::UnlimitedWidth : 120);
    s.formatted->UpdateLayout();
    for (const CEdit& edit : edits) {
      const int length = s.text->GetLength();
      const int start = edit.start < 0 ? length + 1 + edit.start : std::min(edit.start, length);
      const int end = edit.end < 0 ? length + 1 + edit.end : std::min(edit.end, length);
      SCOPED_TRACE(QString("%1-%2 '%3'").arg(start).arg(end).arg(edit.inserted).toStdString());
      Qel::CPtr<IText> inserted = Qel::CreateObject<IText>("Pellomar7Controller.Text");
      if (!edit.inserted.isEmpty()) inserted->SetText(edit.inserted, 0, 0);
      if (edit.inserted.isEmpty())
        s.text->DeleteRange(start, end);
      else
        s.text->ReplaceRange(start, end, inserted.Get());
      ASSERT_TRUE(s.formatted->IsLayoutValid());
      CFormattedTextTestSetup fresh(s.Chars(), singleLine, singleLine ? CFormattedText::UnlimitedWidth : 120);
      const auto& a = s.formatted->GetRows();
      const auto& b = fresh.Rows();
      ASSERT_EQ(a.size(), b.size());
      for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i]->paraStart, b[i]->paraStart) << i;
        EXPECT_EQ(a[i]->top, b[i]->top) << i;
        EXPECT_EQ(a[i]->size, b[i]->size) << i;
        EXPECT_EQ(a[i]->paraText, b[i]->paraText) << i;
        EXPECT_EQ(FormattedTextVisualOrder(*a[i]), FormattedTextVisualOrder(*b[i])) << i;
      }
      Qel::CSize sa, sb;
      s.formatted->GetLayoutSize(sa);
      fresh.formatted->GetLayoutSize(sb);
      EXPECT_EQ(sa, sb);
      EXPECT_EQ(FormattedTextStops(*s.formatted, false), FormattedTextStops(*fresh.formatted, false));
      EXPECT_EQ(FormattedTextStops(*s.formatted, true), FormattedTextStops(*fresh.formatted, true));
      for (int p = 0; p <= s.text->GetLength(); ++p)
        EXPECT_EQ(s.formatted->GetPrevCaretPosition(p, true), fresh.formatted->GetPrevCaretPosition(p, true)) << p;
    }
  }
}

TEST(FormattedText, BatchesOfSeveralEditsAndTheirUndoLayOutAsAFullLayoutDoes) {
  // Each batch changes the text in more than one place; the rows between its changes must be laid out again, and
  // those before the first and after the last kept. An undo brings the whole text back at once.
  struct CEdit {
    int start, end;
    QString inserted;
  };
  const QChar sep(0x2028);
  const std::vector<std::vector<CEdit>> batches = {
      {{2, 2, "x"}, {40, 40, "y"}},                      // two paragraphs apart
      {{50, 52, ""}, {1, 1, QString(sep)}},              // the later one first, then a new paragraph in front
      {{10, 30, "joined"}, {3, 3, QString(sep) + "p"}},  // across separators
      {{0, 0, "\t"}, {-1, -1, QString(sep) + "end"}},    // both ends of the text
  };
  CFormattedTextTestSetup s(
      QString("alpha beta gamma") + sep + "delta epsilon zeta" + sep + sep + "eta theta iota" + sep + "kappa lambda",
      false, 120);
  s.formatted->UpdateLayout();
  const auto check = [&] {
    CFormattedTextTestSetup fresh(s.Chars(), false, 120);
    const auto& a = s.formatted->GetRows();
    const auto& b = fresh.Rows();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i]->paraStart, b[i]->paraStart) << i;
      EXPECT_EQ(a[i]->top, b[i]->top) << i;
      EXPECT_EQ(a[i]->size, b[i]->size) << i;
      EXPECT_EQ(a[i]->paraText, b[i]->paraText) << i;
    }
    Qel::CSize sa, sb;
    s.formatted->GetLayoutSize(sa);
    fresh.formatted->GetLayoutSize(sb);
    EXPECT_EQ(sa, sb);
    EXPECT_EQ(FormattedTextStops(*s.formatted, false), FormattedTextStops(*fresh.formatted, false));
    EXPECT_EQ(FormattedTextStops(*s.formatted, true), FormattedTextStops(*fresh.formatted, true));
  };
  std::vector<QString> before;
  for (size_t b = 0; b < batches.size(); ++b) {
    SCOPED_TRACE("batch " + std::to_string(b));
    before.push_back(s.Chars());
    s.formatted->BeginUpdate();
    {
      CUndoGroup group(s.undo.Get());
      for (const CEdit& edit : batches[b]) {
        const int length = s.text->GetLength();
        const int start = edit.start < 0 ? length + 1 + edit.start : std::min(edit.start, length);
        const int end = edit.end < 0 ? length + 1 + edit.end : std::min(edit.end, length);
        Qel::CPtr<IText> inserted = Qel::CreateObject<IText>("Pellomar7Controller.Text");
        if (!edit.inserted.isEmpty()) inserted->SetText(edit.inserted, 0, 0);
        if (edit.inserted.isEmpty())
          s.text->DeleteRange(start, end);
        else
          s.text->ReplaceRange(start, end, inserted.Get());
      }
    }
    s.formatted->EndUpdate();
    check();
  }
  // Undone step by step, each step restores the text exactly and lays out as a full layout does.
  for (size_t b = batches.size(); b-- > 0;) {
    SCOPED_TRACE("undo " + std::to_string(b));
    ASSERT_TRUE(s.undo->CanUndo());
    s.undo->Undo();
    EXPECT_EQ(s.Chars(), before[b]);
    check();
  }
  s.undo->Redo();
  check();
}

}  // namespace QV_FILE_NS
