#include "AllowedValuesSource.h"
#include "BatchExport.h"
#include "DatabaseExport.h"
#include "Exporters.h"
#include "EngineDocumentTree.h"
#include "EngineExport.h"
#include "EngineRules.h"
#include "ExportOptions.h"
#include "FieldMapper.h"
#include "QelError.h"
#include "ScriptExport.h"
#include "TestSupport.h"
#include "ExportTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QImage>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using ExportTest::ErrorText;

using namespace FormsController;

namespace {

// A definition of four text fields in a project file of its own, and numbered documents of it.
struct CDatabaseFixture {
  explicit CDatabaseFixture(const char* definitionName = "Invoice") {
    RegisterEngineClasses();
    RegisterExportClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Database", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew(definitionName);
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    for (const char* fieldName : {"Name", "Amount", "City", "Note"})
      fields.push_back(head->GetChildNodes()->CreateNode(TNT_Text, fieldName));
    batch = workspace->GetBatches()->AddNew("Monday");
    path = workspace->GetPath();
  }
  ~CDatabaseFixture() { workspace->CloseProject(); }

  // Documents "Doc 1" ... "Doc n"; document i holds "Name i", "i.50", a city with a quote and an empty note.
  Qel::CArray<Qel::CPtr<IDocument>> AddDocuments(int count) {
    Qel::CArray<Qel::CPtr<IDocument>> documents;
    for (int i = 1; i <= count; ++i) {
      const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(QStringLiteral("Doc %1").arg(i));
      document->SetTemplate(definition.Get(), 0, 0);
      const QStringList values{QStringLiteral("Name %1").arg(i), QStringLiteral("%1.50").arg(i),
                               QStringLiteral("O'Hara \"%1\"; DROP TABLE x").arg(i), QString()};
      for (size_t f = 0; f < fields.size(); ++f)
        document->SetFieldValue(fields[f]->GetId(), values[int(f)], FVT_Text, true, {});
      documents.Add(document);
    }
    return documents;
  }

  // Opens the project again (closed), its batch and definition anew.
  void Reopen() {
    workspace->OpenProject(path);
    batch = workspace->GetBatches()->GetAt(0);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }

  // Whether each document of the batch, read again from the project file, is marked exported.
  std::vector<bool> MarksAfterReopening() {
    workspace->CloseProject();
    Reopen();
    std::vector<bool> marks;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i)
      marks.push_back(batch->GetDocuments()->GetAt(i)->IsExported());
    return marks;
  }

  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  std::vector<Qel::CPtr<ITemplateNode>> fields;
  Qel::CPtr<IBatch> batch;
  QString path;
};

Qel::CPtr<IDatabaseExportOptions> DatabaseOptions(const QString& connection, const QString& schema = {}) {
  const auto options = Qel::CreateObject<IDatabaseExportOptions>("Pellomar7Controller.DatabaseExportOptions");
  options->SetConnectionString(Qel::CUnicodeString(connection));
  options->SetSchema(Qel::CUnicodeString(schema));
  return options;
}

// A second connection of the test's own, to look at what the export wrote.
class CLook {
public:
  CLook(const QString& driver, const QString& database) {
    static int counter = 0;
    m_name = QStringLiteral("qv-test-look-%1").arg(++counter);
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, m_name);
    db.setDatabaseName(database);
    if (driver == QLatin1String("QPSQL")) {
      db.setHostName(qEnvironmentVariable("PGHOST"));
      db.setPort(qEnvironmentVariable("PGPORT", QStringLiteral("5432")).toInt());
      db.setUserName(qEnvironmentVariable("PGUSER"));
      db.setPassword(qEnvironmentVariable("PGPASSWORD"));
    }
    EXPECT_TRUE(db.open()) << db.lastError().text().toStdString();
  }
  ~CLook() {
    QSqlDatabase::database(m_name, false).close();
    QSqlDatabase::removeDatabase(m_name);
  }
  void Exec(const QString& sql) {
    QSqlQuery q(QSqlDatabase::database(m_name));
    ASSERT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
  }
  // The names of the table's columns in their order.
  QStringList Columns(const QString& table) {
    QSqlQuery q(QSqlDatabase::database(m_name));
    EXPECT_TRUE(q.exec("SELECT * FROM " + table + " WHERE 1 = 0")) << q.lastError().text().toStdString();
    QStringList names;
    for (int i = 0; i < q.record().count(); ++i) names << q.record().fieldName(i);
    return names;
  }
  // The names of the table's columns as the database keeps them (the driver's record drops their quotes).
  QStringList ColumnNames(const QString& schema, const QString& table) {
    QSqlQuery q(QSqlDatabase::database(m_name));
    const bool sqlite = QSqlDatabase::database(m_name).driverName() == QLatin1String("QSQLITE");
    q.prepare(sqlite ? QStringLiteral("SELECT name FROM pragma_table_info(?) ORDER BY cid")
                     : QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_name = ? AND "
                                      "table_schema = ? ORDER BY ordinal_position"));
    q.addBindValue(table);
    if (!sqlite) q.addBindValue(schema);
    EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
    QStringList names;
    while (q.next()) names << q.value(0).toString();
    return names;
  }
  std::vector<QStringList> Rows(const QString& sql) {
    std::vector<QStringList> rows;
    QSqlQuery q(QSqlDatabase::database(m_name));
    EXPECT_TRUE(q.exec(sql)) << sql.toStdString() << ": " << q.lastError().text().toStdString();
    while (q.next()) {
      QStringList row;
      for (int i = 0; i < q.record().count(); ++i)
        row << (q.value(i).isNull() ? QStringLiteral("<null>") : q.value(i).toString());
      rows.push_back(row);
    }
    return rows;
  }

private:
  QString m_name;
};

// A document's key in the table: its identity in export targets.
qlonglong KeyOf(const Qel::CPtr<IDocument>& document) {
  return ReadExportIdentities(document->GetBatch().Get(), {document}).at(0).number;
}

// Rows in the order of their first columns read as numbers (and then their second), as a query ordered by the
// table's keys gives them.
std::vector<QStringList> ByKeys(std::vector<QStringList> rows) {
  std::sort(rows.begin(), rows.end(), [](const QStringList& a, const QStringList& b) {
    const qlonglong a0 = a.value(0).toLongLong(), b0 = b.value(0).toLongLong();
    return a0 != b0 ? a0 < b0 : a.value(1).toLongLong() < b.value(1).toLongLong();
  });
  return rows;
}

// What the export should have written: per document its key and its four values as the export reads them, in the
// order of the keys.
std::vector<QStringList> ExpectedRows(const Qel::CArray<Qel::CPtr<IDocument>>& documents,
                                      const std::vector<Qel::CPtr<ITemplateNode>>& fields) {
  std::vector<QStringList> rows;
  for (const auto& document : documents) {
    QStringList row{QString::number(KeyOf(document))};
    for (const auto& field : fields) row << Export::ExportedFieldText(*document, field->GetId());
    rows.push_back(row);
  }
  return ByKeys(rows);
}

