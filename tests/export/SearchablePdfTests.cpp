// Searchable PDF: a real definition, filled pages read by Tesseract, and the exported file's text as poppler's
// pdftotext extracts it.

#include "BatchExport.h"
#include "BatchProcessing.h"
#include "DataWriters.h"
#include "EngineDefinitions.h"
#include "EnginePictureExport.h"
#include "FileNameTemplate.h"
#include "ImageFileFormats.h"
#include "QelArchive.h"
#include "QelFile.h"
#include "QelError.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// The text poppler finds on one page of the file (all pages: 0).
QString PdfText(const QString& path, int page = 0) {
  QStringList arguments{"-enc", "UTF-8"};
  if (page > 0) arguments << "-f" << QString::number(page) << "-l" << QString::number(page);
  arguments << path << "-";
  QProcess process;
  process.start(QStandardPaths::findExecutable("pdftotext"), arguments);
  EXPECT_TRUE(process.waitForFinished(60000));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
  return QString::fromUtf8(process.readAllStandardOutput()).simplified();
}

// The first page of the file as poppler draws it at 40 dpi.
QImage RenderedFirstPage(const QString& path) {
  const QString prefix = QvTest::NewTempDir() + "/page";
  QProcess process;
  process.start(QStandardPaths::findExecutable("pdftoppm"),
                {"-png", "-r", "40", "-f", "1", "-l", "1", "-singlefile", path, prefix});
  EXPECT_TRUE(process.waitForFinished(60000));
  return QImage(prefix + ".png");
}

int PdfPageCount(const QString& path) {
  QProcess process;
  process.start(QStandardPaths::findExecutable("pdfinfo"), {path});
  EXPECT_TRUE(process.waitForFinished(30000));
  const auto match = QRegularExpression("Pages:\\s+(\\d+)").match(QString::fromUtf8(process.readAllStandardOutput()));
  return match.hasMatch() ? match.captured(1).toInt() : -1;
}

// A project whose batch holds two filled delivery notes and a blank page, the notes matched and read.
class SearchablePdf : public testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterExportClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(folder, "Forms", 0);
    const auto definition = workspace->GetDocumentDefinitions()->AddNew("Delivery note");
    QvTest::AddFormPage(QvTest::FirstSection(definition.Get()), folder, "Delivery note", QvTest::DeliveryNote(),
                        &fields);
    const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
    Qel::CArray<Qel::CUnicodeString> files;
    files.Add(QvTest::SavePage(folder, "note1.png", &QvTest::DeliveryNote(), &fillings[0], {300, QPointF(2, 1.5), 0.5},
                               QImage::Format_Grayscale8));
    files.Add(QvTest::SavePage(folder, "note2.png", &QvTest::DeliveryNote(), &fillings[1], {200, QPointF(-1.5, 2), 0},
                               QImage::Format_Grayscale8));
    files.Add(QvTest::SavePage(folder, "blank.png", nullptr, nullptr, {150, {}, 0}));
    batch = workspace->GetBatches()->AddNew("Post");
    batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
    ASSERT_EQ(batch->GetDocuments()->GetCount(), 3);
    Recognition::CRecognitionPool pool(2);
    Recognition::CTemplateFingerprints fingerprints;
    const std::vector<Qel::CPtr<IBatchItem>> whole{Qel::CPtr<IBatchItem>(batch.Get())};
    ASSERT_EQ(Recognition::AnalyzeItems(whole, pool, fingerprints, nullptr), 2);
    ASSERT_EQ(Recognition::RecognizeItems(whole, pool, fingerprints, nullptr), 2);
  }
  void TearDown() override { workspace->CloseProject(); }

  Qel::CArray<Qel::CPtr<IDocument>> Documents() const {
    Qel::CArray<Qel::CPtr<IDocument>> all;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) all.Add(batch->GetDocuments()->GetAt(i));
    return all;
  }
  // What recognition stored for a field of the document, as one line of words.
  QString Stored(int document, size_t field) const {
    const auto value = batch->GetDocuments()->GetAt(document)->GetFieldValue(fields.at(field));
    return value ? value->GetText().Q().simplified() : QString();
  }

  QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> workspace;
  std::vector<int64_t> fields;
  Qel::CPtr<IBatch> batch;
};

}  // namespace

