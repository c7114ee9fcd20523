// The General pages of blocks without field (separators, anchors, anchor texts, anchor barcodes) in the settings
// sheet over a real project file: which selections reach them, what several blocks show where they disagree, the
// anchor text read by the real image analyser from a page image the test draws (kept after reopening), and a read
// that finds nothing, which says so and leaves the edit alone.

#include "Dialogs/SettingsPages/BlockGeneralPages.h"
#include "Dialogs/SettingsPages/FieldGeneralPage.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitions.h"
#include "EngineDetection.h"
#include "EngineObjects.h"
#include "EngineTextRecognition.h"
#include "EngineUserLanguages.h"
#include "Languages/AnchorTextRecognitionPage.h"
#include "Dialogs/Common/SelectRegionDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "Languages/SelectLanguageDialog.h"
#include "TemplateAnalysis.h"
#include "TestSupport.h"

#include "QelMessage.h"
#include "WexApp.h"

#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTimer>
#include <QTest>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <functional>
#include <gtest/gtest.h>

namespace QV_FILE_NS {

using namespace FormsController;
using Page = CFreeBlockGeneralPage;

namespace {

// Dots per inch of the test page. QImage wants dots per metre, so 300 becomes 300 / 0.0254 =
// 11811.02, rounded to 11811.
constexpr int kDpi = 300;
// Spans x 100 to 800 and y 80 to 180. It places the drawn text and, widened by 10 pixels on each
// side, the block that reads it, so moving it moves both together.
const QRect kPrinted(100, 80, 700, 100);

// A page with one printed line and paper without print below it.
QString SavePage(const QString& folder) {
  // Large enough for every block that SetUp creates: the rightmost ends at x 1220, the lowest at y
  // 760.
  QImage image(QSize(1240, 900), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  image.setDotsPerMeterX(qRound(kDpi / 0.0254));
  image.setDotsPerMeterY(qRound(kDpi / 0.0254));
  QPainter painter(&image);
  QFont font(QStringLiteral("Liberation Sans"));
  // Set in pixels rather than points, so the glyph size does not depend on the resolution stamped
  // on the image. 60 pixels fit the 100 pixel height of kPrinted.
  font.setPixelSize(60);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(kPrinted, Qt::AlignLeft | Qt::AlignVCenter, "ORDER FORM");
  // Painting has to be finished before the image is saved.
  painter.end();
  const QString path = QDir(folder).filePath("page.png");
  // A failed save is recorded as a test failure, but the path is still returned: gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  EXPECT_TRUE(image.save(path, "png"));
  return path;
}

// Builds a new project for each test, with one definition and one page that holds two anchor
// texts, two anchors, a separator and a field's block. Tests open a settings sheet over some of
// these objects, work its controls, apply, and then compare the block settings and the undo stack
// with what they expect.
class BlockPagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterEngineClasses();
    RegisterSettingsPages();
    // The analyser is shared by the whole process, not owned by the fixture, so TearDown takes it
    // out again.
    Recognition::InstallTemplateImageAnalyzer();
    folder = QvTest::NewTempDir();
    project = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    project->CreateProject(folder, "Forms", 0);
    definition = project->GetDocumentDefinitions()->AddNew("Order");
    Qel::CPtr<ITemplateNodes> sections = definition->GetTemplateNodes();
    // Adds a section only when the new definition has none, so that GetAt(0) below has a node to
    // return in both cases.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "Main");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    blocks = section->GetPageTemplates()->AddNew(SavePage(folder))->GetBlocks();
    ITemplateBlocksCreation* create = BlockCreation(blocks.Get());
    // The order of creation matters: after reopening, the tests look up this block as index 0 and
    // the blank one as index 1.
    printed = create->CreateBlock(TBT_StaticText, {Qel::CRect(kPrinted.adjusted(-10, -10, 10, 10))});
    // Lies between y 500 and 600, well below the printed line that ends at 180, so a read here
    // meets bare paper.
    blank = create->CreateBlock(TBT_StaticText, {Qel::CRect(100, 500, 800, 600)});
    anchors[0] = create->CreateBlock(TBT_Anchor, {Qel::CRect(20, 20, 60, 60)});
    anchors[1] = create->CreateBlock(TBT_Anchor, {Qel::CRect(1180, 20, 1220, 60)});
    separator = create->CreateBlock(TBT_Separator, {Qel::CRect(20, 400, 1220, 404)});
    field = blocks->CreateField(TNT_Text, {Qel::CRect(100, 700, 800, 760)}, "Name");
    // The first anchor keeps its default type, which a test expects to be AT_BlackSquare. Giving
    // the second another type makes the pair disagree.
    GetFreeBlockSettings(anchors[1].Get())->SetAnchorType(AT_Cross);
    undo = definition->GetUndoStack();
    // Everything done so far must not count as undoable, because the tests take CanUndo() as proof
    // that the sheet has written something.
    undo->Clear();
  }
  void TearDown() override {
    // The sheet goes first because it was built over the blocks and the raw undo stack pointer.
    // The references to project objects follow, and only then is the project closed.
    sheet.reset();
    printed = blank = separator = field = nullptr;
    anchors[0] = anchors[1] = nullptr;
    blocks = nullptr;
    definition = nullptr;
    undo = nullptr;
    project->CloseProject();
    SetTemplateImageAnalyzer(nullptr);
  }
  // The project file closed and opened again; the fixture's definition, blocks and undo stack are the reopened ones.
  void ReopenProject(const QString& path) {
    // Callers reset the sheet beforehand. The block members stay null afterwards, so a test that
    // needs one fetches it again from the new blocks by index.
    printed = blank = separator = field = nullptr;
    anchors[0] = anchors[1] = nullptr;
    blocks = nullptr;
    definition = nullptr;
    undo = nullptr;
    project->CloseProject();
    project->OpenProject(path);
    // Index 0 is enough here and below: SetUp makes one definition and puts the page into its
    // first section.
    definition = project->GetDocumentDefinitions()->GetAt(0);
    blocks = dynamic_cast<ISectionTemplate*>(definition->GetTemplateNodes()->GetAt(0).Get())
                 ->GetPageTemplates()
                 ->GetAt(0)
                 ->GetBlocks();
    undo = definition->GetUndoStack();
  }
  static CSettingsObjects Objects(std::initializer_list<Qel::IObject*> objects) {
    CSettingsObjects out;
    for (Qel::IObject* o : objects) out.Add(Qel::CPtr<Qel::IObject>(o));
    return out;
  }
  // The sheet's block page for the objects; none when the sheet shows no such page.
  Page* Open(const CSettingsObjects& objects) {
    // The new sheet is built before the old one is destroyed by the assignment. A page pointer
    // from an earlier call is dangling from then on, so tests always take the newly returned one.
    sheet = std::make_unique<CSettingsDialog>(objects, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<Page*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        // Called by hand so that the enabled state of the controls is current when a test checks
        // it right after opening.
        page->DoUpdateUI();
        return page;
      }
    // Not recorded as a failure, because some tests expect that a selection has no such page.
    return nullptr;
  }
  // Fetches a control as its Qt class. The id must belong to a control of class W on that page:
  // otherwise the failure is recorded with the id and null is returned, while callers use the
  // result directly.
  template <class W>
  static W* Control(CSettingsPage* page, Wex::UINT id) {
    auto* w = qobject_cast<W*>(page->GetDlgItem(id));
    EXPECT_TRUE(w) << id;
    return w;
  }
  // Qt reports a control as disabled also when one of its parents is, and it need not be visible
  // for the answer.
  static bool Enabled(CSettingsPage* page, Wex::UINT id) { return page->GetDlgItem(id)->isEnabled(); }

