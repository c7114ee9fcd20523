// A definition's export profiles on a server project: what the export settings sheet writes on one station is
// what another station reads, the sheet offers no export flag there, and its undo reaches the server too.

#include "Dialogs/DocumentTemplateExportDialog.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "ExportOptions.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <gtest/gtest.h>

#include "ServerStation.h"

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

Qel::CPtr<IServerConnection> ExportProfileStation(const QString& address) {
  return QvServerTest::StationAs(address, "tomke", "tomke-pass");
}

class ServerInsideExportProfiles : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterExportClasses();
    QvServerTest::Admin();
    static bool users = [] {
      QvServerTest::Admin().ExecScript("CREATE ROLE tomke LOGIN PASSWORD 'tomke-pass' IN ROLE qv_setup;");
      return true;
    }();
    (void)users;
  }
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

QStringList ServerProfileNames(IDocumentTemplate* definition) {
  QStringList names;
  Qel::CPtr<IExportProfiles> profiles = definition->GetExportProfiles();
  for (int i = 0; i < profiles->GetCount(); ++i)
    names << profiles->GetAt(i)->GetName().Q() + (profiles->GetAt(i)->IsEnabled() ? "" : " (off)");
  return names;
}

}  // namespace

TEST_F(ServerInsideExportProfiles, WhatTheSheetWritesReachesAnotherStationAndSoDoesTheUndo) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Exports", 0);
  {
    Qel::CPtr<IDocumentTemplate> invoice = local->GetDocumentDefinitions()->AddNew("Invoice");
    auto ledger = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
    ledger->SetName("Ledger");
    ledger->SetCritical(true);
    invoice->GetExportProfiles()->Insert(-1, ledger.Get());
  }
  const QString address =
      local->UploadToServer(ExportProfileStation(QStringLiteral("postgresql://localhost:%1/qvserver")
                                                     .arg(qEnvironmentVariableIntValue("PGPORT")))
                                .Get(),
                            "Exports")
          .Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(ExportProfileStation(address).Get());
  Qel::CPtr<IDocumentTemplate> invoice = station->GetDocumentDefinitions()->GetAt(0);
  EXPECT_EQ(ServerProfileNames(invoice.Get()), QStringList{"Ledger"});
  {
    CDocumentTemplateExportDialog sheet(invoice.Get(), invoice->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    CDocumentTemplateExportSettingsPage& page = sheet.GetPage();
    EXPECT_TRUE(page.IsServerProject());
    EXPECT_FALSE(page.GetDlgItem(CDocumentTemplateExportSettingsPage::IDC_EXPORT_FLAG)->isVisibleTo(
        page.GetSafeHwnd()));
    auto archive = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_ImageFile);
    archive->SetName("Archive");
    page.GetProfiles().emplace_back(archive.Get());
    page.GetList().Refresh();
    page.GetList().ToggleFlag(1, CExportOptionsListCtrl::kEnabledColumn);
    sheet.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  }
  EXPECT_TRUE(boxes.Records().empty());

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(ExportProfileStation(address).Get());
  EXPECT_EQ(ServerProfileNames(reader->GetDocumentDefinitions()->GetAt(0).Get()),
            (QStringList{"Ledger", "Archive (off)"}));
  reader->CloseProject();

  invoice->GetUndoStack()->Undo();
  EXPECT_EQ(ServerProfileNames(invoice.Get()), QStringList{"Ledger"});
  reader->OpenServerProject(ExportProfileStation(address).Get());
  EXPECT_EQ(ServerProfileNames(reader->GetDocumentDefinitions()->GetAt(0).Get()), QStringList{"Ledger"});
  reader->CloseProject();
  invoice.Release();
  station->CloseProject();
}

}  // namespace QV_FILE_NS
