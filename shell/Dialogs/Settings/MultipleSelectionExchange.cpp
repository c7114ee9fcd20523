/*
 * Carries an integer between an edit control and a setting shared by several objects, with one
 * routine behind both entry points. Loading shows the number if defined is set, else the
 * placeholder. Saving a valid number writes value and sets defined, while a placeholder left
 * standing changes neither. The code after each dx.Fail relies on that call not returning.
 */
#include "Dialogs/Settings/MultipleSelectionExchange.h"

#include "Dialogs/Settings/SettingsPage.h"

#include "QelError.h"
#include "QelMessage.h"

#include <climits>

using namespace Wex;

namespace {

void ExchangeMultipleSelectionInt(CDataExchange& dx, UINT id, int& value, bool& defined, int min, int max,
                                  const QString& unit) {
  auto* dialog = static_cast<CDialog*>(dx.GetDialog());
  dx.PrepareCtrl(id);
  const Qel::CUnicodeString several = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION);
  if (dx.IsLoading()) {
    dialog->SetDlgItemText(id, defined ? Qel::CUnicodeString(QString::number(value) + unit) : several);
    return;
  }
  const Qel::CUnicodeString text = dialog->GetDlgItemText(id);
  if (text == several) {
    // The placeholder keeps values that differ; typed over an agreed value it is no number.
    if (defined && dx.IsValidating()) dx.Fail(id, Qel::GetMessageText("MSG_WEX_INVALID_VALUE"));
    return;
  }
  QString number = text.Q();
  // One unit is cut off the end, so "10pt" becomes "10". A lone "pt" leaves an empty string, which
  // gets the message for missing text.
  if (!unit.isEmpty() && number.endsWith(unit, Qt::CaseSensitive)) number.chop(unit.size());
  bool ok = false;
  const int converted = number.toInt(&ok, 10);
  if (!ok) dx.Fail(id, Qel::GetMessageText(number.isEmpty() ? MSG_WEX_NEED_NOT_EMPTY_TEXT : "MSG_WEX_INVALID_VALUE"));
  if (converted < min || converted > max) {
    // No int lies outside the full int range, so this cannot be the user's mistake.
    if (min == INT_MIN && max == INT_MAX) Qel::GenerateInternalError();
    if (min == INT_MIN) dx.Fail(id, Qel::CMessage("MSG_WEX_VALUE_OUT_OF_RANGE_MAX", Qel::CUnicodeString::FromInt(max)));
    if (max == INT_MAX) dx.Fail(id, Qel::CMessage("MSG_WEX_VALUE_OUT_OF_RANGE_MIN", Qel::CUnicodeString::FromInt(min)));
    dx.Fail(id, Qel::CMessage(MSG_WEX_INT_RANGE, Qel::CUnicodeString::FromInt(min), Qel::CUnicodeString::FromInt(max)));
  }
  // A pass that only validates ends here, with the caller's values unchanged.
  if (!dx.IsSaving()) return;
  value = converted;
  defined = true;
}

}  // namespace

void DDX_MultipleSelectionInt(CDataExchange& dx, UINT id, int& value, bool& defined, int min, int max) {
  ExchangeMultipleSelectionInt(dx, id, value, defined, min, max, {});
}

void DDX_MultipleSelectionIntWithUnit(CDataExchange& dx, UINT id, int& value, bool& defined, int min, int max,
                                      const Qel::CUnicodeString& unit) {
  ExchangeMultipleSelectionInt(dx, id, value, defined, min, max, unit.Q());
}
