#pragma once
// Making a user recognition language step by step: new for a locale (or for none) from a dictionary, a word
// expression and an alphabet, a copy of one language, or a compound of several. The language is made in the
// definition's user languages as soon as the page that decides how it is made is left, is edited as a copy on
// the later pages, and is committed on Finish; Cancel, or deciding again, deletes it.

#include "Languages/LanguagePropertiesDialog.h"
#include "Languages/LanguagesListControl.h"
#include "Languages/LanguagesTreeControl.h"
#include "Tools/ExpressionsButton.h"

#include "EngineUserLanguages.h"
#include "WexControls.h"
#include "WexDialog.h"

#include <QSet>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class CLanguageCreationWizard;

// The wizard's buttons and its result.
enum : int { LWB_BACK = 1, LWB_NEXT = 2, LWB_FINISH = 4 };
enum : Wex::UINT { ID_WIZBACK = 0x3023, ID_WIZNEXT = 0x3024, ID_WIZFINISH = 0x3025 };

class CLanguagePropertyPage : public Wex::CPropertyPage {
public:
  CLanguagePropertyPage(const char* templateKey, const char* titleKey, const char* subtitleKey);
  CLanguageCreationWizard& Wizard() const;
  const QString& HeaderTitle() const { return m_title; }
  const QString& HeaderSubtitle() const { return m_subtitle; }
  QString TemplateKey() const { return m_templateKey; }

  // Back and Next.
  bool OnSetActive() override;
  // Going back takes nothing from the page.
  bool OnKillActive() override;
  // The wizard was cancelled: the language made so far goes.
  void OnReset() override;
  // Before the page is left forward; false keeps it.
  virtual bool OnWizardNext() { return true; }
  // The template of the page that follows; empty: the next one in order.
  virtual QString GetNextPageResourceName() { return {}; }
  // Finish pressed on the page; false keeps the wizard open.
  virtual bool OnWizardFinish() { return false; }
  // Whether Next may be pressed now (the page's own condition besides the buttons it asked for).
  virtual bool CanGoNext() { return true; }
  // Brings the wizard's Next button up to date when the page is the one shown.
  void DoUpdateUI() override;

private:
  QString m_templateKey;
  QString m_title;
  QString m_subtitle;
};

class CLanguageCreationLocalesPage : public CLanguagePropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_DICTIONARIES = 2006,
    IDC_NEW = 2016,
    IDC_FROM_EXISTING = 2017,
    IDC_EXPRESSION = 2018,
    IDC_ALPHABET = 2019,
    IDC_LOCALE = 2022,
    IDC_REGIONS = 1190,
    IDC_CHOOSE_REGIONS = 40076
  };
  explicit CLanguageCreationLocalesPage(CLanguageCreationWizard* wizard);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool CanGoNext() override;
  bool OnSetActive() override;
  bool OnWizardNext() override;
  QString GetNextPageResourceName() override;
  void OnChooseRegions();
  // What the page held when it was last left.
  bool IsNewLanguage() const { return m_new; }
  bool UsesDictionaries() const { return m_dictionaries; }
  bool UsesExpression() const { return m_expression; }
  bool UsesAlphabet() const { return m_alphabet; }
  // Selects the locale's entry of the combo (0: the neutral entry).
  void SelectLocale(uint16_t id);

private:
  bool m_new = true;
  bool m_dictionaries = true;
  bool m_expression = false;
  bool m_alphabet = false;
  Wex::CComboBox m_combo;
};

class CLanguageCreationSourcesPage : public CLanguagePropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_ADD = 1017,
    IDC_TREE = 1396,
    IDC_REMOVE = 1397,
    IDC_LIST = 1398,
    IDC_TREE_PROPERTIES = 1305,
    IDC_LIST_PROPERTIES = 40077
  };
  explicit CLanguageCreationSourcesPage(CLanguageCreationWizard* wizard);
  bool OnInitDialog() override;
  void DoUpdateUI() override;
  bool CanGoNext() override;
  bool OnSetActive() override;
  bool OnWizardNext() override;
  QString GetNextPageResourceName() override;
  bool OnNotify(Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;
  bool IsAddable(CTreeItem* item) const;
  bool HasAddableSelection();
  void AddSelectedSources();
  void RemoveSelectedSources();
  CLanguagesTreeControl& Tree() { return m_tree; }
  CLanguagesListControl& List() { return m_list; }

private:
  void OnTreeProperties();
  void OnListProperties();
  CLanguagesTreeControl m_tree;
  CLanguagesListControl m_list;
};

class CLanguageCreationDictionariesPage : public CLanguagePropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_USE_USER = 1319,
    IDC_USER_LIST = 1353,
    IDC_USE_BUILTIN = 1382,
    IDC_OPEN_BUILTIN = 1383,
    IDC_OPEN_USER = 1384
  };
  explicit CLanguageCreationDictionariesPage(CLanguageCreationWizard* wizard);
  bool OnInitDialog() override;
  void DoUpdateUI() override;
  bool OnSetActive() override;
  bool SaveData() override;
  QString GetNextPageResourceName() override;
  void OnBuiltinClicked();
  void OnOpenBuiltin();
  void OnOpenUser();

private:
  bool m_wantBuiltin = true;
};

class CLanguageCreationRegExprPage : public CLanguagePropertyPage {
public:
  enum : Wex::UINT { IDC_EXPRESSION = 1387, IDC_SNIPPETS = 1388 };
  explicit CLanguageCreationRegExprPage(CLanguageCreationWizard* wizard);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool CanGoNext() override;
  bool SaveData() override;
  QString GetNextPageResourceName() override;

private:
  // Adds the letters the expression uses to sets 0, 5 and 6; asks first when the Alphabet page follows.
  void MergeUsedLetters(const class CRegularExpressionChecker& checker);
  Qel::CUnicodeString m_expression;
  int m_seenGeneration = -1;
  CExpressionsButton m_snippets{IDC_EXPRESSION};
};

