/*
 * Edits one date-range constraint for a whole set of fields, where a control may stand for values
 * that differ between them. The constraint struct belongs to the caller and is filled in place.
 * OnInitDialog must prepare the combo boxes and pickers before any exchange runs. DoDataExchange
 * then works in three modes: loading shows the struct, validating checks copies against each
 * field's own bounds, and saving writes back what the user decided. A picker shows several values
 * by holding its minimum date with a special text, and a key filter moves it in and out of that
 * state.
 */
#include "Dialogs/DataTypePage/DateTimeConstraintsDialog.h"
#include "Dialogs/DataTypePage/DialogControls.h"

#include "Dialogs/Settings/MultipleSelectionExchange.h"
#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDataTypes.h"
#include "EngineDefinitions.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QRadioButton>

using namespace FormsController;
using namespace DataTypes;

namespace {

using DataTypes::Several;
// The date a picker holds while it shows the text of several values.
const QDate SeveralDate(1753, 1, 1);

}  // namespace

// A digit typed while the picker shows several starts a date; a letter typed after that brings several back.
class CDateTimeMultiselectFilter : public QObject {
public:
  // The picker is passed as parent and so owns the filter. The control is a plain pointer and must
  // stay alive while the picker can still receive keys.
  explicit CDateTimeMultiselectFilter(CDateTimeMultiselectControl* control, QObject* parent)
      : QObject(parent), m_control(control) {}
  // Returning false lets the picker handle the key itself, and true swallows it. Keys that give no
  // single character, such as the arrows, pass through untouched.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    const QString text = static_cast<QKeyEvent*>(event)->text();
    if (text.size() != 1) return false;
    const QChar c = text[0];
    if (c >= u'0' && c <= u'9') {
      // The state is left before the digit reaches the picker. With several showing, typing 7
      // first sets today's date with its first section current, and the 7 is then typed into that
      // section.
      if (m_control->IsShowingMultipleSelection()) m_control->LeaveMultipleSelection();
      return false;
    }
    // The mode is set when several is first shown and is not cleared on leaving it. So a letter
    // brings several back only in a picker that has shown it before; in another picker the letter
    // goes on to the picker.
    if (c.isLetter() && m_control->m_mode) {
      if (!m_control->IsShowingMultipleSelection()) m_control->ShowMultipleSelection();
      return true;
    }
    return false;
  }

private:
  CDateTimeMultiselectControl* m_control;
};

void CDateTimeMultiselectControl::Attach(Wex::CDialog* dialog, Wex::UINT id) {
  m_edit = qobject_cast<QDateEdit*>(dialog->GetDlgItem(id));
  if (!m_edit) Qel::GenerateInternalError();
  // Qt shows the special value text only while the date equals the minimum, so the minimum has to
  // be the very date that ShowMultipleSelection sets.
  m_edit->setMinimumDate(SeveralDate);
  m_edit->setCalendarPopup(true);
  m_edit->setDisplayFormat(QLocale().dateFormat(QLocale::ShortFormat));
  m_edit->installEventFilter(new CDateTimeMultiselectFilter(this, m_edit));
}

void CDateTimeMultiselectControl::ShowMultipleSelection() {
  if (!m_edit) Qel::GenerateInternalError();
  m_mode = true;
  // The text and the minimum date work together: either one alone would leave an ordinary date on
  // display.
  m_edit->setSpecialValueText(Several());
  m_edit->setDate(SeveralDate);
}

void CDateTimeMultiselectControl::LeaveMultipleSelection() {
  if (!m_edit) Qel::GenerateInternalError();
  // Moving off the minimum date is what removes the special text; today serves as the starting
  // point for typing.
  m_edit->setDate(QDate::currentDate());
  m_edit->setCurrentSectionIndex(0);
}

// Judged by the displayed text and not by the mode, so a date picked in the calendar ends the
// state without any call to LeaveMultipleSelection.
bool CDateTimeMultiselectControl::IsShowingMultipleSelection() const { return m_edit && m_edit->text() == Several(); }

