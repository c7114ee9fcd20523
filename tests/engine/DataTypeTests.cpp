// Fields' data types as stored with their definition: settings kept through reopening and undo, the format errors
// and warnings they give a value, and stored settings this engine never writes refused as damage.

#include "EngineDataTypes.h"
#include "EngineDefinitionCheck.h"
#include "Languages.h"
#include "EngineResults.h"
#include "FieldText.h"
#include "EngineTestSupport.h"
#include "TestSupport.h"
#include "QelError.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using EngineTest::CProjectFixture;

namespace {

// The fixture gives its field this recognition language, and the cases below write numbers and
// dates the German way: "12,5" has a decimal comma, and in "1.200" the dot groups thousands.
constexpr uint16_t kDataTypeGerman = 0x0407;

// A project with a definition "Invoice", its text field "Total", a check mark "Paid", and a
// document in a batch that follows the definition. Each test, and each case of a table, builds its
// own, because settings stay with the field even when its kind is switched and would otherwise
// carry over to the next case.
struct CDataTypeFixture : CProjectFixture {
  CDataTypeFixture() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may already have a section; it is used if so, and created only when there
    // is none.
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    Qel::CPtr<ITemplateNode> node = head->GetChildNodes()->CreateNode(TNT_Text, "Total");
    node->SetRecognitionLanguages({kDataTypeGerman});
    field = node->GetId();
    head->GetChildNodes()->CreateNode(TNT_Checkmark, "Paid");
    batch = workspace->GetBatches()->AddNew("Monday");
    document = batch->GetDocuments()->AddNew("First");
    // ErrorsOf puts its text into this document, so the document must follow the definition that
    // holds the field.
    document->SetTemplate(definition.Get(), 0, 0);
  }
  // Looked up by id at each call, so that after Reopen the node comes from the definition now open
  // and not from the closed one.
  Qel::CPtr<ITemplateNode> Field() { return definition->GetTemplateNodes()->FindById(field); }
  Qel::CPtr<IFieldDataTypeParams> Params() { return Field()->GetDataTypeParams(); }
  // Closes the project and fetches the objects again from the file. Position 0 is enough for the
  // definition and the batch, as the tests add no others; a test that adds documents has to find
  // its own by id. The path is read first, while the project is still open. Pointers a test took
  // earlier, such as its params, have to be fetched again too.
  void Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
    batch = workspace->GetBatches()->GetAt(0);
    document = batch->GetDocuments()->GetAt(0);
  }
  // Changes the project file behind the engine's back. The project is closed while a separate
  // SQLite connection runs the statement, then opened again. Only the definition is fetched anew
  // here, so a test that needs the batch or the document afterwards must fetch them itself.
  void ExecSql(const QString& sql) {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    {
      // The inner block ends the database and query objects before removeDatabase is called: Qt
      // requires that no copy of a connection is still in use when its name is removed. The name
      // also keeps this connection apart from the default one.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "datatype-poke");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    QSqlDatabase::removeDatabase("datatype-poke");
    workspace->OpenProject(path);
    // The damage tests call this outside their try block, so fetching the definition has to
    // succeed even when a node's record is bad. The refusal is expected later, when the nodes are
    // asked for.
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  // The value's errors as "E:text" or "W:text" after the text is put into the field.
  QStringList ErrorsOf(const QString& text) {
    // The field's current kind is passed along, so a case has to set its kind before it calls
    // this.
    document->SetFieldValue(field, text, Field()->GetDataType(), true, {});
    QStringList out;
    for (const CFormatError& e : document->GetFieldValue(field)->GetFormatErrors())
      out << QString(e.isError ? "E:" : "W:") + e.text.Q();
    return out;
  }
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
  // The id is kept instead of the node, since an id still finds the field after the project has
  // been closed and opened.
  int64_t field = 0;
};

// Sets something in every kind of one field, reads it all back after reopening, then counts undo
// steps. The values differ from kind to kind, so a setting stored under the wrong kind would show.
TEST(FieldDataTypes, SettingsOfEveryKindAreKeptThroughReopeningAndEachIsOneUndoStep) {
  CDataTypeFixture f;
  EXPECT_FALSE(f.definition->GetTemplateNodes()->FindByName("Paid")->GetDataTypeParams())
      << "a check mark holds no text";
  Qel::CPtr<IFieldDataTypeParams> params = f.Params();
  ASSERT_TRUE(params);
  EXPECT_EQ(params->GetDataType(), FVT_Text);
  // US English, unlike the German the field is recognised in, so the stored language cannot be
  // confused with the recognition language.
  params->SetLanguageId(0x0409);
  params->SetTreatErrorsAsWarnings(true);
  params->SetTextOption(true);
  Qel::CPtr<ITextValueDef> text = params->GetTextValueDef();
  text->SetMaxLength(12);
  text->SetRegularExpression("[A-Z]{2}[0-9]+");
  text->SetRegularExpressionNote("Two capitals, then digits");
  text->SetAllowedValues({"AB1", "CD22"});
  text->SetUseBuiltinDictionary(true);
  text->GetTextProcessing()->SetWordReplacements({{"0RDER", "ORDER", 1}});
  text->GetTextProcessing()->SetCapitalization(1);
  // Both bounds are exact as doubles, so they can be compared for plain equality after reopening.
  params->GetNumericValueDef()->SetMin(-2.5);
  params->GetNumericValueDef()->SetMax(1e9);
  params->GetNumericValueDef()->SetIsInteger(true);
  // Set for numbers only; after reopening the date kind must still have it off, which shows that
  // the kinds do not share one processing object.
  params->GetNumericValueDef()->GetTextProcessing()->SetTrim(true);
  Qel::CPtr<IDateTimeValueDef> date = params->GetDateTimeValueDef();
  TDateTimeFormat iso;
  iso.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
  // Order 2 is year, month, day, as in 2026-02-28; order 0, used further down, is day, month,
  // year.
  iso.order = 2;
  iso.dateSeparator = u'-';
  date->SetFormats({iso});
  // Local midnight turned into milliseconds since the epoch. It is read back below as a calendar
  // date, so writing and reading must agree on the time zone or the day could shift by one.
  date->SetMinDate(Qel::CTime(QDateTime(QDate(2020, 1, 1), QTime(0, 0)).toMSecsSinceEpoch()));
  date->SetRelativeMax({2, 30});
  // Amounts are counted in ten-thousandths: 1000000 is 100.0000. That is why, in the next test,
  // 100,01 exceeds this same maximum and the message names 100.
  params->GetCurrencyValueDef()->SetMax({1000000});
  params->GetCurrencyValueDef()->GetTextProcessing()->SetAutocorrectScript("value.trim()");

  // From here on the values come from the project file, so params, text and date are all fetched
  // again before they are checked.
  f.Reopen();
  params = f.Params();
  EXPECT_EQ(params->GetLanguageId(), 0x0409);
  EXPECT_TRUE(params->GetTreatErrorsAsWarnings());
  EXPECT_TRUE(params->GetTextOption());
  text = params->GetTextValueDef();
  EXPECT_EQ(text->GetMaxLength(), 12);
  EXPECT_EQ(text->GetRegularExpression().Q(), "[A-Z]{2}[0-9]+");
  EXPECT_EQ(text->GetRegularExpressionNote().Q(), "Two capitals, then digits");
  EXPECT_EQ(text->GetAllowedValues().size(), 2u);
  EXPECT_TRUE(text->GetUseBuiltinDictionary());
  // An ASSERT and not an EXPECT, because the next line indexes the first replacement and must not
  // run on an empty list.
  ASSERT_EQ(text->GetTextProcessing()->GetWordReplacements().size(), 1u);
  EXPECT_EQ(text->GetTextProcessing()->GetWordReplacements()[0].put.Q(), "ORDER");
  EXPECT_EQ(text->GetTextProcessing()->GetCapitalization(), 1);
  EXPECT_FALSE(params->GetDateTimeValueDef()->GetTextProcessing()->GetTrim()) << "each kind has its own processing";
  EXPECT_TRUE(params->GetNumericValueDef()->GetTextProcessing()->GetTrim());
  EXPECT_EQ(params->GetNumericValueDef()->GetMin(), -2.5);
  EXPECT_EQ(params->GetNumericValueDef()->GetMax(), 1e9);
  EXPECT_TRUE(params->GetNumericValueDef()->GetIsInteger());
  date = params->GetDateTimeValueDef();
  ASSERT_EQ(date->GetFormats().size(), 1u);
  EXPECT_EQ(date->GetFormats()[0], iso);
  EXPECT_EQ(date->GetMinDate().ToQDateTime().date(), QDate(2020, 1, 1));
  EXPECT_EQ(date->GetRelativeMax(), (TRelativeDate{2, 30}));
  EXPECT_EQ(params->GetCurrencyValueDef()->GetMax().value, 1000000);
  EXPECT_EQ(params->GetCurrencyValueDef()->GetTextProcessing()->GetAutocorrectScript().Q(), "value.trim()");

  // Switching the kind keeps the other kinds' settings.
  f.Field()->SetDataType(FVT_Number);
  EXPECT_EQ(f.Params()->GetDataType(), FVT_Number);
  f.Field()->SetDataType(FVT_Text);
  EXPECT_EQ(f.Params()->GetTextValueDef()->GetMaxLength(), 12);

  Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();
  // Empties the stack of everything done since reopening, including the two switches of kind, so
  // that CanUndo below speaks only of the two writes that follow.
  undo->Clear();
  f.Params()->GetTextValueDef()->SetMaxLength(40);
  // The second write of 40 must add no step. If it did, the single Undo would go from 40 back to
  // 40, the length would not be 12 again, and CanUndo would still be true.
  f.Params()->GetTextValueDef()->SetMaxLength(40);
  undo->Undo();
  EXPECT_EQ(f.Params()->GetTextValueDef()->GetMaxLength(), 12);
  EXPECT_FALSE(undo->CanUndo()) << "a setting written again unchanged is no step";
  undo->Redo();
  EXPECT_EQ(f.Params()->GetTextValueDef()->GetMaxLength(), 40);
}

// Each case chooses a kind, applies its setting, puts the text into the document and compares the
// errors with those expected. An empty list means that the text has to pass.
TEST(FieldDataTypes, ConstraintsGiveErrorsOrWarningsAsTheDataTypeSays) {
  struct CCase {
    const char* what;
    int kind;
    std::function<void(IFieldDataTypeParams*)> set;
    QString text;
    QStringList expected;  // prefixes "E:" / "W:" and a part of the message
  };
  const QDate today = QDate::currentDate();
  // Relative bounds move with the clock, so the dates tested against them are computed from today;
  // a fixed date would pass or fail depending on the day of the run. The text is written in the
  // German form the field reads by default.
  const QString tooOld = QLocale(QLocale::German).toString(today.addYears(-2), "dd.MM.yyyy");
  // In the first case "ABCD" has 4 characters against a maximum of 3, and the message must name
  // the length found, 4.
  const std::vector<CCase> cases = {
      {"text longer than allowed", FVT_Text, [](auto* p) { p->GetTextValueDef()->SetMaxLength(3); }, "ABCD", {"E:4"}},
      {"text not matching, with the note",
       FVT_Text,
       [](auto* p) {
         // "AB1" alone would match and the trailing "x" is what fails, since the whole text has to
         // match. With a note set, the message is the note; in the next case, which has none, it
         // quotes the refused text "12a".
         p->GetTextValueDef()->SetRegularExpression("[A-Z]{2}[0-9]+");
         p->GetTextValueDef()->SetRegularExpressionNote("Two capitals, then digits");
       },
       "AB1x",
       {"E:Two capitals, then digits"}},
      {"the expression must match the whole text",
       FVT_Text,
       [](auto* p) { p->GetTextValueDef()->SetRegularExpression("[0-9]+"); },
       "12a",
       {"E:12a"}},
      {"a value from the list",
       FVT_Text,
       [](auto* p) {
         p->GetTextValueDef()->SetAllowedValues({"red", "green"});
       },
       "green",
       {}},
      {"a value not in the list, as a warning",
       FVT_Text,
       [](auto* p) {
         p->GetTextValueDef()->SetAllowedValues({"red", "green"});
         // The constraint is the same as before; only the rank of the result changes, from "E:" to
         // "W:", and the value then counts as valid.
         p->SetTreatErrorsAsWarnings(true);
       },
       "blue",
       {"W:blue"}},
      {"an integer field with a fraction",
       FVT_Number,
       [](auto* p) { p->GetNumericValueDef()->SetIsInteger(true); },
       "12,5",
       {"E:12,5"}},
      {"an integer field with a whole number",
       FVT_Number,
       [](auto* p) { p->GetNumericValueDef()->SetIsInteger(true); },
       "1.200",
       {}},
      {"below the range",
       FVT_Number,
       [](auto* p) {
         // 9,5 lies below 10, and the message names the bound that was broken, 10, not the value.
         p->GetNumericValueDef()->SetMin(10);
         p->GetNumericValueDef()->SetMax(20);
       },
       "9,5",
       {"E:10"}},
      {"equal bounds set no range",
       FVT_Number,
       [](auto* p) {
         // Equal bounds mean that no range is set: 9 is outside 5 to 5 and still passes. A field
         // therefore cannot be held to a single number by giving both bounds the same value.
         p->GetNumericValueDef()->SetMin(5);
         p->GetNumericValueDef()->SetMax(5);
       },
       "9",
       {}},
      {"above the range, as a warning",
       FVT_Number,
       [](auto* p) {
         // Only the maximum is set and the minimum keeps its default. 21 is over 20, and again the
         // message names the bound.
         p->GetNumericValueDef()->SetMax(20);
         p->SetTreatErrorsAsWarnings(true);
       },
       "21",
       {"W:20"}},
      {"an amount over the maximum",
       FVT_Currency,
       [](auto* p) { p->GetCurrencyValueDef()->SetMax({1000000}); },
       "100,01",
       {"E:100"}},
      {"a date in the field's own format",
       FVT_Date,
       [](auto* p) {
         TDateTimeFormat iso;
         iso.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
         iso.order = 2;
         iso.dateSeparator = u'-';
         // Formats set here take the place of the language's usual ones, as the next case shows.
         p->GetDateTimeValueDef()->SetFormats({iso});
       },
       "2026-02-28",
       {}},
      {"a date not in the field's own format",
       FVT_Date,
       [](auto* p) {
         TDateTimeFormat iso;
         iso.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
         iso.order = 2;
         iso.dateSeparator = u'-';
         // "28.02.2026" is a common German date, and dates of that form are read in the cases
         // below that set no format. Here the year must come first, so it is refused; the order is
         // at fault and not the dots, as the next test accepts other separators.
         p->GetDateTimeValueDef()->SetFormats({iso});
       },
       "28.02.2026",
       {"E:28.02.2026"}},
      {"a date before the absolute minimum",
       FVT_Date,
       [](auto* p) {
         // 31.12.2025 is one day before the bound. The message writes the bound as the language's
         // short date, 01.01.26.
         p->GetDateTimeValueDef()->SetMinDate(Qel::CTime::FromQDateTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0))));
       },
       "31.12.2025",
       {"E:01.01.26"}},
      {"a date older than the relative minimum",
       FVT_Date,
       [](auto* p) {
         // The text is two years old. The expected message is left open after "E:", because the
         // bound it names changes from day to day.
         p->GetDateTimeValueDef()->SetRelativeMin({0, 1});
       },
       tooOld,
       {"E:"}},
      {"a date within the relative range",
       FVT_Date,
       [](auto* p) {
         // One bound lies behind today and the other ahead of it, so today's date has to pass on
         // any day the test is run.
         p->GetDateTimeValueDef()->SetRelativeMin({0, 1});
         p->GetDateTimeValueDef()->SetRelativeMax({2, 1});
       },
       QLocale(QLocale::German).toString(today, "dd.MM.yyyy"),
       {}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    CDataTypeFixture f;
    f.Field()->SetDataType(c.kind);
    c.set(f.Params().Get());
    const QStringList errors = f.ErrorsOf(c.text);
    // The sizes must agree before the loop uses one index for both lists; on failure the messages
    // found are printed.
    ASSERT_EQ(errors.size(), c.expected.size()) << errors.join(" | ").toStdString();
    for (int i = 0; i < errors.size(); ++i) {
      // The first two characters must open the entry, while the rest may stand anywhere in it. The
      // wording of a message can thus change as long as it still carries the quoted value, length
      // or bound.
      EXPECT_TRUE(errors[i].startsWith(c.expected[i].left(2))) << errors[i].toStdString();
      EXPECT_TRUE(errors[i].contains(c.expected[i].mid(2))) << errors[i].toStdString();
    }
    // True for an empty list as well, so this one check covers both clean values and values that
    // have only warnings.
    const bool warningsOnly = std::all_of(errors.begin(), errors.end(), [](const QString& e) { return e[0] == 'W'; });
    EXPECT_EQ(f.document->GetFieldValue(f.field)->IsValid(), warningsOnly) << "warnings leave a value valid";
  }
}

