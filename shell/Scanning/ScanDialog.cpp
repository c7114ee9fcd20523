/*
 * Runs the modal dialog that edits a working copy of a scan source's settings. OnInitDialog swaps
 * the template's placeholders for live controls and fills the lists from the source's
 * capabilities, DoDataExchange moves values between controls and settings, and DoUpdateUI, run
 * again and again, derives what is enabled from the wrapper's scanning and stopping states. A
 * selection drawn on the preview reaches the settings through that update pass, not through a
 * signal. A preview scan handles events while it runs, so Close during one only leaves a note in
 * m_closeAfterScan, and OnPreviewButton ends the dialog once the scan call is back.
 */
#include "Scanning/ScanDialog.h"

#include "ScanningProfiles.h"

#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "WexApp.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QWindow>

using namespace ScanManager;

namespace ScanDialogLocal {

Qel::CUnicodeString ScanDialogText(const char* key) { return Qel::GetMessageText(key); }

// Gives nullptr for a code outside the switch, which CodeText turns into an empty text, so a mode
// unknown here still gets a row that carries its code.
const char* ColorModeKey(int code) {
  switch (code) {
  case SCM_BlackWhite:
    return "MSG_SH_SCAN_DIALOG_BLACK_WHITE";
  case SCM_Gray:
    return "MSG_SH_SCAN_DIALOG_GRAYSCALE";
  case SCM_Color:
    return "MSG_SH_SCAN_DIALOG_COLOR";
  case SCM_Default:
    return "MSG_SH_SCAN_DIALOG_DEFAULT";
  }
  return nullptr;
}
const char* BrightnessModeKey(int code) {
  switch (code) {
  case SBM_Default:
    return "MSG_SH_SCAN_DIALOG_DEFAULT";
  case SBM_Automatic:
    return "MSG_SH_SCAN_DIALOG_AUTOMATIC_SCANNER";
  case SBM_Manual:
    return "MSG_SH_SCAN_DIALOG_MANUAL_BRIGHTNESS";
  }
  return nullptr;
}
const char* CompressionKey(int code) {
  switch (code) {
  case SCC_None:
    return "MSG_SH_SCAN_DIALOG_NOCOMPRESSION";
  case SCC_Group3:
    return "MSG_SH_SCAN_DIALOG_GROUP3";
  case SCC_Group4:
    return "MSG_SH_SCAN_DIALOG_GROUP4";
  case SCC_Jpeg:
    return "MSG_SH_SCAN_DIALOG_JPEG";
  }
  return nullptr;
}
// A code outside its table is listed with an empty text.
QString CodeText(const char* key) { return key ? ScanDialogText(key).Q() : QString(); }

// Falls back to the first row when the value is not listed, and to no selection (-1) when the list
// is empty, so a stored value the source no longer offers ends up on one it does.
void SelectComboData(QComboBox* combo, int value) {
  const int row = combo->findData(value);
  combo->setCurrentIndex(row >= 0 ? row : (combo->count() > 0 ? 0 : -1));
}
// The fallback is returned only when no row is selected. Callers pass a value they can tell from a
// real code, such as -1 in FillCompressionList.
int SelectedComboData(const QComboBox* combo, int otherwise) {
  return combo->currentIndex() >= 0 ? combo->currentData().toInt() : otherwise;
}

Qel::CSetup<bool> MinimizeWhileScanning() { return {"ScanDialog", "MinimizeDialogWhileScanning", false}; }
// The default is an empty rectangle, which OnInitDialog reads as "no size stored" and then leaves
// the template's size alone.
Qel::CSetup<Qel::CRect> DialogRect() { return {"ScanDialog", "dialogRect", Qel::CRect()}; }

Qel::CArray<int> OfferedPaperSizes(const IScanSourceCapabilities& caps) {
  // The whole area is always there; a custom area wherever the whole area is known.
  Qel::CArray<int> ids = caps.GetPaperSizes();
  // Asks for begin and end afresh at each call, so it sees the ids added in between and does not
  // depend on Add leaving the storage where it was.
  const auto has = [&](int id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); };
  if (!has(PaperSizeWholeArea)) ids.Add(PaperSizeWholeArea);
  const Qel::CSize whole = caps.GetMaxPaperSize();
  if (whole.cx > 0 && whole.cy > 0 && !has(PaperSizeCustom)) ids.Add(PaperSizeCustom);
  return ids;
}

}  // namespace ScanDialogLocal
using namespace ScanDialogLocal;

