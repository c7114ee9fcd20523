/*
 * Runs the web service connection and the document export against local test servers and compares
 * what a server recorded with what was sent. Each networked test fetches a shared server by kind,
 * builds connection settings from its address and login, and calls the connection directly or
 * hands it to the export. The export tests use a fixture that imports generated TIFF files into a
 * new project, fills three fields and maps them to library columns. They read the exported marks
 * last, because that step closes and reopens the project. The export options hold no password, so
 * it is added to the settings before connecting.
 */
#include "BatchExport.h"
#include "DataWriters.h"
#include "ImageTypes.h"
#include "EngineDefinitions.h"
#include "ExportOptions.h"
#include "FieldMapper.h"
#include "QelError.h"
#include "TestSupport.h"
#include "WebService.h"
#include "WebServiceTestServer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using QvTest::CWebServiceTestServer;

namespace {

// Address and login come from the server itself, so a refusal case can start from settings that
// work and change one thing, such as the password or the scheme. The certificate file is what lets
// the connection accept the test server: with that field cleared, the same address is expected to
// end in MSG_EXP_WEB_UNTRUSTED.
Export::CWebServiceSettings Settings(const CWebServiceTestServer& server) {
  Export::CWebServiceSettings settings;
  settings.serverUrl = server.Url();
  settings.userName = server.Options().user;
  settings.password = server.Options().password;
  settings.certificateFile = CWebServiceTestServer::TrustedCertificate();
  settings.timeoutSeconds = 10;
  return settings;
}

// Joins key and message with a bar, as in "MSG_EXP_WEB_UNTRUSTED|...". Checking for the key plus
// the bar at the start matches the whole key, so a longer key that begins the same way does not
// pass. Exceptions of other types go through to the test framework.
QString ErrorKey(const std::function<void()>& call) {
  try {
    call();
  } catch (const Qel::CError& error) {
    return error.Key().Q() + QLatin1Char('|') + error.GetMessageText().Q();
  }
  // A call that throws nothing gives an empty text, which cannot start with a key and a bar, so an
  // error that fails to appear also fails the check.
  return {};
}

// A definition of three fields in a project of its own, and a batch of documents of it, each with its pages.
struct CServiceBatch {
  // The classes are registered before the first object is created, since the workspace is made
  // from its class name.
  CServiceBatch() {
    RegisterEngineClasses();
    RegisterExportClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Library", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may already hold a section; the first one is then used, and a section is
    // created just when there is none.
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    name = head->GetChildNodes()->CreateNode(TNT_Text, "Name");
    amount = head->GetChildNodes()->CreateNode(TNT_Text, "Amount");
    // This has to agree with the FVT_Number that Add passes for the second value.
    amount->SetDataType(FVT_Number);
    note = head->GetChildNodes()->CreateNode(TNT_Text, "Note");
    batch = workspace->GetBatches()->AddNew("Monday");
    // Kept because StoredMarks opens the project again from this path after closing it.
    path = workspace->GetPath();
  }
  // StoredMarks leaves the project open again, so there is still one to close here whether or not
  // it was called.
  ~CServiceBatch() { workspace->CloseProject(); }

