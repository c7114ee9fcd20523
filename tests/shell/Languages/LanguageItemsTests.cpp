// The recognition-language tree over the engine's language objects in a real tree view: the category folders in
// their order, languages filtered by the id set with predefined ones first, the icons, and refreshing after the
// set changed.

#include "Languages/LanguageItems.h"
#include "Views/MultiSelTreeView.h"
#include "TestSupport.h"

#include "QelMessage.h"
#include "WexWindow.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Windows language identifiers. Each test builds its filter set from these three, and every
// language in the fixture except Digits is tied to one or two of them.
constexpr Linvo::TLanguageId kEnglish = 0x0409, kGerman = 0x0407, kFrench = 0x040C;

// Builds a small language database, a user language list and a live tree view for each test. The
// tree root gets a pointer to m_ids, so a test changes the filter by assigning to that member and
// then calling RefreshLanguages on the root.
class LanguageItems : public ::testing::Test {
protected:
  void SetUp() override {
    const QString dic = QDir(QvTest::NewTempDir()).filePath("de_DE.dic");
    QFile file(dic);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("1\nWort\n");
    // Closing flushes the buffered text, so the word list is complete on disk before
    // OpenLanguageDictionary reads it.
    file.close();
    m_dictionary = OpenLanguageDictionary(dic);
    ASSERT_TRUE(m_dictionary);
    // The order here matters: the tests expect the natural folder to list its predefined languages
    // in this same sequence. Each category is chosen to be told apart: one time language for
    // English, one number language for French, and Digits, which has no language id at all.
    Qel::CArray<Qel::CPtr<ILanguage>> predefined{
        CreateSimpleLanguage("English", kEnglish),
        CreateDictionaryLanguage("German", kGerman, LC_Natural, m_dictionary.Get()),
        CreateSimpleLanguage("EnglishDates", kEnglish, false, LC_Time),
        CreateSimpleLanguage("FrenchNumbers", kFrench, false, LC_Number),
        CreateUnboundLanguage("Digits", true),
        CreateGroupLanguage("EnglishGerman",
                            {CreateSimpleLanguage("English", kEnglish), CreateSimpleLanguage("German", kGerman)}),
    };
    m_database = CreateRecognitionLanguages(predefined, QvTest::NewTempDir());
    // MyEnglish lands in the natural folder beside the predefined languages, while MyFrenchCodes
    // is the only entry for the code folder and shows up only when French is in the set.
    m_user = CreateUserLanguages({
        CreateSimpleLanguage("MyEnglish", kEnglish),
        CreateGroupLanguage("MyFrenchCodes", {CreateSimpleLanguage("French", kFrench)}, LC_Code),
    });
    // Every test starts with English alone in the filter; the set is filled before the root item
    // is created over it.
    m_ids = {kEnglish};
    m_frame.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    m_view.Create(m_frame, Qel::CRect(0, 0, 300, 400), {}, Wex::WS_CHILD | Wex::WS_VISIBLE);
    m_view.SetRootItem(std::make_unique<CLanguageRootItem>(m_user.Get(), m_database.Get(), &m_ids), false);
  }
  // The child view goes before the frame that is its parent window.
  void TearDown() override {
    m_view.DestroyWindow();
    m_frame.DestroyWindow();
  }
  // Finds a folder by its category rather than its position, and returns null if the root has no
  // such folder.
  CPredefinedLanguageCategoryItem* Folder(int category) {
    Qel::CArray<CTreeItem*> folders;
    m_view.GetRootItem()->GetChildren(folders);
    for (CTreeItem* folder : folders)
      if (auto* item = dynamic_cast<CPredefinedLanguageCategoryItem*>(folder); item && item->GetCategory() == category)
        return item;
    return nullptr;
  }
  // Reads captions from the item's own children, not from the view's rows. A folder that was never
  // expanded has no child items yet, so tests expand it first.
  static QStringList Names(CTreeItem* item) {
    Qel::CArray<CTreeItem*> children;
    item->GetChildren(children);
    QStringList names;
    for (CTreeItem* child : children) names << child->GetText().Q();
    return names;
  }
  // Reads what the view currently lists from top to bottom, so children of a closed folder are
  // absent.
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < m_view.GetItemCount(); ++r) rows << m_view.GetRowItem(r)->GetText().Q();
    return rows;
  }
  // Checks that the image comes from the shared bitmap and mask, then returns only the index.
  // EXPECT is used because the ASSERT macros cannot be used in a function that returns a value.
  static int Icon(CTreeItem* item) {
    TItemImage image;
    item->GetImage(image);
    EXPECT_EQ(image.bitmap, Qel::CUnicodeString("IDB_PM_LANGUAGE_DB32"));
    EXPECT_EQ(image.mask, Qel::CUnicodeString("IDB_PM_LANGUAGE_DB32_MASK"));
    EXPECT_EQ(image.listFlags, 32);
    return image.index;
  }
  // The set is assigned before the refresh, since RefreshLanguages takes no argument and reads the
  // set through the root's pointer. Assigning into m_ids keeps its address, so that pointer stays
  // valid.
  void Refresh(CLanguageIdSet ids) {
    m_ids = std::move(ids);
    static_cast<CLanguageRootItem*>(m_view.GetRootItem())->RefreshLanguages();
  }

  // Members are destroyed in reverse order, so the view goes first, while the id set and language
  // objects that its items were given still exist.
  Qel::CPtr<ILanguageDictionary> m_dictionary;
  Qel::CPtr<IRecognitionLanguages> m_database;
  Qel::CPtr<IUserLanguages> m_user;
  CLanguageIdSet m_ids;
  Wex::CWindow m_frame;
  CMultiSelTreeView m_view;
};

}  // namespace