// A date is read in its field's order of day, month and year whatever separator it is written with, its format's own,
// the usual ones or its language's, with or without leading zeros; another order stays an error.
TEST(FieldDataTypes, DatesAreReadInTheirOrderWithTheSeparatorsPeopleWriteAndWithoutLeadingZeros) {
  // Formats that differ only in order and date separator, so a case's outcome depends on these two
  // and on its text.
  const auto format = [](uint32_t order, char16_t separator) {
    TDateTimeFormat f;
    f.flags = DTF_Year | DTF_Month | DTF_Day | DTF_FourDigitYear;
    f.order = order;
    f.dateSeparator = separator;
    f.timeSeparator = u':';
    return f;
  };
  // An order is never swapped to rescue a text: "3.13.2026" in order 0 would need a thirteenth
  // month and stays an error, though it is a date with the month first. "05-03-2024" in order 2
  // puts the day where the year belongs, and "2024-93-12" has 93 for its month.
  const struct {
    const char* what;
    TDateTimeFormat format;
    QString text;
    QDate date;  // invalid: an error
  } cases[] = {
      {"year, month, day as the page stores it, written with hyphens", format(2, u'.'), "2024-03-05",
       QDate(2024, 3, 5)},
      {"the same with slashes", format(2, u'.'), "2024/03/05", QDate(2024, 3, 5)},
      {"the same with its own dots and no zeros", format(2, u'.'), "2024.3.5", QDate(2024, 3, 5)},
      {"a hyphen format written with dots", format(2, u'-'), "2024.03.05", QDate(2024, 3, 5)},
      {"a month that is none", format(2, u'.'), "2024-93-12", QDate()},
      {"another order", format(2, u'.'), "05-03-2024", QDate()},
      {"a German date without leading zeros", format(0, u'.'), "1.3.2026", QDate(2026, 3, 1)},
      {"a German date with hyphens", format(0, u'.'), "01-03-2026", QDate(2026, 3, 1)},
      {"day and month the other way round", format(0, u'.'), "3.13.2026", QDate()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CDataTypeFixture f;
    f.Field()->SetDataType(FVT_Date);
    f.Params()->GetDateTimeValueDef()->SetFormats({c.format});
    const QStringList errors = f.ErrorsOf(c.text);
    // Errors must be absent exactly when the case names a date.
    EXPECT_EQ(errors.isEmpty(), c.date.isValid()) << errors.join(" | ").toStdString();
    const Qel::CPtr<IDateValue> date = f.document->GetFieldValue(f.field)->GetDateValue();
    // Refused text leaves no date value; that is treated as an invalid QDate here, which equals
    // the invalid date such a case expects.
    EXPECT_EQ(date ? date->GetTime().date() : QDate(), c.date);
  }
}

// Check Definition names a field's language that has no recognition data here, and only that one; the test runs on
// English data alone, whatever else the machine has.
TEST(FieldDataTypes, CheckDefinitionWarnsOfAFieldsLanguageWithoutRecognitionData) {
  const QString folder = QvTest::NewTempDir("tessdata");
  // Asserted before the environment is touched, so a failed copy ends the test with the variable
  // as it was.
  ASSERT_TRUE(QFile::copy(FindTessdataFolder().Q() + "/eng.traineddata", QDir(folder).filePath("eng.traineddata")));
  // qgetenv gives a null array for a variable that is not set and an empty one for a variable set
  // to nothing. The restoring code relies on the difference to choose between unsetting and
  // putting back.
  const QByteArray before = qgetenv("TESSDATA_PREFIX");
  qputenv("TESSDATA_PREFIX", QFile::encodeName(folder));
  CDataTypeFixture f;
  // Two languages, of which only German lacks data in the folder, so exactly one warning is due.
  f.Field()->SetRecognitionLanguages({0x0409, kDataTypeGerman});
  QStringList warnings;
  // The check may warn of other things in this small definition; only warnings about recognition
  // data are counted.
  for (const Qel::CUnicodeString& w : CheckDocumentTemplate(f.definition.Get()).warnings)
    if (w.Q().contains("recognition data")) warnings << w.Q();
  f.Field()->SetRecognitionLanguages({0x0409});
  const Qel::CArray<Qel::CUnicodeString> englishOnly = CheckDocumentTemplate(f.definition.Get()).warnings;
  // Restored before any ASSERT below: a failing ASSERT leaves the test at once, and later tests
  // would then run with the temporary folder.
  if (before.isNull())
    qunsetenv("TESSDATA_PREFIX");
  else
    qputenv("TESSDATA_PREFIX", before);
  ASSERT_EQ(warnings.size(), 1) << warnings.join(" | ").toStdString();
  EXPECT_TRUE(warnings[0].contains("Total")) << warnings[0].toStdString();
  EXPECT_TRUE(warnings[0].contains("German")) << warnings[0].toStdString();
  EXPECT_TRUE(std::none_of(englishOnly.begin(), englishOnly.end(),
                           [](const Qel::CUnicodeString& w) { return w.Q().contains("recognition data"); }));
}

TEST(FieldDataTypes, StoredSettingsThisEngineNeverWritesMakeTheDefinitionDamaged) {
  // Some are no JSON object at all, some have a value of the wrong type, such as the length 1.5 or
  // the minimum "low", and some are out of range, such as the language 70000, which does not fit
  // in 16 bits. The relative minimum of 501 is the same one that the setter refuses in the next
  // test.
  const char* const damages[] = {
      "not json",
      "[1,2]",
      R"({"text":{"maxLength":-1}})",
      R"({"text":{"maxLength":1.5}})",
      R"({"text":{"allowed":[1]}})",
      R"({"number":{"min":"low"}})",
      R"({"date":{"formats":[[8388608,0,46,58,0,0]]}})",
      R"({"date":{"formats":[[7,3,46,58,0,0]]}})",
      R"({"date":{"relativeMin":[0,501]}})",
      R"({"date":{"relativeMin":[5,1]}})",
      R"({"text":{"processing":{"capitalization":9}}})",
      R"({"text":{"processing":{"words":[["",  "x", 0]]}}})",
      R"({"language":70000})",
      R"({"reading":5})",
      R"({"reading":{"id":"x"}})",
      R"({"reading":{"id":1033,"colour":"red"}})",
      R"({"reading":{"group":true,"members":[{"id":1033,"members":[]}]}})",
      R"({"reading":{"id":1033,"words":[""]}})",
      R"({"reading":{"id":1033,"content":9}})",
  };
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    CDataTypeFixture f;
    // The text goes into an SQL literal unescaped, which works because JSON quotes with double
    // quotes. A new entry containing a single quote would end the literal early.
    f.ExecSql(QString("UPDATE qv_template_nodes SET data_type_params = '%1' WHERE name = 'Total'").arg(damage));
    try {
      // Asking for the count makes the engine read the nodes, and that is where the record must be
      // refused. If nothing is thrown, the next line reports it and the loop goes on to the other
      // entries.
      f.definition->GetTemplateNodes()->GetCount();
      ADD_FAILURE() << "read";
    } catch (const Qel::CError& e) {
      // Compared by key, which does not depend on the wording or language of the message.
      EXPECT_EQ(e.Key().Q(), "ERR_EN_DEFINITION_DAMAGED");
    }
  }
  CDataTypeFixture f;
  // 71680 spaces and "{}" make 71682 bytes, over the limit of 65536. JSON allows leading spaces,
  // so this would be a valid empty object and its size alone is the reason to refuse it.
  f.ExecSql(QString("UPDATE qv_template_nodes SET data_type_params = '%1' WHERE name = 'Total'")
                .arg(QString(70 * 1024, QChar(' ')) + "{}"));
  EXPECT_THROW(f.definition->GetTemplateNodes()->GetCount(), Qel::CError) << "a record past 64 KiB";
}

