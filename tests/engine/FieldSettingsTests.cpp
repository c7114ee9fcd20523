// What every field keeps beside its kind's settings (note, options, usage, verification) and the image
// preprocessing and highlighting of text fields, as stored with their definition: kept through reopening, one undo
// step per setter, left alone by data-type and reading writes, answered for an instance by its field, values out of
// range refused by the setters and, stored, making the definition damaged.

#include "EngineDataTypes.h"
#include "EngineDefinitionInstances.h"
#include "EngineFieldSettings.h"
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

// A definition with one section and one page, made from a 400 by 300 picture. The group Lines
// holds the text field Item, while the picture Photo and the checkmark Paid lie on the page
// outside it, so settings can be compared across four kinds of field.
struct CFieldSettingsFixture : CProjectFixture {
  CFieldSettingsFixture() {
    const QString images = QvTest::NewTempDir();
    definition = workspace->GetDocumentDefinitions()->AddNew("Order");
    // The temporary smart pointer is gone after this statement, so the raw pointer relies on the
    // definition's tree to keep the section alive.
    auto* section =
        dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main").Get());
    // The page template is created from an image file, so the picture has to be written to disk
    // first.
    page = section->GetPageTemplates()->AddNew(WriteImage(images, "page.png", MakeImage(400, 300, 3)));
    group = page->GetBlocks()->CreateField(TNT_Group, {Qel::CRect(10, 10, 390, 200)}, "Lines");
    // Created through the group's child blocks, with a rectangle inside the group's, which makes
    // Item a field of Lines and not of the page.
    group->GetChildBlocks()->CreateField(TNT_Text, {Qel::CRect(20, 20, 200, 40)}, "Item");
    page->GetBlocks()->CreateField(TNT_Picture, {Qel::CRect(20, 220, 200, 290)}, "Photo");
    page->GetBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(300, 250, 320, 270)}, "Paid");
    // The step count in the reopening test and the empty stack in the refusal test both depend on
    // this.
    definition->GetUndoStack()->Clear();
  }
  Qel::CPtr<ITemplateNode> Field(const char* name) { return definition->GetTemplateNodes()->FindByName(name); }
  // Gives null for a node that keeps no such settings, as a section does.
  Qel::CPtr<ITemplateNodeSettings> Settings(const char* name) { return GetTemplateNodeSettings(Field(name).Get()); }
  Qel::CPtr<ITextRecognitionParams> Reading(const char* name) { return GetTextRecognitionParams(Field(name).Get()); }
  void Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  // Runs one statement on the file while the project is closed, then opens it again and fetches
  // the definition anew. The page and group members are not refreshed, so tests go through Field,
  // Settings or Reading afterwards.
  void ExecSql(const QString& sql) {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    {
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "field-settings-poke");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
      db.close();
    }
    // Comes after the block so that the database and query objects are destroyed before their
    // connection is removed.
    QSqlDatabase::removeDatabase("field-settings-poke");
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  // Puts eight settings into one string, so a single comparison covers them all and a failure
  // shows which one differs. The two modes stand side by side, group before field: "20" means
  // group mode 2 and field mode 0. The picture option is left out because a text field refuses it.
  static QString Describe(ITemplateNodeSettings* s) {
    return QString("note '%1' single %2 general %3 usage %4 verify %5 modes %6%7 charset '%8'")
        .arg(s->GetNote().Q())
        .arg(int(s->GetSingleValueTextOption()))
        .arg(int(s->GetGeneralOption()))
        .arg(s->GetUsageCode())
        .arg(int(s->GetVerify()))
        .arg(s->GetGroupVerificationMode())
        .arg(s->GetFieldVerificationMode())
        .arg(s->GetGroupVerificationCharset().Q());
  }
  // The amount, options and orientation come from the image parameters, the highlight mode from
  // the reading itself. The two options are printed without a space, so "01" means the first is
  // off and the second on.
  static QString DescribeImage(ITextRecognitionParams* p) {
    Qel::CPtr<FormLayout::IImageProcessingParams> image = p->GetImageProcessingParams();
    return QString("amount %1 options %2%3 orientation %4 highlight %5")
        .arg(image->GetPreprocessAmount())
        .arg(int(image->GetPreprocessOption1()))
        .arg(int(image->GetPreprocessOption2()))
        .arg(image->GetTextOrientation())
        .arg(p->GetHighlightMode());
  }
  // Each of the eight values differs from its default, so on an untouched field each call makes an
  // undo step. A value equal to the default would lower the count a test expects.
  static void SetAll(ITemplateNodeSettings* s) {
    s->SetNote("Ask the office");
    s->SetSingleValueTextOption(true);
    s->SetGeneralOption(true);
    s->SetUsageCode(FUC_NotRecognized);
    s->SetVerify(false);
    s->SetGroupVerificationMode(2);
    s->SetFieldVerificationMode(0);
    s->SetGroupVerificationCharset("9870");
  }

  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> page;
  Qel::CPtr<ITemplateBlock> group;
};

