// The script holders and the script editor over a real project: holders keep edits apart from the engine's
// script, checks parse and never run, the editor saves only when every editable script passes, and a Script rule
// written in the editor is what the engine's rule check runs on a document.

#include "Dialogs/SettingsPages/ProjectScriptPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/ScriptHolder.h"
#include "Scripts/SourceEditor.h"
#include "TestSupport.h"

#include <QComboBox>
#include <QRect>
#include <QWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Builds a script that belongs to no project. The object is created by class name, so
// RegisterEngineClasses must have run before, as the tests that call this do in their first line.
Qel::CPtr<IScript> ScriptEditorTestScript(const QString& text, const QString& language = "JScript") {
  Qel::CPtr<IScript> script = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  script->SetLanguage(language);
  script->SetText(text);
  return script;
}

// A project with a definition (section Head, number fields Net and Total) and one document of it.
struct CScriptEditorProject {
  // The order matters: the classes are registered before the workspace is created by name, and the
  // section and its fields exist before the document is bound to the definition.
  CScriptEditorProject() {
    RegisterEngineClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Scripts", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Takes the first section if the new definition already has one and creates one otherwise, so
    // head can be used in both cases.
    head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    net = head->GetChildNodes()->CreateNode(TNT_Number, "Net");
    total = head->GetChildNodes()->CreateNode(TNT_Number, "Total");
    batch = workspace->GetBatches()->AddNew("Monday");
    document = batch->GetDocuments()->AddNew("First");
    // Binds the document to the definition, so that tests can set its values by the ids of the net
    // and total nodes.
    document->SetTemplate(definition.Get(), 0, 0);
  }
  // Members are destroyed only after this body has run, so the references into the project are
  // dropped by hand first, from the document up to the definition, and only then is the project
  // closed. A test may already have cleared some of them; setting a null pointer to null again
  // does no harm.
  ~CScriptEditorProject() {
    document = nullptr;
    batch = nullptr;
    net = total = head = nullptr;
    definition = nullptr;
    workspace->CloseProject();
  }
  // Adds a Script rule to the given node, a section or a field. The rule names both Net and Total
  // whichever node owns it, so a script can compare the two from either place. The settings reach
  // the rule through SetRuleSettings; filling the local struct alone changes nothing.
  Qel::CPtr<IRuleDef> AddScriptRule(ITemplateNode* owner, const QString& name, const QString& script) {
    Qel::CPtr<IRuleDef> rule = owner->GetRuleDefs()->Add(name, RuleTypeScript);
    CRuleSettings settings;
    settings.fields = QStringList{"Net", "Total"};
    settings.message = "Net over total";
    settings.script = script;
    SetRuleSettings(rule.Get(), settings);
    return rule;
  }
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> head, net, total;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
};

// The editor shown modeless over a window, with message boxes answered from a script.
struct CScriptEditorWindow {
  // The holders, and the testing context if there is one, are declared before the window in each
  // test and so outlive the editor that works with them. Creation is checked with EXPECT because
  // the ASSERT macros return from the function and cannot be used in a constructor.
  explicit CScriptEditorWindow(CScriptHolders& holders, const CRuleTestingContext* testing = nullptr)
      : editor(holders, testing), switcher(&messages) {
    parent.resize(800, 600);
    parent.show();
    EXPECT_TRUE(editor.Create(&parent));
  }
  // Some tests close the editor themselves, so the window is destroyed only if it is still there.
  // This happens while the parent widget and the message handler are still alive, since members go
  // after this body.
  ~CScriptEditorWindow() {
    if (editor.IsWindow()) editor.DestroyWindow();
  }
  // Puts the caret at the start, extends the selection to the end with the Shift flag, and inserts
  // over the selection. The change therefore goes through the source editor as a user's edit
  // would, not straight into the holder.
  void Replace(const QString& text) {
    CSourceEditor* source = editor.GetSourceEditor();
    source->MoveCaret(0, 0);
    source->MoveCaret(source->GetEngineText()->GetLength(), TEF_Shift);
    source->InsertString(text);
  }
  // Returns the texts of all messages recorded so far. Nothing clears the list, so the counts the
  // tests expect add up: one after the first message, two after the second.
  QStringList Shown() const {
    QStringList shown;
    for (const auto& record : messages.Records()) shown << record.text.Q();
    return shown;
  }
  QWidget parent;
  CScriptEditor editor;
  // Must be declared before the switcher, which takes its address. Destruction runs in reverse, so
  // the switcher is gone before the handler it points to.
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher switcher;
};

}  // namespace

