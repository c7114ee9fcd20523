// Rules on documents of a project file: each rule type on values that keep it, break it, are empty or of the wrong
// type; errors stored on the right nodes and back after reopening; undo of a value bringing its errors back; scripts
// reading fields, custom actions, syntax checks, the time limit and what a script cannot reach.

#include "EngineRules.h"
#include "EngineScripts.h"
#include "EngineTestSupport.h"
#include "QelError.h"
#include "scripting/ScriptEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>
#include <tuple>

namespace QV_FILE_NS {

using namespace FormsController;
using EngineTest::CProjectFixture;

namespace {

// Writes down each notification as a word in the order of arrival, so a test can compare the whole
// sequence at once and would see an extra or a missing call.
class CRuleErrorSink : public ICollectionNotifySink<IRuleError> {
public:
  void OnCollectionChanged(Qel::IObject*, const CElements*, const CElements*, const CElements*) override {
    calls << "changed";
  }
  void OnCollectionReset(Qel::IObject*) override { calls << "reset"; }
  QStringList calls;
};

// A project with one definition and one batch, built so that each data type has a field: three
// texts, two dates, three numbers, and a table with a number column. Tests name fields by their
// text; ids turns a name into the field's id, which is what the document and the template nodes
// are asked by. The ids still serve after the project is closed and opened again, when the object
// references have to be fetched anew.
struct CRulesFixture : CProjectFixture {
  CRulesFixture() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A section the new definition already has is used, and one is created if there is none.
    // Either way the fields sit in the section at index 0, which is where Node looks for them.
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    Qel::CPtr<ITemplateNodes> fields = head->GetChildNodes();
    // Wrapping one side in QString makes this a comparison of characters; two plain char pointers
    // would be compared by address.
    for (const char* text : {"Customer", "Code", "Country", "Due", "Paid"})
      ids[text] =
          fields->CreateNode(text == QString("Due") || text == QString("Paid") ? TNT_Date : TNT_Text, text)->GetId();
    // Dates are read in German (dd.MM.yy).
    for (const char* date : {"Due", "Paid"}) fields->FindByName(date)->SetRecognitionLanguages({0x0407});
    for (const char* number : {"Net", "Tax", "Total"}) ids[number] = fields->CreateNode(TNT_Number, number)->GetId();
    Qel::CPtr<ITemplateNode> items = fields->CreateNode(TNT_Table, "Items");
    // Price belongs to the table and not to the section, so ids knows it but Node, which searches
    // the section's direct children, does not find it.
    ids["Price"] = items->GetChildNodes()->CreateNode(TNT_Number, "Price")->GetId();
    batch = workspace->GetBatches()->AddNew("Monday");
    document = NewDocument("First");
  }
  // The definition is set at once because a document without one has no fields to fill and is
  // passed over by the checks.
  Qel::CPtr<IDocument> NewDocument(const QString& name) {
    Qel::CPtr<IDocument> d = batch->GetDocuments()->AddNew(name);
    d->SetTemplate(definition.Get(), 0, 0);
    return d;
  }
  // Adds the rule to the definition, or to a single field when owner is given. Rules are checked
  // in the order they were added, so the order of AddRule calls fixes the order of the lines that
  // Errors returns.
  Qel::CPtr<IRuleDef> AddRule(const QString& name, const char* type, const CRuleSettings& settings,
                              ITemplateNode* owner = nullptr) {
    Qel::CPtr<IRuleDefs> rules = owner ? owner->GetRuleDefs() : definition->GetRuleDefs();
    Qel::CPtr<IRuleDef> rule = rules->Add(name, type);
    SetRuleSettings(rule.Get(), settings);
    return rule;
  }
  // The lookup uses at(), which throws for a misspelt field name, where operator[] would quietly
  // add an id of 0 and write to no known field.
  void Set(IDocument* d, const QString& field, const QString& text) {
    d->SetFieldValue(ids.at(field), text, 0, true, {});
  }
  // Walks from the root to the first section and compares the names of its direct children. An
  // unknown name is reported as a test failure and gives null.
  Qel::CPtr<IDocumentNode> Node(IDocument* d, const QString& name) {
    Qel::CPtr<IDocumentNodes> sections = d->GetRootNode()->GetChildren();
    Qel::CPtr<IDocumentNodes> fields = sections->GetAt(0)->GetChildren();
    for (int i = 0; i < fields->GetCount(); ++i)
      if (fields->GetAt(i)->GetName().Q() == name) return fields->GetAt(i);
    ADD_FAILURE() << name.toStdString();
    return nullptr;
  }
  // The errors as "E|W:target:text" lines.
  static QStringList Errors(IDocument* d) {
    // An error without a target gets "-" in the middle, as in "E:-:text"; that is the form of a
    // script that failed to run and of Rule.Warn called with a text alone. The lines keep the
    // order of the stored errors.
    QStringList lines;
    Qel::CPtr<IRuleErrors> errors = d->GetRuleErrors();
    for (int i = 0; i < errors->GetCount(); ++i) {
      Qel::CPtr<IRuleError> e = errors->GetAt(i);
      const Qel::CPtr<IDocumentNode> target = e->GetTarget();
      lines << QString("%1:%2:%3")
                   .arg(e->IsError() ? "E" : "W", target ? target->GetName().Q() : QString("-"), e->GetText().Q());
    }
    return lines;
  }

  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
  std::map<QString, int64_t> ids;
};

// The order of the names carries meaning. A sum takes the first as the total and the others as its
// parts, a comparison takes the first as the left side, and a script that returns false has its
// error put on the first. Settings not named here keep their defaults.
CRuleSettings Fields(QStringList fields, QString message = {}) {
  CRuleSettings s;
  s.fields = std::move(fields);
  s.message = std::move(message);
  return s;
}

// Runs a table of cases, each with a new document and a single rule that is removed at the end of
// its round. A document is therefore judged by its own case's rule alone, and one error at most
// can be expected.
TEST(RuleTypes, EachTypeOnValuesThatKeepBreakAreEmptyOrOfTheWrongType) {
  CRulesFixture f;
  struct CCase {
    const char* what;
    const char* type;
    CRuleSettings settings;
    std::vector<std::pair<QString, QString>> values;
    QString expected;  // "" none, else "E|W:target"
  };
  // Reads as Net < Total: 100 against 119 holds, 200 against 119 breaks and marks Net, the left
  // side. With Total empty there is nothing to compare and no error, while "abc" in a number field
  // is an error of that field.
  CRuleSettings less = Fields({"Net", "Total"});
  less.op = "<";
  // Reads as Due >= Paid, with both texts taken as day.month.year: 01.03.24 is not before 01.02.24
  // and holds, 01.01.24 is before it and breaks.
  CRuleSettings dates = Fields({"Due", "Paid"});
  dates.op = ">=";
  // Luhn doubles every second digit from the right and takes 9 off results above 9. For
  // 79927398713 the sum is 3+2+7+7+9+6+7+4+9+9+7 = 70, a multiple of 10, so it is right; ending in
  // 0 the sum is 67 and it is wrong. The blanks in "7992 7398 713" do not count, but a letter as
  // in "79A27" is an error.
  CRuleSettings luhn = Fields({"Code"});
  luhn.algorithm = "luhn";
  // With the weights 10 down to 1 of an ISBN-10, 0-8044-2957 gives 72+28+24+10+36+15+14 = 199. X
  // stands for 10 and makes it 209 = 19 * 11, which is right; a 5 at the end makes it 204, which
  // 11 does not divide.
  CRuleSettings mod11 = Fields({"Code"});
  mod11.algorithm = "mod11";
  // The list is matched with case, so "de" is not in it; the copy below differs in ignoreCase
  // alone and accepts the same value.
  CRuleSettings list = Fields({"Country"});
  list.items = {"DE", "FR"};
  CRuleSettings listCase = list;
  listCase.ignoreCase = true;
  CRuleSettings warning = Fields({"Customer"});
  warning.isError = false;
  // The script compares numbers with ===, so it holds for 100 + 19 against 119. For 118 it returns
  // false, and the error lands on Net, the first field in the settings, although the total is what
  // differs.
  CRuleSettings script = Fields({"Net", "Tax", "Total"});
  script.script =
      "var n = Document.Field('Net').Value, t = Document.Field('Tax').Value, s = Document.Field('Total').Value;\n"
      "return n + t === s;";
  // One field and a fixed value: Country is compared with "DE" instead of with a second field, and
  // the operator is left at its default. "FR" breaks it.
  CRuleSettings constant = Fields({"Country"});
  constant.value = "DE";
  // The condition is a script expression evaluated before the rule applies. Customer stays empty
  // in both cases: with Country "FR" the condition is false and nothing is reported, with "DE" the
  // missing value becomes an error.
  CRuleSettings conditional = Fields({"Customer"});
  conditional.condition = "Document.Field('Country').Text === 'DE'";
  const CCase cases[] = {
      {"required, filled", RuleTypeRequired, Fields({"Customer"}), {{"Customer", "Acme"}}, ""},
      {"required, empty", RuleTypeRequired, Fields({"Customer"}), {}, "E:Customer"},
      {"required as a warning", RuleTypeRequired, warning, {}, "W:Customer"},
      {"required only where the condition holds", RuleTypeRequired, conditional, {{"Country", "FR"}}, ""},
      {"required where the condition holds", RuleTypeRequired, conditional, {{"Country", "DE"}}, "E:Customer"},
      {"compare, holds", RuleTypeCompare, less, {{"Net", "100"}, {"Total", "119"}}, ""},
      {"compare, breaks", RuleTypeCompare, less, {{"Net", "200"}, {"Total", "119"}}, "E:Net"},
      {"compare, one empty", RuleTypeCompare, less, {{"Net", "200"}}, ""},
      {"compare, not a number", RuleTypeCompare, less, {{"Net", "abc"}, {"Total", "119"}}, "E:Net"},
      {"compare with a value", RuleTypeCompare, constant, {{"Country", "FR"}}, "E:Country"},
      {"compare dates", RuleTypeCompare, dates, {{"Due", "01.03.24"}, {"Paid", "01.02.24"}}, ""},
      {"compare dates, breaks", RuleTypeCompare, dates, {{"Due", "01.01.24"}, {"Paid", "01.02.24"}}, "E:Due"},
      {"compare, not a date", RuleTypeCompare, dates, {{"Due", "soon"}, {"Paid", "01.02.24"}}, "E:Due"},
      {"sum, holds",
       RuleTypeSum,
       Fields({"Total", "Net", "Tax"}),
       {{"Net", "100"}, {"Tax", "19"}, {"Total", "119"}},
       ""},
      {"sum, breaks",
       RuleTypeSum,
       Fields({"Total", "Net", "Tax"}),
       {{"Net", "100"}, {"Tax", "19"}, {"Total", "120"}},
       "E:Total"},
      {"sum, total empty", RuleTypeSum, Fields({"Total", "Net", "Tax"}), {{"Net", "100"}}, ""},
      {"sum, a part not a number",
       RuleTypeSum,
       Fields({"Total", "Net", "Tax"}),
       {{"Net", "x"}, {"Tax", "19"}, {"Total", "119"}},
       "E:Net"},
      {"luhn, right", RuleTypeCheckDigit, luhn, {{"Code", "7992 7398 713"}}, ""},
      {"luhn, wrong", RuleTypeCheckDigit, luhn, {{"Code", "79927398710"}}, "E:Code"},
      {"luhn, not digits", RuleTypeCheckDigit, luhn, {{"Code", "79A27"}}, "E:Code"},
      {"luhn, empty", RuleTypeCheckDigit, luhn, {}, ""},
      {"mod 11 with X", RuleTypeCheckDigit, mod11, {{"Code", "0-8044-2957-X"}}, ""},
      {"mod 11, wrong", RuleTypeCheckDigit, mod11, {{"Code", "0-8044-2957-5"}}, "E:Code"},
      {"list, in it", RuleTypeList, list, {{"Country", "DE"}}, ""},
      {"list, not in it", RuleTypeList, list, {{"Country", "de"}}, "E:Country"},
      {"list without case", RuleTypeList, listCase, {{"Country", "de"}}, ""},
      {"list, empty", RuleTypeList, list, {}, ""},
      {"script reading three fields, holds",
       RuleTypeScript,
       script,
       {{"Net", "100"}, {"Tax", "19"}, {"Total", "119"}},
       ""},
      {"script reading three fields, breaks",
       RuleTypeScript,
       script,
       {{"Net", "100"}, {"Tax", "19"}, {"Total", "118"}},
       "E:Net"},
  };
  int index = 0;
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    Qel::CPtr<IDocument> d = f.NewDocument(QString("Case %1").arg(index++));
    // The values are written before the rule exists, so what Errors finds comes from the one
    // CheckRules below.
    for (const auto& [field, text] : c.values) f.Set(d.Get(), field, text);
    Qel::CPtr<IRuleDef> rule = f.AddRule(c.what, c.type, c.settings);
    d->CheckRules();
    const QStringList errors = CRulesFixture::Errors(d.Get());
    if (c.expected.isEmpty()) {
      EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
      EXPECT_FALSE(d->HasRuleErrors());
      EXPECT_FALSE(d->HasRuleWarnings());
    } else {
      // ASSERT and not EXPECT, since the next line reads errors[0], which must exist.
      ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
      // The added colon makes the target match as a whole name: "E:Net:" would not accept a field
      // whose name merely begins with Net.
      EXPECT_TRUE(errors[0].startsWith(c.expected + ":")) << errors[0].toStdString();
      // Errors and warnings have separate flags; a case expecting "W:Customer" must leave
      // HasRuleErrors false, and the reverse.
      EXPECT_EQ(d->HasRuleErrors(), c.expected.startsWith('E'));
      EXPECT_EQ(d->HasRuleWarnings(), c.expected.startsWith('W'));
      EXPECT_TRUE(d->GetRuleErrors()->GetAt(0)->GetRuleName().Q() == c.what);
    }
    // Left in place, this rule would also judge the next case's document and spoil its count of
    // errors.
    f.definition->GetRuleDefs()->Remove(rule.Get());
  }
}