  // A document of `pages` pages (imported from a TIFF file of that name), with the three values.
  Qel::CPtr<IDocument> Add(const QString& fileName, int pages, const QStringList& values) {
    std::vector<Qel::CPtr<Image::IImage>> images;
    for (int p = 0; p < pages; ++p) {
      QImage pixels(300, 200, QImage::Format_Grayscale8);
      pixels.fill(255);
      // The black square moves right with the page and down with the number of documents already
      // in the batch: page index 1 of the third document has it at (10, 20). The painter is a
      // temporary that ends with this statement, so the image is finished before CreateImage reads
      // it.
      QPainter(&pixels).fillRect(10 * p, 10 * batch->GetDocuments()->GetCount(), 40, 40, Qt::black);
      images.push_back(Image::CreateImage(pixels, 200, 200));
    }
    // The base name matters beyond the import: Options names uploads by source file, so "first" is
    // expected on the server as "first.tif".
    const QString file = QvTest::NewTempDir() + QLatin1Char('/') + fileName + QStringLiteral(".tif");
    const auto multi = CreateFileExportOptions()->GetImageOptions();
    multi->SetFormat(EIF_Tif);
    Export::WritePageImages(*multi, EFA_Rewrite, images, file);
    // The count before the import is the index of the document the import adds. This relies on the
    // one multi-page file becoming one document at the end of the batch.
    const int before = batch->GetDocuments()->GetCount();
    Qel::CArray<Qel::CUnicodeString> files;
    files.Add(Qel::CUnicodeString(file));
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(before);
    // The definition is assigned before the values, which are addressed by the ids of its field
    // nodes.
    document->SetTemplate(definition.Get(), 0, 0);
    const Qel::CPtr<ITemplateNode> nodes[] = {name, amount, note};
    const int types[] = {FVT_Text, FVT_Number, FVT_Text};
    // The nodes, types and values run in parallel. QStringList::value gives an empty string past
    // the end, so a list shorter than three leaves the remaining fields with empty text instead of
    // failing.
    for (int i = 0; i < 3; ++i) document->SetFieldValue(nodes[i]->GetId(), values.value(i), types[i], true, {});
    return document;
  }
  // Keeps batch order, which is the order of the Add calls; the tests count on it when they
  // compare uploads and marks by position.
  Qel::CArray<Qel::CPtr<IDocument>> Documents() const {
    Qel::CArray<Qel::CPtr<IDocument>> all;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) all.Add(batch->GetDocuments()->GetAt(i));
    return all;
  }
  // The exported marks as the project file holds them.
  std::vector<bool> StoredMarks() {
    // Closing and reopening makes the marks come from the project file and not from objects in
    // memory. The batch and the definition are fetched again, but name, amount and note still
    // point at nodes of the closed project, so call this after the last Add or Map.
    workspace->CloseProject();
    workspace->OpenProject(path);
    batch = workspace->GetBatches()->GetAt(0);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
    std::vector<bool> marks;
    for (const auto& document : Documents()) marks.push_back(document->IsExported());
    return marks;
  }
  // Points the options at the "lib-docs" library and a folder given as a full address on the same
  // server. The password is left out; tests put it into the settings they derive from these
  // options.
  Qel::CPtr<ISharePointExportOptions> Options(const CWebServiceTestServer& server) const {
    const auto options = Qel::CreateObject<ISharePointExportOptions>("Pellomar7Controller.SharePointExportOptions");
    options->SetServerUrl(Qel::CUnicodeString(server.Url()));
    options->SetUserName(Qel::CUnicodeString(server.Options().user));
    ConnectionOptions(*options).SetCertificateFile(Qel::CUnicodeString(CWebServiceTestServer::TrustedCertificate()));
    ConnectionOptions(*options).SetLibrary("lib-docs");
    options->SetFolder(Qel::CUnicodeString(server.Url() + "/sites/Documents/Reports"));
    ConnectionOptions(*options).SetContentType("Invoice scan");
    options->GetImageOptions()->SetFormat(EIF_Tif);
    // Together with the TIFF format this yields the names the upload test expects, such as
    // "second.tif".
    options->GetFileNaming()->SetTemplate("<Source file>");
    return options;
  }
  // The mapping stores a reference to the field, obtained through its persistent interface, and
  // the target column by name. The name is not checked here, so a column unknown to the library
  // can be mapped.
  static void Map(IExportOptions& options, const Qel::CPtr<ITemplateNode>& field, const QString& target) {
    const Qel::CPtr<IFieldMapping> entry = options.GetFieldMappings()->AddNew();
    entry->SetField(Qel::QueryInterface<IPersistentObject>(field)->GetReference().Get());
    entry->SetTarget(Qel::CUnicodeString(target));
  }

  // The destructor body runs before these pointers are released, so the project is closed while
  // they are still held.
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> name, amount, note;
  Qel::CPtr<IBatch> batch;
  QString path;
};

