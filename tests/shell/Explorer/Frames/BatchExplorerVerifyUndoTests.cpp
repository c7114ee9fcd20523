// Verification and Edit ▸ Undo in the running program: a value corrected in field verification, the run completed,
// and the batch's Undo afterwards. No step leaves a document verified with a value nobody verified: undoing takes
// the verification back first (the menu names it), the documents wait for verification again, and only then does
// Undo reach the corrections.

#include "AppTestSupport.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Frame/MainFrame.h"
#include "FrameBase/MainFrameBars.h"
#include "MenuTestSupport.h"
#include "QelMessage.h"
#include "Services/ApplicationServices.h"
#include "Project/ProjectView.h"
#include "TestSupport.h"
#include "Verification/VerificationDialog.h"
#include "Verification/VerificationSession.h"
#include "Views/ObjectItem.h"
#include "WexApp.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// The text of the command's item in the menu bar, brought up to date as its menu opening would.
QString MenuItemText(Wex::CMenuBar& bar, Wex::UINT command) {
  for (QAction* action : bar.GetCommandActions()) {
    if (Wex::GetActionCommand(action) != command) continue;
    for (QObject* owner = action->parent(); owner; owner = owner->parent())
      if (auto* menu = qobject_cast<QMenu*>(owner)) {
        Q_EMIT menu->aboutToShow();
        break;
      }
    return action->text();
  }
  return {};
}

}  // namespace

TEST(BatchExplorerVerifyUndo, UndoAfterVerificationTakesTheVerificationBackBeforeTheCorrection) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Invoices", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    IProject* workspace = GetCurrentProject()->GetWorkspace();
    // An invoice whose number was read "INV - 1004", unsure of its blanks and of the 1.
    const Qel::CPtr<IDocumentTemplate> definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> nodes = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> section = nodes->GetCount() ? nodes->GetAt(0) : nodes->CreateNode(TNT_Section);
    const int64_t number = section->GetChildNodes()->CreateNode(TNT_Text, "Number")->GetId();
    const Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("March");
    const Qel::CPtr<IDocument> invoice = batch->GetDocuments()->AddNew("Invoice 1");
    invoice->SetTemplate(definition.Get(), 0, 0);
    Qel::CArray<int> confidence;
    for (int c : {99, 99, 99, 20, 99, 20, 30, 99, 99, 99}) confidence.Add(c);
    invoice->SetFieldValue(number, "INV - 1004", FVT_Text, true, confidence);
    MarkDocumentsRecognized({invoice});
    const auto value = [&] { return invoice->GetFieldValue(number)->GetText().Q(); };

    frame.OpenBatch(batch.Get());
    auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
    ASSERT_NE(explorer, nullptr);
    CBatchSuperGridView* grid = explorer->GetGridView();
    ASSERT_NE(grid, nullptr);
    CObjectItem* row =
        CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()), invoice.Get(), true);
    ASSERT_NE(row, nullptr);
    Qel::CArray<CTreeItem*> rows;
    rows.Add(row);
    grid->ClearSelection();
    grid->SelectItems(rows);
    explorer->SetActiveView(grid->GetSafeHwnd());
    Wex::CMenuBar& menu = frame.GetMenuReBar().GetCurrentMenu();
    QvTest::CScriptedMessages messages;

    // Field verification, as a person does it: the blanks deleted, Enter, and the run is complete.
    bool corrected = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = dynamic_cast<CVerificationDialog*>(
          Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      ASSERT_NE(dialog, nullptr) << "the verification window is the modal window";
      QPointer<QWidget> window = dialog->GetSafeHwnd();
      QApplication::setActiveWindow(window);
      const auto key = [&](Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && window->isAncestorOf(focus)) << "the keyboard is in the verification window";
        QTest::keyClick(focus, k, modifiers);
      };
      ASSERT_EQ(dialog->GetMode(), VGK_Field) << "field verification";
      // The two blanks deleted: "INV - 1004" becomes "INV-1004".
      key(Qt::Key_Home);
      for (int i = 0; i < 3; ++i) key(Qt::Key_Right);
      key(Qt::Key_Delete);
      key(Qt::Key_Right);
      key(Qt::Key_Delete);
      corrected = true;
      for (int pressed = 0; window && dialog->GetSession()->GetCurrentGroup() && pressed < 10; ++pressed) {
        key(Qt::Key_Return);
        QCoreApplication::processEvents();
      }
    });
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_VERIFY));
    ASSERT_TRUE(corrected);
    const auto told = [&](const char* key) {
      for (const auto& record : messages.Records())
        if (record.text.Q() == Qel::GetMessageText(key).Q()) return true;
      return false;
    };
    EXPECT_TRUE(told("MSG_SH_VERIFICATION_COMPLETE"));
    ASSERT_EQ(value(), "INV-1004");
    ASSERT_TRUE(invoice->IsVerified());

    // Edit ▸ Undo says what it takes back, and takes back the verification: the invoice waits for verification
    // again, with the value the operator typed.
    const QString undoVerification =
        Qel::CMessage("MNU_SH_UNDO_NAMED", Qel::GetMessageText("MSG_EN_UNDO_VERIFICATION")).Q();
    EXPECT_EQ(MenuItemText(menu, CBatchExplorerFrame::ID_EDIT_UNDO), undoVerification);
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_EDIT_UNDO));
    EXPECT_FALSE(invoice->IsVerified());
    EXPECT_EQ(value(), "INV-1004");
    EXPECT_EQ(MenuItemText(menu, CBatchExplorerFrame::ID_EDIT_REDO),
              Qel::CMessage("MNU_SH_REDO_NAMED", Qel::GetMessageText("MSG_EN_UNDO_VERIFICATION")).Q());
    // Undo again takes back the correction; the invoice is still not verified, so nothing unverified passes as
    // verified.
    EXPECT_EQ(MenuItemText(menu, CBatchExplorerFrame::ID_EDIT_UNDO), Qel::GetMessageText("MNU_SH_UNDO").Q());
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_EDIT_UNDO));
    EXPECT_EQ(value(), "INV - 1004");
    EXPECT_FALSE(invoice->IsVerified());
    // Redone, both come back in their order: the correction, then the verification of it.
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_EDIT_REDO));
    EXPECT_EQ(value(), "INV-1004");
    EXPECT_FALSE(invoice->IsVerified());
    ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_EDIT_REDO));
    EXPECT_EQ(value(), "INV-1004");
    EXPECT_TRUE(invoice->IsVerified());
    for (const auto& record : messages.Records())
      if (record.text.Q() != Qel::GetMessageText("MSG_SH_VERIFICATION_COMPLETE").Q())
        ADD_FAILURE() << "unexpected message: " << record.text.Q().toStdString();
  }));
}

}  // namespace QV_FILE_NS