TEST(RuleErrors, StoredOnTheirNodesWithReferencesAndKeptWhenTheProjectOpensAgain) {
  CRulesFixture f;
  f.AddRule("Total is the sum", RuleTypeSum, Fields({"Total", "Net", "Tax"}, "Total and parts differ"));
  f.Set(f.document.Get(), "Net", "100");
  f.Set(f.document.Get(), "Tax", "19");
  f.Set(f.document.Get(), "Total", "120");
  auto sink = Qel::MakeObject<CRuleErrorSink>();
  Qel::CPtr<IRuleErrors> errors = f.document->GetRuleErrors();
  // The sink listens during the check and no longer, so the list compared below belongs to this
  // one CheckRules: a check replaces the errors as a whole and announces that with a single reset.
  errors->Advise(sink.Get(), 0);
  f.document->CheckRules();
  errors->Unadvise(sink.Get());
  EXPECT_EQ(sink->calls, QStringList{"reset"});
  ASSERT_EQ(errors->GetCount(), 1);
  Qel::CPtr<IRuleError> error = errors->GetAt(0);
  EXPECT_EQ(error->GetKind(), REK_RuleFailed);
  EXPECT_EQ(error->GetText().Q(), "Total and parts differ");
  QStringList references;
  for (const Qel::CPtr<IDocumentNode>& node : error->GetReferences()) references << node->GetName().Q();
  // The references follow the order of the rule's fields, total first, and include the parts,
  // while the error's target is the total alone.
  EXPECT_EQ(references, (QStringList{"Total", "Net", "Tax"}));
  EXPECT_TRUE(f.Node(f.document.Get(), "Total")->HasRuleErrors());
  EXPECT_FALSE(f.Node(f.document.Get(), "Customer")->HasRuleErrors());

  // The path has to be read before closing, as the project is opened again from it.
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  Qel::CPtr<IDocument> again = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
  EXPECT_TRUE(again->HasRuleErrors());
  // Nothing has been checked since the project was opened, so text, target and flags seen here
  // were read from the file.
  EXPECT_EQ(CRulesFixture::Errors(again.Get()), QStringList{"E:Total:Total and parts differ"});
  EXPECT_TRUE(f.Node(again.Get(), "Total")->HasRuleErrors());

  // Put right, the check leaves nothing behind.
  again->SetFieldValue(f.ids.at("Total"), "119", 0, true, {});
  // 100 + 19 now equals 119. The check has to take away the earlier error as well as add none,
  // both on the document and on the node.
  again->CheckRules();
  EXPECT_FALSE(again->HasRuleErrors());
  EXPECT_EQ(again->GetRuleErrors()->GetCount(), 0);
  EXPECT_FALSE(f.Node(again.Get(), "Total")->HasRuleErrors());
}

TEST(RuleErrors, AnEditThroughTheTreeAndItsUndoClearAndRestoreTheErrors) {
  CRulesFixture f;
  Qel::CPtr<ITemplateNode> customer =
      f.definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->FindByName("Customer");
  // The settings name no field; a rule owned by a field applies to that field, so the error comes
  // up on Customer all the same.
  f.AddRule("Customer needed", RuleTypeRequired, CRuleSettings{}, customer.Get());
  f.document->CheckRules();
  Qel::CPtr<IDocumentNode> node = f.Node(f.document.Get(), "Customer");
  ASSERT_TRUE(node->HasRuleErrors());
  // The edit goes through the value's text object and no check follows. The errors of the edited
  // node must go by the edit itself, since they spoke of the old value.
  node->GetValue()->GetTextObject()->SetText("Acme", CF_Typed, 0);
  EXPECT_FALSE(node->HasRuleErrors());
  EXPECT_FALSE(f.document->HasRuleErrors());
  // One step back has to restore two things together, the empty text and the error stored with it,
  // again without a check being run. Redo then takes both away once more.
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(node->GetValue()->GetText().Q(), "");
  EXPECT_TRUE(node->HasRuleErrors());
  EXPECT_TRUE(f.document->HasRuleErrors());
  f.workspace->GetUndoStack()->Redo();
  EXPECT_FALSE(node->HasRuleErrors());
}

