#pragma once
// The tree from which the language dialogs let the user pick recognition languages: one folder per category, each
// listing the predefined and then the user's languages that cover one of a set of language ids. Only language rows
// can be selected, languages stay sorted by name among their siblings, and the folders the user opened stay open
// when the id set changes.

#include "Languages/LanguageItems.h"
#include "Views/MultiSelTreeView.h"

#include "WexControls.h"

class CLanguagesTreeControl : public CMultiSelTreeView {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CLanguagesTreeControl();
  ~CLanguagesTreeControl() override;

  // Puts the tree in place of the dialog's stand-in control with the id and gives it its tool tip. Once, first.
  virtual void AttachToDialogItem(Wex::UINT id, Wex::CWindow* parent);
  // The ids are copied: the caller may change its set afterwards. User languages may be null (none).
  void Initialize(const CLanguageIdSet& ids, FormsController::IRecognitionLanguages* database,
                  FormsController::IUserLanguages* userLanguages);
  // Lists the languages of other ids, keeping open the folders that were open.
  void SetSelectedLanguages(const CLanguageIdSet& ids);
  // Selects and shows the language's row; a language the ids filter out selects nothing.
  void SelectLanguage(FormsController::ILanguage* language);
  // The language of the one selected row; null with no row or several.
  FormsController::ILanguage* GetSelectedLanguage();
  // Shows the properties of the selected language over the tree's parent, read-only.
  void ShowLanguageProperties();

  const CLanguageIdSet& GetLanguageIds() const { return m_ids; }
  FormsController::IRecognitionLanguages* GetDatabase() const { return m_database.Get(); }
  FormsController::IUserLanguages* GetUserLanguages() const { return m_userLanguages.Get(); }
  // The row whose text the tool tip shows, and that text.
  CTreeItem* GetTipItem() const { return m_tipItem; }
  Qel::CUnicodeString GetTipText() const;

  // Languages sorted by name (without regard to case) among their siblings, a new one after those of equal name.
  int GetChildInsertRow(CTreeItem* item) override;
  // Only language rows stay selected, from any category and as many as the user likes.
  bool IsSiblingOfFirst(CTreeItem* item, const Qel::CArray<CTreeItem*>& others) override;
  // The row's menu, with exactly one row selected.
  std::unique_ptr<Wex::CMenu> GetContextMenu() override;
  void OnRootChanged() override {}

  // Where a row stands against a new item: above zero when the new item goes after it.
  static int CompareRows(CTreeItem* row, CTreeItem* item);

private:
  Wex::LRESULT OnTreeDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTreeContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTreeMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTreeMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnTreeDoubleClick(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void SetTipItem(CTreeItem* item);

  Qel::CPtr<FormsController::IRecognitionLanguages> m_database;
  Qel::CPtr<FormsController::IUserLanguages> m_userLanguages;
  CLanguageIdSet m_ids;
  CTreeItem* m_tipItem = nullptr;
  bool m_attached = false;
  Wex::CToolTipCtrl m_tip;
};
