// The data format dialog, the field mapping dialog, the date and number format dialogs and the pre-export check,
// through their real windows over real options and a real project.

#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/PreExportCheck.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineExport.h"
#include "EngineResults.h"
#include "ExportOptions.h"
#include "FieldMapper.h"
#include "QelMessage.h"
#include "Services/ShellSettings.h"
#include "AppTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace ExportSettings;

namespace {

// Gives the items' texts in list order. A control that is missing or is not a combo box gives an
// empty list too, so a check for size 0 cannot tell the two apart.
QStringList ComboTexts(const Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  QStringList texts;
  for (int i = 0; combo && i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

// As a user's choice: the list tells the dialog.
void Choose(Wex::CDialog& dialog, Wex::UINT id, int value) {
  // Finds the item by its data, not by its text or row, so a list may be reordered or translated
  // without changing the callers. A failed ASSERT leaves just this helper, and the calling test
  // runs on.
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  ASSERT_TRUE(combo);
  const int index = combo->findData(value);
  ASSERT_GE(index, 0) << "value " << value;
  combo->setCurrentIndex(index);
  // Qt sends activated for a person's choice and not for setCurrentIndex, so without this line the
  // dialog would never hear of the new value.
  emit combo->activated(index);
}

// Sends the dialog the click notification itself and leaves the button alone, so the button's
// enabled state has to be checked apart. When the command opens a modal dialog, the call returns
// after that dialog has closed, so whatever is to answer it must be queued beforehand.
void Press(Wex::CDialog& dialog, Wex::UINT id) {
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), 0);
}

// A project with a definition of a text, a number, a date and a currency field.
class ExportSetDialogs : public ::testing::Test {
protected:
  // Builds the world from the bottom up: fresh settings before the shell settings object is made,
  // and the classes registered before CreateObject asks for one by name.
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterExportClasses();
    settings = std::make_unique<CShellSettings>();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Mapping", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Uses the definition's first section if it came with one and makes one otherwise, so the four
    // fields have a parent either way.
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    const auto add = [&](const char* name, int dataType) {
      const Qel::CPtr<ITemplateNode> node = head->GetChildNodes()->CreateNode(TNT_Text, name);
      // A text field keeps the type its node was created with; the type is set for the others
      // alone.
      if (dataType != FVT_Text) node->SetDataType(dataType);
      return node;
    };
    // The order of these four calls is the row order the mapping tests count on: Name is row 0,
    // Amount 1, Due 2 and Paid 3.
    name = add("Name", FVT_Text);
    amount = add("Amount", FVT_Number);
    due = add("Due", FVT_Date);
    paid = add("Paid", FVT_Currency);
  }
  // gtest calls this before the fixture's members are destroyed, and also after a failed ASSERT in
  // the test's body, so the project is closed while the pointers to it are still held.
  void TearDown() override {
    project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  // Texts of the message boxes recorded since the last boxes.Clear(), in order. Comparing the
  // result with a list of one text therefore checks the wording and also that no second box came
  // up.
  QStringList Told() {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }
  static QTreeWidget* Tree(CFieldMappingDlg& dialog) {
    return qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CFieldMappingDlg::IDC_TREE));
  }
  // The row is the present position in the tree, not the field: once a row has been moved, the
  // same number means another field. The row must exist, since its item is not checked here.
  static QComboBox* TargetCombo(CFieldMappingDlg& dialog, int row) {
    return qobject_cast<QComboBox*>(Tree(dialog)->itemWidget(Tree(dialog)->topLevelItem(row), CFieldMappingDlg::ColumnTarget));
  }
  // Replaces the selection rather than adding to it, then updates the controls by hand so that a
  // test can read the enabled state of the buttons straight away.
  static void SelectRows(CFieldMappingDlg& dialog, std::initializer_list<int> rows) {
    Tree(dialog)->clearSelection();
    for (int row : rows) Tree(dialog)->topLevelItem(row)->setSelected(true);
    dialog.UpdateControls();
  }
  // Writes the mappings as one line that a test can compare: "-" for a field left out, else its
  // target, then a space and the format if there is one, joined by "|". A date field with a format
  // reads "Due<New> %d.%m.%Y %#H:%M:%S".
  static QString Targets(IExportOptions& options) {
    QStringList targets;
    const auto list = options.GetFieldMappings();
    for (int i = 0; i < list->GetCount(); ++i)
      targets << (list->GetAt(i)->IsExcluded() ? QStringLiteral("-") : list->GetAt(i)->GetTarget().Q()) +
                     (list->GetAt(i)->GetFormat().IsEmpty() ? QString() : " " + list->GetAt(i)->GetFormat().Q());
    return targets.join('|');
  }

  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> name, amount, due, paid;
  Qel::CScriptedMessageHandler boxes;
  // Declared after boxes because it holds a pointer to it: members are destroyed in reverse order,
  // so the switcher goes first and never points to a handler that is gone.
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

