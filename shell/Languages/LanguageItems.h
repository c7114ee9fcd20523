#pragma once
// The recognition languages as a tree of explorer items, for the language pickers of the field settings: a root
// folder, under it one folder per language category, and under each folder the predefined and then the
// user-defined languages of that category that cover at least one language id of a set the tree control owns.

#include "Views/ObjectItem.h"
#include "Languages.h"
#include "Linvo.h"

#include <QSet>

using CLanguageIdSet = QSet<Linvo::TLanguageId>;

// The two folder kinds. Folders have no engine object of their own: they are keyed by themselves and stand for
// the language database.
class CLanguagesGroupItem : public CObjectItem {
public:
  const void* GetKey() override { return this; }
  void GetImage(TItemImage& image) override;
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;

  // Rebuilds what the folder lists after the id set changed.
  virtual void RefreshLanguages() = 0;
  virtual bool IsUserLanguagesGroup() { return false; }

protected:
  CLanguagesGroupItem(FormsController::IRecognitionLanguages* database, FormsController::IUserLanguages* userLanguages,
                      const CLanguageIdSet* ids);

  Qel::CPtr<FormsController::IRecognitionLanguages> m_database;
  Qel::CPtr<FormsController::IUserLanguages> m_userLanguages;
  const CLanguageIdSet* m_ids;
};

class CLanguageRootItem : public CLanguagesGroupItem {
public:
  CLanguageRootItem(FormsController::IUserLanguages* userLanguages, FormsController::IRecognitionLanguages* database,
                    const CLanguageIdSet* ids);
  ~CLanguageRootItem() override { Collapse(); }

  Qel::CUnicodeString GetItemText() override;
  bool HasChildren() override { return true; }
  // The seven category folders, even those without a matching language.
  void PopulateChildren() override;
  TObjectItemKind GetKind() override { return OIK_LanguageRoot; }
  const char* GetContextMenuName() override { return nullptr; }
  void RefreshLanguages() override;
};

class CPredefinedLanguageCategoryItem : public CLanguagesGroupItem {
public:
  CPredefinedLanguageCategoryItem(FormsController::IRecognitionLanguages* database,
                                  FormsController::IUserLanguages* userLanguages, int category,
                                  const CLanguageIdSet* ids);
  ~CPredefinedLanguageCategoryItem() override { Collapse(); }

  Qel::CUnicodeString GetItemText() override;
  bool HasChildren() override { return m_matching > 0; }
  // Predefined languages first, then user-defined ones, each in the engine's order.
  void PopulateChildren() override;
  TObjectItemKind GetKind() override { return OIK_PredefinedLanguageCategory; }
  const char* GetContextMenuName() override { return nullptr; }
  void RefreshLanguages() override;

  int GetCategory() const { return m_category; }
  // Whether the language belongs in this folder under the current id set.
  bool Matches(FormsController::ILanguage* language) const;

private:
  int CountMatching() const;

  int m_category;
  int m_matching = 0;
};

class CLanguageItem : public CObjectItem {
public:
  // userLanguages: the collection a user-defined language came from; null for a predefined language.
  CLanguageItem(FormsController::ILanguage* language, FormsController::IUserLanguages* userLanguages);

  Qel::CUnicodeString GetItemText() override { return m_language->GetName(); }
  void GetImage(TItemImage& image) override;
  TObjectItemKind GetKind() override { return OIK_Language; }
  const char* GetContextMenuName() override { return "IDR_PM_LANGUAGE_TREE"; }
  std::unique_ptr<CTreeItem> CreateChildItem(Qel::IObject* object) override;

  FormsController::ILanguage* GetLanguage() const { return m_language.Get(); }
  bool IsUserDefined() const { return m_userLanguages != nullptr; }
  int GetIconIndex() const { return m_iconIndex; }

private:
  Qel::CPtr<FormsController::ILanguage> m_language;
  Qel::CPtr<FormsController::IUserLanguages> m_userLanguages;
  int m_iconIndex;
};