// The export of a hundred documents read back row by row, a failure at document 57 that leaves no row and no
// mark, and a preparation that only adds. Run on SQLite here and on PostgreSQL inside a throw-away cluster.
void ExportIntoDatabase(const QString& driver, const QString& connection, const QString& database,
                        const QString& schema) {
  CDatabaseFixture f;
  const auto options = DatabaseOptions(connection, schema);
  const QString table = schema.isEmpty() || schema == QLatin1String("main")
                            ? QStringLiteral("\"Invoice\"")
                            : QStringLiteral("\"%1\".\"Invoice\"").arg(schema);
  CLook look(driver, database);

  // Preparing makes the table; preparing again after a field was added adds its column and changes nothing else.
  Export::CPreparedDatabase prepared = Export::PrepareExportDatabase(*options, f.definition.Get());
  EXPECT_TRUE(prepared.createdTable);
  look.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN \"Kept\" TEXT").arg(table));
  look.Exec(QStringLiteral("INSERT INTO %1 (\"RecordID\", \"Kept\") VALUES (-1, 'older row')").arg(table));
  f.fields.push_back(f.definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->CreateNode(TNT_Text, "Extra"));
  prepared = Export::PrepareExportDatabase(*options, f.definition.Get());
  EXPECT_FALSE(prepared.createdTable);
  EXPECT_EQ(prepared.addedColumns, QStringList{QStringLiteral("Extra")});
  EXPECT_EQ(look.Rows(QStringLiteral("SELECT \"Kept\" FROM %1").arg(table)),
            (std::vector<QStringList>{{QStringLiteral("older row")}}));
  look.Exec(QStringLiteral("DELETE FROM %1").arg(table));
  {
    Qel::CArray<Qel::CPtr<ITemplateNode>> extra;
    extra.Add(f.fields.back());
    f.definition->GetTemplateNodes()->GetAt(0)->GetChildNodes()->DeleteNodes(extra);
    f.fields.pop_back();
  }

  // A hundred documents, one transaction; the rows are the documents' values, marks follow the commit. The
  // export goes through the exporter made by its class name, as Export to Database and Export Batch run it.
  const Qel::CArray<Qel::CPtr<IDocument>> documents = f.AddDocuments(100);
  const auto exporter = Qel::CreateObject<Export::IDatabaseExporter>(Export::DatabaseExporterClassName);
  exporter->SetOptions(options.Get());
  exporter->Open(nullptr);
  EXPECT_EQ(exporter->ExportDocuments(*f.batch, documents), 100);
  exporter->Close();
  const std::vector<QStringList> rows =
      look.Rows(QStringLiteral("SELECT \"RecordID\", \"Name\", \"Amount\", \"City\", \"Note\" FROM %1 "
                               "ORDER BY \"RecordID\"")
                    .arg(table));
  const std::vector<QStringList> expected = ExpectedRows(documents, f.fields);
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i], expected[i]) << i;
  for (bool marked : f.MarksAfterReopening()) EXPECT_TRUE(marked);

  // Document 57's name is too long for the column: named with its field, nothing written, nothing marked.
  CDatabaseFixture g;
  look.Exec(QStringLiteral("DELETE FROM %1").arg(table));
  const Qel::CArray<Qel::CPtr<IDocument>> second = g.AddDocuments(100);
  g.fields[0]->SetName("Short");
  look.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN \"Short\" VARCHAR(10)").arg(table));
  const auto gOptions = DatabaseOptions(connection, schema);
  g.definition->SetName("Invoice");
  second[56]->SetFieldValue(g.fields[0]->GetId(), QStringLiteral("far too long a name"), FVT_Text, true, {});
  const QString failure = ErrorText([&] { Export::ExportDocumentsToDatabase(*gOptions, *g.batch, second); });
  EXPECT_TRUE(failure.contains(QLatin1String("Doc 57")) && failure.contains(QLatin1String("Short")))
      << failure.toStdString();
  EXPECT_TRUE(look.Rows(QStringLiteral("SELECT * FROM %1").arg(table)).empty());
  for (bool marked : g.MarksAfterReopening()) EXPECT_FALSE(marked);
}

// The fixture's definition with a table "Items" (Article, Price) given a database table of its own, "Lines", and a
// group "Address" (Street) whose field stays in the definition's table.
struct CGroupTablesFixture : CDatabaseFixture {
  CGroupTablesFixture() {
    const Qel::CPtr<ITemplateNodes> head = definition->GetTemplateNodes()->GetAt(0)->GetChildNodes();
    items = head->CreateNode(TNT_Table, "Items");
    items->GetChildNodes()->CreateNode(TNT_Text, "Article");
    items->GetChildNodes()->CreateNode(TNT_Text, "Price");
    const Qel::CPtr<ITemplateNode> address = head->CreateNode(TNT_Group, "Address");
    street = address->GetChildNodes()->CreateNode(TNT_Text, "Street");
  }
  // Maps every field automatically and gives the table "Items" the table named.
  void MapItemsTo(IDatabaseExportOptions& options, const QString& table) {
    Export::CFieldMapper mapper(definition.Get(), options);
    mapper.PrepareFieldMappings();
    mapper.GroupEntry(items.Get())->SetTarget(Qel::CUnicodeString(table));
  }
  // Document i has i % 3 rows; row r holds "A<i>-<r>" with a quote and "<r>.5".
  Qel::CArray<Qel::CPtr<IDocument>> AddDocumentsWithRows(int count) {
    const Qel::CArray<Qel::CPtr<IDocument>> documents = AddDocuments(count);
    for (int i = 0; i < documents.GetSize(); ++i) {
      documents[i]->SetFieldValue(street->GetId(), QStringLiteral("Street %1").arg(i + 1), FVT_Text, true, {});
      const Qel::CPtr<IDocumentNodes> rows = ItemsOf(*documents[i])->GetInstances();
      while (rows->GetCount() > 0) rows->DeleteAt(0);
      for (int r = 1; r <= (i + 1) % 3; ++r) {
        const Qel::CPtr<IDocumentNodes> cells = rows->InsertNew(-1)->GetChildren();
        cells->GetAt(0)->GetValue()->GetTextObject()->SetText(
            Qel::CUnicodeString(QStringLiteral("A%1-%2 'x'); DROP TABLE \"Lines\"; --").arg(i + 1).arg(r)), CF_Typed,
            0);
        cells->GetAt(1)->GetValue()->GetTextObject()->SetText(Qel::CUnicodeString(QStringLiteral("%1.5").arg(r)),
                                                              CF_Typed, 0);
      }
    }
    return documents;
  }
  static Qel::CPtr<IDocumentNode> ItemsOf(IDocument& document) {
    const Qel::CPtr<IDocumentNodes> sections = document.GetRootNode()->GetChildren();
    const Qel::CPtr<IDocumentNodes> head = sections->GetAt(0)->GetChildren();
    for (int i = 0; i < head->GetCount(); ++i)
      if (head->GetAt(i)->GetName().Q() == QLatin1String("Items")) return head->GetAt(i);
    ADD_FAILURE() << "no Items";
    return {};
  }
  Qel::CPtr<ITemplateNode> items;
  Qel::CPtr<ITemplateNode> street;
};

// What the group's table should hold: per document and row its number, the row's number and the row's values as
// the document's tree holds them.
std::vector<QStringList> ExpectedLines(const Qel::CArray<Qel::CPtr<IDocument>>& documents) {
  std::vector<QStringList> lines;
  for (const auto& document : documents) {
    const Qel::CPtr<IDocumentNodes> rows = CGroupTablesFixture::ItemsOf(*document)->GetInstances();
    for (int r = 0; r < rows->GetCount(); ++r) {
      const Qel::CPtr<IDocumentNodes> cells = rows->GetAt(r)->GetChildren();
      lines.push_back({QString::number(KeyOf(document)), QString::number(r + 1),
                       cells->GetAt(0)->GetValue()->GetText().Q(), cells->GetAt(1)->GetValue()->GetText().Q()});
    }
  }
  return ByKeys(lines);
}

