// A document's data tree over a project file: the tree made from the definition, instances within their counts,
// texts with their characters' parameters and notifications, variants, data types, and damaged stored values.

#include "AllowedValuesSource.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionList.h"
#include "EngineResults.h"
#include "EngineTestSupport.h"
#include "FieldText.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using EngineTest::CProjectFixture;
using EngineTest::CRecordingSink;

namespace {

constexpr uint16_t kGerman = 0x0407;

// Writes into the project file through a connection of its own, as a damaged or foreign writer would.
void ExecRaw(const QString& path, const QString& sql, const QVariantList& values = {}) {
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tree-raw");
    db.setDatabaseName(path);
    db.setConnectOptions("QSQLITE_BUSY_TIMEOUT=10000");
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.prepare(sql)) << sql.toStdString();
    for (const QVariant& v : values) q.addBindValue(v);
    ASSERT_TRUE(q.exec()) << sql.toStdString();
  }
  QSqlDatabase::removeDatabase("tree-raw");
}

// A definition with a plain section (fields, a group, a check-mark group, a picture, a table) and a section that
// may occur one to five times.
struct CTreeFixture : CProjectFixture {
  CTreeFixture() {
    definition = workspace->GetDocumentDefinitions()->AddNew("Claim");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    Qel::CPtr<ITemplateNode> head = sections->GetCount() ? sections->GetAt(0) : sections->CreateNode(TNT_Section);
    head->SetName("Head");
    Qel::CPtr<ITemplateNodes> fields = head->GetChildNodes();
    name = fields->CreateNode(TNT_Text, "Name")->GetId();
    Qel::CPtr<ITemplateNode> amountNode = fields->CreateNode(TNT_Number, "Amount");
    amountNode->SetRecognitionLanguages({kGerman});
    amount = amountNode->GetId();
    Qel::CPtr<ITemplateNode> address = fields->CreateNode(TNT_Group, "Address");
    address->GetChildNodes()->CreateNode(TNT_Text, "City");
    Qel::CPtr<ITemplateNode> options = fields->CreateNode(TNT_CheckmarkGroup, "Options");
    options->GetChildNodes()->CreateNode(TNT_Checkmark, "Urgent");
    options->GetChildNodes()->CreateNode(TNT_Checkmark, "Copy");
    fields->CreateNode(TNT_Picture, "Signature");
    Qel::CPtr<ITemplateNode> items = fields->CreateNode(TNT_Table, "Items");
    article = items->GetChildNodes()->CreateNode(TNT_Text, "Article")->GetId();
    auto* pages = dynamic_cast<ISectionTemplate*>(sections->CreateNode(TNT_Section, "Pages").Get());
    pages->SetMinCount(1);
    pages->SetMaxCount(5);
    note = pages->GetFields()->CreateNode(TNT_Text, "Note")->GetId();
    batch = workspace->GetBatches()->AddNew("Monday");
    document = batch->GetDocuments()->AddNew("First");
    document->SetTemplate(definition.Get(), 0, 0);
  }
  void Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    batch = workspace->GetBatches()->GetAt(0);
    document = batch->GetDocuments()->GetAt(0);
  }
  Qel::CPtr<IDocumentNode> Child(IDocumentNode* node, const QString& path) {
    Qel::CPtr<IDocumentNode> at(node);
    for (const QString& part : path.split('/')) {
      bool isIndex = false;
      const int index = part.toInt(&isIndex);
      Qel::CPtr<IDocumentNodes> list = isIndex ? at->GetInstances() : at->GetChildren();
      EXPECT_TRUE(list) << part.toStdString();
      if (!list) return nullptr;
      Qel::CPtr<IDocumentNode> next;
      for (int i = 0; i < list->GetCount(); ++i)
        if (isIndex ? i == index : list->GetAt(i)->GetName().Q() == part) next = list->GetAt(i);
      EXPECT_TRUE(next) << part.toStdString();
      if (!next) return nullptr;
      at = next;
    }
    return at;
  }
  Qel::CPtr<IDocumentNode> Node(const QString& path) { return Child(document->GetRootNode().Get(), path); }
  // The tree as text: name, values after '=', children in [], instances in {} separated by '|'.
  static QString Shape(IDocumentNode* node) {
    QString text = node->GetName().Q();
    if (Qel::CPtr<IFieldValue> value = node->GetValue()) text += "=" + value->GetText().Q();
    if (Qel::CPtr<IDocumentNodes> instances = node->GetInstances()) {
      QStringList parts;
      for (int i = 0; i < instances->GetCount(); ++i) parts << Inner(instances->GetAt(i).Get());
      return text + "{" + parts.join('|') + "}";
    }
    const QString inner = Inner(node);
    return inner.isEmpty() ? text : text + "[" + inner + "]";
  }
  static QString Inner(IDocumentNode* node) {
    QStringList parts;
    Qel::CPtr<IDocumentNodes> children = node->GetChildren();
    for (int i = 0; children && i < children->GetCount(); ++i) parts << Shape(children->GetAt(i).Get());
    return parts.join(',');
  }
  QString Shape() { return Inner(document->GetRootNode().Get()); }

  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IBatch> batch;
  Qel::CPtr<IDocument> document;
  int64_t name = 0, amount = 0, article = 0, note = 0;
};