// Resolutions the list offers: for each of 200, 300 and 600 dpi the source's own value, else its nearest within
// 30 percent, each once.
Qel::CArray<int> BuildResolutionList(const Qel::CArray<int>& supported) {
  Qel::CArray<int> list;
  // With a source that offers only 240, both 200 and 300 settle on 240, the second is dropped as a
  // duplicate, and 600 finds nothing near enough, so the list is just 240. An empty result is
  // allowed; FillResolutionList handles it.
  for (int preferred : {200, 300, 600}) {
    int value = std::find(supported.begin(), supported.end(), preferred) != supported.end()
                    ? preferred
                    : FindNearestValue(supported, preferred, 0.3);
    if (value > 0 && std::find(list.begin(), list.end(), value) == list.end()) list.Add(value);
  }
  return list;
}

// Sends the window's own close request and the focus-change key to this class. The close request
// has to come here, because a running preview must be stopped before the dialog may end.
WEX_MESSAGE_MAP(CScanDialog, Wex::CDialog,
                {Wex::MapMessage(Wex::WM_CLOSE, &CScanDialog::OnCloseMessage),
                 Wex::MapCommand(CScanDialog::ID_FOCUS_CHANGE, &CScanDialog::OnFocusChange)})

CScanDialog::CScanDialog(const Qel::CUnicodeString& sourceName, int type,
                         const Qel::CPtr<IScanSourceSettings>& settings, bool settingsOnly)
    : CDialog("IDD_SH_SCAN_DIALOG"), m_settingsOnly(settingsOnly) {
  // The wrapper exists from construction on, but the controls only from OnInitDialog. Code that
  // may run in between has to test the control pointers, as DoUpdateUI does.
  m_wrapper = std::make_unique<CScanWrapper>(sourceName, type, settings, this);
}

namespace ScanDialogLocal {
Qel::CUnicodeString ProfileSource(const FormsController::IScanningProfile& profile) { return profile.GetSourceName(); }
}  // namespace ScanDialogLocal
using namespace ScanDialogLocal;

CScanDialog::CScanDialog(const FormsController::IScanningProfile& profile, bool settingsOnly)
    : CScanDialog(ProfileSource(profile), profile.GetSourceType(), profile.GetScanSourceSettings(), settingsOnly) {}

CScanDialog::~CScanDialog() = default;

// Only stores the two values. They are read by DoModal and OnInitDialog, so a call after DoModal
// has begun does not change the title or the owner of that run.
void CScanDialog::Create(const Qel::CUnicodeString& caption, Wex::HWND parent) {
  m_caption = caption;
  m_parent = parent;
}

int CScanDialog::DoModal() { return CDialog::DoModal(m_parent); }

