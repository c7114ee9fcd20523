// The field and registration-parameter pickers over a real project: which fields they offer (enabled definitions,
// fields inside groups and tables, no empty groups), the fields chosen before, at most one ticked field per definition,
// and the two-key sorting of the ticked-fields list by its headers.

#include "Dialogs/Common/ValuePickers.h"

#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QTableWidget>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Orders: Customer, Address (City), Empty (nothing), Lines (Amount) on the front; Signed on the back.
// Refunds: Reason. Archive (disabled): Hidden.
struct CFieldPickerProject {
  // Builds the fixture the field tests share. Fields sit below a section, so each CreateNode chain
  // first makes the section and then works on its child nodes. The node handles are kept so that a
  // test can compare the chosen fields with these very objects.
  CFieldPickerProject() {
    // Registration has to come first, because CreateObject asks for the workspace class by its
    // string name.
    RegisterEngineClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Fields", 0);
    Qel::CPtr<IDocumentTemplatesDB> database = project->GetDocumentDefinitions();
    orders = database->AddNew("Orders");
    refunds = database->AddNew("Refunds");
    archive = database->AddNew("Archive");
    const Qel::CPtr<ITemplateNodes> front =
        orders->GetTemplateNodes()->CreateNode(TNT_Section, "Front")->GetChildNodes();
    customer = front->CreateNode(TNT_Text, "Customer");
    // The picker must go down one more level to reach this field; its full name then carries the
    // group, as in "Address.City".
    city = front->CreateNode(TNT_Group, "Address")->GetChildNodes()->CreateNode(TNT_Text, "City");
    front->CreateNode(TNT_Group, "Empty");
    amount = front->CreateNode(TNT_Table, "Lines")->GetChildNodes()->CreateNode(TNT_Number, "Amount");
    signedBox = orders->GetTemplateNodes()
                    ->CreateNode(TNT_Section, "Back")
                    ->GetChildNodes()
                    ->CreateNode(TNT_Checkmark, "Signed");
    reason =
        refunds->GetTemplateNodes()->CreateNode(TNT_Section, "Form")->GetChildNodes()->CreateNode(TNT_Text, "Reason");
    archive->GetTemplateNodes()->CreateNode(TNT_Section, "Old")->GetChildNodes()->CreateNode(TNT_Text, "Hidden");
    // The definition is disabled only after it has received a field, so its absence from the list
    // is due to the flag and not to a lack of fields.
    archive->SetDisabled(true);
  }
  // Node handles are released first, then the definitions, and only then is the project closed, so
  // that none of these handles outlives the open project. Dialogs declared after the fixture in a
  // test are destroyed before this runs.
  ~CFieldPickerProject() {
    customer = city = amount = signedBox = reason = nullptr;
    orders = refunds = archive = nullptr;
    project->CloseProject();
  }
  // The disabled definition is passed in as well, which leaves the filtering to the dialog. The
  // order given here is also the order of the unsorted rows.
  CSelectFieldDialog::TDefinitions All() const { return {orders, refunds, archive}; }

  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> orders, refunds, archive;
  Qel::CPtr<ITemplateNode> customer, city, amount, signedBox, reason;
};

// Gives null when the control is absent or is not a table, so the dialog must have been created
// before a caller uses the result.
QTableWidget* FieldPickerTable(Wex::CDialog& dialog, Wex::UINT id) {
  return qobject_cast<QTableWidget*>(dialog.GetDlgItem(id));
}

// "*" marks a ticked row.
QStringList FieldPickerRows(CSelectFieldDialog& dialog, int column) {
  // The tick is read from column 0 whichever column is asked for, so column 1 of a ticked City row
  // reads "*Orders\Address.City". A missing table gives an empty list, which then fails the
  // caller's comparison.
  QStringList rows;
  QTableWidget* table = FieldPickerTable(dialog, CSelectFieldDialog::IDC_LIST);
  for (int row = 0; table && row < table->rowCount(); ++row)
    rows << (table->item(row, 0)->checkState() == Qt::Checked ? "*" : "") + table->item(row, column)->text();
  return rows;
}