TEST(RuleScripts, ACustomActionSetsAFieldAsOneUndoStep) {
  CRulesFixture f;
  f.Set(f.document.Get(), "Net", "100");
  f.Set(f.document.Get(), "Tax", "19");
  Qel::CPtr<IDocumentNode> total = f.Node(f.document.Get(), "Total");
  // Field is the node the action is run on, so Field.Name is "Total" here. Value gives numbers,
  // which is why the sum is 119; joining the texts would have given "10019".
  Qel::CPtr<ICustomActionResult> result = f.document->RunCustomAction(
      total.Get(), "Document.SetField(Field.Name, Document.Field('Net').Value + Document.Field('Tax').Value);");
  ASSERT_TRUE(result->IsSuccess()) << result->GetErrorText().Q().toStdString();
  EXPECT_EQ(total->GetValue()->GetText().Q(), "119");
  // A single Undo must take back all the action wrote, as the user started one action.
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(total->GetValue()->GetText().Q(), "");

  // A failing action changes nothing and says why.
  result = f.document->RunCustomAction(total.Get(), "Document.SetField('Total', 1);\nthrow new Error('stop');");
  // The script sets Total to 1 before it throws, so the empty total below proves that writes of a
  // failed action do not stay. The "2" looked for in the message is the script line holding the
  // throw.
  EXPECT_FALSE(result->IsSuccess());
  EXPECT_TRUE(result->GetErrorText().Q().contains("stop"));
  EXPECT_TRUE(result->GetErrorText().Q().contains("2")) << result->GetErrorText().Q().toStdString();
  EXPECT_EQ(total->GetValue()->GetText().Q(), "");

  // Stored with the field, as the form's action button finds it.
  Qel::CPtr<ITemplateNode> field = total->GetTemplateNode();
  // Storing an action on the field must not make it a rule: the check that follows finds nothing
  // to report, and the action is not run by it.
  SetCustomAction(field.Get(), "Document.SetField('Total', 5);");
  EXPECT_EQ(GetCustomAction(field.Get()), "Document.SetField('Total', 5);");
  f.document->CheckRules();
  EXPECT_EQ(f.document->GetRuleErrors()->GetCount(), 0);
}

namespace {

// A custom action of the field with the given (alias, field, writable) entries and script.
Qel::CPtr<ICustomActionDef> RuleTestMakeAction(ITemplateNode* field,
                                               std::vector<std::tuple<QString, ITemplateNode*, bool>> entries,
                                               const QString& script, const QString& language = "JScript") {
  // The definition is built in memory and is not yet part of the project; the tests hand it to
  // SetCustomActionDef, which checks and stores it.
  Qel::CPtr<ICustomActionDef> action = Qel::CreateObject<ICustomActionDef>("Pellomar7Controller.CustomAction");
  action->SetField(field);
  for (const auto& [alias, node, writable] : entries) action->GetFields()->AddField(alias, node)->SetWritable(writable);
  Qel::CPtr<IScript> code = Qel::CreateObject<IScript>("ScriptingSupport.Script");
  code->SetLanguage(language);
  code->SetText(script);
  action->SetScript(code.Get());
  return action;
}

// Lists the stored entries as text, such as "Total=Total w" for a writable one. When the field has
// been deleted the name still comes from the entry, and " gone" is added because GetField gives
// null. A field without an action gives the one line "none".
QStringList RuleTestActionEntries(ITemplateNode* field) {
  QStringList lines;
  const Qel::CPtr<ICustomActionDef> action = GetCustomActionDef(field);
  if (!action) return {"none"};
  for (int i = 0; i < action->GetFields()->GetCount(); ++i) {
    const Qel::CPtr<ICustomActionField> e = action->GetFields()->GetAt(i);
    lines << QString("%1=%2%3%4")
                 .arg(e->GetAlias().Q(), e->GetFieldName().Q(), e->IsWritable() ? " w" : "",
                      e->GetField() ? "" : " gone");
  }
  return lines;
}

}  // namespace

// The form's "..." runs the field's action with each alias standing for its field: a writable alias changes its
// field, a read-only one and Document.SetField on a field the action does not write change nothing and say so.
TEST(RuleScripts, ACustomActionWritesThroughItsWritableAliasesOnly) {
  CRulesFixture f;
  f.Set(f.document.Get(), "Net", "100");
  f.Set(f.document.Get(), "Tax", "19");
  Qel::CPtr<IDocumentNode> total = f.Node(f.document.Get(), "Total");
  Qel::CPtr<ITemplateNode> field = total->GetTemplateNode();
  Qel::CPtr<ITemplateNodes> nodes = f.definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> net = nodes->FindById(f.ids.at("Net")), tax = nodes->FindById(f.ids.at("Tax"));
  // RunCustomAction below is handed a node and a script text, not the aliases; they are found
  // through the action stored on the node's field. That is why each variation in this test is
  // stored first and run afterwards.
  SetCustomActionDef(
      field.Get(), RuleTestMakeAction(
                       field.Get(), {{"net", net.Get(), false}, {"tax", tax.Get(), false}, {"sum", field.Get(), true}},
                       "sum.Text = net.Value + tax.Value;")
                       .Get());
  Qel::CPtr<ICustomActionResult> result = f.document->RunCustomAction(total.Get(), GetCustomAction(field.Get()));
  ASSERT_TRUE(result->IsSuccess()) << result->GetErrorText().Q().toStdString();
  EXPECT_EQ(total->GetValue()->GetText().Q(), "119");

  // Each script tries to write where its entries do not allow it. The last column is the word the
  // message must contain: the alias when the script used one, the field's name when it went
  // through Document.SetField.
  const struct {
    const char* name;
    const char* script;
    const char* named;
  } refused[] = {
      {"a read-only alias", "net.Text = '5';", "net"},
      {"SetText of a read-only alias", "tax.SetText('5');", "tax"},
      {"a field the action has not as writable", "Document.SetField('Net', '5');", "Net"},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    SetCustomActionDef(
        field.Get(),
        RuleTestMakeAction(field.Get(),
                           {{"net", net.Get(), false}, {"tax", tax.Get(), false}, {"sum", field.Get(), true}}, c.script)
            .Get());
    result = f.document->RunCustomAction(total.Get(), GetCustomAction(field.Get()));
    EXPECT_FALSE(result->IsSuccess());
    EXPECT_TRUE(result->GetErrorText().Q().contains(c.named)) << result->GetErrorText().Q().toStdString();
    // Net and Tax are read back after each refusal, since a message alone would not prove that
    // nothing was written.
    EXPECT_EQ(f.Node(f.document.Get(), "Net")->GetValue()->GetText().Q(), "100");
    EXPECT_EQ(f.Node(f.document.Get(), "Tax")->GetValue()->GetText().Q(), "19");
  }

  // Kept in another language: stored unchanged, refused by name when run.
  SetCustomActionDef(field.Get(),
                     RuleTestMakeAction(field.Get(), {{"sum", field.Get(), true}}, "sum.Text = 1", "VBScript").Get());
  result = f.document->RunCustomAction(total.Get(), GetCustomAction(field.Get()));
  // Storing accepts any language the definition carries, and running is where it is refused. The
  // total keeps the 119 of the first, successful run.
  EXPECT_FALSE(result->IsSuccess());
  EXPECT_TRUE(result->GetErrorText().Q().contains("VBScript")) << result->GetErrorText().Q().toStdString();
  EXPECT_EQ(GetCustomActionDef(field.Get())->GetScript()->GetLanguage().Q(), "VBScript");
  EXPECT_EQ(GetCustomActionDef(field.Get())->GetScript()->GetText().Q(), "sum.Text = 1");
  EXPECT_EQ(total->GetValue()->GetText().Q(), "119");
}