// Builds the dialog in a fixed order: controls are found or replaced, lists are filled, buttons
// are connected, and then the base class runs. Loading in DoDataExchange looks stored values up in
// the lists, so these must have their rows before any load.
bool CScanDialog::OnInitDialog() {
  // The lists answer for their window text with the selected item, and open as wide as their items.
  const auto list = [this](Wex::UINT id) -> QComboBox* {
    QWidget* standIn = GetDlgItem(id);
    // Yields nullptr when the template has no combo box under this id; the check further down
    // turns that into an internal error.
    if (!qobject_cast<QComboBox*>(standIn)) return nullptr;
    auto* combo = new CComboBoxExt;
    Wex::ReplaceTemplateStandIn(standIn, combo);
    return combo;
  };
  m_resolution = list(IDC_RESOLUTION);
  m_colorMode = list(IDC_COLOR_MODE);
  m_brightnessMode = list(IDC_BRIGHTNESS_MODE);
  m_compression = list(IDC_COMPRESSION);
  m_brightness = qobject_cast<QSlider*>(GetDlgItem(IDC_BRIGHTNESS));
  auto* pauseStandIn = qobject_cast<QLineEdit*>(GetDlgItem(IDC_PAUSE));
  // The pause: at most two digits, nothing else.
  if (pauseStandIn) pauseStandIn->setMaxLength(2);
  QLineEdit* pause = pauseStandIn ? MakeNumberEdit(pauseStandIn, QStringLiteral("0123456789")) : nullptr;
  QWidget* paperStandIn = GetDlgItem(IDC_PAPER_SIZE);
  QWidget* previewStandIn = GetDlgItem(IDC_PREVIEW_AREA);
  // All of these are used without a further null test in the rest of the class, so a template that
  // lacks one stops the dialog here.
  if (!m_resolution || !m_colorMode || !m_brightnessMode || !m_compression || !m_brightness || !pause ||
      !paperStandIn || !previewStandIn)
    Qel::GenerateInternalError();
  const IScanSourceCapabilities& caps = m_wrapper->Capabilities();
  QWidget* dialog = GetSafeHwnd();
  if (!m_caption.IsEmpty()) dialog->setWindowTitle(m_caption.Q());
  // Appends to whatever title stands at this point: the caption given to Create, or the template's
  // own title when that caption was empty.
  dialog->setWindowTitle(dialog->windowTitle() + QStringLiteral(" - ") + m_wrapper->GetSourceName().Q());

  FillResolutionList();
  FillColorModeList();
  FillBrightnessModeList();
  FillCompressionList(m_wrapper->Settings()->GetColorMode());
  // The activated signal comes only from a choice by the user, not from setCurrentIndex. Loading
  // therefore has to refill the compression list itself after it has selected a colour mode.
  QObject::connect(m_colorMode, QOverload<int>::of(&QComboBox::activated), m_colorMode,
                   [this] { FillCompressionList(SelectedComboData(m_colorMode, SCM_Default)); });

  // The same bounds are used in DoDataExchange to clamp the stored brightness before it is put on
  // the slider.
  m_brightness->setRange(-1000, 1000);
  for (Wex::UINT id : {IDC_GROUP_SETTINGS, IDC_GROUP_PAPER, IDC_GROUP_PAGES}) {
    if (QWidget* title = GetDlgItem(id)) {
      QFont bold = title->font();
      bold.setBold(true);
      title->setFont(bold);
    }
  }
  // DoUpdateUI enables the feeder box only when there is a flatbed as well, so with a feeder alone
  // the user could not tick it. Setting the mode before the controls are loaded makes the box come
  // up ticked.
  if (caps.HasFeeder() && !caps.HasFlatbed()) m_wrapper->Settings()->SetFeederMode(1);

  // The preview and the paper list take the places the template keeps for them.
  m_preview = new CPreview;
  Wex::ReplaceTemplateStandIn(previewStandIn, m_preview);
  // Shows the picture kept in the file for this source, if there is a readable one, until a new
  // preview replaces it.
  m_preview->SetFile(PreviewFilePath(m_wrapper->GetSourceName(), m_wrapper->GetSourceType()));
  if (caps.GetMaxPaperSize().cx > 0 && caps.GetMaxPaperSize().cy > 0)
    m_preview->SetExpectedPageSize(QSize(caps.GetMaxPaperSize().cx, caps.GetMaxPaperSize().cy));
  m_paper = new CPaperSizeComboBox;
  Wex::ReplaceTemplateStandIn(paperStandIn, m_paper);
  m_paper->SetScanContext(m_wrapper.get(), m_preview);
  m_paper->SetPaperSizes(OfferedPaperSizes(caps));
  // The preview is hidden rather than left out, because loading, the paper list and DoUpdateUI all
  // work with m_preview whether it can be seen or not.
  if (!m_wrapper->HasPreview()) {
    m_preview->hide();
    if (QWidget* button = GetDlgItem(IDC_PREVIEW)) button->hide();
  }

  if (auto* defaults = qobject_cast<QPushButton*>(GetDlgItem(IDC_DEFAULTS))) {
    QFont link = defaults->font();
    link.setUnderline(true);
    defaults->setFont(link);
    QObject::connect(defaults, &QPushButton::clicked, defaults, [this] { OnDefaults(); });
  }
  auto* scan = qobject_cast<QPushButton*>(GetDlgItem(IDC_SCAN));
  auto* close = qobject_cast<QPushButton*>(GetDlgItem(IDC_CLOSE));
  auto* preview = qobject_cast<QPushButton*>(GetDlgItem(IDC_PREVIEW));
  if (!scan || !close || !preview) Qel::GenerateInternalError();
  scan->setText(ScanDialogText("MSG_SH_SCAN_DIALOG_SCAN").Q());
  QObject::connect(scan, &QPushButton::clicked, scan, [this] { OnScanButton(); });
  QObject::connect(close, &QPushButton::clicked, close, [this] { OnCloseButton(); });
  QObject::connect(preview, &QPushButton::clicked, preview, [this] { OnPreviewButton(); });
  // The button is hidden, not removed: OnPreviewStarted shows it as the stop button during a
  // preview, and OnScanFinished hides it again.
  if (m_settingsOnly) {
    scan->hide();
    close->setDefault(true);
  }
  if (QWidget* minimize = GetDlgItem(IDC_MINIMIZE)) minimize->hide();
  if (auto* sizeDialog = qobject_cast<QDialog*>(dialog)) sizeDialog->setSizeGripEnabled(true);
  const Qel::CRect stored = DialogRect().Get();
  // Only the size is taken from the stored rectangle, not the position, and each side is capped at
  // 4000 so that an odd stored value cannot make a giant window.
  if (stored.Width() > 0 && stored.Height() > 0)
    dialog->resize(std::min(stored.Width(), 4000), std::min(stored.Height(), 4000));

  LoadAccelerators("IDR_PM_FOCUS_CHANGE_ACCEL");
  // The focus is set after the base class has run, so that its own initialisation does not have
  // the last word. It goes to Close when Scan is hidden and to Scan otherwise.
  const bool result = CDialog::OnInitDialog();
  (m_settingsOnly ? static_cast<QWidget*>(close) : scan)->setFocus();
  return result;
}

