/*
 * Edits a minimum and maximum for a set of number or currency fields through one dialog template.
 * What depends on the value type sits in the specialisations of OwnBounds, FormatValue and
 * ParseValue; the rest is shared. DoDataExchange loads the caller's range struct into the
 * controls, validates the typed bounds against each field, and on saving writes back only what was
 * decided. ExchangeBound reads or shows a single bound and leaves storing it to its caller.
 */
#include "Dialogs/DataTypePage/NumberConstraintsDialog.h"
#include "Dialogs/DataTypePage/DialogControls.h"

#include "Dialogs/Settings/SettingsPage.h"
#include "EngineDataTypes.h"
#include "EngineDefinitions.h"

#include "QelError.h"
#include "QelMessage.h"

#include <QCheckBox>
#include <QLocale>
#include <cmath>

using namespace FormsController;
using namespace DataTypes;

namespace {

using DataTypes::Several;

// A field's own bounds; a field of another data type counts as 0 and 0.
template <class V>
std::pair<V, V> OwnBounds(ITemplateNode* field);
// The data type is checked before the definition is asked for, and a missing definition also gives
// 0 and 0.
template <>
std::pair<double, double> OwnBounds<double>(ITemplateNode* field) {
  const Qel::CPtr<IFieldDataTypeParams> params = field->GetDataTypeParams();
  if (!params || params->GetDataType() != FVT_Number) return {0.0, 0.0};
  const Qel::CPtr<INumericValueDef> def = params->GetNumericValueDef();
  return def ? std::pair<double, double>{def->GetMin(), def->GetMax()} : std::pair<double, double>{0.0, 0.0};
}
template <>
std::pair<CCurrency, CCurrency> OwnBounds<CCurrency>(ITemplateNode* field) {
  const Qel::CPtr<IFieldDataTypeParams> params = field->GetDataTypeParams();
  if (!params || params->GetDataType() != FVT_Currency) return {};
  const Qel::CPtr<ICurrencyValueDef> def = params->GetCurrencyValueDef();
  return def ? std::pair<CCurrency, CCurrency>{def->GetMin(), def->GetMax()} : std::pair<CCurrency, CCurrency>{};
}

}  // namespace

template <>
QString CCommonNumberConstraintsDialog<double>::FormatValue(const double& value) {
  // Fifteen significant digits hide binary noise: 0.30000000000000004 is shown as 0.3. The decimal
  // sign is a point in every locale.
  return QString::number(value, 'g', 15);
}
template <>
bool CCommonNumberConstraintsDialog<double>::ParseValue(const QString& text, double& value) {
  bool ok = false;
  // The C locale is tried first, so text written by FormatValue reads back the same way under any
  // user locale. The user's locale comes second: 1,5 is accepted as 1.5 where the comma is the
  // decimal sign.
  const double parsed = QLocale::c().toDouble(text.trimmed(), &ok);
  if (!ok) {
    const double local = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok) return false;
    value = local;
    return std::isfinite(value);
  }
  value = parsed;
  // Qt also parses words such as inf and nan, which cannot serve as a bound.
  return std::isfinite(value);
}
// Amounts are kept in ten-thousandths of the unit.
template <>
QString CCommonNumberConstraintsDialog<CCurrency>::FormatValue(const CCurrency& value) {
  // Division truncates towards zero, so -5000 gives whole 0 and fraction 5000. The sign is lost in
  // the 0 and has to be added by hand, giving -0.5; for -12500 the whole part is -1 and brings its
  // own sign, giving -1.25.
  const int64_t whole = value.value / 10000;
  int64_t fraction = std::llabs(value.value % 10000);
  QString text = (value.value < 0 && whole == 0 ? QStringLiteral("-") : QString()) + QString::number(whole);
  if (fraction != 0) {
    // The fraction is padded to four digits before trailing zeros go: 10050 has fraction 50, which
    // becomes 0050, then 005, and gives 1.005.
    QString digits = QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
    while (digits.endsWith(u'0')) digits.chop(1);
    text += u'.' + digits;
  }
  return text;
}
template <>
bool CCommonNumberConstraintsDialog<CCurrency>::ParseValue(const QString& text, CCurrency& value) {
  double number = 0;
  if (!CCommonNumberConstraintsDialog<double>::ParseValue(text, number)) return false;
  // The limit keeps the scaled amount inside 64 bits: 9.0e14 times 10000 is 9.0e18, just under the
  // int64_t maximum of about 9.22e18.
  if (std::fabs(number) > 9.0e14) return false;
  // Rounding to the nearest matters because the product may land just below a whole number, and a
  // plain cast would drop one ten-thousandth. Typed 1.25 is stored as 12500.
  value.value = int64_t(std::llround(number * 10000.0));
  return true;
}

template <class V>
CCommonNumberConstraintsDialog<V>::CCommonNumberConstraintsDialog(Wex::HWND parent, CNumberRangeConstraints<V>* range,
                                                                  CNodes fields)
    : CDialog("IDD_SH_NUMBER_CONSTRAINTS"), m_parent(parent), m_range(range), m_fields(std::move(fields)) {
  // The range is not copied; it must outlive the dialog, which writes into it on saving.
  if (!m_range) Qel::GenerateInternalError();
}

template <class V>
bool CCommonNumberConstraintsDialog<V>::OnInitDialog() {
  // The stateChanged signal also reports moves between mixed and checked, and both must refresh
  // the controls.
  if (auto* box = qobject_cast<QCheckBox*>(GetDlgItem(IDC_HAS_RANGE)))
    QObject::connect(box, &QCheckBox::stateChanged, box, [this] { DoUpdateUI(); });
  return CDialog::OnInitDialog();
}