// A holder counts as modified by comparing its text and language with the script's, not by
// remembering that a setter was called. Save makes both sides equal again, and Reload throws the
// pending text away and takes the script's.
TEST(ScriptHolders, EditsStayApartUntilSavedAndALanguageChangeCounts) {
  RegisterEngineClasses();
  Qel::CPtr<IScript> script = ScriptEditorTestScript("return true;");
  CScriptHolder holder(script.Get(), "Batch check", SC_BatchCheck, false);
  EXPECT_FALSE(holder.IsModified());
  holder.SetText("return false;");
  EXPECT_TRUE(holder.IsModified());
  EXPECT_EQ(script->GetText().Q(), "return true;") << "nothing reaches the script before Save";
  holder.SetText("return true;");
  EXPECT_FALSE(holder.IsModified()) << "the text set back is the engine's again";
  holder.SetLanguage("VBScript");
  EXPECT_TRUE(holder.IsModified()) << "a language change alone is a change";
  holder.Save();
  EXPECT_EQ(script->GetLanguage().Q(), "VBScript");
  EXPECT_FALSE(holder.IsModified());
  holder.SetText("x = 1");
  holder.Reload();
  EXPECT_EQ(holder.GetText().Q(), "return true;");

  // The last argument makes this holder read-only. Its setter and Save throw instead of quietly
  // ignoring the call, and CConstScriptHolder behaves so without needing the flag.
  CScriptHolder readOnly(script.Get(), "Other", SC_Rule, true);
  EXPECT_THROW(readOnly.SetText("x"), Qel::CInternalError);
  EXPECT_THROW(readOnly.Save(), Qel::CInternalError);
  CConstScriptHolder copy(script.Get(), "Copy", SC_Rule);
  EXPECT_TRUE(copy.IsReadOnly());
  EXPECT_THROW(copy.SetSourceText("x"), Qel::CInternalError);
}

// Each row puts a text into a holder and checks it while the script still holds "return 0;", so a
// result can come only from the holder's unsaved text. The rows that loop or throw pass because
// they are correct as syntax.
TEST(ScriptHolders, CheckingParsesOnlyAndNamesTheLineAndColumn) {
  RegisterEngineClasses();
  struct CCase {
    const char* what;
    QString language;
    QString text;
    bool passes;
    QString where;
  };
  const CCase cases[] = {
      {"correct", "JScript", "var a = 1;\r\nreturn a + 1;", true, {}},
      // Run, this would never end, or end in the run's time limit as a failure; a check only compiles it.
      {"endless loop", "JScript", "while (true) { }", true, {}},
      // Run, this would fail at once.
      {"a script that throws when run", "JScript", "throw new Error('ran');", true, {}},
      {"an endless loop at the top level", "JScript", "for (;;) {}\r\nreturn 1;", true, {}},
      {"syntax error on line 2", "JScript", "var a = 1;\r\nvar b = a + * 2;", false, "2:13"},
      {"unclosed string", "JScript", "var s = 'abc;\r\n", false, "1:"},
      {"VBScript is never confirmed", "VBScript", "Dim a", false, {}},
  };
  for (const CCase& c : cases) {
    // Adds the row's name to a failure message, since all rows share the same expectations.
    SCOPED_TRACE(c.what);
    Qel::CPtr<IScript> script = ScriptEditorTestScript("return 0;");
    CScriptHolder holder(script.Get(), "S", SC_BatchCheck, false);
    holder.SetLanguage(c.language);
    holder.SetText(c.text);
    Qel::CArray<Qel::CUnicodeString> errors, texts;
    EXPECT_EQ(holder.Check(errors, texts), c.passes);
    EXPECT_EQ(script->GetText().Q(), "return 0;") << "a check never changes the script";
    EXPECT_EQ(errors.empty(), c.passes);
    if (!c.where.isEmpty()) {
      // Stops here if the count is wrong, because the next lines index the first element.
      ASSERT_EQ(texts.size(), 1u);
      EXPECT_TRUE(texts[0].Q().startsWith(c.where)) << texts[0].Q().toStdString();
      EXPECT_TRUE(errors[0].Q().contains("Line " + c.where.section(':', 0, 0))) << errors[0].Q().toStdString();
    }
  }
}

