/*
 * Checks how a document definition's fields become export columns and what the exporters then
 * write for them. Mapping entries are stored in an options object, a field mapper first reconciles
 * them with the definition and then assigns each a target, and the writers turn documents into CSV
 * or XML from the result. Most cases share one fixture that owns a project in a fresh folder, so
 * no state passes from one test to another through it. Around that path stand checks of the parts
 * it relies on: the stored form of an entry, date and number formats, reading typed text, and the
 * plan of which profile exports which document.
 */
#include "BatchExport.h"
#include "DataWriters.h"
#include "EngineArchive.h"
#include "EngineDocumentTree.h"
#include "ExportFormats.h"
#include "ExportOptions.h"
#include "FieldMapper.h"
#include "FieldText.h"
#include "Linvo.h"
#include "ProfileExport.h"
#include "QelArchive.h"
#include "QelError.h"
#include "QelFile.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;

namespace {

// Windows language identifier for German. It decides how stored text is read: "1234,5" is a number
// with a decimal comma, and "28.02.2026" puts the day before the month.
constexpr uint16_t kGerman = 0x0407;

// A definition of four fields (a name, an amount, a date and a note) in a project of its own, and documents of it.
struct CMappingFixture {
  // Both registrations come first because the workspace is then created by its class name. The
  // order of the add calls below matters as well: fields without a stored mapping are expected in
  // definition order, as in the preparation test, where Name comes before Amount.
  CMappingFixture() {
    RegisterEngineClasses();
    RegisterExportClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Mapping", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Uses the section a new definition may already have and creates one only if there is none, so
    // the fields land in section 0, where other tests look for them with GetAt(0).
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    const Qel::CPtr<ITemplateNodes> fields = head->GetChildNodes();
    const auto add = [&](const char* fieldName, int dataType) {
      const Qel::CPtr<ITemplateNode> node = fields->CreateNode(TNT_Text, fieldName);
      node->SetRecognitionLanguages({kGerman});
      // Text is left at the node's own default, so only the amount and the date are given a type
      // explicitly.
      if (dataType != FVT_Text) node->SetDataType(dataType);
      return node;
    };
    name = add("Name", FVT_Text);
    amount = add("Amount", FVT_Number);
    due = add("Due", FVT_Date);
    note = add("Note", FVT_Text);
    batch = workspace->GetBatches()->AddNew("Monday");
    // Kept so that a test can close the project and open it again from disk.
    path = workspace->GetPath();
  }
  // Works on whatever project the workspace has open at that time, so a test that closes the
  // project opens it again before the fixture goes.
  ~CMappingFixture() { workspace->CloseProject(); }

  // Takes the values in the order name, amount, due, note. A shorter list is fine:
  // QStringList::value gives an empty string past the end, so {"Smith"} fills the name and leaves
  // three fields empty.
  Qel::CPtr<IDocument> AddDocument(const QStringList& values) {
    const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(QStringLiteral("Doc"));
    document->SetTemplate(definition.Get(), 0, 0);
    const Qel::CPtr<ITemplateNode> nodes[] = {name, amount, due, note};
    // Runs parallel to the nodes above and repeats the types given in the constructor. A field
    // added to the fixture has to be added to both arrays and to the loop's bound.
    const int types[] = {FVT_Text, FVT_Number, FVT_Date, FVT_Text};
    for (int i = 0; i < 4; ++i) document->SetFieldValue(nodes[i]->GetId(), values.value(i), types[i], true, {});
    return document;
  }
  // A mapping entry stores a reference to its field and not the field's name. That is why a
  // renamed field still finds its entry.
  static Qel::CPtr<IPersistentReference> Reference(const Qel::CPtr<ITemplateNode>& node) {
    return Qel::QueryInterface<IPersistentObject>(node)->GetReference();
  }
  // An entry for the field with the stored target and format.
  static void Map(IExportOptions& options, const Qel::CPtr<ITemplateNode>& field, const QString& target,
                  const QString& format = {}, bool excluded = false) {
    // Entries are added at the end, so the order of the calls to Map is the order of the columns
    // that a test expects.
    const Qel::CPtr<IFieldMapping> entry = options.GetFieldMappings()->AddNew();
    entry->SetField(Reference(field).Get());
    entry->SetTarget(Qel::CUnicodeString(target));
    entry->SetFormat(Qel::CUnicodeString(format));
    entry->SetExcluded(excluded);
  }

  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> name, amount, due, note;
  Qel::CPtr<IBatch> batch;
  QString path;
};

// The stored targets joined by "|", "-" for an entry not exported.
QString StoredTargets(IExportOptions& options) {
  QStringList targets;
  const auto list = options.GetFieldMappings();
  for (int i = 0; i < list->GetCount(); ++i)
    targets << (list->GetAt(i)->IsExcluded() ? QStringLiteral("-") : list->GetAt(i)->GetTarget().Q());
  return targets.join(QLatin1Char('|'));
}

}  // namespace

