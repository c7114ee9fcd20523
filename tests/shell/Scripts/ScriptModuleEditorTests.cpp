// The definition's script modules in the script editor, on real project files through the real editor window:
// which module is editable and what is shown beside it for each command, and that what the editor saves is one
// step of the definition's undo.

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineScripts.h"
#include "Services/ShellSettings.h"
#include "QelMessage.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/SourceEditor.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "WexApp.h"
#include "AppTestSupport.h"
#include "TemplateEditorTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTimer>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace TemplateEditorTest;

namespace {

// Builds a project with one definition whose rule "Limit" calls isSmall, a function that only the
// Rules module defines, so the outcome of a rule check shows which module text ran. One test
// compares the holders built for either module. The other replaces the Rules text through the
// modal script editor, checks a document against it, then undoes the change. Each test creates the
// project in its own body, so it is destroyed before the fixture's TearDown runs.
struct CModEdProject {
  CModEdProject() {
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Modules", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A section is created only if the definition has none yet. Amount goes into the first one,
    // where the undo test later looks it up by position.
    Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    section->GetChildNodes()->CreateNode(TNT_Number, "Amount");
    Qel::CPtr<IRuleDef> rule = definition->GetRuleDefs()->Add("Limit", RuleTypeScript);
    CRuleSettings settings;
    settings.fields = QStringList{"Amount"};
    settings.script = "return isSmall(Document.Field('Amount').Value);";
    SetRuleSettings(rule.Get(), settings);
    Unit("Rules")->SetText("function isSmall(v) { return v < 10; }");
    Unit("Export")->SetText("var separator = ';';");
    // Drops whatever steps the setup recorded, so that a single Undo after the editor's save must
    // leave the stack empty.
    definition->GetUndoStack()->Clear();
  }
  // The editor was opened on this definition, so it is closed and its pending events are run
  // before the reference is released and the project closed.
  ~CModEdProject() {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    definition = nullptr;
    project->CloseProject();
  }
  Qel::CPtr<IScriptUnit> Unit(const char* name) {
    return Qel::CheckedCast<IScriptHost>(definition.Get())->GetScriptUnits()->FindByName(name);
  }
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
};

class ScriptModuleEditor : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    // m_shellSettings stays null when an instance already exists, and the reset in TearDown then
    // leaves that instance alone.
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
  // Must stay declared after boxes, whose address it takes: members are destroyed in reverse
  // order, so the switcher goes before the handler.
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

// Each command: the holders in order as (caption, kind, read-only, text).
TEST_F(ScriptModuleEditor, EachCommandPutsItsModuleFirstAndShowsTheRestReadOnly) {
  CModEdProject p;
  const QString rulesCaption = Qel::GetMessageText("MSG_RUL_RULE_SCRIPT_MODULE").Q();
  const QString exportCaption = Qel::GetMessageText("MSG_RUL_EXPORT_SCRIPT_MODULE").Q();
  const QString ruleCaption = Qel::CError("MSG_RUL_FULL_NAME", {"Limit", "", "Order"}).GetMessageText().Q();
  struct CRow {
    QString caption;
    int kind;
    bool readOnly;
    QString text;
  };
  const CRow rules{rulesCaption, SC_RulesModule, false, "function isSmall(v) { return v < 10; }"};
  const CRow exports{exportCaption, SC_ExportModule, false, "var separator = ';';"};
  const CRow rule{ruleCaption, SC_Rule, true, "return isSmall(Document.Field('Amount').Value);"};
  // The chosen module leads and is editable. The other is spelled out again because its row above
  // says editable, and the rule is read-only in both cases.
  const struct {
    bool rulesFirst;
    std::vector<CRow> expected;
  } cases[] = {
      {true, {rules, {exportCaption, SC_ExportModule, true, exports.text}, rule}},
      {false, {exports, {rulesCaption, SC_RulesModule, true, rules.text}, rule}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rulesFirst ? "rules first" : "export first");
    CScriptHolders holders;
    CDocumentTemplateFrame::MakeScriptModuleHolders(p.definition.Get(), c.rulesFirst, holders);
    // Fatal on purpose, since the loop indexes expected by the holders' count.
    ASSERT_EQ(holders.size(), c.expected.size());
    for (size_t i = 0; i < holders.size(); ++i) {
      EXPECT_EQ(holders[i]->GetCaption().Q(), c.expected[i].caption) << i;
      EXPECT_EQ(int(holders[i]->GetContext()), c.expected[i].kind) << i;
      EXPECT_EQ(holders[i]->IsReadOnly(), c.expected[i].readOnly) << i;
      EXPECT_EQ(holders[i]->GetText().Q(), c.expected[i].text) << i;
    }
    // Index 1 is the read-only module in both cases; writing to it must throw, not be silently
    // ignored.
    EXPECT_THROW(holders[1]->SetText("x"), Qel::CInternalError);
  }
}

TEST_F(ScriptModuleEditor, TheRulesModuleSavedInTheEditorIsOneUndoStepAndWhatTheRuleCheckRuns) {
  CModEdProject p;
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(p.definition.Get());
  CDocumentTemplateFrame* editor = CDocumentTemplateEditors::Instance().GetEditor();
  ASSERT_TRUE(editor);
  editor->OnIdleUpdate();
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_RULES_SCRIPT_MODULE));
  EXPECT_TRUE(CommandEnabled(editor, CDocumentTemplateFrame::ID_EXPORT_SCRIPT_MODULE));

  int shown = 0;
  QString firstText;
  QTimer timer;
  // The command sent below runs a modal dialog, so the test can only act from inside its loop.
  // Ticks that find no script editor on top do nothing.
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* dialog =
        dynamic_cast<CScriptEditor*>(Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
    if (!dialog) return;
    ++shown;
    firstText = dialog->GetSourceEditor()->GetText().Q();
    CSourceEditor* source = dialog->GetSourceEditor();
    source->MoveCaret(0, 0);
    // Selects from the start to the end so that the insertion replaces the whole text. The length
    // comes from the engine text, which holds a line break as one character where GetText gives
    // two.
    source->MoveCaret(source->GetEngineText()->GetLength(), TEF_Shift);
    source->InsertString("function isSmall(v) { return v < 1000; }");
    dialog->OnSave();
    dialog->OnCancel();
  });
  timer.start(5);
  editor->SendMessage(Wex::WM_COMMAND, CDocumentTemplateFrame::ID_RULES_SCRIPT_MODULE, 0);
  timer.stop();
  // A dialog still open at the next tick would be counted twice, so this also shows that it closed
  // at once.
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(firstText, "function isSmall(v) { return v < 10; }");
  EXPECT_EQ(p.Unit("Rules")->GetText().Q(), "function isSmall(v) { return v < 1000; }");
  EXPECT_EQ(p.Unit("Export")->GetText().Q(), "var separator = ';';");

  Qel::CPtr<IBatch> batch = p.project->GetBatches()->AddNew("Batch");
  Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew("One");
  document->SetTemplate(p.definition.Get(), 0, 0);
  const int64_t amount = p.definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->GetAt(0)->GetId();
  document->SetFieldValue(amount, "250", 0, true, {});
  document->CheckRules();
  // 250 < 1000 holds under the saved text; the old limit of 10 would have given one error.
  EXPECT_EQ(document->GetRuleErrors()->GetCount(), 0);

  Qel::CPtr<IUndoStack> undo = p.definition->GetUndoStack();
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_EQ(p.Unit("Rules")->GetText().Q(), "function isSmall(v) { return v < 10; }");
  EXPECT_FALSE(undo->CanUndo());
  document->CheckRules();
  // The same document fails again because 250 < 10 is false, so the check follows the module's
  // restored text.
  EXPECT_EQ(document->GetRuleErrors()->GetCount(), 1);
}

}  // namespace QV_FILE_NS
