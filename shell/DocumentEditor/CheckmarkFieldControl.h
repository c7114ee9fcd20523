#pragma once
// A checkmark field in the form: a check box centred in the control. A click or the space key turns it over at
// once, as one undo step; an uncertain value is tinted with the uncertain colour, a read-only one greyed.

#include "DocumentEditor/FieldControl.h"

// The state flags the box is drawn with (DFCS_…): inactive without a node, checked (and inactive when greyed).
Wex::UINT CheckmarkFrameState(bool hasNode, bool checked, bool greyed);

class CCheckmarkFieldControl : public CFieldControl {
public:
  CCheckmarkFieldControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                         FormsController::IFormControl* layoutControl);
  ~CCheckmarkFieldControl() override;

  void OnMouseMessage(Qel::CPoint point, Wex::UINT message) override;
  void SetRect(const Qel::CRect& rect) override;
  Qel::CSize CalcContentSize() override;
  void Activate() override;
  void Deactivate() override;
  void Draw(Wex::CDC* dc) override;
  bool HandleKeyDown(Wex::UINT key) override;
  bool HasBorder() const override { return false; }
  Wex::COLORREF GetBackgroundColor() const override;
  virtual Qel::CRect GetCheckBoxRect();

  bool IsChecked() const;
  bool IsGreyed() const;
  // Turns the check mark over: one undo step whose undo and redo select the field.
  void ToggleCheck();

private:
  Qel::CPtr<CFieldValueWatch> m_watch;
};
