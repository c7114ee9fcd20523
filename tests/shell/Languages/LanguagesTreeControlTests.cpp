// The language tree that the language dialogs embed, put in place of a dialog's stand-in and driven by the mouse:
// only language rows stay selected, languages stand sorted by name without regard to case, open folders stay open
// when the id set changes, and a language is found and selected through its folder.

#include "Languages/LanguagesTreeControl.h"
#include "TestSupport.h"

#include "QelError.h"
#include "WexWindow.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace Wex;

namespace {

constexpr Linvo::TLanguageId kEnglish = 0x0409, kGerman = 0x0407, kFrench = 0x040C;
constexpr UINT kTreeId = 1398;

class LanguagesTree : public ::testing::Test {
protected:
  void SetUp() override {
    m_database =
        CreateRecognitionLanguages({CreateSimpleLanguage("english", kEnglish), CreateSimpleLanguage("German", kGerman),
                                    CreateSimpleLanguage("EnglishDates", kEnglish, false, LC_Time),
                                    CreateSimpleLanguage("FrenchNumbers", kFrench, false, LC_Number)},
                                   QvTest::NewTempDir());
    m_mine = CreateSimpleLanguage("ENGLISH", kEnglish);
    m_user =
        CreateUserLanguages({CreateSimpleLanguage("Accounts", kEnglish), m_mine, CreateSimpleLanguage("Zeta", kEnglish),
                             CreateSimpleLanguage("MyDates", kGerman, false, LC_Time)});
    m_frame.Create(nullptr, Qel::CRect(0, 0, 300, 400));
    auto* standIn = new QWidget(m_frame.GetSafeHwnd());
    standIn->setProperty("ctrlId", kTreeId);
    standIn->setGeometry(0, 0, 300, 400);
    m_tree.AttachToDialogItem(kTreeId, &m_frame);
    m_frame.GetSafeHwnd()->show();
    m_tree.Initialize({kEnglish}, m_database.Get(), m_user.Get());
  }
  void TearDown() override {
    m_tree.DestroyWindow();
    m_frame.DestroyWindow();
  }
  QStringList Rows() {
    QStringList rows;
    for (int r = 0; r < m_tree.GetItemCount(); ++r) rows << m_tree.GetRowItem(r)->GetText().Q();
    return rows;
  }
  int RowOf(const QString& text) { return int(Rows().indexOf(text)); }
  QStringList Selected() {
    QStringList names;
    for (int r = m_tree.GetNextItem(-1, LVNI_SELECTED); r != -1; r = m_tree.GetNextItem(r, LVNI_SELECTED))
      names << m_tree.GetRowItem(r)->GetText().Q();
    return names;
  }
  QWidget* Viewport() { return static_cast<QAbstractScrollArea*>(m_tree.GetSafeHwnd())->viewport(); }
  QPoint LabelPoint(const QString& text) {
    const int row = RowOf(text);
    EXPECT_NE(row, -1) << text.toStdString();
    const Qel::CRect cell = m_tree.GetCellRect(row);
    const int x = cell.left + (m_tree.GetRowItem(row)->GetLevel() + 1) * CMultiSelTreeView::kIndent + 8;
    return Viewport()->mapFrom(m_tree.GetSafeHwnd(), QPoint(x, (cell.top + cell.bottom) / 2));
  }
  void Click(const QString& text, Qt::KeyboardModifiers modifiers = {}) {
    QTest::mouseClick(Viewport(), Qt::LeftButton, modifiers, LabelPoint(text));
  }
  void DoubleClick(const QString& text) {
    const QPoint p = LabelPoint(text);
    QTest::mouseDClick(Viewport(), Qt::LeftButton, {}, p);
  }
  CTreeItem* Folder(const QString& text) { return m_tree.GetRowItem(RowOf(text)); }
  QString Natural() { return Qel::GetMessageText("MSG_SH_NATURAL_LANGUAGE").Q(); }
  QString Time() { return Qel::GetMessageText("MSG_SH_TIME_DATA_TYPE").Q(); }
  QString Number() { return Qel::GetMessageText("MSG_SH_NUMBER_DATA_TYPE").Q(); }

  Qel::CPtr<IRecognitionLanguages> m_database;
  Qel::CPtr<ISimpleLanguage> m_mine;
  Qel::CPtr<IUserLanguages> m_user;
  CWindow m_frame;
  CLanguagesTreeControl m_tree;
};

}  // namespace

TEST_F(LanguagesTree, TakesTheStandInsPlaceAndStartsWithNothingSelected) {
  EXPECT_EQ(m_frame.GetDlgItem(kTreeId), m_tree.GetSafeHwnd());
  EXPECT_EQ(Rows().size(), 7);
  EXPECT_TRUE(Selected().isEmpty());
  EXPECT_EQ(m_tree.GetSelectedLanguage(), nullptr);
  EXPECT_THROW(m_tree.AttachToDialogItem(kTreeId, &m_frame), Qel::CInternalError);
  EXPECT_THROW(m_tree.Initialize({}, nullptr, m_user.Get()), Qel::CInternalError);
}

