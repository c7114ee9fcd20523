#pragma once
// A top-level window that holds a selection, as the program's frames do: it counts the selection reports it
// gets (held back while a bracket is open, then one for the bracket) and keeps the selections it is told to show.

#include "Shared/ObjectSelector.h"

#include "WexWindow.h"

#include <vector>

class CCountingSelectorWindow : public Wex::CWindow, public IObjectSelector {
public:
  void SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) override { selections.push_back(objects); }
  void OnSelectionChanged() override {
    if (depth > 0)
      pending = true;
    else
      ++reports;
  }
  void LockSelectionNotify(bool lock) override {
    if (lock) {
      ++depth;
      ++locks;
    } else if (--depth == 0 && pending) {
      pending = false;
      ++reports;
    }
  }

  int depth = 0, reports = 0, locks = 0;
  bool pending = false;
  std::vector<Qel::CArray<Qel::CPtr<Qel::IObject>>> selections;
};
