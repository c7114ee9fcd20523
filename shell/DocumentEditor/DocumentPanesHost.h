#pragma once
// What the panes of a document window (the form, the error list, the format errors of the current field) ask of
// the window that holds them: its form view, and a way to pass a request on to the explorer that hosts it.

#include "QelObject.h"
#include "WexWindow.h"

namespace FormsController {
class IDocumentNode;
}
class CFormView;

class IDocumentPanesHost {
public:
  virtual ~IDocumentPanesHost() = default;
  // The form view of the form pane, or null.
  virtual CFormView* GetFormView() const = 0;
  // The explorer around the window shows the object (a click on the document's own link in the error list).
  virtual void NotifyOwner(Qel::IObject* object) = 0;
  // The form's current field changed (null: no field is current).
  virtual void OnFormFieldSelected(FormsController::IDocumentNode* node) {}
  // The form reports that values or their errors changed.
  virtual void OnFormErrorsChanged() {}
  // A confirmed field hands the move to the next place to verify to the window around the form, which keeps the
  // way back; false when the host leaves the move to the form.
  virtual bool GoOnFromConfirmedField() { return false; }

  // The host among the window's ancestors (the window itself included), or null.
  static IDocumentPanesHost* Find(QWidget* window) {
    for (QWidget* at = window; at; at = at->parentWidget())
      if (auto* host = dynamic_cast<IDocumentPanesHost*>(Wex::CWindow::FromHandlePermanent(at))) return host;
    return nullptr;
  }
};
