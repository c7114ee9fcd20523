#pragma once
// Layout controls bound to a definition node: the common base of fields and containers, the five leaf kinds of
// field, and the companion that shows a repeating field as a column of copies.

#include "EngineDefinitions.h"
#include "TemplateEditor/FormLayout/FormLayoutView/LayoutControl.h"

class CStaticTextLayoutControl;
class CFieldLayoutControl;

// Whether the node has a control on the data form.
bool IsNodeShownOnForm(FormsController::ITemplateNode* node);
// The instances of a repeating field in their order; empty for any other node.
Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>> GetNodeInstances(FormsController::ITemplateNode* node);
// A field that repeats on its own: it has instances, is no instance itself, and its parent does not repeat.
bool IsRepeatingRoot(FormsController::ITemplateNode* node);
// The key of a node's controls.
inline int LayoutKeyOfNode(const FormsController::ITemplateNode* node) { return int(node->GetId()); }
// The field controls among the parent's children whose nodes are in the list, in child order.
void CollectControlsOfNodes(CLayoutControl* parent, const Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>& nodes,
                            Qel::CArray<CFieldLayoutControl*>& result);

// Keeps a repeating field's control as large as its copies need.
class CControlInstancesViewer {
public:
  explicit CControlInstancesViewer(CFieldLayoutControl* owner);
  ~CControlInstancesViewer();
  void OnInstancesChanged();
  // Follows a changed number of copies; true when it changed.
  bool Refresh();
  int GetInstanceCount() const;
  // The size of the column of copies of a content of the given size.
  Qel::CSize GetInstancesSize(Qel::CSize contentSize) const;

private:
  CFieldLayoutControl* m_owner;
  int m_count = 0;
};

class CFieldLayoutControl : public CLayoutControl,
                            protected CLayoutSinkForwarder<FormsController::ITemplateNode>::IOwner {
public:
  using CNodes = Qel::CArray<Qel::CPtr<FormsController::ITemplateNode>>;

  CFieldLayoutControl(FormsController::ITemplateNode* node, FormsController::ITemplateNodes* children,
                      FormsController::IFormControl* formControl);
  ~CFieldLayoutControl() override;

  Qel::CSize GetRequiredSize() override;
  CFontDescription GetFontDescription() override;
  CLayoutControl* GetCaptionControl() override;
  void Paint(Wex::CDC* dc) override;
  int GetResizeFlags() const override { return LRF_Bottom | LRF_Right; }
  bool HasBorder() const override { return true; }
  void OnControlsAdded(Qel::IObject* source, const CFormControls& controls) override;
  void OnRemoving() override;

  // Rebuilds the children from the node's children; only containers have any.
  virtual void RebuildChildren() {}
  // Creates and adds the control of a child node with its caption; answers the field control.
  virtual CLayoutControl* CreateChildForNode(FormsController::ITemplateNode* node,
                                             FormsController::IFormControl* formControl) {
    return nullptr;
  }

  FormsController::ITemplateNode* GetNode() const { return m_node.Get(); }
  FormsController::ITemplateNodes* GetChildNodes() const { return m_children.Get(); }
  void SetNode(FormsController::ITemplateNode* node);
  void SetCaptionText(const Qel::CUnicodeString& text);
  Qel::CUnicodeString GetCaptionText() const { return m_captionText; }
  // Re-reads the field's caption; true when it changed and the caption control was fitted to it.
  bool UpdateCaptionText();
  FormsController::IDocumentTemplate* GetDocumentTemplate();
  void SubscribeToChildren(FormsController::ITemplateNodes* source);
  void SortChildrenByNodes();
  // Creates or drops the instances viewer as the node repeats or not; true when it did.
  bool UpdateInstancesViewer();
  CControlInstancesViewer* GetInstancesViewer() const { return m_instancesViewer.get(); }
  // rect in this control's layout units, repainted in every copy.
  void InvalidateInInstances(Qel::CRect rect);
  CFieldLayoutControl* FindControlForNode(FormsController::ITemplateNode* node, bool searchAncestors);
  // The caption control forgets this field when it goes first.
  void ClearCaptionLink() { m_captionControl = nullptr; }

  virtual void OnNodesAdded(Qel::IObject* source, const CNodes& nodes);
  virtual void OnNodesChanged(Qel::IObject* source, const CNodes& nodes);
  virtual void OnNodesRemoved(Qel::IObject* source, const CNodes& nodes);

protected:
  // A control with a key of its own (the root, which stands for no node).
  CFieldLayoutControl(int key, FormsController::ITemplateNode* node, FormsController::ITemplateNodes* children,
                      FormsController::IFormControl* formControl);
  void OnSinkAdded(Qel::IObject* source, const CNodes& items) override { OnNodesAdded(source, items); }
  void OnSinkChanged(Qel::IObject* source, const CNodes& items) override { OnNodesChanged(source, items); }
  void OnSinkRemoved(Qel::IObject* source, const CNodes& items) override { OnNodesRemoved(source, items); }
  using CLayoutControl::OnSinkAdded;
  using CLayoutControl::OnSinkChanged;
  using CLayoutControl::OnSinkRemoved;
  // The caption the field shows: its title, or its name without one.
  Qel::CUnicodeString ReadNodeCaption() const;
  // Paints the control as any layout control does (background, children, content).
  void PaintPlain(Wex::CDC* dc);
  // The field font measured at scale 1: the size of one space.
  Qel::CSize MeasureSpace();

  Qel::CPtr<FormsController::ITemplateNode> m_node;
  Qel::CPtr<FormsController::ITemplateNodes> m_children;
  Qel::CPtr<FormsController::ITemplateNodes> m_childrenSource;
  Qel::CUnicodeString m_captionText;
  CStaticTextLayoutControl* m_captionControl = nullptr;
  FormsController::IDocumentTemplate* m_documentTemplate = nullptr;
  std::unique_ptr<CControlInstancesViewer> m_instancesViewer;

private:
  Qel::CPtr<CLayoutSinkForwarder<FormsController::ITemplateNode>> m_nodesSink;
};

