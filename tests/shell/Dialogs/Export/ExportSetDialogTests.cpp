// The data format dialog, the field mapping dialog, the date and number format dialogs and the pre-export check,
// through their real windows over real options and a real project.

#include "Dialogs/Export/DocumentTemplateExportDialog.h"
#include "Dialogs/Export/DataFormatOptions.h"
#include "Dialogs/Export/ExportDefaults.h"
#include "Dialogs/Export/ExportProfiles.h"
#include "Dialogs/Export/ExportWizard.h"
#include "Dialogs/Export/FileLayouts.h"
#include "Dialogs/Export/FileNamingOptions.h"
#include "Dialogs/Export/ImageFormatOptions.h"
#include "Dialogs/Export/PreExportCheck.h"
#include "Explorer/Base/BatchExportTask.h"
#include "EngineDefinitions.h"
#include "EngineExportProfiles.h"
#include "EngineObjects.h"
#include "EngineExport.h"
#include "EngineResults.h"
#include "ExportOptions.h"
#include "ExportTarget.h"
#include "FieldMapper.h"
#include "FileNameTemplate.h"
#include "QelArchive.h"
#include "QelFile.h"
#include "QelMessage.h"
#include "Services/ShellSettings.h"
#include "AppTestSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFileDialog>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringDecoder>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace ExportSettings;

namespace {

QStringList ComboTexts(const Wex::CDialog& dialog, Wex::UINT id) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  QStringList texts;
  for (int i = 0; combo && i < combo->count(); ++i) texts << combo->itemText(i);
  return texts;
}

// As a user's choice: the list tells the dialog.
void Choose(Wex::CDialog& dialog, Wex::UINT id, int value) {
  auto* combo = qobject_cast<QComboBox*>(dialog.GetDlgItem(id));
  ASSERT_TRUE(combo);
  const int index = combo->findData(value);
  ASSERT_GE(index, 0) << "value " << value;
  combo->setCurrentIndex(index);
  emit combo->activated(index);
}

void Press(Wex::CDialog& dialog, Wex::UINT id) {
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(id, Wex::BN_CLICKED), 0);
}

// A project with a definition of a text, a number, a date and a currency field.
class ExportSetDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterExportClasses();
    settings = std::make_unique<CShellSettings>();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Mapping", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    const auto add = [&](const char* name, int dataType) {
      const Qel::CPtr<ITemplateNode> node = head->GetChildNodes()->CreateNode(TNT_Text, name);
      if (dataType != FVT_Text) node->SetDataType(dataType);
      return node;
    };
    name = add("Name", FVT_Text);
    amount = add("Amount", FVT_Number);
    due = add("Due", FVT_Date);
    paid = add("Paid", FVT_Currency);
  }
  void TearDown() override {
    project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  QStringList Told() {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }
  static QTreeWidget* Tree(CFieldMappingDlg& dialog) {
    return qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CFieldMappingDlg::IDC_TREE));
  }
  // The row's target editor, opened as F2 opens it.
  static QComboBox* TargetCombo(CFieldMappingDlg& dialog, int row) {
    if (!dialog.BeginEdit(row)) return nullptr;
    return dialog.GetEditor();
  }
  static void SelectRows(CFieldMappingDlg& dialog, std::initializer_list<int> rows) {
    Tree(dialog)->clearSelection();
    for (int row : rows) dialog.ItemOfRow(row)->setSelected(true);
    dialog.UpdateControls();
  }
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
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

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
    ASSERT_GE(pages.size(), 2);
    EXPECT_EQ(pages.front(), Qel::GetMessageText("MSG_SH_CP_AUTO").Q());
    for (const QString& page : pages.mid(1)) EXPECT_TRUE(page.contains("IBM")) << page.toStdString();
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
    CExportDataFormatOptions fresh(nullptr, options.Get(), nullptr);
    ASSERT_TRUE(fresh.Create(nullptr));
    EXPECT_FALSE(
        ComboTexts(fresh, CExportDataFormatOptions::IDC_FORMAT).contains(Qel::GetMessageText("MSG_SH_EXPORT_XLS").Q()));
    options->SetFileFormat(DFF_Xls);
    options->SetExcelFormat(1);
    CExportDataFormatOptions dialog(nullptr, options.Get(), nullptr);
    ASSERT_TRUE(dialog.Create(nullptr));
    dialog.UpdateControls();
    EXPECT_TRUE(dialog.GetDlgItem(CExportDataFormatOptions::IDC_EXCEL_REFUSED)->isVisibleTo(dialog.GetSafeHwnd()));
    EXPECT_EQ(ComboTexts(dialog, CExportDataFormatOptions::IDC_ENCODING),
              QStringList{Qel::GetMessageText("MSG_SH_UTF8").Q()});
    // BIFF5 takes ANSI instead, and the mapping of the other format goes.
    options->GetFieldMappings()->AddNew()->SetTarget("x");
    Choose(dialog, CExportDataFormatOptions::IDC_EXCEL_FORMAT, 0);
    EXPECT_EQ(ComboTexts(dialog, CExportDataFormatOptions::IDC_ENCODING),
              QStringList{Qel::GetMessageText("MSG_SH_ANSI").Q()});
    EXPECT_EQ(options->GetFieldMappings()->GetCount(), 0);
  }
}

TEST_F(ExportSetDialogs, TheFormatDialogsRoundTripWhatTheyAreGiven) {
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
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(dialog.GetFormat(), c.format);
  }
  {
    // No time: no space and no time part.
    CDateFormatStringDlg dialog(nullptr, "%d.%m.%y %#H:%M:%S");
    ASSERT_TRUE(dialog.Create(nullptr));
    Choose(dialog, CDateFormatStringDlg::IDC_TIME, 0);
    dialog.UpdateControls();
    EXPECT_FALSE(dialog.GetDlgItem(CDateFormatStringDlg::IDC_TIME_SEPARATOR)->isEnabled());
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(dialog.GetFormat(), "%d.%m.%y");
  }
  {
    // A currency field cannot get precision 5; ",3" shows 3 and ",".
    CNumberFormatStringDlg dialog(nullptr, ",3", true);
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(ComboTexts(dialog, CNumberFormatStringDlg::IDC_PRECISION), (QStringList{"0", "1", "2", "3", "4"}));
    EXPECT_EQ(qobject_cast<QComboBox*>(dialog.GetDlgItem(CNumberFormatStringDlg::IDC_PRECISION))->currentText(), "3");
    EXPECT_EQ(dialog.GetDlgItemText(CNumberFormatStringDlg::IDC_SEPARATOR).Q(), ",");
    Choose(dialog, CNumberFormatStringDlg::IDC_PRECISION, 2);
    qobject_cast<QComboBox*>(dialog.GetDlgItem(CNumberFormatStringDlg::IDC_SEPARATOR))->setEditText(" ");
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(Told(), QStringList{Qel::GetMessageText("MSG_SH_SELECT_DECIMAL_SEPARATOR").Q()}) << "an empty separator";
    qobject_cast<QComboBox*>(dialog.GetDlgItem(CNumberFormatStringDlg::IDC_SEPARATOR))->setEditText(".");
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(dialog.GetFormat(), ".2");
  }
}

