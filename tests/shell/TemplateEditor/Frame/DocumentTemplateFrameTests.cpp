// The definition editor window on real project files: the main window's one editor that switches definitions and
// the modal one of the explorers; the work area that follows the sections (the create-section link, the explorer
// frame); saving and the save question; the caption; the window placement; the explorer frame's layout and panes;
// and the editor as Tools ▸ Document Definitions ▸ Open reaches it.

#include "AppTestSupport.h"
#include "WexApp.h"
#include "Services/ShellSettings.h"
#include "Dialogs/Project/DocumentDefinitionList.h"
#include "Dialogs/Project/NewSectionWizard.h"
#include "EngineDefinitions.h"
#include "EngineFieldLanguages.h"
#include "Languages.h"
#include "Linvo.h"
#include "EngineObjects.h"
#include "Frame/MainFrame.h"
#include "Services/MainFrameServices.h"
#include "ImageServices.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "TemplateEditor/Frame/CreateSectionLinkFrame.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/TemplateBoxFrame.h"
#include "TemplateEditor/Items/DefinitionTreeItems.h"
#include "Explorer/Items/ExplorerView.h"
#include <QAbstractButton>
#include <QWizard>
#include <QPainter>
#include "TemplateEditor/Check/TemplateErrorView.h"
#include "FrameBase/MoveableViewHeader.h"
#include "TemplateEditor/Thumbnail/TemplateThumbnailView.h"
#include "BoxViews/Template/TemplateBoxViewFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "Explorer/Frames/BatchExplorerFrame.h"
#include "Explorer/Items/BatchSuperGridView.h"
#include "Views/ObjectItem.h"
#include "DocumentEditor/FormView.h"
#include "MenuTestSupport.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "EngineDefinitionEdits.h"
#include "EngineForms.h"
#include "FrameBase/MainFrameBars.h"
#include "Services/ApplicationServices.h"
#include "Project/ProjectView.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QRadioButton>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// A project file with definitions of the given section counts, named D0, D1, …; sections S0, S1, ….
struct CDefWinProject {
  explicit CDefWinProject(const std::vector<int>& sectionCounts) {
    RegisterEngineClasses();
    // The page layout pane draws the page images through the image components, as the program has them.
    Image::RegisterImageClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Editor", 0);
    for (size_t d = 0; d < sectionCounts.size(); ++d) {
      Qel::CPtr<IDocumentTemplate> definition =
          project->GetDocumentDefinitions()->AddNew(Qel::CUnicodeString(QString("D%1").arg(d)));
      const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
      while (sections->GetCount() > 0) sections->DeleteNodes({sections->GetAt(0)});
      for (int s = 0; s < sectionCounts[d]; ++s) sections->CreateNode(TNT_Section, QString("S%1").arg(s));
      definition->GetUndoStack()->Clear();
      definitions.push_back(definition);
    }
  }
  ~CDefWinProject() {
    // As closing a project does: the main window's editor lets its definition go first.
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    definitions.clear();
    project->CloseProject();
  }
  Qel::CPtr<IProject> project;
  std::vector<Qel::CPtr<IDocumentTemplate>> definitions;
};

int DefWinSectionCount(IDocumentTemplate* definition) { return definition->GetTemplateNodes()->GetCount(); }

// Fresh settings and message boxes that answer from a script.
class DocumentTemplateFrame : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    // The page layout pane takes its scale and colour settings from the program's settings, as in the program.
    if (!CShellSettings::Instance()) m_shellSettings = std::make_unique<CShellSettings>();
  }
  void TearDown() override {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }
  std::unique_ptr<CShellSettings> m_shellSettings;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST_F(DocumentTemplateFrame, TheMainWindowsEditorSwitchesDefinitionsAndAsksBeforeLettingChangesGo) {
  CDefWinProject p({1, 2});
  CDocumentTemplateEditors& editors = CDocumentTemplateEditors::Instance();
  editors.OpenDocumentTemplateEditor(p.definitions[0].Get());
  CDocumentTemplateFrame* editor = editors.GetEditor();
  ASSERT_TRUE(editor);
  EXPECT_TRUE(editor->GetSafeHwnd()->isVisible());
  EXPECT_TRUE(p.definitions[0]->IsLocked()) << "held while bound";

  // The definition it holds only brings the window forward.
  editors.OpenDocumentTemplateEditor(p.definitions[0].Get());
  EXPECT_EQ(editors.GetEditor(), editor);
  EXPECT_TRUE(boxes.Records().empty());

  // A change, then another definition: Cancel keeps the binding and the change.
  p.definitions[0]->GetTemplateNodes()->CreateNode(TNT_Section, "Added");
  ASSERT_TRUE(editor->IsTemplateModified());
  boxes.PushAnswer(Qel::IDCANCEL);
  editors.OpenDocumentTemplateEditor(p.definitions[1].Get());
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(editor->GetDocumentTemplate(), p.definitions[0].Get());
  EXPECT_EQ(DefWinSectionCount(p.definitions[0].Get()), 2);

  // No takes the change back (the engine stored it as it came) and the editor switches in the same window.
  boxes.PushAnswer(Qel::IDNO);
  editors.OpenDocumentTemplateEditor(p.definitions[1].Get());
  EXPECT_EQ(editors.GetEditor(), editor);
  EXPECT_EQ(editor->GetDocumentTemplate(), p.definitions[1].Get());
  EXPECT_EQ(DefWinSectionCount(p.definitions[0].Get()), 1);
  EXPECT_FALSE(p.definitions[0]->IsLocked()) << "the first definition is let go";
  EXPECT_TRUE(p.definitions[1]->IsLocked());

  // Yes stores the change: it stays, and the editor lets the definition go without asking again.
  p.definitions[1]->GetTemplateNodes()->CreateNode(TNT_Section, "Kept");
  boxes.Clear();
  boxes.PushAnswer(Qel::IDYES);
  boxes.PushAnswer(Qel::IDYES);
  EXPECT_TRUE(editors.CloseDocumentTemplateEditor(false));
  ASSERT_EQ(boxes.Records().size(), 2u) << "sections without pages fail the check: it asks about disabling it";
  EXPECT_EQ(boxes.Records()[1].text, Qel::GetMessageText("MSG_SH_SAVE_INVALID_DOCUMENT_TEMPLATE"));
  EXPECT_EQ(DefWinSectionCount(p.definitions[1].Get()), 3);
  EXPECT_TRUE(p.definitions[1]->IsDisabled());
  EXPECT_FALSE(editors.GetEditor());
  EXPECT_FALSE(p.definitions[1]->IsLocked());
}

