// The layout string of the movable-view frames: reading, writing, refusals, swapping and finding nodes.

#include "FrameBase/ViewLayoutNode.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {
QString Text(const CViewLayoutNode& node) { return node.ToString().Q(); }
}  // namespace

TEST(ViewLayoutNode, DefaultNodeAndQueuesLayoutAreWrittenAsStored) {
  CViewLayoutNode node;
  EXPECT_EQ(Text(node), "1;2;1;1;-1;1;-1;");
  node.SetViews({3, 4}, 0, 1, 2);
  EXPECT_EQ(Text(node), "3;4;0;1;1;1;2;");
}

TEST(ViewLayoutNode, LayoutStringsTable) {
  const QString kept = "7;8;0;1;3;1;4;";
  struct {
    const char* text;
    bool accepted;
    const char* written;  // the root's text afterwards
  } const cases[] = {
      {"1;2;1;1;5;1;6;", true, "1;2;1;1;5;1;6;"},
      {"1;2;1;1;5;1;6", false, nullptr},
      {"1;2;x;1;5;1;6;", false, nullptr},
      {"1;2;1;1;5;1;6;garbage;9;", true, "1;2;1;1;5;1;6;"},
      {"3;4;0;0;1;2;1;1;1;1;2;1;4;", true, "3;4;0;0;1;2;1;1;1;1;2;1;4;"},
      {"1;2;1;7;5;1;-1;", true, "1;2;1;7;5;1;-1;"},
      {"", false, nullptr},
      {"1;0;1;1;5;1;6;", false, nullptr},
      {"3;2;1;1;5;1;6;", false, nullptr},
      {"-1;2;1;1;5;1;6;", false, nullptr},
      {"1;2;1;0;1;2;1;", false, nullptr},
      {" 1;2;1;1;5;1;6;", true, "1;2;1;1;5;1;6;"},
      {"99999999999;2;1;1;5;1;6;", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CViewLayoutNode root;
    int position = 0;
    root.Read(kept, position);
    EXPECT_EQ(CViewLayoutNode::LoadFromString(root, c.text), c.accepted);
    EXPECT_EQ(Text(root), c.accepted ? QString(c.written) : kept);
  }
}

TEST(ViewLayoutNode, NestedNodesKnowTheirParentAndDeepNestingIsRefused) {
  CViewLayoutNode root;
  ASSERT_TRUE(CViewLayoutNode::LoadFromString(root, "3;4;0;0;1;2;1;1;1;1;2;1;4;"));
  ASSERT_TRUE(root.first.HoldsNode());
  EXPECT_EQ(root.first.viewId, -1);
  EXPECT_EQ(root.first.child->GetParent(), &root);
  EXPECT_EQ(root.GetParent(), nullptr);
  QString deep = "1;2;1;1;1;1;2;";
  for (int i = 0; i < CViewLayoutNode::kMaxDepth; ++i) deep = "1;2;1;0;" + deep + "1;9;";
  EXPECT_TRUE(CViewLayoutNode::LoadFromString(root, deep));
  EXPECT_FALSE(CViewLayoutNode::LoadFromString(root, "1;2;1;0;" + deep + "1;9;"));
  EXPECT_EQ(Text(root), deep);
}

TEST(ViewLayoutNode, SwapAndCommonNode) {
  CViewLayoutNode root;
  // ((1 | 2) over 4) | (5 over 6)
  ASSERT_TRUE(CViewLayoutNode::LoadFromString(root, "2;3;1;0;3;4;0;0;1;2;1;1;1;1;2;1;4;0;1;2;0;1;5;1;6;"));
  CViewLayoutNode* left = root.first.child.get();
  CViewLayoutNode* pair = left->first.child.get();
  CViewLayoutNode* right = root.second.child.get();
  EXPECT_EQ(root.FindNodeOf(2), pair);
  EXPECT_EQ(root.FindNodeOf(4), left);
  EXPECT_EQ(root.FindNodeOf(7), nullptr);
  EXPECT_EQ(root.FindCommonNode(1, 2), pair);
  EXPECT_EQ(root.FindCommonNode(1, 4), left);
  EXPECT_EQ(root.FindCommonNode(2, 6), &root);
  EXPECT_EQ(root.FindCommonNode(5, 6), right);
  EXPECT_EQ(root.FindCommonNode(1, 7), nullptr);
  std::vector<int> ids;
  CViewLayoutNode::CollectIds(root.first, ids);
  EXPECT_EQ(ids, std::vector<int>({1, 2, 4}));
  left->SwapPanes();
  EXPECT_EQ(Text(*left), "1;4;0;1;4;0;1;2;1;1;1;1;2;");
  EXPECT_EQ(root.FindCommonNode(1, 4), left);
  EXPECT_TRUE(CLayoutRatio({2, 4}).IsEqual({1, 2}));
  EXPECT_FALSE(CLayoutRatio({2, 3}).IsEqual({1, 2}));
}

}  // namespace QV_FILE_NS
