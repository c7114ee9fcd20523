// The storage-settings XML text, and the connection password that never goes into it.

#include "Shared/ConnectionString.h"
#include "Shared/Keyring.h"
#include "Shared/StorageSettings.h"

#include <QCoreApplication>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

using Qel::CUnicodeString;

// Checks that storage settings survive the trip through their XML text and that a connection
// password is left out of it. Most tests fill one object with the setters, build a second from
// GetXmlText and read the values back. The password tests follow a connection string into the
// settings, where a key takes the password's place, and then from that key back to the password
// through ResolvePassword. Failures are compared by error key: this helper returns the key of a
// caught Qel::CError, or "no error" when the call returns normally, and lets other exceptions
// through.
CUnicodeString errorKey(const std::function<void()>& f) {
  try {
    f();
  } catch (const Qel::CError& e) {
    return e.Key();
  }
  return "no error";
}

TEST(StorageSettings, EmptyTextBuildsTheTreeInOrder) {
  const CStorageSettings settings("");
  EXPECT_EQ(settings.GetStorageType(), CStorageSettings::ST_Database);
  for (const CUnicodeString& v : {settings.GetConnectionString(), settings.GetSchema(), settings.GetTable(),
                                  settings.GetField(), settings.GetFile()})
    EXPECT_TRUE(v.IsEmpty());
  // Empty values are still written as elements, and type 0 is the database. The exact text fixes
  // the order of writing, although the reader accepts the elements in another order.
  EXPECT_EQ(settings.GetXmlText(),
            "<StorageSettings><StorageType>0</StorageType><DatabaseStorage><ConnectionString/><Schema/><Table/>"
            "<Field/></DatabaseStorage><FileStorage><File/></FileStorage></StorageSettings>");
}

TEST(StorageSettings, ChoosingTheFileKeepsTheDatabaseValues) {
  CStorageSettings settings("");
  settings.SetConnectionString("Provider=QSQLITE;Database=/data/values.db");
  settings.SetSchema("main");
  settings.SetTable("cities");
  settings.SetField("name");
  // The values make two trips through the text, one before and one after the type is switched to
  // the file. A switch that dropped the database group would show in the reads at the end.
  const CStorageSettings edited(settings.GetXmlText());
  CStorageSettings again(edited.GetXmlText());
  again.SetStorageType(CStorageSettings::ST_File);
  again.SetFile("/data/cities.txt");
  const CStorageSettings read(again.GetXmlText());
  EXPECT_EQ(read.GetStorageType(), CStorageSettings::ST_File);
  EXPECT_EQ(read.GetFile(), "/data/cities.txt");
  EXPECT_EQ(read.GetConnectionString(), "Provider=QSQLITE;Database=/data/values.db");
  EXPECT_EQ(read.GetSchema(), "main");
  EXPECT_EQ(read.GetTable(), "cities");
  EXPECT_EQ(read.GetField(), "name");
}

TEST(StorageSettings, MarkupCharactersRoundTrip) {
  // The third value holds a closing tag of the very element it is stored in, so unescaped text
  // would end that element early. The last one checks letters outside ASCII.
  const CUnicodeString values[] = {"a<b", "R&D \"quoted\" 'single'", "]]> </Table> <!-- x -->", "Ünïcødé ✓"};
  for (const CUnicodeString& v : values) {
    CStorageSettings settings("");
    settings.SetTable(v);
    settings.SetField(v);
    settings.SetFile(v);
    settings.SetSchema(v);
    const CStorageSettings read(settings.GetXmlText());
    EXPECT_EQ(read.GetTable(), v);
    EXPECT_EQ(read.GetField(), v);
    EXPECT_EQ(read.GetFile(), v);
    EXPECT_EQ(read.GetSchema(), v);
  }
}

