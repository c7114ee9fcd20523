// Page image operations: turning, mirroring and recolouring page images, and giving them another resolution. The
// page gets a new image row (single image, same format where that keeps the pixels exactly) and preview in one
// transaction; the old row stays, so that the undo step only names it again and the bytes come back as they were.

#include "EngineModel.h"
#include "ImageImport.h"
#include "PagePreview.h"
#include "TiffCodec.h"

#include "QelError.h"

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QtEndian>
#include <cmath>
#include <cstring>
#include <set>

namespace FormsController {

// ---- the store

CPageImageRow CSqlProjectStore::LoadPageImageRow(int64_t pageId) {
  QSqlQuery q = Exec(
      "SELECT p.image_id, i.format, p.frame, p.width, p.height, p.preview FROM qv_pages p "
      "JOIN qv_images i ON i.id = p.image_id WHERE p.id = ?",
      {qlonglong(pageId)});
  if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
  CPageImageRow row;
  row.pageId = pageId;
  row.imageId = q.value(0).toLongLong();
  row.format = q.value(1).toString();
  row.frame = q.value(2).toInt();
  row.size = QSize(q.value(3).toInt(), q.value(4).toInt());
  row.preview = q.value(5).toByteArray();
  return row;
}

std::vector<CPageRow> CSqlProjectStore::SetPageImages(const std::vector<CPageImageRow>& pages) {
  std::vector<CPageRow> rows;
  std::vector<int64_t> pageIds;
  for (const CPageImageRow& page : pages) pageIds.push_back(page.pageId);
  const CContentHold hold(*this, 'p', pageIds);
  CTransaction t(*this);
  for (const CPageImageRow& page : pages) {
    QSqlQuery old = Exec("SELECT i.source_name FROM qv_pages p JOIN qv_images i ON i.id = p.image_id WHERE p.id = ?",
                         {qlonglong(page.pageId)});
    if (!old.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    const QString sourceName = old.value(0).toString();
    old.finish();
    int64_t imageId = page.imageId;
    if (imageId == 0) {
      CheckImageToStore(page.data, sourceName);
      imageId = InsertReturningKey("INSERT INTO qv_images (format, source_name, data) VALUES (?, ?, ?)",
                                   {page.format, sourceName, page.data});
    }
    Exec(
        "UPDATE qv_pages SET image_id = ?, frame = ?, width = ?, height = ?, preview = ?, "
        "change_stamp = change_stamp + 1 WHERE id = ?",
        {qlonglong(imageId), page.frame, page.size.width(), page.size.height(),
         page.preview.isEmpty() ? QVariant(QMetaType(QMetaType::QByteArray)) : QVariant(page.preview),
         qlonglong(page.pageId)});
    QSqlQuery q = Exec(
        "SELECT p.document_id, p.name, i.format, p.change_stamp FROM qv_pages p JOIN qv_images i ON i.id = p.image_id "
        "WHERE p.id = ?",
        {qlonglong(page.pageId)});
    if (!q.next()) throw Qel::CError("ERR_EN_OBJECT_DELETED");
    rows.push_back({page.pageId, q.value(0).toLongLong(), q.value(1).toString(), imageId, page.frame,
                    q.value(2).toString(), page.size, q.value(3).toLongLong()});
  }
  t.Commit();
  return rows;
}

namespace {

// ---- resolutions as the stored bytes give them

constexpr double PageImageMetersPerInch = 0.0254;

int PageImageDpiOfDpm(double dotsPerMeter) { return int(std::lround(dotsPerMeter * PageImageMetersPerInch)); }

// The pHYs chunk before the image data; pixels per metre.
QSize PngResolution(const QByteArray& data) {
  qsizetype at = 8;
  while (at + 12 <= data.size()) {
    const quint32 length = qFromBigEndian<quint32>(data.constData() + at);
    const QByteArray type = data.mid(at + 4, 4);
    if (type == "IDAT" || length > quint32(data.size())) break;
    if (type == "pHYs" && length >= 9 && at + 8 + 9 <= data.size()) {
      const char* p = data.constData() + at + 8;
      if (p[8] != 1) return {};
      return QSize(PageImageDpiOfDpm(qFromBigEndian<quint32>(p)), PageImageDpiOfDpm(qFromBigEndian<quint32>(p + 4)));
    }
    at += 12 + qsizetype(length);
  }
  return {};
}

// Where a JFIF header keeps the density: the offset of its unit byte, or -1.
qsizetype JfifDensityOffset(const QByteArray& data) {
  if (data.size() < 20 || uchar(data[0]) != 0xFF || uchar(data[1]) != 0xD8 || uchar(data[2]) != 0xFF ||
      uchar(data[3]) != 0xE0 || data.mid(6, 5) != QByteArray("JFIF\0", 5))
    return -1;
  return 13;
}

QSize JpegResolution(const QByteArray& data) {
  const qsizetype at = JfifDensityOffset(data);
  if (at < 0) return {};
  const int unit = data[at];
  const int x = qFromBigEndian<quint16>(data.constData() + at + 1),
            y = qFromBigEndian<quint16>(data.constData() + at + 3);
  if (unit == 1) return QSize(x, y);
  if (unit == 2) return QSize(int(std::lround(x * 2.54)), int(std::lround(y * 2.54)));
  return {};
}

QSize StoredResolution(const QByteArray& data, const QString& format, int frame) {
  if (format == QLatin1String("tiff")) return Image::ReadTiffResolution(data, frame);
  if (format == QLatin1String("png")) return PngResolution(data);
  if (format == QLatin1String("jpeg")) return JpegResolution(data);
  return {};
}

// ---- writing a page image

// One page's pixels in a TIFF of its own (Image::EncodeStoredTiffPage).
QByteArray EncodePageTiff(const QImage& image, QSize dpi) {
  QString error;
  QByteArray bytes = Image::EncodeStoredTiffPage(image, dpi, error);
  if (bytes.isEmpty()) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {QStringLiteral("tiff"), error});
  return bytes;
}

QByteArray EncodePagePng(QImage image, QSize dpi) {
  // Without a resolution the file gets none (the writer leaves pHYs out).
  image.setDotsPerMeterX(dpi.width() > 0 ? int(std::lround(dpi.width() / PageImageMetersPerInch)) : 0);
  image.setDotsPerMeterY(dpi.height() > 0 ? int(std::lround(dpi.height() / PageImageMetersPerInch)) : 0);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, "png");
  if (!writer.write(image)) throw Qel::CError("ERR_EN_CANT_SAVE_IMAGE", {QStringLiteral("png"), writer.errorString()});
  return bytes;
}

// A page's new image: TIFF pages stay TIFF, every other page becomes a PNG (both keep every pixel).
CPageImageRow EncodePageImage(int64_t pageId, const QString& format, const QImage& image, QSize dpi) {
  CPageImageRow row;
  row.pageId = pageId;
  row.format = format == QLatin1String("tiff") ? format : QStringLiteral("png");
  row.data = row.format == QLatin1String("tiff") ? EncodePageTiff(image, dpi) : EncodePagePng(image, dpi);
  row.size = image.size();
  row.preview = ::Image::MakePagePreview(image);
  return row;
}

// ---- pixels

QImage TurnPageImage(const QImage& image, int degrees) {
  // Black-and-white pages are turned as bytes and made black-and-white again, so no grey comes in.
  const bool mono = image.depth() == 1;
  const QImage source = mono ? image.convertToFormat(QImage::Format_Grayscale8) : image;
  QImage turned = source.transformed(QTransform().rotate(degrees), Qt::FastTransformation);
  if (mono) turned = turned.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
  return turned;
}

QImage TransformPixels(const QImage& image, int transformation) {
  switch (transformation) {
  case PIT_RotateClockwise:
    return TurnPageImage(image, 90);
  case PIT_RotateCounterClockwise:
    return TurnPageImage(image, 270);
  case PIT_RotateUpsideDown:
    return image.mirrored(true, true);
  case PIT_MirrorLeftRight:
    return image.mirrored(true, false);
  case PIT_MirrorTopBottom:
    return image.mirrored(false, true);
  case PIT_InvertColors: {
    QImage inverted = image.depth() == 1 ? image.convertToFormat(QImage::Format_Grayscale8) : image;
    inverted.invertPixels();
    return image.depth() == 1 ? inverted.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly)
                              : inverted;
  }
  case PIT_MakeBlackAndWhite:
    return image.depth() == 1 ? image
                              : image.convertToFormat(QImage::Format_Grayscale8)
                                    .convertToFormat(QImage::Format_Mono, Qt::ThresholdDither | Qt::MonoOnly);
  default:
    Qel::GenerateInternalError();
  }
}

