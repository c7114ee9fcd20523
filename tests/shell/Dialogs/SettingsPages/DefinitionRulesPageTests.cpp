// The rules of a whole definition as the definition editor's Properties shows them, over a real project file: the
// definition's own rules page, a rule added there (stored on the definition, found by the rule check, taken back in
// one undo step), and the script editor's rule testing view reached from that page with a test batch's document.

#include "AppTestSupport.h"
#include "Dialogs/SettingsPages/AdvancedRecognitionOptions.h"
#include "Dialogs/Common/ChooseTestBatchDialog.h"
#include "Dialogs/SettingsPages/RulePages.h"
#include "Dialogs/Common/SelectRuleTypeDialog.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "QelError.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/SourceEditor.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TemplateEditorTestSupport.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHeaderView>
#include <QTabWidget>
#include <QAbstractScrollArea>
#include <QListWidget>
#include <QMetaObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace TemplateEditorTest;

namespace {

// Answers the modal windows the program opens, one handler per window, in order (nested ones too). A handler runs
// from a queued call, not from the poll itself: a timer does not fire again while its own slot runs, so a window
// that a handler opens (the sheet's Add opens the rule-type chooser) would never be seen.
class CDefRulesAnswers {
public:
  using THandler = std::function<void(Wex::CWindow*)>;
  explicit CDefRulesAnswers(std::vector<THandler> handlers) : m_handlers(std::move(handlers)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }
  bool AllAnswered() const { return m_next == m_handlers.size(); }

private:
  void Poll() {
    QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
    if (!modal || (m_last && modal == m_last.data()) || m_next >= m_handlers.size()) return;
    Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(modal);
    if (!window) return;
    m_last = modal;
    const size_t index = m_next++;
    QMetaObject::invokeMethod(
        &m_timer,
        [this, index, modal = QPointer<QWidget>(modal)] {
          Wex::CWindow* window = modal ? Wex::CWindow::FromHandlePermanent(modal.data()) : nullptr;
          if (!window) {
            ADD_FAILURE() << "modal window " << index << " went before it was answered";
            return;
          }
          m_handlers[index](window);
        },
        Qt::QueuedConnection);
  }
  std::vector<THandler> m_handlers;
  size_t m_next = 0;
  QPointer<QWidget> m_last;
  QTimer m_timer;
};

constexpr const char* kDefRulesOverScript =
    "if (Document.Field('Net').Value > Document.Field('Total').Value) Rule.Fail('over');\nreturn true;";

// A project file: definition Invoice (section Head, number fields Net and Total), a batch with document First of it,
// and the test batches given by name, each with one document of the definition (Net 200, Total as given).
struct CDefRulesProject {
  explicit CDefRulesProject(const std::vector<std::pair<QString, QString>>& testDocuments = {}) {
    RegisterEngineClasses();
    Image::RegisterImageClasses();
    RegisterSettingsPages();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Definition rules", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    net = head->GetChildNodes()->CreateNode(TNT_Number, "Net");
    total = head->GetChildNodes()->CreateNode(TNT_Number, "Total");
    document = workspace->GetBatches()->AddNew("Monday")->GetDocuments()->AddNew("First");
    document->SetTemplate(definition.Get(), 0, 0);
    for (const auto& [name, totalValue] : testDocuments) {
      Qel::CPtr<IDocument> test =
          workspace->GetTestBatches()->AddNew(name)->GetDocuments()->AddNew(Qel::CUnicodeString(name + " doc"));
      test->SetTemplate(definition.Get(), 0, 0);
      test->SetFieldValue(net->GetId(), "200", 0, true, {});
      test->SetFieldValue(total->GetId(), totalValue, 0, true, {});
    }
    definition->GetUndoStack()->Clear();
  }
  ~CDefRulesProject() {
    // As closing a project does: the main window's editor lets its definition go first.
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    document = nullptr;
    net = total = head = nullptr;
    definition = nullptr;
    workspace->CloseProject();
  }
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> head, net, total;
  Qel::CPtr<IDocument> document;
};

class DefinitionRulesPage : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    if (!CShellSettings::Instance()) {
      m_shellSettings = std::make_unique<CShellSettings>();
      m_shellSettings->m_batchColumns->Load();
    }
  }
  void TearDown() override {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    m_shellSettings.reset();
    Qel::SetUserSettingsFile({});
  }
  // The definition's sheet as Properties shows it, on its rules page.
  static CDocumentTemplateRulePage* RulesPageOf(Wex::CWindow* window, bool* recognitionPage = nullptr) {
    auto* sheet = dynamic_cast<CSettingsDialog*>(window);
    if (!sheet) return nullptr;
    CDocumentTemplateRulePage* rules = nullptr;
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      if (auto* page = dynamic_cast<CDocumentTemplateRulePage*>(sheet->GetSettingsPage(i))) {
        rules = page;
        sheet->SetActivePage(i);
      }
      if (recognitionPage && dynamic_cast<CDocumentTemplateRecognitionPage*>(sheet->GetSettingsPage(i)))
        *recognitionPage = true;
    }
    return rules;
  }
  static QStringList Rows(CRuleListControl& list) {
    QStringList rows;
    for (int row = 0; row < list.GetItemCount(); ++row) rows << list.GetRowItem(row)->GetText().Q();
    return rows;
  }
  // The text of the sheet's own Cancel button (not one of a dialog shown over it).
  static QString SheetCancelText(Wex::CWindow* sheet) {
    for (auto* button : sheet->GetSafeHwnd()->findChildren<QAbstractButton*>())
      if (Wex::GetDlgCtrlID(button) == Wex::UINT(Qel::IDCANCEL) && button->window() == sheet->GetSafeHwnd()->window())
        return button->text();
    return {};
  }
  static void ReplaceScript(CScriptEditor& editor, const QString& text) {
    CSourceEditor* source = editor.GetSourceEditor();
    source->MoveCaret(0, 0);
    source->MoveCaret(source->GetEngineText()->GetLength(), TEF_Shift);
    source->InsertString(text);
  }
  static void ChooseType(Wex::CWindow* window, const QString& title) {
    auto* chooser = dynamic_cast<CSelectRuleTypeDialog*>(window);
    ASSERT_TRUE(chooser) << "the rule-type chooser opens first";
    auto* list = qobject_cast<QListWidget*>(chooser->GetDlgItem(CSelectRuleTypeDialog::IDC_TYPES));
    ASSERT_TRUE(list);
    const QList<QListWidgetItem*> found = list->findItems(title, Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1) << title.toStdString();
    list->setCurrentItem(found[0]);
    chooser->OnOK();
  }

  std::unique_ptr<CShellSettings> m_shellSettings;
};

}  // namespace

