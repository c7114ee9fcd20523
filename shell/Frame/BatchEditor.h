#pragma once
// What the frames that edit a batch (the batch explorer, the task explorer) offer the views inside them.

#include "EngineObjects.h"

class IBatchEditor {
public:
  virtual ~IBatchEditor() = default;
  // Opens the document in the frame's document view, at the page when one is given.
  virtual void OpenDocument(FormsController::IDocument* document, FormsController::IPage* page) = 0;
  // Objects the frame marks (pages by their identifier).
  virtual bool IsMarked(int64_t key) const { return false; }
  // Documents outside the frame's task are drawn on the button face.
  virtual bool IsDocumentInScope(FormsController::IDocument*) const { return true; }
  // A task explorer: dropped image files are always added in the foreground.
  virtual bool IsTaskExplorer() const { return false; }
  // The note a task explorer keeps for a document sent to exceptions; empty when none.
  virtual Qel::CUnicodeString LookupDocumentValue(int64_t documentId) const { return {}; }
};
