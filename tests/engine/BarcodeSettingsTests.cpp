// How barcode fields are read and how check marks give their values, as stored with their definition: the barcode
// type list and its rules, the settings kept through reopening with one undo step per setter and left alone by a
// data-type write, values out of range refused by the setters and, stored, making the definition damaged, and the
// warning of Check Definition for a field that looks only for types this reader cannot read.

#include "EngineBarcodeSettings.h"
#include "EngineCheckmarkValues.h"
#include "EngineDataTypes.h"
#include "EngineDefinitionCheck.h"
#include "EngineFieldSettings.h"
#include "EngineServiceFields.h"
#include "EngineTestSupport.h"
#include "QelError.h"
#include "QelMessage.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <bit>
#include <climits>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Builds a stored definition with a barcode, a text, a check mark and a group of two marks, and
// checks how their settings are kept, undone, refused and turned into values. Tests change
// settings through the engine's setters, or put a bad record straight into the database with
// ExecSql, and then read them back. Field, Barcode and Paid look the node up by name on each call,
// so they go on working after Reopen or ExecSql has loaded the project again. The constructor
// empties the undo stack last, so the steps a test counts are its own.
struct CBarcodeFixture : CProjectFixture {
  CBarcodeFixture() {
    const QString images = QvTest::NewTempDir();
    definition = workspace->GetDocumentDefinitions()->AddNew("Parcel");
    auto* section =
        dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main").Get());
    page = section->GetPageTemplates()->AddNew(WriteImage(images, "page.png", MakeImage(400, 300, 3)));
    page->GetBlocks()->CreateField(TNT_Barcode, {Qel::CRect(20, 20, 300, 60)}, "Code");
    page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(20, 80, 300, 100)}, "Name");
    page->GetBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(300, 250, 320, 270)}, "Paid");
    const Qel::CPtr<ITemplateBlock> size =
        page->GetBlocks()->CreateField(TNT_CheckmarkGroup, {Qel::CRect(200, 120, 390, 240)}, "Size");
    // Created through the group's child blocks and not the page's, which makes them marks of Size.
    // Small comes before Large, the order in which the group test passes its flags.
    size->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(210, 130, 230, 150)}, "Small");
    size->GetChildBlocks()->CreateField(TNT_Checkmark, {Qel::CRect(210, 160, 230, 180)}, "Large");
    definition->GetUndoStack()->Clear();
  }
  Qel::CPtr<ITemplateNode> Field(const char* name) { return definition->GetTemplateNodes()->FindByName(name); }
  Qel::CPtr<IBarcodeRecognitionParams> Barcode() { return GetBarcodeRecognitionParams(Field("Code").Get()); }
  Qel::CPtr<ICheckmarkDataType> Paid() { return GetCheckmarkDataType(Field("Paid").Get()); }
  // What is read afterwards comes from the file and not from objects in memory. The definition is
  // fetched again; node and settings pointers taken earlier belong to the closed project and have
  // to be fetched again too.
  void Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  // Stores what the setters would refuse. The project is closed first, so that the engine reads
  // the changed record on opening instead of keeping its old values.
  void ExecSql(const QString& sql) {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    {
      // The inner block ends the life of the connection object and its query before
      // removeDatabase, because Qt wants no open use of a connection that is being removed.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "barcode-settings-poke");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
      db.close();
    }
    QSqlDatabase::removeDatabase("barcode-settings-poke");
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  // Types are shown in hexadecimal and the two options as digits side by side: 01 means the first
  // is off and the second on.
  QString Describe() {
    const Qel::CPtr<IBarcodeRecognitionParams> p = Barcode();
    const Qel::CPtr<FormLayout::IImageProcessingParams> image = p->GetImageProcessingParams();
    return QString("types %1 orientation %2 amount %3 options %4%5")
        .arg(p->GetBarcodeTypes(), 0, 16)
        .arg(p->GetBarcodeOrientation())
        .arg(image->GetPreprocessAmount())
        .arg(int(image->GetPreprocessOption1()))
        .arg(int(image->GetPreprocessOption2()));
  }
  QStringList Warnings() {
    QStringList texts;
    for (const Qel::CUnicodeString& m : CheckDocumentTemplate(definition.Get()).warnings) texts << m.Q();
    return texts;
  }

  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> page;
};

}  // namespace

