#pragma once
// The heading above a verification work area: one line of text that the main frame sets, shown in the way
// the current display mode asks.

#include "WexFrame.h"

class CFrameWindowEx;
class QLabel;

class CVerificationHeading : public Wex::CFrameWindow {
public:
  CVerificationHeading();
  ~CVerificationHeading() override;

  // Creates the heading as a visible child of the frame, in display mode 1.
  bool Create(CFrameWindowEx* parent);
  void SetMode(int kind);
  int GetMode() const { return m_mode; }
  void SetText(const Qel::CUnicodeString& text);
  Qel::CUnicodeString GetText() const { return m_text; }
  // What the heading shows: the mode's prefix, then the text (in quotation marks in field verification).
  Qel::CUnicodeString GetDisplayText() const;

private:
  void ShowText();

  int m_mode = 0;
  Qel::CUnicodeString m_text;
  QLabel* m_label = nullptr;
};