  // Records pile up over a whole test, so the expected sizes are running totals and not counts per
  // action.
  QvTest::CScriptedMessages messages;
  // Parent window of every sheet. It is declared before the sheet and therefore outlives it.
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

// Follows one anchor text all the way: read into the edit, applied, undone, redone, reopened from
// disk and shown again. Recognised text is compared in upper case, so the letter case that the
// recogniser returns does not matter.
TEST_F(BlockPagesTest, TheAnchorTextIsReadFromThePageImageWrittenOnApplyAndKeptAfterReopening) {
  Page* page = Open(Objects({printed.Get()}));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->GetBlockType(), TBT_StaticText);
  EXPECT_FALSE(Enabled(page, Page::IDC_NUMBER)) << "the number is never edited";
  EXPECT_FALSE(Enabled(page, Page::IDC_READ)) << "no read while the text is not checked";
  Control<QCheckBox>(page, Page::IDC_TEXT_CHECK)->click();
  EXPECT_TRUE(Enabled(page, Page::IDC_READ));
  EXPECT_TRUE(Enabled(page, Page::IDC_TEXT));
  Control<QPushButton>(page, Page::IDC_READ)->click();
  // A successful read shows no message.
  EXPECT_TRUE(messages.Records().empty());
  EXPECT_EQ(Control<QLineEdit>(page, Page::IDC_TEXT)->text().toUpper(), "ORDER FORM");
  EXPECT_EQ(GetFreeBlockSettings(printed.Get())->GetText().Q(), "") << "nothing written before Apply";
  EXPECT_FALSE(undo->CanUndo());
  // Together with the check box and the text this makes three changed values, so the single undo
  // step checked below really groups several writes.
  Control<QLineEdit>(page, Page::IDC_LEVEL)->setText("70");
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(GetFreeBlockSettings(printed.Get())->GetText().Q().toUpper(), "ORDER FORM");
  ASSERT_TRUE(undo->CanUndo());
  // The stack was empty before Apply, so if one Undo empties it again, Apply must have added
  // exactly one step.
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "one Apply, one undo step";
  EXPECT_EQ(GetFreeBlockSettings(printed.Get())->GetText().Q(), "");
  // Puts the values back, because the rest of the test expects to find them in the reopened
  // project.
  undo->Redo();
  sheet.reset();

