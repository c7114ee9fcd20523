// The data-file format options a profile sets in the data format dialog: a record per table row (TXT, CSV, DBF)
// and values in the file's own types (XML, DBF), written from the documents of a real project and read back.

#include "BatchExport.h"
#include "DataWriters.h"
#include "EngineDocumentTree.h"
#include "ExportOptions.h"
#include "QelError.h"
#include "TestSupport.h"
#include "ExportTestSupport.h"

#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using ExportTest::ErrorText;
using ExportTest::ReadXml;

using namespace FormsController;

namespace {

constexpr uint16_t kGerman = 0x0407;

// A definition of a name, a date, an amount and a check mark, and two tables: "Items" (Article, Qty) and "Notes"
// (Line); documents of it in a batch of a project file.
struct CFormatFixture {
  CFormatFixture() {
    RegisterEngineClasses();
    RegisterExportClasses();
    workspace = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    workspace->CreateProject(QvTest::NewTempDir(), "Formats", 0);
    definition = workspace->GetDocumentDefinitions()->AddNew("Invoice");
    const Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    const Qel::CPtr<ITemplateNodes> head =
        (sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section))->GetChildNodes();
    const auto add = [](const Qel::CPtr<ITemplateNodes>& nodes, const char* fieldName, int dataType) {
      const Qel::CPtr<ITemplateNode> node = nodes->CreateNode(TNT_Text, fieldName);
      node->SetRecognitionLanguages({kGerman});
      if (dataType != FVT_Text) node->SetDataType(dataType);
      return node;
    };
    name = add(head, "Name", FVT_Text);
    due = add(head, "Due", FVT_Date);
    amount = add(head, "Amount", FVT_Number);
    paid = head->CreateNode(TNT_Checkmark, "Paid");
    items = head->CreateNode(TNT_Table, "Items");
    article = add(items->GetChildNodes(), "Article", FVT_Text);
    qty = add(items->GetChildNodes(), "Qty", FVT_Number);
    notes = head->CreateNode(TNT_Table, "Notes");
    line = add(notes->GetChildNodes(), "Line", FVT_Text);
    batch = workspace->GetBatches()->AddNew("Monday");
  }
  ~CFormatFixture() { workspace->CloseProject(); }

  // A document with the values (null: none) and the tables' rows.
  Qel::CPtr<IDocument> AddDocument(const QString& nameText, const QString& dueText, const QString& amountText,
                                   const QString& paidText, const std::vector<QStringList>& itemRows = {},
                                   const QStringList& noteRows = {}) {
    const Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew(QStringLiteral("Doc"));
    document->SetTemplate(definition.Get(), 0, 0);
    const std::pair<Qel::CPtr<ITemplateNode>, std::pair<QString, int>> values[] = {{name, {nameText, FVT_Text}},
                                                                                   {due, {dueText, FVT_Date}},
                                                                                   {amount, {amountText, FVT_Number}},
                                                                                   {paid, {paidText, FVT_Text}}};
    for (const auto& [field, value] : values)
      if (!value.first.isNull()) document->SetFieldValue(field->GetId(), value.first, value.second, true, {});
    const auto fill = [&](const char* table, const std::vector<QStringList>& rows) {
      const Qel::CPtr<IDocumentNodes> instances = TableOf(*document, table)->GetInstances();
      while (instances->GetCount() > 0) instances->DeleteAt(0);
      for (const QStringList& row : rows) {
        const Qel::CPtr<IDocumentNodes> cells = instances->InsertNew(-1)->GetChildren();
        for (int c = 0; c < row.size(); ++c)
          cells->GetAt(c)->GetValue()->GetTextObject()->SetText(Qel::CUnicodeString(row[c]), CF_Typed, 0);
      }
    };
    fill("Items", itemRows);
    std::vector<QStringList> lines;
    for (const QString& note : noteRows) lines.push_back({note});
    fill("Notes", lines);
    return document;
  }
  static Qel::CPtr<IDocumentNode> TableOf(IDocument& document, const char* table) {
    const Qel::CPtr<IDocumentNodes> head = document.GetRootNode()->GetChildren()->GetAt(0)->GetChildren();
    for (int i = 0; i < head->GetCount(); ++i)
      if (head->GetAt(i)->GetName().Q() == QLatin1String(table)) return head->GetAt(i);
    ADD_FAILURE() << "no " << table;
    return {};
  }
  Qel::CArray<Qel::CPtr<IDocument>> Documents(std::initializer_list<int> which = {}) const {
    Qel::CArray<Qel::CPtr<IDocument>> all;
    for (int i = 0; i < batch->GetDocuments()->GetCount(); ++i)
      if (which.size() == 0 || std::find(which.begin(), which.end(), i) != which.end())
        all.Add(batch->GetDocuments()->GetAt(i));
    return all;
  }
  // Every field, in the definition's order, the date given an export format.
  std::vector<Export::CExportColumn> Columns(bool tables = true) const {
    std::vector<Export::CExportColumn> columns{{"Name", name->GetId()},
                                               {"Due", due->GetId(), "%Y-%m-%d"},
                                               {"Amount", amount->GetId()},
                                               {"Paid", paid->GetId()}};
    if (tables)
      columns.insert(columns.end(), {{"Article", article->GetId()}, {"Qty", qty->GetId()}, {"Line", line->GetId()}});
    return columns;
  }

