/*
 * Turns a batch's documents into a plan of export runs and carries the plan out. Planning groups
 * documents by definition, pairs each group with the profiles that take it and keeps what nothing
 * takes in a separate list. Running walks the plan in order, looks up a runner by the profile's
 * kind and hands it the documents. Runners report lines through a thread-bound scope that the run
 * opens around each profile, while marks and counts live in a run scope that must exist before the
 * first runner starts. Failures of one profile go to the watcher and the next profile still runs,
 * unless the error is internal or the watcher ends the run.
 */
#include "ProfileExport.h"

#include "EngineExport.h"
#include "ExportLedger.h"
#include "Exporters.h"
#include "FieldMapper.h"
#include "ScriptExport.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QDir>
#include <QStandardPaths>

#include <map>
#include <unordered_set>

using namespace FormsController;

namespace Export {

namespace {

// The map is built on first use, so a registration made during static initialisation of another
// unit already finds it.
std::map<int, TProfileRunner>& ProfileRunners() {
  static std::map<int, TProfileRunner> runners;
  return runners;
}

// The kind number picked this runner, but only the cast proves the object is a file profile. A
// mismatch raises an internal error, which RunExportPlan passes on instead of counting it as a
// failed profile.
int RunFileKind(IExportOptions& profile, IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                IDocumentTemplate* definition, const QString& baseFolder) {
  auto* file = dynamic_cast<IFileExportOptions*>(&profile);
  if (!file) Qel::GenerateInternalError();
  return RunFileProfile(*file, batch, documents, definition, baseFolder);
}

// The definition and base folder stay unnamed because a database target uses neither; they are
// there to fit TProfileRunner.
int RunDatabaseKind(IExportOptions& profile, IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                    IDocumentTemplate*, const QString&) {
  auto* database = dynamic_cast<IDatabaseExportOptions*>(&profile);
  if (!database) Qel::GenerateInternalError();
  return WithDatabaseExporter(*database, [&](IDatabaseExporter& db) { return db.ExportDocuments(batch, documents); });
}

int RunScriptKind(IExportOptions& profile, IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                  IDocumentTemplate* definition, const QString&) {
  auto* script = dynamic_cast<IScriptExportOptions*>(&profile);
  if (!script) Qel::GenerateInternalError();
  // Every document passed the script (a failure raises and marks none); what it reported goes to the run.
  for (const QString& line : ExportDocumentsByScript(*script, batch, documents, definition)) ReportFromProfile(line);
  return int(documents.GetSize());
}

}  // namespace

void RegisterProfileRunner(int kind, TProfileRunner runner) { ProfileRunners()[kind] = std::move(runner); }

// A registered runner comes before the built-in one, so registering EK_File replaces RunFileKind.
// An empty function registered for a kind counts as none and falls through to the switch. The
// empty result for an unknown kind must be tested before it is called, as RunExportPlan does.
TProfileRunner FindProfileRunner(int kind) {
  const auto it = ProfileRunners().find(kind);
  if (it != ProfileRunners().end() && it->second) return it->second;
  switch (kind) {
  case EK_File:
    return RunFileKind;
  case EK_Database:
    return RunDatabaseKind;
  case EK_Script:
    return RunScriptKind;
  default:
    return {};
  }
}

namespace {
// One chain of scopes per thread: a line reported from a thread that opened no scope finds null
// here and is dropped.
thread_local CProfileReportScope* g_reportScope = nullptr;
}

// Scopes nest like a stack: each remembers the one it covers and becomes the current one. They
// must therefore be destroyed on the same thread in reverse order, which a local variable gives.
CProfileReportScope::CProfileReportScope(std::function<void(const QString& line)> sink)
    : m_sink(std::move(sink)), m_outer(g_reportScope) {
  g_reportScope = this;
}

CProfileReportScope::~CProfileReportScope() { g_reportScope = m_outer; }

void ReportFromProfile(const QString& line) {
  // Only the innermost scope is asked. If its sink is empty the line is dropped, not passed to the
  // outer scope.
  if (g_reportScope && g_reportScope->m_sink) g_reportScope->m_sink(line);
}

// One condition is enough, and format errors count as well as rule errors.
bool IsErroneousForExport(const IDocument& document) {
  return !document.IsAssembled() || !document.IsRecognized() || document.HasRuleErrors() || document.HasFormatErrors();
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

// "out" with base "/data" gives "/data/out", and an empty folder gives "/data" itself. An absolute
// folder ignores the base.
QString ResolveExportFolder(const QString& folder, const QString& baseFolder) {
  if (!folder.isEmpty() && !QDir::isRelativePath(folder)) return QDir::cleanPath(folder);
  // A relative base is treated like a missing one, so the result never depends on the process's
  // working directory.
  const QString base = baseFolder.isEmpty() || QDir::isRelativePath(baseFolder)
                           ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                           : baseFolder;
  return QDir::cleanPath(QDir(base).filePath(folder));
}

// Columns are merged by field id and the first definition met wins. If one definition maps fields
// 1 and 2 and the next maps 2 and 3, the result is 1, 2, 3, with the column for 2 as the first
// definition gave it.
std::vector<CExportColumn> ColumnsOfDefinitions(IExportOptions& options,
                                                const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<CExportColumn> columns;
  std::unordered_set<int64_t> definitions, fields;
  for (const Qel::CPtr<IDocument>& document : documents) {
    const Qel::CPtr<IDocumentTemplate> definition = document->GetTemplate();
    // Many documents share a definition; the failed insert skips its columns after the first time.
    if (!definition || !definitions.insert(definition->GetId()).second) continue;
    for (CExportColumn& column : MappedColumns(options, definition.Get()))
      if (fields.insert(column.fieldId).second) columns.push_back(std::move(column));
  }
  return columns;
}

// The data file is written first, because what it skips decides which documents get images. With
// five documents, one without a definition and one skipped, a data-only profile counts three; with
// images as well it counts four, since the one without a definition still gets its pages.
int RunFileProfile(IFileExportOptions& profile, IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                   IDocumentTemplate* definition, const QString& baseFolder) {
  // Returns before the folder is made, so an empty call leaves nothing on disk.
  if (documents.IsEmpty()) return 0;
  const QString folder = ResolveExportFolder(profile.GetFolder().Q(), baseFolder);
  // An export with the batch's settings asks nothing: a folder that is not there is made.
  if (!QDir().mkpath(folder)) Qel::ThrowError(Qel::CError("MSG_SH_CANT_CREATE_EXPORT_FOLDER", {folder}));
  int exported = 0;
  // Documents without a definition have no fields: they get no data file. Those whose data file the user left as
  // it was get no page images either.
  Qel::CArray<Qel::CPtr<IDocument>> taken = documents;
  if (profile.ExportsData()) {
    Qel::CArray<Qel::CPtr<IDocument>> defined, skipped;
    for (const Qel::CPtr<IDocument>& document : documents)
      if (definition || document->GetTemplate()) defined.Add(document);
    if (!defined.IsEmpty()) {
      // A given definition sets the columns for all documents; otherwise they are merged from the
      // documents' own definitions.
      std::vector<CExportColumn> columns =
          definition ? MappedColumns(profile, definition) : ColumnsOfDefinitions(profile, defined);
      ExportBatchData(profile, batch, defined, std::move(columns), folder, &skipped);
    }
    // What goes on: the documents of the data file, and without one (no fields) those the images still take.
    taken.clear();
    for (const Qel::CPtr<IDocument>& document : documents) {
      const bool written =
          std::any_of(defined.begin(), defined.end(), [&](const auto& d) { return d.Get() == document.Get(); });
      const bool left =
          std::any_of(skipped.begin(), skipped.end(), [&](const auto& d) { return d.Get() == document.Get(); });
      // A document of the data file goes on unless it was skipped; one that was not in it goes on
      // only for its images.
      if (written ? !left : profile.ExportsImages()) taken.Add(document);
    }
    exported = int(taken.GetSize());
  }
  if (profile.ExportsImages() && !taken.IsEmpty()) {
    ExportDocumentImages(profile, batch, taken, folder);
    exported = int(taken.GetSize());
  }
  return exported;
}

// A document may land in several runs, one for each enabled profile that takes it, and lands in
// plan.left only when none did. The fields withoutDefinition and exportedWhenChosen are not set
// here; they are the caller's to fill.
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
    // Definitions are compared by id, not by pointer, so two objects for the same definition share
    // a group. The linear search keeps the order of first appearance, which becomes the order of
    // the runs.
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const auto& group) { return group.first->GetId() == definition->GetId(); });
    if (it == groups.end()) it = groups.insert(groups.end(), {definition, {}});
    it->second.Add(document);
  }
  std::unordered_set<const IDocument*> taken;
  // Adds a run only if the profile takes at least one document, so the step count the watcher sees
  // has no empty runs.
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
      // Set once an enabled profile exists, even if it takes no document. The type's settings then
      // stay unused for this definition, and documents its profiles refuse end up in plan.left.
      any = true;
      add(profile, definition, group);
    }
    // Each definition gets its own copy of the type's settings, so runs of different definitions
    // do not share one options object.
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

