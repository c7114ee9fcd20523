// Checking a definition of a real project file from a real frame window: what the engine's check finds, the
// check-error pane made once and given the texts (success first, errors, then warnings), a maximized other pane
// restored, the list's wrapping, keys and mouse, and the selection kept across a rebuild.

#include "EngineDefinitionCheck.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Check/DefinitionCheck.h"
#include "TemplateEditor/Check/TemplateErrorView.h"
#include "TestSupport.h"
#include "WexFrame.h"

#include <QFontMetrics>
#include <QImage>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

QString CheckTestImage() {
  const QString path = QvTest::NewTempDir() + "/page.png";
  QImage image(120, 80, QImage::Format_RGB32);
  image.fill(Qt::white);
  image.save(path);
  return path;
}

// The frame as the check sees it: a real frame window with another pane that the test may maximize.
class CCheckTestFrame : public Wex::CFrameWindow, public ITemplateCheckHost {
public:
  IDocumentTemplate* GetCheckedTemplate() override { return definition.Get(); }
  Wex::HWND GetCheckFrameWindow() override { return GetSafeHwnd(); }
  QWidget* GetMaximizedView() override { return maximized; }
  void RestoreViews() override {
    ++restores;
    maximized = nullptr;
  }
  void UpdateViewLayout() override {
    ++layouts;
    for (QWidget* child : GetSafeHwnd()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
      child->setGeometry(0, 0, 400, 300);
  }
  Qel::CPtr<IDocumentTemplate> definition;
  QWidget* maximized = nullptr;
  int restores = 0;
  int layouts = 0;
};

class DefinitionCheck : public ::testing::Test {
protected:
  void SetUp() override {
    Qel::SetUserSettingsFile(QvTest::NewTempDir() + "/user.ini");
    RegisterEngineClasses();
    m_project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    m_project->CreateProject(QvTest::NewTempDir(), "P", 0);
    m_definition = m_project->GetDocumentDefinitions()->AddNew("D");
    if (m_definition->GetTemplateNodes()->GetCount() == 0)
      m_definition->GetTemplateNodes()->CreateNode(TNT_Section, "S0");
    m_frame.definition = m_definition;
    m_frame.Create(nullptr, Qel::CRect(0, 0, 400, 300));
    m_frame.GetSafeHwnd()->show();
  }
  void TearDown() override {
    if (m_frame.IsWindow()) m_frame.DestroyWindow();
    m_frame.definition = nullptr;
    m_definition = nullptr;
    m_project->CloseProject();
  }
  ISectionTemplate* Section() {
    return dynamic_cast<ISectionTemplate*>(m_definition->GetTemplateNodes()->GetAt(0).Get());
  }
  static QStringList Texts(CTemplateErrorView* view) {
    QStringList texts;
    for (int i = 0; i < view->GetItemCount(); ++i)
      texts << QString("%1:%2").arg(view->GetItem(i).image).arg(view->GetItem(i).Text().Q());
    return texts;
  }