// An empty, repeated or ill-formed alias is refused naming it and nothing is written; an entry whose field was
// deleted reads without field and by its stored name, and goes when the action is stored again; entries come back
// in order with their flags after the project is opened again.
TEST(RuleScripts, ActionAliasesAreCheckedAndEntriesFollowTheDefinition) {
  CRulesFixture f;
  Qel::CPtr<ITemplateNodes> nodes = f.definition->GetTemplateNodes();
  Qel::CPtr<ITemplateNode> total = nodes->FindById(f.ids.at("Total"));
  Qel::CPtr<ITemplateNode> customer = nodes->FindById(f.ids.at("Customer"));
  Qel::CPtr<ITemplateNode> code = nodes->FindById(f.ids.at("Code"));
  // Three entries in an order that is neither by name nor by creation, so a list that came back
  // sorted would not match. The script is empty because the aliases are what is checked here.
  SetCustomActionDef(
      total.Get(),
      RuleTestMakeAction(
          total.Get(), {{"Total", total.Get(), true}, {"c", customer.Get(), false}, {"code_1", code.Get(), false}}, "")
          .Get());
  const QStringList stored{"Total=Total w", "c=Customer", "code_1=Code"};
  EXPECT_EQ(RuleTestActionEntries(total.Get()), stored);

  // The bad ones are an empty alias, one beginning with a digit, ones with a blank, a semicolon or
  // a quote, the name of the script object Document, and a reserved word. "c" is well formed and
  // fails just because the first entry already has it.
  for (const QString& alias : {QString(), QString("1abc"), QString("a b"), QString("a;b"), QString("it's"),
                               QString("Document"), QString("var"), QString("c")}) {
    SCOPED_TRACE(alias.toStdString());
    // This function sees one alias by itself, so "c" is valid to it; that an alias is repeated can
    // be noticed only where all the entries are known, on storing.
    EXPECT_EQ(IsValidCustomActionAlias(alias), alias == "c");
    try {
      SetCustomActionDef(
          total.Get(),
          RuleTestMakeAction(total.Get(), {{"c", customer.Get(), false}, {alias, code.Get(), false}}, "").Get());
      ADD_FAILURE() << "stored";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key(), "ERR_EN_ACTION_ALIAS_INVALID");
      // The alias is expected between quotation marks, which also lets the message show an empty
      // one, as "".
      EXPECT_TRUE(e.GetMessageText().Q().contains("\"" + alias + "\"")) << e.GetMessageText().Q().toStdString();
    }
    // A refused store leaves the earlier three entries as they were, including the first entry
    // "c", which was fine in the refused list too.
    EXPECT_EQ(RuleTestActionEntries(total.Get()), stored);
  }

  nodes->DeleteNodes({customer});
  EXPECT_EQ(RuleTestActionEntries(total.Get()), (QStringList{"Total=Total w", "c=Customer gone", "code_1=Code"}));
  // Reading the definition and storing it unchanged is enough to drop the entry without a field;
  // until then it stays visible, so it can be shown as gone.
  SetCustomActionDef(total.Get(), GetCustomActionDef(total.Get()).Get());
  EXPECT_EQ(RuleTestActionEntries(total.Get()), (QStringList{"Total=Total w", "code_1=Code"}));

  const QString path = f.workspace->GetPath();
  // The references into the project are let go before it closes; total is fetched again by its id
  // from the definition of the reopened project.
  f.definition = nullptr;
  f.document = nullptr;
  f.batch = nullptr;
  total = customer = code = nullptr;
  nodes = nullptr;
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  Qel::CPtr<IDocumentTemplate> again = f.workspace->GetDocumentDefinitions()->GetAt(0);
  total = again->GetTemplateNodes()->FindById(f.ids.at("Total"));
  EXPECT_EQ(RuleTestActionEntries(total.Get()), (QStringList{"Total=Total w", "code_1=Code"}));
  // Storing null removes the action, after which the field reads as having none and its script as
  // an empty string.
  SetCustomActionDef(total.Get(), nullptr);
  EXPECT_EQ(RuleTestActionEntries(total.Get()), QStringList{"none"});
  EXPECT_EQ(GetCustomAction(total.Get()), QString());
}

// A table's column is a field with an instance a row: scripts read every row's value and set a row by its index;
// an index past the rows, or not a whole number, changes nothing and says so.
TEST(RuleScripts, ScriptsReadAndSetTheRowsOfATableColumnByIndex) {
  CRulesFixture f;
  Qel::CPtr<IDocumentNodes> head = f.document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
  Qel::CPtr<IDocumentNode> items;
  for (int i = 0; i < head->GetCount(); ++i)
    if (head->GetAt(i)->GetName().Q() == "Items") items = head->GetAt(i);
  ASSERT_TRUE(items);
  // The instances of the table node are its rows, and each row has the columns as children; Price
  // is the single column, at index 0.
  Qel::CPtr<IDocumentNodes> rows = items->GetInstances();
  std::vector<Qel::CPtr<IDocumentNode>> prices;
  for (const char* text : {"1.5", "2", "abc"}) {
    // Position -1 puts the row at the end, so prices[i] is the row with index i, the same index a
    // script uses.
    Qel::CPtr<IDocumentNode> price = rows->InsertNew(-1)->GetChildren()->GetAt(0);
    price->GetValue()->GetTextObject()->SetText(text, CF_Typed, 0);
    prices.push_back(price);
  }
  ASSERT_EQ(rows->GetCount(), 3);
  CRuleSettings s = Fields({"Price"});
  // Traced: Count is 3 and f.Value is that of the first row, 1.5. Each row then gives its text,
  // value and validity. "abc" is no number, so its value is null, which join turns into nothing;
  // hence the two blanks before false. The rows have different instance ids, which gives the last
  // true. The script returns no value, and that does not break the rule.
  s.script =
      "var f = Document.Field('Price'), out = [f.Count, f.Value];\n"
      "f.Instances.forEach(function (i) { out.push([JSON.stringify(i.Text), i.Value, i.Valid].join(' ')); });\n"
      "out.push(f.Instances[0].InstanceId !== f.Instances[2].InstanceId);\n"
      "Rule.Warn(out.join('|'));";
  f.AddRule("Rows", RuleTypeScript, s);
  f.document->CheckRules();
  EXPECT_EQ(CRulesFixture::Errors(f.document.Get()).join("\n").toStdString(),
            "W:-:3|1.5|\"1.5\" 1.5 true|\"2\" 2 true|\"abc\"  false|true");

  // The third argument is the row, counted from 0, so 2 is the row that held "abc". The action is
  // started on the cell of that row, but the index decides what is written.
  Qel::CPtr<ICustomActionResult> result =
      f.document->RunCustomAction(prices[2].Get(), "Document.SetField('Price', '7.25', 2);");
  ASSERT_TRUE(result->IsSuccess()) << result->GetErrorText().Q().toStdString();
  EXPECT_EQ(prices[2]->GetValue()->GetText().Q(), "7.25");
  // With three rows the valid indexes are 0 to 2. The first try is one past the end, the second is
  // not whole, the third is negative; each must be refused rather than rounded or clamped to a
  // near row.
  for (const char* index : {"3", "1.5", "-1"}) {
    SCOPED_TRACE(index);
    result = f.document->RunCustomAction(prices[0].Get(), QString("Document.SetField('Price', '9', %1);").arg(index));
    EXPECT_FALSE(result->IsSuccess());
    EXPECT_TRUE(result->GetErrorText().Q().contains("No instance")) << result->GetErrorText().Q().toStdString();
  }
  EXPECT_EQ(prices[0]->GetValue()->GetText().Q(), "1.5");
  EXPECT_EQ(prices[1]->GetValue()->GetText().Q(), "2");
}

TEST(RuleScripts, ASyntaxErrorIsFoundWithItsLineAndColumn) {
  Qel::CPtr<IRulesSupport> support = Qel::CreateObject<IRulesSupport>("Pellomar7Controller.RulesSupport");
  ASSERT_TRUE(support);
  // A return outside any function is accepted, so a script is treated as the body of a function.
  EXPECT_TRUE(support->CheckScript("var a = 1;\nreturn a + 2;").ok);
  const CScriptProblem problem = support->CheckScript("var a = 1;\nvar b = a + * 2;\nreturn b;");
  EXPECT_FALSE(problem.ok);
  EXPECT_EQ(problem.line, 2);
  // Line and column count from 1 and refer to the text as the author typed it: in "var b = a + *
  // 2;" the star is the 13th character. Whatever the engine puts around a script must not shift
  // these numbers.
  EXPECT_EQ(problem.column, 13);
  EXPECT_FALSE(problem.message.isEmpty());
  // The catalogue the rule-type chooser lists.
  QStringList listed;
  // Types with either flag are left out of the comparison, so a type meant for the engine's own
  // use can be added without changing this list. The order of the names is checked as well.
  for (int i = 0; i < support->GetRuleTypeCount(); ++i)
    if (!(support->GetRuleType(i)->GetFlags() & (RTF_NotListed | RTF_Internal)))
      listed << support->GetRuleType(i)->GetName().Q();
  EXPECT_EQ(listed, (QStringList{"Script", "Required", "Compare", "Sum", "CheckDigit", "List"}));
  EXPECT_FALSE(support->GetRuleType(0)->GetTitle().Q().isEmpty());
  EXPECT_TRUE(support->ListMembers("Field").contains("Value"));
}

TEST(RuleScripts, AScriptThatRunsForeverIsStoppedAtTheLimitAndTheDocumentKeepsItsValues) {
  CRulesFixture f;
  SetScriptTimeLimit(f.batch.Get(), 300);
  CRuleSettings endless = Fields({"Net"});
  // The loop sits in a try whose catch does nothing and is followed by "return true". If the stop
  // could be caught by the script, the rule would pass and no error would be stored.
  endless.script = "var i = 0;\ntry { while (true) { i++; } } catch (e) { }\nreturn true;";
  f.AddRule("Endless", RuleTypeScript, endless);
  f.Set(f.document.Get(), "Net", "100");
  QElapsedTimer timer;
  timer.start();
  f.document->CheckRules();
  // Stopped by the limit: the error below says so. The time only rules out a limit read in the wrong unit (300
  // seconds); a loaded machine may take seconds to start the script engine.
  EXPECT_LT(timer.elapsed(), 60000);
  ASSERT_EQ(f.document->GetRuleErrors()->GetCount(), 1);
  Qel::CPtr<IRuleError> error = f.document->GetRuleErrors()->GetAt(0);
  // The kind tells a script that could not finish from a rule that was checked and broken; the
  // text has to name the rule and the limit of 300.
  EXPECT_EQ(error->GetKind(), REK_ScriptFailed);
  EXPECT_TRUE(error->IsError());
  EXPECT_TRUE(error->GetText().Q().contains("Endless")) << error->GetText().Q().toStdString();
  EXPECT_TRUE(error->GetText().Q().contains("300")) << error->GetText().Q().toStdString();
  EXPECT_EQ(f.document->GetFieldValue(f.ids.at("Net"))->GetText().Q(), "100");
}

