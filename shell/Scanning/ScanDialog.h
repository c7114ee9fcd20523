#pragma once
// The scan dialog: how one scan source scans (resolution, colour, compression, brightness, paper and scan area,
// feeder, duplex, a pause between pages), with a preview of the source's whole area on which the scan area is
// drawn. Scan mode ends with Scan (result 1) or Close; settings-only mode (a scanning profile's scanner settings)
// has no Scan button and keeps what was set when it is closed.

#include "Scanning/PaperSizes.h"
#include "Scanning/ScanPreview.h"
#include "Scanning/ScanWrapper.h"
#include "ScanManager.h"
#include "WexDialog.h"

#include <QPointer>
#include <memory>

class QComboBox;
class QSlider;
namespace FormsController {
class IScanningProfile;
}

class CScanDialog : public Wex::CDialog {
  WEX_DECLARE_MESSAGE_MAP()
public:
  enum : Wex::UINT {
    IDC_COMPRESSION = 1471,
    IDC_RESOLUTION = 1949,
    IDC_COLOR_MODE = 1952,
    IDC_GROUP_SETTINGS = 2158,
    IDC_DEFAULTS = 2159,
    IDC_BRIGHTNESS_MODE = 2165,
    IDC_BRIGHTNESS = 2166,
    IDC_GROUP_PAPER = 2167,
    IDC_PAPER_SIZE = 2170,
    IDC_SIZE_TEXT = 2171,
    IDC_GROUP_PAGES = 2172,
    IDC_FEEDER = 2174,
    IDC_DUPLEX = 2175,
    IDC_PAUSE_CHECK = 2176,
    IDC_PAUSE = 2177,
    IDC_PAUSE_UNIT = 2178,
    IDC_MINIMIZE = 2179,
    IDC_SCAN = 2180,
    IDC_CLOSE = 2181,
    IDC_PREVIEW_AREA = 2182,
    IDC_PREVIEW = 2183,
    // The focus-change key (accelerator table "IDR_PM_FOCUS_CHANGE_ACCEL").
    ID_FOCUS_CHANGE = 41001,
  };
  enum { ResultScan = 1, ResultClosed = 2 };

  // Over a copy of the settings; the scan manager and the source's capabilities are asked here (errors pass on).
  CScanDialog(const Qel::CUnicodeString& sourceName, int type,
              const Qel::CPtr<ScanManager::IScanSourceSettings>& settings, bool settingsOnly);
  // Over the profile's source and settings.
  CScanDialog(const FormsController::IScanningProfile& profile, bool settingsOnly);
  ~CScanDialog() override;

  // Caption and owner of the run that follows.
  void Create(const Qel::CUnicodeString& caption, Wex::HWND parent);
  // ResultScan after Scan; ResultClosed otherwise (in settings-only mode the settings are saved then); -1 when the
  // window could not be made.
  int DoModal();
  // The working settings, as the controls left them (valid while the dialog object lives).
  Qel::CPtr<ScanManager::IScanSourceSettings> GetScanSettings() const { return m_wrapper->Settings(); }
  CScanWrapper& GetScanWrapper() { return *m_wrapper; }
  bool IsSettingsOnly() const { return m_settingsOnly; }
  CPreview* GetPreview() const { return m_preview; }
  CPaperSizeComboBox* GetPaperSizeList() const { return m_paper; }

  // The buttons' actions, as a click runs them.
  void OnScanButton();
  void OnCloseButton();
  void OnPreviewButton();
  // The preview's device read has begun: Scan becomes Stop and the controls show the scanning state.
  void OnPreviewStarted();
  void OnDefaults();
  // The focus-change key: into the preview, or back where the focus was.
  void OnFocusChange();
  // Whether the window's Close is offered (grey while a preview scan runs).
  bool IsCloseOffered() const;

  bool OnInitDialog() override;
  void DoDataExchange(Wex::CDataExchange& dx) override;
  void DoUpdateUI() override;
  void OnCancel() override;

private:
  void FillResolutionList();
  void FillColorModeList();
  void FillBrightnessModeList();
  void FillCompressionList(int colorMode);
  void ApplyPreviewSelection();
  void UpdateSizeText();
  void OnScanStarted();
  void OnScanFinished();
  void EndDialog(int result);
  void OfferClose(bool offered);
  Wex::LRESULT OnCloseMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

  bool m_settingsOnly;
  std::unique_ptr<CScanWrapper> m_wrapper;
  Qel::CUnicodeString m_caption;
  Wex::HWND m_parent = nullptr;
  QComboBox* m_resolution = nullptr;
  QComboBox* m_colorMode = nullptr;
  QComboBox* m_brightnessMode = nullptr;
  QComboBox* m_compression = nullptr;
  QSlider* m_brightness = nullptr;
  CPaperSizeComboBox* m_paper = nullptr;
  CPreview* m_preview = nullptr;
  QPointer<QWidget> m_rememberedFocus;
  bool m_wasBusy = false;
  // Close came while a preview scan ran: the dialog ends once the scan has returned.
  bool m_closeAfterScan = false;
  int m_closeResult = ResultClosed;
};

// Resolutions the list offers: for each of 200, 300 and 600 dpi the source's own value, else its nearest within
// 30 percent, each once.
Qel::CArray<int> BuildResolutionList(const Qel::CArray<int>& supported);

// Shows the scan dialog in settings-only mode over the profile's scan settings and, unless the window could not be
// made, gives the profile what the dialog kept (IScanningProfile::SetScanSourceSettings). Answers whether it did.
bool EditScanningProfileSettings(Wex::HWND parent, FormsController::IScanningProfile& profile);