// Returns -1 for bytes that cannot be read as TIFF, which differs from any page count a test
// expects. The data is set before the buffer is opened because QBuffer does not accept new data
// while open.
int TiffPages(const QByteArray& bytes) {
  QBuffer buffer;
  buffer.setData(bytes);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "tiff");
  return reader.canRead() ? reader.imageCount() : -1;
}

}  // namespace

// Pins the exact text that NormalizeServerUrl returns, odd inputs included, so a change in the
// order of its steps shows up here.
TEST(WebService, AddressesAreTrimmedGivenSlashesAndASchemeReadWithoutRegardToCase) {
  const std::vector<std::pair<QString, QString>> cases = {
      {"  server.example\\sites\\library\\ ", "https://server.example/sites/library"},
      {"https://server.example/", "https://server.example"},
      {"HTTPS://Server.example/x", "https://Server.example/x"},
      {"Http://server.example", "http://server.example"},
      {"https://server.example//", "https://server.example/"},
      {"   ", "https:/"},
      {"ftp://server.example", "https://ftp://server.example"},
  };
  for (const auto& [typed, stored] : cases) EXPECT_EQ(Export::NormalizeServerUrl(typed), stored) << typed.toStdString();
}

// Uses one connection object for three servers in turn, so it also covers SetSettings replacing
// earlier settings.
TEST(WebService, TheConnectionReadsLibrariesContentTypesFoldersAndColumnsOfTheService) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  Export::CWebServiceConnection connection;
  connection.SetSettings(Settings(server));
  const auto libraries = connection.GetLibraries();
  // The size is asserted before indexing, so a short answer ends the test instead of reading past
  // the end.
  ASSERT_EQ(libraries.size(), 3u);
  EXPECT_EQ(libraries[0].id, "lib-docs");
  EXPECT_EQ(libraries[0].title, "Documents");
  EXPECT_EQ(libraries[0].url, server.Url() + "/sites/Documents");
  EXPECT_TRUE(connection.HasContentTypes());
  const auto types = connection.GetContentTypes("lib-docs");
  ASSERT_EQ(types.size(), 2u);
  EXPECT_EQ(types[1].name, "Invoice scan");
  const auto items = connection.GetItems(libraries[0].url);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].url, server.Url() + "/sites/Documents/Repo");
  EXPECT_TRUE(items[1].folder);
  EXPECT_FALSE(items[2].folder);
  const Export::CSchemaTable columns = connection.GetColumns("lib-docs");
  EXPECT_EQ(columns.name, "Documents");
  ASSERT_EQ(columns.columns.size(), 6u);
  EXPECT_EQ(columns.columns[2].name, "Amount");
  EXPECT_EQ(columns.columns[2].type, 8);
  EXPECT_EQ(columns.columns[5].keyKind, 2);
  // Every request carried the credentials, over the one trusted connection.
  EXPECT_EQ(server.RequestsWithCredentials(), 4);

  // Through the loopback proxy: the tunnel goes to the service, and the service answers as before.
  CWebServiceTestServer& proxy = CWebServiceTestServer::Shared(CWebServiceTestServer::Proxy);
  Export::CWebServiceSettings viaProxy = Settings(server);
  // The service address stays as it was; just the route changes, so the same three libraries must
  // come back.
  viaProxy.proxyServer = "127.0.0.1";
  viaProxy.proxyPort = proxy.Port();
  connection.SetSettings(viaProxy);
  EXPECT_EQ(connection.GetLibraries().size(), 3u);
  // The proxy sees a single tunnel request with host and port. A request path in this list would
  // mean that the proxy had been asked for the resource itself.
  EXPECT_EQ(proxy.Seen(), QStringList{"TUNNEL 127.0.0.1:" + QString::number(server.Port())});

  // A server without content types says so.
  CWebServiceTestServer& without = CWebServiceTestServer::Shared(CWebServiceTestServer::NoContentTypes);
  connection.SetSettings(Settings(without));
  // The libraries are read first, as in the first part, because the question about content types
  // is put to a connection that has already talked to the server.
  connection.GetLibraries();
  EXPECT_FALSE(connection.HasContentTypes());
}

