// Engine objects and files through the clipboard and drops: the persistent-object format read as hostile input,
// and what a batch makes of dropped documents and pages. Real projects in a temporary folder throughout.

#include "EngineObjects.h"
#include "FrameBase/BatchPartDataSource.h"
#include "FrameBase/PersistentObjectDataSource.h"
#include "QelFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QMimeData>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A project with batches A and B; A holds two documents of one page each, B one document of one page.
struct CProjectFixture {
  // Classes are registered before anything else because the next line creates the project by its
  // class name. The three blank images become page0 to page2; the first two go to batch A and the
  // third to batch B.
  explicit CProjectFixture(const QString& name) {
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    // Each fixture gets its own new folder, so a test can hold two projects at once, as the drop
    // effects table does.
    const QString dir = QvTest::NewTempDir();
    project->CreateProject(dir, name, 0);
    a = project->GetBatches()->AddNew("A");
    b = project->GetBatches()->AddNew("B");
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    Qel::CArray<Qel::CUnicodeString> files;
    for (int i = 0; i < 3; ++i) {
      const QString path = QStringLiteral("%1/page%2.png").arg(dir).arg(i);
      image.save(path);
      files.Add(path);
    }
    a->AddImageFiles({files[0], files[1]}, nullptr, nullptr, nullptr, 0);
    b->AddImageFiles({files[2]}, nullptr, nullptr, nullptr, 0);
  }
  // The batch pointers are released before the project closes, so the fixture holds nothing of the
  // project past CloseProject.
  ~CProjectFixture() {
    a = b = nullptr;
    project->CloseProject();
  }
  Qel::CPtr<IDocument> Document(IBatch* batch, int i) const { return batch->GetDocuments()->GetAt(i); }
  // The index counts documents, not pages: Page(batch, 1) is page 0 of the second document. This
  // relies on the constructor adding one-page images.
  Qel::CPtr<IPage> Page(IBatch* batch, int i) const { return Document(batch, i)->GetPages()->GetAt(0); }

  Qel::CPtr<IProject> project;
  Qel::CPtr<IBatch> a, b;
};

// Asks the source for its own format, as a drop target would. A refusal is recorded but does not
// stop the test; an empty source throws here instead.
QByteArray Render(CBaseDataSource& source) {
  QByteArray data;
  EXPECT_TRUE(source.OnRenderData(source.GetClipboardFormat(), data));
  return data;
}

// The source supplies only the format's name, so the data can be any bytes, including ones it
// would never render. The caller owns the result and must keep it alive as long as the
// COleDataObject built on it; the tests do so by declaring the holder first.
QMimeData* MimeOf(const CBaseDataSource& source, const QByteArray& data) {
  auto* mime = new QMimeData;
  mime->setData(Wex::GetClipboardFormatMimeType(source.GetClipboardFormat()), data);
  return mime;
}

// Four bytes in the machine's own order, the form of the count that opens a payload. The
// QByteArray copies them, so nothing points at the parameter afterwards.
QByteArray Int32(int32_t value) { return QByteArray(reinterpret_cast<const char*>(&value), 4); }

}  // namespace

TEST(PersistentObjectDataSource, RoundTripKeepsOrderAndClipboardFlag) {
  CProjectFixture p("P");
  for (const bool clipboard : {false, true}) {
    CPersistentObjectDataSource source;
    // A page, a document and a batch cover three kinds of reference, added from the inside out so
    // that a reader that regroups or sorts them fails the index checks below.
    source.AddObject(p.Page(p.a.Get(), 1)->GetReference().Get());
    source.AddObject(p.Document(p.a.Get(), 0)->GetReference().Get());
    source.AddObject(p.b->GetReference().Get());
    source.SetClipboardFlag(clipboard);
    const std::unique_ptr<QMimeData> mime(MimeOf(source, Render(source)));
    Wex::COleDataObject object(mime.get());
    CPersistentObjectDataSource read;
    ASSERT_TRUE(read.LoadFromDataObject(&object));
    ASSERT_EQ(read.GetReferences().GetSize(), 3);
    EXPECT_EQ(read.GetClipboardFlag(), clipboard);
    // Resolving must lead to the very object of the open project, so pointers are compared after a
    // cast to the common base, not names or ids.
    EXPECT_EQ(read.GetReferences()[0]->Resolve(p.project.Get()).Get(),
              static_cast<Qel::IObject*>(p.Page(p.a.Get(), 1).Get()));
    EXPECT_EQ(read.GetReferences()[1]->Resolve(p.project.Get()).Get(),
              static_cast<Qel::IObject*>(p.Document(p.a.Get(), 0).Get()));
    EXPECT_EQ(read.GetReferences()[2]->Resolve(p.project.Get()).Get(), static_cast<Qel::IObject*>(p.b.Get()));
  }
  CPersistentObjectDataSource empty;
  QByteArray data;
  // There is no payload for zero objects: rendering an empty source is a programming error, not an
  // empty list.
  EXPECT_THROW(empty.OnRenderData(empty.GetClipboardFormat(), data), Qel::CInternalError);
}

