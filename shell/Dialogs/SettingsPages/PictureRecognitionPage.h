#pragma once
// The Recognition page of picture fields in the settings sheet: the one yes/no option of their reading. A block
// stands for its field, an instance for the field it repeats.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"

// Registers the page under its catalogue name.
void RegisterPictureFieldRecognitionPage();

class CPictureFieldRecognitionPage : public CSettingsItemPage<FormsController::ITemplateNode> {
public:
  enum : Wex::UINT { IDC_OPTION = 1945 };

  CPictureFieldRecognitionPage();

  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::ITemplateNode* field) override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool Apply() override;

private:
  bool m_option = false;
  bool m_optionDefined = true;
};
