#pragma once
// The one-column list of recognition languages the language pickers share. Filled, it lists the languages of one
// kind that cover one locale, with the commands that make, rename, delete and show them; renames and deletions go
// to the engine at once. Manual, its owner puts languages in one by one (the sources of a compound language).

#include "EngineUserLanguages.h"
#include "WexListCtrl.h"

#include <memory>

class CTreeTipWnd;

// 0 manual; 1 currency, 2 name, 3 address, 4 code, 5 natural language, 6 time, 7 number.
enum TLanguageListKind : int {
  LLK_Manual = 0,
  LLK_Currency,
  LLK_Name,
  LLK_Address,
  LLK_Code,
  LLK_Natural,
  LLK_Time,
  LLK_Number
};

// The category a filled list of the kind shows; an internal error for the manual list or an unknown kind.
FormsController::TLanguageCategory LanguageCategoryOfListKind(int kind);
// The image of a language in the strip "IDB_PM_LANGUAGE_DB32".
int GetLanguageIconIndex(FormsController::ILanguage* language);
// The same object, or one of the same kind under the same name: names are unique regardless of case.
bool SameLanguage(FormsController::ILanguage* a, FormsController::ILanguage* b);

class CLanguagesListControl : public Wex::CListCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CLanguagesListControl();
  ~CLanguagesListControl() override;

  // Puts the list in place of the dialog's stand-in control with the id.
  virtual void Attach(Wex::UINT id, Wex::CWindow* parent);
  void Initialize(int kind, uint16_t locale, FormsController::IRecognitionLanguages* predefined,
                  FormsController::IDefinitionUserLanguages* userLanguages);
  int GetKind() const { return m_kind; }

  // Manual lists: appends the language and sorts.
  void AddLanguage(FormsController::ILanguage* language);
  // Filled lists: with several languages to stand for (single false), the placeholder on top, selected; else the
  // language's row (nothing when it is not listed), or the first row for none.
  void SelectLanguage(FormsController::ILanguage* language, bool single);
  // The language of the one selected row (null for the placeholder); isLanguage false for the placeholder and for
  // no selection. Several selected rows are an internal error.
  FormsController::ILanguage* GetSelectedLanguage(bool* isLanguage = nullptr) const;
  bool HasSelectedLanguage() const;
  bool IsSelectedLanguageEditable() const;
  // The languages of the selected rows, in row order.
  Qel::CArray<FormsController::ILanguage*> GetSelectedLanguages() const;
  FormsController::ILanguage* GetLanguageAt(int row) const;
  bool IsPlaceholderRow(int row) const;

  // Filled lists: the creation wizard for the list's kind; the new language is listed and selected when it
  // covers the list's locale. True when a language was made.
  bool CreateLanguage();
  void EditSelectedLanguageName();
  bool DeleteSelectedLanguage(bool confirm);
  bool EditSelectedLanguageProperties(bool readOnly);
  bool RunPropertiesDialog(FormsController::ILanguage* language, bool readOnly);

  // What a rename in place would do with the text: the trimmed name, or empty when refused (a taken name is shown
  // as a message first).
  QString CheckRename(FormsController::ILanguage* language, const QString& text);

  void SortLanguages();

  // The row's icon and name, the name cut with an ellipsis where the column ends.
  void DrawItem(Wex::DRAWITEMSTRUCT* draw) override;
  // Whether the name of the row under the point (client co-ordinates) is cut: its whole text, the name's
  // rectangle and the row.
  bool GetLabelTipInfo(Qel::CPoint point, Qel::CUnicodeString& text, Qel::CRect& rect, int& row) const;
  // Shows the whole name over a cut one under the mouse, hides it elsewhere; with honourSuppression a tip
  // suppressed since the selection changed stays hidden until the mouse moves.
  void UpdateLabelTip(bool honourSuppression = true);
  CTreeTipWnd* GetTipWindow() const { return m_tipWnd.get(); }
  bool OnWndMsg(Wex::UINT message, Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;

private:
  void FillLanguages();
  Wex::LRESULT OnListNotify(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnListKeyDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnListContextMenu(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnListSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  void FitColumn();
  void SelectRow(int row);

  int m_kind = LLK_Manual;
  uint16_t m_locale = 0;
  Qel::CPtr<FormsController::IRecognitionLanguages> m_predefined;
  Qel::CPtr<FormsController::IDefinitionUserLanguages> m_userLanguages;
  Wex::CImageList m_images;
  std::unique_ptr<CTreeTipWnd> m_tipWnd;
  Qel::CPoint m_lastMousePos;
  bool m_hasMousePos = false;
};
