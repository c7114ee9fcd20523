// Word lists from outside read by the one strict reader that both a user dictionary's import and a data type's file of
// allowed values use: what it takes, in which encodings, and what it refuses.

#include "AllowedValuesSource.h"
#include "TestSupport.h"
#include "WordFileText.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

QString WriteWordFile(const QString& folder, const QString& name, const QByteArray& bytes) {
  const QString path = QDir(folder).filePath(name);
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(bytes);
  return path;
}

QString FileSource(const QString& path) {
  return "<StorageSettings><StorageType>1</StorageType><FileStorage><File>" + path.toHtmlEscaped() +
         "</File></FileStorage></StorageSettings>";
}

}  // namespace

TEST(WordFileText, TakesWellFormedTextInEachEncodingAndRefusesBrokenUtf16AndNul) {
  const QString folder = QvTest::NewTempDir();
  const unsigned codePage = DefaultWordFileCodePage();
  // The 8-bit word as the system's code page has it (in 1252, the usual one, "Müller").
  bool decoded = false;
  const QString eightBit = DecodeWordFileText("M\xfcller", codePage, &decoded);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(eightBit.size(), 6);
  if (codePage == 1252) {
    EXPECT_EQ(eightBit, QString::fromUtf8("Müller"));
  }
  const struct {
    const char* name;
    QByteArray bytes;
    std::vector<QString> values;  // empty: refused
  } cases[] = {
      {"UTF-8",
       "Stra\xc3\x9f"
       "e\nAbend\n",
       {QString::fromUtf8("Straße"), "Abend"}},
      {"UTF-8 with its mark",
       "\xef\xbb\xbfStra\xc3\x9f"
       "e\n",
       {QString::fromUtf8("Straße")}},
      {"UTF-16LE",
       QByteArray("\xff\xfe"
                  "a\0b\0\n\0c\0",
                  10),
       {"ab", "c"}},
      {"UTF-16BE", QByteArray("\xfe\xff\0a\0b\0\n\0c", 10), {"ab", "c"}},
      {"UTF-16LE, a pair", QByteArray("\xff\xfe\x3d\xd8\x00\xde", 6), {QString::fromUtf8("\xf0\x9f\x98\x80")}},
      {"8-bit, the system's code page", "M\xfcller\n", {eightBit}},
      {"UTF-16LE, a lone high surrogate",
       QByteArray("\xff\xfe"
                  "a\0\x3d\xd8\n\0",
                  8),
       {}},
      {"UTF-16LE, a lone low surrogate",
       QByteArray("\xff\xfe"
                  "a\0\x00\xde",
                  6),
       {}},
      {"UTF-16LE, a reversed pair", QByteArray("\xff\xfe\x00\xde\x3d\xd8", 6), {}},
      {"UTF-16LE, an odd length",
       QByteArray("\xff\xfe"
                  "a\0b",
                  5),
       {}},
      {"UTF-16BE, a lone surrogate at the end", QByteArray("\xfe\xff\0a\xd8\x3d", 6), {}},
      {"a NUL", QByteArray("ab\0cd\n", 6), {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = WriteWordFile(folder, QString("list-%1.txt").arg(&c - cases), c.bytes);
    const CWordFileText text = ReadWordFileText(path, 1024, codePage);
    EXPECT_EQ(text.problem, c.values.empty() ? TWordFileProblem::NotText : TWordFileProblem::None);
    // The data type's file source reads the file as the dialog's import does.
    const CAllowedValuesRead read = ReadAllowedValuesSource(FileSource(path));
    EXPECT_EQ(read.ok, !c.values.empty()) << read.error.toStdString();
    EXPECT_EQ(read.values, c.values);
  }
  // Larger than the bound: refused unread.
  const QString large = WriteWordFile(folder, "large.txt", "first\n");
  ASSERT_TRUE(QFile::resize(large, 4096));
  EXPECT_EQ(ReadWordFileText(large, 1024, codePage).problem, TWordFileProblem::TooLarge);
  EXPECT_EQ(ReadWordFileText(folder, 1024, codePage).problem, TWordFileProblem::NotRegular);
}

}  // namespace QV_FILE_NS
