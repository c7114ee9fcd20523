/*
 * Builds a one-line heading as a child frame around a single bold label. Text and mode are stored
 * separately, and a change to either recomposes the label from both. Create has to come before
 * SetText, which asserts that the label exists.
 */
#include "Verification/VerificationHeading.h"

#include "FrameBase/FrameWindowEx.h"
#include "QelMessage.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

CVerificationHeading::CVerificationHeading() = default;
CVerificationHeading::~CVerificationHeading() = default;

bool CVerificationHeading::Create(CFrameWindowEx* parent) {
  QEL_ASSERT(parent != nullptr && parent->IsWindow());
  if (!Wex::CFrameWindow::Create(parent->GetSafeHwnd(), Qel::CRect(), {}, Wex::WS_CHILD | Wex::WS_VISIBLE, 0, 0))
    return false;
  QWidget* widget = GetSafeHwnd();
  // The frame's layout takes a docked pane's height from its size hint, which the label's line gives.
  auto* layout = new QHBoxLayout(widget);
  layout->setContentsMargins(8, 4, 8, 4);
  m_label = new QLabel(widget);
  // Left to itself, Qt would guess the format and render text that looks like markup.
  m_label->setTextFormat(Qt::PlainText);
  QFont font = m_label->font();
  font.setBold(true);
  m_label->setFont(font);
  layout->addWidget(m_label);
  widget->setAutoFillBackground(true);
  widget->setBackgroundRole(QPalette::AlternateBase);
  SetMode(1);
  widget->show();
  return true;
}

void CVerificationHeading::SetMode(int kind) {
  m_mode = kind;
  ShowText();
}

void CVerificationHeading::SetText(const Qel::CUnicodeString& text) {
  QEL_ASSERT(m_label != nullptr);
  m_text = text;
  ShowText();
}

Qel::CUnicodeString CVerificationHeading::GetDisplayText() const {
  // Without text the line stays blank, with no lone prefix.
  if (m_text.IsEmpty()) return {};
  if (m_mode == 0) return " " + Qel::GetMessageText("MSG_SH_VERIFICATION_FIELD").Q() + "  \"" + m_text.Q() + "\"";
  return " " + Qel::GetMessageText("MSG_SH_RECOGNIZED_AS").Q() + " " + m_text.Q();
}

void CVerificationHeading::ShowText() {
  // Before Create there is no label: SetMode then only stores its value, which Create replaces
  // with 1.
  if (m_label) m_label->setText(GetDisplayText().Q());
}