// Scripts that ask for more memory than there is: each ends with an error of its rule (with the line where the
// size was asked for in one step), the other rule is still checked, and the values stay as they were.
TEST(RuleScripts, AScriptThatAllocatesWithoutBoundEndsWithAnErrorOfItsRule) {
  struct CCase {
    const char* name;
    const char* script;
    const char* says;  // in the error's text
  };
  // The sizes lie far beyond the limit: 1 << 30 is 1,073,741,824 characters, the replace would
  // give 1000 * 100,000 = 100 million, and the stringify 100,000 * 100,000 = 10 billion. Where the
  // size is asked for in one step, the message must give the script line of that step; padStart
  // begins with an empty line, so its line is 2.
  const CCase cases[] = {
      {"repeat", "var n = 1 << 30;\nreturn 'x'.repeat(n).length > 0;", "line 2"},
      {"fill", "var a = new Array(1e9);\na.fill(0);\nreturn true;", "line 2"},
      {"padStart", "\nreturn 'x'.padStart(1 << 30).length > 0;", "line 2"},
      {"join", "return new Array(1e7).join('abc').length > 0;", "line 1"},
      {"replace", "var s = 'ab'.repeat(1000);\nreturn s.replace(/a/g, 'x'.repeat(1e5)).length > 0;", "line 2"},
      {"stringify", "var big = 'x'.repeat(1e5);\nreturn JSON.stringify(new Array(1e5).fill(big)).length > 0;",
       "line 2"},
      {"apply", "return String.fromCharCode.apply(null, {length: 1e9}).length > 0;", "line 1"},
      {"buffer", "return new ArrayBuffer(1 << 30).byteLength > 0;", "line 1"},
      // Growing step by step: the watch stops it once the process has grown by the limit (64 MB here).
      {"growing", "var a = [];\nfor (var i = 0; ; i++) a.push([i, i, i, i, i, i, i, i, i, i, i, i, i, i, i, i]);",
       "64 MB"},
  };
  // The limit is set for the engine and not for one project, so it outlives the fixtures made in
  // the loop and is put back to 0 after it.
  SetScriptMemoryLimit(64);
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.name);
    CRulesFixture f;
    // A minute is allowed so that the size and not the running time ends the script.
    SetScriptTimeLimit(f.batch.Get(), 60000);
    CRuleSettings greedy = Fields({"Net"});
    greedy.script = c.script;
    f.AddRule(QString("Greedy %1").arg(c.name), RuleTypeScript, greedy);
    // Customer is left empty on purpose: the second rule's error proves that the check went on
    // after the first rule's script had failed.
    f.AddRule("Customer given", RuleTypeRequired, Fields({"Customer"}));
    f.Set(f.document.Get(), "Net", "100");
    f.document->CheckRules();
    const QStringList errors = CRulesFixture::Errors(f.document.Get());
    ASSERT_EQ(errors.size(), 2) << errors.join('\n').toStdString();
    // The failure belongs to no field, hence "E:-:". It comes first because its rule was added
    // first.
    EXPECT_TRUE(errors[0].startsWith("E:-:") && errors[0].contains(QString("Greedy %1").arg(c.name)) &&
                errors[0].contains(c.says))
        << errors[0].toStdString();
    EXPECT_EQ(f.document->GetRuleErrors()->GetAt(0)->GetKind(), REK_ScriptFailed);
    EXPECT_TRUE(errors[1].startsWith("E:Customer:")) << errors[1].toStdString();
    EXPECT_EQ(f.document->GetFieldValue(f.ids.at("Net"))->GetText().Q(), "100");
  }
  SetScriptMemoryLimit(0);
}

// A string doubled in a loop ends at the time limit or the memory limit, whichever comes first.
TEST(RuleScripts, AStringDoubledInALoopEndsWithAnErrorOfItsRule) {
  CRulesFixture f;
  SetScriptTimeLimit(f.batch.Get(), 2000);
  CRuleSettings doubling = Fields({"Net"});
  // The length doubles with each round, so after 30 rounds it would be 2^30 characters; a few
  // steps pass from a small string to one that cannot be held.
  doubling.script = "var s = 'x';\nwhile (true) s = s + s;";
  f.AddRule("Doubling", RuleTypeScript, doubling);
  f.document->CheckRules();
  const QStringList errors = CRulesFixture::Errors(f.document.Get());
  ASSERT_EQ(errors.size(), 1) << errors.join('\n').toStdString();
  // Only the rule's name is looked for, as the message differs with the limit that is reached
  // first.
  EXPECT_TRUE(errors[0].contains("Doubling")) << errors[0].toStdString();
  // The engine of this thread runs the next script as before.
  CRuleSettings fine = Fields({"Net"});
  // Uses the built-in functions repeat, join and split once more with small sizes, since a stopped
  // script must not leave them altered for the scripts that follow. The old rule is removed first,
  // so zero errors can only mean that this one held.
  fine.script = "return 'ab'.repeat(3) === 'ababab' && [1, 2].join('-') === '1-2' && 'a,b'.split(',').length === 2;";
  f.definition->GetRuleDefs()->Remove(f.definition->GetRuleDefs()->GetAt(0).Get());
  f.AddRule("Fine", RuleTypeScript, fine);
  f.document->CheckRules();
  EXPECT_EQ(f.document->GetRuleErrors()->GetCount(), 0)
      << CRulesFixture::Errors(f.document.Get()).join('\n').toStdString();
}

TEST(RuleScripts, WhatAScriptMustNotReachFailsHarmlessly) {
  CRulesFixture f;
  // Each line asks for something a rule's script is not given: files, the network, modules, the
  // console. The last one tries to write a field, which an action may do and a rule may not.
  const char* attempts[] = {
      "require('fs').readFileSync('/etc/passwd');",
      "new XMLHttpRequest().open('GET', 'http://127.0.0.1/');",
      "Qt.openUrlExternally('file:///etc/passwd');",
      "import('file:///etc/passwd');",
      "readFile('/etc/passwd');",
      "console.log(1);",
      "Document.SetField('Net', '1');",
  };
  int n = 0;
  for (const char* attempt : attempts) {
    SCOPED_TRACE(attempt);
    CRuleSettings s = Fields({"Net"});
    s.script = attempt;
    Qel::CPtr<IRuleDef> rule = f.AddRule(QString("Attempt %1").arg(n++), RuleTypeScript, s);
    f.document->CheckRules();
    ASSERT_EQ(f.document->GetRuleErrors()->GetCount(), 1);
    // The kind matters here: the script must have ended with an error. A script that ran to its
    // end without effect would leave no error at all, and one returning false would count as a
    // broken rule.
    EXPECT_EQ(f.document->GetRuleErrors()->GetAt(0)->GetKind(), REK_ScriptFailed);
    f.definition->GetRuleDefs()->Remove(rule.Get());
  }
  // What the global object offers is the language's own.
  CRuleSettings probe = Fields({"Net"});
  // typeof does not throw for an unknown name, so the probe can ask for each of them in one
  // expression and return a plain true or false.
  probe.script =
      "return typeof require === 'undefined' && typeof XMLHttpRequest === 'undefined' && typeof Qt === 'undefined'"
      " && typeof console === 'undefined' && typeof print === 'undefined' && typeof ArrayBuffer === 'undefined'"
      " && typeof Uint8Array === 'undefined';";
  f.AddRule("Probe", RuleTypeScript, probe);
  f.document->CheckRules();
  EXPECT_EQ(f.document->GetRuleErrors()->GetCount(), 0)
      << CRulesFixture::Errors(f.document.Get()).join('\n').toStdString();
  // Net was not filled by this test, and a field never set gives null instead of an empty value;
  // the SetField attempt therefore left no trace.
  EXPECT_EQ(f.document->GetFieldValue(f.ids.at("Net")), nullptr);
}

// Settings as a damaged file or a foreign writer leaves them: the rule says it was not checked instead of passing.
TEST(RuleChecks, ARuleWhoseStoredSettingsCannotBeReadSaysSoAndChecksNothing) {
  // Three ways to be unreadable: no JSON at all, JSON that is a list where an object is expected,
  // and an object of the right form whose text is far too long.
  for (const QString& stored :
       {QString("not json"), QString("[1]"), "{\"fields\":[\"" + QString(300000, 'x') + "\"]}"}) {
    SCOPED_TRACE(stored.left(20).toStdString());
    CRulesFixture f;
    // Total is empty, so with readable settings the rule would report an error too. The exact
    // comparison of the text below is what tells the two apart.
    Qel::CPtr<IRuleDef> rule = f.AddRule("Total given", RuleTypeRequired, Fields({"Total"}));
    // Writes the raw text past SetRuleSettings, which would produce well-formed settings.
    rule->SetSettingsText(stored);
    f.document->CheckRules();
    ASSERT_EQ(f.document->GetRuleErrors()->GetCount(), 1);
    const Qel::CPtr<IRuleError> error = f.document->GetRuleErrors()->GetAt(0);
    EXPECT_TRUE(error->IsError());
    EXPECT_EQ(error->GetText().Q(), Qel::CError("ERR_EN_RULE_SETTINGS_DAMAGED", {"Total given"}).GetMessageText().Q());
  }
}

