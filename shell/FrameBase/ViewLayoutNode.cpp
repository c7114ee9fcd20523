/*
 * Converts a tree of two-pane splits to and from a semicolon-separated text, and searches the tree
 * by view id. Writing and reading mirror each other: a node puts down its ratio and orientation,
 * then each pane, and a pane that holds a node recurses. Each child keeps a pointer to its parent,
 * which the search for a common node climbs, so a node must stay at its address while it has
 * children.
 */
#include "FrameBase/ViewLayoutNode.h"

#include "QelError.h"

namespace {
constexpr const char* ERR_SH_FRAME_LAYOUT_READING_ERROR = "ERR_SH_FRAME_LAYOUT_READING_ERROR";

[[noreturn]] void ThrowReadingError() { throw Qel::CError(ERR_SH_FRAME_LAYOUT_READING_ERROR); }

int32_t ReadInteger(const QString& text, int& position) {
  const int end = text.indexOf(QLatin1Char(';'), position);
  if (end < 0) ThrowReadingError();
  bool ok = false;
  const int32_t value = text.mid(position, end - position).toInt(&ok, 10);
  if (!ok) ThrowReadingError();
  position = end + 1;
  return value;
}

void WritePane(const CViewLayoutNode::CPane& pane, QString& text) {
  text += QString::number(pane.kind) + QLatin1Char(';');
  if (pane.HoldsNode())
    text += pane.child->ToString().Q();
  else
    text += QString::number(pane.viewId) + QLatin1Char(';');
}
}  // namespace

void CViewLayoutNode::SetViews(CLayoutRatio r, int32_t o, int32_t firstViewId, int32_t secondViewId) {
  ratio = r;
  orientation = o;
  first = CPane{1, nullptr, firstViewId};
  second = CPane{1, nullptr, secondViewId};
}

// A node with default values gives "1;2;1;1;-1;1;-1;": ratio 1/2, orientation 1, then kind 1 with
// view -1 for each pane.
Qel::CUnicodeString CViewLayoutNode::ToString() const {
  QString text = QString::number(ratio.numerator) + QLatin1Char(';') + QString::number(ratio.denominator) +
                 QLatin1Char(';') + QString::number(orientation) + QLatin1Char(';');
  WritePane(first, text);
  WritePane(second, text);
  return Qel::CUnicodeString(text);
}

// The first read goes into a scratch tree, so a bad text cannot leave the root half changed. The
// second reads the scratch tree's own text into the root, because moved children would still point
// to the scratch node as their parent.
bool CViewLayoutNode::LoadFromString(CViewLayoutNode& root, const QString& text) {
  CViewLayoutNode read;
  try {
    int position = 0;
    read.Read(text, position);
  } catch (const Qel::CError&) {
    return false;
  }
  int position = 0;
  root.Read(read.ToString().Q(), position);
  return true;
}

void CViewLayoutNode::Read(const QString& text, int& position, int depth) {
  // The root has depth 0, so 17 levels pass; checking before reading bounds the recursion.
  if (depth > kMaxDepth) ThrowReadingError();
  CLayoutRatio r;
  r.numerator = ReadInteger(text, position);
  r.denominator = ReadInteger(text, position);
  // A share must be a fraction of the whole; anything else would reach the splitter as a size.
  if (r.denominator <= 0 || r.numerator < 0 || r.numerator > r.denominator) ThrowReadingError();
  ratio = r;
  orientation = ReadInteger(text, position);
  ReadPane(first, text, position, depth);
  ReadPane(second, text, position, depth);
}

void CViewLayoutNode::ReadPane(CPane& pane, const QString& text, int& position, int depth) {
  pane.kind = ReadInteger(text, position);
  if (pane.HoldsNode()) {
    pane.child = std::make_unique<CViewLayoutNode>(this);
    pane.child->Read(text, position, depth + 1);
    pane.viewId = -1;
  } else {
    pane.viewId = ReadInteger(text, position);
    pane.child.reset();
  }
}

void CViewLayoutNode::SwapPanes() {
  std::swap(first, second);
  // A share of 1/3 becomes 2/3, so each view keeps its size on its new side.
  ratio.numerator = ratio.denominator - ratio.numerator;
}

void CViewLayoutNode::CollectIds(const CPane& pane, std::vector<int>& ids) {
  if (!pane.HoldsNode()) {
    ids.push_back(pane.viewId);
    return;
  }
  CollectIds(pane.child->first, ids);
  CollectIds(pane.child->second, ids);
}

CViewLayoutNode* CViewLayoutNode::FindNodeOf(int viewId) {
  for (CPane* pane : {&first, &second}) {
    if (!pane->HoldsNode()) {
      if (pane->viewId == viewId) return this;
    } else if (CViewLayoutNode* found = pane->child->FindNodeOf(viewId)) {
      return found;
    }
  }
  return nullptr;
}

// A node counts as its own ancestor, which lets FindCommonNode answer one of the two nodes itself.
bool CViewLayoutNode::IsAncestorOf(const CViewLayoutNode* node) const {
  for (; node; node = node->m_parent)
    if (node == this) return true;
  return false;
}

CViewLayoutNode* CViewLayoutNode::FindCommonNode(int viewId1, int viewId2) {
  CViewLayoutNode* a = FindNodeOf(viewId1);
  CViewLayoutNode* b = FindNodeOf(viewId2);
  if (!a || !b) return nullptr;
  // Climbing from the first view's node upwards makes the first match the lowest one.
  for (CViewLayoutNode* node = a; node; node = node->m_parent)
    if (node->IsAncestorOf(b)) return node;
  return nullptr;
}
