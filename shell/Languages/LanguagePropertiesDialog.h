#pragma once
// The properties of one recognition language: its name and description, and for a simple language its alphabet
// (a set of letters kept sorted and free of repeats), its user words and its word expression. Everything is
// edited on a copy that OK commits in one change of the definition; Cancel leaves the language as it was. A
// predefined language, or one opened read-only, is only shown.

#include "EngineUserLanguages.h"
#include "Tools/ExpressionsButton.h"
#include "WexControls.h"
#include "WexDialog.h"

#include <array>
#include <functional>

// The rich edit in which a character set is typed: on leaving it the letters are sorted and each kept once.
class CLettersRichEdit : public Wex::CRichEditCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  void Attach(Wex::UINT id, Wex::CWindow* parent);
  void NormalizeLetters();
  bool IsReadOnly() const { return m_readOnly; }
  void SetLettersReadOnly(bool readOnly);
  bool PreTranslateMessage(Wex::MSG* msg) override;
  // Called when the edit has lost the focus (after normalising an editable set).
  void SetOnLeave(std::function<void()> onLeave) { m_onLeave = std::move(onLeave); }

private:
  Wex::LRESULT OnLettersKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  bool m_readOnly = false;
  std::function<void()> m_onLeave;
};

// The five further character sets of a simple language: each is written to the edited language as soon as its
// edit loses the focus, all five again on OK, and Cancel puts back what the dialog found.
class CSimpleLanguageAdvancedPropDlg : public Wex::CDialog {
public:
  // Edits, their sets: prohibited 7, ignorable 3, separators 4, prefixes 1, suffixes 2.
  enum : Wex::UINT {
    IDC_PROHIBITED = 1108,
    IDC_IGNORABLE = 1060,
    IDC_SEPARATORS = 1066,
    IDC_PREFIXES = 1019,
    IDC_SUFFIXES = 1013
  };
  CSimpleLanguageAdvancedPropDlg(Wex::HWND parent, FormsController::CFieldLanguage& edited, bool readOnly);
  int DoModal() { return CDialog::DoModal(m_parent); }
  Wex::HWND Create() { return CDialog::Create(m_parent); }
  CLettersRichEdit& Edit(int index) { return m_edits[size_t(index)]; }
  static constexpr int kSets[5] = {7, 3, 4, 1, 2};
  // The character-table buttons of the five sets, in the same order.
  static constexpr Wex::UINT kTableButtons[5] = {1110, 1063, 1011, 1064, 1065};
  // A table button: the set edited in the character table.
  void EditWithTable(int index);
  // Button 1381: every character the language reads as its sets stand now.
  enum : Wex::UINT { IDC_PARTICIPATING = 1381 };
  void ShowParticipatingCharacters();

  bool OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

private:
  void Commit(int index);
  Wex::HWND m_parent;
  FormsController::CFieldLanguage& m_edited;
  bool m_readOnly;
  bool m_closing = false;
  std::array<CLettersRichEdit, 5> m_edits;
  std::array<QString, 5> m_saved;
};

// Every character a language can recognise and how many there are, shown read-only.
class CLanguageSetDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_CHARACTERS = 1394, IDC_COUNT = 1395 };
  CLanguageSetDialog(Wex::HWND parent, const FormsController::CFieldLanguage& language);
  int DoModal() { return CDialog::DoModal(m_parent); }
  Wex::HWND Create() { return CDialog::Create(m_parent); }
  bool OnInitDialog() override;

private:
  Wex::HWND m_parent;
  FormsController::CFieldLanguage m_language;
  Wex::CRichEditCtrl m_characters;
};

// What the dialog shows of the engine's characters: each once in code-point order, less a U+FFFD at the end.
QString ShownParticipatingCharacters(const QString& characters);

// The letters sorted and each once.
QString NormalizedLetters(const QString& letters);

class CLanguagePropertiesDialog;
class CLanguagePropertiesSourceTypesPage;