TEST(RuleScripts, AnotherLanguageIsRefusedByNameAndKeptUnchanged) {
  CRulesFixture f;
  CRuleSettings vb = Fields({"Net"});
  vb.language = "VBScript";
  vb.script = "If Document.Field(\"Net\").Value > 0 Then Rule.Fail \"x\"";
  Qel::CPtr<IRuleDef> rule = f.AddRule("Old check", RuleTypeScript, vb);
  // The stored text is taken before the check and compared after it: refusing the language must
  // not rewrite or translate the script.
  const QString stored = rule->GetSettingsText();
  f.document->CheckRules();
  ASSERT_EQ(f.document->GetRuleErrors()->GetCount(), 1);
  const QString text = f.document->GetRuleErrors()->GetAt(0)->GetText().Q();
  EXPECT_TRUE(text.contains("Old check") && text.contains("VBScript")) << text.toStdString();
  EXPECT_EQ(rule->GetSettingsText(), stored);
  // The settings read back equal those put in as a whole, the language and the quotation marks in
  // the script included.
  EXPECT_EQ(GetRuleSettings(rule.Get()), vb);
}

TEST(RuleChecks, ABatchIsCheckedInTheForegroundAndInTheBackground) {
  CRulesFixture f;
  f.AddRule("Customer needed", RuleTypeRequired, Fields({"Customer"}));
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  documents.push_back(f.document);
  // Customer is filled for the odd numbers, 20 of the 40. The other 20 and the first document,
  // which has none either, make the 21 errors expected below.
  for (int i = 0; i < 40; ++i) {
    Qel::CPtr<IDocument> d = f.NewDocument(QString("D%1").arg(i));
    if (i % 2) f.Set(d.Get(), "Customer", "Acme");
    documents.push_back(d);
  }
  // Without a definition a document is left alone.
  documents.push_back(f.batch->GetDocuments()->AddNew("Loose"));
  EXPECT_TRUE(f.batch->CheckRules(documents, nullptr));
  int withErrors = 0;
  for (const Qel::CPtr<IDocument>& d : documents) withErrors += d->HasRuleErrors();
  EXPECT_EQ(withErrors, 21);

  // Indexes 1 to 40 are D0 to D39. Index 0 is left without a customer and the last one has no
  // definition, so one error must remain.
  for (int i = 1; i < 41; ++i) f.Set(documents[size_t(i)].Get(), "Customer", "Acme");
  Qel::CPtr<IBackgroundTask> task = f.batch->StartCheckRulesTask(documents, 0, 0);
  // The loop has to run the event loop: the errors a worker finds are stored on this thread, and
  // waiting without processing events would keep the task from finishing.
  while (task->GetState() == BTS_Running || task->GetState() == BTS_Waiting)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  EXPECT_EQ(task->GetState(), BTS_Done);
  EXPECT_EQ(task->GetProgress(), 100);
  withErrors = 0;
  for (const Qel::CPtr<IDocument>& d : documents) withErrors += d->HasRuleErrors();
  EXPECT_EQ(withErrors, 1);
}

// The project closing under a background check stops it and waits for its worker: the task shows as cancelled and
// reports no more, and the errors it found are not stored afterwards (they are stored on the UI thread, which the
// close reached first).
TEST(RuleChecks, ClosingTheProjectStopsABackgroundCheckWhichThenStoresNothing) {
  CRulesFixture f;
  f.AddRule("Customer needed", RuleTypeRequired, Fields({"Customer"}));
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  documents.push_back(f.document);
  for (int i = 0; i < 40; ++i) documents.push_back(f.NewDocument(QString("D%1").arg(i)));
  const QString path = f.workspace->GetPath();
  Qel::CPtr<IBackgroundTask> task = f.batch->StartCheckRulesTask(documents, 0, 0);
  // The test gives up its references to documents, batch and definition before closing, and keeps
  // the task, whose state it reads afterwards.
  documents.clear();
  f.document = nullptr;
  f.batch = nullptr;
  f.definition = nullptr;
  f.workspace->CloseProject();
  EXPECT_FALSE(task->IsValid());
  EXPECT_EQ(task->GetState(), BTS_Cancelled);
  // What the worker posted before it ended finds the task stopped.
  QCoreApplication::processEvents();
  // Asks for all messages from the first on, once the posted events have been processed; a message
  // here would mean the stopped task still reported something.
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  EXPECT_TRUE(messages.IsEmpty());
  EXPECT_EQ(task->GetState(), BTS_Cancelled);

  f.workspace->OpenProject(path);
  Qel::CPtr<IBatchDocuments> again = f.workspace->GetBatches()->GetAt(0)->GetDocuments();
  // 41 is the fixture's own document and the 40 added. All lack a customer, so a single error
  // stored late by the worker would show in the loop below.
  ASSERT_EQ(again->GetCount(), 41);
  for (int i = 0; i < again->GetCount(); ++i) EXPECT_FALSE(again->GetAt(i)->HasRuleErrors()) << i;
}

// More documents than the check reads at once and more errors than one statement stores: every document ends with
// its own errors, in rule order, with flags and references, also after the project opens again and after a rule is
// added.
TEST(RuleChecks, ALargeBatchStoresEachDocumentsOwnErrors) {
  CRulesFixture f;
  constexpr int count = 300;
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  // The three divisors spread the errors so that neighbours differ: document 0 breaks all three
  // rules, 1 none, 2 the first, 3 the second, 5 the third and 30 all again. An error stored on the
  // wrong document would therefore show.
  for (int i = 0; i < count; ++i) {
    Qel::CPtr<IDocument> d = i == 0 ? f.document : f.NewDocument(QString("D%1").arg(i));
    if (i % 2) f.Set(d.Get(), "Customer", "Acme");
    if (i % 3) f.Set(d.Get(), "Code", "C7");
    f.Set(d.Get(), "Net", "100");
    f.Set(d.Get(), "Tax", "19");
    f.Set(d.Get(), "Total", i % 5 ? "119" : "120");
    documents.push_back(d);
  }
  f.AddRule("Customer needed", RuleTypeRequired, Fields({"Customer"}, "Who?"));
  CRuleSettings code = Fields({"Code"}, "No code");
  // Code is a warning while the other two are errors, so a document such as 3 has the warning flag
  // and not the error flag.
  code.isError = false;
  f.AddRule("Code wanted", RuleTypeRequired, code);
  f.AddRule("Total is the sum", RuleTypeSum, Fields({"Total", "Net", "Tax"}, "Parts differ"));
  // Builds the expected lines in the order the rules were added, which is the order the errors
  // must come back in. The country line is last because its rule is added at the end of the test.
  auto expected = [](int i, bool country) {
    QStringList lines;
    if (i % 2 == 0) lines << "E:Customer:Who?";
    if (i % 3 == 0) lines << "W:Code:No code";
    if (i % 5 == 0) lines << "E:Total:Parts differ";
    if (country) lines << "W:Country:Where?";
    return lines;
  };
  auto verify = [&](IBatch* batch, bool country) {
    Qel::CPtr<IBatchDocuments> stored = batch->GetDocuments();
    ASSERT_EQ(stored->GetCount(), count);
    for (int i = 0; i < count; ++i) {
      Qel::CPtr<IDocument> d = stored->GetAt(i);
      SCOPED_TRACE(d->GetName().Q().toStdString());
      EXPECT_EQ(CRulesFixture::Errors(d.Get()), expected(i, country));
      EXPECT_EQ(d->HasRuleErrors(), i % 2 == 0 || i % 5 == 0);
      EXPECT_EQ(d->HasRuleWarnings(), country || i % 3 == 0);
    }
    QStringList references;
    // Document 290 is even and divisible by 5 but not by 3, so its errors are Customer at index 0
    // and Total at index 1. The warning for Country comes after them and leaves that index as it
    // is.
    for (const Qel::CPtr<IDocumentNode>& node : stored->GetAt(count - 10)->GetRuleErrors()->GetAt(1)->GetReferences())
      references << node->GetName().Q();
    EXPECT_EQ(references, (QStringList{"Total", "Net", "Tax"}));
  };

  // The calling thread alone first (it reads, checks and stores), then with pool threads beside it.
  struct CWorkersReset {
    // The number of workers is a setting of the engine that outlives the test; the destructor puts
    // it back to 0 even when an ASSERT leaves the test early.
    ~CWorkersReset() { SetRuleCheckWorkers(0); }
  } workersReset;
  SetRuleCheckWorkers(1);
  EXPECT_TRUE(f.batch->CheckRules(documents, nullptr));
  verify(f.batch.Get(), false);
  // Takes effect with the next CheckRules, further down. The verify after reopening runs no check
  // and so looks at what the single worker stored in the file.
  SetRuleCheckWorkers(3);
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  f.workspace->OpenProject(path);
  Qel::CPtr<IBatch> again = f.workspace->GetBatches()->GetAt(0);
  verify(again.Get(), false);

  // No document has a country, so every one of the 300 gets this warning, and the earlier errors
  // must still stand before it.
  CRuleSettings country = Fields({"Country"}, "Where?");
  country.isError = false;
  Qel::CPtr<IDocumentTemplate> definition = f.workspace->GetDocumentDefinitions()->GetAt(0);
  SetRuleSettings(definition->GetRuleDefs()->Add("Country wanted", RuleTypeRequired).Get(), country);
  // The old entries belong to the project as it was before closing, so the list is filled again
  // from the reopened batch.
  documents.clear();
  for (int i = 0; i < count; ++i) documents.push_back(again->GetDocuments()->GetAt(i));
  EXPECT_TRUE(again->CheckRules(documents, nullptr));
  verify(again.Get(), true);
}