TEST(FieldMapper, TargetsAreRebuiltAgainstASchemaAndForFiles) {
  CMappingFixture f;
  // A database table: a key column found by what its name holds, a text column, a number column, a date column.
  const Export::CSchema schema{
      {"Invoices", 0, {{"InvoiceRecordID", 6, 2}, {"Name", 0, 0}, {"Amount", 1, 0}, {"Due", 2, 0}, {"Note", 0, 0}}}};
  // The expected list may be longer than the stored one: against a database the key column gets an
  // entry of its own in front, so four stored fields give five targets.
  struct CCase {
    const char* what;
    int kind;                                         // options kind
    std::vector<std::pair<QString, QString>> stored;  // field name → stored target
    QStringList expected;                             // stored targets after the rebuild, in list order
  } cases[] = {
      {"file: plain names become new columns, automatic ones are named by the field",
       EK_File,
       {{"Name", "Customer"}, {"Amount", Export::AutoNameMarker}, {"Due", "Due date"}, {"Note", "Remark"}},
       {"Customer<New>", "Amount<Auto>", "Due date<New>", "Remark<New>"}},
      {"file: a column another field took is given up for a name of the field's own",
       EK_File,
       {{"Name", "Value"}, {"Amount", "Value"}, {"Due", "Name"}, {"Note", "Name"}},
       {"Value<New>", "Amount<New>", "Name<New>", "Note<New>"}},
      {"database: the key is found by what its name holds, existing columns are reused, a column another field "
       "took is given up for the field's own",
       EK_Database,
       {{"Name", "Name"}, {"Amount", "Amount"}, {"Due", "Amount"}, {"Note", "Missing"}},
       {"InvoiceRecordID", "Name", "Amount", "Due", "Note<Auto>"}},
      {"database: a column of a type the field does not fit makes the field not exported",
       EK_Database,
       {{"Name", "Amount"}, {"Amount", "Due"}, {"Due", "Due"}, {"Note", "Note"}},
       {"InvoiceRecordID", "-", "-", "Due", "Note"}},
  };
  // In the second file case Name keeps "Value", so Amount, which asks for it too, falls back to
  // "Amount". Due may then take "Name", since the field of that name does not use it, and Note,
  // asking for "Name" last, becomes "Note". Earlier entries win, which makes the list order part
  // of the result.
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    const Qel::CPtr<IExportOptions> options =
        c.kind == EK_File ? Qel::CPtr<IExportOptions>(CreateFileExportOptions())
                          : Qel::CreateObject<IExportOptions>("Pellomar7Controller.DatabaseExportOptions");
    // Every entry gets a date format, whatever its field's type, so that the check further down
    // can see it removed where the target column is typed.
    for (const auto& [field, target] : c.stored)
      CMappingFixture::Map(*options, f.definition->GetTemplateNodes()->FindByName(Qel::CUnicodeString(field)), target,
                           "%d.%m.%Y");
    Export::CFieldMapper mapper(f.definition.Get(), *options);
    // Preparing comes before rebuilding: it brings the entries in line with the definition, and
    // the rebuild then gives one target for each entry of that list.
    mapper.PrepareFieldMappings();
    const auto targets = mapper.RebuildTargets("Invoices", schema);
    EXPECT_EQ(StoredTargets(*options).toStdString(), c.expected.join('|').toStdString());
    // Stops the case on a mismatch, because the loop below uses an entry's position as the index
    // into the targets.
    ASSERT_EQ(targets.size(), size_t(c.expected.size()));
    // A typed column takes the value as it is: the text format goes.
    for (int i = 0; i < options->GetFieldMappings()->GetCount(); ++i) {
      // Column type 0 is text in the schema above, and a text column may keep its format. The
      // number, date and key columns have other types.
      if (targets[size_t(i)].columnType == 0) continue;
      EXPECT_TRUE(options->GetFieldMappings()->GetAt(i)->GetFormat().IsEmpty()) << i;
    }
    // Every column is given once.
    QSet<QString> columns;
    // Entries that are not exported are skipped, as they take no column and so cannot collide with
    // another.
    for (const auto& target : targets) {
      if (!target.Exported()) continue;
      EXPECT_FALSE(columns.contains(target.column)) << target.column.toStdString();
      columns.insert(target.column);
    }
  }
}

