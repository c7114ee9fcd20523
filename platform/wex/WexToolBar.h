#pragma once
// A tool bar from the resource library: buttons with images cut from bitmap strips (normal, hot and
// disabled), optional text labels, drop-down buttons and hidden buttons. Its buttons send their commands
// to a frame and show the states the frame's update handlers give them.

#include "WexFrame.h"

#include <QColor>
#include <QSize>

class QAction;
class QToolBar;
class QToolButton;

namespace Wex {

class CToolBar : public CWindow {
  WEX_DECLARE_MESSAGE_MAP()
public:
  // How button texts show: none, every text below its image, or beside the image on buttons that have one.
  enum TLabelMode { LM_None = 0, LM_Below = 1, LM_Beside = 2 };

  CToolBar();
  ~CToolBar() override;

  // Creates the bar with the buttons of the tool-bar resource; the images come from its bitmap. With CCS_VERT
  // in the style the buttons stand in a column.
  HWND CreateFromResource(HWND parent, const Qel::CUnicodeString& key, DWORD style = WS_CHILD | WS_VISIBLE,
                          UINT id = 0);
  // Pixels of this colour in the strips are transparent.
  void SetMaskColor(const QColor& color) { m_mask = color; }
  // The button images from strips of the bar's cell size; a hot or disabled key may be empty.
  void LoadImages(const Qel::CUnicodeString& normal, const Qel::CUnicodeString& hot,
                  const Qel::CUnicodeString& disabled);

  int GetButtonCount() const;
  // 0 for a separator.
  UINT GetItemID(int index) const;
  int CommandToIndex(UINT id) const;
  void HideButton(UINT id, bool hide = true);
  bool IsButtonHidden(UINT id) const;
  void DeleteButton(int index);
  // Gives a button another command; its image and text stay.
  void SetButtonCommand(int index, UINT id);
  void SetButtonText(UINT id, const Qel::CUnicodeString& text);
  Qel::CUnicodeString GetButtonText(UINT id) const;
  void SetLabelMode(TLabelMode mode);
  bool IsDropDownButton(UINT id) const;

  // The frame whose routing the buttons use; their commands go there and their states come from there.
  void SetNotifyTarget(CFrameWindow* frame);
  // Asks the notify target for the state of every button now.
  void UpdateButtons();
  QSize GetIdealSize() const;
  void ResizeToIdeal();

  QAction* GetButtonAction(int index) const;

protected:
  QWidget* CreateHandleWidget(QWidget* parent) override;

private:
  QToolBar* Bar() const;
  void ApplyImages();
  void TidySeparators();
  QIcon ButtonIcon(int cell) const;

  QSize m_cellSize{16, 15};
  QColor m_mask;
  QImage m_normal, m_hot, m_disabled;
  std::vector<int> m_cells;  // image cell of each action, -1 for separators
  TLabelMode m_labelMode = LM_None;
  CFrameWindow* m_target = nullptr;
};

}  // namespace Wex
