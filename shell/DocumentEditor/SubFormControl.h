#pragma once
// A group of fields of the document: a section, a group, or the instances of a repeating node. Its children are
// laid out either in rows (each field with its caption to the left or above it; instances stacked without
// captions), or, for a section or group designed with the data-form designer, at their designed places, where a
// field that needs more room than designed pushes the controls after it aside.

#include "DocumentEditor/FieldControl.h"
#include "QelSetup.h"

#include <memory>

class CStaticTextControl;
class CVantoDataFormManager;

// The text a designed form carries to say that the data-form designer made it.
inline constexpr const char* kDataFormCreatorMarker = "Created with VantoDataFormCreator 3.0";

// "Shell\Forms" "UsePredefinedForm", read once and kept.
Qel::CCacheSetup<bool>& UsePredefinedFormSetting();

// The text naming what made the form a designed control belongs to. The engine stores no such text: the program's
// own form designer is the only maker of the forms of its definitions, so a form that holds controls is its work.
Qel::CUnicodeString GetFormCreatorText(FormsController::IFormControl* layoutControl);
// Whether a designed form is there at all: it holds at least one control.
bool IsDesignedFormDefined(FormsController::IFormControl* layoutControl);
// The decision itself, in the order the conditions are checked.
bool ChoosePredefinedForm(bool settingOn, bool nodeRepeats, bool formDefined, const Qel::CUnicodeString& creatorText);

// The designed form of a section of the document's definition (its root control), or null when none is designed.
Qel::CPtr<FormsController::IFormControl> GetSectionFormControl(FormsController::IDocumentNode* node);

class CSubFormControl : public CFieldControl {
public:
  CSubFormControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                  FormsController::IFormControl* layoutControl);
  ~CSubFormControl() override;

  Qel::CSize CalcContentSize() override;
  void RecalcLayout(CControl* changed) override;
  int GetCaptionPlacement() const override { return 2; }
  bool HandleKeyDown(Wex::UINT) override { return false; }
  std::unique_ptr<CControl> CreateChildControl(FormsController::IDocumentNode* node,
                                               FormsController::IFormControl* layoutControl) override;
  void RebuildChildren() override;

  bool UsesPredefinedForm() const;
  const CVantoDataFormManager* GetArrangement() const { return m_arrangement.get(); }
  // 10 layout units at the current zoom.
  int GetMargin() const;

private:
  void BuildChildren();
  void BuildPredefinedChildren();
  void CreateArrangement();
  void SortChildrenInArrangementOrder();
  CControl* ArrangedControl(int key) const;
  int ArrangementKeyOf(const CControl* control) const;
  void LayoutChildren();
  void LayoutPredefinedChildren(CControl* changed);
  void PlaceCaptionAndField(CControl* control, CFieldControl* field, Qel::CRect area, bool grow);
  int GetMaxCaptionWidth();
  // The caption of a field that stands right before it in the child list, or null.
  CStaticTextControl* CaptionBefore(int index) const;
  Qel::CRect ScaledDesignRect(const CControl* control) const;

  std::unique_ptr<CVantoDataFormManager> m_arrangement;
  // The arranged controls; a control's key in the arrangement is its index here.
  Qel::CArray<CControl*> m_arrangedControls;
};