TEST(FieldMapper, PreparingKeepsTheUsersOrderDropsFieldsGoneAndAddsNewOnesAutomaticallyNamed) {
  CMappingFixture f;
  // Only note and due are mapped here, in the reverse of their order in the definition. Name and
  // Amount have no entry, so preparing has to add them behind the user's own.
  const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
  options->SetFileFormat(DFF_Xml);
  CMappingFixture::Map(*options, f.note, "Remark");
  CMappingFixture::Map(*options, f.due, "When", "%Y", true);
  // A field deleted since, and a field given twice.
  const Qel::CPtr<ITemplateNode> gone =
      f.definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Gone");
  // Mapped while the node still exists, since the reference is taken from the live node. The
  // deletion below then leaves an entry whose field is gone.
  CMappingFixture::Map(*options, gone, "Gone");
  // The second entry for the same field is the one dropped: the expected list keeps "Remark" and
  // has no "Again".
  CMappingFixture::Map(*options, f.note, "Again");
  f.definition->GetTemplateNodes()->DeleteNodes({gone});
  // Renamed before the mapper runs, so the automatic name must come from the field's present name:
  // "Customer name/short" gives "Customer_name_short".
  f.name->SetName("Customer name/short");
  Export::CFieldMapper mapper(f.definition.Get(), *options);
  mapper.PrepareFieldMappings();
  // A file has no existing tables or columns to match, hence the empty table name and the empty
  // schema.
  mapper.RebuildTargets({}, {});
  // XML takes no blank or slash in a name.
  EXPECT_EQ(StoredTargets(*options).toStdString(), "Remark<New>|-|Customer_name_short<Auto>|Amount<Auto>");
  // Stored and read back: the kind and the not-exported flag travel with the entries; an exported field's entry
  // is written as before.
  const auto copy = Qel::CheckedCast<IFileExportOptions>(Qel::DuplicateObject(*options));
  EXPECT_EQ(StoredTargets(*copy), StoredTargets(*options));
  // The entry at index 1 is the excluded due date. Its format outlasts both the rebuild and the
  // copy, so the user finds it again on including the field later.
  EXPECT_EQ(copy->GetFieldMappings()->GetAt(1)->GetFormat().Q(), "%Y");
}

// Groups' tables: each field goes into the table of its nearest group that has one, else the definition's; a group
// not exported (or under one) leaves its fields without a table; a table is written by one group only, never the
// definition's; a data file keeps no group's table.
TEST(FieldMapper, EachFieldGoesIntoItsNearestGroupsTableAndATableIsWrittenByOneGroupOnly) {
  CMappingFixture f;
  const Qel::CPtr<ITemplateNodes> head = f.definition->GetTemplateNodes()->GetAt(0)->GetChildNodes();
  // Parts lies inside Address, while Items stands beside it. Part can therefore inherit a table or
  // an exclusion from two levels, Street from one, and Article from Items alone.
  const Qel::CPtr<ITemplateNode> address = head->CreateNode(TNT_Group, "Address");
  const Qel::CPtr<ITemplateNode> street = address->GetChildNodes()->CreateNode(TNT_Text, "Street");
  const Qel::CPtr<ITemplateNode> parts = address->GetChildNodes()->CreateNode(TNT_Table, "Parts");
  const Qel::CPtr<ITemplateNode> part = parts->GetChildNodes()->CreateNode(TNT_Text, "Part");
  const Qel::CPtr<ITemplateNode> items = head->CreateNode(TNT_Table, "Items");
  const Qel::CPtr<ITemplateNode> article = items->GetChildNodes()->CreateNode(TNT_Text, "Article");
  const Export::CSchema schema{{"Invoices", 0, {{"RecordID", 1, 1}}}, {"Lines", 0, {{"Article", 0, 1}}}};
  // The expected list has two sections: always three tables, for Street, Part and Article, and
  // then one stored name for each group in the case, in the order the case lists them.
  struct CCase {
    const char* what;
    std::vector<std::tuple<Qel::CPtr<ITemplateNode>, QString, bool>> groups;  // group, stored table, excluded
    QStringList expected;  // tables of Street, Part, Article ("-": none), then the groups' stored names
  } cases[] = {
      {"no group has a table: every field in the definition's", {}, {"Invoices", "Invoices", "Invoices"}},
      {"a table of the database, and a group that stays in the table above",
       {{items, "Lines", false}, {parts, "", false}},
       {"Invoices", "Invoices", "Lines", "Lines", ""}},
      {"a group not exported takes the table of a group below it along",
       {{address, "", true}, {parts, "Parts<New>", false}},
       {"-", "-", "Invoices", "", "Parts<New>"}},
      {"never the definition's table, and a table another group took (without case) is given up",
       {{items, "Invoices", false}, {address, "T", false}, {parts, "t", false}},
       {"T", "Parts", "Items", "Items<Auto>", "T<New>", "Parts<Auto>"}},
      {"an automatic table, and a table below it",
       {{address, Export::AutoNameMarker, false}, {parts, "Lines", false}},
       {"Address", "Lines", "Invoices", "Address<Auto>", "Lines"}},
  };
  // In the fourth case Items asks for "Invoices", the definition's own table, and gets an
  // automatic name. Address keeps "T" as a new table, and Parts, asking for "t", counts as a
  // duplicate of it and becomes "Parts<Auto>".
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    const auto options = Qel::CreateObject<IExportOptions>("Pellomar7Controller.DatabaseExportOptions");
    Export::CFieldMapper mapper(f.definition.Get(), *options);
    // Prepared once before the groups' entries are fetched and changed, and once more afterwards,
    // so that the rebuild works on a list that matches the changed settings.
    mapper.PrepareFieldMappings();
    for (const auto& [group, table, excluded] : c.groups) {
      mapper.GroupEntry(group.Get())->SetTarget(Qel::CUnicodeString(table));
      mapper.GroupEntry(group.Get())->SetExcluded(excluded);
    }
    mapper.PrepareFieldMappings();
    const auto targets = mapper.RebuildTargets("Invoices", schema);
    const auto list = options->GetFieldMappings();
    QStringList tables;
    // Looks up each field's position in the list, because targets are indexed by entry. The kind
    // is tested first, since the list also holds entries for keys and groups, and FieldOf is
    // tested for null before its identifier is read.
    for (const auto& field : {street, part, article})
      for (int i = 0; i < list->GetCount(); ++i)
        if (list->GetAt(i)->GetKind() == FMK_Field && mapper.FieldOf(*list->GetAt(i)) &&
            mapper.FieldOf(*list->GetAt(i))->GetId() == field->GetId())
          tables << (targets[size_t(i)].Exported() ? targets[size_t(i)].table : QStringLiteral("-"));
    for (const auto& [group, table, excluded] : c.groups)
      tables << list->GetAt(mapper.FindGroupEntry(group->GetId()))->GetTarget().Q();
    EXPECT_EQ(tables, c.expected);
  }
  // A data file has one table: a group's entry is dropped when the mapping is prepared.
  const Qel::CPtr<IFileExportOptions> file = CreateFileExportOptions();
  const Qel::CPtr<IFieldMapping> entry = file->GetFieldMappings()->AddNew();
  // This kind makes the entry one for a group and not for a field, which is what preparing a
  // file's mapping has to remove.
  entry->SetKind(FMK_ForeignKey);
  entry->SetField(CMappingFixture::Reference(items).Get());
  entry->SetTarget("Lines");
  Export::CFieldMapper fileMapper(f.definition.Get(), *file);
  fileMapper.PrepareFieldMappings();
  for (int i = 0; i < file->GetFieldMappings()->GetCount(); ++i)
    EXPECT_EQ(file->GetFieldMappings()->GetAt(i)->GetKind(), FMK_Field);
}