// Records a text's notifications in order.
class CTextRecorder : public ITextNotification {
public:
  void OnChanged(IText*, int position, int count) override {
    calls << QString("changed %1+%2").arg(position).arg(count);
  }
  void OnInserted(IText*, int start, int end) override { calls << QString("inserted %1-%2").arg(start).arg(end); }
  void OnRangeChanged(IText*, int start, int end) override { calls << QString("range %1-%2").arg(start).arg(end); }
  QStringList calls;
};

Qel::CPtr<ICharParams> Params(uint32_t flags, QRect rect = {}, int page = -1) {
  Qel::CPtr<ICharParams> params = Qel::CreateObject<ICharParams>("Pellomar7Controller.CharParams");
  params->SetFlags(flags);
  params->SetImageRect(Qel::CRect(rect));
  params->SetPageNumber(page);
  return params;
}

QString Flags(IText* text) {
  QStringList flags;
  for (int i = 0; i < text->GetLength(); ++i) flags << QString::number(text->GetCharFlags(i), 16);
  return flags.join(' ');
}

TEST(DocumentTree, ANewDocumentsTreeFollowsItsDefinition) {
  CTreeFixture f;
  EXPECT_EQ(f.Shape(), "Head[Name=,Amount=,Address[City=],Options=[Urgent=,Copy=],Signature=,Items{}],Pages{Note=}");
  Qel::CPtr<IDocumentNode> pages = f.Node("Pages");
  EXPECT_EQ(pages->GetType(), TNT_Section);
  EXPECT_FALSE(pages->GetChildren()) << "a repeating node's children are its instances'";
  EXPECT_EQ(pages->GetInstances()->GetMinCount(), 1);
  EXPECT_EQ(pages->GetInstances()->GetMaxCount(), 5);
  EXPECT_FALSE(f.Node("Head")->GetInstances()) << "a section that occurs once does not repeat";
  EXPECT_EQ(f.Node("Head/Items")->GetInstances()->GetCount(), 0);
  EXPECT_TRUE(f.Node("Head/Signature")->GetValue()->IsReadOnly());
  EXPECT_FALSE(f.Node("Head/Name")->GetValue()->IsReadOnly());
  EXPECT_EQ(f.Node("Head/Options")->GetValue()->GetItemValues().GetSize(), 2);
  EXPECT_EQ(f.Node("Head/Name")->GetDocument().Get(), f.document.Get());
  EXPECT_EQ(f.Node("Head/Address/City")->GetParent()->GetName().Q(), "Address");
  EXPECT_EQ(f.document->GetRootNode().Get(), f.document->GetRootNode().Get()) << "one tree per document";
}

// A document's tree is made from its definition as the definition stands: one read afresh (a check-out ended
// unsaved, an import that replaced it) or changed since (a section imported and taken back, a field added) makes
// the tree anew, and every node of it belongs to the definition the document has. A tree of a definition that is gone
// gave the form of a section of the old definition object and the editor's forms an internal error.
TEST(DocumentTree, TheTreeFollowsItsDefinitionReadAfreshOrChanged) {
  CTreeFixture f;
  Qel::CPtr<IDocumentTemplatesDB> definitions = f.workspace->GetDocumentDefinitions();
  const auto sectionsBelongToTheDefinition = [&] {
    const Qel::CPtr<IDocumentTemplate> current = f.document->GetTemplate();
    const Qel::CPtr<IDocumentNodes> sections = f.document->GetRootNode()->GetChildren();
    for (int i = 0; i < sections->GetCount(); ++i) {
      const Qel::CPtr<ITemplateNode> node = sections->GetAt(i)->GetTemplateNode();
      auto* section = dynamic_cast<ISectionTemplate*>(node.Get());
      if (!section || section->IsDeleted() || section->GetDocumentTemplate().Get() != current.Get()) return false;
      // What the document editor asks for each section: its designed form.
      current->GetFormLayouts()->GetSectionForm(section);
    }
    return true;
  };
  ASSERT_TRUE(sectionsBelongToTheDefinition());
  const std::string shape = f.Shape().toStdString();

  // Checked out, changed and discarded: the definition is read afresh as another object of the same id.
  CheckOutDefinition(*definitions, f.definition.Get());
  f.definition->GetTemplateNodes()->FindByName("Head")->GetChildNodes()->CreateNode(TNT_Text, "Later");
  DiscardDefinitionChanges(*definitions, f.definition.Get());
  ASSERT_NE(f.document->GetTemplate().Get(), f.definition.Get()) << "a new object";
  EXPECT_TRUE(sectionsBelongToTheDefinition());
  EXPECT_EQ(f.Shape().toStdString(), shape);
  f.definition = f.document->GetTemplate();

  // A section imported from a copy and taken back again, and a field added: the tree shows the definition as it is.
  const Qel::CPtr<IDocumentTemplate> copy = CopyDefinition(*definitions, "Copy", f.definition.Get());
  auto* copied = dynamic_cast<ISectionTemplate*>(copy->GetTemplateNodes()->FindByName("Head").Get());
  ASSERT_TRUE(copied);
  ImportSection(f.definition.Get(), copied);
  EXPECT_TRUE(sectionsBelongToTheDefinition());
  f.definition->GetUndoStack()->Undo();
  EXPECT_TRUE(sectionsBelongToTheDefinition());
  EXPECT_EQ(f.Shape().toStdString(), shape);
  f.definition->GetTemplateNodes()->FindByName("Head")->GetChildNodes()->CreateNode(TNT_Barcode, "Code");
  EXPECT_TRUE(sectionsBelongToTheDefinition());
  EXPECT_TRUE(f.Node("Head/Code"));
}