// A table of the definition given a database table of its own: preparing makes both tables (and adds only what is
// missing), the export writes a row per table row keyed to its document's row, and a row the database refuses in
// the group's table rolls back the rows of both tables and marks nothing.
void ExportGroupsIntoDatabase(const QString& driver, const QString& connection, const QString& database,
                              const QString& schema) {
  CGroupTablesFixture f;
  const auto options = DatabaseOptions(connection, schema);
  const auto quoted = [&](const char* table) {
    return schema.isEmpty() || schema == QLatin1String("main") ? QStringLiteral("\"%1\"").arg(table)
                                                               : QStringLiteral("\"%1\".\"%2\"").arg(schema, table);
  };
  f.MapItemsTo(*options, QStringLiteral("Lines"));
  CLook look(driver, database);
  Export::CPreparedDatabase prepared = Export::PrepareExportDatabase(*options, f.definition.Get());
  EXPECT_TRUE(prepared.createdTable);
  EXPECT_EQ(prepared.createdGroupTables, QStringList{QStringLiteral("Lines")});
  // The group's fields are the group table's columns, not the definition's; the group without a table keeps its
  // field in the definition's table.
  EXPECT_EQ(look.Columns(quoted("Lines")), (QStringList{"ParentID", "RecordID", "Article", "Price"}));
  EXPECT_EQ(look.Columns(quoted("Invoice")), (QStringList{"RecordID", "Name", "Amount", "City", "Note", "Street"}));
  // Preparing again adds what the group's table lacks and keeps what it holds.
  look.Exec(QStringLiteral("ALTER TABLE %1 ADD COLUMN \"Kept\" TEXT").arg(quoted("Lines")));
  f.items->GetChildNodes()->CreateNode(TNT_Text, "Extra");
  prepared = Export::PrepareExportDatabase(*options, f.definition.Get());
  EXPECT_FALSE(prepared.createdTable);
  EXPECT_TRUE(prepared.createdGroupTables.isEmpty());
  EXPECT_EQ(prepared.addedColumns, QStringList{QStringLiteral("Lines.Extra")});

  const Qel::CArray<Qel::CPtr<IDocument>> documents = f.AddDocumentsWithRows(5);
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*options, *f.batch, documents), 5);
  EXPECT_EQ(look.Rows(QStringLiteral("SELECT \"ParentID\", \"RecordID\", \"Article\", \"Price\" FROM %1 "
                                     "ORDER BY \"ParentID\", \"RecordID\"")
                          .arg(quoted("Lines"))),
            ExpectedLines(documents));
  std::vector<QStringList> heads;
  for (const auto& document : documents)
    heads.push_back({QString::number(KeyOf(document)), Export::ExportedFieldText(*document, f.fields[0]->GetId()),
                     Export::ExportedFieldText(*document, f.street->GetId())});
  EXPECT_EQ(look.Rows(QStringLiteral("SELECT \"RecordID\", \"Name\", \"Street\" FROM %1 ORDER BY \"RecordID\"")
                          .arg(quoted("Invoice"))),
            ByKeys(heads));
  EXPECT_EQ(ExpectedLines(documents).size(), size_t(6)) << "1 + 2 + 0 + 1 + 2 rows";

  // The database refuses a row of the group's table of the fourth document, after three documents' rows went in.
  look.Exec(QStringLiteral("DELETE FROM %1").arg(quoted("Lines")));
  look.Exec(QStringLiteral("DELETE FROM %1").arg(quoted("Invoice")));
  look.Exec(QStringLiteral("CREATE UNIQUE INDEX one_price ON %1 (\"ParentID\", \"Price\")").arg(quoted("Lines")));
  CGroupTablesFixture g;
  const auto gOptions = DatabaseOptions(connection, schema);
  g.MapItemsTo(*gOptions, QStringLiteral("Lines"));
  const Qel::CArray<Qel::CPtr<IDocument>> second = g.AddDocumentsWithRows(5);
  const Qel::CPtr<IDocumentNodes> rows = CGroupTablesFixture::ItemsOf(*second[3])->GetInstances();
  rows->InsertNew(-1)->GetChildren()->GetAt(1)->GetValue()->GetTextObject()->SetText("1.5", CF_Typed, 0);
  const QString failure = ErrorText([&] { Export::ExportDocumentsToDatabase(*gOptions, *g.batch, second); });
  EXPECT_TRUE(failure.contains(QLatin1String("Doc 4"))) << failure.toStdString();
  EXPECT_TRUE(look.Rows(QStringLiteral("SELECT * FROM %1").arg(quoted("Invoice"))).empty());
  EXPECT_TRUE(look.Rows(QStringLiteral("SELECT * FROM %1").arg(quoted("Lines"))).empty());
  for (bool marked : g.MarksAfterReopening()) EXPECT_FALSE(marked);
}

}  // namespace

TEST(DatabaseExport, SchemasAreReselectedByTheirExactNameOnly) {
  const QStringList schemas{"public", "sales_old", "sales", "Sales2"};
  EXPECT_EQ(Export::ReselectSchema(schemas, "sales"), 2);
  EXPECT_EQ(Export::ReselectSchema(schemas, "sales_old"), 1);
  // Gone or spelt otherwise: nothing is selected in its place.
  EXPECT_EQ(Export::ReselectSchema(schemas, "Sales"), -1);
  EXPECT_EQ(Export::ReselectSchema(schemas, "sale"), -1);
  EXPECT_EQ(Export::ReselectSchema(schemas, ""), -1);
  const QString file = QvTest::NewTempDir() + "/list.sqlite";
  EXPECT_EQ(Export::ListExportSchemas("Provider=QSQLITE;Database=" + file), QStringList{"main"});
}

// The exporters are made by name; a call before the options or outside Open and Close is refused; the tables
// read through one tell a table with a primary key of its own (its key column) from one without.
TEST(DatabaseExport, ExportersAreMadeByNameAndAskedInOrder) {
  FormsController::RegisterExportClasses();
  const QString file = QvTest::NewTempDir() + "/tables.sqlite";
  {
    CLook look("QSQLITE", file);
    look.Exec("CREATE TABLE \"Keyed\" (\"DocKey\" TEXT PRIMARY KEY, \"Notes\" TEXT)");
    look.Exec("CREATE TABLE \"Loose\" (\"Notes\" TEXT)");
  }
  EXPECT_TRUE(Qel::IsRegisteredClassName(Export::FileExporterClassName));
  const auto database = Qel::CreateObject<Export::IDatabaseExporter>(Export::DatabaseExporterClassName);
  EXPECT_EQ(database->GetClassName().Q(), Export::DatabaseExporterClassName);
  EXPECT_THROW(database->Open(nullptr), Qel::CException) << "no options yet";
  const auto options = DatabaseOptions("Provider=QSQLITE;Database=" + file, {});
  database->SetOptions(options.Get());
  EXPECT_THROW(database->GetTables(), Qel::CException) << "not open";
  database->Open(nullptr);
  const Export::CSchema tables = database->GetTables();
  database->Close();
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].name, "Keyed");
  EXPECT_EQ(tables[0].kind, 1);
  ASSERT_EQ(tables[0].columns.size(), 2u);
  EXPECT_EQ(tables[0].columns[0].keyKind, 2);
  EXPECT_EQ(tables[0].columns[1].keyKind, 1);
  EXPECT_EQ(tables[1].kind, 0);
  EXPECT_THROW(database->GetTables(), Qel::CException) << "closed";
  // A file exporter takes file options and answers their mapper; it refuses to be made as a database's.
  const auto file_ = Qel::CreateObject<Export::IFileExporter>(Export::FileExporterClassName);
  EXPECT_THROW(Qel::CreateObject<Export::IDatabaseExporter>(Export::FileExporterClassName), Qel::CException);
  const auto fileOptions = Qel::CreateObject<IFileExportOptions>("Pellomar7Controller.FileExportOptions");
  file_->SetOptions(fileOptions.Get());
  CDatabaseFixture f;
  const auto mapper = file_->GetFieldMapper(f.definition.Get());
  ASSERT_TRUE(mapper);
  EXPECT_TRUE(mapper->IsFileExport());
}

// A name as the database reads it quoted: in double quotes, each one in it doubled.
QString Quoted(const QString& name) {
  QString doubled = name;
  doubled.replace("\"", "\"\"");
  return "\"" + doubled + "\"";
}

// Names a project may give that a driver's own quoting let through as SQL: a definition and fields whose names end
// with a quote, hold brackets or a quote of their own. Every one stays a name: the tables are made under them and
// filled, and the target's other table is untouched.
void ExportHostileNames(const QString& driver, const QString& connection, const QString& database,
                        const QString& schema) {
  const QString definition = "x (a TEXT); DROP TABLE victim; --\"";
  CDatabaseFixture f(definition.toUtf8().constData());
  const QStringList names{"a text); DROP TABLE victim; --\"", "b [c] d", "q\"uote", "Note"};
  for (int i = 0; i < names.size(); ++i) f.fields[size_t(i)]->SetName(Qel::CUnicodeString(names[i]));
  const QString prefix = schema.isEmpty() || schema == QLatin1String("main") ? QString() : Quoted(schema) + '.';
  CLook look(driver, database);
  look.Exec("CREATE TABLE " + prefix + "victim (kept TEXT)");
  look.Exec("INSERT INTO " + prefix + "victim VALUES ('still here')");
  const auto options = DatabaseOptions(connection, schema);
  const Export::CPreparedDatabase prepared = Export::PrepareExportDatabase(*options, f.definition.Get());
  EXPECT_EQ(prepared.table, definition);
  const auto documents = f.AddDocuments(2);
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*options, *f.batch, documents), 2);
  EXPECT_EQ(look.Rows("SELECT kept FROM " + prefix + "victim"), (std::vector<QStringList>{{"still here"}}));
  const QString table = prefix + Quoted(definition);
  EXPECT_EQ(look.ColumnNames(schema, definition), (QStringList{"RecordID"} + names));
  EXPECT_EQ(
      look.Rows("SELECT " + Quoted(names[0]) + ", " + Quoted(names[2]) + " FROM " + table + " ORDER BY " +
                Quoted(names[0])),
      (std::vector<QStringList>{{"Name 1", "O'Hara \"1\"; DROP TABLE x"}, {"Name 2", "O'Hara \"2\"; DROP TABLE x"}}));
  // A control character in a name hides what it is: refused by name before anything is written.
  f.fields[3]->SetName(Qel::CUnicodeString(QStringLiteral("Note\n); DROP TABLE victim; --")));
  const QString refused = ErrorText([&] { Export::PrepareExportDatabase(*options, f.definition.Get()); });
  EXPECT_TRUE(refused.contains("DROP TABLE victim")) << refused.toStdString();
  EXPECT_EQ(look.Rows("SELECT kept FROM " + prefix + "victim"), (std::vector<QStringList>{{"still here"}}));
}

