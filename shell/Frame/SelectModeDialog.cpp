/*
 * Lets the user pick a station type from radio buttons and keeps OK disabled until one of them is
 * checked. The caller passes the starting choice in and reads m_stationType and m_showAgain back,
 * both tied to the controls by DoDataExchange. Opening narrows the choice when a start project is
 * set, lets the base class fill the controls, and then derives the state of OK from the buttons,
 * as each later click does.
 */
#include "Frame/SelectModeDialog.h"

#include "Services/StationState.h"

#include <QWidget>

namespace {

constexpr Wex::UINT IDC_SHOW_AGAIN = 1922;
constexpr Wex::UINT IDC_ADMIN = 1434;
constexpr Wex::UINT IDC_OPERATOR = 1920;
constexpr Wex::UINT IDC_VALIDATOR = 2139;
constexpr Wex::UINT IDC_VERIFICATOR = 2140;
constexpr Wex::UINT IDC_SETUP = 2138;

// Must name the same buttons as the message map and the radio exchange: one left out here could be
// checked without enabling OK.
constexpr Wex::UINT stationButtons[] = {IDC_ADMIN, IDC_OPERATOR, IDC_VALIDATOR, IDC_VERIFICATOR, IDC_SETUP};

}  // namespace

WEX_MESSAGE_MAP(CSelectModeDialog, Wex::CDialog,
                {Wex::MapControl(Wex::BN_CLICKED, IDC_ADMIN, &CSelectModeDialog::OnStationChosen),
                 Wex::MapControl(Wex::BN_CLICKED, IDC_OPERATOR, &CSelectModeDialog::OnStationChosen),
                 Wex::MapControl(Wex::BN_CLICKED, IDC_VALIDATOR, &CSelectModeDialog::OnStationChosen),
                 Wex::MapControl(Wex::BN_CLICKED, IDC_VERIFICATOR, &CSelectModeDialog::OnStationChosen),
                 Wex::MapControl(Wex::BN_CLICKED, IDC_SETUP, &CSelectModeDialog::OnStationChosen)})

CSelectModeDialog::CSelectModeDialog(int stationType, bool showAgain)
    : Wex::CDialog("IDD_SH_SELECT_WORKING_MODE"), m_stationType(stationType), m_showAgain(showAgain) {}

bool CSelectModeDialog::OnInitDialog() {
  // Runs before the base class puts m_stationType on the radio buttons, so the replacement is what
  // shows: ST_Validator passed in comes up as ST_Setup.
  if (HasStationState() && !GetStationState().GetStartProjectName().IsEmpty()) {
    // A start project is a local file: only the stations that work with files can open it.
    if (m_stationType == ST_Validator || m_stationType == ST_Verificator) m_stationType = ST_Setup;
    for (Wex::UINT id : {IDC_VERIFICATOR, IDC_VALIDATOR}) {
      if (Wex::HWND control = GetDlgItem(id)) control->setEnabled(false);
    }
  }
  const bool result = Wex::CDialog::OnInitDialog();
  // Reads the buttons, so it has to follow the base call that sets them.
  UpdateOkButton();
  // As large as its texts, no larger: at a window's default size the spare height went between them as bands.
  GetSafeHwnd()->adjustSize();
  return result;
}

void CSelectModeDialog::OnStationChosen() { UpdateOkButton(); }

void CSelectModeDialog::UpdateOkButton() {
  bool chosen = false;
  for (Wex::UINT id : stationButtons) chosen = chosen || IsDlgButtonChecked(id) == Wex::BST_CHECKED;
  if (Wex::HWND ok = GetDlgItem(Qel::IDOK)) ok->setEnabled(chosen);
}

void CSelectModeDialog::DoDataExchange(Wex::CDataExchange& dx) {
  dx.Check(IDC_SHOW_AGAIN, m_showAgain);
  dx.Radio({{IDC_ADMIN, ST_Admin},
            {IDC_OPERATOR, ST_Operator},
            {IDC_VALIDATOR, ST_Validator},
            {IDC_VERIFICATOR, ST_Verificator},
            {IDC_SETUP, ST_Setup}},
           m_stationType);
}