TEST_F(LanguagesTree, LanguagesStandSortedWithoutRegardToCaseAndEqualNamesKeepTheirOrder) {
  Folder(Natural())->Expand();
  // Predefined "english" was added before the user's "ENGLISH": it stays first of the two.
  EXPECT_EQ(Rows().mid(RowOf(Natural()) + 1, 4), (QStringList{"Accounts", "english", "ENGLISH", "Zeta"}));
  // The folders themselves keep the order they were added in.
  EXPECT_LT(RowOf(Natural()), RowOf(Time()));
  EXPECT_LT(RowOf(Time()), RowOf(Number()));
}

TEST_F(LanguagesTree, OnlyLanguageRowsStaySelectedByClickKeyOrProgram) {
  Folder(Natural())->Expand();
  Folder(Time())->Expand();
  Click(Natural());
  EXPECT_TRUE(Selected().isEmpty());
  EXPECT_EQ(m_tree.GetSelectedLanguage(), nullptr);

  Click("Zeta");
  EXPECT_EQ(Selected(), QStringList{"Zeta"});
  ASSERT_NE(m_tree.GetSelectedLanguage(), nullptr);
  EXPECT_EQ(m_tree.GetSelectedLanguage()->GetName().Q(), "Zeta");

  // Languages of two categories together: both stay, but no one language is "the" selected one.
  Click("EnglishDates", Qt::ControlModifier);
  EXPECT_EQ(Selected(), (QStringList{"Zeta", "EnglishDates"}));
  EXPECT_EQ(m_tree.GetSelectedLanguage(), nullptr);

  // A folder joined by Ctrl or by the program is dropped at once.
  Click(Time(), Qt::ControlModifier);
  m_tree.SelectAndFocusItem(Folder(Natural()));
  EXPECT_EQ(Selected(), (QStringList{"Zeta", "EnglishDates"}));

  // The menu of a language comes only with one row selected.
  EXPECT_EQ(m_tree.GetContextMenu(), nullptr);
  Click("Accounts");
  EXPECT_NE(m_tree.GetContextMenu(), nullptr);
}

TEST_F(LanguagesTree, ANewIdSetKeepsOpenFoldersOpenAndClosedOnesClosed) {
  Folder(Natural())->Expand();
  m_tree.SetSelectedLanguages({kGerman});
  EXPECT_FALSE(Folder(Natural())->IsCollapsed());
  EXPECT_TRUE(Folder(Time())->IsCollapsed());
  EXPECT_EQ(Rows().mid(RowOf(Natural()) + 1, 1), QStringList{"German"});
  EXPECT_EQ(RowOf("Zeta"), -1);

  // A set no language covers leaves every folder empty.
  m_tree.SetSelectedLanguages({0x0418});
  EXPECT_EQ(Rows().size(), 7);

  // The caller's set is copied: changing it afterwards changes nothing.
  CLanguageIdSet ids{kEnglish};
  Folder(Time())->Expand();
  m_tree.SetSelectedLanguages(ids);
  ids.insert(kGerman);
  EXPECT_EQ(m_tree.GetLanguageIds(), CLanguageIdSet{kEnglish});
  EXPECT_FALSE(Folder(Time())->IsCollapsed());
  EXPECT_EQ(RowOf("MyDates"), -1);
}

TEST_F(LanguagesTree, ALanguageIsFoundThroughItsFolderAndAFilteredOneSelectsNothing) {
  m_tree.SelectLanguage(m_mine.Get());
  EXPECT_EQ(Selected(), QStringList{"ENGLISH"});
  EXPECT_EQ(m_tree.GetSelectedLanguage(), m_mine.Get());

  m_tree.SetSelectedLanguages({kGerman});
  m_tree.ClearSelection();
  m_tree.SelectLanguage(m_mine.Get());
  EXPECT_TRUE(Selected().isEmpty());
  m_tree.SelectLanguage(nullptr);
  EXPECT_TRUE(Selected().isEmpty());
}

TEST_F(LanguagesTree, ADoubleClickOnAFolderOpensAndClosesIt) {
  ASSERT_TRUE(Folder(Natural())->IsCollapsed());
  DoubleClick(Natural());
  EXPECT_FALSE(Folder(Natural())->IsCollapsed());
  DoubleClick(Natural());
  EXPECT_TRUE(Folder(Natural())->IsCollapsed());
}

TEST_F(LanguagesTree, TheTipNamesTheRowUnderTheMouse) {
  Folder(Natural())->Expand();
  // The moves as the window system delivers them: QTest::mouseMove drops a move to where an earlier test of the
  // process left the pointer.
  const auto moveTo = [&](const QPoint& at) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(Viewport()->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Viewport(), &move);
  };
  moveTo(LabelPoint("Accounts"));
  EXPECT_EQ(m_tree.GetTipText().Q(), "Accounts");
  moveTo(LabelPoint(Natural()));
  EXPECT_EQ(m_tree.GetTipText().Q(), Natural());
  m_tree.SendMessage(WM_MOUSELEAVE, 0, 0);
  EXPECT_EQ(m_tree.GetTipItem(), nullptr);
}

}  // namespace QV_FILE_NS
