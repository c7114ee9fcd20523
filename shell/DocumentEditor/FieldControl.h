#pragma once
// A form control bound to one node of the document's data tree: a field, a group or sub-form, a repeating field, a
// table, a table row or the whole document. It keeps its children in step with the node's collection, knows whether
// its field needs attention, frames highlighted and erroneous children, gives a leaf its window while it is active
// and a container a scrolling window while its children do not fit, and offers the instance commands of repeating
// fields in its context menu.

#include "DocumentEditor/Control.h"
#include "EngineDocumentTree.h"
#include "EngineForms.h"
#include "Shared/CollectionNotifyImpl.h"
#include "Tools/FormTools.h"

#include <functional>
#include <unordered_map>
#include <vector>

class QWidget;

class CFieldControlWindow;

// Command ids of the field's context menu.
enum : Wex::UINT {
  ID_FIELD_SHOW_TIP = 40921,
  ID_FIELD_ADD_INSTANCE = 40922,
  ID_FIELD_ADD_INSTANCE_ABOVE = 40923,
  ID_FIELD_ADD_INSTANCE_BELOW = 40924,
  ID_FIELD_DELETE_INSTANCE = 40925,
};

// The frame drawn around a field control by its container, most important first.
enum TFieldFrameKind : int {
  FFK_None = 0,
  FFK_Highlight,      // solid, error colour
  FFK_ErrorDashed,    // dashed, error colour: at least one format error
  FFK_WarningDashed,  // dashed, warning colour: format warnings only
  FFK_Border,         // the list-box border
};
TFieldFrameKind ChooseFieldFrame(bool highlighted, const Qel::CArray<FormsController::CFormatError>& formatErrors,
                                 bool hasBorder);

// The collection whose instances a node belongs to, for the commands that add or delete an instance beside it:
// the nearest ancestor that repeats, passing through tables. `instance` is the node below it on the path.
struct CInstanceOwner {
  Qel::CPtr<FormsController::IDocumentNodes> instances;
  Qel::CPtr<FormsController::IDocumentNode> instance;
};
CInstanceOwner FindInstanceOwner(FormsController::IDocumentNode* node);

// The undo stack a node's edits go to (the project's), and the top-level window a control is shown in.
Qel::CPtr<FormsController::IUndoStack> FieldUndoStackOf(FormsController::IDocumentNode* node);
QWidget* FieldTopLevelWindowOf(const CControl* control);

// Hears every change of the texts of field values (also their undo and redo) and tells its owner.
class CFieldValueWatch : public FormsController::ITextNotification {
public:
  explicit CFieldValueWatch(std::function<void()> changed) : m_changed(std::move(changed)) {}
  ~CFieldValueWatch() override { Clear(); }
  Qel::CUnicodeString GetClassName() const override { return "CFieldValueWatch"; }
  // Watches the texts of these values instead of the ones watched so far.
  void Watch(const Qel::CArray<Qel::CPtr<FormsController::IFieldValue>>& values);
  void Clear();
  void OnChanged(FormsController::IText*, int, int) override { Tell(); }
  void OnInserted(FormsController::IText*, int, int) override { Tell(); }
  void OnRangeChanged(FormsController::IText*, int, int) override { Tell(); }

private:
  void Tell() {
    if (m_changed) m_changed();
  }
  std::function<void()> m_changed;
  std::vector<Qel::CPtr<FormsController::IText>> m_texts;
};

class CFieldControl : public CControl {
public:
  CFieldControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                FormsController::IFormControl* layoutControl);
  ~CFieldControl() override;

  FormsController::IDocumentNode* GetNode() const { return m_node.Get(); }
  FormsController::IDocumentNodes* GetChildCollection() const { return m_children.Get(); }
  FormsController::IFormControl* GetLayoutControl() const { return m_layoutControl.Get(); }

  // ---- CControl
  void OnMouseMessage(Qel::CPoint point, Wex::UINT message) override;
  Qel::CUnicodeString GetToolTipText() override;
  Wex::CWindow* GetWindow() const override;
  Qel::CPoint GetScrollPosition() const override;
  void SetRect(const Qel::CRect& rect) override;
  void Activate() override;
  void Deactivate() override;
  bool IsActivatable() const override { return GetChildCount() == 0; }
  Wex::COLORREF GetBackgroundColor() const override;
  Qel::CSize GetChildMargin(const CControl* child) const override;
  void DrawChildDecoration(Wex::CDC* dc, CControl* child) override;

  // ---- field controls
  // The field holds edits not yet written to the engine.
  virtual bool IsModified() const { return false; }
  // Writes pending edits; false when the engine refuses them.
  virtual bool CommitChanges();
  virtual bool SelectNextAttention(bool forward, bool fromEdge);
  virtual bool NeedsAttention() const;
  virtual void OnNodeChanged();
  virtual bool NeedsResize();
  virtual Qel::CSize CalcRequiredSize() { return CalcContentSize(); }
  // The room of a field that lies below the layout horizon, told without measuring its content; false when
  // measuring it is cheap and the layout should do so.
  virtual bool EstimateRequiredSize(Qel::CSize& size) {
    (void)size;
    return false;
  }
  // 0: the caption stands left of the field; 2: above it.
  virtual int GetCaptionPlacement() const { return 0; }
  virtual bool HandleKeyDown(Wex::UINT key);
  // The font of the node's field definition (Arial 10 without one).
  virtual CFontDescription GetFontDescription() const;
  virtual std::unique_ptr<CControl> CreateChildControl(FormsController::IDocumentNode* node,
                                                       FormsController::IFormControl* layoutControl);
  virtual void RebuildChildren() {}
  virtual std::unique_ptr<CFieldControlWindow> CreateControlWindow();
  virtual void OnSizeChanged();
  virtual bool HasBorder() const { return true; }
  virtual CControl* AddChildControl(std::unique_ptr<CControl> child);

  CFieldControl* FindNodeControl(FormsController::IDocumentNode* node, bool deep) const;
  bool IsHighlighted() const { return m_highlighted; }
  void SetHighlighted(bool highlighted);
  bool HasOwnWindow() const { return m_hasOwnWindow; }

  void ShowContextMenu(const Qel::CUnicodeString& menuName);
  // The add, add above, add below and delete instance commands, each one undo step; false for other ids.
  bool ExecuteInstanceCommand(Wex::UINT id);

protected:
  // Removes a child control and its node's entry.
  void DeleteChildControl(CControl* child);
  void DeleteAllChildControls();
  // The notifications of the child collection; a container that keeps more than its children (a table's column
  // widths) extends them.
  virtual void OnItemsAdded(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes);
  virtual void OnItemsChanged(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes);
  virtual void OnItemsRemoved(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes);
  virtual void OnItemsReset();

private:
  void CreateOwnWindow();
  void DestroyOwnWindow();

  Qel::CPtr<FormsController::IDocumentNode> m_node;
  Qel::CPtr<FormsController::IDocumentNodes> m_children;
  Qel::CPtr<FormsController::IFormControl> m_layoutControl;
  std::unique_ptr<CFieldControlWindow> m_window;
  Qel::CPtr<CCollectionNotifyFunctions<FormsController::IDocumentNode>> m_listener;
  bool m_highlighted = false;
  bool m_hasOwnWindow = false;
  std::unordered_map<const FormsController::IDocumentNode*, CFieldControl*> m_childMap{31};
};
