// Exporting to files: data files in each format and encoding, page images in each image format, a batch of a project
// file exported with its documents marked, file name templates; pages added to a file there are in
// ImageAppendTests.cpp.

#include "BatchExport.h"
#include "DataWriters.h"
#include "EngineCheckmarkValues.h"
#include "EngineFieldSettings.h"
#include "EngineServiceFields.h"
#include "ExportLedger.h"
#include "FileNameTemplate.h"
#include "FileNaming.h"
#include "ImageFileFormats.h"
#include "QelError.h"
#include "TestSupport.h"
#include "ExportTestSupport.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <csignal>
#include <map>
#include <numeric>
#include <gtest/gtest.h>
#include <optional>
#include <openjpeg.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace QV_FILE_NS {

using ExportTest::Entries;
using ExportTest::Options;
using ExportTest::Pages;
using ExportTest::PdfPageSizes;
using ExportTest::ReadAll;
using ExportTest::ReadXml;
using ExportTest::TiffPages;

using namespace FormsController;

namespace {

class CRows : public Export::IExportRowSource {
public:
  CRows(QStringList columns, std::vector<QStringList> rows) : m_columns(std::move(columns)), m_rows(std::move(rows)) {}
  QStringList GetColumns() const override { return m_columns; }
  int GetRowCount() const override { return int(m_rows.size()); }
  QStringList GetRow(int index) const override { return m_rows.at(size_t(index)); }
  const std::vector<QStringList>& Rows() const { return m_rows; }

private:
  QStringList m_columns;
  std::vector<QStringList> m_rows;
};

// Field values that break naive writers.
const CRows kHostile({"Name", "Amount", "Note"}, {{"Smith, John", "12.50", "said \"hello\""},
                                                  {"Dupont; Marie", "7", "two\nlines"},
                                                  {"Tab\there", "", "crlf\r\nend"},
                                                  {" padded ", "x\"", "Ünïcödé € <&>"}});

// RFC 4180 reading: quoted cells may hold separators, quotes (doubled) and line breaks.
std::vector<QStringList> ParseCsv(const QString& text, QChar separator) {
  std::vector<QStringList> rows;
  QStringList row;
  QString cell;
  bool quoted = false, wasQuoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"')
        quoted = false;
      else
        cell += c;
    } else if (c == '"' && cell.isEmpty() && !wasQuoted) {
      quoted = wasQuoted = true;
    } else if (c == separator) {
      row << cell;
      cell.clear();
      wasQuoted = false;
    } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      row << cell;
      rows.push_back(row);
      row.clear();
      cell.clear();
      wasQuoted = false;
      ++i;
    } else {
      cell += c;
    }
  }
  EXPECT_FALSE(quoted);
  if (!cell.isEmpty() || !row.isEmpty()) {
    row << cell;
    rows.push_back(row);
  }
  return rows;
}

TEST(FileExportOptions, SurviveACopyWithEveryValueIncludingLegacyExcel) {
  RegisterExportClasses();
  auto options = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  options->SetName("Ledger");
  options->SetFileFormat(DFF_Xls);
  options->SetExcelFormat(2);
  options->SetEncodingType(EET_Ansi);
  options->SetCodePage(1251);
  options->SetCellSeparator(";");
  options->SetExistingFileAction(EFA_Append);
  options->SetXmlFlags(4);
  options->SetFormatOption27(true);
  options->GetFileNaming()->SetTemplate("<Batch>\\<Document>");
  options->GetImageOptions()->SetFormat(EIF_Png);
  options->GetImageOptions()->SetPageGrouping(EPG_FilePerPage);
  const auto copy = Qel::Duplicate(options);
  EXPECT_TRUE(Qel::IsEqualBySerialization(*copy, *options));
  EXPECT_EQ(copy->GetFileFormat(), DFF_Xls);
  EXPECT_EQ(copy->GetCodePage(), 1251);
  EXPECT_EQ(copy->GetCellSeparator().Q(), ";");
  EXPECT_EQ(copy->GetFileNaming()->GetTemplate().Q(), "<Batch>\\<Document>");
  EXPECT_EQ(copy->GetImageOptions()->GetFormat(), EIF_Png);
  EXPECT_EQ(copy->GetFileExtension(DFF_Dbf).Q(), "dbf");

  // The stored XLS choice is kept, and refused only when an export runs.
  const QString folder = QvTest::NewTempDir();
  try {
    Export::WriteDataFile(*copy, kHostile, folder + "/out.xls");
    ADD_FAILURE() << "XLS was written";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "MSG_EXP_XLS_NOT_SUPPORTED");
  }
  EXPECT_TRUE(Entries(folder).isEmpty());
}

TEST(DataExport, CsvRoundTripsQuotesSeparatorsAndLineBreaksInEveryEncoding) {
  struct CCase {
    const char* separator;
    int encoding;
    int form;
    int codePage;
    QByteArray bom;
    QStringConverter::Encoding decodeAs;
  };
  const std::vector<CCase> cases = {
      {",", EET_Unicode, EUF_Utf8, 0, {}, QStringConverter::Utf8},
      {";", EET_Unicode, EUF_Utf16LittleEndian, 0, QByteArray("\xFF\xFE", 2), QStringConverter::Utf16LE},
      {"\t", EET_Unicode, EUF_Utf16BigEndian, 0, QByteArray("\xFE\xFF", 2), QStringConverter::Utf16BE},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(std::string("separator ") + c.separator + " form " + std::to_string(c.form));
    auto options = Options(DFF_Csv);
    options->SetCellSeparator(c.separator);
    options->SetEncodingType(c.encoding);
    options->SetUnicodeForm(c.form);
    const QString path = QvTest::NewTempDir() + "/out.csv";
    EXPECT_EQ(Export::WriteDataFile(*options, kHostile, path), path);
    QByteArray bytes = ReadAll(path);
    ASSERT_TRUE(bytes.startsWith(c.bom));
    QStringDecoder decode(c.decodeAs, QStringDecoder::Flag::Stateless);
    const QString text = decode(bytes.mid(c.bom.size()));
    const auto rows = ParseCsv(text, QString(c.separator)[0]);
    ASSERT_EQ(rows.size(), kHostile.Rows().size() + 1);
    EXPECT_EQ(rows[0], kHostile.GetColumns());
    for (size_t r = 0; r < kHostile.Rows().size(); ++r) EXPECT_EQ(rows[r + 1], kHostile.Rows()[r]);
  }
}

TEST(DataExport, CodePagesWriteTheirOwnBytesAndRefuseWhatTheyLack) {
  const CRows cyrillic({"Имя"}, {{"Жук"}});
  auto options = Options(DFF_Csv);
  options->SetEncodingType(EET_Ansi);
  options->SetCodePage(1251);
  const QString folder = QvTest::NewTempDir();
  Export::WriteDataFile(*options, cyrillic, folder + "/a.csv");
  EXPECT_EQ(ReadAll(folder + "/a.csv"), QByteArray("\xC8\xEC\xFF\r\n\xC6\xF3\xEA\r\n"));

  options->SetCodePage(1252);
  try {
    Export::WriteDataFile(*options, cyrillic, folder + "/b.csv");
    ADD_FAILURE() << "Cyrillic went into a Western code page";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "MSG_EXP_CHARACTER_NOT_IN_CODE_PAGE");
    EXPECT_EQ(e.Params().at(0).Q(), "И");
  }
  EXPECT_EQ(Entries(folder), QStringList{"a.csv"});
}

TEST(DataExport, TextFilesRefuseValuesTheyCannotHold) {
  auto options = Options(DFF_Txt);
  options->SetCellSeparator("\t");
  const QString folder = QvTest::NewTempDir();
  const CRows plain({"A", "B"}, {{"one", "two"}, {"three", "four"}});
  Export::WriteDataFile(*options, plain, folder + "/ok.txt");
  EXPECT_EQ(ReadAll(folder + "/ok.txt"), QByteArray("A\tB\r\none\ttwo\r\nthree\tfour\r\n"));
  EXPECT_THROW(Export::WriteDataFile(*options, kHostile, folder + "/bad.txt"), Qel::CError);
  EXPECT_EQ(Entries(folder), QStringList{"ok.txt"});
}

TEST(DataExport, ExistingFilesAreRewrittenAppendedOrLeftBesideANewOne) {
  const CRows first({"A", "B"}, {{"1", "2"}});
  const CRows second({"A", "B"}, {{"3", "4"}});
  struct CCase {
    int action;
    QStringList files;
    QByteArray content;  // of out.csv
  };
  const std::vector<CCase> cases = {
      {EFA_Rewrite, {"out.csv"}, "A,B\r\n3,4\r\n"},
      {EFA_Append, {"out.csv"}, "A,B\r\n1,2\r\n3,4\r\n"},
      {EFA_AddSuffix, {"out (2).csv", "out.csv"}, "A,B\r\n1,2\r\n"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.action);
    auto options = Options(DFF_Csv);
    const QString folder = QvTest::NewTempDir();
    Export::WriteDataFile(*options, first, folder + "/out.csv");
    options->SetExistingFileAction(c.action);
    const QString written = Export::WriteDataFile(*options, second, folder + "/out.csv");
    EXPECT_EQ(Entries(folder), c.files);
    EXPECT_EQ(ReadAll(folder + "/out.csv"), c.content);
    EXPECT_EQ(ReadAll(written), c.action == EFA_Append ? c.content : QByteArray("A,B\r\n3,4\r\n"));
  }
}

TEST(DataExport, XmlEscapesEverythingAndReadsBackTheSameValues) {
  const CRows rows({"Name", "Odd \"field\" <name>"}, {{"<a> & \"b\" 'c'", "line\r\nbreak\rand\nmore"}, {"]]>", ""}});
  for (int form : {int(EUF_Utf8), int(EUF_Utf16LittleEndian)}) {
    SCOPED_TRACE(form);
    auto options = Options(DFF_Xml);
    options->SetEncodingType(EET_Unicode);
    options->SetUnicodeForm(form);
    const QString folder = QvTest::NewTempDir();
    Export::WriteDataFile(*options, rows, folder + "/out.xml");
    const auto documents = ReadXml(folder + "/out.xml");
    ASSERT_EQ(documents.size(), 2u);
    for (size_t r = 0; r < 2; ++r)
      for (int c = 0; c < 2; ++c) {
        EXPECT_EQ(documents[r][size_t(c)].first, rows.GetColumns()[c]);
        EXPECT_EQ(documents[r][size_t(c)].second, rows.Rows()[r][c]);
      }
    // Adding to the file keeps the earlier documents.
    options->SetExistingFileAction(EFA_Append);
    Export::WriteDataFile(*options, rows, folder + "/out.xml");
    EXPECT_EQ(ReadXml(folder + "/out.xml").size(), 4u);
  }
  auto options = Options(DFF_Xml);
  const QString folder = QvTest::NewTempDir();
  EXPECT_THROW(Export::WriteDataFile(*options, CRows({"A"}, {{QString("bell\x07")}}), folder + "/bad.xml"),
               Qel::CError);
  EXPECT_TRUE(Entries(folder).isEmpty());
}

