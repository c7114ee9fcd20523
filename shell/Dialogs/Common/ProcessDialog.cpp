#include "Dialogs/Common/ProcessDialog.h"

#include "Services/ShellSettings.h"

#include "QelSetup.h"

#include <QFontMetrics>
#include <QLayout>
#include <QProgressBar>
#include <QScreen>
#include <QStyle>
#include <algorithm>

namespace {

const int iconWidth = 16;
const int maxListedLength = 259;

bool ReadLogOption(const char* name) { return Qel::CSetup<bool>("Shell\\Options", name, true).Get(); }

// A window on its way out (hidden, its deletion pending) may still be reported active; it must not take the
// dialog down with it.
Wex::HWND ChooseOwner(Wex::HWND parent) {
  Wex::HWND active = Wex::CWindow::GetActiveWindow();
  if (active && active->window()->isVisible()) return active->window();
  return parent;
}

}  // namespace

WEX_MESSAGE_MAP(CProcessDialog, CLogDialog,
                {Wex::MapMessage(Wex::WM_DESTROY, &CProcessDialog::OnDestroyProcess),
                 Wex::MapControl(Wex::BN_CLICKED, CProcessDialog::IDC_PROCESS_DETAILS, &CProcessDialog::ToggleDetails)})

CProcessDialog::CProcessDialog(const Qel::CUnicodeString& caption, const Qel::CUnicodeString& text, Wex::HWND parent)
    : CLogDialog("IDD_SH_PROCESS"),
      m_caption(caption),
      m_text(text),
      m_owner(ChooseOwner(parent)),
      m_logErrors(ReadLogOption("LogErrors")),
      m_logWarnings(ReadLogOption("LogWarnings")),
      m_logInfo(ReadLogOption("LogInfo")) {}

CProcessDialog::~CProcessDialog() {
  if (IsWindow()) DestroyWindow();
}

void CProcessDialog::Create() {
  if (!Wex::CDialog::Create(m_owner)) Qel::GenerateInternalError();
}

bool CProcessDialog::OnInitDialog() {
  QWidget* window = GetSafeHwnd();
  SetWindowText(m_caption);
  SetDlgItemText(IDC_PROCESS_TEXT, m_text);
  const bool result = CLogDialog::OnInitDialog();
  // The sizes come from the laid-out template: collapsed, the window ends where the list begins.
  if (QLayout* layout = window->layout()) layout->activate();
  window->resize(window->size().expandedTo(window->minimumSizeHint()));
  if (QLayout* layout = window->layout()) layout->activate();
  m_fullSize = Qel::CSize(window->width(), window->height());
  m_collapsedSize = Qel::CSize(window->width(), m_list.GetSafeHwnd()->geometry().top());
  auto* bar = qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROCESS_PROGRESS));
  QEL_ASSERT(bar);
  bar->setRange(0, 100);
  bar->setValue(0);
  m_progress = 0;
  m_detailsCollapsed = false;
  CollapseDetails();
  RefreshErrorCount();
  if (Wex::HWND cancel = GetDlgItem(Qel::IDCANCEL)) cancel->setEnabled(true);
  return result;
}

void CProcessDialog::SetProgress(int percent) {
  if (percent < 0 || percent > 100) Qel::GenerateInternalError();
  if (percent == m_progress) return;
  m_progress = percent;
  if (auto* bar = IsWindow() ? qobject_cast<QProgressBar*>(GetDlgItem(IDC_PROCESS_PROGRESS)) : nullptr)
    bar->setValue(percent);
}

void CProcessDialog::SetText(const Qel::CUnicodeString& text) {
  if (text == m_text) return;
  m_text = text;
  if (IsWindow()) SetDlgItemText(IDC_PROCESS_TEXT, text);
}

void CProcessDialog::AddMessage(const Qel::CUnicodeString& text, int severity) {
  bool listed = false;
  int image = IMAGE_NONE;
  if (severity == PMS_Error) {
    ++m_errors;
    RefreshErrorCount();
    listed = m_logErrors;
    image = IMAGE_ERROR;
  } else if (severity == PMS_Warning) {
    ++m_warnings;
    listed = m_logWarnings;
    image = IMAGE_WARNING;
  } else if (severity == PMS_Report) {
    ++m_reports;
    listed = true;
  } else {
    ++m_infos;
    listed = m_logInfo;
  }
  if (!listed || !m_list.IsWindow()) return;

  QString line = text.Q();
  line.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  line.truncate(maxListedLength);
  const int needed = QFontMetrics(m_list.GetSafeHwnd()->font()).horizontalAdvance(line) + iconWidth + 9;
  if (needed > m_list.GetColumnWidth(0)) {
    m_list.SetColumnWidth(0, needed);
    WidenFor(needed);
  }

  const int count = m_list.GetItemCount();
  // The list follows new entries only while its end is in view; a person reading further up keeps the place.
  const bool follow = count == 0 || count - 1 <= m_list.GetTopIndex() + m_list.GetCountPerPage();
  const int row = m_list.InsertItem(count, Qel::CUnicodeString(line));
  m_list.SetItemImage(row, image);
  if (follow) m_list.EnsureVisible(row, false);
}