// Each block makes its own options and dialog, so nothing chosen in one format reaches the next.
// The dialog writes to the options it was given on OK, and that is where the results are read.
TEST_F(ExportSetDialogs, TheDataFormatDialogOffersEachFormatsEncodingsSeparatorAndXmlFlags) {
  // CSV to DBF: one encoding left, OEM, and the list cannot be changed; the code pages are automatic and OEM ones.
  {
    const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
    options->SetFileFormat(DFF_Csv);
    ApplyDataFileFormatDefaults(*options);
    CExportDataFormatOptions dialog(nullptr, options.Get(), definition.Get());
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(ComboTexts(dialog, CExportDataFormatOptions::IDC_ENCODING).size(), 5);
    Choose(dialog, CExportDataFormatOptions::IDC_FORMAT, DFF_Dbf);
    dialog.UpdateControls();
    EXPECT_EQ(ComboTexts(dialog, CExportDataFormatOptions::IDC_ENCODING),
              QStringList{Qel::GetMessageText("MSG_SH_OEM").Q()});
    EXPECT_FALSE(dialog.GetDlgItem(CExportDataFormatOptions::IDC_ENCODING)->isEnabled());
    const QStringList pages = ComboTexts(dialog, CExportDataFormatOptions::IDC_CODE_PAGE);
    // An ASSERT, because front() below needs an entry and the loop after it would pass without
    // looking at anything if the automatic entry stood alone.
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages.front(), Qel::GetMessageText("MSG_SH_CP_AUTO").Q());
    for (const QString& page : pages.mid(1)) EXPECT_TRUE(page.contains("IBM")) << page.toStdString();
    // isVisibleTo asks whether the control would show if the dialog did, so the answer does not
    // depend on the dialog being on the screen.
    EXPECT_FALSE(dialog.GetDlgItem(CExportDataFormatOptions::IDC_TEXT_GROUP)->isVisibleTo(dialog.GetSafeHwnd()));
    Choose(dialog, CExportDataFormatOptions::IDC_CODE_PAGE, 850);
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(options->GetFileFormat(), DFF_Dbf);
    EXPECT_EQ(options->GetEncodingType(), EET_Oem);
    EXPECT_EQ(options->GetCodePage(), 850);
  }
  // A stored "|" shows as typed text and is kept; "||" and nothing are refused on the separator, writing nothing.
  {
    const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
    options->SetFileFormat(DFF_Csv);
    options->SetCellSeparator("|");
    CExportDataFormatOptions dialog(nullptr, options.Get(), nullptr);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_FALSE(dialog.GetDlgItem(CExportDataFormatOptions::IDC_MAPPING)->isVisibleTo(dialog.GetSafeHwnd()))
        << "without a definition there are no fields to map";
    auto* separator = qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportDataFormatOptions::IDC_SEPARATOR));
    EXPECT_EQ(separator->currentText(), "|");
    for (const auto& [typed, message] : std::vector<std::pair<QString, const char*>>{
             {"||", "MSG_SH_SEPARATOR_TOO_LONG"}, {"", "MSG_SH_SELECT_CELL_SEPARATOR"}}) {
      // Cleared for each typed text, so that Told() holds the answer to this press alone. Both
      // refusals leave the dialog open, which the accepted "|" after the loop relies on.
      boxes.Clear();
      separator->setEditText(typed);
      Press(dialog, Qel::IDOK);
      EXPECT_EQ(Told(), QStringList{Qel::GetMessageText(message).Q()}) << typed.toStdString();
      EXPECT_EQ(options->GetCellSeparator().Q(), "|");
    }
    separator->setEditText("|");
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(options->GetCellSeparator().Q(), "|");
  }
  // XML with only "leave out the declaration" checked stores flags 4, in a Unicode encoding only.
  {
    const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
    options->SetFileFormat(DFF_Xml);
    ApplyDataFileFormatDefaults(*options);
    // Starts from 1 + 2 + 8 = 11, that is with the three other flags set and 4 missing. Unchecking
    // three boxes and checking the fourth must turn 11 into 4, which shows that bits are cleared
    // as well as set.
    options->SetXmlFlags(1 | 2 | 8);
    CExportDataFormatOptions dialog(nullptr, options.Get(), definition.Get());
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(ComboTexts(dialog, CExportDataFormatOptions::IDC_ENCODING).size(), 3);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(CExportDataFormatOptions::IDC_XML_EMPTY));
    for (Wex::UINT id : {CExportDataFormatOptions::IDC_XML_EMPTY, CExportDataFormatOptions::IDC_XML_ONE_LINE,
                         CExportDataFormatOptions::IDC_XML_BOM})
      dialog.CheckDlgButton(id, 0);
    dialog.CheckDlgButton(CExportDataFormatOptions::IDC_XML_NO_DECLARATION, 1);
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(options->GetXmlFlags(), 4);
  }
  // A stored legacy spreadsheet is shown as it is, with the note that the export refuses it; new choices lack it.
  {
    const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
    // Created while the options still hold their default format; the legacy format is stored only
    // afterwards, for the second dialog. That gives one list without the legacy entry and one
    // dialog that has to show it.
    CExportDataFormatOptions fresh(nullptr, options.Get(), nullptr);
    ASSERT_TRUE(fresh.Create(nullptr));
    EXPECT_FALSE(ComboTexts(fresh, CExportDataFormatOptions::IDC_FORMAT).contains(Qel::GetMessageText("MSG_SH_EXPORT_XLS").Q()));
    options->SetFileFormat(DFF_Xls);
    options->SetExcelFormat(1);
    CExportDataFormatOptions dialog(nullptr, options.Get(), nullptr);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.UpdateControls();
    EXPECT_TRUE(dialog.GetDlgItem(CExportDataFormatOptions::IDC_EXCEL_REFUSED)->isVisibleTo(dialog.GetSafeHwnd()));
    EXPECT_EQ(ComboTexts(dialog, CExportDataFormatOptions::IDC_ENCODING), QStringList{Qel::GetMessageText("MSG_SH_UTF8").Q()});
    // BIFF5 takes ANSI instead, and the mapping of the other format goes.
    options->GetFieldMappings()->AddNew()->SetTarget("x");
    // A mapping was added just before, so that the count of 0 checked below proves that changing
    // the spreadsheet format removed it and not that there was none.
    Choose(dialog, CExportDataFormatOptions::IDC_EXCEL_FORMAT, 0);
    EXPECT_EQ(ComboTexts(dialog, CExportDataFormatOptions::IDC_ENCODING), QStringList{Qel::GetMessageText("MSG_SH_ANSI").Q()});
    EXPECT_EQ(options->GetFieldMappings()->GetCount(), 0);
  }
}