TEST_F(SearchablePdf, PagesCarryTheRecognisedTextUnderTheirImages) {
  // Each case: the same export as a plain and as an archival file, and rescaled to another resolution.
  struct CCase {
    bool pdfA;
    int resolution;
  };
  for (const CCase& c : {CCase{false, 0}, CCase{true, 0}, CCase{false, 100}}) {
    SCOPED_TRACE(QStringLiteral("PDF/A %1, %2 dpi").arg(c.pdfA).arg(c.resolution).toStdString());
    auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
    const auto images = options->GetImageOptions();
    images->SetFormat(EIF_Pdf);
    images->SetPdfA(c.pdfA);
    images->SetSearchablePdf(true);
    images->SetResolution(c.resolution);
    images->SetPageGrouping(EPG_FilePerDocument);
    // Every document in one file: a page of each, the blank one last.
    images->SetFileGrouping(true);
    images->GetFileNaming()->SetTemplate("<Batch>");
    const QString target = QvTest::NewTempDir();
    const QStringList written = Export::ExportDocumentImages(*options, *batch, Documents(), target);
    ASSERT_EQ(written, QStringList{target + "/Post.pdf"});
    ASSERT_EQ(PdfPageCount(written[0]), 3);

    // Every value recognition stored is on its own page, and only there; the blank page has no text.
    for (int document = 0; document < 2; ++document) {
      const QString own = PdfText(written[0], document + 1);
      const QString other = PdfText(written[0], 2 - document);
      for (size_t field : {size_t(0), size_t(1), size_t(3), size_t(5), size_t(6)}) {
        const QString value = Stored(document, field);
        ASSERT_FALSE(value.isEmpty()) << "field " << field;
        EXPECT_TRUE(own.contains(value)) << value.toStdString() << " not in " << own.toStdString();
        EXPECT_FALSE(other.contains(value)) << value.toStdString();
      }
    }
    EXPECT_TRUE(PdfText(written[0], 3).isEmpty());
    // What was recognised is what was written on the form, so a search for it finds the page.
    EXPECT_TRUE(PdfText(written[0], 1).contains("QV-58213"));
    EXPECT_TRUE(PdfText(written[0], 2).contains("Wainwright"));

    const QByteArray content = [&] {
      QFile file(written[0]);
      EXPECT_TRUE(file.open(QIODevice::ReadOnly));
      return file.readAll();
    }();
    // Nothing of the text shows: the page looks as it does without it.
    images->SetSearchablePdf(false);
    const QString plain = QvTest::NewTempDir();
    Export::ExportDocumentImages(*options, *batch, Documents(), plain);
    const QImage shown = RenderedFirstPage(written[0]);
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown, RenderedFirstPage(plain + "/Post.pdf"));
    EXPECT_TRUE(PdfText(plain + "/Post.pdf").isEmpty());

    // The text lies under the opaque image, with no transparency that PDF/A-1b forbids.
    EXPECT_EQ(content.contains("GTS_PDFA1"), c.pdfA);
    EXPECT_FALSE(content.contains("/ca 0")) << "transparent text";
    EXPECT_TRUE(content.contains("/FontFile")) << "fonts embedded";
  }
}

TEST_F(SearchablePdf, WithoutTheOptionOrInAnotherFormatNoTextIsWritten) {
  for (const int format : {int(EIF_Pdf), int(EIF_Tif)}) {
    SCOPED_TRACE(format);
    auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
    const auto images = options->GetImageOptions();
    images->SetFormat(format);
    // The flag means something for PDF only; a TIFF is written as ever.
    images->SetSearchablePdf(format != EIF_Pdf);
    images->GetFileNaming()->SetTemplate("<Source file>");
    const QString target = QvTest::NewTempDir();
    const QStringList written = Export::ExportDocumentImages(*options, *batch, Documents(), target);
    ASSERT_EQ(written.size(), 3);
    if (format == EIF_Pdf)
      EXPECT_TRUE(PdfText(target + "/note1.pdf").isEmpty());
    else
      EXPECT_EQ(Image::ReadImageFile(target + "/note1.tif").GetSize(), 1);
  }
}

