/*
 * Checks how UTF-16LE text files are read and written, using real files in a temporary directory.
 * Files are either laid down as raw bytes and read through CUnicodeTextFile, or written by it or
 * by SaveUnicodeTextFile and compared byte for byte, so that errors which cancel out between
 * writing and reading still show. A file object only takes its path and mode when made; it opens
 * at an explicit Open or at the first ReadLine or WriteLine, which is why failures are expected
 * from those calls and not from the constructor. Refused content is told apart by error key,
 * misuse and file failures by exception type.
 */
#include "Unsup/UnicodeTextFile.h"

#include "QelError.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace QV_FILE_NS {

using Qel::CUnicodeString;

namespace {

class UnicodeTextFileTest : public testing::Test {
protected:
  void SetUp() override { m_dir = QvTest::NewTempDir(); }
  QString Path(const char* name) const { return m_dir + "/" + name; }
  // ASSERT_TRUE needs a function that returns void, and on failure it leaves just this helper: the
  // calling test goes on.
  static void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // The function returns a value, so the failed open is reported with EXPECT_TRUE; the comparison
  // in the caller then fails as well.
  static QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
  }
  QString m_dir;
};

// UTF-16LE bytes of ASCII text.
QByteArray Utf16(const char* text) {
  QByteArray bytes;
  // Each character gets a zero high byte, so "a" becomes 61 00. The loop stops at the terminating
  // NUL, so a NUL unit within a text has to be joined on by the caller, as the "nul" case below
  // does.
  for (const char* p = text; *p; ++p) bytes.append(*p).append('\0');
  return bytes;
}

}  // namespace

TEST_F(UnicodeTextFileTest, TheByteOrderMarkDecidesWhetherAFileIsRead) {
  struct Case {
    const char* name;
    QByteArray bytes;
    // Null means that the file can be read and has no lines.
    const char* error;
    // What IsUnicodeTextFile answers. It is true for big-endian text too, although reading that is
    // refused: the check recognises a mark in either byte order.
    bool isUnicode;
  };
  // The lengths are given where a literal holds a NUL: without the 4, the big-endian bytes would
  // end after the mark.
  const Case cases[] = {
      {"empty", QByteArray(), "ERR_SH_NOT_UNICODE_TEXT_FILE", false},
      {"one byte", QByteArray("\xFF", 1), "ERR_SH_NOT_UNICODE_TEXT_FILE", false},
      {"big endian", QByteArray("\xFE\xFF\0a", 4), "ERR_SH_UNICODE_REVERSE_BYTE_ORDER", true},
      {"no mark", QByteArray("ab\r\n"), "ERR_SH_NOT_UNICODE_TEXT_FILE", false},
      {"utf-8 mark", QByteArray("\xEF\xBB\xBFx"), "ERR_SH_NOT_UNICODE_TEXT_FILE", false},
      {"mark only", QByteArray("\xFF\xFE", 2), nullptr, true},
  };
  for (const Case& c : cases) {
    const QString path = Path(c.name);
    WriteBytes(path, c.bytes);
    EXPECT_EQ(IsUnicodeTextFile(path), c.isUnicode) << c.name;
    CUnicodeTextFile file(path, CUnicodeTextFile::M_Read);
    // Filled beforehand, so that the check for an empty line after the end of the file proves that
    // ReadLine cleared it.
    CUnicodeString line("not emptied");
    if (!c.error) {
      EXPECT_FALSE(file.ReadLine(line)) << c.name;
      EXPECT_TRUE(line.IsEmpty());
      continue;
    }
    // The second attempt on the same object must fail with the same key and path. A first failure
    // must not leave the object looking opened or at its end.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        file.ReadLine(line);
        ADD_FAILURE() << c.name << ": read without error";
      } catch (const Qel::CError& e) {
        EXPECT_EQ(e.Key(), c.error) << c.name;
        ASSERT_EQ(e.Params().size(), 1u);
        EXPECT_EQ(e.Params()[0].Q(), path);
      }
    }
  }
}

TEST_F(UnicodeTextFileTest, LinesRoundTripIncludingNonLatinText) {
  const CUnicodeString lines[] = {"first",
                                  "",
                                  CUnicodeString(u"Привет, мир"),
                                  CUnicodeString(u"日本語のテキスト"),
                                  CUnicodeString(u"emoji 😀 outside the basic plane"),
                                  "  blanks kept  "};
  const QString path = Path("words.txt");
  {
    CUnicodeTextFile file(path, CUnicodeTextFile::M_Create);
    for (const CUnicodeString& line : lines) file.WriteLine(line);
    file.Close();
  }
  const QByteArray bytes = ReadBytes(path);
  // "first" with CR and LF is 7 characters, thus 14 bytes, after the 2 bytes of the mark.
  EXPECT_EQ(bytes.left(2 + 14), QByteArray("\xFF\xFE", 2) + Utf16("first\r\n"));

  CUnicodeTextFile reader(path, CUnicodeTextFile::M_Read);
  CUnicodeString line;
  for (const CUnicodeString& expected : lines) {
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, expected);
  }
  EXPECT_FALSE(reader.ReadLine(line));
  // Asking again past the end gives the same answer and does not throw.
  EXPECT_FALSE(reader.ReadLine(line));

  // Creating again replaces the old contents.
  {
    CUnicodeTextFile file(path, CUnicodeTextFile::M_Create);
    // There is no Close here: the destructor at the end of the block has to finish the file before
    // its bytes are compared.
    file.WriteLine("only");
  }
  EXPECT_EQ(ReadBytes(path), QByteArray("\xFF\xFE", 2) + Utf16("only\r\n"));
}

