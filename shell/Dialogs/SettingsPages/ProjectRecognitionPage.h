#pragma once
// The project's recognition page: the classification tree of the project's own batch type, whether its pages are
// recognised, and what makes a page count as empty. The tree is loaded and cleared at once; the rest waits for the
// sheet to apply.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineObjects.h"

// Registers the page under its catalogue name.
void RegisterProjectRecognitionPage();

class CProjectRecognitionPage : public CSettingsItemPage<FormsController::IProject> {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_RECOGNIZE = 2080,
    IDC_LOAD_CLASSIFICATION = 2083,
    IDC_CLEAR_CLASSIFICATION = 2151,
    IDC_EMPTY_PAGE_SETTINGS = 2152,
    IDC_CLASSIFICATION_NAME = 2195,
    IDC_CLASSIFICATION_TEXT = 2196,
    IDC_CLASSIFICATION_COUNT = 2197,
  };
  CProjectRecognitionPage();

  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool Apply() override;

  void ShowClassificationInfo();
  // Asks for a classification file and loads it.
  void OnLoadClassification();
  // Loads the file into the project's batch type when its classes are of use, or the user wants it anyway.
  void LoadClassificationFile(const Qel::CUnicodeString& path);
  bool IsClassificationUseful(const Qel::CUnicodeString& path);
  void OnClearClassification();
  void OnEmptyPageSettings();

  FormsController::IEmptyPageSettings* GetEmptyPageOptions() const { return m_emptyPage.Get(); }

private:
  FormsController::IProject& OnlyEditedProject() const;
  Qel::CPtr<FormsController::IBatchType> DefaultBatchType() const;

  bool m_recognize = true;
  Qel::CPtr<FormsController::IEmptyPageSettings> m_emptyPage;
};
