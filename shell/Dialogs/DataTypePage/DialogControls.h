#pragma once
// What the data-type dialogs share to reach their controls.

#include "QelError.h"
#include "WexDialog.h"

#include <QComboBox>

namespace DataTypeDialogs {

// A template without the combo box is a fault of the program, not of the user.
inline QComboBox* Combo(const Wex::CDialog* dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog->GetDlgItem(id));
  if (!combo) Qel::GenerateInternalError();
  return combo;
}

}  // namespace DataTypeDialogs
