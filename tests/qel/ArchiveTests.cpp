/*
 * Checks how CArchive turns values, strings and object trees into bytes and back, and how loading
 * reports damaged input. The round trips store into a memory or disk file, close the archive, then
 * load through a second archive in the order of writing. CNote stands for the objects, its
 * registered class name letting ReadObject build the right type. The last test uses the same
 * serialization to duplicate, copy and compare objects.
 */
#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"
#include "QelObject.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Qel;

namespace {

// A small serializable object with an optional child, registered in the factory.
class CNote : public IObject {
public:
  CUnicodeString GetClassName() const override { return "QelTest.Note"; }
  // Both branches must handle the fields in the same order, since nothing in the stream marks
  // which field comes next. The child is itself an object record, so the call recurses down the
  // chain until it reaches a null child.
  void Serialize(CArchive& ar) override {
    if (ar.IsStoring()) {
      ar << text << number << weight;
      ar.WriteObject(child.Get());
    } else {
      ar >> text >> number >> weight;
      child = CheckedCast<CNote>(ar.ReadObject());
    }
  }
  CUnicodeString text;
  int32_t number = 0;
  double weight = 0;
  CPtr<CNote> child;
};
// The name must equal the one GetClassName returns, because ReadObject finds the class by the name
// it gets from the archive.
const CObjectRegistrar<CNote> kNoteRegistrar("QelTest.Note");

// Serializes but has no class name, so it cannot be written as an object.
class CUnnamed : public IObject {};

// Dividing by 4.0 gives quarters, which a double holds exactly, so weights can be compared for
// equality: 8 gives 2.0 and -3 gives -0.75.
CPtr<CNote> MakeNote(const CUnicodeString& text, int32_t number, CPtr<CNote> child = nullptr) {
  CPtr<CNote> note = MakeObject<CNote>();
  note->text = text;
  note->number = number;
  note->weight = number / 4.0;
  note->child = child;
  return note;
}

// Close has to come before GetData, because bytes still in the archive's buffer would otherwise be
// missing from the result.
template <class F>
QByteArray Store(F write, int bufferSize = 4096) {
  CMemoryFile file;
  CArchive ar(&file, CArchive::store, bufferSize);
  write(ar);
  ar.Close();
  return file.GetData();
}

// Passes only when f throws a CError with the bad-archive key. An exception of another type leaves
// the helper and fails the calling test.
void ExpectBadArchive(const std::function<void()>& f, const char* what) {
  try {
    f();
    ADD_FAILURE() << what << ": no error";
  } catch (const CError& e) {
    EXPECT_EQ(e.Key(), ERR_BAD_ARCHIVE) << what;
  }
}

}  // namespace

TEST(Archive, NumbersAreLittleEndianAndRoundTripAtEveryBufferSize) {
  for (int bufferSize : {1, 3, 7, 4096}) {
    const QByteArray bytes = Store(
        [](CArchive& ar) {
          ar << int32_t(0x01020304) << uint16_t(0xBEEF) << int64_t(-2) << true << 1.5 << uint8_t(9);
          for (uint32_t v : {0u, 127u, 128u, 300u, 0xFFFFFFFFu}) ar.WriteSmallValue(v);
          ar << CUnicodeString(u"Ωmega ✓") << CUnicodeString();
        },
        bufferSize);
    EXPECT_EQ(bytes.left(6), QByteArray("\x04\x03\x02\x01\xEF\xBE", 6)) << bufferSize;
    EXPECT_EQ(bytes.mid(6, 8), QByteArray("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF", 8));

    CMemoryFile file(bytes);
    CArchive ar(&file, CArchive::load, bufferSize);
    int32_t i32;
    uint16_t u16;
    int64_t i64;
    bool b;
    double d;
    uint8_t u8;
    ar >> i32 >> u16 >> i64 >> b >> d >> u8;
    EXPECT_EQ(i32, 0x01020304);
    EXPECT_EQ(u16, 0xBEEF);
    EXPECT_EQ(i64, -2);
    EXPECT_TRUE(b);
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(u8, 9);
    for (uint32_t v : {0u, 127u, 128u, 300u, 0xFFFFFFFFu}) EXPECT_EQ(ar.ReadSmallValue(), v);
    // The second string starts as "x" to prove that loading an empty string replaces the old text.
    CUnicodeString s, empty("x");
    ar >> s >> empty;
    EXPECT_EQ(s, CUnicodeString(u"Ωmega ✓"));
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(ar.IsAtEnd());
  }
}