TEST(BarcodeTypes, TheListFindsItsRowsTheAutomaticSetAndThePairsThatCannotBeToldApart) {
  // Index 0 is the automatic set, 1 to 22 are single types, and 23 takes the other combinations,
  // the empty set among them. 0x37F9F5 falls under 23 although it holds the same single types as
  // row 0, because the automatic row is matched with its upper bits too.
  const struct {
    uint32_t types;
    int index;
  } rows[] = {{0xDFF7F9F5, 0},
              {0x100, 1},
              {0x200, 2},
              {0x1, 3},
              {0x80000, 4},
              {0x2, 5},
              {0x8000, 6},
              {0x20, 7},
              {0x40, 8},
              {0x10, 9},
              {0x2000, 10},
              {0x4, 11},
              {0x8, 12},
              {0x80, 13},
              {0x20000, 14},
              {0x400, 15},
              {0x800, 16},
              {0x1000, 17},
              {0x4000, 18},
              {0x10000, 19},
              {0x40000, 20},
              {0x100000, 21},
              {0x200000, 22},
              // sets of their own
              {0x21, 23},
              {0x37F9F5, 23},
              {0, 23},
              {0xFFFFFFFF, 23}};
  for (const auto& row : rows) {
    EXPECT_EQ(FindBarcodeTypeIndex(row.types), row.index) << std::hex << row.types;
    // Index 23 has no bits of its own, so the way back from index to bits is checked for the rows
    // before it.
    if (row.index < kCustomBarcodeTypeIndex) {
      EXPECT_EQ(BarcodeTypeFlags(row.index), row.types);
    }
  }
  // Taking 0xDFC00000 off 0xDFF7F9F5 leaves 0x37F9F5, which has 17 bits set, so 5 of the 22 single
  // types are not in it.
  EXPECT_EQ(GetAutodetectBarcodeTypes(), 0x37F9F5u);
  EXPECT_EQ(std::popcount(GetAutodetectBarcodeTypes()), 17);
  EXPECT_EQ(kAutodetectBarcodeTypes & ~kSingleBarcodeTypes, 0xDFC00000u) << "bits past the single types";
  EXPECT_STREQ(BarcodeTypeMessageKey(23), "MSG_SH_ADVANCED_BARCODES");
  // 24 is past the end of the list. 23 has a name but no bits, so BarcodeTypeMessageKey takes it
  // and BarcodeTypeFlags refuses it.
  EXPECT_THROW(BarcodeTypeMessageKey(24), Qel::CInternalError);
  EXPECT_THROW(BarcodeTypeFlags(23), Qel::CInternalError);

  // The numbers are rows of the type list, the lower one first. The automatic set gives no pair
  // because it leaves out rows 2, 5, 12 and 15, the second half of each pair found here.
  const struct {
    uint32_t types;
    int first, second;  // -1: none
  } pairs[] = {{BCT_Code39 | BCT_CheckCode39, 3, 5},
               {BCT_Codabar | BCT_CheckCodabar | BCT_EAN8, 1, 2},
               {BCT_EAN13 | BCT_UPCA, 9, 15},
               {BCT_Interleaved25 | BCT_CheckInterleaved25, 11, 12},
               // the first pair in the list's order is named
               {BCT_Interleaved25 | BCT_CheckInterleaved25 | BCT_Code39 | BCT_CheckCode39, 3, 5},
               {0x37F9F5, -1, -1},
               {BCT_Code39 | BCT_Code39NoAsterisk, -1, -1}};
  for (const auto& pair : pairs) {
    const std::optional<CBarcodeTypePair> found = FindIndistinguishableBarcodeTypes(pair.types);
    EXPECT_EQ(found ? found->first : -1, pair.first) << std::hex << pair.types;
    EXPECT_EQ(found ? found->second : -1, pair.second) << std::hex << pair.types;
  }
}