// A dBASE III reader of the test's own.
struct CDbf {
  QStringList names;
  std::vector<int> lengths;
  std::vector<QStringList> records;
};

CDbf ReadDbf(const QString& path, const char* codec) {
  const QByteArray b = ReadAll(path);
  CDbf dbf;
  EXPECT_GE(b.size(), 33);
  EXPECT_EQ(b[0], 0x03);
  const auto u16 = [&](int at) { return int(uchar(b[at])) | (int(uchar(b[at + 1])) << 8); };
  const int count = u16(4) | (u16(6) << 16);
  const int headerSize = u16(8), recordSize = u16(10);
  for (int at = 32; b[at] != 0x0D; at += 32) {
    dbf.names << QString::fromLatin1(b.mid(at, 11).constData());
    EXPECT_EQ(b[at + 11], 'C');
    dbf.lengths.push_back(uchar(b[at + 16]));
  }
  EXPECT_EQ(headerSize, 32 + 32 * dbf.names.size() + 1);
  EXPECT_EQ(recordSize, 1 + std::accumulate(dbf.lengths.begin(), dbf.lengths.end(), 0));
  EXPECT_EQ(b.size(), headerSize + count * recordSize + 1);
  EXPECT_EQ(b.back(), 0x1A);
  auto decode = QStringDecoder(codec);
  for (int r = 0; r < count; ++r) {
    int at = headerSize + r * recordSize;
    EXPECT_EQ(b[at], ' ');
    ++at;
    QStringList record;
    for (int length : dbf.lengths) {
      QByteArray cell = b.mid(at, length);
      while (cell.endsWith(' ')) cell.chop(1);
      record << decode(cell);
      at += length;
    }
    dbf.records.push_back(record);
  }
  return dbf;
}

TEST(DataExport, DbfHoldsTheValuesUnderDbaseFieldNamesAndGrowsOnAppend) {
  const CRows rows({"Invoice number", "amount", "Invoice number!", "Ort"},
                   {{"A-1", "12.50", "x", "Köln"}, {"B-22", "7", "", "Zürich, CH"}});
  auto options = Options(DFF_Dbf);
  options->SetEncodingType(EET_Oem);
  options->SetCodePage(850);
  const QString path = QvTest::NewTempDir() + "/out.dbf";
  Export::WriteDataFile(*options, rows, path);
  CDbf dbf = ReadDbf(path, "IBM850");
  EXPECT_EQ(dbf.names, (QStringList{"INVOICE_NU", "AMOUNT", "INVOICE_N2", "ORT"}));
  EXPECT_EQ(dbf.lengths, (std::vector<int>{4, 5, 1, 10}));
  ASSERT_EQ(dbf.records.size(), 2u);
  EXPECT_EQ(dbf.records[0], rows.Rows()[0]);
  EXPECT_EQ(dbf.records[1], rows.Rows()[1]);

  options->SetExistingFileAction(EFA_Append);
  Export::WriteDataFile(*options, CRows(rows.GetColumns(), {{"C-3", "1", "y", "Bern"}}), path);
  dbf = ReadDbf(path, "IBM850");
  ASSERT_EQ(dbf.records.size(), 3u);
  EXPECT_EQ(dbf.records[2], (QStringList{"C-3", "1", "y", "Bern"}));
  // A value wider than the existing field is refused and the file stays as it was.
  const QByteArray before = ReadAll(path);
  EXPECT_THROW(Export::WriteDataFile(*options, CRows(rows.GetColumns(), {{"TOO-LONG", "1", "y", "Bern"}}), path),
               Qel::CError);
  EXPECT_EQ(ReadAll(path), before);
  // A record count past what the file holds (all bits set) is refused, not taken for the records there.
  QByteArray counted = before;
  counted.replace(4, 4, QByteArray(4, char(0xFF)));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(counted);
  }
  EXPECT_THROW(Export::WriteDataFile(*options, CRows(rows.GetColumns(), {{"C-4", "1", "y", "Bern"}}), path),
               Qel::CError);
  EXPECT_EQ(ReadAll(path), counted);
}

int PdfPages(const QString& path) {
  const QString tool = QStandardPaths::findExecutable("pdfinfo");
  if (tool.isEmpty()) {
    ADD_FAILURE() << "pdfinfo (poppler-utils) is not installed";
    return -1;
  }
  QProcess process;
  process.start(tool, {path});
  EXPECT_TRUE(process.waitForFinished(30000));
  const QString out = QString::fromUtf8(process.readAllStandardOutput());
  for (const QString& line : out.split('\n'))
    if (line.startsWith("Pages:")) return line.mid(6).trimmed().toInt();
  return -1;
}

TEST(ImageExport, PagesReopenWithTheirCountAndResolution) {
  struct CCase {
    int format;
    int grouping;
    int resolution;  // asked of the export, 0 = the pages' own
    QStringList files;
    int pagesPerFile;
    int dpi;
  };
  const std::vector<CCase> cases = {
      {EIF_Tif, EPG_FilePerDocument, 0, {"doc.tif"}, 3, 200},
      {EIF_Tif, EPG_FilePerDocument, 100, {"doc.tif"}, 3, 100},
      {EIF_Pdf, EPG_FilePerDocument, 0, {"doc.pdf"}, 3, 200},
      {EIF_Png, EPG_FilePerPage, 0, {"doc_0001.png", "doc_0002.png", "doc_0003.png"}, 1, 200},
      {EIF_Jpg, EPG_FilePerPage, 0, {"doc_0001.jpg", "doc_0002.jpg", "doc_0003.jpg"}, 1, 200},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.files.join(",").toStdString() + " at " + std::to_string(c.resolution));
    auto options = CreateFileExportOptions()->GetImageOptions();
    options->SetFormat(c.format);
    options->SetPageGrouping(c.grouping);
    options->SetResolution(c.resolution);
    const QString folder = QvTest::NewTempDir();
    const QString ext = options->GetFileExtension(c.format).Q();
    const QStringList written = Export::WritePageImages(*options, EFA_Rewrite, Pages(3, 200), folder + "/doc." + ext);
    EXPECT_EQ(written.size(), c.files.size());
    EXPECT_EQ(Entries(folder), c.files);
    for (const QString& name : c.files) {
      const QString path = folder + "/" + name;
      if (c.format == EIF_Pdf) {
        EXPECT_EQ(PdfPages(path), c.pagesPerFile);
        continue;
      }
      const auto images = Image::ReadImageFile(path);
      ASSERT_EQ(images.GetSize(), c.pagesPerFile);
      for (const auto& image : images) {
        EXPECT_EQ(image->GetInfo()->GetHorizontalResolution(), c.dpi);
        EXPECT_EQ(image->GetInfo()->GetVerticalResolution(), c.dpi);
        EXPECT_EQ(image->GetPixels().width(), 400 * c.dpi / 200);
      }
    }
  }
}

TEST(ImageExport, OnePageFormatsRefuseSeveralPagesInOneFile) {
  auto options = CreateFileExportOptions()->GetImageOptions();
  options->SetFormat(EIF_Png);
  options->SetPageGrouping(EPG_FilePerDocument);
  const QString folder = QvTest::NewTempDir();
  EXPECT_THROW(Export::WritePageImages(*options, EFA_Rewrite, Pages(2, 200), folder + "/doc.png"), Qel::CError);
  EXPECT_TRUE(Entries(folder).isEmpty());
}

namespace {

// A PCX reader of our own for the check: header fields, run-length lines, planes and the grey palette, kept apart
// from the writer. Answers a null image when the file is not what the writer promises.
QImage ReadBackPcx(const QString& path, int& xDpi, int& yDpi) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray data = file.readAll();
  if (data.size() < 128 || uchar(data[0]) != 0x0A || data[1] != 5 || data[2] != 1) return {};
  auto word = [&](int at) { return int(uchar(data[at])) | int(uchar(data[at + 1])) << 8; };
  const int bits = data[3], planes = data[65], bytesPerLine = word(66);
  const int width = word(8) - word(4) + 1, height = word(10) - word(6) + 1;
  xDpi = word(12);
  yDpi = word(14);
  if (bytesPerLine % 2 || bytesPerLine * 8 < width * bits) return {};
  QByteArray lines;
  int at = 128;
  const int total = bytesPerLine * planes * height;
  while (lines.size() < total && at < data.size()) {
    const uchar b = uchar(data[at++]);
    if ((b & 0xC0) == 0xC0) {
      if (at >= data.size()) return {};
      lines += QByteArray(b & 0x3F, data[at++]);
    } else {
      lines += char(b);
    }
  }
  if (lines.size() != total) return {};
  auto byte = [&](int y, int plane, int x) { return uchar(lines[(y * planes + plane) * bytesPerLine + x]); };
  if (bits == 1 && planes == 1) {
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.scanLine(y)[x] = (byte(y, 0, x / 8) & (0x80 >> (x % 8))) ? 255 : 0;
    return image;
  }
  if (bits == 8 && planes == 1) {
    // The grey palette follows a 0x0C after the lines.
    if (data.size() != at + 769 || uchar(data[at]) != 0x0C) return {};
    QImage image(width, height, QImage::Format_Grayscale8);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) image.scanLine(y)[x] = uchar(data[at + 1 + 3 * byte(y, 0, x)]);
    return image;
  }
  if (bits == 8 && planes == 3) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) image.scanLine(y)[x * 3 + c] = byte(y, c, x);
    return image;
  }
  return {};
}

// Decoded by OpenJPEG: one grey or three colour components of 8 bits.
QImage ReadBackJpeg2000(const QString& path) {
  std::unique_ptr<opj_codec_t, decltype(&opj_destroy_codec)> codec(opj_create_decompress(OPJ_CODEC_JP2),
                                                                   &opj_destroy_codec);
  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  std::unique_ptr<opj_stream_t, decltype(&opj_stream_destroy)> stream(
      opj_stream_create_default_file_stream(QFile::encodeName(path).constData(), OPJ_TRUE), &opj_stream_destroy);
  opj_image_t* raw = nullptr;
  if (!codec || !stream || !opj_setup_decoder(codec.get(), &parameters) ||
      !opj_read_header(stream.get(), codec.get(), &raw))
    return {};
  std::unique_ptr<opj_image_t, decltype(&opj_image_destroy)> image(raw, &opj_image_destroy);
  if (!opj_decode(codec.get(), stream.get(), image.get()) || !opj_end_decompress(codec.get(), stream.get())) return {};
  const int components = int(image->numcomps), width = int(image->comps[0].w), height = int(image->comps[0].h);
  if (components != 1 && components != 3) return {};
  QImage out(width, height, components == 1 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < components; ++c)
        out.scanLine(y)[x * components + c] = uchar(std::clamp(image->comps[c].data[y * width + x], 0, 255));
  return out;
}

