#include "Tools/PageImageSaver.h"

#include "QelFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include "QelError.h"

CPageImageSaver::CPageImageSaver() {
  m_wrapper = Qel::CheckedCast<LumoEngineWrapper::ILumoBatchWrapper>(Qel::DoCreateObject("LumoEngineWrapper"));
  const Qel::CUnicodeString folder = Qel::TempFile::New(Qel::CUnicodeString());
  if (!Qel::TempFile::Delete(folder)) Qel::ThrowFileException(folder, QString());
  if (!QDir().mkdir(folder.Q())) Qel::ThrowFileException(folder, QString());
  m_wrapper->Open(folder);
}

CPageImageSaver::~CPageImageSaver() {
  // Closing also removes the working folder; nothing may escape a destructor.
  try {
    m_wrapper->Close();
  } catch (const Qel::CException&) {}
}

void CPageImageSaver::AddPage(const Qel::CPtr<FormsController::IPage>& page) {
  // The engine writes the format the file's extension names, so the page goes out in its own stored format
  // (its original bytes) beside the reserved temporary name, which keeps that name unique until it is taken.
  const Qel::CUnicodeString reserved = Qel::TempFile::New(Qel::CUnicodeString());
  const auto dropReserved = qScopeGuard([&] { Qel::TempFile::Delete(reserved); });
  const Qel::CUnicodeString file = reserved + "." + page->GetImageFormat();
  // The file stays only once the wrapper took it.
  auto dropFile = qScopeGuard([&] { Qel::TempFile::Delete(file); });
  page->SaveImageToFile(file);
  m_wrapper->AddImageFiles(Qel::CArray<Qel::CUnicodeString>{file}, 0);
  dropFile.dismiss();
}

void CPageImageSaver::AddImage(const QByteArray& data, const Qel::CUnicodeString& format) {
  const Qel::CUnicodeString reserved = Qel::TempFile::New(Qel::CUnicodeString());
  const auto dropReserved = qScopeGuard([&] { Qel::TempFile::Delete(reserved); });
  // Only a plain extension names the file's format; anything else is not a format the engine writes.
  static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
  if (!plain.match(format.Q()).hasMatch()) Qel::GenerateInternalError();
  const Qel::CUnicodeString file = reserved + "." + format;
  auto dropFile = qScopeGuard([&] { Qel::TempFile::Delete(file); });
  {
    QFile out(file.Q());
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
      Qel::ThrowFileException(file, out.errorString());
  }
  m_wrapper->AddImageFiles(Qel::CArray<Qel::CUnicodeString>{file}, 0);
  dropFile.dismiss();
}

void CPageImageSaver::SaveToFile(const Qel::CUnicodeString& path, int imageFormat, bool pdfA) {
  m_wrapper->SaveImages(path, 0, imageFormat, 2, pdfA ? LumoEngineWrapper::SIO_PdfA : 0, 75);
}
