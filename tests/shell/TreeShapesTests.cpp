// Tree shapes in a real tree view: after any sequence of expanding, collapsing and deleting, every live item
// below the root has exactly one row, a subtree fills the rows right under its item, and each item counts the
// live items below it.

#include "Views/MultiSelTreeView.h"

#include "WexWindow.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

class CShapeNode : public CTreeItem {
public:
  CShapeNode(QString name, int fanOut) : m_name(std::move(name)), m_fanOut(fanOut) {}
  Qel::CUnicodeString GetItemText() override { return m_name; }
  bool HasChildren() override { return m_fanOut > 0; }
  void PopulateChildren() override {
    for (int i = 0; i < m_fanOut; ++i)
      AddChild(std::make_unique<CShapeNode>(m_name + "." + QString::number(i), m_fanOut - 1));
  }

private:
  QString m_name;
  int m_fanOut;
};

// The rows the tree must have: every live item depth-first, the hidden root left out; checks the counts on the way.
void ExpectedRows(CTreeItem* item, std::vector<CTreeItem*>& rows, int& live) {
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  int below = 0;
  for (CTreeItem* child : children) {
    rows.push_back(child);
    ++below;
    int childLive = 0;
    ExpectedRows(child, rows, childLive);
    below += childLive;
  }
  EXPECT_EQ(item->GetVisibleDescendantCount(), below) << item->GetText().Q().toStdString();
  if (item->IsCollapsed()) {
    EXPECT_EQ(item->GetChildCount(), 0) << item->GetText().Q().toStdString();
  }
  live = below;
}

CTreeItem* Find(CTreeItem* item, const QString& name) {
  if (item->GetText().Q() == name) return item;
  Qel::CArray<CTreeItem*> children;
  item->GetChildren(children);
  for (CTreeItem* child : children)
    if (CTreeItem* found = Find(child, name)) return found;
  return nullptr;
}

}  // namespace

TEST(TreeShapes, EveryLiveItemHasOneRowInDepthFirstOrderAfterAnySequence) {
  // Steps: "+name" expands, "-name" collapses, "xname" deletes the item from its parent.
  const std::vector<QStringList> sequences = {
      {"+r.0", "+r.0.0", "+r.0.0.0", "-r.0"},
      {"+r.1", "+r.2", "+r.1.0", "x r.1.0", "+r.2.1", "-r.2", "+r.2"},
      {"+r.0", "+r.1", "+r.2", "+r.0.1", "+r.1.1", "x r.0", "x r.2.0", "-r.1"},
      {"+r.3", "+r.3.2", "+r.3.2.1", "+r.3.2.1.0", "x r.3.2", "+r.3.1", "-r.3.1", "-r.3.1"},
      {"-r", "+r", "+r.0", "x r.3", "x r.2", "x r.1", "x r.0"},
  };
  for (const QStringList& steps : sequences) {
    SCOPED_TRACE(steps.join(' ').toStdString());
    Wex::CWindow frame;
    frame.Create(nullptr, Qel::CRect(0, 0, 300, 600));
    CMultiSelTreeView view;
    view.Create(frame, Qel::CRect(0, 0, 300, 600), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
    view.SetRootItem(std::make_unique<CShapeNode>("r", 4), false);
    for (const QString& step : steps) {
      SCOPED_TRACE(step.toStdString());
      CTreeItem* item = Find(view.GetRootItem(), step.mid(1).trimmed());
      ASSERT_TRUE(item);
      if (step.startsWith('+'))
        item->Expand();
      else if (step.startsWith('-'))
        item->Collapse();
      else
        item->GetParent()->DeleteChild(item);
      std::vector<CTreeItem*> rows;
      int live = 0;
      ExpectedRows(view.GetRootItem(), rows, live);
      ASSERT_EQ(view.GetItemCount(), int(rows.size()));
      for (int r = 0; r < int(rows.size()); ++r) {
        EXPECT_EQ(view.GetRowItem(r), rows[size_t(r)]) << "row " << r;
        EXPECT_EQ(rows[size_t(r)]->GetView(), &view);
      }
    }
    view.DestroyWindow();
    frame.DestroyWindow();
  }
}
