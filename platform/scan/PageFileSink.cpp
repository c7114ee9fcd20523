/*
 * Saves each page handed to AddPage as a numbered image file in one folder. The page's colour kind
 * and the configured compression pick the format and the saving code; the image goes into a hidden
 * temporary file, which is renamed once it is closed. m_files lists the finished files and also
 * supplies the next number, so pages must be added one at a time.
 */
#include "ImageFileFormats.h"
#include "ScanManager.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ScanManager {

CPageFileSink::CPageFileSink(QString folder, const IScanSourceSettings& settings, int pagesWanted)
    : m_folder(std::move(folder)), m_compression(settings.GetCompression()), m_pagesWanted(pagesWanted) {}

void CPageFileSink::AddPage(const Qel::CPtr<Image::IImage>& page) {
  const bool blackWhite = page->GetColorKind() == Image::CK_BlackWhite;
  // A black-and-white page stays TIFF even when JPEG is set, and then gets code 1 below.
  const bool jpeg = !blackWhite && m_compression == SCC_Jpeg;
  // Saving codes of the image library: TIFF 1 none, 3 Group 3, 4 Group 4 (black-and-white), 8 grey, 14 colour;
  // JPEG 1 grey, 2 colour.
  int code = 0;
  if (jpeg)
    code = page->GetColorKind() == Image::CK_Gray ? 1 : 2;
  else if (blackWhite)
    code = m_compression == SCC_Group3 ? 3 : m_compression == SCC_Group4 ? 4 : 1;
  else
    code = page->GetColorKind() == Image::CK_Gray ? 8 : 14;
  const auto format = Qel::QueryInterface<Image::ISavingImageFileFormat>(
      Image::GetInstalledFileFormats()->FindFormat(jpeg ? Image::IFF_Jpeg : Image::IFF_Tiff));
  if (!format || !format->IsSavingCodeSupported(code))
    Qel::ThrowError(Qel::CError("MSG_SCN_COMPRESSION_NOT_AVAILABLE"));
  const Qel::CPtr<Image::ISavingSettings> settings = format->GetSavingSettings();
  settings->SetSavingCode(code);
  if (jpeg) settings->SetJpegQuality(90);

  const QString path = QStringLiteral("%1/scan_%2.%3")
                           .arg(m_folder)
                           .arg(m_files.size() + 1, 4, 10, QLatin1Char('0'))
                           .arg(jpeg ? "jpg" : "tif");
  // Lies in the same folder, so that the rename stays within one file system; for scan_0003.tif it
  // is .scan_0003.tif.part.
  const QString temporary = QStringLiteral("%1/.%2.part").arg(m_folder, QFileInfo(path).fileName());
  try {
    const Qel::CPtr<Image::IImageFileWriter> writer = format->CreateWriter(temporary);
    writer->AddImage(page, *settings);
    writer->Close();
  } catch (...) {
    // On failure alone: a file cut short never takes the page's name.
    QFile::remove(temporary);
    throw;
  }
  if (std::rename(QFile::encodeName(temporary).constData(), QFile::encodeName(path).constData()) != 0) {
    QFile::remove(temporary);
    Qel::ThrowFileException(path, QString::fromLocal8Bit(std::strerror(errno)));
  }
  // Appended only after the rename, so a page that failed leaves its number to the next one.
  m_files << path;
}

}  // namespace ScanManager
