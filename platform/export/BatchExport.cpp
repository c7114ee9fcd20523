#include "BatchExport.h"
#include "EngineExport.h"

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
  const CDocumentRowSource rows(documents, std::move(columns));
  const QString written = WriteDataFile(options, rows, path);
  FormsController::MarkDocumentsExported(&batch, documents);
  return written;
}

}  // namespace Export