// Four rules are set up and two remain: "Own" is left out as the rule being edited and "Needed"
// because it has no script. The definition's own rule comes before the one on the field.
TEST(ScriptHolders, DefinitionScriptsAreListedInOrderWithoutTheEditedRule) {
  CScriptEditorProject project;
  Qel::CPtr<IRuleDef> own = project.AddScriptRule(project.head.Get(), "Own", "return true;");
  project.definition->GetRuleDefs()->Add("Whole", RuleTypeScript);
  project.AddScriptRule(project.net.Get(), "On net", "return 1;");
  project.net->GetRuleDefs()->Add("Needed", RuleTypeRequired);  // no script: not listed
  CScriptHolders holders;
  holders.push_back(nullptr);  // replaced, not appended to
  AddDefinitionScriptHolders(project.definition.Get(), own.Get(), holders);
  QStringList captions;
  for (const auto& holder : holders) {
    EXPECT_TRUE(holder->IsReadOnly());
    EXPECT_EQ(holder->GetContext(), SC_Rule);
    captions << holder->GetCaption().Q();
  }
  ASSERT_EQ(captions.size(), 2) << captions.join('|').toStdString();
  EXPECT_TRUE(captions[0].contains("Whole"));
  // The caption must carry the rule, the field and the definition. The comparison is
  // case-sensitive, so "Net" cannot be satisfied by the "net" in "On net".
  EXPECT_TRUE(captions[1].contains("On net") && captions[1].contains("Net") && captions[1].contains("Invoice"));
  EXPECT_EQ(holders[1]->GetText().Q(), "return 1;");
}