  // Path and id are taken now because ReopenProject clears the block pointer. The id then proves
  // that index 0 is still the same block.
  const QString path = project->GetPath();
  const int64_t id = printed->GetId();
  ReopenProject(path);
  printed = blocks->GetAt(0);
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
  // Text that the read must not replace, so an edit that was cleared or overwritten would be
  // noticed.
  Control<QLineEdit>(page, Page::IDC_TEXT)->setText("typed");
  Control<QPushButton>(page, Page::IDC_READ)->click();
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("ERR_EN_BLOCK_TEXT_NOT_READ"));
  EXPECT_EQ(Control<QLineEdit>(page, Page::IDC_TEXT)->text(), "typed");

  // Without an analyser the read is refused the same way: nothing changes.
  SetTemplateImageAnalyzer(nullptr);
  Control<QPushButton>(page, Page::IDC_READ)->click();
  // One message from the blank paper and one from the missing analyser make two.
  ASSERT_EQ(messages.Records().size(), 2u);
  EXPECT_EQ(Control<QLineEdit>(page, Page::IDC_TEXT)->text(), "typed");
  EXPECT_FALSE(undo->CanUndo());
}

// Goes from selections that get no page at all, through two anchors that disagree, to a pair of
// anchor texts. Each Open replaces the sheet, while the blocks and the undo stack carry over from
// one part to the next.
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
  // The title has no single block number to show for two blocks, so it begins with the same text
  // as the mixed combo box.
  EXPECT_TRUE(sheet->GetWindowText().Q().startsWith(Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q()))
      << "no number: " << sheet->GetWindowText().Q().toStdString();
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo());
  // Both anchors still have their own type: the mixed entry stands for no value and is not written
  // back.
  EXPECT_EQ(GetFreeBlockSettings(anchors[0].Get())->GetAnchorType(), AT_BlackSquare);
  EXPECT_EQ(GetFreeBlockSettings(anchors[1].Get())->GetAnchorType(), AT_Cross);

  // A type chosen reaches both in one step; the check box set reaches both too.
  QComboBox* type = Control<QComboBox>(page, Page::IDC_ANCHOR_TYPE);
  // The row is looked up by its stored enum value, so the test does not depend on the order of the
  // list.
  type->setCurrentIndex(type->findData(int(AT_TimingMarks)));
  Control<QCheckBox>(page, Page::IDC_FIRST_OPTION)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());
  for (const auto& anchor : anchors) {
    EXPECT_EQ(GetFreeBlockSettings(anchor.Get())->GetAnchorType(), AT_TimingMarks);
    EXPECT_TRUE(GetFreeBlockSettings(anchor.Get())->GetFirstOption());
  }
  // A single Undo covers four writes, the type and the option on each of two anchors.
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
  EXPECT_FALSE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo());
}