TEST(StorageSettings, DamagedTextsAreTheUsersError) {
  // Text that is not well-formed XML is refused by the constructor itself, whereas the well-formed
  // texts further down load and fail only in the call that needs the bad or absent part.
  EXPECT_EQ(errorKey([] { CStorageSettings("<StorageSettings><Table>"); }), "ERR_SH_BAD_STORAGE_SETTINGS");
  EXPECT_EQ(errorKey([] { CStorageSettings("plain text"); }), "ERR_SH_BAD_STORAGE_SETTINGS");

  // The type is checked when it is read, not on loading: 2 is neither 0, the database, nor 1, the
  // file. The object is built outside errorKey, so a throwing constructor would fail the test.
  const CStorageSettings badType(
      "<StorageSettings><StorageType>2</StorageType><DatabaseStorage/><FileStorage/></StorageSettings>");
  EXPECT_EQ(errorKey([&] { badType.GetStorageType(); }), "ERR_SH_BAD_STORAGE_SETTINGS");

  // A text without the file group loads; only what needs the group fails.
  CStorageSettings noFile(
      "<StorageSettings><StorageType>0</StorageType><DatabaseStorage><ConnectionString/><Schema/>"
      "<Table>t</Table><Field/></DatabaseStorage></StorageSettings>");
  EXPECT_EQ(noFile.GetTable(), "t");
  noFile.SetField("f");
  EXPECT_EQ(noFile.GetField(), "f");
  EXPECT_EQ(errorKey([&] { noFile.GetFile(); }), "ERR_SH_BAD_STORAGE_SETTINGS");
  EXPECT_EQ(errorKey([&] { noFile.SetFile("x"); }), "ERR_SH_BAD_STORAGE_SETTINGS");

  const CStorageSettings otherRoot("<Other/>");
  EXPECT_EQ(errorKey([&] { otherRoot.GetTable(); }), "ERR_SH_BAD_STORAGE_SETTINGS");
}

TEST(StorageSettings, OrderOfElementsDoesNotMatterToTheReader) {
  const CStorageSettings settings(
      "<StorageSettings><FileStorage><File>f.txt</File></FileStorage><DatabaseStorage><Field>c</Field>"
      "<Table>t</Table><Schema/><ConnectionString>Database=x.db</ConnectionString></DatabaseStorage>"
      "<StorageType>1</StorageType></StorageSettings>");
  EXPECT_EQ(settings.GetStorageType(), CStorageSettings::ST_File);
  EXPECT_EQ(settings.GetFile(), "f.txt");
  EXPECT_EQ(settings.GetTable(), "t");
  EXPECT_EQ(settings.GetConnectionString(), "Database=x.db");
}

TEST(ConnectionString, ParsesQuotedValuesAndSynonyms) {
  // Host is found as Server, UID as User ID and PWD as the password, and the spaces around a name
  // or value are dropped. Between double quotes a semicolon is part of the value and a doubled
  // quote stands for one.
  const CConnectionString c("Provider=QPSQL; Host = db.example ;UID=anna;PWD=\"se;cr\"\"et\";Options='a=b'");
  EXPECT_EQ(c.Get("Provider"), "QPSQL");
  EXPECT_EQ(c.Get("Server"), "db.example");
  EXPECT_EQ(c.Get("User ID"), "anna");
  EXPECT_EQ(c.GetPassword(), "se;cr\"et");
  EXPECT_EQ(c.Get("options"), "a=b");
  // GetText has to quote the value again, or the semicolon inside the password would end it when
  // the text is parsed a second time.
  EXPECT_EQ(CConnectionString(c.GetText()).GetPassword(), "se;cr\"et");
  EXPECT_LT(c.GetDisplayText().Find("se;cr"), 0);
  // An unclosed quote is an error and does not run to the end of the text; the next line shows the
  // same for a part without an equals sign.
  EXPECT_EQ(errorKey([] { CConnectionString("Provider=QPSQL;Password=\"open"); }), "ERR_SH_BAD_CONNECTION_STRING");
  EXPECT_EQ(errorKey([] { CConnectionString("just words"); }), "ERR_SH_BAD_CONNECTION_STRING");
  // The key depends on where the connection goes and as whom, never on the password or spelling.
  EXPECT_EQ(CConnectionString("Host=h;User ID=u;Password=1").MakePasswordKey(),
            CConnectionString("uid=u; server=h; pwd=2").MakePasswordKey());
  EXPECT_NE(CConnectionString("Host=h;User ID=u").MakePasswordKey(),
            CConnectionString("Host=evil;User ID=u").MakePasswordKey());
}