TEST(Archive, UnicodeLinesEndWithCrLfAndReadBackSplitAtLf) {
  const QByteArray bytes = Store([](CArchive& ar) {
    ar.WriteUnicodeString("one", true);
    ar.WriteUnicodeString("", true);
    ar.WriteUnicodeString(u"Привет, 世界", true);
    ar.WriteUnicodeString("tail", false);
  });
  // Five UTF-16 units, low byte first, make ten bytes: o, n, e, CR, LF. The length is passed
  // because the literal contains zero bytes.
  EXPECT_EQ(bytes.left(10), QByteArray("o\0n\0e\0\r\0\n\0", 10));
  CMemoryFile file(bytes);
  CArchive ar(&file, CArchive::load, 5);
  CUnicodeString line;
  const CUnicodeString expected[] = {"one", "", CUnicodeString(u"Привет, 世界"), "tail"};
  for (const CUnicodeString& e : expected) {
    ASSERT_TRUE(ar.ReadUnicodeString(line));
    EXPECT_EQ(line, e);
  }
  // The last line had no line end yet was still returned; only with nothing left does the call
  // give false and clear the line.
  EXPECT_FALSE(ar.ReadUnicodeString(line));
  EXPECT_TRUE(line.IsEmpty());

  // A bare LF ends a line too; a CR elsewhere stays.
  CMemoryFile mixed(QByteArray("a\0\r\0b\0\n\0c\0", 10));
  CArchive reader(&mixed, CArchive::load);
  ASSERT_TRUE(reader.ReadUnicodeString(line));
  EXPECT_EQ(line, "a\rb");
  ASSERT_TRUE(reader.ReadUnicodeString(line));
  EXPECT_EQ(line, "c");

  CMemoryFile odd(QByteArray("a\0b", 3));
  CArchive oddReader(&odd, CArchive::load);
  ExpectBadArchive([&] { oddReader.ReadUnicodeString(line); }, "odd byte");
}

TEST(Archive, ObjectsRoundTripThroughTheFactory) {
  CPtr<CNote> tree = MakeNote(u"root ✓", 8, MakeNote("leaf", -3));
  const QByteArray bytes = Store([&](CArchive& ar) {
    ar.WriteObject(tree.Get());
    ar.WriteObject(nullptr);
  });
  CMemoryFile file(bytes);
  CArchive ar(&file, CArchive::load);
  CPtr<CNote> back = CheckedCast<CNote>(ar.ReadObject());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->text, CUnicodeString(u"root ✓"));
  EXPECT_EQ(back->number, 8);
  EXPECT_EQ(back->weight, 2.0);
  ASSERT_TRUE(back->child);
  EXPECT_EQ(back->child->text, "leaf");
  EXPECT_FALSE(back->child->child);
  EXPECT_FALSE(ar.ReadObject());
  EXPECT_TRUE(ar.IsAtEnd());

  CUnnamed unnamed;
  EXPECT_THROW(Store([&](CArchive& a) { a.WriteObject(&unnamed); }), CInternalError);

  // An object record starts with its class name, so a lone string is enough to reach the factory
  // lookup. That failure has its own key and carries the name as its parameter.
  const QByteArray unknown = Store([](CArchive& a) { a.WriteString("QelTest.NoSuchClass"); });
  CMemoryFile unknownFile(unknown);
  CArchive unknownReader(&unknownFile, CArchive::load);
  try {
    unknownReader.ReadObject();
    ADD_FAILURE() << "an unknown class was created";
  } catch (const CError& e) {
    EXPECT_EQ(e.Key(), "ERR_CANT_CREATE_OBJECT");
    ASSERT_EQ(e.Params().size(), 1u);
    EXPECT_EQ(e.Params()[0], "QelTest.NoSuchClass");
  }
}

TEST(Archive, EveryTruncationOfAnArchiveIsABadArchive) {
  const QByteArray bytes = Store([](CArchive& ar) {
    ar.WriteObject(MakeNote(u"ünïcode text", 77, MakeNote("child", 1)).Get());
    ar << int64_t(5);
  });
  // The loop stops one byte short of the full size, since the whole archive is valid. A cut in the
  // last 8 bytes lets ReadObject succeed and makes the int64_t fail, so the checked call needs
  // both reads.
  for (qsizetype cut = 0; cut < bytes.size(); ++cut) {
    CMemoryFile file(bytes.left(cut));
    CArchive ar(&file, CArchive::load, 3);
    ExpectBadArchive(
        [&] {
          CPtr<IObject> o = ar.ReadObject();
          int64_t tail;
          ar >> tail;
        },
        "truncated");
  }
}

