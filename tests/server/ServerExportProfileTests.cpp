// A definition's export profiles on a server project: what the export settings sheet writes on one station is
// what another station reads, the sheet offers no export flag there, and its undo reaches the server too. A
// web-service profile's export marks on the server what the service confirmed, as another station reads it.

#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportWizard.h"
#include "Dialogs/Export/ExportSummaryPanes.h"
#include "EnginePageSource.h"
#include "FileNameTemplate.h"
#include "BatchExport.h"
#include "Dialogs/Export/DocumentTemplateExportDialog.h"
#include "Dialogs/Export/WebServiceOptions.h"
#include "EngineDefinitions.h"
#include "EngineExport.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "ExportOptions.h"
#include "QelError.h"
#include "QelMessage.h"
#include "TestSupport.h"
#include "WebService.h"
#include "WebServiceTestServer.h"
#include "DatabaseExport.h"
#include "EngineDocumentTree.h"
#include "FieldMapper.h"
#include "ModalAnswer.h"
#include "WexApp.h"
#include "server/PgConnection.h"

#include <QImage>
#include <QDirIterator>
#include <QDir>
#include <QComboBox>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Connects as the one set-up user of these tests. Before the upload the address is the server's,
// afterwards the project's as returned by the upload. Separate calls stand for separate stations.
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
    QvServerTest::MakeLogins({{"tomke", "qv_setup"}});
  }
  // Collects the message boxes that the dialogs raise, so a test can require that there were none.
  Qel::CScriptedMessageHandler boxes;
  // Declared after the handler it points to, so it is constructed later and destroyed earlier, and
  // the handler in use does not dangle.
  Qel::CMessageHandlerSwitcher use{&boxes};
};

// Lists the definition's profiles in their stored order and adds " (off)" to a disabled one, so a
// single comparison covers names, order and the enabled flag, as in "Ledger" followed by "Archive
// (off)".
QStringList ServerProfileNames(IDocumentTemplate* definition) {
  QStringList names;
  Qel::CPtr<IExportProfiles> profiles = definition->GetExportProfiles();
  for (int i = 0; i < profiles->GetCount(); ++i)
    names << profiles->GetAt(i)->GetName().Q() + (profiles->GetAt(i)->IsEnabled() ? "" : " (off)");
  return names;
}

}  // namespace

