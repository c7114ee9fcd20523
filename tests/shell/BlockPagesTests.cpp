// The General pages of blocks without field (separators, anchors, anchor texts, anchor barcodes) in the settings
// sheet over a real project file: which selections reach them, what several blocks show where they disagree, the
// anchor text read by the real image analyser from a page image the test draws (kept after reopening), and a read
// that finds nothing, which says so and leaves the edit alone.

#include "Dialogs/BlockGeneralPages.h"
#include "Dialogs/FieldGeneralPage.h"
#include "Dialogs/SettingsDialog.h"
#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitions.h"
#include "EngineDetection.h"
#include "EngineObjects.h"
#include "TemplateAnalysis.h"
#include "TestSupport.h"

#include "QelMessage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using Page = CFreeBlockGeneralPage;

namespace {

constexpr int kDpi = 300;
// QRect takes x, y, width and height, so this covers x 100 to 799 and y 80 to 179. The block
// corners given as numbers in SetUp are left, top, right and bottom instead.
const QRect kPrinted(100, 80, 700, 100);

// A page with one printed line and paper without print below it.
QString SavePage(const QString& folder) {
  // The blocks that SetUp places must fit on this page: the rightmost ends at x 1220 of 1240, the
  // lowest at y 760 of 900.
  QImage image(QSize(1240, 900), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  // QImage keeps its resolution in dots per metre: 300 / 0.0254 = 11811.02, rounded to 11811.
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  QPainter painter(&image);
  QFont font(QStringLiteral("Liberation Sans"));
  // A size in pixels keeps the glyphs equally large whatever the resolution set above; 60 fits the
  // 100 pixel height of kPrinted.
  font.setPixelSize(60);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(kPrinted, Qt::AlignLeft | Qt::AlignVCenter, "ORDER FORM");
  // The painter stays active on the image until it is ended, so painting is finished before the
  // image is saved.
  painter.end();
  const QString path = QDir(folder).filePath("page.png");
  // EXPECT rather than ASSERT, since ASSERT returns without a value and this function has to
  // return the path.
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// Builds a fresh project for each test, with one definition and one page holding every kind of
// block the tests select. The sheet and the tests share the definition's undo stack, so CanUndo
// tells whether an Apply wrote anything.
class BlockPagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    Recognition::InstallTemplateImageAnalyzer();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Forms", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // A new definition may already have a section; one is created only when there is none, so that
    // GetAt(0) below has something to return.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    blocks = section->GetPageTemplates()->AddNew(SavePage(folder))->GetBlocks();
    ITemplateBlocksCreation* create = BlockCreation(blocks.Get());
    // Ten pixels of margin on each side of the printed line: x 90, y 70, 720 wide and 120 high. It
    // is created first, and the reopening test relies on finding it at index 0.
    printed = create->CreateBlock(TBT_StaticText, {Qel::CRect(kPrinted.adjusted(-10, -10, 10, 10))});
    // Starts at y 500, far below the print that ends at y 179, so a read here has only white
    // paper.
    blank = create->CreateBlock(TBT_StaticText, {Qel::CRect(100, 500, 800, 600)});
    anchors[0] = create->CreateBlock(TBT_Anchor, {Qel::CRect(20, 20, 60, 60)});
    anchors[1] = create->CreateBlock(TBT_Anchor, {Qel::CRect(1180, 20, 1220, 60)});
    separator = create->CreateBlock(TBT_Separator, {Qel::CRect(20, 400, 1220, 404)});
    field = blocks->CreateField(TNT_Text, {Qel::CRect(100, 700, 800, 760)}, "Name");
    // Only the second anchor gets another type; the first keeps its default, which gives the pair
    // a value to disagree on.
    GetFreeBlockSettings(anchors[1].Get())->SetAnchorType(AT_Cross);
    undo = definition->GetUndoStack();
    // Drops whatever steps the setup recorded, so CanUndo starts out false and a later true comes
    // from the test's own edits.
    undo->Clear();
  }
  // The sheet goes first because it works on these objects, then the references are released, and
  // only then is the project closed. The analyser is set globally, so it is removed to keep it out
  // of other tests.
  void TearDown() override {
    sheet.reset();
    printed = blank = separator = field = nullptr;
    anchors[0] = anchors[1] = nullptr;
    blocks = nullptr;
    definition = nullptr;
    undo = nullptr;
    project->CloseProject();
    SetTemplateImageAnalyzer(nullptr);
  }
  static CSettingsObjects Objects(std::initializer_list<Qel::IObject*> objects) {
    CSettingsObjects out;
    for (Qel::IObject* o : objects) out.Add(Qel::CPtr<Qel::IObject>(o));
    return out;
  }
  // The sheet's block page for the objects; none when the sheet shows no such page.
  Page* Open(const CSettingsObjects& objects) {
    // Each call replaces the previous sheet, so a page pointer from an earlier call must not be
    // used afterwards.
    sheet = std::make_unique<CSettingsDialog>(objects, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<Page*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        // Refreshes the enabled states directly, as no event loop runs here to do it.
        page->DoUpdateUI();
        return page;
      }
    return nullptr;
  }
  template <class W>
  static W* Control(CSettingsPage* page, Wex::UINT id) {
    auto* w = qobject_cast<W*>(page->GetDlgItem(id));
    EXPECT_TRUE(w) << id;
    return w;
  }
  static bool Enabled(CSettingsPage* page, Wex::UINT id) { return page->GetDlgItem(id)->isEnabled(); }

  QvTest::CScriptedMessages messages;
  QWidget host;
  QString folder;
  Qel::CPtr<IProject> project;
  Qel::CPtr<IDocumentTemplate> definition;
  Qel::CPtr<ITemplateBlocks> blocks;
  Qel::CPtr<ITemplateBlock> printed, blank, separator, field;
  Qel::CPtr<ITemplateBlock> anchors[2];
  Qel::CPtr<IUndoStack> undo;
  std::unique_ptr<CSettingsDialog> sheet;
};

}  // namespace

