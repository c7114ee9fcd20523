#pragma once
// An owner-drawn push button that looks like a hyperlink: underlined text in the hot-track colour and a
// hand cursor.

#include "WexControls.h"

#include <QCursor>
#include <memory>

class CLinkButton : public Wex::CButton {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CLinkButton();
  ~CLinkButton() override;

  // Replaces the cursor by a cursor of the resource library; answers whether it loaded (the held cursor
  // stays otherwise).
  bool LoadCursorResource(const Qel::CUnicodeString& name);
  Wex::HCURSOR GetCursor() const { return m_cursor; }

  void DrawItem(Wex::DRAWITEMSTRUCT* item) override;

protected:
  Wex::LRESULT OnSetCursor(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool& handled);
  Wex::LRESULT OnEraseBkgnd(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) { return 1; }
  Wex::LRESULT OnCtlColorButton(Wex::UINT, Wex::WPARAM wParam, Wex::LPARAM lParam, bool&);

private:
  // The shared system hand cursor, or a loaded one that the button owns.
  Wex::HCURSOR m_cursor = nullptr;
  std::unique_ptr<QCursor> m_loadedCursor;
};
