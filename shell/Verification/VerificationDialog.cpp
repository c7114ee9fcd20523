#include "Verification/VerificationDialog.h"

#include "Dialogs/Common/LogDialog.h"
#include "Dialogs/Common/AboutDialog.h"
#include "Services/CommandHiding.h"
#include "Services/ApplicationServices.h"
#include "Services/StationState.h"
#include "QelError.h"
#include "QelMessage.h"
#include "ResourceLibrary.h"
#include "Verification/VerificationFrame.h"
#include "Services/VerificationSettingsAccess.h"
#include "WexHtmlHelp.h"

#include <QLayout>
#include <QStyle>
#include <QWidget>
#include <QWindow>
#include <optional>

using namespace FormsController;

WEX_MESSAGE_MAP(
    CVerificationDialog, CFrameWindowEx,
    {Wex::MapMessage(Wex::WM_DESTROY, &CVerificationDialog::OnDestroy),
     Wex::MapMessage(Wex::WM_SIZE, &CVerificationDialog::OnSize),
     Wex::MapCommand(CVerificationDialog::ID_HELP, &CVerificationDialog::OnHelp),
     Wex::MapUpdateUI(CVerificationDialog::ID_HELP, &CVerificationDialog::OnUpdateHelp),
     Wex::MapCommand(CVerificationDialog::ID_TOGGLE_ACTION_BAR, &CVerificationDialog::OnToggleActionBar),
     Wex::MapUpdateUI(CVerificationDialog::ID_TOGGLE_ACTION_BAR, &CVerificationDialog::OnUpdateToggleActionBar),
     Wex::MapCommand(CVerificationDialog::ID_TOGGLE_STATUS_BAR, &CVerificationDialog::OnToggleStatusBar),
     Wex::MapUpdateUI(CVerificationDialog::ID_TOGGLE_STATUS_BAR, &CVerificationDialog::OnUpdateToggleStatusBar),
     Wex::MapCommand(CVerificationDialog::ID_TOGGLE_HEADING, &CVerificationDialog::OnToggleHeading),
     Wex::MapUpdateUI(CVerificationDialog::ID_TOGGLE_HEADING, &CVerificationDialog::OnUpdateToggleHeading),
     Wex::MapCommand(CVerificationDialog::ID_ABOUT, &CVerificationDialog::OnAbout),
     Wex::MapCommand(CVerificationDialog::ID_CLOSE, &CVerificationDialog::OnCloseCommand),
     Wex::MapCommand(CFrameWindowEx::ID_FULL_SCREEN, &CFrameWindowEx::ToggleFullScreen),
     Wex::MapUpdateUI(CFrameWindowEx::ID_FULL_SCREEN, &CFrameWindowEx::OnUpdateFullScreen)})

CVerificationDialog::CVerificationDialog(IEngineVerificationSession* session)
    : m_session(std::make_unique<CVerificationSession>(session, this)) {}

CVerificationDialog::~CVerificationDialog() {
  if (IsWindow()) DestroyWindow();
  if (m_session) m_session->Close();
}

Qel::CRect* CVerificationDialog::GetFullScreenRestoreRect() { return &VerificationSettings().WindowRect; }

Qel::CUnicodeString CVerificationDialog::GetHelpTopic() const {
  switch (GetVerificationGroupKind(m_session->GetCurrentGroup())) {
  case VGK_Group:
    return "Operator_work/Group_verification";
  case VGK_Field:
    return "Operator_work/Field_verification";
  default:
    return "Operator_work/Operator_verification";
  }
}

