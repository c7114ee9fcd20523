// The rules page of a definition node in a real settings sheet over a real project: the rule-type chooser, the
// rule list's add, edit, rename, delete, switching and sorting, the rule's general page, and the one name test
// that rules, batches and projects share.

#include "Dialogs/SettingsPages/BatchPropertyPages.h"
#include "Dialogs/SettingsPages/ProjectPropertyPages.h"
#include "Dialogs/SettingsPages/RuleListControl.h"
#include "Dialogs/SettingsPages/RulePages.h"
#include "Dialogs/Common/SelectRuleTypeDialog.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "Views/RuleDefItems.h"
#include "Linvo.h"
#include "QelError.h"
#include "QelMessage.h"
#include "Scripts/ScriptEditor.h"
#include "Scripts/SourceEditor.h"
#include "Shared/ObjectNames.h"
#include "TestSupport.h"
#include "WexApp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

// Drives the settings sheet and its dialogs through live windows, then compares two views of each
// change: the rules the engine holds and the rows the list shows. One fixture builds the project
// and another puts a sheet over one of its nodes. A poller on a timer answers windows that block
// the call which opens them, so it has to exist before that call is made. Tests declare the
// project before the sheet, so that the sheet is destroyed before the project closes. The show
// mode, the sort column and the last chosen rule type outlive a single window, so the code sets
// them explicitly where a result depends on them.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QStringList& list, std::ostream* os) { *os << "{" << list.join(" | ").toStdString() << "}"; }
QT_END_NAMESPACE

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Answers the modal windows the program opens, one handler per window, in order.
class CRuleListModalAnswers {
public:
  using THandler = std::function<void(Wex::CWindow*)>;
  // The timer starts at once and fires inside the event loop that a modal window runs, which is
  // how a handler gets control while the opening call is still blocked. The lambda holds this; the
  // timer is a member, so it stops with the object.
  explicit CRuleListModalAnswers(std::vector<THandler> handlers) : m_handlers(std::move(handlers)) {
    m_timer.setInterval(5);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
    m_timer.start();
  }
  // Counts handlers that were started, not handlers whose checks passed: the index moves on before
  // the handler runs. A window beyond the last handler gets no answer.
  bool AllAnswered() const { return m_next == m_handlers.size(); }

private:
  void Poll() {
    QWidget* modal = Wex::CModalState::GetCurrentModalWindow();
    // A window that is gone may leave its address to the next one: only a living window counts as answered.
    if (!modal || (m_last && modal == m_last.data()) || m_next >= m_handlers.size()) return;
    // A modal widget that has no window object yet is left unrecorded, so a later tick tries it
    // again.
    Wex::CWindow* window = Wex::CWindow::FromHandlePermanent(modal);
    if (!window) return;
    // The window is recorded and the index advanced before the handler is called. A handler may
    // run an event loop of its own, and a tick inside it would otherwise answer the same window a
    // second time with the same handler.
    m_last = modal;
    m_handlers[m_next++](window);
  }
  std::vector<THandler> m_handlers;
  size_t m_next = 0;
  QPointer<QWidget> m_last;
  QTimer m_timer;
};

// A definition: section Head (fields Net and Total, group Lines with field Amount) and a document of it.
struct CRuleListProject {
  CRuleListProject() {
    // Classes and pages are registered for every fixture, before the project is created by its
    // class name and before a sheet looks for its pages.
    RegisterEngineClasses();
    RegisterSettingsPages();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Rules", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may already come with a section. The first one is reused and renamed, so
    // Head is at index 0 either way.
    head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    net = head->GetChildNodes()->CreateNode(TNT_Number, "Net");
    total = head->GetChildNodes()->CreateNode(TNT_Number, "Total");
    // Lines sits under Head and Amount under Lines, which gives a list over Head two levels of
    // group rows above a rule of Amount.
    lines = head->GetChildNodes()->CreateNode(TNT_Group, "Lines");
    amount = lines->GetChildNodes()->CreateNode(TNT_Number, "Amount");
    batch = workspace->GetBatches()->AddNew("Monday");
    document = batch->GetDocuments()->AddNew("First");
    document->SetTemplate(definition.Get(), 0, 0);
  }
  // Every pointer into the project is let go before the project closes, the document and its batch
  // first. The workspace pointer is needed for the close itself and is released afterwards, with
  // the members.
  ~CRuleListProject() {
    document = nullptr;
    batch = nullptr;
    amount = lines = net = total = head = nullptr;
    definition = nullptr;
    workspace->CloseProject();
  }
  // The default type has no editor of its own. The new rule goes to the end of the node's
  // collection, so the tests can address rules by the order in which they were added.
  Qel::CPtr<IRuleDef> AddRule(ITemplateNode* node, const QString& name, const char* type = RuleTypeRequired) {
    return node->GetRuleDefs()->Add(name, type);
  }
  // Gives the engine's order, which is the order of adding, and not the order on screen. Comparing
  // it with the sheet's rows tells a change of the data from a change of the display.
  QStringList Names(ITemplateNode* node) const {
    QStringList names;
    Qel::CPtr<IRuleDefs> rules = node->GetRuleDefs();
    for (int i = 0; i < rules->GetCount(); ++i) names << rules->GetAt(i)->GetName().Q();
    return names;
  }
  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> head, net, total, lines, amount;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
};