// Install Updates may replace the very definition the main window's editor shows: the editor then holds a
// definition that is gone, and letting it go must still close the editor without a fault.
TEST_F(DocumentTemplateFrame, AnUpdateThatReplacesTheOpenDefinitionLeavesTheEditorToCloseCleanly) {
  CDefWinProject p({2});
  CDocumentTemplateEditors& editors = CDocumentTemplateEditors::Instance();
  editors.OpenDocumentTemplateEditor(p.definitions[0].Get());
  ASSERT_TRUE(editors.GetEditor());
  QString setupPath;
  {
    Qel::CPtr<IProject> setup = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    setup->CreateProject(QvTest::NewTempDir(), "Setup", 0);
    setup->GetDocumentDefinitions()->AddNew("D0");
    setupPath = setup->GetPath().Q();
    setup->CloseProject();
  }
  p.project->InstallUpdates(Qel::CUnicodeString(setupPath), nullptr);
  ASSERT_TRUE(p.definitions[0]->IsDeleted()) << "the update replaced the definition the editor shows";
  EXPECT_NO_THROW(EXPECT_TRUE(editors.CloseDocumentTemplateEditor(true)));
  QCoreApplication::processEvents();
  EXPECT_FALSE(editors.GetEditor());
  // The replacement opens as any definition does.
  const Qel::CPtr<IDocumentTemplate> replacement = p.project->GetDocumentDefinitions()->GetAt(0);
  ASSERT_EQ(replacement->GetName().Q(), "D0");
  editors.OpenDocumentTemplateEditor(replacement.Get());
  ASSERT_TRUE(editors.GetEditor());
  EXPECT_EQ(editors.GetEditor()->GetDocumentTemplate(), replacement.Get());
}

TEST_F(DocumentTemplateFrame, TheWorkAreaFollowsTheSections) {
  CDefWinProject p({0});
  IDocumentTemplate* definition = p.definitions[0].Get();
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition);
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  const struct {
    const char* what;
    std::function<void()> change;
    bool explorer;
  } steps[] = {
      {"no sections", [] {}, false},
      {"first section", [&] { sections->CreateNode(TNT_Section, "First"); }, true},
      {"second section", [&] { sections->CreateNode(TNT_Section, "Second"); }, true},
      {"one of two removed", [&] { sections->DeleteNodes({sections->GetAt(0)}); }, true},
      {"last removed", [&] { sections->DeleteNodes({sections->GetAt(0)}); }, false},
      {"undone", [&] { definition->GetUndoStack()->Undo(); }, true},
  };
  CDocTemplateExplorerFrame* explorer = nullptr;
  for (const auto& step : steps) {
    step.change();
    QCoreApplication::processEvents();
    EXPECT_EQ(bool(editor->GetExplorerFrame()), step.explorer) << step.what;
    EXPECT_EQ(bool(editor->GetSectionLinkFrame()), !step.explorer) << step.what;
    Wex::CWindow* work = editor->GetWorkAreaWindow();
    EXPECT_TRUE(work == editor->GetExplorerFrame() || work == editor->GetSectionLinkFrame()) << step.what;
    ASSERT_TRUE(work && work->IsWindowVisible()) << step.what;
    EXPECT_GT(work->GetSafeHwnd()->width(), 100) << step.what << ": the work area fills the window";
    if (step.explorer && explorer) {
      EXPECT_EQ(editor->GetExplorerFrame(), explorer) << step.what << ": kept";
    }
    explorer = editor->GetExplorerFrame();
  }
}

TEST_F(DocumentTemplateFrame, TheLinkIsHotOnlyOverItsTextAndItsClickStartsTheNewSectionWizard) {
  EXPECT_TRUE(QvTest::UseSaneTestDevice());
  CDefWinProject p({0});
  IDocumentTemplate* definition = p.definitions[0].Get();
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition);
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  CCreateSectionLinkFrame* link = editor->GetSectionLinkFrame();
  ASSERT_TRUE(link);
  const Qel::CRect text = link->GetLinkRect();
  EXPECT_EQ(text.TopLeft(), Qel::CPoint(5, 5));
  EXPECT_GT(text.Width(), 50);
  const auto at = [](int x, int y) { return Wex::LPARAM((y << 16) | (x & 0xFFFF)); };
  int wizards = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* wizard = qobject_cast<CSectionTemplateWizard*>(QApplication::activeModalWidget());
    if (!wizard) return;
    ++wizards;
    wizard->reject();
  });
  answer.start(5);

  // Outside the text: not hot, and a click posts nothing.
  link->SendMessage(Wex::WM_MOUSEMOVE, 0, at(text.right + 20, text.bottom + 20));
  EXPECT_FALSE(link->IsHot());
  link->SendMessage(Wex::WM_LBUTTONDOWN, 0, at(text.right + 20, text.bottom + 20));
  QCoreApplication::processEvents();
  EXPECT_EQ(wizards, 0);
  // Over it: hot; leaving the window takes that back.
  link->SendMessage(Wex::WM_MOUSEMOVE, 0, at(text.left + 2, text.top + 2));
  EXPECT_TRUE(link->IsHot());
  link->SendMessage(Wex::WM_MOUSELEAVE);
  EXPECT_FALSE(link->IsHot());
  // A click on the text runs the new-section wizard; cancelled, it leaves the definition and the link as they were.
  link->SendMessage(Wex::WM_MOUSEMOVE, 0, at(text.left + 2, text.top + 2));
  link->SendMessage(Wex::WM_LBUTTONDOWN, 0, at(text.left + 2, text.top + 2));
  ASSERT_TRUE(QvTest::WaitUntil([&] { return wizards == 1 && !QApplication::activeModalWidget(); }, 10000));
  EXPECT_EQ(DefWinSectionCount(definition), 0);
  EXPECT_EQ(editor->GetSectionLinkFrame(), link);
  EXPECT_FALSE(editor->IsTemplateModified());
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateFrame, FinishingTheWizardFromTheLinkClosesItAndShowsTheNewSection) {
  CDefWinProject p({0});
  IDocumentTemplate* definition = p.definitions[0].Get();
  // A form with a frame and boxes, so that the wizard finds anchors on it.
  QImage image(850, 1100, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 3));
    painter.drawRect(40, 40, 770, 1020);
    for (int i = 0; i < 4; i++) painter.drawRect(100, 150 + i * 80, 30, 30);
  }
  const QString file = QvTest::NewTempDir() + "/front.png";
  ASSERT_TRUE(image.save(file, "PNG"));
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition);
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor && editor->GetSectionLinkFrame());
  int finishes = 0;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    auto* wizard = qobject_cast<CSectionTemplateWizard*>(QApplication::activeModalWidget());
    if (!wizard) return;
    // A second round means the first Finish left the wizard open: stop it rather than make a second section.
    if (++finishes > 1) {
      wizard->reject();
      return;
    }
    wizard->NameEdit()->setText("  Front  ");
    wizard->FilesButton()->setChecked(true);
    wizard->SetImageFiles({file});
    wizard->next();
    wizard->next();
    wizard->button(QWizard::FinishButton)->click();
  });
  answer.start(5);
  editor->SendMessage(Wex::WM_COMMAND, CCreateSectionLinkFrame::ID_NEW_SECTION, 0);
  answer.stop();
  EXPECT_EQ(finishes, 1) << "Finish closes the wizard";
  EXPECT_FALSE(QApplication::activeModalWidget());
  ASSERT_EQ(DefWinSectionCount(definition), 1);
  EXPECT_EQ(definition->GetTemplateNodes()->GetAt(0)->GetName().Q(), "Front");
  CDocTemplateExplorerFrame* frame = editor->GetExplorerFrame();
  ASSERT_TRUE(frame) << "the explorer frame took the link's place";
  EXPECT_FALSE(editor->GetSectionLinkFrame());
  ASSERT_TRUE(frame->GetTemplateBoxFrame());
  EXPECT_EQ(frame->GetShownSection(), dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get()));
  EXPECT_TRUE(frame->GetTemplateBoxFrame()->GetTemplateView());
  // The field search is help the tests' components may not give; its failure leaves the section as made.
  const QString noSearch = Qel::CMessage("MSG_SH_NOT_ENOUGH_ANCHORS_DETECTED", "").Q().trimmed();
  for (const auto& box : boxes.Records())
    if (!box.text.Q().startsWith(noSearch)) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// Deleting a page takes the fields placed only on it; one undo brings both back, and the tree must not go on marking