TEST_F(ExportSetDialogs, TheMappingDialogOffersCandidatesTakesTypedNamesFormatsAndRefusesNothingToExport) {
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
  options->SetFileFormat(DFF_Csv);
  CFieldMappingDlg dialog(nullptr, options.Get(), definition.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  // A first mapping: every field under its own name.
  EXPECT_EQ(Targets(*dialog.GetOptions()), "Name<Auto>|Amount<Auto>|Due<Auto>|Paid<Auto>");
  ASSERT_TRUE(dialog.ItemOfRow(3));
  ASSERT_FALSE(dialog.ItemOfRow(4));
  // A data file has no schema: not exported, or the field's automatic name.
  EXPECT_EQ(ComboTexts(dialog, 0).size(), 0);
  QComboBox* combo = TargetCombo(dialog, 1);
  QStringList candidates;
  for (int i = 0; i < combo->count(); ++i) candidates << combo->itemText(i);
  EXPECT_EQ(candidates, (QStringList{Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q(),
                                     Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString("Amount")).Q()}));
  // A typed name is a new column; a name another field has is given up for the field's own.
  combo->setEditText("Total");
  dialog.EndEdit(true, false);
  TargetCombo(dialog, 2)->setEditText("Total");
  dialog.EndEdit(true, false);
  EXPECT_EQ(Targets(*dialog.GetOptions()), "Name<Auto>|Total<New>|Due<New>|Paid<Auto>");
  // Not exported, chosen in the list.
  TargetCombo(dialog, 0)->setCurrentIndex(0);
  emit dialog.GetEditor()->activated(0);
  EXPECT_EQ(Targets(*dialog.GetOptions()), "-|Total<New>|Due<New>|Paid<Auto>");

  // Formats: only for fields of one kind of value; two dates with an empty and a set format start with the set one.
  SelectRows(dialog, {1, 2});
  EXPECT_FALSE(dialog.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isEnabled()) << "a number and a date";
  SelectRows(dialog, {0});
  EXPECT_FALSE(dialog.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isEnabled()) << "a text field";
  SelectRows(dialog, {1, 3});
  EXPECT_FALSE(dialog.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isEnabled()) << "a number and a currency";
  SelectRows(dialog, {2});
  ASSERT_TRUE(dialog.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isEnabled());
  // The format dialog answered as a user would: four-digit year, then OK.
  QTimer::singleShot(0, [] {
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
  EXPECT_EQ(Targets(*dialog.GetOptions()), "-|Total<New>|Due<New> %d.%m.%Y %#H:%M:%S|Paid<Auto>");
  EXPECT_EQ(dialog.ItemOfRow(2)->text(CFieldMappingDlg::ColumnFormat), "%d.%m.%Y %#H:%M:%S");

  // Moving: the column order is the list's.
  SelectRows(dialog, {3});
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

TEST_F(ExportSetDialogs, TheMappingDialogOfAnXmlFileMakesTypedNamesXmlNames) {
  const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
  options->SetFileFormat(DFF_Xml);
  CFieldMappingDlg dialog(nullptr, options.Get(), definition.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  TargetCombo(dialog, 0)->setEditText("Customer name/short");
  dialog.EndEdit(true, false);
  EXPECT_EQ(Targets(*dialog.GetOptions()), "Customer_name_short<New>|Amount<Auto>|Due<Auto>|Paid<Auto>");
}

TEST_F(ExportSetDialogs, ThePreExportCheckAsksOnceNarrowsAndCancels) {
  Qel::CPtr<IBatch> batch = project->GetBatches()->AddNew("Monday");
  // Documents: 0 and 1 exported, 3 without a definition.
  const auto add = [&](bool defined, bool exported) {
    const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew("Doc");
    if (defined) document->SetTemplate(definition.Get(), 0, 0);
    if (exported) MarkDocumentsExported(batch.Get(), {document});
    return document;
  };
  std::vector<Qel::CPtr<IDocument>> all{add(true, true), add(true, true), add(true, false), add(false, false),
                                        add(true, false)};
  // Recognised but never assembled (they have no pages) still counts as erroneous, as does never processed.
  MarkDocumentsRecognized({all[0], all[4]});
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
      {"exported documents go again, erroneous ones are left out as last answered",
       false,
       2,
       {Qel::IDYES},
       false,
       true,
       true,
       1,
       false},
      {"exported documents stay out", false, 2, {Qel::IDNO}, false, false, true, 1, true},
      {"cancel in the question ends the check", false, 2, {Qel::IDCANCEL}, false, true, false, 1, false},
      {"an image export keeps erroneous documents as last answered",
       true,
       2,
       {Qel::IDYES},
       false,
       false,
       true,
       1,
       true},
      {"options for erroneous documents only keep them without asking",
       false,
       1,
       {Qel::IDYES},
       true,
       false,
       true,
       1,
       true},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    for (int answer : c.answers) boxes.PushAnswer(answer);
    settings->m_dialogFlags.ShowErroneousDocumentExportDialog = c.showDialog;
    settings->m_skipErroneousDocumentsExport = c.skip;
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    for (const auto& d : all) documents.Add(d);
    CWarningDocumentsFilter filter(nullptr, c.imageExport, c.allowed);
    EXPECT_EQ(filter.Filter(documents), c.result);
    EXPECT_EQ(int(boxes.Records().size()), c.questions) << "each question once";
    if (!c.result) continue;
    std::vector<int> expected;
    std::set<int64_t> again;
    for (int i = 0; i < int(all.size()); ++i) {
      const bool wasExported = i < 2;
      if (wasExported && c.answers.front() == Qel::IDNO) continue;
      // Without a definition: kept for an image export, which writes its pages; for any other one of the
      // erroneous documents, left out with them or kept with them.
      const bool undefined = !all[size_t(i)]->GetTemplate();
      const bool bad = undefined || erroneous[size_t(i)];
      if (!(undefined && c.imageExport)) {
        if (bad && c.allowed != 1 && c.skip) continue;
        if (!bad && c.allowed == 1) continue;
      }
      expected.push_back(i);
      if (wasExported) again.insert(all[size_t(i)]->GetId());
    }
    std::vector<int> got;
    for (const auto& d : documents) got.push_back(int(std::find(all.begin(), all.end(), d) - all.begin()));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(filter.ExportedWhenChosen(), again) << "what the user asked to export again";
    EXPECT_EQ(filter.HasErroneousDocuments(),
              c.keptErroneous && std::any_of(expected.begin(), expected.end(), [&](int i) {
                return all[size_t(i)]->GetTemplate() ? erroneous[size_t(i)] : !c.imageExport;
              }));
    EXPECT_EQ(filter.NarrowAllowedDocuments(c.allowed), c.allowed == 1 ? 1 : filter.HasErroneousDocuments() ? 2 : 0);
  }
  // The question about erroneous documents answered in its dialog: No exports them and, unchecked, for good.
  settings->m_dialogFlags.ShowErroneousDocumentExportDialog = true;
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
  Qel::CArray<Qel::CPtr<IDocument>> documents{all[2], all[4]};
  CWarningDocumentsFilter filter(nullptr, false);
  EXPECT_TRUE(filter.Filter(documents));
  EXPECT_FALSE(settings->m_skipErroneousDocumentsExport);
  EXPECT_FALSE(settings->m_dialogFlags.ShowErroneousDocumentExportDialog);
  EXPECT_TRUE(filter.HasErroneousDocuments());
  EXPECT_EQ(documents.GetSize(), 2);
}

// Fault of a document without a definition (a cancelled PDF import left one): it stayed through "Leave Out" and the
// run said "Batch … was not exported: Document … no export settings", as if the whole batch had failed. It is one of
// the erroneous documents: Leave Out leaves it out and the rest go out by their profile, nothing reported; Export
// Them keeps it, and the run says of it alone that it was not exported, the rest going out all the same.
TEST_F(ExportSetDialogs, LeaveOutLeavesADocumentWithoutADefinitionOutAndExportsTheRest) {
  const QString folder = QvTest::NewTempDir();
  const auto profile = CreateFileExportOptions();
  profile->SetFileFormat(DFF_Csv);
  profile->SetFolder(Qel::CUnicodeString(folder));
  profile->SetExistingFileAction(EFA_Append);
  profile->SetFileGrouping(2);
  profile->SetSubfolderPerBatch(0);
  profile->GetFileNaming()->SetTemplate("all");
  definition->GetExportProfiles()->Insert(-1, profile.Get());
  Qel::CPtr<IBatch> batch = project->GetBatches()->AddNew("Monday");
  Qel::CArray<Qel::CPtr<IDocument>> chosen;
  for (const char* text : {"Doc 1", "Doc 2"}) {
    const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(text);
    document->SetTemplate(definition.Get(), 0, 0);
    document->SetFieldValue(name->GetId(), text, FVT_Text, true, {});
    chosen.Add(document);
  }
  chosen.Add(batch->GetDocuments()->AddNew("Left by an import"));
  // The two documents of the definition are assembled and recognised: no question is about them.
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "qv-test-processed");
    db.setDatabaseName(project->GetPath().Q());
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(
        QSqlQuery(db).exec("UPDATE qv_documents SET is_assembled = 1, is_recognized = 1 "
                           "WHERE template_id <> 0"));
    db.close();
  }
  QSqlDatabase::removeDatabase("qv-test-processed");
  struct CWatcher : Export::IExportRunWatcher {
    bool Continue() override { return true; }
    void Started(const QString&, int, int) override {}
    void Failed(const QString& text) override { failures << text; }
    void Reported(const QString&, const QString&) override {}
    QStringList failures;
  };
  settings->m_dialogFlags.ShowErroneousDocumentExportDialog = false;
  const auto lines = [&] {
    QFile file(folder + "/all.csv");
    return file.open(QIODevice::ReadOnly) ? file.readAll().count('\n') : qsizetype(-1);
  };

  // Leave Out.
  settings->m_skipErroneousDocumentsExport = true;
  Qel::CArray<Qel::CPtr<IDocument>> documents = chosen;
  CWarningDocumentsFilter leaveOut(nullptr, false);
  ASSERT_TRUE(leaveOut.Filter(documents));
  ASSERT_EQ(documents.GetSize(), 2);
  EXPECT_FALSE(leaveOut.HasErroneousDocuments());
  CWatcher watcher;
  const Export::CExportRunOutcome outcome =
      ExportBatchWithSettings(*batch, documents, watcher, &leaveOut.ExportedWhenChosen());
  EXPECT_TRUE(watcher.failures.isEmpty()) << watcher.failures.join('|').toStdString();
  EXPECT_TRUE(outcome.complete);
  EXPECT_EQ(outcome.exported, 2);
  EXPECT_EQ(lines(), 3) << "a header, two rows";
  EXPECT_FALSE(chosen[2]->IsExported());

  // Export Them, in a task of the background: the document is said not to be exported, the batch is not.
  settings->m_skipErroneousDocumentsExport = false;
  documents = chosen;
  // The two went out already: asked, the user exports them again.
  boxes.Clear();
  boxes.PushAnswer(Qel::IDYES);
  CWarningDocumentsFilter exportThem(nullptr, false);
  ASSERT_TRUE(exportThem.Filter(documents));
  ASSERT_EQ(documents.GetSize(), 3);
  const Qel::CPtr<IBackgroundTask> task =
      StartBatchSettingsExportTask({{batch, documents}}, {}, exportThem.ExportedWhenChosen());
  ASSERT_TRUE(QvTest::WaitUntil([&] { return task->GetState() != BTS_Running; }, 60000));
  Qel::CArray<Qel::CPtr<IBackgroundTaskMessage>> messages;
  task->GetMessages(messages, 0, -1);
  ASSERT_EQ(messages.GetSize(), 1);
  const QString said = messages[0]->GetText().Q();
  EXPECT_EQ(
      said,
      Qel::CError("MSG_SH_EXPORT_BATCH_MESSAGE",
                  {"Monday",
                   Qel::CError("MSG_SH_DOCUMENT_NOT_TAKEN_BY_EXPORT_SETTINGS", {"Left by an import"}).GetMessageText()})
          .GetMessageText()
          .Q());
  EXPECT_EQ(lines(), 5) << "both again";
}

TEST_F(ExportSetDialogs, AProfilesFormatSettingsOpenTheDataFormatDialogOnACopyAndOkKeepsWhatItChose) {
  const Qel::CPtr<IFileExportOptions> profile = CreateDefaultExportOptions(ET_DataFile);
  profile->SetFileFormat(DFF_Csv);
  ApplyDataFileFormatDefaults(*profile);
  CExportSettingsDialog settings(nullptr, profile.Get(), nullptr, definition.Get(), 0);
  ASSERT_TRUE(settings.Create(nullptr));
  // The data format dialog answered as a user would: Cancel first, then UTF-16 and OK.
  const auto answer = [](bool ok) {
    QTimer::singleShot(0, [ok] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != "IDD_SH_EXPORT_DATA_FORMAT_OPTIONS" || !top->isVisible()) continue;
        auto* dialog = dynamic_cast<Wex::CDialog*>(Wex::CWindow::FromHandlePermanent(top));
        ASSERT_TRUE(dialog);
        EXPECT_TRUE(dialog->GetDlgItem(CExportDataFormatOptions::IDC_MAPPING)->isVisibleTo(top))
            << "a profile's fields";
        auto* encoding = qobject_cast<QComboBox*>(dialog->GetDlgItem(CExportDataFormatOptions::IDC_ENCODING));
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

// The two format option boxes: each shown for the formats that have it, loaded from the options and saved into
// them; a click on "one record per table row" empties the field mapping at once, and Cancel leaves the caller's
// options as they were. Reached as a user does: Export Settings, a data-file profile, Format…; the mapping dialog
// then shows no export format column while values go in the file's own types.
TEST_F(ExportSetDialogs, TheFormatOptionBoxesShowForTheirFormatsRoundTripAndARecordPerRowEmptiesTheMapping) {
  const auto visible = [](Wex::CDialog& dialog, Wex::UINT id) {
    return dialog.GetDlgItem(id)->isVisibleTo(dialog.GetSafeHwnd());
  };
  struct CShown {
    int format;
    bool perRow, typed;
  } shown[] = {{DFF_Txt, true, false},
               {DFF_Csv, true, false},
               {DFF_Xml, false, true},
               {DFF_Dbf, true, true},
               {DFF_Xls, true, true}};
  for (const CShown& c : shown) {
    SCOPED_TRACE(c.format);
    const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
    options->SetFileFormat(c.format);
    ApplyDataFileFormatDefaults(*options);
    options->SetFormatOption11(true);
    options->SetFormatOption27(true);
    CExportDataFormatOptions dialog(nullptr, options.Get(), definition.Get());
    ASSERT_TRUE(dialog.Create(nullptr));
    EXPECT_EQ(visible(dialog, CExportDataFormatOptions::IDC_PER_ROW), c.perRow);
    EXPECT_EQ(visible(dialog, CExportDataFormatOptions::IDC_TYPED), c.typed);
    EXPECT_TRUE(dialog.IsDlgButtonChecked(CExportDataFormatOptions::IDC_PER_ROW));
    EXPECT_TRUE(dialog.IsDlgButtonChecked(CExportDataFormatOptions::IDC_TYPED));
    // Each box unchecked saves its own option off; a hidden one leaves its option as it is.
    dialog.CheckDlgButton(CExportDataFormatOptions::IDC_PER_ROW, 0);
    dialog.CheckDlgButton(CExportDataFormatOptions::IDC_TYPED, 0);
    Press(dialog, Qel::IDOK);
    EXPECT_EQ(options->GetFormatOption11(), !c.perRow);
    EXPECT_EQ(options->GetFormatOption27(), !c.typed);
  }

  // A DBF profile through the settings dialog: Cancel after the clicks keeps the options and their mapping; OK takes
  // both boxes and the mapping the click emptied.
  const Qel::CPtr<IFileExportOptions> profile = CreateDefaultExportOptions(ET_DataFile);
  profile->SetFileFormat(DFF_Dbf);
  ApplyDataFileFormatDefaults(*profile);
  profile->SetFormatOption11(false);
  profile->SetFormatOption27(false);
  const Qel::CPtr<IFieldMapping> entry = profile->GetFieldMappings()->AddNew();
  entry->SetField(Qel::QueryInterface<IPersistentObject>(name)->GetReference().Get());
  entry->SetTarget("Customer");
  const auto answer = [](bool ok, bool* shown) {
    QTimer::singleShot(0, [=] {
      for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() != "IDD_SH_EXPORT_DATA_FORMAT_OPTIONS" || !top->isVisible()) continue;
        auto* dialog = dynamic_cast<CExportDataFormatOptions*>(Wex::CWindow::FromHandlePermanent(top));
        ASSERT_TRUE(dialog);
        auto* perRow = qobject_cast<QCheckBox*>(dialog->GetDlgItem(CExportDataFormatOptions::IDC_PER_ROW));
        auto* typed = qobject_cast<QCheckBox*>(dialog->GetDlgItem(CExportDataFormatOptions::IDC_TYPED));
        ASSERT_TRUE(perRow && typed);
        EXPECT_FALSE(perRow->isChecked());
        EXPECT_FALSE(typed->isChecked());
        perRow->click();
        typed->click();
        *shown = true;
        dialog->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(ok ? Qel::IDOK : Qel::IDCANCEL, Wex::BN_CLICKED), 0);
      }
    });
  };
  for (const bool ok : {false, true}) {
    SCOPED_TRACE(ok);
    CExportSettingsDialog settings(nullptr, profile.Get(), nullptr, definition.Get(), 0);
    ASSERT_TRUE(settings.Create(nullptr));
    bool shown = false;
    answer(ok, &shown);
    Press(settings, CExportSettingsDialog::IDC_FORMAT_SETTINGS);
    ASSERT_TRUE(shown);
    Press(settings, Qel::IDOK);
    const auto file = Qel::CheckedCast<IFileExportOptions>(settings.GetOptions());
    EXPECT_EQ(file->GetFormatOption11(), ok);
    EXPECT_EQ(file->GetFormatOption27(), ok);
    EXPECT_EQ(file->GetFieldMappings()->GetCount(), ok ? 0 : 1);
  }

  // Values in their own types take no export format: the mapping dialog shows the column only without them.
  for (const auto& [format, typed, column] : std::vector<std::tuple<int, bool, bool>>{{DFF_Csv, false, true},
                                                                                      {DFF_Csv, true, false},
                                                                                      {DFF_Xml, false, true},
                                                                                      {DFF_Xml, true, false},
                                                                                      {DFF_Dbf, false, false}}) {
    SCOPED_TRACE(format * 10 + typed);
    const Qel::CPtr<IFileExportOptions> options = CreateDefaultExportOptions(ET_DataFile);
    options->SetFileFormat(format);
    options->SetFormatOption27(typed);
    CFieldMappingDlg mapping(nullptr, options.Get(), definition.Get());
    ASSERT_TRUE(mapping.Create(nullptr));
    EXPECT_EQ(Tree(mapping)->columnCount(), column ? 3 : 2);
    EXPECT_EQ(mapping.GetDlgItem(CFieldMappingDlg::IDC_FORMAT)->isVisibleTo(mapping.GetSafeHwnd()), column);
  }
}