// ---- undo

// Names the pages' earlier images again, and records the way back.
// Pages of one batch: that batch's stack (a test batch keeps its own); of several: the project's.
int64_t UndoBatchOfPages(const std::vector<Qel::CPtr<CPage>>& pages) {
  const int64_t first = pages.empty() ? 0 : BatchIdOf(pages.front().Get());
  for (const Qel::CPtr<CPage>& page : pages)
    if (BatchIdOf(page.Get()) != first) return 0;
  return first;
}

class CPageImagesUndoEvent : public IUndoEvent {
public:
  CPageImagesUndoEvent(CProjectContext* context, std::vector<Qel::CPtr<CPage>> pages, std::vector<CPageImageRow> rows)
      : m_context(context), m_pages(std::move(pages)), m_rows(std::move(rows)) {
    for (const CPageImageRow& row : m_rows) m_images.push_back(row.imageId);
    // The earlier images must outlive whatever is deleted meanwhile.
    m_context->Store().HoldImages(m_images);
  }
  ~CPageImagesUndoEvent() override {
    if (m_context->IsOpen()) m_context->Store().ReleaseImages(m_images);
  }
  void Execute() override {
    if (!m_context->IsOpen()) return;
    IProjectStore& store = m_context->Store();
    std::vector<Qel::CPtr<CPage>> pages;
    std::vector<CPageImageRow> back, current;
    for (size_t i = 0; i < m_pages.size(); ++i) {
      if (m_pages[i]->IsDeleted()) continue;
      pages.push_back(m_pages[i]);
      back.push_back(m_rows[i]);
      current.push_back(store.LoadPageImageRow(m_rows[i].pageId));
    }
    if (pages.empty()) return;
    const std::vector<CPageRow> rows = store.SetPageImages(back);
    for (size_t i = 0; i < pages.size(); ++i) pages[i]->ImageReplaced(rows[i]);
    const int64_t batch = UndoBatchOfPages(pages);
    RecordUndo(
        *m_context, batch,
        Qel::CPtr<IUndoEvent>(new CPageImagesUndoEvent(m_context.Get(), std::move(pages), std::move(current))).Get());
  }
  bool Merge(IUndoEvent*, bool, Qel::CPtr<IUndoEvent>&) override { return false; }

private:
  Qel::CPtr<CProjectContext> m_context;
  std::vector<Qel::CPtr<CPage>> m_pages;
  std::vector<CPageImageRow> m_rows;
  std::vector<int64_t> m_images;
};

