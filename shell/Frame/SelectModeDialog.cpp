#include "Frame/SelectModeDialog.h"

#include "Frame/StationState.h"

#include <QWidget>

namespace {

constexpr Wex::UINT IDC_SHOW_AGAIN = 1922;
constexpr Wex::UINT IDC_ADMIN = 1434;
constexpr Wex::UINT IDC_OPERATOR = 1920;
constexpr Wex::UINT IDC_VALIDATOR = 2139;
constexpr Wex::UINT IDC_VERIFICATOR = 2140;
constexpr Wex::UINT IDC_SETUP = 2138;

}  // namespace

CSelectModeDialog::CSelectModeDialog(int stationType, bool showAgain)
    : Wex::CDialog("IDD_SH_SELECT_WORKING_MODE"), m_stationType(stationType), m_showAgain(showAgain) {}

bool CSelectModeDialog::OnInitDialog() {
  if (HasStationState() && !GetStationState().GetStartProjectName().IsEmpty()) {
    // A start project is a local file: only the stations that work with files can open it.
    if (m_stationType == ST_Validator || m_stationType == ST_Verificator) m_stationType = ST_Setup;
    for (Wex::UINT id : {IDC_VERIFICATOR, IDC_VALIDATOR}) {
      if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(false);
    }
  }
  return Wex::CDialog::OnInitDialog();
}

void CSelectModeDialog::DoDataExchange(Wex::CDataExchange& dx) {
  dx.Check(IDC_SHOW_AGAIN, m_showAgain);
  dx.Radio({{IDC_ADMIN, ST_Admin}, {IDC_OPERATOR, ST_Operator}, {IDC_VALIDATOR, ST_Validator},
            {IDC_VERIFICATOR, ST_Verificator}, {IDC_SETUP, ST_Setup}},
           m_stationType);
}
