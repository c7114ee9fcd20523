#pragma once
// The caption of the document pane in an explorer that edits a batch: the open document's icon and name, a small
// tool bar with the two document modes, a text button that opens the pane's layout menu, and the maximise,
// restore and close buttons every view caption has. It remembers whether the pane was maximised, so that the
// next document opens the same way, and closing through it asks the pane first.

#include "FrameBase/MoveableViewHeader.h"
#include "WexGdi.h"
#include "WexToolBar.h"

#include <QPointer>

#include <memory>

class CDocumentFrame;

// The text button with a drop-down arrow that opens the layout menu; underlined while the pointer is over it.
class CLayoutMenuControl : public Wex::CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  CLayoutMenuControl();
  bool IsHot() const { return m_hot; }
  // The size the button needs for its text and arrow.
  static Qel::CSize Measure();

protected:
  Wex::LRESULT OnPaint(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnEraseBackground(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&) { return 1; }
  Wex::LRESULT OnMouseMove(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnMouseLeave(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);
  Wex::LRESULT OnLButtonDown(Wex::UINT, Wex::WPARAM, Wex::LPARAM, bool&);

private:
  void SetHot(bool hot);
  void DrawButton(Wex::CDC& dc);
  bool m_hot = false;
};

class CDocumentFrameCaption : public CMoveableViewHeader {
public:
  // view: the document pane's window; it must belong to a CDocumentFrame.
  CDocumentFrameCaption(CMoveabledViewFrame* frame, CViewLayoutNode* layoutRoot, Wex::HWND view, int flags);
  ~CDocumentFrameCaption() override;

  // Creates the caption with its mode tool bar and layout button in parent.
  Wex::HWND Create(Wex::HWND parent);

  void MaximizeView() override;
  void RestoreView() override;
  // The pane may keep its document (the user cancelled the save prompt): then nothing closes.
  void CloseView() override;
  void OnIdleUpdate() override;

  Wex::CToolBar* GetDocumentToolBar() const { return m_toolBar.get(); }
  CLayoutMenuControl* GetLayoutButton() const { return m_layoutButton; }
  // Where the text went the last time the caption was drawn (empty: no room), and whether the icon was drawn.
  QRect GetLastTextRect() const { return m_lastTextRect; }
  bool WasIconDrawn() const { return m_iconDrawn; }

  // Draws the document's icon and the pane's text, bold, into the area.
  void DrawCaptionText(Wex::CDC& dc, const Qel::CRect& area);

private:
  CDocumentFrame* DocumentFrame() const;

  std::unique_ptr<Wex::CToolBar> m_toolBar;
  CLayoutMenuControl* m_layoutButton = nullptr;
  QPointer<QWidget> m_textArea;
  QString m_shownText;
  QRect m_lastTextRect;
  bool m_iconDrawn = false;
};