// the fields as having no region: the fields come back a moment before their blocks do.
TEST_F(DocumentTemplateFrame, AFieldBroughtBackWithItsPageIsNotMarkedAsHavingNoRegion) {
  CDefWinProject p({1});
  IDocumentTemplate* definition = p.definitions[0].Get();
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
  ASSERT_TRUE(section);
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QvTest::NewTempDir() + "/page.png";
  ASSERT_TRUE(image.save(file, "PNG"));
  const Qel::CPtr<IPageTemplate> page = section->GetPageTemplates()->AddNew(Qel::CUnicodeString(file));
  page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(10, 10, 90, 40)}, "A");
  page->GetBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(10, 60, 30, 80)}, "B");
  definition->GetUndoStack()->Clear();

  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition);
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  editor->GetSafeHwnd()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(editor->GetSafeHwnd()));
  CDocTemplateExplorerFrame* frame = editor->GetExplorerFrame();
  ASSERT_TRUE(frame);
  CExplorerView* tree = frame->GetFieldsTreeView();
  CTemplateThumbnailView* pagesTab = frame->GetPagesView();
  ASSERT_TRUE(tree && pagesTab);
  const auto marks = [&] {
    std::vector<int> widths;
    auto* root = dynamic_cast<CObjectItem*>(tree->GetRootItem());
    for (const char* name : {"A", "B"}) {
      const Qel::CPtr<ITemplateNode> node = sections->FindByName(name);
      auto* item =
          node ? dynamic_cast<CTemplateFieldItem*>(CObjectItem::FindItemByObject(root, node.Get(), true)) : nullptr;
      widths.push_back(item ? item->GetStateMarkWidth() : -1);
    }
    return widths;
  };
  ASSERT_EQ(marks(), (std::vector<int>{0, 0}));

  // The page chosen on the pages tab and deleted by key, then brought back by the editor's undo key.
  editor->SendMessage(Wex::WM_COMMAND, CDocTemplateExplorerFrame::ID_SHOW_PAGES_TAB, 0);
  pagesTab->SelectObjects({Qel::CPtr<Qel::IObject>(page.Get())});
  pagesTab->GetSafeHwnd()->setFocus();
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
  ASSERT_TRUE(page->IsDeleted());
  EXPECT_FALSE(sections->FindByName("A")) << "a field placed only on the page goes with it";
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
  ASSERT_FALSE(page->IsDeleted());
  editor->SendMessage(Wex::WM_COMMAND, CDocTemplateExplorerFrame::ID_SHOW_FIELDS_TAB, 0);
  QCoreApplication::processEvents();
  EXPECT_EQ(marks(), (std::vector<int>{0, 0})) << "both fields have their blocks again";
  CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
  QCoreApplication::processEvents();
}

TEST_F(DocumentTemplateFrame, TheJoinedFrameShowsTheTreeThePageLayoutAndTheCheckErrorsOfTheDefinition) {
  CDefWinProject p({2});
  IDocumentTemplate* definition = p.definitions[0].Get();
  const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
  auto* s0 = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
  auto* s1 = dynamic_cast<ISectionTemplate*>(sections->GetAt(1).Get());
  ASSERT_TRUE(s0 && s1);
  // S0: a page with field A placed on it and field B without a block; S1 has no page, which the check reports.
  QImage image(300, 200, QImage::Format_RGB32);
  image.fill(Qt::white);
  const QString file = QvTest::NewTempDir() + "/page.png";
  ASSERT_TRUE(image.save(file, "PNG"));
  s0->GetPageTemplates()
      ->AddNew(Qel::CUnicodeString(file))
      ->GetBlocks()
      ->CreateField(TNT_Text, {Qel::CRect(10, 10, 90, 40)}, "A");
  s0->GetChildren()->CreateNode(TNT_Barcode, "B");
  definition->GetUndoStack()->Clear();

  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition);
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  CDocTemplateExplorerFrame* frame = editor->GetExplorerFrame();
  ASSERT_TRUE(frame);
  CExplorerView* tree = frame->GetFieldsTreeView();
  CTemplateBoxFrame* pane = frame->GetTemplateBoxFrame();
  ASSERT_TRUE(tree && pane);

  // The tree: the definition's items, found from the root through the sections collection.
  auto* root = dynamic_cast<CDocumentTemplateRootItem*>(tree->GetRootItem());
  ASSERT_TRUE(root);
  const auto item = [&](ITemplateNode* node) {
    return dynamic_cast<CTemplateNodeItem*>(CObjectItem::FindItemByObject(root, node, true));
  };
  ASSERT_TRUE(dynamic_cast<CSubdocumentTemplateItem*>(item(s1)));
  auto* a = dynamic_cast<CTemplateFieldItem*>(item(sections->FindByName("A").Get()));
  auto* b = dynamic_cast<CTemplateFieldItem*>(item(sections->FindByName("B").Get()));
  ASSERT_TRUE(a && b);
  a->OnRefresh();
  b->OnRefresh();
  EXPECT_EQ(a->GetStateMarkWidth(), 0);
  EXPECT_EQ(b->GetStateMarkWidth(), 12) << "no block: the mark";

  // The page layout pane shows the first section with its box view; opening a section item shows that one.
  EXPECT_EQ(pane->GetShownSection(), s0);
  ASSERT_TRUE(pane->GetTemplateView());
  item(s1)->Open();
  EXPECT_EQ(pane->GetShownSection(), s1);
  EXPECT_EQ(editor->GetShownSection(), s1);
  // Opening a field goes back to its section; a selection in the box view selects the field's row in the tree.
  a->Open();
  EXPECT_EQ(pane->GetShownSection(), s0);
  frame->SyncSelection(sections->FindByName("B").Get(), pane->GetTemplateView()->GetSafeHwnd());
  Qel::CArray<CTreeItem*> selected;
  tree->GetSelectedItems(selected, false);
  ASSERT_EQ(selected.GetSize(), 1);
  EXPECT_EQ(selected[0], b);

  // Renaming through the item: trimmed, and an empty name is refused with the field's message.
  b->Rename("  Code  ");
  EXPECT_EQ(sections->FindByName("Code").Get(), b->GetNode());
  b->Rename("   ");
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::GetMessageText("MSG_SH_EMPTY_TEMPLATE_BLOCK_NAME"));
  EXPECT_EQ(b->GetNode()->GetName().Q(), "Code");
  boxes.Clear();

  // The check command of the editor's menu: the error pane appears in its place with what the check found.
  EXPECT_FALSE(frame->GetCheckErrorView());
  editor->SendMessage(Wex::WM_COMMAND, CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE, 0);
  QCoreApplication::processEvents();
  CTemplateErrorView* errors = frame->GetCheckErrorView();
  ASSERT_TRUE(errors);
  EXPECT_FALSE(frame->GetDefinitionCheck().GetErrors().IsEmpty()) << "a section without pages";
  EXPECT_GT(errors->GetItemCount(), 0);
  EXPECT_TRUE(errors->IsWindowVisible());
  EXPECT_GT(errors->GetSafeHwnd()->height(), 0);
  EXPECT_EQ(frame->FindViewById(CDocTemplateExplorerFrame::VIEW_CHECK_ERRORS), errors->GetSafeHwnd());
  // A second check keeps the one pane.
  editor->SendMessage(Wex::WM_COMMAND, CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE, 0);
  EXPECT_EQ(frame->GetCheckErrorView(), errors);
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
  boxes.Clear();

  // The editor's commands go to the fields tree's selection first: Delete removes the selected field.
  tree->SelectItems({a});
  editor->SendMessage(Wex::WM_COMMAND, 57632, 0);
  EXPECT_FALSE(sections->FindByName("A")) << "the tree's selection is deleted";
  EXPECT_TRUE(sections->FindByName("Code"));
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
  boxes.Clear();

  // Saving runs the same check: the definition with errors is stored disabled when the user agrees.
  boxes.PushAnswer(Qel::IDYES);
  EXPECT_TRUE(editor->SaveDocumentTemplate());
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::GetMessageText("MSG_SH_SAVE_INVALID_DOCUMENT_TEMPLATE"));
  EXPECT_TRUE(definition->IsDisabled());
}