TEST(FieldDataTypes, SettingsOutsideTheirBoundsAreRefusedWhenSet) {
  CDataTypeFixture f;
  Qel::CPtr<IFieldDataTypeParams> params = f.Params();
  // Five thousand letters form a valid expression, so it is the length that is refused.
  EXPECT_THROW(params->GetTextValueDef()->SetRegularExpression(QString(5000, QChar('a'))), Qel::CException);
  EXPECT_THROW(params->GetDateTimeValueDef()->SetRelativeMin({0, 501}), Qel::CException);
  // JSON, the form the settings are stored in, has no way to write infinity.
  EXPECT_THROW(params->GetNumericValueDef()->SetMin(std::numeric_limits<double>::infinity()), Qel::CException);
  // Shows that the refused expression left nothing in the file either: the field still has its
  // empty default.
  f.Reopen();
  EXPECT_TRUE(f.Params()->GetTextValueDef()->GetRegularExpression().IsEmpty());
}

// What recognition read, put through the field's data type: each case's reading has every character read at 95, and
// "^" under a character marks the look-alikes recognition could not tell by their word.
TEST(FieldDataTypes, ReadingsAreNormalisedAsTheTypeSaysAndWhatItRefusesOrAdmitsEitherWayIsUncertain) {
  // Without an expression the type is free text and admits every reading; with one, the expression
  // decides which characters can stand where.
  const auto text = [](const QString& expression = {}) {
    CFieldDataType t = CFieldDataType::Defaults(FVT_Text);
    t.text.expression = expression;
    return t;
  };
  CFieldDataType processed = text();
  processed.text.processing.symbols = {{Qel::CUnicodeString("#"), Qel::CUnicodeString("No. "), SSM_Anywhere}};
  processed.text.processing.words = {{Qel::CUnicodeString("ltd"), Qel::CUnicodeString("Ltd"), WR_IgnoreCase}};
  // Replacements with every option the text processing dialog offers, its defaults among them.
  const auto symbols = [&](int mode) {
    // Each character of "|!" is replaced by "1", and the mode says where. At the start, " |!2|4| "
    // becomes " 112|4| ": the run after the leading space changes and the later bars stay.
    CFieldDataType t = text();
    t.text.processing.symbols = {{Qel::CUnicodeString("|!"), Qel::CUnicodeString("1"), mode}};
    return t;
  };
  const auto words = [&](const char* find, const char* put, int option) {
    CFieldDataType t = text();
    // For similar words, "Recived" and "Receivd" each lack one letter of "Received" and are
    // replaced, while "Recieved" has two letters swapped and stays.
    t.text.processing.words = {{Qel::CUnicodeString(find), Qel::CUnicodeString(put), option}};
    return t;
  };
  processed.text.processing.trim = true;
  // Capitals come last: "  #12 acme ltd " is trimmed, "#" becomes "No. " and "ltd" becomes "Ltd",
  // and then all of it turns into "NO. 12 ACME LTD". Were capitals applied first, the replacements
  // would bring small letters back.
  processed.text.processing.capitalization = 1;
  CFieldDataType date = CFieldDataType::Defaults(FVT_Date);
  date.date.formats = {{DTF_Day | DTF_Month | DTF_Year | DTF_FourDigitYear, 0, u'.', u':', 0, 0, 0}};
  CFieldDataType integer = CFieldDataType::Defaults(FVT_Number);
  integer.number.integer = true;
  // A refused value is uncertain throughout, as "12x5" gives 1111. In a valid one only the
  // doubtful characters are: the letter O of "1O5", read as 0, gives 010. A look-alike stays
  // doubtful where the type admits both forms; "BS8" under [A-Z]{2}[0-9] has only one possible
  // reading and gives 000. Gaps beside a sign in free text mark the characters around them, not
  // the spaces.
  const struct {
    const char* what;
    CFieldDataType type;
    QString read;
    QString lookAlikes;
    QString value;
    bool valid;
    QString uncertain;  // per character of the value
  } cases[] = {
      {"a code read with spaces its expression has none of", text("INV-[0-9]{4}"), "INV - 1004", "", "INV-1004", true,
       "00000000"},
      {"an amount read with a gap", CFieldDataType::Defaults(FVT_Currency), "15000 .00", "", "15000.00", true,
       "00000000"},
      {"a number with a letter that prints like a digit", integer, "1O5", "", "105", true, "010"},
      {"a number the type refuses", integer, "12x5", "", "12x5", false, "1111"},
      {"a date read with gaps at its separators", date, "14 . 03. 2026", "", "14.03.2026", true, "0000000000"},
      {"a date the type refuses", date, "31.02.2026", "", "31.02.2026", false, "1111111111"},
      {"a code the expression refuses", text("INV-[0-9]{4}"), "INV-10O4", "", "INV-10O4", false, "11111111"},
      {"text processing", processed, "  #12 acme ltd ", "", "NO. 12 ACME LTD", true, "000000000000000"},
      {"a look-alike free text admits both ways", text(), "B0STON", " ^    ", "B0STON", true, "010000"},
      {"a look-alike its word tells", text(), "BOSTON", "      ", "BOSTON", true, "000000"},
      {"a digit a number admits alone", integer, "105", " ^ ", "105", true, "000"},
      {"a look-alike an expression admits both ways", text("[A-Z0-9]{3}"), "B5S", " ^^", "B5S", true, "011"},
      {"a look-alike an expression decides", text("[A-Z]{2}[0-9]"), "BS8", " ^^", "BS8", true, "000"},
      {"a code read with a gap beside its sign, in free text", text(), "INV - 1004", "", "INV - 1004", true,
       "0010101000"},
      {"a gap before a sign, in free text", text(), "INV -1908-", "", "INV -1908-", true, "0010100000"},
      {"words apart are no gap", text(), "Miller GmbH", "", "Miller GmbH", true, "00000000000"},
      {"symbols anywhere", symbols(SSM_Anywhere), " |2!4| ", "", " 12141 ", true, "0000000"},
      {"symbols at the start", symbols(SSM_Start), " |!2|4| ", "", " 112|4| ", true, "00000000"},
      {"symbols at the end", symbols(SSM_End), "|2|4!|", "", "|2|411", true, "000000"},
      {"symbols at the start and the end", symbols(SSM_StartAndEnd), "|2|4|", "", "12|41", true, "00000"},
      {"words of the dialog's defaults: the whole field, exact, any case",
       words("acme ltd", "ACME Ltd", WR_WholeField | WR_IgnoreCase), " Acme LTD", "", " ACME Ltd", true, "000000000"},
      {"a whole field that is more than the text", words("acme", "ACME", WR_WholeField | WR_IgnoreCase), "acme ltd", "",
       "acme ltd", true, "00000000"},
      {"a word matched with its case", words("ltd", "Ltd", 0), "ACME LTD ltd", "", "ACME LTD Ltd", true,
       "000000000000"},
      {"a similar word", words("Received", "Received", WR_Similar), "Recieved Recived Receivd", "",
       "Recieved Received Received", true, "00000000000000000000000000"},
      {"a short word is not similar to another", words("the", "THE", WR_Similar), "teh the", "", "teh THE", true,
       "0000000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every character starts at 95 and the reading starts as valid, so any confidence under 60 or
    // any refusal found afterwards is the data type's doing.
    CFieldReading reading{1, c.read, c.type.kind, true, std::vector<int>(size_t(c.read.size()), 95), {}, {}, {}, {}};
    reading.flags.assign(size_t(c.read.size()), 0);
    for (int i = 0; i < c.read.size(); ++i) reading.rects.push_back(QRect(10 * i, 0, 9, 20));
    // Stays empty for a case without marks; otherwise it has one entry for each character read.
    for (int i = 0; i < c.lookAlikes.size(); ++i) reading.lookAlike.push_back(c.lookAlikes[i] == u'^');
    // British English makes the dot the decimal sign, as "15000.00" needs. 60 is the confidence
    // below which a character counts as uncertain.
    ApplyDataTypeToReading(reading, c.type, QLocale(QLocale::English, QLocale::UnitedKingdom), 60);
    EXPECT_EQ(reading.text, c.value);
    EXPECT_EQ(reading.valid, c.valid);
    // The value may be longer or shorter than what was read, and flags and confidences must have
    // followed it character by character; the loop below indexes them together.
    ASSERT_EQ(reading.flags.size(), size_t(reading.text.size()));
    ASSERT_EQ(reading.confidence.size(), size_t(reading.text.size()));
    QString uncertain;
    for (size_t i = 0; i < reading.flags.size(); ++i) {
      const bool flagged = reading.flags[i] & CF_Uncertain;
      uncertain += flagged ? u'1' : u'0';
      // The flag and the confidence say the same.
      if (!reading.text[qsizetype(i)].isSpace()) {
        EXPECT_EQ(flagged, reading.confidence[i] < 60) << i;
      }
    }
    EXPECT_EQ(uncertain, c.uncertain);
    // What was read stays with the value for the one who verifies it.
    const bool keptRaw = std::any_of(reading.variants.begin(), reading.variants.end(), [&](const auto& v) {
      return v.start == 0 && v.end == reading.text.size() && v.replacement == c.read;
    });
    EXPECT_EQ(keptRaw, c.value != c.read);
  }
  // A character keeps its place on the page when spaces go.
  CFieldReading code{1,  "A 1", FVT_Text, true, {95, 100, 95}, {0, 0, 0}, {QRect(0, 0, 9, 9), {}, QRect(30, 0, 9, 9)},
                     {}, {}};
  // The expression has no space, so the one read is dropped and "1" moves from index 2 to index 1.
  ApplyDataTypeToReading(code, text("A1"), QLocale::c(), 60);
  ASSERT_EQ(code.text, "A1");
  // The rectangle must have moved along with its character; index 1 belonged to the space before,
  // whose rectangle was empty.
  EXPECT_EQ(code.rects[1], QRect(30, 0, 9, 9));
}

// The document's count of uncertain characters is of the characters flagged uncertain, whatever their confidence says,
// before and after the project is opened again.
TEST(FieldDataTypes, StoredUncertainCountIsOfTheFlaggedCharacters) {
  CDataTypeFixture f;
  Qel::CArray<Qel::CPtr<IPage>> pages;
  f.batch->AddImageFiles({EngineTest::WriteImage(f.folder, "page.png", EngineTest::MakeImage(200, 100, 1))}, &pages,
                         nullptr, nullptr, 0);
  // The page's own document, not the fixture's "First", which has no page.
  Qel::CPtr<IDocument> document = pages[0]->GetDocument();
  document->SetTemplate(f.definition.Get(), 0, 0);
  // A look-alike flagged at a confidence over the threshold, one under it, and the rest certain.
  CFieldReading reading{f.field, "B0 5S", FVT_Text, true, {95, 95, 100, 40, 95}, {0, CF_Uncertain, 0, 0, 0},
                        {},      {},      {}};
  // Storing with a threshold of 60 also flags the "5", read at 40. With the "0", flagged already
  // at 95, that makes 2; counting low confidences alone would give 1.
  StorePageReading(pages[0].Get(), {reading}, 60);
  const int64_t id = document->GetId();
  // Finds the document by id each time, since the batch holds several and pointers from before
  // Reopen belong to the closed project. It returns the flags counted character by character
  // beside the document's own count, and the two must agree.
  const auto flagged = [&] {
    Qel::CPtr<IDocument> d;
    for (int i = 0; i < f.batch->GetDocuments()->GetCount(); ++i)
      if (f.batch->GetDocuments()->GetAt(i)->GetId() == id) d = f.batch->GetDocuments()->GetAt(i);
    Qel::CPtr<IText> text = d->GetFieldValue(f.field)->GetTextObject();
    int count = 0;
    for (int i = 0; i < text->GetLength(); ++i)
      if (text->GetCharFlags(i) & CF_Uncertain) ++count;
    return std::pair{count, d->GetUncertainCharCount()};
  };
  EXPECT_EQ(flagged(), std::pair(2, 2));
  f.Reopen();
  EXPECT_EQ(flagged(), std::pair(2, 2));
}

}  // namespace

}  // namespace QV_FILE_NS
