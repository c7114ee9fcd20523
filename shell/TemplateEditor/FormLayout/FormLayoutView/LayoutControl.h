#pragma once
// The tree of layout controls that mirrors the data form of a definition in the form designer. Every node stands
// for one engine form control of the form (or a field that has none yet); containers watch their engine control
// collection and keep their children in step with it. Geometry is held in layout units (1/72 inch) relative to
// the parent's top-left corner; pixels only at the zoom of the view that shows one of the containers.

#include "BoxViews/Common/BaseTool.h"
#include "EngineForms.h"
#include "QelContainers.h"
#include "QelGeometry.h"
#include "Shared/CollectionNotifyImpl.h"
#include "Tools/FontDescription.h"
#include "WexDefs.h"
#include "WexGdi.h"

#include <memory>

class CScaledView;
class CLayoutControl;
class CStaticTextLayoutControl;

// The extent of a text in the font at the zoom. Forms repeat few fonts and many texts, and the tree measures each
// text several times while it arranges a form: sizes are kept by text, font and zoom.
Qel::CSize MeasureLayoutText(const Qel::CUnicodeString& text, const CFontDescription& font, int64_t zoomNumerator,
                             int64_t zoomDenominator);

// The spacing of the form at scale 1, and the gap between a control and its caption.
inline constexpr int kLayoutSpacing = 10;
inline constexpr int kLayoutCaptionGap = 5;

// Edges a control may be resized at.
enum : int { LRF_Top = 1, LRF_Left = 2, LRF_Bottom = 4, LRF_Right = 8 };

// The resize handles, in the order a press tries them.
enum TLayoutResizeHandle : int {
  LRH_TopLeft = 0,
  LRH_BottomRight,
  LRH_TopRight,
  LRH_BottomLeft,
  LRH_Top,
  LRH_Left,
  LRH_Bottom,
  LRH_Right,
};

// What a layout control needs of the view that shows it (or one of its ancestors). The form layout view
// implements it; the operations it hands out are its own classes.
class ILayoutControlView {
public:
  virtual ~ILayoutControlView() = default;
  // The window the view draws in: zoom, conversions, scroll position, invalidation.
  virtual CScaledView* GetScaledView() = 0;
  virtual bool IsSelected(const CLayoutControl* control) const = 0;
  // The control whose text is being edited in place; it is not painted. Null when none is.
  virtual const CLayoutControl* GetEditedControl() const = 0;
  // The container the view shows, and showing another one.
  virtual CLayoutControl* GetRootControl() const = 0;
  virtual void SetRootControl(CLayoutControl* control) = 0;
  // Repaints the control and its caption and drops it from the selection.
  virtual void DeselectControl(CLayoutControl* control) = 0;
  // The control is being deleted: the view lets go of it (selection, root, in-place edit) without touching it.
  virtual void ForgetControl(CLayoutControl* control) {}

  // The mouse operations of the controls.
  // A press that selects: the control alone, or added to or taken from the selection with Shift / Ctrl.
  virtual std::unique_ptr<CClickOperation> CreateCtrlClickOperation(const Qel::CPoint& point, CLayoutControl* control,
                                                                    unsigned flags) = 0;
  // Moving the whole selection.
  virtual std::unique_ptr<CDragOperation> CreateControlsMoveOperation(const Qel::CPoint& point) = 0;
  // Resizing the control at a handle.
  virtual std::unique_ptr<CDragOperation> CreateControlResizeOperation(TLayoutResizeHandle handle,
                                                                       CLayoutControl* control,
                                                                       const Qel::CPoint& point) = 0;
  // Moving a field's caption beside, above or before its field.
  virtual std::unique_ptr<CDragOperation> CreateCaptionMoveOperation(CStaticTextLayoutControl* caption,
                                                                     const Qel::CPoint& point) = 0;
};

