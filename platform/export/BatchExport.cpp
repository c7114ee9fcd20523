#include "BatchExport.h"
#include "EngineExport.h"
#include "QelError.h"

namespace Export {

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
  // Documents of another batch are the caller's mistake, found before anything is written.
  for (const auto& document : documents)
    if (!document || document->IsDeleted() || document->GetBatch().Get() != &batch) Qel::GenerateInternalError();
  const CDocumentRowSource rows(documents, std::move(columns));
  const QString written = WriteDataFile(options, rows, path);
  FormsController::MarkDocumentsExported(&batch, documents);
  return written;
}

}  // namespace Export
