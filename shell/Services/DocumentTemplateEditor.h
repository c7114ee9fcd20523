#pragma once
// The seam to the definition editor window: the explorer opens a definition in it and waits until it is closed.
// The editor module installs its implementation when the application starts.

#include "EngineDefinitions.h"

class QWidget;

class IDocumentTemplateEditor {
public:
  virtual ~IDocumentTemplateEditor() = default;
  // Shows the editor for the definition (it holds the definition's writer lock while open) and returns when the
  // user has closed it.
  virtual void RunModal(FormsController::IDocumentTemplate* definition, QWidget* parent) = 0;
};

// The installed editor; null when none is.
IDocumentTemplateEditor* GetDocumentTemplateEditor();
void SetDocumentTemplateEditor(IDocumentTemplateEditor* editor);