TEST_F(ExportSetDialogs, TheFormatDialogsRoundTripWhatTheyAreGiven) {
  // The numbers are the data of the list items. Order 2 is year-month-day and 0 day-month-year;
  // year 1 has four digits and 0 two; time 1 is hours and minutes, 2 adds seconds. So "%Y-%m-%d
  // %#H.%M" gives 2, 1, 1 with "-" and ".".
  struct CDateCase {
    QString format;
    int order, year, time;
    QString dateSeparator, timeSeparator;
  } dates[] = {
      {"%Y-%m-%d %#H.%M", 2, 1, 1, "-", "."},
      {"%d.%m.%y %#H:%M:%S", 0, 0, 2, ".", ":"},
  };
  for (const CDateCase& c : dates) {
    SCOPED_TRACE(c.format.toStdString());
    CDateFormatStringDlg dialog(nullptr, c.format);
    ASSERT_TRUE(dialog.Create(nullptr));
    const auto data = [&](Wex::UINT id) {
      return qobject_cast<QComboBox*>(dialog.GetDlgItem(id))->currentData().toInt();
    };
    EXPECT_EQ(data(CDateFormatStringDlg::IDC_ORDER), c.order);
    EXPECT_EQ(data(CDateFormatStringDlg::IDC_YEAR), c.year);
    EXPECT_EQ(data(CDateFormatStringDlg::IDC_TIME), c.time);
    EXPECT_EQ(dialog.GetDlgItemText(CDateFormatStringDlg::IDC_DATE_SEPARATOR).Q(), c.dateSeparator);
    EXPECT_EQ(dialog.GetDlgItemText(CDateFormatStringDlg::IDC_TIME_SEPARATOR).Q(), c.timeSeparator);
    // OK with nothing touched has to put the same string together again from the five controls, so
    // opening and confirming the dialog cannot alter a stored format.
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(dialog.GetFormat(), c.format);
  }
  {
    // No time: no space and no time part.
    CDateFormatStringDlg dialog(nullptr, "%d.%m.%y %#H:%M:%S");
    ASSERT_TRUE(dialog.Create(nullptr));
    Choose(dialog, CDateFormatStringDlg::IDC_TIME, 0);
    dialog.UpdateControls();
    // With time 0 there is nothing to separate, so the control is disabled, and the format loses
    // both the time part and the space before it: "%d.%m.%y %#H:%M:%S" becomes "%d.%m.%y".
    EXPECT_FALSE(dialog.GetDlgItem(CDateFormatStringDlg::IDC_TIME_SEPARATOR)->isEnabled());
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(dialog.GetFormat(), "%d.%m.%y");
  }
  {
    // A currency field cannot get precision 5; ",3" shows 3 and ",".
    CNumberFormatStringDlg dialog(nullptr, ",3", true);
    ASSERT_TRUE(dialog.Create(nullptr));
    // A format is the decimal separator followed by the number of digits, so ",3" splits into ","
    // and 3. For a currency field the choices end at 4.
    EXPECT_EQ(ComboTexts(dialog, CNumberFormatStringDlg::IDC_PRECISION), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.GetDlgItem(CNumberFormatStringDlg::IDC_PRECISION))->currentText(), "3");
    EXPECT_EQ(dialog.GetDlgItemText(CNumberFormatStringDlg::IDC_SEPARATOR).Q(), ",");
    Choose(dialog, CNumberFormatStringDlg::IDC_PRECISION, 2);
    // A lone space counts as no separator. The refusal keeps the dialog open with the precision
    // already chosen, so correcting the separator to "." and pressing OK again yields ".2".
    qobject_cast<QComboBox*>(dialog.GetDlgItem(CNumberFormatStringDlg::IDC_SEPARATOR))->setEditText(" ");
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(Told(), QStringList{Qel::GetMessageText("MSG_SH_SELECT_DECIMAL_SEPARATOR").Q()}) << "an empty separator";
    qobject_cast<QComboBox*>(dialog.GetDlgItem(CNumberFormatStringDlg::IDC_SEPARATOR))->setEditText(".");
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(dialog.GetFormat(), ".2");
  }
}