// F7 in the editor names each language a field is read in that has no recognition data on this computer, however the
// field came by it: its own recognition language, a group language of several, or its definition's languages.
TEST_F(DocumentTemplateFrame, CheckDefinitionNamesTheLanguageAFieldIsReadInThatHasNoRecognitionDataHere) {
  constexpr uint16_t kEnglish = 0x0409, kGerman = 0x0407;
  const QString tessdata = FindTessdataFolder().Q();
  if (tessdata.isEmpty()) GTEST_SKIP() << "no recognition data installed";
  if (QFileInfo::exists(QDir(tessdata).filePath("deu.traineddata")))
    GTEST_SKIP() << "German recognition data is installed here: no language is missing";
  const CFieldLanguage* english = FindProjectLanguageById(kEnglish);
  const CFieldLanguage* german = FindProjectLanguageById(kGerman);
  ASSERT_TRUE(english && german);
  CFieldLanguage both;
  both.group = true;
  both.members = {*english, *german};
  struct CCase {
    const char* what;
    std::optional<CFieldLanguage> fieldLanguage;
    std::vector<uint16_t> definitionLanguages;
    bool named;
  } cases[] = {
      {"its own language German", *german, {}, true},
      {"its own language English", *english, {}, false},
      {"a group of English and German", both, {}, true},
      {"its definition's German", std::nullopt, {kGerman}, true},
      {"its own English before its definition's German", *english, {kGerman}, false},
  };
  const QString germanName = Linvo::Languages::GetDisplayName(kGerman).Q();
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    CDefWinProject p({1});
    IDocumentTemplate* definition = p.definitions[0].Get();
    auto* section = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get());
    ASSERT_TRUE(section);
    QImage image(300, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString file = QvTest::NewTempDir() + "/page.png";
    ASSERT_TRUE(image.save(file, "PNG"));
    Qel::CPtr<ITemplateNode> field = section->GetPageTemplates()
                                         ->AddNew(Qel::CUnicodeString(file))
                                         ->GetBlocks()
                                         ->CreateField(TNT_Text, {Qel::CRect(10, 10, 90, 40)}, "Street")
                                         ->GetTemplateNode();
    SetFieldLanguage(field.Get(), c.fieldLanguage);
    Qel::CArray<uint16_t> languages;
    for (uint16_t id : c.definitionLanguages) languages.Add(id);
    definition->SetRecognitionLanguages(languages);
    definition->GetUndoStack()->Clear();

    CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(definition);
    CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
    ASSERT_TRUE(editor);
    editor->GetSafeHwnd()->show();
    QApplication::setActiveWindow(editor->GetSafeHwnd());
    QTest::keyClick(editor->GetSafeHwnd(), Qt::Key_F7);
    QCoreApplication::processEvents();
    const CDefinitionCheck& check = editor->GetExplorerFrame()->GetDefinitionCheck();
    EXPECT_TRUE(check.GetErrors().IsEmpty()) << "a missing language is no error: the field is read all the same";
    QStringList named;
    for (int i = 0; i < check.GetWarnings().GetSize(); ++i)
      if (check.GetWarnings()[i].Q().contains(germanName)) named << check.GetWarnings()[i].Q();
    if (c.named) {
      ASSERT_EQ(named.size(), 1) << check.GetWarnings().GetSize();
      EXPECT_TRUE(named[0].contains("Street")) << named[0].toStdString();
      ASSERT_TRUE(editor->GetExplorerFrame()->GetCheckErrorView());
      EXPECT_GT(editor->GetExplorerFrame()->GetCheckErrorView()->GetItemCount(), 1) << "the pane lists the warning";
    } else {
      EXPECT_TRUE(named.isEmpty()) << named.join('\n').toStdString();
    }
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
  }
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// The check results pane closed with the × of its caption goes, and F7 brings it back in its place with the new
// results, as often as the two are done: the other panes keep their room, and no internal error comes of it.
TEST_F(DocumentTemplateFrame, TheCheckResultsClosedWithTheirCloseButtonComeBackWithTheNextCheck) {
  CDefWinProject p({2});
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(p.definitions[0].Get());
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  editor->GetSafeHwnd()->resize(1000, 700);
  editor->GetSafeHwnd()->show();
  QApplication::setActiveWindow(editor->GetSafeHwnd());
  QCoreApplication::processEvents();
  CDocTemplateExplorerFrame* frame = editor->GetExplorerFrame();
  ASSERT_TRUE(frame);
  QWidget* explorer = frame->FindViewById(CDocTemplateExplorerFrame::VIEW_EXPLORER);
  QWidget* pageLayout = frame->FindViewById(CDocTemplateExplorerFrame::VIEW_PAGE_LAYOUT);
  ASSERT_TRUE(explorer && pageLayout);
  const QSize explorerSize = explorer->size(), pageLayoutSize = pageLayout->size();
  ASSERT_GT(pageLayoutSize.width(), 100);
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    QTest::keyClick(editor->GetSafeHwnd(), Qt::Key_F7);
    QCoreApplication::processEvents();
    CTemplateErrorView* errors = frame->GetCheckErrorView();
    ASSERT_TRUE(errors) << "F7 shows the results";
    EXPECT_EQ(frame->FindViewById(CDocTemplateExplorerFrame::VIEW_CHECK_ERRORS), errors->GetSafeHwnd());
    EXPECT_TRUE(errors->IsWindowVisible());
    EXPECT_GT(errors->GetItemCount(), 0) << "sections without pages";
    EXPECT_GT(errors->GetSafeHwnd()->height(), 0);
    // The results take the room below the others, as the first time: the panes above keep their widths.
    EXPECT_GE(errors->GetSafeHwnd()->width(), pageLayoutSize.width());
    EXPECT_EQ(frame->FindViewById(CDocTemplateExplorerFrame::VIEW_PAGE_LAYOUT)->width(), pageLayoutSize.width());
    EXPECT_EQ(frame->FindViewById(CDocTemplateExplorerFrame::VIEW_EXPLORER)->width(), explorerSize.width());
    // The × of the results' caption, clicked as a person clicks it.
    CMoveableViewHeader* caption = nullptr;
    for (QWidget* child : frame->GetSafeHwnd()->findChildren<QWidget*>()) {
      auto* header = dynamic_cast<CMoveableViewHeader*>(Wex::CWindow::FromHandlePermanent(child));
      if (header && header->GetViewWindow() == errors->GetSafeHwnd()) caption = header;
    }
    ASSERT_TRUE(caption);
    QToolButton* close = caption->GetButton(CMoveableViewHeader::ID_VIEW_CLOSE);
    ASSERT_TRUE(close && close->isVisible());
    QTest::mouseClick(close, Qt::LeftButton);
    // What the event loop does once the click is handled: the closed pane's window goes, then the frame lays its
    // panes out again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->GetCheckErrorView()) << "closed";
    EXPECT_FALSE(frame->FindViewById(CDocTemplateExplorerFrame::VIEW_CHECK_ERRORS));
    std::vector<Wex::CSplittableFrameItem*> panes;
    frame->EnumItems(panes);
    EXPECT_EQ(panes.size(), 3u) << "the results' pane went with them";
    // The panes take the room back as they had it before the first check, once their layouts have run.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return frame->FindViewById(CDocTemplateExplorerFrame::VIEW_PAGE_LAYOUT)->size() == pageLayoutSize; }));
    EXPECT_EQ(frame->FindViewById(CDocTemplateExplorerFrame::VIEW_PAGE_LAYOUT)->size(), pageLayoutSize);
    EXPECT_EQ(frame->FindViewById(CDocTemplateExplorerFrame::VIEW_EXPLORER)->size(), explorerSize);
  }
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateFrame, SavingAnInvalidDefinitionAsksToStoreItDisabled) {
  // A definition without sections cannot be checked: saving it asks, unless it is disabled already.
  const struct {
    const char* what;
    bool disabledBefore;
    int answer;  // 0: no question expected
    bool saved;
    bool disabledAfter;
  } cases[] = {
      {"Yes stores it disabled", false, Qel::IDYES, true, true},
      {"No stores nothing", false, Qel::IDNO, false, false},
      {"already disabled: no question", true, 0, true, true},
  };
  for (const auto& c : cases) {
    CDefWinProject p({0});
    IDocumentTemplate* definition = p.definitions[0].Get();
    if (c.disabledBefore) definition->SetDisabled(true);
    CDocumentTemplateFrame editor(definition, nullptr);
    ASSERT_TRUE(editor.OpenFrame(nullptr));
    definition->SetName("Renamed");
    ASSERT_TRUE(editor.IsTemplateModified()) << c.what;
    boxes.Clear();
    if (c.answer) boxes.PushAnswer(c.answer);
    EXPECT_EQ(editor.SaveDocumentTemplate(), c.saved) << c.what;
    EXPECT_EQ(boxes.Records().size(), c.answer ? 1u : 0u) << c.what;
    EXPECT_EQ(editor.IsTemplateModified(), !c.saved) << c.what;
    EXPECT_EQ(definition->IsDisabled(), c.disabledAfter) << c.what;
    EXPECT_FALSE(definition->IsLockedForAccess(true)) << c.what << ": no writer lock left behind";
    // Closing: a saved definition goes without a question; an unsaved one is asked about and No takes it back.
    boxes.Clear();
    if (!c.saved) boxes.PushAnswer(Qel::IDNO);
    editor.SendCloseMessage();
    EXPECT_FALSE(editor.IsWindow()) << c.what;
    EXPECT_EQ(definition->GetName().Q(), c.saved ? "Renamed" : "D0") << c.what;
  }
}