TEST(PersistentObjectDataSource, TheFormatTravelsThroughTheClipboard) {
  CProjectFixture p("P");
  CPersistentObjectDataSource source;
  source.AddObject(p.Document(p.a.Get(), 1)->GetReference().Get());
  source.SetClipboardFlag(true);
  source.DelayRenderData(source.GetClipboardFormat());
  source.SetClipboard();
  Wex::COleDataObject clipboard = Wex::COleDataObject::FromClipboard();
  // The name is spelled out instead of being taken from the source, so a change of the registered
  // format name fails here even though writer and reader would still agree with each other.
  ASSERT_TRUE(clipboard.GetMimeData()->hasFormat("application/x-Orvyn_Pellomar8_PersistentObjectDataSource"));
  CPersistentObjectDataSource read;
  ASSERT_TRUE(read.LoadFromDataObject(&clipboard));
  EXPECT_TRUE(read.GetClipboardFlag());
  ASSERT_EQ(read.GetReferences().GetSize(), 1);
}

// Any process can offer the format: every malformed payload is refused with the archive error, nothing is kept,
// and the program goes on.
TEST(PersistentObjectDataSource, HostilePayloadsAreRefused) {
  CProjectFixture p("P");
  CPersistentObjectDataSource source;
  source.AddObject(p.Document(p.a.Get(), 0)->GetReference().Get());
  source.AddObject(p.Page(p.b.Get(), 0)->GetReference().Get());
  // A valid payload to damage: a four-byte count of 2, two references, and the clipboard flag as
  // the last byte. Most cases below cut or replace one of these parts.
  const QByteArray good = Render(source);
  // Payloads written by hand: another registered class in place of a reference, and a reference of a kind that
  // does not exist.
  const auto written = [](const std::function<void(Qel::CArchive&)>& write) {
    Qel::CMemoryFile file;
    Qel::CArchive archive(&file, Qel::CArchive::store);
    write(archive);
    archive.Close();
    return file.GetData();
  };
  // One entry is announced and the flag is present, so only the class is wrong: it is creatable,
  // but it is not a reference.
  const QByteArray anotherClass = written([](Qel::CArchive& archive) {
    archive << int32_t(1);
    archive.WriteString("Pellomar7Controller.Workspace");
    archive << uint8_t(0);
  });
  // The class name is right and fields follow the kind 9, so the payload does not simply end after
  // the bad value.
  const QByteArray unknownKind = written([](Qel::CArchive& archive) {
    archive << int32_t(1);
    archive.WriteString("Pellomar7Controller.PersistentReference");
    archive << int32_t(9) << Qel::CUnicodeString("x") << int64_t(1) << uint8_t(0);
  });
  // Replacing the count means putting four new bytes before good.mid(4). With the count 3, the
  // reader looks for a third reference where only the flag byte is left.
  struct {
    const char* name;
    QByteArray data;
  } const cases[] = {
      {"empty", QByteArray()},
      {"count cut short", good.left(2)},
      {"cut inside a reference", good.left(good.size() / 2)},
      {"flag missing", good.left(good.size() - 1)},
      {"flag 2", good.left(good.size() - 1) + char(2)},
      {"negative count", Int32(-1) + good.mid(4)},
      {"huge count", Int32(0x7fffffff) + good.mid(4)},
      {"count above the references", Int32(3) + good.mid(4)},
      {"another class", anotherClass},
      {"no object", Int32(1) + QByteArray(1, 0) + char(0)},
      {"unknown kind", unknownKind},
      {"class name longer than the data", Int32(1) + QByteArray("\xff\xff\xff\xff\x03", 5) + QByteArray(64, 'A')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::unique_ptr<QMimeData> mime(MimeOf(source, c.data));
    Wex::COleDataObject object(mime.get());
    CPersistentObjectDataSource read;
    // The reader already holds a reference to batch B, so the HasData check after the load proves
    // that a refused payload also clears what was there before.
    read.AddObject(p.b->GetReference().Get());
    // Bad data must throw; a plain false is kept for a missing format, as the end of the test
    // shows. ADD_FAILURE does not return, so the check for leftovers runs in either case.
    try {
      read.LoadFromDataObject(&object);
      ADD_FAILURE() << "accepted";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), Qel::CUnicodeString(Qel::ERR_BAD_ARCHIVE));
    }
    EXPECT_FALSE(read.HasData());
  }
  // A data object without the format gives no source.
  QMimeData text;
  text.setText("x");
  Wex::COleDataObject object(&text);
  CPersistentObjectDataSource read;
  EXPECT_FALSE(read.LoadFromDataObject(&object));
}