// An older step inside an instance that a later step deleted and its undo put back works on the nodes put back.
TEST(DocumentTree, UndoReachesIntoAnInstanceThatAnEarlierUndoPutBack) {
  CTreeFixture f;
  Qel::CPtr<ITemplateNode> lines =
      f.definition->GetTemplateNodes()->FindByName("Pages")->GetChildNodes()->CreateNode(TNT_Table, "Lines");
  lines->GetChildNodes()->CreateNode(TNT_Text, "Line");
  f.Reopen();
  Qel::CPtr<IDocumentNodes> pages = f.Node("Pages")->GetInstances();
  pages->InsertNew(-1);
  Qel::CPtr<IDocumentNodes> rows = f.Node("Pages/1/Lines")->GetInstances();
  const int before = rows->GetCount();
  rows->InsertNew(-1);
  pages->DeleteAt(1);
  Qel::CPtr<IUndoStack> undo = f.workspace->GetUndoStack();
  undo->Undo();
  EXPECT_EQ(f.Node("Pages/1/Lines")->GetInstances()->GetCount(), before + 1);
  undo->Undo();
  EXPECT_EQ(f.Node("Pages/1/Lines")->GetInstances()->GetCount(), before) << "the row inserted first is gone again";
  undo->Redo();
  undo->Redo();
  EXPECT_EQ(f.Node("Pages")->GetInstances()->GetCount(), 1);
  undo->Undo();
  f.Reopen();
  EXPECT_EQ(f.Node("Pages/1/Lines")->GetInstances()->GetCount(), before + 1) << "as the project holds it";
}

TEST(DocumentTree, InstancesStayWithinTheirCountsAndUndoRestoresThemAfterReopening) {
  CTreeFixture f;
  Qel::CPtr<IDocumentNodes> pages = f.Node("Pages")->GetInstances();
  auto sink = Qel::MakeObject<CRecordingSink<IDocumentNode>>();
  pages->Advise(sink.Get(), 0);
  f.Node("Pages/0/Note")->GetValue()->GetTextObject()->SetText("first", CF_Typed, 0);
  Qel::CPtr<IDocumentNode> second = pages->InsertNew(-1);
  second->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText("second", CF_Typed, 0);
  pages->InsertNew(0);
  pages->InsertNew(1);
  pages->InsertNew(-1);
  EXPECT_EQ(f.Shape().section(",Pages", 1), "{Note=|Note=|Note=first|Note=second|Note=}");
  try {
    pages->InsertNew(-1);
    ADD_FAILURE() << "a sixth instance";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key(), "ERR_EN_TOO_MANY_INSTANCES");
    EXPECT_EQ(e.Params().at(1), "5");
  }
  EXPECT_EQ(sink->calls, QStringList({"added:Pages", "added:Pages", "added:Pages", "added:Pages"}));
  pages->DeleteAt(2);
  pages->DeleteAt(0);
  pages->DeleteAt(2);
  pages->DeleteAt(0);
  EXPECT_EQ(f.Shape().section(",Pages", 1), "{Note=second}");
  EXPECT_THROW(pages->DeleteAt(0), Qel::CError) << "the last of at least one";
  pages->Unadvise(sink.Get());

  // Each change was one step; undoing the deletions brings the instances back with their values.
  Qel::CPtr<IUndoStack> undo = f.workspace->GetUndoStack();
  for (int i = 0; i < 4; ++i) undo->Undo();
  const QString restored = f.Shape();
  EXPECT_EQ(restored.section(",Pages", 1), "{Note=|Note=|Note=first|Note=second|Note=}");
  f.Reopen();
  EXPECT_EQ(f.Shape(), restored) << "the tree the project holds is the one shown";
  // The flat reading answers the first instance's value.
  EXPECT_FALSE(f.document->GetFieldValue(f.note));
  f.Node("Pages/0/Note")->GetValue()->GetTextObject()->SetText("top", CF_Typed, 0);
  EXPECT_EQ(f.document->GetFieldValue(f.note)->GetText().Q(), "top");
  // A copy of the document has the same tree.
  f.batch->CopyDocuments({f.document}, 0, nullptr, nullptr);
  Qel::CPtr<IDocument> copy = f.batch->GetDocuments()->GetAt(1);
  EXPECT_EQ(CTreeFixture::Inner(copy->GetRootNode().Get()), CTreeFixture::Inner(f.document->GetRootNode().Get()));
}

