/*
 * Exercises disk files, in-memory files, temporary files and path helpers, mostly in fresh folders
 * from NewTempDir. ReadAll and WriteAll go through Qt instead of CFile, so contents are prepared
 * and checked independently of the class being tested. Steps within a test build on one another:
 * the bytes, position or files left by one step are what the next one expects. The special-folder
 * test also needs the XDG variables set in the environment.
 */
#include "QelError.h"
#include "QelFile.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Qel;

namespace {

QByteArray ReadAll(const QString& path) {
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
  return f.readAll();
}

void WriteAll(const QString& path, const QByteArray& bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
}

}  // namespace

TEST(File, OpenModesCreateTruncateOrKeepTheContents) {
  const QString path = QvTest::NewTempDir() + "/data.bin";
  {
    CFile file(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyWrite);
    file.Write("hello world", 11);
    EXPECT_EQ(file.GetLength(), 11);
    file.Close();
  }
  {
    // modeNoTruncate keeps the 11 bytes that modeCreate alone would discard, as the last block
    // shows. SeekToEnd is what turns the write into an append.
    CFile file(path, CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::shareDenyWrite);
    EXPECT_EQ(file.GetLength(), 11);
    EXPECT_EQ(file.SeekToEnd(), 11);
    file.Write("!", 1);
  }
  EXPECT_EQ(ReadAll(path), "hello world!");
  {
    CFile file(path, CFile::modeRead | CFile::shareDenyWrite);
    // Zero filling supplies the terminator EXPECT_STREQ needs. From offset 6 of 12 bytes a request
    // for 32 yields 6, and a read at the end yields 0 without an exception.
    char buffer[32] = {};
    file.Seek(6, CFile::begin);
    EXPECT_EQ(file.Read(buffer, 32), 6);
    EXPECT_STREQ(buffer, "world!");
    EXPECT_EQ(file.GetPosition(), 12);
    EXPECT_EQ(file.Read(buffer, 4), 0);
    EXPECT_EQ(file.GetFileName().Q(), path);
  }
  {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    EXPECT_EQ(file.GetLength(), 0);
  }
  EXPECT_EQ(ReadAll(path).size(), 0);
}

TEST(File, FailuresNameTheFileAndTheSystemReason) {
  const QString dir = QvTest::NewTempDir();
  const QString missing = dir + "/missing.txt";
  try {
    CFile file(missing, CFile::modeRead);
    FAIL() << "opened a missing file";
  } catch (const CFileException& e) {
    EXPECT_EQ(e.FileName().Q(), missing);
    EXPECT_TRUE(e.GetMessageText().Q().contains("No such file")) << e.GetMessageText();
  }
  EXPECT_THROW(CFile(dir, CFile::modeRead), CFileException);
  // modeCreate makes the file but not the folders above it.
  EXPECT_THROW(CFile(dir + "/no/such/folder/x", CFile::modeCreate | CFile::modeWrite), CFileException);
  CFile reader(dir + "/r.txt", CFile::modeCreate | CFile::modeWrite);
  reader.Close();
  CFile readOnly(dir + "/r.txt", CFile::modeRead);
  EXPECT_THROW(readOnly.Write("x", 1), CFileException);
}

TEST(File, WholeTextFilesAreReadByTheirMarkAndWrittenAsUtf8Lines) {
  const QString dir = QvTest::NewTempDir();
  // Each element, the last included, is followed by LF, so the empty third element leaves a second
  // LF at the end. No byte order mark is written.
  CFile::WriteText(dir + "/log.txt", CArray<CUnicodeString>{"first", u"zweite Zeile: äöü", ""});
  EXPECT_EQ(ReadAll(dir + "/log.txt"), QByteArray("first\nzweite Zeile: \xC3\xA4\xC3\xB6\xC3\xBC\n\n"));
  EXPECT_EQ(CFile::ReadText(dir + "/log.txt"), CUnicodeString(u"first\nzweite Zeile: äöü\n\n"));

  // FF FE marks little-endian UTF-16, so 16 04 is U+0416. The literal is split because "\xFEA"
  // would be one hex escape, and its length is given because it contains a zero byte.
  WriteAll(dir + "/utf16.txt", QByteArray("\xFF\xFE"
                                          "A\0\x16\x04",
                                          6));
  EXPECT_EQ(CFile::ReadText(dir + "/utf16.txt"), CUnicodeString(u"A\u0416"));
  WriteAll(dir + "/utf8bom.txt", QByteArray("\xEF\xBB\xBFok"));
  EXPECT_EQ(CFile::ReadText(dir + "/utf8bom.txt"), "ok");
}