// The mean difference of two pictures' channels, -1 when their sizes or kinds differ.
double MeanDifference(const QImage& a, const QImage& b) {
  if (a.size() != b.size() || a.format() != b.format()) return -1;
  const int channels = a.format() == QImage::Format_RGB888 ? 3 : 1;
  double sum = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width() * channels; ++x)
      sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
  return sum / (double(a.width()) * a.height() * channels);
}

}  // namespace

TEST(ImageExport, PcxAndJpeg2000PagesReadBackAsTheyWereWritten) {
  // Pages of each kind, odd widths so that lines are padded.
  QImage colour(101, 37, QImage::Format_RGB32);
  colour.fill(Qt::white);
  {
    QPainter painter(&colour);
    painter.fillRect(5, 5, 30, 20, QColor(200, 30, 40));
    painter.fillRect(50, 10, 40, 20, QColor(20, 160, 60));
    for (int x = 0; x < 101; ++x) painter.fillRect(x, 33, 1, 4, QColor(x * 2, 255 - x * 2, 128));
  }
  const QImage grey = colour.convertToFormat(QImage::Format_Grayscale8);
  const QImage mono = grey.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
  struct CCase {
    int format;
    QImage page;
    int quality;
    double tolerance;  // mean difference allowed; 0: every pixel as written
  };
  const std::vector<CCase> cases = {
      {EIF_Pcx, mono, 0, 0},   {EIF_Pcx, grey, 0, 0},   {EIF_Pcx, colour, 0, 0},  {EIF_J2k, mono, 0, 0},
      {EIF_J2k, grey, 100, 0}, {EIF_J2k, colour, 0, 0}, {EIF_J2k, colour, 90, 8},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "format " << c.format << " image format " << c.page.format() << " quality "
                                    << c.quality);
    auto options = CreateFileExportOptions()->GetImageOptions();
    options->SetFormat(c.format);
    options->SetPageGrouping(EPG_FilePerPage);
    options->SetCompression(0);
    options->SetQuality(c.quality);
    options->SetResolution(0);
    const QString folder = QvTest::NewTempDir();
    const QString ext = options->GetFileExtension(c.format).Q();
    const QStringList written =
        Export::WritePageImages(*options, EFA_Rewrite, {Image::CreateImage(c.page, 150, 150)}, folder + "/doc." + ext);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(Entries(folder), QStringList{"doc_0001." + ext}) << "no half-written file is left";
    const QImage expected = c.page.format() == QImage::Format_RGB32 ? c.page.convertToFormat(QImage::Format_RGB888)
                                                                    : c.page.convertToFormat(QImage::Format_Grayscale8);
    QImage read;
    if (c.format == EIF_Pcx) {
      int xDpi = 0, yDpi = 0;
      read = ReadBackPcx(written[0], xDpi, yDpi);
      EXPECT_EQ(xDpi, 150);
      EXPECT_EQ(yDpi, 150);
    } else {
      read = ReadBackJpeg2000(written[0]);
    }
    ASSERT_FALSE(read.isNull()) << "unreadable: " << written[0].toStdString();
    const double difference = MeanDifference(read, expected);
    ASSERT_GE(difference, 0) << "size or kind changed";
    if (c.tolerance == 0)
      EXPECT_EQ(difference, 0);
    else
      EXPECT_LT(difference, c.tolerance);
  }
  // One file holds one page of either.
  for (int format : {EIF_Pcx, EIF_J2k}) {
    auto options = CreateFileExportOptions()->GetImageOptions();
    options->SetFormat(format);
    options->SetPageGrouping(EPG_FilePerDocument);
    const QString folder = QvTest::NewTempDir();
    EXPECT_THROW(Export::WritePageImages(*options, EFA_Rewrite, Pages(2, 200), folder + "/doc.x"), Qel::CError);
    EXPECT_TRUE(Entries(folder).isEmpty());
  }
}

// Run by the test below in a process of its own, whose files may not grow past a few kilobytes.
TEST(ExportChild, DISABLED_ExportsUnderAFileSizeLimit) {
  const QStringList args = qEnvironmentVariable("QV_EXPORT_CHILD").split('|');
  ASSERT_EQ(args.size(), 2);
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{16 * 1024, 16 * 1024};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  std::vector<QStringList> many;
  for (int i = 0; i < 2000; ++i) many.push_back({QString::number(i), QString(20, QChar('a' + i % 26))});
  try {
    if (args[0] == "csv") {
      Export::WriteDataFile(*Options(DFF_Csv), CRows({"N", "Text"}, many), args[1]);
    } else if (args[0] == "dbf") {
      Export::WriteDataFile(*Options(DFF_Dbf), CRows({"N", "Text"}, many), args[1]);
    } else {
      auto options = CreateFileExportOptions()->GetImageOptions();
      options->SetFormat(args[0] == "pdf" ? EIF_Pdf : EIF_Tif);
      options->SetPageGrouping(EPG_FilePerDocument);
      std::vector<Qel::CPtr<Image::IImage>> pages;
      for (int i = 0; i < 3; ++i) {
        QImage noise(300, 300, QImage::Format_RGB32);
        for (int y = 0; y < 300; ++y)
          for (int x = 0; x < 300; ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13 + i) % 256, (x * y) % 256, (x ^ y) % 256));
        pages.push_back(Image::CreateImage(noise, 300, 300));
      }
      Export::WritePageImages(*options, EFA_Rewrite, pages, args[1]);
    }
  } catch (const Qel::CException& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    std::_Exit(3);
  }
  std::_Exit(0);
}

TEST(DataExport, AFullDiskLeavesNoPartialFileAndTheOldOneIntact) {
  for (const QString kind : {"csv", "dbf", "tif", "pdf"}) {
    SCOPED_TRACE(kind.toStdString());
    const QString folder = QvTest::NewTempDir();
    const QString path = folder + "/out." + kind;
    {
      QFile old(path);
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("older export");
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_EXPORT_CHILD", kind + "|" + path);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ExportChild.DISABLED_ExportsUnderAFileSizeLimit"});
    ASSERT_TRUE(child.waitForFinished(60000));
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 3) << child.readAllStandardError().toStdString();
    EXPECT_EQ(Entries(folder), QStringList{"out." + kind});
    EXPECT_EQ(ReadAll(path), QByteArray("older export"));
  }
}

}  // namespace

// ---- exporting a batch of a project file

namespace {

// Field identifiers as a definition would give them.
constexpr int64_t kName = 41, kAmount = 42, kNote = 43;

const std::vector<Export::CExportColumn> kColumns{{"Name", kName}, {"Amount", kAmount}, {"Note", kNote}};

// A project with one batch; what its documents' exported marks are in the project file.
struct CProjectFixture {
  CProjectFixture(const QString& project, const QString& batch) {
    RegisterEngineClasses();
    RegisterExportClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), project, 0);
    workspace->GetBatches()->AddNew(batch);
    path = workspace->GetPath();
  }
  ~CProjectFixture() { workspace->CloseProject(); }
  Qel::CPtr<IBatch> Batch() const { return workspace->GetBatches()->GetAt(0); }
  Qel::CArray<Qel::CPtr<IDocument>> Documents() const {
    Qel::CArray<Qel::CPtr<IDocument>> all;
    for (int i = 0; i < Batch()->GetDocuments()->GetCount(); ++i) all.Add(Batch()->GetDocuments()->GetAt(i));
    return all;
  }
  // The documents' exported marks as the project file holds them.
  std::vector<bool> StoredMarks() {
    workspace->CloseProject();
    workspace->OpenProject(path);
    std::vector<bool> marks;
    for (const auto& document : Documents()) marks.push_back(document->IsExported());
    return marks;
  }
  Qel::CPtr<IProject> workspace;
  QString path;
};

// A batch of three documents: field values that break naive writers, one document without a note.
struct CBatchFixture : CProjectFixture {
  CBatchFixture() : CProjectFixture("Export", "Invoices") {
    Qel::CPtr<IBatch> batch = Batch();
    for (size_t i = 0; i < kValues.size(); ++i) {
      Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(QStringLiteral("Doc %1").arg(i + 1));
      const int64_t ids[] = {kName, kAmount, kNote};
      for (int c = 0; c < 3; ++c)
        if (!kValues[i][c].isNull()) document->SetFieldValue(ids[c], kValues[i][c], FVT_Text, true, {});
    }
  }
  // Rows as read back: a missing value reads as an empty cell.
  static std::vector<QStringList> ExpectedRows() {
    std::vector<QStringList> rows;
    for (const auto& values : kValues) {
      QStringList row;
      for (const QString& v : values) row << (v.isNull() ? QString("") : v);
      rows.push_back(row);
    }
    return rows;
  }

  static inline const std::vector<QStringList> kValues{{"Smith, John", "12.50", "said \"hello\""},
                                                       {"Dupont; <Marie> & co", "7", "two\r\nlines"},
                                                       {" Ünïcödé € ", "", QString()}};
};

}  // namespace

TEST(BatchExport, FieldValuesRoundTripThroughCsvXmlAndDbfAndMarkTheDocumentsExported) {
  for (int format : {int(DFF_Csv), int(DFF_Xml), int(DFF_Dbf)}) {
    SCOPED_TRACE(format);
    CBatchFixture f;
    auto options = Options(format);
    options->SetEncodingType(EET_Unicode);
    options->SetUnicodeForm(EUF_Utf8);
    const QString folder = QvTest::NewTempDir();
    const QString file = folder + (format == DFF_Csv ? "/out.csv" : format == DFF_Xml ? "/out.xml" : "/out.dbf");
    EXPECT_EQ(Export::ExportDocumentData(*options, *f.Batch(), f.Documents(), kColumns, file), file);
    EXPECT_EQ(Entries(folder), QStringList{QFileInfo(file).fileName()});

    std::vector<QStringList> rows;
    if (format == DFF_Csv) {
      rows = ParseCsv(QString::fromUtf8(ReadAll(file)), options->GetCellSeparator().Q().at(0));
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.front(), (QStringList{"Name", "Amount", "Note"}));
      rows.erase(rows.begin());
    } else if (format == DFF_Xml) {
      for (const auto& document : ReadXml(file)) {
        QStringList row, names;
        for (const auto& [name, value] : document) names << name, row << value;
        EXPECT_EQ(names, (QStringList{"Name", "Amount", "Note"}));
        rows.push_back(row);
      }
    } else {
      const CDbf dbf = ReadDbf(file, "UTF-8");
      EXPECT_EQ(dbf.names, (QStringList{"NAME", "AMOUNT", "NOTE"}));
      rows = dbf.records;
      // Blanks at the end of a cell are the format's padding.
      auto expected = CBatchFixture::ExpectedRows();
      for (auto& row : expected)
        for (QString& cell : row)
          while (cell.endsWith(' ')) cell.chop(1);
      EXPECT_EQ(rows, expected);
      EXPECT_EQ(f.StoredMarks(), (std::vector<bool>{true, true, true}));
      continue;
    }
    EXPECT_EQ(rows, CBatchFixture::ExpectedRows());
    EXPECT_EQ(f.StoredMarks(), (std::vector<bool>{true, true, true}));
  }
}

