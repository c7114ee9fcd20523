#pragma once
// The root of a definition's layout control tree: one sub-form per section, kept in step with the definition.

#include "TemplateEditor/FormLayout/FormLayoutView/SubFormLayoutControl.h"

class CMainLayoutControl : public CFieldLayoutControl {
public:
  explicit CMainLayoutControl(FormsController::IDocumentTemplate* definition);
  ~CMainLayoutControl() override;

  std::unique_ptr<CLayoutControl> CreateChildControl(FormsController::IFormControl* formControl) override;
  Qel::CPtr<FormsController::IFormControl> CreateFormControl(FormsController::IFormControls* controls) override;
  CLayoutControl* CreateChildForNode(FormsController::ITemplateNode* node,
                                     FormsController::IFormControl* formControl) override;

  FormsController::IDocumentTemplate* GetDefinition() const { return m_definition.Get(); }
  // The sub-form of a section, or null.
  CSubFormLayoutControl* FindSectionControl(FormsController::ITemplateNode* section) const;
  // The default fonts changed: every control below takes the size its font now needs.
  void OnDefaultStyleChanged();
  static void ApplyStyleChange(FormsController::IDocumentTemplate* definition, CLayoutControl* control);

private:
  Qel::CPtr<FormsController::IDocumentTemplate> m_definition;
};
