#pragma once
// What a web-service profile ("Pellomar7Controller.SharePointExportOptions") keeps beside ISharePointExportOptions:
// the connection's further settings, the library and content type chosen on the server, and its file naming.
// The password lives in the desktop keyring under the credential key; the profile never holds it.

#include "ExportOptions.h"

namespace FormsController {

class IWebServiceConnectionOptions : public virtual Qel::IObject {
public:
  virtual Qel::CUnicodeString GetProxyServer() const = 0;
  virtual void SetProxyServer(const Qel::CUnicodeString& host) = 0;
  virtual int GetProxyPort() const = 0;  // 0..65535, 0 none
  virtual void SetProxyPort(int port) = 0;
  virtual Qel::CUnicodeString GetCarriedText() const = 0;
  virtual void SetCarriedText(const Qel::CUnicodeString& text) = 0;
  virtual Qel::CUnicodeString GetCredentialKey() const = 0;
  virtual void SetCredentialKey(const Qel::CUnicodeString& key) = 0;
  // A PEM file of certificates trusted beside the system's; empty: the system's only.
  virtual Qel::CUnicodeString GetCertificateFile() const = 0;
  virtual void SetCertificateFile(const Qel::CUnicodeString& path) = 0;
  virtual Qel::CUnicodeString GetLibrary() const = 0;  // the library's identifier
  virtual void SetLibrary(const Qel::CUnicodeString& id) = 0;
  virtual Qel::CUnicodeString GetContentType() const = 0;
  virtual void SetContentType(const Qel::CUnicodeString& name) = 0;
  virtual void SetFileNaming(const Qel::CPtr<IFileNamingOptions>& naming) = 0;
};

// The connection options of a web-service profile (every one has them; anything else is an internal error).
IWebServiceConnectionOptions& ConnectionOptions(ISharePointExportOptions& options);
const IWebServiceConnectionOptions& ConnectionOptions(const ISharePointExportOptions& options);

}  // namespace FormsController
