#pragma once
// A text field of the form: the field's engine text laid out with the recognition marks of its characters. While
// it is active the field is edited in its own window on a copy of the text, which is written back when the form
// commits it. Around that: its size, its background by the value's state, the action button ("…", the field's
// custom action) and the marker of recognition variants in its lower right corner, the navigation to uncertain
// characters, search, the tip with the value formatted for the field's language, and the keyboard layout of the
// field's recognition language on activation.

#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormattedText.h"

#include <memory>
#include <vector>

class CTextFieldWindow;

// What the form's search asks of a field.
struct CFindRequest {
  bool forward = true;
  bool matchCase = false;
  Qel::CUnicodeString text;
};

// The action button and variants marker of a text field in client coordinates of size `client`: the button in the
// lower right corner, as large as "..." in the font plus the window edges (square at the least); the 12 × 12 marker
// 1 pixel above the bottom and 1 pixel left of the button (or of the right edge).
Qel::CRect TextFieldActionButtonRect(const Qel::CRect& client, Wex::CFont* font, bool hasButton);
Qel::CRect TextFieldVariantsMarkerRect(const Qel::CRect& client, const Qel::CRect& actionButton, bool hasVariants);
// The field's background, first match: greyed and unmodified, read-only, uncertain (tinted), plain window.
Wex::COLORREF TextFieldBackground(bool greyed, bool modified, bool readOnly, bool uncertain);

class CTextFieldControl : public CFieldControl, public IFormattedTextSite {
public:
  CTextFieldControl(CControlEnvironment* environment, FormsController::IDocumentNode* node,
                    FormsController::IFormControl* layoutControl);
  ~CTextFieldControl() override;

  // ---- CControl
  void OnScaleChanged() override;
  void OnMouseMessage(Qel::CPoint point, Wex::UINT message) override;
  Qel::CUnicodeString GetToolTipText() override;
  void SetRect(const Qel::CRect& rect) override;
  Qel::CSize CalcContentSize() override;
  void Activate() override;
  void Deactivate() override;
  void Draw(Wex::CDC* dc) override;
  Wex::COLORREF GetBackgroundColor() const override;

  // ---- CFieldControl
  bool IsModified() const override;
  bool CommitChanges() override;
  bool SelectNextAttention(bool forward, bool fromEdge) override;
  bool NeedsAttention() const override;
  void OnNodeChanged() override;
  Qel::CSize CalcRequiredSize() override;
  bool EstimateRequiredSize(Qel::CSize& size) override;
  std::unique_ptr<CFieldControlWindow> CreateControlWindow() override;
  void OnSizeChanged() override;
  virtual int GetTextWidth() const { return 1152; }

  // ---- IFormattedTextSite
  void GetCharColors(int position, Wex::COLORREF& text, Wex::COLORREF& background, int& mode) override;
  void OnTextChanged(int position, int end, bool caretToEnd) override;
  Wex::CFont* GetFont() override;
  std::vector<std::unique_ptr<Wex::CFont>>* GetFallbackFonts() override { return &m_fallbackFonts; }
  Qel::CUnicodeSet* GetMissingCharacters(bool create) override;

  CTextFieldWindow* GetTextFieldWindow() const;
  CFormattedText* GetDisplayedText() const;
  CFormattedText* GetOwnText() const { return m_ownText.get(); }
  bool HasActionButton() const;
  Qel::CRect GetActionButtonRect();
  Qel::CRect GetVariantsMarkerRect();
  void ConfirmSelectedCharacters();
  bool FindText(const CFindRequest& request, bool isActive);
  bool HasText(const CFindRequest& request, bool isActive);
  bool IsGreyed() const;
  // The custom action of the field's definition; empty without one.
  Qel::CUnicodeString GetCustomAction() const;
  FormsController::IText* GetFieldText() const;

private:
  std::unique_ptr<CFormattedText> m_ownText;
  std::vector<std::unique_ptr<Wex::CFont>> m_fallbackFonts;
};