template <class V>
void CCommonNumberConstraintsDialog<V>::DoUpdateUI() {
  const bool on = IsDlgButtonChecked(IDC_HAS_RANGE) == 1;
  for (Wex::UINT id : {IDC_MINIMUM, IDC_MAXIMUM, IDC_MINIMUM_LABEL, IDC_MAXIMUM_LABEL, IDC_WARNINGS})
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
}

// The value and its flag are only read here. Outside loading, the outcome goes to decided and
// typed, and typed means something only when decided is true.
template <class V>
void CCommonNumberConstraintsDialog<V>::ExchangeBound(Wex::CDataExchange& dx, Wex::UINT id, V& value, bool& defined,
                                                      bool& decided, V& typed) {
  if (dx.IsLoading()) {
    SetDlgItemText(id, defined ? FormatValue(value) : Several());
    return;
  }
  const QString text = GetDlgItemText(id).Q().trimmed();
  decided = text != Several();
  if (!decided) {
    // The text of several stands only where the fields differ.
    if (defined) dx.Fail(id, Qel::GetMessageText("MSG_WEX_INVALID_VALUE"));
    return;
  }
  if (text.isEmpty()) dx.Fail(id, Qel::GetMessageText(Wex::MSG_WEX_NEED_NOT_EMPTY_TEXT));
  if (!ParseValue(text, typed)) dx.Fail(id, Qel::GetMessageText("MSG_WEX_INVALID_VALUE"));
}

template <class V>
void CCommonNumberConstraintsDialog<V>::DoDataExchange(Wex::CDataExchange& dx) {
  CNumberRangeConstraints<V>& r = *m_range;
  if (dx.IsLoading()) {
    ExchangeMultiCheck(dx, IDC_HAS_RANGE, r.hasRange, r.hasRangeDefined);
    ExchangeMultiCheck(dx, IDC_WARNINGS, r.warnings, r.warningsDefined);
    bool decided = false;
    V typed{};
    ExchangeBound(dx, IDC_MINIMUM, r.minimum, r.minimumDefined, decided, typed);
    ExchangeBound(dx, IDC_MAXIMUM, r.maximum, r.maximumDefined, decided, typed);
    DoUpdateUI();
    return;
  }
  const bool on = IsDlgButtonChecked(IDC_HAS_RANGE) == 1;
  if (dx.IsValidating()) {
    if (!on) return;
    bool minDecided = false, maxDecided = false;
    V min{}, max{};
    ExchangeBound(dx, IDC_MINIMUM, r.minimum, r.minimumDefined, minDecided, min);
    ExchangeBound(dx, IDC_MAXIMUM, r.maximum, r.maximumDefined, maxDecided, max);
    for (const Qel::CPtr<ITemplateNode>& field : m_fields) {
      // A bound that shows several is replaced by the field's own. With 10 typed as minimum and
      // several as maximum, a field whose own maximum is 20 passes, while one with 5 or 10 fails,
      // since equal bounds are refused too.
      const auto [ownMin, ownMax] = OwnBounds<V>(field.Get());
      const V effectiveMin = minDecided ? min : ownMin;
      const V effectiveMax = maxDecided ? max : ownMax;
      if (!(effectiveMin < effectiveMax))
        dx.Fail(IDC_MINIMUM, Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_LESS_OR_EQUAL_THAN_MAXIMUM", field->GetName()));
    }
    // Without fields the loop compares nothing, so two typed bounds are compared directly and the
    // message carries an empty name.
    if (m_fields.empty() && minDecided && maxDecided && !(min < max))
      dx.Fail(IDC_MINIMUM, Qel::CMessage("MSG_SH_MINIUM_VALUE_IS_LESS_OR_EQUAL_THAN_MAXIMUM", Qel::CUnicodeString()));
    return;
  }
  // Saving.
  ExchangeMultiCheck(dx, IDC_HAS_RANGE, r.hasRange, r.hasRangeDefined);
  bool warnings = r.warnings, warningsDefined = r.warningsDefined;
  ExchangeMultiCheck(dx, IDC_WARNINGS, warnings, warningsDefined);
  // In the mixed state, 2, the warnings setting and its flag stay as they were.
  if (IsDlgButtonChecked(IDC_WARNINGS) != 2) {
    r.warnings = warnings;
    r.warningsDefined = true;
  }
  // While it is undecided whether there is a range, the bounds are left alone.
  if (!r.hasRangeDefined) return;
  if (r.hasRange) {
    bool decided = false;
    V typed{};
    ExchangeBound(dx, IDC_MINIMUM, r.minimum, r.minimumDefined, decided, typed);
    // A bound still showing several is not stored and stays undefined, so the difference between
    // the fields survives.
    if (decided) r.minimum = typed, r.minimumDefined = true;
    ExchangeBound(dx, IDC_MAXIMUM, r.maximum, r.maximumDefined, decided, typed);
    if (decided) r.maximum = typed, r.maximumDefined = true;
  } else {
    // Switching the range off resets both bounds and marks them as defined, so they no longer
    // count as differing.
    r.minimum = r.maximum = V{};
    r.minimumDefined = r.maximumDefined = true;
  }
}

// The member templates are defined in this source file, so both value types are instantiated here
// for other sources to link against.
template class CCommonNumberConstraintsDialog<double>;
template class CCommonNumberConstraintsDialog<CCurrency>;