// Changes the first row whose short name matches exactly; with two fields of one short name the
// later row stays as it was. An unknown name is recorded as a failure, but the test goes on.
void TickFieldPickerRow(CSelectFieldDialog& dialog, const QString& shortName, bool ticked) {
  QTableWidget* table = FieldPickerTable(dialog, CSelectFieldDialog::IDC_LIST);
  for (int row = 0; row < table->rowCount(); ++row)
    if (table->item(row, 0)->text() == shortName) {
      table->item(row, 0)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
      return;
    }
  ADD_FAILURE() << "no row " << shortName.toStdString();
}

// Refreshes the controls before reading the button, so that the answer reflects the ticks just
// made and not an earlier state.
bool FieldPickerOkEnabled(Wex::CDialog& dialog) {
  dialog.UpdateControls();
  return dialog.GetDlgItem(Qel::IDOK)->isEnabled();
}

}  // namespace

TEST(SelectFieldDialog, OffersTheFieldsOfEnabledDefinitionsInsideGroupsAndTablesAndTicksThoseChosenBefore) {
  CFieldPickerProject p;
  // City is handed over as the earlier choice and must come back as the only ticked row.
  CSelectFieldDialog dialog(nullptr, p.All(), {p.city});
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(FieldPickerRows(dialog, 0), QStringList({"Customer", "*City", "Amount", "Signed", "Reason"}))
      << "the disabled definition and the empty group give no row";
  // A full name is the definition, a backslash, then the path inside it joined by dots. The
  // section is left out: City below Front and Address gives "Orders\Address.City".
  EXPECT_EQ(FieldPickerRows(dialog, 1).mid(0, 5),
            QStringList({"Orders\\Customer", "*Orders\\Address.City", "Orders\\Lines.Amount", "Orders\\Signed",
                         "Refunds\\Reason"}));
  QTableWidget* table = FieldPickerTable(dialog, CSelectFieldDialog::IDC_LIST);
  for (int row = 0; row < table->rowCount(); ++row)
    EXPECT_FALSE(table->item(row, 0)->icon().isNull()) << "each row shows its field's kind";
  EXPECT_FALSE(table->horizontalHeader()->isSortIndicatorShown()) << "no arrow before the first header click";
  EXPECT_TRUE(FieldPickerOkEnabled(dialog));
  TickFieldPickerRow(dialog, "City", false);
  EXPECT_FALSE(FieldPickerOkEnabled(dialog)) << "nothing ticked";
  // The handler is called directly, past the disabled button, so it has to refuse an empty choice
  // by itself.
  dialog.OnOK();
  EXPECT_TRUE(dialog.GetSafeHwnd()->isVisible()) << "OK with nothing ticked does nothing";
  dialog.DestroyWindow();
}

TEST(SelectFieldDialog, TwoFieldsOfOneDefinitionAreRefusedAndFieldsOfTwoDefinitionsAccepted) {
  CFieldPickerProject p;
  // Collects the messages raised during the test, so the refusal can be checked by its text and
  // the later acceptance by the absence of a second record.
  QvTest::CScriptedMessages messages;
  CSelectFieldDialog dialog(nullptr, p.All(), {});
  ASSERT_TRUE(dialog.Create(nullptr));
  // Customer and Amount lie at different depths, but both belong to Orders, which is what makes
  // the pair a conflict.
  TickFieldPickerRow(dialog, "Customer", true);
  TickFieldPickerRow(dialog, "Amount", true);
  dialog.OnOK();
  EXPECT_TRUE(dialog.GetSafeHwnd()->isVisible()) << "the dialog stays open for correction";
  ASSERT_EQ(messages.Records().size(), 1u);
  // The message names the definition, then the field met second, then the one met first, both by
  // their path within the definition.
  EXPECT_EQ(messages.Records().back().text,
            Qel::CUnicodeString(Qel::CMessage("ERR_SH_MORE_THAN_ONE_FIELD_SELECTED_FOR_TEMPLATE", "Orders",
                                              "Lines.Amount", "Customer")));
  // Leaves Customer from Orders and Reason from Refunds, one field for each definition.
  TickFieldPickerRow(dialog, "Amount", false);
  TickFieldPickerRow(dialog, "Reason", true);
  dialog.OnOK();
  // IsWindow is asked first, so visibility is read only while there is still a window.
  EXPECT_FALSE(dialog.IsWindow() && dialog.GetSafeHwnd()->isVisible()) << "accepted";
  const CSelectFieldDialog::TFields& chosen = dialog.GetSelectedFields();
  ASSERT_EQ(chosen.GetSize(), 2);
  // The chosen fields come in row order and are the same node objects the fixture holds.
  EXPECT_EQ(chosen[0], p.customer);
  EXPECT_EQ(chosen[1], p.reason);
  EXPECT_EQ(messages.Records().size(), 1u);
}

