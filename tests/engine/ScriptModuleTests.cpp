// A definition's script modules on a project file: rule scripts call what the "Rules" module declares, errors in
// the module name it with the module's own line, the modules are kept when the project opens again, and writing
// one is an undoable change of the definition.

#include "EngineRules.h"
#include "EngineScripts.h"
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using EngineTest::CProjectFixture;

namespace {

// Builds one definition with a number field and one document holding 250 there, so tests can write
// script units, add a script rule and read back the errors a rule check leaves. Unit text and rule
// go in first, then the check runs, then the errors are read. The pointers to definition and
// document are plain members: the reopening test clears them before closing the project and
// fetches the definition anew, after which the unit lookup works again.
struct CScriptModuleFixture : CProjectFixture {
  CScriptModuleFixture() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Order");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // The field needs a parent section. An existing first section is reused, and one is created
    // when the new definition has none.
    Qel::CPtr<ITemplateNode> section = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    amount = section->GetChildNodes()->CreateNode(TNT_Number, "Amount")->GetId();
    document = workspace->GetBatches()->AddNew("Batch")->GetDocuments()->AddNew("One");
    document->SetTemplate(definition.Get(), 0, 0);
    // 250 lies between the limits 100 and 1000 in the rule table, so the same document breaks one
    // rule and keeps the other.
    document->SetFieldValue(amount, "250", 0, true, {});
  }
  Qel::CPtr<IScriptUnit> Module(const char* name) {
    // Looked up from the current definition pointer on every call, so it also works after a test
    // has replaced that pointer.
    return Qel::CheckedCast<IScriptHost>(definition.Get())->GetScriptUnits()->FindByName(name);
  }
  void AddScriptRule(const QString& script) {
    Qel::CPtr<IRuleDef> rule = definition->GetRuleDefs()->Add("Limit", RuleTypeScript);
    CRuleSettings settings;
    settings.fields = QStringList{"Amount"};
    settings.script = script;
    SetRuleSettings(rule.Get(), settings);
  }
  QStringList CheckedErrors() {
    // The check has to run before the list is read, since the errors are its result.
    document->CheckRules();
    QStringList texts;
    Qel::CPtr<IRuleErrors> errors = document->GetRuleErrors();
    for (int i = 0; i < errors->GetCount(); ++i) texts << errors->GetAt(i)->GetText().Q();
    return texts;
  }

  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IDocument> document;
  int64_t amount = 0;
};

}  // namespace

TEST(ScriptModules, ADefinitionHasBothModulesEmptyAndFindsThemWithoutCase) {
  CScriptModuleFixture f;
  Qel::CPtr<IScriptUnits> units = Qel::CheckedCast<IScriptHost>(f.definition.Get())->GetScriptUnits();
  ASSERT_EQ(units->GetCount(), 2);
  EXPECT_EQ(units->GetAt(0)->GetName().Q(), "Rules");
  EXPECT_EQ(units->GetAt(1)->GetName().Q(), "Export");
  EXPECT_EQ(units->FindByName("rules")->GetName().Q(), "Rules");
  // An unknown name gives a null pointer; the lookup does not create a unit.
  EXPECT_FALSE(units->FindByName("Other"));
  EXPECT_TRUE(units->GetAt(0)->GetText().Q().isEmpty());
  EXPECT_EQ(units->GetAt(0)->GetLanguage().Q(), "JScript");
}

