// Taking addresses apart and putting them together again.

#include "Tools/Internet.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

int32_t errorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const Internet::CInternetException& e) {
    return e.GetErrorCode();
  }
  return 0;
}

TEST(UrlParts, EmptyRecord) {
  const CUrlParts parts;
  EXPECT_TRUE(parts.Scheme.IsEmpty());
  EXPECT_EQ(parts.Port, 0);
  EXPECT_EQ(parts.SchemeType, Internet::INTERNET_SCHEME_UNKNOWN);
}

TEST(UrlParts, CracksEveryPart) {
  CUrlParts parts;
  parts.CrackUrl("ftp://scan%20user:p%40ss@files.example.com:2121/in/box?mode=bin#top");
  EXPECT_EQ(parts.Scheme, "ftp");
  EXPECT_EQ(parts.SchemeType, Internet::INTERNET_SCHEME_FTP);
  EXPECT_EQ(parts.HostName, "files.example.com");
  EXPECT_EQ(parts.Port, 2121);
  EXPECT_EQ(parts.UserName, "scan user");
  EXPECT_EQ(parts.Password, "p@ss");
  EXPECT_EQ(parts.UrlPath, "/in/box");
  EXPECT_EQ(parts.ExtraInfo, "?mode=bin#top");
}

TEST(UrlParts, WithoutUserTheUserStaysEmptyAndRebuildingOmitsIt) {
  const struct {
    const char* url;
    int32_t port;
  } cases[] = {
      {"ftp://files.example.com/in", 21},
      {"http://www.example.com/a/b.html?x=1", 80},
      {"https://www.example.com:8443/", 8443},
  };
  for (const auto& c : cases) {
    CUrlParts parts;
    parts.CrackUrl(c.url);
    EXPECT_TRUE(parts.UserName.IsEmpty()) << c.url;
    EXPECT_TRUE(parts.Password.IsEmpty()) << c.url;
    EXPECT_EQ(parts.Port, c.port) << c.url;
    const Qel::CUnicodeString rebuilt = parts.CreateUrl();
    EXPECT_EQ(rebuilt, c.url);
    EXPECT_LT(rebuilt.Find(u'@'), 0);
  }
}

TEST(UrlParts, RebuildingWithoutCredentialsDropsThem) {
  CUrlParts parts;
  parts.CrackUrl("ftp://anna:secret@files.example.com/in/box");
  parts.UserName.Empty();
  parts.Password.Empty();
  EXPECT_EQ(parts.CreateUrl(), "ftp://files.example.com/in/box");
  parts.UserName = "bob smith";
  parts.Password = "p@ss:word";
  CUrlParts again;
  again.CrackUrl(parts.CreateUrl());
  EXPECT_EQ(again.UserName, "bob smith");
  EXPECT_EQ(again.Password, "p@ss:word");
}

TEST(UrlParts, OverLongResultsFail) {
  CUrlParts parts;
  parts.CrackUrl("http://h.example/");
  const int fixed = parts.CreateUrl().Length() - 1;  // without the path's "/"
  parts.UrlPath = "/" + Qel::CUnicodeString(QChar(u'a'), CUrlParts::kMaxUrlLength - 2 - fixed);
  EXPECT_EQ(parts.CreateUrl().Length(), CUrlParts::kMaxUrlLength - 1);
  parts.UrlPath += u'a';
  EXPECT_EQ(errorOf([&] { parts.CreateUrl(); }), Internet::ERROR_INSUFFICIENT_BUFFER);
  parts.UrlPath = "/";
  parts.ExtraInfo = "?" + Qel::CUnicodeString(QChar(u'q'), CUrlParts::kMaxUrlLength);
  EXPECT_EQ(errorOf([&] { parts.CreateUrl(); }), Internet::ERROR_INSUFFICIENT_BUFFER);
}

TEST(UrlParts, BadAddressesFailWithTheirError) {
  CUrlParts parts;
  EXPECT_EQ(errorOf([&] { parts.CrackUrl(""); }), Internet::ERROR_INTERNET_INVALID_URL);
  EXPECT_EQ(errorOf([&] { parts.CrackUrl("no scheme here"); }), Internet::ERROR_INTERNET_INVALID_URL);
  EXPECT_EQ(errorOf([&] { parts.CrackUrl("http://exa mple.com/"); }), Internet::ERROR_INTERNET_INVALID_URL);
  EXPECT_EQ(errorOf([&] { parts.CrackUrl("zork://example.com/"); }), Internet::ERROR_INTERNET_UNRECOGNIZED_SCHEME);
  EXPECT_EQ(parts.SchemeType, Internet::INTERNET_SCHEME_UNKNOWN);
}

TEST(UrlParts, ServerResponseIsTheText) {
  const Internet::CInternetException e(Internet::ERROR_INTERNET_EXTENDED_ERROR, "530 Login incorrect.");
  EXPECT_EQ(e.GetMessageText(), "530 Login incorrect.");
}

}  // namespace

}  // namespace QV_FILE_NS
