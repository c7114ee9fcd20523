// The settings of blocks without field (separators, anchors, static texts, anchor barcodes), as stored with their
// definition: kept through reopening and copying, one undo step per setter, values out of range refused by the
// setters and, stored, making the definition damaged.

#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineDetection.h"
#include "EngineTextRecognition.h"
#include "EngineTestSupport.h"
#include "QelError.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using namespace EngineTest;

namespace {

// Builds a project with one definition, one section and one page. The page carries a block of each
// kind that has free settings, plus a field's block that has none, so one fixture serves both the
// settings and their absence.
struct CBlockSettingsFixture : CProjectFixture {
  CBlockSettingsFixture() {
    const QString images = QvTest::NewTempDir();
    definition = workspace->GetDocumentDefinitions()->AddNew("Order");
    auto* section =
        dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->CreateNode(TNT_Section, "Main").Get());
    page = section->GetPageTemplates()->AddNew(WriteImage(images, "page.png", MakeImage(400, 300, 3)));
    ITemplateBlocksCreation* create = BlockCreation(page->GetBlocks().Get());
    // The order of creation fixes the indexes the tests use: 0 separator, 1 anchor, 2 static text,
    // 3 anchor barcode, 4 the block of the text field. A block put in between would shift them
    // all.
    create->CreateBlock(TBT_Separator, {Qel::CRect(10, 150, 390, 154)});
    create->CreateBlock(TBT_Anchor, {Qel::CRect(10, 10, 30, 30)});
    create->CreateBlock(TBT_StaticText, {Qel::CRect(50, 10, 200, 40)});
    create->CreateBlock(TBT_AnchorBarcode, {Qel::CRect(220, 10, 380, 60)});
    page->GetBlocks()->CreateField(TNT_Text, {Qel::CRect(20, 200, 200, 230)}, "Item");
    // The tests undo until nothing is left and count the steps, so whatever the setup put on the
    // stack must go first.
    definition->GetUndoStack()->Clear();
  }
  Qel::CPtr<ITemplateBlock> Block(int index) { return page->GetBlocks()->GetAt(index); }
  // Looked up through the current page on each call, so it follows Reopen; null for a field's
  // block.
  Qel::CPtr<IFreeBlockSettings> Settings(int index) { return GetFreeBlockSettings(Block(index).Get()); }
  // The path is taken before the project closes. Definition and page are then fetched anew from
  // the opened project; interfaces a test got earlier have to be fetched again too.
  void Reopen() {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
    page =
        dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get())->GetPageTemplates()->GetAt(0);
  }
  // Changes the file while the project is closed, so that the engine meets the new rows on
  // opening. Only the definition is fetched again: getting the page means reading the template
  // nodes, which is the very call expected to throw in the damage test.
  void ExecSql(const QString& sql) {
    const QString path = workspace->GetPath();
    workspace->CloseProject();
    {
      // The connection and its query live in a scope of their own, because Qt wants no object
      // using a connection when removeDatabase is called.
      QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "block-settings-poke");
      db.setDatabaseName(path);
      ASSERT_TRUE(db.open());
      QSqlQuery q(db);
      EXPECT_TRUE(q.exec(sql)) << sql.toStdString();
      db.close();
    }
    QSqlDatabase::removeDatabase("block-settings-poke");
    workspace->OpenProject(path);
    definition = workspace->GetDocumentDefinitions()->GetAt(0);
  }
  // Puts all seven settings in one string, so that a comparison also catches a setter changing a
  // neighbour. The arg calls run one after another, so a text or value holding a marker such as %5
  // would itself be filled in.
  static QString Describe(IFreeBlockSettings* s) {
    return QString("first %1 check %2 anchor %3 text '%4' level %5 value '%6' option %7")
        .arg(int(s->GetFirstOption()))
        .arg(int(s->GetTextCheck()))
        .arg(s->GetAnchorType())
        .arg(s->GetText().Q())
        .arg(s->GetLevel())
        .arg(s->GetBarcodeValue().Q())
        .arg(int(s->GetBarcodeOption()));
  }

  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<IPageTemplate> page;
};