TEST(MemoryFile, GrowsInStepsAndBehavesLikeAFile) {
  CMemoryFile file;
  EXPECT_EQ(file.GetBufferSize(), 0);
  file.Write("abc", 3);
  EXPECT_EQ(file.GetBufferSize(), 1024);
  QByteArray big(1500, 'x');
  file.Write(big.constData(), int(big.size()));
  EXPECT_EQ(file.GetLength(), 1503);
  // The buffer grows in whole steps of 1024: 3 bytes take one step, 1503 take two.
  EXPECT_EQ(file.GetBufferSize(), 2048);
  file.SeekToBegin();
  char head[3];
  EXPECT_EQ(file.Read(head, 3), 3);
  EXPECT_EQ(QByteArray(head, 3), "abc");
  file.Seek(1, CFile::begin);
  file.Write("Z", 1);
  EXPECT_EQ(file.GetData().left(4), "aZcx");
  file.SetLength(2);
  EXPECT_EQ(file.GetData(), "aZ");
  // Position 4 lies past the length of 2, so the write fills the gap with two zeros. It leaves the
  // position at 5, from where moving back by 10 would go below zero and throws.
  file.Seek(4, CFile::begin);
  file.Write("!", 1);
  EXPECT_EQ(file.GetData(), QByteArray("aZ\0\0!", 5));
  EXPECT_THROW(file.Seek(-10, CFile::current), CFileException);

  CMemoryFile small(QByteArray("xyz"), 16);
  EXPECT_EQ(small.GetBufferSize(), 16);
  EXPECT_EQ(small.GetLength(), 3);
}

TEST(TempFile, NewMakesAUniqueEmptyFileWithThePrefix) {
  const CUnicodeString a = TempFile::New("qv");
  const CUnicodeString b = TempFile::New("qv");
  EXPECT_NE(a, b);
  EXPECT_TRUE(FileSystem::GetNameExt(a).StartsWith("qv"));
  EXPECT_TRUE(FileSystem::AccessFile(a));
  CFileStatus status;
  ASSERT_TRUE(CFile::GetStatus(a, status));
  EXPECT_EQ(status.m_size, 0);
  EXPECT_TRUE(TempFile::Delete(a));
  EXPECT_FALSE(FileSystem::AccessFile(a));
  // Deleting a file that is already gone counts as success.
  EXPECT_TRUE(TempFile::Delete(a));
  EXPECT_TRUE(TempFile::Delete(b));
}

TEST(FileSystem, PathPieces) {
  struct Case {
    const char* path;
    const char* drivePath;
    const char* name;
    const char* ext;
    const char* nameExt;
  };
  // The extension starts at the last dot after the last slash. Hence the dot in the folder b.d
  // does not count, c.tar.gz keeps c.tar as its name, and .profile is all extension with an empty
  // name.
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b/", "c", ".txt", "c.txt"},      {"/a/b.d/c", "/a/b.d/", "c", "", "c"},
      {"c.tar.gz", "", "c.tar", ".gz", "c.tar.gz"},       {"/a/b/", "/a/b/", "", "", ""},
      {"/a/.profile", "/a/", "", ".profile", ".profile"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FileSystem::GetDrivePath(c.path), c.drivePath) << c.path;
    EXPECT_EQ(FileSystem::GetName(c.path), c.name) << c.path;
    EXPECT_EQ(FileSystem::GetExt(c.path), c.ext) << c.path;
    EXPECT_EQ(FileSystem::GetNameExt(c.path), c.nameExt) << c.path;
  }
  // The new extension may come with or without its dot; an empty one removes the old extension
  // together with its dot.
  EXPECT_EQ(FileSystem::ReplaceExt("/a/b.d/c.tif", "png"), "/a/b.d/c.png");
  EXPECT_EQ(FileSystem::ReplaceExt("/a/b.d/c", ".png"), "/a/b.d/c.png");
  EXPECT_EQ(FileSystem::ReplaceExt("/a/c.tif", ""), "/a/c");
  EXPECT_EQ(FileSystem::NormalizePath("/a//b/./c/../d/"), "/a/b/d");
  EXPECT_EQ(FileSystem::MakeFullPath("x/../y.txt").Q(), QDir::currentPath() + "/y.txt");
  // Zero means equal. The ".." is resolved before comparing, and case matters.
  EXPECT_EQ(FileSystem::CmpNames("/a/b/../c", "/a/c"), 0);
  EXPECT_NE(FileSystem::CmpNames("/a/C", "/a/c"), 0);
  EXPECT_EQ(FileSystem::GetEXEDir().Q(), QCoreApplication::applicationDirPath() + "/");
  EXPECT_EQ(FileSystem::GetEXEFileName().Q(), QCoreApplication::applicationFilePath());
}