// A checkmark group exports the export name of its checked mark (or its special texts) in a column of its own, a
// check mark its value form's text, and a service field the value of its source at export.
TEST(BatchExport, AGroupExportsItsCheckedMarksNameAndAServiceFieldItsSource) {
  CProjectFixture f("Marks", "Morning post");
  Qel::CPtr<IDocumentTemplate> definition = f.workspace->GetDocumentDefinitions()->AddNew("Parcel");
  Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
  auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
  QImage image(400, 300, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QvTest::NewTempDir() + "/page.png";
  ASSERT_TRUE(image.save(file));
  const Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
  const Qel::CPtr<ITemplateBlock> size =
      blocks->CreateField(TNT_CheckmarkGroup, {Qel::CRect(200, 20, 390, 200)}, "Size");
  const Qel::CPtr<ITemplateNode> small =
      size->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(210, 30, 230, 50)}, "Small")->GetField();
  const Qel::CPtr<ITemplateNode> large =
      size->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(210, 60, 230, 80)}, "Large")->GetField();
  const Qel::CPtr<ITemplateNode> paid =
      blocks->CreateField(TNT_Checkmark, {Qel::CRect(20, 20, 40, 40)}, "Paid")->GetField();
  GetCheckmarkDataType(small.Get())->SetExportName("S");
  GetCheckmarkDataType(large.Get())->SetExportName("L");
  GetCheckmarkGroupDataType(size->GetField().Get())->SetEmptyText("none");
  GetCheckmarkDataType(paid.Get())->SetValueForm(CVF_YesNo);
  const Qel::CPtr<ITemplateNode> origin = section->GetFields()->CreateNode(TNT_Text, "Origin");
  GetTemplateNodeSettings(origin.Get())->SetUsageCode(FUC_Service);
  GetServiceFieldSource(origin.Get())->SetServiceSource(SS_BatchName);

  for (const char* name : {"D1", "D2"}) {
    Qel::CPtr<IDocument> document = f.Batch()->GetDocuments()->AddNew(name);
    document->SetTemplate(definition.Get(), 0, 0);
  }
  f.Documents()[0]->SetFieldValue(large->GetId(), "1", FVT_Text, true, {});
  f.Documents()[0]->SetFieldValue(paid->GetId(), "1", FVT_Text, true, {});
  f.Documents()[1]->SetFieldValue(paid->GetId(), "0", FVT_Text, true, {});

  std::vector<Export::CExportColumn> columns;
  Export::AppendDefinitionColumns(section->GetFields().Get(), columns);
  QStringList names;
  for (const auto& column : columns) names << column.name;
  EXPECT_EQ(names, (QStringList{"Size", "Small", "Large", "Paid", "Origin"}));
  const QString folder = QvTest::NewTempDir();
  const QString out = folder + "/out.csv";
  auto options = Options(DFF_Csv);
  options->SetEncodingType(EET_Unicode);
  options->SetUnicodeForm(EUF_Utf8);
  Export::ExportDocumentData(*options, *f.Batch(), f.Documents(), columns, out);
  std::vector<QStringList> rows = ParseCsv(QString::fromUtf8(ReadAll(out)), options->GetCellSeparator().Q().at(0));
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[1], (QStringList{"L", "", "1", "Yes", "Morning post"}));
  EXPECT_EQ(rows[2], (QStringList{"none", "", "", "No", "Morning post"}));
}

TEST(BatchExport, ARefusedExportMarksNothing) {
  CBatchFixture f;
  const QString folder = QvTest::NewTempDir();
  // No library here writes legacy Excel; a value a text file cannot hold is refused too.
  EXPECT_THROW(Export::ExportDocumentData(*Options(DFF_Xls), *f.Batch(), f.Documents(), kColumns, folder + "/out.xls"),
               Qel::CError);
  EXPECT_THROW(Export::ExportDocumentData(*Options(DFF_Txt), *f.Batch(), f.Documents(), kColumns, folder + "/out.txt"),
               Qel::CError);
  EXPECT_TRUE(Entries(folder).isEmpty());
  EXPECT_EQ(f.Batch()->GetExportedCount(), 0);
  EXPECT_EQ(f.StoredMarks(), (std::vector<bool>{false, false, false}));
}

// Run by the test below in a process of its own: opens the project, then may not grow any file past 16 KB.
TEST(ExportChild, DISABLED_ExportsABatchUnderAFileSizeLimit) {
  const QStringList args = qEnvironmentVariable("QV_EXPORT_CHILD").split('|');
  ASSERT_EQ(args.size(), 2);
  RegisterEngineClasses();
  RegisterExportClasses();
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(args[0]);
  const Qel::CPtr<IBatch>& batch = child.batch;
  const Qel::CArray<Qel::CPtr<IDocument>>& documents = child.documents;
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit limit{16 * 1024, 16 * 1024};
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  try {
    if (args[1].endsWith(".csv")) {
      Export::ExportDocumentData(*Options(DFF_Csv), *batch, documents, kColumns, args[1]);
    } else {
      auto options = Options(DFF_Csv);
      options->GetImageOptions()->SetFormat(EIF_Tif);
      Export::ExportDocumentImages(*options, *batch, documents, args[1]);
    }
  } catch (const Qel::CException& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    std::_Exit(3);
  }
  std::_Exit(0);
}

// Runs the test above in a child process and expects it to have refused the export.
void ExpectRefusedUnderAFileSizeLimit(const QString& project, const QString& target) {
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QV_EXPORT_CHILD", project + "|" + target);
  child.setProcessEnvironment(env);
  child.start(
      QCoreApplication::applicationFilePath(),
      {"--gtest_also_run_disabled_tests", "--gtest_filter=ExportChild.DISABLED_ExportsABatchUnderAFileSizeLimit"});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(child.exitCode(), 3) << child.readAllStandardError().toStdString();
}

TEST(BatchExport, AFullDiskLeavesNoPartialFileAndMarksNothing) {
  CBatchFixture f;
  // Notes long enough that the file cannot be written whole under the child's limit.
  for (const auto& document : f.Documents())
    document->SetFieldValue(kNote, QString(8000, QChar('n')), FVT_Text, true, {});
  f.workspace->CloseProject();
  const QString folder = QvTest::NewTempDir();
  ExpectRefusedUnderAFileSizeLimit(f.path, folder + "/out.csv");
  EXPECT_TRUE(Entries(folder).isEmpty()) << Entries(folder).join(' ').toStdString();
  f.workspace->OpenProject(f.path);
  EXPECT_EQ(f.StoredMarks(), (std::vector<bool>{false, false, false}));
}

// Run by the test below in a process of its own: opens the project, says so, and exports once told to.
TEST(ExportChild, DISABLED_ExportsUntilKilled) {
  const QStringList args = qEnvironmentVariable("QV_EXPORT_KILL_CHILD").split('|');
  ASSERT_EQ(args.size(), 3);
  RegisterEngineClasses();
  RegisterExportClasses();
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(args[0]);
  const Qel::CPtr<IBatch>& batch = child.batch;
  const Qel::CArray<Qel::CPtr<IDocument>>& documents = child.documents;
  std::fprintf(stdout, "opened\n");
  std::fflush(stdout);
  char line[16];
  if (!std::fgets(line, sizeof line, stdin)) std::_Exit(2);
  auto options = Options(args[2].toInt());
  options->SetExistingFileAction(EFA_Append);
  options->SetSubfolderPerBatch(0);
  options->SetEncodingType(EET_Unicode);
  options->SetUnicodeForm(EUF_Utf8);
  try {
    if (args[1].endsWith('/')) {
      options->GetFileNaming()->SetTemplate("data");
      Export::ExportBatchData(*options, *batch, documents, kColumns, args[1]);
    } else {
      Export::ExportDocumentData(*options, *batch, documents, kColumns, args[1]);
    }
  } catch (const Qel::CException& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    std::_Exit(3);
  }
  std::_Exit(0);
}