  Qel::CPtr<IProject> m_project;
  Qel::CPtr<IDocumentTemplate> m_definition;
  CCheckTestFrame m_frame;
};

TEST_F(DefinitionCheck, EngineCheckFindsErrorsAndWarnings) {
  // The new definition's section has no page: an error.
  CDefinitionCheckResult result = CheckDocumentTemplate(m_definition.Get());
  EXPECT_FALSE(result.passed);
  ASSERT_EQ(result.errors.GetSize(), 1);
  EXPECT_EQ(result.errors[0], Qel::CMessage("ERR_EN_SECTION_WITHOUT_PAGES", Section()->GetName()));

  // A page with a field, a field without block, an empty group and a rule naming a field that is not there.
  Section()
      ->GetPageTemplates()
      ->AddNew(CheckTestImage())
      ->GetBlocks()
      ->CreateField(TNT_Text, {Qel::CRect(1, 1, 9, 9)}, "A");
  Section()->GetChildren()->CreateNode(TNT_Number, "N");
  Section()->GetChildren()->CreateNode(TNT_Group, "G");
  Qel::CPtr<IRuleDef> rule = Section()->GetRuleDefs()->Add("R", RuleTypeRequired);
  CRuleSettings settings;
  settings.fields = QStringList({"a", "Gone"});
  SetRuleSettings(rule.Get(), settings);
  result = CheckDocumentTemplate(m_definition.Get());
  EXPECT_FALSE(result.passed);
  ASSERT_EQ(result.errors.GetSize(), 2);
  // A section's own rules come before its fields.
  EXPECT_EQ(result.errors[0], Qel::CMessage("ERR_EN_RULE_FIELD_MISSING", "R", "Gone"));
  EXPECT_EQ(result.errors[1], Qel::CMessage("ERR_EN_CONTAINER_WITHOUT_FIELDS", "G"));
  ASSERT_EQ(result.warnings.GetSize(), 1);
  EXPECT_EQ(result.warnings[0], Qel::CMessage("MSG_EN_FIELD_WITHOUT_BLOCK", "N"));

  // Disabled rules are not looked at; a group with a field is fine.
  rule->SetEnabled(false);
  m_definition->GetTemplateNodes()->FindByName("G")->GetChildren()->CreateNode(TNT_Text, "In");
  result = CheckDocumentTemplate(m_definition.Get());
  EXPECT_TRUE(result.passed);
  EXPECT_EQ(result.warnings.GetSize(), 2);
}

TEST_F(DefinitionCheck, CheckShowsResultsInOnePaneMadeOnce) {
  CDefinitionCheck check(&m_frame);
  EXPECT_EQ(check.GetErrorView(), nullptr);
  // Failing check: the error, no success line; not savable without asking.
  EXPECT_FALSE(check.CheckDocumentTemplate());
  CTemplateErrorView* view = check.GetErrorView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(m_frame.layouts, 1);
  EXPECT_EQ(view->GetDlgCtrlID(), unsigned(CDefinitionCheck::kErrorViewId));
  EXPECT_EQ(Texts(view), QStringList({"0:" + Qel::CMessage("ERR_EN_SECTION_WITHOUT_PAGES", Section()->GetName()).Q()}));

  // Passing with a warning: success first, then the warning; the same pane.
  Section()
      ->GetPageTemplates()
      ->AddNew(CheckTestImage())
      ->GetBlocks()
      ->CreateField(TNT_Text, {Qel::CRect(1, 1, 9, 9)}, "A");
  Section()->GetChildren()->CreateNode(TNT_Number, "N");
  EXPECT_TRUE(check.CheckDocumentTemplate());
  EXPECT_EQ(check.GetErrorView(), view);
  EXPECT_EQ(m_frame.layouts, 1);
  EXPECT_EQ(Texts(view), QStringList({"3:" + Qel::GetMessageText("MSG_SH_DOCUMENT_TEMPLATE_CHECK_SUCCEDED").Q(),
                                      "1:" + Qel::CMessage("MSG_EN_FIELD_WITHOUT_BLOCK", "N").Q()}));

  // A disabled definition never shows the success line, and is savable whatever the check says.
  m_definition->SetDisabled(true);
  Section()->GetChildren()->CreateNode(TNT_Group, "G");
  EXPECT_TRUE(check.CheckDocumentTemplate());
  EXPECT_EQ(Texts(view).size(), 2);
  EXPECT_TRUE(Texts(view)[0].startsWith("0:"));
  EXPECT_TRUE(Texts(view)[1].startsWith("1:"));

  // Results given from elsewhere (the test preparation): errors before warnings, both as given.
  check.ShowCheckResults({"e1", "e2"}, {"w1"});
  EXPECT_EQ(Texts(view), QStringList({"0:e1", "0:e2", "1:w1"}));
}

TEST_F(DefinitionCheck, AMaximizedOtherPaneIsRestoredButNotTheCheckPane) {
  CDefinitionCheck check(&m_frame);
  QWidget other(m_frame.GetSafeHwnd());
  m_frame.maximized = &other;
  check.ShowCheckResults({}, {"w"});
  EXPECT_EQ(m_frame.restores, 1);
  m_frame.maximized = check.GetErrorView()->GetSafeHwnd();
  check.ShowCheckResults({}, {"w2"});
  EXPECT_EQ(m_frame.restores, 1);
}

TEST_F(DefinitionCheck, ErrorViewWrapsKeysAndKeepsSelection) {
  Qel::CArray<Qel::CUnicodeString> errors, warnings;
  auto* view = new CTemplateErrorView(&errors, &warnings);
  ASSERT_TRUE(view->Create(m_frame.GetSafeHwnd(), 6));
  view->GetSafeHwnd()->setGeometry(0, 0, 300, 200);
  const QFontMetrics metrics(view->GetListFont());
  const int width = view->GetClientRect().Width() - 2 - CTemplateErrorView::kTextLeft;
  // Words that fill a line and a half, one word longer than a line, and a line feed.
  QString words;
  while (metrics.horizontalAdvance(words) < width * 3 / 2) words += "word ";
  words = words.trimmed();
  QString longWord;
  while (metrics.horizontalAdvance(longWord) <= width) longWord += "x";
  longWord += "yyy";
  errors.Add(words);
  errors.Add(longWord);
  warnings.Add("first\nsecond");
  view->SetDocumentTemplate(m_definition.Get());
  ASSERT_EQ(view->GetItemCount(), 3);

  const CTemplateErrorItem& wrapped = view->GetItem(0);
  ASSERT_EQ(wrapped.lines.size(), 2u);
  // The first line ends at a space: no word is cut.
  EXPECT_TRUE(wrapped.lines[0].text.Q().endsWith(' '));
  EXPECT_EQ(wrapped.Text().Q(), words);
  EXPECT_LE(wrapped.lines[0].rect.width(), width);
  const CTemplateErrorItem& cut = view->GetItem(1);
  ASSERT_EQ(cut.lines.size(), 2u);
  EXPECT_TRUE(cut.lines[1].text.Q().endsWith("yyy"));
  const CTemplateErrorItem& fed = view->GetItem(2);
  ASSERT_EQ(fed.lines.size(), 2u);
  EXPECT_EQ(fed.lines[0].text.Q(), "first");
  EXPECT_EQ(fed.lines[1].text.Q(), "second");
  // Entries stack from the top, each as high as its lines and 4 more.
  EXPECT_EQ(wrapped.rect.top(), 2);
  EXPECT_EQ(cut.rect.top(), wrapped.rect.bottom() + 1);
  EXPECT_EQ(wrapped.rect.height(), 2 * metrics.height() + 4);

  // Keys.
  QWidget* window = view->GetSafeHwnd();
  EXPECT_EQ(view->GetSelectedItem(), -1);
  QTest::keyClick(window, Qt::Key_Down);
  EXPECT_EQ(view->GetSelectedItem(), 0);
  QTest::keyClick(window, Qt::Key_Up);
  EXPECT_EQ(view->GetSelectedItem(), 0);
  QTest::keyClick(window, Qt::Key_End);
  EXPECT_EQ(view->GetSelectedItem(), 2);
  QTest::keyClick(window, Qt::Key_Down);
  EXPECT_EQ(view->GetSelectedItem(), 2);
  QTest::keyClick(window, Qt::Key_Home);
  EXPECT_EQ(view->GetSelectedItem(), 0);
  QTest::keyClick(window, Qt::Key_Escape);
  EXPECT_EQ(view->GetSelectedItem(), -1);

  // A click selects the entry under it; a click below the last clears the selection.
  QTest::mouseClick(window, Qt::LeftButton, {}, view->GetItem(1).rect.center());
  EXPECT_EQ(view->GetSelectedItem(), 1);
  // Rewrapping at another width keeps the selection and starts from the full texts.
  window->setGeometry(0, 0, 900, 200);
  EXPECT_EQ(view->GetSelectedItem(), 1);
  EXPECT_EQ(view->GetItem(0).lines.size(), 1u);
  EXPECT_EQ(view->GetItem(0).Text().Q(), words);
  QTest::mouseClick(window, Qt::LeftButton, {}, QPoint(10, view->GetItem(2).rect.bottom() + 20));
  EXPECT_EQ(view->GetSelectedItem(), -1);

  // A rebuild with fewer entries drops a selection out of range, keeps one in range.
  QTest::keyClick(window, Qt::Key_End);
  errors.RemoveAll();
  view->Rebuild();
  EXPECT_EQ(view->GetItemCount(), 1);
  EXPECT_EQ(view->GetSelectedItem(), -1);
  QTest::keyClick(window, Qt::Key_Home);
  view->Rebuild();
  EXPECT_EQ(view->GetSelectedItem(), 0);

  // Nothing to show: keys do nothing.
  warnings.RemoveAll();
  view->Rebuild();
  QTest::keyClick(window, Qt::Key_Down);
  EXPECT_EQ(view->GetItemCount(), 0);
  view->DestroyWindow();
}

TEST(DefinitionCheckLayout, ACharacterThatDoesNotFitStopsTheLayout) {
  QFont font("Arial");
  font.setPointSize(12);
  std::vector<QRect> rects;
  EXPECT_EQ(CTemplateErrorView::LayoutText(font, "abc", rects, 0), 0);
  EXPECT_EQ(CTemplateErrorView::LayoutText(font, "abc", rects, 1000), 3);
  EXPECT_EQ(rects[1].left(), rects[0].right() + 1);
}

}  // namespace
}  // namespace QV_FILE_NS