// Each row carries its resolution as item data. The single "default" row used for a source without
// usable values carries 0, which saving stores as it is and UpdateSizeText takes as "no size to
// show".
void CScanDialog::FillResolutionList() {
  m_resolution->clear();
  const Qel::CArray<int> values = BuildResolutionList(m_wrapper->Capabilities().GetResolutions());
  if (values.IsEmpty()) {
    m_resolution->addItem(ScanDialogText("MSG_SH_SCAN_DIALOG_DEFAULT").Q(), 0);
    return;
  }
  for (int v : values) {
    QString text = QString::number(v) + QLatin1Char(' ') + ScanDialogText("MSG_SH_SCAN_DIALOG_DPI").Q();
    if (v == 300) text += QLatin1Char(' ') + ScanDialogText("MSG_SH_SCAN_DIALOG_FOR_NORMAL_TEXT").Q();
    if (v == 600) text += QLatin1Char(' ') + ScanDialogText("MSG_SH_SCAN_DIALOG_FOR_SMALL_TEXT").Q();
    m_resolution->addItem(text, v);
  }
}

void CScanDialog::FillColorModeList() {
  m_colorMode->clear();
  const Qel::CArray<int> codes = m_wrapper->Capabilities().GetColorModes();
  // Guarantees at least one row, so there is always a colour mode to select and to save.
  if (codes.IsEmpty()) m_colorMode->addItem(CodeText(ColorModeKey(SCM_Default)), int(SCM_Default));
  for (int code : codes) m_colorMode->addItem(CodeText(ColorModeKey(code)), code);
}

// Unlike the colour modes there is no substitute row, so the list can stay empty; loading then
// selects nothing and saving leaves the stored mode as it was.
void CScanDialog::FillBrightnessModeList() {
  m_brightnessMode->clear();
  for (int code : m_wrapper->Capabilities().GetBrightnessModes())
    m_brightnessMode->addItem(CodeText(BrightnessModeKey(code)), code);
}

// Refills the list for one colour mode, because the source names its compressions per mode. The
// current choice is kept if the new mode offers it too: with Group 4 selected, a change to a mode
// that lists only none and JPEG ends on that mode's first row.
void CScanDialog::FillCompressionList(int colorMode) {
  // Has to be read before clear(), which drops the selection along with the rows.
  const int remembered = SelectedComboData(m_compression, -1);
  m_compression->clear();
  // For the default colour mode the list stays empty. DoUpdateUI then disables it, and saving does
  // not touch the stored compression.
  if (colorMode == SCM_Default) return;
  Qel::CArray<int> codes = m_wrapper->Capabilities().GetCompressions(colorMode);
  if (codes.IsEmpty()) codes.Add(SCC_None);
  for (int code : codes) m_compression->addItem(CodeText(CompressionKey(code)), code);
  const int row = m_compression->findData(remembered);
  m_compression->setCurrentIndex(row >= 0 ? row : 0);
}

