#pragma once
// The data-entry form of a document is a tree of lightweight controls drawn into one view window. A control has a
// rectangle in its parent's coordinates and an ordered list of children; most own no window, and the tree keeps the
// windows of those that do (a scrolling container, the active field's edit window) in step with their rectangles.
// Every control reaches its host view through the control environment, which the view implements.

#include "QelContainers.h"
#include "QelGeometry.h"
#include "QelString.h"
#include "WexDefs.h"
#include "WexGdi.h"

#include <limits>

namespace Wex {
class CDC;
class CWindow;
}  // namespace Wex

class CControl;

// What the hosting view offers the controls of its form.
class CControlEnvironment {
public:
  virtual ~CControlEnvironment() = default;
  // Device pixels per layout point at the current zoom, for the view and for the screen.
  virtual Qel::rational GetDeviceScale() const = 0;
  virtual Qel::rational GetScreenDeviceScale() const = 0;
  virtual CControl* GetActiveControl() const = 0;
  virtual void SetActiveControl(CControl* control) = 0;
  virtual CControl* GetHotControl() const = 0;
  virtual void SetHotControl(CControl* control) = 0;
  // Lays the form out again for a change of `changed` (null: everything); inside an update only noted.
  virtual void RecalcLayout(CControl* changed) = 0;
  virtual void OnErrorsChanged() = 0;
  virtual void OnFieldSelected(CControl* control) = 0;
  virtual void BeginUpdate() = 0;
  // Closing more updates than were opened is an internal error.
  virtual void EndUpdate() = 0;
  virtual bool GetDisplayFlag() const = 0;
  virtual void RunCustomAction() = 0;
  virtual Wex::HFONT GetFont() = 0;
  // The set of characters no font covers; created empty on the first call that asks for it, else null until then.
  virtual Qel::CUnicodeSet* GetCharacterSet(bool create) = 0;
  // A control that goes away while it is still active or hot: the view forgets it without committing anything, so
  // that no pointer to it is kept even when its edits were refused.
  virtual void OnControlDestroyed(CControl* control) = 0;
  // How far down (in the coordinates of the form's root) a layout measures the content of its fields; below it a
  // field that is slow to measure is placed with an estimate until the view comes near it.
  virtual int GetLayoutHorizon() const { return std::numeric_limits<int>::max(); }
};

// The environment of a view that shows formatted text; the shaping fonts come with the text layout.
class CTextControlEnvironment : public CControlEnvironment {};

class CControl : public Qel::CTree<CControl> {
public:
  explicit CControl(CControlEnvironment* environment);
  ~CControl() override;

  CControlEnvironment* GetEnvironment() const { return m_environment; }

  virtual void OnScaleChanged();
  // point in the control's own coordinates; message is the window message.
  virtual void OnMouseMessage(Qel::CPoint point, Wex::UINT message) {}
  virtual Qel::CUnicodeString GetToolTipText() { return {}; }
  virtual Wex::CWindow* GetWindow() const { return nullptr; }
  virtual Qel::CPoint GetScrollPosition() const { return {}; }
  virtual void SetRect(const Qel::CRect& rect);
  virtual Qel::CRect GetRect() const { return m_rect; }
  virtual Qel::CSize CalcContentSize();
  virtual void RecalcLayout(CControl* changed);
  virtual void ScrollIntoView(Qel::CRect rect);
  virtual void Activate();
  virtual void Deactivate();
  virtual bool IsActivatable() const { return false; }
  virtual void OnHotChanged() {}
  virtual void EraseBackground(Wex::CDC* dc, const Qel::CRect& area);
  // The control's own content, painted over its children.
  virtual void Draw(Wex::CDC* dc) {}
  virtual Wex::COLORREF GetBackgroundColor() const;
  virtual bool IsOpaque() const { return true; }
  // In parent coordinates: what the control paints and what is invalidated for it.
  virtual Qel::CRect GetVisibleRect() const { return GetRect(); }
  // The room around a child that is repainted with it (frames drawn outside the child).
  virtual Qel::CSize GetChildMargin(const CControl* child) const { return {}; }
  virtual void DrawChildDecoration(Wex::CDC* dc, CControl* child) {}

  Qel::CRect GetClientRect() const;
  // The window of this control or of the nearest ancestor that has one.
  Wex::CWindow* FindWindow() const;
  Qel::CRect RectToWindow(Wex::CWindow* window, Qel::CRect rect) const;
  void InvalidateRect(Qel::CRect rect);
  void Invalidate();
  // Both rectangles in the parent's coordinates.
  void InvalidateMovedRect(const Qel::CRect& oldRect, const Qel::CRect& newRect);
  CControl* ChildFromPoint(Qel::CPoint point, bool deep, Qel::CPoint* localPoint);
  bool IsAncestorOrSelf(const CControl* other) const;
  void Paint(Wex::CDC* dc);
  void PaintChildren(Wex::CDC* dc);
  void PaintChild(Wex::CDC* dc, CControl* child);

  // Adds the child last and answers it.
  CControl* AddChild(std::unique_ptr<CControl> child) { return InsertChild(std::move(child)); }
  std::unique_ptr<CControl> DetachChild(CControl* child);

protected:
  // The root's rectangle comes from its view.
  void SetRootRect(const Qel::CRect& rect) { m_rect = rect; }

private:
  CControlEnvironment* m_environment;
  Qel::CRect m_rect;
};
