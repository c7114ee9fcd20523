#pragma once
// Reading back what an export wrote, and the options and pages the tests export with, shared by the export tests.

#include "EngineObjects.h"
#include "QelError.h"

#include "ExportOptions.h"
#include "ImageFileFormats.h"
#include "ImageTypes.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QSize>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <functional>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace ExportTest {

// The documents of an export's XML file, each as its fields' (name, value) in the file's order.
inline std::vector<std::vector<std::pair<QString, QString>>> ReadXml(const QString& path) {
  std::vector<std::vector<std::pair<QString, QString>>> documents;
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QXmlStreamReader reader(&file);
  EXPECT_TRUE(reader.readNextStartElement());
  while (reader.readNextStartElement()) {
    documents.emplace_back();
    while (reader.readNextStartElement()) {
      const QString name = reader.attributes().value("name").toString();
      documents.back().emplace_back(name, reader.readElementText());
    }
  }
  EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
  return documents;
}

// The message the action failed with as the user reads it; empty when it did not fail.
inline QString ErrorText(const std::function<void()>& action) {
  try {
    action();
  } catch (const Qel::CException& e) {
    return e.GetMessageText().Q();
  }
  return {};
}

// What a child process of an export test works on: the project at `path` opened anew, its first batch and that
// batch's documents.
struct CChildBatch {
  Qel::CPtr<FormsController::IProject> workspace;
  Qel::CPtr<FormsController::IBatch> batch;
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> documents;
};
inline CChildBatch OpenFirstBatch(const QString& path) {
  CChildBatch child;
  child.workspace = Qel::CreateObject<FormsController::IProject>("Pellomar7Controller.Workspace");
  child.workspace->OpenProject(path);
  child.batch = child.workspace->GetBatches()->GetAt(0);
  for (int i = 0; i < child.batch->GetDocuments()->GetCount(); ++i)
    child.documents.Add(child.batch->GetDocuments()->GetAt(i));
  return child;
}

// The whole file as it lies on disk.
inline QByteArray ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// The files of the folder, hidden ones too, by name.
inline QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// Each page's size in points as poppler reads the file, in order.
inline std::vector<QSize> PdfPageSizes(const QString& path) {
  QProcess info;
  info.start(QStandardPaths::findExecutable("pdfinfo"), {"-f", "1", "-l", "1000", path});
  EXPECT_TRUE(info.waitForFinished(30000));
  std::vector<QSize> sizes;
  static const QRegularExpression line("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts",
                                       QRegularExpression::MultilineOption);
  auto it = line.globalMatch(QString::fromUtf8(info.readAllStandardOutput()));
  while (it.hasNext()) {
    const auto match = it.next();
    sizes.push_back(QSize(qRound(match.captured(1).toDouble()), qRound(match.captured(2).toDouble())));
  }
  return sizes;
}

// Each page's pixel size and resolution as the image library reads a TIFF file.
inline std::vector<std::pair<QSize, int>> TiffPages(const QString& path) {
  std::vector<std::pair<QSize, int>> pages;
  for (const auto& image : Image::ReadImageFile(path))
    pages.push_back({image->GetPixels().size(), image->GetInfo()->GetHorizontalResolution()});
  return pages;
}

// Options of the format that rewrite a file there.
inline Qel::CPtr<FormsController::IFileExportOptions> Options(int format) {
  auto options = FormsController::CreateFileExportOptions();
  options->SetFileFormat(format);
  options->SetExistingFileAction(FormsController::EFA_Rewrite);
  return options;
}

// Pages of 400 x 300 pixels at the resolution, each with a black square of its own place.
inline std::vector<Qel::CPtr<Image::IImage>> Pages(int count, int dpi) {
  std::vector<Qel::CPtr<Image::IImage>> pages;
  for (int i = 0; i < count; ++i) {
    QImage pixels(400, 300, QImage::Format_Grayscale8);
    pixels.fill(255);
    QPainter(&pixels).fillRect(10 * i, 10, 50, 50, Qt::black);
    pages.push_back(Image::CreateImage(pixels, dpi, dpi));
  }
  return pages;
}

}  // namespace ExportTest