// Writes the stored form of an entry by hand and loads it. Of the nine combinations five load:
// version 1 with each of the three kinds, as it stores none, and version 2 with kinds 0 and 4.
// Kind 7 in version 2 and everything in version 3 must throw.
TEST(FieldMapper, StoredEntriesOfAnUnknownKindOrVersionAreDamage) {
  RegisterEngineClasses();
  RegisterExportClasses();
  for (int32_t version : {1, 2, 3}) {
    for (int32_t kind : {0, 4, 7}) {
      SCOPED_TRACE(QStringLiteral("version %1 kind %2").arg(version).arg(kind).toStdString());
      Qel::CMemoryFile out;
      {
        Qel::CArchive archive(&out, Qel::CArchive::store);
        int32_t v = version;
        Exchange(archive, v);
        // No field reference follows in the stream when this is false, so the target comes next.
        // The order of the calls here has to match the order in which the entry reads.
        bool hasField = false;
        ExchangeBool(archive, hasField);
        Qel::CUnicodeString target("Column"), format;
        Exchange(archive, target);
        Exchange(archive, format);
        // Kind and exclusion exist from version 2 on. Writing them for version 1 would put bytes
        // behind the entry that its reader does not expect.
        if (version >= 2) {
          int32_t k = kind;
          // Set to true so that a loaded version 2 entry differs from a version 1 entry, which is
          // expected to come back as not excluded.
          bool excluded = true;
          Exchange(archive, k);
          ExchangeBool(archive, excluded);
        }
        // Closed, and its scope ended, before the file's data is taken below, so that nothing is
        // still waiting in the archive.
        archive.Close();
      }
      const auto entry = Qel::CreateObject<IFieldMapping>("Pellomar7Controller.FieldMapping");
      Qel::CMemoryFile in(out.GetData());
      Qel::CArchive archive(&in, Qel::CArchive::load);
      const bool good = version == 1 || (version == 2 && kind != 7);
      if (good) {
        entry->Serialize(archive);
        // Version 1 reads as kind 0 even when the loop's kind is 4 or 7, since that number was not
        // written.
        EXPECT_EQ(entry->GetKind(), version == 1 ? 0 : kind);
        EXPECT_EQ(entry->IsExcluded(), version == 2);
      } else {
        EXPECT_THROW(entry->Serialize(archive), Qel::CException);
      }
    }
  }
}

