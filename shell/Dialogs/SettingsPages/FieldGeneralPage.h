#pragma once
// The General page of definition fields in the settings sheet: name, caption, note and five yes/no options of
// every selected field, with the icon of the kind of field. A selected block stands for its field, an instance
// for the field it repeats, a check mark inside a check-mark group for the group. Only one field at a time can be
// renamed, and not one laid out by a flexible description.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

#include <QIcon>

// Registers the page under its catalogue name.
void RegisterFieldGeneralPage();

// A field name is not empty and holds none of \ | / ? " [ ] : ; *.
bool IsValidFieldName(const Qel::CUnicodeString& name);

class CTemplateFieldGeneralPage : public CSettingsItemPage<FormsController::ITemplateNode> {
public:
  enum : Wex::UINT {
    IDC_NAME = 1263,
    IDC_CAPTION = 2031,
    IDC_NOTE = 1449,
    IDC_SINGLE_VALUE = 1264,
    IDC_IN_DATA_FORM = 1238,
    IDC_GENERAL_OPTION = 1218,
    IDC_TEXT_OPTION = 1842,
    IDC_DATA_OPTION = 1852,
    IDC_ICON = 1480,
  };
  static constexpr int MaxNameLength = 256;

  CTemplateFieldGeneralPage();

  // The field a selected object stands for on this page; none for anything else.
  static Qel::CPtr<FormsController::ITemplateNode> MapToField(Qel::IObject* selected);
  // The block kind whose icon a field shows (TTemplateBlockType).
  static int BlockKindOf(FormsController::ITemplateNode* field);
  static const char* IconKeyOf(int blockKind);

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  bool IsNameEditable() const { return m_nameEditable; }
  bool IsSameKind() const { return m_sameKind; }

private:
  int m_commonKind = 0;
  bool m_sameKind = true;
  Qel::CUnicodeString m_name;
  bool m_nameDefined = false;
  bool m_nameEditable = false;
  Qel::CUnicodeString m_caption;
  bool m_captionDefined = true;
  Qel::CUnicodeString m_note;
  bool m_noteDefined = true;
  bool m_textOptionEnabled = false;
  bool m_singleValueEnabled = false;
  bool m_dataOptionEnabled = false;
  bool m_singleValue = false, m_singleValueDefined = true;
  bool m_inDataForm = false, m_inDataFormDefined = true;
  bool m_generalOption = false, m_generalOptionDefined = true;
  bool m_textOption = false, m_textOptionDefined = true;
  bool m_dataOption = false, m_dataOptionDefined = true;
  QIcon m_icon;
};
