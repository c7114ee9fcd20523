#pragma once
// Asks which station this program run serves.

#include "WexDialog.h"

class CSelectModeDialog : public Wex::CDialog {
public:
  CSelectModeDialog(int stationType, bool showAgain);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

  int m_stationType;
  bool m_showAgain;
};