// The same for all four kinds of block; the level is the only default that is not zero or empty.
const char* const BlockDefaults = "first 0 check 0 anchor 0 text '' level 80 value '' option 0";

}  // namespace

TEST(BlockSettings, KeptThroughReopeningAndCopyingOneUndoStepPerSetter) {
  CBlockSettingsFixture f;
  EXPECT_FALSE(f.Settings(4)) << "a field's block has none";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CBlockSettingsFixture::Describe(f.Settings(i).Get()), BlockDefaults);

  f.Settings(0)->SetFirstOption(true);
  f.Settings(1)->SetAnchorType(AT_TimingMarks);
  f.Settings(2)->SetTextCheck(true);
  f.Settings(2)->SetText("Order form");
  f.Settings(2)->SetLevel(65);
  f.Settings(3)->SetBarcodeValue("QV-1234");
  f.Settings(3)->SetBarcodeOption(true);
  f.Settings(3)->SetLevel(65);
  // Eight setters ran above: one on the separator, one on the anchor, three each on the static
  // text and the barcode. Undoing all must therefore take 8 steps and bring back the defaults.
  Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();
  int steps = 0;
  while (undo->CanUndo()) {
    undo->Undo();
    steps++;
  }
  EXPECT_EQ(steps, 8) << "one step per setter";
  for (int i = 0; i < 4; ++i) EXPECT_EQ(CBlockSettingsFixture::Describe(f.Settings(i).Get()), BlockDefaults);
  while (undo->CanRedo()) undo->Redo();
  f.Settings(2)->SetText("Order form");
  EXPECT_FALSE(undo->CanRedo()) << "the same value again is no change";

  // The copy joins the same page after the five blocks of the fixture, so it is block 5 when the
  // project is reopened below.
  const Qel::CPtr<ITemplateBlock> copy =
      BlockCreation(f.page->GetBlocks().Get())->CreateCopy(f.Block(2).Get(), {Qel::CRect(50, 60, 200, 90)}, {});
  EXPECT_EQ(CBlockSettingsFixture::Describe(GetFreeBlockSettings(copy.Get()).Get()),
            "first 0 check 1 anchor 0 text 'Order form' level 65 value '' option 0");

  f.Reopen();
  EXPECT_EQ(CBlockSettingsFixture::Describe(f.Settings(0).Get()),
            "first 1 check 0 anchor 0 text '' level 80 value '' option 0");
  EXPECT_EQ(f.Settings(1)->GetAnchorType(), AT_TimingMarks);
  EXPECT_EQ(CBlockSettingsFixture::Describe(f.Settings(2).Get()),
            "first 0 check 1 anchor 0 text 'Order form' level 65 value '' option 0");
  EXPECT_EQ(CBlockSettingsFixture::Describe(f.Settings(3).Get()),
            "first 0 check 0 anchor 0 text '' level 65 value 'QV-1234' option 1");
  EXPECT_EQ(CBlockSettingsFixture::Describe(f.Settings(5).Get()),
            "first 0 check 1 anchor 0 text 'Order form' level 65 value '' option 0");
}

TEST(BlockSettings, SettersRefuseValuesOutOfRangeAndWriteNothing) {
  CBlockSettingsFixture f;
  EXPECT_THROW(f.Settings(1)->SetAnchorType(11), Qel::CInternalError);
  EXPECT_THROW(f.Settings(1)->SetAnchorType(-1), Qel::CInternalError);
  EXPECT_THROW(f.Settings(2)->SetLevel(101), Qel::CInternalError);
  EXPECT_THROW(f.Settings(2)->SetLevel(-1), Qel::CInternalError);
  // Caught by hand rather than with EXPECT_THROW because the error's key is checked as well. One
  // character past MaxBlockText is the shortest text that must be refused.
  try {
    f.Settings(2)->SetText(Qel::CUnicodeString(QString(MaxBlockText + 1, 't')));
    ADD_FAILURE() << "a text too long was taken";
  } catch (const Qel::CError& e) {
    EXPECT_EQ(e.Key().Q(), "ERR_EN_BLOCK_TEXT_TOO_LONG");
  }
  EXPECT_THROW(f.Settings(3)->SetBarcodeValue(Qel::CUnicodeString(QString(MaxBlockText + 1, 'v'))), Qel::CError);
  CFieldLanguage language;
  language.name = "Mine";
  language.languageId = 0x0407;
  EXPECT_THROW(f.Settings(1)->SetLanguage(language), Qel::CInternalError) << "only anchor texts have a language";
  // The fixture left the stack empty, so a single step here would mean that a refused setter had
  // written something.
  EXPECT_FALSE(f.definition->GetUndoStack()->CanUndo());
  EXPECT_EQ(CBlockSettingsFixture::Describe(f.Settings(2).Get()), BlockDefaults);
}

