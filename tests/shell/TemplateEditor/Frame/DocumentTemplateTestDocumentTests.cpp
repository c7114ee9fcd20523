// Trying a definition on its own test document through the real editor window on a real project file: the
// document prepared from the page template images takes the work area, the editing commands and keys give way to
// the navigation ones, the navigation moves through the fields and the errors of the document, and leaving the
// test (the command, closing the window, another definition) brings the definition's explorer back. A definition
// that cannot make its test document says so and stays in editing.

#include "AppTestSupport.h"
#include "BatchProcessing.h"
#include "DocumentEditor/ErrorView.h"
#include "DocumentEditor/FieldControl.h"
#include "DocumentEditor/FormView.h"
#include "EngineDataTypes.h"
#include "EngineDefinitions.h"
#include "EngineObjects.h"
#include "EngineResults.h"
#include "EngineRules.h"
#include "EngineTextRecognition.h"
#include "Languages.h"
#include "Linvo.h"
#include "MenuTestSupport.h"
#include "Explorer/Frames/DocumentFrame.h"
#include "Services/ShellSettings.h"
#include "ImageServices.h"
#include "QelMessage.h"
#include "RecognitionTestForms.h"
#include "RecognitionTestProject.h"
#include "TemplateEditor/Check/DefinitionCheck.h"
#include "TemplateEditor/Frame/DocTemplateExplorerFrame.h"
#include "TemplateEditor/Frame/DocumentTemplateFrame.h"
#include "TemplateEditorTestSupport.h"
#include "TestDocumentUndoSupport.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QLocale>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace TemplateEditorTest;

namespace {

// A project file with the delivery note as a definition (two of its fields required, so that its test document
// has rule errors) and a definition whose section has no page template.
struct CTestDocProject {
  CTestDocProject() {
    RegisterEngineClasses();
    Image::RegisterImageClasses();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Trials", 0);
    note = project->GetDocumentDefinitions()->AddNew("Note");
    QvTest::AddFormPage(QvTest::FirstSection(note.Get()), folder, "Note", QvTest::DeliveryNote(), &fields);
    for (const char* name : {"Note1", "Note2"}) {
      CRuleSettings required;
      required.fields = {name};
      SetRuleSettings(note->GetRuleDefs()->Add(QString(name) + " needed", RuleTypeRequired).Get(), required);
    }
    note->GetUndoStack()->Clear();
    blank = project->GetDocumentDefinitions()->AddNew("Blank");
    QvTest::FirstSection(blank.Get());
    blank->GetUndoStack()->Clear();
  }
  ~CTestDocProject() {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    note = blank = nullptr;
    project->CloseProject();
  }
  QString folder = QvTest::NewTempDir();
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> note, blank;
  std::vector<int64_t> fields;
};

class DocumentTemplateTestDocument : public ::testing::Test {
protected:
  void SetUp() override {
    AppTest::UseFreshSettings();
    Recognition::InstallBatchProcessor();
    if (!CShellSettings::Instance()) {
      m_shellSettings = std::make_unique<CShellSettings>();
      m_shellSettings->m_batchColumns->Load();
    }
  }
  void TearDown() override {
    CDocumentTemplateEditors::Instance().CloseDocumentTemplateEditor(true);
    QCoreApplication::processEvents();
    m_shellSettings.reset();
    SetBatchProcessor(nullptr);
    Qel::SetUserSettingsFile({});
  }
  static void Command(CDocumentTemplateFrame* editor, Wex::UINT id) {
    editor->SendMessage(Wex::WM_COMMAND, id, 0);
    editor->OnIdleUpdate();
  }
  std::unique_ptr<CShellSettings> m_shellSettings;
  Qel::CScriptedMessageHandler boxes;
  Qel::CMessageHandlerSwitcher use{&boxes};
};

// The definition field of the form's active control, 0 without one.
int64_t TestDocActiveField(CDocumentFrame* frame) {
  CFormView* form = frame ? frame->GetFormView() : nullptr;
  auto* field = form ? dynamic_cast<CFieldControl*>(form->GetActiveControl()) : nullptr;
  if (!field || !field->GetNode() || !field->GetNode()->GetTemplateNode()) return 0;
  return field->GetNode()->GetTemplateNode()->GetId();
}

}  // namespace