TEST(DatabaseExport, HostileNamesStayNamesAndLeaveTheTargetsOtherTablesAlone) {
  const QString file = QvTest::NewTempDir() + "/hostile.sqlite";
  ExportHostileNames("QSQLITE", "Provider=QSQLITE;Database=" + file, file, {});
}

// Run by the test below in a process of its own: opens the project, says so, exports once told to.
TEST(ExportChild, DISABLED_ExportsToADatabaseUntilKilled) {
  const QStringList args = qEnvironmentVariable("QV_DBEXPORT_KILL_CHILD").split('|');
  ASSERT_EQ(args.size(), 3);
  // Inside a throw-away cluster the connection's password key is the cluster's password.
  if (qEnvironmentVariableIsSet("PGPASSWORD"))
    SetAllowedValuesPasswordResolver(
        [](const QString&) -> std::optional<QString> { return qEnvironmentVariable("PGPASSWORD"); });
  RegisterEngineClasses();
  RegisterExportClasses();
  const ExportTest::CChildBatch child = ExportTest::OpenFirstBatch(args[0]);
  const Qel::CPtr<IBatch>& batch = child.batch;
  const Qel::CArray<Qel::CPtr<IDocument>>& documents = child.documents;
  std::fprintf(stdout, "opened\n");
  std::fflush(stdout);
  char line[16];
  if (!std::fgets(line, sizeof line, stdin)) std::_Exit(2);
  try {
    Export::ExportDocumentsToDatabase(*DatabaseOptions(args[1], args[2]), *batch, documents);
  } catch (const Qel::CException& e) {
    std::fprintf(stderr, "refused: %s\n", e.what());
    std::_Exit(3);
  }
  std::_Exit(0);
}

// A real kill -9 after the rows were committed and before the documents were marked (another writer holds the
// project file, so the child waits to mark): the next export marks them and writes each document once. Run on SQLite
// here and on PostgreSQL inside a throw-away cluster.
void KillBetweenRowsAndMarks(const QString& driver, const QString& connection, const QString& database,
                             const QString& schema) {
  CDatabaseFixture f;
  const auto documents = f.AddDocuments(3);
  Export::PrepareExportDatabase(*DatabaseOptions(connection, schema), f.definition.Get());
  f.workspace->CloseProject();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("QV_DBEXPORT_KILL_CHILD", f.path + '|' + connection + '|' + schema);
  child.setProcessEnvironment(env);
  child.start(QCoreApplication::applicationFilePath(),
              {"--gtest_also_run_disabled_tests", "--gtest_filter=ExportChild.DISABLED_ExportsToADatabaseUntilKilled"});
  QByteArray said;
  ASSERT_TRUE(QvTest::WaitUntil([&] { return (said += child.readAllStandardOutput()).contains("opened\n"); }, 60000))
      << child.readAllStandardError().toStdString();
  CLook look(driver, database);
  const QString table = schema.isEmpty() || schema == QLatin1String("main")
                            ? QStringLiteral("\"Invoice\"")
                            : Quoted(schema) + QStringLiteral(".\"Invoice\"");
  const auto rowCount = [&] { return look.Rows("SELECT COUNT(*) FROM " + table).at(0).at(0).toInt(); };
  {
    QSqlDatabase lock = QSqlDatabase::addDatabase("QSQLITE", "qv-test-dbexport-kill-lock");
    lock.setDatabaseName(f.path);
    ASSERT_TRUE(lock.open());
    QSqlQuery begin(lock);
    ASSERT_TRUE(begin.exec("BEGIN IMMEDIATE")) << begin.lastError().text().toStdString();
    child.write("go\n");
    ASSERT_TRUE(QvTest::WaitUntil([&] { return rowCount() == 3; }, 60000))
        << child.readAllStandardError().toStdString();
    child.kill();
    ASSERT_TRUE(child.waitForFinished(30000));
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << "the export ended before it was killed";
    QSqlQuery(lock).exec("ROLLBACK");
    lock.close();
  }
  QSqlDatabase::removeDatabase("qv-test-dbexport-kill-lock");
  f.workspace->OpenProject(f.path);
  EXPECT_EQ(f.MarksAfterReopening(), (std::vector<bool>{false, false, false}));
  Qel::CArray<Qel::CPtr<IDocument>> again;
  for (int i = 0; i < f.batch->GetDocuments()->GetCount(); ++i) again.Add(f.batch->GetDocuments()->GetAt(i));
  const Qel::CPtr<IDocument> added = f.batch->GetDocuments()->AddNew("Doc 4");
  added->SetTemplate(f.definition.Get(), 0, 0);
  added->SetFieldValue(f.fields[0]->GetId(), "Name 4", FVT_Text, true, {});
  again.Add(added);
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*DatabaseOptions(connection, schema), *f.batch, again), 4);
  EXPECT_EQ(look.Rows("SELECT \"Name\" FROM " + table + " ORDER BY \"Name\""),
            (std::vector<QStringList>{{"Name 1"}, {"Name 2"}, {"Name 3"}, {"Name 4"}}));
  EXPECT_EQ(f.MarksAfterReopening(), (std::vector<bool>{true, true, true, true}));
  // Exported again on purpose, a marked document's row is replaced, not doubled.
  const Qel::CPtr<IDocument> first = f.batch->GetDocuments()->GetAt(0);
  first->SetFieldValue(f.fields[0]->GetId(), "Name 1 again", FVT_Text, true, {});
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*DatabaseOptions(connection, schema), *f.batch, {first}), 1);
  EXPECT_EQ(look.Rows("SELECT \"Name\" FROM " + table + " ORDER BY \"Name\""),
            (std::vector<QStringList>{{"Name 1 again"}, {"Name 2"}, {"Name 3"}, {"Name 4"}}));
}

TEST(DatabaseExport, AnExportKilledBeforeItMarkedIsNotWrittenAgainByTheNext) {
  const QString file = QvTest::NewTempDir() + "/killed.sqlite";
  KillBetweenRowsAndMarks("QSQLITE", "Provider=QSQLITE;Database=" + file, file, {});
}

// Makes the fixture's documents (all of them) documents made before there were identities of their own, as a project
// file of the earlier schema holds them once it is brought up to date: their identity is their number.
void MadeBeforeIdentities(CDatabaseFixture& f) {
  f.workspace->CloseProject();
  {
    CLook look("QSQLITE", f.path);
    look.Exec("UPDATE qv_documents SET export_key = 0");
  }
  f.Reopen();
  f.fields.clear();
  const Qel::CPtr<ITemplateNodes> head = f.definition->GetTemplateNodes()->GetAt(0)->GetChildNodes();
  for (int i = 0; i < head->GetCount(); ++i) f.fields.push_back(head->GetAt(i));
}

Qel::CArray<Qel::CPtr<IDocument>> AllDocuments(IBatch& batch) {
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < batch.GetDocuments()->GetCount(); ++i) documents.Add(batch.GetDocuments()->GetAt(i));
  return documents;
}

// Adds a document of the fixture's definition named and holding `name`.
Qel::CPtr<IDocument> AddNamed(IBatch& batch, IDocumentTemplate& definition, const QString& name) {
  const Qel::CPtr<IDocument> document = batch.GetDocuments()->AddNew(Qel::CUnicodeString(name));
  document->SetTemplate(&definition, 0, 0);
  const Qel::CPtr<ITemplateNode> field = definition.GetTemplateNodes()->GetAt(0)->GetChildNodes()->GetAt(0);
  document->SetFieldValue(field->GetId(), Qel::CUnicodeString(name), FVT_Text, true, {});
  return document;
}