// Follows an edit through its stations: the source editor, the holder, the copy of the rule's
// script, and the rule itself. Save moves the text as far as the copy, and StoreRuleScript takes
// it from there to the rule that CheckRules runs.
TEST(ScriptEditor, ARuleScriptWrittenCheckedAndSavedIsWhatTheRuleCheckRuns) {
  CScriptEditorProject project;
  Qel::CPtr<IRuleDef> rule = project.AddScriptRule(project.head.Get(), "Limits", "return true;");
  Qel::CPtr<IScript> script = CreateRuleScriptCopy(rule.Get());
  EXPECT_EQ(script->GetLanguage().Q(), "JScript");
  CScriptHolders holders;
  AddDefinitionScriptHolders(project.definition.Get(), rule.Get(), holders);
  // The edited script goes in front because the editor opens on the first holder. The insertion
  // has to follow AddDefinitionScriptHolders, which replaces what the list held before.
  holders.insert(holders.begin(), std::make_unique<CScriptHolder>(script.Get(), "Limits", SC_Rule, false));
  CScriptEditorWindow window(holders);
  CScriptEditor& editor = window.editor;
  EXPECT_EQ(editor.GetSourceEditor()->GetText().Q(), "return true;");

  // A mistake on the second line: Check names it, Save refuses and keeps the dialog and the rule as they were.
  window.Replace("var n = Document.Field('Net').Value;\nreturn n <= * Document.Field('Total').Value;");
  EXPECT_TRUE(editor.IsModified());
  // Moves the caret away from the error, so that its position afterwards shows that the check
  // moved it.
  editor.GetSourceEditor()->MoveCaret(0, 0);
  editor.OnCheck();
  ASSERT_EQ(window.Shown().size(), 1);
  // In "return n <= * Document" the '*' is the 13th character, counted from 1.
  EXPECT_TRUE(window.Shown()[0].startsWith("Line 2, column 13")) << window.Shown()[0].toStdString();
  // The caret waits where the message points: at the '*' the parser stopped at.
  EXPECT_EQ(editor.GetSourceEditor()->GetCaretLine(), 2);
  EXPECT_EQ(editor.GetSourceEditor()->GetCaretColumn(), 13);
  // Save runs the check again, which is why a second message appears, and it stops before anything
  // reaches the script copy.
  editor.OnSave();
  EXPECT_EQ(window.Shown().size(), 2);
  EXPECT_FALSE(editor.IsSaved());
  EXPECT_EQ(script->GetText().Q(), "return true;");

  window.Replace("var n = Document.Field('Net').Value;\nreturn n <= Document.Field('Total').Value;");
  editor.OnCheck();
  EXPECT_EQ(window.Shown().size(), 3);
  // A check that passes reports that too, so this is the third message and not silence.
  EXPECT_EQ(window.Shown()[2], Qel::GetMessageText("MSG_RUL_SCRIPT_CHECK_PASSED").Q());
  editor.OnSave();
  EXPECT_TRUE(editor.IsSaved());
  EXPECT_FALSE(editor.IsModified());
  // The text was inserted with a bare line feed; the saved script has carriage return and line
  // feed.
  EXPECT_EQ(script->GetText().Q(),
            "var n = Document.Field('Net').Value;\r\nreturn n <= Document.Field('Total').Value;");
  // Until this call the rule still has its old script, and CheckRules below would find nothing
  // wrong with "return true;".
  StoreRuleScript(rule.Get(), script.Get());

  // With Net 200 and Total 100 the script evaluates 200 <= 100, returns false, and the rule fails.
  // Raising Total to 300 makes it 200 <= 300, which is true.
  project.document->SetFieldValue(project.net->GetId(), "200", 0, true, {});
  project.document->SetFieldValue(project.total->GetId(), "100", 0, true, {});
  project.document->CheckRules();
  Qel::CPtr<IRuleErrors> errors = project.document->GetRuleErrors();
  ASSERT_EQ(errors->GetCount(), 1);
  EXPECT_EQ(errors->GetAt(0)->GetRuleName().Q(), "Limits");
  EXPECT_EQ(errors->GetAt(0)->GetKind(), REK_RuleFailed);
  project.document->SetFieldValue(project.total->GetId(), "300", 0, true, {});
  // A new check replaces the errors of the one before, so the earlier failure is gone once the
  // values fit.
  project.document->CheckRules();
  EXPECT_EQ(project.document->GetRuleErrors()->GetCount(), 0);
}

