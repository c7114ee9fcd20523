#pragma once
// A box view over engine pages for tests: pages are numbered by the engine, edits go to the given undo stack.

#include "BlockRereading.h"
#include "BoxViews/Common/BoxView.h"
#include "BoxViews/Document/DocumentBoxView.h"
#include "EngineObjects.h"
#include "EngineResults.h"

#include <QStringList>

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

// The real recogniser, with a note of what each request asked for: "field@top" per block.
class CNotingReader : public FormsController::IBlockReader {
public:
  void ReadBlocks(FormsController::IPage* page,
                  const std::vector<Qel::CPtr<FormsController::IBlock>>& blocks) override {
    QStringList names;
    for (const auto& block : blocks)
      names << QStringLiteral("%1@%2")
                   .arg(block->GetTemplateNode() ? block->GetTemplateNode()->GetName().Q() : "?")
                   .arg(block->GetRegion().front().top);
    requests << names.join(',');
    m_reader.ReadBlocks(page, blocks);
  }
  QStringList requests;

private:
  Recognition::CBlockRereader m_reader;
};

// A document window without a form.
class CNoFormHost : public IDocumentBoxViewHost {
public:
  void FocusNodeInForm(FormsController::ITemplateNode*, bool) override {}
};