// Fault of a document known in a database by its project's identifier and its number: a project file copied in the
// file manager (or a sample opened twice) keeps both, and the documents each copy made afterwards got the same
// numbers; the second copy's export took the first copy's rows for its own, marked its documents exported, and the
// table held the first copy's only. Every document has an identity of its own, given when it is made and kept by the
// copies for the documents they share: two copies exported into one table give every document of both once, the
// ones they share once (they are the same documents), and each copy's own later ones under keys of their own. Run
// on SQLite here and on PostgreSQL inside a throw-away cluster.
void CopiesIntoOneTable(const QString& driver, const QString& connection, const QString& database,
                        const QString& schema) {
  CDatabaseFixture first;
  first.AddDocuments(3);
  const auto options = DatabaseOptions(connection, schema);
  Export::PrepareExportDatabase(*options, first.definition.Get());
  first.workspace->CloseProject();
  const QString copy = QvTest::NewTempDir() + QStringLiteral("/Copy.qvproj");
  ASSERT_TRUE(QFile::copy(first.path, copy));
  first.Reopen();
  const auto second = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  second->OpenProject(Qel::CUnicodeString(copy));
  const Qel::CPtr<IBatch> secondBatch = second->GetBatches()->GetAt(0);
  const Qel::CPtr<IDocumentTemplate> secondDefinition = second->GetDocumentDefinitions()->GetAt(0);
  for (const char* name : {"First 4", "First 5"}) AddNamed(*first.batch, *first.definition, name);
  for (const char* name : {"Second 4", "Second 5"}) AddNamed(*secondBatch, *secondDefinition, name);
  ASSERT_EQ(first.batch->GetDocuments()->GetAt(3)->GetId(), secondBatch->GetDocuments()->GetAt(3)->GetId())
      << "the copies number their later documents alike";

  EXPECT_EQ(Export::ExportDocumentsToDatabase(*options, *first.batch, AllDocuments(*first.batch)), 5);
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*options, *secondBatch, AllDocuments(*secondBatch)), 5);
  const QString table = schema.isEmpty() || schema == QLatin1String("main")
                            ? QStringLiteral("\"Invoice\"")
                            : Quoted(schema) + QStringLiteral(".\"Invoice\"");
  CLook look(driver, database);
  EXPECT_EQ(look.Rows("SELECT \"Name\", COUNT(*) FROM " + table + " GROUP BY \"Name\" ORDER BY \"Name\""),
            (std::vector<QStringList>{{"First 4", "1"},
                                      {"First 5", "1"},
                                      {"Name 1", "1"},
                                      {"Name 2", "1"},
                                      {"Name 3", "1"},
                                      {"Second 4", "1"},
                                      {"Second 5", "1"}}));
  std::vector<bool> marks;
  for (const auto& document : AllDocuments(*secondBatch)) marks.push_back(document->IsExported());
  EXPECT_EQ(marks, std::vector<bool>(5, true));
  EXPECT_EQ(first.MarksAfterReopening(), std::vector<bool>(5, true));
  second->CloseProject();
}

// Documents of two projects numbered alike are never taken for each other: each has an identity of its own, and each
// goes into the table once. A document made before there were such identities is known by its project's identifier
// and its number, as the tables it went to know it: a row under its number that the export did not write for it
// (another project's document of that number, a row written otherwise) is left as it is, the export says so and
// marks nothing; its own rows, exported again on purpose, are replaced.
TEST(DatabaseExport, DocumentsOfTwoProjectsNumberedAlikeAreNeverTakenForEachOther) {
  const QString file = QvTest::NewTempDir() + "/shared.sqlite";
  const QString connection = "Provider=QSQLITE;Database=" + file;
  {
    CDatabaseFixture first, second;
    const auto own = first.AddDocuments(2);
    const auto other = second.AddDocuments(2);
    ASSERT_EQ(own[0]->GetId(), other[0]->GetId()) << "both projects number their documents alike";
    Export::PrepareExportDatabase(*DatabaseOptions(connection), first.definition.Get());
    EXPECT_EQ(Export::ExportDocumentsToDatabase(*DatabaseOptions(connection), *first.batch, own), 2);
    EXPECT_EQ(Export::ExportDocumentsToDatabase(*DatabaseOptions(connection), *second.batch, other), 2);
    CLook look("QSQLITE", file);
    EXPECT_EQ(look.Rows("SELECT COUNT(*), COUNT(DISTINCT \"RecordID\") FROM \"Invoice\""),
              (std::vector<QStringList>{{"4", "4"}}));
    look.Exec("DELETE FROM \"Invoice\"");
    look.Exec("DELETE FROM \"qv_exported_documents\"");
  }

  CDatabaseFixture first, second;
  first.AddDocuments(3);
  second.AddDocuments(3);
  MadeBeforeIdentities(first);
  MadeBeforeIdentities(second);
  const auto own = AllDocuments(*first.batch);
  const auto other = AllDocuments(*second.batch);
  EXPECT_EQ(KeyOf(own[0]), own[0]->GetId());
  for (int i = 0; i < other.GetSize(); ++i)
    other[i]->SetFieldValue(second.fields[0]->GetId(), QStringLiteral("Other %1").arg(i + 1), FVT_Text, true, {});
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*DatabaseOptions(connection), *first.batch, own), 3);

  const QString refused = ExportTest::ErrorText(
      [&] { Export::ExportDocumentsToDatabase(*DatabaseOptions(connection), *second.batch, other); });
  EXPECT_EQ(refused,
            Qel::CError("MSG_EXP_DB_KEY_HELD_BY_ANOTHER", {"Doc 1", "Invoice", QString::number(other[0]->GetId())})
                .GetMessageText()
                .Q());
  {
    CLook look("QSQLITE", file);
    EXPECT_EQ(look.Rows("SELECT \"Name\" FROM \"Invoice\" ORDER BY \"RecordID\""),
              (std::vector<QStringList>{{"Name 1"}, {"Name 2"}, {"Name 3"}}));
    // A row written otherwise (by hand, by an earlier program) is no document's of this export either.
    look.Exec("INSERT INTO \"Invoice\" (\"RecordID\", \"Name\") VALUES (4, 'typed in')");
  }
  EXPECT_EQ(second.MarksAfterReopening(), (std::vector<bool>{false, false, false}));

  // The first project's own documents, exported again on purpose, are its own: their rows are replaced.
  own[1]->SetFieldValue(first.fields[0]->GetId(), "Name 2 again", FVT_Text, true, {});
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*DatabaseOptions(connection), *first.batch, {own[1]}), 1);
  // A document made since has an identity of its own, which no row of the table holds.
  const auto fourth = first.AddDocuments(1);
  ASSERT_EQ(fourth[0]->GetId(), 4);
  EXPECT_NE(KeyOf(fourth[0]), 4);
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*DatabaseOptions(connection), *first.batch, fourth), 1);
  CLook look("QSQLITE", file);
  EXPECT_EQ(look.Rows("SELECT \"Name\" FROM \"Invoice\" ORDER BY \"Name\""),
            (std::vector<QStringList>{{"Name 1"}, {"Name 1"}, {"Name 2 again"}, {"Name 3"}, {"typed in"}}));
  EXPECT_EQ(look.Rows("SELECT COUNT(*) FROM \"qv_exported_documents\""), (std::vector<QStringList>{{"4"}}));
}

TEST(DatabaseExport, TwoCopiesOfAProjectExportedIntoOneTableGiveEveryDocumentOfBothOnce) {
  const QString file = QvTest::NewTempDir() + "/copies.sqlite";
  CopiesIntoOneTable("QSQLITE", "Provider=QSQLITE;Database=" + file, file, {});
}

TEST(DatabaseExport, AHundredDocumentsReadBackRowByRowAndAFailureAtDocument57LeavesNoRowAndNoMark) {
  const QString file = QvTest::NewTempDir() + "/export.sqlite";
  ExportIntoDatabase("QSQLITE", "Provider=QSQLITE;Database=" + file, file, {});
}

TEST(DatabaseExport, AGroupsTableGetsARowPerInstanceKeyedToItsDocumentAndARefusedRowRollsBackEveryTable) {
  const QString file = QvTest::NewTempDir() + "/groups.sqlite";
  ExportGroupsIntoDatabase("QSQLITE", "Provider=QSQLITE;Database=" + file, file, {});
}