// Forwards an engine collection's reports to an owner that is not counted itself. The owner clears the link when
// it goes, so a report the engine holds on to after that reaches nobody.
template <class T>
class CLayoutSinkForwarder : public CCollectionNotifyImpl<T> {
public:
  using CElements = typename CCollectionNotifyImpl<T>::CElements;
  class IOwner {
  public:
    virtual ~IOwner() = default;
    virtual void OnSinkAdded(Qel::IObject* source, const CElements& items) = 0;
    virtual void OnSinkChanged(Qel::IObject* source, const CElements& items) = 0;
    virtual void OnSinkRemoved(Qel::IObject* source, const CElements& items) = 0;
  };
  explicit CLayoutSinkForwarder(IOwner* owner) : m_owner(owner) {}
  void Detach() { m_owner = nullptr; }
  void OnItemsAdded(Qel::IObject* source, const CElements& items) override {
    if (m_owner) m_owner->OnSinkAdded(source, items);
  }
  void OnItemsChanged(Qel::IObject* source, const CElements& items) override {
    if (m_owner) m_owner->OnSinkChanged(source, items);
  }
  void OnItemsRemoved(Qel::IObject* source, const CElements& items) override {
    if (m_owner) m_owner->OnSinkRemoved(source, items);
  }

private:
  IOwner* m_owner;
};

class CLayoutControl : public Qel::CTree<CLayoutControl>,
                       protected CLayoutSinkForwarder<FormsController::IFormControl>::IOwner {
public:
  using CFormControls = Qel::CArray<Qel::CPtr<FormsController::IFormControl>>;

  CLayoutControl(int key, FormsController::IFormControl* formControl);
  ~CLayoutControl() override;

  // ---- geometry (layout units, relative to the parent)
  virtual void SetRect(Qel::CRect rect);
  virtual Qel::CRect GetRect() const { return m_rect; }
  virtual Qel::CSize GetRequiredSize() { return GetContentSize(); }
  // The bottom-right corner of the children's extent.
  virtual Qel::CSize GetContentSize();
  virtual Qel::CSize GetMinSize() { return GetRequiredSize(); }
  // The rectangle in pixels at the view's zoom, relative to the parent's scaled top-left corner.
  virtual Qel::CRect GetScaledRect();
  // A resizable container keeps its caption above it and takes no part in the caption column.
  virtual bool IsResizableContainer() const { return false; }
  virtual CFontDescription GetFontDescription();
  virtual void UpdateLayout();
  // The control with its caption, extended by the spacing at the right and the bottom.
  virtual Qel::CRect GetBoundsRect();
  virtual bool IsFieldCaption() const { return false; }
  virtual CLayoutControl* GetCaptionControl() { return nullptr; }
  // The child for an engine control that the watched collection reported; not yet added.
  virtual std::unique_ptr<CLayoutControl> CreateChildControl(FormsController::IFormControl* formControl);

  // ---- mouse (points in the view's scaled content coordinates)
  virtual std::unique_ptr<CClickOperation> CreateClickOperation(const Qel::CPoint& point, unsigned flags);
  virtual std::unique_ptr<CDragOperation> CreateDragOperation(const Qel::CPoint& point, unsigned flags);

  // ---- painting; the context's origin is at the control's top-left corner
  virtual void Paint(Wex::CDC* dc);
  virtual void FillBackground(Wex::CDC* dc, Qel::CRect area, Wex::COLORREF color);
  virtual void PaintChildren(Wex::CDC* dc);
  virtual void PaintContent(Wex::CDC* dc) {}

  // ---- engine
  // Makes the engine control of this control in the collection and returns it.
  virtual Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) = 0;
  virtual void OnAttach(FormsController::IFormControl* formControl) {}
  virtual void SyncFromEngine();
  virtual void OnDetach();

  virtual int GetResizeFlags() const { return 0; }
  // A child's bounds changed by delta (already applied); containers make room or close gaps.
  virtual void OnChildBoundsChanged(CLayoutControl* child, Qel::CSize delta) {}
  // True when the children's rectangles are the engine's (a designer-made form).
  virtual bool WritesChildRectsToEngine() { return false; }
  // Turns a predefined container into one whose rectangles are written to the engine.
  virtual void ConvertToDesignerForm() {}
  virtual Wex::COLORREF GetBackgroundColor() const;
  virtual void AddChild(std::unique_ptr<CLayoutControl> child);
  virtual bool IsOpaque() const { return true; }
  virtual bool HasBorder() const { return false; }

  // ---- non-virtual
  int GetKey() const { return m_key; }
  FormsController::IFormControl* GetFormControl() const { return m_formControl.Get(); }
  ILayoutControlView* GetView() const;
  void SetView(ILayoutControlView* view) { m_view = view; }
  // The control that holds the view itself (not through an ancestor).
  bool HoldsView() const { return m_view != nullptr; }
  void SetFormControl(FormsController::IFormControl* formControl);
  CLayoutControl* FindChild(int key) const;
  // The content in layout units local to the control.
  Qel::CRect GetContentRect() { return Qel::CRect(Qel::CPoint(0, 0), GetContentSize()); }
  void Invalidate();
  // rect in pixels local to this control.
  void InvalidateLocalRect(Qel::CRect rect);
  void ResizeBy(Qel::CSize delta);
  void MoveCaptionBy(Qel::CSize delta);
  void ResizeCaptionBy(Qel::CSize delta);
  void ArrangeWithCaption(int captionOffset, Qel::CRect& controlRect, Qel::CRect& captionRect);
  void ApplyChildBounds(const Qel::CArray<int>& keys, const Qel::CArray<Qel::CRect>& bounds);
  void PaintChild(Wex::CDC* dc, CLayoutControl* child);
  // Deletes a child (and, by the tree, its children).
  void DeleteChild(CLayoutControl* child);
  bool IsUpdating() const { return m_isUpdating; }
  void SetUpdating(bool updating) { m_isUpdating = updating; }

  // ---- the watched engine control collection
  virtual void OnControlsAdded(Qel::IObject* source, const CFormControls& controls);
  virtual void OnControlsChanged(Qel::IObject* source, const CFormControls& controls);
  virtual void OnControlsRemoved(Qel::IObject* source, const CFormControls& controls);
  // The sink containers subscribe to their collection.
  FormsController::ICollectionNotifySink<FormsController::IFormControl>* GetControlsSink() const {
    return m_controlsSink.Get();
  }

