#pragma once
// The format errors (or, without errors, the format warnings) of the field the operator is on. Scrollable, it is a
// pane of the document window with word-wrapped text; one line high, it is a strip under the form whose text ends
// with an ellipsis and whose tool tip shows it whole. A click moves the form to the field.

#include "EngineDocumentTree.h"
#include "WexScrollFrame.h"

class CFormatErrorView : public Wex::CScrollFrameWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CFormatErrorView() = default;
  ~CFormatErrorView() override = default;

  Wex::HWND Create(Wex::HWND parent, int childId, bool scrollable);
  // Binds the field (none: empty text); answers whether there is text to show.
  bool SetField(FormsController::IDocumentNode* field);
  FormsController::IDocumentNode* GetField() const { return m_field; }
  const Qel::CUnicodeString& GetText() const { return m_text; }
  bool IsWarningsOnly() const { return m_warningsOnly; }
  bool IsScrollable() const { return m_scrollable; }
  // The string drawn: the messages, or the no-errors text.
  QString GetDisplayedText() const;
  int GetRepaintCount() const { return m_repaints; }

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnSize(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);

private:
  void Refresh();
  void LayOut();
  void UpdateToolTip();
  QFont DrawingFont() const;

  Qel::CUnicodeString m_text;
  bool m_warningsOnly = false;
  bool m_scrollable = false;
  FormsController::IDocumentNode* m_field = nullptr;
  QRect m_textRect;
  int m_repaints = 0;
};