  Qel::CPtr<IProject> workspace;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateNode> name, due, amount, paid, items, article, qty, notes, line;
  Qel::CPtr<IBatch> batch;
};

Qel::CPtr<IFileExportOptions> FormatOptions(int format, bool perRow, bool typed) {
  auto options = CreateFileExportOptions();
  options->SetFileFormat(format);
  options->SetExistingFileAction(EFA_Rewrite);
  options->SetEncodingType(format == DFF_Dbf ? EET_Oem : EET_Unicode);
  options->SetUnicodeForm(EUF_Utf8);
  options->SetCodePage(850);
  options->SetCellSeparator(";");
  options->SetFormatOption11(perRow);
  options->SetFormatOption27(typed);
  return options;
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
  return file.readAll();
}

// The records of a CSV file without quoted line breaks, "" quotes taken off.
std::vector<QStringList> CsvRecords(const QString& path) {
  std::vector<QStringList> records;
  for (const QString& text : QString::fromUtf8(ReadAll(path)).split("\r\n", Qt::SkipEmptyParts)) {
    QStringList cells = text.split(';');
    for (QString& cell : cells)
      if (cell.startsWith('"') && cell.endsWith('"') && cell.size() > 1) cell = cell.mid(1, cell.size() - 2);
    records.push_back(cells);
  }
  return records;
}

// A dBASE III reader of the test's own: each field's name, type, length and decimals, and the records' cells as
// they stand (padding kept) and trimmed.
struct CDbfField {
  QString name;
  char type;
  int length, decimals;
  bool operator==(const CDbfField&) const = default;
};
struct CDbf {
  std::vector<CDbfField> fields;
  std::vector<QStringList> raw, records;
};
CDbf ReadDbf(const QString& path) {
  const QByteArray b = ReadAll(path);
  CDbf dbf;
  if (b.size() < 33) {
    ADD_FAILURE() << "too short";
    return dbf;
  }
  const auto u16 = [&](int at) { return int(uchar(b[at])) | (int(uchar(b[at + 1])) << 8); };
  const int count = u16(4) | (u16(6) << 16), headerSize = u16(8), recordSize = u16(10);
  for (int at = 32; at + 32 <= b.size() && b[at] != 0x0D; at += 32)
    dbf.fields.push_back(
        {QString::fromLatin1(b.mid(at, 11).constData()), b[at + 11], uchar(b[at + 16]), uchar(b[at + 17])});
  int sum = 1;
  for (const CDbfField& f : dbf.fields) sum += f.length;
  EXPECT_EQ(recordSize, sum);
  EXPECT_EQ(b.size(), headerSize + count * recordSize + 1);
  for (int r = 0; r < count; ++r) {
    int at = headerSize + r * recordSize + 1;
    QStringList raw, trimmed;
    for (const CDbfField& f : dbf.fields) {
      raw << QString::fromLatin1(b.mid(at, f.length));
      trimmed << raw.back().trimmed();
      at += f.length;
    }
    dbf.raw.push_back(raw);
    dbf.records.push_back(trimmed);
  }
  return dbf;
}

// The only file the export wrote into the folder.
QString OnlyFile(const QString& folder) {
  const QStringList files = QDir(folder).entryList(QDir::Files);
  EXPECT_EQ(files.size(), 1) << files.join(',').toStdString();
  return files.isEmpty() ? QString() : folder + '/' + files.front();
}

}  // namespace