// The steps build on each other: every expected line of targets contains the changes made before
// it, so a step put in or taken out changes the later ones too. The results are read from the
// dialog's own options, as the caller's stay empty to the end.
TEST_F(ExportSetDialogs, TheMappingDialogOffersCandidatesTakesTypedNamesFormatsAndRefusesNothingToExport) {
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
  options->SetFileFormat(DFF_Csv);
  CFieldMappingDlg dialog(nullptr, options.Get(), definition.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  // A first mapping: every field under its own name.
  EXPECT_EQ(Targets(*dialog.GetOptions()), "Name<Auto>|Amount<Auto>|Due<Auto>|Paid<Auto>");
  ASSERT_EQ(Tree(dialog)->topLevelItemCount(), 4);
  // A data file has no schema: not exported, or the field's automatic name.
  EXPECT_EQ(ComboTexts(dialog, 0).size(), 0);
  QComboBox* combo = TargetCombo(dialog, 1);
  QStringList candidates;
  for (int i = 0; i < combo->count(); ++i) candidates << combo->itemText(i);
  EXPECT_EQ(candidates, (QStringList{Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q(),
                                     Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString("Amount")).Q()}));
  // A typed name is a new column; a name another field has is given up for the field's own.
  combo->setEditText("Total");
  // setEditText does not send editingFinished, which Qt sends when a person presses Return or
  // leaves the field. It is sent by hand so that the dialog takes the typed name.
  emit combo->lineEdit()->editingFinished();
  // "Total" already belongs to row 1, so row 2 falls back to its field name. It still counts as
  // typed: the result is "Due<New>" and not "Due<Auto>".
  TargetCombo(dialog, 2)->setEditText("Total");
  emit TargetCombo(dialog, 2)->lineEdit()->editingFinished();
  EXPECT_EQ(Targets(*dialog.GetOptions()), "Name<Auto>|Total<New>|Due<New>|Paid<Auto>");
  // Not exported, chosen in the list.
  TargetCombo(dialog, 0)->setCurrentIndex(0);
  // Index 0 is the "not exported" entry, as the list of candidates above shows. The signal is sent
  // by hand for the same reason as in Choose.
  emit TargetCombo(dialog, 0)->activated(0);
  EXPECT_EQ(Targets(*dialog.GetOptions()), "-|Total<New>|Due<New>|Paid<Auto>");

  // Formats: only for fields of one kind of value; two dates with an empty and a set format start with the set one.
  SelectRows(dialog, {1, 2});
  EXPECT_FALSE(dialog.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isEnabled()) << "a number and a date";
  SelectRows(dialog, {0});
  EXPECT_FALSE(dialog.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isEnabled()) << "a text field";
  // A number and a currency do not count as one kind, although both hold numbers, so the format
  // button stays off for the pair.
  SelectRows(dialog, {1, 3});
  EXPECT_FALSE(dialog.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isEnabled()) << "a number and a currency";
  SelectRows(dialog, {2});
  ASSERT_TRUE(dialog.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isEnabled());
  // The format dialog answered as a user would: four-digit year, then OK.
  QTimer::singleShot(0, [] {
    // Queued before the format button is pressed, because that press does not return until the
    // format dialog closes; the timer then fires inside the dialog's own event loop. It fires
    // once, and the visible window is found by its object name.
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() != "IDD_SH_DATE_FORMAT_STRING" || !top->isVisible()) continue;
      auto* dialog = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(top));
      ASSERT_TRUE(dialog);
      auto* year = qobject_cast<QComboBox*>(dialog->GetDlgItem(CDateFormatStringDlg::IDC_YEAR));
      year->setCurrentIndex(year->findData(1));
      dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
    }
  });
  Press(dialog, CFieldMappingDlg::IDC_FORMAT);
  // Only the year was chosen. The order, the separators and the time with seconds are what the
  // dialog starts with for a date that has no format yet.
  EXPECT_EQ(Targets(*dialog.GetOptions()), "-|Total<New>|Due<New> %d.%m.%Y %#H:%M:%S|Paid<Auto>");
  EXPECT_EQ(Tree(dialog)->topLevelItem(2)->text(CFieldMappingDlg::ColumnFormat), "%d.%m.%Y %#H:%M:%S");

  // Moving: the column order is the list's.
  SelectRows(dialog, {3});
  // Row 3 changes places with row 2, and the format moves along with Due, so the mapping travels
  // as a whole.
  Press(dialog, CFieldMappingDlg::IDC_UP);
  EXPECT_EQ(Targets(*dialog.GetOptions()), "-|Total<New>|Paid<Auto>|Due<New> %d.%m.%Y %#H:%M:%S");
  SelectRows(dialog, {0});
  dialog.UpdateControls();
  EXPECT_FALSE(dialog.GetDlgItem(CFieldMappingDlg::IDC_UP)->isEnabled());

  // Everything left out: OK refuses, the dialog stays, the caller's options are untouched.
  SelectRows(dialog, {0, 1, 2, 3});
  Press(dialog, CFieldMappingDlg::IDC_EXCLUDE);
  boxes.Clear();
  Press(dialog, Qel::IDOK);
  EXPECT_EQ(Told(), QStringList{Qel::GetMessageText("ERR_SH_EXPORT_NOTHING_TO_EXPORT").Q()});
  EXPECT_TRUE(dialog.IsWindow());
  EXPECT_EQ(options->GetFieldMappings()->GetCount(), 0) << "the dialog works on a copy";
}

