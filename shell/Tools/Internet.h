#pragma once
// Internet addresses: the internet error and the parts of a URL.

#include "QelError.h"

#include <cstdint>

namespace Internet {

// Error numbers of the internet layer, as the program has always reported them.
enum : int32_t {
  ERROR_INSUFFICIENT_BUFFER = 122,
  ERROR_INTERNET_EXTENDED_ERROR = 12003,
  ERROR_INTERNET_INVALID_URL = 12005,
  ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006,
};

// INTERNET_SCHEME values.
enum : int32_t {
  INTERNET_SCHEME_UNKNOWN = -1,
  INTERNET_SCHEME_DEFAULT = 0,
  INTERNET_SCHEME_FTP = 1,
  INTERNET_SCHEME_GOPHER = 2,
  INTERNET_SCHEME_HTTP = 3,
  INTERNET_SCHEME_HTTPS = 4,
  INTERNET_SCHEME_FILE = 5,
  INTERNET_SCHEME_NEWS = 6,
  INTERNET_SCHEME_MAILTO = 7,
  INTERNET_SCHEME_SOCKS = 8,
  INTERNET_SCHEME_JAVASCRIPT = 9,
  INTERNET_SCHEME_VBSCRIPT = 10,
  INTERNET_SCHEME_RES = 11,
};

class CInternetException : public Qel::CException {
public:
  explicit CInternetException(int32_t errorCode);
  // An error whose text is the server's own answer (ERROR_INTERNET_EXTENDED_ERROR).
  CInternetException(int32_t errorCode, Qel::CUnicodeString serverResponse)
      : m_errorCode(errorCode), m_text(std::move(serverResponse)) {}
  int32_t GetErrorCode() const { return m_errorCode; }
  Qel::CUnicodeString GetMessageText() const override;
  std::unique_ptr<Qel::CException> Clone() const override { return std::make_unique<CInternetException>(*this); }

private:
  int32_t m_errorCode;
  Qel::CUnicodeString m_text;
};

}  // namespace Internet

[[noreturn]] void ThrowInternetException(int32_t errorCode);

struct CUrlParts {
  // Longest URL CreateUrl builds, terminating character included.
  static constexpr int kMaxUrlLength = 1024;

  Qel::CUnicodeString Scheme;
  int32_t Port = 0;
  int32_t SchemeType = Internet::INTERNET_SCHEME_UNKNOWN;
  Qel::CUnicodeString HostName;
  Qel::CUnicodeString UrlPath;
  Qel::CUnicodeString UserName;
  Qel::CUnicodeString Password;
  Qel::CUnicodeString ExtraInfo;  // "?query" and "#fragment", as written

  // Raises ERROR_INTERNET_INVALID_URL or ERROR_INTERNET_UNRECOGNIZED_SCHEME.
  void CrackUrl(const Qel::CUnicodeString& url);
  // User name and password only when not empty; the port only when it is not the scheme's own.
  // A URL of kMaxUrlLength characters or more raises ERROR_INSUFFICIENT_BUFFER.
  Qel::CUnicodeString CreateUrl() const;
};