CBatchSettingsPlan PlanBatchSettingsExport(IBatch& batch, const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                           IExportOptions* fallbackData) {
  const Qel::CPtr<IBatchType> type = BatchTypeOf(batch);
  Qel::CPtr<IExportOptions> data = type ? type->GetExportOptions() : Qel::CPtr<IExportOptions>();
  // The fallback stands in only for absent settings. Settings that exist but are disabled are
  // kept, and they take nothing.
  if (!data) data = Qel::CPtr<IExportOptions>(fallbackData);
  const Qel::CPtr<IExportOptions> unrecognised = type ? type->GetImageExportOptions() : Qel::CPtr<IExportOptions>();
  return PlanBatchSettingsExport(documents, data.Get(), unrecognised.Get());
}

QString ProfileDisplayName(const IExportOptions& profile) {
  const QString name = profile.GetName().Q();
  return name.isEmpty() ? Qel::GetMessageText("MSG_SH_PRIMARY_EXPORT_PROFILE_NAME").Q() : name;
}

// Documents the plan could not place are reported first, then the profiles run in turn. An error
// raised out of here leaves the caller without an outcome, though earlier profiles have already
// run.
CExportRunOutcome RunExportPlan(IBatch& batch, const CBatchSettingsPlan& plan, const QString& baseFolder,
                                IExportRunWatcher& watcher) {
  CExportRunOutcome outcome;
  // Which documents go out again is what their marks said when they were chosen (the caller says which); every
  // target decides the rest under its own lock, from what the project holds then, and counts what this run marked.
  CExportRunScope scope(plan.exportedWhenChosen.value_or(std::set<int64_t>{}));
  // Nothing is left out silently: a document no profile takes is named.
  for (const Qel::CPtr<IDocument>& document : plan.withoutDefinition) {
    watcher.Failed(
        Qel::CError("MSG_SH_DOCUMENT_WITHOUT_DEFINITION_NOT_EXPORTED", {document->GetName()}).GetMessageText().Q());
    outcome.complete = false;
  }
  for (const Qel::CPtr<IDocument>& document : plan.left) {
    watcher.Failed(
        Qel::CError("MSG_SH_DOCUMENT_NOT_TAKEN_BY_EXPORT_SETTINGS", {document->GetName()}).GetMessageText().Q());
    outcome.complete = false;
  }
  // A set, so a document exported by two profiles counts once: two profiles over the same ten
  // documents give 10, not 20.
  std::unordered_set<const IDocument*> exported;
  const int steps = int(plan.runs.size());
  for (int step = 0; step < steps; ++step) {
    const CProfileRun& item = plan.runs[size_t(step)];
    if (!watcher.Continue()) {
      outcome.cancelled = true;
      outcome.complete = false;
      break;
    }
    const QString name = ProfileDisplayName(*item.profile);
    watcher.Started(name, step, steps);
    // Recorded before the runner is looked up, so it is set even if this profile then fails. The
    // folder stays empty unless this first profile is a file profile.
    if (!outcome.firstProfile) {
      outcome.firstProfile = item.profile;
      if (const auto* file = dynamic_cast<const IFileExportOptions*>(item.profile.Get()))
        outcome.folder = ResolveExportFolder(file->GetFolder().Q(), baseFolder);
    }
    const TProfileRunner runner = FindProfileRunner(item.profile->GetKind());
    if (!runner) {
      watcher.Failed(
          Qel::CError("MSG_SH_EXPORT_PROFILE_KIND_NOT_RUN", {Qel::CUnicodeString(name)}).GetMessageText().Q());
      outcome.complete = false;
      continue;
    }
    // What the profile reports is the run's, named by the profile.
    const CProfileReportScope report([&](const QString& line) { watcher.Reported(name, line); });
    // The scope's count runs over the whole plan, so the value before the profile is subtracted
    // afterwards: 3 before and 5 after reports 2 for this profile.
    const int elsewhere = scope.TakenElsewhere();
    try {
      // The documents the profile marked: the user may have left some documents' files as they were, and another
      // program or station may have exported some meanwhile; those stay as they are.
      runner(*item.profile, batch, item.documents, item.definition.Get(), baseFolder);
      for (const Qel::CPtr<IDocument>& document : item.documents)
        if (scope.MarkedByRun(document->GetId())) exported.insert(document.Get());
      if (const int meanwhile = scope.TakenElsewhere() - elsewhere; meanwhile > 0)
        watcher.Reported(name,
                         Qel::CError("MSG_EXP_EXPORTED_MEANWHILE", {QString::number(meanwhile)}).GetMessageText().Q());
    } catch (const Qel::CInternalError&) {
      throw;
    } catch (const Qel::CException& e) {
      // The watcher is asked before anything is recorded, so an error that ends the run is not
      // also reported as a failed profile.
      if (watcher.EndsRun(e)) throw;
      const QString text = e.GetMessageText().Q();
      // Only the first failure is kept in the outcome; later ones reach the watcher alone.
      if (!outcome.failedProfile) {
        outcome.failedProfile = item.profile;
        outcome.failure = text;
      }
      watcher.Failed(
          Qel::CMessage("MSG_SH_EXPORT_PROFILE_FAILED", Qel::CUnicodeString(name), Qel::CUnicodeString(text)).Q());
      outcome.complete = false;
    }
  }
  outcome.exported = int(exported.size());
  outcome.exportedElsewhere = scope.TakenElsewhere();
  return outcome;
}

// Id 0 means the batch names no type. An id the project no longer finds is treated the same way
// and gives the project's default type.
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