// The space and the slash in the typed text each become an underscore, giving
// "Customer_name_short". The fields that were not typed over keep their automatic names.
TEST_F(ExportSetDialogs, TheMappingDialogOfAnXmlFileMakesTypedNamesXmlNames) {
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
  options->SetFileFormat(DFF_Xml);
  CFieldMappingDlg dialog(nullptr, options.Get(), definition.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  TargetCombo(dialog, 0)->setEditText("Customer name/short");
  emit TargetCombo(dialog, 0)->lineEdit()->editingFinished();
  EXPECT_EQ(Targets(*dialog.GetOptions()), "Customer_name_short<New>|Amount<Auto>|Due<Auto>|Paid<Auto>");
}

// Runs one set of five documents through a table of cases and works out the expected rest by
// simple rules of its own, then checks the question about erroneous documents separately, through
// its real dialog.
TEST_F(ExportSetDialogs, ThePreExportCheckAsksOnceNarrowsAndCancels) {
  Qel::CPtr<IBatch> batch = project->GetBatches()->AddNew("Monday");
  // Documents: 0 and 1 exported, 3 without a definition.
  const auto add = [&](bool defined, bool exported) {
    const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew("Doc");
    if (defined) document->SetTemplate(definition.Get(), 0, 0);
    if (exported) MarkDocumentsExported(batch.Get(), {document});
    return document;
  };
  // A braced list is evaluated from left to right, so the documents are made in the order of their
  // indexes, which erroneous and the expected results refer to.
  std::vector<Qel::CPtr<IDocument>> all{add(true, true), add(true, true), add(true, false), add(false, false),
                                        add(true, false)};
  // Recognised but never assembled (they have no pages) still counts as erroneous, as does never processed.
  MarkDocumentsRecognized({all[0], all[4]});
  // Document 3 is false here because it has no definition to be judged by. The check below passes
  // over it, and the filter is expected to keep it whatever the answers are.
  const std::vector<bool> erroneous{true, true, true, false, true};
  for (int i : {0, 1, 2, 4}) EXPECT_TRUE(CWarningDocumentsFilter::IsErroneousForExport(*all[size_t(i)])) << i;
  struct CCase {
    const char* what;
    bool imageExport;
    int allowed;
    std::vector<int> answers;  // message box answers, in order
    bool showDialog;
    bool skip;
    bool result;
    int questions;
    bool keptErroneous;
  } cases[] = {
      {"exported documents go again, erroneous ones are left out as last answered", false, 2, {Qel::IDYES}, false, true,
       true, 1, false},
      {"exported documents stay out", false, 2, {Qel::IDNO}, false, false, true, 1, true},
      {"cancel in the question ends the check", false, 2, {Qel::IDCANCEL}, false, true, false, 1, false},
      {"an image export keeps erroneous documents as last answered", true, 2, {Qel::IDYES}, false, false, true, 1, true},
      {"options for erroneous documents only keep them without asking", false, 1, {Qel::IDYES}, true, false, true, 1,
       true},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    for (int answer : c.answers) boxes.PushAnswer(answer);
    // With the dialog switched off, the stored answer in m_skipErroneousDocumentsExport decides
    // without a question. Both are set anew for each case, so that no case inherits the state of
    // the one before.
    settings->m_dialogFlags.ShowErroneousDocumentExportDialog = c.showDialog;
    settings->m_skipErroneousDocumentsExport = c.skip;
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    for (const auto& d : all) documents.Add(d);
    CWarningDocumentsFilter filter(nullptr, c.imageExport, c.allowed);
    EXPECT_EQ(filter.Filter(documents), c.result);
    EXPECT_EQ(int(boxes.Records().size()), c.questions) << "each question once";
    // After a cancelled check the list is of no use to the caller, so its contents are not
    // compared.
    if (!c.result) continue;
    std::vector<int> expected;
    // In the first case 0, 1, 2 and 4 are erroneous and skipped, which leaves 3. In the second the
    // answer No drops 0 and 1 as already exported, and 2, 3 and 4 remain.
    for (int i = 0; i < int(all.size()); ++i) {
      const bool wasExported = i < 2;
      if (wasExported && c.answers.front() == Qel::IDNO) continue;
      // Without a definition: kept, for the run to write or report.
      if (!all[size_t(i)]->GetTemplate()) {
        expected.push_back(i);
        continue;
      }
      if (erroneous[size_t(i)] && c.allowed != 1 && c.skip) continue;
      if (!erroneous[size_t(i)] && c.allowed == 1) continue;
      expected.push_back(i);
    }
    std::vector<int> got;
    for (const auto& d : documents)
      got.push_back(int(std::find(all.begin(), all.end(), d) - all.begin()));
    EXPECT_EQ(got, expected);
    // A document without a definition does not count as erroneous even when it is kept. The first
    // case is left with document 3 alone, so the filter must report none.
    EXPECT_EQ(filter.HasErroneousDocuments(), c.keptErroneous && std::any_of(expected.begin(), expected.end(), [&](int i) {
                                                return all[size_t(i)]->GetTemplate() && erroneous[size_t(i)];
                                              }));
    // 1 stays 1. Otherwise the result depends on what the filter kept: 2 in the second case, where
    // 2 and 4 remain, and 0 in the first, where no erroneous document is left.
    EXPECT_EQ(filter.NarrowAllowedDocuments(c.allowed), c.allowed == 1 ? 1 : filter.HasErroneousDocuments() ? 2 : 0);
  }
  // The question about erroneous documents answered in its dialog: No exports them and, unchecked, for good.
  settings->m_dialogFlags.ShowErroneousDocumentExportDialog = true;
  // Starts with the opposite of what the answer No will store, so that the checks below see a real
  // change in both settings.
  settings->m_skipErroneousDocumentsExport = true;
  QTimer::singleShot(0, [] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      if (top->objectName() != "IDD_SH_ERROR_DOCUMENTS_EXPORT_DIALOG" || !top->isVisible()) continue;
      auto* dialog = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(top));
      ASSERT_TRUE(dialog);
      dialog->CheckDlgButton(CErroneousDocumentExportDialog::IDC_KEEP_ASKING, 0);
      dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CErroneousDocumentExportDialog::IDC_NO, Wex::BN_CLICKED), 0);
    }
  });
  // Neither document has been exported before, so the question about exported documents does not
  // come up and the erroneous documents dialog is the one thing to answer.
  Qel::CArray<Qel::CPtr<IDocument>> documents{all[2], all[4]};
  CWarningDocumentsFilter filter(nullptr, false);
  EXPECT_TRUE(filter.Filter(documents));
  EXPECT_FALSE(settings->m_skipErroneousDocumentsExport);
  EXPECT_FALSE(settings->m_dialogFlags.ShowErroneousDocumentExportDialog);
  EXPECT_TRUE(filter.HasErroneousDocuments());
  EXPECT_EQ(documents.GetSize(), 2);
}