TEST(BatchPartDataSource, DropEffectsAndRefusalsTable) {
  CProjectFixture p("P");
  CProjectFixture other("Other");
  // Both fixtures are built the same way, so the rows about another project mean something only if
  // the two identifiers differ.
  ASSERT_NE(p.project->GetIdentifier(), other.project->GetIdentifier());
  using CObjects = std::vector<Qel::CPtr<IPersistentObject>>;
  // Effects are the Windows values: 0 none, 1 copy, 2 move. One document from another batch is
  // enough to let Ctrl copy: the second row has one of A and one of B and gives 2 plain, 1 with
  // Ctrl, while documents of A alone stay at 2.
  struct {
    const char* name;
    CObjects objects;
    bool hasData;
    Wex::DROPEFFECT plain, withCtrl;
  } const cases[] = {
      {"own documents are moved", {p.Document(p.a.Get(), 0), p.Document(p.a.Get(), 1)}, true, 2, 2},
      {"documents of another batch: Ctrl copies", {p.Document(p.a.Get(), 0), p.Document(p.b.Get(), 0)}, true, 2, 1},
      {"own pages are moved", {p.Page(p.a.Get(), 1), p.Page(p.a.Get(), 0)}, true, 2, 2},
      {"pages of another batch", {p.Page(p.b.Get(), 0)}, false, 0, 0},
      {"documents and pages mixed", {p.Document(p.a.Get(), 0), p.Page(p.a.Get(), 1)}, false, 0, 0},
      {"a batch", {p.b}, false, 0, 0},
      {"another project's document", {other.Document(other.a.Get(), 0)}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CPersistentObjectDataSource drag;
    for (const auto& object : c.objects) drag.AddObject(object->GetReference().Get());
    const std::unique_ptr<QMimeData> mime(MimeOf(drag, Render(drag)));
    Wex::COleDataObject object(mime.get());
    CBatchPartDataSource source(p.a.Get());
    // Loading succeeds for refused rows too, since their format and bytes are valid. The refusal
    // shows only in HasData, so a caller has to ask both.
    ASSERT_TRUE(source.LoadFromDataObject(&object));
    EXPECT_EQ(source.HasData(), c.hasData);
    // Effects are compared for accepted rows only; the zeros of the refused rows are not checked.
    if (!c.hasData) continue;
    EXPECT_EQ(source.GetDropEffects(0), c.plain);
    EXPECT_EQ(source.GetDropEffects(Wex::MK_CONTROL), c.withCtrl);
  }
  // Another project's reference resolves to nothing even where the same id exists here.
  CPersistentObjectDataSource drag;
  drag.AddObject(other.Document(other.a.Get(), 0)->GetReference().Get());
  const std::unique_ptr<QMimeData> mime(MimeOf(drag, Render(drag)));
  Wex::COleDataObject object(mime.get());
  CBatchPartDataSource source(p.a.Get());
  ASSERT_TRUE(source.LoadFromDataObject(&object));
  // The unresolved reference keeps its place as a null entry, so code walking the objects must
  // test each one. The part type is still known, which means it does not depend on finding the
  // object.
  ASSERT_EQ(source.GetObjects().GetSize(), 1);
  EXPECT_FALSE(source.GetObjects()[0]);
  EXPECT_EQ(source.GetPartType(), int(PK_Document));
}

TEST(FileDataSource, KeepsOnlyLocalRegularFilesInDropOrder) {
  const QDir dir(QvTest::NewTempDir());
  // The files stay empty because the source judges what the path is, not what the file contains.
  for (const char* name : {"b.png", "a.png"}) {
    QFile file(dir.filePath(name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  }
  ASSERT_TRUE(dir.mkdir("folder"));
  QMimeData mime;
  // Of five entries the folder, the missing file and the web address fall out. The rest stay as b,
  // a, which is not alphabetical, so sorting would be noticed.
  mime.setUrls({QUrl::fromLocalFile(dir.filePath("b.png")), QUrl::fromLocalFile(dir.filePath("folder")),
                QUrl::fromLocalFile(dir.filePath("missing.png")), QUrl("https://example.org/x.png"),
                QUrl::fromLocalFile(dir.filePath("a.png"))});
  Wex::COleDataObject object(&mime);
  CFileDataSource source;
  EXPECT_TRUE(object.IsDataAvailable(source.GetClipboardFormat()));
  ASSERT_TRUE(source.LoadFromDataObject(&object));
  Qel::CArray<Qel::CUnicodeString> files;
  source.GetFileNames(files);
  ASSERT_EQ(files.GetSize(), 2);
  EXPECT_EQ(files[0].Q(), dir.filePath("b.png"));
  EXPECT_EQ(files[1].Q(), dir.filePath("a.png"));
  EXPECT_EQ(source.GetDropEffects(0), Wex::DROPEFFECT_COPY);
  QMimeData text;
  text.setText("x");
  Wex::COleDataObject none(&text);
  // The same source still holds two files from the load above; a failed load has to drop them.
  EXPECT_FALSE(source.LoadFromDataObject(&none));
  EXPECT_FALSE(source.HasData());
}

}  // namespace QV_FILE_NS