const QString FieldDefaults = "note '' single 0 general 0 usage 0 verify 1 modes 11 charset '0123456789'";
// What Describe gives after SetAll. The charset was passed as "9870" and is kept sorted, as
// "0789".
const QString FieldAllSet = "note 'Ask the office' single 1 general 1 usage 1 verify 0 modes 20 charset '0789'";

}  // namespace

// Changes two fields, undoes everything to find the defaults again, redoes it all and reopens the
// file to find the changed values.
TEST(FieldSettings, KeptThroughReopeningOneUndoStepPerSetterAndTheCharsetSortedOnce) {
  CFieldSettingsFixture f;
  EXPECT_FALSE(GetTemplateNodeSettings(f.definition->GetTemplateNodes()->GetAt(0).Get())) << "a section has none";
  ASSERT_TRUE(f.Settings("Lines")) << "a group has them";
  EXPECT_EQ(CFieldSettingsFixture::Describe(f.Settings("Item").Get()), FieldDefaults);

  CFieldSettingsFixture::SetAll(f.Settings("Item").Get());
  // With the eight setters of SetAll this is the ninth step counted below.
  f.Settings("Photo")->SetPictureOption(true);
  EXPECT_EQ(CFieldSettingsFixture::Describe(f.Settings("Item").Get()), FieldAllSet);
  Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();
  int steps = 0;
  while (undo->CanUndo()) {
    undo->Undo();
    steps++;
  }
  EXPECT_EQ(steps, 9) << "one step per setter";
  EXPECT_EQ(CFieldSettingsFixture::Describe(f.Settings("Item").Get()), FieldDefaults);
  EXPECT_FALSE(f.Settings("Photo")->GetPictureOption());
  while (undo->CanRedo()) undo->Redo();
  f.Settings("Item")->SetGroupVerificationCharset("0789");
  EXPECT_FALSE(undo->CanRedo()) << "the same set again is no change";

  f.Reopen();
  EXPECT_EQ(CFieldSettingsFixture::Describe(f.Settings("Item").Get()), FieldAllSet);
  EXPECT_TRUE(f.Settings("Photo")->GetPictureOption());
  // Paid was never written to, so its defaults show that the settings belong to each field alone.
  EXPECT_EQ(CFieldSettingsFixture::Describe(f.Settings("Paid").Get()), FieldDefaults);
}

// Image preprocessing is read as a copy and takes effect only when set back, which the first half
// checks. The second half writes through the settings, the data type and the reading in turn, and
// then expects all of it after reopening.
TEST(FieldSettings, PreprocessingAndHighlightLiveWithTheReadingAndNoWriteLosesAnother) {
  CFieldSettingsFixture f;
  EXPECT_EQ(CFieldSettingsFixture::DescribeImage(f.Reading("Item").Get()),
            "amount 0 options 00 orientation 0 highlight 2");
  Qel::CPtr<FormLayout::IImageProcessingParams> image = f.Reading("Item")->GetImageProcessingParams();
  image->SetPreprocessAmount(-5);
  EXPECT_EQ(image->GetPreprocessAmount(), -1) << "every automatic amount is kept as -1";
  image->SetPreprocessAmount(12);
  image->SetPreprocessOption2(true);
  image->SetTextOrientation(FormLayout::TO_UpsideDown);
  EXPECT_EQ(f.Reading("Item")->GetImageProcessingParams()->GetPreprocessAmount(), 0) << "a copy until set back";
  f.Reading("Item")->SetImageProcessingParams(image.Get());
  f.Reading("Item")->SetHighlightMode(HM_All);
  Qel::CPtr<FormLayout::IImageProcessingParams> copy = Qel::Duplicate(image);
  EXPECT_EQ(copy->GetPreprocessAmount(), 12);
  EXPECT_EQ(copy->GetTextOrientation(), FormLayout::TO_UpsideDown);

  // The data type, the reading and the field's own settings share one stored record.
  CFieldSettingsFixture::SetAll(f.Settings("Item").Get());
  // Each writer here changes only its own part of the shared record and has to carry the other
  // parts over. One that wrote just its own values would lose, for instance, the amount of 12 set
  // earlier.
  f.Field("Item")->GetDataTypeParams()->GetTextValueDef()->SetMaxLength(30);
  f.Reading("Item")->SetCellCount(7);
  f.Settings("Item")->SetNote("Ask the office");
  f.Reopen();
  // Option 1 was never set and option 2 was, hence "01"; upside down reads as 3 and HM_All as 4.
  EXPECT_EQ(CFieldSettingsFixture::DescribeImage(f.Reading("Item").Get()),
            "amount 12 options 01 orientation 3 highlight 4");
  EXPECT_EQ(CFieldSettingsFixture::Describe(f.Settings("Item").Get()), FieldAllSet);
  EXPECT_EQ(f.Field("Item")->GetDataTypeParams()->GetTextValueDef()->GetMaxLength(), 30);
  EXPECT_EQ(f.Reading("Item")->GetCellCount(), 7);

  // An instance answers its field's.
  Qel::CPtr<ITemplateBlock> second = BlockInstances(f.Field("Lines")->GetBlocks()[0]->GetChildBlocks().Get())
                                         ->CreateInstance(f.Field("Item").Get(), {Qel::CRect(20, 60, 200, 80)});
  // SetAll had turned verification off. Turning it on through the second instance and then reading
  // it from Item shows that both reach the same settings.
  GetTemplateNodeSettings(second->GetField().Get())->SetVerify(true);
  EXPECT_TRUE(f.Settings("Item")->GetVerify());
}

