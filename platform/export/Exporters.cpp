/*
 * Two exporters, one for files and one for databases, hold a set of options and pass them on to
 * the mapper, schema and writing functions. The base keeps the open state and asks the derived
 * class through HasOptions whether options were given, since each class stores its own options
 * type. The database calls need an open exporter; getting a field mapper needs the options alone.
 * Callers get the exporters by class name, and CreateFieldMapper picks one by the type of the
 * options.
 */
#include "Exporters.h"

#include "QelError.h"

using namespace FormsController;

namespace Export {

namespace {

// Options first, then Open, then the calls, then Close: the order every caller keeps.
class CExporterBase : public virtual IExporter {
public:
  void Open(void*) override {
    // A second Open without a Close in between is refused too; the callback is ignored.
    if (!HasOptions() || m_open) Qel::GenerateInternalError();
    m_open = true;
  }
  // Closing an exporter that is not open changes nothing. The options stay, so it can be opened
  // again.
  void Close() override { m_open = false; }

protected:
  virtual bool HasOptions() const = 0;
  // Passing this check also means that m_options is set: Open refuses an exporter without options
  // and SetOptions refuses null, so the calls that use it need no null check.
  void CheckOpen() const {
    if (!m_open) Qel::GenerateInternalError();
  }

private:
  bool m_open = false;
};

class CFileExporter : public CExporterBase, public IFileExporter {
public:
  Qel::CUnicodeString GetClassName() const override { return FileExporterClassName; }
  void SetOptions(IExportOptions* options) override {
    if (!options) Qel::GenerateInternalError();
    m_options = options;
  }
  std::unique_ptr<CFieldMapper> GetFieldMapper(IDocumentTemplate* definition) override {
    if (!m_options) Qel::GenerateInternalError();
    return std::make_unique<CFieldMapper>(definition, *m_options);
  }

protected:
  bool HasOptions() const override { return m_options.Get() != nullptr; }

private:
  Qel::CPtr<IExportOptions> m_options;
};

class CDatabaseExporter : public CExporterBase, public IDatabaseExporter {
public:
  Qel::CUnicodeString GetClassName() const override { return DatabaseExporterClassName; }
  void SetOptions(IDatabaseExportOptions* options) override {
    if (!options) Qel::GenerateInternalError();
    m_options = options;
  }
  std::unique_ptr<CFieldMapper> GetFieldMapper(IDocumentTemplate* definition) override {
    if (!m_options) Qel::GenerateInternalError();
    return std::make_unique<CFieldMapper>(definition, *m_options);
  }
  QStringList GetSchemas() override {
    CheckOpen();
    return ListExportSchemas(m_options->GetConnectionString().Q());
  }
  CSchema GetTables() override {
    CheckOpen();
    return ReadExportTables(m_options->GetConnectionString().Q(), m_options->GetSchema().Q());
  }
  CPreparedDatabase PrepareDatabase(IDocumentTemplate* definition) override {
    CheckOpen();
    return PrepareExportDatabase(*m_options, definition);
  }
  int ExportDocuments(IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents) override {
    CheckOpen();
    return ExportDocumentsToDatabase(*m_options, batch, documents);
  }

protected:
  bool HasOptions() const override { return m_options.Get() != nullptr; }

private:
  Qel::CPtr<IDatabaseExportOptions> m_options;
};

}  // namespace

void RegisterExporterClasses() {
  // Each name is checked by itself, so a repeated call adds just what is missing.
  if (!Qel::IsRegisteredClassName(FileExporterClassName))
    Qel::RegisterCreateObjectFunction(FileExporterClassName,
                                      [] { return static_cast<Qel::IObject*>(new CFileExporter); });
  if (!Qel::IsRegisteredClassName(DatabaseExporterClassName))
    Qel::RegisterCreateObjectFunction(DatabaseExporterClassName,
                                      [] { return static_cast<Qel::IObject*>(new CDatabaseExporter); });
}

Qel::CPtr<IFileExporter> CreateFileExporter() {
  if (!Qel::IsRegisteredClassName(FileExporterClassName)) RegisterExporterClasses();
  return Qel::CreateObject<IFileExporter>(FileExporterClassName);
}

Qel::CPtr<IDatabaseExporter> CreateDatabaseExporter() {
  if (!Qel::IsRegisteredClassName(DatabaseExporterClassName)) RegisterExporterClasses();
  return Qel::CreateObject<IDatabaseExporter>(DatabaseExporterClassName);
}

std::unique_ptr<CFieldMapper> CreateFieldMapper(IExportOptions& options, IDocumentTemplate* definition) {
  // Options of any other type, the web service's included, go to the file exporter. The mapper
  // refers to the options and not to the exporter, which is released here, so the caller must keep
  // the options alive as long as the mapper.
  if (auto* database = dynamic_cast<IDatabaseExportOptions*>(&options)) {
    const Qel::CPtr<IDatabaseExporter> exporter = CreateDatabaseExporter();
    exporter->SetOptions(database);
    return exporter->GetFieldMapper(definition);
  }
  const Qel::CPtr<IFileExporter> exporter = CreateFileExporter();
  exporter->SetOptions(&options);
  return exporter->GetFieldMapper(definition);
}

}  // namespace Export
