#pragma once
// The exporters, made by class name as the rest of the program makes its objects: "FileExporterClass" (the field
// mapper of data and image files, and of the web service, whose mapping is a file's) and "DatabaseExporterClass".
// The settings dialogs use them to get the field mapper, read a database's structure and prepare it; an export
// profile of the database kind writes through the database exporter (ProfileExport.cpp); a file profile calls the
// writers of BatchExport.h itself. An exporter is given its options, opened, asked, and closed, in that order; a
// call out of order is an internal error. What an export writes is the writers' (BatchExport.h, DatabaseExport.h):
// an exporter only passes its options on.

#include "BatchExport.h"
#include "DatabaseExport.h"
#include "FieldMapper.h"

#include <memory>
#include <utility>

namespace Export {

inline constexpr const char* FileExporterClassName = "FileExporterClass";
inline constexpr const char* DatabaseExporterClassName = "DatabaseExporterClass";

class IExporter : public virtual Qel::IObject {
public:
  // callback: none is passed by the settings dialogs; the exporters report failures by raising errors.
  virtual void Open(void* callback) = 0;
  virtual void Close() = 0;
  // The mapper of the options' field mappings for the definition (which must outlive it); needs the options only.
  virtual std::unique_ptr<CFieldMapper> GetFieldMapper(FormsController::IDocumentTemplate* definition) = 0;
};

class IFileExporter : public virtual IExporter {
public:
  // File export options, or the web service's (whose mapping is a file's).
  virtual void SetOptions(FormsController::IExportOptions* options) = 0;
};

class IDatabaseExporter : public virtual IExporter {
public:
  virtual void SetOptions(FormsController::IDatabaseExportOptions* options) = 0;
  // Between Open and Close: the schemas, the tables of the options' schema, the preparation, the export.
  virtual QStringList GetSchemas() = 0;
  virtual CSchema GetTables() = 0;
  virtual CPreparedDatabase PrepareDatabase(FormsController::IDocumentTemplate* definition) = 0;
  virtual int ExportDocuments(FormsController::IBatch& batch,
                              const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents) = 0;
};

// Registers both class names once (the exporters' "library" is part of the program).
void RegisterExporterClasses();
// Made by name with a checked cast; the classes are registered first when they are not yet.
Qel::CPtr<IFileExporter> CreateFileExporter();
Qel::CPtr<IDatabaseExporter> CreateDatabaseExporter();

// Gives the exporter the options, opens it, runs the call with it and closes it (also when the call raises);
// answers what the call answers.
template <class TExporter, class TOptions, class TCall>
auto WithOpenExporter(const Qel::CPtr<TExporter>& exporter, TOptions& options, TCall&& call) {
  exporter->SetOptions(&options);
  exporter->Open(nullptr);
  struct CClose {
    IExporter& exporter;
    ~CClose() { exporter.Close(); }
  } close{*exporter};
  return call(*exporter);
}
// The same with a new database exporter.
template <class TCall>
auto WithDatabaseExporter(FormsController::IDatabaseExportOptions& options, TCall&& call) {
  return WithOpenExporter(CreateDatabaseExporter(), options, std::forward<TCall>(call));
}
// The field mapper of the options' exporter (a database's for database options, else a file's).
std::unique_ptr<CFieldMapper> CreateFieldMapper(FormsController::IExportOptions& options,
                                                FormsController::IDocumentTemplate* definition);

}  // namespace Export
