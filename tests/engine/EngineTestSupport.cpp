/*
 * Builds the images, files and projects the engine tests start from, and gives them a way into the
 * engine's own SQLite connection. Pictures come from arithmetic on position and seed, so a test
 * can make the same one twice and compare. The helpers that return a value report failures with
 * EXPECT, since ASSERT would need a void function. ExecOnEngineConnection goes through
 * EngineConnection, which searches Qt's open connections, so the project must be open when either
 * is called.
 */
#include "EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QUrl>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <tiffio.h>

namespace EngineTest {

// Each channel wraps at 256. With seed 3, pixel (2, 1) gets red 14 + 93 = 107, green 5 + 51 = 56
// and blue 159, and blue is the same over the whole picture.
QImage MakeImage(int width, int height, int seed) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      image.setPixel(x, y, qRgb((x * 7 + seed * 31) & 0xff, (y * 5 + seed * 17) & 0xff, (seed * 53) & 0xff));
  return image;
}

QString WriteImage(const QString& folder, const QString& fileName, const QImage& image) {
  const QString path = QDir(folder).filePath(fileName);
  EXPECT_TRUE(image.save(path)) << path.toStdString();
  return path;
}

QString WriteMultiPageTiff(const QString& folder, const QString& fileName, const std::vector<QImage>& pages) {
  const QString path = QDir(folder).filePath(fileName);
  TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
  EXPECT_NE(tiff, nullptr);
  for (const QImage& page : pages) {
    // RGB888 gives three bytes per pixel in one plane, which is the layout the tags below declare.
    const QImage rgb = page.convertToFormat(QImage::Format_RGB888);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(rgb.width()));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(rgb.height()));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The whole page is one strip, and with LZW its rows have to be written in order from 0.
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(rgb.height()));
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
    for (int y = 0; y < rgb.height(); ++y)
      EXPECT_EQ(TIFFWriteScanline(tiff, const_cast<uchar*>(rgb.constScanLine(y)), uint32_t(y), 0), 1);
    // Closes this page's directory and begins an empty one, which is why the tags are set anew for
    // each page.
    EXPECT_EQ(TIFFWriteDirectory(tiff), 1);
  }
  TIFFClose(tiff);
  return path;
}

sqlite3* EngineConnection(const QString& path) {
  // A connection may carry the plain path or this URI as its name, so both are compared. "/tmp/a
  // b" becomes "file:/tmp/a%20b?mode=rw", with the slashes kept.
  const QString uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?mode=rw";
  std::vector<sqlite3*> connections;
  for (const QString& name : QSqlDatabase::connectionNames()) {
    // Passing false keeps the lookup from opening a connection that is closed.
    QSqlDatabase db = QSqlDatabase::database(name, false);
    if (!db.isOpen() || (db.databaseName() != path && db.databaseName() != uri)) continue;
    const QVariant handle = db.driver()->handle();
    // The variant holds the pointer itself, so its data is a pointer to a sqlite3*; the type name
    // is checked before the cast.
    if (qstrcmp(handle.typeName(), "sqlite3*") == 0)
      connections.push_back(*static_cast<sqlite3* const*>(handle.data()));
  }
  EXPECT_EQ(connections.size(), 1u) << "the engine's connection to " << path.toStdString();
  return connections.size() == 1 ? connections.front() : nullptr;
}

void ExecOnEngineConnection(const QString& path, const QString& sql) {
  sqlite3* connection = EngineConnection(path);
  if (!connection) return;
  char* error = nullptr;
  EXPECT_EQ(sqlite3_exec(connection, sql.toUtf8().constData(), nullptr, nullptr, &error), SQLITE_OK)
      << sql.toStdString() << ": " << (error ? error : "");
  // Without an error the pointer is still null, which sqlite3_free accepts.
  sqlite3_free(error);
}

QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

CProjectFixture::CProjectFixture() : folder(QvTest::NewTempDir()) {
  FormsController::RegisterEngineClasses();
  workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  workspace->CreateProject(folder, "Invoices", 0);
}

CProjectFixture::~CProjectFixture() {
  if (workspace) workspace->CloseProject();
}

}  // namespace EngineTest
