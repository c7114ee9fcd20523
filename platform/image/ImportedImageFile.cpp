#include "ImportedImageFile.h"

#include "PagePreview.h"
#include "QelError.h"
#include "RegularFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <limits>
#include <jpeglib.h>
#include <jerror.h>

namespace Image {

namespace {

// Enough of a file's head for every image format's signature.
constexpr qint64 HeadSize = 4096;

[[noreturn]] void RaiseUnreadable(const QString& path, const QString& reason) {
  throw Qel::CError("ERR_EN_CANT_READ_IMAGE", {path, reason});
}

// Opens a regular file only (see OpenRegularFileForReading).
void OpenRegularFile(QFile& file, const QString& path) {
  const COpenedRegularFile opened = OpenRegularFileForReading(path);
  if (opened.notRegular) throw Qel::CError("ERR_EN_IMAGE_NOT_A_FILE", {path});
  if (opened.fd < 0) RaiseUnreadable(path, qt_error_string(opened.error));
  if (!file.open(opened.fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(opened.fd);
    RaiseUnreadable(path, file.errorString());
  }
}

struct CJpegCheck {
  jpeg_error_mgr manager;
  std::jmp_buf escape;
  char problem[JMSG_LENGTH_MAX] = {};
  bool damaged = false;
};

void OnJpegError(j_common_ptr info) {
  auto* check = reinterpret_cast<CJpegCheck*>(info->err);
  (*info->err->format_message)(info, check->problem);
  std::longjmp(check->escape, 1);
}

// libjpeg only warns about data that is cut short or corrupt, and fills what it could not decode with grey.
void OnJpegMessage(j_common_ptr info, int level) {
  if (level != -1) return;
  auto* check = reinterpret_cast<CJpegCheck*>(info->err);
  switch (info->err->msg_code) {
  case JWRN_JPEG_EOF:
  case JWRN_HIT_MARKER:
  case JWRN_HUFF_BAD_CODE:
  case JWRN_ARITH_BAD_CODE:
  case JWRN_EXTRANEOUS_DATA:
  case JWRN_MUST_RESYNC:
  case JWRN_BOGUS_PROGRESSION:
    if (!check->damaged) (*info->err->format_message)(info, check->problem);
    check->damaged = true;
    break;
  default:
    break;
  }
}

// Reads a JPEG file's whole compressed data without building the picture, which proves that every part of it
// decodes. Gives the problem, or an empty text with the image's size; an image above maxBytes once decoded is
// left unread after its header.
QString CheckJpegData(const QByteArray& data, qint64 maxBytes, QSize* size) {
  jpeg_decompress_struct info;
  CJpegCheck check;
  info.err = jpeg_std_error(&check.manager);
  check.manager.error_exit = OnJpegError;
  check.manager.emit_message = OnJpegMessage;
  if (setjmp(check.escape)) {
    jpeg_destroy_decompress(&info);
    return QString::fromLocal8Bit(check.problem);
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
               static_cast<unsigned long>(data.size()));
  jpeg_read_header(&info, TRUE);
  *size = QSize(int(info.image_width), int(info.image_height));
  if (qint64(info.image_width) * info.image_height * 4 <= maxBytes) {
    jpeg_read_coefficients(&info);
    jpeg_finish_decompress(&info);
  }
  jpeg_destroy_decompress(&info);
  return check.damaged ? QString::fromLocal8Bit(check.problem) : QString();
}

// A JPEG page is not decoded at import (its data was checked whole); its preview comes from libjpeg's reduced
// decoding, which reads the page at an eighth or a quarter of its size for a fraction of a full decode.
QImage ReducedJpeg(const QByteArray& data, const QSize& size) {
  QBuffer buffer(const_cast<QByteArray*>(&data));
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, "jpeg");
  const int longSide = std::max(size.width(), size.height());
  int divisor = 1;
  while (divisor < 8 && longSide / (divisor * 2) >= PreviewLongSide) divisor *= 2;
  reader.setScaledSize(QSize(std::max(1, size.width() / divisor), std::max(1, size.height() / divisor)));
  return reader.read();
}

}  // namespace

bool LooksLikePdf(const QByteArray& head) {
  // The signature may follow a little junk; readers accept it within the first kilobyte.
  const qsizetype at = head.indexOf("%PDF-");
  return at >= 0 && at < 1024;
}

CNewImageFile ReadImportImageFile(const QString& path, TPreviews previews, int limitMB, const TPdfReading& pdf) {
  const QString name = QFileInfo(path).fileName();
  QFile file;
  OpenRegularFile(file, path);
  if (file.size() == 0) throw Qel::CError("ERR_EN_IMAGE_FILE_EMPTY", {path});
  // Every file is read whole before it is decoded, and stored whole: one larger than what an image may take is
  // refused unread. (Read on, a file past 2 GB would be cut to what a byte array holds and stored so.)
  if (file.size() > qint64(limitMB) * 1024 * 1024)
    throw Qel::CError("ERR_EN_IMAGE_FILE_TOO_LARGE",
                      {path,
                       Qel::CUnicodeString::FromInt(
                           int(std::min<qint64>(file.size() / (1024 * 1024) + 1, std::numeric_limits<int>::max()))),
                       Qel::CUnicodeString::FromInt(limitMB)});
  CNewImageFile result;
  result.sourceName = name;
  if (pdf && LooksLikePdf(file.peek(HeadSize))) {
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) RaiseUnreadable(path, file.errorString());
    if (data.size() != file.size()) RaiseUnreadable(path, QStringLiteral("short read"));
    file.close();
    QImageReader::setAllocationLimit(limitMB);
    return pdf(std::move(data));
  }
  {
    // Whatever is not an image is refused from its head, before the rest of it is read.
    QByteArray head = file.peek(HeadSize);
    QBuffer headBuffer(&head);
    headBuffer.open(QIODevice::ReadOnly);
    QImageReader headReader(&headBuffer);
    headReader.setDecideFormatFromContent(true);
    result.format = QString::fromLatin1(headReader.format()).toLower();
    if (result.format.isEmpty() || !headReader.canRead()) RaiseUnreadable(path, headReader.errorString());
  }
  const qint64 expected = file.size();
  result.data = file.readAll();
  if (file.error() != QFileDevice::NoError) RaiseUnreadable(path, file.errorString());
  // A file that changed while it was read is not stored in part.
  if (result.data.size() != expected) RaiseUnreadable(path, QStringLiteral("short read"));
  file.close();

