/*
 * Tests CRectList, a list of rectangles stacked from top to bottom, in which each band covers one
 * horizontal interval. A table first runs single operations on small lists and compares them with
 * results written out by hand. A random test then compares the operations with a simple model that
 * keeps one interval per scanline. Expected lists in both are built through AppendRect, which
 * joins touching bands with equal sides, so plain equality also checks the shape of a result.
 * Right and bottom edges lie outside a rectangle throughout.
 */
#include "Unsup/RectList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace QV_FILE_NS {

using Qel::CRect;

namespace {

using Rects = std::vector<CRect>;

// The rectangles must be non-empty and come in order from top to bottom, because AppendRect throws
// otherwise. Touching neighbours with equal sides end up as one band, so the list can be shorter
// than the input.
CRectList MakeList(const Rects& rects) {
  CRectList list;
  for (const CRect& r : rects) list.AppendRect(r);
  return list;
}

// Writes left, top, right and bottom of each band, for example "{ [0,0,10,10] [0,20,10,30] }", and
// "{ }" for an empty list.
std::string Describe(const CRectList& list) {
  std::ostringstream out;
  out << "{";
  for (const CRect& r : list) out << " [" << r.left << "," << r.top << "," << r.right << "," << r.bottom << "]";
  out << " }";
  return out.str();
}

// The shape every operation promises: non-empty rectangles, ordered, non-overlapping bands, and touching
// bands with equal sides joined.
testing::AssertionResult KeepsInvariants(const CRectList& list) {
  // Comparing direct neighbours is enough: with no band empty and none starting above the previous
  // bottom, the order holds for the whole list.
  for (int i = 0; i < list.GetSize(); ++i) {
    if (list[i].IsRectEmpty())
      return testing::AssertionFailure() << "empty rectangle " << i << " in " << Describe(list);
    if (i == 0) continue;
    const CRect& above = list[i - 1];
    // Equal values are fine here, since the bottom line is exclusive: a band ending at 10 and one
    // starting at 10 touch without sharing a line.
    if (above.bottom > list[i].top)
      return testing::AssertionFailure() << "bands " << i - 1 << " and " << i << " overlap in " << Describe(list);
    if (above.bottom == list[i].top && above.left == list[i].left && above.right == list[i].right)
      return testing::AssertionFailure() << "bands " << i - 1 << " and " << i << " not joined in " << Describe(list);
  }
  return testing::AssertionSuccess();
}

}  // namespace

// ---- the documented behaviour, one case per row