// The rule testing view runs the saved edit of the rule on the test document through the engine's rule check, never
// an edit that fails its check, and leaves the rule and the document's errors alone; Check reruns it and closing
// goes back to the source first.
TEST(ScriptEditor, TheRuleTestingViewRunsTheSavedEditOnTheTestDocument) {
  CScriptEditorProject project;
  Qel::CPtr<IRuleDef> rule = project.AddScriptRule(project.head.Get(), "Limits", "return true;");
  // Kept to prove at the end that testing has not written to the rule.
  const QString stored = rule->GetSettingsText();
  project.document->SetFieldValue(project.net->GetId(), "200", 0, true, {});
  project.document->SetFieldValue(project.total->GetId(), "100", 0, true, {});
  Qel::CPtr<IScript> script = CreateRuleScriptCopy(rule.Get());
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(script.Get(), "Limits", SC_Rule, false));
  // The rule and the document to test it on. Passing this context to the editor is what makes the
  // rule testing view available.
  const CRuleTestingContext testing{rule, project.document};
  CScriptEditorWindow window(holders, &testing);
  CScriptEditor& editor = window.editor;
  QWidget* testButton = editor.GetDlgItem(CScriptEditor::ID_RULE_TESTING_VIEW);
  ASSERT_TRUE(testButton);
  // isHidden reports whether the widget itself was hidden, so the answer does not depend on the
  // state of its parents.
  EXPECT_FALSE(testButton->isHidden());

  // Asking for the view checks the script first. This text does not parse, so a message appears
  // and the source stays in front.
  window.Replace("return (;");
  editor.ShowRuleTestingView();
  EXPECT_FALSE(editor.IsRuleTestingViewShown()) << "a script that fails its check is never run";
  EXPECT_EQ(window.Shown().size(), 1);

  // Net 200 is greater than Total 100, so Rule.Fail is reached even though the script ends with
  // "return true;". Once Total is 300 the condition is false and the script just returns true.
  window.Replace("if (Document.Field('Net').Value > Document.Field('Total').Value) Rule.Fail('over');\nreturn true;");
  editor.ShowRuleTestingView();
  ASSERT_TRUE(editor.IsRuleTestingViewShown());
  EXPECT_TRUE(editor.GetSourceEditor()->GetSafeHwnd()->isHidden());
  // Builds the heading from the message id and the document's name, so the test does not depend on
  // the wording.
  const QString heading = Qel::CError("MSG_RUL_RULE_TEST_DOCUMENT", {"First"}).GetMessageText().Q();
  QStringList lines = editor.GetRuleTestLines();
  ASSERT_EQ(lines.size(), 2) << lines.join('|').toStdString();
  EXPECT_EQ(lines[0], heading);
  EXPECT_TRUE(lines[1].contains("over")) << lines[1].toStdString();
  // Refreshes the enabled states before they are read. While results are shown, another script
  // cannot be chosen and the test button is disabled.
  editor.DoUpdateUI();
  EXPECT_FALSE(editor.GetDlgItem(CScriptEditor::IDC_SCRIPT_BOX)->isEnabled());
  EXPECT_FALSE(testButton->isEnabled());

  // Check reruns the test on the document as it is now.
  project.document->SetFieldValue(project.total->GetId(), "300", 0, true, {});
  editor.OnCheck();
  EXPECT_EQ(editor.GetRuleTestLines(), (QStringList{heading, Qel::GetMessageText("MSG_RUL_RULE_TEST_PASSED").Q()}));
  EXPECT_EQ(rule->GetSettingsText(), stored) << "the rule gets the script only when the caller stores it";
  // The first run failed, yet the document has no rule error: the results are kept in the view.
  EXPECT_EQ(project.document->GetRuleErrors()->GetCount(), 0);

  // The first Cancel only leaves the testing view. The window stays open with the source visible
  // again, and IsSaved is already true because showing the view saved the edit; this test never
  // calls OnSave.
  editor.OnCancel();
  EXPECT_TRUE(editor.IsWindow());
  EXPECT_FALSE(editor.IsRuleTestingViewShown());
  EXPECT_FALSE(editor.GetSourceEditor()->GetSafeHwnd()->isHidden());
  EXPECT_TRUE(editor.IsSaved());
}

// No testing context is passed, so the buttons for switching between the two views are both
// hidden.
TEST(ScriptEditor, WithoutATestDocumentThereIsNoRuleTestingView) {
  RegisterEngineClasses();
  Qel::CPtr<IScript> script = ScriptEditorTestScript("return 1;");
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(script.Get(), "First", SC_Rule, false));
  CScriptEditorWindow window(holders);
  EXPECT_TRUE(window.editor.GetDlgItem(CScriptEditor::ID_RULE_TESTING_VIEW)->isHidden());
  EXPECT_TRUE(window.editor.GetDlgItem(CScriptEditor::ID_SOURCE_VIEW)->isHidden());
}

TEST(ScriptEditor, TheTextHasTheKeysFromTheStartAndReturnStartsALine) {
  CScriptEditorProject project;
  Qel::CPtr<IRuleDef> rule = project.AddScriptRule(project.head.Get(), "Limits", "");
  Qel::CPtr<IScript> script = CreateRuleScriptCopy(rule.Get());
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(script.Get(), "Limits", SC_Rule, false));
  CScriptEditorWindow window(holders);
  // Asks the window which child holds its focus, which works even if the window system has not
  // made the window active.
  QWidget* focus = window.editor.GetSafeHwnd()->focusWidget();
  ASSERT_NE(focus, nullptr);
  EXPECT_EQ(focus, window.editor.GetSourceEditor()->GetSafeHwnd());
  QTest::keyClicks(focus, "ab");
  // Return must reach the text as a line break. In a dialog it could instead press a default
  // button, which would show a message or close the window.
  QTest::keyClick(focus, Qt::Key_Return);
  QTest::keyClicks(focus, "c");
  // Carriage returns are removed so that the comparison looks at the line break and not at its
  // form.
  EXPECT_EQ(QString(window.editor.GetSourceEditor()->GetText().Q()).remove('\r'), "ab\nc");
  EXPECT_TRUE(window.Shown().isEmpty()) << "Return pressed no button of the window";
  EXPECT_TRUE(window.editor.IsWindow());
}