TEST(DocumentTree, AFileOfTheSchemaBeforeTreesIsUpgradedAndItsValuesGoToTheFirstInstances) {
  CTreeFixture f;
  f.document->SetFieldValue(f.note, "kept", FVT_Text, true, {95, 20, 95, 95});
  f.document->SetFieldValue(f.name, "Anna", FVT_Text, true, {});
  const QString path = f.workspace->GetPath();
  f.workspace->CloseProject();
  // The field values as schema 14 kept them: one per field, no instances.
  ExecRaw(path, "DROP TABLE qv_document_nodes");
  ExecRaw(path,
          "CREATE TABLE qv_old_values (id INTEGER PRIMARY KEY, document_id INTEGER NOT NULL REFERENCES "
          "qv_documents(id), field_id INTEGER NOT NULL, text TEXT NOT NULL, value_type INTEGER NOT NULL, valid "
          "INTEGER NOT NULL, confidence BLOB NOT NULL, UNIQUE (document_id, field_id))");
  ExecRaw(path,
          "INSERT INTO qv_old_values SELECT id, document_id, field_id, text, value_type, valid, confidence FROM "
          "qv_field_values");
  ExecRaw(path, "DROP TABLE qv_field_values");
  ExecRaw(path, "ALTER TABLE qv_old_values RENAME TO qv_field_values");
  ExecRaw(path, "ALTER TABLE qv_template_nodes DROP COLUMN data_type_params");
  ExecRaw(path, "UPDATE qv_meta SET value = '14' WHERE key = 'schema_version'");
  f.workspace->OpenProject(path);
  f.batch = f.workspace->GetBatches()->GetAt(0);
  f.document = f.batch->GetDocuments()->GetAt(0);
  EXPECT_EQ(f.Shape(),
            "Head[Name=Anna,Amount=,Address[City=],Options=[Urgent=,Copy=],Signature=,Items{}],Pages{Note=kept}");
  EXPECT_TRUE(f.Node("Pages/0/Note")->GetValue()->IsUncertain()) << "the confidence tells what was uncertain";
  f.Node("Pages")->GetInstances()->InsertNew(0);
  EXPECT_EQ(f.Shape().section(",Pages", 1), "{Note=|Note=kept}");
}

TEST(DocumentTree, TableRowsAreInstancesAndValuesWrittenWithoutPlaceGoToTheFirst) {
  CTreeFixture f;
  Qel::CPtr<IDocumentNodes> rows = f.Node("Head/Items")->GetInstances();
  EXPECT_EQ(rows->GetCount(), 0);
  // Recognition stores the column without a place: the table shows one row with it.
  auto sink = Qel::MakeObject<CRecordingSink<IDocumentNode>>();
  rows->Advise(sink.Get(), 0);
  f.document->SetFieldValue(f.article, "Bolt", FVT_Text, true, {});
  EXPECT_EQ(sink->calls, QStringList({"reset"}));
  ASSERT_EQ(rows->GetCount(), 1);
  EXPECT_EQ(f.Node("Head/Items/0/Article")->GetValue()->GetText().Q(), "Bolt");
  // Adding a row gives the first one a row of its own; the value stays with it, also after reopening.
  rows->InsertNew(0);
  rows->Unadvise(sink.Get());
  f.Reopen();
  EXPECT_EQ(f.Shape().section("Items", 1).section(",Pages", 0, 0), "{Article=|Article=Bolt}]");
  EXPECT_EQ(f.document->GetFieldValue(f.article), nullptr) << "the first row has no value";
}