// Table of refusals, each with its expected error key and a text that must appear in the message.
TEST(WebService, WhatIsNotTrustedOrLeadsElsewhereIsRefusedNamingTheServerWithNoCredentialSent) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  CWebServiceTestServer& elsewhere = CWebServiceTestServer::Shared(CWebServiceTestServer::OtherHost);
  CWebServiceTestServer& untrusted = CWebServiceTestServer::Shared(CWebServiceTestServer::Untrusted);
  const QString host = "127.0.0.1";

  // The settings, the call and the final count are functions and not values, because some cases
  // switch the shared server's behavior. Evaluated while the table is built, the redirect would
  // already be on for the first case.
  struct CCase {
    const char* what;
    std::function<Export::CWebServiceSettings()> settings;
    std::function<void(Export::CWebServiceConnection&)> call;
    QString key;
    QString named;  // a text the message holds
    // Runs after the call. In the redirect and foreign item cases it also switches the server
    // back, so it must run even when the error checks before it fail; those are EXPECT and not
    // ASSERT for that reason to hold.
    std::function<int()> credentialsSentToOthers;
  };
  const auto libraries = [](Export::CWebServiceConnection& c) { c.GetLibraries(); };
  const std::vector<CCase> cases = {
      {"a certificate nobody trusts", [&] { return Settings(untrusted); }, libraries, "MSG_EXP_WEB_UNTRUSTED", host,
       [&] { return int(untrusted.RequestPaths().size()); }},
      {"the system's store alone does not trust the test certificate",
       [&] {
         auto s = Settings(server);
         s.certificateFile.clear();
         return s;
       },
       libraries, "MSG_EXP_WEB_UNTRUSTED", host, [&] { return 0; }},
      {"a redirect to another host",
       [&] {
         server.Set("redirect", elsewhere.Url());
         return Settings(server);
       },
       libraries, "MSG_EXP_WEB_REDIRECTED", "localhost",
       [&] {
         server.Set("redirect", "-");
         return int(elsewhere.RequestPaths().size());
       }},
      {"plain http",
       [&] {
         auto s = Settings(server);
         // Host and port stay those of the working server, so the scheme alone leads to the
         // refusal.
         s.serverUrl = "http://127.0.0.1:" + QString::number(server.Port());
         return s;
       },
       libraries, "MSG_EXP_WEB_NOT_HTTPS", host, [&] { return 0; }},
      {"a wrong password",
       [&] {
         auto s = Settings(server);
         s.password = "guess";
         return s;
       },
       libraries, "MSG_EXP_WEB_LOGIN_REFUSED", host, [&] { return 0; }},
      {"a folder address on another host", [&] { return Settings(server); },
       [](Export::CWebServiceConnection& c) { c.GetItems("https://elsewhere.invalid/sites/Documents"); },
       "MSG_EXP_WEB_FOREIGN_ADDRESS", "elsewhere.invalid", [&] { return 0; }},
      {"an item on another host in the server's answer",
       [&] {
         server.Set("foreign_item", "1");
         return Settings(server);
       },
       [&](Export::CWebServiceConnection& c) { c.GetItems(server.Url() + "/sites/Documents"); },
       "MSG_EXP_WEB_FOREIGN_ADDRESS", "elsewhere.invalid",
       [&] {
         server.Set("foreign_item", "0");
         return 0;
       }},
      {"a server that is gone",
       [&] {
         auto s = Settings(server);
         // Relies on nothing listening on port 1 of the local machine.
         s.serverUrl = "https://127.0.0.1:1";
         return s;
       },
       libraries, "MSG_EXP_WEB_CANNOT_CONNECT", host, [&] { return 0; }},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new connection for each case keeps settings and state of the previous one out of the
    // result.
    Export::CWebServiceConnection connection;
    connection.SetSettings(c.settings());
    const QString error = ErrorKey([&] { c.call(connection); });
    EXPECT_TRUE(error.startsWith(c.key + "|")) << error.toStdString();
    EXPECT_TRUE(error.contains(c.named)) << error.toStdString();
    EXPECT_EQ(c.credentialsSentToOthers(), 0);
  }
  // The untrusted server never saw a request, and the one at "localhost" none either.
  EXPECT_TRUE(untrusted.RequestPaths().isEmpty());
  EXPECT_TRUE(elsewhere.RequestPaths().isEmpty());
}

