#pragma once
// Adding image files to a batch, the one way every front end does it (the explorers' Add Images, the thumbnails'
// and the lists' drops, a paste of files): in the background or the foreground as the station says, a protected
// file asked for over the window the files came to, an end message, and recognition after adding where it is set.

#include "EngineAddImages.h"
#include "EngineObjects.h"
#include "EngineTasks.h"

#include <QStringList>
#include <functional>

class QWidget;

namespace BatchExplorer {

struct CAddImagesRequest {
  // The window the files came to: a protected file's question and the progress are over it, and the end message
  // goes to the status bar of its frame.
  QWidget* owner = nullptr;
  // Where the pages go: into this document, or as new documents at the end of the batch.
  FormsController::IDocument* target = nullptr;
  // How the files become documents and their pages are loaded; none: a document per file, pages as they are.
  const FormsController::IImageGroupingOptions* grouping = nullptr;
  const FormsController::IImageLoadingOptions* loading = nullptr;
  // In the foreground whatever the station's setting (a task explorer's batch is the task's).
  bool foreground = false;
  // Shows a background run's progress until it ends; none: the progress dialog over the owner.
  std::function<void(const Qel::CPtr<FormsController::IBackgroundTask>&)> watch;
};

struct CAddImagesOutcome {
  // The pages the batch gained.
  int pagesAdded = 0;
  // Every file went in: the run ended complete (nobody cancelled, no error reached its log).
  bool complete = false;
  // The user cancelled the run or a protected file's question.
  bool cancelled = false;
  // The documents recognised after adding (none when that is off, nothing was added or the run was cancelled).
  Qel::CArray<Qel::CPtr<FormsController::IBatchItem>> recognized;
};

// Adds the files in the order of their names. The end message counts the pages added and names the protected
// files the user skipped; a cancelled run (or question) recognises nothing. An error that stops the run is a line
// of its log.
CAddImagesOutcome AddImagesToBatch(FormsController::IBatch& batch, QStringList files, const CAddImagesRequest& request);

}  // namespace BatchExplorer