// A run's walk over many documents reads the tree's own nodes (CollectFieldNodes, after PrefetchDocumentTrees asked
// for them): it finds what the tree's interface shows, in its order: every instance of what repeats and never the
// holder itself, a field asked for at two places once per place, nothing for a field the tree does not have, and
// each value's text as the value gives it (none without a value).
TEST(DocumentTree, ARunsWalkFindsTheFieldNodesTheInterfaceShowsInTreeOrder) {
  CTreeFixture f;
  const Qel::CPtr<IDocumentNodes> rows = f.Node("Head/Items")->GetInstances();
  for (const char* article : {"Bolt", "", "Nut"})
    rows->InsertNew(-1)->GetChildren()->GetAt(0)->GetValue()->GetTextObject()->SetText(article, CF_Typed, 0);
  f.Node("Pages")->GetInstances()->InsertNew(-1);
  f.Node("Pages/1/Note")->GetValue()->GetTextObject()->SetText("second", CF_Typed, 0);
  f.document->SetFieldValue(f.name, "Ann", FVT_Text, true, {});
  f.Reopen();
  const Qel::CPtr<IDocumentNode> root = f.document->GetRootNode();

  // Every field of the tree at a place of its own, the name at a second place too, and a field of no tree.
  std::vector<std::pair<int64_t, int>> entries;
  const std::function<void(IDocumentNode*)> listFields = [&](IDocumentNode* node) {
    const Qel::CPtr<IDocumentNodes> instances = node->GetInstances();
    if (const Qel::CPtr<ITemplateNode> field = node->GetTemplateNode(); field && !instances) {
      const bool listed =
          std::any_of(entries.begin(), entries.end(), [&](auto& e) { return e.first == field->GetId(); });
      if (!listed) entries.emplace_back(field->GetId(), int(entries.size()));
    }
    const Qel::CPtr<IDocumentNodes> list = instances ? instances : node->GetChildren();
    for (int i = 0; list && i < list->GetCount(); ++i) listFields(list->GetAt(i).Get());
  };
  listFields(root.Get());
  entries.emplace_back(f.name, int(entries.size()));
  entries.emplace_back(987654321, int(entries.size()));
  std::sort(entries.begin(), entries.end());

  // What the interface shows, node by node: node, field, text ("-" without a value), place.
  const auto shown = [](IDocumentNode* node, ITemplateNode* field, const QString* text, int place) {
    return QStringLiteral("%1 %2 %3 %4")
        .arg(quintptr(node))
        .arg(field->GetId())
        .arg(text ? QStringLiteral("=") + *text : QStringLiteral("-"))
        .arg(place);
  };
  QStringList expected;
  const std::function<void(IDocumentNode*)> walk = [&](IDocumentNode* node) {
    const Qel::CPtr<IDocumentNodes> instances = node->GetInstances();
    if (const Qel::CPtr<ITemplateNode> field = node->GetTemplateNode(); field && !instances) {
      const Qel::CPtr<IFieldValue> value = node->GetValue();
      const QString text = value ? value->GetText().Q() : QString();
      for (const auto& [id, place] : entries)
        if (id == field->GetId()) expected << shown(node, field.Get(), value ? &text : nullptr, place);
    }
    const Qel::CPtr<IDocumentNodes> list = instances ? instances : node->GetChildren();
    for (int i = 0; list && i < list->GetCount(); ++i) walk(list->GetAt(i).Get());
  };
  walk(root.Get());
  ASSERT_GE(expected.size(), 10) << expected.join('\n').toStdString();
  for (const QString text : {"=Bolt", "=Nut", "=second", "=Ann"})
    EXPECT_EQ(expected.filter(text).size(), text == QLatin1String("=Ann") ? 2 : 1) << text.toStdString();

  for (bool prefetched : {false, true}) {
    if (prefetched) PrefetchDocumentTrees({root.Get(), nullptr});
    std::vector<CFieldNodeRef> found;
    ASSERT_TRUE(CollectFieldNodes(root.Get(), entries, found));
    QStringList walked;
    for (const CFieldNodeRef& ref : found) walked << shown(ref.node, ref.field, ref.text, ref.place);
    EXPECT_EQ(walked, expected) << (prefetched ? "after the prefetch" : "");
  }
}

TEST(DocumentTree, TextEditsKeepParametersNotifyInOrderAndCommitAsOneStep) {
  CTreeFixture f;
  // A working copy with its own undo stack, as an editor keeps it.
  Qel::CPtr<IText> work = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  Qel::CPtr<IUndoStack> workUndo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
  work->SetUndoStack(workUndo.Get());
  auto recorderObject = Qel::MakeObject<CTextRecorder>();
  CTextRecorder& recorder = *recorderObject;
  work->Advise(&recorder, 0);
  const Qel::CPtr<ICharParams> read = Params(CF_Uncertain, QRect(10, 20, 8, 12), 0);
  const Qel::CPtr<ICharParams> typed = Params(CF_Typed);
  for (QChar c : QString("1205")) work->AppendChar(c, work->GetLength(), read.Get());
  work->SetCharParams(0, 1, Params(0).Get(), CF_Uncertain);
  work->InsertChar('.', 2, typed.Get());
  Qel::CPtr<IText> euro = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  euro->SetText(QString("e\u0301"), CF_Typed, 0);
  work->ReplaceRange(3, 5, euro.Get());
  work->DeleteRange(0, 1);
  EXPECT_EQ(work->GetChars().Q(), QString("2.e\u0301"));
  EXPECT_EQ(Flags(work.Get()), "10000 10 10 10");
  EXPECT_EQ(recorder.calls, QStringList({"inserted 0-1", "inserted 1-2", "inserted 2-3", "inserted 3-4", "range 0-1",
                                         "inserted 2-3", "changed 3+2", "inserted 3-5", "changed 0+1"}));
  // A cluster is never split: deleting its letter takes the accent too, an insertion inside goes after it; the
  // accent alone may be taken off the letter.
  recorder.calls.clear();
  work->InsertChar('x', 3, typed.Get());
  EXPECT_EQ(work->GetChars().Q(), QString("2.e\u0301x"));
  work->DeleteRange(2, 3);
  EXPECT_EQ(work->GetChars().Q(), QString("2.x"));
  EXPECT_EQ(recorder.calls, QStringList({"inserted 4-5", "changed 2+2"}));
  workUndo->Undo();
  recorder.calls.clear();
  work->DeleteRange(3, 4);
  EXPECT_EQ(work->GetChars().Q(), QString("2.ex"));
  EXPECT_EQ(recorder.calls, QStringList({"changed 3+1"}));
  workUndo->Undo();
  recorder.calls.clear();
  work->DeleteRange(2, 3);
  Qel::CPtr<ICharParams> params = Params(0);
  work->GetCharParams(0, params.Get());
  EXPECT_EQ(params->GetImageRect().Q(), QRect(10, 20, 8, 12));
  EXPECT_EQ(params->GetPageNumber(), 0);
  // The working copy's steps are its own.
  workUndo->Undo();
  EXPECT_EQ(work->GetChars().Q(), QString("2.e\u0301x"));
  workUndo->Redo();
  work->Unadvise(&recorder);

  // Committed into the field: one write, one step on the project's stack, the field's listeners hear it.
  Qel::CPtr<IFieldValue> value = f.Node("Head/Name")->GetValue();
  value->GetTextObject()->SetText("old", 0, 0);
  auto fieldObject = Qel::MakeObject<CTextRecorder>();
  CTextRecorder& field = *fieldObject;
  value->GetTextObject()->Advise(&field, 1);
  value->GetTextObject()->ReplaceRange(0, 3, work.Get());
  EXPECT_EQ(field.calls, QStringList({"changed 0+3", "inserted 0-3"}));
  EXPECT_TRUE(value->IsUncertain());
  EXPECT_EQ(f.document->GetFieldValue(f.name)->GetText().Q(), "2.x");
  EXPECT_TRUE(f.document->GetFieldValue(f.name)->IsUncertain()) << "the parameters are stored with the text";
  value->Confirm();
  EXPECT_FALSE(value->IsUncertain());
  Qel::CPtr<IUndoStack> undo = f.workspace->GetUndoStack();
  undo->Undo();
  EXPECT_TRUE(value->IsUncertain());
  undo->Undo();
  EXPECT_EQ(value->GetText().Q(), "old");
  EXPECT_EQ(f.document->GetFieldValue(f.name)->GetText().Q(), "old");
  value->GetTextObject()->Unadvise(&field);
}