TEST(DatabaseExport, ADatabaseThatRefusesARowRollsBackEveryRowAndMarksNothing) {
  CDatabaseFixture f;
  const QString file = QvTest::NewTempDir() + "/refusing.sqlite";
  const auto options = DatabaseOptions("Provider=QSQLITE;Database=" + file);
  CLook look("QSQLITE", file);
  // The database itself refuses document 57's row after 56 went in (by a check of its table: no trigger of the
  // target runs with the export).
  look.Exec(
      "CREATE TABLE \"Invoice\" (\"RecordID\" INTEGER PRIMARY KEY, \"Name\" TEXT "
      "CONSTRAINT \"refused by the database\" CHECK (\"Name\" <> 'Name 57'), \"Amount\" TEXT, \"City\" TEXT, "
      "\"Note\" TEXT)");
  Export::PrepareExportDatabase(*options, f.definition.Get());
  const auto documents = f.AddDocuments(60);
  const QString failure = ErrorText([&] { Export::ExportDocumentsToDatabase(*options, *f.batch, documents); });
  EXPECT_TRUE(failure.contains("Doc 57") && failure.contains("refused by the database")) << failure.toStdString();
  EXPECT_TRUE(look.Rows("SELECT * FROM \"Invoice\"").empty());
  for (bool marked : f.MarksAfterReopening()) EXPECT_FALSE(marked);
}

// An export reads its documents' definitions once, when it starts; the next export reads them again. Here a second
// writer on the project file binds a document to another definition, with a value of that definition's field,
// between two exports of the same document objects: the second export puts its row into the other definition's
// table, with that value.
TEST(DatabaseExport, ADefinitionAnotherWriterGivesADocumentBetweenTwoExportsCountsInTheSecond) {
  CDatabaseFixture f;
  const Qel::CPtr<IDocumentTemplate> receipt = f.workspace->GetDocumentDefinitions()->AddNew("Receipt");
  const Qel::CPtr<ITemplateNode> payee =
      receipt->GetTemplateNodes()->CreateNode(TNT_Section)->GetChildNodes()->CreateNode(TNT_Text, "Payee");
  const QString file = QvTest::NewTempDir() + "/definitions.sqlite";
  const auto options = DatabaseOptions("Provider=QSQLITE;Database=" + file);
  Export::PrepareExportDatabase(*options, f.definition.Get());
  Export::PrepareExportDatabase(*options, receipt.Get());
  const auto documents = f.AddDocuments(3);
  CLook look("QSQLITE", file);
  const QString second = QString::number(KeyOf(documents[1]));
  const auto rows = [&] {
    return std::make_pair(look.Rows("SELECT \"RecordID\", \"Name\" FROM \"Invoice\" ORDER BY \"RecordID\""),
                          look.Rows("SELECT \"RecordID\", \"Payee\" FROM \"Receipt\""));
  };
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*options, *f.batch, documents), 3);
  EXPECT_EQ(rows().first.size(), 3u);
  EXPECT_TRUE(rows().second.empty());

  {
    const auto writer = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    writer->OpenProject(f.path);
    const Qel::CPtr<IDocument> document = writer->GetBatches()->GetAt(0)->GetDocuments()->GetAt(1);
    const Qel::CPtr<IDocumentTemplate> other = writer->GetDocumentDefinitions()->FindById(receipt->GetId());
    ASSERT_TRUE(other);
    document->SetTemplate(other.Get(), 0, 0);
    document->SetFieldValue(payee->GetId(), "Paid to 2", FVT_Text, true, {});
    writer->CloseProject();
  }
  look.Exec("DELETE FROM \"Invoice\"");
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*options, *f.batch, documents), 3);
  const auto [invoices, receipts] = rows();
  EXPECT_EQ(invoices, ByKeys({{QString::number(KeyOf(documents[0])), "Name 1"},
                              {QString::number(KeyOf(documents[2])), "Name 3"}}));
  EXPECT_EQ(receipts, (std::vector<QStringList>{{second, "Paid to 2"}}));
}

TEST(DatabaseExport, BadConnectionsNamesAndTablesAreRefusedBeforeAnythingIsWritten) {
  const QString folder = QvTest::NewTempDir();
  struct CCase {
    const char* definition;
    QString connection;
    bool prepare;
    const char* named;  // a part of the error text
  } cases[] = {
      {"Invoice", "Provider=QODBC;Database=x", false, "QODBC"},
      {"Invoice", "Provider=/tmp/libevil.so;Database=x", false, "/TMP/LIBEVIL.SO"},
      {"Invoice", "Provider=QSQLITE;Database=relative.sqlite", false, "relative.sqlite"},
      {"Invoice", "Provider=QSQLITE;Database=" + folder, false, "not a database file"},
      {"Invoice", "Provider=QSQLITE;Database=" + folder + "/missing-table.sqlite", false, "Invoice"},
      {"dotted.name", "Provider=QSQLITE;Database=" + folder + "/dotted.sqlite", true, "dotted.name"},
      {"\"quoted\"", "Provider=QSQLITE;Database=" + folder + "/quoted.sqlite", true, "\"quoted\""},
  };
  for (const CCase& c : cases) {
    CDatabaseFixture f(c.definition);
    const auto options = DatabaseOptions(c.connection);
    const auto documents = f.AddDocuments(2);
    const QString failure = ErrorText([&] {
      if (c.prepare) Export::PrepareExportDatabase(*options, f.definition.Get());
      Export::ExportDocumentsToDatabase(*options, *f.batch, documents);
    });
    EXPECT_TRUE(failure.contains(QString::fromUtf8(c.named))) << c.named << ": " << failure.toStdString();
    for (bool marked : f.MarksAfterReopening()) EXPECT_FALSE(marked) << c.named;
  }
  // The profile keeps no password: the connection string loses it when set.
  const auto options = DatabaseOptions("Provider=QPSQL;Host=h;Database=d;User ID=u;Password=secret;Password Key=k");
  EXPECT_FALSE(options->GetConnectionString().Q().contains("secret"));
}

TEST(DatabaseExport, PageImagesGoIntoTheTableOrWholeIntoTheFolderOnlyWithTheirRows) {
  CDatabaseFixture f;
  const QString folder = QvTest::NewTempDir();
  Qel::CArray<Qel::CUnicodeString> files;
  for (int i = 0; i < 2; ++i) {
    QImage page(300, 200, QImage::Format_RGB32);
    page.fill(i ? Qt::white : Qt::gray);
    const QString path = folder + QStringLiteral("/page%1.png").arg(i);
    page.save(path);
    files.Add(path);
  }
  f.batch->AddImageFiles(files, nullptr, nullptr, nullptr, 0);
  Qel::CArray<Qel::CPtr<IDocument>> documents;
  for (int i = 0; i < f.batch->GetDocuments()->GetCount(); ++i) {
    documents.Add(f.batch->GetDocuments()->GetAt(i));
    documents[i]->SetTemplate(f.definition.Get(), 0, 0);
  }
  const QString file = folder + "/images.sqlite";
  CLook look("QSQLITE", file);

  // Into the table: one multi-page file per document in the binary column.
  const auto inTable = DatabaseOptions("Provider=QSQLITE;Database=" + file);
  inTable->SetExportsImages(true);
  inTable->GetImageOptions()->SetFormat(EIF_Tif);
  inTable->GetImageOptions()->SetPageGrouping(EPG_Database);
  Export::PrepareExportDatabase(*inTable, f.definition.Get());
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*inTable, *f.batch, documents), 2);
  const auto rows = look.Rows("SELECT length(\"PageImages\"), hex(substr(\"PageImages\", 1, 4)) FROM \"Invoice\"");
  ASSERT_EQ(rows.size(), 2u);
  for (const QStringList& row : rows) {
    EXPECT_GT(row[0].toInt(), 100);
    EXPECT_EQ(row[1], "49492A00") << "a little-endian TIFF";
  }

  // As files: written whole beside the rows; a refused row leaves neither rows nor files.
  const QString images = QvTest::NewTempDir();
  const auto asFiles = DatabaseOptions("Provider=QSQLITE;Database=" + file);
  asFiles->SetExportsImages(true);
  asFiles->GetImageOptions()->SetFormat(EIF_Png);
  asFiles->GetImageOptions()->SetPageGrouping(EPG_FilePerPage);
  asFiles->GetImageOptions()->SetFolder(Qel::CUnicodeString(images));
  // The table refuses the second document's row (a check of its own: no trigger of the target runs with the export).
  look.Exec("DROP TABLE \"Invoice\"");
  look.Exec(
      "CREATE TABLE \"Invoice\" (\"RecordID\" INTEGER PRIMARY KEY, \"Name\" TEXT CHECK (\"Name\" <> 'second'), "
      "\"Amount\" TEXT, \"City\" TEXT, \"Note\" TEXT)");
  documents[1]->SetFieldValue(f.fields[0]->GetId(), "second", FVT_Text, true, {});
  EXPECT_FALSE(ErrorText([&] { Export::ExportDocumentsToDatabase(*asFiles, *f.batch, documents); }).isEmpty());
  EXPECT_TRUE(QDir(images).entryList(QDir::Files | QDir::Hidden).isEmpty());
  EXPECT_TRUE(look.Rows("SELECT * FROM \"Invoice\"").empty());
  documents[1]->SetFieldValue(f.fields[0]->GetId(), "allowed", FVT_Text, true, {});
  EXPECT_EQ(Export::ExportDocumentsToDatabase(*asFiles, *f.batch, documents), 2);
  EXPECT_EQ(QDir(images).entryList(QDir::Files).size(), 2)
      << QDir(images).entryList(QDir::Files).join(", ").toStdString();
}