// ---- The four file layouts through the export settings dialog's real windows: the layout list and its question,
// what each layout's child dialog writes into the profile, and the files the landed batch export then makes of it;
// the field mapping tree with its in-place target editor, and a mapped CSV read back after a layout wrote its name.

namespace {

// Every data file below the folder, by its path inside it, sorted. The ledger of the documents a run wrote stands
// beside them as the export's own record; the export tests read it.
QStringList FilesBelow(const QString& folder) {
  QStringList files;
  QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString file = QDir(folder).relativeFilePath(it.next());
    if (QFileInfo(file).fileName() != QLatin1String(".quorvant-exported")) files << file;
  }
  files.sort();
  return files;
}

// The rows of a CSV file the export wrote (quoted cells may hold the separator and quotes).
std::vector<QStringList> ReadCsv(const QString& path, QChar separator) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  QString text = QString::fromUtf8(file.readAll());
  if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
  std::vector<QStringList> rows;
  QStringList row;
  QString cell;
  bool quoted = false;
  for (int i = 0; i < text.size(); ++i) {
    const QChar c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
        cell += '"', ++i;
      else if (c == '"')
        quoted = false;
      else
        cell += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      row << cell, cell.clear();
    } else if (c == '\r') {
    } else if (c == '\n') {
      row << cell, cell.clear();
      rows.push_back(row), row.clear();
    } else {
      cell += c;
    }
  }
  if (!cell.isEmpty() || !row.isEmpty()) rows.push_back(row << cell);
  return rows;
}

// As a user picks a layout: the list's selection changes and tells the dialog.
void PickLayout(CExportSettingsDialog& dialog, int kind) {
  auto* list = qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportSettingsDialog::IDC_LAYOUT));
  ASSERT_TRUE(list);
  list->setCurrentIndex(list->findData(kind));
  dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(CExportSettingsDialog::IDC_LAYOUT, Wex::CBN_SELCHANGE),
                     Wex::LPARAM(list));
}

int ShownLayout(CExportSettingsDialog& dialog) {
  return qobject_cast<QComboBox*>(dialog.GetDlgItem(CExportSettingsDialog::IDC_LAYOUT))->currentData().toInt();
}

void Key(QWidget* widget, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(widget, &release);
}

// A project with a definition of four fields in one section and a group, and a batch of three documents of it.
class FileLayouts : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    RegisterEngineClasses();
    RegisterExportClasses();
    settings = std::make_unique<CShellSettings>();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(QvTest::NewTempDir(), "Layouts", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    name = head->GetChildNodes()->CreateNode(TNT_Text, "Name");
    amount = head->GetChildNodes()->CreateNode(TNT_Text, "Amount");
    totals = head->GetChildNodes()->CreateNode(TNT_Group, "Totals");
    net = totals->GetChildNodes()->CreateNode(TNT_Text, "Net");
    batch = project->GetBatches()->AddNew("Invoices");
    const QString values[][3] = {{"Smith", "12.50", "10"}, {"Dupont", "7", "6"}, {"Brown", "1", "0.80"}};
    for (int i = 0; i < 3; ++i) {
      const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(QStringLiteral("Doc %1").arg(i + 1));
      document->SetTemplate(definition.Get(), 0, 0);
      document->SetFieldValue(name->GetId(), values[i][0], FVT_Text, true, {});
      document->SetFieldValue(amount->GetId(), values[i][1], FVT_Text, true, {});
      document->SetFieldValue(net->GetId(), values[i][2], FVT_Text, true, {});
    }
  }
  void TearDown() override {
    project->CloseProject();
    Qel::SetUserSettingsFile({});
  }
  Qel::CArray<Qel::CPtr<IDocument>> Documents() const {
    Qel::CArray<Qel::CPtr<IDocument>> all;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i) all.Add(batch->GetDocuments()->GetAt(i));
    return all;
  }
  QStringList Told() {
    QStringList texts;
    for (const auto& r : boxes.Records()) texts << r.text.Q();
    return texts;
  }
  // A CSV profile as the program makes one, with its layout stored.
  Qel::CPtr<IFileExportOptions> Profile(int kind) {
    const Qel::CPtr<IFileExportOptions> profile = CreateDefaultExportOptions(ET_DataFile);
    profile->SetFileFormat(DFF_Csv);
    ApplyDataFileFormatDefaults(*profile);
    profile->SetFolder(QvTest::NewTempDir());
    SetExportTargetKind(*profile, kind);
    return profile;
  }
  QString Export(IFileExportOptions& options) {
    Export::ExportBatchData(options, *batch, Documents(), Export::MappedColumns(options, definition.Get()));
    return options.GetFolder().Q();
  }

  std::unique_ptr<CShellSettings> settings;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> head, name, amount, totals, net;
  Qel::CPtr<IBatch> batch;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

}  // namespace

// Each layout's child dialog, filled as a user would and saved with the settings dialog's OK: the settings it
// writes, and what the batch export makes of them, run twice (append, a number, write over).
TEST_F(FileLayouts, EachLayoutWritesItsSettingsAndTheExportMakesItsFiles) {
  const QString batchTag = Export::FileNameTag(Export::FNT_Batch);
  struct CCase {
    int kind;
    // Fills the layout's dialog; folder: a new empty folder.
    std::function<void(Wex::CDialog&, const QString& folder)> fill;
    QString naming;
    int action, grouping, subfolder;
    QStringList files;
    std::vector<int> rowsPerFile;  // data rows of each file after two exports, in the files' order
  };
  const std::vector<CCase> cases = {
      {ETK_OneFile,
       [](Wex::CDialog& d, const QString& folder) {
         d.SetDlgItemText(CDataExportToOneFileDialog::IDC_PATH, folder + "/all.csv");
       },
       "all.csv",
       EFA_Append,
       2,
       0,
       {"all.csv"},
       {6}},
      {ETK_SeparateFiles,
       [](Wex::CDialog& d, const QString& folder) {
         d.SetDlgItemText(CDataExportAsSeparateFilesDialog::IDC_PATH, folder + "/Doc");
         d.CheckDlgButton(CDataExportAsSeparateFilesDialog::IDC_BATCH_SUBFOLDER, 1);
       },
       batchTag + "\\Doc",
       EFA_AddSuffix,
       1,
       1,
       {"Invoices/Doc (2).csv", "Invoices/Doc (3).csv", "Invoices/Doc (4).csv", "Invoices/Doc (5).csv",
        "Invoices/Doc (6).csv", "Invoices/Doc.csv"},
       {1, 1, 1, 1, 1, 1}},
      {ETK_HotFolder,
       [](Wex::CDialog& d, const QString& folder) {
         d.SetDlgItemText(CDataExportRecreateHotFolderDialog::IDC_FOLDER, folder);
       },
       Export::FileNameTag(Export::FNT_ImportSubfolder) + "\\" + Export::FileNameTag(Export::FNT_SourceFile),
       EFA_Rewrite,
       2,
       0,
       {"Doc 1.csv", "Doc 2.csv", "Doc 3.csv"},
       {1, 1, 1}},
      {ETK_Template,
       [](Wex::CDialog& d, const QString& folder) {
         d.SetDlgItemText(CDataExportUsingTemplateDialog::IDC_FOLDER, folder);
         d.SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "<Batch>-<Index:Name>");
         auto* action = qobject_cast<QComboBox*>(d.GetDlgItem(CDataExportUsingTemplateDialog::IDC_EXISTING_FILE));
         action->setCurrentIndex(action->findData(int(EFA_Rewrite)));
       },
       "<Batch>-<Index:Name>",
       EFA_Rewrite,
       2,
       0,
       {"Invoices-Brown.csv", "Invoices-Dupont.csv", "Invoices-Smith.csv"},
       {1, 1, 1}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.kind);
    // The profile comes with another layout; the user picks this one and is asked first (but for the template).
    const Qel::CPtr<IFileExportOptions> profile = Profile(c.kind == ETK_OneFile ? ETK_HotFolder : ETK_OneFile);
    CExportSettingsDialog dialog(nullptr, profile.Get(), nullptr, definition.Get(), 0);
    ASSERT_TRUE(dialog.Create(nullptr));
    boxes.Clear();
    boxes.PushAnswer(Qel::IDOK);
    PickLayout(dialog, c.kind);
    EXPECT_EQ(Told().size(), c.kind == ETK_Template ? 0 : 1);
    ASSERT_EQ(ShownLayout(dialog), c.kind);
    ExportSettings::CFileLayoutDialog* layout = dialog.GetLayoutDialog();
    ASSERT_TRUE(layout);
    ASSERT_EQ(layout->GetKind(), c.kind);
    const QString folder = QvTest::NewTempDir();
    c.fill(*layout, folder);
    Press(dialog, Qel::IDOK);
    ASSERT_FALSE(dialog.IsWindow()) << Told().join('|').toStdString();
    const auto saved = Qel::CheckedCast<IFileExportOptions>(dialog.GetOptions());
    EXPECT_EQ(saved->GetFolder().Q(), folder);
    EXPECT_EQ(saved->GetFileNaming()->GetTemplate().Q(), c.naming);
    EXPECT_EQ(saved->GetExistingFileAction(), c.action);
    EXPECT_EQ(saved->GetFileGrouping(), c.grouping);
    EXPECT_EQ(saved->GetSubfolderPerBatch(), c.subfolder);
    const auto target = GetExportTargetProperty(*saved);
    ASSERT_TRUE(target);
    EXPECT_EQ(target->Kind, c.kind);
    EXPECT_EQ(GetExportTargetProperty(*profile)->Kind, c.kind == ETK_OneFile ? ETK_HotFolder : ETK_OneFile)
        << "the caller's profile changed";

    // The stored profile is what the export reads: a copy through the archive, exported twice.
    const auto stored = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*saved));
    Export(*stored);
    Export(*stored);
    EXPECT_EQ(FilesBelow(folder), c.files);
    for (int i = 0; i < c.files.size() && i < int(c.rowsPerFile.size()); ++i) {
      const auto rows = ReadCsv(folder + "/" + c.files[i], stored->GetCellSeparator().Q().at(0));
      // A header row, then the documents' rows (appending adds rows, not a second header).
      ASSERT_FALSE(rows.empty()) << c.files[i].toStdString();
      EXPECT_EQ(rows.front(), (QStringList{"Name", "Amount", "Net"})) << c.files[i].toStdString();
      EXPECT_EQ(int(rows.size()) - 1, c.rowsPerFile[size_t(i)]) << c.files[i].toStdString();
    }
  }
}

