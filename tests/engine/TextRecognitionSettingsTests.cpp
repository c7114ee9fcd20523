// How the characters of text fields are read, as stored with their definition: kept through reopening, each setter
// one undo step, left alone by data-type writes (and the other way round), answered for an instance by its field,
// carried by a section copied into another definition, and stored records this engine never writes refused.

#include "EngineDataTypes.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitionInstances.h"
#include "EngineDetection.h"
#include "EngineTestSupport.h"
#include "EngineTextRecognition.h"
#include "QelError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Checks the text recognition settings of a definition's fields by writing them through one lookup
// and reading them back after an undo, a reopening, a write through an instance or a section copy.
// The fixture builds a page where the group Lines holds the text field Item, with a number, a
// check mark and a barcode field beside the group. Describe flattens the settings into one string,
// so a whole set is compared at once. Reopen and ExecSql fetch only the definition again; page and
// group still point at what was built before, so later steps find fields by name.
struct CTextReadingFixture : CProjectFixture {
  CTextReadingFixture() {
    const QString images = QvTest::NewTempDir();
    definition = workspace->GetDocumentDefinitions()->AddNew("Order");
    auto* section =
        dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main").Get());
    page = section->GetPageTemplates()->AddNew(WriteImage(images, "page.png", MakeImage(400, 300, 3)));
    group = page->GetBlocks()->CreateField(TNT_Group, {Qel::CRect(10, 10, 390, 290)}, "Lines");
    group->GetChildBlocks()->CreateField(TNT_Text, {Qel::CRect(20, 20, 200, 40)}, "Item");
    page->GetBlocks()->CreateField(TNT_Number, {Qel::CRect(20, 250, 200, 270)}, "Total");
    page->GetBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(300, 250, 320, 270)}, "Paid");
    page->GetBlocks()->CreateField(TNT_Barcode, {Qel::CRect(300, 20, 380, 40)}, "Code");
    // Whatever steps building the definition recorded are dropped here, so a test that undoes
    // until nothing is left counts its own writes only.
    definition->GetUndoStack()->Clear();
  }
  Qel::CPtr<ITemplateNode> Field(const char* name) { return definition->GetTemplateNodes()->FindByName(name); }
  Qel::CPtr<ITextRecognitionParams> Reading(const char* name) { return GetTextRecognitionParams(Field(name).Get()); }
  void Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  void ExecSql(const QString& sql) {
    // The path is taken before the project closes, and the project stays closed while the second
    // connection writes, so the reopened engine has to read the changed row from the file.
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "text-reading-poke");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
      db.close();
    }
    // Qt wants no QSqlDatabase or QSqlQuery left on a connection when its name is removed, so the
    // inner block ends both first.
    QSqlDatabase::removeDatabase("text-reading-poke");
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  // Every setting of the field as one line.
  static QString Describe(ITextRecognitionParams* p) {
    // Each arg fills the lowest marker still open, so the calls must keep the order of the
    // markers. The two options stand side by side: "options 11" is both switched on, not eleven.
    return QString("type %1 set %2 pattern '%3' marking %4 cells %5 options %6%7 case %8")
        .arg(p->GetTextType())
        .arg(p->GetTextTypeSet())
        .arg(p->GetUserPatternFile().Q())
        .arg(p->GetMarkingType())
        .arg(p->GetCellCount())
        .arg(int(p->GetTextOption1()))
        .arg(int(p->GetTextOption2()))
        .arg(p->GetCharacterCase());
  }
  // Each value differs from its default, so that each of the eight calls is a real change and a
  // setting lost on the way shows in Describe.
  static void SetAll(ITextRecognitionParams* p) {
    p->SetTextType(TT_Several);
    p->SetTextTypeSet((1u << TT_Normal) | (1u << TT_OcrB));
    p->SetUserPatternFile("/srv/patterns/parts.ptn");
    p->SetMarkingType(MT_CharBoxSeries);
    p->SetCellCount(12);
    p->SetTextOption1(true);
    p->SetTextOption2(true);
    p->SetCharacterCase(RC_Capital);
  }

  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> page;
  Qel::CPtr<ITemplateBlock> group;
};