TEST_F(ExportSetDialogs, AProfilesFormatSettingsOpenTheDataFormatDialogOnACopyAndOkKeepsWhatItChose) {
  const Qel::CPtr<IFileExportOptions> profile = CreateDefaultExportOptions(ET_DataFile);
  profile->SetFileFormat(DFF_Csv);
  ApplyDataFileFormatDefaults(*profile);
  // This local dialog hides the fixture's shell settings of the same name for the rest of the
  // test.
  CExportSettingsDialog settings(nullptr, profile.Get(), nullptr, definition.Get(), 0);
  ASSERT_TRUE(settings.Create(nullptr));
  // The data format dialog answered as a user would: Cancel first, then UTF-16 and OK.
  const auto answer = [](bool ok) {
    // Captures ok by value, because the timer fires after answer has returned. It has to be called
    // before each press of the format settings button, as it answers one dialog only.
    QTimer::singleShot(0, [ok] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != "IDD_SH_EXPORT_DATA_FORMAT_OPTIONS" || !top->isVisible()) continue;
        auto* dialog = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(top));
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->GetDlgItem(CExportDataFormatOptions::IDC_MAPPING)->isVisibleTo(top)) << "a profile's fields";
        auto* encoding = qobject_cast<QComboBox*>(dialog->GetDlgItem(CExportDataFormatOptions::IDC_ENCODING));
        // Chosen before Cancel too, so that the cancelled round has a change to throw away. The
        // item with data 1 sets two options at once, the Unicode encoding and its UTF-16
        // little-endian form.
        encoding->setCurrentIndex(encoding->findData(1));
        dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(ok ? Qel::IDOK : Qel::IDCANCEL, Wex::BN_CLICKED), 0);
      }
    });
  };
  answer(false);
  Press(settings, CExportSettingsDialog::IDC_FORMAT_SETTINGS);
  Press(settings, Qel::IDOK);
  EXPECT_EQ(settings.GetOptions()->GetKind(), EK_File);
  auto file = Qel::CheckedCast<IFileExportOptions>(settings.GetOptions());
  EXPECT_EQ(file->GetEncodingType(), EET_Ansi) << "Cancel changed nothing";

  // The first dialog was ended with OK, so the second round opens a new one on the same profile.
  // It starts from ANSI again, because the profile itself was not written to.
  CExportSettingsDialog again(nullptr, profile.Get(), nullptr, definition.Get(), 0);
  ASSERT_TRUE(again.Create(nullptr));
  answer(true);
  Press(again, CExportSettingsDialog::IDC_FORMAT_SETTINGS);
  Press(again, Qel::IDOK);
  file = Qel::CheckedCast<IFileExportOptions>(again.GetOptions());
  EXPECT_EQ(file->GetEncodingType(), EET_Unicode);
  EXPECT_EQ(file->GetUnicodeForm(), EUF_Utf16LittleEndian);
  EXPECT_EQ(file->GetFileFormat(), DFF_Csv);
  EXPECT_EQ(profile->GetEncodingType(), EET_Ansi) << "the caller's profile changes only when it takes the result";
}

}  // namespace QV_FILE_NS