Qel::CTime NormalizeToDate(Qel::CTime time) {
  // Zero stands for no date and is handed back without the round trip through QDateTime.
  if (time.IsZero()) return time;
  return Qel::CTime::FromQDateTime(QDateTime(time.ToQDateTime().date(), QTime(0, 0)));
}

// The time of day is ignored: 08:00 and 17:00 of one day are not before each other. A zero time
// counts as earlier than any real day, so zero against a date gives true and a date against zero
// gives false.
bool IsDateBefore(Qel::CTime a, Qel::CTime b) {
  if (a.IsZero() && b.IsZero()) return false;
  const QDate da = a.IsZero() ? QDate() : a.ToQDateTime().date();
  const QDate db = b.IsZero() ? QDate() : b.ToQDateTime().date();
  if (!da.isValid()) return db.isValid();
  if (!db.isValid()) return false;
  return da < db;
}

void ExchangeMultiDateTime(Wex::CDataExchange& dx, CDateTimeMultiselectControl& control, Qel::CTime& value,
                           bool& defined) {
  QDateEdit* edit = control.Edit();
  if (!edit) Qel::GenerateInternalError();
  // The picker carries its control id as a dynamic property; failures are reported against that
  // id.
  const Wex::UINT id = Wex::UINT(edit->property("ctrlId").toInt());
  switch (dx.GetMode()) {
  case Wex::CDataExchange::Load:
    // A defined zero value matches neither branch, so the picker keeps what it had, which is
    // today's date after OnInitDialog.
    if (!defined)
      control.ShowMultipleSelection();
    else if (!value.IsZero())
      edit->setDate(value.ToQDateTime().date());
    return;
  case Wex::CDataExchange::Validate:
    if (control.IsShowingMultipleSelection()) {
      if (defined) dx.Fail(id, Qel::GetMessageText("MSG_WEX_INVALID_VALUE"));
      return;
    }
    // A picker that never showed several has no special text and displays its minimum as a plain
    // date. That date is still refused, because it is reserved as the marker.
    if (!edit->date().isValid() || edit->date() == SeveralDate)
      dx.Fail(id, Qel::GetMessageText("MSG_SH_DATETIME_EMPTY"));
    return;
  case Wex::CDataExchange::Save:
    // Neither the value nor its defined flag is touched here, so the caller can still tell that
    // the fields differ.
    if (control.IsShowingMultipleSelection()) return;
    value = Qel::CTime::FromQDateTime(QDateTime(edit->date(), QTime(0, 0)));
    defined = true;
    return;
  }
  Qel::GenerateInternalError();
}

// ---------------------------------------------------------------------------------------------- the dialog

CDateTimeConstraintsDialog::CDateTimeConstraintsDialog(Wex::HWND parent, CDateTimeConstraints* constraints,
                                                       CNodes fields)
    : CDialog("IDD_SH_DATETIME_CONSTRAINTS"),
      m_parent(parent),
      m_constraints(constraints),
      m_fields(std::move(fields)) {
  // The pointer is kept and written through on saving, so the struct must outlive the dialog.
  if (!m_constraints) Qel::GenerateInternalError();
}

QString CDateTimeConstraintsDialog::GetIntervalUnitName(int unit) {
  switch (unit) {
  case 0:
    return Qel::GetMessageText("MSG_SH_YEARS").Q();
  case 1:
    return Qel::GetMessageText("MSG_SH_MONTHS").Q();
  case 2:
    return Qel::GetMessageText("MSG_SH_DAYS").Q();
  default:
    Qel::GenerateInternalError();
  }
}

