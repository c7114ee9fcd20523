/*
 * Exchanges a zoom percentage between the edit and the caller's integer within the given limits,
 * showing -1 as an empty edit.
 */
#include "CustomZoomDialog.h"

CCustomZoomDialog::CCustomZoomDialog(int* zoom, int lowest, int highest)
    : CDialog("IDD_SH_ZOOM"), m_zoom(zoom), m_lowest(lowest), m_highest(highest) {
  QEL_ASSERT(m_zoom);
}

void CCustomZoomDialog::DoDataExchange(Wex::CDataExchange& dx) {
  if (dx.IsLoading() && *m_zoom == -1) {
    Qel::CUnicodeString empty;
    dx.Text(IDC_ZOOM_VALUE, empty);
    return;
  }
  dx.Int(IDC_ZOOM_VALUE, *m_zoom, m_lowest, m_highest);
}