// The rows of an export's data file (CSV or DBF), without its header.
std::vector<QStringList> DataRows(const QString& file) {
  if (file.endsWith(".dbf")) return ReadDbf(file, "UTF-8").records;
  auto rows = ParseCsv(QString::fromUtf8(ReadAll(file)), ',');
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

// The first value of each row: the documents' names as the rows hold them.
QStringList FirstCells(const std::vector<QStringList>& rows) {
  QStringList cells;
  for (const QStringList& row : rows) cells << (row.isEmpty() ? QString() : row.first().trimmed());
  return cells;
}

// A real kill -9 of an export whose files are whole beside their targets: the export runs in a child process while
// another writer holds the project file, so that the child waits to record its run with the project (which comes
// before any file goes in place) and is killed there. The next export removes what the run left and writes each
// document once; a document added meanwhile is written. ExportOnceTests stops a run at each of its steps, also between
// its files going in place and its marks.
TEST(BatchExport, AnExportKilledBeforeItMarkedIsNotWrittenAgainByTheNext) {
  struct CCase {
    int format;
    const char* target;  // a file; ending in "/": the folder of a one-file layout
    const char* file;
  } cases[] = {{DFF_Csv, "out.csv", "out.csv"}, {DFF_Dbf, "out.dbf", "out.dbf"}, {DFF_Csv, "batch/", "batch/data.csv"}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.target);
    CBatchFixture f;
    f.workspace->CloseProject();
    const QString folder = QvTest::NewTempDir();
    QDir(folder).mkpath("batch");
    const QString target = folder + '/' + c.target, file = folder + '/' + c.file;
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QV_EXPORT_KILL_CHILD", f.path + '|' + target + '|' + QString::number(c.format));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_also_run_disabled_tests", "--gtest_filter=ExportChild.DISABLED_ExportsUntilKilled"});
    QByteArray said;
    ASSERT_TRUE(QvTest::WaitUntil([&] { return (said += child.readAllStandardOutput()).contains("opened\n"); }, 60000))
        << child.readAllStandardError().toStdString();
    {
      // The second writer: holds the project file's write lock until the child is gone.
      QSqlDatabase lock = QSqlDatabase::addDatabase("QSQLITE", "qv-test-export-kill-lock");
      lock.setDatabaseName(f.path);
      ASSERT_TRUE(lock.open());
      QSqlQuery begin(lock);
      ASSERT_TRUE(begin.exec("BEGIN IMMEDIATE")) << begin.lastError().text().toStdString();
      child.write("go\n");
      const QString temporaries = "." + QFileInfo(file).fileName() + ".*.part";
      ASSERT_TRUE(QvTest::WaitUntil(
          [&] { return !QFileInfo(file).dir().entryList({temporaries}, QDir::Files | QDir::Hidden).isEmpty(); }, 60000))
          << child.readAllStandardError().toStdString();
      // Its file is whole beside its target; the child waits for the project to record its run, and is killed there.
      child.kill();
      ASSERT_TRUE(child.waitForFinished(30000));
      ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the export ended before it was killed";
      QSqlQuery(lock).exec("ROLLBACK");
      lock.close();
    }
    QSqlDatabase::removeDatabase("qv-test-export-kill-lock");
    EXPECT_FALSE(QFileInfo::exists(file)) << "nothing went in place";

    f.workspace->OpenProject(f.path);
    EXPECT_EQ(f.StoredMarks(), (std::vector<bool>{false, false, false}));
    const Qel::CPtr<IDocument> added = f.Batch()->GetDocuments()->AddNew("Doc 4");
    added->SetFieldValue(kName, "Later", FVT_Text, true, {});
    auto options = Options(c.format);
    options->SetExistingFileAction(EFA_Append);
    options->SetSubfolderPerBatch(0);
    options->SetEncodingType(EET_Unicode);
    options->SetUnicodeForm(EUF_Utf8);
    if (QString(c.target).endsWith('/')) {
      options->GetFileNaming()->SetTemplate("data");
      Export::ExportBatchData(*options, *f.Batch(), f.Documents(), kColumns, target);
    } else {
      Export::ExportDocumentData(*options, *f.Batch(), f.Documents(), kColumns, target);
    }
    EXPECT_EQ(FirstCells(DataRows(file)), (QStringList{"Smith, John", "Dupont; <Marie> & co", "Ünïcödé €", "Later"}));
    EXPECT_EQ(f.StoredMarks(), (std::vector<bool>{true, true, true, true}));
    // Asked for again, a marked document is written again: the user chose to repeat it.
    const QString again = folder + (c.format == DFF_Dbf ? "/again.dbf" : "/again.csv");
    Export::ExportDocumentData(*options, *f.Batch(), {f.Documents()[3]}, kColumns, again);
    EXPECT_EQ(FirstCells(DataRows(again)), QStringList{"Later"});
  }
}

// Adding to a file that is not what this export would have begun is refused with the file named, and the file
// stays byte for byte as it was: a DBF whose header counts fewer records than follow, a text file in another
// encoding, a text file under other columns.
TEST(DataExport, AnAppendToAFileThatDoesNotMatchIsRefusedAndLeavesItAsItWas) {
  const CRows three({"Name", "Amount", "Note"}, {{"One", "1", "a"}, {"Two", "2", "b"}, {"Three", "3", "c"}});
  const CRows more({"Name", "Amount", "Note"}, {{"Four", "4", "d"}});
  struct CCase {
    const char* name;
    int format;
    int encoding;  // -1: UTF-16 LE, else EET_Ansi or UTF-8 (EET_Unicode)
    std::function<QByteArray()> content;
    const char* refusal;
  } cases[] = {
      {"dbf-count", DFF_Dbf, EET_Unicode,
       [&] {
         const QString scratch = QvTest::NewTempDir() + "/three.dbf";
         Export::WriteDataFile(*Options(DFF_Dbf), three, scratch);
         QByteArray bytes = ReadAll(scratch);
         bytes[4] = 1, bytes[5] = 0, bytes[6] = 0, bytes[7] = 0;
         return bytes;
       },
       "records"},
      {"csv-utf16-under-utf8", DFF_Csv, EET_Unicode,
       [] {
         QStringEncoder utf16(QStringConverter::Utf16LE);
         return QByteArray("\xFF\xFE", 2) + QByteArray(utf16.encode(QStringLiteral("Name,Amount,Note\r\nOne,1,a\r\n")));
       },
       "UTF-8"},
      {"csv-utf8-under-utf16", DFF_Csv, -1, [] { return QByteArray("Name,Amount,Note\r\nOne,1,a\r\n"); }, "UTF-16"},
      {"txt-utf8-under-ansi", DFF_Txt, EET_Ansi,
       [] { return QByteArray("Name\tAmount\tNote\r\nK\xC3\xB6ln\t1\ta\r\n"); }, "windows-1252"},
      {"csv-fewer-columns", DFF_Csv, EET_Unicode, [] { return QByteArray("Name,Amount\r\nOne,1\r\n"); },
       "other fields"},
      {"txt-other-header", DFF_Txt, EET_Unicode, [] { return QByteArray("Name\tTotal\tNote\r\nOne\t1\ta\r\n"); },
       "other fields"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = QvTest::NewTempDir() + "/there." +
                         (c.format == DFF_Dbf   ? "dbf"
                          : c.format == DFF_Txt ? "txt"
                                                : "csv");
    const QByteArray before = c.content();
    {
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(before);
    }
    auto options = Options(c.format);
    options->SetExistingFileAction(EFA_Append);
    if (c.format == DFF_Txt) options->SetCellSeparator("\t");
    if (c.encoding == -1) {
      options->SetEncodingType(EET_Unicode);
      options->SetUnicodeForm(EUF_Utf16LittleEndian);
    } else if (c.encoding == EET_Ansi) {
      options->SetEncodingType(EET_Ansi);
      options->SetCodePage(1252);
    } else {
      options->SetEncodingType(EET_Unicode);
      options->SetUnicodeForm(EUF_Utf8);
    }
    const QString refusal = ExportTest::ErrorText([&] { Export::WriteDataFile(*options, more, path); });
    EXPECT_TRUE(refusal.contains(path)) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains(QString::fromUtf8(c.refusal), Qt::CaseInsensitive)) << refusal.toStdString();
    EXPECT_EQ(ReadAll(path), before);
  }
  // What matches is added to: the same header in the same encoding.
  const QString path = QvTest::NewTempDir() + "/same.csv";
  auto options = Options(DFF_Csv);
  options->SetEncodingType(EET_Unicode);
  options->SetUnicodeForm(EUF_Utf16LittleEndian);
  Export::WriteDataFile(*options, three, path);
  options->SetExistingFileAction(EFA_Append);
  Export::WriteDataFile(*options, more, path);
  const QByteArray bytes = ReadAll(path);
  QStringDecoder utf16(QStringConverter::Utf16LE);
  EXPECT_EQ(QString(utf16.decode(bytes.mid(2))), "Name,Amount,Note\r\nOne,1,a\r\nTwo,2,b\r\nThree,3,c\r\nFour,4,d\r\n");
}

namespace {

// A page image of the given resolution; noise makes it large in any compression.
QString WriteImageFile(const QString& path, int dpi, bool noise) {
  QImage pixels(noise ? 300 : 40, noise ? 300 : 30, QImage::Format_RGB32);
  pixels.fill(Qt::white);
  if (noise)
    for (int y = 0; y < pixels.height(); ++y)
      for (int x = 0; x < pixels.width(); ++x)
        pixels.setPixel(x, y, qRgb((x * 7 + y * 13) % 256, (x * y) % 256, (x ^ y) % 256));
  pixels.setDotsPerMeterX(qRound(dpi / 0.0254));
  pixels.setDotsPerMeterY(qRound(dpi / 0.0254));
  EXPECT_TRUE(pixels.save(path));
  return path;
}

// A batch whose documents hold page images: "a" one page, "b" three pages (a multi-page file), at 200 dpi.
struct CImageBatch : CProjectFixture {
  CImageBatch() : CProjectFixture("Archive", "Invoices") {
    const QString source = QvTest::NewTempDir();
    auto multi = CreateFileExportOptions()->GetImageOptions();
    multi->SetFormat(EIF_Tif);
    Export::WritePageImages(*multi, EFA_Rewrite, Pages(3, 200), source + "/b.tif");
    Batch()->AddImageFiles({WriteImageFile(source + "/a.png", 200, false), source + "/b.tif"}, nullptr, nullptr,
                           nullptr, 0);
  }
};

}  // namespace

TEST(BatchImageExport, DocumentsReopenWithTheirPagesAndResolutionUnderTheTemplatesNames) {
  struct CCase {
    int format;
    int grouping;
    QString naming;
    std::vector<std::pair<QString, int>> files;  // name, pages
  };
  const std::vector<CCase> cases = {
      {EIF_Tif, EPG_FilePerDocument, "<Batch>_<Source file>", {{"Invoices_a.tif", 1}, {"Invoices_b.tif", 3}}},
      {EIF_Pdf, EPG_FilePerDocument, "<Project> <Source file>", {{"Archive a.pdf", 1}, {"Archive b.pdf", 3}}},
      // No definition: the documents' own names.
      {EIF_Png, EPG_FilePerPage, "", {{"a_0001.png", 1}, {"b_0001.png", 1}, {"b_0002.png", 1}, {"b_0003.png", 1}}},
      // The same name twice in one export: the second file gets a suffix, nothing is written over.
      {EIF_Tif, EPG_FilePerDocument, "scan", {{"scan (2).tif", 3}, {"scan.tif", 1}}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.naming.toStdString());
    CImageBatch b;
    auto options = Options(DFF_Csv);
    options->SetExportsImages(true);
    const auto images = options->GetImageOptions();
    images->SetFormat(c.format);
    images->SetPageGrouping(c.grouping);
    images->GetFileNaming()->SetTemplate(c.naming);
    const QString folder = QvTest::NewTempDir();
    images->SetFolder(folder);
    const QStringList written = Export::ExportDocumentImages(*options, *b.Batch(), b.Documents(), QString());
    EXPECT_EQ(written.size(), int(c.files.size()));
    QStringList names;
    for (const auto& [name, pages] : c.files) names << name;
    EXPECT_EQ(Entries(folder), names);
    for (const auto& [name, pages] : c.files) {
      const QString path = folder + "/" + name;
      if (c.format == EIF_Pdf) {
        EXPECT_EQ(PdfPages(path), pages) << name.toStdString();
        continue;
      }
      const auto read = Image::ReadImageFile(path);
      ASSERT_EQ(read.GetSize(), pages) << name.toStdString();
      for (const auto& image : read) {
        EXPECT_EQ(image->GetInfo()->GetHorizontalResolution(), 200) << name.toStdString();
        EXPECT_EQ(image->GetInfo()->GetVerticalResolution(), 200) << name.toStdString();
      }
    }
    EXPECT_EQ(b.StoredMarks(), (std::vector<bool>{true, true}));
  }
}