TEST_F(DocumentTemplateFrame, TheCaptionEndsWithAStarExactlyWhileModified) {
  CDefWinProject p({1});
  IDocumentTemplate* definition = p.definitions[0].Get();
  CDocumentTemplateFrame editor(definition, nullptr);
  ASSERT_TRUE(editor.OpenFrame(nullptr));
  const QString clean = Qel::CMessage("MSG_SH_DOCUMENT_TEMPLATE_FRAME_CAPTION", "D0").Q();
  // The editor stands beside the main window: the program's idle pass reaches it all the same.
  const auto caption = [&] {
    Wex::RunIdleUpdate();
    return editor.GetWindowText().Q();
  };
  EXPECT_EQ(caption(), clean);
  definition->SetName("Claim");
  EXPECT_EQ(caption(), Qel::CMessage("MSG_SH_DOCUMENT_TEMPLATE_FRAME_CAPTION", "Claim").Q() + "*");
  definition->GetUndoStack()->Undo();
  EXPECT_EQ(caption(), clean) << "undone back to the saved state";
  definition->GetUndoStack()->Redo();
  ASSERT_TRUE(editor.SaveDocumentTemplate());
  EXPECT_FALSE(caption().endsWith("*"));
  // Save is offered exactly while there is something to save.
  Wex::CCmdUI save(CDocumentTemplateFrame::ID_SAVE);
  save.DoUpdate(&editor, true);
  EXPECT_FALSE(save.IsEnabled());
  definition->SetName("Claim 2");
  save.DoUpdate(&editor, true);
  EXPECT_TRUE(save.IsEnabled());
  boxes.PushAnswer(Qel::IDNO);
  editor.SendCloseMessage();
}

TEST_F(DocumentTemplateFrame, TheModalEditorHoldsTheDefinitionUntilClosedAndRemembersItsPlacement) {
  CDefWinProject p({2});
  IDocumentTemplate* definition = p.definitions[0].Get();
  bool lockedWhileOpen = false;
  bool shown = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    CDocumentTemplateFrame* editor = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
      if (auto* found = dynamic_cast<CDocumentTemplateFrame*>(Wex::CWindow::FromHandlePermanent(window));
          found && window->isVisible())
        editor = found;
    if (!editor) return;
    closer.stop();
    shown = editor->GetExplorerFrame() != nullptr;
    lockedWhileOpen = definition->IsLocked();
    editor->GetSafeHwnd()->setGeometry(40, 50, 700, 500);
    editor->SendCloseMessage();
  });
  closer.start(5);
  CDocumentTemplateEditors::Instance().RunModal(definition, nullptr);
  EXPECT_TRUE(shown);
  EXPECT_TRUE(lockedWhileOpen);
  EXPECT_FALSE(definition->IsLocked()) << "let go once closed";
  EXPECT_TRUE(boxes.Records().empty());
  const Qel::CSetup<Qel::CRect> rect(CDocumentTemplateFrame::kSettingsSection, "MainFrameRect", Qel::CRect());
  EXPECT_EQ(rect.Get().Width(), 700);
  EXPECT_EQ(rect.Get().Height(), 500);
  EXPECT_EQ(Qel::CSetup<int>(CDocumentTemplateFrame::kSettingsSection, "MainFrameCmdShow", 3).Get(), 1);

  // Show commands: maximized, also minimized from maximized, is 3; everything else 1.
  const struct {
    Qt::WindowStates state;
    int command;
  } states[] = {{Qt::WindowNoState, 1},
                {Qt::WindowMaximized, 3},
                {Qt::WindowMinimized, 1},
                {Qt::WindowMinimized | Qt::WindowMaximized, 3}};
  for (const auto& s : states) EXPECT_EQ(CDocumentTemplateFrame::ShowCommandForState(s.state), s.command);
}