TEST_F(LanguageItems, SevenFoldersInTheirOrderEvenWithoutLanguages) {
  const QStringList expected = {
      Qel::GetMessageText("MSG_SH_NATURAL_LANGUAGE").Q(),  Qel::GetMessageText("MSG_SH_TIME_DATA_TYPE").Q(),
      Qel::GetMessageText("MSG_SH_NUMBER_DATA_TYPE").Q(),  Qel::GetMessageText("MSG_SH_CURRENCY_DATA_TYPE").Q(),
      Qel::GetMessageText("MSG_SH_ADDRESS_DATA_TYPE").Q(), Qel::GetMessageText("MSG_SH_NAME_DATA_TYPE").Q(),
      Qel::GetMessageText("MSG_SH_CODE_DATA_TYPE").Q()};
  // The rows are exactly the seven folder captions, so the root itself takes no row and all
  // folders start closed.
  EXPECT_EQ(Rows(), expected);
  auto* root = static_cast<CLanguageRootItem*>(m_view.GetRootItem());
  EXPECT_EQ(root->GetKind(), OIK_LanguageRoot);
  EXPECT_EQ(root->GetItemText(), Qel::GetMessageText("MSG_SH_LANGUAGE_DB"));
  EXPECT_EQ(root->GetObject(), static_cast<Qel::IObject*>(m_database.Get()));
  // The folders all stand for the database; each is its own key.
  EXPECT_EQ(Folder(LC_Time)->GetObject(), static_cast<Qel::IObject*>(m_database.Get()));
  EXPECT_NE(Folder(LC_Time)->GetKey(), Folder(LC_Number)->GetKey());
  EXPECT_EQ(Folder(LC_Time)->GetKind(), OIK_PredefinedLanguageCategory);
  EXPECT_EQ(Folder(LC_Time)->GetContextMenuName(), nullptr);
  // Only the languages covering English: the code folder's French group does not, the currency folder is empty.
  EXPECT_TRUE(Folder(LC_Natural)->HasChildren());
  EXPECT_TRUE(Folder(LC_Time)->HasChildren());
  EXPECT_FALSE(Folder(LC_Number)->HasChildren());
  EXPECT_FALSE(Folder(LC_Currency)->HasChildren());
  EXPECT_FALSE(Folder(LC_Code)->HasChildren());
}

TEST_F(LanguageItems, PredefinedLanguagesComeFirstAndEachHasItsIcon) {
  m_ids = {kEnglish, kGerman};
  static_cast<CLanguageRootItem*>(m_view.GetRootItem())->RefreshLanguages();
  CPredefinedLanguageCategoryItem* natural = Folder(LC_Natural);
  EXPECT_EQ(Icon(natural), 0);
  m_view.ExpandItem(natural);
  EXPECT_EQ(Icon(natural), 1);
  // English and German each match by id, Digits matches any set, and EnglishGerman appears once
  // although both its ids are in the set. MyEnglish follows as the user's language; EnglishDates
  // is missing because it belongs to the time folder.
  EXPECT_EQ(Names(natural), (QStringList{"English", "German", "Digits", "EnglishGerman", "MyEnglish"}));
  Qel::CArray<CTreeItem*> languages;
  natural->GetChildren(languages);
  std::vector<int> icons;
  for (CTreeItem* item : languages) icons.push_back(Icon(item));
  // No word list, a word list, covering all languages (no word list), a group, a user's simple language.
  EXPECT_EQ(icons, (std::vector<int>{2, 3, 2, 4, 5}));
  // The last entry is MyEnglish, as the order checked above puts user languages at the end.
  auto* mine = static_cast<CLanguageItem*>(languages.back());
  EXPECT_TRUE(mine->IsUserDefined());
  EXPECT_EQ(mine->GetKind(), OIK_Language);
  EXPECT_EQ(mine->GetContextMenuName(), Qel::CUnicodeString("IDR_PM_LANGUAGE_TREE"));
  EXPECT_EQ(mine->GetObject(), static_cast<Qel::IObject*>(mine->GetLanguage()));
  EXPECT_FALSE(mine->HasChildren());
  // A user's group language.
  m_ids = {kFrench};
  static_cast<CLanguageRootItem*>(m_view.GetRootItem())->RefreshLanguages();
  CPredefinedLanguageCategoryItem* codes = Folder(LC_Code);
  m_view.ExpandItem(codes);
  // The array still holds the five entries from the natural folder, so a size of one also shows
  // that GetChildren replaces the contents instead of appending.
  codes->GetChildren(languages);
  ASSERT_EQ(languages.size(), 1u);
  EXPECT_EQ(Icon(languages[0]), 6);
  m_view.CollapseItem(codes);
  EXPECT_EQ(Icon(codes), 0);
}