namespace {
// The options as the definition keeps them, byte for byte.
QByteArray StoredBytes(IExportOptions& options) {
  Qel::CMemoryFile memory;
  {
    Qel::CArchive archive(&memory, Qel::CArchive::store);
    archive.WriteObject(&options);
    archive.Close();
  }
  return memory.GetData();
}
}  // namespace

// Fault of a settings dialog that saved what it did not show: the sample's profile ("one file, numbered anew": a file
// a batch, a new number each run) came back from a change of its folder as a file a document. OK without a change
// gives back every profile byte for byte, whatever its layout; a change of the folder alone keeps the grouping the
// template layout does not show, and the export still writes a file a batch.
TEST_F(FileLayouts, OkWithoutAChangeKeepsTheProfileAsItWasAndAFolderChangeKeepsItsGrouping) {
  // As the sample makes its profile: no layout stored, the batch's name, numbered anew, one file for all documents
  // named alike.
  const Qel::CPtr<IFileExportOptions> sample = CreateFileExportOptions();
  sample->SetName("Invoices to CSV");
  sample->SetFileFormat(DFF_Csv);
  sample->SetFolder(QvTest::NewTempDir());
  sample->SetSubfolderPerBatch(0);
  sample->SetAllowedDocuments(2);
  sample->SetExistingFileAction(EFA_AddSuffix);
  sample->SetFileGrouping(2);
  sample->GetFileNaming()->SetTemplate(Qel::GetMessageText("MSG_EN_DEFAULT_BATCH_TITLE"));
  std::vector<Qel::CPtr<IFileExportOptions>> profiles{sample};
  for (int kind : {int(ETK_OneFile), int(ETK_SeparateFiles), int(ETK_HotFolder), int(ETK_Template)})
    profiles.push_back(Profile(kind));
  for (const auto& profile : profiles) {
    SCOPED_TRACE(profile->GetName().Q().toStdString());
    const QByteArray before = StoredBytes(*profile);
    CExportSettingsDialog dialog(nullptr, profile.Get(), nullptr, definition.Get(), 0);
    ASSERT_TRUE(dialog.Create(nullptr));
    Press(dialog, Qel::IDOK);
    ASSERT_FALSE(dialog.IsWindow()) << Told().join('|').toStdString();
    EXPECT_EQ(StoredBytes(*dialog.GetOptions()), before);
  }

  CExportSettingsDialog dialog(nullptr, sample.Get(), nullptr, definition.Get(), 0);
  ASSERT_TRUE(dialog.Create(nullptr));
  ASSERT_EQ(ShownLayout(dialog), ETK_Template);
  const QString folder = QvTest::NewTempDir();
  dialog.GetLayoutDialog()->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_FOLDER, folder);
  Press(dialog, Qel::IDOK);
  ASSERT_FALSE(dialog.IsWindow()) << Told().join('|').toStdString();
  const auto saved = Qel::CheckedCast<IFileExportOptions>(dialog.GetOptions());
  EXPECT_EQ(saved->GetFolder().Q(), folder);
  EXPECT_EQ(saved->GetFileGrouping(), 2);
  EXPECT_EQ(saved->GetExistingFileAction(), EFA_AddSuffix);
  EXPECT_EQ(saved->GetFileNaming()->GetTemplate().Q(), sample->GetFileNaming()->GetTemplate().Q());
  const auto stored = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*saved));
  Export(*stored);
  Export(*stored);
  EXPECT_EQ(FilesBelow(folder), (QStringList{"Invoices (2).csv", "Invoices.csv"}));
}

// The layout list asks before a layout's settings are given up, except from a fixed layout to the template layout,
// which starts from what the old layout wrote.
TEST_F(FileLayouts, TheLayoutSwitchAsksAndTheTemplateLayoutStartsFromTheOldOne) {
  const Qel::CPtr<IFileExportOptions> profile = Profile(ETK_OneFile);
  const QString folder = profile->GetFolder().Q();
  profile->GetFileNaming()->SetTemplate("kept.csv");
  CExportSettingsDialog dialog(nullptr, profile.Get(), nullptr, definition.Get(), 0);
  ASSERT_TRUE(dialog.Create(nullptr));
  EXPECT_EQ(dialog.GetLayoutDialog()->GetDlgItemText(CDataExportToOneFileDialog::IDC_PATH).Q(), folder + "/kept.csv");
  const QString question = Qel::GetMessageText("MSG_SH_TARGET_CHANGE_TYPE_CONFIRM").Q();

  // Cancel: the layout and its text stay.
  boxes.PushAnswer(Qel::IDCANCEL);
  PickLayout(dialog, ETK_SeparateFiles);
  EXPECT_EQ(Told(), QStringList{question});
  EXPECT_EQ(ShownLayout(dialog), ETK_OneFile);
  EXPECT_EQ(dialog.GetLayoutDialog()->GetKind(), ETK_OneFile);
  EXPECT_EQ(dialog.GetLayoutDialog()->GetDlgItemText(CDataExportToOneFileDialog::IDC_PATH).Q(), folder + "/kept.csv");

  // OK: separate files from their defaults; the sample shows while the batch box is checked.
  boxes.Clear();
  boxes.PushAnswer(Qel::IDOK);
  PickLayout(dialog, ETK_SeparateFiles);
  EXPECT_EQ(Told(), QStringList{question});
  Wex::CDialog* separate = dialog.GetLayoutDialog();
  ASSERT_EQ(dialog.GetLayoutDialog()->GetKind(), ETK_SeparateFiles);
  EXPECT_EQ(separate->GetDlgItemText(CDataExportAsSeparateFilesDialog::IDC_PATH).Q(),
            ExportSettings::DefaultLayoutFolder(*profile) + "/" + ExportSettings::DefaultLayoutPrefix(*profile));
  EXPECT_FALSE(separate->IsDlgButtonChecked(CDataExportAsSeparateFilesDialog::IDC_BATCH_SUBFOLDER));
  separate->SetDlgItemText(CDataExportAsSeparateFilesDialog::IDC_PATH, folder + "/Scan");
  separate->CheckDlgButton(CDataExportAsSeparateFilesDialog::IDC_BATCH_SUBFOLDER, 1);
  separate->UpdateControls();
  EXPECT_TRUE(separate->GetDlgItem(CDataExportAsSeparateFilesDialog::IDC_SAMPLE)->isVisibleTo(separate->GetSafeHwnd()));
  EXPECT_EQ(separate->GetDlgItemText(CDataExportAsSeparateFilesDialog::IDC_SAMPLE).Q(),
            Qel::CMessage("MSG_SH_SAMPLE", folder + "/" + Export::FileNameTag(Export::FNT_Batch) + "/Scan").Q());

  // To the template layout: nobody is asked, and it shows what separate files wrote.
  boxes.Clear();
  PickLayout(dialog, ETK_Template);
  EXPECT_TRUE(Told().isEmpty());
  Wex::CDialog* named = dialog.GetLayoutDialog();
  ASSERT_EQ(dialog.GetLayoutDialog()->GetKind(), ETK_Template);
  EXPECT_EQ(named->GetDlgItemText(CDataExportUsingTemplateDialog::IDC_FOLDER).Q(), folder);
  EXPECT_EQ(named->GetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE).Q(),
            Export::FileNameTag(Export::FNT_Batch) + "/Scan");
  EXPECT_EQ(dynamic_cast<CDataExportUsingTemplateDialog*>(named)->GetSelectedExistingFileAction(), EFA_AddSuffix);

  // From the template layout back to a fixed one: asked again; the hot folder from its default folder.
  boxes.Clear();
  boxes.PushAnswer(Qel::IDOK);
  PickLayout(dialog, ETK_HotFolder);
  EXPECT_EQ(Told(), QStringList{question});
  EXPECT_EQ(dialog.GetLayoutDialog()->GetDlgItemText(CDataExportRecreateHotFolderDialog::IDC_FOLDER).Q(),
            ExportSettings::DefaultLayoutFolder(*profile));
  // An empty folder passes the hot folder's check; Cancel leaves the caller's profile as it was.
  dialog.GetLayoutDialog()->SetDlgItemText(CDataExportRecreateHotFolderDialog::IDC_FOLDER, "");
  EXPECT_TRUE(dialog.ValidateData());
  Press(dialog, Qel::IDCANCEL);
  EXPECT_EQ(profile->GetFileNaming()->GetTemplate().Q(), "kept.csv");
  EXPECT_EQ(GetExportTargetProperty(*profile)->Kind, ETK_OneFile);
}

// What each layout refuses, on its field, with the message the user reads; image files are not appended to.
TEST_F(FileLayouts, EachLayoutRefusesWhatCannotNameItsFilesOnItsField) {
  const QString empty = Qel::GetMessageText("MSG_SH_FILE_PREFIX_EMPTY").Q();
  const QString invalid = Qel::CMessage("MSG_SH_FILE_PREFIX_INVALID", QString(": * ? \" < > |")).Q();
  const QString invalidQuick = Qel::CMessage("MSG_SH_FILE_PREFIX_INVALID", QString(": * ? \" < > | /")).Q();
  const QString folderInvalid = Qel::GetMessageText("MSG_SH_DIRECTORY_NAME_INVALID").Q();
  struct CCase {
    int kind;
    int mode;
    Wex::UINT id;
    QString typed;
    QString told;  // empty: accepted
  };
  const std::vector<CCase> cases = {
      {ETK_OneFile, 0, CDataExportToOneFileDialog::IDC_PATH, "/tmp/export/", empty},
      {ETK_OneFile, 0, CDataExportToOneFileDialog::IDC_PATH, "   ", empty},
      {ETK_OneFile, 0, CDataExportToOneFileDialog::IDC_PATH, "/tmp/a?b.csv", invalid},
      {ETK_OneFile, 0, CDataExportToOneFileDialog::IDC_PATH, "/tmp/export/all.csv", {}},
      {ETK_OneFile, kQuickExportMode, CDataExportToOneFileDialog::IDC_PATH, "sub/all.csv", invalidQuick},
      {ETK_SeparateFiles, kQuickExportMode, CDataExportAsSeparateFilesDialog::IDC_PATH, "sub/Doc", invalidQuick},
      {ETK_SeparateFiles, 0, CDataExportAsSeparateFilesDialog::IDC_PATH, "/tmp/x|y", invalid},
      {ETK_HotFolder, 0, CDataExportRecreateHotFolderDialog::IDC_FOLDER, "", {}},
      {ETK_HotFolder, 0, CDataExportRecreateHotFolderDialog::IDC_FOLDER, "/tmp/a*b", folderInvalid},
      {ETK_Template, 0, CDataExportUsingTemplateDialog::IDC_TEMPLATE, "  ", empty},
      {ETK_Template, 0, CDataExportUsingTemplateDialog::IDC_FOLDER, "/tmp/<x>", folderInvalid},
      {ETK_Template, 0, CDataExportUsingTemplateDialog::IDC_TEMPLATE, "..\\..\\x",
       Qel::GetMessageText("MSG_SH_TEMPLATE_OUTSIDE_EXPORT_FOLDER").Q()},
  };
  QWidget host;
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.typed.toStdString() + " kind " + std::to_string(c.kind) + " mode " + std::to_string(c.mode));
    const Qel::CPtr<IFileExportOptions> profile = Profile(c.kind);
    profile->GetFileNaming()->SetTemplate("Data");
    const Qel::CPtr<CExportTarget> target = GetOrDeriveExportTarget(*profile);
    std::unique_ptr<ExportSettings::CFileLayoutDialog> layout;
    if (c.kind == ETK_OneFile) layout = std::make_unique<CDataExportToOneFileDialog>(profile.Get(), false, c.mode);
    if (c.kind == ETK_SeparateFiles)
      layout = std::make_unique<CDataExportAsSeparateFilesDialog>(profile.Get(), false, c.mode);
    if (c.kind == ETK_HotFolder)
      layout = std::make_unique<CDataExportRecreateHotFolderDialog>(profile.Get(), false, c.mode);
    if (c.kind == ETK_Template)
      layout = std::make_unique<CDataExportUsingTemplateDialog>(profile.Get(), target.Get(), false, c.mode,
                                                                definition.Get());
    layout->CreateChild(&host);
    // Browse is the quick export's destination's, not the layout's.
    if (Wex::HWND browse = layout->GetDlgItem(1451)) {
      EXPECT_EQ(browse->isVisibleTo(&host), c.mode != kQuickExportMode);
    }
    layout->SetDlgItemText(c.id, c.typed);
    boxes.Clear();
    EXPECT_EQ(layout->ValidateData(), c.told.isEmpty());
    EXPECT_EQ(Told(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
  }

  // Image files: the action list offers adding to the end (of a TIFF or PDF file), a number and writing over; a
  // stored append shows as such.
  const Qel::CPtr<IFileExportOptions> images = CreateDefaultExportOptions(ET_ImageFile);
  images->SetExportsData(false);
  images->SetExistingFileAction(EFA_Append);
  const Qel::CPtr<CExportTarget> target = GetOrDeriveExportTarget(*images);
  CDataExportUsingTemplateDialog named(images.Get(), target.Get(), false, 0, definition.Get());
  named.CreateChild(&host);
  auto* actions = qobject_cast<QComboBox*>(named.GetDlgItem(CDataExportUsingTemplateDialog::IDC_EXISTING_FILE));
  QList<int> offered;
  for (int i = 0; i < actions->count(); ++i) offered << actions->itemData(i).toInt();
  EXPECT_EQ(offered, (QList<int>{EFA_Append, EFA_AddSuffix, EFA_Rewrite}));
  EXPECT_EQ(named.GetSelectedExistingFileAction(), EFA_Append);
  // Started from defaults the template layout names files by batch and default name and writes over them; the
  // batch's folder is shown as folders are written here ("<Batch>/Data"), and stored as every reader knows it.
  CDataExportUsingTemplateDialog fresh(images.Get(), target.Get(), true, 0, definition.Get());
  fresh.CreateChild(&host);
  EXPECT_EQ(fresh.GetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE).Q(),
            Export::FileNameTag(Export::FNT_Batch) + "/" + ExportSettings::DefaultLayoutPrefix(*images));
  EXPECT_EQ(fresh.GetSelectedExistingFileAction(), EFA_Rewrite);
}

