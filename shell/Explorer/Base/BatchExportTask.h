#pragma once
// Export of whole batches with their settings: each document by its definition's profiles, else by the batch type's
// (the user's last data-file settings without either), documents of no definition by the type's settings for them.
// The same work runs in the foreground or as a background task of the project.

#include "EngineObjects.h"
#include "ExportOptions.h"

#include <functional>
#include <utility>
#include <vector>

// Writes the batch's data files into the folder; every file is whole or not there, and only the documents of a
// whole file are marked exported. `warn` hears what the user should know of a batch that gave nothing.
void ExportBatchDataFiles(const FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                          const QString& folder, const std::function<void(const Qel::CError&)>& warn);

// Exports the documents of the batch with the batch's settings, as Export in the batch explorer does: a profile's
// relative folder lies beside a project file (in the user's documents for a project on a server, whose address is
// no folder). `report` hears each document no settings take and each profile that failed (its error, named by the
// profile), as errors; the other profiles still run. Answers how many documents went out; `folder` gets the first
// folder written into.
int ExportBatchWithSettings(FormsController::IBatch& batch,
                            const Qel::CArray<Qel::CPtr<FormsController::IDocument>>& documents,
                            const std::function<void(const Qel::CUnicodeString&)>& report, QString* folder = nullptr);
// The folder a batch's relative export folders lie in: the project file's; none for a project on a server.
QString ExportBaseFolder(FormsController::IBatch& batch);

// The same for each batch in turn as a task the progress dialog watches: the batches are exported one after the
// other between the program's events (engine objects belong to the UI thread), a cancel is honoured before the
// next batch, and a batch that fails is the task's error message while the others go on. Counts are documents.
Qel::CPtr<FormsController::IBackgroundTask> StartBatchExportTask(
    const Qel::CArray<Qel::CPtr<FormsController::IBatch>>& batches,
    const Qel::CPtr<FormsController::IFileExportOptions>& options, const QString& folder);
// The same with the batches' own settings (ExportBatchWithSettings), each batch's documents as given (those the
// pre-export check left), in the batches' order.
Qel::CPtr<FormsController::IBackgroundTask> StartBatchSettingsExportTask(
    const std::vector<std::pair<Qel::CPtr<FormsController::IBatch>, Qel::CArray<Qel::CPtr<FormsController::IDocument>>>>&
        batches);
