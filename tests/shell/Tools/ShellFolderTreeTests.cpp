#include "Tools/ShellFolderTree.h"
#include "TestSupport.h"

#include "QelError.h"

#include <QCursor>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace WinShell;

namespace {

class ShellFolderTree : public testing::Test {
protected:
  void SetUp() override {
    root = QvTest::NewTempDir() + "/tree";
    for (const char* path : {"alpha/inner", "Beta/.git", "gamma10/x", "gamma9", ".hidden"})
      ASSERT_TRUE(QDir(root).mkpath(path));
    QFile file(root + "/file.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    parent.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    tree.Create(parent.GetSafeHwnd(), Qel::CRect(0, 0, 300, 400), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, 100);
    top = tree.SetRoot(CFolder::GetDesktop()->ParseChild(root));
  }
  QStringList Children(Wex::HTREEITEM item) const {
    QStringList names;
    for (Wex::HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
      names << tree.GetItemText(child).Q();
    return names;
  }
  Wex::HTREEITEM Child(Wex::HTREEITEM item, const QString& name) const {
    for (Wex::HTREEITEM child = tree.GetChildItem(item); child; child = tree.GetNextSiblingItem(child))
      if (tree.GetItemText(child).Q() == name) return child;
    return nullptr;
  }
  static bool HasExpander(Wex::HTREEITEM item) {
    return item->childCount() > 0 || item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator;
  }

  QString root;
  Wex::CWindow parent;
  CShellFolderTree tree;
  Wex::HTREEITEM top = nullptr;
};

}  // namespace

TEST_F(ShellFolderTree, OpeningAFolderListsItsFoldersInTheFoldersOrder) {
  EXPECT_EQ(tree.GetItemText(top).Q(), QFileInfo(root).fileName());
  EXPECT_TRUE(HasExpander(top));
  EXPECT_EQ(tree.GetChildItem(top), nullptr) << "children come when the folder is opened";
  tree.Expand(top, Wex::TVE_EXPAND);
  // Hidden folders are not listed, as in a file manager, nor are files; a folder that holds only hidden ones has
  // nothing to open.
  EXPECT_EQ(Children(top), QStringList({"alpha", "Beta", "gamma9", "gamma10"}));
  EXPECT_TRUE(HasExpander(Child(top, "alpha")));
  EXPECT_TRUE(HasExpander(Child(top, "gamma10")));
  EXPECT_FALSE(HasExpander(Child(top, "Beta")));
  tree.Expand(Child(top, "Beta"), Wex::TVE_EXPAND);
  EXPECT_EQ(Children(Child(top, "Beta")), QStringList());
  const WinShell::CFolderItem* alpha = tree.GetFolderItem(Child(top, "alpha"));
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->GetDisplayName(SHGDN_FORPARSING).Q(), root + "/alpha");
}

TEST_F(ShellFolderTree, AFolderWithoutSubfoldersLosesItsExpanderWhenOpenedOrSelected) {
  tree.Expand(top, Wex::TVE_EXPAND);
  Wex::HTREEITEM alpha = Child(top, "alpha"), gamma10 = Child(top, "gamma10");
  ASSERT_TRUE(HasExpander(alpha));
  ASSERT_TRUE(HasExpander(gamma10));
  // The folders were emptied after they were listed.
  ASSERT_TRUE(QDir(root + "/alpha/inner").removeRecursively());
  ASSERT_TRUE(QDir(root + "/gamma10/x").removeRecursively());
  tree.Expand(alpha, Wex::TVE_EXPAND);
  EXPECT_FALSE(HasExpander(alpha));
  tree.SelectItem(gamma10);
  EXPECT_EQ(tree.GetSelectedItem(), gamma10);
  EXPECT_FALSE(HasExpander(gamma10));
}

TEST_F(ShellFolderTree, OpeningTwiceDoesNotEnumerateAgain) {
  tree.Expand(top, Wex::TVE_EXPAND);
  const QStringList first = Children(top);
  Wex::HTREEITEM beta = Child(top, "Beta");
  tree.SelectItem(beta);
  ASSERT_FALSE(HasExpander(beta));
  // New folders appear on disk; the tree shows what it read the first time.
  ASSERT_TRUE(QDir(root).mkpath("delta"));
  ASSERT_TRUE(QDir(root).mkpath("Beta/late"));
  tree.SelectItem(top);
  tree.Expand(top, Wex::TVE_COLLAPSE);
  EXPECT_FALSE(tree.GetItemState(top, Wex::TVIS_EXPANDED));
  tree.Expand(top, Wex::TVE_EXPAND);
  tree.PopulateItem(top);
  EXPECT_EQ(Children(top), first);
  tree.SelectItem(beta);
  tree.Expand(beta, Wex::TVE_EXPAND);
  EXPECT_EQ(tree.GetChildItem(beta), nullptr);
  EXPECT_FALSE(HasExpander(beta));
}

TEST_F(ShellFolderTree, EqualIconKeysShareOneCachedImage) {
  CShellIconList& icons = tree.GetIconList();
  // The default pair and the folder pair of the top item.
  EXPECT_EQ(icons.GetImageCount(), 4);
  tree.Expand(top, Wex::TVE_EXPAND);
  EXPECT_EQ(icons.GetImageCount(), 4) << "five more folders share the folder pair";
  const int folderIndex = GetShellItemIconIndex(icons, *tree.GetFolderItem(Child(top, "alpha")));
  EXPECT_EQ(folderIndex, GetShellItemIconIndex(icons, *tree.GetFolderItem(Child(top, "Beta"))));
  EXPECT_NE(folderIndex, icons.GetDefaultIndex());

  const std::shared_ptr<CFolderItem> file = CFolderItem::FromParsingPath(root + "/file.txt");
  const int fileIndex = GetShellItemIconIndex(icons, *file);
  EXPECT_EQ(fileIndex, 4) << "a new key adds its normal form";
  EXPECT_EQ(icons.GetImageCount(), 6) << "and its open form right after it";
  QFile other(root + "/other.txt");
  ASSERT_TRUE(other.open(QIODevice::WriteOnly));
  EXPECT_EQ(GetShellItemIconIndex(icons, *CFolderItem::FromParsingPath(root + "/other.txt")), fileIndex);
  EXPECT_EQ(icons.GetImageCount(), 6);
  for (int i = 0; i < icons.GetImageCount(); ++i) EXPECT_EQ(icons.GetImage(i).size(), QSize(16, 16));

  // An item that is gone has no icon to tell: the default pair stands in.
  ASSERT_TRUE(QFile::remove(root + "/file.txt"));
  EXPECT_EQ(GetShellItemIconIndex(icons, *file), icons.GetDefaultIndex());
  EXPECT_EQ(icons.GetImageCount(), 6);
}

TEST_F(ShellFolderTree, IconListsComeInTwoSizes) {
  CShellIconList large(32);
  EXPECT_EQ(large.GetImageSize(), Qel::CSize(32, 32));
  EXPECT_EQ(GetShellItemIconIndex(large, *CFolder::GetDesktop()), 2);
  EXPECT_EQ(large.GetImage(2).size(), QSize(32, 32));
  EXPECT_THROW(CShellIconList(24), Qel::CInternalError);
}

TEST_F(ShellFolderTree, TheIconTimerMarksItemsAndStopsWhenDone) {
  tree.Expand(top, Wex::TVE_EXPAND);
  QImage marker(16, 16, QImage::Format_ARGB32);
  marker.fill(Qt::red);
  const int markerImage = tree.GetIconList().AddImage(marker);
  QStringList asked;
  tree.SetMarker(
      [&](const CFolderItem& item) {
        asked << item.GetDisplayName(SHGDN_NORMAL).Q();
        return item.GetDisplayName(SHGDN_NORMAL) == "alpha";
      },
      markerImage);
  tree.StartIconTimer(7, 0);
  EXPECT_EQ(tree.GetIconTimerId(), 7u);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree.GetIconTimerId() == 0; }));
  EXPECT_EQ(asked.size(), 4) << "every listed item once (the hidden folder is not listed)";
  Wex::HTREEITEM alpha = Child(top, "alpha");
  EXPECT_FALSE(HasExpander(alpha)) << "a marked item loses its button";
  EXPECT_EQ(alpha->icon(0).pixmap(16, 16).toImage().pixelColor(8, 8), QColor(Qt::red));
  EXPECT_TRUE(HasExpander(Child(top, "gamma10")));
}