// Serves three kinds of pass: loading fills the controls, saving writes the settings, and a pass
// that is neither only checks the pause. The paper size is not written on saving; changes to the
// area made on the preview are stored by ApplyPreviewSelection.
void CScanDialog::DoDataExchange(Wex::CDataExchange& dx) {
  IScanSourceSettings& settings = *m_wrapper->Settings();
  const IScanSourceCapabilities& caps = m_wrapper->Capabilities();
  const Qel::CSize whole = caps.GetMaxPaperSize();
  if (dx.IsLoading()) {
    // Paper and area.
    int p = settings.GetPaperSize();
    // The stored rectangle is recomputed from the paper id wherever the id fixes it, so a
    // rectangle that disagrees with its id does not survive loading. Only a custom paper keeps the
    // rectangle it was stored with.
    if (p == PaperSizeWholeArea) {
      settings.SetScanArea(Qel::CRect(0, 0, whole.cx, whole.cy));
    } else if (p == PaperSizeCustom) {
      // A standard paper that was moved on the preview is stored as custom with its area. Matching
      // by size finds its name again for the list, while the settings keep the custom id and with
      // it the position.
      const Qel::CRect area = settings.GetScanArea();
      p = MatchPaperSize(area.Size());
    } else if (IsStandardPaperSize(p)) {
      const Qel::CSize size = GetPaperSizeDimensions(p);
      settings.SetScanArea(Qel::CRect(0, 0, size.cx, size.cy));
    } else {
      // A stored id this program does not know is the whole area.
      p = PaperSizeWholeArea;
      settings.SetPaperSize(p);
      settings.SetScanArea(Qel::CRect(0, 0, whole.cx, whole.cy));
    }
    const Qel::CArray<int> offered = OfferedPaperSizes(caps);
    const bool listed = std::find(offered.begin(), offered.end(), p) != offered.end();
    m_paper->SelectPaperSize(listed ? p : (p != PaperSizeCustom ? PaperSizeWholeArea : PaperSizeCustom));
  }

  if (dx.IsLoading()) {
    SelectComboData(m_resolution, settings.GetResolution());
    SelectComboData(m_colorMode, settings.GetColorMode());
    // Comes between the two selections because the compression rows depend on the colour mode;
    // selecting the compression first would search the rows of the previous mode.
    FillCompressionList(settings.GetColorMode());
    SelectComboData(m_compression, settings.GetCompression());
    const auto brightness = settings.GetBrightnessSettings();
    int mode = brightness->GetMode();
    // When the source offers a single mode, that one replaces a stored mode it does not know. With
    // several modes an unknown one selects nothing, so that saving keeps the stored value instead
    // of choosing for the user.
    if (m_brightnessMode->count() == 1 && m_brightnessMode->findData(mode) < 0)
      mode = m_brightnessMode->itemData(0).toInt();
    m_brightnessMode->setCurrentIndex(m_brightnessMode->findData(mode));
    m_brightness->setValue(std::clamp(brightness->GetValue(), -1000, 1000));
    // The preview's selection.
    CDoubleRect margins;
    // Read from the settings again, not taken from the matched value above. A moved standard paper
    // is still custom here, so its margins come from the stored area and it keeps its place
    // instead of jumping to the top left corner.
    const int p = settings.GetPaperSize();
    if (p == PaperSizeCustom)
      margins = MarginsFromArea(settings.GetScanArea(), whole);
    else if (IsStandardPaperSize(p))
      margins = MarginsFromArea(Qel::CRect(Qel::CPoint(0, 0), GetPaperSizeDimensions(p)), whole);
    m_preview->SetSelection(margins);
  } else if (dx.IsSaving()) {
    settings.SetResolution(std::max(0, SelectedComboData(m_resolution, 0)));
    // The clamp takes SCM_BlackWhite and SCM_Default as the two ends of the range of codes; a code
    // added outside them would be changed here on every save.
    settings.SetColorMode(
        std::clamp(SelectedComboData(m_colorMode, SCM_Default), int(SCM_BlackWhite), int(SCM_Default)));
    // An empty list means there was nothing to choose, and the stored compression stays as it is.
    if (m_compression->currentIndex() >= 0) settings.SetCompression(m_compression->currentData().toInt());
    const auto brightness = settings.GetBrightnessSettings();
    if (m_brightnessMode->currentIndex() >= 0) brightness->SetMode(m_brightnessMode->currentData().toInt());
    brightness->SetValue(m_brightness->value());
  }

  // Pause.
  const auto pages = settings.GetPageSettings();
  if (dx.IsLoading()) {
    CheckDlgButton(IDC_PAUSE_CHECK, pages->GetPauseMode() == 1 ? 1 : 0);
    SetDlgItemText(IDC_PAUSE, QString::asprintf("%i", pages->GetPause()));
  } else {
    // Checked on every pass that is not loading, whether or not the pause box is ticked, but
    // stored only when saving. An empty field fails the conversion and is reported like a negative
    // number.
    bool ok = false;
    const int pause = GetDlgItemText(IDC_PAUSE).Q().trimmed().toInt(&ok, 10);
    if (!ok || pause < 0) dx.Fail(IDC_PAUSE, Qel::CMessage("MSG_SH_SCAN_DIALOG_PAUSE_VALUE_MUST_BE_POSITIVE"));
    if (dx.IsSaving()) {
      pages->SetPauseMode(IsDlgButtonChecked(IDC_PAUSE_CHECK) ? 1 : 0);
      pages->SetPause(pause);
    }
  }

  // Feeder, duplex and the hidden minimise box.
  if (dx.IsLoading()) {
    CheckDlgButton(IDC_FEEDER, settings.GetFeederMode() == 1 ? 1 : 0);
    CheckDlgButton(IDC_DUPLEX, pages->GetDuplex() ? 1 : 0);
    CheckDlgButton(IDC_MINIMIZE, MinimizeWhileScanning().Get() ? 1 : 0);
  } else if (dx.IsSaving()) {
    // DoUpdateUI has already cleared this box when the feeder is off, so duplex is not stored for
    // flatbed scanning.
    pages->SetDuplex(IsDlgButtonChecked(IDC_DUPLEX) != 0);
    settings.SetFeederMode(IsDlgButtonChecked(IDC_FEEDER) ? 1 : 0);
    // Written only when it changes: every write rewrites and syncs the settings file, and a preview saves the
    // controls first, so the rewrite would run in the preview's wait and hold back the showing of the page.
    const bool minimize = IsDlgButtonChecked(IDC_MINIMIZE) != 0;
    if (MinimizeWhileScanning().Get() != minimize) MinimizeWhileScanning().Set(minimize);
  }
}

