/*
 * Checks typed settings kept as text in INI files, and the registry-like keys beneath them. The
 * fixture gives each test its own user and machine file; both paths are process-wide, so TearDown
 * has to reset them. A new plain setting sees what the file holds now, while the caching variants
 * keep a value until it is set or the file is switched. Values are formatted by Set and parsed by
 * Get, and WriteRaw and ReadRaw reach the text in between.
 */
#include "QelError.h"
#include "QelSetup.h"
#include "TestSupport.h"

#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Qel;

namespace {

class SetupTest : public testing::Test {
protected:
  void SetUp() override {
    m_dir = QvTest::NewTempDir();
    SetUserSettingsFile(m_dir + "/user.ini");
    SetMachineSettingsFile(m_dir + "/machine.ini");
  }
  void TearDown() override {
    SetUserSettingsFile(CUnicodeString());
    SetMachineSettingsFile(CUnicodeString());
  }
  // Writes a raw text the way another program (or a hand edit) would.
  static void WriteRaw(const CUnicodeString& section, const CUnicodeString& name, const CUnicodeString& text) {
    CRegistryKey key;
    // The section is given relative to the user root, so the root is put in front; the last
    // argument creates the key if it is missing.
    ASSERT_TRUE(key.Open(STT_User, GetUserRegistrySection() + "\\" + section, true));
    key.SetStringValue(name, text);
  }
  static CUnicodeString ReadRaw(const CUnicodeString& section, const CUnicodeString& name) {
    CUnicodeString text;
    // ASSERT_TRUE cannot stand in a function that returns a value. The check makes a missing entry
    // fail, which the empty text returned for it would not reveal.
    EXPECT_TRUE(ReadSetupText(STT_User, section, name, text)) << section << " " << name;
    return text;
  }
  QString FileText() const {
    QFile f(m_dir + "/user.ini");
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QString::fromUtf8(f.readAll());
  }
  // Edits the file without the settings code knowing. The check for the old text keeps a value
  // that was never written from turning the replacement into a silent no-op.
  void ReplaceInFile(const QString& from, const QString& to) {
    QString text = FileText();
    ASSERT_TRUE(text.contains(from)) << text.toStdString();
    text.replace(from, to);
    QFile f(m_dir + "/user.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
  }

  QString m_dir;
};

// Links the numbers used in code to the names kept in the file, so 1 is stored as ReRecognizeAll.
const CSetupEnumItem kModes[] = {{0, "ReApplyTemplates"}, {1, "ReRecognizeAll"}, {2, "ReRecognizeMinimal"}, {0, ""}};

}  // namespace

TEST_F(SetupTest, EmptyStoreGivesTheDefaults) {
  EXPECT_TRUE(CSetup<bool>("Shell\\StartUp", "ShowSelectModeDialog", true).Get());
  EXPECT_FALSE(CCacheSetup<bool>("Shell\\Options", "LeaveOnWarnings", false).Get());
  EXPECT_EQ(CCacheSetup<int>("Shell\\Frames", "ThumbnailUserSquareSize", 128).Get(), 128);
  EXPECT_EQ(CSetup<uint32_t>("Shell\\Options\\Colors", "Block", 0x00FF8040u).Get(), 0x00FF8040u);
  EXPECT_EQ(CSetup<int64_t>("S", "Big", -5000000000LL).Get(), -5000000000LL);
  EXPECT_EQ(CSetup<CUnicodeString>("InstallationInfo", "DateTime", "Undefined", STT_Machine).Get(), "Undefined");
  EXPECT_EQ(CSetup<rational>("Shell\\OverView", "Scale", rational(3, 4)).Get(), rational(3, 4));
  EXPECT_EQ(CSetup<CRect>("Shell\\Frames", "MainFrameRect", CRect(1, 2, 3, 4)).Get(), CRect(1, 2, 3, 4));
  EXPECT_EQ(CCacheSetupEnum("Shell\\Options\\Processing", "RecognitionMode", 2, kModes).Get(), 2);
  EXPECT_TRUE(CSetupArray<int>("Shell\\Frames\\ProjectExplorerFrame", "ToolbarPositions").Get().empty());
  // Falling back to a default must not write it, so no file appears.
  EXPECT_FALSE(QFile::exists(m_dir + "/user.ini"));
}

TEST_F(SetupTest, WrittenValuesReachANewObjectOfTheSameKeyInTheirTextForm) {
  // Set and Get run on different temporary objects, so a value has to pass through the store to be
  // found again.
  CSetup<bool>("A", "Bool", true).Set(false);
  CCacheSetup<int>("A", "Int", 0).Set(-17);
  CSetup<uint32_t>("A", "Colour", 0).Set(0x00336699u);
  CSetup<int64_t>("A", "Int64", 0).Set(1LL << 40);
  CCacheSetup<CUnicodeString>("A\\B", "Text", "").Set(u"Grüße, \"Welt\" \\ ok");
  CSetup<rational>("A", "Scale", rational(1)).Set(rational(6, 4));
  CSetup<CRect>("A", "Rect", CRect()).Set(CRect(-10, 20, 300, 4000));
  CSetupEnum("A", "Mode", 2, kModes).Set(1);

  // Each default differs from the value written above, so a lost value cannot pass for one that
  // was read.
  EXPECT_FALSE(CSetup<bool>("A", "Bool", true).Get());
  EXPECT_EQ(CSetup<int>("A", "Int", 0).Get(), -17);
  EXPECT_EQ(CSetup<uint32_t>("A", "Colour", 1).Get(), 0x00336699u);
  EXPECT_EQ(CCacheSetup<int64_t>("A", "Int64", 0).Get(), 1LL << 40);
  EXPECT_EQ(CSetup<CUnicodeString>("A\\B", "Text", "").Get(), CUnicodeString(u"Grüße, \"Welt\" \\ ok"));
  EXPECT_EQ(CSetup<rational>("A", "Scale", rational(1)).Get(), rational(3, 2));
  EXPECT_EQ(CSetup<CRect>("A", "Rect", CRect()).Get(), CRect(-10, 20, 300, 4000));
  EXPECT_EQ(CCacheSetupEnum("A", "Mode", 0, kModes).Get(), 1);

  struct Case {
    const char* name;
    const char* text;
  };
  const Case stored[] = {{"Bool", "0"},
                         {"Int", "-17"},
                         {"Int64", "1099511627776"},
                         {"Scale", "3/2"},
                         {"Rect", "-10 20 300 4000"},
                         {"Mode", "ReRecognizeAll"}};
  for (const Case& c : stored) EXPECT_EQ(ReadRaw("A", c.name), c.text) << c.name;
}

TEST_F(SetupTest, UnparsableStoredTextsReadAsTheDefault) {
  struct Case {
    const char* name;
    const char* text;
  };
  // A text has to match its type completely. 12a is not cut down to 12, 99999999999 exceeds the
  // 32-bit maximum of 2147483647, three numbers make no rectangle, and in Rect2 the double space
  // alone spoils a full set of four.
  const Case cases[] = {{"Bool", "2"},    {"Int", "12a"},    {"Int2", "99999999999"}, {"UInt", "-1"},
                        {"Scale", "1/0"}, {"Rect", "1 2 3"}, {"Rect2", "1  2 3 4"},   {"Mode", "NoSuchMode"}};
  for (const Case& c : cases) WriteRaw("Bad", c.name, c.text);
  EXPECT_TRUE(CSetup<bool>("Bad", "Bool", true).Get());
  EXPECT_EQ(CSetup<int>("Bad", "Int", 5).Get(), 5);
  EXPECT_EQ(CSetup<int>("Bad", "Int2", 6).Get(), 6);
  EXPECT_EQ(CSetup<uint32_t>("Bad", "UInt", 7u).Get(), 7u);
  EXPECT_EQ(CSetup<rational>("Bad", "Scale", rational(2)).Get(), rational(2));
  EXPECT_EQ(CSetup<CRect>("Bad", "Rect", CRect(1, 1, 1, 1)).Get(), CRect(1, 1, 1, 1));
  EXPECT_EQ(CSetup<CRect>("Bad", "Rect2", CRect(2, 2, 2, 2)).Get(), CRect(2, 2, 2, 2));
  EXPECT_EQ(CSetupEnum("Bad", "Mode", 2, kModes).Get(), 2);
  // Enumeration names are found ignoring case.
  WriteRaw("Bad", "Mode", "rerecognizeall");
  EXPECT_EQ(CSetupEnum("Bad", "Mode", 2, kModes).Get(), 1);
}

TEST_F(SetupTest, WritingAValueMissingFromTheEnumerationTableIsAnInternalError) {
  // 7 has no name in kModes to store. Set throws here, whereas Get answers an unknown name with
  // the default.
  EXPECT_THROW(CSetupEnum("A", "Mode", 2, kModes).Set(7), CInternalError);
}

TEST_F(SetupTest, ArrayElementsWithCommasAndBackslashesRoundTrip) {
  CSetupArray<CUnicodeString> list("Shell\\URLs_List", "URLStrs");
  const CArray<CUnicodeString> values{"a,b", "c\\d", "  padded  ", "\\,", "", "last"};
  list.Set(values);
  // A backslash goes before each comma and backslash inside an element, and spaces around an
  // element are dropped. The element \, thus becomes \\\, and the empty one leaves two separators
  // side by side.
  EXPECT_EQ(ReadRaw("Shell\\URLs_List", "URLStrs"), "a\\,b,c\\\\d,padded,\\\\\\,,,last");
  const CArray<CUnicodeString> expected{"a,b", "c\\d", "padded", "\\,", "", "last"};
  EXPECT_EQ(CCacheSetupArray<CUnicodeString>("Shell\\URLs_List", "URLStrs").Get(), expected);

  CCacheSetupArray<CRect> rects("R", "Rects");
  rects.Set(CArray<CRect>{CRect(0, 0, 1, 1), CRect(-1, -2, 3, 4)});
  EXPECT_EQ(CSetupArray<CRect>("R", "Rects").Get(), (CArray<CRect>{CRect(0, 0, 1, 1), CRect(-1, -2, 3, 4)}));

  // The element type may also be named through the list type.
  CSetupArray<CArray<int>>("R", "Ints").Set(CArray<int>{3, -1, 40});
  EXPECT_EQ(ReadRaw("R", "Ints"), "3,-1,40");
  EXPECT_EQ(CSetupArray<int>("R", "Ints").Get(), (CArray<int>{3, -1, 40}));

  CSetupArray<int>("R", "Empty").Set(CArray<int>());
  // ReadRaw also fails if the entry is missing, so an empty list must really be stored.
  EXPECT_EQ(ReadRaw("R", "Empty"), "");
  EXPECT_TRUE(CSetupArray<int>("R", "Empty").Get().empty());
}

TEST_F(SetupTest, DamagedArrayTextsReadAsEmptyLists) {
  struct Case {
    const char* text;
    std::vector<const char*> strings;
    // True when the same text, read as a list of int, gives no elements.
    bool intsEmpty;
  };
  const Case cases[] = {
      {"1,x,3", {"1", "x", "3"}, true},  // one element that does not parse empties an int list
      {"1,2\\", {}, true},               // a trailing lone "\" empties any list
      {"a\\\\", {"a\\"}, true},          // an escaped "\" at the end is an element's character
      {"1,2", {"1", "2"}, false},
      {"\\x\\,y", {"x,y"}, true},  // the character after "\" is taken literally
  };
  for (const Case& c : cases) {
    WriteRaw("L", "V", c.text);
    CArray<CUnicodeString> expected;
    for (const char* s : c.strings) expected.push_back(s);
    EXPECT_EQ(CSetupArray<CUnicodeString>("L", "V").Get(), expected) << c.text;
    EXPECT_EQ(CSetupArray<int>("L", "V").Get().empty(), c.intsEmpty) << c.text;
  }
}

TEST_F(SetupTest, CachedSettingReadsTheStoreOnceAndWritesThrough) {
  CSetup<int>("Shell\\Frames", "ThumbnailUserSquareSize", 128).Set(5);
  CCacheSetup<int> cached("Shell\\Frames", "ThumbnailUserSquareSize", 128);
  EXPECT_EQ(cached.Get(), 5);

  // Another program changes the file: a plain setting sees it, the cached one keeps its first read.
  ReplaceInFile("ThumbnailUserSquareSize=5", "ThumbnailUserSquareSize=123456");
  EXPECT_EQ(CSetup<int>("Shell\\Frames", "ThumbnailUserSquareSize", 128).Get(), 123456);
  EXPECT_EQ(cached.Get(), 5);

  // Set replaces both the kept value and the stored one, so the outside change to 123456 is
  // overwritten without being noticed.
  cached.Set(256);
  EXPECT_EQ(cached.Get(), 256);
  EXPECT_EQ(CSetup<int>("Shell\\Frames", "ThumbnailUserSquareSize", 128).Get(), 256);
  EXPECT_TRUE(FileText().contains("ThumbnailUserSquareSize=256"));
}

TEST_F(SetupTest, CachedSettingReadsAgainWhenTheSettingsComeFromAnotherFile) {
  CCacheSetup<int> cached("Shell\\Frames", "ThumbnailUserSquareSize", 128);
  cached.Set(5);

  // A fresh file: what was cached from the first one no longer holds.
  const QString other = m_dir + "/other.ini";
  SetUserSettingsFile(other);
  EXPECT_EQ(cached.Get(), 128);
  cached.Set(64);
  // Pending writes have to reach the disk before the file can be looked for.
  FlushSettings();
  EXPECT_TRUE(QFile::exists(other));

  // Each file keeps its own value, so going back and forth gives 5 and then 64, not the number set
  // last.
  SetUserSettingsFile(m_dir + "/user.ini");
  EXPECT_EQ(cached.Get(), 5);
  SetUserSettingsFile(other);
  EXPECT_EQ(cached.Get(), 64);
}

TEST_F(SetupTest, KeyPathsIgnoreEmptyNamesAndTheRootIsMatchedInAnyCase) {
  // The outer backslashes yield empty names, which are dropped, so this path and the one read
  // below are the same key.
  CSetup<bool>("\\Shell\\Options\\Import\\", "AddToCurrentDocument", false).Set(true);
  EXPECT_TRUE(CSetup<bool>("Shell\\Options\\Import", "AddToCurrentDocument", false).Get());

  {
    // The machine file is filled through QSettings, as the settings code refuses to write there.
    // The sync call puts the entries on disk before they are read.
    QSettings machine(m_dir + "/machine.ini", QSettings::IniFormat);
    machine.setValue("InstallationInfo/UserName", "Operator");
    machine.setValue("InstallationInfo/DateTime", "2026-01-02");
    machine.sync();
  }
  // STT_MachineAbsoluteKey takes a path that includes the root, here in other letter case;
  // STT_Machine takes one relative to the root.
  EXPECT_EQ(CCacheSetup<CUnicodeString>("SOFTWARE\\Orvyn\\Quorvant\\9.0\\InstallationInfo", "UserName",
                                        "(unknown user)", STT_MachineAbsoluteKey)
                .Get(),
            "Operator");
  EXPECT_EQ(CSetup<CUnicodeString>("InstallationInfo", "DateTime", "Undefined", STT_Machine).Get(), "2026-01-02");
  // The user's part does not see machine-wide values.
  EXPECT_EQ(CSetup<CUnicodeString>("InstallationInfo", "DateTime", "Undefined", STT_User).Get(), "Undefined");
}

TEST_F(SetupTest, MachineWideSettingsAreReadOnly) {
  // The refusal comes as a CFileException both from Set and from opening a key for writing, and
  // neither attempt creates the file.
  EXPECT_THROW(CSetup<int>("Lumo Objects", "InterfaceLanguage", 0, STT_Machine).Set(3), CFileException);
  CRegistryKey key;
  EXPECT_THROW(key.Open(STT_Machine, "Software\\Orvyn\\Quorvant\\9.0\\InstallationInfo", true), CFileException);
  EXPECT_FALSE(QFile::exists(m_dir + "/machine.ini"));
}

TEST_F(SetupTest, DefaultUserFileFollowsTheRegistryRootInTheXdgConfigFolder) {
  SetUserSettingsFile(CUnicodeString());
  const QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
  // The first part of the root is left out, the second becomes the folder, and the last two are
  // joined by a hyphen, so a version 9.0 ends the file name as -9.0.ini.
  EXPECT_EQ(GetUserSettingsFile().Q(), config + "/Orvyn/Quorvant-9.0.ini");
  EXPECT_EQ(GetUserRegistrySection(), "Software\\Orvyn\\Quorvant\\9.0");
  SetRegistryRoot("Software\\Acme\\Tool\\2.1");
  EXPECT_EQ(GetUserSettingsFile().Q(), config + "/Acme/Tool-2.1.ini");
  // The root is process-wide and TearDown does not restore it, so it must be put back here or
  // later tests would use the wrong keys.
  SetRegistryRoot("Software\\Orvyn\\Quorvant\\9.0");
}

TEST_F(SetupTest, RegistryKeyValuesSubKeysAndDeletion) {
  const CUnicodeString work = GetUserRegistrySection() + "\\Shell\\Options\\WorkSettings\\";
  CRegistryKey key;
  // Without the third argument a missing key is not created, and Open returns false.
  EXPECT_FALSE(key.Open(STT_User, work));
  ASSERT_TRUE(key.Open(STT_User, work, true));

  QByteArray bytes;
  // Multiples of 7 wrap through all 256 byte values within 816 bytes, zero included, so a byte
  // that the text file could not carry would show up.
  for (int i = 0; i < 816; ++i) bytes.append(char(i * 7));
  key.SetBinaryValue("Project One", bytes);
  key.SetIntValue("Count", -3);
  key.SetStringValue("Name", "Zoë");
  EXPECT_EQ(key.QueryValueSize("Project One"), 816);
  // Three UTF-16 units and a terminating zero, two bytes each, make 8.
  EXPECT_EQ(key.QueryValueSize("Name"), 8);
  EXPECT_EQ(key.QueryValueSize("Missing"), -1);

  CRegistryKey reader;
  // The same key opens with the root in small letters and without the closing backslash.
  ASSERT_TRUE(reader.Open(STT_User, "software\\orvyn\\quorvant\\9.0\\Shell\\Options\\WorkSettings"));
  QByteArray back;
  ASSERT_TRUE(reader.QueryBinaryValue("Project One", back));
  EXPECT_EQ(back, bytes);
  int32_t count = 0;
  ASSERT_TRUE(reader.QueryIntValue("Count", count));
  EXPECT_EQ(count, -3);
  CUnicodeString name;
  ASSERT_TRUE(reader.QueryStringValue("Name", name));
  EXPECT_EQ(name, "Zoë");
  EXPECT_FALSE(reader.QueryIntValue("Name", count));
  EXPECT_EQ(reader.GetValueNames(), (CArray<CUnicodeString>{"Count", "Name", "Project One"}));

  CRegistryKey columns;
  ASSERT_TRUE(columns.Open(STT_User, GetUserRegistrySection() + "\\Shell\\QueuesListView", true));
  // Created out of order, so the sorted names below cannot simply reflect the order of creation.
  for (int id : {2, 0, 1}) {
    CRegistryKey column;
    ASSERT_TRUE(column.Open(
        STT_User, GetUserRegistrySection() + "\\Shell\\QueuesListView\\Column" + CUnicodeString::FromInt(id), true));
    column.SetIntValue("Tag", id);
  }
  EXPECT_EQ(columns.GetSubKeyNames(), (CArray<CUnicodeString>{"Column0", "Column1", "Column2"}));
  EXPECT_TRUE(columns.DeleteSubKey("Column1"));
  EXPECT_FALSE(columns.DeleteSubKey("Column1"));
  EXPECT_EQ(columns.GetSubKeyNames(), (CArray<CUnicodeString>{"Column0", "Column2"}));

  EXPECT_TRUE(key.DeleteValue("Project One"));
  EXPECT_FALSE(key.DeleteValue("Project One"));
  EXPECT_EQ(key.QueryValueSize("Project One"), -1);
  // The key still holds Count and Name, which go with it.
  EXPECT_TRUE(CRegistryKey::DeleteKey(STT_User, work));
  EXPECT_FALSE(CRegistryKey().Open(STT_User, work));
  // The root itself may not be deleted, only keys below it.
  EXPECT_THROW(CRegistryKey::DeleteKey(STT_User, GetUserRegistrySection()), CInternalError);
}

}  // namespace QV_FILE_NS