TEST(DocumentTree, VariantsReplaceTheirCharactersAndTakeTheirFlags) {
  CTreeFixture f;
  Qel::CPtr<IDocumentNode> name = f.Node("Head/Name");
  // Values as recognition stores them, with its alternatives.
  Qel::CPtr<IPage> page;
  {
    Qel::CArray<Qel::CPtr<IPage>> added;
    const QString file = EngineTest::WriteImage(f.folder, "page.png", EngineTest::MakeImage(200, 100, 1));
    f.batch->AddImageFiles({file}, &added, nullptr, f.document.Get(), 0);
    page = added[0];
  }
  CFieldReading reading;
  reading.fieldId = f.name;
  reading.text = "B0lt";
  reading.confidence = {95, 30, 90, 92};
  reading.flags = {0, CF_Uncertain, 0, 0};
  reading.rects = {QRect(1, 1, 5, 9), QRect(7, 1, 5, 9), QRect(13, 1, 5, 9), QRect(19, 1, 5, 9)};
  reading.variants = {{1, 2, "o", 40}, {0, 4, "Bolt", 35}};
  StorePageReading(page.Get(), {reading}, 60);
  EXPECT_EQ(name->GetValue()->GetText().Q(), "B0lt") << "an open tree hears what recognition stored";
  ASSERT_TRUE(name->HasVariants());
  const Qel::CArray<Qel::CPtr<IVariant>> variants = name->GetVariants();
  ASSERT_EQ(variants.GetSize(), 2);
  EXPECT_EQ(variants[0]->GetText().Q(), "Bolt");
  Qel::CPtr<IText> text = name->GetValue()->GetTextObject();
  EXPECT_EQ(Flags(text.Get()), "0 10000 0 0");
  name->ApplyVariant(variants[0].Get());
  EXPECT_EQ(name->GetValue()->GetText().Q(), "Bolt");
  EXPECT_EQ(Flags(text.Get()), "0 4000 0 0");
  Qel::CPtr<ICharParams> params = Params(0);
  text->GetCharParams(1, params.Get());
  EXPECT_EQ(params->GetImageRect().Q(), QRect(7, 1, 5, 9)) << "the replaced character's place";
  EXPECT_EQ(params->GetConfidence(), 40);
  EXPECT_FALSE(name->HasVariants()) << "the word variant overlapped the applied one";
  f.workspace->GetUndoStack()->Undo();
  EXPECT_EQ(name->GetValue()->GetText().Q(), "B0lt");
  EXPECT_EQ(name->GetVariants().GetSize(), 2);
}