class CLanguagePropertiesGeneralPage : public Wex::CPropertyPage {
public:
  enum : Wex::UINT {
    IDC_NAME = 1358,
    IDC_TYPE = 1359,
    IDC_DESCRIPTION = 1360,
    IDC_LOCALE = 2023,
    IDC_LOCALE_LABEL = 2024
  };
  explicit CLanguagePropertiesGeneralPage(CLanguagePropertiesDialog* sheet);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool OnApply() override;

private:
  CLanguagePropertiesDialog* m_sheet;
  Qel::CUnicodeString m_name, m_description, m_type, m_locale;
};

class CLanguagePropertiesAlphabetPage : public Wex::CPropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_LETTERS = 1363, IDC_TABLE = 1364, IDC_ADVANCED = 1365 };
  explicit CLanguagePropertiesAlphabetPage(CLanguagePropertiesDialog* sheet);
  // Button 1364: the letters in the character table (only shown when read-only).
  void OnTable();
  // Button 1365: the further character sets of the copy.
  void OnAdvanced();
  bool OnInitDialog() override;
  bool OnSetActive() override;
  bool OnKillActive() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  CLettersRichEdit& Letters() { return m_letters; }

private:
  void TakeLetters();
  CLanguagePropertiesDialog* m_sheet;
  CLettersRichEdit m_letters;
};

class CLanguagePropertiesDictionariesPage : public Wex::CPropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_USE_WORDS = 1319,
    IDC_WORDS = 1353,
    IDC_USE_EXPRESSION = 1386,
    IDC_EXPRESSION = 1387,
    IDC_USE_BUILTIN = 1382,
    IDC_OPEN_BUILTIN = 1383,
    IDC_EDIT_WORDS = 1384,
    IDC_EXPRESSIONS = 1388
  };
  explicit CLanguagePropertiesDictionariesPage(CLanguagePropertiesDialog* sheet);
  // Button 1383: the locale's built-in dictionary, read-only.
  void OnOpenBuiltin();
  // Button 1384: the user words in the dictionary editor (add, change, delete, import from a file); what it keeps
  // goes back into the page's word list, written with the page.
  void OnEditWords();
  CExpressionsButton& GetExpressionsButton() { return m_expressions; }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  CLanguagePropertiesDialog* m_sheet;
  CExpressionsButton m_expressions{IDC_EXPRESSION};
};

class CLanguagePropertiesDialog : public Wex::CPropertySheet {
public:
  // readOnly: only shown (a predefined language always is).
  CLanguagePropertiesDialog(Wex::HWND parent, FormsController::IRecognitionLanguages* predefined,
                            FormsController::IDefinitionUserLanguages* userLanguages,
                            FormsController::ILanguage* language, bool readOnly);
  ~CLanguagePropertiesDialog() override;
  int DoModal() { return CPropertySheet::DoModal(m_parent); }
  Wex::HWND Create() { return CPropertySheet::Create(m_parent); }

  bool IsReadOnly() const { return m_readOnly; }
  FormsController::ILanguage* GetLanguage() const { return m_language.Get(); }
  FormsController::IDefinitionUserLanguages* GetUserLanguages() const { return m_userLanguages.Get(); }
  FormsController::IRecognitionLanguages* GetPredefined() const { return m_predefined.Get(); }
  // The Source types page of a compound language, null for a simple one.
  CLanguagePropertiesSourceTypesPage* GetSourcesPage() const { return m_sources.get(); }
  // The copy the pages edit (the language's own value when read-only).
  FormsController::CFieldLanguage& Copy() { return m_copy; }
  bool IsSimple() const { return !m_copy.group; }

  void OnOK() override;
  bool OnInitDialog() override;

private:
  Wex::HWND m_parent;
  Qel::CPtr<FormsController::ILanguage> m_language;
  Qel::CPtr<FormsController::IRecognitionLanguages> m_predefined;
  Qel::CPtr<FormsController::IDefinitionUserLanguages> m_userLanguages;
  bool m_readOnly;
  FormsController::CFieldLanguage m_copy;
  std::unique_ptr<CLanguagePropertiesGeneralPage> m_general;
  std::unique_ptr<CLanguagePropertiesAlphabetPage> m_alphabet;
  std::unique_ptr<CLanguagePropertiesDictionariesPage> m_dictionaries;
  std::unique_ptr<CLanguagePropertiesSourceTypesPage> m_sources;
};
