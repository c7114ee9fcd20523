#pragma once
// The dialog that asks for a zoom value (a whole percentage) within limits.

#include "WexDialog.h"

class CCustomZoomDialog : public Wex::CDialog {
public:
  enum : Wex::UINT { IDC_ZOOM_VALUE = 1409 };
  // zoom: in and out; -1 means no value (the edit starts empty).
  CCustomZoomDialog(int* zoom, int lowest, int highest);

  // Prepares the dialog "IDD_SH_ZOOM" for the parent; DoModal runs it.
  void Create(Wex::HWND parent) { m_parent = parent; }
  int DoModal() { return CDialog::DoModal(m_parent); }

  void DoDataExchange(Wex::CDataExchange& dx) override;

private:
  int* m_zoom;
  int m_lowest;
  int m_highest;
  Wex::HWND m_parent = nullptr;
};
