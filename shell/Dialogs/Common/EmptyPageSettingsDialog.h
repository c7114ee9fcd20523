#pragma once
// What makes a page count as empty: whether its margins are left out of the judgement, how wide they are, and the
// four limits of the engine's test, each one optional.

#include "EngineImportOptions.h"
#include "WexWindow.h"

#include <QDialog>
#include <array>

class QCheckBox;
class QSpinBox;

// The margins are shown in the dialog's unit, 253 of which make 14400 of the engine's; both ways round to the
// nearest whole number (halves up), so every dialog value 0..300 comes back unchanged.
int MarginToEngine(int dialogValue);
int MarginToDialog(int engineValue);

class CEmptyPageSettingsDialog : public QDialog {
  Q_OBJECT
public:
  // settings: required; the dialog shows its values and writes nothing to it before ApplySettings.
  CEmptyPageSettingsDialog(Wex::HWND parent, FormsController::IEmptyPageSettings* settings);

  // Writes the dialog's values into the settings object (an unticked limit is -1).
  void ApplySettings();

  QCheckBox* MarginsBox() const { return m_margins; }
  QSpinBox* MarginBox(int side) const { return m_marginBoxes.at(size_t(side)); }
  QCheckBox* LimitCheck(int index) const { return m_limitChecks.at(size_t(index)); }
  QSpinBox* LimitBox(int index) const { return m_limitBoxes.at(size_t(index)); }

private:
  Qel::CPtr<FormsController::IEmptyPageSettings> m_settings;
  QCheckBox* m_margins = nullptr;
  std::array<QSpinBox*, 4> m_marginBoxes{};
  std::array<QCheckBox*, 4> m_limitChecks{};
  std::array<QSpinBox*, 4> m_limitBoxes{};
};