// The mapping tree: the definition, its section and group as levels over the flat list, type images, and targets
// edited in place with F2 and keys; the editor stays while its list is dropped down.
TEST_F(FileLayouts, TheMappingTreeShowsGroupsAndEditsTargetsInPlaceWithKeys) {
  const Qel::CPtr<IFileExportOptions> options = Profile(ETK_OneFile);
  CFieldMappingDlg dialog(nullptr, options.Get(), definition.Get());
  ASSERT_TRUE(dialog.Create(nullptr));
  dialog.GetSafeHwnd()->show();
  auto* tree = qobject_cast<QTreeWidget*>(dialog.GetDlgItem(CFieldMappingDlg::IDC_TREE));
  ASSERT_TRUE(tree);
  // Definition ▸ section ▸ Name, Amount, group ▸ Net.
  ASSERT_EQ(tree->topLevelItemCount(), 1);
  QTreeWidgetItem* root = tree->topLevelItem(0);
  EXPECT_EQ(root->text(0), "Invoice");
  ASSERT_EQ(root->childCount(), 1);
  QTreeWidgetItem* section = root->child(0);
  EXPECT_EQ(section->text(0), head->GetName().Q());
  ASSERT_EQ(section->childCount(), 3);
  EXPECT_EQ(section->child(0)->text(0), "Name");
  EXPECT_EQ(section->child(1)->text(0), "Amount");
  EXPECT_EQ(section->child(2)->text(0), "Totals");
  ASSERT_EQ(section->child(2)->childCount(), 1);
  EXPECT_EQ(section->child(2)->child(0)->text(0), "Net");
  EXPECT_EQ(dialog.ItemOfRow(2), section->child(2)->child(0));
  for (QTreeWidgetItem* item : {root, section, section->child(0), section->child(2)})
    EXPECT_FALSE(item->icon(0).isNull()) << item->text(0).toStdString();
  EXPECT_FALSE(section->child(0)->icon(CFieldMappingDlg::ColumnTarget).isNull());
  EXPECT_EQ(section->child(0)->text(CFieldMappingDlg::ColumnTarget),
            Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString("Name")).Q());

  // F2 on a group opens nothing; on a field, the editor over its column cell.
  tree->clearSelection();
  section->child(2)->setSelected(true);
  Key(tree, Qt::Key_F2);
  EXPECT_FALSE(dialog.GetEditor());
  tree->clearSelection();
  section->child(1)->setSelected(true);
  Key(tree, Qt::Key_F2);
  QComboBox* editor = dialog.GetEditor();
  ASSERT_TRUE(editor);
  EXPECT_EQ(dialog.GetEditRow(), 1);
  EXPECT_EQ(tree->itemWidget(dialog.ItemOfRow(1), CFieldMappingDlg::ColumnTarget), editor);
  QStringList candidates;
  for (int i = 0; i < editor->count(); ++i) candidates << editor->itemText(i);
  EXPECT_EQ(candidates, (QStringList{Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q(),
                                     Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString("Amount")).Q()}));
  EXPECT_FALSE(editor->itemIcon(0).isNull());
  // Escape: nothing changes.
  editor->setEditText("Ignored");
  Key(editor->lineEdit(), Qt::Key_Escape);
  EXPECT_FALSE(dialog.GetEditor());
  EXPECT_EQ(Export::RemoveNameMarkers(dialog.GetOptions()->GetFieldMappings()->GetAt(1)->GetTarget().Q()), "Amount");
  // Typed and Enter: a new column.
  Key(tree, Qt::Key_F2);
  ASSERT_TRUE(dialog.GetEditor());
  dialog.GetEditor()->setEditText("Total");
  Key(dialog.GetEditor()->lineEdit(), Qt::Key_Return);
  EXPECT_FALSE(dialog.GetEditor());
  EXPECT_EQ(dialog.GetOptions()->GetFieldMappings()->GetAt(1)->GetTarget().Q(), "Total" + Export::NewNameMarker);
  EXPECT_EQ(dialog.ItemOfRow(1)->text(CFieldMappingDlg::ColumnTarget), "Total");
  // A typed column is no row of the list: Up finds none above; Down goes to the first row and shows its text,
  // Down again to the automatic name, Up back; Enter takes it: not exported.
  Key(tree, Qt::Key_F2);
  ASSERT_TRUE(dialog.GetEditor());
  EXPECT_EQ(dialog.GetEditor()->currentIndex(), -1);
  EXPECT_EQ(dialog.GetEditor()->currentText(), "Total");
  Key(dialog.GetEditor()->lineEdit(), Qt::Key_Up);
  EXPECT_EQ(dialog.GetEditor()->currentText(), "Total");
  Key(dialog.GetEditor()->lineEdit(), Qt::Key_Down);
  Key(dialog.GetEditor()->lineEdit(), Qt::Key_Down);
  EXPECT_EQ(dialog.GetEditor()->currentText(),
            Qel::CMessage("MSG_SH_AUTO_EXPORT_FIELD", Qel::CUnicodeString("Amount")).Q());
  Key(dialog.GetEditor()->lineEdit(), Qt::Key_Up);
  EXPECT_EQ(dialog.GetEditor()->currentIndex(), 0);
  EXPECT_EQ(dialog.GetEditor()->currentText(), Qel::GetMessageText("MSG_SH_EXPORT_NOT_EXPORTED_FIELD").Q());
  Key(dialog.GetEditor()->lineEdit(), Qt::Key_Return);
  EXPECT_TRUE(dialog.GetOptions()->GetFieldMappings()->GetAt(1)->IsExcluded());

  // The list dropped down takes the focus and the editor stays; the row chosen in it is taken when it closes.
  tree->clearSelection();
  dialog.ItemOfRow(0)->setSelected(true);
  ASSERT_TRUE(dialog.BeginEdit(0));
  editor = dialog.GetEditor();
  editor->showPopup();
  QApplication::processEvents();
  EXPECT_EQ(dialog.GetEditor(), editor);
  EXPECT_EQ(dialog.GetEditRow(), 0);
  editor->hidePopup();
  EXPECT_EQ(dialog.GetEditor(), editor);
  editor->setCurrentIndex(0);
  emit editor->activated(0);
  EXPECT_FALSE(dialog.GetEditor());
  EXPECT_TRUE(dialog.GetOptions()->GetFieldMappings()->GetAt(0)->IsExcluded());
  // Leaving the editor for another control takes its typed text.
  ASSERT_TRUE(dialog.BeginEdit(2));
  dialog.GetEditor()->setEditText("Net amount");
  dialog.GetDlgItem(CFieldMappingDlg::IDC_AUTO)->setFocus();
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QApplication::sendEvent(dialog.GetEditor()->lineEdit(), &out);
  QApplication::processEvents();
  EXPECT_FALSE(dialog.GetEditor());
  EXPECT_EQ(dialog.GetOptions()->GetFieldMappings()->GetAt(2)->GetTarget().Q(), "Net amount" + Export::NewNameMarker);
}

// A mapping made in the tree, saved through the settings dialog whose one-file layout names the file: the CSV the
// batch export writes reads back column by column in the mapping's names and order.
TEST_F(FileLayouts, AMappedCsvNamedByItsLayoutReadsBackColumnByColumn) {
  const Qel::CPtr<IFileExportOptions> profile = Profile(ETK_OneFile);
  CFieldMappingDlg mapping(nullptr, profile.Get(), definition.Get());
  ASSERT_TRUE(mapping.Create(nullptr));
  ASSERT_TRUE(mapping.BeginEdit(0));
  mapping.GetEditor()->setEditText("Customer");
  Key(mapping.GetEditor()->lineEdit(), Qt::Key_Return);
  ASSERT_TRUE(mapping.BeginEdit(1));
  mapping.GetEditor()->setEditText("");
  Key(mapping.GetEditor()->lineEdit(), Qt::Key_Return);
  auto* tree = qobject_cast<QTreeWidget*>(mapping.GetDlgItem(CFieldMappingDlg::IDC_TREE));
  tree->clearSelection();
  mapping.ItemOfRow(2)->setSelected(true);
  Press(mapping, CFieldMappingDlg::IDC_UP);
  Press(mapping, CFieldMappingDlg::IDC_UP);
  Press(mapping, Qel::IDOK);
  ASSERT_FALSE(mapping.IsWindow());
  Qel::CopyObject(*profile, *mapping.GetOptions());

  CExportSettingsDialog dialog(nullptr, profile.Get(), nullptr, definition.Get(), 0);
  ASSERT_TRUE(dialog.Create(nullptr));
  const QString folder = QvTest::NewTempDir();
  dialog.GetLayoutDialog()->SetDlgItemText(CDataExportToOneFileDialog::IDC_PATH, folder + "/mapped.csv");
  Press(dialog, Qel::IDOK);
  ASSERT_FALSE(dialog.IsWindow());
  const auto saved = Qel::CheckedCast<IFileExportOptions>(dialog.GetOptions());
  Export(*saved);
  ASSERT_EQ(FilesBelow(folder), QStringList{"mapped.csv"});
  const auto rows = ReadCsv(folder + "/mapped.csv", saved->GetCellSeparator().Q().at(0));
  EXPECT_EQ(rows, (std::vector<QStringList>{{"Net", "Customer"}, {"10", "Smith"}, {"6", "Dupont"}, {"0.80", "Brown"}}));
}

