#pragma once
// A group field or section shown as a sub-form: a container of field controls, their captions and free texts.
// Predefined, it is placed by a fixed arrangement that is never written to the engine; designer-made, its engine
// control holds a form of its own and every change of a child's rectangle goes to the engine.

#include "TemplateEditor/FormLayout/FormLayoutView/FieldLayoutControls.h"

class CVantoDataFormManager;

// The creator text that marks a form the designer made.
inline constexpr const char* kDesignerFormCreator = "Created with VantoDataFormCreator 3.0";

class CSubFormLayoutControl : public CFieldLayoutControl {
public:
  CSubFormLayoutControl(FormsController::ITemplateNode* node, FormsController::ITemplateNodes* children,
                        FormsController::IFormControl* formControl);
  ~CSubFormLayoutControl() override;

  Qel::CSize GetContentSize() override;
  bool IsResizableContainer() const override { return true; }
  void UpdateLayout() override;
  std::unique_ptr<CLayoutControl> CreateChildControl(FormsController::IFormControl* formControl) override;
  Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) override;
  void OnAttach(FormsController::IFormControl* formControl) override;
  void SyncFromEngine() override;
  void OnDetach() override;
  void OnChildBoundsChanged(CLayoutControl* child, Qel::CSize delta) override;
  bool WritesChildRectsToEngine() override;
  void ConvertToDesignerForm() override;
  void RebuildChildren() override;
  CLayoutControl* CreateChildForNode(FormsController::ITemplateNode* node,
                                     FormsController::IFormControl* formControl) override;
  void OnNodesAdded(Qel::IObject* source, const CNodes& nodes) override;
  void OnNodesRemoved(Qel::IObject* source, const CNodes& nodes) override;

  void SubscribeToControls(FormsController::IFormControls* source);
  void UpdateControlsSubscription();
  // A new arrangement over the children that are no captions; the caller owns it.
  std::unique_ptr<CVantoDataFormManager> CreateArrangement();
  int GetMaxCaptionWidth();
  void ApplyDefaultArrangement();
  // Puts a designer-made form back to the default arrangement; free texts leave the engine form.
  void ResetToDefaultArrangement();
  void RemoveChildControl(CLayoutControl* child);
  void AddNodeControl(FormsController::ITemplateNode* node);

private:
  void CreateChildrenFromEngineControls();
  void CreateChildrenFromNodes();
  void RemoveAllEngineControls();
  bool IsUndoStackBusy();

  Qel::CPtr<FormsController::IFormControls> m_controlsSource;
};