protected:
  // Called on a child just before its parent deletes it, while both are whole: links to siblings are cut here.
  virtual void OnRemoving() {}
  // The key the engine reports a changed control under (a field's control by its field).
  virtual int KeyOfChangedControl(FormsController::IFormControl* formControl) const;
  void OnSinkAdded(Qel::IObject* source, const CFormControls& items) override { OnControlsAdded(source, items); }
  void OnSinkChanged(Qel::IObject* source, const CFormControls& items) override { OnControlsChanged(source, items); }
  void OnSinkRemoved(Qel::IObject* source, const CFormControls& items) override { OnControlsRemoved(source, items); }
  // The view's window, zoom and scroll position; null without a view.
  CScaledView* GetScaledView() const;
  // Resizes to the required size (the size the content asks for) after the children changed.
  void FitToRequiredSize();

  Qel::CPtr<FormsController::IFormControl> m_formControl;
  ILayoutControlView* m_view = nullptr;
  Qel::CRect m_rect;
  const int m_key;
  Qel::CHashMap<int, CLayoutControl*> m_childMap = Qel::CHashMap<int, CLayoutControl*>(31);
  bool m_isUpdating = false;

private:
  Qel::CPtr<CLayoutSinkForwarder<FormsController::IFormControl>> m_controlsSink;
};

// Keys of captions and free texts.
inline int CaptionKeyOf(int fieldKey) { return int(uint32_t(fieldKey) | FormsController::FormKeyCaptionBit); }
inline bool IsCaptionKey(int key) {
  return (uint32_t(key) & FormsController::FormKeyFreeTextBits) == FormsController::FormKeyCaptionBit;
}
inline bool IsFreeTextKey(int key) {
  return (uint32_t(key) & FormsController::FormKeyFreeTextBits) == FormsController::FormKeyFreeTextBits;
}
inline int FieldKeyOfCaptionKey(int key) { return int(uint32_t(key) & ~FormsController::FormKeyCaptionBit); }