// ---- the export settings wizard's file pages

namespace {

// Answers the next modal window of type T with the action, once, from inside its own loop.
template <class T>
class CWizardModalAnswer {
public:
  explicit CWizardModalAnswer(std::function<void(T&)> action) {
    QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
      auto* dialog = dynamic_cast<T*>(Wex::CWindow::FromHandlePermanent(Wex::CModalState::GetCurrentModalWindow()));
      if (!dialog || m_shown) return;
      ++m_shown;
      action(*dialog);
    });
    m_timer.start(5);
  }
  int Shown() const { return m_shown; }

private:
  QTimer m_timer;
  int m_shown = 0;
};

// The layout's child dialog a wizard page hosts at its placeholder.
ExportSettings::CFileLayoutDialog* HostedLayout(Wex::CPropertyPage& page, Wex::UINT placeholderId) {
  Wex::HWND placeholder = page.GetDlgItem(placeholderId);
  if (!placeholder) return nullptr;
  for (QWidget* child : placeholder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (auto* layout = dynamic_cast<ExportSettings::CFileLayoutDialog*>(Wex::CWindow::FromHandlePermanent(child)))
      if (child->isVisibleTo(page.GetSafeHwnd())) return layout;
  return nullptr;
}

// As a user picks a layout in a wizard page's list.
void PickPageLayout(Wex::CPropertyPage& page, int kind) {
  auto* list = qobject_cast<QComboBox*>(page.GetDlgItem(2314));
  ASSERT_TRUE(list);
  list->setCurrentIndex(list->findData(kind));
  page.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(2314, Wex::CBN_SELCHANGE), Wex::LPARAM(list));
}

QString PageTemplate(CExportSettingsWizard& wizard) {
  auto* page = dynamic_cast<ExportSettings::CExportWizardPage*>(wizard.GetActivePage());
  return page ? page->GetTemplateKey().Q() : QString();
}

}  // namespace

// A data-file profile made in the wizard: its destination page is the layout list with the layout's own dialog,
// a switch asks as the settings dialog's does, the format chosen on the next page reaches the layout, and the
// profile exports as the layout said (one file, appended to).
TEST_F(FileLayouts, TheWizardsDestinationPageChoosesTheLayoutAndTheProfileExportsAsChosen) {
  const ExportSettings::CExportProfileArray profiles;
  const QString folder = QvTest::NewTempDir();
  const QString question = Qel::GetMessageText("MSG_SH_TARGET_CHANGE_TYPE_CONFIRM").Q();
  CWizardModalAnswer<CExportSettingsWizard> answer([&](CExportSettingsWizard& w) {
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_DESTINATION");
    Wex::CPropertyPage& destination = *w.GetActivePage();
    EXPECT_EQ(ComboTexts(destination, 2314),
              (QStringList{Qel::GetMessageText("MSG_SH_EXPORT_TO_ONE_FILE").Q(),
                           Qel::GetMessageText("MSG_SH_EXPORT_TO_SEPRATE_FILES").Q(),
                           Qel::GetMessageText("MSG_SH_RECREATE_HOTFOLDER_STRUCTURE").Q(),
                           Qel::GetMessageText("MSG_SH_EXPORT_USING_TEMPLATE_FILE_NAME").Q()}));
    // A new profile files each document apart, in a folder per batch.
    ASSERT_TRUE(HostedLayout(destination, 2315));
    EXPECT_EQ(HostedLayout(destination, 2315)->GetKind(), ETK_SeparateFiles);

    // To one file: asked; Cancel keeps separate files, OK starts one file from its defaults.
    boxes.Clear();
    boxes.PushAnswer(Qel::IDCANCEL);
    PickPageLayout(destination, ETK_OneFile);
    EXPECT_EQ(Told(), QStringList{question});
    EXPECT_EQ(HostedLayout(destination, 2315)->GetKind(), ETK_SeparateFiles);
    boxes.Clear();
    boxes.PushAnswer(Qel::IDOK);
    PickPageLayout(destination, ETK_OneFile);
    EXPECT_EQ(Told(), QStringList{question});
    ASSERT_EQ(HostedLayout(destination, 2315)->GetKind(), ETK_OneFile);
    // A name the layout refuses keeps the wizard on the page.
    HostedLayout(destination, 2315)->SetDlgItemText(CDataExportToOneFileDialog::IDC_PATH, folder + "/a|b.csv");
    boxes.Clear();
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    EXPECT_EQ(PageTemplate(w), "IDD_SH_EXPORT_DESTINATION");
    EXPECT_EQ(Told().size(), 1);
    HostedLayout(destination, 2315)->SetDlgItemText(CDataExportToOneFileDialog::IDC_PATH, folder + "/all.csv");

    // The format page chooses CSV; back on the destination page the template layout starts from what one file
    // wrote, without a question.
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_FILE_FORMAT");
    auto* format = qobject_cast<QComboBox*>(w.GetActivePage()->GetDlgItem(1455));
    format->setCurrentIndex(format->findData(int(DFF_Csv)));
    w.PressWizardButton(CExportSettingsWizard::ID_WIZBACK);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_DESTINATION");
    EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(w.GetOptions())->GetFileFormat(), DFF_Csv);
    boxes.Clear();
    PickPageLayout(destination, ETK_Template);
    EXPECT_TRUE(Told().isEmpty());
    ExportSettings::CFileLayoutDialog* named = HostedLayout(destination, 2315);
    ASSERT_TRUE(named);
    ASSERT_EQ(named->GetKind(), ETK_Template);
    EXPECT_EQ(named->GetDlgItemText(CDataExportUsingTemplateDialog::IDC_FOLDER).Q(), folder);
    EXPECT_EQ(named->GetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE).Q(), "all.csv");
    // And back to one file: asked again, and the file named once more.
    boxes.PushAnswer(Qel::IDOK);
    PickPageLayout(destination, ETK_OneFile);
    EXPECT_EQ(Told(), QStringList{question});
    HostedLayout(destination, 2315)->SetDlgItemText(CDataExportToOneFileDialog::IDC_PATH, folder + "/all.csv");
    for (int guard = 0; guard < 5 && !(w.GetWizardButtons() & ExportSettings::PSWIZB_FINISH); ++guard)
      w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    w.PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
  });
  CExportSettingsWizard wizard(profiles, definition.Get(), nullptr, nullptr);
  ASSERT_EQ(wizard.DoModal(nullptr), CExportSettingsWizard::WizardFinish);
  ASSERT_EQ(answer.Shown(), 1);
  const auto made = Qel::CheckedCast<IFileExportOptions>(wizard.GetOptions());
  EXPECT_EQ(made->GetFolder().Q(), folder);
  EXPECT_EQ(made->GetFileNaming()->GetTemplate().Q(), "all.csv");
  EXPECT_EQ(made->GetExistingFileAction(), EFA_Append);
  ASSERT_TRUE(GetExportTargetProperty(*made));
  EXPECT_EQ(GetExportTargetProperty(*made)->Kind, ETK_OneFile);
  // The profile as stored, exported twice: one file, one header, six rows.
  const auto stored = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*made));
  Export(*stored);
  Export(*stored);
  EXPECT_EQ(FilesBelow(folder), QStringList{"all.csv"});
  const auto rows = ReadCsv(folder + "/all.csv", stored->GetCellSeparator().Q().at(0));
  ASSERT_EQ(rows.size(), 7u);
  EXPECT_EQ(rows.front(), (QStringList{"Name", "Amount", "Net"}));
  EXPECT_EQ(rows[1].front(), "Smith");
}

// An image-file profile made in the wizard: its first page offers the three layouts of image files with the
// layout's dialog; the template names the page images the export writes.
TEST_F(FileLayouts, TheWizardsImageFilePageLaysOutTheImagesTheExportWrites) {
  // Two scanned documents of the definition.
  const QString scans = QvTest::NewTempDir();
  Qel::CArray<Qel::CUnicodeString> files;
  for (int i = 0; i < 2; ++i) {
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    const QString path = scans + QStringLiteral("/page%1.png").arg(i);
    ASSERT_TRUE(image.save(path));
    files.Add(path);
  }
  const Qel::CPtr<IBatch> scanned = project->GetBatches()->AddNew("Scans");
  scanned->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < scanned->GetDocuments()->GetCount(); ++i) {
    const Qel::CPtr<IDocument> document = scanned->GetDocuments()->GetAt(i);
    document->SetTemplate(definition.Get(), 0, 0);
    document->SetFieldValue(name->GetId(), i == 0 ? "Smith" : "Brown", FVT_Text, true, {});
    documents.Add(document);
  }
  ASSERT_EQ(documents.GetSize(), 2);

  const ExportSettings::CExportProfileArray profiles;
  const QString folder = QvTest::NewTempDir();
  CWizardModalAnswer<CExportSettingsWizard> answer([&](CExportSettingsWizard& w) {
    Wex::CPropertyPage* general = w.GetPage(0);
    auto* type = qobject_cast<QComboBox*>(general->GetDlgItem(2230));
    type->setCurrentIndex(type->findData(ET_ImageFile));
    general->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(2230, Wex::CBN_SELCHANGE), Wex::LPARAM(type));
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_IMAGES_EXPORT_IMAGES_FILE");
    Wex::CPropertyPage& page = *w.GetActivePage();
    EXPECT_EQ(ComboTexts(page, 2314), (QStringList{Qel::GetMessageText("MSG_SH_EXPORT_TO_SEPRATE_FILES").Q(),
                                                   Qel::GetMessageText("MSG_SH_RECREATE_HOTFOLDER_STRUCTURE").Q(),
                                                   Qel::GetMessageText("MSG_SH_EXPORT_USING_TEMPLATE_FILE_NAME").Q()}));
    ASSERT_TRUE(HostedLayout(page, 2348));
    EXPECT_EQ(HostedLayout(page, 2348)->GetKind(), ETK_SeparateFiles);
    // The template layout adds pages to the end of a file, numbers the new file or writes over it.
    boxes.Clear();
    PickPageLayout(page, ETK_Template);
    EXPECT_TRUE(Told().isEmpty());
    ExportSettings::CFileLayoutDialog* named = HostedLayout(page, 2348);
    ASSERT_TRUE(named);
    ASSERT_EQ(named->GetKind(), ETK_Template);
    EXPECT_EQ(ComboTexts(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE),
              (QStringList{Qel::GetMessageText("MSG_SH_ADD_TO_END").Q(), Qel::GetMessageText("MSG_SH_ADD_SUFFIX").Q(),
                           Qel::GetMessageText("MSG_SH_REWRITE_FILE").Q()}));
    named->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_FOLDER, folder);
    named->SetDlgItemText(CDataExportUsingTemplateDialog::IDC_TEMPLATE, "<Batch>-<Index:Name>");
    // Adding to the end: the format page offers the formats of several pages only; another action, all again.
    const auto offeredFormats = [](Wex::CPropertyPage& formats) {
      std::vector<int> rows;
      auto* combo = qobject_cast<QComboBox*>(formats.GetDlgItem(1618));
      for (int i = 0; combo && i < combo->count(); ++i) rows.push_back(combo->itemData(i).toInt());
      return rows;
    };
    Choose(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE, EFA_Append);
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_IMAGES_FILE_FORMAT");
    EXPECT_EQ(offeredFormats(*w.GetActivePage()), (std::vector<int>{IFR_Tif, IFR_Pdf, IFR_PdfA}));
    w.PressWizardButton(CExportSettingsWizard::ID_WIZBACK);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_IMAGES_EXPORT_IMAGES_FILE");
    named = HostedLayout(page, 2348);
    ASSERT_TRUE(named);
    Choose(*named, CDataExportUsingTemplateDialog::IDC_EXISTING_FILE, EFA_AddSuffix);
    // Without a definition's field chosen the redaction box stays clear: nothing is blacked out.
    EXPECT_FALSE(page.IsDlgButtonChecked(2222));
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_IMAGES_FILE_FORMAT");
    // The part of the short list, replaced by one of every format, goes when the event loop next runs.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The image format dialog's controls are on the page; a format chosen is the profile's at once.
    Wex::CPropertyPage& formatPage = *w.GetActivePage();
    EXPECT_EQ(Qel::CheckedCast<IFileExportOptions>(w.GetOptions())->GetExistingFileAction(), EFA_AddSuffix);
    EXPECT_EQ(offeredFormats(formatPage).size(), size_t(IFR_Count));
    for (Wex::UINT id : {1619u, 1620u, 1621u, 1622u, 2102u, 2029u, 1623u}) EXPECT_TRUE(formatPage.GetDlgItem(id)) << id;
    const auto images = Qel::CheckedCast<IFileExportOptions>(w.GetOptions())->GetImageOptions();
    Choose(formatPage, 1618, IFR_PdfA);
    EXPECT_EQ(images->GetFormat(), EIF_Pdf);
    EXPECT_TRUE(images->IsPdfA());
    // A resolution out of range keeps the wizard on the page.
    Choose(formatPage, 1618, IFR_Png);
    EXPECT_EQ(images->GetFormat(), EIF_Png);
    formatPage.CheckDlgButton(1621, 1);
    qobject_cast<QComboBox*>(formatPage.GetDlgItem(1622))->setCurrentText("5000");
    boxes.Clear();
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    EXPECT_EQ(PageTemplate(w), "IDD_SH_EXPORT_IMAGES_FILE_FORMAT");
    EXPECT_EQ(Told().size(), 1);
    qobject_cast<QComboBox*>(formatPage.GetDlgItem(1622))->setCurrentText("150");
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    w.PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
  });
  CExportSettingsWizard wizard(profiles, definition.Get(), nullptr, nullptr);
  ASSERT_EQ(wizard.DoModal(nullptr), CExportSettingsWizard::WizardFinish);
  ASSERT_EQ(answer.Shown(), 1);
  const auto made = Qel::CheckedCast<IFileExportOptions>(wizard.GetOptions());
  EXPECT_FALSE(made->ExportsData());
  EXPECT_EQ(made->GetFolder().Q(), folder);
  EXPECT_EQ(made->GetFileNaming()->GetTemplate().Q(), "<Batch>-<Index:Name>");
  EXPECT_EQ(made->GetImageOptions()->GetFileNaming()->GetTemplate().Q(), "<Batch>-<Index:Name>");
  ASSERT_TRUE(GetExportTargetProperty(*made));
  EXPECT_EQ(GetExportTargetProperty(*made)->Kind, ETK_Template);
  EXPECT_EQ(made->GetImageOptions()->GetFormat(), EIF_Png);
  EXPECT_EQ(made->GetImageOptions()->GetResolution(), 150);
  EXPECT_EQ(made->GetImageOptions()->GetPageGrouping(), EPG_FilePerPage);
  const auto stored = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*made));
  Export::ExportDocumentImages(*stored, *scanned, documents, stored->GetFolder().Q());
  // One file per page, numbered.
  EXPECT_EQ(FilesBelow(folder), (QStringList{"Scans-Brown_0001.png", "Scans-Smith_0001.png"}));
}