// Recomputes the state of the controls from scratch on every pass and compares busy with m_wasBusy
// to notice the start and end of a preview scan. It may run at any time, so it leaves early until
// OnInitDialog has made the controls it needs.
void CScanDialog::DoUpdateUI() {
  if (!m_wrapper || !m_resolution || !m_paper || !m_preview) return;
  const IScanSourceCapabilities& caps = m_wrapper->Capabilities();
  const bool scanning = m_wrapper->IsScanning();
  const bool stopping = m_wrapper->IsStopping();
  const bool busy = scanning || stopping;
  // The focus is remembered before the controls that may hold it are disabled.
  if (busy && !m_wasBusy) OnScanStarted();
  const auto enable = [this](Wex::UINT id, bool on) {
    if (QWidget* control = GetDlgItem(id)) control->setEnabled(on);
  };
  m_resolution->setEnabled(!scanning && m_resolution->count() > 0);
  m_colorMode->setEnabled(!scanning && m_colorMode->count() > 0);
  m_brightnessMode->setEnabled(!scanning);
  // One row or none is no choice, so the list is enabled from two rows on. The paper list follows
  // the same rule.
  m_compression->setEnabled(!scanning && m_compression->count() >= 2);
  const bool manual = SelectedComboData(m_brightnessMode, -1) == SBM_Manual;
  // The value matters only in manual mode, so the slider is hidden in the others; its value is
  // still saved.
  m_brightness->setVisible(manual);
  m_brightness->setEnabled(!scanning && manual);
  m_paper->setEnabled(!scanning && m_paper->count() >= 2);
  m_preview->setEnabled(m_paper->count() >= 2);
  enable(IDC_SCAN, !stopping);
  enable(IDC_DEFAULTS, !scanning);
  enable(IDC_MINIMIZE, !scanning);
  const bool feeder = IsDlgButtonChecked(IDC_FEEDER) != 0;
  // The box is a choice only for a source that has both a feeder and a flatbed. With one of them
  // the box just shows which it is.
  enable(IDC_FEEDER, !scanning && caps.HasFeeder() && caps.HasFlatbed());
  enable(IDC_DUPLEX, !scanning && caps.HasDuplex() && feeder);
  // Clears the tick as well as disabling the box, since saving reads the tick without asking
  // whether the box is enabled.
  if (!feeder) CheckDlgButton(IDC_DUPLEX, 0);
  enable(IDC_PAUSE_CHECK, !scanning && !feeder);
  enable(IDC_PAUSE_UNIT, !scanning && !feeder);
  // The pause is offered only with the feeder off, and its number can be edited only while its own
  // box is ticked.
  enable(IDC_PAUSE, !scanning && !feeder && IsDlgButtonChecked(IDC_PAUSE_CHECK) != 0);
  enable(IDC_PREVIEW, !busy);
  // Close stays usable during a preview, because it is a way to stop it. Once it has been pressed
  // it is disabled until the scan call returns, so the request is made once.
  enable(IDC_CLOSE, !busy || !m_closeAfterScan);

  // Runs before the size text, which reads the scan area that this call may have just stored.
  ApplyPreviewSelection();
  UpdateSizeText();

  // Comes after the controls have been enabled again: it gives the focus back, and Qt ignores
  // setFocus on a disabled widget.
  if (!busy && m_wasBusy) OnScanFinished();
  m_wasBusy = busy;
}

// Turns a selection the user has just finished on the preview into a scan area in the settings.
// While the paper list is open it waits; the preview's changed flag stays set, so a later pass
// picks the selection up.
void CScanDialog::ApplyPreviewSelection() {
  if (!m_preview->IsChangedByUser() || m_paper->view()->isVisible()) return;
  if (m_paper->count() == 0) Qel::GenerateInternalError();
  const Qel::CSize whole = m_wrapper->Capabilities().GetMaxPaperSize();
  Qel::CRect area = AreaFromMargins(m_preview->GetMargins(), whole);
  if (!m_paper->IsPaperSizeSelected()) return;
  const int p = m_paper->GetSelectedPaperSize();
  IScanSourceSettings& settings = *m_wrapper->Settings();
  bool storeArea = true;
  switch (m_preview->GetDragKind()) {
  case CPreview::DK_Moved:
    // The margins come from whole pixels, so a size computed from them is only approximate. With a
    // source 8500 wide drawn on 425 pixels, one pixel is 20 units. Taking the size from the paper
    // table keeps it exact, and only the position comes from the drag.
    if (p != PaperSizeWholeArea && p != PaperSizeCustom) {
      const Qel::CSize size = GetPaperSizeDimensions(p);
      area = Qel::CRect(area.left, area.top, area.left + size.cx, area.top + size.cy);
    }
    break;
  case CPreview::DK_Resized:
    // A resized selection no longer matches the chosen paper, so the list goes to custom.
    if (p != PaperSizeCustom) m_paper->SelectPaperSize(PaperSizeCustom);
    break;
  default:
    // Keyboard moves keep the size as the mouse's move does.
    if (p != PaperSizeWholeArea && p != PaperSizeCustom) {
      const Qel::CSize size = GetPaperSizeDimensions(p);
      area = Qel::CRect(area.left, area.top, area.left + size.cx, area.top + size.cy);
    }
    break;
  }
  if (m_preview->GetDragKind() == CPreview::DK_Moved && p == PaperSizeWholeArea) {
    settings.SetScanArea(area);
  } else if (storeArea) {
    // A moved standard paper is stored as custom too, because loading puts a standard id at the
    // origin and would lose the position. The list goes on showing the paper's name.
    settings.SetPaperSize(PaperSizeCustom);
    settings.SetScanArea(area);
  }
  // Taken once: the next update pass leaves the settings alone until the user changes the selection again.
  m_preview->SetSelection(MarginsFromArea(area, whole));
}