// A record per table row: the first document's three items and one note make three records, each repeating the
// document's own fields, the note on the first only; the document without rows is one record with empty table
// cells. The export formats still apply. Without the option (and in XML, which has no records to split) each
// document is one record and a table's column holds its rows one per line.
TEST(FormatOptions, ARecordPerTableRowReadsBackRecordByRecordFromCsvAndDbf) {
  CFormatFixture f;
  f.AddDocument("Smith", "1.3.2026", "1234,5", "1", {{"A1", "1"}, {"A2", "2"}, {"A3", "3"}}, {"first"});
  f.AddDocument("Jones", QString(), "-7", "0");
  const std::vector<QStringList> expected{{"Smith", "2026-03-01", "1234,5", "1", "A1", "1", "first"},
                                          {"Smith", "2026-03-01", "1234,5", "1", "A2", "2", ""},
                                          {"Smith", "2026-03-01", "1234,5", "1", "A3", "3", ""},
                                          {"Jones", "", "-7", "0", "", "", ""}};
  {
    // A profile's export, the documents' rows kept together in their file.
    const QString folder = QvTest::NewTempDir();
    Export::ExportBatchData(*FormatOptions(DFF_Csv, true, false), *f.batch, f.Documents(), f.Columns(), folder);
    std::vector<QStringList> records = CsvRecords(OnlyFile(folder));
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.front(), (QStringList{"Name", "Due", "Amount", "Paid", "Article", "Qty", "Line"}));
    records.erase(records.begin());
    EXPECT_EQ(records, expected);
    for (const auto& document : f.Documents()) EXPECT_TRUE(document->IsExported());
  }
  {
    const QString path = QvTest::NewTempDir() + "/out.dbf";
    Export::ExportDocumentData(*FormatOptions(DFF_Dbf, true, false), *f.batch, f.Documents(), f.Columns(), path);
    const CDbf dbf = ReadDbf(path);
    for (const CDbfField& field : dbf.fields) EXPECT_EQ(field.type, 'C') << field.name.toStdString();
    EXPECT_EQ(dbf.records, expected);
  }
  {
    const QString path = QvTest::NewTempDir() + "/out.csv";
    Export::ExportDocumentData(*FormatOptions(DFF_Csv, false, false), *f.batch, f.Documents(), f.Columns(), path);
    const QString text = QString::fromUtf8(ReadAll(path));
    EXPECT_EQ(text.count("\r\n"), 3) << "a header and a record per document";
    EXPECT_TRUE(text.contains("\"A1\nA2\nA3\";\"1\n2\n3\";first")) << text.toStdString();
  }
  {
    const QString path = QvTest::NewTempDir() + "/out.xml";
    Export::ExportDocumentData(*FormatOptions(DFF_Xml, true, false), *f.batch, f.Documents(), f.Columns(), path);
    const auto documents = ReadXml(path);
    ASSERT_EQ(documents.size(), 2u);
    EXPECT_EQ(documents[0][4], (std::pair<QString, QString>{"Article", "A1\nA2\nA3"}));
  }
}

// Values in the file's own types: XML writes dates as yyyy-MM-dd, numbers in plain decimal and check marks as
// true/false, the column's export format not applied, an invalid date as its text. DBF gives a column of dates D,
// of numbers N (length and decimals from the values), of check marks L (? without a value); a column with an
// invalid date stays C and keeps its text. Without the option both write the texts as before.
TEST(FormatOptions, ValuesInTheFilesOwnTypesReadBackFromXmlAndDbf) {
  CFormatFixture f;
  f.AddDocument("Smith", "1.3.2026", "1234,5", "1");
  f.AddDocument("Jones", "99.99.9999", "-7", "0");
  f.AddDocument(QString(), QString(), QString(), QString());
  using CFields = std::vector<std::pair<QString, QString>>;
  {
    const QString path = QvTest::NewTempDir() + "/out.xml";
    Export::ExportDocumentData(*FormatOptions(DFF_Xml, false, true), *f.batch, f.Documents(), f.Columns(false), path);
    EXPECT_EQ(ReadXml(path),
              (std::vector<CFields>{{{"Name", "Smith"}, {"Due", "2026-03-01"}, {"Amount", "1234.5"}, {"Paid", "true"}},
                                    {{"Name", "Jones"}, {"Due", "99.99.9999"}, {"Amount", "-7"}, {"Paid", "false"}},
                                    {{"Name", ""}, {"Due", ""}, {"Amount", ""}, {"Paid", ""}}}));
    Export::ExportDocumentData(*FormatOptions(DFF_Xml, false, false), *f.batch, f.Documents(), f.Columns(false), path);
    EXPECT_EQ(ReadXml(path)[0],
              (CFields{{"Name", "Smith"}, {"Due", "2026-03-01"}, {"Amount", "1234,5"}, {"Paid", "1"}}))
        << "as text with the export format";
  }
  {
    const QString path = QvTest::NewTempDir() + "/out.dbf";
    Export::ExportDocumentData(*FormatOptions(DFF_Dbf, false, true), *f.batch, f.Documents(), f.Columns(false), path);
    CDbf dbf = ReadDbf(path);
    EXPECT_EQ(dbf.fields, (std::vector<CDbfField>{
                              {"NAME", 'C', 5, 0}, {"DUE", 'C', 10, 0}, {"AMOUNT", 'N', 6, 1}, {"PAID", 'L', 1, 0}}));
    EXPECT_EQ(dbf.raw, (std::vector<QStringList>{{"Smith", "2026-03-01", "1234.5", "T"},
                                                 {"Jones", "99.99.9999", "  -7.0", "F"},
                                                 {"     ", "          ", "      ", "?"}}));
    // Without the invalid date the column is a date field.
    Export::ExportDocumentData(*FormatOptions(DFF_Dbf, false, true), *f.batch, f.Documents({0, 2}), f.Columns(false),
                               path);
    dbf = ReadDbf(path);
    ASSERT_EQ(dbf.fields.size(), 4u);
    EXPECT_EQ(dbf.fields[1], (CDbfField{"DUE", 'D', 8, 0}));
    EXPECT_EQ(dbf.raw,
              (std::vector<QStringList>{{"Smith", "20260301", "1234.5", "T"}, {"     ", "        ", "      ", "?"}}));
    Export::ExportDocumentData(*FormatOptions(DFF_Dbf, false, false), *f.batch, f.Documents({0}), f.Columns(false),
                               path);
    dbf = ReadDbf(path);
    for (const CDbfField& field : dbf.fields) EXPECT_EQ(field.type, 'C') << field.name.toStdString();
    EXPECT_EQ(dbf.records, (std::vector<QStringList>{{"Smith", "2026-03-01", "1234,5", "1"}}));
  }
}

