// The recent-project list and the string helpers.

#include "QelError.h"
#include "QelSetup.h"
#include "TestSupport.h"
#include "Unsup/FileList.h"
#include "Unsup/StringUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QSettings>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

// RunFileListStart passes the settings file to the child process in this variable. It also acts as
// a switch, because the FileListStart tests skip themselves while it is empty.
const char* const startFileVariable = "QV_FILE_LIST_START_FILE";

bool IsServer(const Qel::CUnicodeString& path) { return path.StartsWith("server://"); }

}  // namespace

// Starts this same test program again, narrowed by the filter to one FileListStart test, and
// passes if that test passed there. The caller must have written the settings file to disk
// beforehand.
void RunFileListStart(const QString& test, const QString& file) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(startFileVariable, file);
  child.setProcessEnvironment(env);
  // With both channels merged, readAll also returns what the child wrote to stderr, so a failure
  // message here shows the whole story.
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FileListStart." + test});
  // On a timeout this returns from the helper alone. The calling test goes on with its next case,
  // and the QProcess destructor kills a child that is still running.
  ASSERT_TRUE(child.waitForFinished(60000));
  const QString output = QString::fromUtf8(child.readAll());
  // The exit code alone proves too little: a skipped test, or a filter that matches nothing, also
  // ends with 0. The output must therefore report one passed test as well.
  EXPECT_TRUE(child.exitCode() == 0 && output.contains("[  PASSED  ] 1 test")) << output.toStdString();
}

