#include "Tools/WinShell.h"
#include "TestSupport.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace WinShell;

namespace {

class ShellFolderItems : public testing::Test {
protected:
  void SetUp() override {
    root = QvTest::NewTempDir() + "/items";
    for (const char* path : {"a/b", "a/.c", "e"}) ASSERT_TRUE(QDir(root).mkpath(path));
    QFile file(root + "/f.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    folder = CFolder::GetDesktop()->ParseChild(root);
  }
  QString root;
  std::shared_ptr<CFolder> folder;
};

}  // namespace

TEST(ShellDesktop, IsOneObjectNamedAfterTheComputer) {
  const std::shared_ptr<CFolder> desktop = CFolder::GetDesktop();
  EXPECT_EQ(desktop, CFolder::GetDesktop());
  EXPECT_EQ(desktop->GetParent(), nullptr);
  EXPECT_EQ(desktop->GetDisplayName(SHGDN_NORMAL), Qel::CUnicodeString(Qel::CMessage("MSG_SH_SHELL_COMPUTER")));
  EXPECT_EQ(desktop->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM), DWORD(SFGAO_FOLDER));
}

TEST(ShellDesktop, HoldsHomeThenVolumesThenTheRoot) {
  const std::shared_ptr<CFolder> desktop = CFolder::GetDesktop();
  const std::vector<Qel::CUnicodeString> ids = desktop->GetShellFolder()->EnumObjects(nullptr, SHCONTF_FOLDERS);
  ASSERT_GE(ids.size(), 2u);
  EXPECT_EQ(ids.front(), Qel::CUnicodeString(QDir::cleanPath(QDir::homePath())));
  EXPECT_EQ(ids.back(), "/");
  EXPECT_TRUE(desktop->GetShellFolder()->EnumObjects(nullptr, SHCONTF_NONFOLDERS).empty());

  const CFolderItem home(desktop, MakeItemIdList(ids.front()));
  const CFolderItem top(desktop, MakeItemIdList("/"));
  EXPECT_EQ(home.GetDisplayName(SHGDN_NORMAL), Qel::CUnicodeString(Qel::CMessage("MSG_SH_SHELL_HOME")));
  EXPECT_EQ(top.GetDisplayName(SHGDN_NORMAL), Qel::CUnicodeString(Qel::CMessage("MSG_SH_SHELL_FILE_SYSTEM")));
  EXPECT_EQ(top.GetDisplayName(SHGDN_FORPARSING), "/");
  EXPECT_LT(desktop->CompareItems(home, top), 0);
  EXPECT_GT(desktop->CompareItems(top, home), 0);
  EXPECT_EQ(top.GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM), DWORD(SFGAO_FOLDER | SFGAO_FILESYSTEM));
}

TEST_F(ShellFolderItems, ParsedChildrenAreBoundFoldersWithTheirNames) {
  EXPECT_EQ(folder->GetParent(), CFolder::GetDesktop());
  EXPECT_EQ(folder->GetDisplayName(SHGDN_NORMAL).Q(), QFileInfo(root).fileName());
  EXPECT_EQ(folder->GetDisplayName(SHGDN_FORPARSING).Q(), QDir::cleanPath(root));

  const std::shared_ptr<CFolder> a = folder->ParseChild("a");
  const std::shared_ptr<CFolder> b = folder->ParseChild("a/./b/");
  EXPECT_EQ(a->GetParent(), folder);
  EXPECT_EQ(b->GetDisplayName(SHGDN_NORMAL), "b");
  EXPECT_EQ(b->GetDisplayName(SHGDN_FORPARSING).Q(), root + "/a/b");
  EXPECT_EQ(b->GetDisplayName(SHGDN_FORPARSING | SHGDN_INFOLDER), "a/b");

  const DWORD all = SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_HASSUBFOLDER;
  EXPECT_EQ(a->GetAttributes(all), all);
  EXPECT_EQ(b->GetAttributes(all), DWORD(SFGAO_FOLDER | SFGAO_FILESYSTEM)) << "b holds no folder";
  EXPECT_EQ(folder->ParseChild("e")->GetAttributes(all), DWORD(SFGAO_FOLDER | SFGAO_FILESYSTEM));
  EXPECT_EQ(a->GetAttributes(SFGAO_FOLDER), DWORD(SFGAO_FOLDER)) << "only what is asked for";
  // A folder that holds only a hidden folder has none to show: the tree lists no hidden folders.
  ASSERT_TRUE(QDir(root + "/a/b").removeRecursively());
  EXPECT_EQ(a->GetAttributes(SFGAO_HASSUBFOLDER), DWORD(0));
}

TEST_F(ShellFolderItems, NamesThatAreNoChildrenRaiseWithTheFoldersDescription) {
  const struct {
    const char* name;
    int64_t code;
  } cases[] = {{"missing", E_FILE_NOT_FOUND}, {"a/missing", E_FILE_NOT_FOUND}, {"../items", E_INVALIDARG},
               {"a/../..", E_INVALIDARG},     {"/etc", E_INVALIDARG},          {"", E_INVALIDARG}};
  for (const auto& c : cases) {
    try {
      folder->ParseChild(c.name);
      ADD_FAILURE() << c.name << " was parsed";
    } catch (const Qel::CCOMException& e) {
      EXPECT_EQ(e.Code(), c.code) << c.name;
      EXPECT_EQ(e.GetMessageText(),
                Qel::CUnicodeString(Qel::CMessage("ERR_SH_SHELL_NO_SUCH_ITEM", QDir::cleanPath(root), c.name)));
    }
  }
  try {
    CFolder::GetDesktop()->ParseChild("relative/path");
    ADD_FAILURE() << "the computer parsed a relative path";
  } catch (const Qel::CCOMException& e) {
    EXPECT_EQ(e.Code(), E_INVALIDARG);
  }
}