TEST(Archive, GarbageLengthsFailWithoutHugeAllocations) {
  struct Case {
    QByteArray bytes;
    const char* what;
  };
  // Read as seven bits per byte, low group first, FF FF FF 7F announces 268435455 units with no
  // data after it, and FF FF FF FF 1F needs 33 bits. The first literal is split because "\x07ab"
  // would be taken as one hex escape.
  const Case cases[] = {
      {QByteArray("\xFF\xFF\xFF\xFF\x07"
                  "ab",
                  7),
       "string of 2^31 code units"},
      {QByteArray("\x80\x80\x80\x80\x80\x01", 6), "small value of six bytes"},
      {QByteArray("\xFF\xFF\xFF\xFF\x1F", 5), "small value above 32 bits"},
      {QByteArray("\xFF\xFF\xFF\x7F", 4), "string longer than the input"},
  };
  for (const Case& c : cases) {
    CMemoryFile file(c.bytes);
    CArchive ar(&file, CArchive::load);
    ExpectBadArchive([&] { ar.ReadString(); }, c.what);
  }
}

TEST(Archive, BadArchiveNamesTheFile) {
  const QString path = QvTest::NewTempDir() + "/short.bin";
  {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    file.Write("\x01", 1);
  }
  CFile file(path, CFile::modeRead);
  CArchive ar(&file, CArchive::load);
  EXPECT_EQ(ar.GetArchiveName().Q(), path);
  try {
    int32_t v;
    ar >> v;
    ADD_FAILURE() << "read past the end";
  } catch (const CError& e) {
    EXPECT_EQ(e.Key(), ERR_BAD_ARCHIVE);
    ASSERT_EQ(e.Params().size(), 1u);
    EXPECT_EQ(e.Params()[0].Q(), path);
  }
}

TEST(Archive, StoringToAFileAndUsingTheWrongDirectionIsCaught) {
  const QString path = QvTest::NewTempDir() + "/values.bin";
  {
    CFile file(path, CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store, 16);
    for (int i = 0; i < 100; ++i) ar << int32_t(i * i);
    ar.Close();
    EXPECT_EQ(file.GetLength(), 400);
  }
  CFile file(path, CFile::modeRead);
  CArchive ar(&file, CArchive::load, 16);
  for (int i = 0; i < 100; ++i) {
    int32_t v;
    ar >> v;
    ASSERT_EQ(v, i * i);
  }
  // An archive keeps the direction it was built with; using the other operator is a programming
  // error, hence CInternalError.
  EXPECT_THROW(ar << int32_t(1), CInternalError);
  CMemoryFile memory;
  CArchive storing(&memory, CArchive::store);
  int32_t v;
  EXPECT_THROW(storing >> v, CInternalError);
}

TEST(ObjectCopies, DuplicateCopyAndCompareBySerialization) {
  CPtr<CNote> original = MakeNote("a", 1, MakeNote("b", 2));
  CPtr<CNote> duplicate = Duplicate(original);
  ASSERT_TRUE(duplicate);
  EXPECT_NE(duplicate.Get(), original.Get());
  // The child must be a new object too, otherwise the edit below would change the original as
  // well.
  EXPECT_NE(duplicate->child.Get(), original->child.Get());
  EXPECT_TRUE(IsEqualBySerialization(*duplicate, *original));

  duplicate->child->number = 3;
  EXPECT_FALSE(IsEqualBySerialization(*duplicate, *original));

  // The target has no child at first, so the copy must create one. The 2 also shows that setting
  // the duplicate's child to 3 left the original alone.
  CPtr<CNote> target = MakeNote("other", 9);
  CopyObject(*target, *original);
  EXPECT_EQ(target->text, "a");
  EXPECT_EQ(target->child->number, 2);
  EXPECT_TRUE(IsEqualBySerialization(*target, *original));

  CUnnamed unnamed;
  EXPECT_THROW(CopyObject(unnamed, *original), CInternalError);
  EXPECT_FALSE(IsEqualBySerialization(unnamed, *original));
}

}  // namespace QV_FILE_NS
