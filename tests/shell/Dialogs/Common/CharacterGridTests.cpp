// The character grid: its keyboard table, the selection by clicks, Shift-clicks and a dragged band, scrolling, and
// the character set dialog that keeps the grid, the edit and the chosen letters in step.

#include "Dialogs/Common/CharacterGrid.h"
#include "Dialogs/Common/CharacterSetDialog.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

namespace {

constexpr int GridCell = 20;

// A grid that counts what it tells and its beeps instead of sounding them.
class CGridProbe : public CSymbolsWnd {
public:
  CGridProbe(const QString* characters, bool editable, QWidget* parent)
      : CSymbolsWnd(QSize(32, 7), characters, editable, parent) {
    // Cells of GridCell pixels: the area is the client less the scroll bar and one pixel.
    resize(32 * GridCell + 1 + style()->pixelMetric(QStyle::PM_ScrollBarExtent), 7 * GridCell + 1);
  }
  void OnCurrentCharChanged(QChar ch) override { current = ch; }
  void OnSelectionChanged() override { ++selectionChanges; }
  void OnScrolled() override { ++scrolls; }
  int beeps = 0;
  int selectionChanges = 0;
  int scrolls = 0;
  QChar current;

protected:
  void Beep() override { ++beeps; }
};

class CharacterGrid : public ::testing::Test {
protected:
  void Make(int length, bool editable = true) {
    characters.clear();
    for (int i = 0; i < length; ++i) characters += QChar(u'A' + i);
    grid = std::make_unique<CGridProbe>(&characters, editable, nullptr);
    grid->show();
    grid->activateWindow();
    grid->setFocus();
  }
  void Key(int key, int count = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, QString(), false, quint16(count));
    QApplication::sendEvent(grid.get(), &event);
  }
  static QPoint CellCentre(int visibleRow, int column) {
    return QPoint(column * GridCell + GridCell / 2, visibleRow * GridCell + GridCell / 2);
  }
  void Mouse(QEvent::Type type, QPoint point, Qt::MouseButtons buttons,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(point), grid->mapToGlobal(QPointF(point)), button, buttons, modifiers);
    QApplication::sendEvent(grid.get(), &event);
  }
  void Drag(QPoint from, QPoint to, bool release = true) {
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton);
    Mouse(QEvent::MouseMove, to, Qt::LeftButton);
    if (release) Mouse(QEvent::MouseButtonRelease, to, Qt::NoButton);
  }
  std::vector<int> Selected() const {
    std::vector<int> positions;
    for (int i = 0; i < grid->GetSelection().size(); ++i)
      if (grid->GetSelection().testBit(i)) positions.push_back(i);
    return positions;
  }
  int Cursor() const { return grid->GetCursorRow() * 32 + grid->GetCursorColumn(); }

  QString characters;
  std::unique_ptr<CGridProbe> grid;
};

}  // namespace

TEST_F(CharacterGrid, KeysMoveTheCursorOnlyToCellsWithCharacters) {
  Make(40);
  EXPECT_EQ(grid->GetTotalRows(), 2);
  EXPECT_FALSE(grid->GetScrollBar()->isEnabled()) << "two rows fit: the bar is shown disabled";
  EXPECT_TRUE(grid->GetScrollBar()->isVisible());
  struct TCase {
    int from;  // position the cursor starts at
    int key;
    int count;
    int to;
  } const cases[] = {
      {10, Qt::Key_Down, 1, 10},  // position 42 does not exist
      {5, Qt::Key_Down, 1, 37},    {37, Qt::Key_Up, 1, 5},      {5, Qt::Key_Up, 1, 5},
      {31, Qt::Key_Right, 1, 31},  // no wrap to the next row
      {0, Qt::Key_Left, 1, 0},     {3, Qt::Key_Right, 3, 6},    {6, Qt::Key_Left, 2, 4},
      {20, Qt::Key_Home, 1, 0},    {0, Qt::Key_End, 1, 0},  // the last row is not full
      {2, Qt::Key_PageDown, 1, 2}, {35, Qt::Key_PageUp, 1, 35},
  };
  for (const TCase& c : cases) {
    grid->MoveCursor(c.from / 32, c.from % 32, false);
    ASSERT_EQ(Cursor(), c.from);
    Key(c.key, c.count);
    EXPECT_EQ(Cursor(), c.to) << "key " << c.key << " from " << c.from;
  }
  EXPECT_EQ(grid->beeps, 0) << "refused moves are silent";
  // A full last row: End reaches its last column.
  Make(320);
  Key(Qt::Key_End);
  EXPECT_EQ(Cursor(), 319);
  EXPECT_EQ(grid->current, QChar(u'A' + 319));
}