// What a user changes by hand offers Apply at once, on every kind of block page: keys typed into the text, a type
// taken from the list with the keyboard, a box ticked with the mouse.
TEST_F(BlockPagesTest, AnEditByHandOffersApplyAtOnce) {
  // Reads the sheet member at each call, so the one lambda serves every sheet that the loop opens.
  const auto applyOffered = [this] { return sheet->GetDlgItem(Wex::ID_APPLY_NOW)->isEnabled(); };
  struct CCase {
    const char* what;
    // A plain pointer is enough, since the fixture holds a reference to the block for the whole
    // test.
    ITemplateBlock* block;
    std::function<void(Page*)> edit;
  };
  const CCase cases[] = {
      {"anchor text typed", printed.Get(),
       [](Page* page) {
         // A QCheckBox reacts only to clicks on its box or label. The point near the left edge
         // hits the box, where a click in the middle of a wide control could miss both.
         QTest::mouseClick(Control<QCheckBox>(page, Page::IDC_TEXT_CHECK), Qt::LeftButton, {}, QPoint(6, 10));
         QLineEdit* text = Control<QLineEdit>(page, Page::IDC_TEXT);
         text->setFocus();
         QTest::keyClicks(text, "ORDER");
       }},
      {"anchor level typed", printed.Get(),
       [](Page* page) {
         QTest::mouseClick(Control<QCheckBox>(page, Page::IDC_TEXT_CHECK), Qt::LeftButton, {}, QPoint(6, 10));
         // Only the check box and the level are touched here, so the level edit is exercised apart
         // from the text edit.
         QTest::keyClicks(Control<QLineEdit>(page, Page::IDC_LEVEL), "5");
       }},
      {"anchor type by keyboard", anchors[0].Get(),
       [](Page* page) { QTest::keyClick(Control<QComboBox>(page, Page::IDC_ANCHOR_TYPE), Qt::Key_Down); }},
      {"separator option ticked", separator.Get(),
       [](Page* page) {
         QTest::mouseClick(Control<QCheckBox>(page, Page::IDC_FIRST_OPTION), Qt::LeftButton, {}, QPoint(6, 10));
       }},
  };
  for (const CCase& c : cases) {
    SCOPED_TRACE(c.what);
    Page* page = Open(Objects({c.block}));
    ASSERT_TRUE(page);
    // Showing the sheet lays out its controls, which the simulated clicks need because they aim at
    // positions inside them.
    sheet->GetSafeHwnd()->show();
    // Makes sure that Apply is off beforehand. Otherwise the check after the edit would prove
    // nothing.
    ASSERT_FALSE(applyOffered()) << "nothing changed yet";
    c.edit(page);
    EXPECT_TRUE(page->IsModified());
    EXPECT_TRUE(applyOffered());
    // Closed without applying, so the blocks stay as SetUp left them. Both cases on the printed
    // block rely on this: their click has to tick the box, not clear it.
    sheet.reset();
  }
}

namespace {

// The process's real analyser, with what each block read was asked for kept to look at.
class CRecordingAnalyzer : public ITemplateImageAnalyzer {
public:
  // Filled by ReadBlockText alone; the other calls are passed on without a record.
  std::vector<CBlockTextReading> reads;
  std::vector<CFoundBlock> FindBlocks(const QImage& i, const std::vector<int>& t, const QRect& a,
                                      const std::vector<uint16_t>& l) override {
    return m_real.FindBlocks(i, t, a, l);
  }
  std::optional<CFoundBlock> FindBlockAt(const QImage& i, const QPoint& p, const std::vector<int>& t,
                                         const std::vector<uint16_t>& l) override {
    return m_real.FindBlockAt(i, p, t, l);
  }
  QRect FitBlock(const QImage& i, const QRect& r, int t) override { return m_real.FitBlock(i, r, t); }
  int FindMarking(const QImage& i, const QRect& r) override { return m_real.FindMarking(i, r); }
  QString ReadCaption(const QImage& i, const QRect& r, const std::vector<uint16_t>& l) override {
    return m_real.ReadCaption(i, r, l);
  }
  QString ReadCaptionAfter(const QImage& i, const QRect& r, const std::vector<uint16_t>& l) override {
    return m_real.ReadCaptionAfter(i, r, l);
  }
  std::optional<CFoundTable> FindTable(const QImage& i, const QRect& a) override { return m_real.FindTable(i, a); }
  std::vector<int> FindRules(const QImage& i, const QRect& r, bool v) override { return m_real.FindRules(i, r, v); }
  QString ReadBlockText(const QImage& i, const QRect& r, const CBlockTextReading& reading) override {
    // Stored before the real read, so the request is kept even if that read throws.
    reads.push_back(reading);
    return m_real.ReadBlockText(i, r, reading);
  }

private:
  Recognition::CTemplateImageAnalyzer m_real;
};

// Runs the language button of the page while `answer` works the selection dialog it opens.
void RunLanguageDialog(CTemplateAnchorTextBlockRecognitionPage* page,
                       const std::function<void(CSelectLanguageDialog*)>& answer) {
  // The click further down does not return while the dialog is open, so the answer has to come
  // from a timer that fires inside the dialog's own event loop. The answer must close the dialog,
  // with OnOK or OnCancel, or the click never comes back.
  bool shown = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    for (QWidget* top : QApplication::topLevelWidgets()) {
      auto* dialog = dynamic_cast<CSelectLanguageDialog*>(Wex::CWindow::FromHandlePermanent(top));
      // Other top-level windows, such as the sheet itself, fail the cast. A dialog that exists but
      // is not yet visible is left for a later tick.
      if (!dialog || !top->isVisible() || shown) continue;
      // The flag is set and the timer stopped before answering, so that a tick during the answer
      // cannot answer a second time.
      shown = true;
      poll.stop();
      answer(dialog);
      // Leaves at once, because the answer may have closed windows that are still in the list
      // being walked.
      return;
    }
  });
  poll.start(5);
  qobject_cast<QPushButton*>(page->GetDlgItem(CTemplateAnchorTextBlockRecognitionPage::IDC_LANGUAGE))->click();
  poll.stop();
  // Fails when the button opened no dialog, in which case the click simply returned.
  EXPECT_TRUE(shown);
}

}  // namespace

