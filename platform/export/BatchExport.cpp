#include "BatchExport.h"
#include "EngineExport.h"
#include "FileNaming.h"
#include "ImageTypes.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

namespace Export {

namespace {

void CheckDocuments(FormsController::IBatch& batch,
                    const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) {
  // Documents of another batch are the caller's mistake, found before anything is written.
  for (const auto& document : documents)
    if (!document || document->IsDeleted() || document->GetBatch().Get() != &batch) Qel::GenerateInternalError();
}

QString BatchTypeName(FormsController::IBatch& batch) {
  const auto project = batch.GetProject();
  if (!project) return {};
  const auto types = project->GetBatchTypes();
  for (int i = 0; i < types->GetCount(); ++i)
    if (types->GetAt(i)->GetId() == batch.GetBatchType()) return types->GetAt(i)->GetName().Q();
  return {};
}

Qel::CPtr<Image::IImage> PageImage(const FormsController::IPage& page) {
  const QImage pixels = page.GetImage();
  const auto dpi = [](int dotsPerMeter) { return std::max(1, qRound(dotsPerMeter * 0.0254)); };
  return Image::CreateImage(pixels, dpi(pixels.dotsPerMeterX()), dpi(pixels.dotsPerMeterY()));
}

}  // namespace

CDocumentRowSource::CDocumentRowSource(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                       std::vector<CExportColumn> columns) {
  for (const CExportColumn& column : columns) m_columns << column.name;
  m_rows.reserve(size_t(documents.GetSize()));
  for (const auto& document : documents) {
    QStringList row;
    for (const CExportColumn& column : columns) {
      const Qel::CPtr<FormsController::IFieldValue> value = document->GetFieldValue(column.fieldId);
      row << (value ? value->GetText().Q() : QString());
    }
    m_rows.push_back(std::move(row));
  }
}

QString ExportDocumentData(const FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                           const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                           std::vector<CExportColumn> columns, const QString& path) {
  CheckDocuments(batch, documents);
  const CDocumentRowSource rows(documents, std::move(columns));
  const QString written = WriteDataFile(options, rows, path);
  FormsController::MarkDocumentsExported(&batch, documents);
  return written;
}

QStringList ExportDocumentImages(FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                                 const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                 const QString& folder) {
  CheckDocuments(batch, documents);
  const Qel::CPtr<FormsController::IImageSavingOptions> images = options.GetImageOptions();
  const QString target = QDir::cleanPath(folder.isEmpty() ? images->GetFolder().Q() : folder);
  if (target.isEmpty() || !QFileInfo(target).isDir())
    Qel::ThrowError(Qel::CError("MSG_EXP_FOLDER_MISSING").Param(target));
  QString naming = images->GetFileNaming()->GetTemplate().Q();
  if (naming.trimmed().isEmpty()) naming = Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE").Q();
  const QString extension = images->GetFileExtension(images->GetFormat()).Q();

  CFileNameValues values;
  const auto project = batch.GetProject();
  values.project = project ? project->GetName().Q() : QString();
  values.batch = batch.GetName().Q();
  values.batchType = BatchTypeName(batch);
  // One moment for the whole export, so that its files sort together.
  values.time = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));

  CImageFileSet files(*images, options.GetExistingFileAction());
  for (const auto& document : documents) {
    const auto definition = document->GetTemplate();
    values.definition = definition ? definition->GetName().Q() : QString();
    // Imported documents are named after the file their pages came from.
    values.sourceFile = document->GetName().Q();
    values.fallback = document->GetName().Q();
    const auto ownParameters = document->GetRegistrationParameters();
    const auto batchParameters = batch.GetRegistrationParameters();
    values.registrationValue = [&](const QString& name) {
      QString value = ownParameters ? ownParameters->GetValue(name).Q() : QString();
      if (value.isEmpty() && batchParameters) value = batchParameters->GetValue(name).Q();
      return value;
    };
    std::vector<Qel::CPtr<Image::IImage>> pages;
    const auto documentPages = document->GetPages();
    for (int i = 0; i < documentPages->GetCount(); ++i) pages.push_back(PageImage(*documentPages->GetAt(i)));
    const QString name = ExpandFileNameTemplate(naming, values, false);
    files.Add(pages, target + QLatin1Char('/') + name + QLatin1Char('.') + extension);
  }
  const QStringList written = files.Commit();
  FormsController::MarkDocumentsExported(&batch, documents);
  return written;
}

}  // namespace Export
