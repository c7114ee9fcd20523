// Tree shapes in a real tree view: after any sequence of expanding, collapsing and deleting, every live item
// below the root has exactly one row, a subtree fills the rows right under its item, and each item counts the
// live items below it.

#include "Views/MultiSelTreeView.h"

#include "WexWindow.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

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

namespace {

// Items that take into their deletion group the siblings of the same parity; deleting logs the groups.
class CParityNode : public CTreeItem {
public:
  CParityNode(int number, int children, QStringList* log) : m_number(number), m_children(children), m_log(log) {}
  Qel::CUnicodeString GetItemText() override { return QString::number(m_number); }
  bool NeedsDeleteConfirmation() override { return false; }
  bool HasChildren() override { return m_children > 0; }
  void PopulateChildren() override {
    for (int i = 0; i < m_children; ++i) AddChild(std::make_unique<CParityNode>(i, 0, m_log));
  }
  bool CanDelete(CTreeItem* item) override { return static_cast<CParityNode*>(item)->m_number % 2 == m_number % 2; }
  void Delete(const Qel::CArray<CTreeItem*>& items) override {
    QStringList group;
    for (CTreeItem* item : items) group << item->GetText().Q();
    *m_log << group.join(',');
  }

private:
  int m_number;
  int m_children;
  QStringList* m_log;
};

class CRefusingView : public CMultiSelTreeView {
public:
  QString refused;
  QStringList asked;
  bool CanDeleteItem(CTreeItem* item) override {
    asked << item->GetText().Q();
    return item->GetText().Q() != refused;
  }
};

}  // namespace

TEST(TreeShapes, DeletionGroupsFormInSelectionOrderAndOneRefusalCancelsAll) {
  QStringList log;
  Wex::CWindow frame;
  frame.Create(nullptr, Qel::CRect(0, 0, 300, 300));
  CRefusingView view;
  view.Create(frame, Qel::CRect(0, 0, 300, 300), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
  view.SetRootItem(std::make_unique<CParityNode>(-1, 5, &log), false);
  Qel::CArray<CTreeItem*> items;
  for (int row : {3, 0, 1, 2}) items.push_back(view.GetRowItem(row));
  view.refused = "2";
  view.DeleteSelectedItems(items);
  EXPECT_TRUE(log.isEmpty());
  EXPECT_EQ(view.asked, (QStringList{"3", "0", "1", "2"}));
  view.refused.clear();
  view.DeleteSelectedItems(items);
  // The first item heads the first group; an item no head takes heads the next one.
  EXPECT_EQ(log, (QStringList{"3,1", "0,2"}));
  view.DestroyWindow();
  frame.DestroyWindow();
}

}  // namespace QV_FILE_NS
