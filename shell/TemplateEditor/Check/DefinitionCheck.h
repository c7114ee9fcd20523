#pragma once
// Checking the edited definition from the editor: the engine's check, its messages put into the check-error pane
// of the explorer frame (made when it is first needed), and the answer whether the definition may be saved
// without asking. Testing a definition shows its preparation messages through the same pane.

#include "EngineDefinitions.h"
#include "QelContainers.h"
#include "QelString.h"
#include "WexDefs.h"

class CTemplateErrorView;
namespace FormsController {
class IRecognitionLanguages;
}
class QWidget;

// What the check needs of the frame that shows the definition (the explorer frame implements it).
class ITemplateCheckHost {
public:
  virtual ~ITemplateCheckHost() = default;
  virtual FormsController::IDocumentTemplate* GetCheckedTemplate() = 0;
  // The frame's window: the check-error pane is made in it, as view 6.
  virtual Wex::HWND GetCheckFrameWindow() = 0;
  // The pane that fills the frame while one is maximized; null when none is.
  virtual QWidget* GetMaximizedView() = 0;
  virtual void RestoreViews() = 0;
  // Places a view that was made after the frame's layout.
  virtual void UpdateViewLayout() = 0;
};

class CDefinitionCheck {
public:
  static constexpr int kErrorViewId = 6;

  explicit CDefinitionCheck(ITemplateCheckHost* host);
  // Runs the check and shows what it found; true when the definition may be saved without asking (disabled, or
  // the check passed).
  bool CheckDocumentTemplate();
  void ShowCheckResults(const Qel::CArray<Qel::CUnicodeString>& errors,
                        const Qel::CArray<Qel::CUnicodeString>& warnings);
  // The check-error pane; null until results were first shown (or after its window went).
  CTemplateErrorView* GetErrorView() const;
  const Qel::CArray<Qel::CUnicodeString>& GetErrors() const { return m_errors; }
  const Qel::CArray<Qel::CUnicodeString>& GetWarnings() const { return m_warnings; }

private:
  ITemplateCheckHost* m_host;
  Qel::CArray<Qel::CUnicodeString> m_errors;
  Qel::CArray<Qel::CUnicodeString> m_warnings;
  bool m_passed = false;
};

// Warns of the fields read as handprint that the installed recognition data cannot read so: a handprinted field
// in a language whose data has no line recogniser for hand-printed letters (one text per field). The texts are appended
// to `warnings`; nothing is changed. `languages` null: the installed data.
void CheckHandprintedSupport(FormsController::IDocumentTemplate* definition,
                             FormsController::IRecognitionLanguages* languages,
                             Qel::CArray<Qel::CUnicodeString>& warnings);

// Gives the focus away and back, so that an in-place editor still open commits what was typed.
void CommitFocusedEdit();