void CheckPageWritable(CPage* page) {
  page->CheckCanWrite();
  for (ISharedObject* object : {static_cast<ISharedObject*>(page), static_cast<ISharedObject*>(page->Document())})
    if (object && object->IsLocked() && !object->IsLockedByCaller())
      throw Qel::CError("ERR_EN_OBJECT_LOCKED", {page->GetName()});
}

// Writes the pages' new images in one transaction and one undo step.
void ReplacePageImages(CProjectContext* context, const std::vector<Qel::CPtr<CPage>>& pages,
                       const std::vector<CPageImageRow>& images) {
  IProjectStore& store = context->Store();
  std::vector<CPageImageRow> before;
  for (const Qel::CPtr<CPage>& page : pages) before.push_back(store.LoadPageImageRow(page->GetId()));
  const std::vector<CPageRow> rows = store.SetPageImages(images);
  for (size_t i = 0; i < pages.size(); ++i) pages[i]->ImageReplaced(rows[i]);
  RecordUndo(*context, UndoBatchOfPages(pages),
             Qel::CPtr<IUndoEvent>(new CPageImagesUndoEvent(context, pages, std::move(before))).Get());
}

}  // namespace

// ---- the page and the batch

QSize CPage::GetResolution() const {
  CheckAlive();
  return StoredResolution(GetImageData(), m_row.format, m_row.frame);
}

