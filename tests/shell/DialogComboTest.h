#pragma once
// A list of one of the program's dialogs worked as a person works it: an item chosen by what it stands for, and the
// dialog told as the list itself tells it.

#include "WexDialog.h"

#include <QComboBox>
#include <gtest/gtest.h>
#include <vector>

namespace ComboTest {

inline void Choose(Wex::CDialog& dialog, Wex::UINT id, int value) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  ASSERT_TRUE(combo) << id;
  const int index = combo->findData(value);
  ASSERT_GE(index, 0) << "value " << value;
  combo->setCurrentIndex(index);
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::CBN_SELCHANGE), Wex::LPARAM(combo));
}

inline std::vector<int> ComboData(const Wex::CDialog& dialog, Wex::UINT id) {
  std::vector<int> data;
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  for (int i = 0; combo && i < combo->count(); ++i) data.push_back(combo->itemData(i).toInt());
  return data;
}

}  // namespace ComboTest
