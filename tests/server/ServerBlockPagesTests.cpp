// The General and Recognition pages of an anchor text on a server project: the text one station reads from the
// page image and the reading settings it applies are what another station reads of the block, and the block is
// read with them.

#include "Dialogs/SettingsPages/BlockGeneralPages.h"
#include "Dialogs/Settings/SettingsDialog.h"
#include "Dialogs/SettingsPages/SettingsPageRegistry.h"
#include "EngineBlockSettings.h"
#include "EngineDefinitionEdits.h"
#include "EngineDefinitions.h"
#include "EngineDetection.h"
#include "EngineObjects.h"
#include "EngineServer.h"
#include "EngineTextRecognition.h"
#include "Languages/AnchorTextRecognitionPage.h"
#include "TemplateAnalysis.h"
#include "TestSupport.h"
#include "server/PgConnection.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <gtest/gtest.h>

#include "ServerStation.h"
#include "ServerInsideSupport.h"

namespace QvServerTest {
// Draws a line of text on a page image, puts an anchor text block over it in a project on disk,
// uploads that and edits the block through the settings sheet of an opened server project.
// ReadBack opens a new project object each time and flattens the block's settings to one line, so
// the states after the upload, the apply and the undo are compared whole. The sheet's Read button
// and the last block reading both depend on the drawn image, so its font, size and resolution
// matter to the result.
FormsController::Server::CPgConnection& Admin();
}

