#pragma once
// The About box: the program's icon and version, the notices of the parts it is built from, and the way to
// the support-information tool.

#include "WexControls.h"
#include "WexDialog.h"

#include <functional>

class CAboutDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  static constexpr Wex::UINT IDC_SUPPORT_INFO = 1971;
  static constexpr Wex::UINT IDC_VERSION = 1068;
  static constexpr Wex::UINT IDC_ICON = 1069;
  static constexpr Wex::UINT IDC_NOTICES = 1481;

  CAboutDialog();
  bool OnInitDialog() override;
  // Runs once the box has been set up (the command's wait cursor ends there).
  std::function<void()> m_onReady;
  // The notices in their order, two line ends between each two.
  static Qel::CUnicodeString BuildNoticesText();

protected:
  void OnSupportInfo();

private:
  Wex::CRichEditCtrl m_notices;
};
