/*
 * Moves the group name and the naming choice between controls and members.
 */
#include "BoxViews/Template/CheckmarkGroupDetectParamsDlg.h"

CCheckmarkGroupDetectParamsDlg::CCheckmarkGroupDetectParamsDlg() : CDialog("IDD_SH_DETECT_CHECKMARK_GROUP_PARAMS") {}

CCheckmarkGroupDetectParamsDlg::~CCheckmarkGroupDetectParamsDlg() = default;

void CCheckmarkGroupDetectParamsDlg::DoDataExchange(Wex::CDataExchange& dx) {
  dx.Text(IDC_GROUP_NAME, m_text);
  // True stands for button value 0, false for 1.
  int choice = m_choice ? 0 : 1;
  dx.Radio({{IDC_NAME_CAPTIONS, 0}, {IDC_NAME_DEFAULT, 1}}, choice);
  m_choice = choice == 0;
}
