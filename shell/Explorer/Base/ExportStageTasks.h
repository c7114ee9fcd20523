#pragma once
// Tasks of a server project's Export queue after an export: those whose documents all went out are done.

namespace FormsController {
class IBatch;
}

// Called after an export run over the batch that exported all it was asked to (not after one that failed or was
// cancelled, nor before the run has ended).
// The Export-stage tasks over the batch whose every document is marked exported now are taken and completed, so
// that they leave the Export queue (on to the next queue, or finished after the last); a task another station
// holds is left to it, and one that still has documents not exported elsewhere goes back. Nothing on a project of
// this computer. A server that refuses or is away is told; the export stays done.
void CompleteExportedStageTasks(FormsController::IBatch& batch);
