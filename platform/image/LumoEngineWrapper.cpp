#include "LumoEngineWrapper.h"

#include "ImageFileFormats.h"
#include "ImageServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace LumoEngineWrapper {
namespace {

struct CMultiPageVariant {
  int key;
  Image::TImageFileFormatType format;
  int savingCode;
};

// The save dialog's keys of the variants whose files hold several pages, with the image library's codes.
constexpr CMultiPageVariant kVariants[] = {
    {15, Image::IFF_Tiff, 1},  {16, Image::IFF_Tiff, 3},  {17, Image::IFF_Tiff, 4},  {18, Image::IFF_Tiff, 7},
    {19, Image::IFF_Tiff, 5},  {20, Image::IFF_Tiff, 6},  {21, Image::IFF_Tiff, 8},  {22, Image::IFF_Tiff, 13},
    {23, Image::IFF_Tiff, 10}, {24, Image::IFF_Tiff, 11}, {25, Image::IFF_Tiff, 12}, {26, Image::IFF_Tiff, 9},
    {27, Image::IFF_Tiff, 14}, {28, Image::IFF_Tiff, 18}, {29, Image::IFF_Tiff, 16}, {30, Image::IFF_Tiff, 22},
    {31, Image::IFF_Tiff, 17}, {32, Image::IFF_Tiff, 15}, {33, Image::IFF_Pdf, 1},
};

std::atomic<TLanguageAvailability> g_languageAvailability{nullptr};

// Makes a written file, or a folder's list of names, durable; a file that cannot be is a failed save.

}  // namespace

void SetLanguageAvailability(TLanguageAvailability answer) { g_languageAvailability.store(answer); }

bool CLumoBatchWrapper::IsLanguageAvailable(const Qel::CUnicodeString& name) const {
  const TLanguageAvailability answer = g_languageAvailability.load();
  if (!answer) Qel::GenerateInternalError();
  return answer(name);
}

CLumoBatchWrapper::~CLumoBatchWrapper() {
  if (m_open) QDir(m_folder.Q()).removeRecursively();
}

void CLumoBatchWrapper::Open(const Qel::CUnicodeString& folder) {
  if (m_open) Qel::GenerateInternalError();
  if (!QFileInfo(folder.Q()).isDir()) Qel::ThrowFileException(folder, QString());
  m_folder = folder;
  m_files.RemoveAll();
  m_open = true;
}

void CLumoBatchWrapper::Close() {
  if (!m_open) Qel::GenerateInternalError();
  m_open = false;
  m_files.RemoveAll();
  QDir(m_folder.Q()).removeRecursively();
}

void CLumoBatchWrapper::AddImageFiles(const Qel::CArray<Qel::CUnicodeString>& files, int flags) {
  if (!m_open || flags != 0) Qel::GenerateInternalError();
  for (const Qel::CUnicodeString& file : files) {
    // Numbered names keep the pages in the order they came, whatever the files were called.
    const QString kept = QDir(m_folder.Q())
                             .filePath(QStringLiteral("%1.%2")
                                           .arg(m_files.GetSize() + 1, 6, 10, QLatin1Char('0'))
                                           .arg(QFileInfo(file.Q()).suffix()));
    if (!QFile::rename(file.Q(), kept)) {
      QFile source(file.Q());
      if (!source.copy(kept)) Qel::ThrowFileException(file, source.errorString());
      source.remove();
    }
    m_files.Add(kept);
  }
}

void CLumoBatchWrapper::SaveImages(const Qel::CUnicodeString& path, int flags, int format, int colorMode, int options,
                                   int quality) {
  if (!m_open || flags != 0 || (options & ~SIO_PdfA) != 0 || colorMode != 2 || quality < 1 || quality > 100)
    Qel::GenerateInternalError();
  if (m_files.IsEmpty()) Qel::GenerateInternalError();
  const CMultiPageVariant* variant = nullptr;
  for (const CMultiPageVariant& v : kVariants)
    if (v.key == format) variant = &v;
  if (!variant) Qel::GenerateInternalError();
  const bool pdfA = (options & SIO_PdfA) != 0;
  if (pdfA && variant->format != Image::IFF_Pdf) Qel::GenerateInternalError();

  const auto formatObject =
      Qel::QueryInterface<Image::ISavingImageFileFormat>(Image::GetInstalledFileFormats()->FindFormat(variant->format));
  // The save dialog offers only what this machine writes; a variant it cannot write here is a user's error
  // only if the dialog was bypassed, so it is reported plainly instead of writing a broken file.
  if (!formatObject || !formatObject->IsSavingCodeSupported(variant->savingCode))
    Qel::ThrowError(Qel::CError("MSG_IMG_FORMAT_NOT_AVAILABLE").Param(QString::number(format)));
  const Qel::CPtr<Image::ISavingSettings> settings = formatObject->GetSavingSettings();
  settings->SetSavingCode(variant->savingCode);
  settings->SetJpegQuality(quality);
  settings->SetPdfA(pdfA);

  // Written beside the target under a name of its own, made durable, and then put in the target's place in one
  // step: whatever fails on the way, the target is the old file or the whole new one.
  const QFileInfo target(path.Q());
  const QString partial = QStringLiteral("%1.%2.part")
                              .arg(target.absoluteFilePath())
                              .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
  auto removePartial = qScopeGuard([&] { QFile::remove(partial); });
  {
    const Qel::CPtr<Image::IImageFileWriter> writer = formatObject->CreateWriter(partial);
    for (const Qel::CUnicodeString& file : m_files)
      for (const Qel::CPtr<Image::IImage>& image : Image::ReadImageFile(file)) writer->AddImage(image, *settings);
    writer->Close();
  }
  if (target.exists()) QFile::setPermissions(partial, target.permissions());
  Image::SyncToDisk(partial, false);
  if (::rename(QFile::encodeName(partial).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
    Qel::ThrowFileException(path, qt_error_string(errno));
  removePartial.dismiss();
  Image::SyncToDisk(target.absolutePath(), true);
}

}  // namespace LumoEngineWrapper