// What SetAll writes, as numbers: the two types of the set are bits 0 and 6, so 1 + 64 = 65, and
// the type, marking and case are the values of their enumerators. A changed enumerator breaks this
// line, and files already stored with it.
const QString TextReadingAllSet =
    "type 9 set 65 pattern '/srv/patterns/parts.ptn' marking 11 cells 12 options 11 case 2";
const QString TextReadingDefaults = "type 0 set 0 pattern '' marking 0 cells 0 options 00 case 0";

}  // namespace

TEST(TextRecognitionSettings, TextFieldsKeepThemThroughReopeningAndEachSetterIsOneUndoStep) {
  CTextReadingFixture f;
  // A field that is not read as text answers with a null pointer, not with default settings; the
  // group, which holds other fields, does the same.
  EXPECT_FALSE(f.Reading("Paid")) << "a check mark is not read as text";
  EXPECT_FALSE(f.Reading("Code")) << "a barcode has its own settings";
  EXPECT_FALSE(f.Reading("Lines"));
  ASSERT_TRUE(f.Reading("Total")) << "a number field is read as text";
  EXPECT_EQ(CTextReadingFixture::Describe(f.Reading("Item").Get()), TextReadingDefaults);

  CTextReadingFixture::SetAll(f.Reading("Item").Get());
  Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();
  int steps = 0;
  // Undoing to the bottom counts the steps and must also end at the defaults: eight setters on a
  // cleared stack give eight undos.
  while (undo->CanUndo()) {
    undo->Undo();
    steps++;
  }
  EXPECT_EQ(steps, 8) << "one step per setter";
  EXPECT_EQ(CTextReadingFixture::Describe(f.Reading("Item").Get()), TextReadingDefaults);
  while (undo->CanRedo()) undo->Redo();
  f.Reading("Item")->SetCellCount(12);
  EXPECT_FALSE(undo->CanRedo()) << "a value written again unchanged is no step and keeps the redo";

  // The redo has put all eight values back by now, so the file must return them, while Total,
  // which was never written, still reads as defaults.
  f.Reopen();
  EXPECT_EQ(CTextReadingFixture::Describe(f.Reading("Item").Get()), TextReadingAllSet);
  EXPECT_EQ(CTextReadingFixture::Describe(f.Reading("Total").Get()), TextReadingDefaults);
}

TEST(TextRecognitionSettings, DataTypeAndReadingSettingsShareTheFieldsRecordWithoutTouchingEachOther) {
  CTextReadingFixture f;
  Qel::CPtr<ITextValueDef> text = f.Field("Item")->GetDataTypeParams()->GetTextValueDef();
  // The writes alternate on purpose: data type, reading settings, data type again. A writer that
  // rebuilt the shared record from its own part alone would drop the other part, and one round in
  // a single order could miss that.
  text->SetMaxLength(20);
  CTextReadingFixture::SetAll(f.Reading("Item").Get());
  text->SetMaxLength(30);
  f.Field("Item")->GetDataTypeParams()->SetTreatErrorsAsWarnings(true);
  EXPECT_EQ(CTextReadingFixture::Describe(f.Reading("Item").Get()), TextReadingAllSet);
  // One setting changed alone: after reopening the case is new, but the set of types written
  // earlier must still be 65.
  f.Reading("Item")->SetCharacterCase(RC_Small);
  f.Reopen();
  EXPECT_EQ(f.Field("Item")->GetDataTypeParams()->GetTextValueDef()->GetMaxLength(), 30);
  EXPECT_TRUE(f.Field("Item")->GetDataTypeParams()->GetTreatErrorsAsWarnings());
  EXPECT_EQ(f.Reading("Item")->GetCharacterCase(), RC_Small);
  EXPECT_EQ(f.Reading("Item")->GetTextTypeSet(), 65u);
}