// Two open copies of one server project play the stations. The first edits through the sheet and
// stays open for the undo, while the second opens the project anew for each look.
TEST_F(ServerInsideExportProfiles, WhatTheSheetWritesReachesAnotherStationAndSoDoesTheUndo) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Exports", 0);
  {
    // The inner block lets go of the definition before the local project is uploaded and closed.
    Qel::CPtr<IDocumentTemplate> invoice = local->GetDocumentDefinitions()->AddNew("Invoice");
    auto ledger = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_DataFile);
    ledger->SetName("Ledger");
    ledger->SetCritical(true);
    invoice->GetExportProfiles()->Insert(-1, ledger.Get());
  }
  const QString address =
      local->UploadToServer(ExportProfileStation(QvServerTest::ServerAddress()).Get(), "Exports").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(ExportProfileStation(address).Get());
  Qel::CPtr<IDocumentTemplate> invoice = station->GetDocumentDefinitions()->GetAt(0);
  EXPECT_EQ(ServerProfileNames(invoice.Get()), QStringList{"Ledger"});
  {
    // The sheet gets the definition's own undo stack, and the undo further down takes back what
    // was written here.
    CDocumentTemplateExportDialog sheet(invoice.Get(), invoice->GetUndoStack().Get());
    // Create makes the sheet without running it modally, so the test goes on and can work on its
    // page directly.
    ASSERT_TRUE(sheet.Create(nullptr));
    CDocumentTemplateExportSettingsPage& page = sheet.GetPage();
    EXPECT_TRUE(page.IsServerProject());
    // isVisibleTo asks whether the control would show if the page did. A plain visibility test
    // would also be false when the page itself is not on screen, and would prove nothing.
    EXPECT_FALSE(
        page.GetDlgItem(CDocumentTemplateExportSettingsPage::IDC_EXPORT_FLAG)->isVisibleTo(page.GetSafeHwnd()));
    auto archive = ExportSettings::CreateDefaultExportOptions(ExportSettings::ET_ImageFile);
    archive->SetName("Archive");
    // The new profile goes straight into the page's collection, so the list has to be refreshed
    // before its row can be used.
    page.GetProfiles().emplace_back(archive.Get());
    page.GetList().Refresh();
    // Ledger is row 0 and the added Archive is row 1. Toggling the enabled column switches Archive
    // off, which gives the flag a value to carry to the server.
    page.GetList().ToggleFlag(1, CExportOptionsListCtrl::kEnabledColumn);
    // Sends the command that a press of OK would send, so the sheet stores its profiles by its
    // usual way.
    sheet.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  }
  EXPECT_TRUE(boxes.Records().empty());

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(ExportProfileStation(address).Get());
  EXPECT_EQ(ServerProfileNames(reader->GetDocumentDefinitions()->GetAt(0).Get()),
            (QStringList{"Ledger", "Archive (off)"}));
  // The reader is closed here and opened again after the undo, so its second look is read from the
  // server and not from what it had already loaded.
  reader->CloseProject();

  // One undo step must take back the whole edit made in the sheet, the added profile together with
  // its flag.
  invoice->GetUndoStack()->Undo();
  EXPECT_EQ(ServerProfileNames(invoice.Get()), QStringList{"Ledger"});
  reader->OpenServerProject(ExportProfileStation(address).Get());
  EXPECT_EQ(ServerProfileNames(reader->GetDocumentDefinitions()->GetAt(0).Get()), QStringList{"Ledger"});
  reader->CloseProject();
  // The definition belongs to the station's project, so its handle is released before that project
  // is closed.
  invoice.Release();
  station->CloseProject();
}