// Shows the expected picture size for the chosen paper and resolution. Without a positive
// resolution or a selected paper there is nothing to compute, and the label is emptied.
void CScanDialog::UpdateSizeText() {
  auto* label = qobject_cast<QLabel*>(GetDlgItem(IDC_SIZE_TEXT));
  if (!label || m_resolution->count() == 0) return;
  const int r = SelectedComboData(m_resolution, 0);
  if (r <= 0) {
    label->clear();
    return;
  }
  if (!m_paper->IsPaperSizeSelected()) {
    label->clear();
    return;
  }
  const int p = m_paper->GetSelectedPaperSize();
  Qel::CSize size;
  if (p == PaperSizeWholeArea)
    size = m_wrapper->Capabilities().GetMaxPaperSize();
  else if (p == PaperSizeCustom)
    size = m_wrapper->Settings()->GetScanArea().Size();
  else
    size = GetPaperSizeDimensions(p);
  // Sizes are in thousandths of an inch, so a size times dpi over 1000 gives pixels: 8500 by 11000
  // at 300 dpi shows 2550 x 3300. The product is formed in 64 bits so that large areas and
  // resolutions do not overflow, and the division drops the fraction.
  const QString text = QStringLiteral("%1 x %2 %3 @ %4%5")
                           .arg(qint64(size.cx) * r / 1000)
                           .arg(qint64(size.cy) * r / 1000)
                           .arg(ScanDialogText("MSG_SH_SCAN_DIALOG_PIXEL").Q())
                           .arg(r)
                           .arg(ScanDialogText("MSG_SH_SCAN_DIALOG_DPI").Q());
  // This runs on every update pass, so the label is touched only when its text really changes.
  if (label->text() != text) label->setText(text);
}

void CScanDialog::OnScanStarted() {
  // Held in a QPointer, which turns null if the widget is destroyed during the scan, so
  // OnScanFinished can test it before use.
  m_rememberedFocus = QApplication::focusWidget();
  OfferClose(false);
}

void CScanDialog::OfferClose(bool offered) {
  QWidget* dialog = GetSafeHwnd();
  if (!dialog) return;
  Qt::WindowFlags flags = dialog->windowFlags();
  // The window manager leaves out the close of a window that names the parts of its frame itself.
  flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  flags.setFlag(Qt::WindowCloseButtonHint, offered);
  // With the flags already as wanted there is nothing to tell the window system.
  if (flags == dialog->windowFlags()) return;
  // Told to the window that stands, not by making it anew: a dialog hidden for that would end its modal run.
  dialog->overrideWindowFlags(flags);
  // overrideWindowFlags only records the flags in the widget; the native window learns of them
  // through its QWindow, which is null until that window has been created.
  if (QWindow* window = dialog->windowHandle()) window->setFlags(flags);
}

bool CScanDialog::IsCloseOffered() const {
  const QWidget* dialog = GetSafeHwnd();
  return dialog && dialog->windowFlags().testFlag(Qt::WindowCloseButtonHint);
}

// Works as a toggle: from inside the preview the key goes back to the earlier control, from
// anywhere else it goes in. A hidden preview cannot take the focus, so then the key does nothing.
void CScanDialog::OnFocusChange() {
  if (!m_preview || !m_preview->isVisible()) return;
  if (m_preview->hasFocus())
    m_preview->RestoreFocus();
  else
    m_preview->FocusPreview();
}

void CScanDialog::OnScanFinished() {
  if (QWidget* scan = GetDlgItem(IDC_SCAN)) {
    // The cast needs no check, because OnInitDialog refuses to go on unless this control is a push
    // button.
    static_cast<QPushButton*>(scan)->setText(ScanDialogText("MSG_SH_SCAN_DIALOG_SCAN").Q());
    if (m_settingsOnly) scan->hide();
  }
  OfferClose(true);
  GetSafeHwnd()->show();
  GetSafeHwnd()->raise();
  GetSafeHwnd()->activateWindow();
  if (m_rememberedFocus) m_rememberedFocus->setFocus();
  // Asks for another update pass, since the button, the window and the focus have changed after
  // the controls were last computed.
  Wex::RequestIdleUpdate();
}