TEST_F(ShellFolderTree, AnOpenFolderClosesByItsButtonOrBesideTheSelection) {
  tree.Expand(top, Wex::TVE_EXPAND);
  Wex::HTREEITEM alpha = Child(top, "alpha");
  tree.Expand(alpha, Wex::TVE_EXPAND);
  tree.SelectItem(Child(alpha, "inner"));
  // The selection lies below: closing the top folder by any other way than its button is refused.
  tree.Expand(top, Wex::TVE_COLLAPSE);
  EXPECT_TRUE(tree.GetItemState(top, Wex::TVIS_EXPANDED));
  tree.Expand(alpha, Wex::TVE_COLLAPSE);
  EXPECT_TRUE(tree.GetItemState(alpha, Wex::TVIS_EXPANDED));
  // With a sibling selected it closes.
  tree.SelectItem(Child(top, "Beta"));
  tree.Expand(alpha, Wex::TVE_COLLAPSE);
  EXPECT_FALSE(tree.GetItemState(alpha, Wex::TVIS_EXPANDED));
}

TEST_F(ShellFolderTree, AFolderThatCannotBeReadIsReportedAndTriedAgain) {
  QvTest::CScriptedMessages messages;
  ASSERT_TRUE(QDir(root).removeRecursively());
  tree.Expand(top, Wex::TVE_EXPAND);
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_TRUE(messages.Records()[0].text.Q().contains(QDir::cleanPath(root)));
  EXPECT_TRUE(HasExpander(top)) << "nothing was read, so the folder may be opened again";
  ASSERT_TRUE(QDir(root).mkpath("again"));
  tree.Expand(top, Wex::TVE_COLLAPSE);
  tree.Expand(top, Wex::TVE_EXPAND);
  EXPECT_EQ(Children(top), QStringList({"again"}));
}