class CLanguageCreationAlphabetPage : public CLanguagePropertyPage {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT { IDC_LETTERS = 1363, IDC_TABLE = 1364, IDC_ADVANCED = 1365 };
  explicit CLanguageCreationAlphabetPage(CLanguageCreationWizard* wizard);
  bool OnInitDialog() override;
  bool OnSetActive() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool CanGoNext() override;
  void CommitAlphabetEdit();
  void OnTable();
  void OnAdvanced();
  CLettersRichEdit& Letters() { return m_letters; }

private:
  CLettersRichEdit m_letters;
};

class CLanguageCreationGeneralPage : public CLanguagePropertyPage {
public:
  enum : Wex::UINT { IDC_NAME = 1358, IDC_DESCRIPTION = 1360, IDC_OPEN_PROPERTIES = 2007 };
  explicit CLanguageCreationGeneralPage(CLanguageCreationWizard* wizard);
  bool OnSetActive() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool OnWizardFinish() override;
  bool ShouldOpenProperties() const { return m_openProperties; }

private:
  bool m_openProperties = false;
};

class CLanguageCreationWizard : public Wex::CPropertySheet {
public:
  // type: the category of the list that asks (FormsController::TLanguageCategory).
  CLanguageCreationWizard(Wex::HWND parent, FormsController::IRecognitionLanguages* predefined,
                          FormsController::IDefinitionUserLanguages* userLanguages, int type);
  ~CLanguageCreationWizard() override;
  // ID_WIZFINISH when the language was made and committed.
  int DoModal() { return CPropertySheet::DoModal(m_parent); }
  Wex::HWND Create() { return CPropertySheet::Create(m_parent); }

  // The buttons, as a click does it.
  bool Next();
  void Back();
  bool Finish();
  void SetWizardButtons(int buttons);
  void EnableNext(bool enable);
  // Next as the shown page allows it.
  void UpdateNext();
  QPushButton* Button(Wex::UINT id) const;

  FormsController::ILanguage* GetCreatedLanguage() const { return m_created.Get(); }
  bool ShouldOpenProperties() const { return m_general->ShouldOpenProperties(); }
  bool IsGoingBack() const { return m_goingBack; }

  // The language's life: made afresh from the current choices, deleted, committed.
  void PrepareLanguage(uint16_t languageId, bool neutral);
  void DiscardLanguage();
  void CommitLanguage();
  bool IsNameInUse(const QString& name) const;
  bool IsAlphabetChosen() const { return m_locales->UsesAlphabet(); }
  bool HasCopy() const { return m_copy.has_value(); }
  // The editable copy of the made language; an internal error without one.
  FormsController::CFieldLanguage& Copy();
  // Grows each time a language is made, so that pages see a language they have not seen before.
  int Generation() const { return m_generation; }

  FormsController::IRecognitionLanguages* Predefined() const { return m_predefined.Get(); }
  FormsController::IDefinitionUserLanguages* UserLanguages() const { return m_userLanguages.Get(); }
  CLanguageIdSet& Regions() { return m_regions; }
  std::vector<Qel::CPtr<FormsController::ILanguage>>& Sources() { return m_sources; }
  QString& Name() { return m_name; }
  QString& Description() { return m_description; }
  CLanguageCreationLocalesPage* LocalesPage() const { return m_locales.get(); }
  CLanguageCreationSourcesPage* SourcesPage() const { return m_sourcesPage.get(); }
  CLanguageCreationDictionariesPage* DictionariesPage() const { return m_dictionaries.get(); }
  CLanguageCreationRegExprPage* RegExprPage() const { return m_regExpr.get(); }
  CLanguageCreationAlphabetPage* AlphabetPage() const { return m_alphabet.get(); }
  CLanguageCreationGeneralPage* GeneralPage() const { return m_general.get(); }

protected:
  QWidget* CreateDialogWidget(QWidget* parent) override;
  bool OnInitDialog() override;
  // The idle pass reaches the sheet only: the shown page's controls and Next follow from here.
  void DoUpdateUI() override;

private:
  QString MakeDefaultName() const;
  void ShowHeader();

  Wex::HWND m_parent;
  Qel::CPtr<FormsController::IRecognitionLanguages> m_predefined;
  Qel::CPtr<FormsController::IDefinitionUserLanguages> m_userLanguages;
  int m_type;
  Qel::CPtr<FormsController::ILanguage> m_created;
  std::optional<FormsController::CFieldLanguage> m_copy;
  QString m_name;
  QString m_description;
  std::vector<Qel::CPtr<FormsController::ILanguage>> m_sources;
  CLanguageIdSet m_regions;
  int m_generation = 0;
  std::vector<int> m_shown;
  bool m_goingBack = false;
  bool m_nextAllowed = true;
  QLabel* m_title = nullptr;
  QLabel* m_subtitle = nullptr;
  QLabel* m_headerImage = nullptr;
  std::unique_ptr<CLanguageCreationLocalesPage> m_locales;
  std::unique_ptr<CLanguageCreationSourcesPage> m_sourcesPage;
  std::unique_ptr<CLanguageCreationDictionariesPage> m_dictionaries;
  std::unique_ptr<CLanguageCreationRegExprPage> m_regExpr;
  std::unique_ptr<CLanguageCreationAlphabetPage> m_alphabet;
  std::unique_ptr<CLanguageCreationGeneralPage> m_general;
};