TEST_F(DocumentTemplateFrame, TheExplorerFrameUsesTheStoredOrTheDefaultLayoutAndItsPanesFollowTheirSettings) {
  CDefWinProject p({2});
  IDocumentTemplate* definition = p.definitions[0].Get();
  Qel::CSetup<Qel::CUnicodeString> layout("Shell\\Frames", "DocumentTemplateEditorFrameLayoutString",
                                          Qel::CUnicodeString());
  for (const char* stored : {"", "garbage;;"}) {
    layout.Set(stored);
    CDocTemplateExplorerFrame frame(definition);
    CViewLayoutNode* root = frame.GetLayoutRoot();
    EXPECT_TRUE(root->ratio.IsEqual({6, 7})) << stored;
    EXPECT_EQ(root->orientation, 0);
    EXPECT_EQ(root->second.viewId, CDocTemplateExplorerFrame::VIEW_CHECK_ERRORS);
    ASSERT_TRUE(root->first.HoldsNode());
    CViewLayoutNode* a = root->first.child.get();
    EXPECT_TRUE(a->ratio.IsEqual({3, 4}));
    EXPECT_EQ(a->orientation, 1);
    EXPECT_EQ(a->second.viewId, CDocTemplateExplorerFrame::VIEW_EXPLORER);
    ASSERT_TRUE(a->first.HoldsNode());
    CViewLayoutNode* b = a->first.child.get();
    EXPECT_TRUE(b->ratio.IsEqual({2, 3}));
    EXPECT_EQ(b->orientation, 0);
    EXPECT_EQ(b->first.viewId, CDocTemplateExplorerFrame::VIEW_PAGE_LAYOUT);
    EXPECT_EQ(b->second.viewId, CDocTemplateExplorerFrame::VIEW_FORM_LAYOUT);
  }
  layout.Set("");

  Qel::CSetup<int>(CDocTemplateExplorerFrame::kSettingsSection, "DocumentStructureSelectTab", 0).Set(1);
  {
    CDocumentTemplateFrame editor(definition, nullptr);
    ASSERT_TRUE(editor.OpenFrame(nullptr));
    CDocTemplateExplorerFrame* frame = editor.GetExplorerFrame();
    ASSERT_TRUE(frame);
    CDocTemplateExplorer* explorer = frame->GetExplorer();
    ASSERT_TRUE(explorer);
    EXPECT_EQ(explorer->GetActiveTabIndex(), CDocTemplateExplorer::TAB_PAGES) << "the last tab comes back";
    EXPECT_TRUE(frame->GetPageLayoutPane());
    EXPECT_TRUE(frame->GetFormLayoutPane());
    EXPECT_FALSE(frame->FindViewById(CDocTemplateExplorerFrame::VIEW_CHECK_ERRORS)) << "no check yet";
    EXPECT_EQ(frame->GetShownSection(),
              dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get()));
    // The fields tree lists the sections by name.
    CExplorerView* tree = frame->GetFieldsTreeView();
    ASSERT_TRUE(tree && tree->GetRootItem());
    EXPECT_EQ(tree->GetRootItem()->GetChildCount(), 2);

    // Closing the tree pane turns its setting off; the fields command brings it back on its fields tab.
    frame->OnCloseView(explorer->GetSafeHwnd());
    EXPECT_FALSE(CDocTemplateExplorerFrame::IsTreeShown());
    frame->UpdateLayout();
    QCoreApplication::processEvents();
    EXPECT_FALSE(frame->GetExplorer());
    frame->OnCmdMsg(CDocTemplateExplorerFrame::ID_SHOW_FIELDS_TAB, Wex::CN_COMMAND, nullptr);
    EXPECT_TRUE(CDocTemplateExplorerFrame::IsTreeShown());
    ASSERT_TRUE(frame->GetExplorer());
    EXPECT_EQ(frame->GetExplorer()->GetActiveTabIndex(), CDocTemplateExplorer::TAB_FIELDS);
    // The page layout pane cannot be closed; the form pane's command takes it away and back.
    frame->OnCloseView(frame->GetPageLayoutPane());
    EXPECT_TRUE(frame->GetPageLayoutPane());
    frame->OnCmdMsg(CDocTemplateExplorerFrame::ID_TOGGLE_FORM, Wex::CN_COMMAND, nullptr);
    EXPECT_FALSE(frame->GetFormLayoutPane());
    frame->OnCmdMsg(CDocTemplateExplorerFrame::ID_TOGGLE_FORM, Wex::CN_COMMAND, nullptr);
    EXPECT_TRUE(frame->GetFormLayoutPane());
    editor.SendCloseMessage();
  }
  EXPECT_FALSE(layout.Get().IsEmpty()) << "the layout is kept when the frame goes";
  // Deleting the shown section makes the first remaining one the shown one, in the page layout pane.
  CDocumentTemplateFrame editor(definition, nullptr);
  ASSERT_TRUE(editor.OpenFrame(nullptr));
  CDocTemplateExplorerFrame* frame = editor.GetExplorerFrame();
  ASSERT_TRUE(frame && frame->GetTemplateBoxFrame());
  frame->ShowSection(definition->GetTemplateNodes()->GetAt(1).Get());
  EXPECT_EQ(frame->GetTemplateBoxFrame()->GetShownSection(),
            dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(1).Get()));
  definition->GetTemplateNodes()->DeleteNodes({definition->GetTemplateNodes()->GetAt(1)});
  EXPECT_EQ(frame->GetShownSection(), dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get()));
  boxes.PushAnswer(Qel::IDNO);
  editor.SendCloseMessage();
}

TEST_F(DocumentTemplateFrame, TheLayoutToolBarCommandsTurnThePageLayoutBarsAndTheirBandsComeBackNextTime) {
  CDefWinProject p({1});
  IDocumentTemplate* definition = p.definitions[0].Get();
  CReBarBandPositions& stored = CShellSettings::Get().m_documentTemplateFrame.LayoutToolbarPositions;
  stored = {{1, 90, true, true}, {0, 140, true, false}, {2, 0, true, false}, {3, 0, true, false}};
  struct CLayoutBarsStep {
    Wex::UINT command;
    bool horizontal;
  };
  for (const CLayoutBarsStep step : {CLayoutBarsStep{CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_VERTICAL, false},
                                     CLayoutBarsStep{CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_HORIZONTAL, true}}) {
    SCOPED_TRACE(step.command);
    CDocumentTemplateFrame editor(definition, nullptr);
    ASSERT_TRUE(editor.OpenFrame(nullptr));
    CDocTemplateExplorerFrame* frame = editor.GetExplorerFrame();
    ASSERT_TRUE(frame && frame->GetTemplateBoxFrame() && frame->GetTemplateBoxFrame()->GetBoxViewFrame());
    Wex::CReBar& before = frame->GetTemplateBoxFrame()->GetBoxViewFrame()->GetReBar();
    EXPECT_EQ(before.GetBandInfo(0).id, 1u) << "the bands as the last editor left them";
    EXPECT_EQ(before.IsVertical(), step.horizontal) << "the orientation the last editor left";
    // The editor's menu command reaches the explorer frame; the radio pair follows the setting.
    editor.SendMessage(Wex::WM_COMMAND, step.command, 0);
    EXPECT_EQ(CTemplateBoxFrame::IsToolbarHorizontal(), step.horizontal);
    Wex::CReBar& after = frame->GetTemplateBoxFrame()->GetBoxViewFrame()->GetReBar();
    EXPECT_EQ(after.IsVertical(), !step.horizontal);
    EXPECT_EQ(after.GetBandInfo(0).id, 1u);
    for (const Wex::UINT id : {Wex::UINT(CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_HORIZONTAL),
                               Wex::UINT(CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_VERTICAL)}) {
      Wex::CCmdUI ui(id);
      ASSERT_TRUE(ui.DoUpdate(&editor, true));
      EXPECT_TRUE(ui.IsEnabled());
      EXPECT_EQ(ui.GetRadio(), (id == CDocTemplateExplorerFrame::ID_LAYOUT_TOOLBARS_HORIZONTAL) == step.horizontal);
    }
    // Arranged by the user, then the editor goes: the arrangement is kept for the next one.
    after.MoveBand(after.IDToIndex(1), 0);
    editor.SendCloseMessage();
    QCoreApplication::processEvents();
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[0].id, 1);
  }
}