TEST(FileSystem, NameChecksAndAccess) {
  // Slashes and spaces are allowed, so a whole path passes.
  for (const char* good : {"folder", "/tmp/a b/c.txt", "Export 2026-01", "ä"})
    EXPECT_TRUE(FileSystem::CheckName(good)) << good;
  for (const char* bad : {"", "a:b", "a*", "what?", "\"q\"", "<x>", "a|b", "tab\there"})
    EXPECT_FALSE(FileSystem::CheckName(bad)) << bad;

  const QString dir = QvTest::NewTempDir();
  WriteAll(dir + "/f.txt", "x");
  EXPECT_TRUE(FileSystem::AccessFile(dir + "/f.txt", 0xFF00FF00));
  EXPECT_TRUE(FileSystem::AccessFile(dir + "/f.txt", 6));
  EXPECT_FALSE(FileSystem::AccessFile(dir, 0));
  EXPECT_FALSE(FileSystem::AccessFile(dir + "/none"));
  EXPECT_TRUE(FileSystem::AccessDir(dir));
  EXPECT_FALSE(FileSystem::AccessDir(dir + "/f.txt"));
  EXPECT_FALSE(FileSystem::AccessDir(""));
}

TEST(FileSystem, FolderListingIsFilteredAndSorted) {
  const QString dir = QvTest::NewTempDir();
  for (const char* name : {"b.tif", "a.tif", "B.tif", "c.png", ".hidden.tif"}) WriteAll(dir + "/" + name, "x");
  QDir(dir).mkdir("sub.tif");
  QDir(dir).mkdir("other");
  // The folder sub.tif matches the pattern but is not a file, so it must be left out, while the
  // hidden file is listed. The order follows character codes: the dot, then capital B, then small
  // a.
  EXPECT_EQ(FileSystem::FindFiles(dir, "*.tif"), (CArray<CUnicodeString>{".hidden.tif", "B.tif", "a.tif", "b.tif"}));
  EXPECT_EQ(FileSystem::FindFolders(dir, "*"), (CArray<CUnicodeString>{"other", "sub.tif"}));
  EXPECT_TRUE(FileSystem::FindFiles(dir + "/missing", "*").empty());

  // The folder still has contents and goes with them; the later call shows that a missing folder
  // counts as deleted.
  EXPECT_TRUE(FileSystem::DelDir(dir));
  EXPECT_FALSE(FileSystem::AccessDir(dir));
  EXPECT_TRUE(FileSystem::DelDir(dir));
}

TEST(FileSystem, SpecialFoldersAreTheXdgFolders) {
  const QString data = QFile::decodeName(qgetenv("XDG_DATA_HOME"));
  EXPECT_EQ(FileSystem::GetSpecialFolder(FileSystem::SF_SharedData).Q(), data + "/");
  EXPECT_EQ(FileSystem::GetSpecialFolder(FileSystem::SF_AppCache, true).Q(),
            QFile::decodeName(qgetenv("XDG_CACHE_HOME")) + "/");
  EXPECT_TRUE(FileSystem::AccessDir(FileSystem::GetSpecialFolder(FileSystem::SF_AppCache)));
  EXPECT_EQ(FileSystem::GetSpecialFolder(FileSystem::SF_Documents).Q(),
            QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + "/");
  EXPECT_THROW(FileSystem::GetSpecialFolder(12345), CInternalError);

  // The relative path is kept between calls, so the test clears it again at the end. Backslashes
  // become slashes and a closing slash is added.
  FileSystem::SetRelativeApplicationDataPath("Orvyn\\Quorvant\\9.0");
  EXPECT_EQ(FileSystem::GetApplicationDataPath().Q(), data + "/Orvyn/Quorvant/9.0/");
  FileSystem::SetRelativeApplicationDataPath("");
  EXPECT_EQ(FileSystem::GetApplicationDataPath().Q(), data + "/");
}

}  // namespace QV_FILE_NS
