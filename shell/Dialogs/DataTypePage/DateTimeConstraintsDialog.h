#pragma once
// The date range of a date field, over every field the data-type page edits: absolute dates or an interval around
// the day of checking, and whether a violation is only a warning. A date picker can show the text of several values
// (the fields differ): it stays so until the user types a digit or picks a date, and then keeps each field's own
// date. Every field's effective range must be a real one, checked field by field with its own bound where the
// dialog shows several.

#include "DataTypes/DataTypeSettings.h"

#include "WexDialog.h"

class QDateEdit;

// A date picker that can stand for several dates at once (it then shows the text of several values).
class CDateTimeMultiselectControl {
public:
  // Makes the picker at the id of the dialog one that can show several values.
  void Attach(Wex::CDialog* dialog, Wex::UINT id);
  QDateEdit* Edit() const { return m_edit; }
  void ShowMultipleSelection();
  void LeaveMultipleSelection();
  bool IsShowingMultipleSelection() const;

private:
  QDateEdit* m_edit = nullptr;
  bool m_mode = false;
  friend class CDateTimeMultiselectFilter;
};

// Load: an undefined value shows several; a defined non-zero one is set; a defined zero one leaves the picker.
// Validate: several is refused where the value is defined. Save: a picked date (at midnight) becomes defined.
void ExchangeMultiDateTime(Wex::CDataExchange& dx, CDateTimeMultiselectControl& control, Qel::CTime& value,
                           bool& defined);

// A time cut to its day (midnight, local time); zero stays zero.
Qel::CTime NormalizeToDate(Qel::CTime time);
// Strictly earlier by day; two zero times are not.
bool IsDateBefore(Qel::CTime a, Qel::CTime b);

class CDateTimeConstraintsDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_ENABLED = 1735,
    IDC_ABSOLUTE = 1736,
    IDC_RELATIVE = 1737,
    IDC_MIN_DATE = 1738,
    IDC_MAX_DATE = 1739,
    IDC_MIN_COUNT = 1740,
    IDC_MAX_COUNT = 1741,
    IDC_MIN_UNIT = 1742,
    IDC_MAX_UNIT = 1744,
    IDC_WARNINGS = 2025,
  };
  CDateTimeConstraintsDialog(Wex::HWND parent, DataTypes::CDateTimeConstraints* constraints, DataTypes::CNodes fields);

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;

  CDateTimeMultiselectControl& MinimumPicker() { return m_min; }
  CDateTimeMultiselectControl& MaximumPicker() { return m_max; }
  static QString GetIntervalUnitName(int unit);

private:
  void ValidateAbsolute(Wex::CDataExchange& dx);
  void ValidateRelative(Wex::CDataExchange& dx);

  Wex::HWND m_parent;
  DataTypes::CDateTimeConstraints* m_constraints;
  DataTypes::CNodes m_fields;
  CDateTimeMultiselectControl m_min;
  CDateTimeMultiselectControl m_max;
};