TEST_F(LanguageItems, AnEmptySetLeavesOnlyLanguagesThatCoverEveryLanguage) {
  Refresh({});
  CPredefinedLanguageCategoryItem* natural = Folder(LC_Natural);
  EXPECT_TRUE(natural->HasChildren());
  m_view.ExpandItem(natural);
  EXPECT_EQ(Names(natural), QStringList{"Digits"});
  for (int category : {LC_Time, LC_Number, LC_Currency, LC_Name, LC_Address, LC_Code})
    EXPECT_FALSE(Folder(category)->HasChildren()) << category;
}

TEST_F(LanguageItems, ANewSetRebuildsOpenFoldersAtOnceAndClosedOnesOnlyKnowWhetherTheyCanOpen) {
  CPredefinedLanguageCategoryItem* natural = Folder(LC_Natural);
  CPredefinedLanguageCategoryItem* numbers = Folder(LC_Number);
  m_view.ExpandItem(natural);
  EXPECT_EQ(Names(natural), (QStringList{"English", "Digits", "EnglishGerman", "MyEnglish"}));
  // Seven folders plus four open languages give 11 rows. With French only Digits remains, which
  // leaves 8.
  const int rows = m_view.GetItemCount();
  Refresh({kFrench});
  // The open folder shows the languages of the new set at once, its rows with it.
  EXPECT_FALSE(natural->IsCollapsed());
  EXPECT_EQ(Names(natural), QStringList{"Digits"});
  EXPECT_EQ(m_view.GetItemCount(), rows - 3);
  // The closed number folder has no child, and now can be opened.
  EXPECT_TRUE(numbers->IsCollapsed());
  EXPECT_EQ(numbers->GetChildCount(), 0);
  EXPECT_TRUE(numbers->HasChildren());
  // Back to English: the open folder, once closed, knows it can be opened again.
  Refresh({kGerman});
  // German brings back German and the group, which needs just one of its languages in the set. The
  // closed number folder loses FrenchNumbers and can no longer be opened.
  EXPECT_EQ(Names(natural), (QStringList{"German", "Digits", "EnglishGerman"}));
  EXPECT_FALSE(numbers->HasChildren());
  // An open folder that the new set empties has no expand button once it is closed.
  CPredefinedLanguageCategoryItem* times = Folder(LC_Time);
  Refresh({kEnglish});
  m_view.ExpandItem(times);
  EXPECT_EQ(Names(times), QStringList{"EnglishDates"});
  // EnglishDates drops out while its folder is open, leaving the folder expanded with no children
  // until it is collapsed.
  Refresh({kFrench});
  EXPECT_EQ(times->GetChildCount(), 0);
  m_view.CollapseItem(times);
  EXPECT_FALSE(times->HasChildren());
}

TEST_F(LanguageItems, MissingReferencesAndUnknownCategoriesAreInternalErrors) {
  EXPECT_THROW(CLanguageRootItem(nullptr, m_database.Get(), &m_ids), Qel::CInternalError);
  EXPECT_THROW(CLanguageRootItem(m_user.Get(), nullptr, &m_ids), Qel::CInternalError);
  // The values 7 and -1 check that the constructor rejects a category beyond either end of the
  // range.
  EXPECT_THROW(CPredefinedLanguageCategoryItem(m_database.Get(), m_user.Get(), 7, &m_ids), Qel::CInternalError);
  EXPECT_THROW(CPredefinedLanguageCategoryItem(m_database.Get(), m_user.Get(), -1, &m_ids), Qel::CInternalError);
  // The database is a valid object but not a language, so a folder refuses to make a child item
  // for it.
  EXPECT_THROW(Folder(LC_Natural)->CreateChildItem(m_database.Get()), Qel::CInternalError);
  EXPECT_THROW(CreateUserLanguages({nullptr}), Qel::CInternalError);
  // A word list that is no file is no word list.
  EXPECT_FALSE(OpenLanguageDictionary(QvTest::NewTempDir()));
}

}  // namespace QV_FILE_NS