// Threads that read the documents they check start before the definitions' plans are made; documents without a
// definition among them are not checked and keep the errors they had, and the others all get theirs.
TEST(RuleChecks, DocumentsWithoutADefinitionAmongThoseTheThreadsReadKeepTheirErrors) {
  CRulesFixture f;
  f.AddRule("Customer needed", RuleTypeRequired, Fields({"Customer"}, "Who?"));
  constexpr int count = 260;
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < count; ++i) documents.push_back(i == 0 ? f.document : f.NewDocument(QString("D%1").arg(i)));
  struct CWorkersReset {
    ~CWorkersReset() { SetRuleCheckWorkers(0); }
  } workersReset;
  SetRuleCheckWorkers(4);
  // Gives each of the 260 documents its error, because Customer is empty everywhere. Without this
  // first round there would be nothing for the second one to keep.
  EXPECT_TRUE(f.batch->CheckRules(documents, nullptr));
  // Indexes 6, 13, 20 and so on up to 258 lose their definition, 37 documents in all, so they lie
  // scattered among those the threads read.
  auto defined = [](int i) { return i % 7 != 6; };
  for (int i = 0; i < count; ++i) {
    if (defined(i))
      f.Set(documents[size_t(i)].Get(), "Customer", "Acme");
    else
      documents[size_t(i)]->SetTemplate(nullptr, 0, 0);
  }
  // For the documents with a definition Customer is now filled and the old error has to go; for
  // the others the check must neither store nor delete.
  EXPECT_TRUE(f.batch->CheckRules(documents, nullptr));
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    // Kept, though without its definition the document has no field to show it on.
    EXPECT_EQ(CRulesFixture::Errors(documents[size_t(i)].Get()), defined(i) ? QStringList{} : QStringList{"E:-:Who?"});
    EXPECT_EQ(documents[size_t(i)]->HasRuleErrors(), !defined(i));
  }
}

// References are stored as a list of [field, instance] pairs; the same list spelt otherwise (spaces, decimals)
// still names the same fields when the errors are read again, and a list longer than any rule reads names none.
TEST(RuleErrors, ReferencesStoredInAnotherSpellingNameTheSameFields) {
  CRulesFixture f;
  f.AddRule("Total is the sum", RuleTypeSum, Fields({"Total", "Net", "Tax"}, "Parts differ"));
  f.Set(f.document.Get(), "Net", "100");
  f.Set(f.document.Get(), "Tax", "19");
  f.Set(f.document.Get(), "Total", "120");
  f.document->CheckRules();
  const QString path = f.workspace->GetPath();
  // The references are released and the project closed before a second connection reads and
  // changes the file.
  f.document = nullptr;
  f.batch = nullptr;
  f.definition = nullptr;
  f.workspace->CloseProject();
  QString written;
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rule-refs");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    // One rule was broken on one document, so the table holds a single row, and the UPDATE further
    // down needs no WHERE.
    QSqlQuery q("SELECT refs FROM qv_rule_errors", db);
    ASSERT_TRUE(q.next());
    written = q.value(0).toString();
  }
  QSqlDatabase::removeDatabase("rule-refs");
  ASSERT_TRUE(written.startsWith("[[")) << written.toStdString();
  // A list [[5,0]] becomes "[ [ 5 , 0 ] ]", the same JSON with blanks; with decimals below it
  // becomes [[5.0,0.0]], whose numbers have the same values.
  QString spaced = written;
  spaced.replace(",", " , ").replace("[", "[ ").replace("]", " ]");
  QString decimals = written;
  decimals.replace(QRegularExpression("(\\d+)"), "\\1.0");
  // Past any list a rule reads, even in the engine's own form, a stored list names nothing.
  QString oversized = written.chopped(1);
  while (oversized.size() <= 64 * 1024) oversized += "," + written.mid(1, written.indexOf(']'));
  // The closing bracket had been cut off and copies of the first pair appended until the text
  // passed 64 * 1024 characters; this closes the list again. It is well formed and names an
  // existing field, so its length is the one reason for it to be refused.
  oversized += "]";
  const QStringList all{"Total", "Net", "Tax"};
  // The first case writes the engine's own text back, so a fault in the test's way of writing
  // would show before the other spellings are tried.
  const std::pair<QString, QStringList> cases[] = {{written, all}, {spaced, all}, {decimals, all}, {oversized, {}}};
  for (const auto& [spelling, expected] : cases) {
    SCOPED_TRACE(spelling.left(80).toStdString());
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rule-refs");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      q.prepare("UPDATE qv_rule_errors SET refs = ?");
      q.addBindValue(spelling);
      ASSERT_TRUE(q.exec());
    }
    QSqlDatabase::removeDatabase("rule-refs");
    f.workspace->OpenProject(path);
    Qel::CPtr<IDocument> again = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
    // The error itself stays in each case, even with the oversized list; what is lost there is its
    // references.
    ASSERT_EQ(again->GetRuleErrors()->GetCount(), 1);
    QStringList references;
    for (const Qel::CPtr<IDocumentNode>& node : again->GetRuleErrors()->GetAt(0)->GetReferences())
      references << node->GetName().Q();
    EXPECT_EQ(references, expected);
    // Released before the project closes, since the next round changes the file through its own
    // connection.
    again = nullptr;
    f.workspace->CloseProject();
  }
}

// A rule under test runs the script being edited, disabled or not, in the engine's script engine under the
// project's time limit; the rule's stored script and the document's errors stay as they were.
TEST(RuleScripts, ARuleUnderTestRunsTheEditedScriptAndStoresNothing) {
  CRulesFixture f;
  CRuleSettings stored = Fields({"Net"});
  stored.script = "return true;";
  Qel::CPtr<IRuleDef> rule = f.AddRule("Net positive", RuleTypeScript, stored);
  // Disabled, so a normal check would pass it over; the test run below must execute the edited
  // text nevertheless.
  rule->SetEnabled(false);
  const QString settings = rule->GetSettingsText();
  f.Set(f.document.Get(), "Net", "-5");
  const QString edited =
      "if (Document.Field('Net').Value < 0) Rule.Fail('negative');\nRule.Warn('looked');\nreturn true;";
  // With Net at -5 the edited script calls Fail, then Warn, then returns true. Both messages must
  // be in the result: Fail neither ends the script nor is undone by the final true. The stored
  // script alone would have given no message.
  const CRuleTestResult result = TestRuleScript(f.document.Get(), rule.Get(), "JScript", edited);
  EXPECT_EQ(result.errors, QStringList{"negative"});
  EXPECT_EQ(result.warnings, QStringList{"looked"});
  EXPECT_EQ(rule->GetSettingsText(), settings);
  // The messages are returned to the caller, and the document's own list of errors stays empty.
  EXPECT_EQ(f.document->GetRuleErrors()->GetCount(), 0);

  // Bounded like a check: an endless edit ends at the project's limit with an error of the rule.
  SetScriptTimeLimit(f.batch.Get(), 300);
  const CRuleTestResult endless = TestRuleScript(f.document.Get(), rule.Get(), "JScript", "while (true) {}");
  ASSERT_EQ(endless.errors.size(), 1);
  EXPECT_TRUE(endless.errors[0].contains("300")) << endless.errors[0].toStdString();
  // What does not compile, and a language that does not run here, are errors of the rule, not a crash.
  EXPECT_EQ(TestRuleScript(f.document.Get(), rule.Get(), "JScript", "return (;").errors.size(), 1);
  EXPECT_EQ(TestRuleScript(f.document.Get(), rule.Get(), "VBScript", "Rule.Fail \"x\"").errors.size(), 1);

  // A document of another definition is refused by name.
  Qel::CPtr<IDocumentTemplate> other = f.workspace->GetDocumentDefinitions()->AddNew("Receipt");
  Qel::CPtr<IDocument> stranger = f.batch->GetDocuments()->AddNew("Stranger");
  // The stranger has the definition "Receipt" while the rule belongs to "Invoice", so the rule's
  // fields do not exist in it. This is a wrong call and is thrown, unlike a failing script, which
  // comes back in the result.
  stranger->SetTemplate(other.Get(), 0, 0);
  try {
    TestRuleScript(stranger.Get(), rule.Get(), "JScript", edited);
    ADD_FAILURE() << "tested on a document of another definition";
  } catch (const Qel::CError& e) {
    EXPECT_TRUE(e.GetMessageText().Q().contains("Net positive"));
  }
}

