#pragma once
// The fonts of a definition's data form and the format of a label of the form: a face from the fonts installed
// and a size in points, for one or several objects; a label's text for one.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDefinitions.h"
#include "EngineForms.h"

#include <QStringList>
#include <vector>

// The faces the display offers, each once, sorted; a face the list lacks is added where it is shown.
QStringList InstalledFontFaces();
// The sizes the size boxes offer: 6 … 72 points.
const std::vector<int>& StandardFontSizes();
// The face and size an unset font is shown with.
QString DefaultFormFontFace();
inline constexpr int DefaultFormFontSize = 10;

class CDocumentTemplateFormPage : public CSettingsItemPage<FormsController::IDocumentTemplate> {
public:
  enum : Wex::UINT { IDC_FACE_1 = 1645, IDC_FACE_2 = 1646, IDC_SIZE_1 = 1647, IDC_SIZE_2 = 1648 };
  CDocumentTemplateFormPage();
  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  void LoadFromObjects() override;
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool Apply() override;

private:
  struct CFontValue {
    QString face;
    bool faceDefined = true;
    int size = DefaultFormFontSize;
    bool sizeDefined = true;
  };
  CFontValue m_fonts[2];
  CFontValue m_shown[2];
};

class CLabelBoxControlFormatPage : public CSettingsItemPage<FormsController::IFormControl> {
public:
  enum : Wex::UINT { IDC_TEXT = 1263, IDC_FACE = 1819, IDC_SIZE = 1818, IDC_ICON = 1772 };
  CLabelBoxControlFormatPage();
  Qel::CPtr<Qel::IObject> GetEditedObject(Qel::IObject* selected) override;
  Qel::CPtr<Qel::IObject> GetNotifySource(FormsController::IFormControl* control) override;
  void LoadFromObjects() override;
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

private:
  Qel::CUnicodeString m_text;
  bool m_textDefined = true;
  QString m_face;
  bool m_faceDefined = true;
  int m_size = DefaultFormFontSize;
  bool m_sizeDefined = true;
  QString m_shownFace;
  int m_shownSize = DefaultFormFontSize;
};
