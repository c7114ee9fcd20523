#pragma once
// The root of a document's form and the groups of its repeating sections. The root stands for the document
// itself: one block per section of the document, stacked from the top, each plain section under its title band
// and each repeating section as a page group, which shows one titled sub-form per instance and the prompt that
// creates the first one while there is none. While the form exists the root holds the engine's potential-writer
// lock on the document.

#include "DocumentEditor/FieldControl.h"
#include "EngineSync.h"

#include <memory>

class CFormView;

class CMainFormControl : public CFieldControl {
public:
  CMainFormControl(CControlEnvironment* environment, FormsController::IDocument* document, CFormView* view);
  ~CMainFormControl() override;

  FormsController::IDocument* GetDocument() const { return m_document.Get(); }

  Wex::CWindow* GetWindow() const override;
  Qel::CPoint GetScrollPosition() const override;
  void SetRect(const Qel::CRect& rect) override;
  Qel::CRect GetRect() const override;
  void RecalcLayout(CControl* changed) override;
  bool IsModified() const override;
  void OnSizeChanged() override;
  bool IsActivatable() const override { return false; }
  bool HasBorder() const override { return false; }

  void ResetScrollPosition();
  void HighlightNodes(const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& nodes);
  const Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>>& GetHighlightedNodes() const { return m_highlighted; }
  // Writes the active field's pending edits as one undo step; false when the field refuses them.
  bool CommitActiveField(bool quiet);

private:
  CFormView* m_view;
  Qel::CPtr<FormsController::IDocument> m_document;
  mutable Qel::CPoint m_scrollPosition;
  std::unique_ptr<FormsController::CSyncPotentialWriter> m_lock;
  Qel::CArray<Qel::CPtr<FormsController::IDocumentNode>> m_highlighted;
};

class CPageGroupControl : public CFieldControl {
public:
  CPageGroupControl(CControlEnvironment* environment, FormsController::IDocumentNode* node);

  std::unique_ptr<CControl> CreateChildControl(FormsController::IDocumentNode* node,
                                               FormsController::IFormControl* layoutControl) override;
  Qel::CRect GetVisibleRect() const override;
  void RecalcLayout(CControl* changed) override;
  bool IsActivatable() const override { return false; }
  bool HasBorder() const override { return false; }
};

// "FormEditor" "SkipRuleWarningAfterFieldModification", read once and kept.
bool SkipRuleWarningAfterFieldModification();