TEST_F(DefinitionRulesPage, ARuleAddedThroughPropertiesIsTheDefinitionsCheckedOnDocumentsAndUndoneInOneStep) {
  CDefRulesProject project;
  QvTest::CScriptedMessages messages;
  CDocumentTemplateFrame* editor = OpenEditor(project.definition.Get());
  ASSERT_TRUE(editor);
  ASSERT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_PROPERTIES));
  EXPECT_FALSE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));

  bool recognitionPage = false;
  QStringList rowsBefore, rowsAfter;
  QString cancelText;
  CDefRulesAnswers answers({
      [&](Wex::CWindow* window) {
        CDocumentTemplateRulePage* page = RulesPageOf(window, &recognitionPage);
        ASSERT_TRUE(page) << "the definition's properties hold its rules page";
        rowsBefore = Rows(page->GetRuleList());
        page->DoUpdateUI();
        QWidget* add = page->GetDlgItem(CTemplateNodeRulePage::IDC_ADD);
        ASSERT_TRUE(add && add->isEnabled());
        qobject_cast<QAbstractButton*>(add)->click();
        rowsAfter = Rows(page->GetRuleList());
        // The rule is in the engine already: the sheet offers Close instead of Cancel.
        cancelText = SheetCancelText(window);
        window->SendMessage(Wex::WM_COMMAND, Wex::WPARAM(Qel::IDOK), 0);
      },
      [](Wex::CWindow* window) { ChooseType(window, "Script"); },
      [](Wex::CWindow* window) {
        auto* script = dynamic_cast<CScriptEditor*>(window);
        ASSERT_TRUE(script) << "the new rule opens in the script editor";
        ReplaceScript(*script, kDefRulesOverScript);
        script->OnSave();
        EXPECT_TRUE(script->IsSaved());
        script->OnCancel();
      },
  });
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_PROPERTIES, 0);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_TRUE(recognitionPage) << "the definition's other page is still there";
  EXPECT_TRUE(rowsBefore.isEmpty());
  EXPECT_EQ(rowsAfter, QStringList({"Script"}));
  EXPECT_EQ(cancelText, "Close");

  // Stored on the definition itself, in none of its nodes.
  Qel::CPtr<IRuleDefs> rules = project.definition->GetRuleDefs();
  ASSERT_EQ(rules->GetCount(), 1);
  Qel::CPtr<IRuleDef> rule = rules->GetAt(0);
  EXPECT_EQ(rule->GetName().Q(), "Script");
  EXPECT_FALSE(rule->GetOwnerNode());
  ASSERT_TRUE(rule->GetDocumentTemplate());
  EXPECT_EQ(rule->GetDocumentTemplate()->GetId(), project.definition->GetId());
  EXPECT_EQ(project.head->GetRuleDefs()->GetCount(), 0);

  project.document->SetFieldValue(project.net->GetId(), "200", 0, true, {});
  project.document->SetFieldValue(project.total->GetId(), "100", 0, true, {});
  project.document->CheckRules();
  Qel::CPtr<IRuleErrors> errors = project.document->GetRuleErrors();
  ASSERT_EQ(errors->GetCount(), 1);
  EXPECT_EQ(errors->GetAt(0)->GetRuleName().Q(), "Script");
  project.document->SetFieldValue(project.total->GetId(), "300", 0, true, {});
  project.document->CheckRules();
  EXPECT_EQ(project.document->GetRuleErrors()->GetCount(), 0);

  // Choosing the type, adding and writing the script are one step of the editor's history.
  editor->OnIdleUpdate();
  ASSERT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_UNDO, 0);
  EXPECT_EQ(project.definition->GetRuleDefs()->GetCount(), 0);
  EXPECT_FALSE(CommandEnabled(editor, CDocumentTemplateFrame::ID_UNDO));
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_REDO, 0);
  ASSERT_EQ(project.definition->GetRuleDefs()->GetCount(), 1);
  EXPECT_EQ(GetRuleSettings(project.definition->GetRuleDefs()->GetAt(0).Get()).script,
            QString(kDefRulesOverScript).replace("\n", "\r\n"));
  for (const auto& box : messages.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// A rule type without an editor is added at once; the chooser that asked for it is gone by then, and it is the
// sheet's own Cancel that becomes Close.
// The rules page opened by its tab shows its list's header at once, above the rows and with whole captions; the
// list's rows start below it.
TEST_F(DefinitionRulesPage, TheRulesTabShowsItsListHeaderWholeFromTheFirstShowing) {
  CDefRulesProject project;
  CDocumentTemplateFrame* editor = OpenEditor(project.definition.Get());
  ASSERT_TRUE(editor);
  bool seen = false;
  CDefRulesAnswers answers({[&](Wex::CWindow* window) {
    // The tab is chosen as a click chooses it: the tab widget shows the page's place first, then the page is made.
    auto* sheet = dynamic_cast<CSettingsDialog*>(window);
    ASSERT_TRUE(sheet);
    CDocumentTemplateRulePage* page = nullptr;
    int index = -1;
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* rules = dynamic_cast<CDocumentTemplateRulePage*>(sheet->GetSettingsPage(i))) {
        page = rules;
        index = i;
      }
    ASSERT_TRUE(page);
    auto* tabs = window->GetSafeHwnd()->findChild<QTabWidget*>();
    ASSERT_TRUE(tabs);
    ASSERT_NE(tabs->currentIndex(), index);
    tabs->setCurrentIndex(index);
    ASSERT_TRUE(page->IsWindow());
    for (int i = 0; i < 4; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
    CRuleListControl& list = page->GetRuleList();
    QHeaderView* header = list.GetHeaderCtrl();
    auto* area = qobject_cast<QAbstractScrollArea*>(list.GetSafeHwnd());
    ASSERT_TRUE(header && area);
    seen = true;
    EXPECT_TRUE(header->isVisible());
    EXPECT_GT(header->sizeHint().height(), 0);
    EXPECT_EQ(header->height(), header->sizeHint().height());
    EXPECT_EQ(header->width(), area->width());
    EXPECT_EQ(area->viewport()->geometry().top(), header->geometry().bottom() + 1) << "rows painted under the header";
    const QFontMetrics metrics(header->font());
    for (int column = 0; column < header->count(); ++column) {
      const QString caption = header->model()->headerData(column, Qt::Horizontal).toString();
      EXPECT_GE(header->sectionSize(column), metrics.horizontalAdvance(caption)) << caption.toStdString();
    }
    window->SendMessage(Wex::WM_COMMAND, Wex::WPARAM(Qel::IDCANCEL), 0);
  }});
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_PROPERTIES, 0);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_TRUE(seen);
}