// A page no form describes is read when it is written; the area leaves the forms' or the annexes' text out.
TEST_F(SearchablePdf, TheAreaDecidesWhichPagesCarryTextAndAPageOfNoFormIsReadInTheLanguagesAsked) {
  QImage letter(2480, 1200, QImage::Format_Grayscale8);
  letter.fill(Qt::white);
  letter.setDotsPerMeterX(11811);
  letter.setDotsPerMeterY(11811);
  {
    QPainter painter(&letter);
    QFont font("DejaVu Sans");
    font.setPixelSize(90);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(200, 400), "Parcel handed over at the depot");
  }
  batch->AddImageFiles({Qel::CUnicodeString(QvTest::SavePng(folder, "letter.png", letter))}, nullptr, nullptr, nullptr,
                       0);
  ASSERT_EQ(batch->GetDocuments()->GetCount(), 4);
  auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  const auto images = options->GetImageOptions();
  images->SetFormat(EIF_Pdf);
  images->SetSearchablePdf(true);
  images->SetPageGrouping(EPG_FilePerDocument);
  images->SetFileGrouping(true);
  images->GetFileNaming()->SetTemplate("<Batch>");

  struct CCase {
    int area;
    bool formText, letterText;
  };
  for (const CCase& c :
       {CCase{ESA_Everywhere, true, true}, CCase{ESA_FormsOnly, true, false}, CCase{ESA_AnnexesOnly, false, true}}) {
    SCOPED_TRACE(c.area);
    images->SetSearchArea(c.area);
    const QString target = QvTest::NewTempDir();
    ASSERT_EQ(Export::ExportDocumentImages(*options, *batch, Documents(), target), QStringList{target + "/Post.pdf"});
    ASSERT_EQ(PdfPageCount(target + "/Post.pdf"), 4);
    EXPECT_EQ(PdfText(target + "/Post.pdf", 1).contains("QV-58213"), c.formText);
    const QString letterText = PdfText(target + "/Post.pdf", 4);
    EXPECT_EQ(letterText.contains("depot"), c.letterText) << letterText.toStdString();
    EXPECT_TRUE(PdfText(target + "/Post.pdf", 3).isEmpty()) << "the blank page has nothing to read";
  }

  // Languages: those asked for, refused before anything is written when unknown or not installed. The forms'
  // text needs no reading, so forms only asks for no language.
  for (const auto& [language, area, written] :
       std::vector<std::tuple<QString, int, bool>>{{"English", ESA_Everywhere, true},
                                                   {"Klingon", ESA_Everywhere, false},
                                                   {"French", ESA_AnnexesOnly, false},
                                                   {"Klingon", ESA_FormsOnly, true}}) {
    SCOPED_TRACE(language.toStdString());
    images->SetSearchArea(area);
    images->SetRecognitionLanguages({Qel::CUnicodeString(language)});
    const QString target = QvTest::NewTempDir();
    if (written) {
      EXPECT_EQ(Export::ExportDocumentImages(*options, *batch, Documents(), target).size(), 1);
      continue;
    }
    try {
      Export::ExportDocumentImages(*options, *batch, Documents(), target);
      ADD_FAILURE() << "exported";
    } catch (const Qel::CException& e) {
      EXPECT_TRUE(e.GetMessageText().Q().contains(language)) << e.GetMessageText().Q().toStdString();
    }
    EXPECT_TRUE(QDir(target).isEmpty());
  }
}