// The node's settings sheet, shown over a host window, on its rules page.
struct CRuleListSheet {
  explicit CRuleListSheet(ITemplateNode* node, int mode = RLM_Node)
      : sheet({Qel::CPtr<Qel::IObject>(node)}, false, nullptr) {
    // The mode is a shared setting that an earlier test may have changed, so each sheet sets it
    // before its window is created.
    RulesShowModeSetting() = mode;
    host.resize(800, 600);
    host.show();
    for (int i = 0; i < sheet.GetPageCount(); ++i)
      if (auto* rules = dynamic_cast<CTemplateNodeRulePage*>(sheet.GetSettingsPage(i))) {
        page = rules;
        index = i;
      }
    // Non-fatal checks are used here because the fatal ones return from the function, which a
    // constructor does not allow.
    EXPECT_TRUE(page) << "a definition node's properties show the rules page";
    EXPECT_TRUE(sheet.Create(&host));
    EXPECT_TRUE(sheet.SetActivePage(index));
    // Every test starts sorted by name, ascending, whatever an earlier list left in the settings.
    if (List().GetSortColumn() != CRuleListControl::kNameColumn)
      List().OnColumnHeaderClick(CRuleListControl::kNameColumn);
    // A click on the current sort column flips the direction, and a click on another column
    // selects it with the flag set. If a list was left sorted by type, the click above moves it to
    // names with the flag set, and this one clears the flag. If it was left on names ascending,
    // neither click happens.
    if (List().IsSortFlagSet()) List().OnColumnHeaderClick(CRuleListControl::kNameColumn);
  }
  ~CRuleListSheet() {
    // A test may have closed the sheet already. Otherwise the window is destroyed here, while the
    // host and the page are still alive.
    if (sheet.IsWindow()) sheet.DestroyWindow();
  }
  CRuleListControl& List() { return page->GetRuleList(); }
  // Lists the visible rows from top to bottom, so children of a collapsed group are missing. The
  // root has no row, and its direct children are at level 1 and get no dot; a rule at level 3,
  // under Lines and Amount, reads "..z".
  QStringList Rows() {
    QStringList rows;
    for (int row = 0; row < List().GetItemCount(); ++row)
      rows << QString(List().GetRowItem(row)->GetLevel() - 1, QChar('.')) + List().GetRowItem(row)->GetText().Q();
    return rows;
  }
  // Takes the first row whose text matches exactly, rule or group. The old selection is cleared
  // first so that the commands which follow act on this row alone. A missing row is reported as a
  // failure and the selection stays as it was.
  void Select(const QString& text) {
    for (int row = 0; row < List().GetItemCount(); ++row)
      if (List().GetRowItem(row)->GetText().Q() == text) {
        List().ClearSelection();
        List().SelectAndFocusItem(List().GetRowItem(row));
        return;
      }
    ADD_FAILURE() << "no row " << text.toStdString();
  }
  // Returns null both for a text that no row has and for a group row, since only rule rows pass
  // the cast.
  CRuleDefItem* Item(const QString& text) {
    for (int row = 0; row < List().GetItemCount(); ++row)
      if (List().GetRowItem(row)->GetText().Q() == text) return dynamic_cast<CRuleDefItem*>(List().GetRowItem(row));
    return nullptr;
  }
  // Declared before the sheet, so it is destroyed after the sheet that uses it as its parent.
  QWidget host;
  CSettingsDialog sheet;
  CTemplateNodeRulePage* page = nullptr;
  int index = -1;
};

// Picks by the displayed title, such as "Required value", and not by the engine's type name. The
// title must match exactly one entry; the dialog is then closed the way its OK button closes it.
void RuleListChooseType(Wex::CWindow* window, const QString& title) {
  auto* chooser = dynamic_cast<CSelectRuleTypeDialog*>(window);
  ASSERT_TRUE(chooser) << "the rule-type chooser opens first";
  auto* list = qobject_cast<QListWidget*>(chooser->GetDlgItem(CSelectRuleTypeDialog::IDC_TYPES));
  ASSERT_TRUE(list);
  const QList<QListWidgetItem*> found = list->findItems(title, Qt::MatchExactly);
  ASSERT_EQ(found.size(), 1) << title.toStdString();
  list->setCurrentItem(found[0]);
  chooser->OnOK();
}

// Moves the caret to the start, extends the selection to the end of the text and inserts over it.
// The same call therefore fills an empty editor and replaces a script written earlier.
void RuleListReplaceScript(CScriptEditor& editor, const QString& text) {
  CSourceEditor* source = editor.GetSourceEditor();
  source->MoveCaret(0, 0);
  source->MoveCaret(source->GetEngineText()->GetLength(), TEF_Shift);
  source->InsertString(text);
}

}  // namespace