TEST(SelectFieldDialog, EachHeaderClickInvertsItsColumnAndMakesItTheFirstKey) {
  CFieldPickerProject p;
  // Two fields with one short name tell the keys apart.
  p.refunds->GetTemplateNodes()->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Customer");
  CSelectFieldDialog dialog(nullptr, p.All(), {});
  ASSERT_TRUE(dialog.Create(nullptr));
  // The clicks go through the real header, so the test covers the header's connection to the
  // sorting as well as the sorting itself.
  QHeaderView* header = FieldPickerTable(dialog, CSelectFieldDialog::IDC_LIST)->horizontalHeader();
  // Aims a little inside the left edge of the section at half height. The section position is
  // relative to the viewport, which is the widget that receives the click.
  const auto click = [&](int column) {
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(column) + 4, header->height() / 2));
  };
  // Five fields of the fixture plus the second Customer.
  ASSERT_EQ(FieldPickerRows(dialog, 1).size(), 6);
  // The first click already gives descending order, since a click inverts a direction that starts
  // as ascending. The two Customer rows tie on the short name, and the second key, still
  // ascending, puts Orders before Refunds.
  click(0);  // short names descending, full names ascending among equal ones
  EXPECT_EQ(FieldPickerRows(dialog, 1),
            QStringList({"Orders\\Signed", "Refunds\\Reason", "Orders\\Customer", "Refunds\\Customer",
                         "Orders\\Address.City", "Orders\\Lines.Amount"}));
  EXPECT_TRUE(header->isSortIndicatorShown());
  EXPECT_EQ(header->sortIndicatorSection(), 0);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  // Only the clicked column turns round: short names now ascend, while the tied Customer rows keep
  // Orders before Refunds.
  click(0);
  EXPECT_EQ(FieldPickerRows(dialog, 1), QStringList({"Orders\\Lines.Amount", "Orders\\Address.City", "Orders\\Customer",
                                                     "Refunds\\Customer", "Refunds\\Reason", "Orders\\Signed"}));
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::AscendingOrder);
  // The full-name key had stayed ascending through both clicks on the other column, so its own
  // first click makes it descending. Full names are unique here, so the short name has no tie to
  // decide.
  click(1);  // full names first, descending
  EXPECT_EQ(FieldPickerRows(dialog, 1),
            QStringList({"Refunds\\Reason", "Refunds\\Customer", "Orders\\Signed", "Orders\\Lines.Amount",
                         "Orders\\Customer", "Orders\\Address.City"}));
  EXPECT_EQ(header->sortIndicatorSection(), 1);
  EXPECT_EQ(header->sortIndicatorOrder(), Qt::DescendingOrder);
  dialog.DestroyWindow();
}

// The per-definition picker of the new-column dialog: one row per definition given, every field below its
// sections (also in groups and tables) offered, the fields chosen before found again.
TEST(SelectTemplateFieldDialog, OffersEveryFieldOfEachDefinitionAndFindsTheOnesChosenBefore) {
  CFieldPickerProject p;
  // Takes the whole definitions database, not a list of definitions, together with the fields
  // chosen before.
  CSelectTemplateFieldDialog dialog(nullptr, p.project->GetDocumentDefinitions().Get(), {p.amount, p.reason});
  ASSERT_TRUE(dialog.Create(nullptr));
  QTableWidget* table = FieldPickerTable(dialog, CSelectTemplateFieldDialog::IDC_LIST);
  // Orders, Refunds and Archive: this picker gives a disabled definition a row too, unlike the
  // field list above.
  ASSERT_EQ(table->rowCount(), 3);
  auto* orders = qobject_cast<QComboBox*>(table->cellWidget(0, 1));
  ASSERT_TRUE(orders);
  QStringList offered;
  for (int i = 0; i < orders->count(); ++i) offered << orders->itemText(i);
  // The empty first entry means no field. The definition is left out of the names because the row
  // already stands for it, and the empty group adds no entry.
  EXPECT_EQ(offered, QStringList({"", "Customer", "Address.City", "Lines.Amount", "Signed"}));
  EXPECT_EQ(orders->currentText(), "Lines.Amount");
  CSelectTemplateFieldDialog::TFields chosen;
  dialog.GetSelectedFields(chosen);
  // Three rows but two results: a row left on the empty entry adds nothing.
  ASSERT_EQ(chosen.GetSize(), 2);
  EXPECT_EQ(chosen[0], p.amount);
  EXPECT_EQ(chosen[1], p.reason);
  dialog.DestroyWindow();
}

