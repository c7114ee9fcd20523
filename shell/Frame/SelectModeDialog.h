#pragma once
// Asks which station this program run serves.

#include "WexDialog.h"

class CSelectModeDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CSelectModeDialog(int stationType, bool showAgain);
  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;

  int m_stationType;
  bool m_showAgain;

protected:
  void OnStationChosen();

private:
  // OK waits for a station: without one there is nothing to start.
  void UpdateOkButton();
};
