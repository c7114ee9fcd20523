// The Custom Action page of a field and its field picker over a real project file and the real sheet: aliases made
// from names and their rules, the in-place alias edit with its keys, fields added with the picker and what it
// offers, a field deleted meanwhile shown red and dropped at Apply, unchecking that removes the action, and what one
// Apply stores.

#include "AppTestSupport.h"
#include "Dialogs/SettingsPages/CustomActionPage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineRules.h"
#include "EngineScripts.h"
#include "QelMessage.h"
#include "QelSetup.h"
#include "EngineFieldFlags.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Each test gets its own project with one definition: a section Head holding Total, Net, Customer
// and a table Items with Price in it, and a second section without fields. Tests drive the real
// sheet through Show and compare two views as text, the list on the page (Rows) and the action
// kept by the engine (Stored), so a change that has not been applied shows up as a difference
// between them.
class CustomActionPage : public ::testing::Test {
protected:
  // The engine classes are registered before the project is created by its class name, and the
  // pages before any sheet is built from them.
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterSettingsPages();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Actions", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may or may not bring a section with it. Either way Head ends up at index 0,
    // and the picker test relies on that when it asks for GetAt(0).
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    Qel::CPtr<ITemplateNodes> fields = head->GetChildNodes();
    total = fields->CreateNode(TNT_Number, "Total");
    net = fields->CreateNode(TNT_Number, "Net");
    customer = fields->CreateNode(TNT_Text, "Customer");
    Qel::CPtr<ITemplateNode> items = fields->CreateNode(TNT_Table, "Items");
    price = items->GetChildNodes()->CreateNode(TNT_Number, "Price");
    // A section with no fields, there so that the picker has something to leave out.
    sections->CreateNode(TNT_Section, "Empty");
    host.resize(700, 500);
  }
  void TearDown() override {
    // The sheet goes first, while the definition whose undo stack it was given and the host it was
    // created on still exist. The field pointers are released before the project closes.
    sheet.reset();
    total = net = customer = price = nullptr;
    definition = nullptr;
    if (project->IsOpen()) project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  // Builds a new sheet for the selection and returns its Custom Action page, or null when the
  // selection gets no such page, which tests use as a result in its own right. The sheet owns the
  // page, so a pointer from an earlier call is dead after the next one. Create is checked with
  // EXPECT because ASSERT cannot be used in a function that returns a value.
  CTemplateNodeCustomActionPage* Show(std::initializer_list<Qel::IObject*> selected) {
    Qel::CArray<Qel::CPtr<Qel::IObject>> objects;
    for (Qel::IObject* object : selected) objects.Add(Qel::CPtr<Qel::IObject>(object));
    sheet = std::make_unique<CSettingsDialog>(objects, false, definition->GetUndoStack().Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<CTemplateNodeCustomActionPage*>(sheet->GetSettingsPage(i))) {
        sheet->SetActivePage(i);
        return page;
      }
    return nullptr;
  }
  // Goes through the button's own click, so a check box toggles and its handlers run as for a
  // user; a disabled button ignores it. A failed ASSERT here leaves only this helper, not the
  // calling test.
  void Click(CTemplateNodeCustomActionPage& page, Wex::UINT id) {
    auto* button = qobject_cast<QAbstractButton*>(page.GetDlgItem(id));
    ASSERT_TRUE(button);
    button->click();
  }
  // One text per row in the form name|ro or rw|alias, so Net made writable under the alias amount
  // reads "Net|rw|amount".
  static QStringList Rows(const CScriptFieldListControl& list) {
    QStringList rows;
    for (int row = 0; row < list.rowCount(); ++row)
      rows << QString("%1|%2|%3")
                  .arg(list.item(row, 0)->text(), list.IsReadOnlyRow(row) ? "ro" : "rw", list.AliasOf(row));
    return rows;
  }
  // Reads the engine's action, not the page. "none" means the field has no action at all, while an
  // action without entries gives an empty list. A writable entry ends in " w", as in "amount=Net
  // w".
  QStringList Stored(ITemplateNode* field) {
    const Qel::CPtr<ICustomActionDef> action = GetCustomActionDef(field);
    if (!action) return {"none"};
    QStringList lines;
    for (int i = 0; i < action->GetFields()->GetCount(); ++i) {
      const Qel::CPtr<ICustomActionField> e = action->GetFields()->GetAt(i);
      lines << QString("%1=%2%3").arg(e->GetAlias().Q(), e->GetFieldName().Q(), e->IsWritable() ? " w" : "");
    }
    return lines;
  }
  // The texts of the messages recorded since the last boxes.Clear(), so comparing with a
  // one-element list also proves that the message came only once.
  QStringList Asked() const {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }

  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> total, net, customer, price;
  // Declared before host and so destroyed after it if left alone; TearDown resets it earlier for
  // that reason.
  std::unique_ptr<CSettingsDialog> sheet;
  QWidget host;
  Qel::CScriptedMessageHandler boxes;
  // Points to boxes, so it has to be declared after it: it is then destroyed first and never
  // refers to a dead handler.
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

TEST(CustomActionAliases, AreMadeFromNamesAndNumberedWhileTaken) {
  // Each character that is not allowed becomes one underscore, so the two letters ö and ß give
  // "Gr__e". A leading digit or a script keyword gets an underscore in front. A taken name is
  // numbered from _1 upwards until it is free, which is why two taken names lead to name_2.
  const struct {
    QString name;
    QStringList taken;
    QString alias;
  } cases[] = {
      {"name", {}, "name"},
      {"name", {"name"}, "name_1"},
      {"name", {"name", "name_1"}, "name_2"},
      {"Invoice no.", {}, "Invoice_no_"},
      {"1st line", {}, "_1st_line"},
      {"var", {}, "_var"},
      {"Größe", {}, "Gr__e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name.toStdString());
    EXPECT_EQ(MakeCustomActionAlias(c.name, c.taken), c.alias);
    EXPECT_TRUE(IsValidCustomActionAlias(c.alias));
  }
}

// Checking the box fills the list with the field itself, read-only; the picker adds Net, whose alias then is taken
// by the edit; refused aliases are reported and leave the old one; Tab moves on even after a refusal; Apply stores
// what the list shows.
TEST_F(CustomActionPage, CheckingAddingEditingAndApplyingStoreTheEntries) {
  // Stored before the sheet is built, so the page meets a language it does not take over as it
  // stands.
  Qel::CSetup<Qel::CUnicodeString>("Shell\\Script\\CustomAction", "LastScriptLanguage", Qel::CUnicodeString("JScript"))
      .Set("Perl");
  CTemplateNodeCustomActionPage* page = Show({total.Get()});
  ASSERT_TRUE(page);
  CScriptFieldListControl& list = *page->GetList();
  EXPECT_EQ(page->IsDlgButtonChecked(CTemplateNodeCustomActionPage::IDC_HAS_ACTION), 0);
  EXPECT_EQ(list.rowCount(), 0);
  EXPECT_EQ(page->GetScript()->GetLanguage().Q(), "JScript") << "a stored language other than VBScript";
  page->UpdateControls();
  EXPECT_FALSE(page->GetDlgItem(CTemplateNodeCustomActionPage::IDC_ADD)->isEnabled());

  Click(*page, CTemplateNodeCustomActionPage::IDC_HAS_ACTION);
  EXPECT_EQ(Rows(list), QStringList{"Total|ro|Total"});
  EXPECT_TRUE(page->GetDlgItem(CTemplateNodeCustomActionPage::IDC_ADD)->isEnabled());

  // The page's own picker hands each chosen field straight to the list, so Net is in the list
  // although the picker is later just destroyed.
  std::unique_ptr<CSelectCustomActionFieldDialog> picker = page->MakePicker();
  ASSERT_TRUE(picker->Create(page->GetSafeHwnd()));
  ASSERT_TRUE(picker->SelectNode(net.Get()));
  picker->OnOK();
  EXPECT_TRUE(picker->IsWindow()) << "the picker stays open after each field";
  EXPECT_FALSE(picker->CanTake()) << "a field chosen in this run is not chosen again";
  // Price is only selected and OnOK is not called, so it must not appear among the rows below.
  ASSERT_TRUE(picker->SelectNode(price.Get()));
  EXPECT_TRUE(picker->CanTake()) << "fields in tables are offered too";
  picker->DestroyWindow();
  EXPECT_EQ(Rows(list), (QStringList{"Total|ro|Total", "Net|ro|Net"}));
  // Nothing is added by this call: the later check of the rows still finds just Total and Net.
  EXPECT_EQ(list.AddField(net.Get()), 1) << "a listed field is not taken again";

  const QString invalid = Qel::GetMessageText("MSG_SH_INVALID_ALIAS_NAME").Q();
  // One case for each reason to refuse: "Total" is the alias of row 0, the empty text is no name,
  // ";" and the inner blank are not allowed in one, and "Document" is well formed and unused in
  // the list but refused all the same.
  for (const char* refused : {"Total", "", "a;b", "two words", "Document"}) {
    SCOPED_TRACE(refused);
    boxes.Clear();
    list.BeginEdit(1);
    ASSERT_TRUE(list.GetEditor());
    list.GetEditor()->setText(refused);
    QTest::keyClick(list.GetEditor(), Qt::Key_Return);
    EXPECT_EQ(Asked(), QStringList{invalid});
    EXPECT_EQ(list.AliasOf(1), "Net");
  }
  boxes.Clear();
  list.BeginEdit(1);
  // Blanks around the alias are trimmed before the check, unlike the blank inside "two words".
  list.GetEditor()->setText(" amount ");
  QTest::keyClick(list.GetEditor(), Qt::Key_Tab);
  EXPECT_TRUE(Asked().isEmpty());
  EXPECT_EQ(list.AliasOf(1), "amount");
  EXPECT_EQ(list.GetEditRow(), 0) << "Tab from the last row goes to the first";
  // The editor now belongs to row 0, and "amount" has just become the alias of row 1, so this is a
  // duplicate. Backtab from the first row wraps to the last, row 1.
  list.GetEditor()->setText("amount");
  QTest::keyClick(list.GetEditor(), Qt::Key_Backtab);
  EXPECT_EQ(Asked(), QStringList{invalid});
  EXPECT_EQ(list.GetEditRow(), 1) << "the edit goes on after a refusal";
  // Escape ends the edit, and -1 stands for no row being edited. Total keeps its alias, as the
  // rows below show.
  QTest::keyClick(list.GetEditor(), Qt::Key_Escape);
  EXPECT_EQ(list.GetEditRow(), -1);

  // Space acts on the selection, so it is narrowed to Net first; Total has to stay read-only.
  list.clearSelection();
  list.selectRow(1);
  QTest::keyClick(&list, Qt::Key_Space);
  EXPECT_EQ(Rows(list), (QStringList{"Total|ro|Total", "Net|rw|amount"}));
  EXPECT_TRUE(page->IsModified());

  EXPECT_EQ(Stored(total.Get()), QStringList{"none"}) << "nothing before Apply";
  ASSERT_TRUE(sheet->ApplyChanges());
  // Entries are stored in row order, with the edited alias and the check of each row.
  EXPECT_EQ(Stored(total.Get()), (QStringList{"Total=Total", "amount=Net w"}));
  // Apply also writes the page's language back, replacing the "Perl" stored at the start.
  EXPECT_EQ(Qel::CSetup<Qel::CUnicodeString>("Shell\\Script\\CustomAction", "LastScriptLanguage", Qel::CUnicodeString())
                .Get()
                .Q(),
            "JScript");

  // Later edits on the page change the stored action only at the next Apply.
  page->GetScript()->SetText("amount.Text = 1;");
  EXPECT_EQ(GetCustomActionDef(total.Get())->GetScript()->GetText().Q(), "");
  // The text was set by code and not typed, so the test marks the page as modified itself before
  // applying.
  page->SetModified(true);
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetCustomActionDef(total.Get())->GetScript()->GetText().Q(), "amount.Text = 1;");
}

TEST_F(CustomActionPage, AFieldDeletedMeanwhileTurnsRedAndIsDroppedAndUncheckingRemovesTheAction) {
  // The action is built directly in the engine, so the page has to load it. The alias "who"
  // differs from the name Customer to show that the two are kept apart.
  Qel::CPtr<ICustomActionDef> action = Qel::CreateObject<ICustomActionDef>("Pellomar7Controller.CustomAction");
  action->SetField(total.Get());
  action->GetFields()->AddField("Total", total.Get());
  action->GetFields()->AddField("who", customer.Get())->SetWritable(true);
  SetCustomActionDef(total.Get(), action.Get());
  {
    CTemplateNodeCustomActionPage* page = Show({total.Get()});
    ASSERT_TRUE(page);
    CScriptFieldListControl& list = *page->GetList();
    EXPECT_EQ(page->IsDlgButtonChecked(CTemplateNodeCustomActionPage::IDC_HAS_ACTION), 1);
    EXPECT_EQ(Rows(list), (QStringList{"Total|ro|Total", "Customer|rw|who"}));
    EXPECT_NE(list.item(1, 0)->foreground().color(), QColor(255, 0, 0));
    definition->GetTemplateNodes()->DeleteNodes({customer});
    // Nothing on the page is called between the deletion and this check, so the row has to reflect
    // the deletion by itself.
    EXPECT_EQ(list.item(1, 0)->data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
    list.clearSelection();
    list.selectRow(1);
    QTest::keyClick(&list, Qt::Key_Space);
    // The row stays until Apply and still shows the name of the deleted field.
    EXPECT_EQ(Rows(list)[1], "Customer|rw|who") << "a gone field's check does not change";
    // The deletion happened outside the page and Space changed nothing, so the page is marked by
    // hand for Apply to store the list without the gone field.
    page->SetModified(true);
    ASSERT_TRUE(sheet->ApplyChanges());
    EXPECT_EQ(Stored(total.Get()), QStringList{"Total=Total"});
  }
  {
    CTemplateNodeCustomActionPage* page = Show({total.Get()});
    // The new sheet loads the action that is left, so the box starts checked and this click
    // unchecks it.
    Click(*page, CTemplateNodeCustomActionPage::IDC_HAS_ACTION);
    EXPECT_FALSE(page->GetList()->isEnabled());
    ASSERT_TRUE(sheet->ApplyChanges());
    EXPECT_EQ(Stored(total.Get()), QStringList{"none"});
  }
  // Two fields, a picture or a table get no page.
  EXPECT_EQ(Show({total.Get(), net.Get()}), nullptr);
  EXPECT_EQ(Show({definition->GetTemplateNodes()->FindByName("Items").Get()}), nullptr);
}

// The picker shows sections with the fields below them: a section without anything to offer is left out, sections
// are never chosen, the owner's listed fields are not shown, and the current field is selected at the start. With
// the scope restriction, fields of a table are offered only to a field of that table.
TEST_F(CustomActionPage, ThePickerFiltersWhatItOffers) {
  // Filled by the callback of the first picker, which holds it by reference, so it is declared
  // outside that picker's block.
  std::vector<QString> taken;
  const auto shown = [](const CSelectCustomActionFieldDialog& picker) {
    QStringList names;
    for (const auto& node : picker.GetShownNodes()) names << node->GetName().Q();
    return names;
  };
  {
    CSelectCustomActionFieldDialog picker(definition.Get(), total.Get(), {net.Get()}, {}, true, false,
                                          [&](ITemplateNode* node) {
                                            taken.push_back(node->GetName().Q());
                                            return 0;
                                          });
    ASSERT_TRUE(picker.Create(&host));
    // Net is missing because it was passed as already listed, and Empty because it has no fields.
    // Total is offered although it is the owner. A parent comes before its children, so Price
    // follows Items.
    EXPECT_EQ(shown(picker), (QStringList{"Head", "Total", "Customer", "Items", "Price"}));
    auto* tree = qobject_cast<QTreeWidget*>(picker.GetDlgItem(CSelectCustomActionFieldDialog::IDC_TREE));
    ASSERT_TRUE(tree && tree->currentItem());
    EXPECT_EQ(tree->currentItem()->text(0), "Total");
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    // Selecting a section succeeds; it is taking it that is refused, so SelectNode returning true
    // does not mean that OK is possible.
    ASSERT_TRUE(picker.SelectNode(definition->GetTemplateNodes()->GetAt(0).Get()));
    EXPECT_FALSE(picker.CanTake()) << "a section";
    picker.UpdateControls();
    EXPECT_FALSE(picker.GetDlgItem(Qel::IDOK)->isEnabled());
    ASSERT_TRUE(picker.SelectNode(customer.Get()));
    picker.UpdateControls();
    EXPECT_TRUE(picker.GetDlgItem(Qel::IDOK)->isEnabled());
    picker.OnOK();
    EXPECT_EQ(taken, std::vector<QString>{"Customer"});
    // Passes whether closing destroys the window or only hides it; the window is asked for its
    // visibility only while it exists.
    EXPECT_FALSE(picker.IsWindow() && picker.GetSafeHwnd()->isVisible()) << "without stay-open it closes";
  }
  {
    CSelectCustomActionFieldDialog picker(definition.Get(), total.Get(), {}, {TNT_Text}, false, true,
                                          [](ITemplateNode*) { return 0; });
    ASSERT_TRUE(picker.Create(&host));
    // Customer drops out through the type list, which names the types to leave out. Price goes,
    // and Items with it, because the owner Total is not a field of that table.
    EXPECT_EQ(shown(picker), (QStringList{"Head", "Total", "Net"}));
  }
  // Each item shows its node's picture; with the flagged ones left out, a field the definition marks as excluded
  // is not offered, and without that option it is.
  SetTemplateNodeExcluded(customer.Get(), true);
  for (const bool excludeFlagged : {false, true}) {
    CSelectCustomActionFieldDialog picker(
        definition.Get(), total.Get(), {}, {}, true, false, [](ITemplateNode*) { return 0; }, excludeFlagged);
    ASSERT_TRUE(picker.Create(&host));
    EXPECT_EQ(shown(picker).contains("Customer"), !excludeFlagged);
    auto* tree = qobject_cast<QTreeWidget*>(picker.GetDlgItem(CSelectCustomActionFieldDialog::IDC_TREE));
    // The iterator visits items at every depth, so fields inside sections and tables are checked
    // as well.
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
      EXPECT_FALSE((*it)->icon(0).isNull()) << (*it)->text(0).toStdString();
  }
  // One node of each kind with its expected picture index: a section 0, a number field 5, a table
  // 7. NodeImage is static and needs no open picker.
  struct {
    ITemplateNode* node;
    int image;
  } const images[] = {{definition->GetTemplateNodes()->GetAt(0).Get(), 0},
                      {total.Get(), 5},
                      {definition->GetTemplateNodes()->FindByName("Items").Get(), 7}};
  for (const auto& i : images)
    EXPECT_EQ(CSelectCustomActionFieldDialog::NodeImage(i.node), i.image) << i.node->GetName().Q().toStdString();
}

}  // namespace QV_FILE_NS
