// Single-image formats through Qt's image writers and plug-ins.

#include "FileWriters.h"

#include <QFile>
#include <QImageWriter>

namespace Image {
namespace {

class CQtWriter : public IImageFileWriter {
public:
  CQtWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format) : m_path(path), m_format(format) {
    // Opened now so that a path that cannot be written fails before any page is prepared.
    m_file.setFileName(path.Q());
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate)) Qel::ThrowFileException(path, m_file.errorString());
  }
  ~CQtWriter() override {
    if (m_file.isOpen()) {
      m_file.close();
      m_file.remove();
    }
  }

  void AddImage(const Qel::CPtr<IImage>& image, const ISavingSettings& settings) override {
    if (!m_file.isOpen() || settings.GetFormatType() != m_format.type) Qel::GenerateInternalError();
    // These formats hold one picture: a second page has nowhere to go.
    if (m_written) Qel::ThrowError(Qel::CError("MSG_IMG_FORMAT_HOLDS_ONE_IMAGE").Param(m_path));
    const CSavingCode* code = FindSavingCode(m_format, settings.GetSavingCode());
    if (!code || !CanWriteSavingCode(m_format, *code)) Qel::GenerateInternalError();
    QImageWriter writer(&m_file, m_format.qtFormat);
    if (m_format.type == IFF_Jpeg) writer.setQuality(settings.GetJpegQuality());
    if (!writer.write(PixelsForSavingCode(*image, *code))) Fail(writer.errorString());
    m_written = true;
  }

  void Close() override {
    if (!m_file.isOpen() || !m_written) Qel::GenerateInternalError();
    if (!m_file.flush()) Fail(m_file.errorString());
    m_file.close();
  }

private:
  [[noreturn]] void Fail(const QString& reason) {
    m_file.close();
    m_file.remove();
    Qel::ThrowFileException(m_path, reason);
  }

  Qel::CUnicodeString m_path;
  const CFormatDescriptor& m_format;
  QFile m_file;
  bool m_written = false;
};

}  // namespace

Qel::CPtr<IImageFileWriter> CreateQtWriter(const Qel::CUnicodeString& path, const CFormatDescriptor& format) {
  return Qel::MakeObject<CQtWriter>(path, format);
}

}  // namespace Image
