/*
 * Goes through one fixed list of type numbers, finding each check box by its id. Enabling and
 * checking act on the dialog directly, while GetCheckedTypes returns what the last
 * ReadCheckedTypes stored.
 */
#include "BoxViews/Template/BlockTypeCheckBoxes.h"

#include "QelError.h"
#include "WexWindow.h"

#include <QAbstractButton>

CBlockTypeCheckBoxes::CBlockTypeCheckBoxes(Wex::CWindow* dialog, Wex::UINT firstId)
    : m_dialog(dialog), m_firstId(firstId) {
  if (!dialog) Qel::GenerateInternalError();
}

const std::vector<int>& CBlockTypeCheckBoxes::TableOrder() {
  // With a firstId of 1500, type 11 has the box 1511 and is read third, before type 2.
  static const std::vector<int> order{0, 1, 11, 2, 3, 4, 5, 6, 7, 8, 9};
  return order;
}

void CBlockTypeCheckBoxes::CheckAllEnabled() {
  for (int type : TableOrder())
    if (auto* box = qobject_cast<QAbstractButton*>(m_dialog->GetDlgItem(m_firstId + Wex::UINT(type))))
      if (box->isEnabled()) box->setChecked(true);
}

void CBlockTypeCheckBoxes::DisableTypes(const Qel::CArray<int>& types) {
  for (int type : TableOrder()) {
    if (std::find(types.begin(), types.end(), type) == types.end()) continue;
    if (auto* box = qobject_cast<QAbstractButton*>(m_dialog->GetDlgItem(m_firstId + Wex::UINT(type)))) {
      box->setEnabled(false);
      box->setChecked(false);
    }
  }
}

void CBlockTypeCheckBoxes::ReadCheckedTypes() {
  m_checked.clear();
  // A disabled box does not count, even if it is checked.
  for (int type : TableOrder())
    if (auto* box = qobject_cast<QAbstractButton*>(m_dialog->GetDlgItem(m_firstId + Wex::UINT(type))))
      if (box->isEnabled() && box->isChecked()) m_checked.push_back(type);
}