class CTextLayoutControl : public CFieldLayoutControl {
public:
  using CFieldLayoutControl::CFieldLayoutControl;
  Qel::CSize GetContentSize() override;
  Qel::CSize GetMinSize() override;
  Qel::CRect GetScaledRect() override;
  Wex::COLORREF GetBackgroundColor() const override;
  Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) override;
};

class CCheckmarkLayoutControl : public CFieldLayoutControl {
public:
  using CFieldLayoutControl::CFieldLayoutControl;
  Qel::CSize GetContentSize() override;
  Qel::CRect GetScaledRect() override;
  void PaintContent(Wex::CDC* dc) override;
  int GetResizeFlags() const override { return 0; }
  bool HasBorder() const override { return false; }
  Wex::COLORREF GetBackgroundColor() const override;
  Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) override;
};

class CRadiogroupLayoutControl : public CFieldLayoutControl {
public:
  using CFieldLayoutControl::CFieldLayoutControl;
  Qel::CSize GetContentSize() override;
  Qel::CSize GetMinSize() override;
  Qel::CRect GetScaledRect() override;
  void PaintContent(Wex::CDC* dc) override;
  int GetResizeFlags() const override { return LRF_Right; }
  Wex::COLORREF GetBackgroundColor() const override;
  Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) override;
  // The items of the group get no controls.
  void OnNodesAdded(Qel::IObject*, const CNodes&) override {}
  void OnNodesChanged(Qel::IObject*, const CNodes&) override {}
  void OnNodesRemoved(Qel::IObject*, const CNodes&) override {}
};

class CPictureLayoutControl : public CFieldLayoutControl {
public:
  using CFieldLayoutControl::CFieldLayoutControl;
  Qel::CSize GetContentSize() override;
  Qel::CRect GetScaledRect() override;
  void PaintContent(Wex::CDC* dc) override;
  bool IsResizableContainer() const override { return true; }
  Wex::COLORREF GetBackgroundColor() const override;
  Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) override;
};

class CTableLayoutControl : public CFieldLayoutControl {
public:
  using CFieldLayoutControl::CFieldLayoutControl;
  Qel::CSize GetContentSize() override;
  void PaintContent(Wex::CDC* dc) override;
  bool IsResizableContainer() const override { return true; }
  Wex::COLORREF GetBackgroundColor() const override;
  Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) override;
  // The columns get no controls; the header is painted again.
  void OnNodesAdded(Qel::IObject*, const CNodes&) override { Invalidate(); }
  void OnNodesChanged(Qel::IObject*, const CNodes&) override { Invalidate(); }
  void OnNodesRemoved(Qel::IObject*, const CNodes&) override { Invalidate(); }
};

// The tool base of the form layout view: available, with no operations, prompt or cursor of its own.
class CCtrlEditorTool : public CBaseTool {
public:
  using CBaseTool::CBaseTool;
};
