#pragma once
// The value range of a number or an amount field, over every field the data-type page edits: the range is on or
// off, each bound shows the value the fields agree on or the text of several values (which keeps each field's own
// bound), and a violation is an error or only a warning. Every field's effective range must be a real one: a
// minimum at or above the maximum is refused naming the first such field.

#include "DataTypes/DataTypeSettings.h"

#include "WexDialog.h"

template <class V>
class CCommonNumberConstraintsDialog : public Wex::CDialog {
public:
  enum : Wex::UINT {
    IDC_MINIMUM = 1725,
    IDC_MAXIMUM = 1726,
    IDC_HAS_RANGE = 1730,
    IDC_WARNINGS = 2025,
    IDC_MINIMUM_LABEL = 1114,
    IDC_MAXIMUM_LABEL = 1960,
  };
  // fields: those the page edits, whose own bounds stand where the dialog shows several values.
  CCommonNumberConstraintsDialog(Wex::HWND parent, DataTypes::CNumberRangeConstraints<V>* range,
                                 DataTypes::CNodes fields);

  int DoModal() { return Wex::CDialog::DoModal(m_parent); }
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  bool OnInitDialog() override;

  // The text a bound shows, and what a typed text is (false: not a value).
  static QString FormatValue(const V& value);
  static bool ParseValue(const QString& text, V& value);

private:
  void ExchangeBound(Wex::CDataExchange& dx, Wex::UINT id, V& value, bool& defined, bool& decided, V& typed);

  Wex::HWND m_parent;
  DataTypes::CNumberRangeConstraints<V>* m_range;
  DataTypes::CNodes m_fields;
};

using CNumberConstraintsDialog = CCommonNumberConstraintsDialog<double>;
using CCurrencyConstraintsDialog = CCommonNumberConstraintsDialog<FormsController::CCurrency>;
