// A definition's export profiles on a server project: what the export settings sheet writes on one station is
// what another station reads, the sheet offers no export flag there, and its undo reaches the server too.

#include "BatchExport.h"
#include "Dialogs/DocumentTemplateExportDialog.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportSummaryPanes.h"
#include "EnginePageSource.h"
#include "FileNameTemplate.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "ExportOptions.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QDir>
#include <QDirIterator>
#include <QImage>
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

// Pages imported on a server project keep the folder they came from, for every station, and the hot-folder layout
// recreates it below the export folder; the definition's export sheet summarises a database profile there too.
TEST_F(ServerInsideExportProfiles, ImportedPagesKeepTheirFolderForEveryStationAndTheLayoutRecreatesIt) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Folders", 0);
  {
    Qel::CPtr<IDocumentTemplate> invoice = local->GetDocumentDefinitions()->AddNew("Invoice");
    auto ledger = Qel::CheckedCast<IDatabaseExportOptions>(
        ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_Database));
    ledger->SetName("Ledger");
    ledger->SetConnectionString("Provider=QSQLITE;Database=/srv/ledger.sqlite");
    ledger->SetSchema("main");
    invoice->GetExportProfiles()->Insert(-1, ledger.Get());
  }
  const QString address =
      local->UploadToServer(ExportProfileStation(QStringLiteral("postgresql://localhost:%1/qvserver")
                                                     .arg(qEnvironmentVariableIntValue("PGPORT")))
                                .Get(),
                            "Folders")
          .Q();
  local->CloseProject();

  const QString chosen = QvTest::NewTempDir();
  for (const char* folder : {"North", "South"}) {
    QDir().mkpath(chosen + "/" + folder);
    QImage page(120, 80, QImage::Format_Grayscale8);
    page.fill(200);
    ASSERT_TRUE(page.save(chosen + "/" + folder + "/" + (QString(folder) == "North" ? "c.png" : "d.png")));
  }
  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(ExportProfileStation(address).Get());
  station->GetBatches()->AddNew("Incoming")->AddImageFiles({chosen + "/North/c.png", chosen + "/South/d.png"}, nullptr,
                                                          nullptr, nullptr, 0);

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(ExportProfileStation(address).Get());
  const Qel::CPtr<IBatch> batch = reader->GetBatches()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  QStringList kept;
  for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) {
    documents.Add(batch->GetDocuments()->GetAt(i));
    kept << documents[i]->GetName().Q() + ":" + GetPageImportSubfolder(*documents[i]->GetPages()->GetAt(0)).Q();
  }
  EXPECT_EQ(kept, (QStringList{"c:North", "d:South"}));
  const auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  options->SetFileFormat(DFF_Csv);
  options->SetFileGrouping(2);
  options->SetExistingFileAction(EFA_Rewrite);
  options->GetFileNaming()->SetTemplate(Export::FileNameTag(Export::FNT_ImportSubfolder) + "\\" +
                                        Export::FileNameTag(Export::FNT_SourceFile));
  const QString out = QvTest::NewTempDir();
  options->SetFolder(out);
  Export::ExportBatchData(*options, *batch, documents, {{"Name", 1}});
  QStringList files;
  QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(out).relativeFilePath(it.next());
  files.sort();
  EXPECT_EQ(files, (QStringList{"North/c.csv", "South/d.csv"}));
  for (const auto& document : documents) EXPECT_TRUE(document->IsExported()) << document->GetName().Q().toStdString();

  {
    Qel::CPtr<IDocumentTemplate> invoice = reader->GetDocumentDefinitions()->GetAt(0);
    CDocumentTemplateExportDialog sheet(invoice.Get(), invoice->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    CDocumentTemplateExportSettingsPage& page = sheet.GetPage();
    page.GetList().SelectRow(0);
    auto* pane = dynamic_cast<CDocumentTemplateExportToDBDialog*>(
        page.GetNestedDialog(CDocumentTemplateExportSettingsPage::IDC_PLACEHOLDER));
    ASSERT_TRUE(pane);
    EXPECT_EQ(pane->GetDlgItemText(1002).Q(), Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SCHEMA", "main").Q());
  }
  reader->CloseProject();
  station->CloseProject();
}

}  // namespace QV_FILE_NS