TEST_F(CharacterGrid, SpaceInsertAndDeleteChangeTheCharacterUnderTheCursor) {
  Make(40);
  grid->MoveCursor(0, 3, false);
  struct TCase {
    int key;
    int count;
    std::vector<int> selected;
    int beeps;
  } const cases[] = {
      {Qt::Key_Space, 1, {3}, 0},  {Qt::Key_Space, 2, {3}, 0},   // an auto-repeated pair leaves it
      {Qt::Key_Space, 3, {}, 0},   {Qt::Key_Delete, 1, {}, 1},   // nothing to deselect
      {Qt::Key_Insert, 1, {3}, 1}, {Qt::Key_Insert, 1, {3}, 2},  // already selected
      {Qt::Key_Delete, 1, {}, 2},
  };
  for (const TCase& c : cases) {
    Key(c.key, c.count);
    EXPECT_EQ(Selected(), c.selected) << "key " << c.key << " x" << c.count;
    EXPECT_EQ(grid->beeps, c.beeps) << "key " << c.key;
  }
  // Nothing changes in a grid that is not editable: every change beeps.
  Make(40, false);
  for (int key : {int(Qt::Key_Space), int(Qt::Key_Insert), int(Qt::Key_Delete)}) Key(key);
  Mouse(QEvent::MouseButtonPress, CellCentre(0, 4), Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, CellCentre(0, 4), Qt::NoButton);
  EXPECT_TRUE(Selected().empty());
  EXPECT_EQ(grid->beeps, 4);
  EXPECT_EQ(Cursor(), 4) << "the click still moves the cursor";
}

TEST_F(CharacterGrid, ABandSelectsABlockOfCellsAndEscapeBringsBackWhatWasBefore) {
  Make(40);
  // From A over two rows and three columns: a block, not a run.
  Drag(CellCentre(0, 0), CellCentre(1, 2));
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 32, 33, 34}));
  EXPECT_FALSE(grid->IsDragging());

  // Shift-click after the drag runs in string order from the drag's start cell.
  Mouse(QEvent::MouseButtonPress, CellCentre(0, 5), Qt::LeftButton, Qt::ShiftModifier);
  Mouse(QEvent::MouseButtonRelease, CellCentre(0, 5), Qt::NoButton, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 2, 3, 4, 5, 32, 33, 34}));

  // Starting on a selected character the band removes; Escape before the button is up restores.
  const std::vector<int> before = Selected();
  Drag(CellCentre(0, 1), CellCentre(1, 1), false);
  EXPECT_TRUE(grid->IsDragging());
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 3, 4, 5, 32, 34}));
  Key(Qt::Key_Escape);
  EXPECT_FALSE(grid->IsDragging());
  EXPECT_EQ(Selected(), before);

  // Released, the removal stays; a drag over empty cells only covers the characters.
  Drag(CellCentre(0, 1), CellCentre(1, 1));
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 3, 4, 5, 32, 34}));
  Drag(CellCentre(0, 30), CellCentre(1, 31));
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 3, 4, 5, 30, 31, 32, 34}));
  // A click on a cell without a character beeps and changes nothing.
  const int beeps = grid->beeps;
  Drag(CellCentre(1, 20), CellCentre(1, 20));
  EXPECT_EQ(grid->beeps, beeps + 1);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 2, 3, 4, 5, 30, 31, 32, 34}));
}