// A web-service profile of the definition, uploaded with the project, exports the server's batch from a station:
// what the service confirmed is marked on the server, a failure midway leaves the documents before it marked and
// the rest not, and a second station reads exactly that. The export is run as the program runs it (the engine on
// this thread, each call to the service on a worker while the window waits).
TEST_F(ServerInsideExportProfiles, AWebServiceExportMarksOnTheServerWhatTheServiceConfirmed) {
  QvTest::CWebServiceTestServer service;
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Uploads", 0);
  {
    Qel::CPtr<IDocumentTemplate> invoice = local->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = invoice->GetTemplateNodes();
    // Uses the definition's first section if it has one and creates a section if not, so the field
    // has a parent either way.
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    const Qel::CPtr<ITemplateNode> title = head->GetChildNodes()->CreateNode(TNT_Text, "Title");
    const auto web = Qel::CreateObject<ISharePointExportOptions>("Pellomar7Controller.SharePointExportOptions");
    web->SetName("Library");
    web->SetServerUrl(Qel::CUnicodeString(service.Url()));
    web->SetUserName(Qel::CUnicodeString(service.Options().user));
    // The test service shows a certificate of its own, so the profile has to name the file by
    // which it is trusted.
    ConnectionOptions(*web).SetCertificateFile(
        Qel::CUnicodeString(QvTest::CWebServiceTestServer::TrustedCertificate()));
    ConnectionOptions(*web).SetLibrary("lib-docs");
    web->SetFolder(Qel::CUnicodeString(service.Url() + "/sites/Documents/Reports"));
    web->GetImageOptions()->SetFormat(EIF_Tif);
    // The uploaded file is named after the page's source picture. With the TIFF format set above,
    // third.png is sent as third.tif.
    web->GetFileNaming()->SetTemplate("<Source file>");
    const Qel::CPtr<IFieldMapping> entry = web->GetFieldMappings()->AddNew();
    // The mapping holds a reference to the field, not its name, and the "Title" value checked on
    // the service at the end shows that it still resolves after the upload to the server.
    entry->SetField(Qel::QueryInterface<IPersistentObject>(title)->GetReference().Get());
    entry->SetTarget("Title");
    invoice->GetExportProfiles()->Insert(-1, web.Get());
    Qel::CPtr<IBatch> batch = local->GetBatches()->AddNew("Monday");
    const QStringList names{"first", "second", "third", "fourth"};
    // The pictures are added one per call, so the document at index i is the one just created from
    // names[i]. That ties the failure at "third" to the third document.
    for (int i = 0; i < names.size(); ++i) {
      QImage page(120, 80, QImage::Format_RGB32);
      page.fill(QColor(40 * i, 200, 100));
      const QString file = folder + "/" + names[i] + ".png";
      ASSERT_TRUE(page.save(file));
      Qel::CArray<Qel::CUnicodeString> files;
      files.Add(Qel::CUnicodeString(file));
      batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
      const Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(i);
      // The template is assigned first, because the value set next is addressed by the id of a
      // field of that template.
      document->SetTemplate(invoice.Get(), 0, 0);
      document->SetFieldValue(title->GetId(), "Title " + names[i], FVT_Text, true, {});
    }
  }
  const QString address =
      local->UploadToServer(ExportProfileStation(QvServerTest::ServerAddress()).Get(), "Uploads").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(ExportProfileStation(address).Get());
  const Qel::CPtr<IBatch> batch = station->GetBatches()->GetAt(0);
  const auto profile = Qel::QueryInterface<ISharePointExportOptions>(
      station->GetDocumentDefinitions()->GetAt(0)->GetExportProfiles()->GetAt(0));
  ASSERT_TRUE(profile) << "the web-service profile came back from the server";
  // Exports with a new connection per call and returns "key|message" for an engine error or an
  // empty string for success. The password is put into the settings here, as the profile above was
  // given only a user name.
  const auto exportDocuments = [&](const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
    Export::CWebServiceConnection connection;
    Export::CWebServiceSettings settings = Export::WebServiceSettings(*profile);
    settings.password = service.Options().password;
    connection.SetSettings(settings);
    QString failure;
    try {
      Export::ExportDocumentsToWebService(
          *profile, connection, *batch, documents, {},
          [](const std::function<void()>& call) { ExportSettings::ServiceCall(nullptr, call); });
    } catch (const Qel::CError& error) {
      failure = error.Key().Q() + "|" + error.GetMessageText().Q();
    }
    return failure;
  };
  // What another station reads of the marks, from its own connection.
  const auto marksOnTheServer = [&] {
    // Opens the project anew for each reading, so the marks come from the server. The result has
    // one character per document in batch order, "x" for exported and "-" for not.
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(ExportProfileStation(address).Get());
    QString marks;
    const Qel::CPtr<IBatchDocuments> documents = reader->GetBatches()->GetAt(0)->GetDocuments();
    for (int i = 0; i < documents->GetCount(); ++i) marks += documents->GetAt(i)->IsExported() ? "x" : "-";
    reader->CloseProject();
    return marks;
  };
  Qel::CArray<Qel::CPtr<IDocument>> all;
  for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) all.Add(batch->GetDocuments()->GetAt(i));
  // Fatal because the indexes 2 and 3 are used further down.
  ASSERT_EQ(all.GetSize(), 4);

  // The third upload is refused: the two before it stay marked, it and the fourth are not.
  service.Set("fail_upload_at", "3");
  // Uploads one and two succeed before the refusal ends the run, so the marks must have been
  // written document by document and not at the end.
  const QString failure = exportDocuments(all);
  EXPECT_TRUE(failure.startsWith("MSG_EXP_WEB_DOCUMENT_FAILED|")) << failure.toStdString();
  // The message has to name the document at fault, so that a user can tell where a batch stopped.
  EXPECT_TRUE(failure.contains("third")) << failure.toStdString();
  EXPECT_EQ(service.StoredCount(), 2);
  EXPECT_EQ(marksOnTheServer(), "xx--");

  // The rest goes once the service takes it: every document marked, and only the two left were sent again.
  service.Set("fail_upload_at", "0");
  Qel::CArray<Qel::CPtr<IDocument>> rest;
  rest.Add(all[2]);
  rest.Add(all[3]);
  EXPECT_EQ(exportDocuments(rest), QString());
  // Two records from the first run and two from this one make four. Sending the first two
  // documents again would make it six.
  ASSERT_EQ(service.StoredCount(), 4);
  // The service numbers its uploads: the refused third one stored nothing.
  EXPECT_EQ(service.StoredRecord(4)["name"].toString(), "third.tif");
  // Uploads 1 and 2 came from the first run, 3 was refused, and the third document then became 4,
  // so the fourth document is upload 5.
  EXPECT_EQ(service.StoredRecord(5)["values"].toObject()["Title"].toString(), "Title fourth");
  EXPECT_EQ(marksOnTheServer(), "xxxx");
  station->CloseProject();
}