// ---- the keyring: these need a Secret Service (scripts/with-keyring starts a private one)

class StorageSettingsKeyring : public testing::Test {
protected:
  void SetUp() override {
    if (!CKeyring::IsAvailable())
      GTEST_SKIP() << "no Secret Service on the session bus; run the tests through scripts/with-keyring";
    // A target of this run only, so that runs never see each other's entries.
    host = QStringLiteral("db-%1.example").arg(QUuid::createUuid().toString(QUuid::Id128));
  }
  // GoogleTest calls this even when SetUp skipped the test or an assertion ended it early; after a
  // skip the list is empty and nothing is deleted.
  void TearDown() override {
    for (const CUnicodeString& key : keys) CKeyring::DeletePassword(key);
  }

  QString host;
  // Keys of the entries a test has put into the keyring. A test must add its key here as soon as
  // it knows it, since TearDown removes only what is listed.
  std::vector<CUnicodeString> keys;
};

TEST_F(StorageSettingsKeyring, PasswordNeverAppearsInTheXmlAndIsReadBack) {
  // The value holds characters special to both formats: the ampersand and the less-than sign for
  // XML, the semicolon and the quotes for the connection string. Its quotes are therefore doubled
  // before it is placed between quotes.
  const QString password = QStringLiteral("Tr0ub4dor&<3;\"x\"");
  CStorageSettings settings("");
  const CUnicodeString text = QStringLiteral("Provider=QPSQL;Host=%1;Database=values;User ID=anna;Password=\"%2\"")
                                  .arg(host, QString(password).replace(QLatin1Char('"'), QLatin1String("\"\"")));
  // True means that the password was stored; without a keyring service the same kind of call
  // returns false.
  ASSERT_TRUE(settings.SetConnectionString(text));
  const CUnicodeString xml = settings.GetXmlText();
  EXPECT_LT(xml.Find(password), 0) << xml;
  // An XML-escaped copy would slip past the search for the whole password, because some of its
  // characters would be written as entities. This first part has none of them and would be found
  // either way.
  EXPECT_LT(xml.Find("Tr0ub4dor"), 0) << xml;

  const CStorageSettings read(xml);
  CConnectionString stored(read.GetConnectionString());
  EXPECT_FALSE(stored.HasPassword());
  const CUnicodeString key = stored.GetPasswordKey();
  ASSERT_FALSE(key.IsEmpty());
  keys.push_back(key);
  EXPECT_EQ(CKeyring::ReadPassword(key).value_or("missing"), CUnicodeString(password));

  // With an empty callback there is nobody to ask, so the password has to come from the keyring or
  // the call throws.
  CKeyring::ResolvePassword(stored, {});
  EXPECT_EQ(stored.GetPassword(), CUnicodeString(password));
  EXPECT_EQ(stored.Get("Host"), CUnicodeString(host));

  // Storing the stored text again (the dialog shows it as it is) keeps the password.
  CStorageSettings again(xml);
  again.SetConnectionString(read.GetConnectionString());
  CConnectionString second(again.GetConnectionString());
  CKeyring::ResolvePassword(second, {});
  EXPECT_EQ(second.GetPassword(), CUnicodeString(password));
}