TEST(RuleNames, OneTestForRulesBatchesAndProjects) {
  struct {
    QString name;
    TObjectNameCheck expected;
  } const cases[] = {
      {"Totals", ONC_Valid},
      {"  Totals  ", ONC_Valid},
      {QString(255, 'x'), ONC_Valid},
      {QString(256, 'x'), ONC_BadLength},
      {" " + QString(255, 'x') + " ", ONC_Valid},
      {"", ONC_BadLength},
      {"    ", ONC_BadLength},
      {".", ONC_BadCharacters},
      {" .. ", ONC_BadCharacters},
      {"a.b", ONC_Valid},
      {"O'Brien", ONC_BadCharacters},
      {"a<b", ONC_BadCharacters},
      {"tab\there", ONC_BadCharacters},
  };
  // The bounds apply to the trimmed name: 255 letters with a blank on each side are 257 characters
  // and still pass, while four blanks count as empty. Dots are refused only when the name has
  // nothing else, so " .. " fails and "a.b" passes. The three name functions must agree with the
  // shared check on every row.
  for (const auto& c : cases) {
    EXPECT_EQ(CheckObjectName(c.name), c.expected) << c.name.toStdString();
    const bool valid = c.expected == ONC_Valid;
    EXPECT_EQ(IsValidRuleName(c.name), valid) << c.name.toStdString();
    EXPECT_EQ(IsValidBatchName(c.name), valid) << c.name.toStdString();
    EXPECT_EQ(IsValidProjectName(c.name), valid) << c.name.toStdString();
  }
  // Each character stands between two letters, as in "a|b", so neither the length nor the trimming
  // can be the reason for the refusal.
  for (const QChar c : QStringLiteral("\\|/?\"'[]:;*<>"))
    EXPECT_FALSE(IsValidRuleName(QStringLiteral("a%1b").arg(c))) << QString(c).toStdString();
  // The message names the bounds the test applies.
  EXPECT_EQ(GetObjectNameLengthMessage().Q(), "The text's length must be from 1 to 255.");
}

TEST(SelectRuleType, FlagsDecideWhatIsListedAndTheLastChoiceIsPreselected) {
  struct {
    int flags;
    bool russian, listed;
  } const cases[] = {
      {0, false, true},
      {0, true, true},
      {RTF_NotListed, true, false},
      {RTF_Internal, true, false},
      {RTF_RussianOnly, false, false},
      {RTF_RussianOnly, true, true},
      {RTF_RussianOnly | RTF_Internal, true, false},
  };
  // The filter is a static function of the flags and the language, so it can be checked without a
  // window. The last row shows that the internal flag wins even when the language matches.
  for (const auto& c : cases)
    EXPECT_EQ(CSelectRuleTypeDialog::IsListed(c.flags, c.russian), c.listed) << c.flags << " " << c.russian;

  CRuleListProject project;
  QWidget host;
  // The remembered index is shared by all choosers in the process. Without the reset an earlier
  // test would decide which entry is current in the first dialog.
  CSelectRuleTypeDialog::LastChosenIndex() = 0;
  // Returns the titles in list order together with the current one, or an empty string when
  // nothing is current.
  auto listed = [&](CSelectRuleTypeDialog& dialog) {
    QStringList titles;
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CSelectRuleTypeDialog::IDC_TYPES));
    for (int i = 0; i < list->count(); ++i) titles << list->item(i)->text();
    return std::make_pair(titles, list->currentItem() ? list->currentItem()->text() : QString());
  };
  {
    CSelectRuleTypeDialog dialog(&host, project.definition.Get());
    ASSERT_TRUE(dialog.Create(&host));
    const auto [titles, current] = listed(dialog);
    // The custom action type is the engine's own: never offered.
    EXPECT_EQ(titles, QStringList({"Script", "Required value", "Comparison of fields", "Sum of fields", "Check digit",
                                   "Value from a list"}));
    EXPECT_EQ(current, "Script");
    auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CSelectRuleTypeDialog::IDC_TYPES));
    // Rows count from zero: Script 0, Required value 1, Comparison of fields 2, Sum of fields 3.
    // OK turns the row into the chosen type and remembers 3, which the next dialog preselects.
    list->setCurrentRow(3);
    dialog.OnOK();
    ASSERT_TRUE(dialog.GetChosenType());
    EXPECT_EQ(dialog.GetChosenType()->GetName().Q(), RuleTypeSum);
    EXPECT_EQ(CSelectRuleTypeDialog::LastChosenIndex(), 3);
  }
  {
    CSelectRuleTypeDialog dialog(&host, project.definition.Get());
    ASSERT_TRUE(dialog.Create(&host));
    EXPECT_EQ(listed(dialog).second, "Sum of fields");
    // Cancel leaves the chosen type null although an entry was current, so callers have to test
    // for null.
    dialog.OnCancel();
    EXPECT_FALSE(dialog.GetChosenType());
  }
  // A remembered index beyond the list is ignored; a double-click is OK.
  CSelectRuleTypeDialog::LastChosenIndex() = 40;
  CSelectRuleTypeDialog dialog(&host, project.definition.Get());
  ASSERT_TRUE(dialog.Create(&host));
  // The list has six entries, so index 40 fits none of them and the selection falls back to the
  // first.
  EXPECT_EQ(listed(dialog).second, "Script");
  auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(CSelectRuleTypeDialog::IDC_TYPES));
  list->setCurrentRow(1);
  // The signal is emitted directly, which tests the connection to OK without depending on mouse
  // coordinates.
  emit list->itemDoubleClicked(list->item(1));
  ASSERT_TRUE(dialog.GetChosenType());
  EXPECT_EQ(dialog.GetChosenType()->GetName().Q(), RuleTypeRequired);
  // Puts the shared index back, so that later choosers start at the first entry again.
  CSelectRuleTypeDialog::LastChosenIndex() = 0;
}