TEST_F(DefinitionRulesPage, ARuleWithoutAnEditorIsAddedAtOnceAndTheSheetOffersClose) {
  CDefRulesProject project;
  QvTest::CScriptedMessages messages;
  CDocumentTemplateFrame* editor = OpenEditor(project.definition.Get());
  ASSERT_TRUE(editor);
  QStringList rows;
  QString cancelBefore, cancelAfter;
  CDefRulesAnswers answers({
      [&](Wex::CWindow* window) {
        CDocumentTemplateRulePage* page = RulesPageOf(window);
        ASSERT_TRUE(page);
        cancelBefore = SheetCancelText(window);
        qobject_cast<QAbstractButton*>(page->GetDlgItem(CTemplateNodeRulePage::IDC_ADD))->click();
        rows = Rows(page->GetRuleList());
        cancelAfter = SheetCancelText(window);
        window->SendMessage(Wex::WM_COMMAND, Wex::WPARAM(Qel::IDCANCEL), 0);
      },
      [](Wex::CWindow* window) { ChooseType(window, "Required value"); },
  });
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_PROPERTIES, 0);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(rows, QStringList({"Required value"}));
  EXPECT_EQ(cancelBefore, "Cancel");
  EXPECT_EQ(cancelAfter, "Close");
  // Close keeps what the list did.
  ASSERT_EQ(project.definition->GetRuleDefs()->GetCount(), 1);
  EXPECT_EQ(project.definition->GetRuleDefs()->GetAt(0)->GetRuleType().Q(), RuleTypeRequired);
  for (const auto& box : messages.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// Edit on the definition's rules page opens the rule's script with a document of a test batch (the batch last chosen
// for the definition first); the editor's own command runs the saved rule on it.
TEST_F(DefinitionRulesPage, EditOnTheRulesPageOffersTheRuleTestingViewOnATestBatchDocument) {
  CDefRulesProject project({{"Passing", "300"}, {"Failing", "100"}});
  Qel::CPtr<IRuleDef> rule = project.definition->GetRuleDefs()->Add("Limits", RuleTypeScript);
  CRuleSettings settings;
  settings.fields = QStringList{"Net", "Total"};
  settings.script = "return true;";
  SetRuleSettings(rule.Get(), settings);
  project.definition->GetUndoStack()->Clear();
  // The test batch chooser remembered the second batch for this definition.
  Qel::CSetup<qint64>(CChooseTestBatchDialog::SettingsSection(project.workspace.Get()),
                      CChooseTestBatchDialog::SettingsName(project.definition->GetIdentity()), -1)
      .Set(project.workspace->GetTestBatches()->GetAt(1)->GetId());
  QvTest::CScriptedMessages messages;
  CDocumentTemplateFrame* editor = OpenEditor(project.definition.Get());
  ASSERT_TRUE(editor);

  QStringList lines;
  bool sourceBack = false;
  CDefRulesAnswers answers({
      [&](Wex::CWindow* window) {
        CDocumentTemplateRulePage* page = RulesPageOf(window);
        ASSERT_TRUE(page);
        CRuleListControl& list = page->GetRuleList();
        ASSERT_EQ(Rows(list), QStringList({"Limits"}));
        // The buttons follow the list's selection at the next idle pass.
        QWidget* edit = page->GetDlgItem(CTemplateNodeRulePage::IDC_EDIT);
        QWidget* remove = page->GetDlgItem(CTemplateNodeRulePage::IDC_DELETE);
        ASSERT_TRUE(edit && remove);
        list.ClearSelection();
        Wex::RunIdleUpdate();
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_FALSE(remove->isEnabled());
        list.SelectAndFocusItem(list.GetRowItem(0));
        Wex::RunIdleUpdate();
        EXPECT_TRUE(remove->isEnabled());
        ASSERT_TRUE(edit->isEnabled());
        qobject_cast<QAbstractButton*>(edit)->click();
        window->SendMessage(Wex::WM_COMMAND, Wex::WPARAM(Qel::IDOK), 0);
      },
      [&](Wex::CWindow* window) {
        auto* script = dynamic_cast<CScriptEditor*>(window);
        ASSERT_TRUE(script);
        QWidget* test = script->GetDlgItem(CScriptEditor::ID_RULE_TESTING_VIEW);
        ASSERT_TRUE(test);
        EXPECT_FALSE(test->isHidden()) << "a test batch holds a document of the definition";
        ReplaceScript(*script, kDefRulesOverScript);
        script->DoUpdateUI();
        ASSERT_TRUE(test->isEnabled());
        qobject_cast<QAbstractButton*>(test)->click();
        EXPECT_TRUE(script->IsRuleTestingViewShown());
        lines = script->GetRuleTestLines();
        script->OnCancel();
        sourceBack = !script->IsRuleTestingViewShown();
        script->OnCancel();
      },
  });
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_PROPERTIES, 0);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_TRUE(sourceBack);
  ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
  EXPECT_EQ(lines[0], Qel::CError("MSG_RUL_RULE_TEST_DOCUMENT", {"Failing doc"}).GetMessageText().Q());
  EXPECT_TRUE(lines[1].contains("over")) << lines[1].toStdString();
  // The test saved the edit, and the rule has it; the rule check finds it on the test document too.
  EXPECT_EQ(GetRuleSettings(rule.Get()).script, QString(kDefRulesOverScript).replace("\n", "\r\n"));
  for (const auto& box : messages.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

// Without a test batch holding a document of the definition there is nothing to test on, whichever batch the
// chooser remembered; a document of another definition is never taken.
TEST_F(DefinitionRulesPage, ATestDocumentIsADocumentOfTheDefinitionInATestBatch) {
  CDefRulesProject project;
  EXPECT_FALSE(FindDefinitionTestDocument(project.definition.Get())) << "the batch's document is not a test";
  Qel::CPtr<IDocumentTemplate> other = project.workspace->GetDocumentDefinitions()->AddNew("Receipt");
  Qel::CPtr<IBatch> tries = project.workspace->GetTestBatches()->AddNew("Tries");
  tries->GetDocuments()->AddNew("Receipt doc")->SetTemplate(other.Get(), 0, 0);
  Qel::CSetup<int>(CChooseTestBatchDialog::SettingsSection(project.workspace.Get()),
                   CChooseTestBatchDialog::SettingsName(project.definition->GetIdentity()), 0)
      .Set(7);
  EXPECT_FALSE(FindDefinitionTestDocument(project.definition.Get()));
  tries->GetDocuments()->AddNew("Invoice doc")->SetTemplate(project.definition.Get(), 0, 0);
  Qel::CPtr<IDocument> found = FindDefinitionTestDocument(project.definition.Get());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->GetName().Q(), "Invoice doc");
  EXPECT_FALSE(FindDefinitionTestDocument(nullptr));
}

}  // namespace QV_FILE_NS
