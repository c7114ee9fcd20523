#pragma once
// A checkmark group in the form, edited as a choice: a box with the caption of the checked item (or a text saying
// that none or several are checked) and a drop-down button. A click opens a list of the items and the two special
// entries; the arrow keys step through the same list. The entry for several items opens a dialog in which any
// number of items are checked. Each choice is one undo step.

#include "DocumentEditor/FieldControl.h"
#include "Views/PopupList.h"

#include <memory>
#include <vector>

// Special entries of a choice, beside the items 0 … n − 1.
enum : int { CHOICE_NONE = -1, CHOICE_NO_ITEM = -2, CHOICE_SEVERAL_ITEMS = -3 };

// Where a drop-down list of the natural size goes for an anchor (screen coordinates) inside the work area: under
// the anchor when it fits there; else above it when there is as much room above, its top at 0 at the least; else
// under it, cut to the room below. At least as wide as the anchor, never past the work area's right edge.
Qel::CRect PlaceDropDownList(const Qel::CRect& anchor, const Qel::CRect& workArea, Qel::CSize natural);

// A popup list of texts with an index each; the chosen index comes back from TrackList.
class CDropDownListWindow : public CPopupList {
public:
  CDropDownListWindow();
  ~CDropDownListWindow() override;

  void AddItem(const Qel::CUnicodeString& text, int index);
  // Runs the list under the anchor (the owner's rectangle when null) until an entry is chosen or it is closed;
  // answers the chosen entry's index, or CHOICE_NONE.
  int TrackList(Wex::CWindow* owner, int selectedIndex, Wex::CFont* font, const Qel::CRect* anchor);
  // A click outside chooses nothing.
  void OnPopupClosed() override {}

  void SetResult(int index) { m_result = index; }
  const std::vector<Qel::CUnicodeString>& GetTexts() const { return m_texts; }
  const std::vector<int>& GetIndexes() const { return m_indexes; }

private:
  std::vector<Qel::CUnicodeString> m_texts;
  std::vector<int> m_indexes;
  int m_result = CHOICE_NONE;
};

// Asks which of the texts are checked (OK) or nothing (Cancel); `checked` comes in and goes out.
bool ChooseCheckmarks(QWidget* parent, const Qel::CUnicodeString& title, const std::vector<Qel::CUnicodeString>& texts,
                      std::vector<bool>& checked);

// The caption a node is shown with: its definition's caption, else its name.
Qel::CUnicodeString GetNodeCaption(FormsController::IDocumentNode* node);

class CChoiceFieldControl : public CFieldControl {
public:
  CChoiceFieldControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                      FormsController::IFormControl* layoutControl);
  ~CChoiceFieldControl() override;

  // The group is one control; its items are no controls of their own.
  bool IsActivatable() const override { return true; }
  void OnMouseMessage(Qel::CPoint point, Wex::UINT message) override;
  Qel::CSize CalcContentSize() override;
  void Activate() override;
  void Deactivate() override;
  void OnHotChanged() override { InvalidateRect(GetButtonRect()); }
  void Draw(Wex::CDC* dc) override;
  Wex::COLORREF GetBackgroundColor() const override;
  bool NeedsAttention() const override;
  Qel::CSize CalcRequiredSize() override;
  bool HandleKeyDown(Wex::UINT key) override;
  void RebuildChildren() override {}

  Qel::CRect GetButtonRect() const;
  int GetSelectedIndex() const;
  Qel::CUnicodeString GetItemText(int index) const;
  // The items, then CHOICE_NO_ITEM, then CHOICE_SEVERAL_ITEMS.
  std::vector<int> FillItemIndexes() const;
  // Writes the choice (CHOICE_SEVERAL_ITEMS asks which first) as one undo step; a greyed field or CHOICE_NONE
  // changes nothing.
  void SetSelection(int index);
  void DropDown();
  bool IsGreyed() const;
  // The texts of the checked items joined, or the shown text; what a search looks in.
  Qel::CUnicodeString GetSearchText() const;

private:
  Qel::CArray<Qel::CPtr<FormsController::IFieldValue>> ItemValues() const;
  Qel::CPtr<CFieldValueWatch> m_watch;
};