void CPage::SetResolution(int dpi) {
  CheckAlive();
  if (!IsUIThread() || dpi < 72 || dpi > 1200) Qel::GenerateInternalError();
  CheckPageWritable(this);
  const QByteArray data = GetImageData();
  if (StoredResolution(data, m_row.format, m_row.frame) == QSize(dpi, dpi)) return;
  CPageImageRow row;
  const qsizetype jfif = m_row.format == QLatin1String("jpeg") ? JfifDensityOffset(data) : -1;
  if (jfif >= 0) {
    // A JPEG keeps its compressed pixels: only the density in its header changes.
    row.pageId = m_row.id;
    row.format = m_row.format;
    row.data = data;
    row.data[jfif] = 1;
    qToBigEndian<quint16>(quint16(dpi), row.data.data() + jfif + 1);
    qToBigEndian<quint16>(quint16(dpi), row.data.data() + jfif + 3);
    row.frame = 0;
    row.size = m_row.size;
    row.preview = m_context->Store().LoadPreview(m_row.id);
  } else {
    row = EncodePageImage(m_row.id, m_row.format, DecodeImage(data), QSize(dpi, dpi));
  }
  ReplacePageImages(m_context.Get(), {Qel::CPtr<CPage>(this)}, {row});
}

void CPage::ImageReplaced(const CPageRow& row) {
  m_row.imageId = row.imageId;
  m_row.frame = row.frame;
  m_row.format = row.format;
  m_row.size = row.size;
  m_row.changeStamp = row.changeStamp;
  if (m_document) m_document->Pages()->Notifier().FireChangedOne(m_document->Pages(), Qel::CPtr<IPage>(this));
}

bool CBatch::TransformPageImages(int transformation, const Qel::CArray<Qel::CPtr<IPage>>& pages,
                                 IBatchProcessCallback* progress) {
  CheckAlive();
  if (!IsUIThread() || transformation < PIT_RotateClockwise || transformation > PIT_MirrorTopBottom || pages.empty())
    Qel::GenerateInternalError();
  // A page chosen twice (with its document and on its own) is changed once.
  std::vector<Qel::CPtr<CPage>> own;
  std::set<int64_t> seen;
  for (const Qel::CPtr<IPage>& p : pages) {
    auto* page = dynamic_cast<CPage*>(p.Get());
    if (!page || page->Context() != m_context.Get()) Qel::GenerateInternalError();
    CheckPageWritable(page);
    if (seen.insert(page->GetId()).second) own.push_back(Qel::CPtr<CPage>(page));
  }
  if (progress) {
    if (progress->IsAborted(this)) return false;
    progress->OnRunStarted(this);
  }
  const auto finished = qScopeGuard([&] {
    if (progress) progress->OnRunFinished(this);
  });
  std::vector<CPageImageRow> images;
  for (size_t i = 0; i < own.size(); ++i) {
    CPage* page = own[i].Get();
    if (progress) {
      // Nothing is written until every page is ready: a cancel leaves every image as it was.
      if (progress->IsAborted(this)) return false;
      progress->OnItemStarted(page, page->GetName(), int(i), int(own.size() - i));
    }
    const QByteArray data = page->GetImageData();
    const QImage image = page->DecodeImage(data);
    QSize dpi = StoredResolution(data, page->Row().format, page->Row().frame);
    if (transformation == PIT_RotateClockwise || transformation == PIT_RotateCounterClockwise) dpi.transpose();
    images.push_back(EncodePageImage(page->GetId(), page->Row().format, TransformPixels(image, transformation), dpi));
  }
  ReplacePageImages(m_context.Get(), own, images);
  if (progress)
    for (const Qel::CPtr<CPage>& page : own) progress->OnItemFinished(page.Get());
  return true;
}

// ---- page template images (Definitions.cpp keeps the rows; the pixels are worked on as for batch pages)

QImage TransformTemplateImagePixels(const QImage& image, int transformation) {
  return TransformPixels(image, transformation);
}

QSize TemplateImageResolution(const QByteArray& data, const QString& format, int frame) {
  return StoredResolution(data, format, frame);
}

CNewImageFile EncodeTemplateImage(const QString& format, const QImage& image, QSize dpi) {
  const CPageImageRow row = EncodePageImage(0, format, image, dpi);
  CNewImageFile file;
  file.data = row.data;
  file.format = row.format;
  // Made here, not read from a file: no source name, but never a null one (the column takes none).
  file.sourceName = QStringLiteral("");
  CNewImageFile::CPageImage page;
  page.frame = 0;
  page.size = image.size();
  file.pages.push_back(page);
  return file;
}

}  // namespace FormsController