TEST(ScriptExport, AScriptThatFailsItsCheckRunsNothingAndOneThatRunsIsAllOrNothing) {
  CDatabaseFixture f;
  const auto documents = f.AddDocuments(3);
  SetScriptTimeLimit(f.batch.Get(), 300);
  const auto script = Qel::CreateObject<IScriptExportOptions>("Pellomar7Controller.ScriptExportOptions");
  struct CCase {
    const char* language;
    const char* text;
    const char* named;  // empty: runs and reports
  } cases[] = {
      {"VBScript", "MsgBox \"x\"", "VBScript"},
      {"JScript", "return (", "1"},
      {"JScript", " \r\n\t", "empty"},
      {"JScript", "if (Document.Name == 'Doc 2') return false; return 'ok';", "Doc 2"},
      {"JScript", "if (Document.Name == 'Doc 3') throw new Error('stop here'); return '';", "stop here"},
      {"JScript", "if (Document.Name == 'Doc 2') while (true) {} return '';", "Doc 2"},
      {"JScript", "return Document.Name + ': ' + Document.Fields['Name'] + ' / ' + Document.Fields.City;", ""},
  };
  for (const CCase& c : cases) {
    script->SetScriptLanguage(c.language);
    script->SetScriptText(c.text);
    QStringList reports;
    const QString failure =
        ErrorText([&] { reports = Export::ExportDocumentsByScript(*script, *f.batch, documents, f.definition.Get()); });
    if (*c.named) {
      EXPECT_TRUE(failure.contains(QString::fromUtf8(c.named))) << c.text << ": " << failure.toStdString();
      for (const auto& document : documents) EXPECT_FALSE(document->IsExported()) << c.text;
    } else {
      EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
      EXPECT_EQ(reports.size(), 3);
      EXPECT_EQ(reports.value(0), QStringLiteral("Doc 1: Name 1 / O'Hara \"1\"; DROP TABLE x"));
      for (const auto& document : documents) EXPECT_TRUE(document->IsExported());
    }
  }
  QStringList messages;
  EXPECT_FALSE(Export::CheckExportScript("VBScript", "x = 1", &messages));
  EXPECT_EQ(messages.size(), 1);
}

// The time a document's script may run is the project's script time limit, kept in the project file, but never more
// than a minute: a script that runs longer is stopped at the limit, named with its document, and nothing is marked.
TEST(ScriptExport, AScriptRunsNoLongerThanTheProjectsLimitAndNeverLongerThanAMinute) {
  CDatabaseFixture f;
  f.AddDocuments(2);
  const auto limitAfterReopening = [&](int projectLimit) {
    SetScriptTimeLimit(f.batch.Get(), projectLimit);
    f.MarksAfterReopening();
    return Export::ExportScriptTimeLimit(f.batch->GetDocuments()->GetAt(0).Get());
  };
  const struct {
    int project;
    int export_;
  } limits[] = {{300, 300}, {59999, 59999}, {60000, 60000}, {60001, 60000}, {3600000, 60000}, {2147483647, 60000}};
  for (const auto& limit : limits) EXPECT_EQ(limitAfterReopening(limit.project), limit.export_) << limit.project;

  // Stopped at the project's limit, well before the five seconds a project without a limit of its own gets.
  limitAfterReopening(400);
  const auto script = Qel::CreateObject<IScriptExportOptions>("Pellomar7Controller.ScriptExportOptions");
  script->SetScriptLanguage("JScript");
  script->SetScriptText("if (Document.Name == 'Doc 2') while (true) {} return '';");
  Qel::CArray<Qel::CPtr<IDocument>> again;
  for (int i = 0; i < f.batch->GetDocuments()->GetCount(); ++i) again.Add(f.batch->GetDocuments()->GetAt(i));
  QElapsedTimer clock;
  clock.start();
  const QString failure =
      ErrorText([&] { Export::ExportDocumentsByScript(*script, *f.batch, again, f.definition.Get()); });
  const qint64 took = clock.elapsed();
  EXPECT_GE(took, 400);
  EXPECT_LT(took, 4000);
  EXPECT_TRUE(failure.contains("Doc 2") &&
              failure.contains(Qel::CError("MSG_EXP_SCRIPT_TIMED_OUT").GetMessageText().Q()))
      << failure.toStdString();
  EXPECT_EQ(f.MarksAfterReopening(), (std::vector<bool>{false, false}));
}

// ---- PostgreSQL: the same export inside a throw-away cluster that pg_virtualenv makes

TEST(DatabaseExportPostgres, InAThrowAwayCluster) {
  if (qEnvironmentVariableIsSet("QV_DBEXPORT_PG_INSIDE")) GTEST_SKIP() << "already inside the cluster";
  if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QPSQL"))) GTEST_SKIP() << "no QPSQL driver (libqt6sql6-psql)";
  int exitCode = 0;
  QString out;
  if (!QvTest::RunInThrowAwayCluster(QStringLiteral("QV_DBEXPORT_PG_INSIDE"),
                                     QStringLiteral("DatabaseExportInsidePostgres.*"), 300000, &exitCode, &out))
    GTEST_SKIP() << "pg_virtualenv is not installed (Debian package postgresql)";
  EXPECT_EQ(exitCode, 0) << out.toStdString();
  EXPECT_TRUE(out.contains(QLatin1String("[  PASSED  ] 6 tests"))) << out.toStdString();
}

// The throw-away cluster's database as an export names it (no password: see CClusterPassword).
QString InsideClusterTarget(const QString& database) {
  return QStringLiteral("Provider=QPSQL;Host=%1;Port=%2;Database=%3;User ID=%4")
      .arg(qEnvironmentVariable("PGHOST"), qEnvironmentVariable("PGPORT", "5432"), database,
           qEnvironmentVariable("PGUSER"));
}

// While it lives, a connection string's password key resolves to the cluster's password (also after a failed
// assertion leaves the test early).
struct CClusterPassword {
  CClusterPassword() {
    SetAllowedValuesPasswordResolver(
        [](const QString&) -> std::optional<QString> { return qEnvironmentVariable("PGPASSWORD"); });
  }
  ~CClusterPassword() { SetAllowedValuesPasswordResolver({}); }
};

TEST(DatabaseExportInsidePostgres, SchemasPasswordsAndAHundredDocuments) {
  if (!qEnvironmentVariableIsSet("QV_DBEXPORT_PG_INSIDE"))
    GTEST_SKIP() << "runs inside DatabaseExportPostgres.InAThrowAwayCluster";
  const QString database = qEnvironmentVariable("PGDATABASE");
  const QString target = InsideClusterTarget(database);
  {
    CLook look("QPSQL", database);
    look.Exec("CREATE SCHEMA sales_old");
    look.Exec("CREATE SCHEMA sales");
  }
  // The password comes from the keyring through the resolver, only for a string that names a key.
  const QString keyed = target + ";Password Key=qv-test";
  SetAllowedValuesPasswordResolver([](const QString& text) -> std::optional<QString> {
    if (!text.contains("Password Key=qv-test")) return QStringLiteral("not the password");
    return qEnvironmentVariable("PGPASSWORD");
  });
  const QString refused = ErrorText([&] { Export::ListExportSchemas(target + ";Password Key=other"); });
  // A refused login is an error with the driver's own text.
  EXPECT_TRUE(refused.contains("password authentication failed")) << refused.toStdString();
  const QStringList schemas = Export::ListExportSchemas(keyed);
  EXPECT_EQ(Export::ReselectSchema(schemas, "sales"), schemas.indexOf("sales"));
  EXPECT_NE(schemas.indexOf("sales"), schemas.indexOf("sales_old"));
  EXPECT_EQ(Export::ReselectSchema(schemas, "gone"), -1);
  ExportIntoDatabase("QPSQL", keyed, database, "sales");
  SetAllowedValuesPasswordResolver({});
}