TEST(ExportFormats, DateAndNumberFormatsRoundTripThroughTheirPartsAndWriteValues) {
  // The parts are, in order: the sequence of day, month and year (0 day first, 1 month first, 2
  // year-month-day, 3 year-day-month), whether the year has four digits, the date separator, the
  // time (0 none, 1 hours and minutes, 2 with seconds) and the time separator. Without a time the
  // last part is ":", so splitting and building stay exact inverses.
  struct CDateCase {
    QString format;
    Export::CDateFormatParts parts;
  } dates[] = {
      {"%Y-%m-%d %#H.%M", {2, true, "-", 1, "."}},
      {"%d.%m.%y %#H:%M:%S", {0, false, ".", 2, ":"}},
      {"%m/%d/%Y", {1, true, "/", 0, ":"}},
      {"%y.%d.%m", {3, false, ".", 0, ":"}},
  };
  for (const CDateCase& c : dates) {
    SCOPED_TRACE(c.format.toStdString());
    EXPECT_EQ(Export::SplitDateFormat(c.format), c.parts);
    EXPECT_EQ(Export::BuildDateFormat(c.parts), c.format);
    EXPECT_TRUE(Export::IsDateExportFormat(c.format));
  }
  // Day, month and hour have one digit each, so the "#" flag shows: "%d" gives 07 and "%#d" gives
  // 7. The day of the year is 31 + 28 + 7 = 66.
  const QDateTime when(QDate(2026, 3, 7), QTime(9, 5, 4));
  EXPECT_EQ(Export::FormatDateValue("%Y-%m-%d %#H.%M", when), "2026-03-07 9.05");
  EXPECT_EQ(Export::FormatDateValue("%#d.%#m.%y", when), "7.3.26");
  EXPECT_EQ(Export::FormatDateValue("%d %B %Y, %A, day %#j", when), "07 March 2026, Saturday, day 66");
  // No day, an unknown code, a lone percent sign: no date format.
  for (const char* bad : {"%m.%Y", "%d.%m.%Q", "%d.%m.%Y %", "%d.%m.%y%#"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(Export::IsDateExportFormat(bad));
    EXPECT_FALSE(Export::FormatDateValue(bad, when));
  }
  // A format is a separator followed by the number of decimals. The separator may be longer than
  // one character: "; 2" writes "0; 00" for -0.001, and the minus sign goes because the value
  // rounds to zero. 2.5 without decimals gives 3, so a half is rounded up here. A currency takes
  // four decimals but not five, and a format without a separator, or without a digit count, is
  // refused.
  struct CNumberCase {
    QString format;
    double value;
    bool currency;
    std::optional<QString> text;
  } numbers[] = {
      {",3", 1234.5, false, "1234,500"}, {".0", 2.5, false, "3"},     {"; 2", -0.001, false, "0; 00"},
      {",5", 1.0, true, std::nullopt},   {",4", 1.0, true, "1,0000"}, {"3", 1.0, false, std::nullopt},
      {",x", 1.0, false, std::nullopt},
  };
  for (const CNumberCase& c : numbers) {
    SCOPED_TRACE(c.format.toStdString());
    const bool valid = Export::IsNumberExportFormat(c.format, c.currency);
    EXPECT_EQ(valid, c.text.has_value());
    // An invalid format is not passed on to the formatter; for it the case only checks the
    // refusal.
    if (valid) {
      EXPECT_EQ(Export::FormatNumberValue(c.format, c.value), c.text);
    }
  }
}

TEST(MappedExport, ACsvReadsBackColumnByColumnInTheMappingsOrderNamesAndFormats) {
  CMappingFixture f;
  f.AddDocument({"Smith", "1234,5", "28.02.2026", "first"});
  f.AddDocument({"Dupont", "7", "01.03.2026", ""});
  // Not a number: written as it stands.
  f.AddDocument({"Meyer", "n/a", "", "third"});
  const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
  options->SetFileFormat(DFF_Csv);
  options->SetCellSeparator(";");
  options->SetEncodingType(EET_Unicode);
  options->SetUnicodeForm(EUF_Utf8);
  // The mapping's order differs from the definition's on purpose: due, note, amount. Name is
  // excluded, so four entries give three columns.
  CMappingFixture::Map(*options, f.due, "Date due", "%Y-%m-%d");
  CMappingFixture::Map(*options, f.note, Export::AutoNameMarker);
  CMappingFixture::Map(*options, f.amount, "Total", ".2");
  CMappingFixture::Map(*options, f.name, "Customer", {}, true);
  // Works out the columns without writing the result back: the targets below still lack the
  // "<New>" that a rebuild would add to "Date due".
  const std::vector<Export::CExportColumn> columns = Export::MappedColumns(*options, f.definition.Get());
  // The stored options are not changed by the run.
  EXPECT_EQ(StoredTargets(*options).toStdString(), "Date due|<Auto>|Total|-");
  const QString folder = QvTest::NewTempDir();
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < f.batch->GetDocuments()->GetCount(); ++i) documents.Add(f.batch->GetDocuments()->GetAt(i));
  const QString file = Export::ExportDocumentData(*options, *f.batch, documents, columns, folder + "/out.csv");
  QFile read(file);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(read.readAll()).split("\r\n", Qt::SkipEmptyParts);
  // One header line and three documents. The lines are indexed below, so a wrong count ends the
  // test here.
  ASSERT_EQ(lines.size(), 4);
  // "1234,5" is read as the German 1234.5 and written with ".2" as 1234.50, and "7" becomes 7.00.
  // An empty date or note stays an empty cell, so the columns after it do not shift.
  const std::vector<QStringList> expected{{"Date due", "Note", "Total"},
                                          {"2026-02-28", "first", "1234.50"},
                                          {"2026-03-01", "", "7.00"},
                                          {"", "third", "n/a"}};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(lines[i].split(';'), expected[size_t(i)]) << i;
  // Marked only once the file is there, as the project file keeps it.
  f.workspace->CloseProject();
  // The documents are fetched anew from the reopened project, so the flag checked is the one read
  // from disk and not one left in memory.
  f.workspace->OpenProject(f.path);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(i)->IsExported());

  // Every field left out: nothing to write, refused before a file is made.
  const Qel::CPtr<IFileExportOptions> none = CreateFileExportOptions();
  // The definition held until now belongs to the project that was closed, so it is replaced before
  // its fields are looked up by name.
  f.definition = f.workspace->GetDocumentDefinitions()->GetAt(0);
  for (const char* fieldName : {"Name", "Amount", "Due", "Note"})
    CMappingFixture::Map(*none, f.definition->GetTemplateNodes()->FindByName(fieldName), "x", {}, true);
  EXPECT_THROW(Export::MappedColumns(*none, f.definition.Get()), Qel::CException);
}