TEST(BatchImageExport, ARefusedNameOrFormatWritesNothingAndMarksNothing) {
  CImageBatch b;
  const QString folder = QvTest::NewTempDir();
  struct CCase {
    QString naming;
    int format;
    bool pdfA;
    const char* key;
  };
  const CCase cases[] = {
      {"<Batch", EIF_Tif, false, "MSG_EXP_NAME_TEMPLATE_INVALID"},
      {"<Batch>", EIF_Png, false, "MSG_IMG_FORMAT_HOLDS_ONE_IMAGE"},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.naming.toStdString());
    auto options = Options(DFF_Csv);
    options->GetImageOptions()->SetFormat(c.format);
    options->GetImageOptions()->SetPdfA(c.pdfA);
    options->GetImageOptions()->GetFileNaming()->SetTemplate(c.naming);
    try {
      Export::ExportDocumentImages(*options, *b.Batch(), b.Documents(), folder);
      ADD_FAILURE() << "exported";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), c.key);
    }
    // The first document's file was whole before the second one failed; it is gone all the same.
    EXPECT_TRUE(Entries(folder).isEmpty());
  }
  EXPECT_EQ(b.StoredMarks(), (std::vector<bool>{false, false}));
}

TEST(BatchImageExport, AFullDiskLeavesNoFileOfAnyDocumentAndMarksNothing) {
  CImageBatch b;
  // A second document too large for the child's limit, after a first one that fits.
  const QString source = QvTest::NewTempDir();
  b.Batch()->AddImageFiles({WriteImageFile(source + "/large.png", 300, true)}, nullptr, nullptr, nullptr, 0);
  b.workspace->CloseProject();
  const QString folder = QvTest::NewTempDir();
  ExpectRefusedUnderAFileSizeLimit(b.path, folder);
  EXPECT_TRUE(Entries(folder).isEmpty());
  b.workspace->OpenProject(b.path);
  EXPECT_EQ(b.StoredMarks(), (std::vector<bool>{false, false, false}));
}