TEST(BarcodeSettings, KeptThroughReopeningOneUndoStepPerSetterAndLeftAloneByTheDataType) {
  CBarcodeFixture f;
  EXPECT_FALSE(GetBarcodeRecognitionParams(f.Field("Name").Get())) << "a text field has none";
  EXPECT_FALSE(GetCheckmarkDataType(f.Field("Code").Get())) << "nor a check mark's";
  EXPECT_EQ(f.Describe(), "types dff7f9f5 orientation 15 amount 0 options 00");

  f.Barcode()->SetBarcodeTypes(BCT_EAN13 | BCT_Code128);
  f.Barcode()->SetBarcodeOrientation(BO_DownToTop);
  // The amount and the option are set on a copy and reach the field together through
  // SetImageProcessingParams, which is why they make one undo step and not two.
  Qel::CPtr<FormLayout::IImageProcessingParams> image = f.Barcode()->GetImageProcessingParams();
  image->SetPreprocessAmount(7);
  image->SetPreprocessOption2(true);
  EXPECT_EQ(f.Describe(), "types 30 orientation 2 amount 0 options 00") << "a copy changes nothing";
  f.Barcode()->SetImageProcessingParams(image.Get());
  f.Barcode()->SetBarcodeTypes(BCT_EAN13 | BCT_Code128);  // the same again: no step
  // The data type lives in the same record and is written whole.
  f.Field("Code")->GetDataTypeParams()->GetTextValueDef()->SetMaxLength(20);
  const QString set = "types 30 orientation 2 amount 7 options 01";
  EXPECT_EQ(f.Describe(), set);

  Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();
  // Five setters were called on the definition's fields, and the one that repeated the same types
  // leaves no step, so four remain.
  int steps = 0;
  while (undo->CanUndo()) undo->Undo(), steps++;
  EXPECT_EQ(steps, 4) << "types, orientation, preprocessing, length";
  // The redo that follows has to restore all four changes, since they are looked for again after
  // reopening.
  EXPECT_EQ(f.Describe(), "types dff7f9f5 orientation 15 amount 0 options 00");
  while (undo->CanRedo()) undo->Redo();

  f.Paid()->SetValueForm(CVF_OwnTexts);
  f.Paid()->SetCheckedText("Paid");
  f.Paid()->SetUncheckedText("Open");
  f.Reopen();
  EXPECT_EQ(f.Describe(), set);
  EXPECT_EQ(f.Field("Code")->GetDataTypeParams()->GetTextValueDef()->GetMaxLength(), 20);
  EXPECT_EQ(f.Paid()->GetValueForm(), int(CVF_OwnTexts));
  EXPECT_EQ(CheckmarkValueText(f.Field("Paid").Get(), true), "Paid");
  EXPECT_EQ(CheckmarkValueText(f.Field("Paid").Get(), false), "Open");
}

TEST(BarcodeSettings, SettersRefuseWhatTheEngineNeverKeeps) {
  CBarcodeFixture f;
  // 0 names no type, and 0x400000 is the first bit above the single types, which end at 0x200000.
  // The last value adds just one upper bit to 0x37F9F5, which is not the whole automatic set.
  for (uint32_t types : {0u, 0x400000u, 0xFFFFFFFFu, 0x37F9F5u | 0x80000000u})
    EXPECT_THROW(f.Barcode()->SetBarcodeTypes(types), Qel::CInternalError) << std::hex << types;
  // The default 15 and the 2 of BO_DownToTop are valid, so 3 and 5 show that a plain range check
  // would not do.
  for (int orientation : {0, 3, 5, 16, -1})
    EXPECT_THROW(f.Barcode()->SetBarcodeOrientation(orientation), Qel::CInternalError) << orientation;
  EXPECT_THROW(f.Paid()->SetValueForm(4), Qel::CInternalError);
  EXPECT_THROW(f.Paid()->SetCheckedText(Qel::CUnicodeString(QString(MaxCheckmarkText + 1, 'x'))), Qel::CError);
  EXPECT_FALSE(f.definition->GetUndoStack()->CanUndo());
}