// The images page of a data-file profile: the export folder and default names shown in disabled edits, a
// template checked on its field, and the naming options dialog over the typed template.
TEST_F(FileLayouts, TheWizardsImagesPageOfADataFileProfileNamesItsImages) {
  const ExportSettings::CExportProfileArray profiles;
  int namingShown = 0;
  CWizardModalAnswer<CExportSettingsWizard> answer([&](CExportSettingsWizard& w) {
    w.GetPage(0)->CheckDlgButton(1460, 1);
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_DATA_EXPORT_IMAGES_FILE");
    Wex::CPropertyPage& page = *w.GetActivePage();
    EXPECT_TRUE(page.IsDlgButtonChecked(1626));
    EXPECT_EQ(page.GetDlgItemText(1617).Q(), Qel::GetMessageText("MSG_SH_EXPORT_IMAGES_DEFAULT_FOLDER_NAME").Q());
    EXPECT_FALSE(page.GetDlgItem(1617)->isEnabled());
    EXPECT_TRUE(page.IsDlgButtonChecked(2345));
    EXPECT_EQ(page.GetDlgItemText(2351).Q(), Qel::GetMessageText("MSG_EN_DEFAULT_TEMPLATE_TITLE").Q());
    EXPECT_FALSE(page.GetDlgItem(2355)->isEnabled());
    // Names from a template: a character no name holds is refused on the field.
    page.CheckDlgButton(2345, 0);
    page.CheckDlgButton(2346, 1);
    page.UpdateControls();
    EXPECT_TRUE(page.GetDlgItem(2355)->isEnabled());
    page.SetDlgItemText(2351, "<Batch>|x");
    boxes.Clear();
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    EXPECT_EQ(PageTemplate(w), "IDD_SH_DATA_EXPORT_IMAGES_FILE");
    EXPECT_EQ(Told().size(), 1);
    // The naming options open over the typed template and give back theirs.
    page.SetDlgItemText(2351, "<Batch>_<Index:Name>");
    CWizardModalAnswer<CFileNamingOptionsDialog> naming([&](CFileNamingOptionsDialog& dialog) {
      ++namingShown;
      EXPECT_EQ(dialog.GetNaming()->GetTemplate().Q(), "<Batch>_<Index:Name>");
      dialog.GetNaming()->SetTemplate("<Batch>_img");
      dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDCANCEL, Wex::BN_CLICKED), 0);
    });
    Press(page, 2355);
    EXPECT_EQ(page.GetDlgItemText(2351).Q(), "<Batch>_<Index:Name>") << "Cancel keeps the typed template";
    CWizardModalAnswer<CFileNamingOptionsDialog> edited([&](CFileNamingOptionsDialog& dialog) {
      ++namingShown;
      ASSERT_TRUE(dialog.GetView());
      dialog.GetView()->SetDlgItemText(CAdvancedFileNamingOptionsDialog::IDC_TEMPLATE, "<Batch>_img");
      dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
    });
    Press(page, 2355);
    EXPECT_EQ(page.GetDlgItemText(2351).Q(), "<Batch>_img");
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_IMAGES_FILE_FORMAT");
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    w.PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
  });
  CExportSettingsWizard wizard(profiles, definition.Get(), nullptr, nullptr);
  ASSERT_EQ(wizard.DoModal(nullptr), CExportSettingsWizard::WizardFinish);
  ASSERT_EQ(answer.Shown(), 1);
  EXPECT_EQ(namingShown, 2);
  const auto made = Qel::CheckedCast<IFileExportOptions>(wizard.GetOptions());
  EXPECT_TRUE(made->ExportsImages());
  EXPECT_TRUE(made->GetImageOptions()->GetFolder().IsEmpty());
  EXPECT_EQ(made->GetImageOptions()->GetFileNaming()->GetTemplate().Q(), "<Batch>_img");
}

namespace {

// Where a user's keys go on a wizard page: the first edit the page shows (one of a hosted dialog's too), else the
// first control that takes the focus.
QWidget* FocusOnPage(CExportSettingsWizard& wizard) {
  QWidget* page = wizard.GetActivePage()->GetSafeHwnd();
  QWidget* target = nullptr;
  for (auto* edit : page->findChildren<QLineEdit*>())
    if (edit->isVisibleTo(page) && edit->isEnabled() && !edit->isReadOnly()) {
      target = edit;
      break;
    }
  if (!target)
    for (auto* child : page->findChildren<QWidget*>())
      if (child->isVisibleTo(page) && child->isEnabled() && (child->focusPolicy() & Qt::TabFocus)) {
        target = child;
        break;
      }
  if (!target) return nullptr;
  wizard.GetSafeHwnd()->activateWindow();
  target->setFocus(Qt::TabFocusReason);
  return target;
}

}  // namespace

// Return in an edit presses the wizard's default button on every page: Next, and Finish on the name page; a page's
// hosted dialog (a layout, the image format) takes no Return of its own.
TEST_F(FileLayouts, ReturnInTheWizardPressesNextOnEachPageAndFinishOnTheLast) {
  struct Case {
    int type;
    bool images;
    QStringList pages;
  };
  const Case cases[] = {
      {ET_DataFile,
       true,
       {"IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "IDD_SH_EXPORT_DESTINATION", "IDD_SH_EXPORT_FILE_FORMAT",
        "IDD_SH_DATA_EXPORT_IMAGES_FILE", "IDD_SH_EXPORT_IMAGES_FILE_FORMAT",
        "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE"}},
      {ET_ImageFile,
       true,
       {"IDD_SH_EXPORT_PROFILE_GENERAL_PAGE", "IDD_SH_IMAGES_EXPORT_IMAGES_FILE", "IDD_SH_EXPORT_IMAGES_FILE_FORMAT",
        "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    const ExportSettings::CExportProfileArray profiles;
    QStringList walked;
    CWizardModalAnswer<CExportSettingsWizard> answer([&](CExportSettingsWizard& w) {
      auto* type = qobject_cast<QComboBox*>(w.GetPage(0)->GetDlgItem(2230));
      ASSERT_TRUE(type);
      type->setCurrentIndex(type->findData(c.type));
      w.GetPage(0)->SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(2230, Wex::CBN_SELCHANGE), Wex::LPARAM(type));
      w.GetPage(0)->CheckDlgButton(1460, c.images ? 1 : 0);
      boxes.Clear();
      for (int guard = 0; guard < 10 && w.GetSafeHwnd() && w.GetSafeHwnd()->isVisible(); ++guard) {
        const QString before = PageTemplate(w);
        walked << before;
        if (before == "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE") w.GetActivePage()->SetDlgItemText(1189, "Keyed");
        QWidget* focus = FocusOnPage(w);
        ASSERT_TRUE(focus) << before.toStdString();
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_TRUE(Told().isEmpty()) << before.toStdString();
        if (before != "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE" && PageTemplate(w) == before) {
          ADD_FAILURE() << "Return stayed on " << before.toStdString() << " (focus in "
                        << focus->metaObject()->className() << ")";
          break;
        }
        if (before == "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE") break;
      }
      // A wizard Return did not finish is left by its Cancel.
      if (w.GetSafeHwnd()->isVisible()) w.PressButton(Wex::PSBTN_CANCEL);
    });
    CExportSettingsWizard wizard(profiles, definition.Get(), nullptr, nullptr);
    EXPECT_EQ(wizard.DoModal(nullptr), CExportSettingsWizard::WizardFinish);
    EXPECT_EQ(walked.join(", ").toStdString(), c.pages.join(", ").toStdString());
    if (wizard.GetOptions()) {
      EXPECT_EQ(wizard.GetOptions()->GetName().Q(), "Keyed");
    }
  }
}

// Escape in an edit of any page (a hosted dialog's edit too) cancels the wizard; no page or hosted part is hidden
// by it while the wizard stays.
TEST_F(FileLayouts, EscapeInTheWizardCancelsItFromEveryPage) {
  const ExportSettings::CExportProfileArray profiles;
  for (int index = 0; index < 6; ++index) {
    SCOPED_TRACE(index);
    QString at;
    CWizardModalAnswer<CExportSettingsWizard> answer([&](CExportSettingsWizard& w) {
      w.GetPage(0)->CheckDlgButton(1460, 1);
      for (int i = 0; i < index; ++i) w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
      at = PageTemplate(w);
      QWidget* page = w.GetActivePage()->GetSafeHwnd();
      QWidget* focus = FocusOnPage(w);
      ASSERT_TRUE(focus);
      QList<QWidget*> shown;
      for (auto* child : page->findChildren<QWidget*>())
        if (child->isVisibleTo(page)) shown << child;
      QTest::keyClick(focus, Qt::Key_Escape);
      // A wizard that closed is hidden at once; its modal loop ends after this answer.
      if (!w.GetSafeHwnd()->isVisible()) return;
      ADD_FAILURE() << "Escape left the wizard open on " << at.toStdString();
      EXPECT_TRUE(page->isVisibleTo(w.GetSafeHwnd()));
      for (QWidget* child : shown) EXPECT_TRUE(child->isVisibleTo(page)) << child->metaObject()->className();
      w.PressButton(Wex::PSBTN_CANCEL);
    });
    CExportSettingsWizard wizard(profiles, definition.Get(), nullptr, nullptr);
    EXPECT_EQ(wizard.DoModal(nullptr), Qel::IDCANCEL);
    EXPECT_EQ(answer.Shown(), 1);
  }
}

namespace {

// The name filters of the file chooser that `open` shows, which is then cancelled.
QStringList FiltersOfTheFileChooser(const std::function<void()>& open) {
  QStringList filters;
  QTimer timer;
  QObject::connect(&timer, &QTimer::timeout, [&] {
    auto* chooser = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!chooser || !chooser->isVisible()) return;
    filters = chooser->nameFilters();
    chooser->reject();
  });
  timer.start(5);
  open();
  return filters;
}

// The field mapping opened from `owner`'s button: the first field goes to the column "Customer", then OK.
void MapFirstFieldToCustomer(Wex::CDialog& owner, Wex::UINT button) {
  CWizardModalAnswer<CFieldMappingDlg> mapping([](CFieldMappingDlg& dialog) {
    ASSERT_TRUE(dialog.BeginEdit(0));
    dialog.GetEditor()->setEditText("Customer");
    QTest::keyClick(dialog.GetEditor()->lineEdit(), Qt::Key_Return);
    dialog.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  });
  auto* pressed = qobject_cast<QPushButton*>(owner.GetDlgItem(button));
  ASSERT_TRUE(pressed);
  pressed->click();
  EXPECT_EQ(mapping.Shown(), 1);
}

}  // namespace