// The anchor text's Recognition page: the language comes from the language selection dialog, several blocks that
// disagree show it mixed and keep their own until one is chosen, the chosen one reaches every block in one undo
// step, is kept after reopening, and is what the block's text is read in.
TEST_F(BlockPagesTest, TheAnchorTextsLanguageIsChosenInTheDialogWrittenToEveryBlockAndReadWith) {
  RegisterAnchorTextRecognitionPage();
  // A user language of the definition with the id 0x0407, which is German. The name \"Mine\" tells
  // it apart from a predefined language with the same id.
  OpenUserLanguages(definition.Get())->AddLanguage([] {
    CFieldLanguage l;
    l.name = "Mine";
    l.fieldLanguage = false;
    l.languageId = 0x0407;
    l.alphabet = "abc";
    return l;
  }());
  const Qel::CPtr<IRecognitionLanguages> predefined = GetPredefinedLanguages();
  ASSERT_GT(predefined->GetCount(), 0);
  const CFieldLanguage other = LanguageValueOf(predefined->GetAt(0).Get());
  // The blank block gets a language while the printed one has none, so the two disagree from the
  // start.
  GetFreeBlockSettings(blank.Get())->SetLanguage(other);
  undo->Clear();

  using LangPage = CTemplateAnchorTextBlockRecognitionPage;
  // Does for the language page what Open does for the General page, and returns null when the
  // selection has no such page.
  const auto openLanguagePage = [&](const CSettingsObjects& objects) -> LangPage* {
    sheet = std::make_unique<CSettingsDialog>(objects, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<LangPage*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        return page;
      }
    return nullptr;
  };
  const auto name = [](LangPage* page) {
    return qobject_cast<QLabel*>(page->GetDlgItem(LangPage::IDC_LANGUAGE_NAME))->text();
  };
  EXPECT_FALSE(openLanguagePage(Objects({field.Get()}))) << "a field's block reads as its field says";
  EXPECT_FALSE(openLanguagePage(Objects({printed.Get(), separator.Get()})));

  LangPage* page = openLanguagePage(Objects({printed.Get()}));
  ASSERT_TRUE(page);
  // A block without its own language does not show an empty label but the text that stands for the
  // definition's languages.
  EXPECT_EQ(name(page), Qel::GetMessageText("MSG_SH_ANCHOR_TEXT_DEFINITION_LANGUAGES").Q());

  page = openLanguagePage(Objects({printed.Get(), blank.Get()}));
  ASSERT_TRUE(page);
  EXPECT_EQ(name(page), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo()) << "nothing chosen, nothing written";
  // The disagreement survives the Apply: the printed block still has no language and the blank one
  // still has its own.
  EXPECT_FALSE(GetFreeBlockSettings(printed.Get())->GetLanguage());
  EXPECT_EQ(GetFreeBlockSettings(blank.Get())->GetLanguage(), other);

  // A dialog that ends without a language changes nothing.
  RunLanguageDialog(page, [](CSelectLanguageDialog* dialog) { dialog->OnCancel(); });
  EXPECT_EQ(name(page), Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q());
  RunLanguageDialog(page, [&](CSelectLanguageDialog* dialog) {
    // The region is set to the language id of \"Mine\" before the tree is asked to select it.
    dialog->SetRegions({0x0407});
    // The dialog lists the definition's languages as its own objects.
    auto* own = dynamic_cast<IDefinitionUserLanguages*>(dialog->Tree().GetUserLanguages());
    if (own) dialog->Tree().SelectLanguage(own->FindLanguage("Mine").Get());
    if (!own || !dialog->Tree().GetSelectedLanguage()) {
      ADD_FAILURE() << "Mine is not offered";
      // Cancelling is needed even after a failure, since an open dialog would keep
      // RunLanguageDialog waiting.
      dialog->OnCancel();
      return;
    }
    dialog->OnOK();
  });
  EXPECT_EQ(name(page), "Mine");
  EXPECT_FALSE(undo->CanUndo()) << "nothing written before Apply";
  ASSERT_TRUE(sheet->ApplyChanges());
  for (ITemplateBlock* block : {printed.Get(), blank.Get()}) {
    const std::optional<CFieldLanguage> language = GetFreeBlockSettings(block)->GetLanguage();
    ASSERT_TRUE(language);
    EXPECT_EQ(language->name, "Mine");
    EXPECT_EQ(language->LanguageIds(), std::vector<uint16_t>{0x0407});
  }
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "one Apply, one undo step";
  // The one step covered both blocks, and undoing it gives the blank block its earlier language
  // back rather than none.
  EXPECT_EQ(GetFreeBlockSettings(blank.Get())->GetLanguage(), other);
  // The read and the reopening below need the chosen language in place.
  undo->Redo();
  sheet.reset();

  // The block's text is read in its own language: Tesseract is asked for German, whose data this machine may
  // not have (then the read says so); the field-less block beside it reads in the definition's languages.
  auto analyzer = std::make_shared<CRecordingAnalyzer>();
  // Takes the place of the analyser installed by SetUp until TearDown removes it.
  SetTemplateImageAnalyzer(analyzer);
  const Qel::CPtr<IPageTemplate> layout = printed->GetPageTemplate();
  try {
    EXPECT_EQ(PageTemplateAnalysis(layout.Get())->ReadBlockText(printed.Get()).Q().toUpper(), "ORDER FORM");
  } catch (const Qel::CError& e) {
    EXPECT_TRUE(e.GetMessageText().Q().contains("German")) << e.GetMessageText().Q().toStdString();
  }
  // Holds whether the read succeeded or threw, because the recorder notes the request first.
  ASSERT_EQ(analyzer->reads.size(), 1u);
  EXPECT_FALSE(analyzer->reads[0].barcode);
  EXPECT_EQ(analyzer->reads[0].languages, std::vector<uint16_t>{0x0407});
  // Without a language of its own the block falls back to the definition's languages, which the
  // second recorded read has to show.
  GetFreeBlockSettings(blank.Get())->SetLanguage(std::nullopt);
  try {
    PageTemplateAnalysis(layout.Get())->ReadBlockText(blank.Get());
  } catch (const Qel::CError&) {
    // Blank paper: nothing read, as the other test shows.
  }
  ASSERT_EQ(analyzer->reads.size(), 2u);
  EXPECT_NE(analyzer->reads[1].languages, std::vector<uint16_t>{0x0407});
  // The fallback is passed to the analyser as an actual list of languages, not as an empty one.
  EXPECT_FALSE(analyzer->reads[1].languages.empty());

  const QString path = project->GetPath();
  const int64_t id = printed->GetId();
  ReopenProject(path);
  printed = blocks->GetAt(0);
  ASSERT_EQ(printed->GetId(), id);
  const std::optional<CFieldLanguage> kept = GetFreeBlockSettings(printed.Get())->GetLanguage();
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->name, "Mine");
  page = openLanguagePage(Objects({printed.Get()}));
  ASSERT_TRUE(page);
  EXPECT_EQ(name(page), "Mine");
}