bool CDateTimeConstraintsDialog::OnInitDialog() {
  for (Wex::UINT id : {IDC_MIN_UNIT, IDC_MAX_UNIT}) {
    auto* combo = qobject_cast<QComboBox*>(GetDlgItem(id));
    if (!combo) Qel::GenerateInternalError();
    // The rows run days, months, years, while the stored units run the other way. Row 0 carries
    // unit 2, so the item data and not the row index gives the unit.
    for (int unit : {2, 1, 0}) combo->addItem(GetIntervalUnitName(unit), QVariant::fromValue<qlonglong>(unit));
  }
  // Both pickers must be attached before the first exchange, since ExchangeMultiDateTime raises an
  // internal error while a control has no edit.
  m_min.Attach(this, IDC_MIN_DATE);
  m_max.Attach(this, IDC_MAX_DATE);
  m_min.Edit()->setDate(QDate::currentDate());
  m_max.Edit()->setDate(QDate::currentDate());
  for (Wex::UINT id : {IDC_ENABLED, IDC_ABSOLUTE, IDC_RELATIVE})
    if (auto* button = qobject_cast<QAbstractButton*>(GetDlgItem(id)))
      QObject::connect(button, &QAbstractButton::toggled, button, [this] { DoUpdateUI(); });
  return CDialog::OnInitDialog();
}

void CDateTimeConstraintsDialog::DoUpdateUI() {
  // Only the state 1 counts as on. A mixed box, state 2, disables the rest just as an unchecked
  // one does, and with neither radio button checked both groups stay disabled.
  const bool on = IsDlgButtonChecked(IDC_ENABLED) == 1;
  const bool absolute = IsDlgButtonChecked(IDC_ABSOLUTE) == 1;
  const bool relative = IsDlgButtonChecked(IDC_RELATIVE) == 1;
  const auto enable = [this](Wex::UINT id, bool state) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(state);
  };
  enable(IDC_ABSOLUTE, on);
  enable(IDC_RELATIVE, on);
  enable(IDC_WARNINGS, on);
  for (Wex::UINT id : {Wex::UINT(IDC_MIN_DATE), Wex::UINT(IDC_MAX_DATE), Wex::UINT(1961), Wex::UINT(1962)})
    enable(id, on && absolute);
  for (Wex::UINT id : {Wex::UINT(IDC_MIN_COUNT), Wex::UINT(IDC_MAX_COUNT), Wex::UINT(IDC_MIN_UNIT),
                       Wex::UINT(IDC_MAX_UNIT), Wex::UINT(1963), Wex::UINT(1964)})
    enable(id, on && relative);
}