// The headline: a Script rule added on the rules page is written in the script editor, checked (the mistake's
// line is named), saved, and then is what the engine's rule check runs on a document.
TEST(RuleList, AScriptRuleAddedAndWrittenOnThePageIsWhatTheRuleCheckRuns) {
  CRuleListProject project;
  QvTest::CScriptedMessages messages;
  CRuleListSheet sheet(project.head.Get());
  EXPECT_TRUE(sheet.Rows().isEmpty());
  QStringList shown;
  CRuleListModalAnswers answers({
      [](Wex::CWindow* window) { RuleListChooseType(window, "Script"); },
      [&](Wex::CWindow* window) {
        auto* editor = dynamic_cast<CScriptEditor*>(window);
        ASSERT_TRUE(editor) << "the new rule opens in the script editor";
        RuleListReplaceScript(*editor,
                              "var n = Document.Field('Net').Value;\nreturn n <= * Document.Field('Total').Value;");
        // The stray asterisk stands in the second line of the script. The check reports it in a
        // message, whose text is kept for the test of the line number after the windows have
        // closed.
        editor->OnCheck();
        ASSERT_EQ(messages.Records().size(), 1u);
        shown << messages.Records()[0].text.Q();
        // A script with a mistake is not saved and the editor stays open, so the same window can
        // go on with the corrected text.
        editor->OnSave();
        EXPECT_FALSE(editor->IsSaved());
        RuleListReplaceScript(*editor,
                              "var n = Document.Field('Net').Value;\nreturn n <= Document.Field('Total').Value;");
        editor->OnSave();
        EXPECT_TRUE(editor->IsSaved());
        // Cancel after a successful save only closes the editor; the rule that was saved stays.
        editor->OnCancel();
      },
  });
  // Returns only after the chooser and then the editor have closed, so the results can be read
  // straight after it.
  sheet.page->OnAdd();
  EXPECT_TRUE(answers.AllAnswered());
  ASSERT_EQ(shown.size(), 1);
  EXPECT_TRUE(shown[0].startsWith("Line 2, column")) << shown[0].toStdString();
  ASSERT_EQ(project.Names(project.head.Get()), QStringList({"Script"}));
  EXPECT_EQ(sheet.Rows(), QStringList({"Script"}));
  EXPECT_TRUE(sheet.List().IsRuleDefSelected());
  Qel::CPtr<IRuleDef> rule = project.head->GetRuleDefs()->GetAt(0);
  EXPECT_EQ(rule->GetRuleType().Q(), RuleTypeScript);
  // The text was inserted with bare line feeds and comes back with a carriage return before each
  // one. A comparison with the inserted string would fail.
  EXPECT_EQ(GetRuleSettings(rule.Get()).script,
            "var n = Document.Field('Net').Value;\r\nreturn n <= Document.Field('Total').Value;");

  // With Net 200 and Total 100 the script returns false, which gives one error under the rule's
  // name. With Total 300 it returns true, and the second check leaves no errors: each run replaces
  // the earlier result instead of adding to it.
  project.document->SetFieldValue(project.net->GetId(), "200", 0, true, {});
  project.document->SetFieldValue(project.total->GetId(), "100", 0, true, {});
  project.document->CheckRules();
  Qel::CPtr<IRuleErrors> errors = project.document->GetRuleErrors();
  ASSERT_EQ(errors->GetCount(), 1);
  EXPECT_EQ(errors->GetAt(0)->GetRuleName().Q(), "Script");
  EXPECT_EQ(errors->GetAt(0)->GetKind(), REK_RuleFailed);
  project.document->SetFieldValue(project.total->GetId(), "300", 0, true, {});
  project.document->CheckRules();
  EXPECT_EQ(project.document->GetRuleErrors()->GetCount(), 0);
}