void CProcessDialog::WidenFor(int columnWidth) {
  QWidget* window = GetSafeHwnd();
  QWidget* list = m_list.GetSafeHwnd();
  // The list is as wide as the dialog between its margins (also while it is hidden); a line wider than that
  // grows the dialog, up to nine tenths of the screen's width, so that messages read whole, not behind a scroll bar.
  const QMargins margins = window->layout() ? window->layout()->contentsMargins() : QMargins();
  const QStyle* style = list->style();
  const int frame =
      2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth) + style->pixelMetric(QStyle::PM_ScrollBarExtent);
  const int missing = columnWidth + frame - (window->width() - margins.left() - margins.right());
  if (missing <= 0) return;
  const QScreen* screen = window->screen();
  const int limit = screen ? screen->availableGeometry().width() * 9 / 10 : window->width();
  const int width = std::min(limit, window->width() + missing);
  if (width <= window->width()) return;
  // Grown about its middle and kept within the screen: grown to the right only, its end would lie off the screen.
  const int centre = window->frameGeometry().center().x();
  window->resize(width, window->height());
  if (screen && window->isVisible()) {
    const QRect area = screen->availableGeometry();
    const int frameWidth = window->frameGeometry().width();
    const int left =
        std::clamp(centre - frameWidth / 2, area.left(), std::max(area.left(), area.right() + 1 - frameWidth));
    window->move(left, window->pos().y());
  }
  // The least sizes stay those of the template: the room given to a long line is the user's to take back.
}

void CProcessDialog::RefreshErrorCount() {
  if (!IsWindow()) return;
  SetDlgItemText(
      IDC_PROCESS_ERRORS,
      m_errors > 0 ? Qel::CUnicodeString(Qel::CMessage("MSG_SH_PROCCESS_ERROR", Qel::CUnicodeString::FromInt(m_errors)))
                   : Qel::CUnicodeString());
}

void CProcessDialog::ShowFinished() {
  if (!IsWindow()) Qel::GenerateInternalError();
  if (Wex::HWND cancel = GetDlgItem(Qel::IDCANCEL)) {
    cancel->setEnabled(true);
    SetDlgItemText(Qel::IDCANCEL, Qel::CMessage("MSG_SH_BTN_CLOSE"));
  }
  // Without the bar the text has the room the bar had.
  if (Wex::HWND bar = GetDlgItem(IDC_PROCESS_PROGRESS)) bar->hide();
  // A run that stays open for its errors, warnings or reports shows them, not only their count.
  if (m_errors + m_warnings + m_reports > 0) ExpandDetails();
  SetText(Qel::CMessage(WasCancelled() ? "MSG_SH_OPERATION_CANCELED" : "MSG_SH_COMPLETE"));
}

bool CProcessDialog::ShouldStayOpen() {
  if (WasCancelled() || !m_detailsCollapsed || m_reports > 0) return true;
  const CShellSettings& settings = GetShellSettings();
  return (m_errors > 0 && settings.m_leaveOnErrors) || (m_warnings > 0 && settings.m_leaveOnWarnings) ||
         (m_infos > 0 && settings.m_leaveOnInfo);
}

void CProcessDialog::CollapseDetails() {
  if (m_detailsCollapsed || !IsWindow()) return;
  m_detailsCollapsed = true;
  m_list.ShowWindow(Wex::SW_HIDE);
  m_list.EnableWindow(false);
  SetMinTrackSize(m_collapsedSize);
  SetMaxTrackSize(Qel::CSize(QWIDGETSIZE_MAX, m_collapsedSize.cy));
  GetSafeHwnd()->resize(GetSafeHwnd()->width(), m_collapsedSize.cy);
  SetDlgItemText(IDC_PROCESS_DETAILS, Qel::CMessage("MSG_SH_PROCCESS_SHOW_DETAILS"));
  if (GetFindDialog()) DestroyFindDialog();
  SetFocus();
}

void CProcessDialog::ExpandDetails() {
  if (!m_detailsCollapsed || !IsWindow()) return;
  m_detailsCollapsed = false;
  m_list.ShowWindow(Wex::SW_SHOW);
  m_list.EnableWindow(true);
  const int height = m_list.GetSafeHwnd()->height() + GetSafeHwnd()->height() + 24;
  SetMaxTrackSize(Qel::CSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
  SetMinTrackSize(m_fullSize);
  GetSafeHwnd()->resize(GetSafeHwnd()->width(), std::max(height, m_fullSize.cy));
  SetDlgItemText(IDC_PROCESS_DETAILS, Qel::CMessage("MSG_SH_PROCCESS_HIDE_DETAILS"));
}

void CProcessDialog::ToggleDetails() {
  if (m_detailsCollapsed)
    ExpandDetails();
  else
    CollapseDetails();
}

int CProcessDialog::RunModal() {
  if (!IsWindow()) Qel::GenerateInternalError();
  m_modalState.emplace(GetSafeHwnd(), m_owner);
  GetSafeHwnd()->show();
  // The keyboard starts at the dialog itself, as its set-up leaves it, not at its first button (Details): Return is
  // the dialog's OK then, which lets a background task run on. Given once the window is shown, since the window system
  // hands a window that has no focus of its own to its first button when it activates it.
  SetFocus();
  m_modalLoop.RunModalLoop(GetSafeHwnd(), 0);
  m_modalState.reset();
  if (IsWindow()) {
    // The application is quitting: the dialog goes with it.
    CloseDialog(Qel::IDCANCEL);
    if (IsWindow()) DestroyWindow();
  }
  return GetResult();
}

void CProcessDialog::EndDialog(int result) {
  CloseDialog(result);
  if (IsWindow()) DestroyWindow();
}

Wex::LRESULT CProcessDialog::OnDestroyProcess(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  if (m_modalLoop.IsRunning()) m_modalLoop.EndModalLoop(GetResult());
  // The loop returns only once what runs under it has returned: a task's turn that waits there (an export let run on
  // while another export holds its folder) would keep the owner disabled until its wait ends. The owner is the
  // person's again now.
  m_modalState.reset();
  handled = false;
  return 0;
}
