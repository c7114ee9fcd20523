#pragma once
// The content settings of the data type the page edits: its languages (one, or several for plain text), whether the
// field's recognition language is built from the data type (general content) or is a preset the user picks (custom
// content), what the content kind offers (dictionaries for text, what a date shows) and the format (whole numbers,
// the order of a date's parts). Three placeholders take the panes that fit the current choice; all edit a clone of
// the page's settings, which replaces the page's object on OK.

#include "DataTypes/DataTypeSettings.h"
#include "Dialogs/DataTypePage/CustomLanguageList.h"
#include "Views/ContainerDialog.h"

#include "WexDialog.h"

#include <functional>
#include <map>
#include <memory>

class CTextFieldDataTypePage;
class CContentSettingsDialog;

using CSettingsOwner = std::unique_ptr<DataTypes::CDataTypeSettings>;

// ---- language panes

class CSingleLanguageControlDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_LANGUAGE = 2022, IDC_SHOW_ALL = 2104 };
  CSingleLanguageControlDialog(CContentSettingsDialog* parent, CSettingsOwner* settings);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnShowAllClicked();
  void OnLanguageChanged();
  bool IsShowingAll() const { return m_showAll; }

private:
  void Fill();
  CContentSettingsDialog* m_parent;
  CSettingsOwner* m_settings;
  bool m_showAll = true;
  uint16_t m_current = 0;
};

class CMultiLanguageControlDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_LOCALES_TEXT = 2037, IDC_CHOOSE = 2029 };
  CMultiLanguageControlDialog(CContentSettingsDialog* parent, CSettingsOwner* settings, int fieldCount);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void UpdateLocalesText();
  void OnChooseRegions();

private:
  CContentSettingsDialog* m_parent;
  CSettingsOwner* m_settings;
  int m_fieldCount;
};

// ---- format panes

class CEmptyFormatConstraintsDialog : public Wex::CDialog {
public:
  CEmptyFormatConstraintsDialog() : CDialog("IDD_SH_PROP_TEXT_TYPE_FORMAT_EMPTY_CONSTRAINTS") {}
};

class CNumberFormatConstraintsDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_INTEGER = 2011 };
  CNumberFormatConstraintsDialog(CContentSettingsDialog* parent, DataTypes::CNumberDataTypeSettings* number,
                                 DataTypes::CTextDataTypeSettings* text);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  CContentSettingsDialog* m_parent;
  DataTypes::CNumberDataTypeSettings* m_number;
  DataTypes::CTextDataTypeSettings* m_text;
};

class CDateFormatConstraintsDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_ORDER = 2042 };
  CDateFormatConstraintsDialog(CContentSettingsDialog* parent, DataTypes::CDateTimeDataTypeSettings* date);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  CContentSettingsDialog* m_parent;
  DataTypes::CDateTimeDataTypeSettings* m_date;
};

// ---- content panes

class CEmptyContentDialog : public Wex::CDialog {
public:
  CEmptyContentDialog() : CDialog("IDD_SH_PROP_TEXT_TYPE_EMPTY") {}
};

class CTextTextTypeDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_BUILTIN_DICTIONARY = 1633, IDC_USER_DICTIONARY = 2046, IDC_EDIT_DICTIONARY = 2047 };
  CTextTextTypeDialog(CContentSettingsDialog* parent, DataTypes::CTextDataTypeSettings* text, uint16_t languageId,
                      bool special);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnBoxClicked();
  void OnEditDictionary();

private:
  CContentSettingsDialog* m_parent;
  DataTypes::CTextDataTypeSettings* m_text;
  uint16_t m_languageId;
  bool m_special;
};

class CDateTextTypeDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_MONTH_NAME = 1990, IDC_WEEKDAY = 1991, IDC_TIME = 1992 };
  CDateTextTypeDialog(CContentSettingsDialog* parent, DataTypes::CDateTimeDataTypeSettings* date, uint16_t languageId);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void OnBoxClicked();

private:
  void WriteBack();
  CContentSettingsDialog* m_parent;
  DataTypes::CDateTimeDataTypeSettings* m_date;
  uint16_t m_languageId;
  bool m_monthName = true, m_weekday = false, m_time = false;
  bool m_monthNameDefined = true, m_weekdayDefined = true, m_timeDefined = true;
};

// A preset recognition language chosen for the field. The list offers the presets of the content kind from the
// definition's and the project's languages; making, changing and deleting user languages is the language list's
// (see the seam in CustomLanguageCommands).
class CCustomDataTypeDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_LANGUAGES = 1168, IDC_DELETE = 1167, IDC_CREATE = 40072, IDC_PROPERTIES = 40077 };
  // Commands of the list's context menu.
  enum : Wex::UINT { ID_RENAME = 40402, ID_DELETE = 57632, ID_PROPERTIES = 40037 };
  CCustomDataTypeDialog(CContentSettingsDialog* parent, uint16_t languageId, int listKind,
                        DataTypes::CDataTypeSettings* settings);
  ~CCustomDataTypeDialog() override;
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool OnCommand(Wex::WPARAM wParam, Wex::LPARAM lParam) override;
  bool OnNotify(Wex::WPARAM wParam, Wex::LPARAM lParam, Wex::LRESULT* result) override;
  // The content type of the languages a list kind offers.
  static int ContentTypeOfListKind(int listKind);
  // The language list with its commands; null when no maker is installed.
  ICustomLanguageList* LanguageList() const { return m_list.get(); }
  void OnCreate();
  void OnProperties();
  void OnRename();
  void OnDelete();
  // A field of the definition, outside those the page edits, that reads the language of the name or a compound
  // user language made of it; null when none does.
  Qel::CPtr<FormsController::ITemplateNode> FindFieldUsingLanguage(const QString& name) const;

private:
  void Fill();
  void TakeSelection();
  std::unique_ptr<ICustomLanguageList> m_list;
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
  CContentSettingsDialog* m_parent;
  uint16_t m_languageId;
  int m_listKind;
  DataTypes::CDataTypeSettings* m_settings;
  std::vector<DataTypes::CFieldLanguage> m_offered;
  bool m_initialised = false;
};

// ---- the container

class CContentSettingsDialog : public CContainerDialog {
public:
  enum : Wex::UINT {
    IDC_CONTENT_CHOICE = 2081,
    IDC_LANGUAGE_PANE = 2064,
    IDC_FORMAT_PANE = 2043,
    IDC_CONTENT_PANE = 2036,
    IDC_DESCRIPTION = 2056,
  };
  enum : int { Choice_General = 0, Choice_Custom = 1, Choice_Undefined = 2 };

  CContentSettingsDialog(CTextFieldDataTypePage* page, CSettingsOwner* settings, int contentKind);
  int DoModal();
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

  void UpdateDescription();
  void OnLocalesChanged();
  void OnContentChoiceChanged();
  void SetCancelCaptionToClose();
  int GetChoice() const { return m_choice; }
  DataTypes::CDataTypeSettings& Settings() const;
  Wex::CDialog* Pane(Wex::UINT placeholder) const;
  CTextFieldDataTypePage* GetPage() const { return m_page; }

private:
  void SetPane(Wex::UINT placeholder, std::unique_ptr<Wex::CDialog> pane);
  void RebuildContentPane();

  CTextFieldDataTypePage* m_page;
  CSettingsOwner* m_settings;
  int m_kind;
  int m_choice;
  std::map<Wex::UINT, std::unique_ptr<Wex::CDialog>> m_panes;
};
