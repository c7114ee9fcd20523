/*
 * Fills the language tree and keeps it in step with a set of language ids. The root makes one
 * folder for each entry of kCategoryOrder; a folder picks the languages of its category that match
 * the set and wraps each in a leaf item. The folders hold the set by pointer and test against its
 * current content, so it must outlive them. After the set changes, RefreshLanguages on the root
 * passes the call to its folders, which recount and, when open, rebuild their leaves.
 */
#include "Languages/LanguageItems.h"

#include "Tools/LocalesComboBox.h"
#include "Views/MultiSelTreeView.h"

#include "QelError.h"
#include "QelMessage.h"

#include <optional>

using namespace FormsController;

namespace {

constexpr const char* kStrip = "IDB_PM_LANGUAGE_DB32";
constexpr const char* kStripMask = "IDB_PM_LANGUAGE_DB32_MASK";

// The folders under the root, in the order they are shown.
constexpr int kCategoryOrder[] = {LC_Natural, LC_Time, LC_Number, LC_Currency, LC_Address, LC_Name, LC_Code};

// Strip positions used here: 0 closed folder, 1 open folder, 2 to 6 the languages.
void SetStripImage(TItemImage& image, int index) {
  image.bitmap = kStrip;
  image.mask = kStripMask;
  image.index = index;
  image.listFlags = 32;
  image.blended = false;
}

}  // namespace

// ---- folders

CLanguagesGroupItem::CLanguagesGroupItem(IRecognitionLanguages* database, IUserLanguages* userLanguages,
                                         const CLanguageIdSet* ids)
    : CObjectItem(database), m_database(database), m_userLanguages(userLanguages), m_ids(ids) {
  if (!userLanguages || !ids) Qel::GenerateInternalError();
}

void CLanguagesGroupItem::GetImage(TItemImage& image) { SetStripImage(image, IsCollapsed() ? 0 : 1); }

// PopulateChildren builds the children itself, so a request to make one from an engine object is
// an error.
std::unique_ptr<CTreeItem> CLanguagesGroupItem::CreateChildItem(Qel::IObject*) { Qel::GenerateInternalError(); }

CLanguageRootItem::CLanguageRootItem(IUserLanguages* userLanguages, IRecognitionLanguages* database,
                                     const CLanguageIdSet* ids)
    : CLanguagesGroupItem(database, userLanguages, ids) {}

Qel::CUnicodeString CLanguageRootItem::GetItemText() { return Qel::GetMessageText("MSG_SH_LANGUAGE_DB"); }

void CLanguageRootItem::PopulateChildren() {
  for (const int category : kCategoryOrder)
    AddChild(
        std::make_unique<CPredefinedLanguageCategoryItem>(m_database.Get(), m_userLanguages.Get(), category, m_ids));
}

void CLanguageRootItem::RefreshLanguages() {
  Qel::CArray<CTreeItem*> children;
  GetChildren(children);
  for (CTreeItem* child : children) {
    auto* group = dynamic_cast<CLanguagesGroupItem*>(child);
    // The root adds category folders alone; another kind of child means the tree was built
    // wrongly.
    if (!group) Qel::GenerateInternalError();
    group->RefreshLanguages();
  }
}

CPredefinedLanguageCategoryItem::CPredefinedLanguageCategoryItem(IRecognitionLanguages* database,
                                                                 IUserLanguages* userLanguages, int category,
                                                                 const CLanguageIdSet* ids)
    : CLanguagesGroupItem(database, userLanguages, ids), m_category(category) {
  if (category < 0 || category >= LC_Count) Qel::GenerateInternalError();
  // Counted before the folder is ever opened, because HasChildren answers from this number.
  m_matching = CountMatching();
}

Qel::CUnicodeString CPredefinedLanguageCategoryItem::GetItemText() {
  // Indexed by the category value, not by the position in kCategoryOrder.
  static constexpr const char* kTexts[LC_Count] = {
      "MSG_SH_NATURAL_LANGUAGE", "MSG_SH_NUMBER_DATA_TYPE",  "MSG_SH_TIME_DATA_TYPE", "MSG_SH_CURRENCY_DATA_TYPE",
      "MSG_SH_NAME_DATA_TYPE",   "MSG_SH_ADDRESS_DATA_TYPE", "MSG_SH_CODE_DATA_TYPE"};
  return Qel::GetMessageText(kTexts[m_category]);
}

bool CPredefinedLanguageCategoryItem::Matches(ILanguage* language) const {
  return language->GetCategory() == m_category && LanguageIncludesAnyLocale(Qel::CPtr<ILanguage>(language), *m_ids);
}

// Uses the same two sources and the same test as PopulateChildren; changing one without the other
// would let HasChildren disagree with the leaves. Two predefined matches and one user-defined
// match give 3.
int CPredefinedLanguageCategoryItem::CountMatching() const {
  int count = 0;
  for (int i = 0; i < m_database->GetCount(); ++i)
    if (Matches(m_database->GetAt(i).Get())) ++count;
  for (int i = 0; i < m_userLanguages->GetCount(); ++i) {
    const Qel::CPtr<ILanguage> language = m_userLanguages->GetAt(i);
    if (!language) Qel::GenerateInternalError();
    if (Matches(language.Get())) ++count;
  }
  return count;
}

void CPredefinedLanguageCategoryItem::PopulateChildren() {
  for (int i = 0; i < m_database->GetCount(); ++i) {
    const Qel::CPtr<ILanguage> language = m_database->GetAt(i);
    // The null collection marks the leaf as predefined: IsUserDefined and the icon depend on it.
    if (Matches(language.Get())) AddChild(std::make_unique<CLanguageItem>(language.Get(), nullptr));
  }
  for (int i = 0; i < m_userLanguages->GetCount(); ++i) {
    const Qel::CPtr<ILanguage> language = m_userLanguages->GetAt(i);
    if (!language) Qel::GenerateInternalError();
    if (Matches(language.Get())) AddChild(std::make_unique<CLanguageItem>(language.Get(), m_userLanguages.Get()));
  }
}

void CPredefinedLanguageCategoryItem::RefreshLanguages() {
  // Held to the end of the method, over both deletion and rebuilding; left empty when the folder
  // has no view or the view has no window.
  std::optional<CTreeViewRepaintLock> lock;
  if (GetView() && GetView()->IsWindow()) lock.emplace(GetView(), true);
  while (CTreeItem* last = GetLastChild()) DeleteChild(last);
  // Counted in either case, so that the expand button follows the set once the folder is closed again.
  m_matching = CountMatching();
  if (!IsCollapsed())
    PopulateChildren();
  else if (CMultiSelTreeView* view = GetView())
    view->RedrawItem(this, true);
}

// ---- languages

CLanguageItem::CLanguageItem(ILanguage* language, IUserLanguages* userLanguages)
    : CObjectItem(language), m_language(language), m_userLanguages(userLanguages) {
  // Predefined: 2 simple without a dictionary, 3 simple with one, 4 not simple. User-defined: 5
  // simple, 6 not simple.
  auto* simple = dynamic_cast<ISimpleLanguage*>(language);
  if (!userLanguages) {
    if (!simple)
      m_iconIndex = 4;
    else
      m_iconIndex = simple->GetDictionary() ? 3 : 2;
  } else {
    m_iconIndex = simple ? 5 : 6;
  }
}

void CLanguageItem::GetImage(TItemImage& image) { SetStripImage(image, m_iconIndex); }

std::unique_ptr<CTreeItem> CLanguageItem::CreateChildItem(Qel::IObject*) { Qel::GenerateInternalError(); }