// An export reads each field's data type and language once for the run: two date fields of one definition in
// other languages and formats are each read in their own, and a change of the definition between two runs is what
// the second run writes.
TEST(MappedExport, EachFieldIsReadInItsOwnTypeAndLanguageAndAChangedDefinitionCountsInTheNextRun) {
  CMappingFixture f;
  const Qel::CPtr<ITemplateNode> shipped =
      f.definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Shipped");
  // Language identifier for American English: month first, with slashes. Due stays German, so the
  // two date fields need different readings of the same kind of text.
  shipped->SetRecognitionLanguages({0x0409});
  shipped->SetDataType(FVT_Date);
  for (const auto& [due, sent] : {std::pair<QString, QString>{"28.02.2026", "2/27/2026"},
                                  {"01.03.2026", "28.02.2026"},
                                  {"1.3.2026", "3/1/2026"}}) {
    const Qel::CPtr<IDocument> document = f.AddDocument({"Smith", "1234,5", due, "note"});
    // AddDocument fills only the fixture's four fields, so the fifth is set here.
    document->SetFieldValue(shipped->GetId(), sent, FVT_Date, true, {});
  }
  const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
  options->SetFileFormat(DFF_Csv);
  options->SetCellSeparator(";");
  options->SetEncodingType(EET_Unicode);
  options->SetUnicodeForm(EUF_Utf8);
  CMappingFixture::Map(*options, f.due, "Due", "%Y-%m-%d");
  CMappingFixture::Map(*options, shipped, "Shipped", "%d/%m/%Y");
  CMappingFixture::Map(*options, f.amount, "Total", ".2");
  CMappingFixture::Map(*options, f.name, "Customer", {}, true);
  CMappingFixture::Map(*options, f.note, "Note", {}, true);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < f.batch->GetDocuments()->GetCount(); ++i) documents.Add(f.batch->GetDocuments()->GetAt(i));
  // Asks for the mapped columns on every call, which is how a change of the definition reaches the
  // next run. Each run writes into a new folder, so no earlier file is in the way. The open is
  // checked with EXPECT because ASSERT returns without a value and cannot be used in a lambda that
  // returns one.
  const auto run = [&] {
    const QString file =
        Export::ExportDocumentData(*options, *f.batch, documents, Export::MappedColumns(*options, f.definition.Get()),
                                   QvTest::NewTempDir() + "/out.csv");
    QFile read(file);
    EXPECT_TRUE(read.open(QIODevice::ReadOnly));
    return QString::fromUtf8(read.readAll()).split("\r\n", Qt::SkipEmptyParts);
  };
  // A German date is no American one and the other way round: each is written as it stands in the other field.
  // A German day and month may go without their leading zeros.
  EXPECT_EQ(run(), (QStringList{"Due;Shipped;Total", "2026-02-28;27/02/2026;1234.50", "2026-03-01;28.02.2026;1234.50",
                                "2026-03-01;01/03/2026;1234.50"}));
  // Only the definition changes; the documents keep their text. Read as German, "28.02.2026" is
  // now a date and becomes 28/02/2026, while "2/27/2026" and "3/1/2026" stay as they stand. As
  // text, the amount also stays "1234,5", although its entry still has the number format ".2".
  shipped->SetRecognitionLanguages({kGerman});
  f.amount->SetDataType(FVT_Text);
  EXPECT_EQ(run(), (QStringList{"Due;Shipped;Total", "2026-02-28;2/27/2026;1234,5", "2026-03-01;28/02/2026;1234,5",
                                "2026-03-01;3/1/2026;1234,5"}));
}