// Two editable scripts and one read-only reference share the editor. Save checks the editable ones
// before writing any of them, so a mistake in one also holds back the others.
TEST(ScriptEditor, SaveSwitchesToTheFirstFailingScriptAndTheCloseQuestionDecides) {
  RegisterEngineClasses();
  Qel::CPtr<IScript> first = ScriptEditorTestScript("return 1;"), second = ScriptEditorTestScript("return 2;");
  Qel::CPtr<IScript> other = ScriptEditorTestScript("return 3;");
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(first.Get(), "First", SC_BatchCheck, false));
  holders.push_back(std::make_unique<CScriptHolder>(second.Get(), "Second", SC_PostExport, false));
  holders.push_back(std::make_unique<CConstScriptHolder>(other.Get(), "Reference", SC_Rule));
  CScriptEditorWindow window(holders);
  CScriptEditor& editor = window.editor;
  auto* scriptBox = qobject_cast<QComboBox*>(editor.GetDlgItem(CScriptEditor::IDC_SCRIPT_BOX));
  ASSERT_TRUE(scriptBox);
  EXPECT_EQ(scriptBox->count(), 3);

  // Leaves a broken edit in the second script and saves from the first. The edit must survive the
  // switch between holders for Save to find it.
  editor.SelectHolder(1);
  window.Replace("return (;");
  editor.SelectHolder(0);
  window.Replace("return 10;");
  editor.OnSave();
  EXPECT_EQ(editor.GetCurrentHolder(), 1) << "Save shows the failing script";
  EXPECT_EQ(scriptBox->currentIndex(), 1);
  EXPECT_EQ(first->GetText().Q(), "return 1;") << "nothing is saved while one script fails";

  // The reference copy is shown read-only and its language cannot change.
  editor.SelectHolder(2);
  editor.DoUpdateUI();
  EXPECT_TRUE(editor.GetSourceEditor()->IsReadOnly());
  EXPECT_FALSE(editor.GetDlgItem(CScriptEditor::IDC_LANGUAGE_BOX)->isEnabled());

  // Closing: Cancel stays; Yes with a failing script stays on it; No discards.
  window.messages.PushAnswer(Qel::IDCANCEL);
  editor.OnCancel();
  EXPECT_TRUE(editor.IsWindow());
  window.messages.PushAnswer(Qel::IDYES);
  // Yes tries to save, and the check fails again. The editor was on the reference script at index
  // 2, so ending at index 1 shows that it moved to the failing one.
  editor.OnCancel();
  EXPECT_TRUE(editor.IsWindow());
  EXPECT_EQ(editor.GetCurrentHolder(), 1);
  window.messages.PushAnswer(Qel::IDNO);
  editor.OnCancel();
  EXPECT_FALSE(editor.IsSaved());
  // Makes sure the window is gone before the holders are read. The first one had "return 10;"
  // typed into it and must now show the script's "return 1;".
  if (editor.IsWindow()) editor.DestroyWindow();
  EXPECT_EQ(holders[0]->GetText().Q(), "return 1;") << "unsaved edits leave the holders with the window";
  EXPECT_EQ(second->GetText().Q(), "return 2;");
}

