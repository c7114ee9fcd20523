/*
 * Shows a strip of three filter buttons with counts above a list of errors. A click is sent to the
 * frame as WM_COMMAND, OnFilter flips the matching setting and has the list rebuilt, and
 * OnIdleUpdate brings the buttons in line. Whether a filter is on is kept only in
 * CDocumentEditorSettings; the buttons mirror it. Counts, buttons and images share one slot order,
 * that of errorFrameCommands.
 */
#include "DocumentEditor/ErrorFrame.h"

#include "Services/DocumentEditorSettings.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QToolButton>

namespace {

const char errorFrameSource[] = "DocumentEditor/ErrorFrame.cpp";
// The buttons in the order they stand, with their images.
constexpr Wex::UINT errorFrameCommands[3] = {CErrorFrame::ID_LIST_ASSEMBLING_ERRORS, CErrorFrame::ID_LIST_RULE_ERRORS,
                                             CErrorFrame::ID_LIST_RULE_WARNINGS};
// Indexed by the same slot as errorFrameCommands, so the two arrays must be changed together.
constexpr bool errorFrameImages[3] = {true, true, false};

// Turns a command into its slot, for example ID_LIST_RULE_ERRORS into 1. An unknown command is an
// internal error, and with no return after it the function relies on that call not coming back.
int ErrorFrameSlot(Wex::UINT command) {
  for (int i = 0; i < 3; ++i)
    if (errorFrameCommands[i] == command) return i;
  Qel::GenerateInternalError(errorFrameSource, __LINE__);
}

// Without a settings object each filter counts as on. The default branch serves the warnings.
bool ErrorFrameSetting(Wex::UINT command) {
  const CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  if (!settings) return true;
  switch (command) {
  case CErrorFrame::ID_LIST_ASSEMBLING_ERRORS:
    return settings->GetListFormatErrorsPair2();
  case CErrorFrame::ID_LIST_RULE_ERRORS:
    return settings->GetListFormatErrors();
  default:
    return settings->GetListFormatErrorsPair3();
  }
}

}  // namespace

// The second range runs from the warnings command to the assembling one, so their ids must stay in
// that order. Another id between them would also reach OnFilter, which raises an internal error
// for it when settings exist.
WEX_MESSAGE_MAP(CErrorFrame, Wex::CFrameWindow,
                {Wex::MapCommandRange(CErrorFrame::ID_LIST_RULE_ERRORS, CErrorFrame::ID_LIST_RULE_ERRORS,
                                      &CErrorFrame::OnFilter),
                 Wex::MapCommandRange(CErrorFrame::ID_LIST_RULE_WARNINGS, CErrorFrame::ID_LIST_ASSEMBLING_ERRORS,
                                      &CErrorFrame::OnFilter),
                 Wex::MapUpdateUI(CErrorFrame::ID_LIST_RULE_ERRORS, &CErrorFrame::OnUpdateFilter),
                 Wex::MapUpdateUI(CErrorFrame::ID_LIST_RULE_WARNINGS, &CErrorFrame::OnUpdateFilter),
                 Wex::MapUpdateUI(CErrorFrame::ID_LIST_ASSEMBLING_ERRORS, &CErrorFrame::OnUpdateFilter)})

CErrorFrame::CErrorFrame() { SetDeleteOnDestroy(true); }

CErrorFrame::~CErrorFrame() = default;