TEST(FileListStart, ElevenEntries) {
  const QString file = qEnvironmentVariable(startFileVariable);
  // In an ordinary run of the whole suite the variable is unset, and without a prepared file there
  // is nothing to compare.
  if (file.isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(file);
  CFileList list;
  list.SetVisibility(4, IsServer);
  list.Load();
  const Qel::CArray<Qel::CUnicodeString> labels = list.GetMenuLabels();
  ASSERT_EQ(labels.size(), 11u);
  // A label is an ampersand, one digit, a space and the path. An ampersand inside the path is
  // doubled so that the menu shows it literally. The digit is the position modulo ten: entry 10
  // gets 0 and entry 11 gets 1 again.
  EXPECT_EQ(labels[0], Qel::CUnicodeString("&1 /d/R&&D 1.qvproj"));
  EXPECT_EQ(labels[8], Qel::CUnicodeString("&9 /d/R&&D 9.qvproj"));
  EXPECT_EQ(labels[9], Qel::CUnicodeString("&0 /d/R&&D 10.qvproj"));
  EXPECT_EQ(labels[10], Qel::CUnicodeString("&1 /d/R&&D 11.qvproj"));
  // Saving writes back what was read.
  list.AddFile("/d/new.qvproj");
  list.Save();
  QSettings stored(file, QSettings::IniFormat);
  // The stored names keep their single ampersand, since doubling belongs to the labels. The new
  // file comes first, ahead of the eleven that were read.
  EXPECT_TRUE(stored.value("Shell/MRU_List/List").toString().startsWith("/d/new.qvproj,/d/R&D 1.qvproj,"));
  EXPECT_EQ(stored.value("Shell/MRU_List/MaxDisplayLength").toString(), QString("-1"));
}

// The list's settings are cached for a run, so each case of loading is a program start of its own.
TEST(FileListStart, LoadClamps) {
  const QString file = qEnvironmentVariable(startFileVariable);
  if (file.isEmpty()) GTEST_SKIP() << "runs as a program start of another test";
  Qel::SetUserSettingsFile(file);
  QSettings stored(file, QSettings::IniFormat);
  CFileList list;
  list.SetVisibility(0, IsServer);
  list.Load();
  // The expected numbers travel in the settings file itself, under "expect/", so one test body
  // serves each row of the parent's table.
  EXPECT_EQ(list.GetListSize(), stored.value("expect/size").toInt());
  EXPECT_EQ(list.GetMaxDisplayLength(), stored.value("expect/length").toInt());
  EXPECT_EQ(list.CountUsedEntries(), stored.value("expect/used").toInt());
}

TEST(FileList, LoadClampsSizesAndDropsEmptyNames) {
  struct Case {
    const char* listSize;
    const char* maxLength;
    int size, length, used;
  };
  // The list written below has six comma-separated fields, two of them empty, which leaves four
  // names. Size 40 is cut to 16 and -3 is raised to 0; size 2 keeps two of the four names. Length
  // 5 becomes 16 and 300 becomes 260, while -1 stays as it is. A null pointer leaves the key out,
  // which shows the defaults 9 and 48.
  const Case cases[] = {
      {"40", "5", 16, 16, 4},
      {"-3", "-1", 0, -1, 0},
      {"2", "300", 2, 260, 2},
      {nullptr, nullptr, 9, 48, 4},
  };
  for (const Case& c : cases) {
    const QString file = QvTest::NewTempDir() + "/settings.ini";
    {
      // The inner block matters: the destructor of QSettings writes the file, and that must happen
      // before the child process reads it.
      QSettings stored(file, QSettings::IniFormat);
      if (c.listSize) stored.setValue("Shell/MRU_List/ListSize", c.listSize);
      if (c.maxLength) stored.setValue("Shell/MRU_List/MaxDisplayLength", c.maxLength);
      stored.setValue("Shell/MRU_List/List", "/p/a.qvproj,,/p/b.qvproj,/p/c.qvproj,,/p/d.qvproj");
      stored.setValue("expect/size", c.size);
      stored.setValue("expect/length", c.length);
      stored.setValue("expect/used", c.used);
    }
    RunFileListStart("LoadClamps", file);
  }
}

TEST(FileList, AddMovesToTopWithoutDuplicatesAndKeepsTheSize) {
  CFileList list;
  list.SetVisibility(1, IsServer);
  // A fresh list holds nine entries.
  for (int i = 1; i <= 11; i++) list.AddFile("/work/p" + Qel::CUnicodeString::FromInt(i) + ".qvproj");
  // Eleven additions go into nine places, newest first, so p11 is at index 0, p3 at index 8, and
  // p1 and p2 have dropped out.
  ASSERT_EQ(list.CountUsedEntries(), 9);
  EXPECT_EQ(list.GetFileName(0), Qel::CUnicodeString("/work/p11.qvproj"));
  EXPECT_EQ(list.GetFileName(8), Qel::CUnicodeString("/work/p3.qvproj"));
  // p5 stands at index 6 by now. Adding it again moves it to the front and shifts p11 to index 1,
  // with the count unchanged.
  list.AddFile("/work/p5.qvproj");
  EXPECT_EQ(list.CountUsedEntries(), 9);
  EXPECT_EQ(list.GetFileName(0), Qel::CUnicodeString("/work/p5.qvproj"));
  EXPECT_EQ(list.GetFileName(1), Qel::CUnicodeString("/work/p11.qvproj"));
  // Linux paths differ by case: another spelling is another project.
  list.AddFile("/work/P11.qvproj");
  EXPECT_EQ(list.GetFileName(0), Qel::CUnicodeString("/work/P11.qvproj"));
  EXPECT_EQ(list.GetFileName(2), Qel::CUnicodeString("/work/p11.qvproj"));
  EXPECT_EQ(list.CountUsedEntries(), 9);
  // A bare name becomes a full path.
  list.AddFile("local.qvproj");
  EXPECT_EQ(list.GetFileName(0), Qel::CUnicodeString(QDir::current().absoluteFilePath("local.qvproj")));
}

TEST(FileList, VisibilityByStation) {
  for (int station : {0, 1, 2, 3, 4}) {
    SCOPED_TRACE(station);
    CFileList list;
    list.SetVisibility(station, IsServer);
    list.AddFile("/a/local.qvproj");
    list.AddFile("server://host/Project");
    list.AddFile("/a/other.qvproj");
    // Stations 0 and 1 show local projects, 2 and 3 show server projects, and 4 shows both.
    const bool local = station == 0 || station == 1 || station == 4;
    const bool server = station != 0 && station != 1;
    EXPECT_EQ(list.CountUsedEntries(), (local ? 2 : 0) + (server ? 1 : 0));
    EXPECT_EQ(list.GetStoredNames().size(), 3u);  // hidden entries stay stored
    if (station == 2) {
      // Indexes count visible entries. The server project is second in the stored order but has
      // index 0 here, and index 1 is already out of range although three names are stored.
      EXPECT_EQ(list.GetFileName(0), Qel::CUnicodeString("server://host/Project"));
      EXPECT_THROW(list.GetFileName(1), Qel::CInternalError);
      list.RemoveFile(0);
      EXPECT_EQ(list.GetStoredNames().size(), 2u);
    }
    if (station == 0) {
      EXPECT_EQ(list.GetFileName(1), Qel::CUnicodeString("/a/local.qvproj"));
      list.RemoveFile(1);
      // Visible index 1 is the third stored name, because the hidden server entry lies between the
      // two local ones. Removal has to translate the index, or it would delete the server entry.
      EXPECT_EQ(list.GetStoredNames(), Qel::CArray<Qel::CUnicodeString>({"/a/other.qvproj", "server://host/Project"}));
    }
  }
}

TEST(FileList, MenuLabelsHaveMnemonicsAndLiteralAmpersands) {
  const QString file = QvTest::NewTempDir() + "/settings.ini";
  {
    QSettings stored(file, QSettings::IniFormat);
    // Sixteen places hold all eleven names; the default of nine would cut off the last two, whose
    // labels matter most here.
    stored.setValue("Shell/MRU_List/ListSize", 16);
    stored.setValue("Shell/MRU_List/MaxDisplayLength", -1);
    QStringList names;
    for (int i = 1; i <= 11; i++) names << QString("/d/R&D %1.qvproj").arg(i);
    stored.setValue("Shell/MRU_List/List", names.join(","));
  }
  RunFileListStart("ElevenEntries", file);
}

TEST(FileList, DisplayNamesAndAbbreviation) {
  CFileList list;
  list.SetVisibility(0, IsServer);
  EXPECT_EQ(list.GetMenuDisplayName(QDir::current().absoluteFilePath("here.qvproj")),
            Qel::CUnicodeString("here.qvproj"));
  // The path has 49 characters. Replacing "/srv" with "/..." saves nothing, so "/projects" goes
  // too, which leaves 40.
  EXPECT_EQ(list.GetMenuDisplayName("/srv/projects/2026/customer/invoices/batch.qvproj"),
            Qel::CUnicodeString("/.../2026/customer/invoices/batch.qvproj"));
  EXPECT_THROW(list.GetMenuDisplayName(""), Qel::CInternalError);

  struct Case {
    const char* path;
    int length;
    bool keepName;
    const char* result;
  };
  // Folders give way from the front until the path fits: "/.../Big/x.qvproj" has 17 characters,
  // while keeping "Projects" would make 26. If even "/.../" plus the name is too long, the bare
  // name is the result, as with the 18 characters of "seventeen-chars.qv". A name that is itself
  // over the limit comes back whole or as an empty string, depending on keepName.
  const Case cases[] = {
      {"C:\\Work\\Projects\\Big\\x.qvproj", 20, true, "C:\\...\\Big\\x.qvproj"},
      {"/home/anna/Projects/Big/x.qvproj", 20, true, "/.../Big/x.qvproj"},
      {"/short/x.qvproj", 20, true, "/short/x.qvproj"},
      {"/home/anna/a-very-long-project-name.qvproj", 20, true, "a-very-long-project-name.qvproj"},
      {"/home/anna/a-very-long-project-name.qvproj", 20, false, ""},
      {"/home/anna/seventeen-chars.qv", 20, true, "seventeen-chars.qv"},
      {"relative/folder/deeper/x.qvproj", 16, true, ".../x.qvproj"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AbbreviatePath(c.path, c.length, c.keepName), Qel::CUnicodeString(c.result)) << c.path;
}

TEST(StringUtils, JoinAndSplit) {
  EXPECT_EQ(JoinStrings({}, ", "), Qel::CUnicodeString());
  EXPECT_EQ(JoinStrings({"a", "", "c"}, "; "), Qel::CUnicodeString("a; ; c"));
  struct Case {
    const char* text;
    const char* separator;
    bool keepEmpty;
    int found;
    Qel::CArray<Qel::CUnicodeString> parts;
  };
  // The returned number counts non-empty parts even when empty ones are kept: "a,b," yields three
  // parts but returns 2, and an empty text yields one empty part but returns 0.
  const Case cases[] = {
      {"a,b,", ",", false, 2, {"a", "b"}},
      {"a,b,", ",", true, 2, {"a", "b", ""}},
      {"", ",", false, 0, {}},
      {"", ",", true, 0, {""}},
      {"x::y::::z", "::", false, 3, {"x", "y", "z"}},
      {"x::y::::z", "::", true, 3, {"x", "y", "", "z"}},
  };
  for (const Case& c : cases) {
    // The old entry shows that SplitString replaces the contents of the array instead of appending
    // to them.
    Qel::CArray<Qel::CUnicodeString> parts = {"old"};
    EXPECT_EQ(SplitString(parts, c.text, c.separator, c.keepEmpty), c.found) << c.text;
    EXPECT_EQ(parts, c.parts) << c.text;
  }
  Qel::CArray<Qel::CUnicodeString> parts;
  EXPECT_THROW(SplitString(parts, "a", "", false), Qel::CInternalError);
}

TEST(StringUtils, SortCharacters) {
  // Sorting goes by character code, so the capital B comes before the small letters, and further
  // down é follows z.
  Qel::CUnicodeString text("cabBa");
  SortStringCharacters(text);
  EXPECT_EQ(text, Qel::CUnicodeString("Baabc"));
  text = "zzyxxé";
  SortAndRemoveDuplicateChars(text);
  EXPECT_EQ(text, Qel::CUnicodeString("xyzé"));
  text = "";
  SortAndRemoveDuplicateChars(text);
  EXPECT_TRUE(text.IsEmpty());
}

}  // namespace QV_FILE_NS