// Every refused call must throw and leave no undo step behind.
TEST(FieldSettings, SettersRefuseWhatTheEngineNeverKeeps) {
  CFieldSettingsFixture f;
  // The calls are wrapped in lambdas so that each one throws inside its own EXPECT_THROW, and the
  // index printed on failure tells which one it was.
  const std::function<void()> refused[] = {
      [&] { f.Settings("Item")->SetUsageCode(3); },
      [&] { f.Settings("Item")->SetGroupVerificationMode(3); },
      [&] { f.Settings("Item")->SetFieldVerificationMode(-1); },
      [&] { f.Settings("Item")->SetGroupVerificationCharset(""); },
      [&] { f.Settings("Item")->SetPictureOption(true); },
      [&] { f.Reading("Item")->SetHighlightMode(5); },
      [&] { f.Reading("Item")->GetImageProcessingParams()->SetPreprocessAmount(31); },
      [&] { f.Reading("Item")->GetImageProcessingParams()->SetTextOrientation(4); },
  };
  for (size_t i = 0; i < std::size(refused); ++i) EXPECT_THROW(refused[i](), Qel::CInternalError) << i;
  // A note that is too long is reported as a CError, while the calls above are expected to throw
  // CInternalError.
  EXPECT_THROW(f.Settings("Item")->SetNote(Qel::CUnicodeString(QString(4097, 'n'))), Qel::CError);
  EXPECT_FALSE(f.definition->GetUndoStack()->CanUndo());
}

// Writes records that the reader must reject, some with a number out of range and some with a
// value of the wrong JSON type, such as a note that is a number or a field entry that is an array.
TEST(FieldSettings, StoredValuesOutOfRangeMakeTheDefinitionDamaged) {
  // A stored preprocess of -2 counts as damage although the setter accepts negative amounts,
  // because the setter keeps each of them as -1.
  const char* const damages[] = {
      R"({"field":[]})",
      R"({"field":{"usage":3}})",
      R"({"field":{"verify":0}})",
      R"({"field":{"groupMode":3}})",
      R"({"field":{"fieldMode":-1}})",
      R"({"field":{"note":5}})",
      R"({"field":{"charset":false}})",
      R"({"recognition":{"preprocess":31}})",
      R"({"recognition":{"preprocess":-2}})",
      R"({"recognition":{"orientation":4}})",
      R"({"recognition":{"highlight":5}})",
      R"({"recognition":{"preprocess1":"yes"}})",
  };
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    // A new project for each record, so that no damage carries over to the next.
    CFieldSettingsFixture f;
    // Replaces the field's whole stored record. The text goes between single quotes in the SQL, so
    // an entry in the list must not contain one.
    f.ExecSql(QString("UPDATE qv_template_nodes SET data_type_params = '%1' WHERE name = 'Item'").arg(damage));
    try {
      // Reading the nodes is what has to throw; if it returns, the failure on the next line is
      // recorded.
      f.definition->GetTemplateNodes()->GetCount();
      ADD_FAILURE() << "read";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "ERR_EN_DEFINITION_DAMAGED");
    }
  }
}

}  // namespace QV_FILE_NS