TEST_F(UnicodeTextFileTest, AppendingWritesTheMarkOnlyIntoAnEmptyFile) {
  const QString fresh = Path("log.txt");
  // A new object for each line: the first finds no file and writes the mark, the second finds text
  // and must not put another mark in the middle.
  for (const char* text : {"one", "two"}) {
    CUnicodeTextFile file(fresh, CUnicodeTextFile::M_Append);
    file.WriteLine(text);
    file.Close();
  }
  EXPECT_EQ(ReadBytes(fresh), QByteArray("\xFF\xFE", 2) + Utf16("one\r\ntwo\r\n"));

  const QString empty = Path("empty.txt");
  WriteBytes(empty, QByteArray());
  {
    CUnicodeTextFile file(empty, CUnicodeTextFile::M_Append);
    file.WriteLine("x");
  }
  EXPECT_EQ(ReadBytes(empty), QByteArray("\xFF\xFE", 2) + Utf16("x\r\n"));
}

TEST_F(UnicodeTextFileTest, SaveWritesTheMarkAndTheTextAsItIs) {
  // An empty text still leaves a file of 2 bytes, which reads as the "mark only" case above:
  // Unicode, without lines.
  SaveUnicodeTextFile(Path("empty.txt"), CUnicodeString());
  EXPECT_EQ(ReadBytes(Path("empty.txt")), QByteArray("\xFF\xFE", 2));

  SaveUnicodeTextFile(Path("log.txt"), CUnicodeString(u"a\r\nЖ"));
  // The literal is split after \xFE because a hexadecimal escape takes in every hex digit that
  // follows, and "a" is one. The 10 bytes are the mark and four units; the last, 16 04, is U+0416
  // with its low byte first.
  EXPECT_EQ(ReadBytes(Path("log.txt")), QByteArray("\xFF\xFE"
                                                   "a\0\r\0\n\0\x16\x04",
                                                   10));
  CUnicodeTextFile reader(Path("log.txt"), CUnicodeTextFile::M_Read);
  CUnicodeString line;
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, "a");
  // Saving added no line end after the last character, and the text after the last LF still counts
  // as a line.
  ASSERT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(line, CUnicodeString(u"Ж"));
  EXPECT_FALSE(reader.ReadLine(line));

  // The old contents are longer than the new ones, so bytes left over from a file that was not
  // truncated would show.
  WriteBytes(Path("log.txt"), "overwritten before");
  SaveUnicodeTextFile(Path("log.txt"), "b");
  EXPECT_EQ(ReadBytes(Path("log.txt")), QByteArray("\xFF\xFE"
                                                   "b\0",
                                                   4));
}

