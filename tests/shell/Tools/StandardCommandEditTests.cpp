// The edit that answers the standard edit commands itself.

#include "Tools/StandardCommandProcessingEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QMimeData>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace Wex;

namespace {

class CEditFixture : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(edit.Create(nullptr, Qel::CRect(0, 0, 200, 24), "", WS_VISIBLE, 0, 3001));
    line = qobject_cast<QLineEdit*>(edit.GetSafeHwnd());
    ASSERT_TRUE(line);
  }
  void TearDown() override { edit.DestroyWindow(); }
  bool Enabled(UINT command) {
    CCmdUI ui(command);
    EXPECT_TRUE(ui.DoUpdate(&edit));
    return ui.IsEnabled();
  }
  void Run(UINT command) { edit.SendMessage(WM_COMMAND, command, 0); }

  CStandardCommandProcessingEdit edit;
  QLineEdit* line = nullptr;
};

TEST_F(CEditFixture, RedoStaysDisabledWhateverWasTyped) {
  EXPECT_FALSE(Enabled(ID_EDIT_REDO));
  line->insert("abc");
  line->undo();
  EXPECT_FALSE(Enabled(ID_EDIT_REDO));
}

TEST_F(CEditFixture, DeleteRemovesTheCharacterAfterTheCaretAndIsOffAtTheEnd) {
  line->setText("batch");
  edit.SetSel(5, 5);
  EXPECT_FALSE(Enabled(ID_EDIT_CLEAR));
  edit.SetSel(2, 2);
  EXPECT_TRUE(Enabled(ID_EDIT_CLEAR));
  Run(ID_EDIT_CLEAR);
  EXPECT_EQ(line->text(), "bach");
  edit.SetSel(0, 2);
  Run(ID_EDIT_CLEAR);
  EXPECT_EQ(line->text(), "ch");
}

TEST_F(CEditFixture, SelectAllIsOffWhenEmptyOrEverythingIsSelected) {
  EXPECT_FALSE(Enabled(ID_EDIT_SELECT_ALL));
  line->setText("invoice");
  edit.SetSel(1, 3);
  EXPECT_TRUE(Enabled(ID_EDIT_SELECT_ALL));
  Run(ID_EDIT_SELECT_ALL);
  EXPECT_EQ(line->selectedText(), "invoice");
  EXPECT_FALSE(Enabled(ID_EDIT_SELECT_ALL));
}

TEST_F(CEditFixture, CutCopyFollowTheSelectionAndUndoItsAvailability) {
  line->setText("page");
  edit.SetSel(1, 1);
  EXPECT_FALSE(Enabled(ID_EDIT_CUT));
  EXPECT_FALSE(Enabled(ID_EDIT_COPY));
  edit.SetSel(0, 2);
  EXPECT_TRUE(Enabled(ID_EDIT_CUT));
  Run(ID_EDIT_COPY);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "pa");
  Run(ID_EDIT_CUT);
  EXPECT_EQ(line->text(), "ge");
  EXPECT_TRUE(Enabled(ID_EDIT_UNDO));
  Run(ID_EDIT_UNDO);
  EXPECT_EQ(line->text(), "page");
}

TEST_F(CEditFixture, PasteIsOnForTextAndOffForAnImageOnlyClipboard) {
  QGuiApplication::clipboard()->setText("text");
  EXPECT_TRUE(Enabled(ID_EDIT_PASTE));
  auto* data = new QMimeData;
  data->setImageData(QImage(4, 4, QImage::Format_RGB32));
  QGuiApplication::clipboard()->setMimeData(data);
  EXPECT_FALSE(Enabled(ID_EDIT_PASTE));
  QGuiApplication::clipboard()->setText("x");
  line->clear();
  Run(ID_EDIT_PASTE);
  EXPECT_EQ(line->text(), "x");
}

}  // namespace

}  // namespace QV_FILE_NS