  QImageReader::setAllocationLimit(limitMB);
  const qint64 limitBytes = qint64(limitMB) * 1024 * 1024;
  const auto raiseTooLarge = [&](const QSize& size) {
    throw Qel::CError("ERR_EN_IMAGE_TOO_LARGE",
                      {path, Qel::CUnicodeString::FromInt(size.width()), Qel::CUnicodeString::FromInt(size.height()),
                       Qel::CUnicodeString::FromInt(limitMB)});
  };
  if (result.format == "tif") result.format = "tiff";
  if (result.format == "jpg") result.format = "jpeg";
  const QString baseName = QFileInfo(path).completeBaseName();
  if (result.format == "jpeg") {
    QSize size;
    const QString problem = CheckJpegData(result.data, limitBytes, &size);
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > limitBytes) raiseTooLarge(size);
    if (!problem.isEmpty()) RaiseUnreadable(path, problem);
    result.pages.push_back({baseName, 0, size, {}, ReducedJpeg(result.data, size), {}});
    if (previews == TPreviews::Now) result.MakePreviews();
    return result;
  }

  QBuffer buffer(&result.data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, result.format.toLatin1());
  if (!reader.canRead()) RaiseUnreadable(path, reader.errorString());
  const int count = std::max(1, reader.imageCount());
  // Counted before any is decoded: a file of more pages than any file may give is refused whole.
  if (count > MaxImagePages)
    throw Qel::CError("ERR_EN_IMAGE_TOO_MANY_PAGES",
                      {path, Qel::CUnicodeString::FromInt(count), Qel::CUnicodeString::FromInt(MaxImagePages)});
  qint64 kept = 0;
  for (int frame = 0; frame < count; ++frame) {
    if (frame > 0 && !reader.jumpToImage(frame)) RaiseUnreadable(path, reader.errorString());
    const QSize size = reader.size();
    // Refused before decoding, with the numbers a person can act on.
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > limitBytes) raiseTooLarge(size);
    const QImage image = reader.read();
    if (image.isNull()) RaiseUnreadable(path, reader.errorString());
    result.pages.push_back({count == 1 ? baseName : QStringLiteral("%1 (%2)").arg(baseName).arg(frame + 1),
                            frame,
                            image.size(),
                            {},
                            image,
                            {}});
    kept += image.sizeInBytes();
    if (previews == TPreviews::Now || kept > MaxKeptDecodedBytes) result.MakePreviews();
  }
  return result;
}

void CNewImageFile::MakePreviews() {
  for (CPageImage& page : pages) {
    if (page.decoded.isNull()) continue;
    page.preview = MakePagePreview(page.decoded);
    page.decoded = QImage();
  }
}

}  // namespace Image