// Pages imported on a server project keep the folder they came from, for every station, and the hot-folder layout
// recreates it below the export folder; the definition's export sheet summarises a database profile there too.
TEST_F(ServerInsideExportProfiles, ImportedPagesKeepTheirFolderForEveryStationAndTheLayoutRecreatesIt) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Folders", 0);
  {
    Qel::CPtr<IDocumentTemplate> invoice = local->GetDocumentDefinitions()->AddNew("Invoice");
    // This profile is there for the summary pane at the end of the test. The export further down
    // uses options of its own and does not open this database.
    auto ledger = Qel::CheckedCast<IDatabaseExportOptions>(
        ExportSettings::CreateDefaultExportOptionsOfType(ExportSettings::ET_Database));
    ledger->SetName("Ledger");
    ledger->SetConnectionString("Provider=QSQLITE;Database=/srv/ledger.sqlite");
    ledger->SetSchema("main");
    invoice->GetExportProfiles()->Insert(-1, ledger.Get());
  }
  const QString address =
      local->UploadToServer(ExportProfileStation(QvServerTest::ServerAddress()).Get(), "Folders").Q();
  local->CloseProject();

  const QString chosen = QvTest::NewTempDir();
  // The two pictures lie in different subfolders and have different names, c.png in North and
  // d.png in South, so a mixed-up folder would show in the comparison.
  for (const char* folder : {"North", "South"}) {
    QDir().mkpath(chosen + "/" + folder);
    QImage page(120, 80, QImage::Format_Grayscale8);
    page.fill(200);
    ASSERT_TRUE(page.save(chosen + "/" + folder + "/" + (QString(folder) == "North" ? "c.png" : "d.png")));
  }
  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(ExportProfileStation(address).Get());
  station->GetBatches()
      ->AddNew("Incoming")
      ->AddImageFiles({chosen + "/North/c.png", chosen + "/South/d.png"}, nullptr, nullptr, nullptr, 0);

  // The reader is opened while the importing station still has the project open, so what it sees
  // of the new batch has come by way of the server.
  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(ExportProfileStation(address).Get());
  const Qel::CPtr<IBatch> batch = reader->GetBatches()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  QStringList kept;
  for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) {
    documents.Add(batch->GetDocuments()->GetAt(i));
    // Pairs a document's name with the folder recorded for its first page, for example "c:North".
    // The folder is relative to the chosen one, with no part of the temporary path in it.
    kept << documents[i]->GetName().Q() + ":" + GetPageImportSubfolder(*documents[i]->GetPages()->GetAt(0)).Q();
  }
  EXPECT_EQ(kept, (QStringList{"c:North", "d:South"}));
  const auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  options->SetFileFormat(DFF_Csv);
  options->SetFileGrouping(2);
  options->SetExistingFileAction(EFA_Rewrite);
  // The backslash in the template separates a folder from a file name, so subfolder North and
  // source file c give North/c.csv below the export folder.
  options->GetFileNaming()->SetTemplate(Export::FileNameTag(Export::FNT_ImportSubfolder) + "\\" +
                                        Export::FileNameTag(Export::FNT_SourceFile));
  const QString out = QvTest::NewTempDir();
  options->SetFolder(out);
  Export::ExportBatchData(*options, *batch, documents, {{"Name", 1}});
  QStringList files;
  // Subfolders and hidden files are included, so a stray file left behind anywhere below the
  // export folder would fail the comparison.
  QDirIterator it(out, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(out).relativeFilePath(it.next());
  // A directory iterator gives no order to rely on, so the names are sorted before they are
  // compared.
  files.sort();
  EXPECT_EQ(files, (QStringList{"North/c.csv", "South/d.csv"}));
  for (const auto& document : documents) EXPECT_TRUE(document->IsExported()) << document->GetName().Q().toStdString();

  {
    Qel::CPtr<IDocumentTemplate> invoice = reader->GetDocumentDefinitions()->GetAt(0);
    CDocumentTemplateExportDialog sheet(invoice.Get(), invoice->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    CDocumentTemplateExportSettingsPage& page = sheet.GetPage();
    // Selecting the row makes the page show the summary pane that fits the profile's kind, and the
    // cast below checks that it is the database one.
    page.GetList().SelectRow(0);
    auto* pane = dynamic_cast<CDocumentTemplateExportToDBDialog*>(
        page.GetNestedDialog(CDocumentTemplateExportSettingsPage::IDC_PLACEHOLDER));
    ASSERT_TRUE(pane);
    // The expected text is built from the message resource with the schema name filled in, so the
    // check does not depend on the wording.
    EXPECT_EQ(pane->GetDlgItemText(1002).Q(), Qel::CMessage("MSG_SH_EXPORT_SUMMARY_SCHEMA", "main").Q());
  }
  reader->CloseProject();
  station->CloseProject();
}

// A data-file profile made in the wizard of a server project's definition (its export profiles, Add): what the
// format page sets (format, encoding, the XML settings) is what another station reads of the stored profile.
TEST_F(ServerInsideExportProfiles, WhatTheWizardsFormatPageSetsReachesAnotherStation) {
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(QvTest::NewTempDir(), "Formats", 0);
  {
    Qel::CPtr<IDocumentTemplate> invoice = local->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = invoice->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->GetChildNodes()->CreateNode(TNT_Text, "Title");
  }
  const QString address =
      local->UploadToServer(ExportProfileStation(QvServerTest::ServerAddress()).Get(), "Formats").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(ExportProfileStation(address).Get());
  Qel::CPtr<IDocumentTemplate> invoice = station->GetDocumentDefinitions()->GetAt(0);
  // Only prepared here: the script runs later, when the Add command opens the wizard. A fatal
  // assertion inside it ends the script and not the test, which is why the answer count is checked
  // as well.
  QvTest::CModalAnswer answer("IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", [&](QWidget* window) {
    auto* wizard = dynamic_cast<CExportSettingsWizard*>(Wex::CWindow::FromHandlePermanent(window));
    ASSERT_TRUE(wizard);
    wizard->GetPage(0)->CheckDlgButton(1460, 0);
    wizard->PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    wizard->PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    // The reference is taken after two steps forward, when the format page is the active one. The
    // controls set below belong to that page.
    Wex::CPropertyPage& page = *wizard->GetActivePage();
    // Picks an entry by its stored value and not by its position. If the value is not offered,
    // findData gives -1, the box ends without a selection and the assertion reports the control's
    // id.
    const auto choose = [&](Wex::UINT id, int value) {
      auto* combo = qobject_cast<QComboBox*>(page.GetDlgItem(id));
      ASSERT_TRUE(combo);
      combo->setCurrentIndex(combo->findData(value));
      ASSERT_GE(combo->currentIndex(), 0) << id;
      // Setting the index from code does not emit activated, which Qt reserves for a user's
      // choice, so it is emitted by hand for the page to react.
      emit combo->activated(combo->currentIndex());
    };
    // The format is chosen first because choosing XML brings its own defaults. Options set before
    // it could be overwritten.
    choose(CExportDataFormatOptions::IDC_FORMAT, DFF_Xml);
    choose(CExportDataFormatOptions::IDC_ENCODING, 1);
    for (Wex::UINT id : {CExportDataFormatOptions::IDC_XML_EMPTY, CExportDataFormatOptions::IDC_XML_ONE_LINE,
                         CExportDataFormatOptions::IDC_XML_BOM})
      page.CheckDlgButton(id, 0);
    // Of the four XML boxes handled here this is the one left checked, and the reader later
    // expects the flags value 4.
    page.CheckDlgButton(CExportDataFormatOptions::IDC_XML_NO_DECLARATION, 1);
    // XML's defaults write values in the file's own types; this profile writes their texts.
    EXPECT_TRUE(page.IsDlgButtonChecked(CExportDataFormatOptions::IDC_TYPED));
    page.CheckDlgButton(CExportDataFormatOptions::IDC_TYPED, 0);
    wizard->PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    wizard->GetActivePage()->SetDlgItemText(1189, "Archive");
    wizard->PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
  });
  {
    CDocumentTemplateExportDialog sheet(invoice.Get(), invoice->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    // The wizard runs modally inside this call, so by the time it returns the script above has
    // finished and its count can be checked.
    sheet.GetPage().SendMessage(Wex::WM_COMMAND, CDocumentTemplateExportSettingsPage::IDC_ADD, 0);
    ASSERT_EQ(answer.Answered(), 1);
    // Finishing the wizard hands the profile to the sheet, and the sheet's OK then closes the edit
    // whose result the reader looks up.
    sheet.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  }
  EXPECT_TRUE(boxes.Records().empty());

  Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  reader->OpenServerProject(ExportProfileStation(address).Get());
  {
    // The block ends before the reader's project is closed, so the definition and its profile are
    // released first.
    Qel::CPtr<IDocumentTemplate> read = reader->GetDocumentDefinitions()->GetAt(0);
    ASSERT_EQ(ServerProfileNames(read.Get()), QStringList{"Archive"});
    const auto profile = Qel::QueryInterface<IFileExportOptions>(read->GetExportProfiles()->GetAt(0));
    ASSERT_TRUE(profile);
    EXPECT_TRUE(profile->ExportsData());
    EXPECT_EQ(profile->GetFileFormat(), DFF_Xml);
    // The entry with value 1 in the encoding box comes back as two properties, Unicode as the type
    // and little-endian UTF-16 as its form.
    EXPECT_EQ(profile->GetEncodingType(), EET_Unicode);
    EXPECT_EQ(profile->GetUnicodeForm(), EUF_Utf16LittleEndian);
    EXPECT_EQ(profile->GetXmlFlags(), 4);
    EXPECT_TRUE(profile->GetFormatOption21());
    EXPECT_FALSE(profile->GetFormatOption27());
  }
  reader->CloseProject();
  invoice.Release();
  station->CloseProject();
}

// A database profile whose table "Items" has a table of its own, on a server project: the rows a station adds to
// its documents' tables are written a row per row, keyed to each document's row, as on a project file.
TEST_F(ServerInsideExportProfiles, AGroupsTableIsWrittenFromAServerProjectsDocumentsRowByRow) {
  const QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Rows", 0);
  {
    Qel::CPtr<IDocumentTemplate> invoice = local->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = invoice->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->GetChildNodes()->CreateNode(TNT_Text, "Customer");
    // Items is a table inside the section and Article its column. Customer stands beside it as a
    // plain field, so the code below has to find the table among several fields.
    head->GetChildNodes()->CreateNode(TNT_Table, "Items")->GetChildNodes()->CreateNode(TNT_Text, "Article");
    Qel::CPtr<IBatch> batch = local->GetBatches()->AddNew("Monday");
    for (int i = 0; i < 2; ++i) {
      QImage page(120, 80, QImage::Format_RGB32);
      page.fill(Qt::white);
      const QString file = folder + QStringLiteral("/page%1.png").arg(i);
      ASSERT_TRUE(page.save(file));
      Qel::CArray<Qel::CUnicodeString> files;
      files.Add(Qel::CUnicodeString(file));
      batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
      batch->GetDocuments()->GetAt(i)->SetTemplate(invoice.Get(), 0, 0);
    }
  }
  const QString address = local->UploadToServer(ExportProfileStation(QvServerTest::ServerAddress()).Get(), "Rows").Q();
  local->CloseProject();

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(ExportProfileStation(address).Get());
  const Qel::CPtr<IBatch> batch = station->GetBatches()->GetAt(0);
  const Qel::CPtr<IDocumentTemplate> definition = station->GetDocumentDefinitions()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  // The documents get different numbers of rows, one for the first and two for the second, so rows
  // keyed to the wrong document would be noticed.
  for (int d = 0; d < 2; ++d) {
    const Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(d);
    documents.Add(document);
    // The path goes from the root to the first section and then to its fields, which matches the
    // definition built above.
    const Qel::CPtr<IDocumentNodes> head = document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
    for (int i = 0; i < head->GetCount(); ++i) {
      if (head->GetAt(i)->GetName().Q() != "Items") continue;
      // The instances of the table node are its rows. Those already present are deleted first, so
      // that the counts below are exact.
      const Qel::CPtr<IDocumentNodes> rows = head->GetAt(i)->GetInstances();
      while (rows->GetCount() > 0) rows->DeleteAt(0);
      // Document d gets d + 1 rows: "Article 0.0" for the first document, "Article 1.0" and
      // "Article 1.1" for the second. The text thus tells which document and row it came from.
      for (int r = 0; r <= d; ++r)
        rows->InsertNew(-1)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText(
            Qel::CUnicodeString(QStringLiteral("Article %1.%2").arg(d).arg(r)), CF_Typed, 0);
    }
  }
  const QString file = QvTest::NewTempDir() + "/rows.sqlite";
  const auto options = Qel::CreateObject<IDatabaseExportOptions>("Pellomar7Controller.DatabaseExportOptions");
  options->SetConnectionString(Qel::CUnicodeString("Provider=QSQLITE;Database=" + file));
  {
    // The mapper works on the options passed to it, and the export further down uses those same
    // options, so the target set in this block reaches it.
    Export::CFieldMapper mapper(definition.Get(), *options);
    // The mappings are prepared before the group's entry is looked up and renamed.
    mapper.PrepareFieldMappings();
    Qel::CPtr<ITemplateNode> items;
    const Qel::CPtr<ITemplateNodes> fields = definition->GetTemplateNodes()->GetAt(0)->GetChildNodes();
    for (int i = 0; i < fields->GetCount(); ++i)
      if (fields->GetAt(i)->GetName().Q() == "Items") items = fields->GetAt(i);
    ASSERT_TRUE(items);
    // Gives the group a table called Lines, a name that differs from the field's, so the query
    // below shows that the mapping was followed.
    mapper.GroupEntry(items.Get())->SetTarget("Lines");
  }
  // The database file does not exist yet, so it is prepared from the mapped options before
  // documents are written to it.
  Export::PrepareExportDatabase(*options, definition.Get());
  // The result counts documents, not rows: two documents, although three rows go to the Lines
  // table.
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*options, *batch, documents), 2);
  {
    // A connection with its own name leaves Qt's default connection alone. The block makes sure
    // that the query and the database handle are gone before removeDatabase is called, since Qt
    // warns about a connection still in use.
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "server-rows-look");
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT \"ParentID\", \"RecordID\", \"Article\" FROM \"Lines\" ORDER BY 1, 2"));
    QStringList lines;
    while (q.next())
      lines << QStringLiteral("%1/%2/%3").arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString());
    // Rows of a group are keyed by their document's identity in export targets, in the order of those identities.
    const std::vector<CExportIdentity> identities = ReadExportIdentities(batch.Get(), documents);
    const QString first = QString::number(identities.at(0).number), second = QString::number(identities.at(1).number);
    // A line reads parent identity, record number, article. Record numbers start again at 1 for
    // each document, so the two rows of the second document are 1 and 2.
    QStringList expected{first + "/1/Article 0.0", second + "/1/Article 1.0", second + "/2/Article 1.1"};
    // The query sorts by parent identity, which need not follow the batch order. If the second
    // document has the lower number, its two rows come first and the first document's row moves to
    // the end.
    if (identities.at(1).number < identities.at(0).number) expected = {expected[1], expected[2], expected[0]};
    EXPECT_EQ(lines, expected);
    EXPECT_TRUE(documents[0]->IsExported() && documents[1]->IsExported());
  }
  QSqlDatabase::removeDatabase("server-rows-look");
  station->CloseProject();
}

}  // namespace QV_FILE_NS