// Adding to a DBF file whose fields are typed: what fits its field is added, a value that does not fit (more
// digits or decimals than the number field, an invalid date, a text where the file has a number) is refused by its
// column and the file stays as it was. A field type this writer cannot fill, or a number field with impossible
// bounds, leaves the file unreadable for it.
TEST(FormatOptions, AddingToATypedDbfKeepsItsTypesAndRefusesAValueThatDoesNotFit) {
  CFormatFixture f;
  f.AddDocument("Smith", "1.3.2026", "1234,5", "1");
  f.AddDocument("Lee", "2.3.2026", "12,25", "0");
  f.AddDocument("Jones", "99.99.9999", "1", "0");
  f.AddDocument("Ng", "3.3.2026", "12345", "1");
  f.AddDocument("Roe", "4.3.2026", "-99,5", QString());
  const QString path = QvTest::NewTempDir() + "/out.dbf";
  auto options = FormatOptions(DFF_Dbf, false, true);
  Export::ExportDocumentData(*options, *f.batch, f.Documents({0}), f.Columns(false), path);
  const std::vector<CDbfField> fields = ReadDbf(path).fields;
  ASSERT_EQ(fields.size(), 4u);
  EXPECT_EQ(fields[2], (CDbfField{"AMOUNT", 'N', 6, 1}));

  options->SetExistingFileAction(EFA_Append);
  struct CCase {
    int document;
    bool typed;
    const char* column;
  } refused[] = {{1, true, "Amount"}, {2, true, "Due"}, {3, true, "Amount"}, {4, false, "Due"}};
  for (const CCase& c : refused) {
    SCOPED_TRACE(c.document);
    options->SetFormatOption27(c.typed);
    const QByteArray before = ReadAll(path);
    const QString failure = ErrorText(
        [&] { Export::ExportDocumentData(*options, *f.batch, f.Documents({c.document}), f.Columns(false), path); });
    EXPECT_TRUE(failure.contains(QLatin1String(c.column))) << failure.toStdString();
    EXPECT_EQ(ReadAll(path), before);
    EXPECT_FALSE(f.Documents({c.document})[0]->IsExported());
  }
  options->SetFormatOption27(true);
  Export::ExportDocumentData(*options, *f.batch, f.Documents({4}), f.Columns(false), path);
  const CDbf dbf = ReadDbf(path);
  EXPECT_EQ(dbf.fields, fields);
  EXPECT_EQ(dbf.raw,
            (std::vector<QStringList>{{"Smith", "20260301", "1234.5", "T"}, {"Roe  ", "20260304", " -99.5", "?"}}));

  // A file there with a memo field, or a number field whose decimals do not fit its length, is not added to.
  for (const auto& [at, byte] : std::vector<std::pair<int, char>>{{32 + 11, 'M'}, {32 + 2 * 32 + 17, char(9)}}) {
    QByteArray bytes = ReadAll(path);
    bytes[at] = byte;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    EXPECT_THROW(Export::ExportDocumentData(*options, *f.batch, f.Documents({4}), f.Columns(false), path), Qel::CError);
    EXPECT_EQ(ReadAll(path), bytes);
  }
}

}  // namespace QV_FILE_NS
