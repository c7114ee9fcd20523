#pragma once
// What undo in a definition's test document may take back, on any kind of project: a field edited by keys in the
// editor's test document and Ctrl+Z pressed there take back that edit alone; neither the project's step made
// before (a batch renamed) nor the definition's (the definition renamed in its editor) goes with it, and the
// project's undo afterwards takes back its own step, not the test document's edit.

#include "DocumentEditor/FormView.h"
#include "DocumentEditor/MainFormControl.h"
#include "DocumentEditor/TextFieldControl.h"
#include "DocumentEditor/TextFieldWindow.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineUndo.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace TestDocumentUndo {

// The document's field of that name in its first section, null without one.
inline Qel::CPtr<FormsController::IDocumentNode> FieldNode(FormsController::IDocument* document, const QString& name) {
  const Qel::CPtr<FormsController::IDocumentNodes> sections = document->GetRootNode()->GetChildren();
  if (sections->GetCount() == 0) return nullptr;
  const Qel::CPtr<FormsController::IDocumentNodes> fields = sections->GetAt(0)->GetChildren();
  for (int i = 0; i < fields->GetCount(); ++i)
    if (fields->GetAt(i)->GetName().Q() == name) return fields->GetAt(i);
  return nullptr;
}

// editor: open on definition, in editing; field and other: two text fields of the definition's form.
inline void UndoStaysWithTheTestDocument(FormsController::IProject* project,
                                         FormsController::IDocumentTemplate* definition, CDocumentTemplateFrame* editor,
                                         const QString& field, const QString& other) {
  using namespace FormsController;
  // The project's step and the definition's, made before the test.
  const Qel::CPtr<IBatch> batch = project->GetBatches()->AddNew("Inbox");
  batch->SetName("Incoming");
  const Qel::CUnicodeString named = definition->GetName();
  definition->SetName(named.Q() + " (tried)");
  ASSERT_TRUE(definition->GetUndoStack()->CanUndo());

  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_TEST_DOCUMENT, 0);
  editor->OnIdleUpdate();
  CDocumentFrame* frame = editor->GetTestDocumentFrame();
  ASSERT_TRUE(frame);
  QCoreApplication::processEvents();
  const Qel::CPtr<IDocument> document = definition->GetTestDocument();
  ASSERT_TRUE(document->IsProcessed());
  CFormView* form = frame->GetFormView();
  ASSERT_TRUE(form);
  const Qel::CPtr<IDocumentNode> node = FieldNode(document.Get(), field), next = FieldNode(document.Get(), other);
  ASSERT_TRUE(node && next);
  auto* control = dynamic_cast<CTextFieldControl*>(form->GetRootControl()->FindNodeControl(node.Get(), true));
  auto* nextControl = dynamic_cast<CTextFieldControl*>(form->GetRootControl()->FindNodeControl(next.Get(), true));
  ASSERT_TRUE(control && nextControl);
  const QString before = node->GetValue()->GetText().Q();

  // Typed into the field and written by leaving it: one step of the test document.
  // Keys reach the editor as a person's do: through its window's shortcuts.
  editor->GetSafeHwnd()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor->GetSafeHwnd()));
  form->SetActiveControl(control);
  CTextFieldWindow* window = control->GetTextFieldWindow();
  ASSERT_TRUE(window);
  window->GetSafeHwnd()->setFocus();
  QTest::keyClicks(window->GetSafeHwnd(), "X9");
  form->SetActiveControl(nextControl);
  ASSERT_EQ(node->GetValue()->GetText().Q(), before + "X9");
  ASSERT_TRUE(nextControl->GetTextFieldWindow());
  nextControl->GetTextFieldWindow()->GetSafeHwnd()->setFocus();

  // Ctrl+Z in the editor takes the edit back; pressed again, there is nothing of the test's left to take. The
  // commands' states are as the program's idle pass leaves them.
  editor->OnIdleUpdate();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  editor->OnIdleUpdate();
  EXPECT_EQ(node->GetValue()->GetText().Q(), before) << "Ctrl+Z in the test document takes its edit back";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  editor->OnIdleUpdate();
  EXPECT_EQ(definition->GetName().Q(), named.Q() + " (tried)") << "the definition's step is not the test's";
  EXPECT_EQ(batch->GetName().Q(), "Incoming") << "the project's step is not the test's";
  // Ctrl+Y puts the edit back.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Y, Qt::ControlModifier);
  editor->OnIdleUpdate();
  EXPECT_EQ(node->GetValue()->GetText().Q(), before + "X9");

  // The project's undo takes back the project's step and leaves the test document alone.
  const Qel::CPtr<IUndoStack> projectSteps = Qel::CheckedCast<IUndoable>(project)->GetUndoStack();
  ASSERT_TRUE(projectSteps->CanUndo());
  projectSteps->Undo();
  EXPECT_EQ(batch->GetName().Q(), "Inbox");
  EXPECT_EQ(node->GetValue()->GetText().Q(), before + "X9") << "the project's undo leaves the test document alone";

  // Back in editing, the definition's own undo is there again.
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_LEAVE_TEST, 0);
  editor->OnIdleUpdate();
  ASSERT_FALSE(editor->GetTestDocumentFrame());
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
  EXPECT_EQ(definition->GetName().Q(), named.Q());
}

}  // namespace TestDocumentUndo