TEST(DocumentTree, DataTypesReadTextsInTheFieldsLanguage) {
  CTreeFixture f;
  Qel::CPtr<ITemplateNode> field = f.definition->GetTemplateNodes()->FindById(f.name);
  field->SetRecognitionLanguages({kGerman});
  struct CCase {
    int dataType;
    QString text;
    bool valid;
    QString expected;
  } cases[] = {
      {FVT_Number, "12,5", true, "number 12.5 fraction"},
      {FVT_Number, "1.234", true, "number 1234"},
      {FVT_Number, "12,5x", false, ""},
      {FVT_Date, "28.02.2026", true, "date 2026-02-28"},
      {FVT_Date, "31.02.2026", false, ""},
      // A day and month without their leading zeros; two-digit ones read as before.
      {FVT_Date, "1.3.2026", true, "date 2026-03-01"},
      {FVT_Date, "01.3.2026", true, "date 2026-03-01"},
      {FVT_Date, "31.2.2026", false, ""},
      {FVT_Date, "01.03.26", true, "date 1926-03-01"},
      {FVT_Date, "1.3.26", true, "date 1926-03-01"},
      {FVT_Date, "1032026", false, ""},
      {FVT_Currency, "12,34", true, "currency 123400"},
      {FVT_Currency, "12,34567", false, ""},
      {FVT_Text, "12,5x", true, ""},
  };
  for (const CCase& c : cases) {
    field->SetDataType(c.dataType);
    f.document->SetFieldValue(f.name, c.text, c.dataType, true, {});
    Qel::CPtr<IFieldValue> value =
        f.document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(0)->GetValue();
    SCOPED_TRACE((QString::number(c.dataType) + " " + c.text).toStdString());
    EXPECT_EQ(value->GetValueType(), c.dataType);
    EXPECT_EQ(value->IsValid(), c.valid);
    const Qel::CArray<CFormatError> errors = value->GetFormatErrors();
    EXPECT_EQ(errors.empty(), c.valid);
    for (const CFormatError& e : errors) EXPECT_TRUE(e.isError && !e.text.Q().isEmpty());
    QString got;
    if (auto number = value->GetNumberValue())
      got = QString("number %1%2").arg(number->GetDouble()).arg(number->HasFraction() ? " fraction" : "");
    if (auto date = value->GetDateValue()) got = "date " + date->GetTime().date().toString(Qt::ISODate);
    if (auto currency = value->GetCurrencyValue()) got = QString("currency %1").arg(currency->GetCurrency());
    EXPECT_EQ(got, c.expected);
  }
}

// A text field whose allowed values come from a column of an SQLite file: a recognised value outside the column is an
// error of the field, one in it is none, and a source that can no longer be read is a warning, never a valid value.
TEST(DocumentTree, AValueOutsideADatabaseListIsAnErrorOfTheField) {
  CTreeFixture f;
  const QString file = QDir(QvTest::NewTempDir()).filePath("towns.sqlite");
  {
    QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "allowed-towns");
    db.setDatabaseName(file);
    ASSERT_TRUE(db.open());
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("CREATE TABLE towns (\"town's name\" TEXT)"));
    ASSERT_TRUE(q.exec("INSERT INTO towns VALUES ('Lyon'), ('Graz')"));
    db.close();
  }
  QSqlDatabase::removeDatabase("allowed-towns");
  Qel::CPtr<ITemplateNode> field = f.definition->GetTemplateNodes()->FindById(f.name);
  field->SetDataType(FVT_Text);
  field->GetDataTypeParams()->GetTextValueDef()->SetAllowedValuesSource(
      QStringLiteral("<StorageSettings><StorageType>0</StorageType><DatabaseStorage><ConnectionString>"
                     "Provider=QSQLITE;Database=%1</ConnectionString><Schema/><Table>towns</Table>"
                     "<Field>town's name</Field></DatabaseStorage></StorageSettings>")
          .arg(file));
  ForgetAllowedValuesSources();
  const auto errorsOf = [&](const QString& text) {
    f.document->SetFieldValue(f.name, text, FVT_Text, true, {});
    return f.document->GetRootNode()->GetChildren()->GetAt(0)->GetChildren()->GetAt(0)->GetValue()->GetFormatErrors();
  };
  EXPECT_TRUE(errorsOf("Graz").empty());
  const Qel::CArray<CFormatError> outside = errorsOf("Paris");
  ASSERT_EQ(outside.size(), 1u);
  EXPECT_TRUE(outside[0].isError);
  QFile::remove(file);
  ForgetAllowedValuesSources();
  const Qel::CArray<CFormatError> unread = errorsOf("Graz");
  ASSERT_EQ(unread.size(), 1u);
  EXPECT_FALSE(unread[0].isError);
  EXPECT_TRUE(unread[0].text.Q().contains("towns")) << unread[0].text.Q().toStdString();
  ForgetAllowedValuesSources();
}

TEST(DocumentTree, StoredTextsNotAsTheEngineWritesThemAreDamage) {
  struct CCase {
    const char* what;
    QString sql;
    QVariantList values;
  } cases[] = {
      {"parameters of another length", "UPDATE qv_field_values SET chars = ?", {QByteArray(23, '\0')}},
      {"unknown flag bits",
       "UPDATE qv_field_values SET chars = ?",
       {QByteArray("\x01\x00\x00\x80", 4) + QByteArray(92, '\0')}},
      {"confidence over 100",
       "UPDATE qv_field_values SET chars = ?",
       {QByteArray(22, '\0') + QByteArray("\xff\x00", 2) + QByteArray(72, '\0')}},
      {"a variant past the text", "UPDATE qv_field_values SET variants = ?", {QByteArray("[[2,9,\"x\",50]]")}},
      {"a variant list that is no list", "UPDATE qv_field_values SET variants = ?", {QByteArray("{\"a\":1}")}},
      {"a text longer than any value",
       "UPDATE qv_field_values SET text = ?, chars = NULL",
       {QString((1 << 20) + 1, QChar('x'))}},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTreeFixture f;
    f.document->SetFieldValue(f.name, "Anna", FVT_Text, true, {});
    const QString path = f.workspace->GetPath();
    f.workspace->CloseProject();
    ExecRaw(path, c.sql, c.values);
    f.workspace->OpenProject(path);
    Qel::CPtr<IDocument> document = f.workspace->GetBatches()->GetAt(0)->GetDocuments()->GetAt(0);
    for (auto read : {std::function<void()>([&] { document->GetFieldValue(f.name); }),
                      std::function<void()>([&] { document->GetRootNode(); })}) {
      try {
        read();
        ADD_FAILURE() << "read as a value";
      } catch (const Qel::CError& e) {
        EXPECT_EQ(e.Key(), "ERR_EN_PROJECT_FILE_DAMAGED");
      }
    }
  }
}

}  // namespace