TEST_F(BlockPagesTest, TheAnchorTextIsReadFromThePageImageWrittenOnApplyAndKeptAfterReopening) {
  Page* page = Open(Objects({printed.Get()}));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetBlockType(), TBT_StaticText);
  EXPECT_FALSE(Enabled(page, Page::IDC_NUMBER)) << "the number is never edited";
  EXPECT_FALSE(Enabled(page, Page::IDC_READ)) << "no read while the text is not checked";
  // click() acts like the user and emits clicked, which setChecked() would not.
  Control<QCheckBox>(page, Page::IDC_TEXT_CHECK)->click();
  EXPECT_TRUE(Enabled(page, Page::IDC_READ));
  EXPECT_TRUE(Enabled(page, Page::IDC_TEXT));
  Control<QPushButton>(page, Page::IDC_READ)->click();
  EXPECT_TRUE(messages.Records().empty());
  // Compared in upper case, so the letter case the recognition returns does not matter.
  EXPECT_EQ(Control<QLineEdit>(page, Page::IDC_TEXT)->text().toUpper(), "ORDER FORM");
  EXPECT_EQ(GetFreeBlockSettings(printed.Get())->GetText().Q(), "") << "nothing written before Apply";
  EXPECT_FALSE(undo->CanUndo());
  Control<QLineEdit>(page, Page::IDC_LEVEL)->setText("70");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetFreeBlockSettings(printed.Get())->GetText().Q().toUpper(), "ORDER FORM");
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "one Apply, one undo step";
  EXPECT_EQ(GetFreeBlockSettings(printed.Get())->GetText().Q(), "");
  // Puts the text back after the undo check; otherwise the reopened project would hold the empty
  // text.
  undo->Redo();
  sheet.reset();

  // Path and id are taken while the project is open and the block still referenced.
  const QString path = project->GetPath();
  const int64_t id = printed->GetId();
  // Same order as in TearDown: every reference into the project is dropped before it closes.
  printed = blank = separator = field = nullptr;
  anchors[0] = anchors[1] = nullptr;
  blocks = nullptr;
  definition = nullptr;
  undo = nullptr;
  project->CloseProject();
  // No save is called in between, so the checks below also show that the applied values reach the
  // file without one.
  project->OpenProject(path);
  definition = project->GetDocumentDefinitions()->GetAt(0);
  blocks = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get())
               ->GetPageTemplates()
               ->GetAt(0)
               ->GetBlocks();
  undo = definition->GetUndoStack();
  printed = blocks->GetAt(0);
  // Makes sure index 0 is the same block as before closing, not merely one with similar settings.
  ASSERT_EQ(printed->GetId(), id);
  const Qel::CPtr<IFreeBlockSettings> kept = GetFreeBlockSettings(printed.Get());
  EXPECT_EQ(kept->GetText().Q().toUpper(), "ORDER FORM");
  EXPECT_TRUE(kept->GetTextCheck());
  EXPECT_EQ(kept->GetLevel(), 70);
  page = Open(Objects({printed.Get()}));
  ASSERT_TRUE(page);
  EXPECT_EQ(Control<QLineEdit>(page, Page::IDC_TEXT)->text().toUpper(), "ORDER FORM");
}