// The one button has two meanings: during a preview it stops the scan, otherwise it saves and ends
// the dialog with ResultScan. It does not start the scan itself. If saving fails the dialog stays
// open.
void CScanDialog::OnScanButton() {
  if (m_wrapper->IsScanning()) {
    m_wrapper->StopScan();
    UpdateControls();
    return;
  }
  if (m_wrapper->IsStopping() || m_settingsOnly) return;
  if (!SaveData()) return;
  EndDialog(ResultScan);
}

// PreviewScan returns only when the scan is over, but events are handled meanwhile, so
// OnCloseButton may have set m_closeAfterScan by the time it comes back. That is why the flag is
// examined after the call.
void CScanDialog::OnPreviewButton() {
  if (m_wrapper->IsScanning() || m_wrapper->IsStopping() || !m_wrapper->HasPreview()) return;
  const bool shown = m_wrapper->PreviewScan();
  // A page shown is painted before the controls come back: they are enabled again by the update pass that the
  // preview asked for, which runs as soon as the dialog's events have been handled. A preview that showed nothing
  // gives the controls back at once, before any message about it.
  if (!shown || m_closeAfterScan) UpdateControls();
  // No message appears when the user has already asked to close; the dialog goes away without a
  // last box to dismiss.
  if (!shown && !m_wrapper->LastError().IsEmpty() && !m_closeAfterScan)
    Qel::MessageBoxW(m_wrapper->LastError(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
  if (m_closeAfterScan) {
    // The request is used up before the dialog ends, so a later run does not start with it still
    // set.
    m_closeAfterScan = false;
    EndDialog(m_closeResult);
  }
}

// The update at once matters: it disables the controls and remembers the focus while the scan is
// still running. The button is also shown explicitly because settings-only mode normally hides it.
void CScanDialog::OnPreviewStarted() {
  if (auto* scan = qobject_cast<QPushButton*>(GetDlgItem(IDC_SCAN))) {
    scan->setText(ScanDialogText("MSG_SH_SCAN_DIALOG_STOP_SCAN").Q());
    scan->show();
  }
  UpdateControls();
}

void CScanDialog::OnDefaults() {
  if (m_wrapper->IsScanning()) return;
  // The exception is caught here because this runs from a button's signal, and Qt does not support
  // exceptions that travel through its event loop.
  try {
    m_wrapper->ResetToDefaults();
  } catch (const Qel::CException& e) {
    Qel::MessageBoxW(e.GetMessageText(), Qel::MB_OK | Qel::MB_ICONEXCLAMATION, {}, GetSafeHwnd());
  }
}

void CScanDialog::OnCloseButton() {
  // During a preview Close only asks the scan to stop; the dialog ends once the scan call has returned (above).
  if (m_wrapper->IsScanning() || m_wrapper->IsStopping()) {
    if (m_wrapper->IsScanning()) m_wrapper->StopScan();
    // In settings-only mode closing means keeping the values, so they are saved now, while the
    // scan winds down. If that fails no close is noted, and the dialog stays open after the scan
    // has stopped.
    if (m_settingsOnly && !SaveData()) return;
    m_closeAfterScan = true;
    m_closeResult = ResultClosed;
    UpdateControls();
    return;
  }
  if (m_settingsOnly && !SaveData()) return;
  EndDialog(ResultClosed);
}

// Cancelling takes the same way as Close, so it cannot end the dialog under a running scan, and in
// settings-only mode it also keeps the settings.
void CScanDialog::OnCancel() { OnCloseButton(); }

Wex::LRESULT CScanDialog::OnCloseMessage(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  // Marked as handled so that OnCloseButton alone decides whether and when the window goes.
  handled = true;
  OnCloseButton();
  return 0;
}

void CScanDialog::EndDialog(int result) {
  if (QWidget* dialog = GetSafeHwnd()) {
    const QRect frame = dialog->geometry();
    // Right and bottom are built as left plus width and top plus height, because QRect::right() is
    // one less. Otherwise the window would lose a pixel each way every time its size was stored
    // and restored.
    DialogRect().Set(Qel::CRect(frame.left(), frame.top(), frame.left() + frame.width(), frame.top() + frame.height()));
  }
  CloseDialog(result);
}

bool EditScanningProfileSettings(Wex::HWND parent, FormsController::IScanningProfile& profile) {
  CScanDialog dialog(profile, true);
  dialog.Create(Qel::GetMessageText("MSG_SH_PELLOMAR"), parent);
  // Closing gives ResultClosed, which is 2, so only a failure to make the window counts as nothing
  // to keep. The settings are fetched while the dialog object still exists, because its wrapper
  // holds them.
  if (dialog.DoModal() <= 0) return false;
  profile.SetScanSourceSettings(dialog.GetScanSettings());
  return true;
}