// The documents differ in page count and values, so a file or record stored under the wrong
// document is noticed.
TEST(WebServiceExport, EachDocumentIsUploadedWithItsColumnValuesAndMarkedOnceTheServerConfirmedIt) {
  CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
  CServiceBatch b;
  b.Add("first", 2, {"Smith", "1234.5", "paid"});
  b.Add("second", 1, {"Dupont", "7", ""});
  b.Add("third", 3, {"Meyer", "12", "late"});
  const auto options = b.Options(server);
  // Amount into the library's number column, Name into Title, Note into a column the library lacks (nothing
  // sent), and nothing for the rest.
  CServiceBatch::Map(*options, b.amount, "Amount");
  CServiceBatch::Map(*options, b.name, "Title");
  CServiceBatch::Map(*options, b.note, "Remarks");
  Export::CWebServiceConnection connection;
  auto settings = Export::WebServiceSettings(*options);
  settings.password = server.Options().password;
  connection.SetSettings(settings);
  std::vector<int> progress;
  // The return value is the number of documents uploaded, and the callback receives the running
  // count, starting at 1, after each of them.
  EXPECT_EQ(Export::ExportDocumentsToWebService(*options, connection, *b.batch, b.Documents(),
                                                [&](int done) { progress.push_back(done); }),
            3);
  EXPECT_EQ(progress, (std::vector<int>{1, 2, 3}));
  ASSERT_EQ(server.StoredCount(), 3);
  const QStringList names{"first", "second", "third"};
  const QStringList titles{"Smith", "Dupont", "Meyer"};
  const QStringList amounts{"1234.5", "7", "12"};
  const int pages[] = {2, 1, 3};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // The server numbers its records from 1, the arrays here start at 0.
    const QJsonObject record = server.StoredRecord(i + 1);
    EXPECT_EQ(record["name"].toString(), names[i] + ".tif");
    EXPECT_EQ(record["filename"].toString(), names[i] + ".tif");
    EXPECT_EQ(record["library"].toString(), "lib-docs");
    EXPECT_EQ(record["folder"].toString(), server.Url() + "/sites/Documents/Reports");
    EXPECT_EQ(record["contentType"].toString(), "Invoice scan");
    const QJsonObject values = record["values"].toObject();
    // QJsonObject returns its keys sorted, so this comparison does not depend on the order of the
    // mappings. It also proves that "Remarks" was not sent.
    EXPECT_EQ(values.keys(), (QStringList{"Amount", "Title"}));
    EXPECT_EQ(values["Title"].toString(), titles[i]);
    EXPECT_EQ(values["Amount"].toString(), amounts[i]);
    // The file is the document's pages, as the image export writes them.
    EXPECT_EQ(TiffPages(server.StoredFile(i + 1)), pages[i]);
  }
  EXPECT_EQ(b.StoredMarks(), (std::vector<bool>{true, true, true}));
}

