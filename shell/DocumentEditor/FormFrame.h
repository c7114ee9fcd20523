#pragma once
// The form pane of the document window: the form view as the frame's work area, and under it, when the current
// mode shows format errors below the form, a one-line strip with the current field's format errors that comes and
// goes with them.

#include "DocumentEditor/FormView.h"
#include "DocumentEditor/FormatErrorView.h"
#include "QelGeometry.h"
#include "WexFrame.h"

class CFormFrame : public Wex::CFrameWindow {
public:
  CFormFrame();
  ~CFormFrame() override;

  Wex::HWND CreateFrame(Wex::HWND parent, int childId);
  CFormView* GetFormView() { return m_form; }
  CFormatErrorView* GetFormatErrorView() { return m_formatErrors; }
  bool IsFormatErrorPaneDocked() const { return m_docked; }
  // The current field changed: the strip shows its format errors, or goes when it has none.
  void UpdateFormatErrorPane(FormsController::IDocumentNode* node);

  void DoRecalcLayout() override;

private:
  void Dock(bool docked);

  CFormView* m_form = nullptr;
  CFormatErrorView* m_formatErrors = nullptr;
  bool m_docked = false;
};

// The zoom of a scale command of the views (40047 … 40050, 40390 … 40392); 0 for any other command.
Qel::rational GetScaleForCommand(Wex::UINT command);
