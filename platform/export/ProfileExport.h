#pragma once
// An export with the batch's settings: each document goes out by the profiles of its definition (a definition
// without profiles, and a document of none, by the settings of the batch's type). File profiles are run here;
// the other kinds by the runner registered for them.

#include "BatchExport.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "ExportOptions.h"

#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace Export {

// Runs one profile over documents of a batch, all of the definition given (null: documents of no definition),
// into files below folder when the profile's own folder is relative. Answers how many documents it exported and
// marked; raises Qel::CException when it fails (then it marked nothing).
using TProfileRunner = std::function<int(FormsController::IExportOptions& profile, FormsController::IBatch& batch,
                                         const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                         FormsController::IDocumentTemplate* definition, const QString& baseFolder)>;
// kind: IExportOptions::GetKind. Registering a kind again replaces its runner; file, database and script profiles
// have theirs already (a web service's, which may ask its user, is the program's to register).
void RegisterProfileRunner(int kind, TProfileRunner runner);
// Null when no runner is registered for the kind.
TProfileRunner FindProfileRunner(int kind);

// What a runner reports for the user beyond its count (the lines an export script returns) goes to the innermost
// scope open on the calling thread; with none open it is dropped.
class CProfileReportScope {
public:
  explicit CProfileReportScope(std::function<void(const QString& line)> sink);
  ~CProfileReportScope();
  CProfileReportScope(const CProfileReportScope&) = delete;
  CProfileReportScope& operator=(const CProfileReportScope&) = delete;

private:
  std::function<void(const QString&)> m_sink;
  CProfileReportScope* m_outer;
  friend void ReportFromProfile(const QString& line);
};
void ReportFromProfile(const QString& line);

// Whether a document counts as erroneous for an export: not assembled, not recognised, or with rule errors.
bool IsErroneousForExport(const FormsController::IDocument& document);
// Whether a profile takes the document by its allowed documents (0 correct ones, 1 erroneous ones, 2 both).
bool ProfileTakesDocument(const FormsController::IExportOptions& profile, const FormsController::IDocument& document);

// The folder a file profile writes into: its own when absolute; a relative one below baseFolder; with no base
// folder either, the user's documents folder.
QString ResolveExportFolder(const QString& folder, const QString& baseFolder);

// The columns a data file of documents of several definitions gets: each definition's mapped columns in turn, a
// field already among them not again.
std::vector<CExportColumn> ColumnsOfDefinitions(FormsController::IExportOptions& options,
                                                const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents);

// A data-file or image-file profile: the data file (mapped columns of the definition; without one, the columns of
// the documents' own definitions together, documents of none left out of it) and/or the page images.
int RunFileProfile(FormsController::IFileExportOptions& profile, FormsController::IBatch& batch,
                   const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                   FormsController::IDocumentTemplate* definition, const QString& baseFolder);

// One profile over the documents it takes.
struct CProfileRun {
  Qel::CPtr<FormsController::IExportOptions> profile;
  Qel::CPtr<FormsController::IDocumentTemplate> definition;  // null: documents of no definition
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> documents;
};

struct CBatchSettingsPlan {
  std::vector<CProfileRun> runs;
  // Documents no profile takes (the run reports them as not exported).
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> left;
  // Documents a data export was asked for that have no definition, so no fields (the run reports them as left out).
  Qel::CArray<Qel::CPtr<FormsController::IDocument>> withoutDefinition;
  // The documents (by number) that were marked exported when the user chose them, and so are exported again (none
  // given: none). Any other document the run finds marked when it reaches its target another program or station
  // exported meanwhile: it is left out there.
  std::optional<std::set<int64_t>> exportedWhenChosen;
};

// What an export with the batch's settings runs, in the order of the documents' definitions: each definition's
// enabled profiles, else the type's data settings (typeData); documents of no definition by the type's settings
// for unrecognised documents (typeUnrecognised). Disabled or missing settings take nothing.
CBatchSettingsPlan PlanBatchSettingsExport(const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                           FormsController::IExportOptions* typeData,
                                           FormsController::IExportOptions* typeUnrecognised);

// The batch type a batch's settings come from: its own, else the project's own type. Null when neither is there.
Qel::CPtr<FormsController::IBatchType> BatchTypeOf(FormsController::IBatch& batch);

// The plan of an export with the batch's settings: its type's data settings (`fallbackData` when the type has none:
// the data-file settings the user last confirmed, or none) and its type's settings for unrecognised documents.
CBatchSettingsPlan PlanBatchSettingsExport(FormsController::IBatch& batch,
                                           const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                           FormsController::IExportOptions* fallbackData);

// A profile's name as the user reads it: its own, else the name of the primary profile.
QString ProfileDisplayName(const FormsController::IExportOptions& profile);

// What one export run tells whoever watches it: a progress window, a background task's messages, a worker's log.
class IExportRunWatcher {
public:
  virtual ~IExportRunWatcher() = default;
  // Asked before each profile: false stops the run there; what ran before stays exported.
  virtual bool Continue() = 0;
  // The profile starts, as the step-th of steps.
  virtual void Started(const QString& profile, int step, int steps) = 0;
  // What the user must know: a document no settings take, a profile of a kind none runs here, a profile that failed
  // (its error, named by the profile). The run goes on with the other profiles.
  virtual void Failed(const QString& text) = 0;
  // A line a profile reports for the user (what an export script returns), named by the profile.
  virtual void Reported(const QString& profile, const QString& line) = 0;
  // Whether a profile's error ends the whole run instead (raised to the caller): what cuts a worker off its task.
  virtual bool EndsRun(const Qel::CException&) { return false; }
};

// What a run did.
struct CExportRunOutcome {
  // The documents this run marked exported (a profile that left some as they were counts only the others; one that
  // another program or station exported meanwhile is not counted).
  int exported = 0;
  // The documents left out because another program or station exported them meanwhile.
  int exportedElsewhere = 0;
  // The first profile that ran, and the folder it wrote into when it is a file profile.
  Qel::CPtr<FormsController::IExportOptions> firstProfile;
  QString folder;
  // The first failure: the profile and the error's text.
  Qel::CPtr<FormsController::IExportOptions> failedProfile;
  QString failure;
  bool cancelled = false;
  // Every document taken and every profile run without a failure.
  bool complete = true;
};

// The one way an export runs, whichever command or the worker starts it: the plan's profiles in turn over their
// documents, each by the runner of its kind, a relative folder below baseFolder (none: the user's documents), what
// a profile reports going to the watcher. A profile that fails marks nothing of its own; the others still run.
CExportRunOutcome RunExportPlan(FormsController::IBatch& batch, const CBatchSettingsPlan& plan,
                                const QString& baseFolder, IExportRunWatcher& watcher);

}  // namespace Export