TEST_F(CharacterGrid, ARunFromAnUnselectedAnchorDeselectsAndAMoveWithoutTheButtonCancels) {
  Make(40);
  grid->SetSelection(QBitArray(40, true));
  Mouse(QEvent::MouseButtonPress, CellCentre(0, 2), Qt::LeftButton);  // deselects C by a one-cell band
  Mouse(QEvent::MouseButtonRelease, CellCentre(0, 2), Qt::NoButton);
  Mouse(QEvent::MouseButtonPress, CellCentre(1, 1), Qt::LeftButton, Qt::ShiftModifier);
  EXPECT_EQ(Selected(), (std::vector<int>{0, 1, 34, 35, 36, 37, 38, 39}))
      << "C to position 33 follow C, which is not selected";
  // The button let go outside the window: the next move ends the drag as cancelled.
  const std::vector<int> before = Selected();
  Mouse(QEvent::MouseButtonPress, CellCentre(0, 0), Qt::LeftButton);
  EXPECT_TRUE(grid->IsDragging());
  Mouse(QEvent::MouseMove, CellCentre(0, 1), Qt::NoButton);
  EXPECT_FALSE(grid->IsDragging());
  EXPECT_EQ(Selected(), before);
}

TEST_F(CharacterGrid, TheCursorScrollsTheGridAndTheBarFollows) {
  Make(32 * 10);
  EXPECT_TRUE(grid->GetScrollBar()->isEnabled());
  grid->MoveCursor(6, 0, false);
  EXPECT_EQ(grid->scrolls, 0);
  Key(Qt::Key_Down);
  EXPECT_EQ(grid->GetFirstVisibleRow(), 1);
  EXPECT_EQ(grid->GetScrollBar()->value(), 1);
  EXPECT_EQ(grid->scrolls, 1);
  // To the top as far as the end allows.
  grid->MoveCursor(9, 0, true);
  EXPECT_EQ(grid->GetFirstVisibleRow(), 3);
  EXPECT_EQ(grid->GetFirstVisibleChar(), QChar(u'A' + 96));
  EXPECT_EQ(grid->GetLastVisibleChar(), characters.back());
  grid->MoveCursor(0, 0, false);
  EXPECT_EQ(grid->GetFirstVisibleRow(), 0);
  EXPECT_EQ(grid->GetLastVisibleChar(), characters.at(7 * 32 - 1));
  grid->ScrollBy(100);
  EXPECT_EQ(grid->GetFirstVisibleRow(), 3);
  grid->setEnabled(false);
  grid->ScrollBy(-1);
  EXPECT_EQ(grid->GetFirstVisibleRow(), 3) << "a disabled grid does not scroll";
}

// ---------------------------------------------------------------------------------------------- dialog

namespace {

class CharacterSet : public ::testing::Test {
protected:
  // Opens the dialog as a window of its own (not modal) over the letters.
  void Open(const QString& letters, bool readOnly = false) {
    dialog = std::make_unique<CSymbolsDlg>(readOnly);
    dialog->SetLetters(letters);
    dialog->SetCaption("Alphabet");
    ASSERT_TRUE(dialog->Wex::CDialog::Create(nullptr));
    dialog->GetSafeHwnd()->show();
    dialog->GetSafeHwnd()->activateWindow();
    QApplication::setActiveWindow(dialog->GetSafeHwnd());
  }
  QLineEdit* Edit() const { return qobject_cast<QLineEdit*>(dialog->GetDlgItem(CSymbolsDlg::IDC_LETTERS)); }
  QComboBox* Scripts() const { return qobject_cast<QComboBox*>(dialog->GetDlgItem(CSymbolsDlg::IDC_SCRIPTS)); }
  QString GridLetters() const {
    QString letters;
    const QBitArray& selection = dialog->GetGrid()->GetSelection();
    for (int i = 0; i < selection.size(); ++i)
      if (selection.testBit(i)) letters += characters().at(i);
    return letters;
  }
  QString characters() const {
    QString pool;
    for (const CCharacterScript& script : GetCharacterScripts())
      for (char32_t ch = std::max<char16_t>(script.first, u' '); ch <= script.last; ++ch)
        if (ch != 0x2028) pool += QChar(char16_t(ch));
    return pool;
  }

  QvTest::CScriptedMessages messages;
  std::unique_ptr<CSymbolsDlg> dialog;
};

}  // namespace

TEST(CharacterSetLetters, AreSortedAndEachCharacterKeptOnce) {
  CSymbolsDlg dialog;
  dialog.SetLetters("cba");
  EXPECT_EQ(dialog.GetLetters(), "abc");
  dialog.SetLetters("aab");
  EXPECT_EQ(dialog.GetLetters(), "ab");
}