// The registration-parameter picker: a row per batch type, the names its batches carry offered, a name chosen
// before that the type no longer offers neither shown nor returned, OK only with a choice.
TEST(SelectRegistrationParameterDialog, OffersEachBatchTypesNamesAndDropsNamesItNoLongerHas) {
  RegisterEngineClasses();
  Qel::CPtr<IProject> project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  project->CreateProject(QvTest::NewTempDir(), "Parameters", 0);
  const Qel::CPtr<IBatchType> claims = project->GetBatchTypes()->AddNew("Claims");
  const Qel::CPtr<IBatchType> plain = project->GetBatchTypes()->AddNew("Plain");
  // The names on offer come from batches, not from the type itself: this one gives Claims two
  // names, while Plain has no batch and so no names.
  const Qel::CPtr<IBatch> monday = project->GetBatches()->AddNew("Monday");
  monday->SetBatchType(claims->GetId());
  monday->GetRegistrationParameters()->SetValue("Customer", "Smith");
  monday->GetRegistrationParameters()->SetValue("Branch", "Leeds");
  struct CParameterCase {
    const char* given;
    const char* shown;
    bool okEnabled;
  };
  // In turn: a name still carried by a batch, a name no batch carries, and no earlier choice at
  // all.
  const CParameterCase cases[] = {{"Customer", "Customer", true}, {"Gone", "", false}, {"", "", false}};
  for (const CParameterCase& c : cases) {
    CSelectRegistrationParameterDialog::TSelection given;
    // The selection maps a batch type id to a name; for the empty case the map stays empty and
    // holds no blank entry.
    if (*c.given) given[int32_t(claims->GetId())] = c.given;
    CSelectRegistrationParameterDialog dialog(nullptr, project.Get(), given);
    ASSERT_TRUE(dialog.Create(nullptr));
    QTableWidget* table = FieldPickerTable(dialog, CSelectRegistrationParameterDialog::IDC_LIST);
    // Compared with the project's own count, and the rows below are found by name, so the test
    // does not depend on which types a new project holds or on their order.
    ASSERT_EQ(table->rowCount(), project->GetBatchTypes()->GetCount()) << c.given;
    int claimsRow = -1, plainRow = -1;
    for (int row = 0; row < table->rowCount(); ++row) {
      if (table->item(row, 0)->text() == "Claims") claimsRow = row;
      if (table->item(row, 0)->text() == "Plain") plainRow = row;
    }
    ASSERT_GE(claimsRow, 0);
    ASSERT_GE(plainRow, 0);
    auto* claimsCombo = qobject_cast<QComboBox*>(table->cellWidget(claimsRow, 1));
    auto* plainCombo = qobject_cast<QComboBox*>(table->cellWidget(plainRow, 1));
    ASSERT_TRUE(claimsCombo && plainCombo);
    EXPECT_EQ(claimsCombo->count(), 3) << "no choice, Branch, Customer";
    EXPECT_EQ(plainCombo->count(), 1) << "a type whose batches carry nothing offers only no choice";
    EXPECT_EQ(claimsCombo->currentText(), c.shown) << c.given;
    EXPECT_EQ(FieldPickerOkEnabled(dialog), c.okEnabled) << c.given;
    // Called in each case, including those with the button disabled, to check that the handler
    // refuses by itself.
    dialog.OnOK();
    if (c.okEnabled) {
      // Only the Claims row is returned; Plain, left without a choice, gets no entry.
      ASSERT_EQ(dialog.GetSelection().size(), 1u);
      EXPECT_EQ(dialog.GetSelection().at(int32_t(claims->GetId())), Qel::CUnicodeString(c.shown));
    } else {
      EXPECT_TRUE(dialog.IsWindow() && dialog.GetSafeHwnd()->isVisible()) << "OK without a choice does nothing";
      dialog.DestroyWindow();
    }
  }
  project->CloseProject();
}

}  // namespace QV_FILE_NS
