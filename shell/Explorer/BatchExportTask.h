#pragma once
// Export of whole batches to data files: one file per definition that the batch's documents are made by, named
// after the batch, in a folder. The same work runs in the foreground or as a background task of the project.

#include "EngineObjects.h"
#include "ExportOptions.h"

#include <functional>

// Writes the batch's data files into the folder; every file is whole or not there, and only the documents of a
// whole file are marked exported. `warn` hears what the user should know of a batch that gave nothing.
void ExportBatchDataFiles(const FormsController::IFileExportOptions& options, FormsController::IBatch& batch,
                          const QString& folder, const std::function<void(const Qel::CError&)>& warn);

// The same for each batch in turn as a task the progress dialog watches: the batches are exported one after the
// other between the program's events (engine objects belong to the UI thread), a cancel is honoured before the
// next batch, and a batch that fails is the task's error message while the others go on. Counts are documents.
Qel::CPtr<FormsController::IBackgroundTask> StartBatchExportTask(
    const Qel::CArray<Qel::CPtr<FormsController::IBatch>>& batches,
    const Qel::CPtr<FormsController::IFileExportOptions>& options, const QString& folder);