namespace QV_FILE_NS {

using namespace FormsController;
using Page = CFreeBlockGeneralPage;

namespace {

Qel::CPtr<IServerConnection> BlockPagesStation(const QString& address) {
  return QvServerTest::StationAs(address, "blox", "blox-pass");
}

// Needs a project whose first definition starts with a section that has a page with a block on it.
// Nothing is checked on the way down, so call it only on a project built like the one below.
Qel::CPtr<ITemplateBlock> FirstBlock(IProject* project) {
  const Qel::CPtr<IDocumentTemplate> form = project->GetDocumentDefinitions()->GetAt(0);
  return dynamic_cast<ISectionTemplate*>(form->GetTemplateNodes()->GetAt(0).Get())
      ->GetPageTemplates()
      ->GetAt(0)
      ->GetBlocks()
      ->GetAt(0);
}

class ServerInsideBlockPages : public testing::Test {
protected:
  void SetUp() override {
    if (!qEnvironmentVariableIsSet("QV_SERVER_INSIDE"))
      GTEST_SKIP() << "runs inside ServerCluster.ServerTestsRunInAThrowAwayCluster";
    RegisterEngineClasses();
    RegisterSettingsPages();
    RegisterAnchorTextRecognitionPage();
    // The analyzer is set for the whole process and not for one project, which is why TearDown
    // takes it out again.
    Recognition::InstallTemplateImageAnalyzer();
    QvServerTest::Admin();
    QvServerTest::MakeLogins({{"blox", "qv_setup"}});
  }
  // GoogleTest calls this after a skipped SetUp too, so it must not count on anything SetUp made.
  void TearDown() override { SetTemplateImageAnalyzer(nullptr); }
  // What another station reads of the block now.
  static QString ReadBack(const QString& address) {
    Qel::CPtr<IProject> reader = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
    reader->OpenServerProject(BlockPagesStation(address).Get());
    const Qel::CPtr<IFreeBlockSettings> s = GetFreeBlockSettings(FirstBlock(reader.Get()).Get());
    // A block without a language gives an empty name between the quotes instead of failing.
    const std::optional<CFieldLanguage> language = s->GetLanguage();
    const Qel::CPtr<ITextRecognitionParams> r = GetBlockTextRecognitionParams(FirstBlock(reader.Get()).Get());
    // The text is put in capitals before it is compared, so this line does not show the case it is
    // stored in: "draft" reads as DRAFT. The character case prints as its number, 2 for RC_Capital
    // and 1 for RC_Small.
    const QString line = QString("check %1 text '%2' language '%3' case %4 lines %5 amount %6")
                             .arg(int(s->GetTextCheck()))
                             .arg(s->GetText().Q().toUpper())
                             .arg(language ? language->name : QString())
                             .arg(r->GetCharacterCase())
                             .arg(int(r->GetTextOption2()))
                             .arg(r->GetImageProcessingParams()->GetPreprocessAmount());
    reader->CloseProject();
    return line;
  }
};

}  // namespace

TEST_F(ServerInsideBlockPages, TheAnchorTextAStationReadsAndAppliesIsReadByAnother) {
  const QString folder = QvTest::NewTempDir();
  QImage image(QSize(1240, 600), QImage::Format_Grayscale8);
  image.fill(Qt::white);
  // Qt keeps the resolution in dots per metre: 300 dots per inch / 0.0254 = 11811 after rounding.
  image.setDotsPerMeterX(qRound(300 / 0.0254));
  image.setDotsPerMeterY(qRound(300 / 0.0254));
  {
    // The painter ends with this scope, before the image is saved.
    QPainter painter(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(60);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(100, 80, 700, 100), Qt::AlignLeft | Qt::AlignVCenter, "ORDER FORM");
  }
  const QString file = QDir(folder).filePath("page.png");
  ASSERT_TRUE(image.save(file, "png"));
  Qel::CPtr<IProject> local = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  local->CreateProject(folder, "Blocks", 0);
  {
    Qel::CPtr<IDocumentTemplate> form = local->GetDocumentDefinitions()->AddNew("Form");
    Qel::CPtr<ITemplateNodes> sections = form->GetTemplateNodes();
    // A new definition may already have a section; one is made only when there is none, because
    // the next line takes the first node.
    if (sections->GetCount() == 0) sections->CreateNode(TNT_Section, "S0");
    auto* section = dynamic_cast<ISectionTemplate*>(sections->GetAt(0).Get());
    const Qel::CPtr<ITemplateBlocks> blocks = section->GetPageTemplates()->AddNew(file)->GetBlocks();
    // The text was drawn in x 100 to 800 and y 80 to 180, so the block leaves ten pixels around it
    // on each side.
    BlockCreation(blocks.Get())->CreateBlock(TBT_StaticText, {Qel::CRect(90, 70, 810, 190)});
    // A text the image does not show: if the Read button did nothing, the later comparison would
    // still find DRAFT.
    GetFreeBlockSettings(blocks->GetAt(0).Get())->SetText("draft");
    CFieldLanguage language;
    language.name = "Forms English";
    language.fieldLanguage = false;
    language.languageId = 0x0409;
    GetFreeBlockSettings(blocks->GetAt(0).Get())->SetLanguage(language);
    const Qel::CPtr<ITextRecognitionParams> reading = GetBlockTextRecognitionParams(blocks->GetAt(0).Get());
    reading->SetCharacterCase(RC_Capital);
    // The parameters are fetched, changed and then set back, so the change holds whether or not
    // the getter hands out a copy.
    Qel::CPtr<FormLayout::IImageProcessingParams> pre = reading->GetImageProcessingParams();
    pre->SetPreprocessAmount(-1);
    reading->SetImageProcessingParams(pre.Get());
  }
  const QString address = local->UploadToServer(BlockPagesStation(QvServerTest::ServerAddress()).Get(), "Blocks").Q();
  local->CloseProject();
  EXPECT_EQ(ReadBack(address), "check 0 text 'DRAFT' language 'Forms English' case 2 lines 0 amount -1")
      << "the upload carries the settings";

  Qel::CPtr<IProject> station = Qel::CreateObject<IProject>("Pellomar7Controller.Workspace");
  station->OpenServerProject(BlockPagesStation(address).Get());
  Qel::CPtr<IUndoStack> undo = station->GetDocumentDefinitions()->GetAt(0)->GetUndoStack();
  // Starts from an empty stack, so whatever can be undone later comes from the sheet.
  undo->Clear();
  {
    QvTest::CScriptedMessages messages;
    QWidget host;
    CSettingsDialog sheet({Qel::CPtr<Qel::IObject>(FirstBlock(station.Get()).Get())}, false, undo.Get());
    ASSERT_TRUE(sheet.Create(&host));
    Page* page = nullptr;
    // The assignment inside the condition is meant: the loop ends at the first page of this type
    // and leaves it active.
    for (int i = 0; i < sheet.GetPageCount() && !page; ++i)
      if ((page = dynamic_cast<Page*>(sheet.GetSettingsPage(i)))) sheet.SetActivePage(i);
    ASSERT_TRUE(page);
    // A click sends the clicked signal as a user's would; setChecked would send only toggled.
    qobject_cast<QCheckBox*>(page->GetDlgItem(Page::IDC_TEXT_CHECK))->click();
    qobject_cast<QPushButton*>(page->GetDlgItem(Page::IDC_READ))->click();
    EXPECT_TRUE(messages.Records().empty());
    // Compared exactly, without the capitals ReadBack adds: the block still has RC_Capital here,
    // and the reading follows it.
    EXPECT_EQ(qobject_cast<QLineEdit*>(page->GetDlgItem(Page::IDC_TEXT))->text(), "ORDER FORM") << "in capitals";
    using Reading = CTemplateAnchorTextBlockRecognitionPage;
    Reading* reading = nullptr;
    for (int i = 0; i < sheet.GetPageCount() && !reading; ++i)
      if ((reading = dynamic_cast<Reading*>(sheet.GetSettingsPage(i)))) sheet.SetActivePage(i);
    ASSERT_TRUE(reading);
    auto* letterCase = qobject_cast<QComboBox*>(reading->GetDlgItem(Reading::IDC_CASE));
    // Looked up by value, so the order of the entries in the list does not matter.
    letterCase->setCurrentIndex(letterCase->findData(int(RC_Small)));
    qobject_cast<QCheckBox*>(reading->GetDlgItem(Reading::IDC_OPTION2))->setCheckState(Qt::Checked);
    // One call applies the changes of both pages.
    ASSERT_TRUE(sheet.ApplyChanges());
  }
  // Check, text, case and lines have changed; the language and the amount of -1, which the sheet
  // was not asked to touch, must come through as they were.
  EXPECT_EQ(ReadBack(address), "check 1 text 'ORDER FORM' language 'Forms English' case 1 lines 1 amount -1");
  const Qel::CPtr<ITemplateBlock> block = FirstBlock(station.Get());
  // The same image gave capitals before the apply. Small letters now show that the open project
  // reads with the new case, without being reopened.
  EXPECT_EQ(PageTemplateAnalysis(block->GetPageTemplate().Get())->ReadBlockText(block.Get()).Q(), "order form")
      << "the station reads the block with what it applied";
  ASSERT_TRUE(undo->CanUndo());
  // A single undo has to take back the changes of both pages, and ReadBack looks through a new
  // connection, so the undo must have reached the server as well.
  undo->Undo();
  EXPECT_EQ(ReadBack(address), "check 0 text 'DRAFT' language 'Forms English' case 2 lines 0 amount -1");
  station->CloseProject();
}

}  // namespace QV_FILE_NS