TEST_F(ShellFolderTree, DeletingAllItemsDropsPendingIcons) {
  tree.Expand(top, Wex::TVE_EXPAND);
  tree.SetMarker([](const CFolderItem&) { return true; }, 0);
  EXPECT_TRUE(tree.DeleteAllItems());
  EXPECT_EQ(tree.GetCount(), 0);
  tree.StartIconTimer(9, 0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return tree.GetIconTimerId() == 0; }));
}

TEST_F(ShellFolderTree, APressOnItsButtonClosesAnOpenFolder) {
  parent.ShowWindow(Wex::SW_SHOW);
  tree.Expand(top, Wex::TVE_EXPAND);
  tree.SelectItem(Child(top, "alpha"));
  auto* widget = qobject_cast<QTreeWidget*>(tree.GetSafeHwnd());
  widget->doItemsLayout();
  const QRect row = widget->visualItemRect(top);
  ASSERT_FALSE(row.isEmpty());
  const QPoint button =
      widget->viewport()->mapToGlobal(QPoint(row.left() - widget->indentation() / 2, row.center().y()));
  QCursor::setPos(button);
  ASSERT_EQ(QCursor::pos(), button);
  const Wex::TKeyStateProvider previous = Wex::SetKeyStateProvider([](int key) { return key == Wex::VK_LBUTTON; });
  tree.Expand(top, Wex::TVE_COLLAPSE);
  Wex::SetKeyStateProvider(previous);
  EXPECT_FALSE(tree.GetItemState(top, Wex::TVIS_EXPANDED));

  // The same press on the name leaves it open.
  tree.Expand(top, Wex::TVE_EXPAND);
  tree.SelectItem(Child(top, "alpha"));
  Qel::CRect label;
  ASSERT_TRUE(tree.GetItemRect(top, &label, true));
  QCursor::setPos(widget->mapToGlobal(QPoint(label.left + 2, (label.top + label.bottom) / 2)));
  Wex::SetKeyStateProvider([](int key) { return key == Wex::VK_LBUTTON; });
  tree.Expand(top, Wex::TVE_COLLAPSE);
  Wex::SetKeyStateProvider(previous);
  EXPECT_TRUE(tree.GetItemState(top, Wex::TVIS_EXPANDED));
}

}  // namespace QV_FILE_NS