TEST_F(ShellFolderItems, FilesAreNoFoldersToBindTo) {
  try {
    folder->ParseChild("f.txt");
    ADD_FAILURE() << "a file was bound as a folder";
  } catch (const Qel::CCOMException& e) {
    EXPECT_EQ(e.Code(), E_INVALIDARG);
    EXPECT_EQ(e.GetMessageText(), Qel::CUnicodeString(Qel::CMessage("ERR_SH_SHELL_NOT_A_FOLDER", root + "/f.txt")));
  }
  const std::shared_ptr<CFolderItem> file = CFolderItem::FromParsingPath(root + "/f.txt");
  EXPECT_EQ(file->GetParent(), CFolder::GetDesktop());
  EXPECT_EQ(file->GetDisplayName(SHGDN_NORMAL), "f.txt");
  EXPECT_EQ(file->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM), DWORD(SFGAO_FILESYSTEM));
}

TEST_F(ShellFolderItems, ComparisonPutsFoldersFirstThenNamesAsPeopleRead) {
  for (const char* name : {"Beta", "alpha", "gamma10", "gamma9"}) ASSERT_TRUE(QDir(root).mkpath(name));
  std::vector<std::shared_ptr<CFolderItem>> items;
  for (const char* name : {"f.txt", "gamma10", "Beta", "gamma9", "alpha"})
    items.push_back(std::make_shared<CFolderItem>(folder, MakeItemIdList(name)));
  std::sort(items.begin(), items.end(), [&](const auto& x, const auto& y) { return folder->CompareItems(*x, *y) < 0; });
  QStringList names;
  for (const auto& item : items) names << item->GetDisplayName(SHGDN_NORMAL).Q();
  EXPECT_EQ(names, QStringList({"alpha", "Beta", "gamma9", "gamma10", "f.txt"}));
  EXPECT_EQ(folder->CompareItems(*items[0], *items[0]), 0);
}

TEST_F(ShellFolderItems, EnumerationHandsFoldersAndFilesToTheCallback) {
  Wex::CTreeCtrl tree;
  tree.Create(nullptr, Qel::CRect(0, 0, 100, 100));
  QStringList folders, files;
  std::shared_ptr<CFolder> enumerating = folder;
  auto collect = [&](Wex::CTreeCtrl&, std::shared_ptr<CFolderItem> item, Wex::HTREEITEM parent) {
    EXPECT_EQ(parent, Wex::TviRoot());
    const QString name = item->GetDisplayName(SHGDN_NORMAL).Q();
    if (auto child = std::dynamic_pointer_cast<CFolder>(item)) {
      EXPECT_EQ(child->GetParent(), enumerating);
      folders << name;
    } else {
      files << name;
    }
    return name != "e";
  };
  EXPECT_EQ(folder->EnumItems(nullptr, tree, collect, Wex::TviRoot(), SHCONTF_FOLDERS), 1);
  folders.sort();
  EXPECT_EQ(folders, QStringList({"a", "e"}));
  EXPECT_TRUE(files.isEmpty());

  folders.clear();
  enumerating = folder->ParseChild("a");
  EXPECT_EQ(enumerating->EnumItems(nullptr, tree, collect, Wex::TviRoot(), SHCONTF_FOLDERS | SHCONTF_INCLUDEHIDDEN), 2);
  folders.sort();
  EXPECT_EQ(folders, QStringList({".c", "b"}));

  folders.clear();
  enumerating = folder;
  EXPECT_EQ(folder->EnumItems(nullptr, tree, collect, Wex::TviRoot(), SHCONTF_FOLDERS | SHCONTF_NONFOLDERS), 2);
  EXPECT_EQ(files, QStringList({"f.txt"}));
  EXPECT_THROW(folder->EnumItems(nullptr, tree, collect, Wex::TviRoot(), SHCONTF_NONFOLDERS), Qel::CInternalError);
}

TEST_F(ShellFolderItems, AFolderThatIsGoneCannotBeRead) {
  const std::shared_ptr<CFolder> e = folder->ParseChild("e");
  ASSERT_TRUE(QDir(root + "/e").removeRecursively());
  try {
    e->GetShellFolder()->EnumObjects(nullptr, SHCONTF_FOLDERS);
    ADD_FAILURE() << "a missing folder was listed";
  } catch (const Qel::CCOMException& ex) {
    EXPECT_EQ(ex.Code(), E_PATH_NOT_FOUND);
    EXPECT_TRUE(ex.GetMessageText().Q().contains(root + "/e")) << ex.GetMessageText().Q().toStdString();
  }
  EXPECT_EQ(e->GetAttributes(SFGAO_FOLDER | SFGAO_FILESYSTEM), DWORD(0)) << "an item that is gone has no attributes";
}

}  // namespace QV_FILE_NS
