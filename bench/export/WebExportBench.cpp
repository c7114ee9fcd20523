// Uploading 100 documents (a page each, three mapped values) to the HTTPS test service with the web-service export,
// against the same files with the same values sent by a plain libcurl client over one kept-alive connection. "ratio"
// is the export's time over the plain client's; the limit is 1.5.

#include "DataWriters.h"
#include "ExportOptions.h"
#include "ImageTypes.h"
#include "WebService.h"
#include "export/ExportBenchSupport.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QProcess>
#include <QUrl>
#include <curl/curl.h>

using namespace FormsController;

namespace {

constexpr int kWebExportDocuments = 100;
// The build defines QV_SOURCE_DIR as a string literal, which the compiler joins with the path
// after it.
const QString kWebExportFolder = QStringLiteral(QV_SOURCE_DIR "/tests/common/webservice");

// Members are destroyed in reverse order, so the project's objects go first, then the server
// process, and the folder that both use is removed last.
struct CWebExportBench {
  QTemporaryDir folder;
  QProcess server;
  QString url;
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IBatch> batch;
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  Qel::CPtr<ISharePointExportOptions> options;
  // What the plain client sends: each document's file and values as the export makes them.
  std::vector<std::pair<QByteArray, QByteArray>> files;  // file, values (JSON)
};

CWebExportBench* g_webExportBench = nullptr;

CWebExportBench& WebExportBench() {
  static CWebExportBench b;
  // The pointer doubles as the mark that the setup has run, so later calls return the same server,
  // project and prepared files.
  if (g_webExportBench) return b;
  g_webExportBench = &b;
  b.server.start(QStringLiteral("python3"),
                 {kWebExportFolder + "/server.py", "--cert", kWebExportFolder + "/trusted-cert.pem", "--key",
                  kWebExportFolder + "/trusted-key.pem", "--store", b.folder.filePath("store"), "--user", "clerk",
                  "--password", "pass", "--quiet"});
  QDir().mkpath(b.folder.filePath("store"));
  // Waits for the server's first full line; the loop also ends when 20 seconds pass with no new
  // output or the server exits.
  while (!b.server.canReadLine() && b.server.waitForReadyRead(20000)) {}
  const QString first = QString::fromUtf8(b.server.readLine()).trimmed();
  // Drops the line's first five characters; the rest must be the port number alone, since toInt
  // gives 0 for anything else.
  b.url = QStringLiteral("https://127.0.0.1:%1").arg(first.mid(5).toInt());

  b.workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  b.workspace->CreateProject(b.folder.filePath("project"), "Library", 0);
  b.definition = b.workspace->GetDocumentDefinitions()->AddNew("Invoice");
  const auto head = b.definition->GetTemplateNodes()->CreateNode(TNT_Section);
  const Qel::CPtr<ITemplateNode> fields[] = {head->GetChildNodes()->CreateNode(TNT_Text, "Title"),
                                             head->GetChildNodes()->CreateNode(TNT_Text, "Name"),
                                             head->GetChildNodes()->CreateNode(TNT_Text, "Note")};
  Qel::CArray<Qel::CUnicodeString> images;
  for (int d = 0; d < kWebExportDocuments; ++d) {
    QImage page(850, 1100, QImage::Format_Grayscale8);
    page.fill(255);
    // The bar moves one pixel to the right per document, so no two pages are alike. The painter is
    // a temporary and is done with the page before it is saved.
    QPainter(&page).fillRect(50 + d, 50, 300, 40, Qt::black);
    page.setDotsPerMeterX(3937);
    page.setDotsPerMeterY(3937);
    const QString file = b.folder.filePath(QStringLiteral("doc%1.png").arg(d, 3, 10, QLatin1Char('0')));
    page.save(file);
    images.Add(Qel::CUnicodeString(file));
  }
  b.batch = b.workspace->GetBatches()->AddNew("Uploads");
  b.batch->AddImageFiles(images, nullptr, nullptr, nullptr, 0);
  for (int d = 0; d < b.batch->GetDocuments()->GetCount(); ++d) {
    const auto document = b.batch->GetDocuments()->GetAt(d);
    document->SetTemplate(b.definition.Get(), 0, 0);
    for (int f = 0; f < 3; ++f)
      document->SetFieldValue(fields[f]->GetId(), QStringLiteral("Value %1 of document %2").arg(f).arg(d), FVT_Text,
                              true, {});
    b.documents.Add(document);
  }
  b.options = Qel::CreateObject<ISharePointExportOptions>("Pellomar7Controller.SharePointExportOptions");
  b.options->SetServerUrl(Qel::CUnicodeString(b.url));
  b.options->SetUserName("clerk");
  // The export checks the server against the very certificate the server was started with;
  // PlainClient gives libcurl the same file.
  ConnectionOptions(*b.options).SetCertificateFile(Qel::CUnicodeString(kWebExportFolder + "/trusted-cert.pem"));
  ConnectionOptions(*b.options).SetLibrary("lib-docs");
  ConnectionOptions(*b.options).SetContentType("Document");
  b.options->GetImageOptions()->SetFormat(EIF_Tif);
  b.options->GetFileNaming()->SetTemplate("<Source file>");

  const auto images2 = b.options->GetImageOptions();
  // The export's own writer makes the files, so the plain client sends content made the same way
  // but does not make it on the clock. One path serves all documents, so the bytes must be read
  // before the next document overwrites them.
  for (const auto& document : b.documents) {
    const QString path = b.folder.filePath("plain.tif");
    Export::WriteDocumentFile(*images2, *b.options->GetFileNaming(), {}, *b.batch, *document, path);
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    QJsonObject values;
    values.insert("Title", Export::ExportedFieldText(*document, fields[0]->GetId()));
    values.insert("Name", Export::ExportedFieldText(*document, fields[1]->GetId()));
    b.files.emplace_back(file.readAll(), QJsonDocument(values).toJson(QJsonDocument::Compact));
  }
  return b;
}

// Returning the full size tells libcurl that the data was taken; a smaller number would end the
// transfer with an error. Without a write function the server's answers would land in the
// benchmark's output.
size_t Discard(char*, size_t size, size_t count, void*) { return size * count; }

// The same uploads by a client that does nothing but send: one handle, basic login, the same checks of the peer.
double PlainClient(const CWebExportBench& b) {
  QElapsedTimer timer;
  timer.start();
  // One handle serves all uploads, because libcurl keeps the connection open between transfers on
  // the same handle; a handle per file would pay for a new TLS handshake each time.
  CURL* curl = curl_easy_init();
  const QByteArray ca = QFile::encodeName(kWebExportFolder + "/trusted-cert.pem");
  int n = 0;
  for (const auto& [content, values] : b.files) {
    const QByteArray address = (b.url + "/qv-library/v1/upload?library=lib-docs&folder=" +
                                QUrl::toPercentEncoding(b.url + "/sites/Documents") + "&name=doc" +
                                QString::number(n++) + ".tif&contentType=Document")
                                   .toUtf8();
    curl_mime* form = curl_mime_init(curl);
    curl_mimepart* part = curl_mime_addpart(form);
    curl_mime_name(part, "values");
    // libcurl copies the bytes into the part, so the form does not depend on the arrays after this
    // call.
    curl_mime_data(part, values.constData(), size_t(values.size()));
    part = curl_mime_addpart(form);
    curl_mime_name(part, "file");
    curl_mime_filename(part, "doc.tif");
    curl_mime_data(part, content.constData(), size_t(content.size()));
    curl_easy_setopt(curl, CURLOPT_URL, address.constData());
    curl_easy_setopt(curl, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(curl, CURLOPT_USERNAME, "clerk");
    curl_easy_setopt(curl, CURLOPT_PASSWORD, "pass");
    curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
    curl_easy_perform(curl);
    // The form must outlive the transfer that reads it. The handle keeps the old pointer until the
    // next round sets a new form, which happens before it performs again.
    curl_mime_free(form);
  }
  // This also closes the kept connection, so each timed run opens its own, just as ExportOnce
  // starts with a new connection object.
  curl_easy_cleanup(curl);
  return double(timer.nsecsElapsed()) / 1e6;
}

double ExportOnce(CWebExportBench& b) {
  QElapsedTimer timer;
  timer.start();
  // The run as the program makes it: the connection, the library's columns, each file and its values, the marks.
  Export::CWebServiceConnection connection;
  Export::CWebServiceSettings settings = Export::WebServiceSettings(*b.options);
  // The options were given only a user name, so the password the server was started with is added
  // here, before the settings reach the connection.
  settings.password = "pass";
  connection.SetSettings(settings);
  Export::ExportDocumentsToWebService(*b.options, connection, *b.batch, b.documents);
  return double(timer.nsecsElapsed()) / 1e6;
}

// The plain side sends bytes prepared beforehand, while the export makes its files and reads the
// values on the clock; the ratio therefore holds that work as well as the cost of sending.
void BM_WebExport100DocumentsVersusPlainClient(benchmark::State& state) {
  CWebExportBench& b = WebExportBench();
  QvBench::CInterleavedRatio ratio;
  double plainTotal = 0, exportTotal = 0;
  bool exportFirst = false;
  for (auto _ : state) {
    double exportMs = exportFirst ? ExportOnce(b) : 0;
    const double plainMs = PlainClient(b);
    // Runs only when the export did not go first, so each round holds one export and one plain
    // run.
    if (!exportFirst) exportMs = ExportOnce(b);
    exportFirst = !exportFirst;
    plainTotal += plainMs;
    exportTotal += exportMs;
    ratio.Add(plainMs, exportMs);
  }
  const double n = double(state.iterations());
  state.counters["plain_ms"] = plainTotal / n;
  state.counters["export_ms"] = exportTotal / n;
  ratio.SetCounters(state);
}
BENCHMARK(BM_WebExport100DocumentsVersusPlainClient)->Unit(benchmark::kMillisecond)->Iterations(4);

}  // namespace

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  // Sets libcurl up once before any handle exists; otherwise the first curl_easy_init would do it,
  // inside a timed run.
  curl_global_init(CURL_GLOBAL_DEFAULT);
  return QvBench::RunExportBenchmarks(argc, argv, {{"BM_WebExport", 1.5}}, [] {
    if (!g_webExportBench) return;
    g_webExportBench->workspace->CloseProject();
    // Gives the server an end of file on its input, then allows it five seconds to exit; a process
    // still running when its QProcess is destroyed is killed.
    g_webExportBench->server.closeWriteChannel();
    g_webExportBench->server.waitForFinished(5000);
  });
}