void CDateTimeConstraintsDialog::ValidateAbsolute(Wex::CDataExchange& dx) {
  CDateTimeConstraints& c = *m_constraints;
  // Validation runs on copies, so a refused dialog leaves the constraints as they were.
  Qel::CTime min = c.minDate, max = c.maxDate;
  bool minDefined = c.minDateDefined, maxDefined = c.maxDateDefined;
  ExchangeMultiDateTime(dx, m_min, min, minDefined);
  ExchangeMultiDateTime(dx, m_max, max, maxDefined);
  const bool minDecided = !m_min.IsShowingMultipleSelection();
  const bool maxDecided = !m_max.IsShowingMultipleSelection();
  const Qel::CTime pickedMin =
      minDecided ? Qel::CTime::FromQDateTime(QDateTime(m_min.Edit()->date(), QTime(0, 0))) : Qel::CTime();
  const Qel::CTime pickedMax =
      maxDecided ? Qel::CTime::FromQDateTime(QDateTime(m_max.Edit()->date(), QTime(0, 0))) : Qel::CTime();
  // Each field is checked with the range it would end up with: the picked date where there is one,
  // its own bound where the picker shows several. With a minimum of 10 May picked and the maximum
  // showing several, a field whose own maximum is 20 May passes and one with 5 May fails.
  for (const Qel::CPtr<ITemplateNode>& field : m_fields) {
    Qel::CTime ownMin, ownMax;
    const Qel::CPtr<IFieldDataTypeParams> params = field->GetDataTypeParams();
    // A field of another type, or one without a date definition, keeps zero bounds. It therefore
    // fails below for a picker that shows several, but not for one with a picked date.
    if (params && params->GetDataType() == FVT_Date)
      if (const Qel::CPtr<IDateTimeValueDef> def = params->GetDateTimeValueDef()) {
        ownMin = def->GetMinDate();
        ownMax = def->GetMaxDate();
      }
    const Qel::CTime effectiveMin = minDecided ? pickedMin : ownMin;
    const Qel::CTime effectiveMax = maxDecided ? pickedMax : ownMax;
    if (effectiveMin.IsZero())
      dx.Fail(IDC_MIN_DATE, Qel::CMessage("MSG_SH_DATE_VALUE_IS_NOT_DEFINED", field->GetName()));
    if (effectiveMax.IsZero())
      dx.Fail(IDC_MAX_DATE, Qel::CMessage("MSG_SH_DATE_VALUE_IS_NOT_DEFINED", field->GetName()));
    // The comparison is strict by day, so a range that starts and ends on the same day is refused.
    if (!IsDateBefore(effectiveMin, effectiveMax))
      dx.Fail(IDC_MIN_DATE, Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_LESS_OR_EQUAL_THAN_MAXIMUM", field->GetName()));
  }
}

void CDateTimeConstraintsDialog::ValidateRelative(Wex::CDataExchange& dx) {
  CDateTimeConstraints& c = *m_constraints;
  int minCount = c.relativeMin.count, maxCount = c.relativeMax.count;
  bool minDefined = c.relativeMinCountDefined, maxDefined = c.relativeMaxCountDefined;
  // These calls check the typed counts against 0 to MaxRelativeDateCount; the loop below reads the
  // text of the controls again by itself.
  DDX_MultipleSelectionInt(dx, IDC_MIN_COUNT, minCount, minDefined, 0, MaxRelativeDateCount);
  DDX_MultipleSelectionInt(dx, IDC_MAX_COUNT, maxCount, maxDefined, 0, MaxRelativeDateCount);
  const QString several = Several();
  const QString minText = GetDlgItemText(IDC_MIN_COUNT).Q().trimmed();
  const QString maxText = GetDlgItemText(IDC_MAX_COUNT).Q().trimmed();
  const bool minDecided = minText != several, maxDecided = maxText != several;
  for (const Qel::CPtr<ITemplateNode>& field : m_fields) {
    int ownMin = 0, ownMax = 0;
    const Qel::CPtr<IFieldDataTypeParams> params = field->GetDataTypeParams();
    if (params && params->GetDataType() == FVT_Date)
      if (const Qel::CPtr<IDateTimeValueDef> def = params->GetDateTimeValueDef()) {
        ownMin = def->GetRelativeMin().count;
        ownMax = def->GetRelativeMax().count;
      }
    const int effectiveMin = minDecided ? minText.toInt() : ownMin;
    const int effectiveMax = maxDecided ? maxText.toInt() : ownMax;
    // One zero count is allowed, two are not, whatever the units. With the maximum typed as 0 and
    // the minimum showing several, a field whose own minimum count is 3 passes and one with 0
    // fails.
    if (effectiveMin == 0 && effectiveMax == 0)
      dx.Fail(IDC_MIN_COUNT, Qel::CMessage("MSG_SH_RELATIVE_INTERVAL_IS_EMPTY", field->GetName()));
  }
}

void CDateTimeConstraintsDialog::DoDataExchange(Wex::CDataExchange& dx) {
  CDateTimeConstraints& c = *m_constraints;
  if (dx.IsLoading()) {
    ExchangeMultiDateTime(dx, m_min, c.minDate, c.minDateDefined);
    ExchangeMultiDateTime(dx, m_max, c.maxDate, c.maxDateDefined);
    ExchangeMultiCheck(dx, IDC_ENABLED, c.enabled, c.enabledDefined);
    ExchangeMultiCheck(dx, IDC_WARNINGS, c.warnings, c.warningsDefined);
    ExchangeMultiRadioBool(dx, IDC_ABSOLUTE, IDC_RELATIVE, c.absolute, c.absoluteDefined);
    DDX_MultipleSelectionInt(dx, IDC_MIN_COUNT, c.relativeMin.count, c.relativeMinCountDefined, 0,
                             MaxRelativeDateCount);
    // The list exchange works on a std::intptr_t, so the unit goes through a local variable; only
    // saving copies it back into the struct.
    std::intptr_t unit = c.relativeMin.unit;
    ExchangeMultiListData(dx, IDC_MIN_UNIT, unit, c.relativeMinUnitDefined);
    DDX_MultipleSelectionInt(dx, IDC_MAX_COUNT, c.relativeMax.count, c.relativeMaxCountDefined, 0,
                             MaxRelativeDateCount);
    unit = c.relativeMax.unit;
    ExchangeMultiListData(dx, IDC_MAX_UNIT, unit, c.relativeMaxUnitDefined);
    // Called directly because loading may leave every button as it was, and then no toggled signal
    // arrives.
    DoUpdateUI();
    return;
  }
  const int enabledState = IsDlgButtonChecked(IDC_ENABLED);
  if (dx.IsValidating()) {
    // With the range off or mixed the bounds are not going to be saved, so they are not checked
    // either.
    if (enabledState != 1) return;
    bool absolute = c.absolute, absoluteDefined = c.absoluteDefined;
    ExchangeMultiRadioBool(dx, IDC_ABSOLUTE, IDC_RELATIVE, absolute, absoluteDefined);
    if (IsDlgButtonChecked(IDC_ABSOLUTE) == 1)
      ValidateAbsolute(dx);
    else if (IsDlgButtonChecked(IDC_RELATIVE) == 1)
      ValidateRelative(dx);
    return;
  }
  ExchangeMultiCheck(dx, IDC_ENABLED, c.enabled, c.enabledDefined);
  bool warnings = c.warnings, warningsDefined = c.warningsDefined;
  ExchangeMultiCheck(dx, IDC_WARNINGS, warnings, warningsDefined);
  // A mixed box, state 2, means the user left the fields' differing settings alone, and the struct
  // keeps its values. This is saved before the early returns below, so it applies even when the
  // range is off.
  if (IsDlgButtonChecked(IDC_WARNINGS) != 2) {
    c.warnings = warnings;
    c.warningsDefined = true;
  }
  // When the range is off or undecided, the kind and the bounds stay as they were loaded.
  if (!c.enabledDefined || !c.enabled) return;
  ExchangeMultiRadioBool(dx, IDC_ABSOLUTE, IDC_RELATIVE, c.absolute, c.absoluteDefined);
  if (!c.absoluteDefined) return;
  // Only the chosen kind is written; the bounds of the other kind keep their previous values.
  if (c.absolute) {
    ExchangeMultiDateTime(dx, m_min, c.minDate, c.minDateDefined);
    ExchangeMultiDateTime(dx, m_max, c.maxDate, c.maxDateDefined);
    // This also cuts a value that the exchange left alone because its picker showed several.
    c.minDate = NormalizeToDate(c.minDate);
    c.maxDate = NormalizeToDate(c.maxDate);
  } else {
    DDX_MultipleSelectionInt(dx, IDC_MIN_COUNT, c.relativeMin.count, c.relativeMinCountDefined, 0,
                             MaxRelativeDateCount);
    std::intptr_t unit = c.relativeMin.unit;
    ExchangeMultiListData(dx, IDC_MIN_UNIT, unit, c.relativeMinUnitDefined);
    c.relativeMin.unit = int32_t(unit);
    DDX_MultipleSelectionInt(dx, IDC_MAX_COUNT, c.relativeMax.count, c.relativeMaxCountDefined, 0,
                             MaxRelativeDateCount);
    unit = c.relativeMax.unit;
    ExchangeMultiListData(dx, IDC_MAX_UNIT, unit, c.relativeMaxUnitDefined);
    c.relativeMax.unit = int32_t(unit);
  }
}