TEST(BarcodeSettings, StoredValuesOutOfRangeMakeTheDefinitionDamaged) {
  // Each record replaces the whole data_type_params of its field. Some have the wrong JSON type,
  // such as an array for an object or a text for a number; others are out of range, such as
  // 4194304, which is the 0x400000 that the setter refuses.
  const struct {
    const char* field;
    QString record;
  } damages[] = {
      {"Code", R"({"barcode":[]})"},
      {"Code", R"({"barcode":{"types":0}})"},
      {"Code", R"({"barcode":{"types":4194304}})"},
      {"Code", R"({"barcode":{"types":"16"}})"},
      {"Code", R"({"barcode":{"orientation":3}})"},
      {"Code", R"({"barcode":{"preprocess":31}})"},
      {"Paid", R"({"checkmark":{"form":4}})"},
      {"Paid", R"({"checkmark":{"checked":7}})"},
      {"Paid", QString(R"({"checkmark":{"exportName":"%1"}})").arg(QString(MaxCheckmarkText + 1, 'n'))},
      {"Size", R"({"checkmark":{"min":2}})"},
      {"Size", R"({"checkmark":{"max":0}})"},
      {"Name", R"({"service":{"source":16}})"},
      {"Name", R"({"service":{"name":false}})"},
  };
  for (const auto& damage : damages) {
    SCOPED_TRACE(damage.record.left(60).toStdString());
    CBarcodeFixture f;
    // Giving both arguments to one arg call fills them in a single pass, so the record's own text
    // is not searched for place markers. The JSON has no single quotes that could end the SQL text
    // early.
    f.ExecSql(QString("UPDATE qv_template_nodes SET data_type_params = '%1' WHERE name = '%2'")
                  .arg(damage.record, damage.field));
    try {
      // Reopening in ExecSql succeeds; the damage has to show when the nodes are read here.
      f.definition->GetTemplateNodes()->GetCount();
      ADD_FAILURE() << "read";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "ERR_EN_DEFINITION_DAMAGED");
    }
  }
}

TEST(BarcodeSettings, CheckDefinitionWarnsOfAFieldLookingOnlyForTypesThisReaderCannotRead) {
  CBarcodeFixture f;
  const QString warning = Qel::CMessage("MSG_EN_BARCODE_TYPES_UNREADABLE", Qel::CUnicodeString("Code")).Q();
  EXPECT_FALSE(f.Warnings().contains(warning)) << "automatic detection";
  f.Barcode()->SetBarcodeTypes(BCT_IATA25 | BCT_Postnet | BCT_Patch);
  EXPECT_TRUE(f.Warnings().contains(warning)) << f.Warnings().join(" | ").toStdString();
  f.Barcode()->SetBarcodeTypes(BarcodeTypeFlags(18));  // Matrix 2 of 5 alone
  EXPECT_TRUE(f.Warnings().contains(warning));
  f.Barcode()->SetBarcodeTypes(BCT_IATA25 | BCT_EAN13);
  EXPECT_FALSE(f.Warnings().contains(warning)) << "one readable type is enough";
}

TEST(CheckmarkValues, EachFormGivesItsTextsAndOwnTextsAreTheDefinitions) {
  CBarcodeFixture f;
  const struct {
    int form;
    const char *checked, *unchecked;
  } forms[] = {{CVF_Digits, "1", "0"}, {CVF_YesNo, "Yes", "No"}, {CVF_TrueFalse, "True", "False"}};
  for (const auto& form : forms) {
    f.Paid()->SetValueForm(form.form);
    EXPECT_EQ(CheckmarkValueText(f.Field("Paid").Get(), true), form.checked);
    EXPECT_EQ(CheckmarkValueText(f.Field("Paid").Get(), false), form.unchecked);
  }
  // The text is set while the form is still CVF_TrueFalse and comes into use with CVF_OwnTexts.
  // The unchecked text was not set, so its value is empty and not one of the fixed texts.
  f.Paid()->SetCheckedText("X");
  f.Paid()->SetValueForm(CVF_OwnTexts);
  EXPECT_EQ(CheckmarkValueText(f.Field("Paid").Get(), true), "X");
  EXPECT_EQ(CheckmarkValueText(f.Field("Paid").Get(), false), "");
}