// A date is read with the first of its pictures that takes it; a picture that cannot hold as many digits as the
// text has is not tried, and that leaves every answer as trying it gives.
TEST(TypedValueReading, SkippingPicturesTooShortForTheTextReadsEveryDateAsTryingThemAll) {
  const CFieldDataType type = CFieldDataType::Defaults(FVT_Date);
  // Chosen around the digit counts on which skipping depends: days and months of one, two and
  // three digits, years of two, four and five, dates without separators, month names, a trailing
  // time, surrounding blanks and an empty text.
  const QStringList texts{"1.3.2026",
                          "01.03.26",
                          "1.3.26",
                          "1/3/2026",
                          "12/31/99",
                          "12/31/1999",
                          "2026-03-01",
                          "31.12.2026 10:00",
                          "1.3.20261",
                          "010326",
                          "01032026",
                          "3 mars 2026",
                          "1. März 2026",
                          "Sonntag, 1. März 2026",
                          "Sunday, March 1, 2026",
                          "2026/3/1",
                          "26/3/1",
                          "1-3-2026",
                          "",
                          " 7.7.2027 ",
                          "99.99.9999",
                          "0.0.0",
                          "01.03.20261",
                          "12/31/19999",
                          "001.03.2026",
                          "01.003.2026",
                          "2026-003-01"};
  // German, American English, French, Japanese and British English, which differ in the order of
  // the parts, the separators and the names of months.
  for (const uint16_t language :
       {uint16_t(0x0407), uint16_t(0x0409), uint16_t(0x040C), uint16_t(0x0411), uint16_t(0x0809)}) {
    const QLocale locale = Linvo::Languages::GetLocale(language);
    const CDatePictures pictures = DatePicturesOf(type, locale);
    for (const QString& text : texts) {
      // The reference answer, found the slow way: every picture is tried in turn and the first
      // valid result counts. The order matters, since a short numeric date can suit more than one
      // picture.
      QDateTime expected;
      for (const QString& picture : pictures.pictures) {
        if (picture.isEmpty()) continue;
        expected = locale.toDateTime(text.trimmed(), picture);
        if (expected.isValid()) break;
      }
      if (text.trimmed().isEmpty()) expected = {};
      const CParsedValue parsed = ParseValue(text, type, locale, QDate::currentDate(), &pictures);
      EXPECT_EQ(parsed.date, expected) << locale.name().toStdString() << " " << text.toStdString();
      // Once more without handing in the pictures, so reading with a prepared set and reading
      // without one must agree.
      EXPECT_EQ(ParseValue(text, type, locale).date, expected)
          << locale.name().toStdString() << " " << text.toStdString();
    }
  }
}

TEST(MappedExport, XmlFlagsLeaveOutEmptyFieldsIndentationAndTheDeclarationAndAddAByteOrderMark) {
  RegisterEngineClasses();
  RegisterExportClasses();
  // Two rows of two cells with one empty cell each, which makes four fields in all and two that
  // have a value.
  class CRows : public Export::IExportRowSource {
  public:
    QStringList GetColumns() const override { return {"A", "B"}; }
    int GetRowCount() const override { return 2; }
    QStringList GetRow(int index) const override { return index == 0 ? QStringList{"x", ""} : QStringList{"", "y"}; }
  } rows;
  // Flag 1 leaves out empty fields and 8 adds the byte order mark. Flags 2 and 4 are used together
  // and between them remove the declaration and the indentation.
  struct CCase {
    int flags;
    bool bom, declaration, indented, empties;
  } cases[] = {{0, false, true, true, true},
               {1, false, true, true, false},
               {2 | 4, false, false, false, true},
               {8, true, true, true, true},
               {1 | 2 | 4 | 8, true, false, false, false}};
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.flags);
    const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
    options->SetFileFormat(DFF_Xml);
    options->SetEncodingType(EET_Unicode);
    options->SetUnicodeForm(EUF_Utf8);
    options->SetXmlFlags(c.flags);
    const QString path = QvTest::NewTempDir() + "/out.xml";
    Export::WriteDataFile(*options, rows, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    EXPECT_EQ(bytes.startsWith("\xEF\xBB\xBF"), c.bom);
    EXPECT_EQ(bytes.contains("<?xml"), c.declaration);
    EXPECT_EQ(bytes.contains("\n    <Document"), c.indented);
    EXPECT_EQ(bytes.count("<Field"), c.empties ? 4 : 2);
    // What was written is read back when the next export appends to it.
    options->SetExistingFileAction(EFA_Append);
    Export::WriteDataFile(*options, rows, path);
    file.close();
    // Opened again to read from the start, since the first read left the position at the end of
    // the shorter file.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().count("<Document"), 4);
  }
}