TEST(DocumentTemplateFrameApp, ToolsDocumentDefinitionsOpensTheChosenDefinitionInTheEditor) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Definitions", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    IDocumentTemplatesDB* definitions = GetCurrentProject()->GetWorkspace()->GetDocumentDefinitions().Get();
    const Qel::CPtr<IDocumentTemplate> claim = definitions->AddNew("Claim");
    definitions->AddNew("Invoice");
    constexpr Wex::UINT kDocumentDefinitions = 40734;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<CTemplateListDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      timer.stop();
      dialog->GetList()->SelectTemplate(claim.Get());
      ASSERT_TRUE(dialog->IsCommandEnabled(CTemplateListDlg::ID_OPEN));
      dialog->RunCommand(CTemplateListDlg::ID_OPEN);
    });
    timer.start(5);
    frame.OnCmdMsg(kDocumentDefinitions, Wex::CN_COMMAND, nullptr);
    CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->GetDocumentTemplate(), claim.Get());
    EXPECT_TRUE(editor->GetSafeHwnd()->isVisible());
    // Closing the editor brings the list back with its definition selected; the one chosen there opens.
    QStringList selected;
    const Qel::CPtr<IDocumentTemplate> invoice = definitions->GetAt(1);
    QTimer again;
    QObject::connect(&again, &QTimer::timeout, [&] {
      auto* dialog = qobject_cast<CTemplateListDlg*>(QApplication::activeModalWidget());
      if (!dialog) return;
      again.stop();
      for (const auto& definition : dialog->GetList()->GetSelectedTemplates()) selected << definition->GetName().Q();
      dialog->GetList()->SelectTemplate(invoice.Get());
      dialog->RunCommand(CTemplateListDlg::ID_OPEN);
    });
    again.start(5);
    editor->SendCloseMessage();
    EXPECT_TRUE(QvTest::WaitUntil(
        [&] {
          CDocumentTemplateFrame* now = CDocumentTemplateEditors::Instance().GetEditor();
          return now && now->GetDocumentTemplate() == invoice.Get();
        },
        10000));
    EXPECT_EQ(selected, QStringList{"Claim"});
    EXPECT_FALSE(claim->IsLocked());
    // Closing the project lets the editor go first.
    EXPECT_TRUE(frame.CloseProject());
    EXPECT_FALSE(CDocumentTemplateEditors::Instance().GetEditor());
  }));
}

// A definition opened from the list, changed in the editor and undone, and closed with nothing saved is no longer
// checked out: the list that comes back shows nothing to publish. Saved once, it stays checked out; and one that was
// checked out before this opening keeps its check-out whatever this editing did.
TEST(DocumentTemplateFrameApp, AnOpeningThatSavedNothingEndsItsCheckOutAndOneThatSavedKeepsIt) {
  EXPECT_TRUE(AppTest::RunWithNewProject("Definitions", [&](CLumoApp&, CMainFrame& frame, const QString&) {
    QvTest::CScriptedMessages messages;
    IDocumentTemplatesDB* definitions = GetCurrentProject()->GetWorkspace()->GetDocumentDefinitions().Get();
    definitions->AddNew("Claim");
    constexpr Wex::UINT kDocumentDefinitions = 40734;
    struct Case {
      const char* what;
      bool save;
      bool checkedOut;
    };
    for (const Case& c : {Case{"changed and undone", false, false}, Case{"changed and saved", true, true},
                          Case{"checked out before, undone", false, true}}) {
      SCOPED_TRACE(c.what);
      const Qel::CPtr<IDocumentTemplate> claim = definitions->GetAt(0);
      const QString name = claim->GetName().Q();
      QTimer opener;
      QObject::connect(&opener, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CTemplateListDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        opener.stop();
        dialog->GetList()->SelectTemplate(claim.Get());
        dialog->RunCommand(CTemplateListDlg::ID_OPEN);
      });
      opener.start(5);
      frame.OnCmdMsg(kDocumentDefinitions, Wex::CN_COMMAND, nullptr);
      CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
      ASSERT_TRUE(editor);
      ASSERT_TRUE(definitions->IsCheckedOut(0));
      IDocumentTemplate* edited = editor->GetDocumentTemplate();
      edited->SetName("Renamed");
      if (c.save) {
        // A definition without fields is saved disabled, after a question.
        messages.Handler().PushAnswer(Qel::IDYES);
        editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_SAVE, 0);
        ASSERT_FALSE(editor->IsTemplateModified());
      } else {
        editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
        ASSERT_FALSE(editor->IsTemplateModified());
        ASSERT_EQ(edited->GetName().Q(), name);
      }
      // Closing the editor brings the list back: what it shows of the definition.
      QString shown;
      bool listed = false;
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CTemplateListDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        closer.stop();
        listed = true;
        shown = dialog->GetList()->topLevelItem(0)->text(CTemplateListCtrl::COL_EDITED);
        dialog->reject();
      });
      closer.start(5);
      editor->SendCloseMessage();
      EXPECT_TRUE(QvTest::WaitUntil([&] { return listed; }, 10000));
      EXPECT_FALSE(CDocumentTemplateEditors::Instance().GetEditor());
      EXPECT_EQ(definitions->IsCheckedOut(0), c.checkedOut);
      EXPECT_EQ(shown, c.checkedOut ? Qel::CMessage("MSG_SH_TEMPLATE_CHECKED_OUT").Q() : QString());
      EXPECT_EQ(definitions->GetAt(0)->GetName().Q(), c.save ? "Renamed" : name);
    }
  }));
}

