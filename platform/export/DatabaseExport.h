#pragma once
// Exporting documents into a database table (SQLite or PostgreSQL through Qt SQL), and what the database
// settings need of the database: its schemas, its tables and the preparation of a table for a definition.
//
// A definition's documents go into one table named after the definition, one row per document: the key column
// (the document's number) and one column per mapped field (FieldMapper.h), and the page images in a binary column
// when the images are stored in the database. A group mapped to a table of its own gets a row there for each of its
// instances (each row of a table, each occurrence of a repeating section), with the document's number and the
// row's number within the document as its keys. Every name reaches a statement only quoted by the export itself (a name
// it cannot quote is refused, naming it); every value only as a bound parameter. The connection string comes from a
// project: only the drivers named here are opened, a password comes from the keyring through the resolver
// (AllowedValuesSource.h) and never from the string.

#include "ExportOptions.h"
#include "FieldMapper.h"

#include <QString>
#include <QStringList>

namespace Export {

// The Qt SQL drivers a database export opens.
bool IsExportDatabaseDriver(const QString& provider);

// Whether the export quotes the name so that it stays one name (not empty, no dot, no control character, not
// looking quoted already, not longer than the database keeps). Another is refused by name.
bool IsQuotableExportName(const QString& driverName, const QString& name);
// The name as one quoted identifier: in double quotes, each double quote in it doubled (both drivers read it so).
QString QuoteExportName(const QString& name);
// Whether the text is one statement: no ';' (nor NUL) outside its quoted names and texts, every quote closed.
bool IsSingleStatement(const QString& statement);

// The schemas of the database in its own order: PostgreSQL's own ones without the system schemas, SQLite "main".
// A failed connection raises an error with the driver's text.
QStringList ListExportSchemas(const QString& connectionString);
// The position of the stored schema among the listed ones, by exact name; -1 when the database no longer has it
// (the caller names it in a warning and selects nothing).
int ReselectSchema(const QStringList& schemas, const QString& stored);

// The tables of the schema with their columns (for the field mapping).
CSchema ReadExportTables(const QString& connectionString, const QString& schema);

// The table a definition's documents go into.
QString ExportTableName(FormsController::IDocumentTemplate* definition);

// What preparing the database did.
struct CPreparedDatabase {
  QString table;
  bool createdTable = false;
  QStringList createdGroupTables;
  // A column of a group's table as "table.column".
  QStringList addedColumns;
};
// Makes the definition's table and the tables of its groups that have one, or adds the columns their mapping needs
// and the tables lack; nothing that exists is dropped or changed. One transaction.
CPreparedDatabase PrepareExportDatabase(FormsController::IDatabaseExportOptions& options,
                                        FormsController::IDocumentTemplate* definition);

// Writes one row per document of the batch into its definition's table (every document has a definition), all
// in one transaction, and only after its commit marks the documents exported. Page images go into the table's image
// column, or (images saved as files) into the image folder, whole before the commit. Any failure (a refused login, a
// missing table or column, a value too long for its column, which names the document and the field) rolls everything
// back, leaves no image file and marks nothing. Answers the rows written.
int ExportDocumentsToDatabase(FormsController::IDatabaseExportOptions& options, FormsController::IBatch& batch,
                              const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);

// From BatchExport.cpp, shared with the file exports. The pages of a document as an export writes them: each
// page's image at its resolution, the regions of the redacted fields (and of everything inside a redacted group or
// table) filled black.
std::vector<Qel::CPtr<Image::IImage>> ExportedPageImages(
    FormsController::IDocument& document,
    const Qel::CArray<Qel::CPtr<FormsController::IPersistentReference>>& redactedFields);
// What ExportedFieldText gives for each (field, format), the document's tree read once.
QStringList ExportedFieldTexts(FormsController::IDocument& document,
                               const std::vector<std::pair<int64_t, QString>>& fields);
// The same with the run's reader of typed values (one for all the run's documents).
QStringList ExportedFieldTexts(FormsController::IDocument& document,
                               const std::vector<std::pair<int64_t, QString>>& fields,
                               FormsController::CTypedValueReader& reader);
// The same within one node of a document's tree (a group's instance): what its own nodes hold.
QStringList ExportedFieldTexts(FormsController::IDocumentNode& node,
                               const std::vector<std::pair<int64_t, QString>>& fields,
                               FormsController::CTypedValueReader& reader);
// The same for the definition this run read for the document (ReadDocumentDefinitions, EngineExport.h), which the
// walk takes rather than asking the project for it again.
QStringList ExportedFieldTexts(FormsController::IDocument& document, FormsController::IDocumentTemplate* definition,
                               const std::vector<std::pair<int64_t, QString>>& fields,
                               FormsController::CTypedValueReader& reader);
// The same for the document's tree the caller holds already (GetDocumentRootNode for the run's definition).
QStringList ExportedFieldTexts(FormsController::IDocument& document, FormsController::IDocumentNode* root,
                               const std::vector<std::pair<int64_t, QString>>& fields,
                               FormsController::CTypedValueReader& reader);
// Checks the documents belong to the batch and fills their service fields, as every export does first.
void PrepareDocumentsForExport(FormsController::IBatch& batch,
                               const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);
// Only the check that the documents belong to the batch; their service fields are the caller's to fill.
void CheckDocumentsOfBatch(FormsController::IBatch& batch,
                           const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);

}  // namespace Export