// The page works on its own copy of the switch and the script. The test changes that copy, applies
// the sheet, and then closes and reopens the project to see that both were stored.
TEST(ProjectBatchCheckPage, TheSwitchAndTheScriptReachTheProjectWhenTheSheetAppliesAndStay) {
  CScriptEditorProject project;
  RegisterSettingsPages();
  Qel::CScriptedMessageHandler messages;
  Qel::CMessageHandlerSwitcher switcher(&messages);
  // Looks the stage up from the project on each call instead of keeping a pointer, so it shows
  // what the project holds at that moment and still works after the project has been reopened.
  auto stage = [&] {
    return GetBatchTypeStages(GetDefaultBatchType(project.workspace->GetProjectProperties().Get()).Get())
        ->GetStage(BSK_BatchCheck);
  };
  EXPECT_FALSE(stage()->IsEnabled());
  EXPECT_EQ(stage()->GetScript()->GetText().Q(), "");
  // The lookup can answer null, as it does for this number, so a result for an arbitrary stage has
  // to be checked before use.
  EXPECT_EQ(GetBatchTypeStages(GetDefaultBatchType(project.workspace->GetProjectProperties().Get()).Get())->GetStage(7),
            nullptr);

  QWidget host;
  CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(project.workspace.Get())}, false,
                        project.workspace->GetUndoStack().Get());
  // Finds the page by name, so the test does not rely on its place in the sheet. The index stays
  // -1 if no page matches, and the assertion after the loop stops the test.
  int index = -1;
  for (int i = 0; i < sheet.GetPageCount(); ++i)
    if (sheet.GetSettingsPage(i)->GetName().Q() == "IDD_SH_PROP_PROJECT_BATCHCHECK") index = i;
  ASSERT_GE(index, 0) << "the project's properties show the page";
  ASSERT_TRUE(sheet.Create(&host));
  // The page is made active before its controls are used.
  ASSERT_TRUE(sheet.SetActivePage(index));
  auto* page = dynamic_cast<CProjectBatchCheckPage*>(sheet.GetSettingsPage(index));
  ASSERT_TRUE(page);
  EXPECT_FALSE(page->IsBatchCheckEnabled());
  page->CheckDlgButton(CProjectBatchCheckPage::IDC_BATCH_CHECK, Wex::BST_CHECKED);
  EXPECT_TRUE(page->IsBatchCheckEnabled());
  // What the script editor saves goes into the page's copy; the project sees it only when the sheet applies.
  page->GetScript()->SetText("return Batch.Documents.Count > 0;");
  EXPECT_FALSE(stage()->IsEnabled());
  // Applying is the step that carries both the switch and the script into the project.
  ASSERT_TRUE(sheet.ApplyChanges());
  EXPECT_TRUE(stage()->IsEnabled());
  EXPECT_EQ(stage()->GetScript()->GetText().Q(), "return Batch.Documents.Count > 0;");
  EXPECT_EQ(stage()->GetScript()->GetLanguage().Q(), "JScript");
  sheet.DestroyWindow();

  // The path is read while the project is open, because it is needed to open it again.
  const QString path = project.workspace->GetPath().Q();
  // Same release order as in the fixture's destructor: nothing may still refer into the project
  // when it closes. That destructor later closes the reopened project.
  project.document = nullptr;
  project.batch = nullptr;
  project.net = project.total = project.head = nullptr;
  project.definition = nullptr;
  project.workspace->CloseProject();
  project.workspace->OpenProject(path);
  EXPECT_TRUE(stage()->IsEnabled());
  EXPECT_EQ(stage()->GetScript()->GetText().Q(), "return Batch.Documents.Count > 0;");
  EXPECT_TRUE(messages.Records().empty());
}

// Closes the editor once and opens a second one over the same holders; the size must carry over
// from the first window to the next.
TEST(ScriptEditor, ReopensWhereItWasClosed) {
  RegisterEngineClasses();
  Qel::CPtr<IScript> script = ScriptEditorTestScript("return 1;");
  CScriptHolders holders;
  holders.push_back(std::make_unique<CScriptHolder>(script.Get(), "Only", SC_BatchCheck, false));
  QRect closedAt;
  {
    CScriptEditorWindow window(holders);
    window.editor.GetSafeHwnd()->setGeometry(QRect(40, 50, 640, 420));
    // Reads the geometry back instead of reusing the requested rectangle, since the window may not
    // have taken exactly that size.
    closedAt = window.editor.GetSafeHwnd()->geometry();
    window.editor.OnCancel();  // nothing changed: no question
    EXPECT_TRUE(window.messages.Records().empty());
  }
  CScriptEditorWindow again(holders);
  // Compares the size alone; the position is not covered here.
  EXPECT_EQ(again.editor.GetSafeHwnd()->geometry().size(), closedAt.size());
}

}  // namespace QV_FILE_NS