// The editor driven as a person drove it once to an internal error: a definition copied in the definition list, the
// other one opened from there, a section imported (from the copy) and undone, a barcode field and layout edits, the
// editor closed without saving, Analyze Now and the documents opened; and the variations of that sequence. Closing
// unsaved ends the check-out the opening made and reads the definition afresh: every document of it must open on the
// definition as it is, its form built from the definition's own sections.
TEST(DocumentTemplateFrameApp, EditingADefinitionWhoseDocumentsAreOpenLeavesEveryDocumentOpenable) {
  struct CCase {
    const char* what;
    bool openedBefore;  // a document of the definition shown before the editing
    bool import;        // a section imported from the copy
    bool undoImport;
    bool fields;  // a barcode field and layout edits
    bool save;
  };
  const CCase cases[] = {
      {"the sequence: copy, import, undo, barcode and layout, closed unsaved", true, true, true, true, false},
      {"nothing shown before", false, true, true, true, false},
      {"the import kept, closed unsaved", true, true, false, true, false},
      {"only the import, kept and saved", true, true, false, false, true},
      {"barcode and layout, saved", true, false, false, true, true},
      {"opened and closed unchanged", true, false, false, false, false},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(AppTest::RunWithNewProject("Notes", [&](CLumoApp&, CMainFrame& frame, const QString& folder) {
      QvTest::CScriptedMessages messages;
      IProject* workspace = GetCurrentProject()->GetWorkspace();
      IDocumentTemplatesDB* definitions = workspace->GetDocumentDefinitions().Get();
      {
        const Qel::CPtr<IDocumentTemplate> note = definitions->AddNew("Delivery note");
        std::vector<int64_t> fields;
        QvTest::AddFormPage(QvTest::FirstSection(note.Get()), folder, "Note", QvTest::DeliveryNote(), &fields);
      }
      const Qel::CPtr<IBatch> batch = workspace->GetBatches()->AddNew("Monday");
      const std::vector<QvTest::CFilling> fillings = QvTest::DeliveryNoteFillings();
      Qel::CArray<Qel::CUnicodeString> files;
      for (int i = 0; i < 2; ++i)
        files.Add(QvTest::SavePage(folder, QStringLiteral("note%1.png").arg(i), &QvTest::DeliveryNote(),
                                   &fillings[size_t(i) % fillings.size()],
                                   QvTest::CPlacement{300, QPointF(i, 1.0), 0.0}));
      batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
      frame.OpenBatch(batch.Get());
      auto* explorer = dynamic_cast<CBatchExplorerFrame*>(frame.GetWorkAreaWindow());
      ASSERT_NE(explorer, nullptr);
      explorer->SwitchPagesView(true);
      CBatchSuperGridView* grid = explorer->GetGridView();
      ASSERT_NE(grid, nullptr);
      Wex::CMenuBar& menu = frame.GetMenuReBar().GetCurrentMenu();
      const auto select = [&](std::initializer_list<int> rows) {
        Qel::CArray<CTreeItem*> items;
        for (int row : rows)
          items.Add(CObjectItem::FindItemByObject(CObjectItem::FromTreeItem(grid->GetRootItem()),
                                                  batch->GetDocuments()->GetAt(row).Get(), true));
        grid->ClearSelection();
        grid->SelectItems(items);
        explorer->SetActiveView(grid->GetSafeHwnd());
        QCoreApplication::processEvents();
      };
      // Every document opened in the pane beside the grid: its form is made of the definition's sections.
      const auto openEach = [&] {
        for (int row = 0; row < batch->GetDocumentCount(); ++row) {
          // An error thrown here fails the case instead of leaving the program running with the test unfinished.
          try {
            const Qel::CPtr<IDocument> document = batch->GetDocuments()->GetAt(row);
            select({row});
            explorer->OpenDocument(document.Get(), nullptr);
            QCoreApplication::processEvents();
            CFormView* form = explorer->GetDocumentFormView();
            ASSERT_NE(form, nullptr) << row;
            EXPECT_EQ(form->GetDocument(), document.Get());
            ASSERT_TRUE(document->GetTemplate()) << row;
            const Qel::CPtr<IDocumentNodes> sections = document->GetRootNode()->GetChildren();
            for (int i = 0; i < sections->GetCount(); ++i) {
              const Qel::CPtr<ITemplateNode> node = sections->GetAt(i)->GetTemplateNode();
              EXPECT_FALSE(node->IsDeleted());
              EXPECT_EQ(node->GetDocumentTemplate().Get(), document->GetTemplate().Get());
            }
          } catch (const Qel::CException& e) {
            ADD_FAILURE() << "document " << row << ": " << e.GetMessageText().Q().toStdString();
          }
        }
      };
      select({0, 1});
      ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_ANALYZE_FOREGROUND));
      ASSERT_EQ(batch->GetAnalyzedCount(), 2);
      if (c.openedBefore) openEach();

      // Tools ▸ Document Definitions: Copy, then the other one opened.
      constexpr Wex::UINT kDocumentDefinitions = 40734;
      QTimer opener;
      QObject::connect(&opener, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CTemplateListDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        opener.stop();
        dialog->GetList()->SelectTemplate(definitions->GetAt(0).Get());
        dialog->RunCommand(CTemplateListDlg::ID_COPY);
        dialog->GetList()->SelectTemplate(definitions->GetAt(0).Get());
        dialog->RunCommand(CTemplateListDlg::ID_OPEN);
      });
      opener.start(5);
      frame.OnCmdMsg(kDocumentDefinitions, Wex::CN_COMMAND, nullptr);
      ASSERT_EQ(definitions->GetCount(), 2);
      CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
      ASSERT_TRUE(editor);
      IDocumentTemplate* edited = editor->GetDocumentTemplate();
      ASSERT_EQ(edited->GetName().Q(), "Delivery note");
      if (c.import) {
        auto* copied = dynamic_cast<ISectionTemplate*>(definitions->GetAt(1)->GetTemplateNodes()->GetAt(0).Get());
        ASSERT_TRUE(copied);
        ASSERT_TRUE(FormsController::ImportSection(edited, copied));
        QCoreApplication::processEvents();
        ASSERT_EQ(edited->GetTemplateNodes()->GetCount(), 2);
      }
      if (c.undoImport) {
        editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
        QCoreApplication::processEvents();
        ASSERT_EQ(edited->GetTemplateNodes()->GetCount(), 1);
      }
      if (c.fields) {
        const Qel::CPtr<ITemplateBlocks> blocks =
            QvTest::FirstSection(edited)->GetPageTemplates()->GetAt(0)->GetBlocks();
        ASSERT_TRUE(blocks->CreateField(TNT_Barcode, {Qel::CRect(40, 40, 400, 120)}, "Code"));
        blocks->GetAt(0)->MoveBy(5, 5);
        const Qel::CPtr<IFormControl> form = edited->GetFormLayouts()->GetSectionForm(QvTest::FirstSection(edited));
        if (form && form->GetChildControls() && form->GetChildControls()->GetCount() > 0) {
          const Qel::CPtr<IFormControl> control = form->GetChildControls()->GetAt(0);
          Qel::CRect rect = control->GetRect();
          rect.OffsetRect(3, 3);
          control->SetRect(rect);
        }
        QCoreApplication::processEvents();
      }
      if (c.save && editor->IsTemplateModified()) {
        messages.Handler().PushAnswer(Qel::IDYES);
        editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_SAVE, 0);
        ASSERT_FALSE(editor->IsTemplateModified());
      }
      // Closed; asked, nothing is kept. The list comes back and is closed.
      messages.Handler().PushAnswer(Qel::IDNO);
      bool listed = false;
      QTimer closer;
      QObject::connect(&closer, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<CTemplateListDlg*>(QApplication::activeModalWidget());
        if (!dialog) return;
        closer.stop();
        listed = true;
        dialog->reject();
      });
      closer.start(5);
      editor->SendCloseMessage();
      EXPECT_TRUE(QvTest::WaitUntil([&] { return listed; }, 10000));
      ASSERT_FALSE(CDocumentTemplateEditors::Instance().GetEditor());

      // Analyze Now over the documents, and each of them opened.
      select({0, 1});
      ASSERT_TRUE(MenuTest::ChooseFromMenuBar(menu, CBatchExplorerFrame::ID_ANALYZE_FOREGROUND));
      openEach();
      // No internal error on the way, nor any other message but the ones answered above.
      const QString internal = Qel::GetMessageText("ERR_INTERNAL_ERROR").Q().section(QLatin1Char('%'), 0, 0);
      for (const auto& record : messages.Records())
        EXPECT_FALSE(record.text.Q().startsWith(internal)) << record.text.Q().toStdString();
    }));
  }
}

}  // namespace QV_FILE_NS