// The anchor text's other reading rows: what two blocks disagree on shows mixed and stays each block's own, what
// is set reaches both in one undo step, is kept after reopening, and the General page's Read reads with it.
TEST_F(BlockPagesTest, TheAnchorTextsReadingRowsShowMixedAreWrittenInOneStepAndReadWith) {
  RegisterAnchorTextRecognitionPage();
  using LangPage = CTemplateAnchorTextBlockRecognitionPage;
  using Group = CImagePreprocessingGroup;
  // These two objects are read again after Apply, Undo and Redo, so they must follow the blocks'
  // current settings.
  const Qel::CPtr<ITextRecognitionParams> first = GetBlockTextRecognitionParams(printed.Get());
  const Qel::CPtr<ITextRecognitionParams> second = GetBlockTextRecognitionParams(blank.Get());
  ASSERT_TRUE(first && second);
  // From here to the orientation the blocks are made to differ row by row: option 1 and the case
  // are set on the first only, the text type and the image processing on the second only. Option 2
  // is left equal as a control.
  first->SetTextOption1(true);
  first->SetCharacterCase(RC_Capital);
  second->SetTextType(TT_Typewriter);
  Qel::CPtr<FormLayout::IImageProcessingParams> pre = second->GetImageProcessingParams();
  pre->SetTextOrientation(FormLayout::TO_DownUp);
  pre->SetPreprocessAmount(5);
  // The changed image processing settings are handed back to the block's parameters explicitly.
  second->SetImageProcessingParams(pre.Get());
  undo->Clear();

  const auto openPage = [&](const CSettingsObjects& objects) -> LangPage* {
    sheet = std::make_unique<CSettingsDialog>(objects, false, undo.Get());
    EXPECT_TRUE(sheet->Create(&host));
    for (int i = 0; i < sheet->GetPageCount(); ++i)
      if (auto* page = dynamic_cast<LangPage*>(sheet->GetSettingsPage(i))) {
        EXPECT_TRUE(sheet->SetActivePage(i));
        page->DoUpdateUI();
        return page;
      }
    return nullptr;
  };
  const QString mixed = Qel::GetMessageText(MSG_SH_MULTIPLE_SELECTION).Q();
  LangPage* page = openPage(Objects({printed.Get(), blank.Get()}));
  ASSERT_TRUE(page);
  // TT_Normal and TT_Typewriter are each a single type, so the radio button is agreed on and only
  // the list beneath it is mixed.
  EXPECT_TRUE(Control<QRadioButton>(page, LangPage::IDC_REGULAR)->isChecked()) << "both print one type";
  EXPECT_EQ(Control<QComboBox>(page, LangPage::IDC_REGULAR_TYPE)->currentText(), mixed);
  // True on one block and false on the other gives the half-ticked state; option 2, false on both,
  // is plainly unticked.
  EXPECT_EQ(Control<QCheckBox>(page, LangPage::IDC_OPTION1)->checkState(), Qt::PartiallyChecked);
  EXPECT_EQ(Control<QCheckBox>(page, LangPage::IDC_OPTION2)->checkState(), Qt::Unchecked);
  EXPECT_EQ(Control<QComboBox>(page, LangPage::IDC_CASE)->currentText(), mixed);
  EXPECT_EQ(Control<QComboBox>(page, Group::IDC_ORIENTATION)->currentText(), mixed);
  EXPECT_EQ(Control<QCheckBox>(page, Group::IDC_ENABLED)->checkState(), Qt::PartiallyChecked);
  EXPECT_TRUE(Enabled(page, LangPage::IDC_REGULAR_TYPE));
  EXPECT_FALSE(Enabled(page, LangPage::IDC_TEXT_TYPES));
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_FALSE(undo->CanUndo()) << "an unchanged Apply writes nothing";

  // The case and the several lines set for both; the rest left as each block has it.
  QComboBox* letterCase = Control<QComboBox>(page, LangPage::IDC_CASE);
  letterCase->setCurrentIndex(letterCase->findData(int(RC_Small)));
  Control<QCheckBox>(page, LangPage::IDC_OPTION2)->setCheckState(Qt::Checked);
  ASSERT_TRUE(sheet->ApplyChanges());
  for (ITextRecognitionParams* p : {first.Get(), second.Get()}) {
    EXPECT_EQ(p->GetCharacterCase(), RC_Small);
    EXPECT_TRUE(p->GetTextOption2());
  }
  // Rows nobody touched keep their differences, even though the same Apply wrote other rows to
  // both blocks.
  EXPECT_TRUE(first->GetTextOption1());
  EXPECT_FALSE(second->GetTextOption1());
  EXPECT_EQ(first->GetTextType(), TT_Normal);
  EXPECT_EQ(second->GetTextType(), TT_Typewriter);
  EXPECT_EQ(first->GetImageProcessingParams()->GetTextOrientation(), FormLayout::TO_Normal);
  EXPECT_EQ(second->GetImageProcessingParams()->GetTextOrientation(), FormLayout::TO_DownUp);
  EXPECT_EQ(second->GetImageProcessingParams()->GetPreprocessAmount(), 5);
  ASSERT_TRUE(undo->CanUndo());
  undo->Undo();
  EXPECT_FALSE(undo->CanUndo()) << "one Apply, one undo step";
  EXPECT_EQ(first->GetCharacterCase(), RC_Capital);
  EXPECT_FALSE(second->GetTextOption2());
  undo->Redo();

  // Several types with none left: refused, nothing written.
  page = openPage(Objects({printed.Get()}));
  ASSERT_TRUE(page);
  Control<QRadioButton>(page, LangPage::IDC_SEVERAL_TYPES)->click();
  EXPECT_TRUE(Enabled(page, LangPage::IDC_TEXT_TYPES));
  EXPECT_FALSE(Enabled(page, LangPage::IDC_REGULAR_TYPE));
  // Empties the set directly in the page's own setting instead of through the list of types.
  page->GetTextTypeSetting().textTypes = 0;
  EXPECT_FALSE(sheet->ApplyChanges());
  ASSERT_EQ(messages.Records().size(), 1u);
  EXPECT_EQ(messages.Records()[0].text, Qel::GetMessageText("MSG_SH_GROUP_TEXT_TYPE_EMPTY"));
  EXPECT_EQ(first->GetTextType(), TT_Normal);
  // The set is a bit mask with one bit per type. One bit is enough to be accepted, and the block
  // still becomes TT_Several rather than TT_Normal.
  page->GetTextTypeSetting().textTypes = 1u << TT_Normal;
  ASSERT_TRUE(sheet->ApplyChanges());
  EXPECT_EQ(first->GetTextType(), TT_Several);
  EXPECT_EQ(first->GetTextTypeSet(), 1u << TT_Normal);

  // The General page of the same sheet reads the printed "ORDER FORM" in small letters now.
  Page* general = nullptr;
  for (int i = 0; i < sheet->GetPageCount(); ++i)
    if ((general = dynamic_cast<Page*>(sheet->GetSettingsPage(i)))) {
      ASSERT_TRUE(sheet->SetActivePage(i));
      break;
    }
  ASSERT_TRUE(general);
  Control<QCheckBox>(general, Page::IDC_TEXT_CHECK)->click();
  Control<QPushButton>(general, Page::IDC_READ)->click();
  // The one record is the earlier refusal of the empty type set, so the read has added none.
  EXPECT_EQ(messages.Records().size(), 1u) << "the read says nothing";
  // Compared without toUpper, unlike in the other tests: the small letters show that the applied
  // RC_Small reached the recogniser.
  EXPECT_EQ(Control<QLineEdit>(general, Page::IDC_TEXT)->text(), "order form");
  sheet.reset();

  const QString path = project->GetPath();
  ReopenProject(path);
  // Index 1 is the blank block, the second one that SetUp created. It is the one that carries the
  // orientation, the amount and the typewriter type.
  const Qel::CPtr<ITextRecognitionParams> kept = GetBlockTextRecognitionParams(blocks->GetAt(1).Get());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->GetCharacterCase(), RC_Small);
  EXPECT_TRUE(kept->GetTextOption2());
  EXPECT_EQ(kept->GetTextType(), TT_Typewriter);
  EXPECT_EQ(kept->GetImageProcessingParams()->GetTextOrientation(), FormLayout::TO_DownUp);
  EXPECT_EQ(kept->GetImageProcessingParams()->GetPreprocessAmount(), 5);
}