// A file from outside is read as the word lists are: whole, bounded, and only when it is UTF-16 text throughout. A
// NUL, a lone surrogate or an odd byte is damage, not a line; a folder, a pipe and a file past the bound are not read.
TEST_F(UnicodeTextFileTest, AFileThatIsNoWholeUtf16TextOrNoRegularFileIsRefusedUnread) {
  const QByteArray mark("\xFF\xFE", 2);
  struct Case {
    const char* name;
    QByteArray bytes;
    const char* error;
  };
  // The surrogates are written low byte first: 00 D8 is the unit D800 and 00 DC is DC00. The odd
  // case ends in half a unit, 7 bytes in all.
  const Case cases[] = {
      {"nul", mark + Utf16("a") + QByteArray(2, '\0') + Utf16("b\r\n"), "ERR_SH_UNICODE_TEXT_FILE_DAMAGED"},
      {"lone high surrogate", mark + Utf16("a") + QByteArray("\x00\xD8", 2) + Utf16("b"),
       "ERR_SH_UNICODE_TEXT_FILE_DAMAGED"},
      {"lone low surrogate", mark + QByteArray("\x00\xDC", 2), "ERR_SH_UNICODE_TEXT_FILE_DAMAGED"},
      {"odd byte", mark + Utf16("ab") + QByteArray("c"), "ERR_SH_UNICODE_TEXT_FILE_DAMAGED"},
  };
  for (const Case& c : cases) {
    const QString path = Path(c.name);
    WriteBytes(path, c.bytes);
    CUnicodeTextFile file(path, CUnicodeTextFile::M_Read);
    CUnicodeString line;
    try {
      file.ReadLine(line);
      ADD_FAILURE() << c.name << ": read without error";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), c.error) << c.name;
      ASSERT_EQ(e.Params().size(), 1u);
      EXPECT_EQ(e.Params()[0].Q(), path);
    }
    // The text before the damage, such as the "a" ahead of the NUL, must not reach the caller.
    EXPECT_TRUE(line.IsEmpty()) << c.name;
  }

  // One byte past the bound (a sparse file: nothing of it is written) is not read; at the bound it is.
  const QString large = Path("large.txt");
  for (const qint64 size : {CUnicodeTextFile::MaxReadSize + 2, CUnicodeTextFile::MaxReadSize}) {
    {
      QFile f(large);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
      f.write(mark + Utf16("x"));
      // Growing the file by resize gives it the wanted length without writing that many bytes; the
      // added part reads as zeros.
      ASSERT_TRUE(f.resize(size));
    }
    CUnicodeTextFile file(large, CUnicodeTextFile::M_Read);
    CUnicodeString line;
    if (size > CUnicodeTextFile::MaxReadSize) {
      try {
        file.ReadLine(line);
        ADD_FAILURE() << "a file past the bound was read";
      } catch (const Qel::CError& e) {
        EXPECT_EQ(e.Key(), "ERR_SH_UNICODE_TEXT_FILE_TOO_LARGE");
      }
    } else {
      // Zeros after the text: read whole and refused as damage, not cut off.
      EXPECT_THROW(file.ReadLine(line), Qel::CError);
    }
  }

  // A folder is not opened at all.
  CUnicodeTextFile folder(m_dir, CUnicodeTextFile::M_Read);
  CUnicodeString line;
  try {
    folder.ReadLine(line);
    ADD_FAILURE() << "a folder was read";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), "ERR_SH_UNICODE_TEXT_FILE_NOT_REGULAR");
  }
  // The quick check answers false for a folder, where reading throws.
  EXPECT_FALSE(IsUnicodeTextFile(m_dir));

  // Lines end with LF, a CR before it is dropped; a CR elsewhere stays in its line.
  const QString mixed = Path("mixed.txt");
  // Four lines result: "a", "b", "c\rd" and an empty one between the last two LFs. Nothing follows
  // the final LF, so there is no fifth line.
  WriteBytes(mixed, mark + Utf16("a\nb\r\nc\rd\n\n"));
  CUnicodeTextFile reader(mixed, CUnicodeTextFile::M_Read);
  QStringList read;
  while (reader.ReadLine(line)) read << line.Q();
  EXPECT_EQ(read, QStringList({"a", "b", "c\rd", ""}));
}

// A pipe named as a text file would hold the program waiting for a writer: it is refused before it is opened.
TEST_F(UnicodeTextFileTest, APipeIsRefusedWithoutWaitingForAWriter) {
  const QString pipe = Path("pipe");
  // mkfifo takes the path as bytes in the file system's encoding, hence encodeName. Mode 0600 lets
  // the owner read and write, so the refusal cannot come from missing permission.
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  EXPECT_FALSE(IsUnicodeTextFile(pipe));
  CUnicodeTextFile file(pipe, CUnicodeTextFile::M_Read);
  CUnicodeString line;
  try {
    file.ReadLine(line);
    ADD_FAILURE() << "a pipe was read";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), "ERR_SH_UNICODE_TEXT_FILE_NOT_REGULAR");
  }
}

TEST_F(UnicodeTextFileTest, MisuseAndFileFailures) {
  CUnicodeTextFile opened(Path("a.txt"), CUnicodeTextFile::M_Create);
  // A second Open on an open file is misuse and throws, while a second Close does nothing.
  opened.Open();
  EXPECT_THROW(opened.Open(), Qel::CInternalError);
  opened.Close();
  opened.Close();

  // The constructor accepts an unknown mode; Open is where it is found out.
  CUnicodeTextFile badMode(Path("b.txt"), 3);
  EXPECT_THROW(badMode.Open(), Qel::CInternalError);

  // A reader does not write, and a writer does not read.
  CUnicodeTextFile reader(Path("a.txt"), CUnicodeTextFile::M_Read);
  // The path was opened for creation above, so the exception comes from the wrong direction and
  // not from an absent file.
  EXPECT_THROW(reader.WriteLine("x"), Qel::CInternalError);
  CUnicodeTextFile writer(Path("c.txt"), CUnicodeTextFile::M_Create);
  CUnicodeString read;
  EXPECT_THROW(writer.ReadLine(read), Qel::CInternalError);

  CUnicodeTextFile missing(Path("missing.txt"), CUnicodeTextFile::M_Read);
  CUnicodeString line;
  // Trouble with the file itself raises CFileException, which callers can tell from the
  // CInternalError of misuse. IsUnicodeTextFile throws here as well: false is an answer about
  // something that exists.
  EXPECT_THROW(missing.ReadLine(line), Qel::CFileException);
  EXPECT_THROW(IsUnicodeTextFile(Path("missing.txt")), Qel::CFileException);
  EXPECT_THROW(SaveUnicodeTextFile(m_dir + "/no/folder/x.txt", "x"), Qel::CFileException);
}

}  // namespace QV_FILE_NS
