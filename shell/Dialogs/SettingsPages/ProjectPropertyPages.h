#pragma once
// The pages of the settings sheet for the project: its name and texts, and how images imported into batches of
// no batch type are separated into documents and turned.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineObjects.h"

#include <QIcon>

// Registers the project pages under their catalogue names.
void RegisterProjectPropertyPages();

// A project name passes the names test of every object (Shared/ObjectNames.h).
bool IsValidProjectName(const Qel::CUnicodeString& name);

// The project's name and free texts, and the quality its images are kept in.
class CProjectGeneralPage : public CSettingsItemPage<FormsController::IProject> {
public:
  enum : Wex::UINT {
    IDC_ICON = 1033,
    IDC_NAME = 1611,
    IDC_INFO = 1367,
    IDC_FIRST_TEXT = 1613,
    IDC_SPARE_TEXT = 2090,
    IDC_SECOND_TEXT = 2092,
    IDC_QUALITY = 2374,
  };
  CProjectGeneralPage();

  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  bool SaveData() override;

private:
  Qel::CUnicodeString m_name, m_info, m_firstText, m_secondText;
  std::intptr_t m_quality = 2;
  QIcon m_icon;
};

// How the images of an import into a batch of no batch type become documents and whether they are turned: the
// project's own batch type, edited on a copy of its options until the sheet applies.
class CProjectImagesPreprocessingPage : public CSettingsItemPage<FormsController::IProject> {
public:
  enum : Wex::UINT {
    IDC_SEPARATOR_PAGES = 1823,
    IDC_DOCUMENT_PER_FILE = 1909,
    IDC_DOCUMENT_PER_PAGE = 1910,
    IDC_SEPARATOR_KIND = 1912,
    IDC_KEEP_SEPARATORS = 2012,
    IDC_ROTATE = 1494,
    IDC_ROTATION = 1495,
  };
  CProjectImagesPreprocessingPage();

  bool OnInitDialog() override;
  void LoadFromObjects() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool SaveData() override;
  bool Apply() override;

private:
  Qel::CPtr<FormsController::IImageLoadingOptions> m_loading;
  Qel::CPtr<FormsController::IImageGroupingOptions> m_grouping;
};
