#pragma once
// The arrangement that a frame wants for its views, independent of which views exist at the moment: a tree of
// two-pane splits whose leaves name views by control id. Frames keep it in their settings as the layout string,
// each node written as "numerator;denominator;orientation;kind1;content1;kind2;content2;" where a content is a
// view id followed by ";" for a pane of a view (kind not 0) or the text of a child node (kind 0).

#include "QelString.h"

#include <cstdint>
#include <memory>
#include <vector>

// The share of the whole that the first pane takes.
struct CLayoutRatio {
  int32_t numerator = 1;
  int32_t denominator = 2;
  // Compared as fractions: 2/4 equals 1/2.
  bool IsEqual(const CLayoutRatio& other) const {
    return int64_t(numerator) * other.denominator == int64_t(other.numerator) * denominator;
  }
};

class CViewLayoutNode {
public:
  struct CPane {
    // 0: the pane holds a child node; any other value: it holds one view.
    int32_t kind = 1;
    std::unique_ptr<CViewLayoutNode> child;
    int32_t viewId = -1;
    bool HoldsNode() const { return kind == 0; }
  };

  // Nesting deeper than this in a stored layout is refused: the text comes from settings that anyone can edit.
  static constexpr int kMaxDepth = 16;

  explicit CViewLayoutNode(CViewLayoutNode* parent = nullptr) : m_parent(parent) {}
  CViewLayoutNode(const CViewLayoutNode&) = delete;
  CViewLayoutNode& operator=(const CViewLayoutNode&) = delete;

  CViewLayoutNode* GetParent() const { return m_parent; }
  // A node with two panes of views.
  void SetViews(CLayoutRatio ratio, int32_t orientation, int32_t firstViewId, int32_t secondViewId);

  Qel::CUnicodeString ToString() const;
  // Reads a layout string into the root; text after the root node is ignored. An unreadable text answers false
  // and leaves the root as it was; otherwise the root receives the text as ToString writes it.
  static bool LoadFromString(CViewLayoutNode& root, const QString& text);
  // Reads a node at the position and moves the position past it; an unreadable text raises
  // ERR_SH_FRAME_LAYOUT_READING_ERROR.
  void Read(const QString& text, int& position, int depth = 0);

  // Exchanges the panes; the first pane's share r becomes 1 - r.
  void SwapPanes();
  // The ids of a pane: its view's, or those of its child's first then second pane.
  static void CollectIds(const CPane& pane, std::vector<int>& ids);
  // The node whose first or second pane holds the view (first pane before second, depth first), or null.
  CViewLayoutNode* FindNodeOf(int viewId);
  // The lowest node above both views' nodes (one of them when it is above the other), or null.
  CViewLayoutNode* FindCommonNode(int viewId1, int viewId2);

  CLayoutRatio ratio;
  // 1: side by side, first pane on the left; 0: one above the other, first pane on top.
  int32_t orientation = 1;
  CPane first;
  CPane second;

private:
  void ReadPane(CPane& pane, const QString& text, int& position, int depth);
  bool IsAncestorOf(const CViewLayoutNode* node) const;

  CViewLayoutNode* m_parent;
};
