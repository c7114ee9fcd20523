// A document-library web service's answers, as the export's library browser and field mapping read them: its
// libraries, a library's content types, a folder's items and a library's columns (JSON; addresses in them must lie
// on the configured server). The input is one answer, given to each reader.

#include "FuzzSupport.h"
#include "QelError.h"
#include "WebService.h"

QV_FUZZ_TARGET(web_replies) {
  QvFuzz::Start();
  static Export::CWebServiceConnection& connection = []() -> Export::CWebServiceConnection& {
    static Export::CWebServiceConnection made;
    Export::CWebServiceSettings settings;
    settings.serverUrl = Export::NormalizeServerUrl(QStringLiteral("https://library.example:8443/sites/capture"));
    made.SetSettings(settings);
    return made;
  }();
  const QByteArray answer = QvFuzz::Bytes(data, size);
  const auto read = [](auto&& reader) {
    try {
      reader();
    } catch (const Qel::CException&) {}
  };
  read([&] { (void)connection.LibrariesIn(answer); });
  read([&] { (void)connection.ContentTypesIn(answer); });
  read([&] { (void)connection.ItemsIn(answer); });
  read([&] { (void)connection.ColumnsIn(answer); });
  return 0;
}