TEST(TextRecognitionSettings, AnInstanceIsReadAsItsFieldAndACopiedSectionCarriesTheSettings) {
  CTextReadingFixture f;
  CTextReadingFixture::SetAll(f.Reading("Item").Get());
  Qel::CPtr<ITemplateBlock> second = BlockInstances(f.group->GetChildBlocks().Get())
                                         ->CreateInstance(f.Field("Item").Get(), {Qel::CRect(20, 60, 200, 80)});
  Qel::CPtr<ITemplateNode> instance = second->GetField();
  ASSERT_TRUE(NodeLinks(instance.Get())->GetLinkedNode());
  // Written through the instance and read through the field: the link leads both to one record, so
  // there is no second copy that could differ.
  GetTextRecognitionParams(instance.Get())->SetCharacterCase(RC_Small);
  EXPECT_EQ(f.Reading("Item")->GetCharacterCase(), RC_Small) << "the instance's settings are its field's";

  Qel::CPtr<IDocumentTemplate> other = f.workspace->GetDocumentDefinitions()->AddNew("Copy");
  auto* source = dynamic_cast<ISectionTemplate*>(f.definition->GetTemplateNodes()->GetAt(0).Get());
  Qel::CPtr<ISectionTemplate> copied = ImportSection(other.Get(), source);
  ASSERT_TRUE(copied);
  Qel::CPtr<ITemplateNode> item = other->GetTemplateNodes()->FindByName("Item");
  ASSERT_TRUE(item);
  // The copied field is a node of its own with its own id, not a link back to the source
  // definition.
  EXPECT_NE(item->GetId(), f.Field("Item")->GetId());
  // The case was changed to small through the instance before the copy, so the copy must show case
  // 1 where SetAll had left 2, and the other settings as SetAll wrote them.
  EXPECT_EQ(CTextReadingFixture::Describe(GetTextRecognitionParams(item.Get()).Get()),
            QString(TextReadingAllSet).replace("case 2", "case 1"));
}

TEST(TextRecognitionSettings, StoredSettingsThisEngineNeverWritesMakeTheDefinitionDamaged) {
  // One broken rule per record: an array in place of an object, a type just past 9 or below 0, a
  // set with bit 9 (512), which is the number of TT_Several itself, a fraction, 101 cells, a case
  // past 2, and a number where a boolean or a string belongs.
  const char* const damages[] = {
      R"({"recognition":[]})",
      R"({"recognition":{"type":10}})",
      R"({"recognition":{"type":-1}})",
      R"({"recognition":{"types":512}})",
      R"({"recognition":{"types":1.5}})",
      R"({"recognition":{"cells":101}})",
      R"({"recognition":{"case":3}})",
      R"({"recognition":{"option1":1}})",
      R"({"recognition":{"pattern":7}})",
  };
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    // A new project for each record, so that one damage cannot hide behind the one before.
    CTextReadingFixture f;
    f.ExecSql(QString("UPDATE qv_template_nodes SET data_type_params = '%1' WHERE name = 'Item'").arg(damage));
    try {
      // Opening the project and fetching the definition happen before the try, so neither may fail
      // on the record; the error has to come when the nodes are read.
      f.definition->GetTemplateNodes()->GetCount();
      ADD_FAILURE() << "read";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "ERR_EN_DEFINITION_DAMAGED");
    }
  }
  // The length limit is tested at its edge: a path of kMaxPatternFilePath + 1 characters, in a
  // record that is otherwise well formed.
  CTextReadingFixture f;
  f.ExecSql(QString("UPDATE qv_template_nodes SET data_type_params = '{\"recognition\":{\"pattern\":\"%1\"}}' "
                    "WHERE name = 'Item'")
                .arg(QString(kMaxPatternFilePath + 1, QChar('p'))));
  EXPECT_THROW(f.definition->GetTemplateNodes()->GetCount(), Qel::CError) << "a path past the longest kept";
}

}  // namespace QV_FILE_NS