TEST(RuleList, AnAddCancelledInTheEditorLeavesTheRulesAsTheyWere) {
  CRuleListProject project;
  // A rule called "Script" exists already, so an add that was not undone would show up as a second
  // name in the list.
  project.AddRule(project.head.Get(), "Script");
  QvTest::CScriptedMessages messages;
  CRuleListSheet sheet(project.head.Get());
  CRuleListModalAnswers answers({
      [](Wex::CWindow* window) { RuleListChooseType(window, "Script"); },
      [](Wex::CWindow* window) {
        auto* editor = dynamic_cast<CScriptEditor*>(window);
        ASSERT_TRUE(editor);
        EXPECT_TRUE(editor->GetSourceEditor()->GetText().IsEmpty());
        editor->OnCancel();
      },
  });
  sheet.page->OnAdd();
  EXPECT_TRUE(answers.AllAnswered());
  // The rule is kept only once the editor has saved it; choosing a type and then cancelling adds
  // nothing.
  EXPECT_EQ(project.Names(project.head.Get()), QStringList({"Script"}));
  EXPECT_EQ(sheet.Rows(), QStringList({"Script"}));

  // A type without an editor of its own is added as it is, under a name no other rule of the node has.
  CRuleListModalAnswers more({[](Wex::CWindow* window) { RuleListChooseType(window, "Required value"); },
                              [](Wex::CWindow* window) { RuleListChooseType(window, "Required value"); }});
  // The first set of answers is still polling here, but it has no handlers left and ignores the
  // new windows.
  sheet.List().ClearSelection();
  sheet.page->OnAdd();
  sheet.page->OnAdd();
  EXPECT_TRUE(more.AllAnswered());
  // The first new rule takes the type's title as its name. The second finds it in use and gets the
  // number 2. The engine keeps Script first because it was added first, while the sorted list
  // shows it last.
  EXPECT_EQ(project.Names(project.head.Get()), QStringList({"Script", "Required value", "Required value 2"}));
  EXPECT_EQ(sheet.Rows(), QStringList({"Required value", "Required value 2", "Script"}));
}

TEST(RuleList, RenameRefusesWhatTheNameTestRefusesAndDuplicatesAfterTrimming) {
  CRuleListProject project;
  project.AddRule(project.head.Get(), "abc");
  project.AddRule(project.head.Get(), "Totals");
  // Another node may have a rule of the same name.
  project.AddRule(project.net.Get(), "Limits");
  QvTest::CScriptedMessages messages;
  CRuleListSheet sheet(project.head.Get());
  const QString length = GetObjectNameLengthMessage().Q();
  const QString invalid = Qel::GetMessageText("MSG_SH_INVALID_RULE_NAME").Q();
  const QString duplicate = Qel::GetMessageText("MSG_SH_RULE_ALREADY_EXIST").Q();
  struct {
    QString text;
    QString message;  // empty: no message
    QString kept;     // the name afterwards
  } const cases[] = {
      {"Totals", "", "Totals"},
      {" abc", duplicate, "Totals"},
      {"abc", duplicate, "Totals"},
      {"   ", length, "Totals"},
      {"", length, "Totals"},
      {QString(256, 'x'), length, "Totals"},
      {"a/b", invalid, "Totals"},
      {"..", invalid, "Totals"},
      {"Limits", "", "Limits"},
      {"LIMITS", "", "LIMITS"},
      {QString(255, 'y'), "", QString(255, 'y')},
      {"  Sum check  ", "", "Sum check"},
  };
  // The rows form a chain: each rename starts from the name the previous row left, so their order
  // matters. "LIMITS" follows "Limits" to show that a rule may change the case of its own name
  // without counting as its own duplicate.
  QString current = "Totals";
  for (const auto& c : cases) {
    // Cleared for each row, so that the count below covers this rename alone: one message for a
    // refusal, none for a success.
    messages.Handler().Clear();
    CRuleDefItem* item = sheet.Item(current);
    ASSERT_TRUE(item) << current.toStdString();
    sheet.List().RenameRule(item, c.text);
    ASSERT_EQ(messages.Records().size(), c.message.isEmpty() ? 0u : 1u) << c.text.toStdString();
    if (!c.message.isEmpty()) {
      EXPECT_EQ(messages.Records()[0].text.Q(), c.message) << c.text.toStdString();
    }
    // The rule under test was added second, so it stays at index 1 whatever it is called.
    EXPECT_EQ(project.Names(project.head.Get())[1], c.kept) << c.text.toStdString();
    current = c.kept;
  }
  // "Sum check" comes before "abc" because upper-case letters sort ahead of lower-case ones.
  EXPECT_EQ(sheet.Rows(), QStringList({"Sum check", "abc"}));
}

