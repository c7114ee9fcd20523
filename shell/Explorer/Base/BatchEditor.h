#pragma once
// What the frames that edit a batch (the batch and the task explorers) offer the items and panes inside them,
// and how an item finds the explorer frame around its view.

#include "EngineObjects.h"

class CExplorerFrame;
class CMultiSelTreeView;

class IBatchEditor {
public:
  virtual ~IBatchEditor() = default;
  // Opens the document in the frame's document view with the page shown (none: its first page).
  virtual void OpenDocument(FormsController::IDocument* document, FormsController::IPage* page) = 0;
  // Shows the object among the frame's thumbnails (a link to the document in its error list).
  virtual void ShowObjectInThumbnails(Qel::IObject* object) {}
  // Moves to the next field needing attention, in the open document or in the next document that has one; false
  // when there is none.
  virtual bool GoToNextUnverifiedField() { return false; }
  // The version of the project's current definition with the definition's identifier; -1 when the project
  // holds none.
  virtual int GetCurrentTemplateVersion(FormsController::IDocumentTemplate* definition) {
    return definition ? definition->GetVersion() : -1;
  }
  // Whether the frame's set of marked objects holds the key (pages are asked with their identifier).
  virtual bool IsMarked(int64_t key) const { return false; }
  // Documents outside the frame's task are drawn on the button face.
  virtual bool IsDocumentInScope(FormsController::IDocument*) const { return true; }
  // A task explorer: dropped image files are always added in the foreground, never as a background task.
  virtual bool IsTaskExplorer() const { return false; }
  // The note a task explorer keeps for a document sent to exceptions; empty when none.
  virtual Qel::CUnicodeString LookupDocumentValue(int64_t documentId) const { return {}; }
  // The processing stage of a task explorer's task; -1 without one.
  virtual int GetTaskStage() const { return -1; }
};

// The explorer frame that holds the view, or null (no view, or a view outside any explorer frame).
CExplorerFrame* FindExplorerFrame(CMultiSelTreeView* view);
// The batch editor of the view's explorer frame, or null.
IBatchEditor* FindBatchEditor(CMultiSelTreeView* view);
