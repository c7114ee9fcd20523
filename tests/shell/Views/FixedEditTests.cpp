// Renaming in the tree view: the label edit sits right of the item's indentation and stays there when the
// list lays out its rows, while the list still sizes it; the edit is let go when the rename ends, and a new
// column width ends it.

#include "Views/FixedEdit.h"
#include "Views/MultiSelTreeView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

class CNamedNode : public CTreeItem {
public:
  CNamedNode(QString name, int children) : m_name(std::move(name)), m_children(children) {}
  Qel::CUnicodeString GetItemText() override { return m_name; }
  bool HasChildren() override { return m_children > 0; }
  void PopulateChildren() override {
    for (int i = 0; i < m_children; ++i)
      AddChild(std::make_unique<CNamedNode>(m_name + "." + QString::number(i), m_children - 1));
  }
  bool CanRename() override { return true; }
  void Rename(const Qel::CUnicodeString& text) override { m_name = text.Q(); }

private:
  QString m_name;
  int m_children;
};

class FixedEditTest : public ::testing::Test {
protected:
  void SetUp() override {
    frame.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    view.Create(frame, Qel::CRect(0, 0, 300, 400), {}, WS_CHILD | WS_VISIBLE);
    frame.GetSafeHwnd()->show();
    view.SetRootItem(std::make_unique<CNamedNode>("root", 3), false);
    view.ExpandItem(view.GetRowItem(0));
    view.ExpandItem(view.GetRowItem(1));  // rows: root.0, root.0.0, root.0.0.0, root.0.0.1, root.0.1, ...
  }
  // Where the view puts the edit of a row, in the edit's parent.
  QPoint Shifted(int row, QWidget* edit) {
    const Qel::CRect cell = view.GetCellRect(row);
    const int level = view.GetRowItem(row)->GetLevel();
    return edit->parentWidget()->mapFrom(view.GetSafeHwnd(), QPoint(cell.left + (level + 1) * 16, cell.top));
  }
  CWindow frame;
  CMultiSelTreeView view;
};

}  // namespace

TEST_F(FixedEditTest, TheEditSitsRightOfTheIndentationAndKeepsItThroughTheListsMoves) {
  for (const int row : {0, 1, 2}) {
    SCOPED_TRACE(row);
    view.BeginRename(view.GetRowItem(row));
    QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(view.GetEditControl());
    ASSERT_TRUE(edit);
    EXPECT_EQ(view.GetRowItem(row)->GetLevel(), row + 1) << "under the hidden root";
    const QPoint at = Shifted(row, edit);
    EXPECT_EQ(edit->pos(), at);
    CWindow* window = CWindow::FromHandlePermanent(edit);
    ASSERT_NE(dynamic_cast<CFixedEdit*>(window), nullptr);

    // A move asked of the edit's window keeps the position and takes the size.
    window->SetWindowPos(nullptr, 3, 4, 150, 28, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(edit->geometry(), QRect(at, QSize(150, 28)));

    // The list lays out its rows again at a new size of the list. (A new column width would end the rename:
    // the header's change notifications do.)
    view.SetWindowPos(nullptr, 0, 0, 280, 380, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(edit->pos(), at);
    Qel::CRect label;
    view.GetSubItemRect(row, 0, LVIR_LABEL, &label);
    EXPECT_EQ(edit->width(), std::max(label.Width(), 60)) << "the list still sizes the edit";
    view.SetWindowPos(nullptr, 0, 0, 300, 400, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(view.GetEditControl(), nullptr);
    ASSERT_TRUE(edit) << "the edit goes only when control is back in the loop";
    EXPECT_EQ(dynamic_cast<CFixedEdit*>(CWindow::FromHandlePermanent(edit)), nullptr) << "released at the end";
  }
}

TEST_F(FixedEditTest, ACommittedOrScrolledAwayRenameReleasesTheEditAndTheNextOneTakesItAgain) {
  view.BeginRename(view.GetRowItem(1));
  QPointer<QLineEdit> edit = qobject_cast<QLineEdit*>(view.GetEditControl());
  ASSERT_TRUE(edit);
  edit->setText("renamed");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(view.GetRowItem(1)->GetText().Q(), "renamed");
  ASSERT_TRUE(edit);
  EXPECT_EQ(dynamic_cast<CFixedEdit*>(CWindow::FromHandlePermanent(edit)), nullptr);
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(edit);

  // Scrolling ends the rename; the edit is let go with it, and the next rename takes a fresh edit.
  view.BeginRename(view.GetRowItem(2));
  edit = qobject_cast<QLineEdit*>(view.GetEditControl());
  ASSERT_TRUE(edit);
  view.OnScroll(-1, SB_LINEDOWN, 1);
  EXPECT_EQ(view.GetEditControl(), nullptr);
  ASSERT_TRUE(edit);
  EXPECT_EQ(dynamic_cast<CFixedEdit*>(CWindow::FromHandlePermanent(edit)), nullptr);
  view.BeginRename(view.GetRowItem(3));
  edit = qobject_cast<QLineEdit*>(view.GetEditControl());
  ASSERT_TRUE(edit);
  EXPECT_NE(dynamic_cast<CFixedEdit*>(CWindow::FromHandlePermanent(edit)), nullptr);
  view.EndLabelEdit();
  EXPECT_EQ(view.GetEditControl(), nullptr);
}

TEST_F(FixedEditTest, ANewColumnWidthEndsTheRenameWithoutTakingTheText) {
  view.BeginRename(view.GetRowItem(1));
  auto* edit = qobject_cast<QLineEdit*>(view.GetEditControl());
  ASSERT_TRUE(edit);
  edit->setText("renamed");
  view.SetColumnWidth(0, 260);
  EXPECT_EQ(view.GetEditControl(), nullptr);
  EXPECT_EQ(view.GetRowItem(1)->GetText().Q(), "root.0.0");
}

}  // namespace QV_FILE_NS