TEST(RuleList, SortingKeepsRulesBeforeGroupsAndBreaksTiesByName) {
  CRuleListProject project;
  project.AddRule(project.head.Get(), "b");
  project.AddRule(project.head.Get(), "a")->SetEnabled(false);
  project.AddRule(project.head.Get(), "c", RuleTypeScript);
  project.AddRule(project.amount.Get(), "z");
  QvTest::CScriptedMessages messages;
  CRuleListSheet sheet(project.head.Get(), RLM_NodeAndBelow);
  CRuleListControl& list = sheet.List();
  ASSERT_FALSE(list.IsSortFlagSet());
  EXPECT_EQ(sheet.Rows(), QStringList({"a", "b", "c", "Lines"}));
  // Groups start collapsed. Opening Lines at row 3 brings Amount in at row 4, and that row has to
  // be opened in turn before z shows.
  list.ExpandItem(list.GetRowItem(3));
  EXPECT_EQ(sheet.Rows(), QStringList({"a", "b", "c", "Lines", ".Amount"}));
  list.ExpandItem(list.GetRowItem(4));
  EXPECT_EQ(sheet.Rows(), QStringList({"a", "b", "c", "Lines", ".Amount", "..z"}));

  struct {
    int column;
    QStringList rows;
  } const clicks[] = {
      {CRuleListControl::kNameColumn, {"c", "b", "a", "Lines", ".Amount", "..z"}},
      // Another column starts with the flag set (negated); equal types keep their names' one fixed order.
      {CRuleListControl::kTypeColumn, {"c", "b", "a", "Lines", ".Amount", "..z"}},
      {CRuleListControl::kTypeColumn, {"b", "a", "c", "Lines", ".Amount", "..z"}},
      {CRuleListControl::kEnabledColumn, {"c", "b", "a", "Lines", ".Amount", "..z"}},
      // With the flag clear disabled rules come first; the tie of b and c keeps its order.
      {CRuleListControl::kEnabledColumn, {"a", "c", "b", "Lines", ".Amount", "..z"}},
  };
  // The clicks build on each other, starting from names ascending. The first one only flips the
  // direction. With the flag set for types, c (a Script rule) leads; with it clear, c follows b
  // and a, but those two keep their order because they tie. Lines stays below the rules in both
  // directions.
  for (const auto& click : clicks) {
    list.OnColumnHeaderClick(click.column);
    EXPECT_EQ(sheet.Rows(), click.rows) << click.column << " " << list.IsSortFlagSet();
    // The header arrow has to agree with the flag: down when it is set, up when it is clear. The
    // mask drops the other format bits.
    EXPECT_EQ(list.GetColumnFormat(click.column) & (Wex::HDF_SORTUP | Wex::HDF_SORTDOWN),
              list.IsSortFlagSet() ? Wex::HDF_SORTDOWN : Wex::HDF_SORTUP);
  }
  // Switching a rule re-sorts by the enabled column.
  sheet.Select("b");
  // The list is still sorted by the enabled column with the flag clear, so disabled rules lead.
  // Now b and a are both disabled and tie as b before a; c is the one enabled rule left and moves
  // behind them.
  sheet.page->OnToggle();
  EXPECT_FALSE(project.head->GetRuleDefs()->GetAt(0)->IsEnabled());
  EXPECT_EQ(sheet.Rows(), QStringList({"b", "a", "c", "Lines", ".Amount", "..z"}));

  // The owner column exists only for rules that check the node; leaving that mode while it sorts goes back to
  // names.
  project.AddRule(project.head.Get(), "Amount due", RuleTypeRequired);
  CRuleSettings settings;
  // The field is written in lower case although the node is called Amount. Both rules are still
  // found for the node below, so the match ignores case.
  settings.fields = QStringList{"amount"};
  SetRuleSettings(project.head->GetRuleDefs()->GetAt(3).Get(), settings);
  SetRuleSettings(project.amount->GetRuleDefs()->GetAt(0).Get(), settings);
  // This mode gathers rules by the fields they name and not by the node that owns them. It finds
  // "Amount due" on Head as well as z on Amount itself.
  list.SetTemplateNode(project.amount.Get(), RLM_HandlingNode);
  EXPECT_EQ(list.GetColumnCount(), 4);
  // A newly chosen column starts descending, so Head's rule precedes Amount's; the second click
  // reverses the two.
  list.OnColumnHeaderClick(CRuleListControl::kOwnerColumn);
  EXPECT_EQ(sheet.Rows(), QStringList({"Amount due", "z"}));
  list.OnColumnHeaderClick(CRuleListControl::kOwnerColumn);
  EXPECT_EQ(sheet.Rows(), QStringList({"z", "Amount due"}));
  list.SetTemplateNode(project.amount.Get(), RLM_Node);
  EXPECT_EQ(list.GetColumnCount(), 3);
  EXPECT_EQ(list.GetSortColumn(), CRuleListControl::kNameColumn);
  // The flag was clear after the second click on the owner column. Falling back to names sets it,
  // just as choosing another column does.
  EXPECT_TRUE(list.IsSortFlagSet());
}

