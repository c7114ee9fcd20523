#include "Tools/PageImageSaver.h"

#include "QelFile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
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
  const Qel::CUnicodeString file = reserved + "." + page->GetImageFormat();
  try {
    page->SaveImageToFile(file);
    m_wrapper->AddImageFiles(Qel::CArray<Qel::CUnicodeString>{file}, 0);
  } catch (...) {
    Qel::TempFile::Delete(file);
    Qel::TempFile::Delete(reserved);
    throw;
  }
  Qel::TempFile::Delete(reserved);
}

void CPageImageSaver::AddImage(const QByteArray& data, const Qel::CUnicodeString& format) {
  const Qel::CUnicodeString reserved = Qel::TempFile::New(Qel::CUnicodeString());
  // Only a plain extension names the file's format; anything else is not a format the engine writes.
  static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
  if (!plain.match(format.Q()).hasMatch()) Qel::GenerateInternalError();
  const Qel::CUnicodeString file = reserved + "." + format;
  try {
    QFile out(file.Q());
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
      Qel::ThrowFileException(file, out.errorString());
    out.close();
    m_wrapper->AddImageFiles(Qel::CArray<Qel::CUnicodeString>{file}, 0);
  } catch (...) {
    Qel::TempFile::Delete(file);
    Qel::TempFile::Delete(reserved);
    throw;
  }
  Qel::TempFile::Delete(reserved);
}

void CPageImageSaver::SaveToFile(const Qel::CUnicodeString& path, int imageFormat, bool pdfA) {
  m_wrapper->SaveImages(path, 0, imageFormat, 2, pdfA ? LumoEngineWrapper::SIO_PdfA : 0, 75);
}