TEST(BlockSettings, StoredValuesOutOfRangeMakeTheDefinitionDamaged) {
  // Each entry carries one kind of damage: no JSON object at all, a wrong type (1 where first
  // takes a boolean), a number out of range (level 101), or a bad value inside the nested
  // recognition object.
  const char* const damages[] = {
      R"([])",
      R"(not json)",
      R"({"anchor":11})",
      R"({"anchor":1.5})",
      R"({"level":101})",
      R"({"level":-1})",
      R"({"first":1})",
      R"({"check":"yes"})",
      R"({"text":5})",
      R"({"value":false})",
      R"({"reading":5})",
      R"({"recognition":5})",
      R"({"recognition":{"case":3}})",
      R"({"recognition":{"type":10}})",
      R"({"recognition":{"orientation":4}})",
      R"({"recognition":{"preprocess":31}})",
      R"({"recognition":{"cells":4}})",
      R"({"recognition":{"highlight":0}})",
  };
  for (const char* damage : damages) {
    SCOPED_TRACE(damage);
    // A new project for each entry, so no damage is met on top of an earlier one.
    CBlockSettingsFixture f;
    // The entry goes into an SQL literal as it is, so it must hold no single quote. If no row
    // matched the block type, nothing would be damaged and the test would fail at the read below.
    f.ExecSql(QString("UPDATE qv_template_blocks SET params = '%1' WHERE block_type = 2").arg(damage));
    try {
      // Opening the project and fetching the definition in ExecSql must still succeed; the damage
      // shows only when the nodes are read.
      f.definition->GetTemplateNodes()->GetCount();
      ADD_FAILURE() << "read";
    } catch (const Qel::CError& e) {
      EXPECT_EQ(e.Key().Q(), "ERR_EN_DEFINITION_DAMAGED");
    }
  }
  CBlockSettingsFixture f;
  // The inner arg builds the JSON with a text of MaxBlockText + 1 characters, and the outer one
  // puts it into the statement.
  f.ExecSql(QString("UPDATE qv_template_blocks SET params = '%1' WHERE block_type = 2")
                .arg(QString(R"({"text":"%1"})").arg(QString(MaxBlockText + 1, 'x'))));
  EXPECT_THROW(f.definition->GetTemplateNodes()->GetCount(), Qel::CError) << "a text longer than any setter writes";
}