CVerificationDialog::TRunResult CVerificationDialog::Run(Wex::HWND parent) {
  if (m_session->GoToNeighbourGroup(true)) {
    if (Create(parent)) {
      OnCurrentGroupChanged(true);
      if (IsWindow()) {
        Wex::CModalState modal(GetSafeHwnd(), parent);
        // Marked modal for its owner, the window manager keeps it above the owner it disables: opened behind, it
        // would leave a main window that looks frozen and nothing in front to answer.
        if (parent) GetSafeHwnd()->setWindowModality(Qt::WindowModal);
        GetSafeHwnd()->show();
        GetSafeHwnd()->raise();
        // Focus given while the window was still hidden does not survive its showing: Qt hands it to the first
        // widget of the chain (a tool button), and the operator's first keys would go nowhere. Qt counts a window
        // whose owner has the keyboard as active already and then asks for nothing: the window system is asked
        // directly, so that the keyboard leaves the disabled main window whatever the window manager's rule for
        // new windows.
        if (QWindow* handle = GetSafeHwnd()->windowHandle())
          handle->requestActivate();
        else
          GetSafeHwnd()->activateWindow();
        if (m_frame) m_frame->RefocusCurrentView();
        m_loop.RunModalLoop(GetSafeHwnd(), 0);
        modal.End();
        if (IsWindow()) DestroyWindow();
      }
    }
    if (parent) parent->activateWindow();
    // A run cut short by a failed save ends without a current group too; it is not complete.
    if (m_session->HasFailed()) return RR_Failed;
    if (m_session->GetCurrentGroup()) return RR_Closed;
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_VERIFICATION_COMPLETE"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {},
                     parent);
    return RR_Completed;
  }
  if (m_session->HasFailed()) return RR_Failed;
  std::vector<Qel::CUnicodeString> problems, notes;
  m_session->GetEngineSession()->GetMessages(problems, notes);
  if (problems.empty() && notes.empty()) {
    Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_NOTHING_TO_VERIFY"), Qel::MB_OK | Qel::MB_ICONINFORMATION, {}, parent);
  } else if (Qel::MessageBoxW(Qel::GetMessageText("MSG_SH_SHOW_VERIFY_LOG_PROMPT"),
                              Qel::MB_YESNO | Qel::MB_ICONINFORMATION, {}, parent) == Qel::IDYES) {
    ShowVerificationLog(problems, notes, parent);
  }
  return RR_NothingToVerify;
}

namespace {

// The run's messages in the program's own log window: a desktop without a viewer for text files would show
// nothing, and the user was just told there is something to see.
class CVerificationLogDialog : public CLogDialog {
public:
  CVerificationLogDialog(const std::vector<Qel::CUnicodeString>& problems,
                         const std::vector<Qel::CUnicodeString>& notes)
      : CLogDialog("IDD_SH_VIEW_LOG"), m_problems(problems), m_notes(notes) {}

  bool OnInitDialog() override {
    const bool result = CLogDialog::OnInitDialog();
    SetWindowText(Qel::GetMessageText("MSG_SH_VERIFICATION_LOG_CAPTION"));
    for (const auto& [list, image] : {std::pair{&m_problems, int(IMAGE_ERROR)}, std::pair{&m_notes, int(IMAGE_NONE)}})
      for (const Qel::CUnicodeString& message : *list) {
        const int row = m_list.InsertItem(m_list.GetItemCount(), message);
        m_list.SetItemImage(row, image);
      }
    return result;
  }

private:
  std::vector<Qel::CUnicodeString> m_problems, m_notes;
};

}  // namespace

void ShowVerificationLog(const std::vector<Qel::CUnicodeString>& problems,
                         const std::vector<Qel::CUnicodeString>& notes, Wex::HWND parent) {
  CVerificationLogDialog dialog(problems, notes);
  dialog.DoModal(parent);
}

void VerifyAndSave(FormsController::IEngineVerificationSession* session, Wex::HWND parent) {
  {
    CVerificationDialog dialog(session);
    dialog.Run(parent);
  }
  Wex::CWaitCursor wait(Qel::GetMessageText("MSG_SH_SAVING_VERIFICATION_RESULTS"));
  try {
    session->SaveResults();
  } catch (const Qel::CException& e) {
    Qel::Warning(e);
  }
}