TEST(RectList, OperationsOnBandLists) {
  // One row of the table. For a query, the expected area repeats the starting area, which checks
  // that asking changes nothing.
  struct Case {
    const char* what;
    Rects area;
    std::function<bool(CRectList&)> operation;  // answers a query, or true after a change
    Rects expected;                             // the area afterwards
    bool answer = true;
  };
  const Rects twoBands{{0, 0, 10, 10}, {0, 10, 20, 20}};
  const Rects withGap{{0, 0, 20, 10}, {0, 15, 20, 25}};
  // These helpers turn the arguments of an operation into a function for the table. The inner
  // lambdas capture by value because they run long after the helper's own parameters are gone.
  const auto unite = [](Rects other) {
    return [=](CRectList& l) {
      l.UnionWith(MakeList(other));
      return true;
    };
  };
  const auto add = [](CRect r) {
    return [=](CRectList& l) {
      l.AddRect(r);
      return true;
    };
  };
  const auto cut = [](CRect r) {
    return [=](CRectList& l) {
      l.IntersectWithRect(r);
      return true;
    };
  };
  const auto meet = [](Rects other) {
    return [=](CRectList& l) {
      l.IntersectWith(MakeList(other));
      return true;
    };
  };
  const auto clip = [](int y1, int y2) {
    return [=](CRectList& l) {
      l.ClipVertically(y1, y2);
      return true;
    };
  };
  // The two queries return their real answer, unlike the changing operations, which return true to
  // match the default in Case.
  const auto contains = [](Rects other) { return [=](CRectList& l) { return l.ContainsList(MakeList(other)); }; };
  const auto hits = [](CRect r) { return [=](CRectList& l) { return l.IntersectsRect(r); }; };
  const auto offset = [](int dx, int dy) {
    return [=](CRectList& l) {
      l.Offset(dx, dy);
      return true;
    };
  };

  const Case cases[] = {
      // unions
      {"side by side in one band: one interval", {{0, 0, 10, 10}}, unite({{20, 0, 30, 10}}), {{0, 0, 30, 10}}},
      {"touching bands with equal sides join", {{0, 0, 10, 10}}, unite({{0, 10, 10, 20}}), {{0, 0, 10, 20}}},
      {"touching bands with other sides stay apart",
       {{0, 0, 10, 10}},
       unite({{0, 10, 12, 20}}),
       {{0, 0, 10, 10}, {0, 10, 12, 20}}},
      {"other wholly below is appended",
       {{0, 0, 10, 10}},
       unite({{5, 20, 8, 30}, {5, 30, 9, 40}}),
       {{0, 0, 10, 10}, {5, 20, 8, 30}, {5, 30, 9, 40}}},
      {"other starting at the bottom joins the last band",
       {{0, 0, 10, 10}},
       unite({{0, 10, 10, 15}, {2, 15, 4, 18}}),
       {{0, 0, 10, 15}, {2, 15, 4, 18}}},
      {"union into an empty area copies", {}, unite(twoBands), twoBands},
      {"union with an empty area changes nothing", twoBands, unite({}), twoBands},
      {"overlapping union splits bands",
       {{0, 0, 10, 10}},
       unite({{5, 5, 20, 15}}),
       {{0, 0, 10, 5}, {0, 5, 20, 10}, {5, 10, 20, 15}}},
      {"union fills a gap between bands",
       withGap,
       unite({{5, 8, 10, 17}}),
       {{0, 0, 20, 10}, {5, 10, 10, 15}, {0, 15, 20, 25}}},
      {"add wholly below only appends", {{0, 0, 10, 10}}, add({0, 20, 10, 30}), {{0, 0, 10, 10}, {0, 20, 10, 30}}},
      {"add at the last bottom with equal sides extends", {{0, 0, 10, 10}}, add({0, 10, 10, 30}), {{0, 0, 10, 30}}},
      {"add overlapping unites",
       twoBands,
       add({-5, 5, 5, 12}),
       {{0, 0, 10, 5}, {-5, 5, 10, 10}, {-5, 10, 20, 12}, {0, 12, 20, 20}}},
      {"add above the first band", {{0, 10, 10, 20}}, add({0, 0, 10, 5}), {{0, 0, 10, 5}, {0, 10, 10, 20}}},
      {"add of an empty rectangle changes nothing", twoBands, add({5, 5, 5, 50}), twoBands},
      // intersections and clips
      {"rectangle missing every band horizontally empties", twoBands, cut({30, 0, 40, 20}), {}},
      {"rectangle cuts both bands", twoBands, cut({5, 5, 15, 15}), {{5, 5, 10, 10}, {5, 10, 15, 15}}},
      {"cut bands with equal sides join", twoBands, cut({0, 0, 10, 20}), {{0, 0, 10, 20}}},
      {"empty rectangle empties", twoBands, cut({0, 0, 0, 20}), {}},
      {"intersection of lists", twoBands, meet({{5, 5, 15, 8}, {12, 8, 30, 30}}), {{5, 5, 10, 8}, {12, 10, 20, 20}}},
      {"intersection with a list beside it", twoBands, meet({{30, 0, 40, 20}}), {}},
      {"intersection with a list below it", twoBands, meet({{0, 20, 40, 30}}), {}},
      {"intersection with an empty list empties", twoBands, meet({}), {}},
      {"intersection keeps a gap", withGap, meet({{0, 0, 20, 30}}), withGap},
      {"clip to the middle", twoBands, clip(5, 15), {{0, 5, 10, 10}, {0, 10, 20, 15}}},
      {"clip on band edges keeps whole bands", twoBands, clip(10, 20), {{0, 10, 20, 20}}},
      {"clip inside a gap empties", withGap, clip(10, 15), {}},
      {"clip below the area empties", twoBands, clip(20, 30), {}},
      {"clip to nothing empties", twoBands, clip(5, 5), {}},
      {"clip with the lines swapped empties", twoBands, clip(15, 5), {}},
      // containment and hits
      {"contains across touching bands", twoBands, contains({{2, 5, 8, 15}}), twoBands, true},
      {"not contained: wider than one band", twoBands, contains({{2, 5, 12, 15}}), twoBands, false},
      {"not contained: spans a gap between wide bands", withGap, contains({{0, 5, 5, 20}}), withGap, false},
      {"contains rectangles in both bands of a gap", withGap, contains({{0, 0, 5, 10}, {3, 16, 4, 25}}), withGap, true},
      {"not contained: below the area", twoBands, contains({{0, 15, 5, 25}}), twoBands, false},
      {"an empty list is contained", twoBands, contains({}), twoBands, true},
      {"an empty area contains nothing", {}, contains({{0, 0, 1, 1}}), {}, false},
      {"hits a band", twoBands, hits({15, 15, 16, 16}), twoBands, true},
      {"misses beside the narrow band", twoBands, hits({10, 0, 15, 10}), twoBands, false},
      {"ending at the area's top misses", twoBands, hits({0, -5, 10, 0}), twoBands, false},
      {"hits only through the band it reaches into", twoBands, hits({15, 5, 16, 11}), twoBands, true},
      {"misses in a gap", withGap, hits({0, 10, 20, 15}), withGap, false},
      {"empty rectangle hits nothing", twoBands, hits({5, 5, 5, 5}), twoBands, false},
      {"an empty area is hit by nothing", {}, hits({0, -5, 10, 5}), {}, false},
      // moves
      {"offset by nothing", twoBands, offset(0, 0), twoBands},
      {"offset moves every band", twoBands, offset(3, -2), {{3, -2, 13, 8}, {3, 8, 23, 18}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row gets a fresh list, so a change made by one operation can't leak into the next row.
    CRectList list = MakeList(c.area);
    EXPECT_EQ(c.operation(list), c.answer);
    EXPECT_EQ(list, MakeList(c.expected)) << Describe(list);
    // Equality has already compared the bands; this check names the broken rule and the band where
    // it fails.
    EXPECT_TRUE(KeepsInvariants(list));
  }
}

TEST(RectList, ConstructionAssignmentAndMove) {
  // A rectangle of zero width gives an empty list, not a list with one empty band.
  EXPECT_TRUE(CRectList(CRect(0, 0, 0, 10)).IsEmpty());
  EXPECT_EQ(CRectList(CRect(1, 2, 3, 4)).GetSize(), 1);

  CRectList list = MakeList({{0, 0, 10, 10}, {0, 20, 10, 30}});
  list.AssignRect({5, 5, 6, 6});
  EXPECT_EQ(list, MakeList({{5, 5, 6, 6}}));
  // Right lies left of the left edge here. Such a rectangle clears the list, and the earlier
  // contents must not survive.
  list.AssignRect({5, 5, 4, 6});
  EXPECT_TRUE(list.IsEmpty());

  CRectList source = MakeList({{0, 0, 10, 10}, {0, 20, 10, 30}});
  CRectList target = MakeList({{7, 7, 8, 8}});
  // The copy is taken before the move, because the source is empty afterwards and could no longer
  // serve for comparison.
  const CRectList copy = source;
  // The target's own band {7, 7, 8, 8} has to disappear: moving replaces the contents and doesn't
  // unite them.
  source.MoveTo(target);
  EXPECT_TRUE(source.IsEmpty());
  EXPECT_EQ(target, copy);
  // Moving a list to itself must keep it. Code that clears the source after the transfer, or the
  // target before it, would lose the bands.
  target.MoveTo(target);
  EXPECT_EQ(target, copy);

  // Operations with the list itself must not read what they are writing.
  target.UnionWith(target);
  EXPECT_EQ(target, copy);
  target.IntersectWith(target);
  EXPECT_EQ(target, copy);
}

TEST(RectList, AppendingAboveTheLastBandIsAnInternalError) {
  CRectList list = MakeList({{0, 0, 10, 10}});
  // Top 5 lies above the last bottom, 10. The second rectangle is placed properly below, so its
  // zero width is what must cause the error.
  EXPECT_THROW(list.AppendRect({0, 5, 10, 15}), Qel::CInternalError);
  EXPECT_THROW(list.AppendRect({0, 20, 0, 25}), Qel::CInternalError);
}

// ---- against a brute-force model: one interval (or none) per scanline

namespace {

// Scanlines run from -6 to 13. The range starts below zero so that negative coordinates are
// covered too.
constexpr int kLow = -6;
constexpr int kHigh = 14;

using Model = std::map<int, std::pair<int, int>>;  // scanline → [left, right)

// The canonical list of a model: runs of equal intervals on consecutive lines become one band.
CRectList FromModel(const Model& model) {
  CRectList list;
  for (const auto& [y, span] : model) list.AppendRect({span.first, y, span.second, y + 1});
  return list;
}

// Each line is a gap with a chance of one in four; otherwise it gets a new interval or, half of
// the time, repeats the last one. This mixes tall bands, gaps and changes of width.
Model RandomModel(std::mt19937& rng) {
  Model model;
  std::uniform_int_distribution<int> coin(0, 3);
  std::uniform_int_distribution<int> coord(kLow, kHigh);
  std::pair<int, int> span{0, 1};
  for (int y = kLow; y < kHigh; ++y) {
    const int roll = coin(rng);
    if (roll == 0) continue;  // a gap
    // The first line, unless it is a gap, always draws an interval of its own. If it is a gap, a
    // repeat on the next line uses the starting value {0, 1}.
    if (roll == 1 || y == kLow) {
      int a = coord(rng), b = coord(rng);
      // Widening by one keeps the interval non-empty, since AppendRect would reject an empty one.
      // The right edge can thereby reach kHigh + 1.
      if (a == b) ++b;
      span = {std::min(a, b), std::max(a, b)};
    }
    // After a gap the same interval can return, which yields equal bands that don't touch and must
    // stay separate.
    model[y] = span;  // repeating the previous interval makes tall bands
  }
  return model;
}

CRect RandomRect(std::mt19937& rng) {
  // Two units beyond the model's range on both sides let a rectangle stick out of the area or miss
  // it entirely.
  std::uniform_int_distribution<int> coord(kLow - 2, kHigh + 2);
  int l = coord(rng), r = coord(rng), t = coord(rng), b = coord(rng);
  if (l > r) std::swap(l, r);
  if (t > b) std::swap(t, b);
  return {l, t, r, b};  // sometimes empty on purpose
}

// A line found in one model is taken over unchanged. A line found in both gets the smallest
// interval around the two, including any space between them, as CRectList does.
Model UniteModels(const Model& a, const Model& b) {
  Model out = a;
  for (const auto& [y, span] : b) {
    auto it = out.find(y);
    if (it == out.end())
      out[y] = span;
    else
      it->second = {std::min(it->second.first, span.first), std::max(it->second.second, span.second)};
  }
  return out;
}

Model IntersectModels(const Model& a, const Model& b) {
  Model out;
  for (const auto& [y, span] : a) {
    auto it = b.find(y);
    if (it == b.end()) continue;
    const int l = std::max(span.first, it->second.first), r = std::min(span.second, it->second.second);
    // Intervals that merely touch share nothing: 0 to 10 and 10 to 20 give l = r = 10, and the
    // line is left out.
    if (l < r) out[y] = {l, r};
  }
  return out;
}

Model RectModel(const CRect& r) {
  Model out;
  // Without this return, a rectangle with height but no width would put empty intervals into the
  // model.
  if (r.IsRectEmpty()) return out;
  for (int y = r.top; y < r.bottom; ++y) out[y] = {r.left, r.right};
  return out;
}

// Each inner line must lie within the outer interval of the same line, so a line in a gap fails.
// An empty inner model is contained in any other.
bool ModelContains(const Model& outer, const Model& inner) {
  for (const auto& [y, span] : inner) {
    auto it = outer.find(y);
    if (it == outer.end() || it->second.first > span.first || it->second.second < span.second) return false;
  }
  return true;
}

}  // namespace

TEST(RectList, AgreesWithScanlineModel) {
  // The fixed seed repeats the same sequence in each run, so a failing round can be found again by
  // its number.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 3000; ++round) {
    const Model ma = RandomModel(rng);
    // Every seventh round, starting with round 0, uses an empty second list, which RandomModel
    // would hardly ever produce.
    const Model mb = round % 7 == 0 ? Model() : RandomModel(rng);
    const CRectList a = FromModel(ma);
    const CRectList b = FromModel(mb);
    const CRect r = RandomRect(rng);
    SCOPED_TRACE("round " + std::to_string(round) + ": a " + Describe(a) + " b " + Describe(b) + " r [" +
                 std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                 std::to_string(r.bottom) + "]");
    // A malformed starting list would make the comparisons below meaningless, so this check ends
    // the test.
    ASSERT_TRUE(KeepsInvariants(a));

    // Every result must be exactly the canonical list of the model's answer, which also proves the shape.
    CRectList united = a;
    united.UnionWith(b);
    EXPECT_EQ(united, FromModel(UniteModels(ma, mb))) << "union " << Describe(united);

    CRectList common = a;
    common.IntersectWith(b);
    EXPECT_EQ(common, FromModel(IntersectModels(ma, mb))) << "intersection " << Describe(common);

    CRectList added = a;
    added.AddRect(r);
    EXPECT_EQ(added, FromModel(UniteModels(ma, RectModel(r)))) << "add " << Describe(added);

    CRectList cut = a;
    cut.IntersectWithRect(r);
    EXPECT_EQ(cut, FromModel(IntersectModels(ma, RectModel(r)))) << "cut " << Describe(cut);

    CRectList clipped = a;
    // RandomRect has sorted the edges, so top never exceeds bottom. Equal values clip everything
    // away, and the model below then stays empty.
    clipped.ClipVertically(r.top, r.bottom);
    Model mc;
    for (const auto& [y, span] : ma)
      if (y >= r.top && y < r.bottom) mc[y] = span;
    EXPECT_EQ(clipped, FromModel(mc)) << "clip " << Describe(clipped);

    EXPECT_EQ(a.ContainsList(b), ModelContains(ma, mb));
    // These two follow from set rules and need no model: an intersection lies within its operand,
    // and a union contains both of its operands.
    EXPECT_EQ(a.ContainsList(common), true);
    EXPECT_EQ(united.ContainsList(a) && united.ContainsList(b), true);
    // An empty r becomes an empty list, which any area contains; RectModel gives the same answer
    // with an empty model.
    EXPECT_EQ(a.ContainsList(CRectList(r)), ModelContains(ma, RectModel(r)));
    EXPECT_EQ(a.IntersectsRect(r), !IntersectModels(ma, RectModel(r)).empty());

    CRectList moved = a;
    moved.Offset(3, -4);
    Model mm;
    // The vertical offset moves the keys and the horizontal one moves the interval ends. Order and
    // joins stay the same, so the result is still canonical.
    for (const auto& [y, span] : ma) mm[y - 4] = {span.first + 3, span.second + 3};
    EXPECT_EQ(moved, FromModel(mm));
  }
}

}  // namespace QV_FILE_NS