TEST_F(CharacterSet, TheGridShowsTheLettersTheEditFollowsAtOnceAndTheLettersWhenItIsLeft) {
  Open(QString::fromUtf8("бaв"));
  EXPECT_EQ(dialog->GetSafeHwnd()->windowTitle(), "Alphabet");
  EXPECT_EQ(Edit()->text(), QString::fromUtf8("aбв"));
  EXPECT_EQ(GridLetters(), QString::fromUtf8("aбв"));
  EXPECT_EQ(dialog->GetDlgItemText(CSymbolsDlg::IDC_COUNT), "3");
  EXPECT_EQ(Scripts()->currentText(), "Basic Latin") << "the script of the first letter";
  EXPECT_EQ(dialog->GetCurrentChar(), QChar(u'a'));
  EXPECT_EQ(dialog->GetDlgItemText(CSymbolsDlg::IDC_CODE), "0061");

  Edit()->setFocus();
  Edit()->setText("zyx");
  EXPECT_EQ(GridLetters(), "xyz") << "typing highlights at once";
  EXPECT_EQ(dialog->GetLetters().Q(), QString::fromUtf8("aбв")) << "the letters wait for the edit to be left";
  dialog->GetGrid()->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(dialog->GetLetters(), "xyz");

  // Chosen in the grid: the letters and the edit follow.
  QBitArray selection = dialog->GetGrid()->GetSelection();
  selection.setBit(dialog->PoolIndex(u'A'));
  dialog->GetGrid()->SetSelection(selection);
  EXPECT_EQ(dialog->GetLetters(), "Axyz");
  EXPECT_EQ(Edit()->text(), "Axyz");
  EXPECT_EQ(dialog->GetDlgItemText(CSymbolsDlg::IDC_COUNT), "4");
}

TEST_F(CharacterSet, TheScriptListAndTheGridFollowEachOther) {
  Open({});
  EXPECT_EQ(Scripts()->currentIndex(), 0);
  EXPECT_EQ(dialog->GetDlgItemText(CSymbolsDlg::IDC_COUNT), "0");
  const int greek = Scripts()->findText("Greek");
  ASSERT_GE(greek, 0);
  Scripts()->setCurrentIndex(greek);
  emit Scripts()->activated(greek);
  const int first = dialog->PoolIndex(0x0370);
  EXPECT_EQ(dialog->GetGrid()->GetFirstVisibleRow(), first / CSymbolsDlg::kColumns);
  EXPECT_EQ(dialog->GetCurrentChar(), QChar(0x0370));
  // Scrolled back far enough, the list names the script shown.
  dialog->GetGrid()->ScrollBy(-dialog->GetGrid()->GetFirstVisibleRow());
  EXPECT_EQ(Scripts()->currentIndex(), 0);
}

TEST_F(CharacterSet, ResetAsksAndAReadOnlyDialogOnlyShows) {
  Open("abc");
  dialog->UpdateControls();
  EXPECT_TRUE(dialog->GetDlgItem(CSymbolsDlg::IDC_RESET)->isEnabled());
  messages.Handler().PushAnswer(Qel::IDNO);
  qobject_cast<QPushButton*>(dialog->GetDlgItem(CSymbolsDlg::IDC_RESET))->click();
  EXPECT_EQ(dialog->GetLetters(), "abc");
  messages.Handler().PushAnswer(Qel::IDYES);
  qobject_cast<QPushButton*>(dialog->GetDlgItem(CSymbolsDlg::IDC_RESET))->click();
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_RESET_LETTER_CONFIMATION"));
  EXPECT_EQ(dialog->GetLetters(), "");
  EXPECT_EQ(GridLetters(), "");
  EXPECT_EQ(Edit()->text(), "");
  dialog->UpdateControls();
  EXPECT_FALSE(dialog->GetDlgItem(CSymbolsDlg::IDC_RESET)->isEnabled());

  Open("abc", true);
  dialog->UpdateControls();
  EXPECT_EQ(GridLetters(), "abc");
  EXPECT_FALSE(dialog->GetDlgItem(CSymbolsDlg::IDC_RESET)->isEnabled());
  EXPECT_FALSE(dialog->GetDlgItem(Qel::IDOK)->isEnabled());
  EXPECT_TRUE(Edit()->isReadOnly());
  EXPECT_FALSE(dialog->GetGrid()->IsEditable());
  EXPECT_TRUE(qobject_cast<QPushButton*>(dialog->GetDlgItem(Qel::IDCANCEL))->isDefault());
}

}  // namespace QV_FILE_NS