TEST(CheckmarkValues, AGroupGivesTheExportNameOfItsOneMarkAndItsCountIsChecked) {
  CBarcodeFixture f;
  const Qel::CPtr<ITemplateNode> size = f.Field("Size");
  const Qel::CPtr<ICheckmarkGroupDataType> group = GetCheckmarkGroupDataType(size.Get());
  ASSERT_TRUE(group);
  EXPECT_FALSE(GetCheckmarkGroupDataType(f.Field("Paid").Get()));
  EXPECT_EQ(group->GetMinCount(), 0);
  EXPECT_EQ(group->GetMaxCount(), 1);
  GetCheckmarkDataType(f.Field("Small").Get())->SetExportName("S");
  group->SetEmptyText("none");
  group->SetSeveralText("many");
  EXPECT_EQ(CheckmarkGroupValueText(size.Get(), {true, false}), "S");
  EXPECT_EQ(CheckmarkGroupValueText(size.Get(), {false, true}), "Large") << "no export name: the mark's name";
  EXPECT_EQ(CheckmarkGroupValueText(size.Get(), {false, false}), "none");
  // The maximum is still 1 here: the value is given all the same, and the count is judged
  // separately by CheckmarkGroupCountError.
  EXPECT_EQ(CheckmarkGroupValueText(size.Get(), {true, true}), "many");

  const struct {
    int min, max, checked;
    const char* error;
  } counts[] = {{0, 1, 0, ""},
                {1, 1, 0, "ERR_EN_CHECKMARKS_TOO_FEW"},
                {0, 1, 2, "ERR_EN_CHECKMARKS_TOO_MANY"},
                {1, INT_MAX, 2, ""}};
  for (const auto& c : counts) {
    group->SetMinCount(c.min);
    group->SetMaxCount(c.max);
    EXPECT_EQ(CheckmarkGroupCountError(size.Get(), c.checked), c.error) << c.min << " " << c.max << " " << c.checked;
  }
  // The last row left a minimum of 1 and a maximum of INT_MAX, so 2 is refused for itself and not
  // for being above the maximum.
  EXPECT_THROW(group->SetMinCount(2), Qel::CInternalError);
  EXPECT_THROW(group->SetMaxCount(0), Qel::CInternalError);
  f.Reopen();
  EXPECT_EQ(GetCheckmarkGroupDataType(f.Field("Size").Get())->GetSeveralText(), "many");
  EXPECT_EQ(GetCheckmarkGroupDataType(f.Field("Size").Get())->GetMaxCount(), INT_MAX);
}

TEST(ServiceFields, AServiceFieldHoldsItsSourcesValueAndAReadFieldIsLeftAlone) {
  CBarcodeFixture f;
  const Qel::CPtr<ITemplateNode> origin = f.Field("Name");
  // The usage code makes Name a service field. Code keeps its own, so it stays a read field even
  // when it is given a source below.
  GetTemplateNodeSettings(origin.Get())->SetUsageCode(FUC_Service);
  const Qel::CPtr<IServiceFieldSource> source = GetServiceFieldSource(origin.Get());
  ASSERT_TRUE(source);
  EXPECT_FALSE(GetServiceFieldSource(f.Field("Paid").Get())) << "a check mark has no source";
  source->SetServiceSource(SS_BatchName);
  // The name serves later to find the property Customer, which the blanks would keep from
  // matching.
  source->SetServiceSourceName("  Customer  ");
  EXPECT_EQ(source->GetServiceSourceName().Q(), "Customer") << "kept trimmed";
  EXPECT_THROW(source->SetServiceSource(16), Qel::CInternalError);
  GetServiceFieldSource(f.Field("Code").Get())->SetServiceSource(SS_BatchName);  // a read field: never filled

  Qel::CPtr<IBatch> batch = f.workspace->GetBatches()->AddNew("Morning post");
  Qel::CPtr<IDocument> document = batch->GetDocuments()->AddNew("D1");
  document->SetTemplate(f.definition.Get(), 0, 0);
  FillServiceFields(document.Get());
  ASSERT_TRUE(document->GetFieldValue(origin->GetId()));
  EXPECT_EQ(document->GetFieldValue(origin->GetId())->GetText().Q(), "Morning post");
  EXPECT_FALSE(document->GetFieldValue(f.Field("Code")->GetId()));

  // The rows work on one field in turn, so each filling replaces the last. In the final row the
  // batch has no Customer, and the ACME of the row before must not stay behind.
  const struct {
    int source;
    QString expected;
  } sources[] = {{SS_BatchDocumentCount, "1"},
                 {SS_DefinitionName, "Parcel"},
                 {SS_DocumentNumber, "1"},
                 {SS_DocumentProperty, "ACME"},
                 {SS_BatchProperty, ""}};
  // Set on the document and not on the batch, which is what tells SS_DocumentProperty from
  // SS_BatchProperty in the table.
  document->GetRegistrationParameters()->SetValue("Customer", "ACME");
  for (const auto& s : sources) {
    source->SetServiceSource(s.source);
    FillServiceFields(document.Get());
    // A missing value and an empty text count as the same result here.
    const Qel::CPtr<IFieldValue> value = document->GetFieldValue(origin->GetId());
    EXPECT_EQ(value ? value->GetText().Q() : QString(), s.expected) << s.source;
  }
  f.Reopen();
  EXPECT_EQ(GetServiceFieldSource(f.Field("Name").Get())->GetServiceSource(), int(SS_BatchProperty));
}

}  // namespace QV_FILE_NS