// Each case: the module, the rule's script, and the errors the check finds (a part of each text).
TEST(ScriptModules, ARuleScriptRunsWithTheRulesModule) {
  struct CCase {
    const char* name;
    QString module;
    QString script;
    QStringList expected;
  } cases[] = {
      {"module function keeps the rule",
       "function underLimit(v) {\n  return v < 1000;\n}",
       "return underLimit(Document.Field('Amount').Value);",
       {}},
      {"module function breaks the rule",
       "function underLimit(v) {\n  return v < 100;\n}",
       "return underLimit(Document.Field('Amount').Value);",
       {"Limit"}},
      {"no module: the name is unknown", "", "return underLimit(1);", {"rule \"Limit\" failed at line 1"}},
      {"the export module is not the rule's", "", "return exported(1);", {"failed at line 1"}},
      {"an error in the script counts its own lines",
       "var limit = 5;\n\n\n",
       "var a = 1;\nthrow new Error('own');",
       {"rule \"Limit\" failed at line 2", "own"}},
      {"an error thrown in the module names it",
       "function boom() {\n  throw new Error('deep');\n}",
       "boom();\nreturn true;",
       {"module \"Rules\" failed at line 2", "Limit", "deep"}},
      {"a syntax error in the module names it",
       "function broken( {\n}",
       "return true;",
       {"module \"Rules\" failed at line 2", "Limit"}},
      {"an unfinished module is not blamed on the script",
       "function open() {\n  return 1;\n",
       "return true;",
       {"module \"Rules\"", "Limit"}},
      {"a module that runs forever is stopped", "while (true) {}", "return true;", {"Limit", "ms"}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CScriptModuleFixture f;
    // Set before the check, so that the endless loop ends as an error and does not hang the test.
    SetScriptTimeLimit(f.document->GetBatch().Get(), 300);
    f.Module("Rules")->SetText(c.module);
    // Present in every case, so the failing call to exported shows that a rule script does not see
    // this module.
    f.Module("Export")->SetText("function exported(v) { return true; }");
    f.AddScriptRule(c.script);
    const QStringList errors = f.CheckedErrors();
    // However many parts are expected, they are sought in one single error. The assertion also
    // stops the test before errors[0] is read from an empty list.
    ASSERT_EQ(errors.size(), c.expected.isEmpty() ? 0 : 1) << errors.join('\n').toStdString();
    for (const QString& part : c.expected)
      EXPECT_TRUE(errors[0].contains(part)) << errors[0].toStdString() << " / " << part.toStdString();
  }
}

TEST(ScriptModules, AModuleCheckNamesTheModuleAndItsPlace) {
  CScriptModuleFixture f;
  Qel::CPtr<IScriptUnit> rules = f.Module("Rules");
  rules->SetText("function a() {\n  return 1 +* 2;\n}");
  Qel::CArray<Qel::CUnicodeString> errors, places;
  EXPECT_FALSE(rules->Check(errors, places));
  ASSERT_EQ(errors.GetSize(), 1);
  EXPECT_TRUE(errors[0].Q().contains("\"Rules\"")) << errors[0].Q().toStdString();
  // Line and column both count from 1: in "  return 1 +* 2;" the star is the 13th character.
  EXPECT_EQ(places[0].Q(), "2:13");
  rules->SetText("function a() { return 1; }");
  errors.RemoveAll();
  places.RemoveAll();
  EXPECT_TRUE(rules->Check(errors, places));
}

TEST(ScriptModules, ModulesAreKeptWhenTheProjectOpensAgainAndAWriteIsUndone) {
  CScriptModuleFixture f;
  f.Module("Rules")->SetText("function r() { return 1; }");
  f.Module("Export")->SetText("function e() { return 2; }");
  f.Module("Export")->SetLanguage("VBScript");
  // One step takes back the last write, the language, while the text written just before it stays,
  // so the two setters are separate undo steps.
  f.definition->GetUndoStack()->Undo();
  EXPECT_EQ(f.Module("Export")->GetLanguage().Q(), "JScript");
  EXPECT_EQ(f.Module("Export")->GetText().Q(), "function e() { return 2; }");

  // The path is read while the project is still open, because it is needed to open it again.
  const QString path = f.workspace->GetPath();
  f.definition = nullptr;
  f.document = nullptr;
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  f.definition = f.workspace->GetDocumentDefinitions()->GetAt(0);
  EXPECT_EQ(f.Module("Rules")->GetText().Q(), "function r() { return 1; }");
  EXPECT_EQ(f.Module("Export")->GetText().Q(), "function e() { return 2; }");
}

}  // namespace QV_FILE_NS
