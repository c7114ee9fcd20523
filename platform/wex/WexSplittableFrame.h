#pragma once
// A frame whose client area is divided into panes by splitters. A pane either holds one view (with an optional
// caption above it) or is split into two panes, side by side (split type 1, first pane on the left) or one above
// the other (split type 0, first pane on top); the first pane's share of the whole is a fraction.

#include "WexFrame.h"

#include <QPointer>
#include <memory>
#include <vector>

class QSplitter;
class QVBoxLayout;

namespace Wex {

class CSplittableFrameItem {
public:
  CSplittableFrameItem(const CSplittableFrameItem&) = delete;
  CSplittableFrameItem& operator=(const CSplittableFrameItem&) = delete;
  virtual ~CSplittableFrameItem();

  bool IsSplit() const { return m_first != nullptr; }
  CSplittableFrameItem* GetFirstPane() const { return m_first.get(); }
  CSplittableFrameItem* GetSecondPane() const { return m_second.get(); }
  CSplittableFrameItem* GetParentPane() const { return m_parent; }
  // The outermost pane, the frame itself.
  CSplittableFrameItem* GetPrimarySplittableFrame();
  // The view of an unsplit pane, or null.
  HWND GetView() const { return m_view.data(); }
  // The caption above the view, or null.
  HWND GetHeader() const { return m_header.data(); }
  QWidget* GetPaneWidget() const { return m_container; }

  // The panes below this one that hold views, in order (first pane before second).
  void EnumItems(std::vector<CSplittableFrameItem*>& panes);
  // The pane below this one that holds the window, or null.
  CSplittableFrameItem* GetSplittableFrame(HWND view);

  // Puts a view into this unsplit pane; a view it held before is taken out and answered, hidden and owned by
  // the frame's window.
  HWND AttachView(HWND view);
  // Takes the view out of its pane; a pane left empty gives its place to its sibling.
  bool RemoveItem(HWND view);
  // Panes below this one whose view went (its window destroyed without being taken out) give their places to their
  // siblings, as RemoveItem does; true when one did.
  bool RemoveEmptyPanes();
  // An unsplit pane keeps its content in the first part and gets an empty second part; a split pane takes the
  // type and the ratio.
  void Split(int type, int numerator, int denominator);
  // A split pane's content moves into the first part of a new split with an empty second part.
  void WrapContent(int type, int numerator, int denominator);
  // Exchanges the two parts; each keeps its size.
  void SwapSplitterPanes();
  int GetSplitType() const { return m_type; }
  // The first part's share as it is now (numerator, denominator).
  void GetSplitRatio(int& numerator, int& denominator) const;

  void MaximizeItem(HWND view);
  void Restore();
  bool IsItemMaximized(HWND view) const { return m_maximized && m_maximized.data() == view; }

protected:
  // The frame's own pane: its widget is the frame's window, given once it exists.
  CSplittableFrameItem() = default;
  void SetPaneWidget(QWidget* widget);
  // The caption of a view that enters a pane, or null for none; asked of the outermost pane.
  virtual HWND AttachViewHeader(HWND view) { return nullptr; }
  // A split's sizes changed by the user.
  virtual void OnChildEndResize(CSplittableFrameItem* pane) {}

private:
  explicit CSplittableFrameItem(CSplittableFrameItem* parent);
  // Moves this pane's content (view or split) into another, empty pane.
  void MoveContentTo(CSplittableFrameItem& target);
  void ApplySizes();
  void WatchSplitter();
  void PlaceView(HWND view, HWND header);
  QWidget* HiddenParent();
  void DiscardHeader(QPointer<QWidget>& header);

  CSplittableFrameItem* m_parent = nullptr;
  QPointer<QWidget> m_container;
  QVBoxLayout* m_layout = nullptr;
  QPointer<QWidget> m_view;
  QPointer<QWidget> m_header;
  // Split: the splitter and the two parts.
  QPointer<QSplitter> m_splitter;
  std::unique_ptr<CSplittableFrameItem> m_first;
  std::unique_ptr<CSplittableFrameItem> m_second;
  int m_type = 1;
  int m_numerator = 1;
  int m_denominator = 2;
  QPointer<QWidget> m_maximized;
};

class CSplittableFrame : public CFrameWindow, public CSplittableFrameItem {
public:
  CSplittableFrame() = default;

protected:
  // Binds the frame's pane to its window once it exists.
  void AttachPaneToWindow() { SetPaneWidget(GetSafeHwnd()); }
};

}  // namespace Wex