// What an export with the batch's settings runs: a definition's enabled profiles, each over the documents its
// allowed documents take (these documents are not recognised: erroneous); a definition without profiles takes the
// type's data settings; documents of no definition the type's unrecognised-documents settings, and none when
// those are off (the documents are then left, for the run to name).
TEST(ProfileExportPlan, EachDefinitionsEnabledProfilesTakeWhatTheyAllowAndTheTypesSettingsTheRest) {
  CMappingFixture f;
  const Qel::CPtr<IDocument> first = f.AddDocument({"Smith"});
  const Qel::CPtr<IDocument> second = f.AddDocument({"Dupont"});
  // Has no profiles, so its document falls to the type's data settings. The document named Loose
  // gets no definition at all and falls to the unrecognised settings.
  const Qel::CPtr<IDocumentTemplate> other = f.workspace->GetDocumentDefinitions()->AddNew("Receipt");
  const Qel::CPtr<IDocument> receipt = f.batch->GetDocuments()->AddNew(QStringLiteral("Receipt"));
  receipt->SetTemplate(other.Get(), 0, 0);
  const Qel::CPtr<IDocument> loose = f.batch->GetDocuments()->AddNew(QStringLiteral("Loose"));
  // The expected plan depends on this: both documents count as erroneous, so the profile that
  // allows only correct ones must be missing from it.
  ASSERT_TRUE(Export::IsErroneousForExport(*first));
  // Allowed documents: 0 takes the correct ones, 1 the erroneous ones and 2 both.
  const auto profile = [&](const char* name, int allowed, bool enabled) {
    const Qel::CPtr<IFileExportOptions> options = CreateFileExportOptions();
    options->SetName(name);
    options->SetAllowedDocuments(allowed);
    options->SetEnabled(enabled);
    return options;
  };
  // Inserting at -1 appends, so the profiles run in the order given here. "off" would take both
  // documents but is disabled.
  for (const auto& p :
       {profile("correct", 0, true), profile("erroneous", 1, true), profile("both", 2, true), profile("off", 2, false)})
    f.definition->GetExportProfiles()->Insert(-1, p.Get());
  const Qel::CPtr<IFileExportOptions> typeData = profile("type data", 2, true);
  const Qel::CPtr<IFileExportOptions> unrecognised = profile("unrecognised", 2, true);
  const Qel::CArray<Qel::CPtr<IDocument>> documents{first, second, receipt, loose};
  // Writes each run as "profile:document,document". The fixture names its documents "Doc", so the
  // two invoices show as "Doc,Doc".
  const auto names = [](const Export::CBatchSettingsPlan& plan) {
    QStringList runs;
    for (const Export::CProfileRun& run : plan.runs) {
      QStringList of;
      for (const auto& document : run.documents) of << document->GetName().Q();
      runs << run.profile->GetName().Q() + ":" + of.join(',');
    }
    return runs.join(' ');
  };
  Export::CBatchSettingsPlan plan = Export::PlanBatchSettingsExport(documents, typeData.Get(), unrecognised.Get());
  EXPECT_EQ(names(plan).toStdString(), "erroneous:Doc,Doc both:Doc,Doc type data:Receipt unrecognised:Loose");
  EXPECT_TRUE(plan.left.IsEmpty());
  // A run for a definition carries that definition, while the run for unrecognised documents has
  // none, so code that uses a run has to allow for a null here.
  EXPECT_EQ(plan.runs[2].definition->GetId(), other->GetId());
  EXPECT_FALSE(plan.runs[3].definition);
  // The type's settings off, or none: what they would take is left.
  unrecognised->SetEnabled(false);
  // Covers both ways of having no settings: a null pointer for the type's data and a disabled
  // object for the unrecognised documents. The definition's own profiles run as before.
  plan = Export::PlanBatchSettingsExport(documents, nullptr, unrecognised.Get());
  EXPECT_EQ(names(plan).toStdString(), "erroneous:Doc,Doc both:Doc,Doc");
  // The size is asserted before the elements are read by index. The documents left over keep the
  // order in which they were given.
  ASSERT_EQ(plan.left.GetSize(), 2u);
  EXPECT_EQ(plan.left[0]->GetName().Q(), "Receipt");
  EXPECT_EQ(plan.left[1]->GetName().Q(), "Loose");
}

}  // namespace QV_FILE_NS