TEST_F(DocumentTemplateTestDocument, TakesTheWorkAreaWithTheNavigationKeysUntilTheTestEnds) {
  CTestDocProject p;
  CDocumentTemplateFrame* editor = OpenEditor(p.note.Get());
  ASSERT_TRUE(editor);
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  ASSERT_TRUE(explorer);
  CDocumentTemplateToolsRebar& rebar = editor->GetToolsRebar();

  struct CRow {
    Wex::UINT id;
    bool editing;
    bool testing;
  };
  const CRow rows[] = {
      {CDocumentTemplateFrame::ID_TEST_DOCUMENT, true, false},
      {CDocumentTemplateFrame::ID_TEST_BATCH, true, false},
      {CDocumentTemplateFrame::ID_LEAVE_TEST, false, true},
      {CDocumentTemplateFrame::ID_CLOSE_TEST_BATCH, false, false},
      {CDocumentTemplateFrame::ID_PROPERTIES, true, false},
      {CDocumentTemplateFrame::ID_NEW_SECTION, true, false},
      {CDocumentTemplateFrame::ID_IMPORT_SECTION, true, false},
      {CDocumentTemplateFrame::ID_RULES_SCRIPT_MODULE, true, false},
      {CDocumentTemplateFrame::ID_NEXT_ERROR_OR_FIELD, false, true},
      {CDocumentTemplateFrame::ID_PREVIOUS_FIELD, false, true},
      {CDocumentTemplateFrame::ID_NEXT_ERROR, false, true},
      {CDocumentTemplateFrame::ID_TOGGLE_STATUS_BAR, true, true},
  };
  for (const CRow& row : rows) EXPECT_EQ(CommandEnabled(editor, row.id), row.editing) << "editing, command " << row.id;

  Command(editor, CDocumentTemplateFrame::ID_TEST_DOCUMENT);
  CDocumentFrame* frame = editor->GetTestDocumentFrame();
  ASSERT_TRUE(frame);
  const Qel::CPtr<IDocument> document = p.note->GetTestDocument();
  EXPECT_TRUE(document->IsProcessed());
  EXPECT_EQ(frame->GetDocument(), document.Get());
  EXPECT_EQ(document->GetPageCount(), 1);
  EXPECT_TRUE(document->HasRuleErrors()) << "the required fields are empty on the blank form";
  EXPECT_EQ(editor->GetWorkAreaWindow(), frame);
  EXPECT_EQ(editor->GetExplorerFrame(), explorer) << "the explorer stays, hidden";
  EXPECT_FALSE(explorer->IsWindowVisible());
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_TRUE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_LEAVE_TEST));
  for (const CRow& row : rows) EXPECT_EQ(CommandEnabled(editor, row.id), row.testing) << "testing, command " << row.id;
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("Ctrl+S")), 0) << "the navigation keys replace the editing ones";
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("F4")), 1);
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("F8")), 1);
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("Ctrl+PgDown")), 0) << "no keys of the test batch";
  // Neither the user's batches nor the test batches show the test document's batch.
  EXPECT_EQ(p.project->GetBatches()->GetCount(), 0);
  EXPECT_EQ(p.project->GetTestBatches()->GetCount(), 0);

  // Leave Test: the explorer and the editing keys come back.
  Command(editor, CDocumentTemplateFrame::ID_LEAVE_TEST);
  EXPECT_FALSE(editor->GetTestDocumentFrame());
  EXPECT_EQ(editor->GetWorkAreaWindow(), explorer);
  EXPECT_TRUE(explorer->IsWindowVisible());
  EXPECT_FALSE(rebar.IsBandShown(CDocumentTemplateToolsRebar::BAND_LEAVE_TEST));
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("Ctrl+S")), 1);
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("F4")), 0);
  for (const CRow& row : rows) EXPECT_EQ(CommandEnabled(editor, row.id), row.editing) << "again, command " << row.id;

  // The document prepared already is shown at once; closing the window then only ends the test.
  Command(editor, CDocumentTemplateFrame::ID_TEST_DOCUMENT);
  ASSERT_TRUE(editor->GetTestDocumentFrame());
  EXPECT_EQ(editor->GetTestDocumentFrame()->GetDocument(), document.Get());
  editor->SendCloseMessage();
  QCoreApplication::processEvents();
  editor->OnIdleUpdate();
  ASSERT_EQ(CDocumentTemplateEditors::Instance().GetEditor(), editor);
  EXPECT_TRUE(editor->IsWindow());
  EXPECT_FALSE(editor->GetTestDocumentFrame());
  EXPECT_EQ(editor->GetWorkAreaWindow(), explorer);

  // Another definition ends the test too; the test document stays with its definition until it changes.
  Command(editor, CDocumentTemplateFrame::ID_TEST_DOCUMENT);
  ASSERT_TRUE(editor->GetTestDocumentFrame());
  CDocumentTemplateEditors::Instance().OpenDocumentTemplateEditor(p.blank.Get());
  EXPECT_EQ(editor->GetDocumentTemplate(), p.blank.Get());
  EXPECT_FALSE(editor->GetTestDocumentFrame());
  ASSERT_TRUE(editor->GetExplorerFrame());
  EXPECT_EQ(editor->GetWorkAreaWindow(), editor->GetExplorerFrame());
  p.note->GetRuleDefs()->GetAt(0)->SetName("Note1 is needed");
  EXPECT_FALSE(p.note->GetTestDocument()->IsProcessed()) << "a changed definition gets a fresh document";
  EXPECT_TRUE(document->IsDeleted());
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateTestDocument, NavigationMovesThroughTheUncertainFieldsAndTheErrorsOfTheDocument) {
  CTestDocProject p;
  ASSERT_GE(p.fields.size(), 4u);
  Qel::CArray<Qel::CUnicodeString> errors, warnings;
  p.note->PrepareTestDocument(errors, warnings);
  ASSERT_TRUE(errors.empty());
  // Two fields of one character read with little confidence: the places the navigation stops at.
  const Qel::CPtr<IDocument> document = p.note->GetTestDocument();
  Qel::CArray<int> unsure;
  unsure.Add(20);
  const int64_t third = p.fields[2], fourth = p.fields[3];
  document->SetFieldValue(third, "1", FVT_Text, true, unsure);
  document->SetFieldValue(fourth, "3", FVT_Text, true, unsure);
  document->CheckRules();
  ASSERT_TRUE(document->IsProcessed());

  CDocumentTemplateFrame* editor = OpenEditor(p.note.Get());
  ASSERT_TRUE(editor);
  Command(editor, CDocumentTemplateFrame::ID_TEST_DOCUMENT);
  CDocumentFrame* frame = editor->GetTestDocumentFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->GetDocument(), document.Get()) << "prepared already: shown at once";
  QCoreApplication::processEvents();
  ASSERT_TRUE(frame->GetFormView());
  CErrorView* list = frame->GetErrorView();
  ASSERT_TRUE(list);

  // Fields: forward to the first and the second uncertain field, back to the first.
  Command(editor, CDocumentTemplateFrame::ID_NEXT_FIELD);
  EXPECT_EQ(TestDocActiveField(frame), third);
  Command(editor, CDocumentTemplateFrame::ID_NEXT_FIELD);
  EXPECT_EQ(TestDocActiveField(frame), fourth);
  Command(editor, CDocumentTemplateFrame::ID_PREVIOUS_FIELD);
  EXPECT_EQ(TestDocActiveField(frame), third);

  // Errors: through the list's rule errors, and back.
  Command(editor, CDocumentTemplateFrame::ID_NEXT_ERROR);
  const int firstError = list->GetCurrentItem();
  ASSERT_GE(firstError, 0);
  EXPECT_EQ(list->GetItem(firstError).kind, CErrorItem::RuleError);
  Command(editor, CDocumentTemplateFrame::ID_NEXT_ERROR);
  const int secondError = list->GetCurrentItem();
  EXPECT_GT(secondError, firstError);
  Command(editor, CDocumentTemplateFrame::ID_PREVIOUS_ERROR);
  EXPECT_EQ(list->GetCurrentItem(), firstError);

  // Error or field: with an entry of the list chosen, the list moves on; with none, the fields do.
  Command(editor, CDocumentTemplateFrame::ID_NEXT_ERROR_OR_FIELD);
  EXPECT_EQ(list->GetCurrentItem(), secondError);
  // The list's entries took the form to the required fields, ahead of the uncertain ones.
  list->SelectItem(-1, false);
  Command(editor, CDocumentTemplateFrame::ID_NEXT_ERROR_OR_FIELD);
  EXPECT_EQ(list->GetCurrentItem(), -1) << "a field was there to move to";
  EXPECT_EQ(TestDocActiveField(frame), third);
  Command(editor, CDocumentTemplateFrame::ID_NEXT_ERROR_OR_FIELD);
  EXPECT_EQ(TestDocActiveField(frame), fourth);
  // No field further on: the list takes over.
  Command(editor, CDocumentTemplateFrame::ID_NEXT_ERROR_OR_FIELD);
  EXPECT_EQ(list->GetCurrentItem(), firstError);
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateTestDocument, CtrlZTakesBackTheTestDocumentsEditAloneAndTheProjectsUndoLeavesItAlone) {
  CTestDocProject p;
  CDocumentTemplateFrame* editor = OpenEditor(p.note.Get());
  ASSERT_TRUE(editor);
  TestDocumentUndo::UndoStaysWithTheTestDocument(p.project.Get(), p.note.Get(), editor, "Note1", "Note2");
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

TEST_F(DocumentTemplateTestDocument, WarningsOfThePreparationAreListedAndTheDocumentIsShownAllTheSame) {
  CTestDocProject p;
  // A field without a region on the page: read nowhere, which the check warns of.
  const Qel::CPtr<ITemplateNode> loose =
      QvTest::FirstSection(p.note.Get())->GetChildNodes()->CreateNode(TNT_Text, "Loose");
  CDocumentTemplateFrame* editor = OpenEditor(p.note.Get());
  ASSERT_TRUE(editor);
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  ASSERT_TRUE(explorer);
  Command(editor, CDocumentTemplateFrame::ID_TEST_DOCUMENT);
  ASSERT_TRUE(editor->GetTestDocumentFrame());
  EXPECT_TRUE(p.note->GetTestDocument()->IsProcessed());
  EXPECT_TRUE(explorer->GetDefinitionCheck().GetErrors().empty());
  EXPECT_NE(
      explorer->GetDefinitionCheck().GetWarnings().Find(Qel::CMessage("MSG_EN_FIELD_WITHOUT_BLOCK", loose->GetName())),
      -1);
  EXPECT_TRUE(boxes.Records().empty());
}

TEST_F(DocumentTemplateTestDocument, ADefinitionWithoutPageImagesIsReportedAndStaysInEditing) {
  CTestDocProject p;
  CDocumentTemplateFrame* editor = OpenEditor(p.blank.Get());
  ASSERT_TRUE(editor);
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  ASSERT_TRUE(explorer);
  Command(editor, CDocumentTemplateFrame::ID_TEST_DOCUMENT);
  EXPECT_FALSE(editor->GetTestDocumentFrame());
  EXPECT_EQ(editor->GetWorkAreaWindow(), explorer);
  EXPECT_TRUE(explorer->IsWindowVisible());
  EXPECT_EQ(ShortcutCount(editor, QKeySequence("Ctrl+S")), 1);
  ASSERT_EQ(boxes.Records().size(), 1u);
  EXPECT_EQ(boxes.Records()[0].text, Qel::GetMessageText("MSG_SH_CANT_RUN_TEST_DOCUMENT"));
  // What kept the document from being made is listed in the check-error pane.
  const Qel::CArray<Qel::CUnicodeString>& listed = explorer->GetDefinitionCheck().GetErrors();
  EXPECT_NE(listed.Find(Qel::CMessage("ERR_EN_SECTION_WITHOUT_PAGES", QvTest::FirstSection(p.blank.Get())->GetName())),
            -1);
  EXPECT_NE(explorer->GetCheckErrorView(), nullptr);
  EXPECT_FALSE(p.blank->GetTestDocument()->IsProcessed());
}

namespace {

// A recognition data folder whose English data has no line recogniser: English is read, but not as handprint.
QString TessdataWithoutHandprint() {
  const QString folder = QvTest::NewTempDir();
  QFile file(folder + "/eng.traineddata");
  if (!file.open(QIODevice::WriteOnly)) return {};
  QByteArray head(4 + 18 * 8, char(0xff));
  head[0] = 18;
  head[1] = head[2] = head[3] = 0;
  file.write(head);
  return folder;
}

// Fields read as handprint, printed or both, in a group and in languages of their own.
struct CHandprintFields {
  explicit CHandprintFields(IDocumentTemplate* definition) {
    definition->SetRecognitionLanguages({0x0409});
    Qel::CPtr<ITemplateNodes> fields = QvTest::FirstSection(definition)->GetChildNodes();
    GetTextRecognitionParams(fields->CreateNode(TNT_Text, "Printed").Get())->SetTextType(TT_Normal);
    GetTextRecognitionParams(fields->CreateNode(TNT_Text, "Signature").Get())->SetTextType(TT_Handprint);
    const Qel::CPtr<ITemplateNode> box = fields->CreateNode(TNT_Group, "Box");
    const Qel::CPtr<ITextRecognitionParams> sum =
        GetTextRecognitionParams(box->GetChildNodes()->CreateNode(TNT_Number, "Sum").Get());
    sum->SetTextType(TT_Several);
    sum->SetTextTypeSet((1u << TT_Normal) | (1u << TT_Handprint));
    const Qel::CPtr<ITextRecognitionParams> stamp =
        GetTextRecognitionParams(box->GetChildNodes()->CreateNode(TNT_Date, "Stamp").Get());
    stamp->SetTextType(TT_Several);
    stamp->SetTextTypeSet((1u << TT_Normal) | (1u << TT_Typewriter));
    const Qel::CPtr<ITemplateNode> thai = fields->CreateNode(TNT_Text, "Thai");
    thai->SetRecognitionLanguages({0x041E, 0x0409});
    GetTextRecognitionParams(thai.Get())->SetTextType(TT_Handprint);
    definition->GetUndoStack()->Clear();
  }
};

QString HandprintWarning(const QString& language, const QString& field) {
  return Qel::CMessage("MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_LANGUAGE_IN_FIELD", language, field).Q();
}

QStringList HandprintTexts(const Qel::CArray<Qel::CUnicodeString>& texts) {
  QStringList list;
  for (const auto& text : texts) list << text.Q();
  return list;
}

}  // namespace

TEST_F(DocumentTemplateTestDocument, HandprintedFieldsAreWarnedOfWhereTheRecognitionDataHasNoHandprintReader) {
  CTestDocProject p;
  CHandprintFields fields(p.note.Get());
  const QString english = Qel::GetMessageText("MSG_SH_LANUAGE_ENGLISH").Q();
  const QString thai = Linvo::Languages::GetDisplayName(0x041E).Q();
  const QString withoutHandprint = TessdataWithoutHandprint();
  ASSERT_FALSE(withoutHandprint.isEmpty());
  const QString installed = FindTessdataFolder().Q();
  ASSERT_FALSE(installed.isEmpty()) << "tesseract-ocr-eng is not installed";
  const bool thaiInstalled = CreateRecognitionLanguages({}, installed)->SupportsHandprint(0x041E);
  struct {
    const char* name;
    QString folder;
    QStringList expected;
  } const cases[] = {
      // Printed fields and fields of printed types only are never named; one text per field, the first language
      // that cannot be read naming it; a group's field is named with its group.
      // A number is checked for the signs it is written with (its locale's decimal sign and group separator).
      {"data without a handprint reader",
       withoutHandprint,
       {HandprintWarning(english, "Signature"),
        Qel::CMessage("MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_FORMATS_IN_FIELD", ".,", "Sum - Box").Q(),
        HandprintWarning(thai, "Thai")}},
      {"the installed data", installed, thaiInstalled ? QStringList() : QStringList{HandprintWarning(thai, "Thai")}},
  };
  for (const auto& c : cases) {
    Qel::CArray<Qel::CUnicodeString> warnings;
    warnings.Add(Qel::CUnicodeString("kept"));
    CheckHandprintedSupport(p.note.Get(), CreateRecognitionLanguages({}, c.folder).Get(), warnings);
    EXPECT_EQ(HandprintTexts(warnings), QStringList{"kept"} + c.expected) << c.name;
  }
  EXPECT_FALSE(p.note->GetUndoStack()->CanUndo()) << "the check changes nothing";
}

// Dates and numbers read as handprint: the signs their formats are written with, and the locale that spells their
// names, against what the handprint reader of the installed data reads (its own character table).
TEST_F(DocumentTemplateTestDocument, HandprintedDatesAndNumbersAreWarnedOfTheSignsAndLocalesTheReaderCannotRead) {
  CTestDocProject p;
  p.note->SetRecognitionLanguages({0x0409});
  Qel::CPtr<ITemplateNodes> fields = QvTest::FirstSection(p.note.Get())->GetChildNodes();
  const auto handprinted = [&](int type, const char* name) {
    const Qel::CPtr<ITemplateNode> field = fields->CreateNode(type, name);
    GetTextRecognitionParams(field.Get())->SetTextType(TT_Handprint);
    return field;
  };
  const auto format = [](uint32_t flags, char16_t date, char16_t time = u':') {
    TDateTimeFormat f;
    f.flags = flags;
    f.dateSeparator = date;
    f.timeSeparator = time;
    return f;
  };
  constexpr uint32_t numeric = DTF_Day | DTF_Month | DTF_Year;
  // Separators '.', '年' and '/', a time with '·', and a format that spells the month in Thai.
  const Qel::CPtr<IFieldDataTypeParams> due = handprinted(TNT_Date, "Due")->GetDataTypeParams();
  due->SetLanguageId(0x041E);
  due->GetDateTimeValueDef()->SetFormats({format(numeric, u'.'), format(numeric, u'\u5E74'),
                                          format(numeric | DTF_Hours | DTF_Minutes, u'.', u'\u00B7'),
                                          format(DTF_Day | DTF_MonthName | DTF_Year, u' ')});
  // Only '.' and digits: nothing spelled, nothing the reader cannot read.
  handprinted(TNT_Date, "Plain")->GetDataTypeParams()->GetDateTimeValueDef()->SetFormats({format(numeric, u'.')});
  // A date with no format of its own is written as its locale writes it.
  handprinted(TNT_Date, "Stamp")->GetDataTypeParams()->SetLanguageId(0x041E);
  // A German amount: decimal comma and group point; a whole number has no decimal sign.
  handprinted(TNT_Number, "Amount")->GetDataTypeParams()->SetLanguageId(0x0407);
  const Qel::CPtr<IFieldDataTypeParams> count = handprinted(TNT_Number, "Count")->GetDataTypeParams();
  count->SetLanguageId(0x0411);
  count->GetNumericValueDef()->SetIsInteger(true);
  p.note->GetUndoStack()->Clear();

  const QString thai = Linvo::Languages::GetDisplayName(0x041E).Q();
  const auto formats = [](const QString& signs, const QString& field) {
    return Qel::CMessage("MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_FORMATS_IN_FIELD", signs, field).Q();
  };
  const auto locale = [](const QString& name, const QString& field) {
    return Qel::CMessage("MSG_SH_NO_HANDPRINTED_SUPPORT_FOR_LOCALE_IN_FIELD", name, field).Q();
  };
  const QString installed = FindTessdataFolder().Q();
  ASSERT_FALSE(installed.isEmpty()) << "tesseract-ocr-eng is not installed";
  const Qel::CPtr<IRecognitionLanguages> data = CreateRecognitionLanguages({}, installed);
  ASSERT_TRUE(data->SupportsHandprint(0x0409));
  const QString read = data->GetHandprintCharacters(0x0409);
  ASSERT_TRUE(read.contains('.') && read.contains(',') && read.contains('7')) << read.toStdString();
  ASSERT_FALSE(read.contains(QChar(0x5E74)));
  const bool thaiRead = data->SupportsHandprint(0x041E);
  const bool middleDotRead = read.contains(QChar(0x00B7));
  struct {
    const char* name;
    QString folder;
    QStringList expected;
  } const cases[] = {
      // The signs in the order the formats give them, each once; the locale text after the formats text.
      {"data without a handprint reader",
       TessdataWithoutHandprint(),
       {formats(QString(".\u5E74\u00B7 "), "Due"), locale(thai, "Due"), formats(".", "Plain"), locale(thai, "Stamp"),
        formats(",.", "Amount"), formats(QString(QLocale(QLocale::Japanese).groupSeparator()), "Count")}},
      {"the installed data", installed,
       QStringList{formats(middleDotRead ? QString("\u5E74") : QString("\u5E74\u00B7"), "Due")} +
           (thaiRead ? QStringList() : QStringList{locale(thai, "Due"), locale(thai, "Stamp")})},
  };
  for (const auto& c : cases) {
    Qel::CArray<Qel::CUnicodeString> warnings;
    CheckHandprintedSupport(p.note.Get(), CreateRecognitionLanguages({}, c.folder).Get(), warnings);
    EXPECT_EQ(HandprintTexts(warnings), c.expected) << c.name;
  }
  EXPECT_FALSE(p.note->GetUndoStack()->CanUndo()) << "the check changes nothing";

  // Check Definition from the editor's menu lists them first, as warnings.
  CDocumentTemplateFrame* editor = OpenEditor(p.note.Get());
  ASSERT_TRUE(editor);
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  ASSERT_TRUE(explorer);
  ASSERT_TRUE(MenuTest::ChooseFromMenuBar(editor->GetMenuBar(), CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE));
  const QStringList listed = HandprintTexts(explorer->GetDefinitionCheck().GetWarnings());
  EXPECT_EQ(listed.mid(0, cases[1].expected.size()), cases[1].expected);
  EXPECT_TRUE(HandprintTexts(explorer->GetDefinitionCheck().GetErrors()).filter("Due").isEmpty())
      << "warnings, not errors";
}

// Check Definition and Test Document chosen from the editor's menus, on recognition data that has English (which
// reads handprint) and no Thai: the handprint text of the Thai field heads the warnings of both; the test document
// is then walked by its keys.
TEST_F(DocumentTemplateTestDocument, CheckAndTestFromTheMenusListHandprintFirstAndTheTestIsWalkedByKeys) {
  CTestDocProject p;
  CHandprintFields fields(p.note.Get());
  const QString installed = FindTessdataFolder().Q();
  ASSERT_FALSE(installed.isEmpty()) << "tesseract-ocr-eng is not installed";
  const QString englishOnly = QvTest::NewTempDir();
  ASSERT_TRUE(QFile::link(installed + "/eng.traineddata", englishOnly + "/eng.traineddata"));
  const QByteArray previous = qgetenv("TESSDATA_PREFIX");
  qputenv("TESSDATA_PREFIX", englishOnly.toUtf8());
  struct CRestore {
    QByteArray value;
    ~CRestore() {
      if (value.isEmpty())
        qunsetenv("TESSDATA_PREFIX");
      else
        qputenv("TESSDATA_PREFIX", value);
    }
  } restore{previous};
  const QString thai = HandprintWarning(Linvo::Languages::GetDisplayName(0x041E).Q(), "Thai");
  const QString english = HandprintWarning(Qel::GetMessageText("MSG_SH_LANUAGE_ENGLISH").Q(), "Signature");

  CDocumentTemplateFrame* editor = OpenEditor(p.note.Get());
  ASSERT_TRUE(editor);
  CDocTemplateExplorerFrame* explorer = editor->GetExplorerFrame();
  ASSERT_TRUE(explorer);
  ASSERT_TRUE(MenuTest::ChooseFromMenuBar(editor->GetMenuBar(), CDocTemplateExplorerFrame::ID_CHECK_TEMPLATE));
  QStringList listed = HandprintTexts(explorer->GetDefinitionCheck().GetWarnings());
  ASSERT_GE(listed.size(), 2);
  EXPECT_EQ(listed.first(), thai);
  EXPECT_EQ(listed.indexOf(english), -1) << "English handprint is read";
  EXPECT_NE(listed.indexOf(Qel::CMessage("MSG_EN_FIELD_WITHOUT_BLOCK", "Printed").Q()), -1)
      << "the engine's warnings follow";

  ASSERT_TRUE(MenuTest::ChooseFromMenuBar(editor->GetMenuBar(), CDocumentTemplateFrame::ID_TEST_DOCUMENT));
  editor->OnIdleUpdate();
  CDocumentFrame* frame = editor->GetTestDocumentFrame();
  ASSERT_TRUE(frame) << "handprint warnings do not keep the test document from being shown";
  listed = HandprintTexts(explorer->GetDefinitionCheck().GetWarnings());
  ASSERT_FALSE(listed.isEmpty());
  EXPECT_EQ(listed.first(), thai);
  EXPECT_FALSE(MenuTest::ChooseFromMenuBar(editor->GetMenuBar(), CDocumentTemplateFrame::ID_TEST_DOCUMENT))
      << "greyed while testing";

  // F8 walks the rule errors of the document (its required fields are empty), Shift+F8 back.
  QCoreApplication::processEvents();
  CErrorView* list = frame->GetErrorView();
  ASSERT_TRUE(list);
  editor->GetSafeHwnd()->activateWindow();
  QApplication::setActiveWindow(editor->GetSafeHwnd());
  QWidget* focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->GetSafeHwnd();
  QTest::keyClick(focus, Qt::Key_F8);
  const int firstError = list->GetCurrentItem();
  ASSERT_GE(firstError, 0);
  focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->GetSafeHwnd();
  QTest::keyClick(focus, Qt::Key_F8);
  EXPECT_GT(list->GetCurrentItem(), firstError);
  focus = QApplication::focusWidget() ? QApplication::focusWidget() : frame->GetSafeHwnd();
  QTest::keyClick(focus, Qt::Key_F8, Qt::ShiftModifier);
  EXPECT_EQ(list->GetCurrentItem(), firstError);

  // Test > Leave Test brings the definition back.
  ASSERT_TRUE(MenuTest::ChooseFromMenuBar(editor->GetMenuBar(), CDocumentTemplateFrame::ID_LEAVE_TEST));
  EXPECT_FALSE(editor->GetTestDocumentFrame());
  EXPECT_EQ(editor->GetWorkAreaWindow(), explorer);
  for (const auto& box : boxes.Records()) ADD_FAILURE() << "unexpected message: " << box.text.Q().toStdString();
}

}  // namespace QV_FILE_NS
