#pragma once
// The project's workflow settings: the full set on the stations of the distributed product, the few that matter
// to a stand-alone project on the administrator's and operator's stations. Both edit a copy of the workflow
// record of the project's own batch type and write it back whole when the sheet applies. On a server project the
// full page also shows and sets the project's queues there (the stages its work passes through), which the server
// takes from set-up users and administrators only.

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineObjects.h"
#include "EngineServer.h"

// Registers the workflow pages under their catalogue names.
void RegisterProjectWorkflowPages();

class CProjectWorkflowPage : public CSettingsItemPage<FormsController::IProject> {
public:
  enum : Wex::UINT {
    IDC_MODE = 2252,
    IDC_STAGE_FIRST = 2132,  // to 2135: bits 0 to 3 of the stage flags
    IDC_NUMBER_SWITCH = 2130,
    IDC_NUMBER = 2131,
    IDC_FIRST_OPTION = 2136,
    IDC_BATCH_CHECK_STAGE = 2126,
    IDC_THIRD_OPTION = 1901,
    IDC_STAGES_LABEL = 2255,
    IDC_NUMBER_LABEL = 2254,
  };
  CProjectWorkflowPage();

  bool AcceptsSelection(const CSettingsObjects& objects) override;
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool Apply() override;

  const FormsController::TWorkflowSettings& GetSettings() const { return m_settings; }

protected:
  CProjectWorkflowPage(const Qel::CUnicodeString& dialogName);
  // The station this program runs as (an administrator's when none is set).
  static int StationType();
  Qel::CPtr<FormsController::IBatchType> DefaultBatchType() const;
  // Whether the sheet's batch-check page (or, without one, the stored stage) has the batch check on.
  bool IsBatchCheckOn() const;
  // The task service of the edited project when it is the main window's project on a server; null otherwise.
  Qel::CPtr<FormsController::IServerTaskManager> ServerTasks() const;

  FormsController::TWorkflowSettings m_settings;
};

class CStandAloneProjectWokflowPage : public CProjectWorkflowPage {
public:
  CStandAloneProjectWokflowPage();

  bool AcceptsSelection(const CSettingsObjects& objects) override;
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
};
