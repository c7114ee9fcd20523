#pragma once
// A box view over engine pages for tests: pages are numbered by the engine, edits go to the given undo stack.

#include "BoxViews/Views/BoxView.h"
#include "EngineObjects.h"

class CEnginePageTestView : public CBoxView {
public:
  CEnginePageTestView(CBoxViewSettings* settings, Qel::CPtr<FormsController::IUndoStack> undo)
      : CBoxView(settings), m_undo(std::move(undo)) {}
  ~CEnginePageTestView() override { RemoveAllPages(); }
  Qel::CPtr<FormsController::IUndoStack> GetUndoStack() const override { return m_undo; }
  int GetPageIndex(const Qel::CPtr<Qel::IObject>& object) const override {
    return Qel::CheckedCast<FormsController::IPage>(object)->GetIndex();
  }

private:
  Qel::CPtr<FormsController::IUndoStack> m_undo;
};