// An anchor text without a language of its own opens the language dialog on the user's region, whose list offers
// that region's languages, never on "Neutral" with an empty list.
TEST_F(BlockPagesTest, TheLanguageDialogOfABlockWithoutALanguageOpensOnTheUsersRegionWithItsLanguages) {
  RegisterAnchorTextRecognitionPage();
  using LangPage = CTemplateAnchorTextBlockRecognitionPage;
  sheet = std::make_unique<CSettingsDialog>(Objects({printed.Get()}), false, undo.Get());
  ASSERT_TRUE(sheet->Create(&host));
  LangPage* page = nullptr;
  for (int i = 0; i < sheet->GetPageCount() && !page; ++i)
    if ((page = dynamic_cast<LangPage*>(sheet->GetSettingsPage(i)))) {
      EXPECT_TRUE(sheet->SetActivePage(i));
    }
  ASSERT_TRUE(page);
  // The case under test needs a block without a language, so this is checked before the dialog is
  // opened.
  ASSERT_FALSE(GetFreeBlockSettings(printed.Get())->GetLanguage());
  const Qel::CPtr<IRecognitionLanguages> predefined = GetPredefinedLanguages();
  const Linvo::TLanguageId region = Linvo::Languages::GetUserDefaultLanguage();
  RunLanguageDialog(page, [&](CSelectLanguageDialog* dialog) {
    EXPECT_EQ(dialog->GetDlgItemText(CSelectLanguageDialog::IDC_REGIONS).Q(), FormatLocaleNames({region}).Q());
    EXPECT_NE(dialog->GetDlgItemText(CSelectLanguageDialog::IDC_REGIONS).Q(),
              Qel::GetMessageText("MSG_SH_LANGUAGE_NEUTRAL").Q());
    // The region's own languages are in the list: each can be selected.
    int offered = 0;
    for (int i = 0; i < predefined->GetCount(); ++i) {
      const Qel::CPtr<ILanguage> language = predefined->GetAt(i);
      auto* simple = dynamic_cast<ISimpleLanguage*>(language.Get());
      // Keeps only simple languages whose single id is the user's region. Those without an id or
      // covering all languages would say nothing about the region's list.
      if (!simple || !simple->HasLanguageId() || simple->CoversAllLanguages() || simple->GetLanguageId() != region)
        continue;
      dialog->Tree().SelectLanguage(language.Get());
      // Counts a language when the tree reports a selection after being asked for it. One is
      // enough for the check below, as the number depends on the region of the machine.
      if (dialog->Tree().GetSelectedLanguage()) ++offered;
    }
    EXPECT_GT(offered, 0) << "no language of the user's region is offered";
    dialog->OnCancel();
  });
}

}  // namespace QV_FILE_NS