TEST_F(StorageSettingsKeyring, AKeyOfAnotherTargetIsNotHandedOut) {
  CStorageSettings settings("");
  settings.SetConnectionString(QStringLiteral("Provider=QPSQL;Host=%1;User ID=anna;Password=right").arg(host));
  const CConnectionString stored(settings.GetConnectionString());
  keys.push_back(stored.GetPasswordKey());

  // A project file that points the kept key at another server.
  CConnectionString foreign(QStringLiteral("Provider=QPSQL;Host=evil.example;User ID=anna"));
  // The key belongs to an entry made for the first host, while the text now names another one. A
  // lookup by key alone would find that password, so the expected outcome is the same error as for
  // an absent entry.
  foreign.Set(CConnectionString::PasswordKey, stored.GetPasswordKey());
  EXPECT_EQ(errorKey([&] {
              CConnectionString c = foreign;
              CKeyring::ResolvePassword(c, {});
            }),
            "ERR_SH_KEYRING_PASSWORD_MISSING");

  CUnicodeString askedReason;
  CConnectionString asked = foreign;
  // The callback receives the reason, a text naming the target, so that the user sees where the
  // password would go, and the place to put the answer. Returning true uses the typed password;
  // returning false, as further down, ends in a CUserException.
  CKeyring::ResolvePassword(asked, [&](const Qel::CError& reason, const CUnicodeString& target, CUnicodeString& pw) {
    askedReason = reason.Key();
    EXPECT_GE(target.Find("evil.example"), 0);
    pw = "typed";
    return true;
  });
  EXPECT_EQ(askedReason, "ERR_SH_KEYRING_PASSWORD_MISSING");
  EXPECT_EQ(asked.GetPassword(), "typed");

  CConnectionString declined = foreign;
  EXPECT_THROW(CKeyring::ResolvePassword(
                   declined, [](const Qel::CError&, const CUnicodeString&, CUnicodeString&) { return false; }),
               Qel::CUserException);
}

}  // namespace

namespace {

// Runs where no keyring service answers; StorageSettingsKeyring.WithoutAKeyring runs it in such a process.
TEST(StorageSettingsNoKeyring, PasswordIsNotStoredButAskedFor) {
  // The reverse of the fixture's condition: in a session with a keyring this test skips itself,
  // and it does its work in the child process that WithoutAKeyring starts.
  if (CKeyring::IsAvailable()) GTEST_SKIP() << "a keyring service runs on this session";
  CStorageSettings settings("");
  EXPECT_FALSE(settings.SetConnectionString("Provider=QPSQL;Host=db.example;User ID=anna;Password=hunter2"));
  const CUnicodeString xml = settings.GetXmlText();
  EXPECT_LT(xml.Find("hunter2"), 0) << xml;
  const CConnectionString stored(settings.GetConnectionString());
  EXPECT_FALSE(stored.HasPassword());
  // The key is kept although no password was stored under it. It equals the one computed from the
  // remaining text, because the password takes no part in the key.
  EXPECT_EQ(stored.GetPasswordKey(), stored.MakePasswordKey());

  EXPECT_EQ(errorKey([&] {
              CConnectionString c = stored;
              CKeyring::ResolvePassword(c, {});
            }),
            "ERR_SH_KEYRING_UNAVAILABLE");
  CConnectionString asked = stored;
  CUnicodeString reasonKey;
  CKeyring::ResolvePassword(asked, [&](const Qel::CError& reason, const CUnicodeString&, CUnicodeString& pw) {
    reasonKey = reason.Key();
    pw = "hunter2";
    return true;
  });
  EXPECT_EQ(reasonKey, "ERR_SH_KEYRING_UNAVAILABLE");
  EXPECT_EQ(asked.GetPassword(), "hunter2");
}

// Starts this same test program again with a filter for the one test. The changed environment
// applies to the child only, so this process keeps its own keyring connection.
TEST_F(StorageSettingsKeyring, WithoutAKeyring) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // A bus address that leads nowhere: no keyring, and no bus started on demand either.
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/quorvant-bus"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=StorageSettingsNoKeyring.*"), QStringLiteral("--gtest_brief=0")});
  // The limit is in milliseconds, so two minutes. The result is also false when the child could
  // not be started.
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString out = QString::fromLocal8Bit(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  // A skipped test also leaves the exit code at 0, so the code alone would not tell whether the
  // child still found a keyring. The passed count shows that the test really ran.
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 1 test"))) << out.toStdString();
}

}  // namespace

}  // namespace QV_FILE_NS