namespace {

// The rectangle of the field's block on the page (empty when it has none there).
QRect FieldBox(IPage& page, int64_t field) {
  QRect box;
  std::function<void(IBlocks*)> walk = [&](IBlocks* blocks) {
    for (int i = 0; blocks && i < blocks->GetCount(); ++i) {
      const auto block = blocks->GetAt(i);
      if (const auto node = block->GetTemplateNode(); node && node->GetId() == field && block->HasRegion())
        for (const Qel::CRect& part : block->GetRegion()) box |= part.Q();
      if (const auto children = block->GetChildBlocks()) walk(children.Get());
    }
  };
  walk(page.GetBlocks().Get());
  return box;
}

// The share of dark pixels in the box of the image.
double DarkShare(const QImage& image, const QRect& box) {
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  qint64 dark = 0, all = 0;
  for (int y = box.top(); y <= box.bottom(); ++y)
    for (int x = box.left(); x <= box.right(); ++x, ++all) dark += qGray(grey.pixel(x, y)) < 64 ? 1 : 0;
  return all ? double(dark) / double(all) : 0;
}

}  // namespace

TEST_F(SearchablePdf, RedactedFieldsAreBlackInEveryImageAndAbsentFromTheText) {
  const auto definition = workspace->GetDocumentDefinitions()->GetAt(0);
  const auto redactedNode = definition->GetTemplateNodes()->FindById(fields.at(0));
  ASSERT_TRUE(redactedNode);
  auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  options->SetRedactedFields({Qel::QueryInterface<IPersistentObject>(redactedNode)->GetReference()});
  const auto images = options->GetImageOptions();
  images->GetFileNaming()->SetTemplate("<Source file>");
  const Qel::CPtr<IPage> page = batch->GetDocuments()->GetAt(0)->GetPages()->GetAt(0);
  const QRect hidden = FieldBox(*page, fields.at(0));
  const QRect shown = FieldBox(*page, fields.at(1));
  ASSERT_FALSE(hidden.isEmpty());
  ASSERT_FALSE(shown.isEmpty());

  // Read back from each format the field's box is black, the others' boxes are as they were.
  struct CCase {
    int format;
    int colourMode;
    int compression;
  };
  for (const CCase& c :
       {CCase{EIF_Tif, 1, 0}, CCase{EIF_Tif, ECM_BlackWhite, ExportTiffBlackWhite}, CCase{EIF_Png, 2, 4}}) {
    SCOPED_TRACE(c.format * 10 + c.colourMode);
    images->SetFormat(c.format);
    images->SetColourMode(c.colourMode);
    images->SetCompression(c.compression);
    const QString target = QvTest::NewTempDir();
    Export::ExportDocumentImages(*options, *batch, Documents(), target);
    const auto read = Image::ReadImageFile(target + "/note1." + images->GetFileExtension(c.format).Q());
    ASSERT_EQ(read.GetSize(), 1);
    const QImage& pixels = read[0]->GetPixels();
    ASSERT_EQ(pixels.size(), page->GetImage().size());
    EXPECT_GT(DarkShare(pixels, hidden), 0.99);
    EXPECT_LT(DarkShare(pixels, shown), 0.5);
  }

  // The searchable PDF carries every other value but not the redacted one.
  images->SetFormat(EIF_Pdf);
  images->SetCompression(0);
  images->SetSearchablePdf(true);
  const QString target = QvTest::NewTempDir();
  Export::ExportDocumentImages(*options, *batch, Documents(), target);
  const QString text = PdfText(target + "/note1.pdf");
  ASSERT_FALSE(Stored(0, 0).isEmpty());
  EXPECT_FALSE(text.contains(Stored(0, 0))) << text.toStdString();
  EXPECT_TRUE(text.contains(Stored(0, 1))) << text.toStdString();
}

namespace {

// Image saving options as the first version stored them, with a naming record of the version given and, for
// version 2, the count of index fields.
QByteArray StoredImageOptions(int32_t namingVersion, int32_t indexFieldCount) {
  Qel::CMemoryFile file;
  {
    Qel::CArchive archive(&file, Qel::CArchive::store);
    archive << int32_t(1) << int32_t(EIF_Pdf) << uint8_t(1) << int32_t(0) << int32_t(80) << int32_t(1) << int32_t(0)
            << int32_t(EPG_FilePerDocument) << uint8_t(0) << Qel::CUnicodeString("out") << Qel::CUnicodeString("")
            << namingVersion << Qel::CUnicodeString("<Batch>");
    if (namingVersion >= 2) archive << indexFieldCount;
    archive.Close();
  }
  return file.GetData();
}

}  // namespace