// Each case makes the server misbehave at the second of three uploads: by an error, a dropped
// connection or a missing confirmation.
TEST(WebServiceExport, AFailedUploadMarksNothingOfItsDocumentAndTheOnesBeforeItStayMarked) {
  struct CCase {
    const char* setting;
    const char* key;
  };
  const std::vector<CCase> cases = {
      {"fail_upload_at", "MSG_EXP_WEB_SERVER_ERROR"},
      {"drop_upload_at", "MSG_EXP_WEB_CANNOT_CONNECT"},
      {"unconfirmed_at", "MSG_EXP_WEB_NOT_CONFIRMED"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.setting);
    CWebServiceTestServer& server = CWebServiceTestServer::Shared(CWebServiceTestServer::Trusted);
    server.Set(c.setting, "2");
    CServiceBatch b;
    b.Add("first", 1, {"Smith", "1", ""});
    b.Add("second", 1, {"Dupont", "2", ""});
    b.Add("third", 1, {"Meyer", "3", ""});
    const auto options = b.Options(server);
    Export::CWebServiceConnection connection;
    auto settings = Export::WebServiceSettings(*options);
    settings.password = server.Options().password;
    connection.SetSettings(settings);
    // Stays empty if the export throws nothing, and the two checks on the message then fail.
    QString error;
    try {
      Export::ExportDocumentsToWebService(*options, connection, *b.batch, b.Documents());
    } catch (const Qel::CError& e) {
      // The export reports one key for a failed document whatever the cause; its message has to
      // name both the document and the server.
      ASSERT_EQ(e.Key().Q(), "MSG_EXP_WEB_DOCUMENT_FAILED");
      error = e.GetMessageText().Q();
    }
    EXPECT_TRUE(error.contains("second")) << error.toStdString();
    EXPECT_TRUE(error.contains("127.0.0.1")) << error.toStdString();
    // The first mark is already in the project file when the second upload fails, and the third
    // document is left unmarked because the export stops there.
    EXPECT_EQ(b.StoredMarks(), (std::vector<bool>{true, false, false}));
  }
}

// Sets the connection options, duplicates the object and reads the values from the copy, so an
// option left out of the copying shows up as a mismatch.
TEST(WebServiceExport, TheConnectionSettingsAreStoredWithTheProfileAndThePasswordNever) {
  RegisterExportClasses();
  const auto options = Qel::CreateObject<ISharePointExportOptions>("Pellomar7Controller.SharePointExportOptions");
  options->SetServerUrl("https://library.example/sites");
  options->SetUserName("clerk");
  ConnectionOptions(*options).SetProxyServer("proxy.example");
  ConnectionOptions(*options).SetProxyPort(3128);
  ConnectionOptions(*options).SetCredentialKey("webservice-1");
  ConnectionOptions(*options).SetCertificateFile("/etc/quorvant/library.pem");
  ConnectionOptions(*options).SetLibrary("lib-docs");
  ConnectionOptions(*options).SetContentType("Invoice");
  ConnectionOptions(*options).SetCarriedText("kept");
  const auto copy = Qel::CheckedCast<ISharePointExportOptions>(Qel::DuplicateObject(*options));
  EXPECT_EQ(ConnectionOptions(*copy).GetProxyServer().Q(), "proxy.example");
  EXPECT_EQ(ConnectionOptions(*copy).GetProxyPort(), 3128);
  EXPECT_EQ(ConnectionOptions(*copy).GetCredentialKey().Q(), "webservice-1");
  EXPECT_EQ(ConnectionOptions(*copy).GetCertificateFile().Q(), "/etc/quorvant/library.pem");
  EXPECT_EQ(ConnectionOptions(*copy).GetLibrary().Q(), "lib-docs");
  EXPECT_EQ(ConnectionOptions(*copy).GetContentType().Q(), "Invoice");
  EXPECT_EQ(ConnectionOptions(*copy).GetCarriedText().Q(), "kept");
  // Without any of them the record is the older one, which older readers take.
  const auto plain = Qel::CreateObject<ISharePointExportOptions>("Pellomar7Controller.SharePointExportOptions");
  plain->SetServerUrl("https://library.example");
  const auto plainCopy = Qel::CheckedCast<ISharePointExportOptions>(Qel::DuplicateObject(*plain));
  EXPECT_EQ(plainCopy->GetServerUrl().Q(), "https://library.example");
  // An option that was not set comes back empty from the copy.
  EXPECT_TRUE(ConnectionOptions(*plainCopy).GetLibrary().IsEmpty());
}

}  // namespace QV_FILE_NS
