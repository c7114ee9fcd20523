#pragma once
// Exporting the field values of a batch's documents to a data file.

#include "DataWriters.h"
#include "EngineObjects.h"

#include <functional>
#include <vector>

namespace Export {

// One column of a data file: its name and the field whose value it holds.
struct CExportColumn {
  QString name;
  int64_t fieldId = 0;
  // Empty: the value as the field holds it; else a date or number export format (ExportFormats.h).
  QString format{};
};

// Appends the fields of a definition's tree that hold a value, in the order of the tree; a field already among
// the columns is not added again.
void AppendDefinitionColumns(FormsController::ITemplateNodes* nodes, std::vector<CExportColumn>& columns);

// What a document's field exports: the values of all its instances in the document's tree, one line each (a table's
// column: a line per row; trailing empty ones left out). A field its definition lacks: the value stored for it.
QString ExportedFieldText(FormsController::IDocument& document, int64_t fieldId);
// The same with every value written in the export format (a value that is no date or number, or is not valid,
// as it stands).
QString ExportedFieldText(FormsController::IDocument& document, int64_t fieldId, const QString& format);
// The same for one value of a run that reads many: the reader keeps each field's data type for the run.
QString ExportedFieldText(FormsController::IDocument& document, int64_t fieldId, const QString& format,
                          FormsController::CTypedValueReader& reader);

// The documents' field values, one row per document in the given order, read when the source is made so that
// the file shows one moment of the batch. A field without a stored value is an empty cell.
class CDocumentRowSource : public IExportRowSource {
public:
  // The rows as the options' data-file format writes them. Format option 11 (TXT, CSV, DBF): a document gives a
  // record per row of the tables (whatever repeats) its columns' fields lie in, the k-th record holding the k-th
  // row of each table, as many as the longest has (at least one, its table cells empty); a field outside tables
  // repeats its value on each. Format option 27 (XML, DBF): values in the file's own types (ECellKind), the
  // columns' export formats not applied.
  CDocumentRowSource(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                     std::vector<CExportColumn> columns, const FormsController::IFileExportOptions& options);
  QStringList GetColumns() const override { return m_columns; }
  int GetRowCount() const override { return int(m_rows.size()); }
  QStringList GetRow(int index) const override { return m_rows.at(size_t(index)); }
  std::vector<ECellKind> GetKinds(int index) const override {
    return m_kinds.empty() ? std::vector<ECellKind>{} : m_kinds.at(size_t(index));
  }
  // The rows of the document (its index among those given), in order.
  std::vector<int> RowsOfDocument(int document) const;

private:
  QStringList m_columns;
  std::vector<QStringList> m_rows;
  std::vector<std::vector<ECellKind>> m_kinds;
  // The first row of each document, and the row count after the last.
  std::vector<int> m_firstRows;
};

// Writes the field values of documents of the batch to a data file (see WriteDataFile) and, only once the file
// is whole, marks those documents exported. A failed export leaves no partial file and marks nothing. Answers
// the path written.
QString ExportDocumentData(const FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                           const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                           std::vector<CExportColumn> columns, const QString& path);

// Writes the field values of documents of the batch into data files in the options' folder (or `folder` when
// given), each named by the options' file-name template (empty: the definition tag) plus the format's
// extension; "\" in the template makes subfolders, and subfolder per batch (1) puts the files in a folder named
// after the batch. File grouping 1 gives each document a file of its own (a name given twice gets a suffix);
// otherwise the documents whose names come out the same share one file, in their order. The existing-file
// action holds for each file. Every file is written whole under a temporary name first; only when all are
// complete are they put in place and the documents marked exported. A failure leaves no file of this export
// and no folder it made, and marks nothing. Answers the files written. With the ask action each file there is
// asked about (AskExistingFile); the documents of a file the answer leaves as it was are neither written nor marked,
// and are added to `skipped` when given.
QStringList ExportBatchData(const FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                            const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                            std::vector<CExportColumn> columns, const QString& folder = {},
                            Qel::CArray<Qel::CPtr<FormsController::IDocument>>* skipped = nullptr);

// The languages of a searchable PDF's text are kept by engine name ("English" for English (United States), the
// language library's names for the rest); an unknown name is 0.
uint16_t SearchableLanguageId(const QString& engineName);
QString SearchableLanguageName(uint16_t id);

// Writes the page images of documents of the batch in the options' image settings (format, page grouping,
// resolution, quality) into the folder (empty: the image options' folder), one file or one file per page for
// each document, named by the image naming template (empty: the definition's name, else the document's);
// "\" in it makes subfolders, and subfolder per batch (1) puts the files in a folder named after the batch. With
// the image options' file grouping, documents whose names come out the same share one file (multi-page formats).
// Only once every file of every document is whole are they put in place and the documents marked exported;
// a failed export (a full disk too) leaves no file of its own and marks nothing. Answers the files written.
QStringList ExportDocumentImages(FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                                 const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                 const QString& folder);

// Names documents' image files (no extension, no folder) by naming options: the template expanded without folder
// levels (a value that names nothing gives the document's name); empty when the template is empty, where the
// caller names the file itself. The time tag gives one moment for every name.
std::function<QString(FormsController::IDocument&)> DocumentFileNamer(FormsController::IFileNamingOptions& naming,
                                                                      FormsController::IBatch& batch);

}  // namespace Export
