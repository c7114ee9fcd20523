// User-added columns on a real project: field columns in a batch grid and registration-parameter columns in the
// batches grid show and sort their values; stored columns come back per project, and stored values that are
// out of date or broken drop that column and no other.

#include "BatchPartTestSupport.h"

#include "Services/FieldColumnsManager.h"
#include "Services/RegistrationParameterColumnsManager.h"

#include "QelArchive.h"
#include "QelFile.h"

namespace QV_FILE_NS {

using namespace FormsController;
using namespace PartTest;

namespace {

// Columns are tested through the settings' own column tables. A manager is set on the table,
// columns with their data are added, and the frame is opened to read cells and row order. Taking
// the manager away again removes the user-added columns from the table.
class UserColumns : public CPartFixture {
protected:
  // A definition with one text field "Amount".
  Qel::CPtr<ITemplateNode> DefinitionWithAmount(const QString& name) {
    Qel::CPtr<IDocumentTemplate> definition = m_project->GetDocumentDefinitions()->AddNew(name);
    // Fields hang under a section, so the definition needs one before the text node can be made.
    const auto section =
        Qel::CheckedCast<ISectionTemplate>(definition->GetTemplateNodes()->CreateNode(TNT_Section, "Front"));
    // The node is enough for the callers: it gives the field's id and leads back to its
    // definition.
    return section->GetFields()->CreateNode(TNT_Text, "Amount");
  }
  // Puts a user-added column with the data into the table, shown, at its end.
  static CListColumn* AddColumn(CListColumns& table, std::unique_ptr<CCustomColumnData> data, const char* title) {
    auto column = std::make_unique<CListColumn>();
    column->caption = title;
    column->width = 80;
    column->customData = std::move(data);
    // The table takes over the column on the next line, so the plain pointer is noted first. It is
    // good only until the table drops its custom columns.
    CListColumn* added = column.get();
    table.InsertCustomColumn(std::move(column), table.GetColumnCount());
    return added;
  }
  // Goes through the grid's own text function, so the result is what a user would see. The item
  // must be an existing list item, since the cast is not checked here.
  QString Cell(CTreeItem* item, const CListColumn& column) {
    return CSuperGridView::GetCellText(*dynamic_cast<CListItem*>(item), column).Q();
  }
  // Names from the top row down, as the grid currently orders them; each row has to be a document
  // item.
  QStringList DocumentOrder() {
    QStringList rows;
    for (int r = 0; r < Grid().GetItemCount(); ++r)
      rows << dynamic_cast<CDocumentItem*>(Grid().GetRowItem(r))->GetDocument()->GetName().Q();
    return rows;
  }
  // The stored bytes of a field column, as an older or a foreign writer may have left them.
  static QByteArray Stored(const std::function<void(Qel::CArchive&)>& write) {
    Qel::CMemoryFile file(1024);
    Qel::CArchive ar(&file, Qel::CArchive::store, 4096);
    write(ar);
    // Closed before the bytes are taken, so that nothing stays behind in the archive's buffer.
    ar.Close();
    return file.GetData();
  }
  // Writes entry n as the manager would find it: the section "Column" plus n under the key, with
  // the bytes and a title such as "C3". The stored column count is left alone and has to be raised
  // by the caller.
  static void PutValue(const Qel::CUnicodeString& key, int n, const QByteArray& bytes) {
    Qel::CRegistryKey registry;
    const Qel::CUnicodeString section = key + "\\Column" + Qel::CUnicodeString::FromInt(n);
    ASSERT_TRUE(registry.Open(Qel::STT_User, Qel::GetRegistryRoot() + "\\" + section, true));
    registry.SetBinaryValue("BinaryData", bytes);
    Qel::CSetup<Qel::CUnicodeString>(section, "Title", {}).Set("C" + Qel::CUnicodeString::FromInt(n));
  }
};

}  // namespace

TEST_F(UserColumns, AFieldColumnShowsTheFirstValueADocumentHasAndSortsDocumentsWithoutOneFirst) {
  // The two definitions each have their own "Amount" field. One column refers to both, so
  // documents of either kind can fill it.
  const Qel::CPtr<ITemplateNode> first = DefinitionWithAmount("First"), second = DefinitionWithAmount("Second");
  Qel::CPtr<IBatch> batch = MakeBatch("B", {"a", "b", "c", "d", "e"});
  // The rows cover a text value, a number, a definition without a value, an invalid value and a
  // document without a definition.
  const struct {
    const char* document;
    ITemplateNode* field;
    const char* text;
    int type;
    bool valid;
  } values[] = {
      {"a", first.Get(), "200", FVT_Text, true}, {"b", second.Get(), "100", FVT_Number, true},
      {"c", first.Get(), nullptr, 0, true},      {"d", second.Get(), "1x", FVT_Text, false},
      {"e", nullptr, nullptr, 0, true},
  };
  for (const auto& v : values) {
    Qel::CPtr<IDocument> document = Document(batch.Get(), v.document);
    // The definition comes first, because the value is stored under the id of a field that belongs
    // to it.
    if (v.field) document->SetTemplate(v.field->GetDocumentTemplate().Get(), 0, 0);
    if (v.text) document->SetFieldValue(v.field->GetId(), v.text, v.type, v.valid, {});
  }
  Document(batch.Get(), "a")->GetRegistrationParameters()->SetValue("Client", "acme");
  Document(batch.Get(), "c")->GetRegistrationParameters()->SetValue("Client", "Zeta");

  Qel::CPtr<IDocumentTemplatesDB> definitions = m_project->GetDocumentDefinitions();
  CListColumns& table = *settings.m_batchColumns;
  table.SetCustomColumnsManager(std::make_unique<CFieldColumnsManager>(definitions.Get()));
  auto amount = std::make_unique<CFieldColumn>(definitions.Get());
  amount->SetFieldReferences({first, second});
  // With 3 the cell's alignment depends on its value: the number in "b" gives 0, while texts and
  // empty cells give 1.
  amount->SetAlignment(3);
  // Kept because the column takes over the data, and Compare is called on it directly further
  // down.
  auto* amountData = amount.get();
  CListColumn* amountColumn = AddColumn(table, std::move(amount), "Amount");
  auto client = std::make_unique<CFieldColumn>(definitions.Get());
  client->SetRegistrationParameter("Client");
  CListColumn* clientColumn = AddColumn(table, std::move(client), "Client");
  OpenBatch(batch.Get());

  const struct {
    const char* document;
    QString amount;
    int alignment;
    // The invalid "1x" of document "d" is shown as "####", while its text is still what the
    // sorting uses.
    QString client;
  } shown[] = {
      {"a", "200", 1, "acme"}, {"b", "100", 0, ""}, {"c", "", 1, "Zeta"}, {"d", "####", 1, ""}, {"e", "", 1, ""},
  };
  for (const auto& s : shown) {
    CTreeItem* row = ItemOf(Document(batch.Get(), s.document).Get());
    ASSERT_NE(row, nullptr) << s.document;
    EXPECT_EQ(Cell(row, *amountColumn), s.amount) << s.document;
    EXPECT_EQ(CSuperGridView::GetCellAlignment(*dynamic_cast<CListItem*>(row), *amountColumn), s.alignment)
        << s.document;
    EXPECT_EQ(Cell(row, *clientColumn), s.client) << s.document;
  }
  // Sorted by the field, the documents without a value come first; values order by their texts.
  table.SortByColumn(table.GetColumnCount() - 2);
  Grid().SortItems();
  // As texts, "100" comes before "1x" and "1x" before "200". Sorted by the "####" it shows, "d"
  // would not stand between "b" and "a".
  EXPECT_EQ(DocumentOrder(), QStringList({"c", "e", "b", "d", "a"}));
  auto* c = dynamic_cast<CListItem*>(ItemOf(Document(batch.Get(), "c").Get()));
  auto* a = dynamic_cast<CListItem*>(ItemOf(Document(batch.Get(), "a").Get()));
  EXPECT_LT(amountData->Compare(*c, *a), 0);
  EXPECT_GT(amountData->Compare(*a, *c), 0);
  // Choosing the same column a second time reverses the direction. The values turn round, but "c"
  // and "e" are equal and keep their order instead of being mirrored.
  table.SortByColumn(table.GetColumnCount() - 2);
  Grid().SortItems();
  EXPECT_EQ(DocumentOrder(), QStringList({"a", "d", "b", "c", "e"}));
  // Parameters compare without case.
  table.SortByColumn(table.GetColumnCount() - 1);
  // The previous order was a, d, b, c, e. The rows without a client, d, b and e, come first in
  // that order, followed by "acme" and "Zeta". Compared by character codes, the capital Z would
  // have come before the a.
  Grid().SortItems();
  // Rows with equal texts keep the order they had.
  EXPECT_EQ(DocumentOrder(), QStringList({"d", "b", "e", "a", "c"}));
  // The frame goes first because its grid draws from these columns; then the table can drop them.
  CloseFrame();
  table.SetCustomColumnsManager(nullptr);
}

TEST_F(UserColumns, ARegistrationParameterColumnShowsTheParameterMappedToEachBatchType) {
  Qel::CPtr<IBatchTypes> types = m_project->GetBatchTypes();
  Qel::CPtr<IBatchType> letters = types->AddNew("Letters"), forms = types->AddNew("Forms"),
                        other = types->AddNew("Other");
  Qel::CPtr<IBatch> b1 = m_batches->AddNew("b1"), b2 = m_batches->AddNew("b2"), b3 = m_batches->AddNew("b3");
  b1->SetBatchType(letters->GetId());
  b2->SetBatchType(forms->GetId());
  b3->SetBatchType(other->GetId());
  // Every batch gets both parameters, so a cell shows which one was mapped to its type and not
  // merely which one exists.
  for (IBatch* batch : {b1.Get(), b2.Get(), b3.Get()}) {
    batch->GetRegistrationParameters()->SetValue("Client", "client of " + batch->GetName());
    batch->GetRegistrationParameters()->SetValue("Region", "region of " + batch->GetName());
  }
  CListColumns& table = *settings.m_batchesColumns;
  table.SetCustomColumnsManager(std::make_unique<CRegistrationParameterColumnsManager>(types.Get(), m_project.Get()));
  auto data = std::make_unique<CRegistrationParameterColumn>(types.Get());
  // The mapping is kept by the batch type's id, so one column can show "Client" for letters and
  // "Region" for forms.
  data->SetParameterName(int32_t(letters->GetId()), "Client");
  data->SetParameterName(int32_t(forms->GetId()), "Region");
  CListColumn* column = AddColumn(table, std::move(data), "Who");
  OpenBatches();
  EXPECT_EQ(Cell(ItemOf(b1.Get()), *column), "client of b1");
  EXPECT_EQ(Cell(ItemOf(b2.Get()), *column), "region of b2");
  // The type "Other" has no mapping. The cell stays empty although the batch has both parameters.
  EXPECT_EQ(Cell(ItemOf(b3.Get()), *column), "");
  CloseFrame();
  table.SetCustomColumnsManager(nullptr);
}

TEST_F(UserColumns, StoredColumnsComeBackPerProjectAndABrokenValueDropsOnlyItsColumn) {
  const Qel::CPtr<ITemplateNode> field = DefinitionWithAmount("First");
  Qel::CPtr<IDocumentTemplatesDB> definitions = m_project->GetDocumentDefinitions();
  CListColumns& table = *settings.m_batchColumns;
  // The number of built-in columns, to check later that removing the manager leaves exactly these.
  const int predefined = table.GetColumnCount();
  table.SetCustomColumnsManager(std::make_unique<CFieldColumnsManager>(definitions.Get()));
  // Taken while the manager is set, since it supplies the key; the broken entries are written
  // under the same key below.
  const Qel::CUnicodeString key = table.GetCustomColumnsManager()->GetSettingsKey();
  auto fields = std::make_unique<CFieldColumn>(definitions.Get());
  fields->SetFieldReferences({field});
  fields->SetAlignment(2);
  AddColumn(table, std::move(fields), "Amount");
  auto parameter = std::make_unique<CFieldColumn>(definitions.Get());
  parameter->SetRegistrationParameter("Client");
  AddColumn(table, std::move(parameter), "Client");
  auto unnamed = std::make_unique<CFieldColumn>(definitions.Get());
  unnamed->SetRegistrationParameter("");
  AddColumn(table, std::move(unnamed), "Nameless");
  // Removing the manager stores the three columns and takes them out of the table. The count read
  // from the settings below confirms the storing.
  table.SetCustomColumnsManager(nullptr);
  ASSERT_EQ(table.GetColumnCount(), predefined);

  // Then values an older program or someone else left: each is dropped on its own.
  const Qel::CUnicodeString name("Old");
  const Qel::CPtr<IPersistentReference> reference = Qel::CheckedCast<IPersistentObject>(field)->GetReference();
  const QByteArray stored[] = {
      // version 5: the old layout without parameter mode, read but out of date
      Stored([&](Qel::CArchive& ar) {
        // Version 5 goes from the name straight to the reference count. The version 6 entries
        // below have a mode byte and a parameter name between the two.
        ar << int32_t(5) << int32_t(TNT_Text);
        ar.WriteSmallValue(0);
        ar << name << int32_t(1);
        ar.WriteObject(reference.Get());
      }),
      // an alignment the grid does not know
      Stored([&](Qel::CArchive& ar) {
        // Apart from the alignment 9 this is a complete parameter column for "Client", so only the
        // alignment can be the reason to drop it.
        ar << int32_t(6) << int32_t(TNT_Text);
        ar.WriteSmallValue(9);
        ar << name << uint8_t(1) << Qel::CUnicodeString("Client") << int32_t(0);
      }),
      // a reference count beyond the data
      Stored([&](Qel::CArchive& ar) {
        // Announces 2147483647 references and then ends. The reader must neither trust the number
        // nor reserve room for it.
        ar << int32_t(6) << int32_t(TNT_Text);
        ar.WriteSmallValue(0);
        ar << name << uint8_t(0) << Qel::CUnicodeString() << int32_t(0x7FFFFFFF);
      }),
      // an object of another class where a reference belongs
      Stored([&](Qel::CArchive& ar) {
        // The count of one is right, but what follows names the workspace class, which does exist,
        // as the project created below shows.
        ar << int32_t(6) << int32_t(TNT_Text);
        ar.WriteSmallValue(0);
        ar << name << uint8_t(0) << Qel::CUnicodeString() << int32_t(1);
        ar << Qel::CUnicodeString("Pellomar7Controller.Workspace");
      }),
  };
  // The nameless column was stored as well, which makes three. It is dropped when the columns are
  // read back.
  const int kept = Qel::CSetup<int>(key, "Columns Count", 0).Get();
  ASSERT_EQ(kept, 3);
  // The four broken entries follow the kept ones as Column3 to Column6, and the count then rises
  // to 7 so that they belong to the list.
  for (int n = 0; n < 4; ++n) PutValue(key, kept + n, stored[n]);
  Qel::CSetup<int>(key, "Columns Count", 0).Set(kept + 4);

  // Another project has columns of its own: none of these.
  {
    Qel::CPtr<IProject> another = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    another->CreateProject(QvTest::NewTempDir(), "Q", 0);
    CFieldColumnsManager manager(another->GetDocumentDefinitions().Get());
    EXPECT_NE(manager.GetSettingsKey(), key);
    another->CloseProject();
  }

  table.SetCustomColumnsManager(std::make_unique<CFieldColumnsManager>(definitions.Get()));
  // Of the seven stored columns only "Amount" and "Client" return: the nameless one and the four
  // written by hand are gone, and the order of the others is unchanged.
  ASSERT_EQ(table.GetCustomColumnCount(), 2);
  auto* amount = dynamic_cast<CFieldColumn*>(table.GetCustomColumn(0)->customData.get());
  auto* client = dynamic_cast<CFieldColumn*>(table.GetCustomColumn(1)->customData.get());
  ASSERT_TRUE(amount && client);
  EXPECT_EQ(table.GetCustomColumn(0)->caption.Q(), "Amount");
  EXPECT_EQ(amount->GetAlignment(), 2);
  Qel::CArray<Qel::CPtr<ITemplateNode>> nodes;
  // The column stores references, not nodes. Resolving them has to lead to the very node it was
  // made with.
  amount->ResolveFieldNodes(nodes);
  ASSERT_EQ(nodes.GetSize(), 1);
  EXPECT_EQ(nodes[0].Get(), field.Get());
  EXPECT_TRUE(client->IsParameterMode());
  EXPECT_EQ(client->GetParameterName().Q(), "Client");
  table.SetCustomColumnsManager(nullptr);
}

// First a round trip through the serializer, then bytes written by hand in which one value at a
// time is out of range.
TEST_F(UserColumns, AStoredRegistrationParameterColumnIsReadAsOutsideInput) {
  Qel::CPtr<IBatchTypes> types = m_project->GetBatchTypes();
  CRegistrationParameterColumn column(types.Get());
  column.SetName("Who");
  // The ids need no batch type behind them; this test creates none, and the mapping is compared
  // only by number and name.
  column.SetParameterName(7, "Client");
  column.SetParameterName(9, "Region");
  CRegistrationParameterColumn copy(types.Get());
  ASSERT_TRUE(DeserializeCustomColumnData(SerializeCustomColumnData(column), copy));
  EXPECT_EQ(copy.GetParameterNames(), column.GetParameterNames());
  EXPECT_EQ(copy.GetName().Q(), "Who");

  // Alignment 3 is accepted and 4 is not, which fixes the upper limit. Each row writes exactly one
  // pair of id and name, so the counts -1 and 268435456 contradict the data.
  const struct {
    const char* what;
    int32_t version;
    uint32_t alignment;
    int32_t count;
    bool valid;
  } cases[] = {
      {"current", 1, 3, 1, true},
      {"newer version", 2, 0, 1, false},
      {"unknown alignment", 1, 4, 1, false},
      {"negative count", 1, 0, -1, false},
      {"count beyond the data", 1, 0, 0x10000000, false},
  };
  for (const auto& c : cases) {
    const QByteArray bytes = Stored([&](Qel::CArchive& ar) {
      ar << c.version;
      ar.WriteSmallValue(c.alignment);
      // Completes the layout: version, alignment, name, number of pairs, then the pairs of batch
      // type id and parameter name.
      ar << Qel::CUnicodeString("Who") << c.count << int32_t(7) << Qel::CUnicodeString("Client");
    });
    // A new column for every row, so nothing read from one set of bytes carries over to the next.
    CRegistrationParameterColumn read(types.Get());
    EXPECT_EQ(DeserializeCustomColumnData(bytes, read), c.valid) << c.what;
  }
}

}  // namespace QV_FILE_NS
