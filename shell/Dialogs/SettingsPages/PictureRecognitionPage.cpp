/*
 * Lets one check box edit a yes/no option of all selected picture fields together. LoadFromObjects
 * reads the option and notes whether the fields agree, DoDataExchange passes value and agreement
 * to and from the box, and Apply writes the option back only when it is decided.
 */
#include "Dialogs/SettingsPages/PictureRecognitionPage.h"

#include "Dialogs/Settings/RecognitionPageTemplates.h"
#include "EngineFieldSettings.h"

#include "QelError.h"
#include "QelMessage.h"
#include "WexApp.h"

using namespace FormsController;
using namespace Wex;

namespace {

inline constexpr const char* PicturePageName = "Pellomar.Shell.PictureFieldRecognitionPageName";

// Missing settings raise an internal error, so callers can use the result directly.
Qel::CPtr<ITemplateNodeSettings> PictureSettingsOf(ITemplateNode* field) {
  Qel::CPtr<ITemplateNodeSettings> settings = GetTemplateNodeSettings(field);
  if (!settings) Qel::GenerateInternalError();
  return settings;
}

}  // namespace

void RegisterPictureFieldRecognitionPage() {
  if (!Qel::IsRegisteredClassName(PicturePageName))
    Qel::RegisterCreateObjectFunction(PicturePageName,
                                      [] { return static_cast<Qel::IObject*>(new CPictureFieldRecognitionPage); });
}

CPictureFieldRecognitionPage::CPictureFieldRecognitionPage()
    : CSettingsItemPage<ITemplateNode>("IDD_SH_PROP_PICTURE_RECOGNITION") {}

// Anything that does not lead to a picture field gives an empty result.
Qel::CPtr<Qel::IObject> CPictureFieldRecognitionPage::GetEditedObject(Qel::IObject* selected) {
  const Qel::CPtr<ITemplateNode> field = FieldOfSelectedObject(selected);
  if (!field || field->GetType() != TNT_Picture) return {};
  return Qel::CPtr<Qel::IObject>(field.Get());
}

Qel::CPtr<Qel::IObject> CPictureFieldRecognitionPage::GetNotifySource(ITemplateNode* field) {
  return FieldNotifySource(field);
}

void CPictureFieldRecognitionPage::LoadFromObjects() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) Qel::GenerateInternalError();
  // The first field supplies the value and the others are compared with it; one difference is
  // enough to make the option undecided.
  m_option = PictureSettingsOf(fields[0].Get())->GetPictureOption();
  m_optionDefined = true;
  for (const Qel::CPtr<ITemplateNode>& field : fields)
    if (PictureSettingsOf(field.Get())->GetPictureOption() != m_option) m_optionDefined = false;
}

void CPictureFieldRecognitionPage::DoDataExchange(CDataExchange& dx) {
  ExchangeMultiCheck(dx, IDC_OPTION, m_option, m_optionDefined);
}

bool CPictureFieldRecognitionPage::Apply() {
  const Qel::CArray<Qel::CPtr<ITemplateNode>>& fields = GetEditedObjects();
  if (fields.IsEmpty()) return true;
  // SaveData must come first, since it brings the state of the box into m_option and
  // m_optionDefined.
  if (!ValidateData() || !SaveData()) return false;
  const CWaitCursor wait(Qel::GetMessageText("MSG_SH_TEMPLATE_BLOCK_SAVE"));
  try {
    // An undecided box writes nothing, so each field keeps its own option.
    if (m_optionDefined)
      for (const Qel::CPtr<ITemplateNode>& field : fields) PictureSettingsOf(field.Get())->SetPictureOption(m_option);
    return true;
  } catch (const Qel::CInternalError&) {
    throw;
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
    return false;
  }
}