bool CVerificationDialog::Create(Wex::HWND parent) {
  if (!Wex::CWindow::Create(parent, Qel::CRect(), {},
                            Wex::WS_OVERLAPPED | Wex::WS_CAPTION | Wex::WS_SYSMENU | Wex::WS_THICKFRAME |
                                Wex::WS_MINIMIZEBOX | Wex::WS_MAXIMIZEBOX | Wex::WS_CLIPCHILDREN,
                            Wex::WS_EX_WINDOWEDGE))
    return false;
  QWidget* widget = GetSafeHwnd();
  widget->setWindowFlag(Qt::Window, true);
  const Qel::CRect saved = VerificationSettings().WindowRect;
  if (!saved.IsRectEmpty())
    widget->setGeometry(saved.Q());
  else if (parent)
    widget->setGeometry(QRect(parent->window()->geometry().center() - QPoint(400, 300), QSize(800, 600)));
  else
    widget->resize(800, 600);

  m_frame = new CVerificationFrame(m_session.get());
  if (!m_frame->Create(GetSafeHwnd())) {
    m_frame = nullptr;
    return false;
  }
  SetWorkAreaWindow(m_frame);
  m_frame->SetHeadingChanged([this, frame = m_frame] {
    if (m_heading.IsWindow()) m_heading.SetText(frame->GetHeadingText());
  });

  const Res::CResourceLibrary library = Res::GetResourceLibrary();
  m_groupMenu.Create(GetSafeHwnd(), library.LoadMenu("IDR_PM_GROUP_VERIFICATION"));
  m_groupMenu.SetNotifyTarget(this);
  m_fieldMenu.Create(GetSafeHwnd(), library.LoadMenu("IDR_PM_FIELD_VERIFICATION"));
  m_fieldMenu.SetNotifyTarget(this);
  AddDockedPane(&m_groupMenu, DOCK_Top);
  AddDockedPane(&m_fieldMenu, DOCK_Top);
  m_groupMenu.SetHighlightHandler([this](Wex::UINT id) { SetMenuPrompt(id); });
  m_fieldMenu.SetHighlightHandler([this](Wex::UINT id) { SetMenuPrompt(id); });

  m_groupTools.CreateFromResource(GetSafeHwnd(), "IDR_PM_TB_VERIFICATION_GROUP_ACTION_24");
  m_groupTools.LoadImages("IDB_PM_TB_VERIFICATION_GROUP_ACTION_24", "IDB_PM_TB_VERIFICATION_GROUP_ACTION_24",
                          "IDB_PM_TB_VERIFICATION_GROUP_ACTION_24_32_GRAY");
  m_groupTools.SetLabelMode(Wex::CToolBar::LM_Beside);
  m_groupTools.SetButtonText(40149, Qel::GetMessageText("MSG_SH_VERIFICATION_GROUP_CONFIRM"));
  m_groupTools.SetButtonText(40635, Qel::GetMessageText("MSG_SH_VERIFICATION_GROUP_TOGGLE"));
  m_groupTools.SetNotifyTarget(this);
  m_fieldTools.CreateFromResource(GetSafeHwnd(), "IDR_PM_TB_VERIFICATION_FIELD_ACTION_24");
  m_fieldTools.LoadImages("IDB_PM_TB_VERIFICATION_FIELD_ACTION_24", "IDB_PM_TB_VERIFICATION_FIELD_ACTION_24",
                          "IDB_PM_TB_VERIFICATION_FIELD_ACTION_24_32_GRAY");
  m_fieldTools.SetLabelMode(Wex::CToolBar::LM_Beside);
  // The first field button keeps the wider of its two labels, so that it never changes size.
  const Qel::CUnicodeString confirm = Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD_CONFIRM");
  m_fieldTools.SetButtonText(40538, confirm);
  const int confirmWidth = m_fieldTools.GetIdealSize().width();
  m_fieldTools.SetButtonText(40538, Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD_SKIP"));
  if (confirmWidth > m_fieldTools.GetIdealSize().width()) m_fieldTools.SetButtonText(40538, confirm);
  m_fieldTools.SetButtonText(40324, Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD_REJECT"));
  m_fieldTools.SetNotifyTarget(this);
  AddDockedPane(&m_groupTools, DOCK_Top);
  AddDockedPane(&m_fieldTools, DOCK_Top);

  m_heading.Create(this);
  AddDockedPane(&m_heading, DOCK_Top);

  m_statusBar.Create(GetSafeHwnd());
  // Fixed panes: a text longer than its pane is cut at the pane's edge instead of running over the next one.
  for (Wex::UINT id : {40320u, 40169u, 40171u}) m_statusBar.AddTextPane(id, {}, Wex::SBPS_FIXED);
  m_statusBar.SetNotifyTarget(this);
  AddDockedPane(&m_statusBar, DOCK_Bottom);
  ShowBars();
  return true;
}

void CVerificationDialog::ShowBars() {
  const CVerificationShellSettings& settings = VerificationSettings();
  m_groupMenu.ShowWindow(m_mode == VGK_Group ? Wex::SW_SHOW : Wex::SW_HIDE);
  m_fieldMenu.ShowWindow(m_mode == VGK_Field ? Wex::SW_SHOW : Wex::SW_HIDE);
  m_groupTools.ShowWindow(m_mode == VGK_Group && settings.ShowActionToolBar ? Wex::SW_SHOW : Wex::SW_HIDE);
  m_fieldTools.ShowWindow(m_mode == VGK_Field && settings.ShowActionToolBar ? Wex::SW_SHOW : Wex::SW_HIDE);
  m_heading.ShowWindow(settings.ShowInfoBar ? Wex::SW_SHOW : Wex::SW_HIDE);
  m_statusBar.ShowWindow(settings.ShowStatusBar ? Wex::SW_SHOW : Wex::SW_HIDE);
  ResizePanes();
  RequestLayout();
}

void CVerificationDialog::ResizePanes() {
  // The three panes share the bar's width, less what its separators, spacing and size grip take: a third of the whole
  // each was more than the bar had, and the layout laid the panes over one another.
  if (!m_statusBar.IsWindow()) return;
  QWidget* bar = m_statusBar.GetSafeHwnd();
  const int count = std::max(m_statusBar.GetPaneCount(), 1);
  const int spacing = bar->layout() ? std::max(bar->layout()->spacing(), 0) : 0;
  const int overhead = 2 * count * (spacing + 2) + bar->style()->pixelMetric(QStyle::PM_SizeGripSize, nullptr, bar);
  const int width = std::max(0, (bar->contentsRect().width() - overhead) / count);
  for (int i = 0; i < m_statusBar.GetPaneCount(); ++i) m_statusBar.SetPaneWidth(i, width);
}

Wex::LRESULT CVerificationDialog::OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  handled = false;
  ResizePanes();
  return 0;
}

void CVerificationDialog::ApplyMode(int mode) {
  m_mode = mode;
  m_heading.SetMode(mode);
  RemoveAccelerators("IDR_PM_VERIFICATION");
  RemoveAccelerators("IDR_PM_GROUP_VERIFICATION");
  RemoveAccelerators("IDR_PM_FIELD_VERIFICATION");
  AddAccelerators("IDR_PM_VERIFICATION");
  AddAccelerators(mode == VGK_Group ? "IDR_PM_GROUP_VERIFICATION" : "IDR_PM_FIELD_VERIFICATION");
  ShowBars();
  if (m_frame) m_frame->UpdateLayout();
}

void CVerificationDialog::OnCurrentGroupChanged(bool kindChanged) {
  if (!IsWindow()) return;
  IVerificationGroup* group = m_session->GetCurrentGroup();
  if (group) {
    try {
      const TVerificationGroupKind kind = GetVerificationGroupKind(group);
      if (kindChanged) ApplyMode(kind);
      if (m_frame) m_frame->FocusCurrentView();
      m_heading.SetText(m_frame ? m_frame->GetHeadingText() : group->GetCaption());
      // A group of characters is named by what they were read as, in quotes: a bare "0" or "," in front of the
      // window's name says nothing of what it is.
      SetWindowText(kind == VGK_Field
                        ? group->GetCaption() + " - " + Qel::GetMessageText("MSG_SH_FIELD_VERIFICATION")
                        : Qel::CUnicodeString(Qel::CMessage("MSG_SH_GROUP_VERIFICATION_TITLE", group->GetCaption())));
      RequestLayout();
      return;
    } catch (const Qel::CException& e) {
      Qel::Warning(e);
    }
  }
  m_heading.SetText({});
  SetWindowText({});
  // Closed once the current message is handled: the view that moved the session is still on the stack.
  PostMessage(Wex::WM_CLOSE);
}

bool CVerificationDialog::CanLeaveCurrentGroup() {
  return !m_frame || !m_frame->IsWindow() || m_frame->CanLeaveCurrentGroup();
}

void CVerificationDialog::SelectObjects(const Qel::CArray<Qel::CPtr<Qel::IObject>>& objects) {
  if (m_frame && m_frame->IsWindow()) m_frame->ShowVerificationObject(objects);
}

bool CVerificationDialog::OnCmdMsg(Wex::UINT id, int code, Wex::CCmdUI* ui) {
  if (CFrameWindowEx::OnCmdMsg(id, code, ui)) return true;
  return m_frame && m_frame->IsWindow() && m_frame->OnCmdMsg(id, code, ui);
}

bool CVerificationDialog::CanClose() {
  // Nothing left to verify: there is nothing to ask about.
  if (!m_session->GetCurrentGroup()) return true;
  return !m_frame || !m_frame->IsWindow() || m_frame->CanClose();
}

void CVerificationDialog::OnIdleUpdate() {
  CFrameWindowEx::OnIdleUpdate();
  if (m_statusBar.IsWindow() && m_statusBar.IsWindowVisible()) m_statusBar.UpdatePanes();
}

Wex::LRESULT CVerificationDialog::OnDestroy(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled) {
  if (!IsFullScreen() && GetSafeHwnd()) VerificationSettings().WindowRect = Qel::CRect(GetSafeHwnd()->geometry());
  SetWorkAreaWindow(nullptr);
  m_frame = nullptr;
  if (m_loop.IsRunning()) m_loop.EndModalLoop(0);
  handled = false;
  return 0;
}

void CVerificationDialog::OnHelp() {
  if (Wex::CHtmlHelp* help = Wex::CHtmlHelp::GetCurrentHelp())
    CheckHelpShown(*help, help->DisplayTopic(GetSafeHwnd(), GetHelpTopic()));
}

void CVerificationDialog::OnUpdateHelp(Wex::CCmdUI* ui) {
  ui->Enable(!HasStationState() || !IsShellCommandHidden(ID_HELP));
}

void CVerificationDialog::OnToggleActionBar() {
  VerificationSettings().ShowActionToolBar = !VerificationSettings().ShowActionToolBar;
  ShowBars();
}

void CVerificationDialog::OnUpdateToggleActionBar(Wex::CCmdUI* ui) {
  ui->SetCheck(VerificationSettings().ShowActionToolBar ? 1 : 0);
}

void CVerificationDialog::OnToggleStatusBar() {
  VerificationSettings().ShowStatusBar = !VerificationSettings().ShowStatusBar;
  ShowBars();
}

void CVerificationDialog::OnUpdateToggleStatusBar(Wex::CCmdUI* ui) {
  ui->SetCheck(VerificationSettings().ShowStatusBar ? 1 : 0);
}

void CVerificationDialog::OnToggleHeading() {
  VerificationSettings().ShowInfoBar = !VerificationSettings().ShowInfoBar;
  ShowBars();
}

void CVerificationDialog::OnUpdateToggleHeading(Wex::CCmdUI* ui) {
  ui->SetCheck(VerificationSettings().ShowInfoBar ? 1 : 0);
}

void CVerificationDialog::OnAbout() {
  std::optional<Wex::CWaitCursor> wait(std::in_place, Qel::GetMessageText("MSG_ABOUT_DIALOG"), this);
  CAboutDialog dialog;
  dialog.m_onReady = [&wait] { wait.reset(); };
  dialog.DoModal(GetSafeHwnd());
}

void CVerificationDialog::OnCloseCommand() { SendMessage(Wex::WM_CLOSE); }