// An anchor text's reading settings (print, options, case, orientation, preprocessing) sit in the block's own
// record beside its text and language: each setter is one undo step, they survive reopening and a copy of the
// block, and only anchor texts have them; an anchor marks nothing on the form.
TEST(BlockSettings, AnAnchorTextsReadingSettingsAreKeptWithTheBlock) {
  CBlockSettingsFixture f;
  EXPECT_FALSE(GetBlockTextRecognitionParams(f.Block(0).Get())) << "a separator";
  EXPECT_FALSE(GetBlockTextRecognitionParams(f.Block(1).Get())) << "an anchor";
  EXPECT_FALSE(GetBlockTextRecognitionParams(f.Block(3).Get())) << "an anchor barcode";
  EXPECT_FALSE(GetBlockTextRecognitionParams(f.Block(4).Get())) << "a field's block";
  // Fetches the image processing settings on each call, so it shows the present state. Qt reads
  // %10 as marker ten, not as %1 followed by a zero.
  const auto describe = [](ITextRecognitionParams* p) {
    const Qel::CPtr<FormLayout::IImageProcessingParams> pre = p->GetImageProcessingParams();
    return QString("type %1 set %2 pattern '%3' apart %4 lines %5 case %6 orientation %7 amount %8 specks %9 rules %10")
        .arg(p->GetTextType())
        .arg(p->GetTextTypeSet())
        .arg(p->GetUserPatternFile().Q())
        .arg(int(p->GetTextOption1()))
        .arg(int(p->GetTextOption2()))
        .arg(p->GetCharacterCase())
        .arg(pre->GetTextOrientation())
        .arg(pre->GetPreprocessAmount())
        .arg(int(pre->GetPreprocessOption1()))
        .arg(int(pre->GetPreprocessOption2()));
  };
  Qel::CPtr<ITextRecognitionParams> p = GetBlockTextRecognitionParams(f.Block(2).Get());
  ASSERT_TRUE(p);
  const QString defaults = "type 0 set 0 pattern '' apart 0 lines 0 case 0 orientation 0 amount 0 specks 0 rules 0";
  EXPECT_EQ(describe(p.Get()), defaults);
  EXPECT_EQ(p->GetMarkingType(), MT_SimpleText);
  // The marking type can be read but not changed. These refusals must leave no undo step either,
  // since the count below covers everything since the fixture.
  EXPECT_THROW(p->SetMarkingType(MT_CharBoxSeries), Qel::CInternalError);
  EXPECT_THROW(p->SetCellCount(3), Qel::CInternalError);

  f.Settings(2)->SetText("Invoice");
  p->SetTextType(TT_Several);
  // One bit for each text type, by its number: the two bits give the 136 expected below, which is
  // 8 + 128.
  p->SetTextTypeSet((1u << TT_Index) | (1u << TT_MicrE13B));
  p->SetUserPatternFile("patterns/digits.pat");
  p->SetTextOption1(true);
  p->SetTextOption2(true);
  p->SetCharacterCase(RC_Capital);
  // The four setters on this object add no undo step; SetImageProcessingParams hands them to the
  // block together as one.
  Qel::CPtr<FormLayout::IImageProcessingParams> pre = p->GetImageProcessingParams();
  pre->SetTextOrientation(FormLayout::TO_DownUp);
  pre->SetPreprocessAmount(7);
  pre->SetPreprocessOption1(true);
  pre->SetPreprocessOption2(true);
  p->SetImageProcessingParams(pre.Get());
  const QString set =
      "type 9 set 136 pattern 'patterns/digits.pat' apart 1 lines 1 case 2 orientation 1 amount 7 "
      "specks 1 rules 1";
  EXPECT_EQ(describe(p.Get()), set);
  EXPECT_EQ(f.Settings(2)->GetText().Q(), "Invoice") << "the block's other settings stay";

  // Eight steps again: SetText, six setters on the reading settings, and the image processing
  // settings as one.
  Qel::CPtr<IUndoStack> undo = f.definition->GetUndoStack();
  int steps = 0;
  while (undo->CanUndo()) undo->Undo(), ++steps;
  EXPECT_EQ(steps, 8) << "one step per setter";
  // The interface fetched before the undo shows the defaults again, so it reads the block's
  // present state and not a snapshot.
  EXPECT_EQ(describe(p.Get()), defaults);
  while (undo->CanRedo()) undo->Redo();

  // Everything was redone just before, so the file must now hold the set values; without the redo
  // the defaults would be read back.
  f.Reopen();
  p = GetBlockTextRecognitionParams(f.Block(2).Get());
  EXPECT_EQ(describe(p.Get()), set);
  EXPECT_EQ(f.Settings(2)->GetText().Q(), "Invoice");
  // Copied from the reopened block, so the copy has to carry on what was read from the file.
  const Qel::CPtr<ITemplateBlock> copied =
      BlockCreation(f.page->GetBlocks().Get())->CreateCopy(f.Block(2).Get(), {Qel::CRect(50, 60, 200, 90)}, {});
  EXPECT_EQ(describe(GetBlockTextRecognitionParams(copied.Get()).Get()), set);
}

}  // namespace QV_FILE_NS