TEST(RuleList, DeletingTheLastRuleBelowRemovesEmptyGroupsButNeverTheRoot) {
  CRuleListProject project;
  project.AddRule(project.amount.Get(), "z");
  QvTest::CScriptedMessages messages;
  CRuleListSheet sheet(project.head.Get(), RLM_NodeAndBelow);
  CRuleListControl& list = sheet.List();
  // Head has no rules of its own, so Lines is row 0; opening it puts Amount at row 1.
  list.ExpandItem(list.GetRowItem(0));
  list.ExpandItem(list.GetRowItem(1));
  ASSERT_EQ(sheet.Rows(), QStringList({"Lines", ".Amount", "..z"}));

  // A group row has nothing to delete; No keeps the rule.
  sheet.Select("Lines");
  EXPECT_FALSE(list.IsRuleDefSelected());
  sheet.Select("z");
  // The answer is queued before the command, because the question is asked and answered inside the
  // call.
  messages.Handler().PushAnswer(Qel::IDNO);
  sheet.page->OnDelete();
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text.Q(), "Delete the rule \"z\"?");
  EXPECT_EQ(project.Names(project.amount.Get()), QStringList({"z"}));

  messages.Handler().PushAnswer(Qel::IDYES);
  sheet.page->OnDelete();
  EXPECT_TRUE(project.Names(project.amount.Get()).isEmpty());
  // Removing z leaves Amount empty, and removing Amount leaves Lines empty, so both group rows go.
  // The root stays as the starting point for later additions.
  EXPECT_TRUE(sheet.Rows().isEmpty());
  ASSERT_TRUE(list.GetRootItem());
  // The change is in the engine already: the sheet offers Close instead of Cancel. And it is one step of the
  // definition's history.
  auto* cancel = qobject_cast<QPushButton*>(sheet.sheet.GetDlgItem(Qel::IDCANCEL));
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->text(), "Close");
  Qel::CPtr<IUndoStack> undo = project.definition->GetUndoStack();
  ASSERT_TRUE(undo->CanUndo());
  // The sheet was created without an undo stack, yet the deletion is recorded on the definition's
  // own stack, and one undo brings the rule back.
  undo->Undo();
  EXPECT_EQ(project.Names(project.amount.Get()), QStringList({"z"}));
}

TEST(RuleList, TheListsMenuOpensTheRulesOwnPage) {
  CRuleListProject project;
  project.AddRule(project.head.Get(), "Totals", RuleTypeSum);
  QvTest::CScriptedMessages messages;
  CRuleListSheet sheet(project.head.Get());
  sheet.Select("Totals");
  CRuleListModalAnswers answers({[](Wex::CWindow* window) {
    auto* rules = dynamic_cast<CSettingsDialog*>(window);
    ASSERT_TRUE(rules) << "the rule's own sheet opens";
    auto* page = dynamic_cast<CRuleDefGeneralPage*>(rules->GetSettingsPage(0));
    ASSERT_TRUE(page);
    // The fields belong to a dialog nested in the page's placeholder, so the name is set there and
    // not on the page.
    CNestedDialog* dialog = page->GetNestedDialog(CRuleDefGeneralPage::IDC_PLACEHOLDER);
    dialog->SetDlgItemText(CRuleDefDialog::IDC_NAME, "Sum of lines");
    // Sends the command of the OK button, which applies the new name and closes the sheet; that
    // lets the call which opened it return.
    rules->SendMessage(Wex::WM_COMMAND, Wex::WPARAM(Qel::IDOK), 0);
  }});
  // What the menu's Properties sends to the page that holds the list.
  sheet.page->SendMessage(Wex::WM_COMMAND, CTemplateNodeRulePage::ID_RULE_PROPERTIES, 0);
  EXPECT_TRUE(answers.AllAnswered());
  EXPECT_EQ(project.Names(project.head.Get()), QStringList({"Sum of lines"}));
  EXPECT_EQ(sheet.Rows(), QStringList({"Sum of lines"}));
  EXPECT_TRUE(messages.Records().empty());
}

// The keys as the list hears them: F2 renames through the list's own edit (a refused name leaves the old one),
// Space switches the rule, Delete asks and deletes; on a group row Delete and Space do nothing of their own.
TEST(RuleList, KeysRenameSwitchAndDeleteThroughTheListsOwnEdit) {
  CRuleListProject project;
  project.AddRule(project.head.Get(), "abc");
  project.AddRule(project.head.Get(), "Totals");
  project.AddRule(project.amount.Get(), "z");
  QvTest::CScriptedMessages messages;
  CRuleListSheet sheet(project.head.Get(), RLM_NodeAndBelow);
  CRuleListControl& list = sheet.List();
  list.GetSafeHwnd()->setFocus();
  // Runs one whole edit: F2 opens the list's line edit, the text is replaced and Return commits
  // it. The edit must be gone afterwards whether the name was accepted or refused.
  auto rename = [&](const QString& row, const QString& text) {
    sheet.Select(row);
    QTest::keyClick(list.GetSafeHwnd(), Qt::Key_F2);
    auto* edit = qobject_cast<QLineEdit*>(list.GetEditControl());
    ASSERT_TRUE(edit) << row.toStdString();
    edit->setText(text);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(list.GetEditControl(), nullptr);
    // Return ended the edit only: the sheet is still open on the page.
    EXPECT_TRUE(sheet.sheet.IsWindow());
    EXPECT_EQ(sheet.sheet.GetActivePage(), sheet.page);
  };
  // After trimming, " abc" equals the other rule's name, so it is refused with one message. The
  // accepted rename that follows adds none, and the count stays at 1.
  rename("Totals", " abc");
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_RULE_ALREADY_EXIST"));
  EXPECT_EQ(project.Names(project.head.Get()), QStringList({"abc", "Totals"}));
  rename("Totals", " Sum ");
  EXPECT_EQ(project.Names(project.head.Get()), QStringList({"abc", "Sum"}));
  EXPECT_EQ(messages.Records().size(), 1u);

  sheet.Select("Sum");
  QTest::keyClick(list.GetSafeHwnd(), Qt::Key_Space);
  EXPECT_FALSE(project.head->GetRuleDefs()->GetAt(1)->IsEnabled());
  sheet.Select("Lines");
  // No answer is queued for these two keys. The unchanged message count shows that Delete did not
  // even ask on a group row.
  QTest::keyClick(list.GetSafeHwnd(), Qt::Key_Space);
  QTest::keyClick(list.GetSafeHwnd(), Qt::Key_Delete);
  EXPECT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(project.Names(project.amount.Get()), QStringList({"z"}));

  sheet.Select("abc");
  messages.Handler().PushAnswer(Qel::IDYES);
  QTest::keyClick(list.GetSafeHwnd(), Qt::Key_Delete);
  EXPECT_EQ(project.Names(project.head.Get()), QStringList({"Sum"}));
  // Lines stays, because z still exists below it; only groups without any rule left are removed.
  EXPECT_EQ(sheet.Rows(), QStringList({"Sum", "Lines"}));
}