Wex::HWND CErrorFrame::CreateFrame(Wex::HWND parent, int childId) {
  Wex::HWND window = Create(parent, Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE | Wex::WS_CLIPSIBLINGS,
                            Wex::WS_EX_CLIENTEDGE, Wex::UINT(childId));
  if (!window) Qel::GenerateInternalError(errorFrameSource, __LINE__);
  window->setObjectName(QStringLiteral("ErrorFrame"));
  // Has the window as its Qt parent, which deletes it together with the label and buttons inside
  // it; m_bar and m_buttons are therefore plain pointers.
  m_bar = new QWidget(window);
  auto* layout = new QHBoxLayout(m_bar);
  layout->setContentsMargins(4, 1, 4, 1);
  layout->setSpacing(2);
  auto* caption = new QLabel(Qel::GetMessageText("MSG_SH_DOCUMENT_ERROS_CAPTION").Q(), m_bar);
  QFont bold = caption->font();
  bold.setWeight(QFont::DemiBold);
  caption->setFont(bold);
  layout->addWidget(caption);
  for (int i = 0; i < 3; ++i) {
    auto* button = new QToolButton(m_bar);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(QPixmap::fromImage(CErrorView::FlagImage(errorFrameImages[i])));
    button->setText(QStringLiteral(" -"));
    const Wex::UINT command = errorFrameCommands[i];
    // Only the last line of the prompt text becomes the tool tip: "A\nB" gives "B", and a text
    // without a line break is used whole.
    button->setToolTip(
        Qel::GetMessageText(Qel::CUnicodeString("PROMPT_") + Qel::CUnicodeString(QString::number(command)))
            .Q()
            .section('\n', -1));
    // The button is also the context of the connection, which therefore ends with it. A checkable
    // button has already turned over by the time it reports the click, but the setting decides:
    // OnIdleUpdate puts the check state right afterwards.
    QObject::connect(button, &QToolButton::clicked, button, [this, command] {
      if (IsWindow()) SendMessage(Wex::WM_COMMAND, command, 0);
    });
    m_buttons[i] = button;
    layout->addWidget(button);
  }
  layout->addStretch(1);
  if (!m_view.Create(window)) Qel::GenerateInternalError(errorFrameSource, __LINE__);
  SetWorkAreaWindow(&m_view);
  // The strip keeps its height above the list whatever sizes the pane gets.
  auto* column = new QVBoxLayout(window);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(m_bar);
  column->addWidget(m_view.GetSafeHwnd(), 1);
  m_view.GetSafeHwnd()->show();
  // Gives the buttons their counts and check states before the first idle pass.
  OnIdleUpdate();
  return window;
}

// The Qt column layout places the strip and the list, so recalculating only activates it.
void CErrorFrame::DoRecalcLayout() {
  if (IsWindow() && GetSafeHwnd()->layout()) GetSafeHwnd()->layout()->activate();
}

// A negative count means that no number is to be shown: -1 gives " -", while 0 gives " 0".
void CErrorFrame::SetCounts(int assembling, int errors, int warnings) {
  m_counts[0] = assembling;
  m_counts[1] = errors;
  m_counts[2] = warnings;
  OnIdleUpdate();
}

int CErrorFrame::GetCount(Wex::UINT command) const { return m_counts[ErrorFrameSlot(command)]; }

QToolButton* CErrorFrame::GetFilterButton(Wex::UINT command) const { return m_buttons[ErrorFrameSlot(command)]; }

void CErrorFrame::OnIdleUpdate() {
  // The list is built again at idle time, whoever drives the idle update.
  if (m_view.IsWindow() && m_view.IsRebuildPending()) m_view.HasItems();
  // Text and check state are set only when they differ, since this runs at each idle pass.
  // setChecked does not emit clicked, so mirroring a setting cannot set off OnFilter.
  for (int i = 0; i < 3; ++i) {
    if (!m_buttons[i]) continue;
    const int count = m_counts[i];
    const QString text = count < 0 ? QStringLiteral(" -") : QStringLiteral(" %1").arg(count);
    if (m_buttons[i]->text() != text) m_buttons[i]->setText(text);
    const bool on = ErrorFrameSetting(errorFrameCommands[i]);
    if (m_buttons[i]->isChecked() != on) m_buttons[i]->setChecked(on);
  }
  Wex::CFrameWindow::OnIdleUpdate();
}

// Gives the command the same text and check state as its button, from the same counts and
// settings.
void CErrorFrame::OnUpdateFilter(Wex::CCmdUI* ui) {
  const int slot = ErrorFrameSlot(ui->m_nID);
  ui->Enable(true);
  ui->SetCheck(ErrorFrameSetting(ui->m_nID) ? 1 : 0);
  ui->SetText(m_counts[slot] < 0 ? Qel::CUnicodeString(" -")
                                 : Qel::CUnicodeString(QStringLiteral(" %1").arg(m_counts[slot])));
}

// Flips one setting and leaves the other two as they are, so the filters combine freely. Without
// settings nothing is flipped, but the list is still rebuilt and a clicked button returns to on.
void CErrorFrame::OnFilter(Wex::UINT id) {
  CDocumentEditorSettings* settings = CDocumentEditorSettings::Instance();
  if (settings) {
    switch (id) {
    case ID_LIST_ASSEMBLING_ERRORS:
      settings->SetListFormatErrorsPair2(!settings->GetListFormatErrorsPair2());
      break;
    case ID_LIST_RULE_ERRORS:
      settings->SetListFormatErrors(!settings->GetListFormatErrors());
      break;
    case ID_LIST_RULE_WARNINGS:
      settings->SetListFormatErrorsPair3(!settings->GetListFormatErrorsPair3());
      break;
    default:
      Qel::GenerateInternalError(errorFrameSource, __LINE__);
    }
  }
  m_view.RebuildList();
  OnIdleUpdate();
}
