#pragma once
// The document-library web service: a connection that browses its libraries, folders, content types and columns,
// and the exporter that uploads each document's file with its column values. The protocol is the program's own,
// over HTTPS only (README.md of this folder).

#include "BatchExport.h"
#include "EngineObjects.h"
#include "ExportOptions.h"
#include "FieldMapper.h"
#include "WebServiceProfile.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace Export {

// What the connection is given. The password comes from the desktop keyring and is never kept here longer than
// the connection lives.
struct CWebServiceSettings {
  QString serverUrl;  // as NormalizeServerUrl gives it
  QString proxyServer;
  int proxyPort = 0;
  QString carriedText;  // passed along unread
  QString userName;     // empty with the password: no credentials are sent
  QString password;
  QString certificateFile;  // PEM certificates trusted beside the system's
  int timeoutSeconds = 30;  // for connecting and for a stalled transfer
  bool operator==(const CWebServiceSettings&) const = default;
};

// An address as typed: blanks at both ends go, '\' becomes '/', an address without a scheme (read without regard
// to case) gets "https://", and one trailing '/' goes. A scheme in capitals is written in small letters.
QString NormalizeServerUrl(QString url);

struct CWebLibrary {
  QString id;
  QString title;
  QString url;
};
struct CWebContentType {
  QString id;
  QString name;
};
struct CWebItem {
  QString url;
  bool folder = false;
};

// One file with its column values, as the server confirmed it.
struct CWebUpload {
  QString libraryId;
  QString folderUrl;
  QString fileName;
  QString contentType;
  QByteArray content;
  std::vector<std::pair<QString, QString>> values;  // column, value
};

// One connection to the service. Calls block (run them off the interface thread); each raises a Qel error that
// names the server when the server cannot be reached, refuses, answers something that is not the protocol, gives
// an address on another host, redirects, or shows a certificate that is not trusted. Credentials are sent only
// over HTTPS to the configured host and port.
class CWebServiceConnection {
public:
  CWebServiceConnection();
  ~CWebServiceConnection();
  CWebServiceConnection(const CWebServiceConnection&) = delete;
  CWebServiceConnection& operator=(const CWebServiceConnection&) = delete;

  void SetSettings(const CWebServiceSettings& settings);
  const CWebServiceSettings& GetSettings() const;
  // The host the settings name (for messages).
  QString ServerName() const;

  std::vector<CWebLibrary> GetLibraries();
  // Known after GetLibraries; false before.
  bool HasContentTypes() const;
  std::vector<CWebContentType> GetContentTypes(const QString& libraryId);
  std::vector<CWebItem> GetItems(const QString& folderUrl);
  // The library's columns (Part of the field mapping): name, type, key kind.
  CSchemaTable GetColumns(const QString& libraryId);
  // Returns only when the server stored the file and the values as sent; raises otherwise.
  void Upload(const CWebUpload& upload);

  // Whether the address lies on the configured server (scheme, host and port), under its path.
  bool IsOnServer(const QString& url) const;

  // What the calls above read from the bytes of the service's answer (a fuzz target feeds them); each raises as
  // above on an answer that is not the protocol.
  std::vector<CWebLibrary> LibrariesIn(const QByteArray& answer);
  std::vector<CWebContentType> ContentTypesIn(const QByteArray& answer) const;
  std::vector<CWebItem> ItemsIn(const QByteArray& answer) const;
  CSchemaTable ColumnsIn(const QByteArray& answer) const;

private:
  struct CData;
  std::unique_ptr<CData> m_data;
};

// Uploads the documents of the batch, in order, each as one file of its pages in the options' image format (named
// by the options' naming template), into the options' library and folder with the content type and the values of
// the fields mapped to the library's existing columns. Only documents the server confirmed (file and values) are
// marked exported, in one transaction when the export ends or stops; the first failure stops the export and is
// raised naming the document and the server, leaving the documents confirmed before it marked and the rest not.
// `progress` (may be empty) hears each confirmed document. Answers the number uploaded. The engine is used on the
// calling thread only; each call to the service goes through `serviceCall` when given (the interface runs it off
// its thread and waits), else runs here.
using TServiceCall = std::function<void(const std::function<void()>& call)>;
int ExportDocumentsToWebService(FormsController::ISharePointExportOptions& options, CWebServiceConnection& connection,
                                FormsController::IBatch& batch,
                                const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                const std::function<void(int done)>& progress = {},
                                const TServiceCall& serviceCall = {});

// One document's pages (its redacted fields filled black) as one file in the image options' format at `path`
// (rewritten when there); answers the name the naming template gives the document (empty: the definition tag),
// without extension and without folders. A document without pages is refused (MSG_EXP_WEB_NO_PAGES).
QString WriteDocumentFile(FormsController::IImageSavingOptions& images, FormsController::IFileNamingOptions& naming,
                          const Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& redactedFields,
                          FormsController::IBatch& batch, FormsController::IDocument& document, const QString& path);

// The settings the options give, without the password (the caller puts it in from the keyring).
CWebServiceSettings WebServiceSettings(const FormsController::ISharePointExportOptions& options);

}  // namespace Export