TEST(DocumentTree, ClustersOfALongTextAreFoundAroundThePositionWithFlagPairsCountedFromTheirStart) {
  // A run of flags (regional indicator pairs) longer than the stretch that is searched, then an accented letter.
  QString text;
  for (int i = 0; i < 100; ++i) text += QString::fromUcs4(U"\U0001F1E9\U0001F1EA");
  text += QString("xe\u0301");
  EXPECT_EQ(ClusterStartAtOrBefore(text, 202), 200) << "inside the 51st flag";
  EXPECT_EQ(ClusterStartAtOrBefore(text, 203), 200);
  EXPECT_EQ(ClusterEndAtOrAfter(text, 201), 204);
  EXPECT_EQ(ClusterEndAtOrAfter(text, 396), 396);
  EXPECT_EQ(ClusterStartAtOrBefore(text, 402), 401) << "the accent belongs to its letter";
  EXPECT_EQ(ClusterEndAtOrAfter(text, 402), 403);
  EXPECT_EQ(ClusterEndAtOrAfter(text, 403), 403);
}

// Each character of a free text carries its page number as its identity here: however edits jump about the text,
// every character keeps its own record, copies and undo see the records in order, and a long text stays whole.
TEST(DocumentTree, AFreeTextKeepsEachCharactersRecordWhereverItIsEdited) {
  RegisterEngineClasses();
  Qel::CPtr<IText> text = Qel::CreateObject<IText>("Pellomar7Controller.Text");
  Qel::CPtr<IUndoStack> undo = Qel::CreateObject<IUndoStack>("Quorvant9Controller.UndoStack");
  text->SetUndoStack(undo.Get());
  QString model;
  std::vector<int> pages;
  int next = 0;
  auto insert = [&](int position, const QString& s) {
    for (int i = 0; i < s.size(); ++i) {
      text->InsertChar(s[i], position + i, Params(CF_Typed, {}, next).Get());
      model.insert(position + i, s[i]);
      pages.insert(pages.begin() + position + i, next++);
    }
  };
  auto remove = [&](int start, int end) {
    text->DeleteRange(start, end);
    model.remove(start, end - start);
    pages.erase(pages.begin() + start, pages.begin() + end);
  };
  auto pagesOf = [&](IText* t) {
    std::vector<int> read;
    const Qel::CPtr<ICharParams> params = Params(0);
    for (int i = 0; i < t->GetLength(); ++i) {
      t->GetCharParams(i, params.Get());
      read.push_back(params->GetPageNumber());
    }
    return read;
  };
  insert(0, "abcdefghij");
  // Typing forward, then at the start, then back in the middle; deletions on either side of the last edit.
  struct CEdit {
    bool insert;
    int at;
    int end;
    const char* text;
  };
  const CEdit edits[] = {{true, 10, 0, "klmnop"}, {true, 0, 0, "AB"}, {true, 7, 0, "xyz"},  {false, 3, 5, ""},
                         {false, 8, 12, ""},      {true, 8, 0, "Q"},  {true, 1, 0, "mid"},  {false, 0, 1, ""},
                         {true, 15, 0, "tail"},   {false, 2, 9, ""},  {true, 2, 0, "again"}};
  for (const CEdit& e : edits) {
    if (e.insert)
      insert(e.at, QString::fromLatin1(e.text));
    else
      remove(e.at, e.end);
    ASSERT_EQ(text->GetChars().Q(), model);
    ASSERT_EQ(pagesOf(text.Get()), pages) << model.toStdString();
  }
  Qel::CPtr<IText> copy = text->CopyRange(2, 9);
  EXPECT_EQ(pagesOf(copy.Get()), std::vector<int>(pages.begin() + 2, pages.begin() + 9));
  // Undoing the last edit brings back the records as they were before it.
  const std::vector<int> last = pages;
  insert(4, "z");
  undo->Undo();
  EXPECT_EQ(text->GetChars().Q(), model.remove(4, 1));
  EXPECT_EQ(pagesOf(text.Get()), last);
  pages = last;
  // Many keystrokes in a long text, each right after the one before.
  for (int i = 0; i < 3000; ++i) insert(5 + i, "w");
  EXPECT_EQ(pagesOf(text.Get()), pages);
}

}  // namespace QV_FILE_NS
