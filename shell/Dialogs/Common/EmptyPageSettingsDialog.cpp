/*
 * Shows the empty-page settings as a Qt form and writes them back on request. The constructor
 * reads the margins and the four limits from the settings object, turns the margins into the
 * dialog's unit and ties each check box to the number boxes it enables. OK merely closes the
 * dialog with Accepted, so the caller must then call ApplySettings to store the values. After
 * Cancel the settings stay as they were as long as it is not called.
 */
#include "Dialogs/Common/EmptyPageSettingsDialog.h"

#include "QelMessage.h"

#include <QCheckBox>
#include <algorithm>
#include <limits>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace FormsController;

namespace {
// v * num / den rounded to the nearest whole number, halves away from zero, in 64 bits.
int ScaleRounded(int value, int64_t num, int64_t den) {
  const int64_t product = int64_t(value) * num;
  // Integer division cuts towards zero, so half the divisor is added first and a negative product
  // is negated around the division. Example: 5 to the engine is (72000 + 126) / 253 = 285, and
  // back (72105 + 7200) / 14400 = 5.
  const int64_t rounded = product >= 0 ? (product + den / 2) / den : -((-product + den / 2) / den);
  // Converting to the engine's unit multiplies by about 57, so a large int can leave the int
  // range; it then stops at the nearest end.
  return int(std::clamp<int64_t>(rounded, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
}  // namespace

int MarginToEngine(int dialogValue) { return ScaleRounded(dialogValue, 14400, 253); }
int MarginToDialog(int engineValue) { return ScaleRounded(engineValue, 253, 14400); }

CEmptyPageSettingsDialog::CEmptyPageSettingsDialog(Wex::HWND parent, IEmptyPageSettings* settings)
    : QDialog(parent), m_settings(settings) {
  if (!m_settings) Qel::GenerateInternalError();
  setWindowTitle(Qel::CMessage("MSG_SH_EMPTY_PAGE_SETTINGS_CAPTION").Q());
  auto* layout = new QVBoxLayout(this);

  m_margins = new QCheckBox(Qel::CMessage("MSG_SH_EMPTY_PAGE_USE_MARGINS").Q(), this);
  layout->addWidget(m_margins);
  auto* marginsForm = new QFormLayout;
  const CPageMargins margins = m_settings->GetMargins();
  const int32_t values[] = {margins.left, margins.top, margins.right, margins.bottom};
  static const char* const sides[] = {"MSG_SH_EMPTY_PAGE_MARGIN_LEFT", "MSG_SH_EMPTY_PAGE_MARGIN_TOP",
                                      "MSG_SH_EMPTY_PAGE_MARGIN_RIGHT", "MSG_SH_EMPTY_PAGE_MARGIN_BOTTOM"};
  for (int i = 0; i < 4; ++i) {
    auto* box = new QSpinBox(this);
    // The range comes before the value, because a new QSpinBox stops at 99 and would cut a larger
    // margin.
    box->setRange(0, 300);
    box->setValue(std::clamp(MarginToDialog(values[i]), 0, 300));
    marginsForm->addRow(Qel::CMessage(sides[i]).Q(), box);
    m_marginBoxes[size_t(i)] = box;
  }
  layout->addLayout(marginsForm);
  m_margins->setChecked(!m_settings->GetMarginsDisabled());
  connect(m_margins, &QCheckBox::toggled, this, [this](bool on) {
    for (QSpinBox* box : m_marginBoxes) box->setEnabled(on);
  });
  // The signal was connected after setChecked, so the starting state of the boxes has to be set by
  // hand.
  for (QSpinBox* box : m_marginBoxes) box->setEnabled(m_margins->isChecked());

  auto* limitsGroup = new QGroupBox(Qel::CMessage("MSG_SH_EMPTY_PAGE_LIMITS").Q(), this);
  auto* limitsForm = new QFormLayout(limitsGroup);
  const int limits[] = {m_settings->GetFirstLimit(), m_settings->GetSecondLimit(), m_settings->GetThirdLimit(),
                        m_settings->GetFourthLimit()};
  static const char* const limitKeys[] = {"MSG_SH_EMPTY_PAGE_LIMIT_1", "MSG_SH_EMPTY_PAGE_LIMIT_2",
                                          "MSG_SH_EMPTY_PAGE_LIMIT_3", "MSG_SH_EMPTY_PAGE_LIMIT_4"};
  for (int i = 0; i < 4; ++i) {
    auto* check = new QCheckBox(Qel::CMessage(limitKeys[i]).Q(), limitsGroup);
    auto* box = new QSpinBox(limitsGroup);
    box->setRange(0, 100);
    // Only -1 means "not set"; any other value counts as set.
    check->setChecked(limits[i] != -1);
    box->setValue(limits[i] != -1 ? std::clamp(limits[i], 0, 100) : 0);
    box->setEnabled(check->isChecked());
    connect(check, &QCheckBox::toggled, box, &QWidget::setEnabled);
    limitsForm->addRow(check, box);
    m_limitChecks[size_t(i)] = check;
    m_limitBoxes[size_t(i)] = box;
  }
  layout->addWidget(limitsGroup);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

// The box order left, top, right, bottom must match the constructor's arrays. The widths are
// stored even when margins are disabled.
void CEmptyPageSettingsDialog::ApplySettings() {
  m_settings->SetMarginsDisabled(!m_margins->isChecked());
  CPageMargins margins;
  margins.left = MarginToEngine(m_marginBoxes[0]->value());
  margins.top = MarginToEngine(m_marginBoxes[1]->value());
  margins.right = MarginToEngine(m_marginBoxes[2]->value());
  margins.bottom = MarginToEngine(m_marginBoxes[3]->value());
  m_settings->SetMargins(margins);
  // A ticked limit of 0 is stored as 0, which differs from the -1 of an unticked one.
  auto limit = [this](int i) { return m_limitChecks[size_t(i)]->isChecked() ? m_limitBoxes[size_t(i)]->value() : -1; };
  m_settings->SetFirstLimit(limit(0));
  m_settings->SetSecondLimit(limit(1));
  m_settings->SetThirdLimit(limit(2));
  m_settings->SetFourthLimit(limit(3));
}
