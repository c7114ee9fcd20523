#include "ProfileExport.h"

#include "FieldMapper.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QDir>
#include <QStandardPaths>

#include <map>
#include <unordered_set>

using namespace FormsController;

namespace Export {

namespace {

std::map<int, TProfileRunner>& ProfileRunners() {
  static std::map<int, TProfileRunner> runners;
  return runners;
}

int RunFileKind(IExportOptions& profile, IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                IDocumentTemplate* definition, const QString& baseFolder) {
  auto* file = dynamic_cast<IFileExportOptions*>(&profile);
  if (!file) Qel::GenerateInternalError();
  return RunFileProfile(*file, batch, documents, definition, baseFolder);
}

}  // namespace

void RegisterProfileRunner(int kind, TProfileRunner runner) { ProfileRunners()[kind] = std::move(runner); }

TProfileRunner FindProfileRunner(int kind) {
  const auto it = ProfileRunners().find(kind);
  if (it != ProfileRunners().end() && it->second) return it->second;
  if (kind == EK_File) return RunFileKind;
  return {};
}

namespace {
thread_local CProfileReportScope* g_reportScope = nullptr;
}

CProfileReportScope::CProfileReportScope(std::function<void(const QString& line)> sink)
    : m_sink(std::move(sink)), m_outer(g_reportScope) {
  g_reportScope = this;
}

CProfileReportScope::~CProfileReportScope() { g_reportScope = m_outer; }

void ReportFromProfile(const QString& line) {
  if (g_reportScope && g_reportScope->m_sink) g_reportScope->m_sink(line);
}

bool IsErroneousForExport(const IDocument& document) {
  return !document.IsAssembled() || !document.IsRecognized() || document.HasRuleErrors() ||
         document.HasFormatErrors();
}

bool ProfileTakesDocument(const IExportOptions& profile, const IDocument& document) {
  switch (profile.GetAllowedDocuments()) {
  case 1:
    return IsErroneousForExport(document);
  case 2:
    return true;
  default:
    // A stored value out of range takes what 0 takes: the safe reading never exports an erroneous document.
    return !IsErroneousForExport(document);
  }
}

QString ResolveExportFolder(const QString& folder, const QString& baseFolder) {
  if (!folder.isEmpty() && !QDir::isRelativePath(folder)) return QDir::cleanPath(folder);
  const QString base = baseFolder.isEmpty() || QDir::isRelativePath(baseFolder)
                           ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                           : baseFolder;
  return QDir::cleanPath(QDir(base).filePath(folder));
}

std::vector<CExportColumn> ColumnsOfDefinitions(IExportOptions& options,
                                                const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<CExportColumn> columns;
  std::unordered_set<int64_t> definitions, fields;
  for (const Qel::CPtr<IDocument>& document : documents) {
    const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
    if (!definition || !definitions.insert(definition->GetId()).second) continue;
    for (CExportColumn& column : MappedColumns(options, definition.Get()))
      if (fields.insert(column.fieldId).second) columns.push_back(std::move(column));
  }
  return columns;
}

int RunFileProfile(IFileExportOptions& profile, IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                   IDocumentTemplate* definition, const QString& baseFolder) {
  if (documents.IsEmpty()) return 0;
  const QString folder = ResolveExportFolder(profile.GetFolder().Q(), baseFolder);
  // An export with the batch's settings asks nothing: a folder that is not there is made.
  if (!QDir().mkpath(folder)) Qel::ThrowError(Qel::CError("MSG_SH_CANT_CREATE_EXPORT_FOLDER", {folder}));
  int exported = 0;
  // Documents without a definition have no fields: they get no data file. Those whose data file the user left as
  // it was get no page images either.
  Qel::CArray<Qel::CPtr<IDocument>> taken = documents;
  if (profile.ExportsData() && definition) {
    std::vector<CExportColumn> columns = MappedColumns(profile, definition);
    Qel::CArray<Qel::CPtr<IDocument>> skipped;
    ExportBatchData(profile, batch, documents, std::move(columns), folder, &skipped);
    if (!skipped.IsEmpty()) {
      taken.clear();
      for (const Qel::CPtr<IDocument>& document : documents)
        if (std::none_of(skipped.begin(), skipped.end(),
                         [&](const Qel::CPtr<IDocument>& other) { return other.Get() == document.Get(); }))
          taken.Add(document);
    }
    exported = int(taken.GetSize());
  }
  if (profile.ExportsImages() && !taken.IsEmpty()) {
    ExportDocumentImages(profile, batch, taken, folder);
    exported = int(taken.GetSize());
  }
  return exported;
}

CBatchSettingsPlan PlanBatchSettingsExport(const Qel::CArray<Qel::CPtr<IDocument>>& documents, IExportOptions* typeData,
                                           IExportOptions* typeUnrecognised) {
  CBatchSettingsPlan plan;
  // The documents of each definition, in the order their definitions first appear.
  std::vector<std::pair<Qel::CPtr<IDocumentTemplate>, Qel::CArray<Qel::CPtr<IDocument>>>> groups;
  Qel::CArray<Qel::CPtr<IDocument>> undefined;
  for (const Qel::CPtr<IDocument>& document : documents) {
    const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
    if (!definition) {
      undefined.Add(document);
      continue;
    }
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& group) { return group.first->GetId() == definition->GetId(); });
    if (it == groups.end()) it = groups.insert(groups.end(), {definition, {}});
    it->second.Add(document);
  }
  std::unordered_set<const IDocument*> taken;
  const auto add = [&](const Qel::CPtr<IExportOptions>& profile, const Qel::CPtr<IDocumentTemplate>& definition,
                       const Qel::CArray<Qel::CPtr<IDocument>>& group) {
    if (!profile || !profile->IsEnabled()) return;
    CProfileRun run{profile, definition, {}};
    for (const Qel::CPtr<IDocument>& document : group)
      if (ProfileTakesDocument(*profile, *document)) {
        run.documents.Add(document);
        taken.insert(document.Get());
      }
    if (!run.documents.IsEmpty()) plan.runs.push_back(std::move(run));
  };
  for (const auto& [definition, group] : groups) {
    const Qel::CPtr<IExportProfiles> profiles = definition->GetExportProfiles();
    bool any = false;
    for (int i = 0; profiles && i < profiles->GetCount(); ++i) {
      const Qel::CPtr<IExportOptions> profile = profiles->GetAt(i);
      if (!profile || !profile->IsEnabled()) continue;
      any = true;
      add(profile, definition, group);
    }
    if (!any && typeData) add(Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*typeData)), definition, group);
  }
  if (typeUnrecognised && !undefined.IsEmpty()) {
    // Documents of no definition are not checked for errors: every one of them is unrecognised.
    const auto profile = Qel::CheckedCast<IExportOptions>(Qel::DuplicateObject(*typeUnrecognised));
    if (profile->IsEnabled()) {
      plan.runs.push_back({profile, {}, undefined});
      for (const Qel::CPtr<IDocument>& document : undefined) taken.insert(document.Get());
    }
  }
  for (const Qel::CPtr<IDocument>& document : documents)
    if (!taken.count(document.Get())) plan.left.Add(document);
  return plan;
}

Qel::CPtr<IBatchType> BatchTypeOf(IBatch& batch) {
  const Qel::CPtr<IProject> project = batch.GetProject();
  if (!project) return {};
  if (const int64_t id = batch.GetBatchType(); id != 0)
    if (const Qel::CPtr<IBatchTypes> types = project->GetBatchTypes())
      if (Qel::CPtr<IBatchType> type = types->FindById(id)) return type;
  const Qel::CPtr<IProjectProperties> properties = project->GetProjectProperties();
  return properties ? properties->GetDefaultBatchType() : Qel::CPtr<IBatchType>();
}

}  // namespace Export