// The wizard's format page, reached as a user does (the definition's export profiles, Add): the format dialog's
// lists and the format's own settings on the page, acting on the new profile itself. A change of format offers its
// encodings and settings, drops the old mapping, keeps what the old format had typed and reaches the destination
// page's file chooser; a separator the check refuses keeps the wizard on the page. The profile, stored with the
// definition and read back from the reopened project, exports in the encoding, separator and mapping chosen.
TEST_F(FileLayouts, TheWizardsFormatPageSetsTheEncodingAndSettingsTheReopenedProfileExportsWith) {
  const QString folder = QvTest::NewTempDir();
  const auto text = [](const char* key) { return Qel::GetMessageText(key).Q(); };
  const auto visible = [](Wex::CDialog& page, Wex::UINT id) {
    Wex::HWND control = page.GetDlgItem(id);
    return control && control->isVisibleTo(page.GetSafeHwnd());
  };
  CWizardModalAnswer<CExportSettingsWizard> answer([&](CExportSettingsWizard& w) {
    w.GetPage(0)->CheckDlgButton(1460, 0);
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    Wex::CPropertyPage& destination = *w.GetActivePage();
    boxes.PushAnswer(Qel::IDOK);
    PickPageLayout(destination, ETK_OneFile);
    ASSERT_TRUE(HostedLayout(destination, 2315));
    HostedLayout(destination, 2315)->SetDlgItemText(CDataExportToOneFileDialog::IDC_PATH, folder + "/out.csv");
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_FILE_FORMAT");
    Wex::CPropertyPage& page = *w.GetActivePage();
    const auto options = Qel::CheckedCast<IFileExportOptions>(w.GetOptions());

    // The dialog's lists and settings are on the page; no button opens it, and its OK and Cancel are not shown.
    for (Wex::UINT id : {CExportDataFormatOptions::IDC_FORMAT, CExportDataFormatOptions::IDC_ENCODING,
                         CExportDataFormatOptions::IDC_CODE_PAGE, CExportDataFormatOptions::IDC_SEPARATOR,
                         CExportDataFormatOptions::IDC_MAPPING})
      EXPECT_TRUE(visible(page, id)) << id;
    EXPECT_FALSE(page.GetDlgItem(2219));
    for (auto* button : page.GetSafeHwnd()->findChildren<QPushButton*>())
      EXPECT_FALSE(button->isVisibleTo(page.GetSafeHwnd()) && (button->property("ctrlId").toInt() == Qel::IDOK ||
                                                               button->property("ctrlId").toInt() == Qel::IDCANCEL));
    EXPECT_EQ(ComboTexts(page, CExportDataFormatOptions::IDC_FORMAT),
              (QStringList{text("MSG_SH_EXPORT_XML"), text("MSG_SH_EXPORT_CSV"), text("MSG_SH_EXPORT_TXT"),
                           text("MSG_SH_EXPORT_DBF")}));
    EXPECT_EQ(ComboTexts(page, CExportDataFormatOptions::IDC_ENCODING).size(), 5);

    // A mapping made from the page is the profile's at once; a change of format drops it.
    MapFirstFieldToCustomer(page, CExportDataFormatOptions::IDC_MAPPING);
    ASSERT_GT(options->GetFieldMappings()->GetCount(), 0);
    auto* separator = qobject_cast<QComboBox*>(page.GetDlgItem(CExportDataFormatOptions::IDC_SEPARATOR));
    separator->setEditText("|");
    Choose(page, CExportDataFormatOptions::IDC_FORMAT, DFF_Xml);
    w.OnIdleUpdate();
    EXPECT_EQ(options->GetFileFormat(), DFF_Xml);
    EXPECT_EQ(options->GetFieldMappings()->GetCount(), 0);
    EXPECT_EQ(ComboTexts(page, CExportDataFormatOptions::IDC_ENCODING),
              (QStringList{text("MSG_SH_UTF8"), text("MSG_SH_UTF16_LITTLE_ENDIAN"), text("MSG_SH_UTF16_BIG_ENDIAN")}));
    EXPECT_TRUE(visible(page, CExportDataFormatOptions::IDC_XML_GROUP));
    EXPECT_FALSE(visible(page, CExportDataFormatOptions::IDC_TEXT_GROUP));
    // XML has values in its own types, on by its defaults, and no records to split.
    EXPECT_TRUE(visible(page, CExportDataFormatOptions::IDC_TYPED));
    EXPECT_TRUE(page.IsDlgButtonChecked(CExportDataFormatOptions::IDC_TYPED));
    EXPECT_FALSE(visible(page, CExportDataFormatOptions::IDC_PER_ROW));
    // DBF: OEM only, the list cannot be changed.
    Choose(page, CExportDataFormatOptions::IDC_FORMAT, DFF_Dbf);
    w.OnIdleUpdate();
    EXPECT_EQ(ComboTexts(page, CExportDataFormatOptions::IDC_ENCODING), QStringList{text("MSG_SH_OEM")});
    EXPECT_FALSE(page.GetDlgItem(CExportDataFormatOptions::IDC_ENCODING)->isEnabled());
    Choose(page, CExportDataFormatOptions::IDC_FORMAT, DFF_Xml);

    // Back on the destination page the file chooser offers XML files.
    w.PressWizardButton(CExportSettingsWizard::ID_WIZBACK);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_DESTINATION");
    const QStringList filters = FiltersOfTheFileChooser([&] {
      qobject_cast<QPushButton*>(HostedLayout(destination, 2315)->GetDlgItem(CDataExportToOneFileDialog::IDC_BROWSE))
          ->click();
    });
    EXPECT_EQ(filters, QStringList{text("MSG_SH_EXPORT_XML") + " (*.xml)"});
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_FILE_FORMAT");

    // Back to CSV: the separator typed for it before is there again.
    Choose(page, CExportDataFormatOptions::IDC_FORMAT, DFF_Csv);
    EXPECT_EQ(separator->currentText(), "|");
    EXPECT_TRUE(visible(page, CExportDataFormatOptions::IDC_TEXT_GROUP));
    // A separator the check refuses keeps the wizard here, told why.
    for (const auto& [typed, message] : std::vector<std::pair<QString, const char*>>{
             {"||", "MSG_SH_SEPARATOR_TOO_LONG"}, {"", "MSG_SH_SELECT_CELL_SEPARATOR"}}) {
      boxes.Clear();
      separator->setEditText(typed);
      w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
      EXPECT_EQ(PageTemplate(w), "IDD_SH_EXPORT_FILE_FORMAT") << typed.toStdString();
      EXPECT_EQ(Told(), QStringList{text(message)}) << typed.toStdString();
    }
    separator->setEditText("|");
    Choose(page, CExportDataFormatOptions::IDC_ENCODING, 2);
    w.OnIdleUpdate();
    EXPECT_EQ(ComboTexts(page, CExportDataFormatOptions::IDC_CODE_PAGE), QStringList{text("MSG_SH_CP_AUTO")});
    EXPECT_FALSE(page.GetDlgItem(CExportDataFormatOptions::IDC_CODE_PAGE)->isEnabled());
    // A record per table row: the box of text files; a click empties the mapping at once.
    EXPECT_TRUE(visible(page, CExportDataFormatOptions::IDC_PER_ROW));
    EXPECT_FALSE(visible(page, CExportDataFormatOptions::IDC_TYPED));
    MapFirstFieldToCustomer(page, CExportDataFormatOptions::IDC_MAPPING);
    ASSERT_GT(options->GetFieldMappings()->GetCount(), 0);
    qobject_cast<QCheckBox*>(page.GetDlgItem(CExportDataFormatOptions::IDC_PER_ROW))->click();
    EXPECT_EQ(options->GetFieldMappings()->GetCount(), 0);
    MapFirstFieldToCustomer(page, CExportDataFormatOptions::IDC_MAPPING);
    boxes.Clear();
    w.PressWizardButton(CExportSettingsWizard::ID_WIZNEXT);
    ASSERT_EQ(PageTemplate(w), "IDD_SH_EXPORT_PROFILE_SELECT_NAME_PAGE");
    EXPECT_TRUE(Told().isEmpty());
    w.GetActivePage()->SetDlgItemText(1189, "Ledger");
    w.PressWizardButton(CExportSettingsWizard::ID_WIZFINISH);
  });
  {
    CDocumentTemplateExportDialog sheet(definition.Get(), definition->GetUndoStack().Get());
    ASSERT_TRUE(sheet.Create(nullptr));
    sheet.GetPage().SendMessage(Wex::WM_COMMAND, CDocumentTemplateExportSettingsPage::IDC_ADD, 0);
    ASSERT_EQ(answer.Shown(), 1);
    ASSERT_EQ(sheet.GetPage().GetProfiles().size(), 1u);
    sheet.SendMessage(Wex::WM_COMMAND, Wex::MAKEWPARAM(Qel::IDOK, Wex::BN_CLICKED), 0);
  }
  ASSERT_EQ(definition->GetExportProfiles()->GetCount(), 1);

  const QString path = project->GetPath().Q();
  definition = nullptr;
  batch = nullptr;
  project->CloseProject();
  project->OpenProject(path);
  definition = project->GetDocumentDefinitions()->GetAt(0);
  batch = project->GetBatches()->GetAt(0);
  const auto stored = Qel::CheckedCast<IFileExportOptions>(definition->GetExportProfiles()->GetAt(0));
  EXPECT_EQ(stored->GetName().Q(), "Ledger");
  EXPECT_EQ(stored->GetFileFormat(), DFF_Csv);
  EXPECT_EQ(stored->GetEncodingType(), EET_Unicode);
  EXPECT_EQ(stored->GetUnicodeForm(), EUF_Utf16BigEndian);
  EXPECT_EQ(stored->GetCellSeparator().Q(), "|");
  EXPECT_TRUE(stored->GetFormatOption21());
  EXPECT_TRUE(stored->GetFormatOption11());
  EXPECT_FALSE(stored->GetFormatOption27());
  Export(*stored);
  ASSERT_EQ(FilesBelow(folder), QStringList{"out.csv"});
  QFile file(folder + "/out.csv");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray bytes = file.readAll();
  ASSERT_TRUE(bytes.startsWith("\xFE\xFF")) << bytes.toHex().left(16).toStdString();
  QStringDecoder decoder(QStringConverter::Utf16BE);
  const QStringList lines = QString(decoder(bytes.mid(2))).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "Customer|Amount|Net");
  EXPECT_EQ(lines[1].section('|', 0, 0), "Smith");
}

}  // namespace QV_FILE_NS