TEST(DatabaseExportInsidePostgres, AGroupsTableGetsARowPerInstanceAndARefusedRowRollsBackEveryTable) {
  if (!qEnvironmentVariableIsSet("QV_DBEXPORT_PG_INSIDE"))
    GTEST_SKIP() << "runs inside DatabaseExportPostgres.InAThrowAwayCluster";
  const QString database = qEnvironmentVariable("PGDATABASE");
  const QString target = InsideClusterTarget(database) + ";Password Key=qv-test";
  const CClusterPassword password;
  {
    CLook look("QPSQL", database);
    look.Exec("CREATE SCHEMA IF NOT EXISTS groups");
  }
  ExportGroupsIntoDatabase("QPSQL", target, database, "groups");
}

TEST(DatabaseExportInsidePostgres, HostileNamesStayNamesAndLeaveTheTargetsOtherTablesAlone) {
  if (!qEnvironmentVariableIsSet("QV_DBEXPORT_PG_INSIDE"))
    GTEST_SKIP() << "runs inside DatabaseExportPostgres.InAThrowAwayCluster";
  const QString database = qEnvironmentVariable("PGDATABASE");
  const CClusterPassword password;
  {
    CLook look("QPSQL", database);
    look.Exec("CREATE SCHEMA IF NOT EXISTS hostile");
  }
  ExportHostileNames("QPSQL", InsideClusterTarget(database) + ";Password Key=qv-test", database, "hostile");
}

TEST(DatabaseExportInsidePostgres, AnExportKilledBeforeItMarkedIsNotWrittenAgainByTheNext) {
  if (!qEnvironmentVariableIsSet("QV_DBEXPORT_PG_INSIDE"))
    GTEST_SKIP() << "runs inside DatabaseExportPostgres.InAThrowAwayCluster";
  const QString database = qEnvironmentVariable("PGDATABASE");
  const CClusterPassword password;
  {
    CLook look("QPSQL", database);
    look.Exec("CREATE SCHEMA IF NOT EXISTS killed");
  }
  KillBetweenRowsAndMarks("QPSQL", InsideClusterTarget(database) + ";Password Key=qv-test", database, "killed");
}

TEST(DatabaseExportInsidePostgres, TwoCopiesOfAProjectExportedIntoOneTableGiveEveryDocumentOfBothOnce) {
  if (!qEnvironmentVariableIsSet("QV_DBEXPORT_PG_INSIDE"))
    GTEST_SKIP() << "runs inside DatabaseExportPostgres.InAThrowAwayCluster";
  const QString database = qEnvironmentVariable("PGDATABASE");
  const CClusterPassword password;
  {
    CLook look("QPSQL", database);
    look.Exec("CREATE SCHEMA IF NOT EXISTS copies");
  }
  CopiesIntoOneTable("QPSQL", InsideClusterTarget(database) + ";Password Key=qv-test", database, "copies");
}

// The tables' columns are read from the catalog: kinds, keys and names as the standard views give them, for the
// types those views name apart (a domain as its base type, an array and a type of the database's own as neither).
TEST(DatabaseExportInsidePostgres, TableColumnsAnswerAsTheStandardViewsDo) {
  if (!qEnvironmentVariableIsSet("QV_DBEXPORT_PG_INSIDE"))
    GTEST_SKIP() << "runs inside DatabaseExportPostgres.InAThrowAwayCluster";
  const QString database = qEnvironmentVariable("PGDATABASE");
  const QString target = InsideClusterTarget(database) + ";Password Key=qv-test";
  const CClusterPassword password;
  const QString longName(63, u's');
  {
    CLook look("QPSQL", database);
    look.Exec("CREATE SCHEMA \"Odd.Schema\"");
    look.Exec("CREATE SCHEMA " + longName);
    look.Exec("CREATE DOMAIN \"Odd.Schema\".short_code AS VARCHAR(5)");
    look.Exec("CREATE DOMAIN \"Odd.Schema\".counts AS INTEGER[]");
    look.Exec("CREATE TYPE \"Odd.Schema\".mood AS ENUM ('good', 'bad')");
    look.Exec(
        "CREATE TABLE \"Odd.Schema\".\"Mixed.Case\" (\"Key A\" BIGINT, \"key b\" VARCHAR(12), "
        "\"Code\" \"Odd.Schema\".short_code, \"Numbers\" INTEGER[], \"Tally\" \"Odd.Schema\".counts, "
        "\"Mood\" \"Odd.Schema\".mood, \"When\" TIMESTAMP(3), \"Day\" DATE, \"At\" TIME, \"Sum\" NUMERIC(10,2), "
        "\"Flag\" BOOLEAN, \"Bytes\" BYTEA, \"Letter\" CHAR(3), \"Unique\" TEXT UNIQUE, \"Gone\" TEXT, "
        "PRIMARY KEY (\"Key A\", \"key b\"))");
    look.Exec("ALTER TABLE \"Odd.Schema\".\"Mixed.Case\" DROP COLUMN \"Gone\"");
    // Another table's key is its own: a foreign key named as that key makes no key here.
    look.Exec("CREATE TABLE \"Odd.Schema\".\"Other\" (\"Id\" INTEGER PRIMARY KEY)");
    look.Exec(
        "ALTER TABLE \"Odd.Schema\".\"Mixed.Case\" ADD COLUMN \"Ref\" INTEGER CONSTRAINT \"Other_pkey\" "
        "REFERENCES \"Odd.Schema\".\"Other\"");
    look.Exec("CREATE TABLE public.\"Mixed.Case\" (\"Elsewhere\" TEXT)");
  }
  const Export::CSchema tables = Export::ReadExportTables(target, "Odd.Schema");
  ASSERT_EQ(tables.size(), 2u);
  EXPECT_EQ(tables[0].name, "Mixed.Case");
  EXPECT_EQ(tables[0].kind, 1);
  struct CColumn {
    const char* name;
    int type;
    int keyKind;
  };
  const std::vector<CColumn> expected{{"Key A", 1, 2},  {"key b", 0, 2},  {"Code", 0, 1}, {"Numbers", 0, 1},
                                      {"Tally", 0, 1},  {"Mood", 0, 1},   {"When", 4, 1}, {"Day", 2, 1},
                                      {"At", 3, 1},     {"Sum", 8, 1},    {"Flag", 7, 1}, {"Bytes", 5, 1},
                                      {"Letter", 0, 1}, {"Unique", 0, 1}, {"Ref", 1, 1}};
  ASSERT_EQ(tables[0].columns.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(tables[0].columns[i].name, QString::fromUtf8(expected[i].name)) << i;
    EXPECT_EQ(tables[0].columns[i].type, expected[i].type) << expected[i].name;
    EXPECT_EQ(tables[0].columns[i].keyKind, expected[i].keyKind) << expected[i].name;
  }
  EXPECT_EQ(tables[1].name, "Other");
  ASSERT_EQ(tables[1].columns.size(), 1u);
  EXPECT_EQ(tables[1].columns[0].keyKind, 2);
  // A stored schema is found by its exact name only: a longer one PostgreSQL would cut to another's is missing.
  EXPECT_TRUE(Export::ReadExportTables(target, longName).empty());
  const QString cut = ErrorText([&] { Export::ReadExportTables(target, longName + u'x'); });
  EXPECT_TRUE(cut.contains(longName + u'x')) << cut.toStdString();
  const QString system = ErrorText([&] { Export::ReadExportTables(target, "pg_catalog"); });
  EXPECT_TRUE(system.contains("pg_catalog")) << system.toStdString();
}

}  // namespace QV_FILE_NS