// What a script reads of a document: the fields listed by name, and each instance with its text as stored (quotes,
// back slashes, control characters and braces included), its value by the field's data type, and its marks.
TEST(RuleScripts, AScriptReadsEachKindOfValueAsStored) {
  CRulesFixture f;
  // The text holds what could be damaged on the way into a script: quotation marks, a back slash,
  // a tab, line breaks, a sign outside Latin-1, and {2}, which looks like a placeholder for text.
  f.Set(f.document.Get(), "Customer", "A \"quoted\" \\ name\twith\nlines, {2} and \u2713");
  f.Set(f.document.Get(), "Net", "12.5");
  f.Set(f.document.Get(), "Tax", "abc");
  f.Set(f.document.Get(), "Due", "31.12.25");
  CRuleSettings s = Fields({"Net"});
  // 'nET' and 'NET' must both find Net, so names are matched without case. slice(4) cuts the year
  // off the ISO date, leaving "-12-31T00:00:00.000Z", so the result does not hang on the century
  // chosen for the two-digit year 25.
  s.script =
      "var out = [Document.Fields.join(','), Document.Field('nET').Text + ' ' + Document.Field('NET').Value];\n"
      "['Customer', 'Net', 'Tax', 'Due', 'Paid', 'Price'].forEach(function (name) {\n"
      "  var f = Document.Field(name), i = f.Instances[0];\n"
      "  out.push([name, f.Count, Object.keys(i).join('/'), JSON.stringify(i.Text),\n"
      "            i.Value instanceof Date ? 'date' + i.Value.toISOString().slice(4) : JSON.stringify(i.Value), "
      "i.Valid, i.IsEmpty,\n"
      "            typeof i.FieldId, i.InstanceId, Object.isFrozen(i), Object.isFrozen(f.Instances)].join(' '));\n"
      "});\n"
      "Rule.Warn(out.join('\\n'));";
  f.AddRule("Reads", RuleTypeScript, s);
  f.document->CheckRules();
  // The names come sorted, without the section and the table. "abc" in Tax has a null value and is
  // not valid, while the empty Paid is null too but valid and empty. Price has no row yet and
  // still shows one empty instance. The closing pair of true means that a script can change
  // neither an instance nor the list of instances.
  EXPECT_EQ(
      CRulesFixture::Errors(f.document.Get()).join("|").toStdString(),
      std::string("W:-:Code,Country,Customer,Due,Net,Paid,Price,Tax,Total\n"
                  "12.5 12.5\n"
                  "Customer 1 FieldId/InstanceId/IsEmpty/Text/Valid/Value "
                  "\"A \\\"quoted\\\" \\\\ name\\twith\\nlines, {2} and \u2713\" "
                  "\"A \\\"quoted\\\" \\\\ name\\twith\\nlines, {2} and \u2713\" true false number 0 true true\n"
                  "Net 1 FieldId/InstanceId/IsEmpty/Text/Valid/Value \"12.5\" 12.5 true false number 0 true true\n"
                  "Tax 1 FieldId/InstanceId/IsEmpty/Text/Valid/Value \"abc\" null false false number 0 true true\n"
                  "Due 1 FieldId/InstanceId/IsEmpty/Text/Valid/Value \"31.12.25\" date-12-31T00:00:00.000Z true false "
                  "number 0 true true\n"
                  "Paid 1 FieldId/InstanceId/IsEmpty/Text/Valid/Value \"\" null true true number 0 true true\n"
                  "Price 1 FieldId/InstanceId/IsEmpty/Text/Valid/Value \"\" null true true number 0 true true"));
}

// Records a run so the test can compare it whole: the started groups as "name done left" and the
// finished documents by name, both in order. It also plays the user who cancels.
class CRuleRunRecorder : public IBatchProcessCallback {
public:
  // -1 lets the run go to its end. With 1 the answer becomes true as soon as one document is
  // reported finished, and it stays true from then on.
  bool IsAborted(Qel::IObject*) override { return abortAfter >= 0 && int(finished.size()) >= abortAfter; }
  void OnItemStarted(Qel::IObject*, const Qel::CUnicodeString& name, int done, int left) override {
    started << QString("%1 %2 %3").arg(name.Q()).arg(done).arg(left);
  }
  void OnRunStarted(Qel::IObject*) override {}
  void OnRunFinished(Qel::IObject*) override {}
  void OnItemFinished(Qel::IObject* item) override {
    auto* document = dynamic_cast<IDocument*>(item);
    finished << (document ? document->GetName().Q() : QString("?"));
  }
  void OnItemSkipped(Qel::IObject*) override {}
  void OnObjectCreated(Qel::IObject*, Qel::IObject*, int) override {}
  void SetItemProgress(Qel::IObject*, int) override {}
  void ReportPageMessage(IPage*, const Qel::CUnicodeString&) override {}
  bool ReportError(Qel::IObject*, const Qel::CException&) override { return true; }
  int ShowMessage(Qel::IObject*, QWidget*, const Qel::CUnicodeString&, const Qel::CUnicodeString&, unsigned) override {
    return 0;
  }
  void SetUncancellableText(const Qel::CUnicodeString&) override {}
  QStringList started, finished;
  int abortAfter = -1;
};

// A batch several times larger than the check reads at once, every document breaking a rule: a cancel after the
// first stored documents keeps exactly those; checked again to the end, every document is reported once, in order,
// and has its error.
TEST(RuleChecks, ACancelledBatchCheckKeepsWhatItStoredAndAFullOneReportsEachDocumentOnce) {
  CRulesFixture f;
  f.AddRule("Customer needed", RuleTypeRequired, Fields({"Customer"}));
  constexpr int count = 700;
  const QString path = f.workspace->GetPath();
  const qlonglong batchId = f.batch->GetId(), definitionId = f.definition->GetId();
  const int version = f.definition->GetVersion();
  f.document = nullptr;
  f.batch = nullptr;
  f.definition = nullptr;
  f.workspace->CloseProject();
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "rule-run-fill");
    db.setDatabaseName(path);
    ASSERT_TRUE(db.open());
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(
        "INSERT INTO qv_documents (batch_id, position, name, template_id, template_version) VALUES (?, ?, ?, ?, ?)");
    for (int i = 1; i < count; ++i) {
      insert.addBindValue(batchId);
      // The fixture's document comes first in the batch, so D1 takes position 2 and names[i] is
      // "D" followed by i for each i from 1.
      insert.addBindValue(i + 1);
      insert.addBindValue(QString("D%1").arg(i));
      insert.addBindValue(definitionId);
      insert.addBindValue(version);
      ASSERT_TRUE(insert.exec());
    }
    db.commit();
    db.close();
  }
  QSqlDatabase::removeDatabase("rule-run-fill");
  f.workspace->OpenProject(path);
  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->GetAt(0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  QStringList names;
  for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) {
    documents.push_back(batch->GetDocuments()->GetAt(i));
    names << documents.back()->GetName().Q();
  }
  // The later comparisons index documents and names up to count, so the test stops here if a row
  // was not taken up.
  ASSERT_EQ(documents.size(), size_t(count));

  const Qel::CPtr<IRuleDef> rule = f.workspace->GetDocumentDefinitions()->GetAt(0)->GetRuleDefs()->GetAt(0);
  for (int workers : {1, 4}) {
    SCOPED_TRACE(workers);
    SetRuleCheckWorkers(workers);
    // Without the rule a check takes every earlier error away.
    rule->SetEnabled(false);
    EXPECT_TRUE(batch->CheckRules(documents, nullptr));
    for (int i = 0; i < count; ++i) ASSERT_FALSE(documents[size_t(i)]->HasRuleErrors()) << i;
    rule->SetEnabled(true);

    CRuleRunRecorder cancelled;
    cancelled.abortAfter = 1;
    // The cancel is asked for after the first finished document, yet 128 are reported: errors are
    // stored in groups of 128, and a group already stored is reported to its end. Documents 0 to
    // 127 keep their errors, 128 and later have none, and the call returns false.
    EXPECT_FALSE(batch->CheckRules(documents, &cancelled));
    EXPECT_EQ(cancelled.finished, names.mid(0, 128));
    for (int i = 0; i < count; ++i) ASSERT_EQ(documents[size_t(i)]->HasRuleErrors(), i < 128) << i;

    CRuleRunRecorder full;
    EXPECT_TRUE(batch->CheckRules(documents, &full));
    EXPECT_EQ(full.finished, names);
    QStringList groups;
    // One start is expected for each group, named after its first document: "First 0 700", "D128
    // 128 572" and so on to "D640 640 60". The last group is smaller, since 700 is five groups of
    // 128 and 60 more.
    for (int from = 0; from < count; from += 128)
      groups << QString("%1 %2 %3").arg(names[from]).arg(from).arg(count - from);
    EXPECT_EQ(full.started, groups);
    for (int i = 0; i < count; ++i) ASSERT_TRUE(documents[size_t(i)]->HasRuleErrors()) << i;
  }
  // Puts the engine's number of workers back to 0 for the tests that run after this one.
  SetRuleCheckWorkers(0);
}

}  // namespace

}  // namespace QV_FILE_NS