TEST(FileNameTemplates, TagsBecomeSafeNamesAndBadTemplatesAreRefused) {
  Export::CFileNameValues values;
  values.project = "Archive";
  values.batch = "../../etc";
  values.definition = "Invoice";
  values.sourceFile = "scan:01";
  values.batchType = "Mail";
  values.time = "20260101-120000";
  values.registrationValue = [](const QString& name) { return name == "Desk" ? QString("D/2") : QString(); };
  values.fallback = "Doc 1";
  values.barcode = "A:1";
  values.fieldValue = [](const QString& name) {
    return name == "Total"  ? QString("12/5")
           : name == "Date" ? QString("2026-01-01")
           : name == "Long" ? QString(150, QChar(0x00e9))
                            : QString();
  };
  struct CCase {
    QString text;
    bool subfolders;
    QString name;  // empty: refused with the key
    const char* key;
    bool syntax;  // of the template syntax (IsTemplateValid), which admits every tag and folders
  };
  const CCase cases[] = {
      {"<Project>_<Definition>", false, "Archive_Invoice", nullptr, true},
      {"<Batch>", false, ".._.._etc", nullptr, true},
      {"<Source file> <Batch type> <Time>", false, "scan_01 Mail 20260101-120000", nullptr, true},
      {"<Registration parameter:Desk>-<Registration parameter:Other>", false, "D_2-", nullptr, true},
      {"  <Registration parameter>  ", false, "Doc 1", nullptr, true},
      {"<Definition>\\<Source file>", true, "Invoice/scan_01", nullptr, true},
      {"\\\\<Import subfolder>\\x", true, "x", nullptr, true},
      {"<Project>\\<Registration parameter:Other>", true, "Archive/Doc 1", nullptr, true},
      // "/" typed between levels is the stored "\\": the same folders, and as refused where folders are.
      {"<Definition>/<Source file>", true, "Invoice/scan_01", nullptr, true},
      {"<Batch>/Data", true, ".._.._etc/Data", nullptr, true},
      {"<Definition>/<Source file>", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", true},
      {"../x", true, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", false},
      {"<Definition>\\<Source file>", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", true},
      {"<Import subfolder>", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", true},
      {"<Barcode>-<Index:Total>", false, "A_1-12_5", nullptr, true},
      // Fields without a value give nothing, not an empty part between two "_".
      {"<Index:Total;Missing;Date>", false, "12_5_2026-01-01", nullptr, true},
      // The bare index tag names no field.
      {"<Index>", false, "Doc 1", nullptr, true},
      {"<Index:Missing>_<Index:>", false, "_", nullptr, true},
      // A value too long for a file name is cut to 200 bytes, at a character boundary.
      {"<Index:Long>.<Barcode>", false, QString(100, QChar(0x00e9)), nullptr, true},
      {"<Index:Long>\\<Batch>", true, QString(100, QChar(0x00e9)) + "/.._.._etc", nullptr, true},
      // The syntax check takes a tag for a name: a template whose tags fill in is accepted; one whose value is
      // empty for this document and leaves a level of dots only is refused when the name is made.
      {"<Index:Missing>.<Source file>", false, ".scan_01", nullptr, true},
      {"<Index:Missing>..\\x", true, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", true},
      {"..\\x", true, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", false},
      {"<Nothing>", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", false},
      {"a<Batch", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", false},
      {"a>b", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", false},
      {"a:b", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", false},
      {"<Registration parameter:>", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", false},
      {"   ", false, QString(), "MSG_EXP_NAME_TEMPLATE_INVALID", false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    auto naming = CreateFileNamingOptions();
    naming->SetTemplate(c.text);
    EXPECT_EQ(naming->IsTemplateValid(), c.syntax);
    if (!c.key) {
      EXPECT_EQ(Export::ExpandFileNameTemplate(c.text, values, c.subfolders), c.name);
      continue;
    }
    try {
      Export::ExpandFileNameTemplate(c.text, values, c.subfolders);
      ADD_FAILURE() << "accepted";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), c.key);
    }
  }
}

// Where a document's pages were imported from is a stored text: whatever it holds, the hot-folder layout's template
// makes folders of safe names below the export folder, never a way out of it.
TEST(FileNameTemplates, TheImportSubfolderGivesSafeLevelsBelowTheExportFolder) {
  const QString layout =
      Export::FileNameTag(Export::FNT_ImportSubfolder) + "\\" + Export::FileNameTag(Export::FNT_SourceFile);
  const struct {
    QString stored;
    QString name;
  } cases[] = {
      {"", "scan"},
      {"North", "North/scan"},
      {"North/2024", "North/2024/scan"},
      {"../../etc", "etc/scan"},
      {"..\\..\\x", "x/scan"},
      {"/etc/cron.d", "etc/cron.d/scan"},
      {"a/./b/../c", "a/b/c/scan"},
      {"...", "scan"},
      {" .. / . ", "scan"},
      {"c:\\win", "c_/win/scan"},
      {QString("x\ty\nz"), "x_y_z/scan"},
      // A deep stored path makes no deep tree: its last levels.
      {"1/2/3/4/5/6/7/8/9/10", "3/4/5/6/7/8/9/10/scan"},
      {QString(300, QChar('n')), QString(200, QChar('n')) + "/scan"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored.toStdString());
    Export::CFileNameValues values;
    values.sourceFile = "scan";
    values.fallback = "Doc";
    values.importSubfolder = c.stored;
    EXPECT_EQ(Export::ExpandFileNameTemplate(layout, values, true), c.name);
  }
  // The tag alone names the file after the folder; no folder at all gives the document's name.
  Export::CFileNameValues values;
  values.fallback = "Doc";
  values.importSubfolder = "North";
  EXPECT_EQ(Export::ExpandFileNameTemplate(Export::FileNameTag(Export::FNT_ImportSubfolder), values, true), "North");
  values.importSubfolder = "../..";
  EXPECT_EQ(Export::ExpandFileNameTemplate(Export::FileNameTag(Export::FNT_ImportSubfolder), values, true), "Doc");
}

TEST(ImageExport, PdfAFilesCarryTheirArchivalIdentificationAndOutputIntent) {
  for (const bool pdfA : {true, false}) {
    SCOPED_TRACE(pdfA);
    auto options = CreateFileExportOptions()->GetImageOptions();
    options->SetFormat(EIF_Pdf);
    options->SetPdfA(pdfA);
    const QString folder = QvTest::NewTempDir();
    // A page with an alpha channel too, which PDF/A-1 cannot hold as such.
    auto pages = Pages(2, 200);
    QImage withAlpha(100, 80, QImage::Format_ARGB32);
    withAlpha.fill(qRgba(0, 0, 255, 128));
    pages.push_back(Image::CreateImage(withAlpha, 200, 200));
    Export::WritePageImages(*options, EFA_Rewrite, pages, folder + "/doc.pdf");
    EXPECT_EQ(PdfPages(folder + "/doc.pdf"), 3);
    const QByteArray content = ReadAll(folder + "/doc.pdf");
    EXPECT_EQ(content.contains("/OutputIntents"), pdfA);
    EXPECT_EQ(content.contains("GTS_PDFA1"), pdfA);
    // A soft mask of an image (an object of its own), as against "/SMask /None" of a graphics state.
    if (pdfA) {
      EXPECT_FALSE(QString::fromLatin1(content).contains(QRegularExpression("/SMask\\s+\\d+\\s+0\\s+R")));
    }
    QProcess info;
    info.start(QStandardPaths::findExecutable("pdfinfo"), {"-meta", folder + "/doc.pdf"});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString meta = QString::fromUtf8(info.readAllStandardOutput()).simplified();
    EXPECT_EQ(meta.contains(QRegularExpression("pdfaid:part(>|=\")1")), pdfA) << meta.toStdString();
    EXPECT_EQ(meta.contains(QRegularExpression("pdfaid:conformance(>|=\")B")), pdfA) << meta.toStdString();
  }
}

namespace {

// Every file under the folder, with its path below it.
QStringList Tree(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
  while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
  files.sort();
  return files;
}

std::vector<QStringList> CsvRows(const QString& path) {
  auto rows = ParseCsv(QString::fromUtf8(ReadAll(path)), ';');
  if (!rows.empty()) rows.erase(rows.begin());
  return rows;
}

Qel::CPtr<IFileExportOptions> CsvOptions(const QString& naming, int grouping, int subfolder, int action) {
  auto options = Options(DFF_Csv);
  options->SetEncodingType(EET_Unicode);
  options->SetUnicodeForm(EUF_Utf8);
  options->SetCellSeparator(";");
  options->GetFileNaming()->SetTemplate(naming);
  options->SetFileGrouping(grouping);
  options->SetSubfolderPerBatch(subfolder);
  options->SetExistingFileAction(action);
  return options;
}

}  // namespace

TEST(BatchExport, DataFilesAreNamedByTheTemplateGroupedAndPutInTheBatchFolder) {
  const auto rows = CBatchFixture::ExpectedRows();
  struct CCase {
    QString naming;
    int grouping;
    int subfolder;
    std::vector<std::pair<QString, std::vector<QStringList>>> files;
  };
  const std::vector<CCase> cases = {
      // A file per document, in a folder the template names.
      {"<Batch>\\<Source file>",
       1,
       0,
       {{"Invoices/Doc 1.csv", {rows[0]}}, {"Invoices/Doc 2.csv", {rows[1]}}, {"Invoices/Doc 3.csv", {rows[2]}}}},
      // Documents whose names come out the same share their file; the batch folder comes from the option.
      {"<Project>", 2, 1, {{"Invoices/Export.csv", rows}}},
      // The batch folder is not doubled when the template has it already.
      {"<Batch>\\all", 2, 1, {{"Invoices/all.csv", rows}}},
      // A file of its own for every document even where the names are the same.
      {"same", 1, 0, {{"same (2).csv", {rows[1]}}, {"same (3).csv", {rows[2]}}, {"same.csv", {rows[0]}}}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.naming.toStdString());
    CBatchFixture f;
    const auto options = CsvOptions(c.naming, c.grouping, c.subfolder, EFA_Rewrite);
    const QString folder = QvTest::NewTempDir();
    options->SetFolder(folder);
    const QStringList written = Export::ExportBatchData(*options, *f.Batch(), f.Documents(), kColumns);
    QStringList names;
    for (const auto& [name, fileRows] : c.files) names << name;
    EXPECT_EQ(Tree(folder), names);
    EXPECT_EQ(written.size(), names.size());
    for (const auto& [name, fileRows] : c.files)
      EXPECT_EQ(CsvRows(folder + "/" + name), fileRows) << name.toStdString();
    EXPECT_EQ(f.StoredMarks(), (std::vector<bool>{true, true, true}));
  }
}

TEST(BatchExport, IndexTagsGiveTheValuesOfTheDocumentsFieldsByName) {
  CProjectFixture f("Export", "Invoices");
  const auto definition = f.workspace->GetDocumentDefinitions()->AddNew("Invoice");
  const auto section = definition->GetTemplateNodes()->CreateNode(TNT_Section, "Front");
  const auto number = section->GetChildNodes()->CreateNode(TNT_Text, "Number");
  const auto group = section->GetChildNodes()->CreateNode(TNT_Group, "Totals");
  const auto total = group->GetChildNodes()->CreateNode(TNT_Number, "Total");
  // Names compare exactly: a field "total" is another one.
  const auto other = section->GetChildNodes()->CreateNode(TNT_Text, "total");
  struct CDocument {
    QString name;
    bool defined;
    QString number, total, lowerTotal;
  };
  const CDocument documents[] = {
      {"Doc 1", true, "R-17", "12.50", "x"},
      {"Doc 2", true, "../R 18", "", ""},
      {"Doc 3", false, "R-19", "9", ""},
  };
  for (const CDocument& d : documents) {
    const auto document = f.Batch()->GetDocuments()->AddNew(d.name);
    if (d.defined) document->SetTemplate(definition.Get(), 0, 0);
    document->SetFieldValue(number->GetId(), d.number, FVT_Text, true, {});
    if (!d.total.isEmpty()) document->SetFieldValue(total->GetId(), d.total, FVT_Text, true, {});
    if (!d.lowerTotal.isEmpty()) document->SetFieldValue(other->GetId(), d.lowerTotal, FVT_Text, true, {});
  }
  const auto options = CsvOptions("<Index:Number;Total>", 1, 0, EFA_Rewrite);
  const QString folder = QvTest::NewTempDir();
  options->SetFolder(folder);
  Export::ExportBatchData(*options, *f.Batch(), f.Documents(), kColumns);
  // A value is made a safe name; a document without a definition has no fields and is named after itself.
  EXPECT_EQ(Tree(folder), (QStringList{".._R 18.csv", "Doc 3.csv", "R-17_12.50.csv"}));

  // The bare tag stands for the naming options' index fields, in their order, kept through a copy of the options.
  const auto reference = [](const Qel::CPtr<ITemplateNode>& node) {
    return Qel::CheckedCast<IPersistentObject>(node)->GetReference();
  };
  options->GetFileNaming()->SetTemplate("<Index>-<Batch>");
  options->GetFileNaming()->SetIndexFields({reference(total), reference(number)});
  const auto copy = Qel::Duplicate(options);
  ASSERT_EQ(copy->GetFileNaming()->GetIndexFields().GetSize(), 2);
  const QString bare = QvTest::NewTempDir();
  copy->SetFolder(bare);
  Export::ExportBatchData(*copy, *f.Batch(), f.Documents(), kColumns);
  EXPECT_EQ(Tree(bare), (QStringList{"-Invoices.csv", ".._R 18-Invoices.csv", "12.50_R-17-Invoices.csv"}));
  // Once a field is gone its reference gives nothing.
  group->GetChildNodes()->DeleteNodes({total});
  const QString deleted = QvTest::NewTempDir();
  copy->SetFolder(deleted);
  Export::ExportBatchData(*copy, *f.Batch(), f.Documents(), kColumns);
  EXPECT_EQ(Tree(deleted), (QStringList{"-Invoices.csv", ".._R 18-Invoices.csv", "R-17-Invoices.csv"}));
}

TEST(BatchExport, DataFilesByTemplateAppendOrTakeASuffixAndAFailureLeavesNothing) {
  CBatchFixture f;
  const QString folder = QvTest::NewTempDir();
  const auto rows = CBatchFixture::ExpectedRows();
  // Appending adds the documents after the rows already there; the suffix action leaves the file as it was.
  auto options = CsvOptions("<Batch>", 2, 0, EFA_Append);
  Export::ExportBatchData(*options, *f.Batch(), f.Documents(), kColumns, folder);
  Export::ExportBatchData(*options, *f.Batch(), f.Documents(), kColumns, folder);
  std::vector<QStringList> twice = rows;
  twice.insert(twice.end(), rows.begin(), rows.end());
  EXPECT_EQ(CsvRows(folder + "/Invoices.csv"), twice);
  options->SetExistingFileAction(EFA_AddSuffix);
  Export::ExportBatchData(*options, *f.Batch(), f.Documents(), kColumns, folder);
  // Beside the files nothing: the ledger of the documents a run is writing goes once they are marked.
  EXPECT_EQ(Tree(folder), (QStringList{"Invoices (2).csv", "Invoices.csv"}));
  EXPECT_EQ(CsvRows(folder + "/Invoices (2).csv"), rows);

  // The third document's file name is taken by a folder: the files of the first two and the folder this export
  // made go again, the older file stays as it was, and nothing is marked.
  CBatchFixture g;
  const QString other = QvTest::NewTempDir();
  ASSERT_TRUE(QDir(other).mkpath("Doc 3/data.csv"));
  ASSERT_TRUE(QDir(other).mkpath("Doc 1"));
  {
    QFile old(other + "/Doc 1/data.csv");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  options = CsvOptions("<Source file>\\data", 1, 0, EFA_Rewrite);
  try {
    Export::ExportBatchData(*options, *g.Batch(), g.Documents(), kColumns, other);
    ADD_FAILURE() << "exported";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "MSG_EXP_TARGET_NOT_A_FILE");
  }
  EXPECT_EQ(Tree(other), QStringList{"Doc 1/data.csv"});
  EXPECT_EQ(ReadAll(other + "/Doc 1/data.csv"), "old");
  EXPECT_FALSE(QFileInfo::exists(other + "/Doc 2"));
  EXPECT_EQ(g.StoredMarks(), (std::vector<bool>{false, false, false}));
}

// Two exports appending into one folder at once (two workers, a worker and a station) would each start from the same
// file and put back only their own rows: the second waits for the first, here another process holding the folder.
TEST(BatchExport, AnExportWaitsForAnotherIntoItsFolderAndRefusesWhenThatOneDoesNotFinish) {
  CBatchFixture f, g;
  const QString folder = QvTest::NewTempDir();
  const auto rows = CBatchFixture::ExpectedRows();
  const auto options = CsvOptions("<Batch>", 2, 0, EFA_Append);
  Export::ExportBatchData(*options, *f.Batch(), f.Documents(), kColumns, folder);
  const QByteArray before = ReadAll(folder + "/Invoices.csv");
  QProcess holder;
  holder.start("flock", {"--exclusive", folder, "sh", "-c", "echo held; exec cat"});
  ASSERT_TRUE(holder.waitForReadyRead(20000)) << holder.errorString().toStdString();
  ASSERT_EQ(holder.readLine().trimmed(), "held");
  const int wait = Export::CExportFolderLock::SetWaitMilliseconds(300);
  const auto restore = qScopeGuard([wait] { Export::CExportFolderLock::SetWaitMilliseconds(wait); });
  try {
    Export::ExportBatchData(*options, *g.Batch(), g.Documents(), kColumns, folder);
    ADD_FAILURE() << "exported into a folder another export holds";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "MSG_EXP_FOLDER_BUSY");
    EXPECT_TRUE(e.GetMessageText().Q().contains(folder)) << e.GetMessageText().Q().toStdString();
  }
  EXPECT_EQ(ReadAll(folder + "/Invoices.csv"), before);
  EXPECT_EQ(g.StoredMarks(), (std::vector<bool>{false, false, false}));

  holder.closeWriteChannel();
  ASSERT_TRUE(holder.waitForFinished(20000));
  Export::ExportBatchData(*options, *g.Batch(), g.Documents(), kColumns, folder);
  std::vector<QStringList> twice = rows;
  twice.insert(twice.end(), rows.begin(), rows.end());
  EXPECT_EQ(CsvRows(folder + "/Invoices.csv"), twice);
  EXPECT_EQ(g.StoredMarks(), (std::vector<bool>{true, true, true}));
}

// Settings that ask: each file there is asked about by its path, and the answer is what happens to it and to its
// documents. With no one to ask (no question open on the thread, as in a run in the background) the file is kept.
TEST(BatchExport, SettingsThatAskAboutAFileThereDoWhatTheAnswerSays) {
  const auto rows = CBatchFixture::ExpectedRows();
  const struct {
    int answer;  // -1: no question open
    QStringList files;
    const char* newFile;  // empty: none written
    bool marked;
    const char* error;
  } cases[] = {
      {Export::EFX_Replace, {"Invoices.csv"}, "Invoices.csv", true, ""},
      {Export::EFX_Skip, {"Invoices.csv"}, "", false, ""},
      {Export::EFX_KeepBoth, {"Invoices (2).csv", "Invoices.csv"}, "Invoices (2).csv", true, ""},
      {Export::EFX_Cancel, {"Invoices.csv"}, "", false, "MSG_EXP_CANCELLED_AT_EXISTING_FILE"},
      {-1, {"Invoices (2).csv", "Invoices.csv"}, "Invoices (2).csv", true, ""},
  };
  for (const auto& c : cases) {
    CBatchFixture f;
    const QString folder = QvTest::NewTempDir();
    {
      QFile old(folder + "/Invoices.csv");
      ASSERT_TRUE(old.open(QIODevice::WriteOnly));
      old.write("old");
    }
    const auto options = CsvOptions("<Batch>", 2, 0, EFA_Ask);
    QStringList asked;
    std::optional<Export::CExistingFileQuestionScope> question;
    if (c.answer >= 0)
      question.emplace([&](const QString& path) {
        asked << path;
        return c.answer;
      });
    QString error;
    try {
      Export::ExportBatchData(*options, *f.Batch(), f.Documents(), kColumns, folder);
    } catch (const Qel::CError& e) {
      error = e.Key().Q();
    }
    EXPECT_EQ(error, QString::fromUtf8(c.error)) << c.answer;
    EXPECT_EQ(asked, c.answer >= 0 ? QStringList{folder + "/Invoices.csv"} : QStringList()) << c.answer;
    QStringList files = Tree(folder);
    files.removeAll(".quorvant-exported");
    EXPECT_EQ(files, c.files) << c.answer;
    if (*c.newFile) {
      EXPECT_EQ(CsvRows(folder + '/' + c.newFile), rows) << c.answer;
    }
    if (QString::fromUtf8(c.newFile) != "Invoices.csv") {
      EXPECT_EQ(ReadAll(folder + "/Invoices.csv"), "old") << c.answer;
    }
    EXPECT_EQ(f.StoredMarks(), std::vector<bool>(3, c.marked)) << c.answer;
  }
}

namespace {

// Holds a file immutable for its lifetime (chattr +i): not even root may replace it, so an export fails at its
// rename.
class CImmutableFile {
public:
  explicit CImmutableFile(const QString& path) : m_path(path) { m_set = SetFlag(true); }
  ~CImmutableFile() {
    if (m_set) SetFlag(false);
  }
  bool IsSet() const { return m_set; }

private:
  bool SetFlag(bool on) {
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
      flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
      done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
  }
  QString m_path;
  bool m_set = false;
};

}  // namespace

// The export replaces the first of two older files, then the second refuses its rename: the first one is back as it
// was, no file of the export is left, and nothing is marked. The same export goes through once the file is free.
TEST(BatchExport, AnExportStoppedBetweenFilesLeavesTheFolderAsItWasAndMarksNothing) {
  CBatchFixture data;
  CImageBatch images;
  struct CCase {
    const char* name;
    CProjectFixture& fixture;
    QStringList older;  // the first two files the export writes
    int files;          // all it writes
    std::function<void(CProjectFixture&, const QString&)> exportTo;
  };
  const std::vector<CCase> cases = {
      {"data files",
       data,
       {"Doc 1.csv", "Doc 2.csv"},
       3,
       [](CProjectFixture& f, const QString& folder) {
         Export::ExportBatchData(*CsvOptions("<Source file>", 1, 0, EFA_Rewrite), *f.Batch(), f.Documents(), kColumns,
                                 folder);
       }},
      {"page images",
       images,
       {"a.tif", "b.tif"},
       2,
       [](CProjectFixture& f, const QString& folder) {
         auto options = Options(DFF_Csv);
         options->GetImageOptions()->SetFormat(EIF_Tif);
         options->GetImageOptions()->GetFileNaming()->SetTemplate("<Source file>");
         Export::ExportDocumentImages(*options, *f.Batch(), f.Documents(), folder);
       }},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    const QString folder = QvTest::NewTempDir();
    for (const QString& name : c.older) {
      QFile file(folder + "/" + name);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("older " + name.toUtf8());
    }
    const std::vector<bool> none(size_t(c.fixture.Documents().GetSize()), false);
    {
      CImmutableFile locked(folder + "/" + c.older[1]);
      if (!locked.IsSet()) GTEST_SKIP() << "the file system here keeps no immutable flag, or it may not be set";
      try {
        c.exportTo(c.fixture, folder);
        ADD_FAILURE() << "exported";
      } catch (const Qel::CError& e) {
        EXPECT_EQ(e.Key().Q(), "MSG_EXP_WRITE_FAILED");
      }
      EXPECT_EQ(Tree(folder), c.older);
      for (const QString& name : c.older) EXPECT_EQ(ReadAll(folder + "/" + name), "older " + name.toUtf8());
      EXPECT_EQ(c.fixture.StoredMarks(), none);
    }
    c.exportTo(c.fixture, folder);
    EXPECT_EQ(Tree(folder).size(), c.files);
    for (const QString& name : c.older) EXPECT_NE(ReadAll(folder + "/" + name), "older " + name.toUtf8());
    EXPECT_EQ(c.fixture.StoredMarks(), std::vector<bool>(none.size(), true));
  }
}

TEST(BatchImageExport, FileGroupingPutsSameNamedDocumentsInOneFileAndTheBatchFolderHoldsThem) {
  CImageBatch b;
  auto options = Options(DFF_Csv);
  const auto images = options->GetImageOptions();
  images->SetFormat(EIF_Tif);
  images->SetPageGrouping(EPG_FilePerDocument);
  images->GetFileNaming()->SetTemplate("scan");
  images->SetFileGrouping(true);
  options->SetSubfolderPerBatch(1);
  const QString folder = QvTest::NewTempDir();
  Export::ExportDocumentImages(*options, *b.Batch(), b.Documents(), folder);
  EXPECT_EQ(Tree(folder), QStringList{"Invoices/scan.tif"});
  EXPECT_EQ(Image::ReadImageFile(folder + "/Invoices/scan.tif").GetSize(), 4);
  EXPECT_EQ(b.StoredMarks(), (std::vector<bool>{true, true}));
}

TEST(BatchImageExport, ColourModeAndTiffCompressionShapeTheWrittenPages) {
  CProjectFixture p("Colours", "Photos");
  const QString source = QvTest::NewTempDir();
  p.Batch()->AddImageFiles({WriteImageFile(source + "/photo.png", 150, true)}, nullptr, nullptr, nullptr, 0);
  struct CCase {
    int compression;
    int colourMode;
    Image::TColorKind kind;
  };
  const CCase cases[] = {
      {0, ECM_BlackWhite, Image::CK_Color},  // never chosen: the page as it is
      {ExportTiffLossless, ECM_Color, Image::CK_Color},
      {ExportTiffLossless, ECM_Gray, Image::CK_Gray},
      {ExportTiffJpeg, ECM_Gray, Image::CK_Gray},
      {ExportTiffJpeg, ECM_Color, Image::CK_Color},
      {ExportTiffBlackWhite, ECM_Color, Image::CK_BlackWhite},
      {ExportTiffLossless, ECM_BlackWhite, Image::CK_BlackWhite},
  };
  std::map<std::pair<int, int>, qint64> sizes;
  for (const CCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.compression << " " << c.colourMode);
    auto options = Options(DFF_Csv);
    const auto images = options->GetImageOptions();
    images->SetFormat(EIF_Tif);
    images->SetCompression(c.compression);
    images->SetColourMode(c.colourMode);
    images->SetQuality(30);
    const QString folder = QvTest::NewTempDir();
    const QStringList written = Export::ExportDocumentImages(*options, *p.Batch(), p.Documents(), folder);
    ASSERT_EQ(written.size(), 1);
    const auto read = Image::ReadImageFile(written[0]);
    ASSERT_EQ(read.GetSize(), 1);
    EXPECT_EQ(read[0]->GetColorKind(), c.kind);
    EXPECT_EQ(read[0]->GetInfo()->GetHorizontalResolution(), 150);
    EXPECT_EQ(read[0]->GetPixels().size(), QSize(300, 300));
    sizes[{c.compression, c.colourMode}] = QFileInfo(written[0]).size();
  }
  // JPEG at quality 30 is far smaller than the lossless file of the same noisy page.
  EXPECT_LT((sizes[{ExportTiffJpeg, ECM_Color}] * 2), (sizes[{ExportTiffLossless, ECM_Color}]));
  EXPECT_LT((sizes[{ExportTiffJpeg, ECM_Gray}] * 2), (sizes[{ExportTiffLossless, ECM_Gray}]));
}

// The image export with the template's existing-file action "add to the end": each run's pages go after those of
// the file the template names, documents of the same name together; page images that go with a data file are
// written afresh, as its data file is the one added to.
TEST(BatchImageExport, EachRunAddsItsPagesToTheEndOfTheFileTheTemplateNames) {
  struct CCase {
    const char* name;
    int format;
    bool data;
    size_t pagesAfterTwoRuns;
  };
  const CCase cases[] = {
      {"tif", EIF_Tif, false, 8},
      {"pdf", EIF_Pdf, false, 8},
      {"tif with data", EIF_Tif, true, 4},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CImageBatch b;
    auto options = Options(DFF_Csv);
    options->SetExportsData(c.data);
    options->SetExportsImages(true);
    options->SetExistingFileAction(EFA_Append);
    const auto images = options->GetImageOptions();
    images->SetFormat(c.format);
    images->SetPageGrouping(EPG_FilePerDocument);
    images->SetFileGrouping(true);
    images->GetFileNaming()->SetTemplate("scan");
    const QString folder = QvTest::NewTempDir();
    const QString path = folder + "/scan." + images->GetFileExtension(c.format).Q();
    EXPECT_EQ(Export::ExportDocumentImages(*options, *b.Batch(), b.Documents(), folder), QStringList{path});
    const auto sizes = [&] {
      std::vector<QSize> result;
      if (c.format == EIF_Pdf) return PdfPageSizes(path);
      for (const auto& [size, dpi] : TiffPages(path)) result.push_back(size);
      return result;
    };
    const std::vector<QSize> first = sizes();
    ASSERT_EQ(first.size(), 4u);
    EXPECT_EQ(b.StoredMarks(), (std::vector<bool>{true, true}));
    Export::ExportDocumentImages(*options, *b.Batch(), b.Documents(), folder);
    std::vector<QSize> expected = first;
    if (c.pagesAfterTwoRuns == 8) expected.insert(expected.end(), first.begin(), first.end());
    EXPECT_EQ(sizes(), expected);
    EXPECT_EQ(Entries(folder), QStringList{QFileInfo(path).fileName()});
  }
}

}  // namespace QV_FILE_NS