TEST(RuleDefGeneralPage, NameAndSwitchAreWrittenOnApplyAndTheNameTestHolds) {
  CRuleListProject project;
  Qel::CPtr<IRuleDef> rule = project.AddRule(project.head.Get(), "Totals", RuleTypeSum);
  project.AddRule(project.head.Get(), "Other");
  QvTest::CScriptedMessages messages;
  QWidget host;
  // This sheet is opened on the rule itself and gets the definition's undo stack, unlike the node
  // sheets of the other tests.
  CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(rule.Get())}, false, project.definition->GetUndoStack().Get());
  ASSERT_EQ(sheet.GetPageCount(), 1);
  ASSERT_TRUE(sheet.Create(&host));
  auto* page = dynamic_cast<CRuleDefGeneralPage*>(sheet.GetSettingsPage(0));
  ASSERT_TRUE(page);
  auto* dialog = dynamic_cast<CRuleDefDialog*>(page->GetNestedDialog(CRuleDefGeneralPage::IDC_PLACEHOLDER));
  ASSERT_TRUE(dialog);
  EXPECT_EQ(dialog->GetDlgItemText(CRuleDefDialog::IDC_NAME).Q(), "Totals");
  EXPECT_EQ(dialog->GetDlgItemText(CRuleDefDialog::IDC_TYPE).Q(), "Sum of fields");
  EXPECT_EQ(dialog->IsDlgButtonChecked(CRuleDefDialog::IDC_ENABLED), Wex::BST_CHECKED);

  // One value for each reason to refuse: a duplicate once trimmed, a forbidden character, and
  // nothing left after trimming. Apply returns false with a single message, and the rule keeps its
  // name.
  for (const char* refused : {" Other ", "a:b", "   "}) {
    messages.Handler().Clear();
    dialog->SetDlgItemText(CRuleDefDialog::IDC_NAME, refused);
    EXPECT_FALSE(sheet.ApplyChanges()) << refused;
    EXPECT_EQ(messages.Records().size(), 1u) << refused;
    EXPECT_EQ(rule->GetName().Q(), "Totals");
  }
  // Name and switch are changed together and written by one Apply; the blanks around the name are
  // dropped on the way.
  dialog->SetDlgItemText(CRuleDefDialog::IDC_NAME, " Net total ");
  dialog->CheckDlgButton(CRuleDefDialog::IDC_ENABLED, Wex::BST_UNCHECKED);
  ASSERT_TRUE(sheet.ApplyChanges());
  EXPECT_EQ(rule->GetName().Q(), "Net total");
  EXPECT_FALSE(rule->IsEnabled());
  sheet.DestroyWindow();

  // Several rules share no values: the page says so and edits nothing.
  CSettingsDialog both(
      {Qel::CPtr<Qel::IObject>(rule.Get()), Qel::CPtr<Qel::IObject>(project.head->GetRuleDefs()->GetAt(1).Get())},
      false, nullptr);
  ASSERT_TRUE(both.Create(&host));
  auto* shared = dynamic_cast<CRuleDefGeneralPage*>(both.GetSettingsPage(0));
  ASSERT_TRUE(shared);
  EXPECT_TRUE(dynamic_cast<CUndefinedRuleDefDialog*>(shared->GetNestedDialog(CRuleDefGeneralPage::IDC_PLACEHOLDER)));
  // With nothing to edit there is nothing to refuse, so Apply succeeds.
  EXPECT_TRUE(both.ApplyChanges());
  both.DestroyWindow();
}

}  // namespace QV_FILE_NS
