#pragma once
// Export of whole batches with their settings, as the commands run it: each document by its definition's profiles,
// else by the batch type's (the user's last data-file settings without either), documents of no definition by the
// type's settings for them. The work is the export layer's one path (Export::RunExportPlan); here are only what the
// program adds around it: where relative folders lie, the progress window or the background task that watches it,
// the question about a file that is there, and the status line.

#include "EngineObjects.h"
#include "ExportLedger.h"
#include "ExportOptions.h"
#include "ProfileExport.h"

#include <functional>
#include <set>
#include <utility>
#include <vector>

class CBatchProcess;

// The folder a batch's relative export folders lie in: the project file's; none for a project on a server.
QString ExportBaseFolder(FormsController::IBatch& batch);

// A foreground run's watcher: its progress window hears each profile, and its log each failure and each line a
// profile reports.
// While it lives, a wait for a target another export holds shows in the window's text, and Cancel there gives it up.
class CProcessExportWatcher : public Export::IExportRunWatcher {
public:
  explicit CProcessExportWatcher(CBatchProcess& run);
  bool Continue() override;
  void Started(const QString& profile, int step, int steps) override;
  void Failed(const QString& text) override;
  void Reported(const QString& profile, const QString& line) override;

private:
  CBatchProcess& m_run;
  Export::CExportWaitScope m_wait;
};

// Exports the documents of the batch with the batch's settings, as Export in the batch explorer does: a profile's
// relative folder lies beside a project file (in the user's documents for a project on a server, whose address is
// no folder).
// `exportedWhenChosen`: the documents that were exported already when the user chose them
// (CWarningDocumentsFilter::ExportedWhenChosen); without it, those marked when the run starts.
Export::CExportRunOutcome ExportBatchWithSettings(FormsController::IBatch& batch,
                                                  const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                                                  Export::IExportRunWatcher& watcher,
                                                  const std::set<int64_t>* exportedWhenChosen = nullptr);

// Where the status line says a run went: the folder of its first file profile, else its first profile's target as
// the user knows it (a database's connection as shown, else the profile's name). With `failed`, the target of the
// profile that failed.
Qel::CUnicodeString ExportRunPlace(const Export::CExportRunOutcome& outcome, FormsController::IBatch& batch,
                                   bool failed = false);

// The status line after a run: failed (where, and why), else ended or cancelled with the count of the documents
// exported of those asked for, and where they went when a profile ran.
Qel::CUnicodeString ExportRunStatus(const Export::CExportRunOutcome& outcome, FormsController::IBatch& batch,
                                    int exported, int total);

// ExportBatchWithSettings for each batch in turn as a task the progress dialog watches: the batches are exported
// one after the other between the program's events (engine objects belong to the UI thread), a cancel is honoured
// before the next profile, and what a batch could not do is the task's error while the others go on. A file the
// settings ask about is asked about as in the foreground, the question over the task's window. Counts are
// documents; each batch's documents are those given (those the pre-export check left), in the batches' order.
// `exported` hears what each batch's run did. `ended` hears, once and after the last `exported`, the state the task
// ended in (done, ended with errors, cancelled), whether anybody still watches it or it was let run on; it is not
// called when the project closes before the end, since what the task did then is not all it was asked to do.
Qel::CPtr<FormsController::IBackgroundTask> StartBatchSettingsExportTask(
    const std::vector<
        std::pair<Qel::CPtr<FormsController::IBatch>, Qel::CArray<Qel::CPtr<FormsController::IDocument>>>>& batches,
    const std::function<void(FormsController::IBatch&, const Export::CExportRunOutcome&)>& exported = {},
    const std::set<int64_t>& exportedWhenChosen = {}, const std::function<void(int state)>& ended = {});