TEST_F(BlockPagesTest, AReadThatFindsNothingSaysSoAndLeavesTheEdit) {
  Page* page = Open(Objects({blank.Get()}));
  ASSERT_TRUE(page);
  Control<QCheckBox>(page, Page::IDC_TEXT_CHECK)->click();
  Control<QLineEdit>(page, Page::IDC_TEXT)->setText("typed");
  Control<QPushButton>(page, Page::IDC_READ)->click();
  // ASSERT, because the next line reads element 0.
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("ERR_EN_BLOCK_TEXT_NOT_READ"));
  EXPECT_EQ(Control<QLineEdit>(page, Page::IDC_TEXT)->text(), "typed");

  // Without an analyser the read is refused the same way: nothing changes.
  SetTemplateImageAnalyzer(nullptr);
  Control<QPushButton>(page, Page::IDC_READ)->click();
  // The records add up over the test: one from the first read and one from this.
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(Control<QLineEdit>(page, Page::IDC_TEXT)->text(), "typed");
  EXPECT_FALSE(undo->CanUndo());
}

TEST_F(BlockPagesTest, OnlyBlocksOfOneKindReachAPageAndDisagreeingValuesStayUnwritten) {
  EXPECT_FALSE(Open(Objects({separator.Get(), anchors[0].Get()}))) << "kinds mixed";
  EXPECT_FALSE(Open(Objects({field.Get()}))) << "a field's block";
  Page* page = Open(Objects({separator.Get()}));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetBlockType(), TBT_Separator);

  // Two anchors of different types: the type shows mixed and an unchanged Apply writes nothing.
  page = Open(Objects({anchors[0].Get(), anchors[1].Get()}));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetBlockType(), TBT_Anchor);
  EXPECT_EQ(Control<QComboBox>(page, Page::IDC_ANCHOR_TYPE)->currentText(),
            Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
  EXPECT_TRUE(sheet->GetWindowText().Q().startsWith(Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q()))
      << "no number: " << sheet->GetWindowText().Q().toStdString();
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo());
  // The two types still differ, so the mixed display was not written back as a value.
  EXPECT_EQ(GetFreeBlockSettings(anchors[0].Get())->GetAnchorType(), AT_BlackSquare);
  EXPECT_EQ(GetFreeBlockSettings(anchors[1].Get())->GetAnchorType(), AT_Cross);

  // A type chosen reaches both in one step; the check box set reaches both too.
  QComboBox* type = Control<QComboBox>(page, Page::IDC_ANCHOR_TYPE);
  // Looked up by the enum value stored with the item, so neither the order nor the wording of the
  // list matters.
  type->setCurrentIndex(type->findData(int(AT_TimingMarks)));
  // Sets the state outright, whereas a click would depend on the state shown before.
  Control<QCheckBox>(page, Page::IDC_FIRST_OPTION)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());
  for (const auto& anchor : anchors) {
    EXPECT_EQ(GetFreeBlockSettings(anchor.Get())->GetAnchorType(), AT_TimingMarks);
    EXPECT_TRUE(GetFreeBlockSettings(anchor.Get())->GetFirstOption());
  }
  // Also empties the undo side of the stack, which the last check of this test needs.
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "one Apply, one undo step";

  // Two anchor texts: no read, whatever the check box says.
  page = Open(Objects({printed.Get(), blank.Get()}));
  ASSERT_TRUE(page);
  Control<QCheckBox>(page, Page::IDC_TEXT_CHECK)->click();
  EXPECT_TRUE(Enabled(page, Page::IDC_TEXT));
  EXPECT_FALSE(Enabled(page, Page::IDC_READ));
  // A level out of range keeps the page open and writes nothing.
  Control<QLineEdit>(page, Page::IDC_LEVEL)->setText("101");
  // The check box clicked above is a valid change, yet it is held back too: one bad value stops
  // the whole Apply.
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo());
}

}  // namespace QV_FILE_NS