TEST(SearchablePdfOptions, TheFlagSurvivesACopyAndOlderStoredOptionsReadAsNotSearchable) {
  RegisterEngineClasses();
  RegisterExportClasses();
  auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  options->GetImageOptions()->SetSearchablePdf(true);
  const auto copy = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*options));
  EXPECT_TRUE(copy->GetImageOptions()->IsSearchablePdf());
  EXPECT_FALSE(CreateFileExportOptions()->GetImageOptions()->IsSearchablePdf());

  // A record of the first version: everything it holds is read, and the page carries no text.
  {
    Qel::CMemoryFile file(StoredImageOptions(1, 0));
    Qel::CArchive archive(&file, Qel::CArchive::load);
    const auto images = copy->GetImageOptions();
    images->Serialize(archive);
    EXPECT_FALSE(images->IsSearchablePdf());
    EXPECT_TRUE(images->IsPdfA());
    EXPECT_EQ(images->GetQuality(), 80);
    EXPECT_EQ(images->GetFolder().Q(), "out");
    EXPECT_EQ(images->GetFileNaming()->GetTemplate().Q(), "<Batch>");
    EXPECT_EQ(images->GetFileNaming()->GetIndexFields().GetSize(), 0);
  }
  // A count of index fields no template could name is refused before anything is made of it.
  for (const int32_t count : {-1, 1 << 30}) {
    Qel::CMemoryFile file(StoredImageOptions(2, count));
    Qel::CArchive archive(&file, Qel::CArchive::load);
    EXPECT_THROW(CreateFileExportOptions()->GetImageOptions()->Serialize(archive), Qel::CException);
  }
}

}  // namespace QV_FILE_NS

namespace QV_FILE_NS {

// A picture field that names its files is written beside the data file as an image of its own for each document
// whose page holds it: in the field's format and colour, at the field's resolution, under the field's name template.
TEST_F(SearchablePdf, APictureFieldIsWrittenInItsFormatAndResolutionUnderItsName) {
  const auto definition = workspace->GetDocumentDefinitions()->GetAt(0);
  const Qel::CPtr<IPageTemplate> pageTemplate = QvTest::FirstSection(definition.Get())->GetPageTemplates()->GetAt(0);
  const Qel::CPtr<ITemplateBlock> block =
      pageTemplate->GetBlocks()->CreateField(TNT_Picture, {Qel::CRect(300, 300, 900, 600)}, "Stamp");
  CPictureExportSettings settings;
  settings.format = EIF_Tif;
  settings.colourType = 1;
  settings.compression = 6;
  settings.resolution = 150;
  settings.fileNameTemplate = "Stamp " + Export::FileNameTag(Export::FNT_SourceFile);
  SetPictureExportSettings(block->GetTemplateNode().Get(), settings);

  auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  options->SetFileFormat(DFF_Csv);
  options->GetFileNaming()->SetTemplate("data");
  const QString target = QvTest::NewTempDir();
  options->SetFolder(target);
  const QStringList written = Export::ExportBatchData(*options, *batch, Documents(), {});
  QStringList pictures;
  for (const QString& path : written)
    if (path.endsWith(".tif")) pictures << path;
  ASSERT_EQ(pictures.size(), 2) << written.join("|").toStdString();
  for (const QString& path : pictures) {
    SCOPED_TRACE(path.toStdString());
    EXPECT_TRUE(QFileInfo(path).fileName().startsWith("Stamp "));
    const QImage image(path);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(qRound(image.dotsPerMeterX() * 0.0254), 150);
    EXPECT_TRUE(image.isGrayscale());
    // 600 by 300 pixels of a 300 dpi page at half the resolution, give or take the page's own placing.
    EXPECT_NEAR(image.width(), 300, 40);
    EXPECT_NEAR(image.height(), 150, 40);
  }
}

}  // namespace QV_FILE_NS
