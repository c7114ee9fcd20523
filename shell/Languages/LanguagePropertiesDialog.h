#pragma once
// The properties of one recognition language: its name and description, and for a simple language its alphabet
// (a set of letters kept sorted and free of repeats), its user words and its word expression. Everything is
// edited on a copy that OK commits in one change of the definition; Cancel leaves the language as it was. A
// predefined language, or one opened read-only, is only shown.

#include "EngineUserLanguages.h"
#include "WexControls.h"
#include "WexDialog.h"

// The rich edit in which a character set is typed: on leaving it the letters are sorted and each kept once.
class CLettersRichEdit : public Wex::CRichEditCtrl {
  WEX_DECLARE_MESSAGE_MAP()
public:
  void Attach(Wex::UINT id, Wex::CWindow* parent);
  void NormalizeLetters();
  bool IsReadOnly() const { return m_readOnly; }
  void SetLettersReadOnly(bool readOnly);
  bool PreTranslateMessage(Wex::MSG* msg) override;

private:
  Wex::LRESULT OnLettersKillFocus(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  bool m_readOnly = false;
};

// The letters sorted and each once.
QString NormalizedLetters(const QString& letters);

class CLanguagePropertiesDialog;

class CLanguagePropertiesGeneralPage : public Wex::CPropertyPage {
public:
  enum : Wex::UINT { IDC_NAME = 1358, IDC_TYPE = 1359, IDC_DESCRIPTION = 1360, IDC_LOCALE = 2023,
                     IDC_LOCALE_LABEL = 2024 };
  explicit CLanguagePropertiesGeneralPage(CLanguagePropertiesDialog* sheet);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool OnApply() override;

private:
  CLanguagePropertiesDialog* m_sheet;
  Qel::CUnicodeString m_name, m_description, m_type, m_locale;
};

class CLanguagePropertiesAlphabetPage : public Wex::CPropertyPage {
public:
  enum : Wex::UINT { IDC_LETTERS = 1363 };
  explicit CLanguagePropertiesAlphabetPage(CLanguagePropertiesDialog* sheet);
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
  enum : Wex::UINT { IDC_USE_WORDS = 1319, IDC_WORDS = 1353, IDC_USE_EXPRESSION = 1386, IDC_EXPRESSION = 1387 };
  explicit CLanguagePropertiesDictionariesPage(CLanguagePropertiesDialog* sheet);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

private:
  CLanguagePropertiesDialog* m_sheet;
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
};
